// Records from list pages in whole runs: the items of an RSS feed and the links of a link-only
// site, each keyed once.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "common/ScopedTimeZone.h"

namespace {

// The record-check hook: keeps every record bag and lets it be stored.
struct SeenRecords {
    // One instance serves the whole process, because the spider takes the hook as a plain function
    // pointer and gives it no place for a test's own data. The bags therefore outlive a test, and
    // whoever counts them has to clear them first.
    static SeenRecords& Get() {
        static SeenRecords seen;
        return seen;
    }
    // Has to be static to fit the callback type. The return value decides the record's fate: with
    // 1 the records turn up in NEWS, as the NewsCount checks of the tests confirm.
    static int Hook(IOXSpiderSite*, COXObject* record, ISpiderAttachmentArray*, CString, CString&,
                    IOXWinApp*) {
        // A run may call the hook from several page threads at once, so the append needs the same
        // lock that the readers take.
        std::lock_guard<std::mutex> lock(Get().mutex);
        // Keeps a copy of the object and not the pointer, since the record belongs to the caller
        // and the tests look at it after the run has ended.
        Get().bags.push_back(*record);
        return 1;
    }
    // Returns a snapshot made under the lock. The caller can walk it without holding the mutex,
    // and a later clear or a further run does not change it.
    std::vector<COXObject> Bags() {
        std::lock_guard<std::mutex> lock(mutex);
        return bags;
    }
    // Guards bags, also for the tests that clear the vector directly. It is not recursive, so
    // Bags() must not be called by a thread that already holds it.
    std::mutex mutex;
    // Holds the bags in the order of the hook calls. Tests that read bags[0] or bags[i] rely on
    // that order matching the order of the items on the page.
    std::vector<COXObject> bags;
};

// Puts the collecting hook on top of the record world, so a test can check both what the spider
// handed over (the bags) and what reached the database (NewsCount, Scalar).
class RecordListTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function and control comes
        // back here. The check keeps the lines below from using a spider or app that was not set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // Drops what an earlier test of the process left behind, as the tests compare the
            // exact number of bags. The block releases the lock before the hook is installed.
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        spider->SetRecordCheckCallback(&SeenRecords::Hook);
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    }
    // A TITLE field taking the recognised title.
    static void AddTitleField(IOXSpiderSite* site) {
        // The field is configured in place through the returned pointer, so this has to happen
        // before the rule is moved into Save. Method 1 names a recognised value in parameter 1;
        // elsewhere in these tests method 2 takes a pair of markers and method 5 a value code.
        ISpiderSiteField* field = site->AddSiteField(L"TITLE", 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(1);
        field->SetExtractParam1(L"TEXTTITLE");
    }
};

// Five items go in and two records come out. The item linking to "#" and the one titled
// "2024-01-01, 12" give none, and the two items at /news/c share an address, so the first of them
// stands for both.
TEST_P(RecordListTest, FeedItemsBecomeRecordsOnce) {
    // Dates are expected in local time, so the zone is pinned: 04:00 GMT has to come out as 12:00
    // at eight hours ahead, whatever zone the machine is in.
    ScopedTimeZone zone("Asia/Shanghai");
    pages.Handle("feed", [this](const httplib::Request&, httplib::Response& response) {
        // Title and link go into the XML as they are, so a caller must escape markup itself, as
        // the "&lt;b&gt;" title does. An empty date leaves the pubDate element out altogether.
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
    // With GatherURLOnly the record is made from the feed item alone. The request count of 0 for
    // /news/b further down depends on this setting.
    SiteRulePtr rule =
        MakeSite(L"feed1", pages.WUrl("/feed"), 50,
                 {{L"SiteType", L"1"}, {L"GatherURLOnly", L"1"}, {L"UnmatchURLFilterAction", L"2"}});
    // Has to be fatal, since the rule is dereferenced on the next line.
    ASSERT_NE(rule, nullptr);
    AddTitleField(rule.get());
    // Save takes the rule over, so it must be complete by now and cannot be used afterwards. The
    // run needs only the returned id.
    const int site = Save(std::move(rule));
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    std::vector<COXObject> bags = SeenRecords::Get().Bags();
    // Fatal because the lines below index the vector.
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_EQ(bags[0].GetValue(L"TITLE"), L"Good <b> item");  // text, not read again as markup
    EXPECT_EQ(bags[0].GetValue(L"PUBDATE"), L"2003-06-10 12:00:00");
    EXPECT_EQ(bags[0].GetValue(L"AUTHOR"), L"Ann");
    EXPECT_EQ(bags[1].GetValue(L"TITLE"), L"Twin one");
    // This item has no pubDate but still gets a date. Its value cannot be known beforehand, so
    // only the shape is checked; regex_match demands that the whole text fits, not just a part of
    // it.
    EXPECT_TRUE(std::regex_match(std::string(bags[1].GetValue(L"PUBDATE").ToUtf8().GetString()),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(NewsCount(), 2);
    EXPECT_EQ(pages.Count("/news/b"), 0) << "a feed record's page is not fetched";

    // The second argument is the number of the run and goes up by one with each RunSites of a
    // test.
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    // The bags were not cleared between the runs, so a total that stays at 2 shows that the second
    // run offered no record to the hook again.
    EXPECT_EQ(SeenRecords::Get().Bags().size(), 2u);
    EXPECT_EQ(NewsCount(), 2);
}

// Each feed form as a reader shows it: RSS 0.91/2.0, RDF and Atom titles with their markup rules
// (an RSS title holding escaped markup, Atom's text/html/xhtml types), references, double
// escapes, relative links under xml:base, dates with zones and a feed in GBK. The feeds' titles
// were stored with their tags, Atom and RDF feeds gave no record, and a date with a zone other
// than GMT or in ISO 8601 became the time of the run.
TEST_P(RecordListTest, EveryFeedFormGivesItsItemsAsAReaderShowsThem) {
    // Pins the zone the expected dates are written in. For "04:00 +0200" the moment is 02:00 UTC,
    // which is 10:00 here; "04:00 EST" is 09:00 UTC, which is 17:00 here.
    ScopedTimeZone zone("Asia/Shanghai");
    // A null date means the feed gives none, and its check is left out. An author of L"" is still
    // compared, so there the value must be empty.
    struct Item {
        const char* path;  // the link's path on the loopback site
        const wchar_t* title;
        const wchar_t* date;  // local time of the run's zone
        const wchar_t* author;
    };
    struct Case {
        const char* name;
        const char* contentType;
        std::string feed;  // "{site}" stands for the site's address
        std::vector<Item> items;
    };
    const std::string rssHead = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title>";
    const std::string rssTail = "</channel></rss>";
    // The title is inserted unescaped, so a case decides itself between CDATA, references and
    // double escapes. Line breaks inside a title also go through as written. The author is the
    // same for the items built here.
    auto rssItem = [](const std::string& path, const std::string& title, const std::string& date) {
        return "<item>\n  <title>" + title + "</title>\n  <link>{site}" + path + "</link>\n  <pubDate>" +
               date + "</pubDate><author>ann@example.org (Ann)</author></item>";
    };
    // Titles are decoded by the rules of their form. In RSS "AT&amp;amp;T" becomes "AT&amp;T" as
    // XML and then "AT&T" as markup. An Atom title without a type is plain text, so "Less
    // &lt;b&gt; more" keeps its "<b>", while type "html" removes the tags. The items of a case
    // stand in the order in which their records are expected.
    const Case cases[] = {
        {"RSS 2.0 titles: CDATA markup, references, double escapes, dates with zones",
         "application/rss+xml",
         rssHead + rssItem("/n/1", "<![CDATA[<b>Big</b> news]]>", "Tue, 10 Jun 2003 04:00:00 GMT") +
             rssItem("/n/2", "AT&amp;amp;T &amp;lt;3 &#x26; more", "Tue, 10 Jun 2003 04:00:00 +0200") +
             rssItem("/n/3", "<![CDATA[Fish & chips < 5]]>", "10 Jun 03 04:00 EST") +
             rssItem("/n/4", "\n   Spread\n   over lines  ", "2003-06-10T04:00:00.5Z") + rssTail,
         {{"/n/1", L"Big news", L"2003-06-10 12:00:00", L"ann@example.org (Ann)"},
          {"/n/2", L"AT&T <3 & more", L"2003-06-10 10:00:00", L"ann@example.org (Ann)"},
          {"/n/3", L"Fish & chips < 5", L"2003-06-10 17:00:00", L"ann@example.org (Ann)"},
          {"/n/4", L"Spread over lines", L"2003-06-10 12:00:00", L"ann@example.org (Ann)"}}},
        {"RSS 0.91 sent as text/html",
         "text/html",
         "<?xml version=\"1.0\"?><rss version=\"0.91\"><channel><title>Old</title><item><title>Plain &amp; "
         "simple</title><link>{site}/o/1</link></item></channel></rss>",
         {{"/o/1", L"Plain & simple", nullptr, L""}}},
        {"RSS 1.0 (RDF) with Dublin Core dates and creators",
         "application/rdf+xml",
         "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel "
         "rdf:about=\"{site}/\"><title>RDF</title><items><rdf:Seq><rdf:li "
         "rdf:resource=\"{site}/r/1\"/></rdf:Seq></items>"
         "</channel><item rdf:about=\"{site}/r/1\"><title>RDF "
         "item</title><link>{site}/r/1</link><dc:date>2003-06-10T04:00:00+"
         "02:00</dc:date><dc:creator>Bob</dc:creator></item><item rdf:about=\"{site}/r/2\"><title>Named by "
         "about</title><dc:date>2003-06-10</dc:date></item></rdf:RDF>",
         {{"/r/1", L"RDF item", L"2003-06-10 10:00:00", L"Bob"},
          {"/r/2", L"Named by about", L"2003-06-10 00:00:00", L""}}},
        {"Atom titles by type, links under xml:base",
         "application/atom+xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
         "xml:base=\"{site}/base/\"><title>Atom</title><author><name>Feed Author</name></author>"
         "<entry><title>Less &lt;b&gt; more</title><link rel=\"self\" href=\"/self/1\"/><link href=\"a/1\"/>"
         "<published>2003-06-10T04:00:00Z</published><updated>2004-01-01T00:00:00Z</updated></entry>"
         "<entry xml:base=\"sub/\"><title type=\"html\">&lt;b&gt;Big&lt;/b&gt; news &amp;amp; more</title>"
         "<link rel=\"alternate\" type=\"text/html\" "
         "href=\"a/2\"/><updated>2003-06-10T04:00:00-05:00</updated>"
         "<author><name>Eve</name></author></entry>"
         "<entry><title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">Big <b>xhtml</b> "
         "news</div></title><link href=\"/a/3\"/><updated>2003-06-10T04:00:00+08:00</updated></entry></feed>",
         {{"/base/a/1", L"Less <b> more", L"2003-06-10 12:00:00", L"Feed Author"},
          {"/base/sub/a/2", L"Big news & more", L"2003-06-10 17:00:00", L"Eve"},
          {"/a/3", L"Big xhtml news", L"2003-06-10 04:00:00", L"Feed Author"}}},
        {"a feed in GBK",
         "text/xml",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss version=\"2.0\"><channel><item><title>"
         "\xD0\xC2\xCE\xC5\xB1\xEA\xCC\xE2 Title</title><link>{site}/g/1</link><pubDate>Tue, 10 Jun 2003 "
         "04:00:00 "
         "GMT</pubDate></item></channel></rss>",
         {{"/g/1", L"\u65B0\u95FB\u6807\u9898 Title", L"2003-06-10 12:00:00", L""}}},
    };
    // Numbers the cases from 1. The same number makes the feed's path, the site's code and the
    // number of the run, so a case has a site of its own.
    int n = 0;
    for (const Case& c : cases) {
        // Names the case in failure messages. A failed ASSERT leaves the whole test, so the cases
        // after it are not run.
        SCOPED_TRACE(c.name);
        {
            // Empties the store for this case, so that bags[i] lines up with c.items[i] from index
            // 0.
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        // The server's address is known only at run time, which is why the feeds carry a
        // placeholder. It has no trailing slash, as the item paths bring their own.
        const std::string site = pages.Url("");
        // The braces are escaped because a regular expression would read a bare one as a repeat
        // count.
        const std::string feed = std::regex_replace(c.feed, std::regex("\\{site\\}"), site);
        const std::string path = "feed" + std::to_string(++n);
        // Feed and type are captured by value: the handler stays registered and answers during the
        // run, so it must not refer to the loop's locals.
        pages.Handle(path, [feed, type = std::string(c.contentType)](const httplib::Request&,
                                                                     httplib::Response& response) {
            response.set_content(feed, type);
        });
        const CString code = CString::FromUtf8(path.c_str());
        SiteRulePtr rule =
            MakeSite(code, pages.WUrl("/" + path), 50,
                     {{L"SiteType", L"1"}, {L"GatherURLOnly", L"1"}, {L"UnmatchURLFilterAction", L"2"}});
        ASSERT_NE(rule, nullptr);
        AddTitleField(rule.get());
        const int id = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(id)}, n));

        std::vector<COXObject> bags = SeenRecords::Get().Bags();
        // Fatal on purpose: with equal sizes the loop below can index both lists with i.
        ASSERT_EQ(bags.size(), c.items.size());
        for (size_t i = 0; i < bags.size(); ++i) {
            const Item& item = c.items[i];
            SCOPED_TRACE(item.path);
            EXPECT_EQ(bags[i].GetValue(L"TITLE"), item.title);
            // Links must come out absolute. In the Atom case the bases add up, so "a/2" under
            // "sub/" under "{site}/base/" gives /base/sub/a/2, whereas "/a/3" starts at the root
            // and ignores the base path. The second RDF item has no link element and takes its
            // address from rdf:about.
            EXPECT_EQ(bags[i].GetValue(L"PAM_RECORD_URLADDR"), pages.WUrl(item.path));
            if (item.date) {
                // Where an entry has both dates, published wins over updated: 2003 is expected,
                // not 2004. A date without a time, as in the second RDF item, stays midnight local
                // time and is not shifted.
                EXPECT_EQ(bags[i].GetValue(L"PUBDATE"), item.date);
            }
            // An Atom entry without an author takes the feed's, so "Feed Author" is expected
            // twice, and "Eve" for the entry that names its own.
            EXPECT_EQ(bags[i].GetValue(L"AUTHOR"), item.author);
        }
    }
}

// A feed item's own values are field values: its author, its date, its description and its full
// content, from RSS 2.0 (CDATA, references, UTF-8 beyond ASCII) and Atom alike. A feed site took
// its fields from the article pages only, each of these came empty. A site whose fields take only
// the item's values stores its items without fetching their pages; a field's own value from the
// page stays beside the values the item carried.
TEST_P(RecordListTest, AFeedItemsOwnValuesAreFieldValues) {
    ScopedTimeZone zone("Asia/Shanghai");
    // The item carries both a description and full content with different words, so a value code
    // that picked the other one would show up in BODY. {page} is filled per case and decides
    // whether the item's link can be served.
    const std::string rss =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
        "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Feed</title>"
        "<item><title>Caf&#233; opens</title><link>{site}/{page}/1</link>"
        "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><author>Zo\xC3\xAB &amp; Li</author>"
        "<description><![CDATA[<p>Short &amp; <b>sweet</b></p>]]></description>"
        "<content:encoded><![CDATA[<p>Full \xE6\xAD\xA3\xE6\x96\x87 text</p>]]></content:encoded></item>"
        "</channel></rss>";
    // The same values in Atom form. The summary is escaped twice: "&amp;amp;" is read as "&amp;"
    // from the XML and as "&" from the HTML inside, giving "Atom & summary".
    const std::string atom =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
        "<title>Atom</title><entry><title>Entry one</title><link href=\"{site}/{page}/1\"/>"
        "<updated>2003-06-10T04:00:00Z</updated><author><name>\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0</name>"
        "</author><summary type=\"html\">&lt;p&gt;Atom &amp;amp; summary&lt;/p&gt;</summary>"
        "<content type=\"html\">&lt;p&gt;Atom full text&lt;/p&gt;</content></entry></feed>";
    // The page's title and author differ from those of the items, so the test can tell which
    // source a field was filled from.
    pages.Pages("article", [](const std::string&) {
        return std::string(
            "<html><body><h1 class=\"title\">Page title</h1><p class=\"by\">Page author</p>"
            "</body></html>");
    });
    // The feed is held by pointer to one of the two strings above, which therefore have to live as
    // long as the cases do.
    struct Case {
        const char* name;
        const std::string* feed;
        const char* page;       // the items' pages: "article" is served, "gone" is not
        const wchar_t* body;    // BODY's value code
        const wchar_t* picurl;  // PICURL's value code
        bool titleFromPage;     // TITLE by marks on the page, else the item's title (code 1)
        const wchar_t* wantTitle;
        const wchar_t* wantBody;
        const wchar_t* wantPicurl;
    };
    // The expected values show what each code takes from the item: 16 the author, 22 the date, 23
    // the description and 24 the full content. PICURL serves here just as a second field to
    // receive a value.
    const Case cases[] = {
        {"RSS full content and date", &rss, "article", L"24", L"22", true, L"Page title",
         L"Full \u6B63\u6587 text", L"2003-06-10 12:00:00"},
        {"RSS description and author", &rss, "article", L"23", L"16", true, L"Page title", L"Short & sweet",
         L"Zo\u00EB & Li"},
        {"Atom full content and date", &atom, "article", L"24", L"22", true, L"Page title", L"Atom full text",
         L"2003-06-10 12:00:00"},
        {"Atom summary and author", &atom, "article", L"23", L"16", true, L"Page title", L"Atom & summary",
         L"\u0410\u043D\u043D\u0430"},
        {"RSS item values only: no page fetched", &rss, "gone", L"24", L"16", false, L"Caf\u00E9 opens",
         L"Full \u6B63\u6587 text", L"Zo\u00EB & Li"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        // Replacement writes to a new string, so the shared template keeps its placeholders for
        // the next case that points to it.
        std::string feed = std::regex_replace(*c.feed, std::regex("\\{site\\}"), pages.Url(""));
        feed = std::regex_replace(feed, std::regex("\\{page\\}"), c.page);
        // Four cases use the same item address, /article/1, and each must still give a record.
        // They can because every case runs as a site with its own code.
        const std::string path = "ownfeed" + std::to_string(++n);
        pages.Handle(path, [feed](const httplib::Request&, httplib::Response& response) {
            response.set_content(feed, "application/xml; charset=utf-8");
        });
        SiteRulePtr rule = MakeSite(CString::FromUtf8(path.c_str()), pages.WUrl("/" + path), 50,
                                    {{L"SiteType", L"1"}, {L"UnmatchURLFilterAction", L"2"}});
        ASSERT_NE(rule, nullptr);
        ISpiderSiteField* title = rule->AddSiteField(L"TITLE", 0, rule->GetSYSRESID());
        // This choice decides whether the item's page is needed. Markers (method 2) are looked for
        // in the fetched page; a value code (method 5) is answered from the item, and with all
        // three fields of that kind no fetch is due.
        if (c.titleFromPage) {
            title->SetExtractFieldMethod(2);
            title->SetExtractParam1(L"<h1 class=\"title\">");
            title->SetExtractParam2(L"</h1>");
        } else {
            title->SetExtractFieldMethod(5);
            title->SetExtractParam1(L"1");
        }
        // Both entries have to deduce to the same pair type for the braced list to work, here two
        // wide string pointers. Changing one element's type, for example to CString, would break
        // the loop.
        for (const auto& [name, code] : {std::pair{L"BODY", c.body}, std::pair{L"PICURL", c.picurl}}) {
            ISpiderSiteField* field = rule->AddSiteField(name, 0, rule->GetSYSRESID());
            field->SetExtractFieldMethod(5);
            field->SetExtractParam1(code);
        }
        const int id = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(id)}, n));

        std::vector<COXObject> bags = SeenRecords::Get().Bags();
        ASSERT_EQ(bags.size(), 1u);
        // The record is keyed by the item's link, also when its page was not fetched.
        EXPECT_EQ(bags[0].GetValue(L"PAM_RECORD_URLADDR"), pages.WUrl("/" + std::string(c.page) + "/1"));
        EXPECT_EQ(bags[0].GetValue(L"TITLE"), CString(c.wantTitle));
        EXPECT_EQ(bags[0].GetValue(L"BODY"), CString(c.wantBody));
        EXPECT_EQ(bags[0].GetValue(L"PICURL"), CString(c.wantPicurl));
    }
    EXPECT_EQ(pages.Count("/gone/1"), 0) << "an item whose values are all taken is not fetched";
}

// Feeds served from fixture files as sites write them. An item's full content (content:encoded,
// Atom content) reached no field, so a body recognised as the article's content was empty for
// every feed record; markup written unescaped in a title or description lost its words; a GBK
// feed whose XML declaration names GBK, served under a UTF-8 header, was stored garbled; and a date
// in a named zone beyond RFC 822's (CET, JST) or with its zone as a comment was read as local time.
// In a feed that is not well-formed, an element left open swallowed the items after it. A picture
// or link written unescaped lost its address.
TEST_P(RecordListTest, FeedBodiesAndTextsAsTheFeedWroteThem) {
    ScopedTimeZone zone("Asia/Shanghai");
    // The date may be left out of the initialiser, in which case PUBDATE is not compared. Only the
    // zoned-dates case gives it.
    struct Item {
        const char* path;
        const wchar_t* title;
        const wchar_t* body;            // the full content, else the description
        const wchar_t* date = nullptr;  // local time of the run's zone
    };
    // keepHtml comes last with a default, so a case names it only when its expected body contains
    // tags, as the unescaped-markup case does.
    struct Case {
        const char* file;
        const char* contentType;
        std::vector<Item> items;
        bool keepHtml = false;  // the body keeps its markup
    };
    // The list for a file follows the order of its items. In not-well-formed.rss two items are
    // expected, which shows that the first one's open element does not take in the second.
    const Case cases[] = {
        {"full-content.rss",
         "application/rss+xml",
         {{"/n/1", L"Gaming & the endless game",
           L"We\u2019d buy a game, sit down in front of a console & play it to the end."},
          {"/n/2", L"A fine day", L"Markup written unescaped in the feed."},
          {"/n/3", L"Description only", L"The whole story, 5 < 6."}}},
        {"full-content.atom",
         "application/atom+xml",
         {{"/a/1", L"Summary and content", L"The full body & text."},
          {"/a/2", L"Content only", L"Para one & more."}}},
        {"gbk-under-utf8-header.rss",
         "text/xml; charset=utf-8",
         {{"/g/1", L"\u65B0\u95FB\u6807\u9898\uFF1A\u7ECF\u6D4E",
           L"\u8FD9\u662F\u7B2C\u4E00\u6761\u65B0\u95FB\u7684\u6458\u8981\u3002"}}},
        {"not-well-formed.rss",
         "application/rss+xml",
         {{"/b/1", L"Broken one & two", L"unclosed bold"}, {"/b/2", L"Broken second", L"Second body"}}},
        {"unescaped-markup.rss",
         "application/rss+xml",
         {{"/u/1", L"A picture and a link",
           L"Photo: <img src=\"/p.jpg\" alt=\"A cat\"> and <a href=\"/more\">more</a>."}},
         true},
        {"zoned-dates.rss",
         "application/rss+xml",
         {{"/d/1", L"Central European time", L"Winter.", L"2024-12-02 21:30:00"},
          {"/d/2", L"Central European summer time", L"Summer.", L"2024-07-02 20:30:00"},
          {"/d/3", L"Japan time", L"East.", L"2024-12-02 13:30:00"},
          {"/d/4", L"Offset with the zone as a comment", L"Comment.", L"2024-12-02 21:30:00"},
          {"/d/5", L"Greenwich", L"Greenwich.", L"2024-12-02 22:30:00"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        {
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        const std::string path = "feed" + std::to_string(++n);
        // The two literals are joined at compile time, so ORVO_FIXTURE_DIR has to be defined by
        // the build as a quoted string without a trailing slash.
        const std::string file = std::string(ORVO_FIXTURE_DIR "/feeds/") + c.file;
        pages.Handle(path, [file, type = std::string(c.contentType)](const httplib::Request&,
                                                                     httplib::Response& response) {
            // Read in binary mode, so that the GBK bytes and line ends reach the spider unchanged.
            // A file that cannot be opened gives an empty response, and the test then fails at the
            // record count and not here.
            std::ifstream in(file, std::ios::binary);
            response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), type);
        });
        SiteRulePtr rule =
            MakeSite(CString::FromUtf8(path.c_str()), pages.WUrl("/" + path), 50,
                     {{L"SiteType", L"1"}, {L"GatherURLOnly", L"1"}, {L"UnmatchURLFilterAction", L"2"}});
        ASSERT_NE(rule, nullptr);
        AddTitleField(rule.get());
        // The recognised content of a feed item is its full content, or its description where
        // there is none: "Description only" expects "The whole story, 5 < 6."
        ISpiderSiteField* body = rule->AddSiteField(L"BODY", 0, rule->GetSYSRESID());
        body->SetExtractFieldMethod(1);
        body->SetExtractParam1(L"TEXTCONTENT");
        // With 0 the body is reduced to text. With 1 the img and a elements stay, with their
        // attributes, which is how the test sees that the addresses are kept.
        body->SetKeepHtmlTag(c.keepHtml ? 1 : 0);
        const int id = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(id)}, n));

        std::vector<COXObject> bags = SeenRecords::Get().Bags();
        // Checked before the loop because c.items is indexed with the same i.
        ASSERT_EQ(bags.size(), c.items.size());
        for (size_t i = 0; i < bags.size(); ++i) {
            const Item& item = c.items[i];
            SCOPED_TRACE(item.path);
            EXPECT_EQ(bags[i].GetValue(L"PAM_RECORD_URLADDR"), pages.WUrl(item.path));
            EXPECT_EQ(bags[i].GetValue(L"TITLE"), CString(item.title));
            EXPECT_EQ(bags[i].GetValue(L"BODY"), CString(item.body));
            if (item.date) {
                EXPECT_EQ(bags[i].GetValue(L"PUBDATE"), CString(item.date));
            }
        }
    }
}

// A micro-blog page whose entries the separator opens: the page's head before the first entry
// was stored as an empty record, again at every run.
TEST_P(RecordListTest, MicroBlogPageGivesItsEntriesOnce) {
    // The same three entries are served at each request, so a second run has nothing new to find.
    pages.Pages("blog", [](const std::string&) {
        std::string html = "<html><head><title>Micro blog</title></head><body><div id=\"feed\">";
        for (const char* text :
             {"First post about the weather", "Second post: lunch was great", "Third post"})
            html += std::string("<div class=\"entry\"><span class=\"author\">Ann</span><p class=\"text\">") +
                    text + "</p></div>";
        return html + "</div></body></html>";
    });
    // The separator stands at the start of an entry, so splitting gives four pieces for three
    // entries. The first piece is the head with the "Micro blog" title, and it must not become a
    // record.
    SiteRulePtr rule = MakeSite(L"blog1", pages.WUrl("/blog"), 50,
                                {{L"SiteType", L"3"}, {L"RecordSeprater", L"<div class=\"entry\">"}});
    ASSERT_NE(rule, nullptr);
    AddField(rule.get(), L"TITLE", L"<p class=\"text\">", L"</p>");
    AddField(rule.get(), L"BODY", L"<span class=\"author\">", L"</span>");
    const int site = Save(std::move(rule));
    // The bags are left to add up over both runs. Three after the second run means that neither
    // the entries nor the head were offered again.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(RunSites({UINT(site)}, run));
        std::vector<COXObject> bags = SeenRecords::Get().Bags();
        ASSERT_EQ(bags.size(), 3u);
        EXPECT_EQ(bags[0].GetValue(L"TITLE"), L"First post about the weather");
        EXPECT_EQ(bags[2].GetValue(L"TITLE"), L"Third post");
        EXPECT_EQ(NewsCount(), 3);
    }
}

// A list split by the record marker leaves the page's end after its last record: that piece was
// counted a failed page, and a healthy run ended "采集已结束(有页面失败)". Only a page none of whose
// pieces gives a record fails, once.
TEST_P(RecordListTest, ThePageEndAfterTheLastRecordIsNoFailure) {
    // "/shelves/" is nine characters long, so "/shelves/full" yields "full" and a link to
    // /shelf/full. A shorter path would make substr throw, so start addresses need the part after
    // the slash.
    pages.Pages("shelves", [](const std::string& path) {
        return "<html><body><a href=\"/shelf/" + path.substr(9) + "\">The shelf</a></body></html>";
    });
    // Split at "</li>", the full shelf gives four pieces: T 1, the ad, T 2 and the footer. Two of
    // them have the <b> that TITLE needs. The empty shelf gives two pieces and no <b> in either.
    pages.Pages("shelf", [](const std::string& path) {
        if (path == "/shelf/empty")
            return std::string("<html><body><ul><li>Nothing here</li></ul><p>Footer</p></body></html>");
        return std::string(
            "<html><body><ul><li class=\"item\"><b>T 1</b></li><li class=\"ad\">Ad</li>"
            "<li class=\"item\"><b>T 2</b></li></ul><p>Footer</p></body></html>");
    });
    // The end text is compared whole, so it fixes the outcome as well as both counts: 2 records
    // and 0 failed pages, or 0 records and 1 failed page.
    struct Row {
        const char* name;
        const char* shelf;
        size_t records;
        const wchar_t* end;
    };
    const Row rows[] = {
        {"records, a piece between and the page's end", "full", 2, L"采集已完成,共采集到2条记录,失败0个页面"},
        {"no record in any piece", "empty", 0, L"采集已结束(有页面失败),共采集到0条记录,失败1个页面"},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        // Uses run + 1 because run is raised only at the RunSites call below. Code and run number
        // then agree: shelf1 goes with run 1.
        const std::wstring code = L"shelf" + std::to_wstring(run + 1);
        SiteRulePtr rule = MakeSite(code.c_str(), pages.WUrl(std::string("/shelves/") + row.shelf), 50,
                                    {{L"UnmatchURLFilterAction", L"1"}, {L"RecordSeprater", L"</li>"}});
        ASSERT_NE(rule, nullptr);
        // The pattern fits the shelf pages but not the start page, since "/shelves/full" does not
        // contain "/shelf/".
        AddURLFilter(rule.get(), L"0", L"/shelf/", L"2");
        AddField(rule.get(), L"TITLE", L"<b>", L"</b>");
        const int site = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(site)}, ++run));
        // Statuses add up over the loop at two per run, so 2 are due after the first row and 4
        // after the second. The end line is looked at only once they are there.
        ASSERT_EQ(RunStatuses(2 * run).size(), 2u * run);
        EXPECT_EQ(SeenRecords::Get().Bags().size(), row.records);
        // One failed page for the empty shelf, although two of its pieces gave nothing: the
        // failure is counted for the page and not per piece.
        EXPECT_EQ(RunEndLine(), row.end);
    }
}

// An item's enclosures are its attachments, fetched as the site's attachments are.
TEST_P(RecordListTest, FeedEnclosuresAreTheRecordsAttachments) {
    // The body is 11 bytes long and agrees with the length the enclosure states.
    pages.Handle("files", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("sound bytes", "audio/mpeg");
    });
    // The item's link is absolute but the enclosure's address is relative, so the test also covers
    // resolving it against the site.
    pages.Handle("feed", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Episode one</title><link>" +
                pages.Url("/ep/1") +
                "</link><enclosure url=\"/files/ep1.mp3\" type=\"audio/mpeg\" "
                "length=\"11\"/></item></channel>"
                "</rss>",
            "application/rss+xml");
    });
    // Saves below the test's own folder, so a file found there at the end comes from this run.
    const std::string folder = (m_folder.path() / "files").string();
    SiteRulePtr rule = MakeSite(L"enclosures", pages.WUrl("/feed"), 50,
                                {{L"SiteType", L"1"},
                                 {L"GatherURLOnly", L"1"},
                                 {L"UnmatchURLFilterAction", L"2"},
                                 {L"ExtractAttFileMethod", L"0"},
                                 {L"ExtractAttFileParam", L"mp3"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(folder.c_str())}});
    ASSERT_NE(rule, nullptr);
    AddTitleField(rule.get());
    const int site = Save(std::move(rule));
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    ASSERT_EQ(NewsCount(), 1);
    // The table must hold the full address, though the feed gave "/files/ep1.mp3".
    EXPECT_EQ(Scalar(L"SELECT FURL FROM NEWSATT"), pages.WUrl("/files/ep1.mp3"));
    // Waits for the flag, as the download may still be going on when the run returns. The file is
    // looked for only after that; the other way round the check could come too early.
    EXPECT_TRUE(WaitScalar(L"SELECT DLFLAG FROM NEWSATT", L"1"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "ep1.mp3"));
}

// Two forms lead to the same address and differ only in what is posted. Were the address alone the
// key, the second form would count as a repeat of the first and one record would be left.
TEST_P(RecordListTest, LinkRecordsAreKeyedWithTheirPostData) {
    pages.Pages("forms", [this](const std::string&) {
        const std::string action = pages.Url("/search");
        return "<html><body><form action=\"" + action + "\"><b>Form one</b></form><form action=\"" + action +
               "\"><b>Form two</b></form></body></html>";
    });
    // The settings cut the page in steps. Each "<form" to "</form>" is a block; within it the text
    // after action=" is the address and the text between <b> and </b> the title. The models then
    // put these in place of @URLADDR@ and @URLTITLE@, so the first form posts q= with "Form one"
    // and the second q= with "Form two".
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
    // The hash has to take in the post data, because the address is the same for both records.
    EXPECT_NE(bags[0].GetValue(L"PAM_RECORD_URLHASH"), bags[1].GetValue(L"PAM_RECORD_URLHASH"));
    EXPECT_EQ(NewsCount(), 2);

    // The key must also come out the same at the next run, or the two links would be stored a
    // second time.
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_EQ(NewsCount(), 2);
}

// A paged list whose page model makes its own start address again ("/list/{1,3,1}" from
// "/list/1"), each page holding two records: every page's records are taken once, the start page
// fetched once. Page 1's records were lost: the start page was marked done, then the model's copy
// of it was dropped as seen.
TEST_P(RecordListTest, PageModelThatNamesTheStartPageTakesItsRecordsOnce) {
    // "/list/" is six characters long, so "/list/2" gives "2" and the titles "T 2-1" and "T 2-2".
    // The titles expected below have no query in them, so the path must arrive here without it.
    pages.Pages("list", [](const std::string& path) {
        const std::string n = path.substr(6);
        return "<html><body><ul><li class=\"item\"><a href=\"/x/" + n + "_1\">T " + n +
               "-1</a></li><li class=\"item\"><a href=\"/x/" + n + "_2\">T " + n +
               "-2</a></li></ul></body></html>";
    });
    struct Row {
        const char* name;
        const wchar_t* extractStart;  // ExtractSiteURL
    };
    const Row rows[] = {{"the start page read by its model", L"0"},
                        {"the start page extracted as the site asks too", L"1"}};
    int runs = 0, number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard<std::mutex> lock(SeenRecords::Get().mutex);
            SeenRecords::Get().bags.clear();
        }
        // Empties the table so that the count of 6 belongs to this row alone. It does not touch
        // what was logged about visited addresses, which is what the query below is for.
        Exec(L"DELETE FROM NEWS");
        // The server's counters run on through both rows, so the checks compare the difference
        // from here and not the total.
        const int firstBefore = pages.Count("/list/1"), lastBefore = pages.Count("/list/3");
        const std::wstring code = L"pm" + std::to_wstring(++number);
        // Gives each row addresses of its own, such as /list/1?r=1 and /list/1?r=2, while the
        // server still answers and counts them under the same path.
        const std::string query = "?r=" + std::to_string(number);
        SiteRulePtr rule = MakeSite(code.c_str(), pages.WUrl("/list/1" + query), 50,
                                    {{L"EnableSitePage", L"1"},
                                     {L"ScanSitePageOnce", L"0"},
                                     {L"UnmatchURLFilterAction", L"0"},
                                     {L"ExtractSiteURL", row.extractStart},
                                     {L"RecordSeprater", L"</li>"}});
        ASSERT_NE(rule, nullptr);
        AddField(rule.get(), L"TITLE", L"\">", L"</a>");
        // The factory returns a general object, and the cast gives null if it is not a page model.
        // The check below then stops the test before the pointer is used.
        auto* model = dynamic_cast<ISpiderSitePage*>(app.CreateRuntimeObj(6004));
        ASSERT_NE(model, nullptr);
        COXObject bag;
        // The braces mean from 1 to 3 in steps of 1, which makes /list/1, /list/2 and /list/3. The
        // query has to be the same as in the start address; otherwise the first page made would be
        // a different address and the case would not arise.
        bag.SetValue(L"PageURL", pages.WUrl("/list/{1,3,1}" + query));
        bag.SetValue(L"SpiderAction", L"2");
        model->InitProps(&bag);
        // The model has to be filled and added before Save, which takes the rule away.
        rule->GetSitePages().Add(model);
        const int site = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(site)}, ++runs));

        // Pages may be finished in any order, so the titles are compared sorted. A multiset and
        // not a set, because a title taken twice has to show up as a difference.
        std::multiset<std::string> titles;
        for (const COXObject& record : SeenRecords::Get().Bags())
            titles.insert(record.GetValue(L"TITLE").ToUtf8().GetString());
        EXPECT_EQ(titles, (std::multiset<std::string>{"T 1-1", "T 1-2", "T 2-1", "T 2-2", "T 3-1", "T 3-2"}));
        EXPECT_EQ(NewsCount(), 6);
        // Page 1 is both the start address and the first page of the model, and one request has to
        // serve both roles. Page 3, made by the model alone, is the comparison.
        EXPECT_EQ(pages.Count("/list/1") - firstBefore, 1);
        EXPECT_EQ(pages.Count("/list/3") - lastBefore, 1);
    }
}

}  // namespace

// The cases above are TEST_P, which need an instantiated suite to run, so the fixture has to be
// named here as well.
ORVO_SPIDER_APP_SUITE(RecordListTest);
