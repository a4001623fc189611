// COXPropListModel: the property list's items, values, messages and contexts.
#include "OvAppGuiMod/cards/OXPropListModel.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

#include <map>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// Turns the fields of a card into a flat list of nodes that a view shows, keeps the values by
// field name in m_values, and links the list to acts through context documents. A card comes by id
// through LoadPropList, or is put together from an act's answer by CallSetupPropListFromActInst.
// An edit returns through OnPropertyChanged, which updates m_values first, because both the enable
// expressions and the argument of the change act are read from it. The map from window handle to
// list lets the static context callback find its list again, so SetOwnerHandle must run before
// contexts are built.
std::map<HWND, AutoCardDialog::COXPropListModel*>& ListsByHandle() {
    static std::map<HWND, AutoCardDialog::COXPropListModel*> lists;
    return lists;
}

template <class Visit>
void ForEachPair(COXObject& bag, Visit visit) {
    POSITION position = bag.GetStartPosition();
    while (position) {
        CString key, value;
        bag.GetNextAssoc(position, key, value);
        visit(key, value);
    }
}

}  // namespace

namespace AutoCardDialog {

// The view may be null: the model then keeps its nodes and answers value reads from m_values.
COXPropListModel::COXPropListModel(IPropListView* view) : m_view(view) {}

COXPropListModel::~COXPropListModel() {
    // Takes the list out of the handle map, so a later callback with this handle finds no entry
    // instead of a dead pointer.
    SetOwnerHandle(nullptr);
    if (m_context)
        m_context->Release();
    // Only m_ownedCard is released. m_card is a borrowed pointer, either to a metadata card or to
    // this same owned card.
    if (m_ownedCard)
        m_ownedCard->Release();
}

// The old handle is erased before the new one is stored, so a list that moves to another window
// leaves no stale entry. Null only unregisters.
void COXPropListModel::SetOwnerHandle(HWND handle) {
    auto& lists = ListsByHandle();
    if (m_owner)
        lists.erase(m_owner);
    m_owner = handle;
    if (handle)
        lists[handle] = this;
}

BOOL COXPropListModel::InitFromContext(const wchar_t* contextText) {
    if (m_context) {
        m_context->Release();
        m_context = nullptr;
    }
    m_context = CreateActInstContext();
    if (!m_context || !m_context->InitFromXML(contextText ? contextText : L""))
        return FALSE;
    m_actInst = m_context->GetActInst();
    m_propChangedActInst = m_context->GetIntParam(L"PROPCHANGEDACTINSID", 1);
    // An id of zero or less leaves the list empty, and the call still returns TRUE.
    LoadPropList(m_context->GetIntParam(L"INITPROPLISTID", 1), L"");
    return TRUE;
}

int COXPropListModel::GetContextInt(const wchar_t* name) {
    return m_context ? m_context->GetIntParam(name, 1) : 0;
}

// Nodes and view items go together, because the index handed to AddItem is a position in m_nodes.
void COXPropListModel::ClearItems() {
    m_nodes.clear();
    if (m_view)
        m_view->ClearItems();
}

// A positive id that metadata does not know leaves the present list untouched, while zero or less
// empties it.
void COXPropListModel::LoadPropList(int cardId, const wchar_t* valuesText) {
    if (cardId > 0) {
        IComClientObject* metadata = GetClientObject();
        ISysCard* card = metadata ? metadata->GetSysCard(cardId) : nullptr;
        if (!card)
            return;
        COXObject values;
        COXStringHelper::ParseProperty(valuesText ? valuesText : L"", &values, 1);
        SetupPropList(card, &values);
        return;
    }
    ClearItems();
    if (m_view)
        m_view->Relayout();
    // Without this reset, loading the same card next would look unchanged to SetupPropList and no
    // items would be created.
    m_card = nullptr;
}

// Items are rebuilt only when the card differs from the current one; for the same card just the
// values and enable states are refreshed.
void COXPropListModel::SetupPropList(ISysCard* card, COXObject* values) {
    if (!card || !values)
        return;
    // SetPropValues returns at once on an empty bag, so this copy is what lets an empty bag
    // replace the old values.
    m_values = *values;
    if (card != m_card) {
        ClearItems();
        m_card = card;
        CreatePropItems(-1, 0);
    }
    SetPropValues(values);
    UpdatePropEnableStates();
    if (m_view)
        m_view->Relayout();
}

// Walks depth first and stores a group before its children, so a parent index points to an earlier
// node. A top-level group with field id 7 and two child fields gives node 0 with parent -1, then
// nodes 1 and 2 with parent 0. An invisible group is skipped together with its children, since
// only a visible group starts the inner call.
void COXPropListModel::CreatePropItems(int parentIndex, int parentId) {
    if (!m_card)
        return;
    CArray<ISysCardField*>& fields = m_card->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysCardField* field = fields[i];
        if (!field || field->GetParentID() != parentId || !field->GetVisible())
            continue;
        COXPropNode node;
        node.field = field;
        node.parent = parentIndex;
        node.group = field->GetGroupFlag() != 0;
        int index = static_cast<int>(m_nodes.size());
        if (node.group) {
            COXObject* props = field->GetProps();
            node.collapsed = props && COXStringHelper::ParseBOOL(props->GetValue(L"INITCOLLAPSE"));
            m_nodes.push_back(node);
            if (m_view)
                m_view->AddItem(node, index);
            CreatePropItems(index, field->GetFieldID());
            continue;
        }
        m_nodes.push_back(node);
        if (m_view) {
            m_view->AddItem(node, index);
            // This is the fixed state; UpdatePropEnableStates may override it later for fields
            // with an enable expression.
            m_view->EnableItem(field, field->GetEnable() != 0);
        }
    }
}

// Groups never match, so a change reported for a group field gives -1 and is ignored by
// OnPropertyChanged.
int COXPropListModel::FindNode(ISysCardField* field) const {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].field == field && !m_nodes[i].group)
            return static_cast<int>(i);
    return -1;
}

// With a view attached, its item is the source, so the result can be newer than m_values.
CString COXPropListModel::ItemValue(ISysCardField* field) {
    if (m_view)
        return m_view->GetItemValue(field);
    return m_values.GetValue(field->GetFieldName());
}

// An empty bag changes nothing. Otherwise m_values is replaced as a whole, while items whose name
// is missing from the bag keep their shown text.
void COXPropListModel::SetPropValues(COXObject* values) {
    if (!values || values->GetCount() == 0)
        return;
    m_values = *values;
    for (const COXPropNode& node : m_nodes) {
        if (node.group)
            continue;
        CString name = node.field->GetFieldName();
        CString value;
        if (!name.IsEmpty() && values->Lookup(name, value) && m_view)
            m_view->SetItemValue(node.field, value);
    }
}

CString COXPropListModel::GetPropValues() {
    COXObject bag;
    for (const COXPropNode& node : m_nodes) {
        if (node.group)
            continue;
        CString name = node.field->GetFieldName();
        if (!name.IsEmpty())
            bag.SetAt(name, ItemValue(node.field));
    }
    return COXStringHelper::toString(&bag);
}

void COXPropListModel::SetPropValuesText(const wchar_t* valuesText) {
    COXObject bag;
    COXStringHelper::ParseProperty(valuesText ? valuesText : L"", &bag, 1);
    SetPropValues(&bag);
    UpdatePropEnableStates();
}

// Expressions are worked out from m_values, not from the view, so new values must be stored there
// before this call.
void COXPropListModel::UpdatePropEnableStates() {
    for (const COXPropNode& node : m_nodes) {
        if (node.group || !node.field->GetEnableControl())
            continue;
        CString expression = node.field->GetEnableExpress();
        // Only a result of exactly 1 enables the item; any other result disables it.
        if (!expression.IsEmpty() && m_view)
            m_view->EnableItem(node.field, COXStringHelper::CalcBOOLExpress(expression, &m_values) == 1);
    }
}

void COXPropListModel::OnPropertyChanged(ISysCardField* field) {
    if (!field || FindNode(field) < 0)
        return;
    m_values.SetAt(field->GetFieldName(), ItemValue(field));
    UpdatePropEnableStates();
    IComClientObject* metadata = GetClientObject();
    // A change act id of zero or less means that no act is invoked; the value and the enable
    // states are updated all the same.
    ISysActInst* actInst =
        m_propChangedActInst > 0 && metadata ? metadata->GetSysActInst(m_propChangedActInst) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!actInst || !app)
        return;
    COXObject args;
    // The act gets the whole value bag as one text argument, not just the field that changed.
    args.SetAt(L"CHANGEDPROPERTY", COXStringHelper::toString(&m_values));
    args.SetAt(L"PAM_RESID", COXStringHelper::toString(m_resId));
    args.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(m_resInstId));
    app->ActInvoke(m_propChangedActInst, BuildCurrentContext(actInst, &args));
}

// The result is 0 on every path, so it does not tell whether the message was handled.
int COXPropListModel::OnActContextMessage(ACTMSGCONTEXT* message) {
    if (!message || message->strContext.IsEmpty())
        return 0;
    ISysActInstContext* context = CreateActInstContext();
    if (!context)
        return 0;
    if (!context->InitFromXML(message->strContext)) {
        context->Release();
        return 0;
    }
    ISysActInst* actInst = context->GetActInst();
    ISysAct* act = actInst ? actInst->GetSysAct() : nullptr;
    if (act && actInst->GetActInsID() >= 1) {
        CString key;
        key.Format(L"OXBCGPPropList-%d", actInst->GetActInsID());
        if (!IsContextMsgReceiverFlag(message, m_owner, key)) {
            // The flag is set before the work, so this list handles the message once per act
            // instance. Instance 42 uses the key OXBCGPPropList-42.
            SetContextMsgReceiverFlag(message, m_owner, key, TRUE);
            CString function = act->GetFunName();
            if (function.CompareNoCase(L"ListEditWhatProp") == 0) {
                // Both ids are kept in members because later contexts and macros are filled from
                // them.
                m_resInstId = context->GetIntParam(L"PAM_RESINSTID", 1);
                m_resId = context->GetIntParam(L"PAM_RESID", 1);
                CString valuesText = context->GetParam(L"PAM_PROPERTIES", 1);
                // Stays 0 for an unknown method or a failed query, and LoadPropList then clears
                // the list.
                int cardId = 0;
                int method = context->GetIntParam(L"PAM_LOADPROPMTHD", 1);
                if (method == 0) {
                    cardId = context->GetIntParam(L"PAM_PROPLISTID", 1);
                } else if (method == 1) {
                    // The query's macros are bound from the list's values, never pasted.
                    CString sql = context->GetParam(L"PAM_LOADPROPSQL", 1);
                    CStringArray bound;
                    COXStringHelper::ReplaceSQLParam(sql, bound, &m_values, CString());
                    ISQLClient* client = GetSQLClient();
                    COXObject row;
                    CString error;
                    if (client &&
                        client->ReadQueryRecord(sql, bound, &row,
                                                context->GetIntParam(L"PAM_LOADSQLEXEPOS", 1), &error))
                        cardId = COXStringHelper::ParseINT(row.GetValue(L"PAM_PROPLISTID"));
                }
                LoadPropList(cardId, valuesText);
            } else if (function.CompareNoCase(L"CallSetupPropListFromActInst") == 0) {
                CallSetupPropListFromActInst(message->strContext);
            }
        }
    }
    context->Release();
    return 0;
}

// Builds a card from the records an act returns, one field per record. The returned string is
// empty on success and on failure alike.
CString COXPropListModel::CallSetupPropListFromActInst(const wchar_t* contextText) {
    ISysActInstContext* context = CreateActInstContext();
    if (!context)
        return CString();
    if (!context->InitFromXML(contextText ? contextText : L"")) {
        context->Release();
        return CString();
    }
    // The nodes hold raw pointers to fields of the current card, so they must be gone before the
    // owned card is released below.
    ClearItems();
    int actInsId = context->GetIntParam(L"PAM_ACTINSTID", 1);
    CString params = context->GetParam(L"PAM_ACTINSTPARAM", 1);
    // The id and the parameters are already copied into locals, so the context can be released
    // ahead of the early returns.
    context->Release();
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = actInsId > 0 && metadata ? metadata->GetSysActInst(actInsId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!actInst || !app)
        return CString();
    COXObject args;
    // The wrapper gives the parameter text a single root element, so several sibling elements can
    // be parsed as one document.
    COXStringHelper::ParseProperty(L"<ROOT>" + params + L"</ROOT>", &args, 1);
    CString answer = app->ActInvoke(actInsId, BuildCurrentContext(actInst, &args));

    if (m_ownedCard) {
        // m_card is cleared first, as it would otherwise dangle if creating the new card fails.
        if (m_card == m_ownedCard)
            m_card = nullptr;
        m_ownedCard->Release();
        m_ownedCard = nullptr;
    }
    CObject* object = app->CreateRuntimeObj(1008);
    auto* card = dynamic_cast<ISysCard*>(object);
    if (!card) {
        delete object;
        return CString();
    }
    m_ownedCard = card;
    COXRecordSet rows;
    rows.RecordsFormXML(answer);
    for (int i = 0; i < rows.GetCount(); ++i) {
        CObject* fieldObject = app->CreateRuntimeObj(1009);
        auto* field = dynamic_cast<ISysCardField*>(fieldObject);
        if (!field) {
            delete fieldObject;
            continue;
        }
        field->InitProps(rows.GetAt(i));
        // A field the card refuses is released here; an accepted one is left to the card.
        if (!card->AddField(field, nullptr))
            field->Release();
    }
    m_card = card;
    CreatePropItems(-1, 0);
    if (m_view)
        m_view->Relayout();
    // No new values are set on this path, so the expressions use what m_values held before.
    UpdatePropEnableStates();
    return CString();
}

// Looks each name up in vars, then in the list's own resource ids, then in m_values. With m_resId
// 12 and no such entry in vars, "id=@PAM_RESID@" becomes "id=12". A name found nowhere stays in
// the text with its @ signs.
void COXPropListModel::ExpandParamMacros(CString& text, COXObject* vars) {
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, CString());
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString& name = names[i];
        CString value;
        bool found = vars && vars->Lookup(name, value);
        if (!found && name.CompareNoCase(L"PAM_RESID") == 0) {
            value = COXStringHelper::toString(m_resId);
            found = true;
        }
        // An instance id below 1 counts as not set, and the lookup goes on to m_values.
        if (!found && name.CompareNoCase(L"PAM_RESINSTID") == 0 && m_resInstId >= 1) {
            value = COXStringHelper::toString(m_resInstId);
            found = true;
        }
        if (!found)
            found = m_values.Lookup(name, value) != 0;
        if (found)
            text.Replace(L"@" + name + L"@", value);
    }
}

CString COXPropListModel::BuildCurrentContext(ISysActInst* actInst, COXObject* args) {
    ISysActInstContext* context = CreateActInstContext();
    if (!context)
        return CString();
    CString document;
    try {
        if (m_context)
            context->AddCallerContexts(m_context, 0);
        context->SetActInst(actInst);
        context->SetContextName(L"CTX_PropEditList");
        context->SetParentWnd(nullptr);
        context->SetTopWnd(nullptr);
        context->SetCurWnd(m_owner);
        COXObject params;
        if (actInst)
            actInst->GetParams(&params);
        // The value is taken by copy because ExpandParamMacros rewrites it in place.
        ForEachPair(params, [&](const CString& name, CString value) {
            ExpandParamMacros(value, args);
            context->SetArg(name, value);
        });
        // The caller's arguments are set after the instance's own parameters and go in as they
        // are, without macro expansion.
        if (args)
            ForEachPair(*args,
                        [&](const CString& name, const CString& value) { context->SetArg(name, value); });
        // The window handle is passed rather than the object pointer, so the callback can check
        // that the list is still registered.
        context->SetBuildCtxCallback(&BuildCurrentContextCallBack, reinterpret_cast<uintptr_t>(m_owner));
        context->BuildCallerContextsXML(document);
    } catch (...) {
        // An exception yields an empty document instead of a partial one, and the context is still
        // released below.
        document.Empty();
    }
    context->Release();
    return document;
}

// A null or unregistered handle gives an empty string. An instance that is not found is passed on
// as null, and the context is then built from args alone, without instance parameters.
CString COXPropListModel::BuildCurrentContextCallBack(COXObject* args, int actInsId, uintptr_t owner) {
    auto& lists = ListsByHandle();
    auto it = owner ? lists.find(reinterpret_cast<HWND>(owner)) : lists.end();
    if (it == lists.end())
        return CString();
    IComClientObject* metadata = GetClientObject();
    return it->second->BuildCurrentContext(metadata ? metadata->GetSysActInst(actInsId) : nullptr, args);
}

}  // namespace AutoCardDialog
