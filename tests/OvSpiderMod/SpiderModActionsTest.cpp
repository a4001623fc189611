// The spider module's site, panel, dialog and forum-template actions through ActInvoke, with the
// test GUI host answering the windows; and the background jobs: site backup, restore and a script
// file, with the module's exit waiting for a running job.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvSpiderMod/ForumWorld.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "common/AppLogCapture.h"
#include "common/TestModules.h"

namespace {

// An act instance whose act reaches the recorder; the recorder keeps the argument bags.
class AfterRecorder : public CObject, public IActInvokeBase {
public:
    // Stores the argument document; a null pointer is kept as an empty string, so a call without
    // arguments still counts as a call. The empty return value means the act has nothing to
    // answer.
    CString ActInvoke(const wchar_t*, const wchar_t* paramsXml) override {
        std::lock_guard<std::mutex> lock(mutex);
        documents.push_back(paramsXml ? paramsXml : L"");
        // The callback runs while the recorder's mutex is held, so it must not call Documents():
        // the mutex is not recursive and the thread would block on itself.
        if (onCall)
            onCall();
        return CString();
    }
    // Hands out a copy taken under the lock, since a background job may be adding a document while
    // the test reads.
    std::vector<CString> Documents() {
        std::lock_guard<std::mutex> lock(mutex);
        return documents;
    }
    std::mutex mutex;
    std::vector<CString> documents;
    // Read under the mutex but assigned by tests without it, so set it before the job starts and
    // clear it only once the job has ended.
    std::function<void()> onCall;
};

// The fixture routes after-actions to the recorder: an action given the act instance id 90 finds
// the member "after" in the metadata, whose interface name leads to the recorder. A test then
// reads the arguments back with AfterArg. For actions that start a job it must call WaitForJobs
// first, or the call may not have been made yet.
class SpiderModActionsTest : public ForumWorld {
protected:
    void SetUp() override {
        ForumWorld::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be checked here before the half-built fixture is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Another test of the program may have run the module's exit, which refuses jobs.
        GetSpiderModExp()->ResumeJobsAfterExit();
        // The name must equal the interfaceName set on the act below, as that string is the only
        // link between act instance 90 and the recorder.
        app.RegisterInterface(L"GUID_AFTERRECORDER", &recorder);
        after.id = 90;
        after.act.interfaceName = L"GUID_AFTERRECORDER";
        after.act.function = L"Done";
        // The metadata gets the address of a fixture member, which is why TearDown removes the
        // entry before the fixture goes away.
        metadata.actInsts[90] = &after;
    }
    void TearDown() override {
        // Jobs are waited for first: one still running could look up act instance 90 or call the
        // recorder while both are being taken down.
        GetSpiderModExp()->WaitForJobs();
        metadata.actInsts.erase(90);
        ForumWorld::TearDown();
    }
    // The argument of the last after-action call.
    CString AfterArg(const wchar_t* name) {
        // One snapshot serves both the empty check and the read of the last call, so a call
        // arriving in between cannot make them disagree.
        std::vector<CString> calls = recorder.Documents();
        // "no call" keeps an action that did not run apart from one that ran with the argument
        // missing or empty.
        return calls.empty() ? CString(L"no call") : ContextArg(calls.back(), name);
    }
    // An empty string means no error: either the action answered nothing, which these actions do
    // on success, or its reply document reports success. Otherwise it is the reply's error text.
    static CString ErrorOf(const CString& answer) {
        COXXMLReturnError reply(answer);
        return answer.IsEmpty() || reply.IsSuccessed() ? CString() : CString(reply.GetErrorString());
    }
    // Reads PAM_RESULT out of the answer document. The list actions answer "0" there when they
    // refuse or the user says No.
    static CString ResultOf(const CString& answer) {
        COXObject bag;
        COXStringHelper::ParseProperty(answer, &bag, 1);
        return bag.GetValue(L"PAM_RESULT");
    }
    int SiteCount() { return Count(L"SYSSPIDERSITE"); }
    int SiteValue(int id, const wchar_t* column) { return SiteColumn(id, column); }
    // A site with a field and a URL filter, its id.
    int RuleSite(const wchar_t* code, const std::string& path) {
        // The rule is built in full before it is saved, so the filter and the field are stored
        // with it. The backup test relies on exactly one of each and on the keyword "article".
        SiteRulePtr rule = MakeSite(code, pages.WUrl(path), 50, {{L"UnmatchURLFilterAction", L"1"}});
        if (!rule)
            return 0;
        AddURLFilter(rule.get(), L"0", L"article", L"2");
        AddField(rule.get(), L"TITLE", L"<h1>", L"</h1>");
        // Ownership passes to Save here; the calls above only borrowed the raw pointer, and the
        // rule must not be used afterwards.
        return Save(std::move(rule));
    }

    AfterRecorder recorder;
    NamedActInst after;
};

TEST_P(SpiderModActionsTest, NewAndEditedSites) {
    // A new site: the wizard's site is saved and its rule answered; cancelled: nothing stored.
    host.onWizard = [](IOXSpiderSite* site, SpiderObjects::COXBBSTempl*) {
        site->SetSiteName(L"from the wizard");
        site->SetSiteURL(L"http://127.0.0.1:9/wizard");
        site->SetSYSRESID(50);
    };
    // The count is taken as a base, so the checks speak of the difference: unchanged after a
    // cancelled wizard, one more after an accepted one.
    const int before = SiteCount();
    // 0 is the cancelled wizard. The after-action is passed in this call too, so that the empty
    // recorder below proves it was held back and not just left out.
    host.wizardAnswer = 0;
    EXPECT_EQ(Act(L"CallAddNewSpiderSite", {{L"PAM_SITEATPOS", L"1"}, {L"PAM_AFTERADDACTINSIDS", L"90"}}),
              L"");
    EXPECT_EQ(SiteCount(), before);
    EXPECT_TRUE(recorder.Documents().empty());
    host.wizardAnswer = 1;
    CString answer = Act(L"CallAddNewSpiderSite", {{L"PAM_SITEATPOS", L"1"},
                                                   {L"PAM_ENGINEFLAG", L"1"},
                                                   {L"PAM_PRESETVALUE", L"<CATEGORY>x</CATEGORY>"},
                                                   {L"PAM_AFTERADDACTINSIDS", L"90"}});
    EXPECT_NE(answer.Find(L"SPIDERSITEINFO"), -1) << Utf8(answer);
    EXPECT_EQ(SiteCount(), before + 1);
    // The mode handed to the wizard follows PAM_ENGINEFLAG: 1 here, and 0 for the edit further
    // down, where the site is turned into an ordinary one.
    EXPECT_EQ(host.wizardModes.back(), 1);
    // The new id is taken from the after-action's arguments, so the ReadSite below also proves
    // that the id given to the next act is that of the stored row.
    const int newId = COXStringHelper::ParseINT(AfterArg(L"PAM_RESINSTID"));
    EXPECT_GT(newId, 0);
    EXPECT_EQ(AfterArg(L"PAM_RESID"), L"40");
    SiteRulePtr made = ReadSite(newId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSiteName(), L"from the wizard");
    EXPECT_EQ(made->GetEnableFlag(), 1);

    // An edited search-engine site is stored as an ordinary site.
    SiteRulePtr engine = MakeSite(
        L"enginesite", L"http://127.0.0.1:9/s?q=@KEY@", kThreadSheet,
        {{L"EngineFlag", L"1"}, {L"RefSiteID", COXStringHelper::toString(newId)}, {L"RefSiteAtPos", L"1"}});
    const int engineId = Save(std::move(engine));
    // Without a hook the wizard changes nothing, yet it is still accepted because wizardAnswer
    // stays 1. What differs in the stored site afterwards was therefore done by the action itself.
    host.onWizard = nullptr;
    EXPECT_EQ(Act(L"CallModifySpiderSite",
                  {{L"PAM_SITEID", COXStringHelper::toString(engineId)}, {L"PAM_SITEATPOS", L"1"}}),
              L"");
    SiteRulePtr edited = ReadSite(engineId);
    ASSERT_NE(edited, nullptr);
    // Saved with a reference to newId and engine flag 1; after the edit the reference is -1 and
    // the flag 0.
    EXPECT_EQ(edited->GetRefSiteID(), -1);
    EXPECT_EQ(edited->GetEngineFlag(), 0);
    EXPECT_EQ(host.wizardModes.back(), 0);

    // Capture begins only now, so lines logged by the earlier steps are not counted.
    AppLogCapture log(1);
    answer = Act(L"CallModifySpiderSite", {{L"PAM_SITEID", L"9999"}, {L"PAM_SITEATPOS", L"1"}});
    EXPECT_FALSE(ErrorOf(answer).IsEmpty()) << Utf8(answer);
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find("There is no spider site in database.") != std::string::npos ? 1 : 0;
    // Exactly one line: the missing site has to be reported, but not a second time by another
    // layer.
    EXPECT_EQ(lines, 1);
}

// What happens to the stored site while its wizard is open: a run that ends keeps its counters
// through the edit's save; a change of another user refuses the save, and nothing of it is written.
TEST_P(SpiderModActionsTest, AnEditedSiteKeepsWhatChangedBehindItsWizard) {
    // The cases differ in which columns change behind the wizard. Run counters and the run status
    // do not stop the save; a changed name, rule or enable flag does. The second case appends a
    // blank to SITERULE, so the rule's text differs although its meaning does not.
    const struct {
        const char* name;
        const wchar_t* behind;  // the statement run while the wizard is open
        bool saved;
        // The name expected in the row at the end. In the third case it is "plain", since the
        // other user only touched the flag and the refused edit must not leave its "edited"
        // behind.
        const wchar_t* storedName;
    } cases[] = {
        {"a run ended", L"SPIDERCOUNT=4, LASTSPIDERTIME='2026-12-15 10:00:00', SPIDERSTATUS=3", true,
         L"edited"},
        {"another user saved it", L"SITENAME='other user', SITERULE=SITERULE || ' '", false, L"other user"},
        {"another user switched it off", L"ENABLEFLAG=0", false, L"plain"},
    };
    // Gives each case its own code and address (w1, w2, w3), because the rows of the earlier cases
    // stay in the table.
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const CString suffix = COXStringHelper::toString(++number);
        SiteRulePtr rule =
            MakeSite((L"w" + suffix).GetString(), (L"http://127.0.0.1:9/w" + suffix).GetString());
        rule->SetSiteName(L"plain");
        const int siteId = Save(std::move(rule));
        ASSERT_GT(siteId, 0);
        // Starts with a blank and FROM, so each check below only puts its SELECT and column in
        // front.
        const CString where = FormatText(L" FROM SYSSPIDERSITE WHERE SITEID=%d", siteId).c_str();
        // The hook runs after the action has read the site and before it saves, which is exactly
        // the gap under test. It captures the loop's locals by reference and is therefore cleared
        // as soon as the action returns.
        host.onWizard = [&](IOXSpiderSite* site, SpiderObjects::COXBBSTempl*) {
            // "behind" is only the SET list; the statement around it limits the change to this
            // case's site.
            Exec(FormatText(L"UPDATE SYSSPIDERSITE SET %s WHERE SITEID=%d", one.behind, siteId).c_str());
            site->SetSiteName(L"edited");
        };
        host.wizardAnswer = 1;
        const CString answer =
            Act(L"CallModifySpiderSite",
                {{L"PAM_SITEID", COXStringHelper::toString(siteId)}, {L"PAM_SITEATPOS", L"1"}});
        host.onWizard = nullptr;
        if (one.saved) {
            EXPECT_EQ(ErrorOf(answer), L"");
            EXPECT_EQ(Scalar(L"SELECT SPIDERCOUNT" + where), L"4");
            EXPECT_EQ(Scalar(L"SELECT LASTSPIDERTIME" + where), L"2026-12-15 10:00:00");
            EXPECT_EQ(Scalar(L"SELECT SPIDERSTATUS" + where), L"3");
        } else {
            // The text tells the user that the site was changed by someone else after it was read,
            // that this edit was not saved, and that the site should be opened again.
            EXPECT_EQ(ErrorOf(answer), L"站点在读取后已被其他用户修改，本次修改未保存，请重新打开站点再修改");
        }
        EXPECT_EQ(Scalar(L"SELECT SITENAME" + where), one.storedName);
    }
}

TEST_P(SpiderModActionsTest, PanelsAndDialogs) {
    struct Row {
        const char* name;
        const wchar_t* action;
        // For the list panels the flag needs the 64 bit: "1" makes nothing, while "64" and "65"
        // (64 + 1) do. The item pages are made with an empty flag.
        const wchar_t* flag;
        // Text of the host window's id. An empty string leaves PAM_INPLACEWND out of the call
        // altogether, and then no panel is made.
        const wchar_t* window;
        bool made;
        // The kind number the fake host records for the panel. It is compared only in rows where a
        // panel is made.
        int kind;
    };
    const Row rows[] = {
        {"log panel without the bit", L"CallCreateSpiderLogList", L"1", L"55", false, 0},
        {"task panel without a host", L"CallCreateSpiderTaskList", L"64", L"", false, 1},
        {"log panel", L"CallCreateSpiderLogList", L"65", L"55", true, 0},
        {"task panel", L"CallCreateSpiderTaskList", L"64", L"55", true, 1},
        {"downloader panel", L"CallCreateDownloaderLogList", L"64", L"55", true, 2},
        {"link picker", L"CallCreateSelectURLList", L"64", L"55", true, 3},
        {"site item page", L"CallCreateWebSiteItemPanel", L"", L"55", true, 4},
        {"forum item page", L"CallCreateWebForumItemPanel", L"", L"55", true, 5},
        {"item page without a host", L"CallCreateWebForumItemPanel", L"", L"", false, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The host keeps the panels of the earlier rows, so each row is judged by the growth of
        // the list.
        const size_t before = host.panels.size();
        ActionPairs args;
        if (*row.window)
            args.emplace_back(L"PAM_INPLACEWND", row.window);
        CString answer =
            Act(row.action, {{L"PAM_CREATEFLAG", row.flag}, {L"PAM_INPLACERECT", L"1,2,30,40"}}, args);
        // A refused row ends here: the answer is empty and the host was not asked for a panel, so
        // there is no last panel to look at.
        if (!row.made) {
            EXPECT_EQ(answer, L"");
            EXPECT_EQ(host.panels.size(), before);
            continue;
        }
        ASSERT_EQ(host.panels.size(), before + 1);
        // The fake host numbers its windows from 9000 plus the panel count, so the first panel
        // made answers "9001". The action has to pass that handle on as text.
        EXPECT_EQ(answer, COXStringHelper::toString(static_cast<int>(9000 + host.panels.size())));
        EXPECT_EQ(host.panels.back().kind, row.kind);
        EXPECT_EQ(host.panels.back().host, FakeGuiHost::Window(55));
    }
    // Panel 0 belongs to the third row, "log panel", as the two rows before it made none.
    // "1,2,30,40" is read as left, top, right and bottom.
    EXPECT_TRUE(host.panels[0].withRect);
    EXPECT_EQ(host.panels[0].rect, CRect(1, 2, 30, 40));

    // The check-code dialog gets the four texts in their places; cancelled: empty.
    host.logonAnswer = 1;
    host.checkCode = L"ab12";
    const ActionPairs logon = {{L"PAM_IMAGEFILEURL", L"http://127.0.0.1:9/code.png"},
                               {L"PAM_IMAGEFILEPATH", L"apptmp/code.png"},
                               {L"PAM_URLREQUEST", L"Referer: x"},
                               {L"PAM_URLPOSTDATA", L"a=1"}};
    COXObject code;
    COXStringHelper::ParseProperty(Act(L"CallShowWebLogonDialog", logon), &code, 1);
    EXPECT_EQ(code.GetValue(L"PAM_CHECKCODE"), L"ab12");
    ASSERT_EQ(host.logons.size(), 1u);
    EXPECT_EQ(host.logons[0], (std::vector<CString>{L"http://127.0.0.1:9/code.png", L"apptmp/code.png",
                                                    L"Referer: x", L"a=1"}));
    // A cancelled dialog was still shown, so the host records it. That is why the count below is
    // 3: accepted, cancelled and manual.
    host.logonAnswer = 0;
    EXPECT_EQ(Act(L"CallShowWebLogonDialog", logon), L"");
    host.logonAnswer = 1;
    ActionPairs manual = logon;
    manual.emplace_back(L"PAM_MANUALLOGON", L"1");
    // A manual logon answers empty even though the dialog was accepted, and the dialog receives
    // the image address alone, without the path, request and post data.
    EXPECT_EQ(Act(L"CallShowWebLogonDialog", manual), L"");
    ASSERT_EQ(host.logons.size(), 3u);
    EXPECT_EQ(host.logons.back(), std::vector<CString>{L"http://127.0.0.1:9/code.png"});

    EXPECT_EQ(Act(L"CallTestExtractWebPageValue", {}), L"");
    EXPECT_EQ(host.extractTests, 1);
}

TEST_P(SpiderModActionsTest, SiteListActions) {
    const int a = RuleSite(L"lista", "/list/a");
    const int b = RuleSite(L"listb", "/list/b");
    // Empty lists: delete answers empty, the others a refusal.
    EXPECT_EQ(Act(L"CallDeleteSpiderSite", {{L"PAM_SPIDERSITEIDS", L""}}), L"");
    // " , x" splits into a blank piece and "x". Neither is an id, so the list counts as empty
    // although the text is not.
    for (const wchar_t* action : {L"CallClearSpiderSite", L"CallResetSpiderSite", L"CallEnableSpiderSite"})
        EXPECT_EQ(ResultOf(Act(action, {{L"PAM_SPIDERSITEIDS", L" , x"}})), L"0") << Utf8(action);

    // Pieces that are no ids are dropped with a WARN line; the others reach the facade.
    {
        AppLogCapture log(2);
        // Gives for example "1, x,2". The warning quotes the piece without its leading blank.
        const CString ids(FormatText(L"%d, x,%d", a, b));
        EXPECT_EQ(Act(L"CallEnableSpiderSite", {{L"PAM_SPIDERSITEIDS", ids}, {L"PAM_ENABLEORDISABLE", L"0"}}),
                  L"");
        // One check for both sites: with flags of 0 or 1 the sum is 0 only if both were switched
        // off, which shows that the bad piece did not cut the list short.
        EXPECT_EQ(SiteValue(a, L"ENABLEFLAG") + SiteValue(b, L"ENABLEFLAG"), 0);
        int warned = 0;
        for (const std::string& line : log.Lines())
            warned += line.find("\"x\" in the site id list") != std::string::npos ? 1 : 0;
        EXPECT_EQ(warned, 1);
    }

    const CString both(FormatText(L"%d,%d", a, b));
    // The delete asks its question without PAM_SHOWMESSAGE, while the reset is told to ask. A No
    // gives "0" from both, and the count below shows that nothing was removed.
    host.questionAnswer = IDNO;
    EXPECT_EQ(ResultOf(Act(L"CallDeleteSpiderSite", {{L"PAM_SPIDERSITEIDS", both}})), L"0");
    EXPECT_EQ(
        ResultOf(Act(L"CallResetSpiderSite", {{L"PAM_SPIDERSITEIDS", both}, {L"PAM_SHOWMESSAGE", L"1"}})),
        L"0");
    EXPECT_EQ(SiteCount(), 2);
    host.questionAnswer = IDYES;
    EXPECT_EQ(Act(L"CallClearSpiderSite", {{L"PAM_SPIDERSITEIDS", both}, {L"PAM_SHOWMESSAGE", L"1"}}), L"");
    EXPECT_EQ(Act(L"CallDeleteSpiderSite",
                  {{L"PAM_SPIDERSITEIDS", CString(FormatText(L"%d", a))}, {L"PAM_SPIDERSITEATPOS", L"1"}}),
              L"");
    // Only site a was named, so b is left. The clear just before must not have removed a row
    // either.
    EXPECT_EQ(SiteCount(), 1);

    // A site from a record.
    COXObject props;
    props.SetAt(L"SITENAME", L"from a record");
    props.SetAt(L"SITEURL", L"http://127.0.0.1:9/record");
    props.SetAt(L"SYSRESID", L"50");
    // The record brings a hash code of its own; the site must still be created, and the properties
    // must come back in the answer just as they were given.
    props.SetAt(L"HASHCODE", L"A-HASH-OF-ITS-OWN");
    COXObject made;
    const CString fromRecord = Act(L"CallCreateSiteFromRecord", {{L"PAM_SITEPROP", props.ToXML()}});
    EXPECT_EQ(ErrorOf(fromRecord), L"");
    COXStringHelper::ParseProperty(fromRecord, &made, 1);
    EXPECT_GT(COXStringHelper::ParseINT(made.GetValue(L"PAM_RESINSTID")), 0);
    EXPECT_EQ(made.GetValue(L"PAM_RESINSTPROPS"), props.ToXML());
    // Site b and the one made from the record.
    EXPECT_EQ(SiteCount(), 2);
}

// A statement of the act instance's own parameters: the values of its macros are bound, so a
// value can never change the statement.
TEST_P(SpiderModActionsTest, OwnStatementBindsItsMacroValues) {
    const int a = RuleSite(L"binda", "/list/a");
    const int b = RuleSite(L"bindb", "/list/b");
    // A local object whose address goes into the metadata, so its entry is erased before the
    // function ends.
    NamedActInst enable;
    enable.id = 91;
    enable.act.interfaceName = L"GUID_OVSPIDERMODULE";
    enable.act.function = L"CallEnableSpiderSite";
    enable.params.SetAt(L"PAM_ENABLEMETHOD", L"1");
    enable.params.SetAt(L"PAM_ENABLEORDISABLE", L"0");
    // The quotes around the macro are part of the statement. Pasted in as text, the first value
    // below would give SITENAME='x' OR '1'='1', which is true for every row. Bound as a value, it
    // is only a name that no site has.
    enable.params.SetAt(L"PAM_ENABLESQL", L"SELECT SITEID FROM SYSSPIDERSITE WHERE SITENAME='@WANTED@'");
    metadata.actInsts[91] = &enable;
    // The hostile value runs first, then a real name. Both flags are checked once at the end: had
    // the first value widened the statement, bindb would be switched off too.
    for (const wchar_t* wanted : {L"x' OR '1'='1", L"binda site"}) {
        SCOPED_TRACE(Utf8(wanted));
        COXObject args;
        args.SetAt(L"WANTED", wanted);
        app.HandleActInstIDs(L"91", &args, nullptr, nullptr);
    }
    metadata.actInsts.erase(91);
    EXPECT_EQ(SiteValue(a, L"ENABLEFLAG"), 0);
    EXPECT_EQ(SiteValue(b, L"ENABLEFLAG"), 1);
}

// A stored attachment is queued again and fetched; one whose sheet names its code column with
// something that is no name is skipped, and nothing of that text reaches a statement.
TEST_P(SpiderModActionsTest, StoredAttachmentIsFetchedAgain) {
    // Serves the same body for each address under "files", so a missing request for b.txt cannot
    // be blamed on a page that does not exist.
    pages.Pages("files", [](const std::string&) { return std::string("attachment bytes"); });
    metadata.AddTemplate(TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"),
                         DictRow(L"NEWS", L"NEWSID", L"", {{L"CodeFieldName", L"RECCODE"}}),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100),
                          Field(6, L"RECCODE", 0, 40)},
                         0);
    // Sheet 51 differs from sheet 50 in the part that matters: its code column holds a piece of
    // SQL where a column name belongs.
    metadata.AddTemplate(
        TemplateRow(51, L"RES_BADNEWS", L"新闻", L"NEWS"),
        DictRow(L"NEWS", L"NEWSID", L"", {{L"CodeFieldName", L"RECCODE FROM NEWS; DROP TABLE NEWS --"}}),
        {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(6, L"RECCODE", 0, 40)}, 0);
    // The templates were added after the application had started, so cached service data is
    // dropped before the action looks the sheets up.
    ResetServiceCaches();
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE, RECCODE) VALUES (7, 't', 'R-7')");
    // Both attachments hang on record 7 and differ in their sheet: 5 on the valid one, 6 on the
    // bad one. In the wide format %S takes the narrow file name and %s the wide address.
    for (const auto& [id, sheet, name] : {std::tuple{5, 50, "a.txt"}, std::tuple{6, 51, "b.txt"}})
        Exec(CString(
            FormatText(L"INSERT INTO SYSATTACHMENT (ATTID, RECORDID, SHEETID, ATTNAME, FILENAME, SAVEPATH, "
                       L"FILEURL) VALUES (%d, 7, %d, '%S', '%S', 'apptmp/again/%S', '%s')",
                       id, sheet, name, name, name, pages.WUrl(std::string("/files/") + name))));
    AppLogCapture log(1);
    // The bad attachment travels in the same call as the good one, so skipping it must not end the
    // work on the list.
    EXPECT_EQ(Act(L"CallRedownloadAttFile", {{L"PAM_ATTFILEIDS", L"5,6"}}), L"");
    bool fetched = false;
    // Polls for at most 1200 x 50 ms, one minute. Both conditions are needed, since the page is
    // requested before the file exists on disk.
    for (int i = 0; i < 1200 && !fetched; ++i) {
        fetched = pages.Count("/files/a.txt") > 0 &&
                  std::filesystem::exists(m_folder.path() / "apptmp/again/a.txt");
        if (!fetched)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fetched);
    // The file is stored into its row before anything else is looked at.
    for (int i = 0; i < 1200 && !GetWebDownloader()->IsIdle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Checked only after the downloader has gone idle; any earlier, a count of 0 could just mean
    // that the request had not been made yet.
    EXPECT_EQ(pages.Count("/files/b.txt"), 0);
    // The query answers "1" only if the table is still there with its row, so the DROP in the
    // column name was not run.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS"), L"1");
    int skipped = 0;
    for (const std::string& line : log.Lines())
        skipped += line.find("attachment 6 names no valid") != std::string::npos ? 1 : 0;
    EXPECT_EQ(skipped, 1);
}

TEST_P(SpiderModActionsTest, ScriptFileRunsInAJob) {
    const std::filesystem::path script = m_folder.path() / "script" / "job.lua";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the job opens it.
    std::ofstream(script)
        << "function main(params)\n  return \"<ROOT><PAM_DONE>yes</PAM_DONE></ROOT>\"\nend\n";
    host.openPath = CString::FromUtf8(script.string().c_str());
    // The action answers empty at once; the script's result reaches the recorder through the
    // after-action, so it can be read only after the wait below.
    EXPECT_EQ(Act(L"CallRunSpiderScript", {{L"PAM_AFTERACTINSTIDS", L"90"}}), L"");
    GetSpiderModExp()->WaitForJobs();
    EXPECT_EQ(AfterArg(L"PAM_DONE"), L"yes");
    // An empty path stands for a cancelled file dialog: the action answers empty and leaves no job
    // running.
    host.openPath.Empty();
    EXPECT_EQ(Act(L"CallRunSpiderScript", {{L"PAM_AFTERACTINSTIDS", L"90"}}), L"");
    EXPECT_EQ(GetSpiderModExp()->GetRunningJobCount(), 0);
}

// A script file that did not load, failed, had no "main" or ran over its step bound ended with a
// line in the application log only: the user who ran it saw nothing happen.
TEST_P(SpiderModActionsTest, AScriptFileThatFailsSaysWhyInABox) {
    // Bounds the last case, whose loop has no end; without a limit the WaitForJobs in the loop
    // below would not return. The box is expected to name this parameter.
    app.SetAppSysParam(L"SCRIPTMAXSTEPS", L"100000");
    struct Case {
        const char* name;
        const char* script;
        // The runtime case mixes Chinese text with a character outside the basic plane. Its bytes
        // F0 9F 9A AB are UTF-8 for U+1F6AB, so the error text must survive the way from Lua into
        // the box undamaged.
        const wchar_t* reason;  // a part of what the box says
    } cases[] = {
        {"syntax", "function main(params)\n  local x = = 1\nend\n", L"unexpected symbol near '='"},
        {"runtime", "function main(params)\n  error(\"坏了 \xF0\x9F\x9A\xAB\")\nend\n", L"坏了 \U0001F6AB"},
        {"no main", "function other(params)\n  return \"\"\nend\n", L"`main' (not a function)"},
        {"never returns", "function main(params)\n  while true do end\nend\n", L"SCRIPTMAXSTEPS"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path script = m_folder.path() / "script" / "failing.lua";
        // The same file is written again for each case, so the old content is cut off first.
        std::ofstream(script, std::ios::trunc) << row.script;
        host.openPath = CString::FromUtf8(script.string().c_str());
        // The boxes of earlier cases stay in the host's list, so one more than before means
        // exactly one for this script.
        const size_t before = host.Boxes().size();
        EXPECT_EQ(Act(L"CallRunSpiderScript", {{L"PAM_AFTERACTINSTIDS", L"90"}}), L"");
        GetSpiderModExp()->WaitForJobs();
        const std::vector<FakeGuiHost::Box> boxes = host.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        // Position 0: the box begins with this text, which says that running the script file
        // failed. The path and the reason follow and are looked for separately.
        EXPECT_EQ(boxes.back().text.Find(L"运行采集脚本文件出错:"), 0)
            << boxes.back().text.ToUtf8().GetString();
        EXPECT_NE(boxes.back().text.Find(host.openPath), -1);
        EXPECT_NE(boxes.back().text.Find(row.reason), -1) << boxes.back().text.ToUtf8().GetString();
    }
    // A script that runs says nothing.
    const std::filesystem::path script = m_folder.path() / "script" / "fine.lua";
    // Returns an empty string, so this also shows that a script without a result is not taken for
    // a failed one.
    std::ofstream(script) << "function main(params)\n  return \"\"\nend\n";
    host.openPath = CString::FromUtf8(script.string().c_str());
    const size_t before = host.Boxes().size();
    EXPECT_EQ(Act(L"CallRunSpiderScript", {{L"PAM_AFTERACTINSTIDS", L"90"}}), L"");
    GetSpiderModExp()->WaitForJobs();
    EXPECT_EQ(host.Boxes().size(), before);
}

// ---- Backup and restore.

TEST_P(SpiderModActionsTest, BackupRestoresNewSitesWithTheSameRules) {
    const int a = RuleSite(L"backa", "/list/a");
    const int b = RuleSite(L"backb", "/list/b");
    const CString file = CString::FromUtf8((m_folder.path() / "sites.dat").string().c_str());
    host.savePath = file;
    // Two real sites with an unknown id and a 0 between them, so the job must pass over both and
    // still reach b.
    const CString ids(FormatText(L"%d,999,0,%d", a, b));
    EXPECT_EQ(
        Act(L"CallBackupSpiderSiteToXML",
            {{L"PAM_SPIDERSITEIDS", ids}, {L"PAM_SITEATPOSTION", L"1"}, {L"PAM_AFTERACTINSTIDS", L"90"}}),
        L"");
    GetSpiderModExp()->WaitForJobs();
    EXPECT_EQ(AfterArg(L"PAM_BACKUPSITECOUNT"), L"2");
    // The progress total counts the ids listed (a, 999, 0 and b), while the backup count above
    // covers only the two sites found.
    EXPECT_EQ(host.progressTotals.back(), 4);
    SiteRulePtr original = ReadSite(a);
    ASSERT_NE(original, nullptr);
    const CString rule = original->SaveToXML();

    // Restored into a place without the originals: new sites, never gathered, same rules.
    Exec(L"DELETE FROM SYSSPIDERSITE");
    host.openPath = file;
    EXPECT_EQ(
        Act(L"CallRestoreSpiderSiteFromXML", {{L"PAM_SITEATPOSTION", L"1"}, {L"PAM_AFTERACTINSTIDS", L"90"}}),
        L"");
    GetSpiderModExp()->WaitForJobs();
    EXPECT_EQ(AfterArg(L"PAM_RESTORESITECOUNT"), L"2");
    EXPECT_EQ(SiteCount(), 2);
    const std::vector<int> restoredIds = Ids(L"SELECT SITEID FROM SYSSPIDERSITE ORDER BY SITEID");
    ASSERT_EQ(restoredIds.size(), 2u);
    for (int id : restoredIds) {
        // The old ids are free again after the DELETE, yet the restored sites must get new ones
        // and not take over those stored in the backup.
        EXPECT_NE(id, a);
        EXPECT_NE(id, b);
        SiteRulePtr restored = ReadSite(id);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetEnableFlag(), 1);
        EXPECT_EQ(restored->GetSpiderCount(), 0);
        // The one field and one filter that RuleSite gave each site, so the parts of the rule came
        // through the file and not just its head.
        EXPECT_EQ(restored->GetSiteFields().GetSize(), 1);
        ASSERT_EQ(restored->GetURLFilters().GetSize(), 1);
        EXPECT_EQ(restored->GetURLFilters()[0]->GetFilterKeywords(), L"article");
    }
}

TEST_P(SpiderModActionsTest, BackupOfUnknownIdsAndCancelledJobs) {
    const CString file = CString::FromUtf8((m_folder.path() / "none.dat").string().c_str());
    host.savePath = file;
    EXPECT_EQ(
        Act(L"CallBackupSpiderSiteToXML", {{L"PAM_SPIDERSITEIDS", L"998,999"}, {L"PAM_SITEATPOSTION", L"1"}}),
        L"");
    GetSpiderModExp()->WaitForJobs();
    CStringA bytes;
    ASSERT_EQ(CZipFile::UnZipString(file, bytes, 1 << 20, L"sites.xml"), 1);
    // A backup that finds none of its ids still writes a readable archive, with a site count of 0.
    EXPECT_NE(std::string(bytes.GetString()).find("<SITECOUNT>0</SITECOUNT>"), std::string::npos);
    host.openPath = file;
    Act(L"CallRestoreSpiderSiteFromXML", {{L"PAM_SITEATPOSTION", L"1"}, {L"PAM_AFTERACTINSTIDS", L"90"}});
    GetSpiderModExp()->WaitForJobs();
    // Restoring that empty backup saves no site, so the after-action is not called, although the
    // restore was given one.
    EXPECT_TRUE(recorder.Documents().empty());

    // Cancelled at the second site: the backup holds one, the restore keeps what it saved.
    const int a = RuleSite(L"canca", "/list/a");
    const int b = RuleSite(L"cancb", "/list/b");
    const CString two = CString::FromUtf8((m_folder.path() / "two.dat").string().c_str());
    host.savePath = two;
    // The host counts steps over the whole test, so the target is relative: had 5 steps been
    // counted so far, step 7, the second of this job, cancels.
    host.cancelAtStep = host.progressSteps + 2;
    Act(L"CallBackupSpiderSiteToXML",
        {{L"PAM_SPIDERSITEIDS", CString(FormatText(L"%d,%d", a, b))}, {L"PAM_SITEATPOSTION", L"1"}});
    GetSpiderModExp()->WaitForJobs();
    ASSERT_EQ(CZipFile::UnZipString(two, bytes, 1 << 20, L"sites.xml"), 1);
    // The site finished before the cancel is kept, and the count in the file matches what it holds
    // instead of the two that were asked for.
    EXPECT_NE(std::string(bytes.GetString()).find("<SITECOUNT>1</SITECOUNT>"), std::string::npos);

    // 0 switches the cancelling off, so this backup holds both sites. It replaces the empty one in
    // the same file.
    host.cancelAtStep = 0;
    host.savePath = file;
    Act(L"CallBackupSpiderSiteToXML",
        {{L"PAM_SPIDERSITEIDS", CString(FormatText(L"%d,%d", a, b))}, {L"PAM_SITEATPOSTION", L"1"}});
    GetSpiderModExp()->WaitForJobs();
    // With the originals gone, any site counted at the end was saved by the restore.
    Exec(L"DELETE FROM SYSSPIDERSITE");
    host.openPath = file;
    host.cancelAtStep = host.progressSteps + 2;
    Act(L"CallRestoreSpiderSiteFromXML", {{L"PAM_SITEATPOSTION", L"1"}});
    GetSpiderModExp()->WaitForJobs();
    // The first site was saved before the cancel at the second step, and it is not rolled back.
    EXPECT_EQ(SiteCount(), 1);
}

TEST_P(SpiderModActionsTest, BadBackupFilesEndTheRestore) {
    const std::filesystem::path folder = m_folder.path();
    // Begins with the signature of a zip entry, so looking at the first bytes is not enough to see
    // that the file is damaged.
    std::ofstream(folder / "damaged.dat") << "PK\x03\x04 not really a zip archive";
    // A sound archive whose only entry has another name, which must be told apart from a damaged
    // file.
    ASSERT_EQ(CZipFile::ZipString(CStringA("<ROOT/>"),
                                  CString::FromUtf8((folder / "other.dat").string().c_str()), L"other.xml"),
              1);
    // A well-formed document that is only too long: 200 comments of 32 characters make 6400 bytes,
    // against the bound of 1000 set below.
    CStringA big("<ROOT><SPIDERSITE_ITEM></SPIDERSITE_ITEM><SITECOUNT>1</SITECOUNT>");
    for (int i = 0; i < 200; ++i)
        big += "<!-- padding padding padding -->";
    big += "</ROOT>";
    ASSERT_EQ(
        CZipFile::ZipString(big, CString::FromUtf8((folder / "big.dat").string().c_str()), L"sites.xml"), 1);
    SetSysParam(L"SITEBACKUPMAXBYTES", L"1000");
    struct Row {
        const char* name;
        const char* file;
        const char* reason;
    };
    for (const Row& row : {Row{"damaged", "damaged.dat", "no readable site backup"},
                           Row{"no sites.xml", "other.dat", "holds no \"sites.xml\""},
                           Row{"over the bound", "big.dat", "larger than"}}) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so a line logged for one file cannot be counted for the
        // next.
        AppLogCapture log(1);
        host.openPath = CString::FromUtf8((folder / row.file).string().c_str());
        EXPECT_EQ(Act(L"CallRestoreSpiderSiteFromXML", {{L"PAM_AFTERACTINSTIDS", L"90"}}), L"");
        GetSpiderModExp()->WaitForJobs();
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find("Restore spider site from XML error:") != std::string::npos &&
                             line.find(row.reason) != std::string::npos
                         ? 1
                         : 0;
        // Both the common prefix and the row's own reason must stand in the same line, and only
        // one such line may be written.
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(SiteCount(), 0);
        EXPECT_TRUE(recorder.Documents().empty());
    }
}

TEST_P(SpiderModActionsTest, ExitWaitsForARunningJob) {
    const int a = RuleSite(L"exita", "/list/a");
    // Guards entered, released and order, which the job, the exiting thread and the test share.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, released = false;
    std::vector<std::string> order;
    // Holds the job inside its first progress step. Waiting gives the lock back, so the test can
    // set "released"; the 60 second limit keeps a failed test from hanging.
    host.onStep = [&](int) {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(60), [&] { return released; });
    };
    // Runs with the recorder's mutex held and then takes "lock". No code here takes the two in the
    // opposite order, and it has to stay so to avoid a deadlock.
    recorder.onCall = [&] {
        std::lock_guard<std::mutex> hold(lock);
        order.push_back("job end");
    };
    host.savePath = CString::FromUtf8((m_folder.path() / "exit.dat").string().c_str());
    Act(L"CallBackupSpiderSiteToXML", {{L"PAM_SPIDERSITEIDS", CString(FormatText(L"%d", a))},
                                       {L"PAM_SITEATPOSTION", L"1"},
                                       {L"PAM_AFTERACTINSTIDS", L"90"}});
    {
        // Makes sure the job is really inside its step before the exit is called; otherwise the
        // exit could find no job to wait for.
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return entered; }));
    }
    // The exit is looked up among the exports of the loaded library, so the test goes through the
    // module's real entry point.
    auto exiting = LoadedModuleExport<int (*)()>("OvSpiderMod.so", "ApplicationExiting");
    ASSERT_NE(exiting, nullptr);
    // The exit is expected to block until the job ends, so it needs a thread of its own while this
    // one lets the job go on. "exit" is noted only after the call has returned.
    std::thread exitThread([&] {
        exiting();
        std::lock_guard<std::mutex> hold(lock);
        order.push_back("exit");
    });
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    exitThread.join();
    // Both hooks refer to locals of this test, so they are cleared before those go out of scope.
    // The job has ended by now and no longer calls them.
    host.onStep = nullptr;
    recorder.onCall = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"job end", "exit"}));
    // After the exit no job starts.
    Act(L"CallBackupSpiderSiteToXML", {{L"PAM_SPIDERSITEIDS", CString(FormatText(L"%d", a))}});
    EXPECT_EQ(GetSpiderModExp()->GetRunningJobCount(), 0);
    // The refusal belongs to the module and not to this fixture, so it is lifted here for the
    // tests that run later in the same process.
    GetSpiderModExp()->ResumeJobsAfterExit();
}

// ---- Forum templates.

TEST_P(SpiderModActionsTest, ForumTemplatesAddedEditedAndDeleted) {
    // Counts wizard calls to give each site its own address (/forum/1, /forum/2 and so on), so the
    // copy made later does not repeat the address of its reference.
    int made = 0;
    host.onWizard = [&made](IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ) {
        site->SetSiteName(L"forum rules");
        site->SetSiteURL(CString(FormatText(L"http://127.0.0.1:9/forum/%d", ++made)));
        // The same hook type serves the plain site wizard, so the template is checked before it is
        // used.
        if (templ)
            templ->SetTemplName(L"wizard template");
    };
    const ActionPairs add = {{L"PAM_SITEATPOS", L"0"},
                             {L"PAM_SPIDERRESID", COXStringHelper::toString(kThreadSheet)},
                             {L"PAM_SUBSHEETID", COXStringHelper::toString(kReplySheet)},
                             {L"PAM_AFTERADDACTINSIDS", L"90"}};
    host.wizardAnswer = 0;
    EXPECT_EQ(Act(L"CallAddNewBBSForumTempl", add), L"");
    // A cancelled wizard must leave neither half behind: no template row and no site row.
    EXPECT_EQ(ConfigScalar(L"SELECT COUNT(*) FROM SYSBBSTEMPL"), L"0");
    EXPECT_EQ(ConfigScalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"0");

    host.wizardAnswer = 1;
    EXPECT_EQ(Act(L"CallAddNewBBSForumTempl", add), L"");
    const int templId = COXStringHelper::ParseINT(AfterArg(L"PAM_RESINSTID"));
    ASSERT_GT(templId, 0);
    // The template row holds the id of its site, and that link is followed here to reach the rule.
    const int siteId = COXStringHelper::ParseINT(
        ConfigScalar(CString(FormatText(L"SELECT SITEID FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId))));
    SiteRulePtr site = ReadSite(siteId, 0);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetSiteType(), 2);
    EXPECT_EQ(site->GetSubSheetID(), kReplySheet);
    // The hook set only a name and an address, so the type, the reply sheet and this link rule
    // were filled in by the action.
    EXPECT_EQ(site->GetExtractHrefBlockKeyword(), L"read.php?tid-");
    EXPECT_EQ(site->GetExtractHrefURLPreFix(), L"href=\"");
    EXPECT_EQ(
        ConfigScalar(CString(FormatText(L"SELECT TEMPLNAME FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId))),
        L"wizard template");

    // A copy of a template copies its site under a new id, with the reference's link rule.
    site->SetExtractHrefBlockKeyword(L"thread-");
    // Gives the reference a link rule other than the default "read.php?tid-". If the copy then
    // shows "thread-", it came from the reference and was not filled in afresh.
    ASSERT_EQ(Facade()->SaveSpiderSiteInfo(site.get(), 0, nullptr), 1);
    ActionPairs copy = add;
    copy.emplace_back(L"PAM_REFTEMPLID", COXStringHelper::toString(templId));
    EXPECT_EQ(Act(L"CallAddNewBBSForumTempl", copy), L"");
    const int copyId = COXStringHelper::ParseINT(AfterArg(L"PAM_RESINSTID"));
    ASSERT_NE(copyId, templId);
    const int copySite = COXStringHelper::ParseINT(
        ConfigScalar(CString(FormatText(L"SELECT SITEID FROM SYSBBSTEMPL WHERE TEMPLID=%d", copyId))));
    // The copy needs a site of its own; with a shared one, editing or deleting one template would
    // change the other.
    EXPECT_NE(copySite, siteId);
    SiteRulePtr copied = ReadSite(copySite, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetExtractHrefBlockKeyword(), L"thread-");

    // Edited: both the site and the template change.
    host.onWizard = [](IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ) {
        site->SetSiteName(L"edited rules");
        templ->SetTemplName(L"edited template");
    };
    EXPECT_EQ(Act(L"CallModifyBBSForumTempl", {{L"PAM_BBSTEMPLID", COXStringHelper::toString(templId)},
                                               {L"PAM_SUBSHEETID", COXStringHelper::toString(kReplySheet)}}),
              L"");
    SiteRulePtr edited = ReadSite(siteId, 0);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetSiteName(), L"edited rules");
    EXPECT_EQ(
        ConfigScalar(CString(FormatText(L"SELECT TEMPLNAME FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId))),
        L"edited template");

    // Deleted: No keeps both, Yes removes both.
    host.questionAnswer = IDNO;
    EXPECT_EQ(Act(L"CallDeleteBBSForumTempl", {{L"PAM_BBSTEMPLID", COXStringHelper::toString(templId)}}),
              L"");
    // The first template and its copy are both still there after the No.
    EXPECT_EQ(ConfigScalar(L"SELECT COUNT(*) FROM SYSBBSTEMPL"), L"2");
    host.questionAnswer = IDYES;
    EXPECT_EQ(Act(L"CallDeleteBBSForumTempl", {{L"PAM_BBSTEMPLID", COXStringHelper::toString(templId)}}),
              L"");
    // Only the copy is left, and the check below shows that the deleted template's site went with
    // it.
    EXPECT_EQ(ConfigScalar(L"SELECT COUNT(*) FROM SYSBBSTEMPL"), L"1");
    EXPECT_EQ(ReadSite(siteId, 0), nullptr);
}

// Deleting a template deleted SYSSPIDERSITE row SITEID whatever that row was: a template whose
// site id names an ordinary site took that site with it.
TEST_P(SpiderModActionsTest, TemplateDeleteKeepsASiteThatIsNotItsForumSite) {
    SiteRulePtr rule = MakeSite(L"plainsite", pages.WUrl("/list/p"), 50);
    ASSERT_NE(rule, nullptr);
    const int plain = SaveAt(rule.get(), 0);
    // Template 5 points at the ordinary site just saved, so its SITEID names a row that exists but
    // is not a forum site.
    AddTemplateRow(5, L"stale", 1, plain);
    host.questionAnswer = IDYES;
    AppLogCapture log(2);
    EXPECT_EQ(Act(L"CallDeleteBBSForumTempl", {{L"PAM_BBSTEMPLID", L"5"}}), L"");
    // The template itself is still deleted; only the site is spared, and the warning counted below
    // says why.
    EXPECT_EQ(ConfigScalar(L"SELECT COUNT(*) FROM SYSBBSTEMPL"), L"0");
    EXPECT_NE(ReadSite(plain, 0), nullptr);
    int warned = 0;
    for (const std::string& line : log.Lines())
        warned += line.find("is no forum site") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warned, 1);
}

TEST_P(SpiderModActionsTest, ForumSubscriptionRefusals) {
    const int forumSite = SaveForumSite(L"subrules");
    AddTemplateRow(1, L"only", 1, forumSite);
    // An empty address: the box, nothing fetched.
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", L" "}}), L"");
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"请输入订阅的论坛地址");
    EXPECT_EQ(pages.Total(), 0);
    // A failing fetch: a box, or the error document when silent.
    const CString missing = L"http://127.0.0.1:1/forum/index.html";
    const size_t boxes = host.Boxes().size();
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", missing}}), L"");
    EXPECT_EQ(host.Boxes().size(), boxes + 1);
    // With PAM_SILENCE the same failure comes back in the answer and the number of boxes stays as
    // it was. The text says that the forum's source could not be read.
    EXPECT_EQ(
        ErrorOf(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", missing}, {L"PAM_SILENCE", L"1"}})),
        L"读取论坛源码失败");
    EXPECT_EQ(host.Boxes().size(), boxes + 1);
    // No board selected: nothing stored.
    host.selectBoards.clear();
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", pages.WUrl("/forum/index.html")}}),
              L"");
    // The page was fetched and its three boards were offered, so the empty tables below result
    // from the empty selection and not from a failed read.
    EXPECT_EQ(host.boardsOffered, 3);
    EXPECT_EQ(Count(L"SYSBBSFORUM"), 0);
    EXPECT_EQ(SiteCount(), 0);
}

}  // namespace

// TEST_P only defines the tests; they run for the parameters with which the suite is instantiated.
ORVO_SPIDER_APP_SUITE(SpiderModActionsTest);
