/*
 * Edits a forum template's channel rules as copied rows and tries them out on the template's test
 * address. SetTemplate loads the rows, the row methods change them, and Save rebuilds the
 * template's list. A test goes from TemplateSnapshot to TestChannels to ApplyTest: the snapshot is
 * taken and the answer applied on the GUI thread, while the worker handles nothing but copies. A
 * channel found this way can then be written to the site by SetTestChannel.
 */
#include "OvSpiderMod/ui/rulecfg/model/BBSItemMatchRuleModel.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"

namespace SpiderRuleCfg {

using SpiderObjects::COXBBSTempl;
using SpiderObjects::COXMatchBBSItem;

// The order matters twice: DefaultRule pairs its values with these keys by index, and RowText uses
// the first three as its columns.
const wchar_t* const CBBSItemMatchRuleModel::kRuleKeys[15] = {
    L"MatchPreFix",  L"MatchSubFix",    L"MatchValue",       L"TitlePreFix",     L"IncTitlePreFix",
    L"TitleSubFix",  L"IncTitleSubFix", L"URLPreFix",        L"IncURLPreFix",    L"URLSubFix",
    L"IncURLSubFix", L"AbsoluteMethod", L"URLAbsoluteModel", L"URLRequestModel", L"URLPostDataModel"};

COXObject CBBSItemMatchRuleModel::DefaultRule() {
    // Paired by position with kRuleKeys: index 4, for instance, sets IncTitlePreFix to "1", and
    // index 12 sets URLAbsoluteModel to "@URLADDR@".
    const wchar_t* const values[15] = {L"<a",   L"</a>", L"thread.php?fid-", L"<a", L"1",
                                       L"</a>", L"0",    L"href=\"",         L"0",  L"\"",
                                       L"0",    L"0",    L"@URLADDR@",       L"",   L""};
    COXObject rule;
    for (int i = 0; i < 15; ++i)
        rule.SetValue(kRuleKeys[i], values[i]);
    return rule;
}

void CBBSItemMatchRuleModel::SetTemplate(COXBBSTempl* templ) {
    m_templ = templ;
    Load();
}

// Edits not yet saved are lost, as the rows are replaced. Without a template the earlier rows
// stay.
void CBBSItemMatchRuleModel::Load() {
    if (!m_templ)
        return;
    m_rows.clear();
    CArray<COXMatchBBSItem*>& rules = m_templ->GetItemRules();
    for (INT_PTR i = 0; i < rules.GetSize(); ++i)
        if (rules[i])
            m_rows.push_back(*rules[i]->GetProperties());
}

// The template owns its rule objects, so the old ones are deleted before the list is emptied. A
// rule pointer taken from the template before this call is invalid afterwards.
int CBBSItemMatchRuleModel::Save() {
    if (!m_templ)
        return 0;
    CArray<COXMatchBBSItem*>& rules = m_templ->GetItemRules();
    for (INT_PTR i = 0; i < rules.GetSize(); ++i)
        delete rules[i];
    rules.RemoveAll();
    for (COXObject& row : m_rows) {
        auto* rule = new COXMatchBBSItem;
        rule->Init(&row);
        rules.Add(rule);
    }
    return 1;
}

int CBBSItemMatchRuleModel::AddRule(const COXObject& rule) {
    m_rows.push_back(rule);
    return RowCount() - 1;
}

BOOL CBBSItemMatchRuleModel::SetRule(int row, const COXObject& rule) {
    if (row < 0 || row >= RowCount())
        return FALSE;
    m_rows[static_cast<size_t>(row)] = rule;
    return TRUE;
}

// Works from the highest index down, so an erase never shifts a row still to be deleted: {3, 1, 3}
// becomes {1, 3}, then row 3 goes and then row 1. Without removing duplicates, the second 3 would
// take the row that had moved into its place.
void CBBSItemMatchRuleModel::DeleteRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto at = rows.rbegin(); at != rows.rend(); ++at)
        if (*at >= 0 && *at < RowCount())
            m_rows.erase(m_rows.begin() + *at);
}

CString CBBSItemMatchRuleModel::RowText(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column > 2)
        return CString();
    return RowRule(row).GetValue(kRuleKeys[column]);
}

// Not a pure read: the rows are saved into the template first. SaveToXML must follow Save and
// precede the copy, since it writes the rule objects into the properties being returned.
COXObject CBBSItemMatchRuleModel::TemplateSnapshot() {
    if (!m_templ || !Save())
        return COXObject();
    m_templ->SaveToXML();
    return *m_templ->GetProperties();
}

ChannelTest CBBSItemMatchRuleModel::TestChannels(const COXObject& snapshot) {
    ChannelTest test;
    COXBBSTempl templ;
    // Init takes a pointer to a changeable object, so the constant snapshot is copied first.
    COXObject row(snapshot);
    templ.Init(&row);
    ForumPage page = FetchForumPage(templ.GetTestBBSURL());
    // A failed fetch leaves both flags FALSE and errorText empty.
    if (!page.ok)
        return test;
    test.fetched = TRUE;
    test.page = page.text;
    COXRecordSet records;
    if (COvSpiderHelper::ExtractBBSForumItems(page.address, page.text, &templ, records, &test.errorText)) {
        test.extracted = TRUE;
        test.channels = BoardsOf(records);
    } else if (test.errorText.IsEmpty()) {
        // A message given by the extraction is kept; the general one fills in only when there is
        // none.
        test.errorText = ForumPageText(L"BBSFORUMRULE", L"NOBBSITEM", L"按当前规则未能提取出论坛频道");
    }
    return test;
}

CString CBBSItemMatchRuleModel::ApplyTest(const ChannelTest& test) {
    if (!test.fetched)
        return CString();
    // The page is kept even when extraction failed, while the earlier channels and test channel
    // then stay as they were.
    pageText = test.page;
    if (!test.extracted)
        return test.errorText;
    channels = test.channels;
    // The old index pointed into the replaced list, so no channel is chosen any more.
    m_testRow = -1;
    return CString();
}

CString CBBSItemMatchRuleModel::CountText() const {
    CString text;
    text.Format(ForumPageText(L"BBSFORUMRULE", L"CHANNELTOTAL", L"共从该论坛中提取出:%d频道").GetString(),
                static_cast<int>(channels.size()));
    return text;
}

// Writes to the site at once, without waiting for Save.
BOOL CBBSItemMatchRuleModel::SetTestChannel(int row) {
    if (!m_site || row < 0 || row >= static_cast<int>(channels.size()))
        return FALSE;
    m_testRow = row;
    m_site->SetSiteName(channels[static_cast<size_t>(row)].name);
    m_site->SetSiteURL(channels[static_cast<size_t>(row)].url);
    return TRUE;
}

}  // namespace SpiderRuleCfg
