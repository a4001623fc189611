// Formula results read from an .xls workbook stream built record by record: the kinds of result,
// text over continuation records, and streams damaged at each place a reader could overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvAppDBAMod/OXXlsFormulas.h"

namespace {

// Writes the low byte first, as the workbook format does: 0x0600 becomes the bytes 00 06. Bits
// above the sixteenth are dropped.
std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// The low half comes first, so 0x00012345 becomes 45 23 01 00.
std::string U32(unsigned v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}
// Puts the type and the data length in front of the data, which is the frame the reader steps
// along. The length has 16 bits, so the data must stay below 65536 bytes; the longest record here
// has 6003.
std::string Record(unsigned type, const std::string& data) {
    return U16(type) + U16(static_cast<unsigned>(data.size())) + data;
}
// Starts a part of the stream. The first word is the format version the reader accepts, the second
// tells the globals (5) from a worksheet (0x10).
std::string Bof(unsigned kind) {
    return Record(0x0809, U16(0x0600) + U16(kind) + std::string(12, '\0'));
}
// A cell style whose second word is its number format. Format 14 makes it a date style, and a
// formula names a style by its position among these records, counted from 0.
std::string Xf(unsigned format) {
    return Record(0x00E0, U16(0) + U16(format) + std::string(16, '\0'));
}

// A FORMULA record with its 8-byte result.
std::string Formula(unsigned row, unsigned column, unsigned style, const std::string& result) {
    // The last piece is built with an explicit length because it ends in a zero byte, which a
    // plain literal would lose. Its three bytes must agree with the 3 written just before it.
    return Record(0x0006, U16(row) + U16(column) + U16(style) + result + U16(0) + U32(0) + U16(3) +
                              std::string("\x1e\x01\x00", 3));
}
// Copies the double as it lies in memory, which gives the file's byte order on a little-endian
// machine.
std::string Number(double value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}
// A result that is no number: 0xFFFF in the last two bytes marks it, the first byte gives the kind
// and the third the value. Six bytes and two more fill the same 8 bytes a number takes.
std::string Special(unsigned kind, unsigned value = 0) {
    return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0} + U16(0xFFFF);
}

// Globals (a date style as XF 1, a plain one as XF 0) and one worksheet "S" holding the records.
std::string Workbook(const std::string& sheetRecords, const std::string& globalsAlso = std::string()) {
    const std::string name("\x01\x00S", 3);  // one compressed character
    std::string globals = Bof(0x0005) + globalsAlso + Xf(0) + Xf(14);
    // The length of the sheet record has to be known before it is written: 4 bytes of record head,
    // 4 for the offset, 2 for flags and 3 for the name make 13.
    const size_t boundSheetSize = 4 + 6 + name.size();
    // The offset at which the worksheet begins, counted over the sheet record and the 4-byte end
    // record that still follow. Without extra globals that is 20 + 48 + 13 + 4 = 85. A wrong sum
    // would point the reader into the middle of a record.
    const size_t sheetAt = globals.size() + boundSheetSize + 4;
    globals += Record(0x0085, U32(static_cast<unsigned>(sheetAt)) + std::string("\0\0", 2) + name);
    globals += Record(0x000A, "");
    return globals + Bof(0x0010) + sheetRecords + Record(0x000A, "");
}

// Writes a cell as "kind:value" so that one comparison checks both. Rows and columns count from 1
// here, while Formula counts from 0: Formula(3, 0, ...) is read back as Cell(sheet, 4, 1). Numbers
// show six decimals because of std::to_string.
std::string Cell(const COXXlsFormulaSheet& sheet, int row, int column) {
    const COXCell* cell = sheet.cells.Find(row, column);
    if (!cell)
        return "none";
    switch (cell->kind) {
        case COXCell::text:
            return "text:" + std::string(sheet.cells.Utf8(*cell));
        case COXCell::number:
            return "number:" + std::to_string(cell->value);
        case COXCell::date:
            return "date:" + std::to_string(cell->value);
        case COXCell::boolean:
            return "boolean:" + std::to_string(static_cast<int>(cell->value));
        case COXCell::error:
            return "error";
        default:
            return "other";
    }
}

}  // namespace

// Puts one result of each kind in its own row of column A. The text result is the long way round:
// the formula says only that a text follows, another record may come between, and the text itself
// is spread over two records with different character widths.
TEST(XlsFormulas, EachKindOfResult) {
    // 1500 "中a" in UTF-16, then 1500 "äa" compressed in a continuation record.
    std::string wide;
    for (int i = 0; i < 1500; ++i)
        wide += U16(0x4E2D) + U16('a');
    // One byte per character here: 0xE4 is "ä" in Latin-1. The 3000 characters therefore take 3000
    // bytes, against 6000 bytes for the 3000 wide ones.
    std::string narrow(1500 * 2, '\0');
    for (int i = 0; i < 1500; ++i)
        narrow[2 * i] = static_cast<char>(0xE4), narrow[2 * i + 1] = 'a';  // "äa" compressed
    // The text head announces 6000 characters, 3000 wide ones in its own record and 3000 in the
    // continuation. The continuation starts with its own width byte, 0 after the 1 of the first
    // part, so a reader that keeps the old width would garble the second half.
    const std::string records =
        Formula(0, 0, 0, Number(8)) + Formula(1, 0, 1, Number(46086)) + Formula(2, 0, 0, Special(0)) +
        Record(0x04BC, std::string(10, '\0')) +  // a shared formula before the text
        Record(0x0207, U16(6000) + "\x01" + wide) + Record(0x003C, std::string(1, '\0') + narrow) +
        Formula(3, 0, 0, Special(1, 1)) + Formula(4, 0, 0, Special(2, 7)) + Formula(5, 0, 0, Special(3));
    const std::vector<COXXlsFormulaSheet> sheets = ReadXlsFormulaStream(Workbook(records));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "S");
    std::string expected;
    for (int i = 0; i < 1500; ++i)
        expected += "中a";
    for (int i = 0; i < 1500; ++i)
        expected += "äa";
    EXPECT_EQ(Cell(sheets[0], 1, 1), "number:8.000000");
    EXPECT_EQ(Cell(sheets[0], 2, 1), "date:46086.000000");
    // Uses EXPECT_TRUE and prints the first 40 bytes, since EXPECT_EQ would write thousands of
    // characters into the log on a failure.
    EXPECT_TRUE(Cell(sheets[0], 3, 1) == "text:" + expected) << Cell(sheets[0], 3, 1).substr(0, 40);
    EXPECT_EQ(Cell(sheets[0], 4, 1), "boolean:1");
    EXPECT_EQ(Cell(sheets[0], 5, 1), "error");
    // Result kind 3 leaves no cell behind, not a cell with an empty text.
    EXPECT_EQ(Cell(sheets[0], 6, 1), "none");
    // A workbook counting its dates from 1904 (DATEMODE 1): the serial is made one from 1899-12-30.
    const std::vector<COXXlsFormulaSheet> mac =
        ReadXlsFormulaStream(Workbook(Formula(0, 0, 1, Number(44624)), Record(0x0022, U16(1))));
    ASSERT_EQ(mac.size(), 1u);
    // The two date systems lie 1462 days apart: 44624 + 1462 = 46086, the same day as in the
    // workbook above.
    EXPECT_EQ(Cell(mac[0], 1, 1), "date:46086.000000");
}

// Each damaged stream gives what could be read before the damage, never more, and never reads
// past the bytes it was given (the address sanitizer build checks that).
TEST(XlsFormulas, DamagedStreamsGiveWhatWasReadBefore) {
    const std::string good = Formula(0, 0, 0, Number(1));
    // The whole stream ends with the text "abcd" and a 4-byte end record. The case that cuts 6
    // bytes off therefore loses the end record and "cd", while the text head still promises four
    // characters.
    const std::string full = Workbook(good + Formula(1, 0, 0, Special(0)) +
                                      Record(0x0207, U16(4) + std::string(1, '\0') + "abcd"));
    const struct {
        const char* name;
        std::string stream;
        // With 0 sheets the two cell texts are not looked at and stay empty in the table.
        size_t sheets;
        const char* a1;
        const char* a2;
    } cases[] = {
        {"whole", full, 1, "number:1.000000", "text:abcd"},
        {"empty", "", 0, "", ""},
        {"not a workbook", std::string(4096, 'a'), 0, "", ""},
        {"an older workbook", Record(0x0809, U16(0x0500) + U16(5)) + Record(0x000A, ""), 0, "", ""},
        {"cut in the text", full.substr(0, full.size() - 6), 1, "number:1.000000", "none"},
        {"text longer than its record",
         Workbook(good + Formula(1, 0, 0, Special(0)) + Record(0x0207, U16(400) + "\x01" + "ab")), 1,
         "number:1.000000", "none"},
        {"a string record too short for its head",
         Workbook(good + Formula(1, 0, 0, Special(0)) + Record(0x0207, "\x01")), 1, "number:1.000000",
         "none"},
        {"a formula record too short", Workbook(good + Record(0x0006, "\x01\x00\x00")), 1, "number:1.000000",
         "none"},
        {"a record longer than the stream", Workbook(good + U16(0x0006) + U16(400)), 1, "number:1.000000",
         "none"},
        {"a sheet offset past the end",
         Bof(5) + Record(0x0085, U32(1u << 30) + std::string("\0\0\x01\x00S", 5)) + Record(0x000A, ""), 0, "",
         ""},
        {"a sheet name longer than its record",
         Bof(5) + Record(0x0085, U32(0) + std::string("\0\0\xFF\x01S", 5)) + Record(0x000A, ""), 0, "", ""},
        {"encrypted", Bof(5) + Record(0x002F, std::string(6, '\0')) + Record(0x000A, ""), 0, "", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::vector<COXXlsFormulaSheet> sheets = ReadXlsFormulaStream(item.stream);
        // ASSERT rather than EXPECT, because the lines below index sheets[0].
        ASSERT_EQ(sheets.size(), item.sheets);
        if (!item.sheets)
            continue;
        EXPECT_EQ(Cell(sheets[0], 1, 1), item.a1);
        EXPECT_EQ(Cell(sheets[0], 2, 1), item.a2);
    }
}
