// The base-information page's values (key 0 of the site-rule wizard): name, start address, type,
// encoding, record sheet and channel, reply sheet, check cycle and the boxes that steer the later
// pages; its lists, completeness, the five checks of a store and the access test's reading of a
// fetched page. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A list entry: its text and item value.
struct WizListEntry {
    CString text;
    int value = 0;
};

// What the access test's worker fetched.
struct SiteFetchResult {
    int ok = 0;
    int status = 0;     // the client's reading of the header text
    CString requested;  // the address asked for
    CString url;        // the final address
    CString html;
    CString headers;
    CString charset;
};

class CWebSiteInfoWizPageModel {
public:
    // Fills the fixed lists and presets the cycle and proxy from the user parameters.
    CWebSiteInfoWizPageModel();

    void SetListQuery(const CString& sheetSql, const CString& itemSql, int sqlPos);
    void SetPresetIDs(int sheetId, int itemId);
    BOOL HasChannelQuery() const { return !m_itemSql.IsEmpty(); }

    // Reads the site (kept, not owned; null is ignored) and fills the sheet lists.
    void Load(IOXSpiderSite* site);
    // Runs the sheet query into sheets and replySheets, then FillItemList of the chosen sheet.
    void FillSheetLists();
    // Runs the channel query with "@PAM_SPIDERSHEETID@" bound to the sheet id.
    void FillItemList(int sheetId);
    // The rules of completeness; trims the address.
    BOOL IsComplete();
    // 1 after storing; 0 with errorId and errorText of the first failed check (nothing stored).
    int Save();

    // The access test's fetch (a page job's worker) with the header lines on the page
    // (AccessHeaderLines), as the site's pages are fetched (COvSpiderHelper::FetchSitePage), the
    // address's query in the charset of the encoding code chosen on the page
    // (COvSpiderHelper::QueryCharset): the address after redirects, page, header text, charset and
    // the status code of the header text.
    static SiteFetchResult FetchSite(const CString& url, const CString& headerLines = CString(),
                                     int encode = 0);
    // The header lines the site's requests carry by the values on the page: requestHeader when
    // useReqHeader is ticked, else empty.
    CString AccessHeaderLines() const;
    // The access test's result read into the fields; answers the status code. A code below 200
    // or above 300 sets errorText to the failure with the header text; else the page's (or feed's)
    // title becomes the name, unless the name is one the user typed (not the last title proposed). An address
    // sent on to a log-on form keeps the address asked for, ticks needLogin and keeps the form's address
    // (without the return address it carries) in logonURL, with logonNotice saying so; the address and name
    // are left as they were. An address answering in place with a log-on form (a password box on a
    // page of few links) ticks needLogin too, with the form's posting address in logonURL. A later
    // test of a page to gather takes back what such a notice set (the tick it made, its address).
    int ApplyFetch(const SiteFetchResult& result);
    // The user has taken the log-on into their own hands (toggled the box, or left the page, which
    // loads again): a later test leaves the tick and the address alone.
    void ForgetNotice();
    // The log-on form's address of a redirect to a log-on form: landed without the query pairs
    // whose value is the address asked for (or its ending, as "next=/list?page=1").
    static CString LogonFormAddress(const CString& requested, const CString& landed);

    // A new site's refusal before the wizard closes: the text saying that a stored site has the
    // same address and record sheet (the store's duplicate key) and what to change; empty when
    // none has, or when the application database cannot be read (the store then decides).
    static CString SameSiteError(IOXSpiderSite* site);

    BOOL IsScripted() const { return m_scripted; }
    BOOL IsExistingSite() const;
    // The selected value of a list, 0 without a selection.
    static int ValueAt(const CArray<WizListEntry>& list, int index);
    static int IndexOf(const CArray<WizListEntry>& list, int value);

    // Lists.
    CArray<WizListEntry> siteTypes;
    CArray<CString> encodings;
    CArray<CString> cycleUnits;
    CArray<WizListEntry> sheets;
    CArray<WizListEntry> items;
    CArray<WizListEntry> replySheets;
    // Control values.
    CString siteName;
    CString siteURL;
    int typeIndex = -1;
    int encodeIndex = 0;
    int sheetIndex = -1;
    int itemIndex = -1;
    int replyIndex = -1;
    CString scriptPath;
    CString siteParam;
    CString requestHeader;
    int needLogin = 0;
    int useReqHeader = 0;
    int needPostData = 0;
    int extractSpecialURL = 0;
    int useProxy = 0;
    int delayGather = 0;
    int delaySeconds = 0;
    int spiderPeriod = 1;
    int cycValue = 20;
    int cycUnit = 1;
    int needScript = 0;
    int disableURLLog = 0;
    // Switches read at construction.
    int hasAntiSpider = 0;
    int hasDisableURLLog = 0;

    CString errorId;
    CString errorText;
    // The access test's log-on form (stored as the site's log-on address when it has none) and
    // the notice shown instead of the success box.
    CString logonURL;
    CString logonNotice;

private:
    IOXSpiderSite* m_site = nullptr;
    BOOL m_scripted = FALSE;
    CString m_sheetSql;
    CString m_itemSql;
    int m_sqlPos = 1;
    int m_presetSheet = 0;
    int m_presetItem = 0;
    CString m_proposedName;  // the last title put into the name
    // What the last log-on notice set: its address, and whether it ticked needLogin itself.
    CString m_noticeLogonURL;
    bool m_noticeTicked = false;
    void TakeNoticeLogon(const CString& address);
    void DropNoticeLogon();
};

// The id "ID_SITEBASEINFO_<key>" and its text in section "SPIDERCLIENT_SITEBASEINFO".
CString SiteBaseId(const wchar_t* key);
CString SiteBaseText(const wchar_t* key, const wchar_t* defaultText);

}  // namespace SpiderRuleCfg
