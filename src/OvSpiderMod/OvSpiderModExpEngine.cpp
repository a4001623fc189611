// What the action object asks of the module's crawler, downloader and script host.
#include "OvSpiderMod/OvSpiderModExp.h"

#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/engine/ISpiderClient.h"
#include "OvSpiderMod/engine/OvWebDownloader.h"

int COvSpiderModExp::GetQueuedSiteCount(ISpiderClient* crawler) {
    (void)crawler;
    return 0;
}

int COvSpiderModExp::AppendSiteRunValues(ISpiderClient* crawler, COXObject& values) {
    (void)crawler, (void)values;
    return 0;
}

int COvSpiderModExp::DownloadWebFile(const CString& url, const CString& savePath) {
    COvWebDownloader* downloader = GetWebDownloader();
    return downloader ? downloader->DownloadFile(url, savePath) : 0;
}

CString COvSpiderModExp::CallExecuteSpiderScript(const wchar_t* paramsXml) {
    return PendingAction(paramsXml);
}
