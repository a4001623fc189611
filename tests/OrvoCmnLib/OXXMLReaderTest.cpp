// The two row readers: rows of a list element of an XML document, and rows of a database reader.
#include "OrvoCmnDll/markup/OXXMLReader.h"

#include <gtest/gtest.h>

#include "FakeDataReader.h"
#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXDbReader.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

namespace {

const wchar_t kDoc[] =
    L"<ROOT>\r\n<BEFORE/>\r\n<EMPTY/>\r\n"
    L"<LIST>\r\n<LIST_ITEM><A>1</A><B>12abc</B></LIST_ITEM>\r\n<ROW><A>2</A><B/></ROW>\r\n"
    L"<LIST_ITEM><A>3</A><A_x0020_B>spaced</A_x0020_B></LIST_ITEM>\r\n</LIST>\r\n"
    L"<ONE><A>x</A><B>2.5</B></ONE>\r\n<AFTER/>\r\n</ROOT>\r\n";

// The values of field A of every row, walked with End and MoveNext.
CString Walk(IReader& reader) {
    CString seen;
    for (; !reader.End(); reader.MoveNext())
        seen += reader.GetStringValue(L"A") + L";";
    return seen;
}

class COXXMLReaderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.SetDoc(kDoc)); }
    COXMarkup doc;
};

TEST_F(COXXMLReaderTest, ListRowsOfAnyNameThenResetStartsAgain) {
    COXXMLReader reader(&doc, L"LIST", 1);
    EXPECT_EQ(Walk(reader), L"1;2;3;");
    EXPECT_EQ(reader.MoveNext(), 0);
    EXPECT_EQ(reader.GetStringValue(L"A"), L"");
    reader.Reset();
    EXPECT_EQ(reader.End(), 0);
    EXPECT_EQ(reader.GetStringValue(L"A"), L"1");
}

// A reader looks for its list under the document's main element, so readers of one document
// are opened one after the other (or one inside another's row), never side by side.
TEST_F(COXXMLReaderTest, TypedValues) {
    {
        COXXMLReader reader(&doc, L"LIST", 1);
        EXPECT_EQ(reader.GetIntValue(L"B"), 12);  // leading digits of 12abc
        reader.MoveNext();
        EXPECT_EQ(reader.GetIntValue(L"B"), 0);  // an empty field
        EXPECT_EQ(reader.GetBoolValue(L"MISSING"), 0);
    }
    COXXMLReader one(&doc, L"ONE", 0);
    EXPECT_DOUBLE_EQ(one.GetDoubleValue(L"B"), 2.5);
    EXPECT_EQ(one.GetFloatValue(L"B"), 0.0f);  // the same field a second time is not found
}

TEST_F(COXXMLReaderTest, FieldLookupsContinueAfterTheLastFound) {
    {
        COXXMLReader inOrder(&doc, L"LIST", 1);
        EXPECT_EQ(inOrder.GetStringValue(L"A"), L"1");
        EXPECT_EQ(inOrder.GetStringValue(L"B"), L"12abc");
    }

    COXXMLReader reversed(&doc, L"LIST", 1);
    EXPECT_EQ(reversed.GetStringValue(L"B"), L"12abc");
    EXPECT_EQ(reversed.GetStringValue(L"A"), L"");
}

TEST_F(COXXMLReaderTest, WithoutListModeTheListElementIsTheRow) {
    COXXMLReader reader(&doc, L"ONE", 0);
    EXPECT_EQ(reader.End(), 0);
    EXPECT_EQ(reader.GetStringValue(L"A"), L"x");  // the first field is found too
    EXPECT_EQ(reader.MoveNext(), 0);
    EXPECT_EQ(reader.End(), 0);
    COXObject bag;
    reader.FillToPropertys(&bag);
    EXPECT_EQ(bag.GetCount(), 2);
    EXPECT_EQ(bag.GetValue(L"B"), L"2.5");
}

TEST_F(COXXMLReaderTest, WithoutListModeAnEmptyElementIsNoRow) {
    COXXMLReader empty(&doc, L"EMPTY", 0);
    EXPECT_NE(empty.End(), 0);
}

TEST_F(COXXMLReaderTest, EscapedKeys) {
    COXXMLReader reader(&doc, L"LIST", 1);
    reader.MoveNext();
    reader.MoveNext();
    COXObject bag;
    reader.FillToPropertys(&bag);
    EXPECT_EQ(bag.GetValue(L"A B"), L"spaced");
    reader.Reset();
    reader.MoveNext();
    reader.MoveNext();
    EXPECT_EQ(reader.GetStringValue(L"A B"), L"spaced");
}

TEST_F(COXXMLReaderTest, NoRows) {
    const struct {
        const char* name;
        const wchar_t* list;
        int listMode;
    } cases[] = {
        {"an empty list element", L"EMPTY", 1},
        {"a missing list element", L"NOSUCH", 1},
        {"a missing element, not a list", L"NOSUCH", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXXMLReader reader(&doc, row.list, row.listMode);
        EXPECT_NE(reader.End(), 0);
        EXPECT_EQ(reader.MoveNext(), 0);
        EXPECT_EQ(reader.GetStringValue(L"A"), L"");
        EXPECT_EQ(reader.GetIntValue(L"A"), 0);
        reader.Reset();
        EXPECT_NE(reader.End(), 0);
        COXObject bag;
        bag.SetAt(L"OLD", L"1");
        reader.FillToPropertys(&bag);
        EXPECT_EQ(bag.GetCount(), 0);  // emptied, unlike the database reader
    }
    COXXMLReader none(nullptr, L"LIST", 1);
    EXPECT_NE(none.End(), 0);
    EXPECT_EQ(none.InitFromXMLNode(nullptr, L"LIST"), 0);
}

TEST_F(COXXMLReaderTest, CallersPositionComesBack) {
    const struct {
        const char* name;
        const wchar_t* list;
        int listMode;
    } cases[] = {
        {"an empty list element", L"EMPTY", 1},
        {"a list read to its end", L"LIST", 1},
        {"one row", L"ONE", 0},
        {"a missing list element", L"NOSUCH", 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        doc.ResetPos();
        ASSERT_TRUE(doc.FindChildElem(L"BEFORE"));
        {
            auto* reader = new COXXMLReader(&doc, row.list, row.listMode);
            if (row.listMode)
                Walk(*reader);  // without list mode the one row never ends
            else
                reader->GetStringValue(L"A");
            COXObject bag;
            reader->FillToPropertys(&bag);
            reader->Release();
        }
        EXPECT_EQ(doc.GetTagName(), L"ROOT");
        EXPECT_EQ(doc.GetChildTagName(), L"BEFORE");
        ASSERT_TRUE(doc.FindChildElem());
        EXPECT_EQ(doc.GetChildTagName(), L"EMPTY");
    }
}

TEST_F(COXXMLReaderTest, ReadersOneInsideAnother) {
    COXXMLReader outer(&doc, L"LIST", 1);
    {
        // A second reader opened at the outer one's row: the row's own children as its list.
        COXXMLReader inner(&doc, L"B", 0);
        EXPECT_NE(inner.End(), 0);  // B of the first row holds no elements
    }
    EXPECT_EQ(outer.GetStringValue(L"A"), L"1");
    outer.MoveNext();
    EXPECT_EQ(outer.GetStringValue(L"A"), L"2");
}

FakeDataReader Table() {
    return FakeDataReader({L"id", L"Num"}, {{L"1", L"12abc"}, {L"2", L""}, {L"3", L"2.5"}});
}

TEST(COXDbReader, WalksRows) {
    FakeDataReader data = Table();
    COXDbReader reader;
    EXPECT_NE(reader.End(), 0);
    EXPECT_EQ(reader.InitFromDB(&data), 1);
    CString seen;
    for (; !reader.End(); reader.MoveNext())
        seen += reader.GetStringValue(L"ID") + L";";
    EXPECT_EQ(seen, L"1;2;3;");
    reader.Reset();  // cannot go back
    EXPECT_NE(reader.End(), 0);
    EXPECT_EQ(reader.GetStringValue(L"ID"), L"");
}

TEST(COXDbReader, Values) {
    FakeDataReader data = Table();
    COXDbReader reader;
    reader.InitFromDB(&data);
    EXPECT_EQ(reader.GetIntValue(L"num"), 12);
    EXPECT_EQ(reader.GetIntValue(L"num"), 12);  // a database row reads any field again
    COXObject bag;
    bag.SetAt(L"OLD", L"x");
    reader.FillToPropertys(&bag);
    EXPECT_EQ(bag.GetCount(), 2);
    EXPECT_EQ(bag.GetValue(L"ID"), L"1");
    EXPECT_EQ(bag.GetValue(L"NUM"), L"12abc");
    reader.MoveNext();
    EXPECT_EQ(reader.GetBoolValue(L"num"), 0);
    reader.MoveNext();
    EXPECT_DOUBLE_EQ(reader.GetDoubleValue(L"num"), 2.5);
    EXPECT_FLOAT_EQ(reader.GetFloatValue(L"num"), 2.5f);
    EXPECT_EQ(reader.MoveNext(), 0);
    EXPECT_EQ(reader.GetIntValue(L"num"), 0);
    reader.FillToPropertys(&bag);
    EXPECT_EQ(bag.GetValue(L"ID"), L"1");  // at the end the bag keeps its pairs
}

TEST(COXDbReader, NoRows) {
    FakeDataReader data({L"id"}, {});
    COXDbReader* reader = new COXDbReader;
    EXPECT_EQ(reader->InitFromDB(&data), 1);
    EXPECT_NE(reader->End(), 0);
    COXObject bag;
    bag.SetAt(L"OLD", L"x");
    reader->FillToPropertys(&bag);
    EXPECT_EQ(bag.GetValue(L"OLD"), L"x");
    EXPECT_EQ(reader->InitFromDB(nullptr), 0);
    EXPECT_EQ(reader->MoveNext(), 0);
    EXPECT_EQ(reader->GetStringValue(L"ID"), L"");
    reader->Release();
}

}  // namespace
