/*
 * Holds the working copy of a forum template's identity, test account and match rules, and decides
 * whether a page fits those rules. Load copies values out of the template and its site, the page
 * edits them, and Save copies them back after checking the test address. The match test works on a
 * page text and two rule lists passed in, so unsaved rules can be tried too. Fetching a page,
 * turning records into boards and looking up texts are free functions that the channel model also
 * uses.
 */
#include "OvSpiderMod/ui/rulecfg/model/BBSTemplMatchRuleModel.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"

namespace SpiderRuleCfg {

using SpiderObjects::COXBBSTempl;
using SpiderObjects::COXMatch;

// For example, "BBSFORUMRULE" and "NOBBSITEM" look up "ID_BBSFORUMRULE_NOBBSITEM" in section
// "SPIDERCLIENT_BBSFORUMRULE".
CString ForumPageText(const wchar_t* word, const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_%s_%s", word, key);
    return LookupLanguageText(id, defaultText, CString(L"SPIDERCLIENT_") + word);
}

ForumPage FetchForumPage(const CString& address) {
    ForumPage page;
    // The client gets this copy to work on, so the caller's address is not changed by a
    // redirection.
    page.address = address;
    if (address.IsEmpty())
        return page;
    CHttpClient client;
    page.ok = client.GetHtmlFromUrl(page.address, page.text) && !page.text.IsEmpty() ? TRUE : FALSE;
    // Whatever a failed request left is cleared, so text is empty whenever ok is FALSE.
    if (!page.ok)
        page.text.Empty();
    return page;
}

std::vector<ForumBoard> BoardsOf(COXRecordSet& records) {
    std::vector<ForumBoard> boards;
    for (int r = 0; r < records.GetCount(); ++r) {
        ForumBoard board;
        board.name = records.GetAt(r)->GetValue(L"FORUMNAME");
        board.url = records.GetAt(r)->GetValue(L"FORUMURL");
        if (!board.name.IsEmpty() && !board.url.IsEmpty())
            boards.push_back(board);
    }
    return boards;
}

// With the marks "Powered by <a" and "</a>", the page text "Powered by <a
// href=x><b>PHPWind</b></a>" gives " href=x><b>PHPWind</b>", which holds the match value
// "<b>phpwind</b>" in any case. The value may be just a part of that text.
BOOL CForumMatchTest::Satisfies(const CString& page, const COXMatch& rule) {
    CString value = COXStringHelper::ExtractParamName(page, rule.m_strPreFix, rule.m_strSubFix);
    CString wanted = rule.m_strMatchVal;
    // An empty match value would be found in any text, so it is refused here.
    if (value.IsEmpty() || wanted.IsEmpty())
        return FALSE;
    value.MakeLower();
    wanted.MakeLower();
    return value.Find(wanted) >= 0 ? TRUE : FALSE;
}

// An empty list A can never match, whereas an empty list B adds no condition. Within a list one
// satisfied row is enough; between the lists both must agree.
CString CForumMatchTest::Test(const CString& page, const CArray<COXMatch>& a, const CArray<COXMatch>& b) {
    bool satisfied = false;
    for (INT_PTR i = 0; i < a.GetSize() && !satisfied; ++i)
        satisfied = Satisfies(page, a[i]) != FALSE;
    if (!satisfied)
        return kNotMatched;
    if (b.IsEmpty())
        return kMatched;
    for (INT_PTR i = 0; i < b.GetSize(); ++i)
        if (Satisfies(page, b[i]))
            return kMatched;
    return kNotMatched;
}

CBBSTemplMatchRuleModel::CBBSTemplMatchRuleModel()
    : templName(L"PHPWind 6.0"),
      poweredBy(L"PHPWind"),
      templVer(L"6.0"),
      testURL(L"http://bbs.example.com/index.php") {}

COXMatch CBBSTemplMatchRuleModel::DefaultRule() {
    COXMatch rule;
    rule.m_strPreFix = L"Powered by <a";
    rule.m_strSubFix = L"</a>";
    rule.m_strMatchVal = L"<b>PHPWind</b>";
    return rule;
}

void CBBSTemplMatchRuleModel::Load(COXBBSTempl* templ, IOXSpiderSite* site) {
    m_templ = templ;
    m_site = site;
    // Both pointers are already replaced here, so after a null the old field values stay but Save
    // refuses.
    if (!templ || !site)
        return;
    templName = templ->GetTemplName();
    poweredBy = templ->GetPoweredBy();
    testURL = templ->GetTestBBSURL();
    templVer = templ->GetTemplVer();
    logonUser = site->GetLogonUser();
    logonPswd = site->GetLogonPswd();
    rulesA.Copy(templ->GetMatchRulesA());
    rulesB.Copy(templ->GetMatchRulesB());
}

int CBBSTemplMatchRuleModel::Save() {
    errorText.Empty();
    if (!m_templ || !m_site)
        return 0;
    // Checked before the first setter, so a refusal leaves template and site untouched. A 0 with
    // an empty errorText means the template or site was missing instead.
    if (testURL.IsEmpty()) {
        errorText = ForumPageText(L"BBSTEMPLRULE", L"NOTESTBBSURL", L"请输入论坛测试地址");
        return 0;
    }
    m_templ->SetTemplName(templName);
    m_templ->SetPoweredBy(poweredBy);
    m_templ->SetTestBBSURL(testURL);
    m_templ->SetTemplVer(templVer);
    m_site->SetLogonUser(logonUser);
    m_site->SetLogonPswd(logonPswd);
    // The lists are replaced whole, so rules deleted in the working copy vanish from the template
    // too.
    m_templ->GetMatchRulesA().Copy(rulesA);
    m_templ->GetMatchRulesB().Copy(rulesB);
    return 1;
}

}  // namespace SpiderRuleCfg
