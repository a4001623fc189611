// CNTLMClientAuth against a server side played in the test: it checks the NTLMv2 response
// against the known password with its own MD4 and HMAC-MD5.
#include <gtest/gtest.h>
#include <nettle/hmac.h>
#include <nettle/md4.h>

#include <cstring>
#include <string>

#include "OrvoNetLib/NTLMClientAuth.h"

namespace {

using Bytes = std::basic_string<unsigned char>;

Bytes Utf16(const std::u16string& text) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

Bytes Hmac(const Bytes& key, const Bytes& data) {
    hmac_md5_ctx ctx;
    hmac_md5_set_key(&ctx, key.size(), key.data());
    hmac_md5_update(&ctx, data.size(), data.data());
    Bytes out(16, 0);
    hmac_md5_digest(&ctx, 16, out.data());
    return out;
}

std::uint32_t Le32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Bytes Field(const Bytes& token, size_t at) {
    const size_t length = token[at] | token[at + 1] << 8;
    return token.substr(Le32(token.data() + at + 4), length);
}

// The server: sends a CHALLENGE (with a timestamp in its target information, and as many
// padding bytes as asked) and checks the AUTHENTICATE.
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
        m_negotiateOk = size >= 16 && std::memcmp(token, "NTLMSSP\0", 8) == 0 && Le32(token + 8) == 1;
        return SEC_E_OK;
    }
    SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD size, DWORD& received) override {
        Bytes info = {7, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8};  // MsvAvTimestamp
        info += Bytes{2, 0, 4, 0, 'D', 0, 'M', 0};          // MsvAvNbDomainName
        if (m_challengeSize > 0) {  // a target name that fills the token up to the asked size
            const size_t pad = m_challengeSize - 48 - info.size() - 8;
            info += Bytes{9, 0, static_cast<unsigned char>(pad & 0xFF), static_cast<unsigned char>(pad >> 8)};
            info += Bytes(pad, 'x');
        }
        info += Bytes{0, 0, 0, 0};  // MsvAvEOL
        Bytes token(reinterpret_cast<const unsigned char*>("NTLMSSP\0"), 8);
        token += Bytes{2, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0, 0x05, 0x82, 0x89, 0xA2};
        token += m_serverChallenge;
        token += Bytes(8, 0);
        const auto lo = static_cast<unsigned char>(info.size() & 0xFF);
        const auto hi = static_cast<unsigned char>(info.size() >> 8);
        token += Bytes{lo, hi, lo, hi, 48, 0, 0, 0};
        token += info;
        if (token.size() > size)
            return SEC_E_INSUFFICIENT_MEMORY;
        std::memcpy(buffer, token.data(), token.size());
        received = static_cast<DWORD>(token.size());
        return SEC_E_OK;
    }
    SECURITY_STATUS NTLMAuthPhase3(const BYTE* token, DWORD size) override {
        const Bytes auth(token, size);
        m_userField = Field(auth, 36);
        m_domainField = Field(auth, 28);
        const Bytes nt = Field(auth, 20);
        Bytes password = Utf16(m_password);
        Bytes ntHash(16, 0);
        md4_ctx md4;
        md4_init(&md4);
        md4_update(&md4, password.size(), password.data());
        md4_digest(&md4, 16, ntHash.data());
        std::u16string upper = m_user;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        const Bytes key = Hmac(ntHash, Utf16(upper) + Utf16(m_domain));
        m_accepted = nt.size() > 16 && Hmac(key, m_serverChallenge + nt.substr(16)) == nt.substr(0, 16) &&
                     nt.substr(24, 8) == Bytes{1, 2, 3, 4, 5, 6, 7, 8};
        return m_accepted ? SEC_E_OK : SEC_E_INVALID_TOKEN;
    }

    std::u16string m_user, m_domain, m_password;
    size_t m_challengeSize;
    Bytes m_serverChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    int m_phase1 = 0;
    bool m_negotiateOk = false;
    bool m_accepted = false;
    Bytes m_userField, m_domainField;
};

TEST(NTLMClientAuth, DomainUserIsAcceptedByTheServersCheck) {
    PlayedServer server(u"user", u"DOMAIN", u"SecREt01");
    EXPECT_EQ(server.NTLMAuthenticate(L"DOMAIN\\user", L"SecREt01"), SEC_E_OK);
    EXPECT_TRUE(server.m_negotiateOk);
    EXPECT_TRUE(server.m_accepted);
    EXPECT_EQ(server.m_userField, Utf16(u"user"));
    EXPECT_EQ(server.m_domainField, Utf16(u"DOMAIN"));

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
    EXPECT_EQ(big.m_userField, Bytes());  // no answer was sent

    PlayedServer anonymous(u"", u"", u"pw");
    EXPECT_EQ(anonymous.NTLMAuthenticate(L"", L"pw"), SEC_E_NO_CREDENTIALS);
    EXPECT_EQ(anonymous.m_phase1, 0);

    struct Garbage : PlayedServer {
        Garbage() : PlayedServer(u"u", u"", u"p") {}
        SECURITY_STATUS NTLMAuthPhase2(BYTE* buffer, DWORD, DWORD& received) override {
            std::memcpy(buffer, "NTLMSSP\0\x02\0\0\0", 12);
            std::memset(buffer + 12, 0xFF, 40);
            received = 52;
            return SEC_E_OK;
        }
    } garbage;
    EXPECT_EQ(garbage.NTLMAuthenticate(L"u", L"p"), SEC_E_INVALID_TOKEN);
}

}  // namespace
