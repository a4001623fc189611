/*
 * Makes the spider module's panels and runs its modal dialogs when the host asks, and turns a
 * failure into a null handle or 0. RegisterSpiderWindows publishes one static object under an
 * interface name and installs the desktop opener; UnregisterSpiderWindows takes both back. The
 * host's calls arrive through that object, which keeps no state between them. A std::exception
 * from a window's code is caught and logged here, so it does not travel into the host.
 */
#include "OvSpiderMod/ui/OvSpiderWindows.h"

#include <exception>
#include <memory>

#include <wx/app.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvSpiderMod/ui/common/WxOpener.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "OvSpiderMod/ui/rulecfg/SelectBBSForumDlg.h"
#include "OvSpiderMod/ui/rulecfg/TestExtractValueDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebForumBBSItemDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLItemDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"

namespace SpiderUi {

namespace {

// WS_CHILD | WS_VISIBLE.
constexpr DWORD kChildVisible = 0x50000000;

// Both objects are static and are handed out by address, so those addresses must be withdrawn
// before the module unloads.
COvSpiderWindows g_windows;
CDesktopOpener g_opener;
// Set only by a successful registration, so UnregisterSpiderWindows does nothing when the module
// was never registered.
bool g_registered = false;

// Creates a panel and answers its window handle. The smart pointer also deletes the panel when
// Create throws, before the exception reaches the handler in CreateSpiderPanel.
template <class Panel>
HWND MakePanel(wxWindow* host, const CRect* rect, const wchar_t* contextXml) {
    auto panel = std::make_unique<Panel>();
    if (!panel->Create(kChildVisible, rect, host, static_cast<UINT>(GetGlobalResourceID()), TRUE, contextXml))
        return nullptr;                     // no window was made: the object goes here
    return panel.release()->GetSafeHwnd();  // the window owns it now
}

}  // namespace

HWND COvSpiderWindows::CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) {
    // The host handle must belong to a wx window, since the panels are made as its children.
    wxWindow* parent = GetHandleWindow(host);
    if (!parent)
        return nullptr;
    try {
        switch (kind) {
            case IGuiHost::kSpiderLogPanel:
                return MakePanel<SpiderLogList::COvSpiderLogPanel>(parent, rect, contextXml);
            case IGuiHost::kSpiderTaskPanel:
                return MakePanel<SpiderLogList::COvSpiderTaskPanel>(parent, rect, contextXml);
            case IGuiHost::kDownloaderPanel:
                return MakePanel<SpiderLogList::COvDownloaderPanel>(parent, rect, contextXml);
            case IGuiHost::kSelectURLPanel:
                return MakePanel<SpiderLogList::COvSelectURLPanel>(parent, rect, contextXml);
            // This kind and the next have a Create without style and rectangle, so MakePanel does
            // not fit them and rect has no effect. A failed Create leaves the object with this
            // code, hence the delete.
            case IGuiHost::kForumBoardItemPanel: {
                auto* panel = new SpiderRuleCfg::CWebForumBBSItemDlg;
                if (!panel->Create(parent)) {
                    delete panel;
                    return nullptr;
                }
                return panel->GetSafeHwnd();
            }
            case IGuiHost::kSiteLinkItemPanel: {
                auto* panel = new SpiderRuleCfg::CWebSiteURLItemDlg;
                if (!panel->Create(parent, contextXml)) {
                    delete panel;
                    return nullptr;
                }
                return panel->GetSafeHwnd();
            }
            default:
                return nullptr;
        }
    } catch (const std::exception& error) {
        // %S prints the narrow text of what() in a wide format. Control then reaches the final
        // return, so the caller gets the same null as for an unknown kind.
        g_AppLogger.LogError(L"Spider windows: panel %d failed: %S", kind, error.what());
    }
    return nullptr;
}

int COvSpiderWindows::RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode,
                                    int resPos, int sqlPos, const wchar_t* listTableSql,
                                    const wchar_t* listItemSql, int presetSheetId, int presetItemId) {
    // The empty save function and null error mean that the sheet gets no save callback.
    return RunSiteWizardSaving(site, templ, mode, resPos, sqlPos, listTableSql, listItemSql, presetSheetId,
                               presetItemId, {}, nullptr);
}

// Answers 1 only when the sheet ends with OK; refused arguments, a cancelled wizard and an
// exception all give 0.
int COvSpiderWindows::RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode,
                                          int resPos, int sqlPos, const wchar_t* listTableSql,
                                          const wchar_t* listItemSql, int presetSheetId, int presetItemId,
                                          const std::function<int(CString& error)>& save, CString* error) {
    (void)error;  // a refusal is said in the wizard, which stays open
    // Modes run from 0 to SITEWIZ_BBSTEMPL, and only that last one needs a template: a null templ
    // passes in mode 0, while mode -1 is refused with any arguments.
    if (!site || (mode == SpiderRuleCfg::SITEWIZ_BBSTEMPL && !templ) || mode < 0 ||
        mode > SpiderRuleCfg::SITEWIZ_BBSTEMPL)
        return 0;
    try {
        SpiderRuleCfg::CWebSiteWizardSheet sheet(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        // The sheet must have its members before DoModal, which returns only when the wizard is
        // closed. Null SQL texts become empty strings here.
        sheet.m_pSpiderSite = site;
        sheet.m_pBBSTempl = templ;
        sheet.m_nWizardMode = mode;
        sheet.m_nResPosition = resPos;
        sheet.m_nSqlExePos = sqlPos;
        sheet.m_strListTableSQL = listTableSql ? listTableSql : L"";
        sheet.m_strListItemSQL = listItemSql ? listItemSql : L"";
        sheet.m_nPresetSheetID = presetSheetId;
        sheet.m_nPresetItemID = presetItemId;
        sheet.m_save = save;
        return sheet.DoModal() == IDOK ? 1 : 0;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Spider windows: the site wizard failed: %S", error.what());
    }
    return 0;
}

int COvSpiderWindows::SelectForumBoards(COXRecordSet* rows) {
    try {
        SpiderRuleCfg::CSelectBBSForumDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, rows);
        return dialog.DoModal() == IDOK ? 1 : 0;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Spider windows: the board picker failed: %S", error.what());
    }
    return 0;
}

int COvSpiderWindows::RunExtractTestDialog() {
    try {
        SpiderRuleCfg::CTestExtractValueDlg dialog(nullptr);
        // This dialog is run with ShowModal and so is compared with wxID_OK, which has another
        // value than the IDOK that the DoModal calls above answer.
        return dialog.ShowModal() == wxID_OK ? 1 : 0;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Spider windows: the extraction test failed: %S", error.what());
    }
    return 0;
}

int RegisterSpiderWindows(IOXWinApp* app) {
    if (!app || !wxTheApp)
        return 0;
    app->RegisterInterface(L"GUID_OVSPIDERWINDOWS", &g_windows);
    InstallOpener(&g_opener);
    g_registered = true;
    return 1;
}

void UnregisterSpiderWindows(IOXWinApp* app) {
    if (!g_registered)
        return;
    // Cleared first, so a second call returns at once. A null app skips the interface but still
    // takes the opener out.
    g_registered = false;
    // The name is cleared only while it still leads to this object; a later registration by
    // someone else stays.
    if (app && app->QueryInterface(L"GUID_OVSPIDERWINDOWS") == &g_windows)
        app->RegisterInterface(L"GUID_OVSPIDERWINDOWS", nullptr);
    // InstallOpener can only swap, so the current opener is learned by taking it out, and a
    // foreign one is put back.
    IOpener* previous = InstallOpener(nullptr);
    if (previous != &g_opener)
        InstallOpener(previous);  // a test's opener stays
}

}  // namespace SpiderUi
