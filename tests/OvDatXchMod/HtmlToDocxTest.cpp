// The own .docx writer: the package read back entry by entry, the document's XML for the HTML
// forms a report uses, pictures only from the report's folder, and LibreOffice reading the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OvDatXchMod/HtmlToDocx.h"
#include "OvDatXchMod/ReportPictures.h"
#include "SofficeRunner.h"
#include "TestPictures.h"
#include "common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, which the PNG data needs. An existing file is truncated.
// The stream is a temporary, so it is flushed and closed before the helper returns and the
// converter can read the file at once.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so a missing result shows up as a failed
// search in the caller.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path's narrow form is taken as UTF-8, so non-ASCII path names survive only where the
// platform's narrow paths are UTF-8.
CString Wide(const fs::path& path) {
    return CString::FromUtf8(path.string());
}

// One entry of the .docx, which is a zip package. A package that does not open, an entry that is
// not there and an empty entry all give the same empty string: a search for expected text then
// fails, and a comparison with "" can show that an entry was not written.
std::string Entry(const fs::path& package, const char* name) {
    CZipReader reader;
    std::string bytes;
    if (!reader.Open(Wide(package)) || !reader.ReadEntry(name, bytes))
        return std::string();
    return bytes;
}

// Each needle appears, in the order given.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& needles) {
    // The search goes on behind the last match, so a needle listed twice needs two occurrences:
    // the second "<w:tr>" in a list is found only if another row starts after the first.
    size_t at = 0;
    for (const std::string& needle : needles) {
        size_t found = text.find(needle, at);
        // ASSERT_NE leaves this helper alone, not the test that called it: later needles are
        // skipped, while the caller's next checks still run.
        ASSERT_NE(found, std::string::npos) << needle << " (in order) in\n" << text;
        at = found + needle.size();
    }
}

// The search steps on by one character, not by the needle's length, so overlapping matches count
// too: "aa" in "aaa" gives 2. The tags and addresses counted here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// A whole report in one string. The title and style must not reach the text, and the run of blanks
// in the heading must fold to one. Of the four pictures one lies in the report's folder; the last
// address starts in report.files but climbs two levels, to the outside.png beside the folder.
const char kReport[] =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>not in the text</title><style>p { color: red }</style></head><body>"
    "<h1>Quarterly   report</h1>"
    "<p>plain <b>bold run</b> and <i>slanted</i></p>"
    "<table border=\"1\"><tr><th>名称</th><th>所有者</th></tr><tr><td>记录甲</td><td>李四</td></tr></table>"
    "<p><img src=\"report.files/pic.png\"><img src=\"../outside.png\"><img src=\"http://127.0.0.1/x.png\">"
    "<img src=\"report.files/../../outside.png\"></p>"
    "<p>中文结尾</p></body></html>";

// Lays out a report as it lies on disk: the page, a picture folder next to it, and one picture
// beside the report's folder. googletest builds a new fixture object for each test, so files a
// test adds to m_report do not depend on the order of the tests.
class HtmlToDocxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_report = m_scratch.path() / "report";
        WriteFile(m_report / "report.htm", kReport);
        WriteFile(m_report / "report.files" / "pic.png", kPng);
        // A real picture, so that when an address leading here is refused the reason is its place
        // and not a missing or unreadable file.
        WriteFile(m_scratch.path() / "outside.png", kPng);
    }
    // The document's XML for a piece of body HTML, and the pictures taken.
    std::string Xml(const std::string& body, std::vector<MSWORDREPORT::CHtmlToDocx::Media>* media = nullptr) {
        // Receives the pictures when the caller passes no list, so the tests of text alone need
        // not declare one.
        std::vector<MSWORDREPORT::CHtmlToDocx::Media> taken;
        CString xml = MSWORDREPORT::CHtmlToDocx::BuildDocumentXml(
            CString::FromUtf8("<html><body>" + body + "</body></html>"), Wide(m_report),
            media ? *media : taken);
        // The std::string is built from the pointer within this statement, while the converted
        // text is still alive.
        return xml.ToUtf8().GetString();
    }

    ScratchFolder m_scratch;
    // The folder of the report, not the page itself: it is the base that relative picture
    // addresses are resolved against.
    fs::path m_report;
};

}  // namespace

TEST_F(HtmlToDocxTest, PackageHoldsTheReportInOrder) {
    fs::path output = m_scratch.path() / "out.docx";
    // Convert must replace a file that already stands at the output path. If this text stayed,
    // Entry could not open it as a package and the checks below would fail.
    WriteFile(output, "an older file");
    MSWORDREPORT::CHtmlToDocx writer;
    CString error;
    // An ASSERT, because everything below reads the package this call writes. Success is 1, and
    // the error text is shown otherwise.
    ASSERT_EQ(writer.Convert(Wide(m_report / "report.htm"), Wide(output), error), 1)
        << error.ToUtf8().GetString();
    // No partial file may be left beside the result after a success.
    EXPECT_FALSE(fs::exists(m_scratch.path() / "out.docx.part"));

    EXPECT_NE(Entry(output, "[Content_Types].xml").find("wordprocessingml.document.main+xml"),
              std::string::npos);
    EXPECT_NE(Entry(output, "_rels/.rels").find("word/document.xml"), std::string::npos);
    std::string document = Entry(output, "word/document.xml");
    // The heading may carry a bold mark of its own, but the search for "<w:b/>" starts after
    // ">plain<", so it has to find that of the bold run. The blank before an inline tag moves to
    // the front of the next run, hence "> bold run<" after ">plain<". The second "<w:tr>" shows
    // that the data row follows the heading row.
    ExpectInOrder(document,
                  {"Quarterly report", ">plain<", "<w:b/>", "> bold run<", "> and<", "<w:i/>", "> slanted<",
                   "<w:tbl>", "<w:tblBorders>", "<w:tr>", "名称", "所有者", "<w:tr>", "记录甲", "李四",
                   "</w:tbl>", "r:embed=\"rIdImg1\"", "中文结尾", "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"});
    EXPECT_EQ(document.find("not in the text"), std::string::npos);
    EXPECT_EQ(document.find("color: red"), std::string::npos);
    // Two rows of two cells; th and td both become w:tc.
    EXPECT_EQ(Count(document, "<w:tc>"), 4u);
    // Only the picture inside the report's folder is taken, sized from its own header.
    EXPECT_EQ(Count(document, "<w:drawing>"), 1u);
    // Word measures drawings in EMU, 914400 to the inch, which is 9525 to a pixel at 96 dpi. 38100
    // / 9525 = 4 and 28575 / 9525 = 3, so the picture is 4 by 3 pixels.
    EXPECT_NE(document.find("cx=\"38100\" cy=\"28575\""), std::string::npos);
    // The drawing names its picture by relationship id alone. The id here must equal the r:embed
    // value in the document, and its target must be the entry the bytes are stored under, or Word
    // finds no picture.
    std::string rels = Entry(output, "word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("Id=\"rIdImg1\""), std::string::npos);
    EXPECT_NE(rels.find("Target=\"media/image1.png\""), std::string::npos);
    // The picture is stored byte for byte, not encoded again.
    EXPECT_EQ(Entry(output, "word/media/image1.png"), kPng);
    // Entry gives "" for an entry that does not exist: none of the three other addresses led to a
    // second picture.
    EXPECT_EQ(Entry(output, "word/media/image2.png"), "");
}

// Each row is a piece of body HTML and the markup it must give. Word's sizes are half-points: 10pt
// becomes 20, and an h2 or a font of size 5 becomes 36, which is 18 points. Outline levels count
// from 0, so an h2 has level 1.
TEST_F(HtmlToDocxTest, HtmlFormsBecomeWordMarkup) {
    // The angle brackets in a needle pin the borders of a text: ">one</w:t>" fails if a blank
    // stands before or after the word, where a plain "one" would not notice. Keep them when adding
    // a case about white space.
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> present;  // in order
        // Looked for in the whole document XML, fixed parts included, so a string listed here must
        // not occur in the markup that every document carries.
        std::vector<std::string> absent;
    } cases[] = {
        {"entities and white space",
         "<p>  a &amp;\n\n  b&lt;c&gt; &quot;q&quot;  </p>",
         {">a &amp; b&lt;c&gt; &quot;q&quot;</w:t>"},
         {"&amp;amp;", "> a", "  "}},
        {"line break", "<p>one<br>two</p>", {"one", "<w:br/>", "two"}, {}},
        // A recognised body writes its br on a line of its own: the next line began with a blank.
        {"line break on a line of its own",
         "<p>\r\none\r\n<br>\r\ntwo\r\n<br>\r\n<br>\r\nthree\r\n</p>",
         {">one</w:t>", "<w:br/>", ">two</w:t>", "<w:br/>", "<w:br/>", ">three</w:t>"},
         {"> two", "> three"}},
        // A blank before the br started the next line.
        {"blank before a line break",
         "<p>one <br>two</p>",
         {">one</w:t>", "<w:br/>", ">two</w:t>"},
         {"> two"}},
        // The report writes a plain text's tab as a reference; it was folded into a blank.
        {"tab reference",
         "<p>fourth&#9;line &#x9; end\tblank</p>",
         {">fourth</w:t><w:tab/><w:t xml:space=\"preserve\">line </w:t><w:tab/>"
          "<w:t xml:space=\"preserve\"> end blank</w:t>"},
         {}},
        // A preformatted block's lines and indents were folded into one line.
        {"preformatted",
         "<pre>\nint main() {\r\n    <b>return</b> 0;\n\tgo&nbsp;&#9;on\n}</pre><p>after   text</p>",
         {">int main() {</w:t><w:br/><w:t xml:space=\"preserve\">    </w:t>", ">return</w:t>",
          "> 0;</w:t><w:br/><w:tab/><w:t xml:space=\"preserve\">go\u00A0</w:t><w:tab/>"
          "<w:t xml:space=\"preserve\">on</w:t><w:br/><w:t xml:space=\"preserve\">}</w:t>",
          ">after text</w:t>"},
         {"<w:br/><w:br/>", ">\nint"}},
        {"preformatted opening line kept after an inline tag",
         "<PRE class=\"c\"><code>\nfirst</code></PRE>",
         {"<w:br/><w:t xml:space=\"preserve\">first</w:t>"},
         {}},
        // A line end before </pre> added an empty line a browser does not show.
        {"preformatted last line end",
         "<pre>int x;\n</pre><p>mid</p><pre>a\n\n</pre>",
         {"<w:p><w:r><w:t xml:space=\"preserve\">int x;</w:t></w:r></w:p>", ">mid<",
          ">a</w:t><w:br/></w:r></w:p>"},
         {"x;</w:t><w:br/>"}},
        // The body writer parts a PRE at each inline tag; each piece was a paragraph of its own.
        {"preformatted pieces of one block",
         "<p>x</p><span><pre><code>a</code></pre></span><pre>\n</pre> <span><pre><code>  "
         "b</code></pre></span>"
         "<b><pre>\n}</pre></b><p>after</p>",
         {"<w:p><w:r><w:t xml:space=\"preserve\">a</w:t></w:r><w:r><w:br/></w:r><w:r><w:t "
          "xml:space=\"preserve\">  b</w:t></w:r><w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:br/><w:t "
          "xml:space=\"preserve\">}</w:t></w:r></w:p><w:p>",
          ">after<"},
         {}},
        {"preformatted blocks on lines of their own",
         "<pre>a</pre>\n<pre>b</pre>",
         {">a</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">b</w:t></w:r></w:p>"},
         {}},
        {"preformatted lone CR and white space references",
         "<pre>\rone\rtwo&#10;three&#32;&#x20;four</pre>",
         {"<w:p><w:r><w:t xml:space=\"preserve\">one</w:t><w:br/><w:t xml:space=\"preserve\">two</w:t>"
          "<w:br/><w:t xml:space=\"preserve\">three  four</w:t></w:r></w:p>"},
         {}},
        // "<pre" in a comment or a quoted value made the rest preformatted.
        {"pre in a comment or a value",
         "<!-- <pre> --><p>a\n   b</p><p title=\"<pre>\">x\n  y</p>",
         {">a b</w:t>", ">x y</w:t>"},
         {"<w:br/>"}},
        // A PRE closed by its parent's end tag never ended.
        {"pre ended by the end of its parent",
         "<div><pre>code\n  x</div><p>after\n   text</p>"
         "<table><tr><td><pre>c\n d</td><td>e\n  f</td></tr></table>",
         {">code</w:t><w:br/><w:t xml:space=\"preserve\">  x</w:t>", ">after text</w:t>",
          ">c</w:t><w:br/><w:t xml:space=\"preserve\"> d</w:t>", ">e f</w:t>"},
         {}},
        // An inline element's end tag inside a PRE it was opened before does not end the PRE.
        {"pre not ended by an inline end tag",
         "<div><span><pre>code\n  more</span>\n  indented</pre></div><h3><pre>c\n  x</h3>\n<p>after  "
         "two\nlines</p>",
         {">  more</w:t>", "<w:br/><w:t xml:space=\"preserve\">  indented</w:t>", ">after two lines</w:t>"},
         {}},
        // A tag inside a script's string swallowed the rest of the body.
        {"raw text of script, style and title",
         "<script>var s=\"<b>\"; if (a<i) x();</script><style>p:after{content:\"<i>\"}</style>"
         "<title>a <b>title</title><p>after</p>",
         {">after</w:t>"},
         {"var s", "content", "title", "<w:b/>", "<w:i/>"}},
        // No-break spaces (an indent, a run the report wrote so) were read as blanks and folded.
        {"no-break spaces",
         "<p>&nbsp;&nbsp;a &nbsp;b\u00A0\u00A0c&#160;d</p>",
         {">\u00A0\u00A0a \u00A0b\u00A0\u00A0c\u00A0d</w:t>"},
         {}},
        {"headings",
         "<h2>Title</h2><p>x</p>",
         {"<w:outlineLvl w:val=\"1\"/>", "<w:b/>", "<w:sz w:val=\"36\"/>", "Title"},
         {}},
        {"font tag",
         "<font color=\"#00ff00\" size=\"5\">green</font>",
         {"<w:color w:val=\"00FF00\"/>", "<w:sz w:val=\"36\"/>", "green"},
         {}},
        {"inline styles",
         "<span style=\"font-weight:bold; font-style:italic; text-decoration:underline line-through; "
         "color:rgb(255,0,0); font-size:10pt\">styled</span>",
         {"<w:b/>", "<w:i/>", "<w:strike/>", "<w:color w:val=\"FF0000\"/>", "<w:sz w:val=\"20\"/>",
          "<w:u w:val=\"single\"/>", "styled"},
         {}},
        {"super and subscript",
         "x<sup>2</sup>H<sub>2</sub>O<u>u</u><s>s</s>",
         {"superscript", ">2<", "subscript", "<w:u w:val=\"single\"/>", "<w:strike/>"},
         {}},
        {"lists",
         "<ul><li>apple</li><li>pear</li></ul><ol><li>first</li><li>second</li></ol>",
         {"\xe2\x80\xa2", "<w:tab/>", "apple", "\xe2\x80\xa2", "pear", ">1.</w:t>", "first", ">2.</w:t>",
          "second"},
         {}},
        {"column span",
         "<table><tr><td colspan=\"2\">wide</td></tr><tr><td>a</td><td>b</td></tr></table>",
         {"<w:gridCol", "<w:gridCol", "<w:gridSpan w:val=\"2\"/>", "wide", ">a<", ">b<"},
         {"<w:tblBorders>"}},
        {"short row filled",
         "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         {">c<", "<w:p/></w:tc></w:tr>"},
         {}},
        {"centred",
         "<p align=\"center\">mid</p><div style=\"text-align:right\">end</div>",
         {"<w:jc w:val=\"center\"/>", "mid", "<w:jc w:val=\"right\"/>", "end"},
         {}},
        {"unclosed void tags",
         "<p>a<br>b<img src=\"nowhere.png\">c</p>",
         {">a<", "<w:br/>", ">b<", ">c<"},
         {"<w:drawing>"}},
        {"no markup at all", "just 1 < 2 & 3 > 2 more", {"just 1", "more"}, {"<w:drawing>"}},
        {"unclosed items and cells",
         "<ul><li>one<li>two</ul><table><tr><td>a<td>b</table>",
         {">one<", ">two<", "<w:tbl>", ">a<", ">b<", "</w:tbl>"},
         {}},
        {"control characters dropped", "<p>a\x01\x02z</p>", {">az<"}, {"\x01"}},
        // A quote outside a value turned the tag and the rest of the field into text.
        {"quote outside a value",
         "<p>a <div \"=\"\">x</div> <a title=\"t\" we\n'll=\"\" href='h'>y</a> b</p><p>end</p>",
         {">a<", ">x<", ">y<", "> b<", ">end<"},
         {"&lt;", "&quot;"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new document for each row, so list numbers, open tags or an open PRE cannot carry over
        // from the row before.
        std::string xml = Xml(row.body);
        ExpectInOrder(xml, row.present);
        // Runs even when the ordered search above failed, since that ends only its helper; one run
        // then shows both what is lacking and what is left over.
        for (const std::string& part : row.absent)
            EXPECT_EQ(xml.find(part), std::string::npos) << part << " in\n" << xml;
    }
}

// The same addresses go through both ways a picture can travel, into the .docx and into the HTML
// as data, and the two must agree on which are taken.
TEST_F(HtmlToDocxTest, PicturesComeOnlyFromTheReportFolder) {
    // The link's own path lies inside the folder and its target outside, so a comparison of the
    // unresolved path would let it in. The file's real place has to decide.
    fs::create_symlink(m_scratch.path() / "outside.png", m_report / "report.files" / "link.png");
    // A .png name is not enough: the content has to be a picture too.
    WriteFile(m_report / "report.files" / "fake.png", "not a picture at all, but long enough");
    // The name on disk has a real blank, which the address writes as %20; it is found only if the
    // address is unescaped first.
    WriteFile(m_report / "report.files" / "pic one.png", kPng);
    struct Case {
        const char* name;
        // Put into the src attribute as it stands, so it must not contain a double quote.
        std::string source;
        bool taken;
    } cases[] = {
        {"inside", "report.files/pic.png", true},
        {"escaped blank", "report.files/pic%20one.png", true},
        {"file address inside", "file://" + (m_report / "report.files" / "pic.png").string(), true},
        {"climbing out", "../outside.png", false},
        {"absolute outside", (m_scratch.path() / "outside.png").string(), false},
        {"link to outside", "report.files/link.png", false},
        {"network", "http://127.0.0.1/pic.png", false},
        {"not a picture", "report.files/fake.png", false},
        {"missing", "report.files/none.png", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that the count is of this row's picture alone.
        std::vector<MSWORDREPORT::CHtmlToDocx::Media> media;
        std::string xml = Xml("<img src=\"" + row.source + "\" width=\"8\">", &media);
        EXPECT_EQ(media.size(), row.taken ? 1u : 0u);
        EXPECT_EQ(Count(xml, "<w:drawing>"), row.taken ? 1u : 0u);
        if (row.taken) {  // the width given, the height kept in proportion
            // 8 pixels * 9525 = 76200. The picture is 4 by 3, so the height is 8 * 3 / 4 = 6
            // pixels, and 6 * 9525 = 57150.
            EXPECT_NE(xml.find("cx=\"76200\" cy=\"57150\""), std::string::npos) << xml;
        }
        // The HTML handed to LibreOffice carries the same pictures as data, and no others.
        std::string inlined = MSWORDREPORT::InlineReportPictures(
            "<p><img src=\"" + row.source + "\" width=\"8\"></p>", m_report, 10);
        // The search result is turned into a bool and compared with the row's expectation, so one
        // check covers both the pictures embedded and those left out.
        EXPECT_EQ(inlined.find("<img src=\"data:image/png;base64,iVBORw0KGgo") != std::string::npos,
                  row.taken)
            << inlined;
    }
}

// Only the source of an img element changes; the rest of the tag and the page stay as written.
TEST_F(HtmlToDocxTest, InlinedPicturesKeepTheRestOfTheTag) {
    // Just the start of the address: the tests check that picture data stands there, not all of
    // its bytes.
    const std::string data = "data:image/png;base64,iVBORw0KGgo";
    struct Case {
        const char* name;
        std::string html;
        std::string before, after;  // around the one address taken; empty: the HTML unchanged
    } cases[] = {
        {"upper case, single quotes, > in a value", "<IMG alt=\"a>b\" SRC='report.files/pic.png' width=8>",
         "<IMG alt=\"a>b\" src=\"", "\" width=8>"},
        {"unquoted, self-closed", "<p><img width=8 src=report.files/pic.png /></p>", "<p><img width=8 src=\"",
         "\" /></p>"},
        {"src inside another value", "<img alt=\"src=x\" src=\"report.files/pic.png\">",
         "<img alt=\"src=x\" src=\"", "\">"},
        {"an address with a query", "<img src=\"report.files/pic.png?a&amp;b\">", "", ""},
        {"not an img element", "<image src=\"report.files/pic.png\"><imgx src=\"report.files/pic.png\">", "",
         ""},
        {"unclosed quote", "<img src=\"report.files/pic.png", "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The bound of 10 is above the number of pictures in any row, so a picture left alone here
        // is refused for its tag or address and not for the count.
        std::string inlined = MSWORDREPORT::InlineReportPictures(row.html, m_report, 10);
        // An empty start marks a row in which nothing may be replaced: the output must equal the
        // input to the byte.
        if (row.before.empty()) {
            EXPECT_EQ(inlined, row.html);
            continue;
        }
        // An ASSERT, because the next check starts at this offset, and compare throws when the
        // offset lies beyond the end of the string. The expected start also shows that the
        // attribute is written anew as src with double quotes, whatever case and quotes it had.
        ASSERT_EQ(inlined.compare(0, row.before.size(), row.before), 0) << inlined;
        EXPECT_EQ(inlined.compare(row.before.size(), data.size(), data), 0) << inlined;
        // The subtraction cannot wrap: the output is at least as long as its matched start, which
        // in these rows is longer than the end.
        EXPECT_EQ(inlined.substr(inlined.size() - row.after.size()), row.after);
    }
    // The bound on pictures: the third stays a link.
    std::string three =
        "<img src=\"report.files/pic.png\"><img src=\"report.files/pic.png\">"
        "<img src=\"report.files/pic.png\">";
    // The bound counts the places filled, not different files: the same picture three times with a
    // bound of 2 uses it up after two.
    std::string inlined = MSWORDREPORT::InlineReportPictures(three, m_report, 2);
    EXPECT_EQ(Count(inlined, data), 2u);
    // Together with the count above this accounts for all three: two embedded, one with its
    // address as written.
    EXPECT_EQ(Count(inlined, "src=\"report.files/pic.png\""), 1u);
}

// The other tests compare XML text; this one has another program open the package, so a document
// that holds the right strings but cannot be read as a .docx fails here.
TEST_F(HtmlToDocxTest, LibreOfficeReadsThePackage) {
    fs::path output = m_scratch.path() / "read.docx";
    MSWORDREPORT::CHtmlToDocx writer;
    CString error;
    ASSERT_EQ(writer.Convert(Wide(m_report / "report.htm"), Wide(output), error), 1);
    // The output folder and the profile are separate folders in this test's scratch folder, apart
    // from the .docx being read.
    fs::path text = m_scratch.path() / "txt";
    ASSERT_TRUE(SofficeConvert(output, "txt:Text (encoded):UTF8", text, m_scratch.path() / "profile"));
    // The converted file keeps the input's base name: read.docx gives read.txt. It is asked for in
    // UTF-8, so the Chinese needles compare as plain bytes.
    std::string read = ReadFile(text / "read.txt");
    // Plain text has no runs or tags, so the words stand without brackets here; their order still
    // shows that the heading, the table and the last paragraph were read in sequence.
    ExpectInOrder(read, {"Quarterly report", "bold run", "名称", "记录甲", "李四", "中文结尾"});
}
