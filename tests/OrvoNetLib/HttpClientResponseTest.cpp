// Responses against the fixture server: redirects and META refreshes, pages decoded end to end,
// files written and unpacked, the download-start notification, headers only and stopping.
#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

#include "FixtureServer.h"
#include "NetTestSupport.h"
#include "RawHttpServer.h"

namespace {

// Runs the HTTP client against a local server and checks each exchange from both ends: what the
// call returned (address, text, headers, error, bytes) and what the server saw (hits, method,
// headers). Item() turns a server path into a request item, which the client then updates in place
// with the final address and the redirect flag. GoogleTest builds a new fixture for each test, so
// hit counts and recorded texts start empty there but add up within one test. The table of refresh
// tags calls the parser directly and needs no server.
class HttpResponses : public ::testing::Test {
protected:
    // Declared before the client and so destroyed after it: the client's teardown still has a live
    // server to talk to.
    FixtureServer server;
    RecordingClient client;

    CURLItem Item(const std::string& path) {
        CURLItem item;
        item.m_strURL = Wide(server.Url(path));
        return item;
    }
};

TEST_F(HttpResponses, RedirectsGiveTheFinalAddress) {
    // The address is passed in and out: after the call it holds the address that finally answered,
    // here three hops down from /redirect/3.
    CString url = Wide(server.Url("/redirect/3")), html;
    ASSERT_EQ(client.GetHtmlFromUrl(url, html), 1);
    EXPECT_EQ(url, Wide(server.Url("/redirect/0")));
    EXPECT_EQ(html.str(), L"final");

    CURLItem item = Item("/redirect/1");
    ASSERT_EQ(client.GetHtmlFromUrl(item, html), 1);
    EXPECT_EQ(item.m_bRedirected, 1);
    EXPECT_EQ(item.m_strURL, Wide(server.Url("/redirect/0")));
    // The header block handed on is the final response's.
    ASSERT_FALSE(client.responses.empty());
    // Find gives the position of a match and a negative number for none. Zero therefore means the
    // block starts with the 200 status line, and the negative result for Location shows that
    // nothing of the redirect's own headers was kept.
    EXPECT_EQ(client.responses.back().Find(L"HTTP/1.1 200"), 0);
    EXPECT_LT(client.responses.back().Find(L"Location"), 0);

    // The counter-case: without a hop the flag must stay 0, or callers could not use it to tell a
    // moved page.
    CURLItem direct = Item("/page");
    ASSERT_EQ(client.GetHtmlFromUrl(direct, html), 1);
    EXPECT_EQ(direct.m_bRedirected, 0);
}

TEST_F(HttpResponses, MetaRefreshChainStopsAfterFiveFollowedRefreshes) {
    CURLItem item = Item("/refresh/0");
    // Pages 0 to 5 are six requests but five follows. Reaching the limit is no failure: the call
    // succeeds with the last page fetched as its result.
    RecordingClient::Outcome page = client.Page(item);
    ASSERT_EQ(page.ok, 1);
    EXPECT_EQ(item.m_strURL, Wide(server.Url("/refresh/5")));
    EXPECT_EQ(item.m_bRedirected, 1);
    EXPECT_GE(page.text.Find(L"refresh 5"), 0);
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(server.Hits("/refresh/" + std::to_string(n)), 1) << n;
    // This pins the limit from above: a sixth follow would show up as a hit here.
    EXPECT_EQ(server.Hits("/refresh/6"), 0);
    // Each refresh is referred by the page that asked for it.
    EXPECT_EQ(server.Last("/refresh/3").Header("Referer"), server.Url("/refresh/2"));
}

TEST_F(HttpResponses, SelfRefreshEndsWithThatPage) {
    CURLItem item = Item("/refresh-self");
    // The page's own address already counts as visited, so its refresh is not followed. The page
    // is returned as an ordinary result, after one request and without the redirect flag.
    RecordingClient::Outcome page = client.Page(item);
    ASSERT_EQ(page.ok, 1);
    EXPECT_GE(page.text.Find(L"self"), 0);
    EXPECT_EQ(server.Hits("/refresh-self"), 1);
    EXPECT_EQ(item.m_bRedirected, 0);
}

TEST_F(HttpResponses, RefreshAfterPostIsAGet) {
    CString url = Wide(server.Url("/refresh-after-post")), html, headers, extra;
    // The last argument is the form data, which makes the first request a POST. The address is
    // again replaced by the one finally reached.
    ASSERT_EQ(client.GetHtmlFromURL(url, html, headers, extra, L"", CStringA("user=a&password=secret")), 1);
    EXPECT_EQ(url, Wide(server.Url("/landing")));
    EXPECT_EQ(html.str(), L"landed");
    EXPECT_EQ(server.Last("/refresh-after-post").method, "POST");
    // The form fields belong to the first address only. The followed request must carry neither
    // the body nor the Content-Type that described it.
    FixtureServer::Seen landing = server.Last("/landing");
    EXPECT_EQ(landing.method, "GET");
    EXPECT_TRUE(landing.body.empty());
    EXPECT_FALSE(landing.HasHeader("Content-Type"));
}

TEST(CheckHtmlIsRefresh, TargetsTakenFromTheHeadsMeta) {
    const struct {
        const char* name;
        const wchar_t* html;
        const wchar_t* headers;
        const wchar_t* target;  // empty: no refresh
    } rows[] = {
        {"relative", L"<html><HEAD><meta http-equiv=REFRESH content='0; URL=next.htm'></HEAD>", L"",
         L"http://h.test/a/next.htm"},
        {"quotes stripped", L"<head><meta http-equiv=\"Refresh\" content=\"5;url='/q'\"></head>", L"",
         L"http://h.test/q"},
        {"empty target", L"<head><meta http-equiv=Refresh content='0; url='></head>", L"", L""},
        {"no url", L"<head><meta http-equiv=Refresh content='30'></head>", L"", L""},
        {"first usable meta decides",
         L"<head><meta http-equiv=Refresh content='1'><meta http-equiv=refresh content='0;url=/b'>"
         L"<meta http-equiv=refresh content='0;url=/c'></head>",
         L"", L"http://h.test/b"},
        {"not a child of the head",
         L"<head><noscript><meta http-equiv=Refresh content='0;url=/n'></noscript></head>", L"", L""},
        {"in a comment", L"<head><!-- <meta http-equiv=Refresh content='0;url=/n'> --></head>", L"", L""},
        {"no http-equiv", L"<head><meta name=Refresh content='0;url=/n'></head>", L"", L""},
        {"blanks around the equals sign", L"<head><meta HTTP-EQUIV = 'refresh' content='0;url=/s'></head>",
         L"", L"http://h.test/s"},
        {"http-equiv refresh only in the body",
         L"<head><title>q</title></head><body><meta http-equiv=refresh content='0;url=/b'></body>", L"", L""},
        {"refresh only elsewhere in the head",
         L"<head><meta http-equiv=Content-Type content='text/html'><script>refresh()</script></head>", L"",
         L""},
        {"no head, html page", L"<meta http-equiv=Refresh content='0;url=/h'>",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", L"http://h.test/h"},
        {"no head, other type", L"<meta http-equiv=Refresh content='0;url=/h'>",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", L""},
        {"visited", L"<head><meta http-equiv=Refresh content='0;url=/Seen'></head>", L"", L""},
        {"false starts before the head and its end",
         L"<html><h<HE<head ><meta http-equiv=refresh content='0;url=/f'></hea</HEAD>", L"",
         L"http://h.test/f"},
        {"q and Q of other words before a mixed-case http-equiv",
         L"<head><style>q{quotes:none}</style><meta name=Q><meta Http-eQuiV=refresh content='0;url=/m'>"
         L"</head>",
         L"", L"http://h.test/m"},
        {"an attribute ending like http-equiv first",
         L"<head><meta x-http-equiv=refresh><meta http-equiv=refresh content='0;url=/g'></head>", L"",
         L"http://h.test/g"},
    };
    CHttpClient client;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CHttpClient::VisitedMap visited;
        // The key is in lower case while the "visited" row asks for /Seen, so that row passes only
        // if the lookup ignores case. A new map for each row keeps the rows independent.
        visited.SetAt(L"http://h.test/seen", 1);
        CString html(row.html), newUrl;
        EXPECT_EQ(
            client.CheckHtmlIsRefresh(L"http://h.test/a/page.htm", html, row.headers, L"", newUrl, visited),
            *row.target ? 1 : 0);
        // The new address is compared only where a refresh is expected; after a 0 its content is
        // left open.
        if (*row.target) {
            EXPECT_EQ(newUrl.str(), row.target);
        }
    }
    // More than five visited addresses end the chain.
    CHttpClient::VisitedMap full;
    // Six addresses, /0 to /5, are one more than the limit. The target /z is not among them, so
    // only the count can refuse it.
    for (int n = 0; n < 6; ++n)
        full.SetAt(CString(L"http://h.test/") + CString(std::to_wstring(n).c_str()), 1);
    CString html(L"<head><meta http-equiv=Refresh content='0;url=/z'></head>"), newUrl;
    EXPECT_EQ(client.CheckHtmlIsRefresh(L"http://h.test/", html, L"", L"", newUrl, full), 0);

    // Only the first 64K characters are looked at: a long page's head counts, a head behind
    // them does not.
    const CString head = L"<head><meta http-equiv=Refresh content='0;url=/long'></head>";
    // 70000 characters exceed the 65536 looked at. Placed after the head they do no harm; placed
    // before it they push the head out of reach.
    const CString filler(L'x', 70000);
    CHttpClient::VisitedMap visited;
    CString longPage = head + L"<body>" + filler + L"</body>";
    EXPECT_EQ(client.CheckHtmlIsRefresh(L"http://h.test/", longPage, L"", L"", newUrl, visited), 1);
    EXPECT_EQ(newUrl.str(), L"http://h.test/long");
    CString lateHead = filler + head;
    EXPECT_EQ(client.CheckHtmlIsRefresh(L"http://h.test/", lateHead, L"", L"", newUrl, visited), 0);
}

TEST_F(HttpResponses, PagesDecodedEndToEnd) {
    CURLItem item = Item("/wrong-charset");
    RecordingClient::Outcome page = client.Page(item);
    ASSERT_EQ(page.ok, 1);
    EXPECT_EQ(page.text, Wide("<html><body>中文</body></html>"));

    // Pre-packed bytes under a declared charset, exactly as sent.
    const CString text = Wide("<html><body>网页内容</body></html>");
    // The text is encoded to GBK first and packed second, so the client has to unpack before it
    // decodes. The handler refers to the text above, which must therefore outlive this server.
    RawHttpServer raw([&](const RawRequest&) {
        return RawResponse("200 OK", {"Content-Type: text/html; charset=GBK", "Content-Encoding: deflate"},
                           RawDeflateBytes(Encoded(text, "GBK")));
    });
    CURLItem rawItem;
    rawItem.m_strURL = Wide(raw.Url("/packed"));
    page = client.Page(rawItem);
    ASSERT_EQ(page.ok, 1);
    EXPECT_EQ(page.text, text);

    // The progress texts of one page, in order.
    client.statuses.clear();
    // The earlier pages left their own texts, hence the clearing. Comparing whole lists checks the
    // count as well as the order: connecting, requesting, start of reading, reading, done.
    CURLItem plain = Item("/page");
    ASSERT_EQ(client.Page(plain).ok, 1);
    std::vector<CString> expected = {
        L"正在连接到127.0.0.1", Wide("正在向127.0.0.1请求/page"), L"开始读取" + plain.m_strURL + L"的数据",
        L"正在读取" + plain.m_strURL + L"的数据", L"已完成读取" + plain.m_strURL + L"的数据"};
    EXPECT_EQ(client.statuses, expected);
}

TEST_F(HttpResponses, FilesAreWrittenAndCounted) {
    ScratchFolder folder;
    CString path = folder / L"file.bin";
    CURLItem item = Item("/file.bin");
    EXPECT_EQ(client.GetFileFromUrl(item, path), FixtureServer::FileBytes().size());
    EXPECT_EQ(path, folder / L"file.bin");
    EXPECT_TRUE(TakeBytes(path) == FixtureServer::FileBytes());
    ASSERT_FALSE(client.fileProgress.empty());
    // The last progress report must equal the full size, so that a caller showing progress ends at
    // the total.
    EXPECT_EQ(client.fileProgress.back(), static_cast<int>(FixtureServer::FileBytes().size()));

    // A gzip download is unpacked in place; its count is the bytes received.
    CString packed = folder / L"text", url = Wide(server.Url("/file.gz"));
    // The result is the size of the packed data, while the file on disk holds the unpacked text.
    // The two sizes must not be compared with each other.
    unsigned long received = client.GetFileFromUrl(url, packed, L"", L"");
    EXPECT_EQ(received, GzipBytes(FixtureServer::FileText()).size());
    EXPECT_EQ(TakeBytes(packed), FixtureServer::FileText());
    EXPECT_FALSE(PathExists(folder / L"text_tmp."));
}

TEST_F(HttpResponses, DownloadStartMayMoveOrRefuse) {
    ScratchFolder folder;
    const CString moved = folder / L"moved.bin";
    // The callback may rewrite the path before anything is written, and its return value decides:
    // 1 goes on, 0 refuses. The caller's path then names the file really written.
    client.onDownloadStart = [&](CString& path, CString&) {
        path = moved;
        return 1;
    };
    CString path = folder / L"asked.bin";
    CURLItem item = Item("/file.bin");
    EXPECT_EQ(client.GetFileFromUrl(item, path), FixtureServer::FileBytes().size());
    EXPECT_EQ(path, moved);
    EXPECT_TRUE(PathExists(moved));
    EXPECT_FALSE(PathExists(folder / L"asked.bin"));

    // Three attempts are allowed so that a refusal wrongly treated as a failed attempt would show
    // in the hit count.
    client.SetRetryTimes(3);
    client.onDownloadStart = [](CString&, CString& error) {
        error = L"not wanted";
        return 0;
    };
    CURLItem refused = Item("/file.bin");
    CString target = folder / L"refused.bin";
    RecordingClient::Outcome outcome = client.File(refused, target);
    EXPECT_EQ(outcome.bytes, 0u);
    // A refusal ends with code 3, and the callback's own text comes back as the error.
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(outcome.error.str(), L"not wanted");
    // The moved download made one request and the refused one another. Retrying the refusal would
    // give 1 + 3 = 4.
    EXPECT_EQ(server.Hits("/file.bin"), 2);  // one request each
    EXPECT_FALSE(PathExists(target));

    client.onDownloadStart = nullptr;
    CURLItem noName = Item("/file.bin");
    // A path ending in a slash names no file. With the callback cleared above, code 2 can come
    // only from the path and not from a refusal.
    CString folderOnly = folder.Folder() + L"/";
    outcome = client.File(noName, folderOnly);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.error.str(), L"文件保存路径O为空");
}

TEST_F(HttpResponses, HeadersOnly) {
    CString url = Wide(server.Url("/big")), headers;
    ASSERT_EQ(client.GetHeaderFromUrl(url, headers), 1);
    // The returned block starts with the status line, and the announced length of the large body
    // can be read from it.
    EXPECT_EQ(headers.Find(L"HTTP/1.1 200"), 0);
    EXPECT_GE(headers.Find(L"Content-Length: 200000"), 0);
}

TEST_F(HttpResponses, StopEndsTheReadAndLaterRequests) {
    ScratchFolder folder;
    client.SetRetryTimes(3);
    // The reading text comes after the response has begun, so the stop falls in the middle of the
    // transfer, from inside the client's own notification.
    client.onStatus = [&](const CString& text) {
        if (text.Find(L"正在读取") == 0)
            client.StopHttpClient();
    };
    CString path = folder / L"stopped.bin";
    CURLItem item = Item("/file.bin");
    RecordingClient::Outcome outcome = client.File(item, path);
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(outcome.error.str(), L"用户中断文件读取");
    // Three attempts were allowed, yet one request was made: a stop is final and is not retried.
    EXPECT_EQ(server.Hits("/file.bin"), 1);

    // The stop outlasts the request it ended. A later one fails before any traffic, with a
    // different text from the one for a read broken off.
    CURLItem later = Item("/page");
    RecordingClient::Outcome page = client.Page(later);
    EXPECT_EQ(page.ok, 0);
    EXPECT_EQ(page.error.str(), L"用户中断");
    EXPECT_EQ(server.Hits("/page"), 0);

    client.StartHttpClient();
    // Without this the next page's reading text would call the stop again, and the restarted
    // client would fail once more.
    client.onStatus = nullptr;
    EXPECT_EQ(client.Page(later).ok, 1);
}

}  // namespace
