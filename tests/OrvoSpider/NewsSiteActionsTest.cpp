// Site creation from address lists (sites that refer to a template site, named after their pages
// on a loopback server) and from one web-news address (the news-site template).
#include <httplib.h>

#include <chrono>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "SheetWorld.h"

namespace {

// A facade that keeps copies of what it is given; it refuses a site whose address holds refuse.
class KeepingFacade : public CObject, public ISpiderObject {
public:
    // A refused address leaves nothing behind: err is filled and 0 returned before the copy is
    // taken. An accepted site gets the count of kept sites as its id, so ids run 1, 2, 3 in the
    // order of the calls.
    int AddNewSpiderWebSite(int* siteId, COXObject* values, int, CString* err) override {
        if (!refuse.IsEmpty() && values->GetValue(L"SITEURL").Find(refuse) >= 0) {
            *err = L"refused " + values->GetValue(L"SITEURL");
            return 0;
        }
        // Kept by value, so a test can read it however long the caller's own object lives.
        added.push_back(*values);
        *siteId = static_cast<int>(added.size());
        return 1;
    }
    // Holds only the latest save: settings, fields, filters and preset are overwritten on each
    // call, while saves counts up. Props are copied one by one because the site and its field and
    // filter lists belong to the caller.
    int SaveSpiderSiteInfo(IOXSpiderSite* site, int, CString* err) override {
        ++saves;
        settings = *site->GetProps();
        fields.clear();
        for (INT_PTR i = 0; i < site->GetSiteFields().GetSize(); ++i)
            fields.push_back(*site->GetSiteFields().GetAt(i)->GetProps());
        filters.clear();
        for (INT_PTR i = 0; i < site->GetURLFilters().GetSize(); ++i)
            filters.push_back(*site->GetURLFilters().GetAt(i)->GetProps());
        // A site without preset values empties the copy, so values of an earlier save cannot pass
        // for those of this one.
        preset = site->GetPresetValues() ? *site->GetPresetValues() : COXObject();
        recognition = site->GetHasAutoRegField();
        // Unlike in AddNewSpiderWebSite, any non-empty refuse turns the save down whatever the
        // address, and its text is itself the error. By now the call has been counted and copied,
        // so saves includes refused calls.
        if (!refuse.IsEmpty()) {
            *err = refuse;
            return 0;
        }
        return 1;
    }
    // Two uses: a piece of the address to refuse when a site is added, the whole error text when a
    // site is saved. Empty accepts everything.
    CString refuse;
    std::vector<COXObject> added;
    int saves = 0;
    COXObject settings;
    std::vector<COXObject> fields;
    std::vector<COXObject> filters;
    COXObject preset;
    // -1 stands for no save yet, so a check for 0 cannot pass on a facade that was never called.
    int recognition = -1;
};

class NewsSiteActionsTest : public SheetWorld {
protected:
    // The base comes first because it prepares the databases the rows go into. A failed ASSERT
    // leaves only the function it stands in, hence the HasFatalFailure checks after each step that
    // may fail.
    void SetUp() override {
        SheetWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddSheetRow(50, "TextSheet", "新闻", "TBLTEXTSHEET", 1);
        AddSheetRow(51, "Other51", "其他");
        // Channel 5 belongs to the news sheet 50 and channel 6 to sheet 51, which gives the tests
        // one fitting and one unfitting channel. No row is added here for 99, the channel that is
        // gone.
        Sql(m_appDb, "INSERT INTO SYSITEMINFO VALUES(5,50,'',0,0),(6,51,'',0,0)");
        // Site groups' template is the configuration's, as shipped.
        Sql(m_config, "INSERT INTO SYSRESTEMPL VALUES(90,'RES_SYSITEMINFO','频道','SYSITEMINFO',NULL,NULL)");
        StartSheets();
        if (HasFatalFailure())
            return;
        // Registered once the application is up, so that site calls end in the facade. Clearing
        // the client's pointer afterwards keeps an object held since start-up from being used in
        // its place.
        app->RegisterInterface(L"GUID_OVSPIDEROBJECT", &facade);
        SpiderClient::gSpiderObject = nullptr;
    }
    // The site properties travel as XML text inside one parameter of the call. By default the site
    // goes to channel 5, the one on the news sheet, without preset values.
    CString AddNewsSite(const COXObject& subSite, const CString& item = L"5", const CString& preset = L"") {
        return Call(L"CallAddWebNewsSpiderSite", {{L"PAM_SAVETOUSERITEM", item},
                                                  {L"PAM_SUBSITEPROPS", subSite.ToXML()},
                                                  {L"PAM_PRESETVALUES", preset}});
    }
    // A null depth leaves the property out altogether, which is a different input from an empty
    // text; the depth table tests both.
    static COXObject SubSite(const wchar_t* url, const wchar_t* name, const wchar_t* depth = nullptr) {
        COXObject props;
        props.SetAt(L"PAM_SITEURL", url);
        props.SetAt(L"PAM_SITENAME", name);
        if (depth)
            props.SetAt(L"PAM_SPIDERDEPTH", depth);
        return props;
    }

    // Its address is registered with the application, so it has to live as long as the fixture.
    // Each test has its own fixture and so starts with empty copies and a count of 0.
    KeepingFacade facade;
};

// Runs the refusals first, while nothing has been added, then one list that mixes good, refused,
// blank, repeated and missing addresses.
TEST_F(NewsSiteActionsTest, AddressListMakesReferringSitesNamedAfterTheirPages) {
    httplib::Server server;
    // The only page served. /refused and /missing have no handler and are answered with 404, so no
    // title can be read from them.
    server.Get("/news", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>国内新闻_示例网</title></head><body>x</body></html>",
                             "text/html; charset=utf-8");
    });
    // The system picks a free port, so parallel runs do not collide. Binding before the thread
    // starts makes the port known for the addresses below.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own. The
    // wait after it is bounded at 500 times 10 ms, about 5 seconds.
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CString base = CString::FromUtf8("http://127.0.0.1:" + std::to_string(port));
    // The defaults are valid, so each refusal below spoils a single argument.
    auto batch = [&](const CString& urls, const wchar_t* item = L"7", const wchar_t* followed = L"3") {
        return Call(L"CallBatchAddSiteURLs", {{L"PAM_SITEURLS", urls},
                                              {L"PAM_SAVETOUSERITEM", item},
                                              {L"PAM_SPIDERSHEETID", L"50"},
                                              {L"PAM_TEMPLATESITEID", followed}});
    };

    // Only line breaks and a space: once blank lines are dropped, no address is left.
    EXPECT_EQ(ErrorText(batch(L"\r\n\n \r\n")), L"请输入一个或多个采集站点");
    EXPECT_EQ(ErrorText(batch(base + L"/news", L"0")), L"请选择一个保存目录");
    EXPECT_EQ(ErrorText(batch(base + L"/news", L"7", L"0")), L"请选择新站点参照的站点");
    EXPECT_TRUE(facade.added.empty());

    // Five lines, one of them blank, make four addresses. The facade turns down the second, so
    // three are added. The answer is still empty, because the refusal is told in a message box and
    // not as the call's error.
    facade.refuse = L"/refused";
    EXPECT_EQ(
        batch(base + L"/news\r\n" + base + L"/refused\r\n\r\n" + base + L"/news\r\n" + base + L"/missing"),
        L"");
    ASSERT_EQ(facade.added.size(), 3u) << "a refused address does not stop the others";
    std::vector<FakeGuiHost::Box> boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.Find(L"refused " + base + L"/refused"), -1);

    // In list order without the refused one. The title "国内新闻_示例网" is cut at the underscore, which
    // leaves "国内新闻"; the page that could not be fetched still makes a site, with an empty name.
    const wchar_t* names[] = {L"国内新闻", L"国内新闻", L""};
    const wchar_t* paths[] = {L"/news", L"/news", L"/missing"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        COXObject& site = facade.added[i];
        CString url = base + paths[i];
        EXPECT_EQ(site.GetValue(L"SITEURL"), url);
        EXPECT_EQ(site.GetValue(L"SITENAME"), names[i]);
        EXPECT_EQ(site.GetValue(L"HASHCODE"), DataEncrypt::COXDataEncrypt::MakeStringHash(url));
        EXPECT_EQ(site.GetValue(L"SYSRESID"), L"50");
        EXPECT_EQ(site.GetValue(L"USERITEMID"), L"7");
        EXPECT_EQ(site.GetValue(L"MAXSPIDERDEPTH"), L"1");
        EXPECT_EQ(site.GetValue(L"ENABLEFLAG"), L"1");
        // Two layers of XML: SITERULE is a document whose SPIDERSITEINFO value is again XML text.
        // Each has to be parsed before the reference to template site 3 can be read.
        COXObject rule, reference;
        ASSERT_TRUE(rule.FromXML(site.GetValue(L"SITERULE")));
        ASSERT_TRUE(reference.FromXML(rule.GetValue(L"SPIDERSITEINFO")));
        EXPECT_EQ(reference.GetValue(L"RefSiteID"), L"3");
        EXPECT_EQ(reference.GetValue(L"RefSiteAtPos"), L"0");
        EXPECT_EQ(reference.GetValue(L"SITEURL"), url);
        EXPECT_EQ(reference.GetValue(L"SITENAME"), names[i]);
    }
    EXPECT_EQ(facade.added[0].GetValue(L"HASHCODE"), facade.added[1].GetValue(L"HASHCODE"))
        << "the same address twice makes two sites";
    // Stopping comes before joining: listen_after_bind returns only then, and join would otherwise
    // wait forever.
    server.stop();
    thread.join();
}

// Every expected value comes from one of three places: the template, the user parameters or the
// given site properties. The empty pieces in "a,,b" and ",ad" are there to show that they yield no
// words.
TEST_F(NewsSiteActionsTest, NewsSiteTakesTheTemplateItsFieldsAndFilters) {
    SetAppUserParam(L"ATTSAVEFOLDER", L"att/");
    COXObject subSite = SubSite(L"http://127.0.0.1/news/", L"示例网_新闻中心", L"2");
    subSite.SetAt(L"PAM_SITERULE", L"a,,b");
    subSite.SetAt(L"PAM_NOTINCWORD", L",ad");
    EXPECT_EQ(AddNewsSite(subSite, L"5", L"<CITY>北京</CITY>"), L"");
    ASSERT_EQ(facade.saves, 1);
    struct Setting {
        const wchar_t* name;
        CString value;
    } settings[] = {
        {L"EnableFlag", L"1"},
        {L"UseProxy", L"0"},
        {L"SpiderPeriod", L"1"},
        {L"AttFileSaveMode", L"2"},
        {L"AttFileSaveFolder", L"att/"},
        {L"CreateSubFolder", L"1"},
        {L"CompactAttFile", L"1"},
        {L"ExtractAttFileMethod", L"0"},
        {L"SpiderCycVal", L"20"},
        {L"SpiderCycUnit", L"1"},
        {L"ExtractAttFileParam", L"jpg;gif;bmp;jpeg;png;"},
        {L"SpiderOtherSite", L"0"},
        {L"SpiderFileExt", L"htm;html;shtml;asp;jsp;php;txt;aspx;"},
        {L"SpiderOnlyFileExt", L"1"},
        {L"TextAuthorTag", L"作者;记者;编辑;录入;通讯员;"},
        {L"TextSourceTag", L"来源;摘自;源于;出处;稿源;"},
        {L"TextPubDateTag", L"发布日期;发布时间;"},
        {L"SiteURL", L"http://127.0.0.1/news/"},
        {L"SiteName", L"示例网_新闻中心"},
        {L"SYSRESID", L"50"},
        {L"USERITEMID", L"5"},
        {L"ResAtPos", L"1"},
        {L"SiteType", L"0"},
        {L"MaxSpiderDepth", L"2"},
        {L"SpiderHtmlNextPage", L"1"},
        {L"HashCode", DataEncrypt::COXDataEncrypt::MakeStringHash(L"http://127.0.0.1/news/")},
        // An empty row's initial value, as a site of the wizard starts with.
        {L"ScanSitePageOnce", L"1"},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(CString(setting.name).ToUtf8().GetString());
        EXPECT_EQ(facade.settings.GetValue(setting.name), setting.value);
    }
    EXPECT_EQ(facade.settings.GetValue(L"RenameAttFileRule"), L"");
    // The fields are fixed by the template, so the site is saved without automatic recognition.
    EXPECT_EQ(facade.recognition, 0);

    // The default author and source are the site name up to the underscore: "示例网_新闻中心" gives
    // "示例网". The keepHtml column is the expected value of three properties, set for the content
    // field alone.
    struct Field {
        const wchar_t* name;
        const wchar_t* recognised;
        const wchar_t* defaultValue;
        const wchar_t* keepHtml;
    } fields[] = {
        {L"NEWSTITLE", L"TEXTTITLE", L"", L""},         {L"NEWSAUTHOR", L"TEXTAUTHOR", L"示例网", L""},
        {L"NEWSSOURCE", L"TEXTSOURCE", L"示例网", L""}, {L"NEWSCONTENT", L"TEXTCONTENT", L"", L"1"},
        {L"NEWSKEYWORDS", L"TEXTKEYWORDS", L"", L""},   {L"NEWSABSTRACT", L"TEXTABSTRACT", L"", L""},
        {L"PUBDATETIME", L"TEXTPUBDATE", L"12", L""},
    };
    ASSERT_EQ(facade.fields.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        COXObject& field = facade.fields[i];
        EXPECT_EQ(field.GetValue(L"FieldName"), fields[i].name);
        EXPECT_EQ(field.GetValue(L"ExtractFieldMethod"), L"1");
        EXPECT_EQ(field.GetValue(L"ExtractParam1"), fields[i].recognised);
        EXPECT_EQ(field.GetValue(L"DefaultValue"), fields[i].defaultValue);
        EXPECT_EQ(field.GetValue(L"KeepHtmlTag"), fields[i].keepHtml);
        EXPECT_EQ(field.GetValue(L"ExtractFieldAtt"), fields[i].keepHtml);
        EXPECT_EQ(field.GetValue(L"CombinNextPage"), fields[i].keepHtml);
    }

    // Filters all must pass: the words to contain are one filter's alternatives (a link with any of
    // them is gathered, as the dialog's preview keeps it), each word not to contain a filter.
    const wchar_t* words[] = {L"a b", L"ad"};
    // Operator 0 goes with the words to contain, 1 with a word not to contain. "a,,b" thus becomes
    // one filter "a b" with 0, and ",ad" one filter "ad" with 1.
    const wchar_t* operators[] = {L"0", L"1"};
    ASSERT_EQ(facade.filters.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(facade.filters[i].GetValue(L"FilterKeywords"), words[i]);
        EXPECT_EQ(facade.filters[i].GetValue(L"FilterOperater"), operators[i]);
        EXPECT_EQ(facade.filters[i].GetValue(L"FilterPosition"), L"0");
        EXPECT_EQ(facade.filters[i].GetValue(L"FilterAction"), L"2");
    }
    EXPECT_EQ(facade.preset.GetValue(L"CITY"), L"北京");
}

// Each row varies one input against the same base and saves one site; the unreadable preset
// follows the row that set a city, so a leftover value would show.
TEST_F(NewsSiteActionsTest, DepthExtensionsAndPresetValuesFollowWhatIsGiven) {
    const wchar_t* kAtt = L"jpg;gif;bmp;jpeg;png;";
    const wchar_t* kPages = L"htm;html;shtml;asp;jsp;php;txt;aspx;";
    struct Row {
        const char* name;
        const wchar_t* depth;  // null: not given
        const wchar_t* attExt;
        const wchar_t* urlExt;
        const wchar_t* preset;
        const wchar_t* expectDepth;
        const wchar_t* expectMethod;
        const wchar_t* expectOnlyExt;
        const wchar_t* expectCity;
    } rows[] = {
        {"empty depth is one level", L"", kAtt, kPages, L"", L"1", L"0", L"1", L""},
        {"missing depth is one level", nullptr, kAtt, kPages, L"", L"1", L"0", L"1", L""},
        {"explicit 0 is no limit", L"0", kAtt, kPages, L"", L"0", L"0", L"1", L""},
        {"an extension list reads as method 0", L"3", L"jpg;gif", kPages, L"", L"3", L"0", L"1", L""},
        {"a number is a method", L"3", L"4", kPages, L"", L"3", L"4", L"1", L""},
        {"no page extensions", L"1", kAtt, L"", L"", L"1", L"0", L"0", L""},
        {"preset values", L"1", kAtt, kPages, L"<CITY>上海</CITY><AREA>x</AREA>", L"1", L"0", L"1", L"上海"},
        {"unreadable preset values", L"1", kAtt, kPages, L"<CITY>", L"1", L"0", L"1", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Parameters stay set from one row to the next, so every row writes both, even where it
        // uses the usual lists.
        SetAppUserParam(L"SPIDERATTFILEEXT", row.attExt);
        SetAppUserParam(L"SPIDERURLFILEEXT", row.urlExt);
        // Taken before the call, so that each row must add exactly one save and the checks below
        // read that row's site.
        int saves = facade.saves;
        EXPECT_EQ(AddNewsSite(SubSite(L"http://127.0.0.1/", L"站", row.depth), L"5", row.preset), L"");
        ASSERT_EQ(facade.saves, saves + 1);
        EXPECT_EQ(facade.settings.GetValue(L"MaxSpiderDepth"), row.expectDepth);
        // The attachment parameter serves two ends: "4" is a number and becomes the method, while
        // "jpg;gif" leaves the method at 0. The text itself is stored in ExtractAttFileParam
        // either way.
        EXPECT_EQ(facade.settings.GetValue(L"ExtractAttFileMethod"), row.expectMethod);
        EXPECT_EQ(facade.settings.GetValue(L"ExtractAttFileParam"), row.attExt);
        EXPECT_EQ(facade.settings.GetValue(L"SpiderFileExt"), row.urlExt);
        // The restriction to page extensions follows the list: 1 while it names some, 0 once it is
        // empty.
        EXPECT_EQ(facade.settings.GetValue(L"SpiderOnlyFileExt"), row.expectOnlyExt);
        EXPECT_EQ(facade.preset.GetValue(L"CITY"), row.expectCity);
    }
    // One entry over all eight rows: the broken "<CITY>" is logged and its site saved without
    // preset values, while empty and well-formed presets log nothing.
    EXPECT_EQ(LogCount(L"PAM_PRESETVALUES is not readable"), 1);
}

// The rows are refused before the facade is reached; the last call is refused by the facade
// itself, whose text has to come back as the error.
TEST_F(NewsSiteActionsTest, NewsSiteRefusalsChangeNothing) {
    struct Row {
        const char* name;
        const wchar_t* item;
        CString subSite;
        const wchar_t* answer;  // the error text; null: the empty answer
    } rows[] = {
        {"no channel", L"0", SubSite(L"http://127.0.0.1/", L"站").ToXML(), L"请选择一个保存频道"},
        {"a channel of another sheet", L"6", SubSite(L"http://127.0.0.1/", L"站").ToXML(),
         L"选择的频道不是新闻表单"},
        // One another user deleted while the card still lists it.
        {"a channel that is gone", L"99", SubSite(L"http://127.0.0.1/", L"站").ToXML(),
         L"站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道"},
        {"no address", L"5", SubSite(L"", L"站").ToXML(), L"请输入采集新闻站点地址"},
        {"unreadable site properties", L"5", L"<ROOT><PAM_SITEURL>x</ROOT>", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString answer = Call(L"CallAddWebNewsSpiderSite",
                              {{L"PAM_SAVETOUSERITEM", row.item}, {L"PAM_SUBSITEPROPS", row.subSite}});
        // Unreadable properties give the same empty answer as a successful save, so only the count
        // of saves after the loop tells the two apart.
        if (row.answer)
            EXPECT_EQ(ErrorText(answer), row.answer);
        else
            EXPECT_EQ(answer, L"");
    }
    // Checked before refuse is set, since the facade counts a save it turns down as well.
    EXPECT_EQ(facade.saves, 0);
    facade.refuse = L"site exists";
    EXPECT_EQ(ErrorText(AddNewsSite(SubSite(L"http://127.0.0.1/", L"站"))), L"site exists");
}

}  // namespace
