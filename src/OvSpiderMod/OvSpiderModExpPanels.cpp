// The panel actions: gathering panels and the site and forum item pages, made by the GUI host
// inside a host window; each answers the panel's handle in decimal.
#include "OvSpiderMod/OvSpiderModExp.h"

#include <cstdint>
#include <cwchar>
#include <string>

#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExpSupport.h"

using namespace spidermod_exp;

namespace {

// Goes through an unsigned integer as wide as a pointer, so no bits of the handle are lost: 0x1A2B
// becomes "6699". A null window gives an empty text and not "0", which matches the empty answer of
// the other refusals.
CString HandleText(HWND window) {
    return window ? CString(std::to_wstring(reinterpret_cast<std::uintptr_t>(window)).c_str()) : CString();
}

// The reverse of HandleText. An empty or non-numeric text is read as 0 and so gives a null window,
// which both callers refuse.
HWND HostWindow(ISysActInstContext& context) {
    CString text = context.GetArg(L"PAM_INPLACEWND");
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text.GetString(), nullptr, 10)));
}

}  // namespace

// The common way of the four list panels. The caller's whole parameter text is passed on to the
// host, so a panel can read settings that are not looked at here.
CString COvSpiderModExp::CreatePanel(const wchar_t* paramsXml, int kind) {
    return RunActionFrame(paramsXml, [kind, paramsXml](ISysActInstContext& context) -> CString {
        context.GetIntParam(L"PAM_SILENCE", 1);
        // Only bit 0x40 counts, whatever else is set: 0x41 goes on, 0x3F answers empty.
        if (!(context.GetIntParam(L"PAM_CREATEFLAG", 1) & 0x40))
            return CString();
        HWND host = HostWindow(context);
        IGuiHost* gui = GuiHost();
        if (!host || !gui)
            return CString();
        // The rectangle is optional. Without one the host gets a null pointer and not an empty
        // rectangle, so it can tell "not given" from "given as zero".
        const CString rectText = context.GetParam(L"PAM_INPLACERECT", 1);
        CRect rect;
        if (!rectText.IsEmpty())
            rect = COXStringHelper::ParseRect(rectText);
        return HandleText(gui->CreateSpiderPanel(kind, host, rectText.IsEmpty() ? nullptr : &rect,
                                                 paramsXml ? paramsXml : L""));
    });
}

// Unlike CreatePanel it asks for no create flag and reads no rectangle; a host window and a GUI
// are all it needs.
CString COvSpiderModExp::CreateItemPage(const wchar_t* paramsXml, int kind) {
    return RunActionFrame(paramsXml, [kind, paramsXml](ISysActInstContext& context) -> CString {
        HWND host = HostWindow(context);
        IGuiHost* gui = GuiHost();
        if (!host || !gui)
            return CString();
        return HandleText(gui->CreateSpiderPanel(kind, host, nullptr, paramsXml ? paramsXml : L""));
    });
}

CString COvSpiderModExp::CallCreateSpiderLogList(const wchar_t* paramsXml) {
    return CreatePanel(paramsXml, IGuiHost::kSpiderLogPanel);
}

CString COvSpiderModExp::CallCreateSpiderTaskList(const wchar_t* paramsXml) {
    return CreatePanel(paramsXml, IGuiHost::kSpiderTaskPanel);
}

CString COvSpiderModExp::CallCreateDownloaderLogList(const wchar_t* paramsXml) {
    return CreatePanel(paramsXml, IGuiHost::kDownloaderPanel);
}

CString COvSpiderModExp::CallCreateSelectURLList(const wchar_t* paramsXml) {
    return CreatePanel(paramsXml, IGuiHost::kSelectURLPanel);
}

CString COvSpiderModExp::CallCreateWebSiteItemPanel(const wchar_t* paramsXml) {
    return CreateItemPage(paramsXml, IGuiHost::kSiteLinkItemPanel);
}

CString COvSpiderModExp::CallCreateWebForumItemPanel(const wchar_t* paramsXml) {
    return CreateItemPage(paramsXml, IGuiHost::kForumBoardItemPanel);
}
