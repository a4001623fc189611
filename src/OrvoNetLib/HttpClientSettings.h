// HttpClientSettings: what an HTTP client's requests read: the client-wide proxy, the attempts
// per request, the size bounds and the time limits. A client keeps its settings under a lock;
// each attempt works on a copy taken when it starts, so a change made while requests run (a
// proxy hook, a new limit) applies from the next attempt on. A plain value; not thread-safe by
// itself.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

struct HttpClientSettings {
    // The default bound of a page's received and unpacked body, and of an unpacked file.
    static constexpr int kDefaultMaxUnpackSize = 16 * 1024 * 1024;

    // Client-wide proxy, used for an item without a proxy of its own (port 0: none).
    CString proxyHost;
    int proxyPort = 0;
    CString proxyUser;
    CString proxyPassword;

    // The log-ons of servers, one an origin: the user and password answer a 401 (Basic or
    // Digest) of that origin only ("http://host", "https://host:8443": scheme, host and port as
    // the client writes them; CHttpClient::SetServerLogon), are never sent to another origin,
    // are in no address and are never logged.
    struct ServerLogon {
        CString origin;
        CString user;
        CString password;
    };
    std::vector<ServerLogon> serverLogons;

    // A PEM file of further trusted certificates, checked besides the system store (empty: none).
    CString trustedCAFile;

    // Attempts per request (<= 0: none is made).
    int retryTimes = 2;
    // Bytes read from a response at most (<= 0: no limit): a page over it, as received or once
    // unpacked, fails with code 2; a file over it ends with 0 bytes.
    int maxReadFileSize = 0;
    // Bound of a page's received and unpacked body and of an unpacked file (<= 0: none).
    int maxUnpackSize = kDefaultMaxUnpackSize;
    // A page body of at most 2 bytes gives empty text unless set; a receiver's short answer
    // ("OK", "1") is then kept as it came.
    bool shortPagesKept = false;
    // A page's META refresh is followed; unless set, the page that asks for it is the answer.
    bool followRefresh = true;
    // The charset of a page that names none and is not UTF-8 (a site's own encoding); empty: the
    // one its bytes point to, else the ANSI code page (CHttpBodyDecoder::DecodePage). An address's
    // query is sent in it too (empty: UTF-8).
    CString undeclaredCharset;
    // The charset post data given as text is sent in (a site's own encoding); empty, or a name
    // without a converter: the ANSI code page.
    CString postCharset;
    // The charset an address's query is sent in to an origin none of whose pages has been read
    // yet (a site's own encoding, which names one even where its pages are guessed); empty:
    // undeclaredCharset.
    CString queryCharset;

    // The caller's wait for progress of an attempt, in ms: abort is signalled after the first
    // and the second wait without progress, and the attempt is given up after the third.
    DWORD reqHtmlTimeOut = 60000;
    // Stored; nothing reads it.
    DWORD reqFileTimeOut = 60000;

    // Transfer limits of one attempt, in ms; each one exceeded fails the attempt with code 1.
    // Connecting (TCP, not TLS).
    DWORD connectTimeOut = 30000;
    // The longest time without progress: before the response (connecting, TLS, sending, the
    // server's answer), while a page is read, while a file is read.
    DWORD requestStallTimeOut = 45000;
    DWORD pageStallTimeOut = 30000;
    DWORD fileStallTimeOut = 45000;
    // The whole attempt, from connecting to the last byte (0: none).
    DWORD transferTimeOut = 5 * 60 * 1000;
    // Fewer than lowSpeedLimit bytes a second over lowSpeedTime seconds (either 0: no check).
    long lowSpeedLimit = 10;
    long lowSpeedTime = 30;
};
