// The attachments of a parsed page or value: links, pictures and scripts.
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// An address written over the values of a link's href or a picture's attributes in the
// element's own text that the parser reads as from.
struct Rewrite {
    bool picture = false;
    CString from, address;
};

// Writes address, escaped, as the value of the attribute in the tree; the element's own text
// takes it when the walk ends, in every such value read as from (in a picture in any of its
// values so read: the tree's src is the shown source, a lazy one's data-src).
void WriteAddress(COXExtractContext* context, std::vector<Rewrite>& rewrites, COXAttribute* attribute,
                  bool picture, const CString& from, const CString& address) {
    const CString written = COXMarkup::EscapeText(address.GetString(), COXMarkup::AF_ESCAPE_QUOTES);
    if (written.CompareNoCase(from) != 0 && context->m_pHtml)
        rewrites.push_back({picture, from, address});
    attribute->SetValue(written);
}

// The element's own text with the addresses written, in one reading of it.
void WriteAddresses(COXExtractContext* context, const std::vector<Rewrite>& rewrites) {
    if (rewrites.empty() || !context->m_pHtml)
        return;
    static constexpr COXParser::AttributeAsked kAsked[] = {{L"a", L"href"}, {L"img", L""}};
    COXParser::ReplaceAttributeValues(
        *context->m_pHtml, kAsked,
        [&](std::wstring_view tag, std::wstring_view, std::wstring_view value, CString& to) {
            const bool picture = tag == L"img";
            // The first read as from, as when each was written in turn.
            for (const Rewrite& rewrite : rewrites) {
                if (rewrite.picture == picture && value == rewrite.from.view()) {
                    to = rewrite.address;
                    return true;
                }
            }
            return false;
        });
}

int IntAttribute(COXParserElement* element, const wchar_t* name) {
    const CString value = element->AttributeValue(name);
    return value.IsEmpty() ? 400 : COXStringHelper::ParseINT(value);
}

// Whether the element's content holds text that is not white space.
bool HoldsText(const COXParserElement* element) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT) {
            for (const wchar_t c : node->GetTextView())
                if (!SpiderKParser::TextChars::IsUSpace(c))
                    return true;
        } else if (node->GetType() == COXParserObject::OX_ELEMENT &&
                   HoldsText(static_cast<const COXParserElement*>(node))) {
            return true;
        }
    }
    return false;
}

void MakeComment(COXParserElement* element) {
    element->ClearAttributes();
    element->SetType(COXParserObject::OX_COMMENT);
}

// The address an attribute names: its value with the character references read ("&amp;" between
// query parameters is "&"), made valid and absolute.
CString AttributeAddress(COXHtmlParser* parser, const CString& value) {
    CString address = COXMarkup::UnescapeText(value.GetString(), value.GetLength());
    address.Trim();
    if (!address.IsEmpty())
        parser->GetValidURL(address);
    return address;
}

// The new attachment when the list does not hold the address and the site gathers it (a picture:
// also one a script serves).
ISpiderAttachment* AddIfGathered(IOXSpiderSite* site, CSysAttachmentArray* list, const CString& address,
                                 bool picture = false) {
    if (list->HasAttachment(address) || !(picture ? COvSpiderHelper::IsRecordPictureNeedGather(site, address)
                                                  : COvSpiderHelper::IsRecordAttNeedGather(site, address)))
        return nullptr;
    return list->AddAttachment(address);
}

void Walk(IOXSpiderSite* site, COXExtractContext* context, CSysAttachmentArray* list, int innerField,
          int pictureLayout, std::vector<Rewrite>& rewrites) {
    COXParserElement* element = context->m_pRootElement;
    if (!element || element->GetType() != COXParserObject::OX_ELEMENT)
        return;
    COXHtmlParser* parser = context->m_pHtmlParser;
    if (element->IsName(L"a", 0)) {
        COXAttribute* href = element->FindAttribute(L"href");
        const CString link = href ? href->GetStringValue() : CString();
        if (!link.IsEmpty() && link != L"#") {
            const CString address = AttributeAddress(parser, link);
            // A file the record lists already (another link, field or the recognised body) is
            // named by its attachment's address as well.
            bool gathered = list->HasAttachment(address);
            if (!gathered && COvSpiderHelper::IsRecordAttNeedGather(site, address)) {
                gathered = true;
                if (ISpiderAttachment* attachment = list->AddAttachment(address)) {
                    attachment->SetSavePath(address);
                    attachment->SetAttName(element->GetElementValue());
                    attachment->SetInnerField(innerField);
                    attachment->SetAttType(
                        COvSpiderHelper::IsPictureFile(COvSpiderHelper::GetPathFileExt(address)) ? 1 : 0);
                }
            }
            if (gathered)
                WriteAddress(context, rewrites, href, false, link, address);
        }
    } else if (element->IsName(L"img", 0)) {
        bool taken = false;
        if (COXAttribute* srcAttribute = element->FindAttribute(L"src")) {
            bool skip = pictureLayout &&
                        (IntAttribute(element, L"width") < 150 || IntAttribute(element, L"height") < 150);
            CString src = srcAttribute->GetStringValue();
            src.Trim();
            const CString address = AttributeAddress(parser, src);
            // A JSON object no address was read from is no picture.
            skip = skip || src.IsEmpty() || src[0] == L'{' || src[0] == L'[' ||
                   (pictureLayout && COvSpiderHelper::GetPathFileExt(address).CompareNoCase(L"gif") == 0);
            if (!skip) {
                const CString asWritten = srcAttribute->GetStringValue();
                bool gathered = list->HasAttachment(address);
                if (ISpiderAttachment* attachment =
                        gathered ? nullptr : AddIfGathered(site, list, address, true)) {
                    gathered = true;
                    attachment->SetSavePath(address);
                    attachment->SetAttName(element->AttributeValue(L"alt"));
                    attachment->SetInnerField(innerField);
                    attachment->SetAttType(1);
                }
                if (gathered) {
                    if (pictureLayout) {
                        COXParserElement* parent = element->GetParent();
                        COXParserElement* container = parent;
                        if (parent && parent->IsName(L"a", 0))
                            container = parent->GetParent();
                        if (!container || container == parser->Root())
                            container = parent;
                        // A paragraph with text beside the picture keeps its own alignment.
                        if (container && !HoldsText(container))
                            SpiderKParser::CenterElement(container);
                    }
                    WriteAddress(context, rewrites, srcAttribute, true, asWritten, address);
                    taken = true;
                }
            }
        }
        if (!taken)
            MakeComment(element);
    } else if (element->IsName(L"script", 0)) {
        bool taken = false;
        if (COXAttribute* srcAttribute = element->FindAttribute(L"src")) {
            const CString address = AttributeAddress(parser, srcAttribute->GetStringValue());
            if (ISpiderAttachment* attachment = AddIfGathered(site, list, address)) {
                attachment->SetSavePath(address);
                attachment->SetAttName(L"");
                attachment->SetInnerField(innerField);
                attachment->SetAttType(1);
                srcAttribute->SetValue(COXMarkup::EscapeText(address.GetString()));
                taken = true;
            }
        }
        if (!taken)
            MakeComment(element);
    }
    if (element->GetType() != COXParserObject::OX_ELEMENT)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* child = element->Object(i);
        if (child->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        context->m_pRootElement = static_cast<COXParserElement*>(child);
        Walk(site, context, list, innerField, pictureLayout, rewrites);
    }
}

}  // namespace

void COvSpiderHelper::DoExtractFieldHtmlAtt(IOXSpiderSite* site, COXExtractContext* context,
                                            CSysAttachmentArray* list, int innerField, int pictureLayout) {
    if (!site || !context || !context->m_pHtmlParser || !context->m_pRootElement || !list ||
        context->m_pRootElement->GetType() != COXParserObject::OX_ELEMENT)
        return;
    try {
        std::vector<Rewrite> rewrites;
        Walk(site, context, list, innerField, pictureLayout, rewrites);
        WriteAddresses(context, rewrites);
    } catch (...) {
        g_AppLogger.LogError(
            L"Some unknown error happen in function COvSpiderHelper::DoExtractFieldHtmlAtt.");
    }
}
