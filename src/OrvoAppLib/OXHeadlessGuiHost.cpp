#include "OrvoAppLib/OXHeadlessGuiHost.h"

#include <cstdio>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/String.h"

HWND COXHeadlessGuiHost::GetMainWindow() {
    return nullptr;
}

int COXHeadlessGuiHost::IsWindow(HWND) {
    return 0;
}

int COXHeadlessGuiHost::MessageBox(HWND, const wchar_t* text, const wchar_t* caption, unsigned int style) {
    CString shownCaption(caption ? caption : L"");
    CString shownText(text ? text : L"");
    std::fprintf(stderr, "[%s] %s\n", shownCaption.ToUtf8().GetString(), shownText.ToUtf8().GetString());
    g_AppLogger.LogInfo(L"Message box [%s]: %s", shownCaption.GetString(), shownText.GetString());
    UINT buttons = style & MB_TYPEMASK;
    if (buttons != MB_YESNO && buttons != MB_YESNOCANCEL)
        return IDOK;
    int answer = m_questionAnswer.load(std::memory_order_relaxed);
    // A Yes/No box has no Cancel button: its close answers No.
    return buttons == MB_YESNO && answer == IDCANCEL ? IDNO : answer;
}

void COXHeadlessGuiHost::SetQuestionAnswer(int answer) {
    m_questionAnswer.store(answer, std::memory_order_relaxed);
}
