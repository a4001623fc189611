// COXNetLibHelper: reply codes, host addresses, the DNS server list and the MX lookup against a
// UDP responder on 127.0.0.1 that answers with what the test sets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvoNetLib/OXNetLibHelper.h"

namespace {

// Checks the static helpers for server replies, host names and MX lookups. The reply tests are
// tables of texts and expected results. For the lookups, DnsResponder answers on its own thread
// from a real UDP socket, and the fixture's Ask enters its address and port in the helper's server
// list, so queries stay on the machine. The fixture sets the lookup up before each test and takes
// it down afterwards, and the responder must be alive while MXLookup runs.
TEST(NetLibHelperReplies, IsResponseEnd) {
    struct Row {
        const char* name;
        const wchar_t* reply;
        int end;
    } rows[] = {
        {"continuation then final", L"220-Welcome\r\n220 Ready\r\n", 1},
        {"continuation alone", L"220-Welcome\r\n", 0},
        {"empty", L"", 0},
        {"code without text", L"220\r\n", 0},
        {"final with blanks around", L"  226 Done  \r\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXNetLibHelper::IsResponseEnd(row.reply), row.end);
    }
}

TEST(NetLibHelperReplies, ResponseCodes) {
    struct Row {
        const char* name;
        const wchar_t* reply;
        int code;
    } rows[] = {
        {"last line wins", L"220 first\r\n250 second\r\n", 250},
        {"no leading number", L"hello there\r\n", 0},
        {"empty", L"", 0},
        {"multi-line 220", L"220-a\r\n220 b\r\n", 220},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXNetLibHelper::GetResponseCode(row.reply), row.code);
    }
    // Either of the two codes will do, and the last line decides: the 150 is passed over and 250
    // matches the second code.
    EXPECT_EQ(COXNetLibHelper::IsCommandResponse(226, 250, L"150 Opening\r\n250 Done\r\n"), 1);
    EXPECT_EQ(COXNetLibHelper::IsCommandResponse(226, 250, L"550 No\r\n"), 0);
    EXPECT_EQ(COXNetLibHelper::IsCommandResponse(550, L"550 No\r\n"), 1);
}

TEST(NetLibHelperHosts, HostIp) {
    EXPECT_EQ(COXNetLibHelper::GetHostIp(L"10.1.2.3"), CString(L"10.1.2.3"));
    EXPECT_EQ(COXNetLibHelper::GetHostIp(L"localhost"), CString(L"127.0.0.1"));
    // The top-level name "invalid" is reserved and never resolves, so this lookup fails on any
    // network.
    EXPECT_EQ(COXNetLibHelper::GetHostIp(L"no-such-host.invalid"), CString());
    EXPECT_FALSE(COXNetLibHelper::GetHostName().IsEmpty());
    EXPECT_FALSE(COXNetLibHelper::GetErrorCodeMessage(ETIMEDOUT).IsEmpty());
}

// A UDP DNS responder on 127.0.0.1: every query gets the answer the mode says.
class DnsResponder {
public:
    // Exchangers lists the given hosts, NxDomain says that the name does not exist, and Cut sends
    // the same answer as Exchangers without its last bytes.
    enum class Mode { Exchangers, NxDomain, Cut };

    DnsResponder(Mode mode, std::vector<std::pair<int, std::string>> exchangers)
        : m_mode(mode), m_exchangers(std::move(exchangers)) {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts last, because Run uses the bound socket from its first step.
        m_thread = std::thread([this] { Run(); });
    }
    ~DnsResponder() {
        m_stop = true;
        // Run wakes at least every 100 ms to look at m_stop. The socket is closed only after the
        // join, so the thread never polls a descriptor that is already closed.
        m_thread.join();
        close(m_fd);
    }
    int port() const { return m_port; }
    int queries() const { return m_queries; }

private:
    // DNS numbers are sent high byte first: 0x8183 goes out as 0x81, 0x83.
    static void Put16(std::string& out, int value) {
        out.push_back(static_cast<char>((value >> 8) & 0xff));
        out.push_back(static_cast<char>(value & 0xff));
    }
    // Writes a name as DNS labels, each with its length in front and a zero byte at the end:
    // "mx1.example.test" becomes 3 mx1 7 example 4 test 0, 18 bytes in all.
    static std::string Name(const std::string& name) {
        std::string out;
        size_t start = 0;
        while (start < name.size()) {
            size_t dot = name.find('.', start);
            if (dot == std::string::npos)
                dot = name.size();
            out.push_back(static_cast<char>(dot - start));
            out += name.substr(start, dot - start);
            start = dot + 1;
        }
        out.push_back('\0');
        return out;
    }

    std::string Answer(const std::string& query) const {
        // The question follows the 12-byte header. The loop hops from one label length to the next
        // until the zero byte: for "example.test" from 12 to 20 to 25.
        size_t end = 12;
        while (end < query.size() && query[end] != 0)
            end += static_cast<unsigned char>(query[end]) + 1;
        // Takes the name with its zero byte and the four bytes of type and class. With end at 25
        // that is 18 bytes: 14 for "example.test" and 4 behind it.
        std::string question = query.substr(12, end + 5 - 12);
        // The first two bytes are the query's id, which a resolver needs to match the answer to
        // its question.
        std::string out = query.substr(0, 2);
        // Both values mark a response; the low digit is the result code, 3 for a name that does
        // not exist and 0 for success.
        Put16(out, m_mode == Mode::NxDomain ? 0x8183 : 0x8180);
        Put16(out, 1);
        Put16(out, m_mode == Mode::NxDomain ? 0 : static_cast<int>(m_exchangers.size()));
        Put16(out, 0);
        Put16(out, 0);
        out += question;
        if (m_mode == Mode::NxDomain)
            return out;
        for (const auto& [preference, name] : m_exchangers) {
            std::string data;
            Put16(data, preference);
            data += Name(name);
            // A compressed name: the two top bits mark a pointer, and the rest, 12, is the offset
            // of the name in the question.
            Put16(out, 0xC00C);
            // Type 15 is MX and class 1 is the Internet.
            Put16(out, 15);
            Put16(out, 1);
            // The time to live is a 32-bit number written in two halves, here 60 seconds.
            Put16(out, 0);
            Put16(out, 60);
            Put16(out, static_cast<int>(data.size()));
            out += data;
        }
        // The record still announces its full length. For "mx1.example.test" that is 20 bytes, 2
        // of preference and 18 of name, of which only 14 are sent.
        if (m_mode == Mode::Cut)
            out.resize(out.size() - 6);
        return out;
    }

    void Run() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            ssize_t n =
                recvfrom(m_fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Answer copies from offset 12 on, so anything shorter than a header has to be dropped
            // here.
            if (n < 12)
                continue;
            // Counted before the answer leaves, so a test that has received it already sees the
            // new count.
            ++m_queries;
            std::string answer = Answer(std::string(buffer, static_cast<size_t>(n)));
            sendto(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    Mode m_mode;
    std::vector<std::pair<int, std::string>> m_exchangers;
    int m_fd = -1;
    int m_port = 0;
    // Set by the test's thread and read by the responder's, hence atomic; m_queries goes the other
    // way.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

class MXLookupTest : public ::testing::Test {
protected:
    void SetUp() override { COXNetLibHelper::InitializeMXLookup(); }
    void TearDown() override { COXNetLibHelper::UninitializeMXLookup(); }
    // The port has to be part of the entry, because the responder sits on one the system picked
    // and not on the usual DNS port.
    void Ask(const DnsResponder& responder) {
        CString server;
        server.Format(L"127.0.0.1:%d", responder.port());
        ASSERT_EQ(COXNetLibHelper::AddDnsServer(server), 1);
    }
};

TEST_F(MXLookupTest, ExchangersInAnswerOrder) {
    // The less preferred host (20) comes first on purpose: a result sorted by preference would
    // fail the checks below.
    DnsResponder responder(DnsResponder::Mode::Exchangers,
                           {{20, "mx2.example.test"}, {10, "mx1.example.test"}});
    Ask(responder);
    CStringArray hosts;
    CWordArray preferences;
    ASSERT_EQ(COXNetLibHelper::MXLookup(L"example.test", hosts, preferences, 0), 1);
    ASSERT_EQ(hosts.GetSize(), 2);
    ASSERT_EQ(preferences.GetSize(), 2);
    EXPECT_EQ(hosts[0], CString(L"mx2.example.test"));
    EXPECT_EQ(preferences[0], 20);
    EXPECT_EQ(hosts[1], CString(L"mx1.example.test"));
    EXPECT_EQ(preferences[1], 10);
}

TEST_F(MXLookupTest, FailuresGiveZeroAndEmptyArrays) {
    struct Row {
        const char* name;
        DnsResponder::Mode mode;
        std::vector<std::pair<int, std::string>> exchangers;
    } rows[] = {
        {"only exchanger is 127.0.0.1", DnsResponder::Mode::Exchangers, {{10, "127.0.0.1"}}},
        {"NXDOMAIN", DnsResponder::Mode::NxDomain, {}},
        {"answer cut short", DnsResponder::Mode::Cut, {{10, "mx1.example.test"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row has a responder of its own on its own port, and the one before is gone, so the
        // lookup is set up again.
        COXNetLibHelper::InitializeMXLookup();
        DnsResponder responder(row.mode, row.exchangers);
        Ask(responder);
        CStringArray hosts;
        CWordArray preferences;
        // Entries put in beforehand show that a failed lookup empties the arrays, and does not
        // merely add nothing.
        hosts.Add(L"left over");
        preferences.Add(1);
        EXPECT_EQ(COXNetLibHelper::MXLookup(L"example.test", hosts, preferences, 0), 0);
        EXPECT_EQ(hosts.GetSize(), 0);
        EXPECT_EQ(preferences.GetSize(), 0);
        // Shows that the zero followed a real query. More than one is allowed, since a resolver
        // may ask again after a bad answer.
        EXPECT_GE(responder.queries(), 1);
    }
}

TEST_F(MXLookupTest, ServerListNeedsInitialisation) {
    CStringArray list;
    list.Add(L"mail.example.test");
    list.Add(L"127.0.0.1");
    list.Add(L"127.0.0.1:70000");
    // Only the middle entry is usable: the first is a name and the port of the third is above
    // 65535. One good entry is enough for a result of 1.
    EXPECT_EQ(COXNetLibHelper::AddDnsServer(list), 1);
    COXNetLibHelper::UninitializeMXLookup();
    EXPECT_EQ(COXNetLibHelper::MXLookupAvailable(), 0);
    EXPECT_EQ(COXNetLibHelper::AddDnsServer(CString(L"127.0.0.1")), 0);
    CStringArray hosts;
    CWordArray preferences;
    hosts.Add(L"kept");
    EXPECT_EQ(COXNetLibHelper::MXLookup(L"example.test", hosts, preferences, 0), 0);
    // Unlike a lookup that fails after asking, one without initialisation leaves the caller's
    // arrays alone.
    EXPECT_EQ(hosts.GetSize(), 1);
}

TEST_F(MXLookupTest, RefusedNameLeavesListUnchanged) {
    DnsResponder responder(DnsResponder::Mode::Exchangers, {{5, "mx.example.test"}});
    Ask(responder);
    EXPECT_EQ(COXNetLibHelper::AddDnsServer(CString(L"dns.example.test")), 0);
    // Still only the responder is asked: the lookup answers from it.
    CStringArray hosts;
    CWordArray preferences;
    EXPECT_EQ(COXNetLibHelper::MXLookup(L"example.test", hosts, preferences, 0), 1);
    ASSERT_EQ(hosts.GetSize(), 1);
    EXPECT_EQ(hosts[0], CString(L"mx.example.test"));
}

}  // namespace
