// The models of the paged-URL, next-page and post-data pages and the URL parameter dialog's list against site
// rules made through the loaded spider module, with a loopback site for the two tests.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <string>

#include "CrawlTestServer.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/ui/rulecfg/model/FieldTestModel.h"
#include "OvSpiderMod/ui/rulecfg/model/LogonRuleModel.h"
#include "OvSpiderMod/ui/rulecfg/model/PostDataModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteExtrUrlPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteMiscWizPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteNextUrlPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSitePageUrlPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteRecdFiltPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlParamDlgModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlsWizPageModel.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace SpiderRuleCfg;

// The cases drive the page models as the wizard would: Load copies the site's rule into the model,
// the test changes public members, and Save writes them back. What counts is then read from the
// site. Several static helpers take the site instead of a model, so they see only what has been
// saved.
class RuleCfgPageModelsTest : public SpiderAppWorld {
protected:
    // Models and pages look at these run-time switches when they load or run, so a test sets them
    // before the call that depends on them.
    void SetFlag(const wchar_t* name, const wchar_t* value) { app.SetAppRunTimeParam(name, value); }

    // Adds a parameter to the site's list as a stored rule would hold it.
    void AddParam(IOXSpiderSite* site, const wchar_t* name, int source) {
        // The object is created by number and cast to its interface, so a wrong number shows up as
        // null here and not as a crash in the setters.
        auto* param = dynamic_cast<IExtractURLParam*>(app.CreateRuntimeObj(6005));
        ASSERT_NE(param, nullptr);
        param->SetParamName(name);
        param->SetValueSource(source);
        site->GetExtrPageParams().Add(param);
    }
    // A semicolon follows every name, so an unnamed parameter is still visible: "b2;;" is b2
    // followed by one with an empty name.
    static CString Names(CArray<IExtractURLParam*>& list) {
        CString names;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            names += list[i]->GetParamName() + L";";
        return names;
    }
};

TEST_P(RuleCfgPageModelsTest, PageCountIsStoredZeroWithoutItsSwitch) {
    for (const wchar_t* flag : {L"0", L"1"}) {
        SCOPED_TRACE(Utf8(CString(flag)));
        SetFlag(L"PAM_SPIDER_HASEXTRPAGECOUNT", flag);
        // The site asks for the page count in both passes, so the difference in the results comes
        // from the switch alone.
        SiteRulePtr site =
            MakeSite(L"A", L"http://127.0.0.1/", 50,
                     {{L"ExtractPageCount", L"1"}, {L"EnableSitePage", L"1"}, {L"ScanSitePageOnce", L"0"}});
        CWebSitePageUrlPageModel model;
        model.Load(site.get());
        // With the switch off the stored 1 is loaded as 0.
        EXPECT_EQ(model.extractPageCount, flag[0] == L'1' ? 1 : 0);
        EXPECT_EQ(model.enableSitePage, 1);
        EXPECT_EQ(model.scanSitePageOnce, 0);
        ASSERT_EQ(model.Save(), 1);
        // Save writes the loaded value back, so saving with the switch off replaces the site's
        // stored 1 with 0.
        EXPECT_EQ(site->GetExtractPageCount(), flag[0] == L'1' ? 1 : 0);
    }
}

TEST_P(RuleCfgPageModelsTest, PageTemplatesAreAddedEditedAndDeletedInTheSiteList) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/");
    CWebSitePageUrlPageModel model;
    // AddPage needs the list of a loaded site; before Load it returns null.
    EXPECT_EQ(model.AddPage(L"http://x/", 1, L"", L""), nullptr);  // no site yet
    model.Load(site.get());
    EXPECT_EQ(model.AddPage(L"", 1, L"h", L"p"), nullptr);
    // A refusal leaves both a text id and the text in the model, and the site's list is not
    // touched.
    EXPECT_EQ(model.errorId, L"ID_SITEPAGEURLS_INPUTURLMODEL");
    EXPECT_EQ(model.errorText, L"请输入待采集的链接地址或链接模板");
    EXPECT_EQ(site->GetSitePages().GetSize(), 0);

    // Both pages go straight into the site's own list, with no Save in between.
    ISpiderSitePage* first = model.AddPage(L"http://x/?p={1,3,1}", 1, L"Referer: a", L"q=1");
    ISpiderSitePage* second = model.AddPage(L"http://y/", 0, L"", L"");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(site->GetSitePages().GetSize(), 2);
    EXPECT_EQ(CWebSitePageUrlPageModel::CellText(first, 1), L"采集不提取");
    // The action 0 passed to AddPage is not kept: it is stored as 2, collect and extract.
    EXPECT_EQ(second->GetSpiderAction(), 2);
    EXPECT_EQ(CWebSitePageUrlPageModel::CellText(second, 1), L"采集并提取");
    EXPECT_EQ(CWebSitePageUrlPageModel::CellText(first, 2), L"Referer: a");
    EXPECT_EQ(CWebSitePageUrlPageModel::CellText(first, 3), L"q=1");

    // The columns are 0 for the address, 1 for the action, 2 for the request lines and 3 for the
    // post data. Text written to column 1 is ignored, so the action stays 2.
    CWebSitePageUrlPageModel::SetPageCell(second, 0, L"http://z/");
    CWebSitePageUrlPageModel::SetPageCell(second, 1, L"ignored");
    CWebSitePageUrlPageModel::SetPageCell(second, 3, L"a=b");
    EXPECT_EQ(second->GetPageURL(), L"http://z/");
    EXPECT_EQ(second->GetSpiderAction(), 2);
    EXPECT_EQ(second->GetPostData(), L"a=b");

    EXPECT_TRUE(model.DeletePage(first));
    EXPECT_FALSE(model.DeletePage(first));  // gone (and released)
    ASSERT_EQ(site->GetSitePages().GetSize(), 1);
    // The page that remains is the same object, not a copy, so pointers held for the other rows
    // stay valid after a deletion.
    EXPECT_EQ(site->GetSitePages()[0], second);
}

TEST_P(RuleCfgPageModelsTest, PageURLTestListsAtMostElevenAddresses) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) { return "<html><body>共 37 页</body></html>"; });
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"EnableSitePage", L"1"}});

    // Paging is enabled but the site has no template yet, so the test reports an error with a
    // count of 0.
    PageTestAnswer none = CWebSitePageUrlPageModel::TestPageURLs(site.get());
    EXPECT_TRUE(none.error);
    EXPECT_EQ(none.text, L"共生成0个分页链接");

    CWebSitePageUrlPageModel model;
    model.Load(site.get());
    // The braces hold first, last and step, so the template stands for pages 1 to 20, more than
    // the answer is allowed to show.
    ASSERT_NE(model.AddPage(server.WUrl("/list?page={1,20,1}"), 2, L"", L""), nullptr);
    PageTestAnswer answer = CWebSitePageUrlPageModel::TestPageURLs(site.get());
    EXPECT_FALSE(answer.error);
    CStringArray lines;
    int start = 0;
    // Tokenize sets start to -1 when no token is left, which ends the loop. It treats CR and LF as
    // separate delimiters and skips runs of them, so no empty lines are counted.
    for (CString line = answer.text.Tokenize(L"\r\n", start); start >= 0;
         line = answer.text.Tokenize(L"\r\n", start))
        lines.Add(line);
    ASSERT_EQ(lines.GetSize(), CWebSitePageUrlPageModel::kShownPageURLs);
    EXPECT_EQ(lines[0], server.WUrl("/list?page=1"));
    // The shown addresses start at page 1, so index 10, the last of eleven, is page 11.
    EXPECT_EQ(lines[10], server.WUrl("/list?page=11"));
    EXPECT_GE(server.Count("/list"), 1);
}

TEST_P(RuleCfgPageModelsTest, PageCountTestUsesTheStoredMarks) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) { return "<html><body>共<b>37</b>页</body></html>"; });
    // The marks enclose the number: what lies between 共<b> and </b>页 in the served page is 37.
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"), 50,
                                {{L"PageCountPreFix", L"共<b>"}, {L"PageCountSubFix", L"</b>页"}});
    PageTestAnswer answer = CWebSitePageUrlPageModel::TestPageCount(site.get());
    EXPECT_FALSE(answer.error);
    EXPECT_FALSE(answer.silent);
    EXPECT_EQ(answer.text, L"37");

    // No page is registered on this server, so the address yields no page text, and the answer is
    // marked silent instead of carrying a message.
    CrawlTestServer closed;
    SiteRulePtr gone = MakeSite(L"B", closed.WUrl("/none"));
    EXPECT_TRUE(CWebSitePageUrlPageModel::TestPageCount(gone.get()).silent);  // an empty page: no box
}

// The dialog used to keep parameters added or deleted while it was open after Cancel: it now
// edits a copy, and only OK changes the opener's list.
TEST_P(RuleCfgPageModelsTest, UrlParamDialogChangesTheListOnlyOnOK) {
    struct Row {
        const char* name;
        bool ok;
        const wchar_t* expected;
    };
    const Row rows[] = {{"cancel", false, L"a;b;"}, {"ok", true, L"b2;;"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/");
        AddParam(site.get(), L"a", 1);
        AddParam(site.get(), L"b", 2);
        // Taken before the dialog opens, to prove later that OK changes this very object and does
        // not replace it.
        IExtractURLParam* b = site->GetExtrPageParams()[1];
        {
            // The dialog gets the address of the site's list but works on rows of its own. The
            // inner block ends its life before the checks, so they see what is left once the
            // dialog is gone.
            CWebSiteUrlParamDlgModel dialog(&site->GetExtrPageParams());
            ASSERT_EQ(dialog.rows.size(), 2u);
            EXPECT_EQ(CWebSiteUrlParamDlgModel::CellText(dialog.rows[1], 1), L"从链接标题");
            // The flags 1 and 0 belong to the front and back mark, and show as 包含 in column 3 and
            // 不包含 in column 5.
            ASSERT_TRUE(dialog.Add(L"", 3, L"<i>", 1, L"</i>", 0));  // an empty name is accepted
            EXPECT_EQ(CWebSiteUrlParamDlgModel::CellText(dialog.rows[2], 3), L"包含");
            EXPECT_EQ(CWebSiteUrlParamDlgModel::CellText(dialog.rows[2], 5), L"不包含");
            // Deleting row 0 removes a and moves b up, so rows[0] below is b and the added
            // parameter becomes row 1.
            dialog.Delete(0);
            dialog.rows[0].name = L"b2";
            dialog.rows[0].source = 0;
            if (row.ok)
                dialog.Apply();
            else
                dialog.Cancel();
        }
        EXPECT_EQ(Names(site->GetExtrPageParams()), row.expected);
        // After OK b is first because a is gone; after Cancel it is still second, with its old
        // source 2.
        EXPECT_EQ(site->GetExtrPageParams()[row.ok ? 0 : 1], b);
        EXPECT_EQ(b->GetValueSource(), row.ok ? 0 : 2);
        if (row.ok) {
            // The new row became a real parameter only in Apply, placed after the existing ones in
            // the order of the rows.
            IExtractURLParam* added = site->GetExtrPageParams()[1];
            EXPECT_EQ(added->GetValueSource(), 3);
            EXPECT_EQ(added->GetExtractPreFix(), L"<i>");
            EXPECT_EQ(added->GetIncludePreFix(), 1);
        }
    }
}

TEST_P(RuleCfgPageModelsTest, UrlParamSourcesOutsideTheListShowEmpty) {
    UrlParamRow row;
    // Source 4 has no text of its own and must give an empty cell, while 0 is a proper entry and
    // not a sign of an unset value.
    row.source = 4;
    EXPECT_EQ(CWebSiteUrlParamDlgModel::CellText(row, 1), L"");
    row.source = 0;
    EXPECT_EQ(CWebSiteUrlParamDlgModel::CellText(row, 1), L"从链接块");
    // Without a list to edit the dialog model can still be built, but Add refuses the row.
    CWebSiteUrlParamDlgModel none(nullptr);
    EXPECT_FALSE(none.Add(L"x", 0, L"", 0, L"", 0));
}

// The separator settings were stored only for sites whose "SpiderMethod" was 1, which nothing
// sets, so the user's edits vanished: they are stored for every site now.
TEST_P(RuleCfgPageModelsTest, NextPageSeparatorsAreStoredForEverySpiderMethod) {
    for (const wchar_t* method : {L"0", L"1", L"2"}) {
        SCOPED_TRACE(Utf8(CString(method)));
        SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50,
                                    {{L"SpiderMethod", method}, {L"CheckPageURLPosition", L"1"}});
        CWebSiteNextUrlPageModel model;
        model.Load(site.get());
        // The key for the mode is not given in the rule, so it loads as 0.
        EXPECT_EQ(model.mode, 0);
        EXPECT_EQ(model.position, 1);
        model.separator = L"<hr/>";
        model.addSeparator = 1;
        model.mode = 1;
        model.checkRule = L"下一页";
        ASSERT_EQ(model.Save(), 1);
        // The same result is expected for the three values of SpiderMethod, which is why the
        // checks do not depend on the loop variable.
        EXPECT_EQ(site->GetNextPageCharacter(), L"<hr/>");
        EXPECT_EQ(site->GetAddPageSeprater(), 1);
        EXPECT_EQ(site->GetExtractPageURLMethod(), 1);
        EXPECT_EQ(site->GetCheckPageURLRule(), L"下一页");
    }
}

TEST_P(RuleCfgPageModelsTest, NextPageSamplesCycle) {
    CWebSiteNextUrlPageModel model;
    // With no sample links there is nothing to step to, and the answer is FALSE.
    EXPECT_FALSE(model.NextSample());
    COXURLArray links;
    links.AddURL(L"http://127.0.0.1/a", L"A", L"");
    links.AddURL(L"http://127.0.0.1/b", L"B", L"");
    links.AddURL(L"http://127.0.0.1/c", L"C", L"");
    model.SetTestURLs(links);
    // Setting the links already shows the first one, so the walk below starts with the second.
    EXPECT_EQ(model.testAddress, L"http://127.0.0.1/a");
    CString walk;
    // Four steps over three links pass the end once: B, C, then back to A, and B again.
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(model.NextSample());
        walk += model.testTitle;
    }
    EXPECT_EQ(walk, L"BCAB");
}

TEST_P(RuleCfgPageModelsTest, NextPagesOfALoopbackArticle) {
    CrawlTestServer server;
    server.Pages("art", [&server](const std::string& path) {
        // The page number is the last character of the path, so "/art/2" gives 2. This works for
        // single digits only.
        const int page = path.empty() ? 1 : path.back() - '0';
        std::string html = "<html><body>part " + std::to_string(page);
        // Parts 1 and 2 link to the next one and part 3 does not, so the search for next pages
        // comes to an end.
        if (page < 3)
            html += " <a href=\"" + server.Url("/art/" + std::to_string(page + 1)) + "\">下一页</a>";
        return html + "</body></html>";
    });
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/art/1"), 50, {{L"SpiderHtmlNextPage", L"1"}});
    CWebSiteNextUrlPageModel model;
    model.Load(site.get());
    // FetchPage and FindNextPages work from the site, so the model's settings have to be saved
    // before they are called.
    ASSERT_EQ(model.Save(), 1);
    const CString address = server.WUrl("/art/1");
    const CString page = CWebSiteNextUrlPageModel::FetchPage(site.get(), address);
    ASSERT_FALSE(page.IsEmpty());
    std::vector<NextPageLink> links = CWebSiteNextUrlPageModel::FindNextPages(site.get(), address, page);
    // The starting page is not part of the result: a three-part article gives the two pages that
    // follow.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, server.WUrl("/art/2"));
    EXPECT_EQ(links[1].url, server.WUrl("/art/3"));
    EXPECT_TRUE(CWebSiteNextUrlPageModel::FindNextPages(nullptr, address, page).empty());
    // A connection that cannot be made is reported as an empty text.
    EXPECT_TRUE(CWebSiteNextUrlPageModel::FetchPage(site.get(), L"http://127.0.0.1:1/none").IsEmpty());
}

// "a=1&A=2" used to keep only the first pair, so a form with repeated names broke as soon as
// the box was left: pairs now keep their order and their duplicate names.
TEST_P(RuleCfgPageModelsTest, PostDataTextAndPairsStayInStep) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* normalised;
        int pairs;
    };
    // The text is cut at every "&" and a piece at its first "=". Empty pieces are dropped, a bare
    // name gains an "=", and equals signs in front of a name are skipped: "==x=1&" becomes the
    // single pair x=1.
    const Row rows[] = {
        {"empty piece and bare name", L"a=1&&b", L"a=1&b=", 2},
        {"duplicate names kept", L"a=1&A=2", L"a=1&A=2", 2},
        {"value holding equals", L"a=b=c", L"a=b=c", 1},
        {"leading equals skipped", L"==x=1&", L"x=1", 1},
        {"empty", L"", L"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPostDataModel model;
        model.SetText(row.text);
        // GetText is put together from the pairs, so it returns the normalised form and not the
        // text that was set.
        EXPECT_EQ(model.GetText(), row.normalised);
        EXPECT_EQ(static_cast<int>(model.GetPairs().size()), row.pairs);
        // One pair is enough for the page to be complete; an empty text has none and is not.
        EXPECT_EQ(model.IsComplete(), row.pairs > 0);
    }
    CPostDataModel model;
    model.SetText(L"a=b=c");
    EXPECT_EQ(model.GetPairs()[0].value, L"b=c");
    // A pair needs a name, although an empty value is accepted, as the bare name in the table
    // shows.
    EXPECT_FALSE(model.AddPair(L"", L"v"));
    EXPECT_EQ(model.errorText, L"如何获得访问网站所需要的访问数据,请见帮助");
    ASSERT_TRUE(model.AddPair(L"a", L"2"));  // a repeated name is a form's own choice
    // The arguments are row, column and text, with column 1 being the value: the second pair
    // changes from a=2 to a=3.
    model.SetPair(1, 1, L"3");
    EXPECT_EQ(model.GetText(), L"a=b=c&a=3");
    // The remaining pair moves up after the first deletion, so index 0 is used twice to empty the
    // list.
    model.DeletePair(0);
    model.DeletePair(0);
    EXPECT_EQ(model.GetText(), L"");
    EXPECT_FALSE(model.IsComplete());  // deleting the last row disables Next

    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50, {{L"PostData", L"u=1&&p"}});
    CPostDataModel page;
    page.Load(site.get());
    // The stored text goes through the same parsing on Load, so saving without an edit still
    // rewrites "u=1&&p" as "u=1&p=".
    EXPECT_EQ(page.GetPairs().size(), 2u);
    ASSERT_EQ(page.Save(), 1);
    EXPECT_EQ(site->GetPostData(), L"u=1&p=");
}

TEST_P(RuleCfgPageModelsTest, SpecialLinksNeedTheSixMarksAndATemplate) {
    struct Row {
        const char* name;
        int emptyMark;  // index of the mark left empty, -1 none
        int mode;
        const wchar_t* urlTemplate;
        bool complete;
    };
    // An empty mark makes the rule incomplete, whichever group it belongs to. In mode 1 filled
    // marks are not enough: the address template must be set as well.
    const Row rows[] = {
        {"all marks", -1, 0, L"", true},       {"block prefix", 0, 0, L"", false},
        {"title suffix", 3, 0, L"", false},    {"address suffix", 5, 0, L"", false},
        {"template empty", -1, 1, L"", false}, {"template set", -1, 1, L"@URLADDR@", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWebSiteExtrUrlPageModel model;
        // The order here defines the meaning of emptyMark in the table: 0 and 1 are the block
        // marks, 2 and 3 the title marks, 4 and 5 the address marks.
        CString* marks[] = {&model.blockPreFix, &model.blockSubFix, &model.titlePreFix,
                            &model.titleSubFix, &model.urlPreFix,   &model.urlSubFix};
        for (int i = 0; i < 6; ++i)
            *marks[i] = i == row.emptyMark ? L"" : L"m";
        model.mode = row.mode;
        model.urlTemplate = row.urlTemplate;
        // IsComplete returns a BOOL, so it is compared with FALSE to get a proper bool for the
        // comparison.
        EXPECT_EQ(model.IsComplete() != FALSE, row.complete);
    }
}

TEST_P(RuleCfgPageModelsTest, SpecialLinkBlocksAndLinksOfALoopbackListPage) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        // The third list item has no class attribute, so the block's front mark does not match it
        // and only two blocks are found.
        return "<html><body><ul><li class=\"it\"><a href=\"/a/1\">One</a></li>"
               "<li class=\"it\"><a href=\"/a/2\">Two</a></li><li>other</li></ul></body></html>";
    });
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"), 50, {{L"ExtractSpecialURL", L"1"}});
    CWebSiteExtrUrlPageModel model;
    model.Load(site.get());
    model.blockPreFix = L"<li class=\"it\">";
    model.blockSubFix = L"</li>";
    // The address runs from href=" to the next quote, which gives "/a/1" for the first block; the
    // title lies between "> and </a>.
    model.urlPreFix = L"href=\"";
    model.urlSubFix = L"\"";
    model.titlePreFix = L"\">";
    model.titleSubFix = L"</a>";
    // Save puts the marks into the site. The page is fetched through the site afterwards, while
    // Blocks and Links are asked of the model.
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetExtractHrefBlockPreFix(), L"<li class=\"it\">");
    const SiteStartPage start = FetchSiteStartPage(site.get());
    // A failed log-on and an empty page are told apart in the result, so both are checked before
    // the text is used.
    ASSERT_FALSE(start.logonFailed);
    ASSERT_FALSE(start.text.IsEmpty());
    EXPECT_EQ(start.address, server.WUrl("/list"));
    // Blocks and Links search the page held by the model, so text and address must be set first.
    // The address is needed to turn "/a/1" into a full link.
    model.pageText = start.text;
    model.pageAddress = start.address;
    EXPECT_EQ(model.Blocks().GetSize(), 2);
    std::vector<NextPageLink> links = model.Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, server.WUrl("/a/1"));
    EXPECT_EQ(links[1].title, L"Two");
}

TEST_P(RuleCfgPageModelsTest, LogonRuleCompletenessInThePagesOrder) {
    struct Row {
        const char* name;
        int needLogin;
        int manual;
        const wchar_t* url;
        const wchar_t* okFlag;
        int checkCode;
        int index;
        int kind;
        const wchar_t* codeAddress;
        bool complete;
        bool logonTest;
    };
    // A site without a log-on is complete, yet has nothing to test. A log-on needs an address and
    // a success mark, and a manual one only the address. A check code is examined even when the
    // log-on is off, so ticking it alone makes the rule incomplete. With a check code, an empty
    // log-on address is accepted if the code's own settings are filled in.
    const Row rows[] = {
        {"no log-on", 0, 0, L"", L"", 0, 3, 0, L"", true, false},
        {"log-on without success mark", 1, 0, L"http://h/l", L"", 0, 3, 0, L"", false, false},
        {"log-on complete", 1, 0, L"http://h/l", L"ok", 0, 3, 0, L"", true, true},
        {"manual log-on needs only the address", 1, 1, L"http://h/l", L"", 0, 3, 0, L"", true, true},
        {"check code re-ticked without log-on", 0, 0, L"", L"", 1, 3, 0, L"", false, false},
        {"check code replaces an empty log-on address", 1, 0, L"", L"", 1, 3, 0, L"http://h/c.gif", true,
         true},
        {"text kind with the given address", 1, 0, L"", L"", 1, 3, 1, L"", true, true},
        {"feature string missing", 1, 0, L"", L"", 1, 0, 0, L"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLogonRuleModel model;
        model.needLogin = row.needLogin;
        model.manualLogon = row.manual;
        model.siteLoginURL = row.url;
        model.logonOKFlag = row.okFlag;
        model.needCheckCode = row.checkCode;
        // Position 3 is the given address and position 0 the feature string, which is left empty
        // in the last row.
        model.methodIndex = row.index;
        model.checkCodeType = row.kind;
        // This address and the parameter name below are the same for all rows, so neither explains
        // a difference between the results.
        model.checkCodeAtURL = L"http://h/code";
        model.givenAddress = row.codeAddress;
        model.checkCodeParamName = L"code";
        EXPECT_EQ(model.CheckLogonRule() != FALSE, row.complete);
        // CheckLogonRule sets this flag while it decides, so it must be read after the call.
        EXPECT_EQ(model.logonTestEnabled != FALSE, row.logonTest);
    }
}

TEST_P(RuleCfgPageModelsTest, LogonRuleMethodsMapAndStore) {
    struct Row {
        const wchar_t* stored;
        int index;
    };
    // The stored method numbers and the list positions run in different orders: 4, 3, 2 and 5
    // become 0, 1, 2 and 3. Zero and an empty key have no position of their own and fall back to
    // 3.
    for (const Row& row :
         {Row{L"4", 0}, Row{L"3", 1}, Row{L"2", 2}, Row{L"5", 3}, Row{L"0", 3}, Row{L"", 3}}) {
        SCOPED_TRACE(Utf8(CString(row.stored)));
        SiteRulePtr site =
            MakeSite(L"A", L"http://127.0.0.1/", 50,
                     {{L"ExtractCheckCodeMthd", row.stored}, {L"ExtractCheckCodeParam1", L"p1"}});
        CLogonRuleModel model;
        model.Load(site.get());
        EXPECT_EQ(model.methodIndex, row.index);
        if (row.index == 3) {
            EXPECT_EQ(model.givenAddress, L"p1");  // method 0 or empty loads as the given address
        }
    }
    // With this switch off, repeated log-on is loaded as 0 although the site stores 1, and Save
    // then writes that 0 back.
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASANTISPIDER", L"0");
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50,
                                {{L"NeedMultiLogon", L"1"}, {L"ExtractCheckCodeParam2", L"keep"}});
    CLogonRuleModel model;
    model.Load(site.get());
    EXPECT_EQ(model.needMultiLogon, 0);
    // The expression method is saved as number 3, the reverse of the mapping tested above.
    model.methodIndex = CLogonRuleModel::kRegex;
    model.regexText = L"code=(\\d+)";
    model.needCheckCode = 1;  // without a log-on it is not stored
    model.SetManualLogon(0);
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetExtractCheckCodeMthd(), 3);
    EXPECT_EQ(site->GetExtractCheckCodeParam1(), L"code=(\\d+)");
    // The expression uses only the first parameter. The second is left alone, so what another
    // method stored there survives.
    EXPECT_EQ(site->GetExtractCheckCodeParam2(), L"keep");
    EXPECT_EQ(site->GetNeedCheckCode(), 0);
    EXPECT_EQ(site->GetNeedMultiLogon(), 0);
    // The same check code setting that was dropped above is stored once the log-on is on.
    model.SetNeedLogin(1);
    model.needCheckCode = 1;
    model.Save();
    EXPECT_EQ(site->GetNeedCheckCode(), 1);
    // Switching the log-on off clears the check code in the model at once, before any Save.
    model.SetNeedLogin(0);
    EXPECT_EQ(model.needCheckCode, 0);
}

// Runs of tabs used to count as one separator, so an empty user name moved the password into
// the user-name column: every tab separates now.
TEST_P(RuleCfgPageModelsTest, ProxyImportLinesKeepTheirColumns) {
    struct Row {
        const char* name;
        const wchar_t* line;
        BOOL parsed;
        const wchar_t* port;
        const wchar_t* user;
        const wchar_t* password;
    };
    // The columns are address, port, user name and password. Only the address is required: a port
    // that is not a number becomes 0, and columns missing at the end are left empty.
    const Row rows[] = {
        {"all fields", L"10.0.0.1\t8080\tu\tp", TRUE, L"8080", L"u", L"p"},
        {"empty user name", L"10.0.0.1\t8080\t\tp", TRUE, L"8080", L"", L"p"},
        {"port not a number", L"10.0.0.1\tabc", TRUE, L"0", L"", L""},
        {"no address", L"\t8080\tu\tp", FALSE, L"", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bag for every row, so that no value from the line before can make a check pass.
        COXObject bag;
        EXPECT_EQ(CProxyImport::ParseLine(row.line, bag), row.parsed);
        if (!row.parsed)
            continue;
        EXPECT_EQ(bag.GetValue(L"ProxyPort"), row.port);
        EXPECT_EQ(bag.GetValue(L"ProxyUserName"), row.user);
        EXPECT_EQ(bag.GetValue(L"ProxyUserPswd"), row.password);
        // A user name and password in the line do not turn authentication on.
        EXPECT_EQ(bag.GetValue(L"ProxyNeedAuth"), L"0");
    }

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvo-proxies-import.txt";
    {
        // Binary mode keeps the CR LF line ends as written, and the block closes the file before
        // Import reads it.
        std::ofstream out(file, std::ios::binary);
        // The empty line is skipped, the second proxy is taken with port 0, and the last line
        // repeats the first, so four lines give two proxies.
        out << "10.0.0.1\t8080\t\tsecret\r\n\r\n10.0.0.2\tabc\r\n10.0.0.1\t8080\t\tsecret\r\n";
    }
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50, {{L"UseProxy", L"1"}});
    CWebSiteMiscWizPageModel model;
    model.Load(site.get());
    // Using proxies with an empty list is not a valid rule; the same check passes once the import
    // has filled the list.
    EXPECT_FALSE(model.CheckProxyRule());                                  // proxies in use, none listed
    EXPECT_EQ(model.Import(CString::FromUtf8(file.string().c_str())), 2);  // the duplicate refused
    std::filesystem::remove(file);
    ASSERT_EQ(model.ProxyCount(), 2);
    EXPECT_TRUE(model.CheckProxyRule());
    EXPECT_EQ(CWebSiteMiscWizPageModel::CellText(model.ProxyAt(0), 2), L"");
    // The mask exists only in the cell text. The proxy keeps the real password, so cell text must
    // not be written back as a value.
    EXPECT_EQ(CWebSiteMiscWizPageModel::CellText(model.ProxyAt(0), 3), L"******");  // masked
    EXPECT_EQ(model.ProxyAt(0)->GetProxyUserPswd(), L"secret");
    EXPECT_EQ(CWebSiteMiscWizPageModel::CellText(model.ProxyAt(1), 1), L"0");
    // A file that cannot be read gives -1, which no count of imported proxies can be.
    EXPECT_EQ(model.Import(L"/nonexistent/proxies.txt"), -1);
}

TEST_P(RuleCfgPageModelsTest, ProxyAddChecksInOrder) {
    // This must be set before the model is built: the port is already 3128 before Load is called.
    app.SetAppUserParam(L"PROXYPORT", L"3128");
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/");
    CWebSiteMiscWizPageModel model;
    EXPECT_EQ(model.port, 3128);
    model.Load(site.get());
    // Add checks in a fixed order: server and port, then account and password if authentication is
    // wanted, then the list for an equal proxy. Each step below fixes one fault to reach the next
    // check.
    model.server = L"";
    EXPECT_EQ(model.Add(), nullptr);
    EXPECT_EQ(model.errorText, L"请输入正确的代理服务器或端口");
    model.server = L"10.0.0.9";
    model.needAuth = 1;
    EXPECT_EQ(model.Add(), nullptr);
    EXPECT_EQ(model.errorText, L"请输入验证账号与密码");
    model.userName = L"u";
    model.password = L"p";
    ISpiderProxy* added = model.Add();
    ASSERT_NE(added, nullptr);
    // A successful Add clears the input for the next proxy and puts the port back to the default,
    // not to the user's 3128.
    EXPECT_EQ(model.port, CWebSiteMiscWizPageModel::kDefaultPort);
    EXPECT_TRUE(model.server.IsEmpty() && model.password.IsEmpty());
    // Because the input was cleared, the fields are filled in again to offer the same proxy a
    // second time.
    model.server = L"10.0.0.9";
    model.port = 3128;
    model.userName = L"u";
    model.password = L"p";
    EXPECT_EQ(model.Add(), nullptr);
    EXPECT_EQ(model.errorText, L"列表中已存在有相同的代理");
    model.userName = L"v";  // another user name is another proxy
    EXPECT_NE(model.Add(), nullptr);
    EXPECT_TRUE(model.Delete(added));
    // Two proxies were accepted and one deleted; the refused one was not counted.
    EXPECT_EQ(model.ProxyCount(), 1);
    model.useProxy = 0;
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetUseProxy(), 0);
}

TEST_P(RuleCfgPageModelsTest, RecordFiltersOnUnknownFieldsStayWithoutARow) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50,
                                {{L"UnmatchRecdFilterAction", L"7"}, {L"UseRecordFieldFilter", L"1"}});
    // The unknown field comes first so that row numbers and filter numbers differ: TITLE is row 0
    // but filter 1.
    for (const wchar_t* field : {L"NOSUCHFIELD", L"TITLE"}) {
        auto* filter = dynamic_cast<ISpiderFieldFilter*>(app.CreateRuntimeObj(6007));
        ASSERT_NE(filter, nullptr);
        filter->SetFieldName(field);
        filter->SetFilterKeywords(L"ad");
        site->GetRecdFieldFilters().Add(filter);
    }
    CWebSiteRecdFiltPageModel model;
    // Load matches the filters with the fields of this object, so it has to be set beforehand.
    model.SetResObject(metadata.GetResObject(50, 0, nullptr));
    model.Load(site.get());
    EXPECT_EQ(model.unmatchedAction, -1);  // outside 0-1: no selection
    ASSERT_EQ(model.fields.size(), 4u);    // the SPIDERFLAG fields
    // Both filters are in the rule, but only the one whose field is known gets a row.
    ASSERT_EQ(model.rows.size(), 1u);
    EXPECT_EQ(model.rows[0].texts[1], L"包含");

    // The new filters follow TITLE as rows 1 and 2, and go into the site's list at the same time.
    ISpiderFieldFilter* first = model.Add(1, 1, L"spam junk", 1);
    ISpiderFieldFilter* second = model.Add(0, 0, L"x", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A filter without keywords is refused, so the row count below stays at three.
    EXPECT_EQ(model.Add(0, 0, L"", 0), nullptr);
    ASSERT_EQ(model.rows.size(), 3u);
    EXPECT_EQ(model.rows[1].texts[1], L"不包含");
    EXPECT_EQ(model.rows[1].texts[3], L"不保存");
    // A multi-row delete removes each from the rule; the unknown field's filter stays.
    EXPECT_TRUE(model.Delete(first));
    EXPECT_TRUE(model.Delete(second));
    EXPECT_EQ(model.rows.size(), 1u);
    // Two filters remain for the single row left, since the one without a row was not touched.
    EXPECT_EQ(site->GetRecdFieldFilters().GetSize(), 2);
    EXPECT_EQ(site->GetRecdFieldFilters()[0]->GetFieldName(), L"NOSUCHFIELD");

    model.useFilter = 0;  // "需要过滤" unticked
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetUseRecordFieldFilter(), 0);
    // The value 7 was loaded as no selection, and Save stores that -1 in its place.
    EXPECT_EQ(site->GetUnmatchRecdFilterAction(), -1);
}

// The fetches of the wizard's pages and dialogs went out without the site's header lines (a
// client of their own), so a site that answers only requests with its key showed nothing: each
// goes as the site's pages go now, and the server counts what it saw.
TEST_P(RuleCfgPageModelsTest, WizardFetchesCarryTheSitesHeaderLines) {
    CrawlTestServer server;
    // The handler runs on the server's threads while the test reads and resets the counters, hence
    // atomics.
    std::atomic<int> withKey{0};
    std::atomic<int> withoutKey{0};
    server.Handle("keyed", [&](const httplib::Request& request, httplib::Response& response) {
        // A request without the right key gets status 403 and a body without the words "keyed
        // page", so it fails both the content check and the counter check.
        if (request.get_header_value("X-Site-Key") != "k1") {
            ++withoutKey;
            response.status = 403;
            response.set_content("refused", "text/plain");
            return;
        }
        ++withKey;
        // The page serves several purposes: "keyed page" is the text looked for, the first link
        // feeds the link lists, and the one titled 下一页 can be followed as a next page.
        response.set_content(
            "<html><head><title>Keyed</title></head><body>keyed page <a href=\"/keyed/next\">next</a> "
            "<a href=\"/keyed/2\">下一页</a></body></html>",
            "text/html; charset=utf-8");
    });
    const CString start = server.WUrl("/keyed/list");
    SiteRulePtr site = MakeSite(L"A", start, 50,
                                {{L"RequestHeader", L"X-Site-Key: k1"},
                                 {L"UseReqHeader", L"1"},
                                 {L"EnableSitePage", L"1"},
                                 {L"SpiderHtmlNextPage", L"1"}});
    ASSERT_NE(site, nullptr);
    // Looks for text that only the accepted answer contains, so a refusal does not pass as a page.
    const auto keyed = [](const CString& text) { return text.Find(L"keyed page") >= 0; };
    struct Case {
        const char* name;
        std::function<bool()> fetch;  // true when the page came
    };
    // The functions capture the site, server and start address by reference and are called further
    // down in the same scope.
    const Case cases[] = {
        {"next page", [&] { return keyed(CWebSiteNextUrlPageModel::FetchPage(site.get(), start)); }},
        {"start page", [&] { return keyed(FetchSiteStartPage(site.get()).text); }},
        {"page addresses",
         [&] {
             CWebSitePageUrlPageModel pages;
             pages.Load(site.get());
             pages.AddPage(server.WUrl("/keyed/p{1,2,1}"), 2, L"", L"");
             // The answer is not judged here, and the case returns true regardless. Whether the
             // requests were right is left to the two counters checked in the loop.
             CWebSitePageUrlPageModel::TestPageURLs(site.get());
             return true;
         }},
        {"start page links",
         [&] {
             LinkFetch fetch;
             fetch.rowId = 1;
             // Marks the fetch as one of the site's start page, so no address is given; the next
             // case sets an address instead.
             fetch.startPage = true;
             return !CWebSiteUrlsWizPageModel::FetchPageLinks(site.get(), fetch).links.empty();
         }},
        {"opened link",
         [&] {
             LinkFetch fetch;
             fetch.rowId = 2;
             fetch.url = server.WUrl("/keyed/next");
             return !CWebSiteUrlsWizPageModel::FetchPageLinks(site.get(), fetch).links.empty();
         }},
        {"check-code page",
         [&] {
             // Both conditions count: the call must succeed, and the page it fills in must be the
             // accepted one.
             CString page, error;
             return CLogonRuleModel::FetchCheckCodePage(site.get(), server.WUrl("/keyed/code"), page,
                                                        error) &&
                    keyed(page);
         }},
        {"check-code picture",
         [&] {
             // The server answers with the same HTML here, so only a non-empty result is asked
             // for, not a real picture.
             return !CLogonRuleModel::DownloadCheckCodeImage(site.get(), server.WUrl("/keyed/code.bmp"),
                                                             start)
                         .IsEmpty();
         }},
        {"field test",
         [&] {
             COXURL link;
             link.m_strURL = server.WUrl("/keyed/article");
             return keyed(CFieldTestModel::FetchTestPage(site.get(), link, link.m_strURL, L"t").html);
         }},
        {"access test",
         [&] {
             CWebSiteInfoWizPageModel model;
             // The access test takes an address and header lines instead of a site, so the key has
             // to come from the model's own fields.
             model.requestHeader = L"X-Site-Key: k1";
             model.useReqHeader = 1;
             const SiteFetchResult result =
                 CWebSiteInfoWizPageModel::FetchSite(start, model.AccessHeaderLines());
             return result.ok && result.status == 200 && keyed(result.html);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both counters start from zero for every case, so a request without the key is reported
        // under the name of the fetch that sent it.
        withKey = 0;
        withoutKey = 0;
        EXPECT_TRUE(each.fetch());
        // At least one request must have arrived; otherwise a fetch that sent nothing would also
        // leave the count of refused requests at zero.
        EXPECT_GE(withKey.load(), 1);
        EXPECT_EQ(withoutKey.load(), 0) << "a request went without the site's header line";
    }
}

ORVO_SPIDER_APP_SUITE(RuleCfgPageModelsTest);

}  // namespace
