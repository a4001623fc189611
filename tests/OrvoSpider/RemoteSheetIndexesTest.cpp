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

}  // namespace
