// COXAppDialogHandler: the dialog-style main window's logic.
#include "OrvoAppLib/OXAppDialogHandler.h"

COXAppDialogHandler::COXAppDialogHandler(COXAppBase* app, IOXFrameView* view)
    : COXMainFrameHandler(app, view) {}

COXAppDialogHandler::~COXAppDialogHandler() = default;

CString COXAppDialogHandler::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    return COXMainFrameHandler::ActInvoke(function, paramsXml);
}

LONG_PTR COXAppDialogHandler::HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return COXMainFrameHandler::HandleFrameMessage(message, wParam, lParam);
}

int COXAppDialogHandler::HandleTrayNotify(UINT mouseMessage) {
    return COXMainFrameHandler::HandleTrayNotify(mouseMessage);
}

CString COXAppDialogHandler::BuildFrameTitle() {
    return COXMainFrameHandler::BuildFrameTitle();
}

int COXAppDialogHandler::InitDialog() {
    return 1;
}

CString COXAppDialogHandler::QuitMainApp(const wchar_t*) {
    return CString();
}

CString COXAppDialogHandler::MessageQuestionBox(const wchar_t*) {
    return CString();
}

CString COXAppDialogHandler::CallShowAppAboutDialog(const wchar_t*) {
    return CString();
}

CString COXAppDialogHandler::CallShowPopupMessage(const wchar_t*) {
    return CString();
}

CString COXAppDialogHandler::CallSetAppLogLevel(const wchar_t*) {
    return CString();
}

void COXAppDialogHandler::ShowChainError(const CString& text) {
    COXMainFrameHandler::ShowChainError(text);
}
