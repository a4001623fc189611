#include "OrvoCmnDll/markup/OXParserObject.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

// CompareNoCase(b) == 0 with ASCII letters compared in line: element and attribute names are
// compared this way for every node of a page.
int SameText(std::wstring_view a, const wchar_t* b, int withCase) {
    if (!b)
        return 0;
    if (withCase)
        return a == std::wstring_view(b) ? 1 : 0;
    const wchar_t* text = a.data();
    const size_t length = a.size();
    for (size_t i = 0; i < length; ++i) {
        const wchar_t x = text[i], y = b[i];
        if (y == 0)
            return 0;
        if (x == y)
            continue;
        if (static_cast<unsigned>(x) < 0x80 && static_cast<unsigned>(y) < 0x80) {
            if (AsciiLower(x) != AsciiLower(y))
                return 0;
        } else if (orvo_detail::FoldCase(x) != orvo_detail::FoldCase(y)) {
            return 0;
        }
    }
    return b[length] == 0 ? 1 : 0;
}

}  // namespace

const CString COXParserObject::s_empty;

COXParserObject::~COXParserObject() {
    EndOwnedText();
    EndOwnedAttribute();
}

void COXParserObject::OwnText() const {
    m_text.owned = NewOwned(std::wstring_view(m_text.view, m_nTextLength));
    m_nTextHeld = kOwned;
}

void COXParserObject::OwnAttributeStr() const {
    m_attribute.owned = NewOwned(std::wstring_view(m_attribute.view, m_nAttributeLength));
    m_nAttributeHeld = kOwned;
}

void COXParserObject::EmptyText() {
    EndOwnedText();
    m_text.owned = nullptr;
    m_nTextHeld = kOwned;
}

void COXParserObject::EmptyAttributeStr() {
    EndOwnedAttribute();
    m_attribute.owned = nullptr;
    m_nAttributeHeld = kOwned;
}

void COXParserObject::OwnTexts() {
    if (m_nTextHeld == kViewed)
        OwnText();
    if (m_nAttributeHeld == kViewed)
        OwnAttributeStr();
}

void COXParserObject::KeepAttributePart(std::wstring_view part) {
    if (m_nAttributeHeld == kIsText && m_nTextHeld == kViewed)
        SetAttributeView(part);
    else if (m_nAttributeHeld == kViewed)
        SetAttributeView(part);
    else
        SetAttributeStr(CString(part));
}

int COXParserObject::IsText(const wchar_t* text, int withCase) const {
    // A shared known name asked for by its own address (an end tag's name) is the same text.
    if (m_nTextHeld == kShared && text == m_text.shared->GetString())
        return 1;
    return SameText(GetTextView(), text ? text : L"", withCase);
}

COXParserElement* COXParserObject::GetParent() const {
    return m_pParent && m_pParent->GetType() == OX_ELEMENT ? m_pParent : nullptr;
}

void COXParserObject::SetParent(COXParserElement* parent) {
    m_pParent = parent;
    m_nLevel = parent ? parent->GetLevel() + 1 : 1;
}

COXAttribute::~COXAttribute() {
    if (!m_bValueViewed)
        FreeOwned(m_value.owned);
}

// The other attribute may belong to another tree: viewed texts are copied.
COXAttribute& COXAttribute::operator=(const COXAttribute& other) {
    if (this != &other) {
        m_nType = other.m_nType;
        if (other.m_nTextHeld == kShared) {
            SetSharedText(*other.m_text.shared);
        } else {
            if (m_nTextHeld != kOwned) {
                m_text.owned = nullptr;
                m_nTextHeld = kOwned;
            }
            AssignOwned(m_text, other.GetTextView());
        }
        if (m_bValueViewed) {
            m_value.owned = nullptr;
            m_bValueViewed = false;
        }
        AssignOwned(m_value, other.GetValueView());
        m_nValue = other.m_nValue;
        m_nFlags = other.m_nFlags;
    }
    return *this;
}

void COXAttribute::OwnValue() const {
    m_value.owned = NewOwned(std::wstring_view(m_value.view, m_nValueLength));
    m_bValueViewed = false;
}

void COXAttribute::AssignOwned(TextRoom& room, std::wstring_view text) {
    if (room.owned)
        room.owned->str().assign(text);
    else
        room.owned = NewOwned(text);
}

void COXAttribute::OwnTexts() {
    COXParserObject::OwnTexts();
    if (m_bValueViewed)
        OwnValue();
}

CString COXAttribute::GetStringValue() const {
    return GetAttributeType() == OX_VALUE_INT ? COXStringHelper::toString(m_nValue) : CString(GetValueView());
}

int COXAttribute::IsValue(const wchar_t* value, int withCase) const {
    return GetAttributeType() == OX_VALUE_TEXT ? SameText(GetValueView(), value, withCase) : 0;
}

COXObjectArray::~COXObjectArray() = default;

namespace {

bool IsJoinSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v' || c == 0x00A0 ||
           c == 0x3000;
}

// Whether tag ("<...>") is the start tag of an IMG element.
bool IsImageTag(std::wstring_view tag) {
    if (tag.size() < 5 || (tag[1] != L'i' && tag[1] != L'I') || (tag[2] != L'm' && tag[2] != L'M') ||
        (tag[3] != L'g' && tag[3] != L'G'))
        return false;
    const wchar_t next = tag[4];
    return next == L'>' || next == L'/' || IsJoinSpace(next);
}

}  // namespace

size_t NoBreakReferenceBefore(std::wstring_view text) {
    for (std::wstring_view name :
         {std::wstring_view(L"&nbsp;"), std::wstring_view(L"&#160;"), std::wstring_view(L"&#xa0;")})
        if (text.size() >= name.size() && EqualsAsciiLower(text.substr(text.size() - name.size()), name))
            return name.size();
    return 0;
}

bool IsClosingPunctuation(wchar_t c) {
    // Not ";", ":", "!", "?", "%" or the closing quotes, which French and other languages write
    // after a blank.
    switch (c) {
        case L',':
        case L'.':
        case L')':
        case L']':
        case L'}':
        case 0x2026:
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1B:
        case 0xFF1A:
        case 0xFF09:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x300B:
        case 0x3009:
            return true;
        default:
            return false;
    }
}

// The last character of out that is not part of a tag (markup), or of out; 0 when there is none;
// a blank for a no-break space reference that ends it (noBreakSeam).
// A picture shows where its tag stands: the ">" of an IMG counts as shown ("x <img> y" keeps
// the blank after the picture).
wchar_t LastShownChar(const std::wstring& out, bool markup, bool noBreakSeam) {
    size_t end = out.size();
    while (markup && end > 0 && out[end - 1] == L'>') {
        const size_t open = out.rfind(L'<', end - 1);
        if (open == std::wstring::npos)
            break;
        if (IsImageTag(std::wstring_view(out).substr(open, end - open)))
            return L'>';
        end = open;
    }
    // A no-break space written as a reference is the blank at the seam.
    if (noBreakSeam && end > 0 && NoBreakReferenceBefore(std::wstring_view(out).substr(0, end)) > 0)
        return L' ';
    return end > 0 ? out[end - 1] : 0;
}

bool JoinsWithBlank(const CString& out, std::wstring_view text, bool blankBefore, bool markup,
                    bool noBreakSeam) {
    if (!blankBefore || text.empty())
        return false;
    // An empty out still takes the blank: it is a piece that is joined to the text before it later.
    const std::wstring& to = out.str();
    const wchar_t last = LastShownChar(to, markup, markup && noBreakSeam);
    return (to.empty() || (last != 0 && !IsJoinSpace(last))) && !IsJoinSpace(text.front());
}

void AppendJoinedText(CString& out, std::wstring_view text, bool blankBefore, bool collapse, bool markup,
                      bool noBreakSeam) {
    if (text.empty())
        return;
    std::wstring& to = out.str();
    if (JoinsWithBlank(out, text, blankBefore, markup, noBreakSeam))
        to.push_back(L' ');
    if (!collapse) {
        to.append(text);
        return;
    }
    // Room for the whole text at once (grown geometrically as appending would), not a character
    // at a time.
    to.reserve(to.size() + text.size());
    bool blank = to.empty() || IsJoinSpace(to.back());
    for (const wchar_t c : text) {
        // An ideographic space is no HTML white space: it stands as written (a CJK text's indent).
        if (IsJoinSpace(c) && c != 0x3000) {
            if (!blank)
                to.push_back(L' ');
            blank = true;
        } else {
            to.push_back(c);
            blank = false;
        }
    }
}
