/*
 * Checks what may be opened before handing it to the installed opener: an address by its scheme, a
 * file by its entry in the set that NoteWrittenFile fills. The opener pointer is atomic and the
 * set has a lock.
 */
#include "OvSpiderMod/ui/common/Opener.h"

#include <atomic>
#include <mutex>
#include <set>

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace SpiderUi {
namespace {

std::atomic<IOpener*> g_opener{nullptr};
std::mutex g_writtenLock;
std::set<CString> g_written;

}  // namespace

IOpener::~IOpener() = default;

IOpener* InstallOpener(IOpener* opener) {
    return g_opener.exchange(opener);
}

bool IsWebAddress(const CString& url) {
    CString lower(url);
    lower.MakeLower();
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const int length = static_cast<int>(std::wcslen(scheme));
        if (lower.GetLength() > length && lower.Left(length) == scheme)
            return true;
    }
    return false;
}

void NoteWrittenFile(const CString& path) {
    std::lock_guard<std::mutex> lock(g_writtenLock);
    g_written.insert(path);
}

int OpenAddress(const CString& url) {
    if (!IsWebAddress(url)) {
        g_AppLogger.LogWarn(L"Not opened: \"%s\" is no http or https address", url);
        return 0;
    }
    IOpener* opener = g_opener.load();
    if (!opener)
        return 0;
    opener->OpenAddress(url);
    return 1;
}

int OpenFile(const CString& path) {
    {
        std::lock_guard<std::mutex> lock(g_writtenLock);
        // Erasing is also the test: one note allows one opening, and it is used up even when no
        // opener is installed.
        if (g_written.erase(path) == 0) {
            g_AppLogger.LogWarn(L"Not opened: \"%s\" was not just written here", path);
            return 0;
        }
    }
    IOpener* opener = g_opener.load();
    if (!opener)
        return 0;
    opener->OpenFile(path);
    return 1;
}

}  // namespace SpiderUi
