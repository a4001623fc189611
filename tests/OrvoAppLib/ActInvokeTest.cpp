/*
 * Drives the application object's act calls with act instances built for each test and fake
 * services around them: ActInvoke by instance id, the permission check in front of it,
 * HandleActInstIDs for a list of ids, and BuildCurrentContext for the document an act receives.
 * The fixture registers its fakes by interface name and sets up instance 3, which answers through
 * an echoing service. Tests replace instances or fakes, then compare the returned text, the boxes
 * kept by the fake host and the captured log lines. Service pointers also live in globals, so
 * swapping a service mid-test means clearing its global first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "MetadataStandIn.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/IIceComClient.h"
#include "common/AppLogCapture.h"
#include "common/FakeClientServices.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

// Joins both arguments into the answer, so one comparison proves which function name and which
// parameter text arrived: instance 3 called with "<X/>" gives "Run|<X/>".
class EchoService : public CObject, public IActInvokeBase {
public:
    CString ActInvoke(const wchar_t* function, const wchar_t* params) override {
        return CString(function) + L"|" + params;
    }
};

class ActInvokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr);
        std::error_code error;
        // The acts name this library "TestActLib.dll" or plain "TestActLib", while the file
        // carries the .so ending; the link puts it in the scratch folder that m_appDir is built
        // on.
        std::filesystem::create_symlink(std::filesystem::path(modules) / "TestActLib.so",
                                        m_folder.path() / "TestActLib.so", error);
        ASSERT_FALSE(error);
        app = std::make_unique<COXAppBase>();
        app->SetGuiHost(&host);
        // Plain pointers to fixture members are registered here, so the fixture keeps ownership
        // and the application has to go before them.
        app->RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &power);
        app->RegisterInterface(L"GUID_ECHOSERVICE", &service);
        app->RegisterInterface(L"GUID_PLAINOBJECT", &plain);
        app->RegisterRuntimeObj(1020, ContextClass());
        Add(3, L"Echo", AddAct(L"", L"GUID_ECHOSERVICE", L"Run"));
    }
    void TearDown() override {
        // The application goes first, while the fakes it points to still live. The globals are
        // cleared because the next test builds new objects, and a pointer left over would lead to
        // destroyed ones.
        app.reset();
        gComObjManager = nullptr;
        gPowerClient = nullptr;
        gLanguagePackage = nullptr;
        gIceComClient = nullptr;
    }
    // A real act, kept by the fixture.
    ISysAct* AddAct(const wchar_t* dll, const wchar_t* interfaceName, const wchar_t* function) {
        // The returned pointer is to the act itself, not to the vector's slot, so later calls that
        // grow the vector leave it usable.
        return acts.emplace_back(MakeAct(dll, interfaceName, function)).get();
    }
    // A real act instance served by the metadata object; replaces one of the same id.
    ISysActInst& Add(int id, const wchar_t* name, ISysAct* act, int power = 0) {
        // The slot is reused for a repeated id: assigning it drops the old instance, so the
        // metadata object's raw pointer must be renewed right after. The old instance's act stays
        // in acts, which is why tests can pass insts[3]->GetSysAct() into the replacement.
        ActInstPtr& inst = insts[id];
        inst = MakeActInst(id, name, act, power);
        metadata.actInsts[id] = inst.get();
        return *inst;
    }

    ScratchFolder m_folder;
    // Built from m_folder's path, so it must be declared after m_folder.
    ScopedAppDir m_appDir{m_folder.path().string()};
    FakeGuiHost host;
    FakeMetadataObject metadata;
    FakePowerClient power{42};
    EchoService service;
    CObject plain;
    std::vector<ActPtr> acts;
    std::map<int, ActInstPtr> insts;
    std::unique_ptr<COXAppBase> app;
};

// An act without a library name is answered by the object registered under its interface name; an
// act with one is answered by the function that library exports.
TEST_F(ActInvokeTest, ServiceObjectAndLibraryFunctionAnswer) {
    EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"Run|<X/>");
    Add(4, L"Lib", AddAct(L"TestActLib.dll", L"", L"EchoAct"));
    EXPECT_EQ(app->ActInvoke(4, L"<Y/>"), L"echo:<Y/>");
}

TEST_F(ActInvokeTest, FailuresAnswerEmptyAndLogWhatIsMissing) {
    Add(5, L"Plain", AddAct(L"", L"GUID_PLAINOBJECT", L""));
    Add(6, L"NoFunction", AddAct(L"TestActLib", L"", L"NoSuchAct"));
    Add(7, L"NoLibrary", AddAct(L"Missing.dll", L"", L"EchoAct"));
    // The library name resolves here, so the line logged is about the export; the next entry fails
    // one step earlier, at loading.
    Add(8, L"NoAct", nullptr);
    struct Row {
        const char* name;
        int id;
        // A null line means the captured log must stay empty, not that it goes unchecked.
        const wchar_t* line;  // null: no line
    } rows[] = {
        {"not an invokable object", 5, L"ERROR\tCannot find the interface,name is GUID_PLAINOBJECT"},
        {"missing export", 6, L"ERROR\tCannot find the function name:NoSuchAct"},
        {"library that does not load", 7, nullptr},
        {"missing act", 8, L"ERROR\tCannot Find Act Object of instance ID=8"},
        {"missing instance", 99, L"ERROR\tCannot Find Act instance ID=99"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppLogCapture log(3);
        EXPECT_EQ(app->ActInvoke(row.id, L"<X/>"), L"");
        auto lines = log.WideLines();
        if (row.line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], row.line);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

// The name holds a percent sign and square brackets to prove that it is put into the message as it
// stands and is not read as a format or cut at a bracket.
TEST_F(ActInvokeTest, RefusedPowerShowsTheFilledTextAndCallsNothing) {
    ISysAct* echo = insts[3]->GetSysAct();
    Add(3, L"100% [x]", echo, 9);
    power.refusedPower = 9;
    EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"");
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, L"您没有权限使用 [100% [x]] 功能");

    // No permission client: the right cannot be checked, so the act is refused too.
    power.refusedPower = -1;
    // Clearing the global alone would let the client be looked up again, and unregistering alone
    // would leave the old pointer in use, so both are done.
    gPowerClient = nullptr;
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", nullptr);
    EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"");
    // The host keeps its boxes through the test: one from the first refusal, one from this call.
    EXPECT_EQ(host.Boxes().size(), 2u);

    // With the default power 0 the act runs although there is still no permission client.
    Add(3, L"Echo", echo);
    EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"Run|<X/>");
}

// A right the database could not give (a full disk) was shown as a missing one in a box, at every
// action and at the timers' refreshes: the log names the action and the database's error instead.
TEST_F(ActInvokeTest, ARightTheDatabaseCouldNotGiveIsNoRefusalBox) {
    Add(3, L"刷新记录列表", insts[3]->GetSysAct(), 9);
    // Both cases get the same refusal from the client; only the failure text beside it decides
    // between a log line and a box.
    power.refusedPower = 9;
    struct Case {
        const char* name;
        const wchar_t* failure;
        size_t boxes;
        const wchar_t* logged;  // null: no line
    };
    const Case cases[] = {
        {"not read", L"database or disk is full", 0,
         L"WARN\t[刷新记录列表]: the right cannot be read, not run: database or disk is full"},
        {"refused", L"", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power.checkFailure = c.failure;
        // Boxes add up over the cases, so each case compares the growth and not the total.
        const size_t before = host.Boxes().size();
        AppLogCapture log(3);
        EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"");
        EXPECT_EQ(host.Boxes().size() - before, c.boxes);
        const auto lines = log.WideLines();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.logged);
        }
    }
}

// A remote client's power client: each check asks the server, and a right it cannot read is
// refused.
class AskingPowerClient : public FakePowerClient {
public:
    AskingPowerClient() : FakePowerClient(42) {}
    // Only the exact text "<ROOT>1</ROOT>" grants. A refusal and a missing answer both give 0, so
    // ActInvoke has to tell them apart by something other than this return value.
    int CheckPower(int, COXObject*) override {
        const CString answer = OXRemoteInvoke(L"GUID_POWERICESERVER", L"GetPower", L"<ROOT/>");
        return answer == L"<ROOT>1</ROOT>" ? 1 : 0;
    }
};

TEST_F(ActInvokeTest, ARightTheServerDidNotAnswerForIsNoRefusalBox) {
    FakeTransport transport;
    AskingPowerClient asking;
    app->RegisterInterface(L"GUID_OVICECOMCLIENT", &transport);
    // Drops the pointer to the fixture's own power client, so that the one registered next is
    // picked up.
    gPowerClient = nullptr;
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &asking);
    Add(3, L"刷新记录列表", insts[3]->GetSysAct(), 9);
    struct Row {
        const char* name;
        const wchar_t* answer;  // null: the server does not answer
        size_t boxes;
        const wchar_t* line;  // the warning, null: none
        const wchar_t* result;
    } rows[] = {
        {"granted", L"<ROOT>1</ROOT>", 0, nullptr, L"Run|<X/>"},
        {"refused", L"<ROOT>0</ROOT>", 1, nullptr, L""},
        {"no answer", nullptr, 0, L"WARN\t[刷新记录列表]: 通信服务器没有应答", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The entry must be erased for the last row: the row before left "<ROOT>0</ROOT>" there,
        // which would count as a refusal and bring up a box.
        if (row.answer)
            transport.answers[L"GetPower"] = row.answer;
        else
            transport.answers.erase(L"GetPower");
        const size_t before = host.Boxes().size();
        AppLogCapture log(1);
        EXPECT_EQ(app->ActInvoke(3, L"<X/>"), row.result);
        EXPECT_EQ(host.Boxes().size() - before, row.boxes);
        const auto lines = log.WideLines();
        if (row.line) {
            ASSERT_EQ(lines.size(), 1u);
            // Compares only as many characters as the expected text has, so the logged line may
            // carry further detail after it.
            EXPECT_EQ(lines[0].Left(CString(row.line).GetLength()), row.line);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // transport and asking are locals that end with this test, so the globals must not keep
    // pointing to them.
    gIceComClient = nullptr;
    gPowerClient = nullptr;
}

// While the communication server cannot be reached a right cannot be asked: every action, the
// timers' refreshes too, showed "您没有权限使用 [...] 功能" in a box. The log says the server did not
// answer instead; a right refused while the server answers is still shown.
TEST_F(ActInvokeTest, RightThatCannotBeAskedWhileTheServerIsAwayShowsNoBox) {
    FakeTransport transport;
    app->RegisterInterface(L"GUID_OVICECOMCLIENT", &transport);
    Add(3, L"刷新记录列表", insts[3]->GetSysAct(), 9);
    // The client refuses in both cases; the transport's away flag is the only difference between
    // them.
    power.refusedPower = 9;
    struct Case {
        int away;
        size_t boxes;
        const wchar_t* logged;
    };
    const Case cases[] = {{1, 0, L"WARN\t[刷新记录列表]: 通信服务器没有应答"}, {0, 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        transport.away = c.away;
        const size_t before = host.Boxes().size();
        AppLogCapture log(3);
        EXPECT_EQ(app->ActInvoke(3, L"<X/>"), L"");
        EXPECT_EQ(host.Boxes().size() - before, c.boxes);
        auto lines = log.WideLines();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.logged);
        }
    }
}

TEST_F(ActInvokeTest, HandleActInstIDsRunsTheListedInstances) {
    int calls[2] = {0, 0};
    class Counting : public CObject, public IActInvokeBase {
    public:
        // Counts into the test's own array through a reference, so each of the two services has
        // its own counter.
        explicit Counting(int& count) : m_count(count) {}
        CString ActInvoke(const wchar_t*, const wchar_t*) override {
            ++m_count;
            return CString();
        }
        int& m_count;
    } three(calls[0]), five(calls[1]);
    app->RegisterInterface(L"C3", &three);
    app->RegisterInterface(L"C5", &five);
    Add(3, L"Three", AddAct(L"", L"C3", L""));
    Add(5, L"Five", AddAct(L"", L"C5", L""));
    AppLogCapture log(3);
    // Empty, non-numeric and zero entries are passed over without a log line, and the ids after
    // them still run. The answer 1 is not a count, since two acts ran.
    EXPECT_EQ(app->HandleActInstIDs(L"3,,x,0,5", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_TRUE(log.Lines().empty());
}

// A document read back by a real context.
struct ReadDoc {
    explicit ReadDoc(const CString& xml)
        : context(dynamic_cast<ISysActInstContext*>(ContextClass()->CreateObject())) {
        // ok stays false when no context could be created or when it does not accept the text.
        ok = context && context->InitFromXML(xml.GetString());
        callers = 0;
        // Counts opening tags, then takes one off, because the expected documents hold one such
        // tag even without a caller. With one caller there are two tags, so callers is 1.
        // Searching on from at + 1 keeps a tag from being counted twice.
        for (int at = xml.Find(L"<CALLERCONTEXT>"); at >= 0; at = xml.Find(L"<CALLERCONTEXT>", at + 1))
            ++callers;
        --callers;
    }
    // The context created in the constructor belongs to this object and is given back here.
    ~ReadDoc() {
        if (context)
            context->Release();
    }
    uintptr_t Window(HWND window) const { return reinterpret_cast<uintptr_t>(window); }
    ISysActInstContext* context;
    bool ok = false;
    int callers;
};

// A multi-page window that answers its cached variables.
class CachedVars : public IMessageTarget {
public:
    // Registering yields the window handle by which messages reach this object; the destructor
    // withdraws it so that none arrives later.
    CachedVars() : handle(RegisterMessageTarget(this)) {}
    ~CachedVars() override { UnregisterMessageTarget(handle); }
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM lParam) override {
        // The sender passes its own object in lParam, and the variables are added to it; the
        // return value is 0 for this message as for others.
        if (msg == WM_MPAGECACHEDVAR)
            reinterpret_cast<COXObject*>(lParam)->Append(vars);
        return 0;
    }
    COXObject vars;
    HWND handle;
};

TEST_F(ActInvokeTest, ContextArgumentsAndWindows) {
    ASSERT_NE(ContextClass(), nullptr);
    ISysActInst& inst = *insts[3];
    COXObject params;
    // One placeholder is found in the arguments and one is not, while MODE and KEEP show which
    // source wins for a name that several of them hold.
    params.SetAt(L"URL", L"http://h/@PAGE@/@MISSING@");
    params.SetAt(L"MODE", L"instance");
    params.SetAt(L"KEEP", L"instance");
    AddParams(inst, params);
    COXObject args;
    args.SetAt(L"PAGE", L"7");
    args.SetAt(L"MODE", L"args");

    {
        // Without a caller the arguments win over the instance's parameters: MODE is "args", and
        // KEEP, absent from the arguments, stays "instance". @PAGE@ becomes 7, and the unknown
        // @MISSING@ is left in the text.
        ReadDoc doc(app->BuildCurrentContext(&args, &inst, nullptr, nullptr));
        ASSERT_TRUE(doc.ok);
        EXPECT_EQ(doc.context->GetContextName(), L"CTX_WinApp");
        EXPECT_EQ(doc.context->GetArg(L"URL"), L"http://h/7/@MISSING@");
        EXPECT_EQ(doc.context->GetArg(L"MODE"), L"args");
        EXPECT_EQ(doc.context->GetArg(L"KEEP"), L"instance");
        EXPECT_EQ(doc.context->GetTopWnd(), nullptr);
        EXPECT_EQ(doc.callers, 0);
    }

    CachedVars page;
    page.vars.SetAt(L"MISSING", L"cached");
    // The same name as an instance parameter, to show that the caller's cached variables win over
    // the instance.
    page.vars.SetAt(L"KEEP", L"caller");
    ISysActInstContext* caller = inst.NewContext(0);
    ASSERT_NE(caller, nullptr);
    caller->SetContextName(L"CTX_MutiPage");
    caller->SetTopWnd(FakeGuiHost::Window(11));
    // The cached variables come from this window, so it has to be the registered handle and not a
    // made-up one.
    caller->SetCurWnd(page.handle);
    {
        // The caller's top window is taken over, and its current window becomes both parent and
        // current window of the new context. @MISSING@ is now filled from the cached variables.
        ReadDoc doc(app->BuildCurrentContext(&args, &inst, caller, L"CTX_Grid"));
        ASSERT_TRUE(doc.ok);
        EXPECT_EQ(doc.context->GetContextName(), L"CTX_Grid");
        EXPECT_EQ(doc.callers, 1);
        EXPECT_EQ(doc.context->GetTopWnd(), FakeGuiHost::Window(11));
        EXPECT_EQ(doc.context->GetParentWnd(), page.handle);
        EXPECT_EQ(doc.context->GetCurWnd(), page.handle);
        EXPECT_EQ(doc.context->GetArg(L"URL"), L"http://h/7/cached");
        EXPECT_EQ(doc.context->GetArg(L"KEEP"), L"caller");
    }
    caller->Release();

    // Once a main window exists, a context without a caller takes it as top and current window; in
    // the first block, before it was set, the top window was null.
    host.SetMainWindow(FakeGuiHost::Window(5));
    {
        ReadDoc doc(app->BuildCurrentContext(nullptr, &inst, nullptr, L""));
        EXPECT_EQ(doc.context->GetTopWnd(), FakeGuiHost::Window(5));
        EXPECT_EQ(doc.context->GetCurWnd(), FakeGuiHost::Window(5));
    }
    {
        // The two-argument form leaves the instance's parameters out: PAGE comes from the
        // arguments, but URL is empty.
        ReadDoc doc(app->BuildCurrentContext(&args, &inst));
        EXPECT_EQ(doc.context->GetContextName(), L"CTX_WinApp");
        EXPECT_EQ(doc.context->GetArg(L"PAGE"), L"7");
        EXPECT_EQ(doc.context->GetArg(L"URL"), L"");
    }
}

}  // namespace
