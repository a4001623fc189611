#include "OrvoCmnDll/foundation/OXErrorBoxes.h"

#include <array>
#include <mutex>
#include <set>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/WinTypes.h"

namespace {

// The icon bits of a message-box style.
constexpr unsigned int kIconMask = 0x000000F0;
// The texts of the thread's last error boxes, box n at n % kKept.
constexpr std::uint64_t kKept = 8;

struct ErrorBoxes {
    std::uint64_t shown = 0;
    std::array<std::wstring, kKept> texts;
};

thread_local ErrorBoxes tBoxes;
thread_local int tUnattended = 0;

std::mutex gRefusedLock;
std::set<int> gRefused;

}  // namespace

std::uint64_t OXErrorBoxesShown() {
    return tBoxes.shown;
}

void OXCountBoxShown(unsigned int style, const wchar_t* text) {
    if ((style & kIconMask) != MB_ICONERROR)
        return;
    tBoxes.texts[tBoxes.shown % kKept] = text ? text : L"";
    ++tBoxes.shown;
}

bool OXErrorBoxSaid(std::uint64_t since, const wchar_t* text) {
    if (tBoxes.shown == since)
        return false;
    if (!text || !*text)
        return true;
    // Boxes older than the texts kept cannot be looked at: taken as not said (said twice rather
    // than never).
    const std::uint64_t first = tBoxes.shown - since > kKept ? tBoxes.shown - kKept : since;
    for (std::uint64_t n = first; n < tBoxes.shown; ++n) {
        if (tBoxes.texts[n % kKept].find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

COXUnattendedRun::COXUnattendedRun() {
    ++tUnattended;
}

COXUnattendedRun::~COXUnattendedRun() {
    --tUnattended;
}

bool OXUnattendedRun() {
    return tUnattended > 0;
}

void OXLogUnattendedRefusal(int actInstId, const CString& text) {
    {
        std::lock_guard<std::mutex> hold(gRefusedLock);
        if (!gRefused.insert(actInstId).second)
            return;
    }
    g_AppLogger.LogWarn(L"%s (a timer's act, not run)", text.GetString());
}
