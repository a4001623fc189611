// The updater tests' world: a temporary application folder, its files, a run of OrvoRenew as a
// child process and a loopback HTTPS server of update files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoNetLib/TestCertificate.h"
#include "common/ScratchFolder.h"

namespace updater_test {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

inline mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Waits (polling, bounded against hangs) until done answers true; its last answer.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::seconds bound = std::chrono::seconds(60)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline fs::path ModuleDir() {
    const char* dir = std::getenv("ORVO_MODULE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// Spawns the program with the arguments and the variables added to the environment; its pid.
inline pid_t Spawn(const fs::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& variables, const fs::path& folder = fs::path()) {
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env = variables;
    for (char** each = environ; *each; ++each) {
        std::string var = *each;
        bool replaced = false;
        for (const std::string& mine : variables)
            replaced = replaced || var.compare(0, var.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(var);
    }
    std::vector<char*> argv, envp;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit code of the child, reaped; -1 when it was killed or ran past the bound (then killed).
inline int Reap(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(60)) {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + bound;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A temporary application folder with the helpers the tests write it with.
class AppFolder {
public:
    explicit AppFolder(const fs::path& base = fs::temp_directory_path()) : m_scratch(base) {}
    const fs::path& path() const { return m_scratch.path(); }
    fs::path operator/(const std::string& relative) const { return path() / relative; }
    fs::path Update() const { return path() / "update"; }

    // "OrvoSpider": a script that appends "started" to started.txt when it runs.
    void WriteScriptApp(const std::string& name = "OrvoSpider") const {
        Write(path() / name, "#!/bin/sh\necho started >> started.txt\n", 0755);
    }
    // A copy of the fake application (a real program that waits) under name.
    void CopyFakeApp(const std::string& name = "OrvoSpider") const {
        fs::copy_file(ModuleDir() / "UpdaterFakeApp", path() / name, fs::copy_options::overwrite_existing);
        chmod((path() / name).c_str(), 0755);
    }
    // Lines appended to started.txt, waiting (bounded) for at least count.
    int Started(int count = 0) const {
        auto lines = [&] {
            std::string text = Read(path() / "started.txt");
            return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        };
        if (count > 0)
            WaitFor([&] { return lines() >= count; });
        return lines();
    }
    // A downloaded copy and its line in a list.
    void PutCopy(const std::string& name, const std::string& dest, const std::string& bytes) const {
        Write(dest.empty() ? Update() / name : Update() / dest / name, bytes);
    }
    // Runs OrvoRenew on this folder with the command text; its exit code.
    int RunRenew(const std::string& commandText, const std::vector<std::string>& variables = {}) const {
        std::vector<std::string> env = variables;
        env.push_back("ORVO_APP_DIR=" + path().string());
        std::vector<std::string> args;
        if (!commandText.empty())
            args.push_back(commandText);
        pid_t pid = Spawn(ModuleDir() / "OrvoRenew", args, env);
        return pid < 0 ? -2 : Reap(pid);
    }

private:
    ScratchFolder m_scratch;
};

// A base folder for the kill tests: memory (/dev/shm) when there is one. A killed process leaves
// the page cache whole, so flushing to a disk would only add time.
inline fs::path KillTestBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                             : fs::temp_directory_path();
}

// Every file under the folder with its length and a hash of its bytes, outside "update" and "backup" and
// without the fake application's marker.
inline std::map<std::string, std::string> TreeOutsideUpdate(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), root).string();
        if (relative == "update" || relative == "backup") {
            it.disable_recursion_pending();
            continue;
        }
        if (relative == "started.txt")
            continue;
        if (it->is_directory()) {
            tree[relative + "/"] = "";
        } else {
            std::string bytes = Read(it->path());
            tree[relative] =
                std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return tree;
}

// The loopback HTTPS server of update files (127.0.0.1, the test's own certificate). Handlers
// named after what they play:
//   /files/<path>      the bytes put there
//   /status/<code>     that status
//   /to-http/<path>    302 to the same file over http://
//   /short/<path>      announces the file's length, sends half of it and closes
//   /slow/<path>       the file in blocks of 1 KB with a pause after each, until the server goes
//   /stall/<path>      half the file, then nothing until the server goes
// Every request's path and headers are kept.
class UpdateFileServer {
public:
    explicit UpdateFileServer(const TestCertificate& certificate)
        : m_server(certificate.certPath.c_str(), certificate.keyPath.c_str()) {
        m_server.Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            Keep(request);
            std::string bytes;
            if (!Find(request.matches[1], bytes)) {
                response.status = 404;
                return;
            }
            response.set_content(bytes, "application/octet-stream");
        });
        m_server.Get(R"(/status/(\d+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         Keep(request);
                         response.status = std::stoi(request.matches[1]);
                         response.set_content("status", "text/plain");
                     });
        m_server.Get(R"(/to-http/(.+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         Keep(request);
                         response.set_redirect("http://127.0.0.1:" + std::to_string(m_port) + "/files/" +
                                               std::string(request.matches[1]));
                     });
        m_server.Get(R"(/short/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            Keep(request);
            auto bytes = std::make_shared<std::string>();
            Find(request.matches[1], *bytes);
            response.set_content_provider(bytes->size(), "application/octet-stream",
                                          [bytes](size_t, size_t, httplib::DataSink& sink) {
                                              sink.write(bytes->data(), bytes->size() / 2);
                                              return false;
                                          });
        });
        m_server.Get(R"(/slow/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            Keep(request);
            auto bytes = std::make_shared<std::string>();
            Find(request.matches[1], *bytes);
            response.set_content_provider(bytes->size(), "application/octet-stream",
                                          [this, bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                              size_t block = std::min<size_t>(1024, bytes->size() - offset);
                                              sink.write(bytes->data() + offset, block);
                                              ++m_slowBlocks;
                                              std::unique_lock<std::mutex> guard(m_lock);
                                              m_closing.wait_for(guard, std::chrono::milliseconds(50),
                                                                 [this] { return m_stopping; });
                                              return !m_stopping;
                                          });
        });
        m_server.Get(R"(/stall/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            Keep(request);
            auto bytes = std::make_shared<std::string>();
            Find(request.matches[1], *bytes);
            response.set_content_provider(bytes->size(), "application/octet-stream",
                                          [this, bytes](size_t, size_t, httplib::DataSink& sink) {
                                              sink.write(bytes->data(), bytes->size() / 2);
                                              std::unique_lock<std::mutex> guard(m_lock);
                                              m_closing.wait_for(guard, std::chrono::seconds(60),
                                                                 [this] { return m_stopping; });
                                              return false;
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UpdateFileServer() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_closing.notify_all();
        }
        m_server.stop();
        m_thread.join();
    }

    void Put(const std::string& path, const std::string& bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_files[path] = bytes;
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Hits(const std::string& path) const {
        std::lock_guard<std::mutex> guard(m_lock);
        int hits = 0;
        for (const auto& seen : m_seen)
            hits += seen.first == path;
        return hits;
    }
    // The headers of the last request to path.
    httplib::Headers LastHeaders(const std::string& path) const {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it) {
            if (it->first == path)
                return it->second;
        }
        return {};
    }
    int SlowBlocks() const { return m_slowBlocks; }

private:
    void Keep(const httplib::Request& request) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.emplace_back(request.path, request.headers);
    }
    bool Find(const std::string& path, std::string& bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_files.find(path);
        if (found == m_files.end())
            return false;
        bytes = found->second;
        return true;
    }

    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_closing;
    bool m_stopping = false;
    std::map<std::string, std::string> m_files;
    std::vector<std::pair<std::string, httplib::Headers>> m_seen;
    std::atomic<int> m_slowBlocks{0};
};

// A certificate for 127.0.0.1 in a folder of its own, trusted through ORVO_UPDATE_CAFILE while
// the object lives.
class TrustedCertificate {
public:
    TrustedCertificate() {
        m_certificate = MakeSelfSignedCertificate(m_folder.path().string());
        setenv("ORVO_UPDATE_CAFILE", m_certificate.certPath.c_str(), 1);
    }
    ~TrustedCertificate() { unsetenv("ORVO_UPDATE_CAFILE"); }
    const TestCertificate& get() const { return m_certificate; }
    std::string Variable() const { return "ORVO_UPDATE_CAFILE=" + m_certificate.certPath; }

private:
    ScratchFolder m_folder;
    TestCertificate m_certificate;
};

}  // namespace updater_test
