// COXSnashHtmlParser: the snapshot of a gathered page that a record keeps beside its fields: the
// whole page written back with every href, src and background made absolute against the page's
// address, the charset of its META declarations set to "gb2312", and a banner naming the source
// address right after the start of BODY. One thread at a time.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderKParser {

class COXSnashHtmlParser : public COXHtmlParser {
public:
    COXSnashHtmlParser();
    ~COXSnashHtmlParser() override;

    // Parses the page (its META charset values rewritten first) with address as the page's
    // address; the base parser's result. The page text is copied.
    virtual int ParseSnapshot(const CString& page, const CString& address);
    // The snapshot of the parsed page.
    CString GetSnapshotHtml();

    using COXHtmlParser::WriteElement;
    int WriteElement(CString& out, COXParserElement* element, int html) override;

protected:
    // Script, style, select and text-area content is parsed like any other, and a BASE element
    // does not change the address links are made absolute against.
    int OnParsedNewStartTag(COXParserElement* element) override;
    // No tag is left out of the tree.
    int IsCanIgnoreHtmlTag(const wchar_t* name) override;
    // Every attribute with a value, in order, the address attributes made absolute; 1 when any
    // was written.
    int WriteAttributes(CString& out, COXParserElement* element) override;

private:
    CString m_strSourceURL;
    COXURL m_snapURL;
    COXObject m_absoluteAttributes;  // "href", "src", "background"
    int m_bBodySeen = 0;
};

}  // namespace SpiderKParser
