// The request item, the client's address, header and status helpers, and its proxy setting.
#include <gtest/gtest.h>

#include "OrvoNetLib/HttpClient.h"

namespace {

// Checks the parts of the HTTP client that work on values alone, so no test here sends a request.
// The request item and the request context are tested for their starting values, copying and
// release. The parsing helpers run over tables of input and expected result, one client serving a
// whole table, with each row's name or input in the trace. Several helpers rewrite the string they
// are given, so the tests compare that string as well as the return value.
TEST(URLItem, DefaultCopyAndSelfAssignment) {
    CURLItem item;
    EXPECT_TRUE(item.m_strURL.IsEmpty());
    EXPECT_TRUE(item.m_strPostData.IsEmpty());
    EXPECT_TRUE(item.m_strPostBytes.IsEmpty());
    EXPECT_TRUE(item.m_strProxyHost.IsEmpty());
    EXPECT_TRUE(item.m_strTitle.IsEmpty());
    EXPECT_EQ(item.m_nProxyPort, 0);
    // One sum covers eight integer fields, all expected to start at 0.
    EXPECT_EQ(item.m_nTaskID + item.m_nItemType + item.m_nLevel + item.m_bRedirected + item.m_nMode +
                  item.m_nFlag + item.m_nParam + item.m_bIgnoreCertErrors,
              0);
    EXPECT_EQ(item.m_pUserData, 0u);

    item.m_strURL = L"http://127.0.0.1/a";
    // The explicit length keeps the zero byte inside the data; built from the bare literal, the
    // string would end after "a" and the length check of 3 below would fail.
    item.m_strPostBytes = CStringA("a\0b", 3);
    item.m_strReqHeaders = L"Referer: x\r\n";
    item.m_nProxyPort = 8080;
    item.m_nTaskID = 7;
    item.m_pUserData = reinterpret_cast<std::uintptr_t>(&item);
    item.m_bIgnoreCertErrors = 1;
    item.m_strTitle = L"链接";

    CURLItem copy(item);
    CURLItem assigned;
    assigned = item;
    // The copy constructor and the assignment operator must give the same result, so both objects
    // go through the same checks.
    for (const CURLItem* other : {&copy, &assigned}) {
        EXPECT_EQ(other->m_strURL, item.m_strURL);
        EXPECT_EQ(other->m_strPostBytes.GetLength(), 3);
        EXPECT_EQ(other->m_strReqHeaders, item.m_strReqHeaders);
        EXPECT_EQ(other->m_nProxyPort, 8080);
        EXPECT_EQ(other->m_nTaskID, 7);
        EXPECT_EQ(other->m_pUserData, item.m_pUserData);
        EXPECT_EQ(other->m_bIgnoreCertErrors, 1);
        EXPECT_EQ(other->m_strTitle, L"链接");
    }
    // The reference puts the same object on both sides of the assignment, which must leave its
    // strings whole, bytes after the zero included.
    CURLItem& self = item;
    item = self;
    EXPECT_EQ(item.m_strURL.str(), L"http://127.0.0.1/a");
    EXPECT_EQ(item.m_strPostBytes.str(), std::string("a\0b", 3));
}

TEST(HttpRequestContext, DefaultsAndDoubleRelease) {
    CHttpRequestContext context;
    EXPECT_EQ(context.m_nRequestType, CHttpRequestContext::kPage);
    // A fresh context holds error code 1 and no success, so it can't be taken for a finished
    // request.
    EXPECT_EQ(context.m_nErrorCode, 1);
    EXPECT_EQ(context.m_bSucceeded, 0);
    EXPECT_EQ(context.m_hSession, nullptr);
    EXPECT_FALSE(context.hRequestAbort.IsSet());
    context.m_pData = "body";
    context.ReleaseRequestContext();
    // Releasing twice must be harmless: the second call meets a context that is already emptied.
    context.ReleaseRequestContext();
    EXPECT_TRUE(context.m_pData.empty());
}

TEST(HttpClient, ParseURL) {
    // A missing scheme becomes http and a missing path "/", while a scheme that is given keeps its
    // case. The port comes from the address or else from the scheme, 80 or 443; 99999 fails
    // because a port has 16 bits.
    struct Row {
        const char* name;
        const wchar_t* url;
        int ok;
        const wchar_t* normalised;
        const wchar_t* server;
        const wchar_t* object;
        int port;
        DWORD service;
    } rows[] = {
        {"bare host", L"  example.test ", 1, L"http://example.test/", L"example.test", L"/", 80,
         AFX_INET_SERVICE_HTTP},
        {"fragment dropped", L"http://h.test/a?b=1#frag", 1, L"http://h.test/a?b=1", L"h.test", L"/a?b=1", 80,
         AFX_INET_SERVICE_HTTP},
        {"https with port", L"HTTPS://h.test:8443/x", 1, L"HTTPS://h.test:8443/x", L"h.test", L"/x", 8443,
         AFX_INET_SERVICE_HTTPS},
        {"https default port", L"https://h.test", 1, L"https://h.test/", L"h.test", L"/", 443,
         AFX_INET_SERVICE_HTTPS},
        {"scheme later in the query", L"h.test/go?to=ftp://x", 1, L"http://h.test/go?to=ftp://x", L"h.test",
         L"/go?to=ftp://x", 80, AFX_INET_SERVICE_HTTP},
        {"other scheme", L"ftp://h.test/file", 0, L"ftp://h.test/file", L"", L"", 0, 0},
        {"empty", L"   ", 0, L"", L"", L"", 0, 0},
        {"only a fragment", L"#top", 0, L"http:///", L"", L"", 0, 0},
        {"bad port", L"http://h.test:99999/", 0, L"http://h.test:99999/", L"", L"", 0, 0},
    };
    CHttpClient client;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString url = row.url, server, object;
        INTERNET_PORT port = 0;
        DWORD service = 0;
        EXPECT_EQ(client.ParseURL(url, server, object, port, service), row.ok);
        EXPECT_EQ(url.str(), row.normalised);
        // After a failure only the return value and the address are compared; the empty columns of
        // those rows promise nothing about the other outputs.
        if (row.ok) {
            EXPECT_EQ(server.str(), row.server);
            EXPECT_EQ(object.str(), row.object);
            EXPECT_EQ(port, row.port);
            EXPECT_EQ(service, row.service);
        }
    }
}

TEST(HttpClient, GetRequestHeaderLine) {
    // The value comes back with its leading blank, and the line found is cut out of the headers. A
    // line without a closing CR LF counts as not found and stays where it is.
    struct Row {
        const char* name;
        const wchar_t* headers;
        const wchar_t* wanted;
        const wchar_t* value;
        const wchar_t* left;
    } rows[] = {
        {"referer with a blank", L"Accept: */*\r\nReferer: http://a.test/\r\n", L"Referer",
         L" http://a.test/", L"Accept: */*\r\n"},
        {"found without case", L"REFERER:x\r\nB: 2\r\n", L"referer", L"x", L"B: 2\r\n"},
        {"last line without CR LF", L"A: 1\r\nReferer: x", L"Referer", L"", L"A: 1\r\nReferer: x"},
        {"missing", L"A: 1\r\n", L"Referer", L"", L"A: 1\r\n"},
        {"empty headers", L"", L"Referer", L"", L""},
        {"empty name", L"A: 1\r\n", L"", L"", L"A: 1\r\n"},
    };
    CHttpClient client;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString headers = row.headers;
        EXPECT_EQ(client.GetRequestHeaderLine(headers, row.wanted).str(), row.value);
        EXPECT_EQ(headers.str(), row.left);
    }
}

TEST(HttpClient, GetResponseCodeAndLocation) {
    // The code is the number after the version, however many blanks stand between; without a
    // number there the result is 0.
    struct CodeRow {
        const wchar_t* line;
        int code;
    } codes[] = {
        {L"HTTP/1.1 200 OK", 200}, {L"HTTP/1.0  404 Not Found", 404},
        {L"HTTP/1.1 301", 301},    {L"", 0},
        {L"HTTP/1.1", 0},          {L"HTTP/1.1 abc", 0},
    };
    CHttpClient client;
    for (const CodeRow& row : codes) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.line)));
        EXPECT_EQ(client.GetResponseCode(row.line), row.code);
    }

    // The value is trimmed and must be closed by CR LF. The search also matches inside a longer
    // header name, so "X-Location-Hint: a" wins over the later Location line.
    struct LocationRow {
        const char* name;
        const wchar_t* headers;
        const wchar_t* location;
    } locations[] = {
        {"plain", L"HTTP/1.1 302 Found\r\nLocation:  http://a.test/Next  \r\n\r\n", L"http://a.test/Next"},
        {"any case", L"HTTP/1.1 302 Found\r\nLOCATION: /x\r\n", L"/x"},
        {"no CR LF after it", L"HTTP/1.1 302 Found\r\nLocation: /x", L""},
        {"none", L"HTTP/1.1 200 OK\r\n\r\n", L""},
        {"first mention counts", L"HTTP/1.1 200 OK\r\nX-Location-Hint: a\r\nLocation: /b\r\n", L"a"},
    };
    for (const LocationRow& row : locations) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(client.GetLocationUrl(row.headers).str(), row.location);
    }

    CString url = L"http://a.test/dir/page.html";
    // These calls depend on their order. The first resolves the relative name against the page's
    // folder and writes the result back to url; the second compares with that new value, ignoring
    // case, and reports no change.
    EXPECT_EQ(client.IsUrlLocation(L"next.html", url), 1);
    EXPECT_EQ(url.str(), L"http://a.test/dir/next.html");
    EXPECT_EQ(client.IsUrlLocation(L"HTTP://A.TEST/dir/next.html", url), 0);
    EXPECT_EQ(client.IsUrlLocation(L"", url), 0);
}

TEST(HttpClient, ProxySetting) {
    CHttpClient client;
    CURLItem item;
    // Port 0 means no proxy even though a host is given, and the item's host stays empty.
    client.SetHttpClientProxy(L"127.0.0.1", 0, L"user", L"secret", L"");
    EXPECT_EQ(client.GetHttpProxyItem(item), 0);
    EXPECT_TRUE(item.m_strProxyHost.IsEmpty());

    // The same client takes a second setting, which replaces the first and is then copied into the
    // item.
    client.SetHttpClientProxy(L"127.0.0.1", 3128, L"user", L"secret", L"ignored");
    EXPECT_EQ(client.GetHttpProxyItem(item), 1);
    EXPECT_EQ(item.m_strProxyHost.str(), L"127.0.0.1");
    EXPECT_EQ(item.m_nProxyPort, 3128);
    EXPECT_EQ(item.m_strProxyUser.str(), L"user");
    EXPECT_EQ(item.m_strProxyPassword.str(), L"secret");
}

}  // namespace
