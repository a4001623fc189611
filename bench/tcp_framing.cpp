// The TCP server's framing against a plain poll loop, on 127.0.0.1: the corpus pages (the files
// as stored) cycled to 20,000 COXMessage streams with a checksum (flag 2), sent by 8 clients.
//   tcp_framing <corpus folder> [rounds, default 5]
// Ours: COXTCPServer with message streams (framing, COXMessage::FromStream, OnReceiveTcpMessage
// keeping each payload's size and checksum). The peer: one poll loop over the same 8 sockets
// that splits the same frames from a std::vector per connection, checks the same checksum and
// keeps the same figures. The sides alternate round by round; each side's best round counts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BenchSupport.h"
#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXTCPServer.h"

namespace {

// Times two receivers on identical traffic and accepts the times only if both counted the same.
// main turns each stored page into one ready-made stream, then alternates RunOurs and RunPeer,
// which both connect their clients first and start the clock only for sending and receiving.
// SendAll feeds either side from its own threads while the receiver counts messages, payload bytes
// and checksums into a Figures. Both receivers finish by reaching kMessages, so the clock covers
// the handling of the last message and not just its sending.
constexpr int kMessages = 20000;
constexpr int kClients = 8;

// What the two sides must agree on. The checksums are summed, so the order in which messages of
// different connections arrive does not matter.
struct Figures {
    long long messages = 0;
    long long bytes = 0;
    std::uint64_t checksums = 0;
};

// Takes files with ".htm" anywhere in the name, so "a.html" counts too. A folder that cannot be
// read gives an empty list, which main reports. Sorting fixes the order, since a directory is
// listed in no particular one.
std::vector<std::string> StoredPages(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().find(".htm") != std::string::npos)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        pages.push_back(bytes.str());
    }
    return pages;
}

// ToStream runs twice: with a null buffer it only reports the length, then it writes into a string
// of that size.
std::string Stream(const std::string& payload) {
    COXMessage message;
    message.SetMessageFlag(COXMessage::kFlagChecksum);
    message.PutPacketData(payload.data(), static_cast<int>(payload.size()));
    int length = 0;
    message.ToStream(nullptr, length);
    std::string stream(static_cast<size_t>(length), '\0');
    message.ToStream(stream.data(), length);
    return stream;
}

// The port in address stays 0, so bind picks a free one and getsockname reads it back. The probe
// is closed so that the server can bind the same port.
int FreePort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

int ConnectTo(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The 8 clients: client c sends messages c, c + 8, c + 16, ... of the cycled pages.
void SendAll(const std::vector<int>& sockets, const std::vector<std::string>& streams) {
    std::vector<std::thread> senders;
    for (int c = 0; c < kClients; ++c) {
        senders.emplace_back([&, c] {
            for (int m = c; m < kMessages; m += kClients) {
                // streams must not be empty because of the modulo; main makes sure of that. With 3
                // pages, message 11 is page 2.
                const std::string& stream = streams[static_cast<size_t>(m) % streams.size()];
                size_t sent = 0;
                // send may take only part of a stream, so the loop goes on from the first unsent
                // byte. MSG_NOSIGNAL turns a closed connection into an error return instead of a
                // SIGPIPE that would end the process.
                while (sent < stream.size()) {
                    ssize_t n = send(sockets[c], stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        return;
                    sent += static_cast<size_t>(n);
                }
            }
        });
    }
    for (std::thread& t : senders)
        t.join();
}

class CountingServer : public COXTCPServer {
public:
    // Stops the server while the counters below still exist; left to the base destructor, a
    // callback could reach members already destroyed.
    ~CountingServer() override { StopTcpServer(); }
    void OnNewTcpConnection(int, CString) override { ++connections; }
    void OnReceiveTcpMessage(int, COXPacket& packet) override {
        auto& message = static_cast<COXMessage&>(packet);
        // Takes off the 4-byte length and the 28-byte header, as the peer does, so both count
        // payload only: a packet of 1,032 bytes adds 1,000.
        figures.bytes += message.GetPacketSize() - 32;
        figures.checksums += static_cast<std::uint32_t>(message.GetHeaderWord(3));
        // done is set after the figures are updated. Being atomic, it also makes them visible to
        // RunOurs, which copies them only after seeing it.
        if (++figures.messages == kMessages)
            done = true;
    }
    std::atomic<int> connections{0};
    std::atomic<bool> done{false};
    Figures figures;
};

double RunOurs(const std::vector<std::string>& streams, Figures& figures) {
    CountingServer server;
    server.SetMessageStream(1);
    const int port = FreePort();
    CString error;
    if (!server.StartTcpServer(L"127.0.0.1", port, &error))
        return -1;
    std::vector<int> sockets;
    for (int c = 0; c < kClients; ++c)
        sockets.push_back(ConnectTo(port));
    // Waits until the server has reported all clients, so that accepting connections stays outside
    // the clock.
    while (server.connections < kClients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seconds = bench::Time([&] {
        // Sending has its own thread because this one has to watch for done.
        std::thread sender([&] { SendAll(sockets, streams); });
        while (!server.done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sender.join();
    });
    figures = server.figures;
    for (int s : sockets)
        close(s);
    return seconds;
}

// The peer: a poll loop that splits the frames itself.
double RunPeer(const std::vector<std::string>& streams, Figures& figures) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 255);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    std::vector<int> sockets;
    // The connects succeed before any accept because the kernel completes them in the listen
    // backlog, which has room for all the clients.
    for (int c = 0; c < kClients; ++c)
        sockets.push_back(ConnectTo(port));
    std::vector<pollfd> watch;
    for (int c = 0; c < kClients; ++c)
        watch.push_back(pollfd{accept(listener, nullptr, nullptr), POLLIN, 0});
    // One buffer for each connection, since a frame can be spread over several reads and the
    // connections must not mix.
    std::vector<std::vector<char>> pending(kClients);
    Figures counted;
    std::vector<char> buffer(64 * 1024);
    const double seconds = bench::Time([&] {
        std::thread sender([&] { SendAll(sockets, streams); });
        while (counted.messages < kMessages) {
            if (poll(watch.data(), watch.size(), 50) <= 0)
                continue;
            for (size_t c = 0; c < watch.size(); ++c) {
                if (!watch[c].revents)
                    continue;
                ssize_t n = recv(watch[c].fd, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    continue;
                std::vector<char>& bytes = pending[c];
                bytes.insert(bytes.end(), buffer.data(), buffer.data() + n);
                size_t at = 0;
                while (bytes.size() - at >= 4) {
                    std::int32_t size;
                    std::memcpy(&size, bytes.data() + at, 4);
                    // The length does not count its own 4 bytes. A payload of 100 has size 128 and
                    // fills 132 bytes; with 100 bytes here, 96 are fewer than 128, so the frame
                    // waits for the next read.
                    if (bytes.size() - at - 4 < static_cast<size_t>(size))
                        break;
                    const char* frame = bytes.data() + at + 4;
                    std::int32_t header[7];
                    std::memcpy(header, frame, sizeof(header));
                    // The header is seven 32-bit words, 28 bytes, and size covers header and
                    // payload.
                    const int payload = size - 28;
                    const std::uint32_t sum =
                        COXMessage::Checksum(reinterpret_cast<const unsigned char*>(frame + 28), payload);
                    // Word 3 holds the checksum and word 2 repeats the size; a frame that fails
                    // either test is stepped over without being counted.
                    if (sum == static_cast<std::uint32_t>(header[3]) && header[2] == size) {
                        counted.bytes += payload;
                        counted.checksums += sum;
                        ++counted.messages;
                    }
                    at += 4 + static_cast<size_t>(size);
                }
                // Done once for each read, not for each frame: of 300 bytes with two frames of
                // 132, 264 go and the 36 of the unfinished third move to the front.
                bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        sender.join();
    });
    figures = counted;
    for (const pollfd& entry : watch)
        close(entry.fd);
    for (int s : sockets)
        close(s);
    close(listener);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    if (argc < 2) {
        std::fprintf(stderr, "usage: tcp_framing <corpus folder> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<std::string> pages = StoredPages(argv[1]);
    if (pages.empty()) {
        std::fprintf(stderr, "no pages in %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> streams;
    // The streams are built once, before the rounds, so neither side's time includes building
    // them.
    for (const std::string& page : pages)
        streams.push_back(Stream(page));

    double oursBest = 1e9, peerBest = 1e9;
    Figures ours, peer;
    bool failed = false;
    // Each round overwrites ours and peer, so the check below looks at the last round, while
    // failed remembers a failed start from an earlier one.
    bench::AlternateRounds(rounds, {[&] {
                                        double s = RunOurs(streams, ours);
                                        failed = failed || s < 0;
                                        if (s >= 0)
                                            oursBest = std::min(oursBest, s);
                                    },
                                    [&] { peerBest = std::min(peerBest, RunPeer(streams, peer)); }});
    if (failed || ours.messages != kMessages || peer.messages != kMessages || ours.bytes != peer.bytes ||
        ours.checksums != peer.checksums) {
        std::fprintf(stderr,
                     "the sides disagree: ours %lld messages %lld bytes, peer %lld messages %lld bytes\n",
                     ours.messages, ours.bytes, peer.messages, peer.bytes);
        return 1;
    }
    const double megabytes = static_cast<double>(ours.bytes) / (1024.0 * 1024.0);
    std::printf("%d messages, %.1f MB of payload, %d clients, best of %d rounds\n", kMessages, megabytes,
                kClients, rounds);
    std::printf("ours (COXTCPServer): %.3f s, %.0f messages/s, %.1f MB/s\n", oursBest, kMessages / oursBest,
                megabytes / oursBest);
    std::printf("peer (poll loop):    %.3f s, %.0f messages/s, %.1f MB/s\n", peerBest, kMessages / peerBest,
                megabytes / peerBest);
    // With 0.30 s for the peer and 0.40 s for ours this prints 0.75; above 1 our server is the
    // faster side.
    std::printf("ratio: %.2f\n", peerBest / oursBest);
    return 0;
}
