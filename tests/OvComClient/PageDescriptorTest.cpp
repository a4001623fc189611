// Multi-pages (tab pages, cells, splitters) and navigation trees from fixture rows.
#include <gtest/gtest.h>

#include "ActTestSupport.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

// Checks how multi-pages and navigation trees are built from rows of the configuration database.
// The fixture creates the tables empty, each test writes its rows, and only then asks the metadata
// object for a descriptor. That order matters, because a repeated request hands back the same
// object, so rows added after the first one cannot be counted on to appear. Most fixture rows
// carry an irregularity, such as a repeated id or a missing parent, and the expectations fix which
// row wins.
class PageDescriptorTest : public ActWorld {
protected:
    void SetUp() override {
        ActWorld::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so without this return the
        // statements below could run on an accessor that was never opened.
        if (HasFatalFailure())
            return;
        // Adjacent literals join into one statement; only the commas separate the six, so a lost
        // comma would merge two CREATE statements.
        for (const wchar_t* ddl : {
                 L"CREATE TABLE SYSMPAGE(MPAGEID INT, MPAGENAME VARCHAR(50), ENABESINGLESIZE INT, MPAGEPROP "
                 L"TEXT)",
                 L"CREATE TABLE SYSMPAGETAB(TABPAGEID INT, MPAGEID INT, TABPAGELABEL VARCHAR(50), "
                 L"TABPAGEORDER INT, "
                 L"TABPAGEPROP TEXT)",
                 L"CREATE TABLE SYSMPAGETABCELL(CELLID INT, MPAGEID INT, TABPAGEID INT, CELLORDER INT, "
                 L"ACTINSID "
                 L"INT, LOADFLAG INT, PAGESPLITID INT)",
                 L"CREATE TABLE SYSMPAGETABSPLIT(TABPAGEID INT, PAGESPLITID INT, PARENTSPLITID INT, "
                 L"SPLITTYPE INT, "
                 L"SPLITORDER INT, INITDISPRATIO FLOAT)",
                 L"CREATE TABLE SYSNAVTREE(NAVTREEID INT, NAVTREENAME VARCHAR(50), NAVTREEPROP TEXT)",
                 L"CREATE TABLE SYSNAVTREENODE(NODEID INT, NAVTREEID INT, NODENAME VARCHAR(50), NODEORDER "
                 L"INT, "
                 L"BKGDNCOLORFIELD VARCHAR(50), NODEPROP TEXT)",
             })
            Exec(config, ddl);
    }
    // Each cell is stored under multi-page 1, whatever tab page it names. The split argument is
    // the key that GetSplitCell looks up.
    void AddCell(int id, int tab, int order, int actInst, int loadFlag, int split) {
        Exec(config,
             L"INSERT INTO SYSMPAGETABCELL(CELLID,MPAGEID,TABPAGEID,CELLORDER,ACTINSID,LOADFLAG,PAGESPLITID) "
             L"VALUES(?,1,?,?,?,?,?)",
             {Num(id), Num(tab), Num(order), Num(actInst), Num(loadFlag), Num(split)});
    }
    // A parent of 0 marks a root. The table has no multi-page column, so a splitter belongs to a
    // multi-page only through its tab page.
    void AddSplit(int tab, int id, int parent, int order, const wchar_t* ratio = L"0.5") {
        Exec(config,
             L"INSERT INTO "
             L"SYSMPAGETABSPLIT(TABPAGEID,PAGESPLITID,PARENTSPLITID,SPLITTYPE,SPLITORDER,INITDISPRATIO) "
             L"VALUES(?,?,?,2,?,?)",
             {Num(tab), Num(id), Num(parent), Num(order), ratio});
    }
    // The tab page of the multi-page with the id.
    static ISysTabPage* Tab(ISysMPage* mpage, int tabId) {
        CArray<ISysTabPage*> pages;
        // GetTabPages appends, so the list must start empty for the search to see this
        // multi-page's tab pages alone.
        mpage->GetTabPages(&pages);
        for (INT_PTR i = 0; i < pages.GetSize(); ++i)
            if (pages[i]->GetTabPageID() == tabId)
                return pages[i];
        return nullptr;
    }
    // Keeps the order GetCells gives, so comparing with a vector checks the order as well as the
    // ids.
    static std::vector<int> CellIds(ISysTabPage* page) {
        CArray<ISysMPageCell*> cells;
        page->GetCells(cells);
        std::vector<int> ids;
        for (INT_PTR i = 0; i < cells.GetSize(); ++i)
            ids.push_back(cells[i]->GetCellID());
        return ids;
    }
};

TEST_F(PageDescriptorTest, MultiPageWithTabPagesCellsAndSplitters) {
    Exec(config,
         L"INSERT INTO SYSMPAGE(MPAGEID,MPAGENAME,ENABESINGLESIZE,MPAGEPROP) VALUES"
         L"(1,'frame',1,'<ROOT><MPageTitle>title</MPageTitle></ROOT>')");
    // Neither id nor insertion order matches TABPAGEORDER, so finding "first" (id 11) ahead of
    // "second" (id 10) proves the sort. Tab page 12 gets no cells or splitters and serves as the
    // empty case.
    Exec(config,
         L"INSERT INTO SYSMPAGETAB(TABPAGEID,MPAGEID,TABPAGELABEL,TABPAGEORDER) VALUES"
         L"(10,1,'second',2),(11,1,'first',1),(12,1,'third',3),(20,2,'other',1)");
    // Splits 7 and 8 have no splitter row, so GetSplitCell must match the cell's own PAGESPLITID.
    AddCell(100, 10, 1, 0, 1, 7);
    AddCell(101, 10, 2, 0, 1, 8);
    AddCell(102, 99, 1, 0, 1, 0);  // no such tab page
    AddCell(103, 11, 1, 0, 0, 0);  // not loaded
    AddSplit(10, 1, 0, 1, L"0.25");
    AddSplit(10, 2, 1, 2);
    // If this row were taken, its parent 0 and later order would make it replace root 1, just as
    // split 5 replaces split 4 on tab page 11.
    AddSplit(10, 2, 0, 3);   // a second row of PageSplitID 2
    AddSplit(10, 3, 77, 4);  // its parent is missing
    AddSplit(11, 4, 0, 1);
    AddSplit(11, 5, 0, 2);  // a later root
    AddSplit(20, 6, 0, 1);  // another multi-page

    ISysMPage* mpage = metadata->GetSysMPage(1);
    ASSERT_NE(mpage, nullptr);
    EXPECT_EQ(metadata->GetSysMPage(1), mpage);
    // Tab page 20 names multi-page 2, but that alone does not bring the multi-page into being.
    EXPECT_EQ(metadata->GetSysMPage(2), nullptr) << "no row";
    EXPECT_EQ(mpage->GetMPageName(), CString(L"frame"));
    EXPECT_EQ(mpage->GetMPageTitle(), CString(L"title"));
    EXPECT_EQ(mpage->GetEnabeSingleSize(), 1);

    EXPECT_EQ(mpage->GetTabPages(nullptr), 3);
    CArray<ISysTabPage*> pages;
    // The placeholder tells appending from overwriting: three are returned, four are in the list,
    // and the new ones start at index 1.
    pages.Add(nullptr);
    EXPECT_EQ(mpage->GetTabPages(&pages), 3);
    ASSERT_EQ(pages.GetSize(), 4) << "appended";
    EXPECT_EQ(pages[1]->GetTabPageLabel(), CString(L"first"));
    EXPECT_EQ(pages[2]->GetTabPageLabel(), CString(L"second"));

    ISysTabPage* second = Tab(mpage, 10);
    EXPECT_EQ(CellIds(second), (std::vector<int>{100, 101}));
    EXPECT_EQ(CellIds(Tab(mpage, 11)), std::vector<int>{});
    CArray<ISysMPageCell*> cells;
    cells.Add(nullptr);
    EXPECT_EQ(Tab(mpage, 12)->GetCells(cells), 0);
    EXPECT_EQ(cells.GetSize(), 1) << "the list unchanged";
    ASSERT_NE(second->GetSplitCell(8), nullptr);
    EXPECT_EQ(second->GetSplitCell(8)->GetCellID(), 101);
    EXPECT_EQ(second->GetSplitCell(9), nullptr);

    COXSysTabSpliter* root = second->GetRootSpliter();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_nPageSplitID, 1);
    EXPECT_FLOAT_EQ(root->m_fInitDispRatio, 0.25f);
    EXPECT_EQ(root->m_nSplitType, 2);
    ASSERT_EQ(root->m_arrChildren.GetSize(), 1) << "the second row of id 2 and the orphan are not linked";
    // Parent 1 shows that the first row of id 2 was kept; the second row has parent 0.
    EXPECT_EQ(root->m_arrChildren[0]->m_nParentSplitID, 1);
    EXPECT_EQ(root->m_arrChildren[0]->m_arrChildren.GetSize(), 0);
    ASSERT_NE(Tab(mpage, 11)->GetRootSpliter(), nullptr);
    EXPECT_EQ(Tab(mpage, 11)->GetRootSpliter()->m_nPageSplitID, 5) << "a later root replaces the first";
    EXPECT_EQ(Tab(mpage, 12)->GetRootSpliter(), nullptr);
}

TEST_F(PageDescriptorTest, ActInstancesReachedThroughTheCellsDealers) {
    Exec(config, L"INSERT INTO SYSMPAGE(MPAGEID,MPAGENAME) VALUES(1,'frame')");
    Exec(config, L"INSERT INTO SYSMPAGETAB(TABPAGEID,MPAGEID,TABPAGEORDER) VALUES(10,1,1)");
    AddAct(1);
    AddInst(500, 1);
    AddInst(501, 1);
    AddDealer(1, 500, 7, 600, L"", 1);
    AddDealer(2, 500, 7, 0, L"", 2);  // no destination: not counted
    // Links two instances that both sit in cells, so 500 is a destination inside the multi-page.
    AddDealer(3, 501, 7, 500, L"", 1);
    AddCell(100, 10, 1, 500, 1, 0);
    AddCell(101, 10, 2, 501, 1, 0);
    AddCell(102, 10, 3, 999, 1, 0);  // no such act instance
    ISysMPage* mpage = metadata->GetSysMPage(1);
    ASSERT_NE(mpage, nullptr);

    CUIntArray ids;
    // The count and the list differ: 500 and 600 are both listed, but only 600 is counted, since
    // 500 is a cell's own. The cell with the unknown instance 999 adds nothing.
    EXPECT_EQ(mpage->GetMsgActInstIDs(0, &ids), 1) << "600 is the one destination outside the cells";
    std::vector<UINT> got(ids.GetData(), ids.GetData() + ids.GetSize());
    EXPECT_EQ(got, (std::vector<UINT>{500, 600}));
    CUIntArray sources;
    EXPECT_EQ(mpage->GetMsgActInstIDs(1, &sources), 0) << "every source is a cell's own";
    EXPECT_EQ(sources.GetSize(), 0);
    // Without a list the call still counts.
    EXPECT_EQ(mpage->GetMsgActInstIDs(0, nullptr), 1);
}

TEST_F(PageDescriptorTest, NavigationTreeDefaultsAndNodes) {
    Exec(config,
         L"INSERT INTO SYSNAVTREE(NAVTREEID,NAVTREENAME,NAVTREEPROP) VALUES(3,'plain',''),"
         L"(4,'styled','<ROOT><HasButtons>0</HasButtons><EditLabels>1</EditLabels></ROOT>')");
    // Node 2 is inserted last but has order 0, so it must come first. Two rows share id 1 to test
    // the lookup.
    Exec(config,
         L"INSERT INTO SYSNAVTREENODE(NODEID,NAVTREEID,NODENAME,NODEORDER,BKGDNCOLORFIELD,NODEPROP) VALUES"
         L"(1,3,'earlier',1,'COLOR',''),(1,3,'later',2,'',''),(2,3,'first',0,'',"
         L"'<ROOT><DragIFExpression>A=1</DragIFExpression></ROOT>')");
    // Tree 3 has empty properties and shows the defaults. Tree 4 flips only the two settings it
    // names, and the others stay at their defaults.
    struct Case {
        int id;
        int hasButtons, infoTip, editLabels, hasLine;
    } cases[] = {{3, 1, 1, 0, 1}, {4, 0, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ISysNavTree* tree = metadata->GetSysNavTree(c.id);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->GetHasButtons(), c.hasButtons);
        EXPECT_EQ(tree->GetInfoTip(), c.infoTip);
        EXPECT_EQ(tree->GetEditLabels(), c.editLabels);
        EXPECT_EQ(tree->GetHasLine(), c.hasLine);
        EXPECT_EQ(tree->GetCheckBoxes(), 0);
    }
    ISysNavTree* tree = metadata->GetSysNavTree(3);
    // Both rows of id 1 stay in the list, the earlier at index 1; only GetNodeByID settles on the
    // later one. Splitters do the opposite and keep the first row of an id.
    ASSERT_EQ(tree->GetNodes().GetSize(), 3);
    EXPECT_EQ(tree->GetNodes()[0]->GetNodeName(), CString(L"first"));
    EXPECT_EQ(tree->GetNodes()[1]->GetBkgdnColorField(), CString(L"COLOR"));
    ASSERT_NE(tree->GetNodeByID(1), nullptr);
    EXPECT_EQ(tree->GetNodeByID(1)->GetNodeName(), CString(L"later")) << "the later node of an id";
    EXPECT_EQ(tree->GetNodeByID(9), nullptr);
    ISysNavTreeNode* first = tree->GetNodeByID(2);
    // A node reached through its tree still has no pointer back to it, so callers must keep the
    // tree themselves.
    EXPECT_EQ(first->GetNavTree(), nullptr);
    EXPECT_EQ(first->GetDragIFExpression(), CString(L"A=1"));
    first->SetDropIFExpression(L"B=2");
    EXPECT_EQ(first->GetDropIFExpression(), CString(L"B=2"));
    // A tree without nodes is an object with an empty list; only a missing tree row gives null.
    EXPECT_EQ(metadata->GetSysNavTree(4)->GetNodes().GetSize(), 0);
    EXPECT_EQ(metadata->GetSysNavTree(5), nullptr);
}
