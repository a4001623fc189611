/*
 * Edits the search-engine settings of a spider site and its list of search parameters.
 * LoadSiteRule fills m_model and ShowModel copies it into the widgets; SaveSiteRule goes the other
 * way through ReadControls and the model's Save. The grid works differently: a changed cell goes
 * straight into the model through OnCellChanged, and its row is then rewritten from the model.
 * Grid row n stands for model parameter n, so rows must be added and removed in step with the
 * model.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteSrhSitePage.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SRCHSITECFG";

using SpiderUi::Tagged;
using Model = CWebSiteSrhSitePageModel;

wxStaticText* Label(wxWindow* parent, int id, const CString& text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, ToWx(text)), id);
}

// Reaches labels that have no member pointer. It affects each direct child with that tag, so the
// labels tagged 0 cannot be addressed one by one.
void ShowTagged(wxWindow* parent, int id, bool show) {
    for (wxWindow* child : parent->GetChildren())
        if (SpiderUi::GetResourceId(child) == id)
            child->Show(show);
}

// Starts from an empty choice, as it runs again on each load. An index outside the list selects
// nothing: with three entries, 2 picks the last one and 3 gives wxNOT_FOUND.
void FillChoice(wxChoice* choice, const CArray<WizListEntry>& list, int index) {
    choice->Clear();
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        choice->Append(ToWx(list[i].text));
    choice->SetSelection(index >= 0 && index < list.GetSize() ? index : wxNOT_FOUND);
}

wxButton* IconButton(wxWindow* parent, int id, const wchar_t* text, int image) {
    auto* button = Tagged(
        new wxButton(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE),
        id);
    button->SetBitmap(SpiderLogList::SmallImage(image));
    return button;
}

}  // namespace

CWebSiteSrhSitePage::CWebSiteSrhSitePage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto row = [&](int labelId, const CString& label, wxWindow* control) {
        grid->Add(Label(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    row(0, SrchSiteText(L"ENGINEURL", L"搜索引擎地址:"),
        m_engineURL = Tagged(new wxTextCtrl(this, wxID_ANY), kEngineURL));
    row(0, SrchSiteText(L"ENGINENAME", L"搜索引擎名称:"),
        m_name = Tagged(new wxTextCtrl(this, wxID_ANY), kName));
    row(0, SrchSiteText(L"CONTENTSHEET", L"内容保存表单:"),
        m_sheetList = Tagged(new wxChoice(this, wxID_ANY), kSheet));
    row(kReplyLabel, SrchSiteText(L"REPLYSHEET", L"回贴保存表单:"),
        m_reply = Tagged(new wxChoice(this, wxID_ANY), kReply));
    row(0, SrchSiteText(L"QUERYMODEL", L"搜索查询模板:"),
        m_query = Tagged(new wxTextCtrl(this, wxID_ANY), kQuery));
    row(0, SrchSiteText(L"REQUESTHEADER", L"搜索请求头:"),
        m_header = Tagged(
            new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 48), wxTE_MULTILINE),
            kHeader));

    auto box = [this](int id, const CString& text) {
        return Tagged(new wxCheckBox(this, wxID_ANY, ToWx(text)), id);
    };
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(m_login = box(kLogin, SrchSiteText(L"NEEDLOGON", L"该网站需要登录")), 0, wxRIGHT, 12);
    boxes->Add(m_needScript = box(kNeedScript, SrchSiteText(L"NEEDSCRIPT", L"需要使用脚本")), 0, wxRIGHT, 12);
    boxes->Add(m_postData = box(kPostData, SrchSiteText(L"NEEDPOSTDATA", L"需要提交访问数据")));
    auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
    delayRow->Add(m_delay = box(kDelay, SrchSiteText(L"USEDELAY", L"启用延时采集策略")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    delayRow->Add(Label(this, kDelayLabel, SrchSiteText(L"DELAY", L"延时")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    delayRow->Add(m_delaySeconds = Tagged(new wxTextCtrl(this, wxID_ANY), kDelaySeconds), 0, wxRIGHT, 4);
    delayRow->Add(Label(this, kDelayUnit, SrchSiteText(L"SECONDS", L"秒")), 0, wxALIGN_CENTER_VERTICAL);

    auto* entry = new wxFlexGridSizer(4, wxSize(6, 4));
    entry->AddGrowableCol(1);
    entry->AddGrowableCol(3);
    entry->Add(Label(this, 0, SrchSiteText(L"PARAMNAMELABEL", L"搜索参数名称:")), 0, wxALIGN_CENTER_VERTICAL);
    entry->Add(m_paramName = Tagged(new wxTextCtrl(this, wxID_ANY), kParamName), 1, wxEXPAND);
    entry->Add(Label(this, 0, SrchSiteText(L"ENCODEMTHDLABEL", L"参数编码方式:")), 0,
               wxALIGN_CENTER_VERTICAL);
    entry->Add(m_method = Tagged(new wxChoice(this, wxID_ANY), kMethod), 1, wxEXPAND);
    entry->Add(Label(this, 0, SrchSiteText(L"PARAMOPTIONSLABEL", L"参数备选选项:")), 0,
               wxALIGN_CENTER_VERTICAL);
    entry->Add(m_options = Tagged(new wxTextCtrl(this, wxID_ANY), kOptions), 1, wxEXPAND);
    entry->Add(Label(this, 0, SrchSiteText(L"OPTIONUSELABEL", L"使用选项:")), 0, wxALIGN_CENTER_VERTICAL);
    auto* useRow = new wxBoxSizer(wxHORIZONTAL);
    useRow->Add(m_optionUse = Tagged(new wxChoice(this, wxID_ANY), kOptionUse), 1, wxRIGHT, 6);
    useRow->Add(IconButton(this, kAdd, L"+", 23), 0, wxRIGHT, 2);
    useRow->Add(IconButton(this, kDelete, L"-", 3));
    entry->Add(useRow, 1, wxEXPAND);

    m_grid = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120)), kList);
    m_grid->CreateGrid(0, Model::kColumns);
    m_grid->HideRowLabels();
    // Makes a click on a cell select its whole row, which OnDelete then collects with
    // GetSelectedRows.
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    // Listed in the order of the model's column numbers, which AppendRow and ShowRow also use. If
    // kColumns grew without an entry here, the new column would get an empty title and zero width.
    const struct {
        CString text;
        int width;
    } columns[Model::kColumns] = {{SrchSiteText(L"PARAMNAME", L"参数名称"), 100},
                                  {SrchSiteText(L"ENCODEMTHD", L"编码方式"), 100},
                                  {SrchSiteText(L"TESTDATA", L"测试数据"), 100},
                                  {SrchSiteText(L"ENCODERESULT", L"编码结果"), 160},
                                  {SrchSiteText(L"PARAMOPTIONS", L"备选选项"), 160}};
    for (int column = 0; column < Model::kColumns; ++column) {
        m_grid->SetColLabelValue(column, ToWx(columns[column].text));
        m_grid->SetColSize(column, columns[column].width);
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
    sizer->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(delayRow, 0, wxEXPAND | wxALL, 8);
    sizer->Add(entry, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    // These lists are already there when the model is constructed, so the choices are filled once
    // and not on each load. ReadControls passes the position in each choice on as newSelectOption
    // or newMethod.
    for (INT_PTR i = 0; i < m_model.optionUses.GetSize(); ++i)
        m_optionUse->Append(ToWx(m_model.optionUses[i]));
    m_optionUse->SetSelection(0);
    for (INT_PTR i = 0; i < m_model.methods.GetSize(); ++i)
        m_method->Append(ToWx(m_model.methods[i]));
    m_method->SetSelection(0);
    SpiderUi::TranslateWindow(this, kWord);
    // The reply choice is hidden rather than left out, so ShowModel and ReadControls can use
    // m_reply without a check.
    if (!m_model.hasSubSheet) {
        ShowTagged(this, kReplyLabel, false);
        m_reply->Hide();
    }

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        switch (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
            case kAdd:
                OnAdd();
                break;
            case kDelete:
                OnDelete();
                break;
            default:
                event.Skip();
                break;
        }
    });
    m_delay->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        ApplyVisibility();
    });
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &CWebSiteSrhSitePage::OnCellChanged, this);
    ApplyVisibility();
}

// Follows the delay check box. The seconds stay in the hidden box and ReadControls still reads
// them, so ticking the box again brings the same number back.
void CWebSiteSrhSitePage::ApplyVisibility() {
    for (int id : {kDelayLabel, kDelaySeconds, kDelayUnit})
        ShowTagged(this, id, m_delay->GetValue());
    Layout();
}

void CWebSiteSrhSitePage::LoadSiteRule(IOXSpiderSite* site) {
    // A null site leaves the site and rule loaded before in place.
    if (!site)
        return;
    m_site = site;
    m_model.Load(site);
    ShowModel();
}

void CWebSiteSrhSitePage::ShowModel() {
    m_engineURL->ChangeValue(ToWx(m_model.engineURL));
    m_name->ChangeValue(ToWx(m_model.siteName));
    FillChoice(m_sheetList, m_model.sheets, m_model.sheetIndex);
    FillChoice(m_reply, m_model.replySheets, m_model.replyIndex);
    m_query->ChangeValue(ToWx(m_model.queryTemplate));
    m_header->ChangeValue(ToWx(m_model.requestHeader));
    m_delaySeconds->ChangeValue(wxString::Format(L"%d", m_model.delaySeconds));
    m_postData->SetValue(m_model.needPostData != 0);
    m_needScript->SetValue(m_model.needScript != 0);
    m_login->SetValue(m_model.needLogin != 0);
    m_delay->SetValue(m_model.delayGather != 0);
    FillRows();
    // Setting a check box from code raises no event, so the delay row has to be updated here.
    ApplyVisibility();
}

void CWebSiteSrhSitePage::ReadControls() {
    // Closing an open cell editor commits its text and raises the cell-changed event, so
    // OnCellChanged puts it into the model before Save or AddParam runs. Otherwise the cell being
    // typed in would be left out.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    m_model.engineURL = FromWx(m_engineURL->GetValue());
    m_model.siteName = FromWx(m_name->GetValue());
    m_model.sheetIndex = m_sheetList->GetSelection();
    m_model.replyIndex = m_reply->GetSelection();
    m_model.queryTemplate = FromWx(m_query->GetValue());
    m_model.requestHeader = FromWx(m_header->GetValue());
    m_model.delaySeconds = COXStringHelper::ParseINT(FromWx(m_delaySeconds->GetValue()));
    m_model.needPostData = m_postData->GetValue() ? 1 : 0;
    m_model.needScript = m_needScript->GetValue() ? 1 : 0;
    m_model.needLogin = m_login->GetValue() ? 1 : 0;
    m_model.delayGather = m_delay->GetValue() ? 1 : 0;
    m_model.newName = FromWx(m_paramName->GetValue());
    m_model.newMethod = m_method->GetSelection();
    m_model.newOptions = FromWx(m_options->GetValue());
    // With nothing selected GetSelection gives -1, which becomes 0 here, while newMethod takes the
    // raw value.
    m_model.newSelectOption = std::max(0, m_optionUse->GetSelection());
}

// Returns 1 once the model has saved and 0 otherwise. A failure with an empty errorText gives 0
// without a message box.
int CWebSiteSrhSitePage::SaveSiteRule() {
    if (!m_site)
        return 0;
    ReadControls();
    if (m_model.Save())
        return 1;
    if (!m_model.errorText.IsEmpty())
        ShowPageBox(m_model.errorText, MB_OK | MB_ICONERROR);
    return 0;
}

BOOL CWebSiteSrhSitePage::CheckComplete() {
    // Copies three fields instead of calling ReadControls, which would close a cell editor the
    // user is still typing in. Anything else IsComplete looks at is as of the last read or cell
    // edit.
    m_model.engineURL = FromWx(m_engineURL->GetValue());
    m_model.siteName = FromWx(m_name->GetValue());
    m_model.sheetIndex = m_sheetList->GetSelection();
    return m_model.IsComplete();
}

void CWebSiteSrhSitePage::FillRows() {
    // The old rows go first, because AppendRow is given indexes counted from 0 and they must match
    // the rows it appends.
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    for (int row = 0; row < m_model.RowCount(); ++row)
        AppendRow(row);
}

// The argument must be the index of the row that AppendRows creates, which is the last one: when
// AddParam takes the count from 3 to 4, it is 3. The grid takes ownership of the choice editor, so
// each row gets its own.
void CWebSiteSrhSitePage::AppendRow(int row) {
    m_grid->AppendRows(1);
    wxArrayString methods;
    for (INT_PTR i = 0; i < m_model.methods.GetSize(); ++i)
        methods.Add(ToWx(m_model.methods[i]));
    m_grid->SetCellEditor(row, Model::kColMethod, new wxGridCellChoiceEditor(methods));
    m_grid->SetReadOnly(row, Model::kColEncoded);
    m_grid->SetReadOnly(row, Model::kColOptions);
    ShowRow(row);
}

// SetCellValue raises no cell-changed event, so this does not lead back into OnCellChanged.
void CWebSiteSrhSitePage::ShowRow(int row) {
    for (int column = 0; column < Model::kColumns; ++column)
        m_grid->SetCellValue(row, column, ToWx(m_model.CellText(row, column)));
}

void CWebSiteSrhSitePage::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    m_model.SetParamCell(row, event.GetCol(), FromWx(m_grid->GetCellValue(row, event.GetCol())));
    // The whole row is rewritten because one edit can change the encoded result too, and so that
    // the edited cell shows what the model kept.
    ShowRow(row);
}

void CWebSiteSrhSitePage::OnAdd() {
    ReadControls();
    // If the model refuses the entry, the input boxes keep their text. After a success just the
    // name is cleared, so the method and options can serve the next parameter.
    if (!m_model.AddParam())
        return;
    AppendRow(m_model.RowCount() - 1);
    m_paramName->Clear();
}

void CWebSiteSrhSitePage::OnDelete() {
    // Commits the pending edit while its row number is still right; after a deletion it could land
    // on another parameter.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    const wxArrayInt selected = m_grid->GetSelectedRows();
    std::vector<int> rows;
    for (size_t i = 0; i < selected.GetCount(); ++i)
        rows.push_back(selected[i]);
    if (rows.empty() && m_grid->GetGridCursorRow() >= 0 && m_grid->GetNumberRows() > 0)
        rows.push_back(m_grid->GetGridCursorRow());
    // Sorts the highest row first, so the numbers still to come stay right: for rows 1 and 3,
    // removing 3 leaves 1 in place, whereas removing 1 first would turn 3 into 2.
    std::sort(rows.rbegin(), rows.rend());
    // A grid row goes only if the model dropped its parameter, which keeps the two numberings
    // alike.
    for (int row : rows)
        if (m_model.DeleteParam(row))
            m_grid->DeleteRows(row, 1);
}

}  // namespace SpiderRuleCfg
