/*
 * Hands an address to the desktop's default browser and a file to its default program; neither
 * method returns a result, so a failed launch shows only in the log.
 */
#include "OvSpiderMod/ui/common/WxOpener.h"

#include <wx/utils.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/WxText.h"

namespace SpiderUi {

void CDesktopOpener::OpenAddress(const CString& url) {
    if (!wxLaunchDefaultBrowser(ToWx(url)))
        g_AppLogger.LogError(L"Spider windows: no browser opened %s", url.GetString());
}

void CDesktopOpener::OpenFile(const CString& path) {
    if (!wxLaunchDefaultApplication(ToWx(path)))
        g_AppLogger.LogError(L"Spider windows: no program opened %s", path.GetString());
}

}  // namespace SpiderUi
