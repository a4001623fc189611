// The program without windows: start-up, then exit.
#include <cstdio>

#include "OrvoPlatform/core/Path.h"
#include "OrvoSpider/OrvoSpiderApp.h"

namespace {

COrvoSpiderApp theApp;

}  // namespace

int main() {
    int started = theApp.InitInstance();
    // ExitInstance runs after a failed start too; the start's result is kept in a variable so that
    // the exit code can follow it.
    theApp.ExitInstance();
    if (!started) {
        std::fprintf(stderr, "OrvoSpider: start-up failed; the log is in %s/applog.\n",
                     GetAppFolder().ToUtf8().GetString());
        return 1;
    }
    return 0;
}
