// The per-site URL logs: creation, the known-hash rule, paging, migration and clearing.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

#include "OrvoPlatform/core/Clock.h"
#include "SpiderServerWorld.h"
#include "common/AppLogCapture.h"

namespace {

// Drives the server's URL logs through its interface and then checks the result in the SQLite file
// itself, read over a separate connection. Rows built by UrlRow go in through Save, Known opens
// the log and joins the hashes it reports, and FileScalar looks at what reached the file. A log
// has to be open before a save is accepted, and Known opens it as a side effect and leaves it
// open. Logs still open at the end of a test are closed by the base fixture's TearDown, which
// finds them by their file names.
class UrlLogTest : public SpiderServerWorld {
protected:
    // The level is fixed at 2, which the quoting check below uses as a filter. The flag decides
    // the outcome: 2 makes the hash known at once, 1 counts a failure, and 0 is stored like a 1.
    COXObject UrlRow(const wchar_t* hash, int flag, const wchar_t* url = L"http://a/",
                     const wchar_t* title = L"t") {
        return Row({{L"URLHASH", hash},
                    {L"URLADDR", url},
                    {L"URLTITLE", title},
                    {L"URLLEVEL", L"2"},
                    {L"SPIDERFLAG", COXStringHelper::toString(flag)}});
    }
    // The row is taken by value so that a temporary from UrlRow has an address to hand over. The
    // answer is 1 for a stored row and 0 when the log is not open or the hash is empty.
    int Save(const wchar_t* code, COXObject row) { return server->SaveSpiderSiteURLLog(code, &row, nullptr); }
    // Page 0 with null page pointers asks for the whole list, so the joined text holds each hash
    // the next run would skip.
    CString Known(const wchar_t* code) {
        CStringArray hashes;
        EXPECT_EQ(server->OpenSpiderSiteLog(code, hashes, nullptr, 0, nullptr, nullptr), 1);
        return COXStringHelper::Union(L",", hashes);
    }
    // One value read straight from the file with SQLite.
    static std::string FileScalar(const std::filesystem::path& file, const char* sql) {
        sqlite3* db = nullptr;
        std::string value = "<none>";
        // Read-only mode does not create a missing file, so a check cannot bring into being the
        // log it looks for.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            // The order of the conditions matters: the statement is stepped only once it has been
            // prepared, and the column is read only when there is a row.
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The text belongs to the statement, so it has been copied into value before this call
            // ends its life. A null statement, left by a failed prepare, is accepted.
            sqlite3_finalize(statement);
        }
        // SQLite normally hands out a handle even when the open fails, so the close stands outside
        // the condition.
        sqlite3_close(db);
        return value;
    }
};

TEST_P(UrlLogTest, LogRowsFollowTheKnownHashRules) {
    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"s1", none, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(none.GetSize(), 0);
    // SQLite keeps the text of the CREATE statement, so this pins column order, types and the
    // default of FAILEDCOUNT exactly as the server writes them.
    EXPECT_EQ(FileScalar(AppLog("site_s1.log"), "SELECT sql FROM sqlite_master WHERE name='SPIDERURLLOG'"),
              "CREATE TABLE SPIDERURLLOG(URLHASH VARCHAR(50) PRIMARY KEY,URLADDR VARCHAR(250),URLTITLE "
              "VARCHAR(200),URLLEVEL INT,SPIDERFLAG INT,FAILEDCOUNT INT DEFAULT 0,SPIDERTIME DATETIME)");

    // The WAL setting is kept in the file, which is why a second connection can see it.
    EXPECT_EQ(FileScalar(AppLog("site_s1.log"), "PRAGMA journal_mode"), "wal");

    EXPECT_EQ(Save(L"s1", UrlRow(L"fail", 1)), 1);
    EXPECT_EQ(Known(L"s1"), L"") << "one failure is tried again";
    EXPECT_EQ(Save(L"s1", UrlRow(L"fail", 1)), 1);
    EXPECT_EQ(Known(L"s1"), L"fail") << "the second failure gives it up";

    // Both saves hit one row, as URLHASH is the primary key: the first leaves flag 1 with count 1,
    // the second changes only the flag to 2.
    EXPECT_EQ(Save(L"s1", UrlRow(L"late", 0)), 1);
    EXPECT_EQ(Save(L"s1", UrlRow(L"late", 2)), 1);
    EXPECT_EQ(FileScalar(AppLog("site_s1.log"),
                         "SELECT SPIDERFLAG||'/'||FAILEDCOUNT FROM SPIDERURLLOG WHERE URLHASH='late'"),
              "2/1")
        << "flag 0 is stored as 1/1, flag 2 keeps the count";

    // Spliced into a statement, the quote would end the literal and the rest would drop the table.
    // Reading the row back shows that hash, address and title were stored as plain text.
    const wchar_t* injection = L"a'); DROP TABLE SPIDERURLLOG; --";
    EXPECT_EQ(Save(L"s1", UrlRow(injection, 2, L"http://a/?q='x'", L"It's")), 1);
    EXPECT_EQ(FileScalar(AppLog("site_s1.log"),
                         "SELECT URLADDR||'|'||URLTITLE FROM SPIDERURLLOG WHERE URLLEVEL=2 "
                         "AND URLHASH LIKE 'a''%'"),
              "http://a/?q='x'|It's");
    CStringArray again;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"s1", again, nullptr, 0, nullptr, nullptr), 1)
        << "a second open reuses";
    // The three are "fail" after its second failure, "late" with flag 2, and the hash with the
    // quote.
    EXPECT_EQ(again.GetSize(), 3);

    // A save does not open a log by itself, so neither a row nor a file comes of it.
    EXPECT_EQ(Save(L"s2", UrlRow(L"x", 2)), 0) << "a save before the open";
    EXPECT_FALSE(std::filesystem::exists(AppLog("site_s2.log")));
    // An empty hash is refused even though this log is open.
    EXPECT_EQ(Save(L"s1", UrlRow(L"", 2)), 0);
}

// The known hashes go after what the list already holds, in the order read, and a row without
// a hash gives none.
TEST_P(UrlLogTest, KnownHashesFollowWhatTheListHolds) {
    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"kept", none, nullptr, 0, nullptr, nullptr), 1);
    ASSERT_EQ(Save(L"kept", UrlRow(L"first", 2)), 1);
    // Failed once only, so this hash must be absent from both lists below.
    ASSERT_EQ(Save(L"kept", UrlRow(L"tried", 1)), 1);
    ASSERT_EQ(Save(L"kept", UrlRow(L"second", 2)), 1);
    ASSERT_EQ(server->CloseSpiderSiteLog(L"kept", nullptr), 1);
    // Save refuses an empty hash, so such a row can only be planted by writing to the file
    // directly, after the server has closed it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppLog("site_kept.log").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO SPIDERURLLOG(URLHASH,SPIDERFLAG) VALUES('',2)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    CStringArray hashes;
    hashes.Add(L"mine");
    ASSERT_EQ(server->OpenSpiderSiteLog(L"kept", hashes, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(COXStringHelper::Union(L"|", hashes), L"mine|first|second");
    // The same list is passed in again: the server neither empties it nor drops duplicates, so a
    // caller that wants a fresh list must bring an empty one.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"kept", hashes, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(COXStringHelper::Union(L"|", hashes), L"mine|first|second|first|second")
        << "a second open appends again";
    EXPECT_EQ(server->CloseSpiderSiteLog(L"kept", nullptr), 1);
}

TEST_P(UrlLogTest, AnOldLayoutGainsTheCountAndPagesCoverAllHashes) {
    // No log has been opened yet in this test, and SQLite creates a missing file but not its
    // folder.
    std::filesystem::create_directories(AppLog(""));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppLog("site_old.log").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE SPIDERURLLOG(URLHASH VARCHAR(50) PRIMARY KEY,URLADDR VARCHAR(250),URLTITLE "
                 "VARCHAR(200),URLLEVEL INT,SPIDERFLAG INT,SPIDERTIME DATETIME);"
                 "INSERT INTO SPIDERURLLOG VALUES('h1','u','t',1,2,'2012-01-01 00:00:00');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The open inside Known adds the missing FAILEDCOUNT column. The old row has flag 2, so it is
    // known without any count.
    EXPECT_EQ(Known(L"old"), L"h1");
    // Rows from before the change get 0 failures, not NULL, so later failures have a number to
    // count from.
    EXPECT_EQ(FileScalar(AppLog("site_old.log"), "SELECT FAILEDCOUNT FROM SPIDERURLLOG"), "0");

    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"big", none, nullptr, 0, nullptr, nullptr), 1);
    // At 1000 a page, 2500 hashes make three pages of 1000, 1000 and 500. The second is asked for
    // below because it is full and has a page on either side.
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(Save(L"big", UrlRow(FormatText(L"h%04d", i).c_str(), 2)), 1);
    CStringArray page;
    int pageSize = 1000;
    int pageCount = 0;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"big", page, nullptr, 2, &pageSize, &pageCount), 1);
    EXPECT_EQ(page.GetSize(), 1000);
    EXPECT_EQ(pageCount, 3);
    CStringArray all;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"big", all, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(all.GetSize(), 2500);
}

// A remote client reads a site's known hashes page by page. Each page counted the whole log and
// skipped the rows of the pages before it, so a log of n hashes cost about n * n / page size rows;
// now the log is read once, at the first page, and the later pages are cut from that reading
// without a statement.
TEST_P(UrlLogTest, ThePagesOfALogReadItOnceAndCoverEveryHashOnce) {
    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"paged", none, nullptr, 0, nullptr, nullptr), 1);
    // Every fifth row, 500 in all, gets flag 1 and stays unknown, so page sizes and page count
    // must come from the 2000 known hashes and not from the 2500 rows.
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(Save(L"paged", UrlRow(FormatText(L"h%04d", i).c_str(), i % 5 == 0 ? 1 : 2)), 1);
    const int known = 2000;  // every fifth one failed once and is tried again

    // Starts after the saves, so their statements do not enter the counts below.
    AppLogCapture sql(3, g_SQLLogger);
    std::set<std::wstring> seen;
    int pageCount = -1;
    size_t afterFirst = 0;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        CStringArray hashes;
        // Passed by address, so each round sets it afresh instead of relying on what the call
        // before left in it.
        int pageSize = 700;
        int count = 0;
        ASSERT_EQ(server->OpenSpiderSiteLog(L"paged", hashes, nullptr, page, &pageSize, &count), 1);
        if (page == 1) {
            pageCount = count;
            // The first page is the one allowed to run statements; this mark lets the later pages
            // be measured against it.
            afterFirst = sql.Lines().size();
        }
        EXPECT_EQ(count, pageCount) << "every page tells the same page count";
        // 2000 known hashes in pages of 700 give 700, 700 and 600.
        EXPECT_EQ(hashes.GetSize(), page < 3 ? 700 : known - 1400);
        // A failed insert means a hash came twice. Together with the final size of 2000 this
        // proves that the pages neither overlap nor leave a gap.
        for (INT_PTR i = 0; i < hashes.GetSize(); ++i)
            EXPECT_TRUE(seen.insert(hashes[i].GetString()).second) << "twice: " << Utf8(hashes[i]);
    }
    EXPECT_EQ(pageCount, 3);
    EXPECT_EQ(static_cast<int>(seen.size()), known);
    int reads = 0;
    for (const std::string& line : sql.Lines())
        reads += line.find("FROM SPIDERURLLOG WHERE") != std::string::npos;
    EXPECT_EQ(reads, 1) << "one reading of the log for all its pages";
    // Compares all captured lines, so a separate counting statement on a later page would fail
    // here even though the count of reads above would miss it.
    EXPECT_EQ(sql.Lines().size(), afterFirst) << "the later pages run no statement";

    CStringArray beyond;
    int pageSize = 700;
    int count = 0;
    // Page 9 of 3 is answered as page 3, with its 600 hashes and the true page count.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"paged", beyond, nullptr, 9, &pageSize, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(beyond.GetSize(), known - 1400) << "a page past the end gives the last page";
    EXPECT_EQ(server->CloseSpiderSiteLog(L"paged", nullptr), 1);
}

// A log whose known hashes cannot be read fails its open with the engine's text, and the list
// (the caller's, or the first page of a remote client's) keeps what it held.
TEST_P(UrlLogTest, ALogThatCannotBeReadLeavesTheListAsItWas) {
    std::filesystem::create_directories(AppLog(""));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppLog("site_flagless.log").c_str(), &db), SQLITE_OK);
    // The table exists and already has its FAILEDCOUNT column, but lacks SPIDERFLAG, so the error
    // must name that column.
    sqlite3_exec(db,
                 "CREATE TABLE SPIDERURLLOG(URLHASH VARCHAR(50) PRIMARY KEY,FAILEDCOUNT INT);"
                 "INSERT INTO SPIDERURLLOG VALUES('h1',0);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Size 0 takes the path that reads the whole log even though page 1 is asked for, while 700
    // takes the paged one; both must fail alike.
    for (const int pageSize : {0, 700}) {
        SCOPED_TRACE(pageSize ? "first page" : "whole log");
        CStringArray hashes;
        hashes.Add(L"mine");
        int size = pageSize;
        // A value no successful open would give, so the check below shows that a failed open
        // leaves the page count untouched.
        int pageCount = -1;
        CString err;
        EXPECT_EQ(server->OpenSpiderSiteLog(L"flagless", hashes, &err, 1, &size, &pageCount), 0);
        EXPECT_NE(err.Find(L"SPIDERFLAG"), -1) << Utf8(err);
        EXPECT_EQ(COXStringHelper::Union(L"|", hashes), L"mine");
        EXPECT_EQ(pageCount, -1);
        server->CloseSpiderSiteLog(L"flagless", nullptr);
    }
}

// A kill during a site's first open left a file without its table; every later open answered 1
// and no page was ever logged, so each run fetched the whole site again.
TEST_P(UrlLogTest, AFileWithoutItsTableIsRepairedOnOpen) {
    struct Case {
        const char* name;
        const char* setup;  // null: an empty file
    };
    // Each case is a file that exists but holds no SPIDERURLLOG table, so the presence of the file
    // alone must not count as a finished log.
    const Case cases[] = {{"empty file", nullptr},
                          {"other table only", "CREATE TABLE OTHER(X INT)"},
                          {"journal settings only", "PRAGMA journal_mode=WAL"}};
    std::filesystem::create_directories(AppLog(""));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own code, cut1 to cut3, and so its own file, so no repaired log
        // serves the next case.
        CString code = FormatText(L"cut%d", ++n).c_str();
        std::filesystem::path file = AppLog("site_" + Utf8(code) + ".log");
        if (c.setup) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            sqlite3_exec(db, c.setup, nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else {
            // SQLite accepts a file of zero length as an empty database.
            std::ofstream(file).flush();
        }
        ASSERT_TRUE(std::filesystem::exists(file));
        // This open has to create the table; the two saves after it would answer 0 or fail without
        // one.
        EXPECT_EQ(Known(code), L"");
        EXPECT_EQ(Save(code, UrlRow(L"done", 2)), 1);
        EXPECT_EQ(Save(code, UrlRow(L"tried", 1)), 1);
        // Closing first makes the next Known read from the file, as a new run would. "tried"
        // failed once and stays out of the list.
        EXPECT_EQ(server->CloseSpiderSiteLog(code, nullptr), 1);
        EXPECT_EQ(Known(code), L"done") << "the next run skips the logged page";
        EXPECT_EQ(server->CloseSpiderSiteLog(code, nullptr), 1);
    }
}

TEST_P(UrlLogTest, SiteCodesThatAreNoPlainNamesTouchNoFile) {
    // With this folder in place, a path joined from "site_" and the first code could be resolved
    // by the system, so a refusal cannot be put down to a missing folder.
    std::filesystem::create_directories(AppLog("site_.."));
    // Covers both kinds of slash as well as a bare "..", which has no separator at all.
    for (const wchar_t* code : {L"../../../x", L"a/b", L"..", L"a\\b"}) {
        SCOPED_TRACE(Utf8(code));
        CStringArray hashes;
        CString err;
        EXPECT_EQ(server->OpenSpiderSiteLog(code, hashes, &err, 0, nullptr, nullptr), 0);
        EXPECT_NE(err.Find(L"invalid site code"), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.path().parent_path() / "x.log"));
    // Joined into a path, the code "a/b" would need a folder of this name.
    EXPECT_FALSE(std::filesystem::exists(AppLog("site_a")));
    CStringArray hashes;
    // The rule is not limited to ASCII: Chinese characters with digits make a valid code, and the
    // file name carries them as UTF-8.
    EXPECT_EQ(server->OpenSpiderSiteLog(L"站点2012", hashes, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(AppLog("site_站点2012.log")));
    server->CloseSpiderSiteLog(L"站点2012", nullptr);
}

TEST_P(UrlLogTest, ClearEmptiesExistingLogsAndResetsTheSites) {
    // AddSite writes 5 scanned pages and status 3, so the zeros at the end can only come from the
    // clear.
    AddSite(3, L"c3", L"");
    AddSite(5, L"c5", L"");
    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"c3", none, nullptr, 0, nullptr, nullptr), 1);
    ASSERT_EQ(Save(L"c3", UrlRow(L"h", 2)), 1);
    ASSERT_EQ(server->CloseSpiderSiteLog(L"c3", nullptr), 1);
    CString err;
    // Takes site ids, not codes: 3 and 5 lead through the site rows to the logs of c3 and c5.
    EXPECT_EQ(server->ClearSpiderSiteLog(L"3,5", 0, &err), 1) << Utf8(err);
    EXPECT_EQ(FileScalar(AppLog("site_c3.log"), "SELECT COUNT(*) FROM SPIDERURLLOG"), "0");
    EXPECT_FALSE(std::filesystem::exists(AppLog("site_c5.log"))) << "a log never created stays missing";
    EXPECT_EQ(
        Rows(L"SELECT SITEID, PAGESCANED, SPIDERSTATUS, LASTSPIDERTIME FROM SYSSPIDERSITE ORDER BY SITEID",
             {L"SITEID", L"PAGESCANED", L"SPIDERSTATUS", L"LASTSPIDERTIME"}),
        L"3|0|0|1990-01-01 00:00:00;5|0|0|1990-01-01 00:00:00");
}

TEST_P(UrlLogTest, AClearThatCannotEmptyALogFailsNamingTheSite) {
    AddSite(3, L"c3", L"");
    AddSite(5, L"c5", L"");
    CStringArray none;
    // This log gets a row so that a count of 0 at the end proves it was emptied.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"c5", none, nullptr, 0, nullptr, nullptr), 1);
    ASSERT_EQ(Save(L"c5", UrlRow(L"h", 2)), 1);
    ASSERT_EQ(server->CloseSpiderSiteLog(L"c5", nullptr), 1);
    // Plain text has no SQLite header, so the log of c3 cannot be emptied. As c3 comes first in
    // the id list, c5 also shows that the clear goes on after a failure.
    std::ofstream(AppLog("site_c3.log")) << "this is no database file, only text that fills a page or two";
    CString err;
    EXPECT_EQ(server->ClearSpiderSiteLog(L"3,5", 0, &err), 0);
    EXPECT_NE(err.Find(L"c3"), -1) << Utf8(err);
    EXPECT_EQ(FileScalar(AppLog("site_c5.log"), "SELECT COUNT(*) FROM SPIDERURLLOG"), "0")
        << "the others are cleared";
}

// The gathering hands the server an outcome without a row; it must store what the row that
// carries it stores, through a reopen of the log and a reconnect of its file.
TEST_P(UrlLogTest, AnOutcomeIsStoredAsTheRowThatCarriesIt) {
    // The order matters, as a repeated hash updates its row. "failed" ends with count 2. "twice"
    // goes from flag 2 with count 0 to flag 1 with count 1, and keeps the address, title and level
    // of its first save although the second brings others.
    struct Case {
        const wchar_t* hash;
        const wchar_t* url;
        const wchar_t* title;
        int level;
        int flag;
    } cases[] = {
        {L"done", L"http://a/1", L"One", 1, 2},   {L"failed", L"http://a/2", L"Two", 3, 1},
        {L"failed", L"http://a/2", L"Two", 3, 1}, {L"twice", L"http://a/3?q='x'", L"It's 中文", -2, 2},
        {L"twice", L"http://a/3", L"", 0, 1},     {L"odd flag", L"", L"", 12345, 0},
    };
    // The log "bag" takes each case as a row and "bare" takes it as an outcome, so the two files
    // can be compared at the end.
    for (const wchar_t* code : {L"bag", L"bare"}) {
        CStringArray none;
        ASSERT_EQ(server->OpenSpiderSiteLog(code, none, nullptr, 0, nullptr, nullptr), 1);
    }
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.hash));
        // The fourth case is the first save of "twice", so the reopened logs have to take both a
        // new hash and an update, and the three saves before must survive.
        if (++step == 4) {
            // Closed and opened again: the kept statements go with the log and come back.
            for (const wchar_t* code : {L"bag", L"bare"}) {
                ASSERT_EQ(server->CloseSpiderSiteLog(code, nullptr), 1);
                CStringArray known;
                ASSERT_EQ(server->OpenSpiderSiteLog(code, known, nullptr, 0, nullptr, nullptr), 1);
            }
        }
        COXObject row = Row({{L"URLHASH", c.hash},
                             {L"URLADDR", c.url},
                             {L"URLTITLE", c.title},
                             {L"URLLEVEL", COXStringHelper::toString(c.level)},
                             {L"SPIDERFLAG", COXStringHelper::toString(c.flag)}});
        ASSERT_EQ(server->SaveSpiderSiteURLLog(L"bag", &row, nullptr), 1);
        SPIDERURLOUTCOME outcome{c.hash, c.url, c.title, c.level, c.flag};
        ASSERT_EQ(server->SaveSpiderSiteURLOutcome(L"bare", outcome, nullptr), 1);
    }
    // Outcomes are refused on the same grounds as rows: first for an empty hash, then for a log
    // that was never opened.
    SPIDERURLOUTCOME nameless{L"", L"http://a/", L"t", 1, 2};
    EXPECT_EQ(server->SaveSpiderSiteURLOutcome(L"bare", nameless, nullptr), 0);
    SPIDERURLOUTCOME unopened{L"h", L"http://a/", L"t", 1, 2};
    EXPECT_EQ(server->SaveSpiderSiteURLOutcome(L"shut", unopened, nullptr), 0);

    // Joins the whole table into one text because FileScalar reads a single value. The time enters
    // only by its length, 19 for "YYYY-MM-DD HH:MM:SS", since the two logs may be written in
    // different seconds.
    const char* rows =
        "SELECT group_concat(URLHASH||'|'||URLADDR||'|'||URLTITLE||'|'||URLLEVEL||'|'||SPIDERFLAG||'|'||"
        "FAILEDCOUNT||'|'||LENGTH(SPIDERTIME), ';') FROM (SELECT * FROM SPIDERURLLOG ORDER BY URLHASH)";
    const std::string stored = FileScalar(AppLog("site_bare.log"), rows);
    EXPECT_EQ(stored, FileScalar(AppLog("site_bag.log"), rows));
    EXPECT_EQ(stored,
              "done|http://a/1|One|1|2|0|19;failed|http://a/2|Two|3|1|2|19;odd flag|||12345|1|1|19;"
              "twice|http://a/3?q='x'|It's 中文|-2|1|1|19");
    EXPECT_EQ(Known(L"bare"), Known(L"bag"));
}

// A new hash is stored with the local time of the process clock, to the second: saves within one
// second share its text, the next second (or a clock set back) gives its own, and a repeat of a
// hash keeps the time of its first save.
TEST_P(UrlLogTest, AnOutcomeIsStoredWithTheSecondOfItsSave) {
    using namespace std::chrono_literals;
    // Starting 100 ms into a second leaves room for the 800 ms step, which ends at 900 ms; the
    // next 100 ms then land exactly on the following second.
    const auto start = std::chrono::system_clock::from_time_t(1710043506) + 100ms;
    ManualClock clock(start);
    ScopedClock installed(&clock);
    // Formats in the machine's own time zone, so the expected texts hold wherever the test runs.
    auto localText = [](std::chrono::system_clock::time_point when) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
        std::tm local{};
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", localtime_r(&seconds, &local));
        return std::string(text);
    };
    // Advances add up while stored is absolute: after 5 s the clock stands 6 s past the starting
    // second, which is where both one-hour moves are counted from. The second "first" expects the
    // start again, because a repeat keeps its time.
    struct Step {
        const wchar_t* hash;
        std::chrono::milliseconds advance;
        std::chrono::system_clock::time_point stored;
    } steps[] = {
        {L"first", 0ms, start}, {L"same second", 800ms, start},      {L"next second", 100ms, start + 1s},
        {L"first", 5s, start},  {L"set back", -1h, start + 6s - 1h}, {L"forward again", 1h, start + 6s},
    };
    CStringArray none;
    ASSERT_EQ(server->OpenSpiderSiteLog(L"times", none, nullptr, 0, nullptr, nullptr), 1);
    for (const Step& step : steps) {
        clock.Advance(step.advance);
        SPIDERURLOUTCOME outcome{step.hash, L"http://a/", L"t", 1, 2};
        ASSERT_EQ(server->SaveSpiderSiteURLOutcome(L"times", outcome, nullptr), 1) << Utf8(step.hash);
    }
    // Runs after all the saves, so it also shows that no later save changed an earlier time.
    for (const Step& step : steps) {
        SCOPED_TRACE(Utf8(step.hash));
        const std::string sql = "SELECT SPIDERTIME FROM SPIDERURLLOG WHERE URLHASH='" + Utf8(step.hash) + "'";
        EXPECT_EQ(FileScalar(AppLog("site_times.log"), sql.c_str()), localText(step.stored));
    }
}

// The server outlives every test and releases at exit the logs still open. Logs closed and opened
// again, one of them left open: the program ends cleanly at once, and also after the world has
// closed its logs and unloaded the database module whose accessors and statements they hold.
TEST_P(UrlLogTest, LogsClosedAndOpenedAgainLetTheProgramEndCleanly) {
    // This style runs the test afresh in a new process instead of carrying on from a fork, which
    // matters when the parent may have other threads. The child therefore does its own SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool tornDown : {false, true}) {
        SCOPED_TRACE(tornDown ? "the world torn down before the exit" : "a log open at the exit");
        // The body ends through std::exit, which runs the destructors of static objects, so a
        // crash while the server releases its logs would show up as a different exit status.
        EXPECT_EXIT(
            {
                for (int round = 0; round < 2; ++round) {
                    // The first round saves and closes both logs; the second opens them again,
                    // saves and leaves them open. After "one" is closed, "two" is the log still
                    // open.
                    for (const wchar_t* code : {L"one", L"two"}) {
                        CStringArray known;
                        // Exit code 2 keeps a failed open or save apart from a clean end, so the
                        // test cannot pass without having had logs to release.
                        if (server->OpenSpiderSiteLog(code, known, nullptr, 0, nullptr, nullptr) != 1 ||
                            Save(code, UrlRow(L"h", round + 1)) != 1)
                            std::exit(2);
                        if (round == 0)
                            server->CloseSpiderSiteLog(code, nullptr);
                    }
                }
                server->CloseSpiderSiteLog(L"one", nullptr);
                if (tornDown)
                    TearDown();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The list holds one engine, so each test above runs once, with SQLite as its parameter.
INSTANTIATE_TEST_SUITE_P(SQLite, UrlLogTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
