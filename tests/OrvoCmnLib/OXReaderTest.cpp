// The character reader (line breaks, peeking, stepping back, white space) and the entity table.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/markup/OXParserEntity.h"
#include "OrvoCmnDll/markup/OXReader.h"

namespace {

TEST(OXReader, CRLFAndLoneCRAreReadAsOneLineFeed) {
    const wchar_t text[] = L"a\r\nb\rc";
    COXReader reader;
    reader.SetReaderBuf(text);
    EXPECT_EQ(reader.GetNextChar(1), L'a');
    EXPECT_EQ(reader.GetNextChar(1), L'\n');
    EXPECT_EQ(reader.GetLine(), 1);
    EXPECT_EQ(reader.GetColumn(), 0);
    EXPECT_EQ(reader.GetNextChar(1), L'b');
    EXPECT_EQ(reader.GetNextChar(1), L'\n');
    EXPECT_EQ(reader.GetLine(), 2);
    EXPECT_EQ(reader.GetNextChar(1), L'c');
    EXPECT_EQ(reader.GetColumn(), 1);
}

TEST(OXReader, PeekEndAndStepBack) {
    const wchar_t text[] = L"xy";
    COXReader reader;
    EXPECT_EQ(reader.GetNextChar(1), L'\0');  // no buffer
    reader.SetReaderBuf(text);

    reader.UngetChar(3);  // at the start: nothing happens
    EXPECT_EQ(reader.GetNextChar(0), L'x');
    EXPECT_EQ(reader.GetNextChar(0), L'x');   // a peek does not move
    // Only two characters are left, so a request for five returns the null character. The position
    // stops at the end of the text; stepping back once then gives y, which would fail if the
    // position had moved five places.
    EXPECT_EQ(reader.GetNextChar(5), L'\0');  // runs into the end and stops there
    EXPECT_EQ(reader.GetNextChar(0), L'\0');
    reader.UngetChar(1);
    EXPECT_EQ(reader.GetNextChar(1), L'y');  // the position stayed at the end

    COXReader::_tagSavePos saved;
    // The saved state has to bring back the column as well as the place in the text: it goes from
    // 2 to 0 by stepping back and returns to 2 with the restore.
    reader.SaveBufferPos(saved);
    reader.UngetChar(2);
    EXPECT_EQ(reader.GetColumn(), 0);
    reader.RestoreBufferPos(saved);
    EXPECT_EQ(reader.GetColumn(), 2);
    EXPECT_EQ(reader.GetNextChar(0), L'\0');
}

TEST(OXReader, SteppingBackOverALineBreakRestoresTheColumn) {
    const wchar_t text[] = L"abc\nd";
    COXReader reader;
    reader.SetReaderBuf(text);
    // A count above one returns the last character passed, here the fifth one, d. Stepping back
    // over the line feed must then recover the length of the line before it, so the column becomes
    // 3, not a value below zero.
    EXPECT_EQ(reader.GetNextChar(5), L'd');
    reader.UngetChar(2);  // over d and the line feed
    EXPECT_EQ(reader.GetLine(), 0);
    EXPECT_EQ(reader.GetColumn(), 3);
    EXPECT_EQ(reader.GetNextChar(1), L'\n');
}

TEST(OXReader, RemoveWhiteSpaceUsesUnicodeWhiteSpace) {
    COXReader reader;
    const wchar_t blanks[] = L" \t\r\n\x3000\x00A0";
    reader.SetReaderBuf(blanks);
    // The result tells whether a character is left: 0 when the white space runs to the end of the
    // text, 1 when the reader now stands before something else.
    EXPECT_EQ(reader.RemoveWhiteSpace(), 0);

    const wchar_t text[] = L"\x3000 \x4E2D";
    reader.SetReaderBuf(text);
    EXPECT_EQ(reader.RemoveWhiteSpace(), 1);
    EXPECT_EQ(reader.GetNextChar(1), L'\x4E2D');  // not consumed by RemoveWhiteSpace
    EXPECT_EQ(reader.RemoveWhiteSpace(), 0);
}

// The bulk moves (ReadUntil, SkipTo) count lines and columns as reading one character at a time
// does, for every kind of line break and from a position inside a line.
class BulkReader : public COXReader {
public:
    using COXReader::PeekRaw;
    using COXReader::ReadUntil;
    using COXReader::SkipTo;
    // Comparing these pointers between readers works because they all point into the caller's
    // text, which must therefore outlive the readers.
    const wchar_t* Position() const { return m_pPos; }
};

TEST(OXReader, BulkMovesCountLinesAndColumnsAsSteppingDoes) {
    // The x is the last stop. In the first text it is also the first character, so the bulk moves
    // are asked to move by nothing there and must leave line and column at 0.
    const wchar_t* const texts[] = {
        L"x|x",          L"abc|x",       L"ab\ncd|x",     L"a\r\nb|x",
        L"a\rb|x",       L"\n\n\n|x",    L"\r\n\r\n|x",   L"a\r\rb\n\rc|x",
        L"a\n|bc\nde|x", L"ab|cd\r\n|x", L"\x3000\nab|x", L"line\r\nline\n|x",
    };
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        // Each "|" is a stop: the moves go from one to the next.
        BulkReader stepped, read, skipped;
        stepped.SetReaderBuf(text);
        read.SetReaderBuf(text);
        skipped.SetReaderBuf(text);
        for (int stop = 0; stepped.PeekRaw(0) != 0; ++stop) {
            // Stepping by single characters gives the expected place, line and column for the two
            // bulk readers.
            while (stepped.PeekRaw(0) != L'|' && stepped.PeekRaw(0) != L'x')
                stepped.GetNextChar(1);
            CString out;
            // The stop character is returned but not consumed, so the reader must still stand on
            // it.
            EXPECT_EQ(read.ReadUntil(out, [](wchar_t c) { return c == L'|' || c == L'x'; }),
                      stepped.PeekRaw(0));
            skipped.SkipTo(stepped.Position());
            for (const BulkReader* bulk : {&read, &skipped}) {
                EXPECT_EQ(bulk->Position(), stepped.Position()) << "stop " << stop;
                EXPECT_EQ(bulk->GetLine(), stepped.GetLine()) << "stop " << stop;
                EXPECT_EQ(bulk->GetColumn(), stepped.GetColumn()) << "stop " << stop;
            }
            if (stepped.PeekRaw(0) == L'x')
                break;
            // Passing the "|" makes the next move start inside a line, where the column has to be
            // added to rather than set afresh.
            for (BulkReader* reader : {&stepped, &read, &skipped})
                reader->GetNextChar(1);
        }
    }
}

TEST(OXParserEntity, TableLookups) {
    struct Row {
        const char* name;
        const wchar_t* entity;
        int found;
        const wchar_t* value;
    } rows[] = {
        {"lower case", L"nbsp", 1, L" "},
        {"upper case", L"NBSP", 1, L" "},
        {"mixed case", L"AmP", 1, L"&"},
        {"inverted exclamation mark", L"iexcl", 1, L"\x00A1"},
        {"feminine ordinal", L"ordf", 1, L"\x00AA"},
        {"cent as written", L"cent", 1, L"\x00A2"},
        {"angle quote as written", L"laquo", 1, L"\x00AB"},
        {"single low quote", L"sbquo", 1, L"\x201A"},
        {"bullet", L"bull", 1, L"\x2022"},
        {"euro sign", L"EURO", 1, L"\x20AC"},
        {"trade mark", L"trade", 1, L"\x2122"},
        {"numeric em dash", L"#8212", 1, L"\x2014"},
        {"numeric middle dot", L"#183", 1, L"\x00B7"},
        {"eacute", L"eacute", 1, L"\x00E9"},
        {"capital Eacute", L"Eacute", 1, L"\x00C9"},
        {"alpha", L"alpha", 1, L"\x03B1"},
        {"#160 is a blank", L"#160", 1, L" "},
        {"unknown name", L"nosuchname", 0, L""},
    };
    // Names go in without the ampersand and semicolon. NBSP and AmP are found in spite of their
    // case, yet eacute and Eacute give different characters, so folding every name to one case
    // before the lookup would break the table.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString value = L"unchanged";
        EXPECT_EQ(glbParserEntity.GetEntity(row.entity, value), row.found);
        if (row.found)
            EXPECT_EQ(value.str(), row.value);
        else
            EXPECT_TRUE(value.IsEmpty());
    }
    // An empty name also returns 0 but leaves the value as it was, whereas an unknown name empties
    // it.
    CString value = L"kept";
    EXPECT_EQ(glbParserEntity.GetEntity(L"", value), 0);
    EXPECT_EQ(value.str(), L"kept");
}

}  // namespace
