// Simplified and traditional Chinese; the GBK and Big5 byte forms.
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

constexpr UINT kGbk = 936;
constexpr UINT kBig5 = 950;

// This thread's transliterator of that id, made on first use (making one is slow); null when ICU
// cannot make it.
icu::Transliterator* ThreadTransliterator(const char* id) {
    struct Slot {
        // Tells a failed creation from one not yet attempted, so that a failure is not retried on
        // each call in this thread.
        bool tried = false;
        std::unique_ptr<icu::Transliterator> transliterator;
    };
    thread_local Slot toSimplified;
    thread_local Slot toTraditional;
    // Every id but "Hant-Hans" shares the second slot, which keeps the transliterator of the first
    // id it was asked for; a third id needs a slot of its own.
    Slot& slot = std::string_view(id) == "Hant-Hans" ? toSimplified : toTraditional;
    if (!slot.tried) {
        slot.tried = true;
        UErrorCode status = U_ZERO_ERROR;
        slot.transliterator.reset(
            icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            slot.transliterator.reset();
    }
    // The slot keeps ownership: callers must neither delete the pointer nor pass it to another
    // thread, as it dies with this one.
    return slot.transliterator.get();
}

CString Transliterate(const CString& text, const char* id) {
    if (text.IsEmpty())
        return CString();
    icu::Transliterator* transliterator = ThreadTransliterator(id);
    if (!transliterator)
        return CString();
    std::u16string units = WideToUtf16(text.view());
    // ICU works on UTF-16, so a character above U+FFFF goes in as a surrogate pair. The buffer
    // holds its own copy of the units and is changed in place.
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(units.data()),
                              static_cast<int32_t>(units.size()));
    transliterator->transliterate(buffer);
    // Bogus is ICU's mark for a string whose memory could not be had.
    if (buffer.isBogus())
        return CString();
    if (buffer.isEmpty())
        return text;
    return CString(Utf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.getBuffer()),
                                                   static_cast<size_t>(buffer.length()))));
}

const char* Converter(UINT codePage) {
    return COXStringEncoder::CodePageToConverterName(codePage);
}

// The text's ANSI bytes read in one code page and written in another, then read back as ANSI.
CString Recode(const CString& text, UINT from, UINT to) {
    CStringA bytes = COXStringEncoder::CStringToMbcs(text, CString());
    if (bytes.IsEmpty())
        return CString();
    // Big5 through the encoder, which reads the Hong Kong characters too.
    std::wstring decoded = from == kBig5
                               ? std::wstring(COXStringEncoder::mbcsToCString(bytes, L"big5").view())
                               : CharsetToWide(bytes.view(), Converter(from));
    if (decoded.empty())
        return CString();
    CStringA recoded(WideToCharset(decoded, Converter(to)));
    if (recoded.IsEmpty())
        return CString();
    return COXStringEncoder::mbcsToCString(recoded, CString());
}

bool AnsiBytesValidIn(const CString& text, UINT codePage) {
    return IsValidInCharset(COXStringEncoder::CStringToMbcs(text, CString()).view(), Converter(codePage));
}

}  // namespace

CString COXStringEncoder::GBKToGB(const CString& text) {
    return Transliterate(text, "Hant-Hans");
}

CString COXStringEncoder::GBToGBK(const CString& text) {
    return Transliterate(text, "Hans-Hant");
}

// For example, U+3044 has the ANSI (GB18030) bytes A4 A4; Big5 reads these as U+4E2D, which GBK
// writes as D6 D0, and that reads back as U+4E2D.
CString COXStringEncoder::BIG5ToGBK(const CString& text) {
    return Recode(text, kBig5, kGbk);
}

CString COXStringEncoder::GBKTOBIG5(const CString& text) {
    return Recode(text, kGbk, kBig5);
}

CString COXStringEncoder::GBToBig5(const CString& text) {
    if (!AnsiBytesValidIn(text, kBig5))
        return text;
    // Traditional forms must come first: a simplified character that Big5 lacks would otherwise be
    // written as a substitute.
    return GBKTOBIG5(GBToGBK(text));
}

CString COXStringEncoder::Big5ToGB(const CString& text) {
    if (!AnsiBytesValidIn(text, kGbk))
        return text;
    return GBKToGB(BIG5ToGBK(text));
}
