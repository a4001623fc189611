// Runs LibreOffice headless for the tests with a private profile in a scratch folder, through an
// argument vector (no shell); a missing program fails the test, naming the package.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// The path of soffice on PATH; empty when missing.
inline std::string FindSoffice() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / "soffice";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

// Converts the file into outDir with the format ("csv:...", "txt:Text"); true when the child
// ended with 0. The wait is bounded against hangs (the child is killed after five minutes).
inline bool SofficeConvert(const std::filesystem::path& input, const std::string& format,
                           const std::filesystem::path& outDir, const std::filesystem::path& profile) {
    std::string program = FindSoffice();
    EXPECT_FALSE(program.empty()) << "soffice is missing: install libreoffice-writer-nogui and "
                                     "libreoffice-calc-nogui (scripts/install-deps)";
    if (program.empty())
        return false;
    std::vector<std::string> args{program,        "-env:UserInstallation=file://" + profile.string(),
                                  "--headless",   "--norestore",
                                  "--convert-to", format,
                                  "--outdir",     outDir.string(),
                                  input.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
