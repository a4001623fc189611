// COXSocket: connecting, the reply reader and its bounds, ownership of the descriptor.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "OrvoNetLib/OXSocket.h"
#include "ScriptedServer.h"

namespace {

// The checks are EXPECT because ASSERT returns without a value and does not compile in a function
// that returns a socket. After a failed connect the caller therefore still gets a socket, and the
// failure is already recorded here with its error text.
COXSocket ConnectTo(int port) {
    COXSocket socket;
    EXPECT_EQ(socket.Create(), 1);
    CString error;
    EXPECT_EQ(socket.Connect(L"127.0.0.1", port, 60000, 1, &error), 1) << error.ToUtf8().GetString();
    return socket;
}

// An empty or null host fails without touching the error argument, unlike the lookup failure
// tested below, which fills it. The preset "before" makes that visible, so a caller cannot count
// on having a text after every 0.
TEST(SocketConnect, EmptyHostLeavesErrorText) {
    COXSocket socket;
    ASSERT_EQ(socket.Create(), 1);
    CString error = L"before";
    EXPECT_EQ(socket.Connect(L"", 21, &error), 0);
    EXPECT_EQ(error, CString(L"before"));
    // The cast gives the null pointer the type of a wide string, so the overload is chosen by that
    // type.
    EXPECT_EQ(socket.Connect(static_cast<const wchar_t*>(nullptr), 21, &error), 0);
    EXPECT_EQ(error, CString(L"before"));
}

TEST(SocketConnect, UnresolvableHostNamesIt) {
    COXSocket socket;
    ASSERT_EQ(socket.Create(), 1);
    CString error;
    // The .invalid top-level domain is reserved for names that do not resolve, so the lookup fails
    // on any properly configured network.
    EXPECT_EQ(socket.Connect(L"no-such-host.invalid", 21, &error), 0);
    EXPECT_EQ(error, CString(L"cannot get host: no-such-host.invalid ip address"));
}

// A listener whose accept queue is full drops further handshakes: the time-out connect ends
// within its time-out instead of hanging.
TEST(SocketConnect, TimeOutConnectToFullAcceptQueue) {
    int port = 0;
    loopback::Socket listener = loopback::Listen(port);
    ASSERT_TRUE(listener.valid());
    // A backlog of 0 asks for the shortest queue, but the system may still admit a connection or
    // more. The loop below therefore does not assume which attempt is the first to fail.
    ASSERT_EQ(listen(listener.fd(), 0), 0);
    // Holds the connected sockets open until the test ends. Nothing calls accept, so their
    // connections pile up at the listener until a handshake gets no answer.
    std::vector<COXSocket> queued;
    bool timedOut = false;
    for (int i = 0; i < 16 && !timedOut; ++i) {
        COXSocket socket;
        ASSERT_EQ(socket.Create(), 1);
        CString error;
        if (socket.Connect(L"127.0.0.1", port, 1000, 1, &error)) {
            queued.push_back(std::move(socket));
            continue;
        }
        timedOut = true;
        EXPECT_FALSE(error.IsEmpty());
    }
    EXPECT_TRUE(timedOut);
}

// Comparing handle values shows that the same descriptor travels through both kinds of move, not a
// duplicate. The moved-from sockets are queried on purpose: they must report that they hold
// nothing, or two objects would close one descriptor.
TEST(SocketOwnership, MoveKeepsOneOwner) {
    COXSocket first;
    ASSERT_EQ(first.Create(), 1);
    const SOCKET handle = first.GetHandle();
    COXSocket second(std::move(first));
    EXPECT_EQ(first.IsCreated(), 0);
    EXPECT_EQ(second.GetHandle(), handle);
    COXSocket third;
    third = std::move(second);
    EXPECT_EQ(second.IsCreated(), 0);
    // Detach hands the raw descriptor out and leaves third empty. Until Attach gives it to fourth,
    // no object owns it.
    SOCKET detached = third.Detach();
    EXPECT_EQ(detached, handle);
    EXPECT_EQ(third.IsCreated(), 0);
    COXSocket fourth;
    fourth.Attach(detached);
    EXPECT_EQ(fourth.GetHandle(), handle);
}

TEST(SocketReadResponse, MultiLineReplyInPieces) {
    ScriptedServer server([](ScriptedConnection& c) {
        // The cuts fall right after "220-" and inside the word of the last line, so the reader has
        // to join pieces before judging a line. The reply goes on while the code is followed by a
        // hyphen and ends with the line where a space follows it.
        c.Send("220-Welcome\r\n220-");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.Send("more\r\n220 Re");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.Send("ady\r\n");
        c.ReadToEnd();
    });
    COXSocket socket = ConnectTo(server.port());
    CString text;
    EXPECT_EQ(socket.ReadResponse(text), 1);
    EXPECT_EQ(text, CString(L"220-Welcome\r\n220-more\r\n220 Ready\r\n"));
}

// "150" and "226" sent together, as servers do for small files: the second reply stays for
// the next read instead of being lost.
TEST(SocketReadResponse, TwoRepliesInOnePacket) {
    ScriptedServer server([](ScriptedConnection& c) {
        c.Send("150 Opening\r\n226 Transfer complete\r\n");
        c.ReadToEnd();
    });
    COXSocket socket = ConnectTo(server.port());
    CString first, second;
    EXPECT_EQ(socket.ReadResponse(first), 1);
    EXPECT_EQ(socket.ReadResponse(second), 1);
    EXPECT_EQ(first, CString(L"150 Opening\r\n"));
    EXPECT_EQ(second, CString(L"226 Transfer complete\r\n"));
}

// Silence is not an error here: the call returns 1 and clears the old text when the read time-out
// passes. Callers have to check for empty text to notice that no reply came.
TEST(SocketReadResponse, SilentServerGivesEmptyText) {
    ScriptedServer server([](ScriptedConnection& c) { c.ReadToEnd(); });
    COXSocket socket = ConnectTo(server.port());
    socket.SetReadTimeout(200);
    CString text = L"old";
    EXPECT_EQ(socket.ReadResponse(text), 1);
    EXPECT_TRUE(text.IsEmpty());
}

// Each half makes one limit tight and the other generous, so the error text shows which one ended
// the read.
TEST(SocketReadResponse, BoundsFailWithTheirTexts) {
    // Endless continuation lines.
    ScriptedServer endless([](ScriptedConnection& c) {
        // A line is 4 + 200 + 2 = 206 bytes, so the limit of 4096 is passed within the 20th line
        // (19 lines are 3914 bytes, 20 are 4120).
        std::string line = "220-" + std::string(200, 'x') + "\r\n";
        for (int i = 0; i < 2000 && c.Send(line); ++i) {
        }
        c.ReadToEnd(1000);
    });
    // One byte at a time, each within the piece wait.
    ScriptedServer drip([](ScriptedConnection& c) {
        // 600 bytes at 50 ms apart would take about 30 seconds, far beyond the 500 ms allowed for
        // the whole reply. A limit on the gap between pieces alone would not stop this peer.
        for (int i = 0; i < 600 && !c.Stopping() && c.Send("2"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    {
        COXSocket socket = ConnectTo(endless.port());
        socket.SetReplyLimits(4096, 60000);
        CString text, error;
        EXPECT_EQ(socket.ReadResponse(text, &error), 0);
        EXPECT_EQ(error, CString(L"server reply too long"));
    }
    {
        COXSocket socket = ConnectTo(drip.port());
        socket.SetReplyLimits(1 << 20, 500);
        CString text, error;
        EXPECT_EQ(socket.ReadResponse(text, &error), 0);
        EXPECT_EQ(error, CString(L"server reply too slow"));
    }
}

// The flag is raised while the reader is already waiting. The result is 0, which sets a cancelled
// read apart from the silent server above, where the read returns 1.
TEST(SocketReadResponse, CancelFlagEndsTheWait) {
    ScriptedServer server([](ScriptedConnection& c) { c.ReadToEnd(); });
    COXSocket socket = ConnectTo(server.port());
    std::atomic<int> stop{0};
    socket.SetCancelFlag(&stop);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = 1;
    });
    CString text, error;
    EXPECT_EQ(socket.ReadResponse(text, &error), 0);
    // The thread must be joined before it goes out of scope: destroying a joinable std::thread
    // terminates the program.
    stopper.join();
}

// By default SIGPIPE ends the process, so a send that raised it would kill the whole test run
// instead of returning an error.
TEST(SocketSend, PeerThatClosedDoesNotRaiseSigpipe) {
    ScriptedServer server([](ScriptedConnection& c) { c.Close(); });
    COXSocket socket = ConnectTo(server.port());
    ASSERT_TRUE(server.WaitHandled(1));
    std::string block(65536, 'x');
    int result = 1;
    // The first sends to a closed peer can still succeed, because the kernel buffers the data
    // before it learns of the reset. Up to 64 blocks of 64 KiB, 4 MiB in all, give the error time
    // to appear.
    for (int i = 0; i < 64 && result > 0; ++i)
        result = socket.Send(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(result, SOCKET_ERROR);
}

}  // namespace
