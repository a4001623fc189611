/*
 * Answers the GUI host's calls in a process without a display: boxes and progress become log
 * lines, and passwords and logon data are taken out of the environment. The state shared between
 * threads is three atomics: the answer for question boxes, the next progress token and the time of
 * the last progress line. BeginProgress and StepProgress both ask TakeProgressLine before they
 * log, so all running jobs share one limit. AskNewPassword and AnswerLogon read and remove
 * variables under a common lock.
 */
#include "OrvoAppLib/OXHeadlessGuiHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoPlatform/core/String.h"

HWND COXHeadlessGuiHost::GetMainWindow() {
    return nullptr;
}

int COXHeadlessGuiHost::IsWindow(HWND) {
    return 0;
}

int COXHeadlessGuiHost::MessageBox(HWND, const wchar_t* text, const wchar_t* caption, unsigned int style) {
    OXCountBoxShown(style, text);
    CString shownCaption(caption ? caption : L"");
    CString shownText(text ? text : L"");
    std::fprintf(stderr, "[%s] %s\n", shownCaption.ToUtf8().GetString(), shownText.ToUtf8().GetString());
    g_AppLogger.LogInfo(L"Message box [%s]: %s", shownCaption.GetString(), shownText.GetString());
    // Masks off the icon and default-button bits, so MB_YESNO with MB_ICONQUESTION (0x24) compares
    // as MB_YESNO (0x04). Styles other than the two question boxes answer IDOK, MB_OKCANCEL
    // included.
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

bool COXHeadlessGuiHost::TakeProgressLine() {
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    long long last = m_lastProgressLine.load();
    // Of several threads arriving together one wins the exchange. If the last line was at 5000 and
    // two threads come at 6000, the first stores 6000; the second's failed exchange reloads last
    // as 6000, the difference is 0 and it answers false. The test for 0 lets the first line
    // through even when the clock itself is still below 1000.
    while (now - last >= 1000 || last == 0)
        if (m_lastProgressLine.compare_exchange_weak(last, now))
            return true;
    return false;
}

int COXHeadlessGuiHost::BeginProgress(const wchar_t* title, int total) {
    if (TakeProgressLine())
        g_AppLogger.LogInfo(L"Progress [%s]: 0/%d", title ? title : L"", total);
    // The token is handed out even when the line was held back, so each job has its own number.
    return m_nextProgress.fetch_add(1);
}

BOOL COXHeadlessGuiHost::StepProgress(int token, int done, const wchar_t* text) {
    if (TakeProgressLine())
        g_AppLogger.LogInfo(L"Progress %d: %d %s", token, done, text ? text : L"");
    return TRUE;
}

void COXHeadlessGuiHost::RunWithProgress(const wchar_t* title,
                                         const std::function<void(const ProgressSay& say)>& work) {
    const CString caption(title ? title : L"");
    // These texts are logged without asking TakeProgressLine. Capturing the caption by reference
    // relies on the work not keeping the callback after it returns.
    work([&caption](const CString& text) { g_AppLogger.LogInfo(L"[%s] %s", caption, text); });
}

namespace {

// The environment is read and changed under one lock.
std::mutex& EnvironmentLock() {
    static std::mutex lock;
    return lock;
}

// The variable's value (UTF-8), then the variable removed; false when it is not set.
bool TakeVariable(const char* name, CString& value) {
    const char* text = std::getenv(name);
    if (!text)
        return false;
    // The value must be copied before unsetenv, which may invalidate the pointer getenv returned.
    value = CString::FromUtf8(text);
    unsetenv(name);
    return true;
}

}  // namespace

// A variable that is set but empty still answers 1, with an empty password; the caller has to
// check it. When it is not set, password is left as it was.
int COXHeadlessGuiHost::AskNewPassword(const wchar_t*, CString& password) {
    std::lock_guard<std::mutex> lock(EnvironmentLock());
    return TakeVariable("ORVO_ADMIN_PASSWORD", password) ? 1 : 0;
}

int COXHeadlessGuiHost::AnswerLogon(CString& logonName, CString& password) {
    std::lock_guard<std::mutex> lock(EnvironmentLock());
    CString name;
    CString secret;
    bool named = TakeVariable("ORVO_LOGON_NAME", name);
    // Taken even when no name was set, so the password does not stay in the environment. The
    // caller's strings are written only when a name was found.
    TakeVariable("ORVO_LOGON_PASSWORD", secret);
    if (!named)
        return 0;
    logonName = name;
    password = secret;
    return 1;
}
