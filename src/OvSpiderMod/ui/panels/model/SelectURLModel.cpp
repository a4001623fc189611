/*
 * Holds the links offered for picking and decides which are ticked. FillURLs pairs addresses with
 * titles and merges repeats, the filter or single clicks then set the ticks, and GetSelectedURLs
 * packs the ticked rows into nested XML. The filter texts used are remembered in a sorted list for
 * the keyword box.
 */
#include "OvSpiderMod/ui/panels/model/SelectURLModel.h"

#include <algorithm>
#include <map>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace SpiderLogList {

void CSelectURLModel::FillURLs(const CString& addresses, const CString& titles, int action) {
    if (addresses.IsEmpty() || titles.IsEmpty())
        return;
    CStringArray urls;
    CStringArray names;
    COXStringHelper::SplitEx(addresses, L",", urls);
    COXStringHelper::SplitEx(titles, L",", names);
    // The longer list sets the count and the shorter is padded with empty strings, so a surplus
    // title still gets a row, though without an address.
    const INT_PTR steps = std::max(urls.GetSize(), names.GetSize());
    std::map<CString, int> rowOf;  // lower-cased address -> row
    for (INT_PTR i = 0; i < steps; ++i) {
        const CString url = i < urls.GetSize() ? urls.GetAt(i) : CString();
        const CString title = i < names.GetSize() ? names.GetAt(i) : CString();
        // Addresses differing only in case count as one link. The map lives for this call only, so
        // rows from an earlier call are neither cleared nor compared.
        const CString key = COXStringHelper::MakeLower(url);
        auto found = rowOf.find(key);
        if (found != rowOf.end()) {
            Row& row = m_rows[static_cast<size_t>(found->second)];
            // The first title that is not empty wins; a repeat can fill a gap but never replaces a
            // title.
            if (row.strTitle.IsEmpty())
                row.strTitle = title;
            continue;
        }
        // The current row count is the index the next line's row will get, so this has to come
        // before the push_back.
        rowOf.emplace(key, GetRowCount());
        m_rows.push_back(Row{title, url, action == 0});
    }
}

BOOL CSelectURLModel::MatchKeywords(const wchar_t* text, const CStringArray& keywords) {
    const CString lower = COXStringHelper::MakeLower(CString(text ? text : L""));
    for (INT_PTR i = 0; i < keywords.GetSize(); ++i)
        if (lower.Find(COXStringHelper::MakeLower(keywords.GetAt(i))) >= 0)
            return TRUE;
    return FALSE;
}

void CSelectURLModel::FilterByKeywords(const wchar_t* text) {
    const CString filter(text ? text : L"");
    if (filter.IsEmpty()) {
        CheckAll(FALSE);
        return;
    }
    // The binary search relies on m_items being sorted; inserting at the found place keeps it so
    // and leaves out duplicates.
    auto at = std::lower_bound(m_items.begin(), m_items.end(), filter);
    if (at == m_items.end() || *at != filter)
        m_items.insert(at, filter);
    CStringArray keywords;
    COXStringHelper::Split(filter, L",", keywords);
    for (Row& row : m_rows) {
        // A row without an address keeps the tick it had, as there is nothing to match.
        if (row.strURL.IsEmpty())
            continue;
        // A text that splits into no keywords ticks each row that has an address.
        row.bChecked = keywords.GetSize() == 0 || MatchKeywords(row.strURL, keywords);
    }
}

void CSelectURLModel::SetChecked(int row, BOOL checked) {
    if (row >= 0 && row < GetRowCount())
        m_rows[static_cast<size_t>(row)].bChecked = checked;
}

void CSelectURLModel::CheckAll(BOOL checked) {
    for (Row& row : m_rows)
        row.bChecked = checked;
}

BOOL CSelectURLModel::IsChecked(int row) const {
    return row >= 0 && row < GetRowCount() && m_rows[static_cast<size_t>(row)].bChecked;
}

CString CSelectURLModel::GetSelectedURLs() const {
    COXRecordSet records;
    for (const Row& row : m_rows) {
        if (!row.bChecked)
            continue;
        COXObject bag;
        bag.SetValue(L"PAM_URLADDR", row.strURL);
        bag.SetValue(L"PAM_URLTITLE", row.strTitle);
        // Each row becomes a bag's XML inside the record set, whose XML is in turn one value of
        // the outer bag, so a reader has to unpack in the reverse order.
        records.AddRecord(bag.ToXML());
    }
    COXObject value;
    value.SetValue(L"PAM_SELECTEDURL", records.RecordsToXML());
    return COXStringHelper::toString(&value);
}

}  // namespace SpiderLogList
