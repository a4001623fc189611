// The TCP server's framing over random chunkings: the input's first bytes choose the cuts, the
// rest is the stream a peer sends. Fed in pieces or whole, the same packets come out, and the
// waiting bytes stay bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXTCPUtility.h"

#include "FuzzSupport.h"

namespace {

struct Outcome {
    std::vector<std::string> payloads;
    bool broken = false;
};

Outcome Run(const std::string& stream, const std::vector<size_t>& cuts, int messages) {
    COXTCPUtility framing;
    framing.SetMaxMessageSize(4096);
    COXStreamBuffer buffer;
    Outcome outcome;
    size_t at = 0;
    for (size_t i = 0; at < stream.size() && !outcome.broken; ++i) {
        const size_t piece = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        const size_t size = std::min(piece, stream.size() - at);
        const int handed = buffer.Feed(
            framing, stream.data() + at, static_cast<int>(size), messages, [&](COXPacket& packet) {
                outcome.payloads.emplace_back(
                    packet.GetData() ? packet.GetData() : "",
                    packet.GetData() ? static_cast<size_t>(packet.GetPacketSize() - (messages ? 32 : 0)) : 0);
                return true;
            });
        outcome.broken = handed < 0;
        Check(buffer.Pending() <= 4 + 4096 + size);
        at += size;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int messages = data[0] & 1;
    const size_t cutCount = 1 + data[1] % 8;
    std::vector<size_t> cuts;
    size_t offset = 2;
    for (size_t i = 0; i < cutCount && offset < size; ++i, ++offset)
        cuts.push_back(1 + data[offset] % 64);
    const std::string stream(reinterpret_cast<const char*>(data) + offset, size - offset);

    const Outcome whole = Run(stream, {}, messages);
    const Outcome pieces = Run(stream, cuts, messages);
    Check(whole.broken == pieces.broken);
    Check(whole.payloads == pieces.payloads);
    return 0;
}
