// The read page filler and its HTML cleaner: formats kept around values, reference texts, dates,
// paragraphs, the caption, the image map, and hostile or broken values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GridListWorld.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppGuiMod/pages/HtmlReadPresets.h"
#include "OvAppGuiMod/pages/HtmlReadTemplate.h"
#include "OvAppGuiMod/pages/HtmlSanitizer.h"
#include "OvComClient/metadata/IComClientObject.h"

using HtmlReadView::CHtmlReadTemplate;
using HtmlReadView::CHtmlSanitizer;

namespace {

// The tests push values through the HTML cleaner and the page filler and search the result for
// exact pieces of markup. The first ones need only strings; those on the fixture add a database,
// so that field descriptions, writer names and site rules decide how a value is shown. A page is
// set by LoadTemplate and then written field by field or by DisplayReadRecord, while Fill takes
// page and record in one call; GetPage gives the result either way. A filler carries formats, site
// rules and the image map from one record to the next, so some tests take a new one per case and
// others reuse one on purpose.
COXObject Record(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    COXObject record;
    for (auto [name, value] : pairs)
        record.SetAt(name, value);
    return record;
}

TEST(HtmlSanitizerTest, DropsScriptsAndKeepsMarkup) {
    struct Case {
        const char* what;
        const wchar_t* html;
        const wchar_t* expected;
    };
    // Three outcomes are told apart. Script, iframe and svg go together with their content, blink
    // loses only its tags, and a link with a refused address loses the attribute but stays as an
    // element. In the hidden javascript case `&#x61;` is "a" and `&colon;` is ":", so the address
    // must be decoded and its leading blank dropped before its scheme is judged. Attributes that
    // are kept come out in double quotes, whatever they had before.
    const Case cases[] = {
        {"script element with content", L"a<script>document.title='ran'</script>b", L"ab"},
        {"event attribute", L"<img src=x onerror=\"document.title='ran'\">", L"<img src=\"x\">"},
        {"javascript link", L"<a href=\"javascript:alert(1)\">go</a>", L"<a>go</a>"},
        {"javascript hidden by references and blanks", L"<a href=\" jav&#x61;script&colon;alert(1)\">go</a>",
         L"<a>go</a>"},
        {"iframe", L"x<iframe src=\"http://e.org/\">fallback</iframe>y", L"xy"},
        {"svg with onload", L"<svg onload=\"alert(1)\"><circle/></svg>z", L"z"},
        {"form, base, meta, link",
         L"<form><input></form><base href=\"http://e/\"><meta http-equiv=refresh>"
         L"<link rel=stylesheet>t",
         L"t"},
        {"data address other than image", L"<a href=\"data:text/html,<b>x</b>\">d</a>", L"<a>d</a>"},
        {"data image kept", L"<img src=\"data:image/png;base64,AAAA\">",
         L"<img src=\"data:image/png;base64,AAAA\">"},
        {"plain markup kept", L"<p class=a>One <b>two</b> <font color=red>three</font></p>",
         L"<p class=\"a\">One <b>two</b> <font color=\"red\">three</font></p>"},
        {"unknown tag dropped, text kept", L"<blink>on</blink>", L"on"},
        {"lone angle bracket escaped", L"1 < 2", L"1 &lt; 2"},
        {"unclosed tag shown as text", L"<img src=x onerror=alert(1)", L"&lt;img src=x onerror=alert(1)"},
        {"open quote shown as text", L"<a href=\"x>y", L"&lt;a href=&quot;x&gt;y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHtmlSanitizer::Clean(c.html), CString(c.expected)) << c.what;
}

TEST(HtmlSanitizerTest, LargeValuesAndNulBytes) {
    // 1,048,576 characters with a "<" at every thousandth place, 1,049 in all, and no ">"
    // anywhere. None of them can close, so all must come out escaped. Searching to the end of the
    // text from each one would take some 550 million steps.
    std::wstring big(1 << 20, L'x');
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = L'<';
    CString cleaned = CHtmlSanitizer::Clean(CString(big));
    EXPECT_EQ(cleaned.Find(L'<'), -1);
    // The length is given because a string built from the bare literal would end at the first NUL.
    // The 11 characters are "a", a NUL, the eight of `<b>c</b>` and a last NUL; both NULs are
    // dropped and the bold tag after the first is still recognised.
    std::wstring withNul(L"a\0<b>c</b>\0", 11);
    EXPECT_EQ(CHtmlSanitizer::Clean(CString(withNul)), CString(L"a<b>c</b>"));
}

// A field is found by `id` as well as by `name`. TITLE sits two formatting tags deep, which lets
// the tests see whether only the text is replaced or the formatting with it.
const wchar_t* const kTemplate =
    L"<html><head><title>t</title></head><body>"
    L"<div id=\"TITLE\"><b><font color=\"red\">TITLE</font></b></div>"
    L"<span name=\"BODY\">BODY</span><p id=\"NOTE\">NOTE</p></body></html>";

TEST(HtmlReadTemplateTest, FieldsWrittenIntoTheTemplate) {
    struct Case {
        const char* what;
        const wchar_t* field;
        const wchar_t* value;
        BOOL html;
        const wchar_t* expectedPart;
    };
    // The last column says whether the value may hold HTML: with FALSE `a<b` is escaped, with TRUE
    // tags are kept after cleaning. CR LF counts as one break and a lone LF as another, so "one",
    // "two" and "three" are parted by two `<p>`, not three. An empty value is written as `&nbsp;`
    // inside the format, so the element keeps its bold red markup.
    const Case cases[] = {
        {"a value inside the bold red format", L"TITLE", L"News", FALSE,
         L"<div id=\"TITLE\"><b><font color=\"red\">News</font></b></div>"},
        {"an empty value as a bold red space", L"TITLE", L"", FALSE,
         L"<div id=\"TITLE\"><b><font color=\"red\">&nbsp;</font></b></div>"},
        {"text escaped", L"TITLE", L"a<b", FALSE, L"<font color=\"red\">a&lt;b</font>"},
        {"a br tag becomes a paragraph", L"BODY", L"one<br>two", TRUE,
         L"<span name=\"BODY\">one<p>two</span>"},
        {"CR LF in plain text becomes a paragraph", L"BODY", L"one\r\ntwo\nthree", TRUE,
         L"<span name=\"BODY\">one<p>two<p>three</span>"},
        {"script in an HTML value removed", L"NOTE", L"<b>x</b><script>document.title='ran'</script>", TRUE,
         L"<p id=\"NOTE\"><b>x</b></p>"},
    };
    for (const Case& c : cases) {
        // A new filler for each case, so that a value written by an earlier one cannot satisfy the
        // search.
        CHtmlReadTemplate filler;
        filler.LoadTemplate(kTemplate);
        filler.PutHtmlReadField(c.field, c.value, c.html);
        EXPECT_NE(filler.GetPage().Find(c.expectedPart), -1)
            << c.what << ": " << filler.GetPage().ToUtf8().GetString();
    }
}

TEST(HtmlReadTemplateTest, FormatKeptForLaterValuesAndMissingElements) {
    CHtmlReadTemplate filler;
    filler.LoadTemplate(kTemplate);
    COXObject first = Record({{L"TITLE", L"One"}});
    filler.DisplayReadRecord(&first, nullptr);
    // By now the element holds "One" and no longer its own name, so the second value has to find
    // its place inside the bold red markup without that marker.
    COXObject second = Record({{L"TITLE", L"Two"}});
    filler.DisplayReadRecord(&second, nullptr);
    EXPECT_NE(filler.GetPage().Find(L"<b><font color=\"red\">Two</font></b>"), -1);
    CString before = filler.GetPage();
    // A field without an element is reported by the return value alone; the page must stay exactly
    // as it was.
    EXPECT_FALSE(filler.PutHtmlDocumentField(L"MISSING", L"x", FALSE));
    EXPECT_EQ(filler.GetPage(), before);
    EXPECT_FALSE(filler.IsHtmlDocumentHasField(L"MISSING"));
    EXPECT_TRUE(filler.IsHtmlDocumentHasField(L"body"));
    COXObject empty;
    EXPECT_FALSE(filler.DisplayReadRecord(&empty, nullptr));
}

// The article template of the record list world, with a multi-writer field (reference to the
// writer table), a date field and title flags.
class HtmlReadRecordTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        // The inserted rows list twelve values by position, the last two for the columns just
        // added, so the ALTER statements have to run first. TITLEFLAG is 1 for TITLE and WRITERS
        // and 0 for the other two, which decides what the caption shows; FIELDCHNNAME supplies the
        // label.
        Sql(config,
            "ALTER TABLE SYSFIELDDICT ADD COLUMN TITLEFLAG INT;"
            "ALTER TABLE SYSFIELDDICT ADD COLUMN FIELDCHNNAME VARCHAR(50);"
            "UPDATE SYSFIELDDICT SET TITLEFLAG=1, FIELDCHNNAME='Title' WHERE FIELDID=2;"
            "INSERT INTO SYSFIELDDICT VALUES(7,'ARTICLE','WRITERS',0,7,4,20,0,1,'',1,'Writers'),"
            "(8,'ARTICLE','POSTED',1,8,0,0,0,0,'',0,'Posted'),(9,'ARTICLE','STATE2',2,9,1,4,0,0,'',0,'State')"
            ";");
        ASSERT_EQ(Start(), 1);
    }
};

// Status texts of the tests; the rest of the lookup is the real one.
class StatusStandIn : public CHtmlReadTemplate::Lookup {
public:
    bool StatusText(int dictId, const CString& value, COXObject*, CString& text) override {
        // Only dictionary 4, the one STATE2 leads to, has texts here. FALSE tells the caller that
        // there is none and leaves `text` alone.
        if (dictId != 4)
            return false;
        text = value == L"1" ? L"open" : L"closed";
        return true;
    }
};

TEST_F(HtmlReadRecordTest, ReferencesDatesAndCaption) {
    IResObject* res = GetClientObject()->GetResObject(12, 0, nullptr);
    ASSERT_NE(res, nullptr);
    StatusStandIn statuses;
    // Declared after the lookup it points to, so that it goes first.
    CHtmlReadTemplate filler;
    filler.SetLookup(&statuses);
    CString caption;
    filler.SetCaptionSink([&](const CString& text) { caption = text; });
    // The text looked up for a reference or status field goes into the element named after the
    // field with `_T` added, while TITLE and POSTED are written under their own names. The "x" in
    // each element shows when nothing was written.
    const wchar_t* page =
        L"<p id=TITLE>x</p><p id=WRITERS_T>x</p><p id=POSTED>x</p><p id=STATE2_T>x</p><p id=BAD>x</p>";
    struct Case {
        const char* what;
        const wchar_t* field;
        const wchar_t* value;
        const wchar_t* expectedPart;
    };
    // Writer 5 is Bo and 3 is Ann, so "5,3" must give "Bo,Ann": the order is that of the value,
    // not of the ids. The value with "OR" in it fails the check for an id list, so no query is
    // made from it and its element keeps the "x". The date gets its month, day and hour padded to
    // two digits and loses its seconds.
    const Case cases[] = {
        {"type-4 names in the value's order", L"WRITERS", L"5,3", L"<p id=WRITERS_T>Bo,Ann</p>"},
        {"a value that is not an id list is not looked up", L"WRITERS", L"5) OR (1=1",
         L"<p id=WRITERS_T>x</p>"},
        {"date reformatted", L"POSTED", L"2009-3-5 7:05:09", L"<p id=POSTED>2009-03-05 07:05</p>"},
        {"a date that does not parse unchanged", L"POSTED", L"soon", L"<p id=POSTED>soon</p>"},
        {"status text", L"STATE2", L"1", L"<p id=STATE2_T>open</p>"},
    };
    for (const Case& c : cases) {
        COXObject record = Record({{L"TITLE", L"Hello"}, {c.field, c.value}});
        filler.Fill(page, &record, res);
        EXPECT_NE(filler.GetPage().Find(c.expectedPart), -1) << c.what << ": " << Utf8(filler.GetPage());
    }
    // Both fields here carry the title flag. Each gives label, colon and shown text, joined by a
    // semicolon, and WRITERS contributes the names rather than "3,5". The sink holds the caption
    // of this last Fill only, not those of the cases above.
    COXObject record = Record({{L"TITLE", L"Hello"}, {L"WRITERS", L"3,5"}});
    filler.Fill(page, &record, res);
    EXPECT_EQ(caption, CString(L"Title:Hello;Writers:Ann,Bo"));
}

// Site 7's field rules: TITLE gathered as plain text, SECRET kept as page markup.
class SiteRulesStandIn : public CObject, public IFieldMarkupRules {
public:
    bool ReadFieldMarkup(int siteId, int sheetId, std::map<CString, int>& fields) override {
        // Counted before the check, so a read that finds no rules counts as well.
        ++reads;
        if (siteId != 7 || sheetId != 12)
            return false;
        // 0 marks a field stored as plain text, 1 a field stored as markup.
        fields[L"TITLE"] = 0;
        fields[L"SECRET"] = 1;
        return true;
    }
    int reads = 0;
};

// A plain-text value that looked like HTML ("a <b> c", "&amp;") was read as HTML: the view showed
// other text than was stored. A value reads as its field rule stored it; one no rule speaks for
// (no site) is taken for HTML when it holds markup, as stored pages rely on.
TEST_F(HtmlReadRecordTest, ValuesReadAsTheirFieldRuleStoredThem) {
    SiteRulesStandIn rules;
    // Registered before the first Fill, since the filler gets the rules through the application
    // under this name.
    app->RegisterInterface(L"GUID_FIELDMARKUPRULES", &rules);
    IResObject* res = GetClientObject()->GetResObject(12, 0, nullptr);
    ASSERT_NE(res, nullptr);
    const wchar_t* page = L"<p id=TITLE>x</p><div id=SECRET>x</div>";
    struct Case {
        const char* what;
        const wchar_t* site;
        const wchar_t* field;
        const wchar_t* value;
        const wchar_t* expectedPart;
    };
    // Under a plain text rule every markup character is escaped, so the stored `&amp;` becomes
    // `&amp;amp;` and reads on screen as it was stored. The pre-wrap span is added only where HTML
    // would swallow something, such as double blanks or line breaks; "a <b> c" has single blanks
    // and gets none, and a no-break space next to a blank does not count as a run. Line breaks
    // inside `<pre>` stay as they are instead of becoming paragraphs.
    const Case cases[] = {
        {"a tag-like plain text", L"7", L"TITLE", L"a <b> c", L"<p id=TITLE>a &lt;b&gt; c</p>"},
        {"angle brackets of a plain text", L"7", L"TITLE", L"x < y > z", L"<p id=TITLE>x &lt; y &gt; z</p>"},
        {"a reference written in a plain text", L"7", L"TITLE", L"Tom &amp; Jerry",
         L"<p id=TITLE>Tom &amp;amp; Jerry</p>"},
        {"blanks and line breaks of a plain text", L"7", L"TITLE", L"int  main()\n    return  0;",
         L"<p id=TITLE><span style=\"white-space:pre-wrap\">int  main()\n    return  0;</span></p>"},
        {"a plain text with a break tag", L"7", L"TITLE", L"one<br>two", L"<p id=TITLE>one&lt;br&gt;two</p>"},
        {"a no-break space beside a blank", L"7", L"TITLE", L"a\u00A0 b", L"<p id=TITLE>a\u00A0 b</p>"},
        {"the blanks of kept preformatted text", L"7", L"SECRET", L"<pre>  int  x;\n    y</pre>",
         L"<div id=SECRET><pre>  int  x;\n    y</pre></div>"},
        {"kept markup", L"7", L"SECRET", L"<b>bold</b> &lt;tag&gt;",
         L"<div id=SECRET><b>bold</b> &lt;tag&gt;</div>"},
        {"a reference of kept markup", L"7", L"SECRET", L"Tom &amp; Jerry",
         L"<div id=SECRET>Tom &amp; Jerry</div>"},
        {"no site: markup read as before", L"", L"TITLE", L"a <b>c</b>", L"<p id=TITLE>a <b>c</b></p>"},
    };
    for (const Case& c : cases) {
        CHtmlReadTemplate filler;
        // The record itself names its site and sheet, and the rule is chosen by them. The empty
        // site of the last case has no rule, so the tags in the value decide.
        COXObject record = Record({{L"SITEID", c.site}, {L"SHEETID", L"12"}, {c.field, c.value}});
        filler.Fill(page, &record, res);
        EXPECT_NE(filler.GetPage().Find(c.expectedPart), -1) << c.what << ": " << Utf8(filler.GetPage());
    }
}

// Each record shown read and parsed its whole site rule again on the window's thread (a remote
// call in remote mode, an error logged each time for a site that cannot be read). A view reads a
// site's rules once, and again after it is told to forget them (a refresh).
TEST_F(HtmlReadRecordTest, TheViewReadsASitesRulesOnceUntilRefreshed) {
    SiteRulesStandIn rules;
    app->RegisterInterface(L"GUID_FIELDMARKUPRULES", &rules);
    IResObject* res = GetClientObject()->GetResObject(12, 0, nullptr);
    ASSERT_NE(res, nullptr);
    CHtmlReadTemplate filler;
    // Four records, two reads: one for site 7 and one for site 8. Site 8 has no rules, so the
    // failed answer has to be remembered too, or the count would be 3.
    for (const wchar_t* site : {L"7", L"7", L"8", L"8"}) {
        COXObject record = Record({{L"SITEID", site}, {L"SHEETID", L"12"}, {L"TITLE", L"a <b> c"}});
        filler.Fill(L"<p id=TITLE>x</p>", &record, res);
    }
    EXPECT_EQ(rules.reads, 2);
    filler.ForgetFieldMarkup();
    COXObject record = Record({{L"SITEID", L"7"}, {L"SHEETID", L"12"}, {L"TITLE", L"a <b> c"}});
    filler.Fill(L"<p id=TITLE>x</p>", &record, res);
    EXPECT_EQ(rules.reads, 3);
    // The text is still escaped, so the rule was read again and applied, not merely forgotten.
    EXPECT_NE(filler.GetPage().Find(L"a &lt;b&gt; c"), -1) << Utf8(filler.GetPage());
}

TEST_F(HtmlReadRecordTest, ImageMapShowsLocalCopiesThatExist) {
    std::filesystem::create_directories(m_folder.path() / "files");
    std::ofstream(m_folder.path() / "files" / "here.png") << "png";
    COXRecordSet rows;
    auto addRow = [&](const wchar_t* path, const wchar_t* url, const wchar_t* mode, const wchar_t* flag) {
        rows.Add(new COXObject(
            Record({{L"SAVEPATH", path}, {L"FILEURL", url}, {L"SAVEMODE", mode}, {L"DOWNLOADFLAG", flag}})));
    };
    // This row has a backslash in its path and blanks around its address, and it is asked for
    // below with "HTTP" in capitals. All three differences must be evened out for the local copy
    // to be found.
    addRow(L"files\\here.png", L" http://e.org/here.png ", L"1", L"1");
    // The file does not exist, so the page keeps the web address.
    addRow(L"files/gone.png", L"http://e.org/gone.png", L"1", L"1");
    // Here the file does exist, but the download flag is 0 and the row is not used.
    addRow(L"files/here.png", L"http://e.org/later.png", L"1", L"0");
    // A row stored before addresses were decoded holds "&amp;" where the page has "&".
    addRow(L"files/here.png", L"http://e.org/pic.php?a=1&amp;b=2", L"0", L"1");
    CHtmlReadTemplate filler;
    filler.LoadImageURLMap(&rows);
    CString here = filler.GetHtmlImageRealURL(L"HTTP://e.org/here.png");
    EXPECT_NE(here.Find(L"here.png"), -1);
    EXPECT_EQ(here.Find(L"http:"), -1) << Utf8(here);
    EXPECT_EQ(filler.GetHtmlImageRealURL(L"http://e.org/gone.png"), CString(L"http://e.org/gone.png"));
    EXPECT_EQ(filler.GetHtmlImageRealURL(L"http://e.org/later.png"), CString(L"http://e.org/later.png"));
    EXPECT_EQ(filler.GetHtmlImageRealURL(L"https://other.org/a.png"), CString(L"https://other.org/a.png"));
    // Both spellings have to lead to the same file: the stored address and the one asked for are
    // compared in decoded form.
    for (const wchar_t* address : {L"http://e.org/pic.php?a=1&b=2", L"http://e.org/pic.php?a=1&amp;b=2"})
        EXPECT_NE(filler.GetHtmlImageRealURL(address).Find(L"files/here.png"), -1) << Utf8(address);
    filler.LoadTemplate(L"<div id=BODY></div>");
    // The same map now works on a whole value. Both pictures lose their web address, the second
    // through its `&amp;` spelling, while the mailto link is in no row and stays.
    filler.PutHtmlReadField(L"BODY",
                            L"<img src=\"http://e.org/here.png\"><a href=\"mailto:a@b\">m</a>"
                            L"<img src=\"http://e.org/pic.php?a=1&amp;b=2\">",
                            TRUE);
    EXPECT_EQ(filler.GetPage().Find(L"http://e.org/here.png"), -1) << Utf8(filler.GetPage());
    EXPECT_EQ(filler.GetPage().Find(L"pic.php"), -1) << Utf8(filler.GetPage());
    EXPECT_NE(filler.GetPage().Find(L"href=\"mailto:a@b\""), -1);
}

TEST_F(HtmlReadRecordTest, FailedImageQueryAnswersAnError) {
    CHtmlReadTemplate filler;
    // The failure comes back as the text of the answer, naming the table, so a caller can tell it
    // from a load that worked.
    CString answer = filler.CallLoadHtmlImageURLMap(ContextOf(
        0, {{L"PAM_FIXHTMLIMAGESQL", L"SELECT * FROM NOSUCHTABLE"}, {L"PAM_FIXIMAGESQLEXEPOS", L"1"}}));
    EXPECT_NE(answer.Find(L"NOSUCHTABLE"), -1) << Utf8(answer);
}

}  // namespace

namespace {

TEST_F(HtmlReadRecordTest, PresetValuesFromBoundQueries) {
    // Shared by all cases, which therefore depend on their order: the third stores the WHO that
    // the fourth uses in its query, and the last finds the SITE of the first.
    COXObject presets;
    COXObject record = Record({{L"WID", L"5"}});
    struct Case {
        const char* what;
        int method;
        const wchar_t* presetsXml;
        const wchar_t* sql;
        int added;
        const wchar_t* key;
        const wchar_t* expected;
    };
    // Method 0 takes the elements of the XML, method 1 the columns of a query, and method 2 adds
    // nothing. In the fourth case WHO is bound as a value, so it is compared as one odd name and
    // no row matches. Pasted into the text it would read `WNAME='x' OR '1'='1'` and match every
    // writer.
    const Case cases[] = {
        {"key elements", 0, L"<SITE>news</SITE>", L"", 1, L"SITE", L"news"},
        {"a record value bound", 1, L"", L"SELECT WNAME FROM WRITER WHERE WID=@WID@", 1, L"WNAME", L"Bo"},
        {"a quote in a preset stays a value", 0, L"<WHO>x' OR '1'='1</WHO>", L"", 1, L"WHO", L"x' OR '1'='1"},
        {"the hostile preset finds nothing", 1, L"", L"SELECT WNAME AS HIT FROM WRITER WHERE WNAME='@WHO@'",
         0, L"HIT", L""},
        {"another method changes nothing", 2, L"<SITE>other</SITE>", L"", 0, L"SITE", L"news"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlReadView::AddContextPresetValues(c.method, c.presetsXml, c.sql, 1, &record, presets),
                  c.added)
            << c.what;
        EXPECT_EQ(presets.GetValue(c.key), CString(c.expected)) << c.what;
    }
}

}  // namespace
