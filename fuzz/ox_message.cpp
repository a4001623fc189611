// Packet and message streams from a peer: COXMessage::FromStream over the input, the packet's
// typed reads over what it kept, and a round trip of what was accepted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrvoNetLib/OXMessage.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    COXMessage message;
    const int ok = message.FromStream(bytes, length);
    Check(ok == 0 || ok == 1);
    Check(message.GetPacketSize() >= 32);
    if (!ok) {
        Check(message.GetPacketSize() == 32);
    } else {
        Check(message.GetPacketSize() == length + 4);
        int streamLength = 0;
        Check(message.ToStream(nullptr, streamLength) == 0);
        std::vector<char> stream(static_cast<size_t>(streamLength));
        Check(message.ToStream(stream.data(), streamLength) == 1);
        COXMessage back;
        Check(back.FromStream(stream.data() + 4, streamLength - 4) == 1);
        Check(back.GetPacketSize() == message.GetPacketSize());
    }

    // Typed reads of the same bytes as a plain packet: each either reads or leaves off.
    COXPacket packet;
    Check(packet.FromStream(bytes, length) == 1);
    for (int i = 0; i < 64; ++i) {
        CString text;
        int value = 0;
        std::uint64_t wide = 0;
        if (!packet.GetString(text) && !packet.GetInt(value) && !packet.GetULONGLONG(wide))
            break;
        Check(text.GetLength() <= length);
    }
    return 0;
}
