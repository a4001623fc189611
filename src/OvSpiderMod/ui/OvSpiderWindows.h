// SpiderUi::COvSpiderWindows: the spider module's windows behind the GUI host's spider questions,
// registered as "GUID_OVSPIDERWINDOWS" while the module is loaded under the wx host. It makes the
// gathering panels (kinds 0-3), the site address panel (kind 4) and the forum panel (kind 5), runs
// the site wizard, the board picker and the value extraction test; the other questions answer
// cancelled. GUI thread only (the wx host marshals the calls).
#pragma once

#include "OrvoAppLib/IOXSpiderWindows.h"
#include "OrvoPlatform/core/Object.h"

class IOXWinApp;

namespace SpiderUi {

class COvSpiderWindows : public CObject, public IOXSpiderWindows {
public:
    // The panel's handle; null for another kind or when creation failed.
    HWND CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) override;
    // The wizard sheet with these members, modal over the top window; 1 for OK. Mode 2 (forum
    // templates) answers 0 without a template.
    int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                      int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql, int presetSheetId,
                      int presetItemId) override;
    // The same wizard saving with save on OK: a refusal is said in a box and the wizard stays open
    // with what was typed.
    int RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                            int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql,
                            int presetSheetId, int presetItemId,
                            const std::function<int(CString& error)>& save, CString* error) override;
    // The board picker over the rows, modal over the top window; 1 for OK.
    int SelectForumBoards(COXRecordSet* rows) override;
    // The value extraction test, modal without a parent; 0 (it ends only with Cancel).
    int RunExtractTestDialog() override;
};

// Registers the windows object and the desktop opener when a wx application runs (the module's
// entry); answers 1 when registered.
int RegisterSpiderWindows(IOXWinApp* app);
// Removes both again (before the module unloads).
void UnregisterSpiderWindows(IOXWinApp* app);

}  // namespace SpiderUi
