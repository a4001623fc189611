// A gathering run of a site whose fields all come from automatic recognition, with the real
// recogniser: a list page and three Chinese articles. The site's memory file is loaded at the site
// page (a known body text is left out), learned from during the run and saved at the site end.
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/ui/rulecfg/model/FieldTestModel.h"

namespace {

using SpiderKParser::_tagMemoryItem;
using SpiderKParser::COXParserMemory;

struct Article {
    const wchar_t* title;
    const wchar_t* date;
    const wchar_t* source;
    const wchar_t* author;
    const wchar_t* lead;  // the first paragraph
};

// Dates lie before the world's clock (March 2012): later ones are not taken as publish dates.
const Article kArticles[] = {
    {L"国产大飞机完成首次商业飞行", L"2011-05-28", L"新华社", L"张三",
     L"昨天上午，国产大飞机从上海虹桥机场起飞，完成了首次商业载客飞行，标志着我国民航业进入新的阶段。"},
    {L"长江流域迎来今年首场春季汛期", L"2011-06-01", L"中新网", L"李四",
     L"记者从水利部门获悉，受连续降雨影响，长江中下游多个水文站水位持续上涨，已进入今年首场汛期。"},
    {L"城市地铁新线路今天正式开通运营", L"2011-07-15", L"央视网", L"王五",
     L"今天上午九点，城市地铁新线路正式开通运营，沿线居民纷纷前来体验，首班列车座无虚席。"},
};

// A body text the seeded memory knows; the recogniser leaves it out.
const wchar_t kKnownText[] = L"延伸阅读推荐栏目";

std::string ArticlePage(const Article& a) {
    const CString page =
        CString(L"<html><head><meta charset=\"utf-8\"><title>") + a.title +
        L"_新闻中心</title></head><body>"
        L"<div id=\"nav\"><a href=\"/\">首页</a><a href=\"/n\">新闻</a><a href=\"/s\">体育</a></div>"
        L"<div id=\"main\"><h1>" +
        a.title + L"</h1><div class=\"info\">" + a.date + L" 10:30 来源 <a href=\"/x\">" + a.source +
        L"</a> 作者 " + a.author + L"</div><div class=\"body\"><p>" + a.lead +
        L"</p><p>据介绍，相关部门已经做好了各项准备工作，确保各项安排顺利推进，群众反映良好。</p><h3>" +
        kKnownText +
        L"</h3><p>专家表示，这件事意义重大，将带动整个行业的发展，后续进展值得持续关注。</p>"
        L"<div class=\"rel\"><a href=\"/1\">相关一</a><br><a href=\"/2\">相关二</a><br>"
        L"<a href=\"/3\">相关三</a></div>"
        L"<p>Copyright © 2011 新闻中心 版权所有，保留所有权利。</p></div></div></body></html>";
    return page.ToUtf8().GetString();
}

class RecogCrawlerRunTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The sheet gains a column for each recognised value.
        for (const wchar_t* column : {L"AUTHOR", L"SOURCE", L"PUBDATE"})
            Exec(CString(L"ALTER TABLE NEWS ADD COLUMN ") + column + L" VARCHAR(100)");
        for (int position : {0, 1})
            metadata.AddTemplate(
                TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID"),
                {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                 Field(2, L"TITLE", 0, 100, {{L"ChkExistFlag", L"1"}, {L"SPIDERFLAG", L"1"}}),
                 Field(3, L"BODY", 4, 0, {{L"SPIDERFLAG", L"1"}}), Field(4, L"USERID", 0, 20),
                 Field(5, L"URLHASH", 0, 50), Field(6, L"RECCODE", 0, 40), Field(7, L"PICURL", 0, 250),
                 Field(8, L"ATTCOUNT", 2, 0), Field(9, L"URLADDR", 0, 250),
                 Field(10, L"AUTHOR", 0, 100, {{L"SPIDERFLAG", L"1"}}),
                 Field(11, L"SOURCE", 0, 100, {{L"SPIDERFLAG", L"1"}}),
                 Field(12, L"PUBDATE", 0, 100, {{L"SPIDERFLAG", L"1"}})},
                position);
        ResetServiceCaches();
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    }

    static std::vector<_tagMemoryItem> Items(COXParserMemory& memory) {
        CArray<_tagMemoryItem> items;
        memory.GetMemoryItems(items);
        return std::vector<_tagMemoryItem>(items.GetData(), items.GetData() + items.GetSize());
    }

    using RecognisedField = std::pair<const wchar_t*, const wchar_t*>;  // field, recognised item
    // A site of the loopback news list: links holding "article" are record pages, whose fields
    // take the recognised items.
    SiteRulePtr RecognisingSite(const wchar_t* code, const std::vector<RecognisedField>& fields) {
        SiteRulePtr rule = MakeSite(code, pages.WUrl("/news/list"), 50, {{L"UnmatchURLFilterAction", L"1"}});
        if (!rule)
            return rule;
        AddURLFilter(rule.get(), L"0", L"article", L"2");
        for (const auto& [name, key] : fields) {
            ISpiderSiteField* field = rule->AddSiteField(name, 0, 50);
            field->SetExtractFieldMethod(1);
            field->SetExtractParam1(key);
        }
        return rule;
    }
    static inline const std::vector<RecognisedField> kAllRecognised = {{L"TITLE", L"TEXTTITLE"},
                                                                       {L"BODY", L"TEXTCONTENT"},
                                                                       {L"AUTHOR", L"TEXTAUTHOR"},
                                                                       {L"SOURCE", L"TEXTSOURCE"},
                                                                       {L"PUBDATE", L"TEXTPUBDATE"}};
};

TEST_P(RecogCrawlerRunTest, RecognisedArticlesAreStoredAndTheMemoryFileIsSaved) {
    // The memory file of an earlier run: one known body text.
    const std::filesystem::path memoryFile = AppLog("site_recog.dat");
    std::filesystem::create_directories(memoryFile.parent_path());
    const CString memoryPath = CString::FromUtf8(memoryFile.string().c_str());
    {
        COXParserMemory seed;
        seed.AddMemoryText(kKnownText, 2);
        ASSERT_EQ(seed.IsMemoryText(kKnownText, 2, 0), 1);
        CString error;
        ASSERT_EQ(seed.SaveMemoryFile(memoryPath, error), 1) << error.ToUtf8();
    }

    std::string list = "<html><body>";
    for (size_t n = 0; n < std::size(kArticles); ++n)
        list += "<a href='/news/article/" + std::to_string(n) + "'>" +
                CString(kArticles[n].title).ToUtf8().GetString() + "</a> ";
    list += "</body></html>";
    pages.Pages("news", [list](const std::string& path) {
        const size_t n = path.rfind("/news/article/", 0) == 0 ? std::strtoul(path.c_str() + 14, nullptr, 10)
                                                              : std::size(kArticles);
        return n < std::size(kArticles) ? ArticlePage(kArticles[n]) : list;
    });

    SiteRulePtr rule = RecognisingSite(L"recog", kAllRecognised);
    ASSERT_NE(rule, nullptr);
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    ASSERT_EQ(NewsCount(), static_cast<int>(std::size(kArticles)));
    for (size_t n = 0; n < std::size(kArticles); ++n) {
        const Article& a = kArticles[n];
        SCOPED_TRACE(CString(a.title).ToUtf8().GetString());
        const CString where =
            L" FROM NEWS WHERE URLADDR='" + pages.WUrl("/news/article/" + std::to_string(n)) + L"'";
        EXPECT_EQ(Scalar(L"SELECT TITLE" + where), a.title);
        EXPECT_EQ(Scalar(L"SELECT SOURCE" + where), a.source);
        EXPECT_EQ(Scalar(L"SELECT AUTHOR" + where), a.author);
        EXPECT_EQ(Scalar(L"SELECT PUBDATE" + where).Find(a.date), 0)
            << Scalar(L"SELECT PUBDATE" + where).ToUtf8();
        const CString body = Scalar(L"SELECT BODY" + where);
        EXPECT_NE(body.Find(a.lead), -1) << body.ToUtf8();
        for (const wchar_t* absent : {kKnownText, L"版权所有", L"相关一", L"来源"})
            EXPECT_EQ(body.Find(absent), -1) << CString(absent).ToUtf8() << "\n" << body.ToUtf8();
    }

    // The saved memory holds the loaded text and the footer learned from the pages.
    COXParserMemory saved;
    CString error;
    ASSERT_GT(saved.LoadMemoryFile(memoryPath, error), 0) << error.ToUtf8();
    bool known = false, footer = false;
    for (const _tagMemoryItem& item : Items(saved)) {
        known = known || (item.strText == kKnownText && item.nKind == 2);
        footer = footer || (item.strText.Find(L"版权所有") != -1 && item.nKind == 3 && item.nHits >= 2);
    }
    EXPECT_TRUE(known);
    EXPECT_TRUE(footer);
}

// Recognised texts are stored as the page wrote them. A title, author or source was decoded and
// then read again as markup when stored, so "Why &lt;table&gt; layouts died" lost its "<table>";
// and a source after its label ended at its first blank ("Agence" of "Agence France-Presse").
TEST_P(RecogCrawlerRunTest, TextsAreStoredAsThePageWroteThem) {
    struct Row {
        Article page;                     // as the page writes it
        const wchar_t* title;             // stored
        const wchar_t* source;            // stored
        const wchar_t* lead = nullptr;    // the stored first paragraph, when not the page's
        const wchar_t* absent = nullptr;  // what the stored body must not hold
    };
    const Row rows[] = {
        {{L"Why &lt;table&gt; layouts died", L"2011-05-28", L"新华社", L"张三", kArticles[0].lead},
         L"Why <table> layouts died",
         L"新华社"},
        {{L"标题写着 &lt;b&gt;粗体&lt;/b&gt; 的文章", L"2011-06-01", L"Agence France-Presse", L"李四",
          kArticles[1].lead},
         L"标题写着 <b>粗体</b> 的文章",
         L"Agence France-Presse"},
        {{L"城市地铁新线路 A&amp;B 今天开通", L"2011-07-15", L"The Associated Press", L"王五",
          kArticles[2].lead},
         L"城市地铁新线路 A&B 今天开通",
         L"The Associated Press"},
        // A paragraph written over several source lines was stored with their line breaks and
        // indents ("the\n        first"); a reader sees one blank.
        {{L"The new metro line opens", L"2011-08-02", L"Reuters", L"Smith",
          L"The new metro line opened this morning, and the\n        first trains ran full all day long\n\t  "
          L" "
          L"as the whole city came out to watch them."},
         L"The new metro line opens",
         L"Reuters",
         L"The new metro line opened this morning, and the first trains ran full all day long as the whole "
         L"city came out to watch them."},
        // Line breaks inside nested spans and a no-break space after an inline element were lost
        // in the stored body ("follows:1. Finland2. Norway", "brandsis now": pages of
        // readability-pages), while the recogniser's own text had them.
        {{L"The rankings of the metro lines", L"2011-08-03", L"Reuters", L"Smith",
          L"The overall rankings of the metro lines were as follows:<span> <br />1. Finland <span> <br />2. "
          L"Norway<span> <br />3. Australia</span></span></span> and the rest of the world came after them "
          L"in the usual order of things."},
         L"The rankings of the metro lines",
         L"Reuters",
         L"Finland",
         L"Finland2"},
        {{L"The best metro line brands", L"2011-08-04", L"Reuters", L"Smith",
          L"What used to be <code>top metro line brands</code>&#160;is now <code>OK google, what is the best "
          L"metro line</code>?&#160;The point being, the queries the riders make got longer every year."},
         L"The best metro line brands",
         L"Reuters",
         L"brands is now OK google",
         L"brandsis"},
    };
    std::string list = "<html><body>";
    for (size_t n = 0; n < std::size(rows); ++n)
        list += "<a href='/news/article/" + std::to_string(n) + "'>" +
                CString(rows[n].page.title).ToUtf8().GetString() + "</a> ";
    list += "</body></html>";
    std::vector<std::string> articles;
    for (const Row& row : rows)
        articles.push_back(ArticlePage(row.page));
    pages.Pages("news", [list, articles](const std::string& path) {
        const size_t n = path.rfind("/news/article/", 0) == 0 ? std::strtoul(path.c_str() + 14, nullptr, 10)
                                                              : articles.size();
        return n < articles.size() ? articles[n] : list;
    });
    const int site = Save(RecognisingSite(L"texts", kAllRecognised));
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_EQ(NewsCount(), static_cast<int>(std::size(rows)));
    for (size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(CString(rows[n].title).ToUtf8().GetString());
        const CString where =
            L" FROM NEWS WHERE URLADDR='" + pages.WUrl("/news/article/" + std::to_string(n)) + L"'";
        EXPECT_EQ(Scalar(L"SELECT TITLE" + where), rows[n].title);
        EXPECT_EQ(Scalar(L"SELECT SOURCE" + where), rows[n].source);
        EXPECT_EQ(Scalar(L"SELECT AUTHOR" + where), rows[n].page.author);
        const CString body = Scalar(L"SELECT BODY" + where);
        EXPECT_NE(body.Find(rows[n].lead ? rows[n].lead : rows[n].page.lead), -1) << body.ToUtf8();
        if (rows[n].absent) {
            EXPECT_EQ(body.Find(rows[n].absent), -1) << body.ToUtf8();
        }
    }
}

// A page without an article (a video page: its heading and a player) whose text the run stores
// for it still gives the record the date the page states.
TEST_P(RecogCrawlerRunTest, APageWithoutAnArticleKeepsItsDate) {
    COvSpiderHelper::EnableAutoRegFaileUseHtml(1, 11);
    struct Restore {
        ~Restore() { COvSpiderHelper::EnableAutoRegFaileUseHtml(0, 0); }
    } restore;
    const std::string title = CString(L"视频：城市地铁新线路今天正式开通").ToUtf8().GetString();
    const std::string video = "<html><head><meta charset=\"utf-8\"><title>" + title +
                              "</title><meta property=\"article:published_time\" "
                              "content=\"2011-08-09T10:00:00\"></head><body><h1>" +
                              title + "</h1><div class=\"player\"></div></body></html>";
    const std::string list = "<html><body><a href='/news/article/0'>" + title + "</a></body></html>";
    pages.Pages("news", [video, list](const std::string& path) {
        return path.rfind("/news/article/", 0) == 0 ? video : list;
    });
    SiteRulePtr rule = RecognisingSite(
        L"video", {{L"TITLE", L"TEXTTITLE"}, {L"BODY", L"TEXTCONTENT"}, {L"PUBDATE", L"TEXTPUBDATE"}});
    ASSERT_NE(rule, nullptr);
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_EQ(NewsCount(), 1);
    const CString date = Scalar(L"SELECT PUBDATE FROM NEWS");
    EXPECT_EQ(date.Find(L"2011-08-09"), 0) << date.ToUtf8();
}

// The wizard's field test said "字段值:0个" for author, source, date and body on pages the run then
// filled: the test now recognises the page as the run does (a link title that is a number or
// empty gives way to the page's title), and every smart field's test value is the stored one.
TEST_P(RecogCrawlerRunTest, TheFieldTestGivesTheValuesTheRunStores) {
    // Link titles as list pages write them: the article's, a number, and none.
    const std::string titles[] = {CString(kArticles[0].title).ToUtf8().GetString(), "2", ""};
    std::string list = "<html><body>";
    for (size_t n = 0; n < std::size(kArticles); ++n)
        list += "<a href='/news/article/" + std::to_string(n) + "'>" + titles[n] + "</a> ";
    list += "</body></html>";
    // Pages whose paragraphs differ, so that the run learns nothing the wizard's test could not.
    pages.Pages("news", [list](const std::string& path) {
        const size_t n = path.rfind("/news/article/", 0) == 0 ? std::strtoul(path.c_str() + 14, nullptr, 10)
                                                              : std::size(kArticles);
        if (n >= std::size(kArticles))
            return list;
        const Article& a = kArticles[n];
        const CString page =
            CString(L"<html><head><meta charset=\"utf-8\"><title>") + a.title +
            L"_新闻中心</title></head><body><div id=\"main\"><h1>" + a.title + L"</h1><div class=\"info\">" +
            a.date + L" 10:30 来源 " + a.source + L" 作者 " + a.author + L"</div><div class=\"body\"><p>" +
            a.lead + L"</p><p>关于" + a.title +
            L"，记者了解到各方面的准备工作都已经完成，后续安排正在稳步推进当中。</p></div></div>"
            L"</body></html>";
        return std::string(page.ToUtf8().GetString());
    });
    auto makeRule = [&](const wchar_t* code) { return RecognisingSite(code, kAllRecognised); };
    const int site = Save(makeRule(L"same"));
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_EQ(NewsCount(), static_cast<int>(std::size(kArticles)));

    // The wizard's rule is a new one: no memory of the site yet.
    SiteRulePtr wizard = makeRule(L"wizard");
    IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
    for (size_t n = 0; n < std::size(kArticles); ++n) {
        const CString url = pages.WUrl("/news/article/" + std::to_string(n));
        SCOPED_TRACE(url.ToUtf8().GetString());
        const CString title = CString::FromUtf8(titles[n]);
        SpiderRuleCfg::CFieldTestModel test;
        test.SetPage(
            SpiderRuleCfg::CFieldTestModel::FetchTestPage(wizard.get(), COXURL(url, title), url, title));
        ASSERT_EQ(test.GetPage().ok, 1);
        for (const auto& [name, key] : kAllRecognised) {
            SCOPED_TRACE(CString(name).ToUtf8().GetString());
            const CString stored =
                Scalar(CString(L"SELECT ") + name + L" FROM NEWS WHERE URLADDR='" + url + L"'");
            ASSERT_FALSE(stored.IsEmpty());
            const CStringArray values =
                test.TestExtractField(wizard.get(), wizard->FindSiteField(name, 50), sheet);
            ASSERT_EQ(values.GetSize(), 1) << test.GetReason().ToUtf8();
            EXPECT_EQ(values[0], stored);
        }
    }
    // Without a value the test says why: no article on the page.
    SpiderRuleCfg::CFieldTestModel test;
    const CString listUrl = pages.WUrl("/news/list");
    test.SetPage(
        SpiderRuleCfg::CFieldTestModel::FetchTestPage(wizard.get(), COXURL(listUrl, L""), listUrl, L""));
    EXPECT_EQ(test.TestExtractField(wizard.get(), wizard->FindSiteField(L"AUTHOR", 50), sheet).GetSize(), 0);
    EXPECT_EQ(test.GetReason(), L"智能识别没有在该页面找到文章的标题和正文");
}

}  // namespace

ORVO_SPIDER_APP_SUITE(RecogCrawlerRunTest);
