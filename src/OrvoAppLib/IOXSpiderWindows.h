// IOXSpiderWindows: the spider module's windows behind the GUI host's spider questions. The
// spider module's ui implements it and registers the object as "GUID_OVSPIDERWINDOWS"; the wx
// host calls it on the GUI thread. The neutral bodies answer cancelled (0, null).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXRecordSet;
class IOXSpiderSite;
namespace SpiderObjects {
class COXBBSTempl;
}

class IOXSpiderWindows {
public:
    virtual ~IOXSpiderWindows();

    // Runs the site wizard modally; 1 when it ended with OK and changed the site (and the
    // template).
    virtual int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                              int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql,
                              int presetSheetId, int presetItemId) {
        (void)site, (void)templ, (void)mode, (void)resPos, (void)sqlPos, (void)listTableSql,
            (void)listItemSql, (void)presetSheetId, (void)presetItemId;
        return 0;
    }
    // The site wizard that saves with save on OK and stays open while save refuses, saying why; 1
    // once saved. The neutral body: RunSiteWizard, then save (its refusal in *error).
    virtual int RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode,
                                    int resPos, int sqlPos, const wchar_t* listTableSql,
                                    const wchar_t* listItemSql, int presetSheetId, int presetItemId,
                                    const std::function<int(CString& error)>& save, CString* error) {
        if (RunSiteWizard(site, templ, mode, resPos, sqlPos, listTableSql, listItemSql, presetSheetId,
                          presetItemId) != 1)
            return 0;
        CString refusal;
        if (save && !save(refusal)) {
            if (error)
                *error = refusal;
            return 0;
        }
        return 1;
    }
    // Lets the user tick forum boards; 1 on OK, with "SELECTED" set in the chosen rows.
    virtual int SelectForumBoards(COXRecordSet* rows) {
        (void)rows;
        return 0;
    }
    // A spider panel of the kind inside the host window (null rectangle: the host's client
    // area); its handle, null when it was not created.
    virtual HWND CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) {
        (void)kind, (void)host, (void)rect, (void)contextXml;
        return nullptr;
    }
    // Runs the extraction test dialog modally; its answer, 0 when cancelled.
    virtual int RunExtractTestDialog() { return 0; }
};
