// The configuration check as a command of the program.
#include "OrvoSpider/ConfigCheckCommand.h"

#include <vector>

#include "OrvoAppLib/OXConfigCheck.h"
#include "OrvoSpider/OrvoSpiderApp.h"

int RunConfigCheck(COrvoSpiderApp& app, std::FILE* out, std::FILE* err) {
    std::vector<COXConfigFault> faults;
    CString error;
    // A check that cannot run gives 2 and prints no fault lines, so callers can tell it from a
    // configuration with faults.
    if (!COXConfigCheck(&app).Run(faults, &error)) {
        std::fprintf(err, "OrvoSpider: %s\n", error.ToUtf8().GetString());
        return 2;
    }
    for (const COXConfigFault& fault : faults)
        std::fprintf(out, "%s\n", fault.Line().ToUtf8().GetString());
    // Writes the lines out before the application is ended by the caller.
    std::fflush(out);
    return faults.empty() ? 0 : 1;
}

int CheckConfigCommand(std::FILE* out, std::FILE* err) {
    COrvoSpiderApp app;
    // Stays 2 unless RunConfigCheck replaces it, so both start-up failures give 2.
    int code = 2;
    if (app.InitInstance()) {
        code = RunConfigCheck(app, out, err);
    } else if (COXAppBase::WasSecondStartRefused()) {
        // Nothing was started, so there is nothing to end.
        std::fprintf(err, "OrvoSpider: another instance runs on %s; nothing was opened or changed.\n",
                     app.GetAppFilePath().ToUtf8().GetString());
        return code;
    } else {
        std::fprintf(err, "OrvoSpider: start-up failed; the log is in %s/applog.\n",
                     app.GetAppFilePath().ToUtf8().GetString());
    }
    // Reached after a failed InitInstance too, so that whatever was started before the failure is
    // ended; only the refused second start returns earlier.
    app.ExitInstance();
    return code;
}
