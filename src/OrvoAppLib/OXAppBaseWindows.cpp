// COXAppBase: popup menus and look styles, drawn by the GUI host.
#include <exception>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvComClient/metadata/IComClientObject.h"

namespace {

// Both menu overloads post the user's choice under this message, with the chosen id as the first
// message argument and 0 as the second.
constexpr UINT kCommandMessage = 0x0111;
constexpr int kLastLookStyle = 12;

}  // namespace

// Builds the menu from the metadata nodes of menuId and lets the GUI host track it. The chosen
// command is not run here but posted to owner. With no metadata or no nodes, nothing is shown.
void COXAppBase::ShowXPopupMenu(int menuId, MENUCONTEXT& context, CPoint point, HWND owner) {
    try {
        IComClientObject* metadata = GetClientObject();
        CArray<ISysMenuNode*>* nodes = metadata ? metadata->GetSysMenu(menuId) : nullptr;
        if (!nodes || nodes->IsEmpty())
            return;
        COXMenuItem menu;
        COXMenuBuilder::CreatePopupMenuNode(menu, context, *nodes, COXMenuBuilder::kPopupMenu);
        // Nodes can exist and still yield no item for this context, so the built tree is checked
        // as well.
        if (menu.children.IsEmpty())
            return;
        UINT chosen = GetGuiHost()->TrackPopupMenu(menu, point, owner);
        // An id of 0 stands for no choice, so nothing is posted.
        if (chosen)
            PostMessage(owner, kCommandMessage, chosen, 0);
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"ShowXPopupMenu failed: %s", CString::FromUtf8(error.what()));
    }
}

void COXAppBase::ShowXPopupMenu(HMENU menu, CPoint point, HWND owner) {
    if (!menu)
        return;
    UINT chosen = GetGuiHost()->TrackMenuHandle(menu, point, owner);
    if (chosen)
        PostMessage(owner, kCommandMessage, chosen, 0);
}

void COXAppBase::ChangeAppLookStyle(int style) {
    // The exchange stores the new style and yields the old one in a single step, so of two
    // simultaneous calls with the same new style only one saves and applies it.
    if (m_nLookStyle.exchange(style) == style)
        return;
    // The number is saved as given and only the drawing is bounded: 20 is stored as "20" but drawn
    // as style 0.
    SetAppUserParam(L"APPSKINSTYLE", CString(FormatText(L"%d", style)).GetString());
    // Styles outside the thirteen are drawn as the first.
    GetGuiHost()->ApplyLookStyle(style >= 0 && style <= kLastLookStyle ? style : 0);
}

int COXAppBase::InitBCGPWorkSpaceParam() {
    int style = COXStringHelper::ParseINT(GetAppUserParam(L"APPSKINSTYLE", L"-1").GetString());
    // A negative number, the default "-1" included, means the user has no style yet. The system's
    // style is then copied to the user's parameters, and from there on the user's own value
    // decides.
    if (style < 0) {
        style = COXStringHelper::ParseINT(GetAppSysParam(L"APPSKINSTYLE", L"0").GetString());
        SetAppUserParam(L"APPSKINSTYLE", CString(FormatText(L"%d", style)).GetString());
    }
    ChangeAppLookStyle(style);
    return 1;
}
