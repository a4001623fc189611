// The link rules of one site read once, for deciding the spider action of many links in a row
// (the links of one page): what COvSpiderHelper::GetURLSpiderAction gives for each.
#pragma once

#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class IOXSpiderSite;
class ISpiderURLFilter;

class COvURLActionRules {
public:
    // Reads the site's settings; the site and its filters must outlive the object unchanged.
    explicit COvURLActionRules(IOXSpiderSite* site);
    // 0 skip, 1 follow, 2 follow and extract; 0 for a null site or on any failure.
    int Action(const CString& url, const CString& title, int specialMark, const CString& pageText) const;
    // True when a page of the site may be fetched for its links: on the site's own server (unless
    // the site goes to others) and of an extension the site takes. The address filters, which
    // choose the records, are not asked.
    bool FollowsPage(const CString& url) const;

private:
    // False when the site takes only some extensions and the address names another.
    bool TakesExtension(const CString& url) const;

    IOXSpiderSite* m_site = nullptr;
    bool m_failed = false;
    // Extensions the site is limited to (trimmed, none empty), when it is.
    bool m_onlyFileExt = false;
    std::vector<CString> m_extensions;
    bool m_onlyExtrURL = false;
    int m_unmatchAction = 0;
    CArray<ISpiderURLFilter*>* m_filters = nullptr;
    bool m_typeOneWithoutFilters = false;
    bool m_needCheckHtmlPage = false;
    bool m_otherSites = false;
    COXURL m_siteUrl;
};
