// An article's lead paragraph stays in the body where a piece of it reads like the title: a bold
// name in its first sentence, a sentence naming the site the page's title names, or a list item
// further down that shares the title's words while the lead's sentences are split by links. The
// fixtures are cut from pages of the shared corpora (an encyclopedia entry, a site's colophon,
// a blog post and a car site's story of readability-pages and articles-en; news stories with a
// lead picture made after them).
#include <gtest/gtest.h>

#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"

using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;

namespace {

// The article's further paragraphs: long against its lead, as on the pages.
CString Tail() {
    static const wchar_t* const kSentences[] = {
        L"The first part of the work was done in a small room with two desks and a shelf of old books.",
        L"Over the following years the method was taken up by others, who changed it to suit their needs.",
        L"Several of those changes were later folded back into the original, and are described below.",
        L"The most common objection is that the approach is slow, which measurement does not bear out.",
        L"A second objection concerns its cost, which has fallen steadily as the tools have matured.",
        L"What follows is a short account of each part, with the reasons that lie behind the choices made.",
    };
    CString tail;
    for (int i = 0; i < 10; ++i) {
        tail += L"<p>";
        for (int j = 0; j < 3; ++j) {
            tail += kSentences[(i + j) % 6];
            tail += L" ";
        }
        tail += L"</p>";
    }
    return tail;
}

const wchar_t kMoreParagraphs[] =
    L"<p>Hermitian matrices can be understood as the complex extension of real symmetric matrices, and "
    L"they appear throughout the theory of operators, in quantum mechanics and in signal processing.</p>"
    L"<p>The entries on the main diagonal of any Hermitian matrix are real, because they have to be equal to "
    L"their complex conjugate. Only the main diagonal entries are necessarily real.</p>"
    L"<p>Well-known families of Hermitian matrices include the Pauli matrices, the Gell-Mann matrices and "
    L"their generalizations, which are used throughout theoretical physics.</p>";

// An encyclopedia entry: the heading (ended by the markup's indentation, headingEnd), the site's
// lines and jump links, then a lead whose first sentence names the title in bold.
CString Entry(const wchar_t* headingEnd) {
    return CString(
               L"<html><head><title>Hermitian matrix - Wikipedia</title></head><body>"
               L"<div id=\"content\"><h1 id=\"firstHeading\">\n            Hermitian matrix") +
           headingEnd +
           L"</h1><div id=\"bodyContent\" class=\"mw-body-content\">"
           L"<div id=\"siteSub\">From Wikipedia, the free encyclopedia</div>"
           L"<a class=\"mw-jump-link\" href=\"#mw-head\">Jump to navigation</a> "
           L"<a class=\"mw-jump-link\" href=\"#p-search\">Jump to search</a>"
           L"<div id=\"mw-content-text\" class=\"mw-content-ltr\"><div class=\"mw-parser-output\">"
           L"<p>In mathematics, a <b>Hermitian matrix</b> (or <b>self-adjoint matrix</b>) is a "
           L"<a href=\"/wiki/Complex_number\">complex</a> <a href=\"/wiki/Square_matrix\">square matrix</a> "
           L"that is equal to its own <a href=\"/wiki/Conjugate_transpose\">conjugate "
           L"transpose</a>\x2014that "
           L"is, the element in the <i>i</i>-th row and <i>j</i>-th column is equal to the "
           L"<a href=\"/wiki/Complex_conjugate\">complex conjugate</a> of the element in the <i>j</i>-th "
           L"row and <i>i</i>-th column, for all indices <i>i</i> and <i>j</i>:</p>" +
           kMoreParagraphs + Tail() + L"</div></div></div></div></body></html>";
}

// Its heading read as a paragraph (the indentation's blanks counted as words), and read as the
// title.
CString EntryPage() {
    return Entry(L"\n                                        ");
}

CString HeadedEntryPage() {
    return Entry(L"\n        ");
}

// A site's colophon: a heading unlike the page's title, the lead naming the site, and a later
// paragraph that opens with the site's name before a link.
CString ColophonPage() {
    return CString(
               L"<html><head><title>Daring Fireball: Colophon</title></head><body>"
               L"<div id=\"Sidebar\"><ul><li><a href=\"/archive/\">Archive</a></li>"
               L"<li><a href=\"/contact/\">Contact</a></li><li><a href=\"/feeds/\">RSS "
               L"Feed</a></li></ul></div>"
               L"<div id=\"Main\"><div class=\"article\"><h1>About This Site</h1>"
               L"<p>Daring Fireball is written and produced by John Gruber. It has been published since the "
               L"summer of 2002, from a small office with a good view.</p>"
               L"<h2>Server Software</h2>"
               L"<p>The Daring Fireball website is hosted by <a href=\"http://joyent.com/\">Joyent</a>.</p>"
               L"<p>Articles and links are published through <a href=\"http://movabletype.org/\">Movable "
               L"Type</a>. "
               L"In addition to my own plug-ins, the site uses several excellent plug-ins, which I "
               L"recommend.</p>"
               L"<p>Stats are tracked using <a href=\"http://haveamint.com/\">Mint</a>. Additional web "
               L"nerdery, "
               L"including the membership system, is fueled by Perl, PHP, and MySQL.</p>"
               L"<h2>Web Standards</h2>"
               L"<p>Web standards are important, and the site adheres to them. Its markup should validate, "
               L"and "
               L"its layout is constructed using style sheets rather than tables.</p>") +
           Tail() + L"</div></div></body></html>";
}

// A blog post whose heading differs from the page's title: the lead's sentences are cut by links
// and emphasis, and a list item after them shares words with the title.
CString PostPage() {
    return CString(
               L"<html><head><title>Business Focus: Do You Have What It Takes to Build a Business "
               L"Online?</title>"
               L"</head><body><div class=\"site-nav\"><a href=\"/\">Home</a> <a href=\"/blog\">Blog</a> "
               L"<a href=\"/about\">About</a></div><div class=\"post\">"
               L"<h1>Business Focus: It's Why Some People Triumph Online and Others Never Make It</h1>"
               L"<div class=\"post-content\">"
               L"<p>Business focus is why some people are able to <a href=\"/roadmap\">build the online "
               L"business "
               L"they dream of</a> while others <em>think</em> about it, but never actually <em>create</em> "
               L"it?</p>"
               L"<p>And why is it that some people are able to <a href=\"/presence\">build an online "
               L"presence</a> "
               L"but never get it to the level where they can live off the revenue it creates?</p>"
               L"<p>Today, we are going to talk about why this matters, and how you "
               L"can get more of it, starting <a href=\"/quiz\">with a short quiz</a> of your own habits.</p>"
               L"<p>Because once you understand my approach:</p>"
               L"<ul><li>You'll recognize you don't have to master everything about online business all at "
               L"once</li>"
               L"<li>Your to-do list will shrink to a quarter of its current size</li></ul>"
               L"<p>Get ready to start enjoying the process of building your business, maybe for the first "
               L"time "
               L"ever. You will see results sooner than you think, and with far less frustration.</p>"
               L"<p>If you are trying to build an online business because you have deep expertise on a "
               L"specific "
               L"topic, but you are on hold because you feel overwhelmed, this lesson is for you.</p>"
               L"<p>Focus is a habit, not a talent. It grows when you decide what you will not do, and when "
               L"you "
               L"stop reading advice that does not fit the business you are building this year.</p>") +
           Tail() + L"</div></div></body></html>";
}

// A car site's story: its left column (named a sidebar) holds the heading, the author's portrait
// and a box of other stories' tiles (each with a picture, too long a box to be furniture by its
// links); the article's text stands beside it.
CString TilesPage() {
    static const wchar_t* const kTiles[] = {L"Turbocharged sedan unleashed at the autumn show",
                                            L"Elite nicknames: the story behind the names",
                                            L"The northern driving experience, revisited",
                                            L"On track with the compact sedan and its rival",
                                            L"The small crossover gets a sharper face for 2020",
                                            L"First drive: the hybrid hatchback in the city",
                                            L"Ten years of the roadster, and what comes next",
                                            L"The pickup that wants to be a family car",
                                            L"Why the wagon still sells in the mountains",
                                            L"A week with the electric city car in winter",
                                            L"The luxury coupe loses its roof for the summer",
                                            L"Inside the factory that builds the new engine"};
    CString tiles;
    for (const wchar_t* tile : kTiles) {
        tiles += CString(
                     L"<div class=\"row-content\"><div class=\"row-image\"><a href=\"/news/tile.html\"><img "
                     L"src=\"/images/tile.jpg\"></a></div><div class=\"row-desc\"><label>AUTO NEWS</label>"
                     L"<a href=\"/news/tile.html\"><h5>") +
                 tile + L"</h5></a><p class=\"row-info\">November 16, 2016</p></div></div>";
    }
    return CString(
               L"<html><head><title>Next-generation sedan makes global debut</title></head><body>"
               L"<div class=\"post-content\"><div id=\"sidebar\" class=\"sidebar\">"
               L"<h1>Next-generation sedan makes global debut</h1>"
               L"<div class=\"author-box\"><img src=\"/authors/jose.jpg\"><a class=\"view-more\" "
               L"href=\"/author/jose.html\">View More Articles</a></div>"
               L"<div id=\"sideleft\"><label>MORE STORIES LIKE THIS ONE</label>") +
           tiles +
           L"</div></div><div id=\"article\" class=\"article\"><p>The new sedan was shown at the show on "
           L"Wednesday, larger "
           L"and lighter than the model it replaces, with a new engine and a cabin of better materials.</p>" +
           Tail() + L"</div></div></body></html>";
}

// A news story: its heading, a lead picture in a wrapper of its own, then a line the scored
// blocks leave out (a standfirst, key points) before the body's paragraphs.
CString HeroPage(const wchar_t* picture, const wchar_t* standfirst) {
    return CString(
               L"<html><head><title>Council approves new bicycle lanes</title></head><body>"
               L"<div class=\"story\"><h1>Council approves new bicycle lanes</h1><div class=\"hero\">") +
           picture + L"</div>" + standfirst +
           L"<div class=\"body\"><p>The city council approved on Tuesday a plan that adds forty kilometres "
           L"of "
           L"protected bicycle lanes, paid for by the regional transport fund, over the next three "
           L"years.</p>" +
           Tail() + L"</div></div></body></html>";
}

CString HeroDekPage() {
    return HeroPage(L"<img src=\"/img/lanes.jpg\" width=\"800\" height=\"450\">",
                    L"<h2>The network grows by forty kilometres over three years</h2>");
}

CString HeroKeyPointsPage() {
    return HeroPage(
        L"<img src=\"/img/lanes.jpg\" width=\"800\" height=\"450\">",
        L"<ul class=\"key-points\"><li>Forty kilometres of lanes by 2027</li><li>The regional fund "
        L"pays for most of the work</li><li>Shops on Main Street fear losing parking</li></ul>");
}

// A picture without sizes counts as a big one.
CString HeroIntroPage() {
    return HeroPage(L"<img src=\"/img/lanes.jpg\">",
                    L"<div class=\"intro\">Updated: the vote was twelve to three</div>");
}

// A picture in a block of its own, then a lead figure with its caption.
CString PortraitFigurePage() {
    return HeroPage(L"<img src=\"/authors/jane.jpg\">",
                    L"<figure><img src=\"/img/lanes.jpg\" width=\"800\" height=\"450\"><figcaption>The "
                    L"new lane on Main Street in the spring</figcaption></figure>");
}

// The same story without a lead picture: the standfirst under the heading (a news site's div of
// class "intro", a magazine's h2 of itemprop "description").
CString IntroPage() {
    return HeroPage(L"", L"<div class=\"intro\"><p>Shops fear the loss of parking on Main Street</p></div>");
}

CString DescriptionPage() {
    return HeroPage(
        L"", L"<h2 itemprop=\"description\">The network grows by forty kilometres over three years</h2>");
}

struct Row {
    const char* name;
    CString (*page)();
    const wchar_t* lead;              // what the body starts with
    const wchar_t* title;             // the title taken, or null where another test covers it
    const wchar_t* date = nullptr;    // the date taken, or null where another test covers it
    const wchar_t* absent = nullptr;  // what the body must not hold
};

const Row kRows[] = {
    // The bold name took the title's place and the body began after it: "self-adjoint matrix) is".
    {"a bold name in the lead", EntryPage, L"In mathematics, a Hermitian matrix (or self-adjoint matrix) is",
     L"Hermitian matrix"},
    // Under the heading taken for the title, the site's lines before the lead stayed in the body.
    {"the site's lines before the lead", HeadedEntryPage,
     L"In mathematics, a Hermitian matrix (or self-adjoint matrix) is", L"Hermitian matrix"},
    // The sentence before the link named the site and began the body after the lead and a section.
    {"a lead naming the site", ColophonPage, L"Daring Fireball is written and produced by John Gruber.",
     nullptr},
    // The list item shared the title's words; the lead's pieces were no paragraph of their own.
    {"a later list item like the title", PostPage,
     L"Business focus is why some people are able to build the online business they dream of", nullptr},
    // The portrait ended the lines read before the lead: the side box's labels and tiles stayed,
    // and a tile's date was taken for the article's.
    {"a portrait and tiles before the lead", TilesPage, L"The new sedan was shown at the show on Wednesday",
     L"Next-generation sedan makes global debut", L""},
    // Past a lead picture in its own wrapper the line beside it left the body with the tiles' rule.
    {"a standfirst after a lead picture", HeroDekPage,
     L"The network grows by forty kilometres over three years", L"Council approves new bicycle lanes"},
    {"key points after a lead picture", HeroKeyPointsPage, L"Forty kilometres of lanes by 2027",
     L"Council approves new bicycle lanes"},
    // Only the first picture's branch was taken out: the figure's caption stayed.
    {"a lead figure's caption past a portrait", PortraitFigurePage, L"The city council approved on Tuesday",
     L"Council approves new bicycle lanes"},
    {"an intro after a picture without sizes", HeroIntroPage, L"Updated: the vote was twelve to three",
     L"Council approves new bicycle lanes"},
    // Without a picture the standfirst was a short line before the first paragraph, left out.
    {"a standfirst without a picture", IntroPage, L"Shops fear the loss of parking on Main Street",
     L"Council approves new bicycle lanes"},
    {"a stated description under the heading", DescriptionPage,
     L"The network grows by forty kilometres over three years", L"Council approves new bicycle lanes"},
    // Lines under the heading whose class held a standfirst's name as a part of a word or beside a
    // player's, or in the heading's wrapper named as an intro, stayed as the standfirst.
    {"a sidekick box under the heading",
     [] { return HeroPage(L"", L"<div class=\"sidekick\">Listen to this article</div>"); },
     L"The city council approved on Tuesday", nullptr},
    {"a video's description under the heading",
     [] {
         return HeroPage(L"",
                         L"<div class=\"video\"><div class=\"video-description\">Watch the mayor explain "
                         L"the plan</div></div>");
     },
     L"The city council approved on Tuesday", nullptr},
    {"an audio player's description under the heading",
     [] {
         return HeroPage(L"",
                         L"<div class=\"audio-player\"><span class=\"audio-description\">Listen to this "
                         L"article</span></div>");
     },
     L"The city council approved on Tuesday", nullptr},
    {"a toolbar in a header named as an intro",
     [] {
         return CString(
                    L"<html><head><title>Council approves new bicycle lanes</title></head><body><div "
                    L"class=\"story\"><header class=\"article-intro\"><div class=\"kicker\">Transport</div>"
                    L"<h1>Council approves new bicycle lanes</h1><p class=\"standfirst\">The network grows "
                    L"by forty kilometres over three years</p><div class=\"tools\"><span>Listen</span> "
                    L"<span>Save</span> <span>4 min read</span></div></header><div class=\"body\"><p>The "
                    L"city council approved on Tuesday a plan that adds forty kilometres of protected "
                    L"bicycle lanes, paid for by the regional transport fund, over the next three "
                    L"years.</p>") +
                Tail() + L"</div></div></body></html>";
     },
     L"The network grows by forty kilometres over three years", nullptr, nullptr, L"4 min read"},
};

}  // namespace

// Without a hint and with the page's title as the hint, as a gathering gives a list's link text
// (the site's lines stayed in the body with the hint).
TEST(RecogLeadParagraph, TheBodyStartsWithTheLead) {
    for (const Row& row : kRows) {
        const CString page = row.page();
        const int open = page.Find(L"<title>") + 7;
        const CString pageTitle = page.Mid(open, page.Find(L"</title>") - open);
        for (const CString& hint : {CString(), pageTitle}) {
            SCOPED_TRACE(std::string(row.name) + (hint.IsEmpty() ? ", no hint" : ", title hint"));
            COXParserMemory memory;
            COXTextParser parser;
            parser.SetParserMemory(&memory, 0);
            // A page where the hint finds no article is read again without it, as a gathering does.
            if (parser.ParseArticle(page, hint, L"https://example.org/a/1.html", L"") != 1) {
                ASSERT_EQ(parser.ParseArticle(page, CString(), L"https://example.org/a/1.html", L""), 1);
            }
            const CString& body = parser.GetTextBlock().strBodyText;
            EXPECT_EQ(body.Find(row.lead), 0) << body.ToUtf8();
            if (row.title && hint.IsEmpty()) {
                EXPECT_EQ(parser.GetTextBlock().strTitle, row.title);
            }
            if (row.date) {
                EXPECT_EQ(parser.GetTextBlock().strPubDate, row.date);
            }
            if (row.absent) {
                EXPECT_EQ(body.Find(row.absent), -1) << body.ToUtf8();
            }
            for (const wchar_t* furniture : {L"Archive", L"About\n", L"From Wikipedia", L"Jump to",
                                             L"View More", L"STORIES", L"Elite"}) {
                EXPECT_EQ(body.Find(furniture), -1) << CString(furniture).ToUtf8() << " in " << body.ToUtf8();
            }
        }
    }
}
