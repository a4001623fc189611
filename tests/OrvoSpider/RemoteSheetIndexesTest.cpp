// The sheets' date indexes on MariaDB: OrvoComSvr on 127.0.0.1 in front of a database of the
// MariaDB test server builds the application database from the shipped configuration, and every
// sheet with a gathered time or a published date has an index of the date with the record id,
// the order a record grid sorted by the date reads its page in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <memory>
#include <string>

#include "common/ComSvrOnMariaDB.h"
#include "common/ComSvrProcess.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"
#include "common/ScratchFolder.h"

namespace {

TEST(RemoteSheetIndexesTest, TheServersDatabaseIndexesEachSheetsDatesWithTheRecordId) {
    orvo_test::FreshMariaDBDatabase database;
    database.Open("dates");
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        ScratchFolder folder;
        std::unique_ptr<ComSvrProcess> server;
        int port = 0;
        orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", database.mysql, database.name,
                                        "dates-admin-1", &port);
        if (!HasFatalFailure()) {
            // Each index of a date, its columns in order.
            EXPECT_EQ(
                database.admin.Scalar(
                    "SELECT GROUP_CONCAT(CONCAT(TABLE_NAME, '.', INDEX_NAME, ':', COLUMN_NAME) "
                    "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX SEPARATOR ' ') FROM "
                    "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                    database.name + "' AND INDEX_NAME LIKE '%DATETIMEIDX'"),
                "BBSREPLY.BBSREPLY_ADDDATETIMEIDX:ADDDATETIME BBSREPLY.BBSREPLY_ADDDATETIMEIDX:RECID "
                "BBSREPLY.BBSREPLY_PUBDATETIMEIDX:PUBDATETIME BBSREPLY.BBSREPLY_PUBDATETIMEIDX:RECID "
                "BBSTHREAD.BBSTHREAD_ADDDATETIMEIDX:ADDDATETIME BBSTHREAD.BBSTHREAD_ADDDATETIMEIDX:RECID "
                "BBSTHREAD.BBSTHREAD_PUBDATETIMEIDX:PUBDATETIME BBSTHREAD.BBSTHREAD_PUBDATETIMEIDX:RECID "
                "NEWS.NEWS_ADDDATETIMEIDX:ADDDATETIME NEWS.NEWS_ADDDATETIMEIDX:RECID "
                "NEWS.NEWS_PUBDATETIMEIDX:PUBDATETIME NEWS.NEWS_PUBDATETIMEIDX:RECID");
        }
    }
}

// Fields marked 查重 before: the upgrade gives each its index. On MariaDB a long text is indexed by
// its first 191 characters; the upgrade's own statement on the whole column failed, so the duplicate
// check of each gathered record read the whole sheet.
TEST(RemoteSheetIndexesTest, TheUpgradeIndexesCheckedFieldsHeldAsLongTexts) {
    orvo_test::FreshMariaDBDatabase database;
    database.Open("checked");
    if (IsSkipped() || HasFatalFailure())
        return;
    ScratchFolder folder;
    std::unique_ptr<ComSvrProcess> server;
    int port = 0;
    orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", database.mysql, database.name,
                                    "checked-admin-1", &port);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    const std::string at = "`" + database.name + "`.";
    ASSERT_TRUE(database.admin.Run("UPDATE " + at + "SYSFIELDINFO SET CHKEXISTFLAG = 1 WHERE FIELDNAME IN " +
                                   "('NEWSCONTENT', 'NEWSTITLE') AND SHEETID = (SELECT SHEETID FROM " + at +
                                   "SYSSHEETINFO WHERE SHEETNAME = 'NEWS')"));
    // The database's version as before this program: the next start upgrades it.
    ASSERT_TRUE(database.admin.Run("UPDATE " + at +
                                   "SYSDBVERSION SET OBJVERSION = '1.0' WHERE OBJECTNAME = 'SYSDBVERSION'"));
    ASSERT_TRUE(server->Start()) << server->Output();
    EXPECT_EQ(database.admin.Scalar("SELECT GROUP_CONCAT(CONCAT(INDEX_NAME, ':', COLUMN_NAME, ':', "
                                    "COALESCE(SUB_PART, '-')) ORDER BY INDEX_NAME SEPARATOR ' ') FROM "
                                    "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                                    database.name +
                                    "' AND TABLE_NAME = 'NEWS' AND SEQ_IN_INDEX = 1 AND COLUMN_NAME IN "
                                    "('NEWSCONTENT', 'NEWSTITLE', 'URLHASH', 'SITEID')"),
              "NEWS_NEWSCONTENTIDX:NEWSCONTENT:191 NEWS_NEWSTITLEIDX:NEWSTITLE:- NEWS_SITEIDIDX:SITEID:- "
              "NEWS_URLHASHIDX:URLHASH:-");
}

}  // namespace
