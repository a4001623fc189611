// The multi-page windows' handler over the record list tests' SQLite world: the dealer query's
// search order and condition, the tabbed view's actions on its tabs, the options page's action, the
// values a tool bar's act instances take from the window's record list.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/pages/MPageHandler.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "common/FakeTemplateMetadata.h"

namespace {

using MultTabPage::CMPageHandler;

// Tabs that record what the actions asked.
class RecordingTabs : public MultTabPage::IMPageTabs {
public:
    bool ActivateTabPage(int tabPageId) override {
        activated = tabPageId;
        return true;
    }
    void ShowTab(int index, bool show) override { shown = {index, show}; }
    void SetTabLabel(int index, const CString& text) override { label = {index, text}; }
    bool SetStatusBarPaneText(int indicatorId, const CString& text) override {
        pane = {indicatorId, text};
        return true;
    }
    int activated = 0;
    // Index -1 is used by no action in the tests, so a record that was not written stands out.
    std::pair<int, bool> shown{-1, false};
    std::pair<int, CString> label{-1, CString()};
    std::pair<int, CString> pane{-1, CString()};
};

// Fixture for a window whose own act instance is 201, with the cached variables A = 1 and B = x.
// Act instance 502 is a second one that a dealer can point to.
class MultiPageHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        AddActInst(201, 1,
                   "<MPAGEID>1</MPAGEID><PAM_MUTIPAGE_CACHEVAR><A>1</A><B>x</B></PAM_MUTIPAGE_CACHEVAR>");
        AddActInst(502, 1);
        ASSERT_EQ(Start(), 1);
        // Init reads the cached variables from the parameters of act instance 201, so the world
        // must be started and hold that instance first.
        ASSERT_EQ(handler.Init(ContextOf(201)), 1);
    }
    // Makes a distinct handle from a small number. There is no window behind it; the tests only
    // compare such handles.
    HWND Window(int id) { return reinterpret_cast<HWND>(static_cast<intptr_t>(id)); }

    CMPageHandler handler{L"CTX_MPageTabedView", L"MPAGETABVIEW-%d"};
};

TEST_F(MultiPageHandlerTest, DealerSearchOrderAndCondition) {
    EXPECT_EQ(handler.GetRouter().GetCachedVars().GetValue(L"B"), L"x");
    // Act instance 502 appears in two cells, so the expected Window(12) shows that the first match
    // in list order is taken.
    const std::vector<CMPageHandler::DealerCandidate> candidates = {
        {501, Window(11)}, {502, Window(12)}, {502, Window(13)}};
    // Conditions are tested after their macros are filled in. "@A@ = 1" becomes 1 = 1 and holds.
    // The failing one becomes 'x' = 'y' AND 2 = 2, where the last 2 is the tab index passed to
    // AnswerDealer. That query still counts as handled, but it has no window and keeps the
    // filled-in text.
    struct Case {
        const char* name;
        int destination;
        int messageId;
        const wchar_t* condition;
        bool handled;
        HWND window;
        const wchar_t* failed;
    } cases[] = {
        {"the first cell of the destination", 502, 7, L"@A@ = 1", true, Window(12), L""},
        {"the window's own act instance first", 201, 7, L"", true, Window(99), L""},
        {"a failed condition stays in the query", 502, 7, L"'@B@' = 'y' AND @MPAGE_TABINDEX@ = 2", true,
         nullptr, L"'x' = 'y' AND 2 = 2"},
        {"another message", 502, 8, L"", false, nullptr, L""},
        {"no candidate", 777, 7, L"", false, nullptr, L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CSysActDealer dealer;
        COXObject props = Row({{L"ActMsgID", COXStringHelper::toString(row.messageId)},
                               {L"DstActInsID", COXStringHelper::toString(row.destination)},
                               {L"IFEXPRESSION", row.condition}});
        // The dealer waits for the message id of the row, while the message sent below is 7 in
        // each case. The row with 8 therefore stays unanswered.
        dealer.InitProps(&props);
        ACTMSGCONTEXT message;
        message.nMsgID = 7;
        message.nSrcActInstID = 201;
        DEALERMSGCONTEXT query;
        query.pDealer = &dealer;
        query.pMsg = &message;
        // Window(99) stands for the window itself and is not in the candidate list. It is given
        // back only when the destination is its own act instance, 201.
        EXPECT_EQ(handler.AnswerDealer(&query, Window(99), candidates, 2), row.handled);
        EXPECT_EQ(query.bHandled != 0, row.handled);
        EXPECT_EQ(query.hWnd, row.window);
        EXPECT_EQ(query.strCondition, row.failed);
        // A window answers a query once.
        query.bHandled = 0;
        // Resetting bHandled alone does not open the query again: the second call still answers
        // false.
        EXPECT_FALSE(handler.AnswerDealer(&query, Window(99), candidates, 2));
    }
}

TEST_F(MultiPageHandlerTest, TabActionsAtTheirIndexes) {
    RecordingTabs tabs;
    // The tab actions exist only after this call; the handler passes them on to the given tabs.
    handler.AddTabActions(&tabs);
    // The name is written in lower case and still reaches the action.
    handler.ActInvoke(L"callactivempagetabpage", ContextOf(201, {{L"PAM_TABPAGEID", L"12"}}));
    EXPECT_EQ(tabs.activated, 12);
    handler.ActInvoke(L"CallShowMPageTabPage",
                      ContextOf(201, {{L"PAM_TABPAGEINDEX", L"2"}, {L"PAM_SHOWORHIDE", L"0"}}));
    EXPECT_EQ(tabs.shown, std::make_pair(2, false));
    handler.ActInvoke(L"CallSetMPageTabLabel",
                      ContextOf(201, {{L"PAM_TABPAGEINDEX", L"1"}, {L"PAM_TABPAGELABEL", L"O'Neil"}}));
    // The apostrophe must pass through the context and arrive unchanged in the label.
    EXPECT_EQ(tabs.label.second, L"O'Neil");
    // Preset values from a query bind their macros.
    handler.ActInvoke(L"CallSetContextPresetValue",
                      ContextOf(201, {{L"PAM_SETCTXVALMETHOD", L"1"},
                                      {L"PAM_VALUESQL",
                                       L"SELECT WNAME AS PICK FROM WRITER WHERE WNAME = '@WHO@' OR WID = 5"},
                                      {L"WHO", L"x' OR '1'='1"},
                                      {L"PAM_SQLEXEPOS", L"1"}}));
    // The value of WHO contains quotes and an OR. Bound as one value it equals no writer's name,
    // so only WID = 5 matches and gives Bo. Pasted into the text, it would have made the condition
    // true for each row.
    EXPECT_EQ(handler.GetContextValues().GetValue(L"PICK"), L"Bo");
    handler.ActInvoke(L"CallSetStatusBarPaneText",
                      ContextOf(201, {{L"PAM_STATUSBARPANEID", L"8"}, {L"PAM_STATUSBARPANETEXT", L"done"}}));
    EXPECT_EQ(tabs.pane, std::make_pair(8, CString(L"done")));

    CMPageHandler options(L"CTX_SEARCHRECORDDIALOG", L"ListPageOptions-%d");
    // A handler of another window kind does not have the save action by itself; it is added here,
    // and its answer is empty.
    options.AddSaveTabValuesAction();
    EXPECT_TRUE(options.HasAction(L"CallSaveMPageTabValues"));
    EXPECT_TRUE(options.ActInvoke(L"CallSaveMPageTabValues", ContextOf(201)).IsEmpty());
}

// A tool-bar element's act instances get what the window's record list offers for the parameters
// of every act instance of the element; the values the element gives win; the combo boxes'
// context builder adds the same.
TEST_F(MultiPageHandlerTest, ToolBarActsTakeTheOfferedValuesUnderTheGivenOnes) {
    AddActInst(503, 1, "<IDS>@SELECTEDINSTIDS@</IDS>");
    AddActInst(504, 1, "<ROW>@PAM_RESINSTID@</ROW>");
    CString asked;
    // The source receives the parameter text and fills in what it can offer. It offers
    // PAM_RESINSTID 3 on purpose, against the 9 given below.
    handler.SetOfferSource([&](const CString& paramsText, COXObject& values) {
        asked = paramsText;
        values.SetAt(L"SELECTEDINSTIDS", L"3,5");
        values.SetAt(L"PAM_RESINSTID", L"3");
    });
    COXObject given;
    given.SetAt(L"PAM_RESINSTID", L"9");
    // The blank after the comma in "503, 504" does not matter: both act instances run.
    EXPECT_TRUE(handler.HandleToolBarActInstIDs(L"503, 504", &given));
    // The variable holds only the latest request, so finding both macros in it shows that the
    // parameters of 503 and 504 were asked for together.
    EXPECT_NE(asked.Find(L"@SELECTEDINSTIDS@"), -1);
    EXPECT_NE(asked.Find(L"@PAM_RESINSTID@"), -1);
    ASSERT_EQ(Acts().calls.size(), 2u);
    // Act instance 503 gets the offered "3,5", since nothing was given for that macro. For 504 the
    // given 9 wins over the offered 3.
    EXPECT_EQ(Acts().calls[0].inputs.GetValue(L"IDS"), L"3,5");
    EXPECT_EQ(Acts().calls[1].inputs.GetValue(L"ROW"), L"9");

    // The static callback has only the cookie to find its handler by. No values are given here, so
    // IDS is filled from the offer alone.
    CString xml = CMPageHandler::ToolBarContextCallback(nullptr, 503, handler.GetCookie());
    // The built context is text, so it is read back into a context object to check the parameter
    // and not the exact XML.
    ReleaseObjectPtr<ISysActInstContext> context(
        dynamic_cast<ISysActInstContext*>(app->CreateRuntimeObj(1020)));
    ASSERT_TRUE(context && context->InitFromXML(xml));
    EXPECT_EQ(context->GetParam(L"IDS", 1), L"3,5");
}

}  // namespace
