/*
 * Runs a dialog modally while a timer polls the cancel state and can end it early.
 */
#include "OrvoAppLib/wx/ModalCancel.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include "OrvoPlatform/gui/GuiThread.h"

int ShowModalCancellable(wxDialog& dialog, const std::atomic<int>* cancel) {
    if (GuiWaitCancelled(cancel))
        return wxID_CANCEL;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (GuiWaitCancelled(cancel) && dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    watch.Start(100);
    int answer = dialog.ShowModal();
    watch.Stop();
    // Checked again so that a cancel overrides even an OK.
    return GuiWaitCancelled(cancel) ? wxID_CANCEL : answer;
}
