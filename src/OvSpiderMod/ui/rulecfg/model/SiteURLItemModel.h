// CSiteURLItemModel: the site address panel's values and its link rows with the include and
// exclude filter. GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

class COXURLArray;

namespace SpiderRuleCfg {

class CSiteURLItemModel {
public:
    struct Row {
        CString strURL;
        CString strTitle;
        int nImage = 0;          // 0 kept, 1 rejected
        BOOL bRejected = FALSE;  // shown in red
    };

    // A fetched page: its title becomes the name unless the user typed one, its links the rows.
    void SetPage(const CString& title, const COXURLArray& links);
    void AddRow(const CString& url, const CString& title);
    // Keeps the rows holding an include word and none of the exclude words; the others move to
    // the end, rejected. Nothing while the include text is empty.
    void ApplyFilter();
    // Appends the row's address to the include words, "," between.
    void AppendIncludeWord(int row);
    // Empties the address, the name and the rows; depth and words stay.
    void Reset();
    // The result bag's XML, keys in the panel's order, then "PAM_SELECTEDURL": the links shown
    // kept, each once, as records of "PAM_URLADDR" and "PAM_URLTITLE" (the links a user picked).
    CString GetValueXml() const;
    CString GetKeptLinksXml() const;

    // Both texts lower-cased, plain substring search.
    static BOOL ContainsAnyWord(const CString& text, const CStringArray& words);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const Row& GetRow(int row) const { return m_rows.at(static_cast<size_t>(row)); }

    CString m_strAddress;
    CString m_strName;
    int m_nDepth = 1;
    // The list pages followed from a list page, one after another: the site's paging limit.
    int m_nNextPages = COvSpiderHelper::kDefaultNextPages;
    CString m_strInclude;
    CString m_strExclude;

private:
    std::vector<Row> m_rows;
    CString m_proposedName;  // the last title put into the name
};

}  // namespace SpiderRuleCfg
