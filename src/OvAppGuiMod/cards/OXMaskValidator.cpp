// COXMaskValidator: typed characters checked against the edit box's mask settings.
#include "OvAppGuiMod/cards/OXMaskValidator.h"

#include "OvAppGuiMod/lists/MaskFormat.h"

#include <wx/textctrl.h>

#include <cwctype>

namespace CommonControl {

// Filters characters as they are typed into a text box. OnChar receives each character event and
// asks Accept for the character to insert. An unchanged one is left to the control, a changed one
// is written in its place, and a refused one is swallowed.
COXMaskValidator::COXMaskValidator(const Settings& settings) : m_settings(settings) {
    Bind(wxEVT_CHAR, &COXMaskValidator::OnChar, this);
}

COXMaskValidator::COXMaskValidator(const COXMaskValidator& other)
    : wxValidator(other), m_settings(other.m_settings) {
    // Event bindings are not copied with the object, and wxWidgets works with a copy of the
    // validator set on a window, so the copy binds its own handler.
    Bind(wxEVT_CHAR, &COXMaskValidator::OnChar, this);
}

wchar_t COXMaskValidator::Accept(wchar_t ch, long position) const {
    // Case is converted before the checks: with upperCase and valid characters "ABC", a typed b
    // becomes B and passes.
    if (m_settings.upperCase)
        ch = static_cast<wchar_t>(std::towupper(ch));
    else if (m_settings.lowerCase)
        ch = static_cast<wchar_t>(std::towlower(ch));
    if (!m_settings.validChars.IsEmpty() && m_settings.validChars.Find(ch) < 0)
        return 0;
    if (m_settings.lettersOnly && !std::iswalpha(ch))
        return 0;
    if (m_settings.digitsOnly && !std::iswdigit(ch))
        return 0;
    // Positions past the end of the mask are not checked against it.
    if (m_settings.maskEnabled && position >= 0 && position < m_settings.mask.GetLength() &&
        !BCGPListCtrl::CMaskFormat::CharFits(m_settings.mask[static_cast<int>(position)], ch))
        return 0;
    return ch;
}

void COXMaskValidator::OnChar(wxKeyEvent& event) {
    int key = event.GetUnicodeKey();
    auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
    // Control keys and shortcuts pass through. HasModifiers() ignores Shift, so capitals are still
    // checked.
    if (key == WXK_NONE || key < 32 || key == WXK_DELETE || !text || event.HasModifiers()) {
        event.Skip();
        return;
    }
    wchar_t accepted = Accept(static_cast<wchar_t>(key), text->GetInsertionPoint());
    if (!accepted)
        return;
    if (accepted != static_cast<wchar_t>(key)) {
        // The event is not skipped here, or the typed character would be inserted as well.
        text->WriteText(wxString(accepted));
        return;
    }
    event.Skip();
}

}  // namespace CommonControl
