// The sheets' date indexes on MariaDB: OrvoComSvr on 127.0.0.1 in front of a database of the
// MariaDB test server builds the application database from the shipped configuration, and every
// sheet with a gathered time or a published date has an index of the date with the record id,
// the order a record grid sorted by the date reads its page in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/ComSvrOnMariaDB.h"
#include "common/ComSvrProcess.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"
#include "common/ScratchFolder.h"

namespace {

TEST(RemoteSheetIndexesTest, TheServersDatabaseIndexesEachSheetsDatesWithTheRecordId) {
    TestServer mysql;
    std::string reason;
    const int found = TestServer::Find(mysql, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    MariaDB admin;
    const std::string home = MariaDB::Narrow(mysql.database);
    ASSERT_TRUE(admin.Connect(mysql, home));
    const std::string database = home + "_" + std::to_string(getpid()) + "_dates";
    ASSERT_TRUE(admin.Run("DROP DATABASE IF EXISTS " + database));
    ASSERT_TRUE(admin.Run("CREATE DATABASE " + database + " CHARACTER SET utf8mb4"));
    {
        ScratchFolder folder;
        std::unique_ptr<ComSvrProcess> server;
        int port = 0;
        orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", mysql, database, "dates-admin-1",
                                        &port);
        if (!HasFatalFailure()) {
            // Each index of a date, its columns in order.
            EXPECT_EQ(
                admin.Scalar("SELECT GROUP_CONCAT(CONCAT(TABLE_NAME, '.', INDEX_NAME, ':', COLUMN_NAME) "
                             "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX SEPARATOR ' ') FROM "
                             "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                             database + "' AND INDEX_NAME LIKE '%DATETIMEIDX'"),
                "BBSREPLY.BBSREPLY_ADDDATETIMEIDX:ADDDATETIME BBSREPLY.BBSREPLY_ADDDATETIMEIDX:RECID "
                "BBSREPLY.BBSREPLY_PUBDATETIMEIDX:PUBDATETIME BBSREPLY.BBSREPLY_PUBDATETIMEIDX:RECID "
                "BBSTHREAD.BBSTHREAD_ADDDATETIMEIDX:ADDDATETIME BBSTHREAD.BBSTHREAD_ADDDATETIMEIDX:RECID "
                "BBSTHREAD.BBSTHREAD_PUBDATETIMEIDX:PUBDATETIME BBSTHREAD.BBSTHREAD_PUBDATETIMEIDX:RECID "
                "NEWS.NEWS_ADDDATETIMEIDX:ADDDATETIME NEWS.NEWS_ADDDATETIMEIDX:RECID "
                "NEWS.NEWS_PUBDATETIMEIDX:PUBDATETIME NEWS.NEWS_PUBDATETIMEIDX:RECID");
        }
    }
    admin.Run("DROP DATABASE IF EXISTS " + database);
}

}  // namespace
