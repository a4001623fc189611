// COXTCPServer and COXTCPClient on 127.0.0.1: slots, limits, the framing of packet and message
// streams over any chunking, bad peers, expiry and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "LoopbackSocket.h"
#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXTCPClient.h"
#include "OrvoNetLib/OXTCPServer.h"
#include "OrvoPlatform/core/Clock.h"

namespace {

// Waits up to 20 s for done; the bound is only against a hang.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check, so that a condition met during the final sleep still counts.
    return done();
}

// A copy of what one message callback saw, kept because the packet is only borrowed during the
// callback. word0 stays 0 for plain packets, which have no message header.
struct Received {
    int slot;
    std::string payload;
    int word0;
};

// Records the callbacks for the test to look at. They run on the server's thread while the test
// reads on its own, so the lists are guarded by lock and the accessors return copies that can be
// examined without it.
class RecordingServer : public COXTCPServer {
public:
    // Stops the server while the members and overrides of this class still exist. Left to the base
    // destructor, a late callback could reach a destroyed mutex or list.
    ~RecordingServer() override { StopTcpServer(); }

    void OnNewTcpConnection(int slot, CString address) override {
        ++*calls;
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(slot);
        addresses.push_back(address);
    }
    void OnTcpConnectionBroken(int slot) override {
        ++*calls;
        std::lock_guard<std::mutex> guard(lock);
        broken.push_back(slot);
    }
    void OnReceiveTcpMessage(int slot, COXPacket& packet) override {
        ++*calls;
        // A packet without data gives a null pointer, which std::string must not be built from,
        // hence the empty literal. In message mode the packet size includes the 32-byte header, so
        // a size of 36 means a payload of 4 bytes.
        std::string payload(packet.GetData() ? packet.GetData() : "",
                            static_cast<size_t>(packet.GetPacketSize() - (messages ? 32 : 0)));
        int word0 = 0;
        if (auto* message = dynamic_cast<COXMessage*>(&packet))
            word0 = message->GetHeaderWord(0);
        {
            // The lock is released before the echo and before onMessage. The mutex is not
            // recursive, so a hook that called Messages() while it was held would deadlock.
            std::lock_guard<std::mutex> guard(lock);
            received.push_back({slot, payload, word0});
            ++callbacks;
        }
        if (echo) {
            int length = 0;
            // With a null buffer ToStream only reports the length needed; the second call fills a
            // buffer of that size. PacketStream below works the same way.
            packet.ToStream(nullptr, length);
            std::vector<char> stream(static_cast<size_t>(length));
            packet.ToStream(stream.data(), length);
            GetConnection(slot)->Write(stream.data(), length);
        }
        if (onMessage)
            onMessage(slot);
    }

    // Returns the port in use, or 0 when the start failed, which is why the tests go on only with
    // a value above 0.
    int Start(int port = 0) {
        // A free port: bind 0 is not allowed, so pick one the system hands out.
        if (port == 0) {
            // Listen writes the chosen port into the variable. The probe closes at the end of this
            // block, so the port is free again before StartTcpServer binds it.
            loopback::Socket probe = loopback::Listen(port);
        }
        CString error;
        return StartTcpServer(L"127.0.0.1", port, &error) ? port : 0;
    }
    std::vector<int> Opened() {
        std::lock_guard<std::mutex> guard(lock);
        return opened;
    }
    std::vector<int> Broken() {
        std::lock_guard<std::mutex> guard(lock);
        return broken;
    }
    std::vector<Received> Messages() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }
    using COXTCPServer::GetConnection;

    std::mutex lock;
    std::vector<int> opened, broken;
    std::vector<CString> addresses;
    std::vector<Received> received;
    int callbacks = 0;
    // Outlives the server: every callback counts here.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Tells only this recorder how to cut payloads. The server has its own switch, so a test using
    // messages must also call SetMessageStream(1).
    bool messages = false;
    bool echo = false;
    // Runs on the callback's thread after the message has been recorded. It is read without the
    // lock, so set it before Start.
    std::function<void(int)> onMessage;
};

// Gives the bytes of one packet as they go over the connection, so that a test can cut, join or
// alter them before sending through a raw socket.
std::string PacketStream(const std::string& payload) {
    COXPacket packet;
    packet.PutPacketData(payload.data(), static_cast<int>(payload.size()));
    int length = 0;
    packet.ToStream(nullptr, length);
    std::string stream(static_cast<size_t>(length), '\0');
    packet.ToStream(stream.data(), length);
    return stream;
}

std::unique_ptr<COXTCPClient> Connect(int port) {
    auto client = std::make_unique<COXTCPClient>();
    CString error;
    // A failed connect gives a null pointer, which the tests check. The move is needed because a
    // unique_ptr cannot be copied into the result of the conditional.
    return client->ConnectServer(L"127.0.0.1", port, &error) ? std::move(client) : nullptr;
}

// A start with port 0 is not a harmless refusal: it ends the server that was running before it
// fails. The last check shows that the old port no longer accepts connections.
TEST(TcpServer, PortZeroStopsTheRunningServerAndFails) {
    RecordingServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.IsTcpServerRun(), 1);
    CString error;
    EXPECT_EQ(server.StartTcpServer(L"127.0.0.1", 0, &error), 0);
    EXPECT_EQ(error, CString(L"监听服务器端口不允许为空"));
    EXPECT_EQ(server.IsTcpServerRun(), 0);
    EXPECT_EQ(loopback::ConnectLoopback(port).valid(), false);
}

// A new connection gets the slot above the highest one in use. With 1, 2 and 3 taken, closing 3
// makes 3 the next slot; closing 2 afterwards leaves a gap, and the next client gets 4.
TEST(TcpServer, SlotsAreReusedOnlyFromTheTop) {
    RecordingServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<COXTCPClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Connect(port));
        ASSERT_TRUE(clients.back());
        // Waiting after each connect ties client i to slot i + 1, which the later steps rely on.
        ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == clients.size(); }));
    }
    EXPECT_EQ(server.Opened(), (std::vector<int>{1, 2, 3}));
    // Read without the lock. This is sound because the callback adds slot and address under one
    // lock, so three opened slots mean three addresses, and no further client connects until
    // later.
    EXPECT_EQ(server.addresses[0], CString(L"127.0.0.1"));

    clients[2]->CloseConnection();
    ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 1; }));
    clients.push_back(Connect(port));
    ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 4; }));
    EXPECT_EQ(server.Opened()[3], 3);

    clients[1]->CloseConnection();
    ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 2; }));
    clients.push_back(Connect(port));
    ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 5; }));
    EXPECT_EQ(server.Opened()[4], 4);

    // A connection the server breaks leaves the table with one callback.
    EXPECT_EQ(server.BreakTcpConnection(1), 1);
    ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 3; }));
    EXPECT_EQ(server.Broken(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(server.GetConnection(1), nullptr);
    // Leaves time for a repeated callback to show up; the count is then checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.Broken().size(), 3u);  // exactly one each
}

// With the limit at 2, the third connection completes in the kernel but gets no callback until a
// place is free.
TEST(TcpServer, FullTableLeavesTheNextClientInTheBacklog) {
    RecordingServer server;
    server.SetMaxConnections(2);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    auto first = Connect(port);
    auto second = Connect(port);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 2; }));
    auto third = Connect(port);  // the kernel completes it; the server does not take it
    ASSERT_TRUE(third);
    std::string stream = PacketStream("third");
    // The write succeeds although the server has not accepted the connection, because the kernel
    // buffers the bytes. They are read once the connection is taken.
    ASSERT_EQ(third->Write(stream.data(), static_cast<int>(stream.size())), static_cast<int>(stream.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Opened().size(), 2u);
    EXPECT_TRUE(server.Messages().empty());

    first->CloseConnection();
    ASSERT_TRUE(WaitFor([&] { return server.Messages().size() == 1; }));
    EXPECT_EQ(server.Messages()[0].payload, "third");
    // The third client gets slot 3, not the freed slot 1, since slot 2 is still in use. The limit
    // of 2 therefore counts open connections and does not bound slot numbers.
    EXPECT_EQ(server.Opened(), (std::vector<int>{1, 2, 3}));
}

TEST(TcpServer, StreamsArriveWholeOverAnyChunking) {
    RecordingServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    loopback::Socket pieces = loopback::ConnectLoopback(port);
    loopback::Socket bad = loopback::ConnectLoopback(port);
    ASSERT_TRUE(pieces.valid() && bad.valid());
    ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 2; }));

    // Three pieces with pauses, the count word itself cut.
    const std::string small = PacketStream("hello, pieces");
    // The pieces are 2 bytes, 5 bytes and the rest. The first holds half of the 4-byte count word;
    // the second completes it and brings 3 bytes more, so the server must keep partial input
    // between reads.
    for (const auto& piece : {small.substr(0, 2), small.substr(2, 5), small.substr(7)}) {
        ASSERT_TRUE(loopback::SendAll(pieces, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // 100 KB, and two streams in one send.
    std::string big(100 * 1024, '\0');
    // The factor 31 is odd, so the byte pattern repeats only after 256 bytes. Data shifted by less
    // than that would not compare equal.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + 7);
    ASSERT_TRUE(loopback::SendAll(pieces, PacketStream(big) + PacketStream("x") + PacketStream("y")));
    ASSERT_TRUE(WaitFor([&] { return server.Messages().size() == 4; }));

    // A negative length word breaks only that connection.
    ASSERT_TRUE(loopback::SendAll(bad, std::string("\xff\xff\xff\xff", 4) + "junk"));
    ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 1; }));
    // Slots follow the order of connecting: pieces has slot 1 and bad has slot 2.
    EXPECT_EQ(server.Broken()[0], 2);
    ASSERT_TRUE(loopback::SendAll(pieces, PacketStream("still served")));
    ASSERT_TRUE(WaitFor([&] { return server.Messages().size() == 5; }));

    const std::vector<Received> got = server.Messages();
    EXPECT_EQ(got[0].payload, "hello, pieces");
    EXPECT_EQ(got[1].payload, big);
    EXPECT_EQ(got[2].payload, "x");
    EXPECT_EQ(got[3].payload, "y");
    EXPECT_EQ(got[4].payload, "still served");
    for (const Received& r : got)
        EXPECT_EQ(r.slot, 1);
}

TEST(TcpServer, BadPeersBreakTheirOwnConnection) {
    // Bytes with zeros in them are built with an explicit length, since a plain literal would end
    // at the first zero. In the last row, 32 bytes long, the first word is 28, the count of bytes
    // after it, while the word at offset 12 says 27; the disagreement must break the connection.
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"length over the maximum", std::string("\x00\x00\x10\x00", 4)},  // 1 MiB against 64 KiB
        {"checksum mismatch",
         [] {
             // Builds a valid message with a checksum and then flips one bit of byte 32, the first
             // byte after the header. The "a" (0x61) becomes 0x60 while the length stays right, so
             // only the checksum can reveal the change.
             COXMessage message;
             message.SetMessageFlag(COXMessage::kFlagChecksum);
             message.PutPacketData("abcd", 4);
             int length = 0;
             message.ToStream(nullptr, length);
             std::string stream(static_cast<size_t>(length), '\0');
             message.ToStream(stream.data(), length);
             stream[32] ^= 1;
             return stream;
         }()},
        {"length word disagrees", std::string("\x1c\0\0\0"
                                              "\0\0\0\0"
                                              "\0\0\0\0"
                                              "\x1b\0\0\0",
                                              16) +
                                      std::string(16, '\0')},
    };
    // Each row gets a new server, so the bad peer, which connects first, has slot 1 and the good
    // client has slot 2. The good client sends only after the bad one is gone, which shows that
    // the server survived.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingServer server;
        server.messages = true;
        server.SetMessageStream(1);
        // Sets the limit the first row exceeds: its bytes are the little-endian word 0x00100000,
        // or 1048576, against 65536.
        server.SetMaxMessageSize(64 * 1024);
        const int port = server.Start();
        ASSERT_GT(port, 0);
        loopback::Socket peer = loopback::ConnectLoopback(port);
        auto good = Connect(port);
        ASSERT_TRUE(peer.valid() && good);
        ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 2; }));
        ASSERT_TRUE(loopback::SendAll(peer, row.bytes));
        ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 1; }));
        EXPECT_EQ(server.Broken()[0], 1);
        COXMessage message;
        message.PutPacketData("ok", 2);
        EXPECT_EQ(good->SendPacket(message), 1);
        ASSERT_TRUE(WaitFor([&] { return server.Messages().size() == 1; }));
        EXPECT_EQ(server.Messages()[0].slot, 2);
    }
}

// The server writes each message back to the slot it came from, so a round covers both directions.
// Whatever flags the message carries, the header word and the text must come back unchanged.
TEST(TcpServer, MessagesRoundTripThroughTheClient) {
    RecordingServer server;
    server.messages = true;
    server.echo = true;
    server.SetMessageStream(1);
    const int port = server.Start();
    ASSERT_GT(port, 0);
    auto client = Connect(port);
    ASSERT_TRUE(client);
    for (unsigned flags : {0u, 2u, 3u}) {
        SCOPED_TRACE(flags);
        COXMessage message;
        message.SetHeader(42, 0, 4, 5, 6);
        message.SetMessageFlag(flags);
        message.PutString(L"数据 round trip");
        ASSERT_EQ(client->SendPacket(message), 1);
        COXMessage back;
        ASSERT_EQ(client->ReceivePacket(back, 10000), 1);
        EXPECT_EQ(back.GetHeaderWord(0), 42);
        CString text;
        EXPECT_EQ(back.GetString(text), 1);
        EXPECT_EQ(text, CString(L"数据 round trip"));
    }
    COXMessage none;
    // Nothing was sent, so the short wait ends with 0. This also shows that each request was
    // echoed once, with no bytes left over.
    EXPECT_EQ(client->ReceivePacket(none, 50), 0);  // nothing more comes
}

TEST(TcpServer, HundredClientsAreEachServed) {
    RecordingServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<COXTCPClient>> clients;
    // All the clients connect before the first packet is sent, so the server has to hold the 100
    // connections at the same time.
    for (int i = 0; i < 100; ++i) {
        clients.push_back(Connect(port));
        ASSERT_TRUE(clients.back()) << i;
    }
    for (int i = 0; i < 100; ++i) {
        COXPacket packet;
        packet.PutInt(i);
        ASSERT_EQ(clients[i]->SendPacket(packet), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return server.Messages().size() == 100; }));
    // Messages from different connections can arrive in any order, so the test collects the values
    // instead of comparing a sequence. With exactly 100 messages, 100 marked values mean that none
    // was lost or doubled.
    std::vector<bool> seen(100, false);
    for (const Received& r : server.Messages()) {
        int value = 0;
        // Copied with memcpy because the payload is a byte buffer with no promise of alignment for
        // an int.
        std::memcpy(&value, r.payload.data(), 4);
        ASSERT_TRUE(value >= 0 && value < 100);
        seen[value] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 100);
}

TEST(TcpServer, ExpiredConnectionLeavesWithOneCallback) {
    // The clock moves only through Advance. It is declared before the server, so it is destroyed
    // after it, and the server's thread has ended before the clock goes away.
    ManualClock clock(std::chrono::system_clock::from_time_t(1700000000));
    ScopedClock useClock(&clock);
    RecordingServer server;
    const int port = server.Start();
    ASSERT_GT(port, 0);
    auto idle = Connect(port);
    ASSERT_TRUE(idle);
    ASSERT_TRUE(WaitFor([&] { return server.Opened().size() == 1; }));
    // Real time passes while the manual clock stands still, so the connection must not expire yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.Broken().empty());
    // One second past the limit, so the result does not depend on whether the exact limit already
    // counts as expired.
    clock.Advance(std::chrono::seconds(COXTCPConnection::kActivitySeconds + 1));
    ASSERT_TRUE(WaitFor([&] { return server.Broken().size() == 1; }));
    EXPECT_EQ(server.GetConnectionCount(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Broken().size(), 1u);
}

// The hook runs on the server's own thread. A stop that joined this thread from inside it would
// wait for itself for ever, so the server has to notice that case.
TEST(TcpServer, StopFromACallbackDoesNotWaitForItself) {
    RecordingServer server;
    server.onMessage = [&](int) { server.StopTcpServer(); };
    const int port = server.Start();
    ASSERT_GT(port, 0);
    auto client = Connect(port);
    ASSERT_TRUE(client);
    COXPacket packet;
    packet.PutInt(7);
    ASSERT_EQ(client->SendPacket(packet), 1);
    ASSERT_TRUE(WaitFor([&] { return server.IsTcpServerRun() == 0; }));
    // The message is recorded before the hook runs, so it is already in the list when the server
    // reports that it has stopped.
    EXPECT_EQ(server.Messages().size(), 1u);
    // It starts again on the same object.
    CString error;
    EXPECT_EQ(server.StartTcpServer(L"127.0.0.1", port, &error), 1) << error.ToUtf8().str();
    EXPECT_EQ(server.IsTcpServerRun(), 1);
}

// A failed connect by name and one to a closed port give the same text, so callers cannot tell the
// causes apart. Closing a client that has no connection returns 0.
TEST(TcpClient, ConnectFailures) {
    COXTCPClient client;
    CString error;
    EXPECT_EQ(client.ConnectServer(L"localhost", 80, &error), 0);
    EXPECT_EQ(error, CString(L"无法连接到指定的服务器"));
    int port = 0;
    { loopback::Socket closed = loopback::Listen(port); }
    EXPECT_EQ(client.ConnectServer(L"127.0.0.1", port, &error), 0);
    EXPECT_EQ(error, CString(L"无法连接到指定的服务器"));
    EXPECT_EQ(client.CloseConnection(), 0);
}

TEST(TcpServer, DestroyingARunningServerEndsItsThread) {
    auto server = std::make_unique<RecordingServer>();
    // Taken before the server is destroyed, so the counter can still be read afterwards.
    const std::shared_ptr<std::atomic<int>> calls = server->calls;
    const int port = server->Start();
    ASSERT_GT(port, 0);
    auto a = Connect(port);
    auto b = Connect(port);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(WaitFor([&] { return server->Opened().size() == 2; }));
    server.reset();
    // Read after the destructor has returned. Any callback counted later would mean that the
    // server's thread was still running.
    const int before = calls->load();
    // The server's sockets are closed: the clients see the end, and nothing more is served.
    COXPacket packet;
    EXPECT_EQ(a->ReceivePacket(packet, 10000), 0);
    EXPECT_EQ(b->ReceivePacket(packet, 10000), 0);
    packet.PutInt(1);
    // The result is ignored on purpose: a send to a closed peer may still succeed locally.
    b->SendPacket(packet);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls->load(), before);
    EXPECT_EQ(loopback::ConnectLoopback(port).valid(), false);
}

}  // namespace
