// COXStringEncoder::GetHtmlCharset and IsHtmlUTF8Encode of OXStringEncoder.h: the character set
// a page declares in its XML declaration or in the META elements of its head.
#include <algorithm>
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
// searched in its text followed by one blank; a charset in quotes of its own ("text/html;
// charset='gbk'") is taken without them, and ";" ends it too.
constexpr wchar_t kEncodingPattern[] = L"encoding[\\s]*=[\\\"\\s\\']*(.*?)[\\\"\\s\\']+";
constexpr wchar_t kCharsetPattern[] = L"(?<![\\w-])charset[\\s]*=[\\s]*[\\\"\\']?(.*?)[\\\"\\s\\';]+";

// Where the tag named name (lower case, "<" included) first starts at or after from: followed by
// a blank, "/" or ">", so "<head" is not "<header"; npos when it does not.
template <class Char>
size_t FindTag(std::basic_string_view<Char> text, std::basic_string_view<Char> name, size_t from = 0) {
    for (size_t at = FindAsciiLower(text, name, from); at != text.npos;
         at = FindAsciiLower(text, name, at + 1)) {
        const size_t next = at + name.size();
        if (next == text.size() || text[next] == '>' || text[next] == '/' || text[next] == ' ' ||
            (text[next] >= '\t' && text[next] <= '\r'))
            return at;
    }
    return text.npos;
}

// Bytes a page that has no head element is searched for its META elements in: what a browser's
// first look reads.
constexpr size_t kHeadlessLook = 1024;

// The inside of a page's head: from its start tag to "</head>", or to "<body" when the end tag is
// left out; on a page without a head element, what stands before "<body" (or in its first
// kHeadlessLook characters) after the "<html>" tag. Empty when there is none.
template <class Char>
std::basic_string_view<Char> HeadInside(std::basic_string_view<Char> text) {
    using View = std::basic_string_view<Char>;
    const auto name = [](std::string_view ascii) {
        return std::basic_string<Char>(ascii.begin(), ascii.end());
    };
    const std::basic_string<Char> headTag = name("<head"), headEnd = name("</head>"), bodyTag = name("<body"),
                                  htmlTag = name("<html");
    size_t tag = FindTag(text, View(headTag));  // the start tag the inside follows
    size_t end = tag != View::npos ? FindAsciiLower(text, View(headEnd), tag) : View::npos;
    if (tag != View::npos && end == View::npos) {
        end = FindTag(text, View(bodyTag), tag);
        if (end == View::npos)
            return View();
    } else if (tag == View::npos) {
        const size_t body = FindTag(text, View(bodyTag));
        end = body != View::npos ? body : std::min(text.size(), kHeadlessLook);
        tag = FindTag(text, View(htmlTag));
        if (tag != View::npos && tag > end)
            tag = View::npos;
    }
    size_t start = 0;
    if (tag != View::npos) {
        const size_t close = text.find(Char('>'), tag);
        if (close == View::npos || close >= end)
            return View();
        start = close + 1;
    }
    return text.substr(start, end - start);
}

// What stands before a page's first html or head start tag, when that tag comes within the first
// kHeadlessLook characters: a META written there ("<meta charset=...><html>") is read by a
// browser's first look too. Empty when the page has neither tag.
template <class Char>
std::basic_string_view<Char> LeadingMarkup(std::basic_string_view<Char> text) {
    using View = std::basic_string_view<Char>;
    const std::basic_string<Char> htmlTag{'<', 'h', 't', 'm', 'l'}, headTag{'<', 'h', 'e', 'a', 'd'};
    const size_t html = FindTag(text, View(htmlTag)), head = FindTag(text, View(headTag));
    const size_t first = std::min(html, head);
    if (first == View::npos || first > kHeadlessLook)
        return View();
    // A tag inside a conditional comment ends the part in the comment: cut the comment off, or
    // it would swallow the head's own META.
    View lead = text.substr(0, first);
    const std::basic_string<Char> open{'<', '!', '-', '-'}, close{'-', '-', '>'};
    const size_t lastOpen = lead.rfind(View(open));
    if (lastOpen != View::npos && lead.find(View(close), lastOpen + open.size()) == View::npos)
        lead = lead.substr(0, lastOpen);
    return lead;
}

CString HeadCharset(const CString& text, CString& language) {
    COXHtmlParser parser;
    parser.Parse(
        L"<head>" + CString(LeadingMarkup(text.view())) + CString(HeadInside(text.view())) + L"</head>", L"",
        L"");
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
    head += CStringA("<head>" + std::string(LeadingMarkup(view)) + std::string(HeadInside(view)) + "</head>");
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
