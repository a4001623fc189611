/*
 * Turns the HTML of a value into markup made only of listed tags, by writing a new text rather
 * than editing the old one. Clean removes null characters and passes the rest to Cleaner, whose
 * Run goes through it once: text is copied with its angle brackets escaped, comments and
 * declarations are left out, and each tag is read by ReadTag and then judged by HandleTag. While
 * m_skip is not empty, neither text nor tags are written. If a construct has no end, the partial
 * output is discarded and the whole text comes back escaped.
 */
#include "OvAppGuiMod/pages/HtmlSanitizer.h"

#include <cwctype>
#include <string>
#include <unordered_set>

#include "OrvoCmnDll/markup/OXHtmlEntity.h"

namespace HtmlReadView {

namespace {

// Names must be lower case, as ReadTag lowers what it reads and the lookup is exact. A tag in
// neither this list nor DroppedWithContent loses only its tags: "<foo>x</foo>" gives "x".
const std::unordered_set<std::wstring>& AllowedTags() {
    static const std::unordered_set<std::wstring> tags = {
        L"a",      L"abbr",    L"address", L"article", L"aside", L"b",   L"big",        L"blockquote",
        L"br",     L"caption", L"center",  L"cite",    L"code",  L"col", L"colgroup",   L"dd",
        L"del",    L"dfn",     L"div",     L"dl",      L"dt",    L"em",  L"figcaption", L"figure",
        L"font",   L"footer",  L"h1",      L"h2",      L"h3",    L"h4",  L"h5",         L"h6",
        L"header", L"hr",      L"i",       L"img",     L"ins",   L"kbd", L"li",         L"mark",
        L"nobr",   L"ol",      L"p",       L"pre",     L"q",     L"s",   L"samp",       L"section",
        L"small",  L"span",    L"strike",  L"strong",  L"sub",   L"sup", L"table",      L"tbody",
        L"td",     L"tfoot",   L"th",      L"thead",   L"tr",    L"tt",  L"u",          L"ul",
        L"var",    L"wbr"};
    return tags;
}

// Elements dropped together with everything inside them.
const std::unordered_set<std::wstring>& DroppedWithContent() {
    static const std::unordered_set<std::wstring> tags = {
        L"script",   L"iframe",   L"frame",    L"frameset", L"object", L"embed", L"applet",
        L"form",     L"base",     L"meta",     L"link",     L"style",  L"svg",   L"math",
        L"template", L"noscript", L"textarea", L"select",   L"title",  L"head"};
    return tags;
}

// Elements without content: no end tag is waited for when they are dropped.
bool IsVoid(const std::wstring& name) {
    // An element of DroppedWithContent that never has an end tag must be listed here too.
    // Otherwise a single <meta> would start skipping, and the rest of the text would be lost.
    static const std::unordered_set<std::wstring> tags = {L"base", L"meta", L"link", L"embed", L"frame",
                                                          L"br",   L"img",  L"hr",   L"col",   L"wbr"};
    return tags.count(name) > 0;
}

// The values of these attributes are tested for their scheme by AddAttribute. Names are compared
// in lower case.
bool IsAddressAttribute(const std::wstring& name) {
    static const std::unordered_set<std::wstring> names = {
        L"href",     L"src",    L"action", L"formaction", L"background", L"lowsrc",     L"dynsrc", L"cite",
        L"longdesc", L"usemap", L"poster", L"data",       L"codebase",   L"xlink:href", L"srcset"};
    return names.count(name) > 0;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The address as a browser reads its scheme: numeric and a few named references decoded, blanks
// and control characters left out, lower case.
std::wstring SchemeView(const std::wstring& value) {
    // The result serves only for comparing; the value written to the page is the original one.
    // "Java&#x73;cript:" and "java script:" both give "javascript:".
    std::wstring out;
    for (size_t i = 0; i < value.size(); ++i) {
        wchar_t c = value[i];
        if (c == L'&') {
            // A reference counts only with its ";". Without one, entity stays empty and the "&" is
            // kept as a plain character.
            size_t end = value.find(L';', i);
            std::wstring entity =
                end == std::wstring::npos ? std::wstring() : Lower(value.substr(i + 1, end - i - 1));
            if (!entity.empty()) {
                unsigned long code = 0;
                bool numeric = false;
                // stoul throws when there are no digits or the number is too large. The reference
                // is then read as ordinary characters.
                try {
                    if (entity.size() > 2 && entity[0] == L'#' && entity[1] == L'x') {
                        code = std::stoul(entity.substr(2), nullptr, 16);
                        numeric = true;
                    } else if (entity.size() > 1 && entity[0] == L'#') {
                        code = std::stoul(entity.substr(1), nullptr, 10);
                        numeric = true;
                    }
                } catch (...) {
                    numeric = false;
                }
                if (numeric) {
                    c = code < 0x110000 ? static_cast<wchar_t>(code) : L'?';
                    // Moves to the ";", which the loop's own step then passes.
                    i = end;
                } else if (entity == L"colon") {
                    c = L':';
                    i = end;
                } else if (entity == L"tab" || entity == L"newline") {
                    i = end;
                    continue;
                }
            }
        }
        // Tested after decoding, so a blank or tab written as a number, such as "&#9;", is left
        // out like a literal one.
        if (c <= 0x20 || c == 0x7f)
            continue;
        out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
    }
    return out;
}

// Only the start of the address counts, so the same word later on, in a query for instance, does
// no harm to a link. "data:image/png" passes and "data:text/html" is refused.
bool IsUnsafeAddress(const std::wstring& value) {
    std::wstring view = SchemeView(value);
    if (view.rfind(L"javascript:", 0) == 0 || view.rfind(L"vbscript:", 0) == 0 ||
        view.rfind(L"livescript:", 0) == 0)
        return true;
    return view.rfind(L"data:", 0) == 0 && view.rfind(L"data:image/", 0) != 0;
}

// Searched at any place, since a style holds several declarations. SchemeView has taken the blanks
// out, so "expression (" is found as well.
bool IsUnsafeStyle(const std::wstring& value) {
    std::wstring view = SchemeView(value);
    return view.find(L"javascript:") != std::wstring::npos || view.find(L"vbscript:") != std::wstring::npos ||
           view.find(L"expression(") != std::wstring::npos ||
           view.find(L"-moz-binding") != std::wstring::npos;
}

// The colon belongs to the name, so "o:p" is read whole and looked up as such, not as a tag "o" or
// "p".
bool IsNameChar(wchar_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) || c == L'-' || c == L'_' || c == L':' || c == L'.';
}

// One tag as ReadTag leaves it: the name in lower case and only the attributes that AddAttribute
// let through. HandleTag writes no attributes for an end tag, even if some were read.
struct Tag {
    std::wstring name;
    bool end = false;
    bool selfClosing = false;
    std::wstring attributes;  // already cleaned, each with a leading blank
};

class Cleaner {
public:
    // Only a reference is kept, so the text must outlive the Cleaner; Clean holds it in a local
    // variable.
    explicit Cleaner(const std::wstring& text) : m_text(text) {}

    // False when the text cannot be read whole.
    bool Run() {
        size_t i = 0;
        const size_t n = m_text.size();
        while (i < n) {
            size_t lt = m_text.find(L'<', i);
            if (lt == std::wstring::npos) {
                AppendText(m_text.substr(i));
                break;
            }
            AppendText(m_text.substr(i, lt - i));
            i = lt;
            // Tested before the other "<!" forms, because a comment may contain ">" and ends only
            // at "-->".
            if (m_text.compare(i, 4, L"<!--") == 0) {
                size_t end = m_text.find(L"-->", i + 4);
                if (end == std::wstring::npos)
                    return false;
                i = end + 3;
                continue;
            }
            if (i + 1 < n && (m_text[i + 1] == L'!' || m_text[i + 1] == L'?')) {
                size_t end = m_text.find(L'>', i);
                if (end == std::wstring::npos)
                    return false;
                i = end + 1;
                continue;
            }
            bool endTag = i + 1 < n && m_text[i + 1] == L'/';
            size_t nameStart = i + (endTag ? 2 : 1);
            // A tag needs a letter right after "<" or "</". In "a < 3" only the "<" is taken here,
            // and the characters after it are read as text in the next round.
            if (nameStart >= n || !std::iswalpha(static_cast<wint_t>(m_text[nameStart]))) {
                AppendText(L"<");  // a lone "<" in text
                ++i;
                continue;
            }
            Tag tag;
            tag.end = endTag;
            size_t next = 0;
            if (!ReadTag(nameStart, tag, next))
                return false;
            i = next;
            HandleTag(tag);
        }
        return true;
    }

    std::wstring& Output() { return m_out; }

private:
    // "&" is copied as it stands, so references already in the markup, such as "&amp;", are not
    // escaped twice. Text inside a dropped element is discarded.
    void AppendText(const std::wstring& text) {
        if (!m_skip.empty() || text.empty())
            return;
        for (wchar_t c : text) {
            if (c == L'<')
                m_out += L"&lt;";
            else if (c == L'>')
                m_out += L"&gt;";
            else
                m_out.push_back(c);
        }
    }

    // Reads name and attributes from pos; next gets the position after ">".
    bool ReadTag(size_t pos, Tag& tag, size_t& next) {
        const size_t n = m_text.size();
        size_t i = pos;
        while (i < n && IsNameChar(m_text[i]))
            ++i;
        tag.name = Lower(m_text.substr(pos, i - pos));
        for (;;) {
            // A slash marks the tag as self-closing only when no attribute follows, since the flag
            // is cleared again below. "<br />" sets it; in "<a href=x/>" the slash belongs to the
            // bare value.
            while (i < n && (std::iswspace(static_cast<wint_t>(m_text[i])) || m_text[i] == L'/')) {
                if (m_text[i] == L'/')
                    tag.selfClosing = true;
                ++i;
            }
            if (i >= n)
                return false;
            if (m_text[i] == L'>') {
                next = i + 1;
                return true;
            }
            tag.selfClosing = false;
            size_t attrStart = i;
            while (i < n && !std::iswspace(static_cast<wint_t>(m_text[i])) && m_text[i] != L'=' &&
                   m_text[i] != L'>' && m_text[i] != L'/')
                ++i;
            if (i == attrStart) {  // a stray "=" or quote
                // Without this step the loop would stay at the same character for ever.
                ++i;
                continue;
            }
            std::wstring name = Lower(m_text.substr(attrStart, i - attrStart));
            while (i < n && std::iswspace(static_cast<wint_t>(m_text[i])))
                ++i;
            std::wstring value;
            // Tells an attribute without a value, such as nowrap, from one with an empty value,
            // such as alt="", so that each is written in the form it had.
            bool hasValue = false;
            if (i < n && m_text[i] == L'=') {
                hasValue = true;
                ++i;
                while (i < n && std::iswspace(static_cast<wint_t>(m_text[i])))
                    ++i;
                if (i >= n)
                    return false;
                if (m_text[i] == L'"' || m_text[i] == L'\'') {
                    wchar_t quote = m_text[i];
                    // Inside quotes a ">" is part of the value. A quote that is never closed makes
                    // the whole text unreadable instead of guessing where the tag ends.
                    size_t end = m_text.find(quote, i + 1);
                    if (end == std::wstring::npos)
                        return false;
                    value = m_text.substr(i + 1, end - i - 1);
                    i = end + 1;
                } else {
                    size_t start = i;
                    while (i < n && !std::iswspace(static_cast<wint_t>(m_text[i])) && m_text[i] != L'>')
                        ++i;
                    value = m_text.substr(start, i - start);
                }
            }
            AddAttribute(tag, name, value, hasValue);
        }
    }

    // A refused attribute is left out alone; the tag and its other attributes stay.
    static void AddAttribute(Tag& tag, const std::wstring& name, const std::wstring& value, bool hasValue) {
        // Covers event handlers such as onclick by their prefix, so no list of them has to be
        // kept.
        if (name.size() >= 2 && name[0] == L'o' && name[1] == L'n')
            return;
        // Attribute names are written unescaped, so one holding a quote, "<" or a backtick would
        // upset the tag being built.
        if (name.find_first_of(L"\"'<`") != std::wstring::npos)
            return;
        if (IsAddressAttribute(name) && IsUnsafeAddress(value))
            return;
        if (name == L"style" && IsUnsafeStyle(value))
            return;
        tag.attributes += L' ';
        tag.attributes += name;
        if (hasValue) {
            tag.attributes += L"=\"";
            // The value is put in double quotes whatever the source used, so a double quote from a
            // single-quoted value has to be escaped here.
            COXHtmlEntity::AppendEscaped(tag.attributes, value);
            tag.attributes += L'"';
        }
    }

    void HandleTag(const Tag& tag) {
        if (!m_skip.empty()) {
            // While skipping, only tags of the dropped element's own name matter. In
            // "<object><object>x</object>y</object>z" the stack grows to two and empties at the
            // second end tag, so only "z" is written. A dropped element that is never closed hides
            // everything up to the end of the text.
            if (tag.name == m_skip.back()) {
                if (tag.end)
                    m_skip.pop_back();
                else if (!tag.selfClosing)
                    m_skip.push_back(tag.name);
            }
            return;
        }
        if (DroppedWithContent().count(tag.name)) {
            // A stray end tag, a self-closed tag or a void one has no content to wait for, so it
            // is left out without starting to skip.
            if (!tag.end && !tag.selfClosing && !IsVoid(tag.name))
                m_skip.push_back(tag.name);
            return;
        }
        if (!AllowedTags().count(tag.name))
            return;
        m_out += tag.end ? L"</" : L"<";
        m_out += tag.name;
        if (!tag.end)
            m_out += tag.attributes;
        if (tag.selfClosing && !tag.end)
            m_out += L" /";
        m_out += L'>';
    }

    const std::wstring& m_text;
    std::wstring m_out;
    // The dropped elements still open, innermost last. The first is pushed when the stack is empty
    // and later ones only with the same name, so all entries are equal and the stack works as a
    // depth count.
    std::vector<std::wstring> m_skip;
};

}  // namespace

CString CHtmlSanitizer::EscapeText(const CString& text) {
    std::wstring out;
    COXHtmlEntity::AppendEscaped(out, text.str());
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// Null characters go out before parsing, so that one placed inside a tag name cannot make it look
// like another name.
CString CHtmlSanitizer::Clean(const CString& html) {
    std::wstring text;
    text.reserve(static_cast<size_t>(html.GetLength()));
    for (wchar_t c : html.str())
        if (c != L'\0')
            text.push_back(c);
    Cleaner cleaner(text);
    // The fallback escapes the input without its null characters, so the reader sees the source as
    // text instead of a cut-off page.
    if (!cleaner.Run())
        return EscapeText(CString(text.c_str(), static_cast<int>(text.size())));
    std::wstring& out = cleaner.Output();
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// A null pointer counts as empty text.
CString CHtmlSanitizer::Clean(const wchar_t* html) {
    return Clean(CString(html ? html : L""));
}

}  // namespace HtmlReadView
