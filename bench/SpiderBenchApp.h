// A headless spider application for the benchmarks, as the crawler tests set one up without a test
// framework: an application object whose folder is a scratch folder, SQLite files for the
// configuration, user-data and application databases, the SQL and permission services (the
// permission switch and the data log off; the SQL service counts the rows its reads hand out while
// asked to), template metadata serving the sites table
// "RES_SYSSPIDERSITE" (40) and a sheet "RES_NEWS" (50) at positions 0 and 1, and the five modules
// (OvAppDBAMod, OvComClient, OvComServer, OvSpiderSvr, OvSpiderMod) loaded by name from the
// application folder (links to the built files beside the program).
//
// The sheet "NEWS" has TITLE (checked for duplicates, indexed) and BODY as gathering fields.
// MakeSite / SaveSite make a site rule (class 6001) and save it through the facade; Crawler()
// is the module's crawler with the application set. Errors go to stderr and Open answers false.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbRowSink.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvPowerServer.h"
#include "OvComServer/RemoteSessionTable.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "common/FakeTemplateMetadata.h"
#include "common/ServiceCaches.h"
#include "common/TestModules.h"

namespace bench {

// The SQL service, counting the rows its bound reads hand out while countRows is set (off, it
// does nothing more than the service).
class RowCountingSQLServer : public COvAppSQLServer {
public:
    using COvAppSQLServer::ReadQueryRecords;
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int position,
                         CString* error) override {
        const int read = COvAppSQLServer::ReadQueryRecords(sql, values, out, position, error);
        if (countRows && read && out)
            rows += out->GetCount();
        return read;
    }
    int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                      CString* error) override {
        if (!countRows)
            return COvAppSQLServer::ReadQueryRows(sql, values, sink, position, error);
        struct Counting : IDbRowSink {
            Counting(IDbRowSink& to, std::atomic<long long>& n) : inner(to), counted(n) {}
            int Columns(const std::vector<CString>& names) override { return inner.Columns(names); }
            int Row(IDbRow& row) override {
                ++counted;
                return inner.Row(row);
            }
            IDbRowSink& inner;
            std::atomic<long long>& counted;
        } counting(sink, rows);
        return COvAppSQLServer::ReadQueryRows(sql, values, counting, position, error);
    }
    bool countRows = false;
    std::atomic<long long> rows{0};
};

class SpiderBenchApp {
public:
    // folder: the application folder (made when missing); it holds every file of the run.
    explicit SpiderBenchApp(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    ~SpiderBenchApp() {
        if (m_spider) {
            m_spider->StopWebSiteSpider(TRUE);
            m_spider->WaitForSpiderThreads();
            m_spider->SetSpiderDoneCallback(nullptr);
            m_spider->SetAppInterface(nullptr);
        }
        service.ReleaseAllConnections();
        for (IDataAccessor* accessor : {m_config, m_userData})
            if (accessor)
                accessor->Release();
    }
    SpiderBenchApp(const SpiderBenchApp&) = delete;
    SpiderBenchApp& operator=(const SpiderBenchApp&) = delete;

    bool Open() {
        KeepMemoryForPages();  // as the program does
        std::error_code error;
        std::filesystem::create_directories(m_folder / "applog", error);
        setenv("ORVO_APP_DIR", m_folder.c_str(), 1);
        ResetServiceCaches();
        if (!LoadModule("OvAppDBAMod.so") || !LoadModule("OvComClient.so"))
            return false;
        m_config = OpenSQLiteAccessor(app, CString::FromUtf8((m_folder / "config.db").c_str()));
        m_userData = OpenSQLiteAccessor(app, CString::FromUtf8((m_folder / "user.dat").c_str()));
        if (!m_config || !m_userData)
            return Fail("cannot open the configuration files");
        app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(m_config));
        app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(m_userData));
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = CString::FromUtf8((m_folder / "app.db").c_str());
        service.SetAppDBConnInfo(0, &info);
        power.EnablePower(0);
        power.EnableDataLog(0);
        RegisterServices();
        app.RegisterInterface(L"GUID_REMOTESESSIONTABLE", &GetRemoteSessionTable());
        if (!Exec(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID "
                  L"INT)") ||
            !Exec(L"CREATE TABLE SYSSPIDERSITE (SITEID INT PRIMARY KEY, SITECODE VARCHAR(120), SITEURL "
                  L"VARCHAR(250), SITENAME VARCHAR(100), SITERULE TEXT, HASHCODE VARCHAR(50), SITEUSERID "
                  L"VARCHAR(20), CREATEDATETIME VARCHAR(30), SPIDERCOUNT INT, LASTSPIDERTIME VARCHAR(30), "
                  L"PAGESCANED INT, SPIDERSTATUS INT, ENABLEFLAG INT, SHEETID INT, ITEMID INT, RESATPOS INT "
                  L"DEFAULT 0)") ||
            !Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(200), BODY TEXT, USERID "
                  L"VARCHAR(20), URLHASH VARCHAR(50), RECCODE VARCHAR(40))") ||
            !Exec(L"CREATE INDEX NEWS_TITLE ON NEWS (TITLE)"))
            return false;
        const char* site[] = {"SITEID",     "SITECODE",     "SITEURL",        "SITENAME",    "SITERULE",
                              "HASHCODE",   "SITEUSERID",   "CREATEDATETIME", "SPIDERCOUNT", "LASTSPIDERTIME",
                              "PAGESCANED", "SPIDERSTATUS", "ENABLEFLAG",     "SHEETID",     "ITEMID"};
        std::vector<COXObject> siteFields;
        for (int i = 0; i < 15; ++i) {
            const CString name = CString::FromUtf8(site[i]);
            const bool number = i == 0 || i == 8 || (i >= 10 && i <= 14);
            COXObject field = FieldRow(i + 1, name,
                                       name == L"SITERULE" ? 4
                                       : number            ? 2
                                                           : 0,
                                       number || name == L"SITERULE" ? 0 : 250);
            if (i == 0)
                field.SetAt(L"PrimaryFlag", L"1");
            if (name == L"HASHCODE")
                field.SetAt(L"ChkExistFlag", L"1");
            siteFields.push_back(field);
        }
        metadata.AddTemplate(Row({{L"SYSRESID", L"40"},
                                  {L"SYSRESCODE", L"RES_SYSSPIDERSITE"},
                                  {L"SYSRESNAME", L"站点"},
                                  {L"TABLENAME", L"SYSSPIDERSITE"}}),
                             Row({{L"TABLENAME", L"SYSSPIDERSITE"},
                                  {L"KEYFIELDNAME", L"SITEID"},
                                  {L"NAMEFIELDNAME", L"SITENAME"},
                                  {L"CodeFieldName", L"SITECODE"}}),
                             siteFields);
        auto field = [](int id, const wchar_t* name, int type, int length,
                        std::initializer_list<std::pair<const wchar_t*, CString>> more) {
            COXObject row = FieldRow(id, name, type, length);
            for (const auto& [key, value] : more)
                row.SetAt(key, value);
            return row;
        };
        for (int position : {0, 1})
            metadata.AddTemplate(
                Row({{L"SYSRESID", L"50"},
                     {L"SYSRESCODE", L"RES_NEWS"},
                     {L"SYSRESNAME", L"新闻"},
                     {L"TABLENAME", L"NEWS"}}),
                Row({{L"TABLENAME", L"NEWS"}, {L"KEYFIELDNAME", L"NEWSID"}, {L"NAMEFIELDNAME", L""}}),
                {field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 field(2, L"TITLE", 0, 200, {{L"ChkExistFlag", L"1"}, {L"SPIDERFLAG", L"1"}}),
                 field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), field(4, L"USERID", 0, 20, {}),
                 field(5, L"URLHASH", 0, 50, {}), field(6, L"RECCODE", 0, 40, {})},
                position);
        // The gathering server, then the communication server and the spider module by name from
        // the application folder; the services above stay in front of the module's own.
        if (!LinkAndLoad("OvSpiderSvr.so") || !LinkAndLoad("OvComServer.so"))
            return false;
        RegisterServices();
        if (!LinkAndLoad("OvSpiderMod.so"))
            return false;
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        m_spider = GetModuleSpider();
        if (!m_spider || !Facade())
            return Fail("the spider module registered no crawler or facade");
        m_spider->SetAppInterface(&app);
        return true;
    }

    COvWebSiteSpider* Crawler() { return m_spider; }
    ISpiderObject* Facade() {
        return dynamic_cast<ISpiderObject*>(app.QueryInterface(L"GUID_OVSPIDEROBJECT"));
    }
    const std::filesystem::path& Folder() const { return m_folder; }

    // A new site rule of the sheet with the code and start address; null when the class is missing.
    IOXSpiderSite* MakeSite(const wchar_t* code, const CString& url) {
        auto* site = dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001));
        if (!site)
            return nullptr;
        site->SetSiteCode(code);
        site->SetSiteName(CString(code) + L" site");
        site->SetSiteURL(url);
        site->SetSYSRESID(50);
        site->SetEnableFlag(1);
        return site;
    }
    // A URL filter on the address: kept when it holds the keyword, with the action.
    bool AddURLFilter(IOXSpiderSite* site, const wchar_t* keyword, const wchar_t* action) {
        auto* filter = dynamic_cast<ISpiderURLFilter*>(app.CreateRuntimeObj(6006));
        if (!filter)
            return false;
        COXObject row;
        row.SetAt(L"FilterPosition", L"0");
        row.SetAt(L"FilterOperater", L"0");
        row.SetAt(L"FilterKeywords", keyword);
        row.SetAt(L"FilterAction", action);
        filter->InitProps(&row);
        site->GetURLFilters().Add(filter);
        return true;
    }
    // A field of the sheet by prefix and suffix.
    static void AddField(IOXSpiderSite* site, const wchar_t* name, const wchar_t* prefix,
                         const wchar_t* suffix) {
        ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(2);
        field->SetExtractParam1(prefix);
        field->SetExtractParam2(suffix);
    }
    // Saves the rule through the facade; its new id, 0 on failure (the error on stderr).
    int SaveSite(IOXSpiderSite* site) {
        CString error;
        if (!Facade()->SaveSpiderSiteInfo(site, 1, &error)) {
            Fail("cannot save the site: " + std::string(error.ToUtf8().GetString()));
            return 0;
        }
        return site->GetSiteID();
    }

    // The first value of the query's first row; empty text without a row.
    CString Scalar(const CString& sql) {
        COXObject row;
        CString error;
        service.ReadQueryRecord(sql, &row, -1, &error);
        CString value;
        row.ForEach([&value](const CString&, const CString& v) { value = v; });
        return value;
    }
    bool Exec(const CString& sql) {
        CString error;
        if (service.ExecuteSQL(sql, -1, &error, nullptr) == 1)
            return true;
        return Fail(std::string(sql.ToUtf8().GetString()) + ": " + error.ToUtf8().GetString());
    }

    COXAppBase app;
    RowCountingSQLServer service;
    COvPowerServer power;
    FakeTemplateMetadata metadata;

private:
    static bool Fail(const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    void RegisterServices() {
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
        app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        ResetServiceCaches();
    }
    // A module beside the program, initialised.
    bool LoadModule(const char* file) { return Init(ProgramFolder() / file, file); }
    // A module linked into the application folder from beside the program and loaded from there.
    bool LinkAndLoad(const char* file) {
        std::error_code error;
        std::filesystem::create_symlink(ProgramFolder() / file, m_folder / file, error);
        if (error)
            return Fail(std::string(file) + ": " + error.message());
        return Init(m_folder / file, file);
    }
    bool Init(const std::filesystem::path& path, const char* file) {
        void* module = dlopen(path.c_str(), RTLD_NOW);
        auto init = module
                        ? reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"))
                        : nullptr;
        if (!init || init(&app, 0) != 1)
            return Fail(std::string("cannot load ") + file + ": " + (module ? "no entry" : dlerror()));
        return true;
    }
    static std::filesystem::path ProgramFolder() {
        return std::filesystem::canonical("/proc/self/exe").parent_path();
    }

    std::filesystem::path m_folder;
    IDataAccessor* m_config = nullptr;
    IDataAccessor* m_userData = nullptr;
    COvWebSiteSpider* m_spider = nullptr;
};

// The crawler's run-done hook: whether and when the run ended.
struct RunDone {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::chrono::steady_clock::time_point when;
    static RunDone& Get() {
        static RunDone state;
        return state;
    }
    static void OnRunDone(IOXWinApp*) {
        RunDone& state = Get();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.done = true;
        state.when = std::chrono::steady_clock::now();
        state.changed.notify_all();
    }
};

}  // namespace bench
