// The navigation tree handler over the configuration and application databases of the record list
// tests, driving an in-memory tree: node types, visibility, expanders and loading on demand, the
// last path, the worker load, removal and the node macros and decorations.
#include "GridListWorld.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvAppGuiMod/pages/TreeSinkModel.h"

using NaveTreeCtrl::COXNaveTreeHandler;
using NaveTreeCtrl::CTreeSinkModel;

namespace {

// A handler whose stored settings are the path given to it.
class SavedPathHandler : public COXNaveTreeHandler {
public:
    SavedPathHandler(CString path, CString selNode)
        : m_path(std::move(path)), m_selNode(std::move(selNode)) {}
    // Replaces the stored settings but still goes through ParseLastNodePath, so the restore tests
    // use the handler's own parsing.
    BOOL LoadNavTreeUserSettings() override { return ParseLastNodePath(m_path, m_selNode); }

private:
    CString m_path, m_selNode;
};

// Sets up one small world for the tree tests: three navigation trees in the configuration database
// and the rows they show in the application database. Each test gets a fresh copy, so it may
// change both freely.
class NaveTreeTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        AddArticleTemplates();
        // Tree 1 has fixed nodes 1, 3 and 5 at the top, writers under 1 with articles below them,
        // and node 6, which repeats under itself. Tree 2 loads in a worker and tree 3 contains a
        // cycle. Preset values are XML kept as text inside XML, hence the escaped brackets, and
        // doubled quotes are SQL's way of writing one quote.
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(30,'RES_CAT','category','CAT','',''),"
            "(90,'RES_SYSNAVTREE','tree','SYSNAVTREE','',''),(91,'RES_SYSNAVTREENODE','node','SYSNAVTREENODE'"
            ",'','');"
            "INSERT INTO SYSTABLEDICT VALUES('CAT','category','CID','CNAME');"
            "INSERT INTO SYSFIELDDICT "
            "VALUES(20,'CAT','CID',2,1,0,0,0,0,''),(21,'CAT','CNAME',0,2,0,0,0,0,''),"
            "(22,'CAT','PARENT',2,3,0,0,0,0,'');"
            "INSERT INTO SysNavTree VALUES(1,'tree','<ROOT><EnableSaveRestore>1</EnableSaveRestore></ROOT>'),"
            "(2,'threaded','<ROOT><LoadInThread>1</LoadInThread></ROOT>'),(3,'cycle','');"
            "INSERT INTO SysNavTreeNode VALUES"
            "(1,1,0,0,'w','Writers',NULL,NULL,1,0,1,"
            "'<ROOT><PRESETVALUE>&lt;KIND&gt;w&lt;/KIND&gt;</PRESETVALUE></ROOT>'),"
            "(2,1,1,1,'wr','@WNAME@','SELECT WID AS PAM_RESINSTID, WNAME FROM WRITER ORDER BY "
            "WID','',1,20,2,''),"
            "(3,1,0,0,'h','Hidden',NULL,NULL,1,0,3,"
            "'<ROOT><VisibleControl>1</VisibleControl><VisibleExpress>@SHOW@</VisibleExpress></ROOT>'),"
            "(4,1,3,0,'hh','Under hidden',NULL,NULL,1,0,4,''),"
            "(5,1,0,0,'c','Categories',NULL,NULL,1,0,5,"
            "'<ROOT><PRESETVALUE>&lt;PAM_RESINSTID&gt;0&lt;/PAM_RESINSTID&gt;</PRESETVALUE></ROOT>'),"
            "(6,1,5,4,'cat','@CNAME@ (@N@)',"
            "'SELECT CID AS PAM_RESINSTID, CNAME, PARENT, HOT, INK, PIC FROM CAT WHERE PARENT = "
            "@PAM_RESINSTID@ ORDER BY CID','',1,30,"
            "6,'<ROOT><EnableNodeCount>1</EnableNodeCount>"
            "<NodeCountSQL>SELECT COUNT(*) AS N FROM CAT WHERE CNAME = ''@CNAME@''</NodeCountSQL>"
            "<NodeCountSQLExePos>1</NodeCountSQLExePos><EnableNodeBold>1</EnableNodeBold><SetBoldMethod>1"
            "</SetBoldMethod><NodeBoldField>HOT</NodeBoldField><EnableNodeColor>1</EnableNodeColor>"
            "<SetColorMethod>1</SetColorMethod><TextColorField>INK</TextColorField>"
            "<EnableNodeImage>1</EnableNodeImage><SetImageMethod>1</SetImageMethod>"
            "<ImageLegendField>PIC</ImageLegendField><EnableLabelEdit>1</EnableLabelEdit><EditFieldName>CNAME"
            "</EditFieldName><EnableDragDrop>1</EnableDragDrop><DragDropTargetResID>30</DragDropTargetResID>"
            "<DragDropSQLExePos>1</DragDropSQLExePos><DraggingFieldName>PARENT</DraggingFieldName>"
            "<RefTargetFieldName>PAM_RESINSTID</RefTargetFieldName><SaveCheckSQLWhere>CNAME = ''@CNAME@'' "
            "AND PARENT = @PARENT@</SaveCheckSQLWhere>"
            "</ROOT>'),"
            "(7,1,2,1,'a','@TITLE@','SELECT ID AS PAM_RESINSTID, TITLE, 0 AS CHILDCOUNT FROM ARTICLE "
            "WHERE WRITERID = @WR.PAM_RESINSTID@ ORDER BY ID','',1,12,7,''),"
            "(8,1,7,0,'d','detail',NULL,NULL,1,0,8,''),"
            "(20,2,0,1,'wr','@WNAME@','SELECT WID AS PAM_RESINSTID, WNAME FROM WRITER ORDER BY "
            "WID','',1,20,1,''),"
            "(30,3,0,0,'top','Top',NULL,NULL,1,0,1,"
            "'<ROOT><PRESETVALUE>&lt;PAM_RESINSTID&gt;1&lt;/PAM_RESINSTID&gt;</PRESETVALUE></ROOT>'),"
            "(31,3,30,4,'cy','@CNAME@','SELECT CID AS PAM_RESINSTID, CNAME FROM CYC WHERE PARENT = "
            "@PAM_RESINSTID@',"
            "'',1,30,2,'<ROOT><LoadSubNode>1</LoadSubNode></ROOT>');");
        // Each act instance opens one tree: 201 the main one, 202 the threaded one, 203 the cycle.
        // 204 opens the main tree again with a start path down to category 2.
        AddActInst(201, 1, "<PAM_NAVTREEID>1</PAM_NAVTREEID>");
        AddActInst(202, 1, "<PAM_NAVTREEID>2</PAM_NAVTREEID>");
        AddActInst(203, 1, "<PAM_NAVTREEID>3</PAM_NAVTREEID>");
        AddActInst(204, 1,
                   "<PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_TOSELNODEPATH>91,5;30,1;30,2</PAM_TOSELNODEPATH>");
        AddArticles(3);
        // PARENT builds the categories: News (1) and O'Hara (5) at the top, World (2) and Local
        // (3) under News, Europe (4) under World. In CYC each of the two rows is the other's
        // parent. The trigger makes the database refuse the name boom, which gives the label test
        // a write that fails.
        Sql(appDb,
            "CREATE TABLE CAT(CID INT, CNAME VARCHAR(50), PARENT INT, HOT INT, INK INT, PIC INT);"
            "INSERT INTO CAT VALUES(1,'News',0,1,255,0),(2,'World',1,0,0,7),(3,'Local',1,0,0,0),"
            "(4,'Europe',2,0,0,0),(5,'O''Hara',0,0,0,0);"
            "CREATE TABLE CYC(CID INT, CNAME VARCHAR(50), PARENT INT);"
            "INSERT INTO CYC VALUES(1,'A',2),(2,'B',1);"
            "CREATE TRIGGER REFUSE BEFORE UPDATE ON CAT WHEN NEW.CNAME = 'boom' BEGIN SELECT RAISE(ABORT, "
            "'refused'); "
            "END;");
        // A failure here ends this SetUp alone; derived fixtures have to ask HasFatalFailure
        // before they go on.
        ASSERT_EQ(Start(), 1);
    }

    // Opens the tree of an act instance into the shared model. A test may pass its own handler,
    // such as one with a saved path; null means a plain one. The check is an EXPECT because
    // gtest's ASSERT macros work only in functions that return void.
    std::unique_ptr<COXNaveTreeHandler> Make(int actInstId,
                                             std::unique_ptr<COXNaveTreeHandler> handler = nullptr) {
        if (!handler)
            handler = std::make_unique<COXNaveTreeHandler>();
        EXPECT_TRUE(handler->CreateNavTree(&tree, ContextOf(actInstId)));
        return handler;
    }
    // Parent 0 is the top level and a result of 0 means not found. The text is the full label as
    // shown, with the count, so a test has to write News (1).
    int Child(int parent, const wchar_t* text) { return tree.FindChild(parent, text); }

    // Handlers are given this model's address and go on using it, so it must outlive them.
    // Handlers held by tests or derived fixtures are destroyed before this base member.
    CTreeSinkModel tree;
};

TEST_F(NaveTreeTest, NodeTypesVisibilityAndLoadingOnDemand) {
    auto handler = Make(201);
    EXPECT_EQ(tree.ChildTexts(0), L"Writers,Categories") << "a hidden node and its children make no item";
    EXPECT_EQ(tree.loaded, 1);
    int writers = Child(0, L"Writers");
    COXObject* fixed = handler->GetItemRecord(writers);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetValue(L"NODEID"), L"1");
    EXPECT_EQ(fixed->GetValue(L"PAM_RESID"), L"0");
    EXPECT_EQ(fixed->GetValue(L"KIND"), L"w");
    // The three entries are NODEID, PAM_RESID and the preset KIND.
    EXPECT_EQ(fixed->GetCount(), 3) << "a fixed node without SQL holds only its id, resource and presets";
    EXPECT_TRUE(tree.Find(writers)->hasChildren);
    EXPECT_TRUE(tree.Find(writers)->expanded);

    // Expanding twice loads once.
    handler->OnItemExpanding(writers);
    handler->OnItemExpanding(writers);
    EXPECT_EQ(tree.ChildTexts(writers), L"Ann,Bo,Cy");
    int ann = Child(writers, L"Ann");
    EXPECT_TRUE(tree.Find(ann)->hasChildren);
    // The article query asks for @WR.PAM_RESINSTID@. The prefix wr belongs to the writer node, so
    // the id comes from Ann's record, 3, and not from a field of the article.
    handler->OnItemExpanding(ann);
    EXPECT_EQ(tree.ChildTexts(ann), L"t1,t3") << "the macro with a dot took the writer's id from the parent";
    EXPECT_FALSE(tree.Find(Child(ann, L"t1"))->hasChildren) << "CHILDCOUNT 0 beats the metadata children";

    // The self-referencing node: an expander where its query has rows, the same query one level down.
    int categories = Child(0, L"Categories");
    // Node 5 presets PAM_RESINSTID to 0, so the query of node 6 first selects rows with PARENT 0.
    // Under News the same query runs with 1 and finds World and Local. The number in each label
    // comes from NodeCountSQL, which counts rows with that name, not children.
    handler->OnItemExpanding(categories);
    EXPECT_EQ(tree.ChildTexts(categories), L"News (1),O'Hara (1)");
    int news = Child(categories, L"News (1)");
    // Whether an expander is shown follows from the data: rows with PARENT 1 exist, none with
    // PARENT 5.
    EXPECT_TRUE(tree.Find(news)->hasChildren);
    EXPECT_FALSE(tree.Find(Child(categories, L"O'Hara (1)"))->hasChildren);
    handler->OnItemExpanding(news);
    EXPECT_EQ(tree.ChildTexts(news), L"World (1),Local (1)");
    EXPECT_EQ(LogCount(L"WARN"), 0);
}

// Bold, colour and image are each read from a field named in node 6: HOT, INK and PIC. News has 1,
// 255 and 0, so it is bold and coloured without an image. World has 0, 0 and 7: an INK of 0 leaves
// the default colour, shown as -1, and legend 7 serves both states.
TEST_F(NaveTreeTest, DecorationsOfAnItem) {
    auto handler = Make(201);
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    handler->OnItemExpanding(news);
    int world = Child(news, L"World (1)");
    struct Row {
        const char* name;
        int item;
        bool bold;
        int64_t ink;
        std::pair<int, int> legends;
    } rows[] = {
        {"bold field, colour field", news, true, 255, {0, 0}},
        {"image legend from a field, selected falls back to it", world, false, -1, {7, 7}},
        {"a value with a quote counted by its bound name",
         Child(categories, L"O'Hara (1)"),
         false,
         -1,
         {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.item, 0);
        EXPECT_EQ(tree.Find(row.item)->bold, row.bold);
        EXPECT_EQ(tree.Find(row.item)->textColour, row.ink);
        EXPECT_EQ(handler->GetItemLegends(row.item), row.legends);
    }
    // A later false bold does not take the bold type away.
    handler->GetItemRecord(news)->SetAt(L"HOT", L"0");
    handler->DecorateTreeItem(news, handler->GetRecordTreeNode(handler->GetItemRecord(news)));
    EXPECT_TRUE(tree.Find(news)->bold);
}

TEST_F(NaveTreeTest, LastPathRoundTripAndMalformedEntries) {
    auto first = Make(201);
    int categories = Child(0, L"Categories");
    first->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    first->OnItemExpanding(news);
    int world = Child(news, L"World (1)");
    first->OnItemExpanding(world);
    int europe = Child(world, L"Europe (1)");
    CString selNode;
    CString path = first->GetNodePath(europe, selNode);
    // The path lists a resource and instance pair per level, from the top item down. Categories
    // has no resource of its own, so it appears as 91, the resource of tree nodes, with its node
    // id 5. Then come News, World and Europe as records of resource 30.
    EXPECT_EQ(path, L"91,5;30,1;30,2;30,4");
    EXPECT_EQ(selNode, L"30,4");
    first.reset();

    // Opened again: the path is loaded during the load and its last node selected.
    tree = CTreeSinkModel();
    auto again = Make(201, std::make_unique<SavedPathHandler>(path, selNode));
    int reopened = Child(Child(Child(Child(0, L"Categories"), L"News (1)"), L"World (1)"), L"Europe (1)");
    ASSERT_NE(reopened, 0);
    EXPECT_EQ(tree.GetSelectedItem(), reopened);

    // One malformed entry empties the restore set; the selected pair still applies.
    EXPECT_TRUE(again->ParseLastNodePath(L"91,5;7;30,1", L"30,1"));
    EXPECT_EQ(again->FindTreeItemByResInst(91, 5), 0);
    EXPECT_TRUE(again->IsLastSelNode(30, 1));

    // A path given at creation opens without selecting.
    tree = CTreeSinkModel();
    // Act instance 204 brings its path as a parameter. World is reached because the path opened
    // Categories and News, but unlike a saved path it comes with no node to select.
    auto given = Make(204);
    int world2 = Child(Child(Child(0, L"Categories"), L"News (1)"), L"World (1)");
    EXPECT_NE(world2, 0);
    EXPECT_EQ(tree.GetSelectedItem(), 0);
}

TEST_F(NaveTreeTest, RemovingAnItemForgetsItsSubtree) {
    auto handler = Make(201);
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    handler->OnItemExpanding(news);
    // Europe has an item only after World is expanded. Without this the subtree would be three
    // items, not the four counted below.
    handler->OnItemExpanding(Child(news, L"World (1)"));
    ASSERT_NE(handler->FindResInstNodeRecord(30, 4), 0);
    // Searches below the given parent for a resource and instance pair, here World as 30 and 2.
    EXPECT_EQ(handler->FindChildTreeItem(news, 30, 2), Child(news, L"World (1)"));
    size_t before = tree.Size();
    EXPECT_TRUE(handler->DeleteTreeNodeItem(news));
    for (int id : {1, 2, 3, 4})
        EXPECT_EQ(handler->FindResInstNodeRecord(30, id), 0) << id;
    // News, World, Local and Europe are gone from the model, and the loop above shows that their
    // records can no longer be found either. A second delete with the same item id finds nothing
    // and returns false.
    EXPECT_EQ(tree.Size(), before - 4);
    EXPECT_FALSE(handler->DeleteTreeNodeItem(news));

    // Reloading a node makes its children once again.
    handler->ReloadNode(categories);
    EXPECT_EQ(tree.ChildTexts(categories), L"News (1),O'Hara (1)");
}

// Reads the name straight from the database, so a test sees what was really stored and not what
// the handler holds in its records. A missing row gives an empty string, which the delete tests
// rely on.
std::string CategoryName(sqlite3* db, int id) {
    sqlite3_stmt* statement = nullptr;
    std::string name;
    if (sqlite3_prepare_v2(db, ("SELECT CNAME FROM CAT WHERE CID=" + std::to_string(id)).c_str(), -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // The text has been copied into name by now, as SQLite's pointer ends with the statement. If
    // preparing failed, the statement is null, and finalizing null does nothing.
    sqlite3_finalize(statement);
    return name;
}

TEST_F(NaveTreeTest, LabelEditChecksWritesAndRestores) {
    auto handler = Make(201);
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    handler->OnItemExpanding(news);
    int world = Child(news, L"World (1)");
    // The edit calls take no item, they work on the selected one.
    tree.SelectItem(world);
    CString editText;
    int limit = 0;
    // The edit starts from the CNAME field, not from the label, so the count in brackets cannot be
    // typed back into the name.
    ASSERT_TRUE(handler->OnBeginLabelEdit(editText, limit));
    EXPECT_EQ(editText, L"World") << "the stored value, not the label";
    EXPECT_EQ(limit, 100);

    // The rows run in order on one item, so stored names and box counts carry over: after the
    // fourth row the name stays Wo'rld, and boxes is the running total of messages. Local is
    // refused by SaveCheckSQLWhere, which finds a row with that name under the same parent, 1;
    // boom passes that check and fails in the database trigger.
    struct Row {
        const char* name;
        const wchar_t* typed;  // null: the edit was cancelled
        bool written;
        const char* stored;
        const wchar_t* label;
        size_t boxes;
    } rows[] = {
        {"cancelled", nullptr, false, "World", L"World (1)", 0},
        {"a sibling's name is refused", L"Local", false, "World", L"World (1)", 1},
        {"a failed write keeps label and record", L"boom", false, "World", L"World (1)", 2},
        {"a quote is stored intact", L"Wo'rld", true, "Wo'rld", L"Wo'rld (1)", 2},
        // An emptied label was stored and left a blank item in the tree.
        {"an empty text is refused", L"", false, "Wo'rld", L"Wo'rld (1)", 3},
        {"blanks alone are refused", L" \t ", false, "Wo'rld", L"Wo'rld (1)", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString typed = row.typed ? row.typed : L"";
        // A null pointer means the edit was cancelled and shows no message, while an empty string
        // is text the user entered and is refused with one.
        EXPECT_EQ(handler->OnEndLabelEdit(row.typed ? &typed : nullptr) != FALSE, row.written);
        EXPECT_EQ(CategoryName(appDb, 2), row.stored);
        EXPECT_EQ(Utf8(handler->GetItemRecord(world)->GetValue(L"CNAME")), row.stored);
        EXPECT_EQ(tree.GetItemText(world), row.label);
        EXPECT_EQ(host.Boxes().size(), row.boxes);
    }
}

// Top starts with id 1, so the query finds B (parent 1), under B it finds A (parent 2), and under
// A it would find B again. B is already on the branch, so loading ends there with a warning.
// LoadSubNode makes a single expand go through all these levels at once, which is why without the
// stop it would not end.
TEST_F(NaveTreeTest, SelfReferenceCycleStopsWithOneWarning) {
    auto handler = Make(203);
    int top = Child(0, L"Top");
    handler->OnItemExpanding(top);
    int b = Child(top, L"B");
    ASSERT_NE(b, 0);
    int a = Child(b, L"A");
    ASSERT_NE(a, 0);
    EXPECT_EQ(tree.ChildTexts(a), L"");
    EXPECT_EQ(LogCount(L"WARN"), 1);
}

// The worker reads the data, but items are made only when the posted job runs on the dispatcher.
// The queue holds each job until RunPosted, so the test can look at the state in between.
TEST_F(NaveTreeTest, WorkerLoadAppliedInOrderOnceAndDroppedWithItsTree) {
    auto hop = std::make_shared<QueueDispatcher>();
    auto handler = std::make_unique<COXNaveTreeHandler>();
    // The dispatcher has to be set before CreateNavTree, since creating a threaded tree already
    // starts the worker.
    handler->SetDispatcher(hop);
    ASSERT_TRUE(handler->CreateNavTree(&tree, ContextOf(202)));
    EXPECT_TRUE(handler->IsWorkerBusy());
    handler->StartLoad();
    ASSERT_TRUE(hop->WaitPosted(1));
    EXPECT_EQ(tree.Size(), 0u) << "the worker makes no item itself";
    EXPECT_EQ(hop->RunPosted(), 1) << "a second load while the worker runs is ignored";
    EXPECT_EQ(tree.ChildTexts(0), L"Ann,Bo,Cy");
    EXPECT_EQ(tree.loaded, 1);
    EXPECT_FALSE(handler->IsWorkerBusy());

    CTreeSinkModel other;
    auto gone = std::make_unique<COXNaveTreeHandler>();
    gone->SetDispatcher(hop);
    ASSERT_TRUE(gone->CreateNavTree(&other, ContextOf(202)));
    ASSERT_TRUE(hop->WaitPosted(1));
    // The handler goes away while its finished load still waits in the queue. Running that job
    // afterwards must touch neither the handler nor its model, so other stays empty.
    gone.reset();
    hop->RunPosted();
    EXPECT_EQ(other.Size(), 0u);
}

}  // namespace

namespace {

// Adds act instances to the tree world and opens the branch Writers, Ann, t1, so a test can select
// an item three levels deep at once.
class NaveTreeActionTest : public NaveTreeTest {
protected:
    void SetUp() override {
        NaveTreeTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before using a world that did not start.
        if (HasFatalFailure())
            return;
        // 301 records the arguments it is called with, 302 is the action given a false answer
        // below, and 303 reloads the tree node with id 5. The dictionary rows make HOT, INK and
        // PIC known fields of CAT, which the tests of the look and order actions write.
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(7,'reload',0,'','GUID_TESTACTS','CallReloadNaveTreeNode');"
            "INSERT INTO SYSACTINST VALUES(301,1,'record',0,"
            "'<ROOT><WHO>@WNAME@</WHO><PATH>@PAM_SELNODEPATH@</PATH></ROOT>',0),"
            "(302,3,'stop',0,'',0),(303,7,'reload',0,'<ROOT><PAM_GETNODEMETHOD>2</PAM_GETNODEMETHOD>"
            "<PAM_TREENODEID>5</PAM_TREENODEID></ROOT>',0);"
            "INSERT INTO SYSFIELDDICT VALUES(23,'CAT','HOT',2,4,0,0,0,0,''),(24,'CAT','INK',2,5,0,0,0,0,''),"
            "(25,'CAT','PIC',2,6,0,0,0,0,'');");
        // The base SetUp has already started the client, so metadata read until now may be cached.
        // Clearing it lets the rows just inserted be seen.
        if (IComClientObject* metadata = GetClientObject())
            metadata->ClearCache();
        Acts().answers[L"Stop"] = L"<ROOT><PAM_RESULT>0</PAM_RESULT></ROOT>";
        handler = Make(201);
        writers = Child(0, L"Writers");
        handler->OnItemExpanding(writers);
        ann = Child(writers, L"Ann");
        handler->OnItemExpanding(ann);
        article = Child(ann, L"t1");
    }
    // Runs one of the tree's actions by name with the given parameters, without an act instance
    // list.
    CString Call(const wchar_t* name, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        return handler->ActInvoke(name, ContextOf(201, args));
    }

    std::unique_ptr<COXNaveTreeHandler> handler;
    int writers = 0, ann = 0, article = 0;
};

TEST_F(NaveTreeActionTest, ActListsSkipZeroStopOnFalseResultAndNeedASelection) {
    // Without a selected item there is no record to build a context from, so the list is refused
    // before its first action runs.
    EXPECT_FALSE(handler->HandleNaveTreeActInsIDs(L"301", nullptr)) << "nothing selected";
    EXPECT_EQ(Acts().Count(L"Record"), 0);
    tree.SelectItem(article);
    struct Row {
        const char* name;
        const wchar_t* ids;
        bool result;
        int records;
    } rows[] = {
        {"0 skipped", L"301,0,301", true, 2},
        {"false PAM_RESULT stops", L"302,301", false, 0},
    };
    // An id of 0 is passed over and the rest of the list goes on. A PAM_RESULT of 0 ends the list
    // and makes the whole call false, so 301 after 302 does not run. The recorded calls are
    // cleared per row to keep the counts apart.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Acts().calls.clear();
        EXPECT_EQ(handler->HandleNaveTreeActInsIDs(row.ids, nullptr) != FALSE, row.result);
        EXPECT_EQ(Acts().Count(L"Record"), row.records);
    }
}

TEST_F(NaveTreeActionTest, ContextOfTheSelectedRecord) {
    tree.SelectItem(article);
    ASSERT_TRUE(handler->HandleNaveTreeActInsIDs(L"301", nullptr));
    ASSERT_EQ(Acts().calls.size(), 1u);
    const COXObject& args = Acts().calls[0].args;
    EXPECT_EQ(args.GetValue(L"PAM_RESID"), L"12");
    EXPECT_EQ(args.GetValue(L"PAM_RESINSTID"), L"1");
    // The article's record has no WNAME, so the search for the macro goes up to its parent Ann.
    // PAM_SELNODEPATH is built like the saved path: tree node 1, writer 3, article 1.
    EXPECT_EQ(args.GetValue(L"WHO"), L"Ann") << "a macro takes the nearest ancestor's field";
    EXPECT_EQ(args.GetValue(L"PATH"), L"91,1;20,3;12,1");
}

// The name is matched without regard to case. Method 0 reads the values from XML text, method 1
// runs a query and keeps its columns as preset values. The query uses the values set just before:
// no writer is called O'Neil, so WID = 3 finds Ann. The quote in O'Neil would break the statement
// if values were pasted into the text.
TEST_F(NaveTreeActionTest, OwnActionsByNameAnyCase) {
    EXPECT_TRUE(
        Call(L"callsetcontextpresetvalue",
             {{L"PAM_SETCTXVALMETHOD", L"0"}, {L"PAM_PRESETVALUES", L"<SHOW>3</SHOW><WHO>O'Neil</WHO>"}})
            .IsEmpty());
    EXPECT_EQ(handler->GetPresetValues().GetValue(L"SHOW"), L"3");
    EXPECT_TRUE(Call(L"CallSetContextPresetValue", {{L"PAM_SETCTXVALMETHOD", L"1"},
                                                    {L"PAM_VALUESQL",
                                                     L"SELECT WNAME AS PICK FROM WRITER WHERE "
                                                     L"WNAME = '@WHO@' OR WID = @SHOW@"},
                                                    {L"PAM_SQLEXEPOS", L"1"}})
                    .IsEmpty());
    EXPECT_EQ(handler->GetPresetValues().GetValue(L"PICK"), L"Ann") << "preset values are bound";

    // An act instance whose entry is the tree's own action runs on the tree, not through the acts.
    int categories = Child(0, L"Categories");
    tree.SelectItem(article);
    // Instance 303 names CallReloadNaveTreeNode, so the tree handles it and no call is recorded.
    // Its method 2 finds the node by its id, 5, so Categories is reloaded and opened although an
    // article is selected.
    ASSERT_TRUE(handler->HandleNaveTreeActInsIDs(L"303", nullptr));
    EXPECT_EQ(Acts().calls.size(), 0u);
    EXPECT_EQ(tree.ChildTexts(categories), L"News (1),O'Hara (1)");
    EXPECT_TRUE(tree.Find(categories)->expanded);
}

TEST_F(NaveTreeActionTest, DeleteRecordAsksAndLogsRecordsWithoutId) {
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    handler->OnItemExpanding(news);
    int local = Child(news, L"Local (1)");
    tree.SelectItem(local);
    // With the answer no, neither the row nor the item may change. The box shows the text given in
    // PAM_DELETEMESSAGE.
    host.questionAnswer = IDNO;
    Call(L"CallDeleteNavTreeRecord", {{L"PAM_DELETETIP", L"1"}, {L"PAM_DELETEMESSAGE", L"Delete?"}});
    EXPECT_EQ(CategoryName(appDb, 3), "Local");
    EXPECT_EQ(tree.ChildTexts(news), L"World (1),Local (1)");
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, L"Delete?");

    host.questionAnswer = IDYES;
    Call(L"CallDeleteNavTreeRecord", {{L"PAM_DELETETIP", L"1"}});
    EXPECT_EQ(CategoryName(appDb, 3), "");
    EXPECT_EQ(tree.ChildTexts(news), L"World (1)");

    // Categories is a fixed node with resource 0 and instance 0, so no database row can be deleted
    // for it. This is logged, but the item is still removed with everything below it, and the
    // record of World is forgotten with it.
    tree.SelectItem(categories);
    Call(L"CallDeleteNavTreeRecord", {});
    EXPECT_EQ(
        LogCount(L"When CallDeleteNavTreeRecord,the record resid=0 and insid=0,cannot delete the record"), 1);
    EXPECT_EQ(Child(0, L"Categories"), 0);
    EXPECT_EQ(handler->FindResInstNodeRecord(30, 2), 0);
}

// A channel could be deleted while sites were still filed under it, leaving them under none. A
// delete whose check ("PAM_DELETECHECKSQL", its "?" the record's id) counts records that still name
// the record is refused with that count before any question, and deletes nothing; with none left
// it asks and deletes. The texts are the act instance's own, filled from the item (not stored in
// the language file with one item's values).
TEST_F(NaveTreeActionTest, DeleteIsRefusedWhileRecordsStillNameTheRecord) {
    // The macros are filled from the selected record, so the messages show the plain name and not
    // the label with its count. In the refusal text %d receives the number the check query
    // returned.
    Sql(config,
        "INSERT INTO SYSACTINST VALUES(304,1,'delete category',0,'<ROOT>"
        "<PAM_DELETECHECKSQL>SELECT COUNT(*) AS RECORDCOUNT FROM CAT WHERE PARENT = ?</PAM_DELETECHECKSQL>"
        "<PAM_DELETEREFUSEDMESSAGE>@CNAME@ still holds %d</PAM_DELETEREFUSEDMESSAGE>"
        "<PAM_DELETETIP>1</PAM_DELETETIP><PAM_DELETEMESSAGE>Delete @CNAME@?</PAM_DELETEMESSAGE></ROOT>',0);");
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    host.questionAnswer = IDYES;
    const struct {
        const wchar_t* item;
        const wchar_t* box;
        int id;
        const char* left;
        const wchar_t* shown;
    } rows[] = {
        {L"News (1)", L"News still holds 2", 1, "News", L"News (1),O'Hara (1)"},
        {L"O'Hara (1)", L"Delete O'Hara?", 5, "", L"News (1)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.item).ToUtf8().GetString());
        tree.SelectItem(Child(categories, row.item));
        const size_t before = host.Boxes().size();
        handler->ActInvoke(L"CallDeleteNavTreeRecord", ContextOf(304));
        // Exactly one box per row: two rows name News as parent, so it gets the refusal without
        // the question, and O'Hara, named by none, gets the question without a refusal. Only the
        // second row deletes.
        ASSERT_EQ(host.Boxes().size(), before + 1);
        EXPECT_EQ(host.Boxes().back().text, row.box);
        EXPECT_EQ(CategoryName(appDb, row.id), row.left);
        EXPECT_EQ(tree.ChildTexts(categories), row.shown);
    }
}

// Reads one number of a category from the database. A missing row gives -1, so it differs from a
// stored 0. The column name is joined into the text because SQL parameters can stand for values
// but not for names.
int CategoryInt(sqlite3* db, const std::string& column, int id) {
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, ("SELECT " + column + " FROM CAT WHERE CID=" + std::to_string(id)).c_str(), -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// HOT serves as the order field. The rows start at 7 and 9, with a gap. O'Hara is already last, so
// moving it down changes no position, yet the siblings are renumbered from 1 in their shown order,
// giving 1 and 2.
TEST_F(NaveTreeActionTest, RenumberingClosesGapsWhenTheLastChildMovesDown) {
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    Sql(appDb, "UPDATE CAT SET HOT = 7 WHERE CID = 1; UPDATE CAT SET HOT = 9 WHERE CID = 5;");
    tree.SelectItem(Child(categories, L"O'Hara (1)"));
    EXPECT_TRUE(
        Call(L"CallMoveNaveTreeNodeOrder", {{L"PAM_MOVETOWARD", L"1"}, {L"PAM_ORDERFIELDNAME", L"HOT"}})
            .IsEmpty());
    EXPECT_EQ(tree.ChildTexts(categories), L"News (1),O'Hara (1)") << "the last child stays last";
    EXPECT_EQ(CategoryInt(appDb, "HOT", 1), 1);
    EXPECT_EQ(CategoryInt(appDb, "HOT", 5), 2);

    // Up: O'Hara goes first with its record, and stays selected.
    Call(L"CallMoveNaveTreeNodeOrder", {{L"PAM_MOVETOWARD", L"0"}, {L"PAM_ORDERFIELDNAME", L"HOT"}});
    EXPECT_EQ(tree.ChildTexts(categories), L"O'Hara (1),News (1)");
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), L"O'Hara (1)");
    EXPECT_EQ(CategoryInt(appDb, "HOT", 5), 1);
    EXPECT_EQ(CategoryInt(appDb, "HOT", 1), 2);
    // The item may be made anew when it moves, so the pair is checked to show that the selected
    // item still leads to record 5.
    EXPECT_EQ(handler->GetItemPair(tree.GetSelectedItem()), NaveTreeCtrl::ResPair(30, 5));
}

TEST_F(NaveTreeActionTest, LookActionsShowAndStoreTheirValues) {
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    // These two parameters pick the item by resource 30 and instance 1, which is News. Each call
    // below reuses them and adds its own.
    const std::pair<const wchar_t*, const wchar_t*> world[] = {{L"PAM_NAVTREENODERESID", L"30"},
                                                               {L"PAM_NAVTREENODEINSID", L"1"}};
    // The image fields get the legend ids the decorations read.
    Call(L"CallSetNaveTreeNodeImage", {world[0],
                                       world[1],
                                       {L"PAM_SETUPIMAGEMEHTOD", L"1"},
                                       {L"PAM_NAVTREENODLEGENDID", L"9"},
                                       {L"PAM_IMAGEFIELD", L"PIC"}});
    // The value goes both to the database field and to the item at once. With just one legend
    // given, it serves the normal and the selected state.
    EXPECT_EQ(CategoryInt(appDb, "PIC", 1), 9);
    EXPECT_EQ(handler->GetItemLegends(news), std::make_pair(9, 9));

    Call(L"CallSetNaveTreeNodeColor", {world[0],
                                       world[1],
                                       {L"PAM_SETUPCOLORMEHTOD", L"2"},
                                       {L"PAM_NAVTREENODECOLOR", L"65280"},
                                       {L"PAM_SETTEXTCOLOR", L"1"},
                                       {L"PAM_COLORFIELD", L"INK"}});
    EXPECT_EQ(tree.Find(news)->textColour, 65280);
    EXPECT_EQ(CategoryInt(appDb, "INK", 1), 65280);
    Call(L"CallSetNaveTreeNodeColor",
         {world[0], world[1], {L"PAM_SETUPCOLORMEHTOD", L"0"}, {L"PAM_SETTEXTCOLOR", L"1"}});
    EXPECT_EQ(tree.Find(news)->textColour, -1) << "method 0 restores the default colour";

    Call(L"CallSetNaveTreeNodeBold", {world[0],
                                      world[1],
                                      {L"PAM_SETUPBOLDMEHTOD", L"1"},
                                      {L"PAM_BOLDSHOWFLAG", L"0"},
                                      {L"PAM_BOLDFIELD", L"HOT"}});
    // Unlike decorating from a record, this action does take bold away when the flag is 0, and it
    // writes the 0 into HOT.
    EXPECT_FALSE(tree.Find(news)->bold);
    EXPECT_EQ(CategoryInt(appDb, "HOT", 1), 0);
}

// PAM_GETPARENTNODEMTHD decides how the parent is found: 2 by tree node id, 0 by resource and
// instance, while 3 yields no parent here.
TEST_F(NaveTreeActionTest, AddingAndCreatingNodes) {
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    // A record already shown under the parent only expands it.
    Call(L"CallAddNewNaveTreeNode",
         {{L"PAM_NAVNODEID", L"6"},
          {L"PAM_RESINSTPROPS", L"<PAM_RESINSTID>5</PAM_RESINSTID><CNAME>O'Hara</CNAME>"},
          {L"PAM_GETPARENTNODEMTHD", L"2"},
          {L"PAM_PARENTNODEID", L"5"}});
    EXPECT_EQ(tree.ChildTexts(categories), L"News (1),O'Hara (1)");
    EXPECT_TRUE(tree.Find(categories)->expanded);
    Call(L"CallAddNewNaveTreeNode",
         {{L"PAM_NAVNODEID", L"6"},
          {L"PAM_RESINSTPROPS", L"<PAM_RESINSTID>8</PAM_RESINSTID><CNAME>Arts</CNAME>"},
          {L"PAM_GETPARENTNODEMTHD", L"2"},
          {L"PAM_PARENTNODEID", L"99"}});
    EXPECT_EQ(LogCount(L"Cannot locate parent item no parent node id=99"), 1);
    // The parent is News, found as record 1 of resource 30. The label ends in (0) because the
    // count query finds no row called Arts: adding a node shows the given values and stores
    // nothing.
    Call(L"CallAddNewNaveTreeNode",
         {{L"PAM_NAVNODEID", L"6"},
          {L"PAM_RESINSTPROPS", L"<PAM_RESINSTID>8</PAM_RESINSTID><CNAME>Arts</CNAME>"},
          {L"PAM_GETPARENTNODEMTHD", L"0"},
          {L"PAM_PARENT_RESID", L"30"},
          {L"PAM_PARENT_RESINSTID", L"1"}});
    int news = Child(categories, L"News (1)");
    EXPECT_NE(Child(news, L"Arts (0)"), 0);

    // A new record: no parent method puts it at the top, with its record id.
    Sql(appDb, "CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT);");
    // The missing parent is logged but does not stop the action: the record is written, its item
    // goes to the top level and is selected. The new id has to lie above 5, the highest one in
    // use.
    Call(L"CallCreateNewNodeRecord", {{L"PAM_NAVNODEID", L"6"},
                                      {L"PAM_PRESETVALUE", L"<CNAME>Tech</CNAME><PARENT>0</PARENT>"},
                                      {L"PAM_GETPARENTNODEMTHD", L"3"}});
    EXPECT_EQ(LogCount(L"To create new nave tree node record,but there is no parent item"), 1);
    int tech = tree.GetSelectedItem();
    ASSERT_NE(tech, 0);
    EXPECT_EQ(tree.GetParent(tech), 0);
    int techId = handler->GetItemPair(tech).second;
    EXPECT_GT(techId, 5);
    EXPECT_EQ(CategoryName(appDb, techId), "Tech");
    // Tree 1 has no node 77, so there is no description of what to create and the call ends with a
    // log line.
    Call(L"CallCreateNewNodeRecord", {{L"PAM_NAVNODEID", L"77"}});
    EXPECT_EQ(LogCount(L"CallCreateNewNodeRecord ther is no navertree node id to create."), 1);
}

TEST_F(NaveTreeActionTest, FieldDataByValueMethod) {
    int categories = Child(0, L"Categories");
    handler->OnItemExpanding(categories);
    int news = Child(categories, L"News (1)");
    // Method 0 takes the value as it stands. Method 1 calculates: with instance 1 the text becomes
    // 2+1*3, which gives 5 by the usual precedence. Method 2 runs a query: 1 + 2 selects writer 3,
    // Ann. Each row overwrites the field set by the one before.
    struct Row {
        const wchar_t* method;
        const wchar_t* value;
        const wchar_t* cname;
    } rows[] = {
        {L"0", L"<CNAME>Plain</CNAME>", L"Plain"},
        {L"1", L"<CNAME>2+@PAM_RESINSTID@*3</CNAME>", L"5"},
        {L"2", L"<CNAME>SELECT WNAME AS CNAME FROM WRITER WHERE WID = @PAM_RESINSTID@ + 2</CNAME>", L"Ann"},
    };
    for (const Row& row : rows) {
        Call(L"CallSetNavTreeNodeFieldData", {{L"PAM_GETNODEMETHOD", L"0"},
                                              {L"PAM_NODERESID", L"30"},
                                              {L"PAM_NODEINSID", L"1"},
                                              {L"PAM_FIELDVALMETHOD", row.method},
                                              {L"PAM_FIELDVALUE", row.value},
                                              {L"PAM_VALSQLEXXPOS", L"1"}});
        EXPECT_EQ(handler->GetItemRecord(news)->GetValue(L"CNAME"), row.cname) << Utf8(row.method);
    }
    EXPECT_EQ(CategoryName(appDb, 1), "News") << "no database write";
}

}  // namespace

namespace {

// Reads the stored parent of a category. A missing row gives -1, because 0 is a real value meaning
// the top level.
int ParentOf(sqlite3* db, int id) {
    sqlite3_stmt* statement = nullptr;
    int parent = -1;
    if (sqlite3_prepare_v2(db, ("SELECT PARENT FROM CAT WHERE CID=" + std::to_string(id)).c_str(), -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        parent = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return parent;
}

// Opens Categories, News and World, so the whole category branch has items. Each level must be
// expanded before its children can be looked up, and Europe is needed as the descendant target.
class NaveTreeDropTest : public NaveTreeTest {
protected:
    void SetUp() override {
        NaveTreeTest::SetUp();
        if (HasFatalFailure())
            return;
        handler = Make(201);
        categories = Child(0, L"Categories");
        handler->OnItemExpanding(categories);
        news = Child(categories, L"News (1)");
        ohara = Child(categories, L"O'Hara (1)");
        handler->OnItemExpanding(news);
        world = Child(news, L"World (1)");
        handler->OnItemExpanding(world);
        europe = Child(world, L"Europe (1)");
    }
    // The drag record of a list of category rows (ids, names) aimed at categories.
    NaveTreeCtrl::NAVDRAGCONTEXT ListDrag(const wchar_t* ids,
                                          std::vector<std::pair<int, const wchar_t*>> rows) {
        // No source tree is set, which marks the record as coming from a list and not from a tree
        // node. A drop is to write the target's PAM_RESINSTID into the field PARENT of each row.
        NaveTreeCtrl::NAVDRAGCONTEXT context;
        context.nTargetResID = 30;
        context.nSQLExePos = 1;
        context.strDraggingField = L"PARENT";
        context.strRefTargetField = L"PAM_RESINSTID";
        CString resIds, recordIds;
        // The bags own the row records while the array only points at them, so both must live
        // until the XML has been filled.
        std::vector<std::unique_ptr<COXObject>> bags;
        CArray<COXObject*, COXObject*> pointers;
        for (auto [id, name] : rows) {
            resIds += resIds.IsEmpty() ? L"30" : L",30";
            CString text;
            text.Format(L"%d", id);
            recordIds += (recordIds.IsEmpty() ? L"" : L",") + text;
            bags.push_back(std::make_unique<COXObject>());
            bags.back()->SetAt(L"CID", text);
            bags.back()->SetAt(L"CNAME", name);
            pointers.Add(bags.back().get());
        }
        COXXMLResult xml;
        xml.FillWithProps(pointers, L"RECORD", 1);
        context.strRecords = xml.GetDoc();
        context.strResIDs = resIds;
        // The resource list has one 30 per row. Passing ids replaces just the instance list, which
        // lets a test make the two lists differ in length.
        context.strResInstIDs = ids ? CString(ids) : recordIds;
        return context;
    }

    std::unique_ptr<COXNaveTreeHandler> handler;
    int categories = 0, news = 0, ohara = 0, world = 0, europe = 0;
};

TEST_F(NaveTreeDropTest, RefusalsChangeNothing) {
    NaveTreeCtrl::NAVDRAGCONTEXT node;
    ASSERT_TRUE(handler->OnBeginDrag(world, node));
    // A full copy of World's drag with the field name removed, so that row can fail for this
    // reason alone.
    NaveTreeCtrl::NAVDRAGCONTEXT noField = node;
    noField.strDraggingField.Empty();
    NaveTreeCtrl::NAVDRAGCONTEXT ownSelf;
    ASSERT_TRUE(handler->OnBeginDrag(news, ownSelf));
    int writers = Child(0, L"Writers");
    handler->OnItemExpanding(writers);
    // Each row breaks one condition and expects its own log line: no item, a fixed node with
    // resource 0, a writer with resource 20 where 30 is wanted, no field name, two resources
    // against one instance, the dragged item itself, and Europe, which lies two levels below News.
    struct Row {
        const char* name;
        NaveTreeCtrl::NAVDRAGCONTEXT context;
        int target;
        const wchar_t* line;
    } rows[] = {
        {"no record", node, 0, L"Drag target has no data!"},
        {"no resource", node, categories, L"Drag target has no tree node or tree node res id = 0!"},
        {"other resource", node, Child(writers, L"Ann"), L"Drag target has tree node res id != 30,is 20"},
        {"no dragging field", noField, ohara,
         L"Drag target has tree node parent node row id is empty or row id is empty."},
        {"list pairs differ", ListDrag(L"3", {{3, L"Local"}, {5, L"x"}}), ohara,
         L"res inst item count not equal"},
        {"on itself", ownSelf, news,
         L"Drag target has tree node tree item is null or source htreeitem equal dest htreeitem."},
        {"on a descendant", ownSelf, europe, L"drag item is child of target child"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The drag source of the row's context (the later drags replaced it).
        NaveTreeCtrl::NAVDRAGCONTEXT scratch;
        // The handler remembers the item of the latest drag, so the drag is begun again for the
        // row's own source. Instance id 1 means News, otherwise it is World; the new record goes
        // into scratch and the row's context is used unchanged. List drags have no source item and
        // skip this.
        if (row.context.nSourceTree)
            handler->OnBeginDrag(row.context.strResInstIDs == L"1" ? news : world, scratch);
        EXPECT_FALSE(handler->DropDraggingObject(row.context, row.target));
        EXPECT_EQ(LogCount(row.line), 1);
    }
    // World dropped on its parent News.
    NaveTreeCtrl::NAVDRAGCONTEXT again;
    ASSERT_TRUE(handler->OnBeginDrag(world, again));
    // Dropping on the present parent would change nothing, so it is refused as well.
    EXPECT_FALSE(handler->DropDraggingObject(again, news));
    EXPECT_EQ(LogCount(L"Drag target has tree node tree parent equal dest htreeitem."), 1);
    // Checked once at the end for all seven refusals and the drop on the parent: each category
    // still has the parent it was inserted with.
    for (auto [id, parent] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 0}})
        EXPECT_EQ(ParentOf(appDb, id), parent) << id;
    EXPECT_EQ(tree.ChildTexts(news), L"World (1),Local (1)");
}

TEST_F(NaveTreeDropTest, NodeMovesWithItsChildren) {
    NaveTreeCtrl::NAVDRAGCONTEXT context;
    ASSERT_TRUE(handler->OnBeginDrag(world, context));
    ASSERT_TRUE(handler->DropDraggingObject(context, ohara));
    // Only World's own row changes, from parent 1 to 5. Europe follows in the tree because its row
    // still names World, and looking up its record leads to an item below the moved one.
    EXPECT_EQ(ParentOf(appDb, 2), 5);
    EXPECT_EQ(tree.ChildTexts(news), L"Local (1)");
    int moved = Child(ohara, L"World (1)");
    ASSERT_NE(moved, 0);
    EXPECT_EQ(tree.ChildTexts(moved), L"Europe (1)");
    EXPECT_EQ(tree.GetParent(handler->FindResInstNodeRecord(30, 4)), moved);
    EXPECT_EQ(tree.GetSelectedItem(), moved);
    // The target's own children were loaded before the move: expanding it adds nothing.
    handler->OnItemExpanding(ohara);
    EXPECT_EQ(tree.ChildTexts(ohara), L"World (1)");
}

TEST_F(NaveTreeDropTest, ListRowsDroppedOneRecordPerRowWritingOnlyTheField) {
    // The dragged rows carry names read before a change made since: only PARENT is written.
    Sql(appDb, "UPDATE CAT SET CNAME='Local news' WHERE CID=3");
    // The three rows are aimed at World, so PARENT becomes 2 for categories 3 and 5. The middle
    // row has id 0 and stands for no record.
    auto context = ListDrag(nullptr, {{3, L"Local"}, {0, L"none"}, {5, L"O'Hara"}});
    context.strResInstIDs = L"3,0,5";
    ASSERT_TRUE(handler->DropDraggingObject(context, world));
    EXPECT_EQ(ParentOf(appDb, 3), 2);
    EXPECT_EQ(ParentOf(appDb, 5), 2);
    EXPECT_EQ(CategoryName(appDb, 3), "Local news");
    ASSERT_EQ(handler->GetLastDropped().size(), 2u) << "one record per row, the 0 pair skipped";
    // Index 1 is O'Hara although it was the third row dragged, since the skipped row leaves no
    // entry. The kept record already shows the new PARENT.
    EXPECT_EQ(handler->GetLastDropped()[1].GetValue(L"CNAME"), L"O'Hara");
    EXPECT_EQ(handler->GetLastDropped()[1].GetValue(L"PARENT"), L"2");
    // After a list drop the target itself is selected; a dragged node, by contrast, is selected in
    // its new place.
    EXPECT_EQ(tree.GetSelectedItem(), world);
}

}  // namespace
