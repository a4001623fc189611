// COXAppDialogHandler: the dialog-style main window's logic.
#include "OrvoAppLib/OXAppDialogHandler.h"

#include <exception>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXFrameParams.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

using DialogFunction = CString (COXAppDialogHandler::*)(const wchar_t*);

// One row ties a callable name to a member function. Functions inherited from the frame fit too,
// because a pointer to a base class member converts to one of the derived class. A new function
// needs this signature and a row below to be reachable by name.
struct DialogEntry {
    const wchar_t* name;
    DialogFunction function;
};

// The dialog's functions, in table order; the shared ones are the frame's.
const DialogEntry kFunctions[] = {
    {L"TestActInvoke", &COXAppDialogHandler::TestActInvoke},
    {L"QuitMainApp", &COXAppDialogHandler::QuitMainApp},
    {L"ShowMainFrame", &COXAppDialogHandler::ShowMainFrame},
    {L"HideMainFrame", &COXAppDialogHandler::HideMainFrame},
    {L"CallShowPopupMessage", &COXAppDialogHandler::CallShowPopupMessage},
    {L"CallShowAppAboutDialog", &COXAppDialogHandler::CallShowAppAboutDialog},
    {L"CallCheckAppVersionUpdated", &COXAppDialogHandler::CallCheckAppVersionUpdated},
    {L"MessageQuestionBox", &COXAppDialogHandler::MessageQuestionBox},
    {L"CallSetMDIFrameContextValue", &COXAppDialogHandler::CallSetMDIFrameContextValue},
    {L"CallSetAppUserParam", &COXAppDialogHandler::CallSetAppUserParam},
    {L"CallSetAppLogLevel", &COXAppDialogHandler::CallSetAppLogLevel},
};

}  // namespace

COXAppDialogHandler::COXAppDialogHandler(COXAppBase* app, IOXFrameView* view)
    : COXMainFrameHandler(app, view) {}

COXAppDialogHandler::~COXAppDialogHandler() = default;

// Looks the name up in the table without regard to case and returns what the function answers. A
// null name is read as empty, matches no row and ends in the error line. An exception is logged
// and becomes an empty answer, so a caller cannot tell it from a function that simply returns
// nothing.
CString COXAppDialogHandler::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString name(function ? function : L"");
    for (const DialogEntry& entry : kFunctions) {
        if (name.CompareNoCase(entry.name) != 0)
            continue;
        try {
            // The parameter text is handed on unchanged, null included; each function does its own
            // parsing.
            return (this->*entry.function)(paramsXml);
        } catch (const std::exception& e) {
            g_AppLogger.LogError(L"Dialog function %s failed: %s", name, CString::FromUtf8(e.what()));
        } catch (...) {
            g_AppLogger.LogError(L"Dialog function %s failed with an exception", name);
        }
        // The name was found, so a failed call leaves here and does not also log the line for an
        // unknown name.
        return CString();
    }
    g_AppLogger.LogError(L"Cannot find function name:%s", name);
    return CString();
}

LONG_PTR COXAppDialogHandler::HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the popup message goes on to the frame's handling. It must return before the call
    // below, which would otherwise free a payload already passed on.
    if (message == kPopupMessage)
        return COXMainFrameHandler::HandleFrameMessage(message, wParam, lParam);
    // The frame's other messages mean nothing here; their payloads are still freed.
    FreeMessagePayload(message, wParam, lParam);
    return 0;
}

// Answers 1 on every path, also for mouse messages it ignores and when no application is
// registered.
int COXAppDialogHandler::HandleTrayNotify(UINT mouseMessage) {
    if (mouseMessage == kLeftButtonDoubleClick) {
        FrameView().ShowFrame(IOXFrameView::kToggle);
        return 1;
    }
    if (mouseMessage != kRightButtonUp)
        return 1;
    IOXWinApp* app = FrameRegistry();
    if (!app)
        return 1;
    // An empty "TRAYMENUID" asks for menu 0.
    int menuId = COXStringHelper::ParseINT(app->GetAppSysParam(L"TRAYMENUID", L"").GetString());
    // The window handle is passed as the menu's owner: COXAppBase posts the chosen command to it,
    // so the choice arrives later as a message and not as a result of this call.
    app->ShowXPopupMenu(menuId, GetTrayMenuContext(), FrameView().GetCursorPosition(),
                        FrameView().GetWindowHandle());
    return 1;
}

// Without an application or with an empty "APPTITLEFORMAT" the title is the plain application
// title, which is itself empty when there is no language package.
CString COXAppDialogHandler::BuildFrameTitle() {
    ILanguagePackage* language = GetLanguagePackage();
    CString appTitle = language ? language->GetAppTitle() : CString();
    COXAppBase* app = GetApp();
    if (!app)
        return appTitle;
    CString format = app->GetAppSysParam(L"APPTITLEFORMAT", L"");
    if (format.IsEmpty())
        return appTitle;
    // Both values are stored before the format is expanded, so that the expansion can find the
    // current ones. The title goes to the system parameters, the build date to the user's.
    app->SetAppSysParam(L"APPTITLE", appTitle.GetString());
    app->SetAppUserParam(L"APPBUILDDATE", app->GetAppBuildDate().GetString());
    return ExpandFrameMacros(format);
}

// The start-up acts run first, so the timer's delay begins to count only after they have returned.
int COXAppDialogHandler::InitDialog() {
    DoAfterInitAppActInsts();
    Timers().SetTimer(kStartupTimer, kStartupDelayMs);
    return 1;
}

// Asks first only when "NEEDEXITTIP" parses to a nonzero number. The answer is empty whether the
// window was closed or the user declined, so callers learn nothing from it.
CString COXAppDialogHandler::QuitMainApp(const wchar_t*) {
    IOXWinApp* app = FrameRegistry();
    if (!app)
        return CString();
    int needTip = COXStringHelper::ParseINT(app->GetAppSysParam(L"NEEDEXITTIP", L"").GetString());
    if (needTip) {
        CString text = app->GetAppSysParam(L"EXITTIPMSG", L"");
        if (!FrameView().MessageBox(IOXFrameView::kQuestionBox, text.GetString()))
            return CString();
    }
    FrameView().CloseFrame();
    return CString();
}

// An empty answer means the question was never put, because the parameters did not load. Once it
// was put, the answer is a document whose "PAM_RESULT" is "1" for yes and "0" otherwise.
CString COXAppDialogHandler::MessageQuestionBox(const wchar_t* xml) {
    FrameParams params(FrameRegistry(), xml);
    if (!params.Loaded())
        return CString();
    CString code = params.Text(L"PAM_MESSAGECODE");
    CString text = params.Text(L"PAM_MESSAGETEXT");
    // A code takes precedence: its text is looked up in the language section, with the text that
    // was sent as the default. Without a code the sent text is shown as it is.
    if (!code.IsEmpty())
        text = GetLanguageText(code.GetString(), text.GetString(), L"MESSAGEBOXES");
    int yes = FrameView().MessageBox(IOXFrameView::kQuestionBox, text.GetString());
    COXXMLResult answer;
    answer.AddRootParam(L"PAM_RESULT", yes ? L"1" : L"0");
    return answer.GetDoc();
}

// Runs the act instance named by the parameters as the About dialog. An id of 0 or less, or one
// the metadata does not know, ends the call without a message.
CString COXAppDialogHandler::CallShowAppAboutDialog(const wchar_t* xml) {
    FrameParams params(FrameRegistry(), xml);
    COXAppBase* app = GetApp();
    if (!params.Loaded() || !app)
        return CString();
    int id = params.Int(L"PAM_APPABOUTACTINSTID");
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = id > 0 && metadata ? metadata->GetSysActInst(id) : nullptr;
    if (!actInst)
        return CString();
    // The build date is added only to the arguments of this call and, unlike in BuildFrameTitle,
    // is not stored in the application's parameters.
    COXObject args = app->CopySysParams();
    args.SetAt(L"APPBUILDDATE", app->GetAppBuildDate().GetString());
    // The same id selects the act and its metadata, from which the context is built; whatever the
    // act answers is dropped.
    app->ActInvoke(id, BuildCurrentContext(&args, actInst).GetString());
    return CString();
}

CString COXAppDialogHandler::CallShowPopupMessage(const wchar_t* xml) {
    FrameParams params(FrameRegistry(), xml);
    return CString();
}

CString COXAppDialogHandler::CallSetAppLogLevel(const wchar_t* xml) {
    FrameParams params(FrameRegistry(), xml);
    return CString();
}

void COXAppDialogHandler::ShowChainError(const CString& text) {
    // Written as it is, never used as a format.
    g_AppLogger.LogError(L"%s", text);
}
