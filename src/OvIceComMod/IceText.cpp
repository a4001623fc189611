// UTF-8 checks and the module's texts.
#include "OvIceComMod/IceText.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace OvIce {

// Converts and checks text between UTF-8 bytes and wide strings, finds the module's language
// texts, and puts the calling thread under a UTF-8 character type while error texts are built. The
// check reads a lead byte, gathers its continuation bytes into one code point, then tests the
// range; empty input passes. ErrorText depends on ScopedUtf8Messages being alive before what()
// runs.
bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t size = bytes.size();
    while (i < size) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a lone 0xE2 ending the text (0 + 2 >=
        // 1) is refused before anything past the end is read.
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // The lead byte ranges can't catch these: E0 80 80 gives 0 (overlong), ED A0 80 gives
        // 0xD800 (surrogate), F4 90 80 80 gives 0x110000.
        if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string ToUtf8(const CString& text) {
    CStringA bytes = text.ToUtf8();
    return std::string(bytes.GetString(), static_cast<size_t>(bytes.GetLength()));
}

CString ModuleText(const wchar_t* id, const wchar_t* defaultText) {
    if (ILanguagePackage* package = GetLanguagePackage()) {
        // An exception from the package ends here, so callers in error paths still get the default
        // text.
        try {
            return package->GetLanguageString(id, defaultText, L"OVICECOMMOD");
        } catch (...) {
        }
    }
    return CString(defaultText);
}

}  // namespace OvIce

namespace OvIce {

ScopedUtf8Messages::ScopedUtf8Messages() {
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base)
        return;
    // On success newlocale takes over base, which must then not be freed separately; on failure
    // base is still ours.
    m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    if (!m_locale) {
        freelocale(base);
        return;
    }
    m_previous = uselocale(m_locale);
}

ScopedUtf8Messages::~ScopedUtf8Messages() {
    if (!m_locale)
        return;
    // The thread leaves m_locale before it is freed. uselocale acts on the calling thread, so the
    // object must end on the thread that made it.
    uselocale(m_previous);
    freelocale(m_locale);
}

CString ErrorText(const std::exception& error) {
    ScopedUtf8Messages utf8;
    return CString::FromUtf8(error.what());
}

}  // namespace OvIce
