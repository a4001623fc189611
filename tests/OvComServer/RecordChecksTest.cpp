// Field values of new records and the record checks of the SQL service.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

// Runs the SQL service's steps that complete and check a record: automatic values, code and date
// texts, not-null and duplicate checks, and display texts for reference fields. News registers the
// template in the shared metadata, and the resource object it returns goes to the service together
// with a record built by Row. The service writes a value or answers with a flag and an error text,
// which the tests compare. Tests that look at stored rows create the table with NewsTable first,
// because the template only describes its columns. Each test runs once per database engine.
class RecordChecksTest : public RecordWorld {
protected:
    // NEWS (10): NEWSID key, TITLE (标题, not null, duplicate check), AUTHOR, and the fields given.
    IResObject* News(std::vector<COXObject> more = {}) {
        // Field takes a number, a name, a type and a length, then extra dictionary columns. In
        // these tests type 0 is used for text, 1 for dates and 2 for integers.
        std::vector<COXObject> fields = {
            Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"IsNotNull", L"1"}}),
            Field(2, L"TITLE", 0, 100,
                  {{L"FieldChnName", L"标题"}, {L"IsNotNull", L"1"}, {L"ChkExistFlag", L"1"}}),
            Field(3, L"AUTHOR", 0, 50, {{L"FieldChnName", L"作者"}})};
        // Added fields come after the three fixed ones and nothing looks for equal names, so a
        // caller that passes NEWSID again gets two entries of that name.
        for (COXObject& field : more)
            fields.push_back(field);
        // Every call registers under id 10. Tests use the object returned by their latest call,
        // while the checks that take a resource id find the template by that 10.
        return metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS"),
                                    DictRow(L"NEWS", L"NEWSID", L"TITLE"), fields);
    }
    // The columns must cover the fields that the service queries. PRICE is in the table from the
    // start, but belongs to the template only when a test passes it to News.
    void NewsTable() {
        Exec(
            L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), AUTHOR VARCHAR(50), "
            L"PRICE INT)");
    }
};

TEST_P(RecordChecksTest, AutomaticValuesByMethod) {
    NewsTable();
    // The highest stored key is 41, so the new id expected from method 2 is 42.
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (41, 'older')");
    Exec(L"CREATE TABLE LOOKUP (NAME VARCHAR(50), CODE VARCHAR(20))");
    // The two names differ from the quote on. A lookup that broke off at the quote in o'brien
    // would find 'o' and give WRONG instead of OB-1.
    Exec(L"INSERT INTO LOOKUP (NAME, CODE) VALUES ('o''brien', 'OB-1'), ('o', 'WRONG')");
    struct Case {
        const char* name;
        COXObject field;  // named AUTOV
        CString given;
        CString expected;
    };
    // Builds the field under test: the given columns plus the method number, stored as text like
    // the other dictionary values.
    auto method = [](int number, std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
        COXObject field = Field(9, L"AUTOV", 0, 50, more);
        field.SetAt(L"AutoValueMethod", COXStringHelper::toString(number));
        return field;
    };
    // Methods 3 and 4 start from a value the caller gave, to show which one keeps it. The others
    // start from an empty value. In method 5 the macro stands inside SQL quotes, yet the value
    // with its own quote must still match the stored name.
    std::vector<Case> cases = {
        {"3 keeps the caller's value", method(3), L"mine", L"mine"},
        {"4 overwrites the caller's value", method(4, {{L"AutoCodeTempl", L"C-%Y"}}), L"mine", L"C-2012"},
        {"1 gives the default", method(1, {{L"DefaultValue", L"dflt"}}), L"", L"dflt"},
        {"7 copies a field", method(7, {{L"RefFieldName", L"AUTHOR"}}), L"", L"o'brien"},
        {"2 gives a new id", method(2, {{L"FieldName", L"NEWSID"}}), L"", L"42"},
        {"5 runs its SQL with a bound record value",
         method(5, {{L"FieldAutoSQL", L" SELECT CODE AS AUTOV FROM LOOKUP WHERE NAME='@AUTHOR@' "}}), L"",
         L"OB-1"},
        {"6 gives nothing", method(6), L"", L""},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        IResObject* res = News({row.field});
        // The name is read back from the field because the case for method 2 replaces AUTOV with
        // NEWSID. The given value and the result must both use the name that the field really has.
        CString name = row.field.GetValue(L"FieldName");
        COXObject record = Row({{L"AUTHOR", L"o'brien"}, {name, row.given}});
        CString error;
        ASSERT_TRUE(service.MakeAutoValues(res, &record, &error)) << Utf8(error);
        EXPECT_EQ(record.GetValue(name), row.expected);
    }
}

TEST_P(RecordChecksTest, NewIdThatCannotBeHadFailsInsteadOfWritingMinusOne) {
    // Method 2 needs this table to hand out an id, so dropping it makes the request fail.
    Exec(L"DROP TABLE SYSDBFLOWID");
    IResObject* res = News({Field(9, L"SEQ", 2, 0, {{L"AutoValueMethod", L"2"}})});
    COXObject record = Row({{L"TITLE", L"t"}});
    CString error;
    EXPECT_FALSE(service.MakeAutoValues(res, &record, &error));
    EXPECT_FALSE(error.IsEmpty());
    // The failure must leave no number behind: a -1 kept in SEQ could later be stored as if it
    // were a real id.
    EXPECT_EQ(record.GetValue(L"SEQ"), L"");
}

TEST_P(RecordChecksTest, TemplateWithoutFieldsHasNoDictionary) {
    // The template is registered and has a dictionary row, but its field list is empty. Both calls
    // below must refuse that instead of treating it as a record with nothing to fill.
    IResObject* res =
        metadata.AddTemplate(TemplateRow(11, L"BARE", L"空", L"BARE"), DictRow(L"BARE", L"ID"), {});
    COXObject record = Row({{L"A", L"1"}});
    CString error;
    EXPECT_FALSE(service.MakeAutoValues(res, &record, &error));
    EXPECT_EQ(error, L"资源未定义数据字典");
    EXPECT_FALSE(service.FillNewRecordRefTexts(res, &record, &error));
}

TEST_P(RecordChecksTest, CodeValues) {
    IResObject* res = News();
    // Registers the template afresh with a CODE field holding the given text, then makes its code.
    // It assigns the outer res, so field comes from the newest registration and not from an
    // earlier one.
    auto code = [&](const wchar_t* templ, COXObject record) {
        COXObject row = Field(9, L"CODE", 0, 50, {{L"AutoCodeTempl", templ}, {L"FieldChnName", L"编码"}});
        res = News({row});
        CString value, error;
        ISysTableField* field = res->GetTableFields()->GetFieldByName(L"CODE");
        EXPECT_TRUE(service.MakeCodeValue(res, field, &record, &value, &error)) << Utf8(error);
        return value;
    };
    // A second of its own for each engine's run, so the sequence starts at 01.
    clock.Set(UtcTime(2012, 3, 2, 14, 3, GetParam() == Engine::SQLite ? 7 : 8));
    CString second = GetParam() == Engine::SQLite ? L"20120302140307" : L"20120302140308";
    // The sequence block becomes the clock's second as 14 digits plus a two-digit count. At
    // 14:03:07 the first code is NEWS2012, then 20120302140307, then 01. The next call within that
    // second gets 02, and the lower-case spelling draws on the same count.
    EXPECT_EQ(code(L"NEWS%Y@SEQCODE@", {}), L"NEWS2012" + second + L"01");
    EXPECT_EQ(code(L"NEWS%Y@seqcode@", {}), L"NEWS2012" + second + L"02");
    EXPECT_EQ(code(L"@AUTHOR@-%m", Row({{L"AUTHOR", L"li"}})), L"li-03");
    // A macro with no value in the record stays in the text as written, while the date codes
    // around it are still formatted.
    EXPECT_EQ(code(L"@MISSING@-%d", {}), L"@MISSING@-02");

    COXObject bare = Field(9, L"CODE", 0, 50, {{L"FieldChnName", L"编码"}});
    res = News({bare});
    CString value, error;
    COXObject record;
    // Without AutoCodeTempl there is nothing to build from, so the call fails and its message
    // names the field by its Chinese name.
    EXPECT_FALSE(
        service.MakeCodeValue(res, res->GetTableFields()->GetFieldByName(L"CODE"), &record, &value, &error));
    EXPECT_EQ(error, L"未定义字段:编码编码模板");
}

// A template is read once and its date text kept for the second; each record must still get what
// filling, formatting and the "@SEQCODE@" blocks give in turn.
TEST_P(RecordChecksTest, CodeTemplatesGiveTheirCodeRecordByRecord) {
    struct Call {
        const wchar_t* templ;
        COXObject record;
        int second;             // of the clock at the call (minute by engine)
        const wchar_t* suffix;  // the code after "NEWS", "#" standing for the second's text
    };
    // A minute of its own for each engine's run, so each second's sequence starts at 01.
    const int minute = GetParam() == Engine::SQLite ? 20 : 21;
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    // The cases pin the order of the steps: record values first, then date codes, then sequence
    // blocks. An AUTHOR of "%d@SEQCODE@" therefore ends as 02 plus a sequence code. A record value
    // for SEQCODE takes the block's place, so no count is drawn. In "@B@SEQCODE@" the first two
    // signs pair up as @B@, which leaves SEQCODE without an opening sign, and the text stays
    // unchanged.
    std::vector<Case> cases = {
        {"the same template within a second, then in the next",
         {{L"NEWS%Y%m@SEQCODE@", {}, 1, L"201203#01"},
          {L"NEWS%Y%m@SEQCODE@", {}, 1, L"201203#02"},
          {L"NEWS%Y%m@SEQCODE@", {}, 2, L"201203#01"}}},
        {"a template showing the second, within it and in the next",
         {{L"NEWS%S-@SEQCODE@", {}, 10, L"10-#01"},
          {L"NEWS%S-@SEQCODE@", {}, 10, L"10-#02"},
          {L"NEWS%S-@SEQCODE@", {}, 11, L"11-#01"}}},
        {"two sequence codes in one template, in order", {{L"NEWS@SEQCODE@-@seqcode@", {}, 3, L"#01-#02"}}},
        {"a record filling a macro, then one that does not",
         {{L"NEWS@AUTHOR@@SEQCODE@", Row({{L"AUTHOR", L"li"}}), 4, L"li#01"},
          {L"NEWS@AUTHOR@@SEQCODE@", {}, 4, L"@AUTHOR@#02"}}},
        {"a filled value holding date codes and a sequence block",
         {{L"NEWS@AUTHOR@", Row({{L"AUTHOR", L"%d@SEQCODE@"}}), 5, L"02#01"}}},
        {"a record filling SEQCODE itself", {{L"NEWS@SEQCODE@", Row({{L"SEQCODE", L"7"}}), 6, L"7"}}},
        {"a block the date text makes", {{L"NEWS%@SEQCODE@", {}, 7, L"#01"}}},
        {"blocks paired as the text reads them", {{L"NEWS@B@SEQCODE@", {}, 8, L"@B@SEQCODE@"}}},
        {"no macro", {{L"NEWS-%H", {}, 9, L"-14"}}},
    };
    IResObject* res = nullptr;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const Call& call : row.calls) {
            // The template is registered again for every call, even when its text is the same, so
            // a count that goes on from 01 to 02 does not depend on one field object.
            res = News(
                {Field(9, L"CODE", 0, 50, {{L"AutoCodeTempl", call.templ}, {L"FieldChnName", L"编码"}})});
            clock.Set(UtcTime(2012, 3, 2, 14, minute, call.second));
            CString second;
            second.Format(L"2012030214%02d%02d", minute, call.second);
            CString expected = CString(L"NEWS") + call.suffix;
            // The mark is replaced everywhere, which covers the case with two sequence codes. No
            // expected text may contain a "#" of its own.
            expected.Replace(L"#", second);
            CString value, error;
            COXObject record = call.record;
            EXPECT_TRUE(service.MakeCodeValue(res, res->GetTableFields()->GetFieldByName(L"CODE"), &record,
                                              &value, &error))
                << Utf8(error);
            EXPECT_EQ(value, expected) << Utf8(call.templ);
        }
    }
}

TEST_P(RecordChecksTest, DateTimeValues) {
    struct Case {
        const char* name;
        COXObject field;  // further columns of the date field
        CString base;
        CString expected;
    };
    // A month counts as 30 days and a year as 360, not as calendar steps. From 2012-01-31, 30 days
    // lead over February 29 to 2012-03-01. From the clock's 2012-03-02, 360 days lead to
    // 2013-02-25. Unit 2 is hours, so 10:20 less 2 gives 08:20.
    std::vector<Case> cases = {
        {"one month of 30 days after 2012-01-31",
         Row({{L"DTChangeMethod", L"2"},
              {L"DTChangeCount", L"1"},
              {L"DTChangeUnit", L"4"},
              {L"DateTimeFormat", L"%Y-%m-%d"}}),
         L"2012-01-31 00:00:00", L"2012-03-01"},
        {"method 1 keeps the base",
         Row({{L"DTChangeMethod", L"1"},
              {L"DTChangeCount", L"5"},
              {L"DTChangeUnit", L"3"},
              {L"DateTimeFormat", L"%Y-%m-%d %H:%M:%S"}}),
         L"2012-01-31 10:20:30", L"2012-01-31 10:20:30"},
        {"method 0 subtracts",
         Row({{L"DTChangeMethod", L"0"},
              {L"DTChangeCount", L"2"},
              {L"DTChangeUnit", L"2"},
              {L"DateTimeFormat", L"%H:%M"}}),
         L"2012-01-31 10:20:30", L"08:20"},
        {"no reference value starts from now",
         Row({{L"DTChangeMethod", L"2"},
              {L"DTChangeCount", L"1"},
              {L"DTChangeUnit", L"5"},
              {L"DateTimeFormat", L"%Y-%m-%d"}}),
         L"", L"2013-02-25"},
        {"an unreadable reference starts from now",
         Row({{L"DTChangeMethod", L"1"}, {L"DateTimeFormat", L"%Y-%m-%d"}}), L"soon", L"2012-03-02"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject field = Field(9, L"PUBDATE", 1, 0);
        // The case's columns are merged into the field first. The reference columns set next are
        // the same for all cases and point at BASEDATE in the record.
        field.Append(row.field);
        field.SetAt(L"DateTimeRefType", L"1");
        field.SetAt(L"DTChangeRefField", L"BASEDATE");
        IResObject* res = News({field});
        COXObject record = Row({{L"BASEDATE", row.base}});
        CString value, error;
        ASSERT_TRUE(service.MakeDateTimeValue(res, res->GetTableFields()->GetFieldByName(L"PUBDATE"), &record,
                                              &value, &error))
            << Utf8(error);
        EXPECT_EQ(value, row.expected);
    }

    // This field has no DateTimeFormat, and the call must fail rather than choose a format itself.
    IResObject* res = News({Field(9, L"PUBDATE", 1, 0, {{L"FieldChnName", L"发布日期"}})});
    COXObject record;
    CString value, error;
    EXPECT_FALSE(service.MakeDateTimeValue(res, res->GetTableFields()->GetFieldByName(L"PUBDATE"), &record,
                                           &value, &error));
    EXPECT_EQ(error, L"字段[发布日期]未设置日期时间格式");
}

TEST_P(RecordChecksTest, NotNullFields) {
    // MEMO is marked not null and is also a logic field, so a record without it shows that the
    // logic flag exempts it.
    IResObject* res = News({Field(9, L"MEMO", 0, 50, {{L"IsNotNull", L"1"}, {L"LogicFlag", L"1"}})});
    CString error;
    COXObject missing = Row({{L"AUTHOR", L"li"}});
    EXPECT_FALSE(service.CheckNotNullFields(res, &missing, &error));
    EXPECT_EQ(error, L"字段[标题]不允许为空");
    // The key and a logic field are not asked for.
    COXObject filled = Row({{L"TITLE", L"t"}});
    EXPECT_TRUE(service.CheckNotNullFields(res, &filled, &error));
    // The same refusal comes through the entry that takes a template id; 0 means not valid. An
    // unknown id also gives 0, even for a record that passed the check above.
    EXPECT_EQ(service.CheckRecordIsValid(10, 0, &missing, &error), 0);
    EXPECT_EQ(service.CheckRecordIsValid(999, 0, &filled, nullptr), 0) << "no template";
}

TEST_P(RecordChecksTest, DuplicateFields) {
    NewsTable();
    // Rows 17, 20 and 21 have a price of 0 because a record without PRICE is compared as 0. For
    // those records the title alone decides whether a duplicate is found.
    Exec(
        L"INSERT INTO NEWS (NEWSID, TITLE, AUTHOR, PRICE) VALUES (17, 'O''Brien''s day', 'li', 0), "
        L"(18, 'O', 'li', 3), (19, 'plain', 'wang', 5), (20, '新闻😀', 'li', 0), (21, '𠀀', 'li', 0)");
    // With PRICE marked too, a duplicate must match in both title and price. A title not yet
    // stored is accepted although rows with price 0 exist.
    IResObject* withPrice =
        News({Field(4, L"PRICE", 2, 0, {{L"ChkExistFlag", L"1"}, {L"FieldChnName", L"价格"}})});
    struct Case {
        const char* name;
        COXObject record;
        BOOL addNew;
        BOOL answer;
        // An answer of TRUE with 0 here means the record was refused for an empty check value, not
        // because a stored row matched.
        int found;
        CString message;  // a part of the message
    };
    // An update leaves out the row with the record's own key: 19 with its own values passes, but
    // 19 taking the title and price of row 18 is refused. Without a key value the update is not
    // matched at all, although row 18 has the same values.
    std::vector<Case> cases = {
        {"add: a duplicate, an empty integer compared with 0", Row({{L"TITLE", L"O'Brien's day"}}), TRUE,
         TRUE, 17, L"数据库中存在有相同的记录"},
        {"add: a quote finds only its true duplicate", Row({{L"TITLE", L"O' OR '1'='1"}}), TRUE, FALSE, 0,
         L""},
        // MariaDB's default utf8mb4 collation weighs every character beyond U+FFFF alike: a record
        // whose title differed from a stored one only by such a character was dropped as its duplicate.
        {"add: another emoji is another title", Row({{L"TITLE", L"新闻😎"}}), TRUE, FALSE, 0, L""},
        {"add: another rare CJK character is another title", Row({{L"TITLE", L"𠀁"}}), TRUE, FALSE, 0, L""},
        {"add: the same emoji is a duplicate", Row({{L"TITLE", L"新闻😀"}}), TRUE, TRUE, 20,
         L"数据库中存在有相同的记录"},
        {"add: an empty check value", Row({{L"PRICE", L"3"}}), TRUE, TRUE, 0,
         L"NEWS 字段: 标题 为查重字段不允为空"},
        {"update: finds only itself", Row({{L"NEWSID", L"19"}, {L"TITLE", L"plain"}, {L"PRICE", L"5"}}),
         FALSE, FALSE, 0, L""},
        {"update: another record", Row({{L"NEWSID", L"19"}, {L"TITLE", L"O"}, {L"PRICE", L"3"}}), FALSE, TRUE,
         18, L"数据库中存在有相同的记录"},
        {"update: an empty value", Row({{L"NEWSID", L"19"}, {L"TITLE", L""}}), FALSE, TRUE, 0,
         L"NEWS 字段: 标题 为查重字段不允为空"},
        {"update: a missing check field before a present one", Row({{L"NEWSID", L"19"}, {L"PRICE", L"5"}}),
         FALSE, TRUE, 0, L"NEWS 字段: 标题 为查重字段不允为空"},
        {"update: no key value", Row({{L"TITLE", L"O"}, {L"PRICE", L"3"}}), FALSE, FALSE, 0, L""},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        int found = 0;
        CString error;
        EXPECT_EQ(service.CheckDuplicateFields(withPrice, &row.record, row.addNew, &found, &error),
                  row.answer);
        // The two empty-value texts share one text id, so the module shows the first one asked for.
        if (row.message.IsEmpty()) {
            EXPECT_EQ(error, L"");
        } else {
            EXPECT_NE(error.Find(row.message), -1) << Utf8(error);
        }
        // The found key is compared only when the check answers TRUE; the 0 in the other cases is
        // just a filler.
        if (row.answer) {
            EXPECT_EQ(found, row.found);
        }
    }
    int found = 0;
    COXObject record = Row({{L"TITLE", L"plain"}, {L"PRICE", L"5"}});
    // The entry by template id finds the same duplicate, answers 1 and accepts a null error
    // pointer.
    EXPECT_EQ(service.CheckIsHasRecord(10, 0, &record, TRUE, &found, nullptr), 1);
    EXPECT_EQ(found, 19);
}

TEST_P(RecordChecksTest, ReferenceTextsAndNames) {
    NewsTable();
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE) VALUES (5, 'the fifth')");
    metadata.AddStatusDict(7, {{1, L"草稿"}, {2, L"发布"}});
    // Template 10 is registered here with TITLE as its name column, because NEWSREF below takes
    // its text from that column.
    metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID", L"TITLE"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100)});
    // RefType 1 takes the text from the status dictionary named by RefID, and RefType 2 from a
    // record of the template named by RefID. This template has no name column itself, which the
    // last check relies on.
    IResObject* res = metadata.AddTemplate(
        TemplateRow(12, L"NOTE", L"批注", L"NOTE"), DictRow(L"NOTE", L"NOTEID"),
        {Field(1, L"NOTEID", 2, 0), Field(2, L"STATE", 2, 0, {{L"RefType", L"1"}, {L"RefID", L"7"}}),
         Field(3, L"LOST", 2, 0, {{L"RefType", L"1"}, {L"RefID", L"7"}}),
         Field(4, L"NEWSREF", 2, 0, {{L"RefType", L"2"}, {L"RefID", L"10"}, {L"RefSQLExePos", L"1"}}),
         Field(5, L"KEPT", 2, 0, {{L"RefType", L"1"}, {L"RefID", L"7"}})});
    COXObject record =
        Row({{L"STATE", L"2"}, {L"LOST", L"9"}, {L"NEWSREF", L"5"}, {L"KEPT", L"1"}, {L"KEPT_T", L"mine"}});
    CString error;
    EXPECT_TRUE(service.FillNewRecordRefTexts(res, &record, &error)) << Utf8(error);
    // Each text goes into the field's name plus "_T": STATE 2 becomes the dictionary's second
    // entry.
    EXPECT_EQ(record.GetValue(L"STATE_T"), L"发布");
    CString lost;
    // Status 9 is not in the dictionary. Lookup shows that the text key was still written, which
    // comparing an empty value alone would not prove.
    EXPECT_TRUE(record.Lookup(L"LOST_T", lost));
    EXPECT_EQ(lost, L"");
    EXPECT_EQ(record.GetValue(L"NEWSREF_T"), L"the fifth");
    // The dictionary has a text for status 1, but one the caller already supplied is kept.
    EXPECT_EQ(record.GetValue(L"KEPT_T"), L"mine");

    IComClientObject* client = &metadata;
    EXPECT_EQ(service.GetResInstName(client->GetResObject(10, 0, nullptr), 5), L"the fifth");
    EXPECT_EQ(service.GetResInstName(res, 5), L"") << "no name column";
}

// Tests whose expected values depend on the engine, such as the clock's second or minute, ask
// GetParam which of the two is running.
INSTANTIATE_TEST_SUITE_P(Engines, RecordChecksTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
