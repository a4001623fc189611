// The news-site template: the fixed settings, the seven news fields and the address filters that
// a news site made by the program gets, with the few variations its callers need. The site is
// gathered into the news sheet, its fields filled by the crawler's article recognition.
#pragma once

#include <optional>

#include "OrvoPlatform/core/String.h"

class IOXSpiderSite;

namespace SpiderClient {

struct NewsSiteOptions {
    // Where the automatic-recognition flag of the site is turned on.
    enum class Recognition { Off, AfterUseProxy, BeforeTemplate };

    CString siteUrl;
    CString siteName;
    int sheetId = 0;    // the news sheet's resource id
    int itemId = 0;     // the channel (category item) id
    int depth = 1;      // MaxSpiderDepth; 0 is no limit
    int nextPages = 0;  // MaxURLNextPageCount, the paging limit; 0 leaves the crawler's default
    // Default values of "NEWSAUTHOR" and "NEWSSOURCE", for AddNewsTemplateFields.
    CString author;
    CString source;

    // AttFileSaveMode: this value, else the user parameter "ATTSAVEMETHOD" (default 2).
    std::optional<int> attFileSaveMode;
    // The default of the user parameter "ATTSAVEFOLDER".
    CString attSaveFolderDefault = L"spider\\";
    // CreateSubFolder is set from "CREATESUBFOLDER" (default 1) only when true.
    bool setCreateSubFolder = true;
    // RenameAttFileRule, set right after TextPubDateTag when given.
    std::optional<CString> renameAttFileRule;
    Recognition recognition = Recognition::Off;
};

// A new site rule (class 6001) loaded from an empty row, so it holds the rule's initial values
// (the three label-word lists, ScanSitePageOnce 1) as a site of the wizard does; null when it
// cannot be made. The caller releases it.
IOXSpiderSite* NewSpiderSiteRule();
// Sets the template's settings on the site in their fixed order (user parameters read with their
// defaults, a missing one stored): 1; 0 for a null site.
int ApplyNewsSiteTemplate(IOXSpiderSite* site, const NewsSiteOptions& options);
// Appends the seven news fields (class 6002, filled by article recognition), "NEWSAUTHOR" and
// "NEWSSOURCE" with the given defaults, each of the site's sheet ("SYSRESID", so call it after
// ApplyNewsSiteTemplate; saving drops a field rule of another sheet): 1; 0 when one cannot be
// created (those made before stay on the site, which the caller then releases).
int AddNewsTemplateFields(IOXSpiderSite* site, const wchar_t* author, const wchar_t* source);
// Appends address filters (class 6006) for the non-empty words of the comma-separated list: with
// operator 0 one filter that any of the words passes (the words separated by blanks), with any
// other operator one must-not-contain filter per word; a filter that cannot be created is skipped.
void AddSiteURLFilters(IOXSpiderSite* site, const wchar_t* words, int operater);

}  // namespace SpiderClient
