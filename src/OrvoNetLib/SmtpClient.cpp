// CSmtpClient: connection, replies, EHLO with STARTTLS and the log-ons.
#include "OrvoNetLib/SmtpClient.h"

#include <string.h>
#include <sys/time.h>

#include <new>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/OXNetLibHelper.h"
#include "OrvoNetLib/SmtpBase64Encode.h"
#include "OrvoNetLib/VetMD5.h"

namespace {

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// The Base64 form of bytes without line breaks.
CStringA Base64Line(const char* bytes, int length) {
    // The result is copied out with its explicit size before the encoder, which owns the buffer,
    // goes out of scope.
    CSmtpBase64Encode encoder;
    encoder.Encode(reinterpret_cast<const unsigned char*>(bytes), length, CSmtpBase64Encode::kNoLineBreaks);
    CStringA result(encoder.Result(), encoder.ResultSize());
    return result;
}

// The reply's lines as upper-case texts without their line ends.
std::vector<CString> UpperLines(const CString& reply) {
    std::vector<CString> lines;
    int start = 0;
    // A reply that ends in a line feed adds no empty last line, because start then equals the
    // length. "250-a\r\n250 b\r\n" gives "250-A" and "250 B".
    while (start < reply.GetLength()) {
        int end = reply.Find(L'\n', start);
        if (end < 0)
            end = reply.GetLength();
        CString line = reply.Mid(start, end - start);
        line.TrimRight(L"\r");
        line.MakeUpper();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The letters of a LOGIN challenge in lower case: "Username:", "User Name\0" and "username:"
// all read "username".
CStringA ChallengeWord(const CStringA& challenge) {
    CStringA word;
    for (int i = 0; i < challenge.GetLength(); ++i) {
        const char ch = challenge.GetAt(i);
        // Setting bit 0x20 turns an ASCII capital into its small letter, 'U' (0x55) into 'u'
        // (0x75), and leaves small letters unchanged. Blanks, colons and NULs are dropped by the
        // range test.
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            word += static_cast<char>(ch | 0x20);
    }
    return word;
}

// A line "250-STARTTLS" or "250 STARTTLS".
bool OffersStartTls(const CString& reply) {
    for (const CString& line : UpperLines(reply)) {
        // Mid(4) skips the code and its separator, and the rest must equal the keyword, so a
        // longer keyword that merely starts with STARTTLS does not match.
        if (line.GetLength() >= 4 && line.Left(3) == L"250" && line.Mid(4).Trim() == L"STARTTLS")
            return true;
    }
    return false;
}

}  // namespace

CSmtpClient::CSmtpClient() {
    SetHeloHostname(L"auto");
}

CSmtpClient::~CSmtpClient() {
    // A graceful end sends QUIT and waits for its reply, so destroying a connected client can
    // block for up to m_dwTimeout.
    if (m_bConnected)
        Disconnect(1);
}

void CSmtpClient::SetHeloHostname(const CString& name) {
    // "auto" is looked up once, here, and stays as the literal name only when the host name comes
    // back empty.
    if (name == L"auto") {
        CString host = COXNetLibHelper::GetHostName();
        m_strHeloHostname = host.IsEmpty() ? CString(L"auto") : host;
    } else {
        m_strHeloHostname = name;
    }
}

void CSmtpClient::SetSmtpClientProxy(int type, CString host, int port, CString user, CString password) {
    // Resetting first means that an empty host or a port of 0 or less drops the earlier proxy
    // settings instead of keeping part of them.
    m_Proxy = COXSocketProxy();
    if (host.IsEmpty() || port <= 0)
        return;
    m_Proxy.m_nProxyType = type;
    m_Proxy.m_strProxyHost = host;
    m_Proxy.m_nProxyPort = port;
    m_Proxy.m_strProxyUser = user;
    m_Proxy.m_strProxyPassword = password;
}

CString CSmtpClient::CreateNEWENVID() {
    CString id = CSmtpBodyPart::CreateGUID();
    id.Remove(L'{');
    id.Remove(L'}');
    id.Remove(L'-');
    id.MakeUpper();
    return id;
}

// Transport slots.

int CSmtpClient::_CreateSocket() {
    m_Socket.Create(0);
    return 1;
}

int CSmtpClient::_ConnectViaSocks4(const wchar_t* host, int port, CString* error) {
    return m_Socket.ConnectViaSocks4(host, port, m_Proxy, m_dwTimeout, error);
}

int CSmtpClient::_ConnectViaSocks5(const wchar_t* host, int port, CString* error) {
    return m_Socket.ConnectViaSocks5(host, port, m_Proxy, m_dwTimeout, 0, error);
}

int CSmtpClient::_ConnectViaHTTPProxy(const wchar_t* host, int port, CString* error) {
    return m_Socket.ConnectViaHTTPProxy(host, port, m_Proxy, m_dwTimeout, error);
}

int CSmtpClient::_Connect(const wchar_t* host, int port, CString* error) {
    // Bounded by the time-out; the socket is blocking afterwards.
    return m_Socket.Connect(host, port, m_dwTimeout, 1, error);
}

int CSmtpClient::_Send(const char* bytes, int length) {
    return m_Socket.Send(bytes, length, 0);
}

int CSmtpClient::_Receive(char* buffer, int size) {
    return m_Socket.Receive(buffer, size, 0);
}

void CSmtpClient::_Close() {
    m_Socket.Close();
}

int CSmtpClient::_IsReadible(DWORD ms) {
    return m_Socket.IsReadible(ms);
}

// One _Send may take only part of the bytes: of 10, it may accept 4, and the next call then starts
// at offset 4 with 6 left. After a 0 answer some bytes may already be on the wire, so the command
// can't simply be repeated.
int CSmtpClient::SendAll(const char* bytes, int length) {
    int sent = 0;
    while (sent < length) {
        int n = _Send(bytes + sent, length - sent);
        if (n <= 0)
            return 0;
        sent += n;
    }
    return 1;
}

// Replies.

int CSmtpClient::SendSmtpCommand(const CStringA& command, CString* error) {
    // An empty command counts as sent and nothing goes out. Other commands must bring their own CR
    // LF, as none is added here.
    if (command.IsEmpty())
        return 1;
    if (!SendAll(command.GetString(), command.GetLength())) {
        SetError(error, L"Send smtp command error");
        return 0;
    }
    return 1;
}

int CSmtpClient::ReadSmtpResponse(CStringA& buffer, CString* error) {
    buffer.Empty();
    // One deadline covers the whole reply, so a server that trickles single bytes cannot extend
    // the wait with each of them.
    const unsigned long long deadline = MonotonicMs() + m_dwTimeout;
    char piece[4096];
    while (true) {
        unsigned long long now = MonotonicMs();
        DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        if (left == 0 || !_IsReadible(left)) {
            m_strLastCommandResponse = CString::FromAnsi(buffer.view());
            SetError(error, L"timeout to read smtp server response");
            return 0;
        }
        int n = _Receive(piece, static_cast<int>(sizeof(piece)) - 1);
        if (n <= 0) {
            SetError(error, L"smtp connection was graceful disconnect");
            return 0;
        }
        buffer.Append(piece, n);
        // Checked before looking for the end of the reply, so even a complete reply above the
        // bound is refused. Only its first 1024 bytes are kept for messages.
        if (buffer.GetLength() > kMaxReplyBytes) {
            m_strLastCommandResponse = CString::FromAnsi(buffer.view().substr(0, 1024));
            SetError(error, L"smtp server response too long");
            return 0;
        }
        const std::string& bytes = buffer.str();
        const size_t size = bytes.size();
        // The shortest complete reply is a bare code with its line end, "250\r\n", 5 bytes. The
        // size test also keeps size - 3 below from wrapping around.
        if (size < 5 || bytes.compare(size - 2, 2, "\r\n") != 0)
            continue;
        // The last line starts after the CR LF before the final one.
        size_t lineStart = 0;
        // Starting at size - 3 passes over the final CR LF. For "250-a\r\n250 b\r\n", 14 bytes,
        // the search starts at 11 and finds 5, so lineStart is 7 and the line is "250 b".
        size_t cut = bytes.rfind("\r\n", size - 3);
        if (cut != std::string::npos)
            lineStart = cut + 2;
        const std::string line = bytes.substr(lineStart, size - 2 - lineStart);
        const bool threeDigits = line.size() >= 3 && isdigit(static_cast<unsigned char>(line[0])) &&
                                 isdigit(static_cast<unsigned char>(line[1])) &&
                                 isdigit(static_cast<unsigned char>(line[2]));
        // A hyphen after the code announces further lines, so "250-SIZE" keeps the loop reading,
        // while "250 SIZE" or a bare "250" ends the reply.
        const bool complete = threeDigits && (line.size() == 3 || line[3] == ' ');
        if (!complete)
            continue;
        m_nLastCommandResponseCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        // Keeps every line, not just the last: SayEhlo and ConnectESMTP search this text for
        // STARTTLS and AUTH, and DecodeChallenge takes the challenge from it.
        m_strLastCommandResponse = CString::FromAnsi(buffer.view());
        return 1;
    }
}

int CSmtpClient::ReadCommandResponse(int code, CString* error) {
    return ReadCommandResponse(code, code, error);
}

int CSmtpClient::ReadCommandResponse(int code, int otherCode, CString* error) {
    CStringA buffer;
    CString reason;
    // The code is compared only after a successful read; after a failed one,
    // m_nLastCommandResponseCode still belongs to an earlier reply.
    if (ReadSmtpResponse(buffer, &reason) &&
        (m_nLastCommandResponseCode == code || m_nLastCommandResponseCode == otherCode))
        return 1;
    // Bounds and time-outs name themselves; otherwise the last reply says what went wrong.
    if (reason == L"smtp server response too long")
        SetError(error, reason);
    else
        SetError(error, m_strLastCommandResponse);
    return 0;
}

// Connecting.

int CSmtpClient::Connect(const CSmtpServer& server, CString* error) {
    return Connect(server.m_strHost, server.m_nAuthMethod, server.m_strUsername, server.m_strPassword,
                   server.m_nPort, error);
}

int CSmtpClient::Connect(const wchar_t* host, int method, const wchar_t* user, const wchar_t* password,
                         int port, CString* error) {
    const CString hostText(host ? host : L"");
    g_AppLogger.LogDebug(L"====CSmtpClient::Connect====%s=====", hostText);
    if (!_CreateSocket()) {
        g_AppLogger.LogDebug(L"====Create socket failed===%s=====", hostText);
        return 0;
    }
    g_AppLogger.LogDebug(L"====Create socket ok===%s=====", hostText);
    // The local address has to be chosen before the connection is made, directly or through a
    // proxy.
    if (!m_strBoundAddress.IsEmpty())
        m_Socket.Bind(0, m_strBoundAddress);
    // Kept because SayEhlo needs the server's name for a later STARTTLS handshake.
    m_strHost = hostText;
    switch (m_Proxy.m_nProxyType) {
        case COXSocketProxy::kNone:
            m_bConnected = _Connect(hostText, port, error);
            break;
        case COXSocketProxy::kSocks4:
            m_bConnected = _ConnectViaSocks4(hostText, port, error);
            break;
        case COXSocketProxy::kSocks5:
            m_bConnected = _ConnectViaSocks5(hostText, port, error);
            break;
        case COXSocketProxy::kHttpConnect:
            m_bConnected = _ConnectViaHTTPProxy(hostText, port, error);
            break;
        default:
            break;
    }
    if (!m_bConnected)
        return 0;
    // A server that stops reading cannot hold a send for longer than the time-out either.
    const timeval limit{static_cast<time_t>(m_dwTimeout / 1000),
                        static_cast<suseconds_t>((m_dwTimeout % 1000) * 1000)};
    m_Socket.SetSockOpt(SO_SNDTIMEO, &limit, sizeof(limit));
    // With implicit TLS the handshake comes before the greeting, so it must finish before the 220
    // reply is read. A failure from here on leaves m_bConnected set, and the destructor then still
    // goes through Disconnect.
    if (m_nTlsMode == TlsImplicit) {
        m_Socket.SetReadTimeout(m_dwTimeout);
        if (!m_Socket.StartTls(hostText, m_strTlsCaFile, m_bIgnoreCertErrors, error))
            return 0;
    }
    if (!ReadCommandResponse(220, error))
        return 0;
    // HELO cannot learn of STARTTLS; a required upgrade goes through EHLO.
    if (method == MethodNone && m_nTlsMode != TlsRequired)
        return ConnectSMTP(m_strHeloHostname, error);
    return ConnectESMTP(m_strHeloHostname, user, password, method, error);
}

int CSmtpClient::ConnectSMTP(const wchar_t* name, CString* error) {
    CString command;
    command.Format(L"HELO %s\r\n", name);
    if (!SendSmtpCommand(command.ToAnsi(), error))
        return 0;
    return ReadCommandResponse(250, error);
}

int CSmtpClient::SayEhlo(const wchar_t* name, CString* error) {
    CString command;
    command.Format(L"EHLO %s\r\n", name);
    // Kept as bytes because the same EHLO is sent a second time once TLS is up.
    const CStringA bytes = command.ToAnsi();
    if (!SendSmtpCommand(bytes, error) || !ReadCommandResponse(250, error))
        return 0;
    // These modes never upgrade, and a connection already under TLS must not ask for it again; the
    // first EHLO reply then stands.
    if (m_nTlsMode == TlsNever || m_nTlsMode == TlsImplicit || m_Socket.IsTls())
        return 1;
    if (!OffersStartTls(m_strLastCommandResponse)) {
        if (m_nTlsMode == TlsRequired) {
            SetError(error, L"smtp server does not offer STARTTLS");
            return 0;
        }
        // Outside TlsRequired, a server without STARTTLS is accepted and the session goes on
        // unencrypted.
        return 1;
    }
    // The handshake may start only after the 220 reply; until then the server still speaks plain
    // SMTP.
    if (!SendSmtpCommand("STARTTLS\r\n", error) || !ReadCommandResponse(220, error))
        return 0;
    m_Socket.SetReadTimeout(m_dwTimeout);
    if (!m_Socket.StartTls(m_strHost, m_strTlsCaFile, m_bIgnoreCertErrors, error))
        return 0;
    // What the server announced before TLS no longer counts. The second reply replaces
    // m_strLastCommandResponse, so ConnectESMTP picks the log-on from the list sent under
    // encryption.
    return SendSmtpCommand(bytes, error) && ReadCommandResponse(250, error);
}

int CSmtpClient::ConnectESMTP(const wchar_t* name, const wchar_t* user, const wchar_t* password, int method,
                              CString* error) {
    if (!SayEhlo(name, error))
        return 0;
    // Only MethodAuto consults the server's AUTH line; an explicit method is tried whether or not
    // the server announced it. Without an AUTH line the method becomes MethodNone and the call
    // succeeds with no log-on.
    if (method == MethodAuto) {
        method = MethodNone;
        // "250-AUTH ", "250 AUTH " or the old "250-AUTH=" form; the blank form wins.
        CString mechanisms;
        bool found = false;
        for (const CString& line : UpperLines(m_strLastCommandResponse)) {
            // "250-AUTH" fills positions 0 to 7, so 9 characters are the least that have a
            // separator at position 8.
            if (line.GetLength() < 9 || line.Left(3) != L"250" || line.Mid(4, 4) != L"AUTH")
                continue;
            const wchar_t separator = line.GetAt(8);
            if (separator == L' ') {
                mechanisms = line.Mid(9);
                found = true;
                break;
            }
            if (separator == L'=' && !found) {
                mechanisms = line.Mid(9);
                found = true;
            }
        }
        if (found)
            method = ChooseAuthenticationMethod(mechanisms);
    }
    switch (method) {
        case MethodCramMD5:
            return AuthCramMD5(user, password, error);
        case MethodLogin:
            return AuthLogin(user, password, error);
        case MethodPlain:
            return AuthPlain(user, password, error);
        case MethodNTLM:
            // SECURITY_STATUS failures are negative. The phase methods pass no error text on, so
            // the last server reply is reported instead.
            if (NTLMAuthenticate(user, password) >= 0)
                return 1;
            SetError(error, m_strLastCommandResponse);
            return 0;
        default:
            return 1;
    }
}

// The order of the tests is the order of preference: "PLAIN LOGIN" gives MethodLogin, whatever the
// server lists first. The names are searched in capitals, which fits the lines from UpperLines.
int CSmtpClient::ChooseAuthenticationMethod(const CString& mechanisms) {
    if (mechanisms.Find(L"NTLM") >= 0)
        return MethodNTLM;
    if (mechanisms.Find(L"CRAM-MD5") >= 0)
        return MethodCramMD5;
    if (mechanisms.Find(L"LOGIN") >= 0)
        return MethodLogin;
    if (mechanisms.Find(L"PLAIN") >= 0)
        return MethodPlain;
    return MethodNone;
}

// Log-ons.

CStringA CSmtpClient::DecodeChallenge(bool firstWord) const {
    // Skips the three-digit code and its separator. Base64 has no blanks, so with firstWord the
    // cut at the first one removes only text that follows the challenge.
    CString text = m_strLastCommandResponse.Mid(4);
    text.TrimRight(L"\r\n");
    if (firstWord) {
        int space = text.Find(L' ');
        if (space >= 0)
            text = text.Left(space);
    }
    CStringA bytes = text.ToAnsi();
    CSmtpBase64Encode decoder;
    decoder.Decode(bytes.GetString(), bytes.GetLength());
    // The explicit size matters, since a decoded NTLM token can contain NUL bytes.
    return CStringA(decoder.Result(), decoder.ResultSize());
}

int CSmtpClient::SendSecret(CStringA& command, CString* error) {
    const int sent = SendSmtpCommand(command, error);
    // Wiped whether or not the send worked, so the caller's command is empty afterwards and can be
    // filled again, as AuthLogin does.
    SecureEmptyString(command);
    return sent;
}

// Runs as a dialogue: 334 asks for the name, a second 334 for the password, and 235 accepts. Each
// prompt is decoded and checked first, so neither value goes out in answer to a different
// question. A null user or password is sent as an empty text.
int CSmtpClient::AuthLogin(const wchar_t* user, const wchar_t* password, CString* error) {
    if (!SendSmtpCommand("AUTH LOGIN\r\n", error) || !ReadCommandResponse(334, error))
        return 0;
    if (ChallengeWord(DecodeChallenge(true)) != "username") {
        SetError(error, m_strLastCommandResponse);
        return 0;
    }
    CStringA name = CString(user ? user : L"").ToAnsi();
    CStringA command = Base64Line(name.GetString(), name.GetLength());
    // The plain copy is wiped as soon as its Base64 form exists; SendSecret later wipes that form
    // too.
    SecureEmptyString(name);
    command += "\r\n";
    if (!SendSecret(command, error) || !ReadCommandResponse(334, error))
        return 0;
    if (ChallengeWord(DecodeChallenge(true)) != "password") {
        SetError(error, m_strLastCommandResponse);
        return 0;
    }
    CStringA secret = CString(password ? password : L"").ToAnsi();
    command = Base64Line(secret.GetString(), secret.GetLength());
    SecureEmptyString(secret);
    command += "\r\n";
    if (!SendSecret(command, error)) {
        SetError(error, m_strLastCommandResponse);
        return 0;
    }
    return ReadCommandResponse(235, error);
}

int CSmtpClient::AuthPlain(const wchar_t* user, const wchar_t* password, CString* error) {
    if (!SendSmtpCommand("AUTH PLAIN\r\n", error) || !ReadCommandResponse(334, error))
        return 0;
    CStringA name = CString(user ? user : L"").ToAnsi();
    CStringA secret = CString(password ? password : L"").ToAnsi();
    // The message is NUL, user, NUL, password. For "bob" and "pw" that is 3 + 2 + 2 = 7 bytes: the
    // name at offset 1, the password at offset 5.
    const int size = name.GetLength() + secret.GetLength() + 2;
    // The trailing parentheses zero the buffer, which supplies both NUL separators; the copies
    // below fill only the name and password.
    char* credentials = new (std::nothrow) char[size]();
    if (!credentials) {
        SecureEmptyString(name);
        SecureEmptyString(secret);
        SetError(error, L"allocate buffer to save authen request memory out of");
        return 0;
    }
    memcpy(credentials + 1, name.GetString(), name.GetLength());
    memcpy(credentials + 2 + name.GetLength(), secret.GetString(), secret.GetLength());
    CStringA command = Base64Line(credentials, size);
    // Must come before delete[]. Unlike a plain memset, explicit_bzero is not optimized away when
    // the buffer is not read again.
    explicit_bzero(credentials, size);
    delete[] credentials;
    SecureEmptyString(name);
    SecureEmptyString(secret);
    command += "\r\n";
    if (!SendSecret(command, error))
        return 0;
    return ReadCommandResponse(235, error);
}

int CSmtpClient::AuthCramMD5(const wchar_t* user, const wchar_t* password, CString* error) {
    if (!SendSmtpCommand("AUTH CRAM-MD5\r\n", error) || !ReadCommandResponse(334, error))
        return 0;
    CStringA challenge = DecodeChallenge(false);
    // The message ends at the first NUL, if the decoded challenge has one.
    const int messageLength = static_cast<int>(strnlen(challenge.GetString(), challenge.GetLength()));
    CStringA secret = CString(password ? password : L"").ToAnsi();
    BYTE digest[16] = {};
    CVetMD5 md5;
    // The password is the HMAC key and the challenge the message, so the password itself is never
    // sent.
    if (!md5.HMAC(reinterpret_cast<const BYTE*>(challenge.GetString()), messageLength,
                  reinterpret_cast<const BYTE*>(secret.GetString()), secret.GetLength(), digest)) {
        SecureEmptyString(secret);
        SetError(error, COXNetLibHelper::GetErrorCodeMessage(static_cast<unsigned long>(errno)));
        return 0;
    }
    SecureEmptyString(secret);
    // The answer is the user name, one blank and the digest as text, all of it then encoded as one
    // Base64 line.
    CString answer = CString(user ? user : L"") + L" " + CVetMD5::FormatDigest(digest, 0);
    explicit_bzero(digest, sizeof(digest));
    CStringA narrow = answer.ToAnsi();
    SecureEmptyString(answer);
    CStringA command = Base64Line(narrow.GetString(), narrow.GetLength());
    SecureEmptyString(narrow);
    command += "\r\n";
    if (!SendSecret(command, error))
        return 0;
    return ReadCommandResponse(235, error);
}

SECURITY_STATUS CSmtpClient::NTLMAuthPhase1(const BYTE* token, DWORD size) {
    // The first token travels on the AUTH line itself, so the next reply is already the server's
    // challenge, which NTLMAuthPhase2 reads.
    CStringA command =
        "AUTH NTLM " + Base64Line(reinterpret_cast<const char*>(token), static_cast<int>(size));
    command += "\r\n";
    return SendSmtpCommand(command, nullptr) ? SEC_E_OK : SEC_E_BAD_BINDINGS;
}

SECURITY_STATUS CSmtpClient::NTLMAuthPhase2(BYTE* buffer, DWORD size, DWORD& received) {
    if (!ReadCommandResponse(334, nullptr))
        return SEC_E_BAD_BINDINGS;
    CStringA token = DecodeChallenge(false);
    // Set before the size test, so the caller learns the token's length even when it does not fit.
    // The token must be smaller than the buffer: with size 2048, 2047 bytes pass and 2048 are
    // refused.
    received = static_cast<DWORD>(token.GetLength());
    if (received >= size)
        return SEC_E_INSUFFICIENT_MEMORY;
    memcpy(buffer, token.GetString(), received);
    return SEC_E_OK;
}

SECURITY_STATUS CSmtpClient::NTLMAuthPhase3(const BYTE* token, DWORD size) {
    CStringA command = Base64Line(reinterpret_cast<const char*>(token), static_cast<int>(size));
    command += "\r\n";
    // The 235 reply completes the log-on; a failed send and any other reply give the same status.
    if (!SendSecret(command, nullptr) || !ReadCommandResponse(235, nullptr))
        return SEC_E_CONTEXT_EXPIRED;
    return SEC_E_OK;
}

void CSmtpClient::Disconnect(int graceful) {
    // The reply to QUIT is read but its outcome ignored, since the socket is closed either way.
    if (m_bConnected && graceful && SendSmtpCommand("QUIT\r\n", nullptr))
        ReadCommandResponse(221, nullptr);
    // Cleared so that a second Disconnect, or the destructor, sends no further QUIT.
    m_bConnected = 0;
    _Close();
}
