// The current-resource handle: the module the class library loads dialogs, menus, strings and
// bitmaps from. One process-wide value, as the class library keeps it in the running module's
// state; reading and setting it is thread-safe. Nothing loads resources from it yet.
#pragma once

#include "OrvoPlatform/core/WinTypes.h"

// What a module library fills in when it starts: its own handle and its resource handle.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HINSTANCE hResource = nullptr;
};

// The handle resources are loaded from now (null until one is set).
HINSTANCE AfxGetResourceHandle();
// Makes resource the current handle.
void AfxSetResourceHandle(HINSTANCE resource);
