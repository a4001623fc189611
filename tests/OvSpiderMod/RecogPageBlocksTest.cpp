// The recogniser reads the blocks of newer pages (article, section, header, nav, aside, figure ...)
// as elements of its tree: its checks on these names see them, a paragraph left open ends where
// such a block starts, and the heading, byline and date in an article's header are still found.
// The fixtures are cut down from pages of the shared corpora (a fact-check site, a statement
// checker and a blog of articles-en).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"

using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;

namespace {

const wchar_t kParagraphs[] =
    L"<p>The former ambassador was the subject of a rumour that spread quickly across social media in "
    L"November, and the claim was shared thousands of times before anyone asked where it came from.</p>"
    L"<p>We looked at the public financial disclosure forms she filed during her years of service, and "
    L"none of them comes anywhere near the figure that the posts repeated again and again.</p>"
    L"<p>The figure itself first appeared on a website that publishes celebrity net worth estimates "
    L"without naming any sources, and the site did not answer our questions about how it was reached.</p>"
    L"<p>Until better evidence comes to light, the claim remains unproven, and readers should treat the "
    L"number with the caution that any estimate without a source deserves.</p>";

// The names of the elements below element, in document order, with their depth ("article:2").
void Outline(const COXParserElement* element, int depth, std::vector<std::string>& out) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        out.push_back(std::string(child->GetName().ToUtf8().GetString()) + ":" + std::to_string(depth));
        Outline(child, depth + 1, out);
    }
}

// The first element named name below element, or null.
const COXParserElement* Find(const COXParserElement* element, const wchar_t* name) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (child->IsName(name, 0))
            return child;
        if (const COXParserElement* found = Find(child, name))
            return found;
    }
    return nullptr;
}

// An article with a gallery of twelve slides after its lead: each slide a picture, a counted
// title, a caption longer than a paragraph of the article and a credit.
CString GalleryPage() {
    CString slides, captions;
    for (int i = 1; i <= 12; ++i) {
        const CString n = CString(std::to_wstring(i).c_str());
        slides += L"<li data-gallery-item=\"" + n + L"\"><img src=\"https://img.example.com/g/" + n +
                  L".jpg\" width=\"800\" height=\"500\"></li>";
        captions += L"<li><h2><span class=\"counter\">" + n + L"/12</span> Company news number " + n +
                    L"</h2><p>The company number " + n +
                    L" reported its results for the year on Monday, and the figures, which fell short of "
                    L"what the markets had hoped for, sent its shares down by a tenth, its worst day.</p>"
                    L"<p class=\"credits\">GETTY IMAGES</p></li>";
    }
    return L"<html><head><title>Hotel Bosses Spill the Beans on Hygiene</title></head><body><article "
           L"class=\"full-article\"><div class=\"text-wrapper\"><h1>Hotel Bosses Spill the Beans on "
           L"Hygiene</h1>"
           L"<p>Most people go to hotels for the pleasure of sleeping in a giant bed with clean white "
           L"sheets, "
           L"and most of them expect that every sheet and towel has been washed since the last guest.</p>"
           L"<div class=\"dnd-widget-wrapper type-gallery\"><div class=\"container grid-mod-gallery\">"
           L"<h2 class=\"gallery-title\">Business news in pictures</h2><div class=\"images\"><ul>" +
           slides + L"</ul></div><ul class=\"legends\">" + captions + L"</ul></div></div>" + kParagraphs +
           L"</div></article></body></html>";
}

// A photo essay: a gallery of twelve slides whose captions are the story, with a short lead and
// end line around it (with a heading; figures with their captions in a list) or nothing else of
// the story (without one; slides of a picture and a caption's div); after it a box of related
// stories' teasers and a footer.
// away: the slides link to other stories (a carousel), beside a short story of the page's own.
CString PhotoEssayPage(bool heading, bool away = false) {
    static const wchar_t* const kScenes[] = {
        L"The old harbour at dawn, when the fishing boats come home and the market opens on the quay.",
        L"Children play in the fountain of the main square on the hottest day of the summer so far.",
        L"The cathedral seen from the hill above the town, where the walkers stop for their lunch."};
    CString slides;
    for (int i = 1; i <= 12; ++i) {
        const CString n = CString(std::to_wstring(i).c_str());
        CString picture =
            L"<img src=\"https://img.example.com/essay/" + n + L".jpg\" width=\"800\" height=\"600\">";
        if (away)
            picture = L"<a href=\"/2023/story-" + n + L".html\">" + picture + L"</a>";
        const CString caption = CString(kScenes[i % 3]) + L" Our photographer spent day " + n +
                                L" of the week in the town, from dawn to dusk.";
        slides += heading ? L"<li class=\"slide\"><figure>" + picture + L"<figcaption>" + caption +
                                L"</figcaption></figure></li>"
                          : L"<div class=\"slide\">" + picture + L"<div class=\"caption\"><p>" + caption +
                                L"</p></div></div>";
    }
    CString page =
        L"<html><head><title>A week in the harbour town - Photo essays</title></head><body>"
        L"<div class=\"story\">";
    if (heading)
        page +=
            L"<h1>A week in the harbour town</h1><p>Our photographers spent a week in the harbour town, "
            L"and this is what they saw there.</p>";
    if (away)
        page +=
            L"<p>The harbour town opened its new ferry pier this morning, and the first boat, full of "
            L"commuters from the islands, landed at seven, twenty minutes late, as the mayor said.</p>";
    if (away)  // the carousel beside the story, not in it
        page += L"</div><div class=\"gallery\">" + slides + L"</div><div>";
    else
        page += heading ? L"<ul class=\"gallery\">" + slides + L"</ul>"
                        : L"<div class=\"gallery\">" + slides + L"</div>";
    if (heading)
        page += L"<p>The photographs are on show in the town hall until the end of the month.</p>";
    page += L"</div><div class=\"related\"><h3>More from the region</h3>";
    for (int i = 1; i <= 5; ++i) {
        const CString n = CString(std::to_wstring(i).c_str());
        page += L"<div class=\"teaser\"><a href=\"/s" + n + L"\"><h4>Regional story number " + n +
                L"</h4></a><p>A short teaser of regional story number " + n + L", with a sentence.</p></div>";
    }
    return page +
           L"</div><div class=\"footer\"><p>Copyright 2023 The Harbour Times. All rights reserved.</p>"
           L"</div></body></html>";
}

// An article with a carousel of twelve other stories after its lead, each a picture and a title
// in a link to the story.
CString TilesPage() {
    CString slides;
    for (int i = 1; i <= 12; ++i) {
        const CString n = CString(std::to_wstring(i).c_str());
        slides += L"<li><a href=\"/2019/story-" + n + L".html\"><img src=\"https://img.example.com/tile-" +
                  n + L".jpg\" width=\"800\" height=\"450\"><span>Council news number " + n +
                  L" of the week</span></a></li>";
    }
    return L"<html><head><title>Only Who Loves Himself</title></head><body><article><h1>Only Who Loves "
           L"Himself</h1><p>Living a true experience of love is one of the greatest pleasures of life, and "
           L"to "
           L"express it depends on the ideas of each one.</p><div class=\"video-carousel\"><h3>More "
           L"videos</h3>"
           L"<ul>" +
           slides + L"</ul></div>" + kParagraphs + L"</article></body></html>";
}

}  // namespace

// The tree keeps the blocks with their attributes; a block's start ends an open paragraph, its end
// tag closes what is open inside it, and an XML feed is read as before.
TEST(RecogPageBlocks, TheTreeKeepsTheBlocks) {
    COXTextParser parser;
    ASSERT_TRUE(
        parser.Parse(L"<html><body><p>lead<section class=\"story\"><p>one<aside>side</aside>"
                     L"<figure><img src=\"a.jpg\"><figcaption>cap</figcaption></figure>"
                     L"</section><nav><a href=\"/\">home</a></nav><p>tail</body></html>",
                     L"https://example.com/a.html", L""));
    std::vector<std::string> outline;
    Outline(parser.Root(), 0, outline);
    const std::vector<std::string> expected = {"html:0",       "body:1",  "p:2",      "section:2",
                                               "p:3",          "aside:3", "figure:3", "img:4",
                                               "figcaption:4", "nav:2",   "a:3",      "p:2"};
    EXPECT_EQ(outline, expected);
    const COXParserElement* section = Find(parser.Root(), L"section");
    ASSERT_NE(section, nullptr);
    const COXAttribute* cls = section->FindAttribute(L"class");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetStringValue(), L"story");
}

// What the recogniser finds on pages built of such blocks, with and without the title as hint.
TEST(RecogPageBlocks, RecognitionOnPagesOfBlocks) {
    const struct {
        const char* name;
        CString page;
        const wchar_t* title;
        const wchar_t* author;                // nullptr: not checked
        const wchar_t* date;                  // its day; nullptr: not checked
        const wchar_t* absent;                // what the body must not hold; nullptr: nothing
        const wchar_t* html;                  // what the body HTML must hold; nullptr: nothing
        const wchar_t* htmlAbsent = nullptr;  // what the body HTML must not hold
    } rows[] = {
        // A byline in an article's header (a fact-check site).
        {"a byline in an article's header",
         CString(L"<html><head><title>Does She Have a Net Worth of 17 Million?</title></head><body>"
                 L"<main><article class=\"snopes-post post type-fact_check status-publish hentry\">"
                 L"<nav class=\"breadcrumbs\"><a href=\"/\">Home</a> <a href=\"/fact-check/\">Fact "
                 L"Checks</a></nav>"
                 L"<header class=\"post-header\"><h1 class=\"title\">Does She Have a Net Worth of 17 Million?"
                 L"</h1><div class=\"authors-wrapper\"><ul class=\"authors\"><li><a class=\"author\" "
                 L"href=\"/author/dan/\">Dan Evon</a></li></ul></div></header>") +
             kParagraphs + L"</article></main></body></html>",
         L"Does She Have a Net Worth of 17 Million?", L"Dan Evon", nullptr, L"Fact Checks", nullptr},
        // An article's header holds the checked statement's date before the heading and the
        // article's own after it: the heading is the article's, though the header is no body text.
        {"the date after the heading in an article's header",
         CString(
             L"<html><head><title>What is the value of drugs that come to the border?</title></head>"
             L"<body><main><article class=\"article\"><header class=\"article__header\">"
             L"<div class=\"statement\"><div class=\"statement__text\">\"53 million a week is coming across "
             L"the border.\"</div><p class=\"statement__meta\">on Sunday, October 13th, 2019 in an article "
             L"in a local newspaper</p></div>"
             L"<h1 class=\"article__title\">What is the value of drugs that come to the border?</h1>"
             L"<p class=\"article__meta\">By <a href=\"/staff/md/\">Matthew Digby</a> <span "
             L"class=\"article__meta\">on Monday, November 18th, 2019 at 11:08 a.m.</span></p></header>") +
             kParagraphs + L"</article></main></body></html>",
         L"What is the value of drugs that come to the border?", nullptr, L"2019-11-18", nullptr, nullptr},
        // A page's aside and its footer links inside the article's block are no article text.
        {"an aside and a footer inside the article",
         CString(L"<html><head><title>Only Who Loves Himself</title></head><body><article class=\"post\">"
                 L"<h1>Only Who Loves Himself</h1>") +
             kParagraphs +
             L"<aside class=\"widget\"><h3>Popular this week</h3><ul><li><a href=\"/x\">Ten messages of hope "
             L"for a hard day at work</a></li><li><a href=\"/y\">Reflections on friendship and time</a></li>"
             L"</ul></aside><footer><a href=\"/tag/love\">Love</a>, <a href=\"/tag/life\">Life</a></footer>"
             L"</article></body></html>",
         L"Only Who Loves Himself", nullptr, nullptr, L"Ten messages of hope", nullptr},
        // Related posts after the post, each an article element of its own in a box that is one
        // too (a blog of articles-en): they are no paragraphs of the post.
        {"related posts in article elements after the post",
         CString(
             L"<html><head><title>Only Who Loves Himself</title></head><body><div id=\"primary\">"
             L"<article class=\"fundo articlebox post-1806 post\"><h1 class=\"entry-title\">Only Who "
             L"Loves Himself</h1><p class=\"brand\" id=\"breadcrumbs\"><a href=\"/\">Messages</a> » "
             L"<a href=\"/self\">Self-esteem</a></p>"
             L"<p>Until better evidence comes to light, living a true experience of love is one of the "
             L"greatest pleasures of life. To like is to feel with the soul, but to express it depends on "
             L"the ideas of each one.</p></article>"
             L"<article id=\"post-1806\" class=\"fundo postbox post-1806 post\"><h3 "
             L"class=\"relatedpoststitle\">You may also like...</h3>"
             L"<article class=\"fundo postbox post-7816 post\"><p>Life asks us for optimism and courage to "
             L"hope for the best and to make the best happen. Pessimism only stiffens the smile and locks "
             L"the joints.</p></article>"
             L"<article class=\"fundo postbox post-7908 post\"><p>Blessed are those who walk straight "
             L"paths and keep the law. The word for today is obedience: those who choose it are wise, "
             L"and they walk in the light.</p></article>"
             L"<article class=\"fundo postbox post-8106 post\"><p>What joins a family is love, care and "
             L"wanting the good of each other. A united family is strength, the certainty of support and "
             L"hands held out.</p></article></article></div></body></html>"),
         L"Only Who Loves Himself", nullptr, nullptr, L"Life asks us for optimism", nullptr},
        // A gallery of a dozen slides between the article's paragraphs, its captions longer than
        // the article (a newspaper's business pictures): its pictures stay, its captions, credits
        // and counters are no article text.
        // Shops' boxes between the paragraphs of a deals post: a product, its price and a link or
        // button that asks to buy.
        {"a product box with a buy link",
         CString(L"<html><head><title>Only Who Loves Himself</title></head><body><article><h1>Only Who Loves "
                 L"Himself</h1><p>Living a true experience of love is one of the greatest pleasures of life, "
                 L"and to express it depends on the ideas of each one.</p><div class=\"product-card\"><img "
                 L"src=\"https://img.example.com/book.jpg\" width=\"300\" height=\"300\"><h4>The Book of "
                 L"Love</h4><span class=\"price\">$12.99</span><a class=\"button\" "
                 L"href=\"https://shop.example.com/book?tag=x\">Buy Now</a></div>") +
             kParagraphs + L"</article></body></html>",
         L"Only Who Loves Himself", nullptr, nullptr, L"$12.99", nullptr},
        {"a deal box with an add-to-cart button",
         CString(L"<html><head><title>Only Who Loves Himself</title></head><body><article><h1>Only Who Loves "
                 L"Himself</h1><p>Living a true experience of love is one of the greatest pleasures of life, "
                 L"and to express it depends on the ideas of each one.</p><div class=\"deal\"><p><strong>The "
                 L"Book of Love</strong> <span>12,99 €</span> <s>19,99 €</s></p><button>Add to cart</button>"
                 L"</div>") +
             kParagraphs + L"</article></body></html>",
         L"Only Who Loves Himself", nullptr, nullptr, L"12,99", nullptr},
        // A short paragraph naming a price beside a share button and a buyers' guide link is the
        // article's own text, no shop.
        {"a price beside a share button",
         CString(L"<html><head><title>Only Who Loves Himself</title></head><body><article><h1>Only Who Loves "
                 L"Himself</h1><p>Living a true experience of love is one of the greatest pleasures of life, "
                 L"and to express it depends on the ideas of each one.</p><div class=\"note\"><p>The reading "
                 L"costs $25 at the door.</p><button>Share</button> <a href=\"https://example.com/guide\">"
                 L"Buyers guide</a></div>") +
             kParagraphs + L"</article></body></html>",
         L"Only Who Loves Himself", nullptr, nullptr, nullptr, L"costs $25"},
        // A carousel of other stories' tiles, each a link to its story: neither its pictures nor its
        // titles are the article's.
        {"a carousel of other stories between the paragraphs", TilesPage(), L"Only Who Loves Himself",
         nullptr, nullptr, L"Council news number", nullptr, L"https://img.example.com/tile-3.jpg"},
        {"a long gallery between the paragraphs", GalleryPage(), L"Hotel Bosses Spill the Beans on Hygiene",
         nullptr, nullptr, L"reported its results", L"https://img.example.com/g/3.jpg"},
    };
    for (const auto& row : rows) {
        for (const bool hint : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (hint ? ", title hint" : ", no hint"));
            COXParserMemory memory;
            COXTextParser parser;
            parser.SetParserMemory(&memory, 0);
            ASSERT_EQ(parser.ParseArticle(row.page, hint ? CString(row.title) : CString(),
                                          L"https://example.com/2019/story.html", L""),
                      1);
            const auto& block = parser.GetTextBlock();
            EXPECT_EQ(block.strTitle, row.title) << block.strTitle.ToUtf8();
            EXPECT_NE(block.strBodyText.Find(L"Until better evidence comes to light"), -1)
                << block.strBodyText.ToUtf8();
            if (row.author) {
                EXPECT_EQ(block.strAuthor, row.author) << block.strAuthor.ToUtf8();
            }
            if (row.date) {
                EXPECT_EQ(block.strPubDate.Left(10), row.date) << block.strPubDate.ToUtf8();
            }
            if (row.absent) {
                EXPECT_EQ(block.strBodyText.Find(row.absent), -1) << block.strBodyText.ToUtf8();
            }
            if (row.html) {
                EXPECT_NE(block.strBodyHtml.Find(row.html), -1) << block.strBodyHtml.ToUtf8();
            }
            if (row.htmlAbsent) {
                EXPECT_EQ(block.strBodyHtml.Find(row.htmlAbsent), -1) << block.strBodyHtml.ToUtf8();
            }
        }
    }
}

// A page without a heading, read by its scored blocks (a newspaper's story: a standfirst, then
// the text with a figure): the figure's picture stays in the body, its caption does not; a
// figure that links to another story is that story's tile.
TEST(RecogPageBlocks, FigurePicturesOfAScoredBody) {
    const CString page =
        CString(
            L"<html><head><title>Whale Bones Return Home | The Paper</title></head><body><div "
            L"class=\"content\">"
            L"<div class=\"content__standfirst\">The bones of the stranded whales came back to the coast, "
            L"where "
            L"the carvers' families waited for them, as they have for every stranding.</div>"
            L"<div class=\"content__main\"><p>The carvers say that cleaning the bones takes many months, and "
            L"that every piece is kept for the family that found it on the beach.</p>"
            L"<figure class=\"element-image\"><a href=\"#img-1\"><img "
            L"src=\"https://img.example.com/bones.jpg\" "
            L"alt=\"A bin of small whale bones\"></a><figcaption>A bin of small whale bones. Photograph: Ann "
            L"Lee</figcaption></figure>") +
        kParagraphs +
        L"<figure class=\"element-image\"><a href=\"/2019/other-story.html\"><img "
        L"src=\"https://img.example.com/tile.jpg\" alt=\"Another "
        L"story\"></a></figure></div></div></body></html>";
    COXParserMemory memory;
    COXTextParser parser;
    parser.SetParserMemory(&memory, 0);
    ASSERT_EQ(parser.ParseArticle(page, CString(), L"https://example.com/2019/story.html", L""), 1);
    const auto& block = parser.GetTextBlock();
    EXPECT_NE(block.strBodyText.Find(L"Until better evidence comes to light"), -1)
        << block.strBodyText.ToUtf8();
    EXPECT_NE(block.strBodyHtml.Find(L"https://img.example.com/bones.jpg"), -1) << block.strBodyHtml.ToUtf8();
    EXPECT_EQ(block.strBodyText.Find(L"Photograph: Ann Lee"), -1) << block.strBodyText.ToUtf8();
    EXPECT_EQ(block.strBodyHtml.Find(L"https://img.example.com/tile.jpg"), -1) << block.strBodyHtml.ToUtf8();
}

// A photo essay's captions are its story: they counted for nothing, so the body held only the
// lines around the gallery, or (no heading) the page gave no article.
TEST(RecogPageBlocks, APhotoEssayIsReadByItsCaptions) {
    for (const bool heading : {true, false}) {
        for (const bool hint : {true, false}) {
            // A hint that names no title of the page gives no article, and the gathering reads
            // the page again without it.
            if (!heading && hint)
                continue;
            SCOPED_TRACE(std::string(heading ? "heading" : "no heading") +
                         (hint ? ", title hint" : ", no hint"));
            COXParserMemory memory;
            COXTextParser parser;
            parser.SetParserMemory(&memory, 0);
            ASSERT_EQ(parser.ParseArticle(PhotoEssayPage(heading),
                                          hint ? CString(L"A week in the harbour town") : CString(),
                                          L"https://example.com/2023/harbour-week.html", L""),
                      1);
            const auto& block = parser.GetTextBlock();
            EXPECT_EQ(block.strTitle, L"A week in the harbour town") << block.strTitle.ToUtf8();
            for (const wchar_t* caption :
                 {L"spent day 1 of the week", L"spent day 7 of the week", L"spent day 12 of the week"})
                EXPECT_NE(block.strBodyText.Find(caption), -1) << block.strBodyText.ToUtf8();
            EXPECT_NE(block.strBodyHtml.Find(L"https://img.example.com/essay/7.jpg"), -1)
                << block.strBodyHtml.ToUtf8();
            EXPECT_EQ(block.strBodyText.Find(L"Regional story number"), -1) << block.strBodyText.ToUtf8();
            if (heading) {
                EXPECT_NE(block.strBodyText.Find(L"this is what they saw there."), -1)
                    << block.strBodyText.ToUtf8();
            }
        }
    }
}

// A photo essay without a heading whose story is a run of figures, each a picture and its
// caption, in the page's main block (no gallery named): the captions are the story.
TEST(RecogPageBlocks, ARunOfFiguresWithoutAHeadingIsReadByItsCaptions) {
    static const wchar_t* const kScenes[] = {
        L"The old harbour at dawn, when the fishing boats come home and the market opens on the quay.",
        L"Children play in the fountain of the main square on the hottest day of the summer so far.",
        L"The cathedral seen from the hill above the town, where the walkers stop for their lunch."};
    // Days first to first + 7 of the essay.
    auto essay = [](int first) {
        CString page =
            L"<html><head><title>A week in the harbour town</title></head><body>"
            L"<nav><a href=\"/\">Home</a> <a href=\"/photos\">Photos</a></nav><main>";
        for (int i = first; i < first + 8; ++i) {
            const CString n = CString(std::to_wstring(i).c_str());
            page += L"<figure><img src=\"https://img.example.com/essay/" + n + L".jpg\"><figcaption>" +
                    CString(kScenes[i % 3]) + L" Our photographer spent day " + n +
                    L" of the week in the town.</figcaption></figure>";
        }
        return page +
               L"</main><footer><p>Copyright 2023 The Harbour Times, all rights "
               L"reserved.</p></footer></body></html>";
    };
    COXParserMemory memory;
    COXTextParser parser;
    parser.SetParserMemory(&memory, 0);
    // The second page on the same parser too: the first one's caption pass must not carry over.
    for (int first : {1, 9}) {
        ASSERT_EQ(
            parser.ParseArticle(essay(first), CString(), L"https://example.com/2023/harbour-week.html", L""),
            1)
            << first;
        const auto& block = parser.GetTextBlock();
        for (int day : {first, first + 4, first + 7}) {
            const CString caption = L"spent day " + CString(std::to_wstring(day).c_str()) + L" of the week";
            EXPECT_NE(block.strBodyText.Find(caption), -1) << block.strBodyText.ToUtf8();
        }
        const CString picture =
            L"https://img.example.com/essay/" + CString(std::to_wstring(first + 4).c_str()) + L".jpg";
        EXPECT_NE(block.strBodyHtml.Find(picture), -1) << block.strBodyHtml.ToUtf8();
        EXPECT_EQ(block.strBodyText.Find(L"Copyright"), -1) << block.strBodyText.ToUtf8();
        EXPECT_EQ(block.strBodyText.Find(L"Photos"), -1) << block.strBodyText.ToUtf8();
        EXPECT_EQ(block.strTitle, L"A week in the harbour town") << block.strTitle.ToUtf8();
    }
}

// A carousel of other stories is no photo essay: beside a short story its captions stay out.
TEST(RecogPageBlocks, ACarouselOfOtherStoriesIsNotReadByItsCaptions) {
    COXParserMemory memory;
    COXTextParser parser;
    parser.SetParserMemory(&memory, 0);
    ASSERT_EQ(parser.ParseArticle(PhotoEssayPage(false, true), CString(),
                                  L"https://example.com/2023/harbour-pier.html", L""),
              1);
    const auto& block = parser.GetTextBlock();
    EXPECT_NE(block.strBodyText.Find(L"opened its new ferry pier"), -1) << block.strBodyText.ToUtf8();
    EXPECT_EQ(block.strBodyText.Find(L"spent day 7 of the week"), -1) << block.strBodyText.ToUtf8();
}
