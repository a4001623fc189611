// The world of the program's tests: a scratch application folder (ORVO_APP_DIR) holding links to
// the seven built core modules, a configuration database written with SQLite (SYSAPPPARAM with
// the application-database settings and log level 3, SYSAPPMODULE), an SQLite application
// database with the sheet templates (SYSRESTEMPL), a test GUI host, and the program's
// application object. A fake crawler, registered under "GUID_OVSPIDERCLIENT" once the modules are
// loaded, records what start-up hands it. Each test adds its rows, then calls Start().
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

// A crawler that records the setters start-up calls, in order, and the site lists it is asked to
// start; its run status is the test's.
class FakeSpiderClient : public CObject, public ISpiderClient {
public:
    int GetSpiderRunStatus() override { return runStatus; }
    int StartSpiderWebSites(const CUIntArray& siteIds) override {
        std::vector<unsigned int> ids;
        for (int i = 0; i < siteIds.GetSize(); ++i)
            ids.push_back(siteIds[i]);
        starts.push_back(ids);
        return 1;
    }
    int IsSpiderSiteGathering(int siteId) override { return gathering.count(siteId) ? 1 : 0; }
    int TakeUpPendingAttachments() override {
        ++takeUps;
        return takeUpAnswer;
    }
    void SetAppInterface(IOXWinApp* application) override {
        calls.push_back("app");
        app = application;
    }
    void SetRecordCheckCallback(PFNSPIDERRECORDCHECK hook) override {
        calls.push_back("record");
        recordCheck = hook;
    }
    void SetProxyCallback(PFNSPIDERPROXY hook) override {
        calls.push_back("proxy");
        proxy = hook;
    }
    void SetSiteStartCallback(PFNSPIDERSITESTART hook) override {
        calls.push_back("site");
        siteStart = hook;
    }

    // A page gathered through a site: the address, the title, the site's preset "ITEMID_T" and the
    // field type of its "PUBDATETIME" rule (-1 without one); an address holding "/missing" fails
    // with "HTTP 404".
    int SpiderWebPageRecord(const wchar_t* url, const wchar_t* title, IOXSpiderSite* site,
                            CString* error) override;
    struct Gathered {
        CString url;
        CString title;
        CString channel;
        int pubDateType = -1;
        // The rule's ScanSitePageOnce and TextAuthorTag as its bag holds them.
        CString scanOnce;
        CString authorTags;
    };
    std::vector<Gathered> gathered;

    std::vector<std::string> calls;
    std::vector<std::vector<unsigned int>> starts;
    int runStatus = 0;
    // Calls of TakeUpPendingAttachments and what they answer.
    int takeUps = 0;
    int takeUpAnswer = 0;
    // The sites it gathers now.
    std::set<int> gathering;
    IOXWinApp* app = nullptr;
    PFNSPIDERRECORDCHECK recordCheck = nullptr;
    PFNSPIDERPROXY proxy = nullptr;
    PFNSPIDERSITESTART siteStart = nullptr;
};

inline int FakeSpiderClient::SpiderWebPageRecord(const wchar_t* url, const wchar_t* title,
                                                 IOXSpiderSite* site, CString* error) {
    COXObject* preset = site ? site->GetPresetValues() : nullptr;
    int pubDateType = -1;
    for (INT_PTR i = 0; site && i < site->GetSiteFields().GetSize(); ++i)
        if (site->GetSiteFields()[i]->GetFieldName() == L"PUBDATETIME")
            pubDateType = site->GetSiteFields()[i]->GetFieldType();
    gathered.push_back({CString(url), CString(title), preset ? preset->GetValue(L"ITEMID_T") : CString(),
                        pubDateType, site ? site->GetProps()->GetValue(L"ScanSitePageOnce") : CString(),
                        site ? site->GetProps()->GetValue(L"TextAuthorTag") : CString()});
    if (CString(url).Find(L"/missing") >= 0) {
        if (error)
            *error = L"HTTP 404";
        return 0;
    }
    return 1;
}

// The program's application with the test's GUI host, no single-instance lock, debug lines from
// the first log line on, and the fake crawler (or none) in place of what the modules registered.
class TestSpiderApp : public COrvoSpiderApp {
public:
    TestSpiderApp(FakeGuiHost& host, FakeSpiderClient* crawler) : m_crawler(crawler) {
        SetGuiHost(&host);
        m_bCheckSameInstance = 0;
    }
    int StartAppAmLogFile() override {
        int started = COrvoSpiderApp::StartAppAmLogFile();
        g_AppLogger.SetLogLevel(3);
        return started;
    }
    int InitAfterAppLoadAllModule() override {
        RegisterInterface(L"GUID_OVSPIDERCLIENT", m_crawler);
        return COrvoSpiderApp::InitAfterAppLoadAllModule();
    }
    // Follow-up acts are recorded (the list and the arguments' XML), not run.
    int HandleActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext*,
                         const wchar_t* contextName) override {
        std::lock_guard<std::mutex> hold(m_actLock);
        m_acts.push_back({CString(actInstIds ? actInstIds : L""), args ? args->ToXML() : CString(),
                          CString(contextName ? contextName : L"")});
        return 1;
    }
    struct FollowUp {
        CString ids;
        CString argsXml;
        CString contextName;
    };
    std::vector<FollowUp> FollowUps() {
        std::lock_guard<std::mutex> hold(m_actLock);
        return m_acts;
    }
    // Popup texts are recorded, not shown.
    void ShowPopupMesage(const wchar_t* text) override {
        std::lock_guard<std::mutex> hold(m_actLock);
        m_popups.push_back(CString(text ? text : L""));
    }
    std::vector<CString> Popups() {
        std::lock_guard<std::mutex> hold(m_actLock);
        return m_popups;
    }

private:
    std::mutex m_actLock;
    std::vector<FollowUp> m_acts;
    std::vector<CString> m_popups;
    FakeSpiderClient* m_crawler;
};

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << text.ToUtf8().GetString() << '"';
}

// A context document whose act instance carries the input parameters (values escaped).
inline CString Context(std::initializer_list<std::pair<const wchar_t*, CString>> params) {
    CString inputs;
    for (const auto& [name, value] : params) {
        CString text = value;
        text.Replace(L"&", L"&amp;");
        text.Replace(L"<", L"&lt;");
        text.Replace(L">", L"&gt;");
        inputs += CString(FormatText(L"<%s>%s</%s>", name, text, name));
    }
    return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS>" + inputs +
           L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
}

// The text of an error document; "(success)" for any other answer.
inline CString ErrorText(const CString& answer) {
    COXXMLReturnError judged(answer.GetString());
    return judged.IsSuccessed() ? CString(L"(success)") : CString(judged.GetErrorString());
}

class OrvoSpiderWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        for (const char* module : kModules) {
            std::string file = std::string(module) + ".so";
            std::error_code error;
            std::filesystem::create_symlink(std::filesystem::path(modules) / file, m_folder.path() / file,
                                            error);
            ASSERT_FALSE(error) << error.message();
        }
        m_appName = COXAppBase().GetAppFileName();
        ASSERT_EQ(sqlite3_open(Utf8(File(L"%s/%s.dll")).c_str(), &m_config), SQLITE_OK);
        Sql(m_config,
            "CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), "
            "PARAMTYPE INT, GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT);"
            "CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100));"
            "INSERT INTO SYSAPPPARAM VALUES(1,'APPVERSION','1.0',0,0,0,0,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(2,'AppDB','',1,1,0,1,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(3,'DatabaseType','4',1,0,2,2,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(4,'DBFilePath','appdb.db',1,0,2,3,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(5,'LOG','',1,1,0,4,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(6,'APPLOGLEVEL','3',1,0,5,5,0,'');");
        ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &m_appDb), SQLITE_OK);
        Sql(m_appDb,
            "CREATE TABLE SYSRESTEMPL(SYSRESID INT PRIMARY KEY, SYSRESCODE VARCHAR(50), SYSRESNAME "
            "VARCHAR(50), TABLENAME VARCHAR(50))");
    }
    void TearDown() override {
        if (app)
            app->ExitInstance();
        app.reset();
        for (sqlite3* db : {m_config, m_appDb})
            if (db)
                sqlite3_close(db);
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        for (COXAmLog* logger : {&g_AppLogger, &g_SQLLogger}) {
            logger->SetLogFilePath(L"");
            logger->SetLogLevel(1);
        }
    }

    static constexpr const char* kModules[] = {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod",
                                               "OvDatXchMod", "OvSpiderMod", "OvSpiderSvr"};

    static std::string Utf8(const CString& text) { return text.ToUtf8().GetString(); }
    CString File(const wchar_t* pattern) const {
        return CString(FormatText(pattern, m_folder.Folder(), m_appName));
    }

    static void Sql(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
        sqlite3_free(message);
    }
    // A sheet template of the id over the table.
    void AddSheet(int id, const std::string& table) {
        Sql(m_appDb, "INSERT INTO SYSRESTEMPL VALUES(" + std::to_string(id) + ",'RES_" + std::to_string(id) +
                         "','sheet','" + table + "')");
    }
    // The file of the script folder with the text (UTF-8).
    void PutScript(const std::string& fileName, const std::string& text) {
        PutBytesMakingFolders(m_folder / CString::FromUtf8(fileName).GetString(), text);
    }

    // A new application object with the crawler (null: none registered) and its start-up's answer.
    int Start(FakeSpiderClient* crawler) {
        app = std::make_unique<TestSpiderApp>(host, crawler);
        return app->InitInstance();
    }
    int Start() { return Start(&crawler); }

    // The application log, decoded from the ANSI code page it is written in.
    CString Log() const {
        const std::string bytes = TakeBytes(File(L"%s/applog/%s.log"));
        return ReadLogText(CStringA(bytes.c_str(), static_cast<int>(bytes.size())));
    }
    // How often part occurs in the log.
    int LogCount(const CString& part) const {
        CString log = Log();
        int count = 0;
        for (int at = log.Find(part); at >= 0; at = log.Find(part, at + part.GetLength()))
            ++count;
        return count;
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    CString m_appName;
    sqlite3* m_config = nullptr;
    sqlite3* m_appDb = nullptr;
    FakeGuiHost host;
    FakeSpiderClient crawler;
    std::unique_ptr<TestSpiderApp> app;
};
