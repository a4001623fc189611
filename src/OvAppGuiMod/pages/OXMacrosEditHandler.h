// COXMacrosEditHandler: the script editor's handler, headless over IScriptEditSurface. It loads a
// script from SYSAPPSCRIPT (decrypted with the stored-script key when ENCRYPTFLAG is set), from a
// file or from the act's text, and saves it back the way it came (encrypted again, or to the
// file; a text from the act is never saved; edits of a stored script or file are offered for saving
// before another script replaces them). A cancelled file load or a failed read leaves the
// source and file as they were, so the next save does not write the shown script over another
// file or script; loading a stored script always shows its stored text, unless the editor shows
// it already (edits are kept). Keys registered
// by "CallRegisterKeyboardEvent" run act instances. Act messages under "MACROEDITVIEW-%d",
// contexts "CTX_MacrosEditView" with "PAM_SELECTEDTEXT" and "PAM_TOTALTEXT".
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <map>

#include "OvAppGuiMod/pages/IScriptEditSurface.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

namespace MacroEditCtrl {

class COXMacrosEditHandler : public COXHandlerBase {
public:
    // The dialogs the handler needs from its window; unset ones answer Cancel (false).
    struct Dialogs {
        std::function<bool(const CString& filter, CString& path)> openFile;
        std::function<bool(const CString& filter, CString& path)> saveFile;
        // The save question; true for Yes.
        std::function<bool(const CString& question)> askSave;
        // The caption of the in-place container.
        std::function<void(const CString& name)> setCaption;
    };

    COXMacrosEditHandler();

    // Message 5131: 0 without text or when the context does not load.
    int CreateMacrosEditHandler(IScriptEditSurface* surface, HWND view, const CString& paramsXml);
    void SetDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }
    int LoadEditSettingsByType(int type);

    CString CallLoadScript(const wchar_t* paramsXml);
    CString CallSaveScript(const wchar_t* paramsXml);
    CString CallClearScript(const wchar_t* paramsXml);
    CString CallRegisterKeyboardEvent(const wchar_t* paramsXml);
    void SaveScript();
    // Asks to save the edits of a stored script or file before another script replaces them.
    void OfferToSaveEdits();

    BOOL HandleMacroEditActInsIDs(const CString& ids, COXObject* values);
    // The act instances of a registered key; 0 for an unregistered one.
    int HandleKeydownActInst(int key);
    int CalculateParamValue(CString& text) override;
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    int GetScriptSource() const { return m_source; }
    int GetScriptID() const { return m_scriptId; }
    const CString& GetFilePath() const { return m_filePath; }

protected:
    CString GetWindowNameFormat() const override { return L"MACROEDITVIEW-%d"; }
    CString GetContextName() const override { return L"CTX_MacrosEditView"; }
    COXObject* GetPresetValueBag() override;

private:
    IScriptEditSurface m_noSurface;
    IScriptEditSurface* m_surface;
    Dialogs m_dialogs;
    int m_source = 0;
    CString m_filePath;
    CString m_filter;
    int m_scriptId = 0;
    int m_encrypted = 0;
    std::map<int, int> m_settings;
    std::map<int, CString> m_keys;
    // The text as last loaded or saved: the editor holds edits when its text differs.
    CString m_savedText;
    COXObject m_presets;
};

}  // namespace MacroEditCtrl
