// A scripted SMTP server on 127.0.0.1 for the mail client tests. Each command gets a default
// reply (EHLO with the set capability lines, 250 for MAIL and RCPT, DATA read to its end line)
// unless a test replaces the reply of a verb with a handler named after the fault it plays.
// Every command line and the DATA bytes are kept exactly as received. It also plays the server
// side of NTLM and checks the NTLMv2 response against the known password.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedServer.h"

class ScriptedSmtpSession {
public:
    explicit ScriptedSmtpSession(ScriptedConnection& connection, std::function<void(const std::string&)> keep)
        : connection(connection), m_keep(std::move(keep)) {}

    ScriptedConnection& connection;
    bool Reply(const std::string& text) { return connection.Send(text); }
    // The next line the client sends (kept as a command), without CR LF; empty at the end.
    std::string ReadLine(int timeoutMs = 30000);
    bool ended = false;

private:
    std::function<void(const std::string&)> m_keep;
};

class ScriptedSmtpServer {
public:
    // A handler gets the session and the whole command line (without CR LF).
    using Handler = std::function<void(ScriptedSmtpSession&, const std::string& line)>;

    // ehloLines: the EHLO reply's lines after the first, e.g. {"AUTH LOGIN PLAIN"}.
    explicit ScriptedSmtpServer(std::vector<std::string> ehloLines = {});

    int port() const { return m_server->port(); }
    void On(const std::string& verb, Handler handler);
    void Greeting(const std::string& text);
    // The known user of the NTLM check (AUTH NTLM is answered by the check).
    void SetNtlmAccount(const std::u16string& user, const std::u16string& domain,
                        const std::u16string& password, size_t challengeSize = 0);

    std::vector<std::string> Commands() const;
    int Count(const std::string& prefix) const;
    // The bytes between DATA's 354 and the end-of-data line, that line included.
    std::string Data() const;
    bool NtlmAccepted() const;
    // Waits until the sessions so far have ended (bounded).
    bool WaitDone(int sessions) const { return m_server->WaitHandled(sessions); }

    static std::string Base64(const std::string& bytes);
    static std::string Unbase64(const std::string& text);

private:
    void Serve(ScriptedConnection& connection);
    void Keep(const std::string& line);
    void PlayNtlm(ScriptedSmtpSession& session, const std::string& line);

    mutable std::mutex m_lock;
    std::vector<std::string> m_ehlo;
    std::string m_greeting = "220 scripted ESMTP\r\n";
    std::map<std::string, Handler> m_handlers;
    std::vector<std::string> m_commands;
    std::string m_data;
    std::u16string m_ntlmUser, m_ntlmDomain, m_ntlmPassword;
    size_t m_challengeSize = 0;
    bool m_ntlmAccepted = false;
    std::unique_ptr<ScriptedServer> m_server;
};
