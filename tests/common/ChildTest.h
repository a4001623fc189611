#pragma once
// Runs one case of this test program in a child process, for tests of several processes and kills.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace orvo_test {

// Starts this test program running the (disabled) cases that match the filter, with the
// variables added to the environment; the child's report goes to /dev/null, or is added to the
// file ORVO_CHILD_LOG names (to see why a child failed). Its pid, or -1.
inline pid_t StartChildTest(const std::string& filter, const std::vector<std::string>& variables) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env = variables;
    for (char** each = environ; *each; ++each)
        env.emplace_back(*each);
    std::vector<char*> argv, envp;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* log = std::getenv("ORVO_CHILD_LOG");
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log && *log ? log : "/dev/null",
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The child's exit status once it ends, or -1 when it ran past the deadline (then killed).
inline int WaitChildTest(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Kills the child with SIGKILL once the file appears (waiting at most a minute for it) and reaps
// it; whether the file came.
inline bool KillChildTestWhenFileAppears(pid_t pid, const std::filesystem::path& file) {
    bool appeared = false;
    for (int i = 0; i < 1200 && !appeared; ++i) {
        appeared = std::filesystem::exists(file);
        if (!appeared)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return appeared;
}

}  // namespace orvo_test
