// COvMultiLineEditDlg: plain text or a script, edited in a resizable dialog.
#include "OvAppGuiMod/cards/OvMultiLineEditDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ISQLClient.h"

namespace CommonControl {

// Edits one text in either a plain or a script editor, chosen by m_nScriptType. The caller fills
// the public members before DoModal, because the title, the choice of editor and its content are
// all taken from them during set-up. For a script, the type is resolved through the database and
// the status dictionary to a settings text, which then colours the editor. OnOK copies the visible
// editor's content back into m_strText.
COvMultiLineEditDlg::COvMultiLineEditDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_MULTILINEEDIT", L"多行编辑框")),
               wxDefaultPosition, wxSize(700, 440), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {}

int COvMultiLineEditDlg::DoModal() {
    InitDialog();
    return ShowModal();
}

void COvMultiLineEditDlg::InitDialog() {
    if (!m_strTitle.IsEmpty())
        SetTitle(ToWx(m_strTitle));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Both editors are created whatever the type. The one not needed is hidden below, and since a
    // sizer skips hidden windows the other gets the whole area.
    m_plain = new wxTextCtrl(this, 8016, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_PROCESS_ENTER);
    m_script = new wxStyledTextCtrl(this, 8005);
    wxFont mono(wxFontInfo(wxSize(0, 12)).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    m_script->StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
    // Copies the default style to all the others, so it must come after the font is set and before
    // LoadSettingsDocument assigns colours, which it would wipe out.
    m_script->StyleClearAll();
    m_script->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    m_script->SetMarginWidth(0, 30);
    // Margin 1 is Scintilla's symbol margin, visible by default; zero width removes it.
    m_script->SetMarginWidth(1, 0);
    sizer->Add(m_plain, 1, wxEXPAND | wxALL, 4);
    sizer->Add(m_script, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_OK", L"确定")));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(
        new wxButton(this, wxID_CANCEL, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_CANCEL", L"取消"))));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizer(sizer);
    if (m_nScriptType != 0) {
        m_plain->Hide();
        // The lexer has to be chosen before the settings are loaded, as keyword lists are handed
        // to the lexer in force.
        m_script->SetLexer(wxSTC_LEX_LUA);
        LoadSettingsDocument(ScriptSettings());
        m_script->SetText(ToWx(m_strText));
    } else {
        m_script->Hide();
        // ChangeValue, unlike SetValue, sends no text-changed event for this initial fill.
        m_plain->ChangeValue(ToWx(m_strText));
    }
    Layout();
    Bind(wxEVT_BUTTON, &COvMultiLineEditDlg::OnOK, this, wxID_OK);
}

// Follows a chain: group code to group id, group id to dictionary, the item whose SYSRESID equals
// the script type to its REFFIELDVALUE, and that number to the SCRIPT column. A break at any link
// gives an empty string, and the editor then keeps its default colours.
CString COvMultiLineEditDlg::ScriptSettings() {
    ISQLClient* client = GetSQLClient();
    IComClientObject* metadata = ::GetClientObject();
    if (!client || !metadata)
        return CString();
    COXObject group;
    CString error;
    if (!client->ReadQueryRecord(
            L"SELECT SGROUPID from SYSSTATUSGROUP WHERE GROUPCODE='ID_SGROUP_SCRIPTTYPE'", &group, 0, &error))
        return CString();
    int groupId = COXStringHelper::ParseINT(group.GetValue(L"SGROUPID"));
    ISysStatusDict* dict = groupId >= 1 ? metadata->GetSysStatusDict(groupId) : nullptr;
    CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
    int scriptId = 0;
    // A null list skips the loop and leaves scriptId at 0. There is no early exit, so the last
    // matching item counts.
    for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
        COXObject* item = items->GetAt(i);
        if (item && COXStringHelper::ParseINT(item->GetValue(L"SYSRESID")) == m_nScriptType)
            scriptId = COXStringHelper::ParseINT(item->GetValue(L"REFFIELDVALUE"));
    }
    if (scriptId < 1)
        return CString();
    CStringArray values;
    values.Add(COXStringHelper::toString(scriptId));
    COXObject script;
    if (!client->ReadQueryRecord(L"SELECT SCRIPT FROM SYSAPPSCRIPT WHERE SCRIPTID=?", values, &script, 1,
                                 &error))
        return CString();
    return script.GetValue(L"SCRIPT");
}

void COvMultiLineEditDlg::LoadSettingsDocument(const CString& settings) {
    COXObject bag;
    if (!m_script || settings.IsEmpty() || !COXStringHelper::ParseProperty(settings, &bag, 1))
        return;
    CString keywords = bag.GetValue(L"KEYWORDS");
    if (!keywords.IsEmpty())
        m_script->SetKeyWords(0, ToWx(keywords));
    auto colour = [&](const wchar_t* key, int style) {
        CString value;
        // A key that is absent or empty leaves that style's colour alone. The number is a COLORREF
        // with red in the low byte, so 255 is pure red.
        if (bag.Lookup(key, value) && !value.IsEmpty())
            m_script->StyleSetForeground(
                style, MakeWxColour(static_cast<COLORREF>(COXStringHelper::ParseLONGLONG(value))));
    };
    colour(L"KEYWORDCOLOR", wxSTC_LUA_WORD);
    colour(L"COMMENTCOLOR", wxSTC_LUA_COMMENTLINE);
    colour(L"STRINGCOLOR", wxSTC_LUA_STRING);
}

void COvMultiLineEditDlg::OnOK(wxCommandEvent& event) {
    // Reads the editor InitDialog left visible; the hidden one does not hold the edited text.
    m_strText = m_nScriptType != 0 ? FromWx(m_script->GetText()) : FromWx(m_plain->GetValue());
    // Passes the click on to wxDialog's own handler, which closes the dialog with wxID_OK; without
    // it the dialog would stay open.
    event.Skip();
}

}  // namespace CommonControl
