/*
 * Builds the window that the log panels share: a bold caption and tool bar above a list that asks
 * for its cells on demand. Create sets up the context, window, tool bar, list and command binding,
 * then calls OnCreated, so columns, tools and row images must be set before it, as the panels do
 * in their constructors. Commands and messages both pass through WindowProc to the panel's
 * handlers. These change a model and mark rows dirty, and UpdateView later brings the list into
 * step with the model. The export reads the same cells through IListRows.
 */
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"

#include <exception>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/ui/common/Opener.h"

namespace SpiderLogList {

// Goes from icon handle to wxIcon to bitmap. The check at the end covers both a missing handle and
// a failed conversion, so either one yields the stock file icon.
wxBitmap SmallImage(int index) {
    HICON icon = COvSpiderHelper::GetCommonSmallImage(index);
    wxBitmap bitmap;
    if (icon) {
        wxIcon wxicon = GetHandleIcon(icon);
        if (wxicon.IsOk())
            bitmap.CopyFromIcon(wxicon);
        // The handle is released only after CopyFromIcon has put the picture into the bitmap.
        ReleaseImageHandle(icon);
    }
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_MENU, wxSize(16, 16));
    return bitmap;
}

// ---- COvLogListCtrl

COvLogListCtrl::COvLogListCtrl(wxWindow* parent, IListRows& rows, bool checkBoxes)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
      m_rows(rows) {
    if (checkBoxes)
        EnableCheckBoxes(true);
    // The looks are built once here because OnGetItemAttr hands out pointers to them; a local
    // attribute would be gone before the list used it.
    wxFont bold = GetFont();
    bold.MakeBold();
    m_bold.SetFont(bold);
    m_red.SetTextColour(wxColour(255, 0, 0));
    m_red.SetBackgroundColour(*wxWHITE);
}

// The list keeps its old item count until the next UpdateView, so it can ask for rows the model no
// longer has. If the model shrinks from 50 rows to 10, a repaint may still ask for row 30 and gets
// an empty text.
wxString COvLogListCtrl::OnGetItemText(long item, long column) const {
    if (item < 0 || item >= m_rows.GetRowCount())
        return wxString();
    return ToWx(m_rows.GetCell(static_cast<int>(item), static_cast<int>(column)));
}

// The answer is a position in the image list filled by MakeListWindow, not a shared image index;
// -1 draws no image.
int COvLogListCtrl::OnGetItemColumnImage(long item, long column) const {
    if (column != 0 || item < 0 || item >= m_rows.GetRowCount())
        return -1;
    return m_rows.GetImage(static_cast<int>(item));
}

// Red wins over bold: a row that is both gets only the red look. A null result keeps the list's
// default look.
wxItemAttr* COvLogListCtrl::OnGetItemAttr(long item) const {
    if (item < 0 || item >= m_rows.GetRowCount())
        return nullptr;
    if (m_rows.IsRed(static_cast<int>(item)))
        return &m_red;
    return m_rows.IsBold(static_cast<int>(item)) ? &m_bold : nullptr;
}

bool COvLogListCtrl::OnGetItemIsChecked(long item) const {
    return item >= 0 && item < m_rows.GetRowCount() && m_rows.IsChecked(static_cast<int>(item));
}

// ---- COvLogPanel

COvLogPanel::COvLogPanel(const wchar_t* word)
    : m_word(word), m_view([this](int first, int last) { UpdateView(first, last); }) {}

// Defined here because the header only forward-declares wxImageList, and destroying the unique_ptr
// to it needs the complete type.
COvLogPanel::~COvLogPanel() = default;

// The section is built from the panel's word: "DOWNLOADLIST" looks in "SPIDERCLIENT_DOWNLOADLIST".
CString COvLogPanel::Text(const wchar_t* key, const wchar_t* defaultText) const {
    return LookupLanguageText(key, defaultText, L"SPIDERCLIENT_" + m_word);
}

// Only stores the description; BuildToolBar reads it during Create, so a later call has no effect
// on the window. The caption and tool texts are kept as bare pointers and must outlive the panel,
// as string literals do.
void COvLogPanel::SetToolBar(const wchar_t* captionId, const wchar_t* caption, std::vector<ToolSpec> tools,
                             std::vector<int> images) {
    m_captionId = captionId;
    m_captionDefault = caption;
    m_tools = std::move(tools);
    m_toolImages = std::move(images);
}

BOOL COvLogPanel::Create(DWORD style, const CRect* rect, wxWindow* parent, UINT id, BOOL autoDelete,
                         const wchar_t* contextXml) {
    (void)style, (void)id, (void)autoDelete;  // a wx child is always deleted with its window
    if (!parent || !m_context.Init(contextXml))
        return FALSE;
    const wxRect area = rect ? wxRect(rect->left, rect->top, rect->Width(), rect->Height())
                             : wxRect(wxPoint(0, 0), parent->GetClientSize());
    if (!wxPanel::Create(parent, wxID_ANY, area.GetPosition(), area.GetSize()))
        return FALSE;
    // The handle exists only once wxPanel::Create has succeeded, so the context gets it here and
    // not in Init.
    m_context.SetWindow(GetSafeHwnd());

    // The bar is hidden only if the panel honours the parameter and the parameter is not zero.
    // Without a bar m_toolBar and m_caption stay null, which the caption methods and ToolBarShown
    // rely on.
    bool showToolBar = true;
    if (HonoursHideToolBar() && m_context.GetContext() &&
        m_context.GetContext()->GetIntParam(L"PAM_HIDEMINITOOLBAR", 1))
        showToolBar = false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (showToolBar && m_captionId) {
        // The caption beside the tool bar, so that a longer caption takes the room it needs.
        BuildToolBar();
        auto* header = new wxBoxSizer(wxHORIZONTAL);
        header->Add(m_caption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
        header->Add(m_toolBar, 1, wxEXPAND);
        sizer->Add(header, 0, wxEXPAND);
    }
    m_listWindow = MakeListWindow();
    sizer->Add(m_listWindow, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    // Tool bar buttons and popup menu items (wxEVT_TOOL is wxEVT_MENU): one command each.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { WindowProc(kCommandMessage, event.GetId(), 0); });
    // Comes after the list and the command binding, so that a panel may register its handle and
    // fill its first rows here.
    OnCreated();
    Show();
    return TRUE;
}

std::vector<wxBitmap> COvLogPanel::RowBitmaps() const {
    std::vector<wxBitmap> bitmaps;
    for (int index : m_rowImageIndexes)
        bitmaps.push_back(SmallImage(index));
    return bitmaps;
}

// Before the list exists, or when it is another kind of control, the width given in SetColumns is
// the answer. The at() throws for a column outside the list.
int COvLogPanel::GetColumnWidth(int col) const {
    COvLogListCtrl* list = ReportList();
    return list ? list->GetColumnWidth(col) : m_columns.at(static_cast<size_t>(col)).width;
}

wxWindow* COvLogPanel::MakeListWindow() {
    auto* list = new COvLogListCtrl(this, Rows(), false);
    m_rowImages = std::make_unique<wxImageList>(16, 16, true, 2);
    for (const wxBitmap& bitmap : RowBitmaps())
        m_rowImages->Add(bitmap);
    // SetImageList leaves ownership with the caller, so the panel holds the images in m_rowImages
    // for as long as it shows them.
    list->SetImageList(m_rowImages.get(), wxIMAGE_LIST_SMALL);
    for (size_t col = 0; col < m_columns.size(); ++col) {
        const ColumnSpec& column = m_columns[col];
        list->AppendColumn(ToWx(Text(column.textId, column.text)),
                           column.rightAligned ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, column.width);
    }
    return list;
}

// Null before MakeListWindow has run and also for a panel whose list is not a COvLogListCtrl, such
// as the download log. Callers must check it.
COvLogListCtrl* COvLogPanel::ReportList() const {
    return dynamic_cast<COvLogListCtrl*>(m_listWindow);
}

void COvLogPanel::BuildToolBar() {
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_HORZ_LAYOUT | wxTB_NODIVIDER);
    m_toolBar->SetToolBitmapSize(wxSize(16, 16));
    m_caption = new wxStaticText(this, wxID_ANY, ToWx(Text(m_captionId, m_captionDefault)));
    wxFont bold = m_caption->GetFont();
    bold.MakeBold();
    m_caption->SetFont(bold);
    // Runs before the tools are added, so a panel's extra controls stand to the left of its
    // buttons.
    AddToolControls(m_toolBar);
    for (const ToolSpec& tool : m_tools) {
        if (!tool.command) {
            m_toolBar->AddSeparator();
            continue;
        }
        // The tool's image is a position in m_toolImages, which holds the shared index. With
        // images {20, 36}, image 1 shows shared image 36; a position outside the list leaves the
        // button without a picture.
        wxBitmap bitmap = tool.image >= 0 && tool.image < static_cast<int>(m_toolImages.size())
                              ? SmallImage(m_toolImages[static_cast<size_t>(tool.image)])
                              : wxBitmap();
        const wxString label = ToWx(Text(tool.textId, tool.text));
        m_toolBar->AddTool(tool.command, label, bitmap, label);
    }
    // The tool bar shows added tools only after Realize, so this must follow the last AddTool.
    m_toolBar->Realize();
}

CString COvLogPanel::GetCaptionText() const {
    return m_caption ? FromWx(m_caption->GetLabel()) : CString();
}

// An unchanged text is skipped, which spares a new layout at each view update. A changed one needs
// Layout so that the caption gets its new width.
void COvLogPanel::SetCaptionText(const CString& text) {
    if (m_caption && FromWx(m_caption->GetLabel()) != text) {
        m_caption->SetLabel(ToWx(text));
        Layout();
    }
}

LRESULT COvLogPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == kCommandMessage) {
            // The command id is the low 16 bits: 0x00010005 gives command 5.
            OnListCommand(static_cast<int>(wParam & 0xFFFF));
            return 0;
        }
        return OnListMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // The exception ends here, since it must not travel on into the event loop; the caller
        // gets 0.
        g_AppLogger.LogError(L"Spider panel %s: message 0x%X failed: %S", m_word.GetString(), message,
                             error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Spider panel %s: message 0x%X failed.", m_word.GetString(), message);
    }
    return 0;
}

// Called by the coalesced view with the dirty range, or at once by FlushView.
void COvLogPanel::UpdateView(int first, int last) {
    COvLogListCtrl* list = ReportList();
    if (!list)
        return;
    const int count = Rows().GetRowCount();
    // The count is set before any refresh, because a virtual list knows only the rows its count
    // covers.
    if (list->GetItemCount() != count)
        list->SetItemCount(count);
    if (count > 0 && first <= last) {
        // Clamps the range to rows that still exist: with 10 rows, a range of 8 to 14 refreshes 8
        // to 9.
        const int from = std::max(0, std::min(first, count - 1));
        const int to = std::max(from, std::min(last, count - 1));
        list->RefreshItems(from, to);
    }
    if (m_scrollToNewest && count > 0)
        list->EnsureVisible(count - 1);
}

std::vector<int> COvLogPanel::GetSelectedRows() const {
    std::vector<int> rows;
    COvLogListCtrl* list = ReportList();
    if (!list)
        return rows;
    // Starting at -1 includes row 0, and each search goes on after the last hit, so the rows come
    // out in ascending order.
    for (long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(item));
    return rows;
}

// Copies the texts through GetCell, so the file gets what the list shows, including rows scrolled
// out of sight.
CLogListExport::Rows COvLogPanel::AllRows() {
    CLogListExport::Rows rows;
    IListRows& source = Rows();
    for (int row = 0; row < source.GetRowCount(); ++row) {
        std::vector<CString> cells;
        for (size_t col = 0; col < m_columns.size(); ++col)
            cells.push_back(source.GetCell(row, static_cast<int>(col)));
        rows.push_back(std::move(cells));
    }
    return rows;
}

namespace {

// The Excel-readable form: class 1040, columns "COL%d" with the header texts and widths; nothing
// when the class is not registered.
int WriteExcelFile(const CString& path, const std::vector<CString>& titles, const std::vector<int>& widths,
                   const CLogListExport::Rows& rows) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1040) : nullptr;
    auto* excel = dynamic_cast<IAdoExcelFile*>(object);
    if (!excel) {
        // An object of another type is still owned here and must be deleted; deleting null does
        // nothing.
        delete object;
        return 0;
    }
    // Titles and widths must have the same length, since one index reads both.
    CArray<AdoExcel::_tagExcelColumn> columns;
    for (size_t col = 0; col < titles.size(); ++col) {
        AdoExcel::_tagExcelColumn column;
        column.strName.Format(L"COL%d", static_cast<int>(col));
        column.strTitle = titles[col];
        column.nWidth = widths[col];
        columns.Add(column);
    }
    int written = excel->BeginHtmlExport(path, columns);
    // Stops at the first record that fails.
    for (size_t row = 0; written && row < rows.size(); ++row) {
        COXObject record;
        for (size_t col = 0; col < rows[row].size(); ++col)
            record.SetValue(columns[static_cast<int>(col)].strName, rows[row][col]);
        written = excel->WriteHtmlRecord(&record);
    }
    // The export is ended even after a failure, and a failure to end it also makes the result 0.
    if (!excel->EndHtmlExport())
        written = 0;
    excel->Release();
    return written;
}

}  // namespace

// The extension picks the writer, and any other extension writes nothing. A cancelled dialog or an
// empty path returns before the rows are collected.
void COvLogPanel::SaveLogListToFile() {
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    CString path;
    if (!host || host->ChooseFileToSave(L"", CLogListExport::GetFileFilter(), L"", path) != 1 ||
        path.IsEmpty())
        return;
    const CString extension = CLogListExport::NormaliseSavePath(path);
    if (extension == L"txt") {
        if (CLogListExport::WriteTextFile(path, AllRows()))
            SpiderUi::OpenFile(path);
    } else if (extension == L"xls") {
        std::vector<CString> titles;
        std::vector<int> widths;
        for (size_t col = 0; col < m_columns.size(); ++col) {
            titles.push_back(Text(m_columns[col].textId, m_columns[col].text));
            widths.push_back(GetColumnWidth(static_cast<int>(col)));
        }
        if (WriteExcelFile(path, titles, widths, AllRows())) {
            SpiderUi::NoteWrittenFile(path);
            SpiderUi::OpenFile(path);
        }
    }
}

}  // namespace SpiderLogList
