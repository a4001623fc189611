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

// The export of a module already loaded from beside the tests, looked up in that module alone
// (other modules may export the same name); null when the module is not loaded or lacks it.
template <class Function>
Function LoadedModuleExport(const char* file, const char* name) {
    const char* folder = std::getenv("ORVO_MODULE_DIR");
    void* module =
        folder ? dlopen((std::string(folder) + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr;
    if (!module)
        return nullptr;
    auto found = reinterpret_cast<Function>(dlsym(module, name));
    dlclose(module);
    return found;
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
