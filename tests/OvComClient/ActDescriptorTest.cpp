// Acts, act instances, messages and dealers as the metadata object reads and caches them.
#include <gtest/gtest.h>

#include "ActTestSupport.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActMsg.h"

namespace {

using ActDescriptorTest = ActWorld;

// Checks how rows of the act tables turn into act, instance, message and dealer objects, and how
// long those objects stay the same. Most tests insert rows through the fixture's helpers and then
// ask the metadata object for the result. A row must be there before the read that needs it,
// because an object once read is served again until ClearCache. Dealer lists are compared as plain
// id lists, so one assertion covers both content and order.
std::vector<int> DealerIds(const CArray<ISysActDealer*>& dealers) {
    std::vector<int> ids;
    for (INT_PTR i = 0; i < dealers.GetSize(); ++i)
        ids.push_back(dealers[i]->GetMsgDealerID());
    return ids;
}

// Runs a table of parameter texts through an instance and compares the resulting bag by name,
// value and size.
TEST_F(ActDescriptorTest, ParamStrGivesOneParameterPerChild) {
    struct Row {
        const char* name;
        const wchar_t* paramStr;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> expected;
        // Checked apart from the expected pairs, because a row with no pairs would otherwise
        // assert nothing. It also shows that a repeated tag takes one entry: values 1 and 2 under
        // PAM_A give a count of 1.
        int count;
    };
    // The value is the child's inner markup with the plain opening and closing tags of its own
    // name taken out at deeper levels too. In the third row the nested "in" loses both its tags,
    // while the opening tag with k="1" is not the plain form and stays. Empty or unreadable text
    // gives an empty bag, not a failure.
    const Row rows[] = {
        {"plain child", L"<ROOT><PAM_A>text</PAM_A></ROOT>", {{L"PAM_A", L"text"}}, 1},
        {"inner element", L"<ROOT><PAM_A><X>1</X></PAM_A></ROOT>", {{L"PAM_A", L"<X>1</X>"}}, 1},
        {"same tag deeper, attribute kept",
         L"<ROOT><PAM_A><X><PAM_A>in</PAM_A><PAM_A k=\"1\">v</PAM_A></X></PAM_A></ROOT>",
         {{L"PAM_A", L"<X>in<PAM_A k=\"1\">v</X>"}},
         1},
        {"later one wins", L"<ROOT><PAM_A>1</PAM_A><PAM_A>2</PAM_A></ROOT>", {{L"PAM_A", L"2"}}, 1},
        {"empty", L"", {}, 0},
        {"unreadable", L"<ROOT><PAM_A>1</ROOT>", {}, 0},
    };
    AddAct(1);
    // Counts up before use, so the rows get ids 101 to 106. Instances are cached by id, so a
    // reused id would return the first row's parameters again.
    int id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AddInst(++id, 1, row.paramStr);
        ISysActInst* inst = metadata->GetSysActInst(id);
        ASSERT_NE(inst, nullptr);
        COXObject params;
        inst->GetParams(&params);
        EXPECT_EQ(params.GetCount(), row.count);
        for (const auto& [name, value] : row.expected)
            EXPECT_EQ(params.GetValue(name), CString(value));
    }
}

// The name columns are comma lists: "A,B" gives two names, "P" gives one, and an empty text gives
// none rather than one empty name.
TEST_F(ActDescriptorTest, ActNameListsAndMessages) {
    AddAct(1, L"GUID_X", L"Fun", L"A,B", L"", L"P");
    AddMsg(11, 1);
    AddMsg(12, 1);
    ISysAct* act = metadata->GetSysAct(1);
    ASSERT_NE(act, nullptr);
    // Must stop the test on a wrong size, since the next two lines index into the list.
    ASSERT_EQ(act->GetParaInNames().GetSize(), 2);
    EXPECT_EQ(act->GetParaInNames()[0], CString(L"A"));
    EXPECT_EQ(act->GetParaInNames()[1], CString(L"B"));
    EXPECT_EQ(act->GetPubVarNames().GetSize(), 0);
    EXPECT_EQ(act->GetPubActNames().GetSize(), 1);
    EXPECT_EQ(act->GetInterfaceName(), CString(L"GUID_X"));
    EXPECT_EQ(act->GetFunName(), CString(L"Fun"));
    ASSERT_NE(act->GetActMsg(12), nullptr);
    EXPECT_EQ(act->GetActMsg(12)->GetActMsgID(), 12);
    // The name column is text holding "7", and the getter answers it as a number.
    EXPECT_EQ(act->GetActMsg(12)->GetMsgName(), 7);
    EXPECT_EQ(act->GetActMsg(13), nullptr);
    AddAct(2);
    // Message 11 exists but belongs to act 1, so act 2 does not find it.
    EXPECT_EQ(metadata->GetSysAct(2)->GetActMsg(11), nullptr);
}

TEST_F(ActDescriptorTest, DealersComeInOrderWithTheActsAppended) {
    AddAct(1);
    AddInst(10, 1);
    // The last argument is the execution order. Inserted as 3, 4, 5 with orders 2, 3, 1, the
    // dealers come back as 5, 3, 4.
    AddDealer(3, 10, 50, 20, L"30", 2);
    AddDealer(4, 10, 51, 20, L"30", 3);
    AddDealer(5, 10, 50, 20, L"31", 1);
    ISysActInst* inst = metadata->GetSysActInst(10);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(DealerIds(inst->GetDealers()), (std::vector<int>{5, 3, 4}));
    // A dealer the act holds follows the instance's own.
    auto* actDealer = new CSysActDealer;
    COXObject row;
    row.SetAt(L"MsgDealerID", L"9");
    row.SetAt(L"ActMsgID", L"50");
    actDealer->InitProps(&row);
    // The combined list is built when the instance is read: hand the act a dealer, then read again.
    metadata->ClearCache();
    // The act is fetched before the instance because both reads share one cached act. The dealer
    // added here is therefore in place when the instance builds its list.
    ISysAct* act = metadata->GetSysAct(1);
    ASSERT_NE(act, nullptr);
    act->GetActDealers().Add(actDealer);
    inst = metadata->GetSysActInst(10);
    CArray<ISysActDealer*> found;
    // The return value is the length of the whole combined list, not the number of matches. The
    // list is 5, 3, 4, 9, so it is 4 here with three matches, and still 4 for message 99 with
    // none.
    EXPECT_EQ(inst->GetDealersOfMsg(50, found), 4);
    EXPECT_EQ(DealerIds(found), (std::vector<int>{5, 3, 9}));
    found.RemoveAll();
    EXPECT_EQ(inst->GetDealersOfMsg(99, found), 4);
    EXPECT_EQ(found.GetSize(), 0);
    EXPECT_EQ(inst->HasDealerOfMsg(51), 1);
    EXPECT_EQ(inst->HasDealerOfMsg(99), 0);
    // The test created this dealer itself, so it is taken out of the act's list before being
    // released.
    act->GetActDealers().RemoveAll();
    actDealer->Release();
}

TEST_F(ActDescriptorTest, CachingMissingRowsAndClearCache) {
    AddAct(1);
    AddInst(10, 1, L"<ROOT><PAM_A>1</PAM_A></ROOT>");
    ISysActInst* first = metadata->GetSysActInst(10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(metadata->GetSysActInst(10), first);
    EXPECT_EQ(metadata->GetSysAct(1), first->GetSysAct());
    EXPECT_EQ(metadata->GetSysActInst(11), nullptr);
    AddInst(11, 1);
    EXPECT_NE(metadata->GetSysActInst(11), nullptr) << "a missing row is not cached";
    // Changes the table behind the metadata object's back: the cached instance keeps the old name
    // until the cache is cleared.
    Exec(config, L"UPDATE SYSACTINST SET INSTNAME='changed' WHERE ACTINSID=10");
    EXPECT_EQ(metadata->GetSysActInst(10)->GetInstname(), CString(L"inst"));
    EXPECT_EQ(metadata->ClearCache(), 1);
    EXPECT_EQ(metadata->GetSysActInst(10)->GetInstname(), CString(L"changed"));
}

TEST_F(ActDescriptorTest, RefActInstIsResolvedOnceFound) {
    AddAct(1);
    AddInst(10, 1);
    ISysActInst* inst = metadata->GetSysActInst(10);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetRefActInst(), inst) << "id -1";
    // The order matters: id 12 is asked for while its row is missing, and the fallback to the
    // instance itself must not be remembered, or the row added next would go unseen.
    inst->SetRefActInstID(12);
    EXPECT_EQ(inst->GetRefActInst(), inst) << "missing";
    AddInst(12, 1);
    ISysActInst* ref = inst->GetRefActInst();
    ASSERT_NE(ref, inst) << "asked again";
    EXPECT_EQ(ref->GetActInsID(), 12);
    // Back to the id that gave the instance itself at the start. A reference once found outlasts a
    // change of the id.
    inst->SetRefActInstID(-1);
    EXPECT_EQ(inst->GetRefActInst(), ref) << "kept";
}

TEST_F(ActDescriptorTest, CheckExpression) {
    // FALSE covers two cases: a condition that is evaluated and does not hold, as 2>3, and text
    // that cannot be evaluated, as "1+". An empty expression counts as fulfilled.
    const struct {
        const wchar_t* expression;
        BOOL expected;
    } rows[] = {{L"", TRUE}, {L"1=1", TRUE}, {L"2>3", FALSE}, {L"1+", FALSE}, {L"@X@>0", FALSE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.expression));
        EXPECT_EQ(metadata->CheckExpression(row.expression, 1), row.expected);
    }
}

}  // namespace
