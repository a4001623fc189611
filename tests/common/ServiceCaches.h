// Clears every cached service pointer so the next getter asks the application object again.
#pragma once

#include "OrvoCmnDll/foundation/OXAppServices.h"

inline void ResetServiceCaches() {
    gComObjManager = nullptr;
    gSQLBuilder = nullptr;
    gSQLClient = nullptr;
    gIceComClient = nullptr;
    gIceComServer = nullptr;
    gSQLServer = nullptr;
    gPowerClient = nullptr;
    gPowerServer = nullptr;
    gGuiClientObject = nullptr;
    gDataExchange = nullptr;
    gConfigAccessor = nullptr;
    gUserDataAccessor = nullptr;
    gFileTransClient = nullptr;
    gFileTransServer = nullptr;
    gLanguagePackage = nullptr;
}
