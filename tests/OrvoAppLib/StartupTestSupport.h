// The world of a start-up test: a scratch application folder (ORVO_APP_DIR) holding links to the
// built OvAppDBAMod.so and OvComClient.so, a fixture configuration database written with SQLite
// (SYSAPPPARAM, SYSAPPMODULE), a test GUI host that records the boxes and a fake metadata object
// that the application registers before start-up. Each test adds its rows, then starts.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "common/FakeClientServices.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

// An application that lists the core modules and registers the metadata double, as the
// program's application class does before start-up.
class TestApp : public COXAppBase {
public:
    TestApp(FakeGuiHost& host, FakeMetadataObject& metadata) : m_metadata(&metadata) {
        SetGuiHost(&host);
        RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        m_moduleList.Add(L"OvAppDBAMod.dll");
        m_moduleList.Add(L"OvComClient");
    }
    // The metadata double stays registered over the client module's metadata object.
    int RegisterInterface(const wchar_t* name, CObject* object) override {
        if (COXObject::MakeKey(name) == L"GUID_OVAPPCOMMODULE")
            object = m_metadata;
        return COXAppBase::RegisterInterface(name, object);
    }
    using COXAppBase::m_bCheckSameInstance;

private:
    FakeMetadataObject* m_metadata;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        for (const char* file : {"OvAppDBAMod.so", "OvComClient.so"}) {
            std::error_code error;
            std::filesystem::create_symlink(std::filesystem::path(modules) / file, m_folder.path() / file,
                                            error);
            ASSERT_FALSE(error) << error.message();
        }
        m_appName = COXAppBase().GetAppFileName();
        ASSERT_EQ(sqlite3_open(ConfigPath().c_str(), &m_db), SQLITE_OK);
        Sql("CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), "
            "PARAMTYPE INT, GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT)");
        Sql("CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100))");
        SysParam("APPVERSION", "1.0");
    }
    void TearDown() override {
        m_app.reset();
        if (m_db)
            sqlite3_close(m_db);
        ResetServiceCaches();
        for (COXAmLog* logger : {&g_AppLogger, &g_SQLLogger}) {
            logger->SetLogFilePath(L"");
            logger->SetLogLevel(1);
        }
    }

    std::string ConfigPath() const {
        return (m_folder.path() / (m_appName.ToUtf8().GetString() + std::string(".dll"))).string();
    }
    CString File(const wchar_t* pattern) const {
        return CString(FormatText(pattern, m_folder.Folder(), m_appName));
    }

    void Sql(const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
    }
    void SysParam(const std::string& name, const std::string& value) {
        Sql("DELETE FROM SYSAPPPARAM WHERE PARAMTYPE=0 AND PARAMNAME='" + name + "'");
        Sql("INSERT INTO SYSAPPPARAM(PARAMID,PARAMNAME,PARAMVALUE,PARAMTYPE,GROUPFLAG,PARENTID,PARAMORDER,"
            "PARAMOPEN,PARAMPROP) VALUES(" +
            std::to_string(++m_nextId) + ",'" + name + "','" + value + "',0,0,0,0,0,'')");
    }
    void UserGroup(int id, const std::string& name, int order) {
        Sql("INSERT INTO SYSAPPPARAM VALUES(" + std::to_string(id) + ",'" + name + "','',1,1,0," +
            std::to_string(order) + ",0,'')");
    }
    void UserParam(int group, const std::string& name, const std::string& value, int open,
                   const std::string& props) {
        int id = ++m_nextId;
        Sql("INSERT INTO SYSAPPPARAM VALUES(" + std::to_string(1000 + id) + ",'" + name + "','" + value +
            "',1,0," + std::to_string(group) + "," + std::to_string(id) + "," + std::to_string(open) + ",'" +
            props + "')");
    }

    // The stored row of a user parameter, "(none)" when there is none.
    std::string ParamRow(const char* name) {
        std::string value = "(none)";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return value;
    }

    // A new application object (the previous one goes first) and its start-up's answer.
    int Start() {
        m_app.reset();
        ResetServiceCaches();
        m_app = std::make_unique<TestApp>(host, metadata);
        m_app->m_bCheckSameInstance = 0;
        for (const auto& [name, value] : runTime)
            m_app->SetAppRunTimeParam(name.GetString(), value.GetString());
        return m_app->InitInstance();
    }

    // The user-data database's rows of a query, "a|b" per row, rows joined by ";".
    std::string UserRows(const std::string& sql) {
        sqlite3* db = nullptr;
        std::string path = File(L"%s/appdat/%s.dat").ToUtf8().GetString();
        std::string out;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_exec(
                db, sql.c_str(),
                [](void* text, int count, char** values, char**) {
                    auto& rows = *static_cast<std::string*>(text);
                    if (!rows.empty())
                        rows += ";";
                    for (int i = 0; i < count; ++i)
                        rows += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
                    return 0;
                },
                &out, nullptr);
        }
        sqlite3_close(db);
        return out;
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    CString m_appName;
    sqlite3* m_db = nullptr;
    int m_nextId = 0;
    // Run-time parameters set before each start.
    std::map<CString, CString> runTime;
    FakeGuiHost host;
    FakeMetadataObject metadata;
    std::unique_ptr<TestApp> m_app;
};
