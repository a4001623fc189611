#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "StartupTestSupport.h"
#include "common/ChildTest.h"

namespace {

// The refusal of a second start when no language file gives it.
const wchar_t* const kSecondStartChinese = L"本程序已在此文件夹中运行，不能再启动一个";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(StartupTest, FirstStartPreparesFoldersLogsIniAndTheUserDatabase) {
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "HOMEPAGE", "about:blank", 1, "");
    ASSERT_EQ(Start(), 1);

    for (const wchar_t* folder : {L"applog", L"appdat", L"update"})
        EXPECT_TRUE(PathIsFolder(m_folder / folder)) << CString(folder).ToUtf8().GetString();
    std::string ini = TakeBytes(File(L"%s/%s.ini"));
    EXPECT_TRUE(Has(ini, "[GENERAL]")) << ini;
    EXPECT_TRUE(Has(ini, "HOMEPAGE=about:blank")) << ini;

    std::string log = TakeBytes(File(L"%s/applog/%s.log"));
    std::string banner(FormatText("==============%s Ver %s Build:%s==============", m_appName, L"1.0",
                                  m_app->GetAppBuildDate()));
    EXPECT_TRUE(Has(log, banner)) << log;

    EXPECT_NE(m_app->QueryInterface(L"GUID_APPCFGACCESSOR"), nullptr);
    EXPECT_NE(m_app->QueryInterface(L"GUID_USERDATAACCESSOR"), nullptr);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"CfgDatabaseType"), L"4");
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"CfgDBFilePath"), File(L"%s/%s.dll"));
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"UserDBFilePath"), File(L"%s/appdat/%s.dat"));

    EXPECT_EQ(UserRows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              "SYSDBFLOWID;SYSDBVERSION;USRGUICONFIG");
    EXPECT_EQ(UserRows("SELECT OBJECTNAME, OBJVERSION FROM SYSDBVERSION ORDER BY OBJECTNAME"),
              "SYSDBVERSION|1.0;USRGUICONFIG|1.0");

    CString error;
    ISQLClient* client = GetSQLClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->IsHasTable(L"USRGUICONFIG", 2, &error), 1);
    EXPECT_EQ(client->IsHasTable(L"NO_SUCH_TABLE", 2, &error), 0);

    // Exit rewrites the ini file.
    m_app->SetAppUserParam(L"HOMEPAGE", L"http://h/");
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_TRUE(Has(TakeBytes(File(L"%s/%s.ini")), "HOMEPAGE=http://h/"));
}

TEST_F(StartupTest, ChosenLanguageTranslatesTheTitleOfTheBanner) {
    SysParam("ENABLELANGUAGE", "1");
    SysParam("APPTITLE", "Spider");
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "LANGUAGE", "English", 0, "");
    std::filesystem::create_directories(m_folder.path() / "applan");
    std::string title = "Orvo Spider";
    PutBytes(File(L"%s/applan/%s_en.ini"),
             "[LANGUAGEDESC]\r\nLANGUAGENAME=English\r\n[" + std::string(m_appName.ToUtf8().GetString()) +
                 "]\r\nID_APPTITLE_TEXT=" + title + "\r\nID_APPTITLE_HASH=" +
                 DataEncrypt::COXDataEncrypt::MakeStringHash(L"Orvo Spider").ToUtf8().GetString() + "\r\n");
    ASSERT_EQ(Start(), 1);
    ILanguagePackage* language = GetLanguagePackage();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->GetCurLanguage(), L"English");
    EXPECT_EQ(language->GetLanguageTextByHash(L"ID_APPTITLE", L"Spider", m_appName.GetString()),
              L"Orvo Spider");
    // The title is kept for the process, so only the first start of the process shows it.
    std::string log = TakeBytes(File(L"%s/applog/%s.log"));
    EXPECT_TRUE(
        Has(log, "==============" + std::string(language->GetAppTitle().ToUtf8().GetString()) + " Ver 1.0"))
        << log;
}

TEST_F(StartupTest, UserDataScriptsRunOncePerVersion) {
    SysParam("INITUSERDATA", "7,8");
    metadata.scripts[7] = L"function main(p) end";
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(metadata.runs, 1);

    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(metadata.runs, 1);

    SysParam("APPVERSION", "2.0");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(metadata.runs, 2);
    EXPECT_EQ(UserRows("SELECT OBJECTNAME, OBJVERSION FROM SYSDBVERSION ORDER BY OBJECTNAME"),
              "SYSDBVERSION|2.0;USRGUICONFIG|1.0");

    SysParam("APPVERSION", "3.0");
    metadata.answer = COXXMLReturnError(0, L"boom").GetDoc();
    EXPECT_EQ(Start(), 0);
    EXPECT_TRUE(
        Has(TakeBytes(File(L"%s/applog/%s.log")), "Update application user config database error:boom"));
}

// The version row was written before the scripts ran, so a script that failed once never ran
// again.
TEST_F(StartupTest, AFailedUserDataScriptRunsAgainAtTheNextStart) {
    SysParam("INITUSERDATA", "7");
    metadata.scripts[7] = L"function main(p) end";
    const CString failed = COXXMLReturnError(0, L"boom").GetDoc();
    struct Row {
        const char* name;
        bool upgrade;  // the database is at 1.0 and the application moves to 2.0
        const char* rowBefore;
        const char* rowsAfter;
    } rows[] = {
        {"new database", false, "", "SYSDBVERSION|1.0;USRGUICONFIG|1.0"},
        {"new version", true, "1.0", "SYSDBVERSION|2.0;USRGUICONFIG|1.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_app.reset();
        std::error_code ignored;
        std::filesystem::remove(ToFsPath(File(L"%s/appdat/%s.dat")), ignored);
        SysParam("APPVERSION", "1.0");
        metadata.answer.Empty();
        if (row.upgrade) {
            ASSERT_EQ(Start(), 1);
            SysParam("APPVERSION", "2.0");
        }
        int runs = metadata.runs;
        metadata.answer = failed;
        EXPECT_EQ(Start(), 0);
        EXPECT_EQ(metadata.runs, runs + 1);
        EXPECT_EQ(UserRows("SELECT OBJVERSION FROM SYSDBVERSION WHERE OBJECTNAME='SYSDBVERSION'"),
                  row.rowBefore);

        metadata.answer.Empty();
        ASSERT_EQ(Start(), 1);
        EXPECT_EQ(metadata.runs, runs + 2) << "the script runs again";
        EXPECT_EQ(UserRows("SELECT OBJECTNAME, OBJVERSION FROM SYSDBVERSION ORDER BY OBJECTNAME"),
                  row.rowsAfter);
        ASSERT_EQ(Start(), 1);
        EXPECT_EQ(metadata.runs, runs + 2) << "and then no more";
    }
}

TEST_F(StartupTest, EmptyVersionCreatesNothing) {
    SysParam("APPVERSION", "");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(UserRows("SELECT name FROM sqlite_master"), "");
}

TEST_F(StartupTest, ExtensionModules) {
    std::filesystem::path built(std::getenv("ORVO_MODULE_DIR"));
    std::error_code error;
    std::filesystem::create_symlink(built / "libOrvoPlatform.so", m_folder.path() / "Plain.so", error);
    ASSERT_FALSE(error);
    std::filesystem::create_symlink(built / "TestActLib.so", m_folder.path() / "TestActLib.so", error);
    ASSERT_FALSE(error);
    PutBytes(m_folder / L"Broken.so", "not a library");
    Sql("INSERT INTO SYSAPPMODULE VALUES(1,'ovappdbamod.dll'),(2,'Plain.so'),(3,''),(4,'PLAIN.SO')");
    ASSERT_EQ(Start(), 1);
    CStringArray& modules = m_app->GetModuleList();
    ASSERT_EQ(modules.GetSize(), 3);
    EXPECT_EQ(modules[2], L"Plain.so");

    struct Row {
        const char* name;
        const char* dllName;
        const char* line;
    } rows[] = {
        {"not a library", "Broken.so", "Load application module dll file : Broken.so failed."},
        {"climbs out", "../Plain.so", "Load application module dll file : ../Plain.so failed."},
        {"absolute", "/lib/Plain.so", "Load application module dll file : /lib/Plain.so failed."},
        {"entry throws", "TestActLib.dll", "Initialize application module  dll file : TestActLib.dll failed"},
    };
    runTime[L"TEST_THROW_IN_INIT"] = L"1";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(std::string("INSERT INTO SYSAPPMODULE VALUES(9,'") + row.dllName + "')");
        EXPECT_EQ(Start(), 0);
        EXPECT_TRUE(Has(TakeBytes(File(L"%s/applog/%s.log")), row.line))
            << TakeBytes(File(L"%s/applog/%s.log"));
        Sql("DELETE FROM SYSAPPMODULE WHERE MODULEID=9");
    }
}

// The communication server as an extension module: wrong application-database settings leave
// the database unconnected and start-up goes on; settings that name a database connect it.
TEST_F(StartupTest, CommunicationServerConnectsWhenItsSettingsAllow) {
    std::filesystem::path built(std::getenv("ORVO_MODULE_DIR"));
    std::error_code error;
    std::filesystem::create_symlink(built / "OvComServer.so", m_folder.path() / "OvComServer.so", error);
    ASSERT_FALSE(error);
    Sql("INSERT INTO SYSAPPMODULE VALUES(1,'OvComServer.dll')");
    UserGroup(1, "AppDB", 1);
    UserParam(1, "DatabaseType", "4", 0, "");
    UserParam(1, "DBFilePath", "", 0, "");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"");

    Sql("UPDATE SYSAPPPARAM SET PARAMVALUE='appdb.db' WHERE PARAMNAME='DBFilePath'");
    std::filesystem::remove(ToFsPath(File(L"%s/%s.ini")), error);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"1");
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "appdb.db"));
    m_app->ExitInstance();
}

TEST_F(StartupTest, LogsStartEmptyAndLevelSevenSwitchesTheLogOff) {
    std::filesystem::create_directories(m_folder.path() / "applog");
    PutBytes(File(L"%s/applog/%s.log"), "old line\r\n");
    PutBytes(File(L"%s/applog/%s.sql"), "old statement\r\n");
    UserGroup(1, "LOG", 1);
    UserParam(1, "APPLOGLEVEL", "7", 0, "");
    ASSERT_EQ(Start(), 1);
    std::string log = TakeBytes(File(L"%s/applog/%s.log"));
    EXPECT_FALSE(Has(log, "old line"));
    EXPECT_FALSE(Has(TakeBytes(File(L"%s/applog/%s.sql")), "old statement"));
    g_AppLogger.LogError(L"after start");
    EXPECT_EQ(TakeBytes(File(L"%s/applog/%s.log")), log);
}

TEST_F(StartupTest, UserParametersFromTheIniFile) {
    const CString secret = DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"secret", L"brantelhof");
    const std::string encrypted = "<P><DATAENCRYPT>1</DATAENCRYPT></P>";
    const std::string path = "<P><FILEPATHTYPE>1</FILEPATHTYPE></P>";
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "BLANK", "fallback", 1, "");
    UserParam(1, "PASSWORD", "", 1, encrypted);
    UserParam(1, "STORED", "ABCDEF", 0, encrypted);
    UserParam(1, "DATADIR", "", 1, path);
    UserGroup(0, "ZERO", 2);
    UserParam(0, "SKIPPED", "x", 0, "");
    PutBytes(File(L"%s/%s.ini"), "[OLD]\r\nA=1\r\n[GENERAL]\r\nBLANK=   \r\nPASSWORD=" +
                                     std::string(secret.ToUtf8().GetString()) + "\r\nDATADIR=data/x\r\n");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"BLANK", L"?"), L"fallback");
    EXPECT_EQ(m_app->GetAppUserParam(L"PASSWORD", L"?"), L"secret");
    EXPECT_EQ(m_app->GetAppUserParam(L"STORED", L"?"), L"ABCDEF");
    EXPECT_EQ(m_app->GetAppUserParam(L"DATADIR", L"?"), m_folder / L"data/x");
    EXPECT_EQ(m_app->GetAppUserParam(L"SKIPPED", L"?"), L"?");
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"PASSWORD"), L"secret");

    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    std::string ini = TakeBytes(File(L"%s/%s.ini"));
    EXPECT_FALSE(Has(ini, "[OLD]")) << ini;
    EXPECT_TRUE(Has(ini, "DATADIR=data/x")) << ini;
    EXPECT_TRUE(Has(ini, "PASSWORD=" + std::string(secret.ToUtf8().GetString()))) << ini;
    EXPECT_FALSE(Has(ini, "STORED")) << ini;
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() /
                                         (m_appName.ToUtf8().GetString() + std::string(".ini.new"))));
}

// The parameter page lists the rows, and a parameter the ini file keeps (the language, the
// database settings) showed its shipped row instead of the value in use. After the start and after
// a write each row holds the value as the ini file keeps it; a secret never reaches its row.
TEST_F(StartupTest, IniKeptParametersShowTheirValueInUseInTheirRows) {
    const CString secret = DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"secret", L"brantelhof");
    UserGroup(1, "APP", 1);
    UserParam(1, "LANGUAGE", "", 1, "");
    UserParam(1, "DBHOST", "", 1, "");
    UserParam(1, "PASSWORD", "", 1, "<P><DATAENCRYPT>1</DATAENCRYPT></P>");
    UserParam(1, "DATADIR", "", 1, "<P><FILEPATHTYPE>1</FILEPATHTYPE></P>");
    PutBytes(File(L"%s/%s.ini"), "[APP]\r\nLANGUAGE=English\r\nDBHOST=db.example.test\r\nPASSWORD=" +
                                     std::string(secret.ToUtf8().GetString()) + "\r\nDATADIR=data/x\r\n");
    ASSERT_EQ(Start(), 1);
    auto row = [&](const char* name) { return ParamRow(name); };
    EXPECT_EQ(row("LANGUAGE"), "English");
    EXPECT_EQ(row("DBHOST"), "db.example.test");
    EXPECT_EQ(row("DATADIR"), "data/x");
    // A plain secret's row shows that it is set, and nothing once it is cleared.
    EXPECT_EQ(row("PASSWORD"), "******");

    m_app->SetAppUserParam(L"LANGUAGE", L"简体中文");
    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    EXPECT_EQ(row("LANGUAGE"), "简体中文");
    EXPECT_EQ(row("PASSWORD"), "******");
    m_app->SetAppUserParam(L"PASSWORD", L"");
    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    EXPECT_EQ(row("PASSWORD"), "");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"PASSWORD", L"?"), L"");

    // The ini file lost the secret: its row's mask is no password.
    Sql("UPDATE SYSAPPPARAM SET PARAMVALUE='******' WHERE PARAMNAME='PASSWORD'");
    PutBytes(File(L"%s/%s.ini"), "[APP]\r\nLANGUAGE=English\r\n");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"PASSWORD", L"?"), L"");
    EXPECT_EQ(row("PASSWORD"), "") << "a card saved as shown would take the mask";
}

// The publishing address with its account (http://user:password@host/...) was kept in the clear in
// its row, which the parameter page shows. Kept as a secret, the ini file holds it encrypted and the
// row holds it with the password masked; an address kept in the clear before reads as it did.
TEST_F(StartupTest, AnAddressKeptAsASecretShowsNoPasswordInItsRow) {
    const std::string encrypted = "<P><DATAENCRYPT>1</DATAENCRYPT></P>";
    const CString address = L"http://editor:s3%20cret@127.0.0.1:8080/import?x=a@b";
    const std::string shown = "http://editor:******@127.0.0.1:8080/import?x=a@b";
    UserGroup(1, "SPIDER", 1);
    UserParam(1, "POSTPUBLISHURL", address.ToUtf8().GetString(), 1, encrypted);
    UserParam(1, "PLAIN", "http://127.0.0.1/receive", 1, encrypted);
    UserParam(1, "NOTE", "kept", 1, "");
    auto row = [&](const char* name) { return ParamRow(name); };
    auto iniHolds = [&](const CString& value) {
        const std::string sealed =
            DataEncrypt::COXDataEncrypt::EncryptStringByDes(value, L"brantelhof").ToUtf8().GetString();
        return Has(TakeBytes(File(L"%s/%s.ini")), sealed);
    };
    PutBytes(File(L"%s/%s.ini"), "[SPIDER]\r\nNOTE=kept\r\n");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L"?"), address) << "kept in the clear before";
    EXPECT_TRUE(iniHolds(address)) << TakeBytes(File(L"%s/%s.ini"));
    EXPECT_FALSE(Has(TakeBytes(File(L"%s/%s.ini")), "s3%20cret"));
    EXPECT_EQ(row("POSTPUBLISHURL"), shown);
    EXPECT_EQ(row("PLAIN"), "http://127.0.0.1/receive") << "an address without a password is shown";

    // The next start reads the encrypted value.
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L"?"), address);
    EXPECT_EQ(m_app->GetAppUserParam(L"PLAIN", L"?"), L"http://127.0.0.1/receive");
    EXPECT_EQ(row("POSTPUBLISHURL"), shown);

    // A new password is written at the next save, encrypted, and the row shows it masked.
    const CString changed = L"http://editor:n3w@127.0.0.1:8080/import";
    m_app->SetAppUserParam(L"POSTPUBLISHURL", changed);
    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    EXPECT_TRUE(iniHolds(changed));
    EXPECT_EQ(row("POSTPUBLISHURL"), "http://editor:******@127.0.0.1:8080/import");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L"?"), changed);

    // The ini file lost the secret: the row's shown form is not taken for the address.
    PutBytes(File(L"%s/%s.ini"), "[SPIDER]\r\nNOTE=kept\r\n");
    ASSERT_EQ(Start(), 1);
    const CString inUse = m_app->GetAppUserParam(L"POSTPUBLISHURL", L"");
    EXPECT_EQ(inUse.Find(L"******"), -1) << inUse.ToUtf8();
    EXPECT_EQ(row("POSTPUBLISHURL"), "");
}

// An address of more than about 490 characters, encrypted, passed the 999 characters the ini
// reader gave: the next start refused it and the address was lost.
TEST_F(StartupTest, ALongSecretReadsBackWhole) {
    UserGroup(1, "SPIDER", 1);
    UserParam(1, "POSTPUBLISHURL", "", 1, "<P><DATAENCRYPT>1</DATAENCRYPT></P>");
    UserParam(1, "NOTE", "", 1, "");
    ASSERT_EQ(Start(), 1);
    const CString address = L"http://editor:s3cret@127.0.0.1:8080/import?" + CString(L'q', 1500);
    const CString note = CString(L'n', 2500);
    m_app->SetAppUserParam(L"POSTPUBLISHURL", address);
    m_app->SetAppUserParam(L"NOTE", note);
    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"POSTPUBLISHURL", L""), address);
    EXPECT_EQ(m_app->GetAppUserParam(L"NOTE", L""), note);
    EXPECT_EQ(ParamRow("POSTPUBLISHURL"),
              std::string("http://editor:******@127.0.0.1:8080/import?") + std::string(1500, 'q'));
}

TEST_F(StartupTest, EncryptedEntryReadsWithTheConfiguredKey) {
    SysParam("DATAENCRYPTKEY", "otherkey");
    const CString secret = DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"secret", L"otherkey");
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "PASSWORD", "", 1, "<P><DATAENCRYPT>1</DATAENCRYPT></P>");
    PutBytes(File(L"%s/%s.ini"),
             "[GENERAL]\r\nPASSWORD=" + std::string(secret.ToUtf8().GetString()) + "\r\n");
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(m_app->GetAppUserParam(L"PASSWORD", L"?"), L"secret");
}

TEST_F(StartupTest, FailedWriteKeepsTheOldIniFile) {
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "NOTE", "", 1, "");
    ASSERT_EQ(Start(), 1);
    PutBytes(File(L"%s/%s.ini"), "[GENERAL]\r\nNOTE=kept\r\n");
    // A line break cannot be written into an ini value.
    m_app->SetAppUserParam(L"NOTE", L"two\nlines");
    EXPECT_EQ(m_app->WriteAppConfigParam(), 0);
    EXPECT_EQ(TakeBytes(File(L"%s/%s.ini")), "[GENERAL]\r\nNOTE=kept\r\n");
}

// A group whose entries could not be read was left out of the rebuilt file, and the write
// answered success.
TEST_F(StartupTest, FailedReadKeepsTheOldIniFile) {
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "NOTE", "", 1, "");
    ASSERT_EQ(Start(), 1);
    m_app->SetAppUserParam(L"NOTE", L"new");
    const std::string kept = "[GENERAL]\r\nNOTE=kept\r\n";
    struct Row {
        const char* name;
        const char* breakIt;
        const char* mendIt;
    } rows[] = {
        {"the entries of a group", "ALTER TABLE SYSAPPPARAM DROP COLUMN PARAMPROP",
         "ALTER TABLE SYSAPPPARAM ADD COLUMN PARAMPROP TEXT"},
        {"the groups", "ALTER TABLE SYSAPPPARAM RENAME TO SYSAPPPARAM_AWAY",
         "ALTER TABLE SYSAPPPARAM_AWAY RENAME TO SYSAPPPARAM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(File(L"%s/%s.ini"), kept);
        Sql(row.breakIt);
        EXPECT_EQ(m_app->WriteAppConfigParam(), 0);
        EXPECT_EQ(TakeBytes(File(L"%s/%s.ini")), kept);
        EXPECT_FALSE(std::filesystem::exists(ToFsPath(File(L"%s/%s.ini.new"))));
        Sql(row.mendIt);
    }
    ASSERT_EQ(m_app->WriteAppConfigParam(), 1);
    EXPECT_EQ(TakeBytes(File(L"%s/%s.ini")), "[GENERAL]\r\nNOTE=new\r\n");
}

TEST_F(StartupTest, ConnectionRecords) {
    COXAppBase app;
    struct Row {
        const char* name;
        const wchar_t* type;
        const wchar_t* useConnStr;
        const wchar_t* file;
        const wchar_t* host;
        const wchar_t* user;
        int usable;
    } rows[] = {
        {"SQLite file", L"4", L"", L"/x.db", L"", L"", 1},
        {"SQLite without file", L"4", L"", L"", L"", L"", 0},
        {"kind 1, host, no user", L"1", L"", L"", L"server", L"", 0},
        {"kind 1, host and user", L"1", L"", L"", L"server", L"sa", 1},
        {"connection string empty", L"4", L"1", L"/x.db", L"", L"", 0},
        {"no kind", L"", L"", L"/x.db", L"", L"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.SetAppRunTimeParam(L"CfgDatabaseType", row.type);
        app.SetAppRunTimeParam(L"CfgDBUseConnStr", row.useConnStr);
        app.SetAppRunTimeParam(L"CfgDBFilePath", row.file);
        app.SetAppRunTimeParam(L"CfgDBHost", row.host);
        app.SetAppRunTimeParam(L"CfgDBUserName", row.user);
        DBCONNINFO info;
        EXPECT_EQ(app.GetConfigDBConnInfo(info), row.usable);
        EXPECT_EQ(info.DatabasePort, 3306);
    }
}

TEST_F(StartupTest, UnusableUserDataRecordConnectsNothing) {
    ASSERT_EQ(Start(), 1);
    m_app->SetAppRunTimeParam(L"UserDBFilePath", L"");
    EXPECT_EQ(m_app->ConnectAppUserDatDB(), 1);
    CString error;
    EXPECT_EQ(GetSQLClient()->IsHasTable(L"SYSDBVERSION", 2, &error), 0);
}

TEST_F(StartupTest, SecondApplicationInTheFolderIsRefusedUnlessAllowed) {
    ASSERT_EQ(Start(), 1);
    m_app->m_bCheckSameInstance = 1;
    ASSERT_EQ(m_app->IsHasSameAppInstance(), 0);
    {
        TestApp second(host, metadata);
        EXPECT_EQ(second.IsHasSameAppInstance(), 1);
    }
    {
        ResetServiceCaches();
        TestApp second(host, metadata);
        EXPECT_EQ(second.InitInstance(), 0);
        ASSERT_FALSE(host.Boxes().empty());
        EXPECT_EQ(host.Boxes().back().text, kSecondStartChinese);
    }
    ResetServiceCaches();
    TestApp third(host, metadata);
    third.SetAppRunTimeParam(L"PAM_ENABLEMOREAPPINST", L"1");
    EXPECT_EQ(third.InitInstance(), 1);
}

// A second start in the folder of a running instance deleted the application and SQL logs before
// its single-instance test refused it, so the running instance's log was lost.
TEST_F(StartupTest, ARefusedSecondStartLeavesTheRunningInstancesLogsAlone) {
    ASSERT_EQ(Start(), 1);
    m_app->m_bCheckSameInstance = 1;
    ASSERT_EQ(m_app->IsHasSameAppInstance(), 0);
    g_AppLogger.LogError(L"line of the running instance");
    g_SQLLogger.LogError(L"statement of the running instance");
    {
        ResetServiceCaches();
        TestApp second(host, metadata);
        EXPECT_EQ(second.InitInstance(), 0);
        ASSERT_FALSE(host.Boxes().empty());
        EXPECT_EQ(host.Boxes().back().text, kSecondStartChinese);
    }
    EXPECT_TRUE(Has(TakeBytes(File(L"%s/applog/%s.log")), "line of the running instance"));
    EXPECT_TRUE(Has(TakeBytes(File(L"%s/applog/%s.sql")), "statement of the running instance"));
}

// The refusal of a second start was English whatever the interface's language: it is read from the
// language file of the language the folder's settings name, before any database is opened.
TEST_F(StartupTest, ARefusedSecondStartSpeaksTheInterfacesLanguage) {
    struct Case {
        const char* settings;  // the folder's "<app>.ini"
        bool languageFiles;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"[APP]\r\nLANGUAGE=\r\n", true, L"同一文件夹已有程序在运行(测试)"},
        {"[APP]\r\nLANGUAGE=English\r\n", true, L"Runs already (test)"},
        {"[APP]\r\nLANGUAGE=Deutsch\r\n", true, kSecondStartChinese},
        {"[APP]\r\nLANGUAGE=English\r\n", false, kSecondStartChinese},
    };
    ASSERT_EQ(Start(), 1);
    m_app->m_bCheckSameInstance = 1;
    ASSERT_EQ(m_app->IsHasSameAppInstance(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder.path() / "applan", ignored);
        if (c.languageFiles) {
            std::filesystem::create_directories(m_folder.path() / "applan");
            PutBytes(File(L"%s/applan/%s_chs.ini"),
                     "\xEF\xBB\xBF[LANGUAGEDESC]\r\nLANGUAGENAME=简体中文\r\n[APPMAINFRAME]\r\n"
                     "ID_APPMAINFRAME_SECONDSTART=同一文件夹已有程序在运行(测试)\r\n");
            PutBytes(File(L"%s/applan/%s_enu.ini"),
                     "\xEF\xBB\xBF[LANGUAGEDESC]\r\nLANGUAGENAME=English\r\n[APPMAINFRAME]\r\n"
                     "ID_APPMAINFRAME_SECONDSTART=Runs already (test)\r\n");
        }
        PutBytes(File(L"%s/%s.ini"), c.settings);
        ResetServiceCaches();
        TestApp second(host, metadata);
        EXPECT_EQ(second.InitInstance(), 0);
        ASSERT_FALSE(host.Boxes().empty());
        EXPECT_EQ(host.Boxes().back().text, c.text);
    }
}

// Every file under the folder with its bytes, by its path inside the folder.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The second start, in a process of its own, on the folder of ORVO_APP_DIR, which the parent's
// running instance holds.
TEST(SecondStartChild, DISABLED_IsRefusedBeforeItOpensAnything) {
    FakeGuiHost host;
    FakeMetadataObject metadata;
    TestApp second(host, metadata);
    EXPECT_EQ(second.InitInstance(), 0);
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, kSecondStartChinese);
    EXPECT_TRUE(COXAppBase::WasSecondStartRefused());
    // The database module was never loaded, so no database was opened.
    const std::string module =
        (std::filesystem::path(GetAppFolder().ToUtf8().GetString()) / "OvAppDBAMod.so").string();
    void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
    EXPECT_EQ(second.QueryInterface(L"GUID_APPCFGACCESSOR"), nullptr);
}

// A second start in another process opened the configuration and user databases, loaded the
// modules and wrote the log before its single-instance test refused it.
TEST_F(StartupTest, ASecondProcessIsRefusedBeforeItTouchesTheFolder) {
    UserGroup(1, "GENERAL", 1);
    UserParam(1, "HOMEPAGE", "about:blank", 1, "");
    ASSERT_EQ(Start(), 1);
    m_app->m_bCheckSameInstance = 1;
    ASSERT_EQ(m_app->IsHasSameAppInstance(), 0);
    g_AppLogger.LogError(L"line of the running instance");
    sqlite3_close(m_db);
    m_db = nullptr;
    const auto before = FolderFiles(m_folder.path());
    ASSERT_TRUE(before.count("appdat/" + std::string(m_appName.ToUtf8().GetString()) + ".dat"));

    const pid_t child =
        orvo_test::StartChildTest("SecondStartChild.DISABLED_IsRefusedBeforeItOpensAnything", {});
    ASSERT_GT(child, 0);
    EXPECT_EQ(orvo_test::WaitChildTest(child, std::chrono::steady_clock::now() + std::chrono::seconds(120)),
              0);

    const auto after = FolderFiles(m_folder.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(after.count(name));
        EXPECT_TRUE(after.at(name) == bytes) << "changed by the refused start";
    }
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name)) << name << " made by the refused start";
}

}  // namespace
