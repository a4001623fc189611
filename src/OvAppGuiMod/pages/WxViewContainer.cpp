/*
 * Messages travel downwards: RelayToView passes them from a container to its view, and the view's
 * window procedure calls RouteToHandler to reach the handler. A dealer query carries its own state
 * through the window tree, with bHandled ending the search and mapMarks recording the windows
 * already visited. Containers must have their sizer before AddMiniTool is called.
 */
#include "OvAppGuiMod/pages/WxViewContainer.h"

#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

namespace ViewContainer {

AutoCardDialog::COXBCGPMiniTool* AddMiniTool(wxWindow* container, ISysActInstContext& context,
                                             const CString& contextXml) {
    if (context.GetIntParam(L"PAM_MINITOOLBARID", 1) <= 0)
        return nullptr;
    auto* tool = new AutoCardDialog::COXBCGPMiniTool(container);
    container->GetSizer()->Add(tool, 0, wxEXPAND);
    tool->CreateMiniToolBar(contextXml);
    return tool;
}

void SetMiniToolCaption(AutoCardDialog::COXBCGPMiniTool* tool, const CString& caption) {
    if (!tool)
        return;
    // The look is copied, changed and applied whole, so everything but the caption stays as it
    // was.
    AutoCardDialog::COXMiniToolLook look = tool->Model().GetLook();
    look.caption = caption;
    tool->ApplyLook(look);
    // A longer caption is shown whole, not cut at the width of the one before.
    tool->Relayout();
}

bool RelayToView(CWnd* view, UINT message, WPARAM wParam, LPARAM lParam) {
    bool relayed = (message >= CWnd::kFirstPrivateMessage && message <= CWnd::kLastPrivateMessage) ||
                   message == CWnd::kCommandMessage;
    if (!relayed || !view)
        return false;
    SendMessage(view->GetSafeHwnd(), message, wParam, lParam);
    return true;
}

bool RouteToHandler(COXHandlerBase* handler, HWND window, UINT message, LPARAM lParam) {
    if (message == WM_ACTCONTEXTMSG) {
        if (handler)
            handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), window);
        // True even without a handler: the message counts as taken and goes no further.
        return true;
    }
    if (message == WM_DEALERQUERY) {
        if (handler)
            handler->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), window);
        return true;
    }
    return false;
}

namespace {

// Sends to a child before its own children, and checks done around each send so that nothing is
// sent after an answer. Children that are not CWnd are not sent to, but their children are still
// searched.
void SendToDescendants(wxWindow* root, UINT message, LPARAM lParam, const std::function<bool()>& done) {
    for (wxWindow* child : root->GetChildren()) {
        if (done())
            return;
        if (auto* wnd = dynamic_cast<CWnd*>(child))
            SendMessage(wnd->GetSafeHwnd(), message, 0, lParam);
        if (!done())
            SendToDescendants(child, message, lParam, done);
    }
}

}  // namespace

void AnswerDealerOrPassDown(wxWindow* root, HWND self, DEALERMSGCONTEXT* query,
                            const std::function<void()>& answer) {
    if (!query)
        return;
    CString mark = COXStringHelper::toString(static_cast<int>(reinterpret_cast<intptr_t>(self)));
    CString seen;
    // Worked out before answer runs, since answer may change both the marks and bHandled.
    bool firstVisit =
        !query->bHandled && !(query->mapMarks.Lookup(mark, seen) && COXStringHelper::ParseINT(seen) >= 1);
    answer();
    if (firstVisit && !query->bHandled && root)
        SendToDescendants(root, WM_DEALERQUERY, reinterpret_cast<LPARAM>(query),
                          [query] { return query->bHandled != 0; });
}

}  // namespace ViewContainer
