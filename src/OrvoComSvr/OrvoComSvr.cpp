// The communication server: OrvoComSvr [--app-dir FOLDER]. Serves the application database to
// gathering clients over the remote-call transport until SIGTERM or SIGINT.
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoComSvr/OrvoComSvrApp.h"
#include "OrvoPlatform/core/PageMemory.h"

namespace {

constexpr auto kStopWait = std::chrono::seconds(30);

int Usage() {
    std::fprintf(stderr, "usage: OrvoComSvr [--app-dir FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app-dir") == 0 && i + 1 < argc)
            setenv("ORVO_APP_DIR", argv[++i], 1);
        else
            return Usage();
    }
    KeepMemoryForPages();
    // The signals are blocked before any thread starts, so every thread inherits the mask and
    // only the signalfd sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        std::fprintf(stderr, "OrvoComSvr: cannot block signals\n");
        return 1;
    }
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::fprintf(stderr, "OrvoComSvr: cannot watch signals\n");
        return 1;
    }

    COrvoComSvrApp app;
    CString error;
    if (!app.Start(error)) {
        std::fprintf(stderr, "OrvoComSvr: %s\n", error.ToUtf8().GetString());
        app.ExitInstance();
        return 1;
    }
    std::printf("listening on %s\n", app.Endpoints().ToUtf8().GetString());
    std::fflush(stdout);

    signalfd_siginfo info{};
    while (read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
    }
    close(signalFd);
    g_AppLogger.LogInfo(L"OrvoComSvr: signal %d, stopping", static_cast<int>(info.ssi_signo));

    // Stop accepting and wait for the running calls, at most 30 s.
    auto stopped = std::async(std::launch::async, [&app] { app.StopServer(); });
    if (stopped.wait_for(kStopWait) != std::future_status::ready) {
        std::fprintf(stderr, "OrvoComSvr: running calls did not end within 30 s\n");
        std::fflush(stderr);
        _exit(1);
    }
    app.ExitInstance();
    return 0;
}
