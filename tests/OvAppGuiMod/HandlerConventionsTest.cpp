// What every handler of the module shares: act-instance lists, act messages and their receiver
// flags, shown with the record list handler.
#include <gtest/gtest.h>

#include "GridListWorld.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"

using GridListCtrl::COXListHandler;

class HandlerConventionsTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(5);
        AddGrid(
            1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>",
            {{"TITLE", ""}});
        AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
        AddActInst(201, 1);
        AddActInst(202, 2);
        AddActInst(203, 3);
        AddActInst(204, 1);
        AddActInst(205, 6);
        ASSERT_EQ(Start(), 1);
        Acts().answers[L"Fail"] = COXXMLReturnError(0, L"it failed").GetDoc();
        Acts().answers[L"Stop"] = L"<ROOT><PAM_RESULT>0</PAM_RESULT></ROOT>";
        handler = MakeHandler(view, 101);
    }
    void TearDown() override {
        handler.reset();
        GridListWorld::TearDown();
    }
    TestListView view;
    std::unique_ptr<COXListHandler> handler;
};

TEST_F(HandlerConventionsTest, ListsRunInOrderAndStop) {
    struct Case {
        const char* name;
        const wchar_t* ids;
        BOOL result;
        int records;
        size_t boxes;
    } cases[] = {
        {"ids, zero and a non-number skipped", L"201,0,x,204", TRUE, 2, 0},
        {"an error stops with one box", L"201,202,204", FALSE, 1, 1},
        {"a false result stops silently", L"201,203,204", FALSE, 1, 0},
        {"an empty list", L"", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Acts().calls.clear();
        size_t boxes = host.Boxes().size();
        EXPECT_EQ(handler->HandleGridListActInsIDs(c.ids, nullptr), c.result);
        EXPECT_EQ(Acts().Count(L"Record"), c.records);
        EXPECT_EQ(host.Boxes().size() - boxes, c.boxes);
    }
    EXPECT_NE(host.Boxes().back().text.Find(L"it failed"), -1);
}

// An act message reaches each (window, name) once: a second delivery to the same window is
// ignored, another window of the same kind takes it.
TEST_F(HandlerConventionsTest, ActMessageIsHandledOncePerWindow) {
    ASSERT_EQ(handler->GetPageNo(), 1);
    ACTMSGCONTEXT message;
    message.strContext = ContextOf(205);
    HWND window = FakeGuiHost::Window(55);
    EXPECT_EQ(handler->HandleActContextMessage(&message, window), 1);
    EXPECT_EQ(handler->GetPageNo(), 2);
    EXPECT_EQ(handler->HandleActContextMessage(&message, window), 0);
    EXPECT_EQ(handler->GetPageNo(), 2);
    CString flag;
    EXPECT_TRUE(message.mapFlags.Lookup(L"55-DBGridList-205", flag));
    EXPECT_EQ(handler->HandleActContextMessage(&message, FakeGuiHost::Window(56)), 1);
    EXPECT_EQ(handler->GetPageNo(), 3);
    // A broadcast or a message without a context is not for ordinary windows.
    ACTMSGCONTEXT broadcast;
    broadcast.strContext = ContextOf(205);
    broadcast.nDelivery = 1;
    EXPECT_EQ(handler->HandleActContextMessage(&broadcast, window), 0);
}
