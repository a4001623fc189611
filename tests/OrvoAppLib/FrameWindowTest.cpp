// The frame's title, tray icon, documents from other processes, app cells, look styles, tab
// options and the dialog-style handler, without windows.
#include <gtest/gtest.h>

#include "OrvoAppLib/OXAppDialogHandler.h"
#include "OrvoAppLib/OXMDITabOptions.h"
#include "WindowTestSupport.h"

namespace {

class FrameWindowTest : public WindowFixture {};

TEST_F(FrameWindowTest, Title) {
    EXPECT_EQ(frame->BuildFrameTitle(), L"Title");
    SetSys(L"APPTITLEFORMAT", L"@APPTITLE@ @APPBUILDDATE@@NONE@");
    EXPECT_EQ(frame->BuildFrameTitle(), L"Title " + app->GetAppBuildDate());
    EXPECT_EQ(app->GetAppUserParam(L"APPTITLE", L""), L"Title");
}

TEST_F(FrameWindowTest, TrayMenuNeedsAPositiveMenuId) {
    ISysMenuNode* node = Node(Bag({{L"NodeID", L"1"}, {L"MenuID", L"4"}, {L"NodeName", L"Show"}}));
    metadata.menus[4].Add(node);
    for (const wchar_t* id : {L"", L"0"}) {
        SCOPED_TRACE(CString(id).ToUtf8().GetString());
        SetSys(L"TRAYMENUID", id);
        EXPECT_EQ(frame->HandleTrayNotify(COXMainFrameHandler::kRightButtonUp), 0);
    }
    EXPECT_EQ(host.menusShown, 0);
    SetSys(L"TRAYMENUID", L"4");
    EXPECT_EQ(frame->HandleTrayNotify(COXMainFrameHandler::kRightButtonUp), 1);
    EXPECT_EQ(host.menusShown, 1);
    EXPECT_EQ(frame->GetTrayMenuContext().mapCmdToNode.GetCount(), 1);
    EXPECT_EQ(frame->HandleTrayNotify(COXMainFrameHandler::kLeftButtonDoubleClick), 1);
    EXPECT_EQ(view.calls, (std::vector<CString>{L"show 2", L"show 1"}));
}

TEST_F(FrameWindowTest, DocumentsFromOtherProcesses) {
    AddActInst(12);
    SetSys(L"ONCOPYDATAACTINSIDS", L"12");
    // Not UTF-8: read in the ANSI code page (GB18030), 中文 as GBK bytes.
    CStringA gbk("<ROOT><NAME>\xD6\xD0\xCE\xC4</NAME></ROOT>");
    EXPECT_EQ(frame->HandleCopyData(gbk), 1);
    ASSERT_EQ(service.Calls().size(), 1u);
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_NAME"), L"中文");
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"CTX"), L"CTX_MAINFRAME");
    // A document that does not parse runs nothing.
    EXPECT_EQ(frame->HandleCopyData(CStringA("<ROOT><NAME>")), 0);
    EXPECT_EQ(service.Calls().size(), 1u);
}

TEST_F(FrameWindowTest, AppCellsAndTheirBuddyBars) {
    for (int id : {21, 22, 23})
        AddActInst(id);
    // The buddy acts create their tool bars through the frame.
    for (int id : {31, 32}) {
        ISysActInst& inst = AddActInst(id);
        acts[id]->SetProp(L"InterfaceName", L"GUID_MAINFRAMEWND");
        acts[id]->SetProp(L"FunName", L"CreateToolBar");
        AddParams(inst, Bag({{L"PAM_TOOLBARID", id == 31 ? L"5" : L"6"}}));
    }
    CSysToolBar* five = ToolBar(Bag({{L"ToolBarID", L"5"}}), {Bag({{L"ButtonType", L"110"}})});
    ToolBar(Bag({{L"ToolBarID", L"6"}}), {Bag({{L"ButtonType", L"110"}})});
    five->SetProp(L"VisibleExpr", L"0");
    metadata.appCells.Add(Make<CSysAppCell>(Bag({{L"ActInsID", L"99"}})));
    metadata.appCells.Add(Make<CSysAppCell>(Bag({{L"ActInsID", L"21"}, {L"ToolBarActInsIDs", L"31"}})));
    metadata.appCells.Add(Make<CSysAppCell>(Bag({{L"ActInsID", L"22"}, {L"ToolBarActInsIDs", L"32"}})));
    metadata.appCells.Add(Make<CSysAppCell>(Bag({{L"ActInsID", L"23"}})));
    EXPECT_EQ(frame->IsCreatingCells(), 1);
    EXPECT_EQ(frame->CreateMDIAppCell(), 1);
    EXPECT_EQ(frame->IsCreatingCells(), 0);
    std::vector<CString> delays;
    for (const auto& call : service.Calls()) {
        delays.push_back(call.context.GetValue(L"ARG_PAM_SYSAPPCELL_INIT_DELAYLOAD"));
        EXPECT_EQ(call.context.GetValue(L"ARG_PAM_NOCLOSE"), L"1");
    }
    // The cell whose act instance is missing is skipped; the first opened is initialised at once.
    EXPECT_EQ(service.Functions(), (std::vector<CString>{L"Act21", L"Act22", L"Act23"}));
    EXPECT_EQ(delays, (std::vector<CString>{L"0", L"1", L"1"}));
    EXPECT_EQ(view.calls, (std::vector<CString>{L"toolbar 5 shown", L"toolbar 6 shown", L"tab 0"}));

    // The buddy bars follow the active cell; "VisibleExpr" 0 keeps one hidden even for its cell.
    view.calls.clear();
    EXPECT_EQ(frame->ShowOrHideCellControlBar(99), 0);
    EXPECT_EQ(frame->ShowOrHideCellControlBar(21), 1);
    EXPECT_EQ(frame->ShowOrHideCellControlBar(22), 1);
    EXPECT_EQ(view.calls,
              (std::vector<CString>{L"bar 5 hidden", L"bar 6 hidden", L"bar 5 hidden", L"bar 6 shown"}));
    EXPECT_EQ(app->GetAppRunTimeParam(L"ControlBar5_Visible"), L"0");
    EXPECT_EQ(app->GetAppRunTimeParam(L"ControlBar6_Visible"), L"1");
}

TEST_F(FrameWindowTest, LookStyles) {
    // A first start copies the system's style into the user's.
    SetSys(L"APPSKINSTYLE", L"4");
    EXPECT_EQ(app->InitBCGPWorkSpaceParam(), 1);
    EXPECT_EQ(app->GetAppUserParam(L"APPSKINSTYLE", L""), L"4");
    EXPECT_EQ(host.lookStyles, std::vector<int>{4});
    // The same style twice touches nothing, not even the user parameter.
    app->SetAppUserParam(L"APPSKINSTYLE", L"x");
    app->ChangeAppLookStyle(4);
    EXPECT_EQ(app->GetAppUserParam(L"APPSKINSTYLE", L""), L"x");
    // Unknown styles are stored as given and drawn as 0.
    app->ChangeAppLookStyle(13);
    EXPECT_EQ(app->GetAppUserParam(L"APPSKINSTYLE", L""), L"13");
    app->ChangeAppLookStyle(-5);
    EXPECT_EQ(app->GetAppUserParam(L"APPSKINSTYLE", L""), L"-5");
    EXPECT_EQ(host.lookStyles, (std::vector<int>{4, 0, 0}));
}

TEST_F(FrameWindowTest, TabOptionsLoadTheirOwnDefaults) {
    COXMDITabOptions options;
    EXPECT_EQ(options.m_bTabsOnTop, 1);
    COXObject params;
    options.LoadFromAppConfig(params);
    EXPECT_EQ(options.m_bTabsOnTop, 0);
    EXPECT_EQ(options.m_nMDITabsBorderSize, 1);
    EXPECT_EQ(params.GetValue(L"TabsOnTop"), L"0");
    EXPECT_FALSE(options.IsMDITabsDisabled());
}

TEST_F(FrameWindowTest, DialogStyleHandler) {
    frame.reset();
    COXAppDialogHandler dialog(app.get(), &view);
    app->AttachMainFrame(&dialog);
    view.questionAnswer = 1;
    CString answer = dialog.ActInvoke(L"messagequestionbox",
                                      ContextDoc(Bag({{L"PAM_MESSAGETEXT", L"Sure?"}})).GetString());
    EXPECT_NE(answer.Find(L"<PAM_RESULT>1</PAM_RESULT>"), -1);
    view.questionAnswer = 0;
    answer = dialog.ActInvoke(L"MessageQuestionBox",
                              ContextDoc(Bag({{L"PAM_MESSAGETEXT", L"Sure?"}})).GetString());
    EXPECT_NE(answer.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1);

    // The About act receives the system parameters and the build date.
    AddActInst(40);
    SetSys(L"APPVERSION", L"2.5");
    dialog.ActInvoke(L"CallShowAppAboutDialog",
                     ContextDoc(Bag({{L"PAM_APPABOUTACTINSTID", L"40"}})).GetString());
    ASSERT_EQ(service.Calls().size(), 1u);
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_APPVERSION"), L"2.5");
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_APPBUILDDATE"), app->GetAppBuildDate());
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"CTX"), L"CTX_APPDIALOG");
    // Not one of the dialog's functions.
    EXPECT_EQ(dialog.ActInvoke(L"CreateToolBar", L""), L"");
    app->AttachMainFrame(nullptr);
}

}  // namespace
