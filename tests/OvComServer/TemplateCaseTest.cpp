// The metadata object read a template of the application database with "SysResTempl",
// "SysTableDict" and "SysFieldDict" while those tables are made as SYSRESTEMPL, SYSTABLEDICT and
// SYSFIELDDICT: MariaDB on Linux matches table names by case, so every read failed ("Table
// 'SysTableDict' doesn't exist") and a record added by that template lost every column the
// dictionary names. Here the real metadata object loads a template of tables made in upper case
// and the service adds a record by it.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "ServerTestSupport.h"

namespace {

class TemplateCaseTest : public ServerEngineTest {
protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ResetServiceCaches();
        for (const wchar_t* sql :
             {L"CREATE TABLE SYSRESTEMPL(SYSRESID INT PRIMARY KEY, SYSRESCODE VARCHAR(50), SYSRESNAME "
              L"VARCHAR(50), TABLENAME VARCHAR(50))",
              L"CREATE TABLE SYSTABLEDICT(SYSTABLEID INT PRIMARY KEY, TABLENAME VARCHAR(50), KEYFIELDNAME "
              L"VARCHAR(50), NAMEFIELDNAME VARCHAR(50))",
              L"CREATE TABLE SYSFIELDDICT(FIELDID INT PRIMARY KEY, TABLENAME VARCHAR(50), FIELDNAME "
              L"VARCHAR(50), "
              L"FIELDTYPE INT, FIELDLEN INT, TABLEORDER INT, PRIMARYFLAG INT)",
              L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), MAXRECDID INT)",
              L"CREATE TABLE CASENEWS(RECID INT PRIMARY KEY, TITLE VARCHAR(100), URLADDR VARCHAR(200), "
              L"SITEID INT)",
              L"INSERT INTO SYSRESTEMPL VALUES(70, 'RES_CASENEWS', 'case news', 'CASENEWS')",
              L"INSERT INTO SYSTABLEDICT VALUES(1, 'CASENEWS', 'RECID', 'TITLE')",
              L"INSERT INTO SYSFIELDDICT VALUES(1, 'CASENEWS', 'RECID', 2, 0, 1, 1)",
              L"INSERT INTO SYSFIELDDICT VALUES(2, 'CASENEWS', 'TITLE', 0, 100, 2, 0)",
              L"INSERT INTO SYSFIELDDICT VALUES(3, 'CASENEWS', 'URLADDR', 0, 200, 3, 0)",
              L"INSERT INTO SYSFIELDDICT VALUES(4, 'CASENEWS', 'SITEID', 2, 0, 4, 0)"})
            Exec(sql);
    }
};

TEST_P(TemplateCaseTest, TemplatesOfUpperCaseTablesLoadAndTheirRecordsKeepEveryColumn) {
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    IResObject* res = metadata->GetResObjectByCode(L"RES_CASENEWS", 1, nullptr);
    ASSERT_NE(res, nullptr) << "the template's id is not found";
    EXPECT_EQ(res->GetSYSRESID(), 70);
    ASSERT_NE(res->GetTableDict(), nullptr) << "the table dictionary is not read";
    EXPECT_EQ(res->GetTableDict()->GetKeyFieldName(), L"RECID");
    ASSERT_NE(res->GetTableFields(), nullptr);
    EXPECT_EQ(res->GetTableFields()->GetFields()->GetSize(), 4) << "the field dictionary is not read";

    COXObject record;
    record.SetAt(L"TITLE", L"Upper case");
    record.SetAt(L"URLADDR", L"http://127.0.0.1/a/1");
    record.SetAt(L"SITEID", L"12");
    int id = 0;
    CString error;
    ASSERT_EQ(service.AddNewResTableRecord(70, &id, &record, 1, -1, &error, nullptr), 1) << Utf8(error);
    ASSERT_GT(id, 0);
    CString where;
    where.Format(L" FROM CASENEWS WHERE RECID=%d", id);
    EXPECT_EQ(Scalar(L"SELECT TITLE" + where), L"Upper case");
    EXPECT_EQ(Scalar(L"SELECT URLADDR" + where), L"http://127.0.0.1/a/1");
    EXPECT_EQ(Scalar(L"SELECT SITEID" + where), L"12");
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateCaseTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
