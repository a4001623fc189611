// The crawler's notifications and the module services: the language cache under threads, the list
// registrations, the crawler as the module's client, URL-log rows and status texts.
#include <thread>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "common/AppLogCapture.h"
#include "common/ServiceCaches.h"

namespace {

// Answers "<id>#<n>" for the n-th question, so that a second answer would differ from the first.
class CountingPackage : public CObject, public ILanguagePackage {
public:
    // The default text and the section are ignored; the number comes from one counter shared by
    // every id, so it tells how many questions were asked in total.
    CString GetLanguageString(const wchar_t* id, const wchar_t*, const wchar_t*) override {
        return CString(id) + L"#" + CString(std::to_wstring(++asked).c_str());
    }
    // Atomic because eight test threads may ask at the same time.
    std::atomic<int> asked{0};
};

class CrawlerServicesTest : public ::testing::Test {
protected:
    // The reset comes before the package is registered, so texts cached by an earlier test cannot
    // answer in its place.
    void SetUp() override {
        ResetServiceCaches();
        app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &package);
    }
    void TearDown() override { ResetServiceCaches(); }

    COXAppBase app;
    CountingPackage package;
};

TEST_F(CrawlerServicesTest, LanguageTextKeepsTheFirstAnswerOfAnId) {
    CString first = LookupLanguageText(L"ID_CRAWLER_TEST_ONE", L"first default", L"SECTION");
    // "#1" shows that the package was asked, and that its answer won over the default text.
    EXPECT_EQ(first, L"ID_CRAWLER_TEST_ONE#1");
    // The id alone is the key: another default and another section still give "#1", where a second
    // question would have given "#2".
    EXPECT_EQ(LookupLanguageText(L"ID_CRAWLER_TEST_ONE", L"other default", L"OTHER"), first);
    // Eight threads asking for new ids at once all see one answer per id.
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread grows only its own inner vector and no lock
    // is needed.
    std::vector<std::vector<CString>> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // All threads walk the ids in the same order, which makes them compete for the same
            // new id.
            for (int i = 0; i < 200; ++i)
                seen[t].push_back(
                    LookupLanguageText(CString(FormatText(L"ID_CRAWLER_MANY_%d", i)), L"", L"S"));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 200; ++i) {
        CString now = LookupLanguageText(CString(FormatText(L"ID_CRAWLER_MANY_%d", i)), L"", L"S");
        // Had two threads kept different answers for an id, their numbers would differ and one of
        // them would not match the cached text.
        for (int t = 0; t < 8; ++t)
            ASSERT_EQ(seen[t][i], now) << i;
    }
    // Only growth from here on is checked; the test sets no exact count for the concurrent phase.
    int asked = package.asked.load();
    for (int i = 0; i < 200; ++i)
        LookupLanguageText(CString(FormatText(L"ID_CRAWLER_MANY_%d", i)), L"", L"S");
    EXPECT_EQ(package.asked.load(), asked) << "cached answers are not asked again";
}

TEST_F(CrawlerServicesTest, ListRegistrationsTakeOneWindowEach) {
    RecordingList first, second;
    HWND a = RegisterMessageTarget(&first);
    HWND b = RegisterMessageTarget(&second);
    struct Kind {
        const char* name;
        int (*set)(HWND);
        HWND (*get)();
    } kinds[] = {{"task list", SetSpiderTaskList, GetSpiderTaskList},
                 {"log list", SetSpiderLogList, GetSpiderLogList},
                 {"downloader list", SetDownloaderList, GetDownloaderList}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.get(), nullptr);
        EXPECT_EQ(kind.set(a), 1);
        // A taken slot refuses another window with 0 and keeps the first; it must be cleared with
        // null before b can be set.
        EXPECT_EQ(kind.set(b), 0);
        EXPECT_EQ(kind.get(), a);
        EXPECT_EQ(kind.set(nullptr), 1);
        EXPECT_EQ(kind.get(), nullptr);
        EXPECT_EQ(kind.set(b), 1);
        EXPECT_EQ(kind.get(), b);
        // Emptied for later tests too: the log test expects a free log list and no task list.
        kind.set(nullptr);
    }
    UnregisterMessageTarget(a);
    UnregisterMessageTarget(b);
}

TEST_F(CrawlerServicesTest, SpiderClientIsTheCrawlerUnlessOneWasSet) {
    EXPECT_EQ(GetSpiderClient(), static_cast<ISpiderClient*>(GetModuleSpider()));
    // The 7 is never read here; only the pointer is compared.
    struct Other : ISpiderClient {
        int GetSpiderRunStatus() override { return 7; }
    } other;
    SetSpiderClient(&other);
    EXPECT_EQ(GetSpiderClient(), &other);
    // Null brings the crawler back as client, and it must be set before the local object goes out
    // of scope.
    SetSpiderClient(nullptr);
    EXPECT_EQ(GetSpiderClient(), static_cast<ISpiderClient*>(GetModuleSpider()));
}

TEST_F(CrawlerServicesTest, URLLogRowsAndStatusTexts) {
    RecordingList log;
    HWND handle = RegisterMessageTarget(&log);
    ASSERT_EQ(SetSpiderLogList(handle), 1);
    COvWebSiteSpider* spider = GetModuleSpider();
    // The third argument arrives as nLevel; of the fourth, 2 arrives as nSuccess 1, and the 1 in
    // the next call as nSuccess 0.
    EXPECT_EQ(spider->AddSpiderURLLogRow(L"http://a.test/1", L"one", 2, 2, L"done"), 1);
    EXPECT_EQ(spider->AddSpiderURLLogRow(L"http://a.test/2", L"two", 3, 1, L"failed"), 1);
    ASSERT_TRUE(log.WaitFor([](const std::vector<ReceivedMessage>& all) { return all.size() == 2; }));
    std::vector<ReceivedMessage> rows = log.Messages(WM_SPIDER_URLLOG);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row.strURL, L"http://a.test/1");
    EXPECT_EQ(rows[0].row.strTitle, L"one");
    EXPECT_EQ(rows[0].row.strText, L"done");
    EXPECT_EQ(rows[0].row.nLevel, 2);
    EXPECT_EQ(rows[0].row.nSuccess, 1);
    EXPECT_EQ(rows[1].row.nSuccess, 0);
    // The list is cleared before its window handle is unregistered, so no stale handle stays
    // registered.
    SetSpiderLogList(nullptr);
    UnregisterMessageTarget(handle);

    // Without a task list the status text still reaches the log.
    ASSERT_EQ(GetSpiderTaskList(), nullptr);
    // The capture has to exist before the status text is shown, or the line would be missed.
    AppLogCapture capture(3);
    EXPECT_EQ(spider->ShowSpiderStatusText(L"采集线程:1 状态文本"), 1);
    std::vector<CString> lines = capture.WideLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), CString(L"INFO\t采集线程:1 状态文本")), lines.end());
}

}  // namespace
