// The log-on page's values (key 5 of the site-rule wizard, "SITECHECKCODE"): whether and how the
// site logs on, the success mark, and the check code read from a page (by feature string,
// regular expression, marks, or a given address) with its kind and post-data name. The radio
// index maps to "ExtractCheckCodeMthd" 4, 3, 2, 5; any other stored method loads as the given
// address. Headless; GUI thread.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITECHECKCODE" ("ID_SITECHECKCODE_<key>").
CString SiteCheckCodeText(const wchar_t* key, const wchar_t* defaultText);

class CLogonRuleModel {
public:
    enum { kFeature = 0, kRegex = 1, kMarks = 2, kGivenAddress = 3 };

    // Reads the switches "PAM_SPIDER_HASANTISPIDER" and "PAM_SPIDER_HASSPIDERRUNPARAM".
    CLogonRuleModel();

    // The stored method of a radio index (4, 3, 2, 5) and the index of a stored method (3 for
    // any value but 4, 3 and 2).
    static int MethodOfIndex(int index);
    static int IndexOfMethod(int method);

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores the fifteen keys; "NeedCheckCode" only with "NeedLogin"; 1, 0 without a site.
    int Save();
    // Completeness, in the page's order; also sets fetchTestEnabled and logonTestEnabled.
    BOOL CheckLogonRule();
    // The box rules: without a log-on there is no check code and no repeated log-on; a manual
    // log-on has no check code.
    void SetNeedLogin(int value);
    void SetManualLogon(int value);

    // ---- The page's tests, worker-thread calls that read the site only.
    // The check-code page fetched as a page of the site (its header lines, no post data); false
    // with the failure text "%s:\r\n%s\r\n" (the fetch error and the answer's headers) in error.
    static bool FetchCheckCodePage(IOXSpiderSite* site, const CString& address, CString& page,
                                   CString& error);
    // The check-code picture address (image kind) or the code (text kind) found in the page by
    // the stored rule; empty when the site needs none or nothing is found.
    static CString FindCheckCode(IOXSpiderSite* site, const CString& page);
    // Downloads the picture to "apptmp/checkcode.bmp" with "Referer:<referer>" and the site's
    // header lines, as the site's log-on fetches it; the file's path, empty on failure.
    static CString DownloadCheckCodeImage(IOXSpiderSite* site, const CString& address,
                                          const CString& referer);
    // A test log-on through the engine's routine; TRUE when it logged on. notes: the log-on
    // parameters that found nothing, a line each.
    static BOOL TestLogon(IOXSpiderSite* site, CString* notes = nullptr);

    int needLogin = 0;
    int needMultiLogon = 0;
    int onceLogonMaxGatherRecd = 0;
    int manualLogon = 0;
    CString siteLoginURL;
    CString siteLoginData;
    CString siteLoginRequest;
    CString logonOKFlag;
    int needCheckCode = 0;
    CString checkCodeAtURL;
    int methodIndex = kGivenAddress;
    CString featureText;    // index 0
    CString regexText;      // index 1
    CString markPreFix;     // index 2
    CString markSubFix;     // index 2
    CString givenAddress;   // index 3, and the address a fetch test finds
    int checkCodeType = 0;  // 0 image, 1 text
    CString checkCodeParamName;

    int hasAntiSpider = 0;
    int hasRunParam = 0;
    // Set by CheckLogonRule.
    BOOL fetchTestEnabled = FALSE;
    BOOL logonTestEnabled = FALSE;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
