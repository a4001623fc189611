// The forum channel page's values (key 3 of the site-rule wizard in forum-template mode,
// "BBSFORUMRULE"): the template's channel rules as rows holding a copy of each rule's bag (the
// template's list changes only through Save), the channels the extraction test found, and the
// test channel, which names the template's site and gives its start address. Headless; the test
// itself is a worker-thread call on a copy of the template, the rest GUI thread.
#pragma once

#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSTemplMatchRuleModel.h"

class IOXSpiderSite;
namespace SpiderObjects {
class COXBBSTempl;
}

namespace SpiderRuleCfg {

// What the extraction test's worker found.
struct ChannelTest {
    BOOL fetched = FALSE;
    BOOL extracted = FALSE;
    CString page;
    CString errorText;
    std::vector<ForumBoard> channels;
};

class CBBSItemMatchRuleModel {
public:
    // The fifteen keys of a channel rule, in the rule dialog's order.
    static const wchar_t* const kRuleKeys[15];

    // The rule dialog's values for a new rule.
    static COXObject DefaultRule();

    // Keeps the template (not owned) and loads its rules.
    void SetTemplate(SpiderObjects::COXBBSTempl* templ);
    // Keeps the template's site (not owned), which the test channel names.
    void SetTestSite(IOXSpiderSite* site) { m_site = site; }
    // The rows again from the template's rules; nothing without a template.
    void Load();
    // The template's rules replaced by one per row, in row order; 0 without a template.
    int Save();

    // A row for the rule; its index.
    int AddRule(const COXObject& rule);
    // The row's rule replaced; FALSE for a bad row.
    BOOL SetRule(int row, const COXObject& rule);
    // Deletes the rows (any order; bad rows ignored).
    void DeleteRows(std::vector<int> rows);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const COXObject& RowRule(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    // Block prefix, block suffix and match value of a row (columns 0-2).
    CString RowText(int row, int column) const;

    // The template's properties with its rules written into them (after Save), for the test's
    // copy; empty without a template.
    COXObject TemplateSnapshot();
    // The test on a template made from the snapshot: the test address fetched with a client of
    // its own, the channels extracted. Worker thread.
    static ChannelTest TestChannels(const COXObject& snapshot);
    // The test's answer kept: the page always when fetched; the channels and the count text only
    // when the extraction succeeded. The error text to show (empty: none).
    CString ApplyTest(const ChannelTest& test);
    // "共从该论坛中提取出:%d频道" of the listed channels.
    CString CountText() const;

    // Names the template's site after the row's channel ("SiteName", "SiteURL"); FALSE without a
    // site or for a bad row.
    BOOL SetTestChannel(int row);
    int TestChannelRow() const { return m_testRow; }

    std::vector<ForumBoard> channels;
    CString pageText;

private:
    SpiderObjects::COXBBSTempl* m_templ = nullptr;
    IOXSpiderSite* m_site = nullptr;
    std::vector<COXObject> m_rows;
    int m_testRow = -1;
};

}  // namespace SpiderRuleCfg
