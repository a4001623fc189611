// NTLM tokens (NEGOTIATE, AUTHENTICATE with NTLMv2) over nettle.
#include "OrvoNetLib/NTLMClientAuth.h"

#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "OrvoPlatform/core/Clock.h"

namespace {

// Builds the two client tokens of an NTLM log-on and drives the exchange that carries them.
// NTLMAuthenticate splits the user name and calls DoNTLMAuthentication, which alternates
// GenClientContext with the three phase methods of the derived class. GenClientContext makes
// NEGOTIATE when it gets no input and AUTHENTICATE from the server's CHALLENGE. The stage in
// m_hContext enforces that order, and ReleaseHandles puts it back to 0 before and after an
// exchange. Token fields are little-endian and text is UTF-16LE, written through the small Put and
// Utf16 helpers.
constexpr std::uint32_t kUnicode = 0x00000001;
constexpr std::uint32_t kOem = 0x00000002;
constexpr std::uint32_t kRequestTarget = 0x00000004;
constexpr std::uint32_t kNtlm = 0x00000200;
constexpr std::uint32_t kAlwaysSign = 0x00008000;
constexpr std::uint32_t kExtendedSecurity = 0x00080000;
constexpr std::uint32_t kTargetInfo = 0x00800000;
constexpr std::uint32_t k128 = 0x20000000;
constexpr std::uint32_t k56 = 0x80000000;
// The capabilities offered in NEGOTIATE, and the mask for what is taken over from the server's
// flags. Together they are 0xA0888207, on the wire 07 82 88 A0.
constexpr std::uint32_t kClientFlags =
    kUnicode | kOem | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSecurity | kTargetInfo | k128 | k56;
const char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0'};
// 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kFileTimeEpoch = 116444736000000000ull;

using Bytes = std::basic_string<unsigned char>;

void Put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// The top byte is cast before the shift because a BYTE is promoted to a signed int, and a value of
// 0x80 or more shifted by 24 would not fit it.
std::uint32_t Get32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Get16(const BYTE* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// UTF-16LE bytes of a text (characters outside the BMP as surrogate pairs).
Bytes Utf16(const CString& text) {
    Bytes out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<std::uint32_t>(text.GetAt(i));
        if (c >= 0x10000) {
            // A surrogate pair splits the 20 bits left after subtracting 0x10000. U+1F600 leaves
            // 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00, so the
            // bytes are 3D D8 00 DE.
            Put16(out, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            Put16(out, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            Put16(out, static_cast<std::uint16_t>(c));
        }
    }
    return out;
}

// Zeroes the bytes before clear(), which by itself only drops the length and leaves the content in
// memory. explicit_bzero is used because a plain memset of a dying buffer may be optimised away.
void Wipe(Bytes& bytes) {
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

void HmacMd5(const Bytes& key, const Bytes& data, unsigned char out[16]) {
    hmac_md5_ctx ctx;
    hmac_md5_set_key(&ctx, key.size(), key.data());
    hmac_md5_update(&ctx, data.size(), data.data());
    hmac_md5_digest(&ctx, 16, out);
    // The context holds state derived from the key, so it is wiped like the key itself.
    explicit_bzero(&ctx, sizeof ctx);
}

}  // namespace

CNTLMClientAuth::~CNTLMClientAuth() {
    ReleaseHandles();
}

// Returns to stage 0 with no credentials acquired. From here GenClientContext refuses a CHALLENGE
// until it has made a new NEGOTIATE.
void CNTLMClientAuth::ReleaseHandles() {
    m_hCredentials = Credentials();
    m_hContext = Context();
}

SECURITY_STATUS CNTLMClientAuth::NTLMAuthenticate(const wchar_t* user, const wchar_t* password) {
    CString name(user ? user : L"");
    if (name.IsEmpty())
        return SEC_E_NO_CREDENTIALS;
    CString domain;
    const int slash = name.Find(L'\\');
    if (slash >= 0) {
        domain = name.Left(slash);
        name = name.Mid(slash + 1);
    }
    ReleaseHandles();
    const SECURITY_STATUS status = DoNTLMAuthentication(name, CString(password ? password : L""), domain);
    ReleaseHandles();
    return status;
}

SECURITY_STATUS CNTLMClientAuth::DoNTLMAuthentication(const CString& user, const CString& password,
                                                      const CString& domain) {
    // A buffer size of 0 still allocates one byte, while outputSize stays 0, so the first token is
    // refused as too large.
    BYTE* input = new (std::nothrow) BYTE[m_dwBufferSize ? m_dwBufferSize : 1];
    BYTE* output = new (std::nothrow) BYTE[m_dwBufferSize ? m_dwBufferSize : 1];
    if (!input || !output) {
        delete[] input;
        delete[] output;
        return SEC_E_INSUFFICIENT_MEMORY;
    }
    int done = 0;
    DWORD outputSize = m_dwBufferSize;
    SECURITY_STATUS status = GenClientContext(nullptr, 0, output, outputSize, done, user, password, domain);
    if (status >= 0)
        status = NTLMAuthPhase1(output, outputSize);
    // Success codes, SEC_I_CONTINUE_NEEDED among them, are not negative; SEC_E codes are. A
    // CHALLENGE that is accepted sets done, so the loop ends once phase 3 has sent the answer, and
    // the status of phase 3 is the result.
    while (status >= 0 && !done) {
        DWORD received = 0;
        status = NTLMAuthPhase2(input, m_dwBufferSize, received);
        if (status < 0)
            break;
        // The length comes from the derived class, so it is checked against the room before the
        // token is parsed.
        if (received > m_dwBufferSize) {
            status = SEC_E_INSUFFICIENT_MEMORY;
            break;
        }
        outputSize = m_dwBufferSize;
        status = GenClientContext(input, received, output, outputSize, done, user, password, domain);
        if (status < 0)
            break;
        status = NTLMAuthPhase3(output, outputSize);
    }
    explicit_bzero(output, m_dwBufferSize);
    delete[] input;
    delete[] output;
    return status;
}

SECURITY_STATUS CNTLMClientAuth::GenClientContext(const BYTE* input, DWORD inputSize, BYTE* output,
                                                  DWORD& outputSize, int& done, const CString& user,
                                                  const CString& password, const CString& domain) {
    done = 0;
    if (!input) {
        if (user.IsEmpty())
            return SEC_E_NO_CREDENTIALS;
        m_hCredentials.acquired = true;
        // NEGOTIATE is 32 bytes: signature 8, type 4, flags 4 and two empty 8-byte fields. Their
        // offset of 32 therefore points at the end of the token.
        Bytes token(reinterpret_cast<const unsigned char*>(kSignature), 8);
        Put32(token, 1);
        Put32(token, kClientFlags);
        for (int i = 0; i < 2; ++i) {  // empty domain and workstation fields
            Put16(token, 0);
            Put16(token, 0);
            Put32(token, 32);
        }
        if (token.size() > outputSize)
            return SEC_E_INSUFFICIENT_MEMORY;
        std::memcpy(output, token.data(), token.size());
        outputSize = static_cast<DWORD>(token.size());
        m_hContext.stage = 1;
        return SEC_I_CONTINUE_NEEDED;
    }
    // A CHALLENGE is taken once, directly after NEGOTIATE. Stage 2 refuses a second one.
    if (!m_hCredentials.acquired || m_hContext.stage != 1)
        return SEC_E_UNSUPPORTED_FUNCTION;

    // The CHALLENGE: signature, type 2, target name, flags, server challenge, target info.
    if (inputSize < 48 || std::memcmp(input, kSignature, 8) != 0 || Get32(input + 8) != 2)
        return SEC_E_INVALID_TOKEN;
    const std::uint32_t serverFlags = Get32(input + 20);
    const Bytes serverChallenge(input + 24, 8);
    const std::uint16_t infoLength = Get16(input + 40);
    const std::uint32_t infoOffset = Get32(input + 44);
    // The offset is compared first so that the subtraction cannot wrap. With 100 bytes of input
    // and offset 60, a length of 50 fails because only 40 bytes are left.
    if (infoOffset > inputSize || infoLength > inputSize - infoOffset)
        return SEC_E_INVALID_TOKEN;
    const Bytes targetInfo(input + infoOffset, infoLength);

    // The server's time from its target information (MsvAvTimestamp), else the clock.
    bool serverTime = false;
    Bytes timestamp;
    for (size_t pos = 0; pos + 4 <= targetInfo.size();) {
        const std::uint16_t id = Get16(targetInfo.data() + pos);
        const std::uint16_t length = Get16(targetInfo.data() + pos + 2);
        // The list is made of 2-byte id, 2-byte length and value. Id 0 ends it, and an entry
        // reaching past the end stops the walk, keeping a timestamp found before it.
        if (id == 0 || pos + 4 + length > targetInfo.size())
            break;
        if (id == 7 && length == 8) {
            timestamp.assign(targetInfo.data() + pos + 4, 8);
            serverTime = true;
        }
        pos += 4 + length;
    }
    if (!serverTime) {
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::CurrentTime().time_since_epoch());
        // Microseconds times 10 are the 100-nanosecond ticks the token uses, counted from 1601
        // after the epoch is added.
        const std::uint64_t ticks = kFileTimeEpoch + static_cast<std::uint64_t>(since.count()) * 10;
        for (int i = 0; i < 8; ++i)
            timestamp.push_back(static_cast<unsigned char>((ticks >> (8 * i)) & 0xFF));
    }
    unsigned char clientChallenge[8];
    if (getrandom(clientChallenge, sizeof clientChallenge, 0) != static_cast<ssize_t>(sizeof clientChallenge))
        return SEC_E_INSUFFICIENT_MEMORY;

    // NTOWFv2 = HMAC-MD5(MD4(UTF-16LE(password)), UTF-16LE(upper-case user + domain)).
    Bytes secret = Utf16(password);
    Bytes ntHash(16, 0);
    md4_ctx md4;
    md4_init(&md4);
    md4_update(&md4, secret.size(), secret.data());
    md4_digest(&md4, 16, ntHash.data());
    Wipe(secret);
    // Only the user name is upper-cased; the domain enters the key as it was given.
    CString upper = user;
    upper.MakeUpper();
    Bytes identity = Utf16(upper);
    identity += Utf16(domain);
    Bytes responseKey(16, 0);
    HmacMd5(ntHash, identity, responseKey.data());
    Wipe(ntHash);

    Bytes blob = {1, 1, 0, 0, 0, 0, 0, 0};
    blob += timestamp;
    blob.append(clientChallenge, 8);
    blob += Bytes(4, 0);
    blob += targetInfo;
    blob += Bytes(4, 0);
    unsigned char proof[16];
    // The proof covers the server challenge followed by the blob, but only proof and blob are
    // sent. The blob must go out byte for byte as hashed here, or the server's own calculation
    // differs.
    HmacMd5(responseKey, serverChallenge + blob, proof);
    Bytes ntResponse(proof, 16);
    ntResponse += blob;
    Bytes lmResponse(24, 0);
    // Without a server timestamp the LM field carries a 16-byte HMAC and the client challenge;
    // with one it stays 24 zero bytes. It needs responseKey, which is why the key is wiped only
    // afterwards.
    if (!serverTime) {
        unsigned char lm[16];
        HmacMd5(responseKey, serverChallenge + Bytes(clientChallenge, 8), lm);
        lmResponse.assign(lm, 16);
        lmResponse.append(clientChallenge, 8);
    }
    Wipe(responseKey);

    const std::uint32_t flags = (serverFlags & kClientFlags) | kNtlm | kUnicode;
    m_hContext.flags = flags;
    const Bytes domainBytes = Utf16(domain);
    const Bytes userBytes = Utf16(user);
    const Bytes* fields[] = {&lmResponse, &ntResponse, &domainBytes, &userBytes, nullptr, nullptr};
    Bytes token(reinterpret_cast<const unsigned char*>(kSignature), 8);
    Put32(token, 3);
    // The fixed part is 64 bytes: signature 8, type 4, six 8-byte descriptors, flags 4. With 40
    // bytes of target information the LM response lies at 64, the NT response (16 + 32 + 40 = 88
    // bytes) at 88 and the domain at 176. The later loop must append in this same order.
    std::uint32_t offset = 64;
    for (const Bytes* field : fields) {
        const auto length = static_cast<std::uint32_t>(field ? field->size() : 0);
        // The descriptors store lengths in 16 bits, so a longer field is refused instead of being
        // cut.
        if (length > 0xFFFF)
            return SEC_E_INSUFFICIENT_MEMORY;
        Put16(token, static_cast<std::uint16_t>(length));
        Put16(token, static_cast<std::uint16_t>(length));
        Put32(token, offset);
        offset += length;
    }
    Put32(token, flags);
    for (const Bytes* field : fields) {
        if (field)
            token += *field;
    }
    if (token.size() > outputSize)
        return SEC_E_INSUFFICIENT_MEMORY;
    std::memcpy(output, token.data(), token.size());
    outputSize = static_cast<DWORD>(token.size());
    m_hContext.stage = 2;
    done = 1;
    return SEC_E_OK;
}
