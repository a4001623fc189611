// COvAppGuiModExp: the GUI module's service object, registered under "GUID_OVAPPGUIMODULE". Its
// actions make card windows in place ("PAM_INPLACEWND" names the host window by its handle) and
// answer the made window's handle as decimal text; names it does not serve answer empty text.
//
// Thread safety: GUI thread only.
#pragma once

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

class COvAppGuiModExp : public CObject, public IGuiClientObject {
public:
    COvAppGuiModExp() = default;
    ~COvAppGuiModExp() override;
    COvAppGuiModExp(const COvAppGuiModExp&) = delete;
    COvAppGuiModExp& operator=(const COvAppGuiModExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;

    // A property list in place: its window handle as decimal text, "" when the context does not
    // parse or names no host window.
    virtual CString CallPropEditList(const wchar_t* paramsXml);
    // A window container in place (bit 0x40 of "PAM_CREATEFLAG"): its window handle as decimal
    // text, "" otherwise and when the container could not be made.
    virtual CString CallCreateWndContainer(const wchar_t* paramsXml);
};
