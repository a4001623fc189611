/*
 * Checks the exact XML that COXXMLResult builds under ROOT from record sets, single bags and a
 * database reader. In list mode a row gets its own element, named after the list with _ITEM added;
 * otherwise the fields of the first row go straight into the named element. Fills and AddRootParam
 * calls can be mixed, because a fill returns to the root when it is done, and GetDoc gives the
 * whole text.
 */
#include "OrvoCmnDll/markup/OXXMLResult.h"

#include <gtest/gtest.h>

#include "FakeDataReader.h"
#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"

namespace {

// Rows of one key each, so that the text does not depend on the bag's enumeration order.
void AddRows(COXRecordSet& set, std::initializer_list<const wchar_t*> values) {
    for (const wchar_t* value : values) {
        auto* row = new COXObject;
        // The key is lower case while the expected tags are A, so the rows also show that keys are
        // written in upper case.
        row->SetAt(L"a", value);
        set.Add(row);
    }
}

TEST(COXXMLResult, FillsFollowedByARootValue) {
    COXRecordSet rows;
    AddRows(rows, {L"1", L"x<y"});
    COXRecordSet none;
    const struct {
        const char* name;
        COXRecordSet& rows;
        int list;
        // In list mode this is the number of rows written. Otherwise it is 1 even when there was
        // no row, so a result of 1 does not prove that any data was written.
        int returned;
        const wchar_t* expected;
    } cases[] = {
        {"list", rows, 1, 2,
         L"<ROOT>\r\n<LIST>\r\n<LIST_ITEM>\r\n<A>1</A>\r\n</LIST_ITEM>\r\n<LIST_ITEM>\r\n<A>x&lt;y</A>\r\n"
         L"</LIST_ITEM>\r\n</LIST>\r\n<AFTER>z</AFTER>\r\n</ROOT>\r\n"},
        {"not a list: the first row only", rows, 0, 1,
         L"<ROOT>\r\n<LIST>\r\n<A>1</A>\r\n</LIST>\r\n<AFTER>z</AFTER>\r\n</ROOT>\r\n"},
        {"an empty list", none, 1, 0, L"<ROOT>\r\n<LIST/>\r\n<AFTER>z</AFTER>\r\n</ROOT>\r\n"},
        {"no rows, not a list", none, 0, 1, L"<ROOT>\r\n<LIST/>\r\n<AFTER>z</AFTER>\r\n</ROOT>\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXXMLResult result;
        EXPECT_EQ(result.FillWithProps(row.rows, L"LIST", row.list), row.returned);
        // The value must land beside LIST and not inside it, which shows that the fill closed its
        // element, even an empty one.
        result.AddRootParam(L"AFTER", L"z");
        EXPECT_EQ(result.GetDoc(), row.expected);
    }
}

TEST(COXXMLResult, FillsAndRootValuesInAnyOrder) {
    COXObject bag;
    // The key is put in upper case and its blank escaped, giving the tag ODD_x0020_KEY.
    bag.SetAt(L"Odd Key", L"v");
    CArray<COXObject*, COXObject*> rows;
    rows.Add(&bag);
    // A null row still writes an empty ROWS_ITEM but is not counted: the list below has two items
    // and returns 1.
    rows.Add(nullptr);
    COXXMLResult result;
    result.AddRootParam(L"FIRST", L"1");
    EXPECT_EQ(result.FillWithProp(&bag, L"BAG"), 1);
    // A null bag returns 0 and leaves no NOBAG element behind.
    EXPECT_EQ(result.FillWithProp(nullptr, L"NOBAG"), 0);
    EXPECT_EQ(result.FillWithProps(rows, L"ROWS", 1), 1);
    result.AddRootParam(L"LAST", L"");
    EXPECT_EQ(
        result.GetDoc(),
        L"<ROOT>\r\n<FIRST>1</FIRST>\r\n<BAG>\r\n<ODD_x0020_KEY>v</ODD_x0020_KEY>\r\n</BAG>\r\n<ROWS>\r\n"
        L"<ROWS_ITEM>\r\n<ODD_x0020_KEY>v</ODD_x0020_KEY>\r\n</ROWS_ITEM>\r\n<ROWS_ITEM/>\r\n</ROWS>\r\n"
        L"<LAST/>\r\n</ROOT>\r\n");
}

// One table covers mixed-case column names, a blank in a name, an ampersand in a value and an
// empty field.
FakeDataReader Table() {
    return FakeDataReader({L"id", L"Title", L"Col B"}, {{L"1", L"a & b", L""}, {L"2", L"c", L"d"}});
}

TEST(COXXMLResult, SQLReaderAsAList) {
    FakeDataReader reader = Table();
    COXXMLResult result;
    COXObject unused;
    unused.SetAt(L"TITLE", L"kept");
    EXPECT_EQ(result.FillWithSQLReader(&reader, L"ROWS", 1, &unused, &unused), 2);
    result.AddRootParam(L"AFTER", L"z");
    EXPECT_EQ(
        result.GetDoc(),
        L"<ROOT>\r\n<ROWS>\r\n<ROWS_ITEM>\r\n<ID>1</ID>\r\n<TITLE>a &amp; b</TITLE>\r\n<COL_x0020_B/>\r\n"
        L"</ROWS_ITEM>\r\n<ROWS_ITEM>\r\n<ID>2</ID>\r\n<TITLE>c</TITLE>\r\n<COL_x0020_B>d</COL_x0020_B>\r\n"
        L"</ROWS_ITEM>\r\n</ROWS>\r\n<AFTER>z</AFTER>\r\n</ROOT>\r\n");
    EXPECT_EQ(unused.GetValue(L"TITLE"), L"kept");  // the bags play no part in list mode
}

TEST(COXXMLResult, SQLReaderFirstRowWithBags) {
    FakeDataReader reader = Table();
    // Without list mode this bag receives values: its keys name the columns to copy from the row.
    // The bag called extra goes the other way, and its pairs are written after the columns.
    COXObject fromRow;
    fromRow.SetAt(L"TITLE", L"old");
    fromRow.SetAt(L"NOCOLUMN", L"old");
    COXObject extra;
    extra.SetAt(L"E", L"x");
    COXXMLResult result;
    EXPECT_EQ(result.FillWithSQLReader(&reader, L"ROW", 0, &fromRow, &extra), 1);
    EXPECT_EQ(result.GetDoc(),
              L"<ROOT>\r\n<ROW>\r\n<ID>1</ID>\r\n<TITLE>a &amp; "
              L"b</TITLE>\r\n<COL_x0020_B/>\r\n<E>x</E>\r\n</ROW>\r\n"
              L"</ROOT>\r\n");
    EXPECT_EQ(fromRow.GetValue(L"TITLE"), L"a & b");
    EXPECT_EQ(fromRow.GetValue(L"NOCOLUMN"), L"");  // what the reader answers for an unknown name
    EXPECT_EQ(fromRow.GetCount(), 2);

    FakeDataReader empty({L"id"}, {});
    COXXMLResult noRow;
    // Without a row the call still returns 1 and still writes the extra pairs, so only the column
    // elements are absent.
    EXPECT_EQ(noRow.FillWithSQLReader(&empty, L"ROW", 0, &fromRow, &extra), 1);
    EXPECT_EQ(noRow.GetDoc(), L"<ROOT>\r\n<ROW>\r\n<E>x</E>\r\n</ROW>\r\n</ROOT>\r\n");
}

// A null reader leaves no ROWS element at all, whereas an empty record set in list mode leaves an
// empty one.
TEST(COXXMLResult, NullSQLReaderWritesNothing) {
    COXXMLResult result;
    EXPECT_EQ(result.FillWithSQLReader(nullptr, L"ROWS", 1, nullptr, nullptr), 0);
    EXPECT_EQ(result.GetDoc(), L"<ROOT/>\r\n");
}

}  // namespace
