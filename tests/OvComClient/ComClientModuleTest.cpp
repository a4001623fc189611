// The communication-client module loaded by name from the application folder: its exports, its
// registrations and its action object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ActTestSupport.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "common/HeldPageServer.h"

namespace {

// The act object that follow-up acts reach through the framework; keeps their documents.
class RecordingActs : public CObject, public IActInvokeBase {
public:
    // The action name is ignored and the answer is empty, so tests judge follow-ups by the stored
    // documents alone. The lock is needed because a script run with PAM_RUNINTHREAD can call this
    // from another thread.
    CString ActInvoke(const wchar_t*, const wchar_t* xml) override {
        ScopedLock hold(lock);
        documents.push_back(xml);
        return CString();
    }
    BasicLock<std::mutex> lock;
    std::vector<CString> documents;
};

// Loads the module for each test, finds its exports by name and drives it through its registered
// action object. SetUp calls init before asking for that object, since init registers it. An empty
// answer can mean success or a call that did nothing, so tests also look at the table or at
// followUps.
class ComClientModuleTest : public ActWorld {
protected:
    void SetUp() override {
        ActWorld::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // set-up would go on with a half-built world.
        if (HasFatalFailure())
            return;
        const char* built = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(built, nullptr);
        // The module beside the application, as start-up finds it.
        std::filesystem::create_symlink(std::filesystem::path(built) / "OvComClient.so",
                                        m_folder.path() / "OvComClient.so");
        // RTLD_NOW resolves the module's functions at load, so an undefined one fails here with a
        // message instead of in the middle of a test.
        m_module = dlopen((m_folder.path() / "OvComClient.so").c_str(), RTLD_NOW);
        ASSERT_NE(m_module, nullptr) << dlerror();
        // dlsym knows no types: the exports must keep these exact unmangled names, and each cast
        // must match the real signature.
        init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(m_module, "InitApplicationModule"));
        afterLoad = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(m_module, "OnAfterAppLoadAllModule"));
        exiting = reinterpret_cast<int (*)()>(dlsym(m_module, "ApplicationExiting"));
        ASSERT_TRUE(init && afterLoad && exiting);
        ASSERT_EQ(init(&app, 0), 1);
        ResetServiceCaches();
        actions = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_OVCOMCLIENTMOD"));
        ASSERT_NE(actions, nullptr);
        app.RegisterInterface(L"GUID_TESTACTS", &followUps);
        // Act 2 leads to followUps and instance 30 belongs to act 2, which is why tests pass "30"
        // as the follow-up to run.
        AddAct(2, L"GUID_TESTACTS", L"FollowUp");
        AddInst(30, 2);
        Exec(config, L"CREATE TABLE T(V VARCHAR(50))");
    }
    // gtest runs this even after a fatal failure in SetUp, so each pointer is tested first.
    // exiting and ClearCache must come before dlclose, which may unmap the module's code. Tests
    // that call exiting themselves get a second call here, so it must bear being repeated.
    void TearDown() override {
        if (exiting)
            exiting();
        if (IComClientObject* module = GetClientObject())
            module->ClearCache();
        if (m_module)
            dlclose(m_module);
        ActWorld::TearDown();
    }

    // A request document with these arguments (and the act instance, when given).
    CString Request(std::initializer_list<std::pair<const wchar_t*, CString>> args, int actInstId = 0) {
        CSysActInstContext context;
        context.SetContextName(L"CTX_Test");
        if (actInstId)
            context.SetActInst(GetClientObject()->GetSysActInst(actInstId));
        for (const auto& [name, value] : args)
            context.SetArg(name, value.GetString());
        CString xml;
        return context.BuildCallerContextsXML(xml);
    }
    CString Invoke(const wchar_t* action, std::initializer_list<std::pair<const wchar_t*, CString>> args,
                   int actInstId = 0) {
        // The temporary string from Request lives until the whole call has returned, so the
        // pointer stays valid while the action reads it.
        return actions->ActInvoke(action, Request(args, actInstId).GetString());
    }
    static CString ErrorText(const CString& answer) {
        // Success becomes a marker, while a failure without any text gives an empty string. That
        // is why ExecuteSQL checks its failure against both.
        COXXMLReturnError judged(answer.GetString());
        return judged.IsSuccessed() ? CString(L"<success>") : CString(judged.GetErrorString());
    }
    std::vector<CString> Values() {
        COXRecordSet rows;
        CString error;
        config->ReadQueryRecords(L"SELECT V FROM T ORDER BY V", &rows, &error);
        std::vector<CString> values;
        for (int i = 0; i < rows.GetCount(); ++i)
            values.push_back(rows.GetAt(i)->GetValue(L"V"));
        return values;
    }
    // The arguments of the follow-up act's n-th call.
    COXObject FollowUpArgs(size_t n) {
        // n counts from 0, so 1 is the second call. A missing or unreadable document gives an
        // object without values, and the comparison fails instead of the test crashing.
        CSysActInstContext context;
        COXObject args;
        if (n < followUps.documents.size() && context.InitFromXML(followUps.documents[n]))
            context.CopyArgs(&args);
        return args;
    }

    void* m_module = nullptr;
    int (*init)(IOXWinApp*, int) = nullptr;
    int (*afterLoad)(IOXWinApp*, int) = nullptr;
    int (*exiting)() = nullptr;
    IActInvokeBase* actions = nullptr;
    RecordingActs followUps;
};

TEST_F(ComClientModuleTest, ExportsAndRegistrations) {
    // A null application is refused with 0, and the checks below show that this leaves the
    // registrations from SetUp in place.
    EXPECT_EQ(init(nullptr, 0), 0);
    EXPECT_EQ(afterLoad(&app, 0), 1);
    for (const wchar_t* name :
         {L"GUID_OVAPPSQLCLIENT", L"GUID_SYSPOWERCLIENT", L"GUID_WHATSQLBUILDER", L"GUID_OVAPPCOMMODULE",
          L"GUID_LANGUAGEPACKAGE", L"GUID_FILETRANSCLIENT", L"GUID_OVCOMCLIENTMOD"})
        EXPECT_NE(app.QueryInterface(name), nullptr) << Utf8(name);
    for (int id : {1015, 1017, 1016, 1018, 1020, 1031, 1022, 1005, 1002, 1001}) {
        std::unique_ptr<CObject> object(app.CreateRuntimeObj(id));
        EXPECT_NE(object, nullptr) << id;
    }
    std::unique_ptr<CObject> context(app.CreateRuntimeObj(1020));
    EXPECT_NE(dynamic_cast<ISysActInstContext*>(context.get()), nullptr);
}

TEST_F(ComClientModuleTest, ActionNamesWithoutLetterCase) {
    // The complaint about an empty statement proves that the lower-case name reached the SQL
    // action, since an unknown name gets an empty answer.
    EXPECT_EQ(ErrorText(Invoke(L"callexecutesql", {})), CString(L"执行语句不可以为空"));
    EXPECT_EQ(Invoke(L"NoSuchAction", {{L"PAM_SQL", L"DELETE FROM T"}}), CString());
    EXPECT_EQ(actions->ActInvoke(L"CallExecuteSQL", L"<not a document"), CString());
    EXPECT_EQ(Invoke(L"CallLogonAppServer", {}), CString()) << "not built yet";
}

TEST_F(ComClientModuleTest, ExecuteSQL) {
    // PAM_SQLEXEPOS 0 runs the statement on the config database, the one Values reads.
    EXPECT_EQ(
        Invoke(L"CallExecuteSQL", {{L"PAM_SQL", L"INSERT INTO T(V) VALUES('a')"}, {L"PAM_SQLEXEPOS", L"0"}}),
        CString());
    CString failed = Invoke(L"CallExecuteSQL", {{L"PAM_SQL", L"INSERT INTO NOTABLE(V) VALUES(1)"}});
    EXPECT_NE(ErrorText(failed), CString(L"<success>"));
    EXPECT_FALSE(ErrorText(failed).IsEmpty());
    // The instance's own statement: the quote in the value is bound, not pasted.
    AddAct(3, L"GUID_OVCOMCLIENTMOD", L"CallExecuteSQL");
    // Pasted in, the value would give VALUES('it's'), a syntax error. The call below passes
    // neither PAM_SQL nor PAM_SQLEXEPOS: the statement comes from the instance and still runs on
    // config.
    AddInst(40, 3, L"<ROOT><PAM_SQL>INSERT INTO T(V) VALUES('@V@')</PAM_SQL></ROOT>");
    EXPECT_EQ(Invoke(L"CallExecuteSQL", {{L"V", L"it's"}}, 40), CString());
    EXPECT_EQ(Values(), (std::vector<CString>{L"a", L"it's"}));
}

// Adds what CallAddTableRecord needs to turn template 5 into inserts: the template row names the
// table, the table dictionary its key field and the field dictionary its columns. Callers give no
// NEWSID, so the action has to supply one.
class AddRecordTest : public ComClientModuleTest {
protected:
    void SetUp() override {
        ComClientModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec(config,
             L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        // The unique TITLE lets a test make one insert of a batch fail by repeating a stored
        // title.
        Exec(config,
             L"CREATE TABLE NEWS(NEWSID INT PRIMARY KEY, TITLE VARCHAR(50) UNIQUE, AUTHOR VARCHAR(50))");
        Exec(config,
             L"INSERT INTO SYSRESTEMPL(SYSRESID,SYSRESCODE,SYSRESNAME,TABLENAME) "
             L"VALUES(5,'NEWS','news','NEWS')");
        Exec(config,
             L"INSERT INTO SYSTABLEDICT(TABLENAME,TABLECHNNAME,KEYFIELDNAME) VALUES('NEWS','news','NEWSID')");
        Exec(config,
             L"INSERT INTO SYSFIELDDICT(FIELDID,TABLENAME,FIELDNAME,FIELDTYPE,TABLEORDER,FIELDPROP) VALUES"
             L"(1,'NEWS','NEWSID',2,1,'<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),(2,'NEWS','TITLE',0,2,''),"
             L"(3,'NEWS','AUTHOR',0,3,'')");
    }
    // fields is a run of elements without a root, one per column, with comma-separated values
    // inside.
    CString Add(const wchar_t* fields, const wchar_t* resId = L"5") {
        return Invoke(L"CallAddTableRecord", {{L"PAM_RESID", resId},
                                              {L"PAM_RESPOSITION", L"0"},
                                              {L"PAM_SQLEXEPOS", L"0"},
                                              {L"PAM_AFTERINSACTINSIDS", L"30"},
                                              {L"PAM_PRESETRECORDSFIELDS", fields}});
    }
    std::vector<std::pair<CString, CString>> News() {
        COXRecordSet rows;
        CString error;
        config->ReadQueryRecords(L"SELECT TITLE,AUTHOR FROM NEWS ORDER BY NEWSID", &rows, &error);
        std::vector<std::pair<CString, CString>> news;
        for (int i = 0; i < rows.GetCount(); ++i)
            news.emplace_back(rows.GetAt(i)->GetValue(L"TITLE"), rows.GetAt(i)->GetValue(L"AUTHOR"));
        return news;
    }
};

TEST_F(AddRecordTest, OneRecordPerValueWithFollowUps) {
    EXPECT_EQ(Add(L"<TITLE>a,b,c</TITLE><AUTHOR>me</AUTHOR>"), CString());
    EXPECT_EQ(News(),
              (std::vector<std::pair<CString, CString>>{{L"a", L"me"}, {L"b", L"me"}, {L"c", L"me"}}));
    ASSERT_EQ(followUps.documents.size(), 3u);
    // The second call belongs to title "b". The new record's properties travel as an XML document
    // inside one argument, so they need a parse of their own.
    COXObject args = FollowUpArgs(1);
    EXPECT_EQ(args.GetValue(L"PAM_RESID"), CString(L"5"));
    EXPECT_GT(COXStringHelper::ParseINT(args.GetValue(L"PAM_RESINSTID")), 0);
    COXObject props;
    ASSERT_EQ(props.FromXML(args.GetValue(L"PAM_RESINSTPROPS")), 1);
    EXPECT_EQ(props.GetValue(L"TITLE"), CString(L"b"));
}

TEST_F(AddRecordTest, ShortListsAndFailures) {
    // A lone value is repeated for each record, but a shorter list is not: the records are x/p,
    // y/q and z with an empty author.
    EXPECT_EQ(Add(L"<TITLE>x,y,z</TITLE><AUTHOR>p,q</AUTHOR>"), CString());
    EXPECT_EQ(News()[2], (std::pair<CString, CString>{L"z", L""}));
    followUps.documents.clear();
    // The second title repeats one already stored: its insert fails, the first stays.
    CString failed = Add(L"<TITLE>new,x</TITLE>");
    EXPECT_NE(ErrorText(failed), CString(L"<success>"));
    // Three stored rows plus "new" make four. The single follow-up is the one for "new", so
    // records stored before the failure still get theirs.
    EXPECT_EQ(News().size(), 4u);
    EXPECT_EQ(followUps.documents.size(), 1u);
    EXPECT_EQ(ErrorText(Add(L"")), CString(L"未指定新增记录无字段内容"));
    EXPECT_EQ(ErrorText(Add(L"<TITLE>t</TITLE>", L"0")), CString(L"未指定新增记录资源模板"));
}

class ExecuteScriptTest : public ComClientModuleTest {
protected:
    void SetUp() override {
        ComClientModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        // Binding the script carries its Lua quotes into the row without escaping.
        Exec(config, L"INSERT INTO SYSAPPSCRIPT(SCRIPTID,SCRIPT,ENCRYPTFLAG) VALUES(?,?,?)",
             {L"1",
              L"function main(p) return '<ROOT><RAN>main</RAN></ROOT>' end\n"
              L"function other(p) return '<ROOT><RAN>other</RAN></ROOT>' end\n"
              L"function fail(p) error('boom') end\n",
              L"0"});
    }
    CString Run(std::initializer_list<std::pair<const wchar_t*, CString>> args) {
        return Invoke(L"CallExecuteScript", args);
    }
};

TEST_F(ExecuteScriptTest, SourcesAndFunctions) {
    EXPECT_NE(Run({{L"PAM_LOADMETHOD", L"0"}, {L"PAM_SCRIPTID", L"1"}}).Find(L"<RAN>main</RAN>"), -1);
    // Without PAM_LOADMETHOD the script still comes from the table, and without a function name
    // main runs. The key PAM_FUNCTIONANME must keep this spelling, which is the one the action
    // reads.
    EXPECT_NE(Run({{L"PAM_SCRIPTID", L"1"}, {L"PAM_FUNCTIONANME", L"other"}}).Find(L"<RAN>other</RAN>"), -1);
    EXPECT_EQ(ErrorText(Run({{L"PAM_LOADMETHOD", L"1"}, {L"PAM_FILEPATH", L""}})),
              CString(L"未找到指定的脚本文件"));
    EXPECT_EQ(Run({{L"PAM_LOADMETHOD", L"2"}, {L"PAM_FILEFILTER", L"*.lua"}}), CString()) << "cancelled";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script is loaded. Its result is plain text, which the action passes on unchanged.
    std::ofstream(m_folder.path() / "s.lua") << "function main(p) return 'from file' end\n";
    CString path = CString::FromUtf8((m_folder.path() / "s.lua").string().c_str());
    EXPECT_EQ(Run({{L"PAM_LOADMETHOD", L"1"}, {L"PAM_FILEPATH", path}}), CString(L"from file"));
}

TEST_F(ExecuteScriptTest, FollowUpsAfterAFailedScriptOnlyWhenSilent) {
    CString answer =
        Run({{L"PAM_SCRIPTID", L"1"}, {L"PAM_FUNCTIONANME", L"fail"}, {L"PAM_AFTERACTINSTIDS", L"30"}});
    EXPECT_NE(ErrorText(answer), CString(L"<success>"));
    EXPECT_TRUE(followUps.documents.empty());
    Run({{L"PAM_SCRIPTID", L"1"},
         {L"PAM_FUNCTIONANME", L"fail"},
         {L"PAM_SILENCE", L"1"},
         {L"PAM_AFTERACTINSTIDS", L"30"}});
    EXPECT_EQ(followUps.documents.size(), 1u);
    Run({{L"PAM_SCRIPTID", L"1"}, {L"PAM_AFTERACTINSTIDS", L"30"}, {L"PAM_SCRIPTPARAMS", L"<P>1</P>"}});
    ASSERT_EQ(followUps.documents.size(), 2u);
    // The follow-up receives the fields of the script's result (RAN) merged with the script's
    // parameters (P).
    COXObject args = FollowUpArgs(1);
    EXPECT_EQ(args.GetValue(L"RAN"), CString(L"main"));
    EXPECT_EQ(args.GetValue(L"P"), CString(L"1"));
}

TEST_F(ExecuteScriptTest, ThreadedRunAnswersAtOnceAndExitWaitsForIt) {
    // A busy loop, because os.clock counts processor time and would hardly move during a sleep.
    // The delay keeps the script running when exiting is called.
    Exec(config, L"INSERT INTO SYSAPPSCRIPT(SCRIPTID,SCRIPT,ENCRYPTFLAG) VALUES(2,?,'0')",
         {L"function main(p) local t = os.clock() while os.clock() - t < 0.3 do end return "
          L"'<ROOT><RAN>late</RAN></ROOT>' end"});
    EXPECT_EQ(Run({{L"PAM_SCRIPTID", L"2"}, {L"PAM_RUNINTHREAD", L"1"}, {L"PAM_AFTERACTINSTIDS", L"30"}}),
              CString());
    // The exit must wait for the script and its follow-up; otherwise the count below could still
    // be 0.
    EXPECT_EQ(exiting(), 1);
    ScopedLock hold(followUps.lock);
    ASSERT_EQ(followUps.documents.size(), 1u);
}

// A script on a thread the module does not know of is in the middle of a fetch when the module
// exits: the exit stops the fetch instead of destroying the client under it, and the script's
// run ends with nothing fetched (the sanitizer build sees any use of a destroyed client).
TEST_F(ComClientModuleTest, ExitWhileAScriptOnAnotherThreadFetches) {
    HeldPageServer server;
    // The fetch returns the address and the page text, which the script joins with "|". An
    // abandoned fetch has empty text, so the result is the address followed by a bare "|".
    CString script;
    script.Format(L"function main() return table.concat({GetHtmlFromURL('%s', '', '')}, '|') end",
                  server.Url().GetString());
    IComClientObject* module = GetClientObject();
    ASSERT_NE(module, nullptr);
    CString reply;
    // RunScript is called directly on the test's own thread, so the exit has no worker to wait for
    // and must stop the fetch itself. The lambda writes reply by reference, so reply may be read
    // only after the join.
    std::thread running([&] { reply = module->RunScript(script, L"main", L""); });
    // EXPECT rather than ASSERT: leaving the test here with the thread still joinable would end
    // the whole process.
    EXPECT_TRUE(server.WaitForRequest());
    EXPECT_EQ(exiting(), 1);
    running.join();
    EXPECT_EQ(reply, server.Url() + L"|");
    // A run after the exit finds no client and fetches nothing.
    EXPECT_EQ(module->RunScript(script, L"main", L""), server.Url() + L"|");
}

}  // namespace
