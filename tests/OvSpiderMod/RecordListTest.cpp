// Records from list pages in whole runs: the items of an RSS feed and the links of a link-only
// site, each keyed once.
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ScopedTimeZone.h"

namespace {

// The record-check hook: keeps every record bag and lets it be stored.
struct SeenRecords {
    static SeenRecords& Get() {
        static SeenRecords seen;
        return seen;
    }
    static int Hook(IOXSpiderSite*, COXObject* record, ISpiderAttachmentArray*, CString, CString&,
                    IOXWinApp*) {
        std::lock_guard<std::mutex> lock(Get().mutex);
        Get().bags.push_back(*record);
        return 1;
    }
    std::vector<COXObject> Bags() {
        std::lock_guard<std::mutex> lock(mutex);
        return bags;
    }
    std::mutex mutex;
    std::vector<COXObject> bags;
};

class RecordListTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        spider->SetRecordCheckCallback(&SeenRecords::Hook);
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    }
    // A TITLE field taking the recognised title.
    static void AddTitleField(IOXSpiderSite* site) {
        ISpiderSiteField* field = site->AddSiteField(L"TITLE", 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(1);
        field->SetExtractParam1(L"TEXTTITLE");
    }
};

TEST_P(RecordListTest, FeedItemsBecomeRecordsOnce) {
    ScopedTimeZone zone("Asia/Shanghai");
    pages.Handle("feed", [this](const httplib::Request&, httplib::Response& response) {
        auto item = [](const std::string& link, const std::string& title, const std::string& date) {
            return "<item><link>" + link + "</link><title>" + title + "</title>" +
                   (date.empty() ? "" : "<pubDate>" + date + "</pubDate>") + "<author>Ann</author></item>";
        };
        response.set_content(
            "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title>" +
                item("#", "Hash link", "") + item(pages.Url("/news/a"), "2024-01-01, 12", "") +
                item(pages.Url("/news/b"), "Good &lt;b&gt; item", "Tue, 10 Jun 2003 04:00:00 GMT") +
                item(pages.Url("/news/c"), "Twin one", "") + item(pages.Url("/news/c"), "Twin two", "") +
                "</channel></rss>",
            "text/xml");
    });
    SiteRulePtr rule =
        MakeSite(L"feed1", pages.WUrl("/feed"), 50,
                 {{L"SiteType", L"1"}, {L"GatherURLOnly", L"1"}, {L"UnmatchURLFilterAction", L"2"}});
    ASSERT_NE(rule, nullptr);
    AddTitleField(rule.get());
    const int site = Save(std::move(rule));
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    std::vector<COXObject> bags = SeenRecords::Get().Bags();
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_EQ(bags[0].GetValue(L"TITLE"), L"Good <b> item");  // text, not read again as markup
    EXPECT_EQ(bags[0].GetValue(L"PUBDATE"), L"2003-06-10 12:00:00");
    EXPECT_EQ(bags[0].GetValue(L"AUTHOR"), L"Ann");
    EXPECT_EQ(bags[1].GetValue(L"TITLE"), L"Twin one");
    EXPECT_TRUE(std::regex_match(std::string(bags[1].GetValue(L"PUBDATE").ToUtf8().GetString()),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(NewsCount(), 2);
    EXPECT_EQ(pages.Count("/news/b"), 0) << "a feed record's page is not fetched";

    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_EQ(SeenRecords::Get().Bags().size(), 2u);
    EXPECT_EQ(NewsCount(), 2);
}

TEST_P(RecordListTest, LinkRecordsAreKeyedWithTheirPostData) {
    pages.Pages("forms", [this](const std::string&) {
        const std::string action = pages.Url("/search");
        return "<html><body><form action=\"" + action + "\"><b>Form one</b></form><form action=\"" + action +
               "\"><b>Form two</b></form></body></html>";
    });
    SiteRulePtr rule = MakeSite(L"links1", pages.WUrl("/forms"), 50,
                                {{L"GatherURLOnly", L"1"},
                                 {L"UnmatchURLFilterAction", L"2"},
                                 {L"ExtractSpecialURL", L"1"},
                                 {L"ExtractHrefBlockPreFix", L"<form"},
                                 {L"ExtractHrefBlockSubFix", L"</form>"},
                                 {L"ExtractHrefURLPreFix", L"action=\""},
                                 {L"ExtractHrefURLSubFix", L"\""},
                                 {L"ExtractHrefTitlePreFix", L"<b>"},
                                 {L"ExtractHrefTitleSubFix", L"</b>"},
                                 {L"URLToAbsoluteMethod", L"1"},
                                 {L"URLToAbsoluteModle", L"@URLADDR@"},
                                 {L"URLPostDataModel", L"q=@URLTITLE@"}});
    ASSERT_NE(rule, nullptr);
    AddTitleField(rule.get());
    const int site = Save(std::move(rule));
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    std::vector<COXObject> bags = SeenRecords::Get().Bags();
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_EQ(bags[0].GetValue(L"TITLE"), L"Form one");
    EXPECT_EQ(bags[1].GetValue(L"TITLE"), L"Form two");
    EXPECT_NE(bags[0].GetValue(L"PAM_RECORD_URLHASH"), bags[1].GetValue(L"PAM_RECORD_URLHASH"));
    EXPECT_EQ(NewsCount(), 2);

    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_EQ(NewsCount(), 2);
}

}  // namespace

ORVO_SPIDER_APP_SUITE(RecordListTest);
