// The crawler's page half on a crawler of the test's own: status texts and the error line, the
// proxy of each request, the links of a page and its queue, and the rows of a site page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "CrawlTestServer.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/siterule/WebSpiderProxies.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

// A crawler whose current site the test sets (and keeps owning) and that starts no crawl thread
// unless told.
class TestSpider : public COvWebSiteSpider {
public:
    TestSpider() { m_nMaxSpiderThreads = 0; }
    ~TestSpider() override {
        // The client is shut down first so that a fetch still under way can end, then the threads
        // are waited for, and the site pointer is dropped last because a thread may use it until
        // it has ended. All this happens before the base destructor runs, which then finds no
        // site, since the site belongs to the test.
        ShutdownHttpClient();
        WaitForSpiderThreads();
        m_pCurrentSite = nullptr;
    }
    void SetSite(IOXSpiderSite* site) { m_pCurrentSite = site; }
    int FailReason() const { return m_nSiteFailReason.load(); }
    // Counts the entries of the spider's own parser memory, which is how a test sees whether a
    // site page loaded a memory file.
    int MemoryTexts() {
        CArray<SpiderKParser::_tagMemoryItem> items;
        m_parserMemory.GetMemoryItems(items);
        return static_cast<int>(items.GetSize());
    }
};

// A list window registered for the test's scope.
struct ListWindow : RecordingList {
    // The base recorder is complete before the handle is registered, so a message arriving at once
    // has somewhere to go. The destructor unregisters before the base is torn down, for the same
    // reason.
    ListWindow() : handle(RegisterMessageTarget(this)) {}
    ~ListWindow() override { UnregisterMessageTarget(handle); }
    HWND Handle() const { return handle; }
    HWND handle;
};

// A site rule whose proxy pool records the entries handed back.
class RecordingPool : public SpiderObjects::CWebSpiderProxies {
public:
    // Notes the entry as "host:port" and then lets the real pool do its own work, so recording
    // leaves the pool's behaviour as it is.
    int FreeProxy(COXObject* row) override {
        freed.push_back((row->GetValue(L"ProxyServer") + L":" + row->GetValue(L"ProxyPort")).str());
        return CWebSpiderProxies::FreeProxy(row);
    }
    // In the order of handing back, repeats included. No lock guards it, so a test that uses crawl
    // threads reads it after WaitForSpiderThreads.
    std::vector<std::wstring> freed;
};
class ProxySite : public SpiderObjects::CWebSpiderSiteInfo {
public:
    // The pool is a member of the site and lives as long as it does; callers get a pointer they do
    // not own. Both the helpers that add entries and the spider reach the recording pool through
    // this override.
    ISpiderProxies* GetSiteProxies() override { return &pool; }
    RecordingPool pool;
};

// Puts a running test server into the site's pool as a proxy. Such a server answers a proxied
// request itself instead of passing it on, so its own count shows the page and the origin's does
// not.
void AddProxy(IOXSpiderSite* site, const CrawlTestServer& proxy) {
    COXObject row;
    row.SetAt(L"ProxyServer", L"127.0.0.1");
    row.SetParamValue(L"ProxyPort", proxy.Port());
    // A fatal assertion in a helper ends the helper, not the test that called it; the test goes on
    // with the entry lacking.
    ASSERT_NE(site->GetSiteProxies()->AddProxy(&row), nullptr);
}

// Answers paths whose first part is "page". Origins and proxies get the same handler, so the
// counts, not the answers, tell which server a request reached.
void ServeOk(CrawlTestServer& server) {
    server.Pages("page", [](const std::string& path) { return "<html>" + path + "</html>"; });
}

// Drains the queue in the order in which addresses are handed out, so the result shows both what
// was queued and which comes first. The queue is empty afterwards.
std::vector<CURLItem> TakeAll(COvWebSiteSpider& spider) {
    std::vector<CURLItem> items;
    CURLItem item;
    while (spider.GetSpiderURLLog().GetNextUnspiderURL(item))
        items.push_back(item);
    return items;
}

// Reduces the items to their addresses so that content and order can be compared in one check.
std::vector<std::wstring> Addresses(const std::vector<CURLItem>& items) {
    std::vector<std::wstring> addresses;
    for (const CURLItem& item : items)
        addresses.push_back(item.m_strURL.str());
    return addresses;
}

// One site rule and one idle spider for each test. Tests either call the spider's parse and fetch
// methods directly on their own thread, or start a crawl thread with RequestSpiderPage and then
// wait for it.
class CrawlerPagesTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        // With the key missing a default pause would apply between pages; zero keeps the fetching
        // tests quick.
        app.SetAppRunTimeParam(L"SPIDERPAGEPAUSE", L"0");
    }
    void TearDown() override {
        // Site rules local to a test body are already destroyed here, so the spider must let go of
        // its pointer before the rest of the teardown.
        spider.SetSite(nullptr);
        SpiderModTest::TearDown();
    }
    // Sets the address and level alone; a caller that needs a certain item type or mode sets it on
    // the result.
    CURLItem Page(const wchar_t* url, int level) {
        CURLItem page;
        page.m_strURL = url;
        page.m_nLevel = level;
        return page;
    }

    // Declared before the spider, so it is destroyed after it: members go in reverse order.
    Owned<IOXSpiderSite> site{new SpiderObjects::CWebSpiderSiteInfo};
    TestSpider spider;
};

// The texts are patterns that a caller fills in, so the kind and order of the placeholders matter
// as much as the words. The table covers 1312 to 1330, with 1313 inside the range but empty, and
// 1311, 1331 and 0 outside it, which must give an empty text too.
TEST_F(CrawlerPagesTest, StatusTextsAndTheErrorLine) {
    const struct {
        unsigned int code;
        const wchar_t* text;
    } rows[] = {
        {1312, L"第%d次采集%s发生错误:%s"},
        {1313, L""},
        {1314, L"解析链接地址:%s失败"},
        {1315, L"开始读取%s的数据"},
        {1316, L"正在读取%s的数据"},
        {1317, L"正在向%s请求%s"},
        {1318, L"采集链接:%s时受到中断"},
        {1319, L"由于%s采集%s失败"},
        {1320, L"采集链接:%s时重定向到:%s"},
        {1321, L"已完成读取%s的数据"},
        {1322, L"向%s请求数据已超过%d次，不再作尝试!"},
        {1323, L"正在连接到%s"},
        {1324, L"用户中断"},
        {1325, L"响应头超过%d字节的上限"},
        {1326, L"用户中断文件读取"},
        {1327, L"读取文件失败"},
        {1328, L"打开文件:%s失败"},
        {1329, L"读取的数据超过%I64d字节的上限"},
        {1330, L"解压后的数据超过%I64d字节的上限"},
        {1311, L""},
        {1331, L""},
        {0, L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(spider.GetStatusMessage(row.code), row.text);
    }

    AppLogCapture log;
    spider.DumpHttpClientError(L"GetHtmlFromUrl", L"http://127.0.0.1:1/a", L"超时");
    std::vector<CString> lines = log.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    // A search rather than a full comparison, because a log line has more in front of the message,
    // such as its level.
    EXPECT_NE(
        lines[0].Find(L"Spider Client Error in Function: GetHtmlFromUrl Error:超时 URL=http://127.0.0.1:1/a"),
        -1);
}

// The hook is a plain function without captures, so the port reaches it through this global. It
// has to be set before a fetch that runs the hook.
int g_hookPort = 0;
// Writes its proxy into the item and answers 1, which makes the spider use it; compare
// NoProxyHook, which answers 0 and leaves the item alone.
int ProxyHook(IOXSpiderSite*, CURLItem& item, IOXWinApp*) {
    item.m_strProxyHost = L"127.0.0.1";
    item.m_nProxyPort = g_hookPort;
    return 1;
}

// Takes the sources of a proxy in turn: the pool, then a hook that overrides it, then neither. The
// counts add up over the whole test, so each page has a path of its own and later totals include
// the earlier steps.
TEST_F(CrawlerPagesTest, ProxiesOfTheHookThePoolAndTheClient) {
    CrawlTestServer origin, first, second, hooked;
    for (CrawlTestServer* server : {&origin, &first, &second, &hooked})
        ServeOk(*server);
    ProxySite proxied;
    proxied.SetSiteName(L"代理站点");
    proxied.SetUseProxy(1);
    AddProxy(&proxied, first);
    AddProxy(&proxied, second);
    spider.SetSite(&proxied);
    // A fresh item for each call, so that no proxy written into one request carries over to the
    // next.
    auto fetch = [&](const char* path) {
        CURLItem item;
        item.m_strURL = origin.WUrl(path);
        CString html;
        return spider.GetHtmlFromUrl(item, html);
    };

    // The pool's two entries in turn.
    ASSERT_EQ(fetch("/page/1"), 1);
    ASSERT_EQ(fetch("/page/2"), 1);
    // Which entry goes first is left open. The sums say that each page passed through exactly one
    // proxy, and the totals of one apiece say that the two pages took different ones.
    EXPECT_EQ(first.Count("/page/1") + second.Count("/page/1"), 1);
    EXPECT_EQ(first.Count("/page/2") + second.Count("/page/2"), 1);
    EXPECT_EQ(first.Total(), 1);
    EXPECT_EQ(second.Total(), 1);

    // The hook wins.
    g_hookPort = hooked.Port();
    spider.SetProxyCallback(ProxyHook);
    ASSERT_EQ(fetch("/page/3"), 1);
    EXPECT_EQ(hooked.Count("/page/3"), 1);
    // Still the two pages from before: the pool was not used while the hook supplied a proxy.
    EXPECT_EQ(first.Total() + second.Total(), 2);
    spider.SetProxyCallback(nullptr);

    // UseProxy with an empty pool: the client proxy is cleared and the page fetched directly.
    ProxySite empty;
    empty.SetUseProxy(1);
    // Leaves a proxy set on the client, so that the next call has something to clear. Were it
    // kept, page 4 would show up at the first server.
    spider.SetHttpClientProxy(L"127.0.0.1", first.Port(), L"", L"", L"");
    EXPECT_EQ(spider.SetSpiderClientPropxy(&empty), 1);
    spider.SetSite(&empty);
    ASSERT_EQ(fetch("/page/4"), 1);
    EXPECT_EQ(origin.Count("/page/4"), 1);
    EXPECT_EQ(first.Total(), 1);
    // Page 4 is the first request the origin sees at all, as pages 1 to 3 were answered by the
    // proxies.
    EXPECT_EQ(origin.Total(), 1);
}

TEST_F(CrawlerPagesTest, AFailedRequestHandsItsProxyBack) {
    CrawlTestServer origin, proxy;  // the proxy answers 404 for every page
    ProxySite proxied;
    proxied.SetUseProxy(1);
    AddProxy(&proxied, proxy);
    spider.SetSite(&proxied);
    CURLItem item;
    item.m_strURL = origin.WUrl("/missing/1");
    item.m_nItemType = 1;  // a site page takes no crawl step afterwards
    // The answer 1 means that the request was taken on, not that the page came. The outcome can be
    // read once the crawl thread has ended.
    ASSERT_EQ(spider.RequestSpiderPage(item), 1);
    spider.WaitForSpiderThreads();
    EXPECT_EQ(proxy.Count("/missing/1"), 1);
    // Exactly one entry, so the proxy is handed back once and not twice for the same failure.
    EXPECT_EQ(proxied.pool.freed, (std::vector<std::wstring>{L"127.0.0.1:" + std::to_wstring(proxy.Port())}));
    // A failed request must be counted off like a served one, or the spider would still seem to
    // have work.
    EXPECT_EQ(spider.GetPendingWorkCount(), 0);
}

// A port of 127.0.0.1 that nothing listens on any more.
int ClosedPort() {
    CrawlTestServer gone;
    // The port is read before the server is destroyed on return, which frees it.
    return gone.Port();
}

// Takes a bare port, unlike AddProxy, so that an entry can point at a closed port or have port 0.
void AddProxyAt(IOXSpiderSite* site, int port) {
    COXObject row;
    row.SetAt(L"ProxyServer", L"127.0.0.1");
    row.SetParamValue(L"ProxyPort", port);
    ASSERT_NE(site->GetSiteProxies()->AddProxy(&row), nullptr);
}

// A proxy hook with no proxy of its own, as the program's when no proxy is set for the application.
int NoProxyHook(IOXSpiderSite*, CURLItem&, IOXWinApp*) {
    // The item stays as it was, so the choice falls to the site's pool or to a proxy the item
    // already names.
    return 0;
}

// Every block builds its own site and pool, but the servers and their counts are shared, so no
// page path is used in two blocks.
TEST_F(CrawlerPagesTest, AProxyThatCannotBeReachedIsSkippedWithALogLine) {
    // Set for the whole test, so that every fetch asks a hook first and gets no proxy from it
    // before the pool has its turn.
    spider.SetProxyCallback(NoProxyHook);
    CrawlTestServer origin, live;
    ServeOk(origin);
    ServeOk(live);
    const int dead = ClosedPort();
    // Has the "host:port" form of RecordingPool, so one text serves both the search in the log and
    // the look-up among the freed entries.
    const CString deadText = CString::FromUtf8(("127.0.0.1:" + std::to_string(dead)).c_str());
    // The log's warnings naming the dead proxy.
    auto warnings = [&](const AppLogCapture& log) {
        // Filters by level and by this one address; warnings about the other closed ports are left
        // out, which the exact count further down relies on.
        std::vector<CString> found;
        for (const CString& line : log.WideLines())
            if (line.Left(4) == L"WARN" && line.Find(deadText) >= 0)
                found.push_back(line);
        return found;
    };
    auto fetch = [&](const std::string& path) {
        CURLItem item;
        item.m_strURL = origin.WUrl(path);
        CString html;
        return spider.GetHtmlFromUrl(item, html);
    };
    {
        SCOPED_TRACE("a dead proxy before a live one: every page comes through the live one");
        AppLogCapture log;
        ProxySite proxied;
        proxied.SetUseProxy(1);
        AddProxyAt(&proxied, dead);
        AddProxy(&proxied, live);
        spider.SetSite(&proxied);
        // Three pages over two entries, so that a plain rotation would come round to the dead
        // proxy again.
        for (const char* path : {"/page/1", "/page/2", "/page/3"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(fetch(path), 1);
            EXPECT_EQ(live.Count(path), 1);
            EXPECT_EQ(origin.Count(path), 0);
        }
        const std::vector<CString> lines = warnings(log);
        ASSERT_FALSE(lines.empty());
        // The text says that the next proxy is used instead, which differs from the text logged
        // when none is left.
        EXPECT_NE(lines[0].Find(L"改用下一个代理"), -1) << lines[0].ToUtf8().GetString();
        // The dead one is handed back when it is passed over.
        EXPECT_NE(std::find(proxied.pool.freed.begin(), proxied.pool.freed.end(), deadText.str()),
                  proxied.pool.freed.end());
    }
    {
        SCOPED_TRACE("several dead proxies: once passed over they are not handed out again");
        AppLogCapture log;
        ProxySite proxied;
        proxied.SetUseProxy(1);
        AddProxyAt(&proxied, dead);
        AddProxyAt(&proxied, ClosedPort());
        AddProxyAt(&proxied, ClosedPort());
        AddProxy(&proxied, live);
        spider.SetSite(&proxied);
        EXPECT_EQ(spider.SetSpiderClientPropxy(&proxied), 1);  // a site's start
        // Five pages over four entries is more than one full round. If a dead proxy went back into
        // rotation, the fifth page would meet the first entry again and log a second warning.
        for (const char* path : {"/page/11", "/page/12", "/page/13", "/page/14", "/page/15"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(fetch(path), 1);
            EXPECT_EQ(live.Count(path), 1);
            EXPECT_EQ(origin.Count(path), 0);
        }
        EXPECT_EQ(warnings(log).size(), 1u);  // the dead one of the test, passed over once
    }
    {
        SCOPED_TRACE("an entry without a port (imported from a bad line) is never used, nor gone around");
        ProxySite proxied;
        proxied.SetUseProxy(1);
        AddProxyAt(&proxied, 0);
        AddProxy(&proxied, live);
        spider.SetSite(&proxied);
        // Two pages over two entries give each entry a turn; a page sent directly in the turn of
        // the port-less entry would show in the origin's count.
        for (const char* path : {"/page/6", "/page/7"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(fetch(path), 1);
            EXPECT_EQ(live.Count(path), 1);
            EXPECT_EQ(origin.Count(path), 0);
        }
    }
    {
        SCOPED_TRACE("only dead proxies: the page fails, never fetched around them");
        AppLogCapture log;
        ProxySite proxied;
        proxied.SetUseProxy(1);
        AddProxyAt(&proxied, dead);
        AddProxyAt(&proxied, ClosedPort());
        spider.SetSite(&proxied);
        // Zero is the fetch's failure answer, and the origin's count of zero rules out a direct
        // request behind the proxies' back.
        EXPECT_EQ(fetch("/page/4"), 0);
        EXPECT_EQ(origin.Count("/page/4"), 0);
        bool noneLeft = false;
        for (const CString& line : log.WideLines())
            noneLeft = noneLeft || (line.Left(4) == L"WARN" && line.Find(L"没有其它代理可用") >= 0);
        // The text says that no other proxy is available. All captured lines are searched, since
        // the passing over of the first dead proxy may be logged before it.
        EXPECT_TRUE(noneLeft);
    }
    {
        SCOPED_TRACE("a proxy the request names itself is kept");
        ProxySite proxied;
        proxied.SetUseProxy(1);
        AddProxy(&proxied, live);
        spider.SetSite(&proxied);
        // The named proxy is dead while the pool has a live one. The fetch must fail rather than
        // switch, so neither the live proxy nor the origin may see the page.
        CURLItem item;
        item.m_strURL = origin.WUrl("/page/5");
        item.m_strProxyHost = L"127.0.0.1";
        item.m_nProxyPort = dead;
        CString html;
        EXPECT_EQ(spider.GetHtmlFromUrl(item, html), 0);
        EXPECT_EQ(live.Count("/page/5"), 0);
        EXPECT_EQ(origin.Count("/page/5"), 0);
    }
    spider.SetProxyCallback(nullptr);
}

// The URL-link hook of a case: the links it adds and the flag it sets.
struct HookLinks {
    // Bare pointers that the struct does not own; the cases pass string literals, which last as
    // long as the program.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> links;  // address, request headers
    // With 1 the hook's links are queued as link-only list pages (item type 3, level 0) instead of
    // ordinary links one level below the page.
    int flag = 0;
    // With 1 the hook's links replace those of the page; with 0 the page's own are parsed as well
    // and follow them.
    int answer = 1;
};
// Each case assigns the whole struct, in the order links, flag, answer, so nothing is left over
// from the case before.
HookLinks g_hookLinks;
// Passes the headers in the link's extra text and a small record in its record info. The test
// follows both into the queued item: the headers into the request headers, the record into the
// site parameter and the item's extra text.
int LinkHook(IOXSpiderSite*, COXURLArray& links, int& flag, CURLItem&, const CString&, const CString&,
             IOXWinApp*) {
    for (const auto& [address, headers] : g_hookLinks.links) {
        COXURL url(address, L"钩子");
        url.m_strExtra = headers;
        url.m_strRecordInfo = L"<K>v</K>";
        links.AddURL(url);
    }
    flag = g_hookLinks.flag;
    return g_hookLinks.answer;
}

// The cases share one spider and one site rule, so the settings of one case hold in the next
// unless they are changed there. Each parse empties the queue first, which keeps the queued
// addresses apart.
TEST_F(CrawlerPagesTest, LinksOfAPageByDepthOrderRangeAndHook) {
    // Four anchors but three addresses, as /b and /b/ count as one. The two marks enclose just
    // that pair, which gives the link range case its count of 1.
    const CString page =
        L"<a href='/a'>A</a><!--from--><a href='/b'>B</a><a href='/b/'>B again</a><!--to-->"
        L"<a href='/c'>C</a>";
    // Built from the address of the page being parsed, which is what its links must name as their
    // referer.
    const CString referer = L"Referer:http://h.test/list\r\n";
    spider.SetSite(site.get());
    site->SetSiteURL(L"http://h.test/");
    auto parse = [&](int level) {
        CURLItem item = Page(L"http://h.test/list", level);
        spider.GetSpiderURLLog().ClearSpiderURLBuffer();
        // An address queued before the parse shows where new links go: ahead of /x when the crawl
        // is depth first, behind it when breadth first.
        CURLItem earlier = Page(L"http://h.test/x", 1);
        earlier.m_nMode = 1;
        spider.QueueSpiderURLItem(earlier, FALSE, FALSE);
        return spider.DoParseHtmlURLLink(site.get(), item, page, L"");
    };
    {
        SCOPED_TRACE(
            "depth 2: level-2 links from the start page, depth first (the last of two spellings wins)");
        site->SetMaxSpiderDepth(2);
        EXPECT_EQ(parse(1), 3);
        std::vector<CURLItem> items = TakeAll(spider);
        EXPECT_EQ(Addresses(items), (std::vector<std::wstring>{L"http://h.test/a", L"http://h.test/b/",
                                                               L"http://h.test/c", L"http://h.test/x"}));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i].m_nLevel, 2);
            EXPECT_EQ(items[i].m_nItemType, 0);
            // Mode 2 goes with the links placed ahead of /x here; the link-only pages further down
            // have mode 1 and stand behind it.
            EXPECT_EQ(items[i].m_nMode, 2);
            EXPECT_EQ(items[i].m_strReqHeaders, referer);
        }
        // A link of a level-2 page would be level 3, beyond the depth of 2, so nothing is queued.
        EXPECT_EQ(parse(2), 0);
    }
    {
        SCOPED_TRACE("no depth limit: breadth first");
        site->SetMaxSpiderDepth(0);
        // Level 7 would be far too deep for a limit of 2. A limit of 0 means none, so the links
        // are queued at level 8.
        EXPECT_EQ(parse(7), 3);
        std::vector<CURLItem> items = TakeAll(spider);
        EXPECT_EQ(Addresses(items), (std::vector<std::wstring>{L"http://h.test/x", L"http://h.test/a",
                                                               L"http://h.test/b", L"http://h.test/c"}));
        EXPECT_EQ(items[1].m_nLevel, 8);
    }
    {
        SCOPED_TRACE("link range, and the whole page when a mark is missing");
        site->SetExtractURLByRange(1);
        site->SetExtractURLRangePreFix(L"<!--from-->");
        site->SetExtractURLRangeSubFix(L"<!--to-->");
        // Between the marks stand /b and /b/, which fold into one address. With an end mark that
        // the page lacks, the range is ignored and all three come back.
        EXPECT_EQ(parse(1), 1);
        site->SetExtractURLRangeSubFix(L"<!--none-->");
        EXPECT_EQ(parse(1), 3);
        site->SetExtractURLByRange(0);
    }
    // The depth is still 0 from above, so the hook's links too are queued behind /x, and items[0]
    // is /x in the checks below.
    spider.SetURLLinkCallback(LinkHook);
    {
        SCOPED_TRACE("hook links: one Referer line, the link's values in both extra texts");
        g_hookLinks = {{{L"http://h.test/own", L"Referer:http://h.test/elsewhere\r\nX-A: 1\r\n"},
                        {L"http://h.test/plain", L"X-B: 2\r\n"}},
                       0,
                       1};
        // Two, not five: with the answer 1 the page's own three links are not added.
        EXPECT_EQ(parse(1), 2);
        std::vector<CURLItem> items = TakeAll(spider);
        ASSERT_EQ(items.size(), 3u);
        // This link brings a Referer of its own, which stays as the single one. The next has none,
        // so the page's line is put in front of its header.
        EXPECT_EQ(items[1].m_strReqHeaders, L"Referer:http://h.test/elsewhere\r\nX-A: 1\r\n");
        EXPECT_EQ(items[2].m_strReqHeaders, referer + L"X-B: 2\r\n");
        EXPECT_EQ(items[2].m_strSiteParam, L"<K>v</K>");
        EXPECT_EQ(items[2].m_strExtra, L"<K>v</K>");
        EXPECT_EQ(items[2].m_nLevel, 2);
    }
    {
        SCOPED_TRACE("hook links with the flag set: link-only list pages");
        g_hookLinks = {{{L"http://h.test/l1", L""}, {L"http://h.test/l2", L""}}, 1, 1};
        EXPECT_EQ(parse(3), 2);
        std::vector<CURLItem> items = TakeAll(spider);
        EXPECT_EQ(Addresses(items),
                  (std::vector<std::wstring>{L"http://h.test/x", L"http://h.test/l1", L"http://h.test/l2"}));
        for (size_t i = 1; i < items.size(); ++i) {
            EXPECT_EQ(items[i].m_nItemType, 3);
            // The page parsed is at level 3, yet its link-only pages get level 0 and not 4.
            EXPECT_EQ(items[i].m_nLevel, 0);
            EXPECT_EQ(items[i].m_nMode, 1);
        }
    }
    {
        SCOPED_TRACE("a hook answering 0: its links stay in front of the page's own");
        g_hookLinks = {{{L"http://h.test/first", L""}}, 0, 0};
        // One link of the hook plus the page's three.
        EXPECT_EQ(parse(1), 4);
        EXPECT_EQ(Addresses(TakeAll(spider)),
                  (std::vector<std::wstring>{L"http://h.test/x", L"http://h.test/first", L"http://h.test/a",
                                             L"http://h.test/b", L"http://h.test/c"}));
    }
    spider.SetURLLinkCallback(nullptr);

    // A fourth argument of 0 queues nothing and answers 0; the call after it, with 2 there, is
    // accepted.
    EXPECT_EQ(spider.AddSpiderURLItem(L"http://h.test/role0", L"", 1, 0, FALSE), 0);
    EXPECT_EQ(spider.AddSpiderURLItem(L"http://h.test/y", L"Y", 1, 2, FALSE), 1);
    // The look-up ignores the case of the scheme and a trailing slash, so this spelling matches
    // the /y added just before. The address /z was not added and is not found.
    EXPECT_EQ(spider.IsSpiderURLLogged(L"HTTP://h.test/y/"), TRUE);
    EXPECT_EQ(spider.IsSpiderURLLogged(L"http://h.test/z"), FALSE);
}

// The page's links are gathered twice, by the special marks and as ordinary anchors, and then
// merged into one list without repeats.
TEST_F(CrawlerPagesTest, SpecialLinksFirstAndEachAddressOnceWithALaterTitle) {
    // The special links lead the page's list; an address written again is queued once, with the
    // title of a later spelling when the first has none.
    site->SetSiteURL(L"http://h.test/");
    site->SetMaxSpiderDepth(0);
    site->SetExtractSpecialURL(1);
    // The marks work from the outside in. The block between the list tags holds the anchor of /s;
    // the text from href=" to the next quote gives /s, and the text from "> to the closing tag
    // gives S. The other anchors use single quotes and stand outside the block.
    site->SetExtractHrefBlockPreFix(L"<li>");
    site->SetExtractHrefBlockSubFix(L"</li>");
    site->SetExtractHrefURLPreFix(L"href=\"");
    site->SetExtractHrefURLSubFix(L"\"");
    site->SetExtractHrefTitlePreFix(L"\">");
    site->SetExtractHrefTitleSubFix(L"</a>");
    spider.SetSite(site.get());
    spider.GetSpiderURLLog().ClearSpiderURLBuffer();
    // Traced: /a comes first without a title, then as "A named" and "A later"; it keeps its first
    // place and takes the first title that is not empty. /S matches the special /s apart from
    // case, so it adds no entry and does not replace the title S. That leaves /s, /a and /b.
    const CString page =
        L"<a href='/a'></a><a href='/b'>B</a><li><a href=\"/s\">S</a></li>"
        L"<a href='/a'>A named</a><a href='/a'>A later</a><a href='/S'>S again</a>";
    CURLItem item = Page(L"http://h.test/list", 1);
    EXPECT_EQ(spider.DoParseHtmlURLLink(site.get(), item, page, L""), 3);
    const std::vector<CURLItem> items = TakeAll(spider);
    EXPECT_EQ(Addresses(items),
              (std::vector<std::wstring>{L"http://h.test/s", L"http://h.test/a", L"http://h.test/b"}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_strTitle, L"S");
    EXPECT_EQ(items[1].m_strTitle, L"A named");
    EXPECT_EQ(items[2].m_strTitle, L"B");
}

// The rows and notices of a site page: links found or none, the script's turn, the sheet.
TEST_F(CrawlerPagesTest, SitePageRowsScriptTurnAndSheetChange) {
    ListWindow lists;
    // One window serves as both task list and log list, so the messages are told apart by their
    // number when they are read.
    ASSERT_EQ(SetSpiderTaskList(lists.Handle()), 1);
    ASSERT_EQ(SetSpiderLogList(lists.Handle()), 1);
    const wchar_t* const kLinks = L"<a href='/a'>A</a><a href='/b'>B</a><a href='/c'>C</a>";
    // Prepares the rule, makes it the spider's current site and parses the given text as its start
    // page, with no request sent. The URL log is disabled, and the same three links count as found
    // in every row that parses them.
    auto sitePage = [&](IOXSpiderSite* rule, const wchar_t* html) {
        rule->SetSiteURL(L"http://h.test/");
        rule->SetSiteName(L"站点");
        rule->SetDisableURLLog(1);
        spider.SetSite(rule);
        CURLItem item;
        item.m_strURL = L"http://h.test/";
        item.m_strTitle = L"首页";
        item.m_nItemType = 1;
        item.m_nLevel = 1;
        return spider.DoParseWebSiteHtml(rule, item, html, L"");
    };
    auto rowTexts = [&] {
        std::vector<std::wstring> texts;
        for (const ReceivedMessage& message : lists.Messages(WM_SPIDER_URLLOG))
            texts.push_back(message.row.strText.str());
        return texts;
    };
    // Waits for at least this many log rows since the window was made, as messages may arrive
    // after the call that caused them. The cast matches the signed result of count_if.
    auto rowsArrived = [&](size_t count) {
        return lists.WaitFor([&](const std::vector<ReceivedMessage>& all) {
            return std::count_if(all.begin(), all.end(), [](const ReceivedMessage& m) {
                       return m.msg == WM_SPIDER_URLLOG;
                   }) >= static_cast<std::ptrdiff_t>(count);
        });
    };
    struct Row {
        const char* name;
        const wchar_t* script;  // ParseWebSiteHtml of the site, or null
        // The rule's sheet number; a notice is due when it differs from that of the site before.
        int sheet;
        const wchar_t* html;
        int result;
        const wchar_t* text;
    };
    // The order matters: sheets 50, 50, 50, 51, 51, 51 change once after the first notice, which
    // gives the two notices checked at the end. The result is 1 even without links, so a page with
    // nothing new is not a failure.
    const Row rows[] = {
        {"links found", nullptr, 50, kLinks, 1, L"检测到站点共有:3个页面符合更新"},
        {"same sheet again", nullptr, 50, kLinks, 1, L"检测到站点共有:3个页面符合更新"},
        {"no links", nullptr, 50, L"<p>none</p>", 1, L"检测到站点页面内容未发生更新"},
        {"another sheet", nullptr, 51, kLinks, 1, L"检测到站点共有:3个页面符合更新"},
        {"answer without PAM_NEEDCONTINUE skips the links",
         L"function ParseWebSiteHtml(url, page, params) return '<ROOT><A>1</A></ROOT>' end", 51, kLinks, 1,
         L"检测到站点页面内容未发生更新"},
        {"PAM_NEEDCONTINUE 1 parses them",
         L"function ParseWebSiteHtml(url, page, params) return "
         L"'<ROOT><PAM_NEEDCONTINUE>1</PAM_NEEDCONTINUE></ROOT>' end",
         51, kLinks, 1, L"检测到站点共有:3个页面符合更新"},
    };
    size_t expectedRows = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rule for each row, so that a script does not carry over to the rows after it.
        Owned<IOXSpiderSite> rule(new SpiderObjects::CWebSpiderSiteInfo);
        rule->SetSYSRESID(row.sheet);
        if (row.script) {
            rule->SetNeedScript(1);
            rule->SetParseWebSiteHtmlScript(row.script);
        }
        EXPECT_EQ(sitePage(rule.get(), row.html), row.result);
        // The window keeps all rows, so the number awaited grows by one with each pass. The
        // assertion is fatal because back() needs a row to exist.
        ASSERT_TRUE(rowsArrived(++expectedRows));
        EXPECT_EQ(rowTexts().back(), row.text);
        // The rule is destroyed at the end of this pass, so the spider has to drop it first.
        spider.SetSite(nullptr);
    }
    {
        SCOPED_TRACE("a failing site hook fails the site");
        // Unlike a script answer that merely skips the links, an ERROR answer with success flag 0
        // makes the parse return 0 and records the reason. The sheet stays 51, so that no third
        // notice is due.
        Owned<IOXSpiderSite> rule(new SpiderObjects::CWebSpiderSiteInfo);
        rule->SetSYSRESID(51);
        rule->SetNeedScript(1);
        rule->SetParseWebSiteHtmlScript(
            L"function ParseWebSiteHtml(url, page, params) return '<ERROR><ERRORCODE>0</ERRORCODE>"
            L"<ERRORSTRING>站点钩子失败</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>' end");
        EXPECT_EQ(sitePage(rule.get(), kLinks), 0);
        EXPECT_EQ(spider.FailReason(), COvWebSiteSpider::kFailSiteHook);
        spider.SetSite(nullptr);
    }
    // Two sites of sheet 50 in a row gave one notice; sheet 51 another.
    ASSERT_TRUE(lists.WaitFor([](const std::vector<ReceivedMessage>& all) {
        return std::count_if(all.begin(), all.end(),
                             [](const ReceivedMessage& m) { return m.msg == WM_SPIDER_SHEETCHANGE; }) >= 2;
    }));
    std::vector<ReceivedMessage> sheets = lists.Messages(WM_SPIDER_SHEETCHANGE);
    // The wait above accepts two or more; this check catches a notice too many.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].bag.GetValue(L"PAM_SPIDERSITE_SHEETID"), L"50");
    EXPECT_EQ(sheets[1].bag.GetValue(L"PAM_SPIDERSITE_SHEETID"), L"51");
    std::vector<ReceivedMessage> texts = lists.Messages(WM_SPIDER_STATUSTEXT);
    // A page without links is reported twice over, as a log row and as a status text for the task
    // list.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const ReceivedMessage& m) {
        return m.text == L"检测到站点页面内容未发生更新";
    }));
    // Both lists are detached before the window unregisters its handle at the end of the scope.
    SetSpiderTaskList(0);
    SetSpiderLogList(0);
}

// A page the client refuses or that fails fails like any page: a failed row, the failure stored
// for a record page, and its crawl thread goes on with the next address.
TEST_F(CrawlerPagesTest, FailedPagesKeepTheCrawlThreadGoing) {
    CrawlTestServer server;
    ServeOk(server);
    server.Pages("big", [](const std::string&) {
        std::string page(64 * 1024, ' ');  // letters that do not pack: the limit counts bytes received
        // A fixed sequence, the same in each run; unsigned overflow wraps by the language's rules.
        // Evenly spread letters take about 4.7 bits each when packed, so 65536 of them come to
        // some 38500 bytes, still above the read limit of 32768.
        unsigned value = 1;
        for (char& c : page)
            c = static_cast<char>('a' + (value = value * 1103515245u + 12345u) % 26);
        return page;
    });
    server.Handle("status",
                  [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.Handle("drop-mid-body", [](const httplib::Request&, httplib::Response& response) {
        // Announces 100000 bytes but sends 1000. The second call has an offset above zero and
        // returns false, which makes the server close the connection with the body incomplete.
        response.set_content_provider(100000, "text/html",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              return false;  // the connection drops after the first part
                                          std::string part(1000, 'a');
                                          sink.write(part.data(), part.size());
                                          return true;
                                      });
    });
    ListWindow lists;
    ASSERT_EQ(SetSpiderLogList(lists.Handle()), 1);
    // Half the size of the "big" page; the small answers of the other paths stay well below it.
    spider.SetMaxReadFileSize(32 * 1024);
    site->SetSiteURL(server.WUrl("/"));
    site->SetDisableURLLog(1);
    spider.SetSite(site.get());
    const char* const faults[] = {"/status/404", "/big/1", "/drop-mid-body/1"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        // For example /page/after/status/404, which the "page" handler serves normally. A path of
        // its own for each fault keeps the count at 1.
        const std::string next = std::string("/page/after") + fault;
        // Queued before the failing request starts, so that the crawl thread finds work waiting
        // when the failure is dealt with.
        ASSERT_EQ(spider.AddSpiderURLItem(server.WUrl(next), L"next", 2, 1, FALSE), 1);
        CURLItem failing;
        failing.m_strURL = server.WUrl(fault);
        failing.m_strTitle = L"failing";
        failing.m_nTaskID = 1;
        failing.m_nMode = 2;
        ASSERT_EQ(spider.RequestSpiderPage(failing), 1);
        // Waits for the row of the following page rather than that of the failure, since it is the
        // later of the two.
        ASSERT_TRUE(lists.WaitFor([&](const std::vector<ReceivedMessage>& all) {
            return std::any_of(all.begin(), all.end(), [&](const ReceivedMessage& m) {
                return m.msg == WM_SPIDER_URLLOG && m.row.strURL == server.WUrl(next);
            });
        }));
        spider.WaitForSpiderThreads();
        // One request and no more: none of these failures is tried again.
        EXPECT_EQ(server.Count(fault), 1);
        EXPECT_EQ(server.Count(next), 1);
        std::vector<ReceivedMessage> rows = lists.Messages(WM_SPIDER_URLLOG);
        auto failed = std::find_if(rows.begin(), rows.end(), [&](const ReceivedMessage& m) {
            return m.row.strURL == server.WUrl(fault);
        });
        // Fatal, because the checks below read through the iterator.
        ASSERT_NE(failed, rows.end());
        EXPECT_EQ(failed->row.nSuccess, 0);
        EXPECT_FALSE(failed->row.strText.IsEmpty());
        // Nothing may be pending when the next round starts, so a failure has to be counted off as
        // well as the page after it.
        EXPECT_EQ(spider.GetPendingWorkCount(), 0);
    }
    SetSpiderLogList(0);
}

// The site page of a site with a recognised field loads the site's memory file, but only under
// a site code that names a file.
TEST_F(CrawlerPagesTest, SitePageLoadsTheMemoryFileOfAValidSiteCode) {
    ScratchFolder folder;
    // Makes the scratch folder the program's folder for this test, so the spider looks for its
    // memory files there.
    ScopedAppDir appDir(folder.Folder().ToUtf8().GetString());
    // The folder has to exist before the memory file is saved into it.
    std::filesystem::create_directories(std::filesystem::path(folder.Folder().ToUtf8().GetString()) /
                                        "applog");
    {
        SpiderKParser::COXParserMemory memory;
        memory.AddMemoryText(L"版权所有", 1);
        memory.IsMemoryText(L"版权所有", 1, 0);
        CString error;
        // The name is made of "site_", the site code mem1 and ".dat", which is where the spider
        // finds it for the second code below.
        ASSERT_EQ(memory.SaveMemoryFile(folder / L"applog/site_mem1.dat", error), 1);
    }
    AppLogCapture log;
    // The code with path parts runs first, while the spider's memory is still empty, so its count
    // of 0 cannot be mixed up with the entry that mem1 loads.
    for (const wchar_t* code : {L"../applog/site_mem1", L"mem1"}) {
        SCOPED_TRACE(CString(code).ToUtf8().GetString());
        Owned<IOXSpiderSite> rule(new SpiderObjects::CWebSpiderSiteInfo);
        rule->SetSiteCode(code);
        rule->SetHasAutoRegField(1);
        rule->SetDisableURLLog(1);
        spider.SetSite(rule.get());
        CURLItem item = Page(L"http://h.test/", 1);
        item.m_nItemType = 1;
        // The answer is 1 for both codes: a code that names no file leaves the memory unloaded but
        // does not fail the page.
        EXPECT_EQ(spider.DoParseWebSiteHtml(rule.get(), item, L"<p>page</p>", L""), 1);
        EXPECT_EQ(spider.MemoryTexts(), CString(code) == L"mem1" ? 1 : 0);
        spider.SetSite(nullptr);
    }
    std::vector<CString> lines = log.WideLines();
    // The refused code is reported in exactly one log line.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const CString& line) { return line.Find(L"../applog/site_mem1") >= 0; }),
              1);
}

}  // namespace
