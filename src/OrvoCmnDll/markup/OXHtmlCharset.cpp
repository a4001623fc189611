// COXStringEncoder::GetHtmlCharset and IsHtmlUTF8Encode of OXStringEncoder.h: the character set
// a page declares in its XML declaration or in the META elements of its head.
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"

namespace {

template <class Ch>
Ch AsciiLower(Ch c) {
    return c >= Ch('A') && c <= Ch('Z') ? static_cast<Ch>(c + ('a' - 'A')) : c;
}

// The first place at or after from where lower (lower case) stands in text without ASCII case.
template <class Ch>
size_t FindNoCase(std::basic_string_view<Ch> text, std::basic_string_view<Ch> lower, size_t from) {
    if (lower.empty() || text.size() < lower.size())
        return std::basic_string_view<Ch>::npos;
    for (size_t i = from; i + lower.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < lower.size() && AsciiLower(text[i + k]) == lower[k])
            ++k;
        if (k == lower.size())
            return i;
    }
    return std::basic_string_view<Ch>::npos;
}

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

bool IsQuoteOrSpace(wchar_t c) {
    return c == L'"' || c == L'\'' || IsSpace(c);
}

// The text from the first prefix through the first suffix after it, trimmed; both searched
// without case. Empty when either is missing.
CString ExtractBlock(const CString& text, std::wstring_view prefix, std::wstring_view suffix) {
    std::wstring_view view = text.view();
    size_t start = FindNoCase(view, prefix, 0);
    if (start == std::wstring_view::npos)
        return CString();
    size_t end = FindNoCase(view, suffix, start + prefix.size());
    if (end == std::wstring_view::npos)
        return CString();
    CString block(view.substr(start, end + suffix.size() - start));
    block.Trim();
    return block;
}

// The first non-empty value of the form name[\s]*=[skip]*(.*?)["\s']+ in text followed by one
// blank (name without case), skip being white space, or also quotes when quotesBeforeValue.
CString FirstDeclaredValue(const CString& input, std::wstring_view name, bool quotesBeforeValue) {
    const std::wstring text = input.str() + L" ";
    const std::wstring_view view = text;
    const size_t n = view.size();
    for (size_t from = 0;;) {
        size_t at = FindNoCase(view, name, from);
        if (at == std::wstring_view::npos)
            return CString();
        size_t i = at + name.size();
        while (i < n && IsSpace(view[i]))
            ++i;
        if (i >= n || view[i] != L'=') {
            from = at + 1;
            continue;
        }
        ++i;
        while (i < n && (quotesBeforeValue ? IsQuoteOrSpace(view[i]) : IsSpace(view[i])))
            ++i;
        size_t start = i;
        while (i < n && !IsQuoteOrSpace(view[i]))
            ++i;
        if (i > start && i < n)
            return CString(view.substr(start, i - start));
        // An empty value: the search goes on after the quotes and blanks that end it.
        while (i < n && IsQuoteOrSpace(view[i]))
            ++i;
        if (i >= n)
            return CString();
        from = i;
    }
}

CString HeadCharset(const CString& text, CString& language) {
    COXHtmlParser parser;
    parser.Parse(ExtractBlock(text, L"<head", L"</head>"), L"", L"");
    COXParserElement* head = parser.Root()->FindElement(L"head", 0);
    if (!head)
        return CString();
    CString contentType, metaCharset;
    for (int i = 0; i < head->NumObjects(); ++i) {
        COXParserObject* node = head->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        auto* meta = static_cast<COXParserElement*>(node);
        if (!meta->IsName(L"META", 0))
            continue;
        if (COXAttribute* equiv = meta->FindAttribute(L"http-equiv")) {
            CString content = meta->AttributeValue(L"content");
            if (equiv->GetStringValue().CompareNoCase(L"Content-Type") == 0 && !content.IsEmpty())
                contentType = content;
            else if (equiv->GetStringValue().CompareNoCase(L"content-language") == 0 && !content.IsEmpty())
                language = content;
        }
        if (metaCharset.IsEmpty()) {
            metaCharset = meta->AttributeValue(L"charset");
            metaCharset.Trim();
        }
    }
    if (!contentType.IsEmpty()) {
        CString charset = FirstDeclaredValue(contentType, L"charset", false);
        if (!charset.IsEmpty())
            return charset;
    }
    return metaCharset;
}

}  // namespace

CString COXStringEncoder::GetHtmlCharset(const CString& text, const CString& kind, CString& language) {
    try {
        if (kind.CompareNoCase(L"xml") == 0)
            return FirstDeclaredValue(ExtractBlock(text, L"<?xml", L"?>"), L"encoding", true);
        return HeadCharset(text, language);
    } catch (const std::exception&) {
        return CString();
    }
}

int COXStringEncoder::IsHtmlUTF8Encode(const CStringA& bytes, const CString& kind, CString& charset) {
    if (!charset.IsEmpty() && charset.CompareNoCase(L"utf-8") == 0)
        return 1;
    std::string_view view = bytes.view();
    CStringA head;
    size_t start = FindNoCase<char>(view, "<head", 0);
    if (start != std::string_view::npos) {
        size_t end = FindNoCase<char>(view, "</head>", start);
        if (end != std::string_view::npos && end > start)
            head = CStringA(std::string(view.substr(start, end - start + 7)));
    }
    CString language;
    CString answer = GetHtmlCharset(mbcsToCString(head, CString()), kind, language);
    if (answer.CompareNoCase(L"utf-8") == 0)
        return 1;
    if (!answer.IsEmpty())
        charset = answer;
    return 0;
}
