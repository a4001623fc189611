// Loading the built modules beside the tests and opening a database accessor through the
// application object, as the module tests do.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"

// A module beside the tests by file name (already loaded when the test links it); null when
// missing.
inline void* OpenModule(const char* file) {
    const char* folder = std::getenv("ORVO_MODULE_DIR");
    if (!folder)
        return nullptr;
    return dlopen((std::string(folder) + "/" + file).c_str(), RTLD_NOW);
}

// A connected accessor over the SQLite file, from the application's connection class; null when
// the class is missing or the file does not open.
inline IDataAccessor* OpenSQLiteAccessor(COXAppBase& app, const CString& path) {
    auto* accessor = dynamic_cast<IDataAccessor*>(app.CreateRuntimeObj(1038));
    if (!accessor)
        return nullptr;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = path;
    accessor->SetConnInfo(info);
    if (!accessor->Connect(nullptr)) {
        accessor->Release();
        return nullptr;
    }
    return accessor;
}
