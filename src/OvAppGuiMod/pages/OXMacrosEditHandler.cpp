/*
 * Connects a script editor to the place its text comes from: a stored script, a file or text
 * passed in the parameters. CreateMacrosEditHandler has to run first, as it attaches the edit
 * surface and reads which editor settings belong to which script type. Loading records the source,
 * the script id or path, and the text as last saved; saving uses these to choose its target, and a
 * comparison with the saved text shows whether there are edits to offer for saving. The handler
 * also runs act instances registered for keys and supplies the editor's text as parameter values.
 */
#include "OvAppGuiMod/pages/OXMacrosEditHandler.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXScriptKey.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace MacroEditCtrl {

using DataEncrypt::COXDataEncrypt;

namespace {
// Where SYSAPPSCRIPT is read and written: the configuration database.
constexpr int kScriptPosition = 0;
}  // namespace

// m_surface starts at the handler's own m_noSurface and is never set to null, so the methods use
// it without a check.
COXMacrosEditHandler::COXMacrosEditHandler() : COXHandlerBase(30), m_surface(&m_noSurface) {
    SetAction(0, L"CallLoadScript", [this](const wchar_t* xml) { return CallLoadScript(xml); });
    SetAction(1, L"CallSaveScript", [this](const wchar_t* xml) { return CallSaveScript(xml); });
    SetAction(2, L"CallClearScript", [this](const wchar_t* xml) { return CallClearScript(xml); });
    SetAction(3, L"CallRegisterKeyboardEvent",
              [this](const wchar_t* xml) { return CallRegisterKeyboardEvent(xml); });
}

// Returns 0 when the parameters are empty or cannot be taken as context, else 1. A missing
// settings script or dictionary is no failure.
int COXMacrosEditHandler::CreateMacrosEditHandler(IScriptEditSurface* surface, HWND view,
                                                  const CString& paramsXml) {
    if (paramsXml.IsEmpty())
        return 0;
    m_surface = surface ? surface : &m_noSurface;
    SetHandlerWnd(view);
    if (!SetContextText(paramsXml))
        return 0;
    IComClientObject* metadata = GetClientObject();
    if (m_context->GetIntParam(L"PAM_INTXMLSETTINGSMETHOD", 1) == 0) {
        int settingsId = m_context->GetIntParam(L"PAM_XMLSETTINGSID", 1);
        if (settingsId > 0 && metadata)
            m_surface->LoadSettings(metadata->GetAppScript(settingsId));
    }
    int dictId = m_context->GetIntParam(L"PAM_SCRIPTEDITSETTINGS", 1);
    ISysStatusDict* dict = dictId > 0 && metadata ? metadata->GetSysStatusDict(dictId) : nullptr;
    CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
    for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
        COXObject* item = items->GetAt(i);
        // Maps a script type to the script holding its editor settings: SYSRESID 3 with
        // REFFIELDVALUE 120 makes LoadEditSettingsByType(3) load app script 120. For a repeated
        // type the last item wins.
        if (item)
            m_settings[COXStringHelper::ParseINT(item->GetValue(L"SYSRESID"))] =
                COXStringHelper::ParseINT(item->GetValue(L"REFFIELDVALUE"));
    }
    return 1;
}

// Returns 0 and leaves the editor's current settings alone when the type has no entry or its
// settings id is below 1.
int COXMacrosEditHandler::LoadEditSettingsByType(int type) {
    auto found = m_settings.find(type);
    IComClientObject* metadata = GetClientObject();
    if (found == m_settings.end() || found->second < 1 || !metadata)
        return 0;
    return m_surface->LoadSettings(metadata->GetAppScript(found->second));
}

// Each source first gets its new text, then offers to save the old one, and only then changes the
// members. The result is an empty string on every path; failures are shown to the user instead.
CString COXMacrosEditHandler::CallLoadScript(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    int source = context->GetIntParam(L"PAM_SCRIPTSOURCE", 1);
    CString text, name;
    int type = 0;
    if (source == 0) {
        int id = context->GetIntParam(L"PAM_SCRIPTID", 1);
        // The editor still shows that stored script (perhaps edited): nothing is read again. After
        // a text or a file it is read, so that a save never stores another text under its id.
        if (m_source == 0 && id == m_scriptId)
            return CString();
        CString sql, error;
        sql.Format(L"SELECT SCRIPT,SCRIPTNAME,SCRIPTTYPE,ENCRYPTFLAG FROM SYSAPPSCRIPT WHERE SCRIPTID=%d",
                   id);
        COXObject row;
        ISQLClient* client = GetSQLClient();
        // SYSAPPSCRIPT is a table of the configuration database (position 0), where the stored
        // scripts are run from. A failed read keeps the editor's text and its source as they were.
        if (!client || !client->ReadQueryRecord(sql, &row, kScriptPosition, &error) || row.IsEmpty()) {
            if (error.IsEmpty())
                error.Format(L"No script %d", id);
            ShowErrorText(error);
            return CString();
        }
        // Must come before m_encrypted, m_scriptId and m_source change: SaveScript reads them, and
        // would otherwise write the old text under the new script's id.
        OfferToSaveEdits();
        text = row.GetValue(L"SCRIPT");
        name = row.GetValue(L"SCRIPTNAME");
        type = COXStringHelper::ParseINT(row.GetValue(L"SCRIPTTYPE"));
        // Kept for SaveScript, which encrypts the text again if it was stored encrypted.
        m_encrypted = COXStringHelper::ParseBOOL(row.GetValue(L"ENCRYPTFLAG").GetString()) ? 1 : 0;
        m_scriptId = id;
        m_source = 0;
        if (m_encrypted)
            text = COXDataEncrypt::DecryptStringByDes(text, GetAppScriptEncryptKey());
    } else if (source == 2) {
        CString filter = context->GetParam(L"PAM_SCRIPTFILTER", 1);
        CString path;
        // Cancelled: the source and the file stay as they were.
        if (!m_dialogs.openFile || !m_dialogs.openFile(filter, path) || path.IsEmpty())
            return CString();
        // The file is read before the offer to save, so an unreadable file leaves the editor and
        // its source untouched.
        if (!COXAppUtility::ReadFromFile(path, text)) {
            ShowErrorText(L"Cannot read " + path);
            return CString();
        }
        OfferToSaveEdits();
        m_source = 2;
        m_filter = filter;
        m_filePath = path;
        type = context->GetIntParam(L"PAM_SCRIPTTYPE", 1);
    } else {
        // Any source other than 0 and 2 takes its text from the parameters. SaveScript has no
        // target for it, so later edits to such text are not offered for saving.
        OfferToSaveEdits();
        m_source = source;
        text = context->GetParam(L"PAM_SCRIPTTEXT", 1);
        type = context->GetIntParam(L"PAM_SCRIPTTYPE", 1);
    }
    LoadEditSettingsByType(type);
    m_surface->SetText(text);
    // The text as shown, already decrypted, is what OfferToSaveEdits compares the editor with.
    m_savedText = text;
    if (m_dialogs.setCaption)
        m_dialogs.setCaption(name);
    return CString();
}

// Before another script replaces an edited one that can be saved (a stored script or a file), the
// question of CallClearScript; Yes saves it, so a click on another script loses no typing.
void COXMacrosEditHandler::OfferToSaveEdits() {
    // After CallClearScript a stored script has id 0 and no longer counts as saveable, while a
    // file does, since its path can be asked for again.
    bool saveable = (m_source == 0 && m_scriptId > 0) || m_source == 2;
    if (saveable && m_surface->GetText() != m_savedText && m_dialogs.askSave &&
        m_dialogs.askSave(L"您是否需要保存正在编辑的脚本"))
        SaveScript();
}

// Writes to the source of the last load; for passed text it does nothing. m_savedText changes only
// after a successful write, so after a failure the text still counts as edited.
void COXMacrosEditHandler::SaveScript() {
    CString text = m_surface->GetText();
    if (m_source == 0) {
        IComClientObject* metadata = GetClientObject();
        IResObject* res = metadata ? metadata->GetResObjectByCode(L"RES_SYSAPPSCRIPT", 0, nullptr) : nullptr;
        ISQLClient* client = GetSQLClient();
        if (!res || m_scriptId <= 0 || !client)
            return;
        COXObject values;
        values.SetAt(L"SCRIPT",
                     m_encrypted ? COXDataEncrypt::EncryptStringByDes(text, GetAppScriptEncryptKey()) : text);
        CString error;
        if (!client->UpdateResTableRecord(res->GetSYSRESID(), m_scriptId, &values, kScriptPosition, 0, &error,
                                          nullptr)) {
            ShowErrorText(error);
            return;
        }
        m_savedText = text;
        metadata->ForgetAppScript(m_scriptId);  // what runs it next reads the saved text
    } else if (m_source == 2) {
        CString path = m_filePath;
        // The path is empty after CallClearScript, so the user is asked for one; cancelling saves
        // nothing.
        if (path.IsEmpty() && !(m_dialogs.saveFile && m_dialogs.saveFile(m_filter, path) && !path.IsEmpty()))
            return;
        m_filePath = path;
        if (!COXAppUtility::WriteToFile(path, text))
            ShowErrorText(L"Cannot write " + path);
        else
            m_savedText = text;
    }
}

CString COXMacrosEditHandler::CallSaveScript(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (context && context->InitFromXML(paramsXml))
        SaveScript();
    return CString();
}

CString COXMacrosEditHandler::CallClearScript(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // Asks whenever there is text, even if it was not edited, and must do so before the id and
    // path below are reset, because SaveScript needs them.
    if (!m_surface->GetText().IsEmpty() && m_dialogs.askSave &&
        m_dialogs.askSave(
            GetLanguageText(L"ID_MACROEDIT_ASKSAVESCRIPT", L"您是否需要保存正在编辑的脚本", L"APPGUIMODULE")))
        SaveScript();
    // m_source stays as it was. With id 0, loading script 12 again no longer matches the "already
    // shown" test in CallLoadScript, so it is read afresh.
    m_scriptId = 0;
    m_filePath.Empty();
    m_surface->SetText(CString());
    m_savedText.Empty();
    return CString();
}

CString COXMacrosEditHandler::CallRegisterKeyboardEvent(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // Registering a key again replaces its act instances; an empty list switches the key off, as
    // HandleKeydownActInst then returns 0.
    m_keys[context->GetIntParam(L"PAM_REGISTERKEYID", 1)] = context->GetParam(L"PAM_ACTINSTIDS", 1);
    return CString();
}

BOOL COXMacrosEditHandler::HandleMacroEditActInsIDs(const CString& ids, COXObject* values) {
    return HandleActInstIDs(ids, values);
}

// Returns 1 when act instances are registered for the key, whatever they return, and 0 when the
// key has none.
int COXMacrosEditHandler::HandleKeydownActInst(int key) {
    auto found = m_keys.find(key);
    if (found == m_keys.end() || found->second.IsEmpty())
        return 0;
    HandleMacroEditActInsIDs(found->second, nullptr);
    return 1;
}

// The returned bag belongs to the handler and is refilled on every call, so callers must not
// delete it or expect its values to last. With "abc" selected in "abc def", PAM_SELECTEDTEXT is
// "abc"; with no selection it is the whole text.
COXObject* COXMacrosEditHandler::GetPresetValueBag() {
    CString total = m_surface->GetText();
    CString selected = m_surface->GetSelectedText();
    m_presets.RemoveAll();
    m_presets.SetAt(L"PAM_SELECTEDTEXT", selected.IsEmpty() ? total : selected);
    m_presets.SetAt(L"PAM_TOTALTEXT", total);
    return &m_presets;
}

// Replaces the placeholders in the caller's string itself, using the editor's text at this moment;
// the result is 1 in every case.
int COXMacrosEditHandler::CalculateParamValue(CString& text) {
    COXStringHelper::ReplaceParam(text, GetPresetValueBag(), CString());
    return 1;
}

void COXMacrosEditHandler::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    (void)params;
    // The event's parameters are dropped on purpose here: the base handler gets null in their
    // place.
    COXHandlerBase::HandleWndEvent(event, nullptr);
}

}  // namespace MacroEditCtrl
