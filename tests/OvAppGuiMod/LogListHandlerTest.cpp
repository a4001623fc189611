// The log list handler over the record list world: chains of act instances with their case
// choice, errors ending a chain, the handler made once, macros of cached variables.
#include <gtest/gtest.h>

#include <memory>

#include "GridListWorld.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/lists/OXLogListHandler.h"

using XLogListCtrl::COXLogListHandler;

namespace {

// Fixture whose act instances differ by their TAG argument, so the recorded calls tell which
// instances ran and in which order.
class LogListHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        // 5 records or fails (its answer is set per case), 7 and 8 record, 9 holds the log list.
        AddActInst(5, 1, "<TAG>five</TAG>");
        AddActInst(7, 1, "<TAG>seven</TAG>");
        AddActInst(8, 1, "<TAG>eight</TAG>");
        AddActInst(9, 1);
        ASSERT_EQ(Start(), 1);
    }

    // The TAG arguments of the recorded calls, joined by ",".
    CString Tags() {
        // Keeps the order of the calls: act instance 5 followed by 7 gives "five,seven".
        CString out;
        for (const RecordingActs::Call& call : Acts().calls)
            out += (out.IsEmpty() ? L"" : L",") + call.args.GetValue(L"TAG");
        return out;
    }
};

TEST_F(LogListHandlerTest, ChainsChosenByTheCaseExpression) {
    struct Case {
        const char* what;
        const wchar_t* caseExpr;
        const wchar_t* expectedTags;
    };
    // N is 1 from PAM_ACTINSPARAMS. "@N@+1" therefore gives 2 and picks PAM_ACTINSTIDSC, while
    // "@N@+3" gives 4, which has no list in these arguments, so PAM_ACTINSTIDS runs.
    const Case cases[] = {
        {"no expression runs the default list", L"", L"five,seven"},
        {"2 runs list C", L"@N@+1", L"eight"},
        {"4 keeps the default list", L"@N@+3", L"five,seven"},
    };
    for (const Case& c : cases) {
        // The recorder outlives a round, so calls of the previous case would otherwise be counted
        // in this one.
        Acts().calls.clear();
        COXLogListHandler handler;
        ASSERT_TRUE(handler.CreateLogListHandler(nullptr, ContextOf(9)));
        // The 0 inside "5,0,7" is passed over without ending the chain: 5 and 7 both run. The
        // action name is given in lower case and is still found.
        CString answer = handler.ActInvoke(L"callhandlemultiactinsids",
                                           ContextOf(9, {{L"PAM_ACTINSTIDS", L"5,0,7"},
                                                         {L"PAM_ACTINSTIDSC", L"8"},
                                                         {L"PAM_ACTINSPARAMS", L"<N>1</N>"},
                                                         {L"PAM_HANDLECASEEXPR", c.caseExpr}}));
        EXPECT_TRUE(answer.IsEmpty()) << c.what;
        EXPECT_EQ(Tags(), CString(c.expectedTags)) << c.what;
    }
}

TEST_F(LogListHandlerTest, AnErrorShowsOneBoxAndEndsTheChain) {
    // From here the recording act answers with an error document, so the first instance of the
    // chain, 5, already fails.
    Acts().answers[L"Record"] = COXXMLReturnError(0, L"five failed").GetDoc();
    COXLogListHandler handler;
    ASSERT_TRUE(handler.CreateLogListHandler(nullptr, ContextOf(9)));
    // The result is false, and the single recorded call shows that 7 was not reached after the
    // failure of 5.
    EXPECT_FALSE(handler.HandleLogListActInsIDs(L"5,0,7", nullptr));
    EXPECT_EQ(Acts().calls.size(), 1u);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_NE(host.Boxes()[0].text.Find(L"five failed"), -1);
}

TEST_F(LogListHandlerTest, MadeOnceAndMacrosOfMissingVariablesEmptied) {
    std::unique_ptr<COXLogListHandler> slot;
    // The slot owns the handler. The second call finds it filled and returns the same object, so
    // its context for act instance 5 is ignored and the id stays 9.
    COXLogListHandler* first = COXLogListHandler::CreateOnce(slot, nullptr, ContextOf(9));
    COXLogListHandler* second = COXLogListHandler::CreateOnce(slot, nullptr, ContextOf(5));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetActInstID(), 9);
    CString text = L"a@NOSUCH@b";
    // The macro is cut out and the text around it stays, so "a@NOSUCH@b" becomes "ab".
    second->CalculateParamValue(text);
    EXPECT_EQ(text, CString(L"ab"));
    EXPECT_TRUE(second->ActInvoke(L"CallUnknown", L"").IsEmpty());
}

}  // namespace
