// CSelectURLModel: the candidate links of the URL picker, their ticks and the keyword filter.
// GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderLogList {

class CSelectURLModel {
public:
    struct Row {
        CString strTitle;
        CString strURL;
        BOOL bChecked = FALSE;
    };

    // Comma-separated addresses and titles, aligned by position; action 0 ticks the rows.
    void FillURLs(const CString& addresses, const CString& titles, int action);
    // Ticks the rows whose address holds one of the comma-separated keywords; empty text
    // unticks every row. The text joins the box's items when missing.
    void FilterByKeywords(const wchar_t* text);
    // True when any keyword occurs in the text, case ignored.
    static BOOL MatchKeywords(const wchar_t* text, const CStringArray& keywords);

    void SetChecked(int row, BOOL checked);
    void CheckAll(BOOL checked);
    BOOL IsChecked(int row) const;
    const std::vector<CString>& GetComboItems() const { return m_items; }

    // A bag's XML: "PAM_SELECTEDURL" holds the record set of the ticked rows.
    CString GetSelectedURLs() const;

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const Row& GetRow(int row) const { return m_rows.at(static_cast<size_t>(row)); }

private:
    std::vector<Row> m_rows;
    std::vector<CString> m_items;  // sorted
};

}  // namespace SpiderLogList
