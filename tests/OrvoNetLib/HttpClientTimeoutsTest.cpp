// Running requests to their end: the retry rule, stopping, the caller's progress wait with small
// time-outs, the limits of a slow transfer, a worker that outlives its caller's give-up, a job
// that runs its attempt itself, request ids and two clients at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/ScopeGuard.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadPriority.h"
#include "common/AppLogCapture.h"

#include "FixtureServer.h"
#include "LoopbackSocket.h"
#include "NetTestSupport.h"
#include "RawHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A server that reads each request and answers nothing until it is released (at most 2 minutes).
class SilentServer {
public:
    ~SilentServer() { release.Set(); }
    std::string Url(const std::string& path) const { return m_raw.Url(path); }

    Event requestIn, release{true};

private:
    RawHttpServer m_raw{[this](const RawRequest&) {
        requestIn.Set();
        release.Wait(120000);
        return std::string();
    }};
};

// A server that answers each request with a head announcing length bytes and then sends one
// byte every 400 ms until the client goes away. It serves one connection at a time and keeps how
// many body bytes each one got.
class DripServer {
public:
    explicit DripServer(size_t length) : m_length(length) {
        m_listener = loopback::Listen(m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~DripServer() {
        m_stop.Set();
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The bytes sent on each connection that has ended, once count of them have (at most 60 s).
    std::vector<size_t> WaitForConnections(size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_ended.wait_for(guard, std::chrono::seconds(60), [&] { return m_sent.size() >= count; });
        return m_sent;
    }

private:
    static bool PeerClosed(const loopback::Socket& connection) {
        pollfd p{connection.fd(), POLLIN, 0};
        char byte;
        return poll(&p, 1, 0) > 0 && ::recv(connection.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    void Run() {
        while (!m_stop.IsSet()) {
            loopback::Socket connection = loopback::Accept(m_listener, 50);
            std::string head, rest;
            if (!connection.valid() || !loopback::ReadHead(connection, head, rest, 2000))
                continue;
            size_t sent = 0;
            if (loopback::SendAll(connection,
                                  "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                      std::to_string(m_length) + "\r\n\r\n"))
                while (sent < m_length && !m_stop.Wait(400) && !PeerClosed(connection) &&
                       loopback::SendAll(connection, "x"))
                    ++sent;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_sent.push_back(sent);
            }
            m_ended.notify_all();
        }
    }

    const size_t m_length;
    int m_port = 0;
    loopback::Socket m_listener;
    Event m_stop{true};
    std::mutex m_lock;
    std::condition_variable m_ended;
    std::vector<size_t> m_sent;  // guarded by m_lock
    std::thread m_thread;
};

class HttpRunning : public ::testing::Test {
protected:
    FixtureServer server;
    RecordingClient client;

    CURLItem Item(const std::string& url) {
        CURLItem item;
        item.m_strURL = Wide(url);
        return item;
    }
    // The error of the asynchronous page job just run.
    CString PageJobError() {
        EXPECT_TRUE(client.WaitForNote("HttpClientIdle"));
        for (const RecordingClient::Note& note : client.Notes())
            if (note.what == "DownloadHtmlFail")
                return note.text;
        ADD_FAILURE() << "no failure notification";
        return CString();
    }
};

TEST_F(HttpRunning, RetryRule) {
    RawHttpServer hangUp([](const RawRequest&) { return std::string(); });  // closes without answer
    struct Row {
        const char* name;
        int retries;
        std::string url;
        std::function<int()> requests;
        int expectedRequests;
        std::wstring error;  // the start of the error text
    } rows[] = {
        {"a 500 is requested once", 3, server.Url("/status/500"), [&] { return server.Hits("/status/500"); },
         1, L"HTTP/1.1 500"},
        {"a connection closed without an answer is tried every time", 3, hangUp.Url("/x"),
         [&] { return static_cast<int>(hangUp.Requests().size()); }, 3, L""},
        {"no attempt at all", 0, server.Url("/page"), [&] { return server.Hits("/page"); }, 0, L""},
        {"an invalid address", 3, "ftp://127.0.0.1/x", [] { return 0; }, 0, L"无效的链接地址"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client.SetRetryTimes(row.retries);
        client.ClearNotes();
        ASSERT_EQ(client.GetHtmlFromUrlEx(Item(row.url)), 1);
        CString error = PageJobError();
        EXPECT_EQ(row.requests(), row.expectedRequests);
        EXPECT_EQ(error.str().rfind(row.error, 0), 0u) << WideToUtf8(error.view());
        if (row.retries == 0) {
            EXPECT_TRUE(error.IsEmpty());
        }
    }
    EXPECT_EQ(client.CountStatus(L"解析链接地址:ftp://127.0.0.1/x失败"), 1);  // one attempt
}

TEST_F(HttpRunning, StoppedClientFailsAtOnceWithoutTraffic) {
    client.SetRetryTimes(3);
    client.StopHttpClient();
    CURLItem item = Item(server.Url("/page"));
    RecordingClient::Outcome outcome = client.Page(item);
    EXPECT_EQ(outcome.ok, 0);
    EXPECT_EQ(outcome.error.str(), L"用户中断");
    ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
    EXPECT_EQ(PageJobError().str(), L"用户中断");
    EXPECT_EQ(client.CountStatus(L"采集链接:" + item.m_strURL + L"时受到中断"), 2);
    EXPECT_EQ(server.Hits("/page"), 0);

    client.StartHttpClient();
    EXPECT_EQ(client.Page(item).ok, 1);
}

// Neither the server (2 minutes) nor the client's own limit (60 s) ends the request: an end well
// within a minute is the stop's.
TEST_F(HttpRunning, StopEndsAStalledRequestInFlight) {
    SilentServer silent;
    client.SetRetryTimes(3);
    client.SetStallTimeOut(60000);  // only the stop may end it
    CURLItem item = Item(silent.Url("/never"));
    auto pending = std::async(std::launch::async, [&] { return client.Page(item); });
    ScopeGuard unblock([&] { client.StopHttpClient(); });
    ASSERT_TRUE(silent.requestIn.Wait(60000));
    client.StopHttpClient();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(45)), std::future_status::ready);
    RecordingClient::Outcome outcome = pending.get();
    EXPECT_EQ(outcome.ok, 0);
    EXPECT_EQ(outcome.error.str(), L"用户中断");

    client.StartHttpClient();
    CURLItem page = Item(server.Url("/page"));
    EXPECT_EQ(client.Page(page).ok, 1);
}

// With a progress wait of 200 ms the caller signals abort after 200 and 400 ms without progress
// and gives up at 600 ms, whatever the transfer's own limits (60 s here, and the servers hold for
// a minute or more): the bound below is half of that, far above 600 ms on a loaded machine.
TEST_F(HttpRunning, SmallTimeOutsEndStalledRequests) {
    SilentServer silent;
    client.SetReqHtmlTimeOut(200);
    client.SetStallTimeOut(60000);
    struct Row {
        const char* name;
        std::string url;
    } rows[] = {
        {"a server that accepts and never answers", silent.Url("/never")},
        {"a page that stalls after part of its body", server.Url("/stall")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CURLItem item = Item(row.url);
        const Clock::time_point start = Clock::now();
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_LT(MsSince(start), 30000);
        EXPECT_EQ(outcome.ok, 0);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_TRUE(outcome.text.IsEmpty());
    }
}

// A slow server could hold a request without end: the only limit was on connecting, and the
// no-progress clock started again with every byte. A page that drips one byte every 400 ms (it
// would take 80 s) now fails with code 1 within the set bound of the whole attempt, or of the
// lowest speed, and is tried again; no attempt lets the server send more than a part of it.
TEST(HttpSlowServer, DrippingPageFailsWithinTheSetBound) {
    struct Row {
        const char* name;
        unsigned long transferMs;
        long lowSpeedBytes;
        long lowSpeedSeconds;
    } rows[] = {
        {"whole-attempt limit of 1 s", 1000, 0, 0},
        {"at least 50 bytes a second over 1 s", 0, 50, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DripServer server(200);
        RecordingClient client;
        client.SetRetryTimes(2);
        client.SetStallTimeOut(60000);  // every byte would restart this clock
        client.SetTransferTimeOut(row.transferMs);
        client.SetLowSpeedLimit(row.lowSpeedBytes, row.lowSpeedSeconds);
        CURLItem item;
        item.m_strURL = Wide(server.Url("/drip"));
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_EQ(outcome.ok, 0);
        EXPECT_EQ(outcome.code, 1);
        std::vector<size_t> sent = server.WaitForConnections(2);
        ASSERT_EQ(sent.size(), 2u);
        for (size_t bytes : sent)
            EXPECT_LE(bytes, 50u);  // 20 s of dripping, twenty times either bound
    }
}

// The context of an attempt used to be destroyed when the caller gave up, while its worker still
// ran: the worker then used freed memory. Here the first notification of the attempt holds the
// worker past the give-up; it then reads its item from the context (the address sanitizer sees a
// freed one) and ends at its next check without sending anything.
class HeldClient : public RecordingClient {
public:
    ~HeldClient() override {
        release.Set();
        ShutdownHttpClient();
    }
    int GetHttpProxyItem(CURLItem& item) override {
        if (!held.exchange(true)) {
            entered.Set();
            release.Wait(60000);
            seenUrl = item.m_strURL;
            left.Set();
        }
        return RecordingClient::GetHttpProxyItem(item);
    }

    std::atomic<bool> held{false};
    Event entered, release, left;
    CString seenUrl;  // written by the held worker before left
};

TEST(HttpLateWorker, FinishesOnALiveContextAfterTheCallerGaveUp) {
    AppLogCapture log(1);
    FixtureServer server;
    HeldClient client;
    client.SetReqHtmlTimeOut(300);
    client.SetStallTimeOut(60000);
    CURLItem item;
    item.m_strURL = Wide(server.Url("/page"));
    RecordingClient::Outcome outcome = client.Page(item);
    EXPECT_EQ(outcome.ok, 0);
    EXPECT_EQ(outcome.code, 1);
    ASSERT_TRUE(client.entered.Wait(0));
    EXPECT_FALSE(client.left.IsSet());  // the caller gave up while the worker was held
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{
                  "ERROR\t" + WideToUtf8(L"采集线程:0 已等待强制退出超过2分钟仍无响应,正在强制退出")});

    client.release.Set();
    ASSERT_TRUE(client.left.Wait(60000));
    EXPECT_EQ(client.seenUrl, item.m_strURL);
    client.WaitForHttpClientThreads();
    EXPECT_EQ(server.Hits("/page"), 0);
    EXPECT_EQ(client.CountStatus(L"正在连接到"), 0);

    // The client goes on as before.
    client.SetReqHtmlTimeOut(60000);
    EXPECT_EQ(client.Page(item).ok, 1);
}

// A client whose job threads run their attempts themselves when ownThread is set.
class OwnThreadClient : public RecordingClient {
public:
    ~OwnThreadClient() override { ShutdownHttpClient(); }
    bool AttemptNeedsWorker(const CURLItem&) override { return !ownThread; }

    std::atomic<bool> ownThread{true};
};

// A job that runs its attempt on its own thread ends as one whose attempt has a worker: the same
// notifications with the same texts, the progress wait and the stop ending a stalled request.
// Only the thread differs: every notification of the job on the job thread, at the lowest
// priority. The progress wait of 2 s lets a worker see the abort (libcurl looks about once a
// second) well before its caller would give it up (6 s).
TEST(HttpAttemptOnJobThread, EndsAsWithAWorker) {
    FixtureServer server;
    struct Row {
        const char* name;
        std::string path;
        bool silent;  // the path on a server that holds every request without an answer
        DWORD progressWaitMs;
        bool stopInFlight;
    } rows[] = {
        {"a page", "/page", false, 60000, false},
        {"a refused page", "/status/500", false, 60000, false},
        {"a server that accepts and never answers", "/never", true, 2000, false},
        {"a page that stalls after part of its body", "/stall", false, 2000, false},
        {"a stop while the server holds the request", "/never", true, 60000, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> ends;
        for (bool ownThread : {false, true}) {
            SCOPED_TRACE(ownThread ? "on the job thread" : "on a worker");
            SilentServer silent;  // serves one request at a time: one for each
            OwnThreadClient client;
            client.ownThread = ownThread;
            client.SetReqHtmlTimeOut(row.progressWaitMs);
            CURLItem item;
            item.m_strURL = Wide(row.silent ? silent.Url(row.path) : server.Url(row.path));
            ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
            if (row.stopInFlight) {
                ASSERT_TRUE(silent.requestIn.Wait(60000));
                client.StopHttpClient();
            }
            ASSERT_TRUE(client.WaitForNote("HttpClientIdle"));
            std::thread::id proxyThread, endThread;
            for (const RecordingClient::Note& note : client.Notes()) {
                EXPECT_EQ(note.nice, LowestPriorityThreadNice()) << note.what;
                if (note.what == "GetHttpProxyItem")
                    proxyThread = note.thread;
                if (note.what.rfind("DownloadHtml", 0) == 0) {
                    endThread = note.thread;
                    ends.push_back(note.what + ":" + WideToUtf8(note.text.view()));
                }
            }
            ASSERT_NE(endThread, std::thread::id());
            EXPECT_EQ(proxyThread == endThread, ownThread);
        }
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[0], ends[1]);
    }
}

class RegistryProbe : public CHttpClient {
public:
    using CHttpClient::GetRequestContext;
    using CHttpClient::RegisterNewRequestContext;
    using CHttpClient::RegisterRequestContext;
    using CHttpClient::UnRegisterRequestContext;
};

// An id still registered was handed out again after ResetHttpClient or the wrap at 100000, and
// registering it kept the other request's entry, so that two requests shared one id.
TEST(HttpRequestRegistry, IdsInUseAreNeverHandedOutAgain) {
    RegistryProbe probe;
    probe.ResetHttpClient();
    auto held = std::make_shared<CHttpRequestContext>();
    const unsigned int heldId = RegistryProbe::RegisterNewRequestContext(held);
    ASSERT_NE(heldId, 0u);
    EXPECT_EQ(held->m_nContextID, heldId);

    probe.ResetHttpClient();
    auto other = std::make_shared<CHttpRequestContext>();
    int reused = 0;
    for (unsigned int i = 0; i <= CHttpClient::kMaxRequestContextIndex; ++i) {
        const unsigned int id = RegistryProbe::RegisterNewRequestContext(other);
        reused += id == heldId || id == 0;
        RegistryProbe::UnRegisterRequestContext(id);
    }
    EXPECT_EQ(reused, 0);

    auto intruder = std::make_shared<CHttpRequestContext>();
    intruder->m_nContextID = heldId;
    EXPECT_EQ(RegistryProbe::RegisterRequestContext(intruder), 0);
    EXPECT_EQ(RegistryProbe::GetRequestContext(heldId), held);
    RegistryProbe::UnRegisterRequestContext(heldId);
    EXPECT_EQ(RegistryProbe::GetRequestContext(heldId), nullptr);
}

TEST(HttpTwoClients, ResetByOneWhileTheOtherWaitsEachGetTheirOwnPage) {
    FixtureServer server;
    Event requestIn, release(true);
    RawHttpServer slow([&](const RawRequest&) {
        requestIn.Set();
        release.Wait(60000);
        return RawResponse("200 OK", {"Content-Type: text/html; charset=utf-8"}, "<html>slow page</html>");
    });
    ScopeGuard unblock([&] { release.Set(); });
    RecordingClient first, second;
    first.SetStallTimeOut(60000);
    first.ResetHttpClient();
    CURLItem a;
    a.m_strURL = Wide(slow.Url("/a"));
    auto pending = std::async(std::launch::async, [&] { return first.Page(a); });
    ASSERT_TRUE(requestIn.Wait(60000));

    second.ResetHttpClient();
    CURLItem b;
    b.m_strURL = Wide(server.Url("/page"));
    RecordingClient::Outcome pageB = second.Page(b);
    release.Set();
    RecordingClient::Outcome pageA = pending.get();
    ASSERT_EQ(pageA.ok, 1);
    ASSERT_EQ(pageB.ok, 1);
    EXPECT_EQ(pageA.text.str(), L"<html>slow page</html>");
    EXPECT_GE(pageB.text.Find(L"<body>page</body>"), 0);
}

}  // namespace
