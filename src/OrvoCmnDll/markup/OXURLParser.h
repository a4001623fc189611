// COXWhatParser: a fast HTML parse that keeps only the elements of one tag name, each directly
// under the root with all the text inside it. COXURLParser: the same for A elements, with the
// links and the next-page links of a page. Used by one thread at a time.
#pragma once

#include <functional>
#include <string>

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXLinkList.h"

class COXWhatParser : public COXHtmlParser {
public:
    // No target name, no open target.
    COXWhatParser();
    ~COXWhatParser() override;

    using COXHtmlParser::Parse;
    // 0 for a null text or a plain-text page (as COXHtmlParser::Parse); otherwise keeps the
    // elements named target (any case) and returns 1.
    virtual int Parse(const wchar_t* text, const wchar_t* target, const wchar_t* url, const wchar_t* headers);

protected:
    int AddProcInsrObject(CString text) override;
    int AddMarkupObject(int type, CString text) override;
    int AddCommentObject(CString text) override;
    int AddPlainTextObject(CString raw) override;
    int AddPlainTextView(std::wstring_view raw) override;
    int AddStartTagObject(COXParserElement* element, int empty) override;
    int AddEndTagObject(const wchar_t* name, const wchar_t* text) override;

    void CloseTarget();

    COXParserElement* m_pTarget = nullptr;  // the open target element, in the tree
    CString m_strTarget;
};

class COXURLParser : public COXWhatParser {
public:
    COXURLParser();
    ~COXURLParser() override;

    using COXWhatParser::Parse;
    // Keeps the A elements of the page (and forgets the links ParseLinks kept).
    int Parse(const wchar_t* text, const wchar_t* url, const wchar_t* headers) override;
    // As Parse, but the tree holds one link at a time: each A element is read when the next one
    // starts (the last one at the end) and freed, its address (as written) and title packed into
    // one buffer. GetHtmlUrlLink and TakeHtmlUrlLink then give them, as they give the tree's;
    // GetHtmlNextPageURL finds none. For pages of many links.
    int ParseLinks(const wchar_t* text, const wchar_t* url, const wchar_t* headers);

    // The links of the page, made absolute (their references read as an attribute value's,
    // COXHtmlEntity::DecodeAttribute) against the page or its BASE, a query's characters in the
    // charset the headers or the page's head declare; returns the list's number of URLs.
    int GetHtmlUrlLink(COXURLArray& list);
    // The same, freeing the links once read (each element's attributes and text, the tree at
    // the end, the links ParseLinks kept).
    int TakeHtmlUrlLink(COXURLArray& list);
    int TakeHtmlUrlLink(COXLinkList& list);
    // True when the text of one of the page's links (those ParseLinks kept, then the tree's)
    // passes test, each link read with its own text, also one whose address an earlier link has.
    bool HasLinkTitle(const std::function<bool(const CString&)>& test);
    // Adds the next-page links: kind 0 page numbers and next-page words, 1 page numbers only,
    // 2 next-page words only. A next-page word link (link kind 2) wins over page numbers (link
    // kind 1, added in ascending order, one per number). 1 when a URL was added.
    int GetHtmlNextPageURL(int kind, COXURLArray& list);

protected:
    using COXWhatParser::GetHtmlUrlLink;
    int AddStartTagObject(COXParserElement* element, int empty) override;

private:
    // The root's child i when it is an A element; null otherwise. Owned by the tree.
    COXParserElement* LinkAt(int i);
    // The links kept by ParseLinks, then those of the tree, into list (a COXURLArray or a
    // COXLinkList); release frees both as they are read.
    template <class List>
    int ReadHtmlUrlLink(List& list, bool release);
    // Packs the links of the tree into m_keptLinks and frees the tree.
    void KeepLinks();

    bool m_bKeepLinks = false;
    std::string m_keptLinks;  // address and title of each link, packed (COXLinkList::PackText)
};
