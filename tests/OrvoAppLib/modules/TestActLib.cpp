// A library for the act and module tests: one act function, and a module entry that throws when
// the application's run-time parameter "TEST_THROW_IN_INIT" is "1".
#include <stdexcept>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoPlatform/core/String.h"

extern "C" void EchoAct(const wchar_t* contextXml, CString* answer) {
    *answer = CString(L"echo:") + (contextXml ? contextXml : L"");
}

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (app && app->GetAppRunTimeParam(L"TEST_THROW_IN_INIT") == L"1")
        throw std::runtime_error("entry failed");
    return 1;
}
