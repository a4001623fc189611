// COXTCPUtility: the overridable checks and the stream framing shared by the TCP client, its
// connections and the server. The framing reads the packet stream form: a 4-byte little-endian
// length L, then L bytes given to the packet's FromStream.
#pragma once

#include <functional>
#include <string>

#include "OrvoNetLib/OXPacket.h"
#include "OrvoPlatform/core/String.h"

class COXTCPUtility {
public:
    static constexpr int kDefaultMaxMessageSize = 16 * 1024 * 1024;

    virtual ~COXTCPUtility();

    // The check after a socket call: 1 unless result is -1. step names the call.
    virtual int Valid(CString step, int result);
    virtual void OnConnectionBroken(int slot);
    // Fills packet from the front of bytes: the number of bytes consumed for a ready packet
    // (> 0), 0 while more bytes are needed, -1 when they can never form a packet (a negative
    // length, one over the maximum message size, or a FromStream that fails).
    virtual int DecodeStream(COXPacket& packet, char* bytes, int length);
    // Writes packet's stream into buffer (its size in length): 1 with the stream's size in
    // length; 0 when the buffer is too small (length is then the size needed).
    virtual int EncodeStream(COXPacket& packet, char* buffer, int& length);

    // The largest L the framing accepts.
    void SetMaxMessageSize(int bytes) { m_nMaxMessageSize = bytes > 0 ? bytes : kDefaultMaxMessageSize; }
    int GetMaxMessageSize() const { return m_nMaxMessageSize; }

protected:
    int m_nMaxMessageSize = kDefaultMaxMessageSize;
};

// The bytes of one connection that the framing has not consumed yet, and the loop that cuts
// whole streams out of them. At most 4 + the maximum message size bytes wait at a time.
class COXStreamBuffer {
public:
    // Appends bytes, then hands each whole stream to ready as a COXPacket (a COXMessage when
    // messages is nonzero) until ready answers false or more bytes are needed. Answers the
    // number of packets handed on, or -1 when the bytes can never form a packet.
    int Feed(COXTCPUtility& framing, const char* bytes, int length, int messages,
             const std::function<bool(COXPacket&)>& ready);
    size_t Pending() const { return m_bytes.size() - m_consumed; }
    void Clear() {
        m_bytes.clear();
        m_consumed = 0;
    }

private:
    std::string m_bytes;
    size_t m_consumed = 0;
};
