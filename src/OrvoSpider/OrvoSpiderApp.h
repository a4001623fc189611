// COrvoSpiderApp: the application object of the program. Start-up names the seven core modules,
// publishes the action object under "GUID_ORVOSPIDERAPP", lets the framework start, creates the
// main frame and hands the crawler ("GUID_OVSPIDERCLIENT") the application and three hooks: the
// record check, the proxy supplier and the site start. Without a crawler the program starts all
// the same, without the hooks.
//
// One instance per process (the framework's constructor makes it the application of
// GetAppInterface). Thread safety: as COXAppBase; the hooks are called on the crawler's threads
// and keep no state of their own.
#pragma once

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoSpider/SpiderClientExp.h"

class CURLItem;
class IOXSpiderSite;
class ISpiderAttachmentArray;

class COrvoSpiderApp : public COXAppBase {
public:
    COrvoSpiderApp();
    ~COrvoSpiderApp() override;

    // The core module list, "GUID_ORVOSPIDERAPP", the framework's start-up, then (only when that
    // passed) "PAM_SPIDER_HASSEARCHDATA" "1", the main frame 128 and the crawler's hooks. 1 when
    // the framework started, else 0.
    int InitInstance() override;
    // Stops the action object's background tasks (their progress loops read it as cancelled)
    // and waits for them, then the framework's exit, so no task runs while the modules unload.
    int ExitInstance() override;
    // While a run goes on: that exiting stops it and keeps what it gathered.
    CString GetExitWorkNote() override;

    // The crawler's record-check hook: 1 (keep) for a null application; otherwise the
    // application's CheckSpiderRecord, with the reason "不符合需要采集的要求" for a refusal that
    // gave none.
    static int OnSpiderRecordCheck(IOXSpiderSite* site, COXObject* record,
                                   ISpiderAttachmentArray* attachments, CString text, CString& reason,
                                   IOXWinApp* app);
    // The crawler's proxy hook: 1 when the user parameters name a proxy ("USEPROXY" true,
    // "PROXYHOST" not empty, "PROXYPORT" above 0), which is then copied with "PROXYUSER" and
    // "PROXYPSWD" into the request; 0 with the request unchanged otherwise, and for a null
    // application or site.
    static int OnSpiderProxyRequest(IOXSpiderSite* site, CURLItem& request, IOXWinApp* app);
    // The crawler's site-start hook: 1, every site is gathered.
    static int OnSpiderSiteStart(IOXSpiderSite* site, IOXWinApp* app);

    // The action object's record check with the same arguments.
    int CheckSpiderRecord(IOXSpiderSite* site, COXObject* record, ISpiderAttachmentArray* attachments,
                          CString text, CString& reason);
    // The proxy of the user parameters into the request, as OnSpiderProxyRequest; 0 for a null site.
    int GetSpiderProxy(IOXSpiderSite* site, CURLItem& request);

    // The program's action object.
    SpiderClient::CSpiderClientExp& GetSpiderClientExp() { return m_spiderClientExp; }

protected:
    // Hands the crawler the application and the hooks; 1 when there was a crawler to hand them.
    int InstallSpiderHooks();

private:
    SpiderClient::CSpiderClientExp m_spiderClientExp;
};
