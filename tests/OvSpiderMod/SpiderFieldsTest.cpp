// Field extraction and field value processing of the rule helpers: site rules, field rules, a
// sheet and extraction contexts made here; second pages and translations from a loopback server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "SpiderModTestSupport.h"
#include "common/NullServices.h"

namespace {

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;
using FieldSetup = std::function<void(ISpiderSiteField*)>;

// Texts compared as UTF-8 for readable failure messages.
std::string U(const CString& text) {
    // The char pointer belongs to the object that ToUtf8 returns, which lives only until the
    // return expression has been evaluated. Building the std::string inside that expression copies
    // the text in time, so callers may keep the result or stream it into a failure message.
    return text.ToUtf8().GetString();
}

// Both the site's SYSRESID and the sheet argument of each FindSiteField and AddSiteField call
// below. They have to agree: a lookup under another number would miss the field an earlier call
// added, and Field would then add a second one.
constexpr int kSheet = 7;
// Parameters that a test turns on through SetSpiderModParam. SetUp and TearDown blank the whole
// list, so a test begins with the switches off and leaves none on for the next. A new switch used
// by a test belongs here, or its value may outlive that test.
const wchar_t* const kSwitches[] = {L"PAM_SPIDER_HASAUTOREG",    L"PAM_SPIDER_HASBACKUPEXTRACT",
                                    L"PAM_SPIDER_HASREQUERYVAL", L"PAM_SPIDER_HASGETVALBYSSQL",
                                    L"PAM_SPIDER_HASTRANSLATE",  L"PAM_SPIDER_TRANSLATEHOST"};

// The default page, on which several tables depend to the letter. It has two places to cut the
// author from, three spans of which the third differs by case alone, one no-break space, one date
// with a time, and a title unlike the link title of the item. Changing a blank here changes the
// expected texts of codes 9, 10 and 11.
const wchar_t kPage[] =
    L"<html><head><title>Page T</title></head><body>[[Ann]]<b>Author:</b> Ann Lee<br>"
    L"<div class=c>Body <b>one</b>&nbsp;end</div><p>Posted 2024-03-05 10:20</p>"
    L"<span>v1</span><span>v2</span><span>V1</span></body></html>";

// Tests work by changing the members in place and extracting again: the context holds their
// addresses, so a new html or headers text is seen by the next extraction without wiring anything
// anew.
class SpiderFieldsTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        for (const wchar_t* name : kSwitches)
            SetSpiderModParam(name, L"");
        site = Make<IOXSpiderSite>(6001);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a missing
        // site. TearDown still runs afterwards.
        ASSERT_TRUE(site);
        site->SetSYSRESID(kSheet);
        site->SetSiteName(L"Example site");
        COXRecordSet rows;
        // The counter runs on through both loops, so TITLE to B get the ids 1 to 8 and PRICE,
        // COUNT and WHEN get 9, 10 and 11. PUBDATE is a column of type 0 like TITLE: where its
        // tests treat a value as a date, that comes from the field's own type, while WHEN is a
        // date by its column.
        int id = 1;
        for (const wchar_t* name : {L"TITLE", L"AUTHOR", L"BODY", L"PUBDATE", L"PIC", L"OTHER", L"A", L"B"}) {
            COXObject* row = rows.GetAt(rows.AddRecord(L""));
            row->SetAt(L"FieldID", CString(std::to_wstring(id++).c_str()));
            row->SetAt(L"FieldName", name);
            row->SetAt(L"FieldType", L"0");
        }
        // Columns of a double, an integer and a date.
        for (const auto& [name, type] : {std::pair{L"PRICE", L"3"}, {L"COUNT", L"2"}, {L"WHEN", L"1"}}) {
            COXObject* row = rows.GetAt(rows.AddRecord(L""));
            row->SetAt(L"FieldID", CString(std::to_wstring(id++).c_str()));
            row->SetAt(L"FieldName", name);
            row->SetAt(L"FieldType", type);
        }
        // Stops here if the columns do not load. A field whose name is no column gives its default
        // and stores nothing, so the tables below would fail for a reason far from its cause.
        ASSERT_EQ(resource.LoadTableFields(&rows), 1);
        item.m_strURL = L"http://example.test/news/a.html";
        item.m_strTitle = L"Link &amp; title";
        html = kPage;
        // The context gets addresses, not copies. The recognised values and the following pages
        // are not set here; tests that need them point the context at locals of the test body, so
        // nothing may extract through this context once that body has ended.
        context.m_pURLItem = &item;
        context.m_pHtml = &html;
        context.m_pResponseHeaders = &headers;
        context.m_pResObject = &resource;
        context.m_pRecordValues = &records;
        context.m_pAttachments = &attachments;
        context.m_pPageText = &pageText;
        context.m_pPageTextMode = &pageTextMode;
        context.m_pFoundDates = &dates;
    }
    void TearDown() override {
        for (const wchar_t* name : kSwitches)
            SetSpiderModParam(name, L"");
        // The site is released while the base fixture is still up. Left to the member's
        // destructor, it would go only after the base TearDown had run.
        site.reset();
        SpiderModTest::TearDown();
    }

    ISpiderSiteField* Field(const wchar_t* name, int method, const wchar_t* param1, const wchar_t* param2,
                            const FieldSetup& setup = {}) {
        // A repeated call with the same name sets up the existing field again. Just the method and
        // the two parameters are overwritten: a default value, a flag or a script from an earlier
        // call stays, so a table that reuses one field must set or reset whatever else its rows
        // change.
        ISpiderSiteField* field = site->FindSiteField(name, kSheet);
        if (!field)
            field = site->AddSiteField(name, 0, kSheet);
        EXPECT_NE(field, nullptr);
        field->SetExtractFieldMethod(method);
        field->SetExtractParam1(param1);
        field->SetExtractParam2(param2);
        // Runs last, so a setup can override the method and the parameters given above as well as
        // add to them. It is called before Field returns and is not kept, which lets callers
        // capture their loop row by reference.
        if (setup)
            setup(field);
        return field;
    }
    // A fresh record of the same page.
    void NewRecord() {
        // A value already in the record is returned again without reading the page, so tables call
        // this before each row. It clears what belongs to one record and puts the page text mode
        // back to its initial -1. Second pages kept in the context, recognised values and
        // following pages are left alone; tests that change those clear them themselves.
        records.RemoveAll();
        pageText.Empty();
        pageTextMode = -1;
        dates.RemoveAll();
        attachments.RemoveAllAttachments();
    }
    CString Extract(ISpiderSiteField* field) {
        return COvSpiderHelper::DoExtractRecordField(site.get(), field, &context);
    }
    // Lookup tells a stored empty value from no entry at all, which the returned text cannot: the
    // row of a pattern without a group and the row of an empty pattern both give an empty text,
    // but the first leaves an entry and the second does not.
    bool Stored(const wchar_t* name) {
        CString value;
        return records.Lookup(name, value) != 0;
    }

    Owned<IOXSpiderSite> site;
    CSysResObject resource;
    CURLItem item;
    CString html;
    CString headers;
    COXObject records;
    CSysAttachmentArray attachments;
    CString pageText;
    int pageTextMode = -1;
    CStringArray dates;
    // Declared after the members it points to, so it is destroyed before them.
    COXExtractContext context;
};

TEST_F(SpiderFieldsTest, ExtractRecordFieldByMethod) {
    // Fixes the time that the value codes read: with 2024-05-06 07:08:09, code 2 gives the date,
    // code 3 the time and code 4 both. The clock is declared before the ScopedClock that holds its
    // address, so it also outlives it.
    ManualClock clock{LocalTime(2024, 5, 6, 7, 8, 9)};
    ScopedClock scoped{&clock};
    // A response without Last-Modified, for the row of code 5: the value is then empty but still
    // stored, because the code itself is valid.
    headers = L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    // Parameters travel with the address as the XML text of an object. The row of code 16 expects
    // the author entry written here, although the field being extracted is TITLE.
    item.m_strSiteParam = COXObject(Row({{L"author", L"Param Author"}})).ToXML();
    COXObject recognised = Row({{L"TEXTPUBDATE", L"2020-01-02 03:04:05"}});
    context.m_pRegValues = &recognised;
    // The returned text and the stored entry are checked apart because they vary independently:
    // the same default comes back with an entry when the marks are valid but absent from the page,
    // and without one when the prefix is empty.
    struct Case {
        const char* name;
        int method;
        const wchar_t* param1;
        const wchar_t* param2;
        FieldSetup setup;
        CString expected;
        bool stored;
    };
    // The rows fall into two groups. A rule that cannot be applied (an empty prefix, also after
    // expansion, an empty pattern, an empty code, or codes 6, 7, 8 and 13 with an empty argument)
    // leaves no entry. A rule that can be applied but finds nothing still leaves one, as does
    // method 0 with its default. An unknown code gives its argument.
    const Case cases[] = {
        {"prefix and suffix", 2, L"Author:</b>", L"<br>", {}, L"Ann Lee", true},
        {"prefix and suffix included", 2, L"[[", L"]]",
         [](ISpiderSiteField* f) {
             // With both flags the marks stay around the value. The next row sets the prefix flag
             // alone, and the closing brackets are cut off.
             f->SetIncludePreFix(1);
             f->SetIncludeSubFix(1);
         },
         L"[[Ann]]", true},
        {"prefix only included", 2, L"[[", L"]]", [](ISpiderSiteField* f) { f->SetIncludePreFix(1); },
         L"[[Ann", true},
        {"marks missing: default", 2, L"<nope>", L"</nope>",
         [](ISpiderSiteField* f) { f->SetDefaultValue(L"dflt"); }, L"dflt", true},
        {"empty prefix: default, no entry", 2, L"", L"</b>",
         [](ISpiderSiteField* f) { f->SetDefaultValue(L"dflt"); }, L"dflt", false},
        {"prefix of an empty field: no entry", 2, L"@OTHER@", L"</b>",
         [](ISpiderSiteField* f) { f->SetDefaultValue(L"dflt"); }, L"dflt", false},
        {"pattern without group", 3, L"<span>v\\d</span>", L"", {}, L"", true},
        {"pattern values distinct", 3, L"<span>(v\\d)</span>", L"", {}, L"v1,v2", true},
        {"pattern first only", 3, L"<span>(v\\d)</span>", L"",
         [](ISpiderSiteField* f) { f->SetExtractOneOnly(1); }, L"v1", true},
        {"empty pattern", 3, L"", L"", {}, L"", false},
        {"code 0", 5, L"0", L"", {}, L"http://example.test/news/a.html", true},
        {"code 1 entities", 5, L"1", L"", {}, L"Link & title", true},
        {"code 2", 5, L"2", L"", {}, L"2024-05-06", true},
        {"code 3", 5, L"3", L"", {}, L"07:08:09", true},
        {"code 4", 5, L"4", L"", {}, L"2024-05-06 07:08:09", true},
        {"code 5 without Last-Modified", 5, L"5", L"", {}, L"", true},
        {"code 6", 5, L"6", L"custom", {}, L"custom", true},
        {"code 6 empty argument", 5, L"6", L"", {}, L"", false},
        {"code 7 empty argument", 5, L"7", L"", {}, L"", false},
        {"code 8 empty argument", 5, L"8", L"", {}, L"", false},
        {"code 13 empty argument", 5, L"13", L"", {}, L"", false},
        {"code 9", 5, L"9", L"", {}, CString(kPage).Trim(), true},
        {"code 10",
         5,
         L"10",
         L"",
         {},
         L"Page T\n[[Ann]]Author: Ann Lee\nBody one end\nPosted 2024-03-05 10:20\nv1v2V1",
         true},
        {"code 11",
         5,
         L"11",
         L"",
         {},
         L"Page T\n[[Ann]]Author: Ann Lee\nBody one end\nPosted 2024-03-05 10:20\nv1v2V1",
         true},
        {"code 12", 5, L"12", L"", {}, L"2024-03-05 10:20:00", true},
        {"code 16", 5, L"16", L"", {}, L"Param Author", true},
        {"code 17", 5, L"17", L"", {}, L"#SNASHFILEPATH#", true},
        {"code 18", 5, L"18", L"", {}, L"Page T", true},
        {"code 19", 5, L"19", L"", {}, L"", true},
        {"code 20", 5, L"20", L"", {}, L"Example site", true},
        {"code 21", 5, L"21", L"", {}, L"2020-01-02 03:04:05", true},
        {"unknown code", 5, L"77", L"arg", {}, L"arg", true},
        {"empty code", 5, L"", L"arg", {}, L"", false},
        {"no method", 0, L"x", L"y", [](ISpiderSiteField* f) { f->SetDefaultValue(L"dflt"); }, L"dflt", true},
    };
    // Code 19 gives an empty text here, so the placeholder @OTHER@ expands to nothing and the row
    // using it ends up with an empty prefix. One setup is enough: the rows change TITLE alone, and
    // NewRecord makes OTHER be read anew.
    Field(L"OTHER", 5, L"19", L"");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        ISpiderSiteField* field = Field(L"TITLE", row.method, row.param1, row.param2);
        for (auto* f : {field}) {
            // The same TITLE field serves the whole table and Field leaves these settings as they
            // are. Without the reset, the include flags of the second row would put marks into
            // later values, and a default could stand where a row expects an empty text.
            f->SetIncludePreFix(0);
            f->SetIncludeSubFix(0);
            f->SetExtractOneOnly(0);
            f->SetDefaultValue(L"");
        }
        if (row.setup)
            row.setup(field);
        EXPECT_EQ(U(Extract(field)), U(row.expected));
        EXPECT_EQ(Stored(L"TITLE"), row.stored);
    }
}

// The header is in GMT and the result may be in local time, so the test checks what holds in any
// time zone: the 19 characters of a date with seconds, and the month. The 5th lies far enough
// inside March that no offset can move it into another month.
TEST_F(SpiderFieldsTest, ModificationTimeFromHeaders) {
    headers = L"HTTP/1.1 200 OK\r\nLast-Modified: Tue, 05 Mar 2024 10:20:30 GMT\r\n\r\n";
    ISpiderSiteField* field = Field(L"TITLE", 5, L"5", L"");
    const CString value = Extract(field);
    EXPECT_EQ(value.GetLength(), 19) << value.ToUtf8();
    EXPECT_EQ(value.Left(7), L"2024-03");
    NewRecord();
    // No headers at all is a valid state and gives an empty value, as a response without the
    // header does.
    context.m_pResponseHeaders = nullptr;
    EXPECT_EQ(Extract(field), L"");
}

TEST_F(SpiderFieldsTest, MissingColumnMemoAndDefaults) {
    // NOCOLUMN is missing from the sheet that SetUp loads. DoExtractFieldValue, called directly,
    // gives an empty text for such a field; the default is applied one level up, in
    // DoExtractRecordField, and still nothing is stored.
    ISpiderSiteField* missing = Field(L"NOCOLUMN", 5, L"6", L"x");
    missing->SetDefaultValue(L"d");
    EXPECT_EQ(COvSpiderHelper::DoExtractFieldValue(site.get(), missing, &context), L"");
    EXPECT_EQ(Extract(missing), L"d");
    EXPECT_FALSE(Stored(L"NOCOLUMN"));

    ISpiderSiteField* title = Field(L"TITLE", 5, L"6", L"first");
    EXPECT_EQ(Extract(title), L"first");
    // The changed parameter has no effect because the record already holds TITLE. This reuse lets
    // several fields refer to one field by placeholder without extracting it again, and it is why
    // a new page or rule needs a cleared record.
    title->SetExtractParam2(L"second");
    EXPECT_EQ(Extract(title), L"first");

    ManualClock clock{LocalTime(2023, 1, 2, 3, 4, 5)};
    ScopedClock scoped{&clock};
    ISpiderSiteField* date = Field(L"PUBDATE", 2, L"<nope>", L"</nope>");
    // For a field of type 1 the default is read as a value code: the text 2 gives the date of the
    // fixed clock, 2023-01-02, not the digit itself.
    date->SetFieldType(1);
    date->SetDefaultValue(L"2");
    EXPECT_EQ(Extract(date), L"2023-01-02");
    // The default goes to the caller only. The record reads as empty for this field, so a true
    // answer from Stored does not prove that the returned text is what was stored.
    EXPECT_EQ(records.GetValue(L"PUBDATE"), L"");
}

// The main marks never occur on the page, so a value can come from the backup pair alone. It takes
// the switch and two usable texts: a missing suffix, or a prefix that expands to nothing, leaves
// the value empty with the switch on.
TEST_F(SpiderFieldsTest, BackupPairNeedsSwitchAndBothTexts) {
    struct Case {
        const char* name;
        const wchar_t* onOff;
        const wchar_t* backup1;
        const wchar_t* backup2;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"switch off", L"0", L"Author:</b>", L"<br>", L""},
        {"switch on", L"1", L"Author:</b>", L"<br>", L"Ann Lee"},
        {"second text missing", L"1", L"Author:</b>", L"", L""},
        {"expansion empty", L"1", L"@OTHER@", L"<br>", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // Set to 0 or 1 on each row, since the parameter outlasts NewRecord. OTHER again gives an
        // empty text, for the row whose backup prefix expands to nothing.
        SetSpiderModParam(L"PAM_SPIDER_HASBACKUPEXTRACT", row.onOff);
        Field(L"OTHER", 5, L"19", L"");
        ISpiderSiteField* field = Field(L"AUTHOR", 2, L"<nope>", L"</nope>", [&](ISpiderSiteField* f) {
            f->SetBackupExtractParam1(row.backup1);
            f->SetBackupExtractParam2(row.backup2);
        });
        EXPECT_EQ(Extract(field), row.expected);
    }
}

TEST_F(SpiderFieldsTest, RecognitionWithSwitchAndFallbacks) {
    // The title and the author are text, which was read again as markup ("<table>" lost); the
    // abstract is markup (a feed's).
    COXObject recognised = Row({{L"TEXTAUTHOR", L"Rec Author"},
                                {L"TEXTKEYWORDS", L"a<b, c>d"},
                                {L"TEXTABSTRACT", L"<p>Feed &lt;b&gt; <i>abstract</i></p>"}});
    context.m_pRegValues = &recognised;
    struct Case {
        const char* name;
        const wchar_t* onOff;
        const wchar_t* key;
        const wchar_t* fallback;
        const wchar_t* expected;
    };
    // For method 1 the first parameter names the recognised entry and the second is a value code
    // to fall back on. The fallback runs for the title and the content, even with the key in small
    // letters; TEXTSOURCE with the same code 18 stays empty, and so does the title with -1. With
    // the switch off, a recognised value that exists is ignored too.
    const Case cases[] = {
        {"switch off", L"0", L"TEXTAUTHOR", L"", L""},
        {"recognised value", L"1", L"TEXTAUTHOR", L"", L"Rec Author"},
        {"title falls back to the page title", L"1", L"TEXTTITLE", L"18", L"Page T"},
        {"content falls back to the link title", L"1", L"textcontent", L"1", L"Link & title"},
        {"author has no fallback", L"1", L"TEXTSOURCE", L"18", L""},
        {"no fallback code", L"1", L"TEXTTITLE", L"-1", L""},
        {"text is not markup", L"1", L"TEXTKEYWORDS", L"", L"a<b, c>d"},
        {"the abstract is markup", L"1", L"TEXTABSTRACT", L"", L"Feed <b> abstract"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        SetSpiderModParam(L"PAM_SPIDER_HASAUTOREG", row.onOff);
        EXPECT_EQ(Extract(Field(L"TITLE", 1, row.key, row.fallback)), row.expected);
    }
    // A title as the page showed it.
    recognised.SetAt(L"TEXTTITLE", L"Why <table> layouts died");
    // The context points at the recognised object, so the title just added is visible at once. The
    // record must still be cleared, because TITLE holds the value of the last row. Code 18 is
    // given as before, but it is not used now that a title was recognised.
    NewRecord();
    EXPECT_EQ(Extract(Field(L"TITLE", 1, L"TEXTTITLE", L"18")), L"Why <table> layouts died");
}

TEST_F(SpiderFieldsTest, JoinsFollowingPages) {
    // Three following pages, the middle one without any html. The first has an author but no span
    // and the last has both, so the table can tell a page that was skipped from a page on which
    // the rule found nothing.
    COXURLArray next;
    next.AddURL(L"http://example.test/news/a_2.html", L"2", L"<b>Author:</b> Bo<br>x 2021-01-01");
    next.AddURL(L"http://example.test/news/a_3.html", L"3", L"");
    next.AddURL(L"http://example.test/news/a_4.html", L"4", L"<b>Author:</b> Cy<br><span>v3</span>");
    context.m_pNextPages = &next;
    site->SetAddPageSeprater(1);
    site->SetNextPageCharacter(L"|");
    SetSpiderModParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    COXObject recognised = Row({{L"TEXTAUTHOR", L"Rec"}});
    context.m_pRegValues = &recognised;
    struct Case {
        const char* name;
        int method;
        const wchar_t* param1;
        const wchar_t* param2;
        const wchar_t* expected;
    };
    // A page without html adds neither a value nor a separator, while a page on which the rule
    // finds nothing still adds its separator. The pattern finds v1 and v2 on the main page,
    // nothing on a_2, skips a_3 and finds v3 on a_4, which gives v1,v2||v3. The marks find an
    // author on three pages, hence two single separators.
    const Case cases[] = {
        {"prefix and suffix", 2, L"Author:</b>", L"<br>", L"Ann Lee|Bo|Cy"},
        {"pattern", 3, L"<span>(v\\d)</span>", L"", L"v1,v2||v3"},
        {"code 2 adds separators only", 5, L"2", L"", L"||"},
        {"recognition adds nothing", 1, L"TEXTAUTHOR", L"", L"Rec"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        ISpiderSiteField* field = Field(L"BODY", row.method, row.param1, row.param2);
        // Joining is asked for per field; the separator and the flag for using it belong to the
        // site. A recognised value is not joined even with this set, as the last row shows.
        field->SetCombinNextPage(1);
        CString value = Extract(field);
        // This test fixes no clock, so code 2 gives the date of the day it runs. The last two
        // characters are the separators of the two pages that have html, and those are what the
        // row can compare.
        if (row.method == 5)
            value = value.Right(2);
        EXPECT_EQ(U(value), U(row.expected));
    }
}

// A pattern's value that spans a line break of the page lost the break: the words on either side
// ran together ("Line oneline two").
TEST_F(SpiderFieldsTest, APatternValueKeepsTheBlankOfALineBreak) {
    // The first paragraph breaks its line with CR and LF, the second with LF alone; either must
    // come out as one blank. The two matches are then joined by a comma, and the no-break space
    // reads as a blank.
    html = L"<div><p>Line one\r\nline two&nbsp;end</p>\r\n<p>\u4e2d\u6587\n\u6807\u70b9</p></div>";
    ISpiderSiteField* field = Field(L"BODY", 3, L"<p>(.*?)</p>", L"");
    EXPECT_EQ(U(Extract(field)), U(L"Line one line two end,\u4e2d\u6587 \u6807\u70b9"));
    // The pattern itself still matches across the line breaks, as written without them.
    NewRecord();
    // Here the pattern writes the two paragraph tags side by side while the page has a line break
    // between them. It has to match all the same, although the break inside the captured text
    // still shows as a blank.
    field = Field(L"BODY", 3, L"</p><p>(.*?)</p>", L"");
    EXPECT_EQ(U(Extract(field)), U(L"\u4e2d\u6587 \u6807\u70b9"));
}

// A field's script (提取采集字段时) was kept with the site and never run: neither the wizard's
// test nor a gathering run changed the value by it.
TEST_F(SpiderFieldsTest, AFieldScriptGivesTheValueOrLeavesTheRulesValue) {
    // The step limit that ends the row with the endless loop; that row then keeps the value of the
    // rules. It has to be in place before the first script runs.
    app.SetAppSysParam(L"SCRIPTMAXSTEPS", L"100000");
    // The script function receives the page address, the value of the rules and the page html, in
    // that order, and its answer replaces the value. An error, a missing function or the step
    // limit leaves the value of the rules. A method left out of a row is 2, so only the pattern
    // and value-code rows name one.
    struct Case {
        const char* name;
        bool siteScripts;
        const wchar_t* prefix;  // of the field's marks, the suffix being "<br>"
        const wchar_t* script;
        const wchar_t* expected;
        int method = 2;  // marks; 3 a pattern (prefix), 5 a specific value (prefix its code)
    } cases[] = {
        {"the answer is the value", true, L"Author:</b>",
         L"function ParseFieldValue(u, v, h)\n  return '[' .. v .. '] ' .. u\nend",
         L"[Ann Lee] http://example.test/news/a.html"},
        {"the page when the rules find nothing", true, L"<nope>",
         L"function ParseFieldValue(u, v, h)\n  if v == '' then return string.match(h, 'Posted ([%d-]+)') "
         L"end\n"
         L"  return v\nend",
         L"2024-03-05"},
        {"wide text both ways", true, L"Author:</b>",
         L"function ParseFieldValue(u, v, h)\n  return '\u5f20\u4e09 \U0001F600 ' .. v\nend",
         L"\u5f20\u4e09 \U0001F600 Ann Lee"},
        {"an error keeps the rules' value", true, L"Author:</b>",
         L"function ParseFieldValue(u, v, h)\n  error('\u574f')\nend", L"Ann Lee"},
        {"no such function keeps the rules' value", true, L"Author:</b>", L"return 'x'", L"Ann Lee"},
        {"an endless loop keeps the rules' value", true, L"Author:</b>",
         L"function ParseFieldValue(u, v, h)\n  while true do end\nend", L"Ann Lee"},
        {"a site without scripts runs none", false, L"Author:</b>",
         L"function ParseFieldValue(u, v, h)\n  return 'x'\nend", L"Ann Lee"},
        // A field left without marks, pattern or value code, only a script, stored nothing.
        {"no marks, the script alone", true, L"",
         L"function ParseFieldValue(u, v, h)\n  return 'from ' .. string.match(u, 'news/(%a+)')\nend",
         L"from a"},
        {"no pattern, the script alone", true, L"",
         L"function ParseFieldValue(u, v, h)\n  return '\u5173\u952e ' .. string.match(h, 'Posted "
         L"([%d-]+)')\nend",
         L"\u5173\u952e 2024-03-05", 3},
        {"no value code, the script alone", true, L"",
         L"function ParseFieldValue(u, v, h)\n  return 'k'\nend", L"k", 5},
        {"no marks, no scripts", false, L"", L"function ParseFieldValue(u, v, h)\n  return 'x'\nend", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // Written on each row in both directions because the site keeps it. With 0 the field's
        // script is stored but not run, even when the rules yield nothing.
        site->SetNeedScript(row.siteScripts ? 1 : 0);
        // The suffix belongs to the marks alone. For a pattern or a value code the second
        // parameter stays empty, so a row with an empty prefix has no usable rule and its value
        // can come from the script alone.
        ISpiderSiteField* field = Field(L"AUTHOR", row.method, row.prefix, row.method == 2 ? L"<br>" : L"");
        field->SetExtractScript(row.script);
        EXPECT_EQ(U(Extract(field)), U(row.expected));
        // Unlike a default, the answer of a script is stored: the record must hold the very text
        // that was returned.
        EXPECT_EQ(U(records.GetValue(L"AUTHOR")), U(row.expected));
    }
}

// A price gathered into a number column ("￥10.50") refused the whole record at the store, said
// in a debug line only: a number column takes the number the text writes, a date column the
// date; a value that holds none leaves the field empty and says so.
TEST_F(SpiderFieldsTest, NumberAndDateColumnsTakeWhatTheTextWrites) {
    // The type of the column decides how the text is read, since the rows set no type on the
    // field. Groups are joined just where they look like thousands: 1,280.5 gives 1280.5, but
    // 1,2345 stops at 1 because four digits follow the comma. A blank parts thousands in 1 234
    // before a currency sign, yet 1 123 before a word gives 1. One dot, as in 1.234, stays a
    // decimal point, while 1.234.567 is a whole number.
    struct Case {
        const char* name;
        const wchar_t* column;
        const wchar_t* text;
        const wchar_t* expected;
        bool said;
    } cases[] = {
        {"a price with its sign", L"PRICE", L"\uffe510.50", L"10.50", false},
        {"thousands and a unit", L"PRICE", L"\u7ea6 1,280.5 \u5143", L"1280.5", false},
        {"full-width digits", L"PRICE", L"\uff13\uff15\uff0e\uff15", L"35.5", false},
        {"a minus sign", L"PRICE", L"\u8dcc -3.2%", L"-3.2", false},
        {"a number as written stays", L"PRICE", L"1e3", L"1e3", false},
        {"an integer keeps its whole part", L"COUNT", L"\u5171 12.0 \u9875", L"12", false},
        {"a comma before four digits parts two numbers", L"COUNT", L"1,2345", L"1", false},
        {"no number", L"PRICE", L"\u9762\u8bae", L"", true},
        {"an integer out of range", L"COUNT", L"99999999999", L"", true},
        {"a date written loosely", L"WHEN", L"2026\u5e743\u67081\u65e5 8:05", L"2026-03-01 08:05:00", false},
        {"no date", L"WHEN", L"\u672a\u77e5", L"", true},
        {"a year before 100, which no stored date holds", L"WHEN", L"5 May 0050", L"", true},
        {"a text column keeps the text", L"OTHER", L"\uffe510.50", L"\uffe510.50", false},
        // Thousands parted by blanks and decimal commas came out as their first part ("1 234"
        // as 1), Arabic-Indic digits as no number, month names as no date.
        {"thousands parted by blanks", L"COUNT",
         L"\u041f\u0440\u043e\u0441\u043c\u043e\u0442\u0440\u043e\u0432: 1 234", L"1234", false},
        {"thousands parted by no-break spaces", L"PRICE", L"12\u00a0345\u202f678,90 \u20bd", L"12345678.90",
         false},
        {"thousands parted by dots, a decimal comma", L"PRICE", L"1.234,5 \u20ac", L"1234.5", false},
        {"thousands parted by dots", L"COUNT", L"1.234.567", L"1234567", false},
        {"a decimal comma", L"PRICE", L"12,5 %", L"12.5", false},
        {"a dot alone stays a decimal point", L"PRICE", L"1.234", L"1.234", false},
        {"a year and a number are no groups", L"COUNT", L"2023 100", L"2023", false},
        // Numbers beside each other were glued as thousands, and commas between short numbers
        // read as decimal commas.
        {"a number before a unit", L"COUNT", L"Top 5 100m", L"5", false},
        {"a number before a unit of letters", L"COUNT", L"iPhone 15 128GB", L"15", false},
        {"a number before a word", L"COUNT", L"Page 1 123 results", L"1", false},
        {"a number before an ideograph", L"COUNT", L"\u7b2c 3 100 \u540d", L"3", false},
        {"thousands before a currency sign", L"PRICE", L"1 234 \u20bd", L"1234", false},
        {"thousands before a mark", L"COUNT", L"(1 234)", L"1234", false},
        {"a list of short numbers", L"PRICE", L"1,2,3", L"1", false},
        {"a list of sizes", L"PRICE", L"38,40,42", L"38", false},
        {"a decimal comma after a lone 0", L"PRICE", L"0,125 l", L"0.125", false},
        {"Arabic-Indic digits", L"PRICE", L"\u0661\u066c\u0662\u0663\u0664\u066b\u0665", L"1234.5", false},
        {"Persian digits", L"COUNT", L"\u06f1\u06f2", L"12", false},
        {"an English date", L"WHEN", L"Posted March 5, 2023 at 2:30 pm", L"2023-03-05 14:30:00", false},
        {"a date after the day", L"WHEN", L"5 Mar 2031", L"2031-03-05", false},
        {"a date before 1995", L"WHEN", L"July 4, 1976", L"1976-07-04", false},
        {"a Russian date", L"WHEN", L"5 \u043c\u0430\u0440\u0442\u0430 2023 \u0433.", L"2023-03-05", false},
        {"day first after dots", L"WHEN", L"05.03.2023 14:30", L"2023-03-05 14:30:00", false},
    };
    // What an earlier test of this thread left is not this table's.
    COvSpiderHelper::TakeFieldScriptFault();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // The marks wrap the text so that the field cuts out exactly what the row gives. The first
        // piece is made a CString because two plain literals or pointers cannot be joined with a
        // plus sign.
        html = CString(L"<i>") + row.text + L"</i>";
        ISpiderSiteField* field = Field(row.column, 2, L"<i>", L"</i>");
        EXPECT_EQ(U(Extract(field)), U(row.expected));
        EXPECT_EQ(U(records.GetValue(row.column)), U(row.expected));
        // Taking the message also clears it, so a message caused by one row cannot be counted for
        // the next. It is taken once per row, also where none is expected.
        const CString said = COvSpiderHelper::TakeFieldScriptFault();
        EXPECT_EQ(!said.IsEmpty(), row.said) << U(said);
        // A dropped value leaves the column empty, so the message must quote the text as gathered;
        // otherwise nobody could tell what the page had written.
        if (row.said) {
            EXPECT_NE(said.Find(row.text), -1) << U(said);
        }
    }
}

// "05/03/2023" went into a date column as the 3rd of May on every page: a page that writes the
// day first (by its Content-Language or its html element's lang) means the 5th of March.
TEST_F(SpiderFieldsTest, ADateColumnReadsSlashesAsThePagesLanguageWritesThem) {
    // The language decides only where the order of day and month is open. 25/03 is the 25th of
    // March on an American page too, since there is no month 25, and dots read day first whatever
    // the language. With no language, month first is assumed: 05/03/2023 becomes 2023-05-03. The
    // lang attribute outranks the response header.
    struct Case {
        const char* name;
        const wchar_t* header;
        const wchar_t* page;
        const wchar_t* expected;
    } cases[] = {
        {"a Russian page", L"", L"<html lang=\"ru\"><body><i>05/03/2023 14:30</i>", L"2023-03-05 14:30:00"},
        {"a British page", L"", L"<!DOCTYPE html><HTML class=x LANG='en-GB'><i>05/03/2023</i>",
         L"2023-03-05"},
        {"the language of the response", L"Content-Language: de\r\n", L"<html><i>05/03/2023</i>",
         L"2023-03-05"},
        {"an American page", L"", L"<html lang=\"en-US\"><i>05/03/2023</i>", L"2023-05-03"},
        {"a page without a language", L"", L"<html><i>05/03/2023</i>", L"2023-05-03"},
        {"a Chinese page", L"", L"<html lang=\"zh-CN\"><i>05/03/2023</i>", L"2023-05-03"},
        {"a day above twelve", L"", L"<html lang=\"en-US\"><i>25/03/2023</i>", L"2023-03-25"},
        {"dots", L"", L"<html lang=\"en-US\"><i>05.03.2023</i>", L"2023-03-05"},
        // The page's own tag before the response's, then og:locale, as recognition reads them.
        {"the page's tag before the response's", L"Content-Language: de\r\n",
         L"<html lang=\"en-US\"><i>05/03/2023</i>", L"2023-05-03"},
        {"og:locale", L"",
         L"<html><head><meta property=\"og:locale\" content=\"ru_RU\"></head><i>05/03/2023</i>",
         L"2023-03-05"},
        {"words before the date", L"",
         L"<html lang=\"ru\"><i>\u041e\u043f\u0443\u0431\u043b\u0438\u043a\u043e\u0432\u0430\u043d\u043e "
         L"05/03/2023</i>",
         L"2023-03-05"},
    };
    COvSpiderHelper::TakeFieldScriptFault();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // A row's header brings its own line end, so it can be appended directly to the status
        // line; an empty one leaves a response that names no language.
        headers = CString(L"HTTP/1.1 200 OK\r\n") + row.header;
        html = row.page;
        EXPECT_EQ(U(Extract(Field(L"WHEN", 2, L"<i>", L"</i>"))), U(row.expected));
        // Every row holds a readable date, so no message may remain. This also clears the thread's
        // message before the next row.
        EXPECT_EQ(U(COvSpiderHelper::TakeFieldScriptFault()), "");
    }
    headers.Empty();
}

TEST_F(SpiderFieldsTest, PlaceholdersAndSelfReferences) {
    // The suffix cuts the author down to the first name. The prefix of BODY puts that name in
    // front of the surname and the br tag, which matches the page, so its value runs from the div
    // up to the no-break space and reads Body one. AUTHOR is not extracted beforehand: expanding
    // the placeholder does it on demand.
    Field(L"AUTHOR", 2, L"Author:</b> ", L" Lee");
    ISpiderSiteField* body = Field(L"BODY", 2, L"@AUTHOR@ Lee<br>", L"&nbsp;");
    EXPECT_EQ(Extract(body), L"Body one");
    // A placeholder that names no field of the site stays as written, with its signs, while the
    // known one beside it is replaced.
    EXPECT_EQ(COvSpiderHelper::DoGetFieldExtrFixTag(site.get(), &context, L"@AUTHOR@</b>@NOFIELD@"),
              L"Ann</b>@NOFIELD@");

    NewRecord();
    // A field whose prefix names itself cannot get a value from itself. It ends like a field with
    // an empty prefix: the default is returned and no entry is left.
    ISpiderSiteField* self = Field(L"TITLE", 2, L"@TITLE@", L"</b>");
    self->SetDefaultValue(L"dflt");
    EXPECT_EQ(Extract(self), L"dflt");
    EXPECT_FALSE(Stored(L"TITLE"));

    NewRecord();
    // A needs B and B needs A. The extraction must notice that A is already under way and stop,
    // not call itself without end; both come out empty.
    ISpiderSiteField* a = Field(L"A", 2, L"@B@", L"</b>");
    Field(L"B", 2, L"@A@x", L"</b>");
    EXPECT_EQ(Extract(a), L"");
    EXPECT_FALSE(Stored(L"A"));
    EXPECT_EQ(records.GetValue(L"B"), L"");
    // Reading one field from inside another must leave the page pointer as it was, because the
    // fields that follow read their page through it.
    EXPECT_EQ(context.m_pHtml, &html);
}

TEST_F(SpiderFieldsTest, ValueAttachments) {
    // The value itself is the address of a file. The value stays as the rule gave it, while the
    // attachment gets the address resolved against the page. The file ending is in capitals and no
    // list of file types has been set yet.
    ISpiderSiteField* picture = Field(L"PIC", 5, L"6", L"../img/p.JPG", [](ISpiderSiteField* f) {
        f->SetExtractFieldAtt(1);
        f->SetFieldValueIsAtt(1);
    });
    EXPECT_EQ(Extract(picture), L"../img/p.JPG");
    ASSERT_EQ(attachments.GetSize(), 1);
    EXPECT_EQ(attachments[0]->GetFileURL(), L"http://example.test/img/p.JPG");
    EXPECT_EQ(attachments[0]->GetSavePath(), L"http://example.test/img/p.JPG");
    EXPECT_EQ(attachments[0]->GetInnerField(), 1);
    EXPECT_EQ(attachments[0]->GetAttType(), 1);

    NewRecord();
    site->SetExtractAttFileMethod(0);
    site->SetExtractAttFileParam(L"jpg");
    // The first name is contained in the second: 1.jpg is the tail of 11.jpg. Replacing the name
    // as plain text throughout the value would also change the second address and spoil it.
    html = L"<div id=v><img src=\"1.jpg\"><img src=\"11.jpg\"></div>";
    ISpiderSiteField* body = Field(L"BODY", 2, L"<div id=v>", L"</div>", [](ISpiderSiteField* f) {
        f->SetFieldValueIsAtt(0);
        f->SetKeepHtmlTag(1);
    });
    body->SetExtractFieldAtt(1);
    const CString value = Extract(body);
    ASSERT_EQ(attachments.GetSize(), 2);
    EXPECT_EQ(attachments[0]->GetFileURL(), L"http://example.test/news/1.jpg");
    EXPECT_EQ(attachments[1]->GetFileURL(), L"http://example.test/news/11.jpg");
    // The quotes are part of the text searched for, so the match covers a whole attribute value.
    // An address inserted in the middle of 11.jpg would not pass.
    EXPECT_NE(value.Find(L"\"http://example.test/news/1.jpg\""), -1) << value.ToUtf8();
    EXPECT_NE(value.Find(L"\"http://example.test/news/11.jpg\""), -1) << value.ToUtf8();
    // Working through the value's markup must leave nothing behind: the context points at the page
    // again, and no parser or root element remains for the next field to read by mistake.
    EXPECT_EQ(context.m_pHtml, &html);
    EXPECT_EQ(context.m_pHtmlParser, nullptr);
    EXPECT_EQ(context.m_pRootElement, nullptr);
}

// A file linked in kept markup became an attachment under its absolute address while the stored
// value kept the link as the page wrote it ("/att/a.pdf"), so the zip export, publishing and the
// Word report, which put the stored file in place of the attachment's address, left the link
// pointing nowhere; pictures were already rewritten.
TEST_F(SpiderFieldsTest, ALinkedFileInKeptMarkupNamesItsAttachment) {
    // An empty address means that the row may create no attachment. Where one is given, exactly
    // one is expected, also when the file is linked twice, linked in two spellings, or already
    // listed before the extraction.
    struct Case {
        const char* name;
        const wchar_t* value;
        const wchar_t* expected;
        const wchar_t* address;       // the attachment's, none when empty
        const wchar_t* listed = L"";  // already the record's (another field's, the recognised body's)
    };
    // The stored link and the attachment must name the same file, but each in its own form. The
    // link keeps the escaping of markup, such as an ampersand written as a reference, while the
    // attachment holds the plain address. A quote of the kind that encloses the attribute has to
    // be escaped in the link, or the attribute would end there.
    const Case cases[] = {
        {"from the site's root", L"<a href=\"/att/a.pdf\">A</a>",
         L"<a href=\"http://example.test/att/a.pdf\">A</a>", L"http://example.test/att/a.pdf"},
        {"beside the page, unquoted", L"<a href=b.pdf>B</a>",
         L"<a href=\"http://example.test/news/b.pdf\">B</a>", L"http://example.test/news/b.pdf"},
        {"a name in percent codes", L"<a href='/att/%E6%8A%A5%E5%91%8A%201.pdf'>报告</a>",
         L"<a href='http://example.test/att/%E6%8A%A5%E5%91%8A%201.pdf'>报告</a>",
         L"http://example.test/att/%E6%8A%A5%E5%91%8A%201.pdf"},
        {"a query written with &amp;", L"<a href=\"get.pdf?a=1&amp;b=2\">G</a>",
         L"<a href=\"http://example.test/news/get.pdf?a=1&amp;b=2\">G</a>",
         L"http://example.test/news/get.pdf?a=1&b=2"},
        {"the same file twice", L"<a href=\"c.pdf\">C</a> <a href=\"c.pdf\">again</a>",
         L"<a href=\"http://example.test/news/c.pdf\">C</a> <a "
         L"href=\"http://example.test/news/c.pdf\">again</a>",
         L"http://example.test/news/c.pdf"},
        // An address holding the value's own quote was written with it raw: the stored link was
        // cut at it ("http://example.test/news/it").
        {"a single quote in single quotes", L"<a href='it&#39;s.pdf'>I</a>",
         L"<a href='http://example.test/news/it&apos;s.pdf'>I</a>", L"http://example.test/news/it's.pdf"},
        {"a double quote in double quotes", L"<a href=\"a&quot;b.pdf\">Q</a>",
         L"<a href=\"http://example.test/news/a&quot;b.pdf\">Q</a>", L"http://example.test/news/a\"b.pdf"},
        {"a picture's quote", L"<img src='O&#39;Neil.jpg'>",
         L"<img src='http://example.test/news/O&apos;Neil.jpg'>", L"http://example.test/news/O'Neil.jpg"},
        // A file the record listed already kept its link as the page wrote it.
        {"the same file written two ways", L"<a href=\"c.pdf\">C</a> <a href=\"/news/c.pdf\">again</a>",
         L"<a href=\"http://example.test/news/c.pdf\">C</a> <a "
         L"href=\"http://example.test/news/c.pdf\">again</a>",
         L"http://example.test/news/c.pdf"},
        {"a file another field gathered", L"<a href=\"c.pdf\">C</a>",
         L"<a href=\"http://example.test/news/c.pdf\">C</a>", L"http://example.test/news/c.pdf",
         L"http://example.test/news/c.pdf"},
        {"a picture the body gathered", L"<img src=\"p.jpg\">",
         L"<img src=\"http://example.test/news/p.jpg\">", L"http://example.test/news/p.jpg",
         L"http://example.test/news/p.jpg"},
        // The value was looked for as text: missed beside white space, read past "/>", and found
        // in the page's own words.
        {"blanks around =", L"<a href = \"c.pdf\">C</a><a\nhref=\n\"c.pdf\">D</a>",
         L"<a href = "
         L"\"http://example.test/news/c.pdf\">C</a><a\nhref=\n\"http://example.test/news/c.pdf\">D</a>",
         L"http://example.test/news/c.pdf"},
        // Written back unquoted, a browser read the "/" of "/>" as the address's.
        {"unquoted before />", L"<a href=c.pdf/>C", L"<a href=\"http://example.test/news/c.pdf\"/>C",
         L"http://example.test/news/c.pdf"},
        {"unquoted with a blank", L"<a href=my file.pdf>M</a>",
         L"<a href=\"http://example.test/news/my file.pdf\">M</a>", L"http://example.test/news/my file.pdf"},
        {"a quote in the text before", L"<p>Type href=' to start</p><a href=\"c.pdf\">C</a>",
         L"<p>Type href=' to start</p><a href=\"http://example.test/news/c.pdf\">C</a>",
         L"http://example.test/news/c.pdf"},
        {"a code sample in the text", L"<p>&lt;a href=\"c.pdf\"&gt;</p><a href=\"c.pdf\">C</a>",
         L"<p>&lt;a href=\"c.pdf\"&gt;</p><a href=\"http://example.test/news/c.pdf\">C</a>",
         L"http://example.test/news/c.pdf"},
        // Raw content and CDATA, which the parser skips, were read for tags: a "<" in a script
        // hid the link after it, and a sample's link was rewritten. The value keeps neither the
        // script nor the textarea's tags.
        {"a script comparing", L"<script>if(a<b)c='d';</script><a href='c.pdf'>C</a>",
         L"<a href='http://example.test/news/c.pdf'>C</a>", L"http://example.test/news/c.pdf"},
        {"a link in a textarea", L"<textarea><a href=\"c.pdf\">sample</a></TEXTAREA><a href=\"c.pdf\">C</a>",
         L"<a href=\"c.pdf\">sample</a><a href=\"http://example.test/news/c.pdf\">C</a>",
         L"http://example.test/news/c.pdf"},
        {"a link in CDATA", L"<![CDATA[ x > y <a href=\"c.pdf\"> ]]><a href=\"c.pdf\">C</a>",
         L"y <a href=\"c.pdf\"> ]]><a href=\"http://example.test/news/c.pdf\">C</a>",
         L"http://example.test/news/c.pdf"},
        // The tree's src of a lazy picture is the shown one, which the text holds in data-src.
        {"a lazy picture", L"<img src=\"data:image/gif;base64,R0lGOD\" data-src=\"p.jpg\">",
         L"<img src=\"http://example.test/news/p.jpg\">", L"http://example.test/news/p.jpg"},
        {"a page is no attachment", L"<a href=\"/more.html\">M</a>", L"<a href=\"/more.html\">M</a>", L""},
        {"an anchor", L"<a href=\"#\">top</a>", L"<a href=\"#\">top</a>", L""},
    };
    site->SetExtractAttFileMethod(0);
    // The list decides which links are files: pdf and jpg become attachments and are rewritten,
    // while the link to more.html and the bare anchor stay as the page wrote them.
    site->SetExtractAttFileParam(L"jpg;pdf;");
    // One field serves all rows, since they differ in the page alone. The suffix is the closing
    // div tag, so no row's value may contain one; the extraction would end at it.
    ISpiderSiteField* body = Field(L"BODY", 2, L"<div id=v>", L"</div>", [](ISpiderSiteField* f) {
        f->SetFieldValueIsAtt(0);
        f->SetKeepHtmlTag(1);
        f->SetExtractFieldAtt(1);
    });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // Stands for a file that another field or the recognised body put into the record first.
        // It has to come after NewRecord, which empties the list.
        if (*row.listed)
            attachments.AddAttachment(row.listed);
        html = L"<div id=v>";
        html += row.value;
        html += L"</div>";
        EXPECT_EQ(U(Extract(body)), U(row.expected));
        if (*row.address) {
            // The size is asserted before the first element is read, since a row that gathered
            // nothing has no element to compare.
            ASSERT_EQ(attachments.GetSize(), 1);
            EXPECT_EQ(U(attachments[0]->GetFileURL()), U(row.address));
        } else {
            EXPECT_EQ(attachments.GetSize(), 0);
        }
    }
}

TEST_F(SpiderFieldsTest, DealWithFieldValue) {
    struct Case {
        const char* name;
        const wchar_t* value;
        // How the value is to be read. With 0 it is plain text and its references stay as written;
        // with 1 it is page markup, whose tags go before references are decoded and whose source
        // line breaks count as blanks; with 2 it is the recogniser's body, whose own line breaks
        // are kept.
        int markup;
        FieldSetup setup;
        const wchar_t* expected;
    };
    auto findReplace = [](ISpiderSiteField* f) {
        f->SetTrimFieldValue(1);
        // On markup the list is applied twice, otherwise once. For a1, the first pass turns a into
        // ab and the digit into #, giving ab#; the second finds the a again and gives abb#. The
        // third member of an item marks a pattern. The item with an empty search text must be
        // passed over, as it would match everywhere.
        f->GetFindReplaceItems().Add({L"a", L"ab", 0});
        f->GetFindReplaceItems().Add({L"[0-9]+", L"#", 1});
        f->GetFindReplaceItems().Add({L"", L"never", 0});
    };
    // Among the trim rows, x,y on the left is a list of two pieces taken off in turn: xyabyx loses
    // x, then y. On the right, xy acts as single characters, not as one piece: abyxy loses y, x
    // and y and leaves ab, where the whole piece could have been removed just once.
    const Case cases[] = {
        {"markup to text", L"<p>One <b>two</b></p>", 1, {}, L"One two"},
        {"escaped tag stays text", L"<p>Use &lt;b&gt; for bold</p>", 1, {}, L"Use <b> for bold"},
        {"escaped and real tags", L"<i>a</i>, &lt;br/&gt; <b>c</b>", 1, {}, L"a, <br/> c"},
        {"references read after the tags go", L"<p>R&amp;D &quot;x&quot;</p>", 1, {}, L"R&D \"x\""},
        {"escaped tag without markup flag", L"&lt;b&gt;", 0, {}, L"&lt;b&gt;"},
        // Page markup reads as a browser shows it; the source's line breaks and indents stood in
        // the value. The recogniser's body keeps its own line breaks (a table's cells).
        {"white space of page markup",
         L"<p>\n    One\n\t  two</p>\n  <p>three</p>",
         1,
         {},
         L"One two\r\nthree"},
        // Blocks and cells that part texts with no blank between them in the source stay apart.
        {"blocks without blanks",
         L"<p>would remain.</p><p>It makes</p><ul><li>one</li><li>two</li></ul>",
         1,
         {},
         L"would remain.\r\nIt makes\r\none\r\ntwo"},
        {"line break and heading", L"<h2>Head</h2>a<br>b", 1, {}, L"Head\r\na\r\nb"},
        {"cells",
         L"<table><tr><td>Name</td><td>Value</td></tr><tr><td>x</td></tr></table>",
         1,
         {},
         L"Name Value\r\nx"},
        {"reference escaped twice read once",
         L"<p>&amp;lt;b&amp;gt; &amp;amp;</p>",
         1,
         {},
         L"&lt;b&gt; &amp;"},
        {"no-break spaces", L"<p>a&nbsp;b\u00A0c</p>", 1, {}, L"a b c"},
        // A no-break space beside a blank is a blank of its own, not folded into it.
        {"no-break space beside a blank", L"<p>a \u00A0b&nbsp; c</p>", 1, {}, L"a  b  c"},
        // A no-break space before a tag is the blank there; none at a line's end.
        {"no-break space before a tag",
         L"<p>Price:&nbsp;<b>10</b> a&#160;<br>b&nbsp;</p>",
         1,
         {},
         L"Price: 10 a\r\nb"},
        // A PRE whose tag is not kept folded its lines and indents into blanks where it showed.
        {"kept markup, a listing without its PRE", L"<pre><span>if</span> x\n  y\tz &lt;</pre>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); },
         L"<span>if</span> x<br>&nbsp;&nbsp;y &nbsp;&nbsp;&nbsp;&nbsp;z &lt;"},
        {"kept markup, a listing without PRE or BR", L"<pre>\r\na\r\n  b</pre>", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             // A list that names p alone leaves out br as well as pre. The lines of the listing
             // are then parted by a real line break, and their indents still have to be written as
             // no-break spaces to remain visible.
             f->SetHtmlTagKeep(L"p");
         },
         L"a\r\n&nbsp;&nbsp;b"},
        // The line break before "</pre>" is not shown; it added an empty line.
        {"kept markup, a listing ending in a line break", L"<div>t<pre>code\n</pre>more</div>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"<div>t<br>code<br>more</div>"},
        {"kept markup, a listing ending in a line break at the end", L"<pre>a\n</pre>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"a"},
        {"kept markup, a listing's empty line before its end", L"<pre>a\n\n</pre>b", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"a<br><br>b"},
        {"kept markup, a listing ending in a line break without BR", L"<pre>a\n</pre>b", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             f->SetHtmlTagKeep(L"p");
         },
         L"a\r\nb"},
        // A kept BR starts a line of the PRE: its indent shows, the break before it too.
        {"kept markup, a BR in a listing", L"<pre>a<br>  b\n<br>c</pre>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"a<br>&nbsp;&nbsp;b<br><br>c"},
        {"line breaks of the recogniser's body",
         L"<p>\r\nPos.\r\nPiloto\r\n1\r\n</p>",
         2,
         {},
         L"Pos.\nPiloto\n1"},
        {"escaped tag with kept tags", L"<p>&lt;b&gt;</p>", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             f->SetHtmlTagKeep(L"p");
         },
         L"<p>&lt;b&gt;</p>"},
        {"kept tags", L"<p>One&nbsp;<table><tr><td>two</td></tr></table></p>", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             // Tags not on the list go one by one, without their content: table and tr vanish
             // around the cell, while td stays although its table is gone.
             f->SetHtmlTagKeep(L"p;td");
         },
         L"<p>One&nbsp;<td>two</td></p>"},
        // Kept markup is the page's markup as written: the blank after a picture was lost
        // ("<img>b"), a line break after every end tag put a blank before punctuation
        // ("Company</a>\r\n, Inc."), "&nbsp;" became blanks, and blocks whose tags went ran together.
        {"kept markup, the blank after a picture", L"<p>a <img src=\"p.jpg\"> b</p>", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             f->SetHtmlTagKeep(L"p;img");
         },
         L"<p>a <img src=\"p.jpg\"> b</p>"},
        {"kept markup, no blank after a picture where the page has none", L"<p>a <img src=\"p.jpg\">b</p>", 1,
         [](ISpiderSiteField* f) {
             f->SetKeepHtmlTag(1);
             f->SetHtmlTagKeep(L"p;img");
         },
         L"<p>a <img src=\"p.jpg\">b</p>"},
        {"kept markup, punctuation after a link", L"<p>By <a href=\"/c\">Company</a>, Inc.</p>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"<p>By <a href=\"/c\">Company</a>, Inc.</p>"},
        {"kept markup, no-break space runs", L"<p>&nbsp;&nbsp;&#160;Indent &nbsp;x&nbsp;y</p>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); },
         L"<p>&nbsp;&nbsp;&#160;Indent &nbsp;x&nbsp;y</p>"},
        {"kept markup, blocks without their tags",
         L"<ul><li>one</li><li>two</li></ul><blockquote>quote</blockquote>", 1,
         [](ISpiderSiteField* f) { f->SetKeepHtmlTag(1); }, L"one<br>two<br>quote"},
        {"find/replace twice on markup", L"<i>a1</i>", 1, findReplace, L"abb#"},
        {"find/replace once without markup", L"a1", 0, findReplace, L"ab#"},
        {"ideographic space", L"x\x3000y", 0, {}, L"x  y"},
        // Each ideographic space is two blanks: a run inside a line (the fable pages of
        // readability-pages) was folded into one blank with the page's white space. Text reads
        // from the first character after a tag that is no white space, so a paragraph's indent of
        // ideographic spaces goes, while an indent the page writes as references stays.
        {"ideographic spaces of page markup",
         L"<p>\x3000\x3000\x7FF1\x7FD4</p>\n<p>\x3000\x3000\x4E0D\x5E78\x3000\x3000\x3000\x3002</p>"
         L"<p>&nbsp;&nbsp;two</p>",
         1,
         {},
         L"\x7FF1\x7FD4\r\n\x4E0D\x5E78      \x3002\r\n  two"},
        {"left cut", L"a b cdef", 0,
         [](ISpiderSiteField* f) {
             // Type 0 cuts from the left, 1 from the middle and 2 from the right. Blanks are
             // removed before counting: a b cdef becomes abcdef, and its first three characters
             // are abc.
             f->SetSpecialTrim(1);
             f->SetSpecialType(0);
             f->SetInterceptParam1(3);
         },
         L"abc"},
        {"middle cut after blanks removed", L"a b cdefg", 0,
         [](ISpiderSiteField* f) {
             f->SetSpecialTrim(1);
             f->SetSpecialType(1);
             // For the middle cut the first number is a start counted from 0 and the second a
             // length. Without blanks the text is abcdefg; from position 2, three characters are
             // cde.
             f->SetInterceptParam1(2);
             f->SetInterceptParam2(3);
         },
         L"cde"},
        {"right cut", L"abcdef", 0,
         [](ISpiderSiteField* f) {
             f->SetSpecialTrim(1);
             f->SetSpecialType(2);
             f->SetInterceptParam1(2);
         },
         L"ef"},
        {"left cut of 0", L"abc", 0,
         [](ISpiderSiteField* f) {
             f->SetSpecialTrim(1);
             f->SetSpecialType(0);
             // A length of 0 is taken literally and gives an empty text; it does not mean that no
             // cut was set.
             f->SetInterceptParam1(0);
         },
         L""},
        {"negative start", L"abc", 0,
         [](ISpiderSiteField* f) {
             f->SetSpecialTrim(1);
             f->SetSpecialType(1);
             // A start before the text gives an empty value. It is not moved up to 0, which would
             // have returned ab.
             f->SetInterceptParam1(-1);
             f->SetInterceptParam2(2);
         },
         L""},
        {"trim left in two pieces", L"xyabyx", 0, [](ISpiderSiteField* f) { f->SetTrimLeftStr(L"x,y"); },
         L"abyx"},
        {"trim right", L"abyxy", 0, [](ISpiderSiteField* f) { f->SetTrimRightStr(L"xy"); }, L"ab"},
        {"fixed texts", L"v", 0,
         [](ISpiderSiteField* f) {
             // Text and flag are separate settings on either side. The row after this one sets a
             // prefix text without its flag, and the value stays unchanged.
             f->SetPreFixFieldVal(1);
             f->SetFieldValPreFix(L"<");
             f->SetSubFixFieldVal(1);
             f->SetFieldValSubFix(L">");
         },
         L"<v>"},
        {"fixed texts not set", L"v", 0, [](ISpiderSiteField* f) { f->SetFieldValPreFix(L"<"); }, L"v"},
    };
    int index = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a field of its own, F0, F1 and so on, so settings cannot carry over and
        // the rows need no reset. These names are no columns of the sheet, which does not matter
        // here because the value is processed directly and no record is involved.
        CString name = L"F";
        name += CString(std::to_wstring(index++).c_str());
        ISpiderSiteField* field = site->AddSiteField(name, 0, kSheet);
        ASSERT_NE(field, nullptr);
        if (row.setup)
            row.setup(field);
        CString value = row.value;
        // The value is changed in place, so it has to be a copy of the row's text.
        COvSpiderHelper::DoDealWithFieldValue(site.get(), field, value, row.markup);
        EXPECT_EQ(U(value), U(row.expected));
    }
}

TEST_F(SpiderFieldsTest, DecodeOrEncode) {
    ISpiderSiteField* field = Field(L"TITLE", 0, L"", L"");
    // Encoding is off until the field asks for it, and then the value passes through unchanged
    // whatever the method says.
    EXPECT_EQ(COvSpiderHelper::DoDecodeOrEncodeFieldValue(site.get(), field, L"a b"), L"a b");
    field->SetFieldEncode(1);
    struct Case {
        int method;
        const wchar_t* value;
        const wchar_t* expected;
    };
    // Methods 3 and 4 work on numeric references alone: the ideograph U+4E2D becomes 20013 in
    // decimal and back, while a plain less-than sign and its named reference are left as they are.
    // Methods 5 and 6 go by way of UTF-8, where U+00E9 is the two bytes C3 and A9. An unknown
    // method returns the value unchanged.
    const Case cases[] = {
        {2, L"a%20b", L"a b"},     {3, L"\x4e2d<", L"&#20013;<"}, {4, L"&#20013;&lt;", L"\x4e2d&lt;"},
        {5, L"\x00e9", L"%C3%A9"}, {6, L"%C3%A9", L"\x00e9"},     {7, L"a b", L"a%20b"},
        {8, L"%u4e2d", L"\x4e2d"}, {99, L"a%20b", L"a%20b"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.method);
        field->SetEncodeMethod(row.method);
        EXPECT_EQ(U(COvSpiderHelper::DoDecodeOrEncodeFieldValue(site.get(), field, row.value)),
                  U(row.expected));
    }
}

TEST_F(SpiderFieldsTest, LabelKeywords) {
    ISpiderSiteField* field = Field(L"TITLE", 0, L"", L"");
    auto word = Make<ISpiderLabelWord>(6008);
    // A colour is one number with red in its lowest byte: 255 comes out as #FF0000 and 65280,
    // which is 255 times 256, as #00FF00. Reading the number directly as hexadecimal RGB would
    // turn the red text blue.
    COXObject row =
        Row({{L"Keywords", L"News Sport,Goal"}, {L"TextColor", L"255"}, {L"BackColor", L"65280"}});
    word->InitProps(&row);
    // Releasing the pointer hands the word over to the field's list; this function must not delete
    // it any more.
    field->GetLabelWords().Add(word.release());
    const CString news = L"<span style=\"color:#FF0000;background:#00FF00;font-weight:bold;\">News</span>";
    const CString sport = L"<span style=\"color:#FF0000;background:#00FF00;font-weight:bold;\">Sport</span>";
    const CString goal = L"<span style=\"color:#FF0000;background:#00FF00;font-weight:bold;\">Goal</span>";
    CString value = L"news of sport";
    COvSpiderHelper::DoLabelValueKeywords(site.get(), field, value);
    EXPECT_EQ(value, L"news of sport");
    // Until the site asks for it, labelling leaves the value untouched, which the call before this
    // line checks.
    site->SetLabelKeyWords(1);
    COvSpiderHelper::DoLabelValueKeywords(site.get(), field, value);
    // The comma parts groups of keywords and the blank parts the words of one group. News and
    // Sport share a group, so here just news is labelled and sport stays plain. In the next value
    // sport and goal come from two groups and both are labelled. The label also brings the
    // keyword's own spelling, with its capital.
    EXPECT_EQ(value, news + L" of sport");
    value = L"sport goal";
    COvSpiderHelper::DoLabelValueKeywords(site.get(), field, value);
    EXPECT_EQ(value, sport + L" " + goal);
}

TEST_F(SpiderFieldsTest, LabelTags) {
    struct Case {
        const char* name;
        const wchar_t* labels;
        const wchar_t* expected;
    };
    // On the page a full-width colon follows the first label, while the patterns below expect
    // white space right after it. They have to match all the same, so the labels cannot be
    // compared with the page text exactly as it stands.
    html = L"<p>作者：  张三 来源 网 </p><p>Editor Bo</p>";
    // Labels are parted by semicolons and tried in order: the first in the third row matches
    // nothing, the second gives a value, and the third is not reached although it would match too.
    // A label without a group has nothing to return. Doubled backslashes are read as single ones.
    const Case cases[] = {
        {"classes match", L"作者\\s+(\\S+)", L"张三"},
        {"doubled backslashes", L"作者\\\\s+(\\\\S+)", L"张三"},
        {"first label with a value wins", L"nothing(\\S+);来源\\s(\\S+);作者\\s+(\\S+)", L"网"},
        {"label without group", L"作者\\s+\\S+", L""},
        {"empty labels", L";;", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        ISpiderSiteField* field = Field(L"TITLE", 5, L"13", row.labels);
        // Calls the helper for label patterns directly, so the row is checked without the later
        // processing of the value. The labels come from the field's second parameter.
        EXPECT_EQ(U(COvSpiderHelper::DoGetFieldValueByRegExprTag(site.get(), field, &context)),
                  U(row.expected));
    }
}

// An SQL client that records the bound reads and answers one row.
class RecordingSQLClient : public CObject, public NullSQLClient {
public:
    int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* record, int position,
                        CString*) override {
        // The parameters sql and position hide the members of the same names, hence the explicit
        // this below. What is recorded describes the latest call, while the count runs on.
        ++calls;
        this->sql = sql;
        bound.clear();
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            bound.push_back(U(values[i]));
        this->position = position;
        record->SetAt(L"NAME", L"found");
        // One row was read. Its value is stored under the column name in capitals, though the
        // statement in the test writes it in small letters.
        return 1;
    }
    int calls = 0;
    CString sql;
    std::vector<std::string> bound;
    int position = -1;
};

TEST_F(SpiderFieldsTest, SqlLookupBindsPageValues) {
    RecordingSQLClient client;
    app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
    // The lookup of services may have been remembered before this client was registered, so it is
    // dropped here. It is dropped again at the end, because the client is a local and must not be
    // reached after the test.
    ResetServiceCaches();
    // A name with an apostrophe, which would end the quoted text of the statement if it were
    // pasted in.
    html = L"<b>Author:</b> O'Brien<br>";
    Field(L"AUTHOR", 2, L"Author:</b>", L"<br>");
    ISpiderSiteField* title =
        Field(L"TITLE", 5, L"7", L"SELECT name FROM people WHERE name = '@AUTHOR@' AND kind = @NOFIELD@");
    EXPECT_EQ(Extract(title), L"");
    // With the switch off, the statement must not reach the client at all; an empty value alone
    // would not prove that.
    EXPECT_EQ(client.calls, 0);

    NewRecord();
    SetSpiderModParam(L"PAM_SPIDER_HASGETVALBYSSQL", L"1");
    EXPECT_EQ(Extract(title), L"found");
    EXPECT_EQ(client.calls, 1);
    // The placeholder is replaced together with the quotes around it, since a question mark inside
    // quotes would be text and not a parameter. The value is bound as it is, with its apostrophe.
    // A name that is no field of the site stays in the statement. The shorter statement further
    // down shows that a placeholder without quotes is bound in the same way.
    EXPECT_EQ(U(client.sql), "SELECT name FROM people WHERE name = ? AND kind = @NOFIELD@");
    EXPECT_EQ(client.bound, std::vector<std::string>{"O'Brien"});
    EXPECT_EQ(client.position, 1);
    EXPECT_EQ(COvSpiderHelper::DoGetFieldValueBySQL(site.get(), &context, L"SELECT @AUTHOR@"), L"found");
    EXPECT_EQ(U(client.sql), "SELECT ?");
    ResetServiceCaches();
}

// A loopback server that answers second pages and translations and counts requests.
class SpiderFieldsServerTest : public SpiderFieldsTest {
protected:
    void SetUp() override {
        // The base fixture comes first because it sets the address of the item, which is replaced
        // at the end of this function by one on the loopback server, once its port is known.
        SpiderFieldsTest::SetUp();
        // A proxy set in the environment would receive the requests meant for the loopback server.
        UnsetProxyEnvironment();
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on threads of the server while the test reads the same maps, so
            // both sides take this mutex. Counting comes before the branches, so a refused request
            // is counted as well. The other maps keep the latest request of a path.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[request.path];
            m_referers[request.path] = request.get_header_value("Referer");
            m_bodies[request.path] = request.body;
            m_queries[request.path] = request.get_param_value("q");
            if (request.path == "/translate_t") {
                response.set_content("<html><div id=result_box dir=\"ltr\"> Hello world </div></html>",
                                     "text/html; charset=utf-8");
                return;
            }
            if (request.path == "/missing") {
                response.status = 404;
                return;
            }
            // Echoes the query so that a test can see the placeholder arrive filled in. The title,
            // the em text and the i text differ, which lets each way of reading the second page be
            // recognised by its result.
            response.set_content("<html><head><title>Second</title></head><body><em>q=" +
                                     request.get_param_value("q") + "</em><i>backup</i></body></html>",
                                 "text/html; charset=utf-8");
        };
        m_server.Get(R"(/(.*))", handler);
        m_server.Post(R"(/(.*))", handler);
        // Binding happens on this thread, before the server thread starts, so the port is known
        // without waiting for it. Taking any free port keeps runs side by side from colliding.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server really listens. Otherwise a first request, or the stop of a test
        // that ends at once, could come too early.
        while (!m_server.is_running())
            std::this_thread::yield();
        item.m_strURL = Base() + L"/news/a.html";
    }
    void TearDown() override {
        // Stopping makes the listening call return, so the join after it can finish. The thread
        // must be joined before the fixture is destroyed: destroying a joinable std::thread ends
        // the program.
        m_server.stop();
        m_thread.join();
        SpiderFieldsTest::TearDown();
    }
    CString Base() const { return CString::FromUtf8(("http://127.0.0.1:" + std::to_string(m_port)).c_str()); }
    int Count(const std::string& path) {
        // This takes the mutex itself, and std::mutex cannot be locked twice by one thread. A test
        // that holds the lock must therefore read m_counts directly. A path that was never
        // requested counts as 0.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[path];
    }

    std::map<std::string, int> m_counts;
    std::map<std::string, std::string> m_referers;
    std::map<std::string, std::string> m_bodies;
    std::map<std::string, std::string> m_queries;
    std::mutex m_mutex;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(SpiderFieldsServerTest, RequeryReadsTheSecondPage) {
    struct Case {
        const char* name;
        FieldSetup setup;
        const wchar_t* expected;
    };
    // The second extraction numbers its methods in its own way: 0 is a value code and 1 a pattern,
    // where the first uses 5 and 3; 2 means marks in both. The pattern is taken from the second
    // parameter, the value code from the first.
    const Case cases[] = {
        {"prefix and suffix",
         [](ISpiderSiteField* f) {
             f->SetRequeryExtrMthd(2);
             f->SetRequeryExtrParam1(L"<em>");
             f->SetRequeryExtrParam2(L"</em>");
         },
         L"q=Ann Lee"},
        {"backup pair",
         [](ISpiderSiteField* f) {
             f->SetRequeryExtrMthd(2);
             f->SetRequeryExtrParam1(L"<nope>");
             f->SetRequeryExtrParam2(L"</nope>");
             f->SetRequeryBackupExtrParam1(L"<i>");
             f->SetRequeryBackupExtrParam2(L"</i>");
         },
         L"backup"},
        {"page title code",
         [](ISpiderSiteField* f) {
             f->SetRequeryExtrMthd(0);
             f->SetRequeryExtrParam1(L"18");
         },
         L"Second"},
        {"pattern",
         [](ISpiderSiteField* f) {
             f->SetRequeryExtrMthd(1);
             f->SetRequeryExtrParam2(L"<i>(.*?)</i>");
         },
         L"backup"},
    };
    SetSpiderModParam(L"PAM_SPIDER_HASREQUERYVAL", L"1");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Fetched pages are kept in the context by address, and the four rows ask for the same
        // one. Without clearing, the later rows would read the kept page and the count below would
        // be 1.
        context.m_objRequeryHtmls.RemoveAll();
        context.m_objRequeryHeaders.RemoveAll();
        NewRecord();
        ISpiderSiteField* field = Field(L"AUTHOR", 2, L"Author:</b>", L"<br>", [](ISpiderSiteField* f) {
            f->SetRequeryValue(1);
            // The address is resolved against the page, so from /news/a.html it leads to /second.
            // The placeholder is the field's own name and stands for the value found by its first
            // rule, which is not a circular reference here. The blank in the value arrives intact
            // at the server.
            f->SetRequeryURL(L"../second?q=@AUTHOR@");
        });
        row.setup(field);
        EXPECT_EQ(Extract(field), row.expected);
    }
    EXPECT_EQ(Count("/second"), 4);
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_referers["/second"], (Base() + L"/news/a.html").ToUtf8());
    EXPECT_EQ(m_queries["/second"], "Ann Lee");
}

TEST_F(SpiderFieldsServerTest, RequeryFetchesEachAddressOncePerContext) {
    SetSpiderModParam(L"PAM_SPIDER_HASREQUERYVAL", L"1");
    // Two fields ask for the same address. The context keeps the page after the first, so the
    // second extraction sends no request.
    for (const wchar_t* name : {L"A", L"B"})
        Field(name, 5, L"6", L"k", [](ISpiderSiteField* f) {
            f->SetRequeryValue(1);
            f->SetRequeryURL(L"/same");
            f->SetRequeryExtrMthd(0);
            f->SetRequeryExtrParam1(L"18");
        });
    EXPECT_EQ(Extract(site->FindSiteField(L"A", kSheet)), L"Second");
    EXPECT_EQ(Extract(site->FindSiteField(L"B", kSheet)), L"Second");
    EXPECT_EQ(Count("/same"), 1);

    for (const wchar_t* name : {L"TITLE", L"BODY"})
        Field(name, 5, L"6", L"k", [](ISpiderSiteField* f) {
            f->SetRequeryValue(1);
            f->SetRequeryURL(L"/missing");
            f->SetRequeryExtrMthd(0);
            f->SetRequeryExtrParam1(L"18");
            f->SetDefaultValue(L"dflt");
        });
    EXPECT_EQ(Extract(site->FindSiteField(L"TITLE", kSheet)), L"dflt");
    EXPECT_EQ(Extract(site->FindSiteField(L"BODY", kSheet)), L"dflt");
    // A failed fetch is remembered too: two fields ask for the missing page but the server sees
    // one request. Both fields fall back to their default, which again is returned without being
    // stored.
    EXPECT_EQ(Count("/missing"), 1);
    EXPECT_EQ(records.GetValue(L"TITLE"), L"");

    NewRecord();
    COXExtractContext fresh(context);
    // The kept page is dropped from the copy, so the unchanged count at the end means that no
    // request was sent, not that a kept page answered. With the switch off the field keeps the
    // value of its first rule.
    fresh.m_objRequeryHtmls.RemoveAll();
    SetSpiderModParam(L"PAM_SPIDER_HASREQUERYVAL", L"0");
    EXPECT_EQ(COvSpiderHelper::DoExtractRecordField(site.get(), site->FindSiteField(L"A", kSheet), &fresh),
              L"k");
    EXPECT_EQ(Count("/same"), 1);
}

TEST_F(SpiderFieldsServerTest, TranslationNeedsSwitchAndHost) {
    Field(L"AUTHOR", 2, L"Author:</b>", L"<br>");
    // The argument names the field to translate, then the language it is in and the one wanted.
    // The request body checked below shows them as sl and tl.
    ISpiderSiteField* title = Field(L"TITLE", 5, L"8", L"AUTHOR;en;de;");
    EXPECT_EQ(Extract(title), L"");
    NewRecord();
    SetSpiderModParam(L"PAM_SPIDER_HASTRANSLATE", L"1");
    // The switch alone is not enough: SetUp blanked the host, and without one no request is sent.
    EXPECT_EQ(Extract(title), L"");
    EXPECT_EQ(Count("/translate_t"), 0);

    // The host may be given bare, with its port, or as a full address with a scheme and a closing
    // slash. Both must lead to the same request path, without a doubled slash.
    for (const CString& host :
         {CString::FromUtf8(("127.0.0.1:" + std::to_string(m_port)).c_str()), Base() + L"/"}) {
        SCOPED_TRACE(host.ToUtf8());
        NewRecord();
        SetSpiderModParam(L"PAM_SPIDER_TRANSLATEHOST", host);
        EXPECT_EQ(Extract(title), L"Hello world");
        EXPECT_EQ(COvSpiderHelper::DoGetFieldValueByTranslate(site.get(), &context, L"AUTHOR;en;de;"),
                  L"Hello world");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Two hosts, each with one extraction and one direct call, make four requests: a translation
    // is not kept between calls, unlike a second page.
    EXPECT_EQ(m_counts["/translate_t"], 4);
    EXPECT_EQ(m_bodies["/translate_t"], "hl=zh-CN&ie=UTF-8&text=Ann+Lee&sl=en&tl=de&history_state0=");
    EXPECT_EQ(m_referers["/translate_t"], (Base() + L"/translate_t?hl=zh-CN").ToUtf8());
}

// Dates reach the sheet in one form whatever found them: the recogniser wrote "2026-03-09",
// while the page's dates (a field's default, a value code) and a date field's rule wrote "2026-3-1".
TEST_F(SpiderFieldsTest, DatesAreStoredInOneForm) {
    html =
        L"<html><body><h1>T</h1><p>发布时间：2026年3月1日 8:05</p><i>2026-3-5</i><u>2026/3/7</u>"
        L"<s>soon</s></body></html>";
    // Starts empty and is filled row by row. The context has its address, so the rows change what
    // is recognised without setting the pointer again.
    COXObject recognised;
    context.m_pRegValues = &recognised;
    struct Case {
        const char* name;
        int type;
        int method;
        const wchar_t* param1;
        const wchar_t* param2;
        const wchar_t* defaultCode;
        const wchar_t* recognisedDate;
        const wchar_t* expected;
    };
    // The default 12 is a value code and gives the page's first date, but a recognised date goes
    // before it. A field of type 1 rewrites a date it can read and leaves the word soon as it
    // stands; the date column WHEN would have dropped that word with a message. A field of type 0
    // keeps the cut text, even if it looks like a date.
    const Case cases[] = {
        {"the page's first date as the default", 0, 1, L"TEXTPUBDATE", L"", L"12", L"",
         L"2026-03-01 08:05:00"},
        {"the recognised date", 0, 1, L"TEXTPUBDATE", L"", L"12", L"2026-3-9", L"2026-03-09"},
        {"the page's first date as the value", 0, 5, L"12", L"", L"", L"", L"2026-03-01 08:05:00"},
        {"a date field's marks", 1, 2, L"<i>", L"</i>", L"", L"", L"2026-03-05"},
        {"slashes", 1, 2, L"<u>", L"</u>", L"", L"", L"2026-03-07"},
        {"as the page writes it", 1, 2, L"<p>发布时间：", L"</p>", L"", L"", L"2026-03-01 08:05:00"},
        {"no date stays as it is", 1, 2, L"<s>", L"</s>", L"", L"", L"soon"},
        {"a text field's text stays as it is", 0, 2, L"<i>", L"</i>", L"", L"", L"2026-3-5"},
    };
    SetSpiderModParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        NewRecord();
        // Removes the recognised date of the row before, which would otherwise take the place of
        // the page's date in the rows that expect that one.
        recognised.RemoveAll();
        if (*row.recognisedDate)
            recognised.SetAt(L"TEXTPUBDATE", row.recognisedDate);
        ISpiderSiteField* field =
            Field(L"PUBDATE", row.method, row.param1, row.param2, [&](ISpiderSiteField* f) {
                // The type and the default are written on each row, empty ones included, so this
                // reused field needs no separate reset.
                f->SetFieldType(row.type);
                f->SetDefaultValue(row.defaultCode);
            });
        EXPECT_EQ(U(Extract(field)), U(row.expected));
    }
}

// Kept markup is the page's markup as written: its references ("&nbsp;", "&#8217;") and its
// blanks and lines stay, only the tags and attributes not kept go. It was laid out again (a
// line break around every block tag) and lone "&nbsp;" became blanks, unlike the text's road.
TEST_F(SpiderFieldsTest, KeptMarkupIsThePagesMarkupAsWritten) {
    struct Case {
        const char* name;
        const wchar_t* value;
        const wchar_t* tags;  // empty: the default list
        const wchar_t* attributes;
        const wchar_t* expected;
    };
    // With empty lists the defaults apply. From the rows: p, div, img, br and links with an
    // address stay, while section, headings, em and list tags go and leave their text. Of the
    // attributes, align, width, src and href stay, class and id go. Where a removed block would
    // let two texts run together, a br is put between them, or a line break if br is not kept.
    const Case cases[] = {
        {"references as written", L"<p>a&nbsp;b &#8217;c&rsquo; &amp;amp; &lt;b&gt;</p>", L"", L"",
         L"<p>a&nbsp;b &#8217;c&rsquo; &amp;amp; &lt;b&gt;</p>"},
        {"blanks and lines as written", L"<div>\n  <p>One\n two</p>\n  <p>three</p>\n</div>", L"", L"",
         L"<div>\n  <p>One\n two</p>\n  <p>three</p>\n</div>"},
        {"attributes as written", L"<p ALIGN=center class=\"x\">a <img src='p.jpg' id=i width=3>b</p>", L"",
         L"", L"<p ALIGN=center>a <img src='p.jpg' width=3>b</p>"},
        {"tags not kept go with scripts and styles",
         L"<section><h2>T</h2><script>x<y</script>"
         L"<style>p{}</style><p>a<em>b</em></p></section>",
         L"", L"", L"T<p>ab</p>"},
        {"a link without an address kept is no link", L"<p><a name=\"n\">x</a> <a href=\"/y\">y</a></p>", L"",
         L"", L"<p>x <a href=\"/y\">y</a></p>"},
        {"list items without their tags", L"<ul><li>one</li><li>two</li></ul><p>three</p>", L"", L"",
         L"one<br>two<p>three</p>"},
        {"without a kept BR, a line", L"<ul><li>one</li><li>two</li></ul>", L"p", L"", L"one\r\ntwo"},
        {"Chinese, Russian, emoji and right-to-left text",
         L"<p dir=\"rtl\">שלום — مرحبا</p><p>中文 Привет 😀👍🏽</p>", L"p", L"dir",
         L"<p dir=\"rtl\">שלום — مرحبا</p><p>中文 Привет 😀👍🏽</p>"},
        {"comments go", L"<p>a<!-- <p>b</p> -->c</p>", L"", L"", L"<p>ac</p>"},
        {"an empty element's end tag goes", L"<p>a<img src=\"p.jpg\"></img><br></br>b</p>", L"", L"",
         L"<p>a<img src=\"p.jpg\"><br>b</p>"},
        {"a lone < is text", L"<p>1 < 2</p>", L"", L"", L"<p>1 < 2</p>"},
    };
    int index = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new field for each row, K0 onwards, since the lists of tags and attributes would stay
        // on a shared one.
        CString name = L"K";
        name += CString(std::to_wstring(index++).c_str());
        ISpiderSiteField* field = site->AddSiteField(name, 0, kSheet);
        ASSERT_NE(field, nullptr);
        field->SetKeepHtmlTag(1);
        field->SetHtmlTagKeep(row.tags);
        field->SetHtmlAttrKeep(row.attributes);
        CString value = row.value;
        COvSpiderHelper::DoDealWithFieldValue(site.get(), field, value, 1);
        EXPECT_EQ(U(value), U(row.expected));
    }
}

// A lazy picture in kept markup is the picture the browser loads: its placeholder src (a data:
// address, a blank GIF, none) was stored and the address in its data attribute, srcset or
// <picture> source went with the attributes not kept; a <noscript> copy of it stood beside it.
TEST_F(SpiderFieldsTest, KeptMarkupKeepsThePictureTheBrowserLoads) {
    struct Case {
        const char* name;
        const wchar_t* value;
        const wchar_t* expected;
    };
    // Where several sizes are offered the largest is taken: 800w before 320w, and 2x before 1x. A
    // replaced address is written in double quotes and keeps its references, so an escaped
    // ampersand stays escaped. A picture that needs no replacement keeps its own single quotes.
    const Case cases[] = {
        {"a data: placeholder",
         L"<p>a <img src=\"data:image/gif;base64,R0lGOD\" data-src=\"/big.jpg\" alt=\"x\" width=3> b</p>",
         L"<p>a <img src=\"/big.jpg\" alt=\"x\" width=3> b</p>"},
        {"no src at all", L"<p><img data-lazy-src=\"/only.jpg\"></p>", L"<p><img src=\"/only.jpg\"></p>"},
        {"its own srcset", L"<img src=\"/blank.gif\" data-srcset=\"/s.jpg 320w, /l.jpg 800w\">",
         L"<img src=\"/l.jpg\">"},
        {"its picture's source",
         L"<picture><source srcset=\"/a.webp 1x, /b.webp 2x\"><img src=\"/ph.gif\" alt=\"p\"></picture>",
         L"<img src=\"/b.webp\" alt=\"p\">"},
        {"the address as written", L"<img src='/ph.gif' data-original='/a.jpg?w=1&amp;h=2'>",
         L"<img src=\"/a.jpg?w=1&amp;h=2\">"},
        {"the noscript copy goes",
         L"<p><img src=\"/ph.gif\" data-src=\"/a.jpg\"><noscript><img src=\"/a.jpg\"></noscript></p>",
         L"<p><img src=\"/a.jpg\"></p>"},
        {"a loaded picture as written", L"<p><img src='/a.jpg' width=3></p>",
         L"<p><img src='/a.jpg' width=3></p>"},
    };
    int index = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString name = L"L";
        name += CString(std::to_wstring(index++).c_str());
        ISpiderSiteField* field = site->AddSiteField(name, 0, kSheet);
        ASSERT_NE(field, nullptr);
        // Only the keeping of markup is switched on, so the default lists decide the rest. The
        // picture and source tags and the data attributes are not among what is kept, which is why
        // the address has to be moved into src before they go.
        field->SetKeepHtmlTag(1);
        CString value = row.value;
        COvSpiderHelper::DoDealWithFieldValue(site.get(), field, value, 1);
        EXPECT_EQ(U(value), U(row.expected));
    }
}

// A pattern's fault and a Lua script's error in the user's words (the built-in Chinese texts):
// PCRE2's and Lua's English reached the wizard's boxes.
TEST_F(SpiderFieldsTest, FaultsOfPatternsAndScriptsInTheUsersWords) {
    struct PatternCase {
        const wchar_t* pattern;
        const wchar_t* expected;
    };
    // Positions count from 0. The closing bracket in a)b stands at 1, while an unclosed group or
    // set is noticed at the end of the pattern: the first has 11 characters and the third has 3. A
    // valid pattern gives an empty text, so emptiness serves as the sign that nothing is wrong.
    const PatternCase patterns[] = {
        {L"<b>(.*?</b>", L"缺少右括号)(在第11个字符处)"},
        {L"a)b", L"多了一个右括号)(在第1个字符处)"},
        {L"[a-", L"字符集缺少结尾的](在第3个字符处)"},
        {L"*a", L"次数符号前面没有可重复的内容(在第0个字符处)"},
        {L"<b>(.*?)</b>", L""},
    };
    for (const PatternCase& row : patterns) {
        SCOPED_TRACE(CString(row.pattern).ToUtf8());
        EXPECT_EQ(U(COvSpiderHelper::PatternFaultText(row.pattern)), U(row.expected));
    }
    struct ScriptCase {
        const wchar_t* message;
        const wchar_t* expected;
    };
    // The chunk name in front is dropped and the line number kept, as that is what a user can look
    // up. A message of unknown wording, like the last, keeps its own text after the line number.
    // The message about a missing function has no line and is told apart by its wording.
    const ScriptCase scripts[] = {
        {L"[string \"lua_tinker::dobuffer()\"]:2: attempt to call global 'foo' (a nil value)",
         L"第2行:调用了不存在的函数foo"},
        {L"[string \"lua_tinker::dobuffer()\"]:3: attempt to index local 'v' (a nil value)",
         L"第3行:v的值是nil,不能取它的成员"},
        {L"[string \"lua_tinker::dobuffer()\"]:4: 'end' expected (to close 'function' at line 1) near "
         L"'<eof>'",
         L"第4行:缺少end,function(第1行)没有结束(在<eof>附近)"},
        {L"lua_tinker::call() attempt to call global `ParseFieldValue' (not a function)",
         L"脚本中没有函数ParseFieldValue"},
        {L"[string \"lua_tinker::dobuffer()\"]:2: 坏", L"第2行:坏"},
    };
    for (const ScriptCase& row : scripts) {
        SCOPED_TRACE(CString(row.message).ToUtf8());
        EXPECT_EQ(U(COvSpiderHelper::ScriptFaultText(row.message)), U(row.expected));
    }
    // A field's script that fails says so, in those words, to whoever asks next on the thread.
    site->SetNeedScript(1);
    ISpiderSiteField* field = Field(L"AUTHOR", 2, L"Author:</b>", L"<br>");
    // The call to the missing function stands on the second line of the script, which is the line
    // the message below must name.
    field->SetExtractScript(L"function ParseFieldValue(u, v, h)\n  return foo(v)\nend");
    // Clears whatever this thread still holds from earlier work, so that the message read below
    // can come from this extraction alone.
    COvSpiderHelper::TakeFieldScriptFault();
    EXPECT_EQ(U(Extract(field)), "Ann Lee");
    EXPECT_EQ(U(COvSpiderHelper::TakeFieldScriptFault()),
              U(L"字段[AUTHOR]的脚本出错,保留规则提取的值:第2行:调用了不存在的函数foo"));
    // The first call took the message away. A caller who wants both to show it and to log it has
    // to keep the returned text.
    EXPECT_EQ(COvSpiderHelper::TakeFieldScriptFault(), L"");
}

}  // namespace
