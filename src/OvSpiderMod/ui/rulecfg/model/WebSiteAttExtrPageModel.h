// The attachment page's values (key 11 of the site-rule wizard): recognition by extension or by
// marker texts, keeping in the database, a folder or as the link only, compression, a sub-folder
// per day and the rename rule. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;

namespace SpiderRuleCfg {

enum { ATTKEEP_DATABASE = 0, ATTKEEP_FOLDER = 1, ATTKEEP_LINK = 2 };

class CWebSiteAttExtrPageModel {
public:
    // Reads "PAM_SPIDER_HASRENAMEATT" and "PAM_SPIDER_HASCOMPACTATT".
    CWebSiteAttExtrPageModel();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores; marker texts also refill the site's extension list. 0 without a site.
    int Save();
    BOOL IsComplete() const;
    // The keeping choice; the link address unticks the rename rule and the compression.
    void SetKeeping(int keeping);
    // The fields a rename rule may name: those whose "SYSFIELDFLAG" is not 1 (name, title).
    static CArray<CString> RuleFields(IResObject* sheet, CArray<CString>* titles);
    void AppendToRule(const CString& text) { renameRule += text; }
    // The folder the browse dialog opens at: the folder as the gathering reads it ("\" a
    // separator, relative to the application folder; none is the application folder).
    CString BrowseFolder() const;
    // Takes the folder chosen by browsing: one inside the application folder is kept relative
    // to it, as the gathering reads it.
    void ChooseFolder(const CString& chosen);

    int method = 0;  // 0 by extension, 1 by marker text
    int keeping = ATTKEEP_DATABASE;
    CString extensions;
    CString markers;
    CString folder;
    CString renameRule = L"%Y%m%d%H%M%S%C";
    int extractRecdAtt = 0;
    int rename = 0;
    int compact = 0;
    int subFolder = 0;
    int hasRename = 0;
    int hasCompact = 0;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
