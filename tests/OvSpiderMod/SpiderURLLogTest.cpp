// The URL queue against a fake persistence facade, the X-log file and the extraction context.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"
#include "OvSpiderMod/siterule/OXSpiderXLog.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/ScratchFolder.h"

namespace {

using namespace SpiderObjects;

// A facade that serves a fixed stored log and records every call.
class FakeFacade : public ISpiderObject, public CObject {
public:
    // The call is recorded before the result is decided, so a refused open shows up in calls too.
    // A refusal leaves hashes as it was. A success appends the same stored list whatever the site
    // code, so tests tell sites apart by calls alone.
    int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int, int*,
                          int*) override {
        calls.push_back(L"open " + std::wstring(siteCode));
        if (!openResult) {
            if (err)
                *err = L"no database";
            return 0;
        }
        hashes.Append(stored);
        return 1;
    }
    // The text "gone" is written only when the close is set to fail, so a test can find it again
    // in the log line.
    int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) override {
        calls.push_back(L"close " + std::wstring(siteCode));
        if (!closeResult && err)
            *err = L"gone";
        return closeResult;
    }
    // Keeps a copy of the row, not the pointer, so a test can read the values after the caller is
    // done with its own object. The row is recorded whatever saveResult says.
    int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString*) override {
        calls.push_back(L"save " + std::wstring(siteCode));
        rows.push_back(*row);
        return saveResult;
    }

    CStringArray stored;
    // These three are what the calls return. 0 plays a failure for open and close, while a save
    // can be given any number, so that a test sees it passed through unchanged.
    int openResult = 1;
    int closeResult = 1;
    int saveResult = 1;
    // Verb and site code in the order of the calls, so that closing one site before opening the
    // next can be checked.
    std::vector<std::wstring> calls;
    std::vector<COXObject> rows;
};

// The hash is not filled in here, so a hash found on a taken item was not put there by the test.
CURLItem Request(const wchar_t* url, int mode, int level = 0, int type = 0) {
    CURLItem item;
    item.m_strURL = url;
    item.m_nMode = mode;
    item.m_nLevel = level;
    item.m_nItemType = type;
    return item;
}

// The mode used here does not matter to the tests: hashes made with mode 1 are matched by requests
// of mode 2 as well.
CString HashOf(const wchar_t* url) {
    return COvSpiderHelper::MakeURLHash(Request(url, 1));
}

// Takes until the queue answers 0. One CURLItem serves for every take, so a field that a take
// failed to overwrite would carry over from the item before; the tests on texts rely on this.
std::vector<CURLItem> TakeAll(COXSpiderURLLog& log) {
    std::vector<CURLItem> items;
    CURLItem item;
    while (log.GetNextUnspiderURL(item))
        items.push_back(item);
    return items;
}

// Finds the text anywhere in a line. A match at the very start gives position 0, hence the test
// for >= 0.
bool Logged(const AppLogCapture& log, const wchar_t* text) {
    std::vector<CString> lines = log.WideLines();
    return std::any_of(lines.begin(), lines.end(), [&](const CString& line) { return line.Find(text) >= 0; });
}

TEST(SpiderURLLogTest, CheckModesInOnePass) {
    FakeFacade facade;
    facade.stored.Add(HashOf(L"http://site/stored"));
    facade.stored.Add(HashOf(L"http://site/earlier"));
    COXSpiderURLLog log(&facade);
    // The 2 is the revisit depth: a stored address asked for in mode 2 is refused at level 2 and
    // queued again at level 1.
    ASSERT_EQ(log.LoadSiteSpiderURLLog(L"S", 2), 1);

    struct Row {
        const char* name;
        CURLItem item;
        int queued;
    };
    // Uses the address of the row that follows it, which must still be queued: a refused request
    // must not make its address known.
    CURLItem excluded = Request(L"http://site/a", 1);
    excluded.m_nFlag = 2;
    // Mode 7 goes in twice although its address is already known. The last two rows show that an
    // empty hash is remembered like any other, so the second empty address is a duplicate.
    const Row rows[] = {
        {"mode 0 refused", Request(L"http://site/a", 0), 0},
        {"exclusion value 2 refused", excluded, 0},
        {"mode 1 first", Request(L"http://site/a", 1), 1},
        {"mode 1 again (case, scheme, slash)", Request(L"HTTPS://Site/A/", 1), 0},
        {"mode 2 stored at the revisit depth", Request(L"http://site/stored", 2, 2), 0},
        {"mode 2 stored below the depth", Request(L"http://site/stored", 2, 1), 1},
        {"mode 2 stored below the depth twice", Request(L"http://site/stored", 2, 1), 0},
        {"mode 1 ignores the stored log", Request(L"http://site/earlier", 1), 1},
        {"mode 2 new", Request(L"http://site/new", 2, 5), 1},
        {"other mode unchecked", Request(L"http://site/a", 7), 1},
        {"other mode unchecked again", Request(L"http://site/a", 7), 1},
        {"empty address (empty hash)", Request(L"", 1), 1},
        {"empty address again", Request(L"", 1), 0},
    };
    // Works on a copy of the row, so that the table keeps the request as written whatever the add
    // changes in it.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(log.AddSiteSpiderURLItem(row.item, 0, 0), row.queued);
    }
    std::vector<int> modes;
    for (const CURLItem& item : TakeAll(log))
        modes.push_back(item.m_nMode);
    // Seven rows were queued and come out in the order they went in. The second is the stored
    // address: it went in with mode 2 at level 1 and comes out with mode 1, so a permitted revisit
    // changes its mode, while the new address keeps its 2.
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 1, 2, 7, 7, 1}));
    EXPECT_TRUE(facade.rows.empty());  // adding records nothing
}

// No address repeats here, so only the placing is tested. The second argument of the add picks the
// page queue, the third puts the item at the front of its queue.
TEST(SpiderURLLogTest, QueuesOrderAndCarryTheRequest) {
    FakeFacade facade;
    COXSpiderURLLog log(&facade);
    CURLItem page1 = Request(L"http://site/p1", 3, 0, 0);
    CURLItem page2 = Request(L"http://site/p2", 3, 0, 3);  // type 3: page queue whatever the flag
    CURLItem page0 = Request(L"http://site/p0", 3, 0, 0);
    CURLItem link1 = Request(L"http://site/l1", 3, 1, 0);
    link1.m_strTitle = L"第一条";
    link1.m_strPostData = L"q=中文";
    link1.m_strReqHeaders = L"Referer:http://site/\r\n";
    link1.m_strSiteParam = L"a=1";
    link1.m_strExtra = L"<a>";
    link1.m_nTaskID = 4;
    link1.m_nParam = 9;
    CURLItem link2 = link1;  // shares the texts beyond address and title
    link2.m_strURL = L"http://site/l2";
    link2.m_strTitle = L"第二条";
    CURLItem link3 = Request(L"http://site/l3", 3, 1, 0);

    EXPECT_EQ(log.AddSiteSpiderURLItem(page1, 1, 0), 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(page2, 0, 0), 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(link1, 0, 0), 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(link3, 0, 0), 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(link2, 0, 1), 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(page0, 1, 1), 1);
    // Both start at -1, so a count that the call failed to write would show.
    int taken = -1, queued = -1;
    EXPECT_EQ(log.GetURLItemSpiderProgress(taken, queued), 1);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(queued, 6);

    std::vector<CURLItem> items = TakeAll(log);
    std::vector<CString> order;
    // Every item must come with a value of its own in m_pUserData, and none with 0; six entries in
    // the set for six items rule out repeats.
    std::set<std::uintptr_t> owners;
    for (const CURLItem& item : items) {
        order.push_back(item.m_strURL);
        owners.insert(item.m_pUserData);
        EXPECT_EQ(item.m_strURLHash, COvSpiderHelper::MakeURLHash(item));
    }
    // Links come before pages although p1 went in first. The links l1 and l3 get l2 in front, the
    // pages p1 and p2 get p0 in front.
    EXPECT_EQ(order, (std::vector<CString>{L"http://site/l2", L"http://site/l1", L"http://site/l3",
                                           L"http://site/p0", L"http://site/p1", L"http://site/p2"}));
    EXPECT_EQ(owners.size(), 6u);
    EXPECT_EQ(owners.count(0), 0u);
    for (int i : {0, 1}) {
        const CURLItem& item = items[i];
        const CURLItem& sent = i == 0 ? link2 : link1;
        EXPECT_EQ(item.m_strTitle, sent.m_strTitle);
        EXPECT_EQ(item.m_strPostData, L"q=中文");
        EXPECT_EQ(item.m_strReqHeaders, L"Referer:http://site/\r\n");
        EXPECT_EQ(item.m_strSiteParam, L"a=1");
        EXPECT_EQ(item.m_strExtra, L"<a>");
        EXPECT_EQ(item.m_nTaskID, 4);
        EXPECT_EQ(item.m_nParam, 9);
        EXPECT_EQ(item.m_nLevel, 1);
    }
    // l3 was sent without headers and is taken right after two links with a Referer, so a text
    // left over in the reused item would show here.
    EXPECT_EQ(items[2].m_strReqHeaders, L"");
    EXPECT_EQ(items[5].m_nItemType, 3);

    EXPECT_EQ(log.GetURLItemSpiderProgress(taken, queued), 1);
    EXPECT_EQ(taken, 6);
    // A take from an empty queue must leave the caller's item as it was.
    CURLItem untouched = Request(L"keep", 1);
    EXPECT_EQ(log.GetNextUnspiderURL(untouched), 0);
    EXPECT_EQ(untouched.m_strURL, L"keep");
}

// Links of two pages parsed at once arrive interleaved; each keeps its own texts, empty ones stay
// empty, and the hash of an empty address stays empty.
TEST(SpiderURLLogTest, InterleavedLinksKeepTheirOwnTexts) {
    // No facade is given: queueing and taking in mode 1 work without one.
    COXSpiderURLLog log;
    std::vector<CURLItem> sent;
    for (int i = 0; i < 12; ++i) {
        CURLItem link = Request(i == 11 ? L"" : (L"http://site/l" + std::to_wstring(i)).c_str(), 1, 2);
        // The headers alternate and the extra texts come with every third link, so neighbours
        // differ: link 5 has the Referer of page b and no extra, link 6 that of page a and an
        // extra.
        link.m_strReqHeaders = i % 2 ? L"Referer:http://site/b\r\n" : L"Referer:http://site/a\r\n";
        if (i % 3 == 0)
            link.m_strExtra = link.m_strSiteParam = L"<块" + std::to_wstring(i) + L">";
        if (i == 5) {
            // The length 3 is needed because the bytes hold a zero; without it the string would
            // end after "a". Link 5 alone has these settings, so the links after it also show that
            // nothing stays behind.
            link.m_strPostBytes = CStringA(std::string("a\0b", 3));
            link.m_strProxyHost = L"127.0.0.1";
            link.m_nProxyPort = 8080;
            link.m_bIgnoreCertErrors = 1;
        }
        ASSERT_EQ(log.AddSiteSpiderURLItem(link, 0, 0), 1);
        sent.push_back(link);
    }
    std::vector<CURLItem> taken = TakeAll(log);
    ASSERT_EQ(taken.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].m_strURL, sent[i].m_strURL);
        EXPECT_EQ(taken[i].m_strReqHeaders, sent[i].m_strReqHeaders);
        EXPECT_EQ(taken[i].m_strExtra, sent[i].m_strExtra);
        EXPECT_EQ(taken[i].m_strSiteParam, sent[i].m_strSiteParam);
        EXPECT_EQ(taken[i].m_strPostBytes.str(), sent[i].m_strPostBytes.str());
        EXPECT_EQ(taken[i].m_strProxyHost, sent[i].m_strProxyHost);
        EXPECT_EQ(taken[i].m_nProxyPort, sent[i].m_nProxyPort);
        EXPECT_EQ(taken[i].m_bIgnoreCertErrors, sent[i].m_bIgnoreCertErrors);
        EXPECT_EQ(taken[i].m_strURLHash, COvSpiderHelper::MakeURLHash(sent[i]));
    }
    EXPECT_TRUE(taken.back().m_strURLHash.IsEmpty());
}

TEST(SpiderURLLogTest, LoadingKnowsStoredHashesAndClosesTheSiteBefore) {
    FakeFacade facade;
    CString stored = HashOf(L"http://site/old");
    facade.stored.Add(stored);
    facade.stored.Add(L"");
    facade.stored.Add(L"not-a-hash");
    COXSpiderURLLog log(&facade);
    AppLogCapture capture;
    ASSERT_EQ(log.LoadSiteSpiderURLLog(L"S1", 1), 1);
    // All three strings count, including the empty one and the one that is no hash: stored entries
    // are taken as they come.
    EXPECT_TRUE(Logged(capture, L"Successful Load amount 3 spider URL log records of site:S1"));
    EXPECT_EQ(log.HasSpiderURLItem(stored), 1);
    EXPECT_EQ(log.HasSpiderURLItem(L"not-a-hash"), 1);
    CString other = HashOf(L"http://site/other");
    EXPECT_EQ(log.HasSpiderURLItem(other), 0);
    EXPECT_EQ(log.HasSpiderURLItem(other), 0);  // asking adds nothing

    CURLItem queued = Request(L"http://site/q", 2);
    ASSERT_EQ(log.AddSiteSpiderURLItem(queued, 0, 0), 1);
    // From here on each close fails. Loading S2 must go ahead all the same: the failed close of S1
    // is only logged.
    facade.closeResult = 0;
    ASSERT_EQ(log.LoadSiteSpiderURLLog(L"S2", 1), 1);
    EXPECT_TRUE(Logged(capture, L"Close Spider site S1 url log faield:gone"));
    EXPECT_EQ(facade.calls, (std::vector<std::wstring>{L"open S1", L"close S1", L"open S2"}));
    EXPECT_EQ(TakeAll(log).size(), 1u);  // the queue stays

    // The row of a fetched page goes to the open site; its hash is then known in the pass.
    facade.saveResult = 7;
    // The return value is the facade's own answer, passed on unchanged.
    EXPECT_EQ(log.SetURLItemSpiderFlag(other, L"http://site/other", L"其他", 3, 2), 7);
    ASSERT_EQ(facade.rows.size(), 1u);
    EXPECT_EQ(facade.calls.back(), L"save S2");
    COXObject& row = facade.rows[0];
    // The row holds these five values and no others; level and flag can be read as the texts "3"
    // and "2".
    EXPECT_EQ(row.GetCount(), 5);
    EXPECT_EQ(row.GetValue(L"URLHASH"), other);
    EXPECT_EQ(row.GetValue(L"URLADDR"), L"http://site/other");
    EXPECT_EQ(row.GetValue(L"URLTITLE"), L"其他");
    EXPECT_EQ(row.GetValue(L"URLLEVEL"), L"3");
    EXPECT_EQ(row.GetValue(L"SPIDERFLAG"), L"2");
    EXPECT_EQ(log.HasSpiderURLItem(other), 1);
    // Mode 1 does not look at the stored log, so the refusal shows that saving put the hash among
    // those of the running pass.
    CURLItem again = Request(L"http://site/other", 1);
    EXPECT_EQ(log.AddSiteSpiderURLItem(again, 0, 0), 0);

    // Clearing empties queues, sets and counters; the site stays open.
    ASSERT_EQ(log.AddSiteSpiderURLItem(queued, 0, 0), 1);
    log.ClearSpiderURLBuffer();
    int taken = -1, count = -1;
    log.GetURLItemSpiderProgress(taken, count);
    EXPECT_EQ(taken + count, 0);
    EXPECT_EQ(log.HasSpiderURLItem(other), 0);
    EXPECT_EQ(TakeAll(log).size(), 0u);

    // closeResult is still 0, so the 1 says that a site was open, not that the facade closed it.
    // The site is forgotten either way: the second call returns 0 and the facade sees a single
    // "close S2".
    EXPECT_EQ(log.CloseSpiderURLLog(), 1);
    EXPECT_EQ(log.CloseSpiderURLLog(), 0);
    EXPECT_EQ(facade.calls.back(), L"close S2");
    EXPECT_EQ(std::count(facade.calls.begin(), facade.calls.end(), L"close S2"), 1);
}

TEST(SpiderURLLogTest, FailedOpenStillDropsDuplicatesWithinThePass) {
    FakeFacade facade;
    facade.stored.Add(HashOf(L"http://site/old"));
    facade.openResult = 0;
    COXSpiderURLLog log(&facade);
    AppLogCapture capture;
    EXPECT_EQ(log.LoadSiteSpiderURLLog(L"S", 1), 0);
    EXPECT_TRUE(Logged(capture, L"Open Spider site S url log faield:no database"));
    // Level 5 lies beyond the depth of 1, so a loaded log would have refused this request already
    // the first time.
    CURLItem old = Request(L"http://site/old", 2, 5);
    EXPECT_EQ(log.AddSiteSpiderURLItem(old, 0, 0), 1);  // the stored log is not known
    EXPECT_EQ(log.AddSiteSpiderURLItem(old, 0, 0), 0);
    EXPECT_EQ(log.CloseSpiderURLLog(), 1);  // the site code was kept
}

// One log object is used before and after the registration, so the facade must be looked up when
// needed, not fixed at construction.
TEST_F(SpiderModTest, URLLogFindsTheRegisteredFacadeWhenItAppears) {
    app.RegisterInterface(L"GUID_OVSPIDEROBJECT", nullptr);  // the module's own facade set aside
    COXSpiderURLLog log;
    EXPECT_EQ(log.LoadSiteSpiderURLLog(L"S", 1), 0);
    EXPECT_EQ(log.SetURLItemSpiderFlag(L"H", L"u", L"t", 0, 2), 0);
    FakeFacade facade;  // the application does not own what is registered
    facade.saveResult = 5;
    ASSERT_TRUE(app.RegisterInterface(L"GUID_OVSPIDEROBJECT", &facade));
    EXPECT_EQ(log.LoadSiteSpiderURLLog(L"S", 1), 1);
    EXPECT_EQ(log.SetURLItemSpiderFlag(L"H", L"u", L"t", 0, 2), 5);
    // facade is declared after log and so destroyed before it; taking it out of the registration
    // first leaves the application no pointer to a dead object.
    app.RegisterInterface(L"GUID_OVSPIDEROBJECT", nullptr);
}

TEST(SpiderXLogTest, FileKeepsTheEntriesSeenSinceLoading) {
    ScratchFolder folder;
    CString path = folder / L"site.dax";
    CStringArray lines;
    for (const wchar_t* line : {L"a", L"b", L"a", L"", L"c", L"中文"})
        lines.Add(line);
    ASSERT_EQ(COXAppUtility::WriteLineToFile(path, lines), 1);

    COXSpiderXLog xlog;
    // Six lines give 4 entries: the second "a" is not counted again and the empty line is skipped.
    EXPECT_EQ(xlog.LoadSpiderXLog(path), 4);
    CString other = folder / L"other.dax";
    EXPECT_EQ(xlog.SaveSpiderXLog(other), 1);  // only the entry that stood twice
    CStringArray written;
    COXAppUtility::ReadLineFromFile(other, written);
    EXPECT_EQ(written.GetSize(), 1);
    EXPECT_EQ(written[0], L"a");

    // Asking for a known entry marks it as seen, which brings it into the file saved below. Asking
    // for the unknown "d" adds nothing, so it can still be added afterwards.
    EXPECT_EQ(xlog.IsHasSpiderXLog(L"中文"), 1);
    EXPECT_EQ(xlog.IsHasSpiderXLog(L"d"), 0);
    // Returns 0 because "c" is known, yet marks it as seen too.
    EXPECT_EQ(xlog.AddSpiderXLog(L"c"), 0);
    EXPECT_EQ(xlog.AddSpiderXLog(L"d"), 1);
    // The four are "a", which stood twice, "中文", which was asked for, and "c" and "d", which were
    // added. "b" was only loaded, so it drops out of the file.
    EXPECT_EQ(xlog.SaveSpiderXLog(path), 4);
    CStringArray saved;
    COXAppUtility::ReadLineFromFile(path, saved);
    std::set<CString> entries(saved.begin(), saved.end());
    EXPECT_EQ(entries, (std::set<CString>{L"a", L"c", L"d", L"中文"}));

    // An empty set leaves the file alone.
    xlog.ClearSpiderXLog();
    EXPECT_EQ(xlog.SaveSpiderXLog(path), 0);
    CStringArray kept;
    COXAppUtility::ReadLineFromFile(path, kept);
    EXPECT_EQ(kept.GetSize(), 4);
    EXPECT_EQ(xlog.LoadSpiderXLog(folder / L"missing.dax"), 0);
}

// The test and the insert of AddSpiderXLog used to take the lock apart, so two threads could
// both add one text and both handle it.
TEST(SpiderXLogTest, OneOfEightThreadsAddsAText) {
    // A race shows only now and then, hence 50 rounds, each with a new log that does not know the
    // text.
    for (int round = 0; round < 50; ++round) {
        COXSpiderXLog xlog;
        std::atomic<int> added{0};
        std::vector<std::thread> threads;
        // Each thread adds its own result, so the sum is the number of threads told that the text
        // was new.
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] { added += xlog.AddSpiderXLog(L"http://site/page"); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(added.load(), 1) << round;
    }
}

TEST(ExtractContextTest, StartsEmptyAndCopiesOwnTheirOverrideAndCaches) {
    COXExtractContext context;
    EXPECT_EQ(context.m_pURLItem, nullptr);
    EXPECT_EQ(context.m_pHtml, nullptr);
    EXPECT_EQ(context.m_pParserMemory, nullptr);
    EXPECT_EQ(context.m_pPageTextMode, nullptr);
    EXPECT_TRUE(context.m_strBaseURL.IsEmpty());
    EXPECT_EQ(context.m_objRequeryHtmls.GetCount(), 0);

    CString html = L"<p>";
    // The context only points at the page text and its copies point at the same string, so html
    // must outlive them.
    context.m_pHtml = &html;
    context.m_strBaseURL = L"http://a/";
    context.m_objRequeryHtmls.SetAt(L"H1", L"page");
    COXExtractContext copy(context);
    COXExtractContext assigned;
    assigned = context;
    // The source changes after the copying: a known key gets a new value and "H2" is new. A copy
    // that shared its caches would show "changed" or a count of 1.
    context.m_strBaseURL = L"changed";
    context.m_objRequeryHtmls.SetAt(L"H1", L"changed");
    context.m_objRequeryHeaders.SetAt(L"H2", L"x");
    for (const COXExtractContext* other : {&copy, &assigned}) {
        EXPECT_EQ(other->m_pHtml, &html);
        EXPECT_EQ(other->m_strBaseURL, L"http://a/");
        EXPECT_EQ(other->m_objRequeryHtmls.GetValue(L"H1"), L"page");
        EXPECT_EQ(other->m_objRequeryHeaders.GetCount(), 0);
    }
}

}  // namespace
