/*
 * Defines four panels on top of COvLogPanel: the task log, the log of gathered URLs, the download
 * log and a picker for URLs. The constructors describe columns, buttons and images, and OnCreated
 * connects the model once the window exists. In the three logs it also registers the window
 * handle, through which messages arrive; OnListMessage passes them to the model and marks rows
 * dirty for the next UpdateView. The URL and download logs share their rows among all open panels,
 * so a change marks each of them, and the last panel to close clears the shared log.
 */
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExpSupport.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"

namespace SpiderLogList {

// Shared small images standing in for the row and button icons.
namespace images {
constexpr int kWaiting = 10, kRunning = 22, kDone = 4, kFailed = 3, kNotDue = 21, kSave = 20, kClear = 36,
              kBrowse = 35, kRedownload = 22;
}

// ---- task list

COvSpiderTaskPanel::COvSpiderTaskPanel() : COvLogPanel(L"SPIDERTASKLIST") {
    // The position in this list is the col number GetCell receives, so moving an entry means
    // changing the cell lookup too.
    SetColumns({{L"ID_SPIDERTASKLIST_TASKID", L"编码", 80},
                {L"ID_SPIDERTASKLIST_TASKNAME", L"名称", 210},
                {L"ID_SPIDERTASKLIST_ADDTIME", L"加入时间", 120},
                {L"ID_SPIDERTASKLIST_STARTTIME", L"开始采集时间", 120},
                {L"ID_SPIDERTASKLIST_DONETIME", L"完成采集时间", 120},
                {L"ID_SPIDERTASKLIST_RECORDCOUNT", L"采集信息条数", 120}});
    SetToolBar(L"ID_SPIDERTASKLIST_CAPTION", L"采集任务日志",
               {{0, kSaveLog, L"ID_SPIDERTASKLIST_SAVELOG", L"保存日志"},
                {0, 0, nullptr, nullptr},
                {1, kRemoveFinished, L"ID_SPIDERTASKLIST_CLEARLOG", L"移除完成"}},
               {images::kSave, images::kClear});
    // The order matters: a row's image number is a position in this list, so 2 shows kDone.
    // Inserting an entry in front shifts the icons of the rows.
    m_rowImageIndexes = {images::kWaiting, images::kRunning, images::kDone, images::kFailed, images::kNotDue};
    // Otherwise each view update would scroll to the last row and pull the user away from the task
    // being read.
    SetScrollToNewest(false);
}

// Only the panel that holds the registration clears it; a second panel closing must not cut off
// the one that receives the messages.
COvSpiderTaskPanel::~COvSpiderTaskPanel() {
    if (m_registered)
        SetSpiderTaskList(nullptr);
}

void COvSpiderTaskPanel::OnCreated() {
    m_registered = SetSpiderTaskList(GetSafeHwnd()) == 1;
    // The sink captures this and runs the actions configured under the named parameter in this
    // panel's own context, with the bag as their data.
    m_model.SetEventSink([this](const wchar_t* param, COXObject& bag) {
        Context().RunEventActions(GetSpiderModParam(param), bag);
    });
}

LRESULT COvSpiderTaskPanel::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Lets through the message range from RUNSTATUS to SHEETCHANGE except URLLOG, which belongs to
    // the URL log, and in addition RUNCOUNTS.
    if ((message < WM_SPIDER_RUNSTATUS || message > WM_SPIDER_SHEETCHANGE || message == WM_SPIDER_URLLOG) &&
        message != WM_SPIDER_RUNCOUNTS)
        return 0;
    m_model.HandleMessage(message, wParam, lParam);
    // Only these two messages ask for a redraw here; the others just reach the model.
    if (message == WM_SPIDER_SITEEVENT || message == WM_SPIDER_RUNCOUNTS)
        MarkDirty(-1, -1);
    return 0;
}

void COvSpiderTaskPanel::OnListCommand(int command) {
    if (command == kSaveLog) {
        SaveLogListToFile();
    } else if (command == kRemoveFinished) {
        m_model.RemoveFinishedTasks();
        // Removing tasks changes the row count, which the list takes over at the next view update.
        MarkDirty(-1, -1);
    }
}

// ---- gathered-URL log

COvSpiderLogPanel::COvSpiderLogPanel() : COvLogPanel(L"SPIDERURLLIST") {
    SetColumns({{L"ID_SPIDERURLLIST_DATATIEM", L"日志时间", 150},
                {L"ID_SPIDERURLLIST_URLADDR", L"链接地址", 220},
                {L"ID_SPIDERURLLIST_URLTITLE", L"链接标题", 200},
                {L"ID_SPIDERURLLIST_URLLEVEL", L"链接深度", 70, true},
                {L"ID_SPIDERURLLIST_RESULT", L"采集结果", 150}});
    SetToolBar(L"ID_SPIDERURLLIST_CAPTION", L"采集记录日志",
               {{0, kSaveLog, L"ID_SPIDERURLLIST_SAVELOG", L"保存日志"},
                {0, 0, nullptr, nullptr},
                {1, kClearLog, L"ID_SPIDERURLLIST_CLEARLOG", L"移除完成"},
                {0, 0, nullptr, nullptr},
                {2, kBrowse, L"ID_SPIDERURLLIST_BROWSEURL", L"浏览原文"}},
               {images::kSave, images::kClear, images::kBrowse});
    // Position 0 shows shared image 4 and position 1 shared image 3, the numbers also named kDone
    // and kFailed.
    m_rowImageIndexes = {4, 3};
}

namespace {

// The URL-log panels open, all showing the runs' log; only the registered one gets the messages.
std::vector<COvSpiderLogPanel*>& OpenURLLogPanels() {
    // The pointers do not own the panels: a panel enters itself in OnCreated and takes itself out
    // in its destructor. No lock is needed, as panels live on the GUI thread.
    static std::vector<COvSpiderLogPanel*> panels;
    return panels;
}

}  // namespace

COvSpiderLogPanel::~COvSpiderLogPanel() {
    std::vector<COvSpiderLogPanel*>& panels = OpenURLLogPanels();
    // The panel leaves the list before the test for empty, or the last panel would still find
    // itself there and the log would never be cleared. A panel whose Create failed was not in the
    // list, and nothing is erased.
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
    if (panels.empty())
        CURLLogModel::ClearRunsLog();
    if (m_registered)
        SetSpiderLogList(nullptr);
}

// Joins the shared log and the list of open panels before registering, so a message that arrives
// through the handle finds both ready. The final MarkDirty shows rows that were gathered before
// this panel opened.
void COvSpiderLogPanel::OnCreated() {
    m_model.SetMaxRows(CURLLogModel::ReadMaxRowsParam());
    m_model.ShareRunsLog();
    OpenURLLogPanels().push_back(this);
    m_registered = SetSpiderLogList(GetSafeHwnd()) == 1;
    MarkDirty(-1, -1);
}

LRESULT COvSpiderLogPanel::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SPIDER_URLLOG)
        return 0;
    // The count must be read before the model handles the message, because the difference tells
    // which rows are new. Going from 120 to 123 rows marks 120 to 122 in each open panel.
    const int before = m_model.GetRowCount();
    m_model.HandleMessage(wParam, lParam);
    const int after = m_model.GetRowCount();
    for (COvSpiderLogPanel* panel : OpenURLLogPanels())
        if (after <= before)
            panel->MarkDirty(-1, -1);  // the cap emptied the list
        else
            panel->MarkDirty(before, after - 1);
    return 0;
}

void COvSpiderLogPanel::OnListCommand(int command) {
    if (command == kSaveLog) {
        SaveLogListToFile();
    } else if (command == kClearLog) {
        // The rows are shared, so clearing them in one panel has to refresh the others as well.
        m_model.RemoveAll();
        for (COvSpiderLogPanel* panel : OpenURLLogPanels())
            panel->MarkDirty(-1, -1);
    } else if (command == kBrowse) {
        // Opens only the first selected row; column 1 is the link address.
        std::vector<int> rows = GetSelectedRows();
        if (!rows.empty())
            SpiderUi::OpenAddress(m_model.GetCell(rows.front(), 1));
    }
}

// ---- download log

COvDownloaderPanel::COvDownloaderPanel() : COvLogPanel(L"DOWNLOADLIST") {
    // The progress column is number 5, and both MakeListWindow and GetCell use that number. Moving
    // it or putting a column before it means changing both.
    SetColumns({{L"ID_DOWNLOADLIST_FILEURL", L"文件链接地址", 180},
                {L"ID_DOWNLOADLIST_SAVEPATH", L"保存地址", 150},
                {L"ID_DOWNLOADLIST_SHEETNAME", L"所属表单", 150},
                {L"ID_DOWNLOADLIST_RECORDCODE", L"所属记录", 100},
                {L"ID_DOWNLOADLIST_FILESIZE", L"文件大小", 100},
                {L"ID_DOWNLOADLIST_RESULT", L"下载进度", 100}});
    SetToolBar(L"ID_DOWNLOADLIST_CAPTION", L"资源下载日志",
               {{0, kRedownload, L"ID_DOWNLOADLIST_REDLOAD", L"重新下载"},
                {0, 0, nullptr, nullptr},
                {1, kSaveLog, L"ID_DOWNLOADLIST_SAVELOG", L"保存日志"},
                {0, 0, nullptr, nullptr},
                {2, kClearLog, L"ID_DOWNLOADLIST_CLEARLOG", L"移除完成"},
                {0, 0, nullptr, nullptr},
                {3, kBrowse, L"ID_DOWNLOADLIST_BROWSEURL", L"浏览原文"}},
               {images::kRedownload, images::kSave, images::kClear, images::kBrowse});
    m_rowImageIndexes = {images::kWaiting, 22, 3};
}

namespace {

// The download-log panels open, all showing the downloads' log; only the registered one gets the
// messages.
std::vector<COvDownloaderPanel*>& OpenDownloadPanels() {
    static std::vector<COvDownloaderPanel*> panels;
    return panels;
}

}  // namespace

// Undoes OnCreated: leaves the open panels, clears the shared log if it was the last one, and
// withdraws the handle from the downloader and the registration. A panel that was not registered
// returns early and leaves the other panel's handle in place.
COvDownloaderPanel::~COvDownloaderPanel() {
    std::vector<COvDownloaderPanel*>& panels = OpenDownloadPanels();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
    if (panels.empty())
        CDownloadLogModel::ClearRunsLog();
    if (!m_registered)
        return;
    if (COvWebDownloader* downloader = GetWebDownloader())
        downloader->SetDownloadLogWindow(nullptr);
    SetDownloaderList(nullptr);
}

void COvDownloaderPanel::OnCreated() {
    // Create has built or skipped the tool bar by now, so ToolBarShown gives the final answer.
    m_model.SetHasToolBar(ToolBarShown());
    m_model.SetEventSink([this](const wchar_t* param) {
        // This model's events carry no data, so the actions run with an empty bag.
        COXObject empty;
        Context().RunEventActions(GetSpiderModParam(param), empty);
    });
    m_model.ShareRunsLog();
    OpenDownloadPanels().push_back(this);
    m_registered = SetDownloaderList(GetSafeHwnd()) == 1;
    // Only the registered panel gives the downloader its handle, so a download message arrives at
    // one panel, which then refreshes them all.
    if (m_registered)
        if (COvWebDownloader* downloader = GetWebDownloader())
            downloader->SetDownloadLogWindow(GetSafeHwnd());
    MarkDirty(-1, -1);
}

// The list made here is not a COvLogListCtrl, so ReportList answers null in this panel. That is
// why GetSelectedRows, GetColumnWidth and UpdateView are overridden. m_view means the list control
// here, not the base class's private coalesced view of the same name.
wxWindow* COvDownloaderPanel::MakeListWindow() {
    m_view = new CDownloadListView(
        this, *this, [this](int row) { return m_model.GetProgress(row); }, RowBitmaps());
    for (size_t col = 0; col < m_columns.size(); ++col)
        m_view->AddColumn(ToWx(Text(m_columns[col].textId, m_columns[col].text)), m_columns[col].width,
                          col == 5);
    return m_view;
}

std::vector<int> COvDownloaderPanel::GetSelectedRows() const {
    return m_view ? m_view->GetSelectedRows() : std::vector<int>();
}

void COvDownloaderPanel::SelectRows(const std::vector<int>& rows) {
    if (m_view)
        m_view->SelectRows(rows);
}

// Asks the control for the width as the user has set it, and falls back to the SetColumns width
// while there is no control or column.
int COvDownloaderPanel::GetColumnWidth(int col) const {
    wxDataViewColumn* column = m_view ? m_view->GetColumn(static_cast<unsigned int>(col)) : nullptr;
    return column ? column->GetWidth() : m_columns.at(static_cast<size_t>(col)).width;
}

// In column 5 a progress of 0 or more becomes text, so 42 gives "完成:42.00%"; this is also what the
// export writes for the drawn bar. A negative progress means no bar, and the model's own text is
// used. The format comes from the language texts, so a translation must keep exactly one
// floating-point placeholder.
CString COvDownloaderPanel::GetCell(int row, int col) const {
    const int progress = col == 5 ? m_model.GetProgress(row) : -1;
    if (progress >= 0)
        return CString(FormatText(LookupLanguageText(L"ID_DOWNLOADLIST_DONEPERCENT", L"完成:%.2f%%",
                                                     L"SPIDERCLIENT_DOWNLOADLIST")
                                      .GetString(),
                                  static_cast<double>(progress))
                           .c_str());
    return m_model.GetCell(row, col);
}

LRESULT COvDownloaderPanel::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SPIDER_DOWNLOADLOG)
        return 0;
    m_model.HandleDownloadLog(wParam, lParam);
    // Marks all rows without working out which download changed, in each open panel because the
    // log is shared.
    for (COvDownloaderPanel* panel : OpenDownloadPanels())
        panel->MarkDirty(-1, -1);
    return 0;
}

// The dirty range is ignored, since UpdateRows redraws the rows shown. An empty model caption
// leaves the caption from the constructor in place.
void COvDownloaderPanel::UpdateView(int first, int last) {
    (void)first, (void)last;
    if (!m_model.GetCaption().IsEmpty())
        SetCaptionText(m_model.GetCaption());
    if (m_view)
        m_view->UpdateRows(m_model.GetRowCount());
}

void COvDownloaderPanel::OnListCommand(int command) {
    switch (command) {
        case kRedownload:
            RedownloadSelected();
            break;
        case kSaveLog:
            SaveLogListToFile();
            break;
        case kClearLog:
            // Clears the log shared by the open panels, hence the loop that marks each of them.
            m_model.RemoveAll();
            for (COvDownloaderPanel* panel : OpenDownloadPanels())
                panel->MarkDirty(-1, -1);
            break;
        case kBrowse:
            BrowseSource();
            break;
        default:
            break;
    }
}

void COvDownloaderPanel::RedownloadSelected() {
    COvWebDownloader* downloader = GetWebDownloader();
    if (!downloader)
        return;
    for (int row : GetSelectedRows()) {
        const long long id = m_model.GetAttID(row);
        // The id is narrowed to int below, so only 1 to 0x7FFFFFFF passes; 0x80000000 would turn
        // negative. Rows outside that range are skipped and the rest of the selection goes on.
        if (id <= 0 || id > 0x7FFFFFFF)
            continue;
        std::unique_ptr<SpiderObjects::CSpiderAttachment> attachment =
            spidermod_exp::ReadStoredAttachment(static_cast<int>(id), L"RedownloadSelected");
        // An attachment that could not be read is passed over. The downloader gets a borrowed
        // pointer: the object is destroyed at the end of this pass of the loop.
        if (attachment)
            downloader->AddDownloadAttachment(attachment.get());
    }
}

// Opens the page that referred to the file, not the file's own address, and only for the first
// selected row. Without a selection, a usable id, a stored attachment or a referring address
// nothing happens.
void COvDownloaderPanel::BrowseSource() {
    std::vector<int> rows = GetSelectedRows();
    if (rows.empty())
        return;
    const long long id = m_model.GetAttID(rows.front());
    if (id <= 0 || id > 0x7FFFFFFF)
        return;
    std::unique_ptr<SpiderObjects::CSpiderAttachment> attachment =
        spidermod_exp::ReadStoredAttachment(static_cast<int>(id), L"BrowseSource");
    if (attachment && !attachment->GetRefererURL().IsEmpty())
        SpiderUi::OpenAddress(attachment->GetRefererURL());
}

// ---- URL picker

COvSelectURLPanel::COvSelectURLPanel() : COvLogPanel(L"SELECTURLLIST") {
    SetColumns({{L"ID_SELECTURLLIST_SELECTURLTITLE", L"链接标题", 250},
                {L"ID_SELECTURLLIST_SELECTURLADDR", L"链接地址", 200}});
    // The leading separator sets the buttons apart from the keyword box, which AddToolControls
    // puts in front of them. Image -1 makes a button with text only.
    SetToolBar(L"ID_SELECTURLLIST_CAPTION", L"选择链接地址",
               {{0, 0, nullptr, nullptr},
                {-1, kSelectAll, L"ID_SELECTURLLIST_SELECTALLURL", L"全选"},
                {-1, kUnselectAll, L"ID_SELECTURLLIST_UNSELECTALLURL", L"反选"},
                {0, 0, nullptr, nullptr},
                {0, kBrowse, L"ID_SELECTURLLIST_BROWSEURL", L"浏览原文"}},
               {images::kBrowse});
    m_rowImageIndexes = {21};
    // Keeps the list at its start when it opens and after each filter or check, instead of jumping
    // to the last address.
    SetScrollToNewest(false);
}

wxWindow* COvSelectURLPanel::MakeListWindow() {
    wxWindow* window = COvLogPanel::MakeListWindow();
    auto* list = dynamic_cast<COvLogListCtrl*>(window);
    // The base class makes the list without check boxes, so they are switched on here. A virtual
    // list stores no check state: it asks the model through OnGetItemIsChecked, and the two events
    // below carry the user's clicks back to the model.
    list->EnableCheckBoxes(true);
    list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& event) { OnChecked(event, true); });
    list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& event) { OnChecked(event, false); });
    list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { ShowMenu(); });
    return window;
}

void COvSelectURLPanel::AddToolControls(wxToolBar* toolBar) {
    auto* label =
        new wxStaticText(toolBar, wxID_ANY, ToWx(Text(L"ID_SELECTURLLIST_FILTERTITLE", L"过滤关键字:")),
                         wxDefaultPosition, wxSize(100, -1), wxALIGN_RIGHT);
    toolBar->AddControl(label);
    // Without wxTE_PROCESS_ENTER the box would not send wxEVT_TEXT_ENTER, and typing a keyword and
    // pressing Enter would do nothing.
    m_keywords = new wxComboBox(toolBar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(150, -1), 0, nullptr,
                                wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER);
    SpiderUi::SetResourceId(m_keywords, kKeywordBox);
    // Enter and a choice from the drop-down take the same way through WindowProc, so an exception
    // while filtering is caught and logged there.
    m_keywords->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { WindowProc(kKeywordBox, 0, 0); });
    m_keywords->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { WindowProc(kKeywordBox, 0, 0); });
    toolBar->AddControl(m_keywords);
}

void COvSelectURLPanel::OnCreated() {
    ISysActInstContext* context = Context().GetContext();
    // The addresses come from the panel's context; without one the list stays empty.
    if (context)
        m_model.FillURLs(context->GetParam(L"PAM_TOSELECTURLADDR", 1),
                         context->GetParam(L"PAM_TOSELECTURLTITLE", 1),
                         context->GetIntParam(L"PAM_TOSELECTURLACTION", 1));
    MarkDirty(-1, -1);
    // Shows the first rows at once instead of waiting for the timer.
    FlushView();
}

CString COvSelectURLPanel::GetCell(int row, int col) const {
    // The row is not checked here, so callers must pass one below GetRowCount, as OnGetItemText
    // and AllRows do.
    const CSelectURLModel::Row& item = m_model.GetRow(row);
    return col == 0 ? item.strTitle : col == 1 ? item.strURL : CString();
}

// Does nothing when the tool bar was not built, because the keyword box exists only inside it.
void COvSelectURLPanel::FilterByKeywords() {
    if (!m_keywords)
        return;
    m_model.FilterByKeywords(FromWx(m_keywords->GetValue()));
    // The typed text is saved before entries are added and put back afterwards, so the box still
    // shows what was filtered by. SetValue raises neither of the two events bound in
    // AddToolControls, so this does not filter again.
    const wxString typed = m_keywords->GetValue();
    // Adds only entries the box lacks. The search is case-sensitive, so "News" and "news" both get
    // a place.
    for (const CString& item : m_model.GetComboItems())
        if (m_keywords->FindString(ToWx(item), true) == wxNOT_FOUND)
            m_keywords->Append(ToWx(item));
    m_keywords->SetValue(typed);
    MarkDirty(-1, -1);
}

void COvSelectURLPanel::OnChecked(wxListEvent& event, bool checked) {
    const long row = event.GetIndex();
    // The list may lag behind a filtered model, so the row is checked before its state is stored.
    if (row >= 0 && row < m_model.GetRowCount())
        m_model.SetChecked(static_cast<int>(row), checked);
    MarkDirty(static_cast<int>(row), static_cast<int>(row));
}

// Uses the same command ids as the tool bar. The choice reaches OnListCommand through the
// wxEVT_MENU binding made in Create. PopupMenu returns only when the menu is closed, so a local
// menu is enough.
void COvSelectURLPanel::ShowMenu() {
    wxMenu menu;
    menu.Append(kSelectAll, ToWx(Text(L"ID_SPIDERCLIENT_SELECTALLURL", L"全部选择")));
    menu.Append(kUnselectAll, ToWx(Text(L"ID_SPIDERCLIENT_UNSELECTALLURL", L"全部不选")));
    PopupMenu(&menu);
}

LRESULT COvSelectURLPanel::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    // A message taken as a value message ends here with 0. Of the rest, those in the private range
    // answer 1 and others 0.
    if (HandleValueMessage(message, lParam))
        return 0;
    if (message == kKeywordBox)
        FilterByKeywords();
    return message >= kFirstPrivateMessage && message <= kLastPrivateMessage ? 1 : 0;
}

void COvSelectURLPanel::OnListCommand(int command) {
    if (command == kSelectAll || command == kUnselectAll) {
        // One call serves both commands: the comparison gives true for select all and false for
        // unselect all.
        m_model.CheckAll(command == kSelectAll);
        MarkDirty(-1, -1);
    } else if (command == kBrowse) {
        // Goes by the highlighted row, not by the check marks, and skips an empty address.
        std::vector<int> rows = GetSelectedRows();
        if (!rows.empty() && !m_model.GetRow(rows.front()).strURL.IsEmpty())
            SpiderUi::OpenAddress(m_model.GetRow(rows.front()).strURL);
    }
}

}  // namespace SpiderLogList
