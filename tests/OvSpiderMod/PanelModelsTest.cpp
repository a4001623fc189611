// The gathering panels' models driven with the payloads the crawler and the downloader post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/panels/model/DownloadLogModel.h"
#include "OvSpiderMod/ui/panels/model/LogListContext.h"
#include "OvSpiderMod/ui/panels/model/LogListExport.h"
#include "OvSpiderMod/ui/panels/model/SelectURLModel.h"
#include "OvSpiderMod/ui/panels/model/TaskListModel.h"
#include "OvSpiderMod/ui/panels/model/URLLogModel.h"
#include "OvSpiderMod/ui/rulecfg/model/SiteURLItemModel.h"
#include "SpiderModTestSupport.h"
#include "common/FakeClientServices.h"
#include "common/ServiceCaches.h"

using namespace SpiderLogList;

namespace {

// Returns a heap bag that the tests don't delete: it goes out as a message's LPARAM, and the
// handling side takes it over. The pairs in more are set after the id and code, so a pair with the
// same key replaces the default.
COXObject* SiteBag(int siteId, std::vector<std::pair<const wchar_t*, const wchar_t*>> more = {}) {
    auto* bag = new COXObject;
    bag->SetParamValue(L"PAM_SPIDERSITE_SITEID", siteId);
    bag->SetValue(L"PAM_SPIDERSITE_SITECODE", CString(FormatText(L"S%d", siteId)));
    for (auto& [key, value] : more)
        bag->SetValue(key, value);
    return bag;
}

// Takes a COXObject pointer and nothing wider, because the LPARAM carries no type and the receiver
// has to cast back to exactly what was put in.
LPARAM Payload(COXObject* bag) {
    return reinterpret_cast<LPARAM>(bag);
}

// The sink gets its bag by reference, so a copy is kept here to be checked after HandleMessage has
// returned.
struct Event {
    CString param;
    COXObject bag;
};

// A task list together with the events it raised. The sink captures this, so a TaskWorld has to
// stay where it was built; a copied or moved one would record into the old object.
struct TaskWorld {
    CTaskListModel model;
    std::vector<Event> events;
    TaskWorld() {
        model.SetEventSink([this](const wchar_t* param, COXObject& bag) { events.push_back({param, bag}); });
    }
    // Codes as these tests use them: 0 queues a site as a new row, 1 starts it, 2 ends it with a
    // result, and 3 and 4 finish it with an error text. Code 7 stands for one the list doesn't act
    // on.
    void Site(int code, COXObject* bag) { model.HandleMessage(WM_SPIDER_SITEEVENT, code, Payload(bag)); }
    // The states in row order: 0 is waiting, 1 running and 3 finished, whether the site ended well
    // or not.
    std::vector<int> States() const {
        std::vector<int> states;
        for (int row = 0; row < model.GetRowCount(); ++row)
            states.push_back(model.GetState(row));
        return states;
    }
};

}  // namespace

TEST(TaskListModelTest, RowsFollowTheSiteEvents) {
    {  // ADDHEADER goes right after the last running row, or to the end without one.
        TaskWorld world;
        for (int id : {1, 2, 3})
            world.Site(0, SiteBag(id));
        // Site 1 is running in row 0, so site 9 goes in at row 1 and the order becomes 1, 9, 2, 3.
        world.Site(1, SiteBag(1));
        world.Site(0, SiteBag(9, {{L"PAM_SPIDERSITE_ADDHEADER", L"1"}}));
        EXPECT_EQ(world.model.GetSiteID(1), 9);
        TaskWorld idle;
        for (int id : {1, 2})
            idle.Site(0, SiteBag(id));
        // Nothing runs here, so site 9 lands behind sites 1 and 2, in row 2.
        idle.Site(0, SiteBag(9, {{L"PAM_SPIDERSITE_ADDHEADER", L"1"}}));
        EXPECT_EQ(idle.model.GetSiteID(2), 9);
    }
    {  // Above 500 rows an add purges the finished rows; waiting and running ones stay.
        TaskWorld world;
        // 501 rows are needed, not 500: the purge starts only once the count is above 500.
        for (int id = 1; id <= 501; ++id)
            world.Site(0, SiteBag(id));
        world.Site(1, SiteBag(1));
        world.Site(2, SiteBag(2, {{L"PAM_SPIDERSITE_RESULT", L"1"}}));
        world.Site(3, SiteBag(3));
        // Sites 2 and 3 are finished and go, which leaves 499 rows; the new one makes 500. Running
        // site 1 keeps row 0, and waiting site 4 moves up to row 1.
        world.Site(0, SiteBag(600));
        EXPECT_EQ(world.model.GetRowCount(), 500);
        EXPECT_EQ(world.model.GetState(0), CTaskListModel::kRunning);
        EXPECT_EQ(world.model.GetSiteID(1), 4);
    }
    {  // An unsuccessful end with no error shows the change count; failures set columns 3 and 4.
        TaskWorld world;
        for (int id : {1, 2, 3})
            world.Site(0, SiteBag(id));
        // Result 0 without an error text still gets the failure image 3, but column 5 holds the
        // count 17 and column 3 stays empty.
        world.Site(2, SiteBag(1, {{L"PAM_SPIDERSITE_RESULT", L"0"}, {L"PAM_SPIDERSITE_CHANGECOUNT", L"17"}}));
        EXPECT_EQ(world.model.GetCell(0, 5), L"17");
        EXPECT_EQ(world.model.GetImage(0), 3);
        EXPECT_TRUE(world.model.GetCell(0, 3).IsEmpty());
        // Codes 3 and 4 both put the error text in the row and leave it finished; they differ in
        // the image, 3 for the one and 4 for the other.
        world.Site(3, SiteBag(2, {{L"PAM_SPIDERSITE_ERROR", L"bad"}}));
        world.Site(4, SiteBag(3, {{L"PAM_SPIDERSITE_ERROR", L"later"}}));
        EXPECT_EQ(world.model.GetImage(1), 3);
        EXPECT_EQ(world.model.GetImage(2), 4);
        EXPECT_EQ(world.model.GetCell(2, 5), L"later");
        EXPECT_FALSE(world.model.GetCell(2, 3).IsEmpty());
        EXPECT_FALSE(world.model.GetCell(2, 4).IsEmpty());
        EXPECT_EQ(world.States(), (std::vector<int>{3, 3, 3}));
        // The three rows are all in state 3 by now, failed ones included, so the list ends up
        // empty.
        world.model.RemoveFinishedTasks();
        EXPECT_EQ(world.model.GetRowCount(), 0);
        // A run that found nothing new showed "0": it says so.
        world.Site(0, SiteBag(7));
        // A successful result with a count of 0 is shown as a sentence, while any other count in
        // these tests is shown as the bare number.
        world.Site(2, SiteBag(7, {{L"PAM_SPIDERSITE_RESULT", L"1"}, {L"PAM_SPIDERSITE_CHANGECOUNT", L"0"}}));
        EXPECT_EQ(world.model.GetCell(0, 5), L"没有发现新的信息");
    }
    {  // Two rows of one site: the start marks the lower; code 7 changes nothing.
        TaskWorld world;
        world.Site(0, SiteBag(5));
        world.Site(0, SiteBag(5));
        // Rows 0 and 1 both belong to site 5 and both wait. The start takes row 1, so the states
        // become 0 and 1.
        world.Site(1, SiteBag(5));
        world.Site(7, SiteBag(5));
        EXPECT_EQ(world.States(), (std::vector<int>{0, 1}));
        EXPECT_EQ(world.model.GetImage(1), 1);
        // The end has to find the row that was started, not the first row of site 5: the count 4
        // and the success image 2 go to row 1.
        world.Site(2, SiteBag(5, {{L"PAM_SPIDERSITE_RESULT", L"1"}, {L"PAM_SPIDERSITE_CHANGECOUNT", L"4"}}));
        EXPECT_EQ(world.model.GetCell(1, 5), L"4");
        EXPECT_EQ(world.model.GetImage(1), 2);
    }
}

// The due-site timer queues the sites of its channels at every tick, and the crawler passes over
// those not due: each such site keeps one row, the newest, saying when it is due; a run's row stays.
TEST(TaskListModelTest, ASiteNotDueKeepsOneRowSayingWhenItIsDue) {
    const wchar_t* notDue = L"采集站点未到更新时间";
    TaskWorld world;
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        world.Site(0, SiteBag(1));
        world.Site(0, SiteBag(2));
        // The next time is optional. When it is given, it is joined to the error text after a
        // comma; site 2 below sends none and shows the bare text.
        world.Site(4, SiteBag(1, {{L"PAM_SPIDERSITE_ERROR", notDue},
                                  {L"PAM_SPIDERSITE_NEXTTIME", L"2026-12-17 05:00:00"}}));
        // In the middle tick site 2 really runs, so its row ends with the count 3. That row must
        // survive the next tick, when site 2 is passed over again and its earlier not-due row is
        // replaced.
        if (tick == 1) {
            world.Site(1, SiteBag(2));
            world.Site(2,
                       SiteBag(2, {{L"PAM_SPIDERSITE_RESULT", L"1"}, {L"PAM_SPIDERSITE_CHANGECOUNT", L"3"}}));
        } else {
            world.Site(4, SiteBag(2, {{L"PAM_SPIDERSITE_ERROR", notDue}}));
        }
    }
    std::vector<std::pair<int, std::string>> rows;
    // The cells are turned into UTF-8 strings so that a mismatch prints readable text. Six rows
    // were queued in three ticks and three are left: the run of site 2, then the newest not-due
    // row of each site.
    for (int row = 0; row < world.model.GetRowCount(); ++row)
        rows.emplace_back(world.model.GetSiteID(row), world.model.GetCell(row, 5).ToUtf8().GetString());
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                        {2, "3"},
                        {1, "采集站点未到更新时间,下次采集时间:2026-12-17 05:00:00"},
                        {2, "采集站点未到更新时间"}}));
}

TEST(TaskListModelTest, MessagesRaiseTheirEvents) {
    struct Case {
        UINT msg;
        WPARAM wParam;
        // A function rather than a ready value, because each payload is a fresh heap object that
        // is handed over when the case runs. Building them in the table would allocate before
        // there is a model to take them.
        std::function<LPARAM()> payload;
        const wchar_t* param;  // null: no event
        const wchar_t* key;
        const wchar_t* value;
    };
    // Run status 3 raises the start event and 0 the stop event, while 1 raises none. The last row
    // starts site 99, which is in no row of the empty list: the event is raised all the same, so
    // listeners don't depend on the list knowing the site.
    const std::vector<Case> cases = {
        {WM_SPIDER_RUNSTATUS, 0,
         [] {
             return Payload(SiteBag(0, {{L"SPIDER_RUNSTATUS", L"3"}}));
         },
         L"PAM_ONSPIDER_START", L"SPIDER_RUNSTATUS", L"3"},
        {WM_SPIDER_RUNSTATUS, 0,
         [] {
             return Payload(SiteBag(0, {{L"SPIDER_RUNSTATUS", L"0"}}));
         },
         L"PAM_ONSPIDER_STOP", L"SPIDER_RUNSTATUS", L"0"},
        {WM_SPIDER_RUNSTATUS, 0,
         [] {
             return Payload(SiteBag(0, {{L"SPIDER_RUNSTATUS", L"1"}}));
         },
         nullptr, nullptr, nullptr},
        {WM_SPIDER_STATUSTEXT, 0, [] { return reinterpret_cast<LPARAM>(new CString(L"busy")); },
         L"PAM_ONSPIDER_URLSTATUS", L"PAM_SPIDERSTATUSTEXT", L"busy"},
        {WM_SPIDER_THREADCOUNT, 0, [] { return LPARAM(4); }, L"PAM_ONSPIDER_THREADCHANGE",
         L"PAM_SPIDERSTATUSTEXT", L"采集线程:4"},
        {WM_SPIDER_PROGRESS, 3, [] { return LPARAM(10); }, L"PAM_ONSPIDER_PROPGRESSCHG",
         L"PAM_SPIDERSTATUSTEXT", L"采集进度:3/10"},
        {WM_SPIDER_RUNCOUNTS, 0,
         [] {
             return Payload(SiteBag(0, {{L"PAM_SPIDERURLCOUNT", L"3"},
                                        {L"PAM_URLSTOTALCOUNT", L"10"},
                                        {L"PAM_SPIDERRECORDCOUNT", L"2"},
                                        {L"PAM_SPIDERFAILCOUNT", L"1"}}));
         },
         L"PAM_ONSPIDER_RUNCOUNTS", L"PAM_SPIDERSTATUSTEXT", L"采集进度:3/10,已采集2条记录,失败1个页面"},
        {WM_SPIDER_SHEETCHANGE, 0, [] { return Payload(SiteBag(2)); }, L"PAM_ONSPIDER_SHEETCHANGE",
         L"PAM_SPIDERSITE_SITEID", L"2"},
        {WM_SPIDER_SITEEVENT, 7, [] { return Payload(SiteBag(2)); }, nullptr, nullptr, nullptr},
        {WM_SPIDER_SITEEVENT, 1, [] { return Payload(SiteBag(99)); }, L"PAM_ONSPIDER_SITESTART",
         L"PAM_SPIDERSITE_SITEID", L"99"},
    };
    for (const Case& c : cases) {
        TaskWorld world;
        world.model.HandleMessage(c.msg, c.wParam, c.payload());
        // The cases without an event have a null key and value too, so they must leave before the
        // lookups below.
        if (!c.param) {
            EXPECT_TRUE(world.events.empty()) << c.msg;
            continue;
        }
        // Exactly one event for a message; the ASSERT also guards the index 0 used next.
        ASSERT_EQ(world.events.size(), 1u) << c.msg;
        EXPECT_EQ(world.events[0].param, c.param);
        EXPECT_EQ(world.events[0].bag.GetValue(c.key), c.value) << c.msg;
    }
}

// A run's counts took the status bar over while the communication server could not be reached, so
// the outage's note was gone at the next count: while the server is away the run's status text
// says so, and no more once it answers.
TEST(TaskListModelTest, RunStatusTextSaysTheServerIsAway) {
    FakeTransport transport;
    // The model finds the client through this global, so the fake has to be in place before the
    // first message is handled.
    gIceComClient = &transport;
    struct Case {
        int away;
        UINT msg;
        std::function<LPARAM()> payload;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, WM_SPIDER_PROGRESS, [] { return LPARAM(10); }, L"采集进度:3/10 - 通信服务器没有应答"},
        {1, WM_SPIDER_RUNCOUNTS,
         [] {
             return Payload(SiteBag(0, {{L"PAM_SPIDERURLCOUNT", L"3"}, {L"PAM_URLSTOTALCOUNT", L"10"}}));
         },
         L"采集进度:3/10,已采集0条记录,失败0个页面 - 通信服务器没有应答"},
        {0, WM_SPIDER_PROGRESS, [] { return LPARAM(10); }, L"采集进度:3/10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        transport.away = c.away;
        TaskWorld world;
        // A progress message carries the done count in wParam and the total in lParam, hence 3 and
        // 10. The run counts travel whole in the bag, so wParam is 0 there; counts missing from
        // the bag are shown as 0.
        world.model.HandleMessage(c.msg, c.msg == WM_SPIDER_PROGRESS ? 3 : 0, c.payload());
        ASSERT_EQ(world.events.size(), 1u);
        EXPECT_EQ(world.events[0].bag.GetValue(L"PAM_SPIDERSTATUSTEXT"), c.text);
    }
    // The global is cleared because transport dies with this test, and a later test would
    // otherwise reach a destroyed object.
    gIceComClient = nullptr;
}

// The running site's row shows the counts while it runs; its end puts the record count there.
TEST(TaskListModelTest, RunningRowShowsTheCountsUntilItEnds) {
    TaskWorld world;
    world.Site(0, SiteBag(1));
    world.Site(0, SiteBag(2));
    world.Site(1, SiteBag(1));
    // The bag's site id is 0, which belongs to neither row, so the counts can't be placed by id:
    // they go to the row that is running. The fail count is left out and reads as 0.
    world.model.HandleMessage(WM_SPIDER_RUNCOUNTS, 0,
                              Payload(SiteBag(0, {{L"PAM_SPIDERURLCOUNT", L"4"},
                                                  {L"PAM_URLSTOTALCOUNT", L"9"},
                                                  {L"PAM_SPIDERRECORDCOUNT", L"3"}})));
    EXPECT_EQ(world.model.GetCell(0, 5), L"采集进度:4/9,已采集3条记录,失败0个页面");
    EXPECT_EQ(world.model.GetCell(1, 5), L"") << "a waiting site shows no counts";
    // The end overwrites the progress text in the same column 5, so nothing of the counts is left
    // beside the final 3.
    world.Site(2, SiteBag(1, {{L"PAM_SPIDERSITE_RESULT", L"1"}, {L"PAM_SPIDERSITE_CHANGECOUNT", L"3"}}));
    EXPECT_EQ(world.model.GetCell(0, 5), L"3");
}

TEST(TaskListModelTest, NewRecordFieldsComeLast) {
    TaskWorld world;
    COXObject record;
    record.SetValue(L"TITLE", L"t");
    // The record brings a field with the same name as one the model fills from wParam. The
    // record's fields are written last, so "override" wins over 42.
    record.SetValue(L"PAM_RESINSTID", L"override");
    world.model.HandleMessage(WM_SPIDER_NEWRECORD, 42, reinterpret_cast<LPARAM>(new CString(record.ToXML())));
    TaskWorld plain;
    // With an empty record nothing replaces the id, so the 42 from wParam comes through as text.
    plain.model.HandleMessage(WM_SPIDER_NEWRECORD, 42,
                              reinterpret_cast<LPARAM>(new CString(COXObject().ToXML())));
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].param, L"PAM_ONSPIDER_NEWRECORD");
    EXPECT_EQ(world.events[0].bag.GetValue(L"PAM_RESINSTID"), L"override");
    EXPECT_EQ(world.events[0].bag.GetValue(L"TITLE"), L"t");
    EXPECT_FALSE(world.events[0].bag.GetValue(L"PAM_RESINSTPROPS").IsEmpty());
    ASSERT_EQ(plain.events.size(), 1u);
    EXPECT_EQ(plain.events[0].bag.GetValue(L"PAM_RESINSTID"), L"42");
}

TEST(URLLogModelTest, CapEmptiesBeforeTheAdd) {
    SPIDERURLLOGINFO info;
    info.strURL = L"http://a/";
    info.nLevel = 3;
    info.nSuccess = 0;
    // Cap 0 means SetMaxRows isn't called, so the model's own limit of 2000 is tried.
    for (int cap : {0, 100000}) {
        CURLLogModel model;
        if (cap)
            model.SetMaxRows(cap);
        const int limit = cap ? cap : 2000;
        for (int i = 0; i < limit; ++i)
            model.AddRow(info);
        // The row count is compared before the row goes in, and only a count above the limit
        // empties the log. With 2000 rows this add is therefore still accepted and makes 2001.
        model.AddRow(info);
        EXPECT_EQ(model.GetRowCount(), limit + 1);
        // This add finds 2001 rows, more than 2000, so the log is emptied first and the new row is
        // the only one left.
        model.AddRow(info);
        EXPECT_EQ(model.GetRowCount(), 1);
    }
    CURLLogModel model;
    model.AddRow(info);
    // The image runs opposite to the flag: nSuccess 0 gives image 1 and nSuccess 1 gives image 0.
    info.nSuccess = 1;
    model.AddRow(info);
    EXPECT_EQ(model.GetImage(0), 1);
    EXPECT_EQ(model.GetImage(1), 0);
    EXPECT_EQ(model.GetCell(0, 3), L"3");
    EXPECT_EQ(model.GetCell(0, 1), L"http://a/");
    // The accepted range is 100 to 1000000, both ends included. A value outside it falls back to
    // 2000 instead of moving to the nearest bound, so 99 gives 2000 and not 100.
    for (auto [asked, kept] :
         std::vector<std::pair<int, int>>{{99, 2000}, {100, 100}, {1000000, 1000000}, {1000001, 2000}})
        EXPECT_EQ(CURLLogModel::ClampMaxRows(asked), kept) << asked;
}

// 采集日志 opened a second URL log after two runs and showed nothing: only the registered log gets
// the crawler's messages. Every log panel shows the runs' log, the rows before it opened too.
TEST(URLLogModelTest, ALogOpenedAfterARunShowsTheRunsLog) {
    SPIDERURLLOGINFO info;
    info.strURL = L"http://a/1";
    CURLLogModel registered;
    registered.AddRow(info);
    // The row was added before the sharing, so this call has to carry existing rows into the runs'
    // log and not start an empty one.
    registered.ShareRunsLog();
    CURLLogModel opened;
    EXPECT_EQ(opened.GetRowCount(), 0);
    // From here both models look at the same rows, so the row added to registered further down
    // appears in opened without another call.
    opened.ShareRunsLog();
    ASSERT_EQ(opened.GetRowCount(), 1);
    EXPECT_EQ(opened.GetCell(0, 1), L"http://a/1");
    info.strURL = L"http://a/2";
    registered.AddRow(info);
    EXPECT_EQ(opened.GetCell(1, 1), L"http://a/2");
    // Clearing works on the shared rows, so emptying the log in one panel empties it in the
    // others.
    opened.RemoveAll();
    EXPECT_EQ(registered.GetRowCount(), 0);
    CURLLogModel own;
    EXPECT_EQ(own.GetRowCount(), 0) << "a model keeps its own rows until it shares";
}

namespace {

// Makes the payload of code 10. The pointer is converted to ISpiderAttachment before it becomes an
// LPARAM: a base part may lie at another address than the whole object, and the receiver casts the
// number straight back to the interface.
LPARAM Queued(int attId, const wchar_t* url) {
    auto* copy = new SpiderObjects::CSpiderAttachment;
    copy->SetAttID(attId);
    copy->SetFileURL(url);
    copy->SetSavePath(L"/tmp/a.bin");
    copy->SetSheetTitle(L"sheet");
    copy->SetRecordCode(L"R1");
    return reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(copy));
}

// The id sits above bit 16 and the code in the low 16 bits: Code(7, 10) is 7 * 65536 + 10 =
// 458762. The id is widened before the shift, since 70000 shifted by 16 is 4587520000 and needs
// more than 32 bits.
WPARAM Code(long long id, int code) {
    return (static_cast<WPARAM>(id) << 16) | static_cast<WPARAM>(code);
}

}  // namespace

// A download log opened after the downloads (采集日志's tab) shows the rows the registered one got.
TEST(DownloadLogModelTest, ALogOpenedLaterShowsTheDownloads) {
    CDownloadLogModel registered;
    // The high part of wParam is 0 here. For code 10 the row's id comes from the attachment
    // itself, and the later codes find the row by that id.
    registered.HandleDownloadLog(Code(0, 10), Queued(7, L"http://x/a"));
    registered.ShareRunsLog();
    CDownloadLogModel opened;
    opened.ShareRunsLog();
    ASSERT_EQ(opened.GetRowCount(), 1);
    EXPECT_EQ(opened.GetCell(0, 0), L"http://x/a");
    registered.HandleDownloadLog(Code(0, 10), Queued(8, L"http://x/b"));
    EXPECT_EQ(opened.GetCell(1, 0), L"http://x/b");
    opened.RemoveAll();
    EXPECT_EQ(registered.GetRowCount(), 0);
}

TEST(DownloadLogModelTest, CodesChangeTheirRows) {
    // What row 0 must show after one code: column 4 has the size, column 5 the outcome. The cells
    // are null where the row is gone.
    struct Case {
        int code;
        LPARAM value;
        const wchar_t* cell4;
        const wchar_t* cell5;
        int image;
        int rows;
        int progress;  // -1: no bar
    };
    // The unit is chosen from the byte count before rounding: 1048575 is below 1 M, so it prints
    // as 1024.00 K, while one byte more prints 1.00 M. A size of 0 leaves the cell blank. Code 13
    // moves the bar, 14 reports the finished size and drops the bar, 11 changes the image alone.
    // Code 15 depends on its value: 0 marks the row failed, 10 removes it.
    const std::vector<Case> cases = {
        {12, 0, L"", L"", 0, 1, 0},
        {12, 1023, L"1.00 K", L"", 0, 1, 0},
        {12, 1048575, L"1024.00 K", L"", 0, 1, 0},
        {12, 1048576, L"1.00 M", L"", 0, 1, 0},
        {13, 55, L"", L"", 0, 1, 55},
        {14, 2048, L"", L"完成:2.00 K", 0, 1, -1},
        {14, 2097152, L"", L"完成:2.00 M", 0, 1, -1},
        {15, 0, L"", L"下载失败", 2, 1, -1},
        {15, 10, nullptr, nullptr, 0, 0, -1},
        {11, 0, L"", L"", 1, 1, 0},
    };
    // 70000 doesn't fit in 16 bits. If the id were cut to that width it would become 4464, and the
    // second message would miss the row.
    for (long long id : {7LL, 70000LL}) {
        for (const Case& c : cases) {
            CDownloadLogModel model;
            // Queued under 3 in wParam but with another id in the attachment, so the row is found
            // below only if the attachment's id was kept.
            model.HandleDownloadLog(Code(3, 10), Queued(static_cast<int>(id), L"http://x/f"));
            model.HandleDownloadLog(Code(id, c.code), c.value);
            ASSERT_EQ(model.GetRowCount(), c.rows) << c.code << " " << c.value;
            // A removed row has no cells to read, and the expected texts are null.
            if (!c.rows)
                continue;
            EXPECT_EQ(model.GetCell(0, 4), c.cell4) << c.code << " " << c.value;
            EXPECT_EQ(model.GetCell(0, 5), c.cell5) << c.code << " " << c.value;
            EXPECT_EQ(model.GetImage(0), c.image) << c.code << " " << c.value;
            EXPECT_EQ(model.GetProgress(0), c.progress) << c.code << " " << c.value;
        }
    }
}

TEST(DownloadLogModelTest, QueuedTwiceFailedTextsAndCaption) {
    CDownloadLogModel model;
    std::vector<CString> raised;
    model.SetEventSink([&](const wchar_t* param) { raised.push_back(param); });
    model.HandleDownloadLog(Code(1, 10), Queued(70000, L"http://x/f"));
    model.HandleDownloadLog(Code(70000, 13), 40);
    EXPECT_EQ(model.GetProgress(0), 40);
    // The same attachment is queued again after reaching 40. Its row is reused and the bar starts
    // over at 0, so a retry doesn't add a second line.
    model.HandleDownloadLog(Code(2, 10), Queued(70000, L"http://x/f"));
    ASSERT_EQ(model.GetRowCount(), 1);
    EXPECT_EQ(model.GetCell(0, 0), L"http://x/f");
    EXPECT_EQ(model.GetCell(0, 3), L"R1");
    EXPECT_EQ(model.GetProgress(0), 0);

    // Code 16 brings its failure text as a heap string that the model takes over. The text
    // replaces the general one, the failed image 2 is set and the bar goes, which reads as
    // progress -1.
    model.HandleDownloadLog(Code(70000, 16), reinterpret_cast<LPARAM>(new CString(L"timed out")));
    EXPECT_EQ(model.GetCell(0, 5), L"timed out");
    EXPECT_EQ(model.GetImage(0), 2);
    EXPECT_EQ(model.GetProgress(0), -1);
    // No row has id 99. The text is handed over even so, and the call must cope without a row to
    // put it in.
    model.HandleDownloadLog(Code(99, 16), reinterpret_cast<LPARAM>(new CString(L"no row")));

    // The summary is kept as a caption only by a list that has a tool bar. Without one it is
    // dropped, and setting the flag afterwards doesn't bring it back.
    model.HandleDownloadLog(Code(0, 17), reinterpret_cast<LPARAM>(new CString(L"下载成功:1 下载失败:0")));
    EXPECT_TRUE(model.GetCaption().IsEmpty());
    model.SetHasToolBar(TRUE);
    model.HandleDownloadLog(Code(0, 17), reinterpret_cast<LPARAM>(new CString(L"下载成功:1 下载失败:1")));
    EXPECT_EQ(model.GetCaption(), L"下载成功:1 下载失败:1");

    // The comparison covers the whole list of raised events, so it also shows that codes 10, 13,
    // 16 and 17 raised none before this one.
    model.HandleDownloadLog(Code(0, 18), 0);
    EXPECT_EQ(raised, std::vector<CString>{L"PAM_ONSPIDER_DOWNLOADDONE"});
}

TEST(SelectURLModelTest, FillFilterAndValue) {
    {
        CSelectURLModel model;
        // Addresses are compared without regard to case, so A repeats a and is dropped. Titles go
        // by position: a gets x, b gets the empty title, and y goes with the dropped A. The last
        // argument 0 starts the rows ticked.
        model.FillURLs(L"a,b,A", L"x,,y", 0);
        ASSERT_EQ(model.GetRowCount(), 2);
        EXPECT_EQ(model.GetRow(0).strTitle, L"x");
        EXPECT_TRUE(model.GetRow(1).strTitle.IsEmpty());
        EXPECT_TRUE(model.IsChecked(0));
        CSelectURLModel shorter;
        // With fewer titles than addresses both rows are still made. The last argument 1 starts
        // them unticked.
        shorter.FillURLs(L"a,b", L"x", 1);
        ASSERT_EQ(shorter.GetRowCount(), 2);
        EXPECT_FALSE(shorter.IsChecked(1));
    }
    struct Case {
        const wchar_t* filter;
        std::vector<bool> ticked;  // rows: news, blog, other, (no address)
    };
    // Words match anywhere in the address, whatever their case, and empty words between commas are
    // skipped. A filter of commas alone ticks every row, while an empty filter unticks them all.
    const std::vector<Case> cases = {
        {L"news,,blog", {true, true, false, true}},
        {L",,,", {true, true, true, true}},
        {L"", {false, false, false, false}},
        {L"NEWS", {true, false, false, true}},
    };
    for (const Case& c : cases) {
        CSelectURLModel model;
        // The trailing comma makes a fourth address that is empty; its row is kept, with the title
        // "empty".
        model.FillURLs(L"http://n/news/1,http://b/Blog/2,http://o/3,", L"n,b,o,empty", 1);
        ASSERT_EQ(model.GetRowCount(), 4);
        // Ticked by hand so that it shows whether the filter touches a row without an address:
        // filters with words leave this tick alone, the empty filter takes it away.
        model.SetChecked(3, TRUE);
        model.FilterByKeywords(c.filter);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(bool(model.IsChecked(row)), c.ticked[static_cast<size_t>(row)])
                << c.filter << " " << row;
        // A filter that isn't empty is remembered for the combo box, even one made only of commas.
        const auto& items = model.GetComboItems();
        EXPECT_EQ(items.size(), *c.filter ? 1u : 0u) << c.filter;
    }
    {
        CSelectURLModel model;
        model.FilterByKeywords(L"b");
        // Three filters are applied but b comes twice, so the combo list holds two entries.
        model.FilterByKeywords(L"a");
        model.FilterByKeywords(L"b");
        EXPECT_EQ(model.GetComboItems(), (std::vector<CString>{L"a", L"b"}));
    }
    {
        CSelectURLModel model;
        model.FillURLs(L"u1,u2,u3", L"t1,t2,t3", 0);
        // All three rows start ticked. Without the second one the value must hold u1 and u3, in
        // row order.
        model.SetChecked(1, FALSE);
        COXObject value;
        value.FromXML(model.GetSelectedURLs());
        COXRecordSet records;
        records.RecordsFormXML(value.GetValue(L"PAM_SELECTEDURL"));
        ASSERT_EQ(records.GetCount(), 2);
        EXPECT_EQ(records.GetAt(0)->GetValue(L"PAM_URLADDR"), L"u1");
        EXPECT_EQ(records.GetAt(1)->GetValue(L"PAM_URLTITLE"), L"t3");
        // With nothing ticked the field is empty, not an XML text with zero records.
        model.CheckAll(FALSE);
        value.FromXML(model.GetSelectedURLs());
        EXPECT_TRUE(value.GetValue(L"PAM_SELECTEDURL").IsEmpty());
    }
}

TEST(LogListExportTest, TextFormIsTabbedLines) {
    const CLogListExport::Rows rows = {{L"a", L"", L"c"}, {L"d", L"e", L"f"}};
    // Each cell is followed by a tab, the last one too, so three cells give three tabs and the
    // empty middle cell stays in its column.
    const CStringArray lines = CLogListExport::ToTabLines(rows);
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines.GetAt(0), L"a\t\tc\t");
    const auto dir = std::filesystem::temp_directory_path() / "orvo-loglist-export";
    std::filesystem::create_directories(dir);
    // Opened in binary so that the line ends are compared as the bytes written, without
    // translation.
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto full = dir / "full.txt";
    ASSERT_TRUE(CLogListExport::WriteTextFile(CString::FromUtf8(full.string()), rows));
    // The CR LF stands between lines and not after the last one; the tab after f is the end of the
    // file.
    EXPECT_EQ(read(full), "a\t\tc\t\r\nd\te\tf\t");
    const auto empty = dir / "empty.txt";
    // An export without rows still creates the file, with no bytes in it.
    CLogListExport::WriteTextFile(CString::FromUtf8(empty.string()), {});
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(read(empty), "");
    std::filesystem::remove_all(dir);

    struct Case {
        const wchar_t* path;
        const wchar_t* saved;
        const wchar_t* extension;
    };
    // The path is changed in place and the extension comes back in lower case. A path without one
    // gets .txt, and the dot in the folder name /t.d/ doesn't count as an extension. An existing
    // .XLS keeps its spelling in the path although "xls" is returned.
    for (const Case& c : std::vector<Case>{{L"/t/log", L"/t/log.txt", L"txt"},
                                           {L"/t/log.XLS", L"/t/log.XLS", L"xls"},
                                           {L"/t.d/log", L"/t.d/log.txt", L"txt"},
                                           {L"/t/log.csv", L"/t/log.csv", L"csv"}}) {
        CString path(c.path);
        EXPECT_EQ(CLogListExport::NormaliseSavePath(path), c.extension) << c.path;
        EXPECT_EQ(path, c.saved);
    }
}

TEST(SiteURLItemModelTest, FilterMovesRejectedRowsToTheEnd) {
    SpiderRuleCfg::CSiteURLItemModel model;
    COXURLArray links;
    links.AddURL(L"http://s/Article/1", L"one", L"");
    links.AddURL(L"http://s/about", L"two", L"");
    links.AddURL(L"http://s/news/3", L"three", L"");
    links.AddURL(L"http://s/contact", L"four", L"");
    model.SetPage(L"Site", links);
    EXPECT_EQ(model.m_strName, L"Site");
    ASSERT_EQ(model.GetRowCount(), 4);

    model.m_strExclude = L"news";
    model.ApplyFilter();  // exclude words alone do nothing
    EXPECT_EQ(model.GetRow(2).strTitle, L"three");

    auto order = [&] {
        std::vector<CString> titles;
        for (int row = 0; row < model.GetRowCount(); ++row)
            titles.push_back(model.GetRow(row).strTitle);
        return titles;
    };
    model.m_strExclude.Empty();
    // Matching ignores case, so "article" accepts /Article/1. Accepted rows keep their order, one
    // then three; the rejected two and four follow in theirs and get image 1.
    model.m_strInclude = L"article,news";
    model.ApplyFilter();
    EXPECT_EQ(order(), (std::vector<CString>{L"one", L"three", L"two", L"four"}));
    EXPECT_EQ(model.GetRow(2).nImage, 1);
    EXPECT_TRUE(model.GetRow(3).bRejected);

    // The filter works on the order the last one left: one, three, two, four. With "contact" row
    // four is accepted again, moves ahead of two, and loses its rejected mark and image.
    model.m_strInclude = L"article,news,contact";
    model.ApplyFilter();
    EXPECT_EQ(order(), (std::vector<CString>{L"one", L"three", L"four", L"two"}));
    EXPECT_EQ(model.GetRow(2).nImage, 0);
    EXPECT_FALSE(model.GetRow(2).bRejected);

    model.m_strInclude.Empty();
    // Takes the row's whole address as an include word. The first goes into the empty text as it
    // is, the second is joined with a comma. The filter isn't run by this.
    model.AppendIncludeWord(0);
    model.AppendIncludeWord(1);
    EXPECT_EQ(model.m_strInclude, L"http://s/Article/1,http://s/news/3");

    model.m_strAddress = L"http://s/";
    COXObject bag;
    bag.FromXML(model.GetValueXml());
    // Depth 1 and, below, 10 next pages weren't set in this test: they are the model's starting
    // values.
    EXPECT_EQ(bag.GetValue(L"PAM_SPIDERDEPTH"), L"1");
    EXPECT_EQ(bag.GetValue(L"PAM_SITEURL"), L"http://s/");
    EXPECT_EQ(bag.GetValue(L"PAM_SITENAME"), L"Site");
    EXPECT_EQ(bag.GetValue(L"PAM_SITERULE"), L"http://s/Article/1,http://s/news/3");
    EXPECT_EQ(bag.GetValue(L"PAM_MAXNEXTPAGE"), L"10");
    // The count pins the set of fields in the value, so a field added to or removed from it fails
    // here.
    EXPECT_EQ(bag.GetCount(), 7);
    // The links shown kept, each once, are the ones a user picked.
    model.AddRow(L"http://s/news/3", L"three again");
    // Neither added row may reach the value: the first repeats an address already listed, the
    // second has none. Row four is still among the picked links although the include words no
    // longer name it, because its mark changes only when ApplyFilter runs.
    model.AddRow(L"", L"no address");
    bag.FromXML(model.GetValueXml());
    COXRecordSet picked;
    ASSERT_TRUE(picked.RecordsFormXML(bag.GetValue(L"PAM_SELECTEDURL")));
    std::vector<CString> shown;
    for (int i = 0; i < picked.GetCount(); ++i)
        shown.push_back(picked.GetAt(i)->GetValue(L"PAM_URLADDR") + L" " +
                        picked.GetAt(i)->GetValue(L"PAM_URLTITLE"));
    EXPECT_EQ(shown, (std::vector<CString>{L"http://s/Article/1 one", L"http://s/news/3 three",
                                           L"http://s/contact four"}));

    // Set to something other than the starting 1, so that the check after Reset shows the depth
    // was kept. Reset clears the address, the name and the rows, and leaves the depth and the
    // include words.
    model.m_nDepth = 3;
    model.Reset();
    EXPECT_TRUE(model.m_strAddress.IsEmpty());
    EXPECT_TRUE(model.m_strName.IsEmpty());
    EXPECT_EQ(model.GetRowCount(), 0);
    EXPECT_EQ(model.m_nDepth, 3);
    EXPECT_FALSE(model.m_strInclude.IsEmpty());
}

// A name the user typed before fetching was replaced by the page title, and lost on a failed fetch.
TEST(SiteURLItemModelTest, TheTitleIsProposedOnlyOverANameNobodyTyped) {
    SpiderRuleCfg::CSiteURLItemModel model;
    COXURLArray links;
    model.SetPage(L"First title", links);
    EXPECT_EQ(model.m_strName, L"First title");
    model.SetPage(L"Second title", links);  // a proposal is followed by the next one
    EXPECT_EQ(model.m_strName, L"Second title");
    // This differs from the last proposed title, which is how the model can tell a typed name. The
    // third title and the empty one must both leave it alone.
    model.m_strName = L"我的站点";
    model.SetPage(L"Third title", links);
    EXPECT_EQ(model.m_strName, L"我的站点");
    // An empty title also must not wipe the name, or a fetch that fails would cost the user what
    // was typed.
    model.SetPage(CString(), links);  // a failed fetch
    EXPECT_EQ(model.m_strName, L"我的站点");
    // An emptied name is open for a proposal again, so the next title is taken.
    model.m_strName.Empty();
    model.SetPage(L"Fourth title", links);
    EXPECT_EQ(model.m_strName, L"Fourth title");
    // Reset has to forget the last proposal. Comparing the name with it would otherwise take the
    // same words, typed by hand, for a proposal and overwrite them.
    model.Reset();
    model.m_strName = L"Fourth title";  // typed after a reset, though it reads as the old proposal
    model.SetPage(L"Fifth title", links);
    EXPECT_EQ(model.m_strName, L"Fourth title");
}

namespace {

// A message of the test's own, to be caught in OnMessage before the rest is passed to the task
// list.
constexpr UINT kDrainedMarker = 0x8000;
// Atomic because copies are made on the four posting threads and may be freed there or where the
// messages are delivered.
std::atomic<int> g_copiesMade{0};
std::atomic<int> g_copiesFreed{0};

// An attachment copy that counts how often it is freed.
class CountedAttachment : public SpiderObjects::CSpiderAttachment {
public:
    CountedAttachment() { ++g_copiesMade; }
    // The base destructor is virtual, so a copy deleted through a CSpiderAttachment pointer is
    // counted here too.
    ~CountedAttachment() override { ++g_copiesFreed; }
};

// The three lists' message handling on the delivery thread, as the windows do it.
class ModelsTarget : public IMessageTarget {
public:
    // The download and URL logs are picked out by message and the marker is answered here;
    // whatever is left belongs to the task list. The counter goes up first, so it covers each
    // delivered message.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        ++handled;
        if (msg == WM_SPIDER_DOWNLOADLOG)
            return downloads.HandleDownloadLog(wParam, lParam);
        if (msg == WM_SPIDER_URLLOG)
            return urls.HandleMessage(wParam, lParam);
        if (msg == kDrainedMarker) {
            // The flag is set under the mutex the waiting test holds while it checks, so the
            // notification can't fall between its check and its sleep.
            std::lock_guard<std::mutex> lock(mutex);
            drained = true;
            changed.notify_all();
            return 0;
        }
        return tasks.HandleMessage(msg, wParam, lParam);
    }
    CTaskListModel tasks;
    CURLLogModel urls;
    CDownloadLogModel downloads;
    std::mutex mutex;
    std::condition_variable changed;
    bool drained = false;
    // Read by a posting thread while messages are being delivered, so it can't be a plain int.
    std::atomic<int> handled{0};
};

}  // namespace

TEST(PanelPayloadsTest, ListDestroyedHalfwayFreesEveryPayloadOnce) {
    auto target = std::make_unique<ModelsTarget>();
    HWND handle = RegisterMessageTarget(target.get());
    constexpr int kPerThread = 2500;
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Unique across the threads, from 70000 to 79999, and too large for 16 bits, so
                // the id has to survive the packing into wParam.
                const WPARAM id = static_cast<WPARAM>(70000 + t * kPerThread + i);
                switch (i % 5) {
                    case 0: {
                        // Only this branch makes counted copies: i % 5 is 0 for 500 of the 2500
                        // rounds of each thread.
                        auto* copy = new CountedAttachment;
                        copy->SetAttID(static_cast<int>(id));
                        const LPARAM payload =
                            reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(copy));
                        // A post that returns false leaves the payload with the sender, which
                        // happens once the target is unregistered. It is then released here by the
                        // same function the queue would have used for a dropped message.
                        if (!PostMessage(handle, WM_SPIDER_DOWNLOADLOG, (id << 16) | 10, payload,
                                         ReleaseDownloadLogPayload))
                            ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, (id << 16) | 10, payload);
                        break;
                    }
                    case 1: {
                        const LPARAM payload = reinterpret_cast<LPARAM>(new CString(L"failed"));
                        // Same rule as for the attachment, with code 16 and a string: the release
                        // function reads the code in wParam to know what the payload is, so both
                        // calls must pass the same one.
                        if (!PostMessage(handle, WM_SPIDER_DOWNLOADLOG, (id << 16) | 16, payload,
                                         ReleaseDownloadLogPayload))
                            ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, (id << 16) | 16, payload);
                        break;
                    }
                    case 2: {
                        auto* info = new SPIDERURLLOGINFO;
                        info->strURL = L"http://127.0.0.1/page";
                        PostSpiderMessage(handle, WM_SPIDER_URLLOG, 0, info);
                        break;
                    }
                    case 3:
                        // The rounds 3, 8, 13 give the codes 0, 2 and 1 and so on in turn, so
                        // queueing, ending and starting are all posted while the target goes away.
                        PostSpiderMessage(handle, WM_SPIDER_SITEEVENT, i % 3, SiteBag(t));
                        break;
                    default:
                        PostSpiderMessage(handle, WM_SPIDER_NEWRECORD, id, new CString(L"<ROOT/>"));
                        break;
                }
                // The increment is atomic, so exactly one thread sees 5000, half of the 10000
                // messages, and the target is unregistered once. The other threads go on posting
                // meanwhile.
                if (++posted == 2 * kPerThread) {
                    // The list goes halfway, once it has taken a message, however busy the machine.
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (target->handled.load() == 0 && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    // This takes the target out of message delivery but doesn't delete it; the
                    // object has to live on because its counter is read at the end.
                    UnregisterMessageTarget(handle);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Messages dropped undelivered are released when the queue reaches them; a marker posted to a
    // live target after them shows that it has.
    ModelsTarget marker;
    HWND markerHandle = RegisterMessageTarget(&marker);
    ASSERT_TRUE(PostMessage(markerHandle, kDrainedMarker, 0, 0));
    {
        // The predicate is checked before waiting, so a marker handled before this point isn't
        // missed. The time limit turns a stuck queue into a failure instead of a hang.
        std::unique_lock<std::mutex> lock(marker.mutex);
        ASSERT_TRUE(marker.changed.wait_for(lock, std::chrono::seconds(60), [&] { return marker.drained; }));
    }
    UnregisterMessageTarget(markerHandle);
    // 4 threads with 2500 rounds and a copy in every fifth make 2000.
    EXPECT_EQ(g_copiesMade.load(), 4 * kPerThread / 5);
    // Equal counts mean that no copy was leaked and none was freed twice, whichever of the three
    // ways it took: delivered, dropped from the queue or refused at the post.
    EXPECT_EQ(g_copiesFreed.load(), g_copiesMade.load());
    // Shows that some messages were really delivered; if all of them had been refused or dropped,
    // the counts above would say nothing about the models.
    EXPECT_GT(target->handled.load(), 0);
}

namespace {

// Stands in for the desktop, so the test sees what would be opened without starting a browser or
// another program.
class RecordingOpener : public SpiderUi::IOpener {
public:
    void OpenAddress(const CString& url) override { opened.push_back(url); }
    void OpenFile(const CString& path) override { opened.push_back(path); }
    std::vector<CString> opened;
};

}  // namespace

TEST(OpenerTest, OnlyWebAddressesAndFilesJustWritten) {
    RecordingOpener recorder;
    // The opener is shared by the whole program, so the earlier one is kept and put back at the
    // end, before recorder goes out of scope.
    SpiderUi::IOpener* previous = SpiderUi::InstallOpener(&recorder);
    struct Case {
        const wchar_t* url;
        int opened;
    };
    for (const Case& c : std::vector<Case>{{L"http://127.0.0.1/a", 1},
                                           {L"HTTPS://127.0.0.1/", 1},
                                           {L"file:///etc/passwd", 0},
                                           {L"javascript:alert(1)", 0},
                                           {L"myapp://x", 0},
                                           {L"http://", 0},
                                           {L"", 0},
                                           {L"/usr/bin/xterm", 0}})
        EXPECT_EQ(SpiderUi::OpenAddress(c.url), c.opened) << c.url;

    const auto dir = std::filesystem::temp_directory_path() / "orvo-opener";
    std::filesystem::create_directories(dir);
    const CString saved = CString::FromUtf8((dir / "log.txt").string());
    EXPECT_EQ(SpiderUi::OpenFile(saved), 0);  // not written yet
    // Writing the file is what entitles it to be opened: the same path was refused a moment ago.
    ASSERT_TRUE(CLogListExport::WriteTextFile(saved, {{L"a"}}));
    EXPECT_EQ(SpiderUi::OpenFile(saved), 1);
    EXPECT_EQ(SpiderUi::OpenFile(saved), 0);  // once only
    EXPECT_EQ(SpiderUi::OpenFile(L"/bin/sh"), 0);
    std::filesystem::remove_all(dir);

    SpiderUi::InstallOpener(previous);
    // The two web addresses and one opening of the saved file, in call order. The refused calls
    // left no trace, so they didn't reach the opener.
    EXPECT_EQ(recorder.opened, (std::vector<CString>{L"http://127.0.0.1/a", L"HTTPS://127.0.0.1/", saved}));
}

TEST_F(SpiderModTest, URLLogCapComesFromTheUserParameter) {
    struct Case {
        const wchar_t* value;  // null: not set
        int cap;
    };
    // The parameter is text, so it can be anything. Spaces around a number are ignored, and a
    // negative number, a word or a number outside 100 to 1000000 gives 2000.
    for (const Case& c : std::vector<Case>{{nullptr, 2000},
                                           {L"100000", 100000},
                                           {L"100", 100},
                                           {L"99", 2000},
                                           {L"1000000", 1000000},
                                           {L"1000001", 2000},
                                           {L"-5", 2000},
                                           {L"many", 2000},
                                           {L" 5000 ", 5000}}) {
        if (c.value)
            app.SetAppUserParam(L"SPIDERURLLOGMAXROWS", c.value);
        else
            app.GetAppUserParams()->RemoveKey(L"SPIDERURLLOGMAXROWS");
        EXPECT_EQ(CURLLogModel::ReadMaxRowsParam(), c.cap) << (c.value ? c.value : L"unset");
    }
    // The parameters belong to the fixture's app object, so the last value is taken out instead of
    // being left behind.
    app.GetAppUserParams()->RemoveKey(L"SPIDERURLLOGMAXROWS");
}

namespace {

// The metadata stand-in with act instances, and the act context class, for a list's context.
class LogListContextTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        ResetServiceCaches();
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        // Only the address of the member is registered, so TearDown has to take it out before the
        // fixture is destroyed.
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    }
    void TearDown() override {
        // The metadata is withdrawn first, so nothing can look up an act instance while they are
        // being released. The instances then go before the acts they were given.
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", nullptr);
        SpiderModTest::TearDown();
        for (CSysActInst* actInst : m_actInsts)
            actInst->Release();
        for (CSysAct* act : m_acts)
            act->Release();
    }
    // Makes an act and an instance of it under the same id and enters the instance in the
    // metadata, where the code under test finds it by id. The fixture keeps both for the release
    // in TearDown, so callers must not release the returned pointer.
    CSysActInst* AddActInst(int id, const wchar_t* paramStr, const wchar_t* instName) {
        auto* act = new CSysAct;
        COXObject actRow;
        actRow.SetValue(L"SysActID", COXStringHelper::toString(id));
        act->InitProps(&actRow);
        m_acts.push_back(act);
        auto* actInst = new CSysActInst;
        COXObject row;
        row.SetValue(L"ActInsID", COXStringHelper::toString(id));
        row.SetValue(L"SysActID", COXStringHelper::toString(id));
        row.SetValue(L"Instname", instName);
        row.SetValue(L"ParamStr", paramStr);
        actInst->InitProps(&row);
        actInst->SetSysAct(act);
        m_actInsts.push_back(actInst);
        metadata.actInsts[id] = actInst;
        return actInst;
    }
    // The argument of a built caller-contexts XML.
    CString ArgOf(const CString& xml, const wchar_t* name) {
        // Parses the XML back through the context class, so the tests compare argument values and
        // don't depend on how the XML is laid out.
        CSysActInstContext context;
        context.InitFromXML(xml);
        return context.GetArg(name);
    }

    FakeMetadataObject metadata;

private:
    std::vector<CSysAct*> m_acts;
    std::vector<CSysActInst*> m_actInsts;
};

}  // namespace

TEST_F(LogListContextTest, ContextArgumentsAndEventActions) {
    AddActInst(11, L"<ROOT/>", L"Tasks");
    AddActInst(12, L"<ROOT><PAM_ARG>@PAM_SPIDERSITE_SITEID@-@NONE@</PAM_ARG><PAM_BOTH>inst</PAM_BOTH></ROOT>",
               L"");
    AddActInst(13, L"<ROOT/>", L"");

    // Without an act instance in the caller's context Init returns false, and the list keeps a
    // general context name.
    CLogListContext missing;
    COXObject none;
    CString missingXml = app.BuildCurrentContext(&none, nullptr, nullptr, nullptr);
    EXPECT_FALSE(missing.Init(missingXml));
    EXPECT_EQ(missing.GetContextName(), L"CTX_SpiderListCtrl");

    CLogListContext list;
    // With an instance the context name is made from the instance's name: Tasks gives
    // CTX_ListCtrl_Tasks.
    ASSERT_TRUE(list.Init(app.BuildCurrentContext(&none, metadata.GetSysActInst(11), nullptr, nullptr)));
    EXPECT_EQ(list.GetContextName(), L"CTX_ListCtrl_Tasks");

    COXObject bag;
    bag.SetValue(L"PAM_SPIDERSITE_SITEID", L"7");
    bag.SetValue(L"PAM_BOTH", L"bag");
    // Names between @ signs in the instance's parameters are replaced from the bag. The site id
    // gives 7 and NONE isn't in the bag, so it becomes empty and "7-" remains.
    const CString built = list.BuildCurrentContext(bag, metadata.GetSysActInst(12));
    EXPECT_EQ(ArgOf(built, L"PAM_ARG"), L"7-");
    // Both the instance and the bag give this argument, and the bag's value wins, so an event can
    // override what the instance was set up with.
    EXPECT_EQ(ArgOf(built, L"PAM_BOTH"), L"bag");
    EXPECT_NE(built.Find(L"CTX_ListCtrl_Tasks"), -1);

    std::vector<int> ran;
    // The invoker takes the place of running the action, and keeps the ids in the order they were
    // asked for.
    list.SetInvoker([&](int id, const CString&) { ran.push_back(id); });
    struct Case {
        const wchar_t* ids;
        std::vector<int> ran;
    };
    // Ids run in the order listed, and empty entries are passed over. 99 has no instance and x is
    // no number; both are skipped without stopping those after them.
    for (const Case& c :
         std::vector<Case>{{L"12,,13", {12, 13}}, {L"99,13", {13}}, {L"", {}}, {L",x,", {}}}) {
        ran.clear();
        list.RunEventActions(c.ids, bag);
        EXPECT_EQ(ran, c.ran) << c.ids;
    }
}
