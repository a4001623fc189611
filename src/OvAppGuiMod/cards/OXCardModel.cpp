/*
 * Runs a card: it reads the opening context, makes one control per card field and turns control
 * events into acts. InitCardDialog or InitCardOf must find the card before OpenCard builds the
 * elements, fills them, runs the card's event lists and starts its timer. A control event enters
 * at HandleWndEvent, which stores the control's value in m_values and hands the act ids to
 * HandleActInstIDs; that builds a context per act and runs it here or through the application.
 * m_values is the shared state that expressions, macros and contexts read and that acts write back
 * to. Window work goes through hooks that here merely keep states and texts in maps.
 */
#include "OvAppGuiMod/cards/OXCardModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace AutoCardDialog {

// The position of a name is its action index and must match the member table in RegisterActions; a
// name moved in one table alone would call the wrong method.
const wchar_t* const kCardActionNames[17] = {L"CallDialogOnOK",           L"CallDialogOnCancel",
                                             L"CallSaveResRecord",        L"CallSaveAppProperty",
                                             L"CallCheckCardFieldsValid", L"CallResetCardFieldsValue",
                                             L"CallReturnCardFieldValue", L"CallCollectCardFieldsValue",
                                             L"CallChangeCardFieldValue", L"CallInvokeCardElementAct",
                                             L"CallHandleMultiActInsIDs", L"CallSetContextPresetValue",
                                             L"CallLoadDialogEditRecord", L"CallSetDialogIconLegend",
                                             L"CallSetDialogCaptionText", L"CallLoadCardElementValues",
                                             L"CallSetCardElementCaption"};

namespace {

CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

// Upper-casing makes name lookups ignore case: "Total" and "TOTAL" give the same key.
std::wstring NameKey(const CString& name) {
    return std::wstring(Upper(name).GetString());
}

// Wraps value as the PAM_RESULT parameter of a result document. HandleActInstIDs looks for that
// element to tell a plain verdict from an answer worth keeping as the dialog's result.
CString ResultDoc(const wchar_t* value) {
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", value);
    return result.GetDoc();
}

// Parses "<ROOT>" + text + "</ROOT>" into bag; false when it does not parse.
bool ParseWrapped(const CString& text, COXObject& bag) {
    // Empty text counts as parsed and leaves the bag as it was.
    if (text.IsEmpty())
        return true;
    return bag.FromXML(L"<ROOT>" + text + L"</ROOT>") != 0;
}

}  // namespace

// The value bag gets a registry id, which BuildCurrentContext passes on in place of an address.
COXCardModel::COXCardModel() {
    RegisterActions();
    m_registryId = COXObjectRegistry::Register(&m_values);
}

// The id is withdrawn first, so nobody can look up the bag while the controls are being released
// and the members destroyed.
COXCardModel::~COXCardModel() {
    COXObjectRegistry::Unregister(m_registryId);
    m_registryId = 0;
    ReleaseCardElements();
}

// Ties the action names to their methods. The stored functions capture this, so they are valid for
// this very object and not for a copy of it.
void COXCardModel::RegisterActions() {
    using Member = CString (COXCardModel::*)(const wchar_t*);
    static const Member members[17] = {
        &COXCardModel::CallDialogOnOK,           &COXCardModel::CallDialogOnCancel,
        &COXCardModel::CallSaveResRecord,        &COXCardModel::CallSaveAppProperty,
        &COXCardModel::CallCheckCardFieldsValid, &COXCardModel::CallResetCardFieldsValue,
        &COXCardModel::CallReturnCardFieldValue, &COXCardModel::CallCollectCardFieldsValue,
        &COXCardModel::CallChangeCardFieldValue, &COXCardModel::CallInvokeCardElementAct,
        &COXCardModel::CallHandleMultiActInsIDs, &COXCardModel::CallSetContextPresetValue,
        &COXCardModel::CallLoadDialogEditRecord, &COXCardModel::CallSetDialogIconLegend,
        &COXCardModel::CallSetDialogCaptionText, &COXCardModel::CallLoadCardElementValues,
        &COXCardModel::CallSetCardElementCaption};
    for (int i = 0; i < 17; ++i) {
        Member member = members[i];
        SetAction(i, kCardActionNames[i],
                  [this, member](const wchar_t* xml) { return (this->*member)(xml); });
    }
}

// Returns 0 when the context is empty or cannot be read. A result of 1 does not promise a card:
// with an id of 0, or without the metadata client, m_card stays null and OpenCard then returns
// FALSE.
int COXCardModel::InitCardDialog() {
    if (m_contextText.IsEmpty() || !SetContextText(m_contextText) || !m_context)
        return 0;
    m_cardId = m_context->GetIntParam(L"PAM_SYSCARDID", 1);
    m_testFlag = m_context->GetIntParam(L"TestDialogFlag", 1);
    m_canvas = m_context->GetParam(L"DialogCanvas", 1);
    m_cardCreateFlag = m_context->GetIntParam(L"PAM_CARDCREATEFLAG", 1);
    m_createFlag = m_context->GetIntParam(L"PAM_CREATEFLAG", 1);
    // Cleared first, so a second call with no valid id does not keep the card of the call before.
    m_card = nullptr;
    if (m_cardId > 0)
        if (IComClientObject* metadata = GetClientObject())
            m_card = metadata->GetSysCard(m_cardId);
    return 1;
}

// Like InitCardDialog, but the caller names the parameter that holds the card id. The test, canvas
// and create flags are not read and keep their values.
int COXCardModel::InitCardOf(const wchar_t* cardIdParam) {
    if (m_contextText.IsEmpty() || !SetContextText(m_contextText) || !m_context)
        return 0;
    m_cardId = m_context->GetIntParam(cardIdParam, 1);
    m_card = nullptr;
    if (m_cardId > 0)
        if (IComClientObject* metadata = GetClientObject())
            m_card = metadata->GetSysCard(m_cardId);
    return 1;
}

// Enters a control that the caller made. It is not put into m_owned, so ReleaseCardElements
// forgets it without releasing it, and it is not in the name map, so FindControls does not see it.
void COXCardModel::AddFieldElement(ISysCardField* field, IOXWndControl* control) {
    m_fieldToControl[field] = control;
    m_controlToField[control] = field;
    m_controls.push_back(control);
}

// Builds and fills the card in a fixed order: elements, texts, the WM_SHOWWINDOW acts, values, the
// WM_INITDIALOG acts, timer, states. Acts that need the loaded values therefore belong in the
// WM_INITDIALOG list.
BOOL COXCardModel::OpenCard() {
    if (!m_card)
        return FALSE;
    // Must come before the elements are made, since CreateCardElement shifts positions when there
    // is a border.
    if (IsEmbedded())
        m_borderKind = 0;
    // Opening a second time starts from empty maps and drops the controls of the first.
    ReleaseCardElements();
    ApplyPresetValues();
    // The tab order counter is shared by all nesting levels and starts at 1.
    int running = 1;
    CreateCardElements(0, &running);
    TranslateDialogTexts();
    RunCardEventList(L"WM_SHOWWINDOW");
    // Bit 4 asks for a stored record: a flag of 5 has it and loads the record, a flag of 3 does
    // not and fills the fields from the presets.
    if (m_cardCreateFlag & 4) {
        CString resId, recordId;
        // A preset wins over the context, even a preset that is present but empty.
        if (!m_presets.Lookup(L"PAM_RESID", resId))
            resId = m_context->GetParam(L"PAM_RESID", 1);
        if (!m_presets.Lookup(L"PAM_RESINSTID", recordId))
            recordId = m_context->GetParam(L"PAM_RESINSTID", 1);
        LoadCardRecord(COXStringHelper::ParseINT(resId), COXStringHelper::ParseINT(recordId),
                       m_card->GetSQLExePos(), m_card->GetResAtPos(),
                       m_context->GetParam(L"PAM_RESINSTPROPS", 1));
    } else {
        FillCardFieldValues(&m_presets);
    }
    RunCardEventList(L"WM_INITDIALOG");
    // The period is in milliseconds; 0 means that the card has no timer to start.
    if (int period = StartCardTimers())
        StartTimer(period);
    // Done last, so the enable and visible expressions see the loaded values and whatever the
    // WM_INITDIALOG acts changed.
    UpdateElementStates();
    return TRUE;
}

// ---- Elements.

void COXCardModel::CreateCardElements(int parentId, int* running) {
    if (!m_card || !running)
        return;
    CArray<ISysCardField*>& fields = m_card->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysCardField* field = fields[i];
        // One call handles the direct children of one parent; the whole field list is scanned
        // again for the next level.
        if (!field || field->GetParentID() != parentId)
            continue;
        // An element of type 115 holds other fields, and these are made before it. With the
        // counter at 1 and two children, the children get tab orders 1 and 2 and the holder gets
        // 3. The id check keeps a root field with id 0 and parent 0 from recursing into itself
        // without end.
        if (field->GetInputType() == 115 && field->GetFieldID() != parentId)
            CreateCardElements(field->GetFieldID(), running);
        COXObject properties;
        properties.SetParamValue(L"TABORDER", *running);
        properties.SetParamValue(L"ELEMENTTYPE", field->GetInputType());
        properties.Append(field->GetProps());
        IOXWndControl* control = CreateCardElement(&properties);
        if (!control)
            continue;
        // Counted after success, so a field that made no control leaves no gap in the tab order.
        ++*running;
        m_fieldToControl[field] = control;
        m_controlToField[control] = field;
        m_controls.push_back(control);
    }
}

// Makes one control from its properties and enters it in the owned list, the state map and the
// name map. The field maps are left to the caller. Returns null when no control of that type can
// be made.
IOXWndControl* COXCardModel::CreateCardElement(COXObject* properties) {
    if (!properties)
        return nullptr;
    properties->SetParamValue(L"RESOURCEID", GetNextResourceID());
    // Types 121, 122 and 123 share the class registered as 134. The ELEMENTTYPE property is not
    // changed, so the control still carries its own type.
    int type = properties->GetIntValue(L"ELEMENTTYPE", 0);
    if (type == 121 || type == 122 || type == 123)
        type = 134;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(type) : nullptr;
    // The registry may answer an object of another kind; it is deleted here, as nobody else holds
    // it.
    auto* control = dynamic_cast<IOXWndControl*>(object);
    if (!control) {
        delete object;
        return nullptr;
    }
    // With a border, positions move 4 to the left and 2 up: Left 20 and Top 10 become 16 and 8.
    // This has to happen before the properties are copied to the control.
    if (m_borderKind != 0) {
        properties->SetParamValue(L"Left", properties->GetIntValue(L"Left", 0) - 4);
        properties->SetParamValue(L"Top", properties->GetIntValue(L"Top", 0) - 2);
    }
    control->GetProperties()->Append(properties);
    // Owned before the window is made, so a control whose window fails is still released later.
    // Such a failure is logged and the control stays in use.
    m_owned.push_back(control);
    m_states[control] = {true, true};
    if (!CreateElementWindow(control, control->GetProperties())) {
        g_AppLogger.LogDebug(L"Card element %s made no window",
                             properties->GetValue(L"FieldName").GetString());
    }
    // Added after the window exists, so events raised during its creation do not reach the card.
    control->AddEventHandler(this);
    // An empty or absent value leaves the element enabled; a non-empty text that reads as false
    // disables it. Visible below follows the same rule.
    if (!COXStringHelper::ParseBOOL(properties->GetValue(L"Enable")) &&
        properties->GetValue(L"Enable") != L"")
        EnableElement(control, false);
    if (!COXStringHelper::ParseBOOL(properties->GetValue(L"Visible")) &&
        properties->GetValue(L"Visible") != L"")
        ShowElement(control, false);
    AddToNameMap(control);
    return control;
}

// Several controls may share a name, so a name leads to a list in order of creation. Controls
// without a name are left out.
void COXCardModel::AddToNameMap(IOXWndControl* control) {
    CString name = control->GetControlName();
    if (!name.IsEmpty())
        m_nameMap[NameKey(name)].push_back(control);
}

// Releases the owned controls and empties the maps that point to them. Pointers obtained from
// FindControls or GetFieldControl must not be used afterwards.
void COXCardModel::ReleaseCardElements() {
    for (IOXWndControl* control : m_owned) {
        try {
            // The handler goes first, so an event raised during the release does not come back
            // into a half-emptied card.
            control->RemoveEventHandler(this);
            control->Release();
        } catch (...) {
            g_AppLogger.LogError(L"Card element release failed:%s", CurrentExceptionText().GetString());
        }
    }
    m_owned.clear();
    m_fieldToControl.clear();
    m_controlToField.clear();
    m_controls.clear();
    m_nameMap.clear();
    m_states.clear();
    m_texts.clear();
}

// Null when the name has no control, so a returned list has at least one entry. The pointer leads
// into the name map and ends with ReleaseCardElements.
const std::vector<IOXWndControl*>* COXCardModel::FindControls(const CString& name) const {
    auto found = m_nameMap.find(NameKey(name));
    return found == m_nameMap.end() || found->second.empty() ? nullptr : &found->second;
}

IOXWndControl* COXCardModel::GetFieldControl(ISysCardField* field) const {
    auto found = m_fieldToControl.find(field);
    return found == m_fieldToControl.end() ? nullptr : found->second;
}

// ---- Window hooks, kept in the model without a window.

BOOL COXCardModel::CreateElementWindow(IOXWndControl* control, COXObject* properties) {
    (void)control, (void)properties;
    // TRUE keeps CreateCardElement from logging a failure where no window is wanted.
    return TRUE;
}

void COXCardModel::ShowElement(IOXWndControl* control, bool show) {
    m_states[control].first = show;
}

void COXCardModel::EnableElement(IOXWndControl* control, bool enable) {
    m_states[control].second = enable;
}

// A control without a recorded state, such as one entered by AddFieldElement, counts as shown;
// IsElementEnabled treats it likewise.
bool COXCardModel::IsElementShown(IOXWndControl* control) const {
    auto found = m_states.find(control);
    return found == m_states.end() || found->second.first;
}

bool COXCardModel::IsElementEnabled(IOXWndControl* control) const {
    auto found = m_states.find(control);
    return found == m_states.end() || found->second.second;
}

void COXCardModel::SetElementText(IOXWndControl* control, const CString& text) {
    m_texts[control] = text;
}

// Until a text has been set the control's own caption stands in, which gives TranslateDialogTexts
// its default text.
CString COXCardModel::GetElementText(IOXWndControl* control) {
    auto found = m_texts.find(control);
    return found == m_texts.end() ? control->GetCaption() : found->second;
}

// Maps element types to the two class names that TranslateDialogTexts accepts. Other types answer
// empty text and so stay untranslated.
CString COXCardModel::GetElementClass(IOXWndControl* control) {
    int type = control->GetElementType();
    if (type == 110 || type == 111 || type == 115 || type == 116)
        return L"Button";
    if (type == 117 || type == 118)
        return L"Static";
    return CString();
}

void COXCardModel::SetElementCaption(ISysCardField* field, const CString& caption) {
    (void)field, (void)caption;
}

// ---- Texts.

CString COXCardModel::MakeDialogCode(const CString& cardCode, int cardId) {
    // A card code is used as it is; otherwise the id is padded to three digits. Card 7 gives
    // DIALOG007, 42 gives DIALOG042 and 315 gives DIALOG315.
    if (!cardCode.IsEmpty())
        return cardCode;
    CString code;
    if (cardId < 10)
        code.Format(L"DIALOG00%d", cardId);
    else if (cardId < 100)
        code.Format(L"DIALOG0%d", cardId);
    else
        code.Format(L"DIALOG%d", cardId);
    return code;
}

CString COXCardModel::MakeFieldTextId(const CString& dialogCode, int fieldId) {
    // The result is a lookup key, so its padding must not change. With DIALOG007, field 7 gives
    // ID_DIALOG007_00007, 42 ends in 00042 and 315 in 00315.
    CString id;
    if (fieldId < 10)
        id.Format(L"ID_%s_0000%d", dialogCode.GetString(), fieldId);
    else if (fieldId < 100)
        id.Format(L"ID_%s_000%d", dialogCode.GetString(), fieldId);
    else if (fieldId < 10000)
        id.Format(L"ID_%s_00%d", dialogCode.GetString(), fieldId);
    else
        id.Format(L"ID_%s_%d", dialogCode.GetString(), fieldId);
    return id;
}

namespace {

// The language section of a card's texts: "<APP>_<dialog code>".
CString CardSection(const CString& code) {
    // Without an application object the section starts with the underscore, as in "_DIALOG007".
    IOXWinApp* app = GetAppInterface();
    CString section;
    section.Format(L"%s_%s", app ? app->GetAppFileName().GetString() : L"", code.GetString());
    section.MakeUpper();
    return section;
}

}  // namespace

void COXCardModel::TranslateDialogTexts() {
    ILanguagePackage* language = GetLanguagePackage();
    if (!m_card || !language || !language->IsLanguageEnabled())
        return;
    // The same code goes into the text id and the section name, so both must come from
    // MakeDialogCode.
    CString code = MakeDialogCode(m_card->GetCardCode(), m_card->GetSysCardID());
    SetCaptionText(
        language->GetLanguageString(L"ID_" + code + L"_TITLE", GetCaptionText(), CardSection(code)));
    // The current caption and texts serve as defaults for the lookup, so this has to run after the
    // elements exist.
    for (auto& [field, control] : m_fieldToControl) {
        CString kind = GetElementClass(control);
        if (kind.CompareNoCase(L"Static") != 0 && kind.CompareNoCase(L"Button") != 0)
            continue;
        SetElementText(control, FieldLanguageText(field, GetElementText(control)));
    }
}

// Returns the text unchanged when there is no card, field or language package, or when translation
// is off, so callers need no check of their own.
CString COXCardModel::FieldLanguageText(ISysCardField* field, const CString& text) {
    ILanguagePackage* language = GetLanguagePackage();
    if (!m_card || !field || !language || !language->IsLanguageEnabled())
        return text;
    CString code = MakeDialogCode(m_card->GetCardCode(), m_card->GetSysCardID());
    CString id = MakeFieldTextId(code, field->GetFieldID());
    // The field's NeedLangHash property selects the lookup by hash; without it the text id is
    // looked up directly.
    return COXStringHelper::ParseINT(field->GetProp(L"NeedLangHash"))
               ? language->GetLanguageTextByHash(id, text, CardSection(code))
               : language->GetLanguageString(id, text, CardSection(code));
}

// ---- States.

int COXCardModel::UpdateElementStates() {
    // Without a power client no power is checked, and fields with a power id are treated like the
    // others.
    IPowerClient* power = GetPowerClient();
    for (IOXWndControl* control : m_controls) {
        auto found = m_controlToField.find(control);
        if (found == m_controlToField.end())
            continue;
        ISysCardField* field = found->second;
        // A refused power hides the element, and continue skips its expressions, so a visible
        // expression cannot show it again in the same pass.
        if (field->GetPowerID() > 0 && power && !power->CheckPower(field->GetPowerID(), &m_values)) {
            ShowElement(control, false);
            continue;
        }
        // The enable expression comes first: where there is one, the visible expression is not
        // evaluated. A result of 1 switches the state on and other results switch it off.
        if (control->IsEnableControl() && !control->GetEnableExpress().IsEmpty()) {
            EnableElement(control,
                          COXStringHelper::CalcBOOLExpress(control->GetEnableExpress(), &m_values) == 1);
        } else if (control->IsVisibleControl() && !control->GetVisibleExpress().IsEmpty()) {
            ShowElement(control,
                        COXStringHelper::CalcBOOLExpress(control->GetVisibleExpress(), &m_values) == 1);
        }
    }
    return 1;
}

// ---- Timer.

int COXCardModel::StartCardTimers() {
    // Prepares the timer and returns its period in milliseconds, 0 for none; OpenCard does the
    // actual start. A timer already running is stopped and its counters are reset first.
    if (!m_card)
        return 0;
    if (m_timerId)
        KillTimer();
    m_timerId = m_timerDealCount = m_timerTickCount = 0;
    // Three things are needed: the enable flag, a positive number of seconds and a list of acts.
    // TimerSeconds of 30 then gives 30000.
    int seconds = COXStringHelper::ParseINT(m_card->GetProp(L"TimerSeconds"));
    if (!COXStringHelper::ParseBOOL(m_card->GetProp(L"EnableTimer")) || seconds <= 0 ||
        m_card->GetProp(L"WM_TIMER").IsEmpty())
        return 0;
    // A count of 0 means no limit on the number of ticks.
    m_timerDealCount = COXStringHelper::ParseINT(m_card->GetProp(L"TimerDealCount"));
    // A timer id other than 0 marks the timer as running; OnCardTimer tests it.
    m_timerId = 1011;
    return seconds * 1000;
}

// Runs the timer's acts once and tells whether the timer is to go on.
bool COXCardModel::OnCardTimer() {
    if (!m_card || !m_timerId)
        return false;
    CString ids = m_card->GetProp(L"WM_TIMER");
    if (!ids.IsEmpty()) {
        // With a limit of 3, ticks 1 and 2 just run the acts. Tick 3 stops the timer first, then
        // runs the acts a last time, and the method returns false. Stopping before the acts keeps
        // another tick from arriving while they run.
        if (m_timerDealCount > 0 && ++m_timerTickCount >= m_timerDealCount) {
            KillTimer();
            m_timerId = m_timerDealCount = m_timerTickCount = 0;
        }
        HandleActInstIDs(ids, nullptr);
    }
    // Read after the acts, because one of them may have changed the timer.
    return m_timerId != 0;
}

// The card property named by key holds the act ids; an absent or empty property runs nothing.
void COXCardModel::RunCardEventList(const wchar_t* key) {
    if (!m_card)
        return;
    CString ids = m_card->GetProp(key);
    if (!ids.IsEmpty())
        HandleActInstIDs(ids, nullptr);
}

// ---- Events and the act runner.

void COXCardModel::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    (void)params;
    IOXWndControl* control = event ? event->GetWndControl() : nullptr;
    if (!control)
        return;
    // In test mode no act runs and no value is stored; an element of type 110 just closes the
    // dialog.
    if (m_testFlag) {
        if (control->GetElementType() == 110)
            EndDialog(1);
        return;
    }
    CString name = control->GetControlName();
    // The event name is itself a property key: the control's "BN_CLICKED" property, for instance,
    // holds the ids of the acts to run on a click.
    CString ids = control->GetPropertyValue(event->GetEventName());
    // The value is stored before the acts run, so their contexts and expressions see what the user
    // has just entered.
    if (!name.IsEmpty()) {
        // An unselected radio button leaves the group's value to the selected one.
        CString value = control->GetControlValue();
        if (!(control->GetElementType() == 116 && value.IsEmpty()))
            m_values.SetAt(name, value);
    }
    // Even without acts the new value can change the result of an enable or visible expression.
    if (ids.IsEmpty()) {
        UpdateElementStates();
        return;
    }
    // After a failed or stopped act list the element states stay as they were.
    if (HandleActInstIDs(ids, nullptr))
        UpdateElementStates();
}

BOOL COXCardModel::HandleActInstIDs(const CString& ids, COXObject* extra) {
    // Runs the listed acts in order. FALSE means that the list was empty or that an act's verdict
    // stopped it; TRUE means that the list ran through or that an OK or Cancel act ended it.
    if (ids.IsEmpty())
        return FALSE;
    CUIntArray list;
    COXStringHelper::Split(ids, L",", list);
    if (list.GetSize() == 0)
        return FALSE;
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    if (m_card)
        m_values.SetParamValue(L"PAM_RESID", m_card->GetSysResID());
    CString keyField = GetKeyFieldName();
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        int id = static_cast<int>(list[i]);
        ISysActInst* actInst = id > 0 && metadata ? metadata->GetSysActInst(id) : nullptr;
        // An unknown id is skipped and does not stop the list.
        if (!actInst)
            continue;
        // Read again for each act, because an act earlier in the list may have set the key field.
        if (!keyField.IsEmpty())
            m_values.SetAt(L"PAM_RESINSTID", m_values.GetValue(keyField));
        CString context = BuildCurrentContext(extra, actInst);
        ISysAct* act = actInst->GetSysAct();
        CString function = act ? act->GetFunName() : CString();
        CString answer;
        // Made anew for each act and before it runs, so it covers the boxes of this act and not
        // those of earlier ones.
        const COXErrorBoxWatch boxes;
        // OK and Cancel end the list, so ids after them do not run. OK keeps a result that is
        // already there: in a list where one act returns a field value and the next is OK, the
        // returned value survives. Cancel replaces it.
        if (function.CompareNoCase(L"CallDialogOnOK") == 0) {
            answer = ActInvoke(L"CallDialogOnOK", context);
            if (m_dialogResult.IsEmpty())
                m_dialogResult = answer;
            return TRUE;
        }
        if (function.CompareNoCase(L"CallDialogOnCancel") == 0) {
            m_dialogResult = ActInvoke(L"CallDialogOnCancel", context);
            return TRUE;
        }
        // Sets the dialog's result and goes on with the next act, without judging the answer.
        if (function.CompareNoCase(L"CallReturnCardFieldValue") == 0) {
            m_dialogResult = ActInvoke(L"CallReturnCardFieldValue", context);
            continue;
        }
        // Functions registered by RegisterActions run on this card; others go to the application
        // under their act instance id.
        if (!function.IsEmpty() && HasAction(function))
            answer = ActInvoke(function, context);
        else if (app)
            answer = app->ActInvoke(id, context);
        // An empty answer carries no verdict: the list goes on, but values may have changed, so
        // the deferred ones are worked out again.
        if (answer.IsEmpty()) {
            ReevaluateDeferred();
            continue;
        }
        CString errorText;
        // A negative verdict stops the list with a message, 0 stops it silently, and a positive
        // one lets it go on.
        int verdict = JudgeAnswer(answer, errorText);
        if (verdict < 0) {
            // An act that said its failure in a box of its own is not said twice.
            if (!boxes.Said(errorText.GetString()))
                ShowMessage(errorText);
            return FALSE;
        }
        if (verdict == 0)
            return FALSE;
        // An answer without a PAM_RESULT element under its root is taken as data and becomes the
        // dialog's result. A later act of this kind replaces an earlier one.
        COXMarkup xml(answer);
        bool hasResult = xml.FindElem() && xml.IntoElem() && xml.FindElem(L"PAM_RESULT");
        if (!hasResult)
            m_dialogResult = answer;
        ReevaluateDeferred();
    }
    return TRUE;
}

// Rebuilds the values whose texts name other values as [[name]]. The templates stay in m_deferred,
// so they can be worked out again after the next act.
void COXCardModel::ReevaluateDeferred() {
    POSITION pos = m_deferred.GetStartPosition();
    while (pos) {
        CString key, text;
        m_deferred.GetNextAssoc(pos, key, text);
        CString out;
        int start = 0;
        // With X holding 5, "A[[X]]B" has open at 1 and close at 4. The loop adds "A" and "5",
        // goes on at 6 and ends by adding "B", which gives "A5B". An opening mark without its end
        // is copied as it stands, and inserted values are not scanned again.
        while (true) {
            int open = text.Find(L"[[", start);
            int close = open < 0 ? -1 : text.Find(L"]]", open + 2);
            if (open < 0 || close < 0) {
                out += text.Mid(start);
                break;
            }
            out += text.Mid(start, open - start);
            out += m_values.GetValue(text.Mid(open + 2, close - open - 2));
            start = close + 2;
        }
        m_values.SetAt(key, out);
    }
}

// The name of the own act instance is appended, so contexts of different dialogs can be told
// apart.
CString COXCardModel::GetContextName() const {
    ISysActInst* own = GetActInst();
    if (!own)
        return L"CTX_AUTOCARDDIALOG";
    CString name;
    name.Format(L"CTX_AUTOCARDDIALOG_%s", own->GetInstname().GetString());
    return name;
}

// Fills empty entries of live from what the opener knew. For each key the caller's arguments are
// asked first, then its input parameters, then its macros.
void COXCardModel::FillEmptyFromOpener(COXObject& live) {
    if (!m_context)
        return;
    // Only the values the card was opened with (its page's, say the sheet of a records page),
    // not what the windows' macro callbacks would answer now.
    ReleaseObjectPtr<ISysActInstContext> opener(CreateActInstContext());
    if (!opener)
        return;
    opener->AddCallerContexts(m_context, 0);
    // Only a field its stored record holds empty and the user left so: a field the user emptied,
    // the key and a new record's fields keep what the card gives.
    const CString keyField = GetKeyFieldName();
    POSITION pos = live.GetStartPosition();
    // Collected here and written after the loop, so live is not changed while it is being walked.
    std::vector<std::pair<CString, CString>> found;
    while (pos) {
        CString key, value, read;
        live.GetNextAssoc(pos, key, value);
        if (!value.IsEmpty() || key.IsEmpty() || key.Find(L'@') >= 0 || key.CompareNoCase(keyField) == 0 ||
            key.Left(4).CompareNoCase(L"PAM_") == 0 || !m_readRecord.Lookup(key.GetString(), read) ||
            !read.IsEmpty())
            continue;
        CString text;
        COXObject* args = m_context->GetArgs();
        COXObject* inputs = m_context->GetInputParams();
        // A key that is found ends the search even if its value is empty; the macros are then not
        // asked.
        if ((args && args->Lookup(key.GetString(), text)) ||
            (inputs && inputs->Lookup(key.GetString(), text))) {
            if (!text.IsEmpty())
                found.emplace_back(key, text);
            continue;
        }
        // The key is put to the opener as a macro, Sheet as "@Sheet@". A text that comes back
        // unchanged means that the opener has no such value.
        const CString macro = L"@" + key + L"@";
        text = macro;
        opener->ExpandMacros(key.GetString(), text);
        if (!text.IsEmpty() && text != macro)
            found.emplace_back(key, text);
    }
    for (const auto& [key, value] : found)
        live.SetAt(key, value);
}

// Makes the XML context in which an act runs, from the callers' contexts, the windows, the act's
// own parameters, the card's values and extra. actInst and extra may be null. The context object
// is released on return; just its text leaves the method.
CString COXCardModel::BuildCurrentContext(COXObject* extra, ISysActInst* actInst) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context)
        return CString();
    if (m_context)
        context->AddCallerContexts(m_context, 0);
    context->SetActInst(actInst);
    context->SetContextName(GetContextName());
    HWND window = GetHandlerWnd();
    HWND parent = window;
    // Bit 0x40 of the create flag makes the opener's top window the parent of whatever the act
    // opens; the current window remains the card's own.
    if (m_context && (m_context->GetIntParam(L"PAM_CREATEFLAG", 1) & 0x40))
        parent = m_context->GetTopWnd();
    context->SetParentWnd(parent);
    context->SetTopWnd(parent);
    context->SetCurWnd(window);

    // The controls' values as they stand, which the window's macro callbacks also give.
    COXObject live(m_values);
    CollectCardFieldValues(&live);
    // Works on the copy, so values borrowed from the opener go into this context but not into
    // m_values. It has to follow the collecting, which decides what is still empty.
    FillEmptyFromOpener(live);
    COXObject args(live);
    CString keyField = GetKeyFieldName();
    if (m_card)
        args.SetParamValue(L"PAM_RESID", m_card->GetSysResID());
    // A positive record id stored in the values is used first; failing that the key field is read,
    // and a card without either passes on the number it has parsed.
    int recordId = COXStringHelper::ParseINT(m_values.GetValue(L"PAM_RESINSTID"));
    if (recordId <= 0 && !keyField.IsEmpty())
        recordId = COXStringHelper::ParseINT(m_values.GetValue(keyField));
    args.SetParamValue(L"PAM_RESINSTID", recordId);
    // The values travel by registry id, never by address.
    args.SetParamValue(L"PAM_CARDRUNTIMEPROP", m_registryId);
    // The XML carries the stored values, while the separate arguments carry the live ones
    // collected from the controls.
    args.SetAt(L"PAM_RESINSTPROPS", m_values.ToXML());

    if (actInst) {
        COXObject params;
        actInst->GetParams(&params);
        // The card's own resource and record ids, offered to the parameter macros beside extra and
        // the live values.
        COXObject fixed;
        if (m_card) {
            fixed.SetParamValue(L"PAM_RESID", m_card->GetSysResID());
            if (!keyField.IsEmpty())
                fixed.SetAt(L"PAM_RESINSTID", m_values.GetValue(keyField));
        }
        POSITION pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            // Queries keep their macros: the action binds the values.
            if (key != L"PAM_SQLQUEERY" && key != L"PAM_VALUESQL")
                COXStringHelper::ReplaceParam(value, extra, CString(), &fixed, &live);
            context->SetArg(key, value);
        }
    }
    POSITION pos = args.GetStartPosition();
    while (pos) {
        CString key, value;
        args.GetNextAssoc(pos, key, value);
        context->SetArg(key, value);
    }
    // Arguments are set in the order act parameters, card values, extra. The order counts when the
    // same name occurs in more than one of them.
    if (extra) {
        pos = extra->GetStartPosition();
        while (pos) {
            CString key, value;
            extra->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    // These let the act ask the card for macro values and contexts later on; the card is passed as
    // a cookie.
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, GetCookie());
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

// Expands the card's macros in place. An exception is logged and stops here, and the result is 1
// in either case, so a caller cannot learn of a failure from it.
int COXCardModel::CalculateParamValue(CString& text) {
    try {
        ExpandCardMacros(text);
    } catch (...) {
        g_AppLogger.LogError(L"Card macros failed:%s", CurrentExceptionText().GetString());
    }
    return 1;
}

// Empty when there is no card, no field of that name or no control for it.
CString COXCardModel::ControlValueOfField(const CString& name) {
    if (!m_card)
        return CString();
    ISysCardField* field = m_card->GetFieldByName(name);
    IOXWndControl* control = field ? GetFieldControl(field) : nullptr;
    return control ? control->GetControlValue() : CString();
}

// Replaces @name@ marks by values. The sources are asked in this order: the card's own ids, the
// page's cached variables, the field controls, then m_values. The first that knows the name wins,
// apart from the runtime parameters further down.
void COXCardModel::ExpandCardMacros(CString& text) {
    COXObject found;
    COXObject cached;
    if (m_context)
        m_context->GetMPageCachedVar(&cached, 1);
    CString keyField = GetKeyFieldName();
    int start = 0;
    while (true) {
        // In "@A@-@B@" the first pair is 0 and 2, the scan goes on at 3, and the next pair is 4
        // and 6. A mark without a partner ends the scan.
        int open = text.Find(L'@', start);
        int close = open < 0 ? -1 : text.Find(L'@', open + 1);
        if (open < 0 || close < 0)
            break;
        CString name = text.Mid(open + 1, close - open - 1);
        start = close + 1;
        // "@@" encloses no name and is passed over.
        if (name.IsEmpty())
            continue;
        CString upper = Upper(name);
        CString value;
        bool have = false;
        if (m_card && upper == L"PAM_RESID") {
            value = COXStringHelper::toString(m_card->GetSysResID());
            have = true;
        } else if (m_card && upper == L"PAM_RESINSTID" && !keyField.IsEmpty()) {
            // Taken from the key field, so the macro follows the record now shown and not an older
            // PAM_RESINSTID among the values.
            value = m_values.GetValue(keyField);
            have = true;
        } else if (cached.Lookup(name, value)) {
            have = true;
        } else if (m_card && m_card->GetFieldByName(name) && GetFieldControl(m_card->GetFieldByName(name))) {
            value = ControlValueOfField(name);
            have = true;
        } else if (m_values.Lookup(name, value)) {
            have = true;
        }
        // Searched in the upper-case copy but cut from the name as written; 8 is the length of
        // "RUNTIME.", so "Runtime.User" looks up "User". A parameter found here replaces a value
        // found above.
        int runtime = upper.Find(L"RUNTIME.");
        if (runtime >= 0)
            if (IOXWinApp* app = GetAppInterface())
                if (COXObject* params = app->GetAppRunTimeParams()) {
                    CString runtimeValue;
                    if (params->Lookup(name.Mid(runtime + 8), runtimeValue)) {
                        value = runtimeValue;
                        have = true;
                    }
                }
        if (have)
            found.SetAt(name, value);
    }
    // Replaced in one go after the scan, so the positions used by the loop stay valid. Names
    // without a value are not in found.
    if (found.GetCount() > 0)
        COXStringHelper::ReplaceParam(text, &found, CString());
}

// ---- Resource template.

IResObject* COXCardModel::GetResObject() const {
    // Null for a card that has no resource, which callers must allow for.
    IComClientObject* metadata = GetClientObject();
    if (!m_card || m_card->GetSysResID() <= 0 || !metadata)
        return nullptr;
    return metadata->GetResObject(m_card->GetSysResID(), m_card->GetResAtPos(), nullptr);
}

// Empty when the card has no resource or table; callers test for that before they use the name as
// a key.
CString COXCardModel::GetKeyFieldName() const {
    IResObject* res = GetResObject();
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    return dict ? dict->GetKeyFieldName() : CString();
}

// Returns a context that the caller has to release, which the actions do through ReleaseObjectPtr.
// Null when the text cannot be read; null text is treated as empty.
ISysActInstContext* COXCardModel::LoadActionContext(const wchar_t* paramsXml) const {
    ISysActInstContext* context = CreateActInstContext();
    if (context && !context->InitFromXML(paramsXml ? paramsXml : L"")) {
        context->Release();
        return nullptr;
    }
    return context;
}

// Prefers the parameter as stored in the act instance, so a query arrives with its macros in place
// for binding. The context's value is used when the act has no such parameter. context must not be
// null.
CString COXCardModel::QueryParam(ISysActInstContext* context, const wchar_t* name) {
    ISysActInst* actInst = context->GetActInst();
    if (actInst) {
        COXObject params;
        actInst->GetParams(&params);
        CString raw;
        if (params.Lookup(name, raw))
            return raw;
    }
    return context->GetParam(name, 1);
}

// ---- Dialog actions.

CString COXCardModel::CallDialogOnOK(const wchar_t*) {
    // Closes with code 1 and answers 1; Cancel closes with code 2 and answers 0. HandleActInstIDs
    // may keep the answer as the dialog's result.
    EndDialog(1);
    return ResultDoc(L"1");
}

CString COXCardModel::CallDialogOnCancel(const wchar_t*) {
    EndDialog(2);
    return ResultDoc(L"0");
}

// Lets the control of a named field run an act. A missing name, card, field, control or act ends
// it with an empty answer, which HandleActInstIDs does not take as a failure.
CString COXCardModel::CallInvokeCardElementAct(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    CString name = context->GetParam(L"PAM_CARDFIELDNAME", 1);
    int actInstId = context->GetIntParam(L"PAM_ACTINSTID", 1);
    if (name.IsEmpty() || actInstId < 1 || !m_card)
        return CString();
    ISysCardField* field = m_card->GetFieldByName(name);
    if (!field) {
        g_AppLogger.LogDebug(L"未能找到对话框元素名称为:%s的卡片字段", name.GetString());
        return CString();
    }
    IOXWndControl* control = GetFieldControl(field);
    if (!control) {
        g_AppLogger.LogDebug(L"未能找到对话框元素名称为:%s的控件", name.GetString());
        return CString();
    }
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    ISysAct* act = actInst ? actInst->GetSysAct() : nullptr;
    // The context is built for the target act and not for the one that led here, so the control
    // gets that act's parameters.
    if (act)
        control->ActInvoke(act->GetFunName(), BuildCurrentContext(nullptr, actInst));
    return CString();
}

// Runs one of up to four act lists, chosen by an expression, with additional arguments for each
// act.
CString COXCardModel::CallHandleMultiActInsIDs(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    COXObject extra;
    ParseWrapped(context->GetParam(L"PAM_ACTINSPARAMS", 1), extra);
    CString list = context->GetParam(L"PAM_ACTINSTIDS", 1);
    CString expression = context->GetParam(L"PAM_HANDLECASEEXPR", 1);
    if (!expression.IsEmpty()) {
        // Without an expression, or when the result is not 1, 2 or 3, PAM_ACTINSTIDS stays in
        // force. A result of 2 takes PAM_ACTINSTIDSC instead, even if it is empty, and then
        // nothing runs.
        switch (COXStringHelper::CalcExpressValue(expression, &m_values)) {
            case 1:
                list = context->GetParam(L"PAM_ACTINSTIDSB", 1);
                break;
            case 2:
                list = context->GetParam(L"PAM_ACTINSTIDSC", 1);
                break;
            case 3:
                list = context->GetParam(L"PAM_ACTINSTIDSD", 1);
                break;
            default:
                break;
        }
    }
    // Runs nested inside the outer list. Its result is not passed on, so a stopped inner list does
    // not stop the outer one.
    HandleActInstIDs(list, &extra);
    return CString();
}

// Writes into m_values by one of three methods: 0 takes a bag of values from the parameters, 1
// reads a record by query, and other numbers set a single named field. The controls are not
// touched here.
CString COXCardModel::CallSetContextPresetValue(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    int method = context->GetIntParam(L"PAM_SETCTXVALMETHOD", 1);
    if (method == 0) {
        COXObject bag;
        if (ParseWrapped(context->GetParam(L"PAM_PRESETVALUES", 1), bag))
            m_values.Append(bag);
    } else if (method == 1) {
        ISQLClient* sql = GetSQLClient();
        CString query = QueryParam(context.get(), L"PAM_VALUESQL");
        if (!sql || query.IsEmpty())
            return CString();
        CStringArray bound;
        // Turns the macros of the query into bound parameters, changing the query text in place
        // and filling bound. Both must then go to the same read.
        COXStringHelper::ReplaceSQLParam(query, bound, &m_values, CString());
        COXObject record;
        CString error;
        // The values are added only when a record was read, so a failed query leaves them as they
        // were.
        if (sql->ReadQueryRecord(query, bound, &record, context->GetIntParam(L"PAM_SQLEXEPOS", 1), &error))
            m_values.Append(record);
    } else {
        CString name = context->GetParam(L"PAM_FIELDNAME", 1);
        // The name must not be empty, but the value may be, which clears the field's stored value.
        if (!name.IsEmpty())
            m_values.SetAt(name, context->GetParam(L"PAM_FIELDVALUE", 1));
    }
    return CString();
}

CString COXCardModel::CallSetDialogIconLegend(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (context)
        SetDialogIcon(context->GetIntParam(L"PAM_LEGENDID", 1));
    return CString();
}

CString COXCardModel::CallSetDialogCaptionText(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (context)
        SetCaptionText(context->GetParam(L"PAM_CAPTION", 1));
    return CString();
}

CString COXCardModel::CallSetCardElementCaption(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context || !m_card)
        return CString();
    // An unknown field name is ignored. The caption goes to SetElementCaption, which does nothing
    // in this class.
    if (ISysCardField* field = m_card->GetFieldByName(context->GetParam(L"PAM_TOSETCARDFIELD", 1)))
        SetElementCaption(field, context->GetParam(L"PAM_CARDFIELDCAPTION", 1));
    return CString();
}

}  // namespace AutoCardDialog
