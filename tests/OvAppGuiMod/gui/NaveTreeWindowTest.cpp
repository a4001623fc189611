// The navigation tree window in a test frame over the record list tests' SQLite world: loading on
// the worker through the GUI hop, expanding a self-referencing node, renaming with the label
// editor and moving a node with its children, through the handler and by the mouse.
#include <sqlite3.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "OrvoPlatform/gui/WindowShot.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "common/WxTestSupport.h"

namespace {

using NaveTreeCtrl::COXNaveTreeCtrl;

class NaveTreeWindowTest : public GridListWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GridListWorld::SetUp();
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(30,'RES_CAT','category','CAT','',''),"
            "(91,'RES_SYSNAVTREENODE','node','SYSNAVTREENODE','','');"
            "INSERT INTO SYSTABLEDICT VALUES('CAT','category','CID','CNAME');"
            "INSERT INTO SYSFIELDDICT "
            "VALUES(20,'CAT','CID',2,1,0,0,0,0,''),(21,'CAT','CNAME',0,2,0,0,0,0,''),"
            "(22,'CAT','PARENT',2,3,0,0,0,0,'');"
            "INSERT INTO SysNavTree "
            "VALUES(1,'tree','<ROOT><LoadInThread>1</LoadInThread><EditLabels>1</EditLabels>"
            "</ROOT>');"
            "INSERT INTO SysNavTreeNode VALUES(1,1,0,0,'c','Categories',NULL,NULL,1,0,1,"
            "'<ROOT><PRESETVALUE>&lt;PAM_RESINSTID&gt;0&lt;/PAM_RESINSTID&gt;</PRESETVALUE></ROOT>'),"
            "(2,1,1,4,'cat','@CNAME@',"
            "'SELECT CID AS PAM_RESINSTID, CNAME, PARENT FROM CAT WHERE PARENT = @PAM_RESINSTID@ ORDER BY "
            "CID','',1,"
            "30,2,'<ROOT><EnableLabelEdit>1</EnableLabelEdit><EditFieldName>CNAME</EditFieldName>"
            "<EnableDragDrop>1</EnableDragDrop><DragDropTargetResID>30</DragDropTargetResID>"
            "<DragDropSQLExePos>1</DragDropSQLExePos><DraggingFieldName>PARENT</DraggingFieldName>"
            "<RefTargetFieldName>PAM_RESINSTID</RefTargetFieldName></ROOT>');");
        AddActInst(201, 1, "<PAM_NAVTREEID>1</PAM_NAVTREEID>");
        Sql(appDb,
            "CREATE TABLE CAT(CID INT, CNAME VARCHAR(50), PARENT INT);"
            "INSERT INTO CAT VALUES(1,'News',0),(2,'World',1),(3,'Local',1),(4,'Europe',2),(5,'Sport',0);");
        ASSERT_EQ(Start(), 1);
        frame = new wxFrame(nullptr, wxID_ANY, "navigation tree", wxPoint(0, 0), wxSize(360, 420));
        tree = new COXNaveTreeCtrl(frame);
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        PumpPending();
        GridListWorld::TearDown();
    }
    int Child(int parent, const wchar_t* text) {
        for (int child : tree->GetChildren(parent))
            if (tree->GetItemText(child) == text)
                return child;
        return 0;
    }
    std::string Stored(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

    // The screen point in the middle of an item's label.
    wxPoint LabelPoint(int item) {
        wxRect label;
        EXPECT_TRUE(tree->GetBoundingRect(tree->GetWxItem(item), label, true));
        return tree->ClientToScreen(wxPoint(label.x + label.width / 2, label.y + label.height / 2));
    }

    wxFrame* frame = nullptr;
    COXNaveTreeCtrl* tree = nullptr;
};

TEST_F(NaveTreeWindowTest, ExpandRenameAndMoveWithChildren) {
    ASSERT_TRUE(tree->Create(ContextOf(201)));
    // The worker reads; the items appear on the GUI thread.
    ASSERT_TRUE(
        PumpUntil([&] { return Child(0, L"Categories") && !tree->GetTreeHandler()->IsWorkerBusy(); }));
    // The first top-level item opens with its children read: it was once expanded while the load
    // still ignored expansions, and showed open and empty.
    int categories = Child(0, L"Categories");
    EXPECT_TRUE(tree->IsExpanded(tree->GetWxItem(categories)));
    ASSERT_TRUE(PumpUntil([&] { return Child(categories, L"News") != 0; }));
    int news = Child(categories, L"News");
    EXPECT_TRUE(tree->ItemHasChildren(tree->GetWxItem(news)));
    tree->Expand(news);
    ASSERT_TRUE(PumpUntil([&] { return Child(news, L"World") != 0; }));
    int world = Child(news, L"World");
    tree->Expand(world);
    ASSERT_TRUE(PumpUntil([&] { return Child(world, L"Europe") != 0; }));

    // Rename with the label editor.
    tree->SelectItem(world);
    wxTextCtrl* edit = tree->EditLabel(tree->GetWxItem(world));
    ASSERT_NE(edit, nullptr);
    PumpPending();
    EXPECT_EQ(edit->GetValue(), "World");
    edit->SetValue("Welt");
    tree->EndEditLabel(tree->GetWxItem(world));
    ASSERT_TRUE(PumpUntil([&] { return Stored("SELECT CNAME FROM CAT WHERE CID=2") == "Welt"; }));
    EXPECT_EQ(tree->GetItemText(world), L"Welt");
    PumpUntil([&] { return tree->GetEditControl() == nullptr; });

    // Drag World onto Sport: it moves with Europe.
    int sport = Child(categories, L"Sport");
    NaveTreeCtrl::NAVDRAGCONTEXT drag;
    ASSERT_TRUE(tree->GetTreeHandler()->OnBeginDrag(world, drag));
    ASSERT_TRUE(tree->GetTreeHandler()->DropDraggingObject(drag, sport));
    PumpPending();
    int moved = Child(sport, L"Welt");
    ASSERT_NE(moved, 0);
    EXPECT_NE(Child(moved, L"Europe"), 0);
    EXPECT_EQ(Child(news, L"Welt"), 0);
    // Expanding the target later does not read the moved record again.
    tree->Expand(sport);
    PumpPending();
    EXPECT_EQ(tree->GetChildren(sport).size(), 1u);
    EXPECT_EQ(Stored("SELECT PARENT FROM CAT WHERE CID=2"), "5");
    tree->Expand(moved);
    PumpPending();
    if (const char* folder = std::getenv("ORVO_SCREENSHOT_DIR"))
        SaveWindowPng(frame, CString::FromUtf8(std::string(folder) + "/navigation-tree.png").GetString());
}

}  // namespace

// Dragging a node with the mouse did nothing: the control never started a drag, so a node could
// be moved only through the handler.
TEST_F(NaveTreeWindowTest, NodeDraggedByMouseMovesWithItsRecord) {
    ASSERT_TRUE(tree->Create(ContextOf(201)));
    ASSERT_TRUE(
        PumpUntil([&] { return Child(0, L"Categories") && !tree->GetTreeHandler()->IsWorkerBusy(); }));
    int categories = Child(0, L"Categories");
    ASSERT_TRUE(PumpUntil([&] { return Child(categories, L"News") && Child(categories, L"Sport"); }));
    int news = Child(categories, L"News");
    tree->Expand(news);
    ASSERT_TRUE(PumpUntil([&] { return Child(news, L"Local") != 0; }));
    frame->Raise();
    PumpSettled();

    wxPoint from = LabelPoint(Child(news, L"Local")), to = LabelPoint(Child(categories, L"Sport"));
    wxUIActionSimulator mouse;
    mouse.MouseMove(from);
    PumpPending();
    mouse.MouseDown();
    PumpPending();
    for (int step = 1; step <= 8; ++step) {
        mouse.MouseMove(from + (to - from) * step / 8);
        PumpPending();
    }
    mouse.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return Stored("SELECT PARENT FROM CAT WHERE CID=3") == "5"; }));
    int sport = Child(categories, L"Sport");
    ASSERT_TRUE(PumpUntil([&] { return Child(sport, L"Local") != 0; }));
    EXPECT_EQ(Child(news, L"Local"), 0);
    EXPECT_NE(Child(news, L"World"), 0) << "the sibling stays";
    EXPECT_EQ(Stored("SELECT PARENT FROM CAT WHERE CID=2"), "1");

    // A drag that ends outside any item moves nothing.
    from = LabelPoint(Child(news, L"World"));
    mouse.MouseMove(from);
    PumpPending();
    mouse.MouseDown();
    PumpPending();
    for (int step = 1; step <= 8; ++step) {
        mouse.MouseMove(from + wxPoint(0, 300 * step / 8));
        PumpPending();
    }
    mouse.MouseUp();
    PumpSettled();
    EXPECT_EQ(Stored("SELECT PARENT FROM CAT WHERE CID=2"), "1");
    EXPECT_NE(Child(news, L"World"), 0);
}
