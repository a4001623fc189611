// A page from fetch to links: a GBK page that names its charset only in a META http-equiv line is
// fetched from the loopback server, decoded, and parsed for its title and its links.
// Built once the HTML document parser is in the tree.
#if __has_include("OrvoCmnDll/markup/OXHtmlParser.h")

#include <gtest/gtest.h>

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXURL.h"

#include "NetTestSupport.h"
#include "RawHttpServer.h"

namespace {

TEST(HttpEndToEnd, GbkPageDeclaredByMetaGivesItsTitleAndAbsoluteLinks) {
    const CString page = Wide(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
        "<title>新闻列表</title></head><body>"
        "<a href=\"/news/1.html\">第一条新闻</a> <a href=\"2.html\">第二条新闻</a>"
        "<a href=\"PAGE_ROOT/news/1.html\">重复的链接</a>"
        "<a href=\"#\">顶部</a> <a href=\"mailto:editor@example.com\">来信</a>"
        "</body></html>");
    std::string root;
    RawHttpServer server([&](const RawRequest&) {
        CString text = page;
        text.Replace(L"PAGE_ROOT", Wide(root));
        // The header names no charset: only the page's META line does.
        return RawResponse("200 OK", {"Content-Type: text/html"}, Encoded(text, "GBK"));
    });
    root = server.Url("");

    RecordingClient client;
    CString url = Wide(server.Url("/list/index.html")), html, headers, extra;
    ASSERT_EQ(client.GetHtmlFromUrl(url, html, headers, extra, CString(), CString()), 1);
    EXPECT_GE(html.Find(L"第二条新闻"), 0);

    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(html, url, headers), 1);
    EXPECT_EQ(parser.GetHtmlTitle().str(), L"新闻列表");

    COXURLArray links;
    ASSERT_EQ(parser.GetHtmlUrlLink(links), 2);
    EXPECT_EQ(links.GetAt(0)->m_strURL, Wide(root + "/news/1.html"));
    EXPECT_EQ(links.GetAt(0)->m_strTitle.str(), L"第一条新闻");
    EXPECT_EQ(links.GetAt(1)->m_strURL, Wide(root + "/list/2.html"));
    EXPECT_EQ(links.GetAt(1)->m_strTitle.str(), L"第二条新闻");
}

}  // namespace

#endif
