// The start layout of the shipped configuration under the wx host, with the program's seven core
// modules: the site page is the first tab of the main frame (site grid above, task panel, URL log
// and download log below) and the navigation tree is docked on its left with 采集站点 and 采集日志.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <wx/aui/auibook.h>
#include <wx/dataview.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"
#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/WxTestSupport.h"

namespace {

// The program's core modules in its order, and main frame 128 after the framework's start-up.
class LayoutApp : public COXAppBase {
public:
    LayoutApp() {
        m_bCheckSameInstance = 0;
        for (const wchar_t* module : {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvAppGuiMod",
                                      L"OvDatXchMod", L"OvSpiderMod", L"OvSpiderSvr"})
            m_moduleList.Add(module);
    }
    int InitInstance() override {
        if (!COXAppBase::InitInstance())
            return 0;
        return CreateMDIMainFrame(128);
    }
};

// The windows of class T under window, depth first.
template <class T>
void Collect(wxWindow* window, std::vector<T*>& out) {
    if (auto* found = dynamic_cast<T*>(window))
        out.push_back(found);
    for (wxWindow* child : window->GetChildren())
        Collect(child, out);
}

class StartLayoutTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        if (IsSkipped())
            return;
        ResetServiceCaches();
        namespace fs = std::filesystem;
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        const fs::path bin(modules);
        for (const char* file :
             {"OvAppDBAMod.so", "OvComClient.so", "OvComServer.so", "OvAppGuiMod.so", "OvDatXchMod.so",
              "OvSpiderMod.so", "OvSpiderSvr.so", "OvIceComMod.so", "res"})
            fs::create_symlink(bin / file, m_folder.path() / file);
        // What a first start leaves: the configuration from the shipped scripts, admin's password set
        // (as its MD5 text) and the language files under the program's name.
        const std::string name = COXAppBase().GetAppFileName().ToUtf8().GetString();
        fs::create_directories(m_folder.path() / "config");
        fs::create_directories(m_folder.path() / "applan");
        const fs::path db = m_folder.path() / "config" / (name + ".dll");
        CString error;
        ASSERT_EQ(COXConfigSeeder::EnsureConfigDatabase(
                      CString::FromUtf8(db.string().c_str()).GetString(),
                      CString::FromUtf8((bin / "config" / "cfgdb").string().c_str()).GetString(), &error),
                  1)
            << error.ToUtf8().GetString();
        sqlite3* config = nullptr;
        ASSERT_EQ(sqlite3_open(db.string().c_str(), &config), SQLITE_OK);
        const std::string hash =
            DataEncrypt::COXDataEncrypt::EncryptStringByMd5(L"layout-test-1").ToUtf8().GetString();
        ASSERT_EQ(sqlite3_exec(config, ("UPDATE SYSUSER SET LOGONPSWD='" + hash + "' WHERE USERID=1").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(config);
        for (const char* language : {"chs", "enu"})
            fs::copy_file(fs::path(ORVO_SOURCE_DIR) / "config" / "applan" /
                              (std::string("OrvoSpider_") + language + ".ini"),
                          m_folder.path() / "applan" / (name + "_" + language + ".ini"));
    }
    void TearDown() override {
        if (m_app) {
            if (HWND handle = m_app->GetMainWindow()) {
                if (auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(handle))) {
                    frame->CloseFrame();
                    PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
                }
            }
            PumpPending();
            if (m_started)
                COXWinApp::StopAppObject(*m_app);
            m_app.reset();
        }
        ResetServiceCaches();
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    COXWxGuiHost m_host;
    std::unique_ptr<LayoutApp> m_app;
    bool m_started = false;
};

TEST_F(StartLayoutTest, TheSitePageIsTheFirstTabAndTheTreeIsDockedOnTheLeft) {
    m_app = std::make_unique<LayoutApp>();
    m_started = COXWinApp::StartAppObject(*m_app, m_host) != 0;
    ASSERT_TRUE(m_started);
    auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(m_app->GetMainWindow()));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsStarted(); }));

    // The first tab: the site page, with the site grid and the three gathering panels.
    wxAuiNotebook* book = frame->GetNotebook();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return book->GetPageCount() >= 1; }));
    EXPECT_EQ(FromWx(book->GetPageText(0)), L"采集站点");
    auto* child = dynamic_cast<COXChildFrame*>(book->GetPage(0));
    ASSERT_NE(child, nullptr);
    std::vector<wxGrid*> grids;
    ASSERT_TRUE(PumpUntil([&] {
        grids.clear();
        Collect(child, grids);
        return !grids.empty();
    }));
    EXPECT_EQ(grids.size(), 1u);
    // The task panel and the URL log are lists; the download log is a data view with progress bars.
    std::vector<wxListCtrl*> lists;
    Collect(child, lists);
    EXPECT_EQ(lists.size(), 2u);
    std::vector<wxDataViewCtrl*> views;
    Collect(child, views);
    EXPECT_EQ(views.size(), 1u);

    // The left pane: the navigation tree with the two gathering nodes.
    wxTreeCtrl* tree = nullptr;
    wxAuiPaneInfoArray& panes = frame->GetDockManager().GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        if (pane.dock_direction != wxAUI_DOCK_LEFT || !pane.window)
            continue;
        std::vector<wxTreeCtrl*> trees;
        Collect(pane.window, trees);
        if (!trees.empty())
            tree = trees.front();
    }
    ASSERT_NE(tree, nullptr);
    std::vector<CString> roots;
    ASSERT_TRUE(PumpUntil([&] {
        roots.clear();
        wxTreeItemId root = tree->GetRootItem();
        if (!root.IsOk())
            return false;
        if (!tree->HasFlag(wxTR_HIDE_ROOT))
            roots.push_back(FromWx(tree->GetItemText(root)));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
             item = tree->GetNextChild(root, cookie))
            roots.push_back(FromWx(tree->GetItemText(item)));
        return roots.size() >= 2;
    }));
    EXPECT_NE(std::find(roots.begin(), roots.end(), CString(L"采集站点")), roots.end());
    EXPECT_NE(std::find(roots.begin(), roots.end(), CString(L"采集日志")), roots.end());

    // A second load of the app cells docks no second tree and opens no second site page.
    m_app->SetAppRunTimeParam(L"APPDBCONNSTATUS", L"1");
    frame->GetHandler()->ActInvoke(L"ReloadAllAppCells", L"");
    PumpPending();
    EXPECT_EQ(book->GetPageCount(), 1u);
    int trees = 0;
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        std::vector<wxTreeCtrl*> found;
        if (pane.window)
            Collect(pane.window, found);
        trees += static_cast<int>(found.size());
    }
    EXPECT_EQ(trees, 1);
}

}  // namespace
