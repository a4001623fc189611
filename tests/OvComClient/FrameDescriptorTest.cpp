// Menus, tool bars, status bars and application cells: the descriptors and their loaders over
// fixture rows of the configuration database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MetadataTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysStatusBar.h"
#include "OvComClient/metadata/SysStatusBarPane.h"
#include "OvComClient/metadata/SysToolBar.h"
#include "OvComClient/metadata/SysToolBarBtn.h"
#include "common/AppLogCapture.h"

namespace {

CString Num(int value) {
    return COXStringHelper::toString(value);
}

// The ids of the nodes in depth-first order, "(" and ")" around each node's sub-nodes.
void Walk(CArray<ISysMenuNode*>& nodes, ISysMenuNode* parent, std::string& out) {
    // Writes each node's id before its sub-nodes, so the text shows order and nesting at once: " 1
    // ( 2 )" is node 2 under node 1. A leaf gets no brackets. The parent pointer is checked on the
    // way down, with null expected for top nodes.
    for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
        ISysMenuNode* node = nodes[i];
        EXPECT_EQ(node->GetParentNode(), parent) << node->GetNodeID();
        out += " " + std::to_string(node->GetNodeID());
        if (!node->GetSubNodes().IsEmpty()) {
            out += " (";
            Walk(node->GetSubNodes(), node, out);
            out += " )";
        }
    }
}

// rfind with position 0 can match only at the start of the line, so the level must be its prefix,
// while the part may stand anywhere in it.
int CountLines(const AppLogCapture& log, const std::string& level, const std::string& part) {
    int count = 0;
    for (const std::string& line : log.Lines())
        if (line.rfind(level, 0) == 0 && line.find(part) != std::string::npos)
            ++count;
    return count;
}

}  // namespace

// Builds the configuration tables that the loaders read and registers the classes they create
// nodes and cells from. Each test adds its own rows and then asks metadata for the finished menu,
// bar or cell list.
class FrameDescriptorTest : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        if (HasFatalFailure())
            return;
        // The loaders create their objects from classes registered under these numbers, so they
        // must be in place before the first load.
        app.RegisterRuntimeObj(1031, RUNTIME_CLASS(CSysMenuNode));
        app.RegisterRuntimeObj(1022, RUNTIME_CLASS(CSysAppCell));
        // The tables have no keys, so one NODEID can stand in several rows; the cycle tests depend
        // on that. SYSMENUNODE also leaves out a legend column, to show what an absent column
        // gives.
        for (const wchar_t* ddl : {
                 L"CREATE TABLE SYSMENUNODE(NODEID INT, MENUID INT, PARENTID INT, NODETYPE INT, NODENAME "
                 L"VARCHAR(50), NODETIP VARCHAR(50), VISIBLE INT, NODEORDER INT, ACTINSIDS VARCHAR(50), "
                 L"NODEPROP TEXT)",
                 L"CREATE TABLE SYSTOOLBAR(TOOLBARID INT, TOOLBARNAME VARCHAR(50), TOOLBARTYPE INT, "
                 L"TOOLBARPROP "
                 L"TEXT)",
                 L"CREATE TABLE SYSTOOLBARBTN(BUTTONID INT, TOOLBARID INT, BUTTONNAME VARCHAR(50), "
                 L"BUTTONTEXT "
                 L"VARCHAR(50), BUTTONPROP TEXT, VISIBLE INT, DISPORDER INT)",
                 L"CREATE TABLE SYSSTATUSBAR(STATUSBARID INT, STATUSBARNAME VARCHAR(50))",
                 L"CREATE TABLE SYSSTATUSPANE(INDICATORID INT, STATUSBARID INT, INDICATORNAME VARCHAR(50), "
                 L"WIDTH INT, TEXTCOLOR INT, VISIBLE INT, DISPORDER INT)",
                 L"CREATE TABLE SYSAPPCELL(APPCELLID INT, CELLNAME VARCHAR(50), ACTINSID INT, "
                 L"TOOLBARACTINSIDS VARCHAR(50), LOADFLAG INT, CELLORDER INT)",
             })
            Exec(config, ddl);
    }

    // Parent 0 puts the node at the top level. The tip column is the same text for each node, so a
    // different tip has to come from the property document.
    void AddNode(int menu, int id, int parent, int order, int visible = 1, int type = 0,
                 const wchar_t* prop = L"") {
        Exec(config,
             L"INSERT INTO SYSMENUNODE(NODEID,MENUID,PARENTID,NODETYPE,NODENAME,NODETIP,VISIBLE,NODEORDER,"
             L"ACTINSIDS,NODEPROP) VALUES(?,?,?,?,?,?,?,?,?,?)",
             {Num(id), Num(menu), Num(parent), Num(type), L"node " + Num(id), L"column tip", Num(visible),
              Num(order), L"5,6", prop});
    }
    // A null list gives "null" and an empty one gives "", so the tests can tell a menu that failed
    // to load from one without nodes.
    std::string MenuTree(int menu) {
        CArray<ISysMenuNode*>* nodes = metadata->GetSysMenu(menu);
        if (!nodes)
            return "null";
        std::string out;
        Walk(*nodes, nullptr, out);
        return out;
    }
};

TEST_F(FrameDescriptorTest, MenuLoadsDepthFirstInNodeOrder) {
    // The orders go against the ids on purpose: node 1 has order 2 and node 2 has order 1, so node
    // 2 must come first. Under node 1 likewise, 12 comes before 11.
    AddNode(7, 1, 0, 2);
    AddNode(7, 2, 0, 1);
    AddNode(7, 3, 0, 3, 0);  // hidden
    AddNode(7, 11, 1, 2, 1, 1, L"<ROOT><NodeTip>document tip</NodeTip><Extra>x</Extra></ROOT>");
    AddNode(7, 12, 1, 1);
    AddNode(7, 121, 12, 1);
    AddNode(7, 122, 12, 2, 0);  // hidden
    AddNode(8, 4, 0, 1);        // another menu
    EXPECT_EQ(MenuTree(7), " 2 1 ( 12 ( 121 ) 11 )");
    EXPECT_EQ(metadata->GetSysMenu(7), metadata->GetSysMenu(7)) << "cached";

    // Index 1 at the top level is node 1, and index 1 below it is node 11, the one that was given
    // a type and a property document.
    ISysMenuNode* separator = (*metadata->GetSysMenu(7))[1]->GetSubNodes()[1];
    EXPECT_EQ(separator->GetNodeType(), 1);
    EXPECT_EQ(separator->GetMenuID(), 7);
    EXPECT_EQ(separator->GetParentID(), 1);
    EXPECT_EQ(separator->GetNodeName(), CString(L"node 11"));
    EXPECT_EQ(separator->GetActInsIDs(), CString(L"5,6"));
    EXPECT_EQ(separator->GetVisible(), 1);
    EXPECT_EQ(separator->GetNodeTip(), CString(L"document tip")) << "the document overrides the column";
    // The document writes the tag as "Extra", so the lookup has to ignore case.
    EXPECT_EQ(separator->GetProp(L"extra"), CString(L"x"));
    EXPECT_EQ(separator->GetLegendID(), 0) << "absent column";
    EXPECT_EQ(MenuTree(99), "") << "a menu without rows is an empty list";
}

TEST_F(FrameDescriptorTest, MenuCyclesAndDepthStopWithOneWarning) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> nodes;  // (id, parent)
        std::string tree;
        int warnings;
    };
    std::vector<std::pair<int, int>> chain;
    std::string chainTree;
    // Each node hangs under the one before, with node 1 at the top, so depth equals id. The
    // expected tree stops at kMaxMenuDepth, which must stay below 40 for this case to reach the
    // limit.
    for (int id = 1; id <= 40; ++id) {
        chain.push_back({id, id - 1});
        if (id <= COXClientObject::kMaxMenuDepth)
            chainTree += (id == 1 ? " " : " ( ") + std::to_string(id);
    }
    // Starts at 2 because the top node opens no bracket. With a limit of 3 the text would be " 1 (
    // 2 ( 3 ) )".
    for (int id = 2; id <= COXClientObject::kMaxMenuDepth; ++id)
        chainTree += " )";
    // In the first case a second row puts node 2 under itself; in the second, node 3 comes back
    // under its own child 4. The repeated node is dropped, the rest of the tree stays, and one
    // warning is logged.
    const Case cases[] = {
        {"own ancestor", {{1, 0}, {2, 1}, {2, 2}}, " 1 ( 2 )", 1},
        {"two-node cycle", {{1, 0}, {3, 1}, {4, 3}, {3, 4}}, " 1 ( 3 ( 4 ) )", 1},
        {"chain deeper than the limit", chain, chainTree, 1},
    };
    int menu = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new number for each case, because rows from earlier cases stay in the table and a
        // loaded menu is cached. The number also picks out this case's warning in the log.
        ++menu;
        int order = 0;
        for (auto [id, parent] : c.nodes)
            AddNode(menu, id, parent, ++order);
        // The capture has to exist before MenuTree, as that call loads the menu and logs the
        // warning.
        AppLogCapture log;
        EXPECT_EQ(MenuTree(menu), c.tree);
        EXPECT_EQ(CountLines(log, "WARN", "Menu " + std::to_string(menu) + ":"), c.warnings);
    }
}

TEST_F(FrameDescriptorTest, LoadSubMenuNodesGuardsThePathOfTheParent) {
    AddNode(5, 1, 0, 1);
    AddNode(5, 2, 1, 1);
    AddNode(5, 1, 2, 1);  // back to the top node
    CSysMenuNode top;
    // The top node is built by hand from a row that holds just its id, so the cycle can be noticed
    // only if the given node itself counts as part of the path.
    COXObject row;
    row.SetAt(L"NODEID", L"1");
    top.InitProps(&row);
    AppLogCapture log;
    EXPECT_TRUE(metadata->LoadSubMenuNodes(5, &top));
    ASSERT_EQ(top.GetSubNodes().GetSize(), 1);
    // Node 2 has a row for node 1 below it, but node 1 is where the load began, so node 2 ends up
    // without sub-nodes.
    EXPECT_EQ(top.GetSubNodes()[0]->GetSubNodes().GetSize(), 0);
    EXPECT_EQ(CountLines(log, "WARN", "Menu 5:"), 1);
    EXPECT_FALSE(metadata->LoadSubMenuNodes(5, nullptr));
}

TEST_F(FrameDescriptorTest, AddSubNodeOnce) {
    CSysMenuNode parent;
    auto* child = new CSysMenuNode;
    parent.AddSubNode(child);
    // Adding the same node again must leave one entry, so the list is checked for the pointer and
    // not just extended.
    parent.AddSubNode(child);
    ASSERT_EQ(parent.GetSubNodes().GetSize(), 1);
    EXPECT_EQ(child->GetParentNode(), &parent);
}

TEST_F(FrameDescriptorTest, MissingClassSkipsTheRowWithAnError) {
    AddNode(3, 1, 0, 1);
    AddNode(3, 2, 0, 2);
    // Registering under 1031 again replaces the menu node class set in SetUp. It has to happen
    // before menu 3 is first loaded, since a loaded menu is cached.
    app.RegisterRuntimeObj(1031, RUNTIME_CLASS(CSysAppCell));  // not a menu node
    AppLogCapture log;
    EXPECT_EQ(MenuTree(3), "");
    // Each of the two rows logs its own error, and the result is an empty list rather than null.
    EXPECT_EQ(CountLines(log, "ERROR", "1031"), 2);
}

TEST_F(FrameDescriptorTest, ToolBarWithButtons) {
    Exec(config,
         L"INSERT INTO SYSTOOLBAR(TOOLBARID,TOOLBARNAME,TOOLBARTYPE,TOOLBARPROP) VALUES(4,'bar',2,"
         L"'<ROOT><SmallIcon>1</SmallIcon></ROOT>')");
    // Four buttons for different reasons: b2 comes before b1 by its display order, b3 is hidden,
    // and the last belongs to bar 5. Bar 4 therefore gets two.
    Exec(config,
         L"INSERT INTO SYSTOOLBARBTN(BUTTONID,TOOLBARID,BUTTONNAME,BUTTONTEXT,BUTTONPROP,VISIBLE,DISPORDER) "
         L"VALUES"
         L"(1,4,'b1','column','<ROOT><ButtonText>from document</ButtonText></ROOT>',1,2),"
         L"(2,4,'b2','plain','',1,1),(3,4,'b3','hidden','',0,3),(4,5,'other','','',1,1)");
    ISysToolBar* bar = metadata->GetSysToolBar(4);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetToolBarName(), CString(L"bar"));
    EXPECT_EQ(bar->GetToolBarType(), 2);
    EXPECT_EQ(bar->GetSmallIcon(), 1);
    ASSERT_EQ(bar->GetButtons().GetSize(), 2);
    EXPECT_EQ(bar->GetButtons()[0]->GetButtonText(), CString(L"plain"));
    // The button's column says "column", but the text in its property document wins.
    EXPECT_EQ(bar->GetButtons()[1]->GetButtonText(), CString(L"from document"));
    EXPECT_EQ(metadata->GetSysToolBar(4), bar);
    // Bar 5 does have a button row, yet without a row in SYSTOOLBAR there is no bar to put it on.
    EXPECT_EQ(metadata->GetSysToolBar(5), nullptr) << "no header row";

    COXRecordSet again;
    auto* row = new COXObject;
    // The row is added before its value is set, which works because the record set holds the
    // object itself and not a copy.
    again.Add(row);
    row->SetAt(L"BUTTONID", L"9");
    CSysToolBar own;
    own.LoadButtons(&again);
    // The second load must replace the buttons of the first; appending would leave two with the id
    // 9.
    own.LoadButtons(&again);
    ASSERT_EQ(own.GetButtons().GetSize(), 1) << "a second load keeps only the new rows";
    EXPECT_EQ(own.GetButtons()[0]->GetButtonID(), 9);
}

TEST_F(FrameDescriptorTest, StatusBarWithPanes) {
    Exec(config, L"INSERT INTO SYSSTATUSBAR(STATUSBARID,STATUSBARNAME) VALUES(2,'status')");
    Exec(
        config,
        L"INSERT INTO SYSSTATUSPANE(INDICATORID,STATUSBARID,INDICATORNAME,WIDTH,TEXTCOLOR,VISIBLE,DISPORDER) "
        L"VALUES(1,2,'wide',120,255,1,1),(2,2,'no width',NULL,NULL,1,2),(3,2,'hidden',5,0,0,3)");
    // Pane 3 is hidden and drops out. Pane 2 has NULL for its width, which must read as 0 and not
    // keep the pane from loading.
    ISysStatusBar* bar = metadata->GetSysStatusBar(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetStatusBarName(), CString(L"status"));
    ASSERT_EQ(bar->GetPanes().GetSize(), 2);
    EXPECT_EQ(bar->GetPanes()[0]->GetWidth(), 120);
    EXPECT_EQ(bar->GetPanes()[0]->GetTextColor(), 255);
    EXPECT_EQ(bar->GetPanes()[1]->GetIndicatorName(), CString(L"no width"));
    EXPECT_EQ(bar->GetPanes()[1]->GetWidth(), 0);
    EXPECT_EQ(metadata->GetSysStatusBar(3), nullptr);
}

TEST_F(FrameDescriptorTest, AppCellsReadAgainWhileEmpty) {
    // The list exists even without rows. Being empty, it is not taken as final, so the rows added
    // below are found by the next call.
    CArray<ISysAppCell*>* cells = metadata->GetSysAppCells();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetSize(), 0);
    Exec(config,
         L"INSERT INTO SYSAPPCELL(APPCELLID,CELLNAME,ACTINSID,TOOLBARACTINSIDS,LOADFLAG,CELLORDER) VALUES"
         L"(1,'second',11,'3,4',1,2),(2,'first',12,'',1,1),(3,'not loaded',13,'',0,0)");
    cells = metadata->GetSysAppCells();
    ASSERT_EQ(cells->GetSize(), 2) << "read again while empty";
    // The cells follow CELLORDER and not their ids. The cell with LOADFLAG 0 is left out although
    // its order 0 would put it first.
    EXPECT_EQ((*cells)[0]->GetCellName(), CString(L"first"));
    EXPECT_EQ((*cells)[1]->GetToolBarActInsIDs(), CString(L"3,4"));
    EXPECT_EQ((*cells)[1]->GetActInsID(), 11);
    // With order 0 this cell would come first, but the list now has entries and is no longer read
    // from the database.
    Exec(config, L"INSERT INTO SYSAPPCELL(APPCELLID,CELLNAME,LOADFLAG,CELLORDER) VALUES(4,'late',1,0)");
    EXPECT_EQ(metadata->GetSysAppCells()->GetSize(), 2) << "read once afterwards";
}
