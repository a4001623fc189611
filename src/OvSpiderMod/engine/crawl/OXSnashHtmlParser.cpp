/*
 * Parses a gathered page into a tree and writes that tree back as HTML, with absolute addresses
 * and a banner naming the source. ParseSnapshot has to run first: it sets the address that links
 * are resolved against and builds the tree that GetSnapshotHtml walks. Each element's content is
 * written to a text of its own before its tags, because the line breaks around the tags depend on
 * whether there is any content.
 */
#include "OvSpiderMod/engine/crawl/OXSnashHtmlParser.h"

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/Format.h"

namespace SpiderKParser {

namespace {

bool EndsLine(const CString& text) {
    const int length = text.GetLength();
    return length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n');
}

// CR LF when out is not empty and does not end a line.
void BreakLine(CString& out) {
    // "abc" gets a CR LF, while "abc\r\n" and an empty text stay as they are, so breaks asked for
    // twice do not leave blank lines.
    if (!out.IsEmpty() && !EndsLine(out))
        out += L"\r\n";
}

// The address as text and as an attribute value.
CString EscapeAddress(const CString& address) {
    std::wstring escaped;
    COXHtmlEntity::AppendEscaped(escaped, address.view());
    return CString(std::move(escaped));
}

}  // namespace

COXSnashHtmlParser::COXSnashHtmlParser() {
    // Only the presence of a name is looked up later; the value "1" is not read.
    m_absoluteAttributes.SetAt(L"href", L"1");
    m_absoluteAttributes.SetAt(L"src", L"1");
    m_absoluteAttributes.SetAt(L"background", L"1");
}

COXSnashHtmlParser::~COXSnashHtmlParser() = default;

int COXSnashHtmlParser::ParseSnapshot(const CString& page, const CString& address) {
    CString copy = COXStringEncoder::SetHtmlMetaCharset(page, L"gb2312");
    m_strSourceURL = address;
    m_snapURL.SetURL(address, CString());
    return Parse(copy.GetString(), address.GetString(), L"");
}

CString COXSnashHtmlParser::GetSnapshotHtml() {
    // Without this reset a second call on the same tree would write no banner.
    m_bBodySeen = 0;
    CString out;
    // The root stands for the page as a whole: its children are written, but no tag of its own.
    COXParserElement* root = Root();
    for (int i = 0; i < root->NumObjects(); ++i)
        WriteObject(out, root->Object(i), 1);
    return out;
}

int COXSnashHtmlParser::OnParsedNewStartTag(COXParserElement*) {
    return 1;
}

int COXSnashHtmlParser::IsCanIgnoreHtmlTag(const wchar_t*) {
    return 0;
}

int COXSnashHtmlParser::WriteAttributes(CString& out, COXParserElement* element) {
    int written = 0;
    for (int i = 0; i < element->NumAttributes(); ++i) {
        COXAttribute* attribute = element->Attribute(i);
        CString value = attribute->GetStringValue();
        // An attribute with an empty value is left out and does not count as written, which
        // matters for A and IMG in WriteElement.
        if (value.IsEmpty())
            continue;
        CString flag;
        // The address is changed in a local copy, so the tree keeps the page's own value.
        if (m_absoluteAttributes.Lookup(attribute->GetName(), flag))
            m_snapURL.GetAbsoluteURL(value);
        out += L' ';
        out += attribute->GetName();
        out += L'=';
        AppendQuoted(out, value);
        written = 1;
    }
    return written;
}

int COXSnashHtmlParser::WriteElement(CString& out, COXParserElement* element, int html) {
    // Anything but an element gives 0 and leaves out unchanged.
    if (!element || element->GetType() != COXParserObject::OX_ELEMENT)
        return 0;
    CString children;
    for (int i = 0; i < element->NumObjects(); ++i)
        WriteObject(children, element->Object(i), html);

    const CString& name = element->GetName();
    const COXHtmlTag::_tagTagDescriptor* tag = glbHtmlTagTable.GetTagDescriptor(name);
    CString start(L"<");
    start += name;
    const int withAttributes = WriteAttributes(start, element);
    start += L'>';
    // An A or IMG without attributes is written as its content alone.
    const bool tags = withAttributes || !(element->IsName(L"a", 0) || element->IsName(L"img", 0));
    const bool line = tags && COXHtmlTag::IsHtmlLineTag(tag);

    if (line)
        BreakLine(out);
    if (tags) {
        out += start;
        // For a line tag DIV whose children wrote "x", the result is the start tag, a break, "x",
        // a break and the end tag. With no content the two tags stand together and the break at
        // the end of this method follows them.
        if (line && !children.IsEmpty())
            BreakLine(out);
    }
    // The flag limits the banner to one BODY, however many the page has.
    if (tags && element->IsName(L"body", 0) && !m_bBodySeen) {
        m_bBodySeen = 1;
        // Escaped once and used twice, as the link's target and as its visible text.
        const CString source = EscapeAddress(m_strSourceURL);
        out += CString(
            FormatText(L"<div style=\"background-color:#FF9; margin:5px; color:#F00; "
                       L"font-weight:bold;font-size:12px; font-family:Verdana, Geneva, "
                       L"sans-serif;\">\r\n源文地址:<a href=\"%s\" target=\"_blank\">%s</a>\r\n</div>\r\n",
                       source, source));
    }
    out += children;
    // A tag that the table marks as empty gets no end tag.
    if (tags && !COXHtmlTag::IsEmptyTag(tag)) {
        if (line && !children.IsEmpty())
            BreakLine(out);
        out += L"</";
        out += name;
        out += L'>';
    }
    // This counts parsed children, not written text, so an A with neither attributes nor children
    // leaves just this break.
    if (element->NumObjects() == 0)
        out += L"\r\n";
    return 1;
}

}  // namespace SpiderKParser
