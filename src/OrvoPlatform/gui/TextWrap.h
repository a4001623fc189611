// Text broken into lines that fit a width.
#pragma once

#include <wx/string.h>

#include <functional>

// The text with line breaks put in so that each line fits (fits(line) is true): a line breaks after
// the last blank that fits, or between any two characters where no blank does (Chinese text, or a
// word longer than a line). Blanks at a break are dropped; the text's own line breaks are kept.
wxString WrapToWidth(const wxString& text, const std::function<bool(const wxString&)>& fits);
