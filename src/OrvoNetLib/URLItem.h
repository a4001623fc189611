// CURLItem: one HTTP request as a plain value: the address, what to send (post data, extra
// header lines, a multipart boundary), the proxy, whether certificate errors are ignored, and
// values of the caller that travel with the request untouched. A value used by one thread at a
// time; the client works on its own copy.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/String.h"

class CURLItem {
public:
    // Every text empty, every number 0.
    CURLItem();
    CURLItem(const CURLItem& other);
    // Copies every field; assigning an item to itself leaves it unchanged.
    CURLItem& operator=(const CURLItem& other);
    virtual ~CURLItem();

    CString m_strURL;         // address; the client normalises it and sets the final address
    CString m_strFirstURL;    // a page fetch's address as asked for, kept across its redirects
    CString m_strSiteName;    // the caller's site name; not read by the client
    CString m_strPostData;    // form text: when not empty the request is a POST of its ANSI bytes
    CStringA m_strPostBytes;  // form bytes, sent unchanged when m_strPostData is empty
    CString m_strReqHeaders;  // extra header lines, each ended by CR LF; a Referer line is the referrer
    CString m_strBoundary;    // multipart boundary: when not empty the body is framed as multipart
    CString m_strProxyHost;   // proxy for this request: in use when the host is set and the port > 0
    int m_nProxyPort;
    CString m_strProxyUser;  // proxy log-on, sent to the proxy only
    CString m_strProxyPassword;
    int m_nTaskID;    // the caller's task number, printed in log lines
    int m_nItemType;  // caller-defined values, not read by the client
    int m_nLevel;
    int m_bRedirected;  // set to 1 after a followed redirect or META refresh
    int m_nMode;
    int m_nFlag;
    int m_nParam;
    CString m_strSiteParam;
    CString m_strURLHash;
    CString m_strExtra;
    CString m_strFilePath;       // local file of an asynchronous download or upload
    std::uintptr_t m_pUserData;  // caller-defined, copied and never read
    int m_bIgnoreCertErrors;     // nonzero: TLS peer and host name are not verified for this request
    CString m_strTitle;          // the caller's title (a link's text); copied, never read
    // What a page fetch sent first, kept across its META refreshes (each a plain GET).
    CString m_strFirstPostData;
    CStringA m_strFirstPostBytes;
    CString m_strFirstBoundary;
    CString m_strFirstReqHeaders;

    // Keeps the address and what goes with it as the request a page fetch starts with.
    void KeepFirstRequest();
    // Puts that request back (address, post data and bytes, boundary, header lines), so the
    // page can be asked for again as it first was; nothing when no page fetch kept one.
    void RestoreFirstRequest();
};
