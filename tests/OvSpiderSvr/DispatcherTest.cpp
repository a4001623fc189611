// The module entry, the two actions and the remote dispatcher with its session check.
#include "SpiderServerWorld.h"

namespace {

// Drives the server through its text interfaces, the two configuration actions and the remote
// dispatcher, and compares each XML answer with what reached the database and the disk. SetUp logs
// bob on, and the token it keeps goes with the SiteCall requests. Configuration has to run before
// records or attachments are added, because it names the columns that their standard values are
// written to. Steps inside a test build on each other: a saved site supplies the code its log is
// opened with, and an added attachment supplies the id that later calls use.
class DispatcherTest : public SpiderServerWorld {
protected:
    void SetUp() override {
        SpiderServerWorld::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before a log-on is tried in an unfinished world.
        if (IsSkipped() || HasFatalFailure())
            return;
        token = Token(L"bob", L"pw2");
        ASSERT_FALSE(token.IsEmpty());
    }
    // PAM_RESULT carries a new id for calls that add something and a plain 0 or 1 for others, so
    // callers compare with > 0 or with an exact number accordingly.
    static int Result(const CString& answer) {
        COXXMLParam reply;
        reply.InitFromXML(answer);
        return reply.GetIntParam(L"PAM_RESULT");
    }
    CString token;
};

TEST_P(DispatcherTest, TheModuleRegistersItsThreeObjects) {
    // EXPECT rather than ASSERT lets the loop go on, so one run names each object that is missing.
    for (const wchar_t* name : {L"GUID_OVSPIDERSERVER", L"GUID_OVSPIDERSVRMOD", L"GUID_SPIDERICESERVER"})
        EXPECT_NE(app.QueryInterface(name), nullptr) << Utf8(name);
}

TEST_P(DispatcherTest, ActionsFillTheStoreAndAnUnreadableDocumentChangesNothing) {
    // The lower-case action name is deliberate: with the mixed-case spelling used below it shows
    // that action names are matched without regard to case.
    RunAction(L"callinitializespidersvr",
              {{L"PAM_RECORD_USERID", L"USERID"}, {L"PAM_RECORD_URLHASH", L"URLHASH"}});
    // PAM_RECORD_URLHASH has two roles: as an action parameter it names the column, as a key of
    // the record it holds the value for that column.
    COXObject record = Row({{L"TITLE", L"a"}, {L"PAM_RECORD_URLHASH", L"H"}});
    int id = 0;
    // The record names no user, so the 4 passed here is what ends up in USERID.
    ASSERT_EQ(server->AddNewSpiderRecord(50, &id, &record, 0, 4, nullptr, nullptr, nullptr), 1);
    auto* actions = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_OVSPIDERSVRMOD"));
    ASSERT_NE(actions, nullptr);
    // Neither a broken document nor an unknown action reports an error; both answer with empty
    // text. The record added next shows that the column names set earlier are still in force.
    EXPECT_EQ(actions->ActInvoke(L"CallInitializeSpiderSvr", L"<ROOT><unclosed>"), L"");
    EXPECT_EQ(actions->ActInvoke(L"NoSuchAction", L"<ROOT/>"), L"");
    record = Row({{L"TITLE", L"b"}, {L"PAM_RECORD_URLHASH", L"H2"}});
    ASSERT_EQ(server->AddNewSpiderRecord(50, &id, &record, 0, 4, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Rows(L"SELECT USERID, URLHASH FROM NEWS ORDER BY NEWSID", {L"USERID", L"URLHASH"}),
              L"4|H;4|H2");
    // A readable document replaces the whole configuration instead of merging into it:
    // PAM_RECORD_URLHASH is left out, so H3 has no column to go to.
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_USERID", L"USERID"}});
    record = Row({{L"TITLE", L"c"}, {L"PAM_RECORD_URLHASH", L"H3"}});
    ASSERT_EQ(server->AddNewSpiderRecord(50, &id, &record, 0, 4, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Scalar(FormatText(L"SELECT COALESCE(URLHASH,'') FROM NEWS WHERE NEWSID=%d", id).c_str()), L"")
        << "a missing parameter stores empty text";
}

TEST_P(DispatcherTest, WithoutASessionNothingRuns) {
    AddSite(1, L"a", L"");
    // Three ways to lack a session: no token, an unknown one, and the real one with a character
    // added, which a comparison by prefix would let through.
    for (const CString& bad : {CString(), CString(L"F00D"), token + L"0"}) {
        SCOPED_TRACE(Utf8(bad));
        Params params = {{L"SPIDERSITEIDS", L"1"}, {L"ENABLESITE", L"0"}};
        // The empty entry stands for a request without the parameter, not for one with an empty
        // value.
        if (!bad.IsEmpty())
            params.emplace_back(L"PAM_SESSIONTOKEN", bad);
        CString answer = Call(L"GUID_SPIDERICESERVER", L"EnableSpiderWebSite", params);
        EXPECT_EQ(ErrorText(answer), kNoSession);
    }
    // Each refused call asked for ENABLESITE 0, so a flag still at 1 shows the refusal came before
    // the function ran.
    EXPECT_EQ(Scalar(L"SELECT ENABLEFLAG FROM SYSSPIDERSITE"), L"1");
    auto* ice = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_SPIDERICESERVER"));
    ASSERT_NE(ice, nullptr);
    // The dispatcher reports an unreadable document as an error, where the module's action object
    // answers with empty text.
    EXPECT_FALSE(ErrorText(ice->ActInvoke(L"ResetSpiderWebSite", L"<ROOT><x>")).IsEmpty());
}

TEST_P(DispatcherTest, FunctionsAnswerInTheirFormsForTheSessionsUser) {
    auto* ice = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_SPIDERICESERVER"));
    ASSERT_NE(ice, nullptr);
    // The token is valid here, so the empty answer comes from the unknown name and not from the
    // session check.
    EXPECT_EQ(ice->ActInvoke(L"NoSuchFunction", Document({{L"PAM_SESSIONTOKEN", token}})), L"");

    COXObject values = Row({{L"SITEURL", L"http://r/"}, {L"SITERULE", Rule(Row({{L"DEPTH", L"2"}}))}});
    // PAM_USERID deliberately names another user than the session's, so the stored owner shows
    // which of the two was used.
    CString saved = SiteCall(token, L"savespidersiteinfo",
                             {{L"PAM_USERID", L"1"},
                              {L"PAM_SQLEXEPOS", L"1"},
                              {L"PAM_RESINSTPROPS", COXStringHelper::toString(&values)}});
    int siteId = Result(saved);
    ASSERT_GT(siteId, 0) << Utf8(saved);
    EXPECT_EQ(Scalar(L"SELECT SITEUSERID FROM SYSSPIDERSITE"), L"2") << "the session's user, not PAM_USERID";

    CString rule = SiteCall(token, L"READSPIDERSITEINFO",
                            {{L"PAM_SITEID", COXStringHelper::toString(siteId)}, {L"PAM_SITEATPOS", L"1"}});
    EXPECT_EQ(ErrorText(rule), L"");
    EXPECT_NE(rule.Find(L"SPIDERSITEINFO"), -1);

    CString code = Scalar(L"SELECT SITECODE FROM SYSSPIDERSITE");
    EXPECT_EQ(Result(SiteCall(token, L"OpenSpiderSiteLog", {{L"SITECODE", code}})), 0);
    // The hash contains a quote and SQL text. It must come back from the log character for
    // character, which it does only if it was stored as a value and not run as part of a
    // statement.
    COXObject urlRow = Row({{L"URLHASH", L"a'); DROP TABLE SPIDERURLLOG; --"}, {L"SPIDERFLAG", L"2"}});
    EXPECT_EQ(Result(SiteCall(token, L"SaveSpiderSiteURLLog",
                              {{L"SITECODE", code}, {L"URLLOG", COXStringHelper::toString(&urlRow)}})),
              1);
    urlRow.SetAt(L"URLHASH", L"b");
    SiteCall(token, L"SaveSpiderSiteURLLog",
             {{L"SITECODE", code}, {L"URLLOG", COXStringHelper::toString(&urlRow)}});
    COXObject opened;
    // With a PAGESIZE of 0 the page count is 0, yet the answer still lists both hashes,
    // comma-separated in the order they were saved.
    opened.FromXML(SiteCall(token, L"OpenSpiderSiteLog", {{L"SITECODE", code}, {L"PAGESIZE", L"0"}}));
    EXPECT_EQ(opened.GetValue(L"PAM_PAGECOUNT"), L"0");
    EXPECT_EQ(opened.GetValue(L"PAM_URLHASHS"), L"a'); DROP TABLE SPIDERURLLOG; --,b");
    EXPECT_EQ(Result(SiteCall(token, L"CloseSpiderSiteLog", {{L"SITECODE", code}})), 1);

    // Both lists begin with the id 1, so reading just the leading number would accept them; the
    // whole text has to be a list of ids.
    for (const wchar_t* ids : {L"1) OR (1=1", L"1;DROP TABLE SYSSPIDERSITE"}) {
        SCOPED_TRACE(Utf8(ids));
        EXPECT_NE(ErrorText(SiteCall(token, L"DeleteSpiderWebSite",
                                     {{L"SPIDERSITEIDS", ids}, {L"PAM_SITEATPOS", L"1"}}))
                      .Find(L"invalid site id list"),
                  -1);
    }
    // The site code becomes part of the log's file name, so a code with a separator or a parent
    // step could place the file in another folder.
    for (const wchar_t* bad : {L"../../../x", L"a/b", L".."}) {
        SCOPED_TRACE(Utf8(bad));
        EXPECT_NE(
            ErrorText(SiteCall(token, L"OpenSpiderSiteLog", {{L"SITECODE", bad}})).Find(L"invalid site code"),
            -1);
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"1");
    EXPECT_TRUE(std::filesystem::exists(AppLog(Utf8(L"site_" + code + L".log"))));
    // The distance from a directory iterator to the default-constructed end iterator is the number
    // of entries. Exactly one means the refused codes left no file behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(AppLog("")), std::filesystem::directory_iterator()),
        1);
}

TEST_P(DispatcherTest, RecordsAndAttachmentsKeepToTheirFolders) {
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_RECORDCODE", L"RECCODE"}});
    // The scratch folder's parent is shared: the application folder is one level down here.
    std::filesystem::path appFolder = m_folder.path() / "app";
    std::filesystem::create_directories(appFolder);
    // Held by pointer so that it can end in the middle of the test: the snapshot part needs the
    // nested folder, the attachment part does not.
    auto inner = std::make_unique<ScopedAppDir>(appFolder.string());
    COXObject record = Row({{L"TITLE", L"a"}, {L"BODY", L"#SNASHFILEPATH#"}});
    Params base = {{L"PAM_RESID", L"50"},
                   {L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)},
                   {L"PAM_SNASHHTMLS", L"<p>x</p>"}};
    // The folder is named but the save flag is 0, so the flag alone must keep the folder from
    // being created.
    Params noSnapshot = base;
    noSnapshot.emplace_back(L"PAM_SAVEHTMLSNASH", L"0");
    noSnapshot.emplace_back(L"PAM_SAVESNASHPATH", L"snaps");
    EXPECT_GT(Result(SiteCall(token, L"AddNewSpiderRecord", noSnapshot)), 0);
    EXPECT_FALSE(std::filesystem::exists(appFolder / "snaps"));
    CString duplicate = SiteCall(token, L"AddNewSpiderRecord", noSnapshot);
    EXPECT_EQ(COXXMLReturnError(duplicate).GetErrorCode(), 1);

    record.SetAt(L"TITLE", L"b");
    Params outside = {{L"PAM_RESID", L"50"},
                      {L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)},
                      {L"PAM_SNASHHTMLS", L"<p>x</p>"},
                      {L"PAM_SAVEHTMLSNASH", L"1"},
                      {L"PAM_SAVESNASHPATH", L"../x"}};

    // From the nested folder, ../x leads to x in the scratch folder, where the next check can look
    // for it. Only the snapshot is refused, so the placeholder in BODY stays as it was.
    int id = Result(SiteCall(token, L"AddNewSpiderRecord", outside));
    EXPECT_GT(id, 0) << "the record is stored all the same";
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "x"));
    EXPECT_EQ(Scalar(FormatText(L"SELECT BODY FROM NEWS WHERE NEWSID=%d", id).c_str()), L"#SNASHFILEPATH#");

    record.SetAt(L"TITLE", L"c");
    Params inside = {{L"PAM_RESID", L"50"},
                     {L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)},
                     {L"PAM_SNASHHTMLS", L"<p>x</p>"},
                     {L"PAM_SAVEHTMLSNASH", L"1"},
                     {L"PAM_SAVESNASHPATH", L"snaps"}};
    EXPECT_GT(Result(SiteCall(token, L"AddNewSpiderRecord", inside)), 0);
    EXPECT_TRUE(std::filesystem::exists(appFolder / "snaps"));
    inner.reset();

    RunAction(L"CallInitializeSpiderAtt", {{L"PAM_RECORDATT_RESID", L"60"},
                                           {L"PAM_RECORDATT_DOWNLOADFLAGFIELD", L"DLFLAG"},
                                           {L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS"},
                                           {L"PAM_RECORDATT_BLOBFIELD", L"BLOBDATA"},
                                           {L"PAM_RECORDATT_SAVEPATHFIELD", L"SPATH"},
                                           {L"PAM_RECORDATT_FILENAMEFIELD", L"FNAME"},
                                           {L"PAM_RECORDATT_SAVEMODEFIELD", L"SMODE"},
                                           {L"PAM_RECORDATT_COMPACTFLAGFIELD", L"CFLAG"}});
    // RECID is the column's own name: the action above gave no mapping for the record id, so a
    // standard name would have no column to go to.
    COXObject att = Row({{L"RECID", L"1"}});
    COXObject added;
    added.FromXML(
        SiteCall(token, L"AddSpiderAttachment", {{L"PAM_ATTRECORD", COXStringHelper::toString(&att)}}));
    CString attId = added.GetValue(L"ATTID");
    ASSERT_FALSE(attId.IsEmpty());
    std::filesystem::path secret = m_folder.path() / "secret.txt";
    std::ofstream(secret) << "keep";
    // The file exists and lies in the scratch folder but outside apptmp. Besides the error, the
    // file must survive, since a successful store into the database removes its source.
    CString refused = SiteCall(token, L"PutSpiderAttachment",
                               {{L"PAM_ATTINSID", attId},
                                {L"PAM_ATTFILEPATH", CString::FromUtf8(secret.string())},
                                {L"PAM_SAVETODBFLAG", L"1"}});
    EXPECT_FALSE(ErrorText(refused).IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(secret));
    EXPECT_EQ(Scalar(L"SELECT COALESCE(DLFLAG,'') FROM NEWSATT"), L"");
    std::filesystem::path uploaded = m_folder.path() / "apptmp" / "up.txt";
    std::filesystem::create_directories(uploaded.parent_path());
    std::ofstream(uploaded) << "bytes";
    CString stored = SiteCall(
        token, L"PutSpiderAttachment",
        {{L"PAM_ATTINSID", attId}, {L"PAM_ATTFILEPATH", L"apptmp/up.txt"}, {L"PAM_SAVETODBFLAG", L"1"}});
    EXPECT_EQ(Result(stored), 1) << Utf8(stored);
    EXPECT_FALSE(std::filesystem::exists(uploaded));
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"1");
    EXPECT_EQ(Result(SiteCall(token, L"setspiderattachmentfailed", {{L"PAM_ATTINSID", attId}})), 1);
    EXPECT_EQ(Scalar(L"SELECT FAILS FROM NEWSATT"), L"1");
}

INSTANTIATE_TEST_SUITE_P(SQLite, DispatcherTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
