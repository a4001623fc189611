/*
 * Reduces a page to the elements of one tag name and reads the A elements among them as absolute
 * links. During a parse the callbacks hang a wanted element directly under m_root and feed it text
 * for as long as m_pTarget is set; the readers later walk the root's children in page order. Links
 * can also wait as packed text in m_keptLinks, which the plain link readers go through before the
 * tree. A parse has to run before the readers, and a releasing read leaves nothing for a second
 * one.
 */
#include "OrvoCmnDll/markup/OXURLParser.h"

#include <algorithm>
#include <utility>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

// Just the bare "#" is refused: "#top" passes and goes on to GetValidURL.
bool IsNoLink(const CString& address) {
    return address.IsEmpty() || address == L"#";
}

// The two overloads let the one template ReadHtmlUrlLink fill either kind of list.
void AddLink(COXURLArray& list, const CString& address, const CString& title) {
    list.AddURL(address, title, CString());
}

void AddLink(COXLinkList& list, const CString& address, const CString& title) {
    list.Add(address, title);
}

// The page number of a candidate's title.
int PageNumber(const COXURL& url) {
    return COXStringHelper::ParseINT(url.m_strTitle);
}

}  // namespace

// ---- COXWhatParser

COXWhatParser::COXWhatParser() = default;

COXWhatParser::~COXWhatParser() = default;

int COXWhatParser::Parse(const wchar_t* text, const wchar_t* target, const wchar_t* url,
                         const wchar_t* headers) {
    if (!text || IsPlainTextPage(url, headers))
        return 0;
    // The name is set before the base parse because the callbacks compare tags with it. m_pTarget
    // may still point into the tree of an earlier parse, so it is dropped here too.
    m_strTarget = target ? target : L"";
    m_pTarget = nullptr;
    return COXHtmlParser::Parse(text, url, headers);
}

// Text is dropped from here until the next target starts, since both text callbacks test m_pTarget
// first.
void COXWhatParser::CloseTarget() {
    m_pTarget = nullptr;
    m_pCurrent = &m_root;
}

// A target that starts inside another still goes under the root and takes over the text:
// "<a>x<a>y</a>z</a>" gives one element with x and one with y, and z is dropped. Tags of other
// names return 0 and leave the open target alone, so the text inside them still reaches it.
int COXWhatParser::AddStartTagObject(COXParserElement* element, int) {
    if (!element || !element->IsName(m_strTarget, 0))
        return 0;
    if (!AddObjectToElement(&m_root, element))
        return 0;
    m_pTarget = element;
    m_pCurrent = element;
    return 1;
}

int COXWhatParser::AddPlainTextObject(CString raw) {
    if (!m_pTarget)
        return 0;
    m_pCurrent = m_pTarget;
    return COXHtmlParser::AddPlainTextObject(std::move(raw));
}

int COXWhatParser::AddPlainTextView(std::wstring_view raw) {
    if (!m_pTarget)
        return 0;
    m_pCurrent = m_pTarget;
    return COXHtmlParser::AddPlainTextView(raw);
}

// End tags of other names change nothing, so "</b>" inside a link does not cut its text short.
int COXWhatParser::AddEndTagObject(const wchar_t* name, const wchar_t*) {
    if (m_pTarget && m_strTarget.CompareNoCase(name) == 0)
        CloseTarget();
    return 1;
}

int COXWhatParser::AddMarkupObject(int, CString) {
    CloseTarget();
    return 0;
}

// A comment ends the open element: of "<a>one<!-- x -->two</a>" just "one" is kept.
int COXWhatParser::AddCommentObject(CString) {
    CloseTarget();
    return 0;
}

int COXWhatParser::AddProcInsrObject(CString) {
    CloseTarget();
    return 0;
}

// ---- COXURLParser

COXURLParser::COXURLParser() = default;

COXURLParser::~COXURLParser() = default;

int COXURLParser::Parse(const wchar_t* text, const wchar_t* url, const wchar_t* headers) {
    // Under ParseLinks the buffer is left alone, as that call has emptied it already. Swapping
    // with an empty string gives the memory back, which clear() need not do.
    if (!m_bKeepLinks)
        std::string().swap(m_keptLinks);
    const int parsed = COXWhatParser::Parse(text, L"a", url, headers);
    // The test of parsed comes first: a null text returned 0, so the view below is built from a
    // real string.
    if (parsed && COXStringEncoder::PageCharset(m_HttpResponse.GetContentCharset()).IsEmpty()) {
        // The tree keeps no head: the text before the body is kept for the charset of the links'
        // queries, which the header does not name.
        const std::wstring_view page(text);
        constexpr std::wstring_view kHeadEnd = L"</head>";
        size_t end = FindAsciiLower(page, kHeadEnd);
        // A "</head>" found at 200 gives an end of 207, which keeps the tag; without one the text
        // stops just before "<body".
        if (end != std::wstring_view::npos)
            end += kHeadEnd.size();
        else
            end = FindAsciiLower(page, std::wstring_view(L"<body"));
        // With neither tag at most 1024 characters are kept, and a shorter page is kept whole.
        if (end == std::wstring_view::npos)
            end = std::min<size_t>(page.size(), 1024);
        m_strHeadText = CString(page.substr(0, end));
    }
    return parsed;
}

int COXURLParser::ParseLinks(const wchar_t* text, const wchar_t* url, const wchar_t* headers) {
    std::string().swap(m_keptLinks);
    m_bKeepLinks = true;
    const int parsed = Parse(text, url, headers);
    m_bKeepLinks = false;
    // No further start tag follows the last link to get it packed, so that is done here. After a
    // failed parse the links packed so far are thrown away.
    if (parsed)
        KeepLinks();
    else
        std::string().swap(m_keptLinks);
    return parsed;
}

// The packing has to come before the base call: KeepLinks clears the tree, and would otherwise
// pack the new element without its text and free it.
int COXURLParser::AddStartTagObject(COXParserElement* element, int empty) {
    // A new link: the ones before it are complete.
    if (m_bKeepLinks && element && element->IsName(m_strTarget, 0))
        KeepLinks();
    return COXWhatParser::AddStartTagObject(element, empty);
}

void COXURLParser::KeepLinks() {
    for (int i = 0; i < m_root.NumObjects(); ++i) {
        const COXParserElement* link = LinkAt(i);
        if (!link)
            continue;
        const CString address = link->AttributeValue(L"href");
        if (IsNoLink(address))
            continue;
        // Address and title go in as a pair, in this order, and the readers unpack them the same
        // way. The address stays undecoded, because ReadHtmlUrlLink decodes packed and tree links
        // alike.
        COXLinkList::PackText(m_keptLinks, address.view());
        COXLinkList::PackText(m_keptLinks, link->GetElementValue().view());
    }
    m_root.ClearObjects();
    // The elements are gone, so m_pTarget and m_pCurrent must not go on pointing at one of them.
    CloseTarget();
}

// The caller keeps i below NumObjects(). The type is checked before the cast, as the root can hold
// other nodes than elements.
COXParserElement* COXURLParser::LinkAt(int i) {
    COXParserObject* node = m_root.Object(i);
    if (node->GetType() != COXParserObject::OX_ELEMENT)
        return nullptr;
    auto* link = static_cast<COXParserElement*>(node);
    return link->IsName(L"a", 0) ? link : nullptr;
}

int COXURLParser::GetHtmlUrlLink(COXURLArray& list) {
    return ReadHtmlUrlLink(list, false);
}

int COXURLParser::TakeHtmlUrlLink(COXURLArray& list) {
    return ReadHtmlUrlLink(list, true);
}

int COXURLParser::TakeHtmlUrlLink(COXLinkList& list) {
    return ReadHtmlUrlLink(list, true);
}

template <class List>
int COXURLParser::ReadHtmlUrlLink(List& list, bool release) {
    auto add = [&](CString address, const CString& title) {
        // References are decoded before the address is resolved: "?a=1&amp;b=2" has to reach
        // GetValidURL as "?a=1&b=2".
        address = CString(COXHtmlEntity::DecodeAttribute(address.view()));
        GetValidURL(address);
        if (!address.IsEmpty())
            AddLink(list, address, title);
    };
    for (std::size_t at = 0; at < m_keptLinks.size();) {
        CString address = COXLinkList::UnpackText(m_keptLinks, at);
        const CString title = COXLinkList::UnpackText(m_keptLinks, at);
        add(std::move(address), title);
    }
    if (release)
        std::string().swap(m_keptLinks);
    for (int i = 0; i < m_root.NumObjects(); ++i) {
        COXParserElement* link = LinkAt(i);
        if (!link)
            continue;
        CString address = link->AttributeValue(L"href");
        // Address and title are copied out before Clear() empties the element; for a link that
        // will be skipped the text is not gathered at all.
        const CString title = IsNoLink(address) ? CString() : link->GetElementValue();
        if (release)
            link->Clear();
        if (!IsNoLink(address))
            add(std::move(address), title);
    }
    if (release)
        m_root.ClearObjects();
    return static_cast<int>(list.GetSize());
}

bool COXURLParser::HasLinkTitle(const std::function<bool(const CString&)>& test) {
    for (std::size_t at = 0; at < m_keptLinks.size();) {
        // The address is not needed, but unpacking it moves at on to the title. KeepLinks has
        // already left out the links without an address.
        COXLinkList::UnpackText(m_keptLinks, at);
        if (test(COXLinkList::UnpackText(m_keptLinks, at)))
            return true;
    }
    for (int i = 0; i < m_root.NumObjects(); ++i) {
        COXParserElement* link = LinkAt(i);
        if (link && !IsNoLink(link->AttributeValue(L"href")) && test(link->GetElementValue()))
            return true;
    }
    return false;
}

int COXURLParser::GetHtmlNextPageURL(int kind, COXURLArray& list) {
    COXURLArray candidates;  // page-number links, ascending
    COXURL nextWord;
    bool haveNextWord = false;
    for (int i = 0; i < m_root.NumObjects(); ++i) {
        COXParserElement* link = LinkAt(i);
        if (!link)
            continue;
        CString title = link->GetElementValue();
        CString address(COXHtmlEntity::DecodeAttribute(link->AttributeValue(L"href").view()));
        if (title.IsEmpty() || IsNoLink(address))
            continue;
        GetValidURL(address);
        // A link back to the page itself is no next page.
        if (address.CompareNoCase(m_PageURL.m_strURL) == 0)
            continue;
        if ((kind == 0 || kind == 1) && IsDigitalNextPageURLTitle(title)) {
            int number = COXStringHelper::ParseINT(title);
            if (number <= 0)
                continue;
            // Finds the place that keeps candidates ascending. Titles 3, 2, 2 give first 3, then 2
            // and 3; the second 2 meets its equal, sets seen and is left out, so the first link of
            // a number wins.
            INT_PTR at = 0;
            bool seen = false;
            for (; at < candidates.GetSize(); ++at) {
                int other = PageNumber(*candidates.GetAt(at));
                if (other > number)
                    break;
                seen = seen || other == number;
            }
            if (!seen) {
                COXURL url(address, title);
                url.m_nLinkKind = 1;
                candidates.InsertURLAt(url, static_cast<int>(at));
            }
            continue;
        }
        // The first matching word link is taken. With kind 0 a title accepted as a page number
        // does not get this far.
        if ((kind == 0 || kind == 2) && !haveNextWord && IsContinueNextPageURLTitle(title)) {
            nextWord.SetURL(address, title);
            nextWord.m_nLinkKind = 2;
            haveNextWord = true;
        }
    }
    // With a word link found, the page numbers gathered so far are dropped.
    if (haveNextWord)
        return list.AddURL(nextWord) ? 1 : 0;
    int added = 0;
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i)
        added |= list.AddURL(*candidates.GetAt(i));
    return added ? 1 : 0;
}
