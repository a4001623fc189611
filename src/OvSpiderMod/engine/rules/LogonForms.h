// The forms of a page as the log-on reads them, one set of rules for the log-on and the site
// wizard's access test.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"

class COXParserElement;
class COXWhatParser;

namespace LogonForms {

// The elements of page named name (any case), in their order, held by parser.
std::vector<COXParserElement*> PageElements(COXWhatParser& parser, const CString& page, const wchar_t* name);
// The forms of page, comments dropped, and into outside (when not null) the page without them and
// its comments. A form with no end tag ends at the next form or at the end of the element it stands in.
std::vector<CString> SplitForms(const CString& page, CString* outside);

}  // namespace LogonForms
