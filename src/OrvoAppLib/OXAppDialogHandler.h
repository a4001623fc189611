// COXAppDialogHandler: the logic of the dialog-style main window without its window. It shares
// the frame's chains, contexts, popup messages, timers and start-up acts, and differs in: its
// eleven functions by name; the chains' context name "CTX_APPDIALOG"; error answers of a chain
// written to the log instead of shown; its tray icon (a double click toggles the window, a right
// click shows the menu of "TRAYMENUID" read as a number); its QuitMainApp and MessageQuestionBox;
// the About arguments. It handles no 0x1401, 0x1406, 0x047B or 0x140C: their payloads are freed.
// Thread safety: as COXMainFrameHandler.
#pragma once

#include "OrvoAppLib/OXMainFrameHandler.h"

class COXAppDialogHandler : public COXMainFrameHandler {
public:
    explicit COXAppDialogHandler(COXAppBase* app, IOXFrameView* view = nullptr);
    ~COXAppDialogHandler() override;

    // Runs one of the dialog's eleven functions; "" and the ERROR line for any other name.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    LONG_PTR HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int HandleTrayNotify(UINT mouseMessage) override;
    // As the frame's title, with "APPTITLE" stored in the system parameters.
    CString BuildFrameTitle() override;
    // The dialog's start: the start-up acts and the start-up timer; 1.
    int InitDialog();

    // The functions that differ from the frame's.
    CString QuitMainApp(const wchar_t* xml);
    CString MessageQuestionBox(const wchar_t* xml);
    CString CallShowAppAboutDialog(const wchar_t* xml);
    CString CallShowPopupMessage(const wchar_t* xml);
    CString CallSetAppLogLevel(const wchar_t* xml);

protected:
    const wchar_t* ChainContextName() const override { return L"CTX_APPDIALOG"; }
    void ShowChainError(const CString& text) override;
};
