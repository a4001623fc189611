// The window-free decisions of the multi-page frames: split pane sizes and saved ratios, the
// wizard's steps, the cached variables, tab change messages and the once-only broadcast.
#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/pages/MPageFramePlans.h"
#include "OvAppGuiMod/pages/MPageRouter.h"
#include "OvAppGuiMod/pages/SplitLayout.h"
#include "OvAppGuiMod/pages/WizardSteps.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

using namespace MultTabPage;

namespace {

// Turns a wide string into UTF-8, so expectations can be written as ordinary narrow literals,
// Chinese captions included, and a failed check prints readable text.
std::string Narrow(const CString& text) {
    return text.ToUtf8().GetString();
}

// Per-user settings kept in memory, by (type, instance).
class SettingsStore : public IComClientObject {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return nullptr; }
    // Gives the type half of the key used in saved. Tests that plant or read a ratio use 77, so a
    // layout asking under another code gets 0 and misses those entries.
    int GetResObjectID(const wchar_t* code, int) override {
        return CString(code) == L"RES_SYSMPAGETABSPLIT" ? 77 : 0;
    }
    // Works as a lookup with a fallback: on a miss the caller's bag stays untouched and FALSE is
    // returned, and the layout then keeps the ratio already set in the pane.
    BOOL GetUserGUIConfig(int type, int instance, COXObject* bag) override {
        auto found = saved.find({type, instance});
        if (found == saved.end())
            return FALSE;
        bag->Append(found->second);
        return TRUE;
    }
    int SaveUserGUIConfig(int type, int instance, COXObject* bag) override {
        // Stores a copy of the bag, so the entry outlives the caller's object. Saving the same
        // pair again replaces the earlier ratio.
        saved[{type, instance}] = *bag;
        return 1;
    }
    std::map<std::pair<int, int>, COXObject> saved;
};

// A root split of two children with the ratios.
struct TwoPanes {
    // The root has id 1 and its children ids 2 and 3, the ids by which the tests look up
    // rectangles and saved ratios. The root's child array holds the addresses of the members a and
    // b, so an object of this type must stay where it was built; a copy would still point into the
    // first one.
    TwoPanes(int splitType, float first, float second) {
        root.m_nSplitType = splitType;
        root.m_nPageSplitID = 1;
        a.m_nPageSplitID = 2, a.m_fInitDispRatio = first;
        b.m_nPageSplitID = 3, b.m_fInitDispRatio = second;
        root.m_arrChildren.Add(&a);
        root.m_arrChildren.Add(&b);
    }
    COXSysTabSpliter root, a, b;
};

// Each size is the extent times its ratio over 100, cut to a whole number and raised to at least
// 1. For 999 the products are 332.667 and 666.333, so 332 and 666 come out and one unit is left
// over. For 50 with ratios 0 and 100 the minimum makes the sum 51. The sizes therefore need not
// add up to the extent.
TEST(SplitLayoutTest, PaneSizes) {
    struct Row {
        const char* name;
        int extent;
        std::vector<double> ratios;
        std::vector<int> sizes;
    } rows[] = {
        {"30/70 on 1000", 1000, {30, 70}, {300, 700}},
        {"cut, not rounded", 999, {33.3, 66.7}, {332, 666}},
        {"at least 1", 50, {0, 100}, {1, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CSplitLayout::Apply(row.extent, row.ratios), row.sizes);
    }
}

TEST(SplitLayoutTest, RowsStackAndColumnsSitSideBySideWithSavedRatioWinning) {
    SettingsStore store;
    // Split type 1 divides the height: 30 percent of 1000 gives pane 2 a height of 300, pane 3
    // starts at 300, and both keep the full width of 400. The store is still empty, so the panes'
    // initial ratios count.
    TwoPanes rows(1, 30, 70);
    CSplitLayout layout(&store);
    auto rects = layout.Layout(&rows.root, 400, 1000);
    EXPECT_EQ(rects[2].Height(), 300);
    EXPECT_EQ(rects[3].top, 300);
    EXPECT_EQ(rects[3].Width(), 400);

    TwoPanes columns(0, 50, 50);
    COXObject saved;
    saved.SetAt(L"RATIO", L"25.000000");
    // Only pane 2 gets a saved ratio. With split type 0 the width is divided, so 25 percent of 800
    // gives 200 in place of the 400 that the initial 50 would give, and pane 3 begins at 200.
    store.saved[{77, 2}] = saved;
    rects = layout.Layout(&columns.root, 800, 600);
    EXPECT_EQ(rects[2].Width(), 200);
    EXPECT_EQ(rects[3].left, 200);
    EXPECT_EQ(rects[3].Height(), 600);
    // Layout writes the loaded ratio back into the pane object, so it changes the tree it is given
    // and a later call starts from 25.
    EXPECT_FLOAT_EQ(columns.a.m_fInitDispRatio, 25);

    // An area that is only 4 wide or 3 high gives an empty result, not tiny panes, so a caller has
    // to be ready to find no rectangle for an id.
    EXPECT_TRUE(layout.Layout(&columns.root, 4, 600).empty());
    EXPECT_TRUE(layout.Layout(&columns.root, 600, 3).empty());
}

TEST(SplitLayoutTest, NestedSplitUsesItsOwnDirection) {
    SettingsStore store;
    TwoPanes outer(0, 40, 60);
    COXSysTabSpliter c, d;
    c.m_nPageSplitID = 4, c.m_fInitDispRatio = 50;
    d.m_nPageSplitID = 5, d.m_fInitDispRatio = 50;
    // Pane 3 becomes a split itself, dividing its height while the root divides the width. The
    // root gives it the 600 units from 400 onwards; its children then share the height of 500 as
    // 250 each. The left edge of 400 on pane 4 shows that nested rectangles are measured from the
    // outermost area, not from the parent pane.
    outer.b.m_nSplitType = 1;
    outer.b.m_arrChildren.Add(&c);
    outer.b.m_arrChildren.Add(&d);
    auto rects = CSplitLayout(&store).Layout(&outer.root, 1000, 500);
    EXPECT_EQ(rects[4].left, 400);
    EXPECT_EQ(rects[4].Height(), 250);
    EXPECT_EQ(rects[5].top, 250);
    EXPECT_EQ(rects[5].Width(), 600);
}

TEST(SplitLayoutTest, ClosingStoresOneCLocaleRatioPerChild) {
    // A German locale writes "25,000000" with the C library's "%f"; the stored ratio must not.
    const char* locales[] = {"C", "de_DE.UTF-8"};
    for (const char* name : locales) {
        SCOPED_TRACE(name);
        // The pointer returned by setlocale may be overwritten by the next call, so the name is
        // copied before the locale changes.
        std::string previous = std::setlocale(LC_ALL, nullptr);
        // A failed setlocale returns null and leaves the locale as it was, so nothing has to be
        // restored before going on. The missing locale is reported as a failure, because skipping
        // it quietly would leave the comma case untested.
        if (!std::setlocale(LC_ALL, name)) {
            ADD_FAILURE() << "locale " << name << " is not installed (scripts/install-deps makes it)";
            continue;
        }
        SettingsStore store;
        TwoPanes panes(1, 30, 70);
        // The first callback gives the extent of a split, the second the size of a child along it.
        // With 800 in total, 200 becomes 25 percent and 600 becomes 75. The return value counts
        // the ratios written.
        int stored = CSplitLayout(&store).SaveRatios(
            &panes.root, [](COXSysTabSpliter*) { return 800; },
            [&](COXSysTabSpliter* child) { return child == &panes.a ? 200 : 600; });
        // The old locale comes back before the checks, so neither they nor later tests run under
        // the German one.
        std::setlocale(LC_ALL, previous.c_str());
        EXPECT_EQ(stored, 2);
        EXPECT_EQ(Narrow(store.saved[{77, 2}].GetValue(L"RATIO")), "25.000000");
        EXPECT_EQ(Narrow(store.saved[{77, 3}].GetValue(L"RATIO")), "75.000000");
    }
    // A total of 0 gives an empty text in place of a division by zero.
    EXPECT_TRUE(CSplitLayout::FormatRatio(10, 0).IsEmpty());
    SettingsStore store;
    TwoPanes panes(1, 30, 70);
    // With a split extent of 0 no ratio can be formed, so nothing is written and ratios saved
    // earlier would survive.
    EXPECT_EQ(CSplitLayout(&store).SaveRatios(
                  &panes.root, [](COXSysTabSpliter*) { return 0; }, [](COXSysTabSpliter*) { return 5; }),
              0);
    EXPECT_TRUE(store.saved.empty());
}

// One wizard is walked forward, back and forward again, so each check depends on the steps before
// it. A move that is not possible returns -1 and leaves the current page alone; otherwise the new
// page index is returned.
TEST(WizardStepsTest, CaptionButtonsAndPageCreation) {
    CWizardSteps steps;
    steps.Start(L"导入", {L"源", L"目标", L"确认"});
    EXPECT_EQ(Narrow(steps.GetCaption()), "导入 第1步骤 - [源]");
    // The arrows appear on the button straight after Start. Once the wizard has moved, the first
    // page shows the text without them, as the check after the two Back calls proves.
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步>>");
    EXPECT_FALSE(steps.IsBackEnabled());
    // TakeNewPage answers true once per page index and remembers it, which tells the caller when a
    // page window still has to be made.
    EXPECT_TRUE(steps.TakeNewPage(0));
    EXPECT_EQ(steps.Next(), 1);
    EXPECT_TRUE(steps.TakeNewPage(1));
    EXPECT_EQ(steps.Back(), 0);
    EXPECT_EQ(steps.Back(), -1);
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步");
    EXPECT_EQ(steps.Next(), 1);
    EXPECT_FALSE(steps.TakeNewPage(1)) << "a visited page is kept, not made again";
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步");
    // Finish works only from the last page. Here page 1 of 0 to 2 is current, so it is refused and
    // the wizard stays there.
    EXPECT_EQ(steps.Finish(), -1);
    // PressNext is the button's own action: before the last page it moves on, on the last page it
    // finishes. Both cases return 2 here, so the return value alone does not tell a move from a
    // finish.
    EXPECT_EQ(steps.PressNext(), 2);
    EXPECT_EQ(Narrow(steps.GetNextText()), "完成");
    EXPECT_EQ(Narrow(steps.GetCaption()), "导入 第3步骤 - [确认]");
    EXPECT_EQ(steps.Next(), -1);
    EXPECT_EQ(steps.PressNext(), 2) << "on the last page the button finishes";

    CWizardSteps single;
    // A single page is first and last at once, so the button already reads as finish and Finish
    // returns index 0.
    single.Start(L"m", {L"only"});
    EXPECT_EQ(Narrow(single.GetNextText()), "完成");
    EXPECT_TRUE(single.IsNextEnabled());
    EXPECT_EQ(single.Finish(), 0);

    CWizardSteps none;
    // Without pages there is no current step: the button is off and both moves return -1.
    none.Start(L"m", {});
    EXPECT_FALSE(none.IsNextEnabled());
    EXPECT_EQ(none.Next(), -1);
    EXPECT_EQ(none.Finish(), -1);
}

// The text may come as bare sibling elements or inside one wrapper element. The count is compared
// too, which shows that the wrapper does not end up as a variable of its own.
TEST(MPageRouterTest, CachedVariables) {
    struct Row {
        const char* name;
        const wchar_t* text;
        std::map<std::string, std::string> expected;
    } rows[] = {
        {"bare elements", L"<A>1</A><B>x</B>", {{"A", "1"}, {"B", "x"}}},
        {"already wrapped", L"<PAM_MUTIPAGE_CACHEVAR><A>1</A></PAM_MUTIPAGE_CACHEVAR>", {{"A", "1"}}},
        {"empty", L"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new router for each row keeps the variables of one text out of the count of the next.
        CMPageRouter router;
        router.LoadCachedVars(row.text);
        EXPECT_EQ(router.GetCachedVars().GetCount(), static_cast<int>(row.expected.size()));
        for (const auto& [key, value] : row.expected)
            EXPECT_EQ(Narrow(router.GetCachedVars().GetValue(CString::FromUtf8(key))), value);
    }
}

TEST(MPageRouterTest, TabChangeOncePerNewTabAndContextName) {
    CMPageRouter router;
    router.LoadCachedVars(L"<A>1</A>");
    COXObject vars;
    // Tab 0 counts as a change on the first call, so a new router does not start out with tab 0 as
    // its current one. The bag receives the tab index together with the cached variables.
    EXPECT_TRUE(router.TakeTabChange(0, vars));
    EXPECT_EQ(Narrow(vars.GetValue(L"MPAGE_TABINDEX")), "0");
    EXPECT_EQ(Narrow(vars.GetValue(L"A")), "1");
    EXPECT_FALSE(router.TakeTabChange(0, vars));
    EXPECT_TRUE(router.TakeTabChange(2, vars));
    EXPECT_EQ(Narrow(vars.GetValue(L"MPAGE_TABINDEX")), "2");
    EXPECT_EQ(Narrow(CMPageRouter::ContextName(L"Main")), "CTX_MPageTabedView_Main");
    // An empty name drops the joining underscore as well.
    EXPECT_EQ(Narrow(CMPageRouter::ContextName(L"")), "CTX_MPageTabedView");
}

TEST(MPageRouterTest, BroadcastReachesEveryWindowOnceAndNeverTheSender) {
    // 10 and 20 are hosted; 20 is an outlook page holding 30 and 10 again; 40 sent it.
    std::map<long long, std::vector<long long>> nested{{20, {30, 10, 40}}, {30, {20}}};
    std::vector<long long> received;
    CMPageRouter router;
    auto sent = router.Broadcast(
        40, {10, 20, 40}, [&](long long window) { return nested[window]; },
        [&](long long window) { received.push_back(window); });
    EXPECT_EQ(received, (std::vector<long long>{10, 20, 30}));
    EXPECT_EQ(sent, received);
}

}  // namespace

namespace {

// A visible pane gets 100 plus its position in the rule list, and a stretching one gets id 0.
// Hidden panes get no id but use up a position, hence 0 and 102 in the second row. In the third
// row the first pane stretches too, yet the later stretching pane takes the 0 and the first falls
// back to 100.
TEST(MPageFrameModelTest, StatusBarIdsSectionsAndPanes) {
    EXPECT_EQ(CMPageFrameModel::StatusBarId(L"0"), 0);
    EXPECT_EQ(CMPageFrameModel::StatusBarId(L"7,8"), 7);
    EXPECT_EQ(Narrow(CMPageFrameModel::StatusSection(3)), "STATUSBARS03");
    EXPECT_EQ(Narrow(CMPageFrameModel::StatusSection(12)), "STATUSBARS12");

    struct Row {
        const char* name;
        std::vector<CMPageFrameModel::PaneRule> panes;
        std::vector<int> ids;
    } rows[] = {
        {"first stretches", {{true, true, 1}, {true, false, 2}, {true, false, 3}}, {0, 101, 102}},
        {"a hidden pane still counts", {{true, true, 1}, {false, false, 2}, {true, false, 3}}, {0, 102}},
        {"position 0 gives way", {{true, true, 1}, {true, false, 2}, {true, true, 3}}, {100, 101, 0}},
        {"no stretch", {{true, false, 1}, {true, false, 2}}, {100, 101}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CMPageFrameModel::AssignPaneIds(row.panes).commandIds, row.ids);
    }
    auto ids = CMPageFrameModel::AssignPaneIds({{true, false, 40}, {false, false, 41}, {true, true, 42}});
    // The index counts created panes, not rules: 40 is at 0, 41 is hidden and 42 follows at 1,
    // although it is the third rule.
    EXPECT_EQ(ids.indicatorToIndex[42], 1);
}

TEST(MPageFrameModelTest, ToolBarsOnceEachOfTypeZero) {
    // 12 and 13 exist with type 0, 14 with type 1; 99 has no metadata.
    auto typeOf = [](int id) { return id == 14 ? 1 : (id == 99 ? -1 : 0); };
    // Dropped from the list are 0, -3, the second 12, 14 for its type and 99 for having none. The
    // order of first appearance is kept.
    EXPECT_EQ(CMPageFrameModel::ToolBarsToCreate(L"12,0,13,12,14,99,-3", typeOf), (std::vector<int>{12, 13}));
    EXPECT_EQ(Narrow(CMPageFrameModel::VisibleParamName(12)), "ControlBar12_Visible");
    // True is written as "0", so code reading this parameter must not take it for a flag where 1
    // means true.
    EXPECT_EQ(Narrow(CMPageFrameModel::VisibleParamValue(true)), "0");
}

// Bars are placed in list order. One that names a bar already placed joins the end of that bar's
// row, otherwise it opens a new row. In the chain, 6 joins 5 and 7 then finds 6 in the same row.
// When 5 names 6, which comes later, 5 has its own row already and is not moved afterwards.
TEST(MPageFrameModelTest, DockToControlBarJoinsTheNamedBarsRow) {
    struct Row {
        const char* name;
        std::vector<int> ids;
        std::map<int, int> dockTo;
        std::vector<std::vector<int>> rows;
    } rows[] = {
        {"none docked", {5, 6}, {}, {{5}, {6}}},
        {"beside an earlier bar", {5, 6, 7}, {{7, 5}}, {{5, 7}, {6}}},
        {"chain in one row", {5, 6, 7}, {{6, 5}, {7, 6}}, {{5, 6, 7}}},
        {"a later bar is not yet placed", {5, 6}, {{5, 6}}, {{5}, {6}}},
        {"itself or an unknown bar", {5, 6}, {{5, 5}, {6, 99}}, {{5}, {6}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dockTo = [&](int id) {
            // 0 stands for a bar that is docked beside no other.
            auto found = row.dockTo.find(id);
            return found == row.dockTo.end() ? 0 : found->second;
        };
        EXPECT_EQ(CMPageFrameModel::ToolBarRows(row.ids, dockTo), row.rows);
    }
}

// An expression counts only when its control flag is set, and an enable flag with an empty
// expression changes nothing. The check expression is evaluated before the radio one, so in the
// fifth row the radio's false replaces the check's true. Check state is set for button type 110
// but not for 111, even with both flags on.
TEST(MPageFrameModelTest, CommandUpdateAndTips) {
    // "T" is true, "F" false.
    auto evaluate = [](const CString& express) { return express == L"T"; };
    using Rule = CMPageFrameModel::ButtonRule;
    struct Row {
        const char* name;
        Rule rule;
        bool setEnable, enable, setCheck, check;
    } rows[] = {
        {"nothing controlled", {110, false, L"F", false, L"T", false, L""}, false, true, false, false},
        {"enable without express", {110, true, L"", false, L"", false, L""}, false, true, false, false},
        {"disabled by express", {110, true, L"F", false, L"", false, L""}, true, false, false, false},
        {"checked push button", {110, true, L"T", true, L"T", false, L""}, true, true, true, true},
        {"radio after check", {110, false, L"", true, L"T", true, L"F"}, false, true, true, false},
        {"no check for other types", {111, true, L"T", true, L"T", true, L"T"}, true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMPageFrameModel::CommandState state = CMPageFrameModel::CommandUpdate(row.rule, evaluate);
        EXPECT_EQ(state.setEnable, row.setEnable);
        EXPECT_EQ(state.enable, row.enable);
        EXPECT_EQ(state.setCheck, row.setCheck);
        EXPECT_EQ(state.check, row.check);
    }
    CString text = L"before";
    // For a refused type the caller's text is left as it was, so a default put there beforehand
    // survives.
    EXPECT_FALSE(CMPageFrameModel::ToolBarTipText(111, L"tip", text));
    EXPECT_EQ(text, L"before");
    EXPECT_TRUE(CMPageFrameModel::ToolBarTipText(110, L"tip", text));
    EXPECT_EQ(text, L"tip");
}

TEST(MPageRouterTest, CacheControlSearchFindsTheTabOfTheActInstanceOnce) {
    std::vector<std::vector<int>> tabs = {{11, 12}, {13}, {13, 14}};
    std::vector<size_t> asked;
    auto values = [&](size_t tab, COXObject& bag) {
        asked.push_back(tab);
        bag.SetAt(L"TAB", CString(std::to_wstring(tab).c_str()));
    };
    COXObject bag;
    MPAGECTRLVARCONTEXT request;
    request.pVars = &bag;
    request.nActInstID = 13;
    // Act instance 13 sits in tabs 1 and 2. The first tab that holds it is asked for its values
    // and the search ends there, so asked contains just 1.
    EXPECT_TRUE(CMPageRouter::SearchCacheControl(request, L"7", tabs, values));
    EXPECT_EQ(request.bHandled, 1);
    EXPECT_EQ(asked, (std::vector<size_t>{1}));
    EXPECT_EQ(bag.GetValue(L"TAB"), L"1");
    // Found: another view does nothing.
    EXPECT_FALSE(CMPageRouter::SearchCacheControl(request, L"8", tabs, values));
    EXPECT_EQ(asked.size(), 1u);

    // Not held here: marked, nothing found; the same view asked again does not search.
    MPAGECTRLVARCONTEXT other;
    other.pVars = &bag;
    other.nActInstID = 99;
    EXPECT_FALSE(CMPageRouter::SearchCacheControl(other, L"7", tabs, values));
    EXPECT_EQ(other.bHandled, 0);
    CString mark;
    // The request carries the keys of the views that have searched it. This is why view 7 does not
    // look again even after the id changes to 12, which tab 0 holds, while view 9 still finds it.
    // A request passed round in a circle ends this way.
    EXPECT_TRUE(other.mapMarks.Lookup(L"7", mark));
    other.nActInstID = 12;
    EXPECT_FALSE(CMPageRouter::SearchCacheControl(other, L"7", tabs, values));
    EXPECT_TRUE(CMPageRouter::SearchCacheControl(other, L"9", tabs, values));
    EXPECT_EQ(asked, (std::vector<size_t>{1, 0}));
}

// In these rows the bits 0x10, 0x20 and 0x80 are removed, 0x40 is set and other bits pass through:
// 0x201 becomes 0x241 and 0xA0 becomes 0x40.
TEST(PageCellPlanTest, CreateFlagsLoadGatesAndParameters) {
    struct Row {
        const char* name;
        int flag;
        int expected;
    } rows[] = {
        {"none", 0, 0x40},
        {"modal", 0x10, 0x40},
        {"modeless-free bits kept", 0x201, 0x241},
        {"in place kept", 0x40, 0x40},
        {"frame and 0x20", 0xA0, 0x40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CPageCellPlan::CellCreateFlag(row.flag), row.expected);
    }
    CPageCellPlan plan;
    // A refused call does not count as a load, so the forced call after it still succeeds.
    EXPECT_FALSE(plan.BeginLoad(false, false)) << "LoadDataFlag 0 waits for force";
    EXPECT_TRUE(plan.BeginLoad(false, true));
    EXPECT_FALSE(plan.BeginLoad(true, true)) << "loaded once";
    EXPECT_TRUE(CPageCellPlan::IsDeferred(1, false));
    EXPECT_FALSE(CPageCellPlan::IsDeferred(1, true));
    EXPECT_FALSE(CPageCellPlan::IsDeferred(-1, false));

    COXObject owner, page;
    owner.SetAt(L"MPAGEID", L"4");
    owner.SetAt(L"A", L"1");
    page.SetAt(L"A", L"2");
    // The owner's values go in first and the page's over them, so A ends as 2. MPAGEID is taken
    // out, which keeps the owner's page id from reaching the cell. The flag 0x90 becomes 0x40 and
    // is passed as decimal text, 64.
    COXObject params = CPageCellPlan::CellParams(owner, L"123", 0x90, &page);
    EXPECT_EQ(Narrow(params.GetValue(L"PAM_INPLACEWND")), "123");
    EXPECT_EQ(Narrow(params.GetValue(L"PAM_CREATEFLAG")), "64");
    EXPECT_EQ(Narrow(params.GetValue(L"A")), "2");
    CString unused;
    EXPECT_FALSE(params.Lookup(L"MPAGEID", unused));
}

TEST(OutlookPlanTest, StyleTabsAndPendingPages) {
    struct Row {
        bool mode2003;
        int skin;
        bool large;
    } rows[] = {{true, 5, false}, {true, 1, false}, {true, 0, false}, {true, 2, true}, {false, 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skin);
        // Both conditions are needed: the mode switch must be on, and the skin must not be 0, 1 or
        // 5.
        EXPECT_EQ(COutlookPlan::IsMode2003(row.mode2003, row.skin), row.large);
    }
    COutlookPlan plan;
    // 1 made now, 2 hidden by LoadExpress, 3 pending, 4 a shortcut pane, 5 without a cell.
    auto tabs = plan.Build({{1}, {2, false, true, false, false}, {3}, {4, true}, {5, false, false}});
    // Pages 2 and 5 get no tab, so tab positions differ from places in the input: page 3 is at tab
    // 1 and page 4 at tab 2. Activate takes a tab position and returns a page id, or 0 when there
    // is nothing to make.
    EXPECT_EQ(tabs, (std::vector<int>{1, 3, 4}));
    EXPECT_FALSE(plan.IsPending(1));
    EXPECT_TRUE(plan.IsPending(3));
    EXPECT_EQ(plan.Activate(1), 3) << "a pending page is made on its first activation";
    EXPECT_EQ(plan.Activate(1), 0) << "and only then";
    EXPECT_EQ(plan.Activate(2), 0) << "shortcut panes are never made into cells";
    EXPECT_EQ(plan.FindTab(4), 2);
    EXPECT_EQ(plan.FindTab(2), -1) << "an unknown tab page changes nothing";
}

}  // namespace
