// Modal dialogs that close as cancelled when their wait is cancelled (the exit, a crawler stop):
// a timer checks GuiWaitCancelled every 100 ms while the dialog is shown.
#pragma once

#include <atomic>

class wxDialog;

// ShowModal of the dialog; wxID_CANCEL when the wait was cancelled before or while it showed.
int ShowModalCancellable(wxDialog& dialog, const std::atomic<int>* cancel);
