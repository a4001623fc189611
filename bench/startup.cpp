// Start-up of the main window: process start to the main frame's first paint after its start-up
// message (0x1401) on the shipped configuration, against a minimal wx program that opens an empty
// wxAuiMDIParentFrame with a menu bar (bench_startup_floor, the floor). Both run on the display of
// DISPLAY (an Xvfb), the sides taking turns; each side's median counts.
//
//   bench_startup [rounds]     (default 5)
//
// Ours runs OrvoSpider in a fresh application folder each round (links to the built program, its
// modules, res/ and config/; the configuration database is made by the seeder), with
// ORVO_BENCH_EXIT_ON_FIRST_PAINT=1: after the start-up message the frame paints itself at once,
// prints "first-paint" and closes; the floor does the same. The time runs from the spawn to that line.
// A fresh folder is a first start, whose password of "admin" a program with a display asks in a
// dialog; so each folder is first started headless, outside the clock, as the tests start one
// (`OrvoSpider --check-config` with ORVO_ADMIN_PASSWORD), and the timed start finds its
// configuration made. A program that has not painted within kStartLimitSeconds (a dialog waiting
// for an answer, a hang) is killed and the benchmark fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kStartLimitSeconds = 60;

// Seconds from the spawn to the line "first-paint" on the child's standard output; -1 when the
// child ended without it or did not paint within kStartLimitSeconds. A child still running at the
// limit is killed.
double TimeToFirstPaint(const std::string& program, const std::vector<std::string>& extraEnv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    for (const std::string& extra : extraEnv)
        envText.push_back(extra);
    std::vector<char*> envp;
    for (std::string& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    double seconds = -1;
    std::string seen;
    char buffer[256];
    const auto deadline = start + std::chrono::seconds(kStartLimitSeconds);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd wait = {pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) {
            if (seconds < 0)
                std::fprintf(stderr,
                             "bench_startup: %s did not paint within %d s (a dialog or a hang): killed\n",
                             program.c_str(), kStartLimitSeconds);
            kill(pid, SIGKILL);
            break;
        }
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
        if (seconds < 0 && seen.find("first-paint") != std::string::npos)
            seconds = bench::Seconds(std::chrono::steady_clock::now() - start);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

// A fresh application folder: links to everything the build put beside the program, without the
// data a run leaves there.
fs::path MakeAppFolder(const fs::path& bin, const fs::path& root, int round) {
    fs::path folder = root / ("round" + std::to_string(round));
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(bin)) {
        std::string name = entry.path().filename().string();
        if (name == "applog" || name == "appdat" || name == "update" || name.ends_with(".ini") ||
            name.ends_with(".lock") || name.ends_with(".dll") || name == "config")
            continue;
        fs::create_symlink(entry.path(), folder / name);
    }
    // The configuration scripts are linked; the database the seeder makes stays in this folder.
    if (fs::exists(bin / "config" / "cfgdb")) {
        fs::create_directories(folder / "config");
        fs::create_directory_symlink(bin / "config" / "cfgdb", folder / "config" / "cfgdb");
    }
    return folder;
}

// Makes the folder's configuration database and the password of "admin" with a headless start
// (`--check-config`, no display); false when the database is not there afterwards.
bool SeedFolder(const fs::path& program, const fs::path& folder) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY ORVO_ADMIN_PASSWORD=bench-startup-1 ORVO_APP_DIR='" +
        folder.string() + "' '" + program.string() + "' --check-config >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    (void)status;  // 1 when it names dead configuration entries; the database is what counts
    return fs::exists(folder / "config" / "OrvoSpider.dll");
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bench_startup: no display: set DISPLAY (an Xvfb) first\n");
        return 1;
    }
    fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    fs::path program = bin / "OrvoSpider";
    fs::path floor = bin / "bench_startup_floor";
    fs::path root = fs::temp_directory_path() / ("orvo-bench-startup-" + std::to_string(getpid()));
    std::vector<double> ours, peer;
    bool failed = false;
    for (int r = 0; r < rounds && !failed; ++r) {
        fs::path folder = MakeAppFolder(bin, root, r);
        if (!SeedFolder(program, folder)) {
            std::fprintf(stderr, "bench_startup: the headless first start made no configuration in %s\n",
                         folder.c_str());
            failed = true;
            break;
        }
        auto runOurs = [&] {
            double s = TimeToFirstPaint(
                program.string(), {"ORVO_APP_DIR=" + folder.string(), "ORVO_BENCH_EXIT_ON_FIRST_PAINT=1",
                                   "ORVO_ADMIN_PASSWORD=bench-startup-1"});
            if (s < 0)
                failed = true;
            ours.push_back(s);
        };
        auto runFloor = [&] {
            double s = TimeToFirstPaint(floor.string(), {});
            if (s < 0)
                failed = true;
            peer.push_back(s);
        };
        if (r % 2 == 0) {
            runOurs();
            runFloor();
        } else {
            runFloor();
            runOurs();
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (failed) {
        std::fprintf(stderr, "bench_startup: a program ended without its first paint\n");
        return 1;
    }
    double oursMedian = bench::Median(ours);
    double floorMedian = bench::Median(peer);
    std::printf("ours (OrvoSpider, shipped configuration): %.3f s (median of %d)\n", oursMedian, rounds);
    std::printf("floor (empty wxAuiMDIParentFrame with a menu bar): %.3f s (median of %d)\n", floorMedian,
                rounds);
    std::printf("ratio: %.3f\n", oursMedian > 0 ? floorMedian / oursMedian : 0.0);
    return 0;
}
