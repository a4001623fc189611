// COvAppGuiModExp: the actions of the GUI module, by name.
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"

#include <cwchar>
#include <iterator>

namespace {

struct ActionEntry {
    const wchar_t* name;
    CString (COvAppGuiModExp::*action)(const wchar_t*);
};

const ActionEntry kActions[] = {
    {L"CallPropEditList", &COvAppGuiModExp::CallPropEditList},
    {L"CallCreateWndContainer", &COvAppGuiModExp::CallCreateWndContainer},
};

}  // namespace

COvAppGuiModExp::~COvAppGuiModExp() = default;

CString COvAppGuiModExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    if (!function)
        return CString();
    for (const ActionEntry& entry : kActions) {
        if (std::wcscmp(entry.name, function) != 0)
            continue;
        try {
            return (this->*entry.action)(paramsXml);
        } catch (...) {
            return CString();
        }
    }
    return InvokeSlot(function, paramsXml);
}

CString COvAppGuiModExp::CallPropEditList(const wchar_t*) {
    return CString();
}

CString COvAppGuiModExp::CallCreateWndContainer(const wchar_t*) {
    return CString();
}
