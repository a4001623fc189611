// Where and in what order the client's notifications run: off the caller's thread at the lowest
// priority (a few nice steps below the process, not the idle 19) for blocking and asynchronous
// calls, the order of an asynchronous page with a META refresh, of a download and of an upload,
// with their completion and failure notifications, and pages started from notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/ThreadPriority.h"
#include "common/AppLogCapture.h"
#include "common/ScratchFolder.h"

#include "FixtureServer.h"
#include "NetTestSupport.h"

namespace {

// Members are destroyed in reverse order, so client goes first and the server is still there while
// the client winds down. Keep server declared above client.
class HttpAsync : public ::testing::Test {
protected:
    FixtureServer server;
    RecordingClient client;

    CURLItem Item(const std::string& path) {
        CURLItem item;
        item.m_strURL = Wide(server.Url(path));
        return item;
    }
    std::string Url(const std::string& path) const { return server.Url(path); }
};

TEST_F(HttpAsync, NotificationsRunOffTheCallerAtTheLowestPriority) {
    const int callerNice = ThreadNice();
    // The rows expect the notifications at a weaker priority than the caller's; a caller already
    // at 19, the weakest nice value, would leave no room for a difference.
    ASSERT_LT(callerNice, 19) << "the test needs a caller above the lowest priority";
    const std::thread::id caller = std::this_thread::get_id();
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* last;  // the notification that ends the call's notifications
    } rows[] = {
        {"blocking page",
         [&] {
             CString url = Wide(Url("/page")), html;
             EXPECT_EQ(client.GetHtmlFromUrl(url, html), 1);
         },
         "HttpClientOperateStatus"},
        {"blocking call of a stopped client",
         [&] {
             // A stopped client refuses the page with 0 but still notifies, and that notification
             // has to obey the same thread and priority rule. The client is started again before
             // the row ends, because the rows after it share it and expect 1.
             client.StopHttpClient();
             CString url = Wide(Url("/page")), html;
             EXPECT_EQ(client.GetHtmlFromUrl(url, html), 0);
             client.StartHttpClient();
         },
         "HttpClientOperateStatus"},
        {"asynchronous page", [&] { EXPECT_EQ(client.GetHtmlFromUrlEx(Item("/page")), 1); },
         "HttpClientIdle"},
        {"asynchronous work", [&] { EXPECT_EQ(client.DoSomeUndefOperater(Item("/page")), 1); },
         "UndefineOperater"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both blocking rows wait for the same notification name, so a note left over from the row
        // before could satisfy the wait and be checked in place of the new ones.
        client.ClearNotes();
        row.call();
        ASSERT_TRUE(client.WaitForNote(row.last));
        // The call must not leave its lowered priority behind on the thread that made it, which
        // matters most for the blocking rows.
        EXPECT_EQ(ThreadNice(), callerNice);
        for (const RecordingClient::Note& note : client.Notes()) {
            SCOPED_TRACE(note.what);
            EXPECT_NE(note.thread, caller);
            EXPECT_EQ(note.nice, LowestPriorityThreadNice());
        }
    }
}

TEST_F(HttpAsync, PageWithMetaRefreshNotifiesInOrder) {
    CURLItem item = Item("/refresh-after-post");
    item.m_nTaskID = 7;
    ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
    ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
    // The count changes once at the start and once near the end although two pages are fetched:
    // the refresh target belongs to the same job. The list comes to 1 + 2 * 7 + 3 = 18 lines.
    std::vector<std::string> expected = {"HttpClientCountChange"};
    // Both addresses go through the same seven steps, so the proxy is asked for again before the
    // refresh target is requested. No completion is expected between them: the first page is not
    // handed out by itself.
    for (const char* path : {"/refresh-after-post", "/landing"}) {
        const std::string url = Url(path);
        for (const std::string& line : std::vector<std::string>{
                 "GetHttpProxyItem", "HttpClientOperateStatus:正在连接到127.0.0.1",
                 "HttpClientOperateStatus:正在向127.0.0.1请求" + std::string(path), "ReceiveHttpResponse",
                 "HttpClientOperateStatus:开始读取" + url + "的数据",
                 "HttpClientOperateStatus:正在读取" + url + "的数据",
                 "HttpClientOperateStatus:已完成读取" + url + "的数据"})
            expected.push_back(line);
    }
    // The item as the fetch left it, the page of the refresh target and an empty extra text.
    expected.push_back("DownloadHtmlComplete:" + Url("/landing") + "|landed|");
    expected.push_back("HttpClientCountChange");
    expected.push_back("HttpClientIdle");
    // Comparing the whole list also catches a notification that is repeated or comes in addition,
    // which a search for single lines would miss.
    EXPECT_EQ(client.NoteLines(), expected);
}

// The debug lines of one page job, in the order its thread writes them (the caller's own lines
// and the per-wait lines left out: they interleave with it or vary in number).
TEST_F(HttpAsync, PageJobLogsItsSteps) {
    // The capture has to exist before the job starts, or the first lines of the job would be
    // missed.
    AppLogCapture log(3);
    CURLItem item = Item("/page");
    item.m_nTaskID = 7;
    ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
    ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
    // The idle notification can arrive before the job thread has written its last exit lines.
    // Waiting for the threads makes the log complete before it is read.
    client.WaitForHttpClientThreads();
    std::vector<std::string> lines, callerLines;
    // Fragments that mark the per-wait lines: "is waiting" and "had no time to begin waiting".
    const std::string waiting = WideToUtf8(L"正等待"), gone = WideToUtf8(L"还没来得及进入等待");
    // The caller's lines are recognised by their function name. The match is case-sensitive, and
    // none of the job thread's functions contains GetHtmlFromUrlEx, so RequestHtmlFromURL, for
    // one, stays with the job's lines.
    for (const std::string& line : log.Lines()) {
        if (line.find("GetHtmlFromUrlEx") != std::string::npos)
            callerLines.push_back(line);
        else if (line.find(waiting) == std::string::npos && line.find(gone) == std::string::npos)
            lines.push_back(line);
    }
    // Builds one log line, such as "DEBUG", a tab, then "采集线程:7
    // 已进入CHttpClient::DoHttpClientThread=====". The 7 is the m_nTaskID set above, so the two must
    // be changed together. 已进入 means entered and 已退出 means left.
    auto debug = [](const wchar_t* verb, const char* function) {
        return "DEBUG\t" + WideToUtf8((CString(L"采集线程:7 ") + verb).view()) + "CHttpClient::" + function +
               "=====";
    };
    // Five functions are entered and then left in reverse order, which shows that the calls nest
    // and that none is left without its exit line.
    const std::vector<std::string> expected = {
        debug(L"已进入", "_XHttpClientThread"),       debug(L"已进入", "DoHttpClientThread"),
        debug(L"已进入", "RequestHtmlFromURL"),       debug(L"已进入", "DoRequestHtmlFromURL"),
        debug(L"已进入", "DoRequestHttpSmthFromURL"), debug(L"已退出", "DoRequestHttpSmthFromURL"),
        debug(L"已退出", "DoRequestHtmlFromURL"),     debug(L"已退出", "RequestHtmlFromURL"),
        debug(L"已退出", "DoHttpClientThread"),       debug(L"已退出", "_XHttpClientThread")};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(callerLines, (std::vector<std::string>{debug(L"已进入", "GetHtmlFromUrlEx"),
                                                     debug(L"已退出", "GetHtmlFromUrlEx")}));
}

// The download's own notifications, with the chunk part (a progress text on every second
// chunk, a progress count after every chunk) checked apart.
TEST_F(HttpAsync, DownloadNotifiesInOrderAndCompletesWithPathAndBytes) {
    ScratchFolder folder;
    const CString path = folder / L"file.bin";
    ASSERT_EQ(client.GetFileFromUrlEx(Item("/file.bin"), path), 1);
    ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
    std::vector<std::string> lines = client.NoteLines();
    const std::string url = Url("/file.bin");
    // The n-th reading text carries n % 6 dots after the address.
    auto reading = [&](int n) {
        // Counting starts at 0: the first text has no dots, the sixth has five, and the seventh (n
        // = 6) has none again.
        return "HttpClientOperateStatus:正在读取" + url + std::string(n % 6, '.') + "的数据";
    };
    const std::vector<std::string> head = {"HttpClientCountChange",
                                           "GetHttpProxyItem",
                                           "HttpClientOperateStatus:正在连接到127.0.0.1",
                                           "HttpClientOperateStatus:正在向127.0.0.1请求/file.bin",
                                           "ReceiveHttpResponse",
                                           "DownloadFileStart",
                                           "HttpClientOperateStatus:开始读取" + url + "的数据",
                                           "StartDownloadFile"};
    // The size as text, needed twice: in the completion line and in the last progress line.
    const std::string bytes = std::to_string(FixtureServer::FileBytes().size());
    const std::vector<std::string> tail = {"HttpClientOperateStatus:已完成读取" + url + "的数据",
                                           "DownloadFileComplete:" + WideToUtf8(path.view()) + "|" + bytes,
                                           "HttpClientCountChange", "HttpClientIdle"};
    // Guards the iterator arithmetic below: with fewer than 8 + 4 lines the ranges would overlap
    // or leave the vector. Being strictly greater also leaves at least one chunk line, which
    // front() and back() need.
    ASSERT_GT(lines.size(), head.size() + tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);

    // How many lines remain here depends on how the body was split into chunks, so they are
    // checked by rule and not against a fixed list.
    std::vector<std::string> chunks(lines.begin() + head.size(), lines.end() - tail.size());
    int progress = 0, texts = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        if (chunks[i].rfind("HttpClientOperateStatus:", 0) == 0) {
            EXPECT_EQ(chunks[i], reading(texts));
            EXPECT_EQ(progress % 2, 0) << i;  // before the first, third, ... chunk
            ++texts;
        } else {
            // A line that is neither a text nor a progress count fails here.
            EXPECT_EQ(chunks[i].rfind("ReceiveFileProgress:", 0), 0u) << chunks[i];
            ++progress;
        }
    }
    // The check inside the loop would accept two texts in a row or a missing one; the total rules
    // that out. Five chunks give the order text, count, count, text, count, count, text, count: 3
    // texts, and (5 + 1) / 2 = 3.
    EXPECT_EQ(texts, (progress + 1) / 2);
    EXPECT_EQ(chunks.front(), reading(0));
    // The progress is a running total, so its last value must be the full size.
    EXPECT_EQ(chunks.back(), "ReceiveFileProgress:" + bytes);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both files' bytes.
    EXPECT_TRUE(TakeBytes(path) == FixtureServer::FileBytes());
}

TEST_F(HttpAsync, UploadNotifiesInOrderAndCompletesWithOne) {
    ScratchFolder folder;
    const CString path = folder / L"up.txt";
    PutBytes(path, "12345");
    // The reading texts expected below belong to the server's reply; the sending of the file has
    // no progress notification of its own.
    ASSERT_EQ(client.PutFileToServerEx(Item("/upload"), path), 1);
    ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
    const std::string url = Url("/upload");
    const std::vector<std::string> expected = {"HttpClientCountChange",
                                               "GetHttpProxyItem",
                                               "HttpClientOperateStatus:正在连接到127.0.0.1",
                                               "HttpClientOperateStatus:正在向127.0.0.1请求/upload",
                                               "ReceiveHttpResponse",
                                               "HttpClientOperateStatus:开始读取" + url + "的数据",
                                               "HttpClientOperateStatus:正在读取" + url + "的数据",
                                               "HttpClientOperateStatus:已完成读取" + url + "的数据",
                                               "UploadFileComplete:" + WideToUtf8(path.view()) + "|1",
                                               "HttpClientCountChange",
                                               "HttpClientIdle"};
    EXPECT_EQ(client.NoteLines(), expected);
    // The notifications tell only the client's side; this shows that the file's bytes arrived as
    // the request body, with nothing added.
    EXPECT_EQ(server.Last("/upload").body, "12345");
}

TEST_F(HttpAsync, FailedFileJobsReportTheirError) {
    ScratchFolder folder;
    // Never created, so opening it has to fail.
    const CString missing = folder / L"missing.txt";
    struct Row {
        const char* name;
        std::function<int()> start;
        const char* failure;
        // Only a prefix is compared, since the text may go on, as it does when a status failure
        // carries the response headers.
        std::wstring error;  // the start of the error text
    } rows[] = {
        {"download of a missing page",
         [&] { return client.GetFileFromUrlEx(Item("/status/404"), folder / L"404.bin"); },
         "DownloadFileFail", L"HTTP/1.1 404"},
        {"upload of a missing file", [&] { return client.PutFileToServerEx(Item("/upload"), missing); },
         "UploadFileFail", L"打开文件:" + missing.str() + L"失败"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client.ClearNotes();
        // The start succeeds even for a file that does not exist: the error is found by the job
        // and reported through its notification, not through this return value.
        ASSERT_EQ(row.start(), 1);
        ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
        // Without this flag a job that sent no failure notification at all would pass, because the
        // loop would have nothing to compare.
        bool seen = false;
        for (const RecordingClient::Note& note : client.Notes()) {
            if (note.what == row.failure) {
                seen = true;
                EXPECT_EQ(note.text.str().rfind(row.error, 0), 0u) << WideToUtf8(note.text.view());
            }
        }
        EXPECT_TRUE(seen);
    }
    // The upload gives up when the file cannot be opened, before any request reaches the server.
    EXPECT_EQ(server.Hits("/upload"), 0);
}

// A client whose page notifications start the next page of a chain (page n + inFlight after page
// n, numbered in m_nParam), and stop the client after starting page stopAfter.
class ChainClient : public RecordingClient {
public:
    ChainClient(bool follow, int total, int inFlight, int stopAfter)
        : m_follow(follow), m_total(total), m_inFlight(inFlight), m_stopAfter(stopAfter) {}
    // Job threads call the overrides below and use the maps and the lock. They have to be finished
    // here, while those members and this class's overrides still exist; in the base destructor it
    // would be too late.
    ~ChainClient() override { ShutdownHttpClient(); }
    bool JobFollowsOnJobThread() override { return m_follow; }

    void OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) override {
        RecordingClient::OnDownloadHtmlComplete(item, html, headers, extra);
        Ended(item, true);
    }
    // A failed page continues its chain like a good one. Otherwise the pages after a stop would
    // never be started and WaitForAll would run into its time limit.
    void OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) override {
        RecordingClient::OnDownloadHtmlFail(item, headers, error);
        Ended(item, false);
    }
    // Waits (at most 60 s) until every page has ended once.
    bool WaitForAll() {
        std::unique_lock<std::mutex> guard(m_lock);
        // The map holds one entry per page, so a page that ends twice is not counted twice here;
        // End::times is what reveals it.
        return m_endedCount.wait_for(guard, std::chrono::seconds(60),
                                     [&] { return static_cast<int>(ends.size()) >= m_total; });
    }

    struct End {
        int times = 0;
        bool ok = false;
        bool startedStopped = false;      // started after the stop
        std::thread::id thread, starter;  // the thread of its end, and the one that started it
    };
    std::map<int, End> ends;                  // guarded by m_lock
    // Pages started by the test itself have no entry, so the lookup in Ended yields a default id,
    // which equals no running thread.
    std::map<int, std::thread::id> starters;  // guarded by m_lock
    std::map<int, bool> startedStopped;       // guarded by m_lock

private:
    // Records the end of a page and starts its successor. With 12 pages and 3 in flight this makes
    // three chains: 0, 3, 6, 9, then 1, 4, 7, 10, then 2, 5, 8, 11. Page 9 would lead to 12, which
    // is not below the total, so its chain ends. m_lock is held for the bookkeeping but not across
    // the client calls, since other threads may be in here at the same time.
    void Ended(CURLItem& item, bool ok) {
        const int page = item.m_nParam;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            End& end = ends[page];
            ++end.times;
            end.ok = ok;
            end.thread = std::this_thread::get_id();
            end.starter = starters[page];
            end.startedStopped = startedStopped[page];
        }
        const int next = page + m_inFlight;
        if (next < m_total) {
            {
                // Has to be recorded before the page is started: it may end on another thread
                // before GetHtmlFromUrlEx returns, and its end reads both entries.
                std::lock_guard<std::mutex> guard(m_lock);
                starters[next] = std::this_thread::get_id();
                startedStopped[next] = m_stopped.load();
            }
            // The successor gets its own copy, so the item that belongs to the finished page keeps
            // its number.
            CURLItem item2(item);
            item2.m_nParam = next;
            // Returns 1 even after the stop; such a page is accepted and then fails through its
            // notification, which keeps the count of ended pages complete.
            EXPECT_EQ(GetHtmlFromUrlEx(item2), 1);
            if (next == m_stopAfter) {
                // Stop first, then set the flag. A page that sees the flag was then certainly
                // started after the stop; in the opposite order a page could be marked as such and
                // still succeed. A page started between the two statements is simply left
                // unmarked.
                StopHttpClient();
                m_stopped = true;
            }
        }
        m_endedCount.notify_all();
    }

    const bool m_follow;
    const int m_total, m_inFlight, m_stopAfter;
    // Atomic because it is set without m_lock, while other threads may be reading it in Ended.
    std::atomic<bool> m_stopped{false};
    std::mutex m_lock;
    std::condition_variable m_endedCount;
};

// Pages started from notifications each end once, also when the client stops meanwhile (those
// started after the stop fail, none is lost). A client whose jobs follow on the job thread runs each
// page on the thread whose notification started it; without that another thread takes it.
TEST(HttpChainedPages, EachEndsOnceWhereverItRuns) {
    FixtureServer server;
    // Pages 0 to 2 are started by the test, the other nine from notifications.
    constexpr int kTotal = 12, kInFlight = 3;
    struct Row {
        const char* name;
        bool follow;
        int stopAfter;  // -1: none
    } rows[] = {
        {"handed to other threads", false, -1},
        {"following on the job thread", true, -1},
        {"handed on, stopped meanwhile", false, 7},
        {"following, stopped meanwhile", true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new client for each row, since two of them end up stopped. It is destroyed before the
        // server, which outlives all rows.
        ChainClient client(row.follow, kTotal, kInFlight, row.stopAfter);
        for (int page = 0; page < kInFlight; ++page) {
            CURLItem item;
            item.m_strURL = Wide(server.Url("/page"));
            item.m_nParam = page;
            ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
        }
        ASSERT_TRUE(client.WaitForAll());
        // WaitForAll can return while a notification is still finishing. Once the threads are
        // done, ends can be read below without m_lock.
        client.WaitForHttpClientThreads();
        ASSERT_EQ(client.ends.size(), static_cast<size_t>(kTotal));
        int onStarter = 0;
        for (const auto& [page, end] : client.ends) {
            SCOPED_TRACE(page);
            EXPECT_EQ(end.times, 1);
            // In a row with a stop, a page not marked as started after it may have finished in
            // time or been cut off, so its result is left open. Without a stop all pages must
            // succeed; marked pages must fail.
            if (row.stopAfter < 0 || end.startedStopped) {
                EXPECT_EQ(end.ok, row.stopAfter < 0);
            }
            // The first three pages are left out because no notification started them.
            if (page >= kInFlight && end.thread == end.starter)
                ++onStarter;
        }
        // All nine chained pages must stay on the thread that started them, or none may, also in
        // the rows where the client is stopped.
        if (row.follow)
            EXPECT_EQ(onStarter, kTotal - kInFlight);
        else
            EXPECT_EQ(onStarter, 0);
    }
}

}  // namespace
