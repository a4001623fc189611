// The proxy page's values (key 4 of the site-rule wizard, "SITEPROXYCFG"): "UseProxy" and the
// site's proxy pool, edited at once by Add, Delete and Import; the entry boxes start from the
// user parameters "PROXYSERVER", "PROXYPORT", "PROXYUSERNAME", "PROXYPASSWORD", "PROXYNEEDLOGIN".
// Passwords are kept by the rule as it keeps them and shown only masked. Headless; GUI thread.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class IOXSpiderSite;
class ISpiderProxy;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEPROXYCFG" ("ID_SITEPROXYCFG_<key>").
CString SiteProxyText(const wchar_t* key, const wchar_t* defaultText);

// One line of a proxy import file: address, port, user name and password split at every tab
// (an empty field stays in its column).
class CProxyImport {
public:
    // Fills the bag ("ProxyNeedAuth" "0", the port as its leading decimal number, "0" when it
    // has none); FALSE for a line without an address.
    static BOOL ParseLine(const wchar_t* line, COXObject& bag);
};

class CWebSiteMiscWizPageModel {
public:
    // The port the entry box shows after an add.
    static constexpr int kDefaultPort = 8080;

    // Reads the entry presets from the user parameters.
    CWebSiteMiscWizPageModel();

    // Reads "UseProxy" (the site is kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores "UseProxy"; 1, 0 without a site.
    int Save();
    // Complete without proxies in use, or with at least one proxy.
    BOOL CheckProxyRule() const;

    // The proxy of the entry boxes: null with errorText for a missing address or port, missing
    // credentials of an authenticated proxy, or a duplicate; the new proxy otherwise (the boxes
    // then empty, the port back to 8080).
    ISpiderProxy* Add();
    // Removes the proxy from the pool (which frees it); FALSE when the pool does not hold it.
    BOOL Delete(ISpiderProxy* proxy);
    // Adds each line of the file the pool takes; the number added, -1 when it cannot be read.
    int Import(const CString& path);
    // The column texts of a row: address, port, user name, "******" for a password.
    static CString CellText(ISpiderProxy* proxy, int column);
    int ProxyCount() const;
    ISpiderProxy* ProxyAt(int index) const;

    int useProxy = 0;
    CString server;
    int port = 0;
    CString userName;
    CString password;
    int needAuth = 0;
    CString errorText;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
