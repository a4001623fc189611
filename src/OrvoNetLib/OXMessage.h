// COXMessage: a packet with a 28-byte header of seven 32-bit words, an optional DES-encrypted
// payload (flag 1) and an optional checksum (flag 2). Stream form: a count word (payload bytes
// on the stream + 28), the seven header words (0 caller's, 1 flags, 2 the same count, 3
// checksum, 4-6 caller's), then the payload. An encrypted payload goes out as its DES-CBC
// ciphertext, zero-padded to a multiple of 8; both count words count those bytes, and the
// received payload keeps the zero padding. The checksum is an integrity check, not an
// authentication.
//
// The key is a process-wide setting (SetMessageKey, default "tremolavzug"), read under a lock.
// A message belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "OrvoNetLib/OXPacket.h"

class COXMessage : public COXPacket {
public:
    static constexpr int kHeaderSize = 28;
    enum { kFlagEncrypted = 1, kFlagChecksum = 2 };

    COXMessage();
    COXMessage(const COXMessage& other) = default;
    COXMessage& operator=(const COXMessage& other) = default;
    ~COXMessage() override = default;

    // word 0, the slot session id, words 4, 5 and 6.
    void SetHeader(int word0, int slotSessionId, int word4, int word5, int word6);
    void SetMessageFlag(unsigned flags) { m_header[1] = static_cast<int>(flags); }
    void SetSlotSessionId(int id) { m_nSlotSessionId = id; }
    // Header word 0..6 (0 for another index).
    int GetHeaderWord(int index) const;
    unsigned GetMessageFlag() const { return static_cast<unsigned>(m_header[1]); }
    int GetSlotSessionId() const { return m_nSlotSessionId; }

    static void SetMessageKey(const CStringA& key);
    static CStringA GetMessageKey();

    // The payload size + 32.
    int GetPacketSize() const override;
    int ToStream(char* buffer, int& length) override;
    // Takes the stream without its first count word. Answers 0 for fewer than 28 bytes, an
    // encrypted payload that is not a multiple of 8, a checksum or a count word that does not
    // match; the payload is then empty and the header words are those received.
    int FromStream(const char* bytes, int length) override;
    void FromMessage(const COXMessage& other);

    // The checksum of the payload: a CRC-32 table walk without reflection of the input or a
    // final XOR; up to 4 bytes it is the bytes read as a big-endian number.
    static std::uint32_t Checksum(const unsigned char* bytes, int length);

private:
    int m_header[7] = {};
    int m_nSlotSessionId = 0;
};
