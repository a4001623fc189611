// COXNetLibHelper: static helpers of the network library: mail-exchanger lookup (libresolv) over
// a list of DNS servers, the host name, host names as dotted IPv4 text, system error texts, and
// the reply codes of the text replies of FTP and SMTP servers.
//
// Threads: InitializeMXLookup, UninitializeMXLookup and AddDnsServer change the process-wide
// server list under a lock; MXLookup reads a copy of it. The other operations keep no state.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXNetLibHelper {
public:
    // MXLookup options: TCP only, and no recursion; other bits are ignored.
    static constexpr unsigned short kQueryTcpOnly = 2;
    static constexpr unsigned short kQueryNoRecursion = 4;

    // Sets up the server list (empty: the system's servers are asked); always 1.
    static int InitializeMXLookup();
    // Forgets the server list; always 1.
    static int UninitializeMXLookup();
    // 1 once InitializeMXLookup ran.
    static int MXLookupAvailable();
    // Fills hosts and preferences (parallel, in answer order) with the domain's mail exchangers,
    // skipping empty names and "127.0.0.1". 1 when at least one was found; 0 when the lookup is
    // not initialised (arrays untouched), the query failed or no exchanger qualified (arrays
    // empty). The first three servers of the list are asked.
    static int MXLookup(const wchar_t* domain, CStringArray& hosts, CWordArray& preferences,
                        unsigned short options);
    // Appends "a.b.c.d" or "a.b.c.d:port" to the server list; 0 for any other text (the list
    // stays as it was) or before InitializeMXLookup.
    static int AddDnsServer(CString address);
    // Adds each address; the number added.
    static int AddDnsServer(CStringArray& addresses);

    // This machine's host name.
    static CString GetHostName();
    // host unchanged when it is a dotted IPv4 address; otherwise its first IPv4 address as
    // dotted text (this machine's when host is empty), or empty when it cannot be resolved.
    static CString GetHostIp(CString host);
    // The system's text of an errno value (at most 4095 characters), or empty.
    static CString GetErrorCodeMessage(unsigned long code);

    // 1 when a line of the text is the last line of a reply: three digits and a blank.
    static int IsResponseEnd(CString reply);
    // The code of the last line that starts with a positive three-digit number, or 0.
    static int GetResponseCode(CString reply);
    static int IsCommandResponse(int code, CString reply);
    static int IsCommandResponse(int code1, int code2, CString reply);
};
