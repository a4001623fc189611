// COXMarkup: editing. Every case checks the exact text and that a fresh parse of that text
// navigates the same way as the edited index.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

using oxmarkup_test::ExpectSameAsFreshParse;
using oxmarkup_test::Tree;

namespace {

TEST(COXMarkupEdit, NewDocumentLinesAndSplitRoot) {
    COXMarkup doc;
    ASSERT_TRUE(doc.AddElem(L"ROOT"));
    EXPECT_EQ(doc.GetDoc(), L"<ROOT/>\r\n");
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectSameAsFreshParse(doc);

    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddElem(L"A", L"1"));
    EXPECT_EQ(doc.GetDoc(), L"<ROOT>\r\n<A>1</A>\r\n</ROOT>\r\n");
    ExpectSameAsFreshParse(doc);

    ASSERT_TRUE(doc.AddElem(L"B", 2));
    EXPECT_EQ(doc.GetDoc(), L"<ROOT>\r\n<A>1</A>\r\n<B>2</B>\r\n</ROOT>\r\n");
    EXPECT_EQ(doc.GetTagName(), L"B");
    ExpectSameAsFreshParse(doc);

    ASSERT_TRUE(doc.InsertElem(L"C"));
    EXPECT_EQ(doc.GetDoc(), L"<ROOT>\r\n<A>1</A>\r\n<C/>\r\n<B>2</B>\r\n</ROOT>\r\n");
    doc.ResetMainPos();
    ASSERT_TRUE(doc.InsertElem(L"D"));
    EXPECT_EQ(doc.GetDoc(), L"<ROOT>\r\n<D/>\r\n<A>1</A>\r\n<C/>\r\n<B>2</B>\r\n</ROOT>\r\n");
    EXPECT_EQ(Tree(doc), L"ROOT(D A C B)");
    ExpectSameAsFreshParse(doc);

    // Child edits of the main element, and nested lists as parameter documents build them.
    doc.FindElem(L"C");
    ASSERT_TRUE(doc.AddChildElem(L"E", L"x"));
    ASSERT_TRUE(doc.InsertChildElem(L"F"));
    EXPECT_EQ(doc.GetChildTagName(), L"F");
    EXPECT_EQ(doc.GetDoc(),
              L"<ROOT>\r\n<D/>\r\n<A>1</A>\r\n<C>\r\n<F/>\r\n<E>x</E>\r\n</C>\r\n<B>2</B>\r\n</ROOT>\r\n");
    EXPECT_EQ(Tree(doc), L"ROOT(D A C(F E) B)");
    ExpectSameAsFreshParse(doc);
}

TEST(COXMarkupEdit, TakeDocLeavesAnEmptyDocument) {
    COXMarkup doc;
    doc.AddElem(L"ROOT");
    doc.IntoElem();
    doc.AddElem(L"A", L"1");
    EXPECT_EQ(doc.TakeDoc(), L"<ROOT>\r\n<A>1</A>\r\n</ROOT>\r\n");
    EXPECT_EQ(doc.GetDoc(), L"");
    EXPECT_FALSE(doc.FindElem());
    EXPECT_TRUE(doc.AddElem(L"NEW"));
    EXPECT_EQ(doc.GetDoc(), L"<NEW/>\r\n");
}

TEST(COXMarkupEdit, ChildIntoElementWithoutContent) {
    COXMarkup doc(L"<r><c></c></r>");
    ASSERT_TRUE(doc.FindChildElem(L"c"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddChildElem(L"d"));
    EXPECT_EQ(doc.GetDoc(), L"<r><c>\r\n<d/>\r\n</c></r>");
    ExpectSameAsFreshParse(doc);

    COXMarkup flat(L"<r><c></c></r>");
    flat.FindChildElem(L"c");
    flat.IntoElem();
    ASSERT_TRUE(flat.AddChildElem(L"d", L"", COXMarkup::AF_NO_BREAKS));
    EXPECT_EQ(flat.GetDoc(), L"<r><c><d/></c></r>");
    ExpectSameAsFreshParse(flat);

    COXMarkup none;
    EXPECT_FALSE(none.AddChildElem(L"d")) << "no main element";
    EXPECT_EQ(none.GetDoc(), L"");
}

TEST(COXMarkupEdit, ElementFlags) {
    struct Row {
        const char* name;
        const wchar_t* data;
        int flags;
        bool added;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"empty data", L"", 0, true, L"<r>\r\n<X/>\r\n</r>"},
        {"blank before slash", nullptr, COXMarkup::AF_SPACE_SLASH, true, L"<r>\r\n<X />\r\n</r>"},
        {"start tag alone", L"", COXMarkup::AF_NO_END_TAG, true, L"<r>\r\n<X>\r\n</r>"},
        {"no data with a lone start tag", L"d", COXMarkup::AF_NO_END_TAG, false, L"<r/>"},
        {"escaped", L"a<b>&'\"", 0, true, L"<r>\r\n<X>a&lt;b&gt;&amp;'\"</X>\r\n</r>"},
        {"quotes escaped", L"'\"", COXMarkup::AF_ESCAPE_QUOTES, true, L"<r>\r\n<X>&apos;&quot;</X>\r\n</r>"},
        {"references kept", L"&amp;&#65;&x &y;", COXMarkup::AF_KEEP_REFS, true,
         L"<r>\r\n<X>&amp;&#65;&amp;x &y;</X>\r\n</r>"},
        {"CDATA", L"a]]>b", COXMarkup::AF_CDATA, true,
         L"<r>\r\n<X><![CDATA[a]]]]><![CDATA[>b]]></X>\r\n</r>"},
        {"no line breaks", L"1", COXMarkup::AF_NO_BREAKS, true, L"<r><X>1</X></r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(L"<r/>");
        doc.FindElem();
        EXPECT_EQ(doc.AddChildElem(L"X", row.data, row.flags), row.added);
        EXPECT_EQ(doc.GetDoc(), row.text);
        if (row.added && row.data && !(row.flags & COXMarkup::AF_KEEP_REFS)) {
            EXPECT_EQ(doc.GetChildData(), row.data);
        }
        ExpectSameAsFreshParse(doc);
    }
}

TEST(COXMarkupEdit, NamesThatWouldNotReadBackAreRefused) {
    COXMarkup doc(L"<r/>");
    doc.FindElem();
    for (const wchar_t* name : {L"", L"a b", L"a>", L"a/b", L"a&b", L"a=b", L"a\"b"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_FALSE(doc.AddChildElem(name));
        EXPECT_FALSE(doc.SetAttrib(name, L"v"));
    }
    EXPECT_FALSE(doc.AddChildElem(L"-a")) << "not a tag-name character";
    EXPECT_FALSE(doc.AddChildElem(nullptr));
    EXPECT_EQ(doc.GetDoc(), L"<r/>");
}

TEST(COXMarkupEdit, SetDataEscapesAndCdataReadsBack) {
    COXMarkup doc(L"<r><a/><b>old</b></r>");
    doc.FindChildElem(L"a");
    ASSERT_TRUE(doc.SetChildData(L"1 < 2 & 3"));
    EXPECT_EQ(doc.GetDoc(), L"<r><a>1 &lt; 2 &amp; 3</a><b>old</b></r>");
    EXPECT_EQ(doc.GetChildData(), L"1 < 2 & 3");
    ExpectSameAsFreshParse(doc);

    doc.FindChildElem(L"b");
    ASSERT_TRUE(doc.SetChildData(L"x]]>y", COXMarkup::AF_CDATA));
    EXPECT_EQ(doc.GetDoc(), L"<r><a>1 &lt; 2 &amp; 3</a><b><![CDATA[x]]]]><![CDATA[>y]]></b></r>");
    EXPECT_EQ(doc.GetChildData(), L"x]]>y");
    ExpectSameAsFreshParse(doc);

    ASSERT_TRUE(doc.SetChildData(7));
    EXPECT_EQ(doc.GetChildData(), L"7");
    EXPECT_FALSE(doc.SetData(L"x")) << "r has child elements";
    doc.ResetChildPos();
    EXPECT_FALSE(doc.SetChildData(L"x")) << "no child";
    ExpectSameAsFreshParse(doc);

    // A lone start tag gets its end tag.
    COXMarkup open(L"<r/>");
    open.FindElem();
    open.AddChildElem(L"a", L"", COXMarkup::AF_NO_END_TAG | COXMarkup::AF_NO_BREAKS);
    ASSERT_TRUE(open.SetChildData(L"v"));
    EXPECT_EQ(open.GetDoc(), L"<r><a>v</a></r>");
    ExpectSameAsFreshParse(open);
}

TEST(COXMarkupEdit, SetAttrib) {
    COXMarkup doc(L"<r><a x='1' y=2 bare /><b /></r>");
    doc.FindChildElem(L"a");
    ASSERT_TRUE(doc.SetChildAttrib(L"x", L"say \"hi\" & <go>"));
    ASSERT_TRUE(doc.SetChildAttrib(L"y", 3));
    ASSERT_TRUE(doc.SetChildAttrib(L"bare", L"v"));
    ASSERT_TRUE(doc.AddChildAttrib(L"z", L"new"));
    EXPECT_EQ(doc.GetDoc(),
              L"<r><a x=\"say &quot;hi&quot; &amp; &lt;go&gt;\" y=\"3\" bare=\"v\" z=\"new\" /><b /></r>");
    EXPECT_EQ(doc.GetChildAttrib(L"x"), L"say \"hi\" & <go>");
    ExpectSameAsFreshParse(doc);

    doc.FindChildElem(L"b");
    ASSERT_TRUE(doc.SetChildAttrib(L"k", L"'"));
    EXPECT_EQ(doc.GetDoc(),
              L"<r><a x=\"say &quot;hi&quot; &amp; &lt;go&gt;\" y=\"3\" bare=\"v\" z=\"new\" /><b "
              L"k=\"&apos;\" /></r>");
    ASSERT_TRUE(doc.SetAttrib(L"id", 5));
    EXPECT_EQ(doc.GetDoc().Left(13), L"<r id=\"5\"><a ");
    ExpectSameAsFreshParse(doc);

    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.SetAttrib(L"in", L"1"));
    doc.SetData(L"t");
    EXPECT_EQ(doc.GetDoc(),
              L"<r id=\"5\"><a x=\"say &quot;hi&quot; &amp; &lt;go&gt;\" y=\"3\" bare=\"v\" z=\"new\" />"
              L"<b k=\"&apos;\" in=\"1\" >t</b></r>");
    ExpectSameAsFreshParse(doc);
}

TEST(COXMarkupEdit, SetAttribBeforeASlashThatClosesNothing) {
    // "/>" right after a bare name is no empty tag; a value there must not make it one
    // behind the index's back.
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* edited;
        const wchar_t* withChild;
    };
    const Row rows[] = {
        {"lone start tag", L"<r><a b/></r>", L"<r><a b=\"v\"/></r>", L"<r><a b=\"v\">\r\n<c/>\r\n</a></r>"},
        {"with an end tag", L"<r><a b/>x</a></r>", L"<r><a b=\"v\">x</a></r>",
         L"<r><a b=\"v\">x<c/>\r\n</a></r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(row.text);
        ASSERT_TRUE(doc.FindChildElem(L"a"));
        ASSERT_TRUE(doc.SetChildAttrib(L"b", L"v"));
        EXPECT_EQ(doc.GetDoc(), row.edited);
        ExpectSameAsFreshParse(doc);
        doc.IntoElem();
        ASSERT_TRUE(doc.AddChildElem(L"c"));
        EXPECT_EQ(doc.GetDoc(), row.withChild);
        ExpectSameAsFreshParse(doc);
    }
}

TEST(COXMarkupEdit, RemoveElemTakesItsLine) {
    COXMarkup doc(L"<r>\r\n<a/>\r\n<b><x/></b>\r\n<c/>\r\n</r>\r\n");
    doc.FindElem();
    doc.IntoElem();
    doc.FindElem(L"b");
    doc.IntoElem();
    doc.FindElem(L"x");
    doc.SavePos(L"x");
    doc.OutOfElem();
    ASSERT_TRUE(doc.RemoveElem());
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<c/>\r\n</r>\r\n");
    EXPECT_EQ(doc.GetTagName(), L"a");
    EXPECT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), L"c");
    EXPECT_FALSE(doc.RestorePos(L"x")) << "the saved position went with its element";
    ExpectSameAsFreshParse(doc);

    doc.ResetMainPos();
    doc.FindElem();
    ASSERT_TRUE(doc.RemoveElem());
    EXPECT_EQ(doc.GetNodeType(), 0) << "the first child had no previous sibling";
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<c/>\r\n</r>\r\n");
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.FindChildElem());
    ASSERT_TRUE(doc.RemoveChildElem());
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n</r>\r\n");
    EXPECT_EQ(doc.GetChildTagName(), L"");
    ASSERT_TRUE(doc.AddChildElem(L"n"));
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<n/>\r\n</r>\r\n");
    ExpectSameAsFreshParse(doc);
}

// Saved positions go with the elements a removal releases (also deep inside them) and with
// nothing else, also once new elements take their records; a name saved again names its last
// element only.
TEST(COXMarkupEdit, SavedPositionsGoOnlyWithTheirElements) {
    COXMarkup doc(L"<r><a><x/></a><b/><c/></r>");
    auto saveAt = [&doc](const wchar_t* path, const wchar_t* name) {
        doc.ResetPos();
        doc.FindElem();
        for (const wchar_t* p = path; *p; ++p) {
            doc.IntoElem();
            ASSERT_TRUE(doc.FindElem(CString(p, 1)));
        }
        doc.SavePos(name);
    };
    saveAt(L"a", L"a");
    saveAt(L"ax", L"x");
    saveAt(L"b", L"b");
    saveAt(L"a", L"moved");
    saveAt(L"c", L"moved");
    doc.ResetPos();
    doc.FindElem();
    doc.FindChildElem(L"a");
    ASSERT_TRUE(doc.RemoveChildElem());
    // New elements take the records the removal released; no saved name may reach them.
    ASSERT_TRUE(doc.AddChildElem(L"n1"));
    ASSERT_TRUE(doc.AddChildElem(L"n2"));
    struct Row {
        const wchar_t* name;
        const wchar_t* tag;  // null: dropped
    };
    for (const Row& row : {Row{L"a", nullptr}, Row{L"x", nullptr}, Row{L"b", L"b"}, Row{L"moved", L"c"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
        ASSERT_EQ(doc.RestorePos(row.name), row.tag != nullptr);
        if (row.tag) {
            EXPECT_EQ(doc.GetTagName(), row.tag);
        }
    }
    doc.ResetPos();
    doc.FindElem();
    ASSERT_TRUE(doc.SetElemContent(L"<d/>"));
    EXPECT_FALSE(doc.RestorePos(L"b"));
    EXPECT_FALSE(doc.RestorePos(L"moved"));
}

// Many saved names, some of them on elements removed later: the others keep their elements,
// also the empty name and names that differ only at their end.
TEST(COXMarkupEdit, ManySavedPositionsSurviveRemovalsOfOthers) {
    constexpr int kRows = 100;
    std::wstring text = L"<r>";
    for (int i = 0; i < kRows; ++i)
        text += L"<row id=\"" + std::to_wstring(i) + L"\"/>";
    COXMarkup doc((text + L"</r>").c_str());
    auto name = [](int i) { return CString((L"row" + std::to_wstring(i)).c_str()); };
    doc.FindElem();
    doc.IntoElem();
    doc.SavePos(L"");
    for (int i = 0; doc.FindElem(); ++i)
        doc.SavePos(name(i));
    for (int i = 0; i < kRows; i += 3) {
        ASSERT_TRUE(doc.RestorePos(name(i)));
        ASSERT_TRUE(doc.RemoveElem());
    }
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(doc.RestorePos(name(i)), i % 3 != 0) << i;
        if (i % 3) {
            EXPECT_EQ(doc.GetAttrib(L"id"), CString(std::to_wstring(i).c_str()));
        }
    }
    EXPECT_TRUE(doc.RestorePos(L""));
    EXPECT_FALSE(doc.RestorePos(L"row"));
    EXPECT_FALSE(doc.RestorePos(L"row1000"));
}

// Names short enough to lie in the table's slots and longer ones kept in a text of their own,
// side by side through removals that rebuild the table: each name keeps its own element.
TEST(COXMarkupEdit, SavedNamesOfEveryLengthSurviveRebuilds) {
    constexpr int kRows = 60;
    std::wstring text = L"<r>";
    for (int i = 0; i < kRows; ++i)
        text += L"<row id=\"" + std::to_wstring(i) + L"\"/>";
    COXMarkup doc((text + L"</r>").c_str());
    // With the row number: 1 to 3, 10 to 12, 11 to 13 and 31 to 33 characters.
    const std::wstring stems[] = {L"", L"row.name.", L"row.name.x", L"a saved position with a long name"};
    auto name = [](const std::wstring& stem, int i) { return CString((stem + std::to_wstring(i)).c_str()); };
    doc.FindElem();
    doc.IntoElem();
    for (int i = 0; doc.FindElem(); ++i)
        for (const std::wstring& stem : stems)
            doc.SavePos(name(stem, i));
    for (int i = 0; i < kRows; i += 3) {
        ASSERT_TRUE(doc.RestorePos(name(stems[3], i)));
        ASSERT_TRUE(doc.RemoveElem());
    }
    for (const std::wstring& stem : stems) {
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE(testing::PrintToString(name(stem, i).str()));
            ASSERT_EQ(doc.RestorePos(name(stem, i)), i % 3 != 0);
            if (i % 3) {
                EXPECT_EQ(doc.GetAttrib(L"id"), CString(std::to_wstring(i).c_str()));
            }
        }
    }
    EXPECT_FALSE(doc.RestorePos(L"a saved position with a long name"));
    EXPECT_FALSE(doc.RestorePos(L"row.name.x"));
}

TEST(COXMarkupEdit, SubDocuments) {
    COXMarkup doc(L"<r/>");
    doc.FindElem();
    EXPECT_FALSE(doc.AddChildSubDoc(L"<a>1</a><b><c/></b>")) << "two top-level elements";
    EXPECT_EQ(doc.GetChildTagName(), L"a");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a>1</a><b><c/></b>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(a b(c))");
    ExpectSameAsFreshParse(doc);

    // Only the element goes in, after the child position (a) and before the next tag.
    EXPECT_TRUE(doc.AddChildSubDoc(L"<?xml version='1.0'?>\r\n<d x='1'/>\r\n"));
    EXPECT_EQ(doc.GetChildTagName(), L"d");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a>1</a><d x='1'/>\r\n<b><c/></b>\r\n</r>");
    ExpectSameAsFreshParse(doc);

    doc.IntoElem();
    doc.ResetMainPos();
    EXPECT_TRUE(doc.InsertSubDoc(L"<e/>"));
    EXPECT_EQ(doc.GetTagName(), L"e");
    EXPECT_FALSE(doc.AddSubDoc(L"<f><g></f>")) << "ill-formed pieces go in unchanged, without line breaks";
    EXPECT_EQ(doc.GetTagName(), L"f");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<e/><f><g></f>\r\n<a>1</a><d x='1'/>\r\n<b><c/></b>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(e f(g) a d b(c))");
    ExpectSameAsFreshParse(doc);

    // A piece without an element is inserted as text; the offsets after it still hold.
    EXPECT_FALSE(doc.AddSubDoc(L"plain & text"));
    EXPECT_EQ(doc.GetNodeType(), 0);
    EXPECT_EQ(doc.GetDoc(),
              L"<r>\r\n<e/><f><g></f>plain & text\r\n<a>1</a><d x='1'/>\r\n<b><c/></b>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(e f(g) a d b(c))");
    ExpectSameAsFreshParse(doc);
}

TEST(COXMarkupEdit, SetElemContent) {
    COXMarkup doc(L"<r><a><old/><old/></a><b/></r>");
    doc.FindChildElem(L"a");
    doc.IntoElem();
    doc.SavePos(L"a");
    ASSERT_TRUE(doc.SetElemContent(L"<n>1</n> text <m/>"));
    EXPECT_EQ(doc.GetDoc(), L"<r><a><n>1</n> text <m/></a><b/></r>");
    EXPECT_TRUE(doc.RestorePos(L"a"));
    EXPECT_EQ(Tree(doc), L"r(a(n m) b)");
    ExpectSameAsFreshParse(doc);

    doc.OutOfElem();
    doc.FindChildElem(L"b");
    doc.IntoElem();
    EXPECT_FALSE(doc.SetElemContent(L"<p><q></p>"));
    EXPECT_EQ(doc.GetDoc(), L"<r><a><n>1</n> text <m/></a><b><p><q></p></b></r>");
    EXPECT_EQ(Tree(doc), L"r(a(n m) b(p(q)))");
    ExpectSameAsFreshParse(doc);
}

// An element appended to its parent goes after the parent's last child, however the list of
// children last changed: removals (of the last child, of the only one, of the document's only
// element, whose record the new one then takes), replaced content and a recovering parse that
// turns the children of an element left open into its siblings.
TEST(COXMarkupEdit, AppendedElementsFollowTheLastChild) {
    struct Row {
        const char* name;
        const wchar_t* text;
        std::function<bool(COXMarkup&)> edit;  // leaves the parent as the main position
        const wchar_t* expected;
    };
    const Row rows[] = {
        {"after the last child was removed", L"<r><a/><b/></r>",
         [](COXMarkup& d) { return d.FindChildElem(L"b") && d.RemoveChildElem(); }, L"<r><a/><n/>\r\n</r>"},
        {"after the only child was removed", L"<r><a/></r>",
         [](COXMarkup& d) { return d.FindChildElem() && d.RemoveChildElem(); }, L"<r>\r\n<n/>\r\n</r>"},
        {"after the content was replaced", L"<r><a/><b/></r>",
         [](COXMarkup& d) { return d.SetElemContent(L"<c/><d/>"); }, L"<r><c/><d/><n/>\r\n</r>"},
        {"after children of an element left open", L"<r><b><c></r>", [](COXMarkup&) { return true; },
         L"<r><b><c><n/>\r\n</r>"},
        {"after an inserted first child", L"<r><a/></r>",
         [](COXMarkup& d) {
             const bool ok = d.InsertChildElem(L"f");
             d.ResetChildPos();
             return ok;
         },
         L"<r><f/>\r\n<a/><n/>\r\n</r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(row.text);
        ASSERT_TRUE(doc.FindElem());
        ASSERT_TRUE(row.edit(doc));
        ASSERT_TRUE(doc.AddChildElem(L"n"));
        EXPECT_EQ(doc.GetDoc().str(), row.expected);
        EXPECT_EQ(doc.GetChildTagName(), L"n");
        ExpectSameAsFreshParse(doc);
    }

    // The document's only element removed, a new one takes its record.
    COXMarkup doc(L"<a/>");
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.RemoveElem());
    ASSERT_TRUE(doc.AddElem(L"b"));
    ASSERT_TRUE(doc.AddElem(L"c"));
    EXPECT_EQ(doc.GetDoc(), L"<b/>\r\n<c/>\r\n");
    ExpectSameAsFreshParse(doc);
}

// An element removed right after its addition takes the line break the addition wrote and
// nothing else; after any other change of the text (here right after the element) the removal
// reads the text again.
TEST(COXMarkupEdit, RemovalOfTheLastAdditionAfterOtherEdits) {
    struct Row {
        const char* name;
        std::function<bool(COXMarkup&)> between;  // on the added element as the main position
        const wchar_t* expected;
    };
    const Row rows[] = {
        {"nothing between", [](COXMarkup&) { return true; }, L"<r>\r\n<a/>\r\n</r>"},
        {"a text after it", [](COXMarkup& d) { return d.AddNode(COXMarkup::XNT_TEXT, L"t"); },
         L"<r>\r\n<a/>\r\nt\r\n</r>"},
        {"a comment after it", [](COXMarkup& d) { return d.AddNode(COXMarkup::XNT_COMMENT, L"c"); },
         L"<r>\r\n<a/>\r\n<!--c-->\r\n</r>"},
        {"an attribute", [](COXMarkup& d) { return d.SetAttrib(L"k", L"v"); }, L"<r>\r\n<a/>\r\n</r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(L"<r>\r\n<a/>\r\n</r>");
        ASSERT_TRUE(doc.FindElem());
        ASSERT_TRUE(doc.AddChildElem(L"n", L"v"));
        ASSERT_TRUE(doc.IntoElem());
        ASSERT_TRUE(row.between(doc));
        doc.ResetMainPos();
        ASSERT_TRUE(doc.FindElem(L"n"));
        ASSERT_TRUE(doc.RemoveElem());
        EXPECT_EQ(doc.GetDoc().str(), row.expected);
        ExpectSameAsFreshParse(doc);
    }
}

TEST(COXMarkupEdit, NodesAddedFoundAndRemoved) {
    COXMarkup doc(L"<r>\r\n<a/>\r\n</r>");
    doc.FindElem();
    doc.IntoElem();
    doc.FindElem(L"a");
    // Comments, processing instructions and declarations take a line; other nodes do not.
    ASSERT_TRUE(doc.AddNode(COXMarkup::XNT_COMMENT, L" note "));
    EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_COMMENT);
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<!-- note -->\r\n</r>");
    ASSERT_TRUE(doc.AddNode(COXMarkup::XNT_TEXT, L"x<y"));
    ASSERT_TRUE(doc.AddNode(COXMarkup::XNT_CDATA, L"c"));
    ASSERT_TRUE(doc.InsertNode(COXMarkup::XNT_PI, L"pi d"));
    EXPECT_EQ(doc.GetTagName(), L"pi");
    ASSERT_TRUE(doc.AddNode(COXMarkup::XNT_ELEMENT, L"e k='v'"));
    EXPECT_EQ(doc.GetTagName(), L"e");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<!-- note -->x&lt;y<?pi d?><e k='v'/>\r\n<![CDATA[c]]>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(a e)");
    ExpectSameAsFreshParse(doc);

    for (auto [type, text] : {std::pair{COXMarkup::XNT_CDATA, L"]]>"},
                              {COXMarkup::XNT_COMMENT, L"a-->b"},
                              {COXMarkup::XNT_PI, L"a?>b"},
                              {COXMarkup::XNT_ELEMENT, L"a><b"},
                              {COXMarkup::XNT_DOCTYPE, L"<r/>"},
                              {COXMarkup::XNT_LONE_END_TAG, L"r"},
                              {COXMarkup::XNT_TEXT, L""}}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(doc.AddNode(type, text));
    }
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<!-- note -->x&lt;y<?pi d?><e k='v'/>\r\n<![CDATA[c]]>\r\n</r>");

    // Replace a node's text, then remove nodes back to the element before them.
    doc.ResetMainPos();
    ASSERT_EQ(doc.FindNode(COXMarkup::XNT_TEXT), COXMarkup::XNT_TEXT);
    ASSERT_TRUE(doc.SetData(L"t&t"));
    EXPECT_EQ(doc.GetData(), L"t&t");
    EXPECT_EQ(doc.GetDoc(),
              L"<r>\r\n<a/>\r\n<!-- note -->t&amp;t<?pi d?><e k='v'/>\r\n<![CDATA[c]]>\r\n</r>");
    ExpectSameAsFreshParse(doc);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_COMMENT);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_WHITESPACE);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_ELEMENT);
    EXPECT_EQ(doc.GetTagName(), L"a");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/><?pi d?><e k='v'/>\r\n<![CDATA[c]]>\r\n</r>");
    ExpectSameAsFreshParse(doc);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_WHITESPACE);
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<?pi d?><e k='v'/>\r\n<![CDATA[c]]>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(e)");
    ExpectSameAsFreshParse(doc);
}

TEST(COXMarkupEdit, RemovingALoneEndTagClearsBadContent) {
    COXMarkup doc(L"<r><a/></x><b/></r>");
    EXPECT_FALSE(doc.IsWellFormed());
    doc.FindElem();
    doc.IntoElem();
    ASSERT_EQ(doc.FindNode(COXMarkup::XNT_LONE_END_TAG), COXMarkup::XNT_LONE_END_TAG);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetTagName(), L"a");
    EXPECT_EQ(doc.GetDoc(), L"<r><a/><b/></r>");
    ExpectSameAsFreshParse(doc);
}

TEST(COXMarkupEdit, EditsAroundCurrentNodes) {
    COXMarkup doc(L"<r><!--c--></r>");
    doc.FindElem();
    doc.IntoElem();
    ASSERT_EQ(doc.FindNode(), COXMarkup::XNT_COMMENT);
    ASSERT_TRUE(doc.InsertElem(L"before"));
    ASSERT_EQ(doc.FindNode(COXMarkup::XNT_COMMENT), COXMarkup::XNT_COMMENT);
    ASSERT_TRUE(doc.AddElem(L"after"));
    EXPECT_EQ(doc.GetDoc(), L"<r><before/>\r\n<!--c--><after/>\r\n</r>");
    EXPECT_EQ(Tree(doc), L"r(before after)");
    ExpectSameAsFreshParse(doc);
}

}  // namespace

namespace {

// Removing the element after a "<" that stood alone glued that "<" to the text behind the
// element and made a tag the index did not know.
TEST(COXMarkupEditRegression, LoneLessThanBeforeARemovedElementBecomesText) {
    COXMarkup doc(L"<a><<g>A</a>");
    ASSERT_TRUE(doc.FindChildElem(L"g"));
    ASSERT_TRUE(doc.RemoveChildElem());
    EXPECT_EQ(doc.GetDoc(), L"<a>&lt;A</a>");
    EXPECT_EQ(doc.GetData(), L"<A");
    ExpectSameAsFreshParse(doc);

    COXMarkup node(L"<a><<!--c-->/a></a>");
    node.FindElem();
    node.IntoElem();
    ASSERT_EQ(node.FindNode(COXMarkup::XNT_COMMENT), COXMarkup::XNT_COMMENT);
    ASSERT_TRUE(node.RemoveNode());
    EXPECT_EQ(node.GetDoc(), L"<a>&lt;/a></a>");
    ExpectSameAsFreshParse(node);
}

// The end tag written when a lone start tag is split took the name only up to a "<", and so
// did not close a start tag whose name goes on with "<".
TEST(COXMarkupEditRegression, SplitEndTagClosesAnOddStartTagName) {
    COXMarkup doc(L"<A<a>");
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.AddChildElem(L"c"));
    EXPECT_EQ(doc.GetDoc(), L"<A<a>\r\n<c/>\r\n</A<a>");
    ExpectSameAsFreshParse(doc);
}

// An element appended to a text that ends inside a comment went into the comment.
TEST(COXMarkupEditRegression, AppendGoesBeforeAnUnterminatedTail) {
    COXMarkup doc(L"<r/><!-- open");
    ASSERT_TRUE(doc.AddElem(L"n"));
    EXPECT_EQ(doc.GetDoc(), L"<r/><n/>\r\n<!-- open");
    EXPECT_EQ(Tree(doc), L"r n");
    ExpectSameAsFreshParse(doc);
}

// A piece that ends inside a node would swallow the markup after it: it is refused and
// the document stays as it was.
TEST(COXMarkupEditRegression, CutOffPiecesAreRefused) {
    COXMarkup doc(L"<r><a/></r>");
    doc.FindElem();
    EXPECT_FALSE(doc.AddChildSubDoc(L"<b"));
    EXPECT_FALSE(doc.AddChildSubDoc(L"<b/><!-- x"));
    EXPECT_EQ(doc.GetError(), L"Comment at offset 4 unterminated");
    doc.IntoElem();
    doc.FindElem(L"a");
    EXPECT_FALSE(doc.SetElemContent(L"x<y"));
    EXPECT_EQ(doc.GetDoc(), L"<r><a/></r>");
    EXPECT_EQ(Tree(doc), L"r(a)");
    ExpectSameAsFreshParse(doc);
    EXPECT_TRUE(doc.AddChildSubDoc(L"<b/>"));
    EXPECT_EQ(doc.GetDoc(), L"<r><a>\r\n<b/>\r\n</a></r>");
}

// A start tag left open would take the end tag of the element around it when the text is
// read again, and an end tag that closes nothing in its piece could close an element around
// it: such lone tags are refused where that can happen.
TEST(COXMarkupEditRegression, LoneTagsThatWouldTakeAnEndTagAreRefused) {
    COXMarkup doc(L"<a><x/></a>");
    doc.FindElem();
    EXPECT_FALSE(doc.AddChildElem(L"a", L"", COXMarkup::AF_NO_END_TAG)) << "</a> would close it";
    EXPECT_FALSE(doc.AddChildSubDoc(L"<a><y/>"));
    EXPECT_FALSE(doc.AddChildSubDoc(L"<y/></a>"));
    doc.IntoElem();
    doc.FindElem(L"x");
    EXPECT_FALSE(doc.SetElemContent(L"</a>"));
    EXPECT_EQ(doc.GetDoc(), L"<a><x/></a>");
    EXPECT_EQ(Tree(doc), L"a(x)");

    // Elsewhere they go in as they are.
    EXPECT_TRUE(doc.AddChildElem(L"br", L"", COXMarkup::AF_NO_END_TAG | COXMarkup::AF_NO_BREAKS));
    EXPECT_FALSE(doc.AddChildSubDoc(L"<p>"));
    EXPECT_EQ(doc.GetDoc(), L"<a><x><br><p></x></a>");
    EXPECT_EQ(Tree(doc), L"a(x(br p))");
    ExpectSameAsFreshParse(doc);
}

// The parser kept its own markers in bits of the token flags that it seeded with the whole
// document flags, so a document made with flag 0x10000 refused every sub-document and
// content edit. Only DF_IGNORE_CASE may have an effect.
TEST(COXMarkupEditRegression, DocumentFlagsOtherThanIgnoreCaseHaveNoEffect) {
    for (int flags : {0x8000, 0x10000, 0x20000, ~static_cast<int>(COXMarkup::DF_IGNORE_CASE)}) {
        SCOPED_TRACE(flags);
        COXMarkup doc(flags);
        ASSERT_TRUE(doc.AddElem(L"r"));
        EXPECT_TRUE(doc.AddChildSubDoc(L"<a x=1></a>"));
        ASSERT_TRUE(doc.IntoElem());
        EXPECT_TRUE(doc.SetElemContent(L"<b/>"));
        EXPECT_TRUE(doc.SetAttrib(L"x", L"2"));
        EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a x=\"2\"><b/></a>\r\n</r>\r\n");
        EXPECT_EQ(doc.GetDocFlags(), flags);
        ExpectSameAsFreshParse(doc);
        EXPECT_FALSE(doc.SetDoc(L"<A></a>")) << "letter case still counts";
    }
}

// Sub-documents and content holding a lone end tag were refused whatever it could close, and
// lone start tags were refused for any end tag met in the whole parent content or document,
// even one they could never meet. Only a tag that would pair up with one around or after it
// (which would leave the index stale) is refused; the rest goes in, with a false result for
// an ill-formed piece.
TEST(COXMarkupEditRegression, LoneTagsThatCannotPairUpGoIn) {
    struct Row {
        const char* name;
        const wchar_t* text;
        std::function<bool(COXMarkup&)> edit;
        bool result;
        const wchar_t* edited;  // null: refused, the text stays
    };
    auto under = [](const wchar_t* path) {
        return [path](COXMarkup& doc) {
            for (const wchar_t* p = path; *p; ++p) {
                if (*p == '>') {
                    doc.IntoElem();
                } else if (!doc.FindElem(CString(p, 1))) {
                    return false;
                }
            }
            return true;
        };
    };
    const Row rows[] = {
        {"lone end tag closing nothing around it", L"<r/>",
         [&](COXMarkup& d) { return under(L"r")(d) && d.AddChildSubDoc(L"<a/></junk>"); }, false,
         L"<r><a/></junk></r>"},
        {"lone end tag of an ancestor", L"<r><s/></r>",
         [&](COXMarkup& d) { return under(L"r>s")(d) && d.AddChildSubDoc(L"<a/></r>"); }, false, nullptr},
        {"lone end tag of a not-ended element before the point", L"<r><n><s/></r>",
         [&](COXMarkup& d) { return under(L"r>s")(d) && d.AddSubDoc(L"</n>"); }, false, nullptr},
        {"lone end tag of a not-ended element after the point", L"<r><s/><n></r>",
         [&](COXMarkup& d) { return under(L"r>s")(d) && d.InsertSubDoc(L"</n>"); }, false,
         L"<r></n><s/><n></r>"},
        {"content: the end tags it replaces do not count", L"<a><x></x></a>",
         [&](COXMarkup& d) { return under(L"a")(d) && d.SetElemContent(L"<x>"); }, false, L"<a><x></a>"},
        {"content: the parent's end tag counts", L"<a><x></x></a>",
         [&](COXMarkup& d) { return under(L"a")(d) && d.SetElemContent(L"<a>"); }, false, nullptr},
        {"document level: nothing after the root", L"<r><a></a></r>",
         [&](COXMarkup& d) { return under(L"r")(d) && d.AddSubDoc(L"<a>"); }, false, L"<r><a></a></r><a>"},
        {"document level: end tags of later elements do not count", L"<r><a></a></r>",
         [&](COXMarkup& d) { return d.InsertSubDoc(L"<r>"); }, false, L"<r><r><a></a></r>"},
        {"document level: a lone end tag after the point", L"<r/></x>",
         [&](COXMarkup& d) { return d.InsertSubDoc(L"<x>"); }, false, nullptr},
        {"lone start tag after the last end tag of its name", L"<r><a></a><b/></r>",
         [&](COXMarkup& d) { return under(L"r>b")(d) && d.AddElem(L"a", L"", COXMarkup::AF_NO_END_TAG); },
         true, L"<r><a></a><b/><a>\r\n</r>"},
        {"lone start tag before an element of its name", L"<r><b/><a></a></r>",
         [&](COXMarkup& d) { return under(L"r>a")(d) && d.InsertElem(L"a", L"", COXMarkup::AF_NO_END_TAG); },
         true, L"<r><b/><a>\r\n<a></a></r>"},
        {"lone start tag before a lone end tag of its name", L"<r><b/></a></r>",
         [&](COXMarkup& d) { return under(L"r>b")(d) && d.InsertElem(L"a", L"", COXMarkup::AF_NO_END_TAG); },
         false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXMarkup doc(row.text);
        EXPECT_EQ(row.edit(doc), row.result);
        EXPECT_EQ(doc.GetDoc(), row.edited ? row.edited : row.text);
        ExpectSameAsFreshParse(doc);
    }
}

}  // namespace

// Edits in a document long enough that its text is held in pieces once edited away from its
// end, in orders that go back and forth, with reads in between that need the text across the
// edited places. After every step the document's index must read exactly as a fresh parse of
// the text that the same edits give when the text is taken (and joined) after each one.
class COXMarkupEditFarApart : public testing::Test {
protected:
    static constexpr int kRows = 300;

    static CString MakeText() {
        std::wstring text = L"<?xml version=\"1.0\"?>\r\n<rows>\r\n";
        for (int r = 0; r < kRows; ++r)
            text += L"<row id=\"" + std::to_wstring(r) + L"\"><a>value " + std::to_wstring(r) +
                    L"</a><b/></row>\r\n";
        text += L"</rows>\r\n";
        return CString(text.c_str());
    }

    // Main position on row r (child position none).
    static void GoToRow(COXMarkup& doc, int r) {
        doc.ResetPos();
        ASSERT_TRUE(doc.FindElem());
        ASSERT_TRUE(doc.IntoElem());
        for (int i = 0; i <= r; ++i)
            ASSERT_TRUE(doc.FindElem()) << "row " << r;
    }

    using Step = std::function<void(COXMarkup&)>;
    static Step AddChild(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.AddChildElem(L"n", L"new < " + CString(std::to_wstring(r).c_str())));
        };
    }
    static Step RemoveLastChild(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            while (doc.FindChildElem()) {
            }
            EXPECT_TRUE(doc.RemoveChildElem());
        };
    }
    static Step RemoveRow(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.RemoveElem());
        };
    }
    static Step SetAttrib(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.SetAttrib(L"mark", L"edited \"" + CString(std::to_wstring(r).c_str()) + L"\""));
        };
    }
    static Step SetChildData(int r, const wchar_t* value) {
        return [r, value](COXMarkup& doc) {
            GoToRow(doc, r);
            ASSERT_TRUE(doc.FindChildElem(L"a"));
            EXPECT_TRUE(doc.SetChildData(value));
        };
    }
    static Step AddSubDoc(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.AddSubDoc(L"<piece><p>1</p><q/></piece>"));
        };
    }
    static Step SetContent(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.SetElemContent(L"<c>new content</c><d/>"));
        };
    }
    static Step InsertComment(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            EXPECT_TRUE(doc.InsertNode(COXMarkup::XNT_COMMENT, L" before row "));
        };
    }
    static Step RemoveComment(int r) {
        return [r](COXMarkup& doc) {
            GoToRow(doc, r);
            doc.ResetMainPos();
            while (int type = doc.FindNode())
                if (type == COXMarkup::XNT_COMMENT)
                    break;
            EXPECT_EQ(doc.GetNodeType(), COXMarkup::XNT_COMMENT);
            EXPECT_TRUE(doc.RemoveNode());
        };
    }
    // Reads only: the data of a row's first child and the markup of another row.
    static Step Read(int r, int other) {
        return [r, other](COXMarkup& doc) {
            GoToRow(doc, r);
            doc.FindChildElem();
            EXPECT_FALSE(doc.GetChildData().IsEmpty());
            GoToRow(doc, other);
            EXPECT_FALSE(doc.GetSubDoc().IsEmpty());
        };
    }
};

TEST_F(COXMarkupEditFarApart, IndexAndTextMatchTheEditsWithTheTextClosedEachTime) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"add and remove at one place", {AddChild(150), RemoveLastChild(150), AddChild(150), AddChild(150)}},
        {"back and forth",
         {AddChild(250), AddChild(10), SetAttrib(150), RemoveLastChild(250), SetAttrib(0),
          RemoveLastChild(10), AddChild(299)}},
        {"rows removed from the end to the start",
         {RemoveRow(299), RemoveRow(200), RemoveRow(100), RemoveRow(0)}},
        {"rows removed from the start on", {RemoveRow(0), RemoveRow(0), RemoveRow(50), RemoveRow(51)}},
        {"data set forwards, then backwards",
         {SetChildData(0, L"x"), SetChildData(100, L"a longer value & more"), SetChildData(200, L""),
          SetChildData(201, L"y"), SetChildData(20, L"z")}},
        {"pieces and content",
         {AddSubDoc(200), SetContent(20), AddSubDoc(5), SetContent(200), RemoveRow(201)}},
        {"nodes",
         {InsertComment(150), InsertComment(3), RemoveComment(150), AddChild(149), RemoveComment(3)}},
        {"reads between edits",
         {AddChild(200), Read(3, 299), AddChild(201), Read(250, 0), RemoveLastChild(200), Read(100, 100),
          SetAttrib(201)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXMarkup edited(MakeText());  // the text is never taken between steps
        COXMarkup closed(MakeText());  // the text is taken whole after each step
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            c.steps[i](edited);
            c.steps[i](closed);
            const CString text = closed.GetDoc();
            COXMarkup fresh(text);
            EXPECT_EQ(oxmarkup_test::Nodes(edited), oxmarkup_test::Nodes(fresh));
        }
        EXPECT_EQ(edited.TakeDoc(), closed.GetDoc());
    }
}
