// Sites: the read overlay, references, saves, deletes and the column updates.
#include "SpiderServerWorld.h"

namespace {

// Drives the server's site calls against a real database and checks both what they return and what
// they leave in SYSSPIDERSITE. A test adds rows with AddSite, each carrying a rule document, then
// calls the server. A returned rule is unpacked by Settings, while stored results are read back by
// Column, Scalar or Rows. Where a test needs configured column names or a follow-up act, it runs
// CallInitializeSpiderSvr before the call that depends on them.
class SitesTest : public SpiderServerWorld {
protected:
    // The SPIDERSITEINFO settings of a returned rule.
    static COXObject Settings(const CString& document) {
        COXMarkup rule;
        rule.SetDoc(document);
        // Moves onto the root element first, because the child search below looks inside the
        // current element.
        rule.FindElem();
        COXObject settings;
        // A document without this child, such as the empty string of a failed read, gives empty
        // settings, so the caller's value checks fail on a plain mismatch.
        if (rule.FindChildElem(L"SPIDERSITEINFO"))
            COXStringHelper::ParseProperty(rule.GetChildData(), &settings, 1);
        return settings;
    }
    // The column name goes into the SQL text as it is, so pass only literals.
    CString Column(int id, const wchar_t* column) {
        return Scalar(
            FormatText(L"SELECT %s FROM SYSSPIDERSITE WHERE SITEID=%d", CString(column), id).c_str());
    }
};

TEST_P(SitesTest, ReadLaysStoredColumnsOverTheRule) {
    // Tells the server which columns hold the sheet and the item. The read below hands them back
    // under other keys: SHEETID 50 as SYSRESID and ITEMID 8 as UserItemID.
    RunAction(L"CallInitializeSpiderSvr",
              {{L"PAM_SPIDERSITE_SHEETID", L"SHEETID"}, {L"PAM_SPIDERSITE_ITEMID", L"ITEMID"}});
    // The rule says SPIDERSTATUS 9 while the row made by AddSite holds 3, so the two sources can
    // be told apart. DEPTH stands only in the rule and has to come through unchanged.
    AddSite(1, L"s1", Rule(Row({{L"SITEURL", L"http://rule/"}, {L"SPIDERSTATUS", L"9"}, {L"DEPTH", L"4"}})));
    Exec(L"UPDATE SYSSPIDERSITE SET SHEETID=50, ITEMID=8 WHERE SITEID=1");
    CString err;
    COXObject settings = Settings(server->ReadSpiderSiteInfo(1, 1, 7, &err));
    EXPECT_EQ(settings.GetValue(L"SITEURL"), L"http://rule/") << "the rule keeps its address";
    EXPECT_EQ(settings.GetValue(L"SPIDERSTATUS"), L"3") << "stored columns win";
    EXPECT_EQ(settings.GetValue(L"DEPTH"), L"4");
    EXPECT_EQ(settings.GetValue(L"SYSRESID"), L"50");
    EXPECT_EQ(settings.GetValue(L"UserItemID"), L"8");
}

TEST_P(SitesTest, ReferencesFollowTheChainAndStopAtACycle) {
    AddSite(1, L"base",
            Rule(Row({{L"SITEURL", L"http://base/"}, {L"ENGINEFLAG", L"0"}, {L"BASEONLY", L"b"}})));
    // Site 2 has its own address and MINE but no BASEONLY. Merged with site 1 it must show its own
    // address, the inherited b and its own m.
    AddSite(
        2, L"plain",
        Rule(Row(
            {{L"RefSiteID", L"1"}, {L"RefSiteAtPos", L"1"}, {L"SITEURL", L"http://own/"}, {L"MINE", L"m"}})));
    AddSite(3, L"engine",
            Rule(Row({{L"RefSiteID", L"1"},
                      {L"RefSiteAtPos", L"1"},
                      {L"SITEURL", L"http://own/"},
                      {L"ENGINEFLAG", L"1"}})));
    COXObject plain = Settings(server->ReadSpiderSiteInfo(2, 1, 0, nullptr));
    EXPECT_EQ(plain.GetValue(L"SITEURL"), L"http://own/");
    EXPECT_EQ(plain.GetValue(L"BASEONLY"), L"b");
    EXPECT_EQ(plain.GetValue(L"MINE"), L"m");
    COXObject engine = Settings(server->ReadSpiderSiteInfo(3, 1, 0, nullptr));
    EXPECT_EQ(engine.GetValue(L"SITEURL"), L"http://base/") << "an engine site keeps the referenced address";
    EXPECT_EQ(engine.GetValue(L"ENGINEFLAG"), L"0");

    // Sites 4 and 5 refer to each other. Following 4 to 5 and back to 4 must end in an empty
    // result with a message, not in endless reading.
    AddSite(4, L"loopA", Rule(Row({{L"RefSiteID", L"5"}, {L"RefSiteAtPos", L"1"}})));
    AddSite(5, L"loopB", Rule(Row({{L"RefSiteID", L"4"}, {L"RefSiteAtPos", L"1"}})));
    CString err;
    EXPECT_EQ(server->ReadSpiderSiteInfo(4, 1, 0, &err), L"");
    EXPECT_EQ(err, L"站点采集规则的引用构成循环");
}

TEST_P(SitesTest, BadRulesGiveTheirMessages) {
    AddSite(1, L"e", L"");
    AddSite(2, L"n", L"not xml <");
    AddSite(3, L"o", L"<SITERULE><OTHER/></SITERULE>");
    // Four ways to have no usable rule: empty text, text that is not XML, XML without
    // SPIDERSITEINFO, and id 99, which was never added. The absent site gives the same message as
    // the empty rule.
    const struct {
        int id;
        const wchar_t* message;
    } rows[] = {{1, L"站点采集规则为空"},
                {2, L"无效的站点采集规则"},
                {3, L"无效的站点采集规则"},
                {99, L"站点采集规则为空"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        CString err;
        EXPECT_EQ(server->ReadSpiderSiteInfo(row.id, 1, 0, &err), L"");
        EXPECT_EQ(err, row.message);
    }
}

TEST_P(SitesTest, SavesInsertWithOwnerAndCodeAndRefuseAnotherSitesHash) {
    // Id 0 asks for an insert, and the save writes the new id back through the pointer. Later
    // saves pass that id to update the same row.
    int first = 0;
    COXObject values = Row({{L"SITEURL", L"http://one/"}, {L"HASHCODE", L"H1"}});
    CString err;
    ASSERT_EQ(server->SaveSpiderSiteInfo(&first, &values, 1, 7, &err), 1) << Utf8(err);
    EXPECT_GT(first, 0);
    EXPECT_EQ(Column(first, L"SITEUSERID"), L"7");
    // The test cannot know the code generated during the save, so only its length is compared with
    // a fresh one.
    EXPECT_EQ(Column(first, L"SITECODE").GetLength(),
              COXStringHelper::MakeDateTimeSequenceCode().GetLength());

    int second = 0;
    // SITEUSERID is present but empty here. The user 7 of the call fills in only a missing owner,
    // so the column must stay empty.
    COXObject empty = Row({{L"SITEURL", L"http://two/"}, {L"HASHCODE", L"H2"}, {L"SITEUSERID", L""}});
    ASSERT_EQ(server->SaveSpiderSiteInfo(&second, &empty, 1, 7, &err), 1) << Utf8(err);
    EXPECT_EQ(Column(second, L"SITEUSERID"), L"");

    // H1 already belongs to the first site, so this update of the second is refused. The message
    // quotes the address from the values being saved.
    COXObject clash = Row({{L"SITEURL", L"http://two/"}, {L"HASHCODE", L"H1"}});
    EXPECT_EQ(server->SaveSpiderSiteInfo(&second, &clash, 1, 7, &err), 0);
    EXPECT_EQ(err, L"数据库中存在有相同的采集站点\r\n站点地址:http://two/");
    // The quotes must be taken as part of the hash. Read as SQL, the condition would also match
    // the first site and the save would be refused as a duplicate.
    COXObject injected = Row({{L"SITEURL", L"http://two/"}, {L"HASHCODE", L"x' OR '1'='1"}});
    EXPECT_EQ(server->SaveSpiderSiteInfo(&second, &injected, 1, 7, &err), 1) << Utf8(err);
    // Saves the second site again with the hash it already holds. The duplicate check has to leave
    // out the site's own row, or no site could be saved twice.
    COXObject own = Row({{L"SITEURL", L"http://two/"}, {L"HASHCODE", L"x' OR '1'='1"}, {L"SITENAME", L"n"}});
    EXPECT_EQ(server->SaveSpiderSiteInfo(&second, &own, 1, 7, &err), 1) << Utf8(err);
    EXPECT_EQ(Column(second, L"HASHCODE"), L"x' OR '1'='1");

    int bad = 0;
    // Site codes become part of file names, as in site_c3.log, so a code with path characters is
    // refused before an insert.
    COXObject badCode = Row({{L"SITEURL", L"http://three/"}, {L"SITECODE", L"../x"}});
    EXPECT_EQ(server->SaveSpiderSiteInfo(&bad, &badCode, 1, 7, &err), 0);
    EXPECT_EQ(err, L"invalid site code: ../x");
}

TEST_P(SitesTest, AfterSaveActsRunWithTheSiteIdAndValues) {
    NamedActInst inst;
    inst.id = 77;
    inst.act.interfaceName = L"GUID_TESTRECORDER";
    inst.act.function = L"AfterSave";
    RecordingActs recorder;
    // Links the parts: the parameter below names act 77, this entry resolves it to inst, and the
    // interface name in inst leads to the registered recorder.
    metadata.actInsts[77] = &inst;
    app.RegisterInterface(L"GUID_TESTRECORDER", &recorder);
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_SPIDERSITE_AFTERSAVE", L"77"}});
    int siteId = 0;
    COXObject values = Row({{L"SITEURL", L"http://after/"}});
    CString err;
    ASSERT_EQ(server->SaveSpiderSiteInfo(&siteId, &values, 1, 7, &err), 1) << Utf8(err);
    ASSERT_EQ(recorder.calls.size(), 1u);
    CString document = recorder.calls[0].Mid(recorder.calls[0].Find(L":") + 1);
    EXPECT_EQ(ContextArg(document, L"PAM_SITEID"), COXStringHelper::toString(siteId));
    COXObject info;
    info.FromXML(ContextArg(document, L"PAM_SITEINFO"));
    EXPECT_EQ(info.GetValue(L"SITEURL"), L"http://after/");
    // The map holds the address of the local inst, so the entry is removed before inst goes out of
    // scope.
    metadata.actInsts.erase(77);
}

TEST_P(SitesTest, OnceDoneCountsAndDeleteRemovesRowsFilesAndOpenLogs) {
    AddSite(3, L"c3", L"");
    AddSite(5, L"c5", L"");
    AddSite(6, L"c6", L"");
    // No LASTSPIDERTIME is passed, yet the column must be filled afterwards.
    COXObject done = Row({{L"PAGESCANED", L"12"}});
    ASSERT_EQ(server->SetSiteSpiderOnceDone(6, &done, 0, nullptr), 1);
    EXPECT_EQ(Column(6, L"SPIDERCOUNT"), L"1");
    EXPECT_EQ(Column(6, L"PAGESCANED"), L"12");
    EXPECT_FALSE(Column(6, L"LASTSPIDERTIME").IsEmpty());

    CStringArray hashes;
    // Leaves the log of c3 open, so the delete has to deal with an open log as well as with files
    // on disk.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"c3", hashes, nullptr, 0, nullptr, nullptr), 1);
    std::ofstream(AppLog("site_c3.dat")) << "x";
    std::ofstream(AppLog("site_c5.dat")) << "x";
    std::ofstream(AppLog("site_c5.log")) << "x";
    CString err;
    // An empty list deletes nothing and reports failure.
    EXPECT_EQ(server->DeleteSpiderWebSite(L"", 1, 0, &err), 0);
    EXPECT_EQ(server->DeleteSpiderWebSite(L"3,5", 1, 0, &err), 1) << Utf8(err);
    for (const char* name : {"site_c3.log", "site_c3.dat", "site_c5.log", "site_c5.dat"})
        EXPECT_FALSE(std::filesystem::exists(AppLog(name))) << name;
    COXObject row = Row({{L"URLHASH", L"h"}, {L"SPIDERFLAG", L"2"}});
    EXPECT_EQ(server->SaveSpiderSiteURLLog(L"c3", &row, nullptr), 0) << "the open log was closed";

    // With DONEDELETE the end of the run removes the site itself. Sites 3 and 5 are already gone,
    // so removing 6 leaves the table empty.
    COXObject deleteDone = Row({{L"DONEDELETE", L"1"}});
    EXPECT_EQ(server->SetSiteSpiderOnceDone(6, &deleteDone, 0, nullptr), 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"0");
}

// 采集次数 and 最后采集 are both of completed runs: a stopped run changes neither, and what else it
// names (the site's state) is still written.
TEST_P(SitesTest, OnceDoneOfAStoppedRunKeepsTheLastCompletedRun) {
    struct Case {
        const char* name;
        const wchar_t* uncounted;
        const wchar_t* count;
        bool timeKept;
    };
    // Both cases start from a stored count of 2: the completed run makes it 3 and takes the new
    // time, the stopped one keeps 2 and the old time.
    const Case cases[] = {
        {"completed", L"", L"3", false},
        {"stopped", L"1", L"2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddSite(8, L"c8", L"");
        Exec(L"UPDATE SYSSPIDERSITE SET SPIDERCOUNT=2, LASTSPIDERTIME='2026-01-02 03:04:05' WHERE SITEID=8");
        COXObject done = Row({{L"LASTSPIDERTIME", L"2026-12-18 09:00:00"}, {L"SPIDERSTATUS", L"5"}});
        // For the completed run the key is left out altogether, not set to an empty value.
        if (*c.uncounted)
            done.SetAt(L"PAM_SPIDERRUN_UNCOUNTED", c.uncounted);
        CString err;
        ASSERT_EQ(server->SetSiteSpiderOnceDone(8, &done, 0, &err), 1) << Utf8(err);
        EXPECT_EQ(Column(8, L"SPIDERCOUNT"), c.count);
        EXPECT_EQ(Column(8, L"LASTSPIDERTIME"), c.timeKept ? L"2026-01-02 03:04:05" : L"2026-12-18 09:00:00");
        EXPECT_EQ(Column(8, L"SPIDERSTATUS"), L"5");
        // The next case adds site 8 again, so its row has to go first.
        Exec(L"DELETE FROM SYSSPIDERSITE");
    }
}

TEST_P(SitesTest, ColumnUpdatesTakeOnlyDecimalIdLists) {
    AddSite(1, L"a", L"");
    AddSite(2, L"b", L"");
    CString err;
    EXPECT_EQ(server->EnableSpiderWebSite(L"1", 0, 0, &err), 1) << Utf8(err);
    EXPECT_EQ(server->SetSiteSpiderStatus(2, 4, 0, &err), 1) << Utf8(err);
    // Id 0 names no site and is refused.
    EXPECT_EQ(server->SetSiteSpiderStatus(0, 4, 0, &err), 0);
    EXPECT_EQ(server->ResetSpiderWebSite(L"2", 0, &err), 1) << Utf8(err);
    // Site 1 was only disabled, so it keeps status 3 and 5 pages. Site 2 was set to status 4 and
    // then reset, which brings status and pages to 0 but leaves it enabled.
    EXPECT_EQ(Rows(L"SELECT ENABLEFLAG, SPIDERSTATUS, PAGESCANED FROM SYSSPIDERSITE ORDER BY SITEID",
                   {L"ENABLEFLAG", L"SPIDERSTATUS", L"PAGESCANED"}),
              L"0|3|5;1|0|0");
    for (const wchar_t* ids : {L"1) OR (1=1", L"1;DROP TABLE SYSSPIDERSITE", L"1,,2", L"-1"}) {
        SCOPED_TRACE(Utf8(ids));
        for (int op = 0; op < 4; ++op) {
            // Clears the message of the previous call, so that the check below sees only what this
            // one wrote.
            err.Empty();
            int result = op == 0   ? server->EnableSpiderWebSite(ids, 0, 0, &err)
                         : op == 1 ? server->ResetSpiderWebSite(ids, 0, &err)
                         : op == 2 ? server->DeleteSpiderWebSite(ids, 1, 0, &err)
                                   : server->ClearSpiderSiteLog(ids, 0, &err);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(err, CString(L"invalid site id list: ") + ids);
        }
    }
    // Site 2 is still enabled and present, so none of the sixteen refused calls changed or deleted
    // it.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE WHERE ENABLEFLAG=1"), L"1");
}

// A program killed while it gathered a site and never started again left its row of the site's
// runs: the site showed 正在采集 in every program and no other program's end wrote its state. A
// reset ends the runs of the sites reset, and only theirs.
TEST_P(SitesTest, AResetEndsTheProgramsRunsOfTheSites) {
    AddSite(1, L"a", L"");
    AddSite(2, L"b", L"");
    AddSite(3, L"c", L"");
    Exec(
        L"CREATE TABLE SYSSPIDERSITERUN (RUNKEY VARCHAR(50) PRIMARY KEY, SITEID INT, RUNNERCODE VARCHAR(40), "
        L"STARTTIME VARCHAR(30))");
    // Site 1 has runs by two runners, A and B, and runner A also has one on site 3. Resetting 1
    // and 2 must therefore select by site and not by runner, leaving just 3:A.
    Exec(
        L"INSERT INTO SYSSPIDERSITERUN (RUNKEY, SITEID, RUNNERCODE) VALUES ('1:A', 1, 'A'), ('1:B', 1, 'B'), "
        L"('2:A', 2, 'A'), ('3:A', 3, 'A')");
    CString err;
    EXPECT_EQ(server->ResetSpiderWebSite(L"1,2", 0, &err), 1) << Utf8(err);
    EXPECT_EQ(Rows(L"SELECT RUNKEY FROM SYSSPIDERSITERUN ORDER BY RUNKEY", {L"RUNKEY"}), L"3:A");
    EXPECT_EQ(Rows(L"SELECT SPIDERSTATUS FROM SYSSPIDERSITE ORDER BY SITEID", {L"SPIDERSTATUS"}), L"0;0;3");
}

INSTANTIATE_TEST_SUITE_P(SQLite, SitesTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
