// CSiteAccess: what a gathering site lends the downloads of its files (IAttachmentSite): its
// server's log-on, its header lines and its session. The crawler makes one at a site's start
// with the session it gathers the site's pages in, so a file goes through the same gate and a
// log-on again is one of the site's rounds; a site whose files are taken up again while it does
// not run gets a session of its own.
//
// Threads: every operation may be called from any thread; the site copy is used only under the
// session's log-on lock, the other members never change after construction.
#pragma once

#include <memory>

#include "OvSpiderMod/engine/crawl/SessionGate.h"
#include "OvSpiderMod/engine/download/AttachmentSite.h"

class IOXSpiderSite;

namespace SpiderObjects {

class CSiteAccess : public IAttachmentSite {
public:
    // site: the site's own copy, owned (released) by the access, which logs on with it; null gives
    // an access of no site. session: shared with the site's crawler, or a new one.
    CSiteAccess(IOXSpiderSite* site, std::shared_ptr<SiteSession> session);
    ~CSiteAccess() override;
    CSiteAccess(const CSiteAccess&) = delete;
    CSiteAccess& operator=(const CSiteAccess&) = delete;

    // A copy of site for an access to own (null without a site): its rule, with the secrets the
    // rule's XML form leaves out.
    static IOXSpiderSite* CopyOfSite(IOXSpiderSite* site);

    int SiteId() const override { return m_siteId; }
    void ServerLogon(CString& siteURL, CString& user, CString& password) const override;
    CString HeaderLines() const override { return m_headerLines; }
    bool IsSessionLost(const CURLItem& item) const override;
    bool IsLogonForm(const CURLItem& item, const CString& page) const override;
    bool Enter(const std::function<bool()>& stopped) override;
    void Leave() override;
    bool CloseAndLogOn(const std::function<bool()>& stopped, std::chrono::milliseconds bound) override;
    void Open() override;

private:
    IOXSpiderSite* m_site;  // owned
    std::shared_ptr<SiteSession> m_session;
    int m_siteId = 0;
    bool m_formLogon = false;
    CString m_siteURL;
    CString m_user;
    CString m_password;
    CString m_logonPage;
    // The log-on's success text: a page showing it holds a live session, whatever forms it shows.
    CString m_loggedOnText;
    CString m_headerLines;
};

}  // namespace SpiderObjects
