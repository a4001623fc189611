// The GUI descriptor caches of the metadata object: timer dealers read once, ClearCache releasing
// everything and the next calls reading again, and threads asking at once getting one object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LegendImages.h"
#include "MetadataTestSupport.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysAppCell.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysReport.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysTimerDealer.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/OXLegendImage.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysTimerDealer.h"

// Checks when the metadata object goes to the configuration tables and when it answers from what
// it already holds. SetUp adds one small set of tables and rows to the MetadataWorld fixture, and
// the tests then ask through the inherited metadata pointer while config changes rows behind its
// back. The pattern is to ask, insert rows, see the old answer again, call ClearCache and see the
// new one. The last test has several threads make the first request together and compares the
// addresses they get.
class MetadataCacheTest : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the statements below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        app.RegisterRuntimeObj(1031, RUNTIME_CLASS(CSysMenuNode));
        app.RegisterRuntimeObj(1022, RUNTIME_CLASS(CSysAppCell));
        app.RegisterRuntimeObj(1035, RUNTIME_CLASS(CSysTimerDealer));
        // The statements run in list order, so a table is created before its rows go in.
        // Neighbouring literals without a comma between them join into one statement.
        // SYSTIMERDEALER stays empty, because the dealer test adds its own rows.
        for (const wchar_t* sql : {
                 L"CREATE TABLE SYSTIMERDEALER(DEALERID INT, DEALERNAME VARCHAR(50), DEALORDER INT, "
                 L"TIMINGTYPE INT, "
                 L"INTERVAL VARCHAR(20), TIMERPROP TEXT)",
                 L"CREATE TABLE SYSMENUNODE(NODEID INT, MENUID INT, PARENTID INT, VISIBLE INT, NODEORDER "
                 L"INT)",
                 L"CREATE TABLE SYSTOOLBAR(TOOLBARID INT)",
                 L"CREATE TABLE SYSTOOLBARBTN(BUTTONID INT, TOOLBARID INT, VISIBLE INT, DISPORDER INT)",
                 L"CREATE TABLE SYSSTATUSBAR(STATUSBARID INT)",
                 L"CREATE TABLE SYSSTATUSPANE(INDICATORID INT, STATUSBARID INT, VISIBLE INT, DISPORDER INT)",
                 L"CREATE TABLE SYSAPPCELL(APPCELLID INT, LOADFLAG INT, CELLORDER INT)",
                 L"CREATE TABLE SYSMPAGE(MPAGEID INT)",
                 L"CREATE TABLE SYSMPAGETAB(TABPAGEID INT, MPAGEID INT, TABPAGEORDER INT)",
                 L"CREATE TABLE SYSMPAGETABCELL(CELLID INT, MPAGEID INT, TABPAGEID INT, CELLORDER INT, "
                 L"LOADFLAG INT)",
                 L"CREATE TABLE SYSMPAGETABSPLIT(TABPAGEID INT, PAGESPLITID INT, PARENTSPLITID INT, "
                 L"SPLITORDER INT)",
                 L"CREATE TABLE SYSNAVTREE(NAVTREEID INT)",
                 L"CREATE TABLE SYSNAVTREENODE(NODEID INT, NAVTREEID INT, NODEORDER INT)",
                 L"CREATE TABLE SYSDBGRID(DBGRIDID INT)",
                 L"CREATE TABLE SYSDBGRIDFIELD(FIELDID INT, DBGRIDID INT, DISPORDER INT)",
                 L"CREATE TABLE SYSCARD(SYSCARDID INT)",
                 L"CREATE TABLE SYSCARDFIELD(FIELDID INT, SYSCARDID INT, DISPORDER INT)",
                 L"CREATE TABLE SYSREPORT(REPORTID INT)",
                 L"CREATE TABLE SYSREPORTFIELD(FIELDID INT, REPORTID INT, PAGEID INT, FIELDTYPE INT, "
                 L"DISPORDER INT)",
                 L"CREATE TABLE SYSLEGEND(LEGENDID INT, LEGENDTYPE INT, LEGENDSHAPE TEXT, LEGENDNAME "
                 L"VARCHAR(50), "
                 L"LEGENDPOS INT, LEGEND BLOB)",
                 L"INSERT INTO SYSMENUNODE VALUES(1,1,0,1,1),(2,1,1,1,1)",
                 L"INSERT INTO SYSTOOLBAR VALUES(1)",
                 L"INSERT INTO SYSTOOLBARBTN VALUES(1,1,1,1)",
                 L"INSERT INTO SYSSTATUSBAR VALUES(1)",
                 L"INSERT INTO SYSSTATUSPANE VALUES(1,1,1,1)",
                 L"INSERT INTO SYSAPPCELL VALUES(1,1,1)",
                 L"INSERT INTO SYSMPAGE VALUES(1)",
                 L"INSERT INTO SYSMPAGETAB VALUES(1,1,1)",
                 L"INSERT INTO SYSMPAGETABCELL VALUES(1,1,1,1,1)",
                 L"INSERT INTO SYSMPAGETABSPLIT VALUES(1,1,0,1)",
                 L"INSERT INTO SYSNAVTREE VALUES(1)",
                 L"INSERT INTO SYSNAVTREENODE VALUES(1,1,1)",
                 L"INSERT INTO SYSDBGRID VALUES(1)",
                 L"INSERT INTO SYSDBGRIDFIELD VALUES(1,1,1)",
                 L"INSERT INTO SYSCARD VALUES(1)",
                 L"INSERT INTO SYSCARDFIELD VALUES(1,1,1)",
                 L"INSERT INTO SYSREPORT VALUES(1)",
                 L"INSERT INTO SYSREPORTFIELD VALUES(1,1,0,200,1),(2,1,1,1,1)",
                 L"INSERT INTO SYSLEGEND(LEGENDID,LEGENDTYPE,LEGENDNAME,LEGENDPOS) VALUES(4301,6,'shared',1)",
             })
            Exec(config, sql);
        // The insert above left the Legend column unset, and the image bytes go into that existing
        // row here. A fatal failure at this point keeps the test body from running.
        ASSERT_EQ(client.SetDBBlob(L"SysLegend", L"Legend", L"LegendID = 4301", 0, legend_images::kPng.data(),
                                   static_cast<int>(legend_images::kPng.size()), 1, nullptr),
                  1);
    }
    // EnableControl has no column of its own and sits only in the TimerProp document, so reading
    // it back proves that the document was parsed. The four bound values fill the question marks
    // in order: id, name, order, document.
    void AddDealer(int id, int order) {
        Exec(config,
             L"INSERT INTO SYSTIMERDEALER(DEALERID,DEALERNAME,DEALORDER,TIMINGTYPE,INTERVAL,TIMERPROP) "
             L"VALUES(?,?,?,0,'5',?)",
             {COXStringHelper::toString(id), L"dealer", COXStringHelper::toString(order),
              L"<ROOT><EnableControl>1</EnableControl></ROOT>"});
    }
};

// Dealer 2 is inserted before dealer 1, so finding dealer 1 at index 0 shows that the list is
// sorted and not left in insertion order.
TEST_F(MetadataCacheTest, TimerDealersAreReadOnce) {
    AddDealer(2, 2);
    AddDealer(1, 1);
    CArray<ISysTimerDealer*>* dealers = metadata->GetSysTimerDealers();
    ASSERT_NE(dealers, nullptr);
    ASSERT_EQ(dealers->GetSize(), 2);
    EXPECT_EQ((*dealers)[0]->GetDealerID(), 1);
    EXPECT_EQ((*dealers)[0]->GetInterVal(), CString(L"5"));
    EXPECT_EQ((*dealers)[0]->GetEnableControl(), 1) << "from TimerProp";
    EXPECT_EQ((*dealers)[0]->GetDealerName(), CString(L"dealer"));
    AddDealer(3, 3);
    EXPECT_EQ(metadata->GetSysTimerDealers()->GetSize(), 2) << "a row added later is not seen";
    // The array fetched above belongs to the cache being cleared. From here on the test asks for
    // the list again and does not touch the old pointer.
    metadata->ClearCache();
    EXPECT_EQ(metadata->GetSysTimerDealers()->GetSize(), 3) << "read again after ClearCache";
}

TEST_F(MetadataCacheTest, ClearCacheReleasesEverythingAndTheNextCallsReadAgain) {
    // Changed rows show only after the release.
    auto read = [this] {
        // Plain addresses let nine different interface types share one vector, and comparing two
        // vectors then checks object identity, not equal content.
        return std::vector<const void*>{
            metadata->GetSysMenu(1),  metadata->GetSysToolBar(1), metadata->GetSysStatusBar(1),
            metadata->GetSysMPage(1), metadata->GetSysNavTree(1), metadata->GetSysDBGrid(1),
            metadata->GetSysCard(1),  metadata->GetSysReport(1),  metadata->GetSysLegend(4301)};
    };
    std::vector<const void*> first = read();
    for (const void* object : first)
        EXPECT_NE(object, nullptr);
    // This call also fills the application cell cache, so the second cell inserted below can show
    // up only after a release.
    ASSERT_EQ(metadata->GetSysAppCells()->GetSize(), 1);
    EXPECT_EQ(read(), first) << "cached";
    // Each row raises one count that is checked later from 1 to 2: top menu nodes, toolbar
    // buttons, application cells and grid fields.
    for (const wchar_t* sql :
         {L"INSERT INTO SYSMENUNODE VALUES(3,1,0,1,2)", L"INSERT INTO SYSTOOLBARBTN VALUES(2,1,1,2)",
          L"INSERT INTO SYSAPPCELL VALUES(2,1,2)", L"INSERT INTO SYSDBGRIDFIELD VALUES(2,1,2)"})
        Exec(config, sql);
    // The size counts top nodes only. Node 1 has PARENTID 0 and node 2 hangs below it, which gives
    // 1; the new node 3 also has PARENTID 0 but is not seen yet.
    EXPECT_EQ(metadata->GetSysMenu(1)->GetSize(), 1);
    EXPECT_EQ(metadata->ClearCache(), 1);
    // After the release the test compares counts instead of addresses, since a new object may be
    // placed where a freed one was.
    EXPECT_EQ(metadata->GetSysMenu(1)->GetSize(), 2);
    EXPECT_EQ(metadata->GetSysToolBar(1)->GetButtons().GetSize(), 2);
    EXPECT_EQ(metadata->GetSysAppCells()->GetSize(), 2);
    EXPECT_EQ(metadata->GetSysDBGrid(1)->GetFields().GetSize(), 2);
    EXPECT_NE(metadata->GetSysLegend(4301), nullptr);
    // The legend images outlive the descriptors.
    EXPECT_NE(metadata->GetSysLegend(4301)->GetLegendBitmap(), nullptr);
}

// The fixture is fresh and nothing has been asked for in this test, so the threads compete for the
// first read, where a missing lock would build two objects.
TEST_F(MetadataCacheTest, ThreadsAskingAtOnceGetOneObject) {
    constexpr int kThreads = 8;
    std::vector<const void*> grids(kThreads), menus(kThreads), legends(kThreads), bitmaps(kThreads),
        icons(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it. Each thread writes only its
        // own slot of the vectors, so these need no lock.
        threads.emplace_back([&, i] {
            // Threads count themselves in and wait until all eight are there, so the first
            // requests overlap instead of running one after another.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            grids[i] = metadata->GetSysDBGrid(1);
            menus[i] = metadata->GetSysMenu(1);
            ISysLegend* legend = metadata->GetSysLegend(4301);
            legends[i] = legend;
            // A missing legend is recorded as null here and reported by the main thread after the
            // join.
            bitmaps[i] = legend ? legend->GetLegendBitmap() : nullptr;
            icons[i] = legend ? legend->GetLegendIcon(16, 16) : nullptr;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (auto* results : {&grids, &menus, &legends, &bitmaps, &icons}) {
        ASSERT_NE((*results)[0], nullptr);
        for (const void* result : *results)
            EXPECT_EQ(result, (*results)[0]);
    }
    // The menu has a single top node, so a larger size would mean that more than one thread had
    // filled the same object.
    EXPECT_EQ(metadata->GetSysMenu(1)->GetSize(), 1);
}
