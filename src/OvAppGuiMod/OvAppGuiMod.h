// The OvAppGuiMod module's entry: registers the card-control classes, the service object and the
// window kinds' action names.
#pragma once

class IOXWinApp;

// Registers the module's classes, its service object "GUID_OVAPPGUIMODULE" and the action names of
// its window kinds (pages/WindowActNames.h) with the application; 1 when done, 0 without an
// application. Makes no window and does not touch the tool kit.
extern "C" int InitApplicationModule(IOXWinApp* app, int reserved);
