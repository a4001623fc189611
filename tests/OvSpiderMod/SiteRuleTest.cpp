/*
 * Checks the site rule and the module entry that registers its classes. A rule keeps its settings
 * as text in a property bag, which InitProps empties, fills with initial values and then overlays
 * with the given row; typed getters and setters work on that same bag. Beside the bag the rule
 * holds preset values, run-time members and owned lists of fields, pages, filters and parameters.
 * The tests follow what each kind of load resets or keeps, how fields are found by name and sheet,
 * and that every listed item is destroyed with its list or with the rule.
 */
#include <gtest/gtest.h>

#include <vector>

#include "OvSpiderMod/siterule/ExtractURLParam.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/siterule/SiteSearchParam.h"
#include "OvSpiderMod/siterule/WebSpiderFieldFilter.h"
#include "OvSpiderMod/siterule/WebSpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderSitePage.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "SpiderModTestSupport.h"

namespace {

using namespace SpiderObjects;

// Uses a bare application instead of the fixture, because the fixture's application already has
// the classes registered. An entry called with null answers 0 and leaves the application without
// classes, so creation by id gives null.
TEST(SpiderModuleEntry, WithoutApplicationRegistersNothing) {
    RecordingApp app;
    EXPECT_EQ(InitApplicationModule(nullptr, 0), 0);
    EXPECT_TRUE(app.registered.empty());
    EXPECT_EQ(app.CreateRuntimeObj(6001), nullptr);
}

TEST_F(SpiderModTest, EntryRegistersTheClassesInOrderAndEachIsMadeById) {
    // Compares the whole sequence, so a class added to the module, dropped from it or registered
    // in another place has to be changed here too.
    EXPECT_EQ(app.registered,
              (std::vector<int>{6003, 6004, 6005, 6006, 6007, 6008, 6013, 6001, 6002, 6101, 6102}));
    EXPECT_TRUE(Make<ISpiderProxy>(6003));
    EXPECT_TRUE(Make<ISpiderSitePage>(6004));
    EXPECT_TRUE(Make<IExtractURLParam>(6005));
    EXPECT_TRUE(Make<ISpiderURLFilter>(6006));
    EXPECT_TRUE(Make<ISpiderFieldFilter>(6007));
    EXPECT_TRUE(Make<ISpiderLabelWord>(6008));
    EXPECT_TRUE(Make<ISiteSearchParam>(6013));
    EXPECT_TRUE(Make<IOXSpiderSite>(6001));
    EXPECT_TRUE(Make<ISpiderSiteField>(6002));
    // The id's class and no other.
    std::unique_ptr<CObject> page(app.CreateRuntimeObj(6004));
    EXPECT_EQ(dynamic_cast<IOXSpiderSite*>(page.get()), nullptr);
}

// Pins the size of the table, the number of integer settings and both ends. With 138 entries, 82
// of them integers, 56 are left as text. A new setting changes these figures.
TEST_F(SpiderModTest, SettingsListHasTheRulesKeysAndKinds) {
    int ints = 0;
    for (const SpiderSettingKey& key : kSpiderSiteSettings)
        ints += key.isInt ? 1 : 0;
    EXPECT_EQ(std::size(kSpiderSiteSettings), 138u);
    EXPECT_EQ(ints, 82);
    EXPECT_STREQ(kSpiderSiteSettings[0].name, L"SiteID");
    EXPECT_STREQ(kSpiderSiteSettings[137].name, L"EngineURL");
}

// Initial values go in before the row, so a row entry wins over them. With "From;" as the source
// tag the row's text is read, while the author tag it does not name keeps its initial text.
TEST_F(SpiderModTest, InitPropsSetsInitialValuesUnderTheRowAndEmptiesTheBagFirst) {
    struct Case {
        const char* name;
        COXObject row;
        const wchar_t* authorTag;
        const wchar_t* sourceTag;
        int scanOnce;
    } cases[] = {
        {"empty row", Row({}), L"作者;记者;编辑;录入;通讯员;", L"来源;摘自;源于;出处;", 1},
        {"row replaces", Row({{L"ScanSitePageOnce", L"0"}, {L"TextSourceTag", L"From;"}}),
         L"作者;记者;编辑;录入;通讯员;", L"From;", 0},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto site = Make<IOXSpiderSite>(6001);
        EXPECT_EQ(site->InitProps(&row.row), 1);
        EXPECT_EQ(site->GetTextAuthorTag(), row.authorTag);
        EXPECT_EQ(site->GetTextSourceTag(), row.sourceTag);
        EXPECT_EQ(site->GetTextPubDateTag(), L"发布日期;发布时间;");
        EXPECT_EQ(site->GetScanSitePageOnce(), row.scanOnce);
        // SiteID has no initial value, so it reads as 0 when the row leaves it out.
        EXPECT_EQ(site->GetSiteID(), 0);
    }
    // A second load keeps nothing of the first.
    auto site = Make<IOXSpiderSite>(6001);
    // Custom is no setting of the rule; it shows that the whole bag is emptied and not only the
    // known names. The author tag was replaced by this row and must return to its initial text
    // with the next one.
    COXObject first = Row({{L"SiteName", L"first"}, {L"Custom", L"x"}, {L"TextAuthorTag", L"A;"}});
    COXObject second = Row({{L"SiteURL", L"http://b/"}});
    site->InitProps(&first);
    site->InitProps(&second);
    CString value;
    EXPECT_FALSE(site->GetProps()->Lookup(L"SiteName", value));
    EXPECT_FALSE(site->GetProps()->Lookup(L"Custom", value));
    EXPECT_EQ(site->GetTextAuthorTag(), L"作者;记者;编辑;录入;通讯员;");
    EXPECT_EQ(site->GetSiteURL(), L"http://b/");
}

// "jpg,,doc," splits into jpg, an empty piece, doc and another empty piece, of which two stay.
TEST_F(SpiderModTest, AttachmentExtensionsAreTheNonEmptyPiecesAndRebuiltByEachLoad) {
    auto site = Make<IOXSpiderSite>(6001);
    COXObject row = Row({{L"ExtractAttFileParam", L"jpg,,doc,"}});
    site->InitProps(&row);
    // The reference is taken once and read again after the second load, so the list must be
    // refilled in place and not replaced by another object.
    CStringArray& list = site->GetAttFileExtList();
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], L"jpg");
    EXPECT_EQ(list[1], L"doc");
    COXObject other = Row({{L"ExtractAttFileParam", L"pdf"}});
    site->InitProps(&other);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], L"pdf");
}

// Settings are stored as text and converted at each read. "12abc" gives 12, "-3" keeps its sign,
// and text without a leading number gives 0 instead of an error.
TEST_F(SpiderModTest, IntSettingsReadTheLeadingNumberAndMissingTextIsAdded) {
    auto site = Make<IOXSpiderSite>(6001);
    site->SetSiteID(12);
    // The setter wrote the number as text, and the name is found without regard to case.
    EXPECT_EQ(site->GetProps()->GetValue(L"SITEID"), L"12");
    struct Case {
        const wchar_t* stored;
        int read;
    } cases[] = {{L"12abc", 12}, {L"abc", 0}, {L"", 0}, {L"-3", -3}};
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.stored).ToUtf8().GetString());
        site->SetProp(L"SiteID", row.stored);
        EXPECT_EQ(site->GetSiteID(), row.read);
    }
    CString value;
    // Lookup tells a missing entry from an empty one, which the getter's result cannot. It has to
    // run before GetSiteName, since that call adds the entry.
    ASSERT_FALSE(site->GetProps()->Lookup(L"SiteName", value));
    EXPECT_EQ(site->GetSiteName(), L"");
    EXPECT_TRUE(site->GetProps()->Lookup(L"SiteName", value));
    EXPECT_EQ(value, L"");
}

// Some stored names are spelled oddly, such as RecordSeprater. They are the keys under which
// existing rows keep their values, so correcting the spelling in a setter would miss those
// entries. The table gives the names in upper case because lookup ignores case.
TEST_F(SpiderModTest, SettersStoreUnderTheStoredSpelling) {
    auto site = Make<IOXSpiderSite>(6001);
    site->SetRecordSeprater(L"<hr>");
    site->SetURLToAbsoluteModle(L"http://x/@ID@");
    site->SetSaveSnashHtml(1);
    site->SetSaveSnashHtmlFolder(L"/snap");
    site->SetURLReqestHeaderModel(L"H: v");
    site->SetSYSRESID(7);
    site->SetUnmatchURLFilterAction(2);
    site->SetLogonPswd(L"secret");
    site->SetEngineURL(L"http://e/?q=@Q@");
    struct Case {
        const wchar_t* key;
        const wchar_t* stored;
    } cases[] = {
        {L"RECORDSEPRATER", L"<hr>"},       {L"URLTOABSOLUTEMODLE", L"http://x/@ID@"},
        {L"SAVESNASHHTML", L"1"},           {L"SAVESNASHHTMLFOLDER", L"/snap"},
        {L"URLREQESTHEADERMODEL", L"H: v"}, {L"SYSRESID", L"7"},
        {L"UNMATCHURLFILTERACTION", L"2"},  {L"LOGONPSWD", L"secret"},
        {L"ENGINEURL", L"http://e/?q=@Q@"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(CString(row.key).ToUtf8().GetString());
        CString value;
        EXPECT_TRUE(site->GetProps()->Lookup(row.key, value));
        EXPECT_EQ(value, row.stored);
    }
    // No InitProps ran, so the bag holds no initial values, and nine setters must leave nine
    // entries. Getters called before this line could add more.
    EXPECT_EQ(site->GetProps()->GetCount(), static_cast<INT_PTR>(std::size(cases)));
    EXPECT_EQ(site->GetRecordSeprater(), L"<hr>");
    EXPECT_EQ(site->GetSaveSnashHtml(), 1);
}

// A field is identified by its name without case and its sheet. The list and the lookup have to
// agree after each add, sheet change and removal, so the test checks both.
TEST_F(SpiderModTest, FieldIndexByNameAndSheet) {
    auto site = Make<IOXSpiderSite>(6001);
    // An empty or null name is refused and adds nothing, as the list size of 1 below confirms.
    EXPECT_EQ(site->AddSiteField(L"", 0, 5), nullptr);
    EXPECT_EQ(site->AddSiteField(nullptr, 0, 5), nullptr);
    ISpiderSiteField* title = site->AddSiteField(L"Title", 0, 5);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFieldName(), L"Title");
    EXPECT_EQ(title->GetSheetID(), 5);
    // A second add answers the same field and leaves its type.
    EXPECT_EQ(site->AddSiteField(L"Title", 1, 5), title);
    EXPECT_EQ(title->GetFieldType(), 0);
    ASSERT_EQ(site->GetSiteFields().GetSize(), 1);
    EXPECT_EQ(site->FindSiteField(L"TITLE", 5), title);
    EXPECT_EQ(site->FindSiteField(L"Title", 6), nullptr);
    ISpiderSiteField* body = site->AddSiteField(L"Body", 0, 6);

    // Moves Title from sheet 5 and Body from sheet 6 to sheet 7 and answers how many fields it
    // moved. The lookup must be keyed anew in the same step, or Title would still be found under 5
    // and not under 7.
    EXPECT_EQ(site->SetFieldsSheetID(7), 2);
    EXPECT_EQ(site->FindSiteField(L"Title", 5), nullptr);
    EXPECT_EQ(site->FindSiteField(L"Title", 7), title);
    EXPECT_EQ(site->FindSiteField(L"Body", 7), body);
    EXPECT_EQ(body->GetSheetID(), 7);
    EXPECT_EQ(site->GetSiteFields()[0], title);

    // The old sheet no longer names the field, so nothing is removed and the answer is 0.
    EXPECT_EQ(site->RemoveSiteField(L"Title", 5), 0);
    EXPECT_EQ(site->RemoveSiteField(L"Missing", 7), 0);
    EXPECT_EQ(site->GetSiteFields().GetSize(), 2);
    // Removal matches without case as well, and must take the field out of both the list and the
    // lookup; otherwise FindSiteField would hand out a released object.
    EXPECT_EQ(site->RemoveSiteField(L"title", 7), 1);
    ASSERT_EQ(site->GetSiteFields().GetSize(), 1);
    EXPECT_EQ(site->GetSiteFields()[0], body);
    EXPECT_EQ(site->FindSiteField(L"Title", 7), nullptr);

    EXPECT_EQ(site->RemoveAllSiteFields(), 1);
    EXPECT_EQ(site->GetSiteFields().GetSize(), 0);
    EXPECT_EQ(site->FindSiteField(L"Body", 7), nullptr);
    // With no fields left there is nothing to move, so the count is 0.
    EXPECT_EQ(site->SetFieldsSheetID(3), 0);
}

// AddSiteField gets its field from the application by class id. When that fails it has to answer
// null before it touches the list or the lookup, so that no null entry stays behind.
TEST(SpiderSiteRule, AddSiteFieldWithoutTheFieldClassAnswersNullAndChangesNothing) {
    COXAppBase app;  // no module entry: class 6002 is unknown
    CWebSpiderSiteInfo site;
    EXPECT_EQ(site.AddSiteField(L"Title", 0, 5), nullptr);
    EXPECT_EQ(site.GetSiteFields().GetSize(), 0);
    EXPECT_EQ(site.FindSiteField(L"Title", 5), nullptr);
}

// The children of the single root become name and value pairs, and a repeated name keeps its last
// value. An empty root is a valid document with no values, so it answers 1, unlike empty or null
// text. A document that fails to parse leaves no values, not even those read before the error.
TEST_F(SpiderModTest, PresetValuesFromADocument) {
    struct Case {
        const char* name;
        const wchar_t* xml;
        int result;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> values;
    } cases[] = {
        {"children", L"<ROOT><A>1</A><B>x</B></ROOT>", 1, {{L"A", L"1"}, {L"B", L"x"}}},
        {"later replaces", L"<ROOT><A>1</A><A>2</A></ROOT>", 1, {{L"A", L"2"}}},
        {"empty root", L"<ROOT/>", 1, {}},
        {"empty text", L"", 0, {}},
        {"null", nullptr, 0, {}},
        {"malformed", L"<ROOT><A>1</B></ROOT>", 0, {}},
        {"two roots", L"<A>1</A><B>2</B>", 0, {}},
    };
    auto site = Make<IOXSpiderSite>(6001);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A load starts from empty preset values, also when it fails.
        site->GetPresetValues()->SetAt(L"OLD", L"1");
        EXPECT_EQ(site->LoadPresetValues(row.xml), row.result);
        // OLD was set just before the load, so the count would be one too high if the load did not
        // clear first. This holds for the failing cases too, where the expected count is 0.
        EXPECT_EQ(site->GetPresetValues()->GetCount(), static_cast<INT_PTR>(row.values.size()));
        for (const auto& [key, value] : row.values)
            EXPECT_EQ(site->GetPresetValues()->GetValue(key), value);
    }
}

// Script text, the two flags and the gather count are plain members of the rule. InitProps leaves
// them alone although it empties the bag, while LoadFromXML resets them except for the gather
// count.
TEST_F(SpiderModTest, RunTimeMembersStayOutOfTheBagAndLoading) {
    auto site = Make<IOXSpiderSite>(6001);
    EXPECT_EQ(site->GetSiteScriptText(), L"");
    EXPECT_EQ(site->GetSitePageGenerated(), 0);
    EXPECT_EQ(site->GetHasAutoRegField(), 0);
    EXPECT_EQ(site->GetLogonGatherCount(), 0);
    EXPECT_NE(site->GetSiteProxies(), nullptr);
    site->SetSiteScriptText(L"function main() end");
    site->SetSitePageGenerated(1);
    site->SetHasAutoRegField(1);
    site->SetLogonGatherCount(9);
    COXObject row = Row({{L"SiteID", L"4"}});
    site->InitProps(&row);
    EXPECT_EQ(site->GetSiteScriptText(), L"function main() end");
    EXPECT_EQ(site->GetSitePageGenerated(), 1);
    EXPECT_EQ(site->GetHasAutoRegField(), 1);
    EXPECT_EQ(site->GetLogonGatherCount(), 9);
    EXPECT_EQ(site->GetProps()->GetCount(), 5);  // the row and the four initial values
    // Reading the XML form starts the run-time members again (the gather count stays).
    EXPECT_EQ(site->LoadFromXML(L"<ROOT/>"), 1);
    EXPECT_EQ(site->GetSiteScriptText(), L"");
    EXPECT_EQ(site->GetSitePageGenerated(), 0);
    EXPECT_EQ(site->GetHasAutoRegField(), 0);
    EXPECT_EQ(site->GetLogonGatherCount(), 9);
    EXPECT_EQ(site->FindSearchParam(L"Q"), nullptr);
}

// Items that count their destruction, one kind per list of the rule.
struct DestroyCounts {
    // One counter serves all four parameter lists, so its value grows as they are cleared one
    // after the other.
    int pages = 0, fields = 0, params = 0, urlFilters = 0, recdFilters = 0, searchParams = 0;
};

// Adds one item to each of nine lists, which take over ownership. The items report to the given
// counters, so those must still exist when the items are destroyed.
void FillEveryList(IOXSpiderSite& site, DestroyCounts& counts) {
    site.GetSitePages().Add(new CountedItem<CWebSpiderSitePage>(counts.pages));
    site.GetSiteFields().Add(new CountedItem<CWebSpiderSiteField>(counts.fields));
    site.GetSiteSearchParams().Add(new CountedItem<CSiteSearchParam>(counts.searchParams));
    site.GetURLFilters().Add(new CountedItem<CWebSpiderURLFilter>(counts.urlFilters));
    site.GetRecdFieldFilters().Add(new CountedItem<CWebSpiderFieldFilter>(counts.recdFilters));
    for (auto* list : {&site.GetExtrURLParams(), &site.GetExtrPageParams(), &site.GetExtrListParams(),
                       &site.GetExtrLogonParams()})
        list->Add(new CountedItem<CExtractURLParam>(counts.params));
}

// Runs in two halves: each list is first cleared by its own method, then all are filled again and
// the rule itself is released.
TEST_F(SpiderModTest, RemoveAllReleasesEachListAndReleaseReleasesEverything) {
    DestroyCounts counts;
    auto site = Make<IOXSpiderSite>(6001);
    FillEveryList(*site, counts);
    struct Case {
        const char* name;
        int (IOXSpiderSite::*remove)();
        int* destroyed;
        // The order of the rows matters for the last four. They share the params counter, so the
        // expected values run 1, 2, 3, 4 and a method that cleared a second list would be noticed
        // at once.
        int expected;
    } cases[] = {
        {"pages", &IOXSpiderSite::RemoveAllSitePages, &counts.pages, 1},
        {"fields", &IOXSpiderSite::RemoveAllSiteFields, &counts.fields, 1},
        {"search", &IOXSpiderSite::RemoveAllSearchParams, &counts.searchParams, 1},
        {"url filters", &IOXSpiderSite::RemoveAllURLFilters, &counts.urlFilters, 1},
        {"record filters", &IOXSpiderSite::RemoveAllRecdFieldFilters, &counts.recdFilters, 1},
        {"special-link params", &IOXSpiderSite::RemoveAllExtrURLParams, &counts.params, 1},
        {"site-page params", &IOXSpiderSite::RemoveAllExtrPageParams, &counts.params, 2},
        {"next-page params", &IOXSpiderSite::RemoveAllExtrListParams, &counts.params, 3},
        {"log-on params", &IOXSpiderSite::RemoveAllExtrLogonParams, &counts.params, 4},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(((*site).*row.remove)(), 1);
        EXPECT_EQ(*row.destroyed, row.expected);
    }
    // Sizes cannot be negative, so a sum of 0 means that each of the nine lists is empty.
    EXPECT_EQ(site->GetSitePages().GetSize() + site->GetSiteFields().GetSize() +
                  site->GetSiteSearchParams().GetSize() + site->GetURLFilters().GetSize() +
                  site->GetRecdFieldFilters().GetSize() + site->GetExtrURLParams().GetSize() +
                  site->GetExtrPageParams().GetSize() + site->GetExtrListParams().GetSize() +
                  site->GetExtrLogonParams().GetSize(),
              0);

    // Fresh counters keep the second half apart from the totals of the first.
    DestroyCounts released;
    FillEveryList(*site, released);
    COXObject proxyRow = Row({{L"ProxyServer", L"S"}, {L"ProxyPort", L"80"}});
    ASSERT_NE(site->GetSiteProxies()->AddProxy(&proxyRow), nullptr);
    // Releases the rule explicitly, while the counters are in scope and can still be checked. A
    // proxy was added before it, so the release also runs with a filled proxy list.
    site.reset();
    EXPECT_EQ(
        released.pages + released.fields + released.searchParams + released.urlFilters + released.recdFilters,
        5);
    // One item from each of the four parameter lists.
    EXPECT_EQ(released.params, 4);
}

}  // namespace
