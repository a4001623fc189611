// The shipped configuration scripts give every table and column the loaders read: every SELECT
// text of the start-up, the parameters, the metadata loaders (acts, dealers, menus, bars, pages,
// trees, grids, cards, reports, templates) and the main frame, taken from their source files,
// prepares and runs on a database made from the scripts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OrvoAppLib/OXConfigSeeder.h"
#include "common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The SELECT texts of a source file, adjacent literals joined.
std::vector<std::string> SelectTexts(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = std::regex_replace(text.str(), std::regex("\"\\s*L?\""), "");
    std::vector<std::string> found;
    std::regex select("L?\"(SELECT [^\"]*)\"", std::regex::icase);
    for (auto it = std::sregex_iterator(source.begin(), source.end(), select); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1]);
    return found;
}

TEST(ShippedSchemaTest, EveryLoaderQueryRunsOnTheShippedDatabase) {
    const fs::path root(ORVO_SOURCE_DIR);
    ScratchFolder folder;
    CString error;
    CString db = CString::FromUtf8((folder.path() / "config.dll").string().c_str());
    ASSERT_EQ(COXConfigSeeder::EnsureConfigDatabase(
                  db.GetString(), CString::FromUtf8((root / "config" / "cfgdb").string().c_str()).GetString(),
                  &error),
              1)
        << error.ToUtf8().GetString();
    sqlite3* config = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder.path() / "config.dll").string().c_str(), &config, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);

    std::vector<fs::path> loaders;
    for (const fs::path& folderName :
         {root / "src" / "OvComClient" / "metadata", root / "src" / "OrvoAppLib"}) {
        for (const auto& entry : fs::directory_iterator(folderName)) {
            std::string name = entry.path().filename().string();
            bool loader = folderName.filename() == "metadata" || name.rfind("OXAppBase", 0) == 0 ||
                          name.rfind("OXMainFrame", 0) == 0;
            if (entry.path().extension() == ".cpp" && loader)
                loaders.push_back(entry.path());
        }
    }
    // The other readers of the configuration database: the permission client and its actions, the
    // first-start password, the configuration check, stored scripts, status groups, forum templates
    // and legends.
    for (const char* name :
         {"src/OvComClient/services/OvPowerClient.cpp", "src/OvComClient/services/OvPowerClientUpload.cpp",
          "src/OvComClient/OvComClientExpUsers.cpp", "src/OrvoAppLib/OXFirstStartPassword.cpp",
          "src/OrvoAppLib/OXConfigCheck.cpp", "src/OvAppGuiMod/cards/OvMultiLineEditDlg.cpp",
          "src/OvAppGuiMod/pages/OXMacrosEditHandler.cpp", "src/OvSpiderMod/OvSpiderModExpForum.cpp",
          "src/OvSpiderMod/engine/rules/OvSpiderHelperForum.cpp",
          "src/OvSpiderMod/engine/script/OvScriptFunctions.cpp"})
        loaders.push_back(root / name);
    int checked = 0;
    for (const fs::path& file : loaders) {
        for (std::string query : SelectTexts(file)) {
            // The user-data database's tables are made by the application at start, not shipped;
            // a text whose table is a run-time name, or only its head, is no whole query.
            if (query.find("USRGUICONFIG") != std::string::npos ||
                query.find("SYSDBVERSION") != std::string::npos ||
                query.find("FROM %s") != std::string::npos || query.back() == ' ')
                continue;
            SCOPED_TRACE(file.filename().string() + ": " + query);
            query = std::regex_replace(query, std::regex("%d"), "1");
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(config, query.c_str(), -1, &statement, nullptr), SQLITE_OK)
                << sqlite3_errmsg(config);
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
            EXPECT_EQ(sqlite3_finalize(statement), SQLITE_OK) << sqlite3_errmsg(config);
            ++checked;
        }
    }
    // Guards against a source layout the search no longer finds.
    EXPECT_GT(checked, 20);
    sqlite3_close(config);
}

}  // namespace
