// Forum items: matching the stored forum templates against a page, cutting its boards, and the
// fields of one post of a thread page.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXBBSTemplArray.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

#include <set>

using SpiderObjects::COXBBSTempl;
using SpiderObjects::COXBBSTemplArray;
using SpiderObjects::COXMatch;
using SpiderObjects::COXMatchBBSItem;

namespace {

// 1 when the rule's block holds its value and the template's items cut a board from the page.
int MatchRule(const COXMatch& rule, const wchar_t* url, const wchar_t* html, COXBBSTempl* templ) {
    CString block = COXStringHelper::ExtractParamName(html, rule.m_strPreFix, rule.m_strSubFix);
    // An empty match value would be found in any block, so a rule without one counts as a miss, as
    // does a rule whose block is not on the page.
    if (block.IsEmpty() || rule.m_strMatchVal.IsEmpty())
        return 0;
    // Both texts are lowered before the search, so the match ignores case; the value is lowered in
    // a copy because the rule is const.
    CString value = rule.m_strMatchVal;
    block.MakeLower();
    value.MakeLower();
    if (block.Find(value) < 0)
        return 0;
    // The cut here is only a trial: its items land in a local set and not in the caller's, and
    // what counts is whether at least one came out.
    COXRecordSet scratch;
    return COvSpiderHelper::ExtractBBSForumItems(url, html, templ, scratch, nullptr);
}

// Takes at most one quote off each end, and each end on its own, so a link with only an opening
// quote loses just that one. A lone quote becomes empty in the first step, which is why the length
// is checked again before the last character is read.
void TrimQuotes(CString& link, wchar_t quote) {
    if (link.GetLength() >= 1 && link[0] == quote)
        link = link.Mid(1);
    if (link.GetLength() >= 1 && link[link.GetLength() - 1] == quote)
        link = link.Left(link.GetLength() - 1);
}

}  // namespace

// Tries the stored templates in TEMPLORDER; the first that matches fills matched and alone
// supplies the items. errorText is set only when no template matches: a missing client, a failed
// query or an exception also returns 0 but writes no text.
int COvSpiderHelper::ReadBBSForumItems(const wchar_t* url, const wchar_t* html, COXBBSTempl& matched,
                                       COXRecordSet& items, CString* errorText) {
    try {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return 0;
        COXRecordSet rows;
        if (!client->ReadQueryRecords(L"SELECT * FROM SYSBBSTEMPL ORDER BY TEMPLORDER", &rows, 0, nullptr))
            return 0;
        COXBBSTemplArray templates;
        for (int r = 0; r < rows.GetCount(); ++r) {
            auto* templ = new COXBBSTempl;
            // The array gets the pointer before Init runs, so an exception from Init does not
            // leave the template known only to this local variable.
            templates.Add(templ);
            templ->Init(rows.GetAt(r));
        }
        for (INT_PTR t = 0; t < templates.GetSize(); ++t) {
            if (!IsMatchBBsTempl(url, html, templates[t]))
                continue;
            // The template array ends with this call, so the caller learns which template won
            // through matched.
            matched.Init(templates[t]->GetProperties());
            return ExtractBBSForumItems(url, html, templates[t], items, errorText);
        }
        if (errorText)
            *errorText = LookupLanguageText(L"ID_SPIDEHTTPCLIENT_NOBBSTEMPL", L"未找到论坛匹配模板",
                                            L"SPIDERCLIENT_SPIDEHTTPCLIENT");
        return 0;
    } catch (...) {
        g_AppLogger.LogError(L"COvSpiderHelper::ReadBBSForumItems unknown error, url:%s", url ? url : L"");
        return 0;
    }
}

// A template matches when at least one rule of list A hits and, if list B has rules, at least one
// of those hits too. With two A rules and an empty B, one A hit is enough; with an empty A nothing
// can match.
int COvSpiderHelper::IsMatchBBsTempl(const wchar_t* url, const wchar_t* html, COXBBSTempl* templ) {
    if (!templ)
        return 0;
    try {
        g_AppLogger.LogTrace(L"====正在匹配模板===%s====\n", templ->GetTemplName());
        g_AppLogger.LogDebug(L"====正在匹配模板===%s====", templ->GetTemplName());
        CArray<COXMatch>& listA = templ->GetMatchRulesA();
        int matchedA = 0;
        for (INT_PTR r = 0; r < listA.GetSize(); ++r)
            if (MatchRule(listA[r], url, html, templ))
                matchedA = 1;
        if (!matchedA)
            return 0;
        CArray<COXMatch>& listB = templ->GetMatchRulesB();
        if (listB.GetSize() == 0)
            return 1;
        for (INT_PTR r = 0; r < listB.GetSize(); ++r)
            if (MatchRule(listB[r], url, html, templ))
                return 1;
        return 0;
    } catch (...) {
        g_AppLogger.LogError(L"COvSpiderHelper::IsMatchBBsTempl unknown error, url:%s", url ? url : L"");
        return 0;
    }
}

// Returns 1 when at least one item was added, not the number of items. MatchRule relies on this
// for its trial cut, so a changed return value also changes which templates match.
int COvSpiderHelper::ExtractBBSForumItems(const wchar_t* url, const wchar_t* html, COXBBSTempl* templ,
                                          COXRecordSet& items, CString* unused) {
    (void)unused;
    if (!templ)
        return 0;
    int result = 0;
    try {
        COXURL base;
        base.SetURL(url ? url : L"", CString());
        const CString page = html ? html : L"";
        CArray<COXMatchBBSItem*>& rules = templ->GetItemRules();
        for (INT_PTR r = 0; r < rules.GetSize(); ++r) {
            COXMatchBBSItem* rule = rules[r];
            if (!rule)
                continue;
            CStringArray blocks;
            if (!COXExtractValue::ExtractStringBlock(page, rule->GetMatchPreFix(), rule->GetMatchSubFix(),
                                                     blocks, rule->GetMatchValue(), 0))
                continue;
            // The set is new for each item rule, so duplicates are dropped within one rule but not
            // across rules.
            std::set<CString> taken;
            for (INT_PTR b = 0; b < blocks.GetSize(); ++b) {
                const CString& block = blocks[b];
                CString title = COXExtractValue::ExtractValueByPreSubFix(
                    block, rule->GetTitlePreFix(), rule->GetTitleSubFix(), rule->GetIncTitlePreFix(),
                    rule->GetIncTitleSubFix());
                CString link = COXExtractValue::ExtractValueByPreSubFix(
                    block, rule->GetURLPreFix(), rule->GetURLSubFix(), rule->GetIncURLPreFix(),
                    rule->GetIncURLSubFix());
                if (link.IsEmpty())
                    continue;
                // Board names and links as the page shows them: "&amp;" and the other
                // references read as their characters, as on the list pages' links.
                COXRegExpression::ReplaceString(title, L"<[^>]*>", L"");
                // Tags are stripped before the references are decoded; the other way round, a
                // title's literal "&lt;b&gt;" would turn into a tag and be lost.
                title = ReplaceHtmlEntity(title);
                title.Replace(L"\t", L" ");
                title.Trim();
                link.Trim();
                // The link is trimmed first so that the quotes sit at its very ends. Double quotes
                // go before single ones, so "'x'" ends up as x.
                TrimQuotes(link, L'"');
                TrimQuotes(link, L'\'');
                link.Replace(L"&amp;", L"&");
                // Checked again after cleaning, since a title made only of tags or a link made
                // only of quotes is empty by now.
                if (title.IsEmpty() || link.IsEmpty())
                    continue;
                CString postData, request;
                // Method 0 resolves the link in place against the page's URL and leaves the post
                // data and request empty. Any other method builds all three from the rule's
                // models, filled with the cleaned link and title.
                if (rule->GetAbsoluteMethod() == 0) {
                    base.GetAbsoluteURL(link);
                } else {
                    COXObject values;
                    values.SetAt(L"URLADDR", link);
                    values.SetAt(L"URLTITLE", title);
                    CString address = rule->GetURLAbsoluteModel();
                    postData = rule->GetURLPostDataModel();
                    request = rule->GetURLRequestModel();
                    COXStringHelper::ReplaceParam(address, &values, CString());
                    COXStringHelper::ReplaceParam(postData, &values, CString());
                    COXStringHelper::ReplaceParam(request, &values, CString());
                    link = address;
                }
                // The comparison uses the final address, so links written differently that end up
                // the same give one item, with the first title kept.
                if (!taken.insert(link).second)
                    continue;
                auto* item = new COXObject;
                item->SetAt(L"FORUMURL", link);
                item->SetAt(L"FORUMNAME", title);
                item->SetAt(L"URLPOSTDATA", postData);
                item->SetAt(L"URLREQUEST", request);
                items.Add(item);
                result = 1;
            }
        }
        return result;
    } catch (...) {
        g_AppLogger.LogError(L"COvSpiderHelper::ExtractBBSForumItems unknown error, url:%s", url ? url : L"");
        return 0;
    }
}

// Runs the site's fields for one sheet over a post's html. Extracted values go to record, while
// marked fields only leave their name in marks; the result is 1 only if a value was stored, so
// marks alone give 0.
int COvSpiderHelper::DoExtractBBSRecord(IOXSpiderSite* site, CURLItem& post, const wchar_t* html, int sheetId,
                                        COXObject& marks, COXObject& record) {
    if (!site)
        return 0;
    CString source = html ? html : L"";
    SpiderObjects::COXExtractContext context;
    // The context keeps pointers to this local text and to the caller's record, so both must
    // outlive the loop. Values stored for earlier fields can be reached through it while later
    // ones are extracted, which makes field order matter.
    context.m_pHtml = &source;
    IComClientObject* metadata = GetClientObject();
    context.m_pResObject = metadata ? metadata->GetResObject(sheetId, site->GetResAtPos(), nullptr) : nullptr;
    context.m_pRecordValues = &record;
    context.m_pURLItem = &post;
    context.m_strBaseURL = post.m_strURL;
    int result = 0;
    CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
    for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
        ISpiderSiteField* field = fields[f];
        if (!field || field->GetSheetID() != sheetId)
            continue;
        // A field with method 5 and first parameter 19 is not extracted here: it is set to "1" in
        // marks and skipped.
        if (field->GetExtractFieldMethod() == 5 &&
            COXStringHelper::ParseINT(field->GetExtractParam1()) == 19) {
            marks.SetAt(field->GetFieldName(), L"1");
            continue;
        }
        CString value = DoExtractRecordField(site, field, &context);
        // An empty value is not stored, so whatever record already held under that name stays.
        if (!value.IsEmpty()) {
            record.SetAt(field->GetFieldName(), value);
            result = 1;
        }
    }
    return result;
}
