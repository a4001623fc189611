// COXMiniToolModel: the mini tool bar's elements, values, states and contexts.
#include "OvAppGuiMod/cards/OXMiniToolModel.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

#include <cwchar>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace AutoCardDialog {

namespace {

// Bars by their window's handle, for the elements' context builder.
std::map<HWND, COXMiniToolModel*>& BarsByHandle() {
    // The map is built on first use and shared by every model in the process. SetOwnerHandle is
    // the one place that adds and removes entries.
    static std::map<HWND, COXMiniToolModel*> bars;
    return bars;
}

// A null bag reads as 0, so a tool bar without properties loads with its look switches off instead
// of failing.
int IntOf(COXObject* bag, const wchar_t* key) {
    return bag ? COXStringHelper::ParseINT(bag->GetValue(key)) : 0;
}

// Only 1 is true.
bool IsTrue(const CString& expression, COXObject* vars) {
    return COXStringHelper::CalcBOOLExpress(expression, vars) == 1;
}

}  // namespace

// The font is filled here because CreateMiniToolControl hands its address to the elements. By the
// Windows convention a negative height is the character height, not the cell height.
COXMiniToolModel::COXMiniToolModel(IMiniToolView* view) : m_view(view) {
    // The system's GUI font.
    m_font.lfHeight = -12;
    m_font.lfWeight = FW_NORMAL;
}

COXMiniToolModel::~COXMiniToolModel() {
    // The elements go first: they were given the address of m_contextData and this object as event
    // handler, so they must not outlive those members. The handle's entry goes last.
    RemoveMiniToolAllButtons();
    if (m_context)
        m_context->Release();
    SetOwnerHandle(nullptr);
}

void COXMiniToolModel::SetOwnerHandle(HWND handle) {
    auto& bars = BarsByHandle();
    // The old handle is dropped before the new one is stored, so a model is never found under a
    // handle it has given up. A null handle only unregisters.
    if (m_ownerHandle)
        bars.erase(m_ownerHandle);
    m_ownerHandle = handle;
    if (handle)
        bars[handle] = this;
}

// A repeated call starts afresh: the former context is released and the act instance forgotten
// before anything can fail. After FALSE the new context may still be held, and it is released by
// the next call or the destructor.
BOOL COXMiniToolModel::CreateMiniToolBar(const wchar_t* contextText) {
    if (m_context) {
        m_context->Release();
        m_context = nullptr;
    }
    m_actInst = nullptr;
    m_context = CreateActInstContext();
    if (!m_context || !m_context->InitFromXML(contextText ? contextText : L""))
        return FALSE;
    ISysActInst* contextInst = m_context->GetActInst();
    IComClientObject* metadata = GetClientObject();
    // The context only supplies the id; the instance kept is the metadata object's own, so
    // releasing m_context later does not take it away.
    m_actInst = metadata && contextInst ? metadata->GetSysActInst(contextInst->GetActInsID()) : nullptr;
    if (!m_actInst)
        return FALSE;
    // The result of LoadMiniToolBar is not passed on: TRUE from this method says that the context
    // and act instance are ready, not that a bar is shown.
    int barId = m_context->GetIntParam(L"PAM_MINITOOLBARID", 1);
    if (barId > 0)
        LoadMiniToolBar(barId);
    return TRUE;
}

BOOL COXMiniToolModel::LoadMiniToolBar(int toolBarId) {
    // Both parts of the test matter. The id is stored even when a load fails, and the null
    // m_toolBar then lets the same id be tried again.
    if (toolBarId == m_toolBarId && m_toolBar)
        return TRUE;
    m_toolBarId = toolBarId;
    // The view is cleared while the elements still exist; only then are they released.
    if (m_view)
        m_view->ClearBar();
    RemoveMiniToolAllButtons();
    m_toolBar = nullptr;
    IComClientObject* metadata = GetClientObject();
    m_toolBar = metadata ? metadata->GetSysToolBar(toolBarId) : nullptr;
    if (!m_toolBar) {
        // The old bar is already gone at this point, so the view lays out an empty bar before the
        // failure is reported.
        if (m_view)
            m_view->Relayout();
        return FALSE;
    }
    int barNumber = m_toolBar->GetToolBarID();
    // The number gets at least two digits: bar 7 gives "APPTOOLBAR07" and bar 12 gives
    // "APPTOOLBAR12". The language section and the title's id are both built from this code.
    m_barCode.Format(barNumber < 10 ? L"APPTOOLBAR0%d" : L"APPTOOLBAR%d", barNumber);
    IOXWinApp* app = GetAppInterface();
    m_languageSection.Format(L"%s_%s", (app ? app->GetAppFileName() : CString()).GetString(),
                             m_barCode.GetString());
    m_languageSection.MakeUpper();

    COXObject* props = m_toolBar->GetProps();
    CString titleId;
    titleId.Format(L"ID_%s_TITLE", m_barCode.GetString());
    CString caption =
        GetLanguageText(titleId, props ? props->GetValue(L"Caption") : CString(), m_languageSection);
    // The look is reset first so that nothing of the former bar stays. Properties that are read
    // then replace the defaults, so without a property bag visualStyle becomes 0 although the
    // struct starts it at 1.
    m_look = COXMiniToolLook();
    m_look.captionAlign = IntOf(props, L"CAPTIONALIGN") ? 1 : 0;
    m_look.caption = IntOf(props, L"ShowCaption") ? caption : CString();
    m_look.useCaptionColor = IntOf(props, L"USECAPTIONCOLOR");
    m_look.captionColor = static_cast<COLORREF>(IntOf(props, L"CAPTIONCOLOR"));
    m_look.captionBold = IntOf(props, L"CAPTIONBOLD");
    m_look.visualStyle = IntOf(props, L"VISUALSTYLE");
    m_look.useBkgndColor = IntOf(props, L"USEBKGNDCOLOR");
    m_look.bkgndColor = static_cast<COLORREF>(IntOf(props, L"BKGNDCOLOR"));
    m_look.buttonAlign = IntOf(props, L"BUTTONALIGN") ? 1 : 0;
    if (m_view)
        m_view->ApplyLook(m_look);

    // The elements need m_look and m_languageSection, so they are built after both are set. The
    // status pass comes before the layout, which then sees the final visibility.
    BuildMiniToolBarControl();
    UpdateMiniToolElementsStatus();
    if (m_view)
        m_view->Relayout();
    return TRUE;
}

// Turns the metadata buttons into property bags and has CreateMiniToolControl make an element from
// each bag. Visibility at load is judged by the application's run-time parameters, not by the
// bar's context data.
void COXMiniToolModel::BuildMiniToolBarControl() {
    if (!m_toolBar)
        return;
    IOXWinApp* app = GetAppInterface();
    COXObject* runTime = app ? app->GetAppRunTimeParams() : nullptr;
    CArray<ISysToolBarBtn*>& buttons = m_toolBar->GetButtons();
    int tabOrder = 1;
    for (INT_PTR i = 0; i < buttons.GetSize(); ++i) {
        ISysToolBarBtn* button = buttons[i];
        if (!button)
            continue;
        // Hidden at load: never made.
        if (button->GetVisibleControl() && !IsTrue(button->GetVisibleExpress(), runTime))
            continue;
        int type = button->GetButtonType();
        // Type 0 is a separator: it goes to the view alone and takes no tab order, value or
        // resource id.
        if (type == 0) {
            if (m_view)
                m_view->AddSeparator();
            continue;
        }
        COXObject bag;
        bag.SetAt(L"TABORDER", COXStringHelper::toString(tabOrder));
        bag.SetAt(L"FIELDNAME", button->GetButtonName());
        bag.SetAt(L"FIELDCODE", button->GetButtonCode());
        bag.SetAt(L"FIELDID", COXStringHelper::toString(button->GetButtonID()));
        bag.SetAt(L"ELEMENTTYPE", COXStringHelper::toString(type));
        bag.SetAt(L"VISIBLE", COXStringHelper::toString(button->GetVisible()));
        bag.SetAt(L"Width", COXStringHelper::toString(button->GetButtonWidth()));
        // The button's own properties come after the general keys and before the ones set by type,
        // so the type's keys below have the last word.
        bag.Append(button->GetProps());
        if (type == 110) {
            // The act list is stored under the event's name. HandleWndEvent later reads the
            // property named by the event and so finds the acts of a click.
            bag.SetAt(L"BN_CLICKED", button->GetBtnActInsIDs());
            bag.SetAt(L"NORMALIMAGE", COXStringHelper::toString(button->GetLegendID()));
            bag.SetAt(L"CAPTION",
                      GetLanguageText(button->GetButtonCode(), button->GetButtonText(), m_languageSection));
            bag.SetAt(L"ToolTip", GetLanguageText(button->GetButtonCode() + L"_T", button->GetBtnToolTip(),
                                                  m_languageSection));
            bag.SetAt(L"Menu", COXStringHelper::toString(button->GetButtonMenuID()));
            bag.SetAt(L"MiniToolButton", L"1");
            bag.SetAt(L"Appearance", button->GetBtnShowText() ? L"2" : L"1");
            bag.SetAt(L"Transparent", m_look.visualStyle ? L"1" : L"0");
            bag.SetAt(L"VisualManagerStyle", m_look.visualStyle ? L"1" : L"0");
        } else if (type == 117) {
            bag.SetAt(L"Transparent", L"1");
            bag.SetAt(L"VisualManagerStyle", L"1");
        } else if (type == 129) {
            bag.SetAt(L"MiniToolButton", L"1");
        }
        CreateMiniToolControl(bag);
        // Separators and buttons hidden at load leave no gap: a button, a separator and a button
        // get tab orders 1 and 2.
        ++tabOrder;
    }
}

BOOL COXMiniToolModel::CreateMiniToolControl(COXObject& bag) {
    // Ids start at 8192 and are never reset, so elements of a bar loaded later do not reuse
    // earlier ids. An unknown element type uses one up as well.
    bag.SetAt(L"RESOURCEID", COXStringHelper::toString(static_cast<int>(m_nextResourceId++)));
    int width = IntOf(&bag, L"Width");
    // A missing, zero or negative width becomes 100. The corrected value is written back because
    // the element takes its properties from the bag.
    bag.SetAt(L"Width", COXStringHelper::toString(width > 0 ? width : 100));
    IOXWinApp* app = GetAppInterface();
    int type = IntOf(&bag, L"ELEMENTTYPE");
    CObject* object = app ? app->CreateRuntimeObj(type) : nullptr;
    // The cast also yields null for a null object, so a missing application and an object of
    // another class end in the same branch; deleting null does nothing.
    auto* element = dynamic_cast<IOXWndControl*>(object);
    if (!element) {
        // An unknown element type is skipped.
        delete object;
        return FALSE;
    }
    element->GetProperties()->Append(bag);
    CString name = element->GetFieldName();
    // With two elements of the same name the later one is found by FindElement. Both stay in
    // m_elements, which is the list that owns them.
    if (!name.IsEmpty())
        m_elementOfName[COXObject::MakeKey(name).GetString()] = element;
    // The element enters the owning list before its window is created, so RemoveMiniToolAllButtons
    // releases it even if creation throws.
    m_elements.push_back(element);
    element->SetControlFont(&m_font);
    element->CreateFromProperties(m_view ? m_view->GetBarWnd() : nullptr, &bag, &BuildCurrentContextCallBack,
                                  &m_contextData);
    // The model listens only from here on, so it does not handle events that the element raises
    // while it is being created.
    element->AddEventHandler(this);
    if (m_view)
        m_view->AddElement(element);
    // The start value is stored so that the first status pass can already use it. An element of
    // type 110 adds its value only with its first event.
    if (type != 110 && !name.IsEmpty())
        m_elementValues.SetAt(name, element->GetControlValue());
    return TRUE;
}

void COXMiniToolModel::RemoveMiniToolAllButtons() {
    // While this flag is 0 HandleWndEvent ignores events, so an element that raises one during its
    // release cannot reach elements already released.
    m_elementsReady = 0;
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        try {
            (*it)->Release();
        } catch (...) {
            // The next element goes on.
        }
    }
    // Both containers are emptied after the loop, since the map holds the same pointers without
    // owning them.
    m_elements.clear();
    m_elementOfName.clear();
    m_elementsReady = 1;
}

IOXWndControl* COXMiniToolModel::FindElement(const wchar_t* name) {
    auto it = m_elementOfName.find(COXObject::MakeKey(name).GetString());
    return it == m_elementOfName.end() ? nullptr : it->second;
}

void COXMiniToolModel::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    if (!event || !m_elementsReady)
        return;
    IOXWndControl* element = event->GetWndControl();
    if (!element)
        return;
    CString name = element->GetFieldName();
    // The event's name is the key: for a "BN_CLICKED" event the property of that name holds the
    // act list, and empty text means there is nothing to run.
    CString acts = element->GetPropertyValue(event->GetEventName());
    if (!name.IsEmpty()) {
        // The value is stored before the handler or the status pass runs, so both see what the
        // user has just entered.
        m_elementValues.SetAt(name, element->GetControlValue());
        if (acts.IsEmpty()) {
            UpdateMiniToolElementsStatus();
            return;
        }
    }
    if (acts.IsEmpty())
        return;
    // The event's parameters are merged into the element values, which the handler gets as one
    // bag. They stay there afterwards and reach the expressions through the status pass below.
    if (m_eventHandler) {
        if (params)
            m_elementValues.Append(params);
        m_eventHandler->HandleWndEvent(event, &m_elementValues);
    }
    UpdateMiniToolElementsStatus();
}

BOOL COXMiniToolModel::UpdateMiniToolElementsStatus() {
    // The newest element values take part in this pass.
    m_contextData.Append(m_elementValues);
    // The layout is redone at most once per pass, after the loop, however many elements appear or
    // vanish.
    bool visibilityChanged = false;
    for (IOXWndControl* element : m_elements) {
        CWnd* window = element->GetAttachWnd();
        if (!window)
            continue;
        if (element->GetElementType() == 110 &&
            COXStringHelper::ParseBOOL(element->GetPropertyValue(L"CheckControl"))) {
            CString check = element->GetPropertyValue(L"CheckExpress");
            if (!check.IsEmpty())
                element->SetCheck(IsTrue(check, &m_contextData) ? 1 : 0);
        }
        // An element without an expression keeps its present state; an empty expression is not
        // taken as false.
        if (element->IsEnableControl() && !element->GetEnableExpress().IsEmpty()) {
            element->GetProperties()->SetAt(
                L"Enable", IsTrue(element->GetEnableExpress(), &m_contextData) ? L"1" : L"0");
            element->UpdateEnableState();
        }
        if (element->IsVisibleControl() && !element->GetVisibleExpress().IsEmpty()) {
            // The old state must be read before the property is overwritten, or a change could not
            // be noticed.
            int before = element->IsVisible();
            int now = IsTrue(element->GetVisibleExpress(), &m_contextData) ? 1 : 0;
            element->GetProperties()->SetAt(L"Visible", now ? L"1" : L"0");
            element->UpdateVisibleState();
            if (before != now)
                visibilityChanged = true;
        }
    }
    if (visibilityChanged && m_view)
        m_view->Relayout();
    return TRUE;
}

// The bag is emptied and refilled in place because the elements hold its address. With null values
// it is left with just what the status pass appends from the element values.
void COXMiniToolModel::UpdateContextData(CMapStringToString* values) {
    m_contextData.ClearAll();
    if (values) {
        POSITION position = values->GetStartPosition();
        while (position) {
            CString key, value;
            values->GetNextAssoc(position, key, value);
            m_contextData.SetAt(key, value);
        }
    }
    UpdateMiniToolElementsStatus();
}

BOOL COXMiniToolModel::InvokeMiniToolElementAct(const wchar_t* elementName, ISysActInst* actInst,
                                                const wchar_t* params) {
    if (!elementName || !*elementName || !actInst)
        return FALSE;
    IOXWndControl* element = FindElement(elementName);
    if (!element) {
        g_AppLogger.LogError(L"未能找到对话框元素名称为:%s的控件", elementName);
        return FALSE;
    }
    ISysAct* act = actInst->GetSysAct();
    // An act instance without an act still reaches the element, with an empty function name.
    element->ActInvoke(act ? act->GetFunName().GetString() : L"", params);
    UpdateMiniToolElementsStatus();
    return TRUE;
}

CString COXMiniToolModel::GetContextName() {
    CString name = m_actInst ? m_actInst->GetInstname() : CString();
    if (name.IsEmpty())
        return L"CTX_MiniTool";
    CString full;
    full.Format(L"CTX_MiniTool_%s", name.GetString());
    return full;
}

HWND COXMiniToolModel::GetTopWnd() {
    if (!m_context)
        return nullptr;
    // A flag of 0x41 has the bit, so the context's window is returned; a flag of 1 gives
    // m_ownerHandle.
    if (m_context->GetIntParam(L"PAM_CREATEFLAG", 1) & 0x40)
        return m_context->GetTopWnd();
    return m_ownerHandle;
}

CString COXMiniToolModel::BuildCurrentContext(COXObject* params, ISysActInst* actInst) {
    ISysActInstContext* context = CreateActInstContext();
    if (!context)
        return CString();
    CString document;
    try {
        // The bar's own context is added as the caller before the new context's act instance,
        // windows and arguments are set. A bar without a context still gets a document.
        if (m_context)
            context->AddCallerContexts(m_context, 0);
        context->SetActInst(actInst);
        context->SetContextName(GetContextName());
        HWND top = GetTopWnd();
        context->SetParentWnd(top);
        context->SetTopWnd(top);
        context->SetCurWnd(m_ownerHandle);
        COXObject actParams;
        if (actInst)
            actInst->GetParams(&actParams);
        // A null params is replaced by an empty bag, so the loops below need no further checks.
        COXObject empty;
        COXObject* values = params ? params : &empty;
        POSITION position = actParams.GetStartPosition();
        while (position) {
            CString name, value;
            actParams.GetNextAssoc(position, name, value);
            CStringArray macros;
            // Macros in the act's parameters are filled from the values: "ID=@RESID@" with RESID 7
            // becomes "ID=7".
            COXStringHelper::ExtractStringBlock(value, L"@", L"@", macros, CString());
            for (INT_PTR i = 0; i < macros.GetSize(); ++i)
                value.Replace(L"@" + macros[i] + L"@", values->GetValue(macros[i]));
            context->SetArg(name, value);
        }
        // The values are also passed as arguments of their own, whether or not a macro used them.
        position = values->GetStartPosition();
        while (position) {
            CString name, value;
            values->GetNextAssoc(position, name, value);
            context->SetArg(name, value);
        }
        context->BuildCallerContextsXML(document);
    } catch (...) {
        document.Empty();
    }
    // The temporary context is released on both paths, since the catch above does not leave the
    // method. After an exception the caller gets empty text instead of a partial document.
    context->Release();
    return document;
}

CString COXMiniToolModel::BuildCurrentContextCallBack(COXObject* params, int actInsId, uintptr_t owner) {
    if (!owner)
        return CString();
    auto& bars = BarsByHandle();
    auto it = bars.find(reinterpret_cast<HWND>(owner));
    // A handle without an entry belongs to no living model, so a call that arrives after the bar
    // is gone gets empty text.
    if (it == bars.end())
        return CString();
    IComClientObject* metadata = GetClientObject();
    // The act instance may be null here; BuildCurrentContext then passes the values without
    // parameters of an act.
    return it->second->BuildCurrentContext(params, metadata ? metadata->GetSysActInst(actInsId) : nullptr);
}

}  // namespace AutoCardDialog
