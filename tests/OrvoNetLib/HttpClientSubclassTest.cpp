// Subclasses and the client's threads. Job and worker threads run a subclass's overridden
// notifications; they could run them on a half-destroyed subclass whose destructor did not stop
// and wait for them first. Now that contract (ShutdownHttpClient() first in the destructor) is
// checked: a subclass destroyed while threads of the client could still call it aborts the
// process, every time and whatever the timing; one that keeps it gets every notification of
// its jobs before its destructor goes on, and none after.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "FixtureServer.h"
#include "NetTestSupport.h"

namespace {

// An address the worker refuses at once, so that no server is needed.
const wchar_t kRefusedAddress[] = L"ftp://127.0.0.1/x";

// Keeps its failures in a member, and forgets the shutdown.
class ForgetfulClient : public CHttpClient {
public:
    void OnDownloadHtmlFail(CURLItem&, CString, CString error) override { m_errors.push_back(error); }

private:
    std::vector<CString> m_errors;
};

TEST(HttpClientSubclassDeathTest, DestroyedWithoutShutdownAbortsEveryTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        std::function<void(CHttpClient&)> use;
    } rows[] = {
        {"an asynchronous page in flight",
         [](CHttpClient& client) {
             CURLItem item;
             item.m_strURL = kRefusedAddress;
             client.GetHtmlFromUrlEx(item);
         }},
        {"a blocking page that is over",
         [](CHttpClient& client) {
             CString url = kRefusedAddress, html;
             client.GetHtmlFromUrl(url, html);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(
            {
                ForgetfulClient client;
                row.use(client);
            },
            "ShutdownHttpClient");
    }
    // Without any thread started there is nothing that could call it.
    ForgetfulClient idle;
}

// Counts its notifications, and those that come after its destructor began.
class CarefulClient : public CHttpClient {
public:
    CarefulClient(std::atomic<int>& endings, std::atomic<int>& late) : m_endings(endings), m_late(late) {}
    ~CarefulClient() override {
        ShutdownHttpClient();
        m_destroying = true;
    }
    void OnHttpClientOperateStatus(CURLItem&, CString) override { Note(false); }
    void OnDownloadHtmlComplete(CURLItem&, CString, CString, CString) override { Note(true); }
    void OnDownloadHtmlFail(CURLItem&, CString, CString) override { Note(true); }

private:
    void Note(bool ending) {
        m_endings += ending ? 1 : 0;
        m_late += m_destroying ? 1 : 0;
    }

    std::atomic<int>& m_endings;
    std::atomic<int>& m_late;
    std::atomic<bool> m_destroying{false};
};

TEST(HttpClientSubclass, ShutdownFirstDeliversEveryEndingBeforeTheSubclassGoes) {
    FixtureServer server;
    std::atomic<int> endings{0}, late{0};
    constexpr int kJobs = 12;
    {
        CarefulClient client(endings, late);
        for (int i = 0; i < kJobs; ++i) {
            CURLItem item;
            item.m_strURL = Wide(server.Url(i % 2 ? "/stall" : "/page"));
            ASSERT_EQ(client.GetHtmlFromUrlEx(item), 1);
        }
    }  // destroyed with jobs in flight
    EXPECT_EQ(endings, kJobs);
    EXPECT_EQ(late, 0);
}

}  // namespace
