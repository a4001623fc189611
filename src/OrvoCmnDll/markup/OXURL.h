// COXURL: one web address with the link texts that travel with it and its parts; it makes links
// absolute, unwraps redirect addresses and tells links to other sites. COXURLArray: the list of
// links of a page, owning copies and refusing a second URL with the same list key.
// AfxParseURL: the URL splitter both stand on (and the HTTP client with them).
//
// A URL or list is a plain value used by one thread at a time.
#pragma once

#include <string_view>

#include <memory>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

using INTERNET_PORT = WORD;

// Service types of the splitter.
inline constexpr DWORD AFX_INET_SERVICE_FTP = 1;
inline constexpr DWORD AFX_INET_SERVICE_GOPHER = 2;
inline constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
inline constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
inline constexpr DWORD AFX_INET_SERVICE_FILE = 0x1001;
inline constexpr DWORD AFX_INET_SERVICE_HTTPS = 0x100B;

// Splits "scheme://[user[:password]@]host[:port][path][?query][#fragment]" for the schemes http,
// https, ftp, gopher and file (any letter case). On success returns TRUE with the service type,
// the host (without user and password; an IPv6 host keeps its brackets), the object (path and
// query, backslashes in the path read as "/", the fragment dropped; "/" when there is neither)
// and the port (the scheme's default when none is written). Returns FALSE and writes nothing for
// another scheme, no "://", an empty host (except for file), a host with blanks or control
// characters, or a port that is not a number in 1-65535.
BOOL AfxParseURL(const wchar_t* url, DWORD& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port);
// The host AfxParseURL finds in the address (a view into it); false where it fails.
bool ParseURLHost(std::wstring_view url, std::wstring_view& host);

class COXURL {
public:
    // Every text empty, port 80, service type HTTP, the other numbers 0.
    COXURL();
    // As above with address and title set, then ParseURL().
    COXURL(const CString& url, const CString& title);
    COXURL(const COXURL&) = default;
    COXURL& operator=(const COXURL&) = default;

    // Sets address and title; empties page HTML, key text and record information; last number
    // 0, port 80, service type HTTP; returns ParseURL(). Further text, further number and link
    // kind are kept.
    int SetURL(const CString& url, const CString& title);
    void SetURLHtml(const CString& html);
    // Puts "http://" before an address without scheme and splits it into host, object, port,
    // service type and directory. 0 for an empty address, another scheme (nothing changed), an
    // address the splitter refuses (the parts as they were) and any service type but HTTP
    // (an https address is split all the same); 1 otherwise.
    int ParseURL();
    // The address rule of ParseURL: "http://" put before an address that starts neither with
    // "http://" nor "https://" (any case) and has no "://" in its first 7 characters; 0 (the
    // address unchanged) when it has, for another scheme, else 1.
    static int AddHttpScheme(CString& url);
    // Makes the link absolute against this URL, in place, as a browser resolves a relative
    // reference (RFC 3986, section 5, lenient "http:" form); returns 1. A link starting with
    // "http://" or "https://" (any case), or with another scheme ("mailto:", "ftp:"), stays as
    // it is. Otherwise backslashes before the query read as "/", "." and ".." segments are
    // removed and the fragment is dropped; the result takes this URL's scheme ("https://" for
    // an https page) and, unless the link names its own host ("//host/..."), this URL's host
    // with the port written only when it is not the scheme's default. An empty link or a bare
    // fragment gives this URL's address without fragment; a query alone replaces its query.
    // Linear in the lengths of link and URL.
    int GetAbsoluteURL(CString& link) const;
    // Replaces the address by the URL-decoded value of its first non-empty "url" parameter
    // (name without case; the first one may follow "?"); returns 1.
    int GetRederectURL(CString& url) const;
    // 1 when the link (its redirect target) is on another site: hosts differ and, when neither is
    // an IP address nor has a public suffix after its first ".", they also differ from their
    // first "." on. 0 for the same site.
    int IsOtherServerURL(const CString& link) const;

    CString m_strURL;         // the address
    CString m_strTitle;       // the text of the link
    CString m_strHtml;        // the page's HTML, when fetched
    CString m_strPostData;    // key text: part of the list key, sent as post data
    CString m_strRecordInfo;  // a feed item's property-bag XML
    CString m_strExtra;       // a further text, kept by SetURL
    int m_nExtra;             // a further number, kept by SetURL
    CString m_strHost;
    CString m_strObject;     // path and query
    CString m_strDirectory;  // the object up to its last "/"
    int m_nPort;
    int m_nServiceType;
    int m_nLinkKind;  // 1 page-number link, 2 next-page word link, 0 other
    int m_nLastNum;
};

// The links of a page. Owns its URLs: each is a copy of what was added, deleted by RemoveAll and
// the destructor; pointers from GetAt and IsHasURL stay valid until then. The list key of a URL
// is its address followed by its key text, compared without case.
class COXURLArray : public CObject {
public:
    COXURLArray();
    COXURLArray(const COXURLArray&) = delete;
    COXURLArray& operator=(const COXURLArray&) = delete;
    ~COXURLArray() override;

    // Deletes every URL and empties the list and its index.
    void RemoveAll();
    // The listed URL whose list key equals key without case; null when none.
    COXURL* IsHasURL(const CString& key) const;
    // 0 for an empty address. A URL with the same list key already listed takes this one's title
    // when its own is empty, and the answer is 0. Otherwise a copy is appended: 1.
    int AddURL(const COXURL& url);
    // The same as AddURL(*url); the caller keeps its object. 0 for null.
    int Add(const COXURL* url);
    // 0 for an empty address or a listed one (nothing filled in); otherwise a copy is inserted at
    // index (clamped to the list) and 1 returned.
    int InsertURLAt(const COXURL& url, int index);
    // A URL with these texts, parsed, then AddURL.
    int AddURL(const CString& url, const CString& title, const CString& html);

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_urls.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_urls.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // The URL at index; CInvalidArgException outside the list.
    COXURL* GetAt(INT_PTR index) const;
    COXURL* operator[](INT_PTR index) const { return GetAt(index); }

private:
    static CString ListKey(const COXURL& url);

    std::vector<std::unique_ptr<COXURL>> m_urls;
    CMap<CString, const wchar_t*, COXURL*, COXURL*> m_index;  // lower-cased list key -> URL
};
