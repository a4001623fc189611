// Conversions by code page, UTF-8.
#include "OrvoCmnDll/foundation/OXStringEncoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "OrvoPlatform/core/CodePage.h"

namespace {

constexpr UINT kUtf8CodePage = 65001;
// Windows' own number for "the ANSI code page, whichever it is".
constexpr UINT kAnsiCodePage = 0;

std::wstring_view UpToNul(std::wstring_view text) {
    return text.substr(0, std::min(text.find(L'\0'), text.size()));
}
std::string_view UpToZero(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

constexpr UINT kBig5CodePage = 950;

bool IsUnread(wchar_t c) {
    return c == 0xFFFD || c == 0x1A || (c >= 0xE000 && c <= 0xF8FF);
}

// Big5 as windows-950 reads it, with the characters it lacks or puts in its private area (the
// Hong Kong rows 0x87-0xA0, 0xC6A1-0xC8FE, 0xF9FE-0xFEFE) read as Big5-HKSCS has them.
std::wstring DecodeBig5(std::string_view bytes) {
    std::wstring text = CharsetToWide(bytes, "windows-950");
    if (std::none_of(text.begin(), text.end(), IsUnread))
        return text;
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x81)
            ++run;
        if (run > i) {
            out += CharsetToWide(bytes.substr(i, run - i), "windows-950");
            i = run;
            continue;
        }
        const size_t width = lead >= 0x81 && lead <= 0xFE && i + 1 < bytes.size() ? 2 : 1;
        const std::string_view one = bytes.substr(i, width);
        std::wstring read = CharsetToWide(one, "windows-950");
        if (read.empty() || std::any_of(read.begin(), read.end(), IsUnread)) {
            const std::wstring hongKong = CharsetToWide(one, "Big5-HKSCS");
            if (!hongKong.empty() && std::none_of(hongKong.begin(), hongKong.end(), IsUnread))
                read = hongKong;
        }
        out += read.empty() ? std::wstring(1, L'\uFFFD') : read;
        i += width;
    }
    return out;
}

constexpr UINT kGb18030CodePage = 54936;

// GB18030 as browsers read it: a lone byte 0x80 (which GBK and windows-936 give the euro sign)
// is U+20AC where ICU's converter reads U+FFFD; the two- and four-byte sequences are its own.
std::wstring DecodeGb18030(std::string_view bytes, bool ansi) {
    auto decode = [ansi](std::string_view part) {
        return ansi ? AnsiToWide(part) : CharsetToWide(part, "GB18030");
    };
    if (bytes.find('\x80') == std::string_view::npos)
        return decode(bytes);
    std::wstring out;
    out.reserve(bytes.size());
    size_t from = 0, i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x80) {
            out += decode(bytes.substr(from, i - from));
            out += L'\u20AC';
            from = ++i;
        } else if (b < 0x80 || b == 0xFF) {
            ++i;
        } else {
            const bool four = i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
            i = std::min(bytes.size(), i + (four ? 4 : 2));
        }
    }
    out += decode(bytes.substr(from));
    return out;
}

std::wstring DecodeCodePage(std::string_view bytes, UINT codePage) {
    if (codePage == kBig5CodePage)
        return DecodeBig5(bytes);
    if (codePage == kGb18030CodePage)
        return DecodeGb18030(bytes, false);
    if (codePage == kAnsiCodePage)
        return GetAnsiCodePage() == "GB18030" ? DecodeGb18030(bytes, true) : AnsiToWide(bytes);
    if (codePage == kUtf8CodePage)
        return Utf8ToWide(bytes);
    const char* converter = COXStringEncoder::CodePageToConverterName(codePage);
    return converter ? CharsetToWide(bytes, converter) : std::wstring();
}

std::string EncodeCodePage(std::wstring_view text, UINT codePage) {
    if (codePage == kAnsiCodePage)
        return WideToAnsi(text);
    if (codePage == kUtf8CodePage)
        return WideToUtf8(text);
    const char* converter = COXStringEncoder::CodePageToConverterName(codePage);
    return converter ? WideToCharset(text, converter) : std::string();
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
char32_t JoinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// UTF-8 bytes of one value: NUL gives none, a surrogate its three-byte form, a value beyond
// Unicode those of U+FFFD.
void AppendUtf8Char(std::string& out, char32_t c) {
    if (c == 0)
        return;
    AppendUtf8(out, c > 0x10FFFF ? 0xFFFD : c);
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, nothing cut off.
bool IsStrictUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        // A run of ASCII, eight bytes at a time.
        std::uint64_t word;
        while (i + 8 <= bytes.size() &&
               (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0))
            i += 8;
        if (i >= bytes.size())
            break;
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        char32_t c;
        char32_t min;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if (!IsContinuation(t))
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Bytes read before a handed page's read memory pages are given back, and the least size of a
// page for which that is done: the heap keeps smaller blocks for the next page (PageMemory.h).
constexpr size_t kReleaseStep = 1u << 20;
constexpr size_t kReleaseMinimum = 4u << 20;

uintptr_t PageSize() {
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Gives back the whole memory pages from the page-aligned address from up to the byte to of a
// block whose content is no longer read (they read as zeros afterwards); answers where the next
// release starts. The block's own edges stay.
uintptr_t ReleaseRead(uintptr_t from, const unsigned char* to) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(PageSize() - 1);
    if (end <= from)
        return from;
    madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    return end;
}

// The lenient decoder (utf8ToUnicode). The text grows a block at a time within room made once
// (never more characters than bytes), so that only what is written is touched; with release
// set, the bytes' memory already read is given back as it goes.
CString DecodeUtf8(std::string_view input, bool release) {
    const size_t n = input.size();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input.data());
    release = release && n >= kReleaseMinimum;
    std::wstring text;
    text.reserve(n);
    size_t j = 0;
    size_t i = 0;
    // The first whole page of the bytes.
    uintptr_t releasedTo = (reinterpret_cast<uintptr_t>(in) + PageSize() - 1) & ~(PageSize() - 1);
    while (i < n) {
        // A block gives at most one character a byte.
        const size_t limit = std::min(n, i + COXStringEncoder::kUtf8DecodeBlock);
        text.resize(j + (limit - i));
        wchar_t* out = text.data();
        while (i < limit) {
            // A run of ASCII, eight bytes at a time.
            while (i + 8 <= limit) {
                std::uint64_t word;
                std::memcpy(&word, in + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                for (int k = 0; k < 8; ++k)
                    out[j + k] = static_cast<wchar_t>(in[i + k]);
                i += 8;
                j += 8;
            }
            if (i >= limit)
                break;
            unsigned char c = in[i];
            if (c < 0x80) {
                out[j++] = static_cast<wchar_t>(c);
                i += 1;
            } else if ((c & 0xE0) == 0xC0) {
                if (i + 1 >= n) {
                    out[j++] = 0xFFFD;
                    i += 1;
                } else {
                    out[j++] = static_cast<wchar_t>(((c & 0x3Fu) << 6) | (in[i + 1] & 0x3Fu));
                    i += 2;
                }
            } else if ((c & 0xF0) == 0xE0) {
                // A sequence cut by the end gives what was read.
                char32_t unit = (c & 0x0Fu) << 12;
                size_t used = 1;
                if (i + 1 < n)
                    unit |= (in[i + 1] & 0x3Fu) << 6, used = 2;
                if (i + 2 < n)
                    unit |= in[i + 2] & 0x3Fu, used = 3;
                // A surrogate pair written as two three-byte forms becomes one character.
                if (IsLowSurrogate(unit) && j > 0 && IsHighSurrogate(static_cast<char32_t>(out[j - 1])))
                    out[j - 1] =
                        static_cast<wchar_t>(JoinSurrogates(static_cast<char32_t>(out[j - 1]), unit));
                else
                    out[j++] = static_cast<wchar_t>(unit);
                i += used;
            } else if ((c & 0xF8) == 0xF0 && i + 3 < n && IsContinuation(in[i + 1]) &&
                       IsContinuation(in[i + 2]) && IsContinuation(in[i + 3])) {
                char32_t value = ((c & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) |
                                 ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
                if (value >= 0x10000 && value <= 0x10FFFF) {
                    out[j++] = static_cast<wchar_t>(value);
                    i += 4;
                } else {
                    out[j++] = 0xFFFD;
                    i += 1;
                }
            } else {
                out[j++] = 0xFFFD;
                i += 1;
            }
        }
        if (release && reinterpret_cast<uintptr_t>(in + i) >= releasedTo + kReleaseStep)
            releasedTo = ReleaseRead(releasedTo, in + i);
    }
    text.resize(j);
    text.resize(UpToNul(text).size());
    return CString(std::move(text));
}

}  // namespace

CString COXStringEncoder::mbcsToUnicode(const CStringA& bytes, const CString& charset) {
    if (bytes.IsEmpty())
        return CString();
    UINT codePage = charset.IsEmpty() ? kAnsiCodePage : CharsetToCodePage(charset);
    // The text ends at the first decoded NUL: at the first zero byte, except in the UTF-16 and
    // UTF-32 code pages, where zero bytes belong to the characters.
    std::wstring text = DecodeCodePage(bytes.view(), codePage);
    text.resize(UpToNul(text).size());
    return CString(std::move(text));
}

CStringA COXStringEncoder::unicodeToMbcs(const CString& text, const CString& charset) {
    std::wstring_view input = UpToNul(text.view());
    if (input.empty())
        return CStringA();
    UINT codePage = charset.IsEmpty() ? kAnsiCodePage : CharsetToCodePage(charset);
    return CStringA(EncodeCodePage(input, codePage));
}

CString COXStringEncoder::mbcsToCString(const CStringA& bytes, const CString& charset) {
    return mbcsToUnicode(bytes, charset);
}

CStringA COXStringEncoder::CStringToMbcs(const CString& text, const CString& charset) {
    return unicodeToMbcs(text, charset);
}

CStringA COXStringEncoder::wcharToUtf8(wchar_t ch) {
    std::string out;
    AppendUtf8Char(out, static_cast<char32_t>(ch));
    return CStringA(std::move(out));
}

CStringA COXStringEncoder::unicodeToUtf8(const CString& text) {
    std::wstring_view input = text.view();
    std::string out;
    out.reserve(input.size() * 3);
    for (size_t i = 0; i < input.size(); ++i) {
        char32_t c = static_cast<char32_t>(input[i]);
        if (IsHighSurrogate(c) && i + 1 < input.size() && IsLowSurrogate(static_cast<char32_t>(input[i + 1])))
            c = JoinSurrogates(c, static_cast<char32_t>(input[++i]));
        AppendUtf8Char(out, c);
    }
    return CStringA(std::move(out));
}

CStringA COXStringEncoder::CStringToUTF8(const CString& text) {
    return unicodeToUtf8(text);
}

CString COXStringEncoder::utf8ToUnicode(const CStringA& bytes) {
    return DecodeUtf8(UpToZero(bytes.view()), false);
}

CString COXStringEncoder::utf8ToUnicodeTaken(CStringA&& bytes) {
    const CStringA taken(std::move(bytes));
    bytes.Empty();
    return DecodeUtf8(UpToZero(taken.view()), true);
}

CString COXStringEncoder::UTF8ToCString(const CStringA& bytes, int check) {
    if (check && !IsUTF8Encode(bytes))
        return mbcsToCString(bytes, CString());
    return utf8ToUnicode(bytes);
}

CStringA COXStringEncoder::mbcsToUtf8(const CStringA& bytes) {
    return unicodeToUtf8(mbcsToUnicode(bytes, CString()));
}

CStringA COXStringEncoder::utf8ToMbcs(const CStringA& bytes) {
    return unicodeToMbcs(utf8ToUnicode(bytes), CString());
}

CString COXStringEncoder::CStringToUnicode(const CString& text) {
    return text;
}

CString COXStringEncoder::UnicodeToCString(const CString& text) {
    return text;
}

int COXStringEncoder::IsUTF8Encode(const CStringA& bytes) {
    return !bytes.IsEmpty() && IsStrictUtf8(UpToZero(bytes.view())) ? 1 : 0;
}

int COXStringEncoder::IsUTF8Stream(const CStringA& bytes) {
    int expected = 0;
    bool allAscii = true;
    for (char ch : UpToZero(bytes.view())) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
            allAscii = false;
        if (expected > 0) {
            if (!IsContinuation(b))
                return 0;
            --expected;
        } else if (b < 0x80) {
            continue;
        } else if (b >= 0xC0 && b <= 0xDF) {
            expected = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            expected = 2;
        } else if (b >= 0xF0 && b <= 0xF7) {
            expected = 3;
        } else if (b == 0xFC || b == 0xFD) {
            expected = 5;
        } else if (b >= 0xF8) {
            expected = 4;
        } else {
            return 0;
        }
    }
    return expected == 0 && !allAscii ? 1 : 0;
}
