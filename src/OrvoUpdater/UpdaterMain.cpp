// OrvoRenew: the updater. Its one argument is the command text of the application.
#include "OrvoPlatform/gui/CharacterLocale.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/ui/UpdaterDlg.h"

int main(int argc, char** argv) {
    // The main program's character set (header only: nothing of the platform is linked), so
    // file names and messages are UTF-8 here and in the application it starts again.
    TakeUtf8CharacterLocale();
    CUpdaterApp app(CUpdaterApp::DefaultAppFolder());
    app.SetDialogRunner(&RunUpdaterDialog);
    return app.Run(argc > 1 ? argv[1] : "");
}
