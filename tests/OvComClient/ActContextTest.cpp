// The act instance context: its document, parameters, macros and the routing of its messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ActTestSupport.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"

namespace {

// A registered message target that records what it receives and answers through a handler.
class TestTarget : public IMessageTarget {
public:
    // Registration hands out the address of this object, so a target has to stay in place while it
    // lives. The default handler is empty, and such a target only records.
    explicit TestTarget(std::function<void(UINT, WPARAM, LPARAM)> handler = nullptr)
        : m_handler(std::move(handler)), handle(RegisterMessageTarget(this)) {}
    // Unregistering here keeps the handle from outliving the object. The tests declare their
    // targets before the contexts that use them, so a context is released first.
    ~TestTarget() override { UnregisterMessageTarget(handle); }
    // The message is recorded before the handler runs, so it counts even when the handler ignores
    // it. The result is 0 in every case; a handler answers by writing into the records or objects
    // that the parameters point to.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        received.push_back(msg);
        if (m_handler)
            m_handler(msg, wParam, lParam);
        return 0;
    }
    int Count(UINT msg) const { return static_cast<int>(std::count(received.begin(), received.end(), msg)); }

private:
    // Declared ahead of the handle because members are initialised in declaration order: the
    // handler is in place before the constructor registers the target.
    std::function<void(UINT, WPARAM, LPARAM)> m_handler;

public:
    HWND handle;
    std::vector<UINT> received;
};

// Makes a minimal context document from the instance and the cookie alone, so a test can tell
// which builder call a text came from: 22 and 42 give ACTINSTID 22 and COOKIE 42. The cookie is
// narrowed to int for %d.
CString Builder(COXObject*, int actInstId, uintptr_t cookie) {
    return CString(
        FormatText(L"<CALLERCONTEXTS><CALLERCONTEXT><ACTINSTID>%d</ACTINSTID><ARGS><COOKIE>%d</COOKIE>"
                   L"</ARGS></CALLERCONTEXT></CALLERCONTEXTS>",
                   actInstId, static_cast<int>(cookie)));
}

// The replacement is itself a macro. @CB@ can end as the value of A only if the callbacks run
// before the named macros are looked up.
int RewriteCallback(CString&, CString& text, uintptr_t) {
    text.Replace(L"@CB@", L"@A@");
    return 0;
}

// The act object that targets of EXECMODE 2 reach through the framework.
class RecordingActs : public CObject, public IActInvokeBase {
public:
    // Records the call and returns an empty result, so a test checks what the framework passed and
    // not what an act would do.
    CString ActInvoke(const wchar_t* function, const wchar_t* xml) override {
        calls.push_back({function, xml});
        return CString();
    }
    std::vector<std::pair<CString, CString>> calls;
};

class ActContextTest : public ActWorld {
protected:
    // A context owned by the test.
    CSysActInstContext* Make(const wchar_t* name, HWND window = nullptr, int actInstId = 0) {
        // The new context belongs to whoever called Make: it goes either into a Ptr, which
        // releases it, or into Chain, which passes it to the context before it. An actInstId of 0
        // leaves it without an act instance.
        auto* context = new CSysActInstContext;
        context->SetContextName(name);
        context->SetCurWnd(window);
        if (actInstId)
            context->SetActInst(metadata->GetSysActInst(actInstId));
        return context;
    }
    // Joins the callers, nearest first, each owned by the one before.
    static void Chain(CSysActInstContext* context, std::vector<CSysActInstContext*> callers) {
        // Links from the outermost caller inwards. With four callers i takes 3, 2, 1, so 3 is
        // attached to 2, 2 to 1 and 1 to 0, and the context gets caller 0 last. With one caller or
        // none the loop body does not run.
        for (size_t i = callers.size(); i-- > 1;)
            callers[i - 1]->AddCallerContexts(callers[i], 1);
        if (!callers.empty())
            context->AddCallerContexts(callers[0], 1);
    }
    // Lets unique_ptr end a context through its own Release instead of delete, also when an ASSERT
    // leaves the test early.
    struct Release {
        void operator()(ISysActInstContext* context) const { context->Release(); }
    };
    using Ptr = std::unique_ptr<ISysActInstContext, Release>;
};

TEST_F(ActContextTest, DocumentRoundTripsAndIsWrittenAgainAlike) {
    AddAct(1);
    // The macro is resolved from argument A on the way through the document: the second context
    // reads this parameter back as "select x".
    AddInst(10, 1, L"<ROOT><PAM_SQL>select @A@</PAM_SQL></ROOT>");
    AddInst(11, 1);
    AddInst(12, 1);
    // The window handles 5, 6 and 7 are plain numbers with no window behind them; the test needs
    // them only to come back unchanged.
    Ptr context(Make(L"CTX_One", reinterpret_cast<HWND>(7), 10));
    context->SetTopWnd(reinterpret_cast<HWND>(5));
    context->SetParentWnd(reinterpret_cast<HWND>(6));
    context->SetArg(L"@AT@", L"at");
    context->SetArg(L"A", L"x");
    // A blank cannot stand in an XML element name, so this argument shows that such names survive
    // writing and reading.
    context->SetArg(L"A B", L"spaced");
    context->SetBuildCtxCallback(Builder, 3);
    Chain(static_cast<CSysActInstContext*>(context.get()),
          {Make(L"CTX_Two", nullptr, 11), Make(L"CTX_Three", nullptr, 12)});
    CString written;
    // The text is both returned and left in the argument, and the two must agree.
    EXPECT_EQ(context->BuildCallerContextsXML(written), written);
    EXPECT_EQ(written.Left(16), CString(L"<CALLERCONTEXTS>"));
    EXPECT_EQ(written.Right(17), CString(L"</CALLERCONTEXTS>"));
    // Starting from -1 makes a missing element fail as well: Find then gives -1, which is not
    // greater than any earlier position. The closing ">" in each name keeps BUILDCTXCALLBACK from
    // matching the longer names that begin with it.
    int last = -1;
    for (const wchar_t* element :
         {L"<CONTEXTNAME>", L"<TOPWND>", L"<PARENTWND>", L"<CURWND>", L"<ACTINSTID>", L"<ARGS>",
          L"<INPUTPARAMS>", L"<BUILDCTXCALLBACK>", L"<BUILDCTXCALLBACKFUNC>", L"<BUILDCTXCALLBACKCOOKIE>"}) {
        int at = written.Find(element);
        EXPECT_GT(at, last) << Utf8(element);
        last = at;
    }

    Ptr read(new CSysActInstContext);
    ASSERT_EQ(read->InitFromXML(written), 1);
    EXPECT_EQ(read->GetContextName(), CString(L"CTX_One"));
    EXPECT_EQ(read->GetTopWnd(), reinterpret_cast<HWND>(5));
    EXPECT_EQ(read->GetParentWnd(), reinterpret_cast<HWND>(6));
    EXPECT_EQ(read->GetCurWnd(), reinterpret_cast<HWND>(7));
    ASSERT_NE(read->GetActInst(), nullptr);
    EXPECT_EQ(read->GetActInst()->GetActInsID(), 10);
    EXPECT_EQ(read->GetArg(L"AT"), CString(L"at")) << "the \"@\" removed";
    EXPECT_EQ(read->GetArg(L"A B"), CString(L"spaced"));
    EXPECT_EQ(read->GetInputParam(L"PAM_SQL"), CString(L"select x"));
    // The callback number is read through the concrete class. It matches the first context's
    // because the builder is still registered while the document is read.
    auto* own = dynamic_cast<CSysActInstContext*>(read.get());
    EXPECT_EQ(own->GetBuildCtxCallbackID(),
              static_cast<CSysActInstContext*>(context.get())->GetBuildCtxCallbackID());
    // Writing the context that was read must give the same text, so nothing is lost, reordered or
    // expanded a second time on a round trip.
    CString again;
    read->BuildCallerContextsXML(again);
    EXPECT_EQ(Utf8(again), Utf8(written));
    EXPECT_LT(again.Find(L"CTX_Two"), again.Find(L"CTX_Three"));
}

TEST_F(ActContextTest, UnreadableDocumentsAndForgedBuilders) {
    const struct {
        const char* name;
        const wchar_t* xml;
    } bad[] = {{"empty", L""},
               {"no CALLERCONTEXTS", L"<ROOT><A>1</A></ROOT>"},
               {"malformed", L"<CALLERCONTEXTS><CALLERCONTEXT>"}};
    for (const auto& row : bad) {
        SCOPED_TRACE(row.name);
        Ptr context(new CSysActInstContext);
        EXPECT_EQ(context->InitFromXML(row.xml), 0);
    }
    // A real builder is registered while the invented numbers are tried, so they are refused
    // although the table has an entry.
    int known = RegisterActCtxBuilder(Builder, 99);
    for (const wchar_t* ids : {L"<BUILDCTXCALLBACKFUNC>4242</"
                               L"BUILDCTXCALLBACKFUNC><BUILDCTXCALLBACKCOOKIE>4242</BUILDCTXCALLBACKCOOKIE>",
                               L"<BUILDCTXCALLBACKFUNC>140737488355328</"
                               L"BUILDCTXCALLBACKFUNC><BUILDCTXCALLBACKCOOKIE>1</BUILDCTXCALLBACKCOOKIE>"}) {
        Ptr context(new CSysActInstContext);
        CString xml(
            FormatText(L"<CALLERCONTEXTS><CALLERCONTEXT><BUILDCTXCALLBACK>%s</BUILDCTXCALLBACK></"
                       L"CALLERCONTEXT></CALLERCONTEXTS>",
                       ids));
        // An unknown builder number does not make the document unreadable: it loads with result 1,
        // and only the callback is dropped, leaving ID 0.
        ASSERT_EQ(context->InitFromXML(xml), 1);
        EXPECT_EQ(dynamic_cast<CSysActInstContext*>(context.get())->GetBuildCtxCallbackID(), 0) << Utf8(ids);
    }
    // The number was valid until this call. The document below names it again and must no longer
    // get a builder from it.
    RemoveActCtxBuilder(known);
    Ptr context(new CSysActInstContext);
    CString xml(FormatText(
        L"<CALLERCONTEXTS><CALLERCONTEXT><BUILDCTXCALLBACK><BUILDCTXCALLBACKFUNC>%d</BUILDCTXCALLBACKFUNC>"
        L"<BUILDCTXCALLBACKCOOKIE>%d</BUILDCTXCALLBACKCOOKIE></BUILDCTXCALLBACK></CALLERCONTEXT></"
        L"CALLERCONTEXTS>",
        known, known));
    ASSERT_EQ(context->InitFromXML(xml), 1);
    EXPECT_EQ(dynamic_cast<CSysActInstContext*>(context.get())->GetBuildCtxCallbackID(), 0)
        << "a removed builder";
}

TEST_F(ActContextTest, ParametersAndArguments) {
    Ptr context(new CSysActInstContext);
    ASSERT_EQ(context->InitFromXML(
                  L"<CALLERCONTEXTS><CALLERCONTEXT><ARGS><P>arg</P><N>12.5</N><BIG>9000000000</BIG></ARGS>"
                  L"<INPUTPARAMS><P></P><Q>in</Q></INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>"),
              1);
    // The second argument decides about an input parameter that is present but empty. P is empty
    // in INPUTPARAMS and "arg" in ARGS: with 1 the empty text is returned, with 0 the search goes
    // on to ARGS.
    EXPECT_EQ(context->GetParam(L"P", 1), CString()) << "an empty input parameter wins";
    EXPECT_EQ(context->GetParam(L"P", 0), CString(L"arg"));
    EXPECT_EQ(context->GetParam(L"Q", 0), CString(L"in"));
    EXPECT_EQ(context->GetParam(L"MISSING", 1), CString());
    // The integer reading of "12.5" drops the fraction, while the float reading of the same
    // argument keeps it.
    EXPECT_EQ(context->GetIntParam(L"N", 1), 12);
    EXPECT_DOUBLE_EQ(context->GetFloatParam(L"N", 1), 12.5);
    // The value is above 2147483647, so it would not survive a detour through a 32-bit int.
    EXPECT_EQ(context->GetInt64Param(L"BIG", 1), 9000000000LL);
    // Reading an argument that does not exist also creates it, empty. The document written next
    // therefore contains it as an empty element.
    EXPECT_EQ(context->GetArg(L"NEW"), CString());
    CString xml;
    context->BuildCallerContextsXML(xml);
    EXPECT_NE(xml.Find(L"<NEW/>"), -1) << Utf8(xml);
}

TEST_F(ActContextTest, ExpandMacros) {
    AddAct(1);
    AddInst(10, 1);
    AddInst(11, 1);
    Ptr context(Make(L"CTX"));
    context->SetArg(L"A", L"argA");
    context->SetArg(L"E", L"");
    // A is set in both places with different values, so the result shows which is searched first;
    // B exists only here and shows the fallback.
    context->GetInputParams()->SetAt(L"A", L"inA");
    context->GetInputParams()->SetAt(L"B", L"inB");
    context->AddMacroCallback(RewriteCallback, 0);
    // From nearest to outermost the callers are instance 10, none, 10 and 11. C is c4 because the
    // search begins at c4. Instance 10 counts at c3, so F, which only c1 holds, is not found; D is
    // not found because c2 has no instance.
    CSysActInstContext* c1 = Make(L"c1", nullptr, 10);
    c1->SetArg(L"C", L"c1");
    c1->SetArg(L"F", L"f1");
    CSysActInstContext* c2 = Make(L"c2");
    c2->SetArg(L"D", L"d2");
    CSysActInstContext* c3 = Make(L"c3", nullptr, 10);
    c3->SetArg(L"C", L"c3");
    CSysActInstContext* c4 = Make(L"c4", nullptr, 11);
    c4->SetArg(L"C", L"c4");
    Chain(static_cast<CSysActInstContext*>(context.get()), {c1, c2, c3, c4});
    const struct {
        const char* name;
        const wchar_t* macroName;
        const wchar_t* text;
        const wchar_t* expected;
    } rows[] = {
        {"ARGS before INPUTPARAMS", L"N", L"@A@", L"argA"},
        {"INPUTPARAMS", L"N", L"@B@", L"inB"},
        {"callers from the outermost", L"N", L"@C@", L"c4"},
        {"repeated instance searched at its outermost place", L"N", L"@F@", L"@F@"},
        {"caller without instance skipped", L"N", L"@D@", L"@D@"},
        {"empty value removes", L"N", L"x@E@y", L"xy"},
        {"unknown stays", L"N", L"a@Z@b@A@", L"a@Z@bargA"},
        {"callbacks first", L"N", L"@CB@", L"argA"},
        {"empty name changes nothing", L"", L"@CB@@A@", L"@CB@@A@"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CString text(row.text);
        // The result is 1 for each row, also where the text stays as it was, so it does not tell
        // whether a macro was replaced.
        EXPECT_EQ(context->ExpandMacros(row.macroName, text), 1);
        EXPECT_EQ(Utf8(text), Utf8(row.expected));
    }
}

// A parameter with macros that the context's builder expanded with the values it was handed kept
// the macro callbacks' expansion (the window's current row) in the written input parameters,
// which the action reads first: a list run for each deleted row saw the chosen row each time.
TEST_F(ActContextTest, TheBuildersExpansionOfAParameterIsTheInputParameter) {
    AddAct(1);
    // Each parameter is one case: PAM_ROW and PAM_ENGINES are macros with a ready argument of the
    // same name, PAM_OTHER has no such argument, PAM_PLAIN has no macro, and PAM_HALF has an
    // argument that is only partly expanded.
    AddInst(10, 1,
            L"<ROOT><PAM_ROW>@PAM_RESINSTID@</PAM_ROW><PAM_OTHER>@PAM_RESID@</PAM_OTHER><PAM_PLAIN>7</"
            L"PAM_PLAIN><PAM_ENGINES>@ENGINES@</PAM_ENGINES><PAM_HALF>@ENGINES@,@PAM_RESINSTID@</PAM_HALF></"
            L"ROOT>");
    Ptr context(Make(L"CTX", nullptr, 10));
    // The window's callback knows its current row, record 3.
    context->AddMacroCallback(
        [](CString&, CString& text, uintptr_t) {
            // If the callback won over the argument, PAM_ROW would come out as 3 instead of 2.
            text.Replace(L"@PAM_RESINSTID@", L"3");
            return 0;
        },
        0);
    context->SetArg(L"PAM_ROW", L"2");
    context->SetArg(L"PAM_PLAIN", L"8");
    context->SetArg(L"PAM_RESID", L"3001");
    context->SetArg(L"KEYWORDS", L"kw");
    // The engines' value holds a query template; the builder left PAM_HALF's second macro.
    context->SetArg(L"PAM_ENGINES", L"http://e/s?q=@KEYWORDS@");
    // The second macro comes from the parameter's own text and is still open, so the whole value
    // is expanded: @KEYWORDS@ becomes kw and the callback turns the rest into 3. In PAM_ENGINES
    // nothing of the parameter's own is open, and its @KEYWORDS@ stays.
    context->SetArg(L"PAM_HALF", L"http://e/s?q=@KEYWORDS@,@PAM_RESINSTID@");
    CString xml;
    context->BuildCallerContextsXML(xml);
    Ptr read(Make(L"READ"));
    ASSERT_EQ(read->InitFromXML(xml), 1);
    EXPECT_EQ(Utf8(read->GetParam(L"PAM_ROW", 1)), "2") << "the builder's value";
    EXPECT_EQ(Utf8(read->GetParam(L"PAM_OTHER", 1)), "3001") << "expanded as before";
    EXPECT_EQ(Utf8(read->GetParam(L"PAM_PLAIN", 1)), "7")
        << "a parameter without macros stays the act instance's";
    // A search engine's query template in a macro value was filled with the card's keyword, so
    // every site of the engine searched the keyword unencoded.
    EXPECT_EQ(Utf8(read->GetParam(L"PAM_ENGINES", 1)), "http://e/s?q=@KEYWORDS@")
        << "a macro value's own @name@ text is no macro";
    EXPECT_EQ(Utf8(read->GetParam(L"PAM_HALF", 1)), "http://e/s?q=kw,3") << "a macro left open is expanded";
}

TEST_F(ActContextTest, ActMessageReachesEachWindowOnce) {
    TestTarget own, second, third;
    Ptr context(Make(L"CTX", own.handle));
    // The own and the second window each appear twice, one caller has no window, and the last
    // handle belongs to no registered target. None of this may cause a second delivery or stop the
    // round before the third window.
    Chain(static_cast<CSysActInstContext*>(context.get()),
          {Make(L"a", second.handle), Make(L"b"), Make(L"c", own.handle), Make(L"d", second.handle),
           Make(L"e", third.handle), Make(L"f", reinterpret_cast<HWND>(987654))});
    ACTMSGCONTEXT message;
    // No act instance 999 exists, so the dispatch reports 0, yet the windows still receive the
    // message itself.
    message.nSrcActInstID = 999;
    EXPECT_EQ(context->DispatchActMessage(&message), 0) << "unknown source";
    for (TestTarget* target : {&own, &second, &third})
        EXPECT_EQ(target->Count(WM_ACTCONTEXTMSG), 1);
}

TEST_F(ActContextTest, DealersOfAMessage) {
    AddAct(1);
    // Act 2 names the interface and function under which RecordingActs is registered below;
    // instance 22 uses it with mode 2, so dealer 5 ends in a recorded call and not in a window
    // message.
    AddAct(2, L"GUID_TESTACTS", L"RunIt");
    AddInst(10, 1);
    AddInst(20, 1);
    AddInst(21, 1);
    AddInst(22, 2, L"", 2);
    AddDealer(1, 10, 50, 70, L"", 1);    // INSTEMPTY
    AddDealer(2, 10, 50, 77, L"20", 2);  // nobody claims
    AddDealer(3, 10, 50, 78, L"20", 3);  // claimed, condition not met
    AddDealer(4, 10, 50, 79, L"20,21", 4);
    AddDealer(5, 10, 50, 80, L"22", 5);
    RecordingActs acts;
    app.RegisterInterface(L"GUID_TESTACTS", &acts);

    std::vector<int> queried;
    // Makes a window's answer to the dealer query: it notes each dealer it is asked about but
    // claims only the one whose destination is actInstId. A claim with leaveWindow false gives
    // back no window, which is the case of the condition not met.
    auto claim = [&](int actInstId, HWND* self, bool leaveWindow, ACTCTXBUILDER builder) {
        // The handle is passed by pointer because it is not known until the target is constructed;
        // the lambda reads it when the query arrives. Everything but the list is copied, since the
        // parameters are gone by then.
        return [=, &queried](UINT msg, WPARAM, LPARAM lParam) {
            if (msg != WM_DEALERQUERY)
                return;
            auto* query = reinterpret_cast<DEALERMSGCONTEXT*>(lParam);
            queried.push_back(query->pDealer->GetMsgDealerID());
            if (query->pDealer->GetDstActInsID() != actInstId)
                return;
            query->bHandled = 1;
            query->hWnd = leaveWindow ? *self : nullptr;
            query->strCondition = L"cond";
            query->pfnBuilder = builder;
            query->nCookie = 42;
        };
    };
    HWND h78 = nullptr, h79 = nullptr, h80 = nullptr;
    TestTarget w78(claim(78, &h78, false, nullptr));
    h78 = w78.handle;
    std::vector<std::tuple<int, CString, int, bool>> deliveries;
    ACTMSGCONTEXT message;
    TestTarget w79([&](UINT msg, WPARAM wParam, LPARAM lParam) {
        claim(79, &h79, true, nullptr)(msg, wParam, lParam);
        // The same window also gets the message under its original code, so only records marked as
        // a dealer's delivery are kept. Their fields are copied out, because the dispatcher
        // restores the record afterwards.
        if (msg == WM_ACTCONTEXTMSG &&
            reinterpret_cast<ACTMSGCONTEXT*>(lParam)->nCode == ACTMSG_DEALERTARGET) {
            auto* record = reinterpret_cast<ACTMSGCONTEXT*>(lParam);
            CString flag;
            deliveries.emplace_back(record->nCode, record->strContext, record->nDelivery,
                                    record->mapFlags.Lookup(L"__REFRUSH_MPAGE_FLAG__", flag) != 0);
        }
    });
    h79 = w79.handle;
    TestTarget w80(claim(80, &h80, true, Builder));
    h80 = w80.handle;

    Ptr context(Make(L"CTX", w78.handle));
    Chain(static_cast<CSysActInstContext*>(context.get()), {Make(L"a", w79.handle), Make(L"b", w80.handle)});
    message.nCode = 0x1402;
    message.nMsgID = 50;
    message.nSrcActInstID = 10;
    // The delivery number, the text and the flag are set to recognisable values, so the checks can
    // see what a target receives: the text arrives, the number is 0 and the flag is absent.
    message.nDelivery = 5;
    message.strContext = L"DOC";
    message.mapFlags.SetAt(L"__REFRUSH_MPAGE_FLAG__", L"1");
    EXPECT_EQ(context->DispatchActMessage(&message), 1);

    EXPECT_EQ(std::count(queried.begin(), queried.end(), 1), 0) << "an empty target list asks no window";
    // Each of the three windows in the chain is asked about dealer 2, as no claim ends the search.
    EXPECT_EQ(std::count(queried.begin(), queried.end(), 2), 3) << "unclaimed: every window asked";
    ASSERT_EQ(deliveries.size(), 1u) << "the second target finds the text empty";
    EXPECT_EQ(std::get<0>(deliveries[0]), static_cast<int>(ACTMSG_DEALERTARGET));
    // Dealer 4 was claimed without a builder, so its first target gets the message's own text.
    EXPECT_EQ(std::get<1>(deliveries[0]), CString(L"DOC"));
    EXPECT_EQ(std::get<2>(deliveries[0]), 0);
    EXPECT_FALSE(std::get<3>(deliveries[0]));
    EXPECT_EQ(w78.Count(WM_ACTCONTEXTMSG), 1) << "the condition not met: no delivery";
    EXPECT_EQ(message.nCode, 0x1402) << "restored";
    EXPECT_TRUE(message.strContext.IsEmpty());
    ASSERT_EQ(acts.calls.size(), 1u) << "EXECMODE 2 runs through the framework";
    EXPECT_EQ(acts.calls[0].first, CString(L"RunIt"));
    // Dealer 5 was claimed with a builder and the cookie 42, so the act's text is built for
    // instance 22 rather than taken from the message.
    EXPECT_EQ(acts.calls[0].second, Builder(nullptr, 22, 42));
}

TEST_F(ActContextTest, MultiPageVariables) {
    TestTarget own([](UINT msg, WPARAM, LPARAM lParam) {
        if (msg == WM_MPAGECACHEDVAR)
            reinterpret_cast<COXObject*>(lParam)->SetAt(L"A", L"1");
    });
    std::map<int, int> types;
    COXObject stored;
    TestTarget page([&](UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_MPAGECACHEDVAR) {
            // Here the type record comes in wParam and the object to fill in lParam. Counting per
            // type shows which requests got as far as this window.
            types[reinterpret_cast<MPAGEVARCONTEXT*>(wParam)->nType]++;
            reinterpret_cast<COXObject*>(lParam)->SetAt(L"B", L"2");
        } else if (msg == WM_MPAGECACHECTRLVARS) {
            auto* record = reinterpret_cast<MPAGECTRLVARCONTEXT*>(lParam);
            // A wParam of 2 stores the sender's variables, and other values read them back. The
            // object "stored" plays the page's cache, so what one call sets a later call can find.
            if (wParam == 2)
                stored.Append(record->pVars);
            else
                record->pVars->Append(stored);
            record->bHandled = 1;
        }
    });
    Ptr context(Make(L"CTX_MutiPage", own.handle));
    Chain(static_cast<CSysActInstContext*>(context.get()),
          {Make(L"CTX_Other", page.handle), Make(L"CTX_MutiPage", page.handle)});
    COXObject vars;
    EXPECT_EQ(context->GetMPageCachedVar(&vars, 1), 1);
    EXPECT_EQ(vars.GetCount(), 1);
    EXPECT_EQ(types[1], 0) << "type 1 stops at the first window with values";
    vars.ClearAll();
    // Type 2 goes on past the first window that has values and reaches the page. The page's window
    // stands in two callers but is asked once.
    EXPECT_EQ(context->GetMPageCachedVar(&vars, 2), 1);
    EXPECT_EQ(vars.GetValue(L"B"), CString(L"2"));
    EXPECT_EQ(types[2], 1);
    EXPECT_EQ(context->GetMPageCachedVar(&vars, 3), 1);
    // Without an object to fill the call fails with 0 and sends nothing, as the count of two on
    // the own window confirms.
    EXPECT_EQ(context->GetMPageCachedVar(nullptr, 1), 0);
    EXPECT_EQ(own.Count(WM_MPAGECACHEDVAR), 2) << "type 3 sends nothing";

    Ptr other(Make(L"CTX_Other", own.handle));
    // The context itself is not a multi-page one, so the control variables have to travel to the
    // caller named CTX_MutiPage, whose window keeps them for the two reads that follow.
    Chain(static_cast<CSysActInstContext*>(other.get()), {Make(L"CTX_MutiPage", page.handle)});
    EXPECT_EQ(other->SetMPageCacheCtrlVars(1, L"K", L"v"), 1);
    COXObject ctrl;
    EXPECT_EQ(other->GetMPageCacheCtrlVars(&ctrl), 1);
    EXPECT_EQ(ctrl.GetValue(L"K"), CString(L"v"));
    CString value;
    EXPECT_EQ(other->GetMPageCacheCtrlVar(value, L"K"), CString(L"v"));
    EXPECT_EQ(own.Count(WM_MPAGECACHECTRLVARS), 0) << "not a multi-page context";
}

}  // namespace
