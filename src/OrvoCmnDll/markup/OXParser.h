// COXParserElement: an element node with its ordered children and attributes, which it owns.
// COXParser: reads markup (XML, HTML, RSS) into a tree under one root element and writes such a
// tree back as indented text. It never refuses a text: what cannot be read as markup becomes
// text, and each problem goes to an error hook. Every step of tree building is virtual so that
// derived parsers change the rules without touching the tokenizer. A parser (and its tree) is
// used by one thread at a time; parsers on different threads share only read-only tables.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXParserObject.h"
#include "OrvoCmnDll/markup/OXReader.h"
#include "OrvoCmnDll/markup/OXTextStore.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/String.h"

class COXParserElement : public COXParserObject {
public:
    // The child and attribute lists, in the node pool (one entry held in place).
    using NodeList = COXNodeList<COXParserObject*>;
    using AttributeList = COXNodeList<COXAttribute*>;

    // No parent, level 0.
    COXParserElement();
    // Parent (not told about the element), name and raw start-tag text; level parent's + 1.
    COXParserElement(COXParserElement* parent, CString name, CString attributes);
    // Deletes children and attributes; a deep subtree is freed without recursion.
    ~COXParserElement() override;
    COXParserElement* AsElement() override { return this; }
    const COXParserElement* AsElement() const override { return this; }

    // Children. Object gives null for an index out of range.
    int NumObjects() const { return static_cast<int>(m_children.size()); }
    COXParserObject* Object(int index) const {
        return index >= 0 && index < NumObjects() ? m_children[index] : nullptr;
    }
    // Takes ownership, sets the node's parent and level and appends it; returns it.
    COXParserObject* AddObject(COXParserObject* node);
    // The same at index (0..NumObjects()); null and nothing taken for a null node or a bad index.
    COXParserObject* InsertObject(int index, COXParserObject* node);
    // Takes the node out of this element's children when it is there, then as InsertObject.
    // A node held by another element must be removed there first.
    COXParserObject* MoveObject(int index, COXParserObject* node);
    // A new child element with that name, appended (or inserted); returns it.
    COXParserElement* AddElement(const wchar_t* name);
    COXParserElement* InsertElement(int index, const wchar_t* name);
    // Takes the child out without deleting it (the caller owns it then, with its texts: it
    // views no tree's texts); 1 when it was a child.
    int RemoveObject(COXParserObject* node);
    // Deletes the child; 0 when the index is out of range or the node is not a child.
    int DelObject(int index);
    int DelObject(COXParserObject* node);
    // 1 and the index of the child, or 0 and -1.
    int GetObjectIndex(COXParserObject* node, int& index) const;
    void ClearObjects();

    // Attributes, owned like the children.
    int NumAttributes() const { return static_cast<int>(m_attributes.size()); }
    COXAttribute* Attribute(int index) const {
        return index >= 0 && index < NumAttributes() ? m_attributes[index] : nullptr;
    }
    COXAttribute* AddAttribute(COXAttribute* attribute);
    COXAttribute* AddAttribute(const wchar_t* name, const wchar_t* value);
    COXAttribute* AddAttribute(const wchar_t* name, int value);
    // The first attribute of that name (with case when withCase); null for a null name or none.
    COXAttribute* FindAttribute(const wchar_t* name, bool withCase = false) const;
    // The first text attribute whose name and value both match.
    COXAttribute* FindAttribute(const wchar_t* name, const wchar_t* value, bool withCase) const;
    // The first integer attribute whose name matches and whose value is value.
    COXAttribute* FindAttribute(const wchar_t* name, int value, bool withCase) const;
    // The value text of FindAttribute(name, false) (integers in decimal); empty when missing.
    CString AttributeValue(const wchar_t* name) const;
    int DelAttribute(int index);
    int DelAttribute(COXAttribute* attribute);
    void ClearAttributes();

    // ClearObjects and ClearAttributes.
    void Clear();

    // The texts of the direct text and CDATA children joined, blanks (U+0020) cut at both ends.
    CString GetElementValue() const;
    // The element reached by a path of names split at "\" (with case when withCase is
    // non-zero). A field that matches nothing leaves the search where it was; null when the
    // last field (or an empty first field) matches nothing.
    COXParserElement* FindElement(const wchar_t* path, int withCase) const;
    // Field n (from 0) of text split at separator; empty when there are fewer fields.
    static CString GetToken(const CString& text, int n, wchar_t separator);

    const CString& GetName() const { return GetText(); }
    int SetName(const wchar_t* name) { return SetText(name); }
    int IsName(const wchar_t* name, int withCase) const { return IsText(name, withCase); }

    // The texts of the element, its attributes and every node below it become their own.
    void OwnTexts() override;

private:
    friend class COXParser;
    // Deletes the nodes and everything below them, without recursion.
    static void DeleteNodes(NodeList& nodes);

    NodeList m_children;
    AttributeList m_attributes;
};

class COXParser : public COXReader {
public:
    // Called with (error code, message, line, column, data word); its result is ReportError's.
    using ErrorRptFunction = int (*)(unsigned int, const wchar_t*, int, int, DWORD);

    // Deepest level at which the parser attaches an element (the root is level 0).
    static constexpr int kMaxElementLevel = 512;
    // The most elements one parse makes, by default (see SetMaxElements).
    static constexpr int kDefaultMaxElements = 500000;

    COXParser();
    ~COXParser() override;
    COXParser(const COXParser&) = delete;
    COXParser& operator=(const COXParser&) = delete;

    // 0 for null text and for a text over the element limit (the tree is then empty);
    // otherwise builds the tree and returns 1. The text needs to live only during the call; the
    // tree lives until the next Parse or Clear.
    int Parse(const wchar_t* text);

    // ---- The element limit, which bounds what one text costs: a text with more markup
    // openings ("<" followed by a name character, "!", "?" or "%"; each makes at most one
    // element, comment, declaration or processing instruction) than the limit is refused before
    // anything is made, and so is one whose attributes pass it while it is read; the tree is
    // then empty and IsOverElementLimit answers 1. <= 0: no limit.
    // The limit of parsers made from now on (the application's setting); safe on any thread.
    static void SetDefaultMaxElements(int count);
    static int GetDefaultMaxElements();
    // This parser's limit, from the next parse on.
    void SetMaxElements(int count) { m_nMaxElements = count; }
    int GetMaxElements() const { return m_nMaxElements; }
    // 1 when the last parse refused its text for passing the limit.
    int IsOverElementLimit() const { return m_bOverElementLimit ? 1 : 0; }
    // The markup openings of a text (up to its first U+0000); 0 for null.
    static size_t CountMarkupOpenings(const wchar_t* text);
    // 1 when the text has more markup openings than limit (> 0), as a parser with that limit
    // would refuse it at once.
    static int IsTextOverElementLimit(const wchar_t* text, int limit);
    // The same for a text whose length is known (a count of its characters, from which a text
    // ended early by U+0000 keeps no more openings): a text too short to pass the limit is not
    // read.
    static int IsTextOverElementLimit(const wchar_t* text, int limit, size_t length);
    // LoadFile, Parse, free; 0 when the file cannot be read.
    int ParseFile(const wchar_t* path);
    // The file's ANSI bytes as wide text ended by U+0000, or null when it cannot be read.
    // The caller frees it with delete[].
    wchar_t* LoadFile(const wchar_t* path);
    // The tree as indented text (three blanks a level, CR LF after each line); returns 1.
    int WriteString(CString& out);
    // The same text in the ANSI code page into the file (created or overwritten); 0 when the
    // tree is empty or the file cannot be written.
    int WriteFile(const wchar_t* path);

    COXParserElement* Root() { return &m_root; }
    // 1 when the root has neither attributes nor children.
    int IsEmpty() const { return m_root.NumAttributes() == 0 && m_root.NumObjects() == 0 ? 1 : 0; }

    // ---- Virtual operations, in their fixed order.
    // Deletes the tree (the root keeps its name) and clears the reader.
    void Clear() override;

protected:
    virtual int ParseProcessingInstruction();
    virtual int ParseMarkup();
    virtual int ParseComment();
    virtual int ParsePlainText();
    virtual int ParseStartTag();
    virtual int ParseEndTag();
    // Whether c, just after a "<", may start a tag (here any character does); a "<" before one
    // that may not is text up to the next "<".
    virtual bool StartsTagName(wchar_t c) const;
    // Strict form: name="text", name='text' or name=integer. 1 when the tag's end was reached;
    // 0 on an error (the attributes read before it stay).
    virtual int ParseAttributes(COXParserElement* element);
    virtual int IsCanIgnoreStartTag(COXParserElement* element);
    virtual int IsCanIgnoreEndTag(const wchar_t* name);
    virtual int IsCanMissingEndTag(const wchar_t* open, const wchar_t* next, int endTag);
    virtual int OnParseCDATAElement();
    virtual int OnParsedNewStartTag(COXParserElement* element);
    // Appends the characters of value up to the first blank, ">" or the end; returns 1.
    virtual int InsertEntityValue(CString& out, const wchar_t* value);
    // New nodes; the caller owns them until they are attached. The texts are taken over (a
    // node keeps its own copy of its piece of the page and no more).
    virtual COXParserObject* NewParserObject(COXParserElement* parent, int type, CString text);
    virtual COXParserElement* NewParserElement(COXParserElement* parent, CString name, CString attributes);
    virtual int AddProcInsrObject(CString text);
    virtual int AddMarkupObject(int type, CString text);
    virtual int AddCommentObject(CString text);
    // A text node with entity references replaced; its raw text kept as its attribute text
    // (the same string when no reference was replaced).
    virtual int AddPlainTextObject(CString raw);
    // The same for a raw text in the tree's text store (KeepText), which the node views.
    virtual int AddPlainTextView(std::wstring_view raw);
    // 0 when the element stays out (the caller then deletes it), else 1.
    virtual int AddStartTagObject(COXParserElement* element, int empty);
    virtual int AddEndTagObject(const wchar_t* name, const wchar_t* text);
    // Appends node to element (an element that would land below kMaxElementLevel goes beside
    // its ancestor at that level); an element becomes the current element. 1 when attached,
    // taking ownership; 0 for a null element or node, the node staying the caller's.
    // The nesting cap lives only here: an override must end by calling COXParser::AddObjectToElement.
    virtual int AddObjectToElement(COXParserElement* element, COXParserObject* node);
    virtual CString TranslateErrorCode(int code);
    // Hands the line of FormatErrorLine to the application logger's trace level (which writes
    // nothing); returns 0.
    virtual int DefErrorHandler(unsigned int code, const wchar_t* message, int line, int column, DWORD data);
    // Writers: each appends its node at its level's indent and returns 1, or 0 for a node of
    // another type.
    virtual int WriteAttributes(CString& out, COXParserElement* element);
    virtual int WriteCData(CString& out, COXParserObject* node);
    virtual int WriteComment(CString& out, COXParserObject* node);
    virtual int WriteElement(CString& out, COXParserElement* element);
    virtual int WriteMarkup(CString& out, COXParserObject* node);
    virtual int WriteProcessingInstruction(CString& out, COXParserObject* node);
    virtual int WriteText(CString& out, COXParserObject* node);
    virtual int WriteObject(CString& out, COXParserObject* node);

public:
    // "#N", "#xH" or an entity name to its text, as the reference "&text;" reads
    // (COXHtmlEntity::ReadReference); 1 when it could be read, else 0 and out unchanged for a
    // number, emptied for a name.
    virtual int GetLiteralString(const wchar_t* text, CString& out);
    // "&name;" when the entity table has the character as a replacement, else the character.
    virtual CString GetCharEntity(wchar_t c);
    // Each character through GetCharEntity.
    virtual CString EncodeText(const wchar_t* text);
    // The text of raw with character references replaced, as text nodes read them: every named
    // and numeric reference as COXHtmlEntity::ReadReference reads it in text; an "&amp;" before
    // another reference is replaced with it ("&amp;lt;" gives "<", as doubly escaped feeds want);
    // a no-break space, as a reference or as the character, reads as a blank.
    // The one decoder of page text: the rule helpers and the recogniser read text through it.
    static CString DecodeText(const CString& raw);
    static CString DecodeText(std::wstring_view raw);
    static CString DecodeText(const wchar_t* raw) { return DecodeText(std::wstring_view(raw ? raw : L"")); }
    // ---- Attribute values in markup text, where the HTML parser reads them in its start tags
    // (white space around "=", an unquoted value up to ">", "/>" or white space before the next
    // name=), never inside comments, CDATA or the raw content of script, style, textarea and
    // select. Only the values of the attributes asked are offered: a tag and an attribute name
    // (lower-case), an empty name asking every attribute of the tag. The text is parsed once.
    // replace is called with the tag and the name as asked and the value as the tree holds it
    // (closing line breaks cut, a quoted value's CR LF folded); when it
    // answers true with a value, that value (unescaped) is written in its place, its markup
    // characters and quotes escaped (an unquoted value quoted). Answers whether text changed;
    // a text the parser refuses (past its element limit) is left as it was.
    struct AttributeAsked {
        std::wstring_view tag, name;
    };
    using AttributeReplacer = std::function<bool(std::wstring_view tag, std::wstring_view name,
                                                 std::wstring_view value, CString& to)>;
    static bool ReplaceAttributeValues(CString& text, std::span<const AttributeAsked> asked,
                                       const AttributeReplacer& replace);
    // True when run starts with a name of letters and "=": the next attribute, not more value.
    static bool StartsAttribute(std::wstring_view run);
    // Line 1, column 1, the root named "[Root]" and current; returns 1.
    virtual int Initialize();
    // Returns 1.
    virtual int Cleanup();

protected:
    // White space skipped before a token (from space on) that belongs to the text: where the
    // kept part starts, or null when the space only parts tokens (here always).
    virtual const wchar_t* KeptSpaceBefore(const wchar_t* space);

protected:
    // Reads one token into token (white space before it skipped); 0 at the end of the text.
    int GetToken(COXToken& token, int unused = 0);
    int GetNameToken(CString& name);
    // The same with name viewing the text (valid while the text lives).
    int GetNameToken(std::wstring_view& name);
    // Gives node the name: the shared string of a known name (OXKnownNames), else a view of
    // it kept as KeepTagText keeps it (a copy of its own when too long for the text store).
    void SetNodeName(COXParserObject& node, std::wstring_view name);
    // [from, to) of the text with CR LF and CR read as LF, after a "<" when opening: a tag
    // read as text, or without it an element's raw start tag.
    CString TagText(const wchar_t* from, const wchar_t* to, bool opening = true) const;
    // Text that lives as long as the tree's nodes: where it stands in a page the parser keeps
    // (m_keptPage), else a copy in the tree's text store (only for a text of at most
    // COXTextStore::kLongest characters).
    std::wstring_view KeepText(std::wstring_view text) {
        return InKeptPage(text) ? text : m_texts.Keep(text);
    }
    // A piece of the start tag whose attributes are being read: viewed in the tag's kept raw
    // text where the element views one, else as KeepText keeps it.
    std::wstring_view KeepTagText(std::wstring_view text) {
        if (m_pTagKept && text.data() >= m_pTagRead && text.data() + text.size() <= m_pAttributesEnd)
            return {m_pTagKept + (text.data() - m_pTagRead), text.size()};
        return KeepText(text);
    }
    // Whether text stands in the page the parser keeps.
    bool InKeptPage(std::wstring_view text) const {
        const std::less_equal<const wchar_t*> notAfter;
        const wchar_t* page = m_keptPage.GetString();
        return !m_keptPage.IsEmpty() && notAfter(page, text.data()) &&
               notAfter(text.data() + text.size(), page + m_keptPage.GetLength());
    }
    // A text node's raw text at [from, to): viewed where it stands in a page the parser keeps,
    // or in the text store when short (neither with a CR in it), else a string of its own.
    int AddPlainTextAt(const wchar_t* from, const wchar_t* to);
    // A quoted value up to the quote that ends it (one followed by the end, white space, ">",
    // "/" or a name=); 0 with error 102 and empty out when the text, or the start tag whose
    // attributes are being read, ends first.
    int GetStringToken(CString& out, wchar_t quote);
    // Moves to the end of the start tag being read: the first "<" or ">" outside quotes; returns
    // it, or U+0000 at the end of the text. Line and column follow.
    wchar_t SkipStartTag();
    // Inside the attributes of a start tag: appends the run up to the next quote to out and moves
    // to that quote when the run holds no line break (a ">" in it is text), as the character read
    // does, in one step; false, and nothing read, otherwise.
    bool TakeQuotedRun(CString& out, wchar_t quote);
    // Inside the attributes of a start tag, after an opening quote: the value up to the quote
    // that ends it, read in place, when it is short, holds no line break and its quote is
    // followed by the tag's end, white space or "/" (the position then after that quote), as
    // GetStringToken reads it; false, and nothing read, otherwise.
    bool TakeQuotedValue(wchar_t quote, std::wstring_view& value);
    int GetNumberToken(int& value);
    // Reads tokens to the end of the text, handing each to its step; 0 when the text passes the
    // element limit (up front, or by its attributes on the way), leaving the tree to be dropped.
    int ParseElements();
    // Reads the kept white space from kept on (KeptSpaceBefore): into the text token read next,
    // or as a text of its own before markup.
    void ReadKeptSpace(const _tagSavePos& before, const wchar_t* kept);
    // Counts one more attribute against the element limit; false (reported once) past it, when
    // the attribute is not to be added and the parse ends.
    bool CountAttribute();
    int WriteTabs(CString& out, int count);
    // Appends value in double quotes; a double quote inside it is written as &quot;.
    static void AppendQuoted(CString& out, const CString& value);

    // Formats the message (cut at 511 characters) and hands it to the report function when one
    // is set, else to DefErrorHandler; returns their result.
    template <class... Args>
    int ReportError(unsigned int code, const wchar_t* format, const Args&... args) {
        return Report(code, CString(FormatText(format, args...)));
    }
    void SetErrorRptFunction(ErrorRptFunction function, DWORD data) {
        m_pfnErrorRpt = function;
        m_nErrorRptData = data;
    }
    // The report line of DefErrorHandler: "COXParser: Error (code) at line L, col C: message\n"
    // for codes 101-111, "... Warning (201) ..." for 201, "COXParser: line L, col C: message\n"
    // for any other code.
    static CString FormatErrorLine(unsigned int code, const wchar_t* message, int line, int column);
    void SetCaseSensitive(int caseSensitive) { m_nCaseSensitive = caseSensitive; }
    int CaseSensitive() const { return m_nCaseSensitive; }

    // Closes the element that is current: its parent becomes current; the root stays open.
    void CloseCurrentElement();

    const wchar_t m_chTagStart = L'<';
    const wchar_t m_chTagEnd = L'>';
    const wchar_t m_chEndTagMark = L'/';
    const wchar_t m_chDeclMark = L'!';
    const wchar_t m_chProcInstr1 = L'?';
    const wchar_t m_chProcInstr2 = L'%';
    const wchar_t m_chDash = L'-';
    const wchar_t m_chEntity = L'&';
    const wchar_t* m_pszIndent = L"   ";
    int m_nCaseSensitive = 0;
    COXToken m_token;
    // A page handed over to be parsed (COXHtmlParser::ParseTaken), which the tree's short texts
    // view where they stand; freed after the nodes, by the next Clear unless m_bKeepingPage.
    CString m_keptPage;
    bool m_bKeepingPage = false;
    // The short texts the tree's nodes view; freed after them.
    COXTextStore m_texts;
    COXParserElement m_root;
    COXParserElement* m_pCurrent = nullptr;
    ErrorRptFunction m_pfnErrorRpt = nullptr;
    DWORD m_nErrorRptData = 0;
    // Where each value of an attribute asked stands in the text parsed: the entry asked, offsets
    // from the text's start, the value's quote (0 for an unquoted one) and the value as read.
    // Told only while set.
    struct AttributeSpan {
        size_t asked = 0;
        size_t start = 0, end = 0;
        wchar_t quote = 0;
        std::wstring read;
    };
    std::vector<AttributeSpan>* m_pAttributeSpans = nullptr;
    std::span<const AttributeAsked> m_attributesAsked;
    void TellAttributeSpan(const COXParserElement& element, const COXParserObject& attribute,
                           const wchar_t* from, const wchar_t* to, wchar_t quote, std::wstring_view read);
    // While ParseStartTag reads attributes: the tag's closing ">", which GetStringToken treats
    // as the end of the text; null otherwise.
    const wchar_t* m_pAttributesEnd = nullptr;
    // False while ParseStartTag reads the attributes of a tag without line breaks.
    bool m_bAttributesBreak = true;
    // While ParseStartTag reads the attributes of a tag its element views whole: where the tag
    // starts in the text and in the copy the element views; null otherwise.
    const wchar_t* m_pTagRead = nullptr;
    const wchar_t* m_pTagKept = nullptr;
    int m_nMaxElements = GetDefaultMaxElements();
    // A text whose length its caller gave (Parse of a CString) and that length, while it is
    // parsed: the element limit's check of that text does not measure it.
    const wchar_t* m_pKnownText = nullptr;
    size_t m_nKnownLength = 0;
    // Attributes made by the parse under way.
    int m_nAttributes = 0;
    bool m_bOverElementLimit = false;
    // Set when ParseElements skips white space before a token; a derived parser that keeps the
    // page's blanks between text nodes clears it where it takes it into account.
    bool m_bBlankSkipped = false;

private:
    // The texts of the end tag being read, kept from tag to tag so that reading one needs no
    // new memory.
    CString m_strEndTagText;
    CString m_strEndTagName;

    int Report(unsigned int code, CString message);
    // Reads a body up to the closing mark; at the end of the text reports message and cuts
    // the last cutAtEnd characters read.
    CString ReadBody(const wchar_t* closing, const wchar_t* message, int cutAtEnd);
};
