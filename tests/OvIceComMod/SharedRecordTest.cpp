// Two users on one application database through OrvoComSvr as a process of its own, over a MariaDB
// database: a record both read and both change keeps the first save, and the second, sent with the
// values it was read with, is refused with a message and writes nothing (before, the last save
// won and the first user's change was lost without a word); a save of a record another user deleted
// is refused as gone, also one sent without read values (before, it changed no row and answered
// success). Values as MariaDB stores them read
// back equal, so a record nobody else changed saves. A checked field's index asked by a remote
// client is made on the server's database (before, the client answered that the index operation
// is not served). Rows read through the server carry their columns.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OvComClient/services/ISQLClient.h"
#include "SharedServerWorld.h"

namespace {

constexpr int kNews = 3001;  // the shipped news template, table NEWS
const CString kChanged = L"记录在读取后已被其他用户修改，本次修改未保存";
const CString kGone = L"记录已不存在，可能已被其他用户删除";

class SharedRecordTest : public SharedServerWorld {
protected:
    // The news record as the session reads it (the statement a client's read sends).
    COXObject Read(const CString& token, int recordId) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        document.SetIntParam(L"PAM_RESID", kNews);
        document.SetIntParam(L"PAM_RESINSTID", recordId);
        document.SetIntParam(L"PAM_RESPOSITION", 0);
        CString answer;
        network.Invoke(answer, L"GUID_OVSQLICESERVER", L"ReadTableRecord", document.GetXML(), 0);
        COXMarkup markup;
        markup.SetDoc(answer);
        COXXMLReader reader(&markup, L"RECORD", 0);
        COXObject record;
        if (!reader.End())
            reader.FillToPropertys(&record);
        EXPECT_EQ(record.GetValue(L"RECID"), COXStringHelper::toString(recordId))
            << answer.ToUtf8().GetString();
        return record;
    }

    struct Saved {
        bool ok = false;
        int code = 0;
        CString error;
    };
    // Saves the changes over the record as read; without read values when asRead is null.
    Saved Save(const CString& token, int recordId, const COXObject* asRead,
               std::initializer_list<std::pair<const wchar_t*, CString>> changes) {
        COXObject record;
        if (asRead)
            record.Append(*asRead);
        for (const auto& [field, value] : changes)
            record.SetAt(field, value);
        if (asRead)
            record.SetAt(kReadValuesKey, asRead->ToXML());
        SetRemoteSessionToken(token);
        Saved saved;
        saved.ok = sql.UpdateResTableRecord(kNews, recordId, &record, 1, 0, &saved.error, &saved.code) == 1;
        return saved;
    }

    std::string Stored(const std::string& column, int recordId) {
        return db.Scalar("SELECT " + column + " FROM NEWS WHERE RECID=" + std::to_string(recordId));
    }
};

TEST_F(SharedRecordTest, TheSecondSaveOfARecordChangedSinceItWasReadIsRefusedAndWritesNothing) {
    ASSERT_TRUE(
        db.Run("INSERT INTO NEWS(RECID, NEWSTITLE, NEWSCONTENT, NEWSAUTHOR) "
               "VALUES(11, 'Stored title', 'Stored body', 'Reporter')"));
    const COXObject readByFirst = Read(first, 11);
    const COXObject readBySecond = Read(second, 11);
    EXPECT_EQ(readByFirst.GetValue(L"NEWSTITLE"), L"Stored title");

    Saved saved = Save(second, 11, &readBySecond, {{L"NEWSTITLE", L"Second's title"}});
    ASSERT_TRUE(saved.ok) << saved.error.ToUtf8().GetString() << "\n" << server->Output();
    saved = Save(first, 11, &readByFirst, {{L"NEWSCONTENT", L"First's body"}, {L"NEWSAUTHOR", L"First"}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.code, kChangedSinceRead);
    EXPECT_EQ(saved.error, kChanged);
    EXPECT_EQ(Stored("NEWSTITLE", 11), "Second's title") << "the first save is kept";
    EXPECT_EQ(Stored("NEWSCONTENT", 11), "Stored body") << "nothing of the refused save is written";
    EXPECT_EQ(Stored("NEWSAUTHOR", 11), "Reporter");

    // Read again, the same change saves, and a save right after it (read again) saves too.
    COXObject again = Read(first, 11);
    saved = Save(first, 11, &again, {{L"NEWSCONTENT", L"First's body"}});
    EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    again = Read(first, 11);
    saved = Save(first, 11, &again, {{L"NEWSAUTHOR", L"First"}});
    EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    EXPECT_EQ(Stored("NEWSTITLE", 11), "Second's title");
    EXPECT_EQ(Stored("NEWSCONTENT", 11), "First's body");
    EXPECT_EQ(Stored("NEWSAUTHOR", 11), "First");

    // A record deleted since it was read is not written back either, and a save without read
    // values says it is gone too (before, it changed no row and answered success).
    ASSERT_TRUE(db.Run("DELETE FROM NEWS WHERE RECID=11"));
    for (const COXObject* asRead : {&readBySecond, static_cast<const COXObject*>(nullptr)}) {
        SCOPED_TRACE(asRead ? "with read values" : "without read values");
        saved = Save(second, 11, asRead, {{L"NEWSTITLE", L"Back"}});
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.code, kChangedSinceRead);
        EXPECT_EQ(saved.error, kGone);
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS"), "0");
    }

    // A save without the values it was read with (a record written by an act) is written as before.
    ASSERT_TRUE(db.Run("INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(12, 'Twelve')"));
    saved = Save(second, 12, nullptr, {{L"NEWSTITLE", L"Twelve changed"}});
    EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    EXPECT_EQ(Stored("NEWSTITLE", 12), "Twelve changed");
}

// What MariaDB stores reads back equal to what the read answered, so a record nobody changed saves.
TEST_F(SharedRecordTest, ARecordNobodyChangedSavesWhateverItsValuesHold) {
    const struct {
        const char* name;
        const char* columns;  // the stored columns, as an INSERT's values after RECID
    } cases[] = {
        {"line breaks", "'Title', 'one\\r\\ntwo\\nthree\\r', 'a'"},
        {"blanks around", "'  Title  ', ' body\\t', ' '"},
        {"markup and quotes", "'<b>T</b> &amp; \"q\"', '<p class=\\'x\\'>&lt;</p>', '&'"},
        {"emoji and CJK", "'标题 😀', '正文 𠀀 ｆｕｌｌ', '作者'"},
        {"empty and NULL", "'', NULL, NULL"},
    };
    // Another user saved the record unchanged: the numbers left empty stay NULL.
    ASSERT_TRUE(db.Run("INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(20, 'Numbers left empty')"));
    const COXObject readEmpty = Read(first, 20);
    const COXObject readBySecond = Read(second, 20);
    ASSERT_TRUE(Save(second, 20, &readBySecond, {}).ok);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE RECID=20 AND SITEID IS NULL"), "1");
    const Saved savedEmpty = Save(first, 20, &readEmpty, {{L"NEWSKEYWORDS", L"kept"}});
    EXPECT_TRUE(savedEmpty.ok) << savedEmpty.error.ToUtf8().GetString();
    int recordId = 20;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ++recordId;
        ASSERT_TRUE(
            db.Run("INSERT INTO NEWS(RECID, NEWSTITLE, NEWSCONTENT, NEWSAUTHOR, SITEID, ADDDATETIME) "
                   "VALUES(" +
                   std::to_string(recordId) + ", " + one.columns + ", 7, '2026-12-15 08:09:10')"));
        const COXObject read = Read(first, recordId);
        const Saved saved = Save(first, recordId, &read, {{L"NEWSKEYWORDS", L"kept"}});
        EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
        EXPECT_EQ(Stored("NEWSKEYWORDS", recordId), "kept");
    }
}

// Rows read through the server carry their columns in order, also when none is found and when a join
// reads a name twice (a row keeps it once): a grid of its own statement finds there its key read once
// and keeps the condition of what it shows for the export. Before, no row through the server had a
// column, so an export of 查询到的全部记录 from such a grid took every record of the sheet.
TEST_F(SharedRecordTest, RowsReadThroughTheServerCarryTheirColumns) {
    ASSERT_TRUE(db.Run("CREATE TABLE SHOWN (ID INT PRIMARY KEY, TITLE VARCHAR(20))"));
    ASSERT_TRUE(db.Run("INSERT INTO SHOWN VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    const struct {
        const char* name;
        const wchar_t* sql;
        bool paged;
        int rows;
        const char* columns;
    } cases[] = {
        {"rows", L"SELECT ID, TITLE FROM SHOWN WHERE ID<3", false, 2, "ID,TITLE"},
        {"no row", L"SELECT TITLE, ID FROM SHOWN WHERE ID>9", false, 0, "TITLE,ID"},
        {"a page", L"SELECT ID, TITLE FROM SHOWN ORDER BY ID", true, 2, "ID,TITLE"},
        {"an empty page", L"SELECT ID, TITLE FROM SHOWN WHERE ID>9", true, 0, "ID,TITLE"},
        {"a name twice", L"SELECT a.ID, a.TITLE, b.ID FROM SHOWN a JOIN SHOWN b ON b.ID=a.ID", false, 3,
         "ID,TITLE,ID"},
    };
    SetRemoteSessionToken(first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COXRecordSet rows;
        CString error;
        int pageNo = 1, pageCount = 0, recordCount = 0;
        const int ok = c.paged ? sql.ReadQueryPageRecords(c.sql, &rows, 1, &pageNo, 2, &pageCount,
                                                          &recordCount, &error, 0)
                               : sql.ReadQueryRecords(c.sql, &rows, 1, &error, 0);
        ASSERT_EQ(ok, 1) << error.ToUtf8().GetString();
        EXPECT_EQ(rows.GetCount(), c.rows);
        std::string columns;
        for (int i = 0; i < rows.GetFieldsCount(); ++i)
            columns += (i ? "," : "") + std::string(rows.GetFieldName(i).ToUtf8().GetString());
        EXPECT_EQ(columns, c.columns);
    }
}

// A remote client's index on a checked field is made on the server's database.
TEST_F(SharedRecordTest, AnIndexAskedByARemoteClientIsMadeOnTheServersDatabase) {
    const std::string indexes = "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='" +
                                database + "' AND TABLE_NAME='NEWS' AND COLUMN_NAME='NEWSAUTHOR'";
    ASSERT_EQ(db.Scalar(indexes), "0");
    SetRemoteSessionToken(first);
    CString error;
    EXPECT_EQ(sql.CreateFieldIndex(L"NEWS", L"NEWSAUTHOR", nullptr, 1, &error), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(db.Scalar(indexes), "1");
    // Names that are not SQL names never reach a statement.
    EXPECT_EQ(sql.CreateFieldIndex(L"NEWS", L"NEWSAUTHOR) ; DROP TABLE NEWS --", nullptr, 1, &error), 0);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + database +
                        "' AND TABLE_NAME='NEWS'"),
              "1");
}

}  // namespace
