/*
 * Converts text between CString and the engines' bytes: incoming bytes are decoded strictly as
 * UTF-8 and decoded again from the start as ANSI if any sequence is ill-formed, while long text is
 * packed and unpacked byte by byte, so the machine's byte order plays no part.
 */
#include "OvAppDBAMod/DBText.h"

#include "OrvoPlatform/core/CodePage.h"

namespace DBText {

CString FromEngine(std::string_view bytes) {
    // The decoder tells an ill-formed sequence from a U+FFFD that valid UTF-8 holds.
    bool wellFormed = true;
    CString text(Utf8ToWide(bytes, &wellFormed));
    if (!wellFormed)
        return CString::FromAnsi(bytes);
    return text;
}

void FromEngine(std::string_view bytes, CString& out) {
    bool wellFormed = true;
    Utf8ToWide(bytes, out.str(), &wellFormed);
    if (!wellFormed)
        out = CString::FromAnsi(bytes);
}

CString FromEngine(const char* text) {
    return text ? FromEngine(std::string_view(text)) : CString();
}

std::string ToUtf16Le(const CString& text) {
    std::u16string units = WideToUtf16(text.view());
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        // Low byte first: U+4E2D becomes 2D 4E.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

CString FromUtf16Le(const char* bytes, std::size_t size) {
    std::u16string units;
    units.reserve(size / 2);
    // Needing i + 1 inside size keeps the pair in bounds: size 5 reads pairs at 0 and 2. Null
    // bytes give empty text.
    for (std::size_t i = 0; bytes && i + 1 < size; i += 2) {
        // Without the unsigned casts, a signed char E9 would widen to FFE9 and overwrite the high
        // byte.
        char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return CString(Utf16ToWide(units));
}

}  // namespace DBText
