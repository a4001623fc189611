#include "OrvoAppLib/wx/OXWinApp.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/translation.h>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/DialogCentring.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/OXLegendImage.h"

COXWinApp::COXWinApp() = default;

COXWinApp::~COXWinApp() = default;

bool COXWinApp::HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool COXWinApp::OnInit() {
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", kNoDisplayText);
        return false;
    }
    m_host = std::make_unique<COXWxGuiHost>();
    m_started = true;
    if (!StartAppObject(GetAppObject(), *m_host))
        return false;
    return CreateMainWindow() != 0;
}

namespace {

// The screen side of the application utilities, one per process.
COXWxAppUtilityUi& UtilityUi() {
    static COXWxAppUtilityUi* ui = new COXWxAppUtilityUi;  // lives to the end of the process
    return *ui;
}

// Legends from the metadata object's decoder.
COXLegendImages::Pixels LegendPixels(int legendId, bool icon, int width, int height) {
    COXLegendImages::Pixels pixels;
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = metadata ? metadata->GetSysLegend(legendId) : nullptr;
    if (!legend)
        return pixels;
    const COXLegendImage* image = icon ? legend->GetLegendIcon(width, height) : legend->GetLegendBitmap();
    if (!image || image->GetRGBA().empty())
        return pixels;
    pixels.width = image->GetWidth();
    pixels.height = image->GetHeight();
    pixels.rgba = image->GetRGBA().data();
    return pixels;
}

}  // namespace

bool COXWinApp::IsChineseInterface(COXAppBase& app) {
    // Read from the stores as they are: the getters would add missing names.
    CString enabled, current;
    if (COXObject* system = app.GetAppSysParams())
        system->Lookup(L"ENABLELANGUAGE", enabled);
    if (COXObject* user = app.GetAppUserParams())
        user->Lookup(L"LANGUAGE", current);
    if (!COXStringHelper::ParseBOOL(enabled.GetString()) || current.IsEmpty())
        return true;  // the program's own texts are Chinese
    return current.Find(L"中文") >= 0;
}

bool COXWinApp::ApplyToolkitLanguage(bool chinese) {
    // GTK's texts follow the messages category; numbers and dates keep theirs.
    const bool messages = chinese ? std::setlocale(LC_MESSAGES, "zh_CN.UTF-8") != nullptr
                                  : std::setlocale(LC_MESSAGES, "") != nullptr;
    auto* translations = new wxTranslations;
    translations->SetLanguage(chinese ? wxLANGUAGE_CHINESE_SIMPLIFIED : wxLANGUAGE_DEFAULT);
    const bool catalog = translations->AddStdCatalog();
    wxTranslations::Set(translations);
    if (chinese && (!messages || !catalog))
        g_AppLogger.LogWarn(L"The toolkit's own texts stay English: %s",
                            !messages ? L"no zh_CN.UTF-8 locale" : L"no wxstd catalog for zh_CN");
    return messages && catalog;
}

int COXWinApp::StartAppObject(COXAppBase& app, COXWxGuiHost& host) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    ResetGuiWaits();
    InstallGuiThreadRunner();
    InstallDialogCentring();
    COXAppUtility::SetUi(&UtilityUi());
    COXStringHelper::SetScreenDpi(wxScreenDC().GetPPI().GetHeight());
    COXLegendImages::SetSource(&LegendPixels);
    app.SetGuiHost(&host);
    app.SetGlobalWinApp(dynamic_cast<CWinApp*>(wxTheApp));
    // Chinese until the language package is read (the host's LanguagePackageLoaded), which
    // comes before the logon and the first start's password.
    ApplyToolkitLanguage(true);
    const int started = app.InitInstance();
    // A cancelled logon ends the start as an exit does, so the modules loaded end their work.
    if (!started && COXAppBase::WasLogonCancelled())
        StopAppObject(app);
    return started;
}

int COXWinApp::StopAppObject(COXAppBase& app) {
    // Questions that workers wait for are answered cancelled first, so no task holds the exit.
    CancelAllGuiWaits();
    const int code = app.ExitInstance();
    app.WaitForXLongTasks();
    app.SetGuiHost(nullptr);
    app.SetGlobalWinApp(nullptr);
    COXLegendImages::SetSource(nullptr);
    COXAppUtility::SetUi(nullptr);
    RemoveDialogCentring();
    UninstallGuiThreadRunner();
    return code;
}

int COXWinApp::CreateMainWindow() {
    return 1;
}

int COXWinApp::OnExit() {
    if (m_started) {
        m_started = false;
        StopAppObject(GetAppObject());
    }
    return wxApp::OnExit();
}

bool COXWinApp::OnExceptionInMainLoop() {
    try {
        throw;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Exception in the main loop: %s", CString::FromUtf8(error.what()).GetString());
    } catch (...) {
        g_AppLogger.LogError(L"Unknown exception in the main loop");
    }
    return true;
}

void COXWinApp::OnUnhandledException() {
    g_AppLogger.LogError(L"Unhandled exception ended an event handler");
}
