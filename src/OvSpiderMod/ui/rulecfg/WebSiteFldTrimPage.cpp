/*
 * Binds the find/replace, kept tag, cut, prefix/suffix and encoding controls of one field at a
 * time to m_model, a CWebSiteFldTrimPageModel. ReadControls copies the controls into the model,
 * ShowModel writes the model back over the controls and ends in ApplyRules, which enables or hides
 * controls by what is ticked. Handlers that change the model follow the order ReadControls, model
 * call, ShowModel; without the first step ShowModel would overwrite whatever the user had typed
 * since the last read. Four cut counts are the one input that can fail to parse, and ReadControls
 * reports that by answering false.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteFldTrimPage.h"

#include <initializer_list>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

namespace SpiderRuleCfg {

namespace {

using SpiderUi::Tagged;

// A multi-line edit gets a height of 40 and the default width, a single-line one a width of 60 and
// the default height; -1 leaves that dimension to wxWidgets. Growable columns and wxEXPAND stretch
// many of them further.
wxTextCtrl* Edit(wxWindow* parent, int id, bool multiLine = false) {
    return Tagged(
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition,
                       wxSize(multiLine ? -1 : 60, multiLine ? 40 : -1), multiLine ? wxTE_MULTILINE : 0),
        id);
}

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

// wxBitmapButton derives from wxButton, so clicks arrive as wxEVT_BUTTON and reach OnButton like
// those of a text button. The window id stays wxID_ANY; the tagged id is what OnButton switches
// on.
wxButton* IconButton(wxWindow* parent, int id, int image) {
    return Tagged(new wxBitmapButton(parent, wxID_ANY, SpiderLogList::SmallImage(image)), id);
}

// A count that is no integer, in the words of the standard data exchange.
CString CountError() {
    return SiteFieldTrimText(L"PARSEINT", L"请输入一个整数。");
}

}  // namespace

// Builds both columns, then binds the events and calls ApplyRules once so that the enabled and
// visible state fits the initial ticks before a rule is loaded. The field list stays empty until
// LoadSiteRule fills it.
CWebSiteFldTrimPage::CWebSiteFldTrimPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    // Left: the field, its conversion and the find/replace items.
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_fields = Tagged(new wxChoice(this, wxID_ANY), kFields);
    left->Add(m_fields, 0, wxEXPAND | wxBOTTOM, 4);
    m_fieldInfo =
        Tagged(new wxStaticText(this, wxID_ANY, ToWx(SiteFieldTrimText(L"FIELD", L"字段"))), kFieldInfo);
    m_fieldInfo->SetForegroundColour(wxColour(200, 200, 0));
    m_fieldInfo->SetBackgroundColour(wxColour(100, 100, 150));
    left->Add(m_fieldInfo, 0, wxEXPAND | wxBOTTOM, 6);
    auto* encodeRow = new wxBoxSizer(wxHORIZONTAL);
    encodeRow->Add(m_encode = Tagged(new wxCheckBox(this, wxID_ANY, L"编码处理"), kEncode), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_encodeMethod = Tagged(new wxChoice(this, wxID_ANY), kEncodeMethod);
    // Entries are appended in the order of EncodeEntries, so the position in the choice serves
    // directly as encodeIndex in ReadControls and ShowModel. Sorting the choice would break that
    // match.
    for (const EncodeEntry& entry : CWebSiteFldTrimPageModel::EncodeEntries())
        m_encodeMethod->Append(ToWx(entry.text));
    // A new wxChoice has no selection, and ReadControls stores GetSelection as it is; picking the
    // first entry keeps wxNOT_FOUND out of encodeIndex.
    m_encodeMethod->SetSelection(0);
    encodeRow->Add(m_encodeMethod, 1);
    left->Add(encodeRow, 0, wxEXPAND | wxBOTTOM, 6);
    left->Add(m_trimValue = Tagged(new wxCheckBox(this, wxID_ANY, L"字段内容替换"), kTrimValue), 0, wxBOTTOM,
              4);
    auto* findGrid = new wxFlexGridSizer(3, wxSize(4, 4));
    findGrid->AddGrowableCol(1);
    findGrid->Add(Label(this, 1488, L"查找"), 0, wxALIGN_CENTER_VERTICAL);
    findGrid->Add(m_find = Edit(this, kFind, true), 1, wxEXPAND);
    findGrid->Add(m_regExpr = Tagged(new wxCheckBox(this, wxID_ANY, L"正则"), kRegExpr), 0,
                  wxALIGN_CENTER_VERTICAL);
    findGrid->Add(Label(this, 1489, L"替换为"), 0, wxALIGN_CENTER_VERTICAL);
    findGrid->Add(m_replace = Edit(this, kReplace, true), 1, wxEXPAND);
    auto* itemButtons = new wxBoxSizer(wxHORIZONTAL);
    itemButtons->Add(m_addItem = IconButton(this, kAddItem, 23), 0, wxRIGHT, 2);
    itemButtons->Add(m_deleteItem = IconButton(this, kDeleteItem, 3));
    findGrid->Add(itemButtons, 0, wxALIGN_CENTER_VERTICAL);
    left->Add(findGrid, 0, wxEXPAND | wxBOTTOM, 4);
    m_items = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120)), kItems);
    // Whole-row selection is what lets the delete button ask for GetSelectedRows. The grid starts
    // with no rows; ShowModel makes one for each model item.
    m_items->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
    m_items->HideRowLabels();
    // The grid is display only: ReadControls does not read it, so text edited in a cell would be
    // lost at the next ShowModel. Items change through the add and delete buttons.
    m_items->EnableEditing(false);
    m_items->SetColLabelValue(0, ToWx(SiteFieldTrimText(L"FINDSTR", L"查找")));
    m_items->SetColLabelValue(1, ToWx(SiteFieldTrimText(L"REGEXPR", L"正则")));
    m_items->SetColLabelValue(2, ToWx(SiteFieldTrimText(L"REPLSTR", L"替换")));
    m_items->SetColSize(0, 130);
    m_items->SetColSize(1, 60);
    m_items->SetColSize(2, 130);
    left->Add(m_items, 1, wxEXPAND);

    // Right: kept tags and attributes, strip texts, cut, prefix and suffix.
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_keepHtml = Tagged(new wxCheckBox(this, wxID_ANY, L"需要保留的标签"), kKeepHtml), 0, wxBOTTOM,
               4);
    m_tags = Tagged(new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 90)), kTags);
    right->Add(m_tags, 0, wxEXPAND | wxBOTTOM, 4);
    auto* tagRow = new wxBoxSizer(wxHORIZONTAL);
    tagRow->Add(m_tagText = Edit(this, kTagText), 1, wxRIGHT, 2);
    tagRow->Add(m_addTags = IconButton(this, kAddTags, 23));
    m_addTags->SetToolTip(ToWx(SiteFieldTrimText(L"ADDHTMLTAGTIP", L"添加标签")));
    right->Add(tagRow, 0, wxEXPAND | wxBOTTOM, 4);
    auto* texts = new wxFlexGridSizer(2, wxSize(4, 4));
    texts->AddGrowableCol(1);
    texts->Add(m_attributesLabel = Label(this, 4034, L"保留属性:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_attributes = Edit(this, kAttributes), 1, wxEXPAND);
    texts->Add(Label(this, 5057, L"剔除左边字符:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_trimLeft = Edit(this, kTrimLeft), 1, wxEXPAND);
    texts->Add(Label(this, 5056, L"剔除右边字符:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_trimRight = Edit(this, kTrimRight), 1, wxEXPAND);
    right->Add(texts, 0, wxEXPAND | wxBOTTOM, 6);
    right->Add(m_specialTrim = Tagged(new wxCheckBox(this, wxID_ANY, L"特殊截取处理"), kSpecialTrim), 0,
               wxBOTTOM, 4);
    const wchar_t* cutTexts[] = {L"取左边的字符", L"取中间的字符", L"取右边的字符"};
    const int cutIds[] = {kCutLeft, kCutMiddle, kCutRight};
    auto* cuts = new wxFlexGridSizer(3, wxSize(4, 4));
    // The four count edits are created ahead of the loop because it places them in the grid next
    // to their radio buttons.
    m_leftCount = Edit(this, kLeftCount);
    m_middleStart = Edit(this, kMiddleStart);
    m_middleCount = Edit(this, kMiddleCount);
    m_rightCount = Edit(this, kRightCount);
    for (int i = 0; i < 3; ++i) {
        // wxRB_GROUP on the first button starts the group and the next two join it, so choosing
        // one clears the others. The index i is also the cutMode value: 0 left, 1 middle, 2 right.
        m_cuts[i] = Tagged(new wxRadioButton(this, wxID_ANY, cutTexts[i], wxDefaultPosition, wxDefaultSize,
                                             i == 0 ? wxRB_GROUP : 0),
                           cutIds[i]);
        m_cuts[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent& event) {
            event.Skip();
            // Takes in the other controls first; cutMode is then set from the button that sent the
            // event, whatever the read made of the group.
            ReadControls();
            m_model.cutMode = i;
            ApplyRules();
        });
        cuts->Add(m_cuts[i], 0, wxALIGN_CENTER_VERTICAL);
        cuts->Add(i == 0 ? m_leftCount : i == 1 ? m_middleStart : m_rightCount);
        // Each row must fill three cells or the next radio button would slide up into the free
        // one. The middle row has two edits, start and count; the other rows have one edit and an
        // empty spacer.
        if (i == 1)
            cuts->Add(m_middleCount);
        else
            cuts->AddSpacer(0);
    }
    right->Add(cuts, 0, wxBOTTOM, 6);
    auto* fixes = new wxFlexGridSizer(2, wxSize(4, 4));
    fixes->AddGrowableCol(1);
    fixes->Add(m_preFix = Tagged(new wxCheckBox(this, wxID_ANY, L"字段值前插入"), kPreFix));
    fixes->Add(m_preFixText = Edit(this, kPreFixText, true), 1, wxEXPAND);
    fixes->Add(m_subFix = Tagged(new wxCheckBox(this, wxID_ANY, L"字段值后追加"), kSubFix));
    fixes->Add(m_subFixText = Edit(this, kSubFixText, true), 1, wxEXPAND);
    right->Add(fixes, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND | wxALL, 8);
    sizer->Add(right, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, L"SITEFIELDTRIM");
    // List positions equal indexes into m_model.tags, which ReadControls and ShowModel rely on
    // when they copy the ticks.
    for (const KeptTag& tag : m_model.tags)
        m_tags->Append(ToWx(tag.name));

    m_fields->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        OnFieldChosen();
    });
    // Button and checkbox events are command events and travel up from the child controls, so one
    // handler on the page serves them all. Ticks in the tag list send wxEVT_CHECKLISTBOX instead
    // and do not come here; the next ReadControls picks them up.
    Bind(wxEVT_BUTTON, &CWebSiteFldTrimPage::OnButton, this);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
        // This box goes through the model because SetTrimValue may change more than the flag,
        // hence the full read before and the redraw after. The other boxes just alter which
        // controls are usable, and their values are read later.
        if (id == kTrimValue) {
            ReadControls();
            m_model.SetTrimValue(m_trimValue->GetValue() ? 1 : 0);
            ShowModel();
        } else {
            ApplyRules();
        }
    });
    ApplyRules();
}

void CWebSiteFldTrimPage::SetResObject(IResObject* sheet) {
    CWizardPage::SetResObject(sheet);
    m_model.SetResObject(sheet);
}

// A null site reloads the one already held; with neither, the page is left as it was. The choice
// is refilled in the order of m_model.fields, so its selection index can be used as fieldIndex.
void CWebSiteFldTrimPage::LoadSiteRule(IOXSpiderSite* site) {
    if (site)
        m_site = site;
    if (!m_site)
        return;
    m_model.Load(m_site);
    m_fields->Clear();
    for (const TrimFieldEntry& entry : m_model.fields)
        m_fields->Append(ToWx(entry.caption));
    ShowModel();
}

// Answers 0 without saving when there is no site, no current field, or a count that does not
// parse; the last case also shows an error box. Otherwise the result is that of the model's Save.
int CWebSiteFldTrimPage::SaveSiteRule() {
    if (!m_site || !m_model.GetField())
        return 0;
    if (!ReadControls()) {
        ShowPageBox(CountError(), MB_OK | MB_ICONERROR);
        return 0;
    }
    return m_model.Save();
}

// Fails on an unparsable count without showing a message. It is not a pure query: the controls are
// copied into the model on the way.
BOOL CWebSiteFldTrimPage::CheckComplete() {
    return ReadControls() ? TRUE : FALSE;
}

void CWebSiteFldTrimPage::ResetFieldRules() {
    m_model.ResetFieldRules();
    m_fields->Clear();
}

// Edits of the field being left must reach the model before SelectField moves on. If a count is
// bad, the choice goes back to the model's field, so list and model stay on the same one;
// SetSelection sends no event, so this does not call the handler again.
void CWebSiteFldTrimPage::OnFieldChosen() {
    const int chosen = m_fields->GetSelection();
    if (!ReadControls()) {
        ShowPageBox(CountError(), MB_OK | MB_ICONERROR);
        m_fields->SetSelection(m_model.fieldIndex);
        return;
    }
    m_model.SelectField(chosen);
    ShowModel();
}

// Copies every bound control into the model, the counts last. On false the other values are
// already stored and just the four counts keep their old values. Callers that ignore the result
// and then call ShowModel thereby put the last good counts back into the edits.
bool CWebSiteFldTrimPage::ReadControls() {
    m_model.trimValue = m_trimValue->GetValue() ? 1 : 0;
    m_model.newFind = FromWx(m_find->GetValue());
    m_model.newReplace = FromWx(m_replace->GetValue());
    m_model.newRegExpr = m_regExpr->GetValue() ? 1 : 0;
    m_model.keepHtml = m_keepHtml->GetValue() ? 1 : 0;
    // Bounded by both sizes, since the model may hold tags that ShowModel has not yet appended to
    // the list.
    for (size_t i = 0; i < m_model.tags.size() && i < m_tags->GetCount(); ++i)
        m_model.tags[i].checked = m_tags->IsChecked(static_cast<unsigned>(i));
    m_model.attributes = FromWx(m_attributes->GetValue());
    m_model.trimLeft = FromWx(m_trimLeft->GetValue());
    m_model.trimRight = FromWx(m_trimRight->GetValue());
    m_model.specialTrim = m_specialTrim->GetValue() ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (m_cuts[i]->GetValue())
            m_model.cutMode = i;
    m_model.preFix = m_preFix->GetValue() ? 1 : 0;
    m_model.preFixText = FromWx(m_preFixText->GetValue());
    m_model.subFix = m_subFix->GetValue() ? 1 : 0;
    m_model.subFixText = FromWx(m_subFixText->GetValue());
    m_model.fieldEncode = m_encode->GetValue() ? 1 : 0;
    m_model.encodeIndex = m_encodeMethod->GetSelection();
    // The counts change together or not at all.
    int counts[4] = {m_model.leftCount, m_model.middleStart, m_model.middleCount, m_model.rightCount};
    const wxTextCtrl* edits[4] = {m_leftCount, m_middleStart, m_middleCount, m_rightCount};
    // Parsing goes into the local array. With 5 in the left edit and a letter in the middle start,
    // counts[0] becomes 5, the second parse fails, and m_model.leftCount still has its former
    // value.
    for (int i = 0; i < 4; ++i)
        if (!CWebSiteFldTrimPageModel::ParseCount(FromWx(edits[i]->GetValue()), counts[i]))
            return false;
    m_model.leftCount = counts[0];
    m_model.middleStart = counts[1];
    m_model.middleCount = counts[2];
    m_model.rightCount = counts[3];
    return true;
}

// Rewrites the controls from the model and then refreshes their state. ChangeValue sends no text
// event, and SetValue on check boxes and radio buttons sends no command event, so the handlers are
// not entered again from here.
void CWebSiteFldTrimPage::ShowModel() {
    m_fields->SetSelection(m_model.fieldIndex);
    // With no field chosen fieldIndex is negative: the choice shows no selection and the label
    // returns to the general caption set in the constructor.
    m_fieldInfo->SetLabel(
        ToWx(m_model.fieldIndex >= 0 ? m_model.fieldInfo : SiteFieldTrimText(L"FIELD", L"字段")));
    m_trimValue->SetValue(m_model.trimValue != 0);
    m_find->ChangeValue(ToWx(m_model.newFind));
    m_replace->ChangeValue(ToWx(m_model.newReplace));
    m_regExpr->SetValue(m_model.newRegExpr != 0);
    // The rows are rebuilt from nothing each time, so grid row n is always model item n. The check
    // is needed because deleting at row 0 of an empty grid is an invalid position for wxGrid.
    if (m_items->GetNumberRows() > 0)
        m_items->DeleteRows(0, m_items->GetNumberRows());
    m_items->AppendRows(static_cast<int>(m_model.items.size()));
    for (size_t i = 0; i < m_model.items.size(); ++i) {
        const int row = static_cast<int>(i);
        m_items->SetCellValue(row, 0, ToWx(m_model.items[i].find));
        m_items->SetCellValue(row, 1, m_model.items[i].regExpr ? "Yes" : "No");
        m_items->SetCellValue(row, 2, ToWx(m_model.items[i].replace));
    }
    m_keepHtml->SetValue(m_model.keepHtml != 0);
    // Appends the tags the list lacks. With 5 entries shown and 7 in the model, GetCount gives 5
    // and then 6 as the index of the next name. Existing entries are not renamed, so new tags have
    // to come at the end of m_model.tags.
    while (m_tags->GetCount() < m_model.tags.size())
        m_tags->Append(ToWx(m_model.tags[m_tags->GetCount()].name));
    for (size_t i = 0; i < m_model.tags.size(); ++i)
        m_tags->Check(static_cast<unsigned>(i), m_model.tags[i].checked);
    m_attributes->ChangeValue(ToWx(m_model.attributes));
    m_trimLeft->ChangeValue(ToWx(m_model.trimLeft));
    m_trimRight->ChangeValue(ToWx(m_model.trimRight));
    m_specialTrim->SetValue(m_model.specialTrim != 0);
    for (int i = 0; i < 3; ++i)
        m_cuts[i]->SetValue(i == m_model.cutMode);
    m_leftCount->ChangeValue(ToWx(COXStringHelper::toString(m_model.leftCount)));
    m_middleStart->ChangeValue(ToWx(COXStringHelper::toString(m_model.middleStart)));
    m_middleCount->ChangeValue(ToWx(COXStringHelper::toString(m_model.middleCount)));
    m_rightCount->ChangeValue(ToWx(COXStringHelper::toString(m_model.rightCount)));
    m_preFix->SetValue(m_model.preFix != 0);
    m_preFixText->ChangeValue(ToWx(m_model.preFixText));
    m_subFix->SetValue(m_model.subFix != 0);
    m_subFixText->ChangeValue(ToWx(m_model.subFixText));
    m_encode->SetValue(m_model.fieldEncode != 0);
    m_encodeMethod->SetSelection(m_model.encodeIndex);
    ApplyRules();
}

// Works from the controls, not the model, so a checkbox handler can call it without a
// ReadControls. Disabled or hidden controls keep their contents, and ReadControls still stores
// them.
void CWebSiteFldTrimPage::ApplyRules() {
    const bool trim = m_trimValue->GetValue();
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_addItem, m_deleteItem, m_regExpr, m_find, m_replace})
        window->Enable(trim);
    const bool keep = m_keepHtml->GetValue();
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_tags, m_attributesLabel, m_attributes, m_tagText, m_addTags})
        window->Enable(keep);
    const bool cut = m_specialTrim->GetValue();
    int mode = 0;
    // The radio buttons are shown or hidden as a set, while the checked one picks the edits. With
    // the cut box ticked and the middle button checked, mode is 1: start and count of the middle
    // cut appear, the left and right counts are hidden.
    for (int i = 0; i < 3; ++i) {
        m_cuts[i]->Show(cut);
        if (m_cuts[i]->GetValue())
            mode = i;
    }
    m_leftCount->Show(cut && mode == 0);
    m_middleStart->Show(cut && mode == 1);
    m_middleCount->Show(cut && mode == 1);
    m_rightCount->Show(cut && mode == 2);
    m_preFixText->Enable(m_preFix->GetValue());
    m_subFixText->Enable(m_subFix->GetValue());
    m_encodeMethod->Enable(m_encode->GetValue());
    // Sizers leave out hidden windows, so the page must be laid out again after the Show calls for
    // the controls to take their new places.
    Layout();
}

void CWebSiteFldTrimPage::OnButton(wxCommandEvent& event) {
    switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        case kAddItem:
            // AddFindReplace takes no arguments: the find text, replacement and regex flag it
            // works on are those this read puts into newFind, newReplace and newRegExpr.
            ReadControls();
            if (!m_model.AddFindReplace())
                ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
            ShowModel();
            break;
        case kDeleteItem: {
            const wxArrayInt rows = m_items->GetSelectedRows();
            // Without a selected row the one under the grid cursor is taken; of several selected
            // rows just the first is deleted. The row is fetched before ShowModel, which rebuilds
            // the grid and drops the selection.
            const int row = !rows.IsEmpty() ? rows[0] : m_items->GetGridCursorRow();
            ReadControls();
            m_model.DeleteFindReplace(row);
            ShowModel();
            break;
        }
        case kAddTags:
            // Must come before CheckTags: read afterwards, the old ticks in the list box would
            // overwrite those CheckTags has just set in the model.
            ReadControls();
            // The text is cleared when CheckTags answers more than 0; otherwise it stays in the
            // edit for correction. It has no place in the model, so ShowModel does not touch it.
            if (!m_tagText->IsEmpty() && m_model.CheckTags(FromWx(m_tagText->GetValue())) > 0)
                m_tagText->Clear();
            ShowModel();
            break;
        default:
            // Lets a button this page does not handle pass on to the parent window's handlers.
            event.Skip();
            break;
    }
}

}  // namespace SpiderRuleCfg
