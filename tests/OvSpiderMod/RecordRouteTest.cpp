// The record route called directly on the module's crawler: the record road into the sheet (the
// record bag, filters, the record-check hook, snapshots, failed stores, the new-record message),
// the records of a range (separable fields) and the refusals of the page dispatch, each with the
// stored flag its page gets.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderFieldFilter.h"

namespace {

// The record-check hook's calls and answer.
struct CheckHook {
    // The check callback is a plain function pointer with no context argument, so its state sits
    // in one static object that outlives each test. Whatever a test sets here stays until the next
    // Reset.
    static CheckHook& Get() {
        static CheckHook hook;
        return hook;
    }
    // Clears the recorded calls together with the answer, so Seen() counts from the last Reset on.
    // Arguments left out fall back to an empty reason and an empty bag, which keeps one case's
    // settings from leaking into the next.
    void Reset(int answer, const wchar_t* reason = L"", COXObject set = COXObject()) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.clear();
        m_answer = answer;
        m_reason = reason;
        m_set = set;
    }
    static int Hook(IOXSpiderSite*, COXObject* record, ISpiderAttachmentArray*, CString, CString& reason,
                    IOXWinApp*) {
        CheckHook& hook = Get();
        std::lock_guard<std::mutex> lock(hook.mutex);
        // Recorded before the Append below, so that a test sees the record as the crawler handed
        // it over and not the keys the hook puts in itself.
        hook.seen.push_back(*record);
        // The hook writes into the crawler's own record through the pointer. This is how a test
        // can ask for something, such as a snapshot, after the bag has been built; with the
        // default empty bag nothing is added.
        record->Append(hook.m_set);
        reason = hook.m_reason;
        return hook.m_answer;
    }
    // Returns a copy made under the lock, so a caller can walk the list without holding the mutex.
    std::vector<COXObject> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<COXObject> seen;

private:
    int m_answer = 1;
    CString m_reason;
    COXObject m_set;
};

// Answers 0 for whatever page it is given, which the page dispatch takes as a refusal.
int RefusePage(const wchar_t*, const wchar_t*, const CString&, const CString&, IOXWinApp*) {
    return 0;
}

class RecordRouteTest : public SpiderRecordWorld {
protected:
    // A skip or a fatal failure in the base SetUp returns from that function only. Without the
    // check after it, this one would go on to use a spider that may not be there.
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        site = MakeSite(L"road1", L"http://127.0.0.1:9/", 50);
        ASSERT_NE(site, nullptr);
        CheckHook::Get().Reset(1);
        spider->SetRecordCheckCallback(&CheckHook::Hook);
        item.m_strURL = L"http://127.0.0.1:9/page";
        item.m_strTitle = L"page";
        item.m_nTaskID = 4;
        item.m_nLevel = 2;
        item.m_nMode = 2;
        item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
        // The context holds pointers to the fixture's own members. A test that changes item,
        // values or page therefore changes what the next call reads, without building the context
        // again.
        context.m_pURLItem = &item;
        context.m_pRecordValues = &values;
        context.m_pHtml = &page;
    }

    // The rows the log list got for the page, once every row posted so far has arrived.
    std::vector<std::pair<int, CString>> PageRows() {
        // The counter is static and goes up with each call, so a mark is never used twice in one
        // process and an earlier sentinel cannot end a later wait.
        static int sentinel = 0;
        const CString mark(FormatText(L"sentinel-%d", ++sentinel).c_str());
        // The sentinel is posted behind the page's rows. Once it shows up in the list, those rows
        // are there too, so a test can also rely on a row that is missing and on the exact number
        // of rows.
        spider->AddSpiderURLLogRow(mark, L"", 0, 2, L"");
        urlLog.WaitFor([&](const std::vector<ReceivedMessage>& all) {
            for (const ReceivedMessage& m : all)
                if (m.msg == WM_SPIDER_URLLOG && m.row.strURL == mark)
                    return true;
            return false;
        });
        // Rows are picked by the item's current URL. A test must leave m_strURL alone between the
        // crawler call and this one, and the table tests give every case its own URL so that
        // earlier cases' rows don't match.
        return LogRows(item.m_strURL);
    }

    SiteRulePtr site;
    CURLItem item;
    COXObject values;
    CString page = L"<html><body>page</body></html>";
    SpiderObjects::COXExtractContext context;
};

// Preset < extracted < the page's extra values; the bookkeeping keys; the stored headers.
TEST_P(RecordRouteTest, RecordBagTakesItsKeysInOrder) {
    // The three sources overlap on purpose. Y is set by all of them (py, ey, extra) and must end
    // as extra; TITLE is in two and must end as extracted; X is in the preset alone and must
    // survive as px.
    site->LoadPresetValues(L"<ROOT><TITLE>preset</TITLE><X>px</X><Y>py</Y></ROOT>");
    values.SetAt(L"TITLE", L"extracted");
    values.SetAt(L"Y", L"ey");
    item.m_strSiteParam = L"<ROOT><Y>extra</Y></ROOT>";
    // The names vary in case and ending (Set-Cookie, set-cookie2), so the cookie and authorization
    // headers have to be matched without regard to case. The status line, Content-Type and X-Next
    // are what the stored text must keep, in this order.
    CString headers =
        L"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie2: b=2\r\nContent-Type: "
        L"text/html\r\nAuthorization: "
        L"Basic eA==\r\nProxy-Authorization: y\r\nX-Next: 1\r\n";
    context.m_pResponseHeaders = &headers;
    CheckHook::Get().Reset(0);

    struct Row {
        const char* name;
        bool list;
        bool hasCount;
    };
    for (const Row& row :
         {Row{"no attachment list", false, false}, Row{"empty attachment list", true, true}}) {
        SCOPED_TRACE(row.name);
        SpiderObjects::CSysAttachmentArray attachments;
        context.m_pAttachments = row.list ? &attachments : nullptr;
        // With the answer 0 the route ends at the hook: the finished bag can be looked at, but
        // nothing is stored. That lets both rounds use the same title without the second being
        // turned away as a duplicate.
        CheckHook::Get().Reset(0);
        EXPECT_EQ(spider->DoAddNewSheetRecord(site.get(), 50, &context, 1), 0);
        std::vector<COXObject> seen = CheckHook::Get().Seen();
        ASSERT_EQ(seen.size(), 1u);
        const COXObject& bag = seen[0];
        EXPECT_EQ(bag.GetValue(L"TITLE"), L"extracted");
        EXPECT_EQ(bag.GetValue(L"X"), L"px");
        EXPECT_EQ(bag.GetValue(L"Y"), L"extra");
        EXPECT_EQ(bag.GetValue(L"PAM_CLIENTID"), L"4");
        EXPECT_EQ(bag.GetValue(L"PAM_RECORD_SHEETID"), L"50");
        EXPECT_EQ(bag.GetValue(L"PAM_RECORD_URLADDR"), item.m_strURL);
        EXPECT_EQ(bag.GetValue(L"PAM_RECORD_URLHASH"), item.m_strURLHash);
        EXPECT_EQ(bag.GetValue(L"PAM_RECORD_HTMLRESPONSE"),
                  L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Next: 1\r\n");
        CString count;
        // A null list and an empty one are told apart: without a list the count key must be absent
        // altogether, with an empty list it must be there with the value 0.
        EXPECT_EQ(bag.Lookup(L"PAM_RECORD_ATTFILECOUNT", count) != 0, row.hasCount);
        if (row.hasCount) {
            EXPECT_EQ(count, L"0");
        }
    }
    // The context keeps the whole block for field rules.
    EXPECT_NE(headers.Find(L"Set-Cookie"), -1);
}

// What becomes of a record: its row, whether the hook saw it, whether it was stored, and the flag
// its page gets.
TEST_P(RecordRouteTest, RecordOutcomesGiveTheirRowsAndPageFlags) {
    // The filter drops a record whose TITLE contains "spam": "spam news" matches, and the log row
    // names the field and the keyword.
    auto* filter = new SpiderObjects::CWebSpiderFieldFilter;
    COXObject filterRow;
    filterRow.SetAt(L"FieldName", L"TITLE");
    filterRow.SetAt(L"FilterOperater", L"0");
    filterRow.SetAt(L"FilterKeywords", L"spam");
    filterRow.SetAt(L"SaveAction", L"1");
    filter->InitProps(&filterRow);
    site->GetRecdFieldFilters().Add(filter);

    // rowStatus and pageFlag are separate results. A record the hook refuses logs status 1, yet
    // its page gets flag 2 and counts as done; the failed store is the case that gives 1 for both,
    // leaving the page to be fetched again.
    struct Row {
        const char* name;
        const wchar_t* title;
        int checkFlag;
        int hookAnswer;
        int result;
        size_t hookCalls;
        int rowStatus;
        const wchar_t* rowText;  // null: any non-empty text
        int stored;
        int pageFlag;
    };
    // The order of the rows matters: "stored" has to come before the duplicate case, which uses
    // the same title again. The hook counts also show the sequence of the route: a filtered record
    // never reaches the hook, while a duplicate is found after the hook has accepted it.
    const Row rows[] = {
        {"filtered", L"spam news", 1, 1, 0, 0, 2, L"TITLE包含spam,已被过滤", 0, 2},
        {"check flag 0 skips the hook", L"forum reply", 0, 0, 1, 0, 2, L"采集并入库成功", 1, 2},
        {"hook refuses", L"refused by hook", 1, 0, 0, 1, 1, L"not wanted", 0, 2},
        {"stored", L"a good one", 1, 1, 1, 1, 2, L"采集并入库成功", 1, 2},
        {"store fails", kRefusedTitle, 1, 1, 0, 1, 1, nullptr, 0, 1},
        // Already stored: the page is done, not failed.
        {"store refuses a duplicate", L"a good one", 1, 1, 0, 1, 2, nullptr, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.m_strURL = CString(L"http://127.0.0.1:9/") + CString::FromUtf8(row.name);
        values.ClearAll();
        values.SetAt(L"TITLE", row.title);
        values.SetAt(L"BODY", L"body");
        CheckHook::Get().Reset(row.hookAnswer, L"not wanted");
        // Earlier cases leave their records in the table, so what is compared is the difference
        // and not the total.
        const int before = NewsCount();
        int flag = 0;
        {
            // One scope stands for one page. It is opened around the call and its tally is read
            // before it closes, so the flag of one case cannot carry over into the next.
            COvWebSiteSpider::PageScope scope;
            EXPECT_EQ(spider->DoAddNewSheetRecord(site.get(), 50, &context, row.checkFlag), row.result);
            flag = scope.Tally().Flag();
        }
        EXPECT_EQ(CheckHook::Get().Seen().size(), row.hookCalls);
        EXPECT_EQ(NewsCount() - before, row.stored);
        EXPECT_EQ(flag, row.pageFlag);
        std::vector<std::pair<int, CString>> logged = PageRows();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, row.rowStatus);
        if (row.rowText) {
            EXPECT_EQ(logged[0].second, row.rowText);
        } else {
            EXPECT_FALSE(logged[0].second.IsEmpty());
        }
    }
}

// A record and its attachment rows are stored together or not at all: a row the table refuses
// takes the record back and leaves its page to fetch again; a refused duplicate stores no rows.
TEST_P(RecordRouteTest, RecordAndAttachmentRowsStoredTogether) {
    // In SQLite, RAISE(ABORT) undoes the one INSERT that failed and keeps what the same
    // transaction did before it. The record and the first attachment row therefore vanish only if
    // the route itself takes them back.
    Exec(
        L"CREATE TRIGGER REFUSEATT BEFORE INSERT ON NEWSATT WHEN NEW.FURL LIKE '%refused%' "
        L"BEGIN SELECT RAISE(ABORT, 'attachment refused'); END");
    SiteRulePtr linkOnly = MakeSite(L"road2", L"http://127.0.0.1:9/", 50, {{L"AttFileSaveMode", L"2"}});
    ASSERT_NE(linkOnly, nullptr);
    struct Row {
        const char* name;
        const wchar_t* title;
        std::vector<const wchar_t*> files;
        int result;
        int records;
        int rows;
        int pageFlag;
    };
    // In "half stored" the file c.png is acceptable and comes first, so its row could already be
    // written when refused.png fails; the expected counts are still 0 records and 0 rows. The last
    // case repeats the title of the first and needs it to have run before.
    const Row rows[] = {
        {"record with its rows", L"with files", {L"a.png", L"b.png"}, 1, 1, 2, 2},
        {"a refused row takes the record back", L"half stored", {L"c.png", L"refused.png"}, 0, 0, 0, 1},
        {"a refused duplicate stores no rows", L"with files", {L"d.png"}, 0, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpiderObjects::CSysAttachmentArray attachments;
        for (const wchar_t* file : row.files)
            ASSERT_NE(attachments.AddAttachment(CString(L"http://127.0.0.1:9/files/") + file), nullptr);
        context.m_pAttachments = &attachments;
        item.m_strURL = CString(L"http://127.0.0.1:9/") + CString::FromUtf8(row.name);
        values.ClearAll();
        values.SetAt(L"TITLE", row.title);
        values.SetAt(L"BODY", L"body");
        const int records = NewsCount();
        const int stored = COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWSATT"));
        int flag = 0;
        {
            COvWebSiteSpider::PageScope scope;
            EXPECT_EQ(spider->DoAddNewSheetRecord(linkOnly.get(), 50, &context, 1), row.result);
            flag = scope.Tally().Flag();
        }
        // The list is local to this round of the loop, while the context lives as long as the
        // test. The pointer is cleared so that it does not outlast the list.
        context.m_pAttachments = nullptr;
        EXPECT_EQ(NewsCount() - records, row.records);
        EXPECT_EQ(COXStringHelper::ParseINT(Scalar(L"SELECT COUNT(*) FROM NEWSATT")) - stored, row.rows);
        EXPECT_EQ(flag, row.pageFlag);
        std::vector<std::pair<int, CString>> logged = PageRows();
        ASSERT_EQ(logged.size(), 1u);
        // In these three cases the row's status and the page's flag are the same number, so one
        // column checks both.
        EXPECT_EQ(logged[0].first, row.pageFlag);
    }
    // The stored rows belong to the stored record.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWSATT WHERE RECID = (SELECT NEWSID FROM NEWS WHERE TITLE = "
                     L"'with files')"),
              L"2");
}

// A hook that asks for a snapshot gets one with the site's switch off; the new-record message
// carries the id and the record's text, and is not posted without a task list.
TEST_P(RecordRouteTest, SnapshotOnRequestAndNewRecordMessage) {
    const std::filesystem::path snapshots = m_folder.path() / "snap";
    COXObject ask;
    ask.SetAt(L"PAM_RECORD_ENABLESNASH", L"1");
    ask.SetAt(L"PAM_RECORD_SNASHSAVEPATH", CString::FromUtf8(snapshots.string().c_str()));
    // The snapshot keys reach the record through the hook alone. Since the site's switch is turned
    // off below, a file in the folder can only come from this request.
    CheckHook::Get().Reset(1, L"", ask);
    site->SetSaveSnashHtml(0);
    page = L"<html><head><meta charset=\"utf-8\"></head><body><a href=\"x.html\">x</a></body></html>";
    values.SetAt(L"TITLE", L"with snapshot");
    ASSERT_EQ(spider->DoAddNewSheetRecord(site.get(), 50, &context, 1), 1);
    int files = 0;
    // The test does not create this folder. If the route had not made it, the iterator would throw
    // and the test would fail here.
    for (const auto& entry : std::filesystem::directory_iterator(snapshots))
        files += entry.path().extension() == ".htm" ? 1 : 0;
    EXPECT_EQ(files, 1);

    const CString id = Scalar(L"SELECT NEWSID FROM NEWS WHERE TITLE='with snapshot'");
    // The message is posted, so it may arrive after the call has returned; its content is read
    // once the wait has succeeded.
    ASSERT_TRUE(tasks.WaitFor([](const std::vector<ReceivedMessage>& all) {
        for (const ReceivedMessage& m : all)
            if (m.msg == WM_SPIDER_NEWRECORD)
                return true;
        return false;
    }));
    std::vector<ReceivedMessage> posted = tasks.Messages(WM_SPIDER_NEWRECORD);
    ASSERT_EQ(posted.size(), 1u);
    // The new record's id travels twice, as a number in wParam and as PAM_RESINSTID in the text.
    // Both have to match the NEWSID in the table.
    EXPECT_EQ(COXStringHelper::toString(static_cast<int>(posted[0].wParam)), id);
    COXObject text;
    ASSERT_EQ(COXStringHelper::ParseProperty(posted[0].text, &text, 0), 1);
    EXPECT_EQ(text.GetValue(L"TITLE"), L"with snapshot");
    EXPECT_EQ(text.GetValue(L"PAM_RESINSTID"), id);

    SetSpiderTaskList(nullptr);
    CheckHook::Get().Reset(1);
    values.ClearAll();
    values.SetAt(L"TITLE", L"without a task list");
    EXPECT_EQ(spider->DoAddNewSheetRecord(site.get(), 50, &context, 1), 1);
    // Called for its wait and not for its rows: it gives a message posted by mistake time to
    // arrive. The count must stay at 1, which is the message from the first half of the test.
    PageRows();
    EXPECT_EQ(tasks.Messages(WM_SPIDER_NEWRECORD).size(), 1u);
}

// Separable fields (TITLE and BODY here) multiply the record in the order of the parts; a value
// without "," gives one record.
TEST_P(RecordRouteTest, SeparableFieldsMultiplyTheRecord) {
    // The last argument makes the field separable; the tests that want one value per range pass 0.
    AddRegexField(site.get(), L"TITLE", L"a=\\[(.*?)\\]", 1);
    AddRegexField(site.get(), L"BODY", L"b=\\[(.*?)\\]", 1);
    struct Row {
        const char* name;
        const wchar_t* page;
        std::vector<std::pair<CString, CString>> records;
    };
    // The first field runs fastest: for B1 both A1 and A2 are made, then both again for B2, which
    // gives 2 x 2 = 4 records. The comparison is by position, so a change of the nesting order
    // fails here.
    const Row rows[] = {
        {"two by two",
         L"<p>a=[A1,A2] b=[B1,B2]</p>",
         {{L"A1", L"B1"}, {L"A2", L"B1"}, {L"A1", L"B2"}, {L"A2", L"B2"}}},
        {"no comma", L"<p>a=[A1] b=[B1]</p>", {{L"A1", L"B1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The hook refuses every record, so nothing is stored, and its list holds one bag per
        // record in the order they were made. The call below still returns 1, so that result does
        // not say that a record was stored.
        CheckHook::Get().Reset(0, L"seen");
        EXPECT_EQ(spider->DoStructWebPageHtml(site.get(), item, row.page, CString()), 1);
        std::vector<std::pair<CString, CString>> records;
        for (const COXObject& bag : CheckHook::Get().Seen())
            records.emplace_back(bag.GetValue(L"TITLE"), bag.GetValue(L"BODY"));
        EXPECT_EQ(records, row.records);
    }
}

// The dispatch's refusals each end with one row and the flag of a page handled on purpose; a site
// whose pages its script parses queues no link here.
TEST_P(RecordRouteTest, DispatchRefusalsGiveOneRowEach) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        int result;
        int rowStatus;
        const wchar_t* rowText;
    };
    const Row rows[] = {
        {"page hook refuses", [&] { spider->SetPageParseCallback(&RefusePage); }, 1, 2,
         L"不符合信息内容抽取条件"},
        {"action 1", [&] { item.m_nMode = 1; }, 1, 1, L"该网页不满足提取条件"},
        {"redirect already handled",
         [&] {
             // The arrange step runs after the case's URL has been set, so the hash made here is
             // that of this page. It enters the page in the URL log as handled, which is what the
             // dispatch must find for a redirected item.
             item.m_bRedirected = 1;
             spider->GetSpiderURLLog().SetURLItemSpiderFlag(COvSpiderHelper::MakeURLHash(item), item.m_strURL,
                                                            item.m_strTitle, 1, 2);
         },
         0, 1, L"重定向后的页面已处理"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.m_strURL = CString(L"http://127.0.0.1:9/") + CString::FromUtf8(row.name);
        // Mode, redirect mark and page hook are put back before arrange runs, so each case differs
        // from an ordinary page in one point.
        item.m_nMode = 2;
        item.m_bRedirected = 0;
        spider->SetPageParseCallback(nullptr);
        row.arrange();
        int flag = 0;
        {
            COvWebSiteSpider::PageScope scope;
            EXPECT_EQ(spider->DoParseWebPageHtml(site.get(), item, page, CString()), row.result);
            flag = scope.Tally().Flag();
        }
        // Flag 2 is expected even where the row's status is 1 or the call returns 0: a page
        // refused on purpose is not to be fetched again.
        EXPECT_EQ(flag, 2);
        std::vector<std::pair<int, CString>> logged = PageRows();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, row.rowStatus);
        EXPECT_EQ(logged[0].second, row.rowText);
    }
    spider->SetPageParseCallback(nullptr);

    site->SetSpiderMethod(2);
    item.m_strURL = L"http://127.0.0.1:9/scripted";
    item.m_nMode = 2;
    item.m_bRedirected = 0;
    page = L"<html><body><a href='/a'>a link here</a><a href='/b'>b link here</a></body></html>";
    int done = 0, total = 0;
    // The total is taken before and after the call. The page has two links, /a and /b, so queueing
    // them would raise it.
    spider->GetSpiderURLLog().GetURLItemSpiderProgress(done, total);
    spider->DoParseWebPageHtml(site.get(), item, page, CString());
    int doneAfter = 0, totalAfter = 0;
    spider->GetSpiderURLLog().GetURLItemSpiderProgress(doneAfter, totalAfter);
    EXPECT_EQ(totalAfter, total);
}

// Every page fetched and not stored says why in the URL log, also where nothing else gave a text.
TEST_P(RecordRouteTest, PagesNotStoredSayWhy) {
    struct Row {
        const char* name;
        std::function<void()> act;
        const wchar_t* rowText;
    };
    // Each case must log status 1 with a text. For the refused answer the text is the status line
    // alone, without the headers after it; where the hook or the download gives an empty reason, a
    // standard text stands in.
    const Row rows[] = {
        {"no field value", [&] { spider->DoParseWebPageHtml(site.get(), item, page, CString()); },
         L"没有提取到任何字段值"},
        {"check refuses without a text",
         [&] {
             CheckHook::Get().Reset(0, L"");
             values.SetAt(L"TITLE", L"checked");
             spider->DoAddNewSheetRecord(site.get(), 50, &context, 1);
         },
         L"记录检查未通过"},
        {"refused answer",
         [&] {
             item.m_nItemType = 2;
             spider->OnDownloadHtmlFail(item, CString(), L"HTTP/1.1 404 Not Found\r\nServer: test\r\n\r\n");
         },
         L"HTTP/1.1 404 Not Found"},
        {"fetch failed without a text",
         [&] {
             item.m_nItemType = 2;
             spider->OnDownloadHtmlFail(item, CString(), CString());
         },
         L"下载页面失败"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.m_strURL = CString(L"http://127.0.0.1:9/") + CString::FromUtf8(row.name);
        item.m_nMode = 2;
        // Two of the cases set the item type to 2, and values filled by one case would reach the
        // next, so both are put back for every round.
        item.m_nItemType = 0;
        values.ClearAll();
        {
            COvWebSiteSpider::PageScope scope;
            row.act();
        }
        std::vector<std::pair<int, CString>> logged = PageRows();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, 1);
        EXPECT_EQ(logged[0].second, row.rowText);
    }
}

// A page script that fails says so on the page's row by the site, the script and the line, in the
// user's words; an error the script answers itself keeps its own words.
TEST_P(RecordRouteTest, PageScriptFaultsNameSiteScriptAndLine) {
    // Bounds the endless-loop case: the script is stopped at this number of steps instead of
    // holding up the test run.
    app.SetAppSysParam(L"SCRIPTMAXSTEPS", L"100000");
    site->SetSiteName(L"新闻站");
    site->SetSpiderMethod(2);
    struct Row {
        const char* name;
        const wchar_t* script;
        const wchar_t* rowText;
    };
    const Row rows[] = {
        {"syntax error", L"function ParseWebPageHtml(url, page, params)\n  local x = = 1\nend\n",
         L"站点[新闻站]的脚本ParseWebPageHtml出错:第2行:无法识别的符号(在=附近)"},
        {"runtime error",
         L"function ParseWebPageHtml(url, page, params)\n  local n = nil\n  return n.x\nend\n",
         L"站点[新闻站]的脚本ParseWebPageHtml出错:第3行:n的值是nil,不能取它的成员"},
        {"endless loop", L"function ParseWebPageHtml(url, page, params)\n  while true do\n  end\nend\n",
         L"站点[新闻站]的脚本ParseWebPageHtml出错:第2行:脚本运行超过了步数上限(系统参数SCRIPTMAXSTEPS)"},
        {"missing function", L"function Other(url, page, params)\nend\n",
         L"站点[新闻站]的脚本ParseWebPageHtml出错:脚本中没有函数ParseWebPageHtml"},
        {"its own error",
         L"function ParseWebPageHtml(url, page, params)\n  return '<ERROR><ERRORCODE>0</ERRORCODE>"
         L"<ERRORSTRING>page refused</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>'\nend\n",
         L"page refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.m_strURL = CString(L"http://127.0.0.1:9/") + CString::FromUtf8(row.name);
        // One site takes all the scripts in turn, so the crawler has to run the new text each time
        // and not one it loaded for an earlier page.
        site->SetSiteScriptText(row.script);
        {
            COvWebSiteSpider::PageScope scope;
            EXPECT_EQ(spider->DoParseWebPageHtml(site.get(), item, page, CString()), 0);
        }
        std::vector<std::pair<int, CString>> logged = PageRows();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, 1);
        EXPECT_EQ(logged[0].second, row.rowText);
    }
}

// A "ParseHtmlRecord" hook that answers an error drops that range's record only; an answer's
// record values are laid over the extracted ones.
TEST_P(RecordRouteTest, RecordHookErrorDropsOnlyItsRange) {
    AddRegexField(site.get(), L"TITLE", L"t=\\[(.*?)\\]", 0);
    site->SetRecordSeprater(L"<hr>");
    site->SetNeedScript(1);
    // The script tells the ranges apart by looking for BADRANGE in params, so params must carry
    // text of the range being handled. BODY has no field rule in this test, so its value can only
    // come from the answer, while TITLE, which the answer leaves out, must keep the extracted
    // value.
    site->SetParseHtmlRecordScript(
        L"function ParseHtmlRecord(url, page, params)\n"
        L"  if string.find(params, 'BADRANGE') then\n"
        L"    return '<ERROR><ERRORCODE>0</ERRORCODE><ERRORSTRING>range "
        L"refused</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>'\n"
        L"  end\n"
        L"  return '<ROOT><PAM_RECORDVAL><ROOT><BODY>from the hook</BODY></ROOT></PAM_RECORDVAL></ROOT>'\n"
        L"end\n");
    CheckHook::Get().Reset(0, L"seen");
    EXPECT_EQ(spider->DoStructWebPageHtml(site.get(), item, L"<p>t=[BADRANGE]</p><hr><p>t=[good range]</p>",
                                          CString()),
              1);
    std::vector<COXObject> seen = CheckHook::Get().Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].GetValue(L"TITLE"), L"good range");
    EXPECT_EQ(seen[0].GetValue(L"BODY"), L"from the hook");
    std::vector<std::pair<int, CString>> logged = PageRows();
    // At least one row and not exactly one: the good range is refused by the record check, which
    // may log a row of its own. The bad range comes first on the page, so its row is the first.
    ASSERT_GE(logged.size(), 1u);
    EXPECT_EQ(logged[0], std::make_pair(1, CString(L"range refused")));
}

// Each record of a page reads its slashed date in the page's language, which only the whole page
// states; an extraction range that leaves out the <html> reads it so too.
TEST_P(RecordRouteTest, EveryRecordReadsItsDateInThePagesLanguage) {
    // Both dates can be read two ways. In en-GB the day comes first, so 05/03/2023 is 2023-03-05;
    // read month first it would be 2023-05-03, and the test would fail.
    const CString page =
        L"<html "
        L"lang=\"en-GB\"><body><ul><li><i>05/03/2023</i></li><li><i>06/03/2023</i></li></ul></body></html>";
    // In the first case the page is cut at </li>, so the second piece no longer holds the <html>
    // tag. In the second the range starts at <ul> and is not cut further, so there is one record,
    // and it takes the first date.
    const struct {
        const char* name;
        const wchar_t* separator;
        const wchar_t* rangeStart;
        std::vector<CString> dates;
    } cases[] = {
        {"a record separator", L"</li>", L"", {L"2023-03-05", L"2023-03-06"}},
        {"an extraction range", L"", L"<ul>", {L"2023-03-05"}},
    };
    ISpiderSiteField* when = AddRegexField(site.get(), L"TITLE", L"<i>(.*?)</i>", 0);
    // Type 1 makes the field a date, so the value is turned into year-month-day form and not kept
    // as the matched text.
    when->SetFieldType(1);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The same site serves both cases, so the separator and both range marks are set every
        // time, to empty where unused. The end mark </ul> goes in only together with a start mark.
        site->SetRecordSeprater(row.separator);
        site->SetExtractInfoPreFix(row.rangeStart);
        site->SetExtractInfoSubFix(*row.rangeStart ? L"</ul>" : L"");
        CheckHook::Get().Reset(0, L"seen");
        EXPECT_EQ(spider->DoStructWebPageHtml(site.get(), item, page, CString()), 1);
        std::vector<CString> dates;
        for (const COXObject& record : CheckHook::Get().Seen())
            dates.push_back(record.GetValue(L"TITLE"));
        EXPECT_EQ(dates, row.dates);
    }
}

}  // namespace

// TEST_P cases run only once their suite is instantiated with parameters, and nothing above does
// that, so the line has to stay and follow the fixture's name.
ORVO_SPIDER_APP_SUITE(RecordRouteTest);
