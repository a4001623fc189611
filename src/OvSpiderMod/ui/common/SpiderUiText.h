// The spider windows' texts: the "Texts" convention over the module's cached language lookup,
// and the resource ids of controls kept as a tag (the original ids lie in wx's stock id range,
// so they are never used as wx window ids). GUI thread only.
#pragma once

#include "OrvoPlatform/core/String.h"

class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace SpiderUi {

// Tags the control with its resource id (the original dialog's control id).
void SetResourceId(wxWindow* window, int id);
// The tag of SetResourceId; 0 without one.
int GetResourceId(wxWindow* window);

// The control, tagged with its resource id.
template <class Control>
Control* Tagged(Control* control, int id) {
    SetResourceId(control, id);
    return control;
}

// An edit, tagged, that turns what is typed into lower case.
wxTextCtrl* LowerEdit(wxWindow* parent, int id);

// Sets the label's text as plain text (no mnemonics) broken into lines of at most the width in the
// label's font: Chinese text has no blanks to break at, so a line ends at its last blank when it
// has one, else where the next character would pass the width.
void SetBrokenLabel(wxStaticText* label, const CString& text, int width);

// Section "SPIDERCLIENT_" + page word: the caption from "ID_<word>_TITLE" and each static text,
// button, check box, radio button and box with a positive resource id from "ID_<word>_<id>", the
// shown text as default.
void TranslateWindow(wxWindow* window, const wchar_t* pageWord);

// LookupLanguageText of "ID_<word>_<key>" in section "SPIDERCLIENT_<word>".
CString PageText(const wchar_t* pageWord, const wchar_t* key, const wchar_t* defaultText);

}  // namespace SpiderUi
