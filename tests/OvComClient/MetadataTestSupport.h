// The world of a metadata-object test, as start-up builds it: a headless application object whose
// folder is a scratch folder; the database module and the communication server loaded with dlopen
// (the connection classes, and the SQL service given the application database); data accessors
// over a configuration and a user-data SQLite file; a SQL client; "AppDBConnMthd" 0; and the
// metadata object under test, registered under "GUID_OVAPPCOMMODULE".
//
// The configuration and the application database hold the same metadata tables. Fixture rows are
// written by the test through accessors of its own (Exec, ExecBound).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/TestModules.h"

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << text.ToUtf8().GetString() << '"';
}

inline std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}

// The metadata tables, the same in the configuration and the application database.
inline const wchar_t* const kMetadataTables[] = {
    L"CREATE TABLE SYSRESTEMPL(SYSRESID INT, SYSRESCODE VARCHAR(50), SYSRESNAME VARCHAR(50), "
    L"TABLENAME VARCHAR(50), FILTERSQL TEXT, RESPROP TEXT)",
    L"CREATE TABLE SYSTABLEDICT(TABLENAME VARCHAR(50), TABLECHNNAME VARCHAR(50), KEYFIELDNAME VARCHAR(50))",
    L"CREATE TABLE SYSFIELDDICT(FIELDID INT, TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), FIELDTYPE INT, "
    L"TABLEORDER INT, FIELDPROP TEXT)",
    L"CREATE TABLE SYSRESLINK(RESLINKID INT, SYSRESID INT, LINKRESID INT, SYSRESFIELD VARCHAR(50), "
    L"LINKRESFIELD VARCHAR(50))",
    L"CREATE TABLE SYSAPPFUNC(APPFUNCID INT, APPFUNFIELDNAME VARCHAR(50))",
    L"CREATE TABLE SYSAPPFUNCDICT(SYSRESID INT, RESINSID INT, APPFUNCID INT, APPFUNCVAL VARCHAR(50), "
    L"APPFUNCRESID INT)",
    L"CREATE TABLE SYSSTATUSGROUP(SGROUPID INT, SGROUPNAME VARCHAR(50), RETURNFIELD INT)",
    L"CREATE TABLE SYSSTATUSDICT(SGROUPID INT, SYSRESID INT, STATUSNAME VARCHAR(50), DISPORDER INT, "
    L"STATUSPROP TEXT)",
    L"CREATE TABLE SYSAPPSCRIPT(SCRIPTID INT, SCRIPT TEXT, ENCRYPTFLAG VARCHAR(10))",
};

class MetadataWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        for (const char* file : {"OvAppDBAMod.so", "OvComServer.so"}) {
            void* module = OpenModule(file);
            ASSERT_NE(module, nullptr) << "ORVO_MODULE_DIR must name the folder of " << file;
            m_modules.push_back(module);
            auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"));
            ASSERT_NE(init, nullptr);
            ASSERT_EQ(init(&app, 0), 1);
        }
        config = OpenAccessor(L"config.db");
        userData = OpenAccessor(L"user.dat");
        appData = OpenAccessor(L"app.db");
        ASSERT_TRUE(config && userData && appData);
        app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(config));
        app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(userData));
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        ISQLServer* service = GetSQLServer();
        ASSERT_NE(service, nullptr) << "the communication server registers the SQL service";
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = m_folder / L"app.db";
        service->SetAppDBConnInfo(0, &info);
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", metadata.get());
        // The user-data tables as start-up makes them.
        app.GetAppSysParams()->SetAt(L"APPVERSION", L"1.0");
        ASSERT_EQ(app.InitAppUserData(), 1);
        for (IDataAccessor* database : {config, appData})
            for (const wchar_t* ddl : kMetadataTables)
                Exec(database, ddl);
    }
    void TearDown() override {
        metadata.reset();
        for (void* module : m_modules) {
            auto exiting = reinterpret_cast<int (*)()>(dlsym(module, "ApplicationExiting"));
            if (exiting)
                exiting();
        }
        ResetServiceCaches();
        for (IDataAccessor* accessor : {config, userData, appData})
            if (accessor)
                accessor->Release();
        for (void* module : m_modules)
            dlclose(module);
    }

    // A connected accessor over a SQLite file of the scratch folder.
    IDataAccessor* OpenAccessor(const wchar_t* file) { return OpenSQLiteAccessor(app, m_folder / file); }

    // A statement that must succeed; values are bound to its "?" in order.
    static void Exec(IDataAccessor* database, const CString& sql, std::vector<CString> values = {}) {
        CString error;
        CStringArray bound;
        for (const CString& value : values)
            bound.Add(value);
        ASSERT_EQ(database->ExecuteSQL(sql, bound, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    }
    // The same statement on the configuration and the application database.
    void ExecBoth(const CString& sql, std::vector<CString> values = {}) {
        Exec(config, sql, values);
        Exec(appData, sql, values);
    }
    void SetSysParam(const wchar_t* name, const wchar_t* value) { app.GetAppSysParams()->SetAt(name, value); }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    COXAppBase app;
    IDataAccessor* config = nullptr;
    IDataAccessor* userData = nullptr;
    IDataAccessor* appData = nullptr;
    COXSQLClient client;
    std::unique_ptr<COXClientObject> metadata = std::make_unique<COXClientObject>();

private:
    std::vector<void*> m_modules;
};
