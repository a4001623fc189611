// The world of an SQL client test: an application object whose folder is a scratch folder, the
// database module loaded with dlopen as start-up loads it, a configuration and a user-data
// accessor over two SQLite files, and the test doubles of the service, the transport, the
// permission client (user 42) and the metadata object. Each test chooses "AppDBConnMthd" and which
// services are registered, then makes its own client.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvComClient/services/OXSQLClient.h"
#include "common/FakeClientServices.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/TestModules.h"

class SQLClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        m_dbModule = OpenModule("OvAppDBAMod.so");
        ASSERT_NE(m_dbModule, nullptr) << "ORVO_MODULE_DIR must name the folder of OvAppDBAMod.so";
        auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(m_dbModule, "InitApplicationModule"));
        ASSERT_NE(init, nullptr);
        ASSERT_EQ(init(&app, 0), 1);
        config = OpenAccessor(L"config.db", L"config");
        userData = OpenAccessor(L"user.dat", L"user");
        ASSERT_TRUE(config && userData);
        app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(config));
        app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(userData));
        app.RegisterInterface(L"GUID_SYSPOWERCLIENT", &power);
    }
    void TearDown() override {
        ResetServiceCaches();
        if (config)
            config->Release();
        if (userData)
            userData->Release();
        if (m_dbModule)
            dlclose(m_dbModule);
    }

    // A connected accessor over a SQLite file holding table where_am_i with one row (name).
    IDataAccessor* OpenAccessor(const wchar_t* file, const wchar_t* name) {
        auto* accessor = dynamic_cast<IDataAccessor*>(app.CreateRuntimeObj(1038));
        if (!accessor)
            return nullptr;
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = m_folder / file;
        accessor->SetConnInfo(info);
        CString error;
        CString insert;
        insert.Format(L"INSERT INTO where_am_i (name) VALUES ('%s')", name);
        if (!accessor->Connect(&error) ||
            !accessor->ExecuteSQL(L"CREATE TABLE where_am_i (name TEXT)", &error, nullptr) ||
            !accessor->ExecuteSQL(insert, &error, nullptr)) {
            accessor->Release();
            return nullptr;
        }
        return accessor;
    }

    void SetMethod(int method) {
        app.SetAppUserParam(L"AppDBConnMthd", CString(std::to_wstring(method).c_str()));
    }
    void RegisterService() { app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service); }
    void RegisterTransport() { app.RegisterInterface(L"GUID_OVICECOMCLIENT", &transport); }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    COXAppBase app;
    void* m_dbModule = nullptr;
    IDataAccessor* config = nullptr;
    IDataAccessor* userData = nullptr;
    FakeSQLService service;
    FakeTransport transport;
    FakePowerClient power{42};
};

// The value of a parameter element of a sent document.
inline CString Param(const CString& document, const wchar_t* name) {
    COXXMLParam param;
    param.InitFromXML(document.GetString());
    return param.GetStringParam(name);
}

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << text.ToUtf8().GetString() << '"';
}
