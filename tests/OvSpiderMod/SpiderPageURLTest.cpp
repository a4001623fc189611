// Start requests and page URLs of a site: range patterns, page URLs of address and post-data
// variants, search parameters, time placeholders, the start request, page models and the site
// script's "ReadSitePages". Pages come from a loopback server.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CrawlTestServer.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ExtractURLParam.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"
#include "OvSpiderMod/siterule/SiteSearchParam.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderSitePage.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/ScopedTimeZone.h"
#include "common/TestModules.h"

namespace {

using SiteRule = Owned<IOXSpiderSite>;

// The handle owns the rule object. The helpers below get only the raw pointer from get(), so the
// handle has to stay in scope for as long as a test uses the site.
SiteRule NewSite() {
    return SiteRule(new SpiderObjects::CWebSpiderSiteInfo);
}

// Copies the array into a vector so that a whole list can be compared in one EXPECT_EQ, order and
// length included.
std::vector<CString> Items(const CStringArray& array) {
    std::vector<CString> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.push_back(array[i]);
    return items;
}

// The parameter is made with new and handed to the site's collection; nothing here deletes it.
// With options such as "Books,book;Music,music" the value is an index into them, otherwise it is
// the text to insert.
void AddSearchParam(IOXSpiderSite* site, const wchar_t* name, const wchar_t* value, const wchar_t* options,
                    int select, int encode) {
    auto* param = new SpiderObjects::CSiteSearchParam;
    param->SetParamName(name);
    param->SetParamValue(value);
    param->SetParamOptions(options);
    param->SetSelectOption(select);
    param->SetEncodeMethod(encode);
    site->GetSiteSearchParams().Add(param);
}

// The action given here comes back as m_nMode of the items queued for the model, and action 0
// queues none. The address and post data may hold range patterns, so one model can stand for many
// pages.
void AddPageModel(IOXSpiderSite* site, const wchar_t* url, int action, const wchar_t* headers = L"",
                  const wchar_t* post = L"") {
    auto* model = new SpiderObjects::CWebSpiderSitePage;
    model->SetPageURL(url);
    model->SetSpiderAction(action);
    model->SetRequestHeader(headers);
    model->SetPostData(post);
    site->GetSitePages().Add(model);
}

// The source number selects the text that is cut between prefix and suffix. In the rows below 1
// reads the page text, 2 the title of the start request and 3 its address; 0 gives an empty value.
void AddPageParam(IOXSpiderSite* site, const wchar_t* name, int source, const wchar_t* prefix,
                  const wchar_t* suffix) {
    auto* param = new SpiderObjects::CExtractURLParam;
    param->SetParamName(name);
    param->SetValueSource(source);
    param->SetExtractPreFix(prefix);
    param->SetExtractSubFix(suffix);
    site->GetExtrPageParams().Add(param);
}

// Everything queued, in the order handed out.
std::vector<CURLItem> Drain(SpiderObjects::COXSpiderURLLog& queue) {
    std::vector<CURLItem> items;
    CURLItem item;
    // Each call hands out the next waiting item and the loop ends when none is left, so the queue
    // is spent afterwards and a test can drain it only once.
    while (queue.GetNextUnspiderURL(item))
        items.push_back(item);
    return items;
}

int ErrorLines(const AppLogCapture& log) {
    int count = 0;
    for (const std::string& line : log.Lines())
        count += line.rfind("ERROR", 0) == 0 ? 1 : 0;
    return count;
}

// Each row gives one text and the variants it must expand to. The call returns 1 for each of them,
// also where nothing can be expanded and the text itself is the only variant.
TEST(SpiderPageURLTest, VariantsOfRangePatterns) {
    struct Case {
        const char* name;
        const wchar_t* text;
        std::vector<CString> expected;
    };
    // The leftmost pattern changes slowest: "p{a,c}q{1,2}" gives paq1, paq2, then pbq1. Numbers
    // run from the first to the last value inclusive, so {0,4,2} gives 0, 2, 4, and a step of -3
    // is taken as 1. A range whose start is not below its end stays in the text as written.
    const Case cases[] = {
        {"numbers", L"list_{1,3}.htm", {L"list_1.htm", L"list_2.htm", L"list_3.htm"}},
        {"letters then numbers", L"p{a,c}q{1,2}", {L"paq1", L"paq2", L"pbq1", L"pbq2", L"pcq1", L"pcq2"}},
        {"pattern at the first character", L"{1,3}x", {L"{1,3}x"}},
        {"from equals to", L"a{5,5}", {L"a{5,5}"}},
        {"from above to", L"a{3,1}", {L"a{3,1}"}},
        {"step", L"a{0,4,2}", {L"a0", L"a2", L"a4"}},
        {"step below one counts one", L"a{1,2,-3}", {L"a1", L"a2"}},
        {"blanks inside the braces", L"a{ 1,2 }", {L"a1", L"a2"}},
        {"letters in reverse", L"a{c,a}", {L"a{c,a}"}},
        {"letters of two characters", L"a{aa,c}", {L"a{aa,c}"}},
        {"empty pattern", L"a{ }b{1,2}", {L"a{ }b{1,2}"}},
        {"no closing brace", L"a{1,2", {L"a{1,2"}},
        {"negative start", L"a{-1,1}", {L"a{-1,1}"}},
        {"an invalid second pattern stays", L"a{1,2}b{x}", {L"a1b{x}", L"a2b{x}"}},
        {"the same pattern twice", L"a{1,2}b{1,2}", {L"a1b1", L"a1b2", L"a2b1", L"a2b2"}},
        {"no pattern", L"plain", {L"plain"}},
        {"empty text", L"", {L""}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CStringArray variants;
        // An entry already in the array shows that the variants are appended and that the array is
        // not cleared first.
        variants.Add(L"kept");
        EXPECT_EQ(COvSpiderHelper::GetVarListFromString(row.text, variants), 1);
        std::vector<CString> expected{L"kept"};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(Items(variants), expected);
    }
}

// Without a third argument at most 10000 variants are made. The log is captured once for the whole
// test, so the count at the end covers all three calls.
TEST(SpiderPageURLTest, VariantsStopAtTheBoundWithOneErrorLine) {
    AppLogCapture log;
    CStringArray variants;
    // The range starts at 1, so the 10000 variants run from a1 to a10000 and index 9999 holds the
    // number 10000.
    COvSpiderHelper::GetVarListFromString(L"a{1,100000000}", variants);
    ASSERT_EQ(variants.GetSize(), 10000);
    EXPECT_EQ(variants[9999], L"a10000");
    CStringArray nested;
    // The full product would be 1000 * 1000 texts. The second range changes fastest, so 10000
    // variants use up ten values of x with 1000 of y each, and the last is x9y999.
    COvSpiderHelper::GetVarListFromString(L"x{0,999}y{0,999}", nested);
    ASSERT_EQ(nested.GetSize(), 10000);
    EXPECT_EQ(nested[9999], L"x9y999");
    CStringArray few;
    // The third argument replaces the default bound: only the first three combinations are made,
    // all of them with x0.
    COvSpiderHelper::GetVarListFromString(L"x{0,999}y{0,999}", few, 3);
    EXPECT_EQ(Items(few), (std::vector<CString>{L"x0y0", L"x0y1", L"x0y2"}));
    // One line for each call that was cut short, however many variants were left out.
    EXPECT_EQ(ErrorLines(log), 3);
}

TEST(SpiderPageURLTest, PageURLsOfAddressAndPostVariants) {
    struct Case {
        const char* name;
        const wchar_t* url;
        const wchar_t* post;
        std::vector<std::pair<CString, CString>> expected;  // address and post data, "Page No:" 1, 2, ...
    };
    // Each address variant is paired with each post-data variant, and the post data changes
    // fastest. Two patterns of two values in the address give four addresses, and with two
    // post-data values that makes eight page URLs, numbered from 1 to 8.
    const Case cases[] = {
        {"address only",
         L"http://a.com/list_{1,3}.htm",
         L"",
         {{L"http://a.com/list_1.htm", L""},
          {L"http://a.com/list_2.htm", L""},
          {L"http://a.com/list_3.htm", L""}}},
        {"address and post data",
         L"http://a.com/{1,2}/{a,b}",
         L"p={1,2}",
         {{L"http://a.com/1/a", L"p=1"},
          {L"http://a.com/1/a", L"p=2"},
          {L"http://a.com/1/b", L"p=1"},
          {L"http://a.com/1/b", L"p=2"},
          {L"http://a.com/2/a", L"p=1"},
          {L"http://a.com/2/a", L"p=2"},
          {L"http://a.com/2/b", L"p=1"},
          {L"http://a.com/2/b", L"p=2"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXURLArray urls;
        // The headers and the number 2 are passed through to each page URL unchanged; the number
        // is found again in m_nPort.
        EXPECT_EQ(COvSpiderHelper::DoGeneraterSpiderPageURL(row.url, L"H: 1\r\n", row.post, 2, urls), 1);
        // An assertion and not an expectation, because the loop below uses the same index for
        // row.expected and would run past its end if more URLs came back.
        ASSERT_EQ(urls.GetSize(), static_cast<INT_PTR>(row.expected.size()));
        for (INT_PTR i = 0; i < urls.GetSize(); ++i) {
            CString title;
            title.Format(L"Page No:%d", static_cast<int>(i + 1));
            EXPECT_EQ(urls[i]->m_strURL, row.expected[i].first);
            EXPECT_EQ(urls[i]->m_strPostData, row.expected[i].second);
            EXPECT_EQ(urls[i]->m_strTitle, title);
            EXPECT_EQ(urls[i]->m_strExtra, L"H: 1\r\n");
            EXPECT_EQ(urls[i]->m_nPort, 2);
        }
    }
    // A combination met again is added once; its page number is used up all the same.
    COXURLArray urls;
    COvSpiderHelper::AddSpiderSitePageURL(L"http://a.com/1", 1, L"", L"x", 1, urls);
    // Address and post data are compared without regard to case, so this call adds nothing. The
    // next one differs in its post data and is added as the second entry, though its page number
    // is 3.
    COvSpiderHelper::AddSpiderSitePageURL(L"HTTP://A.COM/1", 2, L"", L"X", 1, urls);
    COvSpiderHelper::AddSpiderSitePageURL(L"http://a.com/1", 3, L"", L"y", 1, urls);
    ASSERT_EQ(urls.GetSize(), 2);
    EXPECT_EQ(urls[1]->m_strTitle, L"Page No:3");
}

// "MAXSITEPAGEURLS" bounds the page URLs of one call, and no more variants of either text are
// made than that (a range of a hundred million took all memory before the bound was reached).
class PageURLBoundTest : public SpiderModTest {};

TEST_F(PageURLBoundTest, PageURLsStopAtTheUserBound) {
    // In the default row 200 addresses times 100 post-data texts would be 20000 pairs. The post
    // data changes fastest, so the 10000th pair is address 100 with p=100. The last row makes 2 *
    // 2 = 4 pairs with a bound of 4: reaching the bound exactly leaves nothing out and logs no
    // error.
    struct Row {
        const char* name;
        const wchar_t* bound;  // null: the default
        const wchar_t* url;
        const wchar_t* post;
        INT_PTR urls;
        const wchar_t* lastURL;
        const wchar_t* lastPost;
        int errors;
    } rows[] = {
        {"default, pairs past it", nullptr, L"http://a.com/{1,200}", L"p={1,100}", 10000, L"http://a.com/100",
         L"p=100", 1},
        {"small, huge address range", L"5", L"http://a.com/{1,100000000}", L"", 5, L"http://a.com/5", L"", 1},
        {"small, huge post-data range", L"5", L"http://a.com/x", L"p={1,100000000}", 5, L"http://a.com/x",
         L"p=5", 1},
        {"exactly the bound", L"4", L"http://a.com/{1,2}", L"p={1,2}", 4, L"http://a.com/2", L"p=2", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A null bound leaves the setting untouched, and nothing in the loop clears it. The
        // default row therefore has to come before the rows that set a bound.
        if (row.bound)
            app.SetAppUserParam(L"MAXSITEPAGEURLS", row.bound);
        // A new capture for each row, so the error lines of an earlier row are not counted again.
        AppLogCapture log;
        COXURLArray urls;
        COvSpiderHelper::DoGeneraterSpiderPageURL(row.url, L"", row.post, 1, urls);
        // Must stop the test on a mismatch, since the last entry is read through row.urls - 1 just
        // below.
        ASSERT_EQ(urls.GetSize(), row.urls);
        EXPECT_EQ(urls[row.urls - 1]->m_strURL, row.lastURL);
        EXPECT_EQ(urls[row.urls - 1]->m_strPostData, row.lastPost);
        EXPECT_EQ(ErrorLines(log), row.errors);
    }
}

// Text inside base64(...) in an address is replaced by its encoded form, and the mark with its
// brackets disappears. The mark is found in any case, more than one can stand in an address, and
// without a closing bracket the address stays as it is.
TEST(SpiderPageURLTest, Base64OfTheEnclosedText) {
    using DataEncrypt::COXDataEncrypt;
    struct Case {
        const char* name;
        const wchar_t* url;
        CString expected;
    };
    const Case cases[] = {
        {"plain", L"http://a.com/s?q=base64(abc)",
         L"http://a.com/s?q=" + COXDataEncrypt::EncryptStringByBase64(L"abc")},
        // Pattern characters in the text: the text is encoded, not read as a pattern.
        {"pattern characters", L"http://a.com/s?q=base64(a+b)&r=base64(.*)",
         L"http://a.com/s?q=" + COXDataEncrypt::EncryptStringByBase64(L"a+b") + L"&r=" +
             COXDataEncrypt::EncryptStringByBase64(L".*")},
        {"mark in capitals", L"http://a.com/?q=BASE64(abc)",
         L"http://a.com/?q=" + COXDataEncrypt::EncryptStringByBase64(L"abc")},
        {"no closing bracket", L"http://a.com/?q=base64(abc", L"http://a.com/?q=base64(abc"},
    };
    // The expected addresses are built with the same encoder that the helper may use, so this
    // known value checks the encoder on its own first.
    EXPECT_EQ(COXDataEncrypt::EncryptStringByBase64(L"abc"), L"YWJj");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXURLArray urls;
        // The address goes straight to the step that adds a single page URL, so no range patterns
        // are expanded here, and each row must give exactly one entry.
        COvSpiderHelper::AddSpiderSitePageURL(row.url, 1, L"", L"", 1, urls);
        ASSERT_EQ(urls.GetSize(), 1);
        EXPECT_EQ(urls[0]->m_strURL, row.expected);
    }
}

// Replaces @name@ by the value of the search parameter of that name. Each row has one parameter in
// a site of its own, so rows cannot affect one another.
TEST(SpiderPageURLTest, SearchParameters) {
    struct Case {
        const char* name;
        const wchar_t* paramName;
        const wchar_t* value;
        const wchar_t* options;
        // Says which part of an option "first,second" is inserted: 0 takes the second part, 1 the
        // first.
        int select;
        // 0 inserts the value as it is; 4 inserts it URL-encoded.
        int encode;
        const wchar_t* text;
        CString expected;
    };
    // With options the value counts from zero: "1" selects "Music,music", which gives music for
    // select 0 and Music for select 1. Index 5 lies outside the two options, so the value "5"
    // itself is inserted. An option with a single part gives that part even when the second is
    // asked for.
    const Case cases[] = {
        {"value", L"kw", L"news", L"", 0, 0, L"q=@kw@&r=@kw@", L"q=news&r=news"},
        {"name without case", L"kw", L"news", L"", 0, 0, L"q=@KW@", L"q=news"},
        {"option, second part", L"cat", L"1", L"Books,book;Music,music", 0, 0, L"c=@cat@", L"c=music"},
        {"option, first part", L"cat", L"1", L"Books,book;Music,music", 1, 0, L"c=@cat@", L"c=Music"},
        {"index outside the options", L"cat", L"5", L"Books,book;Music,music", 0, 0, L"c=@cat@", L"c=5"},
        {"option of one part", L"cat", L"0", L"all;Music,music", 0, 0, L"c=@cat@", L"c=all"},
        {"encoded", L"kw", L"中 文", L"", 0, 4, L"q=@kw@", L"q=" + COXStringEncoder::URLEncode(L"中 文", 0)},
        // Values and names are plain text: no group references, no pattern syntax.
        {"dollar in the value", L"kw", L"$0$1", L"", 0, 0, L"q=@kw@", L"q=$0$1"},
        {"pattern characters in the name", L"k.w+", L"v", L"", 0, 0, L"a=@kxww@&b=@k.w+@", L"a=@kxww@&b=v"},
        {"unnamed parameter", L"", L"v", L"", 0, 0, L"q=@@", L"q=@@"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        AddSearchParam(site.get(), row.paramName, row.value, row.options, row.select, row.encode);
        // The helper changes the text in place, so it works on a copy and the table row keeps its
        // own text.
        CString text = row.text;
        EXPECT_EQ(COvSpiderHelper::ReplaceStringBySearchParam(site.get(), text), 1);
        EXPECT_EQ(text, row.expected);
    }
}

TEST(SpiderPageURLTest, TimePlaceholdersAtAFixedTime) {
    // The expected hour is only right in UTC, so the zone is set for the test and the machine's
    // own zone does not matter.
    ScopedTimeZone zone("UTC");
    // 5 February 2012, 09:07:03 UTC.
    ManualClock clock(std::chrono::system_clock::from_time_t(1328432823));
    // Holds a pointer to the clock, which is declared before it and so is destroyed after it.
    ScopedClock fixed(&clock);
    SiteRule site = NewSite();
    // The placeholders are case-sensitive, unlike the search parameter names: @year@ at the end
    // has to stay. The numbers are written without leading zeros, so 09:07:03 becomes 9:7:3 and
    // February 2.
    site->SetSiteURL(L"http://a.com/@YEAR@-@MONTH@/@DAY@?t=@HOUR@:@MINUTE@:@SECOND@&y=@year@");
    site->SetRequestHeader(L"X-Year: @YEAR@\r\n");
    site->SetPostData(L"d=@DAY@");
    CURLItem item;
    EXPECT_EQ(COvSpiderHelper::MakeRealSiteURL(site.get(), item), 1);
    EXPECT_EQ(item.m_strURL, L"http://a.com/2012-2/5?t=9:7:3&y=@year@");
    EXPECT_EQ(item.m_strReqHeaders, L"X-Year: 2012\r\n");
    EXPECT_EQ(item.m_strPostData, L"d=5");
    // Without a site the result is 0 in place of 1.
    EXPECT_EQ(COvSpiderHelper::MakeRealSiteURL(nullptr, item), 0);
}

// Builds the start request from site settings alone. No post data here holds a form token, so no
// page has to be loaded. What the site does not switch on must leave the fields of the item as
// they were.
TEST(SpiderPageURLTest, StartRequestWithoutFetch) {
    // setup changes the basic site made in the loop; headers and post are the texts that the item
    // must hold afterwards.
    struct Case {
        const char* name;
        std::function<void(IOXSpiderSite*)> setup;
        const wchar_t* headers;
        const wchar_t* post;
    };
    const Case cases[] = {
        {"header and post data taken",
         [](IOXSpiderSite* s) {
             s->SetUseReqHeader(1);
             s->SetNeedPostData(1);
         },
         L"X-A: 1\r\n", L"a=1"},
        {"header and post data off", [](IOXSpiderSite*) {}, L"old\r\n", L"old=1"},
        {"site parameters append",
         [](IOXSpiderSite* s) {
             s->SetUseReqHeader(1);
             s->SetNeedPostData(1);
             // The text between "POSTDATA=" and the next ";" is added directly to the site's post
             // data, so "a=1" and "2" make "a=12". "REQUEST=" does the same for the headers. The
             // next row has no closing ";", so its text is ignored.
             s->SetSiteParam(L"x=1;POSTDATA=2;REQUEST=X-B: 2\r\n;");
         },
         L"X-A: 1\r\nX-B: 2\r\n", L"a=12"},
        {"site parameters without matches",
         [](IOXSpiderSite* s) {
             s->SetNeedPostData(1);
             s->SetSiteParam(L"POSTDATA=unterminated");
         },
         L"old\r\n", L"a=1"},
        {"search parameters filled",
         [](IOXSpiderSite* s) {
             // This is the only row with the engine flag on, and the address check in the loop
             // uses the flag to tell which address to expect. The search parameter has to be
             // filled into address, headers and post data alike.
             s->SetEngineFlag(1);
             s->SetUseReqHeader(1);
             s->SetNeedPostData(1);
             s->SetSiteURL(L"http://a.com/s?q=@kw@");
             s->SetRequestHeader(L"X-A: @kw@\r\n");
             s->SetPostData(L"a=@kw@");
             AddSearchParam(s, L"kw", L"v", L"", 0, 0);
         },
         L"X-A: v\r\n", L"a=v"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        site->SetSiteURL(L"http://a.com/start");
        site->SetSiteName(L"Site A");
        site->SetRequestHeader(L"X-A: 1\r\n");
        site->SetPostData(L"a=1");
        // Runs after the basic values are set, so a row can overwrite any of them.
        row.setup(site.get());
        CURLItem item;
        // Old contents make the difference visible between a field that is left alone and one that
        // is cleared or replaced. Level and mode must come through unchanged in all the rows.
        item.m_strReqHeaders = L"old\r\n";
        item.m_strPostData = L"old=1";
        item.m_nLevel = 4;
        item.m_nMode = 2;
        EXPECT_EQ(COvSpiderHelper::MakeSiteSpiderURLItem(site.get(), item), 1);
        EXPECT_EQ(item.m_nItemType, 1);
        EXPECT_EQ(item.m_strTitle, L"Site A");
        EXPECT_EQ(item.m_strSiteParam, site->GetSiteParam());
        EXPECT_EQ(item.m_strURL, site->GetEngineFlag() ? L"http://a.com/s?q=v" : L"http://a.com/start");
        EXPECT_EQ(item.m_strReqHeaders, row.headers);
        EXPECT_EQ(item.m_strPostData, row.post);
        EXPECT_EQ(item.m_nLevel, 4);
        EXPECT_EQ(item.m_nMode, 2);
    }
}

// Turns a site's page models into queue entries after its start page has been read. The models are
// worked through in their order, each with its own ranges, and their pages go behind what is
// already waiting.
TEST(SpiderPageURLTest, PageModelsQueueAtTheTail) {
    struct Case {
        const char* name;
        std::function<void(IOXSpiderSite*)> setup;
        // Tells whether the site had page models, not whether something was queued: a lone model
        // of action 0 gives 1 with an empty list.
        int result;
        std::vector<std::pair<CString, int>> queued;  // address and mode, in queue order
    };
    const Case cases[] = {
        {"no models", [](IOXSpiderSite*) {}, 0, {}},
        {"action as check mode",
         [](IOXSpiderSite* s) {
             AddPageModel(s, L"http://a.com/l{1,2}", 1);
             AddPageModel(s, L"http://a.com/d{1,2}", 2);
         },
         1,
         {{L"http://a.com/l1", 1},
          {L"http://a.com/l2", 1},
          {L"http://a.com/d1", 2},
          {L"http://a.com/d2", 2}}},
        {"a model of action 0 queues nothing but counts",
         [](IOXSpiderSite* s) { AddPageModel(s, L"http://a.com/x", 0); },
         1,
         {}},
        {"page count and parameters of the start request",
         [](IOXSpiderSite* s) {
             // The page text holds "pages:3;", so the count between prefix and suffix is 3. It has
             // to be filled in before the ranges are expanded: {1,@PAGECOUNT@} becomes {1,3} and
             // gives three pages. @other@ names no parameter and stays as written.
             s->SetExtractPageCount(1);
             s->SetPageCountPreFix(L"pages:");
             s->SetPageCountSubFix(L";");
             AddPageParam(s, L"sid", 1, L"sid=\"", L"\"");
             AddPageParam(s, L"cat", 3, L"cat=", L"&");
             AddPageParam(s, L"who", 2, L"by ", L".");
             AddPageModel(s, L"http://a.com/@cat@/{1,@PAGECOUNT@}?s=@sid@&w=@who@&o=@other@", 1);
         },
         1,
         {{L"http://a.com/7/1?s=S1&w=Ann&o=@other@", 1},
          {L"http://a.com/7/2?s=S1&w=Ann&o=@other@", 1},
          {L"http://a.com/7/3?s=S1&w=Ann&o=@other@", 1}}},
        {"a model naming an empty parameter is skipped",
         [](IOXSpiderSite* s) {
             // The prefix does not occur in the page and the next parameter has source 0, so both
             // values are empty. A model that uses one of them in its headers or post data is
             // dropped, with the name matched in any case; the last model uses neither and is
             // kept.
             AddPageParam(s, L"missing", 1, L"<nothing>", L"</nothing>");
             AddPageParam(s, L"unsourced", 0, L"", L"");
             AddPageModel(s, L"http://a.com/skip", 1, L"X-M: @missing@\r\n");
             AddPageModel(s, L"http://a.com/skip2", 1, L"", L"a=@UNSOURCED@");
             AddPageModel(s, L"http://a.com/kept", 1);
         },
         1,
         {{L"http://a.com/kept", 1}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        row.setup(site.get());
        CURLItem start;
        // The address supplies cat=7, and the title below supplies "Ann" as the text between "by "
        // and ".". Both are read by the row with page parameters.
        start.m_strURL = L"http://a.com/start?cat=7&x=1";
        start.m_strTitle = L"Written by Ann.";
        start.m_nLevel = 1;
        SpiderObjects::COXSpiderURLLog queue;
        CURLItem link;
        link.m_strURL = L"http://a.com/link";
        link.m_nMode = 1;
        // A link is waiting before the page models are added, so the first item drained shows
        // whether they went to the tail or pushed in front of it.
        ASSERT_EQ(queue.AddSiteSpiderURLItem(link, 1, 0), 1);
        EXPECT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(site.get(), start,
                                                                L"<p sid=\"S1\">pages:3;</p>", queue),
                  row.result);
        std::vector<CURLItem> items = Drain(queue);
        // One more than the row lists, because the waiting link is handed out as well.
        ASSERT_EQ(items.size(), row.queued.size() + 1);
        EXPECT_EQ(items[0].m_strURL, L"http://a.com/link");
        for (size_t i = 0; i < row.queued.size(); ++i) {
            const CURLItem& item = items[i + 1];
            EXPECT_EQ(item.m_strURL, row.queued[i].first);
            EXPECT_EQ(item.m_nMode, row.queued[i].second);
            // Pages from models carry item type 3, whereas the start request built by
            // MakeSiteSpiderURLItem carries 1.
            EXPECT_EQ(item.m_nItemType, 3);
            EXPECT_EQ(item.m_nLevel, 1);  // the start page's, so the depth counts them alike
            EXPECT_TRUE(item.m_strSiteParam.IsEmpty());
        }
    }
    CURLItem start;
    SpiderObjects::COXSpiderURLLog queue;
    // A missing site gives 0, the same result as a site without page models.
    EXPECT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(nullptr, start, L"", queue), 0);
}

// Pages from models name the start page as their referer. The line is added after the model's own
// headers, and only if they have none; the name is looked for without regard to case, so
// "REFERER:" counts.
TEST(SpiderPageURLTest, RefererOfPageModels) {
    struct Case {
        const char* name;
        const wchar_t* headers;
        CString expected;
    };
    const Case cases[] = {
        {"empty headers", L"", L"Referer:http://a.com/start\r\n"},
        {"headers without a referer", L"X-A: 1\r\n", L"X-A: 1\r\nReferer:http://a.com/start\r\n"},
        {"a referer of its own", L"REFERER: http://b.com/\r\n", L"REFERER: http://b.com/\r\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRule site = NewSite();
        AddPageModel(site.get(), L"http://a.com/p", 1, row.headers);
        CURLItem start;
        start.m_strURL = L"http://a.com/start";
        SpiderObjects::COXSpiderURLLog queue;
        ASSERT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(site.get(), start, L"", queue), 1);
        std::vector<CURLItem> items = Drain(queue);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].m_strReqHeaders, row.expected);
    }
}

// A loopback server of fixed pages.
class PageURLServerTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        // A proxy set in the environment could otherwise take the requests meant for the loopback
        // server, and the counts would be wrong.
        UnsetProxyEnvironment();
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on the server's threads while the test sets pages and reads counts,
            // so both maps are used only under this lock.
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the page is looked up, so a request that ends in 404 counts too; the
            // "/missing" row of the form test needs that.
            ++m_counts[request.path];
            auto page = m_pages.find(request.path);
            if (page == m_pages.end()) {
                response.status = 404;
                return;
            }
            response.set_content(page->second, "text/html; charset=utf-8");
        });
        // The system picks a free port. Binding comes before the thread starts, so that m_port is
        // already set when a test calls Url().
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // SetUp returns only once the server is listening, so neither a test's request nor the
        // stop in TearDown can come too early.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override {
        // stop() makes listen_after_bind return, which lets the join end. The thread has to be
        // joined before the members go, because the handler uses the mutex and the maps, and
        // destroying a joinable std::thread ends the process.
        m_server.stop();
        m_thread.join();
        SpiderModTest::TearDown();
    }

    CString Url(const std::string& path) const {
        return CString::FromUtf8(("http://127.0.0.1:" + std::to_string(m_port) + path).c_str());
    }
    void SetPage(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages[path] = body;
    }
    int Count(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A path that was not requested yet is entered with 0, so reading it first as a starting
        // value works.
        return m_counts[path];
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, int> m_counts;
};

// Post data with an @name@ token makes the helper load the start page and take the value of the
// form field with that name. The value is URL-encoded before it goes in. If the page cannot be
// loaded the token stays, and the call still returns 1.
TEST_F(PageURLServerTest, StartRequestReadsFormValuesFromTheStartPage) {
    SetPage("/form", "<form><input type=\"hidden\" name=\"token\" value=\"中 1\"></form>");
    struct Case {
        const char* name;
        std::string path;
        const wchar_t* post;
        CString expected;
        int fetches;
    };
    const Case cases[] = {
        {"form value fetched and encoded", "/form", L"token=@token@",
         L"token=" + COXStringEncoder::URLEncode(L"中 1", 0), 1},
        {"failed fetch keeps the token", "/missing", L"token=@token@", L"token=@token@", 1},
        {"no form value, no fetch", "/form", L"token=abc", L"token=abc", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Two rows use "/form" and the counts run on through the test, so only the change within
        // the row says whether it was fetched.
        const int before = Count(row.path);
        SiteRule site = NewSite();
        site->SetSiteURL(Url(row.path));
        site->SetNeedPostData(1);
        site->SetPostData(row.post);
        CURLItem item;
        EXPECT_EQ(COvSpiderHelper::MakeSiteSpiderURLItem(site.get(), item), 1);
        EXPECT_EQ(item.m_strPostData, row.expected);
        EXPECT_EQ(Count(row.path) > before, row.fetches > 0);
    }
}

// The start page read for its form values came straight from the site, passing over its proxies,
// and a value read there was escaped over its GB18030 bytes whatever the site's encoding: a UTF-8
// site's server read garbage. It is read as the site reads its pages and escaped in its encoding.
TEST_F(PageURLServerTest, StartRequestFormValuesAreReadAndEscapedAsTheSite) {
    SetPage("/form", "<form><input type=\"hidden\" name=\"token\" value=\"中 1\"></form>");
    // Serves the same form as the direct server. The value alone therefore does not show which way
    // the request went; the two counts do.
    CrawlTestServer proxy;
    proxy.Pages("form", [](const std::string&) {
        return std::string("<form><input type=\"hidden\" name=\"token\" value=\"中 1\"></form>");
    });
    // The same value is escaped differently for each encoding: 0 gives the two GB bytes D6 D0 and
    // a blank as %20, 1 gives the three UTF-8 bytes E4 B8 AD and a blank as "+".
    const struct {
        const char* name;
        int encoding;
        bool proxied;
        const wchar_t* expected;
    } cases[] = {
        {"a GB2312 site", 0, false, L"token=%D6%D0%201"},
        {"a UTF-8 site", 1, false, L"token=%E4%B8%AD+1"},
        {"a site of proxies", 0, true, L"token=%D6%D0%201"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const int direct = Count("/form");
        const int proxied = proxy.Count("/form");
        SiteRule site = NewSite();
        site->SetSiteURL(Url("/form"));
        site->SetSiteEncode(row.encoding);
        site->SetNeedPostData(1);
        site->SetPostData(L"token=@token@");
        if (row.proxied) {
            site->SetUseProxy(1);
            COXObject proxyRow;
            proxyRow.SetAt(L"ProxyServer", L"127.0.0.1");
            proxyRow.SetParamValue(L"ProxyPort", proxy.Port());
            // If the proxy were not accepted, the counts below would test the wrong thing, so the
            // row stops here.
            ASSERT_NE(site->GetSiteProxies()->AddProxy(&proxyRow), nullptr);
        }
        CURLItem item;
        EXPECT_EQ(COvSpiderHelper::MakeSiteSpiderURLItem(site.get(), item), 1);
        EXPECT_EQ(item.m_strPostData, row.expected);
        // Exactly one fetch, on one side only: a site with proxies must not touch the direct
        // server, and a site without them must not touch the proxy.
        EXPECT_EQ(Count("/form") - direct, row.proxied ? 0 : 1);
        EXPECT_EQ(proxy.Count("/form") - proxied, row.proxied ? 1 : 0);
    }
}

// The site's script may supply the page list in place of the page models, which serve as the
// fallback. The test goes through a working script, one without its HTTP client, and two that give
// no list.
TEST_F(PageURLServerTest, ReadSitePagesScript) {
    SetPage("/pages", "p2.htm|p3.htm");
    // The script fetches its list through the module's script HTTP client and gives two rows,
    // one relative, one absolute; a third without PAGEURL is passed over.
    const CString script =
        L"function ReadSitePages(url, page, params)\n"
        L"  local _, list = GetHtmlFromURL('" +
        Url("/pages") +
        L"', '', '')\n"
        L"  local a, b = string.match(list, '([^|]+)|([^|]+)')\n"
        L"  if not a then return '' end\n"
        L"  local sid = string.match(params, '<SITEID>(%d+)</SITEID>')\n"
        L"  local x = string.match(params, '<X>(%w+)</X>')\n"
        L"  return '<ROOT><RECORD>' ..\n"
        L"    '<RECORD_ITEM><PAGEURL>' .. a .. '</PAGEURL><ACTION>1</ACTION><POSTDATA>s=' .. sid .. x .. "
        L"'</POSTDATA></RECORD_ITEM>' ..\n"
        L"    '<RECORD_ITEM><PAGEURL>http://b.com/' .. b .. '</PAGEURL><ACTION>2</ACTION>"
        L"<REQUEST>X-A: 1</REQUEST></RECORD_ITEM>' ..\n"
        L"    '<RECORD_ITEM><ACTION>2</ACTION></RECORD_ITEM>' ..\n"
        L"    '</RECORD></ROOT>'\n"
        L"end\n";
    SiteRule site = NewSite();
    site->SetNeedScript(1);
    site->SetReadSitePagesScript(script);
    // Reaches the script as <SITEID> in its params, and the site parameter "x=Q" of the start
    // request as <X>. Together they make the post data "s=42Q".
    site->SetSiteID(42);
    // This address must not turn up while the script delivers rows. When it does turn up, the
    // fallback was used.
    AddPageModel(site.get(), L"http://a.com/model", 1);
    CURLItem start;
    start.m_strURL = L"http://a.com/dir/start.htm";
    start.m_strSiteParam = L"x=Q";
    start.m_nLevel = 1;
    {
        SpiderObjects::COXSpiderURLLog queue;
        ASSERT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(site.get(), start, L"<html></html>", queue),
                  1);
        std::vector<CURLItem> items = Drain(queue);
        ASSERT_EQ(items.size(), 2u);
        // A relative PAGEURL is resolved against the start address, so p2.htm lands in /dir/; the
        // absolute one in the second row is taken as it is.
        EXPECT_EQ(items[0].m_strURL, L"http://a.com/dir/p2.htm");
        // Pages from the script are numbered from 2, whereas those from models start at 1.
        EXPECT_EQ(items[0].m_strTitle, L"Page No:2");
        EXPECT_EQ(items[0].m_strPostData, L"s=42Q");
        EXPECT_EQ(items[0].m_strReqHeaders, L"Referer:http://a.com/dir/start.htm\r\n");
        EXPECT_EQ(items[0].m_nMode, 1);
        EXPECT_EQ(items[0].m_nItemType, 3);
        EXPECT_EQ(items[0].m_nLevel, 1);
        EXPECT_EQ(items[1].m_strURL, L"http://b.com/p3.htm");
        EXPECT_EQ(items[1].m_strTitle, L"Page No:3");
        EXPECT_EQ(items[1].m_strReqHeaders, L"X-A: 1Referer:http://a.com/dir/start.htm\r\n");
        EXPECT_EQ(items[1].m_nMode, 2);
    }
    // Without the module's script HTTP client the script finds no list and the models are used,
    // although the communication-client module, with its own copy of the host, has its client.
    void* comClient = OpenModule("OvComClient.so");
    ASSERT_NE(comClient, nullptr) << "ORVO_MODULE_DIR must name the folder of OvComClient.so";
    auto comInit = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(comClient, "InitApplicationModule"));
    auto comExit = reinterpret_cast<int (*)()>(dlsym(comClient, "ApplicationExiting"));
    ASSERT_TRUE(comInit && comExit);
    // Both modules export the same function names. This makes sure that dlsym found the copy in
    // OvComClient.so and not the one this test is linked with; calling the latter would bring back
    // the very client that the next step shuts down.
    ASSERT_NE(comInit, &InitApplicationModule);
    // Shuts down this module's script HTTP client. The other module is started only afterwards, so
    // the run below has just the other module's client in existence.
    ASSERT_EQ(ApplicationExiting(), 1);
    ASSERT_EQ(comInit(&app, 0), 1);
    {
        SpiderObjects::COXSpiderURLLog queue;
        ASSERT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(site.get(), start, L"", queue), 1);
        std::vector<CURLItem> items = Drain(queue);
        // A single item, the model's: had the script still reached its list, there would be two.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].m_strURL, L"http://a.com/model");
    }
    // Has to run before dlclose, which may unload the code it points to.
    comExit();
    dlclose(comClient);
    // Brings the module's client back, so that the scripts below fail for their own reasons and
    // not for lack of it.
    ASSERT_EQ(InitApplicationModule(&app, 0), 1);
    // A script that fails, or returns nothing, falls back to the models too.
    for (const wchar_t* failing : {L"function ReadSitePages(u, p, x) return '' end", L"error('broken')"}) {
        SCOPED_TRACE(CString(failing).ToUtf8().GetString());
        site->SetReadSitePagesScript(failing);
        SpiderObjects::COXSpiderURLLog queue;
        ASSERT_EQ(COvSpiderHelper::DoGeneraterSpiderSitePageURL(site.get(), start, L"", queue), 1);
        std::vector<CURLItem> items = Drain(queue);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].m_strURL, L"http://a.com/model");
    }
}

}  // namespace
