// A cell's text to and from the form a workbook holds: the "_xHHHH_" escapes Excel writes and
// reads, the characters XML cannot hold, and the cell limit in UTF-16 units.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/DeflateTail.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OrvoPlatform/core/Path.h"
#include "common/ScratchFolder.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return CString(text.c_str()).ToUtf8().GetString();
}

// One part of a hand-made package: its bytes as stored, and what the headers say of them.
struct PackedPart {
    std::string name;
    int method = 8;  // 0 stored, 8 deflated
    std::string data;
    unsigned long crc = 0;
    size_t size = 0;
};

PackedPart Pack(const std::string& name, const std::string& text, int method) {
    PackedPart part{name, method, text, crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()),
                    text.size()};
    if (method == 8) {
        z_stream stream{};
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        part.data.assign(deflateBound(&stream, text.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(part.data.data());
        stream.avail_out = static_cast<uInt>(part.data.size());
        deflate(&stream, Z_FINISH);
        part.data.resize(stream.total_out);
        deflateEnd(&stream);
    }
    return part;
}

// A zip archive of the parts, their headers written as given (sizes and checksums need not fit).
std::string ZipOf(const std::vector<PackedPart>& parts) {
    std::string file, directory;
    auto put = [](std::string& out, unsigned long value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
    };
    for (const PackedPart& part : parts) {
        const unsigned long at = file.size();
        put(file, 0x04034b50, 4);
        put(file, 20, 2);
        put(file, 0, 2);
        put(file, part.method, 2);
        put(file, 0, 4);  // time and date
        put(file, part.crc, 4);
        put(file, part.data.size(), 4);
        put(file, part.size, 4);
        put(file, part.name.size(), 2);
        put(file, 0, 2);
        file += part.name + part.data;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, part.method, 2);
        put(directory, 0, 4);
        put(directory, part.crc, 4);
        put(directory, part.data.size(), 4);
        put(directory, part.size, 4);
        put(directory, part.name.size(), 2);
        put(directory, 0, 2 + 2 + 2 + 2 + 4);  // extra, comment, disk, attributes
        put(directory, at, 4);
        directory += part.name;
    }
    const unsigned long start = file.size();
    file += directory;
    put(file, 0x06054b50, 4);
    put(file, 0, 4);
    put(file, parts.size(), 2);
    put(file, parts.size(), 2);
    put(file, directory.size(), 4);
    put(file, start, 4);
    put(file, 0, 2);
    return file;
}

}  // namespace

// A writer checks the workbook it has just made: each sheet must read back whole to its closing
// tag. The sheet is read through in pieces, so a long one ends in a piece of its own.
TEST(OXSheetTextTest, AWrittenWorkbookIsWholeOnlyWhenEachSheetReadsToItsEnd) {
    std::string rows;
    for (int i = 0; i < 40000; ++i)
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c t=\"inlineStr\"><is><t>" +
                std::to_string(i * 7919) + "</t></is></c></row>";
    const std::string whole = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>\n";
    const std::string open = "<worksheet><sheetData>" + rows + "</sheetData>";
    auto cutData = [](PackedPart part) {
        part.data.resize(part.data.size() / 2);
        return part;
    };
    auto withSize = [](PackedPart part, size_t size) {
        part.size = size;
        return part;
    };
    auto withMore = [](PackedPart part) {
        part.data += "more";
        return part;
    };
    auto withCrc = [](PackedPart part) {
        part.crc ^= 1;
        return part;
    };
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const PackedPart deflated = Pack(sheet, whole, 8);
    const struct {
        const char* name;
        std::vector<PackedPart> parts;
        const wchar_t* error;  // a part of the error text; null when whole
    } cases[] = {
        {"deflated", {deflated}, nullptr},
        {"stored", {Pack(sheet, whole, 0)}, nullptr},
        {"short and stored", {Pack(sheet, "<worksheet/></worksheet>", 0)}, nullptr},
        {"no closing tag", {Pack(sheet, open, 8)}, L"cut short"},
        {"no closing tag, stored", {Pack(sheet, open, 0)}, L"cut short"},
        {"deflated data cut in half", {cutData(deflated)}, L"damaged"},
        {"longer by its header", {withSize(deflated, whole.size() + 1)}, L"damaged"},
        {"shorter by its header", {withSize(deflated, whole.size() - 1)}, L"damaged"},
        {"bytes after the stream's end", {withMore(deflated)}, L"damaged"},
        {"stored with another checksum", {withCrc(Pack(sheet, whole, 0))}, L"damaged"},
        {"no sheet", {Pack("xl/workbook.xml", whole, 8)}, L"missing"},
    };
    ScratchFolder scratch;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = scratch.path() / "book.xlsx";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << ZipOf(row.parts);
        const CString error = COXSheetText::CheckWrittenWorkbook(FromFsPath(path), 1);
        if (!row.error)
            EXPECT_TRUE(error.IsEmpty()) << Utf8(error.GetString());
        else
            EXPECT_NE(error.Find(row.error), -1) << Utf8(error.GetString());
    }
}

// A writer that knows its rows' bytes and the library's footer tells a whole sheet by its length,
// inflating only its head: a piece lost anywhere shows, even one whose part still ends with the
// closing tag. A head that may lie past the library's first write, or rows or a footer not known,
// leave the sheet to be read through.
TEST(OXSheetTextTest, ASheetOfKnownRowsIsWholeOnlyAtTheLengthWritten) {
    const std::string head = "<?xml version=\"1.0\"?>\n<worksheet><dimension ref=\"A1:A40000\"/><sheetData>";
    std::string rows;
    for (int i = 0; i < 40000; ++i)
        rows +=
            "<row r=\"" + std::to_string(i + 1) + "\"><c><v>" + std::to_string(i * 7919) + "</v></c></row>";
    const std::string footer = "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
    const std::string whole = head + rows + footer;
    const auto bytes = static_cast<std::int64_t>(rows.size());
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const struct {
        const char* name;
        std::string text;
        int method;
        std::int64_t rows;       // -1: not known
        std::size_t firstWrite;  // what the library's first write covers
        std::size_t footer;      // 0: not known
        const wchar_t* error;    // a part of the error text; null when whole
    } cases[] = {
        {"whole", whole, 8, bytes, 4096, footer.size(), nullptr},
        {"whole, stored", whole, 0, bytes, 4096, footer.size(), nullptr},
        {"the last byte lost", whole.substr(0, whole.size() - 1), 8, bytes, 4096, footer.size(),
         L"cut short"},
        {"the footer lost", head + rows, 8, bytes, 4096, footer.size(), L"cut short"},
        {"a piece of the rows lost, the end kept", head + rows.substr(0, 8192) + rows.substr(12288) + footer,
         8, bytes, 4096, footer.size(), L"cut short"},
        {"a row more than written", head + rows + "<row r=\"0\"/>" + footer, 8, bytes, 4096, footer.size(),
         L"longer than written"},
        {"the head lost with its sheetData", "<?xml" + rows + footer, 8, bytes, 4096, footer.size(),
         L"cut short"},
        {"the first write lost, the rest adding up", whole.substr(64), 8, bytes, 64, footer.size(),
         L"cut short"},
        {"head past the first write, whole", whole, 8, bytes, 32, footer.size(), nullptr},
        {"head past the first write, cut", head + rows, 8, bytes, 32, footer.size(), L"cut short"},
        {"rows not known, whole", whole, 8, -1, 4096, footer.size(), nullptr},
        {"rows not known, cut", head + rows, 8, -1, 4096, footer.size(), L"cut short"},
        {"footer not known, whole", whole, 8, bytes, 4096, 0, nullptr},
    };
    ScratchFolder scratch;
    const auto path = scratch.path() / "book.xlsx";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << ZipOf({Pack(sheet, row.text, row.method)});
        const COXSheetText::SheetRows written{row.rows, row.firstWrite};
        const CString error = COXSheetText::CheckWrittenWorkbook(FromFsPath(path), {written}, row.footer);
        if (!row.error)
            EXPECT_TRUE(error.IsEmpty()) << Utf8(error.GetString());
        else
            EXPECT_NE(error.Find(row.error), -1) << Utf8(error.GetString());
    }
    // The footer a writer learns from a workbook of its library: what follows the rows.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ZipOf({Pack(sheet, whole, 8)});
    EXPECT_EQ(COXSheetText::SheetFooter(FromFsPath(path), bytes), footer.size());
    EXPECT_EQ(COXSheetText::SheetFooter(FromFsPath(path), bytes - 1), 0u);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ZipOf({Pack(sheet, head + rows, 8)});
    EXPECT_EQ(COXSheetText::SheetFooter(FromFsPath(path), bytes), 0u);
}

namespace {

// The text deflated (raw) at a level and strategy, with a full flush every flushEvery bytes (0:
// none), which starts a block that refers to nothing before it.
std::string Deflated(const std::string& text, int level, int strategy, size_t flushEvery) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    std::string out(
        deflateBound(&stream, text.size()) + 64 * (text.size() / (flushEvery ? flushEvery : 1) + 1), '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0; at < text.size() || at == 0;) {
        const size_t piece = flushEvery ? std::min(flushEvery, text.size() - at) : text.size() - at;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        stream.avail_in = static_cast<uInt>(piece);
        at += piece;
        deflate(&stream, at >= text.size() ? Z_FINISH : Z_FULL_FLUSH);
        if (at >= text.size())
            break;
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// What inflating the whole stream says: the last 64 bytes when it ends where the stream does and
// at the length given, else nothing.
bool InflatedTail(const std::string& data, size_t size, std::string& tail) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::string out(size + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.total_in == data.size() && stream.total_out == size;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    tail = whole ? out.substr(out.size() - std::min<size_t>(64, out.size())) : std::string();
    return whole;
}

}  // namespace

// A deflated part's tail is read by walking its stream without the output and inflating only its
// last blocks. Every stream reads as a whole inflate reads it: the same tail, or a refusal where
// zlib refuses it or its lengths are not the header's; texts with zero bytes and tails made of
// copies from before the last block, every kind of block, and streams damaged in many ways.
TEST(OXSheetTextTest, APartsTailReadsAsAWholeInflateReadsIt) {
    std::minstd_rand random(11);
    std::string rows, binary, copied;
    for (int i = 0; i < 12000; ++i)
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c><v>" + std::to_string(i * 7919 % 1000) +
                "</v></c></row>";
    rows += "</worksheet>";
    for (int i = 0; i < 80000; ++i)
        binary += static_cast<char>(random() % 7 == 0 ? 0 : random() % 256);
    std::string phrase;
    for (int i = 0; i < 600; ++i)
        phrase += static_cast<char>('a' + random() % 26);
    copied = phrase;
    for (int i = 0; i < 100000; ++i)
        copied += static_cast<char>(random() % 2 ? 'x' : 'y');
    copied += phrase;  // the end repeats text 32K and more before it: the whole stream is needed
    const struct {
        const char* name;
        const std::string* text;
    } texts[] = {{"sheet rows", &rows},
                 {"bytes with zeros", &binary},
                 {"a tail from far back", &copied},
                 {"short", nullptr}};
    const std::string shortText = "<worksheet/>";
    const struct {
        const char* name;
        int level, strategy;
        size_t flushEvery;
    } packings[] = {
        {"stored", 0, Z_DEFAULT_STRATEGY, 0},
        {"fastest", 1, Z_DEFAULT_STRATEGY, 0},
        {"default", 6, Z_DEFAULT_STRATEGY, 0},
        {"best", 9, Z_DEFAULT_STRATEGY, 0},
        {"fixed codes", 6, Z_FIXED, 0},
        {"codes only", 6, Z_HUFFMAN_ONLY, 0},
        {"runs", 6, Z_RLE, 0},
        {"full flushes", 6, Z_DEFAULT_STRATEGY, 20000},
        {"stored with flushes", 0, Z_DEFAULT_STRATEGY, 70000},
    };
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool whole;  // whether it must stay whole; the others are as zlib reads them
    } damages[] = {
        {"none", [](std::string&) {}, true},
        {"a byte changed a third in", [](std::string& d) { d[d.size() / 3] ^= 0x5A; }, false},
        {"a byte changed near the end", [](std::string& d) { d[d.size() - 3] ^= 0x21; }, false},
        {"a bit changed at the start", [](std::string& d) { d[0] ^= 0x04; }, false},
        {"the last byte gone", [](std::string& d) { d.pop_back(); }, false},
        {"cut in half", [](std::string& d) { d.resize(d.size() / 2); }, false},
        {"a byte more", [](std::string& d) { d += 'x'; }, false},
    };
    ScratchFolder scratch;
    const std::string sheet = "xl/worksheets/sheet1.xml";
    for (const auto& text : texts)
        for (const auto& packing : packings)
            for (const auto& damage : damages) {
                const std::string& plain = text.text ? *text.text : shortText;
                SCOPED_TRACE(std::string(text.name) + ", " + packing.name + ", " + damage.name);
                PackedPart part{sheet, 8,
                                Deflated(plain, packing.level, packing.strategy, packing.flushEvery), 0,
                                plain.size()};
                damage.damage(part.data);
                std::string expected;
                const bool whole = InflatedTail(part.data, plain.size(), expected);
                if (damage.whole) {
                    ASSERT_TRUE(whole);
                }
                // The own inflater alone: a whole stream is whole to it too (the reader falling
                // back to zlib would hide it), and what zlib refuses it refuses.
                size_t at = 0;
                const DeflateTail own = InflateDeflateTail(
                    [&](unsigned char* buffer, size_t size) {
                        const size_t n = std::min(size, part.data.size() - at);
                        std::copy_n(part.data.data() + at, n, buffer);
                        at += n;
                        return static_cast<std::int64_t>(n);
                    },
                    plain.size(), 64);
                if (damage.whole) {
                    EXPECT_TRUE(own.whole) << own.why;
                    EXPECT_EQ(own.output, plain.size());
                    EXPECT_TRUE(own.tail == expected);
                } else if (!whole) {
                    EXPECT_FALSE(own.whole && own.input == part.data.size() && own.output == plain.size());
                }
                CZipReader package;
                ASSERT_TRUE(package.OpenBytes(ZipOf({part})));
                std::string tail;
                CString error;
                EXPECT_EQ(package.ReadEntryTail(sheet, 64, tail, &error), whole) << Utf8(error.GetString());
                EXPECT_TRUE(tail == expected);
                if (!whole) {
                    EXPECT_NE(error.Find(L"damaged"), -1) << Utf8(error.GetString());
                }
            }
    // Streams made by hand that no deflater writes.
    const struct {
        const char* name;
        std::string data;
        size_t size;
    } made[] = {
        {"a copy from before the start", std::string("\x03\x02\x00", 3), 3},
        {"a block of the fourth type", "\x07", 1},
        {"a stored length unlike its complement", std::string("\x01\x05\x00\x00\x00hello", 10), 5},
    };
    for (const auto& stream : made) {
        SCOPED_TRACE(stream.name);
        std::string expected;
        ASSERT_FALSE(InflatedTail(stream.data, stream.size, expected));
        CZipReader package;
        ASSERT_TRUE(package.OpenBytes(ZipOf({PackedPart{sheet, 8, stream.data, 0, stream.size}})));
        std::string tail;
        CString error;
        EXPECT_FALSE(package.ReadEntryTail(sheet, 64, tail, &error));
        EXPECT_NE(error.Find(L"damaged"), -1) << Utf8(error.GetString());
    }
}

TEST(OXSheetTextTest, EscapesReadBackAsExcelWritesThem) {
    const struct {
        const char* name;
        const wchar_t* cell;
        const wchar_t* text;
    } cases[] = {
        {"carriage return", L"a_x000D_b", L"a\rb"},
        {"escaped underscore", L"_x005F_x0041_", L"_x0041_"},
        {"lower-case digits", L"_x00e9_", L"\u00e9"},
        {"surrogate pair", L"_xD83D__xDE00_", L"\U0001F600"},
        {"lone surrogate", L"_xD800_x", L"\uFFFDx"},
        {"not four digits", L"_x41_ _x00zz_ _x0041", L"_x41_ _x00zz_ _x0041"},
        {"plain", L"中文 & <b>", L"中文 & <b>"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8(COXSheetText::FromCell(row.cell).GetString()), Utf8(row.text));
    }
}

TEST(OXSheetTextTest, CellsHoldWhatXmlCanWithinTheLimit) {
    const std::wstring emoji = L"\U0001F600";
    std::wstring pairs;  // 16,384 characters, 32,768 UTF-16 units
    for (int i = 0; i < 16384; ++i)
        pairs += emoji;
    std::wstring escapes;  // 32,774 characters, each "_x0041_" written in 13
    for (int i = 0; i < 4682; ++i)
        escapes += L"_x0041_";
    const struct {
        const char* name;
        std::wstring text;
        bool cut;
        std::wstring cell;
    } cases[] = {
        {"non-characters dropped", L"a\uFFFEb\uFFFFc", false, L"abc"},
        {"escape form kept", L"_x0041_", false, L"_x005F_x0041_"},
        {"exactly the limit", std::wstring(32767, L'x'), false, std::wstring(32767, L'x')},
        {"one past the limit", std::wstring(32768, L'x'), true, std::wstring(32766, L'x') + L"\u2026"},
        {"pairs count twice and are not split", pairs, true, pairs.substr(0, 16383) + L"\u2026"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string out;
        EXPECT_EQ(COXSheetText::ToCell(row.text, out), row.cut);
        EXPECT_EQ(out, Utf8(row.cell));
    }
    // Escapes count as written: the written text stays within what the library takes.
    std::string out;
    EXPECT_TRUE(COXSheetText::ToCell(escapes, out));
    const CString written = CString::FromUtf8(out);
    EXPECT_LE(written.GetLength(), 32767);
    EXPECT_GT(written.GetLength(), 32767 - 13);
    EXPECT_EQ(Utf8(written.Right(7).GetString()), Utf8(L"x0041_\u2026"));
}

// A text the workbook takes as it is must be exactly what ToCell makes of it; anything ToCell
// would change, and bytes that are not well-formed UTF-8, go through ToCell.
TEST(OXSheetTextTest, UnchangedTextsAreTheOnesToCellLeavesAlone) {
    std::wstring pairs;  // 16,383 characters above U+FFFF and one more: 32,767 UTF-16 units
    for (int i = 0; i < 16383; ++i)
        pairs += L"\U0001F600";
    const struct {
        const char* name;
        std::wstring text;
        bool asIs;
    } wide[] = {
        {"empty", L"", true},
        {"ASCII and CJK", L"新闻 123 标题 第0列 & <b>", true},
        {"underscores without an escape", L"a_b_ _X0041_ x_", true},
        {"character above U+FFFF", L"a\U0001F600b", true},
        {"replacement character", L"a\uFFFDb", true},
        {"exactly the limit in pairs", pairs + L"x", true},
        {"exactly the limit", std::wstring(32767, L'x'), true},
        {"escape form", L"a_x0041_b", false},
        {"underscore and x without digits", L"snake_xy", false},
        {"U+FFFE", L"a\uFFFEb", false},
        {"U+FFFF", L"a\uFFFF", false},
        {"one past the limit", std::wstring(32768, L'x'), false},
        {"one past the limit in pairs", pairs + L"\U0001F600", false},
        {"CJK after a long ASCII run", L"a long run of ASCII then 新闻", true},
        {"underscore after a long ASCII run", L"a long run of ASCII_then more", true},
        {"escape form after a long ASCII run", L"a long run of ASCII_x0041_", false},
        {"U+FFFE after a long CJK run", L"新闻标题北京数据上海第一列新闻标题北京数据上海\uFFFE", false},
        {"U+FFFF at the end of a long run", std::wstring(40, L'x') + L"\uFFFF", false},
        {"a long ASCII run, then pairs past the limit", std::wstring(32001, L'x') + pairs.substr(0, 384),
         false},
        {"a long ASCII run, then pairs to the limit", std::wstring(32001, L'x') + pairs.substr(0, 383), true},
    };
    for (const auto& row : wide) {
        SCOPED_TRACE(row.name);
        const std::string utf8 = Utf8(row.text);
        EXPECT_EQ(COXSheetText::FitsCellAsIs(utf8), row.asIs);
        std::string cell;
        COXSheetText::ToCell(row.text, cell);
        if (row.asIs) {
            EXPECT_EQ(cell, utf8);
        }
        // The wide text's own test answers exactly whether ToCell leaves it as it is.
        EXPECT_EQ(COXSheetText::IsCellAsIs(row.text), cell == utf8);
    }
    const struct {
        const char* name;
        std::string bytes;
    } illFormed[] = {
        {"stray continuation byte", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"byte that never leads", "\xF5\x80\x80\x80"},
        {"sequence cut at the end", "\xE4\xB8"},
        {"sequence broken by ASCII",
         "\xE4"
         "a\xB8"},
        {"stray continuation byte after a long ASCII run", "sixteen bytes of ASCII\x80"},
        {"overlong slash after a long ASCII run", "sixteen bytes of ASCII\xC0\xAF"},
        {"sequence cut at the end of a long run", "seventeen bytes of ASCII\xE4\xB8"},
    };
    for (const auto& row : illFormed) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(COXSheetText::FitsCellAsIs(row.bytes));
    }
}
