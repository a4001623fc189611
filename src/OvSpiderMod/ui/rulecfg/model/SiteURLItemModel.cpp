/*
 * Holds the address panel's values and the links of a fetched page, filters those links by words,
 * and packs the outcome as XML. A page replaces the rows, the filter marks and reorders them, and
 * the export reads the marks, so filtering has to come before the export to have an effect on it.
 * Rows that were never filtered count as kept.
 */
#include "OvSpiderMod/ui/rulecfg/model/SiteURLItemModel.h"

#include <set>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXURL.h"

namespace SpiderRuleCfg {

void CSiteURLItemModel::SetPage(const CString& title, const COXURLArray& links) {
    m_rows.clear();
    // The name is replaced only while it is empty or still equals the last title put there. If
    // "News" was proposed and the user typed "My news", the next page leaves "My news" in place.
    if (m_strName.IsEmpty() || m_strName == m_proposedName) {
        m_strName = title;
        m_proposedName = title;
    }
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        const COXURL* link = links.GetAt(i);
        AddRow(link->m_strURL, link->m_strTitle);
    }
}

void CSiteURLItemModel::AddRow(const CString& url, const CString& title) {
    m_rows.push_back(Row{url, title, 0, FALSE});
}

BOOL CSiteURLItemModel::ContainsAnyWord(const CString& text, const CStringArray& words) {
    const CString lower = COXStringHelper::MakeLower(text);
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        if (lower.Find(COXStringHelper::MakeLower(words.GetAt(i))) >= 0)
            return TRUE;
    return FALSE;
}

// Each run judges all rows with an address afresh, so a row rejected earlier can return when the
// words change. With include "news" and exclude "old", "/news/1" is kept, while "/news/old" and
// "/about" are rejected. Two lists keep the order within each group.
void CSiteURLItemModel::ApplyFilter() {
    if (m_strInclude.IsEmpty())
        return;
    CStringArray include;
    CStringArray exclude;
    COXStringHelper::Split(m_strInclude, L",", include);
    COXStringHelper::Split(m_strExclude, L",", exclude);
    std::vector<Row> kept;
    std::vector<Row> rejected;
    for (Row& row : m_rows) {
        // Without an address there is nothing to match, so the row stays among the kept ones; the
        // XML export leaves it out.
        if (row.strURL.IsEmpty()) {
            kept.push_back(row);
            continue;
        }
        const bool reject = (include.GetSize() > 0 && !ContainsAnyWord(row.strURL, include)) ||
                            (exclude.GetSize() > 0 && ContainsAnyWord(row.strURL, exclude));
        row.nImage = reject ? 1 : 0;
        row.bRejected = reject;
        (reject ? rejected : kept).push_back(row);
    }
    m_rows = std::move(kept);
    m_rows.insert(m_rows.end(), rejected.begin(), rejected.end());
}

void CSiteURLItemModel::AppendIncludeWord(int row) {
    if (row < 0 || row >= GetRowCount())
        return;
    if (!m_strInclude.IsEmpty())
        m_strInclude += L",";
    m_strInclude += m_rows[static_cast<size_t>(row)].strURL;
}

void CSiteURLItemModel::Reset() {
    m_strAddress.Empty();
    m_strName.Empty();
    // Cleared with the name, so the next page's title is proposed as on a new panel.
    m_proposedName.Empty();
    m_rows.clear();
}

CString CSiteURLItemModel::GetValueXml() const {
    COXObject bag;
    bag.SetValue(L"PAM_SITEURL", m_strAddress);
    bag.SetValue(L"PAM_SITENAME", m_strName);
    bag.SetValue(L"PAM_SITERULE", m_strInclude);
    bag.SetValue(L"PAM_NOTINCWORD", m_strExclude);
    bag.SetParamValue(L"PAM_SPIDERDEPTH", m_nDepth);
    bag.SetParamValue(L"PAM_MAXNEXTPAGE", m_nNextPages);
    // The link list is XML itself and is stored as one text value inside the bag.
    bag.SetValue(L"PAM_SELECTEDURL", GetKeptLinksXml());
    return COXStringHelper::toString(&bag);
}

CString CSiteURLItemModel::GetKeptLinksXml() const {
    COXRecordSet links;
    std::set<CString> seen;
    for (const Row& row : m_rows) {
        // The order of the tests matters: an address enters the set only after its row has passed
        // the first two. For a repeated address the first kept row supplies the title.
        if (row.bRejected || row.strURL.IsEmpty() || !seen.insert(row.strURL).second)
            continue;
        auto* link = new COXObject;
        link->SetValue(L"PAM_URLADDR", row.strURL);
        link->SetValue(L"PAM_URLTITLE", row.strTitle);
        links.Add(link);
    }
    return links.RecordsToXML();
}

}  // namespace SpiderRuleCfg
