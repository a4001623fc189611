/*
 * Carries what a site's file downloads need from its crawler: the server log-on, the header lines
 * and the shared session. Enter and Leave frame each request, and CloseAndLogOn renews an ended
 * session while other requests wait. The gate matters only for sites with a log-on page; for
 * others Enter lets requests through at once and Leave and Open do nothing.
 */
#include "OvSpiderMod/engine/crawl/SiteAccess.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderObjects {

// Takes over the site passed in, which the destructor releases, so callers give it a copy. Without
// a session it makes its own, so m_session is never null.
CSiteAccess::CSiteAccess(IOXSpiderSite* site, std::shared_ptr<SiteSession> session)
    : m_site(site), m_session(session ? std::move(session) : std::make_shared<SiteSession>()) {
    if (!site)
        return;
    m_siteId = site->GetSiteID();
    m_siteURL = site->GetSiteURL();
    if (site->GetNeedLogin()) {
        m_user = site->GetLogonUser();
        m_password = site->GetLogonPswd();
        if (!site->GetSiteLoginURL().IsEmpty()) {
            m_formLogon = true;
            m_logonPage = COvSpiderHelper::GetAbsoluteURL(site->GetSiteLoginURL(), m_siteURL);
            m_loggedOnText = COvSpiderHelper::LogonSuccessText(site);
        }
    }
    m_headerLines = COvSpiderHelper::SiteHeaderLines(site);
}

CSiteAccess::~CSiteAccess() {
    if (m_site)
        m_site->Release();
}

IOXSpiderSite* CSiteAccess::CopyOfSite(IOXSpiderSite* site) {
    IOXWinApp* app = GetAppInterface();
    auto* copy = site && app ? dynamic_cast<IOXSpiderSite*>(app->CreateRuntimeObj(6001)) : nullptr;
    if (!copy)
        return nullptr;
    copy->InitProps(site->GetProps());
    copy->LoadFromXML(site->SaveToXML());
    // Set one by one after the load, so the copy ends up with the source's values whatever the XML
    // holds for them.
    for (const wchar_t* secret : {L"LogonPswd", L"SiteLoginData", L"ProxyUserPswd"})
        copy->SetProp(secret, site->GetProp(secret));
    return copy;
}

void CSiteAccess::ServerLogon(CString& siteURL, CString& user, CString& password) const {
    siteURL = m_siteURL;
    user = m_user;
    password = m_password;
}

bool CSiteAccess::IsSessionLost(const CURLItem& item) const {
    // The log-on page's address alone is not enough: the request must have been redirected there.
    return m_formLogon && item.m_bRedirected &&
           COvSpiderHelper::IsLogonPageAddress(m_logonPage, item.m_strURL);
}

bool CSiteAccess::IsLogonForm(const CURLItem& item, const CString& page) const {
    return m_formLogon && COvSpiderHelper::IsLogonFormPage(m_logonPage, item.m_strURL, page, m_loggedOnText);
}

bool CSiteAccess::Enter(const std::function<bool()>& stopped) {
    if (!m_formLogon)
        return true;
    m_session->gate.Enter(stopped);
    if (!stopped())
        return true;
    // The gate has counted the caller even though it was stopped, so the count is taken back here
    // and a false result needs no Leave.
    m_session->gate.Leave();
    return false;
}

void CSiteAccess::Leave() {
    if (m_formLogon)
        m_session->gate.Leave();
}

// On true the gate stays closed, so the caller's request can go alone, and the caller must then
// call Open. On false it is either not closed or already open again.
bool CSiteAccess::CloseAndLogOn(const std::function<bool()>& stopped, std::chrono::milliseconds bound) {
    if (!m_formLogon || !m_site || !m_session->gate.CloseForOne(stopped, bound))
        return false;
    bool loggedOn = false;
    {
        std::lock_guard<std::mutex> hold(m_session->logonAgain);
        if (!stopped()) {
            CString response;
            loggedOn = COvSpiderHelper::DoLogonWebSite(m_site, response) != 0;
            // Counted for a failed try as well.
            ++m_session->round;
        }
    }
    if (loggedOn) {
        g_AppLogger.LogInfo(L"Spider site %d logged on again for a file, its session had ended", m_siteId);
        return true;
    }
    m_session->gate.Open();
    return false;
}

void CSiteAccess::Open() {
    if (m_formLogon)
        m_session->gate.Open();
}

}  // namespace SpiderObjects
