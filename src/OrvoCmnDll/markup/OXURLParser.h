// COXWhatParser: a fast HTML parse that keeps only the elements of one tag name, each directly
// under the root with all the text inside it. COXURLParser: the same for A elements, with the
// links and the next-page links of a page. Used by one thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXHtmlParser.h"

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
    // Keeps the A elements of the page.
    int Parse(const wchar_t* text, const wchar_t* url, const wchar_t* headers) override;

    // The links of the page, made absolute ("&amp;" and "&#38;" read as "&"); returns the
    // list's number of URLs.
    int GetHtmlUrlLink(COXURLArray& list);
    // The same, freeing each link's attributes and text once read and the tree at the end: a
    // page of many links never holds its tree and its list in full at once.
    int TakeHtmlUrlLink(COXURLArray& list);
    // Adds the next-page links: kind 0 page numbers and next-page words, 1 page numbers only,
    // 2 next-page words only. A next-page word link (link kind 2) wins over page numbers (link
    // kind 1, added in ascending order, one per number). 1 when a URL was added.
    int GetHtmlNextPageURL(int kind, COXURLArray& list);

protected:
    using COXWhatParser::GetHtmlUrlLink;

private:
    // The root's child i when it is an A element; null otherwise. Owned by the tree.
    COXParserElement* LinkAt(int i);
    int ReadHtmlUrlLink(COXURLArray& list, bool release);
};
