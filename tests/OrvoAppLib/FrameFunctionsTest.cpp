/*
 * Drives the main frame handler through its named functions, act chains, context building and
 * window messages, with a view and an act service that record what they are asked. A test sets
 * parameters, context values or act answers, calls the frame, and compares the view's calls and
 * boxes and the acts that ran. The recordings pile up over calls, so the loops over rows clear
 * what they compare before each run. The log-off test swaps in an application that can report work
 * going on.
 */
#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "common/AppLogCapture.h"

namespace {

class FrameFunctionsTest : public FrameFixture {};

TEST_F(FrameFunctionsTest, NamesAreFoundInAnyCase) {
    // Both functions answer with the empty string, so the view's calls are the proof that each
    // name was found.
    EXPECT_EQ(frame->ActInvoke(L"showmainframe", L""), L"");
    EXPECT_EQ(frame->ActInvoke(L"HIDEMAINFRAME", L""), L"");
    EXPECT_EQ(view.calls, (std::vector<CString>{L"show 1", L"show 0"}));

    // An unknown name answers with the empty string too; the one line in the log is what tells it
    // from a function that ran.
    AppLogCapture log(1);
    EXPECT_EQ(frame->ActInvoke(L"NoSuchFunction", L""), L"");
    auto lines = log.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"ERROR\tCannot find function name:NoSuchFunction");
}

TEST_F(FrameFunctionsTest, ActsReachTheFrameByItsRegisteredName) {
    // The act instance's parameters reach the function as the arguments of its context.
    ISysActInst& inst = AddActInst(20);
    // The act's interface is the frame itself, so the chain comes back into the frame's own
    // function and does not reach the recording service.
    acts[20]->SetProp(L"InterfaceName", L"GUID_MAINFRAMEWND");
    acts[20]->SetProp(L"FunName", L"CallSetStatusBarPaneTooltips");
    AddParams(inst, Bag({{L"PAM_STATUSBARPANEID", L"101"}, {L"PAM_STATUSBARPANETIPS", L"@TIP@"}}));
    frame->GetContextValues().SetAt(L"TIP", L"from the frame");
    // The view maps pane id 101 to index 4 and is then called with the index, hence "tip 4" below.
    view.panes[101] = 4;
    EXPECT_EQ(frame->HanlderActInstIDs(L"20", nullptr), 1);
    EXPECT_EQ(view.calls, std::vector<CString>{L"tip 4 from the frame"});
}

// Each row runs a list of act ids and checks the result, the acts that ran and the frame's own
// box. For "12,0,13", a false PAM_RESULT from act 12 gives 0 and keeps act 13 from running,
// without a box. An error answer stops the chain in the same way but is shown, unless the act has
// already said it.
TEST_F(FrameFunctionsTest, ChainsStopAtAFalseResultOrAnError) {
    struct Row {
        const char* name;
        const wchar_t* ids;
        CString answer12;
        int result;
        std::vector<CString> ran;
        const wchar_t* errorBox;  // null: none
        unsigned int actBox = 0;  // the style of a box act 12 shows itself; 0: none
        // The default is the same text as the refused error, so in the rows that keep it only the
        // style decides whether the frame stays silent; the last row keeps the error style and
        // changes the text.
        const wchar_t* actBoxText = L"refused";
    } rows[] = {
        {"every id runs, 0 skipped", L"12,0,13", L"", 1, {L"Act12", L"Act13"}, nullptr},
        {"false PAM_RESULT stops",
         L"12,0,13",
         L"<ROOT><PAM_RESULT>0</PAM_RESULT></ROOT>",
         0,
         {L"Act12"},
         nullptr},
        {"true PAM_RESULT goes on",
         L"12,13",
         L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>",
         1,
         {L"Act12", L"Act13"},
         nullptr},
        {"error answer shown as it is",
         L"12,13",
         COXXMLReturnError(5, L"100% broken %s").GetDoc(),
         0,
         {L"Act12"},
         L"100% broken %s"},
        {"missing instance skipped", L"99,13", L"", 1, {L"Act13"}, nullptr},
        {"empty list", L"", L"", 0, {}, nullptr},
        // The act's own error box said it already; the frame's would say it twice.
        {"error the act said in its own box not said again",
         L"12,13",
         COXXMLReturnError(0, L"refused").GetDoc(),
         0,
         {L"Act12"},
         nullptr,
         MB_OK | MB_ICONERROR},
        // A question or a note of the act does not say its failure.
        {"error after the act's question shown",
         L"12,13",
         COXXMLReturnError(0, L"refused").GetDoc(),
         0,
         {L"Act12"},
         L"refused",
         MB_YESNO | MB_ICONQUESTION},
        // An error box about something else (an input check, a timer's chain under the act's
        // dialog) does not say the act's failure.
        {"error after the act's box about something else shown",
         L"12,13",
         COXXMLReturnError(0, L"refused").GetDoc(),
         0,
         {L"Act12"},
         L"refused",
         MB_OK | MB_ICONERROR,
         L"请输入采集该站点的入口地址"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Act 12 is added again in each row to take that row's answer. Act 99 is never added,
        // which makes it the missing instance.
        AddActInst(12, row.answer12.GetString());
        AddActInst(13);
        // An action left from an earlier row would show its box in this one.
        service.actions.clear();
        // The act's box goes through the application's GUI host and not through the view, so
        // view.boxes holds just what the frame shows itself.
        if (row.actBox)
            service.actions[L"Act12"] = [this, style = row.actBox, text = row.actBoxText] {
                app->GetGuiHost()->MessageBox(nullptr, text, L"act", style);
            };
        // This drops the calls recorded for the row before. It runs after the action is set, so
        // the rows with an act box rely on it keeping the actions.
        service.Clear();
        view.boxes.clear();
        // An id without an instance does not spoil the result of 1, but an empty list gives 0
        // although nothing failed.
        EXPECT_EQ(frame->HanlderActInstIDs(row.ids, nullptr), row.result);
        EXPECT_EQ(service.Functions(), row.ran);
        if (row.errorBox) {
            ASSERT_EQ(view.boxes.size(), 1u);
            EXPECT_EQ(view.boxes[0].kind, IOXFrameView::kErrorBox);
            // "100% broken %s" has to arrive unchanged, so an error text must not be used as a
            // format string on its way to the box.
            EXPECT_EQ(view.boxes[0].text, row.errorBox);
        } else {
            EXPECT_TRUE(view.boxes.empty());
        }
    }
}

TEST_F(FrameFunctionsTest, ContextValuesWinOverArgumentsWhichWinOverParameters) {
    ISysActInst& inst = AddActInst(12);
    // A is given in all three places to show which one wins. K holds one macro for each place a
    // name can be found in, and two names that are found nowhere.
    AddParams(inst, Bag({{L"A", L"instance"}, {L"K", L"@Z@|@Q@|@RUNTIME.R@|@RUNTIME.NONE@|@NOWHERE@|@P@"}}));
    app->SetAppRunTimeParam(L"R", L"run");
    app->SetAppRunTimeParam(L"P", L"plain");
    frame->GetContextValues().SetAt(L"A", L"context");
    frame->GetContextValues().SetAt(L"Q", L"contextQ");
    // Q is in the arguments and in the context values, and the two orders differ: ARG_Q becomes
    // contextQ, while @Q@ inside K becomes argQ.
    COXObject args = Bag({{L"A", L"args"}, {L"B", L"b"}, {L"Z", L"argZ"}, {L"Q", L"argQ"}});

    COXObject doc = ContextBag(frame->BuildCurrentContext(&args, &inst));
    EXPECT_EQ(doc.GetValue(L"CTX"), L"CTX_MDIMainFrame");
    EXPECT_EQ(doc.GetValue(L"TOP"), L"9");
    EXPECT_EQ(doc.GetValue(L"CUR"), L"9");
    // Arguments, context values and instance parameters get the prefix ARG_ in the built context;
    // the frame's own CTX, TOP and CUR stand without it.
    EXPECT_EQ(doc.GetValue(L"ARG_A"), L"context");
    EXPECT_EQ(doc.GetValue(L"ARG_B"), L"b");
    EXPECT_EQ(doc.GetValue(L"ARG_Q"), L"contextQ");
    // In a parameter's macros the arguments come first, then the context values, then the
    // run-time parameters; a name found nowhere stays.
    EXPECT_EQ(doc.GetValue(L"ARG_K"), L"argZ|argQ|run||@NOWHERE@|plain");

    CString text = L"@Q@ and @R@";
    CString name = L"K";
    // The last parameter is the frame's address as an integer. With 0 there is no frame to look
    // names up in, so the call returns 0 and leaves the text alone.
    EXPECT_EQ(COXMainFrameHandler::CalculateChildAnayFun(name, text, 0), 0);
    EXPECT_EQ(text, L"@Q@ and @R@");
    EXPECT_EQ(
        COXMainFrameHandler::CalculateChildAnayFun(name, text, reinterpret_cast<uintptr_t>(frame.get())), 1);
    // No arguments take part here, so @Q@ falls to the context value, where K above got argQ.
    EXPECT_EQ(text, L"contextQ and run");
    // Without a frame the context callback answers with the empty string instead of a document.
    EXPECT_EQ(COXMainFrameHandler::BuildCurrentContextCallBack(&args, 12, 0), L"");
    EXPECT_NE(
        COXMainFrameHandler::BuildCurrentContextCallBack(&args, 12, reinterpret_cast<uintptr_t>(frame.get())),
        L"");
}

TEST_F(FrameFunctionsTest, PresetContextValuesReachLaterContexts) {
    ISysActInst& inst = AddActInst(12);
    // The preset values are read from the arguments first.
    Call(L"CallSetMDIFrameContextValue",
         Bag({{L"PAM_SETCTXVALMETHOD", L"0"}, {L"PAM_PRESETVALUES", L"<A>input</A>"}}),
         Bag({{L"PAM_PRESETVALUES", L"<A>1</A><B>x</B>"}}));
    // The value is 1 and not "input": the second bag of the call carries the arguments, and they
    // beat the first.
    EXPECT_EQ(frame->GetContextValues().GetValue(L"A"), L"1");
    EXPECT_EQ(frame->GetContextValues().GetValue(L"B"), L"x");
    // A preset value is an ordinary context value afterwards, so it wins over an argument of the
    // same name.
    COXObject args = Bag({{L"A", L"other"}});
    COXObject doc = ContextBag(frame->BuildCurrentContext(&args, &inst));
    EXPECT_EQ(doc.GetValue(L"ARG_A"), L"1");
    EXPECT_EQ(doc.GetValue(L"ARG_B"), L"x");

    // A document that does not load changes nothing.
    EXPECT_EQ(frame->ActInvoke(L"CallSetMDIFrameContextValue", L"<ROOT><IN_PAM_PRESETVALUES>"), L"");
    // A and B from the first call are still there and nothing was added by the broken document.
    EXPECT_EQ(frame->GetContextValues().GetCount(), 2);
}

TEST_F(FrameFunctionsTest, UserParametersWithAndWithoutEvaluation) {
    app->SetAppUserParam(L"U", L"5");
    // Without PAM_NEEDCALCPARAMVAL the text is stored once its macros are replaced: @U@-x becomes
    // 5-x and is not calculated. An unknown name becomes empty here, whereas in a context
    // @NOWHERE@ stays.
    Call(L"CallSetAppUserParam", Bag({{L"PAM_APPUSERPARAMS", L"<P1>@U@-x</P1><P2>@MISSING@</P2>"}}));
    EXPECT_EQ(app->GetAppUserParam(L"P1", L"?"), L"5-x");
    EXPECT_EQ(app->GetAppUserParam(L"P2", L"?"), L"");
    // The macro is replaced first and the result is then calculated: @U@*2+1 becomes 5*2+1, which
    // is 11.
    Call(L"CallSetAppUserParam",
         Bag({{L"PAM_APPUSERPARAMS", L"<P3>@U@*2+1</P3>"}, {L"PAM_NEEDCALCPARAMVAL", L"1"}}));
    EXPECT_EQ(app->GetAppUserParam(L"P3", L"?"), L"11");
    // A user parameter set this way can be read as a run-time parameter as well.
    EXPECT_EQ(app->GetAppRunTimeParam(L"P3"), L"11");

    // Values an act's macros filled (the parameter card's row) are taken as written: an address
    // with an account lost the text between its two "@".
    Call(L"CallSetAppUserParam", Bag({{L"PAM_APPUSERPARAMS", L"<P4>http://ed@corp:pa/ss@host/@U@</P4>"},
                                      {L"PAM_VALUESASWRITTEN", L"1"}}));
    // U is still 5, yet the @U@ at the end is kept too.
    EXPECT_EQ(app->GetAppUserParam(L"P4", L"?"), L"http://ed@corp:pa/ss@host/@U@");
}

// A "no" is answered with a document whose PAM_RESULT is 0, the same answer that stops a chain of
// acts, so a question placed before an act can keep it from running.
TEST_F(FrameFunctionsTest, QuestionBoxAnswersARefusalForNo) {
    struct Row {
        const char* name;
        const wchar_t* type;
        int answer;
        bool refused;
        int boxes;
    } rows[] = {
        {"question, yes", L"0", 1, false, 1},
        {"question, no", L"0", 0, true, 1},
        {"warning", L"3", 0, false, 1},
        {"unknown type", L"9", 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.boxes.clear();
        // The warning row also holds 0 here but is not refused: the view's answer counts for a
        // question alone.
        view.questionAnswer = row.answer;
        CString answer = Call(L"MessageQuestionBox", Bag({{L"PAM_MESSAGECODE", L"ID_ASK"},
                                                          {L"PAM_MESSAGETEXT", L"Delete 100% of %s?"},
                                                          {L"PAM_MESSAGETYPE", row.type}}));
        COXObject result;
        result.FromXML(answer.GetString());
        EXPECT_EQ(!answer.IsEmpty(), row.refused);
        if (row.refused) {
            EXPECT_EQ(result.GetValue(L"PAM_RESULT"), L"0");
        }
        // An unknown type shows no box and refuses nothing, so a chain would go on past it.
        ASSERT_EQ(static_cast<int>(view.boxes.size()), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(view.boxes[0].text, L"Delete 100% of %s?");
        }
    }
}

TEST_F(FrameFunctionsTest, StatusBarPanes) {
    view.panes[101] = 2;
    frame->GetContextValues().SetAt(L"COUNT", L"3");
    // @COUNT@ comes from the context values. @MAX@ is found nowhere and turns into 0, giving
    // "Users: 3 of 0".
    Call(L"CallSetStatusBarPaneText", Bag({{L"PAM_STATUSBARPANEID", L"101"},
                                           {L"PAM_NEEDREPLACETEXT", L"1"},
                                           {L"PAM_STATUSBARPANETEXT", L"Users: @COUNT@ of @MAX@"}}));
    // The view has no pane 555, so this text leaves no call behind.
    Call(L"CallSetStatusBarPaneText",
         Bag({{L"PAM_STATUSBARPANEID", L"555"}, {L"PAM_STATUSBARPANETEXT", L"lost"}}));
    // Only the switch for the text colour is set, so the view gets 255 for the text and -1 for the
    // background; the 7 is not passed on.
    Call(L"CallSetStatusBarPaneColor", Bag({{L"PAM_STATUSBARPANEID", L"101"},
                                            {L"PAM_USETEXTCOLOR", L"1"},
                                            {L"PAM_TEXTCOLOR", L"255"},
                                            {L"PAM_BKGNDCOLOR", L"7"}}));
    // A step before any start counts from 0.
    auto progress = [&](const wchar_t* action) {
        Call(L"CallSetStatusBarPaneProgress", Bag({{L"PAM_STATUSBARPANEID", L"101"},
                                                   {L"PAM_PROGRESSACTION", action},
                                                   {L"PAM_PROGRESSRANGEMAX", L"10"},
                                                   {L"PAM_DISPLAYTEXT", L"1"}}));
    };
    // Action 2 steps, 0 starts and 1 ends. The first step shows 1, the start sets the count back,
    // and the next two steps show 1 and 2 rather than going on from the first.
    progress(L"2");
    progress(L"0");
    progress(L"2");
    progress(L"2");
    progress(L"1");
    Call(L"CallSetStatusBarPaneTooltips",
         Bag({{L"PAM_STATUSBARPANEID", L"101"}, {L"PAM_STATUSBARPANETIPS", L"tip"}}));
    EXPECT_EQ(view.calls, (std::vector<CString>{L"text 2 Users: 3 of 0", L"colors 2 255,-1", L"step 2 1",
                                                L"start 2 10,1,-1,-1,-1", L"step 2 1", L"step 2 2", L"end 2",
                                                L"tip 2 tip"}));

    // Without a status bar nothing is asked.
    view.calls.clear();
    // Pane 101 is still known to the view, so the missing status bar alone is what stops the step.
    view.statusBar = 0;
    progress(L"2");
    EXPECT_TRUE(view.calls.empty());
}

// Action 3 sets the gauge to a value of a range: it starts the gauge when none shows or the range
// changed, and clamps the value into the range; an empty range leaves the gauge as it shows.
TEST_F(FrameFunctionsTest, ProgressSetShowsAValueOfItsRange) {
    view.panes[101] = 2;
    auto set = [&](const wchar_t* value, const wchar_t* range) {
        Call(L"CallSetStatusBarPaneProgress", Bag({{L"PAM_STATUSBARPANEID", L"101"},
                                                   {L"PAM_PROGRESSACTION", L"3"},
                                                   {L"PAM_PROGRESSPOS", value},
                                                   {L"PAM_PROGRESSRANGEMAX", range}}));
    };
    set(L"4", L"20");
    set(L"5", L"20");
    set(L"7", L"30");
    set(L"40", L"30");
    set(L"0", L"0");
    // The first value starts the gauge at 20 and steps to 4; 5 keeps the range and only steps.
    // Range 30 starts it anew before the 7, then 40 is cut to 30. The last call, with range 0,
    // adds nothing.
    EXPECT_EQ(view.calls, (std::vector<CString>{L"start 2 20,0,-1,-1,-1", L"step 2 4", L"step 2 5",
                                                L"start 2 30,0,-1,-1,-1", L"step 2 7", L"step 2 30"}));
}

// Unlike a chain run through HanlderActInstIDs, the start-up list goes on to act 13 after act 12
// answers with an error, returns 1 and shows no box.
TEST_F(FrameFunctionsTest, StartUpActsGoOnAfterAnErrorAnswer) {
    AddActInst(12, COXXMLReturnError(1, L"failed").GetDoc().GetString());
    AddActInst(13);
    // InitActInstIDs is not set yet, and without a list the call returns 0.
    EXPECT_EQ(frame->DoAfterInitAppActInsts(), 0);
    SetSys(L"InitActInstIDs", L"12,13");
    EXPECT_EQ(frame->DoAfterInitAppActInsts(), 1);
    EXPECT_EQ(service.Functions(), (std::vector<CString>{L"Act12", L"Act13"}));
    EXPECT_TRUE(view.boxes.empty());
}

// The act message: code 0x1402 puts the extra text into the pane at the first reserved value.
TEST_F(FrameFunctionsTest, ActMessageSetsAPaneText) {
    ACTMSGCONTEXT record;
    record.nCode = 0x1402;
    // This is already the pane's index: no pane id is registered with the view, and the text still
    // goes to 2.
    record.nReserved1 = 2;
    record.strExtra = L"ready";
    EXPECT_EQ(frame->HandleFrameMessage(0x140C, 0, reinterpret_cast<LPARAM>(&record)), 0);
    // The message stays 0x140C and only the record's code changes. Both calls return 0, so the
    // view's calls are what shows that this one did nothing.
    record.nCode = 0x1403;
    record.strExtra = L"ignored";
    EXPECT_EQ(frame->HandleFrameMessage(0x140C, 0, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(view.calls, (std::vector<CString>{L"text 2 ready"}));
}

TEST_F(FrameFunctionsTest, FrameMessages) {
    AddActInst(12);
    AddActInst(13);
    SetSys(L"InitActInstIDs", L"12");
    SetSys(L"ClickActInsIDs", L"13");
    // 0x1401 runs the acts of InitActInstIDs and 0x047B those of ClickActInsIDs, which gives the
    // order Act12, Act13 checked below.
    EXPECT_EQ(frame->HandleFrameMessage(0x1401, 0, 0), 1);
    EXPECT_EQ(frame->GetTimerScheduler().GetTimerInterval(1001), 5000);
    EXPECT_EQ(frame->HandleFrameMessage(0x047B, 0, 0), 1);
    // This message is handed to the view, and the view's 77 comes back as the result. The view
    // records the number in decimal: 0x1500 is 5376.
    EXPECT_EQ(frame->HandleFrameMessage(0x1500, 1, 2), 77);
    // The act message carries a pointer to its record; a null one is passed over with 0.
    EXPECT_EQ(frame->HandleFrameMessage(0x140C, 0, 0), 0);
    // Not every unhandled number is handed on: this one gives 0, and the calls below hold a single
    // forward.
    EXPECT_EQ(frame->HandleFrameMessage(0x2400, 0, 0), 0);
    // Null payloads are skipped.
    EXPECT_EQ(frame->HandleFrameMessage(0x1403, 0, 0), 1);
    EXPECT_EQ(frame->HandleFrameMessage(0x1406, 0, 0), 1);
    EXPECT_EQ(view.calls, (std::vector<CString>{L"tab 0", L"show 2", L"show 1", L"forward 5376"}));
    EXPECT_EQ(service.Functions(), (std::vector<CString>{L"Act12", L"Act13"}));
    EXPECT_TRUE(view.popups.empty());

    // A detached frame passes nothing on.
    COXMainFrameHandler detached(nullptr, &view);
    // The view is there, but without an application the message that gave 77 above is not
    // forwarded and gives 0.
    EXPECT_EQ(detached.HandleFrameMessage(0x1500, 1, 2), 0);
}

TEST_F(FrameFunctionsTest, QuitAsksWhenConfigured) {
    SetSys(L"NEEDEXITTIP", L"1");
    SetSys(L"EXITTIPMSG", L"Quit %s now?");
    // A "no" leaves the frame open, and the function still answers with the empty string, unlike
    // MessageQuestionBox, which reports the refusal.
    view.questionAnswer = 0;
    EXPECT_EQ(frame->ActInvoke(L"QuitMainApp", L""), L"");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, L"Quit %s now?");
    EXPECT_TRUE(view.calls.empty());
    view.questionAnswer = 1;
    frame->ActInvoke(L"QuitMainApp", L"");
    EXPECT_EQ(view.calls, std::vector<CString>{L"close 0"});
}

// An application with work going on when note is not empty.
class WorkingApp : public COXAppBase {
public:
    CString GetExitWorkNote() override { return note; }
    // Each row of the log-off test sets this; an empty note means the log-off goes ahead without a
    // question.
    CString note;
};

class LogoffTest : public FrameFixture {
protected:
    std::unique_ptr<COXAppBase> MakeApp() override { return std::make_unique<WorkingApp>(); }
    // The cast holds because MakeApp above creates the fixture's application as a WorkingApp.
    WorkingApp& App() { return static_cast<WorkingApp&>(*app); }
};

// 注销 logged out and left the window made for the old user's rights with nothing to log on
// again: the log-off closes the frame for a start that asks who logs on. It logs out nothing
// itself: the exit does, once the work's threads, which read the logged-on user, have ended. A
// "no" to work going on keeps everything.
TEST_F(LogoffTest, ClosesTheFrameForAStartThatAsksTheLogon) {
    const struct {
        const char* name;
        const wchar_t* note;
        int answer;
        std::vector<int> boxKinds;
        bool closed;
    } rows[] = {
        {"no to the run going on", L"a run goes on", 0, {IOXFrameView::kQuestionBox}, false},
        {"yes to the run going on", L"a run goes on", 1, {IOXFrameView::kQuestionBox}, true},
        {"no work going on", L"", 0, {}, true},
    };
    // The act exists and is named in PAM_LOGOUTACTINSIDS, so the empty list of functions below
    // shows that the log-off did not run it, and not that there was nothing to run.
    AddActInst(12, L"");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        App().note = row.note;
        view.questionAnswer = row.answer;
        service.Clear();
        view.boxes.clear();
        view.calls.clear();
        EXPECT_EQ(Call(L"LogoffMainApp", Bag({{L"PAM_LOGOUTACTINSIDS", L"12"}})), L"");
        EXPECT_TRUE(service.Functions().empty());
        std::vector<int> kinds;
        for (const auto& box : view.boxes)
            kinds.push_back(box.kind);
        EXPECT_EQ(kinds, row.boxKinds);
        EXPECT_EQ(view.calls, row.closed ? std::vector<CString>{L"close 0"} : std::vector<CString>{});
        // Both requests are read through static functions and the loop does not reset them, so the
        // row that expects false has to stay ahead of the rows that make the request.
        EXPECT_EQ(COXAppBase::IsLogonAgainRequested(), row.closed);
        EXPECT_EQ(COXAppBase::IsRestartRequested(), row.closed);
    }
}

}  // namespace
