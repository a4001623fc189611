/*
 * Looks through /proc for the processes running a given program, ends them in two steps and starts
 * the program detached from its parent. The scan is the base of the ending: it picks the processes
 * to signal, and WaitUntilGone repeats it until it comes back empty or the time is up. No process
 * ids are kept between calls, so each answer reflects /proc at that moment.
 */
#include "OrvoUpdater/AppProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The real user id of the process; -1 when it cannot be read.
long RealUserOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The line lists the real, effective, saved and file-system ids in that order; strtol
        // skips the tab and stops after the first.
        if (line.rfind("Uid:", 0) == 0)
            return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return -1;
}

bool WaitUntilGone(const fs::path& program, std::chrono::milliseconds bound) {
    auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // The scan comes before the clock is looked at, so even a bound of zero gets one look.
        if (CAppProcess::FindAppProcesses(program).empty())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::vector<pid_t> CAppProcess::FindAppProcesses(const fs::path& program) {
    std::vector<pid_t> found;
    std::error_code ec;
    // The exe links in /proc hold resolved paths, so links in program are resolved too before the
    // texts are compared.
    fs::path wanted = fs::weakly_canonical(program, ec);
    if (ec)
        wanted = program;
    const std::string path = wanted.string();
    const std::string deleted = path + " (deleted)";
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are digits throughout are processes; "self" gives 0 and is passed over.
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        char link[PATH_MAX + 32];
        std::string exe = std::string("/proc/") + entry->d_name + "/exe";
        ssize_t size = readlink(exe.c_str(), link, sizeof(link) - 1);
        // The link cannot be read for kernel threads or for processes this user may not inspect;
        // they are skipped.
        if (size <= 0)
            continue;
        std::string target(link, static_cast<size_t>(size));
        if (target != path && target != deleted)
            continue;
        if (RealUserOf(entry->d_name) != static_cast<long>(getuid()))
            continue;
        found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

int CAppProcess::EndAppProcesses(const fs::path& program, int graceMs) {
    std::vector<pid_t> running = FindAppProcesses(program);
    if (running.empty())
        return 1;
    for (pid_t pid : running)
        kill(pid, SIGTERM);
    if (WaitUntilGone(program, std::chrono::milliseconds(graceMs)))
        return 1;
    // Scanned afresh, because an id from the first scan may have gone to another process during
    // the wait.
    for (pid_t pid : FindAppProcesses(program))
        kill(pid, SIGKILL);
    return WaitUntilGone(program, std::chrono::seconds(5)) ? 1 : 0;
}

int CAppProcess::StartApp(const fs::path& program) {
    struct stat info {};
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(program.c_str(), X_OK) != 0)
        return 0;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    // A blocked or ignored signal survives exec, so the child gets an empty mask and default
    // handling instead of the updater's settings.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string folder = program.parent_path().string();
    // The folder changes before the file is executed, so program has to be an absolute path; a
    // relative one would be looked up from the new folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string file = program.string();
    char* argv[] = {file.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return 0;
    // The application outlives the updater; this thread only reaps it when the updater is still
    // there, so that it never stays a zombie of a long-running updater.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 1;
}
