// A scripted FTP server on 127.0.0.1 for the FTP client tests: it answers each command with a
// default reply (files and listings held in memory, passive data connections on 127.0.0.1) unless
// a test replaces the reply of a verb with a handler named after the fault it plays. Every
// command line is kept exactly as received.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedServer.h"

class ScriptedFtpSession {
public:
    explicit ScriptedFtpSession(ScriptedConnection& control) : control(control) {}

    ScriptedConnection& control;
    loopback::Socket passive;  // the listener of the last PASV
    loopback::Socket data;     // the data connection of the current transfer
    long long restOffset = 0;

    bool Reply(const std::string& text) { return control.Send(text); }
    // The data connection: accepted from the passive listener (bounded wait).
    bool OpenData();
    bool SendData(const std::string& bytes);
    // Everything until the client closes the data connection.
    std::string ReceiveData();
    void CloseData() { data.Close(); }
};

class ScriptedFtpServer {
public:
    // A handler gets the session and the command's argument (without CR LF).
    using Handler = std::function<void(ScriptedFtpSession&, const std::string& argument)>;

    ScriptedFtpServer();
    ~ScriptedFtpServer() = default;

    int port() const { return m_server->port(); }
    // Replaces the reply of a verb (upper case, e.g. "RETR").
    void On(const std::string& verb, Handler handler);
    // Replaces the greeting ("220 Scripted FTP\r\n" by default).
    void Greeting(std::function<void(ScriptedFtpSession&)> greeting);
    void SetFile(const std::string& name, const std::string& content);
    std::string File(const std::string& name) const;
    void SetListing(const std::string& listing);

    // The command lines as received, over all sessions, in order.
    std::vector<std::string> Commands() const;
    // How many command lines start with prefix.
    int Count(const std::string& prefix) const;
    int Sessions() const { return m_server->Connections(); }
    // The 227 reply for a passive listener at port, naming host (dotted).
    static std::string PasvReply(int port, const std::string& host = "127.0.0.1");

private:
    void Serve(ScriptedConnection& connection);
    void Default(ScriptedFtpSession& session, const std::string& verb, const std::string& argument);

    mutable std::mutex m_lock;
    std::map<std::string, Handler> m_handlers;
    std::function<void(ScriptedFtpSession&)> m_greeting;
    std::map<std::string, std::string> m_files;
    std::string m_listing;
    std::vector<std::string> m_commands;
    std::unique_ptr<ScriptedServer> m_server;
};
