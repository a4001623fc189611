/*
 * Backs the page with a site's basic data, such as name, address, type, encoding, target sheet and
 * check cycle. The list queries and presets have to be set before Load, which fills the lists and
 * picks the site's entries; Save checks the values and only then writes them to the site. Testing
 * an address takes two steps: FetchSite downloads it into a result without touching the model, and
 * ApplyFetch takes address, encoding, proposed name and a possible log-on form from that result.
 * Log-on hints from a test are remembered apart, so a later ordinary page can withdraw them.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/LogonForms.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"

namespace SpiderRuleCfg {

namespace {

constexpr int kForum = 2;
constexpr int kMicroBlog = 3;

struct TextRow {
    const wchar_t* key;
    const wchar_t* text;
};

// Rows of a query: "PAM_SHOWNAME" with "PAM_RECORDID" as value.
void ReadListRows(const CString& sql, const CStringArray& values, int position, CArray<WizListEntry>& out) {
    // Appends to out without clearing it, so callers empty the list first; a missing client, an
    // empty query or a failed read adds nothing.
    ISQLClient* client = GetSQLClient();
    if (!client || sql.IsEmpty())
        return;
    COXRecordSet rows;
    const int read = values.GetSize() > 0 ? client->ReadQueryRecords(sql, values, &rows, position, nullptr)
                                          : client->ReadQueryRecords(sql, &rows, position, nullptr);
    if (!read)
        return;
    for (int r = 0; r < rows.GetCount(); ++r) {
        COXObject* row = rows.GetAt(r);
        WizListEntry entry;
        entry.text = row->GetValue(L"PAM_SHOWNAME");
        entry.value = COXStringHelper::ParseINT(row->GetValue(L"PAM_RECORDID"));
        out.Add(entry);
    }
}

// The index whose value is wanted, else that of the preset (above 0), else the first entry.
int ChooseIndex(const CArray<WizListEntry>& list, int wanted, int preset) {
    // With values 5 and 8 in the list, wanted 0 and preset 8 give index 1, and without a preset
    // index 0; an empty list gives -1.
    int index = CWebSiteInfoWizPageModel::IndexOf(list, wanted);
    if (index < 0 && preset > 0)
        index = CWebSiteInfoWizPageModel::IndexOf(list, preset);
    if (index < 0 && list.GetSize() > 0)
        index = 0;
    return index;
}

}  // namespace

CString SiteBaseId(const wchar_t* key) {
    CString id;
    id.Format(L"ID_%s_%s", L"SITEBASEINFO", key);
    return id;
}

CString SiteBaseText(const wchar_t* key, const wchar_t* defaultText) {
    return LookupLanguageText(SiteBaseId(key), defaultText, L"SPIDERCLIENT_SITEBASEINFO");
}

CWebSiteInfoWizPageModel::CWebSiteInfoWizPageModel() {
    siteTypes.Add(WizListEntry{SiteBaseText(L"SITETYPE_HTMLSITE", L"普通网站"), 0});
    siteTypes.Add(WizListEntry{SiteBaseText(L"SITETYPE_RSSSITE", L"聚合网站"), 1});
    // Switches decide whether these entries exist, so an index says nothing about the type: with
    // only the micro-blog switch on, index 2 has value 3. Read the type through ValueAt.
    if (GetSpiderModFlag(L"PAM_SPIDER_ENABLESUBSHEET"))
        siteTypes.Add(WizListEntry{SiteBaseText(L"SITETYPE_BBSSITE", L"论坛类型"), kForum});
    if (GetSpiderModFlag(L"PAM_SPIDER_ENABLEEXTRWEIBO"))
        siteTypes.Add(WizListEntry{SiteBaseText(L"SITETYPE_WEIBOSITE", L"微博类型"), kMicroBlog});
    // encodeIndex goes to the site as it is, so the order of these rows is the stored numbering
    // (GB2312 0, UTF8 1); a new row belongs at the end.
    const TextRow codes[] = {{L"SITECODE_GB2312", L"GB2312"},
                             {L"SITECODE_UTF8", L"UTF8"},
                             {L"SITECODE_GBK", L"GBK"},
                             {L"SITECODE_BIG5", L"BIG5"},
                             {L"SITECODE_ISO88591", L"ISO88591"}};
    for (const TextRow& row : codes)
        encodings.Add(SiteBaseText(row.key, row.text));
    // The same holds for cycUnit: 0 is seconds, 1 minutes, up to 5 for months.
    const TextRow units[] = {{L"CHKUNIT_0", L"秒"}, {L"CHKUNIT_1", L"分"}, {L"CHKUNIT_2", L"时"},
                             {L"CHKUNIT_3", L"天"}, {L"CHKUNIT_4", L"周"}, {L"CHKUNIT_5", L"月"}};
    for (const TextRow& row : units)
        cycleUnits.Add(SiteBaseText(row.key, row.text));
    cycUnit = COXStringHelper::ParseINT(GetAppUserParam(L"CheckCycUnit", L"1"));
    // A unit outside the six rows falls back to minutes. Like the other user parameters here, it
    // serves until Load takes the site's own values.
    if (cycUnit < 0 || cycUnit > 5)
        cycUnit = 1;
    spiderPeriod = COXStringHelper::ParseINT(GetAppUserParam(L"AutoCheckSite", L"1")) ? 1 : 0;
    cycValue = COXStringHelper::ParseINT(GetAppUserParam(L"CheckCycValue", L"20"));
    useProxy = COXStringHelper::ParseINT(GetAppUserParam(L"UseProxy", L"0")) ? 1 : 0;
    hasAntiSpider = GetSpiderModFlag(L"PAM_SPIDER_HASANTISPIDER");
    hasDisableURLLog = GetSpiderModFlag(L"PAM_SPIDER_HASDISABLEURLLOG");
}

void CWebSiteInfoWizPageModel::SetListQuery(const CString& sheetSql, const CString& itemSql, int sqlPos) {
    m_sheetSql = sheetSql;
    m_itemSql = itemSql;
    m_sqlPos = sqlPos;
}

// The presets apply only where the site's own id is not in the list; the item preset also gives a
// new site its group in Save when there is no channel list.
void CWebSiteInfoWizPageModel::SetPresetIDs(int sheetId, int itemId) {
    m_presetSheet = sheetId;
    m_presetItem = itemId;
}

BOOL CWebSiteInfoWizPageModel::IsExistingSite() const {
    return m_site && m_site->GetSiteID() > 0;
}

// An index outside the list reads as 0, which IsComplete takes as no sheet or channel chosen;
// among the site types 0 is also the plain website.
int CWebSiteInfoWizPageModel::ValueAt(const CArray<WizListEntry>& list, int index) {
    return index >= 0 && index < list.GetSize() ? list[index].value : 0;
}

int CWebSiteInfoWizPageModel::IndexOf(const CArray<WizListEntry>& list, int value) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i].value == value)
            return static_cast<int>(i);
    return -1;
}

void CWebSiteInfoWizPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // The marks belong to the previously loaded site; left in place, a later DropNoticeLogon could
    // untick a log-on box that this site had set itself.
    ForgetNotice();
    // Method 2 is a site gathered by script: it has a script path and parameter where other sites
    // have the log-on and post-data flags.
    m_scripted = site->GetSpiderMethod() == 2;
    FillSheetLists();
    siteName = site->GetSiteName();
    siteURL = site->GetSiteURL();
    requestHeader = site->GetRequestHeader();
    delaySeconds = site->GetDelaySeconds();
    cycValue = site->GetSpiderCycVal();
    typeIndex = IndexOf(siteTypes, site->GetSiteType());
    encodeIndex = site->GetSiteEncode();
    cycUnit = site->GetSpiderCycUnit();
    needScript = site->GetNeedScript();
    useProxy = site->GetUseProxy();
    spiderPeriod = site->GetSpiderPeriod();
    extractSpecialURL = site->GetExtractSpecialURL();
    useReqHeader = site->GetUseReqHeader();
    disableURLLog = site->GetDisableURLLog();
    if (m_scripted) {
        scriptPath = site->GetScriptFilePath();
        siteParam = site->GetSiteParam();
    } else {
        needLogin = site->GetNeedLogin();
        needPostData = site->GetNeedPostData();
    }
    delayGather = site->GetDelayGather();
    // The type's own rules: a forum has no request header, a micro-blog no special links.
    const int type = ValueAt(siteTypes, typeIndex);
    if (type == kForum)
        useReqHeader = 0;
    if (type == kMicroBlog)
        extractSpecialURL = 0;
}

void CWebSiteInfoWizPageModel::FillSheetLists() {
    if (!m_site)
        return;
    sheets.RemoveAll();
    replySheets.RemoveAll();
    sheetIndex = replyIndex = -1;
    if (m_sheetSql.IsEmpty())
        return;
    ReadListRows(m_sheetSql, CStringArray(), m_sqlPos, sheets);
    // One query serves both lists. The reply sheet has no preset, so it falls back to the first
    // entry when the site's own is not listed.
    replySheets.Copy(sheets);
    sheetIndex = ChooseIndex(sheets, m_site->GetSYSRESID(), m_presetSheet);
    replyIndex = ChooseIndex(replySheets, m_site->GetSubSheetID(), 0);
    if (sheetIndex >= 0)
        FillItemList(sheets[sheetIndex].value);
}

void CWebSiteInfoWizPageModel::FillItemList(int sheetId) {
    items.RemoveAll();
    itemIndex = -1;
    if (m_itemSql.IsEmpty())
        return;
    // Works on a copy, as the stored query has to keep its parameter for the next sheet.
    CString sql = m_itemSql;
    CStringArray values;
    COXObject params;
    params.SetParamValue(L"PAM_SPIDERSHEETID", sheetId);
    COXStringHelper::ReplaceSQLParam(sql, values, &params, CString());
    ReadListRows(sql, values, 1, items);
    itemIndex = ChooseIndex(items, m_site ? m_site->GetUSERITEMID() : 0, m_presetItem);
}

BOOL CWebSiteInfoWizPageModel::IsComplete() {
    // Trimmed in place, so an address of blanks alone counts as empty; this is why the method is
    // not const.
    siteURL.Trim();
    if (siteName.IsEmpty() || siteURL.IsEmpty())
        return FALSE;
    if (ValueAt(sheets, sheetIndex) <= 0)
        return FALSE;
    if (HasChannelQuery() && ValueAt(items, itemIndex) <= 0)
        return FALSE;
    if (spiderPeriod && cycValue <= 0)
        return FALSE;
    if (m_scripted && scriptPath.IsEmpty())
        return FALSE;
    return TRUE;
}

int CWebSiteInfoWizPageModel::Save() {
    errorId.Empty();
    errorText.Empty();
    if (!m_site)
        return 0;
    siteURL.Trim();
    struct Check {
        bool failed;
        const wchar_t* key;
        const wchar_t* text;
    };
    // The conditions are evaluated together here, and the first failed row in this order supplies
    // errorId and errorText. Nothing is written to the site before the loop is through, so a
    // refused Save leaves it as it was.
    const Check checks[] = {
        {siteName.IsEmpty(), L"INSITENAME", L"请输入一个用于标识该站点的名称"},
        {siteURL.IsEmpty(), L"INSITEURL", L"请输入该站点的采集入口地址"},
        {spiderPeriod && cycValue <= 0, L"CHECKCYC", L"请输入该站点自动采集的周期"},
        {sheetIndex < 0 || sheetIndex >= sheets.GetSize(), L"SHEETNAME",
         L"请选择一个表单用于保存站点的采集信息"},
        {HasChannelQuery() && (itemIndex < 0 || itemIndex >= items.GetSize()), L"ITEMNAME",
         L"请选择一个频道用于保存站点的采集信息"},
    };
    for (const Check& check : checks) {
        if (check.failed) {
            errorId = SiteBaseId(check.key);
            errorText = SiteBaseText(check.key, check.text);
            return 0;
        }
    }
    const int type = ValueAt(siteTypes, typeIndex);
    m_site->SetSiteName(siteName);
    m_site->SetSiteURL(siteURL);
    m_site->SetRequestHeader(requestHeader);
    m_site->SetNeedScript(needScript ? 1 : 0);
    m_site->SetUseReqHeader(useReqHeader ? 1 : 0);
    m_site->SetSiteType(type);
    m_site->SetSiteEncode(encodeIndex);
    m_site->SetSYSRESID(ValueAt(sheets, sheetIndex));
    // Without a channel list the site stays in its group (an edit moved it out of it), and a new
    // site joins the group it was made in.
    if (HasChannelQuery())
        m_site->SetUSERITEMID(ValueAt(items, itemIndex));
    else if (m_site->GetUSERITEMID() <= 0)
        m_site->SetUSERITEMID(m_presetItem > 0 ? m_presetItem : 0);
    m_site->SetSubSheetID(type == kForum ? ValueAt(replySheets, replyIndex) : 0);
    m_site->SetSpiderPeriod(spiderPeriod ? 1 : 0);
    m_site->SetExtractSpecialURL(extractSpecialURL ? 1 : 0);
    m_site->SetSpiderCycVal(cycValue);
    m_site->SetSpiderCycUnit(cycUnit);
    m_site->SetDisableURLLog(disableURLLog ? 1 : 0);
    m_site->SetUseProxy(useProxy ? 1 : 0);
    if (m_scripted) {
        m_site->SetScriptFilePath(scriptPath);
        m_site->SetSiteParam(siteParam);
    } else {
        m_site->SetNeedLogin(needLogin ? 1 : 0);
        m_site->SetNeedPostData(needPostData ? 1 : 0);
        // An address found by a test only fills a gap: one the site already has is kept.
        if (needLogin && !logonURL.IsEmpty() && m_site->GetSiteLoginURL().IsEmpty())
            m_site->SetSiteLoginURL(logonURL);
    }
    m_site->SetDelaySeconds(delaySeconds);
    m_site->SetDelayGather(delayGather ? 1 : 0);
    return 1;
}

namespace {

// How much a reader sees of markup: each visible character outside tags, a wide one (CJK) as two,
// with the text of a script's strings that hold a blank or a wide character (a list a script writes);
// blanks, styles, titles and references ("&nbsp;") count nothing.
int ShownTextWidth(const CString& markup) {
    // Tags are searched in the lower-cased copy and text is cut from the original, which relies on
    // both having the same length.
    const std::wstring_view s = markup.view();
    CString lowered = markup;
    lowered.MakeLower();
    const std::wstring_view lower = lowered.view();
    auto width = [](std::wstring_view text) {
        int total = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            // Skips a named reference whole: in "&nbsp;" end stops at the semicolon and i jumps
            // there. Up to nine letters or digits are looked at; an ampersand that starts no such
            // reference counts like any other character.
            if (c == L'&') {
                size_t end = i + 1;
                while (end < text.size() && end - i < 10 && std::iswalnum(text[end]))
                    ++end;
                if (end < text.size() && text[end] == L';' && end > i + 1) {
                    i = end;
                    continue;
                }
            }
            // 0xA0 and 0x3000 are the no-break and the ideographic space. "Hi 世界" gives 2 + 4 = 6.
            if (!std::iswspace(c) && c != 0xA0 && c != 0x3000)
                total += c >= 0x1100 ? 2 : 1;
        }
        return total;
    };
    auto scriptWidth = [&width](std::wstring_view code) {
        int total = 0;
        for (size_t i = 0; i < code.size(); ++i) {
            const wchar_t quote = code[i];
            if (quote != L'"' && quote != L'\'' && quote != L'`')
                continue;
            size_t end = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string; a line break ends one that was never closed.
            while (end < code.size() && code[end] != quote && code[end] != L'\n')
                end += code[end] == L'\\' ? 2 : 1;
            end = std::min(end, code.size());
            const std::wstring_view literal = code.substr(i + 1, end - i - 1);
            // A string such as 'btn-ok' counts nothing, while 'Latest news' counts 10.
            if (std::any_of(literal.begin(), literal.end(),
                            [](wchar_t c) { return c == L' ' || c >= 0x1100; }))
                total += width(literal);
            i = end;
        }
        return total;
    };
    int total = 0;
    size_t pos = 0;
    for (size_t open; pos < s.size() && (open = lower.find(L'<', pos)) != std::wstring_view::npos;) {
        total += width(s.substr(pos, open - pos));
        size_t close = lower.find(L'>', open);
        // A tag that never closes hides the rest of the markup, so counting stops here.
        if (close == std::wstring_view::npos)
            return total;
        // The content of these three is passed over as a unit, since a "<" inside a script is no
        // tag. Without an end tag the content runs to the end of the page.
        for (const wchar_t* raw : {L"script", L"style", L"title"}) {
            const std::wstring name(raw);
            if (lower.compare(open + 1, name.size(), name) != 0)
                continue;
            const size_t ends = lower.find(L"</" + name, close);
            const size_t stop = ends == std::wstring_view::npos ? s.size() : ends;
            if (name == L"script")
                total += scriptWidth(s.substr(close + 1, stop - close - 1));
            close = ends == std::wstring_view::npos ? s.size() : lower.find(L'>', ends);
            if (close == std::wstring_view::npos)
                close = s.size();
            break;
        }
        pos = close + 1;
    }
    // After unclosed content pos is one past the end, where substr would throw.
    if (pos < s.size())
        total += width(s.substr(pos));
    return total;
}

// The address the log-on form that page (read from pageURL) is posts to: its first form with a
// password box (the page's own address when the form names no action or a script), on a page with
// at most 15 links and little text outside its forms; empty for any other page, such as a list
// showing a log-on box beside its stories.
CString LogonFormOfPage(const CString& pageURL, const CString& page) {
    constexpr size_t kMostLinks = 15;
    constexpr int kMostTextWidth = 200;
    if (page.Find(L'<') < 0)
        return CString();
    CString outside;
    const std::vector<CString> forms = LogonForms::SplitForms(page, &outside);
    COXWhatParser linkParser;
    // Exactly 15 links and a width of 200, for instance 100 CJK characters, still pass.
    if (LogonForms::PageElements(linkParser, outside, L"a").size() > kMostLinks ||
        ShownTextWidth(outside) > kMostTextWidth)
        return CString();
    for (const CString& form : forms) {
        COXWhatParser inputParser;
        bool password = false;
        for (COXParserElement* input : LogonForms::PageElements(inputParser, form, L"input"))
            password = password || input->AttributeValue(L"type").Trim().CompareNoCase(L"password") == 0;
        // The first form with a password box decides; forms after it are not looked at.
        if (!password)
            continue;
        COXWhatParser formParser;
        const std::vector<COXParserElement*> tags = LogonForms::PageElements(formParser, form, L"form");
        CString action(COXHtmlEntity::DecodeAttribute(
            tags.empty() ? std::wstring_view() : tags[0]->AttributeValue(L"action").view()));
        // Against the page's BASE, as a browser posts it; a script's or mail address posts nowhere else.
        COXHtmlParser pageParser;
        pageParser.Parse(page, pageURL.GetString(), L"");
        return pageParser.GetValidURL(action) && !action.IsEmpty() ? action : pageURL;
    }
    return CString();
}

}  // namespace

// Removes the return address from a log-on address, so the result does not carry the page that was
// tested. A parameter goes when its decoded value is a tail of requested, ignoring case: with
// requested ending in "/news/list.asp", "login.asp?url=%2Fnews%2Flist.asp&lang=en" becomes
// "login.asp?lang=en". The full address counts as its own tail.
CString CWebSiteInfoWizPageModel::LogonFormAddress(const CString& requested, const CString& landed) {
    const int query = landed.Find(L'?');
    if (query < 0)
        return landed;
    CStringArray pairs;
    COXStringHelper::Split(landed.Mid(query + 1), L"&", pairs);
    CString kept;
    for (const CString& pair : pairs) {
        const int equals = pair.Find(L'=');
        const CString value = equals >= 0 ? COXStringEncoder::UTF8URLDecode(pair.Mid(equals + 1)) : CString();
        const bool returnAddress = !value.IsEmpty() && value.GetLength() <= requested.GetLength() &&
                                   requested.Right(value.GetLength()).CompareNoCase(value) == 0;
        if (pair.IsEmpty() || returnAddress)
            continue;
        // The first kept pair brings the "?", so none is left dangling when every pair goes.
        kept += kept.IsEmpty() ? L"?" : L"&";
        kept += pair;
    }
    return landed.Left(query) + kept;
}

void CWebSiteInfoWizPageModel::TakeNoticeLogon(const CString& address) {
    // Tested before the box is set: the mark records that the notice ticked it, not the user or
    // the site. A second notice finds the box on and leaves the mark as it is.
    if (!needLogin)
        m_noticeTicked = true;
    needLogin = 1;
    logonURL = address;
    m_noticeLogonURL = address;
}

void CWebSiteInfoWizPageModel::DropNoticeLogon() {
    // Takes back only what a notice put in: an address changed since then stays, and so does a box
    // that was on before the notice.
    if (!m_noticeLogonURL.IsEmpty() && logonURL == m_noticeLogonURL)
        logonURL.Empty();
    if (m_noticeTicked)
        needLogin = 0;
    ForgetNotice();
}

void CWebSiteInfoWizPageModel::ForgetNotice() {
    m_noticeLogonURL.Empty();
    m_noticeTicked = false;
}

// The hash comes from the site object, not from the model's members, so edits count only once Save
// has written them. Leaving out the site's own id keeps a stored site from matching itself. An
// empty text also comes back when there is no site or no database client.
CString CWebSiteInfoWizPageModel::SameSiteError(IOXSpiderSite* site) {
    ISQLClient* client = GetSQLClient();
    if (!site || !client)
        return CString();
    CStringArray values;
    values.Add(SpiderObjects::CWebSpiderObject::MakeSiteHash(site));
    values.Add(COXStringHelper::toString(site->GetSiteID()));
    const int same = client->ReadIntegerField(
        L"SELECT SITEID FROM SYSSPIDERSITE WHERE HASHCODE=? AND SITEID<>?", values, L"SITEID", 1, nullptr);
    if (same <= 0)
        return CString();
    CString text = SiteBaseText(
        L"SAMESITE", L"已有一个采集站点使用相同的采集地址和数据表:%s\r\n请修改采集地址或保存到的数据表");
    text.Replace(L"%s", site->GetSiteURL());
    return text;
}

SiteFetchResult CWebSiteInfoWizPageModel::FetchSite(const CString& url, const CString& headerLines,
                                                    int encode) {
    SiteFetchResult result;
    result.requested = url;
    result.url = url;
    CString headers;
    COvSpiderHelper::AddSiteHeaderLines(headers, headerLines);
    // No site exists yet: its pages' charset is still to be found, but a query goes out as the
    // encoding chosen so far has it (a search address of a GBK server in GBK).
    CHttpClient client;
    client.SetQueryCharset(COvSpiderHelper::QueryCharset(encode));
    // The client gets a copy it can change to the address it ended at; result.requested keeps the
    // original, and ApplyFetch compares the two to notice a redirect.
    CString address = url;
    result.ok =
        client.GetHtmlFromUrl(address, result.html, result.headers, result.charset, headers, CString());
    if (result.ok)
        result.url = address;
    result.status = client.GetResponseCode(result.headers);
    return result;
}

CString CWebSiteInfoWizPageModel::AccessHeaderLines() const {
    return useReqHeader ? requestHeader : CString();
}

// Sorts the result in a fixed order: redirected to a log-on form, log-on form in place, no answer,
// bad status, ordinary page. Each case returns the status, so callers tell them apart by
// logonNotice, errorId and errorText.
int CWebSiteInfoWizPageModel::ApplyFetch(const SiteFetchResult& result) {
    errorText.Empty();
    errorId.Empty();
    logonNotice.Empty();
    const int status = result.status;
    CString charset = result.charset;
    // Second choice after the charset the client reported. The added blank gives the pattern an
    // end mark when the value closes the header text, and the lookbehind passes over names such as
    // "accept-charset".
    if (charset.IsEmpty() && !result.headers.IsEmpty())
        charset = COXRegExpression::GetFirstMatchValue(
            result.headers + L' ', L"(?<![\\w-])charset[\\s]*=[\\s]*[\"\']?(.*?)[\"\\s\';]+");
    if (charset.IsEmpty() && !result.html.IsEmpty()) {
        // The page's own declaration, when the server names none: a feed's is its XML declaration.
        CString language;
        CString start = result.html.Left(64);
        start.TrimLeft();
        const bool xml = start.Left(5).CompareNoCase(L"<?xml") == 0;
        charset = COXStringEncoder::GetHtmlCharset(result.html, xml ? L"xml" : L"html", language);
    }
    encodeIndex = COvSpiderHelper::GetWebSiteEncode(charset);
    // A members' page sent on to a log-on form: the form is no page to gather.
    const bool logonForm =
        !result.requested.IsEmpty() && result.url.CompareNoCase(result.requested) != 0 && status >= 200 &&
        status <= 300 &&
        !COXRegExpression::FindString(result.html, L"(?i)<input[^>]*\\btype\\s*=\\s*[\"']?password")
             .IsEmpty();
    // The address asked for is kept, as result.url is the log-on form here. In the next case the
    // page itself answered with the form, so result.url is stored.
    if (logonForm) {
        siteURL = result.requested;
        TakeNoticeLogon(LogonFormAddress(result.requested, result.url));
        logonNotice =
            SiteBaseText(L"ACCESSURLLOGON",
                         L"该地址转到了登录页面:\r\n%s\r\n已勾选\"该网站需要登录\",请在登录页设置登录数据");
        logonNotice.Replace(L"%s", logonURL);
        return status;
    }
    // A members' page answering in place with its log-on form.
    const CString formAddress =
        status >= 200 && status <= 300 && result.ok ? LogonFormOfPage(result.url, result.html) : CString();
    if (!formAddress.IsEmpty()) {
        siteURL = result.url;
        TakeNoticeLogon(formAddress);
        logonNotice = SiteBaseText(
            L"ACCESSURLLOGONFORM",
            L"该地址显示的是登录表单(提交到 %s)\r\n已勾选\"该网站需要登录\",请在登录页设置登录数据");
        logonNotice.Replace(L"%s", logonURL);
        return status;
    }
    siteURL = result.url;
    if (!result.ok && result.headers.IsEmpty()) {
        // No answer came: a reason made of the missing header text would read empty.
        errorId = SiteBaseId(L"ACCESSURLFAIL");
        errorText = SiteBaseText(L"ACCESSURLFAIL",
                                 L"访问目标站点的指定采集地址测试失败\r\n请检查输入的链接地址是否正确");
        return status;
    }
    // A status of 404, for example, ends here with the response headers as the reason; 200 to 300
    // inclusive goes on.
    if (status < 200 || status > 300) {
        errorId = SiteBaseId(L"ACCESSURLERR");
        CString text = SiteBaseText(L"ACCESSURLERR", L"访问目标站点的指定采集地址测试失败,原因:\r\n%s");
        text.Replace(L"%s", result.headers);
        errorText = text;
        return status;
    }
    // Only an ordinary page withdraws the hints of an earlier test; a failed test has returned
    // before this and leaves them.
    DropNoticeLogon();
    COXHtmlParser parser;
    parser.Parse(result.html, result.url, result.headers);
    CString title;
    if (parser.IsParseXml()) {
        COXParserElement* rss = parser.Root()->FindElement(L"rss", 0);
        COXParserElement* channel = rss ? rss->FindElement(L"channel", 0) : nullptr;
        COXParserElement* element = channel ? channel->FindElement(L"title", 0) : nullptr;
        if (element)
            title = element->GetElementValue();
    } else {
        title = parser.GetHtmlTitle();
    }
    title.Trim(L" \t\r\n");
    // A proposal: a name the user typed (or the site's saved name) stays.
    if (siteName.IsEmpty() || siteName == m_proposedName) {
        // If a first test proposed "News" and the name is unchanged, a second test may replace it;
        // the new title is remembered so that this works again.
        siteName = title;
        m_proposedName = title;
    }
    return status;
}

}  // namespace SpiderRuleCfg
