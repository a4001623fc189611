// COXMarkup: parsing, navigation and reading.
#include "OrvoCmnDll/markup/OXMarkup.h"

#include <gtest/gtest.h>

#include "OXMarkupTestUtil.h"

using oxmarkup_test::Nodes;
using oxmarkup_test::Tree;

namespace {

// Feeds COXMarkup short literal texts and compares what it reports: the parse result and message,
// the element tree, the record flags, and the names, data, attributes and paths read at a
// position. A document keeps a parent, a main and a child position; searches go forward from the
// current one, IntoElem and OutOfElem change the level, so the calls in a test depend on where
// earlier ones stopped. Tree and Nodes take the document by value, so walking it moves nothing in
// the tested object.
TEST(COXMarkupParse, MessagesOffsetsAndWhatStaysNavigable) {
    struct Row {
        const char* name;
        const wchar_t* text;
        int flags;
        bool wellFormed;
        const wchar_t* error;
        const wchar_t* tree;
    };
    // Offsets count characters from 0, but messages differ in where they point. In "<a><b></a>"
    // the tags start at 0, 3 and 6: the mismatch message gives 3 for the start tag but 7, the
    // slash, for the end tag. In "<a></b></a>" the lone end tag is reported at 3, its '<'.
    const Row rows[] = {
        {"well formed", L"<a x='1'><b/>t<c>d</c></a>", 0, true, L"", L"a(b c)"},
        {"empty text", L"", 0, false, L"Empty document", L""},
        {"no tag at all", L"just text", 0, false, L"No root element", L""},
        {"root with sibling", L"<a/><b/>", 0, false, L"Root element has sibling", L"a b"},
        {"tag name character", L"<r>< </r>", 0, false, L"Incorrect tag name character at offset 3", L"r"},
        {"only bad tag: doc message wins", L"< x>", 0, false, L"No root element", L""},
        {"comment tag", L"<r><!-x></r>", 0, false, L"Incorrect comment tag at offset 3", L"r"},
        {"CDATA tag", L"<r><![x]></r>", 0, false, L"Incorrect tag at offset 3", L"r"},
        {"! tag", L"<r><!x></r>", 0, false, L"Incorrect ! tag at offset 3", L"r"},
        {"element tag unterminated", L"<r><b x='></r>", 0, false, L"Element tag at offset 3 unterminated",
         L"r"},
        {"end tag unterminated", L"<r></r", 0, false, L"Element end tag at offset 3 unterminated", L"r"},
        {"not-ended root: its children become siblings", L"<r><b/></r", 0, false, L"Root element has sibling",
         L"r b"},
        {"CDATA unterminated", L"<r><![CDATA[x", 0, false, L"CDATA Section at offset 3 unterminated", L"r"},
        {"PI unterminated", L"<r><?pi x", 0, false, L"Processing instruction at offset 3 unterminated", L"r"},
        {"comment met before not-ended", L"<a><!-- x", 0, false, L"Comment at offset 3 unterminated", L"a"},
        {"doctype unterminated", L"<r><!DOCTYPE r [<!ENTITY e 'x'>", 0, false,
         L"Doctype at offset 3 unterminated", L"r"},
        {"declaration unterminated", L"<r><!ELEMENT x", 0, false, L"Doctype at offset 3 unterminated", L"r"},
        {"bad tag unterminated", L"<r>< x", 0, false, L"tag at offset 3 unterminated", L"r"},
        {"end tag mismatch", L"<a><b></a>", 0, false,
         L"End tag 'a' at offset 7 does not match start tag 'b' at offset 3", L"a(b)"},
        {"not-ended children become siblings", L"<a><b><c/></a>", 0, false,
         L"End tag 'a' at offset 11 does not match start tag 'b' at offset 3", L"a(b c)"},
        {"lone end tag", L"<a></b></a>", 0, false, L"No start tag for end tag 'b' at offset 3", L"a"},
        {"lone start tag", L"<a>", 0, false, L"Element 'a' at offset 0 not ended", L"a"},
        {"case differs", L"<A></a>", 0, false, L"No start tag for end tag 'a' at offset 3", L"A"},
        {"case ignored", L"<A></a>", COXMarkup::DF_IGNORE_CASE, true, L"", L"A"},
        {"tag name starting with a digit", L"<1a><_b/></1a>", 0, true, L"", L"1a(_b)"},
        {"doctype with nested declarations", L"<!DOCTYPE r [<!ENTITY e '>'><!-- > -->]><r/>", 0, true, L"",
         L"r"},
        {"slash after unquoted value is no empty tag", L"<a x=1/>", 0, false,
         L"Element 'a' at offset 0 not ended", L"a"},
        {"end tag names the start tag's prefix before '='", L"<a=b></a>", 0, true, L"", L"a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(row.flags);
        EXPECT_EQ(doc.SetDoc(row.text), row.wellFormed);
        EXPECT_EQ(doc.IsWellFormed(), row.wellFormed);
        EXPECT_EQ(doc.GetError(), row.error);
        // The tree is compared for failed parses too, because the recovered part must stay
        // navigable.
        EXPECT_EQ(Tree(doc), row.tree);
    }
}

// Record flags are protected; a subclass reads them.
class RecordDoc : public COXMarkup {
public:
    using COXMarkup::COXMarkup;
    // Clears the low 16 bits, so the expectations below can compare the EF_ flags by equality and
    // not just test single bits.
    int Flags(int iPos) const { return m_aPos[iPos].nFlags & ~0xFFFF; }
    int MainFlags() const { return Flags(m_iPos); }
};

TEST(COXMarkupParse, RecordFlagsMarkBadContentAndRecoveredElements) {
    // </x> lies inside a and closes nothing. EF_BAD_CONTENT therefore goes to a and not to r,
    // while record 0, which stands for the whole document, gets EF_ILL_FORMED.
    RecordDoc lone(L"<r><a></x></a><b/></r>");
    EXPECT_TRUE(lone.Flags(0) & COXMarkup::EF_ILL_FORMED);
    lone.FindElem();
    EXPECT_EQ(lone.MainFlags(), COXMarkup::EF_FIRST_CHILD) << "r itself holds no bad node";
    lone.IntoElem();
    lone.FindElem(L"a");
    EXPECT_EQ(lone.MainFlags(), COXMarkup::EF_FIRST_CHILD | COXMarkup::EF_BAD_CONTENT);
    lone.FindElem(L"b");
    EXPECT_EQ(lone.MainFlags(), 0);

    // b and c are closed as not ended by r's end tag; c turns from b's first child into an
    // ordinary sibling, and the bad content of b (its lone end tag) moves up to r.
    RecordDoc recovered(L"<r><b><c></x></r>");
    recovered.FindElem();
    EXPECT_EQ(recovered.MainFlags(), COXMarkup::EF_FIRST_CHILD | COXMarkup::EF_BAD_CONTENT);
    recovered.IntoElem();
    recovered.FindElem(L"b");
    EXPECT_EQ(recovered.MainFlags(), COXMarkup::EF_FIRST_CHILD | COXMarkup::EF_NOT_ENDED);
    recovered.FindElem(L"c");
    EXPECT_EQ(recovered.MainFlags(), COXMarkup::EF_NOT_ENDED);

    RecordDoc fine(L"<r><a/></r>");
    EXPECT_EQ(fine.Flags(0), 0);
}

// Every end tag was compared with the whole stack of open start tags before it was found to
// close none of them, so N start tags followed by N end tags of another name took time in
// N squared (18 s for 560 KB). The rule's results must stay as they were.
TEST(COXMarkupParseRegression, EndTagsAgainstADeepStackOfOtherNames) {
    struct Row {
        const char* name;
        const wchar_t* text;
        int flags;
        const wchar_t* error;
        const wchar_t* tree;
    };
    // Each end tag below first misses the innermost element, so the lookup of open names
    // decides; the expectations are what the comparison with every open tag gives.
    const Row rows[] = {
        {"prefix before '['", L"<r><a[2]><b></a></r>", 0,
         L"End tag 'a' at offset 13 does not match start tag 'b' at offset 9", L"r(a[2](b))"},
        {"prefix without a break closes nothing", L"<r><ab><b></a></r>", 0,
         L"No start tag for end tag 'a' at offset 10", L"r(ab b)"},
        {"prefix before '=' and case ignored", L"<R><A=1><b></a></r>", COXMarkup::DF_IGNORE_CASE,
         L"End tag 'a' at offset 12 does not match start tag 'b' at offset 8", L"R(A(b))"},
        {"case kept", L"<r><A><b></a></r>", 0, L"No start tag for end tag 'a' at offset 9", L"r(A b)"},
        {"an element ended after the lookup was made no longer counts", L"<r><a><a></x></a><b></a></r>", 0,
         L"No start tag for end tag 'x' at offset 9", L"r(a(a b))"},
        {"a name open twice still counts after one is ended", L"<r><a><b></x><a></a></a></r>", 0,
         L"No start tag for end tag 'x' at offset 9", L"r(a(b a))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(row.flags);
        EXPECT_FALSE(doc.SetDoc(row.text));
        EXPECT_EQ(doc.GetError(), row.error);
        EXPECT_EQ(Tree(doc), row.tree);
    }

    // n start tags, then n end tags that close none of them, then the root's end tag: the
    // same outcome for 3 as for 100,000 (which took minutes with the old comparison).
    auto hostile = [](int n) {
        // The root tag and the start tags take 3 characters each, so the first bad end tag begins
        // at 3 + 3 * n: 12 for n = 3 and 300003 for n = 100000. Of the n bad end tags the first
        // one supplies the message.
        std::wstring text = L"<r>";
        for (int i = 0; i < n; ++i)
            text += L"<a>";
        for (int i = 0; i < n; ++i)
            text += L"</b>";
        return text + L"</r>";
    };
    // Writes the first a ahead of the loop, which therefore starts at 1, so n names get n - 1
    // blanks between them. It needs n of at least 1.
    auto flatTree = [](int n) {
        std::wstring tree = L"r(a";
        for (int i = 1; i < n; ++i)
            tree += L" a";
        return tree + L")";
    };
    COXMarkup small(hostile(3).c_str());
    EXPECT_EQ(small.GetError(), L"No start tag for end tag 'b' at offset 12");
    // Nothing ends the a elements before </r> closes the root, so they lose their nesting and
    // become siblings under r.
    EXPECT_EQ(Tree(small), L"r(a a a)");
    const int n = 100000;
    COXMarkup large(hostile(n).c_str());
    EXPECT_EQ(large.GetError(), FormatText(L"No start tag for end tag 'b' at offset %d", 3 + 3 * n));
    EXPECT_EQ(Tree(large), flatTree(n));

    // Names that match only through a prefix, with case ignored: n end tags "a=y" close none of
    // the n start tags "A=x", then n end tags "a" close them all, innermost first.
    COXMarkup prefixes(COXMarkup::DF_IGNORE_CASE);
    std::wstring text = L"<r>";
    for (int i = 0; i < n; ++i)
        text += L"<A=x>";
    for (int i = 0; i < n; ++i)
        text += L"</a=y>";
    for (int i = 0; i < n; ++i)
        text += L"</a>";
    prefixes.SetDoc((text + L"</r>").c_str());
    // A start tag takes 5 characters here, so the first "</a=y>" begins at 3 + 5 * n, which is
    // 500003.
    EXPECT_EQ(prefixes.GetError(), FormatText(L"No start tag for end tag 'a=y' at offset %d", 3 + 5 * n));
    prefixes.FindElem();
    int depth = 0;
    // Goes one level down per round and stops at the innermost A, which has no child. Had the
    // "</a>" tags closed nothing, the elements would have become siblings and the count would stop
    // at 1.
    while (prefixes.IntoElem() && prefixes.FindElem(L"A"))
        ++depth;
    EXPECT_EQ(depth, n);
}

TEST(COXMarkupParse, NullTextIsAnEmptyDocument) {
    COXMarkup doc(L"<a/>");
    // Null replaces the old text just as an empty string does, so the FindElem below no longer
    // finds <a/>.
    EXPECT_FALSE(doc.SetDoc(nullptr));
    EXPECT_EQ(doc.GetError(), L"Empty document");
    EXPECT_FALSE(doc.FindElem());
    EXPECT_EQ(COXMarkup().GetError(), L"Empty document");
}

TEST(COXMarkupParse, RecoveredTreeTakesAChildAfterTheFormerGrandchild) {
    COXMarkup doc(L"<a><b><c/></a>");
    ASSERT_TRUE(doc.FindElem(L"a"));
    ASSERT_TRUE(doc.FindChildElem(L"b"));
    EXPECT_TRUE(doc.GetChildSubDoc().Left(3) == L"<b>");
    // c was written inside b, but b is never ended, so c is now b's next sibling and the plain
    // search for the next child reaches it.
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildTagName(), L"c");
    EXPECT_FALSE(doc.FindChildElem());
    // Clears the child position; the new child then goes behind the last one, c.
    doc.ResetChildPos();
    ASSERT_TRUE(doc.AddChildElem(L"d"));
    EXPECT_EQ(Tree(doc), L"a(b c d)");
    // The inserted element brings its own line break, and the unended <b> is left as it was, with
    // no end tag added.
    EXPECT_EQ(doc.GetDoc(), L"<a><b><c/><d/>\r\n</a>");
}

TEST(COXMarkupParse, MismatchedChildIsNotEndedAndStillFound) {
    COXMarkup doc(L"<a><b></a>");
    ASSERT_TRUE(doc.FindChildElem(L"b"));
    EXPECT_EQ(doc.GetChildSubDoc(), L"<b>");
    EXPECT_EQ(doc.GetChildData(), L"");
}

TEST(COXMarkupParse, IgnoreCaseFindsAndReadsWithoutRegardToCase) {
    COXMarkup doc(COXMarkup::DF_IGNORE_CASE);
    EXPECT_TRUE(doc.SetDoc(L"<Root ID='7'><Item>x</ITEM></root>"));
    EXPECT_TRUE(doc.FindElem(L"ROOT"));
    EXPECT_EQ(doc.GetAttrib(L"id"), L"7");
    EXPECT_TRUE(doc.FindChildElem(L"item"));
    EXPECT_EQ(doc.GetChildData(), L"x");

    COXMarkup exact(L"<Root ID='7'/>");
    EXPECT_FALSE(exact.FindElem(L"root"));
    EXPECT_TRUE(exact.FindElem(L"Root"));
    // Without the flag "id" and "ID" are different names, and a missing attribute reads as an
    // empty string.
    EXPECT_EQ(exact.GetAttrib(L"id"), L"");
}

TEST(COXMarkupRead, NamesMatchUpToABracketOrBlank) {
    COXMarkup doc(L"<r><item/><item2/></r>");
    ASSERT_TRUE(doc.FindElem());
    // The name is compared up to '[', so the number does not work as an index: there is one item,
    // and "item[2]" finds it.
    EXPECT_TRUE(doc.FindChildElem(L"item[2]"));
    EXPECT_EQ(doc.GetChildTagName(), L"item");
    EXPECT_FALSE(doc.FindChildElem(L"ite"));
    EXPECT_TRUE(doc.FindChildElem(L"item2"));
    // The child position is on item2 and the search goes forward, so the earlier item is out of
    // reach.
    EXPECT_FALSE(doc.FindChildElem(L"item"));
}

TEST(COXMarkupRead, DataWithReferencesCdataAndComments) {
    struct Row {
        const char* name;
        const wchar_t* content;
        const wchar_t* data;
    };
    // References are resolved in text but not inside CDATA, where "&amp;" keeps its five
    // characters. Blanks around a CDATA section are dropped, while " x ", which has no markup,
    // keeps them. A reference to 0, to a surrogate or to a value above U+10FFFF stays in the data
    // as written, and so does the unknown name "&nbsp;".
    const Row rows[] = {
        {"references", L"a&amp;b&#65;&#x42;&nbsp;", L"a&bAB&nbsp;"},
        {"all five entities", L"&lt;&gt;&apos;&quot;&amp;", L"<>'\"&"},
        {"reference to 0 stays", L"&#0;", L"&#0;"},
        {"no semicolon within 7", L"&#12345678;", L"&#12345678;"},
        {"above U+FFFF is one character", L"&#x1F600;", L"\U0001F600"},
        {"surrogate stays", L"&#xD800;", L"&#xD800;"},
        {"above U+10FFFF stays", L"&#x110000;", L"&#x110000;"},
        {"comment dropped", L"x<!--c-->y", L"xy"},
        {"CDATA raw, blanks dropped", L" <![CDATA[<b>&amp;]]> ", L"<b>&amp;"},
        {"text unescaped around CDATA", L"1&lt;<![CDATA[2]]>3", L"1<23"},
        {"white space kept without markup", L" x ", L" x "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(CString(L"<r>") + row.content + L"</r>");
        ASSERT_TRUE(doc.FindElem());
        EXPECT_EQ(doc.GetData(), row.data);
    }
    COXMarkup parent(L"<r><c>x</c></r>");
    parent.FindElem();
    EXPECT_EQ(parent.GetData(), L"") << "an element with children has no data";
    EXPECT_EQ(parent.GetElemContent(), L"<c>x</c>");
}

TEST(COXMarkupRead, Attributes) {
    // The '>' in "1>2" is inside a quoted value and does not end the tag. Blanks around '=' are
    // skipped, an attribute without a value reads as its own name, and the unquoted v/w keeps its
    // slash.
    COXMarkup doc(L"<a x = \"1>2\" y='&lt;q&quot;' bare z=v/w>t</a>");
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetAttrib(L"x"), L"1>2");
    EXPECT_EQ(doc.GetAttrib(L"y"), L"<q\"");
    EXPECT_EQ(doc.GetAttrib(L"bare"), L"bare");
    EXPECT_EQ(doc.GetAttrib(L"z"), L"v/w");
    EXPECT_EQ(doc.GetAttrib(L"missing"), L"");
    EXPECT_EQ(doc.GetAttribName(0), L"x");
    EXPECT_EQ(doc.GetAttribName(1), L"y");
    EXPECT_EQ(doc.GetAttribName(2), L"bare");
    EXPECT_EQ(doc.GetAttribName(3), L"z");
    // An index past the last attribute gives an empty name; the attribute loop in WalkNodes stops
    // on it.
    EXPECT_EQ(doc.GetAttribName(4), L"");
    EXPECT_EQ(doc.GetData(), L"t");

    // Attributes are read inside the start tag only.
    COXMarkup quote(L"<a 'b>c' d='1'>e='2'</a>");
    quote.FindElem();
    // The quote before b does not follow '=', so it does not protect the '>', and the start tag
    // ends right after "'b>". What comes next, d='1' and e='2' included, is element data.
    EXPECT_EQ(quote.GetAttrib(L"e"), L"");
    EXPECT_EQ(quote.GetData(), L"c' d='1'>e='2'");
}

TEST(COXMarkupRead, ChildSubDocKeepsItsLineBreak) {
    COXMarkup doc(L"<r>\r\n<c>1</c>\r\n</r>");
    ASSERT_TRUE(doc.FindChildElem(L"c"));
    EXPECT_EQ(doc.GetChildSubDoc(), L"<c>1</c>\r\n");
    ASSERT_TRUE(doc.IntoElem());
    EXPECT_EQ(doc.GetSubDoc(), L"<c>1</c>\r\n");
    doc.OutOfElem();
    EXPECT_EQ(doc.GetSubDoc(), doc.GetDoc());

    COXMarkup text(L"<r><c>1</c> x</r>");
    text.FindChildElem();
    EXPECT_EQ(text.GetChildSubDoc(), L"<c>1</c>") << "white space before text stays behind";
}

TEST(COXMarkupNavigate, FindChildElemOnAFreshDocumentStartsAtTheRoot) {
    COXMarkup doc(L"<r><a>1</a><b>2</b></r>");
    // No element is current yet, so the call first makes the root the main element and then
    // searches its children, passing a by.
    EXPECT_TRUE(doc.FindChildElem(L"b"));
    EXPECT_EQ(doc.GetTagName(), L"r");
    EXPECT_EQ(doc.GetChildData(), L"2");
    EXPECT_FALSE(doc.FindChildElem(L"a")) << "a lies before the child position";
    EXPECT_EQ(doc.GetChildTagName(), L"b");
}

TEST(COXMarkupNavigate, PositionsMoveAndFailWithoutChange) {
    COXMarkup doc(L"<r><a><x/></a><b/></r>");
    // A fresh document has no main element to enter and no parent to go back to, so both calls
    // refuse.
    EXPECT_FALSE(doc.IntoElem());
    EXPECT_FALSE(doc.OutOfElem());
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.IntoElem());
    // Without a child position IntoElem leaves the main position empty inside r; a FindElem has to
    // follow before an element can be read.
    EXPECT_EQ(doc.GetNodeType(), 0);
    ASSERT_TRUE(doc.FindElem(L"b"));
    EXPECT_FALSE(doc.FindElem(L"a")) << "search goes forward from the main position";
    EXPECT_EQ(doc.GetTagName(), L"b");
    ASSERT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetTagName(), L"r");
    // The element just left becomes the child position, so the caller can go on from there among
    // its siblings.
    EXPECT_EQ(doc.GetChildTagName(), L"b");
    doc.ResetPos();
    EXPECT_EQ(doc.GetTagName(), L"");
    EXPECT_EQ(doc.GetNodeType(), 0);
}

TEST(COXMarkupNavigate, SavedPositions) {
    COXMarkup doc(L"<r><a><x/></a><b/></r>");
    EXPECT_FALSE(doc.SavePos(nullptr));
    doc.SavePos(L"top");  // parent position 0
    doc.FindChildElem(L"a");
    doc.SavePos(L"child");
    // With a child position set, IntoElem makes that child, a, the main element. The second
    // IntoElem has no child to take and ends up inside a with no main element, so the names below
    // cover different combinations of parent, main and child.
    doc.IntoElem();
    doc.SavePos(L"main");
    doc.IntoElem();
    doc.SavePos(L"parent");

    doc.ResetPos();
    ASSERT_TRUE(doc.RestorePos(L"child"));
    EXPECT_EQ(doc.GetTagName(), L"r");
    EXPECT_EQ(doc.GetChildTagName(), L"a");
    ASSERT_TRUE(doc.RestorePos(L"main"));
    EXPECT_EQ(doc.GetTagName(), L"a");
    EXPECT_EQ(doc.GetChildTagName(), L"");
    ASSERT_TRUE(doc.RestorePos(L"parent"));
    EXPECT_EQ(doc.GetNodeType(), 0);
    EXPECT_TRUE(doc.FindElem(L"x"));
    ASSERT_TRUE(doc.RestorePos(L"top"));
    EXPECT_TRUE(doc.FindElem(L"r"));
    EXPECT_FALSE(doc.RestorePos(L"Main")) << "names are exact";

    // A copy keeps them; a new text drops them.
    COXMarkup copy(doc);
    EXPECT_TRUE(copy.RestorePos(L"main"));
    EXPECT_EQ(copy.GetTagName(), L"a");
    // Setting the same text again still drops the names, so positions have to be saved anew after
    // SetDoc.
    doc.SetDoc(L"<r><a><x/></a><b/></r>");
    EXPECT_FALSE(doc.RestorePos(L"main"));
}

TEST(COXMarkupNavigate, FindNodeVisitsEveryKindOfNode) {
    COXMarkup doc(
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE r SYSTEM \"r.dtd\">"
        L"<r>t&amp;<![CDATA[c]]><!--m--><?pi data?></z><e/>< x></r>");
    std::wstring seen;
    int type;
    // FindNode returns 0 at the end of the level and leaves the main position on the last node,
    // which is why the IntoElem below enters r.
    while ((type = doc.FindNode()) != 0) {
        seen += std::to_wstring(type) + L":" + doc.GetTagName().str() + L"=" + doc.GetData().str() + L";";
        if (type == COXMarkup::XNT_PI && doc.GetTagName() == L"xml") {
            EXPECT_EQ(doc.GetAttrib(L"encoding"), L"UTF-8");
        }
    }
    EXPECT_EQ(seen,
              L"16:xml=xml version=\"1.0\" encoding=\"UTF-8\";4:#text=\r\n;64:r=<!DOCTYPE r SYSTEM "
              L"\"r.dtd\">;1:r=;");
    ASSERT_TRUE(doc.IntoElem());
    seen.clear();
    while ((type = doc.FindNode()) != 0)
        seen += std::to_wstring(type) + L":" + doc.GetTagName().str() + L"=" + doc.GetData().str() + L";";
    EXPECT_EQ(seen, L"2:#text=t&;8:#cdata-section=c;32:#comment=m;16:pi=pi data;128:z=z;1:e=;32768:=< x>;");

    // Only the wanted types stop the walk; elements are passed over whole.
    doc.ResetMainPos();
    // ResetMainPos keeps the parent, so the walk starts again at the first node inside r and not
    // at the top of the document.
    EXPECT_EQ(doc.FindNode(COXMarkup::XNT_COMMENT), COXMarkup::XNT_COMMENT);
    // Types combine as bits. Going on from the comment, the walk passes pi and the lone end tag,
    // and e is the first match.
    EXPECT_EQ(doc.FindNode(COXMarkup::XNT_ELEMENT | COXMarkup::XNT_TEXT), COXMarkup::XNT_ELEMENT);
    EXPECT_EQ(doc.GetTagName(), L"e");
    EXPECT_EQ(doc.FindNode(COXMarkup::XNT_TEXT), 0);
    EXPECT_EQ(doc.GetTagName(), L"e") << "nothing found leaves the position";
}

TEST(COXMarkupRead, DeclaredEncoding) {
    EXPECT_EQ(COXMarkup::GetDeclaredEncoding(L"<?xml version='1.0' encoding='GB2312'?><r/>"), L"GB2312");
    EXPECT_EQ(COXMarkup::GetDeclaredEncoding(L"\r\n<?xml encoding=\"utf-8\" ?>"), L"utf-8");
    EXPECT_EQ(COXMarkup::GetDeclaredEncoding(L"<?xml version='1.0'?><r encoding='x'/>"), L"");
    EXPECT_EQ(COXMarkup::GetDeclaredEncoding(L"<r/>"), L"");
    // A declaration without its closing "?>" yields nothing, even though the value itself is
    // complete.
    EXPECT_EQ(COXMarkup::GetDeclaredEncoding(L"<?xml encoding='x'"), L"");
}

TEST(COXMarkupCopy, CopiesAreIndependent) {
    COXMarkup doc(L"<r><a/></r>");
    doc.FindChildElem(L"a");
    COXMarkup copy;
    copy = doc;
    // Assignment carries the child position over along with the text.
    EXPECT_EQ(copy.GetChildTagName(), L"a");
    copy.AddChildElem(L"b");
    EXPECT_EQ(Tree(copy), L"r(a b)");
    EXPECT_EQ(Tree(doc), L"r(a)");
    EXPECT_EQ(doc.GetDoc(), L"<r><a/></r>");
    const COXMarkup& same = doc;
    // Assigning a document to itself must not lose the text and records that are also its source.
    doc = same;
    EXPECT_EQ(Nodes(doc), Nodes(COXMarkup(L"<r><a/></r>")));
}

}  // namespace

namespace {

// x_GetPath is protected; a subclass reads the path of the main element.
class PathDoc : public COXMarkup {
public:
    using COXMarkup::COXMarkup;
    CString MainPath() const { return x_GetPath(m_iPos); }
};

TEST(COXMarkupRead, PathNamesTheSiblingIndexAfterTheFirst) {
    PathDoc doc(L"<r><a/><b/><a><c/><c/></a></r>");
    EXPECT_EQ(doc.MainPath(), L"");
    doc.FindElem();
    EXPECT_EQ(doc.MainPath(), L"/r");
    doc.IntoElem();
    doc.FindElem(L"a");
    EXPECT_EQ(doc.MainPath(), L"/r/a");
    // The search continues from the first a, past b, to the second. The index counts siblings of
    // the same name, so the path says a[2] and not a[3], and the first one gets no number.
    doc.FindElem(L"a");
    doc.IntoElem();
    doc.FindElem();
    doc.FindElem();
    EXPECT_EQ(doc.MainPath(), L"/r/a[2]/c[2]");
}

}  // namespace
