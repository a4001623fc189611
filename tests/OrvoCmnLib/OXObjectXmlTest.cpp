// The XML forms of property bags and record sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "common/AppLogCapture.h"

namespace {

// Copies the bag into a sorted list, so two bags can be compared whole without relying on the
// order in which ForEach visits the entries.
std::vector<std::pair<CString, CString>> Pairs(const COXObject& bag) {
    std::vector<std::pair<CString, CString>> pairs;
    bag.ForEach([&](const CString& key, const CString& value) { pairs.emplace_back(key, value); });
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(COXObjectXml, WritesOneElementPerKey) {
    COXObject bag;
    EXPECT_EQ(bag.ToXML(), L"");
    // A null bag gives the same empty text as a bag without entries.
    EXPECT_EQ(COXStringHelper::toString(nullptr), L"");
    // An entry with the empty key has no tag name to be written under, so it is left out, yet the
    // bag no longer counts as empty and the root element appears.
    bag.SetAt(L"", L"dropped");
    EXPECT_EQ(bag.ToXML(), L"<ROOT/>\r\n");  // a bag whose only key is empty
    bag.SetAt(L"title", L"a < b & c");
    // The key is written in upper case and the markup characters in the value are escaped.
    EXPECT_EQ(bag.ToXML(), L"<ROOT>\r\n<TITLE>a &lt; b &amp; c</TITLE>\r\n</ROOT>\r\n");
    EXPECT_EQ(COXStringHelper::toString(&bag), bag.ToXML());
}

TEST(COXObjectXml, KeysThatAreNoTagNamesRoundTrip) {
    COXObject bag;
    // Each key is stored as its own value, so swapped or wrongly decoded names show up in the
    // comparison. The last two but one differ in case only and end as one entry. Their text looks
    // like an escape for the letter A and must come back as it was, not as A.
    for (const wchar_t* key :
         {L"A B", L"A", L"1ST", L"X<Y>=\"'&/?!", L"TAB\tCR\r", L"_X0041_", L"_x0041_", L"名字"})
        bag.SetAt(key, key);
    bag.SetAt(L"EMPTY", L"");
    bag.SetAt(L"MARKUP", L"<p>text</p>");
    // Blanks at both ends belong to the value and must not be trimmed on the way back.
    bag.SetAt(L"SPACES", L"  both ends  ");
    COXObject back;
    // The check for 1 is an ASSERT because comparing the pairs says nothing once reading has
    // failed.
    ASSERT_EQ(back.FromXML(bag.ToXML()), 1);
    EXPECT_EQ(Pairs(back), Pairs(bag));
}

TEST(COXObjectXml, Reading) {
    const struct {
        const char* name;
        const wchar_t* xml;
        int returned;
        // This also shows what must not appear: element E has an attribute x and a child F, yet
        // only E itself becomes an entry.
        std::vector<std::pair<CString, CString>> bag;  // the whole bag after reading
    } cases[] = {
        {"empty text changes nothing", L"", 0, {{L"OLD", L"1"}}},
        {"not XML changes nothing", L"<ROOT><A>1</A>", 0, {{L"OLD", L"1"}}},
        {"keys the document lacks stay; case does not matter",
         L"<ROOT><a>1</a><OLD>2</OLD></ROOT>",
         1,
         {{L"A", L"1"}, {L"OLD", L"2"}}},
        {"a key twice keeps the later value",
         L"<ANY><A>1</A><A>2</A></ANY>",
         1,
         {{L"A", L"2"}, {L"OLD", L"1"}}},
        {"an element holding elements gives its inner markup",
         L"<ROOT><B>\r\n  <C>2</C> </B><D/><E x=\"1\"><F/></E><G></G></ROOT>",
         1,
         {{L"B", L"<C>2</C>"}, {L"D", L""}, {L"E", L""}, {L"G", L""}, {L"OLD", L"1"}}},
        {"escaped names",
         L"<ROOT><A_x0020_B>1</A_x0020_B><_x0031_>2</_x0031_></ROOT>",
         1,
         {{L"A B", L"1"}, {L"1", L"2"}, {L"OLD", L"1"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject bag;
        // Each row starts with one entry, so the expected bag shows whether reading merged into
        // it, overwrote it or left it alone.
        bag.SetAt(L"OLD", L"1");
        EXPECT_EQ(bag.FromXML(row.xml), row.returned);
        auto expected = row.bag;
        // Pairs returns its list sorted, so the hand-written one needs the same order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Pairs(bag), expected);
    }
}

TEST(COXObjectXml, ParseErrorsAreLoggedUnlessQuiet) {
    AppLogCapture log;
    COXObject bag;
    // With 1 as the last argument the failure is told by the return value alone; the same text
    // with 0 also writes a log line.
    EXPECT_EQ(COXStringHelper::ParseProperty(L"<A>", &bag, 1), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(COXStringHelper::ParseProperty(L"<A>", &bag, 0), 0);
    auto lines = log.Lines();
    // One line after two failed calls: the quiet one added nothing. ASSERT, because the next
    // checks read lines[0].
    ASSERT_EQ(lines.size(), 1u);
    // A result of 0 from rfind with start 0 means that the line begins with this text.
    EXPECT_EQ(lines[0].rfind("ERROR\tParse string to property error:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", raw string:<A>"), std::string::npos) << lines[0];
    EXPECT_EQ(COXStringHelper::ParseProperty(L"<A/>", nullptr, 0), 0);
}

TEST(COXObjectXml, ParseAttribute) {
    COXMarkup doc;
    ASSERT_TRUE(doc.SetDoc(L"<ROOT><ITEM id=\"7\" Name='a &amp; b'/></ROOT>"));
    ASSERT_TRUE(doc.FindChildElem(L"ITEM"));
    // ParseAttribute takes the document where it stands, so the position is moved into ITEM first.
    doc.IntoElem();
    COXObject bag;
    EXPECT_EQ(COXStringHelper::ParseAttribute(doc, bag), 1);
    EXPECT_EQ(bag.GetValue(L"ID"), L"7");
    // Names are folded to upper case, either kind of quote is accepted and the entity is decoded.
    EXPECT_EQ(bag.GetValue(L"NAME"), L"a & b");
}

void AddColumn(COXRecordSet& set, const wchar_t* name, int type) {
    COXField field;
    field.SetFieldName(name);
    field.SetFieldType(type);
    set.GetFields()->Add(field);
}

TEST(COXRecordSetXml, EmptySet) {
    COXRecordSet set;
    // Both lists are written even when they are empty, while the form with rows only gives no text
    // at all.
    EXPECT_EQ(set.ToXML(), L"<ROOT>\r\n<FIELD/>\r\n<RECORD/>\r\n</ROOT>\r\n");
    EXPECT_EQ(set.RecordsToXML(), L"");
}

TEST(COXRecordSetXml, FullFormRoundTrip) {
    COXRecordSet set;
    AddColumn(set, L"Title", 202);
    AddColumn(set, L"Col B", 3);
    for (int i = 0; i < 3; ++i) {
        auto* row = new COXObject;
        // The value carries markup characters and the second column name a blank, so the round
        // trip passes through the escaping of values and of names.
        row->SetParamValue(L"Title", CString(FormatText(L"t%d <&>", i)));
        row->SetParamValue(L"Col B", i);
        // The set takes over the row and deletes it later, so nothing is freed here.
        set.Add(row);
    }
    CString xml = set.ToXML();
    EXPECT_NE(xml.Find(L"<FIELD>\r\n<FIELD_ITEM>\r\n"), -1);
    EXPECT_NE(xml.Find(L"<RECORD>\r\n<RECORD_ITEM>\r\n"), -1);

    COXRecordSet back;
    back.Add(new COXObject);  // replaced
    // On success the error text is not written, which the preset value makes visible.
    CString error = L"untouched";
    ASSERT_EQ(back.InitFromXML(xml, &error), 1);
    EXPECT_EQ(error, L"untouched");
    ASSERT_EQ(back.GetFieldsCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Pairs(back.GetFields()->GetAt(i)), Pairs(set.GetFields()->GetAt(i)));
    // Column names are values of the field's bag, not keys, so they keep their case.
    EXPECT_STREQ(back.GetFields()->GetAt(1).GetFieldName(), L"Col B");
    EXPECT_EQ(back.GetFields()->GetAt(1).GetFieldType(), 3);
    ASSERT_EQ(back.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pairs(*back.GetAt(i)), Pairs(*set.GetAt(i)));
    // Reading leaves the first row current; its second column holds the 0 written for i = 0.
    EXPECT_EQ(back.GetFieldValue(1), L"0");  // row 0 current

    COXRecordSet rows;
    // Rows can be read without any column being defined: this set has no fields.
    ASSERT_EQ(rows.RecordsFormXML(set.RecordsToXML()), 1);
    ASSERT_EQ(rows.GetCount(), 3);
    EXPECT_EQ(Pairs(*rows.GetAt(2)), Pairs(*set.GetAt(2)));
    EXPECT_EQ(set.RecordsToXML().Find(L"<FIELD"), -1);
}

// The record set writes its text itself; it must be the document COXXMLResult builds of the same lists.
TEST(COXRecordSetXml, WritesTheTextTheResultDocumentBuilds) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<CString, CString>>>
            rows;  // an empty pair list: a row without pairs
        bool nullRow;
    };
    // The length is given because a literal read up to its first zero would end after the a.
    const CString nul(std::wstring(L"a\0b", 3));
    const Case cases[] = {
        {"no rows", {}, false},
        {"plain", {{{L"TITLE", L"t"}, {L"BODY", L"b"}}, {{L"TITLE", L"u"}}}, false},
        {"escapes", {{{L"T", L"a < b && c > d \"q\" 'a' &amp;"}}}, false},
        {"empty values and keys", {{{L"A", L""}, {L"", L"lost"}, {L"B", L"x"}}, {{L"", L"only"}}, {}}, false},
        {"keys that are no tag names",
         {{{L"Col B", L"1"}, {L"1st", L"2"}, {L"a&b", L"3"}, {L"_x0041_", L"4"}}},
         false},
        {"wide text and a zero", {{{L"T", L"标题 «x» 😀"}, {L"N", nul}}}, false},
        {"escapes at both ends and side by side, a zero after one, a zero first",
         {{{L"T", L"<<&>>"},
           {L"N", CString(std::wstring(L"x&\0<", 4))},
           {L"Z", CString(std::wstring(L"\0a", 2))}}},
         false},
        // the tag of a key is kept from the row before only for the same key
        {"rows with other keys",
         {{{L"A", L"1"}, {L"B", L"2"}},
          {{L"Col B", L"3"}},
          {{L"A", L"4"}, {L"1st", L"5"}, {L"B", L"6"}},
          {{L"B", L"7"}}},
         false},
        {"a value of several MB", {{{L"BIG", L"<" + CString(std::wstring(1200000, L'x')) + L"&"}}}, false},
        {"a null row", {{{L"A", L"1"}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXRecordSet set;
        AddColumn(set, L"TITLE", 202);
        AddColumn(set, L"Col B", 3);
        for (const auto& pairs : c.rows) {
            auto* row = new COXObject;
            for (const auto& [key, value] : pairs)
                row->SetAt(key, value);
            set.Add(row);
        }
        if (c.nullRow)
            set.Add(nullptr);
        // Holds pointers to the fields inside the set, because FillWithProps takes a list of bags;
        // the set has to stay unchanged while they are used.
        CArray<COXObject*, COXObject*> fields;
        for (COXField& field : *set.GetFields())
            fields.Add(&field);
        COXXMLResult full;
        // The order matters for the comparison: the set writes its FIELD list before its RECORD
        // list.
        full.FillWithProps(fields, L"FIELD", 1);
        full.FillWithProps(set, L"RECORD", 1);
        const CString xml = set.ToXML();
        EXPECT_EQ(xml, full.TakeDoc());
        // Measured before it is written: text that has to grow copies all of itself again.
        EXPECT_EQ(xml.str().capacity(), xml.str().size());
        COXXMLResult records;
        records.FillWithProps(set, L"RECORD", 1);
        // A set without rows gives empty text here, so the result document is not consulted in
        // that case.
        EXPECT_EQ(set.RecordsToXML(), set.GetCount() ? records.TakeDoc() : CString());
        if (c.nullRow)
            set.RemoveAt(set.GetCount() - 1);  // the set deletes its rows
    }
}

TEST(COXRecordSetXml, InitFromTextThatIsNotXml) {
    COXRecordSet set;
    AddColumn(set, L"A", 1);
    // Gives the set a row and a column to lose: a failed read is expected to empty both rather
    // than keep the old content.
    set.AddRecord(L"<ROOT><A>1</A></ROOT>");
    CString error;
    EXPECT_EQ(set.InitFromXML(L"<ROOT><FIELD></ROOT>", &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.GetFieldsCount(), 0);
    // The error pointer may be null, and empty text counts as a failure too.
    EXPECT_EQ(set.InitFromXML(L"", nullptr), 0);
}

TEST(COXRecordSetXml, MissingListsGiveNothing) {
    COXRecordSet set;
    // The rows are found although there is no FIELD list; the absent list is not an error and just
    // leaves no columns.
    ASSERT_EQ(set.InitFromXML(L"<ROOT><RECORD><R><A>1</A></R></RECORD></ROOT>", nullptr), 1);
    EXPECT_EQ(set.GetFieldsCount(), 0);
    ASSERT_EQ(set.GetCount(), 1);  // item elements of any name
    // Reads into the same set again. The row from the first document must go even though this one
    // has no RECORD list.
    ASSERT_EQ(set.InitFromXML(L"<ROOT><FIELD><F><FIELDNAME>A</FIELDNAME></F></FIELD></ROOT>", nullptr), 1);
    EXPECT_EQ(set.GetFieldsCount(), 1);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(COXRecordSetXml, AddRecord) {
    AppLogCapture log;
    COXRecordSet set;
    // The return value is the index of the new row, so 0 here means success on an empty set.
    EXPECT_EQ(set.AddRecord(L"<ROOT><A_x0020_B>1</A_x0020_B></ROOT>"), 0);
    EXPECT_EQ(set.GetAt(0)->GetValue(L"A B"), L"1");
    EXPECT_EQ(set.AddRecord(L"not xml"), 1);  // a parse error still appends an empty row
    EXPECT_EQ(set.GetAt(1)->GetCount(), 0);
    // The one line belongs to the text that was not XML; the well-formed record logged nothing.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(set.AddRecord(nullptr), 2);
}

TEST(COXRecordSetXml, RecordsFormXML) {
    COXRecordSet set;
    AddColumn(set, L"A", 1);
    set.AddRecord(L"<ROOT><A>old</A></ROOT>");
    // Empty and null text are refused before the old rows are touched, unlike text that is present
    // but unusable, which clears them below.
    EXPECT_EQ(set.RecordsFormXML(L""), 0);
    EXPECT_EQ(set.RecordsFormXML(nullptr), 0);
    ASSERT_EQ(set.GetCount(), 1);  // rows kept

    // Text that is not well-formed gives the rows that can still be made out; columns stay.
    EXPECT_EQ(set.RecordsFormXML(L"<ROOT><RECORD><I><A>1</A></I><I><A>2</A></I></RECORD><X></ROOT>"), 1);
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetAt(1)->GetValue(L"A"), L"2");
    EXPECT_EQ(set.GetFieldsCount(), 1);

    // Text without any markup counts as read and yields no rows, so the two rows from before are
    // dropped.
    EXPECT_EQ(set.RecordsFormXML(L"no markup"), 1);
    EXPECT_EQ(set.GetCount(), 0);
}

}  // namespace
