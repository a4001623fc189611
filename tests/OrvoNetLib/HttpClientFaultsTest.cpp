// Faults and the hardened rules: certificates, proxy credentials, truncated and stalled bodies,
// statuses outside 200-299, size bounds, redirect loops, header floods and the shared cookies.
// (The certificate test once failed at random: the test client's 300 ms no-progress limit also
// covered the TLS handshake, which under the sanitizers on a busy machine took longer, so the
// first attempt failed with code 1 and was tried again. The limit of the test client is now
// generous; tests of stalls set their own.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ScratchFolder.h"

#include "FixtureServer.h"
#include "LoopbackProxy.h"
#include "NetTestSupport.h"
#include "RawHttpServer.h"

namespace {

class HttpFaults : public ::testing::Test {
protected:
    FixtureServer server;
    RecordingClient client;

    CURLItem Item(const std::string& path) {
        CURLItem item;
        item.m_strURL = Wide(server.Url(path));
        return item;
    }
};

TEST(HttpTls, SelfSignedCertificateFailsUnlessIgnoredForTheItem) {
    ScratchFolder folder;
    TestCertificate certificate = MakeSelfSignedCertificate(folder.path().string());
    ASSERT_FALSE(certificate.certPath.empty());
    FixtureServer secure(certificate);
    RecordingClient client;
    client.SetRetryTimes(3);
    // The handshake counts into the connect limit: on a busy machine a short one would time out
    // and be tried again before the certificate is ever refused.
    HttpClientSettings settings = client.GetSettings();
    settings.connectTimeOut = 60000;
    client.SetSettings(settings);

    CURLItem item;
    item.m_strURL = Wide(secure.Url("/page"));
    RecordingClient::Outcome outcome = client.Page(item);
    EXPECT_EQ(outcome.ok, 0);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_GE(CString(outcome.error).MakeLower().Find(L"certificate"), 0)
        << outcome.error.ToUtf8().GetString();
    EXPECT_EQ(client.CountStatus(L"正在连接到"), 1);  // not tried again
    EXPECT_EQ(secure.Hits("/page"), 0);

    item.m_bIgnoreCertErrors = 1;
    outcome = client.Page(item);
    ASSERT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
    EXPECT_GE(outcome.text.Find(L"page"), 0);
    EXPECT_EQ(secure.Hits("/page"), 1);
}

TEST_F(HttpFaults, ProxyCredentialsReachTheProxyOnly) {
    LoopbackProxy proxy;
    client.SetHttpClientProxy(L"127.0.0.1", proxy.port(), L"agent", L"s3cret", L"");
    CURLItem item = Item("/page");
    ASSERT_EQ(client.Page(item).ok, 1);
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(loopback::HeaderValue(proxy.Heads()[0], "Proxy-Authorization"), "Basic YWdlbnQ6czNjcmV0");
    EXPECT_EQ(server.Hits("/page"), 1);

    // A proxy user without a proxy sends nothing of it to the server.
    CHttpClient direct;
    CURLItem userOnly = Item("/echo-cookie");
    userOnly.m_strProxyUser = L"agent";
    userOnly.m_strProxyPassword = L"s3cret";
    CString html;
    ASSERT_EQ(direct.GetHtmlFromUrl(userOnly, html), 1);
    for (const FixtureServer::Seen& seen : server.Requests()) {
        EXPECT_FALSE(seen.HasHeader("Proxy-Authorization")) << seen.path;
        EXPECT_FALSE(seen.HasHeader("Authorization")) << seen.path;
    }
}

TEST(HttpTls, ProxyCredentialsStayOutOfTheTunnel) {
    ScratchFolder folder;
    FixtureServer secure(MakeSelfSignedCertificate(folder.path().string()));
    LoopbackProxy proxy;
    RecordingClient client;
    CURLItem item;
    item.m_strURL = Wide(secure.Url("/page"));
    item.m_bIgnoreCertErrors = 1;
    item.m_strProxyHost = L"127.0.0.1";
    item.m_nProxyPort = proxy.port();
    item.m_strProxyUser = L"agent";
    item.m_strProxyPassword = L"s3cret";
    RecordingClient::Outcome outcome = client.Page(item);
    ASSERT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(proxy.Heads()[0].rfind("CONNECT 127.0.0.1:", 0), 0u);
    EXPECT_EQ(loopback::HeaderValue(proxy.Heads()[0], "Proxy-Authorization"), "Basic YWdlbnQ6czNjcmV0");
    ASSERT_EQ(secure.Hits("/page"), 1);
    EXPECT_FALSE(secure.Last("/page").HasHeader("Proxy-Authorization"));
}

TEST_F(HttpFaults, RetryRulePerFault) {
    client.SetRetryTimes(2);
    struct Row {
        const char* path;
        int code;
        int requests;
    } rows[] = {
        {"/drop-mid-body", 1, 2},  // a body shorter than its length is tried again
        {"/stall", 1, 2},          // so is a read that stalls after part of the body
        {"/status/404", 2, 1},    {"/status/300", 2, 1}, {"/status/500", 2, 1}, {"/header-flood", 2, 1},
    };
    // Short for a read that stalls; the limit before the response stays generous, or a busy
    // machine could end an attempt before its request reaches the server.
    HttpClientSettings settings = client.GetSettings();
    settings.pageStallTimeOut = 200;
    client.SetSettings(settings);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CURLItem item = Item(row.path);
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_EQ(outcome.ok, 0);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(server.Hits(row.path), row.requests);
        if (row.code == 1) {
            EXPECT_EQ(outcome.error.str(), L"读取文件失败");
        }
    }
    // A status failure carries the raw headers as its text.
    CURLItem missing = Item("/status/404");
    RecordingClient::Outcome outcome = client.Page(missing);
    EXPECT_EQ(outcome.error.Find(L"HTTP/1.1 404"), 0);
    EXPECT_EQ(outcome.headers, outcome.error);
}

TEST_F(HttpFaults, SizeBoundsAndRedirectLoopFailAfterOneRequest) {
    client.SetRetryTimes(3);
    ScratchFolder folder;

    client.SetMaxReadFileSize(100000);
    CURLItem big = Item("/big");
    RecordingClient::Outcome page = client.Page(big);
    EXPECT_EQ(page.ok, 0);
    EXPECT_EQ(page.code, 2);
    EXPECT_GE(page.error.Find(L"100000"), 0);
    EXPECT_EQ(server.Hits("/big"), 1);

    // A file over the read limit ends with 0 bytes; what was written stays.
    CString path = folder / L"big.bin";
    CURLItem bigFile = Item("/big");
    RecordingClient::Outcome file = client.File(bigFile, path);
    EXPECT_EQ(file.bytes, 0u);
    EXPECT_EQ(server.Hits("/big"), 2);
    EXPECT_GT(TakeBytes(path).size(), 100000u);
    // The read limit bounds a compressed page once unpacked: a few KB that unpack to 8 MB.
    CURLItem packed = Item("/gzip-bomb");
    page = client.Page(packed);
    EXPECT_EQ(page.ok, 0);
    EXPECT_EQ(page.code, 2);
    EXPECT_GE(page.error.Find(L"100000"), 0) << page.error.ToUtf8().GetString();
    EXPECT_EQ(server.Hits("/gzip-bomb"), 1);
    client.SetMaxReadFileSize(0);

    client.SetMaxUnpackSize(1 << 20);
    CURLItem bomb = Item("/gzip-bomb");
    page = client.Page(bomb);
    EXPECT_EQ(page.code, 2);
    EXPECT_GE(page.error.Find(L"1048576"), 0);
    EXPECT_EQ(server.Hits("/gzip-bomb"), 2);
    // The unpack bound also caps a page's received body.
    client.SetMaxUnpackSize(150000);
    CURLItem bigAgain = Item("/big");
    EXPECT_EQ(client.Page(bigAgain).code, 2);
    EXPECT_EQ(server.Hits("/big"), 3);

    // A file that would unpack past the bound stays as downloaded.
    client.SetMaxUnpackSize(1 << 20);
    CString bombPath = folder / L"bomb.gz";
    CURLItem bombFile = Item("/gzip-bomb");
    unsigned long bytes = client.File(bombFile, bombPath).bytes;
    EXPECT_GT(bytes, 0u);
    EXPECT_EQ(TakeBytes(bombPath).size(), bytes);
    EXPECT_FALSE(PathExists(folder / L"bomb_tmp.gz"));

    CURLItem loop = Item("/redirect-loop");
    page = client.Page(loop);
    EXPECT_EQ(page.code, 2);
    EXPECT_EQ(server.Hits("/redirect-loop"), CHttpClient::kMaxRedirects + 1);  // one attempt
}

// The settings workers read (proxy, limits, retries, time-outs) were plain members, while the
// crawler's proxy hook changes them as requests run. They are kept under a lock and copied into
// each attempt when it starts: a change made while an attempt runs applies from the next one on.
TEST_F(HttpFaults, SettingsChangedDuringAnAttemptApplyFromTheNextAttempt) {
    LoopbackProxy proxy;
    std::atomic<bool> changed{false};
    client.onStatus = [&](const CString& text) {
        if (text.Find(L"正在向") == 0 && !changed.exchange(true)) {  // the first request is going out
            client.SetMaxReadFileSize(100000);
            client.SetHttpClientProxy(L"127.0.0.1", proxy.port(), L"", L"", L"");
        }
    };
    CURLItem first = Item("/big");
    RecordingClient::Outcome outcome = client.Page(first);
    EXPECT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
    EXPECT_EQ(outcome.text.GetLength(), 200000);
    EXPECT_TRUE(proxy.Heads().empty());

    CURLItem second = Item("/big");
    outcome = client.Page(second);
    EXPECT_EQ(outcome.code, 2);  // over the new read limit
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(proxy.Heads()[0].rfind("GET " + server.Url("/big"), 0), 0u);
}

TEST_F(HttpFaults, CookieOfOneClientIsSentByAnotherUntilTheStoreIsCleared) {
    CString html;
    CHttpClient first, second;
    CString setter = Wide(server.Url("/set-cookie/crumb")), echo = Wide(server.Url("/echo-cookie"));
    ASSERT_EQ(first.GetHtmlFromUrl(setter, html), 1);
    ASSERT_EQ(second.GetHtmlFromUrl(echo, html), 1);
    EXPECT_GE(html.Find(L"crumb=baked"), 0);

    CHttpClient::ClearSharedCookies();
    ASSERT_EQ(second.GetHtmlFromUrl(echo, html), 1);
    EXPECT_EQ(html.Find(L"crumb"), -1) << html.ToUtf8().GetString();
}

// Cookies handed over from elsewhere (a browser window's log-on) go into the shared store; a
// malformed line is left out and reported, the good lines of the same text are still taken.
TEST_F(HttpFaults, HandedOverCookiesAreSentByEveryClient) {
    CHttpClient::ClearSharedCookies();
    const struct {
        const char* name;
        const char* lines;
        int taken;
        std::vector<std::wstring> sent;
        std::vector<std::wstring> notSent;
    } rows[] = {
        {"one session cookie", "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n", 1, {L"sid=abc"}, {}},
        {"http-only, CR LF, an empty line",
         "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tho\t1\r\n\r\n127.0.0.1\tFALSE\t/"
         "echo-cookie\tFALSE\t0\tp\t2",
         1,
         {L"ho=1", L"p=2"},
         {}},
        {"a path elsewhere is not sent", "127.0.0.1\tFALSE\t/other\tFALSE\t0\tfar\t3\n", 1, {}, {L"far="}},
        {"a short line is left out, the next taken",
         "127.0.0.1\tFALSE\t/\tsid\tbad\n127.0.0.1\tFALSE\t/\tFALSE\t0\tok\t4\n",
         0,
         {L"ok=4"},
         {L"bad"}},
        {"a header line is no cookie line", "Set-Cookie: hdr=5; Path=/\n", 0, {}, {L"hdr="}},
        {"a control character is refused", "127.0.0.1\tFALSE\t/\tFALSE\t0\tesc\ta\x01b\n", 0, {}, {L"esc="}},
    };
    CString echo = Wide(server.Url("/echo-cookie"));
    CHttpClient client;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CHttpClient::AddSharedCookies(CStringA(row.lines)), row.taken);
        CString html;
        ASSERT_EQ(client.GetHtmlFromUrl(echo, html), 1);
        for (const std::wstring& cookie : row.sent)
            EXPECT_GE(html.Find(cookie.c_str()), 0) << html.ToUtf8().GetString();
        for (const std::wstring& cookie : row.notSent)
            EXPECT_EQ(html.Find(cookie.c_str()), -1) << html.ToUtf8().GetString();
    }
    CHttpClient::ClearSharedCookies();
}

// The client asked for HTTP/1.0, so a page that a server streamed without a length came
// close-delimited and a cut was invisible: the part was stored as a success. Over HTTP/1.1 a
// chunked body cut before its last chunk fails with code 1 and is tried again, as a body shorter
// than its Content-Length does; also from a server that sends chunked replies only to HTTP/1.1
// requests (and would answer HTTP/1.0 with a close-delimited body).
TEST(HttpTruncatedBody, FailsWithCodeOneAndIsTriedAgain) {
    const std::string page = "<html><body>" + std::string(5000, 'p') + "</body></html>";
    const std::vector<std::string> textHtml = {"Content-Type: text/html; charset=utf-8"};
    auto chunked = [&](bool complete) {
        std::string body;
        for (size_t at = 0; at < page.size(); at += 1000) {
            std::string piece = page.substr(at, 1000);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            body += size + piece + "\r\n";
        }
        if (complete)
            body += "0\r\n\r\n";
        std::vector<std::string> headers = textHtml;
        headers.push_back("Transfer-Encoding: chunked");
        return RawResponse("200 OK", headers, body, false);
    };
    auto isHttp11 = [](const RawRequest& request) {
        const std::string line = request.RequestLine();
        return line.size() >= 8 && line.compare(line.size() - 8, 8, "HTTP/1.1") == 0;
    };
    struct Row {
        const char* name;
        RawHttpServer::Responder responder;
        bool complete;
    } rows[] = {
        {"chunked and complete", [&](const RawRequest&) { return chunked(true); }, true},
        {"chunked, cut before the last chunk", [&](const RawRequest&) { return chunked(false); }, false},
        {"shorter than its Content-Length",
         [&](const RawRequest&) {
             std::vector<std::string> headers = textHtml;
             headers.push_back("Content-Length: " + std::to_string(page.size()));
             return RawResponse("200 OK", headers, page.substr(0, 1000), false);
         },
         false},
        {"chunked only for HTTP/1.1, cut",
         [&](const RawRequest& request) {
             return isHttp11(request) ? chunked(false)
                                      : RawResponse("200 OK", textHtml, page.substr(0, 1000), false);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawHttpServer server(row.responder);
        RecordingClient client;
        client.SetRetryTimes(2);
        CURLItem item;
        item.m_strURL = Wide(server.Url("/cut"));
        RecordingClient::Outcome outcome = client.Page(item);
        std::vector<RawRequest> requests = server.Requests();
        for (const RawRequest& request : requests)
            EXPECT_TRUE(isHttp11(request)) << request.RequestLine();
        if (row.complete) {
            EXPECT_EQ(outcome.ok, 1) << outcome.error.ToUtf8().GetString();
            EXPECT_EQ(outcome.text, Wide(page));
            EXPECT_EQ(requests.size(), 1u);
        } else {
            EXPECT_EQ(outcome.ok, 0);
            EXPECT_EQ(outcome.code, 1);
            EXPECT_EQ(outcome.error.str(), L"读取文件失败");
            EXPECT_TRUE(outcome.text.IsEmpty());
            EXPECT_EQ(requests.size(), 2u);
        }
    }
}

}  // namespace
