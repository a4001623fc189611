// Charset conversion, the UTF-8 decoder and tests, and the URL and HTML decoders on any input.
// The first byte picks the charset; the rest are the bytes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

namespace {

// The first input byte modulo the table's length (24) picks the entry, so byte 25 gives index 1,
// utf-8. Inserting or reordering names changes which charset a saved input exercises.
const wchar_t* const kCharsets[] = {
    L"",       L"utf-8",        L"big5",        L"gb2312",      L"shift_jis",  L"euc-jp",
    L"EUC-JP", L"iso-2022-jp",  L"csISO2022JP", L"iso-2022-kr", L"x-cp50227",  L"hz-gb-2312",
    L"utf-7",  L"utf-16",       L"UnicodeFFFE", L"utf-32",      L"x-iscii-de", L"IBM037",
    L"koi8-r", L"windows-1252", L"x-mac-greek", L"Johab",       L"euc-kr",     L"GB18030",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using E = COXStringEncoder;
    if (size == 0)
        return 0;
    const wchar_t* charset = kCharsets[data[0] % std::size(kCharsets)];
    std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    CStringA bytes(raw);
    // Views raw's own buffer, so raw must stay alive and unchanged. Bytes 41 00 42 give the
    // one-byte prefix "A".
    std::string_view prefix(raw.c_str());  // up to the first zero byte

    CString text = E::mbcsToUnicode(bytes, charset);
    E::unicodeToMbcs(text, charset);

    CString decoded = E::utf8ToUnicode(bytes);
    // Holds for malformed input too: each wide unit must use up at least one byte.
    Check(decoded.GetLength() <= static_cast<int>(prefix.size()));
    // Exact round trips are required only of bytes this test accepts; other input has just the
    // length bound above.
    if (E::IsUTF8Encode(bytes)) {
        Check(decoded.str() == Utf8ToWide(prefix));
        Check(E::unicodeToUtf8(decoded).str() == prefix);
    }
    E::IsUTF8Stream(bytes);
    E::UTF8ToCString(bytes, 1);
    E::utf8ToMbcs(bytes);

    // Any wide values, also beyond Unicode, through the encoders.
    std::wstring wide;
    // Starts past the charset byte and drops an incomplete last group: size 6 gives one
    // little-endian unit from data[1] to data[4]. The top byte is widened to unsigned first, since
    // 0x80 or more shifted by 24 would not fit an int.
    for (size_t i = 1; i + 4 <= size; i += 4)
        wide.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                                            static_cast<uint32_t>(data[i + 3]) << 24));
    for (const CString& input : {text, CString(wide)}) {
        E::URLDecode(input);
        E::UTF8URLDecode(input);
        E::UnicodeURLDecode(input);
        E::HTMLDecode(input);
        E::URLEncode(input);
        E::UTF8NumEncode(input);
        // Feeding encoder output back gives the decoder well-formed escapes, which arbitrary input
        // rarely contains.
        CString escaped = E::UnicodeURLEncode(input);
        E::UnicodeURLDecode(escaped);
        E::HTMLDecode(E::HTMLEncode(input));
        E::UTF8URLDecode(E::UTF8URLEncode(input));
        E::unicodeToUtf8(input);
        E::BIG5ToGBK(input);
        E::GBToBig5(input);
    }
    return 0;
}
