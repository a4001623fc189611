// InstallDialogCentring: every dialog of the process opens centred over its parent window, or over
// the screen when it has none, as desktop dialogs do; a dialog at the default position opened at
// the screen's corner under a window manager. The place is set when the dialog is first shown, and
// again when it gets its size if it had none yet then (its corner was at the middle); a dialog
// shown again, or moved by the user or by itself afterwards, keeps its place.
// Installed once by the application's start (further calls do nothing), removed at its end.
#pragma once

void InstallDialogCentring();
void RemoveDialogCentring();
