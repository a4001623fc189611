// COXHeadlessGuiHost: the GUI host of a process without a screen. It has no windows; a message
// box is written to standard error and as an information line to g_AppLogger, and answered from
// the host's setting: IDOK, or for a Yes/No or Yes/No/Cancel box the set question answer (IDNO
// unless set; IDCANCEL reads as IDNO in a Yes/No box).
// Thread-safe.
#pragma once

#include <atomic>

#include "OrvoAppLib/IGuiHost.h"

class COXHeadlessGuiHost : public IGuiHost {
public:
    // Null.
    HWND GetMainWindow() override;
    // 0.
    int IsWindow(HWND window) override;
    int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) override;

    // The answer of later question boxes: IDYES, IDNO or IDCANCEL.
    void SetQuestionAnswer(int answer);

private:
    std::atomic<int> m_questionAnswer{IDNO};
};
