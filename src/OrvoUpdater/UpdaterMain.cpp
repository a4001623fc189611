// OrvoRenew: the updater. Its one argument is the command text of the application.
#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/ui/UpdaterDlg.h"

int main(int argc, char** argv) {
    CUpdaterApp app(CUpdaterApp::DefaultAppFolder());
    app.SetDialogRunner(&RunUpdaterDialog);
    return app.Run(argc > 1 ? argv[1] : "");
}
