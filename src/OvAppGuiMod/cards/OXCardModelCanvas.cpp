// COXCardModel: the test-mode canvas.
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvAppGuiMod/cards/OXCardModel.h"

namespace AutoCardDialog {

namespace {

// The attributes of the current element into bag.
void ReadAttributes(const COXMarkup& xml, COXObject& bag) {
    for (int n = 0;; ++n) {
        CString name = xml.GetAttribName(n);
        if (name.IsEmpty())
            break;
        bag.SetAt(name, xml.GetAttrib(name.GetString()));
    }
}

// Finds "Dialog" under the root; false when the canvas does not parse (error empty) or lacks it.
bool EnterDialog(const CString& canvas, COXMarkup& xml, CString* error) {
    if (canvas.IsEmpty() || !xml.SetDoc(canvas) || !xml.FindElem())
        return false;
    xml.IntoElem();
    if (xml.FindElem(L"Dialog"))
        return true;
    if (error)
        *error = L"未能在XML中找到Dialog结点";
    return false;
}

}  // namespace

int COXCardModel::ReadCanvasDialog(COXObject& dialogProps, CString* error) const {
    COXMarkup xml;
    CString found;
    if (!EnterDialog(m_canvas, xml, &found)) {
        if (error)
            *error = found;
        return found.IsEmpty() ? -1 : 0;
    }
    ReadAttributes(xml, dialogProps);
    return 1;
}

BOOL COXCardModel::CreateCanvasElements() {
    COXMarkup xml;
    if (!EnterDialog(m_canvas, xml, nullptr))
        return FALSE;
    ReleaseCardElements();
    int running = 1;
    // Elements in document order; a group box's children right after it.
    auto create = [&](auto& self) -> void {
        xml.IntoElem();
        while (xml.FindElem(L"ELEMENT")) {
            COXObject properties;
            ReadAttributes(xml, properties);
            properties.SetParamValue(L"TABORDER", running);
            ++running;
            CreateCardElement(&properties);
            if (properties.GetIntValue(L"ELEMENTTYPE", 0) == 115)
                self(self);
        }
        xml.OutOfElem();
    };
    create(create);
    return TRUE;
}

}  // namespace AutoCardDialog
