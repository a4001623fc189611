// Nodes of a parsed markup tree: COXParserObject (text, comment, declaration, CDATA section,
// processing instruction; the base of elements), COXAttribute (a name with a text or integer
// value) and COXObjectArray (a list of node pointers that owns nothing). A node belongs to one
// tree, which one thread uses at a time.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "OrvoCmnDll/markup/OXNodePool.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXParserElement;

class COXParserObject {
public:
    // Node types.
    enum {
        OX_NONE = -1,
        OX_CDATA = 1,
        OX_COMMENT = 2,
        OX_ELEMENT = 3,
        OX_MARKUP = 4,
        OX_TEXT = 5,
        OX_PROCINSTR = 6,
        OX_RAWTEXT = 7,
    };

    // Type -1, empty texts, no parent; flags, data and level 0.
    COXParserObject() = default;
    // Parent (not owned, not told about the node), type and text; level 0 until the node is
    // added to an element.
    COXParserObject(COXParserElement* parent, int type, CString text)
        : m_strText(std::move(text)), m_pParent(parent), m_nType(type) {}
    COXParserObject(const COXParserObject&) = delete;
    COXParserObject& operator=(const COXParserObject&) = delete;
    virtual ~COXParserObject();

    // Nodes (of every derived class too) take their memory from the node pool.
    static void* operator new(std::size_t size) { return OXNodePool::Allocate(size); }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
        return OXNodePool::TryAllocate(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept { OXNodePool::Release(block, size); }
    // A pool block is a heap block: one whose constructor threw goes back to the heap.
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

    // Tag name, text, body or attribute name. Setting it leaves the attribute text as it was.
    // A text that views its tree's texts becomes a string of the node's own when asked for here.
    const CString& GetText() const {
        if (m_pSharedText)
            return *m_pSharedText;
        if (m_pTextView)
            OwnText();
        return m_strText;
    }
    // The same read in place, without making a string.
    std::wstring_view GetTextView() const {
        if (m_pSharedText)
            return m_pSharedText->view();
        return m_pTextView ? std::wstring_view(m_pTextView, m_nTextViewLength) : m_strText.view();
    }
    int SetText(const wchar_t* text) { return SetText(CString(text)); }
    int SetText(CString&& text) {
        KeepAttributeStr();
        m_pSharedText = nullptr;
        m_pTextView = nullptr;
        m_strText = std::move(text);
        return 1;
    }
    // The text becomes text itself, which outlives the node (a name of a fixed set of names):
    // held, not copied.
    void SetSharedText(const CString& text) {
        KeepAttributeStr();
        std::wstring().swap(m_strText.str());
        m_pTextView = nullptr;
        m_pSharedText = &text;
    }
    // The text views text, which the node's tree keeps until it frees its nodes (the parsers'
    // text store): held, not copied. A node taken out of the tree gets its own copy first.
    void SetTextView(std::wstring_view text) {
        KeepAttributeStr();
        std::wstring().swap(m_strText.str());
        m_pSharedText = nullptr;
        m_pTextView = text.data();
        m_nTextViewLength = static_cast<unsigned int>(text.size());
    }
    // Moves the text out and frees the raw text with it (for a writer that uses the tree up);
    // both are empty afterwards.
    CString TakeText() {
        CString taken;
        if (m_pSharedText)
            taken = *m_pSharedText;
        else if (m_pTextView)
            taken = CString(GetTextView());
        else
            taken = std::move(m_strText);
        m_pSharedText = nullptr;
        m_pTextView = nullptr;
        m_pAttributeView = nullptr;
        m_strText.Empty();
        std::wstring().swap(m_strAttribute.str());
        m_bAttributeIsText = false;
        return taken;
    }
    // Empties the text and the raw text, as TakeText without the text taken.
    void DropText() {
        m_pSharedText = nullptr;
        m_pTextView = nullptr;
        m_pAttributeView = nullptr;
        std::wstring().swap(m_strText.str());
        std::wstring().swap(m_strAttribute.str());
        m_bAttributeIsText = false;
    }
    // Whether the text views the tree's texts (SetTextView) rather than being held.
    bool IsTextViewed() const { return m_pTextView != nullptr; }
    // Texts that view the tree's texts become strings of the node's own (for a node that leaves
    // its tree).
    virtual void OwnTexts();
    // 1 when the text equals text: with case when withCase is non-zero, else without.
    int IsText(const wchar_t* text, int withCase) const;

    // A text node's raw text before entities were replaced; empty for the elements the parsers
    // make (the start tag is read in place and not kept), or what a caller set.
    const CString& GetAttributeStr() const {
        if (m_bAttributeIsText)
            return GetText();
        if (m_pAttributeView)
            OwnAttributeStr();
        return m_strAttribute;
    }
    // The same read in place.
    std::wstring_view GetAttributeView() const {
        if (m_bAttributeIsText)
            return GetTextView();
        return m_pAttributeView ? std::wstring_view(m_pAttributeView, m_nAttributeViewLength)
                                : m_strAttribute.view();
    }
    void SetAttributeStr(const wchar_t* text) { SetAttributeStr(CString(text)); }
    void SetAttributeStr(CString&& text) {
        m_strAttribute = std::move(text);
        m_pAttributeView = nullptr;
        m_bAttributeIsText = false;
    }
    // The attribute text views text, kept by the tree as SetTextView's.
    void SetAttributeView(std::wstring_view text) {
        std::wstring().swap(m_strAttribute.str());
        m_pAttributeView = text.data();
        m_nAttributeViewLength = static_cast<unsigned int>(text.size());
        m_bAttributeIsText = false;
    }
    // The attribute text becomes part, a piece of GetAttributeView: viewed where that is a view,
    // else copied.
    void KeepAttributePart(std::wstring_view part);
    // The attribute text becomes the text itself, kept once (a text without entity references).
    void SetAttributeStrToText() {
        m_strAttribute.Empty();
        m_pAttributeView = nullptr;
        m_bAttributeIsText = true;
    }

    int GetType() const { return m_nType; }
    // One of the types above (any value from -128 to 127).
    void SetType(int type) { m_nType = static_cast<signed char>(type); }
    unsigned int GetFlags() const { return m_nFlags; }
    void SetFlags(unsigned int flags) { m_nFlags = flags; }
    // A word free for callers.
    DWORD GetData() const { return m_nData; }
    void SetData(DWORD data) { m_nData = data; }
    // Whether the page has white space before this text node since the text before it in the
    // same run of inline content: a writer joining the two puts one blank between them. Set by
    // the HTML parser; false for every other node.
    bool HasBlankBefore() const { return m_bBlankBefore; }
    void SetBlankBefore(bool blank) { m_bBlankBefore = blank; }
    int GetLevel() const { return m_nLevel; }
    void SetLevel(int level) { m_nLevel = level; }

    // The parent when it is an element (type 3), otherwise null.
    COXParserElement* GetParent() const;
    // Sets the parent and the level (the parent's level + 1, or 1 without a parent); does not
    // add the node to the parent's children.
    void SetParent(COXParserElement* parent);

protected:
    // Before the text changes: a raw text that is the text itself gets a string of its own.
    void KeepAttributeStr() {
        if (m_bAttributeIsText) {
            if (m_pSharedText) {
                m_strAttribute = *m_pSharedText;
            } else if (m_pTextView) {
                m_pAttributeView = m_pTextView;
                m_nAttributeViewLength = m_nTextViewLength;
            } else {
                m_strAttribute = std::move(m_strText);
            }
            m_bAttributeIsText = false;
        }
    }
    // The viewed text and attribute text copied into the node's strings.
    void OwnText() const;
    void OwnAttributeStr() const;

    // Unused while m_pSharedText or m_pTextView is set; made from the view when it is asked for.
    mutable CString m_strText;
    // Unused while m_bAttributeIsText or m_pAttributeView is set.
    mutable CString m_strAttribute;
    COXParserElement* m_pParent = nullptr;
    const CString* m_pSharedText = nullptr;
    mutable const wchar_t* m_pTextView = nullptr;
    mutable const wchar_t* m_pAttributeView = nullptr;
    unsigned int m_nTextViewLength = 0;
    unsigned int m_nAttributeViewLength = 0;
    unsigned int m_nFlags = 0;
    DWORD m_nData = 0;
    int m_nLevel = 0;
    // A byte, so that the shared text's pointer costs a node no room.
    signed char m_nType = OX_NONE;
    bool m_bAttributeIsText = false;
    bool m_bBlankBefore = false;
};

// An element attribute. The flags word holds the value kind: -1 none, 0 text, 1 integer.
class COXAttribute : public COXParserObject {
public:
    enum { OX_VALUE_NONE = -1, OX_VALUE_TEXT = 0, OX_VALUE_INT = 1 };

    // Type 0, no value.
    COXAttribute() {
        m_nType = 0;
        m_nFlags = static_cast<unsigned int>(OX_VALUE_NONE);
    }
    // Type -1 with a text value.
    COXAttribute(const wchar_t* name, const wchar_t* value) : COXParserObject(nullptr, OX_NONE, name) {
        m_strValue = value;
        m_nFlags = OX_VALUE_TEXT;
    }
    // Type -1 with an integer value.
    COXAttribute(const wchar_t* name, int value) : COXParserObject(nullptr, OX_NONE, name) {
        m_nValue = value;
        m_nFlags = OX_VALUE_INT;
    }
    ~COXAttribute() override;

    // Takes over type, name, both values and the kind.
    COXAttribute& operator=(const COXAttribute& other);

    const CString& GetName() const { return GetText(); }
    int SetName(const wchar_t* name) { return SetText(name); }
    int IsName(const wchar_t* name, int withCase) const { return IsText(name, withCase); }

    // The integer in decimal for an integer value; otherwise the text value.
    CString GetStringValue() const;
    // GetStringValue appended to out, without a copy of a text value between.
    void AppendStringValue(CString& out) const {
        if (GetAttributeType() == OX_VALUE_INT)
            out += GetStringValue();
        else
            out.str().append(GetValueView());
    }
    // The text value as held (empty for an integer value); a viewed value becomes the
    // attribute's own string when asked for here.
    const CString& GetTextValue() const {
        if (m_pValueView)
            OwnValue();
        return m_strValue;
    }
    // The same read in place.
    std::wstring_view GetValueView() const {
        return m_pValueView ? std::wstring_view(m_pValueView, m_nValueViewLength) : m_strValue.view();
    }
    // 0 for a text value; otherwise the integer.
    int GetIntValue() const { return GetAttributeType() == OX_VALUE_TEXT ? 0 : m_nValue; }
    // A text value (the integer stays as it was).
    void SetValue(const wchar_t* value) {
        m_strValue = value;
        m_pValueView = nullptr;
        m_nFlags = OX_VALUE_TEXT;
    }
    void SetValue(CString&& value) {
        m_strValue = std::move(value);
        m_pValueView = nullptr;
        m_nFlags = OX_VALUE_TEXT;
    }
    // A text value viewing text, kept by the tree as SetTextView's.
    void SetValueView(std::wstring_view value) {
        std::wstring().swap(m_strValue.str());
        m_pValueView = value.data();
        m_nValueViewLength = static_cast<unsigned int>(value.size());
        m_nFlags = OX_VALUE_TEXT;
    }
    // An integer value; the text value is emptied.
    void SetValue(int value) {
        m_nValue = value;
        m_strValue.Empty();
        m_pValueView = nullptr;
        m_nFlags = OX_VALUE_INT;
    }
    // 1 when the value is text equal to value (with case when withCase is non-zero).
    int IsValue(const wchar_t* value, int withCase) const;

    int GetAttributeType() const { return static_cast<int>(m_nFlags); }
    void SetAttributeType(int kind) { m_nFlags = static_cast<unsigned int>(kind); }

    void OwnTexts() override;

private:
    void OwnValue() const;

    // The integer first: it fits in the padding after the node fields.
    int m_nValue = 0;
    unsigned int m_nValueViewLength = 0;
    mutable const wchar_t* m_pValueView = nullptr;
    // Unused while m_pValueView is set.
    mutable CString m_strValue;
};

// A growable array of node pointers; it owns none of them.
class COXObjectArray : public CArray<COXParserObject*, COXParserObject*> {
public:
    ~COXObjectArray() override;
};

// Appends text to out as one run of shown text: when blankBefore and neither out nor text already
// has white space at the seam, and text does not start with closing punctuation, one blank goes
// between them (also into an empty out: a piece joined to the text before it later). With
// collapse, each run of white space in text becomes one blank, and white space at the start of
// text is dropped when out is empty or ends with white space. With markup, out is HTML: the seam
// is looked at before the tags that end out ("x <a>" takes no blank before "y").
void AppendJoinedText(CString& out, std::wstring_view text, bool blankBefore, bool collapse,
                      bool markup = false);
// True for the characters before which no joining blank goes (",", ".", ")", "…", "。", "，" ...).
bool IsClosingPunctuation(wchar_t c);
