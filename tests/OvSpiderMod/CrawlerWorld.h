// The crawler's test world: the spider application world (five modules, SQLite databases, the
// facade) with the module's real crawler, a loopback site served by cpp-httplib, the three list
// windows registered as message targets that record what the crawler posts, and hooks that record
// their calls. The run-time parameters "SPIDERPAGEPAUSE" 0 and "SPIDERSTOPWAIT" 3000 keep runs short.
//
// The loopback site's handlers, by path: "/start" and "/article/<n>" (a plain page), "/list/<n>"
// (pages whose links a test sets with SetLinks), "/slow/<n>" (after 100 ms, once as many requests as
// HoldSlowUntilInFlight asks have been in flight at once),
// "/stall" (answers only when released or after 20 s) and "/status/404". It counts the requests per path and
// the most requests in flight at once and when each request arrived.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "common/SpiderAppWorld.h"

// One message a list window received, with a copy of its payload.
struct ReceivedMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;  // the value for messages without a payload
    COXObject bag;
    CString text;
    SPIDERURLLOGINFO row;
};

// Returns once every message posted before the call has been delivered: one thread delivers
// posted messages in posting order, so a marker's arrival shows that the earlier ones arrived.
inline void WaitPostedDelivered() {
    struct Marker : IMessageTarget {
        std::mutex mutex;
        std::condition_variable arrived;
        bool seen = false;
        LRESULT OnMessage(UINT, WPARAM, LPARAM) override {
            std::lock_guard<std::mutex> lock(mutex);
            seen = true;
            arrived.notify_all();
            return 0;
        }
    } marker;
    HWND handle = RegisterMessageTarget(&marker);
    if (PostMessage(handle, 0x7FFF, 0, 0)) {  // any message: the marker takes them all
        std::unique_lock<std::mutex> lock(marker.mutex);
        marker.arrived.wait_for(lock, std::chrono::seconds(60), [&] { return marker.seen; });
    }
    UnregisterMessageTarget(handle);
}

// A list window: records each message, then frees its payload as a receiver does. Messages()
// first lets what was posted before it arrive.
class RecordingList : public IMessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        ReceivedMessage copy;
        copy.msg = msg;
        copy.wParam = wParam;
        copy.lParam = lParam;
        if (msg == WM_SPIDER_RUNSTATUS || msg == WM_SPIDER_SITEEVENT || msg == WM_SPIDER_SHEETCHANGE)
            copy.bag = *reinterpret_cast<COXObject*>(lParam);
        else if (msg == WM_SPIDER_STATUSTEXT || msg == WM_SPIDER_NEWRECORD)
            copy.text = *reinterpret_cast<CString*>(lParam);
        else if (msg == WM_SPIDER_URLLOG)
            copy.row = *reinterpret_cast<SPIDERURLLOGINFO*>(lParam);
        ReleaseSpiderMessage(msg, wParam, lParam);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(copy);
        m_changed.notify_all();
        return 0;
    }
    std::vector<ReceivedMessage> Messages(UINT msg = 0) {
        WaitPostedDelivered();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ReceivedMessage> out;
        for (const ReceivedMessage& m : m_messages)
            if (!msg || m.msg == msg)
                out.push_back(m);
        return out;
    }
    // Waits up to 60 s (a bound only a hang reaches) until test holds for the messages (it runs
    // under the lock: no Messages() inside); its last answer.
    bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& test) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return test(m_messages); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
};

// What the hooks saw; the hooks are plain functions, so they report to this one recorder.
struct HookRecorder {
    struct SiteEvent {
        bool hasSite;
        int siteId, result, records;
        CString message;
        std::chrono::steady_clock::time_point when;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SiteEvent> siteEvents;
    int runsDone = 0;
    std::atomic<int> siteStartAnswer{1};
    std::atomic<int> dueAnswer{1};
    std::atomic<int> calls{0};

    static HookRecorder& Get() {
        static HookRecorder recorder;
        return recorder;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        siteEvents.clear();
        runsDone = 0;
        siteStartAnswer = 1;
        dueAnswer = 1;
        calls = 0;
    }
    static void OnRunDone(IOXWinApp*) {
        HookRecorder& r = Get();
        ++r.calls;
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.runsDone;
        r.changed.notify_all();
    }
    static void OnSiteEvent(IOXSpiderSite* site, int siteId, int result, int records, const wchar_t* message,
                            IOXWinApp*) {
        HookRecorder& r = Get();
        ++r.calls;
        std::lock_guard<std::mutex> lock(r.mutex);
        r.siteEvents.push_back(SiteEvent{site != nullptr, siteId, result, records, CString(message),
                                         std::chrono::steady_clock::now()});
        r.changed.notify_all();
    }
    static int OnSiteStart(IOXSpiderSite*, IOXWinApp*) {
        ++Get().calls;
        return Get().siteStartAnswer.load();
    }
    static int OnCheckUpdate(IOXSpiderSite*, IOXWinApp*) {
        ++Get().calls;
        return Get().dueAnswer.load();
    }
    // Waits up to 60 s until runsDone reaches count.
    bool WaitRuns(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return runsDone >= count; });
    }
    std::vector<SiteEvent> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return siteEvents;
    }
};

class CrawlerWorld : public SpiderAppWorld {
protected:
    void SetUp() override {
        SpiderAppWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        // The crawler's queue query reads the sheet's position beside the site.
        Exec(L"ALTER TABLE SYSSPIDERSITE ADD COLUMN RESATPOS INT DEFAULT 0");
        StartServer();
        spider = GetModuleSpider();
        ASSERT_EQ(dynamic_cast<COvWebSiteSpider*>(app.QueryInterface(L"GUID_OVSPIDERCLIENT")), spider);
        spider->SetAppInterface(&app);
        HookRecorder::Get().Reset();
        spider->SetSpiderDoneCallback(&HookRecorder::OnRunDone);
        spider->SetSiteEventCallback(&HookRecorder::OnSiteEvent);
        spider->SetSiteStartCallback(&HookRecorder::OnSiteStart);
        spider->SetSiteCheckUpdateCallback(&HookRecorder::OnCheckUpdate);
        app.SetAppRunTimeParam(L"SPIDERPAGEPAUSE", L"0");
        app.SetAppRunTimeParam(L"SPIDERSTOPWAIT", L"3000");
        taskHandle = RegisterMessageTarget(&tasks);
        logHandle = RegisterMessageTarget(&urlLog);
        downloadHandle = RegisterMessageTarget(&downloads);
        ASSERT_EQ(SetSpiderTaskList(taskHandle), 1);
        ASSERT_EQ(SetSpiderLogList(logHandle), 1);
        ASSERT_EQ(SetDownloaderList(downloadHandle), 1);
    }
    void TearDown() override {
        if (spider) {
            Release();
            spider->StopWebSiteSpider(TRUE);
            spider->WaitForSpiderThreads();
            spider->ResetSpiderState();
            for (auto set :
                 {&COvWebSiteSpider::SetSiteStartCallback, &COvWebSiteSpider::SetSiteCheckUpdateCallback})
                (spider->*set)(nullptr);
            spider->SetSpiderDoneCallback(nullptr);
            spider->SetSiteEventCallback(nullptr);
            spider->SetAppInterface(nullptr);
        }
        SetSpiderTaskList(nullptr);
        SetSpiderLogList(nullptr);
        SetDownloaderList(nullptr);
        UnregisterMessageTarget(taskHandle);
        UnregisterMessageTarget(logHandle);
        UnregisterMessageTarget(downloadHandle);
        StopServer();
        SpiderAppWorld::TearDown();
    }

    // A URL filter of the site: on the address, kept when it holds (operator 0) or lacks (1) the
    // keyword, with that action; other addresses take the site's unmatched action.
    static void AddURLFilter(IOXSpiderSite* site, const wchar_t* op, const wchar_t* keyword,
                             const wchar_t* action) {
        auto* filter = new SpiderObjects::CWebSpiderURLFilter;
        COXObject row;
        row.SetAt(L"FilterPosition", L"0");
        row.SetAt(L"FilterOperater", op);
        row.SetAt(L"FilterKeywords", keyword);
        row.SetAt(L"FilterAction", action);
        filter->InitProps(&row);
        site->GetURLFilters().Add(filter);
    }

    // ---- The loopback site.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    CString WUrl(const std::string& path) const { return CString::FromUtf8(Url(path).c_str()); }
    int Count(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[path];
    }
    int TotalCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        int total = 0;
        for (const auto& [path, count] : m_counts)
            total += count;
        return total;
    }
    int MaxInFlight() { return m_maxInFlight.load(); }
    // "/slow/<n>" requests wait (up to 60 s) until count requests have been in flight at once
    // since the last ResetCounts; 1 (the start) waits for nothing.
    void HoldSlowUntilInFlight(int count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_overlap = count;
    }
    void ResetCounts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts.clear();
        m_arrivals.clear();
        m_maxInFlight = 0;
    }
    // When the last answer was handed to the server.
    std::chrono::steady_clock::time_point LastServed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastServed;
    }
    // When each request since the last ResetCounts arrived, in order.
    std::vector<std::chrono::steady_clock::time_point> Arrivals() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals;
    }
    // The page at path answers these links (paths of the site).
    void SetLinks(const std::string& path, const std::vector<std::string>& links) {
        std::string body = "<html><body>";
        for (const std::string& link : links)
            body += "<a href=\"" + link + "\">" + link + "</a> ";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages[path] = body + "</body></html>";
    }
    // Releases every stalled request.
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    // Waits up to 60 s until a request of path has arrived.
    bool WaitRequest(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_counts[path] > 0; });
    }

    // ---- Sites and runs.
    // A new site of the loopback site starting at path; its id.
    int AddSite(const wchar_t* code, const std::string& path,
                std::vector<std::pair<const wchar_t*, CString>> settings = {}) {
        return SaveNewSite(code, WUrl(path), 50, settings);
    }
    // A site whose links holding "article" are record pages (role 2) and all others list pages
    // (role 1, through the filter's unmatched action); its id.
    int AddListSite(const wchar_t* code, const std::string& path,
                    std::vector<std::pair<const wchar_t*, CString>> settings = {}) {
        settings.emplace_back(L"UnmatchURLFilterAction", L"1");
        SiteRulePtr site = MakeSite(code, WUrl(path), 50, settings);
        if (!site)
            return 0;
        auto* filter = dynamic_cast<ISpiderURLFilter*>(app.CreateRuntimeObj(6006));
        EXPECT_NE(filter, nullptr);
        if (!filter)
            return 0;
        COXObject row;
        row.SetAt(L"FilterPosition", L"0");
        row.SetAt(L"FilterOperater", L"0");
        row.SetAt(L"FilterKeywords", L"article");
        row.SetAt(L"FilterAction", L"2");
        filter->InitProps(&row);
        site->GetURLFilters().Add(filter);
        CString error;
        int id = SaveSite(site.get(), &error);
        EXPECT_GT(id, 0) << Utf8(error);
        return id;
    }
    int Start(std::initializer_list<UINT> ids) {
        CUIntArray list;
        for (UINT id : ids)
            list.Add(id);
        return spider->StartSpiderWebSites(list);
    }
    int SiteColumn(int siteId, const wchar_t* column) {
        return COXStringHelper::ParseINT(Scalar(
            CString(FormatText(L"SELECT %s FROM SYSSPIDERSITE WHERE SITEID=%d", CString(column), siteId))));
    }
    // The texts of "SPIDER_RUNSTATUS" the task list received, in order, once count have come (or
    // after 60 s).
    std::vector<CString> RunStatuses(size_t count = 2) {
        tasks.WaitFor([count](const std::vector<ReceivedMessage>& all) {
            return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const ReceivedMessage& m) {
                       return m.msg == WM_SPIDER_RUNSTATUS;
                   })) >= count;
        });
        std::vector<CString> out;
        for (const ReceivedMessage& m : tasks.Messages(WM_SPIDER_RUNSTATUS))
            out.push_back(m.bag.GetValue(L"SPIDER_RUNSTATUS"));
        return out;
    }
    // The status text of the run's last status message (0x2500), the end line.
    // The text of the last run status once a run's end ("0") has come: messages reach the list on
    // another thread, so it may still be on its way when the done hook has run.
    CString RunEndLine() {
        tasks.WaitFor([](const std::vector<ReceivedMessage>& all) {
            return std::any_of(all.begin(), all.end(), [](const ReceivedMessage& m) {
                return m.msg == WM_SPIDER_RUNSTATUS && m.bag.GetValue(L"SPIDER_RUNSTATUS") == L"0";
            });
        });
        std::vector<ReceivedMessage> all = tasks.Messages(WM_SPIDER_RUNSTATUS);
        return all.empty() ? CString() : CString(all.back().bag.GetValue(L"PAM_SPIDERSTATUSTEXT"));
    }
    // The site events (0x2501) of one site id, once count of them have come (or after 60 s).
    std::vector<ReceivedMessage> SiteMessages(int siteId, size_t count = 0) {
        auto ofSite = [siteId](const ReceivedMessage& m) {
            return m.msg == WM_SPIDER_SITEEVENT &&
                   COXStringHelper::ParseINT(m.bag.GetValue(L"PAM_SPIDERSITE_SITEID")) == siteId;
        };
        if (count)
            tasks.WaitFor([&](const std::vector<ReceivedMessage>& all) {
                return static_cast<size_t>(std::count_if(all.begin(), all.end(), ofSite)) >= count;
            });
        std::vector<ReceivedMessage> out;
        for (const ReceivedMessage& m : tasks.Messages(WM_SPIDER_SITEEVENT))
            if (ofSite(m))
                out.push_back(m);
        return out;
    }

    COvWebSiteSpider* spider = nullptr;
    RecordingList tasks, urlLog, downloads;
    HWND taskHandle = nullptr, logHandle = nullptr, downloadHandle = nullptr;

private:
    void Track(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[path];
        m_arrivals.push_back(std::chrono::steady_clock::now());
        int now = ++m_inFlight;
        int seen = m_maxInFlight.load();
        while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now)) {
        }
        m_wake.notify_all();
    }
    void Untrack() {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_inFlight;
        m_lastServed = std::chrono::steady_clock::now();
    }
    void StartServer() {
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            Track(request.path);
            std::string body = "<html><body>" + request.path + "</body></html>";
            if (request.path.rfind("/slow/", 0) == 0) {
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait_for(lock, std::chrono::seconds(60),
                                    [this] { return m_maxInFlight >= m_overlap; });
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } else if (request.path == "/stall") {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            } else if (request.path == "/status/404") {
                response.status = 404;
            } else {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto page = m_pages.find(request.path);
                if (page != m_pages.end())
                    body = page->second;
            }
            response.set_content(body, "text/html; charset=utf-8");
            Untrack();
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void StopServer() {
        if (!m_thread.joinable())
            return;
        Release();
        m_server.stop();
        m_thread.join();
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, int> m_counts;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals;
    int m_inFlight = 0;
    int m_overlap = 1;
    std::atomic<int> m_maxInFlight{0};
    bool m_released = false;
    std::chrono::steady_clock::time_point m_lastServed;
};
