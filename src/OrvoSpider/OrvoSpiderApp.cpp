// The application object: start-up and the crawler's hooks.
#include "OrvoSpider/OrvoSpiderApp.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"

namespace {

// The core modules in load order.
constexpr const wchar_t* kCoreModules[] = {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvAppGuiMod",
                                           L"OvDatXchMod", L"OvSpiderMod", L"OvSpiderSvr"};

// The proxy of the user parameters into the request; 1 when one is set.
int FillProxyFromUserParams(IOXWinApp& app, CURLItem& request) {
    // The parameters are read again on each call and nothing is cached here; a missing "USEPROXY"
    // counts as "0", so no proxy is used by default.
    if (!COXStringHelper::ParseBOOL(app.GetAppUserParam(L"USEPROXY", L"0").GetString()))
        return 0;
    CString host = app.GetAppUserParam(L"PROXYHOST", L"");
    int port = COXStringHelper::ParseINT(app.GetAppUserParam(L"PROXYPORT", L"0"));
    CString user = app.GetAppUserParam(L"PROXYUSER", L"");
    CString password = app.GetAppUserParam(L"PROXYPSWD", L"");
    // Tested before the first write, so a half-filled setting leaves the request untouched: host
    // "proxy" with no "PROXYPORT" parses as port 0 and returns 0. User and password may be empty.
    if (host.IsEmpty() || port <= 0)
        return 0;
    request.m_strProxyHost = host;
    request.m_nProxyPort = port;
    request.m_strProxyUser = user;
    request.m_strProxyPassword = password;
    return 1;
}

}  // namespace

COrvoSpiderApp::COrvoSpiderApp() = default;

COrvoSpiderApp::~COrvoSpiderApp() = default;

int COrvoSpiderApp::InitInstance() {
    for (const wchar_t* name : kCoreModules)
        m_moduleList.Add(name);
    // The pointer is to a member, so it stays valid as long as this application object lives.
    RegisterInterface(L"GUID_ORVOSPIDERAPP", &m_spiderClientExp);
    // A failed framework start returns here, before the site repair, the main frame and the hooks.
    if (!COXAppBase::InitInstance())
        return 0;
    SetAppRunTimeParam(L"PAM_SPIDER_HASSEARCHDATA", L"1");
    // Before the site grid shows: sites a killed run left as queued or gathering are not.
    if (ISpiderClient* client = m_spiderClientExp.QuerySpiderClient())
        client->RepairLeftSiteStates();
    CreateMDIMainFrame(128);
    // The result is ignored on purpose of the return value: a start without a crawler still counts
    // as successful.
    InstallSpiderHooks();
    return 1;
}

int COrvoSpiderApp::ExitInstance() {
    m_spiderClientExp.StopClientTasks();
    return COXAppBase::ExitInstance();
}

CString COrvoSpiderApp::GetExitWorkNote() {
    ISpiderClient* client = m_spiderClientExp.QuerySpiderClient();
    // Empty text when there is no crawler or its run status is 0, so the note appears only during
    // a run.
    if (!client || client->GetSpiderRunStatus() == 0)
        return CString();
    return SpiderClient::CSpiderClientExp::GetSpiderLangText(
        L"ID_ORVOSPIDER_EXITWHILEGATHERING",
        L"正在采集。退出将停止采集：已采集的记录和采集日志都会保留，未采集完的站点显示为已中断，下次采集时接"
        L"着采集。");
}

int COrvoSpiderApp::InstallSpiderHooks() {
    ISpiderClient* client = m_spiderClientExp.QuerySpiderClient();
    if (!client) {
        g_AppLogger.LogDebug(L"No spider client registered, gathering runs without the application hooks.");
        return 0;
    }
    // The callbacks are static and have no object of their own; they work on the application
    // passed as their last argument.
    client->SetAppInterface(this);
    client->SetRecordCheckCallback(&COrvoSpiderApp::OnSpiderRecordCheck);
    client->SetProxyCallback(&COrvoSpiderApp::OnSpiderProxyRequest);
    client->SetSiteStartCallback(&COrvoSpiderApp::OnSpiderSiteStart);
    return 1;
}

int COrvoSpiderApp::OnSpiderRecordCheck(IOXSpiderSite* site, COXObject* record,
                                        ISpiderAttachmentArray* attachments, CString text, CString& reason,
                                        IOXWinApp* app) {
    // The cast gives null for a null application and for one of another class; in both cases the
    // record is kept.
    auto* spiderApp = dynamic_cast<COrvoSpiderApp*>(app);
    if (!spiderApp)
        return 1;
    int result = spiderApp->CheckSpiderRecord(site, record, attachments, text, reason);
    // Only a refusal without a reason gets the general text; a reason set by the check stays as it
    // is.
    if (!result && reason.IsEmpty())
        reason = GetLanguageText(L"ID_ORVOSPIDER_RECORDREFUSED", L"不符合需要采集的要求", L"ORVOSPIDER");
    return result;
}

int COrvoSpiderApp::OnSpiderProxyRequest(IOXSpiderSite* site, CURLItem& request, IOXWinApp* app) {
    // The site is only tested for null and has no say in the choice: every site gets the same
    // proxy.
    if (!app || !site)
        return 0;
    return FillProxyFromUserParams(*app, request);
}

int COrvoSpiderApp::OnSpiderSiteStart(IOXSpiderSite*, IOXWinApp*) {
    return 1;
}

int COrvoSpiderApp::CheckSpiderRecord(IOXSpiderSite* site, COXObject* record,
                                      ISpiderAttachmentArray* attachments, CString text, CString& reason) {
    return m_spiderClientExp.CheckSpiderRecordByScript(site, record, attachments, text, reason);
}

// Same outcome as OnSpiderProxyRequest, but read from this object's own parameters.
int COrvoSpiderApp::GetSpiderProxy(IOXSpiderSite* site, CURLItem& request) {
    if (!site)
        return 0;
    return FillProxyFromUserParams(*this, request);
}
