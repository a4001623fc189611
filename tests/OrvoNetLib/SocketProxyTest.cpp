// The proxy handshakes of COXSocket, byte for byte against scripted proxies (each echoes the
// tunnel once the handshake is done), and one real SOCKS5 proxy (microsocks, started by
// scripts/test) in front of a loopback echo server.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "OrvoNetLib/OXSocket.h"
#include "ScriptedServer.h"
#include "common/NetTestServers.h"

namespace {

// Runs COXSocket through SOCKS4, SOCKS5 and HTTP CONNECT handshakes against proxies that follow a
// script. A table row holds the script, the bytes that the client has to send, and either the
// expected error or the data that follows the proxy's reply. On success a "ping" goes through the
// tunnel, which shows that the handshake took neither too few nor too many bytes from the socket.
// The last test repeats the SOCKS5 path with a real proxy in front of an echo server.
constexpr int kTargetPort = 8021;  // 0x1F55
// Network order, high byte first: 0x1F, then 0x55.
const std::string kPortBytes("\x1f\x55", 2);
// The length is explicit because the address contains zero bytes.
const std::string kLoopbackBytes("\x7f\x00\x00\x01", 4);

// Takes int values so that bytes above 127, such as 255, can be written without a cast.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// A separate encoder without line breaks, so the expected HTTP header does not rest on the
// library's own Base64 code.
std::string Base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // Each byte is made unsigned before the shift; a negative char would set the upper bits
        // and spoil the table index.
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
}

enum class Kind { Socks4, Socks5, Http };

// One handshake: the settings for the client, the behaviour of the proxy and what both sides
// should see. The error text also decides which half of the checks runs.
struct Row {
    const char* name;
    Kind kind;
    CString user, password, userAgent;
    CString target;  // host given to the connect
    std::function<void(ScriptedConnection&)> proxy;
    std::string expectedSent;  // what the client sent during the handshake
    const wchar_t* error;      // null: the handshake succeeds
    std::string after;         // bytes the proxy sent after its reply (tunnel data)
    // Long enough not to matter in the rows that keep it; the dripping row sets 500 to reach the
    // time-out.
    DWORD timeoutMs = 60000;
};

// The proxy reads what the client sends in steps of the given sizes, answering each with the
// reply at the same place; then it echoes the tunnel.
std::function<void(ScriptedConnection&)> Script(std::vector<std::pair<size_t, std::string>> steps) {
    // The steps are captured by value, because the returned function runs after Script has ended.
    return [steps](ScriptedConnection& c) {
        for (const auto& [size, reply] : steps) {
            // A short read means that the client sent less than the step expects, for example
            // after it gave up and closed. The script then ends without a reply.
            if (c.Read(size).size() < size)
                return;
            c.Send(reply);
        }
        c.Echo();
    };
}

std::function<void(ScriptedConnection&)> HttpProxy(std::string response) {
    return [response](ScriptedConnection& c) {
        c.ReadHead();
        c.Send(response);
        c.Echo();
    };
}

// Version 5, command 1 for connect, a reserved zero, then the address type. An address of type 3
// must bring its own length byte in front.
std::string Socks5Request(int type, const std::string& address) {
    return Bytes({5, 1, 0, type}) + address + kPortBytes;
}

// Ten bytes: version, reply code 0 for success, a reserved zero, type 1 with four address bytes,
// and two port bytes.
const std::string kSocks5Ok = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 0});

TEST(SocketProxyHandshake, Table) {
    // The last zero ends an empty user id. The parts add up to 2 + 2 + 4 + 1 = 9 bytes, the size
    // that the SOCKS4 scripts read.
    const std::string socks4Request = Bytes({4, 1}) + kPortBytes + kLoopbackBytes + Bytes({0});
    const std::string user255(255, 'u'), user256(256, 'u');
    const std::string name256(256, 'n');
    // 70 bytes encode to 96 characters, more than a 76-character mail line, so a line break inside
    // the header would show up.
    const std::string credentials = std::string(35, 'a') + ":" + std::string(34, 'b');  // 70 bytes
    // Version 1, then name and password, each behind its length: 1 + 1 + 4 + 1 + 6 = 13 bytes, as
    // read by the script.
    const std::string subNegotiation = Bytes({1, 4}) + "user" + Bytes({6}) + "secret";

    // Script sizes follow from the request: a 12-letter name takes 4 + 1 + 12 + 2 = 19 bytes. A
    // length byte ends at 255, so a name of 256 fails before it is sent. Replies vary in length
    // too: type 3 with 9 letters takes 4 + 1 + 9 + 2 = 16 bytes and type 4 takes 4 + 16 + 2 = 22.
    // The "Z" behind them belongs to the tunnel and must not be swallowed.
    std::vector<Row> rows = {
        {"socks4 reply 90", Kind::Socks4, L"", L"", L"", L"127.0.0.1",
         Script({{9, Bytes({0, 90, 0, 0, 0, 0, 0, 0})}}), socks4Request, nullptr, ""},
        {"socks4 reply 91 refused", Kind::Socks4, L"", L"", L"", L"127.0.0.1",
         Script({{9, Bytes({0, 91, 0, 0, 0, 0, 0, 0})}}), socks4Request, L"connect proxy server was refused",
         ""},
        {"socks5 greeting without user", Kind::Socks5, L"", L"", L"", L"127.0.0.1",
         Script({{3, Bytes({5, 0})}, {10, kSocks5Ok}}), Bytes({5, 1, 0}) + Socks5Request(1, kLoopbackBytes),
         nullptr, ""},
        {"socks5 greeting with user", Kind::Socks5, L"user", L"secret", L"", L"127.0.0.1",
         Script({{4, Bytes({5, 2})}, {13, Bytes({1, 0})}, {10, kSocks5Ok}}),
         Bytes({5, 2, 0, 2}) + subNegotiation + Socks5Request(1, kLoopbackBytes), nullptr, ""},
        {"socks5 method 2 without user refused", Kind::Socks5, L"", L"", L"", L"127.0.0.1",
         Script({{3, Bytes({5, 2})}}), Bytes({5, 1, 0}),
         L"cannot connect proxy server,server refuse to accept connection", ""},
        {"socks5 method 0 with user skips sub-negotiation", Kind::Socks5, L"user", L"secret", L"",
         L"127.0.0.1", Script({{4, Bytes({5, 0})}, {10, kSocks5Ok}}),
         Bytes({5, 2, 0, 2}) + Socks5Request(1, kLoopbackBytes), nullptr, ""},
        {"socks5 user name of 255 bytes sent", Kind::Socks5, CString::FromUtf8(user255), L"p", L"",
         L"127.0.0.1", Script({{4, Bytes({5, 2})}, {259, Bytes({1, 0})}, {10, kSocks5Ok}}),
         Bytes({5, 2, 0, 2, 1, 255}) + user255 + Bytes({1}) + "p" + Socks5Request(1, kLoopbackBytes), nullptr,
         ""},
        {"socks5 user name of 256 bytes fails first", Kind::Socks5, CString::FromUtf8(user256), L"p", L"",
         L"127.0.0.1", Script({{4, Bytes({5, 2})}}), Bytes({5, 2, 0, 2}),
         L"connection to proxy server username or password is wrong", ""},
        {"socks5 name target as type 3", Kind::Socks5, L"", L"", L"", L"example.test",
         Script({{3, Bytes({5, 0})}, {19, kSocks5Ok}}),
         Bytes({5, 1, 0}) + Socks5Request(3, Bytes({12}) + "example.test"), nullptr, ""},
        {"socks5 name target of 256 bytes fails", Kind::Socks5, L"", L"", L"", CString::FromUtf8(name256),
         Script({{3, Bytes({5, 0})}}), Bytes({5, 1, 0}),
         L"the host name is less than 256 bytes which is the limit of the hostname which Socks5 can "
         L"accomadate",
         ""},
        {"socks5 reply type 3 complete after 16 bytes", Kind::Socks5, L"", L"", L"", L"127.0.0.1",
         Script({{3, Bytes({5, 0})}, {10, Bytes({5, 0, 0, 3, 9}) + "proxy.net" + Bytes({0, 80}) + "Z"}}),
         Bytes({5, 1, 0}) + Socks5Request(1, kLoopbackBytes), nullptr, "Z"},
        {"socks5 reply type 4 complete after 22 bytes", Kind::Socks5, L"", L"", L"", L"127.0.0.1",
         Script(
             {{3, Bytes({5, 0})}, {10, Bytes({5, 0, 0, 4}) + std::string(16, '\1') + Bytes({0, 80}) + "Z"}}),
         Bytes({5, 1, 0}) + Socks5Request(1, kLoopbackBytes), nullptr, "Z"},
        {"socks5 reply code 1 fails", Kind::Socks5, L"", L"", L"", L"127.0.0.1",
         Script({{3, Bytes({5, 0})}, {10, Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})}}),
         Bytes({5, 1, 0}) + Socks5Request(1, kLoopbackBytes), L"proxy server error bad net response", ""},
        {"http request with user agent", Kind::Http, L"", L"", L"Agent/1.0", L"127.0.0.1",
         HttpProxy("HTTP/1.0 200 Connection established\r\n\r\n"),
         "CONNECT 127.0.0.1:8021 HTTP/1.0\r\nUser-Agent: Agent/1.0\r\n\r\n", nullptr, ""},
        {"http 70 bytes of credentials in one line", Kind::Http, CString::FromUtf8(std::string(35, 'a')),
         CString::FromUtf8(std::string(34, 'b')), L"", L"127.0.0.1", HttpProxy("HTTP/1.1 200 OK\r\n\r\n"),
         "CONNECT 127.0.0.1:8021 HTTP/1.0\r\nProxy-authorization: Basic " + Base64(credentials) + "\r\n\r\n",
         nullptr, ""},
        {"http 407 refused", Kind::Http, L"", L"", L"", L"127.0.0.1",
         HttpProxy("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"),
         "CONNECT 127.0.0.1:8021 HTTP/1.0\r\n\r\n", L"connect proxy server was refused", ""},
        {"http status line without status refused", Kind::Http, L"", L"", L"", L"127.0.0.1",
         HttpProxy("HTTP/1.0 OK\r\n\r\n"), "CONNECT 127.0.0.1:8021 HTTP/1.0\r\n\r\n",
         L"connect proxy server was refused", ""},
        {"http endless header stopped at the cap", Kind::Http, L"", L"", L"", L"127.0.0.1",
         [](ScriptedConnection& c) {
             c.ReadHead();
             c.Send("HTTP/1.0 200 OK\r\n");
             // Each line is 110 bytes and the empty line that ends a header does not come. The
             // loop ends when a send fails, as it does once the client has closed, and at the
             // latest after 10000 lines.
             for (int i = 0; i < 10000 && c.Send("X-Fill: " + std::string(100, 'f') + "\r\n"); ++i) {
             }
         },
         "CONNECT 127.0.0.1:8021 HTTP/1.0\r\n\r\n", L"proxy response too long", ""},
        {"http dripping proxy stopped by the time-out", Kind::Http, L"", L"", L"", L"127.0.0.1",
         [](ScriptedConnection& c) {
             c.ReadHead();
             // One byte every 50 ms keeps the socket busy for up to 60 seconds. A time-out that
             // began anew with each byte would not fire, so the 500 ms must cover the whole reply.
             for (int i = 0; i < 1200 && !c.Stopping() && c.Send("H"); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
         },
         "CONNECT 127.0.0.1:8021 HTTP/1.0\r\n\r\n", L"timed out waiting for response from socket", "", 500},
    };

    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new server and a new socket, so the first entry in Received belongs to
        // this row.
        ScriptedServer proxyServer(row.proxy);
        COXSocketProxy proxy;
        proxy.m_strProxyHost = L"127.0.0.1";
        proxy.m_nProxyPort = proxyServer.port();
        proxy.m_strProxyUser = row.user;
        proxy.m_strProxyPassword = row.password;
        proxy.m_strUserAgent = row.userAgent;
        COXSocket socket;
        ASSERT_EQ(socket.Create(), 1);
        CString error;
        int ok = 0;
        switch (row.kind) {
            case Kind::Socks4:
                proxy.m_nProxyType = COXSocketProxy::kSocks4;
                ok = socket.ConnectViaSocks4(row.target, kTargetPort, proxy, row.timeoutMs, &error);
                break;
            case Kind::Socks5:
                proxy.m_nProxyType = COXSocketProxy::kSocks5;
                ok = socket.ConnectViaSocks5(row.target, kTargetPort, proxy, row.timeoutMs, 0, &error);
                break;
            case Kind::Http:
                proxy.m_nProxyType = COXSocketProxy::kHttpConnect;
                ok = socket.ConnectViaHTTPProxy(row.target, kTargetPort, proxy, row.timeoutMs, &error);
                break;
        }
        if (row.error) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(error, CString(row.error));
            // The socket is closed before the wait, so that a script still reading from it can
            // come to its end.
            socket.Close();
            ASSERT_TRUE(proxyServer.WaitHandled(1));
            EXPECT_EQ(proxyServer.Received().at(0).substr(0, row.expectedSent.size()), row.expectedSent);
            // For SOCKS the bytes must match to the last one: after a refusal the client sends
            // nothing more, neither credentials nor a request.
            if (row.kind != Kind::Http) {
                EXPECT_EQ(proxyServer.Received().at(0), row.expectedSent);
            }
            continue;
        }
        EXPECT_EQ(ok, 1) << error.ToUtf8().GetString();
        // One echo through the tunnel; what the proxy sent behind its reply comes first.
        ASSERT_EQ(socket.SendCommand(CStringA("ping")), 4);
        std::string echoed;
        const std::string expected = row.after + "ping";
        // TCP may deliver the echo in pieces, so reading goes on until the expected length is
        // reached, the socket stays silent or the connection ends.
        while (echoed.size() < expected.size() && socket.IsReadible(60000)) {
            char buffer[64];
            int n = socket.Receive(buffer, sizeof(buffer));
            if (n <= 0)
                break;
            echoed.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_EQ(echoed, expected);
        socket.Close();
        ASSERT_TRUE(proxyServer.WaitHandled(1));
        // The proxy saw the handshake and the four tunnel bytes, with nothing in between.
        EXPECT_EQ(proxyServer.Received().at(0), row.expectedSent + "ping");
    }
}

// microsocks (scripts/test-servers.sh) as ORVO_TEST_SOCKS5=host:port:user:password.
TEST(SocketProxyReal, MicrosocksWithUserReachesEchoServer) {
    NetTestServer server;
    std::string reason;
    // Without a usable proxy setting the test fails here and shows the reason; it is not skipped.
    ASSERT_TRUE(NetTestServer::Socks5(server, reason)) << reason;
    ScriptedServer echo([](ScriptedConnection& c) { c.Echo(); });
    COXSocketProxy proxy;
    proxy.m_nProxyType = COXSocketProxy::kSocks5;
    proxy.m_strProxyHost = server.host;
    proxy.m_nProxyPort = server.port;
    proxy.m_strProxyUser = server.user;
    proxy.m_strProxyPassword = server.password;
    COXSocket socket;
    ASSERT_EQ(socket.Create(), 1);
    CString error;
    // The proxy opens this address itself, so it has to share the loopback interface with the echo
    // server of the test.
    ASSERT_EQ(socket.ConnectViaSocks5(L"127.0.0.1", echo.port(), proxy, 60000, 0, &error), 1)
        << error.ToUtf8().GetString();
    // The 11 counts the nine visible characters and the CR LF. The text has the form of a complete
    // one-line server reply, a code and a blank, so ReadResponse can finish on its echo.
    ASSERT_EQ(socket.SendCommand(CStringA("220 hello\r\n")), 11);
    CString reply;
    EXPECT_EQ(socket.ReadResponse(reply), 1);
    EXPECT_EQ(reply, CString(L"220 hello\r\n"));
    // A wrong password is refused by the proxy.
    proxy.m_strProxyPassword = L"wrong";
    // The second attempt needs a socket of its own, as the first one is still connected through
    // the tunnel.
    COXSocket refused;
    ASSERT_EQ(refused.Create(), 1);
    EXPECT_EQ(refused.ConnectViaSocks5(L"127.0.0.1", echo.port(), proxy, 60000, 0, &error), 0);
}

}  // namespace
