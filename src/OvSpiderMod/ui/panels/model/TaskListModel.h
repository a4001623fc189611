// CTaskListModel: the rows of the gathering task list and the events its messages raise. Rows
// are searched from the bottom, so a site listed twice updates its newest row. GUI thread only:
// the crawler reaches it through posted messages.
#pragma once

#include <functional>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;

namespace SpiderLogList {

class CTaskListModel {
public:
    enum State { kWaiting = 0, kRunning = 1, kSucceeded = 2, kFailed = 3 };
    enum { kColumnCount = 6, kPurgeAbove = 500 };
    // The image of a site passed over as not due (site event 4); its row is kept until the site
    // is queued again, whose new row replaces it.
    enum { kNotDueImage = 4 };

    struct Row {
        int nSiteID = 0;
        int nState = kWaiting;
        int nImage = 0;
        CString cells[kColumnCount];
    };

    using EventSink = std::function<void(const wchar_t* param, COXObject& bag)>;

    // Called with the module parameter's name for every event.
    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }

    // Answers the new row's index.
    int AddTask(const COXObject& bag);
    void OnSiteStart(const COXObject& bag);
    void OnSiteEnd(const COXObject& bag);
    void OnSiteFailed(const COXObject& bag, int image);
    void RemoveFinishedTasks();
    void RemoveAll() { m_rows.clear(); }

    // One crawler message (0x2500-0x2507, 0x2509); takes and frees its payload. Answers 0. The
    // counts of 0x2509 go into the running row's last cell and raise "PAM_ONSPIDER_RUNCOUNTS".
    int HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CString GetCell(int row, int col) const;
    int GetImage(int row) const;
    int GetState(int row) const;
    int GetSiteID(int row) const;

private:
    int FindSiteRow(int siteId) const;
    void Raise(const wchar_t* param, COXObject& bag);

    std::vector<Row> m_rows;
    EventSink m_sink;
};

}  // namespace SpiderLogList
