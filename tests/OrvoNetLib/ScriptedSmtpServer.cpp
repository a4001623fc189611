// The scripted SMTP server of the mail client tests.
#include "ScriptedSmtpServer.h"

#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

using Bytes = std::string;

Bytes Utf16(const std::u16string& text) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

Bytes Hmac(const Bytes& key, const Bytes& data) {
    hmac_md5_ctx ctx;
    hmac_md5_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_md5_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    Bytes out(16, 0);
    hmac_md5_digest(&ctx, 16, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

uint32_t Le32(const Bytes& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Bytes Field(const Bytes& token, size_t at) {
    if (token.size() < at + 8)
        return Bytes();
    const size_t length = Le32(token, at) & 0xFFFF;
    const size_t offset = Le32(token, at + 4);
    return offset + length <= token.size() ? token.substr(offset, length) : Bytes();
}

const Bytes kServerChallenge("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
const Bytes kTimestamp("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

// A CHALLENGE with a timestamp in its target information, padded up to size when asked.
Bytes MakeChallenge(size_t size) {
    Bytes info("\x07\x00\x08\x00", 4);
    info += kTimestamp;
    info += Bytes(
        "\x02\x00\x04\x00"
        "D\0M\0",
        8);
    if (size > 0) {
        const size_t pad = size - 48 - info.size() - 8;
        info += Bytes{9, 0, static_cast<char>(pad & 0xFF), static_cast<char>(pad >> 8)};
        info += Bytes(pad, 'x');
    }
    info += Bytes(4, '\0');
    Bytes token("NTLMSSP\0", 8);
    token += Bytes("\x02\0\0\0\0\0\0\0\x30\0\0\0\x05\x82\x89\xA2", 16);
    token += kServerChallenge;
    token += Bytes(8, '\0');
    const char lo = static_cast<char>(info.size() & 0xFF), hi = static_cast<char>(info.size() >> 8);
    token += Bytes{lo, hi, lo, hi, 48, 0, 0, 0};
    return token + info;
}

bool CheckAuthenticate(const Bytes& auth, const std::u16string& user, const std::u16string& domain,
                       const std::u16string& password) {
    if (auth.size() < 64 || auth.compare(0, 8, Bytes("NTLMSSP\0", 8)) != 0 || Le32(auth, 8) != 3)
        return false;
    if (Field(auth, 36) != Utf16(user) || Field(auth, 28) != Utf16(domain))
        return false;
    const Bytes nt = Field(auth, 20);
    const Bytes secret = Utf16(password);
    Bytes ntHash(16, 0);
    md4_ctx md4;
    md4_init(&md4);
    md4_update(&md4, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    md4_digest(&md4, 16, reinterpret_cast<uint8_t*>(ntHash.data()));
    std::u16string upper = user;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    const Bytes key = Hmac(ntHash, Utf16(upper) + Utf16(domain));
    return nt.size() > 32 && Hmac(key, kServerChallenge + nt.substr(16)) == nt.substr(0, 16) &&
           nt.substr(24, 8) == kTimestamp;
}

std::string Verb(const std::string& line) {
    std::string verb = line.substr(0, line.find(' '));
    std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::toupper(c); });
    return verb;
}

}  // namespace

std::string ScriptedSmtpSession::ReadLine(int timeoutMs) {
    std::string line = connection.ReadLine(timeoutMs);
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
    m_server = std::make_unique<ScriptedServer>([this](ScriptedConnection& c) { Serve(c); });
}

void ScriptedSmtpServer::On(const std::string& verb, Handler handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_handlers[verb] = std::move(handler);
}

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
    if (n < 0)
        return std::string();
    out.resize(static_cast<size_t>(n));
    size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=')
        ++pad;
    out.resize(out.size() - pad);
    return out;
}

void ScriptedSmtpServer::PlayNtlm(ScriptedSmtpSession& session, const std::string& line) {
    const std::string negotiate = Unbase64(line.size() > 10 ? line.substr(10) : std::string());
    if (negotiate.compare(0, 8, std::string("NTLMSSP\0", 8)) != 0) {
        session.Reply("501 bad negotiate\r\n");
        return;
    }
    size_t size;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size = m_challengeSize;
    }
    session.Reply("334 " + Base64(MakeChallenge(size)) + "\r\n");
    const std::string answer = session.ReadLine();
    bool ok;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ok = CheckAuthenticate(Unbase64(answer), m_ntlmUser, m_ntlmDomain, m_ntlmPassword);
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
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_handlers.find(verb);
            if (found != m_handlers.end())
                handler = found->second;
        }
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
            for (size_t i = 0; i < lines.size(); ++i)
                reply += (i + 1 < lines.size() ? "250-" : "250 ") + lines[i] + "\r\n";
            session.Reply(reply);
        } else if (verb == "HELO" || verb == "MAIL" || verb == "RCPT") {
            session.Reply("250 OK\r\n");
        } else if (verb == "DATA") {
            session.Reply("354 go ahead\r\n");
            std::string data;
            while (data.size() < 5 || data.compare(data.size() - 5, 5, "\r\n.\r\n") != 0) {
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
            PlayNtlm(session, line);
        } else if (verb == "QUIT") {
            session.Reply("221 bye\r\n");
            break;
        } else {
            session.Reply("502 not scripted\r\n");
        }
    }
}
