// The length limit of a single-line text box ("LimitLength" of an edit box or a tree-list cell).
#pragma once

#include <wx/string.h>

class wxTextCtrl;

namespace CommonControl {

// Typing and pasting stop at the limit, while a value set longer than it (SQLite keeps a string
// whole) is shown, kept and read back whole. GTK's own limit is held at the larger of the limit
// and the text's length; it cuts or refuses only what it inserts, so the box also checks each
// change against the text before it and cuts a paste to the room left.
class COXTextLimit {
public:
    // limit 0 or below: no limit. Takes the box's text as the text before the next change.
    void Attach(wxTextCtrl* edit, int limit);
    int Limit() const { return m_limit; }

    // Sets the text without a text event: the old text is not cut to a smaller limit first.
    void SetText(wxTextCtrl* edit, const wxString& text);
    // After a text event: false when the change put text in and left the box longer than the
    // limit; the text and selection before it are back then.
    bool Accept(wxTextCtrl* edit);
    // A paste: false when the clipboard's text fits (the box pastes as usual); otherwise the part
    // that fits replaces the selection (nothing when there is no room) and true.
    bool Paste(wxTextCtrl* edit);

private:
    void Fit(wxTextCtrl* edit, size_t length);

    int m_limit = 0;
    wxString m_text;
};

}  // namespace CommonControl
