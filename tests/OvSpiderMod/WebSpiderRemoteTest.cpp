// The facade's remote route over the loopback transport with a session: the same results as in
// process, the paged URL log, the remote-only steps, no transport and failure answers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"
#include "common/AppLogCapture.h"
#include "common/SpiderAppWorld.h"

namespace {

using SpiderObjects::CWebSpiderObject;

// The loopback transport that records the calls and answers a chosen call with an error.
class RecordingTransport : public COXLoopbackIceClient {
public:
    // The call is recorded before it is decided, so calls answered with an error count as well. A
    // malformed answer comes first, then the chosen failure, and the rest goes to the loopback
    // server.
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override {
        // Stored as the action, a colon and the parameters. Count relies on the colon, and the
        // tests search the parameters behind it.
        calls.push_back(CString(action) + L":" + params);
        if (malformedAction == action) {
            answer = L"<ROOT><unclosed>";
            // The result is 1 although the answer is broken: the transport did its work, so the
            // facade can notice the trouble only by reading the answer.
            return 1;
        }
        // An empty failAction turns this off. failWhen narrows the failure to calls whose
        // parameters contain it, such as one page number; left empty, it lets each call of the
        // action fail.
        if (!failAction.IsEmpty() && failAction == action && CString(params).Find(failWhen) >= 0) {
            answer = COXXMLReturnError(7, L"broken page").GetDoc();
            return 1;
        }
        return COXLoopbackIceClient::Invoke(answer, service, action, params, reserved);
    }
    int Count(const wchar_t* action) const {
        int count = 0;
        // The colon is part of the searched prefix, so an action whose name merely begins with the
        // same letters is not counted.
        for (const CString& call : calls)
            count += call.Find(CString(action) + L":") == 0 ? 1 : 0;
        return count;
    }
    std::vector<CString> calls;
    // Settings of the test, all empty at the start, in which state the transport only records and
    // passes on.
    CString failAction, failWhen, malformedAction;
};

// A file-transfer client whose uploads copy the file into the storage folder; the server's store
// goes on to the real client.
class CopyingFileClient : public CObject, public IFileTransClient {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return nullptr; }
    // serverPath is read and written: it brings the requested target and returns where the copy
    // went, as a caller of a real upload would see it.
    int UploadFileToServer(const wchar_t* localPath, CString* serverPath, CString*, int,
                           FILETRANSPROGRESS) override {
        std::filesystem::path from(CString(localPath).ToUtf8().GetString());
        // The copy lands under apptmp by its file name whatever target was asked for, so tests
        // check the request in targets and the file in this folder.
        std::filesystem::path to = folder / "apptmp" / from.filename();
        std::filesystem::create_directories(to.parent_path());
        // With an error_code the copy does not throw; a failed copy turns into the result 0 below.
        std::error_code error;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        uploads.push_back(localPath);
        // This must happen before serverPath is overwritten, or the list would hold the answer and
        // not the request. An attempt is recorded even if its copy failed.
        targets.push_back(serverPath ? *serverPath : CString());
        if (serverPath)
            *serverPath = CString::FromUtf8(to.string().c_str());
        return error ? 0 : 1;
    }
    int SaveFileToDatabase(FILETRANSINFO* item, CString* error, int context,
                           FILETRANSPROGRESS progress) override {
        // Without a real client the store reports failure, so a test that puts files into storage
        // has to set real first.
        return real ? real->SaveFileToDatabase(item, error, context, progress) : 0;
    }
    // Borrowed, not owned: the client that was registered before this one took its place.
    IFileTransClient* real = nullptr;
    std::filesystem::path folder;
    std::vector<CString> uploads;
    std::vector<CString> targets;  // the requested server paths
};

// Fixture for the remote route. The transport is a member, so its address stays valid for the
// whole test while the application holds it.
class WebSpiderRemoteTest : public SpiderAppWorld {
protected:
    void SetUp() override {
        SpiderAppWorld::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the world is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &transport);
        // Services found earlier are cached, so the caches are dropped after the registration;
        // otherwise the calls would not reach this transport.
        ResetServiceCaches();
        // The token is shared state outside the fixture, so TearDown empties it again.
        SetRemoteSessionToken(Token(L"alice", L"pw1"));
        // Tells the server which column counts failed downloads. The tests read that count back
        // from FAILS.
        RunAction(L"CallInitializeSpiderAtt",
                  AttachmentParams({{L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS"}}));
    }
    void TearDown() override {
        SetRemoteSessionToken(L"");
        SpiderAppWorld::TearDown();
    }

    // A facade of the mode; the application's own setting stays "0", so that the SQL client and
    // the server keep their in-process roads.
    std::unique_ptr<CWebSpiderObject> Facade(int mode) {
        auto facade = std::make_unique<CWebSpiderObject>();
        // Set before the facade's first call, since that call fixes the mode for the object's
        // lifetime. The setting goes back to "0" right after the probe.
        app.SetAppUserParam(L"AppDBConnMthd", mode ? L"1" : L"0");
        facade->CloseSpiderSiteLog(L"probe", nullptr);  // the mode is read and kept
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        // In remote mode the probe itself goes over the transport, so the list is cleared and the
        // tests count from zero.
        transport.calls.clear();
        return facade;
    }
    static int ErrorLines(const AppLogCapture& log) {
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.rfind("ERROR", 0) == 0 ? 1 : 0;
        return count;
    }

    RecordingTransport transport;
};

TEST_P(WebSpiderRemoteTest, BothRoutesGiveTheSameResults) {
    // Each step adds one line of text per mode, and the two lists must be equal at the end. Values
    // that differ by nature, such as ids, are reduced to whether they are positive.
    std::vector<CString> results[2];
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<CWebSpiderObject> facade = Facade(mode);
        std::vector<CString>& out = results[mode];
        CString err;
        // Both passes work on the same database, and records of the first are still there in the
        // second. Separate codes, addresses and titles keep the second pass from running into
        // them.
        CString code = mode ? L"r1" : L"r0";
        SiteRulePtr site = MakeSite(code, mode ? L"http://b.example/1" : L"http://b.example/0");
        site->AddSiteField(L"TITLE", 0, 50);
        out.push_back(FormatText(L"save %d", facade->SaveSpiderSiteInfo(site.get(), 1, &err)).c_str());
        int siteId = site->GetSiteID();
        out.push_back(FormatText(L"id %d", siteId > 0).c_str());
        SiteRulePtr read(facade->ReadSpiderSiteInfo(siteId, 1, &err));
        // Three outcomes are kept apart: same hash, another hash, and no site at all.
        out.push_back(read ? read->GetHashCode() == site->GetHashCode() ? L"read same" : L"read other"
                           : L"no read");

        COXObject record = Row({{L"TITLE", L"t" + code}, {L"BODY", L"b"}});
        int recordId = 0;
        out.push_back(
            FormatText(L"record %d", facade->AddNewSpiderRecord(50, &recordId, &record, 1, nullptr, &err))
                .c_str());
        out.push_back(FormatText(L"record id %d", recordId > 0).c_str());
        // Checked for the remote route by itself and left out of the compared list: the new id
        // must also be found in the caller's record.
        if (mode == 1) {
            EXPECT_EQ(record.GetValue(L"PAM_RESINSTID"), COXStringHelper::toString(recordId));
        }
        // The same title again. The outcome is only noted, because what matters here is that both
        // routes treat a repeated record alike.
        COXObject duplicate = Row({{L"TITLE", L"t" + code}});
        int none = 0;
        out.push_back(
            FormatText(L"duplicate %d", facade->AddNewSpiderRecord(50, &none, &duplicate, 1, nullptr, &err))
                .c_str());

        SpiderObjects::CSpiderAttachment att;
        att.SetRecordID(recordId);
        att.SetFileName(L"a.txt");
        // The address holds <, > and &, which have a meaning in the XML parameters. The pending
        // row below shows that it arrives and returns unchanged.
        att.SetFileURL(L"http://b.example/a.txt?x=<1>&y=2");
        out.push_back(FormatText(L"att %d", facade->AddSpiderAttachment(&att, &err)).c_str());
        out.push_back(FormatText(L"att id %d", att.GetAttID() > 0).c_str());
        out.push_back(
            FormatText(L"failed %d", facade->SetSpiderAttachmentFailed(att.GetAttID(), &err)).c_str());
        out.push_back(
            L"fails " +
            Scalar(FormatText(L"SELECT FAILS FROM NEWSATT WHERE ATTID=%d", att.GetAttID()).c_str()));
        COXRecordSet pending;
        out.push_back(
            FormatText(L"pending %d", facade->ReadSpiderPendingAttachments(siteId, 50, 1, 3, &pending, &err))
                .c_str());
        // Only this pass's attachment is picked out, as the table may hold one from the other
        // pass.
        for (int i = 0; i < pending.GetCount(); ++i)
            if (pending.GetAt(i)->GetValue(L"AttID") == COXStringHelper::toString(att.GetAttID()))
                out.push_back(L"pending row " + pending.GetAt(i)->GetValue(L"FileURL"));

        CStringArray hashes;
        out.push_back(
            FormatText(L"open %d", facade->OpenSpiderSiteLog(code, hashes, &err, 0, nullptr, nullptr))
                .c_str());
        COXObject row =
            Row({{L"URLHASH", L"h" + code}, {L"URLADDR", L"http://b.example/x"}, {L"SPIDERFLAG", L"2"}});
        out.push_back(FormatText(L"url %d", facade->SaveSpiderSiteURLLog(code, &row, &err)).c_str());
        out.push_back(FormatText(L"close %d", facade->CloseSpiderSiteLog(code, &err)).c_str());
        hashes.RemoveAll();
        facade->OpenSpiderSiteLog(code, hashes, &err, 0, nullptr, nullptr);
        // The hashes are "hr0" and "hr1", so only the first letter can be compared. It is "h" if
        // the saved row came back and empty if nothing did.
        out.push_back(L"hashes " + COXStringHelper::Union(L",", hashes).Left(1));
        facade->CloseSpiderSiteLog(code, &err);
        out.push_back(FormatText(L"status %d", facade->SetSiteSpiderStatus(siteId, 1, &err)).c_str());
        out.push_back(
            FormatText(L"delete %d", facade->DeleteSpiderWebSite(COXStringHelper::toString(siteId), 1, &err))
                .c_str());
        // This keeps the comparison honest: two equal lists would mean little if both passes had
        // taken the same route.
        EXPECT_EQ(transport.calls.empty(), mode == 0) << "the remote route takes the transport";
    }
    EXPECT_EQ(results[0], results[1]);
    // Equality alone would also hold if both routes failed in the same way, so a few results are
    // pinned to their values.
    EXPECT_EQ(results[1].front(), L"save 1");
    EXPECT_NE(std::find(results[1].begin(), results[1].end(), CString(L"fails 1")), results[1].end())
        << "a failed download is counted";
    EXPECT_NE(std::find(results[1].begin(), results[1].end(),
                        CString(L"pending row http://b.example/a.txt?x=<1>&y=2")),
              results[1].end())
        << "a row not yet fetched is pending, its address whole";
}

// Two edits of one site read at once, with a gathering run between read and save: the run's
// counters stay, the first save is kept, the second is refused, the read's stamp is never stored
// in the rule, and a save after the object's own save goes through.
TEST_P(WebSpiderRemoteTest, ASiteChangedSinceItWasReadIsNotSavedOver) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<CWebSpiderObject> facade = Facade(mode);
        CString err;
        SiteRulePtr made =
            MakeSite(mode ? L"e1" : L"e0", mode ? L"http://e.example/1" : L"http://e.example/0");
        ASSERT_EQ(facade->SaveSpiderSiteInfo(made.get(), 1, &err), 1) << Utf8(err);
        const int siteId = made->GetSiteID();
        // Both copies are read before anything changes, so they start from the same state of the
        // site.
        SiteRulePtr mine(facade->ReadSpiderSiteInfo(siteId, 1, &err));
        SiteRulePtr theirs(facade->ReadSpiderSiteInfo(siteId, 1, &err));
        ASSERT_TRUE(mine && theirs) << Utf8(err);
        COXObject done;
        ASSERT_EQ(facade->SetSiteSpiderStatus(siteId, 1, &err), 1);
        // The run changes the site's row after both reads. It must not count as an edit, or the
        // first save below would be refused.
        ASSERT_EQ(facade->SetSiteSpiderOnceDone(siteId, &done, &err), 1) << Utf8(err);
        const CString where = FormatText(L" FROM SYSSPIDERSITE WHERE SITEID=%d", siteId).c_str();
        // Taken after the run and before the save, so a save that wrote back the older time it had
        // read would show.
        const CString lastRun = Scalar(L"SELECT LASTSPIDERTIME" + where);

        theirs->SetSiteName(L"Theirs");
        ASSERT_EQ(facade->SaveSpiderSiteInfo(theirs.get(), 1, &err), 1) << Utf8(err);
        EXPECT_EQ(Scalar(L"SELECT SPIDERCOUNT" + where), L"1") << "the run is counted";
        EXPECT_EQ(Scalar(L"SELECT LASTSPIDERTIME" + where), lastRun);
        EXPECT_EQ(Scalar(L"SELECT SITERULE" + where).Find(L"SITEREADSTAMP"), -1);
        // The same object is saved again without a new read, so a successful save has to bring the
        // object's own stamp up to date.
        theirs->SetSiteName(L"Theirs again");
        EXPECT_EQ(facade->SaveSpiderSiteInfo(theirs.get(), 1, &err), 1) << Utf8(err);

        mine->SetSiteName(L"Mine");
        err.Empty();
        // This copy still carries the stamp of its read, and the site has been saved twice since.
        // The save returns 0 and the stored name stays "Theirs again".
        EXPECT_EQ(facade->SaveSpiderSiteInfo(mine.get(), 1, &err), 0);
        EXPECT_EQ(err, L"站点在读取后已被其他用户修改，本次修改未保存，请重新打开站点再修改");
        EXPECT_EQ(Scalar(L"SELECT SITENAME" + where), L"Theirs again");
    }
}

TEST_P(WebSpiderRemoteTest, AnOpenLogComesPageByPageInOrder) {
    CString err;
    CStringArray none;
    // The log is filled through the server directly, so that preparing it involves neither the
    // facade under test nor the recorded calls.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"big", none, &err, 0, nullptr, nullptr), 1) << Utf8(err);
    // 2500 rows fill two pages of 1000 and a third of 500, so the pages after the first and a
    // partly filled last one are both covered.
    for (int i = 0; i < 2500; ++i) {
        COXObject row = Row({{L"URLHASH", FormatText(L"h%04d", i).c_str()}, {L"SPIDERFLAG", L"2"}});
        ASSERT_EQ(server->SaveSpiderSiteURLLog(L"big", &row, &err), 1);
    }
    CStringArray expected;
    // The order to compare with is the one the server gives in a single read, not the order of
    // insertion taken for granted.
    ASSERT_EQ(server->OpenSpiderSiteLog(L"big", expected, &err, 0, nullptr, nullptr), 1);
    ASSERT_EQ(expected.GetSize(), 2500);

    std::unique_ptr<CWebSpiderObject> facade = Facade(1);
    CStringArray hashes;
    // An entry already in the array must be gone afterwards; if it were kept, the size would be
    // 2501.
    hashes.Add(L"stale");
    ASSERT_EQ(facade->OpenSpiderSiteLog(L"big", hashes, &err, 0, nullptr, nullptr), 1) << Utf8(err);
    // One call for each page: 1000, 1000 and 500 hashes.
    EXPECT_EQ(transport.Count(L"OpenSpiderSiteLog"), 3);
    ASSERT_EQ(hashes.GetSize(), 2500);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(hashes[i], expected[i]) << i;

    transport.calls.clear();
    transport.failAction = L"OpenSpiderSiteLog";
    // Matches the page number inside the XML parameters, so only the second page fails and the
    // other two are answered as usual.
    transport.failWhen = L"<PAGENO>2</PAGENO>";
    AppLogCapture log;
    hashes.RemoveAll();
    // One unreadable page does not fail the open: the result is still 1, and the loss shows only
    // in the log line checked below.
    EXPECT_EQ(facade->OpenSpiderSiteLog(L"big", hashes, &err, 0, nullptr, nullptr), 1);
    EXPECT_EQ(transport.Count(L"OpenSpiderSiteLog"), 3);
    ASSERT_EQ(hashes.GetSize(), 1500) << "the other pages still come";
    // Pages one and three leave 1000 + 500 = 1500 hashes. The third page closes up behind the
    // first, so index 1000 holds what was at 2000; positions do not tell which page is absent.
    EXPECT_EQ(hashes[1000], expected[2000]);
    ASSERT_EQ(log.WideLines().size(), 1u);
    EXPECT_EQ(log.WideLines()[0],
              L"ERROR\t===CWebSpiderObject::OpenSpiderSiteLog===Read log:big page:2 错误:broken page");
}

TEST_P(WebSpiderRemoteTest, RemoteOnlySteps) {
    std::unique_ptr<CWebSpiderObject> facade = Facade(1);
    CString err;
    int first = SaveNewSite(L"k1", L"http://k.example/1");
    // The values carry the id of an existing site. Adding must not turn into an update of that
    // row, so a second site with another id is expected.
    COXObject values = Row({{L"SITEID", COXStringHelper::toString(first)},
                            {L"SITECODE", L"k2"},
                            {L"SITEURL", L"http://k.example/2"},
                            {L"HASHCODE", L"k2"}});
    int id = 0;
    ASSERT_EQ(facade->AddNewSpiderWebSite(&id, &values, 1, &err), 1) << Utf8(err);
    EXPECT_NE(id, first) << "a new site, although the values carry a SITEID";
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"2");

    CopyingFileClient files;
    files.folder = m_folder.path();
    // The present client is fetched before the copying one is registered under the same name;
    // afterwards the lookup would return the copying client itself.
    files.real = dynamic_cast<IFileTransClient*>(app.QueryInterface(L"GUID_FILETRANSCLIENT"));
    app.RegisterInterface(L"GUID_FILETRANSCLIENT", &files);
    ResetServiceCaches();
    std::filesystem::path local = m_folder.path() / "local" / "p.txt";
    std::filesystem::create_directories(local.parent_path());
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the upload reads it.
    std::ofstream(local) << "put";
    SpiderObjects::CSpiderAttachment att;
    att.SetRecordID(1);
    att.SetFileName(L"p.txt");
    ASSERT_EQ(facade->AddSpiderAttachment(&att, &err), 1) << Utf8(err);
    // The attachment was added over the transport too; clearing leaves only the calls of the put
    // to be counted.
    transport.calls.clear();
    EXPECT_EQ(
        facade->PutSpiderAttachment(att.GetAttID(), CString::FromUtf8(local.string().c_str()), 1, 0, &err), 1)
        << Utf8(err);
    ASSERT_EQ(files.uploads.size(), 1u);
    // The file goes through the file client and only the put itself through the transport: one
    // upload, one call.
    ASSERT_EQ(transport.calls.size(), 1u);
    EXPECT_NE(transport.calls[0].Find(L"apptmp/p.txt"), -1) << "the server's path of the upload goes along";
    EXPECT_TRUE(std::filesystem::exists(local)) << "the local file stays";
    // No condition is needed yet, as this is the only attachment. The same check further down has
    // to name its id.
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"1");

    // A file kept on the client's disk was uploaded all the same, and its copy stayed in the
    // server's storage folder for good; only its row is marked now.
    SpiderObjects::CSpiderAttachment kept;
    kept.SetRecordID(1);
    kept.SetFileName(L"k.txt");
    ASSERT_EQ(facade->AddSpiderAttachment(&kept, &err), 1) << Utf8(err);
    std::filesystem::path keptFile = m_folder.path() / "local" / "k.txt";
    std::ofstream(keptFile) << "kept";
    transport.calls.clear();
    // The third argument is 0 here and was 1 above. With 1 the file is uploaded and its server
    // path sent along; with 0 only the call that marks the row is made.
    EXPECT_EQ(facade->PutSpiderAttachment(kept.GetAttID(), CString::FromUtf8(keptFile.string().c_str()), 0, 0,
                                          &err),
              1)
        << Utf8(err);
    // Still the one upload of the first attachment.
    EXPECT_EQ(files.uploads.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "apptmp" / "k.txt"));
    EXPECT_EQ(transport.Count(L"PutSpiderAttachment"), 1);
    EXPECT_TRUE(std::filesystem::exists(keptFile));
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT WHERE ATTID=" + COXStringHelper::toString(kept.GetAttID())),
              L"1");
}

TEST_P(WebSpiderRemoteTest, WithoutTransportEveryCallIsUnansweredAndSilent) {
    std::unique_ptr<CWebSpiderObject> facade = Facade(1);
    // The facade already holds the remote mode when the transport is taken away, and the cache is
    // dropped so that it cannot go on using the old one.
    app.RegisterInterface(L"GUID_OVICECOMCLIENT", nullptr);
    ResetServiceCaches();
    AppLogCapture log;
    CString err;
    int id = 0;
    COXObject values = Row({{L"SITECODE", L"n"}});
    SiteRulePtr site = MakeSite(L"n", L"http://n.example/");
    CStringArray hashes;
    SpiderObjects::CSpiderAttachment att;
    EXPECT_EQ(facade->AddNewSpiderWebSite(&id, &values, 1, &err), 0);
    EXPECT_EQ(facade->SaveSpiderSiteInfo(site.get(), 1, &err), 0);
    EXPECT_EQ(facade->ReadSpiderSiteInfo(1, 1, &err), nullptr);
    EXPECT_EQ(facade->AddNewSpiderRecord(50, &id, &values, 1, nullptr, &err), 0);
    EXPECT_EQ(facade->AddSpiderAttachment(&att, &err), 0);
    EXPECT_EQ(facade->SetSpiderAttachmentFailed(1, &err), 0);
    EXPECT_EQ(facade->OpenSpiderSiteLog(L"n", hashes, &err, 0, nullptr, nullptr), 0);
    EXPECT_EQ(facade->SetSiteSpiderOnceDone(1, &values, &err), 0);
    EXPECT_EQ(facade->DeleteSpiderWebSite(L"1", 1, &err), 0);
    // One error text is shared by all nine calls and is not cleared in between. Callers have to go
    // by the results here, as neither the text nor the log tells them anything.
    EXPECT_EQ(err, L"");
    EXPECT_EQ(ErrorLines(log), 0);
}

TEST_P(WebSpiderRemoteTest, AFailureAnswerWritesItsLinesWithoutPasswords) {
    std::unique_ptr<CWebSpiderObject> facade = Facade(1);
    // failWhen stays empty, so the failure does not depend on the parameters.
    transport.failAction = L"SetSiteSpiderOnceDone";
    AppLogCapture log;
    CString err;
    // One harmless value and one password go along, to show that the log hides the second without
    // losing the first.
    COXObject values = Row({{L"SPIDERCOUNT", L"3"}, {L"LOGONPSWD", L"secret"}});
    EXPECT_EQ(facade->SetSiteSpiderOnceDone(1, &values, &err), 0);
    EXPECT_EQ(err, L"broken page");
    std::vector<CString> lines = log.WideLines();
    // The first line gives the error, the second the values sent. The name SPIDERCOUNT must still
    // be readable there, and the password must appear only as asterisks.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"ERROR\tset site spider once done error:broken page");
    EXPECT_EQ(lines[1].Find(L"secret"), -1) << Utf8(lines[1]);
    EXPECT_NE(lines[1].Find(L"******"), -1) << Utf8(lines[1]);
    EXPECT_NE(lines[1].Find(L"SPIDERCOUNT"), -1) << Utf8(lines[1]);

    transport.malformedAction = L"ResetSpiderWebSite";
    err.Empty();
    // The transport reports 1 for this call, so the 0 can come only from the facade's reading of
    // the answer.
    EXPECT_EQ(facade->ResetSpiderWebSite(L"1", &err), 0) << "a malformed answer is no success";
    EXPECT_EQ(err, L"malformed answer of ResetSpiderWebSite");
}

ORVO_SPIDER_APP_SUITE(WebSpiderRemoteTest);

}  // namespace

namespace {

TEST_P(WebSpiderRemoteTest, TheXLogCopyStaysInTheStorageFolder) {
    struct Case {
        const char* name;
        const wchar_t* folder;
        const wchar_t* code;
        // An empty path is the refusal: a code that is empty or contains a folder part gets no
        // place in storage.
        const wchar_t* path;
    } cases[] = {
        {"the default folder", L"", L"s1", L"apptmp/xlog/site_s1.dax"},
        {"a folder of the system parameters", L"store/", L"s1", L"store/xlog/site_s1.dax"},
        {"a code that climbs", L"", L"../x", L""},
        {"a code with a folder", L"", L"a/b", L""},
        {"an empty code", L"", L"", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetSysParam(L"FILETRANSFOLDER", row.folder);
        // The path is the folder, "xlog/site_", the code and ".dax": "store/" with "s1" gives
        // "store/xlog/site_s1.dax". With no folder set, "apptmp/" takes its place.
        EXPECT_EQ(CWebSpiderObject::ServerXLogPath(row.code), row.path);
    }
    // Back to the default folder, on which the target expected from the remote upload below
    // depends.
    SetSysParam(L"FILETRANSFOLDER", L"");
    std::unique_ptr<CWebSpiderObject> local = Facade(0);
    // The named file does not exist, yet the result is 1: in process the upload does not need it.
    EXPECT_EQ(local->UploadSiteXLogFile(L"s1", L"/tmp/none.dax"), 1) << "nothing to move in process";
    EXPECT_EQ(local->DownloadSiteXLogFile(L"../s1", L"/tmp/none.dax"), 0);

    std::unique_ptr<CWebSpiderObject> remote = Facade(1);
    CopyingFileClient files;
    files.folder = m_folder.path();
    // The copying client is registered without a real one behind it, which is enough here because
    // only uploads are made.
    app.RegisterInterface(L"GUID_FILETRANSCLIENT", &files);
    ResetServiceCaches();
    std::filesystem::path xlog = m_folder.path() / "site_s1.dax";
    std::ofstream(xlog) << "x";
    EXPECT_EQ(remote->UploadSiteXLogFile(L"s1", CString::FromUtf8(xlog.string().c_str())), 1);
    ASSERT_EQ(files.targets.size(), 1u);
    // This is the path the facade asked for. The copy itself lies directly under apptmp, so
    // looking for the file would not show the requested folder.
    EXPECT_EQ(files.targets[0], L"apptmp/xlog/site_s1.dax");
    EXPECT_EQ(remote->UploadSiteXLogFile(L"a/b", CString::FromUtf8(xlog.string().c_str())), 0);
    // The count is unchanged after the code with a folder part, so that code was refused before
    // anything was sent.
    EXPECT_EQ(files.uploads.size(), 1u);
}

}  // namespace
