/*
 * Translates the spider windows and keeps each control's resource id inside its window name.
 * SetResourceId writes the tag when a control is made, and TranslateWindow later walks the window
 * tree, reads the tags and builds the language keys from them. Controls must therefore be tagged
 * before the window is translated.
 */
#include "OvSpiderMod/ui/common/SpiderUiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/engine/SpiderModServices.h"

namespace SpiderUi {

namespace {

// The tag is kept in the window's name, which wx uses for nothing else here.
const char* const kTagName = "orvo.resid";

// Descends into every child, tagged or not, so controls inside plain containers are reached. The
// label shown now serves as the default text.
void TranslateChildren(wxWindow* window, const CString& word, const CString& section) {
    for (wxWindow* child : window->GetChildren()) {
        const int id = GetResourceId(child);
        if (id > 0 && (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxAnyButton*>(child) ||
                       dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child) ||
                       dynamic_cast<wxStaticBox*>(child))) {
            CString key(FormatText(L"ID_%s_%d", word.GetString(), id).c_str());
            CString text = LookupLanguageText(key, FromWx(child->GetLabel()), section);
            child->SetLabel(ToWx(text));
        }
        TranslateChildren(child, word, section);
    }
}

}  // namespace

void SetResourceId(wxWindow* window, int id) {
    if (window)
        window->SetName(wxString::Format("%s:%d", kTagName, id));
}

int GetResourceId(wxWindow* window) {
    if (!window)
        return 0;
    wxString name = window->GetName();
    wxString prefix = wxString(kTagName) + ":";
    long id = 0;
    // "orvo.resid:1024" gives 1024; a name without the prefix or without a whole number after it
    // gives 0.
    if (!name.StartsWith(prefix) || !name.Mid(prefix.length()).ToLong(&id))
        return 0;
    return static_cast<int>(id);
}

void TranslateWindow(wxWindow* window, const wchar_t* pageWord) {
    if (!window || !pageWord)
        return;
    const CString word(pageWord);
    const CString section = L"SPIDERCLIENT_" + word;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) {
        CString key(FormatText(L"ID_%s_TITLE", word.GetString()).c_str());
        top->SetTitle(ToWx(LookupLanguageText(key, FromWx(top->GetTitle()), section)));
    }
    TranslateChildren(window, word, section);
}

CString PageText(const wchar_t* pageWord, const wchar_t* key, const wchar_t* defaultText) {
    const CString word(pageWord);
    return LookupLanguageText(CString(FormatText(L"ID_%s_%s", word.GetString(), key).c_str()), defaultText,
                              L"SPIDERCLIENT_" + word);
}

wxTextCtrl* LowerEdit(wxWindow* parent, int id) {
    auto* edit = Tagged(new wxTextCtrl(parent, wxID_ANY), id);
    // ChangeValue sends no text event, so the handler does not call itself. The insertion point is
    // put back because replacing the text moves it, and Skip lets other handlers see the event.
    edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
        event.Skip();
        const wxString lower = edit->GetValue().Lower();
        if (lower != edit->GetValue()) {
            const long at = edit->GetInsertionPoint();
            edit->ChangeValue(lower);
            edit->SetInsertionPoint(at);
        }
    });
    return edit;
}

void SetBrokenLabel(wxStaticText* label, const CString& text, int width) {
    if (!label)
        return;
    wxString lines;
    wxString line;
    for (wxUniChar c : ToWx(text)) {
        if (c == '\n') {
            lines += line + '\n';
            line.clear();
            continue;
        }
        // The test for an empty line lets a single character wider than the limit through, so each
        // line holds at least one.
        if (!line.empty() && label->GetTextExtent(line + c).GetWidth() > width) {
            // With room for 5 equal characters, "ab cd ef" overflows at the second blank: "ab" is
            // finished, "cd" is carried over, and the result is "ab" and "cd ef". A blank at
            // position 0 does not count, as it would give an empty line.
            const size_t blank = line.find_last_of(' ');
            if (blank != wxString::npos && blank > 0) {
                lines += line.substr(0, blank) + '\n';
                line = line.substr(blank + 1);
            } else {
                lines += line + '\n';
                line.clear();
            }
        }
        line += c;
    }
    label->SetLabelText(lines + line);
}

}  // namespace SpiderUi
