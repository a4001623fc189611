// CNTLMClientAuth against the tests' NTLM server side, which checks the NTLMv2 response
// against the known password with its own MD4 and HMAC-MD5.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "NtlmServerSide.h"
#include "OrvoNetLib/NTLMClientAuth.h"

namespace {

using ntlm_server::Utf16;

// The server: sends a CHALLENGE (padded to a size when asked) and checks the AUTHENTICATE.
class PlayedServer : public CNTLMClientAuth {
public:
    PlayedServer(std::u16string user, std::u16string domain, std::u16string password,
                 size_t challengeSize = 0)
        : m_user(std::move(user)),
          m_domain(std::move(domain)),
          m_password(std::move(password)),
          m_challengeSize(challengeSize) {}

    SECURITY_STATUS NTLMAuthPhase1(const BYTE* token, DWORD size) override {
        ++m_phase1;
        const std::string negotiate(reinterpret_cast<const char*>(token), size);
        // The signature is eight bytes with its closing zero, so its length is given explicitly; a
        // plain C string would stop before the zero. The little-endian number at offset 8 is the
        // message type, 1 for NEGOTIATE.
        m_negotiateOk = size >= 16 && negotiate.compare(0, 8, std::string("NTLMSSP\0", 8)) == 0 &&
                        ntlm_server::Le32(negotiate, 8) == 1;
        return SEC_E_OK;
    }
    SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD size, DWORD& received) override {
        const std::string token = ntlm_server::Challenge(m_challengeSize);
        // A token larger than the caller's buffer is refused before the copy, and received is left
        // as it was.
        if (token.size() > size)
            return SEC_E_INSUFFICIENT_MEMORY;
        std::memcpy(buffer, token.data(), token.size());
        received = static_cast<DWORD>(token.size());
        return SEC_E_OK;
    }
    SECURITY_STATUS NTLMAuthPhase3(const BYTE* token, DWORD size) override {
        const std::string auth(reinterpret_cast<const char*>(token), size);
        // Offsets 36 and 28 are where an AUTHENTICATE message describes its user and domain
        // fields. Both are stored before the verdict, so a test can look at them after a refusal
        // too.
        m_userField = ntlm_server::Field(auth, 36);
        m_domainField = ntlm_server::Field(auth, 28);
        m_accepted = ntlm_server::Accepts(auth, m_user, m_domain, m_password);
        return m_accepted ? SEC_E_OK : SEC_E_INVALID_TOKEN;
    }

    std::u16string m_user, m_domain, m_password;
    size_t m_challengeSize;
    // Counts the NEGOTIATE messages received, so a test can show that none was sent.
    int m_phase1 = 0;
    bool m_negotiateOk = false;
    bool m_accepted = false;
    std::string m_userField, m_domainField;
};

TEST(NTLMClientAuth, DomainUserIsAcceptedByTheServersCheck) {
    PlayedServer server(u"user", u"DOMAIN", u"SecREt01");
    EXPECT_EQ(server.NTLMAuthenticate(L"DOMAIN\\user", L"SecREt01"), SEC_E_OK);
    EXPECT_TRUE(server.m_negotiateOk);
    EXPECT_TRUE(server.m_accepted);
    EXPECT_EQ(server.m_userField, Utf16(u"user"));
    EXPECT_EQ(server.m_domainField, Utf16(u"DOMAIN"));

    // The client logs on exactly as before and only the password known to the server differs, so
    // the refusal must come from the response check.
    PlayedServer wrong(u"user", u"DOMAIN", u"other");
    EXPECT_EQ(wrong.NTLMAuthenticate(L"DOMAIN\\user", L"SecREt01"), SEC_E_INVALID_TOKEN);

    // Two backslashes split at the first.
    PlayedServer twice(u"b\\c", u"a", u"pw");
    EXPECT_EQ(twice.NTLMAuthenticate(L"a\\b\\c", L"pw"), SEC_E_OK);
    EXPECT_EQ(twice.m_userField, Utf16(u"b\\c"));
}

TEST(NTLMClientAuth, Failures) {
    // A CHALLENGE that fills the whole token buffer leaves no room for the answer.
    PlayedServer big(u"user", u"", u"pw", 16384);
    EXPECT_EQ(big.NTLMAuthenticate(L"user", L"pw"), SEC_E_INSUFFICIENT_MEMORY);
    // m_userField is filled in phase 3 only, so an empty one shows that the exchange stopped after
    // the CHALLENGE.
    EXPECT_EQ(big.m_userField, std::string());  // no answer was sent

    PlayedServer anonymous(u"", u"", u"pw");
    EXPECT_EQ(anonymous.NTLMAuthenticate(L"", L"pw"), SEC_E_NO_CREDENTIALS);
    // Without a user name the logon has to fail before the first message goes out.
    EXPECT_EQ(anonymous.m_phase1, 0);

    // Replaces only the CHALLENGE step; the other two phases stay those of PlayedServer.
    struct Garbage : PlayedServer {
        Garbage() : PlayedServer(u"u", u"", u"p") {}
        SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD, DWORD& received) override {
            // Twelve bytes form a valid start: the eight-byte signature and the little-endian
            // message type 2. The client therefore cannot turn the token down by its type alone.
            std::memcpy(buffer, "NTLMSSP\0\x02\0\0\0", 12);
            // Every length and offset behind the type now reads as all ones, far outside the 52
            // bytes (12 + 40) reported as received.
            std::memset(buffer + 12, 0xFF, 40);
            received = 52;
            return SEC_E_OK;
        }
    } garbage;
    EXPECT_EQ(garbage.NTLMAuthenticate(L"u", L"p"), SEC_E_INVALID_TOKEN);
}

}  // namespace
