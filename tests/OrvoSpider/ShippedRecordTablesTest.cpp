// A new application database made by the program from the shipped configuration holds the record
// tables with their columns (the default sheet, attachments, forum templates, the sheet and field
// registers, the permission tables), the default sheet in its register, and serves that sheet as a
// template through its views.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The application database's version the shipped scripts give.
const char kAppVersion[] = "1.12";

// The upper-cased column names of a table or view; empty when it is missing.
std::set<std::string> Columns(sqlite3* db, const std::string& table) {
    std::set<std::string> names;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &statement, nullptr) !=
        SQLITE_OK)
        return names;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    sqlite3_finalize(statement);
    return names;
}

// The first column of each row of a query, as text.
std::vector<std::string> Texts(sqlite3* db, const std::string& query) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << query << ": " << sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    return values;
}

// Makes an application folder from the built program's shipped scripts and modules and starts
// the program headless on it once (the first-start password from the environment), which makes
// the configuration and application databases.
// Scripts from "lastScript" on are left out (an older configuration); starting again copies them.
void StartOnShippedScripts(const ScratchFolder& folder, const std::string& lastScript = std::string()) {
    const char* built = std::getenv("ORVO_MODULE_DIR");
    ASSERT_NE(built, nullptr);
    const fs::path modules(built);
    const fs::path scripts = folder.path() / "config" / "cfgdb";
    const bool again = fs::exists(scripts);
    fs::create_directories(scripts);
    for (const auto& entry : fs::directory_iterator(modules / "config" / "cfgdb"))
        if (lastScript.empty() || entry.path().filename().string() < lastScript)
            fs::copy(entry.path(), scripts / entry.path().filename(), fs::copy_options::skip_existing);
    if (again) {
        std::string command = "ORVO_APP_DIR='" + folder.path().string() + "' '" +
                              (modules / "OrvoSpider").string() + "' --check-config >/dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        return;
    }
    // The program loads its modules by name from the application folder.
    for (const auto& entry : fs::directory_iterator(modules)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("Ov", 0) == 0 && entry.path().extension() == ".so")
            fs::create_symlink(entry.path(), folder.path() / name);
    }
    // A full headless start connects the application database, which the upgrade then builds.
    std::string command = "ORVO_ADMIN_PASSWORD=record-tables-1 ORVO_APP_DIR='" + folder.path().string() +
                          "' '" + (modules / "OrvoSpider").string() + "' --check-config >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(ShippedRecordTablesTest, ANewApplicationDatabaseHasTheRecordTablesAndServesTheDefaultSheet) {
    ScratchFolder folder;
    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    ASSERT_TRUE(fs::exists(file)) << "no application database at " << file;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);

    const struct {
        const char* table;
        std::vector<std::string> columns;
    } tables[] = {
        {"NEWS",
         {"RECID", "NEWSTITLE", "NEWSAUTHOR", "NEWSSOURCE", "PUBDATETIME", "NEWSCONTENT", "URLADDR",
          "ADDDATETIME", "SITEID", "URLHASH", "RECORDCODE", "ATTFILECOUNT", "PUBRECDID"}},
        {"SYSATTACHMENT",
         {"ATTID", "SHEETID", "RECORDID", "ATTNAME", "ATTTYPE", "FILENAME", "FILEURL", "FILESIZE",
          "DOWNLOADFLAG", "FAILEDCOUNT", "SAVEPATH", "ATTFROMTYPE", "ATTBLOB"}},
        {"SYSBBSTEMPL", {"TEMPLID", "TEMPLNAME", "MATCHTEMPLRULE", "MATCHITEMRULE", "SITEID", "TEMPLORDER"}},
        {"SYSSHEETINFO", {"SHEETID", "SHEETNAME", "SHEETTITLE", "READMODEL", "DEFAULTSHEET", "RELATESHEETS"}},
        {"SYSFIELDINFO",
         {"FIELDID", "SHEETID", "FIELDNAME", "FIELDTITLE", "FIELDTYPE", "ISCANLIST", "SYSFIELDFLAG"}},
        {"SYSUSER", {"USERID", "UNITID", "LOGONNAME", "LOGONPSWD", "ENABLEFLAG", "PEERID", "APPID"}},
        {"SYSUSERUNIT", {"UNITID", "UNITNAME", "PEERID"}},
        {"SYSROLE", {"ROLEID", "ROLENAME", "PEERID"}},
        {"SYSUSERGROUP", {"GROUPID", "GROUPNAME", "PEERID"}},
        {"SYSPOWER", {"POWERID", "POWERCODE", "POWERTYPE", "PEERID"}},
        {"SYSUSER2ROLE", {"RECORDID", "USERID", "ROLEID"}},
        {"SYSUSERGROUP2ROLE", {"RECORDID", "GROUPID", "ROLEID"}},
        {"SYSUSER2GROUP", {"RECORDID", "USERID", "GROUPID"}},
        {"SYSROLE2POWER", {"RECORDID", "ROLEID", "POWERID", "AVAILABLE"}},
        {"SYSUSERGROUP2POWER", {"RECORDID", "GROUPID", "POWERID"}},
        {"SYSUSER2POWER", {"RECORDID", "USERID", "POWERID"}},
        {"SYSRES2POWER", {"RECORDID", "RESID", "INSTID", "POWERID"}},
        {"SYSSESSION", {"SESSIONID", "USERID", "LOGONTIME"}},
        {"SYSDATALOG", {"LOGID", "USERID", "OPTYPE", "DISCRIPT"}},
        // The links and application function values a template of this database reads here.
        {"SYSRESLINK", {"RESLINKID", "SYSRESID", "LINKRESID", "RESLINKTYPE", "SYSRESFIELD", "LINKRESFIELD"}},
        {"SYSAPPFUNC", {"APPFUNCID", "APPFUNFIELDNAME"}},
        {"SYSAPPFUNCDICT", {"RECORDID", "SYSRESID", "RESINSID", "APPFUNCID", "APPFUNCVAL", "APPFUNCRESID"}},
        // The views that serve every registered sheet as a template.
        {"SYSRESTEMPL", {"SYSRESID", "SYSRESCODE", "TABLENAME", "READMODEL", "DEFAULTSHEET"}},
        {"SYSTABLEDICT", {"TABLENAME", "KEYFIELDNAME"}},
        {"SYSFIELDDICT",
         {"FIELDID", "TABLENAME", "FIELDNAME", "FIELDTYPE", "FIELDLEN", "PRIMARYFLAG", "SPIDERFLAG"}},
    };
    for (const auto& [table, columns] : tables) {
        SCOPED_TRACE(table);
        std::set<std::string> have = Columns(db, table);
        ASSERT_FALSE(have.empty()) << "missing";
        for (const std::string& column : columns)
            EXPECT_TRUE(have.count(column)) << column;
    }
    // A proxy password is never kept with an attachment.
    EXPECT_FALSE(Columns(db, "SYSATTACHMENT").count("PROXYPSWD"));

    // The default sheet is registered with its fields and is the template of its own table.
    EXPECT_EQ(Texts(db, "SELECT SHEETNAME FROM SYSSHEETINFO WHERE DEFAULTSHEET = 1"),
              std::vector<std::string>{"NEWS"});
    EXPECT_EQ(Texts(db, "SELECT TABLENAME || ' ' || SYSRESCODE FROM SYSRESTEMPL WHERE SYSRESID = 3001"),
              std::vector<std::string>{"NEWS TBLTEXTSHEET"})
        << "the news sheet the news-site actions ask for";
    EXPECT_EQ(Texts(db, "SELECT FIELDNAME FROM SYSFIELDDICT WHERE TABLENAME = 'NEWS' AND PRIMARYFLAG = 1"),
              std::vector<std::string>{"RECID"});
    // The site wizard gathers into the fields the dictionary marks; the program fills the others.
    EXPECT_EQ(Texts(db,
                    "SELECT FIELDNAME FROM SYSFIELDDICT WHERE TABLENAME = 'NEWS' AND SPIDERFLAG = 1 "
                    "ORDER BY FIELDNAME"),
              (std::vector<std::string>{"NEWSABSTRACT", "NEWSAUTHOR", "NEWSCONTENT", "NEWSKEYWORDS",
                                        "NEWSSOURCE", "NEWSTITLE", "PUBDATETIME"}));
    std::vector<std::string> registered =
        Texts(db, "SELECT FIELDNAME FROM SYSFIELDINFO WHERE SHEETID = 3001 ORDER BY TABLEORDER");
    std::set<std::string> newsColumns = Columns(db, "NEWS");
    EXPECT_EQ(registered.size(), newsColumns.size());
    for (const std::string& name : registered)
        EXPECT_TRUE(newsColumns.count(name)) << name << " is registered but not a column";

    // The permission upload found the permission tables' templates: the user with the password set
    // at the first start (the MD5 text), the roles, the powers and their links are copied.
    EXPECT_EQ(
        Texts(db, "SELECT LOGONNAME || ' ' || LOGONPSWD FROM SYSUSER"),
        std::vector<std::string>{
            "admin " +
            std::string(
                DataEncrypt::COXDataEncrypt::EncryptStringByMd5(L"record-tables-1").ToUtf8().GetString())});
    EXPECT_EQ(Texts(db, "SELECT COUNT(*) FROM SYSROLE"), std::vector<std::string>{"2"});
    EXPECT_EQ(Texts(db, "SELECT COUNT(*) FROM SYSPOWER"), std::vector<std::string>{"9"});
    EXPECT_EQ(Texts(db, "SELECT COUNT(*) FROM SYSROLE2POWER"), std::vector<std::string>{"13"});
    EXPECT_EQ(Texts(db, "SELECT COUNT(*) FROM SYSUSER2ROLE"), std::vector<std::string>{"1"});
    sqlite3_close(db);
}

// The site wizard of the shipped menus, tool bar and site grid lists the sheets a site may gather
// into; without that list it offered none, and no site could be finished.
TEST(ShippedRecordTablesTest, TheSiteWizardActsListTheRegisteredSheets) {
    ScratchFolder folder;
    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    sqlite3* config = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder.path() / "config" / "OrvoSpider.dll").string().c_str(), &config,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3* app = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((folder.path() / "appdb.db").string().c_str(), &app, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    for (const char* actInst : {"1010", "1031", "1040"}) {
        SCOPED_TRACE(actInst);
        std::vector<std::string> params =
            Texts(config, std::string("SELECT PARAMSTR FROM SYSACTINST WHERE ACTINSID = ") + actInst);
        ASSERT_EQ(params.size(), 1u);
        const std::string& param = params[0];
        const std::string open = "<PAM_LISTTABLESQL>", close = "</PAM_LISTTABLESQL>";
        const size_t start = param.find(open), end = param.find(close);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << param;
        const std::string query = param.substr(start + open.size(), end - start - open.size());
        EXPECT_EQ(Texts(app, query), (std::vector<std::string>{"3001", "10101", "10102"})) << query;
        EXPECT_NE(param.find("<PAM_SQLEXEPOS>1</PAM_SQLEXEPOS>"), std::string::npos)
            << "the list is read from the application database";
    }
    sqlite3_close(app);
    sqlite3_close(config);
}

// An application database made by a configuration before the news sheet had its code gets the
// code and the view when the configuration is upgraded: the raised "APPVERSION" runs the
// application database's scripts again; the user's sheet keeps its name as its code.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationGivesAnOlderApplicationDatabaseTheNewsSheet) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0041");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(Texts(db, "SELECT SYSRESCODE FROM SYSRESTEMPL WHERE SYSRESID = 3001"),
              std::vector<std::string>{"NEWS"});
    EXPECT_EQ(
        sqlite3_exec(db,
                     "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, SHEETCODE, DEFAULTSHEET) "
                     "VALUES(100000, 'MYSHEET', 'mine', NULL, 0)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Texts(db, "SELECT SYSRESID || ' ' || SYSRESCODE FROM SYSRESTEMPL ORDER BY SYSRESID"),
              (std::vector<std::string>{"3001 TBLTEXTSHEET", "10101 RES_SYSBBSTHREAD",
                                        "10102 RES_SYSBBSREPLY", "100000 MYSHEET"}));
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// A sheet made before new sheets got the indexes of their URL hash and site gets them when the
// configuration is upgraded, so that gathering into it no longer reads the whole sheet for each
// record's duplicate check; a registered name that is no SQL name is left alone.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationIndexesTheSheetsMadeBefore) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0053");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE OLDSHEET(RECID INT PRIMARY KEY, URLADDR VARCHAR(500), SITEID INT, "
                           "URLHASH VARCHAR(50));"
                           "CREATE TABLE NOHASH(RECID INT PRIMARY KEY, SITEID INT);"
                           "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, DEFAULTSHEET) VALUES"
                           "(100000, 'OLDSHEET', 'old', 0), (100001, 'NOHASH', 'no hash', 0),"
                           "(100002, 'BAD(X);DROP TABLE OLDSHEET', 'bad', 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Texts(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                    "tbl_name IN ('OLDSHEET', 'NOHASH', 'NEWS') ORDER BY name"),
              (std::vector<std::string>{"NEWS_ADDDATETIMEIDX", "NEWS_PUBDATETIMEIDX", "NEWS_SITEIDIDX",
                                        "NEWS_URLHASHIDX", "NOHASH_SITEIDIDX", "OLDSHEET_SITEIDIDX",
                                        "OLDSHEET_URLHASHIDX"}));
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// Fields marked 查重 before marking made an index get one when the configuration is upgraded: the
// duplicate check of every gathered record looks them up. A field not marked gets none.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationIndexesTheCheckedFieldsMadeBefore) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0067");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE OLDSHEET(RECID INT PRIMARY KEY, TITLE VARCHAR(200), NOTE VARCHAR(20));"
                  "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, DEFAULTSHEET) VALUES"
                  "(100000, 'OLDSHEET', 'old', 0);"
                  "INSERT INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, FIELDNAME, FIELDTITLE, FIELDTYPE, "
                  "FIELDLENGTH, CHKEXISTFLAG) VALUES(100000, 100000, 1, 'TITLE', 't', 0, 200, 1),"
                  "(100001, 100000, 2, 'NOTE', 'n', 0, 20, 0)",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Texts(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                    "tbl_name = 'OLDSHEET' ORDER BY name"),
              std::vector<std::string>{"OLDSHEET_TITLEIDX"});
    sqlite3_close(db);
}

// A record grid sorted by a date read and sorted the whole sheet for every page, and a search by a
// range of dates read every record. An upgraded configuration gives every sheet made before an
// index of each of its dates with the record id, the order in which the grid sorts; a sheet
// without the date gets none, nor one without a record id.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationIndexesTheDatesOfTheSheetsMadeBefore) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0199");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE OLDSHEET(RECID INT PRIMARY KEY, TITLE VARCHAR(200), "
                           "ADDDATETIME VARCHAR(30));"
                           "CREATE TABLE NODATE(RECID INT PRIMARY KEY, TITLE VARCHAR(200));"
                           "CREATE TABLE NOKEY(ID INT PRIMARY KEY, ADDDATETIME VARCHAR(30));"
                           "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, DEFAULTSHEET) VALUES"
                           "(100000, 'OLDSHEET', 'old', 0), (100001, 'NODATE', 'no date', 0),"
                           "(100002, 'NOKEY', 'no key', 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(
        Texts(db,
              "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%DATETIMEIDX' ORDER BY "
              "name"),
        std::vector<std::string>{});
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Each index and its columns in order.
    EXPECT_EQ(Texts(db,
                    "SELECT m.name || ':' || (SELECT GROUP_CONCAT(name) FROM (SELECT name FROM "
                    "pragma_index_info(m.name) ORDER BY seqno)) FROM sqlite_master m WHERE m.type = 'index' "
                    "AND m.name LIKE '%DATETIMEIDX' ORDER BY m.name"),
              (std::vector<std::string>{
                  "BBSREPLY_ADDDATETIMEIDX:ADDDATETIME,RECID", "BBSREPLY_PUBDATETIMEIDX:PUBDATETIME,RECID",
                  "BBSTHREAD_ADDDATETIMEIDX:ADDDATETIME,RECID", "BBSTHREAD_PUBDATETIMEIDX:PUBDATETIME,RECID",
                  "NEWS_ADDDATETIMEIDX:ADDDATETIME,RECID", "NEWS_PUBDATETIMEIDX:PUBDATETIME,RECID",
                  "OLDSHEET_ADDDATETIMEIDX:ADDDATETIME,RECID"}));
    sqlite3_close(db);
}

// A date marked 查重 had the index of its sheet's name for it on the date alone, which the upgrade
// kept in place of the date's index with the record id; it now gives way to that one.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationKeysTheIndexOfACheckedDate) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0208");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE CHECKED(RECID INT PRIMARY KEY, ADDDATETIME VARCHAR(30), "
                           "PUBDATETIME VARCHAR(30));"
                           "CREATE INDEX CHECKED_ADDDATETIMEIDX ON CHECKED(ADDDATETIME);"
                           "INSERT INTO CHECKED VALUES(1, '2024-01-02 03:04:05', '2024-01-01');"
                           "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, DEFAULTSHEET) VALUES"
                           "(100000, 'CHECKED', 'checked', 0);"
                           "INSERT INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, FIELDNAME, FIELDTITLE, "
                           "FIELDTYPE, FIELDLENGTH, CHKEXISTFLAG) VALUES"
                           "(100000, 100000, 1, 'ADDDATETIME', 'a', 0, 30, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Texts(db,
                    "SELECT m.name || ':' || (SELECT GROUP_CONCAT(name) FROM (SELECT name FROM "
                    "pragma_index_info(m.name) ORDER BY seqno)) FROM sqlite_master m WHERE m.type = 'index' "
                    "AND m.tbl_name = 'CHECKED' AND m.sql IS NOT NULL ORDER BY m.name"),
              (std::vector<std::string>{"CHECKED_ADDDATETIMEIDX:ADDDATETIME,RECID",
                                        "CHECKED_PUBDATETIMEIDX:PUBDATETIME,RECID"}));
    EXPECT_EQ(Texts(db, "SELECT ADDDATETIME FROM CHECKED"), std::vector<std::string>{"2024-01-02 03:04:05"});
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// A template of the application database reads its links and application function values there;
// an application database made before the tables were shipped logged two "doesn't exist" errors
// for each template it served. An upgraded configuration gives it the tables.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationGivesAnOlderApplicationDatabaseTheTemplateLinks) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0065");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_TRUE(Columns(db, "SYSRESLINK").empty());
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"SYSRESLINK", "SYSAPPFUNC", "SYSAPPFUNCDICT"}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(Columns(db, table).empty());
        EXPECT_EQ(Texts(db, std::string("SELECT COUNT(*) FROM ") + table), std::vector<std::string>{"0"});
    }
    // The queries of a template's links and function values run on it as the metadata object
    // sends them.
    EXPECT_EQ(Texts(db,
                    "SELECT (SELECT APPFUNFIELDNAME FROM SYSAPPFUNC b WHERE b.APPFUNCID=a.APPFUNCID) AS "
                    "APPFUNCFIELDNAME FROM SYSAPPFUNCDICT a WHERE a.SYSRESID=(SELECT SYSRESID FROM "
                    "SYSRESTEMPL WHERE SYSRESCODE='RES_SYSRESTEMPL') AND RESINSID=3001"),
              std::vector<std::string>{});
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// Two programs on one application database kept no trace of which of them gathered a site, so the
// first to end wrote 完成 while the other still gathered it. An application database made before
// gets the table of the programs' site runs, with its site index.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationGivesAnOlderApplicationDatabaseTheSiteRuns) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0153");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_TRUE(Columns(db, "SYSSPIDERSITERUN").empty());
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Columns(db, "SYSSPIDERSITERUN"),
              (std::set<std::string>{"RUNKEY", "SITEID", "RUNNERCODE", "STARTTIME"}));
    EXPECT_EQ(Texts(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                    "tbl_name = 'SYSSPIDERSITERUN'"),
              std::vector<std::string>{"SYSSPIDERSITERUN_SITEIDIDX"});
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// Two desks of one user on one application database shared one on-line mark, and a killed program
// left its user on line for good. An application database made before gets the table of the desks,
// with its user index.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationGivesAnOlderApplicationDatabaseTheUserDesks) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0249");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_TRUE(Columns(db, "SYSUSERDESK").empty());
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Columns(db, "SYSUSERDESK"),
              (std::set<std::string>{"DESKKEY", "USERID", "BEATTIME", "SESSIONID"}));
    EXPECT_EQ(Texts(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                    "tbl_name = 'SYSUSERDESK'"),
              std::vector<std::string>{"SYSUSERDESK_USERIDIDX"});
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// An application database made before the forum sheets were shipped gets their tables and their
// registration when the configuration is upgraded, each field with an id of its own; a sheet the
// user made keeps its id and its fields.
TEST(ShippedRecordTablesTest, AnUpgradedConfigurationGivesAnOlderApplicationDatabaseTheForumSheets) {
    ScratchFolder folder;
    StartOnShippedScripts(folder, "0146");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path file = folder.path() / "appdb.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    EXPECT_TRUE(Columns(db, "BBSTHREAD").empty());
    EXPECT_EQ(
        sqlite3_exec(db,
                     "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, SHEETCODE, DEFAULTSHEET) "
                     "VALUES(100000, 'MYSHEET', 'mine', NULL, 0); INSERT INTO SYSFIELDINFO(FIELDID, "
                     "SHEETID, TABLEORDER, FIELDNAME, FIELDTITLE, FIELDTYPE, FIELDLENGTH) VALUES(100000, "
                     "100000, 0, 'RECID', 'id', 2, 0)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    StartOnShippedScripts(folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"SYSBBSFORUM", "BBSTHREAD", "BBSREPLY"}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(Columns(db, table).empty());
    }
    EXPECT_EQ(Texts(db,
                    "SELECT SYSRESID || ' ' || SYSRESCODE || ' ' || TABLENAME FROM SYSRESTEMPL ORDER BY "
                    "SYSRESID"),
              (std::vector<std::string>{"3001 TBLTEXTSHEET NEWS", "10101 RES_SYSBBSTHREAD BBSTHREAD",
                                        "10102 RES_SYSBBSREPLY BBSREPLY", "100000 MYSHEET MYSHEET"}));
    // The gathering fields of each sheet, in their order; the columns the server writes follow.
    EXPECT_EQ(Texts(db,
                    "SELECT SHEETID || ' ' || GROUP_CONCAT(FIELDNAME, ',') FROM (SELECT SHEETID, FIELDNAME "
                    "FROM SYSFIELDINFO WHERE SYSFIELDFLAG = 0 AND SHEETID IN (10101, 10102) ORDER BY "
                    "SHEETID, TABLEORDER) GROUP BY SHEETID"),
              (std::vector<std::string>{"10101 TITLE,AUTHOR,PUBDATETIME,CONTENT",
                                        "10102 THREADID,AUTHOR,PUBDATETIME,CONTENT"}));
    EXPECT_EQ(Texts(db,
                    "SELECT SHEETID || ' ' || COUNT(*) FROM SYSFIELDINFO WHERE SHEETID IN (10101, 10102) "
                    "GROUP BY SHEETID"),
              (std::vector<std::string>{"10101 16", "10102 16"}));
    EXPECT_EQ(
        Texts(db,
              "SELECT COUNT(*) FROM (SELECT FIELDID FROM SYSFIELDINFO GROUP BY FIELDID HAVING COUNT(*) > 1)"),
        std::vector<std::string>{"0"});
    EXPECT_EQ(Texts(db, "SELECT FIELDNAME FROM SYSFIELDINFO WHERE FIELDID = 100000"),
              std::vector<std::string>{"RECID"});
    EXPECT_EQ(Texts(db, "SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME = 'SYSDBVERSION'"),
              std::vector<std::string>{kAppVersion});
    sqlite3_close(db);
}

// A news site is filed under a channel (a site group of the news sheet): a new application database
// has the channel 新闻, which the web-news-site card lists; without it a new user's first news site
// was refused with "请选择一个保存频道". An older database gets it with the upgrade unless it has a
// channel of the news sheet already.
TEST(ShippedRecordTablesTest, AnApplicationDatabaseHasANewsChannelThatTheNewsSiteCardLists) {
    struct Case {
        const char* name;
        const char* before;  // run on the older database, "" for a new one
        std::vector<std::string> channels;
    } cases[] = {
        {"a new database", "", {"新闻 3001 0"}},
        {"an older database without a channel", "SELECT 1", {"新闻 3001 0"}},
        {"an older database with a channel of another sheet",
         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID) VALUES(100000, 0, '论坛', 100000)",
         {"论坛 100000 0", "新闻 3001 0"}},
        {"an older database with a channel of the news sheet",
         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID) VALUES(100000, 0, '要闻', 3001)",
         {"要闻 3001 0"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScratchFolder folder;
        const fs::path file = folder.path() / "appdb.db";
        sqlite3* db = nullptr;
        if (*item.before) {
            StartOnShippedScripts(folder, "0061");
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
            EXPECT_EQ(Texts(db, "SELECT COUNT(*) FROM SYSITEMINFO"), std::vector<std::string>{"0"});
            EXPECT_EQ(sqlite3_exec(db, item.before, nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        StartOnShippedScripts(folder);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(Texts(db,
                        "SELECT ITEMNAME || ' ' || SHEETID || ' ' || PARENTID FROM SYSITEMINFO "
                        "ORDER BY ITEMORDER, ITEMID"),
                  item.channels);
        // The card's list of channels, read where the card reads it.
        sqlite3* config = nullptr;
        ASSERT_EQ(sqlite3_open_v2((folder.path() / "config" / "OrvoSpider.dll").string().c_str(), &config,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        std::vector<std::string> props =
            Texts(config,
                  "SELECT FieldProp FROM SysCardField WHERE SYSCARDID = 1001 AND FIELDNAME = 'SPIDERITEMID'");
        sqlite3_close(config);
        ASSERT_EQ(props.size(), 1u);
        const std::string& prop = props[0];
        const size_t start = prop.find("<SQL>"), end = prop.find("</SQL>");
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << prop;
        EXPECT_NE(prop.find("<SQLExePos>1</SQLExePos>"), std::string::npos);
        std::vector<std::string> listed;
        for (const std::string& channel : item.channels)
            if (channel.find(" 3001 ") != std::string::npos)
                listed.push_back(channel.substr(0, channel.find(' ')));
        EXPECT_EQ(Texts(db, "SELECT ITEMNAME FROM (" + prop.substr(start + 5, end - start - 5) + ")"),
                  listed);
        sqlite3_close(db);
    }
}

}  // namespace
