/*
 * Drives a CWizardNavigator over sites built from small property tables and compares the page keys
 * it answers with expected lists. NextKey and BackKey give the neighbouring page or a WIZNAV_ code
 * for finishing or staying. The field page is one key shown for field after field: NextField and
 * PrevField move a position held in the navigator, and the key answers depend on that position. A
 * caller therefore has to move the position itself between two key queries. FinishOrder is checked
 * apart from the walk, since it lists pages in another sequence.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/ui/rulecfg/model/WizardNavigator.h"
#include "SpiderModTestSupport.h"

namespace {

using namespace SpiderRuleCfg;
using Settings = std::vector<std::pair<const wchar_t*, const wchar_t*>>;

class WizardNavigatorTest : public SpiderModTest {
protected:
    // Properties are set as text by name, so a table row states only what differs from a newly
    // made site; an empty list leaves the defaults. Ownership passes to the caller, which keeps
    // the site in scope while a navigator made from its raw pointer is in use.
    Owned<IOXSpiderSite> Site(const Settings& settings) {
        Owned<IOXSpiderSite> site = Make<IOXSpiderSite>(6001);
        for (const auto& [name, value] : settings)
            site->SetProp(name, value);
        return site;
    }
    // The keys Next visits from key until the wizard finishes (bounded).
    static std::vector<int> Walk(CWizardNavigator& nav, int key) {
        // The start key is recorded before the first query, so it heads the list even if the
        // wizard finishes at once.
        std::vector<int> keys{key};
        // The bound counts field steps as well as page changes. A navigator whose answers form a
        // loop ends as a wrong list after 40 queries instead of hanging the test.
        for (int i = 0; i < 40; ++i) {
            int next = nav.NextKey(key);
            if (next == WIZNAV_FINISH || next == WIZNAV_STAY)
                break;
            // Staying on the field page means another field is due. The position must advance
            // here, or NextKey would give the same answer again; the key is not recorded twice, so
            // 14 appears once however many fields there are.
            if (next == WIZKEY_FIELD && key == WIZKEY_FIELD) {
                WizField field;
                nav.NextField(field);
                continue;
            }
            // Entering from another page restarts the field walk and takes the first field, as
            // NextKey judges what follows the field page by the current position.
            if (next == WIZKEY_FIELD) {
                nav.ResetFieldWalk();
                WizField field;
                nav.NextField(field);
            }
            keys.push_back(key = next);
        }
        return keys;
    }
};

// One site and the keys expected from Walk. The mode selects the start page, while recordFilter
// and labelWords are the two switches behind pages 16 and 17.
struct WalkCase {
    const char* name;
    int mode;
    Settings settings;
    int recordFilter;
    int labelWords;
    std::vector<int> keys;
};

// Each row lists the full path, so a page that wrongly appears or vanishes fails it. Page 13 needs
// both next-page flags. GatherURLOnly drops 11 and 12 on an ordinary site, but SiteType 3 keeps
// them and instead leaves out 7, 8, 9 and 13, even with their flags set. Mode 2 goes through 3 and
// 5 without NeedLogin.
TEST_F(WizardNavigatorTest, NextWalksThePagesTheSettingsTurnOn) {
    const WalkCase cases[] = {
        {"plain site", 0, {}, 0, 0, {0, 8, 9, 10, 11, 12, 14, 15, 19}},
        {"next page needs both flags",
         0,
         {{L"SpiderHtmlNextPage", L"1"}},
         0,
         0,
         {0, 8, 9, 10, 11, 12, 14, 15, 19}},
        {"both next-page flags",
         0,
         {{L"SpiderHtmlNextPage", L"1"}, {L"CustomNextPageRule", L"1"}},
         0,
         0,
         {0, 8, 9, 10, 11, 12, 13, 14, 15, 19}},
        {"site script", 0, {{L"NeedScript", L"1"}}, 0, 0, {0, 8, 9, 10, 11, 12, 14, 15, 18, 19}},
        {"both switches", 0, {}, 1, 1, {0, 8, 9, 10, 11, 12, 14, 15, 16, 17, 19}},
        {"label words only", 0, {}, 0, 1, {0, 8, 9, 10, 11, 12, 14, 15, 17, 19}},
        {"micro-blog",
         0,
         {{L"SiteType", L"3"},
          {L"ExtractSpecialURL", L"1"},
          {L"SpiderHtmlNextPage", L"1"},
          {L"CustomNextPageRule", L"1"},
          {L"GatherURLOnly", L"1"}},
         0,
         0,
         {0, 10, 11, 12, 14, 15, 19}},
        {"links only", 0, {{L"GatherURLOnly", L"1"}}, 0, 0, {0, 8, 9, 10, 14, 15, 19}},
        {"access pages",
         0,
         {{L"UseProxy", L"1"}, {L"NeedLogin", L"1"}, {L"NeedPostData", L"1"}},
         0,
         0,
         {0, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 19}},
        {"post data and special links",
         0,
         {{L"NeedPostData", L"1"}, {L"ExtractSpecialURL", L"1"}},
         0,
         0,
         {0, 6, 7, 8, 9, 10, 11, 12, 14, 15, 19}},
        {"search site", 1, {{L"NeedLogin", L"1"}}, 0, 0, {1, 5, 8, 9, 10, 11, 12, 14, 15, 19}},
        {"forum template", 2, {}, 0, 0, {2, 3, 5, 8, 9, 10, 11, 12, 14, 15, 19}},
    };
    CArray<WizField> fields;
    // With a single field, entering page 14 takes TITLE and the next query already leads on to 15.
    fields.Add(WizField{L"TITLE", 50, 0});
    for (const WalkCase& row : cases) {
        SCOPED_TRACE(row.name);
        Owned<IOXSpiderSite> site = Site(row.settings);
        CWizardNavigator nav(site.get(), row.mode, row.recordFilter, row.labelWords);
        nav.SetFields(fields);
        EXPECT_EQ(Walk(nav, nav.StartKey()), row.keys);
        // Walk drops the code that ended it and would also stop on WIZNAV_STAY, so the finish
        // after the last page is asserted separately.
        EXPECT_EQ(nav.NextKey(WIZKEY_END), WIZNAV_FINISH);
    }
}

struct BackCase {
    const char* name;
    int mode;
    Settings settings;
    int key;
    int back;
};

// Back goes to the nearest earlier page that applies: from 8 with UseProxy alone that is 4, with
// NeedLogin added 5. NeedCheckCode alone is enough to make 5 the page before 6. With SpiderMethod
// 2 even page 8 has no way back.
TEST_F(WizardNavigatorTest, BackFollowsTheTable) {
    const BackCase cases[] = {
        {"back on 0", 0, {}, 0, WIZNAV_STAY},
        {"back on 1", 1, {}, 1, WIZNAV_STAY},
        {"back on 2", 2, {}, 2, WIZNAV_STAY},
        {"links to base", 0, {}, 8, 0},
        {"links to special links", 0, {{L"ExtractSpecialURL", L"1"}, {L"UseProxy", L"1"}}, 8, 7},
        {"links to proxy", 0, {{L"UseProxy", L"1"}}, 8, 4},
        {"links to log-on", 0, {{L"UseProxy", L"1"}, {L"NeedLogin", L"1"}}, 8, 5},
        {"log-on to proxy", 0, {{L"UseProxy", L"1"}}, 5, 4},
        {"log-on to first", 1, {}, 5, 1},
        {"post data with check code only", 0, {{L"NeedCheckCode", L"1"}, {L"UseProxy", L"1"}}, 6, 5},
        {"post data to proxy", 0, {{L"UseProxy", L"1"}}, 6, 4},
        {"proxy to first in mode 2", 2, {}, 4, 3},
        {"forum page to template", 2, {}, 3, 2},
        {"special links in mode 2", 2, {}, 7, 5},
        {"special links in mode 1", 1, {}, 7, 1},
        {"micro-blog paged URLs", 0, {{L"SiteType", L"3"}}, 10, 0},
        {"micro-blog paged URLs after post data", 0, {{L"SiteType", L"3"}, {L"NeedPostData", L"1"}}, 10, 6},
        {"paged URLs to filter", 0, {}, 10, 9},
        {"filter to links", 0, {}, 9, 8},
        {"first field to range", 0, {}, 14, 12},
        {"first field, links only", 0, {{L"GatherURLOnly", L"1"}}, 14, 10},
        {"first field, next page", 0, {{L"SpiderHtmlNextPage", L"1"}, {L"CustomNextPageRule", L"1"}}, 14, 13},
        {"first field, micro-blog", 0, {{L"SiteType", L"3"}, {L"GatherURLOnly", L"1"}}, 14, 12},
        {"end to trimming", 0, {}, 19, 15},
        {"end to script", 0, {{L"NeedScript", L"1"}}, 19, 18},
        {"script to trimming", 0, {{L"NeedScript", L"1"}}, 18, 15},
        {"scripted site", 0, {{L"SpiderMethod", L"2"}}, 8, WIZNAV_STAY},
    };
    for (const BackCase& row : cases) {
        SCOPED_TRACE(row.name);
        Owned<IOXSpiderSite> site = Site(row.settings);
        // No fields are set, so Back from 14 leaves the field page at once instead of stepping
        // through fields.
        CWizardNavigator nav(site.get(), row.mode, 0, 0);
        EXPECT_EQ(nav.BackKey(row.key), row.back);
    }
}

// With both switches on, Back passes 17 and 16 before 15; with the label words off, it goes from
// 19 straight to 16.
TEST_F(WizardNavigatorTest, BackOverTheSwitchPages) {
    Owned<IOXSpiderSite> site = Site({});
    CWizardNavigator both(site.get(), 0, 1, 1);
    EXPECT_EQ(both.BackKey(19), 17);
    EXPECT_EQ(both.BackKey(17), 16);
    EXPECT_EQ(both.BackKey(16), 15);
    CWizardNavigator filterOnly(site.get(), 0, 1, 0);
    EXPECT_EQ(filterOnly.BackKey(19), 16);
}

// The fields of sheet 50 come first, then those of the reply sheet named by SubSheetID, in one
// continuous walk that can be retraced across the border between them.
TEST_F(WizardNavigatorTest, TheFieldWalkCrossesIntoTheReplySheetAndBack) {
    Owned<IOXSpiderSite> site = Site({{L"SiteType", L"2"}, {L"SubSheetID", L"51"}});
    CWizardNavigator nav(site.get(), 0, 0, 0);
    CArray<WizField> fields;
    for (const wchar_t* name : {L"TITLE", L"BODY", L"AUTHOR"})
        fields.Add(WizField{name, 50, 0});
    for (const wchar_t* name : {L"REPLY", L"REPLYER"})
        fields.Add(WizField{name, 51, 0});
    nav.SetFields(fields);

    std::vector<CString> forward;
    WizField field;
    ASSERT_TRUE(nav.NextField(field));
    forward.push_back(field.name);
    while (nav.NextKey(WIZKEY_FIELD) == WIZKEY_FIELD) {
        ASSERT_TRUE(nav.NextField(field));
        forward.push_back(field.name);
    }
    EXPECT_EQ(forward, (std::vector<CString>{L"TITLE", L"BODY", L"AUTHOR", L"REPLY", L"REPLYER"}));
    EXPECT_EQ(field.sheetId, 51);
    EXPECT_EQ(nav.NextKey(WIZKEY_FIELD), WIZKEY_TRIM);
    // A refused step leaves the position on REPLYER, which is why the backward walk below begins
    // with REPLY.
    EXPECT_FALSE(nav.NextField(field));

    std::vector<CString> backward;
    while (nav.BackKey(WIZKEY_FIELD) == WIZKEY_FIELD) {
        ASSERT_TRUE(nav.PrevField(field));
        backward.push_back(field.name);
    }
    EXPECT_EQ(backward, (std::vector<CString>{L"REPLY", L"AUTHOR", L"BODY", L"TITLE"}));
    EXPECT_EQ(nav.BackKey(WIZKEY_FIELD), WIZKEY_SPAN);

    // The field is found whatever the case of its name, and the step back from the first reply
    // field lands on the last field of the other sheet.
    nav.SetCurrentField(WizField{L"reply", 51, 0});
    ASSERT_TRUE(nav.PrevField(field));
    EXPECT_EQ(field.name, L"AUTHOR");
}

// SpiderMethod 2 outweighs the proxy setting and both switches: page 0 is the whole wizard, and
// the only page to store.
TEST_F(WizardNavigatorTest, AScriptedSiteFinishesFromTheFirstPage) {
    Owned<IOXSpiderSite> site = Site({{L"SpiderMethod", L"2"}, {L"UseProxy", L"1"}});
    CWizardNavigator nav(site.get(), 0, 1, 1);
    EXPECT_EQ(nav.NextKey(0), WIZNAV_FINISH);
    EXPECT_EQ(nav.BackKey(0), WIZNAV_STAY);
    CArray<int> order = nav.FinishOrder();
    ASSERT_EQ(order.GetSize(), 1);
    EXPECT_EQ(order[0], 0);
}

// The storing order is not the display order: 10 comes right after the opening pages and 11 only
// after 15. Pages such as 4 to 7, 13 and 18 are listed even though this site turns none of them
// on, whereas 16 and 17 still depend on their switches.
TEST_F(WizardNavigatorTest, FinishStoresInItsOrder) {
    struct Row {
        int mode;
        int switches;
        std::vector<int> keys;
    };
    const Row rows[] = {
        {0, 0, {0, 10, 6, 4, 5, 7, 8, 9, 12, 13, 14, 15, 11, 18, 19}},
        {1, 1, {1, 10, 6, 4, 5, 7, 8, 9, 12, 13, 14, 15, 11, 16, 17, 18, 19}},
        {2, 0, {2, 3, 10, 6, 4, 5, 7, 8, 9, 12, 13, 14, 15, 11, 18, 19}},
    };
    Owned<IOXSpiderSite> site = Site({});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        CWizardNavigator nav(site.get(), row.mode, row.switches, row.switches);
        CArray<int> order = nav.FinishOrder();
        EXPECT_EQ(std::vector<int>(order.GetData(), order.GetData() + order.GetSize()), row.keys);
    }
}

}  // namespace
