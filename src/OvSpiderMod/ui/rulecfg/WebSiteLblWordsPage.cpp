/*
 * Edits the words to be labelled in a site's fields, with one grid row per word. LoadSiteRule
 * lists the fields, OnSelectField makes one current in the model, and FillRows rebuilds the grid
 * from that field's words. m_rowWords runs parallel to the grid rows and is how a row number finds
 * its word, so rows and entries must be added and cleared together. Two small grid classes at the
 * top draw and pick the colours, and their changes arrive in OnCellChanged like typed ones.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteLblWordsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteRecdFiltPageModel.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"RECORDLABEL";

using SpiderUi::Tagged;

// Null when there is no application object, so callers test the result before use.
IGuiHost* Host() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

// Cells hold Windows colour values (red in the low byte) as decimal text.
COLORREF CellColour(const wxString& text) {
    return static_cast<COLORREF>(COXStringHelper::ParseINT(FromWx(text)));
}

// Written as unsigned so the text carries no minus sign, and CellColour can read it back. Red 200,
// green 200 and blue 0 give 200 + 200 * 256, stored as "51400".
wxString ColourCell(COLORREF colour) {
    return wxString::Format(L"%u", static_cast<unsigned>(colour));
}

// Takes the bytes apart from the low end: 51400 is 0xC8C8, which gives red 200, green 200 and blue
// 0.
wxColour ToWxColour(COLORREF colour) {
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Draws the cell's colour as a swatch.
class CColourCellRenderer : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // The base class paints the cell background first, including the selection colour. The
        // swatch is inset by 3 on each side, so a selected row still shows around it.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        wxRect swatch = rect;
        swatch.Deflate(3);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(ToWxColour(CellColour(grid.GetCellValue(row, col)))));
        dc.DrawRectangle(swatch);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(60, 18); }
    // The renderer has no state, so a new instance is as good as a copy.
    wxGridCellRenderer* Clone() const override { return new CColourCellRenderer; }
};

// Activating a colour cell (double-click, F2, Enter or Space) asks the GUI host's colour dialog;
// the chosen colour is the cell's new value.
class CColourCellEditor : public wxGridCellActivatableEditor {
public:
    wxGridActivationResult TryActivate(int row, int col, wxGrid* grid,
                                       const wxGridActivationSource& source) override {
        // Of the key presses, just the four listed open the dialog, so typing over a colour cell
        // does nothing. Activation by other means, such as the mouse, goes straight on.
        if (source.GetOrigin() == wxGridActivationSource::Key) {
            const int key = source.GetKeyEvent().GetKeyCode();
            if (key != WXK_F2 && key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_SPACE)
                return wxGridActivationResult::DoNothing();
        }
        const wxString current = grid->GetTable()->GetValue(row, col);
        COLORREF colour = CellColour(current);
        IGuiHost* host = Host();
        // ChooseColour receives the current colour and changes it in place. With no host, a
        // cancelled dialog or the same colour again, nothing is reported, so the grid sends no
        // change event.
        if (!host || !host->ChooseColour(nullptr, colour) || ColourCell(colour) == current)
            return wxGridActivationResult::DoNothing();
        // Kept in the editor because the grid stores the value in a separate step: it calls
        // DoActivate after the change has been accepted, and the cell-changed event follows.
        m_chosen = ColourCell(colour);
        return wxGridActivationResult::DoChange(m_chosen);
    }
    void DoActivate(int row, int col, wxGrid* grid) override {
        grid->GetTable()->SetValue(row, col, m_chosen);
    }
    wxString GetValue() const override { return m_chosen; }
    wxGridCellEditor* Clone() const override { return new CColourCellEditor; }

private:
    wxString m_chosen;
};

}  // namespace

CWebSiteLblWordsPage::CWebSiteLblWordsPage(wxWindow* parent, int key, const CString& title)
    : CWizardPage(parent, key, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_labelWords = Tagged(new wxCheckBox(this, wxID_ANY, L"需要标注"), kLabelWords), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    top->Add(m_field = Tagged(new wxChoice(this, wxID_ANY), kField), 1);
    sizer->Add(top, 0, wxEXPAND | wxALL, 6);
    m_fieldInfo =
        Tagged(new wxStaticText(this, wxID_ANY, ToWx(RecordLabelText(L"FIELD", L"字段"))), kFieldInfo);
    m_fieldInfo->SetForegroundColour(wxColour(200, 200, 0));
    m_fieldInfo->SetBackgroundColour(wxColour(100, 100, 150));
    sizer->Add(m_fieldInfo, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(Tagged(new wxStaticText(this, wxID_ANY, L"标注文字[或关系用空格分隔,与关系与逗号分隔]"), 1574),
               0, wxLEFT | wxRIGHT | wxTOP, 6);
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    entry->Add(m_keywords = Tagged(new wxTextCtrl(this, wxID_ANY), kKeywords), 1, wxRIGHT, 4);
    auto* add =
        Tagged(new wxButton(this, wxID_ANY, L"+", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kAdd);
    auto* del =
        Tagged(new wxButton(this, wxID_ANY, L"-", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kDelete);
    auto* import = Tagged(
        new wxButton(this, wxID_ANY, L"...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), kImport);
    entry->Add(add, 0, wxRIGHT, 2);
    entry->Add(del, 0, wxRIGHT, 2);
    entry->Add(import);
    sizer->Add(entry, 0, wxEXPAND | wxALL, 6);

    m_grid = Tagged(new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(380, 180)), kList);
    // Starts with no rows and three columns. Selecting whole rows is what lets OnDelete rely on
    // GetSelectedRows.
    m_grid->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
    m_grid->HideRowLabels();
    // The order must match kColKeywords, kColTextColor and kColBackColor, since the loop below
    // uses the array position as the column number.
    const struct {
        const wchar_t* key;
        const wchar_t* text;
        int width;
    } columns[] = {
        {L"LABELWORD", L"标注文字", 200}, {L"TEXTCOLOR", L"文字颜色", 80}, {L"BACKCOLOR", L"背景颜色", 80}};
    for (int column = 0; column < 3; ++column) {
        m_grid->SetColLabelValue(column, ToWx(RecordLabelText(columns[column].key, columns[column].text)));
        m_grid->SetColSize(column, columns[column].width);
    }
    for (int column : {kColTextColor, kColBackColor}) {
        // Each column gets its own attribute, renderer and editor, because the grid and the
        // attribute take ownership of what they are given.
        auto* attr = new wxGridCellAttr;
        attr->SetRenderer(new CColourCellRenderer);
        attr->SetEditor(new CColourCellEditor);
        m_grid->SetColAttr(column, attr);
    }
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    m_labelWords->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        event.Skip();
        ApplyRules();
    });
    m_field->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        OnSelectField();
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    del->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport();
});
// Sent for edits made by the user, not for SetCellValue, so filling rows from code does not write
// back to the words.
m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &CWebSiteLblWordsPage::OnCellChanged, this);
// The controls start out matching the unticked box, before a site is loaded.
ApplyRules();
}  // namespace SpiderRuleCfg

// The base class and the model both need the sheet; LoadSiteRule hands m_sheet to the model again
// before loading.
void CWebSiteLblWordsPage::SetResObject(IResObject* sheet) {
    CWizardPage::SetResObject(sheet);
    m_model.SetResObject(sheet);
}

// The words belong to the fields being dropped, so m_rowWords is emptied along with the rows and
// keeps no pointers to them.
void CWebSiteLblWordsPage::ResetFieldRules() {
    m_model.ResetFields();
    m_field->Clear();
    m_rowWords.clear();
    // The grid's table rejects a deletion at row 0 when it has no rows, hence the test.
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
}

void CWebSiteLblWordsPage::LoadSiteRule(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    m_model.SetResObject(m_sheet);
    m_model.Load(site);
    m_labelWords->SetValue(m_model.labelKeyWords != 0);
    m_field->Clear();
    // One entry per field in the model's order, so the choice position can be passed to
    // SelectField as the field index.
    for (const LabelWordField& field : m_model.fields)
        m_field->Append(ToWx(FieldCaption(field.field)));
    if (!m_model.fields.empty())
        m_field->SetSelection(0);
    // Called directly because setting the selection from code sends no event. When there are no
    // fields it passes wxNOT_FOUND.
    OnSelectField();
    ApplyRules();
}

void CWebSiteLblWordsPage::OnSelectField() {
    m_model.SelectField(m_field->GetSelection());
    m_fieldInfo->SetLabel(ToWx(m_model.fieldInfo));
    FillRows();
}

// The row count before appending is the new row's index. With two rows present, the word goes to
// row 2 and to m_rowWords[2].
void CWebSiteLblWordsPage::AppendRow(ISpiderLabelWord* word) {
    const int row = m_grid->GetNumberRows();
    m_grid->AppendRows(1);
    m_grid->SetCellValue(row, kColKeywords, ToWx(word->GetKeywords()));
    m_grid->SetCellValue(row, kColTextColor, ColourCell(static_cast<COLORREF>(word->GetTextColor())));
    m_grid->SetCellValue(row, kColBackColor, ColourCell(static_cast<COLORREF>(word->GetBackColor())));
    m_rowWords.push_back(word);
}

void CWebSiteLblWordsPage::FillRows() {
    // Batching holds back repainting until the rows are complete; each BeginBatch needs its
    // EndBatch.
    m_grid->BeginBatch();
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    m_rowWords.clear();
    // The model may have no word list to offer, which leaves the grid empty. Null entries are
    // skipped, so row numbers can differ from positions in the list: for a word, a null and a
    // second word, the second word is in row 1 but at position 2. That is why rows are resolved
    // through m_rowWords.
    if (CArray<ISpiderLabelWord*>* words = m_model.Words())
        for (INT_PTR i = 0; i < words->GetSize(); ++i)
            if ((*words)[i])
                AppendRow((*words)[i]);
    m_grid->EndBatch();
}

void CWebSiteLblWordsPage::ApplyRules() {
    const bool on = m_labelWords->GetValue();
    for (wxWindow* child : GetChildren()) {
        const int id = SpiderUi::GetResourceId(child);
        if (id == kField || id == kFieldInfo || id == kKeywords || id == kAdd || id == kDelete || id == kList)
            child->Enable(on);
    }
    m_fieldInfo->Refresh();
}

void CWebSiteLblWordsPage::OnAdd() {
    ISpiderLabelWord* word = m_model.Add(FromWx(m_keywords->GetValue()));
    // When the model returns no word, the typed text stays in the box so the user can correct it;
    // it is cleared after a successful add.
    if (!word)
        return;
    AppendRow(word);
    m_keywords->ChangeValue(wxString());
}

void CWebSiteLblWordsPage::OnImport() {
    if (!m_model.CurrentField())
        return;
    IGuiHost* host = Host();
    if (!host)
        return;
    const CString path = host->ChooseFileToOpen(
        nullptr, CString(), RecordLabelText(L"BROWSEFILE", L"文本文件(*.txt)|*.txt;|所有文件(*.*)|*.*;||"));
    // An empty path means no file was chosen.
    if (path.IsEmpty())
        return;
    // The rows are rebuilt only if at least one word came in.
    if (m_model.Import(path) > 0)
        FillRows();
}

void CWebSiteLblWordsPage::OnDelete() {
    if (!m_model.CurrentField())
        return;
    // Closing an open cell editor first writes its text to the word while the rows and m_rowWords
    // still match.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    wxArrayInt rows = m_grid->GetSelectedRows();
    // With no row selected, the row under the grid cursor is deleted instead.
    if (rows.IsEmpty() && m_grid->GetGridCursorRow() >= 0 && m_grid->GetNumberRows() > 0)
        rows.Add(m_grid->GetGridCursorRow());
    // The word pointers are gathered before the first deletion, so the model can change its list
    // without the row numbers mattering.
    std::vector<ISpiderLabelWord*> chosen;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_rowWords.size()))
            chosen.push_back(m_rowWords[row]);
    for (ISpiderLabelWord* word : chosen)
        m_model.Delete(word);
    // Until this rebuild m_rowWords still lists the deleted words, so nothing may use it in
    // between.
    FillRows();
}

// Sends the whole row to the model whichever cell changed. If the model refuses the edit, the
// word's own keywords are put back in the cell.
void CWebSiteLblWordsPage::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    if (row < 0 || row >= static_cast<int>(m_rowWords.size()))
        return;
    ISpiderLabelWord* word = m_rowWords[row];
    if (!m_model.Edit(word, FromWx(m_grid->GetCellValue(row, kColKeywords)),
                      CellColour(m_grid->GetCellValue(row, kColTextColor)),
                      CellColour(m_grid->GetCellValue(row, kColBackColor))))
        m_grid->SetCellValue(row, kColKeywords, ToWx(word->GetKeywords()));  // empty keywords refused
}

int CWebSiteLblWordsPage::SaveSiteRule() {
    if (!m_site)
        return 0;
    // Has to happen before the save, because closing the editor is what triggers OnCellChanged.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();  // a cell still being typed reaches its word
    m_model.labelKeyWords = m_labelWords->GetValue() ? 1 : 0;
    return m_model.Save();
}

}  // namespace SpiderRuleCfg
