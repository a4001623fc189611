// The HTML document parser on any input (the bytes as the HTTP client decodes them): parsed with
// and without a text/html header and a page URL, then written as HTML and as text, its title,
// links and frames taken; the link-only parser with its next-page links, and its links kept
// while parsing, which must equal the tree's; the page charset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXURLParser.h"

#include "FuzzSupport.h"

namespace {

void CheckList(const COXURLArray& list) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        Check(!list.GetAt(i)->m_strURL.IsEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringA bytes(std::string(reinterpret_cast<const char*>(data), size));
    CString text = COXStringEncoder::UTF8ToCString(bytes, 1);
    const wchar_t* url = L"http://www.example.com/news/list.htm?page=1";
    const wchar_t* headers = L"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";
    for (int variant = 0; variant < 2; ++variant) {
        COXHtmlParser parser;
        Check(parser.Parse(text, variant ? url : L"", variant ? headers : L"") == 1);
        parser.GetHtmlBody(L"", 1, L"");
        parser.GetHtmlBody(L"", 0, L"");
        parser.GetHtmlBody(L"p;br;img;a;table;tr;td;div", 1, L"src;href");
        parser.GetHtmlBody(L"p br", 0, L"href");
        parser.GetTextBody(L"");
        parser.GetHtmlTitle();
        COXURLArray links, frames;
        parser.GetHtmlUrlLink(links);
        parser.GetFrameUrlLink(frames);
        CheckList(links);
        CheckList(frames);
    }
    COXURLParser links;
    Check(links.Parse(text, url, L"") == 1);
    COXURLArray list, next;
    links.GetHtmlUrlLink(list);
    links.GetHtmlNextPageURL(0, next);
    CheckList(list);
    CheckList(next);
    for (INT_PTR i = 0; i < next.GetSize(); ++i)
        Check(next.GetAt(i)->m_nLinkKind == 1 || next.GetAt(i)->m_nLinkKind == 2);
    COXURLParser kept;
    Check(kept.ParseLinks(text, url, L"") == 1);
    Check(kept.Root()->NumObjects() == 0);
    COXLinkList compact;
    Check(kept.TakeHtmlUrlLink(compact) == list.GetSize());
    COXLinkList::Link link;
    for (INT_PTR i = 0; i < compact.GetSize(); ++i) {
        compact.GetAt(i, link);
        Check(link.url == list.GetAt(i)->m_strURL && link.title == list.GetAt(i)->m_strTitle);
    }

    CString language, charset;
    COXStringEncoder::GetHtmlCharset(text, L"html", language);
    COXStringEncoder::GetHtmlCharset(text, L"xml", language);
    COXStringEncoder::IsHtmlUTF8Encode(bytes, L"html", charset);
    return 0;
}
