// The link-only parser: link titles, addresses, next-page links and the link-title tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXURLParser.h"

namespace {

// The defaulted comparison covers address, title and kind, so whole vectors can be compared, order
// included.
struct Link {
    std::wstring url, title;
    int kind;
    bool operator==(const Link&) const = default;
};

// Copies the texts out of the list, so the result stays usable whatever happens to the list or its
// parser later.
std::vector<Link> Links(const COXURLArray& list) {
    std::vector<Link> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.push_back(
            {list.GetAt(i)->m_strURL.str(), list.GetAt(i)->m_strTitle.str(), list.GetAt(i)->m_nLinkKind});
    return out;
}

// COXLinkList::Link is read here for address and title alone, so kind is set to 0. A test that
// compares this with the COXURLArray form has to zero the kinds there first.
std::vector<Link> Links(const COXLinkList& list) {
    std::vector<Link> out;
    COXLinkList::Link link;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        list.GetAt(i, link);
        out.push_back({link.url.str(), link.title.str(), 0});
    }
    return out;
}

// GoogleTest finds this function by the argument's type when a comparison fails. The wide address
// is turned into UTF-8 because the stream is narrow.
void PrintTo(const Link& link, std::ostream* os) {
    *os << CString(link.url).ToUtf8().GetString() << " kind " << link.kind;
}

constexpr wchar_t kPageUrl[] = L"http://www.example.com/list/1.htm";

}  // namespace

// Of the six anchors written here, three are listed: the mail link, the bare "#" and the one
// inside the script text are left out. A title joins the text of nested elements but loses the
// blank that stands between two of them, so the first reads "Hello bigworld". A comment ends the
// title, which is why the second is "before" without "after".
TEST(OXURLParserTest, LinkTitlesAndAddresses) {
    const wchar_t* page =
        L"<p>intro</p><a href=\"a.htm\">Hello <b>big</b> <span>world</span></a>"
        L"<a href=\"b.htm\">before<!-- note -->after</a>"
        L"<a href=\"/p?a=1&#38;b=2&amp;c=3\">query</a>"
        L"<a href=\"mailto:x@example.com\">mail</a><a href=\"#\">top</a>"
        L"<script>document.write('<a href=\"s.htm\">s</a>')</script>";
    // Taking the links gives the same list and frees the tree as it goes.
    const struct {
        const char* name;
        bool take;
    } rows[] = {{"read", false}, {"taken", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXURLParser parser;
        ASSERT_EQ(parser.Parse(page, kPageUrl, L""), 1);
        COXURLArray list;
        EXPECT_EQ(row.take ? parser.TakeHtmlUrlLink(list) : parser.GetHtmlUrlLink(list), 3);
        EXPECT_EQ(Links(list), (std::vector<Link>{
                                   {L"http://www.example.com/list/a.htm", L"Hello bigworld", 0},
                                   {L"http://www.example.com/list/b.htm", L"before", 0},
                                   {L"http://www.example.com/p?a=1&b=2&c=3", L"query", 0},
                               }));
        // Reading leaves the tree in place, while taking must leave the root without children; the
        // comparison with row.take checks both directions.
        EXPECT_EQ(parser.Root()->NumObjects() == 0, row.take);
        // The .txt ending of the page address is enough to make Parse return 0, though the text is
        // the same one that parsed before.
        EXPECT_EQ(parser.Parse(page, L"http://www.example.com/a.txt", L""), 0);
    }
}

TEST(OXURLParserTest, TakenLinksKeepTheTitleOfALaterDuplicate) {
    // The first of two equal links has no text: the list takes the second one's, though the
    // first element is freed before the second is read.
    COXURLParser parser;
    ASSERT_EQ(parser.Parse(L"<a href=\"a.htm\"></a><a href=\"b.htm\">b</a><a href=\"A.htm\">named</a>",
                           kPageUrl, L""),
              1);
    COXURLArray list;
    // Addresses are compared without regard to letter case, so "a.htm" and "A.htm" are one link.
    // It keeps the first one's place and spelling and gains the title "named", which leaves two
    // links from three anchors.
    EXPECT_EQ(parser.TakeHtmlUrlLink(list), 2);
    EXPECT_EQ(Links(list), (std::vector<Link>{
                               {L"http://www.example.com/list/a.htm", L"named", 0},
                               {L"http://www.example.com/list/b.htm", L"b", 0},
                           }));
}

TEST(OXURLParserTest, EveryLinkTextIsTestedBeforeLinksOfOneAddressMerge) {
    // A pager's next word leads where the next number does: the listed link keeps the number,
    // yet the word is found, after either parse.
    const wchar_t* page = L"<a href=\"2\">2</a> <a href=\"3\">3</a> <a href=\"2\">下一页</a>";
    // The predicate receives the title of a link and decides by itself what counts as a match; the
    // parser just reports whether some title passed.
    const auto isNextWord = [](const CString& title) { return title == L"下一页"; };
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "ParseLinks" : "Parse");
        COXURLParser parser;
        ASSERT_EQ(kept ? parser.ParseLinks(page, kPageUrl, L"") : parser.Parse(page, kPageUrl, L""), 1);
        EXPECT_TRUE(parser.HasLinkTitle(isNextWord));
        // No anchor has the text "4", so a predicate that matches nothing must give false after
        // both kinds of parse.
        EXPECT_FALSE(parser.HasLinkTitle([](const CString& title) { return title == L"4"; }));
        COXLinkList list;
        // Taking comes after the title tests because it uses up the parser's links, and after
        // Parse it empties the tree as well.
        parser.TakeHtmlUrlLink(list);
        EXPECT_EQ(Links(list), (std::vector<Link>{
                                   {L"http://www.example.com/list/2", L"2", 0},
                                   {L"http://www.example.com/list/3", L"3", 0},
                               }));
    }
}

TEST(OXURLParserTest, LinksKeptWhileParsingAreTheLinksOfTheTree) {
    // ParseLinks reads each link when the next one starts and frees it: the same links, titles
    // and order as the tree gives, whatever ends an anchor, and a BASE met after some links
    // still counts for all of them.
    const struct {
        const char* name;
        const wchar_t* page;
    } rows[] = {
        {"closed, nested and entity texts",
         L"<a href='a.htm'>Hello <b>big</b> <span>world</span></a><a href=\"/p?a=1&#38;b=2&amp;c=3\">"
         L"x &amp; y</a>"},
        {"unclosed anchors, each ended by the next",
         L"<a href=a.htm>one<a href=b.htm>two<p>more<a href=c.htm>"},
        {"anchors ended by a comment or a declaration",
         L"<a href=a.htm>before<!-- note -->after</a><a href=b.htm>b<!DOCTYPE x>c</a>"},
        {"no links, mail and script links left out",
         L"<a href=''>empty</a><a href='#'>top</a><a>none</a><a href='mailto:x@example.com'>m</a>"
         L"<a href='javascript:go()'>j</a><script>document.write('<a href=s.htm>s</a>')</script>"
         L"<a href='kept.htm'>kept</a>"},
        {"a later duplicate's title", L"<a href='a.htm'></a><a href='b.htm'>b</a><a href='A.htm'>named</a>"},
        {"a base after the first link",
         L"<a href='a.htm'>a</a><base href='http://other.test/dir/'><a href='b.htm'>b</a>"},
        {"an anchor cut by the end of the text", L"<a href='a.htm'>a</a><a href='b.htm'>no end"},
        {"no anchors at all", L"<p>text only</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXURLParser tree;
        // The links read from a full tree are the reference; the ParseLinks results below are
        // measured against them rather than against texts written out by hand.
        ASSERT_EQ(tree.Parse(row.page, kPageUrl, L""), 1);
        COXURLArray expected;
        tree.GetHtmlUrlLink(expected);

        COXURLParser kept;
        ASSERT_EQ(kept.ParseLinks(row.page, kPageUrl, L""), 1);
        // ParseLinks leaves no elements under the root, so the links that follow must come from
        // what was kept during the parse.
        EXPECT_EQ(kept.Root()->NumObjects(), 0);
        COXURLArray again;
        // Reading the kept links must not use them up, since the take below expects the same
        // number again.
        EXPECT_EQ(kept.GetHtmlUrlLink(again), expected.GetSize());
        EXPECT_EQ(Links(again), Links(expected));
        COXLinkList list;
        EXPECT_EQ(kept.TakeHtmlUrlLink(list), expected.GetSize());
        std::vector<Link> want = Links(expected);
        // The link list carries no kind, so the kinds from the tree are cleared before the two are
        // compared.
        for (Link& link : want)
            link.kind = 0;
        EXPECT_EQ(Links(list), want);
        COXLinkList none;  // taken once
        // The first take moved the kept links out, so a second one finds nothing and returns 0.
        EXPECT_EQ(kept.TakeHtmlUrlLink(none), 0);
    }
}

TEST(OXURLParserTest, KeptLinksFollowTheParse) {
    // One parser runs through the blocks below, so anything a parse leaves behind would show up in
    // the next block.
    COXURLParser parser;
    {
        // Six openings pass the limit; the seventh attribute fails the parse after two links
        // were kept.
        SCOPED_TRACE("a text over the element limit keeps no link");
        parser.SetMaxElements(6);
        EXPECT_EQ(
            parser.ParseLinks(L"<a href=a.htm>a</a><a href=b.htm>b</a><a href=c.htm x=1 y=2 z=3 w=4>c</a>",
                              kPageUrl, L""),
            0);
        // The 0 from ParseLinks does not tell the cause, as a plain-text page gives 0 too; this
        // flag does.
        EXPECT_EQ(parser.IsOverElementLimit(), 1);
        COXLinkList list;
        EXPECT_EQ(parser.TakeHtmlUrlLink(list), 0);
        // The limit belongs to the parser and outlasts a parse, so it is put back before the next
        // blocks reuse the object.
        parser.SetMaxElements(COXParser::GetDefaultMaxElements());
    }
    {
        SCOPED_TRACE("a plain parse forgets the links kept before");
        // These links are deliberately not taken. If Parse did not drop them, the take below would
        // return a.htm as well as, or instead of, b.htm.
        ASSERT_EQ(parser.ParseLinks(L"<a href=a.htm>a</a>", kPageUrl, L""), 1);
        ASSERT_EQ(parser.Parse(L"<a href=b.htm>b</a>", kPageUrl, L""), 1);
        COXLinkList list;
        EXPECT_EQ(parser.TakeHtmlUrlLink(list), 1);
        EXPECT_EQ(Links(list), (std::vector<Link>{{L"http://www.example.com/list/b.htm", L"b", 0}}));
    }
    {
        SCOPED_TRACE("a plain-text page");
        EXPECT_EQ(parser.ParseLinks(L"<a href=a.htm>a</a>", L"http://www.example.com/a.txt", L""), 0);
        COXLinkList list;
        // A refused page must give no links, neither its own nor one from an earlier parse.
        EXPECT_EQ(parser.TakeHtmlUrlLink(list), 0);
    }
}

TEST(OXURLParserTest, NextPageLinks) {
    const wchar_t* page =
        L"<a href=\"1.htm\">2</a>"  // the page itself, as an address: never a next-page link
        L"<a href=\"3.htm\">3</a><a href=\"2.htm\">2</a><a href=\"3b.htm\">3</a><a href=\"4.htm\">[4]</a>"
        L"<a href=\"next.htm\">\u4E0B\u4E00\u9875</a><a href=\"p.htm\">\u9875</a>";
    COXURLParser parser;
    ASSERT_EQ(parser.Parse(page, kPageUrl, L""), 1);
    struct Row {
        const char* name;
        // Selects what GetHtmlNextPageURL looks for. It is not the kind stored in the found links,
        // where 2 marks a next-page word and 1 a page number.
        int kind;
        int result;
        std::vector<Link> links;
    };
    // For kind 1 the anchors are met as 3, 2, 3, [4]. Sorting puts 2 first, the second 3 (3b.htm)
    // is dropped in favour of 3.htm, and the bracketed 4 is not listed. With kind 0 the word 下一页
    // is found, so the numbers are not returned at all. The lone 页 counts for neither.
    const Row rows[] = {
        {"kind 0: the next-page word wins",
         0,
         1,
         {{L"http://www.example.com/list/next.htm", L"\u4E0B\u4E00\u9875", 2}}},
        {"kind 1: page numbers ascending, one per number",
         1,
         1,
         {{L"http://www.example.com/list/2.htm", L"2", 1}, {L"http://www.example.com/list/3.htm", L"3", 1}}},
        {"kind 2: the next-page word only",
         2,
         1,
         {{L"http://www.example.com/list/next.htm", L"\u4E0B\u4E00\u9875", 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXURLArray list;
        // The three rows query the same parsed page, so a search must leave the tree as it was.
        EXPECT_EQ(parser.GetHtmlNextPageURL(row.kind, list), row.result);
        EXPECT_EQ(Links(list), row.links);
    }
    // A second Parse replaces the page. Neither "more" nor a number in brackets gives a next-page
    // link, so the result is 0 and the list stays empty.
    ASSERT_EQ(parser.Parse(L"<a href=\"x.htm\">more</a><a href=\"y.htm\">[2]</a>", kPageUrl, L""), 1);
    COXURLArray none;
    EXPECT_EQ(parser.GetHtmlNextPageURL(0, none), 0);
    EXPECT_EQ(none.GetSize(), 0);
}

// Page links written as a query alone ("?page=2") used to lose the script's name and point to
// the folder, and a link with a fragment to the page itself was not seen as the page.
TEST(OXURLParserTest, QueryOnlyPageLinksKeepTheScript) {
    const wchar_t* page =
        L"<a href=\"?page=1#top\">1</a><a href=\"?page=2\">2</a>"
        L"<a href=\"list.php?page=3#list\">3</a>";
    COXURLParser parser;
    // The page's own query matters here: "?page=1#top" resolves to exactly this address once its
    // fragment is dropped, so it is left out. "?page=2" replaces the query and keeps /a/list.php.
    ASSERT_EQ(parser.Parse(page, L"http://www.example.com/a/list.php?page=1", L""), 1);
    COXURLArray list;
    EXPECT_EQ(parser.GetHtmlNextPageURL(1, list), 1);
    EXPECT_EQ(Links(list), (std::vector<Link>{
                               {L"http://www.example.com/a/list.php?page=2", L"2", 1},
                               {L"http://www.example.com/a/list.php?page=3", L"3", 1},
                           }));
}

TEST(OXURLParserTest, TitlePredicates) {
    struct Row {
        const wchar_t* title;
        // A valid title contains a letter of some script, so "2a" is valid and "2" is not. A
        // digital one is a number from 2 to 19, bare or in brackets: 1 and 20 lie just outside the
        // range. A next-page word is also a valid title, so those two flags can both be set.
        int valid, digital, next;
    };
    const Row rows[] = {
        {L"", 0, 0, 0},
        {L"2", 0, 1, 0},
        {L"[3]", 0, 1, 0},
        {L"19", 0, 1, 0},
        {L"\uFF17", 0, 1, 0},  // full-width 7
        {L"1", 0, 0, 0},
        {L"20", 0, 0, 0},
        {L"123", 0, 0, 0},
        {L"2a", 1, 0, 0},
        {L"Next", 1, 0, 0},
        {L"\u7B2C3\u9875", 1, 0, 0},       // 第3页: letters around the number
        {L"\u4E0B\u4E00\u9875", 1, 0, 1},  // 下一页
        {L"[\u4E0B\u9875]", 1, 0, 1},      // 下页
        {L"\u9875", 1, 0, 0},              // 页 alone is no next-page word
        {L";", 0, 0, 0},
        {L"\u00BB \u2192", 0, 0, 0},              // arrows and quotes are no letters
        {L"\u0421\u043B\u0435\u0434.", 1, 0, 0},  // Cyrillic
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(CString(row.title).ToUtf8().GetString()));
        EXPECT_EQ(COXHtmlParser::IsValidURLTitle(row.title), row.valid);
        EXPECT_EQ(COXHtmlParser::IsDigitalNextPageURLTitle(row.title), row.digital);
        EXPECT_EQ(COXHtmlParser::IsContinueNextPageURLTitle(row.title), row.next);
    }
    // Null is accepted and gives the same answer as an empty title.
    EXPECT_EQ(COXHtmlParser::IsValidURLTitle(nullptr), 0);
}
