// COXAppUtility's resource folders and screen operations, and the configuration seeder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoCmnDll/foundation/IAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Records each icon made: its bytes, cell and size; answers handle numbers from 1.
class RecordingUi : public IAppUtilityUi {
public:
    HICON IconFromImage(const void* bytes, size_t size, int cell, int cx, int cy) override {
        made.push_back(std::string(static_cast<const char*>(bytes), size) + "|" + std::to_string(cell) + "|" +
                       std::to_string(cx) + "x" + std::to_string(cy));
        return reinterpret_cast<HICON>(made.size());
    }
    HBITMAP BitmapFromImage(const void*, size_t) override { return nullptr; }
    void DestroyIcon(HICON) override {}
    void DeleteBitmap(HBITMAP) override {}
    int CopyTextToClipboard(HWND, const wchar_t*) override { return 1; }
    int BrowseFolder(const wchar_t*, CString&) override { return 0; }
    int PromptODBCConnection(HWND, CString&, CString&) override { return 0; }

    std::vector<std::string> made;
};

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(folder.path() / "res" / "strings.ini", "[STRINGS]\n7=application text\n");
        WriteFile(folder.path() / "Lang" / "strings.ini", "[STRINGS]\n7=module text\n");
        WriteFile(folder.path() / "Other" / "strings.ini", "[STRINGS]\n7=other text\n");
        WriteFile(folder.path() / "res" / "bitmap14001.png", "strip");
        WriteFile(folder.path() / "res" / "icon14002.png", "ok");
    }
    void TearDown() override { COXAppUtility::SetUi(nullptr); }

    ScratchFolder folder;
    ScopedAppDir appDir{folder.path().string()};
};

TEST_F(ResourcesTest, WithoutAScreenEverythingAnswersNothing) {
    CString folderText;
    CString connection = L"old", error;
    EXPECT_EQ(COXAppUtility::GetCommonSmallImage(3), nullptr);
    EXPECT_EQ(COXAppUtility::GetOKSmallImage(), nullptr);
    EXPECT_EQ(COXAppUtility::GetIconFromResources(128, 16, 16), nullptr);
    EXPECT_EQ(COXAppUtility::GetBitmapFromResources(15000), nullptr);
    EXPECT_EQ(COXAppUtility::BrowseFileFolder(L"Pick", folderText), 0);
    EXPECT_EQ(COXAppUtility::BrowseAndGetODBCConnectionStr(nullptr, connection, error), 0);
    EXPECT_TRUE(connection.IsEmpty());
    COXAppUtility::CopyStringToClipboard(nullptr, L"text");
    // Strings need no screen.
    EXPECT_EQ(COXAppUtility::GetStringFromResource(7), L"application text");
}

TEST_F(ResourcesTest, StringsOfResourceModules) {
    struct Row {
        const char* name;
        UINT id;
        const wchar_t* file;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"present", 7, L"Lang.dll", L"module text"},
        {"any case and no extension", 7, L"Other", L"other text"},
        {"missing id", 8, L"Lang.dll", L""},
        {"id 0", 0, L"Lang.dll", L""},
        {"missing module", 7, L"None.dll", L""},
        {"a module outside the folder", 7, L"../Lang.dll", L""},
        {"no module held", 7, nullptr, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXAppUtility::GetStringFromDll(row.id, row.file), row.text);
    }
}

TEST_F(ResourcesTest, ResourceModuleOwnership) {
    // A loaded module is the class's: handing in another releases it.
    HINSTANCE loaded = COXAppUtility::LoadResourceDll(L"Lang.dll", 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(COXAppUtility::GetStringFromDll(7, nullptr), L"module text");
    HINSTANCE handed = COXAppUtility::OpenResourceModule(L"Other.dll");
    COXAppUtility::SetResourceDll(handed);
    EXPECT_TRUE(COXAppUtility::GetResourceModuleFolder(loaded).IsEmpty());
    EXPECT_EQ(COXAppUtility::GetStringFromDll(7, nullptr), L"other text");
    // While a handed-in module is held, SetResourceDll changes nothing, and LoadResourceDll keeps
    // it, now owned by the class.
    COXAppUtility::SetResourceDll(COXAppUtility::OpenResourceModule(L"Lang.dll"));
    EXPECT_EQ(COXAppUtility::GetResourceDll(), handed);
    EXPECT_EQ(COXAppUtility::LoadResourceDll(L"Lang.dll", 0), handed);
    EXPECT_EQ(COXAppUtility::GetStringFromDll(7, nullptr), L"other text");
    // An object going releases the owned module.
    { COXAppUtility utility; }
    EXPECT_EQ(COXAppUtility::GetResourceDll(), nullptr);
    EXPECT_TRUE(COXAppUtility::GetResourceModuleFolder(handed).IsEmpty());
}

TEST_F(ResourcesTest, SmallImages) {
    RecordingUi ui;
    COXAppUtility::SetUi(&ui);
    EXPECT_NE(COXAppUtility::GetCommonSmallImage(34), nullptr);
    EXPECT_NE(COXAppUtility::GetCommonSmallImage(35), nullptr);
    EXPECT_NE(COXAppUtility::GetOKSmallImage(), nullptr);
    EXPECT_EQ(COXAppUtility::GetCommonSmallImage(40), nullptr);
    ASSERT_EQ(ui.made.size(), 3u);
    EXPECT_EQ(ui.made[0], "strip|34|16x16");
    EXPECT_EQ(ui.made[1], "ok|-1|16x16");
    EXPECT_EQ(ui.made[2], ui.made[1]);
}

// ---- The configuration seeder.

class SeederTest : public ::testing::Test {
protected:
    std::filesystem::path Script(const char* name, const std::string& text) {
        std::filesystem::path path = folder.path() / "cfgdb" / name;
        WriteFile(path, text);
        return path;
    }
    int Ensure(CString* error = nullptr) {
        return COXConfigSeeder::EnsureConfigDatabase(
            CString::FromUtf8(db.string().c_str()).GetString(),
            CString::FromUtf8((folder.path() / "cfgdb").string().c_str()).GetString(), error);
    }
    std::string Query(const char* sql) {
        sqlite3* handle = nullptr;
        std::string value;
        if (sqlite3_open_v2(db.string().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(handle);
        return value;
    }

    ScratchFolder folder;
    std::filesystem::path db = folder.path() / "config" / "App.dll";
};

TEST_F(SeederTest, NewAndLaterScripts) {
    Script("0001-tables.sql", "CREATE TABLE T(A TEXT);\n-- rows\nINSERT INTO T VALUES('一');\n");
    Script("0003-more.sql", "INSERT INTO T VALUES('三');");
    Script("notes.txt", "not a script");
    ASSERT_EQ(Ensure(), 1);
    EXPECT_EQ(Query("PRAGMA user_version"), "3");
    EXPECT_EQ(Query("SELECT group_concat(A, ',') FROM T"), "一,三");
    EXPECT_FALSE(std::filesystem::exists(db.string() + ".new"));
    // A later start runs only the script added above the version.
    Script("0004-added.sql", "INSERT INTO T VALUES('四');");
    Script("0002-late.sql", "INSERT INTO T VALUES('二');");
    ASSERT_EQ(Ensure(), 1);
    EXPECT_EQ(Query("SELECT group_concat(A, ',') FROM T"), "一,三,四");
    EXPECT_EQ(Query("PRAGMA user_version"), "4");
    ASSERT_EQ(Ensure(), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM T"), "3");
}

TEST_F(SeederTest, AFailingScriptChangesNothing) {
    Script("0001-tables.sql", "CREATE TABLE T(A TEXT);");
    ASSERT_EQ(Ensure(), 1);
    Script("0002-bad.sql", "INSERT INTO T VALUES('x');\n\n  -- next\n  INSERT INTO Missing VALUES(1);\n");
    CString error;
    EXPECT_EQ(Ensure(&error), 0);
    EXPECT_EQ(error, L"config script 0002-bad.sql line 4: no such table: Missing");
    EXPECT_EQ(Query("PRAGMA user_version"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM T"), "0");

    // A new database whose script fails is not made at all.
    std::filesystem::remove(db);
    EXPECT_EQ(Ensure(&error), 0);
    EXPECT_FALSE(std::filesystem::exists(db));
    EXPECT_FALSE(std::filesystem::exists(db.string() + ".new"));
}

}  // namespace

namespace {

// The shipped scripts (copied beside the program) make a configuration database whose main
// window rows hang together.
TEST_F(SeederTest, ShippedMainWindowRows) {
    const char* modules = std::getenv("ORVO_MODULE_DIR");
    ASSERT_NE(modules, nullptr);
    std::filesystem::path scripts = std::filesystem::path(modules) / "config" / "cfgdb";
    ASSERT_TRUE(std::filesystem::is_directory(scripts));
    CString error;
    ASSERT_EQ(COXConfigSeeder::EnsureConfigDatabase(CString::FromUtf8(db.string().c_str()).GetString(),
                                                    CString::FromUtf8(scripts.string().c_str()).GetString(),
                                                    &error),
              1)
        << error.ToUtf8().GetString();
    struct Row {
        const char* sql;
        const char* value;
    };
    const Row rows[] = {
        {"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME='MainMenuID' AND PARAMTYPE=0", "1"},
        {"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME='MAINTOOLBARID' AND PARAMTYPE=0", "1"},
        {"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME='MainStatusBarID' AND PARAMTYPE=0", "1"},
        {"SELECT count(*) FROM SYSAPPPARAM WHERE PARAMNAME IN ('APPTITLEFORMAT','InitActInstIDs')", "2"},
        {"SELECT group_concat(NODECODE, ',') FROM (SELECT NODECODE FROM SYSMENUNODE WHERE MENUID=1 AND "
         "PARENTID=0 AND VISIBLE=1 ORDER BY NODEORDER)",
         "ID_MENU_FILE,ID_MENU_VIEW,ID_MENU_GATHER,ID_MENU_DATA,ID_MENU_TOOLS,ID_MENU_HELP"},
        {"SELECT count(*) FROM SysStatusPane WHERE StatusBarID=1 AND Visible=1", "3"},
        {"SELECT count(*) FROM SysNavTree WHERE NavTreeID=1", "1"},
        // Every act instance named by a menu node, a button, a cell or a start-up list exists.
        {"SELECT count(*) FROM (SELECT ACTINSIDS AS ID FROM SYSMENUNODE WHERE ACTINSIDS<>'' UNION ALL "
         "SELECT BTNACTINSIDS FROM SYSTOOLBARBTN WHERE BTNACTINSIDS<>'' UNION ALL SELECT ActInsID FROM "
         "SysAppCell "
         "UNION ALL SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME='InitActInstIDs') "
         "WHERE CAST(ID AS INT) NOT IN (SELECT ACTINSID FROM SYSACTINST)",
         "0"},
        // Every legend named is stored.
        {"SELECT count(*) FROM (SELECT LEGENDID AS ID FROM SYSMENUNODE UNION ALL SELECT LEGENDID FROM "
         "SYSTOOLBARBTN "
         "UNION ALL SELECT LegendID FROM SysStatusPane) WHERE ID>0 AND ID NOT IN (SELECT LegendID FROM "
         "SysLegend "
         "WHERE length(Legend)>0)",
         "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Query(row.sql), row.value);
    }
}

}  // namespace
