// The record edit list window and its container.
#include <wx/sizer.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"

namespace RecordEditList {

namespace {

constexpr UINT kGetValuesMessage = 5145;
constexpr UINT kSetValuesMessage = 5146;

// Gives an empty path when there is no application interface.
CString AppFolder() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetAppFilePath() : CString();
}

}  // namespace

COXRecordEditList::COXRecordEditList(wxWindow* parent, int id, const CString& contextXml)
    : wxGrid(parent, id), m_handler(std::make_unique<COXRecordEditHandler>()) {
    // The grid starts with two columns, caption and value, and no rows. LoadCardFieldRows adds the
    // rows when a card is known.
    CreateGrid(0, 2);
    HideRowLabels();
    SetColLabelValue(0, wxString());
    SetColLabelValue(1, wxString());
    Bind(wxEVT_GRID_CELL_CHANGED, &COXRecordEditList::OnCellChanged, this);
    // The values take the width the captions leave.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skipping lets the grid do its own layout for the new size as well.
        event.Skip();
        FitValueColumn();
    });
    // One click on a value starts its editor.
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        event.Skip();
        if (event.GetCol() != 1)
            return;
        // The editor is opened after the click has been fully handled. The rows may have been
        // reloaded by then, so the row number is checked again.
        CallAfter([this, row = event.GetRow()] {
            if (row >= GetNumberRows())
                return;
            SetGridCursor(row, 1);
            // This is false for a read-only cell, so a click on a closed field just moves the
            // cursor there.
            if (CanEnableCellControl())
                EnableCellEditControl();
        });
    });
    // Called last because the handler receives this window: by now the columns and event bindings
    // it may rely on are in place.
    m_handler->CreateRecordEditHandler(this, contextXml);
}

COXRecordEditList::~COXRecordEditList() {
    if (m_handler)
        m_handler->SaveUserSettings();
}

HWND COXRecordEditList::GetListWnd() {
    return GetSafeHwnd();
}

// Compares names without regard to case. The index in m_rows is also the grid row, because
// LoadCardFieldRows adds one entry for each row it appends. Returns -1 for a name that has no row.
int COXRecordEditList::FindFieldRow(const CString& fieldName) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name.CompareNoCase(fieldName) == 0)
            return static_cast<int>(i);
    return -1;
}

void COXRecordEditList::SetupEditColumns(const CString& nameTitle, const CString& valueTitle, int nameWidth,
                                         int valueWidth, int headerBold, int gridLines) {
    SetColLabelValue(0, ToWx(nameTitle));
    SetColLabelValue(1, ToWx(valueTitle));
    // The header is hidden only when both titles are empty; one title is enough to keep it.
    if (nameTitle.IsEmpty() && valueTitle.IsEmpty())
        HideColLabels();
    CString stored;
    m_handler->GetUserSetting(L"PAM_NAMECOLUMNWIDTH", stored);
    // The user's stored width and a fallback go in together. A nameWidth of 0 or less makes the
    // fallback 120, while 150 is passed on as it is.
    SetColSize(0, CRecordEditRows::ColumnWidth(stored, nameWidth > 0 ? nameWidth : 120));
    // Emptied so that the name column's width cannot be taken for the value column's if the next
    // call leaves the text untouched.
    stored.Empty();
    m_handler->GetUserSetting(L"PAM_VALUECOLUMNWIDTH", stored);
    SetColSize(1, CRecordEditRows::ColumnWidth(stored, valueWidth > 0 ? valueWidth : 200));
    if (headerBold) {
        wxFont font = GetLabelFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        SetLabelFont(font);
    }
    EnableGridLines(gridLines != 0);
}

void COXRecordEditList::LoadCardFieldRows(ISysCard* card) {
    // Grid rows and m_rows are cleared together, as one is indexed by the other. A null card
    // therefore leaves an empty list.
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    m_rows.clear();
    if (!card)
        return;
    CArray<ISysCardField*>& fields = card->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysCardField* field = fields[i];
        // Fields without a row are skipped, so a row number is not a field index: with fields A, B
        // and C where B has no row, C is in row 1.
        if (!CRecordEditRows::HasRow(field->GetInputType()))
            continue;
        m_rows.push_back({field->GetFieldName(), field->GetInputType()});
        int row = GetNumberRows();
        AppendRows(1);
        CString caption = field->GetCaption().IsEmpty() ? field->GetFieldName() : field->GetCaption();
        SetCellValue(row, 0, ToWx(caption));
        SetReadOnly(row, 0, true);
        wxFont bold = GetDefaultCellFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        SetCellFont(row, 0, bold);
        // Type 111 is edited as a check box. Other types keep the grid's default editor and get a
        // renderer that wraps long text. The grid takes ownership of the editors and renderers
        // passed to it.
        if (field->GetInputType() == 111) {
            SetCellEditor(row, 1, new wxGridCellBoolEditor);
            SetCellRenderer(row, 1, new wxGridCellBoolRenderer);
        } else {
            SetCellRenderer(row, 1, new wxGridCellAutoWrapStringRenderer);
        }
        // The value is closed if the field itself is read-only or if a rule has closed it. Asking
        // m_rules here keeps a closed field closed when the rows are rebuilt.
        SetReadOnly(row, 1, field->GetReadOnly() != 0 || m_rules.IsFieldEditClosed(field->GetFieldName()));
    }
}

void COXRecordEditList::ShowRecordValues(COXObject& record) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CString value = record.GetValue(m_rows[i].name);
        // Check box cells hold "1" or empty text, the two values the grid's bool editor and
        // renderer work with, so the record's text is converted first.
        if (m_rows[i].inputType == 111)
            value = COXStringHelper::ParseBOOL(value.GetString()) ? L"1" : L"";
        SetCellValue(static_cast<int>(i), 1, ToWx(value));
    }
    FitValueRows();
}

// Gives the value column what the name column leaves: a client width of 500 and a name column of
// 120 make it 380. An unchanged width is skipped, which saves measuring all rows again, and a very
// narrow window keeps the old width.
void COXRecordEditList::FitValueColumn() {
    const int rest = GetClientSize().x - GetColSize(0);
    if (GetNumberCols() == 2 && rest > FromDIP(60) && rest != GetColSize(1)) {
        SetColSize(1, rest);
        FitValueRows();
    }
}

// A long value (an address) wraps in its row, up to four lines.
void COXRecordEditList::FitValueRows() {
    // With a default row height of 25 the limit is 100: a row that needs 130 is cut to 100, and
    // one that needs 18 is raised to 25.
    const int most = 4 * GetDefaultRowSize();
    // Batching holds back repainting until all rows have their height.
    BeginBatch();
    for (int row = 0; row < GetNumberRows(); ++row) {
        // Passing false keeps the fitted height from becoming the row's minimum, so a later pass
        // can make the row lower again.
        AutoSizeRow(row, false);
        if (GetRowSize(row) > most)
            SetRowSize(row, most);
        else if (GetRowSize(row) < GetDefaultRowSize())
            SetRowSize(row, GetDefaultRowSize());
    }
    EndBatch();
}

void COXRecordEditList::RefreshFieldValues() {
    ShowRecordValues(m_handler->GetRecord());
}

void COXRecordEditList::SetFieldEditClosed(const CString& name, bool closed) {
    // The rule is stored before the row is looked up, so a name without a row is remembered and
    // applied when LoadCardFieldRows next builds the rows.
    m_rules.SetFieldEditClosed(name, closed);
    int row = FindFieldRow(name);
    if (row >= 0)
        SetReadOnly(row, 1, closed);
}

void COXRecordEditList::CommitEditor() {
    if (IsCellEditControlEnabled()) {
        // If the text has changed, saving raises the cell-changed event at once, so OnCellChanged
        // has already passed the value to the handler when this returns.
        SaveEditControlValue();
        DisableCellEditControl();
    }
}

void COXRecordEditList::SaveEditColumnWidths() {
    // Widths are stored as decimal text under the same two names that SetupEditColumns reads.
    m_handler->SetUserSetting(L"PAM_NAMECOLUMNWIDTH", CString(FormatText(L"%d", GetColSize(0))));
    m_handler->SetUserSetting(L"PAM_VALUECOLUMNWIDTH", CString(FormatText(L"%d", GetColSize(1))));
}

void COXRecordEditList::OnCellChanged(wxGridEvent& event) {
    int row = event.GetRow();
    if (event.GetCol() != 1 || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    CString value, shown;
    // When CommitValue returns false the cell's text goes to the record as typed; otherwise the
    // record gets the value it filled in.
    if (!CRecordEditRows::CommitValue(m_rows[row].inputType, FromWx(GetCellValue(row, 1)), AppFolder(), value,
                                      shown))
        value = FromWx(GetCellValue(row, 1));
    m_handler->SetRecordFieldValue(m_rows[row].name, value);
}

LRESULT COXRecordEditList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case WM_ACTCONTEXTMSG:
                m_handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), GetSafeHwnd());
                return 0;
            case WM_DEALERQUERY:
                m_handler->FillExecuteContext(reinterpret_cast<DEALERMSGCONTEXT*>(lParam));
                return 0;
            case kGetValuesMessage:
                // lParam points to a CString owned by the sender, which receives the values as
                // XML. With a null pointer nothing is collected.
                if (lParam) {
                    COXObject values;
                    m_handler->GetEditListValue(&values);
                    *reinterpret_cast<CString*>(lParam) = values.ToXML();
                }
                return 0;
            case kSetValuesMessage: {
                COXObject values;
                // lParam is wide text with the new values. If it is null, the handler is still
                // called, with an object into which nothing was parsed.
                if (lParam)
                    COXStringHelper::ParseProperty(reinterpret_cast<const wchar_t*>(lParam), &values, 1);
                m_handler->SetEditListValue(&values);
                return 0;
            }
            default:
                break;
        }
    } catch (...) {
        g_AppLogger.LogError(L"Record edit list message %u failed:%s", message,
                             CurrentExceptionText().GetString());
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

COXRecordEditContainer::COXRecordEditContainer(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // Deletes itself with its parent or when destroyed (auto-delete).
}

COXRecordEditContainer* COXRecordEditContainer::Create(wxWindow* parent, const CString& contextXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(contextXml))
        return nullptr;
    auto* container = new COXRecordEditContainer(parent);
    // The bar's buttons run their acts through the list's handler (its own actions directly).
    container->m_toolBar = ViewContainer::AddMiniTool(container, *context, contextXml);
    // Made after the bar. The list builds its handler in its constructor, so unlike a handler
    // created by a later message it can be given to the bar right here.
    container->m_list = new COXRecordEditList(container, GetGlobalResourceID(), contextXml);
    container->GetSizer()->Add(container->m_list, 1, wxEXPAND);
    if (container->m_toolBar && container->m_list->GetHandler())
        container->m_toolBar->SetOXEventHandler(container->m_list->GetHandler());
    container->Layout();
    return container;
}

LRESULT COXRecordEditContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Private messages and commands sent to the container are meant for the list. They are passed
    // on synchronously and answered with 1; the rest stays with the base class.
    bool relayed =
        (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) || message == kCommandMessage;
    if (relayed && m_list) {
        SendMessage(m_list->GetSafeHwnd(), message, wParam, lParam);
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace RecordEditList
