// The OvAppGuiMod module's entry: registers the card-control classes and the service object.
#pragma once

class IOXWinApp;

// Registers the module's classes and its service object "GUID_OVAPPGUIMODULE" with the application;
// 1 when done, 0 without an application. Makes no window and does not touch the tool kit.
extern "C" int InitApplicationModule(IOXWinApp* app, int reserved);
