// A cell's text to and from the form a workbook holds.
#include "OrvoCmnDll/foundation/OXSheetText.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// The UTF-16 unit of "_xHHHH_" at i; false when the text has no such form there.
bool EscapeAt(std::wstring_view text, size_t i, unsigned& value) {
    // The form is seven characters long, so this one length test covers every index read below.
    // "_x0041_" gives 0x41.
    if (i + 7 > text.size() || text[i] != L'_' || text[i + 1] != L'x' || text[i + 6] != L'_')
        return false;
    value = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const wchar_t c = text[k];
        // Digits count in either case, "_x00e9_" as "_x00E9_". On a wrong digit value keeps a
        // partial number, so callers use it only after true.
        const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                          : c >= L'a' && c <= L'f' ? c - L'a' + 10
                          : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                   : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

bool Dropped(wchar_t c) {
    return c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

CString COXSheetText::ReaderText(const wchar_t* id, const wchar_t* english,
                                 std::initializer_list<CString> values) {
    return FillIn(GetLanguageText(id, english, L"APPDBAMODULE"), values);
}

CString COXSheetText::FillIn(const CString& text, std::initializer_list<CString> values) {
    CString out;
    int from = 0;
    for (const CString& value : values) {
        // Searches text and never out, so a "%s" inside a value is not filled in again. Values
        // left over are ignored and places left over stay: "%s of %s" with the one value "a" gives
        // "a of %s".
        const int at = text.Find(L"%s", from);
        if (at < 0)
            break;
        out += text.Mid(from, at - from) + value;
        from = at + 2;
    }
    return out + text.Mid(from);
}

bool COXSheetText::IsCellAsIs(std::wstring_view value) {
    size_t i = 0;
#if defined(__SSE2__)
    // Four characters at a time while none is an underscore or above U+FFFD (or negative).
    if (value.size() <= static_cast<size_t>(kMaxCellText)) {
        // Works on 32-bit characters, four to a register. The compare is signed, so a character
        // with its top bit set looks negative and needs the test against zero. A longer text skips
        // this, as it fails the limit anyway.
        const __m128i underscore = _mm_set1_epi32(L'_'), top = _mm_set1_epi32(0xFFFD),
                      zero = _mm_setzero_si128();
        auto plain = [&](size_t at) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + at));
            const __m128i odd = _mm_or_si128(_mm_cmpeq_epi32(c, underscore),
                                             _mm_or_si128(_mm_cmpgt_epi32(c, top), _mm_cmplt_epi32(c, zero)));
            return _mm_movemask_epi8(odd) == 0;
        };
        // A group with an odd character stops the loop, and the plain loop below goes on from that
        // group. With 10 plain characters the groups at 0 and 4 pass, i is 8, and one more look at
        // 6 to 9 covers the rest.
        for (; i + 4 <= value.size(); i += 4)
            if (!plain(i))
                break;
        // The last characters, looked at with some before them.
        if (i + 4 > value.size() && value.size() >= 4 && plain(value.size() - 4))
            i = value.size();
    }
#endif
    unsigned ignored = 0;
    // Starts at one unit per character, so the characters skipped above are already counted; the
    // loop only adds the second unit of those above U+FFFF.
    size_t units = value.size();
    for (; i < value.size(); ++i) {
        // An underscore alone is no hindrance, only one that starts a full escape form.
        if (Dropped(value[i]) || (value[i] == L'_' && EscapeAt(value, i, ignored)))
            return false;
        units += static_cast<char32_t>(value[i]) > 0xFFFF;
    }
    return units <= static_cast<size_t>(kMaxCellText);
}

bool COXSheetText::ToCell(std::wstring_view value, std::string& out) {
    unsigned ignored = 0;
    // Most texts need none of the changes below: one look at each character, then written as
    // they are.
    if (IsCellAsIs(value)) {
        // Cleared first because the conversion appends, and a caller may pass the same string for
        // cell after cell.
        out.clear();
        AppendWideAsUtf8(out, value);
        return false;
    }
    // The units one character takes as written. For "_x0041_" the first underscore costs 7 and the
    // other six characters 1 each: 13, the length of "_x005F_x0041_".
    auto cost = [&](size_t i) -> size_t {
        if (Dropped(value[i]))
            return 0;
        if (EscapeAt(value, i, ignored))
            return 7;  // "_x005F" and the underscore
        return static_cast<char32_t>(value[i]) > 0xFFFF ? 2 : 1;
    };
    size_t total = 0;
    for (size_t i = 0; i < value.size(); ++i)
        total += cost(i);
    const bool cut = total > static_cast<size_t>(kMaxCellText);
    // Of 32,768 plain letters 32,766 are kept, and the mark brings the cell to exactly 32,767.
    const size_t room = cut ? kMaxCellText - 1 : kMaxCellText;  // one unit for the mark
    std::wstring kept;
    size_t used = 0;
    // Stops before the first character whose whole cost no longer fits, so neither an escape nor a
    // character of two units is split. The "_x005F" and the underscore after it form a complete
    // escape, so a cut right behind them still reads back as an underscore.
    for (size_t i = 0; i < value.size() && used + cost(i) <= room; ++i) {
        if (Dropped(value[i]))
            continue;
        if (EscapeAt(value, i, ignored))
            kept += L"_x005F";
        kept += value[i];
        used += cost(i);
    }
    if (cut)
        kept += L'\u2026';
    out.clear();
    AppendWideAsUtf8(out, kept);
    return cut;
}

bool COXSheetText::FitsCellAsIs(std::string_view utf8) {
    // Unsigned, since the range tests on lead bytes below would fail with a signed char.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    size_t units = 0;
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the first that is not ASCII or is an underscore.
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Bit k is set when byte k is not ASCII or is an underscore. With the first such byte
            // at 5, five bytes are taken as five units and the code below looks at the sixth.
            const unsigned odd =
                static_cast<unsigned>(_mm_movemask_epi8(bytes)) |
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'))));
            const unsigned plain = odd == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(odd));
            p += plain;
            units += plain;
            if (plain == 16)
                continue;
        }
#endif
        const unsigned char b = *p;
        if (b < 0x80) {
            // Stricter than ToCell: any "_x" is refused without checking for digits, which costs
            // only the slower way. An underscore before anything else passes.
            if (b == '_' && end - p > 1 && p[1] == 'x')
                return false;
            ++p;
            ++units;
            continue;
        }
        // Three bytes whose lead takes any two continuation bytes: most CJK text.
        if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE) {
            // E9 80 9A, for example, is U+901A: three bytes, one unit.
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            ++units;
            p += 3;
            continue;
        }
        // The well-formed sequences: the lead fixes the length and the second byte's range.
        int extra = 0;
        // The second byte's range shuts out what the lead alone would let by: overlong forms after
        // E0 and F0, surrogates after ED, and values above U+10FFFF after F4. Stray continuation
        // bytes, C0, C1 and leads from F5 on end in the last branch.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test comes first and covers the reads of all following bytes, in the loop
        // below too.
        if (end - p <= extra || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        if (b == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)  // U+FFFE, U+FFFF
            return false;
        // Four bytes hold a character above U+FFFF, which takes two units in a cell.
        units += extra == 3 ? 2 : 1;
        p += extra + 1;
    }
    return units <= static_cast<size_t>(kMaxCellText);
}

CString COXSheetText::FromCell(const CString& text) {
    std::wstring_view in = text.view();
    if (in.find(L"_x") == std::wstring_view::npos)
        return text;
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        unsigned value = 0, low = 0;
        if (!EscapeAt(in, i, value)) {
            out += in[i++];
            continue;
        }
        // What an escape yields is not read again: "_x005F_x0041_" gives an underscore, then
        // "x0041_" as plain text, which undoes ToCell's escape.
        i += 7;
        // "_xD83D__xDE00_" becomes 0x10000 + (0x3D << 10) + 0x200 = U+1F600. When the second
        // escape is no low surrogate, i stays before it and the next turn reads it by itself.
        if (value >= 0xD800 && value <= 0xDBFF && EscapeAt(in, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            i += 7;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = 0xFFFD;
        }
        out += static_cast<wchar_t>(value);
    }
    return CString(std::move(out));
}

namespace {

const std::string_view kSheetData = "<sheetData>";

std::string SheetPart(size_t sheet) {
    return "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
}

// Empty when the part reads through to its stream's end and its last tag closes the worksheet.
CString CheckPartReadsToItsEnd(const CZipReader& package, const std::string& part) {
    const std::string_view close = "</worksheet>";
    std::string tail;
    CString error;
    if (!package.ReadEntryTail(part, 64, tail, &error))
        return error;
    // Index of the last character that is not white space. Testing it against the tag's length
    // first keeps the subtraction below from wrapping around on a short tail.
    const size_t end = tail.find_last_not_of(" \t\r\n");
    if (end == std::string::npos || end + 1 < close.size() ||
        tail.compare(end + 1 - close.size(), close.size(), close) != 0)
        return CString::FromUtf8("the part " + part + " is cut short");
    return CString();
}

}  // namespace

CString COXSheetText::CheckWrittenWorkbook(const CString& path, int sheets) {
    // Default SheetRows have bytes of -1, so each sheet is read through. A negative count becomes
    // 0, and then only opening the file is checked.
    return CheckWrittenWorkbook(path, std::vector<SheetRows>(static_cast<size_t>(std::max(sheets, 0))), 0);
}

CString COXSheetText::CheckWrittenWorkbook(const CString& path, const std::vector<SheetRows>& sheets,
                                           std::size_t footer) {
    CZipReader package;
    CString error;
    if (!package.Open(path, &error))
        return error.IsEmpty() ? CString(L"the workbook cannot be read back") : error;
    for (size_t sheet = 1; sheet <= sheets.size(); ++sheet) {
        const SheetRows& rows = sheets[sheet - 1];
        const std::string part = SheetPart(sheet);
        std::uint64_t size = 0;
        std::string head;
        size_t open = std::string::npos;
        // Lengths can be compared only when the rows' bytes and the footer are both known and the
        // first write can hold more than the tag. Otherwise open stays npos and the sheet is read
        // through.
        if (rows.bytes >= 0 && footer > 0 && rows.firstWrite > kSheetData.size()) {
            if (!package.EntrySize(part, size))
                return CString::FromUtf8("the part " + part + " is missing");
            if (!package.ReadEntryHead(part, rows.firstWrite, head, &error))
                return error;
            // The library's first write begins with the declaration: a part without it lost that
            // write, and the rest may still add up to the length.
            if (head.rfind("<?xml", 0) != 0)
                return CString::FromUtf8("the part " + part + " is cut short");
            open = head.find(kSheetData);
            // No row comes before the rows' start: the head was lost in the first write.
            if (open == std::string::npos && head.find("<row") != std::string::npos)
                return CString::FromUtf8("the part " + part + " is cut short");
        }
        // A head longer than the first write may have lost bytes of its own: read through.
        if (open == std::string::npos) {
            error = CheckPartReadsToItsEnd(package, part);
            if (!error.IsEmpty())
                return error;
            continue;
        }
        // With the tag at 300, its 11 characters, 1000 bytes of rows and a footer of 50, the part
        // must be 1361 bytes long. The same footer serves every sheet, so they must all end alike.
        const std::uint64_t written =
            open + kSheetData.size() + static_cast<std::uint64_t>(rows.bytes) + footer;
        if (size < written)
            return CString::FromUtf8("the part " + part + " is cut short");
        if (size > written)
            return CString::FromUtf8("the part " + part + " is longer than written");
    }
    return CString();
}

std::size_t COXSheetText::SheetFooter(const CString& path, std::int64_t rowBytes) {
    CZipReader package;
    std::string text;
    // Any failure gives 0, which CheckWrittenWorkbook takes as an unknown footer and so reads the
    // sheets through.
    if (rowBytes < 0 || !package.Open(path) || !package.ReadEntry(SheetPart(1), text))
        return 0;
    return SheetFooter(std::string_view(text), rowBytes);
}

std::size_t COXSheetText::SheetFooter(std::string_view text, std::int64_t rowBytes) {
    const size_t open = text.find(kSheetData);
    if (rowBytes < 0 || open == std::string_view::npos)
        return 0;
    // Where the rows should end; "</sheetData>" must stand exactly here, which proves that
    // rowBytes fits this part.
    const size_t foot = open + kSheetData.size() + static_cast<size_t>(rowBytes);
    const std::string_view close = "</worksheet>";
    const size_t end = text.find_last_not_of(" \t\r\n");
    // The size test must come first, as compare throws for a start beyond the text. The closing
    // tag has to lie wholly after foot.
    if (foot > text.size() || text.compare(foot, 12, "</sheetData>") != 0 || end == std::string_view::npos ||
        end + 1 < foot + close.size() || text.compare(end + 1 - close.size(), close.size(), close) != 0)
        return 0;
    // Counts to the end of the text, white space after the closing tag included, because the check
    // compares whole part sizes.
    return text.size() - foot;
}
