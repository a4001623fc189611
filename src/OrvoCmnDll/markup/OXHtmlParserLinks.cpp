// COXHtmlParser of OXHtmlParser.h: absolute links, the links, frames and feed items of a page,
// and the link-title tests.
#include <algorithm>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXFeedReader.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXReader.h"

namespace {

// A feed item's record information: the XML form of a bag holding the item's date,
// description, author, source and full content, each one the item has an element for under its key.
CString RecordInfoXml(const COXFeedItem& item) {
    COXObject bag;
    if (item.bHasDate)
        bag.SetAt(L"pubdate", item.strDate);
    if (item.bHasDescription)
        bag.SetAt(L"description", item.strDescription);
    if (item.bHasAuthor)
        bag.SetAt(L"author", item.strAuthor);
    if (item.bHasSource)
        bag.SetAt(L"source", item.strSource);
    if (item.bHasContent)
        bag.SetAt(L"content", item.strContent);
    // Title and link stay out of the bag, because GetRssUrlLink passes them in the COXURL itself.
    return bag.ToXML();
}

// Only a bare "#" counts as no link; "#top" passes and is resolved against the page like other
// addresses.
bool IsNoLink(const CString& address) {
    return address.IsEmpty() || address == L"#";
}

// The query with each character beyond ASCII written as "%XY" escapes of its bytes in the
// charset, or as the escaped reference "&#N;" when the charset lacks it.
CString EscapeQuery(const CString& query, const CString& charset) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    CString out;
    for (wchar_t c : query.view()) {
        // ASCII is copied unchanged, so escapes already in the query, such as "%20", are not
        // escaped a second time.
        if (c < 0x80) {
            out += c;
            continue;
        }
        const CString one(std::wstring(1, c));
        const CStringA bytes = COXStringEncoder::CStringToMbcs(one, charset);
        // The round trip catches a conversion that puts a substitute character in place of one the
        // charset lacks; the bytes alone would not show it.
        if (bytes.IsEmpty() || COXStringEncoder::mbcsToCString(bytes, charset) != one) {
            // For U+4E2D, decimal 20013, this writes "%26%2320013%3B", the escaped form of
            // "&#20013;".
            out.AppendFormat(L"%%26%%23%u%%3B", static_cast<unsigned>(c));
            continue;
        }
        for (char b : bytes.view()) {
            // Without the cast a byte from 0x80 up could be negative and index outside kHex. Byte
            // 0xD6 gives "%D6".
            const auto byte = static_cast<unsigned char>(b);
            out += L'%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

}  // namespace

// Rewrites url in place. An empty, mailto or javascript address ends as an empty string with
// result 0; otherwise the result is that of GetAbsoluteURL, whatever happens to the query.
int COXHtmlParser::GetValidURL(CString& url) {
    url.Trim();
    if (url.IsEmpty())
        return 0;
    CString lower = url;
    lower.MakeLower();
    if (lower.Find(L"mailto:") >= 0 || lower.Find(L"javascript:") >= 0) {
        url.Empty();
        return 0;
    }
    const int done = m_PageURL.GetAbsoluteURL(url);
    // Searched only after the address is made absolute, since that step can change the position of
    // the "?".
    const int query = url.Find(L'?');
    // The charset is worked out only for a query that needs it, as finding it may mean searching
    // the head.
    if (query >= 0 &&
        std::any_of(url.view().begin() + query, url.view().end(), [](wchar_t c) { return c >= 0x80; })) {
        const CString charset = LinkQueryCharset();
        if (!charset.IsEmpty())
            url = url.Left(query) + EscapeQuery(url.Mid(query), charset);
    }
    return done;
}

CString COXHtmlParser::LinkQueryCharset() {
    if (m_bLinkCharsetRead)
        return m_strLinkCharset;
    // Set before the search, so that an empty result is remembered too and the head is not
    // searched again for each link.
    m_bLinkCharsetRead = true;
    // The charset of the HTTP response comes first; the page's own declaration is read only when
    // the response gives none.
    CString charset = COXStringEncoder::PageCharset(m_HttpResponse.GetContentCharset());
    if (charset.IsEmpty()) {
        CString language;
        // A page without a head element has its METAs in the html element or at the top.
        COXParserElement* head = m_pHead ? m_pHead : m_pHtml ? m_pHtml : &m_root;
        charset = COXStringEncoder::PageCharset(
            m_strHeadText.IsEmpty() ? HeadElementCharset(head, language)
                                    : COXStringEncoder::GetHtmlCharset(m_strHeadText, L"html", language));
    }
    const UINT codePage = charset.IsEmpty() ? 0 : COXStringEncoder::CharsetToCodePage(charset);
    // 65001 is UTF-8, 1200 and 1201 are UTF-16. For these, an unknown charset or a page with a
    // Unicode mark the result stays empty, and GetValidURL leaves the query's characters as they
    // are.
    if (!m_bUnicodeMark && codePage != 0 && codePage != 65001 && codePage != 1200 && codePage != 1201)
        m_strLinkCharset = charset;
    return m_strLinkCharset;
}

CString COXHtmlParser::GetBaseURL() {
    return m_bBaseURL ? m_strBaseURL : CString();
}

// The result is the size of the whole list, including entries it held before the call.
int COXHtmlParser::GetHtmlUrlLink(COXURLArray& list) {
    if (m_bParseXml)
        GetRssUrlLink(list);
    else
        GetHtmlUrlLink(&m_root, list);
    return static_cast<int>(list.GetSize());
}

// Adds links in document order, an element before its children. The result only tells whether
// there was an element, not how many links were found.
int COXHtmlParser::GetHtmlUrlLink(COXParserElement* element, COXURLArray& list) {
    if (!element)
        return 0;
    if (element->IsName(L"a", 0)) {
        // Decoded before the test and the resolving, so "?a=1&amp;b=2" is handled as "?a=1&b=2".
        CString address(COXHtmlEntity::DecodeAttribute(element->AttributeValue(L"href").view()));
        if (!IsNoLink(address)) {
            GetValidURL(address);
            list.AddURL(address, element->GetElementValue(), CString());
        }
    }
    // The tree is at most kMaxElementLevel deep.
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_ELEMENT)
            GetHtmlUrlLink(static_cast<COXParserElement*>(node), list);
    }
    return 1;
}

// For a feed the list is left untouched and the result is 0.
int COXHtmlParser::GetFrameUrlLink(COXURLArray& list) {
    if (m_bParseXml)
        return 0;
    GetFrameUrlLink(&m_root, list);
    return static_cast<int>(list.GetSize());
}

int COXHtmlParser::GetFrameUrlLink(COXParserElement* element, COXURLArray& list) {
    if (!element)
        return 0;
    if (element->IsName(L"iframe", 0) || element->IsName(L"script", 0) || element->IsName(L"frame", 0)) {
        CString address(COXHtmlEntity::DecodeAttribute(element->AttributeValue(L"src").view()));
        if (!IsNoLink(address)) {
            GetValidURL(address);
            list.AddURL(address, CString(), CString());
        }
    }
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_ELEMENT)
            GetFrameUrlLink(static_cast<COXParserElement*>(node), list);
    }
    return 1;
}

// Returns 1 once the items are read, even if each of them is skipped; 0 means ReadItems failed.
int COXHtmlParser::GetRssUrlLink(COXURLArray& list) {
    std::vector<COXFeedItem> items;
    if (!COXFeedReader::ReadItems(&m_root, m_PageURL.m_strURL, items))
        return 0;
    for (const COXFeedItem& item : items) {
        // A copy, because GetValidURL rewrites its argument and the item is const.
        CString address = item.strLink;
        if (!item.bHasTitle || IsNoLink(address))
            continue;
        GetValidURL(address);
        COXURL url(address, item.strTitle);
        url.m_strRecordInfo = RecordInfoXml(item);
        list.AddURL(url);
    }
    return 1;
}

// ---- Link titles

int COXHtmlParser::IsValidURLTitle(const wchar_t* title) {
    // A null or empty title gives 0, as does one of digits and signs alone, such as "12 >>".
    for (const wchar_t* p = title; p && *p; ++p)
        if (COXReader::IsLetter(*p))
            return 1;
    return 0;
}

// Signs and blanks are passed over and a letter rejects the title: "[2]" gives 1, "Page 2" gives
// 0.
int COXHtmlParser::IsDigitalNextPageURLTitle(CString title) {
    int digits = 0, value = 0;
    for (wchar_t c : title.view()) {
        if (c >= 0xFF10 && c <= 0xFF19)  // full-width digits
            c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
        if (c >= L'0' && c <= L'9') {
            // Digits go on being counted but the value stops at two, so a long number cannot
            // overflow it; "2024" fails on its count of 4.
            if (++digits <= 2)
                value = value * 10 + (c - L'0');
        } else if (COXReader::IsLetter(c)) {
            return 0;
        }
    }
    // Page 1 is no next page, so the range starts at 2: "1" and "20" give 0, "02" gives 1.
    return (digits == 1 || digits == 2) && value >= 2 && value <= 19 ? 1 : 0;
}

// Both forms are searched for, since the longer one has a character between the two of the shorter
// and does not contain it.
int COXHtmlParser::IsContinueNextPageURLTitle(CString title) {
    // "下页" and "下一页", "next page".
    return title.Find(L"\u4E0B\u9875") >= 0 || title.Find(L"\u4E0B\u4E00\u9875") >= 0 ? 1 : 0;
}
