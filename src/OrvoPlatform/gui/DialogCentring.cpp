#include "OrvoPlatform/gui/DialogCentring.h"

#include <algorithm>
#include <set>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

namespace {

// The dialog's size is known once the toolkit gave its client area more than the one pixel it
// starts with.
bool SizeKnown(const wxDialog& dialog) {
    const wxSize client = dialog.GetClientSize();
    return client.x > 1 && client.y > 1;
}

// Centres the dialog over its owner (over the screen without one), kept on the screen.
void Centre(wxDialog& dialog) {
    auto* owner = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(dialog.GetParent()));
    const bool overOwner = owner && owner->IsShown() && !owner->IsIconized();
    const int index = wxDisplay::GetFromWindow(overOwner ? static_cast<wxWindow*>(owner) : &dialog);
    const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxRect around = overOwner ? owner->GetScreenRect() : screen;
    // Not sized yet: its best size until it is.
    wxSize size = SizeKnown(dialog) ? dialog.GetSize() : dialog.GetBestSize();
    wxPoint place(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
    place.x = std::max(screen.x, std::min(place.x, screen.GetRight() + 1 - size.x));
    place.y = std::max(screen.y, std::min(place.y, screen.GetBottom() + 1 - size.y));
    dialog.Move(place);
}

class DialogCentring : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_SHOW && type != wxEVT_SIZE && type != wxEVT_DESTROY)
            return Event_Skip;
        wxObject* object = event.GetEventObject();
        if (type == wxEVT_DESTROY) {
            // Sent from the base's destructor, where the object is no dialog any more.
            m_placed.erase(object);
            m_unsized.erase(object);
            return Event_Skip;
        }
        if (type == wxEVT_SIZE) {
            // A dialog shown before the toolkit sized it (under a window manager, which tells its
            // frame's borders first) is centred again with the size it got.
            if (m_unsized.empty() || !m_unsized.count(object))
                return Event_Skip;
            auto* dialog = dynamic_cast<wxDialog*>(object);
            if (dialog && SizeKnown(*dialog)) {
                m_unsized.erase(object);
                Centre(*dialog);
            }
            return Event_Skip;
        }
        auto* dialog = dynamic_cast<wxDialog*>(object);
        if (!dialog || !static_cast<wxShowEvent&>(event).IsShown() || !m_placed.insert(object).second)
            return Event_Skip;
        Centre(*dialog);
        if (!SizeKnown(*dialog))
            m_unsized.insert(object);
        return Event_Skip;
    }

private:
    std::set<wxObject*> m_placed;   // dialogs shown once; forgotten when destroyed
    std::set<wxObject*> m_unsized;  // shown before they had their size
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
