// CSmtpClient: the SMTP and ESMTP client. It connects directly or through a SOCKS4, SOCKS5 or
// HTTP CONNECT proxy, reads the greeting, says HELO or EHLO, upgrades to TLS with STARTTLS,
// logs on with AUTH LOGIN, PLAIN, CRAM-MD5 or NTLM, sends a CSmtpMessage, a ready-made message
// in memory or a message file (with optional delivery status notification parameters) and
// closes with QUIT. Every protocol step is virtual, so a derived class can change one step.
//
// Results are integer flags (1 success, 0 failure); an optional error text receives the reason,
// most often the last server reply. Every wait for a reply is bounded by the time-out, which
// bounds each whole reply; a reply is at most 256 KB.
//
// Secrets: passwords, their encoded forms and the commands that carry them are wiped after use
// and never reach a log line or the last reply.
//
// Threads: a client is used by one thread at a time; every operation blocks that thread.
#pragma once

#include <functional>

#include "OrvoNetLib/NTLMClientAuth.h"
#include "OrvoNetLib/OXSocket.h"
#include "OrvoNetLib/OXSocketProxy.h"
#include "OrvoNetLib/SmtpAddress.h"
#include "OrvoNetLib/SmtpMessage.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CSmtpServer {
public:
    CString m_strHost;
    int m_nPort = 25;
    int m_nAuthMethod = 0;
    CString m_strUsername;
    CString m_strPassword;
};

class CSmtpClient : public CNTLMClientAuth {
public:
    // Authentication methods of Connect and ConnectESMTP; any other value is EHLO without a
    // log-on.
    enum {
        MethodNone = 0,
        MethodCramMD5 = 1,
        MethodLogin = 2,
        MethodPlain = 3,
        MethodNTLM = 4,
        MethodAuto = 5
    };
    // TLS modes (SetTlsMode).
    enum { TlsNever = 0, TlsWhenOffered = 1, TlsRequired = 2, TlsImplicit = 3 };
    static constexpr int kMaxReplyBytes = 256 * 1024;

    CSmtpClient();
    virtual ~CSmtpClient();
    CSmtpClient(const CSmtpClient&) = delete;
    CSmtpClient& operator=(const CSmtpClient&) = delete;

    SECURITY_STATUS NTLMAuthPhase1(const BYTE* token, DWORD size) override;
    SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD size, DWORD& received) override;
    SECURITY_STATUS NTLMAuthPhase3(const BYTE* token, DWORD size) override;

    // 1 when connected, greeted and (when asked) logged on. m_bConnected stays 1 when a step
    // after the TCP connection fails; the owner then calls Disconnect.
    virtual int Connect(const wchar_t* host, int method, const wchar_t* user, const wchar_t* password,
                        int port, CString* error);
    virtual int Connect(const CSmtpServer& server, CString* error);
    // QUIT when graceful (its reply not looked at), then the socket is closed and m_bConnected
    // cleared, also when QUIT cannot be sent.
    virtual void Disconnect(int graceful = 1);
    virtual void OnSendBodyStart() {}
    virtual void OnSendBodyEnd(int /*ok*/, CString /*error*/) {}
    // Asked before each chunk of a ready-made message; 0 stops the transfer (the send then
    // fails with "sending stopped by the caller" and the connection is closed).
    virtual int OnSendProgress(DWORD /*sent*/, DWORD /*total*/) { return 1; }
    virtual int AuthCramMD5(const wchar_t* user, const wchar_t* password, CString* error);
    virtual int ConnectESMTP(const wchar_t* name, const wchar_t* user, const wchar_t* password, int method,
                             CString* error);
    virtual int ConnectSMTP(const wchar_t* name, CString* error);
    // The method for a mechanism list (upper case): NTLM 4, CRAM-MD5 1, LOGIN 2, PLAIN 3, else 0.
    virtual int ChooseAuthenticationMethod(const CString& mechanisms);
    virtual int AuthLogin(const wchar_t* user, const wchar_t* password, CString* error);
    virtual int AuthPlain(const wchar_t* user, const wchar_t* password, CString* error);

protected:
    virtual int _CreateSocket();
    virtual int _ConnectViaSocks4(const wchar_t* host, int port, CString* error);
    virtual int _ConnectViaSocks5(const wchar_t* host, int port, CString* error);
    virtual int _ConnectViaHTTPProxy(const wchar_t* host, int port, CString* error);
    virtual int _Connect(const wchar_t* host, int port, CString* error);
    // The byte count; negative is an error (and 0 from _Receive a closed connection).
    virtual int _Send(const char* bytes, int length);
    virtual int _Receive(char* buffer, int size);
    virtual void _Close();
    virtual int _IsReadible(DWORD ms);

public:
    virtual CStringA FormMailFromCommand(const CSmtpAddress& from, DWORD dsn, int returnType, CString& envid);
    // Expects 250 or 251.
    virtual int SendRCPTForRecipient(DWORD dsn, const CSmtpAddress& recipient, CString* error);
    // Sends one part with its children in the model's form (header unless root, body, children,
    // footer). 0 when a piece cannot be sent or an attachment cannot be read.
    virtual int SendBodyPart(CSmtpBodyPart& part, int root, CString* error = nullptr);
    virtual int ReadCommandResponse(int code, int otherCode, CString* error);
    virtual int ReadCommandResponse(int code, CString* error);
    // Sends the whole command; an empty command counts as sent.
    virtual int SendSmtpCommand(const CStringA& command, CString* error);
    // Reads one complete reply into buffer: its last line has a blank after the code, or is
    // exactly three digits. Sets the last reply and its code.
    virtual int ReadSmtpResponse(CStringA& buffer, CString* error);

    // Sends one message; 1 when the server took it. Refuses, before anything is sent, an
    // address holding CR, LF or NUL ("invalid character in mail address") and an unreadable
    // attachment ("cannot read attachment file: <path>").
    int SendMessageW(CSmtpMessage& message, CString* error);
    // A ready-made message (header, blank line, dot-stuffed body, CR LF line ends).
    int SendMessageW(const char* bytes, DWORD count, CArray<CSmtpAddress>& recipients, CSmtpAddress& from,
                     CString& envid, CString* error, DWORD chunk, DWORD dsn, int returnType);
    int SendMessageW(const wchar_t* path, CArray<CSmtpAddress>& recipients, CSmtpAddress& from,
                     CString& envid, CString* error, DWORD chunk, DWORD dsn, int returnType);

    int IsConnected() const { return m_bConnected; }
    CString GetLastCommandResponse() const { return m_strLastCommandResponse; }
    int GetLastCommandResponseCode() const { return m_nLastCommandResponseCode; }
    DWORD GetTimeout() const { return m_dwTimeout; }
    void SetTimeout(DWORD ms) { m_dwTimeout = ms; }
    // "auto" (case counts) is this computer's host name.
    void SetHeloHostname(const CString& name);
    CString GetHeloHostName() const { return m_strHeloHostname; }
    void SetBoundAddress(const CString& address) { m_strBoundAddress = address; }
    CString GetBoundAddress() const { return m_strBoundAddress; }
    void SetTlsMode(int mode) { m_nTlsMode = mode; }
    int GetTlsMode() const { return m_nTlsMode; }
    // A PEM file of further authorities (empty: the system store only).
    void SetTlsCaFile(const wchar_t* path) { m_strTlsCaFile = path ? path : L""; }
    void SetIgnoreCertErrors(int flag) { m_bIgnoreCertErrors = flag; }
    // An empty host or a port <= 0 clears the proxy (type -1).
    void SetSmtpClientProxy(int type, CString host, int port, CString user, CString password);

    // 32 upper-case hexadecimal digits.
    static CString CreateNEWENVID();
    static void SecureEmptyString(CStringA& text) { COXSocket::SecureEmptyString(text); }
    static void SecureEmptyString(CString& text) { COXSocket::SecureEmptyString(text); }
    static void SecureEmptyString(char* text) { COXSocket::SecureEmptyString(text); }

    COXSocketProxy m_Proxy;

protected:
    // Sends all bytes through _Send.
    int SendAll(const char* bytes, int length);
    // EHLO, and STARTTLS with a second EHLO as the TLS mode asks.
    int SayEhlo(const wchar_t* name, CString* error);
    int SendSecret(CStringA& command, CString* error);
    // The decoded challenge of the last 334 reply.
    CStringA DecodeChallenge(bool firstWord) const;
    int SendEnvelope(CArray<CSmtpAddress>& recipients, CSmtpAddress& from, CString& envid, DWORD dsn,
                     int returnType, CString* error);
    int SendReadyMade(const std::function<int(char*, DWORD)>& read, DWORD total,
                      CArray<CSmtpAddress>& recipients, CSmtpAddress& from, CString& envid, CString* error,
                      DWORD chunk, DWORD dsn, int returnType);
    void StopInData(const CString& text, CString* error);

    COXSocket m_Socket;
    int m_bConnected = 0;
    CString m_strLastCommandResponse;
    CString m_strHeloHostname;
    DWORD m_dwTimeout = 60000;
    int m_nLastCommandResponseCode = 0;
    CString m_strBoundAddress;
    int m_nTlsMode = TlsWhenOffered;
    CString m_strTlsCaFile;
    int m_bIgnoreCertErrors = 0;
    CString m_strHost;  // the host of the connection, for the certificate check
};
