// COXMarkup: escaping, UTF-8 and UTF-16, document files and very long tags.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

using oxmarkup_test::ExpectSameAsFreshParse;
using oxmarkup_test::Tree;

namespace {

namespace fs = std::filesystem;

// Checks the text side of COXMarkup: escaping, conversion between UTF-8, UTF-16 and wide text,
// loading and saving, and very long tags. The fixture gives a file test its own folder, made in
// SetUp and deleted in TearDown, and reads and writes raw bytes, so that results are compared with
// what is on disk. FileCount shows whether a save left a second file behind.
class COXMarkupFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart. Remains of an earlier run
        // with the same id are cleared first, since FileCount must start from 0.
        m_folder =
            fs::temp_directory_path() / ("oxmarkup-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    CString PathOf(const char* name) const { return CString::FromUtf8((m_folder / name).string()); }
    std::string Bytes(const char* name) const {
        // Binary mode keeps line breaks unchanged. A file that cannot be opened also gives an
        // empty string, so empty content alone does not prove that the file exists.
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    size_t FileCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_folder), {}));
    }

    fs::path m_folder;
};

TEST(COXMarkupText, EscapeAndUnescape) {
    struct Row {
        const char* name;
        const wchar_t* text;
        int flags;
        const wchar_t* escaped;
    };
    // With AF_KEEP_REFS an '&' stays when a complete reference follows. A name may start with a
    // letter, '_' or a character such as U+4E2D, but not with '-', and must reach its ';' without
    // a blank: "&a b;" becomes "&amp;a b;".
    const Row rows[] = {
        {"markup characters", L"a<b>&c", 0, L"a&lt;b&gt;&amp;c"},
        {"quotes kept", L"'\"", 0, L"'\""},
        {"quotes escaped", L"'\"", COXMarkup::AF_ESCAPE_QUOTES, L"&apos;&quot;"},
        {"references kept", L"&lt;&#65;&#x41;&_a:b-c.d;&\u4e2d;", COXMarkup::AF_KEEP_REFS,
         L"&lt;&#65;&#x41;&_a:b-c.d;&\u4e2d;"},
        {"not references", L"& a;&a b;&-a;&a", COXMarkup::AF_KEEP_REFS, L"&amp; a;&amp;a b;&amp;-a;&amp;a"},
        {"references escaped without the flag", L"&lt;", 0, L"&amp;lt;"},
        {"plain runs between references", L"ab<<cd&ef>", 0, L"ab&lt;&lt;cd&amp;ef&gt;"},
        {"nothing to escape", L"plain text", COXMarkup::AF_ESCAPE_QUOTES, L"plain text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXMarkup::EscapeText(row.text, row.flags), row.escaped);
    }
    EXPECT_EQ(COXMarkup::UnescapeText(L"a&lt;b&gt;&amp;c&apos;&quot;"), L"a<b>&c'\"");
    // Three characters cover "&lt" without its semicolon, so nothing is replaced and the rest is
    // cut off.
    EXPECT_EQ(COXMarkup::UnescapeText(L"&lt;&lt;", 3), L"&lt") << "a reference must lie inside the length";
    // In base 16 wcstol accepts a 0x prefix, and it skips leading blanks, so "0x43" gives C and "
    // 68" gives D. A length of -1 takes the whole string.
    EXPECT_EQ(COXMarkup::UnescapeText(L"&#65;&#x42;&#x0x43;&# 68;", -1), L"ABCD")
        << "numbers read as wcstol reads them";
    EXPECT_EQ(COXMarkup::UnescapeText(L"&#-65;&#x;&#A;"), L"&#-65;&#x;&#A;");
    EXPECT_EQ(COXMarkup::EscapeText(nullptr), L"");
    EXPECT_EQ(COXMarkup::UnescapeText(nullptr), L"");
}

TEST(COXMarkupText, Utf8CharacterForms) {
    struct Row {
        int code;
        std::string bytes;
    };
    // The codes sit on both sides of the length limits: 0x7F takes one byte and 0x80 two, 0x7FF
    // two and 0x800 three, 0xFFFF three and 0x10000 four.
    const Row rows[] = {{0x41, "A"},
                        {0x7F, "\x7F"},
                        {0x80, "\xC2\x80"},
                        {0x7FF, "\xDF\xBF"},
                        {0x800, "\xE0\xA0\x80"},
                        {0x4E2D, "\xE4\xB8\xAD"},
                        {0xFFFF, "\xEF\xBF\xBF"},
                        {0x10000, "\xF0\x90\x80\x80"},
                        {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        int count = 0;
        // With a null buffer the call just counts the bytes.
        COXMarkup::EncodeCharUTF8(row.code, nullptr, count);
        EXPECT_EQ(count, static_cast<int>(row.bytes.size()));
        char out[8] = {};
        count = 0;
        COXMarkup::EncodeCharUTF8(row.code, out, count);
        EXPECT_EQ(std::string(out, count), row.bytes);
        const char* cursor = row.bytes.c_str();
        EXPECT_EQ(COXMarkup::DecodeCharUTF8(cursor), row.code);
        EXPECT_EQ(cursor, row.bytes.c_str() + row.bytes.size());
    }
    const char* bad = "\xF8\x80";
    EXPECT_EQ(COXMarkup::DecodeCharUTF8(bad), -1);
    // The literal is split because A is a hex digit and would be read as part of the \xB8 escape.
    const char* cut =
        "\xE4\xB8"
        "A";
    EXPECT_EQ(COXMarkup::DecodeCharUTF8(cut), -1);
    EXPECT_EQ(*cut, 'A') << "the cursor stands on the byte that broke the sequence";
}

TEST(COXMarkupText, Utf16CharacterForms) {
    char16_t out[4] = {};
    int count = 0;
    COXMarkup::EncodeCharUTF16(0x1F600, out, count);
    // count carries over as the write index: the first character fills out[0] and out[1], the
    // second goes to out[2], which makes 3.
    COXMarkup::EncodeCharUTF16(0x4E2D, out, count);
    ASSERT_EQ(count, 3);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    const char16_t* cursor = out;
    EXPECT_EQ(COXMarkup::DecodeCharUTF16(cursor), 0x1F600);
    EXPECT_EQ(COXMarkup::DecodeCharUTF16(cursor), 0x4E2D);
    const char16_t lone[] = {0xD83D, 0};
    cursor = lone;
    EXPECT_EQ(COXMarkup::DecodeCharUTF16(cursor), -1);
}

TEST(COXMarkupText, Utf8TextConversions) {
    // "a", U+4E2D, U+1F600 (one wide character), then bad bytes, a cut sequence at the end.
    const std::string bytes =
        "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF\xC0\x80\xED\xA0\x80"
        "b\xE4\xB8";
    const int length = static_cast<int>(bytes.size());
    // Without a buffer the result is the number of wide characters. 0xFF, the overlong C0 80 and
    // the surrogate ED A0 80 give one question mark per sequence, not per byte, so 1 + 1 + 1 + 3 +
    // 1 = 7.
    ASSERT_EQ(COXMarkup::UTF8To16(nullptr, bytes.data(), length), 7);
    wchar_t wide[8] = {};
    // With a buffer the result is the number of bytes used, not of characters written: 15 of 17.
    EXPECT_EQ(COXMarkup::UTF8To16(wide, bytes.data(), length), length - 2) << "the cut sequence is not used";
    EXPECT_EQ(std::wstring(wide, 7), L"a\u4E2D\U0001F600???b");
    EXPECT_EQ(COXMarkup::UTF8To16(nullptr, "ab\0cd", 5), 2) << "a zero byte ends the text";

    const wchar_t text[] = L"a\u4E2D\U0001F600";
    EXPECT_EQ(COXMarkup::UTF16To8(nullptr, text, 0), 8);
    char out[16];
    EXPECT_EQ(COXMarkup::UTF16To8(out, text, 16), 8);
    EXPECT_STREQ(out, "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // a and U+4E2D take 4 bytes; the next character needs 4 more and 2 are left. The output still
    // ends with a zero.
    EXPECT_EQ(COXMarkup::UTF16To8(out, text, 6), 4) << "stops before a character that does not fit";
    EXPECT_STREQ(out, "a\xE4\xB8\xAD");
    const wchar_t pair[] = {0xD83D, 0xDE00, 'x', 0xD800, 0};
    // The surrogate pair becomes one four-byte character and the lone 0xD800 a '?', so 4 + 1 + 1 =
    // 6.
    EXPECT_EQ(COXMarkup::UTF16To8(out, pair, 16), 6);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80x?");
}

TEST_F(COXMarkupFile, ChineseTextRoundTripsAsUtf8WithoutMark) {
    COXMarkup doc;
    doc.AddElem(L"\u6839");
    doc.SetAttrib(L"\u540D", L"\u503C");
    doc.IntoElem();
    doc.AddElem(L"\u9879", L"\u4E2D\u6587 & \U0001F600");
    ASSERT_TRUE(doc.Save(PathOf("doc.xml")));
    const std::string expected =
        "<\xE6\xA0\xB9 \xE5\x90\x8D=\"\xE5\x80\xBC\">\r\n<\xE9\xA1\xB9>\xE4\xB8\xAD\xE6\x96\x87 &amp; "
        "\xF0\x9F\x98\x80</\xE9\xA1\xB9>\r\n</\xE6\xA0\xB9>\r\n";
    EXPECT_EQ(Bytes("doc.xml"), expected);
    // GetError is not empty after a successful save, because it carries the counts. Success has to
    // be read from the return value.
    EXPECT_EQ(doc.GetError(), FormatText(L"%d wide chars to %d bytes", doc.GetDoc().GetLength(),
                                         static_cast<int>(expected.size())));

    COXMarkup loaded;
    ASSERT_TRUE(loaded.Load(PathOf("doc.xml")));
    EXPECT_EQ(loaded.GetDoc(), doc.GetDoc());
    EXPECT_EQ(loaded.GetError(), FormatText(L"%d bytes to %d wide chars", static_cast<int>(expected.size()),
                                            doc.GetDoc().GetLength()));
    ASSERT_TRUE(loaded.FindChildElem(L"\u9879"));
    EXPECT_EQ(loaded.GetChildData(), L"\u4E2D\u6587 & \U0001F600");
    EXPECT_EQ(FileCount(), 1u) << "no temporary file stays behind";
}

TEST_F(COXMarkupFile, LoadReadsBadBytesAsQuestionMarksAndKeepsAMark) {
    Write("bad.xml", "\xEF\xBB\xBF<r a='\xFF'>\xC3(x</r>");
    COXMarkup doc;
    EXPECT_TRUE(doc.Load(PathOf("bad.xml")));
    // The mark stays in the document as U+FEFF and does not stop the parse. 0xC3 needs a
    // continuation byte, so it becomes '?' by itself and the '(' survives.
    EXPECT_EQ(doc.GetDoc(), L"\uFEFF<r a='?'>?(x</r>");
    EXPECT_EQ(doc.GetError(), L"19 bytes to 17 wide chars");
    doc.FindElem();
    EXPECT_EQ(doc.GetAttrib(L"a"), L"?");
    EXPECT_EQ(doc.GetData(), L"?(x");

    // A parse problem follows the count message.
    Write("broken.xml", "<r>");
    EXPECT_FALSE(doc.Load(PathOf("broken.xml")));
    EXPECT_EQ(doc.GetError(), L"3 bytes to 3 wide chars, Element 'r' at offset 0 not ended");
}

TEST_F(COXMarkupFile, FailuresGiveTheSystemTextAndKeepTheDocument) {
    COXMarkup doc(L"<r/>");
    EXPECT_FALSE(doc.Load(PathOf("missing.xml")));
    EXPECT_FALSE(doc.GetError().IsEmpty());
    EXPECT_EQ(doc.GetDoc(), L"<r/>");
    EXPECT_FALSE(doc.Save(PathOf("no/such/folder/doc.xml")));
    EXPECT_FALSE(doc.GetError().IsEmpty());
    CString text, message;
    EXPECT_FALSE(COXMarkup::ReadTextFile(CString::FromUtf8(m_folder.string()), text, &message));
    EXPECT_FALSE(message.IsEmpty()) << "a folder is no document";
}

TEST_F(COXMarkupFile, SaveThatCannotWriteKeepsTheOldFile) {
    Write("doc.xml", "<old/>");
    COXMarkup doc;
    doc.AddElem(L"new", CString(L'x', 5000));

    // Files may not grow past 100 bytes for a moment: the write of the new text fails.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that Save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = doc.Save(PathOf("doc.xml"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the handler hold for the whole process, so both are put back before the checks
    // run.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(doc.GetError().IsEmpty());
    EXPECT_EQ(Bytes("doc.xml"), "<old/>");
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_TRUE(doc.Save(PathOf("doc.xml")));
    // <new> takes 5 characters, the data 5000, </new> 6 and the line break 2, together 5013.
    EXPECT_EQ(Bytes("doc.xml").size(), 5013u);
}

TEST_F(COXMarkupFile, SaveThroughALinkReplacesTheFileItNames) {
    Write("target.xml", "<old/>");
    fs::create_symlink(m_folder / "target.xml", m_folder / "link.xml");
    COXMarkup doc(L"<new/>");
    ASSERT_TRUE(doc.Save(PathOf("link.xml")));
    // Renaming a new file onto link.xml itself would replace the link with a plain file, so the
    // save has to land on the target.
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.xml"));
    EXPECT_EQ(Bytes("target.xml"), "<new/>");
}

TEST_F(COXMarkupFile, EmptyDocumentSavesAsAnEmptyFile) {
    COXMarkup doc;
    ASSERT_TRUE(doc.Save(PathOf("empty.xml")));
    EXPECT_EQ(doc.GetError(), L"0 wide chars to 0 bytes");
    // Bytes returns an empty string for a missing file as well, so existence is checked
    // separately.
    EXPECT_TRUE(fs::exists(m_folder / "empty.xml"));
    EXPECT_EQ(Bytes("empty.xml"), "");
    EXPECT_FALSE(doc.Load(PathOf("empty.xml")));
    EXPECT_EQ(doc.GetError(), L"0 bytes to 0 wide chars, Empty document");
}

// The temporary file was named after the target plus ".tmp<pid>.<n>", so a valid target name
// of 249 characters or more could not be saved ("File name too long").
TEST_F(COXMarkupFile, SaveFailedOnLongValidFileNames) {
    // Common Linux file systems allow 255 bytes in a name, so 250 leaves too little room for a
    // suffix of ".tmp", process id and number.
    const std::string name = std::string(246, 'n') + ".xml";
    ASSERT_EQ(name.size(), 250u);
    Write(name.c_str(), "<old/>");
    fs::permissions(m_folder / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    COXMarkup doc(L"<new/>");
    ASSERT_TRUE(doc.Save(PathOf(name.c_str()))) << doc.GetError().str();
    EXPECT_EQ(Bytes(name.c_str()), "<new/>");
    EXPECT_EQ(FileCount(), 1u) << "no temporary file is left behind";
    EXPECT_EQ(fs::status(m_folder / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the target keeps its permission bits";
}

// A start tag over 1,048,575 characters or an end tag over 511 must not spill into the
// neighbouring records' offsets.
TEST(COXMarkupLongTags, HugeAttributeAndLongNameParseReadAndEdit) {
    const CString value(L'v', 1100000);
    // The end tag for this name takes 603 characters, above the 511 named above, as the attribute
    // value puts its start tag above 1,048,575.
    const CString name(L'n', 600);
    COXMarkup doc(L"<r><a big=\"" + value + L"\">x</a><" + name + L">y</" + name + L"><z/></r>");
    ASSERT_TRUE(doc.IsWellFormed()) << doc.GetError().str();
    ASSERT_TRUE(doc.FindChildElem(L"a"));
    EXPECT_EQ(doc.GetChildAttrib(L"big"), value);
    EXPECT_EQ(doc.GetChildData(), L"x");
    ASSERT_TRUE(doc.FindChildElem(name));
    EXPECT_EQ(doc.GetChildData(), L"y");
    ASSERT_TRUE(doc.FindChildElem(L"z"));
    EXPECT_EQ(Tree(doc), L"r(a " + name.str() + L" z)");

    doc.ResetChildPos();
    doc.FindChildElem(L"a");
    // The text grows by one character here and again in SetChildData, so the offsets of the
    // records behind it have to move along.
    ASSERT_TRUE(doc.SetChildAttrib(L"big", value + L"w"));
    ASSERT_TRUE(doc.SetChildData(L"x2"));
    doc.FindChildElem(name);
    ASSERT_TRUE(doc.SetChildData(L"y2"));
    ASSERT_TRUE(doc.AddChildElem(name, L"after"));
    ASSERT_TRUE(doc.FindChildElem(L"z"));
    ASSERT_TRUE(doc.RemoveChildElem());
    // After the removal of z the child position falls back to the previous sibling, the element
    // just added.
    EXPECT_EQ(doc.GetChildTagName(), name);
    EXPECT_EQ(doc.GetChildData(), L"after");
    ExpectSameAsFreshParse(doc);
    EXPECT_TRUE(COXMarkup(doc.GetDoc()).IsWellFormed());
}

}  // namespace
