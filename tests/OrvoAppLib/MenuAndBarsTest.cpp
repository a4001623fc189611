// Menus, tool bars and the status bar of the main frame decided without windows.
#include <gtest/gtest.h>

#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "WindowTestSupport.h"
#include "common/NullServices.h"

namespace {

// Adds two helpers to the window fixture: NodeRow makes the property row of a menu node, and
// Describe turns a built menu into one line of text, so that a test can compare a whole tree with
// a single string.
class MenuAndBarsTest : public WindowFixture {
protected:
    // The extra properties go in first and the fixed ones after them. Each row belongs to menu 5,
    // which is why the tests below use menu 5 for the main menu and expect MENUBAR005 in caption
    // ids.
    static COXObject NodeRow(int id, int type, const wchar_t* name,
                             std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> more = {}) {
        COXObject row = Bag(more);
        row.SetAt(L"NodeID", CString(FormatText(L"%d", id)).GetString());
        row.SetAt(L"MenuID", L"5");
        row.SetAt(L"NodeType", CString(FormatText(L"%d", type)).GetString());
        row.SetAt(L"NodeName", name);
        return row;
    }
    // The items as text: commands by caption, "-" for separators, popups as caption{...}.
    static CString Describe(const COXMenuItem& menu) {
        // Calls itself for popups, so nesting shows as nested braces: a popup View holding a
        // command A and a separator reads "View{A -}", and a popup without children reads "P{}".
        CString text;
        for (INT_PTR i = 0; i < menu.children.GetSize(); ++i) {
            const COXMenuItem& item = menu.children[i];
            if (!text.IsEmpty())
                text += L" ";
            if (item.nKind == COXMenuItem::kSeparator)
                text += L"-";
            else if (item.nKind == COXMenuItem::kPopup)
                text += item.strText + L"{" + Describe(item) + L"}";
            else
                text += item.strText;
        }
        return text;
    }
};

TEST_F(MenuAndBarsTest, MenuNodesBecomeItems) {
    // One case: the nodes go into CreatePopupMenuNode with the mode, and items is the Describe
    // text expected back.
    struct Row {
        const char* name;
        std::vector<COXObject> nodes;
        int mode;
        const wchar_t* items;
    };
    // With VisibleControl 1 the expression decides: "0" hides the node. The unknown macro is
    // replaced by 0, so "@NOWHERE@=0" becomes 0=0 and A shows, while "@NOWHERE@=1" becomes 0=1 and
    // B is hidden. PowerID 7 is refused and 3 is granted. In the last case type 1 gives the
    // separator, type 9 gives no item and type 0 gives the command C.
    const Row rows[] = {
        {"a hidden node is skipped",
         {NodeRow(1, 0, L"A", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"0"}}), NodeRow(2, 0, L"B")},
         COXMenuBuilder::kPopupMenu,
         L"B"},
        {"a refused node is skipped",
         {NodeRow(1, 0, L"A", {{L"PowerID", L"7"}}), NodeRow(2, 0, L"B", {{L"PowerID", L"3"}})},
         COXMenuBuilder::kPopupMenu,
         L"B"},
        {"a macro found nowhere reads 0",
         {NodeRow(1, 0, L"A", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"@NOWHERE@=0"}}),
          NodeRow(2, 0, L"B", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"@NOWHERE@=1"}})},
         COXMenuBuilder::kPopupMenu,
         L"A"},
        {"an expression that fails counts as true",
         {NodeRow(1, 0, L"A", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"1/0"}})},
         COXMenuBuilder::kMenuBar,
         L"A"},
        {"separators and other types",
         {NodeRow(1, 1, L""), NodeRow(2, 9, L"X"), NodeRow(3, 0, L"C")},
         COXMenuBuilder::kPopupMenu,
         L"- C"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CArray<ISysMenuNode*> nodes;
        for (const COXObject& node : row.nodes)
            nodes.Add(Node(node));
        // A fresh context for each case, so that the id counts below belong to this menu alone.
        MENUCONTEXT context;
        COXMenuItem menu;
        COXMenuBuilder::CreatePopupMenuNode(menu, context, nodes, row.mode);
        EXPECT_EQ(Describe(menu), row.items);
        // Only the commands shown took ids.
        INT_PTR commands = 0;
        // Adds 1 for each item that is a command. In the last case "- C" gives 1, so both maps
        // must hold one entry; an id taken by a hidden or refused node would make them larger.
        for (INT_PTR i = 0; i < menu.children.GetSize(); ++i)
            commands += menu.children[i].nKind == COXMenuItem::kCommand;
        EXPECT_EQ(context.mapNodeToCmd.GetCount(), commands);
        EXPECT_EQ(context.mapCmdToNode.GetCount(), commands);
    }
}

TEST_F(MenuAndBarsTest, SubMenusIdsAndCaptions) {
    ISysMenuNode* popup = Node(NodeRow(1, 2, L"P"));
    Node(NodeRow(11, 0, L"hidden", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"0"}}), popup);
    // Node 12 has no NodeCode, so its caption is looked up as ID_MENUBAR005_MENUNODE0012, with the
    // menu id padded to three digits and the node id to four.
    ISysMenuNode* command = Node(NodeRow(12, 0, L"C", {{L"LegendID", L"3"}, {L"BasicCommand", L"1"}}));
    Legend(3, 1);
    CArray<ISysMenuNode*> nodes;
    nodes.Add(popup);
    nodes.Add(command);
    MENUCONTEXT context;
    COXMenuItem first, second;
    COXMenuBuilder::CreatePopupMenuNode(first, context, nodes, COXMenuBuilder::kPopupMenu);
    // Builds the same nodes again into another menu but with the same context. The command must
    // find its earlier id there, so the map still holds one entry after both builds.
    COXMenuBuilder::CreatePopupMenuNode(second, context, nodes, COXMenuBuilder::kPopupMenu);
    // An empty sub-menu is still added.
    EXPECT_EQ(Describe(first), L"P{} C");
    // The same context gives the same ids again.
    ASSERT_EQ(second.children.GetSize(), 2);
    EXPECT_EQ(first.children[1].nCmdID, second.children[1].nCmdID);
    EXPECT_EQ(context.mapCmdToNode.GetCount(), 1);
    EXPECT_EQ(first.children[1].nLegendID, 3);
    EXPECT_EQ(first.children[1].bBasicCommand, 1);
    // Without NodeCode the caption's id is made from the menu and the node.
    EXPECT_TRUE(language.Looked(L"ID_MENUBAR005_MENUNODE0012", appName + L"_MENUBAR005"));
}

TEST_F(MenuAndBarsTest, LanguageMenuIsBuiltOnceWithTheRadioMark) {
    language.enabled = 1;
    language.languages = {L"中文", L"English"};
    // Written in lower case on purpose: the match with "English" in the list must ignore case for
    // that item to be checked.
    language.current = L"english";
    SetSys(L"MainMenuID", L"5");
    ISysMenuNode* viewNode = Node(NodeRow(1, 2, L"View"));
    Node(NodeRow(2, 2, L"Language", {{L"LanguageMenu", L"1"}}), viewNode);
    // Only the top node is added to the menu; the language node is reached through its parent.
    metadata.menus[5].Add(viewNode);
    COXMenuItem bar;
    ASSERT_EQ(frame->BuildMainMenu(bar), 1);
    EXPECT_EQ(Describe(bar), L"View{Language{中文 English}}");
    // The path is View, then Language, then the second language.
    const COXMenuItem& english = bar.children[0].children[0].children[1];
    EXPECT_EQ(english.bRadioGroup, 1);
    EXPECT_EQ(english.bChecked, 1);
    // Left unset because GetCommandUI fills them; of the three only radio is checked here.
    int enable, check, radio;
    EXPECT_EQ(frame->GetCommandUI(english.nCmdID, enable, check, radio), 1);
    EXPECT_EQ(radio, 1);
    // Built at most once per frame.
    COXMenuItem again;
    frame->BuildMainMenu(again);
    // The second build leaves out the Language popup altogether, not just its items, so View ends
    // up empty.
    EXPECT_EQ(Describe(again), L"View{}");

    // A language item answered No changes nothing but is handled.
    view.questionAnswer = 0;
    // The answer 0 stops the switch, but the command still counts as handled. The LANGUAGE
    // parameter stays unset, so reading it gives back the default passed in, "none".
    EXPECT_EQ(frame->RouteCommand(english.nCmdID), 1);
    EXPECT_EQ(app->GetAppUserParam(L"LANGUAGE", L"none"), L"none");
}

TEST_F(MenuAndBarsTest, RouteCommandRunsTheLastMapsActs) {
    AddActInst(12);
    AddActInst(13);
    ISysMenuNode* main = Node(NodeRow(1, 0, L"M", {{L"ActInsIDs", L"12"}}));
    ISysMenuNode* tray = Node(NodeRow(2, 0, L"T", {{L"ActInsIDs", L"13"}}));
    // Main menu and tray menu both hold command 900. The tray's node wins, so only act instance 13
    // runs, not both.
    frame->GetMainMenuContext().mapCmdToNode.SetAt(900u, main);
    frame->GetTrayMenuContext().mapCmdToNode.SetAt(900u, tray);
    EXPECT_EQ(frame->RouteCommand(900), 1);
    EXPECT_EQ(service.Functions(), std::vector<CString>{L"Act13"});
    // No map holds 901, so the command is reported as not handled.
    EXPECT_EQ(frame->RouteCommand(901), 0);
}

// Makes the property row of one tool bar button, with the id and the type written last as decimal
// text. In the tests below type 110 gives a push button, 113 a combo with items, 0 a separator and
// 117 a label.
COXObject Button(int id, int type,
                 std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> more = {}) {
    COXObject row;
    for (const auto& [name, value] : more)
        row.SetAt(name, value);
    row.SetAt(L"ButtonID", CString(FormatText(L"%d", id)).GetString());
    row.SetAt(L"ButtonType", CString(FormatText(L"%d", type)).GetString());
    return row;
}

TEST_F(MenuAndBarsTest, ToolBarModels) {
    // The id is padded to two digits and longer ones are kept whole. The language ids of the bar
    // are built on this name.
    EXPECT_EQ(COXToolBarModel::BarName(7), L"APPTOOLBAR07");
    EXPECT_EQ(COXToolBarModel::BarName(120), L"APPTOOLBAR120");
    AddActInst(12);
    CSysToolBar* bar =
        ToolBar(Bag({{L"ToolBarID", L"7"}, {L"ToolBarName", L"Main"}, {L"EnableCustomize", L"1"}}),
                {Button(1, 110, {{L"ButtonText", L"Go"}, {L"BtnShowText", L"1"}}),
                 Button(2, 113, {{L"ButtonName", L"KIND"}, {L"LISTVALUE", L"a,1;b"}}),
                 Button(3, 113, {{L"ButtonName", L"PLAIN"}, {L"LISTVALUE", L"x;y"}, {L"DefaultValue", L"y"}}),
                 Button(4, 113,
                        {{L"ButtonName", L"PICK"},
                         {L"LISTVALUE", L"p,5;q,6"},
                         {L"DefaultValue", L"1"},
                         {L"CBN_SELCHANGE", L"12"},
                         {L"CBN_DBLCLK", L"12"}}),
                 Button(5, 111), Button(6, 0), Button(7, 117, {{L"Caption", L"Label"}})});
    CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*> owner;
    COXToolBarModel model;
    // The frame travels beside the callback as a plain integer, which does not keep it alive: it
    // has to exist as long as the callback can be called with it.
    ASSERT_EQ(model.LoadToolBarButtons(bar, &owner, &COXMainFrameHandler::BuildCurrentContextCallBack,
                                       reinterpret_cast<uintptr_t>(frame.get())),
              1);
    EXPECT_TRUE(language.Looked(L"ID_APPTOOLBAR07_TITLE", appName + L"_APPTOOLBAR07"));
    EXPECT_EQ(model.GetTitle(), L"Main");
    // Type 111 takes an id but inserts nothing; separators and labels take none.
    EXPECT_EQ(owner.GetCount(), 6);
    CArray<COXToolBarElement>& elements = model.GetElements();
    // Seven buttons give six elements, as button 5 inserts nothing. From there on the positions
    // shift: button 6 is element 4 and button 7 is element 5.
    ASSERT_EQ(elements.GetSize(), 6);
    EXPECT_EQ(elements[0].strText, L"Go");
    EXPECT_EQ(elements[0].bShowText, 1);
    // A list with a value has data and "HASDATA"; one without values has none.
    ASSERT_EQ(elements[1].items.GetSize(), 2);
    // LISTVALUE separates items by semicolons and an item's text from its number by a comma.
    // "a,1;b" gives a with 1 and b with 0, and one number in the list is enough for HASDATA.
    EXPECT_EQ(elements[1].items[0].nData, 1);
    EXPECT_EQ(elements[1].items[1].nData, 0);
    EXPECT_EQ(elements[1].pButton->GetProp(L"HASDATA"), L"1");
    EXPECT_NE(elements[2].pButton->GetProp(L"HASDATA"), L"1");
    // Without data the default names the item; with data it is the position, notified at once.
    EXPECT_EQ(elements[2].nSelected, 1);
    // The default "1" of PICK is a position, so it selects q with the value 6. PLAIN reaches the
    // same position 1 by finding the text "y".
    EXPECT_EQ(elements[3].nSelected, 1);
    // Only PICK has both a default and a CBN_SELCHANGE act, so loading the bar runs exactly one
    // act instance.
    ASSERT_EQ(service.Calls().size(), 1u);
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_PICK"), L"6");
    EXPECT_EQ(elements[4].nKind, COXToolBarElement::kSeparator);
    EXPECT_EQ(elements[5].strText, L"Label");
    EXPECT_EQ(elements[5].nCmdID, 0u);
    // The customise command is the tool bar id plus 0x900, here 0x907.
    EXPECT_EQ(model.GetCustomizeCmdID(), 7u + 0x900);

    // The values: data with "HASDATA", else the text; a combo without a selection reports nothing.
    COXObject values;
    model.GetElementsValue(&values);
    EXPECT_EQ(values.GetValue(L"PICK"), L"6");
    EXPECT_EQ(values.GetValue(L"PLAIN"), L"y");
    CString none;
    // KIND has items but no default, so nothing is selected and its name must be absent, not
    // empty.
    EXPECT_FALSE(values.Lookup(L"KIND", none));

    // Code 2 runs nothing; code 1 runs the selection change; other elements post a command.
    COXToolBarNotice doubleClick, change, press;
    EXPECT_EQ(model.NotifyControlCommand(elements[3].nCmdID, 2, doubleClick), 1);
    // CBN_DBLCLK names act instance 12 for this combo, and still no act is reported for code 2.
    EXPECT_EQ(doubleClick.actInstIds.GetSize(), 0);
    // Moves PICK to p. The notice must carry the value 5 of the new selection, not the 6 from
    // loading.
    model.SetSelection(elements[3].nCmdID, 0);
    EXPECT_EQ(model.NotifyControlCommand(elements[3].nCmdID, 1, change), 1);
    ASSERT_EQ(change.actInstIds.GetSize(), 1);
    EXPECT_EQ(change.values.GetValue(L"PICK"), L"5");
    COXToolBarNotice unselected;
    // A selection change on a combo with nothing selected is answered with 0.
    EXPECT_EQ(model.NotifyControlCommand(elements[1].nCmdID, 1, unselected), 0);
    EXPECT_EQ(model.NotifyControlCommand(elements[0].nCmdID, 0, press), 1);
    // For a push button the notice runs nothing itself: it asks the caller to post a command and
    // gives the button's id in wParam.
    EXPECT_EQ(press.bPostCommand, 1);
    EXPECT_EQ(press.wParam, static_cast<WPARAM>(elements[0].nCmdID));
}

TEST_F(MenuAndBarsTest, CustomiseCommandAndBarsWithoutButtons) {
    CSysToolBar* bar = ToolBar(Bag({{L"ToolBarID", L"3"}, {L"EnableCustomize", L"1"}}), {Button(1, 110)});
    COXToolBarModel model;
    // A bar also loads without an owner map and without a context callback.
    ASSERT_EQ(model.LoadToolBarButtons(bar, nullptr, nullptr, 0), 1);
    EXPECT_EQ(model.GetCustomizeCmdID(), 0x903u);
    CSysToolBar* empty = ToolBar(Bag({{L"ToolBarID", L"4"}}), {});
    EXPECT_EQ(model.LoadToolBarButtons(empty, nullptr, nullptr, 0), 0);
    // A bar without buttons fails to load and leaves the model as it was, still holding bar 3.
    EXPECT_EQ(model.GetToolBarID(), 3);

    // The main tool bar: none configured, a missing one fails the frame, a present one is made.
    EXPECT_EQ(frame->CreateToolBar(), 1);
    SetSys(L"MAINTOOLBARID", L"9");
    EXPECT_EQ(frame->CreateToolBar(), 0);
    SetSys(L"MAINTOOLBARID", L"3");
    // The bar is still created but starts hidden, and that state is written to the run-time
    // parameter ControlBar3_Visible.
    bar->SetProp(L"InitUnvisible", L"1");
    EXPECT_EQ(frame->CreateToolBar(), 1);
    EXPECT_EQ(app->GetAppRunTimeParam(L"ControlBar3_Visible"), L"0");
    // The single entry also shows that the two earlier calls, without an id and with the missing
    // bar 9, told the view nothing.
    EXPECT_EQ(view.calls, std::vector<CString>{L"toolbar 3 hidden"});
}

// The query of combo source 2: records the statement and its bound values and answers rows.
class ComboQueryClient : public CObject, public NullSQLClient {
public:
    using NullSQLClient::ReadQueryRecords;
    // Gives the same two rows whatever the statement says. With fail set it adds no rows, writes
    // the error text if the caller passed a place for it, and returns 0. The statement and values
    // are recorded in both cases.
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records, int,
                         CString* error) override {
        statement = sql;
        // Keeps only the values of the latest query.
        bound.clear();
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            bound.push_back(values[i]);
        if (fail) {
            if (error)
                *error = L"no such table: SITES";
            return 0;
        }
        for (auto [name, id] : {std::pair{L"News", L"31"}, std::pair{L"Forums", L"32"}}) {
            auto* row = new COXObject;
            row->SetAt(L"SITENAME", name);
            row->SetAt(L"SITEID", id);
            records->Add(row);
        }
        return 1;
    }
    CString statement;
    std::vector<CString> bound;
    bool fail = false;
};

TEST_F(MenuAndBarsTest, ComboItemsFromStatusDictionaryAndQuery) {
    metadata.AddStatusDict(4, {{11, L"Waiting"}, {12, L"Running"}});
    ComboQueryClient sql;
    // Has to be registered before a bar is loaded, because the combo's query runs inside
    // LoadToolBarButtons.
    app->RegisterInterface(L"GUID_OVAPPSQLCLIENT", &sql);
    ResetServiceCaches();
    // The value contains quotes and an OR. Pasted into the statement it would change the
    // condition, so the checks below can tell a bound value from inserted text.
    app->SetAppRunTimeParam(L"GROUP", L"x' OR '1'='1");
    CSysToolBar* bar =
        ToolBar(Bag({{L"ToolBarID", L"8"}}),
                {Button(1, 113, {{L"ButtonName", L"STATE"}, {L"DATASOURCE", L"1"}, {L"StatusGroupID", L"4"}}),
                 Button(2, 113,
                        {{L"ButtonName", L"SITE"},
                         {L"DATASOURCE", L"2"},
                         {L"PresetListValue", L"All,0"},
                         {L"SQL", L"SELECT SITENAME, SITEID FROM SITES WHERE GRP='@GROUP@'"},
                         {L"LabelFieldName", L"SITENAME"},
                         {L"DataFieldName", L"SITEID"}})});
    CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*> owner;
    COXToolBarModel model;
    ASSERT_EQ(model.LoadToolBarButtons(bar, &owner, &COXMainFrameHandler::BuildCurrentContextCallBack,
                                       reinterpret_cast<uintptr_t>(frame.get())),
              1);
    CArray<COXToolBarElement>& elements = model.GetElements();
    ASSERT_EQ(elements.GetSize(), 2);
    ASSERT_EQ(elements[0].items.GetSize(), 2);
    EXPECT_EQ(elements[0].items[1].strText, L"Running");
    // The status id becomes the item's value, so a combo filled from a dictionary has data.
    EXPECT_EQ(elements[0].items[1].nData, 12);
    EXPECT_EQ(elements[0].pButton->GetProp(L"HASDATA"), L"1");
    // The preset items first, then the rows; the macro is a bound value, not SQL text.
    ASSERT_EQ(elements[1].items.GetSize(), 3);
    EXPECT_EQ(elements[1].items[0].strText, L"All");
    EXPECT_EQ(elements[1].items[2].strText, L"Forums");
    EXPECT_EQ(elements[1].items[2].nData, 32);
    // The configured SQL has no OR of its own, so one found here could only come from the GROUP
    // value.
    EXPECT_EQ(sql.statement.Find(L"OR"), -1);
    EXPECT_EQ(sql.bound, std::vector<CString>{L"x' OR '1'='1"});

    // A failing query is logged and keeps the preset items.
    sql.fail = true;
    // A second model reads the same bar with the query failing. The load still returns 1 and both
    // combos are there, the second with its preset item only.
    COXToolBarModel failed;
    ASSERT_EQ(failed.LoadToolBarButtons(bar, &owner, &COXMainFrameHandler::BuildCurrentContextCallBack,
                                        reinterpret_cast<uintptr_t>(frame.get())),
              1);
    ASSERT_EQ(failed.GetElements().GetSize(), 2);
    ASSERT_EQ(failed.GetElements()[1].items.GetSize(), 1);
    EXPECT_EQ(failed.GetElements()[1].items[0].strText, L"All");
}

// Makes the property row of one status bar pane; the id is set last, as decimal text.
COXObject Pane(int id, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> more = {}) {
    COXObject row;
    for (const auto& [name, value] : more)
        row.SetAt(name, value);
    row.SetAt(L"IndicatorID", CString(FormatText(L"%d", id)).GetString());
    return row;
}

TEST_F(MenuAndBarsTest, StatusBarPanes) {
    // Of the five panes, 43 is hidden by its expression and 45 is refused by its PowerID, which
    // leaves 41, 42 and 44.
    CSysStatusBar* bar = StatusBar(
        Bag({{L"StatusBarID", L"7"}}),
        {Pane(41, {{L"Stretch", L"1"}}),
         Pane(42, {{L"IndicatorCode", L"ID_V"}, {L"IndicatorText", L"v@MISSING@"}, {L"Width", L"80"}}),
         Pane(43, {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"0"}}), Pane(44, {{L"Stretch", L"1"}}),
         Pane(45, {{L"PowerID", L"7"}})});
    CArray<COXStatusPane> panes;
    ASSERT_EQ(frame->InitStatusBar(bar, panes), 1);
    ASSERT_EQ(panes.GetSize(), 3);
    // The stretch pane at 0 gives way to the one at 3.
    EXPECT_EQ(panes[0].nIndicatorID, 100u);
    // A pane's id is 100 plus its position among those shown, and the stretch pane gets 0: 41, 42
    // and 44 receive 100, 101 and 0.
    EXPECT_EQ(panes[1].nIndicatorID, 101u);
    EXPECT_EQ(panes[2].nIndicatorID, 0u);
    // As in menus, a macro found nowhere is replaced by 0, so "v@MISSING@" reads "v0".
    EXPECT_EQ(panes[1].strText, L"v0");
    EXPECT_EQ(panes[1].nWidth, 80);
    // Positions count only the panes shown: 44 is configured fourth but stands at 2, and the
    // hidden 43 gives -1.
    EXPECT_EQ(frame->FindPanePosition(44), 2);
    EXPECT_EQ(frame->FindPanePosition(43), -1);
    EXPECT_TRUE(language.Looked(L"ID_V", appName + L"_STATUSBAR07"));

    // Its two-digit id checks the other side of the padding: 7 became STATUSBAR07 and 12 stays
    // STATUSBAR12.
    CSysStatusBar* twelve =
        StatusBar(Bag({{L"StatusBarID", L"12"}}), {Pane(1, {{L"IndicatorCode", L"ID_X"}})});
    EXPECT_EQ(frame->InitStatusBar(twelve, panes), 1);
    EXPECT_TRUE(language.Looked(L"ID_X", appName + L"_STATUSBAR12"));
    EXPECT_EQ(frame->InitStatusBar(nullptr, panes), 0);

    // The configured status bar; an id without a bar leaves the frame without one.
    SetSys(L"MainStatusBarID", L"12");
    // Finds the bar by the id in MainStatusBarID, fills the panes and marks the bar visible in the
    // run-time parameters.
    EXPECT_EQ(frame->CreateStatusBar(panes), twelve);
    EXPECT_EQ(app->GetAppRunTimeParam(L"MStatusBar_Visible"), L"1");
    SetSys(L"MainStatusBarID", L"13");
    EXPECT_EQ(frame->CreateStatusBar(panes), nullptr);
}

}  // namespace
