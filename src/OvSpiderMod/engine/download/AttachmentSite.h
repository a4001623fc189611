// IAttachmentSite: what the site of a queued attachment lends its download: the site's server
// log-on and header lines, and for a site behind a log-on form its session, so a file is fetched
// as the site's pages are (through the site's session gate, after a log-on again when the session
// has ended).
//
// Threads: the downloader calls every operation from its workers and the client's job threads
// at once; an implementation guards its own state.
#pragma once

#include <chrono>
#include <functional>

#include "OrvoPlatform/core/String.h"

class CURLItem;

class IAttachmentSite {
public:
    virtual ~IAttachmentSite() = default;

    // The site's id; 0 for none.
    virtual int SiteId() const = 0;
    // The site's address and the user and password that answer a 401 of its origin; an empty
    // user when its server asks for none of the site's.
    virtual void ServerLogon(CString& siteURL, CString& user, CString& password) const = 0;
    // The site's own header lines (its RequestHeader with UseReqHeader), each ended by CR LF;
    // empty when it sends none.
    virtual CString HeaderLines() const = 0;
    // True when the site logs on by a form and the item's answer landed on that form: the
    // session the download went with has ended.
    virtual bool IsSessionLost(const CURLItem& item) const = 0;
    // True when the site logs on by a form and page, answered to the item in place of its file
    // (its first bytes), is that form: the session has ended as well.
    virtual bool IsLogonForm(const CURLItem& item, const CString& page) const = 0;
    // The session gate. Enter before a download goes out (waits while a request goes alone;
    // false when stopped() held, nothing entered); Leave once its answer is back.
    virtual bool Enter(const std::function<bool()>& stopped) = 0;
    virtual void Leave() = 0;
    // Closes the gate for one download (waiting up to bound for the requests out) and logs the
    // site on again. True when logged on: the gate then stays closed until Open. False (gate
    // open) when stopped or the log-on failed.
    virtual bool CloseAndLogOn(const std::function<bool()>& stopped, std::chrono::milliseconds bound) = 0;
    virtual void Open() = 0;
};
