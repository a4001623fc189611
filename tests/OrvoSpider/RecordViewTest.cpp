// The record read view's values: a record with its related tables and its attachments as HTML,
// every gathered text escaped and every unsafe address made harmless.
#include "SheetWorld.h"

namespace {

// Reads seeded records through the program and compares the finished HTML character by character.
// SetUp seeds sheet 70, which lists related tables, and sheet 71, which lists none, before it
// starts the sheets. The first two tests go through Read and parse the returned XML into a bag,
// while the last calls the HTML builder directly on record 3, which SetUp leaves without
// attachments so that each case can put in its own.
class RecordViewTest : public SheetWorld {
protected:
    void SetUp() override {
        SheetWorld::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // seeding would go on in a half-built world.
        if (HasFatalFailure())
            return;
        // One and three parts, an empty entry, names that are no SQL names: none adds a key.
        AddSheetRow(70, "Rec70", "记录", "", 0, "REL,RECORDID;ONE;A,B,C;;T X,RECORDID;EMPTYREL,RECORDID");
        AddSheetRow(71, "Rec71", "无关联");
        for (int sheet : {70, 71}) {
            AddFieldRow({.id = sheet * 100,
                         .sheet = sheet,
                         .order = 0,
                         .name = "RECID",
                         .title = "编号",
                         .type = 2,
                         .sysFlag = 1});
            AddFieldRow(
                {.id = sheet * 100 + 1, .sheet = sheet, .order = 1, .name = "TITLE", .title = "标题"});
        }
        // Record 1 of sheet 70 must not pick up the REL row of record 2, nor attachment 4, which
        // differs in its fourth value. The fifth value picks the block: 1 for a picture, 0 for a
        // link.
        Sql(m_appDb,
            "INSERT INTO Rec70 VALUES(1,'<b>x</b>'),(2,'pictures only'),(3,'nothing');"
            "INSERT INTO Rec71 VALUES(1,'plain');"
            "CREATE TABLE REL(RECORDID INT, NOTE TEXT);"
            "INSERT INTO REL VALUES(1,'<b>x</b>'),(1,'a&b'),(2,'other record');"
            "CREATE TABLE EMPTYREL(RECORDID INT);"
            "INSERT INTO SYSATTACHMENT VALUES"
            "(1,70,1,0,1,'http://127.0.0.1/a.png','pic \"1\"','a.png'),"
            "(2,70,1,0,0,'javascript:alert(1)','doc','d.txt'),"
            "(3,70,1,0,0,'files/b.zip','b<zip>','b.zip'),"
            "(4,70,1,1,0,'http://127.0.0.1/other.zip','from elsewhere','o.zip'),"
            "(5,70,2,0,1,'ftp://127.0.0.1/c.jpg','c','c.jpg'),"
            "(6,71,1,0,1,'http://127.0.0.1/d.png','d','d.png')");
        StartSheets();
    }
    CString Read(const wchar_t* sheet, const wchar_t* record) {
        return Call(L"CallReadSpiderRecord",
                    {{L"PAM_SPIDERSHEETID", sheet}, {L"PAM_SPIDERRECORDID", record}});
    }
};

TEST_F(RecordViewTest, RecordCarriesItsRelatedTableAndAttachmentsAsEscapedHtml) {
    COXObject record;
    ASSERT_TRUE(record.FromXML(Read(L"70", L"1")));
    EXPECT_EQ(record.GetValue(L"TITLE"), L"<b>x</b>") << "the record's own values are unchanged";
    // Columns in the order in which a row's bag lists them.
    COXObject columns;
    columns.SetAt(L"RECORDID", L"");
    columns.SetAt(L"NOTE", L"");
    // The note is passed in already escaped; RECORDID is fixed at 1 because both expected rows
    // belong to record 1.
    auto row = [&](const wchar_t* note) {
        CString cells;
        columns.ForEach([&](const CString& column, const CString&) {
            cells += column == L"NOTE" ? CString(FormatText(L"<td class=\"NOTE\">%s</td>\r\n", note))
                                       : CString(L"<td class=\"RECORDID\">1</td>\r\n");
        });
        return L"<tr>\r\n" + cells + L"</tr>\r\n";
    };
    EXPECT_EQ(record.GetValue(L"REL"),
              L"<table id=\"REL\">\r\n" + row(L"&lt;b&gt;x&lt;/b&gt;") + row(L"a&amp;b") + L"</table>\r\n");
    // Quotes are escaped inside the alt attribute but stay plain in the div text, and the
    // javascript link keeps its title while its address becomes "#".
    EXPECT_EQ(record.GetValue(L"ATTTABLE"),
              L"<table class=\"pictable\"><tr><td><div><img src=\"http://127.0.0.1/a.png\" alt=\"pic "
              L"&quot;1&quot;\"/>"
              L"</div><div>pic \"1\"</div></td></tr></table>"
              L"<table class=\"atttable\"><tr><td><a href=\"#\" title=\"doc\">doc</a></td></tr>"
              L"<tr><td><a href=\"files/b.zip\" title=\"b&lt;zip&gt;\">b&lt;zip&gt;</a></td></tr></table>");
    CString value;
    // Lookup tells a key with an empty value from a missing key, which the loop below relies on
    // too.
    EXPECT_TRUE(record.Lookup(L"EMPTYREL", value));
    EXPECT_EQ(value, L"") << "a related table without rows";
    // "T" is looked up as well, to catch a name cut off at the blank of "T X".
    for (const wchar_t* skipped : {L"ONE", L"A", L"T X", L"T"}) {
        SCOPED_TRACE(CString(skipped).ToUtf8().GetString());
        EXPECT_FALSE(record.Lookup(skipped, value));
    }
    // Four entries add no key (ONE, the three-part one, the empty one and T X), yet just one log
    // line is expected.
    EXPECT_EQ(LogCount(L"RELATESHEETS entry skipped"), 1);
}

TEST_F(RecordViewTest, AttachmentBlocksFollowWhatTheRecordHas) {
    struct Row {
        const char* name;
        const wchar_t* sheet;
        const wchar_t* record;
        bool hasKey;
        const wchar_t* attachments;
    } rows[] = {
        {"pictures only", L"70", L"2", true,
         L"<table class=\"pictable\"><tr><td><div><img src=\"ftp://127.0.0.1/c.jpg\" "
         L"alt=\"c\"/></div><div>c</div>"
         L"</td></tr></table>"},
        {"neither", L"70", L"3", true, L""},
        {"a sheet without related tables", L"71", L"1", false, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXObject record;
        ASSERT_TRUE(record.FromXML(Read(row.sheet, row.record)));
        // Declared anew for each row, so a missing key leaves it empty and matches the empty text
        // expected for sheet 71.
        CString value;
        EXPECT_EQ(record.Lookup(L"ATTTABLE", value) != 0, row.hasKey);
        EXPECT_EQ(value, row.attachments);
    }
    // Zero ids and a sheet that SetUp doesn't add give empty text instead of XML.
    EXPECT_EQ(Read(L"70", L"0"), L"");
    EXPECT_EQ(Read(L"0", L"1"), L"");
    EXPECT_EQ(Read(L"99", L"1"), L"");
}

TEST_F(RecordViewTest, AddressesOutsideTheSafeSchemesBecomeHash) {
    // The written form is the address after both the scheme check and the escaping. In
    // "files/a:b.zip" a slash precedes the colon, so there is no scheme; browsers drop the blank
    // and tab in " java\tscript:", so it still counts as one.
    struct Row {
        const char* name;
        const char* address;
        const wchar_t* written;
    } rows[] = {
        {"http", "http://127.0.0.1/x", L"http://127.0.0.1/x"},
        {"https in capitals", "HTTPS://127.0.0.1/x", L"HTTPS://127.0.0.1/x"},
        {"relative with a colon later", "files/a:b.zip", L"files/a:b.zip"},
        {"javascript", "javascript:alert(1)", L"#"},
        {"javascript with blanks", " java\tscript:alert(1)", L"#"},
        {"data", "data:text/html,<b>", L"#"},
        {"file", "file:///etc/passwd", L"#"},
        {"amp in query", "http://127.0.0.1/?a=1&b=2", L"http://127.0.0.1/?a=1&amp;b=2"},
    };
    int id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous case's row, since the expected table holds exactly one link.
        Sql(m_appDb, "DELETE FROM SYSATTACHMENT WHERE RECORDID=3");
        ++id;
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_appDb, "INSERT INTO SYSATTACHMENT VALUES(?,70,3,0,0,?,'n','f')", -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(insert, 1, id);
        // Binding stores the address exactly as written, without SQL quoting; -1 reads up to the
        // terminating null.
        sqlite3_bind_text(insert, 2, row.address, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        EXPECT_EQ(exp->BuildAttachmentTablesHtml(70, 3),
                  CString(L"<table class=\"atttable\"><tr><td><a href=\"") + row.written +
                      L"\" title=\"n\">n</a></td></tr></table>");
    }
}

}  // namespace
