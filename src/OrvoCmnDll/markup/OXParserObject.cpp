#include "OrvoCmnDll/markup/OXParserObject.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

// CompareNoCase(b) == 0 with ASCII letters compared in line: element and attribute names are
// compared this way for every node of a page.
int SameText(const CString& a, const wchar_t* b, int withCase) {
    if (!b)
        return 0;
    if (withCase)
        return a.Compare(b) == 0 ? 1 : 0;
    const wchar_t* text = a.GetString();
    const int length = a.GetLength();
    for (int i = 0; i < length; ++i) {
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

COXParserObject::~COXParserObject() = default;

int COXParserObject::IsText(const wchar_t* text, int withCase) const {
    return SameText(m_strText, text ? text : L"", withCase);
}

COXParserElement* COXParserObject::GetParent() const {
    return m_pParent && m_pParent->GetType() == OX_ELEMENT ? m_pParent : nullptr;
}

void COXParserObject::SetParent(COXParserElement* parent) {
    m_pParent = parent;
    m_nLevel = parent ? parent->GetLevel() + 1 : 1;
}

COXAttribute::~COXAttribute() = default;

COXAttribute& COXAttribute::operator=(const COXAttribute& other) {
    if (this != &other) {
        m_nType = other.m_nType;
        m_strText = other.m_strText;
        m_strValue = other.m_strValue;
        m_nValue = other.m_nValue;
        m_nFlags = other.m_nFlags;
    }
    return *this;
}

CString COXAttribute::GetStringValue() const {
    return GetAttributeType() == OX_VALUE_INT ? COXStringHelper::toString(m_nValue) : m_strValue;
}

int COXAttribute::IsValue(const wchar_t* value, int withCase) const {
    return GetAttributeType() == OX_VALUE_TEXT ? SameText(m_strValue, value, withCase) : 0;
}

COXObjectArray::~COXObjectArray() = default;
