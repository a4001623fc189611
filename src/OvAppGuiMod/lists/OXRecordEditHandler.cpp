/*
 * Keeps one record for an edit list: loads the card that describes its fields, reads the record,
 * takes typed values and saves them. The context text given at creation sets the resource, the
 * presets and the first card; later calls arrive as named actions with parameter XML. m_record
 * holds the values shown, m_readRecord the values last read from the table, and m_typed tells
 * whether edits wait to be saved. A save sends the read values along, so a change made elsewhere
 * can be refused, and then publishes the change. Record changes published by others clear or
 * reload the record here.
 */
#include "OvAppGuiMod/lists/OXRecordEditHandler.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"

namespace RecordEditList {

namespace {

// Replaces every "@name@" of text whose name lookup finds a value; others stay.
template <class Lookup>
void ExpandMarkers(CString& text, Lookup lookup) {
    // Text is built in out and a value put in is not scanned again, so a value that itself holds
    // "@" cannot cause an endless loop.
    CString out;
    int at = 0;
    while (at < text.GetLength()) {
        int open = text.Find(L'@', at);
        int close = open >= 0 ? text.Find(L'@', open + 1) : -1;
        if (open < 0 || close < 0) {
            out += text.Mid(at);
            break;
        }
        // Two adjacent marks give an empty name, which counts as not found and is never looked up.
        CString name = text.Mid(open + 1, close - open - 1);
        bool found = false;
        CString value = name.IsEmpty() ? CString() : lookup(name, found);
        if (found) {
            out += text.Mid(at, open - at) + value;
            at = close + 1;
        } else {
            // The closing mark of an unknown name may open the next marker, so scanning resumes on
            // it and not after it. With only N known as 5, "a@b@N@" first yields "a@b", then N is
            // found and the result is "a@b5".
            out += text.Mid(at, close - at);
            at = close;
        }
    }
    text = out;
}

// The type under which card settings are stored for a user; load and save both take it from here
// so they address the same entry. It is 0 without metadata.
int CardConfigType() {
    IComClientObject* metadata = ::GetClientObject();
    return metadata ? metadata->GetResObjectID(L"RES_SYSCARD", 0) : 0;
}

}  // namespace

// Enters the handler as a listener, ties the action names to member functions and registers the
// record. The destructor undoes the listening and the registration.
COXRecordEditHandler::COXRecordEditHandler() : COXHandlerBase(30) {
    GridListCtrl::ListenRecordChanges(this);
    using Member = CString (COXRecordEditHandler::*)(const wchar_t*);
    const std::pair<const wchar_t*, Member> table[] = {
        {L"CallLoadEditListFields", &COXRecordEditHandler::CallLoadEditListFields},
        {L"CallLoadEditListRecord", &COXRecordEditHandler::CallLoadEditListRecord},
        {L"CallSaveEditListRecord", &COXRecordEditHandler::CallSaveEditListRecord},
        {L"CallHandleMultiActInsIDs", &COXRecordEditHandler::CallHandleMultiActInsIDs},
        {L"CallSetContextPresetValue", &COXRecordEditHandler::CallSetContextPresetValue},
        {L"CallClearEditListFields", &COXRecordEditHandler::CallClearEditListFields},
        {L"CallSetEditRecordFieldValue", &COXRecordEditHandler::CallSetEditRecordFieldValue},
        {L"CallEnableListFieldEdit", &COXRecordEditHandler::CallEnableListFieldEdit},
    };
    int index = 0;
    for (auto [name, member] : table) {
        // A structured binding cannot be captured by a lambda before C++20, so the member pointer
        // is copied to a plain variable first.
        Member call = member;
        SetAction(index++, name, [this, call](const wchar_t* xml) { return (this->*call)(xml); });
    }
    // The id goes out as PAM_CARDRUNTIMEPROP in BuildCurrentContext. It refers to m_record itself,
    // not to a copy, so it must be unregistered while the member still exists.
    m_registryId = COXObjectRegistry::Register(&m_record);
}

// Listening and registration end first, before the card and the members they could lead to are
// gone.
COXRecordEditHandler::~COXRecordEditHandler() {
    GridListCtrl::StopListeningRecordChanges(this);
    COXObjectRegistry::Unregister(m_registryId);
    if (m_ownedCard)
        m_ownedCard->Release();
}

// Reacts to a published change by its kind: a change of fields rebuilds the card and rows, a lost
// record is cleared away, and other changes read the record again from the last load text.
void COXRecordEditHandler::OnRecordsChanged(const GridListCtrl::RecordChange& change) {
    // Fields being typed are not read over.
    if (change.kind == GridListCtrl::RecordChange::Kind::ReadAgain)
        return;
    if (change.kind == GridListCtrl::RecordChange::Kind::Fields) {
        if (change.resId != m_resId)
            return;
        if (!m_lastFieldsLoad.IsEmpty()) {
            // The call assigns m_lastFieldsLoad from the pointer it is given, so a local copy
            // holds the text meanwhile.
            const CString load = m_lastFieldsLoad;
            CallLoadEditListFields(load);
        } else if (m_context && m_context->GetIntParam(L"PAM_LOADCARDMETHOD", 1) == 1) {
            // The card the list was made with, made again by its act.
            LoadCard(1, *m_context);
            if (m_card)
                LoadEditListFields();
        }
        return;
    }
    const bool database = change.kind == GridListCtrl::RecordChange::Kind::Database;
    // Unread works the other way round from the other kinds: it concerns records the change does
    // not name. With record 7 shown, a Deleted change naming 7 clears it, while an Unread change
    // naming 7 leaves it alone. Typed values or an open editor also keep the record on Unread.
    if (change.kind == GridListCtrl::RecordChange::Kind::Unread) {
        if (m_instId < 1 || m_typed || (m_list && m_list->IsEditingValue()) || change.resId != m_resId ||
            change.resPosition != m_resPos || change.Names(m_instId))
            return;
    } else if (m_instId < 1 || (!database && (change.resId != m_resId || change.resPosition != m_resPos ||
                                              !change.Names(m_instId)))) {
        return;
    }
    if (database || change.kind == GridListCtrl::RecordChange::Kind::Deleted ||
        change.kind == GridListCtrl::RecordChange::Kind::Unread) {
        // With the load text gone and the id at 0, later changes no longer read this record back.
        // Presets are put in again, as for a fresh record.
        m_lastLoad.Empty();
        m_instId = 0;
        m_typed = false;
        m_record.ClearAll();
        m_readRecord.ClearAll();
        m_record.Append(m_presets);
        if (m_list)
            m_list->RefreshFieldValues();
        return;
    }
    // Values typed and not saved are kept: their save is then refused as changed since the read.
    if (!m_lastLoad.IsEmpty() && !m_typed) {
        // Copied for the same reason as the fields text: the load assigns m_lastLoad while it
        // still uses the pointer passed in.
        const CString load = m_lastLoad;
        CallLoadEditListRecord(load);
    }
}

// The act instance's name becomes a suffix, so an instance named "A" gives "CTX_EDITLISTCTRL_A".
// The plain name serves until m_actInst is set, or when the instance has no name.
CString COXRecordEditHandler::GetContextName() const {
    CString name = m_actInst ? m_actInst->GetInstname() : CString();
    return name.IsEmpty() ? CString(L"CTX_EDITLISTCTRL") : CString(FormatText(L"CTX_EDITLISTCTRL_%s", name));
}

// Sets the handler up from its context text and returns 0 when that text does not load or its act
// instance is unknown to the metadata. A missing card is no failure: the handler then stands
// without rows and still returns 1.
int COXRecordEditHandler::CreateRecordEditHandler(IRecordEditView* list, const CString& contextXml) {
    m_list = list;
    SetHandlerWnd(list ? list->GetListWnd() : nullptr);
    if (!SetContextText(contextXml))
        return 0;
    ISysActInst* inst = m_context->GetActInst();
    IComClientObject* metadata = ::GetClientObject();
    m_actInst = inst && metadata ? metadata->GetSysActInst(inst->GetActInsID()) : nullptr;
    if (!m_actInst)
        return 0;
    m_actInsId = m_actInst->GetActInsID();
    ISysActInstContext& c = *m_context;
    // The ids and presets must be set before LoadCard, because a card made by an act builds a
    // context whose markers can ask for them.
    m_resId = c.GetIntParam(L"PAM_RECORD_RESID", 1);
    m_exePos = c.GetIntParam(L"PAM_SQLEXEPOS", 1);
    m_resPos = c.GetIntParam(L"PAM_RESPOSITION", 1);
    COXObject presets;
    ParseElements(c.GetParam(L"PAM_PRESETVALUES", 1), presets);
    m_presets.Append(presets);
    m_record.Append(presets);
    LoadCard(c.GetIntParam(L"PAM_LOADCARDMETHOD", 1), c);
    if (m_card) {
        // GetUserSetting answers from m_settings, so the settings are read before the list sets up
        // its columns.
        LoadUserSettings();
        if (m_list)
            m_list->SetupEditColumns(
                c.GetParam(L"PAM_COLUMNNAMETITLE", 1), c.GetParam(L"PAM_COLUMNVALUETITLE", 1),
                c.GetIntParam(L"PAM_COLUMNNAMEWIDTH", 1), c.GetIntParam(L"PAM_COLUMNVALWIDTH", 1),
                c.GetIntParam(L"PAM_COLUMNHEADERBOLD", 1), c.GetIntParam(L"PAM_HASGRIDLINE", 1));
        LoadEditListFields();
    }
    return 1;
}

// Method 0 takes a card from the metadata by id, 1 has an act make one, and 2 leaves no card.
// Another number keeps the present card. A failed load under 0 or 1 leaves m_card null, which
// callers must allow for.
void COXRecordEditHandler::LoadCard(int method, ISysActInstContext& context) {
    IComClientObject* metadata = ::GetClientObject();
    switch (method) {
        case 0:
            m_card = metadata ? metadata->GetSysCard(context.GetIntParam(L"PAM_EDITCARDID", 1)) : nullptr;
            break;
        case 1: {
            COXObject params;
            ParseElements(context.GetParam(L"PAM_LOADCARDACTINSTPARAM", 1), params);
            m_card = LoadCardByAct(context.GetIntParam(L"PAM_LOADCARDACTINSID", 1), &params);
            break;
        }
        case 2:
            m_card = nullptr;
            break;
        default:
            break;
    }
}

// Fills in defaults, has the list build its rows from the card, then shows the values. The
// defaults go in first so the rows show them at once.
int COXRecordEditHandler::LoadEditListFields() {
    // Defaults fill only a new record and fields the record lacks: a loaded record keeps its values.
    if (m_instId > 0)
        m_record.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(m_instId));
    if (m_card) {
        CArray<ISysCardField*>& fields = m_card->GetFields();
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            ISysCardField* field = fields[i];
            // Fields without a row or without a name are passed over, so their defaults do not
            // enter the record either.
            if (!CRecordEditRows::HasRow(field->GetInputType()) || field->GetFieldName().IsEmpty())
                continue;
            if (CRecordEditRows::TakesDefault(m_record, field->GetFieldName()))
                m_record.SetAt(field->GetFieldName(), field->GetDefaultValue());
        }
    }
    if (m_list)
        m_list->LoadCardFieldRows(m_card);
    ShowValues();
    return 1;
}

void COXRecordEditHandler::ShowValues() {
    if (m_list)
        m_list->ShowRecordValues(m_record);
}

// Runs the act and builds a card from its answer. Under the answer's root, CARDPROP gives the
// card's properties and each child of CARDFIELDCOL becomes one field record. Returns null when the
// act cannot run, reports failure or gives no usable XML.
ISysCard* COXRecordEditHandler::LoadCardByAct(int actInsId, COXObject* params) {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* inst = actInsId > 0 && metadata ? metadata->GetSysActInst(actInsId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!inst || !app)
        return nullptr;
    CString answer = app->ActInvoke(actInsId, BuildCurrentContext(params, inst, nullptr));
    if (answer.IsEmpty() || !COXXMLReturnError(answer).IsSuccessed())
        return nullptr;
    COXObject props;
    COXRecordSet fields;
    COXMarkup xml(answer);
    if (!xml.FindElem())
        return nullptr;
    xml.IntoElem();
    while (xml.FindElem()) {
        CString name = xml.GetTagName();
        if (name.CompareNoCase(L"CARDPROP") == 0) {
            CString text = xml.GetData();
            // The properties may come as text inside the element or as child elements; the
            // sub-document is used when there is no text.
            COXStringHelper::ParseProperty(text.IsEmpty() ? xml.GetSubDoc() : text, &props, 1);
        } else if (name.CompareNoCase(L"CARDFIELDCOL") == 0) {
            xml.IntoElem();
            while (xml.FindElem())
                fields.AddRecord(xml.GetSubDoc());
            xml.OutOfElem();
        }
    }
    CObject* object = app->CreateRuntimeObj(1008);
    // The factory returns a general CObject, so the type is checked. An object that is not a card
    // is deleted here, since nobody else holds it.
    auto* card = dynamic_cast<ISysCard*>(object);
    if (!card) {
        delete object;
        return nullptr;
    }
    card->InitProps(&props);
    card->LoadFields(&fields);
    // This handler owns one card made by an act. The old one is released only once its successor
    // is filled, and the destructor releases the last. Cards from the metadata never enter
    // m_ownedCard, so they are not released here.
    if (m_ownedCard)
        m_ownedCard->Release();
    m_ownedCard = card;
    return card;
}

// Runs the act and parses the first element inside the answer's RECORD into record. Returns 1 only
// when record ends up with at least one value. The error text is set only when the act itself
// reports failure; the other ways to fail leave it as it was.
int COXRecordEditHandler::LoadRecordByAct(int actInsId, COXObject* params, COXObject& record,
                                          CString& error) {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* inst = actInsId > 0 && metadata ? metadata->GetSysActInst(actInsId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!inst || !app)
        return 0;
    CString answer = app->ActInvoke(actInsId, BuildCurrentContext(params, inst, nullptr));
    if (answer.IsEmpty())
        return 0;
    COXXMLReturnError verdict(answer);
    if (!verdict.IsSuccessed()) {
        error = verdict.GetErrorString();
        return 0;
    }
    COXMarkup xml(answer);
    if (xml.FindElem() && xml.IntoElem() && xml.FindElem(L"RECORD") && xml.IntoElem() && xml.FindElem())
        COXStringHelper::ParseProperty(xml.GetSubDoc(), &record, 1);
    return record.GetCount() > 0 ? 1 : 0;
}

// Adds the record to what the caller's object already holds, without clearing that object first.
int COXRecordEditHandler::GetEditListValue(COXObject* values) {
    if (values)
        values->Append(m_record);
    return 1;
}

// Replaces the whole record, and null leaves it empty. The new values count as not typed, so a
// later change may read over them.
int COXRecordEditHandler::SetEditListValue(COXObject* values) {
    m_typed = false;
    m_record.ClearAll();
    if (values)
        m_record.Append(*values);
    ShowValues();
    return 1;
}

int COXRecordEditHandler::SetRecordFieldValue(const CString& name, const CString& value) {
    m_record.SetAt(name, value);
    // This flag makes OnRecordsChanged leave the record alone and makes SaveOrDropTyped ask before
    // another row replaces it.
    m_typed = true;
    return 1;
}

int COXRecordEditHandler::FillExecuteContext(DEALERMSGCONTEXT* request) {
    HandleDealerQuery(request, GetHandlerWnd());
    // A request counts as filled only when it carries this handler's cookie, so one handled by
    // somebody else gives 0.
    return request && request->bHandled && request->nCookie == GetCookie() ? 1 : 0;
}

// Runs the act named by a message. A function name this handler has as an action is called
// directly, if the act instance is permitted; others go to the application with a context built
// from the message. The answer is written back into the message, and the result is 1 only for a
// positive verdict.
LRESULT COXRecordEditHandler::HandleActContextMessage(ACTMSGCONTEXT* message, HWND window) {
    try {
        ReleaseObjectPtr<ISysActInstContext> context(ClaimActMessage(message, window));
        if (!context)
            return 0;
        ISysActInst* inst = context->GetActInst();
        ISysAct* act = inst->GetSysAct();
        CString answer;
        // Must exist before the act runs, so that it can tell below whether the act has already
        // shown the same error text.
        const COXErrorBoxWatch boxes;
        if (HasAction(act->GetFunName())) {
            if (IsActInstPermitted(inst))
                answer = ActInvoke(act->GetFunName(), message->strContext);
        } else if (IOXWinApp* app = GetAppInterface()) {
            COXObject values;
            context->CopyArgs(&values);
            context->CopyInputParams(&values);
            context->GetMPageCacheCtrlVars(&values);
            answer = app->ActInvoke(inst->GetActInsID(), BuildCurrentContext(&values, inst, context.get()));
        }
        message->strAnswer = answer;
        CString errorText;
        int verdict = JudgeAnswer(answer, errorText);
        // An act that said its failure in a box of its own is not said twice.
        if (verdict < 0 && !boxes.Said(errorText.GetString()))
            ShowErrorText(errorText);
        return verdict > 0 ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"Act message failed:%s", CurrentExceptionText().GetString());
        return 0;
    }
}

// Finds a marker's value for the parameters of an act instance. The order is the caller's values,
// the cached page variables, the built-in names, the record, then the presets; the first hit wins.
// found separates a value that is empty from a name nobody knows, whose marker then stays in the
// text.
CString COXRecordEditHandler::MarkerValue(const CString& name, COXObject* values, bool& found) {
    CString value;
    found = true;
    if (values && values->Lookup(name, value))
        return value;
    if (m_context) {
        COXObject cached;
        m_context->GetMPageCachedVar(&cached, 1);
        if (cached.Lookup(name, value))
            return value;
    }
    // The built-in names match in any letter case; the lookups around them get the name as
    // written.
    CString upper = name;
    upper.MakeUpper();
    if (upper == L"PAM_RESID" || upper == L"PAM_EDITRESID")
        return COXStringHelper::toString(m_resId);
    if (upper == L"PAM_RESINSTID" || upper == L"PAM_EDITINSID")
        return COXStringHelper::toString(m_instId);
    if (upper == L"PAM_EDITRECORD")
        return m_record.ToXML();
    if (m_record.Lookup(name, value) || m_presets.Lookup(name, value))
        return value;
    found = false;
    return CString();
}

CString COXRecordEditHandler::BuildCurrentContext(COXObject* values, ISysActInst* actInst) {
    return BuildCurrentContext(values, actInst, nullptr);
}

// Builds the XML an act is run with. Caller contexts go in first, then the act instance's own
// parameters with markers expanded, then the record and its ids, and last the values passed in.
// Returns empty text when no context can be made.
CString COXRecordEditHandler::BuildCurrentContext(COXObject* values, ISysActInst* actInst,
                                                  ISysActInstContext* caller) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context)
        return CString();
    if (caller)
        context->AddCallerContexts(caller, 0);
    if (m_context)
        context->AddCallerContexts(m_context, 0);
    context->SetActInst(actInst);
    context->SetContextName(GetContextName());
    context->SetParentWnd(nullptr);
    context->SetTopWnd(GetHandlerWnd());
    context->SetCurWnd(nullptr);
    if (actInst) {
        COXObject params;
        actInst->GetParams(&params);
        POSITION pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            ExpandMarkers(value,
                          [&](const CString& name, bool& found) { return MarkerValue(name, values, found); });
            context->SetArg(key, value);
        }
    }
    // The ids are written into m_record itself, before ToXML, so the record text sent below
    // carries them. The record keeps them afterwards, so a new record then holds PAM_RESINSTID as
    // "0".
    m_record.SetAt(L"PAM_RESID", COXStringHelper::toString(m_resId));
    m_record.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(m_instId));
    context->SetArg(L"PAM_RESID", COXStringHelper::toString(m_resId));
    context->SetArg(L"PAM_RESINSTID", COXStringHelper::toString(m_instId));
    context->SetArg(L"PAM_RESINSTPROPS", m_record.ToXML());
    context->SetArg(L"PAM_CARDRUNTIMEPROP", COXStringHelper::toString(m_registryId));
    if (values) {
        // A key that the act instance's parameters also hold is set a second time here, from the
        // caller's values.
        POSITION pos = values->GetStartPosition();
        while (pos) {
            CString key, value;
            values->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, GetCookie());
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

// Expands markers in text with an order other than MarkerValue's: here ids, record and presets
// come before the cached page variables. PAM_EDITRECORD is not built in here. Moving one lookup
// order onto the other would change values wherever a name exists in both the record and the page.
int COXRecordEditHandler::CalculateParamValue(CString& text) {
    ExpandMarkers(text, [&](const CString& name, bool& found) {
        CString upper = name;
        upper.MakeUpper();
        CString value;
        found = true;
        if (upper == L"PAM_RESID" || upper == L"PAM_EDITRESID")
            return COXStringHelper::toString(m_resId);
        if (upper == L"PAM_RESINSTID" || upper == L"PAM_EDITINSID")
            return COXStringHelper::toString(m_instId);
        if (m_record.Lookup(name, value) || m_presets.Lookup(name, value))
            return value;
        if (m_context) {
            COXObject cached;
            m_context->GetMPageCachedVar(&cached, 1);
            if (cached.Lookup(name, value))
                return value;
        }
        found = false;
        return CString();
    });
    return 1;
}

int COXRecordEditHandler::LoadUserSettings() {
    IComClientObject* metadata = ::GetClientObject();
    if (!m_card || !metadata)
        return 0;
    // Cleared first, so settings of the card shown before do not mix with those of this one.
    m_settings.ClearAll();
    return metadata->GetUserGUIConfig(CardConfigType(), m_card->GetSysCardID(), &m_settings);
}

int COXRecordEditHandler::SaveUserSettings() {
    IComClientObject* metadata = ::GetClientObject();
    if (!m_card || !metadata)
        return 0;
    // The list hands over its column widths before m_settings is sent, so the stored settings
    // include them.
    if (m_list)
        m_list->SaveEditColumnWidths();
    return metadata->SaveUserGUIConfig(CardConfigType(), m_card->GetSysCardID(), &m_settings);
}

// Settings belong to a card, so without one nothing is found and SetUserSetting refuses as well. A
// set value stays in memory until SaveUserSettings runs.
int COXRecordEditHandler::GetUserSetting(const CString& name, CString& value) {
    return m_card && m_settings.Lookup(name, value) ? 1 : 0;
}

int COXRecordEditHandler::SetUserSetting(const CString& name, const CString& value) {
    if (!m_card)
        return 0;
    m_settings.SetAt(name, value);
    return 1;
}

CString COXRecordEditHandler::CallLoadEditListFields(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    // Kept so that a later change of this resource's fields can repeat the same load.
    m_lastFieldsLoad = xml;
    // Must come before LoadCard: the settings are stored under the id of the current m_card, which
    // is about to be replaced.
    SaveUserSettings();
    m_resId = p.Int(L"PAM_RECORD_RESID");
    m_exePos = p.Int(L"PAM_SQLEXEPOS");
    m_resPos = p.Int(L"PAM_RESPOSITION");
    int method = p.Int(L"PAM_LOADCARDMETHOD");
    LoadCard(method, *p.context.get());
    // Method 2 has just dropped the card, so there are no settings to read and no rows to build.
    if (method == 2)
        return CString();
    LoadUserSettings();
    LoadEditListFields();
    return CString();
}

// Loads a record by one of three methods: 0 reads the table by id, 1 runs an act, 2 runs a query
// given in the parameters. The values are gathered in a local object first, so a failed load
// leaves m_record as it was.
CString COXRecordEditHandler::CallLoadEditListRecord(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    // The text being typed belongs to the record shown: another record loaded under the open
    // editor would take it (a list read again on a timer moving to another row). A row the user
    // chose asks whether to save what was typed first.
    if (GridListCtrl::IsUserRowChoice()) {
        if (!SaveOrDropTyped())
            return CString();
    } else if (m_list && m_list->IsEditingValue()) {
        g_AppLogger.LogDebug(L"Record edit list keeps its record while a value is being edited");
        return CString();
    }
    COXObject values;
    CString error;
    ISQLClient* sql = GetSQLClient();
    int method = p.Int(L"PAM_LOADRECORDMETHOD");
    switch (method) {
        case 0: {
            // A non-zero PAM_RECORDRESID_METHOD takes the resource id from PAM_RECORD_DYNRESID,
            // and 0 takes it from PAM_RECORD_RESID.
            m_resId = p.Int(p.Int(L"PAM_RECORDRESID_METHOD") ? L"PAM_RECORD_DYNRESID" : L"PAM_RECORD_RESID");
            m_exePos = p.Int(L"PAM_SQLEXEPOS");
            m_resPos = p.Int(L"PAM_RESPOSITION");
            m_instId = p.Int(L"PAM_RECORD_INSID");
            if (!ReadStoredRecord(values, error)) {
                if (!error.IsEmpty())
                    ShowErrorText(error);
                return CString();
            }
            break;
        }
        case 1: {
            COXObject params;
            ParseElements(p.Text(L"PAM_LOADCARDACTINSTPARAM"), params);
            if (!LoadRecordByAct(p.Int(L"PAM_LOADCARDACTINSID"), &params, values, error)) {
                ShowErrorText(error);
                return CString();
            }
            break;
        }
        case 2: {
            CString query = p.Text(L"PAM_LOADSQLQUERY");
            if (query.IsEmpty() || !sql)
                return CString();
            if (!sql->ReadQueryRecord(query, &values, p.Int(L"PAM_LOADSQLEXEPOS"), &error)) {
                ShowErrorText(error);
                return CString();
            }
            break;
        }
        // An unknown method leaves values empty, so the record shown is emptied below.
        default:
            break;
    }
    m_typed = false;
    m_record.ClearAll();
    m_record.Append(values);
    // Only a table read can be repeated by OnRecordsChanged and serves for comparison at the next
    // save. After the other methods both the load text and the read record stay empty.
    m_lastLoad = method == 0 ? CString(xml) : CString();
    m_readRecord.ClearAll();
    if (method == 0)
        KeepReadRecord(values);
    ShowValues();
    return CString();
}

// Stores the values as read, which SaveRecord later sends with an update for comparison.
void COXRecordEditHandler::KeepReadRecord(const COXObject& values) {
    m_readRecord = values;
    // A record gone when it was read is sent with its key alone, so its save is refused as gone
    // instead of writing nothing without a word.
    if (m_readRecord.GetCount() > 0 || m_instId < 1)
        return;
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(m_resId, m_resPos, nullptr) : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    const CString key = dict ? dict->GetKeyFieldName() : CString();
    // With m_instId 12 and a key field named ID, an empty read leaves a record holding just ID =
    // 12.
    if (!key.IsEmpty())
        m_readRecord.SetAt(key, COXStringHelper::toString(m_instId));
}

// Reads the current record from its table into values. Returns false with no error text when the
// resource, its fields, the SQL client or the key is missing. A true result can still come with no
// values, which OfferStoredRecord and KeepReadRecord treat as a record that is gone.
bool COXRecordEditHandler::ReadStoredRecord(COXObject& values, CString& error) {
    ISQLClient* sql = GetSQLClient();
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(m_resId, m_resPos, nullptr) : nullptr;
    ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    if (!res || !tableFields || !sql)
        return false;
    CStringArray columns;
    // Names are compared without regard to case, so a column is listed once even when two card
    // fields, or a field and the key, name it.
    auto add = [&columns](const CString& name) {
        for (INT_PTR i = 0; i < columns.GetSize(); ++i)
            if (columns[i].CompareNoCase(name) == 0)
                return;
        columns.Add(name);
    };
    if (m_card) {
        CArray<ISysCardField*>& fields = m_card->GetFields();
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            CString name = fields[i]->GetFieldName();
            // A card may hold fields the table lacks; they are left out because one unknown column
            // would make the whole query fail.
            if (!name.IsEmpty() && tableFields->GetFieldByName(name))
                add(name);
        }
    }
    CString key = dict ? dict->GetKeyFieldName() : CString();
    if (!key.IsEmpty())
        add(key);
    // Without a key field there is nothing to pick the single row by, so no query is run.
    if (columns.GetSize() == 0 || key.IsEmpty())
        return false;
    CString list;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i)
        list += (i ? L"," : L"") + columns[i];
    // For card fields Name and Memo, key ID and table T this gives "SELECT Name,Memo,ID FROM T
    // WHERE ID = ?". The id is bound as a parameter; a table name cannot be bound, so IsSQLName
    // checks it before the query is run.
    CString query = L"SELECT " + list + L" FROM " + res->GetTableName() + L" WHERE " + key + L" = ?";
    CStringArray bound;
    bound.Add(COXStringHelper::toString(m_instId));
    return COXStringHelper::IsSQLName(res->GetTableName()) &&
           sql->ReadQueryRecord(query, bound, &values, m_exePos, &error);
}

// Called when a save was refused because the stored record has changed. Shows the error and asks
// whether to take the stored values in place of the typed ones.
void COXRecordEditHandler::OfferStoredRecord(const CString& error) {
    COXObject values;
    CString readError;
    // A record another user deleted has nothing to read again: said alone, what was typed kept.
    if (!ReadStoredRecord(values, readError) || values.GetCount() == 0) {
        ShowErrorText(error);
        return;
    }
    ILanguagePackage* language = GetLanguagePackage();
    const CString text = error + L"\n" +
                         GetLanguageText(L"ID_RECORDEDITLIST_RELOADCHANGED",
                                         L"是否重新读取该记录？（您的修改将放弃）", L"RECORDEDITER");
    // Any answer but yes keeps the typed values and also the old m_readRecord, so the next save is
    // compared with the same earlier read.
    if (!language || language->ShowQuestionBox(GetHandlerWnd(), L"%s", text) != IDYES)
        return;
    m_typed = false;
    m_record.ClearAll();
    m_record.Append(values);
    // The fresh values become the new basis for comparison, so edits made from here on can be
    // saved.
    KeepReadRecord(values);
    ShowValues();
}

// Method 0 saves through SaveRecord and returns its verdict. Method 1 leaves the saving to act
// instances and returns empty text. Other methods do nothing beyond closing the editor.
CString COXRecordEditHandler::CallSaveEditListRecord(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    if (m_list)
        m_list->CommitEditor();
    int method = p.Int(L"PAM_SAVERECORDMETHOD");
    if (method == 1) {
        CString text = p.Text(L"PAM_SAVEACTPARAM");
        // Markers are expanded while the parameter is still text; after parsing, the acts would
        // receive them as separate values.
        CalculateParamValue(text);
        COXObject params;
        ParseElements(text, params);
        HandleEditListActInsIDs(p.Text(L"PAM_SAVEACTINSTIDS"), &params);
        return CString();
    }
    if (method != 0)
        return CString();
    return SaveRecord();
}

// Tells the caller whether the record may be replaced: true when nothing was typed, when the user
// drops the edits, or when the save succeeds. Cancelling, or having no language package to ask
// with, gives false and the record stays.
bool COXRecordEditHandler::SaveOrDropTyped() {
    if (m_list)
        m_list->CommitEditor();
    if (!m_typed)
        return true;
    const CString text =
        GetLanguageText(L"ID_RECORDEDITLIST_SAVETYPED", L"记录的修改尚未保存，是否保存？", L"RECORDEDITER");
    ILanguagePackage* language = GetLanguagePackage();
    const int answer = language ? language->ShowQuestionBox(GetHandlerWnd(), L"%s", text) : 0;
    if (answer == IDNO) {
        // Only the flag is dropped; the typed values remain in m_record until the caller's load
        // replaces them.
        m_typed = false;
        return true;
    }
    if (answer != IDYES)
        return false;
    // A save refused keeps the record and what was typed (a changed record has asked already).
    const CString verdict = SaveRecord();
    if (verdict.IsEmpty())
        return true;
    COXXMLReturnError error(verdict);
    if (!error.IsSuccessed())
        ShowErrorText(error.GetErrorString());
    return false;
}

// Saves the record and returns empty text on success, otherwise an XML document with the failure.
// A known id leads to an update, no id to a new row. On success the stored row is read back, shown
// and announced.
CString COXRecordEditHandler::SaveRecord() {
    if (m_resId <= 0) {
        CString text =
            GetLanguageText(L"ID_RECORDEDITLIST_NORESTEMPL", L"未指定记录所属资源编号", L"RECORDEDITER");
        return COXXMLReturnError(0, text).GetDoc();
    }
    if (m_instId <= 0) {
        // The record may carry its own id although none was loaded. With PAM_RESINSTID at "0" and
        // the key field at "15", the first try gives 0, the second 15, and the save becomes an
        // update of record 15.
        m_instId = COXStringHelper::ParseINT(m_record.GetValue(L"PAM_RESINSTID"));
        if (m_instId < 1) {
            IComClientObject* metadata = ::GetClientObject();
            IResObject* res = metadata ? metadata->GetResObject(m_resId, m_resPos, nullptr) : nullptr;
            ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
            CString key = dict ? dict->GetKeyFieldName() : CString();
            m_instId = key.IsEmpty() ? 0 : COXStringHelper::ParseINT(m_record.GetValue(key));
        }
    }
    ISQLClient* sql = GetSQLClient();
    CString error;
    int ok = 0;
    int code = 0;
    // A text longer than its column is refused, never cut; the row keeps what was typed.
    if (sql && !sql->CheckResRecordFits(m_resId, &m_record, m_exePos, m_resPos, &error))
        return COXXMLReturnError(0, error).GetDoc();
    if (sql) {
        if (m_instId <= 0) {
            int newId = 0;
            ok = sql->AddNewResTableRecord(m_resId, &newId, &m_record, m_exePos, m_resPos, &error, nullptr);
            // Taking the new id makes the next save an update of this row instead of a second
            // insert.
            if (ok)
                m_instId = newId;
        } else {
            // Sent with the record as read, so another user's change since is refused.
            COXObject record(m_record);
            if (m_readRecord.GetCount() > 0)
                record.SetAt(kReadValuesKey, m_readRecord.ToXML());
            ok = sql->UpdateResTableRecord(m_resId, m_instId, &record, m_exePos, m_resPos, &error, &code);
            record.RemoveKey(kReadValuesKey);
            if (ok)
                m_record.Append(record);
        }
    }
    if (!ok && code == kChangedSinceRead) {
        OfferStoredRecord(error);
        // The user has already been told by OfferStoredRecord, so the answer carries a result of 0
        // without an error text.
        COXXMLResult stopped;
        stopped.AddRootParam(L"PAM_RESULT", L"0");
        return stopped.GetDoc();
    }
    if (!ok)
        return COXXMLReturnError(0, error).GetDoc();
    m_record.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(m_instId));
    m_typed = false;
    // What is stored now is what the next save compares with.
    m_readRecord.ClearAll();
    COXObject stored;
    CString readError;
    if (ReadStoredRecord(stored, readError)) {
        KeepReadRecord(stored);
        // Shown as stored: a date typed "2026/1/5 3:04" reads "2026-01-05 03:04:00".
        m_record.Append(stored);
        ShowValues();
    }
    // Reached only after a successful save, so listeners hear nothing of refused ones.
    GridListCtrl::PublishRecordChange(
        {GridListCtrl::RecordChange::Kind::Changed, m_resId, m_resPos, {m_instId}}, this);
    return CString();
}

// The case expression is judged over the current record, while the act instances receive the
// values from PAM_ACTINSPARAMS.
CString COXRecordEditHandler::CallHandleMultiActInsIDs(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject params;
    ParseElements(p.Text(L"PAM_ACTINSPARAMS"), params);
    HandleEditListActInsIDs(PickCaseActList(*p.context, &m_record), &params);
    return CString();
}

// The values go into the current record and into m_presets, from which cleared records are filled
// again.
CString COXRecordEditHandler::CallSetContextPresetValue(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject values;
    ParseElements(p.Text(L"PAM_PRESETVALUES"), values);
    m_presets.Append(values);
    m_record.Append(values);
    return CString();
}

CString COXRecordEditHandler::CallClearEditListFields(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    // With no id, the next save adds a new row, unless the presets themselves carry an id. The
    // last load text may stay, since OnRecordsChanged reads nothing again while the id is below 1.
    m_instId = 0;
    m_typed = false;
    m_record.ClearAll();
    m_readRecord.ClearAll();
    m_record.Append(m_presets);
    if (m_list)
        m_list->RefreshFieldValues();
    return CString();
}

CString COXRecordEditHandler::CallSetEditRecordFieldValue(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    COXObject values;
    ParseElements(p.Text(L"PAM_FIELDVALUES"), values);
    // Named fields are merged into the record; the others keep their values.
    m_record.Append(values);
    return CString();
}

CString COXRecordEditHandler::CallEnableListFieldEdit(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_list)
        return CString();
    CStringArray names;
    COXStringHelper::Split(p.Text(L"PAM_FIELDNAMES"), L",", names);
    // A non-zero PAM_ENABLEFLAG closes the fields for editing and 0 opens them.
    bool closed = p.Int(L"PAM_ENABLEFLAG") != 0;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString name = names[i];
        // Names may have spaces around the commas: in "A, ,B" the middle piece trims to nothing
        // and is skipped, leaving A and B.
        name.Trim();
        if (!name.IsEmpty())
            m_list->SetFieldEditClosed(name, closed);
    }
    return CString();
}

}  // namespace RecordEditList
