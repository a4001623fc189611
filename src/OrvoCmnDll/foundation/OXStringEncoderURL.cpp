// URL escapes (byte forms and the %u form) and decimal HTML character references.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/core/Number.h"

namespace {

// Characters that the byte encoders leave alone. '%' and '+' are not among them, so literal ones
// can't be mistaken for an escape or for the blank that UTF8URLEncode writes as "+". '/', '&' and
// '=' are escaped too, while ':', '?' and '#' pass through.
constexpr char kKeepChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz_:@#$!?.*#@-";

// Run by the compiler, so the lookup table exists before any code runs. The loop stops at the
// terminator, which leaves byte 0 among the escaped ones.
constexpr std::array<bool, 256> MakeKeepTable() {
    std::array<bool, 256> keep{};
    for (const char* p = kKeepChars; *p; ++p)
        keep[static_cast<unsigned char>(*p)] = true;
    return keep;
}
constexpr std::array<bool, 256> kKeep = MakeKeepTable();

constexpr wchar_t kUpperHex[] = L"0123456789ABCDEF";
constexpr wchar_t kLowerHex[] = L"0123456789abcdef";

// Kept bytes as they are, a blank as blankText when given, every other byte as the escape
// prefix and two upper-case hex digits.
CString EncodeBytes(std::string_view bytes, const wchar_t* escapePrefix, const wchar_t* blankText) {
    std::wstring out;
    // Three characters per byte is the size of a "%XY" escape. A longer prefix such as "%25" can
    // exceed this, and the string then simply grows.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // char may be signed, and a byte above 0x7F would then index kKeep with a negative number.
        unsigned char b = static_cast<unsigned char>(ch);
        if (kKeep[b]) {
            out.push_back(static_cast<wchar_t>(b));
        } else if (b == ' ' && blankText) {
            out += blankText;
        } else {
            // Byte 0xE6 becomes "%E6" with the prefix "%" and "%25E6" with "%25".
            out += escapePrefix;
            out.push_back(kUpperHex[b >> 4]);
            out.push_back(kUpperHex[b & 0x0F]);
        }
    }
    return CString(std::move(out));
}

// "%XY" escapes of the text's bytes (ANSI, or UTF-8 with utf8) replaced by their byte, up to the
// first zero byte.
CStringA DecodeEscapedBytes(const CString& text, bool utf8 = false) {
    // The whole text is turned to bytes first, so that characters written plainly and bytes from
    // escapes end up in one encoding and can be converted back together.
    CStringA bytes = utf8 ? text.ToUtf8() : COXStringEncoder::CStringToMbcs(text, CString());
    std::string_view in = bytes.view();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        // Two characters must follow the '%'. A shorter tail, such as the "%4" of "a%4", is copied
        // as it stands. x2c relies on this check, since it reads both characters unconditionally.
        if (in[i] == '%' && i + 2 < in.size()) {
            out.push_back(COXStringEncoder::x2c(in.data() + i + 1));
            // The decoded byte isn't looked at again, so one call removes one level of escaping:
            // "%2541" gives "%41" and not "A".
            i += 3;
        } else {
            out.push_back(in[i]);
            i += 1;
        }
    }
    // Without a zero byte find returns npos, the largest size_t, and min then keeps the full
    // length.
    out.resize(std::min(out.find('\0'), out.size()));
    return CStringA(std::move(out));
}

bool IsHighSurrogate(unsigned value) {
    return value >= 0xD800 && value <= 0xDBFF;
}
bool IsLowSurrogate(unsigned value) {
    return value >= 0xDC00 && value <= 0xDFFF;
}

// Appends one decoded UTF-16 unit; a low surrogate right after a decoded high one joins it.
void AppendUnit(std::wstring& out, unsigned unit, bool& lastWasDecodedHigh) {
    // The flag means that the last character of out is a high surrogate which came from an escape.
    // Callers have to clear it whenever they append literal text, because out.back() is trusted to
    // be that surrogate.
    if (lastWasDecodedHigh && IsLowSurrogate(unit)) {
        unsigned high = static_cast<unsigned>(out.back());
        // A pair becomes one wide character: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        out.back() = static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        lastWasDecodedHigh = false;
        return;
    }
    // A surrogate without its partner is kept as a unit of its own.
    out.push_back(static_cast<wchar_t>(unit));
    lastWasDecodedHigh = IsHighSurrogate(unit);
}

void AppendUnicodeEscape(std::wstring& out, unsigned unit) {
    if (unit < 255) {
        out.push_back(L'%');
        out.push_back(kLowerHex[unit >> 4]);
        out.push_back(kLowerHex[unit & 0x0F]);
        return;
    }
    out += L"%u";
    wchar_t digits[8];
    int n = 0;
    // The digits come out lowest first and are written in reverse: 0x4E2D is collected as d, 2, e,
    // 4 and written as "%u4e2d". Zero doesn't get here, as the branch above takes it, so there is
    // at least one digit.
    for (; unit; unit >>= 4)
        digits[n++] = kLowerHex[unit & 0x0F];
    while (n > 0)
        out.push_back(digits[--n]);
}

bool IsAsciiAlnum(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

// Built from the same array as kKeep, so the public list and the lookup table can't drift apart.
const CStringA COXStringEncoder::m_encodekeepchars(kKeepChars);

// The text is converted to the charset's bytes first, so the same character can give different
// escapes under different charsets. A blank becomes "%20" here, and the flag has no effect.
CString COXStringEncoder::URLEncode(const CString& text, int /*flag*/, const CString& charset) {
    return EncodeBytes(CStringToMbcs(text, charset).view(), L"%", nullptr);
}

// A blank becomes "+" and a real plus sign "%2B", so "a b+c" gives "a+b%2Bc".
CString COXStringEncoder::UTF8URLEncode(const CString& text) {
    return EncodeBytes(unicodeToUtf8(text).view(), L"%", L"+");
}

// The text is escaped twice over: the first decoding turns "%25E6" into "%E6", the second into the
// byte. A blank is written as "%257E", which two decodings turn into "~".
CString COXStringEncoder::UTF8NumEncode(const CString& text) {
    return EncodeBytes(unicodeToUtf8(text).view(), L"%25", L"%257E");
}

CString COXStringEncoder::UnicodeURLEncode(const CString& text) {
    std::wstring out;
    out.reserve(static_cast<size_t>(text.GetLength()) * 3);
    for (wchar_t ch : text.view()) {
        unsigned c = static_cast<unsigned>(ch);
        if (IsAsciiAlnum(ch)) {
            out.push_back(ch);
        } else if (c >= 0x10000 && c <= 0x10FFFF) {
            // The %u form holds UTF-16 units, so a larger character is split into a surrogate
            // pair: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00, written as
            // "%ud83d%ude00".
            c -= 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (c >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (c & 0x3FF));
        } else {
            // Values above 0x10FFFF are no Unicode characters and are replaced by U+FFFD.
            AppendUnicodeEscape(out, c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return CString(std::move(out));
}

// All escapes are turned into bytes before the ANSI conversion, because one multi-byte character
// may be spread over several escapes.
CString COXStringEncoder::URLDecode(const CString& text) {
    return mbcsToCString(DecodeEscapedBytes(text), CString());
}

CString COXStringEncoder::UTF8URLDecode(const CString& text) {
    // The characters written as they are go in as UTF-8 too, so that a text that holds some
    // beside its escapes ("文件/a%20b.pdf") keeps them.
    return utf8ToUnicode(DecodeEscapedBytes(text, true));
}

// Accepts '%' and '\' alike, each with two hex digits or with u and up to four. A malformed escape
// makes the method give back the whole input unchanged, dropping what it had decoded so far.
CString COXStringEncoder::UnicodeURLDecode(const CString& text) {
    std::wstring_view in = text.view();
    std::wstring out;
    out.reserve(in.size());
    bool lastWasDecodedHigh = false;
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != L'%' && in[i] != L'\\') {
            out.push_back(in[i++]);
            // Literal text separates two escapes, so a low surrogate after it must not be joined
            // with an earlier high one.
            lastWasDecodedHigh = false;
            continue;
        }
        size_t j = i + 1;
        size_t wanted = 2;
        if (j < in.size() && (in[j] == L'u' || in[j] == L'U'))
            wanted = 4, ++j;
        if (j >= in.size())
            return text;
        unsigned value = 0;
        size_t digits = 0;
        while (digits < wanted && j < in.size()) {
            int digit = HexDigitValue(in[j++]);
            if (digit < 0)
                break;  // the unit that stops the run goes with the escape
            value = value * 16 + static_cast<unsigned>(digit);
            ++digits;
        }
        // The count of digits decides, not the marker: "%4" with nothing behind it has one digit
        // and returns the input.
        if (digits != 2 && digits != 4)
            return text;
        AppendUnit(out, value, lastWasDecodedHigh);
        i = j;
    }
    return CString(std::move(out));
}

// Reads exactly two characters and doesn't check that they are hex digits; the caller sees to
// both. The mask 0xDF folds lower case to upper: in "e6", 'e' becomes 'E', 69 - 55 = 14, and 16 *
// 14 + 6 = 230, which is 0xE6.
char COXStringEncoder::x2c(const char* what) {
    auto value = [](char c) { return c >= 'A' ? (c & 0xDF) - 55 : c - '0'; };
    return static_cast<char>((16 * value(what[0]) + value(what[1])) & 0xFF);
}

// Only characters above 255 become references, such as U+4E2D as "&#20013;". '&', '<' and quotes
// pass through, so this is no escaping of markup.
CString COXStringEncoder::HTMLEncode(const CString& text) {
    std::wstring out;
    out.reserve(static_cast<size_t>(text.GetLength()));
    for (wchar_t ch : text.view()) {
        unsigned c = static_cast<unsigned>(ch);
        if (c > 255) {
            out += L"&#";
            out += std::to_wstring(c);
            out += L';';
        } else {
            out.push_back(ch);
        }
    }
    return CString(std::move(out));
}

// Decodes decimal references only: "&amp;" and "&#x41;" come out as they went in. References that
// form a surrogate pair are joined by AppendUnit, so "&#55357;&#56832;" gives U+1F600.
CString COXStringEncoder::HTMLDecode(const CString& text) {
    std::wstring_view in = text.view();
    std::wstring out;
    out.reserve(in.size());
    bool lastWasDecodedHigh = false;
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != L'&') {
            out.push_back(in[i++]);
            lastWasDecodedHigh = false;
            continue;
        }
        if (i + 1 >= in.size() || in[i + 1] != L'#') {
            // The '&' and the character after it, which starts nothing.
            out.append(in.substr(i, 2));
            lastWasDecodedHigh = false;
            i += 2;
            continue;
        }
        size_t j = i + 2;
        unsigned value = 0;   // exact up to U+10FFFF
        unsigned modulo = 0;  // the number modulo 65536, for larger ones
        bool beyondUnicode = false;
        while (j < in.size() && in[j] >= L'0' && in[j] <= L'9') {
            unsigned digit = static_cast<unsigned>(in[j] - L'0');
            modulo = (modulo * 10 + digit) % 65536;
            // Once value has passed 0x10FFFF it is left alone, so a long row of digits can't
            // overflow it. modulo goes on and stays below 65536.
            if (!beyondUnicode) {
                value = value * 10 + digit;
                beyondUnicode = value > 0x10FFFF;
            }
            ++j;
        }
        bool semicolon = j < in.size() && in[j] == L';';
        if (semicolon && j > i + 2) {
            // A number beyond Unicode is cut to its low 16 bits: 1179713 is 18 * 65536 + 65 and
            // gives "A".
            AppendUnit(out, beyondUnicode ? modulo : value, lastWasDecodedHigh);
            i = j + 1;
        } else if (semicolon) {
            out += L"&#;";
            lastWasDecodedHigh = false;
            i = j + 1;
        } else {
            // Without the semicolon the characters read so far are copied and the scan resumes at
            // the one that stopped it, which may open a reference itself: "&#65&#66;" gives
            // "&#65B".
            out.append(in.substr(i, j - i));
            lastWasDecodedHigh = false;
            i = j;
        }
    }
    return CString(std::move(out));
}
