// COXStringHelper: copies, character tests, numbers, lists and blocks.
#include "OrvoCmnDll/foundation/OXStringHelper.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Number.h"

namespace {

bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

bool IsAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The blanks of the C locale, space and tab through carriage return, tested by value so that the
// result doesn't depend on the locale.
bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Copies at most count characters of src into dst[size] behind the first existing `keep`
// characters, always terminating. 1 when all count characters (up to src's end) fitted.
template <class Ch>
int BoundedCopy(Ch* dst, size_t size, size_t keep, const Ch* src, size_t count) {
    // No buffer, or one without room for a terminator: nothing is written and the copy counts as
    // failed.
    if (!dst || size == 0)
        return 0;
    // Happens when BoundedLength found no terminator in the buffer. The last place is then
    // overwritten, so that the caller still gets a terminated string.
    if (keep >= size) {
        dst[size - 1] = Ch(0);
        return 0;
    }
    size_t length = 0;
    // The count is tested before the character is read, so src needs no terminator as long as it
    // holds count characters. A null src counts as empty text and the copy succeeds.
    if (src)
        while (length < count && src[length])
            ++length;
    // Can't wrap below zero, because keep is less than size here. With size 5, keep 2 and "abcd"
    // the room is 2, so "ab" is appended and the result is 0.
    size_t room = size - 1 - keep;
    size_t n = length < room ? length : room;
    // memmove allows src to overlap dst. The test also keeps a null src away from it.
    if (n > 0)
        std::memmove(dst + keep, src, n * sizeof(Ch));
    dst[keep + n] = Ch(0);
    return n == length ? 1 : 0;
}

// Length of the text in dst, at most size (size: no terminator within the buffer).
template <class Ch>
size_t BoundedLength(const Ch* dst, size_t size) {
    size_t n = 0;
    if (dst)
        while (n < size && dst[n])
            ++n;
    return n;
}

// Shortens the text in place by at most two characters, enough for one "\r\n": "a\r\n\r\n" becomes
// "a\r\n".
template <class Ch>
void CutLineBreaks(Ch* text) {
    if (!text)
        return;
    size_t n = std::char_traits<Ch>::length(text);
    if (n >= 1 && IsLineBreak(static_cast<wchar_t>(text[n - 1])))
        text[n - 1] = Ch(0);
    if (n >= 2 && IsLineBreak(static_cast<wchar_t>(text[n - 2])))
        text[n - 2] = Ch(0);
}

template <class Ch>
int EndsWithLineBreak(const Ch* text) {
    // Empty text is turned away here because n - 1 below would wrap around for it.
    if (!text || !*text)
        return 0;
    size_t n = std::char_traits<Ch>::length(text);
    return IsLineBreak(static_cast<wchar_t>(text[n - 1])) ? 1 : 0;
}

// Calls piece(from, length) for every piece of text between separators, empty ones included.
template <class F>
void ForEachPiece(const CString& text, const CString& separator, F piece) {
    // Empty text has no pieces at all, whereas a text that is just one separator has two empty
    // ones.
    if (text.IsEmpty())
        return;
    // An empty separator would leave the loop below without progress, so the whole text is passed
    // as one piece.
    if (separator.IsEmpty()) {
        piece(text);
        return;
    }
    int from = 0;
    for (;;) {
        // The separator is matched as a whole string, not as a set of characters: "a;;b" with ";"
        // gives "a", "" and "b".
        int at = text.Find(separator, from);
        if (at < 0) {
            // The rest behind the last separator is a piece even when it is empty, so "a;" gives
            // "a" and "".
            piece(text.Mid(from));
            return;
        }
        piece(text.Mid(from, at - from));
        from = at + separator.GetLength();
    }
}

}  // namespace

// ---- Copies and formatting

int COXStringHelper::tcscpy(wchar_t* dst, DWORD size, const wchar_t* src) {
    // Text that doesn't fit is cut and terminated, and the result is 0; 1 means that it was copied
    // whole. The other copy methods here report in the same way.
    return BoundedCopy(dst, size, 0, src, SIZE_MAX);
}

int COXStringHelper::tcscat(wchar_t* dst, DWORD size, const wchar_t* src) {
    // BoundedLength gives size itself when dst has no terminator, which BoundedCopy recognises as
    // a full buffer, so nothing is read or written past its end.
    return BoundedCopy(dst, size, BoundedLength(dst, size), src, SIZE_MAX);
}

int COXStringHelper::tcsncpy(wchar_t* dst, unsigned size, const wchar_t* src, unsigned count) {
    // Unlike the C function of similar name this terminates the copy even when count stops it, and
    // it doesn't fill the rest of the buffer with zeros.
    return BoundedCopy(dst, size, 0, src, count);
}

int COXStringHelper::tcsncat(wchar_t* dst, unsigned size, const wchar_t* src, unsigned count) {
    return BoundedCopy(dst, size, BoundedLength(dst, size), src, count);
}

int COXStringHelper::strcpy(char* dst, unsigned size, const char* src) {
    return BoundedCopy(dst, size, 0, src, SIZE_MAX);
}

int COXStringHelper::strncpy(char* dst, unsigned size, const char* src, unsigned count) {
    return BoundedCopy(dst, size, 0, src, count);
}

int COXStringHelper::PutFormatted(wchar_t* buf, unsigned size, std::wstring_view text) {
    std::wstring whole(text);
    // On -1 the buffer still holds the terminated beginning of the text, provided it exists and
    // has room for a terminator. Otherwise the result is the length without the terminator.
    if (!BoundedCopy(buf, size, 0, whole.c_str(), whole.size()))
        return -1;
    return static_cast<int>(whole.size());
}

int COXStringHelper::PutFormatted(char* buf, unsigned size, std::string_view text) {
    std::string whole(text);
    if (!BoundedCopy(buf, size, 0, whole.c_str(), whole.size()))
        return -1;
    return static_cast<int>(whole.size());
}

unsigned COXStringHelper::mbstowcs(wchar_t* dst, unsigned size, const char* src, unsigned max) {
    std::wstring wide = src ? AnsiToWide(src) : std::wstring();
    // max limits the wide characters after conversion, not the bytes of src.
    size_t n = wide.size() < max ? wide.size() : max;
    // Without a destination the call only measures: it returns the length that would be copied,
    // and the caller has to add a place for the terminator.
    if (!dst || size == 0)
        return static_cast<unsigned>(n);
    // A short buffer cuts the text without an error; the return value then tells how much was
    // written.
    if (n > size - 1)
        n = size - 1;
    std::wmemcpy(dst, wide.data(), n);
    dst[n] = L'\0';
    return static_cast<unsigned>(n);
}

CString COXStringHelper::BSTR2CString(const wchar_t* bstr) {
    // Copies the text into the CString. The BSTR isn't freed here and stays with the caller.
    return CString(bstr);
}

// ---- Line breaks, suffixes and character tests

void COXStringHelper::RemoveCRLF(char* text) {
    CutLineBreaks(text);
}

void COXStringHelper::RemoveCRLF(wchar_t* text) {
    CutLineBreaks(text);
}

int COXStringHelper::IsWithCRLF(const char* text) {
    return EndsWithLineBreak(text);
}

int COXStringHelper::IsWithCRLF(const wchar_t* text) {
    return EndsWithLineBreak(text);
}

int COXStringHelper::IsStartWithCRLF(const wchar_t* text) {
    // For empty text this reads the terminator, which is no line break, so the result is 0.
    return text && IsLineBreak(*text) ? 1 : 0;
}

int COXStringHelper::IsWithSTR(const wchar_t* text, const wchar_t* suffix) {
    if (!text)
        return 0;
    // A null suffix is treated as an empty one, and every text ends with that, so the result is 1.
    std::wstring_view whole(text), tail(suffix ? suffix : L"");
    return whole.ends_with(tail) ? 1 : 0;
}

// Digits only: a sign, a blank or a point gives 0. The length isn't limited, so a result of 1
// doesn't mean that the number fits an int.
int COXStringHelper::IsNumberString(const CString& text) {
    if (text.IsEmpty())
        return 0;
    for (wchar_t c : text.view())
        if (!IsAsciiDigit(c))
            return 0;
    return 1;
}

int COXStringHelper::IsAlphaString(const CString& text) {
    if (text.IsEmpty())
        return 0;
    for (wchar_t c : text.view())
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')))
            return 0;
    return 1;
}

// Tests the characters, not the form of a number. Blank text gives 1 because the loop finds
// nothing to refuse, and with allowPoint "1.2.3" passes as well.
int COXStringHelper::IsDigit(const wchar_t* text, int allowSign, int allowPoint) {
    CString trimmed(text);
    trimmed.Trim();
    for (int i = 0; i < trimmed.GetLength(); ++i) {
        wchar_t c = trimmed[i];
        if (IsAsciiDigit(c))
            continue;
        // The index counts in the trimmed text, so " -5" passes with allowSign while "5-" does
        // not.
        if (allowSign && i == 0 && (c == L'+' || c == L'-'))
            continue;
        if (allowPoint && c == L'.')
            continue;
        return 0;
    }
    return 1;
}

// Empty text is valid whatever is allowed; an empty allowed list refuses each character.
int COXStringHelper::IsValidString(const CString& text, const CString& allowed) {
    for (wchar_t c : text.view())
        if (allowed.Find(c) < 0)
            return 0;
    return 1;
}

// Works through AsciiLower and not CString's own MakeLower, which the block methods further down
// use.
CString COXStringHelper::MakeLower(const CString& text) {
    CString lower(text);
    for (wchar_t& c : lower.str())
        c = AsciiLower(c);
    return lower;
}

// The characters are removed and not replaced, so "a:b?.txt" becomes "ab.txt". Different names can
// become equal, and a name made only of such characters becomes empty.
CString COXStringHelper::MakeValidFileName(const CString& text) {
    CString name(text);
    for (wchar_t c : std::wstring_view(L"/:*?\"<>|"))
        name.Remove(c);
    return name;
}

// ---- Numbers to text

CString COXStringHelper::toString(unsigned char value) {
    return FormatString(L"%d", value);
}

CString COXStringHelper::toString(int value) {
    // The digits straight, not through the formatter: levels, ids and counts are turned to text
    // for every stored row.
    char digits[12];
    // to_chars writes no terminator, so the end pointer bounds the text. The longest value,
    // -2147483648, takes 11 of the 12 places.
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return CString(std::wstring(static_cast<const char*>(digits), end));
}

CString COXStringHelper::toString(DWORD value) {
    return FormatString(L"%u", value);
}

CString COXStringHelper::toString(float value) {
    return FormatString(L"%f", value);
}

CString COXStringHelper::toString(double value) {
    return FormatString(L"%f", value);
}

// Rounding to fifteen digits hides binary noise: 0.1 + 0.2 gives "0.3". Whole numbers come out
// without a point, while 1e15 gives "1e+15".
CString COXStringHelper::NumberText(double value) {
    char digits[32];
    if (value == 0)
        value = 0;  // no "-0"
    // SQLite's fifteen digits, without its ".0" or an exponent below 1e15.
    const char* const end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15).ptr;
    return CString(std::wstring(static_cast<const char*>(digits), end));
}

CString COXStringHelper::toString(LONGLONG value) {
    return FormatString(L"%I64d", value);
}

// width counts the digits without the prefix: 7 with width 3 and prefix "N" gives "N007". A longer
// number is not cut.
CString COXStringHelper::toString(int value, int width, const CString& prefix) {
    CString digits = toString(value);
    CString text(prefix);
    if (width > digits.GetLength())
        text += CString(L'0', width - digits.GetLength());
    return text + digits;
}

// Two upper-case digits per byte without separators, so 0x0A 0xFF gives "0AFF". ParseBYTES reads
// this form back.
CString COXStringHelper::toString(const unsigned char* data, int length) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    CString text;
    if (!data || length <= 0)
        return text;
    text.Preallocate(length * 2);
    for (int i = 0; i < length; ++i) {
        text.AppendChar(kDigits[data[i] >> 4]);
        text.AppendChar(kDigits[data[i] & 0x0F]);
    }
    return text;
}

CString COXStringHelper::toString(const CRect& rect) {
    return FormatString(L"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
}

CString COXStringHelper::MakeFileSizeToString(int bytes) {
    // Units change at 1024 and 1048576: 1023 gives "1023 Bytes" and 1536 gives "1.50 KB".
    if (bytes < 1024)
        return FormatString(L"%d Bytes", bytes);
    if (bytes < 1048576)
        return FormatString(L"%.2f KB", bytes / 1024.0);
    return FormatString(L"%.2f MB", bytes / 1048576.0);
}

CString COXStringHelper::ConvertColorToHex(DWORD colour) {
    // A Windows colour value holds red in its lowest byte, so the parts are fetched one by one to
    // write red first: 0x000000FF gives "FF0000".
    return FormatString(L"%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// ---- Text to numbers

int COXStringHelper::ParseINT(const wchar_t* text) {
    return TextToInt(text);
}

int COXStringHelper::ParseBOOL(const wchar_t* text) {
    // The parsed number is passed on as it is and not reduced to 0 or 1, so test the result
    // against 0 and not against 1.
    return TextToInt(text);
}

// Whole numbers are added up in 64 bits because a double holds only 53: 9007199254740993 would
// come back one lower through it. Text with a fraction or an exponent is read as a double instead.
LONGLONG COXStringHelper::ParseLONGLONG(const wchar_t* text) {
    if (!text)
        return 0;
    const wchar_t* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+')
        ++p;
    // No digit follows the sign, as in ".5", so the original text goes to the double parser, sign
    // and blanks included.
    if (!IsAsciiDigit(*p))
        return SaturatedInt64(TextToDouble(text));
    // Accumulate toward the sign so that LLONG_MIN is reachable; saturate beyond the range.
    LONGLONG value = 0;
    bool saturated = false;
    for (; IsAsciiDigit(*p); ++p) {
        int digit = *p - L'0';
        // The remaining digits are still stepped over, since p has to reach a possible point or
        // exponent behind them.
        if (saturated)
            continue;
        // Tested before the multiplication, because signed overflow is undefined. With value
        // 922337203685477580 the digit 7 still fits and gives LLONG_MAX, while 8 saturates. On the
        // negative side 8 still fits and gives LLONG_MIN.
        if (negative ? value < (LLONG_MIN + digit) / 10 : value > (LLONG_MAX - digit) / 10) {
            value = negative ? LLONG_MIN : LLONG_MAX;
            saturated = true;
            continue;
        }
        value = value * 10 + (negative ? -digit : digit);
    }
    // An 'e' counts only with a digit behind it or behind its sign, so "5em" stays 5. p[2] is read
    // only after a sign in p[1], which keeps the reads within the terminated text.
    bool exponent = (*p == L'e' || *p == L'E') &&
                    (IsAsciiDigit(p[1]) || ((p[1] == L'+' || p[1] == L'-') && IsAsciiDigit(p[2])));
    // The number is read again from the start as a double, which replaces the whole part gathered
    // so far, even a saturated one.
    if (*p == L'.' || exponent)
        return SaturatedInt64(TextToDouble(text));
    return value;
}

float COXStringHelper::ParseFLOAT(const wchar_t* text) {
    return static_cast<float>(TextToDouble(text));
}

double COXStringHelper::ParseDOUBLE(const wchar_t* text) {
    return TextToDouble(text);
}

// On success the caller owns the array and has to release it with delete[]. On 0, for empty text,
// an odd number of digits or a null data, neither output is touched.
int COXStringHelper::ParseBYTES(const CString& hex, unsigned char** data, int* length) {
    int count = hex.GetLength() / 2;
    if (!data || hex.IsEmpty() || hex.GetLength() % 2 != 0)
        return 0;
    auto* bytes = new unsigned char[count];
    for (int i = 0; i < count; ++i) {
        // A character that is no hex digit counts as 0 and doesn't fail the call: "G1" gives the
        // byte 0x01.
        int high = HexDigitValue(hex[2 * i]), low = HexDigitValue(hex[2 * i + 1]);
        bytes[i] = static_cast<unsigned char>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
    }
    *data = bytes;
    if (length)
        *length = count;
    return 1;
}

DWORD COXStringHelper::ConvertHexToColor(const CString& hex) {
    // Marks "no colour"; six hex digits can't produce this value.
    if (hex.IsEmpty())
        return 0xFFFFFFFF;
    DWORD value = 0;
    for (char byte : WideToAnsi(hex.view())) {
        int digit = HexDigitValue(static_cast<unsigned char>(byte));
        // Other characters are skipped, so "#FF8000" gives 0xFF8000. The first digits end up in
        // the highest places, and of more than eight digits only the last eight remain in the
        // DWORD.
        if (digit >= 0)
            value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

// ---- Lists

void COXStringHelper::Split(const CString& text, const CString& separator, CStringArray& out) {
    // Empty pieces are dropped, so "a;;b" gives two items and an item's index needn't be its
    // position in the text. New items are added behind those already in out.
    ForEachPiece(text, separator, [&](const CString& piece) {
        if (!piece.IsEmpty())
            out.Add(piece);
    });
}

void COXStringHelper::SplitEx(const CString& text, const CString& separator, CStringArray& out) {
    // Keeps the empty pieces, so the position of each field survives: "a;;b" gives three items.
    ForEachPiece(text, separator, [&](const CString& piece) { out.Add(piece); });
}

void COXStringHelper::SplitNull(const CString& text, const CString& separator, CStringArray& out) {
    SplitEx(text, separator, out);
}

void COXStringHelper::Split(const CString& text, const CString& separator, CUIntArray& out) {
    ForEachPiece(text, separator, [&](const CString& piece) {
        // Empty pieces are skipped rather than added as 0.
        if (!piece.IsEmpty())
            out.Add(static_cast<UINT>(TextToInt(piece)));
    });
}

CString COXStringHelper::Union(const CString& separator, const CStringArray& items) {
    CString text;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const CString& item = items.GetAt(i);
        if (i == 0)
            text = item;
        else if (!item.IsEmpty())
            text += separator + item;
    }
    return text;
}

CString COXStringHelper::Union(const CString& separator, const CUIntArray& items) {
    CString text;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (i > 0)
            text += separator;
        // The cast selects the int overload, so values above 0x7FFFFFFF are written as negative
        // numbers: 0xFFFFFFFF gives "-1".
        text += toString(static_cast<int>(items.GetAt(i)));
    }
    return text;
}

void COXStringHelper::SplitToUnion(const CString& separator, const CUIntArray& items, CStringArray& out,
                                   int chunk) {
    // A step of zero would keep the loop below from advancing, and a negative one would run it
    // backwards.
    if (chunk < 1)
        chunk = 1;
    // Five items 1 to 5 with chunk 2 and separator "," give "1,2", "3,4" and "5"; the last group
    // takes what is left. No items add nothing to out.
    for (INT_PTR first = 0; first < items.GetSize(); first += chunk) {
        CUIntArray group;
        for (INT_PTR i = first; i < items.GetSize() && i < first + chunk; ++i)
            group.Add(items.GetAt(i));
        out.Add(Union(separator, group));
    }
}

int COXStringHelper::StringInTest(const CString& text, const CString& separator, const CString& item) {
    int found = 0;
    ForEachPiece(text, separator, [&](const CString& piece) {
        // Whole pieces are compared, so "1" is not found in "10;11". Empty pieces are passed over,
        // so an empty item gives 0 even for "a;;b".
        if (!piece.IsEmpty() && piece == item)
            found = 1;
    });
    return found;
}

// ---- Blocks of text

CString COXStringHelper::ExtractParamName(const CString& text, const CString& start, const CString& end) {
    if (text.IsEmpty() || start.IsEmpty() || end.IsEmpty())
        return CString();
    // Only the search runs on lower-case copies; the result is cut from the original and keeps its
    // case. This relies on lower-casing leaving the length, and so the positions, unchanged.
    CString lowerText(text), lowerStart(start), lowerEnd(end);
    lowerText.MakeLower();
    lowerStart.MakeLower();
    lowerEnd.MakeLower();
    int at = lowerText.Find(lowerStart);
    if (at < 0)
        return CString();
    // The end is searched after the whole start, so a start that ends with the end's character
    // (content=" ... ") still finds its closing end.
    const int from = at + lowerStart.GetLength();
    const int until = lowerText.Find(lowerEnd, from);
    // A missing end gives an empty string, just as a missing start or a block with nothing in it
    // does; callers can't tell these apart.
    if (until < 0)
        return CString();
    return text.Mid(from, until - from);
}

int COXStringHelper::ExtractStringBlock(const CString& text, const CString& start, const CString& end,
                                        CStringArray& out, const CString& filter) {
    // Emptied before the arguments are checked, so out holds no old blocks when the call returns
    // 0.
    out.RemoveAll();
    if (text.IsEmpty() || start.IsEmpty() || end.IsEmpty())
        return 0;
    CString lowerText(text), lowerStart(start), lowerEnd(end);
    lowerText.MakeLower();
    lowerStart.MakeLower();
    lowerEnd.MakeLower();
    for (int at = lowerText.Find(lowerStart); at >= 0;) {
        int from = at + start.GetLength();
        int until = lowerText.Find(lowerEnd, from + 1);
        // A start without an end finishes the search; the blocks found before it are kept.
        if (until < 0)
            break;
        CString block = text.Mid(from, until - from);
        // The filter is looked for in the original block, so it is case-sensitive, unlike the
        // start and end marks.
        if (filter.IsEmpty() || block.Find(filter) >= 0)
            out.Add(block);
        // Continues behind the end mark, so blocks don't overlap, and a start mark inside a block
        // opens no block of its own.
        at = lowerText.Find(lowerStart, until + end.GetLength());
    }
    return out.GetSize() > 0 ? 1 : 0;
}

CString COXStringHelper::MidWordCount(const CString& text, int count, const CString& suffix) {
    // Text of up to count characters comes back without the suffix.
    if (text.IsEmpty() || text.GetLength() <= count)
        return text;
    // The cut text with its suffix is one character shorter than count: with count 10 and "..." it
    // keeps 6 characters and gives 9. count has to be greater than the suffix's length, or the
    // number passed to Left is negative.
    return text.Left(count - suffix.GetLength() - 1) + suffix;
}

// ---- Placeholders

int COXStringHelper::PasteJSon(const wchar_t*, COXRecordSet&, CString*) {
    return 0;
}

int COXStringHelper::PasteJSon(const wchar_t*, COXObject*, CString*) {
    return 0;
}

CString COXStringHelper::toJSONString(COXRecordSet&) {
    return CString();
}

CString COXStringHelper::toJSONString(COXObject*) {
    return CString();
}

void COXStringHelper::PrintOXRecord(COXObject&) {}
