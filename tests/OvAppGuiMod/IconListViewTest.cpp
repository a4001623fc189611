// The icon view without a window, over the SQLite world: an added record's instance id from the
// key field, remembered places (a value of one number ignored), updates that keep the label, and
// drops that only the free-placement style moves.
#include <gtest/gtest.h>

#include "GridListWorld.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OvAppGuiMod/lists/IconListView.h"

using GridListCtrl::COXListHandler;
using IconListCtrl::CIconListView;

// Fixture for a view built without a window. A test calls Open once with a grid style before it
// touches the view, then adds records and reads the results back through Items().
class IconListViewTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        // A fatal failure inside the base SetUp only leaves that function, so it is checked here
        // before the templates are added to a world that was not built.
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
    }
    // The style number ends up in GridStyle of grid 1, and the tests see it as the icon size: 5
    // gives 32, 6 gives 16. The grid and its act instance are added before Start, and the view
    // gets its handler and context before the list control is created.
    void Open(int style) {
        AddGrid(1,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><LoadData>0</LoadData><EnableSaveRestore>1</"
                "EnableSaveRestore>"
                "<GridStyle>" +
                    std::to_string(style) + "</GridStyle>",
                {{"TITLE", ""}, {"ID", ""}});
        AddActInst(101, 5, "<DBGRIDID>1</DBGRIDID>");
        ASSERT_EQ(Start(), 1);
        view.SetImageSinks(&items, nullptr);
        handler = std::make_unique<COXListHandler>();
        view.SetHandler(handler.get());
        view.SetContextText(ContextOf(101));
        view.CreateBaseListCtrl();
    }
    COXObject Article(const wchar_t* id, const wchar_t* title) {
        COXObject record;
        record.SetAt(L"ID", id);
        record.SetAt(L"TITLE", title);
        return record;
    }
    // Declared before the view, which holds its address, so it is destroyed after the view.
    RecordingImages items;
    CIconListView view;
    std::unique_ptr<COXListHandler> handler;
};

TEST_F(IconListViewTest, KeyFieldPlacesAndUpdates) {
    Open(5);
    EXPECT_EQ(view.IconSize(), 32);
    // The key joins ITEM, the grid's SysResID 12 and the record's ID, so this place belongs to
    // record 17. It is stored before the record is added because the place is expected right after
    // the row is created.
    handler->SetDBGridUserSettings(L"ITEM_12_17", L"120,80");
    handler->SetDBGridUserSettings(L"ITEM_12_18", L"120");
    COXObject a = Article(L"17", L"seventeen"), b = Article(L"18", L"eighteen");
    COXObject* copy = view.CreateListItemRecordRow(a, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetValue(L"PAM_RESINSTID"), L"17") << "the key field stands in";
    EXPECT_EQ(copy->GetValue(L"PAM_RESID"), L"12");
    ASSERT_NE(view.CreateListItemRecordRow(b, 0, 1), nullptr);
    ASSERT_EQ(view.ItemCount(), 2);
    EXPECT_TRUE(view.Items()[0].placed);
    EXPECT_EQ(view.Items()[0].at, CPoint(120, 80));
    EXPECT_FALSE(view.Items()[1].placed) << "one number is no place";
    EXPECT_EQ(view.Items()[0].label, L"seventeen");
    EXPECT_EQ(view.FindRowByResInstID(12, 18), 1);
    EXPECT_EQ(view.GetGridListSelectedCount(), 1);

    COXObject values;
    values.SetAt(L"TITLE", L"renamed");
    values.SetAt(L"EXTRA", L"x");
    // The pointer returned at creation reaches the record that the view updates, so the new values
    // show through it. TITLE is replaced, and EXTRA, which the record did not have, is added.
    EXPECT_EQ(view.UpdateListItemRecordRow(values, 12, 17), 1);
    EXPECT_EQ(copy->GetValue(L"EXTRA"), L"x");
    EXPECT_EQ(copy->GetValue(L"TITLE"), L"renamed");
    EXPECT_EQ(view.Items()[0].label, L"seventeen") << "the label stays";
    EXPECT_EQ(view.UpdateListItemRecordRow(values, 12, 99), 0);
}

TEST_F(IconListViewTest, OnlyTheFreeStyleMovesDroppedItems) {
    Open(6);
    EXPECT_EQ(view.IconSize(), 16);
    COXObject a = Article(L"3", L"three");
    view.CreateListItemRecordRow(a, 0, 1);
    _tagOBJDRAGGINGCONTEXT context;
    CPoint before = view.Items()[0].at;
    // The drop is answered with 1 although nothing moves under style 6, so the return value does
    // not tell whether an item was moved.
    EXPECT_EQ(view.EndDragDropObject(CPoint(300, 300), -1, &context), 1);
    EXPECT_EQ(view.Items()[0].at, before);
    EXPECT_FALSE(view.Items()[0].placed);
}
