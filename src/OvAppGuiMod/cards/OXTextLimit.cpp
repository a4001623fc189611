// COXTextLimit: the length limit of a single-line text box over GTK's maximum length.
#include "OvAppGuiMod/cards/OXTextLimit.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace CommonControl {

void COXTextLimit::Attach(wxTextCtrl* edit, int limit) {
    m_limit = edit && !edit->IsMultiLine() ? std::max(limit, 0) : 0;
    m_text = edit ? edit->GetValue() : wxString();
    if (m_limit > 0)
        Fit(edit, m_text.length());
}

// GTK cuts the text when its maximum falls below the length, and refuses an insert past it.
void COXTextLimit::Fit(wxTextCtrl* edit, size_t length) {
    edit->SetMaxLength(std::max(static_cast<unsigned long>(m_limit), static_cast<unsigned long>(length)));
}

void COXTextLimit::SetText(wxTextCtrl* edit, const wxString& text) {
    if (!edit)
        return;
    m_text = text;
    if (m_limit <= 0) {
        edit->ChangeValue(text);
        return;
    }
    // No maximum while the text changes: a smaller one would cut the old text with a text event.
    edit->SetMaxLength(0);
    edit->ChangeValue(text);
    Fit(edit, text.length());
}

bool COXTextLimit::Accept(wxTextCtrl* edit) {
    if (!edit || m_limit <= 0)
        return true;
    const wxString now = edit->GetValue();
    if (now.length() > static_cast<size_t>(m_limit)) {
        // What the change put in lies between the part it kept at the front and the part at the end.
        size_t front = 0;
        const size_t shorter = std::min(now.length(), m_text.length());
        while (front < shorter && now[front] == m_text[front])
            ++front;
        size_t back = 0;
        while (back < shorter - front && now[now.length() - 1 - back] == m_text[m_text.length() - 1 - back])
            ++back;
        if (now.length() - front - back > 0) {
            const wxString before = m_text;
            SetText(edit, before);
            edit->SetSelection(static_cast<long>(front), static_cast<long>(before.length() - back));
            return false;
        }
    }
    m_text = now;
    Fit(edit, now.length());
    return true;
}

bool COXTextLimit::Paste(wxTextCtrl* edit) {
    if (!edit || m_limit <= 0 || !edit->IsEditable())
        return false;
    wxTextDataObject data;
    {
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
            return false;
    }
    wxString pasted = data.GetText();
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    const wxString text = edit->GetValue();
    const size_t kept = text.length() - static_cast<size_t>(to - from);
    const size_t room = kept < static_cast<size_t>(m_limit) ? m_limit - kept : 0;
    if (pasted.length() <= room)
        return false;
    if (room == 0)
        return true;
    pasted.Truncate(room);
    const wxString result = text.Left(static_cast<size_t>(from)) + pasted + text.Mid(static_cast<size_t>(to));
    edit->SetMaxLength(0);
    edit->SetValue(result);
    Fit(edit, result.length());
    edit->SetInsertionPoint(from + static_cast<long>(pasted.length()));
    return true;
}

}  // namespace CommonControl
