// CommonControl::COvMultiLineEditDlg: the modal, resizable dialog in which a long text is edited:
// plain text in a multi-line wxTextCtrl (script type 0), or a script in a wxStyledTextCtrl with
// line numbers and the Lua lexer, whose keywords and colours come from the script type's settings
// document (SYSAPPSCRIPT) when there is one. OK takes the edited text into m_strText; Cancel leaves
// it.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/String.h"

class wxStyledTextCtrl;
class wxTextCtrl;

namespace CommonControl {

class COvMultiLineEditDlg : public wxDialog {
public:
    explicit COvMultiLineEditDlg(wxWindow* parent);

    // The caller's text (in and out), title (empty keeps "多行编辑框") and script type.
    CString m_strText;
    CString m_strTitle;
    int m_nScriptType = 0;

    // Sets the dialog up from the members and runs it; wxID_OK or wxID_CANCEL.
    int DoModal();
    // Applies a settings document ("KEYWORDS", "COMMENTCOLOR", "KEYWORDCOLOR", "STRINGCOLOR",
    // colours as 0x00BBGGRR) to the script editor; unknown or unreadable text changes nothing.
    void LoadSettingsDocument(const CString& settings);

    wxTextCtrl* GetPlainEdit() { return m_plain; }
    wxStyledTextCtrl* GetScriptEdit() { return m_script; }

private:
    void InitDialog();
    // The settings document of the script type; empty when the type, its script or the group is
    // unknown.
    CString ScriptSettings();
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_plain = nullptr;
    wxStyledTextCtrl* m_script = nullptr;
};

}  // namespace CommonControl
