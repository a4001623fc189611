/*
 * Checks the record set as an owning array of rows, as a cursor over them and as a list of
 * columns, together with the field description and the array of string arrays. Most cursor tests
 * load rows from XML and then read them through the current row. A successful load puts the cursor
 * on row 0 if there is one; moving past the last row or failing to parse leaves nothing current,
 * and reads then give an empty string. Rows and columns are cleared separately.
 */
#include "OrvoCmnDll/foundation/OXRecordSet.h"

#include <gtest/gtest.h>

namespace {

// Counts live rows, to check who deletes them.
int g_liveRows = 0;
// The set deletes rows through a base class pointer; the overriding destructor is what lets the
// count go down.
class CountedRow : public COXObject {
public:
    CountedRow() { ++g_liveRows; }
    ~CountedRow() override { --g_liveRows; }
};

// Refills the rows through the rows-only XML form, one key NAME per row.
class RefilledSet : public COXRecordSet {
public:
    // Names are placed in the XML without escaping, so they must not contain markup. An empty list
    // still makes a valid document with no rows. A failed ASSERT leaves only this method, and the
    // calling test goes on.
    void Refill(std::initializer_list<const wchar_t*> names) {
        CString xml = L"<ROOT><RECORD>";
        for (const wchar_t* name : names)
            xml += CString(L"<RECORD_ITEM><NAME>") + name + L"</NAME></RECORD_ITEM>";
        xml += L"</RECORD></ROOT>";
        ASSERT_EQ(RecordsFormXML(xml), 1);
    }
};

TEST(COXRecordSet, OwnsRowsAddedThroughTheArray) {
    g_liveRows = 0;
    {
        COXRecordSet set;
        set.Add(new CountedRow);
        set.InsertAt(0, new CountedRow);
        // The first two rows stand at 0 and 1, so growing to index 3 gives a count of 4 with only
        // 3 live objects. RemoveAll must therefore accept a null row.
        set.SetAtGrow(3, new CountedRow);  // leaves a null row at 2
        EXPECT_EQ(set.GetCount(), 4);
        EXPECT_EQ(g_liveRows, 3);
        set.RemoveAll();
        EXPECT_EQ(g_liveRows, 0);
        EXPECT_EQ(set.GetRecordCount(), 0);
        // This row is left in place on purpose: the end of the scope checks that the destructor
        // deletes rows too.
        set.Add(new CountedRow);
    }
    EXPECT_EQ(g_liveRows, 0);
}

TEST(COXRecordSet, BadRowIndexRaisesInvalidArgument) {
    COXRecordSet set;
    set.Add(new COXObject);
    // Valid indexes run from 0 to the count less one, so the count itself is already refused.
    EXPECT_THROW(set.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(set.GetAt(set.GetCount()), CInvalidArgException);
    EXPECT_NE(set.GetAt(0), nullptr);
}

TEST(COXRecordSet, CursorWalk) {
    RefilledSet set;
    EXPECT_NE(set.IsEOF(), 0);  // nothing current after construction
    EXPECT_EQ(set.GetFieldValue(L"name"), L"");

    set.Refill({L"a", L"b", L"c"});
    CString seen;
    // The row is read before the cursor moves, because a load already stands on row 0; moving
    // first would lose a.
    while (!set.IsEOF()) {
        seen += set.GetFieldValue(L"NAME");
        set.NextRecord();
    }
    EXPECT_EQ(seen, L"abc");
    EXPECT_EQ(set.NextRecord(), 0);

    set.Refill({});
    EXPECT_NE(set.IsEOF(), 0);
}

TEST(COXRecordSet, CursorAfterInitFromXML) {
    COXRecordSet set;
    ASSERT_EQ(
        set.InitFromXML(L"<ROOT><FIELD/><RECORD><RECORD_ITEM><NAME>a</NAME></RECORD_ITEM></RECORD></ROOT>",
                        nullptr),
        1);
    EXPECT_EQ(set.IsEOF(), 0);  // row 0 current
    EXPECT_EQ(set.GetFieldValue(L"NAME"), L"a");
    // With a single row the move returns 0 and also ends the walk.
    EXPECT_EQ(set.NextRecord(), 0);
    EXPECT_NE(set.IsEOF(), 0);

    // A document without rows still loads with result 1, so callers must test IsEOF and not rely
    // on the result alone.
    ASSERT_EQ(set.InitFromXML(L"<ROOT><RECORD/></ROOT>", nullptr), 1);
    EXPECT_NE(set.IsEOF(), 0);
    ASSERT_EQ(set.InitFromXML(L"<ROOT><RECORD><RECORD_ITEM/><RECORD_ITEM/></RECORD></ROOT>", nullptr), 1);
    EXPECT_EQ(set.NextRecord(), 1);
    EXPECT_EQ(set.InitFromXML(L"<broken", nullptr), 0);  // a failed load leaves nothing current
    EXPECT_NE(set.IsEOF(), 0);
    EXPECT_EQ(set.GetFieldValue(L"NAME"), L"");
}

TEST(COXRecordSet, CursorAfterRecordsFormXMLStartsAgainAtRowZero) {
    RefilledSet set;
    set.Refill({L"a", L"b"});
    EXPECT_EQ(set.NextRecord(), 1);
    // The failed move leaves the cursor past the end; the next refill must bring it back to 0 or c
    // would not be found.
    EXPECT_EQ(set.NextRecord(), 0);
    set.Refill({L"c"});
    EXPECT_EQ(set.IsEOF(), 0);
    EXPECT_EQ(set.GetFieldValue(L"NAME"), L"c");
    EXPECT_EQ(set.RecordsFormXML(L""), 0);  // refused: the cursor stays
    EXPECT_EQ(set.GetFieldValue(L"NAME"), L"c");
}

TEST(COXRecordSet, RowsAddedDirectlyHaveNoCurrentRowUntilRefilled) {
    COXRecordSet set;
    set.Add(new COXObject);
    EXPECT_NE(set.IsEOF(), 0);
    EXPECT_EQ(set.NextRecord(), 0);  // the cursor stays at 0 with a single row
    set.Add(new COXObject);
    EXPECT_EQ(set.NextRecord(), 1);  // row 1 becomes current
    EXPECT_EQ(set.IsEOF(), 0);
}

TEST(COXRecordSet, FieldValueOfAMissingNameAddsItToTheRow) {
    RefilledSet set;
    set.Refill({L"a"});
    // Reading is not free of effects: the missing name is stored in the row with an empty value,
    // under its upper-case form, as the lookup of X shows.
    EXPECT_EQ(set.GetFieldValue(L"x"), L"");
    CString value;
    EXPECT_NE(set.GetAt(0)->Lookup(L"X", value), 0);
    EXPECT_EQ(value, L"");
}

TEST(COXRecordSet, Columns) {
    RefilledSet set;
    set.Refill({L"row"});
    COXField field;
    field.SetFieldName(L"name");
    field.SetFieldType(3);
    // GetFields gives access to the set's own column list, so the added column counts at once. A
    // read by column index takes the column's name and looks it up in the current row: index 0
    // gives name, which gives row.
    set.GetFields()->Add(field);
    EXPECT_EQ(set.GetFieldsCount(), 1);
    EXPECT_EQ(set.GetFieldName(0), L"name");
    EXPECT_EQ(set.GetFieldName(1), L"");
    EXPECT_EQ(set.GetFieldValue(0), L"row");
    EXPECT_EQ(set.GetFieldValue(7), L"");
    EXPECT_EQ(set.GetAt(0)->GetCount(), 1);  // a bad column index leaves the row alone
    set.RemoveAll();
    EXPECT_EQ(set.GetFieldsCount(), 1);  // columns stay
    set.RemoveAllFields();
    EXPECT_EQ(set.GetFieldsCount(), 0);
}

TEST(COXField, KeepsItsDescriptionAsUpperCaseKeys) {
    COXField field;
    field.SetFieldName(L"Title");
    field.SetFieldType(202);
    field.SetFieldSize(255);
    field.SetNotNullFlag(1);
    field.SetPrimaryFlag(0);
    field.SetDefault(L"none");
    COXField copy = field;
    EXPECT_STREQ(copy.GetFieldName(), L"Title");
    EXPECT_EQ(copy.GetFieldType(), 202);
    EXPECT_EQ(copy.GetFieldSize(), 255);
    EXPECT_EQ(copy.GetNotNullFlag(), 1);
    EXPECT_EQ(copy.GetPrimaryFlag(), 0);
    EXPECT_STREQ(copy.GetDefault(), L"none");
    for (const wchar_t* key :
         {L"FIELDNAME", L"FIELDTYPE", L"FIELDSIZE", L"NOTNULLFLAG", L"PRIMARYFLAG", L"DEFAULT"}) {
        CString value;
        EXPECT_NE(copy.Lookup(key, value), 0) << CString(key).ToUtf8().GetString();
    }
    COXField empty;
    EXPECT_EQ(empty.GetFieldSize(), 0);
    EXPECT_EQ(empty.GetValue(L"FIELDSIZE"), L"0");  // read with a default, stored
}

TEST(CStringArrayArray, DeletesItsArrays) {
    CStringArrayArray table;
    for (int i = 0; i < 3; ++i) {
        auto* row = new CStringArray;
        row->Add(L"cell");
        table.Add(row);
    }
    // The table holds pointers and owns them, so RemoveAll must delete the inner arrays as well as
    // empty the table.
    table.RemoveAll();
    EXPECT_EQ(table.GetSize(), 0);
    table.Add(new CStringArray);  // freed by the destructor; the leak check of the asan build sees it
}

}  // namespace
