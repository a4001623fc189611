// The Word report: the builder with a converter that keeps the HTML it is given, LibreOffice as
// the real converter, and the action's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "DatXchWorld.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OvDatXchMod/HtmlToDocx.h"
#include "OvDatXchMod/SofficeConverter.h"
#include "OvDatXchMod/WordReportBuilder.h"
#include "SofficeRunner.h"
#include "TestPictures.h"
#include "common/AppLogCapture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Keeps the HTML it converts and the files of its folder; writes a small document, or fails.
class RecordingConverter : public MSWORDREPORT::IDocConverter {
public:
    int Convert(const CString& htmlPath, const CString& outputPath, CString& error) override {
        fs::path html(htmlPath.ToUtf8().GetString());
        htmls.push_back(ReadText(html));
        folders.push_back(html.parent_path());
        for (const auto& entry : fs::recursive_directory_iterator(html.parent_path()))
            files.push_back(fs::relative(entry.path(), html.parent_path()).string());
        if (fail) {
            error = L"boom";
            return 0;
        }
        WriteText(fs::path(outputPath.ToUtf8().GetString()), "document");
        return 1;
    }
    bool fail = false;
    std::vector<std::string> htmls;
    std::vector<fs::path> folders;
    std::vector<std::string> files;
};

const char kTemplate[] =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=gb2312\"><title>@@TITLE@@</title>"
    "</head><body><h1>@@TITLE@@ @@NAME@@</h1><img src=\"tpl.files/a.png\">"
    "<REPORTDETAIL><p>[@@NAME@@|@@WHENAT@@|@@STATUS@@|@@OWNERID@@|@@TAGS@@|@@MISSING@@|@@TITLE@@]</p></"
    "REPORTDETAIL>"
    "<p>footer @@REPORTPRINTDATE@@ @@REPORTPRINTTIME@@</p></body></html>";

}  // namespace

class WordReportTest : public DatXchWorld {
protected:
    void SetUp() override {
        DatXchWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE NOTES (ID INT PRIMARY KEY, NAME VARCHAR(50), WHENAT VARCHAR(30), STATUS INT, "
            L"OWNERID INT, "
            L"TAGS VARCHAR(50), TAGRES INT)");
        metadata.AddTemplate(
            TemplateRow(72, L"RES_NOTES", L"笔记", L"NOTES"), DictRow(L"NOTES", L"ID", L"NAME"),
            {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"NAME", 0, 50),
             Field(3, L"WHENAT", 1, 0), Field(4, L"STATUS", 2, 0, {{L"RefType", L"1"}, {L"RefID", L"5"}}),
             Field(5, L"OWNERID", 2, 0, {{L"RefType", L"2"}, {L"RefID", L"71"}, {L"RefSQLExePos", L"1"}}),
             Field(6, L"TAGS", 0, 50, {{L"RefType", L"3"}, {L"RefID", L"7"}}), Field(7, L"TAGRES", 2, 0)});
        Exec(L"INSERT INTO OWNERS VALUES (1, 'O''Neil')");
        Exec(L"INSERT INTO OWNERS VALUES (2, '李四')");
        WriteText(m_folder.path() / "tpl.htm", kTemplate);
        WriteText(m_folder.path() / "tpl.files" / "a.png", "png");
    }
    CString Template() const { return CString::FromUtf8((m_folder.path() / "tpl.htm").string()); }
    // A sheet of gathered articles (template 74) and the attachment rows of the records database.
    void MakeArticlesWithAttachments() {
        Exec(L"CREATE TABLE ARTICLES (ID INT PRIMARY KEY, TITLE VARCHAR(50), BODY TEXT)");
        Exec(
            L"CREATE TABLE SYSATTACHMENT (ATTID INT, SHEETID INT, RECORDID INT, FILEURL VARCHAR(500), "
            L"SAVEPATH VARCHAR(500), SAVEMODE INT, DOWNLOADFLAG INT)");
        metadata.AddTemplate(TemplateRow(74, L"RES_ARTICLES", L"文章", L"ARTICLES"),
                             DictRow(L"ARTICLES", L"ID", L"TITLE"),
                             {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 50),
                              Field(3, L"BODY", 4, 0)});
    }
    // The HTML of a report of the records through the recording converter.
    std::string Report(std::vector<COXObject> records, const wchar_t* htmlFields = L"",
                       const wchar_t* fileFields = L"") {
        MSWORDREPORT::CWordReportBuilder builder;
        builder.SetConverter(&converter);
        COXObject context;
        context.SetAt(L"TITLE", L"T&T");
        context.SetAt(L"NAME", L"context-name");
        builder.Init(72, 0, &context);
        builder.SetFieldKinds(htmlFields, fileFields);
        CString error;
        EXPECT_EQ(builder.OpenTemplate(Template(), Out("out.doc"), &error), 1) << Utf8(error);
        for (COXObject& record : records)
            builder.AddRecord(&record);
        EXPECT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
        return converter.htmls.empty() ? std::string() : converter.htmls.back();
    }
    // The detail line of the first record.
    static std::string Detail(const std::string& html) {
        auto start = html.find("<p>[");
        auto end = html.find("]</p>", start);
        return start == std::string::npos || end == std::string::npos
                   ? html
                   : html.substr(start + 4, end - start - 4);
    }

    RecordingConverter converter;
};

TEST_P(WordReportTest, TemplateErrorsNameThePath) {
    struct Case {
        const char* name;
        const char* text;
        const wchar_t* message;
    } cases[] = {
        {"no file", nullptr, L"打开报表模板文件:%s失败"},
        {"no open mark", "<html>x</html>", L"报表模板文件:%s格式不正确,未定义报表页头"},
        {"no close mark", "<html><REPORTDETAIL>x</html>", L"报表模板文件:%s格式不正确,未定义报表页脚"},
        {"empty detail", "<html><REPORTDETAIL></REPORTDETAIL></html>",
         L"报表模板文件:%s格式不正确:未定义明细模板"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::path path = m_folder.path() / (std::string(row.name) + ".htm");
        if (row.text)
            WriteText(path, row.text);
        CString given = CString::FromUtf8(path.string());
        MSWORDREPORT::CWordReportBuilder builder;
        CString error;
        EXPECT_EQ(builder.OpenTemplate(given, Out("x.doc"), &error), 0);
        CString expected;
        expected.Format(row.message, given.GetString());
        EXPECT_EQ(error, expected);
    }
    EXPECT_FALSE(fs::exists(OutPath("x.doc")));
}

TEST_P(WordReportTest, ValuesAreFormattedAndLookedUp) {
    COXObject record = Row({{L"name", L"n1"},
                            {L"WHENAT", L"2024-03-05 07:08:09"},
                            {L"STATUS", L"2"},
                            {L"OWNERID", L"1"},
                            {L"TAGS", L"1,2,9"},
                            {L"TAGRES", L"71"}});
    COXObject given = Row({{L"NAME", L"n2"},
                           {L"WHENAT", L"soon"},
                           {L"STATUS", L"2"},
                           {L"STATUS_T", L"given"},
                           {L"OWNERID", L"1 OR 1=1"},
                           {L"TAGS", L"x"},
                           {L"TAGRES", L"71"}});
    std::string html = Report({record, given});
    EXPECT_EQ(Detail(html), "n1|2024-03-05 07:08|closed|O&#39;Neil|O&#39;Neil,李四||T&amp;T");
    auto second = html.substr(html.find("]</p>") + 5);
    EXPECT_EQ(Detail(second), "n2|soon|given||x||T&amp;T");
    // Header and footer come from the report values only, filled once.
    EXPECT_NE(html.find("<h1>T&amp;T context-name</h1>"), std::string::npos);
}

TEST_P(WordReportTest, EscapingByKind) {
    struct Case {
        const char* name;
        const wchar_t* htmlFields;
        const wchar_t* fileFields;
        const wchar_t* value;
        std::string expected;
    } cases[] = {
        {"plain", L"", L"", L"<a&'\"b>\r\nc", "&lt;a&amp;&#39;&quot;b&gt;<p>c"},
        {"file", L"", L"NAME", L"<a&b>", "<a&b>"},
        {"html without markup", L"NAME", L"", L"a<3 & b\r\nc\nd\re", "a&lt;3 &amp; b<p>c<p>d<p>e"},
        // Words in angle brackets are no markup: a text body's "vector<int>" was dropped as a tag
        // and its lines ran together into one paragraph.
        {"html with tag-like words only", L"NAME", L"", L"vector<int> v;\r\nnext <x> line",
         "vector&lt;int&gt; v;<p>next &lt;x&gt; line"},
        {"plain keeps lone LF", L"", L"", L"c\nd", "c\nd"},
        // An empty line was an empty paragraph, which the converters leave out.
        {"plain keeps empty lines", L"", L"", L"a\r\n\r\n\r\nb", "a<p>&nbsp;<p>&nbsp;<p>b"},
        {"html without markup keeps empty lines", L"NAME", L"", L"a\n\nb", "a<p>&nbsp;<p>b"},
        // Line breaks that end a value showed an empty line and an empty paragraph.
        {"plain ends without its line breaks", L"", L"", L"a\r\n\r\n", "a"},
        {"html without markup ends without its line breaks", L"NAME", L"", L"a\n\r\n\r", "a"},
        // A run of blanks and a line's indent were folded into one blank and none by the
        // converter, as HTML's white space.
        {"plain keeps runs of blanks", L"", L"", L"a   b\r\n  c", "a &nbsp;&nbsp;b<p>&nbsp;&nbsp;c"},
        {"html without markup keeps runs of blanks", L"NAME", L"", L"a  b\n\tc", "a &nbsp;b<p>&#9;c"},
        // LibreOffice wrote U+FFFE as the text "_xfffe_" and dropped or changed the controls.
        {"plain without what XML cannot hold", L"", L"",
         L"a\x01"
         L"b\x0b"
         L"c\uFFFE\U0001F600\td",
         "abc\U0001F600&#9;d"},
        {"file without what XML cannot hold", L"", L"NAME",
         L"a\x1f"
         L"b\uFFFF",
         "ab"},
        {"html without what XML cannot hold", L"NAME", L"",
         L"<b>a\x01"
         L"b</b>",
         "<b>ab</b>"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Detail(Report({Row({{L"NAME", row.value}})}, row.htmlFields, row.fileFields))
                      .substr(0, row.expected.size()),
                  row.expected);
    }
    std::string cleaned = Detail(Report({Row({{L"NAME", L"<b onclick=\"x()\">bold</b><br>next"}})}, L"NAME"));
    EXPECT_NE(cleaned.find("bold"), std::string::npos);
    EXPECT_NE(cleaned.find("next"), std::string::npos);
    EXPECT_EQ(cleaned.find("<br"), std::string::npos);
}

namespace {

// Site 7 gathered NAME as plain text, site 8 kept it as page markup.
class ReportSiteRules : public CObject, public IFieldMarkupRules {
public:
    bool ReadFieldMarkup(int siteId, int, std::map<CString, int>& fields) override {
        if (siteId != 7 && siteId != 8)
            return false;
        fields[L"NAME"] = siteId == 8 ? 1 : 0;
        return true;
    }
};

}  // namespace

// An HTML field's plain text that looked like markup ("a <b>c</b> &amp; d") lost its tags and had
// its reference read; kept markup without a tag had its reference shown as written. A value is
// written as its field rule stored it.
TEST_P(WordReportTest, HtmlFieldsTakeValuesAsTheirFieldRuleStoredThem) {
    ReportSiteRules rules;
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", &rules);
    struct Case {
        const char* name;
        const wchar_t* site;
        const wchar_t* value;
        std::string expected;
    } cases[] = {
        {"plain text of tag-like words", L"7", L"a <b>c</b> &amp; d", "a &lt;b&gt;c&lt;/b&gt; &amp;amp; d"},
        {"kept markup of a reference", L"8", L"Tom &amp; Jerry", "Tom &amp; Jerry"},
        {"no site: markup found as before", L"", L"<b>c</b>", "<b>c</b>"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Detail(Report({Row({{L"SITEID", row.site}, {L"NAME", row.value}})}, L"NAME"))
                      .substr(0, row.expected.size()),
                  row.expected);
    }
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", nullptr);
}

// Which breaks of an HTML field's markup start an empty line: one with another break after it
// and something after the run.
TEST_P(WordReportTest, EmptyLinesOfMarkupAreThoseBetweenBreaks) {
    struct Case {
        const char* name;
        const wchar_t* value;
        size_t emptyLines;
    } cases[] = {
        {"two breaks", L"<b>a</b><br><br>b", 1},
        {"three breaks with white space and a slash", L"<b>a</b><br />\r\n<BR>\t<br/>b", 2},
        {"one break", L"<b>a</b><br>b", 0},
        {"breaks that end the value", L"<b>a</b><br><br> \r\n", 0},
        {"a tag named br-something", L"<b>a</b><brx><br>b", 0},
        {"text between", L"<b>a</b><br>x<br>b", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string detail = Detail(Report({Row({{L"NAME", row.value}})}, L"NAME"));
        size_t found = 0;
        for (size_t at = detail.find("&nbsp;"); at != std::string::npos; at = detail.find("&nbsp;", at + 1))
            ++found;
        EXPECT_EQ(found, row.emptyLines) << detail;
    }
}

// The text of a Word document's body: a line per paragraph, a line break as a line end.
std::string DocumentText(const std::string& document) {
    std::string text;
    for (size_t p = 0; p < document.size();) {
        if (document[p] != '<') {
            text += document[p++];
            continue;
        }
        const size_t close = document.find('>', p);
        if (close == std::string::npos)
            break;
        const std::string tag = document.substr(p, close + 1 - p);
        if (tag == "</w:p>" || tag == "<w:br/>")
            text += '\n';
        p = close + 1;
    }
    return text;
}

// Kept markup's "<br><br>" became an empty paragraph, which both converters leave out: the Word
// document showed the lines around it with no empty line between them.
TEST_P(WordReportTest, KeptMarkupsEmptyLinesShowInTheDocument) {
    ReportSiteRules rules;
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", &rules);
    struct Case {
        const char* name;
        bool libreOffice;
    } cases[] = {{"kept.docx", true}, {"kept.doc", true}, {"own.docx", false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CString nowhere = CString::FromUtf8((m_folder.path() / "nowhere" / "soffice").string());
        SetSysParam(L"SOFFICEPATH", row.libreOffice ? L"" : nowhere.GetString());
        MSWORDREPORT::CWordReportBuilder builder;
        builder.Init(72, 0, nullptr);
        builder.SetFieldKinds(L"NAME", L"");
        CString error;
        ASSERT_EQ(builder.OpenTemplate(Template(), Out(row.name), &error), 1) << Utf8(error);
        COXObject record = Row({{L"SITEID", L"8"}, {L"NAME", L"一<br><br>二<BR>三<br>\r\n<br>四"}});
        builder.AddRecord(&record);
        ASSERT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
        std::string text;
        if (row.libreOffice) {
            const fs::path txtDir = m_folder.path() / (std::string(row.name) + "-txt");
            ASSERT_TRUE(SofficeConvert(OutPath(row.name), "txt:Text (encoded):UTF8", txtDir,
                                       m_folder.path() / "profile"));
            text = ReadText(txtDir / (fs::path(row.name).stem().string() + ".txt"));
        } else {
            CZipReader package;
            ASSERT_TRUE(package.Open(Out(row.name)));
            std::string document;
            ASSERT_TRUE(package.ReadEntry("word/document.xml", document));
            text = DocumentText(document);
        }
        // A blank that ends a line is the markup's white space, not the value's.
        for (size_t blank; (blank = text.find(" \n")) != std::string::npos;)
            text.erase(blank, 1);
        // The empty line holds a no-break space.
        EXPECT_NE(text.find("[一\n\u00a0\n二\n三\n\u00a0\n四"), std::string::npos) << text;
    }
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", nullptr);
}

TEST_P(WordReportTest, ReportsUseFoldersOfTheirOwn) {
    std::string html = Report({Row({{L"NAME", L"a😀"}})});
    // The header's charset is UTF-8 and a character outside GBK survives.
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(html.find("gb2312"), std::string::npos);
    EXPECT_NE(html.find("a😀"), std::string::npos);
    EXPECT_NE(html.find("src=\"out.files/a.png\""), std::string::npos);
    EXPECT_NE(std::find(converter.files.begin(), converter.files.end(), "out.files/a.png"),
              converter.files.end());
    EXPECT_FALSE(fs::exists(converter.folders.back()));

    // Two reports of one title at once, one finished and one abandoned.
    MSWORDREPORT::CWordReportBuilder first, second;
    first.SetConverter(&converter);
    CString error;
    ASSERT_EQ(first.OpenTemplate(Template(), Out("same.doc"), &error), 1);
    ASSERT_EQ(second.OpenTemplate(Template(), Out("same.doc"), &error), 1);
    EXPECT_NE(first.GetReportFolder(), second.GetReportFolder());
    fs::path abandoned = second.GetReportFolder();
    COXObject one = Row({{L"NAME", L"first"}}), two = Row({{L"NAME", L"second"}});
    first.AddRecord(&one);
    second.AddRecord(&two);
    second.Abandon();
    ASSERT_EQ(first.Finish(), 1);
    EXPECT_NE(converter.htmls.back().find("[first|"), std::string::npos);
    EXPECT_EQ(converter.htmls.back().find("second"), std::string::npos);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::is_empty(m_folder.path() / "apptmp"));
}

TEST_P(WordReportTest, LibreOfficeWritesWordDocuments) {
    for (const char* name : {"real.docx", "real.doc"}) {
        SCOPED_TRACE(name);
        MSWORDREPORT::CWordReportBuilder builder;
        builder.Init(72, 0, nullptr);
        CString error;
        ASSERT_EQ(builder.OpenTemplate(Template(), Out(name), &error), 1);
        // LibreOffice's HTML reader drops a character beyond U+FFFF whose low 16 bits are below
        // 0x20 (𠀀 U+20000, 𠀋 U+2000B); 𠮷 and 😀 it keeps.
        COXObject record = Row({{L"NAME", L"记录甲 it's \"A&B\" 𠀀𠀋𠮷😀\U0001001F"}, {L"OWNERID", L"2"}});
        builder.AddRecord(&record);
        ASSERT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
        fs::path txtDir = m_folder.path() / (std::string(name) + "-txt");
        ASSERT_TRUE(
            SofficeConvert(OutPath(name), "txt:Text (encoded):UTF8", txtDir, m_folder.path() / "profile"));
        std::string text = ReadText(txtDir / (fs::path(name).stem().string() + ".txt"));
        // Escaped values read back as the record holds them.
        EXPECT_NE(text.find("记录甲 it's \"A&B\" 𠀀𠀋𠮷😀\U0001001F"), std::string::npos) << text;
        EXPECT_NE(text.find("李四"), std::string::npos);
    }
    // Without the program the conversion fails with its reason and leaves no file.
    SetSysParam(L"SOFFICEPATH", CString::FromUtf8((m_folder.path() / "nowhere" / "soffice").string()));
    MSWORDREPORT::CWordReportBuilder builder;
    CString error;
    ASSERT_EQ(builder.OpenTemplate(Template(), Out("none.pdf"), &error), 1);
    EXPECT_EQ(builder.Finish(), 0);
    EXPECT_NE(builder.GetErrorText().Find(L"soffice"), -1);
    EXPECT_FALSE(fs::exists(OutPath("none.pdf")));
}

// LibreOffice only linked the pictures of the report, and the report's folder is removed after
// the conversion, so a Word document showed none of the template's pictures.
TEST_P(WordReportTest, LibreOfficeTakesTheTemplatePicturesIn) {
    WriteText(m_folder.path() / "tpl.files" / "a.png", kPng);
    MSWORDREPORT::CWordReportBuilder builder;
    builder.Init(72, 0, nullptr);
    CString error;
    ASSERT_EQ(builder.OpenTemplate(Template(), Out("pictures.docx"), &error), 1);
    COXObject record = Row({{L"NAME", L"记录甲"}});
    builder.AddRecord(&record);
    ASSERT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
    CZipReader package;
    std::string rels, picture;
    ASSERT_TRUE(package.Open(Out("pictures.docx")));
    ASSERT_TRUE(package.ReadEntry("word/_rels/document.xml.rels", rels));
    EXPECT_NE(rels.find("relationships/image\" Target=\"media/"), std::string::npos) << rels;
    EXPECT_EQ(rels.find("External"), std::string::npos) << rels;
    EXPECT_TRUE(package.ReadEntry("word/media/image1.png", picture));
    EXPECT_TRUE(fs::is_empty(m_folder.path() / "apptmp"));
}

TEST_P(WordReportTest, WithoutLibreOfficeTheOwnWriterServes) {
    SetSysParam(L"SOFFICEPATH", CString::FromUtf8((m_folder.path() / "nowhere" / "soffice").string()));
    for (const char* name : {"own.docx", "own.doc", "own.report"}) {
        SCOPED_TRACE(name);
        AppLogCapture log;
        MSWORDREPORT::CWordReportBuilder builder;
        builder.Init(72, 0, nullptr);
        CString error;
        ASSERT_EQ(builder.OpenTemplate(Template(), Out(name), &error), 1);
        COXObject record = Row({{L"NAME", L"记录甲"}, {L"OWNERID", L"2"}});
        builder.AddRecord(&record);
        ASSERT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
        CZipReader package;
        std::string document;
        ASSERT_TRUE(package.Open(Out(name)));
        ASSERT_TRUE(package.ReadEntry("word/document.xml", document));
        EXPECT_NE(document.find("[记录甲|"), std::string::npos) << document;
        EXPECT_NE(document.find("李四"), std::string::npos);
        // Only the ".doc" name says that its content is a .docx package.
        size_t warnings = 0;
        for (const std::string& line : log.Lines())
            warnings +=
                line.find("WARN") != std::string::npos && line.find(".docx format") != std::string::npos;
        EXPECT_EQ(warnings, std::string(name) == "own.doc" ? 1u : 0u);
    }
    EXPECT_TRUE(fs::is_empty(m_folder.path() / "apptmp"));
}

TEST_P(WordReportTest, ActionAnswers) {
    Exec(L"INSERT INTO NOTES VALUES (1, 'first', '', 1, 1, '', 0)");
    Exec(L"INSERT INTO NOTES VALUES (2, 'second', '', 2, 2, '', 0)");
    exchange->SetDocConverter(&converter);
    struct Case {
        const char* name;
        Params params;
        CString error;  // the error text of the answer; empty: no error
        bool document;  // a document at the output path
        std::vector<std::string> present, absent;
    } cases[] = {
        {"save cancelled", {{L"PAM_OUTPUTFILEMETHOD", L"1"}}, L"", false, {}, {}},
        {"no path", {{L"PAM_OUTPUTFILEPATH", L""}}, L"未指定报表输出文件路径", false, {}, {}},
        {"method 0 without SQL", {{L"PAM_LOADRECORDMETHOD", L"0"}}, L"未指定记录查询语句", false, {}, {}},
        {"method 2 failing",
         {{L"PAM_LOADRECORDMETHOD", L"2"}, {L"PAM_REPORTRESINSSQL", L"SELECT nonsense FROM nowhere"}},
         L"*",
         false,
         {},
         {}},
        {"method 3", {{L"PAM_LOADRECORDMETHOD", L"3"}}, L"", true, {"footer"}, {"[first"}},
        {"method 2 without rows",
         {{L"PAM_LOADRECORDMETHOD", L"2"},
          {L"PAM_REPORTRESINSSQL", L"SELECT ID AS PAM_RESINSTID FROM NOTES WHERE ID > 5"}},
         L"",
         true,
         {"footer"},
         {"[first"}},
        {"method 0",
         {{L"PAM_LOADRECORDMETHOD", L"0"}, {L"PAM_REPORTSQLQUERY", L"SELECT * FROM NOTES ORDER BY ID"}},
         L"",
         true,
         {"[first|", "[second|", "footer 2012-03-02 14:03:07"},
         {}},
        {"method 1 by table",
         {{L"PAM_LOADRECORDMETHOD", L"1"}, {L"PAM_REPORTRESINSIDS", L"2"}},
         L"",
         true,
         {"[second|"},
         {"[first|"}},
        {"method 1 with ids of no record",
         {{L"PAM_LOADRECORDMETHOD", L"1"}, {L"PAM_REPORTRESINSIDS", L"9,@SELECTEDINSTIDS@"}},
         L"",
         true,
         {"footer"},
         {"[|"}},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(OutPath("action.doc"));
        Params params{{L"PAM_WORDTEMPLPATH", Template()},
                      {L"PAM_REPORTRESID", L"72"},
                      {L"PAM_REPORTCONTEXT", L"<TITLE>report</TITLE>"},
                      {L"PAM_OUTPUTFILEPATH", Out("action.doc")},
                      {L"PAM_LOADRECORDMETHOD", L"1"}};
        params.insert(params.end(), row.params.begin(), row.params.end());
        size_t before = converter.htmls.size();
        CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport", Context(params));
        if (row.name == std::string("save cancelled")) {
            EXPECT_NE(answer.Find(L"PAM_RESULT"), -1) << Utf8(answer);
        } else if (row.error == L"*") {
            EXPECT_FALSE(ErrorText(answer).IsEmpty()) << Utf8(answer);
        } else {
            EXPECT_EQ(ErrorText(answer), row.error) << Utf8(answer);
        }
        EXPECT_EQ(fs::exists(OutPath("action.doc")), row.document);
        if (row.document) {
            ASSERT_EQ(converter.htmls.size(), before + 1);
            for (const std::string& part : row.present)
                EXPECT_NE(converter.htmls.back().find(part), std::string::npos) << part << "\n"
                                                                                << converter.htmls.back();
            for (const std::string& part : row.absent)
                EXPECT_EQ(converter.htmls.back().find(part), std::string::npos) << part;
        }
    }
    EXPECT_EQ(ui.Opened().size(), 5u);

    // A failing converter: the error answer, nothing opened.
    converter.fail = true;
    fs::remove(OutPath("action.doc"));
    CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                         Context({{L"PAM_WORDTEMPLPATH", Template()},
                                                  {L"PAM_OUTPUTFILEPATH", Out("action.doc")},
                                                  {L"PAM_LOADRECORDMETHOD", L"3"}}));
    EXPECT_EQ(ErrorText(answer), L"生成Word文档失败:boom");
    EXPECT_EQ(ui.Opened().size(), 5u);
    exchange->SetDocConverter(nullptr);
}

TEST_P(WordReportTest, TheEndSaysWhereTheDocumentWent) {
    // The export ended without a word: where the document went was not said, as the Excel
    // export says it.
    Exec(L"INSERT INTO NOTES VALUES (1, 'first', '', 1, 1, '', 0)");
    Exec(L"INSERT INTO NOTES VALUES (2, 'second', '', 2, 2, '', 0)");
    exchange->SetDocConverter(&converter);
    host.savePath = Out("chosen.docx");
    const struct {
        const char* name;
        Params params;
        CString said;
    } cases[] = {
        {"path of the act",
         {{L"PAM_OUTPUTFILEPATH", Out("given.doc")}, {L"PAM_REPORTRESINSIDS", L"1,2,9"}},
         L"已导出2条记录到Word文档:" + Out("given.doc")},
        {"path chosen", {{L"PAM_OUTPUTFILEMETHOD", L"1"}}, L"已导出1条记录到Word文档:" + Out("chosen.docx")},
    };
    for (const auto& row : cases) {
        Params params{{L"PAM_WORDTEMPLPATH", Template()},
                      {L"PAM_REPORTRESID", L"72"},
                      {L"PAM_LOADRECORDMETHOD", L"1"},
                      {L"PAM_REPORTRESINSIDS", L"2"}};
        params.insert(params.end(), row.params.begin(), row.params.end());
        const size_t boxes = host.Boxes().size();
        EXPECT_EQ(exchange->ActInvoke(L"CallExportRecordsToWordReport", Context(params)), L"") << row.name;
        ASSERT_EQ(host.Boxes().size(), boxes + 1) << row.name;
        EXPECT_EQ(host.Boxes().back().text, row.said) << row.name;
        EXPECT_EQ(host.Boxes().back().caption, L"导出到 Word") << row.name;
    }
    // A document that was not made is not told of as made.
    converter.fail = true;
    const size_t boxes = host.Boxes().size();
    EXPECT_EQ(ErrorText(exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                            Context({{L"PAM_WORDTEMPLPATH", Template()},
                                                     {L"PAM_OUTPUTFILEPATH", Out("failed.doc")},
                                                     {L"PAM_LOADRECORDMETHOD", L"3"}}))),
              L"生成Word文档失败:boom");
    EXPECT_EQ(host.Boxes().size(), boxes);
    exchange->SetDocConverter(nullptr);
}

TEST_P(WordReportTest, AnActWithoutATemplateReportsEveryField) {
    Exec(L"INSERT INTO NOTES VALUES (1, 'first <one>', '', 1, 1, '', 0)");
    Exec(L"INSERT INTO NOTES VALUES (2, 'second\nline', '', 2, 2, '', 0)");
    exchange->SetDocConverter(&converter);
    CString answer =
        exchange->ActInvoke(L"CallExportRecordsToWordReport",
                            Context({{L"PAM_REPORTRESID", L"72"},
                                     {L"PAM_OUTPUTFILEPATH", Out("fields.doc")},
                                     {L"PAM_LOADRECORDMETHOD", L"0"},
                                     {L"PAM_REPORTSQLQUERY", L"SELECT * FROM NOTES ORDER BY ID"}}));
    EXPECT_EQ(answer, L"") << Utf8(answer);
    EXPECT_TRUE(fs::exists(OutPath("fields.doc")));
    ASSERT_FALSE(converter.htmls.empty());
    const std::string& html = converter.htmls.back();
    // The template's name, a row per field with its value (escaped, lines kept), no placeholder.
    for (const char* part :
         {"笔记", ">NAME<", ">OWNERID<", "first &lt;one&gt;", "second<br>line", "O&#39;Neil", "李四"})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    EXPECT_EQ(html.find("@@"), std::string::npos) << html;
    EXPECT_LT(html.find("first"), html.find("second"));
    exchange->SetDocConverter(nullptr);
}

// A markup field of highlighted code: the body writer parts its PRE at each inline tag, and the own
// writer made each piece a paragraph of its own, ending with an empty line.
TEST_P(WordReportTest, HighlightedCodeStaysOneBlockInTheOwnWriter) {
    MSWORDREPORT::CHtmlToDocx own;
    MSWORDREPORT::CWordReportBuilder builder;
    builder.SetConverter(&own);
    builder.Init(72, 0, nullptr);
    builder.SetFieldKinds(L"NAME", L"");
    CString error;
    ASSERT_EQ(builder.OpenTemplate(Template(), Out("code.docx"), &error), 1) << Utf8(error);
    COXObject record = Row({{L"NAME",
                             L"<pre class=\"code\"><code><span class=\"k\">int</span> main() {\n    "
                             L"<b>return</b> 0;\n}\n</code></pre>"}});
    builder.AddRecord(&record);
    ASSERT_EQ(builder.Finish(), 1) << Utf8(builder.GetErrorText());
    CZipReader package;
    std::string document;
    ASSERT_TRUE(package.Open(Out("code.docx")));
    ASSERT_TRUE(package.ReadEntry("word/document.xml", document));
    EXPECT_NE(document.find(">[</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">int</w:t></w:r><w:r>"
                            "<w:t xml:space=\"preserve\"> main() {</w:t><w:br/><w:t xml:space=\"preserve\">"
                            "    </w:t></w:r><w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">"
                            "return</w:t></w:r><w:r><w:t xml:space=\"preserve\"> 0;</w:t><w:br/><w:t "
                            "xml:space=\"preserve\">}</w:t></w:r></w:p><w:p><w:r><w:t "
                            "xml:space=\"preserve\">|"),
              std::string::npos)
        << document;
}

// The default report relied on a white-space style that LibreOffice does not read: the lines of a
// gathered body that end with LF alone ran together into one paragraph of the Word document.
TEST_P(WordReportTest, TheDefaultReportKeepsEveryLineOfAText) {
    Exec(
        L"INSERT INTO NOTES VALUES (1, 'first line\nsecond line\r\nthird line\rfourth\tline', '', 1, 1, "
        L"'', 0)");
    CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                         Context({{L"PAM_REPORTRESID", L"72"},
                                                  {L"PAM_OUTPUTFILEPATH", Out("lines.doc")},
                                                  {L"PAM_LOADRECORDMETHOD", L"0"},
                                                  {L"PAM_REPORTSQLQUERY", L"SELECT * FROM NOTES"}}));
    ASSERT_EQ(answer, L"") << Utf8(answer);
    const fs::path txtDir = m_folder.path() / "lines-txt";
    ASSERT_TRUE(
        SofficeConvert(OutPath("lines.doc"), "txt:Text (encoded):UTF8", txtDir, m_folder.path() / "profile"));
    const std::string text = ReadText(txtDir / "lines.txt");
    // A tab stays a tab, where the converter read it as a blank.
    EXPECT_NE(text.find("first line\nsecond line\nthird line\nfourth\tline"), std::string::npos) << text;
}

// The default report handed a gathered body's markup over as text: the Word document showed "<p>".
TEST_P(WordReportTest, TheDefaultReportShowsALongTextsMarkupAsParagraphs) {
    Exec(L"CREATE TABLE ARTICLES (ID INT PRIMARY KEY, TITLE VARCHAR(50), BODY TEXT, NOTE TEXT)");
    metadata.AddTemplate(TemplateRow(73, L"RES_ARTICLES", L"文章", L"ARTICLES"),
                         DictRow(L"ARTICLES", L"ID", L"TITLE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 50),
                          Field(3, L"BODY", 4, 0), Field(4, L"NOTE", 4, 0)});
    Exec(
        L"INSERT INTO ARTICLES VALUES (1, 'a <b> title', '<p>First &amp; one</p><p>Second</p>', "
        L"'line one\nline two')");
    exchange->SetDocConverter(&converter);
    CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                         Context({{L"PAM_REPORTRESID", L"73"},
                                                  {L"PAM_OUTPUTFILEPATH", Out("articles.doc")},
                                                  {L"PAM_LOADRECORDMETHOD", L"0"},
                                                  {L"PAM_REPORTSQLQUERY", L"SELECT * FROM ARTICLES"}}));
    exchange->SetDocConverter(nullptr);
    ASSERT_EQ(answer, L"") << Utf8(answer);
    ASSERT_FALSE(converter.htmls.empty());
    const std::string& html = converter.htmls.back();
    // The body's paragraphs stay paragraphs, a plain long text keeps its lines, a short text is text.
    for (const char* part : {"First &amp; one", "Second", "line one<p>line two", "a &lt;b&gt; title"})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    EXPECT_EQ(html.find("&lt;p&gt;"), std::string::npos) << html;
    EXPECT_EQ(html.find("&lt;/p&gt;"), std::string::npos) << html;
}

// A gathered record names its pictures by their web addresses and keeps them as downloaded
// attachments: LibreOffice fetched them from the web while it converted and the document only
// linked them. The document now holds the stored pictures; others keep their addresses.
TEST_P(WordReportTest, ARecordsDownloadedPicturesGoIntoTheDocument) {
    MakeArticlesWithAttachments();
    // Nothing listens at port 9 of the loopback: a picture still fetched by its address is lost.
    Exec(
        L"INSERT INTO ARTICLES VALUES (1, '图文', '<p>图前</p><img "
        L"src=\"http://127.0.0.1:9/a.png?x=1&amp;y=2\">"
        L"<p>图后</p><img src=\"http://127.0.0.1:9/gone.png\">')");
    Exec(L"INSERT INTO ARTICLES VALUES (2, '同图', '<img src=''http://127.0.0.1:9/a.png?x=1&amp;y=2''>')");
    WriteText(m_folder.path() / "spider" / "a.png", kPng);
    for (int record : {1, 2})
        Exec(CString(
            FormatText(L"INSERT INTO SYSATTACHMENT VALUES (%d, 74, %d, 'http://127.0.0.1:9/a.png?x=1&y=2', "
                       L"'spider\\a.png', 0, 1)",
                       record, record)));
    Exec(
        L"INSERT INTO SYSATTACHMENT VALUES (3, 74, 1, 'http://127.0.0.1:9/gone.png', 'spider\\gone.png', 0, "
        L"1)");
    exchange->SetDocConverter(&converter);
    CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                         Context({{L"PAM_REPORTRESID", L"74"},
                                                  {L"PAM_OUTPUTFILEPATH", Out("pictures.doc")},
                                                  {L"PAM_LOADRECORDMETHOD", L"1"},
                                                  {L"PAM_REPORTRESINSIDS", L"1,2"}}));
    ASSERT_EQ(answer, L"") << Utf8(answer);
    ASSERT_FALSE(converter.htmls.empty());
    const std::string html = converter.htmls.back();
    // One copy for both records.
    std::vector<std::string> pictures;
    for (const std::string& file : converter.files)
        if (file.rfind("pictures/", 0) == 0)
            pictures.push_back(file);
    EXPECT_EQ(pictures, std::vector<std::string>{"pictures/1.png"});
    // Both records show the copy, the one in single quotes too; the missing file keeps its address.
    size_t shown = 0;
    for (size_t at = html.find("<img src=\"pictures/1.png\">"); at != std::string::npos;
         at = html.find("<img src=\"pictures/1.png\">", at + 1))
        ++shown;
    EXPECT_EQ(shown, 2u) << html;
    EXPECT_NE(html.find("<img src=\"http://127.0.0.1:9/gone.png\">"), std::string::npos) << html;

    // LibreOffice takes the copy into the document.
    exchange->SetDocConverter(nullptr);
    answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                 Context({{L"PAM_REPORTRESID", L"74"},
                                          {L"PAM_OUTPUTFILEPATH", Out("pictures.docx")},
                                          {L"PAM_LOADRECORDMETHOD", L"1"},
                                          {L"PAM_REPORTRESINSIDS", L"1"}}));
    ASSERT_EQ(answer, L"") << Utf8(answer);
    CZipReader package;
    std::string rels, picture;
    ASSERT_TRUE(package.Open(Out("pictures.docx")));
    ASSERT_TRUE(package.ReadEntry("word/_rels/document.xml.rels", rels));
    EXPECT_TRUE(package.ReadEntry("word/media/image1.png", picture)) << rels;
    EXPECT_EQ(rels.find("a.png"), std::string::npos) << rels;
}

// The converters take in 500 pictures at most; a copy past them was left a link into the report's
// folder, which goes when the report is done. Past the limit the records keep their web addresses.
TEST_P(WordReportTest, PicturesPastWhatTheDocumentTakesKeepTheirAddresses) {
    MakeArticlesWithAttachments();
    const auto bodyOf = [](int uses) {
        CString body;
        for (int i = 0; i < uses; ++i)
            body += L"<img src=\"http://127.0.0.1:9/a.png\">";
        return body;
    };
    ASSERT_EQ(MSWORDREPORT::CHtmlToDocx::kMaxPictures, 500);
    Exec(L"INSERT INTO ARTICLES VALUES (1, 'many', '" + bodyOf(499) + L"')");
    Exec(L"INSERT INTO ARTICLES VALUES (2, 'more', '" + bodyOf(2) + L"')");
    WriteText(m_folder.path() / "spider" / "a.png", kPng);
    for (int record : {1, 2})
        Exec(
            CString(FormatText(L"INSERT INTO SYSATTACHMENT VALUES (%d, 74, %d, 'http://127.0.0.1:9/a.png', "
                               L"'spider\\a.png', 0, 1)",
                               record, record)));
    exchange->SetDocConverter(&converter);
    const CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                               Context({{L"PAM_REPORTRESID", L"74"},
                                                        {L"PAM_OUTPUTFILEPATH", Out("many.doc")},
                                                        {L"PAM_LOADRECORDMETHOD", L"1"},
                                                        {L"PAM_REPORTRESINSIDS", L"1,2"}}));
    ASSERT_EQ(answer, L"") << Utf8(answer);
    ASSERT_FALSE(converter.htmls.empty());
    const std::string& html = converter.htmls.back();
    const auto count = [&html](const std::string& what) {
        size_t n = 0;
        for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<img src=\"pictures/1.png\">"), 499u);
    EXPECT_EQ(count("<img src=\"http://127.0.0.1:9/a.png\">"), 2u);
}

// A site may keep its attachments in the database (SAVEMODE 1): the picture has no file on disk
// then, and the report linked it to the web. A report of records read by a query kept the web
// address of every picture, on disk or not. Both roads take the stored pictures in now.
TEST_P(WordReportTest, PicturesKeptInTheDatabaseGoIntoTheDocument) {
    MakeArticlesWithAttachments();
    Exec(L"ALTER TABLE SYSATTACHMENT ADD COLUMN FILENAME VARCHAR(200)");
    Exec(L"ALTER TABLE SYSATTACHMENT ADD COLUMN COMPACTFLAG INT");
    Exec(L"ALTER TABLE SYSATTACHMENT ADD COLUMN ATTBLOB BLOB");
    metadata.AddTemplate(TemplateRow(75, L"RES_SYSATTACHMENT", L"附件", L"SYSATTACHMENT"),
                         DictRow(L"SYSATTACHMENT", L"ATTID", L"FILENAME"),
                         {Field(1, L"ATTID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"FILENAME", 0, 200),
                          Field(3, L"SAVEPATH", 0, 500), Field(4, L"SAVEMODE", 2, 0),
                          Field(5, L"COMPACTFLAG", 2, 0), Field(6, L"ATTBLOB", 5, 0)});
    CFileTransServer files;
    app.RegisterInterface(L"GUID_FILETRANSSERVER", &files);
    ASSERT_NE(GetFileTransClient(), nullptr);
    // Nothing listens at port 9 of the loopback: a picture still fetched by its address is lost.
    Exec(
        L"INSERT INTO ARTICLES VALUES (1, '库中图', '<p>中文正文</p><img src=\"http://127.0.0.1:9/db.png\">"
        L"<img src=\"http://127.0.0.1:9/disk.png\">')");
    std::string hex;
    for (unsigned char byte : kPng) {
        hex += "0123456789ABCDEF"[byte >> 4];
        hex += "0123456789ABCDEF"[byte & 15];
    }
    Exec(CString(L"INSERT INTO SYSATTACHMENT VALUES (5, 74, 1, 'http://127.0.0.1:9/db.png', "
                 L"'spider\\db.png', 1, 1, 'db.png', 0, X'") +
         CString::FromUtf8(hex) + L"')");
    WriteText(m_folder.path() / "spider" / "disk.png", kPng);
    Exec(
        L"INSERT INTO SYSATTACHMENT VALUES (6, 74, 1, 'http://127.0.0.1:9/disk.png', 'spider\\disk.png', 0, "
        L"1, 'disk.png', 0, NULL)");
    exchange->SetDocConverter(&converter);
    const struct {
        const char* name;
        Params params;
    } roads[] = {
        {"records by id", {{L"PAM_LOADRECORDMETHOD", L"1"}, {L"PAM_REPORTRESINSIDS", L"1"}}},
        {"records by query",
         {{L"PAM_LOADRECORDMETHOD", L"0"}, {L"PAM_REPORTSQLQUERY", L"SELECT * FROM ARTICLES ORDER BY ID"}}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        converter.htmls.clear();
        converter.files.clear();
        Params params = road.params;
        params.emplace_back(L"PAM_REPORTRESID", L"74");
        params.emplace_back(L"PAM_OUTPUTFILEPATH", Out("stored.doc"));
        const CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport", Context(params));
        ASSERT_EQ(answer, L"") << Utf8(answer);
        ASSERT_FALSE(converter.htmls.empty());
        const std::string& html = converter.htmls.back();
        EXPECT_EQ(html.find("127.0.0.1:9"), std::string::npos) << html;
        EXPECT_NE(html.find("<img src=\"pictures/1.png\">"), std::string::npos) << html;
        EXPECT_NE(html.find("<img src=\"pictures/2.png\">"), std::string::npos) << html;
        EXPECT_NE(html.find("中文正文"), std::string::npos) << html;
        // The copies alone: the stored file fetched for the report is gone again.
        std::vector<std::string> pictures;
        for (const std::string& file : converter.files)
            if (file.find(".png") != std::string::npos && file != "stored.files/a.png")
                pictures.push_back(file);
        std::sort(pictures.begin(), pictures.end());
        EXPECT_EQ(pictures, (std::vector<std::string>{"pictures/1.png", "pictures/2.png"}));
    }
    exchange->SetDocConverter(nullptr);
    app.RegisterInterface(L"GUID_FILETRANSSERVER", nullptr);
}

TEST_P(WordReportTest, ReadingActLeavesOutRecordsItCannotRead) {
    exchange->SetDocConverter(&converter);
    // The act answers a record for id 1 and nothing for id 2.
    acts.hook = nullptr;
    class ReadingAct : public CObject, public IActInvokeBase {
    public:
        CString ActInvoke(const wchar_t*, const wchar_t* paramsXml) override {
            CString xml = paramsXml;
            if (xml.Find(L">2<") >= 0)
                return CString();
            COXObject record;
            record.SetAt(L"NAME", L"from-act");
            return record.ToXML();
        }
    } reader;
    app.RegisterInterface(L"GUID_READACT", &reader);
    NamedActInst inst;
    inst.id = 85;
    inst.act.interfaceName = L"GUID_READACT";
    inst.act.function = L"Read";
    metadata.actInsts[85] = &inst;
    CString answer = exchange->ActInvoke(L"CallExportRecordsToWordReport",
                                         Context({{L"PAM_WORDTEMPLPATH", Template()},
                                                  {L"PAM_OUTPUTFILEPATH", Out("act.doc")},
                                                  {L"PAM_READRECORDACTINSID", L"85"},
                                                  {L"PAM_LOADRECORDMETHOD", L"1"},
                                                  {L"PAM_REPORTRESINSIDS", L"1,2"}}));
    metadata.actInsts.erase(85);
    EXPECT_EQ(answer, L"") << Utf8(answer);
    ASSERT_FALSE(converter.htmls.empty());
    const std::string& html = converter.htmls.back();
    EXPECT_NE(html.find("[from-act|"), std::string::npos);
    EXPECT_EQ(html.find("[from-act|", html.find("[from-act|") + 1), std::string::npos);
    exchange->SetDocConverter(nullptr);
}

INSTANTIATE_TEST_SUITE_P(SQLite, WordReportTest, ::testing::Values(Engine::SQLite), EngineName);
