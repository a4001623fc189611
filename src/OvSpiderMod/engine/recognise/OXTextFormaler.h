// COXTextFormaler: writes the body that recognition found as the record's content: elements
// without content are dropped (pictures apart) and only a short list of attributes is kept.
// One thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXHtmlParser.h"

namespace SpiderKParser {

class COXTextFormaler : public COXHtmlParser {
public:
    COXTextFormaler();
    ~COXTextFormaler() override;

    using COXHtmlParser::WriteElement;
    int WriteElement(CString& out, COXParserElement* element, int html) override;

    // The parsed body as HTML: keptTags (";" list, empty keeps every tag) are written, with the
    // layout attributes; single wrapping elements are skipped; bare text starts with "<p>".
    // Empty on any error.
    CString GetFormatedText(CString keptTags);
};

}  // namespace SpiderKParser
