// The article recogniser on small crafted pages: title, body, author, source and date, body
// writing, learning, hostile pages, and the recognition glue with the real recogniser.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "SpiderModTestSupport.h"

using SpiderKParser::_tagMemoryItem;
using SpiderKParser::_tagTextBlock;
using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;
using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;
using SiteRule = Owned<IOXSpiderSite>;

namespace {

const wchar_t kHint[] = L"国产大飞机完成首次商业飞行";

// A Chinese article: a navigation list, the title, an info line, three paragraphs, a related-link
// list, and a copyright footer.
CString ArticlePage(const CString& extraBody = CString()) {
    return CString(
               L"<html><head><title>国产大飞机完成首次商业飞行_新闻中心</title>"
               L"<meta name=\"keywords\" content=\"old\"><meta name=\"Keywords\" content=\"大飞机,首飞\">"
               L"<meta name=\"description\" content=\"摘要文字\"></head><body>"
               L"<div id=\"nav\"><a href=\"/\">首页</a><a href=\"/n\">新闻</a><a href=\"/s\">体育</a></div>"
               L"<div id=\"main\"><h1>国产大飞机完成首次商业飞行</h1>"
               L"<div class=\"info\">2023-05-28 10:30 来源 <a href=\"/x\">新华社</a> 作者 张三</div>"
               L"<div class=\"body\"><p>昨天上午，国产大飞机从上海虹桥机场起飞，完成了首次商业载客飞行，"
               L"标志着我国民航业进入新的阶段。</p>"
               L"<p>据介绍，这架飞机搭载了一百多名旅客，经过两个多小时的飞行后平稳降落在北京首都机场。</p>") +
           extraBody +
           L"<p>专家表示，这次飞行意义重大，将带动整个产业链的发展，记者王晓明。</p>"
           L"<div class=\"rel\"><a href=\"/1\">相关一</a><br><a href=\"/2\">相关二</a><br>"
           L"<a href=\"/3\">相关三</a></div>"
           L"<p>Copyright © 2023 新闻中心 版权所有，保留所有权利。</p></div></div></body></html>";
}

class ArticleTest : public ::testing::Test {
protected:
    int Parse(const CString& page, const CString& hint = kHint, int learning = 0, bool withMemory = true) {
        parser.SetParserMemory(withMemory ? &memory : nullptr, learning);
        return parser.ParseArticle(page, hint, L"http://news.example.com/a/1.html", L"");
    }
    const _tagTextBlock& Block() const { return parser.GetTextBlock(); }

    COXParserMemory memory;
    COXTextParser parser;
};

}  // namespace

TEST_F(ArticleTest, RecognisesAChineseArticle) {
    ASSERT_EQ(Parse(ArticlePage()), 1);
    const _tagTextBlock& block = Block();
    EXPECT_EQ(block.strTitle, kHint);
    EXPECT_EQ(block.strSource, L"新华社");
    EXPECT_EQ(block.strAuthor, L"王晓明");  // behind a label in the last paragraph: 8 over 4
    EXPECT_NE(block.strPubDate.Find(L"2023-05-28"), -1) << block.strPubDate.ToUtf8();
    EXPECT_EQ(block.strKeywords, L"大飞机,首飞");  // the later META wins
    EXPECT_EQ(block.strDescription, L"摘要文字");
    EXPECT_NE(block.strBodyText.Find(L"昨天上午"), -1);
    EXPECT_NE(block.strBodyText.Find(L"记者王晓明"), -1);
    for (const wchar_t* absent : {L"相关一", L"版权所有", L"首页", L"来源", L"2023-05-28"}) {
        SCOPED_TRACE(CString(absent).ToUtf8());
        EXPECT_EQ(block.strBodyText.Find(absent), -1) << block.strBodyText.ToUtf8();
        EXPECT_EQ(block.strBodyHtml.Find(absent), -1);
    }
}

// A date the page writes in a Chinese form is answered in the form of every other date,
// "YYYY-MM-DD HH:MM:SS": "2023年5月28日 10:30" was answered "2023-5-28  10:30", two blanks and
// all, beside "2023-05-28 10:30:00" of a page writing "2023-05-28 10:30".
TEST_F(ArticleTest, ChineseDateFormsAreAnsweredInOneForm) {
    struct Case {
        const wchar_t* written;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"2023-05-28 10:30", L"2023-05-28 10:30:00"},
        {L"2023年5月28日 10:30", L"2023-05-28 10:30:00"},
        {L"2023年05月28日10:30:15", L"2023-05-28 10:30:15"},
        {L"\xFF12\xFF10\xFF12\xFF13年\xFF15月\xFF12\xFF18日", L"2023-05-28"},
        {L"2023年5月28日", L"2023-05-28"},
        {L"2023.5.28 10:30", L"2023-05-28 10:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.written).ToUtf8().GetString());
        CString page = ArticlePage();
        page.Replace(L"2023-05-28 10:30", L"发布时间：" + CString(c.written));
        ASSERT_EQ(Parse(page), 1);
        EXPECT_EQ(Block().strPubDate.ToUtf8(), CString(c.expected).ToUtf8());
    }
}

// The date of the info line under the title: a number pair of prose there is no date ("比分2-1"
// was February 1 of this year), a date in another form is ("3 小时前" was none; a page not in
// English reads "2-1-2019" day first).
TEST_F(ArticleTest, InfoLineDates) {
    ManualClock clock{LocalTime(2024, 6, 15, 12, 0, 0)};
    ScopedClock scoped{&clock};
    struct Case {
        const wchar_t* written;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"比分2-1", L""},
        {L"阅读3-4分钟", L""},
        {L"2-1-2019", L"2019-01-02"},
        {L"1/2/2019 10:30", L"2019-02-01 10:30:00"},
        {L"3 小时前", L"2024-06-15 09:00:00"},
        {L"05-28 10:30", L"05-28 10:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.written).ToUtf8().GetString());
        CString page = ArticlePage();
        page.Replace(L"2023-05-28 10:30", c.written);
        ASSERT_EQ(Parse(page), 1);
        EXPECT_EQ(Block().strPubDate.ToUtf8(), CString(c.expected).ToUtf8());
    }
}

// The page's keywords and description read as the page shows them: each reference once.
TEST_F(ArticleTest, MetaTextsReadTheirReferencesOnce) {
    struct Case {
        const char* name;
        const wchar_t* content;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"ampersand", L"R&amp;D", L"R&D"},
        {"escaped twice", L"&amp;lt;b&amp;gt; &amp;amp;", L"&lt;b&gt; &amp;"},
        {"angle brackets", L"&lt;i&gt;", L"<i>"},
        {"no-break space", L"a&nbsp;b", L"a b"},
        {"lone ampersand", L"a & b", L"a & b"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString page = ArticlePage();
        page.Replace(L"摘要文字", row.content);
        page.Replace(L"大飞机,首飞", row.content);
        ASSERT_EQ(Parse(page), 1);
        EXPECT_EQ(Block().strDescription, CString(row.expected));
        EXPECT_EQ(Block().strKeywords, CString(row.expected));
    }
}

TEST_F(ArticleTest, SurnamesAndLabels) {
    struct Row {
        const wchar_t* text;
        int check;
        const wchar_t* expected;  // empty: refused
    } rows[] = {
        {L"欧阳修", 1, L"欧阳修"},
        {L"欧阳", 1, L""},
        {L"欧阳秀英李", 1, L"欧阳秀英"},
        {L"王小明华", 1, L"王小"},
        {L"王晓晨李四", 1, L"王晓晨"},
        {L"王一二三", 1, L""},
        {L"一二三", 1, L""},
        {L"一二三", 0, L"一二三"},
        {L"张三2", 0, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        _tagTextBlock block;
        EXPECT_EQ(parser.SetAuthorName(row.text, block, 1, row.check), *row.expected ? 1 : 0);
        EXPECT_EQ(block.strAuthor, row.expected);
    }

    parser.SetParserMemory(&memory, 0);
    _tagTextBlock block;
    EXPECT_EQ(parser.IsTextInfoLine(L"作者 一二", block, 4), 1);  // after a blank: no surname check
    EXPECT_EQ(block.strAuthor, L"一二");
    block = _tagTextBlock();
    EXPECT_EQ(parser.IsTextInfoLine(L"作者一二", block, 4), 0);  // directly behind: checked
    EXPECT_EQ(parser.IsTextInfoLine(L"作者张三", block, 4), 1);
    EXPECT_EQ(block.strAuthor, L"张三");
    EXPECT_EQ(block.nAuthorPos, 4);

    // A name without its label in the last paragraph stands alone, not in a sentence's list.
    const struct {
        const wchar_t* text;
        const wchar_t* author;
    } lasts[] = {
        {L"第二段继续讲述新闻的细节，包括人物、时间、地点与事件的经过，以及专家对这件事情的看法和建议。",
         L""},
        {L"这件事情包括人物、时间", L""},
        {L"专家表示，这次飞行意义重大。（张三）", L"张三"},
        {L"专家表示，这次飞行意义重大。张三", L"张三"},
        // A list a parenthesis closes is a byline.
        {L"专家表示，这次飞行意义重大。（张三、李四）", L"张三"},
        {L"专家表示，这次飞行意义重大。（张三，北京大学教授）", L"张三"},
    };
    for (const auto& last : lasts) {
        SCOPED_TRACE(CString(last.text).ToUtf8());
        _tagTextBlock found;
        parser.CheckLastParagraph(last.text, found);
        EXPECT_EQ(found.strAuthor, last.author);
    }

    // 16 stays against 8; 4 gives way to 16.
    EXPECT_EQ(parser.CheckFirstParagraph(L"本报讯 记者 李四 报道", block), 1);
    EXPECT_EQ(block.strAuthor, L"李四");
    EXPECT_EQ(block.nAuthorPos, 16);
    parser.CheckLastParagraph(L"责任编辑 赵六", block);
    EXPECT_EQ(block.strAuthor, L"李四");

    // Dates: the first line that has one.
    block = _tagTextBlock();
    EXPECT_EQ(parser.IsTextInfoLine(L"发布时间：2023-05-28", block, 4), 1);
    EXPECT_EQ(parser.IsTextInfoLine(L"发布时间：2024-01-02", block, 4), 0);
    EXPECT_NE(block.strPubDate.Find(L"2023-05-28"), -1);

    // A source or author in Latin words after its label was cut at its first blank ("Agence"),
    // and a whole one was refused as too long for a Chinese name.
    struct Line {
        const wchar_t* text;
        const wchar_t* source;
        const wchar_t* author;
    } lines[] = {
        {L"2011-06-01 10:30 来源 Agence France-Presse 作者 李四", L"Agence France-Presse", L"李四"},
        {L"来源：The Associated Press 作者：Ann M. Lee", L"The Associated Press", L"Ann M. Lee"},
        {L"来源 新华社 作者 张三", L"新华社", L"张三"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(CString(line.text).ToUtf8());
        block = _tagTextBlock();
        EXPECT_EQ(parser.IsTextInfoLine(line.text, block, 4), 1);
        EXPECT_EQ(block.strSource, line.source);
        EXPECT_EQ(block.strAuthor, line.author);
    }

    // Without a memory nothing is searched.
    parser.SetParserMemory(nullptr, 0);
    block = _tagTextBlock();
    EXPECT_EQ(parser.IsTextInfoLine(L"作者 张三 来源 新华社", block, 4), 0);
    EXPECT_EQ(parser.CheckFirstParagraph(L"记者 李四 报道", block), 0);
    EXPECT_TRUE(block.strAuthor.IsEmpty());
}

TEST_F(ArticleTest, PlainTextAndTitleHints) {
    parser.SetParserMemory(&memory, 0);
    EXPECT_EQ(parser.ParseArticle(L"<p>raw</p>", L"Hint", L"http://a.com/x", L"Content-Type: TEXT/plain\r\n"),
              1);
    EXPECT_EQ(Block().strTitle, L"Hint");
    EXPECT_EQ(Block().strBodyText, L"<p>raw</p>");
    EXPECT_EQ(parser.ParseArticle(L"raw text", L"Hint", L"http://a.com/NOTE.TXT", L""), 1);
    EXPECT_EQ(Block().strBodyHtml, L"raw text");

    // Nothing similar to the hint.
    EXPECT_EQ(Parse(ArticlePage(), L"Completely different words here"), 0);
    EXPECT_TRUE(Block().strBodyText.IsEmpty());
    // A hint of three characters is ignored: TITLE's text serves.
    EXPECT_EQ(Parse(ArticlePage(), L"无关的"), 1);
    EXPECT_EQ(Block().strTitle, kHint);
}

TEST_F(ArticleTest, LearningFollowsTheFlag) {
    for (int learning : {0, 1}) {
        SCOPED_TRACE(learning);
        memory.ClearMemoryTexts();
        ASSERT_EQ(Parse(ArticlePage(L"<h3>延伸阅读推荐栏目</h3>"), kHint, learning), 1);
        CArray<_tagMemoryItem> items;
        memory.GetMemoryItems(items);
        EXPECT_EQ(items.GetSize() > 0, learning == 1);
    }
    // A known body text (kind 2) is left out.
    memory.ClearMemoryTexts();
    memory.AddMemoryText(L"延伸阅读推荐栏目", 2);
    ASSERT_EQ(Parse(ArticlePage(L"<h3>延伸阅读推荐栏目</h3>")), 1);
    EXPECT_EQ(Block().strBodyText.Find(L"延伸阅读"), -1);
    ASSERT_EQ(Parse(ArticlePage(L"<h3>延伸阅读推荐栏目</h3>"), kHint, 0, false), 1);
    EXPECT_NE(Block().strBodyText.Find(L"延伸阅读"), -1);
}

// A page the memory learns from keeps the texts it repeats: a picture's caption that names a
// driver, learned while the body was written, left the same name out of the standings table
// below it ("1 5040" for "1 Kyle Busch 5040": a racing site's page). The next page leaves it out.
TEST_F(ArticleTest, ALearningPageKeepsTheTextsItRepeats) {
    const CString repeated =
        L"<div class=\"caption\">试飞员李明驾驶</div><table><tr><td>1</td><td>试飞员李明驾驶</td>"
        L"<td>5040</td></tr></table>";
    const auto count = [](const CString& body) {
        int found = 0;
        for (int at = body.Find(L"试飞员李明驾驶"); at >= 0; at = body.Find(L"试飞员李明驾驶", at + 1))
            ++found;
        return found;
    };
    memory.ClearMemoryTexts();
    ASSERT_EQ(Parse(ArticlePage(repeated), kHint, 1), 1);
    EXPECT_EQ(count(Block().strBodyText), 2) << Block().strBodyText.ToUtf8();
    ASSERT_EQ(Parse(ArticlePage(repeated), kHint, 0), 1);
    EXPECT_EQ(count(Block().strBodyText), 0) << Block().strBodyText.ToUtf8();
}

TEST_F(ArticleTest, BodyWriting) {
    const CString big = L"<img src=\"a.jpg\" width=\"300\" height=\"300\">";
    ASSERT_EQ(Parse(ArticlePage(L"<p>" + big + L"</p><p><img src=\"s.jpg\" width=\"20\" height=\"20\"></p>" +
                                big + L"<p></p><br><table><tr><td>x</td></tr></table>")),
              1);
    const CString& html = Block().strBodyHtml;
    // The P around the first picture is centred, the second picture is wrapped in a centred P.
    int centred = 0;
    for (int at = html.Find(L"<p style=\"text-align:center;\">\r\n<img src=\"a.jpg\""); at >= 0;
         at = html.Find(L"<p style=\"text-align:center;\">\r\n<img src=\"a.jpg\"", at + 1))
        ++centred;
    EXPECT_EQ(centred, 2) << html.ToUtf8();
    EXPECT_EQ(html.Find(L"s.jpg"), -1);
    EXPECT_EQ(html.Find(L"<p>\r\n<p>\r\n"), -1);

    // Brs between paragraphs, in none, give the paragraph break alone, as the scored body does.
    ASSERT_EQ(Parse(ArticlePage(L"<p>The first paragraph of the story ends here.</p><br><br><p>The second "
                                L"paragraph goes on after the breaks.</p>")),
              1);
    {
        CString oneLine = Block().strBodyHtml;
        oneLine.Remove(L'\r');
        oneLine.Remove(L'\n');
        EXPECT_NE(oneLine.Find(L"ends here.</p><p>The second"), -1) << Block().strBodyHtml.ToUtf8();
        EXPECT_NE(Block().strBodyText.Find(L"ends here.\r\nThe second"), -1) << Block().strBodyText.ToUtf8();
    }

    // A 3 x 4 table of title-like cells is written whole; short cells or a nested table are not.
    CString rows;
    for (int r = 0; r < 3; ++r) {
        rows += L"<tr>";
        for (int c = 0; c < 4; ++c)
            rows += L"<td>第" + CString(std::to_wstring(r * 4 + c).c_str()) + L"号产品的市场价格</td>";
        rows += L"</tr>";
    }
    ASSERT_EQ(Parse(ArticlePage(L"<table border=\"1\"><tbody>" + rows + L"</tbody></table>")), 1);
    EXPECT_NE(
        Block().strBodyHtml.Find(L"\r\n<table border=\"1\">\r\n<tr>\r\n<td>第0号产品的市场价格</td>\r\n"), -1)
        << Block().strBodyHtml.ToUtf8();
    EXPECT_EQ(Block().strBodyHtml.Find(L"tbody"), -1);
    EXPECT_NE(Block().strBodyText.Find(L"第0号产品的市场价格    第1号产品的市场价格"), -1);
    CString nested = rows;
    nested.Replace(L"<td>第0号产品的市场价格</td>", L"<td><table><tr><td>x</td></tr></table></td>");
    ASSERT_EQ(Parse(ArticlePage(L"<table>" + nested + L"</table>")), 1);
    EXPECT_EQ(Block().strBodyHtml.Find(L"<table"), -1);
}

TEST_F(ArticleTest, HostilePagesStayBounded) {
    std::wstring divs;
    for (int i = 0; i < 100000; ++i)
        divs += L"<div>";
    std::wstring links;
    for (int i = 0; i < 10000; ++i)
        links += L"<a href=\"/" + std::to_wstring(i) + L"\">链接文字" + std::to_wstring(i) + L"</a>";
    std::wstring text(5 * 1024 * 1024, L'字');
    for (const std::wstring& extra : {divs, links, text}) {
        CString page = ArticlePage(CString(extra.c_str(), static_cast<int>(extra.size())));
        EXPECT_GE(Parse(page, kHint, 1), 0);
        EXPECT_LE(Block().strBodyText.GetLength(), page.GetLength());
    }
}

TEST(ArticleGlue, RealRecogniserFillsTheRecord) {
    // The link's text as title hint; one unlike every title of the page falls back on TITLE.
    for (const wchar_t* linkTitle : {kHint, L"Read the full story", L"相关阅读：另一篇完全不同的报道"}) {
        SCOPED_TRACE(CString(linkTitle).ToUtf8());
        SiteRule site{new SpiderObjects::CWebSpiderSiteInfo};
        CURLItem item;
        item.m_strURL = L"http://news.example.com/a/1.html";
        item.m_strTitle = linkTitle;
        CString html = ArticlePage();
        COXObject values;
        CSysAttachmentArray attachments;
        COXParserMemory memory;
        COXExtractContext context;
        context.m_pURLItem = &item;
        context.m_pHtml = &html;
        context.m_pRegValues = &values;
        context.m_pRegAttachments = &attachments;
        context.m_pParserMemory = &memory;
        ASSERT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 0), 1);
        CString value;
        for (const wchar_t* key :
             {L"TEXTTITLE", L"TEXTAUTHOR", L"TEXTSOURCE", L"TEXTPUBDATE", L"TEXTCONTENT"}) {
            SCOPED_TRACE(CString(key).ToUtf8());
            ASSERT_TRUE(values.Lookup(key, value));
            EXPECT_FALSE(value.IsEmpty());
        }
        values.Lookup(L"TEXTTITLE", value);
        EXPECT_EQ(value, kHint);
        values.Lookup(L"TEXTSOURCE", value);
        EXPECT_EQ(value, L"新华社");
        values.Lookup(L"TEXTCONTENT", value);
        EXPECT_NE(value.Find(L"昨天上午"), -1);
    }
}

// A page that names no title of its own, reached by a link, was not stored ("no article"): the
// link's text matched no title of the page and the page without it gave none. Its first words
// title it.
TEST(ArticleGlue, APageWithoutATitleIsStoredUnderItsFirstWords) {
    SiteRule site{new SpiderObjects::CWebSpiderSiteInfo};
    CURLItem item;
    item.m_strURL = L"http://news.example.com/a/2.html";
    item.m_strTitle = L"reordering-paragraphs";
    CString html =
        L"<html><head></head><body><br><p>Regarding item 11111, quarks may become deconfined. Under "
        L"extreme conditions they exist as free particles, and the strong interaction grows weaker at "
        L"higher temperatures.</p><p>Eventually colour confinement would be lost and an extremely hot "
        L"plasma of freely moving quarks and gluons would be formed in the collision.</p><p>The exact "
        L"conditions needed to give rise to this state are unknown and have been the subject of much "
        L"speculation.</p><br></body></html>";
    COXObject values;
    CSysAttachmentArray attachments;
    COXParserMemory memory;
    COXExtractContext context;
    context.m_pURLItem = &item;
    context.m_pHtml = &html;
    context.m_pRegValues = &values;
    context.m_pRegAttachments = &attachments;
    context.m_pParserMemory = &memory;
    ASSERT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 0), 1);
    CString value;
    values.Lookup(L"TEXTTITLE", value);
    EXPECT_EQ(value, L"Regarding item 11111, quarks may become deconfined");
    values.Lookup(L"TEXTCONTENT", value);
    EXPECT_NE(value.Find(L"much speculation"), -1) << value.ToUtf8();
}

// A paragraph's lines parted by br were stored as paragraphs of their own ("a<br>b" as two, and
// "<br><br>" lost its empty line): the stored body keeps one paragraph with its line breaks.
TEST(ArticleGlue, AParagraphKeepsItsLineBreaks) {
    const CString title = L"Council approves new bicycle lanes";
    CString html =
        L"<html><head><title>" + title + L"</title></head><body><div class=\"post\"><h1>" + title +
        L"</h1><div class=\"post-body\"><p>The city council voted on Tuesday to expand the bicycle "
        L"network.<br>Supporters said the plan would make streets safer for children.</p><p>The "
        L"first lanes are expected to open in the spring, the council said.<br><br>A second line "
        L"after an empty one, long enough to be a sentence of its own.</p><p>Another paragraph of "
        L"the article that tells more of the story and of the plans for next year.</p></div></div>"
        L"</body></html>";
    for (const wchar_t* linkTitle : {L"Council approves new bicycle lanes", L""}) {
        SCOPED_TRACE(CString(linkTitle).ToUtf8());
        SiteRule site{new SpiderObjects::CWebSpiderSiteInfo};
        CURLItem item;
        item.m_strURL = L"http://news.example.com/a/3.html";
        item.m_strTitle = linkTitle;
        COXObject values;
        CSysAttachmentArray attachments;
        COXParserMemory memory;
        COXExtractContext context;
        context.m_pURLItem = &item;
        context.m_pHtml = &html;
        context.m_pRegValues = &values;
        context.m_pRegAttachments = &attachments;
        context.m_pParserMemory = &memory;
        ASSERT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 0), 1);
        CString value;
        values.Lookup(L"TEXTCONTENT", value);
        CString oneLine = value;
        oneLine.Remove(L'\r');
        oneLine.Remove(L'\n');
        EXPECT_NE(
            oneLine.Find(L"<p>The city council voted on Tuesday to expand the bicycle network.<br>Supporters "
                         L"said the plan would make streets safer for children.</p>"),
            -1)
            << value.ToUtf8();
        EXPECT_NE(oneLine.Find(L"the council said.<br><br>A second line"), -1) << value.ToUtf8();
    }
}

TEST_F(ArticleTest, LateTitleTakesOverOrGivesBack) {
    CString links;
    for (int i = 0; i < 11; ++i)
        links += L"<a href=\"/l\">栏目链接</a>";
    const CString later = L"<h2>国产大飞机 完成首次商业飞行 飞行</h2>";
    const CString p1 = L"<p>第一段正文，讲述了首次商业飞行的经过，旅客们非常激动。</p>";
    const CString p2 = L"<p>第二段正文，介绍了飞机的研制历程，前后历时十余年。</p>";
    const CString p3 = L"<p>第三段正文，专家认为这标志着一个新的开始，意义深远。</p>";
    struct Row {
        const char* name;
        CString body;
        const wchar_t* title;
        const wchar_t* first;
    } rows[] = {
        {"the later title takes over", p1 + later + p2 + p3, L"国产大飞机 完成首次商业飞行 飞行", L"第二段"},
        {"the first comes back", p1 + p2 + later + p3, kHint, L"第一段"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString page =
            L"<html><body><div><h1>" + CString(kHint) + L"</h1>" + links + row.body + L"</div></body></html>";
        ASSERT_EQ(Parse(page), 1);
        EXPECT_EQ(Block().strTitle, row.title);
        EXPECT_EQ(Block().strBodyText.Find(row.first), 0) << Block().strBodyText.ToUtf8();
    }
}

TEST_F(ArticleTest, BodyMemoryChecksAndParagraphCounters) {
    // 25 title-like texts in the body: the first is known and left out; after 21 checks the
    // rest are written unchecked and not learned.
    CString headings;
    for (int i = 0; i < 25; ++i)
        headings += L"<h3>第" + CString(std::to_wstring(i + 100).c_str()) + L"号小标题内容</h3>";
    memory.AddMemoryText(L"第100号小标题内容", 2);
    memory.AddMemoryText(L"第124号小标题内容", 2);
    ASSERT_EQ(Parse(ArticlePage(headings), kHint, 1), 1);
    EXPECT_EQ(Block().strBodyText.Find(L"第100号"), -1);
    EXPECT_NE(Block().strBodyText.Find(L"第124号"), -1);
    CArray<_tagMemoryItem> items;
    memory.GetMemoryItems(items);
    int learnedHeadings = 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        learnedHeadings += items[i].nKind == 2 ? 1 : 0;
    EXPECT_EQ(learnedHeadings, 2 + 21);

    // An element with 16 paragraphs below it keeps its tag.
    CString many = L"<div class=\"many\">";
    for (int i = 0; i < 16; ++i)
        many += L"<p>这是一段用来计数的正文，内容并不重要，只是为了凑够段落数量。</p>";
    many += L"</div>";
    ASSERT_EQ(Parse(ArticlePage(many)), 1);
    EXPECT_NE(Block().strBodyHtml.Find(L"<div class=\"many\">"), -1);
}

// A menu's story tiles before the title were written into the body as pictures: a reader saw
// four other stories' pictures above the article.
TEST_F(ArticleTest, AMenusStoryPicturesBeforeTheTitleStayOutOfTheBody) {
    CString tiles;
    for (int i = 1; i <= 4; ++i) {
        const CString n(std::to_wstring(i).c_str());
        tiles += L"<li><a href=\"/story" + n + L".html\"><img src=\"tile" + n +
                 L".jpg\" width=\"298\" height=\"168\"></a><a href=\"/story" + n + L".html\">Another story " +
                 n + L"</a></li>";
    }
    const CString page =
        L"<html><head><title>Rivers run high after the storm</title></head><body><div id=\"page\">"
        L"<div class=\"flyout\"><ul>" +
        tiles +
        L"</ul></div><h1>Rivers run high after the storm</h1>"
        L"<p>Rivers across the valley rose by two metres overnight after the heaviest rain in a decade, "
        L"and several roads were closed.</p>"
        L"<p><img src=\"flood.jpg\" width=\"600\" height=\"400\"></p>"
        L"<p>Officials said the water would fall slowly over the coming week, and asked drivers to keep "
        L"away from the low bridges.</p></div></body></html>";
    for (const CString& hint : {CString(L"Rivers run high after the storm"), CString()}) {
        SCOPED_TRACE(hint.IsEmpty() ? "scored" : "hinted");
        ASSERT_EQ(Parse(page, hint), 1);
        const CString& html = Block().strBodyHtml;
        EXPECT_NE(html.Find(L"flood.jpg"), -1) << html.ToUtf8();
        EXPECT_EQ(html.Find(L"tile"), -1) << html.ToUtf8();
        EXPECT_NE(Block().strBodyText.Find(L"Rivers across the valley"), -1);
    }
}

namespace {

// Whether a text of the tree under element is read in place in [room, room + length).
bool ViewsRoom(const COXParserElement* element, const wchar_t* room, int length) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (const COXParserElement* inner = node->AsElement()) {
            if (ViewsRoom(inner, room, length))
                return true;
        } else if (node->IsTextViewed()) {
            const wchar_t* at = node->GetTextView().data();
            if (!std::less<const wchar_t*>()(at, room) && std::less<const wchar_t*>()(at, room + length))
                return true;
        }
    }
    return false;
}

}  // namespace

// A page handed over is recognised as a page lent: the same block, the tree viewing the page
// instead of copies of its texts; a page the parse refuses or does not parse changes nothing.
TEST(ArticleHandedOver, RecognisesAlikeAndViewsThePage) {
    std::wstring many;
    for (int i = 0; i < 40; ++i)
        many += L"<div><span>段落</span></div>";
    const struct {
        const char* name;
        CString page;
        const wchar_t* hint;
        const wchar_t* url;
        int maxElements;
        bool viewed;
    } rows[] = {
        {"article with a hint", ArticlePage(), kHint, L"http://news.example.com/a/1.html", 0, true},
        {"article without a hint", ArticlePage(), L"", L"http://news.example.com/a/1.html", 0, true},
        {"a page with references and line breaks",
         ArticlePage(L"<p>甲&amp;乙\r\n丙丁戊己庚辛壬癸，子丑寅卯辰巳午未申酉戌亥。</p>"), kHint,
         L"http://news.example.com/a/1.html", 0, true},
        {"a page over the element limit", ArticlePage(CString(many.c_str())), kHint,
         L"http://news.example.com/a/1.html", 20, false},
        {"a plain-text page", ArticlePage(), kHint, L"http://news.example.com/a/1.txt", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXTextParser lent, handed;
        COXParserMemory lentMemory, handedMemory;
        lent.SetParserMemory(&lentMemory, 0);
        handed.SetParserMemory(&handedMemory, 0);
        if (row.maxElements) {
            lent.SetMaxElements(row.maxElements);
            handed.SetMaxElements(row.maxElements);
        }
        const int found = lent.ParseArticle(row.page, row.hint, row.url, L"");
        CString page = row.page;
        const wchar_t* room = page.GetString();
        EXPECT_EQ(handed.ParseArticle(std::move(page), row.hint, row.url, L""), found);
        const _tagTextBlock& a = lent.GetTextBlock();
        const _tagTextBlock& b = handed.GetTextBlock();
        for (const auto field :
             {&_tagTextBlock::strTitle, &_tagTextBlock::strBodyText, &_tagTextBlock::strBodyHtml,
              &_tagTextBlock::strAuthor, &_tagTextBlock::strSource, &_tagTextBlock::strPubDate,
              &_tagTextBlock::strKeywords, &_tagTextBlock::strDescription})
            EXPECT_EQ((b.*field).str(), (a.*field).str());
        EXPECT_EQ(ViewsRoom(handed.Root(), room, row.page.GetLength()), row.viewed);
    }
}

// A picture inside a paragraph that holds text, or inside a link in its paragraph: the whole
// text paragraph was centred, and a picture behind a link was wrapped in a second paragraph
// inside its own ("<p><p style=...><img></p></p>").
TEST_F(ArticleTest, PicturesInsideParagraphs) {
    struct Case {
        const wchar_t* markup;   // between the first two paragraphs
        const wchar_t* written;  // the picture as the body writes it
        bool centred;            // whether a centred paragraph holds it
    };
    const Case cases[] = {
        {L"<p><img src=\"a.jpg\"></p>", L"<img src=\"a.jpg\">", true},
        {L"<img src=\"a.jpg\">", L"<img src=\"a.jpg\">", true},
        {L"<p><a href=\"a.jpg\"><img src=\"a.jpg\"></a></p>", L"<img src=\"a.jpg\">", true},
        {L"<p>图为试飞现场，大飞机在跑道上滑行。<img src=\"a.jpg\"></p>", L"<img src=\"a.jpg\">", false},
        {L"<p>图为试飞现场，大飞机在跑道上滑行。<img src=\"a.jpg\">", L"<img src=\"a.jpg\">", false},
        {L"<p><span><img src=\"a.jpg\"> 图为试飞现场，大飞机在跑道上滑行。</span></p>",
         L"<img src=\"a.jpg\">", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.markup).ToUtf8().GetString());
        ASSERT_EQ(Parse(ArticlePage(c.markup)), 1);
        const CString& html = Block().strBodyHtml;
        const int at = html.Find(c.written);
        ASSERT_GE(at, 0) << html.ToUtf8();
        // The paragraph the picture is in: the last one opened before it.
        const CString before = html.Left(at);
        const size_t open = before.str().rfind(L"<p");
        ASSERT_NE(open, std::wstring::npos) << html.ToUtf8();
        const bool centred = before.Mid(static_cast<int>(open)).Find(L"text-align:center") >= 0;
        EXPECT_EQ(centred, c.centred) << html.ToUtf8();
        // No paragraph opens inside another.
        int depth = 0;
        bool nested = false;
        for (size_t pos = 0; (pos = html.str().find(L"<", pos)) != std::wstring::npos; ++pos) {
            if (html.str().compare(pos, 3, L"<p>") == 0 || html.str().compare(pos, 3, L"<p ") == 0)
                nested = nested || ++depth > 1;
            else if (html.str().compare(pos, 4, L"</p>") == 0)
                depth = std::max(0, depth - 1);
        }
        EXPECT_FALSE(nested) << html.ToUtf8();
        EXPECT_NE(Block().strBodyText.Find(L"据介绍"), -1) << Block().strBodyText.ToUtf8();
    }
}

// A news site's pages gathered in a row, each ending on a short paragraph like the one before but
// for the story's number, which links the story's attachment: from the second page on the memory
// took that paragraph for the site's trailing line and left it out, and then took "时间" out of
// the sentence "包括人物、时间、地点与事件的经过" for the author. A line the site repeats as
// written still leaves the body.
TEST_F(ArticleTest, ASitesPagesKeepTheirLastParagraphAndTakeNoAuthorFromASentence) {
    memory.ClearMemoryTexts();
    for (const wchar_t* tail : {L"", L"<p>本站文章欢迎转载，转载时请注明出处，谢谢合作。</p>"}) {
        SCOPED_TRACE(CString(tail).ToUtf8());
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            const CString n(std::to_wstring(i).c_str());
            const CString page = L"<html><head><title>新闻标题 " + n +
                                 L"</title></head><body><div class=\"article\"><h1>新闻标题 " + n +
                                 L"</h1><div class=\"date\">2026-12-0" + n +
                                 L" 10:00</div><div class=\"content\"><p>这是第 " + n +
                                 L" 条新闻的正文第一段，内容足够长以便识别为文章正文。本文讲述了今天发生的各"
                                 L"种事情，并对其进行了详细的分析"
                                 L"和评论。</p><p>第二段继续讲述新闻 " +
                                 n +
                                 L" 的细节，包括人物、时间、地点与事件的经过，以及专家对这件事情的看法和建议"
                                 L"。</p><p>第三段总结：新闻 " +
                                 n + L" 的影响深远，值得大家关注。<a href=\"file" + n + L".txt\">附件" + n +
                                 L"</a></p>" + tail + L"</div></div></body></html>";
            ASSERT_EQ(Parse(page, L"新闻标题 " + n, 1), 1);
            EXPECT_EQ(Block().strAuthor, L"");
            EXPECT_NE(Block().strBodyText.Find(L"第三段总结：新闻 " + n), -1) << Block().strBodyText.ToUtf8();
            EXPECT_NE(Block().strBodyHtml.Find(L"file" + n + L".txt"), -1);
            if (*tail && i > 1) {
                EXPECT_EQ(Block().strBodyText.Find(L"本站文章"), -1);
            }
        }
    }
}
