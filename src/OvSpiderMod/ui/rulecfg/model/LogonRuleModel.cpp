/*
 * Holds a site's log-on and check-code settings while they are edited. Load copies them from the
 * site, CheckLogonRule tells whether they are complete and which tests may run, and Save writes
 * them back to the site that Load kept. The chosen extraction method decides which text members
 * stand for the site's extraction parameters, so Load, Save and CheckLogonRule must branch on it
 * alike. The static calls at the end see only the site passed to them, so edits count there only
 * once they are on that site.
 */
#include "OvSpiderMod/ui/rulecfg/model/LogonRuleModel.h"

#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

namespace SpiderRuleCfg {

CString SiteCheckCodeText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITECHECKCODE_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITECHECKCODE");
}

// hasAntiSpider also masks needMultiLogon in both Load and Save: without the flag a stored 1 loads
// as 0 and is saved as 0.
CLogonRuleModel::CLogonRuleModel()
    : hasAntiSpider(GetSpiderModFlag(L"PAM_SPIDER_HASANTISPIDER")),
      hasRunParam(GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERRUNPARAM")) {}

int CLogonRuleModel::MethodOfIndex(int index) {
    // List positions do not follow the stored numbers: index 0 gives 4 and index 2 gives 2. An
    // index out of range gives 5, the same as the last entry.
    static const int methods[] = {4, 3, 2, 5};
    return index >= 0 && index < 4 ? methods[index] : 5;
}

int CLogonRuleModel::IndexOfMethod(int method) {
    switch (method) {
        case 4:
            return kFeature;
        case 3:
            return kRegex;
        case 2:
            return kMarks;
        // Takes 5 and also numbers not listed above, such as 1, matching the fallback in
        // MethodOfIndex.
        default:
            return kGivenAddress;
    }
}

void CLogonRuleModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    methodIndex = IndexOfMethod(site->GetExtractCheckCodeMthd());
    const CString param1 = site->GetExtractCheckCodeParam1();
    // The first parameter has a different meaning for each method, so it goes into one member
    // only; the texts of the other methods keep what they held.
    switch (methodIndex) {
        case kFeature:
            featureText = param1;
            break;
        case kRegex:
            regexText = param1;
            break;
        case kMarks:
            markPreFix = param1;
            markSubFix = site->GetExtractCheckCodeParam2();
            break;
        default:
            givenAddress = param1;
            break;
    }
    checkCodeType = site->GetCheckCodeType() ? 1 : 0;
    checkCodeAtURL = site->GetCheckCodeAtURL();
    checkCodeParamName = site->GetCheckCodeParamName();
    needLogin = site->GetNeedLogin() ? 1 : 0;
    manualLogon = site->GetManualLogon() ? 1 : 0;
    needCheckCode = site->GetNeedCheckCode() ? 1 : 0;
    needMultiLogon = hasAntiSpider && site->GetNeedMultiLogon() ? 1 : 0;
    siteLoginURL = site->GetSiteLoginURL();
    siteLoginRequest = site->GetSiteLoginRequest();
    siteLoginData = site->GetSiteLoginData();
    onceLogonMaxGatherRecd = site->GetOnceLogonMaxGatherRecd();
    logonOKFlag = site->GetLogonOKFlag();
}

int CLogonRuleModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetExtractCheckCodeMthd(MethodOfIndex(methodIndex));
    // Must mirror the switch in Load, or a text would return under another method. Only the marks
    // method writes the second parameter; the others leave the site's value as it is.
    switch (methodIndex) {
        case kFeature:
            m_site->SetExtractCheckCodeParam1(featureText);
            break;
        case kRegex:
            m_site->SetExtractCheckCodeParam1(regexText);
            break;
        case kMarks:
            m_site->SetExtractCheckCodeParam1(markPreFix);
            m_site->SetExtractCheckCodeParam2(markSubFix);
            break;
        default:
            m_site->SetExtractCheckCodeParam1(givenAddress);
            break;
    }
    m_site->SetNeedLogin(needLogin ? 1 : 0);
    m_site->SetManualLogon(manualLogon ? 1 : 0);
    // Asks the site for the value set two steps earlier, so SetNeedLogin has to come first. With
    // needLogin 0 and needCheckCode 1, 0 is stored.
    m_site->SetNeedCheckCode(m_site->GetNeedLogin() == 1 && needCheckCode ? 1 : 0);
    m_site->SetSiteLoginURL(siteLoginURL);
    m_site->SetSiteLoginRequest(siteLoginRequest);
    m_site->SetSiteLoginData(siteLoginData);
    m_site->SetLogonOKFlag(logonOKFlag);
    m_site->SetNeedMultiLogon(hasAntiSpider && needMultiLogon ? 1 : 0);
    m_site->SetOnceLogonMaxGatherRecd(onceLogonMaxGatherRecd);
    m_site->SetCheckCodeType(checkCodeType ? 1 : 0);
    m_site->SetCheckCodeAtURL(checkCodeAtURL);
    m_site->SetCheckCodeParamName(checkCodeParamName);
    return 1;
}

BOOL CLogonRuleModel::CheckLogonRule() {
    // Settings that need neither log-on nor check code count as complete; the log-on test still
    // stays off, since it also asks for needLogin.
    BOOL complete = TRUE;
    fetchTestEnabled = FALSE;
    if (needLogin)
        complete = manualLogon ? !siteLoginURL.IsEmpty() : !siteLoginURL.IsEmpty() && !logonOKFlag.IsEmpty();
    if (needCheckCode) {
        // The check-code rule replaces the log-on result.
        complete = !checkCodeAtURL.IsEmpty();
        switch (methodIndex) {
            case kFeature:
                complete = complete && !featureText.IsEmpty();
                fetchTestEnabled = complete;
                break;
            case kRegex:
                complete = complete && !regexText.IsEmpty();
                fetchTestEnabled = complete;
                break;
            case kMarks:
                complete = complete && !markPreFix.IsEmpty() && !markSubFix.IsEmpty();
                // Set before the parameter name is checked: with a page address and both marks but
                // no name, the fetch test is enabled while the rule is still incomplete.
                fetchTestEnabled = complete;
                break;
            default:
                // With type 0 the given address is enough and the page address checked above no
                // longer counts. Other types keep that check and leave the fetch test off.
                if (checkCodeType == 0) {
                    complete = !givenAddress.IsEmpty();
                    fetchTestEnabled = complete;
                }
                break;
        }
        complete = complete && !checkCodeParamName.IsEmpty();
    }
    logonTestEnabled = complete && needLogin;
    return complete;
}

void CLogonRuleModel::SetNeedLogin(int value) {
    needLogin = value ? 1 : 0;
    // Both settings depend on a log-on, so they go off with it; switching it on again does not
    // bring them back.
    if (!needLogin) {
        needMultiLogon = 0;
        needCheckCode = 0;
    }
}

void CLogonRuleModel::SetManualLogon(int value) {
    manualLogon = value ? 1 : 0;
    // A manual log-on and a check code exclude each other here; the check code is not restored
    // when manual log-on is switched off.
    if (manualLogon)
        needCheckCode = 0;
}

bool CLogonRuleModel::FetchCheckCodePage(IOXSpiderSite* site, const CString& address, CString& page,
                                         CString& error) {
    CURLItem item;
    item.m_strURL = address;
    CString headers;
    page.Empty();
    // An empty page counts as a failure even if the fetch succeeded. The page is then emptied of
    // partial text, and the error carries the response headers as the only detail.
    if (COvSpiderHelper::FetchSitePage(site, item, page, &headers) && !page.IsEmpty())
        return true;
    page.Empty();
    error.Format(L"%s:\r\n%s\r\n",
                 SiteCheckCodeText(L"GETURLERR", L"获取验证码所在的链接地址失败").GetString(),
                 headers.GetString());
    return false;
}

CString CLogonRuleModel::FindCheckCode(IOXSpiderSite* site, const CString& page) {
    if (!site)
        return CString();
    // page should be the text fetched from the site's check-code page, as that same address is
    // passed along with it.
    return COvSpiderHelper::DoGetCheckCodeURL(site, site->GetCheckCodeAtURL(), page);
}

CString CLogonRuleModel::DownloadCheckCodeImage(IOXSpiderSite* site, const CString& address,
                                                const CString& referer) {
    CString headers;
    // The picture request names the page it belongs to, as a browser would; the header line needs
    // its closing line break.
    headers.Format(L"Referer:%s\r\n", referer.GetString());
    return DownloadCheckCodePicture(address, headers, CString(), site);
}

BOOL CLogonRuleModel::TestLogon(IOXSpiderSite* site, CString* notes) {
    CString response;
    // A null site gives FALSE without a log-on attempt. The response text is dropped, so notes is
    // the only detail a caller gets.
    return site && COvSpiderHelper::DoLogonWebSite(site, response, notes) ? TRUE : FALSE;
}

}  // namespace SpiderRuleCfg
