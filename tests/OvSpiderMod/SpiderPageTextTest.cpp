// Page text, record filters, the recognition memory's labels, module switches, the attachments of
// a parsed page and the recognition glue with a fake recogniser.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderFieldFilter.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "SpiderModTestSupport.h"
#include "common/TimeRatio.h"

namespace {

using SiteRule = Owned<IOXSpiderSite>;
using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

// Mode 1 keeps the text of links, while mode 0 drops a link together with its text. The sample
// page gives "Hello link world" in mode 1 and "Hello  world" in mode 0, with the blanks from both
// sides of the link left standing. Scripts, styles, selects and comments go with their content.
// The address and the headers can mark a page as plain text, which is then handed back with its
// markup untouched.
TEST(SpiderPageTextTest, ModesBlocksAndPlainText) {
    const CString page = L"<p>Hello <a href=\"x\">link</a> world</p><SCRIPT type=x>var a = '<b>';</Script>";
    struct Case {
        const char* name;
        CString markup;
        int mode;
        const wchar_t* url;
        const wchar_t* headers;
        CString expected;
    };
    // An "a" tag counts as a link once it has an attribute, whichever it is, so "<a y>3</a>" goes
    // and "<a>y</a>" leaves its text. A link without an end loses only its tag. In the row on the
    // order of blocks, the script ends at its first closing tag, so the "-->" after it is text,
    // and the comment hides the "<style>" inside it, so y survives. Plain text needs the exact
    // type text/plain or an address ending in .txt, both in either case; a charset or a query
    // brings the stripping back.
    const Case cases[] = {
        {"mode 1", page, 1, L"", L"", L"Hello link world"},
        {"mode 0", page, 0, L"", L"", L"Hello  world"},
        {"comment", L"a<!-- <b>c</b> -->b", 1, L"", L"", L"ab"},
        {"select and style", L"<SELECT><option>x</option></Select>y<STYLE>p{}</style>z", 1, L"", L"", L"yz"},
        {"link over a line break", L"<a\r\nhref=\"x\">t\r\nu</a>v", 0, L"", L"", L"v"},
        {"links in capitals after a tab", L"1<A\tHREF=x>t</A>2<a y>3</a>4", 0, L"", L"", L"124"},
        {"not links", L"<abbr>x</abbr><a>y</a><a\n>z", 0, L"", L"", L"xyz"},
        {"link without an end", L"a<a href=x>b</b>", 0, L"", L"", L"ab"},
        {"blocks in their order", L"<script><!--</script>-->x<!--<style>-->y</style>z", 1, L"", L"",
         L"-->xyz"},
        {"a lone < stays", L"a<b>c<d", 1, L"", L"", L"ac<d"},
        {"references decoded once, blanks kept",
         L"&amp; <b>x</b>\r\n y&#8217;s &auml;&nbsp;&lt;z&gt; &amp;lt;", 1, L"", L"",
         L"& x\r\n y\x2019s \x00E4 <z> &lt;"},
        {"text/plain in capitals", page, 1, L"", L"HTTP/1.1 200 OK\r\nContent-Type: TEXT/PLAIN\r\n\r\n",
         page},
        {"text/plain with a charset", L"<b>x</b>", 1, L"",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n", L"x"},
        {".TXT address", page, 1, L"http://www.a.com/READ.TXT", L"", page},
        {".txt with a query", L"<b>x</b>", 1, L"http://www.a.com/read.txt?a=1", L"", L"x"},
    };
    // The two null pointers mean that no cache is used, so each row is worked out from its own
    // markup.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            COvSpiderHelper::GetHtmlPageText(row.markup, row.mode, nullptr, nullptr, row.url, row.headers),
            row.expected);
    }
}

// Blocks and cells that alone part two texts leave one separator; the page's own blanks stay as
// they are, inline tags part nothing.
TEST(SpiderPageTextTest, BlocksKeepASeparator) {
    struct Case {
        const char* name;
        const wchar_t* markup;
        int mode;
        const wchar_t* expected;
    };
    // Several boundaries in a row give one separator, and a line break beats a cell's blank:
    // "</td></tr><tr><td>" leaves one "\n". Where the page has blanks of its own, nothing is
    // added, so "\r\n" between two paragraphs stays as it is. No separator stands at the start or
    // end of the text, even when mode 0 empties the first list item. Tag names must match whole:
    // "p-x", "paragraph", "tdx" and "h7" part nothing. References are decoded after the tags are
    // gone, so "&lt;b&gt;" ends as the text "<b>".
    const Case cases[] = {
        {"paragraphs", L"<p>would remain.</p><p>\x201CIt makes</p>", 1, L"would remain.\n\x201CIt makes"},
        {"line breaks", L"a<br>b<BR/>c<br />d", 1, L"a\nb\nc\nd"},
        {"list items", L"<ul><li>one</li><li>two</li></ul>", 1, L"one\ntwo"},
        {"heading and division", L"<h1>Title</h1><DIV class=x>Body</DIV>", 1, L"Title\nBody"},
        {"title and body", L"<html><head><title>T</title></head><body><p>x</p></body></html>", 1, L"T\nx"},
        {"cells and rows", L"<table><tr><td>Name</td><TH>Value</TH></tr><tr><td>x</td></tr></table>", 1,
         L"Name Value\nx"},
        {"a line break wins over a cell", L"<td>a</td></tr><tr><td>b</td>", 1, L"a\nb"},
        {"the page's blanks kept, none added", L"<p>a</p>\r\n<p>b</p> <p> c</p>", 1, L"a\r\nb  c"},
        {"inline tags part nothing", L"Wo<b>rd</b><span>s</span><em>!</em>", 1, L"Words!"},
        {"names that only start like blocks", L"a<p-x>b</p-x><paragraph>c<tdx>d<h7>e", 1, L"abcde"},
        {"a removed block between paragraphs", L"<p>a</p><script>x</script><p>b</p>", 1, L"a\nb"},
        {"links in list items, mode 1", L"<li><a href=x>one</a></li><li>two</li>", 1, L"one\ntwo"},
        {"links in list items, mode 0", L"<li><a href=x>one</a></li><li>two</li><li>three</li>", 0,
         L"two\nthree"},
        {"references decoded once at a boundary", L"<p>&amp;lt;</p><p>&lt;b&gt;</p>", 1, L"&lt;\n<b>"},
        {"a lone < after a block", L"<p>a</p><b", 1, L"a\n<b"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(row.markup, row.mode, nullptr, nullptr, L"", L""),
                  CString(row.expected));
    }
}

TEST(SpiderPageTextTest, CacheAndItsMode) {
    CString cache;
    // The value -1 is neither of the two modes, so the first call cannot take the empty cache for
    // a finished text.
    int mode = -1;
    const CString page = L"a<a href=\"x\">b</a>";
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(page, 0, &cache, &mode, L"", L""), L"a");
    EXPECT_EQ(mode, 0);
    // The cache holds a text of the mode asked for, so it is returned and the markup passed in is
    // not looked at; "other" would show otherwise.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(L"other", 0, &cache, &mode, L"", L""), L"a");
    // A different mode makes the cached text useless: the page is read again, and both the text
    // and its mode are replaced.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(page, 1, &cache, &mode, L"", L""), L"ab");
    EXPECT_EQ(cache, L"ab");
    EXPECT_EQ(mode, 1);
    // Without a mode pointer the filled cache is returned whatever mode is asked for, here the
    // text of mode 1 for a call with mode 0. A caller that needs both modes must pass the pointer.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(L"other", 0, &cache, nullptr, L"", L""), L"ab");
    CString untouched;
    // A plain text page is returned without being stored, so a caller cannot count on the cache
    // being filled after a call.
    COvSpiderHelper::GetHtmlPageText(page, 1, &untouched, nullptr, L"x.txt", L"");
    EXPECT_EQ(untouched, L"");
}

// The thread's buffer serves page after page: a text handed back as the next page, the two modes
// of one page through one cache, a page after a far larger one.
TEST(SpiderPageTextTest, PagesInTurnOnOneThread) {
    // The result is held by reference and not copied, so the next call gets a page that may lie in
    // the very buffer it is about to write.
    const CString& decoded =
        COvSpiderHelper::ReadHtmlPageText(L"<b>x &amp;lt;</b>", 1, nullptr, nullptr, L"", L"");
    // The text is checked before it is passed on, as a later call on this thread may overwrite it.
    // The second pass then decodes once more: "&amp;lt;" became "&lt;" and now becomes "<".
    EXPECT_EQ(decoded, L"x &lt;");
    EXPECT_EQ(COvSpiderHelper::ReadHtmlPageText(decoded, 1, nullptr, nullptr, L"", L""), L"x <");
    const CString& plain =
        COvSpiderHelper::ReadHtmlPageText(L"<b>a<i>b</i></b>c", 1, nullptr, nullptr, L"", L"");
    EXPECT_EQ(plain, L"abc");
    // The text has no markup left, so reading it again, even in the other mode, must give it back
    // unchanged.
    EXPECT_EQ(COvSpiderHelper::ReadHtmlPageText(plain, 0, nullptr, nullptr, L"", L""), L"abc");

    const CString page = L"<script>s</script>a<a href=x>b</a>&amp;c";
    CString cache;
    int mode = -1;
    // The mode changes with every call, and the second round starts with the text of mode 0 in the
    // cache, so all four calls must read the page again instead of returning the other mode's
    // text.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(page, 1, &cache, &mode, L"", L""), L"ab&c");
        EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(page, 0, &cache, &mode, L"", L""), L"a&c");
        EXPECT_EQ(cache, L"a&c");
        EXPECT_EQ(mode, 0);
    }

    // The text is 3 << 20, or 3,145,728, characters long, far beyond the other pages here.
    const CString large(std::wstring(3 << 20, L'x').c_str());
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(L"<p>" + large + L"</p>", 1, nullptr, nullptr, L"", L""),
              large);
    // The small page must come out at its own length, with nothing left over from the large one
    // before it.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(L"<p>small</p>", 1, nullptr, nullptr, L"", L""), L"small");
}

TEST(SpiderPageTextTest, ManyBlocksCostLinearTime) {
    // Each block holds a paragraph that stays and a script and a comment that go, so a page
    // exercises both keeping and removing as often as it has blocks.
    auto page = [](size_t blocks) {
        std::wstring text;
        for (size_t i = 0; i < blocks; ++i)
            text += L"<p>text</p><SCRIPT>var a = 1;</script><!-- note -->";
        return CString(text.c_str());
    };
    // Both pages are built before the timing starts, so that the cost of building them does not
    // enter the ratio.
    const CString single = page(10000);
    const CString twice = page(20000);
    // The paragraphs' texts, parted by line breaks.
    EXPECT_EQ(COvSpiderHelper::GetHtmlPageText(single, 1, nullptr, nullptr, L"", L"").GetLength(),
              10000 * 5 - 1);
    // Twice the blocks: linear time takes about twice as long, quadratic four times.
    const double ratio = test_support::DoublingTimeRatio(
        [&](size_t size) {
            // Only the size 10000 picks the single page and any other size gets the doubled one,
            // so the base size passed below has to stay equal to this number.
            COvSpiderHelper::GetHtmlPageText(size == 10000 ? single : twice, 1, nullptr, nullptr, L"", L"");
        },
        10000);
    // The limit lies midway between the 2 of linear and the 4 of quadratic time, which leaves room
    // for uneven timing on a busy machine.
    EXPECT_LT(ratio, 3.0);
}

// A result of 1 means that the record is dropped, with the reason in message; 0 means that it is
// kept. The first filter that applies decides.
TEST(SpiderPageTextTest, RecordFilters) {
    struct Filter {
        const wchar_t* field;
        const wchar_t* op;
        const wchar_t* keywords;
        const wchar_t* save;
    };
    struct Case {
        const char* name;
        std::vector<Filter> filters;
        // What happens when there are filters but none applies: 1 drops the record with a general
        // message, 0 keeps it. A site without filters keeps the record even with 1.
        int unmatchAction;
        int expected;
        const wchar_t* message;
    };
    // Operator "0" applies when the value contains the keywords and "1" when it does not; a save
    // action of "1" then drops the record and "0" keeps it. Words parted by commas must all be
    // found: "a,zz" fails on the body "a only", while "a,only" applies. Keywords work as patterns
    // and ignore case, so "^sp.rts" finds "Sports". An empty value is passed over, otherwise the
    // exclude filter on Empty would apply, as "x" is not in it.
    const Case cases[] = {
        {"no filters", {}, 1, 0, L""},
        {"include drops", {{L"Title", L"0", L"sport", L"1"}}, 0, 1, L"Title包含sport,已被过滤"},
        {"include keeps, later filters not tried",
         {{L"Title", L"0", L"sport", L"0"}, {L"Title", L"0", L"news", L"1"}},
         1,
         0,
         L""},
        {"exclude drops", {{L"Body", L"1", L"a b", L"1"}}, 0, 1, L"Body不包含a b,已被过滤"},
        {"group needs every word", {{L"Body", L"0", L"a,zz", L"1"}}, 0, 0, L""},
        {"group found", {{L"Body", L"0", L"a,only", L"1"}}, 0, 1, L"Body包含a,only,已被过滤"},
        {"keyword as a pattern", {{L"Title", L"0", L"^sp.rts", L"1"}}, 0, 1, L"Title包含^sp.rts,已被过滤"},
        {"empty value skipped", {{L"Empty", L"1", L"x", L"1"}}, 0, 0, L""},
        {"none applies, unmatch drops", {{L"Title", L"0", L"weather", L"1"}}, 1, 1, L"记录不符合保存条件"},
    };
    COXObject record = Row({{L"Title", L"Sports news"}, {L"Body", L"a only"}, {L"Empty", L""}});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new site, so the filters added for one row cannot decide the next.
        SiteRule site(new SpiderObjects::CWebSpiderSiteInfo);
        site->SetUnmatchRecdFilterAction(row.unmatchAction);
        for (const Filter& filterRow : row.filters) {
            auto* filter = new SpiderObjects::CWebSpiderFieldFilter;
            COXObject bag = Row({{L"FieldName", filterRow.field},
                                 {L"FilterOperater", filterRow.op},
                                 {L"FilterKeywords", filterRow.keywords},
                                 {L"SaveAction", filterRow.save}});
            filter->InitProps(&bag);
            site->GetRecdFieldFilters().Add(filter);
        }
        CString message;
        EXPECT_EQ(COvSpiderHelper::IsRecordFilterByField(site.get(), &record, message), row.expected);
        EXPECT_EQ(message, row.message);
    }
}

TEST(SpiderPageTextTest, ParserMemoryLabelsFromTheSite) {
    SiteRule site(new SpiderObjects::CWebSpiderSiteInfo);
    site->SetTextAuthorTag(L"作者;Reporter;");
    site->SetTextSourceTag(L"来源;via;");
    // REPORTER is given here as a date label although the author labels already have it in another
    // case. The same label must not enter the memory twice, and the kind it got first stays.
    site->SetTextPubDateTag(L"Posted;REPORTER;");
    SpiderKParser::COXParserMemory memory;
    // The labels the memory starts with are taken down first, so that the check below counts only
    // what the site added.
    CArray<SpiderKParser::_tagFieldTagItem> before;
    memory.GetFieldTagItems(before);
    EXPECT_EQ(COvSpiderHelper::InitSpiderParserMemory(site.get(), &memory), 1);
    CArray<SpiderKParser::_tagFieldTagItem> items;
    memory.GetFieldTagItems(items);
    // Six labels were given but only Reporter, via and Posted are new: 作者 and 来源 are in the memory
    // from the start, and the second REPORTER is a repeat.
    ASSERT_EQ(items.GetSize(), before.GetSize() + 3);
    std::map<CString, int> kinds;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // Counting before the insert catches a label that is listed twice, which the map would
        // otherwise hide by overwriting it.
        EXPECT_EQ(kinds.count(items[i].strLabel), 0u) << items[i].strLabel.ToUtf8();
        kinds[items[i].strLabel] = items[i].nKinds;
    }
    EXPECT_EQ(kinds[L"作者"], 3);
    // New labels are stored in capitals, so they are looked up that way. The kinds are 3 for an
    // author, 5 for a source and 9 for a date; REPORTER keeps 3 in spite of the later date list.
    EXPECT_EQ(kinds[L"REPORTER"], 3);
    EXPECT_EQ(kinds[L"VIA"], 5);
    EXPECT_EQ(kinds[L"POSTED"], 9);
    // The site did not give this label, so it shows that the memory's own entries outlive the ones
    // added from a site.
    EXPECT_EQ(kinds[L"日期"], 9);
    // The pattern allows blanks between the two characters, so a label that a page has spaced out
    // still matches.
    EXPECT_EQ(items[0].strPattern, L"作[\\s]*者");
    // The date labels are also kept as the site wrote them, with their case and the repeated
    // REPORTER.
    EXPECT_EQ(memory.GetDateTags(), L"Posted;REPORTER;");
}

// A flag is looked up in the application's run time parameters first, then in the module's own,
// and is 0 when neither has it. Reading must not leave an entry behind, which the two failed
// lookups in the block confirm.
TEST(SpiderModServicesTest, RunTimeParameterWinsAndNothingIsInserted) {
    SetSpiderModParam(L"PAM_TEST_SWITCH", L"3");
    SetSpiderModParam(L"PAM_TEST_ONLYMOD", L"2");
    EXPECT_EQ(GetSpiderModFlag(L"PAM_TEST_SWITCH"), 3);  // without an application
    {
        // The application lives only inside this block, so the lookups before and after it run
        // without one.
        COXAppBase app;
        app.GetAppRunTimeParams()->SetAt(L"PAM_TEST_SWITCH", L"5");
        // The application says 5 and the module 3; the application's value wins.
        EXPECT_EQ(GetSpiderModFlag(L"PAM_TEST_SWITCH"), 5);
        EXPECT_EQ(GetSpiderModFlag(L"PAM_TEST_ONLYMOD"), 2);
        EXPECT_EQ(GetSpiderModFlag(L"PAM_TEST_MISSING"), 0);
        CString value;
        EXPECT_FALSE(app.GetAppRunTimeParams()->Lookup(L"PAM_TEST_ONLYMOD", value));
        EXPECT_FALSE(app.GetAppRunTimeParams()->Lookup(L"PAM_TEST_MISSING", value));
    }
    // The module's parameter is found under a name in small letters and is still there after the
    // application is gone.
    EXPECT_EQ(GetSpiderModParam(L"pam_test_onlymod"), L"2");
    EXPECT_EQ(LookupLanguageText(L"ID_TEST_NOPACKAGE", L"default text", L"SECTION"), L"default text");
}

// The elements of a tree in document order.
void CollectElements(COXParserElement* element, std::vector<COXParserElement*>& out) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* child = element->Object(i);
        // Comments are collected along with elements because the walk under test puts a comment
        // where it drops an element, and the tests count those. Text is left out.
        if (child->GetType() == COXParserObject::OX_ELEMENT ||
            child->GetType() == COXParserObject::OX_COMMENT) {
            // A parent goes in before its children are visited, which gives document order; a
            // comment is not descended into.
            out.push_back(static_cast<COXParserElement*>(child));
            if (child->GetType() == COXParserObject::OX_ELEMENT)
                CollectElements(static_cast<COXParserElement*>(child), out);
        }
    }
}

// Walk parses a page and lets the helper change the tree and fill the list, and the other methods
// read the outcome. The list is not cleared between walks, so a test that walks more than once has
// to empty it itself.
class FieldAttTest : public ::testing::Test {
protected:
    void SetUp() override { site->SetExtractAttFileParam(L"jpg;gif;png;zip;js;"); }
    // Runs the walk over html; the elements after it.
    std::vector<COXParserElement*> Walk(const CString& html, int pictureLayout, CString* pageHtml = nullptr) {
        parser.Parse(html, L"http://www.a.com/d/p.htm", L"");
        COXExtractContext context;
        context.m_pHtmlParser = &parser;
        context.m_pRootElement = parser.Root();
        // With a page given, the walk also rewrites the addresses in that markup; with null only
        // the tree and the list change.
        context.m_pHtml = pageHtml;
        COvSpiderHelper::DoExtractFieldHtmlAtt(site.get(), &context, &list, 1, pictureLayout);
        std::vector<COXParserElement*> elements;
        CollectElements(parser.Root(), elements);
        return elements;
    }
    std::vector<CString> Addresses() {
        std::vector<CString> addresses;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            addresses.push_back(list[i]->GetSavePath());
        return addresses;
    }
    COXParserElement* Find(const std::vector<COXParserElement*>& elements, const wchar_t* attribute,
                           const wchar_t* value) {
        // The first match in document order is returned, or null when there is none. Comments are
        // skipped, so a dropped picture does not count as found.
        for (COXParserElement* element : elements)
            if (element->GetType() == COXParserObject::OX_ELEMENT &&
                element->AttributeValue(attribute) == value)
                return element;
        return nullptr;
    }
    int Comments(const std::vector<COXParserElement*>& elements) {
        int count = 0;
        // The pages used with this count have no comments of their own, so each one counted stands
        // for an element the walk dropped.
        for (COXParserElement* element : elements)
            count += element->GetType() == COXParserObject::OX_COMMENT ? 1 : 0;
        return count;
    }

    SiteRule site{new SpiderObjects::CWebSpiderSiteInfo};
    COXHtmlParser parser;
    CSysAttachmentArray list;
};

TEST_F(FieldAttTest, LinksImagesAndScripts) {
    // The page mixes what is taken with what is not: "#", an empty href and "page.htm" are no
    // attachments, and bmp is not among the site's file types. The blanks around " 1.jpg " must
    // not reach the address.
    auto elements = Walk(
        L"<a href=\"#\">x</a><a href=\"\">y</a><a href=\"f.zip\">File</a><a href=\"page.htm\">P</a>"
        L"<img src=\" 1.jpg \" alt=\"one\"><img src=\"n.bmp\"><img alt=\"none\">"
        L"<script src=\"s.js\"></script><script>var a;</script>",
        0);
    EXPECT_EQ(Addresses(), (std::vector<CString>{L"http://www.a.com/d/f.zip", L"http://www.a.com/d/1.jpg",
                                                 L"http://www.a.com/d/s.js"}));
    // A link's name comes from its text, a picture's from its alt attribute.
    EXPECT_EQ(list[0]->GetAttName(), L"File");
    // Type 0 marks the attachment found through a link, type 1 the ones found through a src, the
    // script included.
    EXPECT_EQ(list[0]->GetAttType(), 0);
    EXPECT_EQ(list[0]->GetInnerField(), 1);
    EXPECT_EQ(list[1]->GetAttName(), L"one");
    EXPECT_EQ(list[1]->GetAttType(), 1);
    EXPECT_EQ(list[2]->GetAttType(), 1);
    // Links that are not attachments stay as written, so "page.htm" remains relative, while the
    // addresses taken over are made absolute in the tree.
    EXPECT_NE(Find(elements, L"href", L"#"), nullptr);
    EXPECT_NE(Find(elements, L"href", L"http://www.a.com/d/f.zip"), nullptr);
    EXPECT_NE(Find(elements, L"href", L"page.htm"), nullptr);
    EXPECT_NE(Find(elements, L"src", L"http://www.a.com/d/1.jpg"), nullptr);
    EXPECT_NE(Find(elements, L"src", L"http://www.a.com/d/s.js"), nullptr);
    EXPECT_EQ(Comments(elements), 3);  // n.bmp, the image without src, the inline script
}

TEST_F(FieldAttTest, PictureLayout) {
    const CString html =
        L"<div><img src=\"a.jpg\" width=\"100\"><img src=\"b.GIF\">"
        L"<p><img src=\"c.jpg\" width=\"300\" height=\"300\"></p></div>";
    // With the layout on, the picture 100 wide and the gif become comments, and only the picture
    // of 300 by 300 stays and has its paragraph centred.
    auto elements = Walk(html, 1);
    EXPECT_EQ(Addresses(), (std::vector<CString>{L"http://www.a.com/d/c.jpg"}));
    EXPECT_EQ(Comments(elements), 2);
    COXParserElement* paragraph = nullptr;
    for (COXParserElement* element : elements)
        if (element->GetType() == COXParserObject::OX_ELEMENT && element->IsName(L"p", 0))
            paragraph = element;
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->AttributeValue(L"style"), L"text-align:center;");

    // The list still holds c.jpg from the first walk; left in, it would make the count below 4
    // instead of 3.
    list.RemoveAllAttachments();
    // With the layout off the size does not matter and all three pictures are taken, "b.GIF" too,
    // as the file type is compared without regard to case.
    elements = Walk(html, 0);
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(Comments(elements), 0);
}

// A picture is centred with the paragraph that holds it alone; a paragraph whose text the picture
// sits in (a line with a picture at its end, a link's picture inside a sentence) was centred whole.
TEST_F(FieldAttTest, PictureLayoutCentresOnlyThePicturesOwnParagraph) {
    struct Case {
        const wchar_t* html;
        const wchar_t* align;  // the paragraph's after the walk
    };
    // Blanks around the picture and a link that wraps only the picture do not count as text, so
    // the first two paragraphs are centred. Any wording beside it, even outside the link as in the
    // last row, leaves the alignment alone.
    const Case cases[] = {
        {L"<p align=\"left\"><img src=\"c.jpg\"></p>", L"center"},
        {L"<p align=\"left\"> <a href=\"/big\"><img src=\"c.jpg\"></a> </p>", L"center"},
        {L"<p align=\"justify\">The shelves of the new room. <img src=\"c.jpg\"></p>", L"justify"},
        {L"<p align=\"justify\">See <a href=\"/r\"><img src=\"c.jpg\"></a> the room.</p>", L"justify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.html).ToUtf8().GetString());
        list.RemoveAllAttachments();
        const auto elements = Walk(c.html, 1);
        EXPECT_EQ(Addresses(), (std::vector<CString>{L"http://www.a.com/d/c.jpg"}));
        const COXParserElement* paragraph = nullptr;
        for (const COXParserElement* element : elements)
            if (element->GetType() == COXParserObject::OX_ELEMENT && element->IsName(L"p", 0))
                paragraph = element;
        ASSERT_NE(paragraph, nullptr);
        EXPECT_EQ(paragraph->AttributeValue(L"align"), c.align);
    }
}

TEST_F(FieldAttTest, SrcReplacedOnlyAsAWholeValue) {
    // The name "1.jpg" also stands in the paragraph's text and inside "11.jpg", so a plain search
    // and replace would spoil both. The same src comes twice, once quoted and once bare, and both
    // must be rewritten.
    CString page = L"<img src=\"1.jpg\"><p>1.jpg and 11.jpg</p><IMG SRC=1.jpg><img src='11.jpg'>";
    // The page is both the markup that is read and the one that is rewritten. This works because
    // Walk has finished parsing before the helper changes it.
    Walk(page, 0, &page);
    EXPECT_EQ(page,
              L"<img src=\"http://www.a.com/d/1.jpg\"><p>1.jpg and 11.jpg</p><IMG "
              L"SRC=\"http://www.a.com/d/1.jpg\"><img src='http://www.a.com/d/11.jpg'>")
        << "an unquoted value is written back quoted";
}

// A value the parser reads otherwise than it is written (closing line breaks cut) is still
// rewritten in the kept markup.
TEST_F(FieldAttTest, AValueReadWithoutItsClosingLineBreaksIsRewritten) {
    struct Case {
        const wchar_t *page, *expected;
    };
    // The parser reads "f.zip\r\n" as "f.zip", so a search for the value as read, with its closing
    // quote, would miss it. The new address replaces the whole written value, line breaks
    // included, while breaks outside the quotes, such as the one between img and src, stay.
    const Case cases[] = {
        {L"<p><a href=\"f.zip\r\n\">z</a></p>", L"<p><a href=\"http://www.a.com/d/f.zip\">z</a></p>"},
        {L"<p>\r\n<img\r\nsrc=\"1.jpg\r\n\"></p>", L"<p>\r\n<img\r\nsrc=\"http://www.a.com/d/1.jpg\"></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.page).ToUtf8().GetString());
        CString page = c.page;
        Walk(page, 0, &page);
        EXPECT_EQ(page.str(), std::wstring(c.expected));
    }
}

TEST(SpiderPageTextTest, CenterElement) {
    COXParserElement aligned(nullptr, L"p", L"");
    aligned.AddAttribute(L"align", L"left");
    COXParserElement styled(nullptr, L"p", L"");
    styled.AddAttribute(L"style", L"color:red;");
    COXParserElement restyled(nullptr, L"p", L"");
    restyled.AddAttribute(L"style", L"color:red; TEXT-ALIGN:left;");
    COXParserElement bare(nullptr, L"p", L"");
    // An existing align attribute is set to center. Otherwise the style is used: its text-align is
    // replaced whatever its case, or one is added at the end, or a new style is made. The rest of
    // a style, such as "color:red;", must survive.
    for (COXParserElement* element : {&aligned, &styled, &restyled, &bare})
        EXPECT_EQ(SpiderKParser::CenterElement(element), 1);
    EXPECT_EQ(aligned.AttributeValue(L"align"), L"center");
    EXPECT_EQ(styled.AttributeValue(L"style"), L"color:red;text-align:center;");
    EXPECT_EQ(restyled.AttributeValue(L"style"), L"color:red; text-align:center;");
    EXPECT_EQ(bare.AttributeValue(L"style"), L"text-align:center;");
    // A null element is accepted and reported with 0, so a caller need not test for it first.
    EXPECT_EQ(SpiderKParser::CenterElement(nullptr), 0);
}

// A recogniser that answers the blocks a test gives for each page text.
std::map<CString, SpiderKParser::_tagTextBlock> g_articles;

class FakeTextParser : public SpiderKParser::COXTextParser {
public:
    int ParseArticle(const CString& page, const CString&, const CString& url,
                     const CString& headers) override {
        Parse(page, url, headers);
        // The page text itself is the key, so a test has to register exactly the markup it later
        // hands to the helper.
        auto found = g_articles.find(page);
        // For an unknown page the block is reset, so that no values from an earlier page remain
        // beside the failure result.
        m_TextBlock = found == g_articles.end() ? SpiderKParser::_tagTextBlock() : found->second;
        return found != g_articles.end();
    }
};

class RecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory outlives a single test, so the one replaced here is kept and put back in
        // TearDown; otherwise later tests would get the fake recogniser.
        m_previous = SpiderKParser::SetTextParserFactory(
            []() -> SpiderKParser::COXTextParser* { return new FakeTextParser; });
        site->SetExtractAttFileParam(L"jpg;gif;");
        // This mark goes between the bodies of joined pages and shows up in the expected contents
        // below.
        site->SetNextPageCharacter(L"[page]");
        item.m_strURL = L"http://www.a.com/d/1.htm";
        item.m_strTitle = L"Link title";
        // The context holds only pointers to the fixture's members, so a test can change html,
        // values or nextPages after this and the helper sees the change.
        context.m_pURLItem = &item;
        context.m_pHtml = &html;
        context.m_pRegValues = &values;
        context.m_pRegAttachments = &attachments;
        context.m_pParserMemory = &memory;
        context.m_pNextPages = &nextPages;
        context.m_pPageText = &pageText;
        context.m_pPageTextMode = &pageTextMode;
    }
    void TearDown() override {
        SpiderKParser::SetTextParserFactory(m_previous);
        // The fallback is set for the helper as a whole and not for one site, so it is switched
        // off here lest a later test that expects a failure gets a filled record.
        COvSpiderHelper::EnableAutoRegFaileUseHtml(0, 0);
        g_articles.clear();
    }

    SiteRule site{new SpiderObjects::CWebSpiderSiteInfo};
    CURLItem item;
    CString html = L"<html><body><p>Page <a href=\"x\">one</a></p></body></html>";
    COXObject values;
    CSysAttachmentArray attachments;
    SpiderKParser::COXParserMemory memory;
    COXURLArray nextPages;
    CString pageText;
    int pageTextMode = -1;
    COXExtractContext context;

private:
    SpiderKParser::TextParserFactory m_previous = nullptr;
};

TEST_F(RecognitionTest, SuccessWritesValuesAttachmentsAndJoinedPages) {
    // The first page has no author on purpose; it can only be filled from the second page.
    SpiderKParser::_tagTextBlock first;
    first.strTitle = L"Title";
    first.strSource = L"Source";
    first.strPubDate = L"2012-03-05";
    first.strBodyHtml =
        L"<div><p>one</p><p><img src=\"big.jpg\" width=\"400\" height=\"400\"></p>"
        L"<img src=\"small.jpg\" width=\"50\"><img src=\"x.gif\"></div>";
    first.strKeywords = L"kw";
    first.strDescription = L"abstract";
    g_articles[html] = first;
    SpiderKParser::_tagTextBlock second;
    second.strTitle = L"Title";
    second.strAuthor = L"Author two";
    // This source differs from the first page's and must lose: a value already found is not
    // replaced by one from a following page.
    second.strSource = L"Other source";
    second.strBodyHtml = L"<p>two</p>";
    g_articles[L"<html>page two</html>"] = second;
    // The following page carries its markup with it, and that text is what the fake recogniser is
    // asked for.
    COXURL next(L"http://www.a.com/d/2.htm", L"2");
    next.m_strHtml = L"<html>page two</html>";
    nextPages.AddURL(next);
    // An older value is put in first to show that a recognised one replaces it.
    values.SetAt(L"TEXTKEYWORDS", L"old");

    ASSERT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 1), 1);
    CString value;
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"TEXTTITLE", L"Title"},        {L"TEXTAUTHOR", L"Author two"}, {L"TEXTSOURCE", L"Source"},
        {L"TEXTPUBDATE", L"2012-03-05"}, {L"TEXTKEYWORDS", L"kw"},       {L"TEXTABSTRACT", L"abstract"},
    };
    for (const auto& [key, text] : expected) {
        ASSERT_TRUE(values.Lookup(key, value)) << CString(key).ToUtf8();
        EXPECT_EQ(value, text);
    }
    ASSERT_TRUE(values.Lookup(L"TEXTCONTENT", value));
    // The wrapping DIV is skipped, the small and gif pictures dropped, the big one made absolute.
    EXPECT_EQ(value,
              L"<p>\r\none\r\n</p>\r\n<p>\r\n<img src=\"http://www.a.com/d/big.jpg\" width=\"400\" "
              L"height=\"400\">\r\n</p>\r\n[page]<p>\r\ntwo");
    // Only the picture that stayed in the body becomes an attachment; the small one and the gif
    // must not be listed either.
    ASSERT_EQ(attachments.GetSize(), 1);
    EXPECT_EQ(attachments[0]->GetSavePath(), L"http://www.a.com/d/big.jpg");
    EXPECT_EQ(attachments[0]->GetInnerField(), 1);
}

// A site that ignores the page number of its "?page=2" links serves the article again: the
// record held its body once for each numbered page. A following page whose body repeats one
// already joined adds nothing; one without an article still adds its separator.
TEST_F(RecognitionTest, AFollowingPageThatRepeatsABodyIsJoinedOnce) {
    SpiderKParser::_tagTextBlock article;
    article.strTitle = L"Title";
    article.strBodyHtml = L"<p>one</p>";
    g_articles[html] = article;
    // The copy keeps the title, so the two articles differ only in their bodies, and the body
    // alone has to tell a repeat from a new page.
    SpiderKParser::_tagTextBlock two = article;
    two.strBodyHtml = L"<p>two</p>";
    g_articles[L"<html>page two</html>"] = two;
    // The first page repeats the article's body and adds nothing, the second adds "[page]" and its
    // text, the third repeats the second, and the last has no article and adds only "[page]". This
    // gives one, two and a closing separator.
    const std::pair<const wchar_t*, CString> pages[] = {
        {L"http://www.a.com/d/1.htm?page=2", html},
        {L"http://www.a.com/d/2.htm", L"<html>page two</html>"},
        {L"http://www.a.com/d/2.htm?page=3", L"<html>page two</html>"},
        {L"http://www.a.com/d/4.htm", L"<html>no article</html>"},
    };
    for (const auto& [url, text] : pages) {
        COXURL next(url, L"next");
        next.m_strHtml = text;
        nextPages.AddURL(next);
    }
    ASSERT_EQ(COvSpiderHelper::DoParseHtmlTextFromHtml(site.get(), &context, 1), 1);
    CString value;
    ASSERT_TRUE(values.Lookup(L"TEXTCONTENT", value));
    EXPECT_EQ(value, L"<p>\r\none[page]<p>\r\ntwo[page]");
}

// An article needs both a title and a body. Each half is tried alone, and through both entry
// points, as neither may leave a partly filled record.
TEST_F(RecognitionTest, NoTitleOrNoBodyWritesNothing) {
    SpiderKParser::_tagTextBlock block;
    block.strTitle = L"Title";
    g_articles[html] = block;
    EXPECT_EQ(COvSpiderHelper::DoParseHtmlTextFromHtml(site.get(), &context, 1), 0);
    block.strTitle = L"";
    block.strBodyHtml = L"<p>body</p>";
    g_articles[html] = block;
    EXPECT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 1), 0);
    // One check at the end covers both calls, since nothing clears the values between them.
    EXPECT_EQ(values.GetCount(), 0);
}

// No article is registered here, so recognition fails for every row and the result depends on the
// fallback option alone.
TEST_F(RecognitionTest, Fallback) {
    struct Case {
        const char* name;
        int use;
        int what;
        int expected;
        CString body;
    };
    // Choice 9 stores the markup, 10 its text and 11 its text without links, which keeps the blank
    // before the link: "Page ". Any other choice, or the option switched off, stores nothing and
    // the call fails.
    const Case cases[] = {
        {"page html", 1, 9, 1, html},
        {"page text", 1, 10, 1, L"Page one"},
        {"page text without links", 1, 11, 1, L"Page "},
        {"other choice", 1, 5, 0, L""},
        {"option off", 0, 9, 0, L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The values and the cached page text are emptied for each row, so that no row can pass on
        // what the one before it left.
        values.RemoveAll();
        pageText.Empty();
        COvSpiderHelper::EnableAutoRegFaileUseHtml(row.use, row.what);
        EXPECT_EQ(COvSpiderHelper::DoAutoRegWebPageHtml(site.get(), &context, 1), row.expected);
        CString value;
        if (!row.expected) {
            EXPECT_EQ(values.GetCount(), 0);
            continue;
        }
        ASSERT_TRUE(values.Lookup(L"TEXTCONTENT", value));
        EXPECT_EQ(value, row.body);
        ASSERT_TRUE(values.Lookup(L"TEXTTITLE", value));
        // The page gave no title, so the text of the link that led to it is used.
        EXPECT_EQ(value, L"Link title");
        // The author is written as an empty value and is not left out, so the lookup succeeds even
        // though nothing was recognised.
        ASSERT_TRUE(values.Lookup(L"TEXTAUTHOR", value));
        EXPECT_EQ(value, L"");
    }
    EXPECT_EQ(attachments.GetSize(), 0);
}

}  // namespace
