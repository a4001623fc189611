// The main of the window test programs: GoogleTest runs inside a started wx application, on its
// GUI thread, from within its event loop (so wxYield and modal loops work). Listing the tests
// (discovery at build time) needs no display.
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "OrvoPlatform/gui/CharacterLocale.h"
#include "WxTestSupport.h"

namespace {

bool g_hasDisplay = false;
int g_result = 0;

// A wx assertion fails the running test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    ADD_FAILURE() << "wx assertion " << condition.utf8_str() << " in " << function.utf8_str() << " ("
                  << file.utf8_str() << ":" << line << "): " << message.utf8_str();
}

class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxSetAssertHandler(&FailOnAssert);
        wxLog::SetLogLevel(wxLOG_Warning);
        wxInitAllImageHandlers();
        CallAfter([this] {
            g_result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
};

bool DisplayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

// LeakSanitizer's options when LSAN_OPTIONS does not set them: the toolkit's suppressions.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ORVO_LSAN_GUI_SUPPRESSIONS;
}

// ThreadSanitizer's options before TSAN_OPTIONS (the tsan preset): GTK, GLib, fontconfig and
// WebKitGTK are built without the sanitizer and hand memory between their own threads through
// atomics it does not see, so what they read and write through intercepted calls (memcpy, strlen,
// malloc) is not checked; their locks still order our threads, and every read and write of our
// own code is checked.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}

bool WxTestHasDisplay() {
    return g_hasDisplay;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("NO_AT_BRIDGE", "1", 0);
    if (::testing::GTEST_FLAG(list_tests) || !DisplayNamed())
        return RUN_ALL_TESTS();
    // As the program starts: UTF-8 characters under an environment of the "C" locale.
    TakeUtf8CharacterLocale();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv))
        return RUN_ALL_TESTS();
    g_hasDisplay = true;
    if (wxTheApp->CallOnInit())
        wxTheApp->OnRun();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return g_result;
}
