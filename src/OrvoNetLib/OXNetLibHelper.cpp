// The DNS and reply helper over glibc: getaddrinfo, gethostname, strerror_r and libresolv.
#include "OrvoNetLib/OXNetLibHelper.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"

namespace {

// Looks up mail exchangers and IPv4 addresses through the system's resolver and reads the codes of
// text replies. The lookup half shares one process-wide server list: InitializeMXLookup has to run
// before AddDnsServer or MXLookup has any effect, and UninitializeMXLookup closes both again.
// MXLookup copies the list under the lock and queries without it. The reply half works on the text
// passed in, with GetResponseCode behind both IsCommandResponse overloads.
struct DnsServers {
    std::mutex lock;
    bool initialized = false;
    std::vector<sockaddr_in> list;
};

DnsServers& Servers() {
    static DnsServers servers;
    return servers;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// "a.b.c.d" with an optional ":port" (1-65535).
bool ParseServer(const CString& text, sockaddr_in& address) {
    CStringA bytes = text.ToAnsi();
    std::string host = bytes.str();
    int port = 53;
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        std::string digits = host.substr(colon + 1);
        host.resize(colon);
        // At most five digits reach stoi, so it cannot overflow; "99999" still parses and then
        // fails the range check. A second colon fails the digit test.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return false;
    }
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

}  // namespace

// Running this again also empties the list, so servers added earlier have to be added anew.
int COXNetLibHelper::InitializeMXLookup() {
    DnsServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    s.list.clear();
    s.initialized = true;
    return 1;
}

int COXNetLibHelper::UninitializeMXLookup() {
    DnsServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    s.list.clear();
    s.initialized = false;
    return 1;
}

int COXNetLibHelper::MXLookupAvailable() {
    DnsServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.initialized ? 1 : 0;
}

// The text is parsed before the lock is taken, so a bad address never touches the shared list.
int COXNetLibHelper::AddDnsServer(CString address) {
    sockaddr_in server;
    if (!ParseServer(address, server))
        return 0;
    DnsServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialized)
        return 0;
    s.list.push_back(server);
    return 1;
}

// A rejected address does not stop the loop. Of three addresses with one malformed, the other two
// are added and the result is 2.
int COXNetLibHelper::AddDnsServer(CStringArray& addresses) {
    int added = 0;
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
        added += AddDnsServer(addresses[i]);
    return added;
}

int COXNetLibHelper::MXLookup(const wchar_t* domain, CStringArray& hosts, CWordArray& preferences,
                              unsigned short options) {
    std::vector<sockaddr_in> servers;
    {
        DnsServers& s = Servers();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.initialized)
            return 0;
        // The copy lets the lock go before the query, which can wait on the network for seconds;
        // other threads can change the list meanwhile.
        servers = s.list;
    }
    hosts.RemoveAll();
    preferences.RemoveAll();
    if (!domain || !*domain)
        return 0;

    // A resolver state of its own keeps this call's servers and options away from other users of
    // the resolver in the process.
    auto state = std::make_unique<struct __res_state>();
    memset(state.get(), 0, sizeof(struct __res_state));
    if (res_ninit(state.get()) != 0)
        return 0;
    if (!servers.empty()) {
        // Overwrites the servers res_ninit took from the system's configuration. The state has
        // room for MAXNS entries, so later ones are left out. An empty list keeps the system's
        // servers.
        int count = static_cast<int>(std::min<size_t>(servers.size(), MAXNS));
        for (int i = 0; i < count; ++i)
            state->nsaddr_list[i] = servers[static_cast<size_t>(i)];
        state->nscount = count;
    }
    if (options & kQueryTcpOnly)
        state->options |= RES_USEVC;
    if (options & kQueryNoRecursion)
        state->options &= ~static_cast<unsigned long>(RES_RECURSE);

    // NS_MAXMSG is the largest size a DNS message can have, so an answer always fits.
    std::vector<unsigned char> answer(NS_MAXMSG);
    CStringA name = CString(domain).ToAnsi();
    int length = res_nquery(state.get(), name.GetString(), ns_c_in, ns_t_mx, answer.data(),
                            static_cast<int>(answer.size()));
    res_nclose(state.get());
    if (length < 0)
        return 0;
    ns_msg message;
    if (ns_initparse(answer.data(), length, &message) < 0)
        return 0;
    int records = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < records; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) < 0)
            break;
        // An answer section may also hold other types, such as CNAME. MX data is a 2-byte
        // preference and a name of at least one byte, hence the minimum of 3.
        if (ns_rr_type(record) != ns_t_mx || ns_rr_rdlen(record) < 3)
            continue;
        const unsigned char* data = ns_rr_rdata(record);
        char exchanger[NS_MAXDNAME];
        // Names may be compressed into pointers to earlier parts of the message, so dn_expand
        // needs the bounds of the whole message and not just the record.
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, exchanger, sizeof(exchanger)) < 0)
            continue;
        CString host = CString::FromAnsi(exchanger);
        host.Trim();
        if (host.IsEmpty() || host.CompareNoCase(L"127.0.0.1") == 0)
            continue;
        // Both arrays grow only after the last skip, which keeps their indexes matched. The
        // preference is big-endian: bytes 00 0A give 10.
        hosts.Add(host);
        preferences.Add(static_cast<WORD>(ns_get16(data)));
    }
    return hosts.IsEmpty() ? 0 : 1;
}

CString COXNetLibHelper::GetHostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even if the
    // name was cut.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return CString();
    return CString::FromAnsi(name);
}

CString COXNetLibHelper::GetHostIp(CString host) {
    CStringA bytes = host.ToAnsi();
    in_addr parsed;
    if (!bytes.IsEmpty() && inet_pton(AF_INET, bytes.GetString(), &parsed) == 1)
        return host;
    if (host.IsEmpty())
        bytes = GetHostName().ToAnsi();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (bytes.IsEmpty() || getaddrinfo(bytes.GetString(), nullptr, &hints, &found) != 0 || !found)
        return CString();
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // The address is in network byte order, so its bytes in memory are already the four numbers
    // from left to right.
    const auto* b = reinterpret_cast<const unsigned char*>(&address->sin_addr);
    CString ip;
    ip.Format(L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(found);
    return ip;
}

CString COXNetLibHelper::GetErrorCodeMessage(unsigned long code) {
    char buffer[4096] = {};
    // The GNU strerror_r may return a fixed text and leave the buffer unused, so the returned
    // pointer is read, not the buffer.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof(buffer));
    if (!text)
        return CString();
    CString message = CString::FromUtf8(text);
    if (message.GetLength() > 4095)
        message = message.Left(4095);
    return message;
}

// In "250-First\r\n250 OK\r\n" the first line has a dash in fourth place and is passed over; the
// second has a blank and gives 1. The \n after each \r yields an empty line, which is skipped.
int COXNetLibHelper::IsResponseEnd(CString reply) {
    const int length = reply.GetLength();
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && reply[end] != L'\r' && reply[end] != L'\n')
            ++end;
        if (end > start) {
            CString line = reply.Mid(start, end - start);
            line.Trim();
            if (line.GetLength() > 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
                line[3] == L' ')
                return 1;
        }
        start = end + 1;
    }
    return 0;
}

// Later lines overwrite earlier ones, so the final line of a multi-line reply decides. Lines
// without a positive number leave the code as it was.
int COXNetLibHelper::GetResponseCode(CString reply) {
    if (reply.IsEmpty())
        return 0;
    COXStringSegment lines;
    lines.SegmentByLine(reply);
    int code = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        if (line.GetLength() < 3)
            continue;
        int value = COXStringHelper::ParseINT(line.Left(3));
        if (value > 0)
            code = value;
    }
    return code;
}

// A reply without a code counts as 0, so asking for code 0 matches it.
int COXNetLibHelper::IsCommandResponse(int code, CString reply) {
    return GetResponseCode(reply) == code ? 1 : 0;
}

int COXNetLibHelper::IsCommandResponse(int code1, int code2, CString reply) {
    int code = GetResponseCode(reply);
    return code == code1 || code == code2 ? 1 : 0;
}
