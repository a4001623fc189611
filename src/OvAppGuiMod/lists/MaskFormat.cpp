// CMaskFormat: mask positions, accepted characters, the displayed text and the typed value.
#include "OvAppGuiMod/lists/MaskFormat.h"

#include <cwctype>

namespace BCGPListCtrl {

namespace {

// Must list the same characters as the cases of CharFits; one missing here would be treated as a
// literal and never take input.
bool IsMaskChar(wchar_t maskChar) {
    switch (maskChar) {
        case L'D':
        case L'd':
        case L'C':
        case L'c':
        case L'A':
        case L'a':
        case L'+':
        case L'*':
            return true;
        default:
            return false;
    }
}

}  // namespace

wchar_t CMaskFormat::PlaceholderOf(const CString& defaultChar) {
    return defaultChar.IsEmpty() ? L'_' : defaultChar[0];
}

bool CMaskFormat::CharFits(wchar_t maskChar, wchar_t ch) {
    switch (maskChar) {
        case L'D':
            return std::iswdigit(ch);
        case L'd':
            return std::iswdigit(ch) || ch == L' ';
        case L'C':
            return std::iswalpha(ch);
        case L'c':
            return std::iswalpha(ch) || ch == L' ';
        case L'A':
            return std::iswalnum(ch);
        case L'a':
            return std::iswalnum(ch) || ch == L' ';
        case L'+':
            return ch == L'+' || ch == L'-' || ch == L' ';
        case L'*':
            return std::iswprint(ch);
        default:
            // Literals end up here, but Accept rules them out through IsInputPosition before it
            // asks.
            return true;
    }
}

void CMaskFormat::SetMask(const CString& mask, const CString& inputTemplate, wchar_t placeholder,
                          const CString& validChars) {
    // Equal lengths are required because Display indexes the template with mask positions.
    m_masked = !mask.IsEmpty() && mask.GetLength() == inputTemplate.GetLength();
    m_mask = m_masked ? mask : CString();
    m_template = m_masked ? inputTemplate : CString();
    m_placeholder = placeholder ? placeholder : L'_';
    // Kept even when masking is off, since Accept applies the valid characters to unmasked text
    // too.
    m_validChars = validChars;
}

bool CMaskFormat::IsInputPosition(int position) const {
    return m_masked && position >= 0 && position < m_mask.GetLength() && IsMaskChar(m_mask[position]);
}

// The position matters only with a mask; IsInputPosition checks its range before the mask is
// indexed.
bool CMaskFormat::Accept(wchar_t ch, int position) const {
    if (!m_validChars.IsEmpty() && m_validChars.Find(ch) < 0)
        return false;
    if (!m_masked)
        return true;
    return IsInputPosition(position) && CharFits(m_mask[position], ch);
}

// With mask "DD DD", template "__:__" and placeholder "_", the value "12x4" shows as "12:__": the
// literal uses up no character, and "x" ends the value, so "4" is not shown.
CString CMaskFormat::Display(const CString& value) const {
    if (!m_masked)
        return value;
    CString shown;
    int next = 0;
    for (int at = 0; at < m_mask.GetLength(); ++at) {
        if (!IsInputPosition(at)) {
            shown += m_template[at];
            continue;
        }
        if (next < value.GetLength() && Accept(value[next], at))
            shown += value[next++];
        else {
            // Jumping to the end fills all later input positions with placeholders. Otherwise mask
            // "DA" with value "x" would skip the digit and show "_x".
            next = value.GetLength();
            shown += m_placeholder;
        }
    }
    return shown;
}

// Gaps close up: under mask "DDD" the display "1_3" gives "13", which Display then shows as "13_".
// A display shorter than the mask is read as far as it goes.
CString CMaskFormat::Value(const CString& display) const {
    if (!m_masked)
        return display;
    CString value;
    for (int at = 0; at < m_mask.GetLength() && at < display.GetLength(); ++at)
        if (IsInputPosition(at) && display[at] != m_placeholder)
            value += display[at];
    return value;
}

}  // namespace BCGPListCtrl
