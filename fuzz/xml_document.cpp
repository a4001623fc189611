// Fuzz target of the XML document class: parse any text, walk every element, make one child
// edit and one removal. After each edit the index must navigate exactly as a fresh parse of
// the edited text does, or an offset went stale.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

namespace {

// Every element in document order with its name, place in the text, data and attributes.
std::wstring Walk(const COXMarkup& source) {
    MarkupProbe doc(source);
    std::wstring out;
    doc.ResetPos();
    for (;;) {
        if (doc.FindElem()) {
            AppendElement(out, doc);
            out += L'\n';
            doc.IntoElem();
            continue;
        }
        if (!doc.OutOfElem())
            break;
        out += L")\n";
    }
    // Top-level nodes other than elements are found by scanning.
    AppendTopLevelNodes(out, doc);
    return out;
}

void CheckAgainstFreshParse(const COXMarkup& doc) {
    COXMarkup fresh;
    fresh.SetDoc(doc.GetDoc());  // the whole text, zero characters included
    if (Walk(doc) != Walk(fresh))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COXMarkup doc;
    doc.SetDoc(CString(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size))));
    Walk(doc);

    doc.ResetPos();
    if (doc.FindElem()) {
        if (doc.AddChildElem(L"fz", L"v<&>"))
            CheckAgainstFreshParse(doc);
        doc.ResetChildPos();
        if (doc.FindChildElem() && doc.IntoElem() && doc.RemoveElem())
            CheckAgainstFreshParse(doc);
    }
    return 0;
}
