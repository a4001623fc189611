// COXHtmlParser: reads a fetched page (HTML, or an RSS feed as XML) into a clean element tree.
// It closes elements whose end tags are missing, keeps tables and rows in place, leaves out the
// tags that only decorate (their style travels with the text they cover), drops the content of
// scripts, styles, selects and text areas, and moves a stray title into the head. From the tree
// it writes the body back as cleaned HTML or plain text, and gives the title, the links, the
// frame and script sources and the feed items. Derived extractors override its virtual steps.
// A parser is used by one thread at a time; parsers on different threads share only the
// read-only tag and entity tables.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXHtmlParser : public COXParser {
public:
    // The style bit of text inside PRE (the tag table's text-modifier mask).
    static constexpr unsigned int kPreformattedStyle = 0x80;
    // Text-style bits kept in the flags word of text nodes and IMG elements, besides the
    // text-modifier masks of the tag table.
    enum : unsigned int {
        OX_STYLE_FONT = 0x1000000,
        OX_STYLE_FONT_COLOR = 0x2000000,
        OX_STYLE_FONT_SIZE = 0x4000000,
        OX_STYLE_FONT_FACE = 0x8000000,
    };

    // Empty stacks, headers, base URL and page URL; no kept tags; the default kept attributes.
    COXHtmlParser();
    ~COXHtmlParser() override;

    // The markup parser's steps, then: Clear forgets the page, the fonts and the styles;
    // Initialize starts a page with one style word 0.
    void Clear() override;
    int Initialize() override;
    int Cleanup() override;

    // Cleaned HTML of the body (the root when there is none): only the tags of the tag list and
    // the attributes of the attribute list (words in any separators; an empty tag list keeps
    // every tag, an empty attribute list keeps the current set). writeEmpty 0 drops elements
    // without children other than IMG, P and BR.
    CString GetHtmlBody(CString tags, int writeEmpty, CString attributes);
    // Plain text of the body; the argument is not used.
    CString GetTextBody(CString unused);
    // With keep set, GetTextBody writes the texts' white space as it stands (a text whose line
    // breaks are its own, not a page's source); off by default.
    void SetKeepWhiteSpace(bool keep) { m_bKeepWhiteSpace = keep; }
    // The same text, taking the texts out of the tree instead of copying them, so that a page
    // that is one long text costs no further copy of it: the tree's texts are empty afterwards,
    // and the tree is good for nothing but freeing or the next parse. A page handed over
    // (ParseTaken) is written over by the text where the texts already read stood, and the tree
    // is freed with it.
    CString TakeTextBody();
    // The texts of the title's direct text children joined; empty without a title.
    CString GetHtmlTitle();

    void InitKeepHtmlTag(CString tags);
    // 1 when the set is empty or holds the name (any case).
    int IsKeepHtmlTag(CString name);
    // An empty list leaves the set as it is.
    void InitKeepAttribute(CString attributes);
    int IsKeepAtrribute(CString name);

    int IsParseXml() const { return m_bParseXml; }
    // True for a tag (any case) that parts the text before it from the text after it as a line
    // break does (p, div, br, li, td, h1 ...); text on both sides of any other tag (a, span, b,
    // img ...) runs on as one line, with the blanks the page has between them.
    static bool PartsText(const wchar_t* name);
    // Plain text: a block (list item, heading, quotation, pre ...) stands in lines of its own,
    // also where the tag table gives it no line break; a control or cell is set off by a blank.
    static bool IsTextBlock(const CString& name);
    static bool IsTextControl(const CString& name);
    COXHttpResponse& GetHttpResponse() { return m_HttpResponse; }

    // Every link of the page (in XML mode the feed's items) added to the list, made absolute;
    // returns the list's number of URLs.
    int GetHtmlUrlLink(COXURLArray& list);
    // The frame, iframe and script sources; 0 in XML mode, else the list's number of URLs.
    int GetFrameUrlLink(COXURLArray& list);

    // 1 when a link text holds a letter (of any script).
    static int IsValidURLTitle(const wchar_t* title);
    // 1 when a link text is a page number from 2 to 19 (full-width digits read as digits; a
    // letter of any script refuses it).
    static int IsDigitalNextPageURLTitle(CString title);
    // 1 when a link text contains a next-page word.
    static int IsContinueNextPageURLTitle(CString title);

    // ---- Virtual operations after those of COXParser, in their fixed order (derived
    // extractors rely on it).
    // Forgets the remembered elements, the mode, the base URL and the headers.
    virtual void Reset();

protected:
    // Reads an unquoted attribute value; 0 at the end of the text.
    virtual int GetValueString(CString& value);
    // 1 when a known tag stays out of the tree; 1 for a tag not in the table.
    virtual int IsCanIgnoreHtmlTag(const wchar_t* name);

public:
    using COXParser::Parse;
    // Parses a page: text, page URL and response header block (empty texts when missing).
    // 0 without touching the tree for a null text or a plain-text page (a content type of
    // "text/plain", or an address whose extension is "txt"); otherwise 1. The text needs to
    // live only during the call.
    virtual int Parse(const wchar_t* text, const wchar_t* url, const wchar_t* headers);
    // The same for a page held whole: its length is known, so the element limit's check does
    // not read it first.
    int Parse(const CString& text, const wchar_t* url, const wchar_t* headers);
    // The same for a page the caller hands over: the parser keeps it as long as the tree (until
    // the next Clear or parse), and the tree's short texts view it where they stand instead of
    // being copied. For a caller that holds the page only as long as the tree; refused, given back.
    int ParseTaken(CString&& text, const wchar_t* url, const wchar_t* headers);

    // The link trimmed and made absolute against the page URL, in place; 1 on success. A
    // mailto: or javascript: link is emptied and gives 0; so does an empty one. Characters
    // beyond ASCII in its query are escaped in the page's charset (LinkQueryCharset), as a
    // browser sends them; a character the charset lacks as its escaped decimal reference.
    virtual int GetValidURL(CString& url);
    // The charset the headers name, else the one the head declares (on a page without a head
    // element, its METAs before the body), when it is one whose bytes stand in a link's query:
    // empty for UTF-8 and UTF-16 pages and for pages that declare none.
    CString LinkQueryCharset();
    // The charset a head element declares in its META elements: the http-equiv Content-Type's
    // over a META charset attribute; a content-language META's content goes into language.
    static CString HeadElementCharset(COXParserElement* head, CString& language);
    // The href of the page's BASE element, or empty.
    virtual CString GetBaseURL();
    // 1 for "#" with decimal digits, "#x" with hexadecimal digits, or an entity name.
    virtual int IsEntityString(const wchar_t* text);
    // Looks at the raw text of a text node before it is styled (a raw text with references
    // comes here with each read once and "&", "<" and ">" escaped): 0 keeps it as it is (the
    // base); 1 puts changed in its place, and 2 keeps only part, a piece of raw (read in place,
    // not copied); an empty result empties the node's text too. raw is read in place, so a
    // page-long text costs no second copy here.
    virtual int DealWithRawHtmlString(std::wstring_view raw, CString& changed, std::wstring_view& part);
    // Inside PRE the white space before a text or a tag is text, but for a line break right
    // after the start tag, as browsers show it.
    const wchar_t* KeptSpaceBefore(const wchar_t* space) override;
    // Writers of GetHtmlBody (html 1) and GetTextBody (html 0); each returns 1 when it wrote
    // the node, 0 for a node it does not write. A text node with HasBlankBefore gets one blank
    // before it where the output does not end with white space already.
    using COXParser::WriteElement;
    using COXParser::WriteObject;
    using COXParser::WriteText;
    virtual int WriteObject(CString& out, COXParserObject* node, int html);
    virtual int WriteElement(CString& out, COXParserElement* element, int html);
    virtual int WriteText(CString& out, COXParserObject* node, int html);
    // 1 for an IMG with a non-empty src whose width and height (400 when not given) reach the
    // minimum; a GIF without width or height fails.
    virtual int IsValidImageElement(COXParserElement* element, int minWidth, int minHeight);

protected:
    // PartsText of a tag name, remembered with the name's other answers (an element's name, asked
    // for again and again while a page is read).
    bool PartsTextOf(const wchar_t* name) {
        TagMemo& memo = MemoOf(name);
        if (memo.parts < 0)
            memo.parts = PartsText(name) ? 1 : 0;
        return memo.parts > 0;
    }
    // The links, and the frame and script sources, under one element; 0 for null, else 1.
    virtual int GetHtmlUrlLink(COXParserElement* element, COXURLArray& list);
    virtual int GetFrameUrlLink(COXParserElement* element, COXURLArray& list);
    // The feed's items; 0 without rss or channel element, else 1.
    virtual int GetRssUrlLink(COXURLArray& list);

    // ---- Replaced steps of COXParser.
    int ParseAttributes(COXParserElement* element) override;
    int IsCanIgnoreStartTag(COXParserElement* element) override;
    // In HTML a tag name starts with an ASCII letter, as browsers read it ("<<书名>>" is text).
    bool StartsTagName(wchar_t c) const override;
    int IsCanIgnoreEndTag(const wchar_t* name) override;
    int IsCanMissingEndTag(const wchar_t* open, const wchar_t* next, int endTag) override;
    int OnParsedNewStartTag(COXParserElement* element) override;
    int AddStartTagObject(COXParserElement* element, int empty) override;
    int AddEndTagObject(const wchar_t* name, const wchar_t* text) override;
    int AddObjectToElement(COXParserElement* element, COXParserObject* node) override;
    int WriteAttributes(CString& out, COXParserElement* element) override;

    // ---- Text styles.
    void PushTextStyle() { m_styles.push_back(0); }
    void PopTextStyle() {
        if (m_styles.size() > 1)
            m_styles.pop_back();
    }
    unsigned int GetTextStyle() const { return m_styles.empty() ? 0 : m_styles.back(); }
    void SetTextStyle(unsigned int style) {
        if (m_styles.empty())
            m_styles.push_back(style);
        else
            m_styles.back() = style;
    }
    // A parentless copy of a FONT element with its size, color and face attributes; null when
    // it has none of them. The caller owns it.
    std::unique_ptr<COXParserElement> DuplicateFontElement(COXParserElement* font);
    // below (may be null) with the attributes of above laid over it (same name replaced, new
    // names appended); the caller owns the result.
    std::unique_ptr<COXParserElement> ConstructFontElement(const COXParserElement* below,
                                                           const COXParserElement* above);
    // The markup around a text of the current style; 1 when the style word is non-zero or
    // anything was written.
    int ConstructPlainTextFont(CString& prefix, CString& suffix, unsigned int& style);
    static void AppendFontAttribute(CString& prefix, CString& suffix, const wchar_t* tag);
    // 1 when the page is not to be parsed: a text/plain header or a .txt address.
    static int IsPlainTextPage(const wchar_t* url, const wchar_t* headers);

    COXParserElement* m_pHtml = nullptr;
    COXParserElement* m_pHead = nullptr;
    COXParserElement* m_pBody = nullptr;
    COXParserElement* m_pTitle = nullptr;
    // The page's blanks between text nodes (HTML mode): a tag that parts text ends the run of
    // inline text; a text node gets HasBlankBefore when white space, or a parting tag the tree
    // leaves out, came since the text before it in the run.
    void NoteTagForBlanks(const wchar_t* name, bool inTree);
    void NoteTextForBlanks(COXParserObject* node);

    int m_bParseXml = 0;
    int m_bDecided = 0;
    // The page's blanks between text nodes: whether text has come since the last tag that parts
    // text (a block or a line break), and whether the last text node ended with white space.
    bool m_bInlineText = false;
    bool m_bTextEndsBlank = false;
    COXHttpResponse m_HttpResponse;
    CString m_strBaseURL;
    COXURL m_PageURL;
    int m_bBaseURL = 0;
    int m_nWriteEmpty = 1;
    bool m_bUnicodeMark = false;  // the text began with U+FEFF
    bool m_bLinkCharsetRead = false;
    CString m_strLinkCharset;
    // The text before the page's body, kept by a parser whose tree keeps no head: the charset its
    // METAs declare is read from it when a link's query needs it.
    CString m_strHeadText;
    // The largest candidate of the first srcset of the open <picture>'s sources, for its IMG.
    CString m_strPictureSource;

private:
    // Passes the raw content of a script, style ... up to "</" + name (letters in any case) or
    // the end of the text, line and column following, in one pass over it; false, with nothing
    // moved, where that pass does not apply (a text of unknown length, line breaks past ASCII).
    bool SkipRawContent(const CString& name);
    // One open FONT with its merge over the ones below it and that merge's markup, kept up to
    // date on push and pop so that a text node does not merge the whole stack.
    struct FontLevel {
        std::unique_ptr<COXParserElement> copy;
        std::unique_ptr<COXParserElement> merged;
        CString prefix;
        unsigned int bits = 0;
    };
    void PushFont(std::unique_ptr<COXParserElement> copy);
    // Closes elements for an end tag in HTML mode.
    void CloseElementByEndTag(const wchar_t* name);
    // Line break of the writers: CR LF unless the text written since the element began is
    // empty or ends a line. The plain text (wholeText) looks at all it has written, so a block
    // that is the first thing of an inline element still starts a line.
    void WriteLineBreak(CString& out, bool wholeText = false);
    // Writes the BR that a block written without its tag left for what follows it inline.
    void EndPendingLine(CString& out);
    static void InitWordSet(CMapStringToString& set, const CString& list);

    // The tag table's descriptor of a name (null for none), remembering the last eight names
    // asked for: a start tag asks for its own and for the open element's several times, an end
    // tag for its own and the open element's.
    const COXHtmlTag::_tagTagDescriptor* DescribeTag(const wchar_t* name) { return MemoOf(name).tag; }
    struct TagMemo {
        std::wstring name;
        const COXHtmlTag::_tagTagDescriptor* tag = nullptr;
        // The name's address when it is a shared known name (OXKnownNames), which lives as long
        // as the library; null otherwise.
        const wchar_t* shared = nullptr;
        signed char parts = -1;  // PartsText of the name, -1 until asked
        bool used = false;
    };
    // The remembered answers for name (null: no descriptor, no parting); valid until the next call.
    // A shared known name is the same string wherever it stands: its address tells it, in line.
    TagMemo& MemoOf(const wchar_t* name) {
        if (name) {
            for (TagMemo& memo : m_tagMemo)
                if (memo.shared == name)
                    return memo;
        }
        return FindMemo(name);
    }
    // MemoOf for a name that is not a remembered shared one.
    TagMemo& FindMemo(const wchar_t* name);
    std::array<TagMemo, 8> m_tagMemo;
    TagMemo m_noName;  // the answers for a null name
    size_t m_nNextMemo = 0;

    std::vector<FontLevel> m_fonts;
    std::vector<unsigned int> m_styles;
    // Where the text after the last PRE start tag begins (its first line break is no text).
    const wchar_t* m_pPreStart = nullptr;
    CMapStringToString m_keepTags;
    // A block written without its tag ended a line that a BR is still to end (HTML output).
    bool m_bLinePending = false;
    CMapStringToString m_keepAttributes;
    // Where the text of the element being written begins in the output.
    int m_nWriteBase = 0;
    // While TakeTextBody writes: texts are moved out of the tree.
    bool m_bTakeTexts = false;
    // While GetTextBody writes: white space outside PRE collapses as a browser shows it.
    bool m_bPlainText = false;
    bool m_bKeepWhiteSpace = false;
    // What the plain-text writer puts before the next text, after a block or a control ended:
    // nothing, a blank or a line break (the page's words are neither glued nor split there).
    enum class TextSeparator { None, Blank, Line };
    TextSeparator m_textSeparator = TextSeparator::None;
    // The empty lines the plain-text writer owes before the next text, as a browser shows them: a
    // BR on a line that shows nothing yet ("a<br><br>b"), and a paragraph between two lines of a
    // PRE (owed when the next text is a PRE's too).
    int m_nEmptyLines = 0;
    bool m_bPreParagraph = false;
    // Whether the plain text stands at a line's start (a line break written, or a PRE's text that
    // ends with its own), and whether the last text written was a PRE's.
    bool m_bLineStart = true;
    bool m_bLastTextPre = false;
    int OwedEmptyLines(bool pre) const { return m_nEmptyLines + (m_bPreParagraph && pre ? 1 : 0); }
    // Whether a PRE ended before the BR element: the last text was a PRE's, the text after the BR
    // is not (a PRE leaves no element in the tree).
    bool FollowsPreEnd(const COXParserElement* element) const;
    // Ends the plain text's line where it does not stand at a line's start.
    void EndTextLine(CString& out);
    // Writes the empty lines owed before a text (pre: a PRE's).
    void WriteEmptyLines(CString& out, bool pre);
    // Makes room in out for the text TakeTextBody writes from body.
    void ReserveTextBody(CString& out, COXParserElement* body);
    // TakeTextBody over a page handed over writes the text into the page itself: out holds the
    // page's room, and what it writes stays before the first text of the page not yet read.
    // The page's texts of the body in the writer's order (offsets in the page), the next one
    // not yet read, and where the page starts.
    std::vector<unsigned int> m_pageTexts;
    size_t m_nNextPageText = 0;
    const wchar_t* m_pPageStart = nullptr;
    size_t m_nPageLength = 0;
    bool m_bBodyInPage = false;
    // Starts writing into the page when its texts of body stand in the writer's order, apart.
    bool StartBodyInPage(CString& out, COXParserElement* body);
    // Where node's text stands in the page, or -1 when it is not a page's text.
    long long PageOffsetOf(const COXParserObject* node) const;
    // Before more characters are appended to out: the text goes on in a string of its own when
    // they would reach a page's text not yet read.
    void RoomInPage(CString& out, size_t more);
    // Appends a page's text that stands at or after out's end by moving it forward in the page
    // (collapsed first when collapse); false when it cannot: the page then goes back, and text
    // (collapse cleared) is what is left to append.
    bool MoveTextInPage(CString& out, std::wstring_view& text, bool& collapse, bool blank);
    // The page's first character, which the end mark of the empty text written over.
    wchar_t m_firstPageChar = 0;
    void LeavePage(CString& out);
};

// The text a browser shows of markup, as a value stored as text holds it: GetTextBody with each
// text written as the page wrote it, so that its white space folds before its references are read
// once, leftover tags removed. A run of "&nbsp;" (an indent, a spacing) keeps its width where
// the parsed text folded it into one blank, and "&amp;lt;" stays the text "&lt;".
class COXShownTextParser : public COXHtmlParser {
public:
    CString GetShownText();

protected:
    int WriteText(CString& out, COXParserObject* node, int html) override;
};
