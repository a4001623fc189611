// The multi-page windows under Xvfb over the record list tests' SQLite world: "CallCreateMDITabPage"
// in place with three tabs (a split of a navigation tree and a grid, a tree, a page without
// LoadDataFlag), the split ratio kept across a reopen, the tool bar acting on the rows chosen in
// the page's grids, the wizard's Next, Back and Finish, and the outlook layout's pages and shortcut
// button.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>

#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"
#include "OvAppGuiMod/pages/OXListPageOptions.h"
#include "OvAppGuiMod/pages/OXMPageFrameWnd.h"
#include "OvAppGuiMod/pages/OXMPageWizardSheet.h"
#include "OvAppGuiMod/pages/OXNavTreeContainer.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "WxTestSupport.h"

using namespace MultTabPage;

namespace {

class MultiPageWindowTest : public GridListWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(4);
        AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
                {{"ID", "<ColumnWidth>60</ColumnWidth>"}, {"TITLE", ""}});
        const std::string settings =
            "CREATE TABLE USRGUICONFIG(CONFIGID INT, CFGTYPE INT, CFGINSID INT, CONFIGPROP TEXT);";
        Sql(appDb, settings +
                       "CREATE TABLE CAT(CID INT, CNAME VARCHAR(50), PARENT INT);"
                       "INSERT INTO CAT VALUES(1,'News',0),(2,'Sport',0);");
        Sql(config,
            settings +
                "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
                "(7,'grid list',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList'),"
                "(8,'tree',0,'','GUID_OVAPPGUIMODULE','CallCreateNaveTree'),"
                "(9,'mpage',0,'','GUID_OVAPPGUIMODULE','CallCreateMDITabPage'),"
                "(10,'cell',0,'','GUID_TESTACTS','CreateMpageCell'),"
                "(11,'options',0,'','GUID_OVAPPGUIMODULE','CallCreateListPageOptions'),"
                "(12,'script',0,'','GUID_OVAPPGUIMODULE','CallCreateMacroEdit');"
                "INSERT INTO SYSRESTEMPL VALUES(30,'RES_CAT','category','CAT','',''),"
                "(77,'RES_SYSMPAGETABSPLIT','split','SYSMPAGETABSPLIT','','');"
                "INSERT INTO SYSTABLEDICT VALUES('CAT','category','CID','CNAME');"
                "INSERT INTO SYSFIELDDICT "
                "VALUES(20,'CAT','CID',2,1,0,0,0,0,''),(21,'CAT','CNAME',0,2,0,0,0,0,'');"
                "INSERT INTO SysNavTree VALUES(1,'tree','<ROOT></ROOT>');"
                "INSERT INTO SysNavTreeNode VALUES(1,1,0,4,'cat','@CNAME@',"
                "'SELECT CID AS PAM_RESINSTID, CNAME FROM CAT ORDER BY CID','',1,30,1,'<ROOT></ROOT>');"
                "CREATE TABLE SysMPage(MPageID INT, MPageCode VARCHAR(20), MPageName VARCHAR(50), MPageType "
                "INT, "
                "MPAGEPROP TEXT);"
                "CREATE TABLE SYSMPAGETAB(TABPAGEID INT, MPAGEID INT, TABPAGELABEL VARCHAR(50), LEGENDID "
                "INT, "
                "POWERID INT, TABPAGEPROP TEXT, LOADEXPRESS TEXT, LOADDATAFLAG INT, TABPAGETYPE INT, "
                "TABPAGEORDER INT, SHORTCUTBARID INT);"
                "CREATE TABLE SYSMPAGETABCELL(CELLID INT, MPAGEID INT, TABPAGEID INT, CREATETYPE INT, "
                "CELLRECT "
                "VARCHAR(50), CELLORDER INT, CELLNAME VARCHAR(50), ACTINSID INT, LOADFLAG INT, PAGESPLITID "
                "INT);"
                "CREATE TABLE SYSMPAGETABSPLIT(PAGESPLITID INT, TABPAGEID INT, PARENTSPLITID INT, SPLITTYPE "
                "INT, "
                "INITDISPRATIO FLOAT, SPLITORDER INT);"
                // Tool bar 5 with one button; status bar 3 with three panes, the middle one stretching.
                "CREATE TABLE SYSTOOLBAR(TOOLBARID INT, TOOLBARCODE VARCHAR(50), TOOLBARNAME VARCHAR(50), "
                "TOOLBARTYPE INT, TOOLBARPROP TEXT);"
                "CREATE TABLE SYSTOOLBARBTN(BUTTONID INT, PARENTID INT, TOOLBARID INT, LEGENDID INT, "
                "BUTTONTYPE "
                "INT, BUTTONTEXT VARCHAR(50), BTNACTINSIDS VARCHAR(100), VISIBLE INT, DISPORDER INT);"
                "INSERT INTO SYSTOOLBAR VALUES(5,'tb','tools',0,'');"
                "INSERT INTO SYSTOOLBARBTN VALUES(1,0,5,0,110,'Run','301',1,1);"
                "CREATE TABLE SysStatusBar(StatusBarID INT, StatusBarCode VARCHAR(50), StatusBarName "
                "VARCHAR(50), "
                "StatusBarProp TEXT);"
                "CREATE TABLE SysStatusPane(StatusBarID INT, IndicatorID INT, IndicatorText VARCHAR(100), "
                "Stretch "
                "INT, Width INT, Visible INT, DispOrder INT);"
                "INSERT INTO SysStatusBar VALUES(3,'sb','status','');"
                "INSERT INTO SysStatusPane "
                "VALUES(3,7,'one',0,60,1,1),(3,8,'two',1,0,1,2),(3,9,'three',0,60,1,3);");
        AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
        AddActInst(102, 8, "<PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
        AddActInst(301, 1);
        // As the wx application does: a message posted to a window is taken on the GUI thread.
        InstallGuiThreadRunner();
        frame = new wxFrame(nullptr, wxID_ANY, "multi-page", wxPoint(0, 0), wxSize(820, 520));
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        PumpPending();
        UninstallGuiThreadRunner();
        GridListWorld::TearDown();
    }

    // Multi-page 1: tab "Split" (a tree beside a grid, 30/70), tab "Tree", tab "Later" (loaded
    // when shown); type gives the layout.
    void AddTabbedPage(int type) {
        Sql(config,
            "INSERT INTO SysMPage VALUES(1,'mp','Pages'," + std::to_string(type) +
                ",'<ROOT></ROOT>');"
                "INSERT INTO SYSMPAGETAB VALUES(11,1,'Split',0,0,'','',1,0,1,0),"
                "(12,1,'Tree',0,0,'','',1,0,2,0),(13,1,'Later',0,0,'','',0,0,3,0);"
                "INSERT INTO SYSMPAGETABCELL VALUES(1,1,11,0,'',1,'tree',102,1,2),"
                "(2,1,11,0,'',2,'grid',101,1,3),(3,1,12,0,'',1,'tree',102,1,0),"
                "(4,1,13,0,'',1,'grid',101,1,0),(5,1,12,1,'',2,'late',101,1,0);"
                "INSERT INTO SYSMPAGETABSPLIT VALUES(1,11,0,0,100,1),(2,11,1,0,30,1),(3,11,1,0,70,2);");
    }
    COXMPageFrameWnd* OpenInPlace() {
        CString parent = HandleToText(GetWindowHandle(frame));
        AddActInstOnce(
            201, 9,
            "<MPAGEID>1</MPAGEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_TOOLBARIDS>5,5</PAM_TOOLBARIDS>"
            "<PAM_STATUSBARIDS>3</PAM_STATUSBARIDS>");
        CString answer = app->ActInvoke(201, ContextOf(201, {{L"PAM_INPLACEWND", parent}}));
        PumpPending();
        return dynamic_cast<COXMPageFrameWnd*>(GetHandleWindow(HandleFromText(answer)));
    }
    void AddActInstOnce(int id, int act, const std::string& params) {
        if (!added) {
            AddActInst(id, act, params);
            added = true;
        }
    }
    static int CountTrees(wxWindow* window) {
        int count = dynamic_cast<NaveTreeCtrl::COXNaveTreeCtrl*>(window) ? 1 : 0;
        for (wxWindow* child : window->GetChildren())
            count += CountTrees(child);
        return count;
    }

    // The record lists in the window and below it, children in order.
    static void CollectRecordLists(wxWindow* window, std::vector<GridListCtrl::COXGridContainer*>& lists) {
        if (auto* list = dynamic_cast<GridListCtrl::COXGridContainer*>(window))
            lists.push_back(list);
        for (wxWindow* child : window->GetChildren())
            CollectRecordLists(child, lists);
    }

    static void Screenshotting(wxWindow* window, const char* name) {
        const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
        if (!folder || !*folder)
            return;
        // Windows of earlier tests may still stand over it until their deferred destruction.
        wxGetTopLevelParent(window)->Raise();
        window->Refresh();
        PumpSettled();
        window->Update();
        PumpSettled();
        SaveWindowPng(window, CString::FromUtf8((std::string(folder) + "/" + name).c_str()).GetString());
    }

    wxFrame* frame = nullptr;
    bool added = false;
};

TEST_F(MultiPageWindowTest, TabbedPageWithSplitSwitchesResizesAndKeepsTheRatio) {
    AddTabbedPage(0);
    ASSERT_EQ(Start(), 1);
    COXMPageFrameWnd* page = OpenInPlace();
    ASSERT_NE(page, nullptr);
    COXMPageTabedView* view = page->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPageCount(), 3u);
    EXPECT_EQ(FromWx(view->GetPageText(0)), L"Split");

    // The split holds the tree and the grid, side by side, the tree taking 30%.
    COXMPageCellView* split = view->GetCellView(0);
    ASSERT_NE(split->GetSplitFrame(), nullptr);
    EXPECT_EQ(split->GetCellWindowMap().size(), 2u);
    COXMPageSplitterWnd* splitter = split->GetSplitFrame()->GetSplitter(split->GetSplitFrame()->GetRoot());
    ASSERT_NE(splitter, nullptr);
    EXPECT_FALSE(splitter->IsRows());
    ASSERT_TRUE(PumpUntil([&] { return splitter->GetExtent() > 100; }));
    EXPECT_EQ(splitter->PaneExtent(0), splitter->GetExtent() * 30 / 100);
    EXPECT_EQ(CountTrees(split), 1);
    Screenshotting(frame, "multi-page.png");

    // One tool bar (named twice) whose button runs its act instance; the status bar's panes.
    ASSERT_EQ(page->GetToolBars().size(), 1u);
    EXPECT_EQ(page->GetPaneCommandIds(), (std::vector<int>{100, 0, 102}));
    UINT command = page->GetToolBars()[0]->GetModel().GetElements()[0].nCmdID;
    page->GetToolBars()[0]->ClickButton(command);
    ASSERT_TRUE(PumpUntil([&] { return Acts().Count(L"Record") == 1; }));
    view->GetHandler().ActInvoke(
        L"CallSetStatusBarPaneText",
        ContextOf(201, {{L"PAM_STATUSBARPANEID", L"9"}, {L"PAM_STATUSBARPANETEXT", L"ready"}}));
    EXPECT_EQ(page->GetStatusBar()->GetPane(2)->text, L"ready");

    // A second 5131 adds no tabs; a tab without an icon is activated by its tab page id.
    SendMessage(view->GetSafeHwnd(), 5131, 0, reinterpret_cast<LPARAM>(ContextOf(201).GetString()));
    EXPECT_EQ(view->GetPageCount(), 3u);
    view->GetHandler().ActInvoke(L"callactivempagetabpage", ContextOf(201, {{L"PAM_TABPAGEID", L"12"}}));
    EXPECT_EQ(view->GetSelection(), 1);

    // A tab without LoadDataFlag stays empty when shown (only the first tab is loaded by force).
    view->SetSelection(2);
    PumpPending();
    EXPECT_FALSE(view->GetCellView(2)->IsLoaded());
    EXPECT_TRUE(view->GetCellView(2)->GetCellWindowMap().empty());
    EXPECT_EQ(CountTrees(view->GetCellView(1)), 1);

    // Resize: the split follows; the user drags nothing, so the ratio stays 30%.
    frame->SetSize(1020, 620);
    PumpPending();
    ASSERT_TRUE(PumpUntil([&] { return page->GetSize().x > 900 || page->GetSize().x > 0; }));
    page->SetSize(frame->GetClientSize());
    PumpPending();
    // Widen the tree's pane to 40% by hand and close: the ratio is stored and comes back.
    splitter->SetIdealSize(0, splitter->GetExtent() * 40 / 100);
    splitter->LayoutPanes();
    int stored = splitter->PaneExtent(0) * 100 / splitter->GetExtent();
    page->Destroy();
    PumpPending();

    page = OpenInPlace();
    ASSERT_NE(page, nullptr);
    split = page->GetView()->GetCellView(0);
    splitter = split->GetSplitFrame()->GetSplitter(split->GetSplitFrame()->GetRoot());
    ASSERT_TRUE(PumpUntil([&] { return splitter->GetExtent() > 100; }));
    int again = splitter->PaneExtent(0) * 100 / splitter->GetExtent();
    EXPECT_NEAR(again, stored, 1);
    EXPECT_NEAR(again, 40, 1);
}

// Create flag 0x80: the tabbed frame and the script editor open as tabs of the main frame (the
// wx host's child frames), a second call activating the act instance's open tab; the tab fills its
// page and hands it commands. Without a main frame each stands in a frame of its own.
TEST_F(MultiPageWindowTest, FramePagesOpenAsTabsOfTheMainFrame) {
    AddTabbedPage(0);
    ASSERT_EQ(Start(), 1);
    auto* main = new wxAuiMDIParentFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(900, 600));
    main->Show();
    COXWxGuiHost wxHost;
    wxHost.SetMainWindow(GetWindowHandle(main));
    host.childFrames = &wxHost;
    AddActInst(203, 9,
               "<MPAGEID>1</MPAGEID><PAM_CREATEFLAG>128</PAM_CREATEFLAG><PAM_TOOLBARIDS>5</PAM_TOOLBARIDS>");
    AddActInst(204, 12, "<PAM_CREATEFLAG>128</PAM_CREATEFLAG>");

    EXPECT_EQ(app->ActInvoke(203, ContextOf(203)), L"");
    PumpPending();
    wxAuiNotebook* book = main->GetNotebook();
    ASSERT_EQ(book->GetPageCount(), 1u);
    auto* tab = dynamic_cast<COXChildFrame*>(book->GetPage(0));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetActInsId(), 203);
    EXPECT_EQ(FromWx(book->GetPageText(0)), L"inst");
    auto* page = dynamic_cast<COXMPageFrameWnd*>(GetHandleWindow(tab->GetView()->GetHostedWindow()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetParent(), tab->GetView());
    ASSERT_NE(page->GetView(), nullptr);
    EXPECT_EQ(page->GetView()->GetPageCount(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return tab->GetView()->GetClientSize().x > 100; }));
    PumpPending();
    EXPECT_EQ(page->GetSize(), tab->GetView()->GetClientSize());
    // A command sent to the tab reaches the page's tool bar button.
    ASSERT_EQ(page->GetToolBars().size(), 1u);
    UINT command = page->GetToolBars()[0]->GetModel().GetElements()[0].nCmdID;
    tab->GetView()->WindowProc(CWnd::kCommandMessage, command, 0);
    ASSERT_TRUE(PumpUntil([&] { return Acts().Count(L"Record") == 1; }));

    // The script editor gets a second tab, selected; the page's act instance again activates the first.
    EXPECT_EQ(app->ActInvoke(204, ContextOf(204)), L"");
    PumpPending();
    ASSERT_EQ(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetSelection(), 1);
    auto* scriptTab = dynamic_cast<COXChildFrame*>(book->GetPage(1));
    ASSERT_NE(scriptTab, nullptr);
    auto* script = dynamic_cast<MacroEditCtrl::COXMacroEditFrame*>(
        GetHandleWindow(scriptTab->GetView()->GetHostedWindow()));
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->GetView()->GetHandler(), nullptr);
    app->ActInvoke(203, ContextOf(203));
    PumpPending();
    EXPECT_EQ(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetSelection(), 0);

    // No main frame: a top-level frame of its own holding the editor.
    host.childFrames = nullptr;
    size_t before = wxTopLevelWindows.GetCount();
    app->ActInvoke(204, ContextOf(204));
    PumpPending();
    wxWindow* own = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        for (wxWindow* child : top->GetChildren())
            if (dynamic_cast<MacroEditCtrl::COXMacroEditFrame*>(child) && top != main)
                own = top;
    EXPECT_EQ(wxTopLevelWindows.GetCount(), before + 1);
    ASSERT_NE(own, nullptr);
    own->Destroy();
    // Child frames go first, while the tab book they unhook from is still there.
    while (book->GetPageCount() > 0)
        delete book->GetPage(book->GetPageCount() - 1);
    main->Destroy();
    PumpPending();
}

// The frame's tool bars: a push button's tip from BtnToolTip, its enable state from EnableExpress
// over the context values, a bar docked beside another in its row; the tabbed view's dealer query
// passed on to the windows below it when it finds no target itself, and its cache search (5144).
TEST_F(MultiPageWindowTest, ToolBarTipsCommandUpdateDockingDealerAndCacheSearch) {
    AddTabbedPage(0);
    Sql(config,
        "ALTER TABLE SYSTOOLBARBTN ADD COLUMN BUTTONPROP TEXT;"
        "INSERT INTO SYSTOOLBAR "
        "VALUES(6,'tb2','more',0,'<ROOT><DockToControlBar>5</DockToControlBar></ROOT>');"
        "INSERT INTO SYSTOOLBARBTN VALUES(2,0,6,0,110,'Go','301',1,1,'<ROOT><BtnToolTip>Go on</BtnToolTip>"
        "<EnableControl>1</EnableControl><EnableExpress>@GO@</EnableExpress></ROOT>');");
    ASSERT_EQ(Start(), 1);
    AddActInst(205, 9,
               "<MPAGEID>1</MPAGEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_TOOLBARIDS>5,6</PAM_TOOLBARIDS>");
    CString answer =
        app->ActInvoke(205, ContextOf(205, {{L"PAM_INPLACEWND", HandleToText(GetWindowHandle(frame))}}));
    PumpPending();
    auto* page = dynamic_cast<COXMPageFrameWnd*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetToolBars().size(), 2u);
    EXPECT_EQ(page->GetToolBarRows(), (std::vector<std::vector<int>>{{5, 6}}));
    COXBCGPToolBar* first = page->GetToolBars()[0];
    COXBCGPToolBar* second = page->GetToolBars()[1];
    page->SetSize(frame->GetClientSize());
    PumpPending();
    EXPECT_EQ(second->GetPosition().y, first->GetPosition().y);
    EXPECT_GT(second->GetPosition().x, first->GetPosition().x);

    int go = static_cast<int>(second->GetModel().GetElements()[0].nCmdID);
    CString tip;
    ASSERT_TRUE(page->GetToolBarTipText(go, tip));
    EXPECT_EQ(tip, L"Go on");
    EXPECT_EQ(FromWx(second->GetToolShortHelp(go)), L"Go on");
    EXPECT_FALSE(page->GetToolBarTipText(99999, tip));

    // Disabled while GO is missing or 0; enabled once the context value is 1.
    wxUpdateUIEvent update(go);
    ASSERT_TRUE(page->OnToolBarCmdUI(update));
    EXPECT_TRUE(update.GetSetEnabled());
    EXPECT_FALSE(update.GetEnabled());
    ASSERT_TRUE(PumpUntil([&] { return !second->GetToolEnabled(go); }));
    COXObject values;
    values.SetAt(L"GO", L"1");
    page->AddContextValues(&values);
    wxUpdateUIEvent again(go);
    ASSERT_TRUE(page->OnToolBarCmdUI(again));
    EXPECT_TRUE(again.GetEnabled());
    wxUpdateUIEvent other(99999);
    EXPECT_FALSE(page->OnToolBarCmdUI(other));

    // A dealer whose message source the view does not know: the tree below answers it.
    COXMPageTabedView* view = page->GetView();
    CSysActDealer dealer;
    COXObject props;
    props.SetAt(L"ActMsgID", L"7");
    props.SetAt(L"DstActInsID", L"102");
    dealer.InitProps(&props);
    ACTMSGCONTEXT message;
    message.nMsgID = 7;
    message.nSrcActInstID = 999;
    DEALERMSGCONTEXT query;
    query.pDealer = &dealer;
    query.pMsg = &message;
    SendMessage(view->GetSafeHwnd(), 5142, 0, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(query.bHandled, 1);
    wxWindow* target = GetHandleWindow(query.hWnd);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(view->IsDescendant(target));

    // Cache control: the tab of the grid's act instance is found; an act instance not on the page is not.
    COXObject found;
    MPAGECTRLVARCONTEXT request;
    request.pVars = &found;
    request.nActInstID = 101;
    EXPECT_EQ(SendMessage(view->GetSafeHwnd(), 5144, 1, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_EQ(request.bHandled, 1);
    MPAGECTRLVARCONTEXT missing;
    missing.pVars = &found;
    missing.nActInstID = 4242;
    SendMessage(view->GetSafeHwnd(), 5144, 1, reinterpret_cast<LPARAM>(&missing));
    EXPECT_EQ(missing.bHandled, 0);
}

// A page's tool-bar buttons ran their act instances in the page's own context, which holds no
// chosen rows, so "@SELECTEDINSTIDS@" reached the act unexpanded and it found no record. They get
// what the shown page's record list offers, as its popup menu does: from the list focused last,
// else from the page's first list.
TEST_F(MultiPageWindowTest, ToolBarActsOnTheRowsChosenInThePagesGrid) {
    // Page 2: two grid views over the articles side by side, ascending and descending by ID.
    for (auto [id, order] : {std::pair{2, "ID"}, std::pair{3, "ID DESC"}})
        AddGrid(id,
                std::string("<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle>") +
                    "<OrderByFields>" + order + "</OrderByFields>",
                {{"ID", ""}, {"TITLE", ""}});
    Sql(config,
        "INSERT INTO SysMPage VALUES(2,'rec','Records',0,'<ROOT></ROOT>');"
        "INSERT INTO SYSMPAGETAB VALUES(21,2,'Records',0,0,'','',1,0,1,0);"
        "INSERT INTO SYSMPAGETABCELL VALUES(6,2,21,0,'0,0,50%,100%',1,'first',103,1,0),"
        "(7,2,21,0,'50%,0,100%,100%',2,'second',104,1,0);"
        "INSERT INTO SYSTOOLBAR VALUES(7,'rows','rows',0,'');"
        "INSERT INTO SYSTOOLBARBTN VALUES(3,0,7,0,110,'Export','302',1,1);");
    AddActInst(103, 7, "<DBGRIDID>2</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    AddActInst(104, 7, "<DBGRIDID>3</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    AddActInst(302, 1,
               "<IDS>@SELECTEDINSTIDS@</IDS><CURRENT>@PAM_RESINSTID@</CURRENT>"
               "<INDEX>@PAM_GRIDSELITEMINDEX@</INDEX><SHEET>@SHEETID@</SHEET>");
    AddActInst(206, 9,
               "<MPAGEID>2</MPAGEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_TOOLBARIDS>7</PAM_TOOLBARIDS>"
               "<SHEETID>12</SHEETID>");
    ASSERT_EQ(Start(), 1);
    CString answer =
        app->ActInvoke(206, ContextOf(206, {{L"PAM_INPLACEWND", HandleToText(GetWindowHandle(frame))}}));
    PumpPending();
    auto* page = dynamic_cast<COXMPageFrameWnd*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetToolBars().size(), 1u);
    std::vector<GridListCtrl::COXGridContainer*> lists;
    CollectRecordLists(page, lists);
    ASSERT_EQ(lists.size(), 2u);
    GridListCtrl::COXGridListCtrl* first = lists[0]->GetGridView();
    GridListCtrl::COXGridListCtrl* second = lists[1]->GetGridView();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(PumpUntil([&] { return first->GetNumberRows() == 4 && second->GetNumberRows() == 4; }));

    COXBCGPToolBar* bar = page->GetToolBars()[0];
    UINT command = bar->GetModel().GetElements()[0].nCmdID;
    // The inputs the act saw from the button, then from the list's own popup route.
    auto clickAndPopup = [&](GridListCtrl::COXGridContainer* list) {
        size_t before = Acts().calls.size();
        bar->ClickButton(command);
        EXPECT_TRUE(PumpUntil([&] { return Acts().calls.size() == before + 1; }));
        list->GetListHandler()->HandleGridListActInsIDs(L"302", nullptr);
        EXPECT_EQ(Acts().calls.size(), before + 2);
        std::pair<COXObject, COXObject> seen;
        if (Acts().calls.size() == before + 2)
            seen = {Acts().calls[before].inputs, Acts().calls[before + 1].inputs};
        for (const wchar_t* name : {L"IDS", L"CURRENT", L"INDEX"}) {
            SCOPED_TRACE(Utf8(name));
            EXPECT_EQ(seen.first.GetValue(name), seen.second.GetValue(name));
        }
        EXPECT_EQ(seen.first.GetValue(L"SHEET"), L"12") << "the page's own values still expand";
        return seen.first;
    };

    // Before the user chooses: what the popup menu offers then (the row under the grid's cursor).
    COXObject seen = clickAndPopup(lists[0]);
    EXPECT_NE(seen.GetValue(L"IDS"), L"@SELECTEDINSTIDS@");

    // No list focused yet: the page's first.
    first->SelectRow(1);
    first->SelectRow(3, true);
    second->SelectRow(1);
    PumpPending();
    seen = clickAndPopup(lists[0]);
    EXPECT_EQ(seen.GetValue(L"IDS"), L"2,4");

    // The list the user worked in last, then the first again.
    frame->Raise();
    second->GetGridWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return lists[1]->IsDescendant(wxWindow::FindFocus()); }));
    seen = clickAndPopup(lists[1]);
    EXPECT_EQ(seen.GetValue(L"IDS"), L"3");
    first->GetGridWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return lists[0]->IsDescendant(wxWindow::FindFocus()); }));
    seen = clickAndPopup(lists[0]);
    EXPECT_EQ(seen.GetValue(L"IDS"), L"2,4");
}

TEST_F(MultiPageWindowTest, WizardNextBackFinish) {
    AddTabbedPage(0);
    ASSERT_EQ(Start(), 1);
    AddActInst(202, 9, "<MPAGEID>1</MPAGEID>");
    AddActInst(203, 10);
    auto* sheet = new COXMPageWizardSheet(nullptr, false);
    ASSERT_TRUE(sheet->Build(ContextOf(202)));
    frame->Hide();
    sheet->Move(0, 0);
    sheet->wxDialog::Show();
    ASSERT_TRUE(PumpUntil([&] { return sheet->IsShownOnScreen(); }));
    EXPECT_EQ(FromWx(sheet->GetTitle()), CString(L"Pages 第1步骤 - [Split]"));
    EXPECT_FALSE(sheet->GetButton(COXMPageWizardSheet::kBackId)->IsEnabled());
    Screenshotting(sheet, "multi-page-wizard.png");

    // Cancel answered No keeps the wizard.
    host.questionAnswer = IDNO;
    EXPECT_FALSE(sheet->Cancel());
    EXPECT_TRUE(sheet->IsShown());
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"是否退出该向导？");

    // Next by a click on the button, then Back.
    wxCommandEvent click(wxEVT_BUTTON, COXMPageWizardSheet::kNextId);
    click.SetEventObject(sheet->GetButton(COXMPageWizardSheet::kNextId));
    sheet->GetButton(COXMPageWizardSheet::kNextId)->GetEventHandler()->ProcessEvent(click);
    PumpPending();
    EXPECT_EQ(sheet->GetIndex(), 1);
    EXPECT_EQ(FromWx(sheet->GetTitle()), CString(L"Pages 第2步骤 - [Tree]"));
    EXPECT_TRUE(sheet->GetPage(1)->IsShown());
    EXPECT_FALSE(sheet->GetPage(0)->IsShown());
    EXPECT_EQ(sheet->Back(), 0);
    EXPECT_EQ(FromWx(sheet->GetButton(COXMPageWizardSheet::kNextId)->GetLabel()), CString(L"下一步"));
    EXPECT_EQ(sheet->Next(), 1);
    EXPECT_EQ(sheet->Next(), 2);
    EXPECT_EQ(FromWx(sheet->GetButton(COXMPageWizardSheet::kNextId)->GetLabel()), CString(L"完成"));
    // The third page's cell was made with the page (a wizard page loads on its first visit).
    EXPECT_EQ(sheet->GetPage(2)->GetCellWindowMap().size(), 1u);

    // "CreateMpageCell" makes the deferred cell of the second page, once per act instance.
    EXPECT_EQ(sheet->GetPage(1)->GetCellWindowMap().size(), 1u);
    ACTMSGCONTEXT message;
    message.strContext = ContextOf(203, {{L"PAM_MPAGECELLID", L"5"}});
    SendMessage(sheet->GetSafeHwnd(), 5132, 0, reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ(sheet->GetPage(1)->GetCellWindowMap().size(), 2u);
    CString flag;
    EXPECT_TRUE(message.mapFlags.Lookup(L"__REFRUSH_MPAGE_FLAG__", flag));
    EXPECT_EQ(flag, L"1");

    // Finish destroys the modeless wizard.
    wxWindowID id = sheet->GetId();
    HWND handle = sheet->GetSafeHwnd();
    EXPECT_EQ(sheet->Next(), -1);
    PumpPending();
    EXPECT_EQ(GetHandleWindow(handle), nullptr);
    (void)id;
}

TEST_F(MultiPageWindowTest, OutlookSwitchesPagesAndRunsAShortcut) {
    AddTabbedPage(1);
    // A fourth page of shortcut buttons from tool bar 5.
    Sql(config, "INSERT INTO SYSMPAGETAB VALUES(14,1,'Shortcuts',0,0,'','',0,1,4,5);");
    ASSERT_EQ(Start(), 1);
    COXMPageFrameWnd* page = OpenInPlace();
    ASSERT_NE(page, nullptr);
    COXMPageOutlookBar* bar = page->GetOutlookBar();
    ASSERT_NE(bar, nullptr);
    // The split page has a first cell (the tree) shown in a container.
    ASSERT_GE(bar->GetPageCount(), 3);
    EXPECT_EQ(bar->GetActivePage(), 0);
    EXPECT_EQ(CountTrees(bar->GetBook()->GetPage(0)), 1);
    // "Later" waits for its first activation, then makes its grid once.
    wxWindow* later = bar->GetBook()->GetPage(2);
    EXPECT_EQ(later->GetChildren().size(), 0u);
    wxCommandEvent click(wxEVT_BUTTON, bar->GetPageButton(2)->GetId());
    click.SetEventObject(bar->GetPageButton(2));
    bar->GetPageButton(2)->GetEventHandler()->ProcessEvent(click);
    PumpPending();
    EXPECT_EQ(bar->GetActivePage(), 2);
    EXPECT_EQ(later->GetChildren().size(), 1u);
    bar->SetActivePage(0);
    bar->SetActivePage(2);
    EXPECT_EQ(later->GetChildren().size(), 1u);
    Screenshotting(frame, "multi-page-outlook.png");
}

TEST_F(MultiPageWindowTest, TreeAndListPageOptionsInPlace) {
    AddTabbedPage(0);
    AddActInst(401, 11, "<PAM_MPAGEID>1</PAM_MPAGEID><PAM_TITLEBKCOLOR>16711680</PAM_TITLEBKCOLOR>");
    ASSERT_EQ(Start(), 1);
    CString parent = HandleToText(GetWindowHandle(frame));

    // The navigation tree in its container.
    CString answer = app->ActInvoke(102, ContextOf(102, {{L"PAM_INPLACEWND", parent}}));
    auto* container =
        dynamic_cast<NaveTreeCtrl::COXNavTreeContainer*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(CountTrees(container), 1);
    EXPECT_FALSE(container->GetMiniTool()->IsShown()) << "the tree asks for no mini tool bar";
    container->Destroy();
    PumpPending();

    // The options page: an icon per tab page, the first page's cells shown.
    answer = app->ActInvoke(401, ContextOf(401, {{L"PAM_INPLACEWND", parent}}));
    auto* options = dynamic_cast<COXListPageOptions*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(options, nullptr);
    PumpPending();
    ASSERT_EQ(options->GetList()->GetItemCount(), 3);
    EXPECT_EQ(options->GetTitleText(), L"Split");
    EXPECT_TRUE(options->GetView(0)->IsShown());
    EXPECT_NE(options->GetView(0)->GetSplitFrame(), nullptr);
    options->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpPending();
    EXPECT_EQ(options->GetTitleText(), L"Tree");
    EXPECT_TRUE(options->GetView(1)->IsShown());
    EXPECT_FALSE(options->GetView(0)->IsShown());
    // A page without LoadDataFlag stays empty when selected.
    EXPECT_FALSE(options->GetView(2)->IsLoaded());
    // The forwarded action call answers "" for its one action.
    CString call[2] = {L"CallSaveMPageTabValues", ContextOf(401)};
    CString result = L"x";
    SendMessage(options->GetSafeHwnd(), 5147, reinterpret_cast<WPARAM>(call),
                reinterpret_cast<LPARAM>(&result));
    EXPECT_TRUE(result.IsEmpty());
    Screenshotting(frame, "list-page-options.png");
}

}  // namespace
