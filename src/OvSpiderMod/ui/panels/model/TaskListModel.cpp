/*
 * Turns the crawler's posted messages into the rows of the task list and into named events for a
 * sink. HandleMessage takes over the payload, updates the row concerned and then raises the event,
 * so a sink that looks at the model sees the new state. A site's row is added when it is queued,
 * marked running at its start, and closed by an end or a failure. Messages name a site by its id,
 * and an event is raised even when no row matches it.
 */
#include "OvSpiderMod/ui/panels/model/TaskListModel.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"

namespace SpiderLogList {
namespace {

// A run's status text for the status bar, which it overwrites: while the communication server
// cannot be reached the text says so, or the outage's note would be gone at the next count.
CString WithServerState(const CString& text) {
    if (!OXRemoteServerAway())
        return text;
    return text + L" - " +
           LookupLanguageText(L"ID_REMOTE_NOSERVERANSWER", L"通信服务器没有应答", L"APPCOMCLIENT");
}

CString Now() {
    return COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
}

// A missing key and a blank value both give the default, so callers choose one that cannot be
// taken for real data where that matters; " 12 " gives 12.
int IntOf(const COXObject& bag, const wchar_t* key, int defaultValue) {
    CString text;
    if (!bag.Lookup(key, text))
        return defaultValue;
    text.Trim();
    return text.IsEmpty() ? defaultValue : COXStringHelper::ParseINT(text);
}

}  // namespace

// The sink gets the bag by reference and only for the length of the call: message bags are freed
// when their case ends, so a sink has to copy what it wants to keep.
void CTaskListModel::Raise(const wchar_t* param, COXObject& bag) {
    if (m_sink)
        m_sink(param, bag);
}

// A site can have several rows, say a finished run and a newly queued one; the search from the
// bottom picks the lowest. A message without a site id looks for 0, and so matches a row that was
// also added without one.
int CTaskListModel::FindSiteRow(int siteId) const {
    for (int row = GetRowCount() - 1; row >= 0; --row)
        if (m_rows[static_cast<size_t>(row)].nSiteID == siteId)
            return row;
    return -1;
}

int CTaskListModel::AddTask(const COXObject& bag) {
    // Old results are dropped only when the list has grown past the limit, and before the insert
    // position is worked out, since removing rows shifts the indexes.
    if (GetRowCount() > kPurgeAbove)
        RemoveFinishedTasks();
    // A site queued again, as by each tick of the due-site timer, takes the place of its row
    // that said it was not due: one such row a site, never one a tick.
    const int siteId = IntOf(bag, L"PAM_SPIDERSITE_SITEID", 0);
    std::erase_if(m_rows,
                  [siteId](const Row& row) { return row.nSiteID == siteId && row.nImage == kNotDueImage; });
    int at = GetRowCount();
    // A site to be put first goes directly behind the lowest running row: with finished, running,
    // waiting, waiting it is inserted at 2. When nothing is running it goes to the end like any
    // other.
    if (IntOf(bag, L"PAM_SPIDERSITE_ADDHEADER", 0) != 0) {
        for (int row = GetRowCount() - 1; row >= 0; --row)
            if (m_rows[static_cast<size_t>(row)].nState == kRunning) {
                at = row + 1;
                break;
            }
    }
    Row added;
    added.nSiteID = siteId;
    added.cells[0] = bag.GetValue(L"PAM_SPIDERSITE_SITECODE");
    added.cells[1] = bag.GetValue(L"PAM_SPIDERSITE_SITENAME");
    added.cells[2] = Now();
    // State and image keep the defaults of Row; only the start message marks the row as running.
    m_rows.insert(m_rows.begin() + at, std::move(added));
    // The sink takes a changeable bag, so it gets a copy and the caller's stays untouched. The
    // other site events do the same.
    COXObject event(bag);
    Raise(L"PAM_ONSPIDER_ADDNEWTASK", event);
    return at;
}

void CTaskListModel::OnSiteStart(const COXObject& bag) {
    int row = FindSiteRow(IntOf(bag, L"PAM_SPIDERSITE_SITEID", 0));
    if (row >= 0) {
        Row& found = m_rows[static_cast<size_t>(row)];
        // This state is what AddTask looks for to place an urgent site, and what the run counts
        // look for to find their row.
        found.nState = kRunning;
        found.cells[3] = Now();
        found.nImage = 1;
    }
    COXObject event(bag);
    Raise(L"PAM_ONSPIDER_SITESTART", event);
}

void CTaskListModel::OnSiteEnd(const COXObject& bag) {
    CString result = bag.GetValue(L"PAM_SPIDERSITE_RESULT");
    result.Trim();
    // Anything but blank, "0" or "false" in any case counts as success, so "1" and "true" both
    // pass. A missing result is a failure.
    const bool succeeded = !result.IsEmpty() && result != L"0" && result.CompareNoCase(L"false") != 0;
    CString error = bag.GetValue(L"PAM_SPIDERSITE_ERROR");
    const int count = IntOf(bag, L"PAM_SPIDERSITE_CHANGECOUNT", 0);
    // A failure without a message shows the change count instead, so the result cell is not left
    // blank.
    if (error.IsEmpty())
        error = COXStringHelper::toString(count);
    int row = FindSiteRow(IntOf(bag, L"PAM_SPIDERSITE_SITEID", 0));
    if (row >= 0) {
        Row& found = m_rows[static_cast<size_t>(row)];
        // The end time is written for success and failure alike; the start time in cell 3 stays as
        // OnSiteStart set it.
        found.cells[4] = Now();
        if (succeeded) {
            found.nState = kSucceeded;
            // A run that stored nothing says so rather than showing 0.
            found.cells[5] = count > 0
                                 ? COXStringHelper::toString(count)
                                 : LookupLanguageText(L"ID_SPIDERTASKLIST_NOTHINGNEW", L"没有发现新的信息",
                                                      L"SPIDERCLIENT_SPIDERTASKLIST");
            found.nImage = 2;
        } else {
            found.nState = kFailed;
            found.cells[5] = error;
            found.nImage = 3;
        }
    }
    COXObject event(bag);
    Raise(L"PAM_ONSPIDER_SITEEND", event);
}

// Serves both real failures and sites that were not due; the image tells them apart. Both get the
// failed state, so RemoveFinishedTasks clears either kind.
void CTaskListModel::OnSiteFailed(const COXObject& bag, int image) {
    int row = FindSiteRow(IntOf(bag, L"PAM_SPIDERSITE_SITEID", 0));
    if (row >= 0) {
        Row& found = m_rows[static_cast<size_t>(row)];
        found.nState = kFailed;
        found.cells[3] = Now();
        // Start and end get the same stamp, copied rather than read again so that the two cannot
        // differ by a second.
        found.cells[4] = found.cells[3];
        found.cells[5] = bag.GetValue(L"PAM_SPIDERSITE_ERROR");
        // A site not due says when it is.
        const CString next = bag.GetValue(L"PAM_SPIDERSITE_NEXTTIME");
        // The time is appended to the error text, so the cell reads as the reason followed by when
        // the site is next due.
        if (image == kNotDueImage && !next.IsEmpty())
            found.cells[5] +=
                CString(FormatText(LookupLanguageText(L"ID_SPIDEHTTPCLIENT_NEXTDUETIME", L",下次采集时间:%s",
                                                      L"SPIDERCLIENT_SPIDEHTTPCLIENT")
                                       .GetString(),
                                   next));
        found.nImage = image;
    }
    COXObject event(bag);
    Raise(L"PAM_ONSPIDER_SITEFAILED", event);
}

void CTaskListModel::RemoveFinishedTasks() {
    // Queued and running rows stay, whatever their age, so the list can remain above the purge
    // limit while many sites wait.
    std::erase_if(m_rows, [](const Row& row) { return row.nState == kSucceeded || row.nState == kFailed; });
}

int CTaskListModel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // In most messages lParam is a pointer, and null leaves nothing to handle or free. The two
    // exceptions carry plain numbers there, where 0 is a valid count.
    if (!lParam && msg != WM_SPIDER_THREADCOUNT && msg != WM_SPIDER_PROGRESS)
        return 0;
    switch (msg) {
        case WM_SPIDER_RUNSTATUS: {
            // Ownership is taken before anything else, so the payload is freed even if a sink
            // throws. The other pointer cases follow the same pattern.
            std::unique_ptr<COXObject> bag(reinterpret_cast<COXObject*>(lParam));
            // The default of -1 matches neither test below, so a bag without a status raises no
            // event.
            const int status = IntOf(*bag, L"SPIDER_RUNSTATUS", -1);
            if (status == 3)
                Raise(L"PAM_ONSPIDER_START", *bag);
            else if (status == 0)
                Raise(L"PAM_ONSPIDER_STOP", *bag);
            break;
        }
        case WM_SPIDER_SITEEVENT: {
            std::unique_ptr<COXObject> bag(reinterpret_cast<COXObject*>(lParam));
            // wParam selects the step in the site's life; an unknown value changes nothing, but
            // the bag is still freed.
            switch (static_cast<int>(wParam)) {
                case 0:
                    AddTask(*bag);
                    break;
                case 1:
                    OnSiteStart(*bag);
                    break;
                case 2:
                    OnSiteEnd(*bag);
                    break;
                case 3:
                    OnSiteFailed(*bag, 3);
                    break;
                case 4:
                    OnSiteFailed(*bag, kNotDueImage);
                    break;
                default:
                    break;
            }
            break;
        }
        case WM_SPIDER_STATUSTEXT: {
            std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
            COXObject bag;
            bag.SetValue(L"PAM_SPIDERSTATUSTEXT", *text);
            Raise(L"PAM_ONSPIDER_URLSTATUS", bag);
            break;
        }
        case WM_SPIDER_THREADCOUNT: {
            // The number travels in lParam itself, so there is no payload to free.
            const int count = static_cast<int>(lParam);
            COXObject bag;
            bag.SetParamValue(L"PAM_SPIDERTHREADCOUNT", count);
            bag.SetValue(L"PAM_SPIDERSTATUSTEXT",
                         CString(FormatText(LookupLanguageText(L"ID_SPIDERTASKLIST_THREADCOUNT",
                                                               L"采集线程:%d", L"SPIDERCLIENT_SPIDERTASKLIST")
                                                .GetString(),
                                            count)));
            Raise(L"PAM_ONSPIDER_THREADCHANGE", bag);
            break;
        }
        case WM_SPIDER_PROGRESS: {
            // Both numbers are in the message, done in wParam and total in lParam; 3 and 10 give
            // "采集进度:3/10".
            const int done = static_cast<int>(wParam);
            const int total = static_cast<int>(lParam);
            COXObject bag;
            bag.SetParamValue(L"PAM_SPIDERURLCOUNT", done);
            bag.SetParamValue(L"PAM_URLSTOTALCOUNT", total);
            bag.SetValue(L"PAM_SPIDERSTATUSTEXT",
                         WithServerState(CString(
                             FormatText(LookupLanguageText(L"ID_SPIDERTASKLIST_PROGRESS", L"采集进度:%d/%d",
                                                           L"SPIDERCLIENT_SPIDERTASKLIST")
                                            .GetString(),
                                        done, total))));
            Raise(L"PAM_ONSPIDER_PROPGRESSCHG", bag);
            break;
        }
        case WM_SPIDER_RUNCOUNTS: {
            std::unique_ptr<COXObject> bag(reinterpret_cast<COXObject*>(lParam));
            // The arguments follow the order of the placeholders: 3, 10, 25 and 1 read as 3 of 10
            // pages, 25 records, 1 failed page. A translation has to keep that order.
            const CString text(
                FormatText(LookupLanguageText(L"ID_SPIDERTASKLIST_RUNCOUNTS",
                                              L"采集进度:%d/%d,已采集%d条记录,失败%d个页面",
                                              L"SPIDERCLIENT_SPIDERTASKLIST")
                               .GetString(),
                           IntOf(*bag, L"PAM_SPIDERURLCOUNT", 0), IntOf(*bag, L"PAM_URLSTOTALCOUNT", 0),
                           IntOf(*bag, L"PAM_SPIDERRECORDCOUNT", 0), IntOf(*bag, L"PAM_SPIDERFAILCOUNT", 0)));
            // The running site's row shows the counts until the site ends.
            for (int row = GetRowCount() - 1; row >= 0; --row)
                if (m_rows[static_cast<size_t>(row)].nState == kRunning) {
                    // The message is not matched by site id; the lowest running row gets the text.
                    // OnSiteEnd or OnSiteFailed later overwrites the same cell with the result.
                    m_rows[static_cast<size_t>(row)].cells[5] = text;
                    break;
                }
            // Only the event's text gets the note about the server; the row above keeps the bare
            // counts.
            bag->SetAt(L"PAM_SPIDERSTATUSTEXT", WithServerState(text).GetString());
            Raise(L"PAM_ONSPIDER_RUNCOUNTS", *bag);
            break;
        }
        case WM_SPIDER_NEWRECORD: {
            std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
            COXObject record;
            // The payload is the record's XML. The event carries it both whole, as one value, and
            // unpacked, so a sink can read single fields without parsing.
            record.FromXML(*text);
            COXObject bag;
            bag.SetValue(L"PAM_RESINSTPROPS", *text);
            // The record id arrives in wParam and is widened to match the 64-bit format.
            bag.SetValue(L"PAM_RESINSTID", CString(FormatText(L"%I64d", static_cast<long long>(wParam))));
            bag.Append(record);
            Raise(L"PAM_ONSPIDER_NEWRECORD", bag);
            break;
        }
        case WM_SPIDER_SHEETCHANGE: {
            std::unique_ptr<COXObject> bag(reinterpret_cast<COXObject*>(lParam));
            Raise(L"PAM_ONSPIDER_SHEETCHANGE", *bag);
            break;
        }
        default:
            // A message not handled here still owns its payload, so it goes to the common release
            // function instead of being dropped.
            ReleaseSpiderMessage(msg, wParam, lParam);
            break;
    }
    return 0;
}

CString CTaskListModel::GetCell(int row, int col) const {
    // An index outside the rows or columns gives empty text, so a list that asks for a row just
    // removed gets a blank and no access past the end.
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= kColumnCount)
        return CString();
    return m_rows[static_cast<size_t>(row)].cells[col];
}

int CTaskListModel::GetImage(int row) const {
    // -1 stands for no such row, here and in GetState.
    return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].nImage : -1;
}

int CTaskListModel::GetState(int row) const {
    return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].nState : -1;
}

int CTaskListModel::GetSiteID(int row) const {
    // Answers 0 outside the range, which is also the id of a row whose message named no site.
    return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].nSiteID : 0;
}

}  // namespace SpiderLogList
