#include "OrvoPlatform/core/CodePage.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OrvoPlatform/core/Sync.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) {
    return c < 0x110000 && (c < 0xD800 || c > 0xDFFF);
}

BasicLock<std::mutex> g_settingLock;
std::string g_ansiName GUARDED_BY(g_settingLock) = "GB18030";
std::atomic<unsigned> g_ansiGeneration{1};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Whether the thread's ANSI converter writes every ASCII character as its own byte.
thread_local bool t_ansiKeepsAscii = false;

// Each thread keeps its own converter and reopens it when the setting changes.
UConverter* AnsiConverter() {
    thread_local ConverterPtr converter;
    thread_local unsigned generation = 0;
    unsigned current = g_ansiGeneration.load(std::memory_order_acquire);
    if (!converter || generation != current) {
        std::string name;
        {
            ScopedLock lock(g_settingLock);
            name = g_ansiName;
        }
        UErrorCode status = U_ZERO_ERROR;
        converter.reset(ucnv_open(name.c_str(), &status));
        if (U_FAILURE(status))
            converter.reset();
        generation = current;
        t_ansiKeepsAscii = false;
        if (converter) {
            UChar ascii[127];
            for (int i = 0; i < 127; ++i)
                ascii[i] = static_cast<UChar>(i + 1);
            char bytes[512];
            status = U_ZERO_ERROR;
            ucnv_resetFromUnicode(converter.get());
            int32_t n = ucnv_fromUChars(converter.get(), bytes, sizeof bytes, ascii, 127, &status);
            t_ansiKeepsAscii = U_SUCCESS(status) && n == 127;
            for (int i = 0; i < n && t_ansiKeepsAscii; ++i)
                t_ansiKeepsAscii = bytes[i] == static_cast<char>(i + 1);
        }
    }
    return converter.get();
}

// Wide text through conv into out; false when ICU fails.
bool FromWide(UConverter* conv, std::wstring_view text, std::string& out) {
    std::u16string units = WideToUtf16(text);
    out.assign(units.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv);
    int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(units.data()),
                                static_cast<int32_t>(units.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(n));
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv);
        n = ucnv_fromUChars(conv, out.data(), n, reinterpret_cast<const UChar*>(units.data()),
                            static_cast<int32_t>(units.size()), &status);
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(n));
    return true;
}

// Bytes through conv into out; false when ICU fails (with a stop callback: on the first bad byte).
bool ToWide(UConverter* conv, std::string_view bytes, std::wstring& out) {
    std::u16string units(bytes.size() * 2 + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    int32_t n =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        units.resize(static_cast<size_t>(n));
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv);
        n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(units.data()), n, bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        out.clear();
        return false;
    }
    units.resize(static_cast<size_t>(n));
    out = Utf16ToWide(units);
    return true;
}

// This thread's converter of that name, opened on first use; null when ICU has none.
UConverter* NamedConverter(const char* name) {
    struct Entry {
        std::string name;
        ConverterPtr converter;
    };
    thread_local std::vector<Entry> cache;
    if (!name || !*name)
        return nullptr;
    for (Entry& entry : cache)
        if (entry.name == name)
            return entry.converter.get();
    if (cache.size() >= 64)
        cache.clear();
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        converter.reset();
    cache.push_back({name, std::move(converter)});
    return cache.back().converter.get();
}

}  // namespace

bool SetAnsiCodePage(const char* converterName) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* probe = ucnv_open(converterName, &status);
    if (U_FAILURE(status) || !probe)
        return false;
    ucnv_close(probe);
    {
        ScopedLock lock(g_settingLock);
        g_ansiName = converterName;
    }
    g_ansiGeneration.fetch_add(1, std::memory_order_release);
    return true;
}

std::string GetAnsiCodePage() {
    ScopedLock lock(g_settingLock);
    return g_ansiName;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!IsScalar(c))
            c = kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string out;
    WideToAnsi(text, out);
    return out;
}

void WideToAnsi(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty())
        return;
    UConverter* conv = AnsiConverter();
    if (!conv) {
        AppendWideAsUtf8(out, text);
        return;
    }
    if (t_ansiKeepsAscii &&
        std::all_of(text.begin(), text.end(), [](wchar_t c) { return c > 0 && c < 0x80; })) {
        // Byte by byte into the room out has (an assign from wide iterators makes a copy first).
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(), [](wchar_t c) { return static_cast<char>(c); });
        return;
    }
    FromWide(conv, text, out);
}

std::wstring AnsiToWide(std::string_view bytes) {
    if (bytes.empty())
        return {};
    UConverter* conv = AnsiConverter();
    if (!conv)
        return Utf8ToWide(bytes);
    std::wstring out;
    ToWide(conv, bytes, out);
    return out;
}

namespace {

// Writes the UTF-8 bytes of c at p (room for four); returns the end.
char* EncodeUtf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(EncodeUtf8(bytes, c) - bytes));
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    AppendWideAsUtf8(out, text);
    return out;
}

namespace {

// Writes the UTF-8 bytes of one character that is not ASCII at p; returns the end.
inline char* EncodeWideChar(char* p, char32_t c) {
    if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || (c > 0xDFFF && c < 0x10000)) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        p = EncodeUtf8(p, IsScalar(c) ? c : kReplacement);
    }
    return p;
}

#if defined(__SSE2__)
// The lanes of eight characters that are ASCII, one bit each (bit k for s[k]), and the eight
// characters narrowed to bytes at p (meaningful only where the lane is ASCII).
inline unsigned NarrowEight(const wchar_t* s, char* p) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i notAscii = _mm_set1_epi32(~0x7F);
    const __m128i zero = _mm_setzero_si128();
    const unsigned lowAscii = static_cast<unsigned>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(low, notAscii), zero))));
    const unsigned highAscii = static_cast<unsigned>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(high, notAscii), zero))));
    // ASCII lanes fit the signed saturation of both packs unchanged.
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    return lowAscii | (highAscii << 4);
}

// When the four characters at s all take three bytes (U+0800..U+FFFF but no surrogate, as most
// CJK text does), writes their twelve bytes at p (thirteen are written) and returns true.
inline bool EncodeFourOfThreeBytes(const wchar_t* s, char* p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i below =
        _mm_and_si128(_mm_cmpgt_epi32(c, _mm_set1_epi32(0x7FF)), _mm_cmplt_epi32(c, _mm_set1_epi32(0xD800)));
    const __m128i above = _mm_and_si128(_mm_cmpgt_epi32(c, _mm_set1_epi32(0xDFFF)),
                                        _mm_cmplt_epi32(c, _mm_set1_epi32(0x10000)));
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(below, above))) != 0xF)
        return false;
    const __m128i six = _mm_set1_epi32(0x3F), follow = _mm_set1_epi32(0x80);
    const __m128i lead = _mm_or_si128(_mm_srli_epi32(c, 12), _mm_set1_epi32(0xE0));
    const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 6), six), follow);
    const __m128i last = _mm_or_si128(_mm_and_si128(c, six), follow);
    // Each lane holds its three bytes in order, then a zero that the next lane overwrites.
    __m128i lanes = _mm_or_si128(lead, _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
    for (int k = 0; k < 4; ++k) {
        const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
        std::memcpy(p + 3 * k, &bytes, 4);
        lanes = _mm_srli_si128(lanes, 4);
    }
    return true;
}
#endif

}  // namespace

void AppendWideAsUtf8(std::string& out, std::wstring_view text) {
    // Room for the longest form first, then cut to what was written.
    const size_t start = out.size();
    out.resize(start + text.size() * 4);
    char* const end = WriteWideAsUtf8(out.data() + start, text);
    out.resize(static_cast<size_t>(end - out.data()));
}

char* WriteWideAsUtf8(char* p, std::wstring_view text) {
    const wchar_t* s = text.data();
    const wchar_t* const end = s + text.size();
#if defined(__SSE2__)
    // Eight characters at a time: the ASCII ones that lead are kept as narrowed (eight bytes are
    // always written; there is room for four a character), then the run of others is encoded
    // four at a time while they take three bytes each, the rest one by one.
    while (end - s >= 8) {
        const unsigned ascii = NarrowEight(s, p);
        if (ascii == 0xFF) {
            p += 8;
            s += 8;
            continue;
        }
        const int leading = __builtin_ctz(~ascii);
        p += leading;
        s += leading;
        for (; end - s >= 4 && EncodeFourOfThreeBytes(s, p); s += 4)
            p += 12;
        for (char32_t c; s < end && (c = static_cast<char32_t>(*s)) >= 0x80; ++s)
            p = EncodeWideChar(p, c);
    }
#endif
    for (; s < end; ++s) {
        const char32_t c = static_cast<char32_t>(*s);
        if (c < 0x80)
            *p++ = static_cast<char>(c);
        else
            p = EncodeWideChar(p, c);
    }
    return p;
}

namespace {

#if defined(__SSE2__)
// The sixteen bytes at s widened to sixteen characters at out; answers the lanes that are not
// ASCII, one bit each (bit k for s[k]); the characters count only up to the first such lane.
inline unsigned WidenSixteen(const char* s, wchar_t* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}

// The same for the eight bytes at s (the last run of a short text).
inline unsigned WidenEight(const char* s, wchar_t* out) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}
#endif

}  // namespace

std::wstring Utf8ToWide(std::string_view bytes) {
    bool wellFormed = true;
    return Utf8ToWide(bytes, &wellFormed);
}

std::wstring Utf8ToWide(std::string_view bytes, bool* wellFormed) {
    std::wstring out;
    Utf8ToWide(bytes, out, wellFormed);
    return out;
}

void Utf8ToWide(std::string_view bytes, std::wstring& out, bool* wellFormed) {
    // Well-formed sequences as the Unicode standard tables them: the lead byte fixes the length
    // and the range of the second byte; later bytes are 80..BF. A sequence that breaks off gives
    // one U+FFFD for its maximal subpart (the lead and the fitting bytes read so far), and the
    // byte that broke it off starts anew. No byte gives more than one character, so the room of
    // one character a byte is written in place and cut at the end.
    out.resize(bytes.size());
    bool replaced = false;
    wchar_t* const begin = out.data();
    wchar_t* o = begin;
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Runs of ASCII sixteen bytes at a time, then eight (the characters written stay within
        // the room, since o - begin never exceeds i).
        if (size - i >= 16) {
            const unsigned others = WidenSixteen(data + i, o);
            const unsigned ascii = others ? static_cast<unsigned>(__builtin_ctz(others)) : 16u;
            o += ascii;
            i += ascii;
            if (ascii == 16)
                continue;
        } else if (size - i >= 8) {
            const unsigned others = WidenEight(data + i, o);
            const unsigned ascii = others ? static_cast<unsigned>(__builtin_ctz(others)) : 8u;
            o += ascii;
            i += ascii;
            if (ascii == 8)
                continue;
        }
#endif
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            *o++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0)
                low = 0xA0;  // no overlong form
            else if (b == 0xED)
                high = 0x9F;  // no surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;  // nothing above U+10FFFF
        } else {
            *o++ = static_cast<wchar_t>(kReplacement);  // 80..C1, F5..FF never lead
            replaced = true;
            ++i;
            continue;
        }
        char32_t c = b & (0x3F >> extra);
        size_t j = i + 1;
        for (int k = 0; k < extra && j < size; ++k, ++j) {
            const unsigned char t = static_cast<unsigned char>(data[j]);
            if (t < (k == 0 ? low : 0x80) || t > (k == 0 ? high : 0xBF))
                break;
            c = (c << 6) | (t & 0x3F);
        }
        const bool whole = j == i + 1 + static_cast<size_t>(extra);
        *o++ = static_cast<wchar_t>(whole ? c : kReplacement);
        replaced |= !whole;
        i = j;
    }
    out.resize(static_cast<size_t>(o - begin));
    *wellFormed = !replaced;
}

bool IsKnownCharset(const char* converterName) {
    return NamedConverter(converterName) != nullptr;
}

std::string WideToCharset(std::wstring_view text, const char* converterName) {
    std::string out;
    if (UConverter* conv = text.empty() ? nullptr : NamedConverter(converterName))
        FromWide(conv, text, out);
    return out;
}

std::wstring CharsetToWide(std::string_view bytes, const char* converterName) {
    std::wstring out;
    if (UConverter* conv = bytes.empty() ? nullptr : NamedConverter(converterName))
        ToWide(conv, bytes, out);
    return out;
}

bool IsValidInCharset(std::string_view bytes, const char* converterName) {
    UConverter* conv = NamedConverter(converterName);
    if (!conv)
        return false;
    if (bytes.empty())
        return true;
    UConverterToUCallback previous = nullptr;
    const void* previousContext = nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, &previous, &previousContext, &status);
    if (U_FAILURE(status))
        return false;
    std::wstring ignored;
    bool valid = ToWide(conv, bytes, ignored);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, previous, previousContext, nullptr, nullptr, &status);
    return valid;
}
