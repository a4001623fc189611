/*
 * Lets the user pick a script kind and, for field scripts, a field, then edit that script as Lua
 * text. The model holds the state, and ShowModel redraws both choices and the editor from it.
 * Typed text goes back into m_model.text only when a choice changes or the page is saved, so any
 * new path that redraws the page must read the editor first or it loses what was typed.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteXScriptPage.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderRuleCfg {

CWebSiteXScriptPage::CWebSiteXScriptPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* kindLabel = new wxStaticText(this, wxID_ANY, L"脚本类型:");
    SpiderUi::SetResourceId(kindLabel, 4003);
    m_kind = new wxChoice(this, wxID_ANY);
    SpiderUi::SetResourceId(m_kind, kKind);
    auto* fieldLabel = new wxStaticText(this, wxID_ANY, L"字段名称:");
    SpiderUi::SetResourceId(fieldLabel, kFieldLabel);
    m_field = new wxChoice(this, wxID_ANY);
    SpiderUi::SetResourceId(m_field, kField);
    top->Add(kindLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    top->Add(m_kind, 1, wxRIGHT, 12);
    top->Add(fieldLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    top->Add(m_field, 1);
    m_script = new wxStyledTextCtrl(this, wxID_ANY);
    SpiderUi::SetResourceId(m_script, kScript);
    m_script->SetLexer(wxSTC_LEX_LUA);
    m_script->SetKeyWords(0,
                          L"and break do else elseif end false for function if in local nil not or repeat "
                          L"return then true until while");
    m_script->StyleSetForeground(wxSTC_LUA_WORD, wxColour(0, 0, 160));
    m_script->StyleSetForeground(wxSTC_LUA_COMMENTLINE, wxColour(0, 128, 0));
    m_script->StyleSetForeground(wxSTC_LUA_STRING, wxColour(160, 0, 0));
    // Sets the line ending for lines typed from now on; text loaded later with other endings is
    // not converted.
    m_script->SetEOLMode(wxSTC_EOL_CRLF);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 6);
    sizer->Add(m_script, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(sizer);
    for (INT_PTR i = 0; i < CWebSiteXScriptPageModel::KindTexts().GetSize(); ++i)
        m_kind->Append(ToWx(CWebSiteXScriptPageModel::KindTexts()[i]));
    // Comes after the controls are made and tagged, so that the whole page is there to translate.
    SpiderUi::TranslateWindow(this, L"SITEXSCRIPT");

    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        // Skip lets the event travel on to the base page, whose own choice handler re-checks
        // completeness.
        event.Skip();
        // The editor is read while the model still stands on the previous script. After the
        // selection moves, ShowModel overwrites the editor, so reading it later would lose the
        // edit.
        m_model.text = FromWx(m_script->GetText());
        m_model.SelectKindItem(m_kind->GetSelection());
        ShowModel();
    });
    m_field->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        m_model.text = FromWx(m_script->GetText());
        m_model.SelectFieldItem(m_field->GetSelection());
        ShowModel();
    });
}

void CWebSiteXScriptPage::SetResObject(IResObject* sheet) {
    CWizardPage::SetResObject(sheet);
    m_model.SetResObject(sheet);
}

void CWebSiteXScriptPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    // The items are added in the order of m_model.fields, so a position in the choice is also an
    // index into that array; SelectFieldItem and fieldItem rely on this.
    m_field->Clear();
    for (INT_PTR i = 0; i < m_model.fields.GetSize(); ++i)
        m_field->Append(ToWx(m_model.fields[i]->GetFieldChnName()));
    ShowModel();
}

void CWebSiteXScriptPage::ShowModel() {
    m_kind->SetSelection(m_model.GetKindItem());
    m_field->SetSelection(m_model.fieldItem);
    const bool fieldKind = m_model.GetKind() == kFieldScriptKind;
    // The label's pointer is not kept as a member, so it is found among the children by its
    // resource id.
    for (wxWindow* child : GetChildren())
        if (SpiderUi::GetResourceId(child) == kFieldLabel)
            child->Show(fieldKind);
    m_field->Show(fieldKind);
    m_script->SetText(ToWx(m_model.text));
    // Showing or hiding the field controls does not move their neighbours; the layout is redone so
    // that the kind choice takes or gives up the room.
    Layout();
}

int CWebSiteXScriptPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    m_model.text = FromWx(m_script->GetText());
    return m_model.Save();
}

void CWebSiteXScriptPage::ResetFieldRules() {
    // The site's field rules are gone: reload without them (the shown text was stored already).
    if (m_site)
        m_model.Load(m_site);
}

}  // namespace SpiderRuleCfg
