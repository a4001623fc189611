// The shipped configuration scripts over the life of one configuration database: first start,
// a start with nothing to run, an upgrade that keeps the user's rows, broken scripts and a
// database newer than the program. The steps run in order on one folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvoAppLib/OXConfigSeeder.h"
#include "common/AppLogCapture.h"
#include "common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Works on a copy of the shipped scripts in a scratch folder, so steps can add broken or later
// scripts without touching the shipped ones.
class ConfigUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr);
        fs::path shipped = fs::path(modules) / "config" / "cfgdb";
        ASSERT_TRUE(fs::is_directory(shipped));
        fs::create_directories(scripts);
        for (const auto& entry : fs::directory_iterator(shipped))
            if (entry.path().extension() == ".sql") {
                fs::copy_file(entry.path(), scripts / entry.path().filename());
                // A script's version is the number in the first four characters of its name:
                // "9000-fixture-upgrade.sql" gives 9000. The highest one is what a freshly built
                // database must report. A name without leading digits makes stoi throw.
                newest = std::max(newest, std::stoi(entry.path().filename().string().substr(0, 4)));
            }
        // Without this an empty script folder would go on to the steps with an expected version of
        // 0.
        ASSERT_GT(newest, 0);
    }

    int Ensure(CString* error) {
        return COXConfigSeeder::EnsureConfigDatabase(FromFsPath(db).GetString(),
                                                     FromFsPath(scripts).GetString(), error);
    }
    void Script(const char* name, const std::string& text) { PutBytes(FromFsPath(scripts / name), text); }
    // The first column of the first row, "" without a row, "error" when the query fails.
    static std::string Value(const fs::path& file, const std::string& sql) {
        sqlite3* handle = nullptr;
        // The preset stands for a failed open or a failed prepare, so neither can be mistaken for
        // an empty result.
        std::string value = "error";
        // Read-only opening does not create a missing file, so a query cannot bring about the
        // database whose absence is checked.
        if (sqlite3_open_v2(file.string().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
                int rc = sqlite3_step(statement);
                // A NULL column and a query without rows both give ""; only another result code
                // leaves "error".
                value = rc == SQLITE_ROW && sqlite3_column_text(statement, 0)
                            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                        : rc == SQLITE_ROW || rc == SQLITE_DONE ? ""
                                                                : "error";
            }
            // The statement must be finalized before the close below, as SQLite refuses to close a
            // connection with open statements. After a failed prepare it is null, which finalize
            // accepts.
            sqlite3_finalize(statement);
        }
        // Also needed after a failed open, since SQLite can hand back a handle even then.
        sqlite3_close(handle);
        return value;
    }
    std::string Value(const std::string& sql) const { return Value(db, sql); }
    void Exec(const std::string& sql) {
        sqlite3* handle = nullptr;
        // Unlike Value, this opens for writing and would create a missing file, so it belongs in
        // steps where the database already exists.
        ASSERT_EQ(sqlite3_open(db.string().c_str(), &handle), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(handle);
    }

    ScratchFolder folder;
    // The three paths are built from folder, so folder must stay declared above them. The database
    // is an SQLite file in spite of its .dll ending.
    fs::path scripts = folder.path() / "config" / "cfgdb";
    fs::path db = folder.path() / "config" / "OrvoSpider.dll";
    fs::path bak = folder.path() / "config" / "OrvoSpider.dll.bak";
    int newest = 0;
};

// The user's work that every upgrade must keep: a sheet's template, grid and field from id
// 100000, a changed system parameter and the admin's password.
const char kUserWork[] =
    "INSERT INTO SYSRESTEMPL(SYSRESID, SYSRESCODE, SYSRESNAME, TABLENAME, SYSRESTYPE) "
    "VALUES(100000, 'RES_MYSHEET', '我的表', 'MYSHEET', 0);"
    "INSERT INTO SYSDBGRID(DBGRIDID, GRIDNAME, SYSRESID, GRIDSQL, SQLEXEPOS, GRIDPROP) "
    "VALUES(100000, '我的表', 100000, 'SELECT * FROM MYSHEET', 1, '');"
    "INSERT INTO SYSDBGRIDFIELD(FIELDID, DBGRIDID, FIELDNAME, FIELDTITLE, DISPORDER, VISIBLE) "
    "VALUES(100000, 100000, 'TITLE', '标题', 1, 1);"
    "UPDATE SYSAPPPARAM SET PARAMVALUE='my title' WHERE PARAMNAME='APPTITLEFORMAT';"
    "UPDATE SYSUSER SET LOGONPSWD='25D55AD283AA400AF464C76D713C07AD' WHERE USERID=1;";

// A later program's script: a new menu node, a shipped caption changed, a shipped button retired,
// and the shipped parameter and user written again by the rules (they must not win).
const char kUpgrade[] =
    "INSERT OR REPLACE INTO SYSMENUNODE(NODEID, MENUID, PARENTID, NODETYPE, NODENAME, NODETIP, ACTINSIDS,\n"
    "  VISIBLE, NODEORDER, LEGENDID, POWERID, BASICCOMMAND, LANGUAGEMENU)\n"
    "  VALUES(90, 1, 1, 0, '新菜单', '', '', 1, 90, 0, 0, 0, 0);\n"
    "UPDATE SYSMENUNODE SET NODENAME='文件' WHERE MENUID=1 AND NODEID=1;\n"
    "DELETE FROM SYSTOOLBARBTN WHERE BUTTONID=2;\n"
    "INSERT OR IGNORE INTO SYSAPPPARAM VALUES(3, 'APPTITLEFORMAT', 'shipped', 0, 0, 0, 0, 0, '');\n"
    "INSERT OR IGNORE INTO SYSUSER(USERID, LOGONNAME, LOGONPSWD) VALUES(1, 'admin', '');\n";

// Each step starts from the files the step before left, so the order matters and a step cannot be
// run alone. The user's rows go in before the second start, and the later upgrade is checked
// against them.
TEST_F(ConfigUpgradeTest, LifeOfOneConfigurationDatabase) {
    // One step keeps a pointer into this string as its expected backup version, so it must outlive
    // the steps and stay unchanged.
    const std::string version = std::to_string(newest);
    struct Step {
        const char* name;
        // Prepares the files just before the database is ensured; it runs inside the loop, not
        // when the table is built.
        std::function<void()> before;
        int answer;
        const char* error;                                        // the answer's text, or "" when it succeeds
        std::vector<std::pair<std::string, std::string>> values;  // query, value on the database
        // Also tells a failed upgrade from a failed first start: both answer 0, but only the
        // upgrade had an old database to copy.
        const char* backupVersion;  // user_version of "<file>.bak"; null: no such file
        const char* warning;        // part of the one WARN line; null: none
    };
    const std::vector<Step> steps = {
        {"first start builds the database",
         [] {},
         1,
         "",
         {{"PRAGMA user_version", version},
          {"SELECT LOGONNAME || '|' || LOGONPSWD FROM SYSUSER", "admin|"},
          {"SELECT count(*) FROM SYSROLE2POWER WHERE ROLEID=1", "9"}},
         nullptr,
         nullptr},
        {"second start runs nothing",
         [&] { Exec(kUserWork); },
         1,
         "",
         {{"PRAGMA user_version", version},
          {"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMID=3", "my title"}},
         nullptr,
         nullptr},
        {"an upgrade keeps the user's rows",
         [&] { Script("9000-fixture-upgrade.sql", kUpgrade); },
         1,
         "",
         {{"PRAGMA user_version", "9000"},
          {"SELECT NODENAME FROM SYSMENUNODE WHERE MENUID=1 AND NODEID=90", "新菜单"},
          {"SELECT NODENAME FROM SYSMENUNODE WHERE MENUID=1 AND NODEID=1", "文件"},
          {"SELECT count(*) FROM SYSTOOLBARBTN WHERE BUTTONID=2", "0"},
          {"SELECT count(*) FROM SYSTOOLBARBTN WHERE BUTTONID=1", "1"},
          {"SELECT SYSRESCODE FROM SYSRESTEMPL WHERE SYSRESID=100000", "RES_MYSHEET"},
          {"SELECT GRIDSQL FROM SYSDBGRID WHERE DBGRIDID=100000", "SELECT * FROM MYSHEET"},
          {"SELECT FIELDTITLE FROM SYSDBGRIDFIELD WHERE FIELDID=100000", "标题"},
          {"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMID=3", "my title"},
          {"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1", "25D55AD283AA400AF464C76D713C07AD"}},
         version.c_str(),
         nullptr},
        {"a broken upgrade changes nothing and keeps the copy",
         [&] {
             Script("9001-broken.sql",
                    "DELETE FROM SYSMENUNODE WHERE NODEID=90;\n\nINSERT INTO Nowhere VALUES(1);\n");
         },
         0,
         "config script 9001-broken.sql line 3: no such table: Nowhere",
         {{"PRAGMA user_version", "9000"}, {"SELECT count(*) FROM SYSMENUNODE WHERE NODEID=90", "1"}},
         "9000",
         nullptr},
        {"a database newer than the scripts starts as it is",
         [&] {
             // With the broken script gone, 9000 is the newest again. The old backup is removed so
             // that its absence afterwards proves that no new one was made.
             fs::remove(scripts / "9001-broken.sql");
             fs::remove(bak);
             // Sets the version by hand above every script. Ensuring it must answer 1, leave 9500
             // and the rows alone, and say so in one warning.
             Exec("PRAGMA user_version=9500");
         },
         1,
         "",
         {{"PRAGMA user_version", "9500"}, {"SELECT count(*) FROM SYSMENUNODE WHERE NODEID=90", "1"}},
         nullptr,
         "is version 9500, newer than the newest script 9000-fixture-upgrade.sql"},
        {"a broken first start leaves no database",
         [&] {
             // Without the database the next call is a first start again. All scripts run from the
             // beginning, and the failure in the last one must leave no half-built file behind,
             // although the earlier scripts succeeded.
             fs::remove(db);
             Script("9001-broken.sql", "SELECT 1;\nINSERT INTO Nowhere VALUES(1);\n");
         },
         0,
         "config script 9001-broken.sql line 2: no such table: Nowhere",
         {},
         nullptr,
         nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        AppLogCapture log;
        CString error;
        EXPECT_EQ(Ensure(&error), step.answer);
        EXPECT_EQ(error.ToUtf8().GetString(), std::string(step.error));
        // The last step has no queries, since no database is left to ask.
        for (const auto& [sql, value] : step.values) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(Value(sql), value);
        }
        // A failed upgrade leaves the old database; a failed first start none.
        EXPECT_EQ(fs::exists(db), step.answer == 1 || step.backupVersion != nullptr);
        // Neither the database nor its backup may leave a ".new" file beside it, whether the step
        // succeeded or failed.
        EXPECT_FALSE(fs::exists(db.string() + ".new"));
        EXPECT_FALSE(fs::exists(bak.string() + ".new"));
        if (step.backupVersion)
            EXPECT_EQ(Value(bak, "PRAGMA user_version"), step.backupVersion);
        else
            EXPECT_FALSE(fs::exists(bak));
        // Only lines that begin with WARN are gathered, so other log lines do not disturb the
        // count. A step without an expected warning must have none.
        std::vector<std::string> warnings;
        for (const std::string& line : log.Lines())
            if (line.rfind("WARN", 0) == 0)
                warnings.push_back(line);
        if (step.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            // Looks for a part of the line only, so the text around it is left open; the line is
            // printed when the search fails.
            EXPECT_NE(warnings[0].find(step.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

}  // namespace
