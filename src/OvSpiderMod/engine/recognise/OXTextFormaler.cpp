/*
 * Turns a parsed tree into trimmed HTML: GetFormatedText sets the tag and attribute filters, picks
 * the element whose children get written, and hands each to WriteObject.
 */
#include "OvSpiderMod/engine/recognise/OXTextFormaler.h"

#include <exception>

#include "OrvoCmnDll/markup/OXParser.h"

namespace SpiderKParser {

COXTextFormaler::COXTextFormaler() = default;
COXTextFormaler::~COXTextFormaler() = default;

// An element with no children adds nothing to out; img and br are childless by nature, so they go
// on to the base writer.
int COXTextFormaler::WriteElement(CString& out, COXParserElement* element, int html) {
    if (element && element->GetType() == COXParserObject::OX_ELEMENT && element->NumObjects() == 0 &&
        !element->IsName(L"img", 0) && !element->IsName(L"br", 0))
        return 1;
    return COXHtmlParser::WriteElement(out, element, html);
}

CString COXTextFormaler::GetFormatedText(CString keptTags) {
    try {
        InitKeepHtmlTag(keptTags);
        InitKeepAttribute(
            L"src;href;align;cellspacing;cellpadding;bordercolorlight;border;width;height;color;alt;");
        COXParserElement* element = Root();
        // Only the children of the element reached are written: for div > div > two p, both div
        // tags fall away.
        while (element->NumObjects() == 1 && element->Object(0)->GetType() == COXParserObject::OX_ELEMENT)
            element = static_cast<COXParserElement*>(element->Object(0));
        CString out;
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserObject* child = element->Object(i);
            if (child->GetType() == COXParserObject::OX_ELEMENT) {
                auto* childElement = static_cast<COXParserElement*>(child);
                if (childElement->NumObjects() == 0 && !childElement->IsName(L"img", 0) &&
                    !childElement->IsName(L"br", 0))
                    continue;
            } else if (child->GetType() == COXParserObject::OX_TEXT && out.IsEmpty()) {
                // Text that follows earlier output gets no opening tag, since out is no longer
                // empty.
                out += L"<p>\r\n";
            }
            WriteObject(out, child, 1);
        }
        return out;
    } catch (const std::exception&) {
        // Anything already written to out is discarded.
        return CString();
    }
}

}  // namespace SpiderKParser
