/*
 * Checks how addresses are split, resolved, compared and collected. AfxParseURL cuts an address
 * into service, host, object and port; COXURL holds those parts for one page and uses them to make
 * links absolute, to unwrap redirect addresses and to tell whether a link leaves the server.
 * COXURLArray then keeps copies of such objects without duplicates. A COXURL has to be given its
 * page address, by constructor or SetURL, before links are resolved or compared against it.
 */
#include "OrvoCmnDll/markup/OXURL.h"

#include <gtest/gtest.h>

#include <string>

#include "OrvoPlatform/core/Exceptions.h"
#include "common/TimeRatio.h"

namespace {

// Test traces take narrow text, so wide addresses are passed on as UTF-8.
std::string Narrow(const CString& text) {
    return text.ToUtf8().str();
}

TEST(AfxParseURL, SplitsAddresses) {
    struct Row {
        const wchar_t* url;
        DWORD serviceType;
        const wchar_t* host;
        const wchar_t* object;
        INTERNET_PORT port;
    } rows[] = {
        {L"http://www.a.com", AFX_INET_SERVICE_HTTP, L"www.a.com", L"/", 80},
        {L"https://user:pw@h.com:8443/p/q.html?x=1#frag", AFX_INET_SERVICE_HTTPS, L"h.com", L"/p/q.html?x=1",
         8443},
        {L"HTTP://h.com?x=1", AFX_INET_SERVICE_HTTP, L"h.com", L"/?x=1", 80},
        {L"http://h.com#top", AFX_INET_SERVICE_HTTP, L"h.com", L"/", 80},
        {L"http://h.com:/a", AFX_INET_SERVICE_HTTP, L"h.com", L"/a", 80},
        {L"https://h.com/", AFX_INET_SERVICE_HTTPS, L"h.com", L"/", 443},
        {L"ftp://h/f.txt", AFX_INET_SERVICE_FTP, L"h", L"/f.txt", 21},
        {L"http://[::1]:8080/a", AFX_INET_SERVICE_HTTP, L"[::1]", L"/a", 8080},
        {L"http://h\\a\\b.html?q=\\", AFX_INET_SERVICE_HTTP, L"h", L"/a/b.html?q=\\", 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.url));
        DWORD serviceType = 0;
        CString host, object;
        INTERNET_PORT port = 0;
        ASSERT_TRUE(AfxParseURL(row.url, serviceType, host, object, port));
        EXPECT_EQ(serviceType, row.serviceType);
        EXPECT_EQ(host.str(), row.host);
        EXPECT_EQ(object.str(), row.object);
        EXPECT_EQ(port, row.port);
    }
    // Refused are a missing or unsupported scheme, an empty host, forbidden characters in the
    // host, an unclosed bracket and a bad port. Ports run from 1 to 65535, so 0 and 65536 are the
    // nearest values on either side that fail.
    for (const wchar_t* bad : {L"", L"a/b.html", L"mailto:x@y.com", L"javascript://x", L"http:///x",
                               L"http://a b/", L"http://h:0/", L"http://h:65536/", L"http://h:8x/",
                               L"http://[::1/", L"http://a<b/", L"http://a|b/", L"http://a\x7F/"}) {
        SCOPED_TRACE(Narrow(bad));
        DWORD serviceType = 7;
        // The outputs start with values no row could produce, so a refused address that wrote a
        // host or port before failing would be noticed.
        CString host = L"kept", object;
        INTERNET_PORT port = 9;
        EXPECT_FALSE(AfxParseURL(bad, serviceType, host, object, port));
        EXPECT_EQ(host.str(), L"kept");
        EXPECT_EQ(port, 9);
    }
}

TEST(COXURL, SetURLSplitsTheAddress) {
    struct Row {
        const wchar_t* address;
        // A 0 does not mean the parts are unset: the HTTPS row returns 0 and still has its host,
        // object, directory and port 443 filled in.
        int result;
        const wchar_t* url;
        const wchar_t* host;
        const wchar_t* object;
        const wchar_t* directory;
        int port;
    } rows[] = {
        {L"www.a.com", 1, L"http://www.a.com", L"www.a.com", L"/", L"", 80},
        {L"www.a.com/x/", 1, L"http://www.a.com/x/", L"www.a.com", L"/x/", L"/x", 80},
        {L"http://h/a/b/c.html", 1, L"http://h/a/b/c.html", L"h", L"/a/b/c.html", L"/a/b", 80},
        {L"http://h/c.html", 1, L"http://h/c.html", L"h", L"/c.html", L"", 80},
        {L"http://h:8080/a/b", 1, L"http://h:8080/a/b", L"h", L"/a/b", L"/a", 8080},
        {L"HTTPS://h/x/y", 0, L"HTTPS://h/x/y", L"h", L"/x/y", L"/x", 443},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.address));
        COXURL url;
        EXPECT_EQ(url.SetURL(row.address, L"t"), row.result);
        EXPECT_EQ(url.m_strURL.str(), row.url);
        EXPECT_EQ(url.m_strHost.str(), row.host);
        EXPECT_EQ(url.m_strObject.str(), row.object);
        EXPECT_EQ(url.m_strDirectory.str(), row.directory);
        EXPECT_EQ(url.m_nPort, row.port);
    }
}

TEST(COXURL, SetURLRefusesOtherSchemesAndResetsItsTexts) {
    COXURL url(L"http://h/a/b.html", L"title");
    // The fields get values that differ from a new object's, so the checks below can tell a reset
    // field from one left alone.
    url.m_strHtml = L"<html>";
    url.m_strPostData = L"k=1";
    url.m_strRecordInfo = L"<bag/>";
    url.m_strExtra = L"extra";
    url.m_nExtra = 5;
    url.m_nLinkKind = 2;
    url.m_nLastNum = 9;
    // The refused address and its title are stored all the same, so a caller has to look at the
    // return value, not at m_strURL, to see that the scheme was not accepted.
    EXPECT_EQ(url.SetURL(L"ftp://f/x.txt", L"new"), 0);
    EXPECT_EQ(url.m_strURL.str(), L"ftp://f/x.txt");
    EXPECT_EQ(url.m_strTitle.str(), L"new");
    EXPECT_EQ(url.m_strHtml.str(), L"");
    EXPECT_EQ(url.m_strPostData.str(), L"");
    EXPECT_EQ(url.m_strRecordInfo.str(), L"");
    EXPECT_EQ(url.m_nLastNum, 0);
    // These three survive SetURL, unlike the page text, post data, record info and last number
    // above. Code that reuses an object for another address has to reset them itself.
    EXPECT_EQ(url.m_strExtra.str(), L"extra");
    EXPECT_EQ(url.m_nExtra, 5);
    EXPECT_EQ(url.m_nLinkKind, 2);
    EXPECT_EQ(url.SetURL(L"", L""), 0);

    // An object with no address yet already carries port 80, with its numeric extras at zero.
    COXURL fresh;
    EXPECT_EQ(fresh.m_nPort, 80);
    EXPECT_EQ(fresh.m_nServiceType, 3);
    EXPECT_EQ(fresh.m_nExtra + fresh.m_nLinkKind + fresh.m_nLastNum, 0);
}

// The examples of RFC 3986, section 5.4, normal and abnormal, with the fragment dropped and
// "http:g" read leniently.
TEST(COXURL, GetAbsoluteURLResolvesAsTheRfcExamples) {
    struct Row {
        const wchar_t* link;
        const wchar_t* absolute;
    } rows[] = {
        {L"g:h", L"g:h"},
        {L"g", L"http://a/b/c/g"},
        {L"./g", L"http://a/b/c/g"},
        {L"g/", L"http://a/b/c/g/"},
        {L"/g", L"http://a/g"},
        {L"//g", L"http://g"},
        {L"?y", L"http://a/b/c/d;p?y"},
        {L"g?y", L"http://a/b/c/g?y"},
        {L"#s", L"http://a/b/c/d;p?q"},
        {L"g#s", L"http://a/b/c/g"},
        {L"g?y#s", L"http://a/b/c/g?y"},
        {L";x", L"http://a/b/c/;x"},
        {L"g;x", L"http://a/b/c/g;x"},
        {L"g;x?y#s", L"http://a/b/c/g;x?y"},
        {L"", L"http://a/b/c/d;p?q"},
        {L".", L"http://a/b/c/"},
        {L"./", L"http://a/b/c/"},
        {L"..", L"http://a/b/"},
        {L"../", L"http://a/b/"},
        {L"../g", L"http://a/b/g"},
        {L"../..", L"http://a/"},
        {L"../../", L"http://a/"},
        {L"../../g", L"http://a/g"},
        // abnormal
        {L"../../../g", L"http://a/g"},
        {L"../../../../g", L"http://a/g"},
        {L"/./g", L"http://a/g"},
        {L"/../g", L"http://a/g"},
        {L"g.", L"http://a/b/c/g."},
        {L".g", L"http://a/b/c/.g"},
        {L"g..", L"http://a/b/c/g.."},
        {L"..g", L"http://a/b/c/..g"},
        {L"./../g", L"http://a/b/g"},
        {L"./g/.", L"http://a/b/c/g/"},
        {L"g/./h", L"http://a/b/c/g/h"},
        {L"g/../h", L"http://a/b/c/h"},
        {L"g;x=1/./y", L"http://a/b/c/g;x=1/y"},
        {L"g;x=1/../y", L"http://a/b/c/y"},
        {L"g?y/./x", L"http://a/b/c/g?y/./x"},
        {L"g?y/../x", L"http://a/b/c/g?y/../x"},
        {L"g#s/./x", L"http://a/b/c/g"},
        {L"g#s/../x", L"http://a/b/c/g"},
        {L"http:g", L"http://a/b/c/g"},
    };
    COXURL page;
    // The folder of this page is /b/c/, and its last segment is "d;p" with the query "q". "../g"
    // therefore climbs to /b/g, "../../g" to /g, and further steps up stop at the root. Dot
    // segments are folded in the path alone: "g?y/../x" keeps its query untouched.
    page.SetURL(L"http://a/b/c/d;p?q", L"");
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.link));
        // GetAbsoluteURL rewrites the text it is given, so the row's link is copied into a string
        // first.
        CString link = row.link;
        EXPECT_EQ(page.GetAbsoluteURL(link), 1);
        EXPECT_EQ(link.str(), row.absolute);
    }
}

// What the URL class adds to the RFC: absolute http links and other schemes kept as written,
// backslashes, the page's scheme and port, links against a page with a query.
TEST(COXURL, GetAbsoluteURL) {
    struct Row {
        const wchar_t* page;
        const wchar_t* link;
        const wchar_t* absolute;
    } rows[] = {
        {L"http://h.com/a/b/list.php?page=1", L"?page=2", L"http://h.com/a/b/list.php?page=2"},
        {L"http://h.com/a/b/list.php?page=1", L"#top", L"http://h.com/a/b/list.php?page=1"},
        {L"http://h.com/a/b/list.php?page=1", L"", L"http://h.com/a/b/list.php?page=1"},
        {L"http://h.com/a/b/list.php?page=1", L"g/../h", L"http://h.com/a/b/h"},
        {L"http://h.com/a/b/list.php?page=1", L"/./g", L"http://h.com/g"},
        {L"http://h.com/a/b/list.php?u=x/y", L"g", L"http://h.com/a/b/g"},
        {L"http://h.com#top", L"", L"http://h.com/"},
        {L"http://h.com/a/./b/../c?x", L"", L"http://h.com/a/c?x"},
        {L"http://h/a/b/c.html", L"d.html", L"http://h/a/b/d.html"},
        {L"http://h/a/b/c.html", L"../../../d.html", L"http://h/d.html"},
        {L"http://h/a/b/c.html", L"..\\e\\d.html", L"http://h/a/e/d.html"},
        {L"http://h/a/b/c.html", L"s.php?q=a\\b#x\\y", L"http://h/a/b/s.php?q=a\\b"},
        {L"http://h/a/b/c.html", L"HTTP:d.html", L"http://h/a/b/d.html"},
        {L"http://h/a/b/c.html", L"http://x.com/y", L"http://x.com/y"},
        {L"http://h/a/b/c.html", L"HTTPS://X.com/a/../b#f", L"HTTPS://X.com/a/../b#f"},
        {L"http://h/a/b/c.html", L"mailto:x@y.com", L"mailto:x@y.com"},
        {L"http://h/a/b/c.html", L"ftp://f/x.txt", L"ftp://f/x.txt"},
        {L"http://h/a/b/c.html", L"/go?u=http://x.com/", L"http://h/go?u=http://x.com/"},
        {L"http://h/a/b/c.html", L"//cdn.example.com/a.js", L"http://cdn.example.com/a.js"},
        {L"http://h/a/b/c.html", L"\\\\cdn.example.com\\x\\..\\a.js#f", L"http://cdn.example.com/a.js"},
        {L"https://s.com/p/q.html", L"r.html", L"https://s.com/p/r.html"},
        {L"https://s.com/p/q.html", L"https:r.html", L"https://s.com/p/r.html"},
        {L"https://s.com/p/q.html", L"//cdn.example.com/a.js", L"https://cdn.example.com/a.js"},
        {L"https://s.com:443/p/", L"r", L"https://s.com/p/r"},
        {L"https://s.com:8443/", L"r", L"https://s.com:8443/r"},
        {L"https://s.com:8443/p?x=1", L"", L"https://s.com:8443/p?x=1"},
        {L"http://h:8080/a/", L"x", L"http://h:8080/a/x"},
        {L"http://h:80/a/", L"x", L"http://h/a/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(CString(row.page) + L" + " + row.link));
        COXURL page;
        // The result is not tested because SetURL returns 0 for an https page, although it fills
        // in the parts that resolving needs.
        page.SetURL(row.page, L"");
        CString link = row.link;
        EXPECT_EQ(page.GetAbsoluteURL(link), 1);
        EXPECT_EQ(link.str(), row.absolute);
    }
}

// GetAbsoluteURL copied the rest of the link for every leading "../" or "./", so a long link
// took quadratic time (a 240 KB link took seconds).
TEST(COXURL, GetAbsoluteURLTakesLinearTime) {
    COXURL page(L"http://a/b/c/d;p?q", L"");
    // Builds a link of 10n + 1 characters: n times "./", n times "../", n times "x/../", then "g".
    // The three parts exercise skipping, climbing past the root and cancelling a segment.
    auto linkOf = [](size_t n) {
        std::wstring link;
        for (size_t i = 0; i < n; ++i)
            link += L"./";
        for (size_t i = 0; i < n; ++i)
            link += L"../";
        for (size_t i = 0; i < n; ++i)
            link += L"x/../";
        return CString(link + L"g");
    };
    CString link = linkOf(3);
    page.GetAbsoluteURL(link);
    // With n = 3 the page's two folders are used up after two steps, the third stops at the root,
    // and the "x/../" pairs cancel, leaving /g.
    EXPECT_EQ(link.str(), L"http://a/g");
    const size_t n = 20000;
    // Both links are built beforehand so that building them is not part of the measured time.
    const CString links[] = {linkOf(n), linkOf(2 * n)};
    double ratio = test_support::DoublingTimeRatio(
        [&](size_t size) {
            // Each run works on a copy. Resolving overwrites its argument, and a second run on the
            // short result would measure almost nothing.
            CString resolved = links[size == n ? 0 : 1];
            page.GetAbsoluteURL(resolved);
        },
        n);
    // Doubling the length should about double a linear time and quadruple a quadratic one. A bound
    // of 3 separates the two with room for timing noise.
    EXPECT_LT(ratio, 3.0);
}

// The target is the first non-empty value of a parameter named exactly "url" in any letter case,
// with its escapes decoded; "myurl" does not match. Escaped bytes that are not UTF-8 are read in a
// Chinese code page: D6 D0 comes out as U+4E2D.
TEST(COXURL, GetRederectURL) {
    struct Row {
        const char* name;
        const wchar_t* address;
        const wchar_t* target;
    } rows[] = {
        {"second parameter", L"http://h/r.php?a=1&url=http%3A%2F%2Fx.com%2Fp%3Fq%3D1", L"http://x.com/p?q=1"},
        {"right after the question mark", L"http://h/r.php?url=http%3A%2F%2Fx.com%2F", L"http://x.com/"},
        {"name in capitals", L"http://h/r.php?a=1&URL=http://x.com/", L"http://x.com/"},
        {"first non-empty value", L"http://h/r.php?url=&a=1&url=http://y.com/", L"http://y.com/"},
        {"ANSI escapes", L"http://h/r?url=%D6%D0", L"\u4E2D"},
        {"other name", L"http://h/r.php?a=1&myurl=x", L"http://h/r.php?a=1&myurl=x"},
        {"no parameters", L"http://h/p.html", L"http://h/p.html"},
        {"empty", L"", L""},
    };
    COXURL url;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString address = row.address;
        // The result is 1 even when there is no target and the address stays as it was, so a
        // caller has to compare the texts to learn whether anything was replaced.
        EXPECT_EQ(url.GetRederectURL(address), 1);
        EXPECT_EQ(address.str(), row.target);
    }
}

TEST(COXURL, IsOtherServerURL) {
    struct Row {
        const wchar_t* page;
        const wchar_t* link;
        // Port, user name and letter case play no part. A link with a "url" parameter is judged by
        // that target, so the sohu.com redirect to news.sina.com.cn gives 0. A relative link or
        // one that cannot be split gives 1.
        int other;
    } rows[] = {
        {L"http://www.sina.com.cn/i.html", L"http://news.sina.com.cn/x", 0},
        {L"http://www.sina.com.cn/i.html", L"http://WWW.SINA.COM.CN/y", 0},
        {L"http://www.sina.com.cn/i.html", L"http://www.sohu.com/", 1},
        {L"http://www.sina.com.cn/i.html", L"http://www.sohu.com/r?a=1&url=http%3A%2F%2Fnews.sina.com.cn%2F",
         0},
        {L"http://www.sina.com.cn/i.html", L"relative.html", 1},
        {L"http://www.example.com/", L"http://img.example.com/a.png", 0},
        {L"http://www.example.com/", L"http://example.com/", 1},
        {L"http://example.com/", L"http://www.example.com/", 1},
        {L"http://a.com/", L"http://b.com/", 1},
        {L"http://a.com.cn/", L"http://b.com.cn/", 1},
        {L"http://a.github.io/", L"http://b.github.io/", 1},
        {L"http://10.0.0.1/", L"http://11.0.0.1/", 1},
        {L"http://10.0.0.1/", L"http://10.0.0.1:8080/x", 0},
        {L"http://localhost/", L"http://localhost:8080/", 0},
        {L"http://a.com/", L"http://user:pw@A.com/x", 0},
        {L"http://a.com/", L"http://a com/", 1},
        // Letter case beyond ASCII folds as well.
        {L"http://\u00E4b.de/", L"http://\u00C4B.de/x", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(CString(row.page) + L" + " + row.link));
        COXURL page(row.page, L"");
        EXPECT_EQ(page.IsOtherServerURL(row.link), row.other);
    }
}

COXURL Url(const wchar_t* address, const wchar_t* title, const wchar_t* key = L"") {
    COXURL url(address, title);
    // The key is set after the address because SetURL empties m_strPostData; giving the object a
    // new address later would lose it.
    url.m_strPostData = key;
    return url;
}

TEST(COXURLArray, KeepsOneURLPerListKey) {
    COXURLArray list;
    EXPECT_EQ(list.AddURL(Url(L"http://h/A", L"")), 1);
    // Refused as a duplicate, since letter case is ignored, yet not without effect: the listed
    // entry had no title and takes this one. The next call finds a title in place and leaves it.
    EXPECT_EQ(list.AddURL(Url(L"HTTP://H/a", L"first title")), 0);
    EXPECT_EQ(list.AddURL(Url(L"http://h/a", L"second title")), 0);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.GetAt(0)->m_strURL.str(), L"http://h/A");
    EXPECT_EQ(list.GetAt(0)->m_strTitle.str(), L"first title");

    // The key text is part of the list key.
    EXPECT_EQ(list.AddURL(Url(L"http://h/a", L"", L"p=1")), 1);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.IsHasURL(L"HTTP://H/AP=1"), list.GetAt(1));
    EXPECT_EQ(list.IsHasURL(L"http://h/a"), list.GetAt(0));
    EXPECT_EQ(list.IsHasURL(L"http://h/b"), nullptr);

    // An object without an address is refused.
    EXPECT_EQ(list.AddURL(COXURL()), 0);
    // This form builds the entry from texts, so a missing scheme is added as in SetURL, and the
    // third text becomes the page text.
    EXPECT_EQ(list.AddURL(L"www.b.com/x", L"B", L"<html>"), 1);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetAt(2)->m_strURL.str(), L"http://www.b.com/x");
    EXPECT_EQ(list.GetAt(2)->m_strHtml.str(), L"<html>");
    // Valid positions end at GetSize() - 1; the one after the last throws instead of returning
    // null.
    EXPECT_THROW(list.GetAt(3), CInvalidArgException);
}

TEST(COXURLArray, StoresCopies) {
    COXURLArray list;
    COXURL mine = Url(L"http://h/a", L"mine");
    // Add copies the object, so the caller keeps ownership of the one passed in and may change or
    // destroy it. Null is refused with 0.
    EXPECT_EQ(list.Add(&mine), 1);
    EXPECT_EQ(list.Add(nullptr), 0);
    mine.m_strTitle = L"changed";
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_NE(list.GetAt(0), &mine);
    EXPECT_EQ(list[0]->m_strTitle.str(), L"mine");
}

TEST(COXURLArray, InsertURLAt) {
    COXURLArray list;
    list.AddURL(Url(L"http://h/a", L""));
    // A listed address is refused and fills nothing in.
    EXPECT_EQ(list.InsertURLAt(Url(L"http://H/A", L"title"), 0), 0);
    EXPECT_EQ(list.GetAt(0)->m_strTitle.str(), L"");
    EXPECT_EQ(list.InsertURLAt(COXURL(), 0), 0);

    EXPECT_EQ(list.InsertURLAt(Url(L"http://h/first", L""), 0), 1);
    // Positions outside the list are moved to its nearest end, 99 to the back and -4 to the front.
    // The order grows from a to first, a, then first, a, last, then front, first, a, last.
    EXPECT_EQ(list.InsertURLAt(Url(L"http://h/last", L""), 99), 1);
    EXPECT_EQ(list.InsertURLAt(Url(L"http://h/front", L""), -4), 1);
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.GetAt(0)->m_strURL.str(), L"http://h/front");
    EXPECT_EQ(list.GetAt(1)->m_strURL.str(), L"http://h/first");
    EXPECT_EQ(list.GetAt(3)->m_strURL.str(), L"http://h/last");
    // The entry went in at position 2 and moved to 3 with the later insert at the front, and the
    // lookup by address must still lead to it.
    EXPECT_EQ(list.IsHasURL(L"http://h/last"), list.GetAt(3));
}

TEST(COXURLArray, RemoveAll) {
    COXURLArray list;
    list.AddURL(Url(L"http://h/a", L""));
    list.AddURL(Url(L"http://h/b", L""));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // The lookup has to be emptied along with the entries. A key left behind would point to a
    // removed entry and make the next AddURL refuse the address as a duplicate.
    EXPECT_EQ(list.IsHasURL(L"http://h/a"), nullptr);
    EXPECT_EQ(list.AddURL(Url(L"http://h/a", L"")), 1);
}

}  // namespace
