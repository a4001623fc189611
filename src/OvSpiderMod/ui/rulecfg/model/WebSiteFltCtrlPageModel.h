// The URL filter page's values (key 9 of the site-rule wizard): the site's filter list (edited at
// once), the action for unmatched links, other sites, only special links, the allowed extensions
// (stored lower-case) and the link range marks. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class ISpiderURLFilter;

namespace SpiderRuleCfg {

class CWebSiteFltCtrlPageModel {
public:
    // The texts of the lists: positions, operators and actions.
    static const CStringArray& Positions();
    static const CStringArray& Operators();
    static const CStringArray& Actions();
    // The four cells of a filter's row; a position or action outside 0-2 gives an empty cell.
    static CStringArray RowTexts(ISpiderURLFilter* filter);
    // The title label's text, with its ASCII quotes.
    static CString TitleText();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores the keys (the extension list lower-cased); 0 without a site.
    int Save();
    // Next waits while the range is on without both marks, or the extension filter without a list.
    BOOL IsComplete() const;
    // A filter made by class 6006 and appended to the site's list; null, with errorText set for an
    // empty keyword text, when nothing was added.
    ISpiderURLFilter* AddFilter(int position, int operater, const CString& keywords, int action);
    // Removes the filter from the site's list and releases it; FALSE when it is not listed.
    BOOL RemoveFilter(ISpiderURLFilter* filter);
    CArray<ISpiderURLFilter*>* Filters() const;

    int unmatchedAction = 1;
    int otherSite = 0;
    int onlyFileExt = 0;
    int onlySpecialURL = 0;
    CString fileExt;
    int byRange = 0;
    CString rangePrefix;
    CString rangeSuffix;
    CString errorText;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
