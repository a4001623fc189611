// The XML form of property bags: COXObject::ToXML / FromXML and the COXStringHelper writer and
// readers behind them.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoPlatform/core/Exceptions.h"

namespace {

// The bag's document into out; false when an element could not be written.
bool WriteBag(const COXObject& bag, CString& out) {
    COXXMLParam param;
    bool written = true;
    // The callback cannot stop the walk: a failed element only clears the flag, the remaining
    // pairs are still tried, and out is left untouched at the end.
    bag.ForEach([&](const CString& key, const CString& value) {
        if (!key.IsEmpty() && !param.SetStringParam(KeyToTagName(key), value))
            written = false;
    });
    if (written)
        param.OutPutXML(out);
    return written;
}

}  // namespace

// A failed write gives the same empty text as a null or empty bag, where COXObject::ToXML raises;
// an exception thrown while writing passes through.
CString COXStringHelper::toString(const COXObject* bag) {
    CString xml;
    if (bag && bag->GetCount() > 0 && !WriteBag(*bag, xml))
        xml.Empty();
    return xml;
}

CString COXObject::ToXML() const {
    CString xml;
    if (GetCount() == 0)
        return xml;
    try {
        if (WriteBag(*this, xml))
            return xml;
    } catch (const std::exception&) {
    }
    // Reached when WriteBag returns false and when it throws a std::exception, so both failures
    // look alike to the caller.
    throw CException(L"COXRecord toXML unknown error");
}

int COXObject::FromXML(const wchar_t* xml) {
    return COXStringHelper::ParseProperty(xml, this, 0);
}

int COXStringHelper::ParseProperty(const wchar_t* xml, COXObject* bag, int quietFlag) {
    if (!xml || !*xml || !bag)
        return 0;
    COXMarkup doc;
    if (!doc.SetDoc(xml)) {
        if (!quietFlag)
            g_AppLogger.LogError(L"Parse string to property error:%s, raw string:%s", doc.GetError(), xml);
        return 0;
    }
    // Makes the root the current element, so that the loop steps through its children.
    doc.FindElem();
    while (doc.FindChildElem()) {
        CString tag = doc.GetChildTagName();
        CString value = doc.GetChildData();
        // Child data is also empty when the child holds elements instead of text; the value is
        // then sought between the child's own tags, as "<B>1</B>" in "<A><B>1</B></A>".
        if (value.IsEmpty())
            value = COXExtractValue::ExtractValueByPreSubFix(doc.GetChildSubDoc(), L"<" + tag + L">",
                                                             L"</" + tag + L">", 0, 0);
        // SetAt overwrites, so of two children that give one key the later value stays.
        bag->SetAt(TagNameToKey(tag), value);
    }
    return 1;
}

int COXStringHelper::ParseAttribute(COXMarkup& xml, COXObject& bag) {
    // An empty name is the loop's only way out. Names differing just in ASCII case share one
    // entry, and the last one read wins.
    for (int n = 0;; ++n) {
        CString name = xml.GetAttribName(n);
        if (name.IsEmpty())
            break;
        bag[name] = xml.GetAttrib(name);
    }
    return 1;
}
