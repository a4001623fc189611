#include "OrvoPlatform/gui/DialogCentring.h"

#include <algorithm>
#include <set>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

namespace {

class DialogCentring : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_SHOW && type != wxEVT_DESTROY)
            return Event_Skip;
        if (type == wxEVT_DESTROY) {
            // Sent from the base's destructor, where the object is no dialog any more.
            m_placed.erase(event.GetEventObject());
            return Event_Skip;
        }
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (!dialog)
            return Event_Skip;
        // The first show, once the dialog has its size (under a window manager the toolkit shows a
        // window only after the manager told its frame's borders).
        if (!static_cast<wxShowEvent&>(event).IsShown() || !m_placed.insert(event.GetEventObject()).second)
            return Event_Skip;
        auto* owner = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(dialog->GetParent()));
        const bool overOwner = owner && owner->IsShown() && !owner->IsIconized();
        const int index = wxDisplay::GetFromWindow(overOwner ? static_cast<wxWindow*>(owner) : dialog);
        const wxRect screen =
            wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
        const wxRect around = overOwner ? owner->GetScreenRect() : screen;
        // Under a window manager the toolkit may not have sized the window yet: its best size then.
        wxSize size = dialog->GetSize();
        if (size.x <= 1 || size.y <= 1)
            size = dialog->GetBestSize();
        wxPoint place(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
        // Kept on the screen.
        place.x = std::max(screen.x, std::min(place.x, screen.GetRight() + 1 - size.x));
        place.y = std::max(screen.y, std::min(place.y, screen.GetBottom() + 1 - size.y));
        dialog->Move(place);
        return Event_Skip;
    }

private:
    std::set<wxObject*> m_placed;  // dialogs shown once; forgotten when destroyed
};

DialogCentring* g_centring = nullptr;

}  // namespace

void InstallDialogCentring() {
    if (g_centring)
        return;
    g_centring = new DialogCentring;
    wxEvtHandler::AddFilter(g_centring);
}

void RemoveDialogCentring() {
    if (!g_centring)
        return;
    wxEvtHandler::RemoveFilter(g_centring);
    delete g_centring;
    g_centring = nullptr;
}
