// The gathering panels over COvLogPanel: the task list (COvSpiderTaskPanel), the gathered-URL log
// (COvSpiderLogPanel), the download log (COvDownloaderPanel) and the URL picker
// (COvSelectURLPanel). The first three register their handle with the module as the window the
// crawler (or the downloader) posts to, only when none is registered, and clear it when they go.
// GUI thread only.
#pragma once

#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/panels/DownloadListView.h"
#include "OvSpiderMod/ui/panels/OvLogListCtrl.h"
#include "OvSpiderMod/ui/panels/model/DownloadLogModel.h"
#include "OvSpiderMod/ui/panels/model/SelectURLModel.h"
#include "OvSpiderMod/ui/panels/model/TaskListModel.h"
#include "OvSpiderMod/ui/panels/model/URLLogModel.h"

class wxComboBox;
class wxListEvent;

namespace SpiderLogList {

// The panel serves as its own row source: Rows() hands the base this object, and the private
// IListRows answers below read m_model. What the list shows therefore changes only when the model
// does.
class COvSpiderTaskPanel : public COvLogPanel, private IListRows {
public:
    enum { kSaveLog = 9497, kRemoveFinished = 9504 };
    COvSpiderTaskPanel();
    ~COvSpiderTaskPanel() override;
    const CTaskListModel& GetModel() const { return m_model; }
    // Reports whether this panel holds the module's slot. With two task panels open, the second
    // finds the slot taken and stays unregistered, so the posted messages go to the first.
    bool IsRegistered() const { return m_registered; }

protected:
    bool HonoursHideToolBar() const override { return true; }
    IListRows& Rows() override { return *this; }
    void OnCreated() override;
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnListCommand(int command) override;

private:
    // The row answers are private because they are meant to be reached through IListRows, which
    // only the panel itself can hand out.
    int GetRowCount() const override { return m_model.GetRowCount(); }
    CString GetCell(int row, int col) const override { return m_model.GetCell(row, col); }
    int GetImage(int row) const override { return m_model.GetImage(row); }

    CTaskListModel m_model;
    bool m_registered = false;
};

// Built like the task panel, with a CURLLogModel behind it: the model holds the rows, and the
// panel passes its answers on to the list.
class COvSpiderLogPanel : public COvLogPanel, private IListRows {
public:
    enum { kSaveLog = 9494, kClearLog = 9495, kBrowse = 9496 };
    COvSpiderLogPanel();
    ~COvSpiderLogPanel() override;
    const CURLLogModel& GetModel() const { return m_model; }
    bool IsRegistered() const { return m_registered; }

protected:
    bool HonoursHideToolBar() const override { return true; }
    IListRows& Rows() override { return *this; }
    void OnCreated() override;
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnListCommand(int command) override;

private:
    int GetRowCount() const override { return m_model.GetRowCount(); }
    CString GetCell(int row, int col) const override { return m_model.GetCell(row, col); }
    int GetImage(int row) const override { return m_model.GetImage(row); }

    CURLLogModel m_model;
    bool m_registered = false;
};

// Unlike the two panels above, it supplies its own list window and overrides the selection, column
// width and view update calls of the base, since its rows carry a progress value that plain cell
// text does not show.
class COvDownloaderPanel : public COvLogPanel, private IListRows {
public:
    enum { kRedownload = 9490, kSaveLog = 9491, kClearLog = 9492, kBrowse = 9493 };
    COvDownloaderPanel();
    ~COvDownloaderPanel() override;
    const CDownloadLogModel& GetModel() const { return m_model; }
    bool IsRegistered() const { return m_registered; }

protected:
    IListRows& Rows() override { return *this; }
    wxWindow* MakeListWindow() override;
    void OnCreated() override;
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnListCommand(int command) override;
    void UpdateView(int first, int last) override;

public:
    std::vector<int> GetSelectedRows() const override;
    int GetColumnWidth(int col) const override;
    // Selects the rows (tests, and a re-download asked by an act).
    void SelectRows(const std::vector<int>& rows);

private:
private:
    int GetRowCount() const override { return m_model.GetRowCount(); }
    // Not a plain pass-through to the model as in the panels above, so look in its body before
    // relying on the text being the model's cell.
    CString GetCell(int row, int col) const override;
    int GetImage(int row) const override { return m_model.GetImage(row); }
    void RedownloadSelected();
    void BrowseSource();

    CDownloadLogModel m_model;
    // Starts null, so code that can run before the list window is made has to test it. The typed
    // pointer gives access to what the general list window does not offer.
    CDownloadListView* m_view = nullptr;
    bool m_registered = false;
};

// IInPlaceValue is a public base, so other code can use the panel as a value source, while
// IListRows stays private to the list.
class COvSelectURLPanel : public COvLogPanel, private IListRows, public SpiderUi::IInPlaceValue {
public:
    enum { kSelectAll = 2305, kUnselectAll = 2306, kBrowse = 2307, kKeywordBox = 1289 };
    COvSelectURLPanel();
    const CSelectURLModel& GetModel() const { return m_model; }
    wxComboBox* GetKeywordBox() const { return m_keywords; }
    // Runs the filter with the keyword box's text (Enter and a choice in the box do this).
    void FilterByKeywords();

    // The value is built from the ticks at the moment of the call; nothing is cached, so a later
    // tick needs a new call.
    CString GetInPlaceValue() override { return m_model.GetSelectedURLs(); }
    // Does nothing on purpose of the interface only: a reset leaves rows and ticks as they are.
    void ResetInPlaceValue() override {}

protected:
    IListRows& Rows() override { return *this; }
    wxWindow* MakeListWindow() override;
    void AddToolControls(wxToolBar* toolBar) override;
    void OnCreated() override;
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnListCommand(int command) override;

private:
    int GetRowCount() const override { return m_model.GetRowCount(); }
    CString GetCell(int row, int col) const override;
    // Every row has image 0; the comma expression merely uses up the parameter.
    int GetImage(int row) const override { return (void)row, 0; }
    // Bold follows the tick, so a changed tick alters both the box and the font of its row.
    bool IsBold(int row) const override { return m_model.IsChecked(row); }
    bool IsChecked(int row) const override { return m_model.IsChecked(row); }
    void OnChecked(wxListEvent& event, bool checked);
    void ShowMenu();

    CSelectURLModel m_model;
    wxComboBox* m_keywords = nullptr;
};

}  // namespace SpiderLogList
