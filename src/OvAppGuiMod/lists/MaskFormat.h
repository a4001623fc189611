// CMaskFormat: the in-place editor's masked input without a window (wx has no masked edit).
//
// Mask characters: "D" a digit, "d" a digit or blank, "C" a letter, "c" a letter or blank, "A" a
// letter or digit, "a" a letter, digit or blank, "+" one of "+-" or blank, "*" any printable
// character; any other mask character (a blank) marks a literal, shown from the template.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace BCGPListCtrl {

class CMaskFormat {
public:
    // The placeholder of the field setting DefaultChar: its first character, "_" when empty.
    static wchar_t PlaceholderOf(const CString& defaultChar);
    // 1 when ch may stand where the mask holds maskChar.
    static bool CharFits(wchar_t maskChar, wchar_t ch);

    // An empty mask, or a mask whose length differs from the template's, masks nothing.
    void SetMask(const CString& mask, const CString& inputTemplate, wchar_t placeholder,
                 const CString& validChars);
    bool IsMasked() const { return m_masked; }
    // 1 when position takes typed characters.
    bool IsInputPosition(int position) const;
    // 1 when ch may be typed at position (valid characters, then the mask).
    bool Accept(wchar_t ch, int position) const;
    // The template with the value's fitting characters in the input positions, in order; a
    // character that does not fit its position ends the value. Unmasked: the value.
    CString Display(const CString& value) const;
    // The characters typed in the input positions of a displayed text, placeholders dropped.
    CString Value(const CString& display) const;

private:
    bool m_masked = false;
    CString m_mask;
    CString m_template;
    wchar_t m_placeholder = L'_';
    CString m_validChars;
};

}  // namespace BCGPListCtrl
