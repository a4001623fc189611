// The gathering-server module's one export. InitApplicationModule registers the server under
// "GUID_OVSPIDERSERVER", the action object under "GUID_OVSPIDERSVRMOD" and the remote dispatcher
// under "GUID_SPIDERICESERVER"; a null application registers nothing and answers 0.
#pragma once

class IOXWinApp;

extern "C" int InitApplicationModule(IOXWinApp* app, int reserved);
