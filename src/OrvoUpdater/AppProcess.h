// The application's processes: found by the program file they run, ended politely, started
// without a shell. Only processes of the same real user running exactly that program are
// touched, never the updater itself.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

class CAppProcess {
public:
    // The processes of this real user whose executable is program (also when the file has been
    // replaced since and the link reads "<path> (deleted)"); never this process.
    static std::vector<pid_t> FindAppProcesses(const std::filesystem::path& program);
    // SIGTERM to each, a wait (by polling) for them to go, SIGKILL after graceMs and a bounded
    // wait after that. 1 when none runs any more, else 0.
    static int EndAppProcesses(const std::filesystem::path& program, int graceMs = 10000);
    // Starts the program (a regular executable file) with no arguments in a session of its own,
    // its folder as working folder and the standard streams on /dev/null. 1 when it started.
    static int StartApp(const std::filesystem::path& program);
};
