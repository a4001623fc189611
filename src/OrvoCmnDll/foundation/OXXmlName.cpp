/*
 * Converts keys to XML tag names and back, and filters text for XML. NeedsEscape decides for one
 * character; PlainLength applies it up to the first character that needs a form, so the test for a
 * plain name and the writer share one rule. EscapeLength recognises a form for both directions,
 * which keeps writer and reader in step.
 */
#include "OrvoCmnDll/foundation/OXXmlName.h"

#include <algorithm>

#include "OrvoCmnDll/markup/OXMarkupChars.h"

namespace {

bool IsHex(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

// Length of an "_xHHHH_" form at the start of text (four or more hexadecimal digits), or 0.
size_t EscapeLength(std::wstring_view text) {
    // Seven characters is the shortest form: "_x", four digits and the closing "_".
    if (text.size() < 7 || text[0] != L'_' || text[1] != L'x')
        return 0;
    size_t i = 2;
    while (i < text.size() && IsHex(text[i]))
        ++i;
    // For "_x0020_" i stops at 6, four digits are counted and 7 is returned. More than eight
    // digits is no form, so the number always fits the conversion in TagNameToKey.
    return i - 2 >= 4 && i - 2 <= 8 && i < text.size() && text[i] == L'_' ? i + 1 : 0;
}

bool NeedsEscape(std::wstring_view key, size_t i) {
    wchar_t c = key[i];
    if (oxmarkup::IsNameDelimiter(c) || c == L'"' || c == L'\'' || c == L'&' || c == 0)
        return true;
    if (i == 0 && !oxmarkup::IsNameStart(c))
        return true;
    // The key "_x0041_" becomes "_x005F_x0041_": the reader turns the first seven characters into
    // "_" and copies "x0041_", which has no leading "_" left.
    return c == L'_' && EscapeLength(key.substr(i)) > 0;
}

// The number of characters at the start of key that are written as they are.
size_t PlainLength(std::wstring_view key) {
    size_t plain = 0;
    while (plain < key.size() && !NeedsEscape(key, plain))
        ++plain;
    return plain;
}

}  // namespace

bool IsPlainTagName(const CString& key) {
    return PlainLength(key.view()) == static_cast<size_t>(key.GetLength());
}

CString KeyToTagName(const CString& key) {
    std::wstring_view text = key.view();
    size_t plain = PlainLength(text);
    if (plain == text.size())
        return key;
    CString tag(text.substr(0, plain));
    for (size_t i = plain; i < text.size(); ++i) {
        if (NeedsEscape(text, i))
            tag.AppendFormat(L"_x%04X_", static_cast<unsigned>(text[i]));
        else
            tag.AppendChar(text[i]);
    }
    return tag;
}

CString TagNameToKey(const CString& tag) {
    std::wstring_view text = tag.view();
    if (text.find(L"_x") == std::wstring_view::npos)
        return tag;
    CString key;
    for (size_t i = 0; i < text.size();) {
        size_t length = EscapeLength(text.substr(i));
        // length - 3 leaves the digits alone, without "_x" and the closing "_".
        unsigned long code =
            length ? std::stoul(std::wstring(text.substr(i + 2, length - 3)), nullptr, 16) : 0;
        if (length && code != 0 && code < 0x110000) {  // a zero would end the key
            key.AppendChar(static_cast<wchar_t>(code));
            i += length;
        } else {
            key.AppendChar(text[i++]);
        }
    }
    return key;
}

CString XmlCharsOnly(const CString& text) {
    auto allowed = [](wchar_t ch) {
        const auto c = static_cast<std::uint32_t>(ch);
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    std::wstring_view in = text.view();
    if (std::all_of(in.begin(), in.end(), allowed))
        return text;
    std::wstring out;
    out.reserve(in.size());
    for (wchar_t ch : in)
        if (allowed(ch))
            out += ch;
    return CString(std::move(out));
}
