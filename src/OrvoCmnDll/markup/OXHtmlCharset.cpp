// COXStringEncoder::GetHtmlCharset and IsHtmlUTF8Encode of OXStringEncoder.h: the character set
// a page declares in its XML declaration or in the META elements of its head.
#include <exception>
#include <regex>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

// The name after "encoding=" of an XML declaration and after "charset=" of a content type, each
// searched in its text followed by one blank.
constexpr wchar_t kEncodingPattern[] = L"encoding[\\s]*=[\\\"\\s\\']*(.*?)[\\\"\\s\\']+";
constexpr wchar_t kCharsetPattern[] = L"charset[\\s]*=[\\s]*(.*?)[\\\"\\s\\']+";

CString HeadCharset(const CString& text, CString& language) {
    COXHtmlParser parser;
    parser.Parse(COXExtractValue::ExtractValueByPreSubFix(text, L"<head", L"</head>", 1, 1), L"", L"");
    return COXHtmlParser::HeadElementCharset(parser.Root()->FindElement(L"head", 0), language);
}

CString XmlDeclarationCharset(const CString& text) {
    return COXRegExpression::GetFirstMatchValue(
        COXExtractValue::ExtractValueByPreSubFix(text, L"<?xml", L"?>", 1, 1) + L" ", kEncodingPattern);
}

}  // namespace

CString COXHtmlParser::HeadElementCharset(COXParserElement* head, CString& language) {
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
        CString charset = COXRegExpression::GetFirstMatchValue(contentType + L" ", kCharsetPattern);
        if (!charset.IsEmpty())
            return charset;
    }
    return metaCharset;
}

CString COXStringEncoder::GetHtmlCharset(const CString& text, const CString& kind, CString& language) {
    try {
        // XML ("xml", "xhtml+xml", "rss+xml" ...) declares its encoding in the XML declaration.
        if (kind.CompareNoCase(L"xml") == 0 ||
            (kind.GetLength() > 4 && kind.Right(4).CompareNoCase(L"+xml") == 0))
            return XmlDeclarationCharset(text);
        CString charset = HeadCharset(text, language);
        // An HTML page that opens with an XML declaration and names no charset in its head.
        if (charset.IsEmpty()) {
            CString start = text.Left(64);
            start.TrimLeft();
            if (start.Left(5).CompareNoCase(L"<?xml") == 0)
                charset = XmlDeclarationCharset(text);
        }
        return charset;
    } catch (const std::exception&) {
        return CString();
    }
}

int COXStringEncoder::IsHtmlUTF8Encode(const CStringA& bytes, const CString& kind, CString& charset) {
    if (!charset.IsEmpty() && charset.CompareNoCase(L"utf-8") == 0)
        return 1;
    std::string_view view = bytes.view();
    CStringA head;
    // An XML declaration that opens the page goes before the head (a feed has no head).
    const size_t first = view.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && view.substr(first, 5) == "<?xml") {
        const size_t end = view.find("?>", first);
        if (end != std::string_view::npos && end - first < 1024)
            head = CStringA(std::string(view.substr(first, end + 2 - first)));
    }
    size_t start = FindAsciiLower<char>(view, "<head", 0);
    if (start != std::string_view::npos) {
        size_t end = FindAsciiLower<char>(view, "</head>", start);
        if (end != std::string_view::npos && end > start)
            head += CStringA(std::string(view.substr(start, end - start + 7)));
    }
    CString language;
    CString answer = GetHtmlCharset(mbcsToCString(head, CString()), kind, language);
    if (answer.CompareNoCase(L"utf-8") == 0)
        return 1;
    if (!answer.IsEmpty())
        charset = answer;
    return 0;
}

CString COXStringEncoder::SetHtmlMetaCharset(const CString& html, const CString& charset) {
    static const std::wregex meta(L"<meta\\b[^>]*>", std::regex::icase);
    static const std::wregex value(L"(charset\\s*=\\s*[\"']?)[A-Za-z0-9_.:-]+", std::regex::icase);
    const std::wstring replacement = L"$1" + std::wstring(charset.GetString());
    std::wstring text = html.GetString();
    std::wstring out;
    size_t last = 0;
    for (auto it = std::wsregex_iterator(text.begin(), text.end(), meta); it != std::wsregex_iterator();
         ++it) {
        out.append(text, last, static_cast<size_t>(it->position()) - last);
        out += std::regex_replace(it->str(), value, replacement);
        last = static_cast<size_t>(it->position() + it->length());
    }
    out.append(text, last, std::wstring::npos);
    return CString(out.c_str());
}
