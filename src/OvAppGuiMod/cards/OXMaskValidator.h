// COXMaskValidator: the masked input of the edit box over a wxTextCtrl: valid characters, letters
// only, digits only, case conversion, a length limit and a mask with its input template.
//
// Mask characters: "D" a digit, "d" a digit or blank, "C" a letter, "c" a letter or blank, "A" a
// letter or digit, "a" a letter, digit or blank, "+" one of "+-" or blank, "*" any printable
// character. The template holds the placeholder where the user types and literals elsewhere.
#pragma once

#include <wx/validate.h>

#include "OrvoPlatform/core/String.h"

namespace CommonControl {

class COXMaskValidator : public wxValidator {
public:
    struct Settings {
        CString mask;
        CString inputTemplate;
        wchar_t placeholder = L' ';
        bool maskEnabled = false;
        CString validChars;
        bool lettersOnly = false;
        bool digitsOnly = false;
        bool upperCase = false;
        bool lowerCase = false;
    };

    explicit COXMaskValidator(const Settings& settings);
    COXMaskValidator(const COXMaskValidator& other);

    wxObject* Clone() const override { return new COXMaskValidator(*this); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

    // The character as typed at the position, after case conversion; 0 when it is refused.
    wchar_t Accept(wchar_t ch, long position) const;

private:
    void OnChar(wxKeyEvent& event);

    Settings m_settings;
};

}  // namespace CommonControl
