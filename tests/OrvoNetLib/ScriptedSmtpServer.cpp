// The scripted SMTP server of the mail client tests.
#include "ScriptedSmtpServer.h"

#include "NtlmServerSide.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// A line without a space is taken whole, since substr accepts npos as a length. "mail FROM:<a>"
// gives "MAIL", so clients may use either case.
std::string Verb(const std::string& line) {
    std::string verb = line.substr(0, line.find(' '));
    std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::toupper(c); });
    return verb;
}

}  // namespace

std::string ScriptedSmtpSession::ReadLine(int timeoutMs) {
    std::string line = connection.ReadLine(timeoutMs);
    // An empty result means the client closed, the wait ran out or the server is stopping. A blank
    // line still holds its LF here, so it is kept as an empty command and leaves ended false;
    // callers therefore test ended, not the text.
    if (line.empty()) {
        ended = true;
        return line;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    m_keep(line);
    return line;
}

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<std::string> ehloLines) : m_ehlo(std::move(ehloLines)) {
    // Sessions use the other members from their own threads. m_server is declared last and so
    // destroyed first, which joins those threads while the members still exist.
    m_server = std::make_unique<ScriptedServer>([this](ScriptedConnection& c) { Serve(c); });
}

// The verb must be in upper case, as Serve looks it up in that form. An empty handler brings the
// default reply back.
void ScriptedSmtpServer::On(const std::string& verb, Handler handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_handlers[verb] = std::move(handler);
}

// An empty text makes the server send no greeting. Each session reads it once, at its start.
void ScriptedSmtpServer::Greeting(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_greeting = text;
}

void ScriptedSmtpServer::SetNtlmAccount(const std::u16string& user, const std::u16string& domain,
                                        const std::u16string& password, size_t challengeSize) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ntlmUser = user;
    m_ntlmDomain = domain;
    m_ntlmPassword = password;
    m_challengeSize = challengeSize;
}

std::vector<std::string> ScriptedSmtpServer::Commands() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

int ScriptedSmtpServer::Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // rfind with position 0 can match only at the start of the line; case counts.
    return static_cast<int>(std::count_if(m_commands.begin(), m_commands.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

std::string ScriptedSmtpServer::Data() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data;
}

bool ScriptedSmtpServer::NtlmAccepted() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ntlmAccepted;
}

void ScriptedSmtpServer::Keep(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_commands.push_back(line);
}

std::string ScriptedSmtpServer::Base64(const std::string& bytes) {
    // Four characters for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // appends: 5 bytes need 8 + 1. The returned length leaves the NUL out.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string ScriptedSmtpServer::Unbase64(const std::string& text) {
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            clean += c;
    std::string out(clean.size() / 4 * 3 + 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    // Malformed text gives the same empty string as empty input.
    if (n < 0)
        return std::string();
    out.resize(static_cast<size_t>(n));
    size_t pad = 0;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is dropped per trailing
    // '='. "QQ==" decodes to 3 bytes, loses 2 and leaves "A".
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=')
        ++pad;
    out.resize(out.size() - pad);
    return out;
}

void ScriptedSmtpServer::PlayNtlm(ScriptedSmtpSession& session, const std::string& line) {
    // "AUTH NTLM " is 10 characters long; the client's first message follows it.
    const std::string negotiate = Unbase64(line.size() > 10 ? line.substr(10) : std::string());
    // The explicit length 8 keeps the NUL in the signature; without it the literal would end after
    // 7 characters.
    if (negotiate.compare(0, 8, std::string("NTLMSSP\0", 8)) != 0) {
        session.Reply("501 bad negotiate\r\n");
        return;
    }
    size_t size;
    {
        // The lock is held only for the copy. ReadLine below reaches Keep, which takes the same
        // non-recursive mutex, so holding it across the exchange would deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        size = m_challengeSize;
    }
    session.Reply("334 " + Base64(ntlm_server::Challenge(size)) + "\r\n");
    const std::string answer = session.ReadLine();
    bool ok;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ok = ntlm_server::Accepts(Unbase64(answer), m_ntlmUser, m_ntlmDomain, m_ntlmPassword);
        // Each exchange overwrites the result, so NtlmAccepted() tells about the last one.
        m_ntlmAccepted = ok;
    }
    session.Reply(ok ? "235 accepted\r\n" : "535 refused\r\n");
}

void ScriptedSmtpServer::Serve(ScriptedConnection& connection) {
    ScriptedSmtpSession session(connection, [this](const std::string& line) { Keep(line); });
    std::string greeting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        greeting = m_greeting;
    }
    if (!greeting.empty())
        session.Reply(greeting);
    while (!session.ended && !connection.Stopping()) {
        const std::string line = session.ReadLine();
        if (session.ended)
            break;
        const std::string verb = Verb(line);
        Handler handler;
        {
            // The handler is copied out and run without the lock, because its own ReadLine calls
            // also end in Keep.
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_handlers.find(verb);
            if (found != m_handlers.end())
                handler = found->second;
        }
        // Handlers come before the defaults, so they can replace any verb. After one for QUIT the
        // loop goes on until the client closes.
        if (handler) {
            handler(session, line);
            continue;
        }
        if (verb == "EHLO") {
            std::vector<std::string> lines;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                lines = m_ehlo;
            }
            std::string reply = lines.empty() ? "250 scripted\r\n" : "250-scripted\r\n";
            // A hyphen after the code announces more lines and a space marks the last. {"SIZE",
            // "AUTH LOGIN"} gives "250-scripted", "250-SIZE", "250 AUTH LOGIN".
            for (size_t i = 0; i < lines.size(); ++i)
                reply += (i + 1 < lines.size() ? "250-" : "250 ") + lines[i] + "\r\n";
            session.Reply(reply);
        } else if (verb == "HELO" || verb == "MAIL" || verb == "RCPT") {
            session.Reply("250 OK\r\n");
        } else if (verb == "DATA") {
            session.Reply("354 go ahead\r\n");
            std::string data;
            while (data.size() < 5 || data.compare(data.size() - 5, 5, "\r\n.\r\n") != 0) {
                // Reading byte by byte stops right behind the end line, so a command sent after it
                // is left for the main loop. These bytes bypass session.ReadLine and so do not
                // show up in Commands().
                std::string piece = connection.Read(1, 30000);
                if (piece.empty())
                    break;
                data += piece;
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_data = data;
            }
            session.Reply("250 queued\r\n");
        } else if (verb == "AUTH" && line.size() > 10 && Verb(line.substr(5)) == "NTLM") {
            // Reached only when something follows "AUTH NTLM "; the bare command and other
            // mechanisms get the 502 below unless a handler is set.
            PlayNtlm(session, line);
        } else if (verb == "QUIT") {
            session.Reply("221 bye\r\n");
            break;
        } else {
            session.Reply("502 not scripted\r\n");
        }
    }
}
