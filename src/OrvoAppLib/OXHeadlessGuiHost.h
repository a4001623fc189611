// COXHeadlessGuiHost: the GUI host of a process without a screen. It has no windows; a message
// box is written to standard error and as an information line to g_AppLogger, and answered from
// the host's setting: IDOK, or for a Yes/No or Yes/No/Cancel box the set question answer (IDNO
// unless set; IDCANCEL reads as IDNO in a Yes/No box). A worker's progress is logged: its title
// and count, at most one information line a second; it is never cancelled. The first password
// and the logon come from the environment (ORVO_ADMIN_PASSWORD, ORVO_LOGON_NAME and
// ORVO_LOGON_PASSWORD), each removed once read so no child process inherits it.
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

    int BeginProgress(const wchar_t* title, int total) override;
    BOOL StepProgress(int token, int done, const wchar_t* text) override;
    // The work on the calling thread; each text it says logged.
    void RunWithProgress(const wchar_t* title,
                         const std::function<void(const ProgressSay& say)>& work) override;
    // From the environment, as IGuiHost says; the variables are removed when read.
    int AskNewPassword(const wchar_t* logonName, CString& password) override;
    int AnswerLogon(CString& logonName, CString& password) override;

    // The answer of later question boxes: IDYES, IDNO or IDCANCEL.
    void SetQuestionAnswer(int answer);

private:
    // One progress line a second at most; true when a line may be written now.
    bool TakeProgressLine();

    std::atomic<int> m_questionAnswer{IDNO};
    std::atomic<int> m_nextProgress{1};
    std::atomic<long long> m_lastProgressLine{0};
};
