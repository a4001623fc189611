// The body the recogniser writes holds the text as the page shows it, in its own steps (a title
// hint given) and in the scored body alike: every character reference decoded, the blanks the
// page has between inline texts kept and none added, and a paragraph whole from its first word.
// The fixtures are cut from pages of the shared corpora (a gift guide of articles-en; the
// sentences with references from readability-pages).
#include <gtest/gtest.h>

#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"

using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;

namespace {

const wchar_t kTitle[] = L"What do you buy for the person who already has the latest technology?";

// The guide's heading and paragraphs; lead is the first paragraph's markup.
CString GuidePage(const CString& lead) {
    return CString(
               L"<html><head><title>9to5Mac Gift Guide: What do you buy for the person who already has the "
               L"latest technology? - 9to5Mac</title></head><body>"
               L"<div class=\"nav\"><a href=\"/\">Home</a> <a href=\"/guides\">Guides</a></div>"
               L"<div class=\"post\"><h1>") +
           kTitle + L"</h1><div class=\"post-body\">" + lead +
           L"<p>How do you shop for a tech-savvy person who buys the latest of everything before the "
           L"holidays "
           L"arrive? I am totally that person for my family when it comes to the iPhone, iPad, Apple Watch, "
           L"and AirPods.</p>"
           L"<p>But there is also a lot of new technology out this year as well as gadgets I have received "
           L"for "
           L"testing, new technology that I am super glad to see exist. Read on to see my favorite picks for "
           L"new tech that I am grateful for this year.</p>"
           L"<p>Each of these picks has earned a place on my desk over the months of testing, and each one "
           L"would make a thoughtful present for the person who already has the latest of everything.</p>"
           L"</div></div></body></html>";
}

struct Row {
    const char* name;
    const wchar_t* lead;              // the first paragraph as the page writes it
    const wchar_t* expected;          // what the body text holds of it
    const wchar_t* absent = nullptr;  // what it must not hold
};

const Row kRows[] = {
    // The linked first word was dropped: the body began inside the paragraph.
    {"a linked first word",
     L"<p><a href=\"https://amzn.to/2QxDrV9\">Brydge</a> proved it was up for the challenge when it launched "
     L"a "
     L"redesigned keyboard case for the all-new iPad Pro designs earlier this year.</p>",
     L"Brydge proved it was up for the challenge when it launched a redesigned keyboard case"},
    // "Europa</a> der" read "Europader": the blank after a link was lost.
    {"blanks at inline tags",
     L"<p>In an <a href=\"https://www.bbc.com/news/uk-50446065\">interview</a> about his <b>new</b> "
     L"<i>gadgets</i>, "
     L"the reviewer said that the keyboard case was the best of the year by some way.</p>",
     L"In an interview about his new gadgets, the reviewer said that the keyboard case"},
    // A blank went between every two texts: "Reuters , said".
    {"no blank before punctuation",
     L"<p>The keyboard, according to <a href=\"/r\">Reuters</a>, sold out within days of its launch in "
     L"the United States and in Europe this autumn.</p>",
     L"according to Reuters, sold out within days"},
    {"a word cut by a tag stays whole",
     L"<p>The <b>key</b>board case sold out within days of its launch in the United States and in Europe "
     L"this autumn, the maker said.</p>",
     L"The keyboard case sold out"},
    // References stayed as written ("&#039;", "&auml;") or became CJK look-alikes (« as 《).
    {"character references of every kind",
     L"<p>That&#039;s what you&#x27;re about to see: &laquo;K&auml;se&raquo; &amp; "
     L"&#8220;caf&eacute;&#8221;&hellip; "
     L"the most amazing tributes&nbsp;to a great series&mdash;ever.</p>",
     L"That's what you're about to see: \x00ABK\x00E4se\x00BB & \x201C"
     L"caf\x00E9\x201D\x2026 the most amazing tributes to a great series\x2014"
     L"ever."},
    // A credit in a span of its own inside the caption's span read "takeoverCredit:" (telegraph).
    {"a blank before a nested inline element",
     L"<p>Robert Mugabe with general Constantino Chiwenga at State House in an image taken the day after "
     L"the military <span class=\"lead-asset-caption\">takeover</span> <span "
     L"class=\"lead-asset-copyright\">\n<span class=\"lead-asset-copyright-label\">Credit:</span> HARARE "
     L"HERALD </span> as the papers said.</p>",
     L"takeover Credit: HARARE HERALD as the papers said", L"takeoverCredit"},
    // A table's header cells are left out of the tree, a picture's figure and its caption were; the
    // words on either side ran together ("Getty ImagesImage caption", "SymptomCause": a news site
    // and a book of readability-pages). The caption is a block: it starts a line.
    {"a block left out of the tree parts words",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><figure><span class=\"off-screen\">Image copyright</span> <span>Getty Images</span> "
     L"<figcaption><span class=\"off-screen\">Image caption</span> <span>Scooter Braun has managed "
     L"Justin Bieber</span></figcaption></figure>",
     L"Getty Images\r\nImage caption Scooter Braun", L"ImagesImage"},
    {"header cells part words",
     L"<p>Table 6-1 lists typical symptoms and corresponding causes, as the on-call engineers of the team "
     L"wrote them down.</p><table><tr><th><strong>Symptom</strong></th><th><strong>Cause</strong></th>"
     L"</tr><tr><td>I am serving HTTP 500s</td><td>Database servers are refusing connections</td></tr>"
     L"</table>",
     L"Symptom", L"SymptomCause"},
    // The text after a heading ran on from it ("in Los AngelesNissan": a car site of articles-en).
    {"a heading ends its line",
     L"<h2 class=\"subtitle\">The keyboard case makes its global debut in Los Angeles</h2> <label><i "
     L"class=\"fi-camera\"> </i>Nissan</label><p>Nissan has a vibrant portfolio of new keyboard cases for "
     L"customers in the U.S. market this autumn, the maker said.</p>",
     L"Nissan has a vibrant portfolio", L"AngelesNissan"},
    // Paragraphs whose tags stand on lines of their own ran together ("sales.Key changes": a
    // software news page of readability-pages).
    {"paragraphs written over several lines",
     L"<p>\n    The new tools are critical for employee engagement, prospecting, and the keyboard case "
     L"sales.\n"
     L"    </p>\n    <p>\n      Key changes to the platform include new integrations for the keyboard "
     L"case.</p>",
     L"sales.", L"sales.Key"},
    // A no-break space after an inline element was lost ("brandsis now": a marketing blog of
    // readability-pages).
    {"a no-break space after an inline element",
     L"<p>What used to be <code>top keyboard case brands</code>&#160;is now <code>OK google, what is the "
     L"best keyboard case</code>?&#160;The point being, the queries the readers make got longer.</p>",
     L"brands is now OK google", L"brandsis"},
    // Line breaks inside nested spans were dropped ("as follows:1. Finland2. Norway": a news site of
    // readability-pages).
    {"line breaks inside nested spans",
     L"<p>The overall rankings of the keyboard cases were as follows:<span> <br />1. Finland <span> <br />2. "
     L"Norway<span> <br />3. Australia</span></span></span></p>",
     L"Finland", L"Norway3."},
    // Link texts inside hover widgets (a tooltip's or a popup's wrapper inside the paragraph) were
    // left out as page furniture, and the sentence lost its words.
    {"a link inside a tooltip",
     L"<p>The keyboard case was designed by <span class=\"tooltip\"><a href=\"/brydge\">Brydge "
     L"engineers</a></span> in Utah and tested on the new iPad Pro designs for most of the year.</p>",
     L"designed by Brydge engineers in Utah", L"designed by in Utah"},
    {"a link inside a popup wrapper",
     L"<p>The keyboard case was sold by <span class=\"popup-wrapper\"><a href=\"/apple\">Apple "
     L"stores</a></span> across the United States and Europe for most of the autumn season.</p>",
     L"sold by Apple stores across", L"sold by across"},
    // A paragraph's run of linked words (three links between short texts) was taken for a link list
    // and left out: "New Zealand (Māori: Aotearoa) is a sovereign island country" read "New Zealand
    // in the southwestern" (an encyclopedia page of readability-pages), a caption's sentence lost
    // its first words.
    {"the linked words of a sentence",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><p><b>The keyboard case</b> (<a href=\"/w/Brydge\">Brydge</a>: <i><a "
     L"href=\"/w/Pro\">Pro+</a></i> [<a href=\"/w/IPA\">br\x026A\x02A4</a>]) is a <a "
     L"href=\"/w/Keyboard\">keyboard</a> for the iPad Pro, sold in the United States and in Europe.</p>",
     L"The keyboard case (Brydge: Pro+ [br\x026A\x02A4]) is a keyboard for the iPad Pro"},
    {"the linked words of a caption",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><div class=\"thumb\"><a href=\"/f/case.jpg\"><img src=\"/case.jpg\" width=\"290\" "
     L"height=\"290\"></a><div class=\"thumbcaption\"><a href=\"/f/case.jpg\" title=\"Enlarge\"></a>The "
     L"<a href=\"/w/Brydge\">Brydge</a> keyboard case was designed in <a href=\"/w/Utah\">Utah</a> and "
     L"tested on the new iPad Pro designs for most of the year.</div></div>",
     L"The Brydge keyboard case was designed in Utah"},
    // A sentence that ends in its links ("... available to digitally rent on <a>YouTube</a> and <a>Google
    // Play</a>.": a film list of readability-pages).
    {"a sentence that ends in its links",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><p><em>The keyboard case is currently sold in stores and available to order online on "
     L"<a href=\"/s/amazon\">Amazon</a>, <a href=\"/s/walmart\">Walmart</a> and <a href=\"/s/bestbuy\">Best "
     L"Buy</a>.</em></p>",
     L"available to order online on Amazon, Walmart and Best Buy."},
    // A list whose items hold words of their own beside their links was left out as navigation
    // ("<li>Ankush Dua <a>fixed an issue with revoked permissions</a>": a browser team's blog of
    // readability-pages).
    {"a list of lines with links",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><ul><li>Jane Doe <a href=\"/bug/1\">fixed the keyboard case's loose "
     L"hinge</a></li><li>John "
     L"Roe <a href=\"/bug/2\">removed the old pairing attribute</a> from the dialogs</li><li>Ann Poe <a "
     L"href=\"/bug/3\">converted the settings code to promises</a></li></ul>",
     L"Jane Doe fixed the keyboard case's loose hinge"},
    // A list of one such item, under a section's heading, was left out (the same blog).
    {"a list of one line with links",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><h4>Fission</h4><ul><li>Neil has patches up to <a href=\"/bug/1\">improve the "
     L"behaviour of the tab unloader</a>, and <a href=\"/bug/2\">show UI when subframes crash</a></li></ul>",
     L"Neil has patches up to improve the behaviour of the tab unloader"},
    // A lone item of a few words beside its link stays a link list.
    {"a list of one short item",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><ul><li>Follow us <a href=\"/social/1\">on the network of the short "
     L"messages</a></li></ul>",
     L"How do you shop for a tech-savvy", L"on the network of the short messages"},
    // Links that are no words of the sentence stay out: a list of them after a paragraph of the
    // same block, and a hover card's list inside a sentence (a politics site of articles-en), but
    // not the name whose link opens the card ("Rep. (D-Minn.)" had lost it).
    {"a link list beside a paragraph",
     L"<div class=\"bio\"><p>He has consistently denied being unfair to her, the manager said in a "
     L"statement on his account.</p><a href=\"/author\">Read more from this author</a> | <a "
     L"href=\"/t\">Follow the author</a> | <a href=\"/rss\">Feed</a></div>",
     L"the manager said in a statement", L"Read more from this author"},
    {"a hover card in a sentence",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><p>The keyboard case was praised by Rep. <span class=\"rollover-people\"><a "
     L"href=\"/people/jane-doe\">Jane Doe</a><span class=\"rollover-block\"><span><a class=\"name\" "
     L"href=\"/people/jane-doe\">Jane Doe</a><a href=\"/s/1\">Hillside hearing over the budget</a> <a "
     L"href=\"/s/2\">Senators ask for a new coordinator</a> <a class=\"more\" href=\"/people/jane-doe\">"
     L"MORE</a></span></span></span> (D-Utah), who tested it on the new iPad Pro for most of the year.</p>",
     L"praised by Rep. Jane Doe (D-Utah), who", L"Hillside hearing"},
    // The parser hangs the text after a br on it, up to the next tag: the line broke before the link
    // that goes on from it ("Apple will \r\ntransition its entire lineup": a tech news site of
    // articles-en, whose lines are parted by br).
    {"a line parted by br runs on into its link",
     L"<div class=\"content\">The keyboard case sold out within days of its launch in the United States "
     L"and in Europe this autumn.<br> <br>The maker has previously said that it will <a "
     L"href=\"/k\">move its entire lineup to the new hinge</a>, including the cases of the older models."
     L"<br></div>",
     L"said that it will move its entire lineup to the new hinge, including", L"will \r\n"},
    // An ideographic space is no HTML white space: it was folded into the blank before it (a
    // Japanese fable of readability-pages, "。 　ふと" read "。 ふと").
    {"an ideographic space as written",
     L"<p>The keyboard case came with a fable printed on its box, in the maker's own language:\n"
     L"\x8089\x3092\x304F\x308F\x3048\x305F\x30A4\x30CC\x304C\x3002 \x3000\x3075\x3068\x4E0B\x3092\x898B"
     L"\x308B\x3068\x3001\x5DDD\x306E\x4E2D\x306B\x3082\x3002</p>",
     L"\x30A4\x30CC\x304C\x3002 \x3000\x3075\x3068"},
    // A time element's text between the heading and the first paragraph was the body's first line
    // ("yesterday"): it is the article's date line, whatever it says.
    {"a time element's relative text", L"<time datetime=\"2019-11-27T08:00:00Z\">yesterday</time>",
     L"How do you shop for a tech-savvy", L"yesterday"},
    // A time written self-closed, or left open in its span, holds none of the text after it.
    {"a self-closed time",
     L"<span><time datetime=\"2019-11-28T06:00:00Z\"/></span><span>A short lead line.</span>",
     L"A short lead line."},
    {"a time left open in its span",
     L"<span><time datetime=\"2019-11-28T06:00:00Z\">today</span><span>A short lead line.</span>",
     L"A short lead line."},
    // The text after an inner pre's end inside an outer pre lost its white space and line breaks:
    // pre blocks nest.
    {"nested pre blocks",
     L"<p>He has consistently denied being unfair to her, the manager said in a statement on his "
     L"account.</p><pre>case  layout\n<pre>inner   block</pre>\nkeys   after     it\n    indented</pre>",
     L"keys   after     it", L"keys after it"},
    // Metadata the page hides for machines was written into the body (a news site of articles-en).
    {"text the page hides",
     L"<div style=\"display:none;\" itemscope=\"\" itemtype=\"http://schema.org/NewsArticle\">"
     L"<div itemprop=\"name\">Charlie Wood</div><div itemprop=\"datePublished\">2019-11-19T08:57:40+01:00"
     L"</div><div itemprop=\"articleBody\">Good morning! This is the tech news you need to know this "
     L"Tuesday, and the keyboard case is among it.</div></div><p hidden>Hidden paragraph of the page that no "
     L"reader sees on the screen at all.</p><p aria-hidden=\"true\">A line for machines that no reader sees "
     L"on the screen, long enough to count.</p>",
     L"How do you shop for a tech-savvy person", L"2019-11-19"},
    // An inline mark the page hides inside a sentence was written into it ("As at 2017[update],",
    // an encyclopedia's page of readability-pages).
    {"an inline element the page hides",
     L"<p>The country was ranked fourth in the strength of its democratic institutions as at 2017<sup "
     L"class=\"noprint update\" style=\"display:none;\"><a href=\"/edit\">[update]</a></sup>, the "
     L"report said.</p>",
     L"as at 2017, the report said.", L"[update]"},
    // A hidden mark left open ends at its paragraph, as a browser ends it: a stray end tag of its name
    // further on took the paragraphs between with it.
    {"a hidden inline element left open",
     L"<p>The country was ranked fourth in the strength of its democratic institutions as at 2017<sup "
     L"style=\"display:none\">[update]</p><p>The second paragraph of the report stays in the body of the "
     L"article as the page shows it.</p><p>The third one ends here.</sup></p>",
     L"The second paragraph of the report stays in the body", L"[update]"},
    // A post the article quotes, embedded between its paragraphs (a news site of articles-en).
    {"an embedded post",
     L"<p>And if you have not yet noticed what might be wrong, a whole lot of people on the site pointed "
     L"it out within hours.</p><div class=\"social-media-embed\"><blockquote class=\"twitter-tweet\"><p "
     L"lang=\"en\" dir=\"ltr\">Yes this is real and yes the state spent nearly half a million dollars on "
     L"it: <a href=\"https://t.co/Nc0nKoXGBP\">https://t.co/Nc0nKoXGBP</a></p>\x2014 Dianna E. Anderson "
     L"(@diannaeanderson) <a "
     L"href=\"https://twitter.com/diannaeanderson/status/1196501054197649413\">November "
     L"18, 2019</a></blockquote>\n<script async=\"\" src=\"https://platform.twitter.com/widgets.js\" "
     L"charset=\"utf-8\"></script>\n</div>",
     L"Yes this is real and yes the state spent nearly half a million dollars on it"},
    // Its second post, right after the first, is mostly links (hashtags, the short link, the date):
    // the wrapper's class was read as furniture's then.
    {"an embedded post of many links",
     L"<p>And if you have not yet noticed what might be wrong, a whole lot of people on the site pointed "
     L"it out within hours.</p><div class=\"social-media-embed\"><blockquote class=\"twitter-tweet\"><p "
     L"lang=\"en\" dir=\"ltr\">Yes this is real and yes the state spent nearly half a million dollars on "
     L"it: <a href=\"https://t.co/Nc0nKoXGBP\">https://t.co/Nc0nKoXGBP</a></p>\x2014 Dianna E. Anderson "
     L"(@diannaeanderson) <a "
     L"href=\"https://twitter.com/diannaeanderson/status/1196501054197649413\">November "
     L"18, 2019</a></blockquote></div><div class=\"social-media-embed\"><blockquote "
     L"class=\"twitter-tweet\"><p lang=\"en\" dir=\"ltr\">Hey, the point is awareness... <a "
     L"href=\"https://twitter.com/hashtag/thanks\">#thanks</a> <a "
     L"href=\"https://twitter.com/hashtag/MethWeAreOnIt\">#MethWeAreOnIt</a><br><a "
     L"href=\"https://t.co/hopPjqa95w\">https://t.co/hopPjqa95w</a></p>\x2014 Kristi Noem (@govkristinoem) "
     L"<a "
     L"href=\"https://twitter.com/govkristinoem/status/1196553520201248768\">November 18, 2019</a>"
     L"</blockquote>\n<script async=\"\" src=\"https://platform.twitter.com/widgets.js\"></script>\n</div>",
     L"Hey, the point is awareness... #thanks #MethWeAreOnIt"},
    // The same post in a wrapper of no furniture's class was still read as furniture by its links.
    {"an embedded post in a plain wrapper",
     L"<p>And if you have not yet noticed what might be wrong, a whole lot of people on the site pointed "
     L"it out within hours.</p><div class=\"embed\"><blockquote class=\"twitter-tweet\"><p lang=\"en\" "
     L"dir=\"ltr\">Hey, the point is awareness... <a href=\"https://twitter.com/hashtag/thanks\">#thanks</a> "
     L"<a href=\"https://twitter.com/hashtag/MethWeAreOnIt\">#MethWeAreOnIt</a><br><a "
     L"href=\"https://t.co/hopPjqa95w\">https://t.co/hopPjqa95w</a></p>\x2014 Kristi Noem (@govkristinoem) "
     L"<a href=\"https://twitter.com/govkristinoem/status/1196553520201248768\">November 18, 2019</a>"
     L"</blockquote>\n<script async=\"\" src=\"https://platform.twitter.com/widgets.js\"></script>\n</div>",
     L"Hey, the point is awareness... #thanks #MethWeAreOnIt"},
    // A related-links or newsletter box written as a blockquote beside its own script shows no
    // post: it stays out by its links.
    {"related links in a blockquote",
     L"<p>And if you have not yet noticed what might be wrong, a whole lot of people on the site pointed "
     L"it out within hours.</p><div class=\"related-links\"><blockquote><a href=\"/news/a.html\">The "
     L"council's plan for the river bank</a><br><a href=\"/news/b.html\">Mayor opens the new ferry "
     L"pier</a></blockquote><script>trackRelated()</script></div>",
     L"pointed it out within hours.", L"ferry pier"},
    {"a newsletter box in a blockquote",
     L"<p>And if you have not yet noticed what might be wrong, a whole lot of people on the site pointed "
     L"it out within hours.</p><div class=\"newsletter-promo\"><blockquote>Get the morning briefing: <a "
     L"href=\"/subscribe\">sign up for our free newsletter</a></blockquote><script "
     L"src=\"/js/newsletter.js\"></script></div>",
     L"pointed it out within hours.", L"morning briefing"},
};

// Recognises the page at the gift guide's address, with or without the title as hint; true when
// it finds an article.
bool ParseGuide(COXTextParser& parser, COXParserMemory& memory, const CString& page, bool hint) {
    parser.SetParserMemory(&memory, 0);
    return parser.ParseArticle(page, hint ? CString(kTitle) : CString(),
                               L"https://9to5mac.com/2019/11/28/gift-guide/", L"") == 1;
}

}  // namespace

TEST(RecogTextFidelity, BodyTextAsThePageShowsIt) {
    for (const Row& row : kRows) {
        for (const bool hint : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (hint ? ", title hint" : ", no hint"));
            COXParserMemory memory;
            COXTextParser parser;
            ASSERT_TRUE(ParseGuide(parser, memory, GuidePage(row.lead), hint));
            const CString& body = parser.GetTextBlock().strBodyText;
            EXPECT_NE(body.Find(row.expected), -1) << body.ToUtf8();
            if (row.absent) {
                EXPECT_EQ(body.Find(row.absent), -1) << body.ToUtf8();
            }
            EXPECT_EQ(body.Find(L"Hidden paragraph"), -1) << body.ToUtf8();
            EXPECT_EQ(body.Find(L"for machines"), -1) << body.ToUtf8();
            EXPECT_EQ(body.Find(L"&"), body.Find(L"& ")) << body.ToUtf8();
            EXPECT_EQ(parser.GetTextBlock().strTitle, kTitle);
        }
    }
}

// The body HTML that is stored holds the same characters and blanks.
TEST(RecogTextFidelity, BodyHtmlAsThePageShowsIt) {
    COXParserMemory memory;
    COXTextParser parser;
    ASSERT_TRUE(ParseGuide(parser, memory, GuidePage(kRows[0].lead + CString(kRows[4].lead)), true));
    const CString& html = parser.GetTextBlock().strBodyHtml;
    EXPECT_NE(html.Find(L">Brydge</a> proved it"), -1) << html.ToUtf8();
    EXPECT_NE(html.Find(L"That's what you're about to see: \x00ABK\x00E4se\x00BB &amp; \x201C"), -1)
        << html.ToUtf8();
}

// A picture inside a paragraph was written right after the word before it ("building<img"): the
// recogniser keeps the page's blank before it, and none where the page has none.
TEST(RecogTextFidelity, APictureInAParagraphKeepsThePagesBlankBeforeIt) {
    const struct {
        const char* name;
        const wchar_t* before;  // what stands before the picture in the page
        const wchar_t* expected;
    } rows[] = {
        {"a blank before the picture", L"The office building ", L"The office building <img src="},
        {"none before the picture", L"The office building", L"The office building<img src="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXParserMemory memory;
        COXTextParser parser;
        const CString picture =
            CString(L"<p>") + row.before +
            L"<img src=\"/p.jpg\" width=\"300\" height=\"200\"> beside the river was bought "
            L"by the founder, who then leased it back to the company he ran for years.</p>";
        ASSERT_TRUE(ParseGuide(parser, memory, GuidePage(kRows[0].lead + picture), true));
        const CString& html = parser.GetTextBlock().strBodyHtml;
        EXPECT_NE(html.Find(row.expected), -1) << html.ToUtf8();
    }
}

// The last paragraph's line ended at a link inside its brackets ("엔터미디어(": a culture site of
// articles-en, whose lines are parted by br): the line goes on to its closing bracket and its end,
// and no further.
TEST(RecogTextFidelity, TheLastLineEndsAfterItsBrackets) {
    const CString page =
        CString(
            L"<html><head><title>9to5Mac Gift Guide: What do you buy for the person who already has the "
            L"latest technology? - 9to5Mac</title></head><body><div class=\"post\"><h1>") +
        kTitle +
        L"</h1><div id=\"articleBody\">How do you shop for a tech-savvy person who buys the latest of "
        L"everything before the holidays arrive? I am totally that person for my family.<br><br>"
        L"But there is also a lot of new technology out this year as well as gadgets I have received for "
        L"testing, new technology that I am super glad to see exist.<br><br>"
        L"Each of these picks has earned a place on my desk over the months of testing, and each one would "
        L"make a thoughtful present for the person who has everything.<br><br>"
        L"The guide is written each year by the site's reviewers, who test every pick at home for months, "
        L"and "
        L"published by the newsroom of 9to5Mac ("
        L"<a href=\"https://9to5mac.com\" target=\"_blank\">www.9to5mac.com</a>), 2019.</div>"
        L"<div class=\"footer\"><a href=\"/about\">About the site</a></div></div></body></html>";
    for (const bool hint : {true, false}) {
        SCOPED_TRACE(hint ? "title hint" : "no hint");
        COXParserMemory memory;
        COXTextParser parser;
        ASSERT_TRUE(ParseGuide(parser, memory, page, hint));
        const CString& body = parser.GetTextBlock().strBodyText;
        EXPECT_NE(body.Find(L"9to5Mac (www.9to5mac.com), 2019."), -1) << body.ToUtf8();
        EXPECT_EQ(body.Find(L"About the site"), -1) << body.ToUtf8();
        const CString& html = parser.GetTextBlock().strBodyHtml;
        EXPECT_NE(html.Find(L"www.9to5mac.com</a>), 2019."), -1) << html.ToUtf8();
    }
}

// The body ended at the last text read as a sentence: the lines after it in its paragraph, a list
// written as lines parted by br, were lost ("+ Added three new statistics": a game's update post
// of readability-pages); the blocks after the paragraph stay out.
TEST(RecogTextFidelity, TheLastParagraphKeepsItsLines) {
    const CString page =
        CString(
            L"<html><head><title>9to5Mac Gift Guide: What do you buy for the person who already has the "
            L"latest technology? - 9to5Mac</title></head><body><div class=\"post\"><h1>") +
        kTitle +
        L"</h1><div class=\"post-body\"><p>How do you shop for a tech-savvy person who buys the latest of "
        L"everything before the holidays arrive? I am totally that person for my family.</p>"
        L"<p>But there is also a lot of new technology out this year as well as gadgets I have received for "
        L"testing, new technology that I am super glad to see exist.</p>"
        L"<p>The keyboard case brings these changes, among many others, to every owner:<br>"
        L"+ Added three new key layouts<br>+ Added a backlight with five levels<br>"
        L"* Battery life has been doubled<br>- Removed the old hinge<br><br></p></div>"
        L"<div class=\"footer\"><a href=\"/prev\">Previous post</a> <a href=\"/next\">Next post</a> "
        L"<a href=\"/archive\">Archive</a></div></div></body></html>";
    for (const bool hint : {true, false}) {
        SCOPED_TRACE(hint ? "title hint" : "no hint");
        COXParserMemory memory;
        COXTextParser parser;
        ASSERT_TRUE(ParseGuide(parser, memory, page, hint));
        const CString& body = parser.GetTextBlock().strBodyText;
        EXPECT_NE(body.Find(L"to every owner:\r\n+ Added three new key layouts\r\n"), -1) << body.ToUtf8();
        EXPECT_NE(body.Find(L"- Removed the old hinge"), -1) << body.ToUtf8();
        EXPECT_EQ(body.Find(L"Previous post"), -1) << body.ToUtf8();
        const CString& html = parser.GetTextBlock().strBodyHtml;
        EXPECT_NE(html.Find(L"- Removed the old hinge"), -1) << html.ToUtf8();
    }
}

// A run of ideographic spaces inside a line keeps its width in the title (two blanks each) and the
// body (as written); it was widened to blanks before the blanks were folded into one. A paragraph's
// indent of them goes, as it went.
TEST(RecogTextFidelity, ARunOfIdeographicSpacesKeepsItsWidth) {
    const CString title =
        L"\x56FD\x4EA7\x5927\x98DE\x673A\x3000\x3000\x5B8C\x6210\x9996\x6B21\x5546\x4E1A\x98DE\x884C";
    CString page = L"<html><head><title>" + title + L"</title></head><body><h1>" + title + L"</h1>";
    for (int i = 0; i < 4; ++i)
        page +=
            L"<p>"
            L"\x3000\x3000\x4ECA\x5929\x4E0A\x5348\x0031\x0030\x65F6\x3000\x3000\x3000\x56FD\x4EA7\x5927"
            L"\x578B\x5BA2\x673A"
            L"\x4ECE\x4E0A\x6D77\x8679\x6865\x673A\x573A\x8D77\x98DE\xFF0C\x7ECF\x8FC7\x4E24\x4E2A\x534A"
            L"\x5C0F"
            L"\x65F6\x7684\x98DE\x884C\xFF0C\x5B89\x5168\x964D\x843D\x5728\x5317\x4EAC\x9996\x90FD\x673A"
            L"\x573A"
            L"\xFF0C\x5B8C\x6210\x4E86\x9996\x6B21\x5546\x4E1A\x98DE\x884C\x3002</p>";
    page += L"</body></html>";
    for (const bool hint : {true, false}) {
        SCOPED_TRACE(hint ? "title hint" : "no hint");
        COXParserMemory memory;
        COXTextParser parser;
        parser.SetParserMemory(&memory, 0);
        ASSERT_EQ(
            parser.ParseArticle(page, hint ? title : CString(), L"https://example.com/2019/a.html", L""), 1);
        const auto& block = parser.GetTextBlock();
        EXPECT_EQ(block.strTitle,
                  L"\x56FD\x4EA7\x5927\x98DE\x673A    \x5B8C\x6210\x9996\x6B21\x5546\x4E1A\x98DE\x884C")
            << block.strTitle.ToUtf8();
        EXPECT_EQ(block.strBodyText.Find(L"\x3000\x4ECA\x5929"), -1) << block.strBodyText.ToUtf8();
        EXPECT_EQ(block.strBodyHtml.Find(L"\x3000\x4ECA\x5929"), -1) << block.strBodyHtml.ToUtf8();
        EXPECT_NE(block.strBodyText.Find(L"\x0031\x0030\x65F6\x3000\x3000\x3000\x56FD"), -1)
            << block.strBodyText.ToUtf8();
        EXPECT_NE(block.strBodyHtml.Find(L"\x0031\x0030\x65F6\x3000\x3000\x3000\x56FD"), -1)
            << block.strBodyHtml.ToUtf8();
    }
}
