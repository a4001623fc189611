/*
 * Edits a site's proxy pool and its use-proxy switch. Load supplies the site; before that every
 * pool operation finds no pool and does nothing. Add, Delete and Import change the site's pool at
 * once, while the switch stays in useProxy until Save. Typed input and imported lines both become
 * a bag with the same five keys, which is what the pool takes.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteMiscWizPageModel.h"

#include <cwctype>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"

namespace SpiderRuleCfg {

CString SiteProxyText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEPROXYCFG_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEPROXYCFG");
}

// Splits a line at tabs into server, port, user name and password. Missing fields stay empty and
// anything after a fourth tab is ignored. "host<tab>8080" yields "host" with end 4, then "8080"
// with end 9, the text length; start becomes 10 and the loop ends.
BOOL CProxyImport::ParseLine(const wchar_t* line, COXObject& bag) {
    CString fields[4];
    const CString text(line ? line : L"");
    int start = 0;
    for (int field = 0; field < 4 && start <= text.GetLength(); ++field) {
        int end = text.Find(L'\t', start);
        if (end < 0)
            end = text.GetLength();
        fields[field] = text.Mid(start, end - start);
        start = end + 1;
    }
    fields[0].Trim();
    if (fields[0].IsEmpty())
        return FALSE;
    CString digits;
    // Reading stops at the first character that is not a digit, so "8080x" gives 8080 and "x80"
    // gives 0. The limit of nine digits keeps the value at 999999999 or below, which fits an int.
    for (int i = 0; i < fields[1].GetLength() && std::iswdigit(fields[1][i]) && i < 9; ++i)
        digits += fields[1][i];
    CString port;
    port.Format(L"%d", digits.IsEmpty() ? 0 : static_cast<int>(std::wcstol(digits.GetString(), nullptr, 10)));
    bag.SetValue(L"ProxyServer", fields[0]);
    bag.SetValue(L"ProxyPort", port);
    bag.SetValue(L"ProxyUserName", fields[2]);
    bag.SetValue(L"ProxyUserPswd", fields[3]);
    // Authentication stays off for an imported proxy, even when the line has a user name and
    // password.
    bag.SetValue(L"ProxyNeedAuth", L"0");
    return TRUE;
}

// The user parameters preset the input fields for the first entry; a completed Add empties them
// and sets the default port instead.
CWebSiteMiscWizPageModel::CWebSiteMiscWizPageModel()
    : server(GetAppUserParam(L"PROXYSERVER", L"")),
      port(GetAppUserParam(L"PROXYPORT", 0)),
      userName(GetAppUserParam(L"PROXYUSERNAME", L"")),
      password(GetAppUserParam(L"PROXYPASSWORD", L"")),
      needAuth(GetAppUserParam(L"PROXYNEEDLOGIN", 0) ? 1 : 0) {}

void CWebSiteMiscWizPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    useProxy = site->GetUseProxy() ? 1 : 0;
}

int CWebSiteMiscWizPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetUseProxy(useProxy ? 1 : 0);
    return 1;
}

// Tests the value on the page, not the stored one, so it can be asked before Save. A ticked switch
// needs at least one proxy in the pool.
BOOL CWebSiteMiscWizPageModel::CheckProxyRule() const {
    return !useProxy || ProxyCount() > 0;
}

int CWebSiteMiscWizPageModel::ProxyCount() const {
    ISpiderProxies* pool = m_site ? m_site->GetSiteProxies() : nullptr;
    if (!pool)
        return 0;
    int count = 0;
    for (INT_PTR i = 0; i < pool->GetProxies().GetSize(); ++i)
        count += pool->GetProxies()[i] ? 1 : 0;
    return count;
}

// Counts past null entries just as ProxyCount does, so indexes 0 to ProxyCount() - 1 each find a
// proxy. With a pool of A, null, B, index 1 gives B; an index outside the range gives null.
ISpiderProxy* CWebSiteMiscWizPageModel::ProxyAt(int index) const {
    ISpiderProxies* pool = m_site ? m_site->GetSiteProxies() : nullptr;
    if (!pool)
        return nullptr;
    for (INT_PTR i = 0, shown = 0; i < pool->GetProxies().GetSize(); ++i)
        if (pool->GetProxies()[i] && shown++ == index)
            return pool->GetProxies()[i];
    return nullptr;
}

// A refused entry leaves the input fields as typed, so they can be corrected, and sets errorText;
// without a pool the result is null and errorText stays empty.
ISpiderProxy* CWebSiteMiscWizPageModel::Add() {
    errorText.Empty();
    ISpiderProxies* pool = m_site ? m_site->GetSiteProxies() : nullptr;
    if (!pool)
        return nullptr;
    if (server.IsEmpty() || port <= 0) {
        errorText = SiteProxyText(L"INPUTPROXY", L"请输入正确的代理服务器或端口");
        return nullptr;
    }
    if (needAuth && (userName.IsEmpty() || password.IsEmpty())) {
        errorText = SiteProxyText(L"INPUTPROXYUSER", L"请输入验证账号与密码");
        return nullptr;
    }
    COXObject bag;
    CString number;
    number.Format(L"%d", port);
    bag.SetValue(L"ProxyServer", server);
    bag.SetValue(L"ProxyPort", number);
    bag.SetValue(L"ProxyUserName", userName);
    bag.SetValue(L"ProxyUserPswd", password);
    bag.SetValue(L"ProxyNeedAuth", needAuth ? L"1" : L"0");
    if (pool->HasProxy(&bag)) {
        errorText = SiteProxyText(L"HASPROXY", L"列表中已存在有相同的代理");
        return nullptr;
    }
    ISpiderProxy* proxy = pool->AddProxy(&bag);
    // The bag already carries the values, so the inputs can be cleared for the next proxy;
    // needAuth keeps its setting.
    server.Empty();
    userName.Empty();
    password.Empty();
    port = kDefaultPort;
    return proxy;
}

BOOL CWebSiteMiscWizPageModel::Delete(ISpiderProxy* proxy) {
    ISpiderProxies* pool = m_site ? m_site->GetSiteProxies() : nullptr;
    return pool && proxy && pool->RemoveProxy(proxy) ? TRUE : FALSE;
}

// -1 means that there was no pool, no path or no readable file; 0 means that the file was read but
// no line gave a proxy.
int CWebSiteMiscWizPageModel::Import(const CString& path) {
    ISpiderProxies* pool = m_site ? m_site->GetSiteProxies() : nullptr;
    CStringArray lines;
    if (!pool || path.IsEmpty() || !COXAppUtility::ReadLineFromFile(path, lines))
        return -1;
    int added = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        // A fresh bag for each line keeps values of one proxy from reaching the next.
        COXObject bag;
        if (CProxyImport::ParseLine(lines[i], bag) && pool->AddProxy(&bag))
            ++added;
    }
    return added;
}

CString CWebSiteMiscWizPageModel::CellText(ISpiderProxy* proxy, int column) {
    if (!proxy)
        return CString();
    CString text;
    switch (column) {
        case 0:
            return proxy->GetProxyServer();
        case 1:
            text.Format(L"%d", proxy->GetProxyPort());
            return text;
        case 2:
            return proxy->GetProxyUserName();
        case 3:
            // The mask has a fixed length, so it shows that a password is set but not how long it
            // is.
            return proxy->GetProxyUserPswd().IsEmpty() ? CString() : CString(L"******");
        default:
            return text;
    }
}

}  // namespace SpiderRuleCfg
