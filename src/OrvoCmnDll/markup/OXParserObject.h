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
    const CString& GetText() const { return m_pSharedText ? *m_pSharedText : m_strText; }
    int SetText(const wchar_t* text) { return SetText(CString(text)); }
    int SetText(CString&& text) {
        KeepAttributeStr();
        m_pSharedText = nullptr;
        m_strText = std::move(text);
        return 1;
    }
    // The text becomes text itself, which outlives the node (a name of a fixed set of names):
    // held, not copied.
    void SetSharedText(const CString& text) {
        KeepAttributeStr();
        std::wstring().swap(m_strText.str());
        m_pSharedText = &text;
    }
    // Moves the text out and frees the raw text with it (for a writer that uses the tree up);
    // both are empty afterwards.
    CString TakeText() {
        CString taken;
        if (m_pSharedText)
            taken = *m_pSharedText;
        else
            taken = std::move(m_strText);
        m_pSharedText = nullptr;
        m_strText.Empty();
        std::wstring().swap(m_strAttribute.str());
        m_bAttributeIsText = false;
        return taken;
    }
    // 1 when the text equals text: with case when withCase is non-zero, else without.
    int IsText(const wchar_t* text, int withCase) const;

    // A text node's raw text before entities were replaced; empty for the elements the parsers
    // make (the start tag is read in place and not kept), or what a caller set.
    const CString& GetAttributeStr() const { return m_bAttributeIsText ? m_strText : m_strAttribute; }
    void SetAttributeStr(const wchar_t* text) { SetAttributeStr(CString(text)); }
    void SetAttributeStr(CString&& text) {
        m_strAttribute = std::move(text);
        m_bAttributeIsText = false;
    }
    // The attribute text becomes the text itself, kept once (a text without entity references).
    void SetAttributeStrToText() {
        m_strAttribute.Empty();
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
            if (m_pSharedText)
                m_strAttribute = *m_pSharedText;
            else
                m_strAttribute = std::move(m_strText);
            m_bAttributeIsText = false;
        }
    }

    CString m_strText;       // unused while m_pSharedText is set
    CString m_strAttribute;  // unused while m_bAttributeIsText
    COXParserElement* m_pParent = nullptr;
    const CString* m_pSharedText = nullptr;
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
            out += m_strValue;
    }
    // The text value as held, read in place (empty for an integer value).
    const CString& GetTextValue() const { return m_strValue; }
    // 0 for a text value; otherwise the integer.
    int GetIntValue() const { return GetAttributeType() == OX_VALUE_TEXT ? 0 : m_nValue; }
    // A text value (the integer stays as it was).
    void SetValue(const wchar_t* value) {
        m_strValue = value;
        m_nFlags = OX_VALUE_TEXT;
    }
    void SetValue(CString&& value) {
        m_strValue = std::move(value);
        m_nFlags = OX_VALUE_TEXT;
    }
    // An integer value; the text value is emptied.
    void SetValue(int value) {
        m_nValue = value;
        m_strValue.Empty();
        m_nFlags = OX_VALUE_INT;
    }
    // 1 when the value is text equal to value (with case when withCase is non-zero).
    int IsValue(const wchar_t* value, int withCase) const;

    int GetAttributeType() const { return static_cast<int>(m_nFlags); }
    void SetAttributeType(int kind) { m_nFlags = static_cast<unsigned int>(kind); }

private:
    // The integer first: it fits in the padding after the node fields.
    int m_nValue = 0;
    CString m_strValue;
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
