// The head and META scans and the page charset rules.
#include "OrvoNetLib/PageCharset.h"

#include <cwchar>
#include <cwctype>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"

namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// A null set counts as empty, which lets FindNamedValue take null for skip or end.
bool IsIn(wchar_t c, const wchar_t* set) {
    for (; set && *set; ++set)
        if (*set == c)
            return true;
    return false;
}

// Changes A to Z only and maps one character to one, independent of the locale, so positions in a
// lowered copy are valid in the original text too.
wchar_t AsciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

CString AsciiLowerCopy(const CString& text) {
    CString lower(text);
    for (wchar_t& c : lower.str())
        c = AsciiLower(c);
    return lower;
}

// word must already be in lower case, since only the text's characters are lowered.
bool StartsWithNoCase(const CString& text, int at, const wchar_t* word) {
    for (int i = 0; word[i]; ++i)
        if (AsciiLower(text.GetAt(at + i)) != word[i])
            return false;
    return true;
}

// The first place from `from` on where the lower-case word stands in text, by the ASCII rule;
// -1 when nowhere. The scan jumps between places of the word's first character without case.
int FindNoCase(const CString& text, const wchar_t* word, int from) {
    const std::wstring& s = text.str();
    const size_t length = std::wcslen(word);
    if (length == 0 || from < 0)
        return -1;
    // The anchor is the first character of the word that is not a lower-case letter and so has a
    // single form to search for. In "</head>" it is the '<' at 0; a word of letters only has none,
    // and each position is then tried in turn.
    size_t anchor = 0;
    while (anchor < length && word[anchor] >= L'a' && word[anchor] <= L'z')
        ++anchor;
    for (size_t at = static_cast<size_t>(from); at + length <= s.size(); ++at) {
        if (anchor < length) {
            const size_t hit = s.find(word[anchor], at + anchor);  // a vectorised scan
            if (hit == std::wstring::npos || hit - anchor + length > s.size())
                return -1;
            // Moves back from the anchor's hit to where the word would start. If the comparison
            // fails, the loop's ++at carries the next search past this hit.
            at = hit - anchor;
        }
        size_t i = 0;
        while (i < length && AsciiLower(s[at + i]) == word[i])
            ++i;
        if (i == length)
            return static_cast<int>(at);
    }
    return -1;
}

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references replaced.
CString DecodeReferences(const CString& value) {
    if (value.Find(L'&') < 0)
        return value;
    static const struct {
        const wchar_t* name;
        wchar_t ch;
    } kNamed[] = {{L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
    CString out;
    const int n = value.GetLength();
    // Output is not scanned again, so references are decoded once: "&amp;lt;" gives "&lt;", not
    // "<".
    for (int i = 0; i < n;) {
        wchar_t c = value[i];
        if (c != L'&') {
            out.AppendChar(c);
            ++i;
            continue;
        }
        bool done = false;
        for (const auto& entity : kNamed) {
            if (StartsWithNoCase(value, i + 1, entity.name)) {
                out.AppendChar(entity.ch);
                i += 1 + static_cast<int>(wcslen(entity.name));
                done = true;
                break;
            }
        }
        // For "&#x41;" hex is set, the digits 4 and 1 give 4 * 16 + 1 = 65, and 'A' is appended.
        // The closing semicolon is optional here, unlike in the named forms.
        if (!done && value.GetAt(i + 1) == L'#') {
            int j = i + 2;
            bool hex = AsciiLower(value.GetAt(j)) == L'x';
            if (hex)
                ++j;
            unsigned long code = 0;
            int digits = 0;
            // The limit of eight digits keeps code within 32 bits, at most 0xFFFFFFFF, so it
            // cannot overflow before the range check.
            for (; j < n && digits < 8; ++j, ++digits) {
                wchar_t d = AsciiLower(value[j]);
                int v =
                    d >= L'0' && d <= L'9' ? d - L'0' : (hex && d >= L'a' && d <= L'f' ? d - L'a' + 10 : -1);
                if (v < 0)
                    break;
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            // Zero, surrogates and values above 0x10FFFF are refused; the '&' is then copied as
            // plain text and the scan goes on behind it.
            if (digits > 0 && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                out.AppendChar(static_cast<wchar_t>(code));
                i = value.GetAt(j) == L';' ? j + 1 : j;
                done = true;
            }
        }
        if (!done) {
            out.AppendChar(c);
            ++i;
        }
    }
    return out;
}

// Reads a start tag's attributes from text[at] (just after the name) to its '>'; at ends past
// the '>' (or at the end of the text).
std::vector<std::pair<CString, CString>> ReadAttributes(const CString& text, int& at) {
    std::vector<std::pair<CString, CString>> attributes;
    const int n = text.GetLength();
    while (at < n) {
        while (at < n && (IsSpace(text[at]) || text[at] == L'/'))
            ++at;
        if (at >= n)
            break;
        if (text[at] == L'>') {
            ++at;
            break;
        }
        int start = at;
        while (at < n && !IsSpace(text[at]) && text[at] != L'=' && text[at] != L'>' && text[at] != L'/')
            ++at;
        CString name = text.Mid(start, at - start);
        while (at < n && IsSpace(text[at]))
            ++at;
        CString value;
        if (at < n && text[at] == L'=') {
            ++at;
            while (at < n && IsSpace(text[at]))
                ++at;
            if (at < n && (text[at] == L'"' || text[at] == L'\'')) {
                wchar_t quote = text[at++];
                int end = text.Find(quote, at);
                // An unclosed quote takes the rest of the text as the value. at then becomes n +
                // 1, so callers must test at < n and not at != n.
                if (end < 0)
                    end = n;
                value = text.Mid(at, end - at);
                at = end + 1;
            } else {
                int vstart = at;
                // A '/' does not end an unquoted value, so content=text/html stays whole.
                while (at < n && !IsSpace(text[at]) && text[at] != L'>')
                    ++at;
                value = text.Mid(vstart, at - vstart);
            }
        }
        // A stray '=' without a name has its value read, which moves at forward, and is then
        // dropped. A name without '=' is kept with an empty value.
        if (!name.IsEmpty())
            attributes.emplace_back(name, DecodeReferences(value));
    }
    return attributes;
}

// These elements have no end tag. If HeadMetaTags counted them as opened, depth would not come
// back to 0 and later META tags would be missed. The name must be in lower case.
bool IsVoidElement(const CString& name) {
    static const wchar_t* kVoid[] = {L"meta", L"link",  L"base",  L"br",       L"hr",
                                     L"img",  L"input", L"param", L"source",   L"col",
                                     L"area", L"wbr",   L"embed", L"basefont", L"bgsound"};
    for (const wchar_t* v : kVoid)
        if (name == v)
            return true;
    return false;
}

// The content of these elements is text, not markup, so a "<meta" inside a script string must not
// count as a tag.
bool IsRawTextElement(const CString& name) {
    return name == L"script" || name == L"style" || name == L"title" || name == L"textarea";
}

}  // namespace

// The first of several attributes with the same name wins. A missing attribute and an empty one
// both give an empty string; Has tells them apart.
CString PageMetaTag::Value(const wchar_t* name) const {
    for (const auto& [key, value] : attributes)
        if (key.CompareNoCase(name) == 0)
            return value;
    return CString();
}

bool PageMetaTag::Has(const wchar_t* name) const {
    for (const auto& attribute : attributes)
        if (attribute.first.CompareNoCase(name) == 0)
            return true;
    return false;
}

namespace PageScan {

// The result runs from "<head" through "</head>", 7 characters included by end + 7. In
// "<html><head></head>" start is 6 and end is 12, so 13 characters are cut. Without either tag the
// result is empty.
CString ExtractHead(const CString& html) {
    int start = FindNoCase(html, L"<head", 0);
    if (start < 0)
        return CString();
    int end = FindNoCase(html, L"</head>", start + 5);
    if (end < 0)
        return CString();
    CString head = html.Mid(start, end + 7 - start);
    head.Trim();
    return head;
}

bool ContainsNoCase(const CString& text, const wchar_t* word) {
    return FindNoCase(text, word, 0) >= 0;
}

// Walks the tags once and keeps only META tags that are direct children of the head. In
// <head><noscript><meta></noscript><meta> the noscript raises depth to 1, so the first META is
// passed over; its end tag brings depth back to 0 and the second is kept.
std::vector<PageMetaTag> HeadMetaTags(const CString& headText) {
    std::vector<PageMetaTag> tags;
    const int n = headText.GetLength();
    int at = 0;
    int depth = -1;  // -1 before the head's own start tag, 0 among its children
    while (at < n) {
        int lt = headText.Find(L'<', at);
        if (lt < 0)
            break;
        at = lt + 1;
        // Comments are skipped to "-->" before the general '!' case below, because a comment may
        // contain '>' or whole tags.
        if (headText.Mid(lt, 4) == L"<!--") {
            int end = headText.Find(L"-->", lt + 4);
            at = end < 0 ? n : end + 3;
            continue;
        }
        bool endTag = headText.GetAt(at) == L'/';
        if (endTag)
            ++at;
        // A '<' with no letter behind it is plain text, and the scan goes on just after it;
        // declarations and processing instructions are skipped to their '>'.
        if (!std::iswalpha(static_cast<wint_t>(headText.GetAt(at)))) {
            if (headText.GetAt(at) == L'!' || headText.GetAt(at) == L'?') {
                int gt = headText.Find(L'>', at);
                at = gt < 0 ? n : gt + 1;
            }
            continue;
        }
        int nameStart = at;
        while (at < n && !IsSpace(headText[at]) && headText[at] != L'>' && headText[at] != L'/')
            ++at;
        CString name = AsciiLowerCopy(headText.Mid(nameStart, at - nameStart));
        if (endTag) {
            int gt = headText.Find(L'>', at);
            at = gt < 0 ? n : gt + 1;
            if (name == L"head")
                break;
            // The guard keeps an unmatched end tag from taking depth to -1, which would mean that
            // the head has not started.
            if (depth > 0)
                --depth;
            continue;
        }
        auto attributes = ReadAttributes(headText, at);
        if (depth < 0) {
            if (name == L"head")
                depth = 0;
            continue;
        }
        if (name == L"meta") {
            if (depth == 0)
                tags.push_back(PageMetaTag{std::move(attributes)});
        } else if (IsRawTextElement(name)) {
            // Jumps to the matching end tag, which the next round reads as an ordinary end tag.
            // With none, the rest of the text belongs to the element and the scan ends.
            int close = FindNoCase(headText, (CString(L"</") + name).GetString(), at);
            at = close < 0 ? n : close;
        } else if (!IsVoidElement(name)) {
            ++depth;
        }
    }
    return tags;
}

// Finds name, optional spaces and '=', then passes over the skip characters and reads up to an end
// character. In "text/html; charset=utf-8 " the word is at 11 and '=' at 18, so the value is
// positions 19 to 23, ended by the space at 24. An empty result means no match, or an empty value
// when skipEmpty is false.
CString FindNamedValue(const CString& text, const wchar_t* name, const wchar_t* skip, const wchar_t* end,
                       bool skipEmpty) {
    CString lower = AsciiLowerCopy(text);
    CString word = AsciiLowerCopy(CString(name));
    const int n = text.GetLength();
    for (int from = 0;;) {
        int hit = lower.Find(word, from);
        if (hit < 0)
            return CString();
        // The next search starts one past this hit, so a name without '=' behind it does not stop
        // a later one from being found.
        from = hit + 1;
        int at = hit + word.GetLength();
        while (at < n && IsSpace(text[at]))
            ++at;
        if (at >= n || text[at] != L'=')
            continue;
        ++at;
        while (at < n && IsIn(text[at], skip))
            ++at;
        int valueStart = at;
        while (at < n && !IsIn(text[at], end))
            ++at;
        if (at >= n && end && *end)
            continue;  // no end character follows: no match here
        CString value = text.Mid(valueStart, at - valueStart);
        if (value.IsEmpty() && skipEmpty) {
            // Resumes at the end character, behind the empty value, to look for a later one that
            // is filled.
            from = at;
            continue;
        }
        return value;
    }
}

}  // namespace PageScan

// For kind "xml" the encoding comes from the XML declaration; for any other kind from the head's
// Content-Type META. language is written only on the second path and keeps the caller's value when
// no content-language is found.
CString PageCharset::GetHtmlCharset(const CString& page, const CString& kind, CString& language) {
    if (kind.CompareNoCase(L"xml") == 0) {
        CString lower = AsciiLowerCopy(page);
        int start = lower.Find(L"<?xml");
        if (start < 0)
            return CString();
        int end = lower.Find(L"?>", start + 5);
        if (end < 0)
            return CString();
        // The added space gives FindNamedValue an end character even when the value is the last
        // thing in the text; without one it reports no match.
        CString declaration = page.Mid(start, end + 2 - start).Trim() + L" ";
        return PageScan::FindNamedValue(declaration, L"encoding", L"\"' \t\r\n\v\f", L"\"' \t\r\n\v\f", true);
    }
    CString head = PageScan::ExtractHead(page);
    if (head.IsEmpty())
        return CString();
    CString contentType;
    // A later tag overwrites an earlier one, so the last non-empty Content-Type and
    // content-language count. The loop runs to the end, so language is set even when no charset is
    // found.
    for (const PageMetaTag& meta : PageScan::HeadMetaTags(head)) {
        if (!meta.Has(L"http-equiv"))
            continue;
        CString equiv = meta.Value(L"http-equiv");
        CString content = meta.Value(L"content");
        if (content.IsEmpty())
            continue;
        if (equiv.CompareNoCase(L"Content-Type") == 0)
            contentType = content;
        else if (equiv.CompareNoCase(L"content-language") == 0)
            language = content;
    }
    if (contentType.IsEmpty())
        return CString();
    return PageScan::FindNamedValue(contentType + L" ", L"charset", L" \t\r\n\v\f", L"\"' \t\r\n\v\f", true);
}

// Answers 1 when the caller's charset is already UTF-8, without looking at the page, or when the
// page declares it. Otherwise it answers 0 and puts the declared name, if there is one, into
// charset; with no declaration charset is left as it was.
int PageCharset::IsHtmlUTF8Encode(const CStringA& bytes, const CString& kind, CString& charset) {
    if (!charset.IsEmpty() && charset.CompareNoCase(L"utf-8") == 0)
        return 1;
    CStringA lower(bytes);
    lower.MakeLower();
    CStringA head;
    int start = lower.Find("<head");
    if (start >= 0) {
        int end = lower.Find("</head>", start);
        // Positions come from the lowered copy, but the cut is made from bytes so that the
        // original case is kept. Without a closing tag head stays empty and nothing counts as
        // declared.
        if (end > start)
            head = bytes.Mid(start, end - start + 7);
    }
    CString language;
    CString declared = GetHtmlCharset(COXStringEncoder::mbcsToCString(head), kind, language);
    if (declared.CompareNoCase(L"utf-8") == 0)
        return 1;
    if (!declared.IsEmpty())
        charset = declared;
    return 0;
}
