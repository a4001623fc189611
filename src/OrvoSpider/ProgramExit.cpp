/*
 * Turns the window loop's result into the process exit code and explains a failed start on the
 * given stream.
 */
#include "OrvoSpider/ProgramExit.h"

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoPlatform/core/Path.h"

int ProgramExitCode(int code, std::FILE* err) {
    // A cancelled logon is tested first, so even -1 becomes 0.
    if (code == 0 || COXAppBase::WasLogonCancelled())
        return 0;
    if (COXAppBase::WasSecondStartRefused())
        std::fprintf(err, "OrvoSpider: another instance runs on %s; nothing was opened or changed.\n",
                     GetAppFolder().ToUtf8().GetString());
    else
        std::fprintf(err, "OrvoSpider: start-up failed; the log is in %s/applog.\n",
                     GetAppFolder().ToUtf8().GetString());
    return code;
}
