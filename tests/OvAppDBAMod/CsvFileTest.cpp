// The CSV reader over files of the cases that matter: the quoting rules, line ends, encodings,
// the column count and its statuses, and the record bound.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvAppDBAMod/OXCsvFile.h"
#include "common/ScratchFolder.h"

namespace {

// The reader is given up through Release() and not through delete, so the unique_ptr needs this
// deleter. It takes the interface pointer, to which a COXCsvFile pointer converts.
struct CsvDeleter {
    void operator()(IAdoCvsFile* file) const { file->Release(); }
};
using CsvPtr = std::unique_ptr<COXCsvFile, CsvDeleter>;

// What one ReadRecord must leave behind. In the cases below the answer is 1 with status 0, or 0
// with status 5 for an unclosed quote, 6 for more fields than the column count, and 7 for a record
// over the bound.
struct Record {
    int answer;
    int status;
    // 1 when the line itself had a single field, even if the record has more slots: "next" after a
    // record of two fields gives 1 here and 2 columns.
    int single;
    // The reader's column count after the record, not the number of fields in the line; a short
    // line leaves the remaining slots empty.
    int columns;
    std::vector<std::string> values;  // UTF-8; the first slots of the record
};

// One file and the settings to read it with. The defaults mean that a setter is not called at all,
// except for keepBlanks, which is passed each time.
struct CsvCase {
    const char* name;
    std::string bytes;
    std::vector<Record> records;  // then the end: 0 with status 0
    // Unset differs from 0: with 0 the setter is called, and the first record must then still
    // decide the count.
    std::optional<int> columnCount = std::nullopt;
    const wchar_t* charset = nullptr;
    size_t limit = 0;
    bool keepBlanks = false;
};

// Writes the byte order mark FF FE and then the low byte of each unit before the high one, so "中"
// (U+4E2D) becomes 2D 4E.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// D6 opens a two-byte sequence in UTF-8 but D0 cannot continue it, so these bytes are ill-formed
// there and give the encoding away.
const char kGbChinese[] = "\xD6\xD0\xCE\xC4";                    // "中文" in GB18030
const char kGbHeader[] = "\xC3\xFB\xB3\xC6,\xD7\xB4\xCC\xAC\n";  // "名称,状态" in GB18030
// D7 B4 and CC AC are each a lead byte with a proper continuation, so this text alone cannot show
// its encoding; another line of the file has to.
const char kGbStatus[] = "\xD7\xB4\xCC\xAC";                     // "状态": its bytes are also valid UTF-8

// The bounds can be followed by hand. With 12, "short,x" fits and the line of 25 characters is
// refused, after which reading goes on at "ok". With 10, the open quote takes in "abc, def and
// ghi, 13 characters with their line ends, and is given up there, so "jkl" is the next record. A
// record longer than the count is an error once: with count 2, "a,b,c" answers 0 and raises the
// count to 3, and "d,e,f" then passes.
std::vector<CsvCase> Cases() {
    // Two long cases depend on their lengths: 65,535 letters put the three bytes of "中" across the
    // 65,536 edge, and 70,000 letters put the first bytes that are not UTF-8 behind it. The latter
    // must still change how the first line is read.
    return {
        {"three fields, a quoted comma with blanks around the quotes",
         "a ,  \"b, c\"  , d\n",
         {{1, 0, 0, 3, {"a", "b, c", "d"}}}},
        {"a doubled quote, and a delimiter before the line end",
         "\"say \"\"hi\"\"\",x,\n",
         {{1, 0, 0, 3, {"say \"hi\"", "x", ""}}}},
        {"a quoted field over two lines, then the next record",
         "\"line1\nline2\",b\nnext\n",
         {{1, 0, 0, 2, {"line1\nline2", "b"}}, {1, 0, 1, 2, {"next", ""}}}},
        {"an empty line", "\n", {{1, 0, 1, 1, {""}}}},
        {"count 2 and a record of three, then one of three",
         "a,b,c\nd,e,f\n",
         {{0, 6, 0, 3, {"a", "b", "c"}}, {1, 0, 0, 3, {"d", "e", "f"}}},
         2},
        {"an unclosed quote at the end keeps the text",
         "a,\"open text\nmore",
         {{0, 5, 0, 2, {"a", "open text\nmore\n"}}}},
        {"blanks around an unquoted field dropped, inside kept",
         "  lead and  trail \t,x\n",
         {{1, 0, 0, 2, {"lead and  trail", "x"}}}},
        {"a quote inside an unquoted field opens a quoted stretch",
         "ab\"c,d\"e,f\n",
         {{1, 0, 0, 2, {"abc,de", "f"}}}},
        {"CR LF and LF",
         "a,b\r\nc,d\ne,f\r\n",
         {{1, 0, 0, 2, {"a", "b"}}, {1, 0, 0, 2, {"c", "d"}}, {1, 0, 0, 2, {"e", "f"}}}},
        {"a CR alone is a blank inside the line", "a\rb,c\r\n", {{1, 0, 0, 2, {"a\rb", "c"}}}},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF中文,b\n", {{1, 0, 0, 2, {"中文", "b"}}}},
        {"UTF-8 without a BOM", "中文,b\n", {{1, 0, 0, 2, {"中文", "b"}}}},
        {"UTF-16LE with a BOM",
         Utf16Le(u"中文,b\r\nx,\u3000y\r\n"),
         {{1, 0, 0, 2, {"中文", "b"}}, {1, 0, 0, 2, {"x", "y"}}}},
        {"GB18030", std::string(kGbChinese) + ",b\n", {{1, 0, 0, 2, {"中文", "b"}}}},
        {"a UTF-8 file with one GB18030 line",
         "名称,状态\n中文,a\n" + std::string(kGbChinese) + ",b\n新闻,c\n",
         {{1, 0, 0, 2, {"名称", "状态"}},
          {1, 0, 0, 2, {"中文", "a"}},
          {1, 0, 0, 2, {"中文", "b"}},
          {1, 0, 0, 2, {"新闻", "c"}}}},
        {"a UTF-8 file cut off inside its last character",
         "名称,状态\n新闻,中\xE6\x96",
         {{1, 0, 0, 2, {"名称", "状态"}}, {1, 0, 0, 2, {"新闻", "中\uFFFD"}}}},
        {"a BOM keeps UTF-8 for an ill-formed line",
         "\xEF\xBB\xBF中文,a\n" + std::string(kGbChinese) + ",b\n",
         {{1, 0, 0, 2, {"中文", "a"}}, {1, 0, 0, 2, {"\uFFFD\uFFFD\uFFFD\uFFFD", "b"}}}},
        {"a GB18030 file with a line whose bytes are also valid UTF-8",
         std::string(kGbHeader) + "ok," + kGbStatus + "\n",
         {{1, 0, 0, 2, {"名称", "状态"}}, {1, 0, 0, 2, {"ok", "状态"}}}},
        {"GB18030 far past the first read decides the file",
         "ok," + std::string(kGbStatus) + "\n\"" + std::string(70000, 'x') + kGbChinese + "\"\n",
         {{1, 0, 0, 2, {"ok", "状态"}}, {1, 0, 1, 2, {std::string(70000, 'x') + "中文"}}}},
        {"a UTF-8 character across the reader's reads",
         std::string(65535, 'a') + "中,b\n",
         {{1, 0, 0, 2, {std::string(65535, 'a') + "中", "b"}}}},
        {"a charset named for the file",
         std::string(kGbChinese) + ",b\n",
         {{1, 0, 0, 2, {"中文", "b"}}},
         std::nullopt,
         L"GB18030"},
        {"the ideographic space trimmed", "\u3000a b\u3000,x\n", {{1, 0, 0, 2, {"a b", "x"}}}},
        {"blanks of unquoted fields kept when asked, those around quotes not",
         "  lead and  trail \t, \u3000x,  \"q \" , a \"b\" c\n   \n",
         {{1, 0, 0, 4, {"  lead and  trail \t", " \u3000x", "q ", " a b c"}}, {1, 0, 1, 4, {"   "}}},
         std::nullopt,
         nullptr,
         0,
         true},
        {"count 0 takes the first record's count, a longer record raises it",
         "a,b,c\nd,e,f\ng,h,i,j\n",
         {{1, 0, 0, 3, {"a", "b", "c"}}, {1, 0, 0, 3, {"d", "e", "f"}}, {0, 6, 0, 4, {"g", "h", "i", "j"}}},
         0},
        {"count -1 likewise", "a,b\n", {{1, 0, 0, 2, {"a", "b"}}}, -1},
        {"a NUL byte and no final line end",
         std::string("a\0b,c", 5),
         {{1, 0, 0, 2, {std::string("a\0b", 3), "c"}}}},
        {"a record over the bound, then the next line",
         "short,x\nthis line is far too long\nok\n",
         {{1, 0, 0, 2, {"short", "x"}}, {0, 7, 0, 2, {}}, {1, 0, 1, 2, {"ok", ""}}},
         std::nullopt,
         nullptr,
         12},
        {"an unclosed quote over the bound",
         "\"abc\ndef\nghi\njkl\nmno\n",
         {{0, 7, 0, 0, {}}, {1, 0, 1, 1, {"jkl"}}, {1, 0, 1, 1, {"mno"}}},
         std::nullopt,
         nullptr,
         10},
    };
}

TEST(CsvFile, RecordsOfEachFile) {
    ScratchFolder folder;
    for (const CsvCase& row : Cases()) {
        SCOPED_TRACE(row.name);
        const CString path = folder / L"data.csv";
        // The same path is written again for each case; the reader of the case before was released
        // at the end of its pass through the loop.
        PutBytes(path, row.bytes);
        CsvPtr csv(new COXCsvFile);
        CString error;
        ASSERT_EQ(csv->Open(path, 0, &error), 1) << error.ToUtf8().str();
        // The settings are made after Open and before the first ReadRecord, so they hold for the
        // whole file.
        if (row.columnCount)
            csv->SetColumnCount(*row.columnCount);
        if (row.charset) {
            ASSERT_EQ(csv->SetCharset(row.charset), 1);
        }
        if (row.limit)
            csv->SetRecordLimit(row.limit);
        csv->SetKeepBlanks(row.keepBlanks);
        for (size_t r = 0; r < row.records.size(); ++r) {
            SCOPED_TRACE("record " + std::to_string(r + 1));
            const Record& want = row.records[r];
            EXPECT_EQ(csv->ReadRecord(), want.answer);
            EXPECT_EQ(csv->GetStatus(), want.status);
            // For a record over the bound only the answer and status are compared; the next pass
            // checks that reading goes on behind it.
            if (want.status == 7)
                continue;
            EXPECT_EQ(csv->IsSingleField(), want.single);
            EXPECT_EQ(csv->GetColumnCount(), want.columns);
            // Only the listed values are compared, so a case may name fewer than the record has
            // columns.
            for (size_t i = 0; i < want.values.size(); ++i) {
                CString value;
                EXPECT_EQ(csv->GetField(static_cast<int>(i), value), 1);
                // Compared as strings with a length, so a NUL inside a field counts and does not
                // end the comparison.
                EXPECT_EQ(value.ToUtf8().str(), want.values[i]) << "field " << i;
            }
        }
        // Status 0 beside the answer 0 tells the end of the file from a record with a fault.
        EXPECT_EQ(csv->ReadRecord(), 0);
        EXPECT_EQ(csv->GetStatus(), 0);
    }
}

// ReadRecord answers 0 for a record with a status too, and the status had no getter: a loop
// stopped at the first long record and dropped the rest.
TEST(CsvFile, ALoopGoesOnAfterALongRecord) {
    ScratchFolder folder;
    // "a,b" sets the count to 2, "c,d,e" exceeds it and raises it to 3, "f,g" then passes as a
    // short record, and the last line ends inside its quote: statuses 0, 6, 0 and 5.
    PutBytes(folder / L"long.csv", "a,b\nc,d,e\nf,g\n\"cut");
    CsvPtr csv(new COXCsvFile);
    ASSERT_EQ(csv->Open(folder / L"long.csv", 0, nullptr), 1);
    std::vector<int> statuses;
    // The loop ends only when both are 0. The status is asked right after the read, before another
    // call can change it.
    while (csv->ReadRecord() || csv->GetStatus() != 0)
        statuses.push_back(csv->GetStatus());
    EXPECT_EQ(statuses, (std::vector<int>{0, 6, 0, 5}));

    // Back to the start, the count kept.
    EXPECT_EQ(csv->SeekToBegin(), 1);
    EXPECT_EQ(csv->ReadRecord(), 1);
    CString value;
    EXPECT_EQ(csv->GetField(0, value), 1);
    EXPECT_EQ(value, L"a");
    // The count of 3 from the first pass still holds, so "a,b" now has a third slot, which is
    // readable and empty.
    EXPECT_EQ(csv->GetColumnCount(), 3);
    EXPECT_EQ(csv->GetField(2, value), 1);
    EXPECT_EQ(value, L"");
    // Outside the slots: status 1 and an empty value.
    value = L"stale";
    // With three slots the last index is 2. GetField writes the same status as ReadRecord, so a
    // failed field read replaces the status of the record.
    EXPECT_EQ(csv->GetField(3, value), 0);
    EXPECT_EQ(csv->GetStatus(), 1);
    EXPECT_EQ(value, L"");
    EXPECT_EQ(csv->GetField(-1, value), 0);
    // Setting the count clears the status and widens the record already read: slot 4 is readable
    // without another ReadRecord.
    csv->SetColumnCount(5);
    EXPECT_EQ(csv->GetStatus(), 0);
    EXPECT_EQ(csv->GetField(4, value), 1);
}

TEST(CsvFile, OpenAndCharsetFailures) {
    ScratchFolder folder;
    CsvPtr csv(new COXCsvFile);
    CString error;
    // The message ends with the path that was asked for. The same object can be opened again after
    // the failure, as the next call does.
    EXPECT_EQ(csv->Open(folder / L"missing.csv", 0, &error), 0);
    EXPECT_EQ(error, L"The file could not be located. (" + (folder / L"missing.csv") + L")");
    EXPECT_EQ(csv->Open(folder.Folder(), 0, &error), 1);  // a folder opens, and reads nothing
    EXPECT_EQ(csv->ReadRecord(), 0);
    // An unknown name and an empty one are both answered with 0, not with an exception.
    EXPECT_EQ(csv->SetCharset(L"no-such-charset"), 0);
    EXPECT_EQ(csv->SetCharset(L""), 0);
}

}  // namespace
