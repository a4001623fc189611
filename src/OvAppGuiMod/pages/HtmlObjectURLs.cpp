/*
 * Scans an HTML fragment once from left to right and copies it to the output, passing image
 * sources and link targets through a callback on the way. A value is decoded and trimmed before
 * the callback sees it and escaped again when written, so the callback works on plain addresses.
 * The scheme and file helpers are separate tests and conversions on a single value, which a
 * callback can use to decide what an address names.
 */
#include "OvAppGuiMod/pages/HtmlObjectURLs.h"

#include <cwctype>
#include <string>

#include "OvAppGuiMod/pages/HtmlSanitizer.h"

namespace HtmlReadView {

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// -1 marks a character that is not a hex digit; the percent decoding relies on it to leave
// malformed escapes alone.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

CString DecodeAttributeReferences(CString text) {
    text.Replace(L"&quot;", L"\"");
    text.Replace(L"&#39;", L"'");
    text.Replace(L"&lt;", L"<");
    text.Replace(L"&gt;", L">");
    // Must come last: "&amp;lt;" has to become the text "&lt;", and decoding the ampersand first
    // would turn it into "<".
    text.Replace(L"&amp;", L"&");
    return text;
}

bool HasAddressScheme(const CString& value) {
    const std::wstring& text = value.str();
    size_t start = 0;
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])))
        ++start;
    if (start >= text.size() || !std::iswalpha(static_cast<wint_t>(text[start])))
        return false;
    // Stops at the first character a scheme cannot hold, so "mailto:x" passes while "dir/a:b"
    // fails at the slash.
    size_t i = start;
    while (i < text.size() && (std::iswalnum(static_cast<wint_t>(text[i])) || text[i] == L'+' ||
                               text[i] == L'-' || text[i] == L'.'))
        ++i;
    return i < text.size() && text[i] == L':';
}

bool IsFileAddress(const CString& value) {
    CString text = value;
    text.Trim();
    return text.Left(5).CompareNoCase(L"file:") == 0;
}

CString FileAddressToPath(const CString& value) {
    CString text = value;
    text.Trim();
    if (!IsFileAddress(text))
        return text;
    std::wstring rest = text.Mid(5).str();
    if (rest.rfind(L"//", 0) == 0) {
        // file://host/path: only the local host is read; the path keeps its leading "/".
        size_t slash = rest.find(L'/', 2);
        rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash);
    }
    // Percent escapes are UTF-8 bytes.
    std::string bytes;
    std::wstring out;
    // Escaped bytes are gathered until an ordinary character or the end, because one character may
    // span several escapes: "%C3%A9" is two bytes but a single letter. Converting each byte alone
    // would break it.
    auto flush = [&] {
        if (!bytes.empty()) {
            out += CString::FromUtf8(bytes.c_str()).str();
            bytes.clear();
        }
    };
    for (size_t i = 0; i < rest.size(); ++i) {
        // An escape needs two characters after the percent sign; "%4" at the end or "%zz" is
        // copied as it stands. "%41" gives 4 * 16 + 1 = 65, the letter A.
        int high = i + 2 < rest.size() && rest[i] == L'%' ? HexValue(rest[i + 1]) : -1;
        int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        if (low >= 0) {
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            continue;
        }
        flush();
        out.push_back(rest[i]);
    }
    flush();
    return CString(out);
}

CString RewriteObjectURLs(const CString& html, const std::function<CString(const CString&)>& rewrite) {
    const std::wstring& text = html.str();
    std::wstring out;
    size_t at = 0;
    while (at < text.size()) {
        size_t lt = text.find(L'<', at);
        if (lt == std::wstring::npos)
            break;
        // A closing tag has a slash right after "<", so its name is empty and it is copied like
        // any other unwanted tag.
        size_t nameEnd = lt + 1;
        while (nameEnd < text.size() && std::iswalnum(static_cast<wint_t>(text[nameEnd])))
            ++nameEnd;
        std::wstring name = Lower(text.substr(lt + 1, nameEnd - lt - 1));
        const wchar_t* wanted = name == L"img" ? L"src" : name == L"a" ? L"href" : nullptr;
        if (!wanted) {
            out.append(text, at, nameEnd - at);
            at = nameEnd;
            continue;
        }
        out.append(text, at, nameEnd - at);
        size_t i = nameEnd;
        bool closed = false;
        while (i < text.size()) {
            // Each attribute is copied from here, including the white space before it, so
            // untouched attributes keep their exact spacing.
            size_t attrStart = i;
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            // A slash is copied and the scan goes on, so "<img src=x />" ends only at its ">".
            if (i < text.size() && (text[i] == L'>' || text[i] == L'/')) {
                out.append(text, attrStart, i + 1 - attrStart);
                closed = text[i] == L'>';
                ++i;
                if (closed)
                    break;
                continue;
            }
            size_t attrName = i;
            while (i < text.size() && !std::iswspace(static_cast<wint_t>(text[i])) && text[i] != L'=' &&
                   text[i] != L'>' && text[i] != L'/')
                ++i;
            std::wstring attribute = Lower(text.substr(attrName, i - attrName));
            size_t afterName = i;
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            // An attribute without a value, copied up to the end of its name; the white space
            // after it is left for the next round.
            if (i >= text.size() || text[i] != L'=') {
                out.append(text, attrStart, afterName - attrStart);
                i = afterName;
                if (afterName == attrName)
                    break;  // nothing read: a stray character
                continue;
            }
            ++i;
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            size_t valueStart = i, valueEnd = i, next = i;
            if (i < text.size() && (text[i] == L'"' || text[i] == L'\'')) {
                // Only the same kind of quote ends the value, so a ">" or the other quote inside
                // it does not. With no closing quote the remainder is copied unchanged.
                size_t close = text.find(text[i], i + 1);
                if (close == std::wstring::npos) {
                    out.append(text, attrStart, std::wstring::npos);
                    return CString(out);
                }
                valueStart = i + 1;
                valueEnd = close;
                next = close + 1;
            } else {
                // An unquoted value may contain slashes, as addresses do; only white space or ">"
                // ends it.
                while (i < text.size() && !std::iswspace(static_cast<wint_t>(text[i])) && text[i] != L'>')
                    ++i;
                valueEnd = next = i;
            }
            CString value =
                DecodeAttributeReferences(CString(text.substr(valueStart, valueEnd - valueStart)));
            value.Trim();
            if (attribute == wanted && !value.IsEmpty()) {
                out.append(text, attrStart, attrName - attrStart);
                // The attribute is written anew: HREF = 'a.htm' comes out as href="..." with a
                // lower-case name and no spaces around the equals sign.
                out += attribute + L"=\"" + CHtmlSanitizer::EscapeText(rewrite(value)).str() + L"\"";
            } else {
                out.append(text, attrStart, next - attrStart);
            }
            i = next;
        }
        at = i;
        if (!closed)
            break;
    }
    // Whatever the loop left unread, after the last tag or after a tag that never closed, is
    // appended here.
    if (at < text.size())
        out.append(text, at, std::wstring::npos);
    return CString(out);
}

}  // namespace HtmlReadView
