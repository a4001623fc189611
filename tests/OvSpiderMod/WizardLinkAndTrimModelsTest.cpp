// The site wizard's links page, field trimming page and the field page's value sources, as models
// against site rules of the loaded spider module, the sheet "RES_NEWS" of an SQLite application
// database and loopback pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrawlTestServer.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldTrimPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFltCtrlPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlsWizPageModel.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace SpiderRuleCfg;

// Drives the page models of the site wizard without any window and checks what they write into a
// site rule. The rule is the shared state: a model loads from it, the test changes the model's
// members as a user would, and Save puts them back. For links, StartSiteLinks or OpenLink names a
// row to fetch, FetchPageLinks gets the links, AddLinkRows enters them below that row and
// FinishFetch closes it. The trimming and value source models work on one field rule at a time,
// with application switches deciding part of what is offered.
COXURL Link(const CString& url, const wchar_t* title, const wchar_t* postData = L"") {
    COXURL link(url, title);
    link.m_strPostData = postData;
    return link;
}

class WizardLinkAndTrimModelsTest : public SpiderAppWorld {
protected:
    // The switches are set before the model they concern is made and loaded; the tests keep to
    // that order.
    void SetFlag(const wchar_t* name, const wchar_t* value) { app.SetAppRunTimeParam(name, value); }
    // 50 is the sheet number the tests also pass to MakeSite, so the site and the field models
    // refer to the same sheet.
    IResObject* Sheet() { return metadata.GetResObject(50, 0, nullptr); }
    // The rows below the start address as (address, action).
    static std::vector<std::pair<CString, int>> Rows(const CWebSiteUrlsWizPageModel& model) {
        // Pairs the address with the action, where 2 means extracted, 1 followed only and 0 not
        // gathered. The pairs come in tree order, so one comparison covers content, action and
        // position.
        std::vector<std::pair<CString, int>> rows;
        for (int id : model.TreeOrder())
            rows.emplace_back(model.Row(id)->link.m_strURL, model.Row(id)->action);
        return rows;
    }
};

TEST_P(WizardLinkAndTrimModelsTest, LinksOfALoopbackStartPageByTheirAction) {
    CrawlTestServer server;
    // The page holds one link that the filter below matches, one relative link on the same host
    // that it does not match, and one to another host. That gives one link for each of the three
    // actions.
    server.Pages("news", [&server](const std::string&) {
        return "<html><body><a href=\"" + server.Url("/article/1") +
               "\">Article one</a> <a href=\"/about\">About</a>" +
               " <a href=\"http://elsewhere.example/x\">Elsewhere</a></body></html>";
    });
    // Links that match no filter get action 1 here, which is why /about ends up followed but not
    // extracted.
    SiteRulePtr site = MakeSite(L"L", server.WUrl("/news/"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    CWebSiteFltCtrlPageModel filters;
    filters.Load(site.get());
    // The filter model is not saved. The filter must reach the shared rule at once for the links
    // model, loaded after it, to classify by it.
    ASSERT_NE(filters.AddFilter(0, 0, L"article", 2), nullptr);
    CWebSiteUrlsWizPageModel model;
    model.Load(site.get());
    const LinkFetch fetch = model.StartSiteLinks();
    // A row id above 0 means there is something to fetch; 0 stands for a refusal, as with the
    // skipped link further down.
    ASSERT_GT(fetch.rowId, 0);
    EXPECT_TRUE(fetch.startPage);
    ASSERT_NE(model.Row(fetch.rowId), nullptr);
    EXPECT_EQ(model.Row(fetch.rowId)->link.m_strTitle, site->GetSiteName());
    // A static function that gets just the site and the fetch order, so it cannot touch the
    // model's rows. Its result carries the row id back, by which the following calls find the
    // place for the links.
    const LinkFetchResult result = CWebSiteUrlsWizPageModel::FetchPageLinks(site.get(), fetch);
    EXPECT_FALSE(result.logonFailed);
    ASSERT_EQ(result.links.size(), 3u);
    // Entering the links and finishing the fetch are separate steps, so that a long list can be
    // added in several batches before the row is marked as done.
    model.AddLinkRows(result.rowId, result.links, 0, result.links.size());
    EXPECT_TRUE(model.FinishFetch(result.rowId));
    EXPECT_EQ(model.Row(result.rowId)->image, CWebSiteUrlsWizPageModel::kRootImage);
    // Extracted, followed only, and another site's link not gathered.
    EXPECT_EQ(Rows(model), (std::vector<std::pair<CString, int>>{{server.WUrl("/article/1"), 2},
                                                                 {server.WUrl("/about"), 1},
                                                                 {L"http://elsewhere.example/x", 0}}));
    // The ids are kept beyond the next start on purpose: they serve below as rows that no longer
    // exist.
    const std::vector<int> order = model.TreeOrder();
    EXPECT_EQ(model.Row(order[2])->image, CWebSiteUrlsWizPageModel::kSkipImage);

    // Opening: a link not gathered is refused; a followed one fetches its own address.
    EXPECT_EQ(model.OpenLink(order[2]).rowId, 0);
    EXPECT_EQ(model.errorText, L"该链接地址已被过滤不能打开");
    // Opening a link does not fetch by itself. It returns the order for the fetch, with the row's
    // own id and with startPage false, unlike the order from StartSiteLinks.
    const LinkFetch open = model.OpenLink(order[1]);
    EXPECT_EQ(open.rowId, order[1]);
    EXPECT_FALSE(open.startPage);
    EXPECT_EQ(open.url, server.WUrl("/about"));

    // A new start: the old rows are gone, and a late answer for them adds nothing.
    const LinkFetch again = model.StartSiteLinks();
    // The new root must not reuse the old id, or a late answer to the first fetch would be taken
    // for one to the second.
    EXPECT_NE(again.rowId, fetch.rowId);
    EXPECT_TRUE(model.AddLinkRows(order[1], result.links, 0, result.links.size()).empty());
    // False tells the caller that the row is gone, so there is nothing left to mark as finished.
    EXPECT_FALSE(model.FinishFetch(order[1]));
    EXPECT_TRUE(model.TreeOrder().empty());
}

TEST_P(WizardLinkAndTrimModelsTest, LinkRowsAreListedOncePerAddressAndPostData) {
    SiteRulePtr site = MakeSite(L"D", L"http://127.0.0.1/", 50);
    CWebSiteUrlsWizPageModel model;
    model.Load(site.get());
    const int root = model.StartSiteLinks().rowId;
    // The first two differ in post data and are two rows. The third differs from the first in
    // letter case alone, in address and in post data, and counts as the same link. The last two
    // differ just in title, which does not make a link new.
    const std::vector<COXURL> links = {
        Link(L"http://127.0.0.1/a", L"A", L"q=1"), Link(L"http://127.0.0.1/a", L"A", L"q=2"),
        Link(L"http://127.0.0.1/A", L"A again", L"Q=1"), Link(L"http://127.0.0.1/b", L"B"),
        Link(L"http://127.0.0.1/b", L"B again")};
    // Added in two batches, as the page adds them.
    EXPECT_EQ(model.AddLinkRows(root, links, 0, 2).size(), 2u);
    // Of the three links left, /A repeats the first batch, /b is new and the second /b repeats it,
    // so one row is added. The 10 reaches past the end of the five links and must be tolerated.
    EXPECT_EQ(model.AddLinkRows(root, links, 2, 10).size(), 1u);
    EXPECT_EQ(Rows(model).size(), 3u);
    // One level deeper the same links are not listed again.
    const int first = model.TreeOrder()[0];
    // Duplicates are looked for in the whole tree and not merely among the rows below the same
    // parent; without this, pages linking to each other would be listed again at every level.
    EXPECT_TRUE(model.AddLinkRows(first, links, 0, links.size()).empty());
    // A fetch that brought no new row is still finished, and the row must change to the opened
    // image.
    EXPECT_TRUE(model.FinishFetch(first));
    EXPECT_EQ(model.Row(first)->image, CWebSiteUrlsWizPageModel::kOpenedImage);

    // With automatic classification no row is added.
    site->SetAutoClassifyURL(1);
    EXPECT_TRUE(model.AddLinkRows(root, {Link(L"http://127.0.0.1/c", L"C")}, 0, 1).empty());
}

TEST_P(WizardLinkAndTrimModelsTest, RecheckAndTheSamplePagesFollowTheFilters) {
    // Action 2 for links without a matching filter: at first the three links of the site itself
    // count as extracted.
    SiteRulePtr site = MakeSite(L"S", L"http://127.0.0.1/", 50, {{L"UnmatchURLFilterAction", L"2"}});
    CWebSiteUrlsWizPageModel model;
    model.Load(site.get());
    const int root = model.StartSiteLinks().rowId;
    model.AddLinkRows(root,
                      {Link(L"http://127.0.0.1/news/1", L"N1"), Link(L"http://127.0.0.1/list/2", L"L2"),
                       Link(L"http://127.0.0.1/news/3", L"N3"), Link(L"http://elsewhere.example/n", L"E")},
                      0, 4);
    const std::vector<int> rows = model.TreeOrder();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_TRUE(model.SetTestURL(rows[2]));
    // Marking the same page twice succeeds both times but must not enter it twice, as the sample
    // count below shows.
    EXPECT_TRUE(model.SetTestURL(rows[2]));

    // The filters change on the next page: lists are followed only; coming back recolours.
    CWebSiteFltCtrlPageModel filters;
    filters.Load(site.get());
    // Goes into the rule the links model already holds, so a recheck is enough and no new Load is
    // needed.
    ASSERT_NE(filters.AddFilter(0, 0, L"list", 1), nullptr);
    EXPECT_EQ(model.Row(rows[1])->action, 2);  // not yet rechecked
    // Recomputes action and image of the existing rows. Their ids and order stay as they were, so
    // the ids in rows remain usable below.
    model.RecheckLinkRows();
    EXPECT_EQ(Rows(model), (std::vector<std::pair<CString, int>>{{L"http://127.0.0.1/news/1", 2},
                                                                 {L"http://127.0.0.1/list/2", 1},
                                                                 {L"http://127.0.0.1/news/3", 2},
                                                                 {L"http://elsewhere.example/n", 0}}));
    EXPECT_EQ(model.Row(rows[1])->image, CWebSiteUrlsWizPageModel::kFollowImage);
    EXPECT_EQ(model.Row(rows[3])->image, CWebSiteUrlsWizPageModel::kSkipImage);
    // Only an extracted link can be a test page. The two refusals have different texts, one for a
    // link that is followed but not extracted and one for a link that is not gathered.
    EXPECT_FALSE(model.SetTestURL(rows[1]));
    EXPECT_EQ(model.errorText, L"该链接地址已被过滤为采集不提取,不能设为测试页面");
    EXPECT_FALSE(model.SetTestURL(rows[3]));
    EXPECT_EQ(model.errorText, L"该链接地址已被过滤为不采集,不能设为测试页面");

    // Typical pages first, then the extracted links in tree order, each once.
    COXURLArray samples;
    // The marked news/3 comes first, then news/1 from the tree. news/3 is not repeated when the
    // tree reaches it, and list/2 and the other site's link are left out because their action is
    // not 2, which makes two.
    model.CollectTestURLs(samples);
    ASSERT_EQ(samples.GetSize(), 2);
    EXPECT_EQ(samples[0]->m_strURL, L"http://127.0.0.1/news/3");
    EXPECT_EQ(samples[1]->m_strURL, L"http://127.0.0.1/news/1");
    // Added below the news/1 row instead of the root, so that tree order can be told from a level
    // by level order: a row's children come before its next sibling.
    model.AddLinkRows(rows[0], {Link(L"http://127.0.0.1/news/4", L"N4")}, 0, 1);
    model.AddLinkRows(root, {Link(L"http://127.0.0.1/news/5", L"N5")}, 0, 1);
    model.CollectTestURLs(samples);
    ASSERT_EQ(samples.GetSize(), 4);
    EXPECT_EQ(samples[2]->m_strURL, L"http://127.0.0.1/news/4");  // below news/1, before news/5
    EXPECT_EQ(samples[3]->m_strURL, L"http://127.0.0.1/news/5");

    // Showing the page again forgets the typical pages.
    model.Load(site.get());
    EXPECT_EQ(model.typicalPages.GetSize(), 0);
}

TEST_P(WizardLinkAndTrimModelsTest, LinksPageSettingsFollowTheirSwitches) {
    SiteRulePtr site =
        MakeSite(L"W", L"http://127.0.0.1/", 50, {{L"MaxSpiderDepth", L"3"}, {L"GatherURLOnly", L"1"}});
    {
        CWebSiteUrlsWizPageModel model;
        model.Load(site.get());
        EXPECT_EQ(model.maxDepth, 3);
        // The rule says 1, but without PAM_SPIDER_HASEXTRONLYURL the model loads 0, and Save then
        // writes that 0 back to the rule.
        EXPECT_EQ(model.gatherURLOnly, 0);  // cleared without its switch
        model.maxDepth = 5;
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetMaxSpiderDepth(), 5);
        EXPECT_EQ(site->GetGatherURLOnly(), 0);
    }
    SetFlag(L"PAM_SPIDER_HASEXTRONLYURL", L"1");
    // Has to be set again, because the Save in the block above cleared it.
    site->SetGatherURLOnly(1);
    CWebSiteUrlsWizPageModel model;
    model.Load(site.get());
    EXPECT_EQ(model.gatherURLOnly, 1);
    // No start fetch without an address.
    site->SetSiteURL(L"");
    EXPECT_EQ(model.StartSiteLinks().rowId, 0);
}

// ---- Field trimming.

TEST_P(WizardLinkAndTrimModelsTest, TrimmingTagsAttributesAndReplacements) {
    SiteRulePtr site = MakeSite(L"T", L"http://127.0.0.1/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    site->AddSiteField(L"USERID", 0, 50);  // not gathered: not listed
    struct Row {
        const char* name;
        int keepHtml;
        const wchar_t* tagKeep;
        const wchar_t* attrKeep;
        const wchar_t* storedTags;
        const wchar_t* storedAttrs;
        size_t rows;
    };
    // The thirteen standard tags in list order; the indexes used below count from here, with a at
    // 0 and div at 8.
    const CString defaultTags = L"a;br;table;tbody;tr;td;p;font;div;strong;img;span;center;";
    // An empty tag list stands for the whole standard set, and an empty attribute list for the
    // default attributes; both are written out in full when saved. In the second row h1 is not a
    // standard tag, so the list grows from 13 to 14.
    const Row rows[] = {
        {"all thirteen", 1, L"", L"", defaultTags.GetString(), CWebSiteFldTrimPageModel::DefaultAttributes(),
         13},
        {"one listed, one added", 1, L"div;h1;", L"src;", L"div;h1;", L"src;", 14},
        {"not kept: the default attributes all the same", 0, L"p;", L"", L"p;",
         CWebSiteFldTrimPageModel::DefaultAttributes(), 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same rule serves the three rounds, so its three inputs are set anew in each;
        // otherwise the values saved by one round would be the input of the next.
        title->SetKeepHtmlTag(row.keepHtml);
        title->SetHtmlTagKeep(row.tagKeep);
        title->SetHtmlAttrKeep(row.attrKeep);
        CWebSiteFldTrimPageModel model;
        model.SetResObject(Sheet());
        model.Load(site.get());
        ASSERT_EQ(model.fields.size(), 2u);
        // The model lists the site's own rule objects, not copies, which is why Save shows its
        // effect on title directly.
        EXPECT_EQ(model.fields[0].rule, title);
        EXPECT_EQ(model.fields[1].rule, body);
        ASSERT_EQ(model.tags.size(), row.rows);
        if (row.rows == 14) {
            // A stored tag outside the standard set is appended after it and ticked. If it were
            // dropped instead, saving the page unchanged would lose it from the rule.
            EXPECT_EQ(model.tags[13].name, L"h1");
            EXPECT_TRUE(model.tags[13].checked);
            EXPECT_TRUE(model.tags[8].checked);   // div
            EXPECT_FALSE(model.tags[0].checked);  // a
        }
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(title->GetHtmlTagKeep(), row.storedTags);
        EXPECT_EQ(title->GetHtmlAttrKeep(), row.storedAttrs);
    }

    // Unticking the replacement empties the items; storing then keeps none.
    title->SetTrimFieldValue(1);
    // Starts with replacement switched on and no items, so that whatever is found later was added
    // by the calls below.
    title->GetFindReplaceItems().RemoveAll();
    CWebSiteFldTrimPageModel model;
    model.SetResObject(Sheet());
    model.Load(site.get());
    EXPECT_FALSE(model.AddFindReplace());
    EXPECT_EQ(model.errorText, L"请输入待替换的字符串");
    // A find pattern that does not compile was added and then replaced nothing in any record: it
    // is refused with the pattern's fault, the typed text kept for mending.
    model.newFind = L"(\\s+";
    model.newRegExpr = 1;
    EXPECT_FALSE(model.AddFindReplace());
    EXPECT_EQ(model.errorText, L"正则表达式有误,无法使用:缺少右括号)(在第4个字符处)");
    EXPECT_EQ(model.newFind, L"(\\s+");
    EXPECT_TRUE(model.items.empty());
    model.newFind = L"\\s+";
    // newRegExpr is still 1 from the refused attempt, and the stored item shows it below as
    // m_nRegExprMode 1. A successful add clears the find text, ready for the next entry.
    ASSERT_TRUE(model.AddFindReplace());
    EXPECT_TRUE(model.newFind.IsEmpty());
    ASSERT_EQ(model.Save(), 1);
    ASSERT_EQ(title->GetFindReplaceItems().GetSize(), 1);
    EXPECT_EQ(title->GetFindReplaceItems()[0].m_nRegExprMode, 1);
    model.SetTrimValue(0);
    EXPECT_TRUE(model.items.empty());
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(title->GetTrimFieldValue(), 0);
    EXPECT_EQ(title->GetFindReplaceItems().GetSize(), 0);
}

TEST_P(WizardLinkAndTrimModelsTest, TrimmingCutEncodingAndFieldSwitch) {
    SiteRulePtr site = MakeSite(L"C", L"http://127.0.0.1/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    // A stored cut from the middle: type 1 with the start 4 in the first parameter and the count 9
    // in the second.
    body->SetSpecialTrim(1);
    body->SetSpecialType(1);
    body->SetInterceptParam1(4);
    body->SetInterceptParam2(9);
    CWebSiteFldTrimPageModel model;
    model.SetResObject(Sheet());
    model.Load(site.get());
    // Load selects the first listed field without a call to SelectField.
    ASSERT_EQ(model.GetField(), title);
    // The length 100 comes from the sheet's field description; the rule was added with nothing but
    // a name, a type and the sheet number.
    EXPECT_NE(model.fieldInfo.Find(L"长度=100"), -1);
    // "编码处理" ticked with the first entry untouched; prefix without its box stores nothing.
    model.fieldEncode = 1;
    // preFix stays off, so this text must not reach the rule, while subFix is on and its text is
    // stored. The box decides, not the text.
    model.preFixText = L"typed";
    model.subFix = 1;
    model.subFixText = L"]";
    model.SelectField(1);  // stores the title first
    EXPECT_EQ(title->GetFieldEncode(), 1);
    EXPECT_EQ(title->GetEncodeMethod(), 1);
    EXPECT_EQ(title->GetFieldValPreFix(), L"");
    EXPECT_EQ(title->GetFieldValSubFix(), L"]");
    ASSERT_EQ(model.GetField(), body);
    EXPECT_EQ(model.cutMode, CWebSiteFldTrimPageModel::kCutMiddle);
    EXPECT_EQ(model.middleStart, 4);
    EXPECT_EQ(model.middleCount, 9);
    // The meaning of the first parameter depends on the cut: for a cut from the right it holds the
    // count, so the 4 that was the middle start is replaced by 3, and the type becomes 2.
    model.cutMode = CWebSiteFldTrimPageModel::kCutRight;
    model.rightCount = 3;
    // Switching the encoding off must store method 0, whichever entry is selected in the list.
    model.fieldEncode = 0;
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(body->GetSpecialType(), 2);
    EXPECT_EQ(body->GetInterceptParam1(), 3);
    EXPECT_EQ(body->GetEncodeMethod(), 0);
    // Entry 9 of the list is "转换为简体", stored 9.
    ASSERT_EQ(CWebSiteFldTrimPageModel::EncodeEntries().size(), 10u);
    EXPECT_EQ(CWebSiteFldTrimPageModel::EncodeEntries()[8].text, L"转换为简体");
    // What is stored is the entry's data and not its index: the entry at index 8 carries 9.
    EXPECT_EQ(CWebSiteFldTrimPageModel::EncodeEntries()[8].data, 9);

    // After the site's rules were removed nothing is stored through the forgotten field.
    model.ResetFieldRules();
    EXPECT_EQ(model.Save(), 0);

    struct Count {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // Blanks around a number are accepted. An empty text, trailing letters and a number beyond the
    // range of int are refused, and the variable must then keep the -1 it started with, so callers
    // can rely on their old value.
    for (const Count& count : {Count{L"12", true, 12}, Count{L" 7 ", true, 7}, Count{L"", false, -1},
                               Count{L"3a", false, -1}, Count{L"99999999999", false, -1}}) {
        SCOPED_TRACE(Utf8(count.text));
        int value = -1;
        EXPECT_EQ(CWebSiteFldTrimPageModel::ParseCount(count.text, value) != FALSE, count.ok);
        EXPECT_EQ(value, count.value);
    }
}

// ---- The field page's value sources.

TEST_P(WizardLinkAndTrimModelsTest, ValueKindsInTheirOrderWithTheirSwitches) {
    // The codes in the order the list shows them, which is not numerical: code 18 stands at index
    // 2. Code and list index must therefore not be used for one another. 7, 8 and 19 are missing
    // because they depend on switches.
    const std::vector<int> builtIn = {0,  1, 18, 16, 20, 2,  3,  4,  5,  12, 14,
                                      15, 9, 10, 11, 6,  13, 17, 22, 23, 24};
    auto codes = [](const CWebSiteFldExtrPageModel& model) {
        std::vector<int> out;
        for (const FieldListEntry& kind : model.ValueKinds())
            out.push_back(kind.code);
        return out;
    };
    {
        CWebSiteFldExtrPageModel model;
        EXPECT_EQ(codes(model), builtIn);
        EXPECT_EQ(model.ValueKinds().front().text, L"网页链接地址");
        EXPECT_EQ(model.ValueKinds().back().text, L"聚合条目全文");
    }
    // The three switches bring in the kinds 19, 7 and 8, which go behind the built-in ones in this
    // order and leave the positions of the others unchanged.
    for (const wchar_t* flag :
         {L"PAM_SPIDER_ENABLESUBSHEET", L"PAM_SPIDER_HASGETVALBYSSQL", L"PAM_SPIDER_HASTRANSLATE"})
        SetFlag(flag, L"1");
    CWebSiteFldExtrPageModel model;
    std::vector<int> all = builtIn;
    all.insert(all.end(), {19, 7, 8});
    EXPECT_EQ(codes(model), all);
    // A custom kind goes to the very end and has its action id as code, here 5001.
    model.AddCustomKind(CustomRuleAction{L"own", 5001});
    EXPECT_EQ(codes(model).back(), 5001);

    EXPECT_EQ(CWebSiteFldExtrPageModel::DateChoices().size(), 9u);
    // Entry 1 has the code 21; the date default test relies on this pair when a stored 21 is to
    // load as choice 1.
    EXPECT_EQ(CWebSiteFldExtrPageModel::DateChoices()[1].code, 21);
    EXPECT_EQ(CWebSiteFldExtrPageModel::Languages().size(), 35u);
    EXPECT_EQ(CWebSiteFldExtrPageModel::GetLanguageCode(L"中文(简体)"), L"ZH-CN");
    // An unknown language yields an empty code rather than a fallback language.
    EXPECT_EQ(CWebSiteFldExtrPageModel::GetLanguageCode(L"Klingon"), L"");

    // Entries of exactly a name and an id above 0.
    const std::vector<CustomRuleAction> actions =
        CWebSiteFldExtrPageModel::ParseCustomRuleActions(L"a,5;b,0;,3;c,1,2;;d,7;e,x");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].name, L"a");
    EXPECT_EQ(actions[1].actInstId, 7);
}

TEST_P(WizardLinkAndTrimModelsTest, SpecificValuesTranslationAndDateDefaults) {
    SetFlag(L"PAM_SPIDER_HASTRANSLATE", L"1");
    SiteRulePtr site = MakeSite(L"V", L"http://127.0.0.1/", 50);
    ISpiderSiteField* rule = site->AddSiteField(L"RECCODE", 0, 50);
    CWebSiteFldExtrPageModel model;
    model.SetSite(site.get());
    // The source list is filled before Load, because a stored translation names its source field
    // and Load has to find it in this list.
    model.FillSourceFields(Sheet());
    ASSERT_FALSE(model.SourceFields().empty());
    EXPECT_EQ(model.SourceFields()[0]->GetFieldName(), L"TITLE");
    model.Load(rule);
    // The translation with its defaults.
    model.method = FLDMETHOD_VALUE;
    model.valueKind = 8;
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(rule->GetExtractFieldMethod(), 5);
    EXPECT_EQ(rule->GetExtractParam2(), L"TITLE;ZH-CN;EN;");
    // And back: the languages and the source by name, without letter case.
    rule->SetExtractParam2(L"body;;JA;FR;");
    model.Load(rule);
    EXPECT_EQ(model.valueKind, 8);
    EXPECT_EQ(model.SourceFields()[model.sourceField]->GetFieldName(), L"BODY");
    EXPECT_EQ(CString(CWebSiteFldExtrPageModel::Languages()[model.translateFrom].name), L"日语");
    EXPECT_EQ(CString(CWebSiteFldExtrPageModel::Languages()[model.translateTo].name), L"法语");

    // A kind the list does not offer loads as no selection, stores 0 and keeps its argument.
    rule->SetExtractParam1(L"7");
    rule->SetExtractParam2(L"SELECT 1");
    model.Load(rule);
    EXPECT_EQ(model.valueKind, -1);
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(rule->GetExtractParam1(), L"0");
    EXPECT_EQ(rule->GetExtractParam2(), L"SELECT 1");

    // A date-time field's default is a date choice.
    ISpiderSiteField* date = site->AddSiteField(L"PUBDATE", 1, 50);
    // Choices are stored by their code: 21 loads as choice 1, and choice 0 is saved as -1.
    date->SetDefaultValue(L"21");
    model.Load(date);
    EXPECT_EQ(model.dateChoice, 1);
    model.dateChoice = 0;
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(date->GetDefaultValue(), L"-1");
}

TEST_P(WizardLinkAndTrimModelsTest, RecognitionTargetsKeepTheSitesLabels) {
    SetFlag(L"PAM_SPIDER_HASAUTOREG", L"1");
    // The label for finding the author belongs to the site, not to the field rule, so a change
    // made while editing one field applies to the whole site.
    SiteRulePtr site = MakeSite(L"R", L"http://127.0.0.1/", 50, {{L"TextAuthorTag", L"作者："}});
    ISpiderSiteField* rule = site->AddSiteField(L"USERID", 0, 50);
    rule->SetExtractFieldMethod(1);
    rule->SetExtractParam1(L"TEXTAUTHOR");
    rule->SetDefaultValue(L"anonymous");
    CWebSiteFldExtrPageModel model;
    model.SetSite(site.get());
    model.Load(rule);
    EXPECT_EQ(model.method, FLDMETHOD_AUTOREG);
    // The target is taken from the first parameter of the rule: TEXTAUTHOR selects entry 1, and
    // entry 0 is stored as TEXTTITLE further down.
    EXPECT_EQ(model.autoTarget, 1);
    EXPECT_EQ(model.recogLabel, L"作者：");
    EXPECT_EQ(model.defaultValue, L"anonymous");
    model.recogLabel = L"By:";
    // Writes the label to the site and not to the field rule, so the site is what gets checked
    // next.
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetTextAuthorTag(), L"By:");

    // A title takes an alternate value and leaves the default alone.
    model.ChooseTarget(0);
    EXPECT_TRUE(model.recogLabel.IsEmpty());
    model.alternate = 2;  // the page title
    // Typed although the title target does not use it: the rule must still hold "anonymous" after
    // saving.
    model.defaultValue = L"typed";
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(rule->GetExtractParam1(), L"TEXTTITLE");
    // The second parameter gets a value kind code and not the list index: alternate 2 is stored as
    // 18, and loading turns 18 back into 2.
    EXPECT_EQ(rule->GetExtractParam2(), L"18");
    EXPECT_EQ(rule->GetDefaultValue(), L"anonymous");
    model.Load(rule);
    EXPECT_EQ(model.alternate, 2);
}

// Without a line naming the fixture for instantiation, GoogleTest would have the TEST_P bodies
// above but no parameters to run them with.
ORVO_SPIDER_APP_SUITE(WizardLinkAndTrimModelsTest);

}  // namespace
