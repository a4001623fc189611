// The HTML document parser: plain-text refusal and feed mode, tree rules, the writers, the image
// test, links, frames and feed items, and deep nesting.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "common/ScopedNumberLocale.h"

namespace {

// Elements as name{children} (names lower-cased), texts as 'text'; other nodes left out.
std::wstring Shape(const COXParserObject* node) {
    if (node->GetType() == COXParserObject::OX_TEXT)
        return L'\'' + node->GetText().str() + L'\'';
    if (node->GetType() != COXParserObject::OX_ELEMENT)
        return L"";
    auto* element = static_cast<const COXParserElement*>(node);
    CString name = element->GetName();
    name.MakeLower();
    std::wstring out = name.str();
    std::wstring inner;
    for (int i = 0; i < element->NumObjects(); ++i) {
        std::wstring child = Shape(element->Object(i));
        if (!child.empty())
            inner += (inner.empty() ? L"" : L",") + child;
    }
    return inner.empty() ? out : out + L'{' + inner + L'}';
}

std::wstring RootShape(COXHtmlParser& parser) {
    std::wstring out;
    for (int i = 0; i < parser.Root()->NumObjects(); ++i) {
        std::wstring child = Shape(parser.Root()->Object(i));
        if (!child.empty())
            out += (out.empty() ? L"" : L",") + child;
    }
    return out;
}

// The first text node below element, depth first.
COXParserObject* FirstText(COXParserElement* element) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT)
            return node;
        if (node->GetType() == COXParserObject::OX_ELEMENT)
            if (COXParserObject* text = FirstText(static_cast<COXParserElement*>(node)))
                return text;
    }
    return nullptr;
}

// The src of every IMG below element, in page order, joined by "|".
std::wstring ImageSources(const COXParserElement* element) {
    std::wstring out;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        auto* child = static_cast<const COXParserElement*>(node);
        std::wstring inner =
            child->IsName(L"img", 0) ? child->AttributeValue(L"src").str() : ImageSources(child);
        if (!inner.empty())
            out += (out.empty() ? L"" : L"|") + inner;
    }
    return out;
}

std::vector<std::wstring> Urls(const COXURLArray& list) {
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.push_back(list.GetAt(i)->m_strURL.str() + L"|" + list.GetAt(i)->m_strTitle.str());
    return out;
}

constexpr wchar_t kFeed[] =
    L"<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
    L"<item><title>One</title><link>http://example.com/1</link><pubDate>Mon, 01 Jan 2024</pubDate>"
    L"<description>A &amp; B</description></item>"
    L"<item><link>http://example.com/untitled</link></item>"
    L"<item><title>Two</title><link>/2</link><author>Ann</author><source></source></item>"
    L"</channel></rss>";

}  // namespace

TEST(OXHtmlParserTest, RefusesPlainTextPagesAndNullText) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<p>kept</p>", L"", L""), 1);
    EXPECT_EQ(parser.Parse(L"<p>x</p>", L"", L"HTTP/1.1 200 OK\r\nContent-Type: TEXT/PLAIN\r\n\r\n"), 0);
    EXPECT_EQ(parser.Parse(L"<p>x</p>", L"http://example.com/notes.TXT", L""), 0);
    EXPECT_EQ(parser.Parse(nullptr, L"", L""), 0);
    EXPECT_EQ(RootShape(parser), L"p{'kept'}") << "a refused page leaves the tree alone";
}

TEST(OXHtmlParserTest, FeedIsReadAsXmlUnlessTheHeaderSaysHtml) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(kFeed, L"http://example.com/feed.xml", L""), 1);
    EXPECT_EQ(parser.IsParseXml(), 1);
    // XML keeps LINK as an element with text; the HTML tag table would make it an empty tag.
    COXParserElement* link = parser.Root()->FindElement(L"rss\\channel\\item\\link", 0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetElementValue().str(), L"http://example.com/1");

    ASSERT_EQ(parser.Parse(kFeed, L"", L"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"),
              1);
    EXPECT_EQ(parser.IsParseXml(), 0);
    COXURLArray list;
    EXPECT_EQ(parser.GetHtmlUrlLink(list), 0) << "no A elements and no feed reading in HTML mode";
}

// An attribute's name outside the known names and its quoted value are viewed where the tree
// keeps the start tag, or in the tree's text store, whose blocks go to the thread's next trees
// once freed: each tag shape must read its names and values as written while other trees of the
// thread are made and freed, and an element taken out of its tree keeps them past the tree.
TEST(OXHtmlParserTest, AttributesOfATagOutliveOtherTreesOfTheThread) {
    const std::wstring pad(1100, L'p');
    struct Row {
        const char* name;
        std::wstring page;
        bool handed;
    } rows[] = {
        {"short tag", L"<div data-role=\"main\" aria-label='x y'>t</div>", false},
        {"tag across lines", L"<div data-role=\"main\"\r\n aria-label='x y'>t</div>", false},
        {"tag past the store's longest text",
         L"<div data-role=\"main\" aria-label='x y' data-pad=\"" + pad + L"\">t</div>", false},
        {"page handed over", L"<div data-role=\"main\" aria-label='x y'>t</div>", true},
    };
    // Pages whose tags fill several blocks of the store.
    std::wstring filler;
    for (int i = 0; i < 3000; ++i)
        filler += L"<span data-filler-name=\"zzzzzzzzzzzzzzzzzzzzzzzz\">q</span>";
    const auto find = [](COXParserElement* root) {
        std::vector<COXParserElement*> pending{root};
        while (!pending.empty()) {
            COXParserElement* element = pending.back();
            pending.pop_back();
            if (element->IsName(L"div", 0))
                return element;
            for (int i = element->NumObjects() - 1; i >= 0; --i) {
                if (auto* child = element->Object(i)->AsElement())
                    pending.push_back(child);
            }
        }
        return static_cast<COXParserElement*>(nullptr);
    };
    const auto expectRead = [&](COXParserElement* div, const wchar_t* when) {
        SCOPED_TRACE(when);
        ASSERT_GE(div->NumAttributes(), 2);
        EXPECT_EQ(div->Attribute(0)->GetTextView(), L"data-role");
        EXPECT_EQ(div->Attribute(0)->GetValueView(), L"main");
        EXPECT_EQ(div->Attribute(1)->GetName().str(), L"aria-label");
        EXPECT_EQ(div->AttributeValue(L"ARIA-LABEL").str(), L"x y");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parser = std::make_unique<COXHtmlParser>();
        ASSERT_TRUE(row.handed ? parser->ParseTaken(CString(row.page.c_str()), L"http://h/", L"")
                               : parser->Parse(CString(row.page.c_str()), L"http://h/", L""));
        COXParserElement* div = find(parser->Root());
        ASSERT_NE(div, nullptr);
        expectRead(div, L"parsed");
        {
            COXHtmlParser other;
            other.Parse(CString(filler.c_str()), L"http://h/", L"");
        }
        COXHtmlParser next;
        next.Parse(CString(filler.c_str()), L"http://h/", L"");
        expectRead(div, L"beside other trees");
        ASSERT_EQ(div->GetParent()->RemoveObject(div), 1);
        std::unique_ptr<COXParserElement> taken(div);
        parser.reset();
        COXHtmlParser last;
        last.Parse(CString(filler.c_str()), L"http://h/", L"");
        expectRead(taken.get(), L"taken out of its freed tree");
        if (row.page.size() > pad.size()) {
            EXPECT_EQ(taken->AttributeValue(L"data-pad").str(), pad);
        }
    }
}

TEST(OXHtmlParserTest, TreeRules) {
    struct Row {
        const char* name;
        const wchar_t* page;
        const wchar_t* shape;
    };
    const Row rows[] = {
        {"P after P are siblings", L"<body><p>a<p>b</body>", L"body{p{'a'},p{'b'}}"},
        {"LI after LI are siblings", L"<ul><li>a<li>b</ul>", L"ul{li{'a'},li{'b'}}"},
        {"a new TR closes the cell and the row", L"<table><tr><td>a<tr><td>b</table>",
         L"table{tr{td{'a'}},tr{td{'b'}}}"},
        {"TR inside a DIV in a cell becomes a row of the table", L"<table><tr><td><div>x<tr><td>y</table>",
         L"table{tr{td{div{'x'}}},tr{td{'y'}}}"},
        {"TR under the body stays there", L"<body><tr><td>y</body>", L"body{tr{td{'y'}}}"},
        {"TABLE inside a row lands beside its table", L"<body><table><tr><table><tr><td>in</table></table>",
         L"body{table{tr},table{tr{td{'in'}}}}"},
        {"B, I and FONT are no elements, SPAN is",
         L"<p><b>bold</b> <i>it</i> <font color=red>red</font> <span>sp</span></p>",
         L"p{'bold','it','red',span{'sp'}}"},
        {"script and style content never reach the tree",
         L"<body><script>if (a<b) document.write('<p>x</p>');</script><style>p{}</style><p>y</p></body>",
         L"body{script,p{'y'}}"},
        {"an unclosed script drops the rest of the page", L"<body><p>a</p><script>var x; <p>lost</p>",
         L"body{p{'a'},script}"},
        {"a title inside the body moves to the head",
         L"<html><head></head><body><title>T</title><p>x</p></body></html>",
         L"html{head{title{'T'}},body{p{'x'}}}"},
        {"an end tag closes the open element it names", L"<div><p>a<span>b</div>c",
         L"div{p{'a',span{'b'}}},'c'"},
        {"a stray end tag changes nothing", L"<div>a</p>b</div>", L"div{'a','b'}"},
        {"BR written without slash holds what follows until the next tag", L"<p>a<br>b<i>c</i></p>",
         L"p{'a',br{'b','c'}}"},
        // Short names of one first letter, in either case, between more names than the parser
        // remembers the rules of at once.
        {"DT and DD close each other", L"<dl><dt>a<dd>b<DT>c<Dd>d</dl>",
         L"dl{dt{'a'},dd{'b'},dt{'c'},dd{'d'}}"},
        {"cells and rows close in any case", L"<TABLE><TR><TD>a<td>b<Tr><tD>c</table>",
         L"table{tr{td{'a'},td{'b'}},tr{td{'c'}}}"},
        {"an end tag finds its element past other names and text styles",
         L"<div><ul><li>a<em>b</em><dfn>c</dfn><kbd>d</kbd><li>e</ul>f</div>",
         L"div{ul{li{'a','b',dfn{'c'},'d'},li{'e'}},'f'}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.page, L"", L""), 1);
        EXPECT_EQ(RootShape(parser), row.shape);
    }
}

// Notes each start tag's name with the line and column the reader stands at when it is placed
// (after a script's content).
class PlaceNotingParser : public COXHtmlParser {
public:
    std::wstring notes;

protected:
    int AddStartTagObject(COXParserElement* element, int empty) override {
        notes += element->GetName().str() + L'@' + std::to_wstring(GetLine()) + L':' +
                 std::to_wstring(GetColumn()) + L' ';
        return COXHtmlParser::AddStartTagObject(element, empty);
    }
};

// The content of a script, style, select or textarea is passed up to its end tag in one pass when
// the text's length is known (a CString), by the older scans otherwise: both end it at the
// same place and count its line breaks alike (LF, CR LF once, a lone CR), whether a break, a "<"
// or the end falls inside a block of sixteen characters or at its edge.
TEST(OXHtmlParserTest, RawContentIsPassedAlikeWithAndWithoutTheTextsLength) {
    const std::wstring sixteen = L"abcdefghijklmnop";
    struct Row {
        const char* name;
        std::wstring page;
        const wchar_t* notes;  // with the length known; null where only the two ways are compared
    };
    const std::vector<Row> rows = {
        {"one line", L"<script>var a = 1;</script><p>x</p>", L"script@1:19 p@1:31 "},
        {"LF", L"<script>a\nbc\n" + sixteen + L"</script><p>x</p>", L"script@3:16 p@3:28 "},
        {"CR LF counted once", L"<style>a\r\nb\r\n" + sixteen + L"</style><p>y</p>", L"style@3:16 p@3:27 "},
        {"a lone CR", L"<script>a\rb\r" + sixteen + L"x</script><p>x</p>", L"script@3:17 p@3:29 "},
        {"CR at the end of a block, LF at the start of the next",
         L"<script>" + std::wstring(7, L'x') + L"\r\n" + sixteen + L"</script><p>x</p>", nullptr},
        {"CR right before the end tag", L"<script>" + sixteen + L"\r</script><p>x</p>", nullptr},
        {"end tag in any case, its name cut short", L"<script>" + sixteen + L"</scr</SCRIPT><p>x</p>",
         nullptr},
        {"a longer name closes too", L"<textarea>" + sixteen + sixteen + L"</textareas><p>x</p>", nullptr},
        {"marks that close nothing", L"<script>if (a<b && c</d) x = '</p>';" + sixteen + L"</script><p>y</p>",
         nullptr},
        {"wide characters and a negative one",
         L"<script>\u4E2D\u013C\U0001F600" + std::wstring(1, static_cast<wchar_t>(-1)) + sixteen +
             L"\n</script><p>x</p>",
         nullptr},
        {"unclosed at the end of a block", L"<script>" + sixteen + sixteen.substr(0, 8), nullptr},
        {"unclosed, breaks in the tail", L"<style>" + sixteen + L"a\nb\rc", nullptr},
        {"a U+0000 inside ends the text",
         L"<script>" + sixteen + std::wstring(1, L'\0') + L"</script><p>x</p>", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlaceNotingParser known, unknown;
        known.Parse(CString(row.page), L"", L"");
        unknown.Parse(row.page.c_str(), L"", L"");
        EXPECT_EQ(known.notes, unknown.notes);
        EXPECT_EQ(RootShape(known), RootShape(unknown));
        if (row.notes) {
            EXPECT_EQ(known.notes, row.notes);
        }
    }
}

// A derived parser that changes the raw text of text nodes: the raw text (and so the HTML
// writer) takes the change, or the part it keeps, the decoded text keeps what the page said.
TEST(OXHtmlParserTest, RawTextHookOfDerivedParsers) {
    using Change = int (*)(std::wstring_view, CString&, std::wstring_view&);
    class Hooked : public COXHtmlParser {
    public:
        Change change = nullptr;

    protected:
        int DealWithRawHtmlString(std::wstring_view raw, CString& changed, std::wstring_view& part) override {
            return change(raw, changed, part);
        }
    };
    auto bang = [](std::wstring_view raw, CString& changed, std::wstring_view&) {
        changed = CString(raw) + L"!";
        return 1;
    };
    // A text longer than the parser keeps in its text store is a string of the node's own.
    const std::wstring longText(3000, L'x');
    const std::wstring longPage = L"<p>" + longText + L"</p>";
    auto tail = [](std::wstring_view raw, CString&, std::wstring_view& part) {
        part = raw.substr(1);
        return 2;
    };
    struct Row {
        const char* name;
        const wchar_t* page;
        Change change;
        const wchar_t *text, *raw;
    } rows[] = {
        {"kept", L"<p><b>a&lt;b</b></p>", [](std::wstring_view, CString&, std::wstring_view&) { return 0; },
         L"a<b", L"<b>a&lt;b</b>"},
        {"changed", L"<p><b>a&lt;b</b></p>", bang, L"a<b", L"<b>a&lt;b!</b>"},
        {"changed, no references", L"<p><b>ab</b></p>", bang, L"ab", L"<b>ab!</b>"},
        {"emptied", L"<p><b>ab</b></p>", [](std::wstring_view, CString&, std::wstring_view&) { return 1; },
         L"", L""},
        {"part kept", L"<p><b>abc</b></p>", tail, L"abc", L"<b>bc</b>"},
        {"part kept, references", L"<p><b>a&amp;b</b></p>", tail, L"a&b", L"<b>&amp;b</b>"},
        {"part kept, long text", longPage.c_str(), tail, longText.c_str(), longText.c_str() + 1},
        {"empty part", L"<p><b>ab</b></p>",
         [](std::wstring_view, CString&, std::wstring_view& part) {
             part = {};
             return 2;
         },
         L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Hooked parser;
        parser.change = row.change;
        ASSERT_EQ(parser.Parse(row.page, L"", L""), 1);
        COXParserObject* text = FirstText(parser.Root());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText().str(), row.text);
        EXPECT_EQ(text->GetAttributeStr().str(), row.raw);
    }
}

// The tree's short texts live with the parse: an element taken out of the tree, and an attribute
// copied from it, keep theirs when the parser reads another page and when it is gone.
TEST(OXHtmlParserTest, NodesTakenOutOfTheTreeKeepTheirTexts) {
    const std::wstring longText(3000, L'w');
    const std::wstring longPage = L"<div class=\"long\">" + longText + L"</div>";
    struct Row {
        const char* name;
        const wchar_t* page;
        // The taken element's start tag, its class, its first text's text and raw text, and the
        // text of an element below it ("" when none).
        const wchar_t *tag, *value, *text, *raw, *below;
    } rows[] = {
        {"text and value", L"<div class=\"lead one\">Hello there<span>deeper</span></div>",
         L"div class=\"lead one\"", L"lead one", L"Hello there", L"Hello there", L"deeper"},
        {"references", L"<div class='x&amp;y'>a &amp; b<span>c&lt;d</span></div>", L"div class='x&amp;y'",
         L"x&amp;y", L"a & b", L"a &amp; b", L"c<d"},
        {"line breaks", L"<div\r\nclass=\"c\">words\r\nhere <span>x</span></div>", L"div\nclass=\"c\"", L"c",
         L"words\nhere ", L"words\nhere ", L"x"},
        {"long text", longPage.c_str(), L"div class=\"long\"", L"long", longText.c_str(), longText.c_str(),
         L""},
    };
    // A page handed over (ParseTaken) is viewed by the tree and freed with it, as the text store is.
    for (const Row& row : rows)
        for (const bool handedOver : {false, true}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(handedOver);
            auto parse = [handedOver](COXHtmlParser& parser, const wchar_t* page) {
                return handedOver ? parser.ParseTaken(CString(page), L"", L"") : parser.Parse(page, L"", L"");
            };
            auto parser = std::make_unique<COXHtmlParser>();
            ASSERT_EQ(parse(*parser, row.page), 1);
            COXParserElement* div = parser->Root()->FindElement(L"div", 0);
            ASSERT_NE(div, nullptr);
            COXParserElement* parent = div->GetParent();
            ASSERT_NE(parent, nullptr);
            ASSERT_EQ(parent->RemoveObject(div), 1);
            std::unique_ptr<COXParserElement> taken(div);
            COXAttribute copied;
            copied = *div->FindAttribute(L"class");
            // Another page of the same shape overwrites what the parser kept, then the parser goes.
            std::wstring other(row.page);
            for (wchar_t& c : other)
                if (c >= L'a' && c <= L'z' && c != L'd' && c != L'i' && c != L'v')
                    c = L'q';
            ASSERT_EQ(parse(*parser, other.c_str()), 1);
            parser.reset();
            EXPECT_EQ(taken->GetAttributeStr().str(), row.tag);
            EXPECT_EQ(taken->FindAttribute(L"class")->GetStringValue().str(), row.value);
            EXPECT_EQ(copied.GetName().str(), L"class");
            EXPECT_EQ(copied.GetTextValue().str(), row.value);
            COXParserObject* text = FirstText(taken.get());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText().str(), row.text);
            EXPECT_EQ(text->GetAttributeStr().str(), row.raw);
            COXParserElement* inner =
                taken->NumObjects() > 1 && taken->Object(1)->GetType() == COXParserObject::OX_ELEMENT
                    ? static_cast<COXParserElement*>(taken->Object(1))
                    : nullptr;
            EXPECT_EQ(inner ? FirstText(inner)->GetText().str() : std::wstring(), row.below);
        }
}

TEST(OXHtmlParserTest, APageHandedOverGivesTheSameTree) {
    const std::wstring longText(1500, L'x');
    const std::wstring pages[] = {
        L"<html><head><title>T &amp; U</title><meta http-equiv=refresh content='0;url=/a'></head>"
        L"<body class=\"b\"><p>One <b>two</b> three</p><p id=x>four&nbsp;five</p></body></html>",
        L"<div\r\nclass=\"c\">words\r\nhere <span title='a\nb'>x</span><!-- note --></div>",
        L"<script>var a = '<p>';</script><style>p{}</style><ul><li>a<li>b &lt; c</ul>",
        L"<p>" + longText + L"</p><p>" + longText + L"&amp;</p>",
        L"plain words without tags",
    };
    for (const std::wstring& page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        COXHtmlParser copied, taken;
        ASSERT_EQ(copied.Parse(page.c_str(), L"", L""), 1);
        CString handed(page.c_str());
        ASSERT_EQ(taken.ParseTaken(std::move(handed), L"", L""), 1);
        EXPECT_EQ(RootShape(taken), RootShape(copied));
        EXPECT_EQ(taken.GetHtmlTitle().str(), copied.GetHtmlTitle().str());
        EXPECT_EQ(taken.GetTextBody(L"").str(), copied.GetTextBody(L"").str());
        EXPECT_EQ(taken.TakeTextBody().str(), copied.TakeTextBody().str());
    }
    // The next parse, handed over or not, frees the page the tree viewed and reads its own.
    COXHtmlParser parser;
    ASSERT_EQ(parser.ParseTaken(CString(L"<p>first</p>"), L"", L""), 1);
    ASSERT_EQ(parser.Parse(L"<p>second</p>", L"", L""), 1);
    EXPECT_EQ(RootShape(parser), L"p{'second'}");
    ASSERT_EQ(parser.ParseTaken(CString(L"<p>third</p>"), L"", L""), 1);
    EXPECT_EQ(RootShape(parser), L"p{'third'}");
    // A plain-text page is refused and leaves the tree as it was.
    EXPECT_EQ(parser.ParseTaken(CString(L"<p>fourth</p>"), L"page.txt", L""), 0);
    EXPECT_EQ(RootShape(parser), L"p{'third'}");
}

TEST(OXHtmlParserTest, UnquotedAttributeValues) {
    COXHtmlParser parser;
    ASSERT_EQ(
        parser.Parse(L"<td width=100 nowrap><a href=a.htm target=_blank class='x y'>l</a></td>", L"", L""),
        1);
    COXParserElement* td = parser.Root()->FindElement(L"td", 0);
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(td->AttributeValue(L"width").str(), L"100 nowrap");
    COXParserElement* a = td->FindElement(L"a", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->AttributeValue(L"href").str(), L"a.htm");
    EXPECT_EQ(a->AttributeValue(L"target").str(), L"_blank");
    EXPECT_EQ(a->AttributeValue(L"class").str(), L"x y");
    ASSERT_EQ(parser.Parse(L"<input disabled><img src=/i/p.png alt=x/>", L"", L""), 1);
    COXParserElement* img = parser.Root()->FindElement(L"img", 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->AttributeValue(L"src").str(), L"/i/p.png")
        << "a slash inside an unquoted value belongs to it";
    EXPECT_EQ(img->AttributeValue(L"alt").str(), L"x");
}

// A quoted value keeps its line breaks (CR LF read as LF) whether the rest of its tag is on one
// line or not, and a tag on one line after a tag of several lines reads its values whole.
TEST(OXHtmlParserTest, QuotedValuesWithAndWithoutLineBreaks) {
    struct Row {
        const char* name;
        const wchar_t* page;
        // The title and href of the first and of the last anchor.
        const wchar_t *title, *href, *lastTitle, *lastHref;
    } rows[] = {
        {"break in a value", L"<a title=\"one\ntwo\" href=\"x\">t</a>", L"one\ntwo", L"x", L"one\ntwo", L"x"},
        {"CR LF in a value", L"<a title=\"one\r\ntwo\" href='x'>t</a>", L"one\ntwo", L"x", L"one\ntwo", L"x"},
        {"break between values", L"<a title=\"one\"\r\nhref=\"x\">t</a>", L"one", L"x", L"one", L"x"},
        {"one line after several", L"<a title=\"a\nb\" href=\"x\">1</a><a title=\"c d\" href=\"y\">2</a>",
         L"a\nb", L"x", L"c d", L"y"},
        {"several lines after one", L"<a title=\"c d\" href=\"y\">1</a>\n<a title='e\rf' href=\"z\">2</a>",
         L"c d", L"y", L"e\nf", L"z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.page, L"", L""), 1);
        std::vector<COXParserElement*> anchors;
        std::vector<COXParserElement*> open{parser.Root()};
        while (!open.empty()) {
            COXParserElement* at = open.back();
            open.pop_back();
            if (at->IsName(L"a", 0))
                anchors.push_back(at);
            for (int i = at->NumObjects() - 1; i >= 0; --i)
                if (at->Object(i)->GetType() == COXParserObject::OX_ELEMENT)
                    open.push_back(static_cast<COXParserElement*>(at->Object(i)));
        }
        ASSERT_FALSE(anchors.empty());
        EXPECT_EQ(anchors.front()->AttributeValue(L"title").str(), row.title);
        EXPECT_EQ(anchors.front()->AttributeValue(L"href").str(), row.href);
        EXPECT_EQ(anchors.back()->AttributeValue(L"title").str(), row.lastTitle);
        EXPECT_EQ(anchors.back()->AttributeValue(L"href").str(), row.lastHref);
    }
}

TEST(OXHtmlParserTest, TextStylesAndTheFontStack) {
    struct Row {
        const char* name;
        const wchar_t* page;
        const wchar_t* body;
    };
    const Row rows[] = {
        {"font colour around bold", L"<p><font color=red><b>hi</b></font></p>",
         L"<p>\r\n<font color=\"red\"><b>hi</b></font>\r\n</p>\r\n"},
        {"a size is written as 2", L"<p><font size=5>x</font></p>",
         L"<p>\r\n<font size=\"2\">x</font>\r\n</p>\r\n"},
        {"nested fonts merge, the inner one laid over the outer",
         L"<p><font color=red face=Arial><font color=blue size=1>x</font>y</font></p>",
         L"<p>\r\n<font color=\"blue\" face=\"Arial\" size=\"2\">x</font><font color=\"red\" "
         L"face=\"Arial\">y</font>\r\n</p>\r\n"},
        {"every FONT end tag pops, a stray one changes nothing",
         L"<p><font color=red><font>x</font>y</font>z<font color=green>g</font></p>",
         L"<p>\r\n<font color=\"red\">x</font>yz<font color=\"green\">g</font>\r\n</p>\r\n"},
        {"styles stop at a table and resume after it",
         L"<div><i>a<table><tr><td>b</td></tr></table>c</i></div>",
         L"<div>\r\n<i>a</i>\r\n<table>\r\n<tr>\r\n<td>\r\nb\r\n</td>\r\n</tr>\r\n</table>\r\n<i>c</i>\r\n</"
         L"div>\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.page, L"", L""), 1);
        EXPECT_EQ(parser.GetHtmlBody(L"", 1, L"").str(), row.body);
    }

    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<p><font color=red size=3><b>hi</b></font></p>", L"", L""), 1);
    COXParserObject* text = FirstText(parser.Root());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText().str(), L"hi");
    EXPECT_EQ(text->GetFlags(), 0x2u | COXHtmlParser::OX_STYLE_FONT | COXHtmlParser::OX_STYLE_FONT_COLOR |
                                    COXHtmlParser::OX_STYLE_FONT_SIZE);
}

// A font value is copied into every text under the font: a long one is cut, so that a page
// cannot make its tree grow with the product of value length and text count.
TEST(OXHtmlParserTest, LongFontValueIsCut) {
    const std::wstring colour(5000, L'x');
    std::wstring page = L"<p><font color=\"" + colour + L"\">";
    for (int i = 0; i < 100; ++i)
        page += L"t<br/>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page.c_str(), L"", L""), 1);
    COXParserObject* text = FirstText(parser.Root());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAttributeStr().str(), L"<font color=\"" + colour.substr(0, 256) + L"\">t</font>");
}

TEST(OXHtmlParserTest, HtmlWriterKeepSets) {
    const wchar_t* page =
        L"<html><head><title>t</title></head><body><div class=\"c\" onclick=\"x()\">"
        L"<p>one<br/>two</p><div></div><img src=\"a.jpg\" width=\"10\"></div>"
        L"<p>see <a href=\"/x\">link</a> and <a name=\"n\">anchor</a></p></body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"http://example.com/", L""), 1);
    // BR breaks lines in both writers; a text never starts with white space, the page's blank
    // between two texts of a line stays.
    EXPECT_EQ(parser.GetHtmlBody(L"", 1, L"").str(),
              L"<div class=\"c\">\r\n<p>\r\none\r\n<br>\r\ntwo\r\n</p>\r\n<div>\r\n</div>\r\n"
              L"<img src=\"a.jpg\" width=\"10\">\r\n</div>\r\n<p>\r\nsee <a href=\"/x\">link</a> and "
              L"anchor\r\n</p>\r\n");
    EXPECT_EQ(parser.GetHtmlBody(L"p;br;img", 1, L"").str(),
              L"<p>\r\none\r\n<br>\r\ntwo\r\n</p>\r\n<img src=\"a.jpg\" width=\"10\">\r\n<p>\r\nsee and "
              L"\r\n</p>\r\n")
        << "the text of an A left out of the kept tags is left out too";
    EXPECT_EQ(parser.GetHtmlBody(L"", 0, L"src").str(),
              L"<div>\r\n<p>\r\none\r\n<br>\r\ntwo\r\n</p>\r\n<img src=\"a.jpg\">\r\n</div>\r\n<p>\r\nsee "
              L"link and anchor\r\n</p>\r\n")
        << "write-empty 0 drops the empty DIV, keeps BR and IMG; A without a kept attribute loses its tag, "
           "not the page's blank after it";
}

TEST(OXHtmlParserTest, AttributeValuesAreQuoted) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<div title='say \"hi\"' id=\"\">x</div>", L"", L""), 1);
    EXPECT_EQ(parser.GetHtmlBody(L"", 1, L"title id").str(),
              L"<div title=\"say &quot;hi&quot;\">\r\nx\r\n</div>\r\n");
}

TEST(OXHtmlParserTest, PlainTextWriter) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<body><table><tr><td>a</td><td>b &amp; c</td></tr><tr><td>d</td></tr></table>"
                           L"<p>e<a href=\"/\">f</a></p><h1>g</h1></body>",
                           L"", L""),
              1);
    // A cell's blank stands between cells, not at a line's end.
    EXPECT_EQ(parser.GetTextBody(L"").str(), L"a b & c\r\nd\r\nef\r\ng");
    EXPECT_EQ(parser.GetHtmlTitle().str(), L"");
    // Taken out of the tree, the same text; the tree keeps none of it.
    EXPECT_EQ(parser.TakeTextBody().str(), L"a b & c\r\nd\r\nef\r\ng");
    EXPECT_EQ(parser.GetTextBody(L"").str(), L"");
}

// The text nodes joined with the blanks the page has between them: the parser dropped the white
// space before every text run, so "Europa</a> der" read "Europader"; now a blank between two
// texts of one line stays (one, however many the page has), and none is added where the page
// has none or before a block. A blank before closing punctuation stays too, as a browser shows it
// ("Hervaud</a></span> , Piette" read "Hervaud, Piette").
TEST(OXHtmlParserTest, BlanksBetweenTextNodesAsThePageHasThem) {
    struct Row {
        const char* name;
        const wchar_t* body;
        const wchar_t* text;
        const wchar_t* html;
    } rows[] = {
        {"blank after a link", L"<p>die <a href=\"u\">Europa</a> der Zukunft</p>", L"die Europa der Zukunft",
         nullptr},
        {"blank after a link end", L"<p>In an <a href=\"u\">interview</a> about it</p>",
         L"In an interview about it", L"<p>\r\nIn an <a href=\"u\">interview</a> about it\r\n</p>\r\n"},
        {"blank between two links", L"<p><a href=\"1\">one</a> <a href=\"2\">two</a></p>", L"one two",
         L"<p>\r\n<a href=\"1\">one</a> <a href=\"2\">two</a>\r\n</p>\r\n"},
        {"blank inside a link", L"<p>x<a href=\"1\"> y</a></p>", L"x y",
         L"<p>\r\nx <a href=\"1\">y</a>\r\n</p>\r\n"},
        {"a run of blanks and line breaks", L"<p><span>a</span>\r\n   <span>b</span></p>", L"a b", nullptr},
        {"a word cut by a tag stays whole", L"<p>Wo<b>rd</b> and <i>x</i>y</p>", L"Word and xy", nullptr},
        {"none before punctuation", L"<p><span>Reuters</span>, said</p>", L"Reuters, said", nullptr},
        {"the page's blank before punctuation", L"<p><span>Reuters</span> , said</p>", L"Reuters , said",
         L"<p>\r\nReuters , said\r\n</p>\r\n"},
        {"the page's line break before punctuation", L"<p><a href=\"u\">Hervaud</a>\n, Piette</p>",
         L"Hervaud , Piette", L"<p>\r\n<a href=\"u\">Hervaud</a> , Piette\r\n</p>\r\n"},
        {"a comment between words", L"<p>a <!-- c --> b</p>", L"a b", nullptr},
        {"a script between words", L"<p>a <script>x</script>b</p>", L"a b", nullptr},
        {"nbsp between links", L"<p><a href=\"1\">a</a>&nbsp;<a href=\"2\">b</a></p>", L"a b", nullptr},
        {"blocks part lines, add no blank", L"<div>a</div>\r\n<div>b</div><p>c</p> <p>d</p>",
         L"a\r\nb\r\nc\r\nd", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(CString(L"<body>") + row.body + L"</body>", L"", L""), 1);
        EXPECT_EQ(parser.GetTextBody(L"").str(), row.text);
        if (row.html) {
            EXPECT_EQ(parser.GetHtmlBody(L"p a", 0, L"href").str(), row.html);
        }
    }
}

// Blocks whose tags are not kept (a list, a heading, a quote) ran into the text around them: in
// the markup they were apart in the source only, which shows as a blank ("one two quote" on one
// line, or "twoquote"). Each stands on lines of its own, ended by a BR where BR is kept; a block
// that follows, or the end, needs none.
TEST(OXHtmlParserTest, BlocksWithoutTheirTagsKeepTheirLines) {
    const struct {
        const char* name;
        const wchar_t* body;
        const wchar_t* tags;
        const wchar_t* html;
    } rows[] = {
        {"a list after a kept inline element",
         L"<div><span>Need:</span><ul><li>a</li><li>b</li></ul><p>c</p></div>", L"p;br;span",
         L"<span>Need:</span><br>\r\na<br>\r\nb\r\n<p>\r\nc\r\n</p>\r\n"},
        {"a heading, then text", L"<h2>Head</h2>text <b>bold</b>", L"p;br", L"Head<br>\r\ntext <b>bold</b>"},
        {"a quote between texts", L"before<blockquote>quote</blockquote>after", L"br",
         L"before<br>\r\nquote<br>\r\nafter"},
        {"a list item, then a kept link", L"<ul><li>a</li></ul><a href=\"x\">b</a>", L"a;br",
         L"a<br>\r\n<a href=\"x\">b</a>"},
        {"without BR kept, line breaks only", L"<ul><li>one</li><li>two</li></ul><blockquote>q</blockquote>",
         L"p", L"one\r\ntwo\r\nq\r\n"},
        {"kept blocks need no BR", L"<ul><li>a</li><li>b</li></ul>c", L"ul;li;br",
         L"<ul>\r\n<li>\r\na\r\n</li>\r\n<li>\r\nb\r\n</li>\r\n</ul>\r\nc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(CString(L"<body>") + row.body + L"</body>", L"", L""), 1);
        EXPECT_EQ(parser.GetHtmlBody(row.tags, 1, L"href").str(), row.html);
    }
}

// The plain text of a body, as read and as taken.
static void ExpectPlainText(const wchar_t* body, const wchar_t* text) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(CString(L"<body>") + body + L"</body>", L"", L""), 1);
    EXPECT_EQ(parser.GetTextBody(L"").str(), text);
    COXHtmlParser taken;
    ASSERT_EQ(taken.Parse(CString(L"<body>") + body + L"</body>", L"", L""), 1);
    EXPECT_EQ(taken.TakeTextBody().str(), text);
}

// The plain text glued the words on both sides of a block's end: the writer broke the line
// only before a block, and only before the few the tag table marks as text lines, so
// "<li>Dow Jones</li><li>Barron's</li>" read "Dow JonesBarron's", "<p>two</p>line" "twoline" and
// "<h2>Head</h2>text" "Headtext". A block now stands in lines of its own, and a control or cell
// is set off by a blank.
TEST(OXHtmlParserTest, WordsAroundABlockAreNotGlued) {
    struct Row {
        const char* name;
        const wchar_t* body;
        const wchar_t* text;
    } rows[] = {
        {"list items", L"<ul><li>Dow Jones</li><li>Barron's</li></ul>after",
         L"Dow Jones\r\nBarron's\r\nafter"},
        {"text after a paragraph", L"<p>two</p>line<br>break", L"two\r\nline\r\nbreak"},
        {"text after a heading", L"<h2>Head</h2>text", L"Head\r\ntext"},
        {"a quotation in a paragraph's text", L"collection:<blockquote>We use</blockquote>more",
         L"collection:\r\nWe use\r\nmore"},
        {"terms and definitions", L"<dl><dt>term</dt><dd>meaning</dd></dl>", L"term\r\nmeaning"},
        {"a paragraph inside a division", L"<div><p>a</p>b</div>c", L"a\r\nb\r\nc"},
        {"a block first in an inline element", L"x<span><p>b</p></span>", L"x\r\nb"},
        {"text in inline elements after a paragraph", L"<p>a.</p><span><span>Air</span></span>",
         L"a.\r\nAir"},
        {"a button's label", L"<button>Share</button>Next", L"Share Next"},
        {"inline tags still join", L"a<b>b</b> c<span>d</span>", L"ab cd"},
        {"no line break at the end", L"<p>a</p><p>b</p>", L"a\r\nb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectPlainText(row.body, row.text);
    }
}

// The plain text holds what a browser shows of the page's text. Three faults of field values
// taken by markers: the white space of the page's source stood in the text as written ("\n
// \tCopyright", cut from a news page of articles-en); the text after a "<br>" and the link after
// it were on two lines ("ソフト\r\nKeePass", cut from a blog page of articles-en), as the text
// nested in the BR ended its line; and a "<" that starts no tag lost the next ">" ("1 < 2 0").
// The empty line of two BRs (a code listing's, a blog's paragraphs) was lost too: the writer
// never wrote two line breaks in a row.
TEST(OXHtmlParserTest, TextAsABrowserShowsIt) {
    struct Row {
        const char* name;
        const wchar_t* body;
        const wchar_t* text;
    } rows[] = {
        {"white space of the source",
         L"<p>\n    \tCopyright \u00A9 2010 AUTORACING.\n  Todos os direitos</p>",
         L"Copyright \u00A9 2010 AUTORACING. Todos os direitos"},
        {"white space between inline elements", L"<p>a <b> b </b>\n <i>c</i>\t</p><p> d</p>", L"a b c\r\nd"},
        {"preformatted text as written", L"<pre>int x;\n  return  x;</pre>", L"int x;\n  return  x;"},
        {"no-break and ideographic spaces stay", L"<p>a\u3000\u3000b&nbsp;c</p>", L"a\u3000\u3000b c"},
        {"the text after a br and a link on one line",
         L"<p>\u3053\u308C\u3002<br>\n\u30BD\u30D5\u30C8<a "
         L"href=\"https://keepass.info/\">KeePass</a>\u306E</p>",
         L"\u3053\u308C\u3002\r\n\u30BD\u30D5\u30C8KeePass\u306E"},
        {"the text after a br and a span on one line", L"<p>a<br>b<span>c</span>d</p>", L"a\r\nbcd"},
        {"a < that starts no tag", L"<p>if 1 < 2 > 0, a <3 b</p>", L"if 1 < 2 > 0, a <3 b"},
        {"brackets around a title", L"<p><<\u4E09\u56FD>> and <> and < b></p>",
         L"<<\u4E09\u56FD>> and <> and < b>"},
        {"a tag still starts with a letter", L"<p>a<b>b</b> <x-y>c</x-y></p>", L"ab c"},
        {"an empty line between two BRs", L"<code>int a;<br><br>int b;<br>\n<br/><br>c</code>",
         L"int a;\r\n\r\nint b;\r\n\r\n\r\nc"},
        {"a BR after a block, a BR alone in a paragraph", L"<p>a</p><br>b<p><br></p><p>c</p>",
         L"a\r\n\r\nb\r\n\r\nc"},
        {"a BR that ends a line shows no empty line", L"<div>a<br></div><div>b<br><p>c</p></div>",
         L"a\r\nb\r\nc"},
        {"no empty line ends the text", L"<p>a<br><br></p><br>", L"a\r\n"},
        // A BR that ends a table cell showed an empty line before the next cell.
        {"a BR that ends a cell", L"<table><tr><td>a</td><td>x<br></td><td>b</td></tr></table>",
         L"a x\r\nb "},
        // A line of no-break spaces shows nothing: the BR after it gives an empty line, as in the
        // text of field values.
        {"a line of no-break spaces", L"a<br>&nbsp;<br>b<br>&nbsp;&#160;<br>&nbsp;<br>c",
         L"a\r\n\r\nb\r\n\r\n\r\nc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectPlainText(row.body, row.text);
    }
}

// The text of field values (written as the page wrote it, references read last) and the
// decoded text disagreed on a line of no-break spaces: the first kept its empty line, the second
// lost it.
TEST(OXHtmlParserTest, ShownTextAndPlainTextAgreeOnEmptyLines) {
    for (const wchar_t* body : {L"a<br>&nbsp;<br>b", L"<p>a</p>&#160;&nbsp;<br>b", L"a<br><br>b<br>&nbsp;"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(body)));
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(CString(L"<body>") + body + L"</body>", L"", L""), 1);
        COXShownTextParser shown;
        ASSERT_EQ(shown.Parse(CString(L"<body>") + body + L"</body>", L"", L""), 1);
        EXPECT_EQ(parser.GetTextBody(L"").str(), shown.GetShownText().str());
    }
}

// A PRE block lost the white space before its first text and between its tags: the first line's
// indent of a listing went ("  line one" read "line one"), and a syntax-coloured listing, whose
// line breaks and indents stand between spans, ran into one line. A browser shows them all, and
// drops only a line break right after the start tag. A paragraph between two lines of a PRE lost
// the empty line its margins show.
TEST(OXHtmlParserTest, PreformattedTextKeepsItsWhiteSpace) {
    struct Row {
        const char* name;
        const wchar_t* body;
        const wchar_t* text;
    } rows[] = {
        {"the first line's indent", L"<pre>  line one\n    two</pre>", L"  line one\n    two"},
        {"a line break after the start tag", L"<pre>\n  a\nb</pre>", L"  a\nb"},
        {"CR LF after the start tag", L"<pre>\r\n\tx</pre>", L"\tx"},
        {"only the first line break goes", L"<pre>\n\nc</pre>", L"\nc"},
        {"lines and indents between spans",
         L"<pre><span>if</span> (x)\n    <span>y</span>();\n<span>z</span></pre>", L"if (x)\n    y();\nz"},
        {"a line break before a tag after the start tag", L"<pre>\n<b>k</b></pre>", L"k"},
        {"outside PRE the page's white space still folds", L"<p>  a\n  <b>b</b></p><pre> c</pre>",
         L"a b\r\n c"},
        {"a paragraph between two lines", L"<pre>line1<p>line3\n<p>line5</pre>",
         L"line1\r\n\r\nline3\n\r\nline5"},
        {"a paragraph's end between two lines", L"<pre><p>a</p>b</pre>", L"a\r\n\r\nb"},
        {"a BR after a line's end", L"<pre>a\n<br>b</pre>", L"a\n\r\nb"},
        {"no empty line past the PRE", L"<pre>a<p>b</p></pre><p>c</p>", L"a\r\n\r\nb\r\nc"},
        // A PRE's start and end did not end the line: the texts around it ran on, and a BR after
        // it gave no empty line, as one after a block does.
        {"the text after a PRE", L"<pre>x</pre>z <pre>y\n</pre>w", L"x\r\nz\r\ny\nw"},
        {"a BR after a PRE", L"<pre>a</pre><br>b", L"a\r\n\r\nb"},
        {"a BR inside a PRE", L"<pre>a<br>b</pre>c", L"a\r\nb\r\nc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectPlainText(row.body, row.text);
    }
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<body><pre>  a\n    b</pre></body>", L"", L""), 1);
    EXPECT_EQ(parser.GetHtmlBody(L"pre", 0, L"").str(), L"<pre>  a\n    b</pre>");
}

// A text with references is written to HTML as the characters the page shows, only "&", "<" and
// ">" escaped: the HTML of a body kept "&auml;" and "&#8220;" as written.
TEST(OXHtmlParserTest, HtmlOutputHoldsDecodedCharacters) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<body><p>K&auml;se &#8220;x&#8221; &amp; &lt;b&gt;</p></body>", L"", L""), 1);
    EXPECT_EQ(parser.GetHtmlBody(L"p", 0, L"").str(),
              L"<p>\r\nK\x00E4se \x201Cx\x201D &amp; &lt;b&gt;\r\n</p>\r\n");
    EXPECT_EQ(parser.GetTextBody(L"").str(), L"K\x00E4se \x201Cx\x201D & <b>");
}

// A page that is one long text: its text body is the tree's text itself, not a further copy.
// A text with line breaks, whose white space the plain text folds, was folded into a new
// string and then copied into the body: a plain-text page was held twice more at once.
TEST(OXHtmlParserTest, TakenTextBodyOfOneLongTextIsNotCopied) {
    std::wstring lines;
    while (lines.size() < 100000)
        lines += L"The quick brown fox jumps over the lazy dog.\n  ";
    const struct {
        const char* name;
        std::wstring page;
    } rows[] = {{"one word", std::wstring(100000, L'w')}, {"lines with white space to fold", lines}};
    for (const auto& row : rows) {
        for (const wchar_t* wrap : {L"", L"<body>"}) {
            SCOPED_TRACE(std::string(row.name) + (*wrap ? " in a body" : ""));
            COXHtmlParser copied, parser;
            ASSERT_EQ(copied.Parse((wrap + row.page).c_str(), L"", L""), 1);
            ASSERT_EQ(parser.Parse((wrap + row.page).c_str(), L"", L""), 1);
            COXParserElement* body = parser.Root();
            while (body->NumObjects() == 1 && body->Object(0)->GetType() == COXParserObject::OX_ELEMENT)
                body = static_cast<COXParserElement*>(body->Object(0));
            ASSERT_EQ(body->NumObjects(), 1);
            const wchar_t* held = body->Object(0)->GetText().GetString();
            CString text = parser.TakeTextBody();
            EXPECT_EQ(text.str(), copied.GetTextBody(L"").str());
            EXPECT_EQ(text.GetString(), held);
        }
    }
}

// A page of many texts: its text body is written into room made once, so that it is not copied
// as it grows and holds little more than its text; what it holds is the copied text body's.
TEST(OXHtmlParserTest, TakenTextBodyOfManyTextsHasLittleSpareRoom) {
    std::wstring page = L"<body>";
    for (int i = 0; i < 1000; ++i)
        page += L"<p>Paragraph " + std::to_wstring(1000 + i) + L" of the page</p><a href=\"/\">link</a>";
    COXHtmlParser copied, taken;
    ASSERT_EQ(copied.Parse(page.c_str(), L"", L""), 1);
    ASSERT_EQ(taken.Parse(page.c_str(), L"", L""), 1);
    const CString expected = copied.GetTextBody(L"");
    const CString text = taken.TakeTextBody();
    EXPECT_EQ(text.str(), expected.str());
    EXPECT_LE(text.str().capacity(), expected.str().size() + expected.str().size() / 4);
}

// The text body taken from a page handed over is written into the page's own room where the
// texts already read stood; it is the copied text body whatever the page's shape, and a body
// that would reach a text not yet read goes on in a room of its own.
TEST(OXHtmlParserTest, TakenTextBodyOfAPageHandedOverIsWrittenInThePage) {
    std::wstring paragraphs = L"<html><head><title>T</title></head><body>\n";
    for (int i = 0; i < 200; ++i)
        paragraphs += L"<p>Paragraph " + std::to_wstring(i) + L" of a page, with words in it.</p>\n";
    paragraphs += L"</body></html>";
    std::wstring tight = L"<body>";  // texts one tag apart, the first near the page's start
    for (int i = 0; i < 300; ++i)
        tight += L"w" + std::to_wstring(i) + L"<br>";
    std::wstring brs = L"<body>";  // an empty line between each two
    for (int i = 0; i < 300; ++i)
        brs += L"w" + std::to_wstring(i) + L"<br><br>";
    std::wstring mixed;  // copied texts (references, links) among the page's own
    for (int i = 0; i < 100; ++i)
        mixed += L"<p>one &amp; two " + std::to_wstring(i) +
                 L" of the words in a paragraph</p>"
                 L"<div>three and more words, <a href=/>link</a> four and more words</div>"
                 L"<table><tr><td>a cell of words</td><td>and another</td></tr></table>"
                 L"<ul><li>an item of a list<li>and the next item</ul>";
    // Texts longer than the text store takes, moved forward in the page as the body is written.
    std::wstring lines;
    for (int i = 0; i < 300; ++i)
        lines += L"line " + std::to_wstring(i) + L" of a long text,\n  folded   as shown\n";
    // A text the caller lengthened before taking: the body passes the texts after it.
    auto lengthenFirst = [](COXHtmlParser& parser) {
        COXParserElement* p = parser.Root()->FindElement(L"html\\body\\p", 0);
        ASSERT_NE(p, nullptr);
        p->Object(0)->SetText(std::wstring(3000, L'z').c_str());
    };
    const struct {
        const char* name;
        std::wstring page;
        std::function<void(COXHtmlParser&)> edit;
        bool inPage;
    } rows[] = {
        {"paragraphs", paragraphs, nullptr, true},
        {"texts one tag apart", tight, nullptr, true},
        {"texts two BRs apart", brs, nullptr, true},
        {"copied texts among the page's", mixed, nullptr, true},
        {"a text lengthened", paragraphs, lengthenFirst, false},
        {"one text from the page's start", std::wstring(4000, L'w'), nullptr, true},
        {"long lines from the page's start", L" \n" + lines, nullptr, true},
        {"long texts among tags", L"<body><p>" + lines + L"</p><p>x</p><div>" + lines + L"</div>y", nullptr,
         true},
        {"a long text right after a tag", L"<b>a</b>" + lines + L"<i>b</i>" + lines, nullptr, true},
        {"a few characters", L"<b>a</b>", nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser copied, taken;
        ASSERT_EQ(copied.Parse(row.page.c_str(), L"", L""), 1);
        CString handed(row.page.c_str());
        const wchar_t* room = handed.GetString();
        ASSERT_EQ(taken.ParseTaken(std::move(handed), L"", L""), 1);
        if (row.edit) {
            row.edit(copied);
            row.edit(taken);
        }
        const CString expected = copied.GetTextBody(L"");
        const CString text = taken.TakeTextBody();
        EXPECT_EQ(text.str(), expected.str());
        EXPECT_EQ(text.GetString() == room, row.inPage);
        // A tree that viewed the page written over is freed; the parser reads the next page.
        if (row.inPage) {
            EXPECT_EQ(taken.Root()->NumObjects(), 0);
        }
        ASSERT_EQ(taken.ParseTaken(CString(L"<p>next page of the parser</p>"), L"", L""), 1);
        EXPECT_EQ(taken.TakeTextBody().str(), L"next page of the parser");
    }
}

// The element limit bounds what one text may cost: past it the text is refused whole, the tree
// stays empty and the same parser reads the next text as usual.
TEST(OXHtmlParserTest, TextOverTheElementLimitIsRefused) {
    auto repeat = [](const std::wstring& piece, int times) {
        std::wstring out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    struct Row {
        const char* name;
        std::wstring page;
        int limit;
        bool refused;
    } rows[] = {
        {"as many tags as the limit", repeat(L"<a href=/x>x</a>", 10), 10, false},
        {"one tag more", repeat(L"<a href=/x>x</a>", 11), 10, true},
        {"end tags, text and a lone < do not count", L"<p>" + repeat(L"x < y</p>", 20) + L"<b>", 2, false},
        {"comments and declarations count", repeat(L"<!-- c -->", 11), 10, true},
        {"the shortest openings, one more than the limit", repeat(L"<b", 11), 10, true},
        {"one more than the limit at the end of a long text", repeat(L"x", 60) + repeat(L"<b", 11), 10, true},
        {"as many as the limit at the end of a long text", repeat(L"x", 60) + repeat(L"<b", 10), 10, false},
        {"one more than the limit after lone <", repeat(L"<", 60) + repeat(L"<b", 11), 10, true},
        {"attributes past the limit in one tag", L"<p " + repeat(L"x ", 11) + L">t</p>", 10, true},
        {"no limit", repeat(L"<a href=/x>x</a>", 11), 0, false},
        {"a U+0000 ends the text before the limit",
         repeat(L"<b>x", 5) + std::wstring(1, L'\0') + repeat(L"<b>x", 11), 10, false},
    };
    COXHtmlParser parser;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int over = row.refused && row.page.find(L"x x") == std::wstring::npos ? 1 : 0;
        EXPECT_EQ(COXParser::IsTextOverElementLimit(row.page.c_str(), row.limit), over);
        EXPECT_EQ(COXParser::IsTextOverElementLimit(row.page.c_str(), row.limit, row.page.size()), over);
        // The text as a pointer, as a CString, whose length the check takes as known, and handed
        // over, which a refusal gives back whole.
        for (const char* way : {"pointer", "CString", "handed over"}) {
            SCOPED_TRACE(way);
            parser.SetMaxElements(row.limit);
            const CString page(row.page.data(), static_cast<int>(row.page.size()));
            CString handed = page;
            const int parsed = way[0] == 'p' ? parser.Parse(row.page.c_str(), L"http://example.com/", L"")
                               : way[0] == 'C'
                                   ? parser.Parse(page, L"http://example.com/", L"")
                                   : parser.ParseTaken(std::move(handed), L"http://example.com/", L"");
            EXPECT_EQ(parsed, row.refused ? 0 : 1);
            if (way[0] == 'h') {
                EXPECT_EQ(handed.str(), row.refused ? page.str() : std::wstring());
            }
            EXPECT_EQ(parser.IsOverElementLimit(), row.refused ? 1 : 0);
            if (row.refused) {
                EXPECT_EQ(parser.Root()->NumObjects(), 0);
                EXPECT_EQ(parser.GetTextBody(L"").str(), L"");
                COXURLArray links;
                EXPECT_EQ(parser.GetHtmlUrlLink(links), 0);
            } else {
                EXPECT_NE(parser.GetTextBody(L"").Find(L'x'), -1);
            }
        }
    }
    // The markup parser under the HTML parser refuses alike.
    COXParser markup;
    markup.SetMaxElements(2);
    EXPECT_EQ(markup.Parse(L"<a/><b/><c/>"), 0);
    EXPECT_EQ(markup.IsEmpty(), 1);
    EXPECT_EQ(markup.Parse(L"<a/><b/>"), 1);
    EXPECT_EQ(markup.Root()->NumObjects(), 2);
}

TEST(OXHtmlParserTest, TitleOfThePage) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<html><head><title>A &amp; B</title></head><body></body></html>", L"", L""), 1);
    EXPECT_EQ(parser.GetHtmlTitle().str(), L"A & B");
}

TEST(OXHtmlParserTest, ImageTest) {
    struct Row {
        const char* name;
        const wchar_t* tag;
        int minWidth, minHeight, valid;
    };
    const Row rows[] = {
        {"100 by 50 is below 80 by 80", L"<img src=a.jpg width=100 height=50>", 80, 80, 0},
        {"large enough", L"<img src=a.jpg width=100 height=90>", 80, 80, 1},
        {"a GIF without sizes fails", L"<img src=/x/A.GIF>", 10, 10, 0},
        {"a JPEG without sizes counts as 400 by 400", L"<img src=/x/a.jpg>", 400, 400, 1},
        {"not over 400 without sizes", L"<img src=/x/a.jpg>", 401, 10, 0},
        {"a GIF with both sizes", L"<img src=a.gif width=90 height=90>", 80, 80, 1},
        {"no src", L"<img width=900 height=900>", 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.tag, L"", L""), 1);
        COXParserElement* img = parser.Root()->FindElement(L"img", 0);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(parser.IsValidImageElement(img, row.minWidth, row.minHeight), row.valid);
    }
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(L"<p><a href=x>t</a></p>", L"", L""), 1);
    EXPECT_EQ(parser.IsValidImageElement(parser.Root()->FindElement(L"p", 0), 1, 1), 0);
}

TEST(OXHtmlParserTest, LinksAgainstBaseAndPageUrl) {
    const wchar_t* page =
        L"<html><head><base href=\"http://base.example.org/dir/\"></head><body>"
        L"<a href=\"page.htm?a=1&amp;b=2\">First</a>"
        L"<a href=\"#\">top</a><a href=\"\">empty</a><a href=\"mailto:x@example.com\">mail</a>"
        L"<a href=\" JavaScript:void(0)\">js</a>"
        L"<a href=\"/same\"></a><a href=\"/same\">Same <b>bold</b></a>"
        L"<iframe src=\"frame.htm\"></iframe><script src=\"//cdn.example.net/s.js\"></script>"
        L"<frame src=\"#\"></body></html>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(page, L"http://www.example.com/news/list.htm", L""), 1);
    EXPECT_EQ(parser.GetBaseURL().str(), L"http://base.example.org/dir/");
    COXURLArray links;
    EXPECT_EQ(parser.GetHtmlUrlLink(links), 2);
    EXPECT_EQ(Urls(links), (std::vector<std::wstring>{L"http://base.example.org/dir/page.htm?a=1&b=2|First",
                                                      L"http://base.example.org/same|Same bold"}));
    COXURLArray frames;
    EXPECT_EQ(parser.GetFrameUrlLink(frames), 2);
    EXPECT_EQ(Urls(frames), (std::vector<std::wstring>{L"http://base.example.org/dir/frame.htm|",
                                                       L"http://cdn.example.net/s.js|"}));
}

// Characters beyond ASCII in a link's query were sent as UTF-8 whatever the page's charset, so a
// GBK, Big5 or Shift_JIS site answered "not found" to its own links. A browser writes the query
// in the page's charset (the header's over the head's); the path, UTF-8 and UTF-16 pages, and
// pages that declare nothing keep the link as it is.
TEST(OXHtmlParserTest, QueryOfALinkIsWrittenInThePagesCharset) {
    struct Row {
        const char* name;
        const wchar_t* headers;
        const wchar_t* head;
        const wchar_t* href;
        const wchar_t* url;
    } rows[] = {
        {"gbk in the header", L"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n", L"",
         L"show.asp?id=3&kw=\u7ECF\u6D4E", L"http://h/d/show.asp?id=3&kw=%BE%AD%BC%C3"},
        {"big5 in META http-equiv, a trail byte 0x5C", L"",
         L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">", L"/q?n=\u8A31",
         L"http://h/q?n=%B3%5C"},
        {"Shift_JIS in META charset over nothing in the header",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", L"<meta charset=\"Shift_JIS\">",
         L"/q?n=\u8868", L"http://h/q?n=%95%5C"},
        {"the header's charset over the head's",
         L"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=euc-kr\r\n\r\n", L"<meta charset=\"big5\">",
         L"/q?n=\uD55C", L"http://h/q?n=%C7%D1"},
        {"a character the charset lacks as an escaped reference", L"", L"<meta charset=\"windows-1251\">",
         L"/q?n=\u0416\u4E2D", L"http://h/q?n=%C6%26%2320013%3B"},
        {"the path is left to the request", L"", L"<meta charset=\"gbk\">", L"/\u6587/a?k=\u6587",
         L"http://h/\u6587/a?k=%CE%C4"},
        {"a UTF-8 page", L"", L"<meta charset=\"utf-8\">", L"/q?n=\u6587", L"http://h/q?n=\u6587"},
        {"a page that declares nothing", L"", L"", L"/q?n=\u6587", L"http://h/q?n=\u6587"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString page = CString(L"<html><head>") + row.head +
                             L"<title>t</title></head><body><a href=\"" + row.href +
                             L"\">x</a></body></html>";
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(page, L"http://h/d/list.htm", row.headers), 1);
        COXURLArray links;
        ASSERT_EQ(parser.GetHtmlUrlLink(links), 1);
        EXPECT_EQ(links.GetAt(0)->m_strURL.str(), row.url);
    }
    // A page that began with a byte-order mark is UTF: its META gbk does not count.
    COXHtmlParser marked;
    ASSERT_EQ(
        marked.Parse(L"\uFEFF<html><head><meta charset=\"gbk\"></head><body><a href=\"/q?n=\u6587\">x</a>",
                     L"http://h/", L""),
        1);
    COXURLArray links;
    ASSERT_EQ(marked.GetHtmlUrlLink(links), 1);
    EXPECT_EQ(links.GetAt(0)->m_strURL.str(), L"http://h/q?n=\u6587");
}

// A link's address is an attribute value, its references read as a browser reads them: only
// "&amp;" was, so "&#38;" between parameters and "&#x4E2D;" started a fragment that cut the
// query, "&eacute;" went out as written, and a frame's "&amp;" was requested as it stands. A name
// of the older list without ";" before "=" or a letter stays as written ("&copy=2" is a
// parameter). The link parser and the page parser read them alike.
TEST(OXHtmlParserTest, ReferencesInAddressesAreReadAsABrowserReadsThem) {
    struct Row {
        const char* name;
        const wchar_t* head;
        const wchar_t* href;
        const wchar_t* url;
    } rows[] = {
        {"a numeric reference between parameters", L"", L"show.php?id=1&#38;page=2&#x26;k=3",
         L"http://h/d/show.php?id=1&page=2&k=3"},
        {"a character by its number in a GBK page", L"<meta charset=\"gbk\">", L"/q?n=&#x4E2D;&m=1",
         L"http://h/q?n=%D6%D0&m=1"},
        {"a named reference in a windows-1252 page", L"<meta charset=\"windows-1252\">", L"/q?p=caf&eacute;",
         L"http://h/q?p=caf%E9"},
        {"older names before \"=\" or a letter stay", L"", L"/x?a=1&copy=2&reg=3&region=4&not=5",
         L"http://h/x?a=1&copy=2&reg=3&region=4&not=5"},
        {"an escaped \"&amp;\" stays one", L"", L"/x?a=&amp;amp;", L"http://h/x?a=&amp;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString page = CString(L"<html><head>") + row.head +
                             L"<title>t</title></head><body><a href=\"" + row.href +
                             L"\">x</a></body></html>";
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(page, L"http://h/d/list.htm", L""), 1);
        COXURLArray links;
        ASSERT_EQ(parser.GetHtmlUrlLink(links), 1);
        EXPECT_EQ(links.GetAt(0)->m_strURL.str(), row.url);
        COXURLParser linkParser;
        ASSERT_EQ(linkParser.Parse(page, L"http://h/d/list.htm", L""), 1);
        COXURLArray crawled;
        ASSERT_EQ(linkParser.GetHtmlUrlLink(crawled), 1);
        EXPECT_EQ(crawled.GetAt(0)->m_strURL.str(), row.url);
    }
    COXHtmlParser framed;
    ASSERT_EQ(framed.Parse(L"<html><body><iframe src=\"f.php?a=1&amp;b=2\"></iframe></body></html>",
                           L"http://h/", L""),
              1);
    COXURLArray frames;
    ASSERT_EQ(framed.GetFrameUrlLink(frames), 1);
    EXPECT_EQ(frames.GetAt(0)->m_strURL.str(), L"http://h/f.php?a=1&b=2");
}

// A GBK page without a head element declares its charset all the same: its links' queries
// went out as UTF-8. The link parser the crawler reads list pages with keeps no head, and read
// no META at all.
TEST(OXHtmlParserTest, AQueryOfAPageWithoutAHeadIsWrittenInItsCharset) {
    const struct {
        const char* name;
        const wchar_t* page;
    } rows[] = {
        {"META in the html element",
         L"<!DOCTYPE html><html><meta charset=\"gbk\"><title>t</title><body>"
         L"<a href=\"/q?n=\u6587\">x</a></body></html>"},
        {"META at the top", L"<meta charset=\"gbk\"><title>t</title><a href=\"/q?n=\u6587\">x</a>"},
        {"META in the head",
         L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
         L"</head><body><a href=\"/q?n=\u6587\">x</a></body></html>"},
    };
    for (const auto& [name, page] : rows) {
        SCOPED_TRACE(name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(page, L"http://h/", L""), 1);
        COXURLArray links;
        ASSERT_EQ(parser.GetHtmlUrlLink(links), 1);
        EXPECT_EQ(links.GetAt(0)->m_strURL.str(), L"http://h/q?n=%CE%C4");
        COXURLParser linkParser;
        ASSERT_EQ(linkParser.ParseLinks(page, L"http://h/", L""), 1);
        COXURLArray crawled;
        ASSERT_EQ(linkParser.TakeHtmlUrlLink(crawled), 1);
        EXPECT_EQ(crawled.GetAt(0)->m_strURL.str(), L"http://h/q?n=%CE%C4");
    }
}

TEST(OXHtmlParserTest, FeedItems) {
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(kFeed, L"http://example.com/feed.xml", L""), 1);
    COXURLArray items;
    EXPECT_EQ(parser.GetHtmlUrlLink(items), 2);
    ASSERT_EQ(items.GetSize(), 2);
    EXPECT_EQ(Urls(items),
              (std::vector<std::wstring>{L"http://example.com/1|One", L"http://example.com/2|Two"}));
    // The record information is a bag's XML form: read it back; a missing child has no key.
    const struct {
        const wchar_t* name;
        std::map<std::wstring, std::wstring> pairs;
    } rows[] = {
        {L"date and description", {{L"PUBDATE", L"Mon, 01 Jan 2024"}, {L"DESCRIPTION", L"A & B"}}},
        {L"author and empty source", {{L"AUTHOR", L"Ann"}, {L"SOURCE", L""}}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].name);
        const CString& xml = items.GetAt(i)->m_strRecordInfo;
        EXPECT_EQ(xml.Left(8).str(), L"<ROOT>\r\n");
        COXObject info;
        ASSERT_EQ(info.FromXML(xml), 1);
        std::map<std::wstring, std::wstring> pairs;
        info.ForEach([&](const CString& key, const CString& value) { pairs[key.str()] = value.str(); });
        EXPECT_EQ(pairs, rows[i].pairs);
    }
    COXURLArray frames;
    EXPECT_EQ(parser.GetFrameUrlLink(frames), 0);
}

TEST(OXHtmlParserTest, EntityStrings) {
    COXHtmlParser parser;
    for (const wchar_t* yes : {L"#38", L"#x26", L"#XaF", L"#", L"amp", L"NBSP"})
        EXPECT_EQ(parser.IsEntityString(yes), 1) << yes;
    for (const wchar_t* no : {L"#3a", L"#xg", L"nosuchentity", L""})
        EXPECT_EQ(parser.IsEntityString(no), 0) << no;
}

// 100,000 unclosed DIVs: the tree stays within the nesting cap, so writing, walking and freeing
// it neither recurses past that depth nor copies the whole body once per level.
TEST(OXHtmlParserTest, DeepNestingIsBounded) {
    std::wstring page = L"<html><body>";
    for (int i = 0; i < 100000; ++i)
        page += L"<div><font color=red>t<a href=\"/p" + std::to_wstring(i % 100) + L"\">l</a>";
    COXURLArray links, frames;
    {
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(page.c_str(), L"http://example.com/", L""), 1);
        EXPECT_GT(parser.GetHtmlBody(L"", 1, L"").GetLength(), 100000 * 10);
        EXPECT_GT(parser.GetTextBody(L"").GetLength(), 100000);
        EXPECT_EQ(parser.GetHtmlUrlLink(links), 100);
        EXPECT_EQ(parser.GetFrameUrlLink(frames), 0);
    }
}

// Lazy-loading pages put a placeholder in src (a 1x1 GIF, a data: address) and the real picture in
// a data attribute or a srcset: the tree held the placeholder, so recognised articles lost their
// pictures and took the placeholder as attachment. An IMG holds what a browser shows once loaded.
TEST(OXHtmlParserTest, ALazyPictureHoldsTheAddressTheBrowserLoads) {
    struct Row {
        const char* name;
        const wchar_t* html;
        const wchar_t* src;
    } rows[] = {
        {"data-src", L"<img src=\"/img/pix.gif\" data-src=\"/img/a.png\">", L"/img/a.png"},
        {"data-original", L"<img src=\"/img/pix.gif\" data-original=\"/img/b.png\">", L"/img/b.png"},
        {"data-lazy-src", L"<img data-lazy-src=\"/img/c.png\">", L"/img/c.png"},
        {"largest width in srcset",
         L"<img src=\"s.png\" srcset=\"s.png 60w, /img/big.png 640w,/img/mid.png 320w\">", L"/img/big.png"},
        {"largest density in data-srcset",
         L"<img src=\"data:image/gif;base64,R0lGOD==\" data-srcset=\"/a1.png, /a2.png 2x\">", L"/a2.png"},
        {"picture source before the image's own",
         L"<picture><source srcset=\"/p-small.png 1x, /p-large.png 2x\"><img src=\"/img/pix.gif\"></picture>",
         L"/p-large.png"},
        {"data: candidates skipped", L"<img data-src=\"data:image/gif;base64,R0==\" srcset=\"/r.png 2x\">",
         L"/r.png"},
        {"a plain image unchanged", L"<img src=\"/plain.png\" alt=\"x\">", L"/plain.png"},
        // A JSON object in a lazy attribute or in src was taken as the address.
        {"JSON in data-src", L"<img src=\"/pix.gif\" data-src='{\"url\":\"\\/img\\/j.jpg\",\"width\":800}'>",
         L"/img/j.jpg"},
        {"JSON in src, the largest named",
         L"<img src=\"{&quot;src&quot;:&quot;/s.png&quot;,&quot;large&quot;:&quot;/l.png&quot;}\">",
         L"/l.png"},
        {"JSON without an address keeps src", L"<img src=\"/pix.gif\" data-src='{\"w\":800}'>", L"/pix.gif"},
        {"a forum's file attribute", L"<img src=\"/none.gif\" file=\"/att/f.jpg\">", L"/att/f.jpg"},
        {"a source of an earlier picture not taken",
         L"<picture><source srcset=\"/one.png\"><img src=\"/one-fallback.png\"></picture><img "
         L"src=\"/two.png\">",
         L"/one.png|/two.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.html, L"http://127.0.0.1/page.html", L""), 1);
        EXPECT_EQ(ImageSources(parser.Root()), row.src);
    }
}

// Under a German number locale the C library read "1.5x" as 1: fractional densities tied and
// the first candidate won over the largest.
TEST(OXHtmlParserTest, ALazyPictureWeighsFractionsUnderACommaLocale) {
    ScopedNumberLocale german;
    ASSERT_TRUE(german.Installed()) << german.Missing();
    struct Row {
        const char* name;
        const wchar_t* html;
        const wchar_t* src;
    } rows[] = {
        {"densities", L"<img src=\"/pix.gif\" data-srcset=\"/low.png 1.25x, /high.png 1.5x\">", L"/high.png"},
        {"below one", L"<img src=\"/pix.gif\" srcset=\"/a.png 0.5x, /b.png 0.75x\">", L"/b.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXHtmlParser parser;
        ASSERT_EQ(parser.Parse(row.html, L"http://127.0.0.1/page.html", L""), 1);
        EXPECT_EQ(ImageSources(parser.Root()), row.src);
    }
}
