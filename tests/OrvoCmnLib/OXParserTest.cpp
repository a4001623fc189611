// The markup parser: tokens, tags, attributes, text decoding, comments and declarations, paths,
// writers, files, error reports and deep nesting.
#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXParser.h"

namespace {

using Obj = COXParserObject;

// A compact picture of a subtree: element name[attributes]{children}, 'text', !--comment,
// !declaration, CDATA:body, ?instruction; attribute values "text" or integer.
std::wstring Dump(const COXParserObject* node) {
    // The static casts below are valid only because the type has been checked first.
    switch (node->GetType()) {
        case Obj::OX_ELEMENT: {
            auto* element = static_cast<const COXParserElement*>(node);
            std::wstring out = element->GetName().str();
            if (element->NumAttributes() > 0) {
                out += L'[';
                for (int i = 0; i < element->NumAttributes(); ++i) {
                    COXAttribute* a = element->Attribute(i);
                    out += (i ? L"," : L"") + a->GetName().str() + L'=';
                    // An integer value is shown without quotes, so the tests can tell [n=3] from
                    // [n="3"].
                    bool text = a->GetAttributeType() == COXAttribute::OX_VALUE_TEXT;
                    // Quotes inside a value are not escaped, so a value holding them appears as
                    // "say "hi"" in the expected trees.
                    out += text ? L'"' + a->GetStringValue().str() + L'"' : a->GetStringValue().str();
                }
                out += L']';
            }
            if (element->NumObjects() > 0) {
                out += L'{';
                for (int i = 0; i < element->NumObjects(); ++i)
                    out += (i ? L"," : L"") + Dump(element->Object(i));
                out += L'}';
            }
            return out;
        }
        case Obj::OX_TEXT:
            return L'\'' + node->GetText().str() + L'\'';
        case Obj::OX_COMMENT:
            return L"!--" + node->GetText().str();
        case Obj::OX_MARKUP:
            return L'!' + node->GetText().str();
        case Obj::OX_CDATA:
            return L"CDATA:" + node->GetText().str();
        case Obj::OX_PROCINSTR:
            return L'?' + node->GetText().str();
        default:
            return L"?type" + std::to_wstring(node->GetType());
    }
}

// The root's children, as Dump writes them, joined by ",".
std::wstring DumpTree(COXParser& parser) {
    std::wstring out;
    // The root itself is left out of the picture, since it is there whatever the input was.
    COXParserElement* root = parser.Root();
    for (int i = 0; i < root->NumObjects(); ++i)
        out += (i ? L"," : L"") + Dump(root->Object(i));
    return out;
}

// Exposes the error hook and the protected error steps, and records every report.
class RecordingParser : public COXParser {
public:
    // The 7 is an arbitrary mark that the parser passes back with each report, so the tests can
    // see it arrive.
    RecordingParser() { SetErrorRptFunction(&Record, 7); }
    // Static because the parser takes a plain function and knows no object. For the same reason
    // the reports land in one list shared by all parsers of this class, and a test has to clear it
    // before the call it looks at.
    static int Record(unsigned int code, const wchar_t* message, int line, int column, DWORD data) {
        // The message is copied into a string of its own, so a report stays readable after the
        // call that made it.
        s_reports.push_back({code, message, line, column, data});
        return 0;
    }
    struct ErrorReport {
        unsigned int code;
        std::wstring message;
        int line, column;
        DWORD data;
    };
    static inline std::vector<ErrorReport> s_reports;

    // Reads the attributes of text as a derived parser may, outside a start tag.
    int ReadAttributes(const wchar_t* text) {
        // Without a tag around them the attributes can end with the text itself, which is how the
        // reports for an integer or a name at the very end are reached.
        SetReaderBuf(text);
        // Its name e is what the expected messages show as the element.
        COXParserElement element(nullptr, L"e", L"");
        return ParseAttributes(&element);
    }
    using COXParser::AddObjectToElement;
    using COXParser::DefErrorHandler;
    using COXParser::FormatErrorLine;
    using COXParser::TranslateErrorCode;
};

// Closes the current element before every start tag, so a tag at the root has no parent.
class ClosingParser : public RecordingParser {
    int IsCanMissingEndTag(const wchar_t*, const wchar_t*, int) override { return 1; }
};

// One input and the picture of the tree it has to give, in the notation of Dump.
struct Case {
    const char* name;
    const wchar_t* input;
    const wchar_t* tree;
};

void ExpectTrees(const std::vector<Case>& cases) {
    // One parser serves all rows, so each Parse also has to drop the tree of the row before.
    COXParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parser.Parse(c.input), 1);
        EXPECT_EQ(DumpTree(parser), c.tree);
    }
}

TEST(OXParser, TextDecoding) {
    // Some wide literals are split in two because a hexadecimal escape takes in all hex digits
    // after it: \x2014 followed directly by b would be read as the single code 2014B.
    ExpectTrees({
        {"angle brackets", L"&lt;b&gt;", L"'<b>'"},
        {"doubly escaped", L"&amp;lt;", L"'<'"},
        {"unknown name kept", L"a &foo; b", L"'a &foo; b'"},
        {"decimal reference", L"it&#39;s", L"'it's'"},
        {"numeric name of the table", L"a&#8212;b",
         L"'a\x2014"
         L"b'"},
        {"lone ampersand", L"a & b", L"'a & b'"},
        {"ampersand at the end", L"a&", L"'a&'"},
        {"two ampersands", L"&&lt;", L"'&<'"},
        {"name in upper case", L"&AMP;", L"'&'"},
        {"amp before a plain word", L"&amp;x", L"'&x'"},
        // "&amp;amp;" read "&&", neither the text the page shows ("&amp;") nor a double decoding.
        {"amp twice", L"&amp;amp;", L"'&amp;'"},
        {"amp twice before a name", L"x=1&amp;amp;lt;", L"'x=1&amp;lt;'"},
        {"older name without semicolon", L"&lt b", L"'< b'"},
        {"empty name", L"&;", L"'&;'"},
        {"nbsp and mended euro", L"5&nbsp;&euro;", L"'5 \x20AC'"},
        // A no-break space written as a character stayed one, where the reference read a blank.
        {"no-break space as a character", L"5\x00A0kg&nbsp;net", L"'5 kg net'"},
        {"no-break space alone",
         L"a\x00A0"
         L"b",
         L"'a b'"},
        {"trailing blanks stay, leading go", L"  x &gt;  ", L"'x >  '"},
    });
    COXParser parser;
    // The parser resolves this in two steps, &amp;lt; to &lt; and then to <, while the raw text
    // keeps what the page wrote.
    parser.Parse(L"<p>&amp;lt;x</p>");
    // Object(0) of the root is the p element, and its own first object is the text node.
    auto* text = static_cast<COXParserElement*>(parser.Root()->Object(0))->Object(0);
    EXPECT_EQ(text->GetText().str(), L"<x");
    EXPECT_EQ(text->GetAttributeStr().str(), L"&amp;lt;x");
}

// Character references as HTML reads them in text: every name of the list (case kept), decimal
// and hexadecimal numbers with the rules for codes that are no characters, and the older names
// without ";". The narrow table before read 33 names only, some as CJK look-alikes (« as 《).
TEST(OXParser, HtmlCharacterReferences) {
    struct Row {
        const char* name;
        const wchar_t* raw;
        // The result after decoding. Some literals are split so that a following letter such as a
        // or b is not taken as part of the hexadecimal escape.
        const wchar_t* text;
    } rows[] = {
        {"Latin letters, case kept", L"&auml; &Auml; &eacute;&szlig;", L"\x00E4 \x00C4 \x00E9\x00DF"},
        {"quotes and dashes as written", L"&laquo;a&raquo; &ldquo;b&rdquo; &sbquo;c&lsquo; x&ndash;y",
         L"\x00AB"
         L"a\x00BB \x201C"
         L"b\x201D \x201A"
         L"c\x2018 x\x2013y"},
        {"cent, yen, inverted marks", L"&cent;&yen;&iexcl;&ordf;", L"\x00A2\x00A5\x00A1\x00AA"},
        {"Greek, arrows, maths", L"&alpha;&rarr;&NotEqualTilde;", L"\x03B1\x2192\x2242\x0338"},
        {"decimal and hexadecimal", L"&#8220;x&#x201D; &#X41;", L"\x201Cx\x201D A"},
        {"above U+FFFF", L"&#x1F600;", L"\x1F600"},
        {"zero, surrogate, beyond Unicode", L"&#0;&#xD800;&#1114112;", L"\xFFFD\xFFFD\xFFFD"},
        {"windows-1252 window", L"&#128;&#150;&#x92;&#129;", L"\x20AC\x2013\x2019\x0081"},
        {"number without semicolon", L"&#39s", L"'s"},
        {"no digits", L"&#; &#x;", L"&#; &#x;"},
        {"older names without semicolon", L"&copy2024 &ampx &Eacuteclair",
         L"\x00A9"
         L"2024 &x \x00C9"
         L"clair"},
        {"newer names need the semicolon", L"&rsquo x &hellip", L"&rsquo x &hellip"},
        {"longest older name", L"&notin; &notit;", L"\x2209 \x00ACit;"},
        {"no-break space as a blank", L"a&nbsp;b&#160;c&#xA0;d", L"a b c d"},
        {"older habit of any case", L"&NBSP;&EURO;", L" \x20AC"},
        {"unknown and empty names stay", L"&foo; &; & x", L"&foo; &; & x"},
    };
    for (const Row& row : rows) {
        // Names the row in a failure, since the decoded characters are hard to recognise in the
        // output.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXParser::DecodeText(row.raw).str(), row.text);
    }
    // In an attribute value an older name followed by a letter, digit or "=" stays as written.
    struct Attribute {
        // The reference without its ampersand, as ReadReference gets it with start 0.
        const wchar_t* raw;
        // How many characters belong to the reference, the semicolon included: copy; gives 5 and
        // #39x gives 3, stopping before the x. 0 means that it is no reference and stays as
        // written.
        size_t used;
    } attributes[] = {{L"copy=1", 0}, {L"copyx", 0}, {L"copy;", 5}, {L"copy&", 4}, {L"#39x", 3}};
    for (const Attribute& row : attributes) {
        std::wstring out;
        // The last argument selects the rule for attribute values; with it copy=1 stays whole, so
        // an address with a parameter of that name is not damaged.
        EXPECT_EQ(COXHtmlEntity::ReadReference(row.raw, 0, out, true), row.used) << CString(row.raw).ToUtf8();
    }
}

// A text without references keeps one string for its text and raw text; changing either one
// must leave the other as it was.
TEST(OXParser, TextAndRawTextChangeApart) {
    struct Row {
        const char* name;
        const wchar_t* page;
        bool setText;  // else SetAttributeStr
        // What the node has to hold after the one change. Null marks the side that keeps the long
        // text.
        const wchar_t *text, *raw;
    } rows[] = {
        {"plain text, new text", L"<p>plain</p>", true, L"new", L"plain"},
        {"plain text, new raw", L"<p>plain</p>", false, L"plain", L"new"},
        {"lone ampersand, new text", L"<p>a & b</p>", true, L"new", L"a & b"},
        {"decoded text, new raw", L"<p>&lt;x</p>", false, L"<x", L"new"},
        // Texts the node holds as strings of its own: longer than the tree keeps, or with a CR.
        {"long text, new text", nullptr, true, L"new", nullptr},
        {"long text, new raw", nullptr, false, nullptr, L"new"},
        {"text with a CR, new text", L"<p>a\rb</p>", true, L"new", L"a\nb"},
        {"text with a CR, new raw", L"<p>a\rb</p>", false, L"a\nb", L"new"},
    };
    // Declared before the loop because the rows are given pointers into these two strings.
    const std::wstring longText(3000, L'w');
    const std::wstring longPage = L"<p>" + longText + L"</p>";
    // Taken by value, since the rows for the long text have their null pointers filled in below.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        // The line after next fills whichever side the row left null: raw when the text is
        // replaced, text when the raw text is.
        if (!row.page) {
            row.page = longPage.c_str();
            (row.text ? row.raw : row.text) = longText.c_str();
        }
        COXParser parser;
        parser.Parse(row.page);
        auto* node = static_cast<COXParserElement*>(parser.Root()->Object(0))->Object(0);
        if (row.setText)
            node->SetText(L"new");
        else
            node->SetAttributeStr(L"new");
        EXPECT_EQ(node->GetText().str(), row.text);
        EXPECT_EQ(node->GetAttributeStr().str(), row.raw);
        // Setting a node's text from its own raw text, and back.
        node->SetText(node->GetAttributeStr());
        // Both sides end as row.raw: the text has just taken the raw text, and the raw text now
        // takes it back. In both calls the argument may be a string inside the node that is being
        // changed, so a setter must not give up its old content before it has read the new one.
        node->SetAttributeStr(node->GetText());
        EXPECT_EQ(node->GetText().str(), row.raw);
        EXPECT_EQ(node->GetAttributeStr().str(), row.raw);
    }
}

// A text asked for as a string stays that string while the node changes it: the reference a
// caller holds reads the node's text, whether it was viewed, held or empty before.
TEST(OXParser, ATextReadAsAStringFollowsItsNode) {
    struct Row {
        const char* name;
        const wchar_t* page;  // its first text node, or null for a node made empty
    } rows[] = {
        {"viewed text", L"<p>short</p>"},
        {"text of its own", L"<p>a\rb</p>"},
        {"decoded text", L"<p>&lt;b&gt;</p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXParser parser;
        parser.Parse(row.page);
        COXParserObject* node = static_cast<COXParserElement*>(parser.Root()->Object(0))->Object(0);
        // The test keeps the reference, not a copy, and checks below that it shows the new text.
        const CString& text = node->GetText();
        node->SetText(L"changed");
        EXPECT_EQ(text.str(), L"changed");
        // Taking moves the text out and leaves the node with neither text nor raw text.
        const CString taken = node->TakeText();
        EXPECT_EQ(taken.str(), L"changed");
        EXPECT_EQ(node->GetText().str(), L"");
        EXPECT_EQ(node->GetAttributeStr().str(), L"");
        // A node whose text was taken is still usable and accepts a new one.
        node->SetText(L"again");
        EXPECT_EQ(node->GetTextView(), L"again");
    }
    // Attributes: a value read as a string, then set as text, as an integer and copied over.
    COXParser parser;
    // The first value is plain and the second holds a CR, so the loop meets both a value that can
    // be used as the page has it and one that has to be changed.
    parser.Parse(L"<a href=\"x.html\" title=\"long\rvalue\">t</a>");
    auto* anchor = static_cast<COXParserElement*>(parser.Root()->Object(0));
    for (int i = 0; i < anchor->NumAttributes(); ++i) {
        COXAttribute* attribute = anchor->Attribute(i);
        SCOPED_TRACE(attribute->GetName().str());
        // Held as a reference across SetValue, like the node text above.
        const CString& value = attribute->GetTextValue();
        attribute->SetValue(L"new");
        EXPECT_EQ(value.str(), L"new");
        // The attribute now holds an integer: its string form is made from the number, and the
        // text view is empty.
        attribute->SetValue(7);
        EXPECT_EQ(attribute->GetStringValue().str(), L"7");
        EXPECT_EQ(attribute->GetValueView(), L"");
        *attribute = *anchor->Attribute(1 - i);
        // With two attributes 1 - i names the other one. In the first round href becomes a copy of
        // title, and in the second round title is copied back from that.
        EXPECT_EQ(attribute->GetName().str(), anchor->Attribute(1 - i)->GetName().str());
        EXPECT_EQ(attribute->GetValueView(), anchor->Attribute(1 - i)->GetValueView());
    }
    COXAttribute empty;
    // An attribute that was never given a name or value must still hand out readable empty
    // strings.
    EXPECT_EQ(empty.GetName().str(), L"");
    EXPECT_EQ(empty.GetTextValue().str(), L"");
    EXPECT_EQ(empty.GetAttributeStr().str(), L"");
}

// Child and attribute lists hold their first entry in place and grow into a block past it:
// every edit across that step must keep the entries and their order.
TEST(OXParser, ChildListsKeepTheirOrderThroughEdits) {
    struct Row {
        const char* name;
        // How many elements named c0, c1 and so on are added before the edit. The counts lie on
        // both sides of one, where the list changes the way it is kept.
        int children;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*edit)(COXParserElement& element);
        const wchar_t* after;
    } rows[] = {
        {"insert before the one", 1, [](COXParserElement& e) { e.InsertElement(0, L"n"); }, L"e{n,c0}"},
        {"insert after the one", 1, [](COXParserElement& e) { e.InsertElement(1, L"n"); }, L"e{c0,n}"},
        {"insert into the middle", 4, [](COXParserElement& e) { e.InsertElement(2, L"n"); },
         L"e{c0,c1,n,c2,c3}"},
        {"remove down to one", 2, [](COXParserElement& e) { e.DelObject(0); }, L"e{c1}"},
        {"remove the one", 1, [](COXParserElement& e) { e.DelObject(0); }, L"e"},
        {"remove and add again", 1,
         [](COXParserElement& e) {
             e.DelObject(0);
             e.AddElement(L"n");
             e.AddElement(L"m");
         },
         L"e{n,m}"},
        {"move the last to the front", 7, [](COXParserElement& e) { e.MoveObject(0, e.Object(6)); },
         L"e{c6,c0,c1,c2,c3,c4,c5}"},
        {"take out and put back", 3,
         [](COXParserElement& e) {
             COXParserObject* taken = e.Object(1);
             // RemoveObject only detaches the node, so the pointer stays good and can be added
             // again at the end. DelObject in the rows above frees the node.
             e.RemoveObject(taken);
             e.AddObject(taken);
         },
         L"e{c0,c2,c1}"},
        {"clear and add", 5,
         [](COXParserElement& e) {
             e.ClearObjects();
             e.AddElement(L"n");
         },
         L"e{n}"},
        {"attributes past the first", 0,
         [](COXParserElement& e) {
             e.AddAttribute(L"a", 1);
             e.AddAttribute(L"b", 2);
             e.AddAttribute(L"c", 3);
             e.AddAttribute(L"d", 4);
             // Index 1 is b, so c and d have to move up and keep their order.
             e.DelAttribute(1);
         },
         L"e[a=1,c=3,d=4]"},
        {"attribute removed and added", 0,
         [](COXParserElement& e) {
             e.AddAttribute(L"a", 1);
             e.DelAttribute(0);
             e.AddAttribute(L"b", 2);
         },
         L"e[b=2]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stands alone without a parent or parser; it frees its children when it goes out of
        // scope.
        COXParserElement element(nullptr, L"e", L"");
        for (int i = 0; i < row.children; ++i)
            element.AddElement((L"c" + std::to_wstring(i)).c_str());
        row.edit(element);
        EXPECT_EQ(Dump(&element), row.after);
    }
    // Chains of elements with one child each, freed and copied as a whole.
    std::wstring page;
    for (int i = 0; i < 50; ++i)
        page += L"<x><y/>";
    COXParser parser;
    ASSERT_EQ(parser.Parse(page.c_str()), 1);
    COXParserElement* top = parser.Root();
    int depth = 0;
    // Follows the last child downwards. The innermost x has only its y, which is why the walk
    // takes one step more than there are x elements.
    for (COXParserElement* at = top; at->NumObjects() > 0; ++depth)
        at = static_cast<COXParserElement*>(at->Object(at->NumObjects() - 1));
    EXPECT_EQ(depth, 51);  // fifty x, then the last y
    auto* first = static_cast<COXParserElement*>(top->Object(0));
    // The subtree now belongs to the test. Clear must not touch it, and it has to be deleted by
    // hand at the end.
    EXPECT_EQ(top->RemoveObject(first), 1);
    parser.Clear();
    // These are the y and the next x, still in place after the parser has let go of its tree.
    EXPECT_EQ(first->NumObjects(), 2);
    EXPECT_EQ(Dump(first->Object(0)), L"y");
    delete first;
}

// An element's raw text is its start tag as the page wrote it, between "<" and ">".
TEST(OXParser, ElementKeepsItsRawStartTag) {
    struct Row {
        const char* name;
        // The raw text keeps the case of names, the quotes and the closing slash. Only line ends
        // are changed: CR LF and a lone CR both become LF.
        const wchar_t *page, *raw;
    } rows[] = {
        {"attributes", L"<a href=\"x\" Class='y'>t</a>", L"a href=\"x\" Class='y'"},
        {"empty tag", L"<br />", L"br /"},
        {"quoted >", L"<p title=\"a>b\">t</p>", L"p title=\"a>b\""},
        {"line ends", L"<div\r\n id=1\rclass=c>t</div>", L"div\n id=1\nclass=c"},
        {"unknown name", L"<my-tag x=1>", L"my-tag x=1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXParser parser;
        parser.Parse(row.page);
        EXPECT_EQ(parser.Root()->Object(0)->GetAttributeStr().str(), row.raw);
    }
}

// The common element and attribute names are one string that every tree's nodes share: changing,
// taking or copying one node's name must leave the name of every other node, and of the next
// trees, as the page wrote it.
TEST(OXParser, SharedNamesChangeOnlyTheirOwnNode) {
    struct Row {
        const char* name;
        // Gets an element and its first attribute, so that one row can alter both names at once.
        void (*change)(COXParserElement& element, COXAttribute& attribute);
        const wchar_t *element, *attribute;
    } rows[] = {
        {"renamed",
         [](COXParserElement& e, COXAttribute& a) {
             e.SetName(L"p");
             a.SetName(L"id");
         },
         L"p", L"id"},
        {"taken",
         [](COXParserElement& e, COXAttribute& a) {
             // An element's name is its text, so taking the text leaves it without a name.
             e.TakeText();
             a.TakeText();
         },
         L"", L""},
        {"copied over", [](COXParserElement&, COXAttribute& a) { a = COXAttribute(L"title", L"t"); }, L"span",
         L"title"},
    };
    // Two equal tags and one in upper case: the third shows that sharing must not make names that
    // differ in case the same.
    const wchar_t* page = L"<span class=\"a\">x</span><span class=\"b\">y</span><SPAN Class=\"c\">z</SPAN>";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXParser parser;
        parser.Parse(page);
        auto* first = static_cast<COXParserElement*>(parser.Root()->Object(0));
        // Changes the first node alone; the other two nodes and a later parse of the same page are
        // then compared with what the page says.
        row.change(*first, *first->Attribute(0));
        EXPECT_EQ(first->GetName().str(), row.element);
        EXPECT_EQ(first->Attribute(0)->GetName().str(), row.attribute);
        EXPECT_EQ(Dump(parser.Root()->Object(1)), L"span[class=\"b\"]{'y'}");
        EXPECT_EQ(Dump(parser.Root()->Object(2)), L"SPAN[Class=\"c\"]{'z'}");
        // A separate parser started after the change, because a name altered in the shared string
        // would reach trees made later as well.
        COXParser next;
        next.Parse(page);
        EXPECT_EQ(Dump(next.Root()->Object(0)), L"span[class=\"a\"]{'x'}");
    }
    // A node whose raw text is its shared text keeps that raw text when the text changes.
    COXParserObject node(nullptr, Obj::OX_TEXT, L"");
    COXParser parser;
    parser.Parse(L"<span/>");
    // The node takes its text from a name in the parser's tree; the parser is declared in the same
    // scope and stays alive during the checks.
    node.SetSharedText(parser.Root()->Object(0)->GetText());
    node.SetAttributeStrToText();
    // Text and raw text are the same shared string at this point, so the change has to separate
    // them without writing into it.
    node.SetText(L"new");
    EXPECT_EQ(node.GetAttributeStr().str(), L"span");
    EXPECT_EQ(parser.Root()->Object(0)->GetText().str(), L"span");
}

TEST(OXParser, Tags) {
    // In the row with the mismatched end tag, </a> arrives while b is open and is dropped, so y
    // continues inside b. Then </b> closes b, and z lands in a, which stays open. Tags that turn
    // out to be none are not lost either: what was read of them becomes text.
    ExpectTrees({
        {"nested with text", L"<b> x </b>", L"b{'x '}"},
        {"empty tags", L"<a/><b />c", L"a,b,'c'"},
        {"case of names kept", L"<Html><BODY>t</body></html>", L"Html{BODY{'t'}}"},
        {"empty brackets add nothing", L"a<>b</>c", L"'a','b','c'"},
        {"mismatched end tag ignored", L"<a><b>x</a>y</b>z", L"a{b{'x','y'},'z'}"},
        {"end tag with blanks", L"<a>x</a >y", L"a{'x'},'y'"},
        {"unclosed elements stay open", L"<a><b>x", L"a{b{'x'}}"},
        {"lone angle bracket", L"a < b", L"'a ','< b'"},
        {"blank after <", L"< a>x", L"'< a','x'"},
        {"tag broken by another tag", L"<a <b>x", L"'<a ',b{'x'}"},
        {"end tag broken by a tag", L"</a <b>", L"'</a ',b"},
        {"text starting with = or a quote", L"<a>=\"x\"</a>", L"a{'=\"x\"'}"},
        {"stray closers dropped", L"> x", L"'x'"},
        {"blanks only", L" \t\r\n\x3000 ", L""},
    });
}

TEST(OXParser, StrictAttributes) {
    // An unquoted value is read as an integer here, so +7 is shown as 7 and abc gives 0. A quote
    // ends the value only where what follows fits the tag, so in "say "hi" now" the inner quotes
    // stay in the value. When an attribute has no =, the ones before it are kept and the rest of
    // the tag is passed over, as with y and z.
    ExpectTrees({
        {"double and single quotes", L"<a x=\"1\" y='two'>", L"a[x=\"1\",y=\"two\"]"},
        {"quotes of the other kind inside", L"<a s='say \"hi\"' d=\"it's\"/>",
         L"a[s=\"say \"hi\"\",d=\"it's\"]"},
        {"inner quotes not of the form name=", L"<a t=\"say \"hi\" now\">", L"a[t=\"say \"hi\" now\"]"},
        {"next attribute right after the quote", L"<a x=\"1\"y=\"2\">", L"a[x=\"1\",y=\"2\"]"},
        {"attributes on new lines", L"<a x=\"1\"\r\n   y=\"2\"\tz=\"3\">", L"a[x=\"1\",y=\"2\",z=\"3\"]"},
        {"blanks around =", L"<a x = 'v' >", L"a[x=\"v\"]"},
        {"trailing line break cut", L"<a x=\"v\r\n\">", L"a[x=\"v\"]"},
        {"integers", L"<a n=42 m=-5 p=+7>", L"a[n=42,m=-5,p=7]"},
        {"integer form without digits", L"<a n=abc>", L"a[n=0]"},
        {"missing = keeps earlier attributes", L"<a x=\"1\" y z=\"3\">t</a>", L"a[x=\"1\"]{'t'}"},
        {"quote runs on to the > after it", L"<a x=\"1>t<b y=\">z", L"a[x=\"1>t<b y=\"]{'z'}"},
        {"unbalanced quote makes text", L"<a x=\"1>t</a>", L"'<a x=\"1>t</a>'"},
        {"> inside a joined value, next value at the tag end", L"<a x=\"1\"2 '>'\" y=\">t",
         L"a[x=\"1\"2 '>'\"]{'t'}"},
        {"value stops at its own tag", L"<a k=\"v\" x=\"1\"2 y>t</a><b t=\" q\">",
         L"a[k=\"v\"]{'t'},b[t=\" q\"]"},
    });
}

// A quote followed by a run that was not of the form name= made the value read on past its
// tag's ">" to the end of the text, and the next tag read it all again: time grew with the
// square of the page, and values took in the tags after them.
TEST(OXParser, QuotedValueRanPastItsTagToTheEndOfTheText) {
    // Large enough that time growing with the square of the page would be plain to see, while a
    // single pass stays short.
    constexpr int kTags = 100000;
    std::wstring page;
    for (int i = 0; i < kTags; ++i)
        page += L"<a k=\"v\" x=\"1\"2 y>t</a>";
    COXParser parser;
    ASSERT_EQ(parser.Parse(page.c_str()), 1);
    COXParserElement* root = parser.Root();
    ASSERT_EQ(root->NumObjects(), kTags);
    for (int i = 0; i < kTags; ++i) {
        auto* a = static_cast<COXParserElement*>(root->Object(i));
        // Each tag must keep k, give up x at its own > and hold the one text t. A value that ran
        // on would swallow later tags and upset these counts.
        ASSERT_TRUE(a->NumAttributes() == 1 && a->AttributeValue(L"k") == L"v" && a->NumObjects() == 1)
            << "tag " << i << ": " << testing::PrintToString(Dump(a));
    }
}

TEST(OXParser, CommentsDeclarationsAndInstructions) {
    // Comment and CDATA bodies are taken as they stand, without decoding. When their end mark is
    // absent, the last two characters are not part of the node: abcd gives ab. An unfinished
    // instruction keeps its whole text. Of an internal subset only the closing bracket remains in
    // the declaration.
    ExpectTrees({
        {"comment", L"<!-- c -- d -->x", L"!-- c -- d ,'x'"},
        {"unterminated comment", L"<!--abcd", L"!--ab"},
        {"declaration", L"<!DOCTYPE html>", L"!DOCTYPE html"},
        {"internal subset skipped", L"<!DOCTYPE r [<!ENTITY e \"v\">]><r/>", L"!DOCTYPE r ],r"},
        {"other declaration", L"<!ELEMENT x>", L"!ELEMENT x"},
        {"CDATA", L"<a><![CDATA[x<y>&amp;]]></a>", L"a{CDATA:x<y>&amp;}"},
        {"unterminated CDATA", L"<![CDATA[abcd", L"CDATA:ab"},
        {"processing instruction", L"<?xml version=\"1.0\"?><r/>", L"?xml version=\"1.0\",r"},
        {"server script", L"<% x = 1 %>", L"? x = 1 "},
        {"unterminated instruction", L"<?php echo", L"?php echo"},
    });
}

TEST(OXParser, ErrorReports) {
    // kParse sends the input through a full parse; kAttributes reads it as bare attributes, for
    // the errors that need the text to stop in the middle of one.
    enum Via { kParse, kAttributes };
    struct Row {
        const char* name;
        Via via;
        const wchar_t* input;
        unsigned int code;
        const wchar_t* message;
    } rows[] = {
        {"missing =", kParse, L"<a x=\"1\" y>", 106,
         L"Unexpected token while parsing attribute (element a, name y)."},
        {"value of another kind", kParse, L"<a x=>", 106,
         L"Unexpected token while parsing attribute (element a, name x)."},
        {"comment", kParse, L"<!--x", 102,
         L"COXParser::ParseComment Unexpected end of buffer while parsing comment."},
        {"text at the end", kParse, L"<a>x", 102, L"Unexpected end of buffer while parsing text."},
        {"string at its tag's end", kParse, L"<a x=\"1\"2>", 102,
         L"COXParser::GetStringToken Unexpected end of buffer while parsing string."},
        {"DOCTYPE", kParse, L"<!DOCTYPE html", 102,
         L"COXParser::ParseMarkup Unexpected end of buffer while parsing DOCTYPE entry."},
        {"DOCTYPE subset", kParse, L"<!DOCTYPE r [<!ENTITY e>", 102,
         L"COXParser::ParseMarkup Unexpected end of buffer while parsing DOCTYPE entry."},
        {"markup", kParse, L"<!ELEMENT x", 102,
         L"COXParser::ParseMarkup Unexpected end of buffer while parsing markup."},
        {"CDATA", kParse, L"<![CDATA[x", 102,
         L"COXParser::ParseMarkup Unexpected end of buffer while CDATA."},
        {"processing instruction", kParse, L"<?php echo", 102,
         L"COXParser::ParseProcessingInstruction Unexpected end of buffer while parsing processing "
         L"instruction."},
        {"string at the end of the text", kAttributes, L"x=\"1", 102,
         L"COXParser::GetStringToken Unexpected end of buffer while parsing string."},
        {"integer", kAttributes, L"n=5", 102, L"Unexpected end of buffer while parsing integer."},
        {"no token after the name", kAttributes, L"x ", 104,
         L"Error while parsing attribute (element e, name x)."},
        {"no token after =", kAttributes, L"x=", 104, L"Error while parsing attribute (element e, name x)."},
        {"illegal character in a name", kAttributes, L"x!!", 105,
         L"OXParser::GetNameToken Illegal character (!) encountered while parsing name."},
    };
    RecordingParser parser;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list is shared and static, so it still holds the report of the row before.
        RecordingParser::s_reports.clear();
        if (row.via == kParse)
            parser.Parse(row.input);
        else
            EXPECT_EQ(parser.ReadAttributes(row.input), 0);
        // Exactly one report: an error must not set off further ones for the same place. ASSERT
        // guards the index below.
        ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
        EXPECT_EQ(RecordingParser::s_reports[0].code, row.code);
        EXPECT_EQ(RecordingParser::s_reports[0].message, row.message);
        // The mark given to SetErrorRptFunction comes back unchanged.
        EXPECT_EQ(RecordingParser::s_reports[0].data, 7u);
    }
    RecordingParser::s_reports.clear();
    parser.Parse(L"\n\n<a x=\"1\" y>");
    ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
    EXPECT_EQ(RecordingParser::s_reports[0].line, 3);

    RecordingParser::s_reports.clear();
    // A name of 600 letters with no = makes a message longer than the parser reports; it is cut to
    // 511 characters rather than refused.
    parser.Parse((L"<a " + std::wstring(600, L'n') + L">").c_str());
    ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
    EXPECT_EQ(RecordingParser::s_reports[0].message.size(), 511u);
}

// A report's line counts the line breaks of the start tags before it, however they are written
// and whether or not they stand in a quoted value.
TEST(OXParser, ReportLinesCountBreaksInsideStartTags) {
    struct Row {
        const char* name;
        const wchar_t* input;
        int line;
    } rows[] = {
        {"LF between attributes", L"<a x=\"1\"\n y=\"2\">\n<b y>", 3},
        {"CR LF counted once", L"<a x=\"1\"\r\n y=\"2\"\r\n>\r\n<b y>", 4},
        {"lone CR", L"<a\rx=\"1\"\r><b y>", 3},
        {"breaks in quoted values", L"<a x=\"1\n2\r\n3\" y='\n>\r'>\n<b y>", 6},
        {"quoted tag marks", L"<a x=\"<\n>\" y='\"'>\n<b y>", 3},
    };
    RecordingParser parser;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingParser::s_reports.clear();
        parser.Parse(row.input);
        ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
        // The report comes from the attribute y without = in the last tag, so its line shows what
        // was counted through the tags before it.
        EXPECT_EQ(RecordingParser::s_reports[0].code, 106u);
        EXPECT_EQ(RecordingParser::s_reports[0].line, row.line);
    }
}

TEST(OXParser, NodesThatCannotBeAttachedAreReported) {
    ClosingParser closing;
    RecordingParser::s_reports.clear();
    // The hook closes the root before <a> is added, so no element is left to take it.
    closing.Parse(L"<a>");
    // The element that found no parent does not turn up in the tree.
    EXPECT_TRUE(closing.IsEmpty());
    ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
    EXPECT_EQ(RecordingParser::s_reports[0].code, 103u);
    EXPECT_EQ(RecordingParser::s_reports[0].message, L"Can not add new object to NULL Element");

    RecordingParser parser;
    parser.Parse(L"");
    // Cleared after Parse, so only the call below can account for the report.
    RecordingParser::s_reports.clear();
    // Here the parent exists and the object is null, the reverse of the case above, and the
    // message names the parent.
    EXPECT_EQ(parser.AddObjectToElement(parser.Root(), nullptr), 0);
    ASSERT_EQ(RecordingParser::s_reports.size(), 1u);
    EXPECT_EQ(RecordingParser::s_reports[0].code, 103u);
    EXPECT_EQ(RecordingParser::s_reports[0].message, L"Want to add NULL Object to Element:[Root]");
}

TEST(OXParser, ErrorCodeTextsAndDefaultReportLines) {
    RecordingParser parser;
    // The codes 100, 111 and 200 lie just outside the known ones and, like 0 and -1, must give the
    // general text instead of a neighbour's.
    const std::pair<int, const wchar_t*> texts[] = {
        {101, L"NULL buffer passed in"},
        {102, L"Unexpected end of buffer"},
        {103, L"Out of memory"},
        {104, L"Unable to retrieve a token"},
        {105, L"Illegal characters encountered in token"},
        {106, L"Unexpected token type"},
        {107, L"Missing end tag"},
        {108, L"Bad entity string"},
        {109, L"Bad integer value"},
        {110, L"Missing end bracket in tag"},
        {201, L"Unexpected end tag"},
        {0, L"Unknown Error"},
        {100, L"Unknown Error"},
        {111, L"Unknown Error"},
        {200, L"Unknown Error"},
        {-1, L"Unknown Error"},
    };
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        EXPECT_EQ(parser.TranslateErrorCode(code).str(), text);
    }

    // The prefix depends on the range: 101 to 111 are errors, 201 is a warning, and 100, 112 and 0
    // get neither word nor number. Code 111 counts as an error here although it has no text of its
    // own above.
    const std::pair<unsigned int, const wchar_t*> lines[] = {
        {101, L"COXParser: Error (101) at line 3, col 9: m\n"},
        {111, L"COXParser: Error (111) at line 3, col 9: m\n"},
        {201, L"COXParser: Warning (201) at line 3, col 9: m\n"},
        {100, L"COXParser: line 3, col 9: m\n"},
        {112, L"COXParser: line 3, col 9: m\n"},
        {0, L"COXParser: line 3, col 9: m\n"},
    };
    for (const auto& [code, line] : lines) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RecordingParser::FormatErrorLine(code, L"m", 3, 9).str(), line);
        // The default handler returns 0 for each of these codes, known or not.
        EXPECT_EQ(parser.DefErrorHandler(code, L"m", 3, 9, 0), 0);
    }
}

// Without a report function, reports go to the virtual default handler.
TEST(OXParser, ReportsWithoutAFunctionReachTheDefaultHandler) {
    struct Handled : COXParser {
        int DefErrorHandler(unsigned int code, const wchar_t* message, int line, int column, DWORD) override {
            // Records the line as the default report would show it, which also proves that the
            // virtual function was reached with all its arguments.
            seen = FormatErrorLine(code, message, line, column).str();
            return 5;
        }
        std::wstring seen;
    } parser;
    parser.Parse(L"\n<!--x");
    EXPECT_EQ(parser.seen,
              L"COXParser: Error (102) at line 2, col 5: "
              L"COXParser::ParseComment Unexpected end of buffer while parsing comment.\n");
}

TEST(OXParser, FindElementByPath) {
    COXParser parser;
    // Two bodies with different text, so the result shows that the first match is taken.
    parser.Parse(L"<html><head/><body><p>1</p></body><body><p>2</p></body></html>");
    COXParserElement* root = parser.Root();
    struct Row {
        const char* name;
        // Fields are separated by a backslash and lead down from the root's children. A field in
        // the middle without a match is passed over, so html\nothing\body\p still reaches the p.
        // The last field has to match, and an empty first field finds nothing.
        const wchar_t* path;
        int withCase;
        const wchar_t* found;  // the text of the element's first child, or null for no element
    } rows[] = {
        {"path", L"html\\body\\p", 0, L"1"},
        {"middle field matches nothing", L"html\\nothing\\body\\p", 0, L"1"},
        {"without case", L"HTML\\Body\\P", 0, L"1"},
        {"with case", L"HTML\\Body\\P", 1, nullptr},
        {"last field matches nothing", L"html\\body\\table", 0, nullptr},
        {"empty first field", L"\\html", 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXParserElement* element = root->FindElement(row.path, row.withCase);
        if (!row.found) {
            // Handled apart because the element may not be read when none was found.
            EXPECT_EQ(element, nullptr);
            continue;
        }
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetElementValue().str(), row.found);
    }
}

TEST(OXParser, WritersIndentByLevelAndEscapeQuotesInValues) {
    COXParser parser;
    parser.Parse(L"<a x=\"1\"><b/></a>");
    CString out;
    EXPECT_EQ(parser.WriteString(out), 1);
    // Three blanks for each level: a is on level 1 and b on level 2. The root is not written.
    EXPECT_EQ(out.str(), L"   <a x=\"1\">\r\n      <b/>\r\n   </a>\r\n");

    parser.Parse(L"<a t='say \"hi\" &amp; go' n=3><!--c--><![CDATA[d]]><?pi?><!DOCTYPE e>f</a>");
    // Uses the same string again; the expected text shows that the earlier content is replaced,
    // not added to.
    parser.WriteString(out);
    EXPECT_EQ(out.str(),
              L"   <a t=\"say &quot;hi&quot; &amp; go\" n=3>\r\n"
              L"      <!--c-->\r\n      <![CDATA[d]]>\r\n      <?pi?>\r\n      <!DOCTYPE e>\r\n      f\r\n"
              L"   </a>\r\n");

    COXParser reread;
    // The writer's layout is not neutral for text: the line break and indent after f become part
    // of the text node when the output is read again.
    reread.Parse(out);
    // The &quot; stays as it is in the value, because this parser does not decode attribute
    // values.
    EXPECT_EQ(DumpTree(reread),
              L"a[t=\"say &quot;hi&quot; &amp; go\",n=3]{!--c,CDATA:d,?pi,!DOCTYPE e,'f\n   '}");
}

TEST(OXParser, FilesInTheAnsiCodePage) {
    ScratchFolder folder;
    CString path = folder / L"page.xml";
    COXParser parser;
    // Nothing has been parsed, so no file is created, and the two reads after it find none.
    EXPECT_EQ(parser.WriteFile(path), 0);  // nothing to write
    EXPECT_EQ(parser.ParseFile(path), 0);
    EXPECT_EQ(parser.LoadFile(path), nullptr);
    // A folder in place of a file is refused as well.
    EXPECT_EQ(parser.ParseFile(folder.Folder()), 0);

    parser.Parse(L"<r v='\x4E2D'>\x6587</r>");
    ASSERT_EQ(parser.WriteFile(path), 1);
    // The two characters are expected as the GBK bytes D6 D0 and CE C4, so the test depends on a
    // Chinese ANSI code page.
    EXPECT_EQ(TakeBytes(path), "   <r v=\"\xD6\xD0\">\r\n      \xCE\xC4\r\n   </r>\r\n");
    // The writer does not create folders, so a path in one that does not exist fails.
    EXPECT_EQ(parser.WriteFile(folder / L"missing/page.xml"), 0);

    COXParser reread;
    ASSERT_EQ(reread.ParseFile(path), 1);
    // Reading goes through the same code page and gives the characters back; the text again takes
    // in the line break and indent before the end tag.
    EXPECT_EQ(DumpTree(reread), L"r[v=\"\x4E2D\"]{'\x6587\n   '}");
}

TEST(OXParser, LiteralsAndCharacterEntities) {
    COXParser parser;
    struct Row {
        const char* name;
        // The part between & and ;, without either of them.
        const wchar_t* text;
        int result;
        // What the variable holds afterwards, on failure too: a bad digit leaves the earlier
        // content, while an unknown name empties it.
        const wchar_t* out;
    } rows[] = {
        {"decimal, a no-break space reads as a blank", L"#160", 1, L" "},
        {"hexadecimal", L"#x2014", 1, L"\x2014"},
        {"upper X", L"#X41", 1, L"A"},
        {"above U+FFFF", L"#x1F600", 1, L"\x1F600"},
        {"zero", L"#0", 1, L"\xFFFD"},
        {"bad digit", L"#12a", 0, L"before"},
        {"entity name", L"Mdash", 1, L"\x2014"},
        {"name of the HTML list", L"eacute", 1, L"\x00E9"},
        {"unknown name", L"nosuchname", 0, L""},
        {"beyond Unicode", L"#x110000", 1, L"\xFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString out = L"before";
        EXPECT_EQ(parser.GetLiteralString(row.text, out), row.result);
        EXPECT_EQ(out.str(), row.out);
    }
    // Encoding turns a blank into &nbsp;, and the decoding rows above turn that back into a plain
    // blank, so the pair agrees.
    EXPECT_EQ(parser.EncodeText(L"a<b \x2014").str(), L"a&lt;b&nbsp;&mdash;");
}

TEST(OXParser, ElementsAndAttributes) {
    COXParserElement element(nullptr, L"e", L"");
    // A number and a text make different kinds of attribute, and the lookups below depend on which
    // one it is.
    COXAttribute* minus = element.AddAttribute(L"n", -5);
    COXAttribute* seven = element.AddAttribute(L"S", L"7");
    EXPECT_EQ(minus->GetStringValue().str(), L"-5");
    // A text value is not converted: "7" gives 0 as an integer, although an integer does give its
    // digits as a string.
    EXPECT_EQ(seven->GetIntValue(), 0);
    // The reverse holds too: the integer -5 does not count as equal to the text "-5".
    EXPECT_EQ(minus->IsValue(L"-5", 1), 0);
    EXPECT_EQ(element.FindAttribute(L"s", false), seven);
    EXPECT_EQ(element.FindAttribute(L"s", true), nullptr);
    // This form compares the value as an integer, the next one as text; in both the name is
    // matched without regard to case.
    EXPECT_EQ(element.FindAttribute(L"N", -5, false), minus);
    EXPECT_EQ(element.FindAttribute(L"s", L"7", false), seven);
    EXPECT_EQ(element.AttributeValue(L"n").str(), L"-5");
    // The element has no parent and stands on level 0, so its attributes and children are on level
    // 1.
    EXPECT_EQ(minus->GetLevel(), 1);

    COXParserElement* child = element.AddElement(L"c");
    auto* text = new COXParserObject(nullptr, Obj::OX_TEXT, L"t");
    // Goes in before the existing child, which moves to index 1.
    EXPECT_EQ(element.InsertObject(0, text), text);
    // There are two objects, so index 5 is refused and nothing is inserted; the text stays where
    // it is.
    EXPECT_EQ(element.InsertObject(5, text), nullptr);
    EXPECT_EQ(text->GetParent(), &element);
    EXPECT_EQ(child->GetLevel(), 1);
    // A value no call would give, so the check shows that the index was written.
    int index = -2;
    EXPECT_EQ(element.GetObjectIndex(child, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(element.MoveObject(0, child), child);
    EXPECT_EQ(element.Object(0), child);
    // An object can be deleted by pointer or by index. The pointer text must not be used after
    // this line.
    EXPECT_EQ(element.DelObject(text), 1);
    // Index 5 is out of range and leaves the list alone, so the one child remains.
    EXPECT_EQ(element.DelObject(5), 0);
    EXPECT_EQ(element.NumObjects(), 1);
    // The literal holds two backslashes in a row, which give the fields a, an empty one and c, so
    // index 2 is c. In the next line there are just two fields and index 2 gives empty text.
    EXPECT_EQ(COXParserElement::GetToken(L"a\\\\c", 2, L'\\').str(), L"c");
    EXPECT_EQ(COXParserElement::GetToken(L"a\\b", 2, L'\\').str(), L"");
}

// Nodes reuse the blocks their thread freed before: a tree made on one thread and freed on
// another, whose blocks that thread's next trees take, and a node too large for a kept block,
// must leave every tree whole.
TEST(OXParser, TreesMadeAndFreedOnDifferentThreadsStayWhole) {
    // The filler adds 200 characters, which takes the node past the size of the blocks that are
    // kept for reuse.
    struct LargeNode : COXParserObject {
        LargeNode() : COXParserObject(nullptr, Obj::OX_TEXT, CString(L"large")) { filler.fill(L'x'); }
        std::array<wchar_t, 200> filler{};
    };
    const std::wstring page =
        L"<r><a x=\"1\" long-name=\"a longer value\">text one</a><b/>a tail of text<c y=2/></r>";
    // The written form serves as the comparison of a whole tree, since it covers names, values,
    // text and order.
    auto written = [](COXParser& parser) {
        CString out;
        parser.WriteString(out);
        return out.str();
    };
    // This tree lives on the main thread through the whole test and is compared once more at the
    // end, to show that no block of it was given to another tree.
    COXParser reference;
    ASSERT_EQ(reference.Parse(page.c_str()), 1);
    const std::wstring expected = written(reference);

    auto made = std::make_unique<COXParser>();
    // Joined at once, so the threads run one after the other. What is tested is memory passing
    // between threads, not access at the same time.
    std::thread([&] { EXPECT_EQ(made->Parse(page.c_str()), 1); }).join();
    std::thread([&] {
        EXPECT_EQ(written(*made), expected);
        // Frees here what the first thread allocated, so the trees in the loop below can be built
        // from those blocks.
        made.reset();
        for (int round = 0; round < 3; ++round) {
            COXParser own;
            EXPECT_EQ(own.Parse(page.c_str()), 1);
            // The tree takes over the large node, and DelObject in the next line frees it among
            // the small ones; the tree must then read as before.
            own.Root()->AddObject(new LargeNode);
            EXPECT_EQ(own.Root()->DelObject(own.Root()->NumObjects() - 1), 1);
            EXPECT_EQ(written(own), expected);
        }
    }).join();
    EXPECT_EQ(written(reference), expected);
}

// A page of unclosed nested elements used to build a tree as deep as the page: deleting,
// writing and walking it recursed until the stack overflowed.
TEST(OXParser, DeepNestingIsCappedWithoutLosingNodes) {
    constexpr int kElements = 100000;
    std::wstring page;
    for (int i = 0; i < kElements; ++i)
        page += L"<a>" + std::to_wstring(i);
    {
        COXParser parser;
        ASSERT_EQ(parser.Parse(page.c_str()), 1);

        int elements = 0, maxLevel = 0, nextText = 0;
        // The walk keeps its own stack, so that it does not depend on the depth it is there to
        // measure.
        std::vector<COXParserObject*> stack{parser.Root()};
        while (!stack.empty()) {
            COXParserObject* node = stack.back();
            stack.pop_back();
            if (node->GetType() == Obj::OX_TEXT) {
                // nextText counts the texts met so far, so the first must be 0, the next 1 and so
                // on in the order of the page.
                ASSERT_EQ(node->GetText().str(), std::to_wstring(nextText++));
                continue;
            }
            auto* element = static_cast<COXParserElement*>(node);
            if (element != parser.Root()) {
                ++elements;
                maxLevel = std::max(maxLevel, element->GetLevel());
                // Moving elements to stay under the cap must not leave a level that disagrees with
                // the parent.
                ASSERT_EQ(element->GetParent()->GetLevel(), element->GetLevel() - 1);
            }
            // Pushed from last to first, because the stack gives back the latest entry first; this
            // way nodes are visited in the order of the page.
            for (int i = element->NumObjects() - 1; i >= 0; --i)
                stack.push_back(element->Object(i));
        }
        EXPECT_EQ(elements, kElements);
        EXPECT_EQ(nextText, kElements);
        // Equality shows that the cap was reached as well as kept.
        EXPECT_EQ(maxLevel, COXParser::kMaxElementLevel);
    }
    // A chain built by hand past the cap is still freed without recursion.
    auto* top = new COXParserElement();
    COXParserElement* at = top;
    for (int i = 0; i < 300000; ++i)
        at = at->AddElement(L"d");
    delete top;
}

// Attribute values are rewritten where the HTML parser reads them: an unquoted value up to its
// stop less its closing line breaks as written (CR LF and CR counted raw), never in comments,
// CDATA or raw content, and only for the attributes asked. Each value is offered as the tree
// holds it and written back as "[value]".
TEST(OXParser, ReplaceAttributeValuesWhereTheParserReadsThem) {
    // For a only href is asked, so its title and name stay as they are. The entry for img covers
    // the tag's attributes in general: in the row with alt, data-src and src all three are
    // rewritten.
    static constexpr COXParser::AttributeAsked kAsked[] = {{L"a", L"href"}, {L"img", L""}};
    // Answers for each value it is offered, so a value left unchanged was never offered.
    const auto bracket = [](std::wstring_view, std::wstring_view, std::wstring_view value, CString& to) {
        to = CString(L"[" + std::wstring(value) + L"]");
        return true;
    };
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;  // null: unchanged
    };
    // An unquoted value gets double quotes when it is written back, and a quoted one keeps its own
    // kind. A quote inside the value is escaped, as in it&apos;s. An unquoted value runs over line
    // breaks up to the next name= or the end of the tag, so my and file.pdf on two lines are one
    // value, with CR LF turned into LF.
    const Case cases[] = {
        {L"<a href=c.pdf>x</a>", L"<a href=\"[c.pdf]\">x</a>"},
        {L"<a href=my\r\nfile.pdf>x</a>", L"<a href=\"[my\nfile.pdf]\">x</a>"},
        {L"<a href=my\rfile.pdf>x</a>", L"<a href=\"[my\nfile.pdf]\">x</a>"},
        {L"<a href=\"c.pdf\r\n\">x</a>", L"<a href=\"[c.pdf]\">x</a>"},
        {L"<a href=c.pdf\r\n\r\n>x</a>", L"<a href=\"[c.pdf]\"\r\n\r\n>x</a>"},
        {L"<a href=c.pdf\r\n>x</a>", L"<a href=\"[c.pdf]\"\r\n>x</a>"},
        {L"<a href=c.pdf\n\n>x</a>", L"<a href=\"[c.pdf]\"\n\n>x</a>"},
        {L"<a href=c.pdf title=t>x</a>", L"<a href=\"[c.pdf]\" title=t>x</a>"},
        {L"<a href = 'c.pdf'/>", L"<a href = '[c.pdf]'/>"},
        {L"<!-- <a href=c.pdf> --><a href=d.pdf>x</a>", L"<!-- <a href=c.pdf> --><a href=\"[d.pdf]\">x</a>"},
        {L"<p><![CDATA[<a href=c.pdf>]]></p>", nullptr},
        {L"<textarea><a href=c.pdf></textarea><a href=d.pdf>x</a>",
         L"<textarea><a href=c.pdf></textarea><a href=\"[d.pdf]\">x</a>"},
        {L"<select><a href=c.pdf></select>", nullptr},
        {L"<script>s='<a href=c.pdf>'</script><img src=d.jpg>",
         L"<script>s='<a href=c.pdf>'</script><img src=\"[d.jpg]\">"},
        {L"<a href=c.pdf href=d.pdf>x</a>", L"<a href=\"[c.pdf]\" href=\"[d.pdf]\">x</a>"},
        {L"<A HREF=\"c.pdf\">x</A><IMG SRC='d.jpg'>", L"<A HREF=\"[c.pdf]\">x</A><IMG SRC='[d.jpg]'>"},
        {L"<a href=\"it's.pdf\">x</a>", L"<a href=\"[it&apos;s.pdf]\">x</a>"},
        {L"<a href='say \"x\".pdf'>x</a>", L"<a href='[say &quot;x&quot;.pdf]'>x</a>"},
        {L"<a title=c.pdf name=n>x</a><link href=c.css><p src=c.jpg>", nullptr},
        {L"<img alt=\"a\" data-src='b.jpg' src=c.gif>",
         L"<img alt=\"[a]\" data-src='[b.jpg]' src=\"[c.gif]\">"},
        {L"text only", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.text).ToUtf8().GetString());
        CString text = c.text;
        // The return value says whether anything was written, which is why a null expectation
        // stands for false as well as for unchanged text.
        EXPECT_EQ(COXParser::ReplaceAttributeValues(text, kAsked, bracket), c.expected != nullptr);
        EXPECT_EQ(text.str(), std::wstring(c.expected ? c.expected : c.text));
    }

    // Only the values the replacer answers for are written.
    CString text = L"<a href=c.pdf>1</a><a href=d.pdf>2</a>";
    EXPECT_TRUE(COXParser::ReplaceAttributeValues(
        text, kAsked,
        [](std::wstring_view tag, std::wstring_view name, std::wstring_view value, CString& to) {
            // The replacer is told the tag and the name, so one function can treat several of them
            // differently.
            EXPECT_EQ(tag, L"a");
            EXPECT_EQ(name, L"href");
            // Returning false leaves that place as the page wrote it: the first link does not even
            // gain quotes.
            if (value != L"d.pdf")
                return false;
            // The replacement is given as plain text; escaping it for the attribute is done when
            // it is written.
            to = L"<new>";
            return true;
        }));
    EXPECT_EQ(text.str(), L"<a href=c.pdf>1</a><a href=\"&lt;new&gt;\">2</a>");
}

// A text past the parser's element limit (its attributes counted too) is not read: none of it is
// rewritten, not even the values read before the limit was passed.
TEST(OXParser, ReplaceAttributeValuesLeavesATextPastTheElementLimit) {
    static constexpr COXParser::AttributeAsked kAsked[] = {{L"a", L"href"}, {L"img", L""}};
    // The limit is a static default shared by the whole process, so it has to be put back for the
    // tests that follow.
    COXParser::SetDefaultMaxElements(3);
    // Used as a scope guard: a shared_ptr runs its deleter even for a null pointer, so the default
    // returns however the test ends.
    std::shared_ptr<void> restore(
        nullptr, [](void*) { COXParser::SetDefaultMaxElements(COXParser::kDefaultMaxElements); });
    // The first page has two elements and passes the limit of 3 only because attributes count too;
    // the second passes it with elements. Both begin with a link that is read before the limit is
    // reached.
    for (const std::wstring page :
         {L"<a href=c.pdf>1</a><img a=1 b=2 c=3 src=c.pdf>",
          L"<a href=c.pdf>1</a><a href=c.pdf>2</a><p>3</p><p>4</p><a href=c.pdf>5</a>"}) {
        SCOPED_TRACE(testing::Message() << CString(page.c_str()).ToUtf8().GetString());
        CString text = page.c_str();
        // The replacer accepts each value, so unchanged text can only mean that the page was given
        // up as a whole.
        EXPECT_FALSE(COXParser::ReplaceAttributeValues(
            text, kAsked, [](std::wstring_view, std::wstring_view, std::wstring_view, CString& to) {
                to = L"new";
                return true;
            }));
        EXPECT_EQ(text.str(), page);
    }
}

}  // namespace
