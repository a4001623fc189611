// OrvoComSvr as a child process of the test: an application folder of its own (links to the built
// modules and either a configuration database written with SQLite with an SQLite application
// database, or what the test put there), stdout
// and stderr read through pipes, the "listening on" line awaited (bounded), always stopped and
// reaped at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ChildTest.h"

class ComSvrProcess {
public:
    // The folder gets the modules and the databases; params are extra system parameters.
    explicit ComSvrProcess(const std::filesystem::path& folder) : m_folder(folder) {}
    ~ComSvrProcess() { Kill(); }
    ComSvrProcess(const ComSvrProcess&) = delete;
    ComSvrProcess& operator=(const ComSvrProcess&) = delete;

    // Links the modules and writes the configuration database with the system parameters; false
    // with the reason in error.
    bool Prepare(const std::vector<std::pair<std::string, std::string>>& params, std::string& error) {
        if (!LinkModules(error))
            return false;
        return WriteConfig(params, error);
    }

    // Links the built modules into the folder; false with the reason in error.
    bool LinkModules(std::string& error) {
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        if (!modules) {
            error = "ORVO_MODULE_DIR must name the folder of the built modules";
            return false;
        }
        m_program = std::string(modules) + "/OrvoComSvr";
        std::error_code failed;
        std::filesystem::create_directories(m_folder, failed);
        for (const char* module :
             {"OvAppDBAMod", "OvComClient", "OvComServer", "OvSpiderSvr", "OvIceComMod"}) {
            std::string file = std::string(module) + ".so";
            std::filesystem::remove(m_folder / file, failed);
            std::filesystem::create_symlink(std::filesystem::path(modules) / file, m_folder / file, failed);
            if (failed) {
                error = failed.message();
                return false;
            }
        }
        return true;
    }

private:
    bool WriteConfig(const std::vector<std::pair<std::string, std::string>>& params, std::string& error) {
        std::error_code failed;
        std::filesystem::remove(m_folder / "OrvoComSvr.dll", failed);
        sqlite3* db = nullptr;
        if (sqlite3_open((m_folder / "OrvoComSvr.dll").string().c_str(), &db) != SQLITE_OK) {
            error = "cannot write the configuration database";
            return false;
        }
        std::string sql =
            "CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), "
            "PARAMTYPE INT, GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT);"
            "CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100));"
            "INSERT INTO SYSAPPPARAM VALUES(1,'APPVERSION','1.0',0,0,0,0,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(2,'AppDB','',1,1,0,1,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(3,'DatabaseType','4',1,0,2,2,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(4,'DBFilePath','appdb.db',1,0,2,3,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(5,'LOG','',1,1,0,4,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(6,'APPLOGLEVEL','3',1,0,5,5,0,'');";
        int id = 100;
        for (const auto& [name, value] : params) {
            sql += "INSERT INTO SYSAPPPARAM VALUES(" + std::to_string(id) + ",'" + name + "','" + value +
                   "',0,0,0," + std::to_string(id) + ",0,'');";
            ++id;
        }
        char* message = nullptr;
        int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        if (status != SQLITE_OK)
            error = message ? message : "configuration script failed";
        sqlite3_free(message);
        sqlite3_close(db);
        if (status != SQLITE_OK)
            return false;
        sqlite3* app = nullptr;
        sqlite3_open((m_folder / "appdb.db").string().c_str(), &app);
        sqlite3_exec(
            app,
            "CREATE TABLE IF NOT EXISTS SYSRESTEMPL(SYSRESID INT PRIMARY KEY, SYSRESCODE VARCHAR(50), "
            "SYSRESNAME VARCHAR(50), TABLENAME VARCHAR(50))",
            nullptr, nullptr, nullptr);
        sqlite3_close(app);
        return true;
    }

public:
    // Starts the program; true once it printed "listening on" (its port in Port()), false when it
    // ended or stayed silent for 60 s (its output in Output()).
    bool Start() {
        Kill();
        m_output.clear();
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::string folder = m_folder.string();
        std::vector<std::string> args = {m_program, "--app-dir", folder};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Under the tsan preset the program, like the test programs over Ice, leaves unchecked what
        // libIce (built without the sanitizer) reads and writes on its own threads.
        std::vector<std::string> variables;
        for (char** each = environ; *each; ++each) {
            variables.emplace_back(*each);
            if (variables.back().rfind("TSAN_OPTIONS=", 0) == 0)
                variables.back() += ":ignore_noninstrumented_modules=1";
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        int failed = posix_spawn(&m_pid, m_program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
        if (failed) {
            m_pid = -1;
            close(m_out);
            m_out = -1;
            return false;
        }
        return ReadUntil("listening on ", std::chrono::seconds(60));
    }

    // The port of the "listening on" line.
    int Port() const {
        size_t at = m_output.find(" -p ");
        return at == std::string::npos ? 0 : std::atoi(m_output.c_str() + at + 4);
    }
    const std::string& Output() const { return m_output; }
    pid_t Pid() const { return m_pid; }

    // Sends the signal and waits (bounded) for the end; the exit code, or -1 for a kill or a hang.
    int Stop(int signal) {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, signal);
        int code =
            orvo_test::WaitChildTest(m_pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        m_pid = -1;
        ReadUntil("", std::chrono::seconds(0));
        CloseOutput();
        return code;
    }
    // The exit code once the program ends by itself (bounded), -1 when it did not.
    int WaitExit() {
        ReadUntil("\x01", std::chrono::seconds(60));
        if (m_pid <= 0)
            return -1;
        int code =
            orvo_test::WaitChildTest(m_pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        m_pid = -1;
        CloseOutput();
        return code;
    }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        CloseOutput();
    }

private:
    // Reads the output until it holds the text and a line end after it, the pipe closes or the
    // time runs out; true when the text arrived.
    bool ReadUntil(const std::string& text, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_out >= 0) {
            size_t at = text.empty() ? std::string::npos : m_output.find(text);
            if (at != std::string::npos && m_output.find('\n', at) != std::string::npos)
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_out, POLLIN, 0};
            int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (ready <= 0)
                return false;
            char buffer[4096];
            ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0) {
                CloseOutput();
                break;
            }
            m_output.append(buffer, static_cast<size_t>(n));
        }
        return !text.empty() && m_output.find(text) != std::string::npos;
    }
    void CloseOutput() {
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
    }

    std::filesystem::path m_folder;
    std::string m_program;
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};
