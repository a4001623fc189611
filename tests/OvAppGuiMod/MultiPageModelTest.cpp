// The window-free decisions of the multi-page frames: split pane sizes and saved ratios, the
// wizard's steps, the cached variables, tab change messages and the once-only broadcast.
#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/pages/MPageRouter.h"
#include "OvAppGuiMod/pages/SplitLayout.h"
#include "OvAppGuiMod/pages/WizardSteps.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

using namespace MultTabPage;

namespace {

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
    int GetResObjectID(const wchar_t* code, int) override {
        return CString(code) == L"RES_SYSMPAGETABSPLIT" ? 77 : 0;
    }
    BOOL GetUserGUIConfig(int type, int instance, COXObject* bag) override {
        auto found = saved.find({type, instance});
        if (found == saved.end())
            return FALSE;
        bag->Append(found->second);
        return TRUE;
    }
    int SaveUserGUIConfig(int type, int instance, COXObject* bag) override {
        saved[{type, instance}] = *bag;
        return 1;
    }
    std::map<std::pair<int, int>, COXObject> saved;
};

// A root split of two children with the ratios.
struct TwoPanes {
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
    TwoPanes rows(1, 30, 70);
    CSplitLayout layout(&store);
    auto rects = layout.Layout(&rows.root, 400, 1000);
    EXPECT_EQ(rects[2].Height(), 300);
    EXPECT_EQ(rects[3].top, 300);
    EXPECT_EQ(rects[3].Width(), 400);

    TwoPanes columns(0, 50, 50);
    COXObject saved;
    saved.SetAt(L"RATIO", L"25.000000");
    store.saved[{77, 2}] = saved;
    rects = layout.Layout(&columns.root, 800, 600);
    EXPECT_EQ(rects[2].Width(), 200);
    EXPECT_EQ(rects[3].left, 200);
    EXPECT_EQ(rects[3].Height(), 600);
    EXPECT_FLOAT_EQ(columns.a.m_fInitDispRatio, 25);

    EXPECT_TRUE(layout.Layout(&columns.root, 4, 600).empty());
    EXPECT_TRUE(layout.Layout(&columns.root, 600, 3).empty());
}

TEST(SplitLayoutTest, NestedSplitUsesItsOwnDirection) {
    SettingsStore store;
    TwoPanes outer(0, 40, 60);
    COXSysTabSpliter c, d;
    c.m_nPageSplitID = 4, c.m_fInitDispRatio = 50;
    d.m_nPageSplitID = 5, d.m_fInitDispRatio = 50;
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
        std::string previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, name)) {
            ADD_FAILURE() << "locale " << name << " is not installed (scripts/install-deps makes it)";
            continue;
        }
        SettingsStore store;
        TwoPanes panes(1, 30, 70);
        int stored = CSplitLayout(&store).SaveRatios(
            &panes.root, [](COXSysTabSpliter*) { return 800; },
            [&](COXSysTabSpliter* child) { return child == &panes.a ? 200 : 600; });
        std::setlocale(LC_ALL, previous.c_str());
        EXPECT_EQ(stored, 2);
        EXPECT_EQ(Narrow(store.saved[{77, 2}].GetValue(L"RATIO")), "25.000000");
        EXPECT_EQ(Narrow(store.saved[{77, 3}].GetValue(L"RATIO")), "75.000000");
    }
    EXPECT_TRUE(CSplitLayout::FormatRatio(10, 0).IsEmpty());
    SettingsStore store;
    TwoPanes panes(1, 30, 70);
    EXPECT_EQ(CSplitLayout(&store).SaveRatios(
                  &panes.root, [](COXSysTabSpliter*) { return 0; }, [](COXSysTabSpliter*) { return 5; }),
              0);
    EXPECT_TRUE(store.saved.empty());
}

TEST(WizardStepsTest, CaptionButtonsAndPageCreation) {
    CWizardSteps steps;
    steps.Start(L"导入", {L"源", L"目标", L"确认"});
    EXPECT_EQ(Narrow(steps.GetCaption()), "导入 第1步骤 - [源]");
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步>>");
    EXPECT_FALSE(steps.IsBackEnabled());
    EXPECT_TRUE(steps.TakeNewPage(0));
    EXPECT_EQ(steps.Next(), 1);
    EXPECT_TRUE(steps.TakeNewPage(1));
    EXPECT_EQ(steps.Back(), 0);
    EXPECT_EQ(steps.Back(), -1);
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步");
    EXPECT_EQ(steps.Next(), 1);
    EXPECT_FALSE(steps.TakeNewPage(1)) << "a visited page is kept, not made again";
    EXPECT_EQ(Narrow(steps.GetNextText()), "下一步");
    EXPECT_EQ(steps.Finish(), -1);
    EXPECT_EQ(steps.PressNext(), 2);
    EXPECT_EQ(Narrow(steps.GetNextText()), "完成");
    EXPECT_EQ(Narrow(steps.GetCaption()), "导入 第3步骤 - [确认]");
    EXPECT_EQ(steps.Next(), -1);
    EXPECT_EQ(steps.PressNext(), 2) << "on the last page the button finishes";

    CWizardSteps single;
    single.Start(L"m", {L"only"});
    EXPECT_EQ(Narrow(single.GetNextText()), "完成");
    EXPECT_TRUE(single.IsNextEnabled());
    EXPECT_EQ(single.Finish(), 0);

    CWizardSteps none;
    none.Start(L"m", {});
    EXPECT_FALSE(none.IsNextEnabled());
    EXPECT_EQ(none.Next(), -1);
    EXPECT_EQ(none.Finish(), -1);
}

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
    EXPECT_TRUE(router.TakeTabChange(0, vars));
    EXPECT_EQ(Narrow(vars.GetValue(L"MPAGE_TABINDEX")), "0");
    EXPECT_EQ(Narrow(vars.GetValue(L"A")), "1");
    EXPECT_FALSE(router.TakeTabChange(0, vars));
    EXPECT_TRUE(router.TakeTabChange(2, vars));
    EXPECT_EQ(Narrow(vars.GetValue(L"MPAGE_TABINDEX")), "2");
    EXPECT_EQ(Narrow(CMPageRouter::ContextName(L"Main")), "CTX_MPageTabedView_Main");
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
