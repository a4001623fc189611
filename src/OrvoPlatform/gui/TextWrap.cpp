/*
 * Builds each line greedily, asking fits about the line with the next character added before
 * accepting it.
 */
#include "OrvoPlatform/gui/TextWrap.h"

wxString WrapToWidth(const wxString& text, const std::function<bool(const wxString&)>& fits) {
    wxString wrapped, line;
    for (const wxUniChar ch : text) {
        if (ch == '\n') {
            wrapped += line + '\n';
            line.clear();
            continue;
        }
        // An empty line takes its character unasked, so a width too small for even one character
        // still makes progress.
        if (line.empty() || fits(line + ch)) {
            line += ch;
            continue;
        }
        const size_t blank = line.find_last_of(' ');
        if (ch == ' ') {
            wrapped += line + '\n';
            line.clear();
        } else if (blank != wxString::npos && blank > 0) {
            wxString head = line.substr(0, blank);
            head.Trim();
            wrapped += head + '\n';
            // With "ab cd" full and 'e' next, "ab" is written out and the new line starts as
            // "cde".
            line = line.substr(blank + 1) + ch;
        } else {
            wrapped += line + '\n';
            line = ch;
        }
    }
    return wrapped + line;
}
