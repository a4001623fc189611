// The server side of an NTLM exchange for the tests: it makes a CHALLENGE (a fixed server
// challenge, a timestamp in its target information) and checks the AUTHENTICATE's NTLMv2
// response against the known password with its own MD4 and HMAC-MD5 (nettle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ntlm_server {

// The server challenge and the timestamp every CHALLENGE carries.
extern const std::string kServerChallenge;
extern const std::string kTimestamp;

// A CHALLENGE; with size > 0 a target name pads it to exactly size bytes.
std::string Challenge(size_t size = 0);
// True when the AUTHENTICATE names user in domain and its NTLMv2 response fits password.
bool Accepts(const std::string& authenticate, const std::u16string& user, const std::u16string& domain,
             const std::u16string& password);
std::string Utf16(const std::u16string& text);
uint32_t Le32(const std::string& bytes, size_t at);
// The payload of the security buffer at offset at of a token (empty when it lies outside).
std::string Field(const std::string& token, size_t at);

}  // namespace ntlm_server
