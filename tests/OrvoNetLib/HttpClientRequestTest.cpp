// The request as the server receives it: request line, default headers, the caller's lines,
// post text and bytes, multipart framing and uploads, read from a plain socket server; a POST
// that is redirected.
#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

#include "FixtureServer.h"
#include "NetTestSupport.h"
#include "RawHttpServer.h"

namespace {

class HttpRequestAsReceived : public ::testing::Test {
protected:
    RawHttpServer server{
        [](const RawRequest&) { return RawResponse("200 OK", {"Content-Type: text/plain"}, "accepted"); }};
    RecordingClient client;

    RawRequest Send(CURLItem& item) {
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
        auto requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RawRequest() : requests.back();
    }
    CURLItem Item(const std::string& path) {
        CURLItem item;
        item.m_strURL = Wide(server.Url(path));
        return item;
    }
};

TEST_F(HttpRequestAsReceived, GetCarriesTheDefaultHeadersOnceInTheirForm) {
    CURLItem item = Item("/get?q=1");
    RawRequest request = Send(item);
    EXPECT_EQ(request.RequestLine(), "GET /get?q=1 HTTP/1.1");
    const std::string userAgent =
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322; .NET CLR "
        "2.0.50727)";
    const char* expected[] = {userAgent.c_str(), "Accept-Language: zh-cn", "Connection:Keep-Alive",
                              "Accept-Encoding:gzip, deflate", "Accept: */*"};
    std::vector<std::string> lines = request.HeaderLines();
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1);
        std::string name(line, std::string(line).find(':'));
        EXPECT_EQ(request.CountHeader(name), 1);
    }
    EXPECT_EQ(request.CountHeader("Referer"), 0);
    EXPECT_EQ(request.CountHeader("Content-Type"), 0);
    EXPECT_TRUE(request.body.empty());
}

// A link of a GBK page with Chinese in its query: a browser sends the path in UTF-8 and the query
// in the page's charset, and a GBK server reads only that. Before, the query went out in UTF-8
// for every site.
TEST_F(HttpRequestAsReceived, TheQueryGoesOutInTheSitesCharsetAndThePathInUtf8) {
    const struct {
        const char* siteCharset;
        const char* path;
        const char* sent;
    } rows[] = {
        {"", "/新闻/list?q=中文 x", "/%E6%96%B0%E9%97%BB/list?q=%E4%B8%AD%E6%96%87%20x"},
        {"UTF-8", "/list?q=中文", "/list?q=%E4%B8%AD%E6%96%87"},
        {"GB18030", "/新闻/list?q=中文&p=2", "/%E6%96%B0%E9%97%BB/list?q=%D6%D0%CE%C4&p=2"},
        {"GB18030", "/list?a=b", "/list?a=b"},
        {"ISO-8859-1", "/list?q=café", "/list?q=caf%E9"},
        // A character the charset lacks: the whole query in UTF-8, never a substitute.
        {"ISO-8859-1", "/list?q=é中", "/list?q=%C3%A9%E4%B8%AD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path + std::string(" in ") + row.siteCharset);
        RecordingClient one;
        one.SetUndeclaredCharset(Wide(row.siteCharset));
        CURLItem item = Item(row.path);
        const size_t before = server.Requests().size();
        ASSERT_EQ(one.Page(item).ok, 1);
        ASSERT_EQ(server.Requests().size(), before + 1);
        EXPECT_EQ(server.Requests().back().RequestLine(), "GET " + std::string(row.sent) + " HTTP/1.1");
    }
}

// A site left to find its pages' charset: the query of an address goes out in the charset the
// last page of that origin named (over the site's own), not in UTF-8, as a browser sends a link
// of the page it shows; another origin's page changes nothing.
TEST(HttpQueryCharset, FollowsTheLastPageOfTheOrigin) {
    const CString gbkText = Wide("<html><head><meta charset=gb2312></head><body>新闻</body></html>");
    RawHttpServer gbkSite([&](const RawRequest& request) {
        if (request.RequestLine().rfind("GET /page", 0) == 0)
            return RawResponse("200 OK", {"Content-Type: text/html"}, Encoded(gbkText, "GB18030"));
        return RawResponse("200 OK", {"Content-Type: text/plain"}, "ok");
    });
    RawHttpServer utf8Site([](const RawRequest&) {
        return RawResponse("200 OK", {"Content-Type: text/html; charset=utf-8"}, "<p>中文</p>");
    });
    RecordingClient client;
    auto sent = [&](RawHttpServer& server, const std::string& path) {
        CURLItem item;
        item.m_strURL = Wide(server.Url(path));
        EXPECT_EQ(client.Page(item).ok, 1);
        return server.Requests().empty() ? std::string() : server.Requests().back().RequestLine();
    };
    EXPECT_EQ(sent(gbkSite, "/list?q=中文"), "GET /list?q=%E4%B8%AD%E6%96%87 HTTP/1.1") << "no page read yet";
    sent(gbkSite, "/page");
    sent(utf8Site, "/other");
    EXPECT_EQ(sent(gbkSite, "/新闻?q=中文"), "GET /%E6%96%B0%E9%97%BB?q=%D6%D0%CE%C4 HTTP/1.1");
    EXPECT_EQ(sent(utf8Site, "/list?q=中文"), "GET /list?q=%E4%B8%AD%E6%96%87 HTTP/1.1");
    // The page's own charset over the site's.
    client.SetUndeclaredCharset(L"ISO-8859-1");
    EXPECT_EQ(sent(gbkSite, "/list?q=中文"), "GET /list?q=%D6%D0%CE%C4 HTTP/1.1");
}

// A site left at GB2312 sent its first address's query in UTF-8, before any page of the origin
// had been read, and its GBK server read garbage: the site's query charset goes first, the
// charset of a page read since decides over it, and a charset without one of the query's
// characters gives way to UTF-8.
TEST(HttpQueryCharset, TheSitesOwnGoesBeforeAnyPageOfTheOrigin) {
    RawHttpServer utf8Site([](const RawRequest& request) {
        if (request.RequestLine().rfind("GET /page", 0) == 0)
            return RawResponse("200 OK", {"Content-Type: text/html; charset=utf-8"}, "<p>中文</p>");
        return RawResponse("200 OK", {"Content-Type: text/plain"}, "ok");
    });
    const struct {
        const char* name;
        const char* queryCharset;
        const char* undeclared;
        const char* path;
        const char* sent;
    } rows[] = {
        {"the site's query charset", "GB18030", "", "/list?q=中文", "/list?q=%D6%D0%CE%C4"},
        {"over the undeclared charset", "Big5", "UTF-8", "/list?q=中文", "/list?q=%A4%A4%A4%E5"},
        {"the undeclared charset without one", "", "GB18030", "/list?q=中文", "/list?q=%D6%D0%CE%C4"},
        {"a character it lacks", "ISO-8859-1", "", "/list?q=中", "/list?q=%E4%B8%AD"},
        {"the path in UTF-8", "GB18030", "", "/新闻?q=中", "/%E6%96%B0%E9%97%BB?q=%D6%D0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingClient client;
        client.SetQueryCharset(Wide(row.queryCharset));
        client.SetUndeclaredCharset(Wide(row.undeclared));
        CURLItem item;
        item.m_strURL = Wide(utf8Site.Url(row.path));
        ASSERT_EQ(client.Page(item).ok, 1);
        EXPECT_EQ(utf8Site.Requests().back().RequestLine(), "GET " + std::string(row.sent) + " HTTP/1.1");
        // A page of the origin read in UTF-8 decides from then on.
        CURLItem page;
        page.m_strURL = Wide(utf8Site.Url("/page"));
        ASSERT_EQ(client.Page(page).ok, 1);
        item.m_strURL = Wide(utf8Site.Url("/list?q=中文"));
        ASSERT_EQ(client.Page(item).ok, 1);
        EXPECT_EQ(utf8Site.Requests().back().RequestLine(), "GET /list?q=%E4%B8%AD%E6%96%87 HTTP/1.1");
    }
}

TEST_F(HttpRequestAsReceived, CallerLinesReplaceDefaultsAndRefererBecomesTheReferrer) {
    CURLItem item = Item("/h");
    item.m_strReqHeaders =
        L"user-AGENT: OrvoTest/1.0\r\nReferer: http://127.0.0.1/from\r\nAccept: text/html\r\n"
        L"X-One: 1\r\nX-One: 2\r\nCONNECTION: close\r\n";
    RawRequest request = Send(item);
    EXPECT_EQ(request.CountHeader("User-Agent"), 1);
    EXPECT_EQ(request.Header("User-Agent"), "OrvoTest/1.0");
    EXPECT_EQ(request.CountHeader("Referer"), 1);
    EXPECT_EQ(request.Header("Referer"), "http://127.0.0.1/from");
    EXPECT_EQ(request.CountHeader("Accept"), 1);
    EXPECT_EQ(request.Header("Accept"), "text/html");
    EXPECT_EQ(request.CountHeader("X-One"), 1);
    EXPECT_EQ(request.Header("X-One"), "2");
    EXPECT_EQ(request.CountHeader("Connection"), 1);
    EXPECT_EQ(request.Header("Connection"), "close");
    EXPECT_EQ(request.CountHeader("Accept-Encoding"), 1);
}

// A line break inside the referrer value must not start a header line of its own.
TEST_F(HttpRequestAsReceived, RefererCannotAddHeaderLines) {
    CURLItem item = Item("/h");
    item.m_strReqHeaders = L"Referer: http://127.0.0.1/from\nX-Injected: 1\r\n";
    RawRequest request = Send(item);
    EXPECT_EQ(request.Header("Referer"), "http://127.0.0.1/from");
    EXPECT_EQ(request.CountHeader("X-Injected"), 0);
}

TEST_F(HttpRequestAsReceived, PostTextAndPostBytes) {
    CURLItem item = Item("/form");
    item.m_strPostData = Wide("name=中文&x=1");
    RawRequest request = Send(item);
    EXPECT_EQ(request.RequestLine(), "POST /form HTTP/1.1");
    EXPECT_EQ(request.body, Encoded(Wide("name=中文&x=1"), "GB18030"));
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));

    RawHttpServer bytesServer([](const RawRequest&) { return RawResponse("200 OK", {}, "ok"); });
    CURLItem bytesItem;
    bytesItem.m_strURL = Wide(bytesServer.Url("/bytes"));
    const std::string raw("\x00\xFF\x80 a=b\r\n", 8);
    bytesItem.m_strPostBytes = CStringA(raw);
    ASSERT_EQ(client.Page(bytesItem).ok, 1);
    ASSERT_EQ(bytesServer.Requests().size(), 1u);
    EXPECT_EQ(bytesServer.Requests()[0].body, raw);
    EXPECT_EQ(bytesServer.Requests()[0].RequestLine(), "POST /bytes HTTP/1.1");
}

TEST_F(HttpRequestAsReceived, MultipartFraming) {
    CURLItem item = Item("/multi");
    item.m_strBoundary = L"----OrvoBoundary7";
    item.m_strPostData = L"Content-Disposition: form-data; name=\"a\"\r\n\r\nvalue";
    RawRequest request = Send(item);
    const std::string expected =
        "------OrvoBoundary7\r\nContent-Disposition: form-data; "
        "name=\"a\"\r\n\r\nvalue\r\n------OrvoBoundary7--\r\n";
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=----OrvoBoundary7");
}

TEST_F(HttpRequestAsReceived, CallerContentTypeNamesTheBoundary) {
    CURLItem item = Item("/multi");
    item.m_strReqHeaders = L"content-type: multipart/form-data; boundary=fromHeader\r\n";
    item.m_strPostData = L"v";
    RawRequest request = Send(item);
    EXPECT_EQ(request.body, "--fromHeader\r\nv\r\n--fromHeader--\r\n");
    EXPECT_EQ(request.CountHeader("Content-Type"), 1);
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=fromHeader");
}

TEST_F(HttpRequestAsReceived, AnEmptyBoundaryNeverTakesTheNextLine) {
    CURLItem item = Item("/multi");
    item.m_strReqHeaders = L"Content-Type: multipart/form-data; boundary=\r\nX-Next: y\r\n";
    item.m_strPostData = L"v";
    EXPECT_EQ(Send(item).body, "v");
}

TEST_F(HttpRequestAsReceived, UploadWithoutDataOrFileSendsTheBoundaryLines) {
    CURLItem item = Item("/upload");
    item.m_strBoundary = L"B";
    RecordingClient::Outcome outcome = client.Upload(item, CString());
    ASSERT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
    EXPECT_EQ(outcome.text.str(), L"accepted");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "POST /upload HTTP/1.1");
    EXPECT_EQ(requests[0].body, "--B\r\n\r\n--B--\r\n");
    EXPECT_EQ(requests[0].Header("Content-Length"), "14");
}

TEST_F(HttpRequestAsReceived, BinaryUploadArrivesByteForByte) {
    ScratchFolder folder;
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>((i * 31 + i / 256) % 256);
    const CString path = folder / L"payload.bin";
    PutBytes(path, bytes);

    CURLItem item = Item("/upload");
    item.m_strBoundary = L"X";
    item.m_strPostData = L"head;";
    CString response, error;
    ASSERT_EQ(client.PutFileToServer(item, path, response, &error), 1) << error.ToUtf8().GetString();
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body == "--X\r\nhead;" + bytes + "\r\n--X--\r\n");

    CString missing = folder / L"missing.bin";
    EXPECT_EQ(client.PutFileToServer(item, missing, response, &error), 0);
    EXPECT_EQ(error, CString(L"打开文件:") + missing + L"失败");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A POST answered by a 307 or 308 always failed ("necessary data rewind wasn't possible", code 1)
// and was tried again for nothing: libcurl could not send the body a second time. Now 307 and
// 308 send method and body again, post text and an uploaded file alike; 301, 302 and 303 go on
// as a GET without a body. No row is tried twice.
TEST(HttpRedirectedPost, KeepsMethodAndBodyOn307And308AndBecomesGetOtherwise) {
    FixtureServer server;
    RecordingClient client;
    client.SetRetryTimes(2);
    ScratchFolder folder;
    std::string fileBytes;
    for (int i = 0; i < 70000; ++i)
        fileBytes += static_cast<char>(i * 13 % 256);
    const CString path = folder / L"upload.bin";
    PutBytes(path, fileBytes);
    const CString postText = Wide("a=1&b=中文");
    const std::string postBytes = Encoded(postText, "GB18030");

    struct Row {
        int status;
        const char* method;
        bool keepsBody;
    } rows[] = {{307, "POST", true},
                {308, "POST", true},
                {301, "GET", false},
                {302, "GET", false},
                {303, "GET", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        const std::string redirect = "/redirect-post/" + std::to_string(row.status);

        CURLItem form;
        form.m_strURL = Wide(server.Url(redirect));
        form.m_strPostData = postText;
        RecordingClient::Outcome outcome = client.Page(form);
        ASSERT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
        EXPECT_EQ(outcome.text.str(), L"echo");
        EXPECT_EQ(form.m_strURL, Wide(server.Url("/echo-request")));
        EXPECT_EQ(form.m_bRedirected, 1);
        FixtureServer::Seen seen = server.Last("/echo-request");
        EXPECT_EQ(seen.method, row.method);
        EXPECT_EQ(seen.body, row.keepsBody ? postBytes : std::string());

        CURLItem upload;
        upload.m_strURL = Wide(server.Url(redirect));
        upload.m_strReqHeaders = L"Content-Type: application/octet-stream\r\n";
        outcome = client.Upload(upload, path);
        ASSERT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
        seen = server.Last("/echo-request");
        EXPECT_EQ(seen.method, row.method);
        EXPECT_TRUE(seen.body == (row.keepsBody ? fileBytes : std::string())) << seen.body.size();

        EXPECT_EQ(server.Hits(redirect), 2);
    }
}

// A server's log-on: the user and password answer a 401 of the site's own origin only. A
// request to another origin, also one a redirect leads to, never carries them, nor does the
// address; a wrong password ends with the server's 401 after one answer to it.
TEST(HttpServerLogon, AnswersA401OfTheSiteOriginOnly) {
    const std::string basic = "Basic cmVhZGVyOnNlY3JldCDkuK0=";  // "reader:secret 中" in UTF-8
    auto members = [basic](const RawRequest& request) {
        if (request.Header("Authorization") != basic)
            return RawResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"members\""}, "no");
        return RawResponse("200 OK", {"Content-Type: text/html"}, "members: " + request.body);
    };
    RawHttpServer other{[](const RawRequest& request) {
        return request.Header("Authorization").empty()
                   ? RawResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"other\""}, "no")
                   : RawResponse("200 OK", {}, "leaked");
    }};
    RawHttpServer site{[&](const RawRequest& request) {
        if (request.RequestLine().find(" /away") != std::string::npos)
            return RawResponse("302 Found", {"Location: " + other.Url("/taken")}, "");
        if (request.RequestLine().find(" /moved") != std::string::npos)
            return RawResponse("302 Found", {"Location: /list"}, "");
        return members(request);
    }};

    struct Case {
        const char* name;
        std::string url;
        const wchar_t* password;
        const wchar_t* post;
        int ok;
        const char* text;
        int siteRequests;
    };
    const Case cases[] = {
        {"a page of the site", site.Url("/list"), L"secret 中", L"", 1, "members: ", 2},
        {"a form posted to the site", site.Url("/form"), L"secret 中", L"a=1", 1, "members: a=1", 2},
        {"a redirect within the site", site.Url("/moved"), L"secret 中", L"", 1, "members: ", 3},
        {"a wrong password", site.Url("/list"), L"wrong", L"", 0, "", 2},
        {"another origin", other.Url("/page"), L"secret 中", L"", 0, "", 0},
        {"a redirect to another origin", site.Url("/away"), L"secret 中", L"", 0, "", 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const size_t siteBefore = site.Requests().size();
        RecordingClient client;
        client.SetServerLogon(Wide(site.Url("/start/")), L"reader", row.password);
        CURLItem item;
        item.m_strURL = Wide(row.url);
        item.m_strPostData = row.post;
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_EQ(outcome.ok, row.ok) << outcome.error.ToUtf8().GetString();
        if (row.ok) {
            EXPECT_EQ(outcome.text, Wide(row.text));
        } else {
            EXPECT_NE(outcome.error.Find(L"401"), -1) << outcome.error.ToUtf8().GetString();
        }
        EXPECT_EQ(item.m_strURL.Find(L"secret"), -1);
        // The request sent again with the log-on is no redirect.
        if (row.ok) {
            EXPECT_EQ(item.m_bRedirected, row.url.find("/moved") != std::string::npos ? 1 : 0);
        }
        const std::vector<RawRequest> seen = site.Requests();
        ASSERT_EQ(seen.size() - siteBefore, static_cast<size_t>(row.siteRequests));
        // Asked without the log-on first: it answers the server's 401.
        if (row.siteRequests > 0) {
            EXPECT_EQ(seen[siteBefore].Header("Authorization"), "");
        }
        for (size_t i = siteBefore; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].head.find("secret"), std::string::npos);
        if (row.siteRequests == 2 && row.post[0]) {
            EXPECT_EQ(seen.back().body, "a=1");
        }
    }
    for (const RawRequest& request : other.Requests())
        EXPECT_EQ(request.Header("Authorization"), "") << request.RequestLine();
    EXPECT_FALSE(other.Requests().empty());

    // One log-on an origin: a later one replaces it, an empty user removes it, and an address
    // without a host changes nothing.
    RecordingClient client;
    client.SetServerLogon(Wide(site.Url("/a")), L"first", L"1");
    client.SetServerLogon(Wide(other.Url("/b")), L"other", L"2");
    client.SetServerLogon(Wide(site.Url("/c")), L"second", L"3");
    client.SetServerLogon(L"", L"reader", L"4");
    client.SetServerLogon(L"ftp://h/", L"reader", L"5");
    std::vector<CString> users;
    for (const auto& logon : client.GetSettings().serverLogons)
        users.push_back(logon.user);
    EXPECT_EQ(users, (std::vector<CString>{L"other", L"second"}));
    client.SetServerLogon(Wide(other.Url("/")), L"", L"");
    EXPECT_EQ(client.GetSettings().serverLogons.size(), 1u);
}

// Header lines that would break the request are left out: a name that is no token, a value with
// a control character; a line that starts with a blank is sent without it, not as the previous
// line's continuation.
TEST_F(HttpRequestAsReceived, LinesThatWouldBreakTheRequestAreLeftOut) {
    CURLItem item = Item("/h");
    item.m_strReqHeaders = L"X-Good: 1\r\n  X-Indented: 2\r\nBad Name: 3\r\nX-Nul: a\x01b\r\nX-Last: 4\r\n";
    RawRequest request = Send(item);
    EXPECT_EQ(request.Header("X-Good"), "1");
    EXPECT_EQ(request.Header("X-Indented"), "2");
    EXPECT_EQ(request.Header("X-Last"), "4");
    EXPECT_EQ(request.head.find("Bad Name"), std::string::npos);
    EXPECT_EQ(request.CountHeader("X-Nul"), 0);
    for (const std::string& line : request.HeaderLines())
        EXPECT_TRUE(!line.empty() && line[0] != ' ' && line[0] != '\t') << line;
}

}  // namespace
