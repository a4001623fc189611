// Fuzz target of the XML document class's edits: parse a text, then run a sequence of
// navigation and edit operations chosen by the input. After every edit the index must
// navigate exactly as a fresh parse of the edited text does, or an offset went stale.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

namespace {

// Every element in document order with its place in the text, data, attributes and the nodes before its
// first child, then the top-level nodes.
std::wstring Walk(const COXMarkup& source) {
    MarkupProbe doc(source);
    std::wstring out;
    doc.ResetPos();
    for (;;) {
        if (doc.FindElem()) {
            AppendElement(out, doc);
            out += L'\n';
            if (doc.IntoElem()) {
                while (int type = doc.FindNode()) {
                    out += std::to_wstring(type) + L':' + doc.GetTagName().str() + L'=' +
                           doc.GetData().str() + L';';
                    if (type == COXMarkup::XNT_ELEMENT)
                        break;
                }
                doc.ResetMainPos();
            }
            continue;
        }
        if (!doc.OutOfElem())
            break;
        out += L")\n";
    }
    AppendTopLevelNodes(out, doc);
    return out;
}

void CheckAgainstFreshParse(const COXMarkup& doc) {
    COXMarkup fresh(doc.GetDocFlags());
    fresh.SetDoc(doc.GetDoc());
    if (Walk(doc) != Walk(fresh))
        std::abort();
}

const wchar_t* const kNames[] = {L"a", L"b", L"x:y", L"\u00e9", L"a b", L"", L"a=b", L"1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string text = input.ConsumeRandomLengthString(400);
    // A long comment after the text, so that edits before it change a text held in pieces.
    if (input.ConsumeBool())
        text += "<!--" + std::string(5000, '.') + "-->";
    // Any document flags: only DF_IGNORE_CASE may make a difference.
    COXMarkup doc(input.ConsumeIntegral<int>());
    doc.SetDoc(CString(Utf8ToWide(text)));
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        const int op = input.ConsumeIntegralInRange(0, 22);
        const CString name = kNames[input.ConsumeIntegralInRange(0, 7)];
        const int flags = input.ConsumeIntegral<uint8_t>() & 0x1F;
        const CString value(Utf8ToWide(input.ConsumeRandomLengthString(60)));
        bool edited = true;
        switch (op) {
            case 0:
                doc.FindElem();
                edited = false;
                break;
            case 1:
                doc.FindChildElem();
                edited = false;
                break;
            case 2:
                doc.IntoElem();
                edited = false;
                break;
            case 3:
                doc.OutOfElem();
                edited = false;
                break;
            case 4:
                doc.FindNode(flags);
                edited = false;
                break;
            case 5:
                doc.AddElem(name, value, flags);
                break;
            case 6:
                doc.InsertElem(name, value, flags);
                break;
            case 7:
                doc.AddChildElem(name, value, flags);
                break;
            case 8:
                doc.InsertChildElem(name, value, flags);
                break;
            case 9:
                doc.AddSubDoc(value);
                break;
            case 10:
                doc.AddChildSubDoc(value);
                break;
            case 11:
                doc.AddNode(1 << (flags % 8), value);
                break;
            case 12:
                doc.InsertNode(1 << (flags % 8), value);
                break;
            case 13:
                doc.SetAttrib(name, value);
                break;
            case 14:
                doc.SetChildAttrib(name, value);
                break;
            case 15:
                doc.SetData(value, flags);
                break;
            case 16:
                doc.SetChildData(value, flags);
                break;
            case 17:
                doc.SetElemContent(value);
                break;
            case 18:
                doc.RemoveElem();
                break;
            case 19:
                doc.RemoveChildElem();
                break;
            case 20:
                doc.RemoveNode();
                break;
            case 21:
                doc.ResetPos();
                edited = false;
                break;
            default:
                doc.ResetMainPos();
                edited = false;
                break;
        }
        doc.GetData();
        doc.GetChildData();
        doc.GetSubDoc();
        doc.GetAttribName(0);
        if (edited)
            CheckAgainstFreshParse(doc);
    }
    return 0;
}
