// The OvAppGuiMod module's one export until its windows exist: the entry registers nothing, so that the
// core module list of the program loads.
#pragma once

class IOXWinApp;

// 1 for any application, null included; nothing is registered.
extern "C" int InitApplicationModule(IOXWinApp* app, int reserved);
