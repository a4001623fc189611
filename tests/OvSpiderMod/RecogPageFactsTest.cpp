// Article recognition on pages outside the recogniser's own forms: values the page states about
// itself (JSON-LD, OpenGraph, microdata, <time>), dates from URLs and bylines, bodies chosen by
// content scoring, and the Chinese page whose result stays as the own steps give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/recognise/OXContentScorer.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "SpiderModTestSupport.h"

using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;

namespace {

// Three paragraphs of an English article.
const wchar_t kBody[] =
    L"<p>The city council voted on Tuesday to expand the bicycle network, adding forty kilometres of "
    L"protected lanes over the next three years.</p>"
    L"<p>Supporters said the plan would make streets safer for children, while shop owners worried about "
    L"the loss of parking spaces along the main roads.</p>"
    L"<p>The first lanes are expected to open in the spring, and the council will publish a map of the "
    L"routes before the work begins.</p>";

// Four short links with nothing else around them, the pure link list a page opens with. Their
// texts serve as markers in the rows: "Culture", "Home" and "Sport" do not occur in kBody, so a
// hit in the body means the menu was taken into it. A word added to kBody that repeats one of them
// would break those rows.
const wchar_t kNav[] =
    L"<div class=\"nav\"><ul><li><a href=\"/\">Home</a></li><li><a href=\"/world\">World</a></li>"
    L"<li><a href=\"/sport\">Sport</a></li><li><a href=\"/culture\">Culture</a></li></ul></div>";

// Headlines of other stories that share words with the article ("council", "routes"), so shared
// vocabulary is not what sets the box apart. The checks look for "Bus fares", which kBody does not
// hold. The box stands after the article, where a body that runs on too far would pick it up.
const wchar_t kRelated[] =
    L"<div class=\"related\"><h3>Related</h3><ul><li><a href=\"/1\">Council approves the new budget for "
    L"schools</a></li><li><a href=\"/2\">Bus fares rise again in the new year</a></li>"
    L"<li><a href=\"/3\">Where to find the best cycling routes</a></li></ul></div>";

// Puts an article into a full page: menu, main block, related box, footer, in that order, so there
// is furniture on both sides of the body. The title element holds just the site's name, so a row
// that expects the article's title must get it from the head or the article passed in. What head
// adds comes after that title element. The German row is the one that passes a lang of its own.
CString Page(const CString& head, const CString& article, const CString& lang = L"en") {
    return L"<html lang=\"" + lang + L"\"><head><title>Example Times</title>" + head + L"</head><body>" +
           kNav + L"<div id=\"main\">" + article + L"</div>" + kRelated +
           L"<div class=\"footer\"><p>© 2024 Example Times. All rights reserved.</p></div></body></html>";
}

// One row's expectations. Null and the empty string differ: null skips the comparison, while an
// empty string is compared and asks for an empty result. inBody has no such escape: it goes to
// Find without a null test, so a row must name a text there.
struct Expected {
    const wchar_t* title;   // null: not checked
    const wchar_t* author;  // null: not checked
    const wchar_t* source;  // null: not checked
    const wchar_t* date;    // null: not checked; empty: no date
    const wchar_t* inBody;  // a text the body holds
    const wchar_t* notInBody;
};

// The page is held by value because rows build it from temporaries, while the pointers are given
// string literals, which last for the whole program. A row that wanted to pass text built at run
// time for the url or an expectation would need a CString here instead.
struct PageCase {
    const char* name;
    CString page;
    const wchar_t* url;
    Expected expected;
};

// googletest builds a new fixture object for each TEST_F, so the memory and the clock start fresh
// in each test. Inside one test the rows go through the same parser and the same memory, so a row
// can meet what an earlier row left there. The order of rows is therefore part of what a test
// runs.
class PageFactsTest : public ::testing::Test {
protected:
    // 2024-06-15 12:00 local time.
    ManualClock clock{LocalTime(2024, 6, 15, 12, 0, 0)};
    // Declared after clock because it takes the clock's address, and members are built in the
    // order of their declaration and destroyed in reverse. The scope thus ends while the clock
    // still exists. Swapping the two lines would hand over the address of an object not yet built.
    ScopedClock scoped{&clock};
    // Stands before the parser, which is handed its address by SetParserMemory, so the parser is
    // destroyed first and does not outlive the object it was pointed at.
    COXParserMemory memory;
    COXTextParser parser;
};

// The three paragraphs of kBody as three lines, plus a fourth sentence that no page shows in its
// own markup. That last sentence tells the two bodies apart: if the result holds "stated closing
// paragraph", the body came from the page's statement about itself and not from its paragraphs.
// Changes to the wording of kBody should be repeated here, or the two texts no longer match line
// by line.
const CString kLongStated =
    L"The city council voted on Tuesday to expand the bicycle network, adding forty kilometres of protected "
    L"lanes over the next three years.\nSupporters said the plan would make streets safer for children, "
    L"while shop owners worried about the loss of parking spaces along the main roads.\nThe first lanes are "
    L"expected to open in the spring, and the council will publish a map of the routes before the work "
    L"begins.\nA stated closing paragraph that the page text does not show.";

}  // namespace

// Each row feeds a page whose values come from one kind of place, with the rest of the page kept
// plain, and compares the finished text block. Rows leave a field null where the source under test
// says nothing about it, so a failure points to the source the row is named after.
TEST_F(PageFactsTest, EachSourceOfAValue) {
    // Two authors in an array are expected as one string joined by a comma and a blank. The
    // published time is expected at 08:30:00, the clock time as written, with its +01:00 offset
    // neither applied nor kept. The modified time two days later stands beside it and must not
    // take its place.
    const CString ld =
        L"<script "
        L"type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"NewsArticle\","
        L"\"headline\":\"Council expands the bicycle network\",\"author\":[{\"@type\":\"Person\",\"name\":"
        L"\"Jane Doe\"},{\"@type\":\"Person\",\"name\":\"John "
        L"Roe\"}],\"publisher\":{\"@type\":\"Organization\","
        L"\"name\":\"Example Times\"},\"datePublished\":\"2024-03-05T08:30:00+01:00\",\"dateModified\":"
        L"\"2024-03-07T10:00:00+01:00\"}</script>";
    // The article is the second node of the graph, after a node that describes the site, and its
    // type is a list of two names instead of one string. Its author object has no type of its own.
    // The date has no time part, and the row expects the bare day back, with no midnight added.
    const CString graph =
        L"<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":"
        L"\"WebSite\",\"name\":\"Example Times\"},{\"@type\":[\"Article\",\"BlogPosting\"],\"headline\":"
        L"\"Council expands the bicycle network\",\"author\":{\"name\":\"Jane Doe\"},\"datePublished\":"
        L"\"2024-02-01\"}]}</script>";
    // The same four values from meta tags. The time ends in Z and is expected as 07:00:00, so the
    // UTC clock time is taken as it stands. The row's page shows no date line in its text that
    // could speak for another day.
    const CString og =
        L"<meta property=\"og:title\" content=\"Council expands the bicycle network\">"
        L"<meta property=\"og:site_name\" content=\"Example Times\">"
        L"<meta property=\"article:published_time\" content=\"2024-01-09T07:00:00Z\">"
        L"<meta name=\"author\" content=\"Jane Doe\">";
    // The stated body is one short sentence, far less than the three paragraphs on the page. The
    // row asks for "publish a map" from the third paragraph, so a stated body that merely teases
    // the article must not replace the longer text that the page itself shows.
    const CString teaser =
        L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"headline\":\"Council expands the "
        L"bicycle network\",\"articleBody\":\"The city council voted on Tuesday.\"}</script>";
    // The stated body holds more than the page does, so here the statement is expected to win: the
    // row looks for the fourth sentence of kLongStated. The text is prepared in a lambda that is
    // called on the spot, which keeps the whole JSON block one expression.
    const CString full =
        L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"articleBody\":\"" +
        [] {
            CString text = kLongStated;
            // Turns a real line break into the two characters backslash and n, since a JSON string
            // may not contain a raw line break. Left as it was, the block would be malformed JSON.
            // Replace changes the string in place, which is why the lambda works on a copy of the
            // constant.
            text.Replace(L"\n", L"\\n");
            return text;
        }() +
        L"\"}</script>";
    // The same body as markup, escaped in JSON as some sites write it.
    const CString fullMarkup =
        L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"articleBody\":\""
        L"\\u003Cp class=\\u0022First\\u0022\\u003E" +
        [] {
            CString text = kLongStated;
            // Each line break becomes an end of paragraph, a line break and a new paragraph, in
            // JSON escapes. Three breaks thus give four paragraphs, the first opened by the text
            // before the lambda and the last closed by the text after it. The row expects
            // "begins." and "A stated closing" on neighbouring lines, so the break between the
            // tags must not add an empty line, and no "<p" may remain.
            text.Replace(L"\n", L"\\u003C\\/p\\u003E\\n\\u003Cp\\u003E");
            return text;
        }() +
        L"\\u003C\\/p\\u003E\"}</script>";
    // The heading is absent from kBody and has the same words as the headlines stated in the
    // JSON-LD and meta rows, so in those rows the title check does not tell the heading from the
    // statement. Rows that leave the title null use it as the line that marks where the article
    // begins.
    const CString h1 = L"<h1>Council expands the bicycle network</h1>";
    // Values in braces follow the fields of Expected: title, author, source, date, text in the
    // body, text not in it. Some rows set sources against each other. "update date comes second"
    // lists the update before the publication and still expects the published day. "comment dates
    // are not taken" offers a date only in a reader comment and expects none. "own steps find
    // nothing" has no heading, so the site's name from the title element is all there is for a
    // title.
    const PageCase cases[] = {
        {"json-ld",
         Page(ld, h1 + kBody),
         L"https://example.com/news/bicycles",
         {L"Council expands the bicycle network", L"Jane Doe, John Roe", L"Example Times",
          L"2024-03-05 08:30:00", L"forty kilometres", L"Culture"}},
        {"json-ld graph",
         Page(graph, h1 + kBody),
         L"https://example.com/news/bicycles",
         {L"Council expands the bicycle network", L"Jane Doe", nullptr, L"2024-02-01", L"shop owners",
          L"Bus fares"}},
        {"opengraph",
         Page(og, h1 + kBody),
         L"https://example.com/news/bicycles",
         {L"Council expands the bicycle network", L"Jane Doe", L"Example Times", L"2024-01-09 07:00:00",
          L"first lanes", L"Home"}},
        {"microdata",
         Page(L"",
              L"<div itemscope itemtype=\"https://schema.org/NewsArticle\"><h1 itemprop=\"headline\">Council "
              L"expands the bicycle network</h1><span itemprop=\"author\">Jane Doe</span><meta "
              L"itemprop=\"datePublished\" content=\"2023-12-24\"><div itemprop=\"articleBody\">" +
                  CString(kBody) + L"</div></div>"),
         L"https://example.com/news/bicycles",
         {L"Council expands the bicycle network", L"Jane Doe", nullptr, L"2023-12-24", L"forty kilometres",
          L"Sport"}},
        {"time element",
         Page(L"", L"<article>" + h1 + L"<time datetime=\"2023-11-02T16:05:00-05:00\">Nov 2</time>" + kBody +
                       L"</article>"),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, L"2023-11-02 16:05:00", L"forty", nullptr}},
        {"url date",
         Page(L"", h1 + kBody),
         L"https://example.com/2022/08/17/bicycles/",
         {nullptr, nullptr, nullptr, L"2022-08-17", L"forty", nullptr}},
        {"english byline",
         Page(L"", h1 + L"<div class=\"byline\">By Jane Doe | March 5, 2024</div>" + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, L"Jane Doe", nullptr, L"2024-03-05", L"forty", L"By Jane"}},
        {"german byline",
         Page(L"",
              L"<h1>Stadtrat erweitert das Radnetz</h1><p class=\"meta\">Von Max Mustermann, 5. März 2024, "
              L"14:30 Uhr</p><p>Der Stadtrat hat am Dienstag beschlossen, das Radnetz um vierzig Kilometer "
              L"geschützter Spuren zu erweitern, und die Arbeiten sollen im Frühjahr beginnen.</p><p>Die "
              L"Befürworter sagen, dass die Straßen damit für Kinder sicherer werden, während die Händler "
              L"den Verlust von Parkplätzen fürchten.</p>",
              L"de"),
         L"https://example.de/lokales/radnetz",
         {nullptr, L"Max Mustermann", nullptr, L"2024-03-05 14:30:00", L"vierzig Kilometer", nullptr}},
        {"teaser article body",
         Page(teaser, h1 + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"publish a map", nullptr}},
        {"full article body",
         Page(full, h1 + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"stated closing paragraph", nullptr}},
        {"full article body in markup",
         Page(fullMarkup, h1 + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"begins.\r\nA stated closing paragraph", L"<p"}},
        // A stated body on one line that the page's paragraphs spell: the page's paragraphs.
        {"one-line stated body",
         Page(
             L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"articleBody\":\"The city "
             L"council voted on Tuesday to expand the bicycle network, adding forty kilometres of protected "
             L"lanes over the next three years. Supporters said the plan would make streets safer for "
             L"children, while shop owners worried about the loss of parking spaces along the main roads. "
             L"The first lanes are expected to open in the spring, and the council will publish a map of the "
             L"routes before the work begins.\"}</script>",
             kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"three years.\r\nSupporters said", nullptr}},
        // A stated body in markup (itemprop articleBody) keeps the lines of its blocks.
        {"microdata body with more than the page's paragraphs",
         Page(L"", L"<div itemprop=\"articleBody\">" + CString(kBody) + kRelated + L"</div>"),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"three years.\r\nSupporters said", nullptr}},
        // A stated body's text and the page's text read once: "&lt;b&gt;" read before the body
        // was taken for markup became a tag, and the text "<stdio.h>" of a microdata body too.
        {"full article body with an escaped tag",
         Page(
             L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"articleBody\":\"" +
                 [] {
                     CString text = kLongStated;
                     // Done again here, not shared with the earlier block, because one more
                     // sentence has to be added before the closing quote of the JSON string. That
                     // sentence writes the b tag with entities. Decoded once, it is the text "<b>"
                     // that the row looks for. Decoded before the text is tested for markup, it
                     // would turn into a real tag and vanish from the body.
                     text.Replace(L"\n", L"\\n");
                     return text;
                 }() +
                 L"\\nWrite &lt;b&gt; around the words to make them bold, the guide says.\"}</script>",
             h1 + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"Write <b> around the words", nullptr}},
        {"microdata body with an escaped tag",
         Page(L"", L"<div itemprop=\"articleBody\">" + CString(kBody) +
                       L"<p>Every program starts with #include &lt;stdio.h&gt; and a main function, the "
                       L"guide says.</p>" +
                       kRelated + L"</div>"),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, nullptr, L"starts with #include <stdio.h> and a main", nullptr}},
        {"own steps find nothing",
         Page(L"", kBody),
         L"https://example.com/news/bicycles",
         {L"Example Times", nullptr, nullptr, L"", L"publish a map", L"Bus fares"}},
        {"comment dates are not taken",
         Page(L"", h1 + kBody +
                       L"<div class=\"comments\"><div class=\"comment-date\">March 7, 2024</div>"
                       L"<p>Great news for everyone who rides to work every day, finally.</p></div>"),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, L"", L"forty", L"Great news"}},
        {"update date comes second",
         Page(L"",
              h1 + L"<div class=\"dateline\">Updated March 9, 2024 · Published March 4, 2024</div>" + kBody),
         L"https://example.com/news/bicycles",
         {nullptr, nullptr, nullptr, L"2024-03-04", L"forty", nullptr}},
    };
    // The trace adds the row's name to a failure message, as the checks below are the same lines
    // for every row. A failed EXPECT lets the loop go on to the next row, while a failed ASSERT
    // leaves the whole test, so the rows after it are not run.
    for (const PageCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Gives the parser the fixture's memory again before each page. The second argument is 0
        // here, as in the other fixture tests with one exception: the test about a site's footer
        // passes 1 and a memory of its own, because there the pages are meant to be met as a run.
        parser.SetParserMemory(&memory, 0);
        // A return of 1 means an article was recognised and 0 means none. ASSERT is used because
        // the fields checked below say nothing if there was no article. The empty second argument
        // stands for no title hint, and the last one passes the response header as text.
        ASSERT_EQ(parser.ParseArticle(row.page, L"", row.url, L"Content-Type: text/html"), 1);
        const auto& block = parser.GetTextBlock();
        const Expected& want = row.expected;
        if (want.title) {
            EXPECT_EQ(block.strTitle, want.title);
        }
        if (want.author) {
            EXPECT_EQ(block.strAuthor, want.author);
        }
        if (want.source) {
            EXPECT_EQ(block.strSource, want.source);
        }
        // An empty expected date is a non-null pointer, so it is compared and the page must end up
        // without a date. That is how the row with the dated comment fails if the comment's day is
        // taken.
        if (want.date) {
            EXPECT_EQ(block.strPubDate, want.date);
        }
        // Find gives -1 where the text is absent. A short piece is looked for instead of comparing
        // the whole body, so a row fixes the point it is about and leaves the rest open. The body
        // is written to the message as UTF-8, since the test's message stream takes narrow text.
        EXPECT_NE(block.strBodyText.Find(want.inBody), -1) << block.strBodyText.ToUtf8();
        if (want.notInBody) {
            EXPECT_EQ(block.strBodyText.Find(want.notInBody), -1) << block.strBodyText.ToUtf8();
        }
    }
}

// One article with furniture placed inside its own block and after it. The sentence about the
// transport budget follows the share links, the advertisement line and the "Read more" line, so
// cutting the body at the first piece of furniture would lose it. The pieces have to be left out
// one by one.
TEST_F(PageFactsTest, BodiesKeepTheirParagraphsAndLeaveFurnitureOut) {
    const CString page = Page(
        L"",
        L"<h1>Council expands the bicycle network</h1><div class=\"article-body\">" + CString(kBody) +
            L"<img src=\"/pic/lanes.jpg\" width=\"640\"><img src=\"/pic/pixel.gif\" width=\"1\">"
            L"<div class=\"share-bar\"><a href=\"/s/fb\">Facebook</a> <a href=\"/s/tw\">Twitter</a></div>"
            L"<p>Advertisement</p><p>Read more: <a href=\"/x\">Council budget</a></p>"
            L"<p>Work on the lanes will be paid for from the transport budget, the council said.</p></div>"
            L"<div class=\"cookie-notice\"><p>We use cookies to improve your experience on this site, "
            L"please accept them to continue reading.</p></div>");
    parser.SetParserMemory(&memory, 0);
    ASSERT_EQ(parser.ParseArticle(page, L"", L"https://example.com/news/bicycles", L""), 1);
    const CString& text = parser.GetTextBlock().strBodyText;
    // Paragraphs are expected on neighbouring lines, parted by a single carriage return and line
    // feed. The pair of words spans the end of the first paragraph and the start of the second, so
    // it fails both when they run together and when an empty line slips in.
    EXPECT_NE(text.Find(L"three years.\r\nSupporters said"), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(L"transport budget"), -1) << text.ToUtf8();
    // Four of the texts come from the article argument: share links, advertisement, "Read more"
    // and the cookie notice. The last two come from the frame that Page adds, the related box and
    // the menu, so both sides of the article's boundary are tested with one list.
    for (const wchar_t* absent :
         {L"Facebook", L"Advertisement", L"Read more", L"cookies", L"Bus fares", L"Home"}) {
        SCOPED_TRACE(CString(absent).ToUtf8());
        EXPECT_EQ(text.Find(absent), -1) << text.ToUtf8();
    }
    const CString& html = parser.GetTextBlock().strBodyHtml;
    // The markup body keeps the paragraph tag. The next check expects the picture's tag with its
    // src alone, though the source has a width of 640 beside it, so the attribute must be gone
    // from the stored markup.
    EXPECT_NE(html.Find(L"<p>Supporters said"), -1);
    // The article's picture goes with the body (its attachment), a tracking pixel does not.
    EXPECT_NE(html.Find(L"<img src=\"/pic/lanes.jpg\">"), -1) << html.ToUtf8();
    // The second picture has a width of 1, against 640 for the one that is kept. Both stand side
    // by side in the article's block, so their place on the page does not separate them.
    EXPECT_EQ(html.Find(L"pixel.gif"), -1);
}

// Two ways to get no article. The first page has just a menu and a related box, both made of
// links. The second is an ordinary article page, which other rows show to be recognised without a
// hint, but it is called with a title hint whose words the page does not contain.
TEST_F(PageFactsTest, LinkListsAndHintedPagesGiveNoArticle) {
    // Only lists of links: nothing to recognise.
    CString lists = L"<html><head><title>Example Times</title></head><body>" + CString(kNav) + kRelated +
                    L"</body></html>";
    parser.SetParserMemory(&memory, 0);
    EXPECT_EQ(parser.ParseArticle(lists, L"", L"https://example.com/", L""), 0);
    // A result of 0 must leave the body empty, not filled with whatever text was looked at on the
    // way. The parser has parsed nothing before this page in the test, so the check does not show
    // that an older body is cleared.
    EXPECT_TRUE(parser.GetTextBlock().strBodyText.IsEmpty());
    // A caller's title hint that the page does not hold still gives no article (a further page
    // of another article), whatever the scoring would find.
    EXPECT_EQ(parser.ParseArticle(Page(L"", kBody), L"Completely different words here",
                                  L"https://example.com/a", L""),
              0);
}

// The info line and the text name two different people. The one expected as author is the reporter
// named in the last words of the final paragraph, not the one after the author label in the info
// line. This pins down the order of preference for such pages, and a change that lets the byline
// win will show here first.
TEST_F(PageFactsTest, ChinesePageKeepsTheOwnStepsResult) {
    const CString page =
        L"<html><head><title>国产大飞机完成首次商业飞行_新闻中心</title></head><body>"
        L"<div id=\"nav\"><a href=\"/\">首页</a><a href=\"/n\">新闻</a><a href=\"/s\">体育</a></div>"
        L"<div id=\"main\"><h1>国产大飞机完成首次商业飞行</h1>"
        L"<div class=\"info\">2023-05-28 10:30 来源 <a href=\"/x\">新华社</a> 作者 张三</div>"
        L"<div class=\"body\"><p>昨天上午，国产大飞机从上海虹桥机场起飞，完成了首次商业载客飞行，"
        L"标志着我国民航业进入新的阶段。</p>"
        L"<p>据介绍，这架飞机搭载了一百多名旅客，经过两个多小时的飞行后平稳降落在北京首都机场。</p>"
        L"<p>专家表示，这次飞行意义重大，将带动整个产业链的发展，记者王晓明。</p></div></div></body></html>";
    parser.SetParserMemory(&memory, 0);
    ASSERT_EQ(parser.ParseArticle(page, L"", L"http://news.example.com/a/1.html", L""), 1);
    const auto& block = parser.GetTextBlock();
    // The title element continues with an underscore and a section name, which the expected title
    // lacks. The heading on the page has the same words without that ending.
    EXPECT_EQ(block.strTitle, L"国产大飞机完成首次商业飞行");
    EXPECT_EQ(block.strSource, L"新华社");
    EXPECT_EQ(block.strAuthor, L"王晓明");
    // The first 16 characters are the day (10), a blank (1) and hours with minutes (5). Seconds
    // are left out of the comparison, since the page states none and the test does not fix what is
    // put there.
    EXPECT_EQ(block.strPubDate.Left(16), L"2023-05-28 10:30");
    // The label from the info line is the marker here. That line stands between the heading and
    // the first paragraph, so a body that begins right after the heading would contain it. The
    // next check makes sure the first paragraph did not go with it.
    EXPECT_EQ(block.strBodyText.Find(L"来源"), -1);
    EXPECT_NE(block.strBodyText.Find(L"昨天上午"), -1);
}

// A site that read its own UTF-8 as single bytes wrote its stated body so ("Bolton \u00e2\u0080\u0094
// Morrison": a news site of articles-en): the body is read again as UTF-8; a text of those
// characters that is no such run stays as written.
TEST(PageFacts, AStatedBodyMisreadAsSingleBytesIsReadAgain) {
    // In the first row the dash is U+2014, whose UTF-8 bytes are E2 80 94. Written as three
    // separate characters they arrive as U+00E2, U+0080 and U+0094, and the test wants one dash
    // back. The euro sign works the same way: E2 82 AC gives U+20AC. The last two rows hold
    // characters from the same range that form no complete sequence, such as E2 80 without a third
    // byte, and must come back unchanged.
    const struct {
        const char* name;
        const wchar_t* stated;  // the JSON text of articleBody
        // One expected text is split into two literals after the euro sign on purpose. A hex
        // escape in C++ takes in every hex digit that follows, so with the 5 directly behind it
        // the compiler would read one five-digit number instead of the sign and a digit.
        const wchar_t* body;
    } rows[] = {
        {"a dash", L"John Bolton \\u00e2\\u0080\\u0094 Morrison's supervisor",
         L"John Bolton \x2014 Morrison's supervisor"},
        {"a quote and a euro", L"\\u00e2\\u0080\\u009cIt cost \\u00e2\\u0082\\u00ac5\\u00e2\\u0080\\u009d",
         L"\x201CIt cost \x20AC"
         L"5\x201D"},
        {"Latin text as written", L"Caf\\u00e9 \\u00e0 la cr\\u00e8me, \\u00c2ge 5",
         L"Caf\x00E9 \x00E0 la cr\x00E8me, \x00C2ge 5"},
        {"a lone control character", L"A \\u0080 B \\u00e2\\u0080", L"A \x0080 B \x00E2\x0080"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new object for each row, so a body left by one row cannot satisfy the next. ReadJsonLd
        // is called directly on the block's text, with no tree and no article recognition in
        // between, so the rows test the reading of the statement alone.
        SpiderKParser::PageFacts facts;
        SpiderKParser::ReadJsonLd(
            L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"articleBody\":\"" +
                CString(row.stated) + L"\"}</script>",
            facts);
        // The whole string is compared here, not a piece of it. A repair that also changed the
        // characters around the misread run would pass a search but fails this.
        EXPECT_EQ(facts.strBody, row.body) << facts.strBody.ToUtf8();
    }
}

// Three kinds of block that must not harm the rest: malformed JSON, extreme nesting and too much
// text. Each of the first two stands before a good block, so the test fails if reading stops at
// the first block that cannot be used.
TEST(PageFacts, JsonLdIsBoundedAndBrokenBlocksAreSkipped) {
    SpiderKParser::PageFacts facts;
    // A broken block, then a deep one, then a good one.
    std::wstring deep(5000, L'[');
    // The first block breaks off after a comma, the second is 5000 opening brackets and nothing
    // else, the third is good. The third also quotes its type attribute with single quotes, where
    // the others use double ones, so finding the block must not depend on the kind of quote.
    const CString page =
        L"<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",</script>"
        L"<script type=\"application/ld+json\">" +
        CString(deep.c_str()) +
        L"</script><script type='application/ld+json'>{\"@type\":\"BlogPosting\",\"headline\":"
        L"\"Kept\",\"datePublished\":\"2020-01-02\"}</script>";
    SpiderKParser::ReadJsonLd(page, facts);
    EXPECT_EQ(facts.strHeadline, L"Kept");
    EXPECT_EQ(facts.strPublished, L"2020-01-02");
    // The thread's reader, left by the deep block, reads the next page's blocks afresh.
    SpiderKParser::PageFacts next;
    // The deep block comes first again, in a second call with a new facts object. The good block
    // after it must be read in the same call, so a reader that gave up half way through the
    // nesting has to be usable at once for the next block.
    SpiderKParser::ReadJsonLd(L"<script type=\"application/ld+json\">" + CString(deep.c_str()) +
                                  L"</script><script type=\"application/ld+json\">{\"@type\":\"Article\","
                                  L"\"headline\":\"Next\"}</script>",
                              next);
    EXPECT_EQ(next.strHeadline, L"Next");
    SpiderKParser::PageFacts last;
    // A third call with one good block and no deep one before it. It shows that what the earlier
    // calls left behind does not reach a page that has nothing unusual on it.
    SpiderKParser::ReadJsonLd(
        L"<script type=\"application/ld+json\">{\"@type\":\"Article\",\"headline\":"
        L"\"Last\"}</script>",
        last);
    EXPECT_EQ(last.strHeadline, L"Last");
    // A block over the size bound is not read.
    SpiderKParser::PageFacts big;
    // As many blanks as the bound allows characters. Together with the object before them the
    // block is longer than the bound by the length of that object, so it is over by a small amount
    // and not by a multiple.
    std::wstring filler(SpiderKParser::kMaxJsonLdChars, L' ');
    // Blanks after a JSON value are allowed, so this block is well formed and shallow. Its length
    // is what sets it apart from the block read just above, and an empty headline can therefore be
    // put down to the size bound.
    SpiderKParser::ReadJsonLd(
        L"<script type=\"application/ld+json\">{\"@type\":\"Article\",\"headline\":\"Big\"}" +
            CString(filler.c_str()) + L"</script>",
        big);
    EXPECT_TRUE(big.strHeadline.IsEmpty());
}

// An article body cut into chunks, each in a wrapper of its own beside an advertisement rail (a
// magazine of articles-en): the scored body holds every chunk, the short first one too.
TEST(PageFacts, ScoredBodyHoldsEveryChunkOfTheArticle) {
    // Opens the wrapper of one chunk and leaves it open; the page text closes it after the chunk's
    // last paragraph. Both chunks get the same class, which is what marks them as parts of one
    // article.
    const CString chunk = L"<div class=\"grid--item body body__container article__body\">";
    // Holds two closing tags: one for the rail itself and one for the grid box around chunk and
    // rail. The page string relies on this, so that each grid box ends with its rail. Taking one
    // tag away would nest the second grid box inside the first and change the shape under test.
    const CString rail = L"<div class=\"ad-rail\"><a href=\"/ad\">Advertisement</a></div></div>";
    // The first chunk has one paragraph and the second has seven, so a score by amount of text
    // favours the second by far. Each chunk has a grid box as its parent, so the two are not
    // siblings and a look at the neighbours of the winning block does not find the other one.
    const CString page =
        L"<html><body>" + CString(kNav) + L"<div class=\"article__chunks\"><div class=\"grid\">" + chunk +
        L"<p>The latest wave of tech-based financial startups have a new angle on the banking sector: they "
        L"assume that everyone is out of money, then try to monetize it.</p></div>" +
        rail + L"<div class=\"grid\">" + chunk +
        L"<p>So-called neo-banks, or challenger banks, have been all the rage in Europe and Australia for "
        L"the past few years, and now they are starting to get attention here.</p>"
        L"<p>Their apps promise early pay, no fees, and overdraft protection, which sounds like a good deal, "
        L"at least at first.</p>"
        L"<p>In fact, the idea that the solution to our financial woes can be found in a friendlier digital "
        L"bank feels a little like the last story we heard.</p>"
        L"<p>There was a lot that was appealing about the gig economy at first, when driving for a ride app "
        L"was a side hustle, and the pay was good.</p>"
        L"<p>It was only scale, and the hard realities of economics, that made these things look a little "
        L"less friendly, a few years later.</p>"
        L"<p>As the apps grew, the pay went down, and word got out that the side hustle, for many, was the "
        L"only hustle, and a poor one.</p>"
        L"<p>The new banks, too, will have to earn money somewhere, and the people they serve have little of "
        L"it, by their own account.</p></div>" +
        rail + L"</div></body></html>";
    // Builds the tree without the text parser, so the scorer is tested by itself and no other step
    // can supply a missing chunk. The parser is declared before the scorer and so outlives it,
    // which matters because the scorer works on the tree that Root gives out.
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/story/banking/", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    // ASSERT, because the body text is of no interest when scoring found no block. The same
    // pattern of parse, score and read the body returns in the tests below that use the scorer
    // directly.
    ASSERT_TRUE(scorer.Score(parser.Root()));
    const CString& body = scorer.GetBodyText();
    // The two searches take the first words of the first chunk and the last words of the second.
    // With both ends present, neither the short opening chunk nor the end of the long one was
    // dropped.
    EXPECT_NE(body.Find(L"The latest wave"), -1) << body.ToUtf8();
    EXPECT_NE(body.Find(L"by their own account."), -1) << body.ToUtf8();
}

// What the scored body writes of a sentence's line: the parser hangs the text after a br on it, and
// that text was lost (a news site's lines parted by br, articles-en); a name's hover card inside a
// sentence (its picture, links and "MORE") ran into the sentence ("Ilhan OmarIlhan OmarHillicon
// Valley: ...": a politics site of articles-en), where the link that opens it stays.
namespace {

// Paragraphs each wholly a link to another story, an empty box between them.
const wchar_t kMoreLinks[] =
    L"<p><a href=\"/a\">Parking fees rise in the old town</a></p><div class=\"ad\"></div>"
    L"<p><a href=\"/b\">New tram line opens in the north</a></p><p><a href=\"/c\">Budget talks stall "
    L"over school repairs</a></p>";

}  // namespace

// Each row is a fragment scored behind a menu, and most of the rows turn on one line: whether it
// belongs to the article, and with which line break it is written. In the text a br becomes one
// carriage return and line feed, so two in a row give an empty line. In the markup the br tags
// stay and one line break follows them: "spaces.<br><br>" and then a new line.
TEST(PageFacts, ScoredBodyWritesTheSentencesLines) {
    const struct {
        const char* name;
        CString article;
        // Many of these texts span a line break, such as "for years." followed directly by
        // "Supporters said". They fail if the removed line between them leaves an empty line,
        // which two separate searches would not notice. In the listing row the break inside the
        // listing is a bare line feed, as in the source, while the break after it is a carriage
        // return and line feed.
        const wchar_t* expected;
        // Null where nothing has to be missing. For the hover card row it names a link inside the
        // card, while the expected text has the person's name once, from the link that opens the
        // card.
        const wchar_t* absent;
        // The default lets rows end after the absent text. It is set where the markup could differ
        // from the text, as with br tags, which the text turns into line breaks and the markup
        // keeps.
        const wchar_t* html = nullptr;  // what the body HTML holds
    } rows[] = {
        // The lines parted by br were paragraphs of their own: they stay in their paragraph, and
        // "<br><br>" keeps its empty line.
        {"lines parted by br",
         L"<div class=\"story\">The city council voted on Tuesday to expand the bicycle network, adding "
         L"forty "
         L"kilometres of protected lanes.<br><br>Supporters said the plan would make streets safer for "
         L"children, while shop owners <a href=\"/p\">worried about the loss</a> of parking spaces.<br><br>"
         L"The first lanes are expected to open in the spring, and the council will publish a map of the "
         L"routes.<br><br>The council said the plan was the largest of its kind in the country and would be "
         L"reviewed after the first year.</div>",
         L"Supporters said the plan would make streets safer for children, while shop owners worried about "
         L"the loss of parking spaces.\r\n\r\nThe first lanes",
         nullptr, L"parking spaces.<br><br>\r\nThe first lanes"},
        {"a line break inside a paragraph",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>The council said the plan was the largest of its kind in the country.<br>It will be "
             L"reviewed after the first year, the mayor added on Wednesday.</p></div>",
         L"in the country.\r\nIt will be reviewed", nullptr,
         L"<p>The council said the plan was the largest of its kind in the country.<br>\r\nIt will be "
         L"reviewed after the first year, the mayor added on Wednesday.</p>"},
        // The article's wrapper whose class names the related posts it shows too: no body at all.
        {"the body's wrapper names related posts",
         L"<div class=\"post\"><h1>Council expands the bicycle network</h1>"
         L"<div class=\"post-body has-related-posts\">" +
             CString(kBody) +
             L"<p>The <a href=\"/plan\">plan</a> was the largest of its kind in the country, the council "
             L"said after the vote.</p></div></div>",
         L"forty kilometres", nullptr, L"the largest of its kind"},
        // An advertisement's line left out between brs left an empty line in its place.
        {"a furniture line between brs",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>The council said the plan was the largest of its kind for years.<br>Advertisement<br>"
             L"Supporters said the lanes would be reviewed after the first year.</p></div>",
         L"for years.\r\nSupporters said", L"Advertisement", L"for years.<br>\r\nSupporters said"},
        {"a hover card in a sentence",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>The plan was praised by Rep. <span class=\"rollover-people\"><a href=\"/people/jane-doe\">"
             L"Jane Doe</a><span class=\"rollover-block\"><span><img src=\"/jd.jpg\" width=\"100\" "
             L"height=\"100\"><a class=\"name\" href=\"/people/jane-doe\">Jane Doe</a><a href=\"/s/1\">"
             L"Hillside hearing over the budget</a> <a class=\"more\" href=\"/people/jane-doe\">MORE</a>"
             L"</span></span></span> (D-Utah), who rode the first lane on Wednesday with the "
             L"mayor.</p></div>",
         L"praised by Rep. Jane Doe (D-Utah), who rode", L"Hillside hearing"},
        // A link beside an element with a link, but words of its own between them: no card.
        {"two linked names in a sentence",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>The chair said <strong><a href=\"/p/bob\">Bob Hale</a> and <em><a href=\"/p/alice\">"
             L"Alice Moore</a></em></strong> would lead the review of the routes next year.</p></div>",
         L"said Bob Hale and Alice Moore would lead", nullptr},
        // A run of paragraphs each one link, after a line naming more stories, ended the body with
        // other stories' titles (a news site's "You may also like..."); in any language, with
        // empty boxes between them.
        {"links after a more-stories line",
         L"<div class=\"story\">" + CString(kBody) + L"<p>You may also like...</p>" + kMoreLinks + L"</div>",
         L"before the work begins.", L"also like"},
        {"links after a more-stories heading",
         L"<div class=\"story\">" + CString(kBody) + L"<h3>Lire aussi</h3>" + kMoreLinks + L"</div>",
         L"before the work begins.", L"Parking fees"},
        // An article cut into numbered chunks ("story-body-1", "story-body-2"), each in a wrapper of
        // its own with a related box between them, lost its first chunk (a newspaper's column).
        {"numbered chunks in wrappers of their own",
         L"<div class=\"page\"><div class=\"wrap\"><div class=\"story-body story-body-1\"><p>The chair "
         L"of the transport committee opened the meeting with a short account of the plan, which had "
         L"been discussed for years.</p></div>" +
             CString(kRelated) + L"</div><div class=\"wrap\"><div class=\"story-body story-body-2\">" +
             CString(kBody) +
             L"<p>The council said the plan was the largest of its kind in the country and would be "
             L"reviewed after the first year.</p><p>Shop owners asked for more loading bays in the centre "
             L"before the work starts, and the council agreed to look at it.</p></div><div "
             L"class=\"ad\"></div></div></div>",
         L"discussed for years.\r\nThe city council voted", L"Bus fares rise"},
        // A layout's numbered boxes are no chunks: a newsletter box after the article ("text-block-7"
        // beside the article's "text-block-2") joined the body.
        {"a layout's numbered boxes after the article",
         L"<div class=\"section\"><div class=\"container\"><div class=\"text-block-2\">" + CString(kBody) +
             L"</div></div></div><div class=\"section-3\"><div class=\"container\"><div "
             L"class=\"text-block-7\"><p>Sign up for our weekly newsletter. We send the best stories of the "
             L"week every Friday morning, free of charge.</p><p>The Daily Town is an independent newspaper "
             L"covering the city and its region since 1921.</p></div></div></div>",
         L"before the work begins.", L"newsletter"},
        // "Read more:" before the article's own sources and downloads named no other stories: the
        // links left the body with it.
        {"the article's sources after a read-more label",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>Read more:</p><p><a href=\"/docs/plan.pdf\">The council's cycling plan 2024 (PDF)</a></p>"
             L"<p><a href=\"/docs/minutes\">Minutes of the transport committee, 12 March</a></p></div>",
         L"before the work begins.\r\nThe council's cycling plan 2024 (PDF)\r\nMinutes of the transport "
         L"committee",
         nullptr},
        // Without such a line the linked line is the article's.
        {"a linked line after a line of the article",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>The council published the plan in full:</p><p><a href=\"/plan\">The cycling plan "
             L"2024</a></p></div>",
         L"in full:\r\nThe cycling plan 2024", nullptr},
        // A listing's lines were joined into one ("blanket.js\" data-cover-adapter": a blog post of
        // readability-pages): they stand as written, on lines of their own.
        {"a listing in pre",
         L"<div class=\"story\">" + CString(kBody) +
             L"<p>Add the library to your test file:</p><pre><code>&lt;script src=\"vendor/blanket.js\"\n"
             L"        data-cover-adapter=\"vendor/mocha-blanket.js\"&gt;&lt;/script&gt;\n</code></pre>\n"
             L"<p>Source files: the library and its adapter.</p></div>",
         L"test file:\r\n<script src=\"vendor/blanket.js\"\n        "
         L"data-cover-adapter=\"vendor/mocha-blanket.js\">"
         L"</script>\r\nSource files",
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        // The fragment is wrapped in a minimal document with the menu in front, so the scorer has
        // a link list to turn down in each row. A parser and a scorer are built anew for each row,
        // so nothing carries over from one layout to the next.
        ASSERT_EQ(parser.Parse(L"<html><body>" + CString(kNav) + row.article + L"</body></html>",
                               L"https://example.com/news/bicycles/", L""),
                  1);
        SpiderKParser::COXContentScorer scorer;
        ASSERT_TRUE(scorer.Score(parser.Root()));
        const CString& body = scorer.GetBodyText();
        EXPECT_NE(body.Find(row.expected), -1) << body.ToUtf8();
        if (row.absent) {
            EXPECT_EQ(body.Find(row.absent), -1) << body.ToUtf8();
        }
        // Text and markup come from the same scorer after one call of Score, so a row that names
        // both checks that the two forms of the body agree on the line in question.
        if (row.html) {
            EXPECT_NE(scorer.GetBodyHtml().Find(row.html), -1) << scorer.GetBodyHtml().ToUtf8();
        }
    }
}

// A "See also" list of other stories inside the element the page states as its article body
// (microdata) was read into the stated body (a gossip site of readability-pages).
TEST(PageFacts, AStatedBodyLeavesARelatedListOut) {
    // The related box lies inside the element marked as the article body, so the page itself
    // claims the box as part of the article. Its links are whole headlines, longer than menu
    // entries. The body's last paragraph stands directly before the box, and the checks below look
    // at both sides of that border.
    const CString page =
        L"<html><body><h1>Council expands the bicycle network</h1><div itemprop=\"articleBody\" "
        L"class=\"article-content\">" +
        CString(kBody) +
        L"<div class=\"related clearfix\"><h3><span>See also</span></h3><ul><li><a "
        L"href=\"/a\">Parking fees rise in the old town as shops object</a></li><li><a "
        L"href=\"/b\">New tram line opens in the north of the city</a></li></ul></div></div>"
        L"</body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/news/bicycles/", L""), 1);
    SpiderKParser::PageFacts facts;
    // Here the facts are read from the page's text and its tree together, unlike the JSON-LD
    // tests, which pass text alone. The tree comes from the parser above, which stays alive until
    // the end of the test. The page has no JSON-LD, so the body has to come from the marked
    // element.
    SpiderKParser::ReadPageFacts(page, parser.Root(), L"", facts);
    EXPECT_NE(facts.strBody.Find(L"publish a map"), -1) << facts.strBody.ToUtf8();
    // The heading of the box and a word from each of its two links. Removing the links but leaving
    // the heading, or dropping just one list entry, still fails.
    for (const wchar_t* text : {L"See also", L"Parking fees", L"tram"}) {
        EXPECT_EQ(facts.strBody.Find(text), -1) << facts.strBody.ToUtf8();
    }
}

// A blog post whose lines are parted by br under a breadcrumb and a byline line (a news blog of
// articles-en): the scored blocks hold those lines beside the post, and once the lines after each br
// were written they were longer than the own body by its share, so the breadcrumb and the byline
// started the body. What they add holds no sentence: the own body stays.
TEST(PageFacts, AScoredBodyLongerByItsBreadcrumbLeavesTheOwnBody) {
    // The breadcrumb repeats the heading's long line and adds a label, so it is a sizeable piece
    // of text although it tells nothing new. The post's lines are bare text parted by two br tags
    // each, without paragraph elements. The two candidates for the body then differ mainly in what
    // stands before the post, and length alone would favour the one with the breadcrumb.
    const CString page =
        L"<html><head><title>Council expands the bicycle network - City News</title></head><body>" +
        CString(kNav) +
        L"<div class=\"main\"><nav id=\"breadcrumb\"><a href=\"/\">Home</a><em class=\"delimiter\"></em>"
        L"<a class=\"b-label\" href=\"/label/city\">CITY NEWS</a><em class=\"delimiter\"></em><span "
        L"class=\"current\">BREAKING NEWS: Council Expands The Bicycle Network With Forty Kilometres Of "
        L"Protected Lanes</span></nav>\n<h1 class=\"post-title\">\nBREAKING NEWS: Council Expands The "
        L"Bicycle Network With Forty Kilometres Of Protected Lanes\n</h1>\n<div class=\"post-meta\">\n<span "
        L"class=\"post-author\"><a href=\"/profile/1\" title=\"City News\">City News</a></span>\n<span "
        L"class=\"post-date published\">August 08, 2018</span>\n</div>\n<div class=\"post-body "
        L"post-content\">\nThe city council has this morning voted for forty kilometres of protected lanes "
        L"across the city<br>\n<br>\nThis follows the closing of the old ring road to through traffic last "
        L"year<br>\n<br>\nThe first lanes are expected to open in the spring, ahead of the works on the main "
        L"roads.<br>\n<br>\nThe council will publish a map of the routes before the work begins, which it "
        L"hopes to do later today.\n</div>\n<div class=\"post-footer\"><a href=\"/label/city\">City</a> <a "
        L"href=\"/label/bikes\">Bikes</a></div></div></body></html>";
    // A plain TEST has no fixture, so memory and parser are made here, the memory first so that it
    // outlives the parser. The clock is not pinned either, and accordingly nothing about the date
    // is checked.
    COXParserMemory memory;
    COXTextParser parser;
    parser.SetParserMemory(&memory, 0);
    ASSERT_EQ(parser.ParseArticle(page, L"", L"https://example.com/2018/08/bicycles.html", L""), 1);
    const CString& body = parser.GetTextBlock().strBodyText;
    // Position 0 and not just "found": the body must begin with the post's first sentence. A body
    // with the breadcrumb or the byline in front would still contain the sentence, but further on.
    // The next check takes the last words, so a body cut short does not pass either.
    EXPECT_EQ(body.Find(L"The city council has this morning voted"), 0) << body.ToUtf8();
    EXPECT_NE(body.Find(L"which it hopes to do later today."), -1) << body.ToUtf8();
    EXPECT_EQ(body.Find(L"CITY NEWS"), -1) << body.ToUtf8();
}

// A story's lead written as a div of text before the article's paragraphs (a news site's
// summary, a sports site's perex) was left out of the scored body; a div holding blocks of its own
// (the byline box, the picture), the share bars and a div after the article stay out.
TEST(PageFacts, ScoredBodyKeepsTheLeadWrittenAsADiv) {
    // Six links and no other text. The same bar is put into the page twice, before the lead and
    // after the article, so the block next to the lead is one of links, and passing over it must
    // not end the search for a lead.
    const wchar_t kShareBar[] =
        L"<a href=\"/s/fb\">Facebook</a> <a href=\"/s/tw\">Twitter</a> <a href=\"/s/rd\">Reddit</a> <a "
        L"href=\"/s/tg\">Telegram</a> <a href=\"/s/wa\">WhatsApp</a> <a href=\"/s/em\">Email</a>";
    // The summary div holds its text directly, with no paragraph element inside. Its neighbours
    // show what must not be mistaken for it: an author box and a photo box that contain elements
    // of their own before the article, and a div of plain text after it. That last one is built
    // like the summary, so its place behind the article is what rules it out.
    const CString page =
        L"<html><body>" + CString(kNav) +
        L"<div class=\"article\"><h1>Three killed near a barricaded fuel plant</h1>"
        L"<div class=\"article__author\"><div class=\"name\"><a href=\"/a/1\">Jane Roe</a></div>"
        L"<div class=\"date\">2 hours ago</div></div><div class=\"article__share\">" +
        CString(kShareBar) +
        L"</div>"
        L"<div class=\"article__summary\">Three people have died during protests against the interim "
        L"government, after violent clashes erupted between the supporters and the security forces.</div>"
        L"<div class=\"article__photo\"><img src=\"/p.jpg\" width=\"800\" height=\"500\"></div>"
        L"<div class=\"article__text\">"
        L"<p>In addition to the three fatalities at the plant on Tuesday, the public defender's office said "
        L"another 30 people had been injured in the clashes.</p>"
        L"<p>The office said the deaths were caused by gunshot wounds and called on the government to "
        L"withdraw the military units from all policing operations.</p>"
        L"<p>The interim government has denied that the soldiers fired at the crowd, and said that the "
        L"protesters had tried to set the plant on fire.</p>"
        L"<p>The plant supplies most of the fuel of the capital, where long queues formed at the petrol "
        L"stations as the blockade went into its second week.</p></div>"
        L"<div class=\"article__share\">" +
        CString(kShareBar) +
        L"</div>"
        L"<div class=\"article__more\">Read more of the stories we publish on the region every day, in the "
        L"mornings and in the evenings, from our reporters there.</div></div></body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/news/fuel-plant/", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(parser.Root()));
    const CString& body = scorer.GetBodyText();
    // The position is kept because the lead must stand in front of the article and not merely
    // occur. The comparison below also fails when the article's first paragraph is missing, since
    // Find then gives -1, which no found position is less than.
    const int lead = body.Find(L"Three people have died");
    EXPECT_NE(lead, -1) << body.ToUtf8();
    EXPECT_LT(lead, body.Find(L"In addition to the three fatalities")) << body.ToUtf8();
    // Three texts for three places: the author box, the date box under it and the plain div after
    // the article.
    for (const wchar_t* other : {L"Jane Roe", L"2 hours ago", L"Read more of the stories"})
        EXPECT_EQ(body.Find(other), -1) << CString(other).ToUtf8() << " in " << body.ToUtf8();
}

// An article cut into chunks, each in a page section of its own (the first beside side boxes,
// the sections far below their common ancestor): the body holds every chunk, in order, and none
// of the side boxes, the newsletter box or the picture between them.
TEST(PageFacts, ScoredBodyTakesChunksInSectionsOfTheirOwnInOrder) {
    // Opens two nested divs for a chunk. It is used three times, and the classes are the same each
    // time, so the chunks can be known as parts of one article although their outer wrappers
    // differ.
    const CString content = L"<div class=\"post__section\"><div class=\"post__content wysiwyg\">";
    // Closes exactly the two divs that the string above opens. The section and flex boxes around a
    // chunk are closed by hand in the page text, since their nesting is not the same for the first
    // chunk as for the others.
    const CString close = L"</div></div>";
    // Builds six share links, each in a div of its own, for the column beside the first chunk.
    // Together with the column's heading they make a side box with several blocks, standing close
    // to the shortest way from the first chunk up to the common ancestor.
    CString shareLinks;
    for (const wchar_t* name : {L"Facebook", L"Twitter", L"Email", L"Reddit", L"Pocket", L"Print"})
        shareLinks +=
            L"<div class=\"social\"><a href=\"/share/" + CString(name) + L"\">" + name + L"</a></div>";
    // The first chunk sits deeper than the others, under a wrapper, a container and a row, with a
    // side column on either side. The later two lie under a flex box and a section. Between the
    // parts stand a picture with a caption and a newsletter box. The last chunk has six paragraphs
    // against two in each of the others, so it alone would win by weight, and the earlier chunks
    // have to be gathered from before it.
    const CString page =
        L"<html><head><title>The forgotten coders of chaos</title></head><body>" + CString(kNav) +
        L"<div class=\"page\"><div class=\"post__header\"><h1>The forgotten coders of chaos</h1></div>"
        L"<div class=\"part\"><div class=\"post__wrapper\"><div class=\"container\"><div class=\"post__row\">"
        L"<aside class=\"sidebar\"><a href=\"/tag/physics\">physics</a> <a href=\"/tag/history\">history</a>"
        L"</aside><section class=\"outer\"><div class=\"flex\">" +
        content +
        L"<p>A little over half a century ago, chaos started spilling out of a famous experiment, and it "
        L"came "
        L"from the vacuum tubes of a desk computer, not from a beaker.</p>"
        L"<p>The story is usually told with one hero, a meteorologist, but two programmers ran the machine, "
        L"wrote its code and read its strange numbers first.</p>" +
        close + L"</div></section><aside class=\"share\"><h3>Share this article</h3>" + shareLinks +
        L"</aside></div></div></div></div>"
        L"<div class=\"figure\"><img src=\"/lgp30.jpg\" width=\"800\" height=\"600\">"
        L"<div class=\"caption\"><p>The desk computer in its room.</p></div></div>"
        L"<div class=\"part\"><div class=\"flex\"><section class=\"outer\">" +
        content +
        L"<p>There were desks in the computer room, but because of the noise, the whole team shared the "
        L"other "
        L"office, and the machine ran day and night.</p>"
        L"<p>First, though, the team had to do the equivalent of catching the atmosphere in a jar, in twelve "
        L"equations that a program could step through.</p>" +
        close +
        L"</section></div></div>"
        L"<div class=\"newsletter\"><p>Subscribe now</p><p>Most recent newsletter</p></div>"
        L"<div class=\"part\"><div class=\"flex\"><section class=\"outer\">" +
        content +
        L"<p>Many accounts date the discovery of the butterfly effect to 1961, with the paper following two "
        L"years later, but the first talk about it came earlier.</p>"
        L"<p>In the summer of 1961, the first programmer moved on to another project, but not before "
        L"training "
        L"her replacement, who learned the machine within weeks.</p>"
        L"<p>The project had progressed meanwhile, and the twelve equations produced fickle weather, which "
        L"seemed to prefer a narrow set of possible states.</p>"
        L"<p>Here, again, the machine chugged its way into chaos, and the three properties of the system "
        L"traced out a shape like a butterfly's wings.</p>"
        L"<p>The attractor and the system's sensitivity would be recognised as foundations of chaos theory, "
        L"and both were published in the famous paper.</p>"
        L"<p>Still, the notion of small differences leading to drastically different outcomes stayed in the "
        L"back of her mind for the rest of her career.</p>" +
        close +
        L"</section></div></div><div class=\"post__footer\"><a href=\"/about\">About us</a></div>"
        L"</div></body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/the-forgotten-coders-of-chaos/", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(parser.Root()));
    const CString& body = scorer.GetBodyText();
    // One position from each of the three chunks, the last taken from the end of the final
    // paragraph. The checks form a chain: lead is found, lead is before middle, middle is before
    // last. A missing chunk gives -1 and breaks the chain, so no separate test for the later two
    // is needed.
    const int lead = body.Find(L"A little over half a century ago");
    const int middle = body.Find(L"There were desks in the computer room");
    const int last = body.Find(L"for the rest of her career.");
    EXPECT_NE(lead, -1) << body.ToUtf8();
    EXPECT_LT(lead, middle) << body.ToUtf8();
    EXPECT_LT(middle, last) << body.ToUtf8();
    // One text from each thing that stands beside or between the chunks: the newsletter box, the
    // heading of the share column, the tag list, the footer and the picture's caption. The caption
    // is a full sentence in a paragraph element, so being a paragraph is not enough to belong to
    // the body.
    for (const wchar_t* furniture :
         {L"Subscribe now", L"Share this article", L"physics", L"About us", L"The desk computer in its room"})
        EXPECT_EQ(body.Find(furniture), -1) << body.ToUtf8();
}

// A blog post cut into sections, each block of paragraphs the only element of a wrapper of the
// section's class (classes the site's tools make up): the short later sections are the post's
// too, the teasers after them are not.
TEST(PageFacts, ScoredBodyTakesTheShortLaterSectionsOfAPost) {
    // The inner div is the single element of the outer one, and the class names carry no meaning
    // that could be matched against a list of known words. What the sections have in common is
    // that they repeat the same pair of class strings.
    const CString open = L"<div class=\"n p\"><div class=\"z ab ac\">";
    // Closes the two divs and adds a rule after them, so neighbouring sections are separated by an
    // element that is no section itself.
    const CString close = L"</div></div><hr class=\"divider\">";
    // Eight copies of one paragraph make the first section far heavier than the later two, which
    // have one paragraph each. Scored by themselves those two would look negligible, and the test
    // asks for them nevertheless.
    CString first;
    for (int i = 0; i < 8; ++i)
        first +=
            L"<p>When working with a server written for one thread, one of the most critical resources "
            L"to watch is the processor, because a busy loop stops every other request at once.</p>";
    // The heading and the three sections share one parent, while the teasers lie in a box beside
    // the article. The teasers are also short blocks that repeat one class, like the later
    // sections, but their text is wholly link text.
    const CString page =
        L"<html><body>" + CString(kNav) + L"<div class=\"a b c\"><div><h1>Profiling on demand</h1>" + open +
        first + close + open +
        L"<p>A profile should be read like a flame: the wider a box, the more time its function took, so a "
        L"healthy profile is made of thin stacks.</p>" +
        close + open +
        L"<p>Never forget to stop a started profile, or it keeps collecting data until the memory of the "
        L"instance runs out at the worst moment.</p>" +
        close +
        L"</div></div><div class=\"more\"><div class=\"teaser\"><a href=\"/a\">Ten tips for faster "
        L"servers</a></div><div class=\"teaser\"><a href=\"/b\">Why your memory leaks</a></div></div>"
        L"</body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/profiling-on-demand", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(parser.Root()));
    const CString& body = scorer.GetBodyText();
    // One text for each of the three sections, with the last taken from the end of the final
    // paragraph, and then a teaser that must be missing. Taking in the short sections must not go
    // so far as to take in what follows them.
    EXPECT_NE(body.Find(L"When working with a server"), -1) << body.ToUtf8();
    EXPECT_NE(body.Find(L"A profile should be read like a flame"), -1) << body.ToUtf8();
    EXPECT_NE(body.Find(L"at the worst moment."), -1) << body.ToUtf8();
    EXPECT_EQ(body.Find(L"Ten tips for faster servers"), -1) << body.ToUtf8();
}

// A photo gallery at the head of the article body (a regional newspaper of articles-en): the
// scored body keeps its picture, not its captions, credits and controls.
TEST(PageFacts, ScoredBodyKeepsAGallerysPicturesWithoutItsCaptions) {
    // The caption is a full sentence with commas and a full stop, so by its wording it could pass
    // for a paragraph of the article. The picture is 800 by 600, well away from the size of a
    // counting pixel.
    const CString slide =
        L"<li class=\"slide\"><img src=\"https://example.com/photos/council.jpg\" width=\"800\" "
        L"height=\"600\">"
        L"<p class=\"caption\">Council members vote on the bicycle plan, Tuesday, Nov. 19, 2019, in the city "
        L"hall.</p><p class=\"credit\">Photo: Jane Roe, AP</p></li>";
    // The gallery is the first thing inside the article's own block, so leaving out the whole
    // block is no option. The body text is put in twice, which gives the article clearly more
    // weight than the caption, the credit and the gallery's controls.
    const CString page =
        L"<html><body>" + CString(kNav) + L"<div class=\"article-body\"><div class=\"asset_gallery\"><ul>" +
        slide +
        L"</ul><div class=\"control-bar\"><p class=\"open\">Caption</p><p "
        L"class=\"close\">Close</p></div><div class=\"overlay\">Back to Gallery</div></div>" +
        kBody + kBody + L"</div>" + kRelated + L"</body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"https://example.com/news/bicycles", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(parser.Root()));
    const CString& body = scorer.GetBodyText();
    EXPECT_NE(body.Find(L"The city council voted"), -1) << body.ToUtf8();
    // A caption, its credit, one control and the overlay line. The body text must be free of them,
    // while the next check wants the picture's address in the markup body: a gallery is reduced to
    // its pictures and not removed.
    for (const wchar_t* gallery :
         {L"Council members vote", L"Photo: Jane Roe", L"Caption", L"Back to Gallery"})
        EXPECT_EQ(body.Find(gallery), -1) << body.ToUtf8();
    EXPECT_NE(scorer.GetBodyHtml().Find(L"https://example.com/photos/council.jpg"), -1)
        << scorer.GetBodyHtml().ToUtf8();
}

// ReadTimeElements is given raw page text, not a tree, and the rows follow from that: a time tag
// inside a script string counts, tag and attribute names match in either letter case, and
// "timeline" must not be taken for "time". When several times compete, one inside the article wins
// over one that stands earlier on the page. A time in a comment block gives nothing.
TEST(PageFacts, TimeElementsPreferTheArticlesOwn) {
    const struct {
        const char* name;
        const wchar_t* page;
        // The value is expected as the attribute states it: the row with a time of day gets back
        // the T and the Z unchanged. Turning it into the form of the text block, with a blank in
        // the middle, is no part of this function.
        const wchar_t* value;
    } rows[] = {
        {"the article's time over an earlier one",
         L"<time datetime=\"2020-01-01\">a</time><article><p>x</p><time "
         L"datetime=\"2024-03-05\">b</time></article>",
         L"2024-03-05"},
        {"a time after the article when it holds none",
         L"<article><p>x</p></article><time datetime='2021-02-02'>c</time>", L"2021-02-02"},
        {"a time of reader comments is no date",
         L"<div class=\"comments\"><time datetime=\"2019-09-09\">d</time>", L""},
        {"a tag that only begins with time", L"<timeline class=\"t\"><time datetime=\"2023-01-01\">e</time>",
         L"2023-01-01"},
        {"a time inside a script text is read too",
         L"<script>var s = '<time datetime=\"2022-06-06\">';</script><article><p>x</p></article>",
         L"2022-06-06"},
        {"tag names in upper case", L"<TIME DATETIME=\"2021-03-04T09:15:00Z\">Thursday</TIME>",
         L"2021-03-04T09:15:00Z"},
        {"an article's time in upper case over an earlier one",
         L"<Time datetime=\"2020-01-01\">a</Time><ARTICLE><P>x</P><TIME datetime=\"2024-03-05\">b</TIME>"
         L"</ARTICLE>",
         L"2024-03-05"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so the row that expects an empty value cannot be upset by a
        // time that the row before it has stored.
        SpiderKParser::PageFacts facts;
        SpiderKParser::ReadTimeElements(row.page, facts);
        EXPECT_EQ(facts.strTimeValue.str(), row.value);
    }
}

namespace {

// Page furniture and the article's lead, placed by structure the way real pages place them.
struct StructureCase {
    const char* name;
    CString page;
    // Unlike in PageCase, the body texts are lists here, so one row can ask for several pieces and
    // refuse several others. An empty list means nothing is checked in that direction.
    const wchar_t* title;   // null: not checked
    const wchar_t* author;  // null: not checked
    // Compared with the first ten characters of the result, so a row gives the day and leaves a
    // time of day open. The byline row uses this: its date line also has a time.
    const wchar_t* date;    // null: not checked
    std::vector<const wchar_t*> inBody;
    std::vector<const wchar_t*> notInBody;
};

// A barer frame than Page: the menu and nothing else, with no title element, no main block, no
// related box and no footer. A row brings its own title and states the whole structure of its
// body, so the layout under test is visible in the row.
CString PlainPage(const CString& head, const CString& body) {
    return L"<html lang=\"en\"><head>" + head + L"</head><body>" + kNav + body + L"</body></html>";
}

// Each item has a linked headline followed by a paragraph of plain text that is longer than the
// link. Measured by the share of link text the items look like prose, and their sentences are well
// formed too. The heading in front and the repeated pattern of link and excerpt are what give them
// away.
const wchar_t kTeasers[] =
    L"<h3>You may also like</h3>"
    L"<div class=\"item\"><a href=\"/a\">Parking fees rise in the old town</a><p>The council also agreed to "
    L"raise "
    L"parking fees in the old town, which shop owners say will keep their customers away for good.</p></div>"
    L"<div class=\"item\"><a href=\"/b\">New tram line opens in the north</a><p>Passengers on the first day "
    L"praised the quiet trams, although some stops were still unfinished and the timetable was "
    L"patchy.</p></div>"
    L"<div class=\"item\"><a href=\"/c\">Budget talks stall over school repairs</a><p>Talks on the budget "
    L"stalled "
    L"again on Monday, after members could not agree on how much to spend on repairs to old "
    L"schools.</p></div>";

}  // namespace

TEST_F(PageFactsTest, FurnitureAndLeadByStructure) {
    // The article block used by rows that need no text of their own inside it. The other rows
    // write the block out, because the thing they test stands within it.
    const CString article = L"<div class=\"story\">" + CString(kBody) + L"</div>";
    // The layouts fall into two groups. In one, text that reads like prose must stay out: teasers,
    // reader comments, excerpts, a promotion line. In the other, something that resembles
    // furniture must stay in: a lead in its own box, figures between paragraphs, a one-word
    // verdict, a block whose class names related posts. A rule made stricter for the first group
    // is likely to show up in the second.
    const StructureCase cases[] = {
        {"teasers with paragraphs after the article",
         PlainPage(L"<title>Council expands the bicycle network</title>",
                   L"<div class=\"col\"><h1>Council expands the bicycle network</h1>" + article + kTeasers +
                       L"</div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"publish a map"},
         {L"Parking fees", L"tram"}},
        {"reader comments after the article",
         PlainPage(
             L"<title>Council expands the bicycle network</title>",
             L"<div><h1>Council expands the bicycle network</h1>" + article +
                 L"<div id=\"comments\"><h3>3 comments</h3><div class=\"c\"><p>I ride to work every day and "
                 L"this is the best news I have heard in years, thank you to the council.</p></div>"
                 L"<div class=\"c\"><p>What about the drivers? Nobody asked us, and the roads are already "
                 L"far too narrow for the traffic we have now.</p></div></div></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"publish a map"},
         {L"best news", L"drivers"}},
        {"a byline and a date line before the article",
         PlainPage(L"<title>Council expands the bicycle network</title>",
                   L"<div><h1>Council expands the bicycle network</h1><div>By Jane Doe and John Roe</div>"
                   L"<div>March 5, 2024 at 10:20 am</div>" +
                       article + L"</div>"),
         nullptr,
         L"Jane Doe and John Roe",
         L"2024-03-05",
         {L"forty kilometres"},
         {L"By Jane", L"10:20"}},
        {"a lead in its own block before the body",
         PlainPage(
             L"<title>Council expands the bicycle network</title>",
             L"<div><h1>Council expands the bicycle network</h1><div class=\"intro\"><p>Forty kilometres "
             L"of new lanes are planned.</p></div><div class=\"story\">" +
                 CString(kBody) +
                 L"<p>The council said the plan was the largest of its kind in the country and would be "
                 L"reviewed after the first year of work, when the first figures are known.</p></div></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"of new lanes are planned", L"forty kilometres", L"first figures"},
         {}},
        {"the page title is the site's name",
         PlainPage(
             L"<title>Example Times</title><meta property=\"og:site_name\" content=\"Example Times\">",
             L"<div><div class=\"logo\">Example Times</div><h1>Council expands the bicycle network</h1>" +
                 article + L"</div>"),
         L"Council expands the bicycle network",
         nullptr,
         nullptr,
         {L"forty kilometres"},
         {}},
        {"a copyright line is no title",
         PlainPage(L"<title>© 2024 Example Times</title>",
                   L"<div><h1>Council expands the bicycle network</h1>" + article + L"</div>"),
         L"Council expands the bicycle network",
         nullptr,
         nullptr,
         {L"forty kilometres"},
         {}},
        {"a caption taken for the title gives way to the page's title",
         PlainPage(L"<title>Council expands the bicycle network</title>",
                   L"<div><h2>Photo by the city archive</h2>" + article + L"</div>"),
         L"Council expands the bicycle network",
         nullptr,
         nullptr,
         {L"forty kilometres"},
         {}},
        // A box of related posts whose excerpts outweigh their links (a blog's "jp-relatedposts")
        // stayed in the body after the article.
        {"related posts with excerpts",
         PlainPage(
             L"<title>Council expands the bicycle network</title>",
             L"<div><h1>Council expands the bicycle network</h1><div class=\"story\">" + CString(kBody) +
                 L"<div id=\"jp-relatedposts\" class=\"jp-relatedposts\"><div class=\"jp-relatedposts-post\">"
                 L"<h4><a href=\"/a\">Parking fees rise</a></h4><p>The council also agreed to raise "
                 L"parking fees in the old town, which shop owners say will keep their customers away "
                 L"for good.</p></div><div class=\"jp-relatedposts-post\"><h4><a href=\"/b\">Tram line "
                 L"opens</a></h4><p>Passengers on the first day praised the quiet trams, although some "
                 L"stops were still unfinished.</p></div></div></div></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"publish a map"},
         {L"Parking fees", L"tram"}},
        // A list of figures after the article's first paragraphs, whose captions read as
        // paragraphs, was taken for the article's main block: the body ended at its last caption.
        {"a list of figures between the paragraphs",
         PlainPage(
             L"<title>Council expands the bicycle network</title>",
             L"<div><h1>Council expands the bicycle network</h1>" + CString(kBody) +
                 L"<h2>Pictures of the new lanes</h2><ul>" +
                 [] {
                     // Three list entries, each a picture with a one-sentence caption. The row
                     // refuses nothing, but asks for the paragraph after the list: the body has to
                     // carry on past the figures to the article's last sentence.
                     CString items;
                     for (const wchar_t* where : {L"the old town", L"the harbour", L"the station"})
                         items +=
                             L"<li><figure><img src=\"/lane.jpg\" width=\"600\" "
                             L"height=\"400\"><figcaption>A new protected lane near " +
                             CString(where) + L", opened in the spring.</figcaption></figure></li>";
                     return items;
                 }() +
                 L"</ul><p>The council will count the riders on each lane in the autumn and "
                 L"publish the figures before the budget talks next year.</p></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"before the budget talks next year."},
         {}},
        // A review's last line, one word that may head other stories' links but ends in a full stop
        // and has no link after it, was passed over with the line before it.
        {"a review's one-word verdict ends the article",
         PlainPage(L"<title>Film review: The Long Ride</title>",
                   L"<main><article><h1>Film review: The Long Ride</h1><div class=\"entry-content\">" +
                       CString(kBody) +
                       L"<p><strong>Verdict</strong></p><p>Recommended.</p></div></article></main>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"Verdict", L"Recommended."},
         {}},
        // A photo essay: one intro line, then the figures whose captions are its text. Passed over
        // as a list of figures, the body ran on to a promotion's line after it.
        {"a photo essay's figures after its intro line",
         PlainPage(
             L"<title>A day in the life of the harbour</title>",
             L"<div id=\"page\"><h1>A day in the life of the harbour</h1><p>Photographs by Anna Berg. "
             L"Our photographer spent a day with the fishers of the old harbour.</p><div class=\"essay\">" +
                 [] {
                     CString figures;
                     // Four captions that are the essay's actual text. They sit in a paragraph
                     // element inside the caption, where the list of lanes above has bare text.
                     // The row wants the last of them and refuses the promotion sentence after it,
                     // so here the figures mark the end of the article, while in the other row
                     // they are an interruption.
                     for (const wchar_t* caption :
                          {L"Morning light falls on the harbour as the first fishing boats return with "
                           L"the night's catch.",
                           L"At the market hall, traders have sold fish from the same stalls for four "
                           L"generations.",
                           L"A young apprentice learns to mend nets from his grandfather, a skill few "
                           L"now have.",
                           L"By noon the quay is empty again, and the gulls take over the stones where "
                           L"the boxes stood."})
                         figures +=
                             L"<figure><img src=\"/p.jpg\" width=\"1200\" "
                             L"height=\"800\"><figcaption><p>" +
                             CString(caption) + L"</p></figcaption></figure>";
                     return figures;
                 }() +
                 L"</div><p>More photo essays appear every Saturday in the weekend magazine.</p></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"Our photographer spent a day", L"where the boxes stood."},
         {L"More photo essays"}},
        // The line heading other stories' links after the article ended the body.
        {"a more-stories line and its links after the article",
         PlainPage(L"<title>Council expands the bicycle network</title>",
                   L"<div><h1>Council expands the bicycle network</h1><div class=\"story\">" +
                       CString(kBody) + L"<p>You may also like...</p>" + kMoreLinks + L"</div></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"publish a map"},
         {L"also like", L"Parking fees", L"tram"}},
        // A block of paragraphs inside the article whose class names related posts, no links in it.
        {"a block of paragraphs names related posts",
         PlainPage(L"<title>Council expands the bicycle network</title>",
                   L"<div><h1>Council expands the bicycle network</h1><div class=\"story\">" +
                       CString(kBody) +
                       L"<div class=\"inner with-related-posts\"><p>Supporters said the lanes would make "
                       L"the school run safer for thousands of children in the city.</p><p>Shop owners "
                       L"asked for more loading bays in the centre before the work starts.</p></div>"
                       L"<p>The council said the plan was the largest of its kind in the country.</p>"
                       L"</div></div>"),
         nullptr,
         nullptr,
         nullptr,
         {L"forty kilometres", L"school run", L"loading bays", L"largest of its kind"},
         {}},
    };
    for (const StructureCase& row : cases) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        // The address contains no date, so an expected date has to come from the page. The header
        // argument is left empty, which the rows of the first test do not do.
        ASSERT_EQ(parser.ParseArticle(row.page, L"", L"https://example.com/news/bicycles", L""), 1);
        const auto& block = parser.GetTextBlock();
        if (row.title) {
            EXPECT_EQ(block.strTitle, row.title);
        }
        if (row.author) {
            EXPECT_EQ(block.strAuthor, row.author);
        }
        if (row.date) {
            // Ten characters are the day. A result with or without a time of day passes, as long
            // as the day is right.
            EXPECT_EQ(block.strPubDate.Left(10), row.date);
        }
        for (const wchar_t* text : row.inBody) {
            EXPECT_NE(block.strBodyText.Find(text), -1)
                << CString(text).ToUtf8() << " in " << block.strBodyText.ToUtf8();
        }
        // Unwanted text is looked for in the text body and in the markup body as well, since the
        // two are stored side by side and a line removed from one could still stand in the other.
        // The wanted texts above are checked in the text body alone.
        for (const wchar_t* text : row.notInBody) {
            EXPECT_EQ(block.strBodyText.Find(text), -1)
                << CString(text).ToUtf8() << " in " << block.strBodyText.ToUtf8();
            EXPECT_EQ(block.strBodyHtml.Find(text), -1) << CString(text).ToUtf8();
        }
    }
}

TEST_F(PageFactsTest, ALinkTextHintGivesTheArticleAsWithoutOne) {
    // A gathering run gives the list's link text as hint: an own body that is poor against the
    // page (the heading's block holds only the lead) gives way to the scored one, as without a
    // hint.
    const CString page = PlainPage(
        L"<title>Council expands the bicycle network</title>",
        L"<div class=\"head\"><h1>Council expands the bicycle network</h1><p>Forty kilometres of new "
        L"lanes are planned across the city, the council said on Tuesday evening.</p></div>"
        L"<div class=\"story\">" +
            CString(kBody) +
            L"<p>The council said the plan was the largest of its kind in the country and would be "
            L"reviewed after the first year of work, when the first figures are known.</p></div>");
    // The same page and the same checks, once without a hint and once with the page's own title as
    // hint. The heading's box has a lead, so the steps that start from the heading find some text
    // there, and the hinted run must not settle for it.
    for (const wchar_t* hint : {L"", L"Council expands the bicycle network"}) {
        SCOPED_TRACE(CString(hint).ToUtf8());
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(page, hint, L"https://example.com/news/bicycles", L""), 1);
        const CString& body = parser.GetTextBlock().strBodyText;
        EXPECT_EQ(parser.GetTextBlock().strTitle, L"Council expands the bicycle network");
        // Taken from the first paragraph of the story, the third and the added last one. The lead
        // in the heading's box begins its sentence with "Forty" in upper case, so the lower-case
        // marker is not satisfied by the lead.
        for (const wchar_t* text : {L"forty kilometres", L"publish a map", L"first figures"}) {
            EXPECT_NE(body.Find(text), -1) << CString(text).ToUtf8() << " in " << body.ToUtf8();
        }
    }
}

// A side box's heading, its text followed by the source's indentation before a nested block
// ("<h3>Partner Offers\n    <div>Paid Partner</div>"), was read as a sentence and taken for the
// article's last paragraph: with the link text as hint, the body ran on over the side boxes
// ("Mortgage & Savings ... NMLS #1136"). Cut from a news site's article page.
TEST_F(PageFactsTest, ASideBoxHeadingIsNotTheArticlesLastParagraph) {
    // A line break and blanks, as indented source code has between a heading's text and the
    // element nested in it. It is added behind three headings and is part of the condition:
    // without it the heading's text would end directly at the nested div.
    const CString indent = L"\n                        ";
    // The side column follows the story inside the same columns box, with three modules in a row.
    // The headings have no full stop and belong to boxes without prose. A body that ended at the
    // last of them would swallow the two before it as well, so the texts refused below come from
    // all three modules.
    const CString page = PlainPage(
        L"<title>Council expands the bicycle network</title>",
        L"<div class=\"page\"><h1>Council expands the bicycle network</h1><div class=\"columns\">"
        L"<div class=\"storytext\">" +
            CString(kBody) +
            L"</div><div class=\"rail\"><div class=\"module\"><h3 class=\"module-header\">Mortgage "
            L"&amp; Savings" +
            indent +
            L"<div class=\"paid-partner\">Powered by LendingTree</div></h3><div class=\"module-body\">"
            L"<span>Terms &amp; Conditions apply</span><p>NMLS #1136</p></div></div>"
            L"<div class=\"module\"><h3 class=\"module-header\">Search for Jobs" +
            indent +
            L"<div class=\"paid-partner\">Powered by Indeed</div></h3></div>"
            L"<div class=\"module\"><h3 class=\"module-header\">Partner Offers" +
            indent + L"<div class=\"paid-partner\">Paid Partner</div></h3></div></div></div>");
    // Run without a hint and with one, because the hint leads through other steps to the article's
    // end. Both must stop at the story's third paragraph.
    for (const wchar_t* hint : {L"", L"Council expands the bicycle network"}) {
        SCOPED_TRACE(CString(hint).ToUtf8());
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(page, hint, L"https://example.com/news/bicycles", L""), 1);
        const CString& body = parser.GetTextBlock().strBodyText;
        EXPECT_NE(body.Find(L"publish a map"), -1) << body.ToUtf8();
        for (const wchar_t* text : {L"Mortgage", L"NMLS", L"Search for Jobs", L"Partner Offers"}) {
            EXPECT_EQ(body.Find(text), -1) << CString(text).ToUtf8() << " in " << body.ToUtf8();
            // The markup body is searched for the same headings. The side boxes are whole elements
            // there, so the end of the markup has to be set at the same place as the end of the
            // text.
            EXPECT_EQ(parser.GetTextBlock().strBodyHtml.Find(text), -1) << CString(text).ToUtf8();
        }
    }
}

// A gathering run gives the list's link text as hint. The article's heading reads as a
// question with commas, no title to the own steps, and a related line in the article, like the
// page's title, took the title's place: the paragraphs before it were lost. Cut from a news page.
TEST_F(PageFactsTest, AHintedPageKeepsTheLeadBeforeARelatedLineLikeTheTitle) {
    // The line with the strong element has the title's words in the title's order, apart from its
    // last two words. It lies in the middle of the article, after two paragraphs and before three
    // more. The real heading has commas and ends with a question mark. So the line that resembles
    // the hint best is the wrong place to begin the body.
    const CString page = PlainPage(
        L"<title>Bicycle lanes: the council expands the network, planners say</title>",
        L"<article><h1 class=\"title\">Council says, 'More lanes,' and riders ask, Where are they?</h1>"
        L"<div class=\"story\"><p>CITY HALL - People across the city are talking about it: the council "
        L"wants more lanes.</p><p>The plan was announced on Tuesday evening after a long debate in the "
        L"chamber, and the vote was close.</p><p><strong>Bicycle lanes: </strong>the council expands the "
        L"network</p>" +
            CString(kBody) + L"</div></article>");
    parser.SetParserMemory(&memory, 0);
    // The hint equals the page's title element word for word, as the text of a link to the page
    // would. It does not equal the heading.
    ASSERT_EQ(parser.ParseArticle(page, L"Bicycle lanes: the council expands the network, planners say",
                                  L"https://example.com/news/bicycles", L""),
              1);
    const CString& body = parser.GetTextBlock().strBodyText;
    // The first two texts come from the two paragraphs before the line that resembles the title,
    // and the third from the end of the article. Together they show that the body was neither
    // begun at that line nor ended there.
    for (const wchar_t* text : {L"talking about it", L"vote was close", L"publish a map"}) {
        EXPECT_NE(body.Find(text), -1) << CString(text).ToUtf8() << " in " << body.ToUtf8();
    }
}

// A list page whose link text is the site's name (a page whose <title> is only that): the own
// steps took the newsletter box's line naming the site for the title and began the body after
// it, and the article's first chunk, in a page section of its own before the box, was lost. The
// scored blocks hold the own body and the chunk before it. Cut from a science magazine's story.
TEST_F(PageFactsTest, AHintNamingTheSiteLosesNoChunkBeforeALineLikeIt) {
    // Opens a section and a div for one chunk, and the string below closes the two in reverse
    // order. Both chunks use them, so they have the same classes though they lie in different
    // parts of the page.
    const CString content = L"<section class=\"outer\"><div class=\"post__content wysiwyg\">";
    const CString close = L"</div></section>";
    // The title element and the newsletter line both hold the site's name, and the stated title
    // and the heading both hold the story's. The first chunk has two paragraphs and stands before
    // the newsletter box, the second has four and stands after it. Searching for the hint on the
    // page leads to the box in the middle, from where the first chunk lies behind.
    const CString page = PlainPage(
        L"<title>Example Magazine</title><meta property=\"og:title\" content=\"The forgotten coders of "
        L"chaos\">",
        L"<div class=\"page\"><div class=\"post__header\"><h1>The forgotten coders of chaos</h1></div>"
        L"<div class=\"part\"><div class=\"post__wrapper\">" +
            content +
            L"<p>A little over half a century ago, chaos started spilling out of a famous experiment, and "
            L"it came from the vacuum tubes of a desk computer, not from a beaker.</p>"
            L"<p>The story is usually told with one hero, a meteorologist, but two programmers ran the "
            L"machine, wrote its code and read its strange numbers first.</p>" +
            close +
            L"</div></div><div class=\"newsletter\"><em>Get Example Magazine delivered to your inbox</em>"
            L"<a href=\"#newsletter\"><button>Subscribe now</button></a></div>"
            L"<div class=\"part\"><div class=\"post__wrapper\">" +
            content +
            L"<p>There were desks in the computer room, but because of the noise, the whole team shared "
            L"the other office, and the machine ran day and night.</p>"
            L"<p>First, though, the team had to do the equivalent of catching the atmosphere in a jar, in "
            L"twelve equations that a program could step through.</p>"
            L"<p>The project had progressed meanwhile, and the twelve equations produced fickle weather, "
            L"which seemed to prefer a narrow set of possible states.</p>"
            L"<p>Here, again, the machine chugged its way into chaos, and the three properties of the "
            L"system traced out a shape like a butterfly's wings.</p>" +
            close + L"</div></div></div>");
    parser.SetParserMemory(&memory, 0);
    // The hint is the site's name, which says nothing about the story. The page does contain it,
    // so this is not the case of a foreign hint that gives no article.
    ASSERT_EQ(parser.ParseArticle(page, L"Example Magazine", L"https://example.com/forgotten-coders/", L""),
              1);
    const CString& body = parser.GetTextBlock().strBodyText;
    const int lead = body.Find(L"A little over half a century ago");
    EXPECT_NE(lead, -1) << body.ToUtf8();
    // Order and presence in one check: if the text of the second chunk were missing, Find would
    // give -1 and the comparison would fail, as the lead's position is 0 or more.
    EXPECT_LT(lead, body.Find(L"a shape like a butterfly's wings")) << body.ToUtf8();
    // Neither the hint nor the title element may become the title, though both say the same. The
    // expected words stand in the heading and in the stated title.
    EXPECT_EQ(parser.GetTextBlock().strTitle, L"The forgotten coders of chaos");
}

// One site's pages gathered in a run share a memory that learns. Its footer, met on the first
// page, was known on the second: the body the memory "shortened" was kept though the own steps
// held only the time line under the heading, and every later article of the site was stored as
// that line alone. Cut from a news group's article pages.
TEST_F(PageFactsTest, AFooterLearnedOnEarlierPagesLeavesTheNextArticleWhole) {
    // Makes a page of one site: the frame, the time value in the attribute and the footer are the
    // same each time, and the title, the visible time line and the paragraphs change. Equal parts
    // on different pages are what a memory shared between them can learn, and this is where they
    // come from.
    auto sitePage = [](const wchar_t* title, const wchar_t* time, const wchar_t* paragraphs) {
        return L"<html><head><title>" + CString(title) + L" - Example Express</title></head><body>" + kNav +
               L"<div class=\"article-content\"><div class=\"article-title\"><h1 class=\"headline\">" +
               title + L"</h1><span class=\"timestamp\">Updated <time datetime=\"2019-11-20T05:21:58Z\">" +
               time + L"</time></span></div><div class=\"article-body\"><div class=\"ad\"></div>" +
               paragraphs + L"</div></div><div class=\"footer\"><ul><li><a href=\"/about\">About</a></li>" +
               L"<li><a href=\"/jobs\">Careers</a></li></ul><span>© 2019 Example Communications, "
               L"Inc.</span>" +
               L"</div></body></html>";
    };
    // The title is used three times: in the page, as the hint and as the expected result. first
    // and last are pieces of the story's opening and closing paragraphs, so a body cut at either
    // end is noticed.
    struct Story {
        const wchar_t* title;
        CString page;
        const wchar_t* first;
        const wchar_t* last;
    };
    const Story stories[] = {
        {L"Cat found in New Mexico after going missing in Oregon",
         sitePage(
             L"Cat found in New Mexico after going missing in Oregon",
             L"11:21 pm CST, Tuesday, November 19, 2019",
             L"<p>SANTA FE, N.M. (AP) — A cat who has been missing for five years in Portland, Oregon, has "
             L"been found in Santa Fe, New Mexico.</p><p>The animal shelter announced this week that the "
             L"black cat was recently found wandering the streets of the capital.</p><p>An airline offered "
             L"to fly the cat to Portland, along with a member of the shelter.</p><p>Her owner says the "
             L"family thought they would never see the cat again.</p>"),
         L"A cat who has been missing", L"never see the cat again"},
        {L"New car sales plunge 10 percent in October",
         sitePage(
             L"New car sales plunge 10 percent in October", L"4:00 am CST, Wednesday, November 20, 2019",
             L"<p>New vehicle sales in the area plunged 10 percent last month, despite low interest rates "
             L"and clearance deals.</p><p>Local dealers sold fewer cars and trucks than a year earlier, "
             L"according to the dealers' association.</p><p>Nationally, dealers sold nearly 17.3 million new "
             L"vehicles last year, an increase over the year before.</p>"),
         L"New vehicle sales in the area", L"nearly 17.3 million"},
    };
    // The index (i + order) % 2 gives stories 0, 1 in the first round and 1, 0 in the second. Each
    // story is thus met once with an empty memory and once after the other page, so a result that
    // depends on what was learned shows up for both.
    for (int order = 0; order < 2; ++order) {
        // One memory for each round, created here and not taken from the fixture. Were it shared
        // by the rounds, the second would begin with the footer already known and its first page
        // would no longer be a first meeting.
        COXParserMemory site;
        for (int i = 0; i < 2; ++i) {
            const Story& story = stories[(i + order) % 2];
            SCOPED_TRACE("order " + std::to_string(order) + ", page " + std::to_string(i));
            // The memory is the same for both pages of a round, and the second argument is 1,
            // where the other tests pass 0. Passing the memory again for the second page must not
            // undo what the first one taught it, as the scenario depends on that.
            parser.SetParserMemory(&site, 1);
            ASSERT_EQ(parser.ParseArticle(story.page, story.title,
                                          L"https://example.com/news/article/story.php", L""),
                      1);
            const CString& body = parser.GetTextBlock().strBodyText;
            EXPECT_EQ(parser.GetTextBlock().strTitle, story.title);
            EXPECT_NE(body.Find(story.first), -1) << body.ToUtf8();
            EXPECT_NE(body.Find(story.last), -1) << body.ToUtf8();
            // A word from the footer, which neither story contains. The body must be whole and
            // still end before the footer, whether the footer is known from an earlier page or
            // not.
            EXPECT_EQ(body.Find(L"Communications"), -1) << body.ToUtf8();
        }
    }
}

// A story page whose readers' kudos, a paragraph of hundreds of linked names between commas,
// follows the chapter: its commas scored the list as prose, and it was stored as the chapter.
// Cut from a fan-fiction archive's chapter page.
TEST_F(PageFactsTest, AParagraphOfLinkedNamesIsNotTheChapter) {
    // 400 links in one paragraph, with a comma and a blank before each one except the first.
    // Counted by commas and length this is the richest paragraph on the page, though nearly all of
    // its text is link text.
    CString kudos;
    for (int i = 0; i < 400; ++i)
        kudos += FormatText(L"%s<a href=\"/users/reader%d\">reader%d</a>", i ? L", " : L"", i, i).c_str();
    // The chapter's paragraphs alternate with paragraphs that hold a single no-break space, so its
    // text is broken up, while the list of names is one solid block. The two lie in separate boxes
    // next to each other, and the scorer has to choose the chapter.
    const CString page = PlainPage(
        L"<title>Conversations with a Cryptid - Chapter 1 [Archive of Our Own]</title>",
        L"<div id=\"chapters\"><div class=\"chapter\"><h2 class=\"title heading\">Conversations with a "
        L"Cryptid</h2><div class=\"userstuff module\" role=\"article\"><h3>Chapter Text</h3>"
        L"<p>Izuku was struggling to understand how he had even managed to get here, seated before the "
        L"villain with only a sense of dread to keep him company.</p><p>&#160;</p>"
        L"<p>“So, who is he? Do we know anything about him beyond what you told me before?” Izuku "
        L"remembered asking, weeks before, on the drive home.</p><p>&#160;</p>"
        L"<p>Playing on the car radio was a report of an attack downtown, and Izuku caught a phrase "
        L"from the reporter before the song came back on.</p><p>&#160;</p>"
        L"<p>“Nope. Still nothing. No one really wants to speak to him,” he had replied brightly, "
        L"and that, for the moment, had been the end of it.</p></div></div></div>"
        L"<div id=\"feedback\"><div id=\"kudos\"><p class=\"kudos\">" +
            kudos + L" left kudos on this work!</p></div></div>");
    // The scored body, which serves where the own steps find no article (as on the archive's page).
    COXHtmlParser html;
    ASSERT_EQ(html.Parse(page, L"https://example.org/works/11808918/chapters/26640231", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(html.Root()));
    const CString& body = scorer.GetBodyText();
    // The messages show the first 300 characters, because a body that wrongly held the list would
    // put 400 names into the output.
    EXPECT_NE(body.Find(L"Izuku was struggling"), -1) << body.Left(300).ToUtf8();
    EXPECT_NE(body.Find(L"the end of it."), -1) << body.Left(300).ToUtf8();
    // The piece matches reader12 and also reader120 to reader129, so it hits in more than one
    // place if the list, or a good part of it, was taken.
    EXPECT_EQ(body.Find(L"reader12"), -1) << body.Left(300).ToUtf8();
}

// A news portal's story whose first paragraph begins with its picture, the picture's caption in
// spans of their own: a span with "story" in its class took the score of the caption's line and
// beat the article's block, so the caption alone was stored as the body. Cut from a portal's page.
TEST_F(PageFactsTest, APictureCaptionInsideTheFirstParagraphIsNotTheBody) {
    // The first paragraph opens with nested spans for the picture and its caption, and the
    // paragraph's own sentence follows them as bare text. The article's three paragraphs lie in a
    // div without any class, while a span around the caption has a class that sounds like an
    // article. Names favour the wrong element, and the amount of text favours the right one.
    const CString page = PlainPage(
        L"<title>Nintendo's first iPhone game will launch in December</title>",
        L"<div><p><span class=\"storyimage fullwidth inlineimage\">"
        L"<span class=\"image\"><img src=\"/pic/mario.jpg\" width=\"728\" height=\"410\"></span>"
        L"<span class=\"caption\"><span class=\"attribution\">Provided by Business Insider Inc</span>"
        L"<span>Nintendo/Apple</span></span></span>"
        L"Nintendo and Apple shocked the world earlier this year by announcing a new game, the "
        L"company's first foray into mobile gaming.</p>"
        L"<p>Thankfully, now we know when you can get it and for how much: it will launch on "
        L"December 15, for a flat fee of $9.99.</p>"
        L"<p>In case you haven't heard, it is a regular, side-scrolling game with one key "
        L"difference: you don't control the movement.</p></div>");
    COXHtmlParser html;
    ASSERT_EQ(html.Parse(page, L"http://www.example.com/en-us/news/technology/ar-AAkm7Xj", L""), 1);
    SpiderKParser::COXContentScorer scorer;
    ASSERT_TRUE(scorer.Score(html.Root()));
    const CString& body = scorer.GetBodyText();
    // One piece from each of the three paragraphs. The first is the sentence that follows the
    // caption inside the same paragraph, so throwing away that paragraph together with its picture
    // fails too. The caption itself is not tested for.
    for (const wchar_t* held : {L"Nintendo and Apple shocked", L"Thankfully", L"one key difference"}) {
        SCOPED_TRACE(CString(held).ToUtf8());
        EXPECT_NE(body.Find(held), -1) << body.ToUtf8();
    }
}

// A Japanese blog post whose H1 title is too long to pass as a title to the own steps: they took
// the first section's H2 for it and began the body after that heading, so the two paragraphs of
// the lead were lost. Cut from a blog's page.
TEST_F(PageFactsTest, ALeadBeforeTheFirstSectionHeadingStays) {
    // The two lead paragraphs stand between the heading and the first section heading. The section
    // heading begins with the same product name as the title, so it can be mistaken for it. The
    // heading and the title element agree, except for the site's name behind a bar.
    const CString page = PlainPage(
        L"<title>Kindle for PCをCtrl＋Alt＋Kのショートカットキーで立ち上がらなくする方法 | ノート</title>",
        L"<article class=\"post\"><h1 class=\"blog-title\">Kindle for "
        L"PCをCtrl＋Alt＋Kのショートカットキーで立ち上がらなくする方法</h1>"
        L"<div class=\"single-contents\">"
        L"<p>Kindle書籍を読む場合は、一般的にスマホやタブレットで読むことが多いと思いますが、パソコン"
        L"でそのまま読みたい時もあります。</p>"
        L"<p>そんな用途を考慮してか、Kindleにはデスクトップアプリが用意されています。今回はその"
        L"<a href=\"/kindle\">Kindle for PC</a>に関する話。</p>"
        L"<h2>Kindle for PCの起動ホットキーがKeePassと被る</h2>"
        L"<p>さて、このKindle for PC、操作性などあまりよくありません。設定で変更できる箇所も少なく、"
        L"融通が効かない面も多々あります。</p>"
        L"<p>特に困ったのが、起動ショートカットキーに関する設定。インストールすると自動でホットキーが"
        L"設定されます。</p>"
        L"<p>これが非常に困ったもの。パスワード管理ソフトの起動ショートカットキーと同じなのです。</p>"
        L"<p>困った挙げ句、色々調べた結果、別の方法でこの設定を変更することにしました。</p>"
        L"<h2>Ctrl＋Alt＋Kで</h2><p>以下、その手順。Windows10での操作方法です。</p></div></article>");
    // The hint of the second row equals the page's long heading in full. Both rows expect the same
    // text, so the lead has to survive on either path through the parser.
    struct Row {
        const char* name;
        const wchar_t* hint;
    } rows[] = {
        {"without a hint", L""},
        {"with the link's text", L"Kindle for PCをCtrl＋Alt＋Kのショートカットキーで立ち上がらなくする方法"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(page, row.hint, L"http://note.example.com/en-180816.html", L""), 1);
        const CString& body = parser.GetTextBlock().strBodyText;
        // Two pieces from the lead's paragraphs and one from the paragraph after the first section
        // heading. If the last is found and the first two are not, the body began at the section
        // heading.
        for (const wchar_t* held :
             {L"Kindle書籍を読む場合は", L"そんな用途を考慮してか", L"さて、このKindle"}) {
            SCOPED_TRACE(CString(held).ToUtf8());
            EXPECT_NE(body.Find(held), -1) << body.ToUtf8();
        }
    }
}

// Titles of pages whose <title>, heading and stated headlines differ, cut from real pages.
TEST_F(PageFactsTest, TitleForms) {
    const CString article = L"<div class=\"story\">" + CString(kBody) + L"</div>";
    // A body for the Chinese row that has neither a heading nor a byline, so the row's own lines
    // are the ones that compete for the title. The competing line is a strong paragraph that
    // repeats the second half of the title.
    const CString chinese =
        L"<div class=\"body\"><p>昨天上午，国产大飞机从上海虹桥机场起飞，完成了首次商业载客飞行，"
        L"标志着我国民航业进入新的阶段。</p>"
        L"<p>据介绍，这架飞机搭载了一百多名旅客，经过两个多小时的飞行后平稳降落在北京首都机场。</p>"
        L"<p>专家表示，这次飞行意义重大，将带动整个产业链的发展。</p></div>";
    const struct {
        const char* name;
        CString page;
        // In the heading on two lines, the line break and the run of blanks after it are expected
        // as a single blank. In the survey row the stated headline writes its dash as the entity
        // 8211, which is hexadecimal 2013, the same character the heading holds, so the two must
        // be compared after decoding. The row with a blank before a comma wants that blank kept,
        // because the page's title has it too.
        const wchar_t* title;
    } rows[] = {
        {"a heading the stated headline confirms over an image caption",
         PlainPage(
             L"<title>Raspberry Pi 3 - The credit card sized PC that cost only $35 - SimplyFound</title>"
             L"<meta property=\"og:title\" content=\"Raspberry Pi 3 - The credit card sized PC that cost "
             L"only $35\">",
             L"<div class=\"card-box\"><h1 class=\"card-box-title\">Raspberry Pi 3 - The credit card sized "
             L"PC that cost only $35</h1></div><div class=\"story\"><p><img src=\"/pi.jpg\"></p>"
             L"<p>Raspberry Pi 3 - A credit card sized PC that only costs $35 - Image: Raspberry Pi "
             L"Foundation</p>" +
                 CString(kBody) + L"</div>"),
         L"Raspberry Pi 3 - The credit card sized PC that cost only $35"},
        {"a heading whose words the page title holds over a section heading",
         PlainPage(L"<title>Mozilla - Wikipedia</title>",
                   L"<div><h1>Mozilla</h1><div class=\"story\"><h3>Mozilla VR</h3>" + CString(kBody) +
                       L"</div></div>"),
         L"Mozilla"},
        {"the site's name in brackets at the title's end is no title",
         PlainPage(L"<title>Conversations with a Cryptid - Chapter 1 [Archive of Our Own]</title>",
                   L"<div><h1>Archive of Our Own beta</h1>" + article + L"</div>"),
         L"Conversations with a Cryptid"},
        {"a subheading that is a piece of the page's title",
         L"<html><head><title>国产大飞机完成首次商业飞行：带动整个产业链_新闻中心_中国网</title></head><body>"
         L"<div id=\"main\"><div class=\"tit\">国产大飞机完成首次商业飞行：带动整个产业链</div>"
         L"<div class=\"body\"><p><strong>带动整个产业链</strong></p></div>" +
             chinese + L"</div></body></html>",
         L"国产大飞机完成首次商业飞行：带动整个产业链"},
        {"a Dublin Core title among the keys of one property",
         PlainPage(
             L"<title>Title Element</title><meta property=\"x:title dc:title\" content=\"Preferred title\">"
             L"<meta property=\"og:title twitter:title\" content=\"A title\">",
             L"<div><h1>Test document title</h1>" + article + L"</div>"),
         L"Preferred title"},
        {"a heading that a stated headline spells whole, a dash inside it, where no title was found",
         PlainPage(L"<script type=\"application/ld+json\">{\"@type\":\"Article\",\"headline\":"
                   L"\"Our Survey Shows &#8211; A Mix of Local Stories Brings the Most Readers to the Site\"}"
                   L"</script>",
                   L"<div><h1>Our Survey Shows \u2013 A Mix of Local Stories Brings the Most Readers to the "
                   L"Site</h1>" +
                       article + L"</div>"),
         L"Our Survey Shows \u2013 A Mix of Local Stories Brings the Most Readers to the Site"},
        {"a heading on two lines reads as one",
         PlainPage(L"<title>List of films featuring time loops - Wikipedia</title>",
                   L"<div><h1><span>List of films\n                featuring time loops</span></h1>" +
                       article + L"</div>"),
         L"List of films featuring time loops"},
        // The page's blank before punctuation after a tag was dropped ("Acme, the ...").
        {"a heading keeps the page's blank before punctuation",
         PlainPage(L"<title>Acme , the keyboard maker, sells its business - Example Times</title>",
                   L"<div><h1><a href=\"/acme\">Acme</a> , the keyboard maker, sells its business</h1>" +
                       article + L"</div>"),
         L"Acme , the keyboard maker, sells its business"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(row.page, L"", L"https://example.com/news/a", L""), 1);
        // The whole title is compared, so a missing ending and an extra blank both fail. The
        // expected text is made a CString for the comparison.
        EXPECT_EQ(parser.GetTextBlock().strTitle, CString(row.title));
    }
}

// A page that names no title (no page title, heading or stated title) held an article and gave
// none: its body's first words are the title.
TEST_F(PageFactsTest, APageWithoutATitleIsTitledByItsFirstWords) {
    // The first row's title stops after "forty" at 77 characters and gets an ellipsis; the next
    // word would have brought it to 88. A sentence that is short enough is taken whole, without
    // its full stop, in Latin and in Chinese script, while a question mark is kept because the
    // sentence would read differently without it.
    const struct {
        const char* name;
        // Two rows put a sentence in front of the article's first one. Mid(3) drops the three
        // characters of the opening p tag from kBody, and the row supplies a new one before its
        // own sentence, so both sentences share one paragraph. The title must then end inside the
        // paragraph.
        CString body;
        const wchar_t* title;
        const wchar_t* inBody;
    } rows[] = {
        {"a long first sentence is cut at a blank", kBody,
         L"The city council voted on Tuesday to expand the bicycle network, adding forty\u2026",
         L"publish a map"},
        {"a short first sentence without its full stop",
         L"<p>Quarks may become free. " + CString(kBody).Mid(3), L"Quarks may become free", L"publish a map"},
        {"a question keeps its mark", L"<p>Why do the lanes matter? " + CString(kBody).Mid(3),
         L"Why do the lanes matter?", L"publish a map"},
        {"a Chinese first sentence",
         L"<p>昨天上午，国产大飞机从上海虹桥机场起飞。完成了首次商业载客飞行，标志着我国民航业进入新的阶段，"
         L"这是一个重要的里程碑。</p><p>据介绍，这架飞机搭载了一百多名旅客，经过两个多小时的飞行后平稳降落在"
         L"北京首都机场。</p><p>专家表示，这次飞行意义重大，将带动整个产业链的发展，也将推动相关技术进步。</"
         L"p>",
         L"昨天上午，国产大飞机从上海虹桥机场起飞", L"首都机场"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The head is empty and the article's paragraphs lie directly in the body element between
        // two br tags. There is no box around the article, no menu and no heading, so nothing but
        // the text can give a title.
        const CString page = L"<html><head></head><body><br>" + row.body + L"<br></body></html>";
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(page, L"", L"https://example.com/a", L""), 1);
        EXPECT_EQ(parser.GetTextBlock().strTitle, CString(row.title));
        EXPECT_NE(parser.GetTextBlock().strBodyText.Find(row.inBody), -1);
    }
}

// Rows test where a day may be stated and which statement wins when two differ. A published time
// of 23:30 UTC on the 18th gives way to the 19th that the page shows. A date line beside the
// heading goes before the day in the address. A JSON-LD time goes before a meta tag with another
// day. A time in a side column or a related box does not count as the article's.
TEST_F(PageFactsTest, DateForms) {
    const CString h1 = L"<h1>Council expands the bicycle network</h1>";
    const struct {
        const char* name;
        CString page;
        // Per row, because the address is itself a place to find a date. Most rows use one without
        // a day, and two give a day that differs from the one on the page, the 17th against the
        // 19th and the 19th against the 20th.
        const wchar_t* url;
        const wchar_t* date;  // the day; empty: none
    } rows[] = {
        {"datetime in another letter case",
         Page(L"", L"<article>" + h1 + L"<time dateTime=\"2023-11-02T16:05:00\">Nov 2</time>" + kBody +
                       L"</article>"),
         L"https://example.com/news/a", L"2023-11-02"},
        {"dublin core meta", Page(L"<meta name=\"DC.date.issued\" content=\"2022-04-03\">", h1 + kBody),
         L"https://example.com/news/a", L"2022-04-03"},
        {"dublin core meta with a colon",
         Page(L"<meta property=\"dc:date\" content=\"2022-04-04\">", h1 + kBody),
         L"https://example.com/news/a", L"2022-04-04"},
        {"rdf block in a comment",
         Page(L"", h1 +
                       L"<!-- <rdf:RDF><rdf:Description dc:title=\"x\" dc:date=\"2005-01-12T10:00:00+01:00\" "
                       L"/></rdf:RDF> -->" +
                       kBody),
         L"https://example.com/news/a", L"2005-01-12"},
        {"abbr title of a published entry",
         Page(L"",
              h1 + L"<p>Posted <abbr class=\"published\" title=\"2008-05-04T10:00:00Z\">May 4</abbr></p>" +
                  kBody),
         L"https://example.com/news/a", L"2008-05-04"},
        {"json-ld dateCreated",
         Page(L"<script "
              L"type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"dateCreated\":\"2021-07-08\"}</"
              L"script>",
              h1 + kBody),
         L"https://example.com/news/a", L"2021-07-08"},
        {"json-ld inside a cdata section",
         Page(L"<script type=\"application/ld+json\"><![CDATA[ {\"@type\":\"NewsArticle\",\"datePublished\":"
              L"\"2015-10-15T02:19:15Z\"} ]]></script><meta property=\"article:published_time\" "
              L"content=\"2015-12-11T14:28:34Z\">",
              h1 + kBody),
         L"https://example.com/news/a", L"2015-10-15"},
        {"json-ld uploadDate of a video",
         Page(L"<script "
              L"type=\"application/ld+json\">{\"@type\":\"VideoObject\",\"uploadDate\":\"2021-07-09\"}</"
              L"script>",
              h1 + kBody),
         L"https://example.com/news/a", L"2021-07-09"},
        {"a utc time a day before the date the page shows",
         Page(L"<meta property=\"article:published_time\" content=\"2019-11-18T23:30:00Z\">",
              h1 + L"<div>November 19, 2019</div>" + kBody),
         L"https://example.com/news/a", L"2019-11-19"},
        {"a time beside the heading before an earlier one of a side column",
         Page(L"", L"<div class=\"side\"><time datetime=\"2020-01-01\">Jan 1</time></div>" + h1 +
                       L"<time datetime=\"2023-05-06\">May 6</time>" + kBody),
         L"https://example.com/news/a", L"2023-05-06"},
        {"a date line beside the heading before the address's date",
         Page(L"", h1 + L"<div>Nov. 19, 2019</div>" + kBody), L"https://example.com/2019/11/17/a",
         L"2019-11-19"},
        {"a time beside the heading on the stated day before the address's day",
         Page(L"<meta property=\"article:published_time\" content=\"2019-11-20T06:07:01+0000\">",
              h1 + L"<time datetime=\"2019-11-20T01:07:00-0500\">November 20, 2019 / 1:07 AM</time>" + kBody),
         L"https://example.com/2019/11/19/a", L"2019-11-20"},
        {"a related item's time is not taken",
         Page(L"", h1 + kBody +
                       L"<div class=\"related\"><h3>More</h3><time datetime=\"2018-02-02\">x</time></div>"),
         L"https://example.com/news/a", L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(row.page, L"", row.url, L""), 1);
        // The first ten characters are the day. An empty result stays empty when cut, so the row
        // that expects no date fails as soon as one is set.
        EXPECT_EQ(parser.GetTextBlock().strPubDate.Left(10), row.date);
    }
    // No article, but the page's date is kept.
    const CString lists =
        L"<html><head><title>Example Times</title><meta property=\"article:published_time\" "
        L"content=\"2024-02-03T08:00:00\"></head><body>" +
        CString(kNav) + kRelated + L"</body></html>";
    // A page of links gives no article, so the return value is 0, but the result block still has
    // to be filled with the date. A caller that gets 0 can read it there.
    EXPECT_EQ(parser.ParseArticle(lists, L"", L"https://example.com/", L""), 0);
    // The full value this time, with its time: the T between day and time has become a blank. The
    // body must be empty nevertheless, so a date on its own does not bring text with it.
    EXPECT_EQ(parser.GetTextBlock().strPubDate, L"2024-02-03 08:00:00");
    EXPECT_TRUE(parser.GetTextBlock().strBodyText.IsEmpty());
    // Nor with a caller's title hint that the page does not hold, as the gathering run gives one.
    const CString hinted =
        Page(L"<meta property=\"article:published_time\" content=\"2024-02-04T08:00:00\">", kBody);
    // The second way to reach 0, through the hint, leaves the parser at a different point than the
    // page of links does. The date has to be taken on this path as well, and it is a day later
    // than the one before, so a value left from the last call would not pass.
    EXPECT_EQ(parser.ParseArticle(hinted, L"Completely different words here", L"https://example.com/a", L""),
              0);
    EXPECT_EQ(parser.GetTextBlock().strPubDate.Left(10), L"2024-02-04");
    EXPECT_TRUE(parser.GetTextBlock().strBodyText.IsEmpty());
}

// Byline and date lines between the article's picture and its first paragraph left the text body
// but stayed in the stored markup body, which the record keeps ("November 20, 2019 - 11:28 AMT", "Fri
// 6:45 PM, Feb 16, 2018 |": news sites of articles-en). The picture stays.
TEST_F(PageFactsTest, BylineAndDateLinesLeaveTheMarkupBodyToo) {
    // Heading and picture in one string, so that the picture stands directly after the heading and
    // the row's lines come between it and the first paragraph. The lines have to be cut out of the
    // middle, with the picture before them and the text after them both kept.
    const CString h1 =
        L"<h1>Council expands the bicycle network</h1><img src=\"/photo.jpg\" width=\"268\" height=\"180\">";
    const struct {
        const char* name;
        CString lines;  // between the heading and the body
        // A piece of the line that must be gone. "Feb 1" is the start of both days in the second
        // row, the posted and the updated one, so a single marker catches either of them.
        const wchar_t* line;
    } rows[] = {
        {"a date line", L"<div class=\"article_date font10\">November 20, 2019 - 11:28 AMT</div>", L"AMT"},
        {"a date line in spans",
         L"<div class=\"storyItem\"><small><div class=\"pull-left\"><span class=\"storyDate\">Posted: <span "
         L"itemprop=\"datePublished\">Fri 6:45 PM, Feb 16, 2018</span></span> <span class=\"storyDate\"> | "
         L"</span></div><div class=\"pull-left\"><span class=\"storyDate\" "
         L"itemprop=\"dateModified\">Updated: "
         L"Sat 8:31 PM, Feb 17, 2018 </span></div></small></div>",
         L"Feb 1"},
        {"a byline with its date",
         L"<div class=\"submitted-by\"><span class=\"byline\">By Justine Coleman &amp; Jane Doe - 11/18/19 "
         L"11:04 PM EST</span></div>",
         L"Justine"},
        {"a \"Written by\" line",
         L"<div class=\"css-12r7hj0\"> <!-- -->Written by <a class=\"css-0\" href=\"/team\">Rachael Link, "
         L"MS, "
         L"RD</a> on November 14, 2019</div>",
         L"Rachael"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        // The link text of a list page as the title hint, as the gathering gives it.
        ASSERT_EQ(
            parser.ParseArticle(Page(L"", h1 + row.lines + kBody), L"Council expands the bicycle network",
                                L"https://example.com/news/bicycles", L"Content-Type: text/html"),
            1);
        const CString& text = parser.GetTextBlock().strBodyText;
        const CString& html = parser.GetTextBlock().strBodyHtml;
        EXPECT_EQ(text.Find(row.line), -1) << text.ToUtf8();
        // The markup body is searched for the same piece as the text body. They are two results,
        // and a line can leave one and stay in the other.
        EXPECT_EQ(html.Find(row.line), -1) << html.ToUtf8();
        // Stands in the second row alone, but is checked for each. There the label is outside the
        // element that holds the date, so taking out just the day would leave the word behind.
        EXPECT_EQ(html.Find(L"Updated"), -1) << html.ToUtf8();
        // The markup must not begin with a closing tag. That would be the trace of a cut that took
        // a line's opening tags and left its end, as can happen with the nested boxes of the
        // second row.
        EXPECT_TRUE(html.Left(2) != L"</") << html.ToUtf8();
        EXPECT_NE(text.Find(L"The city council voted"), -1) << text.ToUtf8();
        EXPECT_NE(html.Find(L"The city council voted"), -1) << html.ToUtf8();
        // Beginning and end of the article's markup are both looked for, so the removal of a line
        // before the first paragraph must not shift the place where the body ends.
        EXPECT_NE(html.Find(L"before the work begins."), -1) << html.ToUtf8();
        // The piece ends after the src value and leaves open what follows, so it does not matter
        // here whether the width and height were kept.
        EXPECT_NE(html.Find(L"<img src=\"/photo.jpg\""), -1) << html.ToUtf8();
    }
}

// One name is expected from bylines that carry more: a handle, a date, a reading time, a role, a
// counter or a trailing dash. Degrees after a comma stay with the name. Two blanks inside a name
// become one. A profile address in a meta tag gives way to the name on the page, and an author
// given in JSON-LD as a reference is looked up among the graph's other nodes.
TEST_F(PageFactsTest, AuthorForms) {
    const CString h1 = L"<h1>Council expands the bicycle network</h1>";
    const struct {
        const char* name;
        // For rows whose author is stated in the head, by meta tags or JSON-LD. Some of these also
        // carry a byline, which then shows which of the two is preferred.
        CString head;
        CString byline;  // between the heading and the body
        // Compared in each row without a null test, so a row has to give a value. An empty one
        // asks for no author, as for the line that has just an update date in a box named after
        // the author.
        const wchar_t* author;
        // Set for the "Written by" line, where finding the name is half of the task and the line
        // must also leave the body. Other rows leave it out and get null.
        const wchar_t* notInBody = nullptr;
    } rows[] = {
        {"lead, handle, date, time and reading time", L"",
         L"<div class=\"byline\">by Bryan DeArdo @BryanDeArdo Nov 18, 2019 at 9:24 pm ET \u2022 2 min "
         L"read</div>",
         L"Bryan DeArdo"},
        {"microdata author's text", L"",
         L"<ul><li itemprop=\"author\">by Steven Musil January 18, 2017 11:00 PM PST @stevenmusil</li></ul>",
         L"Steven Musil"},
        {"microdata author's name without the role beside it", L"",
         L"<div itemprop=\"author\" itemscope><span itemprop=\"name\">Joshua Sokol</span> Contributing "
         L"Correspondent</div>",
         L"Joshua Sokol"},
        {"trailing separator", L"", L"<p><span itemprop=\"author\">Nicolas Perriault \u2014</span></p>",
         L"Nicolas Perriault"},
        {"a sign-in block is no byline", L"",
         L"<div id=\"authorization\"><a href=\"/in\">Sign In</a>| <a href=\"/up\">Sign Up</a></div>"
         L"<div class=\"author_fmt\"> By <a rel=\"author\" href=\"/km\">Kelli  Miller</a><br/>Health "
         L"News</div>",
         L"Kelli Miller"},
        {"an update line is no name", L"",
         L"<div class=\"author-details\"><em>Last Updated:</em> January 7, 2024</div>", L""},
        {"weekday before the date", L"",
         L"<div class=\"article-author\"><a href=\"/jw\"><span>Joe Wee</span></a>&nbsp; Monday, February 29, "
         L"2016 @ 11:10 PM UTC</div>",
         L"Joe Wee"},
        {"dublin core creator before meta author",
         L"<meta name=\"author\" content=\"FAIL\"/><meta property=\"dc:creator twitter:site_name\" "
         L"content=\"Creator Name\"/>",
         L"", L"Creator Name"},
        {"a profile address gives way to the microdata name",
         L"<meta property=\"article:author\" content=\"https://www.facebook.com/profile.php?id=cs\"/>",
         L"<div itemprop=\"author\" itemscope><span itemprop=\"name\">C\u00E9sar Salza</span> 12 "
         L"art\u00EDculos</div>",
         L"C\u00E9sar Salza"},
        {"a byline with its date and count inside", L"",
         L"<p class=\"byline\"><span class=\"by-author\"><span class=\"by\">by</span> <a href=\"/ln\">Lucas "
         L"Nolan</a></span><span class=\"bydate\">22 Dec 2016</span><a href=\"#c\">651</a></p>",
         L"Lucas Nolan"},
        {"a CJK name whole, not a menu of bylines", L"",
         L"<ul id=\"gnPri\"><li id=\"gnPriBylines\"><a href=\"/b\">\u500B\u4EBA</a></li></ul>"
         L"<div class=\"byline\">By \u5C71\u7530 \u00B7 2024\u5E743\u67084\u65E5</div>",
         L"\u5C71\u7530"},
        {"a JSON-LD author that refers to a person of the graph",
         L"<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":"
         L"\"Article\",\"headline\":\"Council expands the bicycle network\",\"author\":{\"@id\":\"#p1\"}},"
         L"{\"@type\":\"Person\",\"@id\":\"#p1\",\"name\":\"Lewis White\"}]}</script>",
         L"<p class=\"widget\">by Anmol</p>", L"Lewis White"},
        {"a \"By\" line without a byline class", L"",
         L"<div class=\"credit-text\"><span>By </span><span class=\"fn\">GILLIAN MOHNEY</span> "
         L"<abbr>March 11, 2015 3:46 PM</abbr></div>",
         L"GILLIAN MOHNEY"},
        {"a full-width separator", L"",
         L"<div class=\"author\">by \u30E9\u30A4\u30C8\u30CF\u30A6\u30B9\u4E8B\u52D9\u6240 \uFF0F "
         L"2016.12.01</div>",
         L"\u30E9\u30A4\u30C8\u30CF\u30A6\u30B9\u4E8B\u52D9\u6240"},
        // A "Written by" byline of an element without hints stayed the body's first line and the
        // author was left empty (a health site of articles-en).
        {"a \"Written by\" line without a byline class", L"",
         L"<div class=\"css-12r7hj0\"> <!-- -->Written by <a class=\"css-0\" href=\"/team\">Rachael Link, "
         L"MS, "
         L"RD</a> on November 14, 2019</div>",
         L"Rachael Link, MS, RD", L"Written by"},
        {"a byline written as a sentence", L"", L"<div><p>Posted by Alon Zakai.</p></div>", L"Alon Zakai"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(parser.ParseArticle(Page(row.head, h1 + row.byline + kBody), L"",
                                      L"https://example.com/news/bicycles", L"Content-Type: text/html"),
                  1);
        // The whole name is compared, so a leftover "by", a date or a separator at the end fails.
        // The message adds the value as UTF-8, which helps with the rows in Japanese script.
        EXPECT_EQ(parser.GetTextBlock().strAuthor, row.author) << parser.GetTextBlock().strAuthor.ToUtf8();
        if (row.notInBody) {
            EXPECT_EQ(parser.GetTextBlock().strBodyText.Find(row.notInBody), -1)
                << parser.GetTextBlock().strBodyText.ToUtf8();
        }
        // Each row also has to keep the article's first sentence. It comes right after the byline,
        // so a cut that goes too far would take it.
        EXPECT_NE(parser.GetTextBlock().strBodyText.Find(L"The city council voted"), -1);
    }
}

// A post's wrapper whose class says "status-publish" was read as a date line, its text cut at the
// line's bound: the byline inside it was never looked at (a fact-check site of articles-en).
TEST_F(PageFactsTest, ABylineInsideAPostWrapperWhoseClassNamesADate) {
    // The wrapper opens before the heading and closes after the last paragraph, so its class
    // covers the byline and the article alike. The byline itself is a list entry with a link and
    // has no "By" in front, which leaves the class names and the link to show that it is a name.
    const CString page =
        CString(
            L"<html><head><title>Does She Have a Net Worth of 17 Million?</title></head><body>"
            L"<div class=\"snopes-post post type-fact_check status-publish hentry\">"
            L"<h1 class=\"title\">Does She Have a Net Worth of 17 Million?</h1>"
            L"<div class=\"authors-wrapper\"><ul class=\"authors\"><li><a class=\"author\" "
            L"href=\"/author/dan/\">Dan Evon</a></li></ul></div>") +
        kBody + L"</div></body></html>";
    // With the hint and without it, since the search for the byline may begin at another place
    // when the title is given. The author must be the same in both.
    for (const bool hint : {true, false}) {
        SCOPED_TRACE(hint ? "title hint" : "no hint");
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(
            parser.ParseArticle(page, hint ? CString(L"Does She Have a Net Worth of 17 Million?") : CString(),
                                L"https://example.com/fact-check/net-worth/", L"Content-Type: text/html"),
            1);
        EXPECT_EQ(parser.GetTextBlock().strAuthor, L"Dan Evon") << parser.GetTextBlock().strAuthor.ToUtf8();
        EXPECT_NE(parser.GetTextBlock().strBodyText.Find(L"The city council voted"), -1);
    }
}

// Shapes of real pages whose bodies came out short or long: a how-to whose lead block carries one
// class more than its later steps ("content lead" beside "content", each step in wrappers of its
// own, an advertisement between), which ended after the lead; a letter asking for donations after
// a fact check, its text folded away until the reader opens it, which was read as the article's end.
TEST_F(PageFactsTest, BodiesOfPageShapes) {
    // A CString copy of the menu, which lets the howTo expression start with a string literal: two
    // wide literals or arrays cannot be joined with a plus sign, but a literal and a CString can.
    const CString nav = kNav;
    // One later step of the how-to: a single paragraph inside two spans, three divs and another
    // span, with the tags closed again. The steps are therefore not siblings of the lead block or
    // of each other's text, and are alike only in the classes of their boxes.
    auto step = [](const wchar_t* text) {
        return L"<span><span><div class=\"mod step\"><div class=\"stepContent mod\"><div "
               L"class=\"content\"><span><p>" +
               CString(text) + L"</p></span></div></div></div></span></span>";
    };
    // The lead block has two paragraphs and the class "content lead", the four steps after it have
    // one paragraph each and the class "content". An advertisement box stands between lead and
    // steps. Comparing the class strings as a whole would find no partner for the lead, while the
    // word they share does.
    const CString howTo =
        L"<html><head><title>How to Throw a Graduation Party on a Budget</title></head><body>" + nav +
        L"<section id=\"Body\"><header class=\"page-head\"><h1>How to Throw a Graduation Party on a "
        L"Budget</h1></header><div class=\"col-main\"><article><div class=\"mod step\"><div "
        L"class=\"stepContent "
        L"mod\"><div class=\"content lead\"><p>Graduation parties are a great way to mark the years of hard "
        L"work that students devote to school. They are also costly for the family.</p><p>The average cost "
        L"of a graduation party was a whopping sum, and most of it went to food, according to a survey of "
        L"parents.</p></div></div></div><div class=\"AdUnit mod\" id=\"ad-1\"></div>" +
        step(
            L"Parties hosted at restaurants and clubs spare the hours of cleaning up once the guests have "
            L"gone home. But that convenience comes with a price tag.") +
        step(
            L"Instead of hiring a DJ, use a phone to spin the tunes. It hooks up to most speakers and plays "
            L"music from your library for free.") +
        step(
            L"Avoid canned drinks, which guests often open but do not finish. Serve pitchers of water with "
            L"lemon and cucumber slices instead.") +
        step(
            L"Decorate the party in the graduate's school colours, with balloons and streamers bought in "
            L"bulk from a party store.") +
        L"</article></div><div class=\"col-rail\"><ul><li><a href=\"/a\">Open house ideas</a></li><li><a "
        L"href=\"/b\">Party etiquette</a></li><li><a href=\"/c\">Cheap decorations</a></li></ul></div>"
        L"</section></body></html>";
    // The folded part is prose in paragraphs, inside a box with the class "collapse" and no
    // "show". It follows the article within the same content block, so neither its wording nor its
    // place tells it from the article's end; its being folded does.
    const CString letter =
        L"<div class=\"widget\"><div class=\"card\"><h5>A Word to Our Loyal Readers</h5>"
        L"<p>Support us and make a difference for readers everywhere.</p><div class=\""
        L"collapse\" id=\"letter\"><p>Most of our work begins when readers ask us whether "
        L"a story is true, and each answer takes hours of reading.</p><p>We do this work "
        L"every day at no cost to you, but it is far from free to produce, and we cannot "
        L"afford to slow down.</p></div></div></div>";
    // The counterpart to the letter: "collapse" together with "show", so the part is open to the
    // reader. Its text belongs to the article and must stay, which means that the word "collapse"
    // alone must not be enough to leave a block out.
    const CString opened =
        L"<div class=\"collapse show\"><p>An opened answer: the council said the lanes "
        L"would be swept every week, and that the work is paid for from the transport "
        L"budget.</p></div>";
    const struct {
        const char* name;
        CString page;
        const wchar_t* inBody;
        const wchar_t* notInBody;
    } cases[] = {
        {"a lead block of one class more than its steps", howTo, L"bought in bulk from a party store",
         L"Party etiquette"},
        {"a folded letter after the article",
         Page(L"", L"<h1>Council expands the bicycle network</h1><div class=\"content\">" + CString(kBody) +
                       letter + L"</div>"),
         L"publish a map of the routes", L"far from free to produce"},
        {"an opened fold inside the article",
         Page(L"", L"<h1>Council expands the bicycle network</h1><div class=\"content\">" + CString(kBody) +
                       opened +
                       L"<p>The council will meet again in the autumn, when the first lanes have "
                       L"been open for some months, to look at the figures.</p></div>"),
         L"swept every week", nullptr},
    };
    // Called once before the loop here, where the other tables call it for each row. The three
    // pages are then parsed one after the other on the same setting.
    parser.SetParserMemory(&memory, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parser.ParseArticle(c.page, L"", L"https://example.com/news/story", L""), 1);
        const CString& text = parser.GetTextBlock().strBodyText;
        // For the how-to the wanted text comes from the last of the four steps, so a body that
        // stops after the lead or part of the way fails. For the folded letter it is the article's
        // final sentence, directly before the part that must be missing.
        EXPECT_NE(text.Find(c.inBody), -1) << text.ToUtf8();
        if (c.notInBody) {
            EXPECT_EQ(text.Find(c.notInBody), -1) << text.ToUtf8();
        }
    }
}
