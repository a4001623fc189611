// The server side of an NTLM exchange for the tests: a CHALLENGE and the check of the NTLMv2
// response against the known password, with nettle's own MD4 and HMAC-MD5.
#include "NtlmServerSide.h"

#include <nettle/hmac.h>
#include <nettle/md4.h>

namespace ntlm_server {

using Bytes = std::string;

// Writes each unit low byte first whatever the host's byte order: u"D" becomes 44 00.
std::string Utf16(const std::u16string& text) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

namespace {

Bytes Hmac(const Bytes& key, const Bytes& data) {
    hmac_md5_ctx ctx;
    hmac_md5_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_md5_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    Bytes out(16, 0);
    hmac_md5_digest(&ctx, 16, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

}  // namespace

// The caller must make sure that four bytes exist at that offset. Bytes are read unsigned to avoid
// sign extension, and the top one is widened before its shift so that values from 0x80 up do not
// overflow an int.
uint32_t Le32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string Field(const Bytes& token, size_t at) {
    if (token.size() < at + 8)
        return Bytes();
    // A security buffer is a 16-bit length, a 16-bit allocated size and a 32-bit offset; the mask
    // drops the allocated size. The bytes 04 00 04 00 30 00 00 00 mean 4 bytes at offset 48.
    const size_t length = Le32(token, at) & 0xFFFF;
    const size_t offset = Le32(token, at + 4);
    return offset + length <= token.size() ? token.substr(offset, length) : Bytes();
}

const std::string kServerChallenge("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
const std::string kTimestamp("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

std::string Challenge(size_t size) {
    Bytes info("\x07\x00\x08\x00", 4);
    info += kTimestamp;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x00D"
    // would be read as one character.
    info += Bytes(
        "\x02\x00\x04\x00"
        "D\0M\0",
        8);
    if (size > 0) {
        // Subtracts the 48-byte header, the 20 bytes of info so far, and 4 bytes each for this
        // entry's header and the end marker. For size 1000 that leaves 924, and 48 + 20 + 4 + 924
        // + 4 = 1000. A non-zero size must be at least 76, or the subtraction wraps.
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

bool Accepts(const std::string& auth, const std::u16string& user, const std::u16string& domain,
             const std::u16string& password) {
    if (auth.size() < 64 || auth.compare(0, 8, Bytes("NTLMSSP\0", 8)) != 0 || Le32(auth, 8) != 3)
        return false;
    if (Field(auth, 36) != Utf16(user) || Field(auth, 28) != Utf16(domain))
        return false;
    // The response starts with a 16-byte proof; the client's data that the proof covers follows
    // it.
    const Bytes nt = Field(auth, 20);
    const Bytes secret = Utf16(password);
    Bytes ntHash(16, 0);
    md4_ctx md4;
    md4_init(&md4);
    md4_update(&md4, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    md4_digest(&md4, 16, reinterpret_cast<uint8_t*>(ntHash.data()));
    // The NTLMv2 key uses the user name in upper case but the domain as given. Only a to z are
    // converted here.
    std::u16string upper = user;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    const Bytes key = Hmac(ntHash, Utf16(upper) + Utf16(domain));
    // The length test comes first because it guards the substr calls. The timestamp sits 8 bytes
    // into the client's data, at 16 + 8 = 24, so the client must have echoed the one from the
    // CHALLENGE.
    return nt.size() > 32 && Hmac(key, kServerChallenge + nt.substr(16)) == nt.substr(0, 16) &&
           nt.substr(24, 8) == kTimestamp;
}

}  // namespace ntlm_server
