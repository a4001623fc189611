// Nodes of a parsed markup tree: COXParserObject (text, comment, declaration, CDATA section,
// processing instruction; the base of elements), COXAttribute (a name with a text or integer
// value) and COXObjectArray (a list of node pointers that owns nothing). A node belongs to one
// tree, which one thread uses at a time.
#pragma once

#include <cstddef>
#include <memory>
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
    COXParserObject() {
        m_text.owned = nullptr;
        m_attribute.owned = nullptr;
    }
    // Parent (not owned, not told about the node), type and text; level 0 until the node is
    // added to an element.
    COXParserObject(COXParserElement* parent, int type, CString text) : m_pParent(parent) {
        m_nType = static_cast<signed char>(type);
        m_text.owned = NewOwned(std::move(text));
        m_attribute.owned = nullptr;
    }
    COXParserObject(const COXParserObject&) = delete;
    COXParserObject& operator=(const COXParserObject&) = delete;
    virtual ~COXParserObject();

    // This node as an element, or null when it is none (whatever its type says); a virtual call,
    // not a dynamic_cast, as the parser and the tree's freeing ask it of every node.
    virtual COXParserElement* AsElement() { return nullptr; }
    virtual const COXParserElement* AsElement() const { return nullptr; }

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
        if (m_nTextHeld == kShared)
            return *m_text.shared;
        if (m_nTextHeld == kViewed)
            OwnText();
        return Owned(m_text);
    }
    // The same read in place, without making a string.
    std::wstring_view GetTextView() const {
        if (m_nTextHeld == kShared)
            return m_text.shared->view();
        return m_nTextHeld == kViewed ? std::wstring_view(m_text.view, m_nTextLength) : OwnedView(m_text);
    }
    int SetText(const wchar_t* text) { return SetText(CString(text)); }
    int SetText(CString&& text) {
        KeepAttributeStr();
        if (m_nTextHeld != kOwned) {
            m_text.owned = nullptr;
            m_nTextHeld = kOwned;
        }
        SetOwned(m_text, std::move(text));
        return 1;
    }
    // The text becomes text itself, which outlives the node (a name of a fixed set of names):
    // held, not copied.
    void SetSharedText(const CString& text) {
        KeepAttributeStr();
        EndOwnedText();
        m_text.shared = &text;
        m_nTextHeld = kShared;
    }
    // The text views text, which the node's tree keeps until it frees its nodes (the parsers'
    // text store): held, not copied. A node taken out of the tree gets its own copy first.
    void SetTextView(std::wstring_view text) {
        KeepAttributeStr();
        EndOwnedText();
        m_text.view = text.data();
        m_nTextLength = static_cast<unsigned int>(text.size());
        m_nTextHeld = kViewed;
    }
    // Moves the text out and frees the raw text with it (for a writer that uses the tree up);
    // both are empty afterwards.
    CString TakeText() {
        CString taken;
        if (m_nTextHeld == kOwned) {
            if (m_text.owned)
                taken = std::move(*m_text.owned);
        } else
            taken = CString(GetTextView());
        EmptyText();
        EmptyAttributeStr();
        return taken;
    }
    // Empties the text and the raw text, as TakeText without the text taken.
    void DropText() {
        EmptyText();
        EmptyAttributeStr();
    }
    // Whether the text views the tree's texts (SetTextView) rather than being held.
    bool IsTextViewed() const { return m_nTextHeld == kViewed; }
    // Texts that view the tree's texts become strings of the node's own (for a node that leaves
    // its tree).
    virtual void OwnTexts();
    // 1 when the text equals text: with case when withCase is non-zero, else without.
    int IsText(const wchar_t* text, int withCase) const;

    // A text node's raw text before entities were replaced; empty for the elements the parsers
    // make (the start tag is read in place and not kept), or what a caller set.
    const CString& GetAttributeStr() const {
        if (m_nAttributeHeld == kIsText)
            return GetText();
        if (m_nAttributeHeld == kViewed)
            OwnAttributeStr();
        return Owned(m_attribute);
    }
    // The same read in place.
    std::wstring_view GetAttributeView() const {
        if (m_nAttributeHeld == kIsText)
            return GetTextView();
        return m_nAttributeHeld == kViewed ? std::wstring_view(m_attribute.view, m_nAttributeLength)
                                           : OwnedView(m_attribute);
    }
    void SetAttributeStr(const wchar_t* text) { SetAttributeStr(CString(text)); }
    void SetAttributeStr(CString&& text) {
        if (m_nAttributeHeld != kOwned) {
            m_attribute.owned = nullptr;
            m_nAttributeHeld = kOwned;
        }
        SetOwned(m_attribute, std::move(text));
    }
    // The attribute text views text, kept by the tree as SetTextView's.
    void SetAttributeView(std::wstring_view text) {
        EndOwnedAttribute();
        m_attribute.view = text.data();
        m_nAttributeLength = static_cast<unsigned int>(text.size());
        m_nAttributeHeld = kViewed;
    }
    // The attribute text becomes part, a piece of GetAttributeView: viewed where that is a view,
    // else copied.
    void KeepAttributePart(std::wstring_view part);
    // The attribute text becomes the text itself, kept once (a text without entity references).
    void SetAttributeStrToText() {
        EndOwnedAttribute();
        m_nAttributeHeld = kIsText;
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
    bool HasBlankBefore() const { return m_bBlankBefore != 0; }
    void SetBlankBefore(bool blank) { m_bBlankBefore = blank ? 1 : 0; }
    int GetLevel() const { return m_nLevel; }
    void SetLevel(int level) { m_nLevel = level; }

    // The parent when it is an element (type 3), otherwise null.
    COXParserElement* GetParent() const;
    // Sets the parent and the level (the parent's level + 1, or 1 without a parent); does not
    // add the node to the parent's children.
    void SetParent(COXParserElement* parent);

protected:
    // How a text is held: a string of the node's own, a view of the tree's texts, a shared
    // string, or (the raw text only) the text itself.
    enum : unsigned char { kOwned, kViewed, kShared, kIsText };
    // One text in the room of a pointer, held in one of the ways above (the node says which; a
    // view's length stands beside): a string of the node's own is a block of the node pool (none
    // while the text is empty), so that a node pays for a string only when it has one.
    union TextRoom {
        CString* owned;
        const wchar_t* view;
        const CString* shared;
    };

    // The string of the node's own that room holds, or an empty one.
    static const CString& Owned(const TextRoom& room) { return room.owned ? *room.owned : s_empty; }
    static std::wstring_view OwnedView(const TextRoom& room) {
        return room.owned ? room.owned->view() : std::wstring_view();
    }
    // A string of the node's own holding text; null for an empty text.
    static CString* NewOwned(CString&& text) {
        if (text.IsEmpty())
            return nullptr;
        return new (OXNodePool::Allocate(sizeof(CString))) CString(std::move(text));
    }
    static CString* NewOwned(std::wstring_view text) {
        return text.empty() ? nullptr : NewOwned(CString(text));
    }
    static void FreeOwned(CString* text) noexcept {
        if (!text)
            return;
        std::destroy_at(text);
        OXNodePool::Release(text, sizeof(CString));
    }
    // An owned room takes text: into its string when it has one (which stays where it is).
    static void SetOwned(TextRoom& room, CString&& text) {
        if (room.owned)
            *room.owned = std::move(text);
        else
            room.owned = NewOwned(std::move(text));
    }

    // Before the text changes: a raw text that is the text itself gets a string of its own.
    void KeepAttributeStr() {
        if (m_nAttributeHeld != kIsText)
            return;
        if (m_nTextHeld == kShared) {
            m_attribute.owned = NewOwned(m_text.shared->view());
            m_nAttributeHeld = kOwned;
        } else if (m_nTextHeld == kViewed) {
            m_attribute.view = m_text.view;
            m_nAttributeLength = m_nTextLength;
            m_nAttributeHeld = kViewed;
        } else {
            // The text's string stays where it is, for whoever holds it.
            m_attribute.owned = m_text.owned ? NewOwned(std::move(*m_text.owned)) : nullptr;
            m_nAttributeHeld = kOwned;
        }
    }
    // The viewed text and attribute text copied into the node's strings.
    void OwnText() const;
    void OwnAttributeStr() const;
    // A text's own string ends (its memory freed) before the room holds something else.
    void EndOwnedText() {
        if (m_nTextHeld == kOwned)
            FreeOwned(m_text.owned);
    }
    void EndOwnedAttribute() {
        if (m_nAttributeHeld == kOwned)
            FreeOwned(m_attribute.owned);
    }
    // An empty string of the node's own, its memory freed.
    void EmptyText();
    void EmptyAttributeStr();

    // What an empty text of the node's own reads as.
    static const CString s_empty;

    mutable TextRoom m_text;
    mutable TextRoom m_attribute;
    COXParserElement* m_pParent = nullptr;
    unsigned int m_nFlags = 0;
    DWORD m_nData = 0;
    int m_nLevel = 0;
    // The lengths of m_text and m_attribute while they view texts.
    mutable unsigned int m_nTextLength = 0;
    mutable unsigned int m_nAttributeLength = 0;
    signed char m_nType = OX_NONE;
    // How m_text and m_attribute are held.
    mutable unsigned char m_nTextHeld : 2 = kOwned;
    mutable unsigned char m_nAttributeHeld : 2 = kOwned;
    unsigned char m_bBlankBefore : 1 = 0;
};

// An element attribute. The flags word holds the value kind: -1 none, 0 text, 1 integer.
class COXAttribute : public COXParserObject {
public:
    enum { OX_VALUE_NONE = -1, OX_VALUE_TEXT = 0, OX_VALUE_INT = 1 };

    // Type 0, no value.
    COXAttribute() {
        m_nType = 0;
        m_nFlags = static_cast<unsigned int>(OX_VALUE_NONE);
        m_value.owned = nullptr;
    }
    // Type -1 with a text value.
    COXAttribute(const wchar_t* name, const wchar_t* value) : COXParserObject(nullptr, OX_NONE, name) {
        m_value.owned = NewOwned(CString(value));
        m_nFlags = OX_VALUE_TEXT;
    }
    // Type -1 with an integer value.
    COXAttribute(const wchar_t* name, int value) : COXParserObject(nullptr, OX_NONE, name) {
        m_value.owned = nullptr;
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
        if (m_bValueViewed)
            OwnValue();
        return Owned(m_value);
    }
    // The same read in place.
    std::wstring_view GetValueView() const {
        return m_bValueViewed ? std::wstring_view(m_value.view, m_nValueLength) : OwnedView(m_value);
    }
    // 0 for a text value; otherwise the integer.
    int GetIntValue() const { return GetAttributeType() == OX_VALUE_TEXT ? 0 : m_nValue; }
    // A text value (the integer stays as it was).
    void SetValue(const wchar_t* value) { SetValue(CString(value)); }
    void SetValue(CString&& value) {
        if (m_bValueViewed) {
            m_value.owned = nullptr;
            m_bValueViewed = false;
        }
        SetOwned(m_value, std::move(value));
        m_nFlags = OX_VALUE_TEXT;
    }
    // A text value viewing text, kept by the tree as SetTextView's.
    void SetValueView(std::wstring_view value) {
        if (!m_bValueViewed)
            FreeOwned(m_value.owned);
        m_value.view = value.data();
        m_nValueLength = static_cast<unsigned int>(value.size());
        m_bValueViewed = true;
        m_nFlags = OX_VALUE_TEXT;
    }
    // An integer value; the text value is emptied.
    void SetValue(int value) {
        m_nValue = value;
        if (m_bValueViewed) {
            m_value.owned = nullptr;
            m_bValueViewed = false;
        } else if (m_value.owned) {
            m_value.owned->Empty();
        }
        m_nFlags = OX_VALUE_INT;
    }
    // 1 when the value is text equal to value (with case when withCase is non-zero).
    int IsValue(const wchar_t* value, int withCase) const;

    int GetAttributeType() const { return static_cast<int>(m_nFlags); }
    void SetAttributeType(int kind) { m_nFlags = static_cast<unsigned int>(kind); }

    void OwnTexts() override;

private:
    void OwnValue() const;
    // An owned room takes a copy of text, into its string when it has one.
    static void AssignOwned(TextRoom& room, std::wstring_view text);

    // Whether m_value views the tree's texts rather than holding a string (in the base's spare
    // room).
    mutable bool m_bValueViewed = false;
    int m_nValue = 0;
    // The length of m_value while it views a text.
    mutable unsigned int m_nValueLength = 0;
    mutable TextRoom m_value;
};

// A growable array of node pointers; it owns none of them.
class COXObjectArray : public CArray<COXParserObject*, COXParserObject*> {
public:
    ~COXObjectArray() override;
};

// Appends text to out as one run of shown text: when blankBefore and neither out nor text already
// has white space at the seam, one blank goes between them, before closing punctuation too, as a
// browser shows "x</b> , y" (also into an empty out: a piece joined to the text before it later). With
// collapse, each run of white space in text becomes one blank (an ideographic space stays as
// written), and white space at the start of text is dropped when out is empty or ends with white
// space. With markup, out is HTML: the seam
// is looked at before the tags that end out ("x <a>" takes no blank before "y"); with noBreakSeam
// as well, a no-break space reference that ends out is the blank at the seam ("a&nbsp;<b>" takes
// none before "b").
void AppendJoinedText(CString& out, std::wstring_view text, bool blankBefore, bool collapse,
                      bool markup = false, bool noBreakSeam = false);
// The length of the no-break space reference ("&nbsp;", "&#160;", "&#xa0;", any case) that ends
// text; 0 when none does.
size_t NoBreakReferenceBefore(std::wstring_view text);
// Whether AppendJoinedText puts a blank between out and text.
bool JoinsWithBlank(const CString& out, std::wstring_view text, bool blankBefore, bool markup = false,
                    bool noBreakSeam = false);
// True for closing punctuation (",", ".", ")", "…", "。", "，" ...): a record's key
// joins no blank before it.
bool IsClosingPunctuation(wchar_t c);
