// CNTLMClientAuth: the client side of an NTLM log-on. The tokens are made here as MS-NLMP
// describes them: NEGOTIATE, then AUTHENTICATE with an NTLMv2 response to the server's
// CHALLENGE (MD4 and HMAC-MD5 over nettle, the server's timestamp from its target information,
// a client challenge from getrandom). A derived class carries the tokens through the three
// phases. An empty user name gives SEC_E_NO_CREDENTIALS (there is no logged-on user's single
// sign-on). Passwords and keys are wiped after use. One exchange at a time per object.
#pragma once

#include <cstdint>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

using SECURITY_STATUS = std::int32_t;
constexpr SECURITY_STATUS SEC_E_OK = 0;
constexpr SECURITY_STATUS SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr SECURITY_STATUS SEC_I_COMPLETE_NEEDED = 0x00090313;
constexpr SECURITY_STATUS SEC_I_COMPLETE_AND_CONTINUE = 0x00090314;
constexpr SECURITY_STATUS SEC_E_INSUFFICIENT_MEMORY = static_cast<SECURITY_STATUS>(0x80090300u);
constexpr SECURITY_STATUS SEC_E_UNSUPPORTED_FUNCTION = static_cast<SECURITY_STATUS>(0x80090302u);
constexpr SECURITY_STATUS SEC_E_INVALID_TOKEN = static_cast<SECURITY_STATUS>(0x80090308u);
constexpr SECURITY_STATUS SEC_E_NO_CREDENTIALS = static_cast<SECURITY_STATUS>(0x8009030Eu);
constexpr SECURITY_STATUS SEC_E_CONTEXT_EXPIRED = static_cast<SECURITY_STATUS>(0x80090317u);
constexpr SECURITY_STATUS SEC_E_BAD_BINDINGS = static_cast<SECURITY_STATUS>(0x80090346u);

class CNTLMClientAuth {
public:
    CNTLMClientAuth() = default;
    ~CNTLMClientAuth();
    CNTLMClientAuth(const CNTLMClientAuth&) = delete;
    CNTLMClientAuth& operator=(const CNTLMClientAuth&) = delete;

    // The whole exchange; a user "DOMAIN\name" splits at the first backslash.
    SECURITY_STATUS NTLMAuthenticate(const wchar_t* user, const wchar_t* password);
    DWORD GetBufferSize() const { return m_dwBufferSize; }
    void SetBufferSize(DWORD size) { m_dwBufferSize = size; }

    // The client's first token goes to the server.
    virtual SECURITY_STATUS NTLMAuthPhase1(const BYTE* token, DWORD size) = 0;
    // The server's token into buffer (size bytes of room); its length in received.
    virtual SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD size, DWORD& received) = 0;
    // The client's answer goes to the server, which accepts it or not.
    virtual SECURITY_STATUS NTLMAuthPhase3(const BYTE* token, DWORD size) = 0;

protected:
    SECURITY_STATUS DoNTLMAuthentication(const CString& user, const CString& password, const CString& domain);
    // One step: no input makes NEGOTIATE (SEC_I_CONTINUE_NEEDED); the server's CHALLENGE makes
    // AUTHENTICATE (SEC_E_OK, done). An output that does not fit gives
    // SEC_E_INSUFFICIENT_MEMORY, a malformed CHALLENGE SEC_E_INVALID_TOKEN.
    SECURITY_STATUS GenClientContext(const BYTE* input, DWORD inputSize, BYTE* output, DWORD& outputSize,
                                     int& done, const CString& user, const CString& password,
                                     const CString& domain);
    // Ends the exchange's state (the credentials and context of the exchange).
    void ReleaseHandles();

    // The exchange's own state in place of the system's handles.
    struct Credentials {
        bool acquired = false;
    } m_hCredentials;
    struct Context {
        int stage = 0;  // 0 none, 1 NEGOTIATE sent, 2 AUTHENTICATE made
        std::uint32_t flags = 0;
    } m_hContext;
    DWORD m_dwBufferSize = 0x4000;
};
