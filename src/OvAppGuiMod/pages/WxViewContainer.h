// What the page views and their containers share: the mini tool bar a container's context asks
// for, its caption, the relay of a container's messages to its view and the hand-over of a
// view's act messages and dealer queries to its handler.
#pragma once

#include <wx/window.h>

#include <functional>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace AutoCardDialog {
class COXBCGPMiniTool;
}
class COXHandlerBase;

namespace ViewContainer {

// A mini tool bar at the top of the container's sizer, made from the context text, when the
// context's "PAM_MINITOOLBARID" is above 0; null otherwise.
AutoCardDialog::COXBCGPMiniTool* AddMiniTool(wxWindow* container, ISysActInstContext& context,
                                             const CString& contextXml);
// Shows the caption on the mini tool bar; nothing without one.
void SetMiniToolCaption(AutoCardDialog::COXBCGPMiniTool* tool, const CString& caption);
// Sends the private messages and commands of a container on to its view; true when sent.
bool RelayToView(CWnd* view, UINT message, WPARAM wParam, LPARAM lParam);
// Hands an act message (WM_ACTCONTEXTMSG) or a dealer query (WM_DEALERQUERY) to the view's
// handler, if any; false for other messages.
bool RouteToHandler(COXHandlerBase* handler, HWND window, UINT message, LPARAM lParam);
// Runs answer (the window's own search for a dealer query's target); when the window saw the
// query first (no mark of self) and answer found no target, the query goes to every window below
// root that takes messages, depth first, until one answers it.
void AnswerDealerOrPassDown(wxWindow* root, HWND self, DEALERMSGCONTEXT* query,
                            const std::function<void()>& answer);

}  // namespace ViewContainer
