// The page snapshot: META charset values, absolute addresses, empty links and the banner.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OvSpiderMod/engine/crawl/OXSnashHtmlParser.h"

namespace {

const wchar_t kAddress[] = L"http://example.com/dir/page.html";

// A new parser is built for each call, so nothing carries over between pages. The return value is
// checked with EXPECT, not ASSERT, which lets the function still return its HTML for the caller's
// own checks.
CString Snapshot(const wchar_t* page) {
    SpiderKParser::COXSnashHtmlParser parser;
    EXPECT_EQ(parser.ParseSnapshot(page, kAddress), 1);
    return parser.GetSnapshotHtml();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const CString& text, const wchar_t* part) {
    int count = 0;
    for (int at = text.Find(part); at >= 0; at = text.Find(part, at + 1))
        ++count;
    return count;
}

TEST(MetaCharsetTest, OnlyTheValueInsideMetaChanges) {
    struct Row {
        const char* name;
        const wchar_t* page;
        const wchar_t* expected;
    } rows[] = {
        {"double quotes kept", L"<meta charset=\"utf-8\">", L"<meta charset=\"gb2312\">"},
        {"single quotes kept", L"<META Charset='UTF-8'/>", L"<META Charset='gb2312'/>"},
        {"content type", L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset = big5\">",
         L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset = gb2312\">"},
        {"unquoted", L"<meta charset=iso-8859-1>", L"<meta charset=gb2312>"},
        {"text outside meta unchanged", L"<p>charset=\"utf-8\" is written so</p>",
         L"<p>charset=\"utf-8\" is written so</p>"},
        {"script outside meta unchanged", L"<script>var charset='utf-8';</script>",
         L"<script>var charset='utf-8';</script>"},
        {"no declaration", L"<html><body>x</body></html>", L"<html><body>x</body></html>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole string is compared, not a fragment, so the quotes, letter case and the spaces
        // in "charset = big5" must come through untouched around the new value.
        EXPECT_EQ(COXStringEncoder::SetHtmlMetaCharset(row.page, L"gb2312"), CString(row.expected));
    }
}

TEST(SnashHtmlParserTest, SnapshotDeclaresGb2312) {
    CString html = Snapshot(
        L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
        L"<body><p>charset=utf-8 stays in the text</p></body></html>");
    EXPECT_GE(html.Find(L"content=\"text/html; charset=gb2312\""), 0) << html.ToUtf8();
    EXPECT_GE(html.Find(L"charset=utf-8 stays in the text"), 0) << html.ToUtf8();
    // The hyphenated spelling must not turn up anywhere in the snapshot, neither in the
    // declaration nor in the text.
    EXPECT_LT(html.Find(L"gb-2312"), 0);
}

// The expected strings keep the attribute name as the page wrote it, so "SrC" has to be recognised
// without being rewritten to "src".
TEST(SnashHtmlParserTest, AddressesMadeAbsoluteInAnyCase) {
    struct Row {
        const char* name;
        const wchar_t* page;
        const wchar_t* expected;
    } rows[] = {
        {"href", L"<body><a href=\"next.html\">n</a></body>", L"href=\"http://example.com/dir/next.html\""},
        {"upper-case HREF", L"<body><A HREF=\"../up.html\">u</A></body>",
         L"HREF=\"http://example.com/up.html\""},
        {"src", L"<body><img src=\"/i/p.png\"></body>", L"src=\"http://example.com/i/p.png\""},
        {"mixed-case SrC", L"<body><img SrC=\"p.png\"></body>", L"SrC=\"http://example.com/dir/p.png\""},
        {"background", L"<body><table><tr><td BackGround=\"bg.gif\">x</td></tr></table></body>",
         L"BackGround=\"http://example.com/dir/bg.gif\""},
        {"absolute stays", L"<body><a href=\"https://other.org/x\">o</a></body>",
         L"href=\"https://other.org/x\""},
        {"other attributes keep their values", L"<body><img alt=\"p.png\" src=\"p.png\"></body>",
         L"alt=\"p.png\""},
        {"base does not move the page",
         L"<head><base href=\"http://base.net/\"></head><body><a href=\"x.html\">x</a></body>",
         L"href=\"http://example.com/dir/x.html\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString html = Snapshot(row.page);
        // Only a fragment is looked for, because the snapshot of a page with a body tag also holds
        // the banner.
        EXPECT_GE(html.Find(row.expected), 0) << html.ToUtf8();
    }
}

TEST(SnashHtmlParserTest, LinkWithOnlyAnEmptyAttributeLosesItsTags) {
    CString html = Snapshot(L"<body><p>see <a href=\"\">plain words</a> here</p></body>");
    EXPECT_GE(html.Find(L"plain words"), 0) << html.ToUtf8();
    // A bare "<a>" is what would remain if the empty href were dropped but the tag kept.
    EXPECT_LT(html.Find(L"<a>"), 0) << html.ToUtf8();
    EXPECT_EQ(Count(html, L"</a>"), 1) << html.ToUtf8();  // the banner's link alone
}

TEST(SnashHtmlParserTest, BannerOnceRightAfterBody) {
    CString html = Snapshot(
        L"<html><head><title>t</title></head><body class=\"main\"><p>one</p><p>two</p></body></html>");
    EXPECT_EQ(Count(html, L"源文地址"), 1) << html.ToUtf8();
    const int body = html.Find(L"<body class=\"main\">");
    // This has to stop the test: with body at -1, the Mid below would cut from a meaningless
    // place.
    ASSERT_GE(body, 0) << html.ToUtf8();
    CString after = html.Mid(body + static_cast<int>(wcslen(L"<body class=\"main\">")));
    // Line breaks between the body tag and the banner are allowed. After trimming them, the
    // banner's div must sit at position 0, ahead of the first paragraph.
    after.TrimLeft(L"\r\n");
    EXPECT_EQ(after.Find(L"<div style=\"background-color:#FF9;"), 0) << html.ToUtf8();
    EXPECT_GE(html.Find(L"源文地址:<a href=\"http://example.com/dir/page.html\" target=\"_blank\">"
                        L"http://example.com/dir/page.html</a>"),
              0);

    // Without a body tag there is no place for the banner, so it is left out, yet the page's text
    // is kept.
    CString noBody = Snapshot(L"<div><p>no body here</p></div>");
    EXPECT_EQ(Count(noBody, L"源文地址"), 0) << noBody.ToUtf8();
    EXPECT_GE(noBody.Find(L"no body here"), 0);
}

}  // namespace
