// The URL splitter.
#include <algorithm>
#include <string>
#include <string_view>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

struct Scheme {
    const wchar_t* name;
    DWORD serviceType;
    INTERNET_PORT defaultPort;
};

// The port applies when the address names none. Names are compared without regard to ASCII case.
constexpr Scheme kSchemes[] = {
    {L"http", AFX_INET_SERVICE_HTTP, 80}, {L"https", AFX_INET_SERVICE_HTTPS, 443},
    {L"ftp", AFX_INET_SERVICE_FTP, 21},   {L"gopher", AFX_INET_SERVICE_GOPHER, 70},
    {L"file", AFX_INET_SERVICE_FILE, 0},
};

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return EqualsAsciiNoCase(a, b);
}

// Refuses the space, control characters up to 0x20, 0x7F and the characters listed; letters
// outside ASCII pass.
bool IsValidHostChar(wchar_t c) {
    switch (c) {
        case L'<':
        case L'>':
        case L'"':
        case L'^':
        case L'`':
        case L'{':
        case L'|':
        case L'}':
            return false;
        default:
            return c > 0x20 && c != 0x7F;
    }
}

// "1".."65535" only.
bool ParsePort(std::wstring_view text, INTERNET_PORT& port) {
    // Five digits give at most 99999, so the sum below cannot overflow before the range is tested.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

}  // namespace

namespace {

// The parts of an address as AfxParseURL reads them, as views into it; false where it fails.
struct URLParts {
    const Scheme* scheme = nullptr;
    std::wstring_view host;
    INTERNET_PORT port = 0;
    std::wstring_view tail;  // path, query and fragment
};

// The authority "me@box:8080" gives host "box" and port 8080. The parts are written after the last
// check, so a failure leaves them untouched; they are views, so the text must outlive them.
bool SplitURL(std::wstring_view text, URLParts& parts) {
    size_t schemeEnd = text.find(L"://");
    if (schemeEnd == std::wstring_view::npos)
        return false;
    const Scheme* scheme = nullptr;
    for (const Scheme& candidate : kSchemes)
        if (EqualsNoCase(text.substr(0, schemeEnd), candidate.name))
            scheme = &candidate;
    if (!scheme)
        return false;

    std::wstring_view rest = text.substr(schemeEnd + 3);
    // A missing delimiter gives npos, the largest size_t, which std::min turns into the length of
    // the rest.
    size_t authorityEnd = std::min(rest.find_first_of(L"/\\?#"), rest.size());
    std::wstring_view authority = rest.substr(0, authorityEnd);
    // The last "@" counts: "a@b@box" leaves "box".
    if (size_t at = authority.rfind(L'@'); at != std::wstring_view::npos)
        authority.remove_prefix(at + 1);

    std::wstring_view host = authority;
    std::wstring_view portText;
    // The colons inside brackets belong to the host, so the port is looked for after "]":
    // "[::1]:8080" gives "[::1]", brackets included, and "8080".
    if (!authority.empty() && authority.front() == L'[') {
        size_t close = authority.find(L']');
        if (close == std::wstring_view::npos)
            return false;
        host = authority.substr(0, close + 1);
        std::wstring_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != L':')
            return false;
        if (!after.empty())
            portText = after.substr(1);
    } else if (size_t colon = authority.rfind(L':'); colon != std::wstring_view::npos) {
        host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
    }
    // A file address may go without a host; the other schemes need one.
    if (host.empty() && scheme->serviceType != AFX_INET_SERVICE_FILE)
        return false;
    for (wchar_t c : host)
        if (!IsValidHostChar(c))
            return false;
    INTERNET_PORT number = scheme->defaultPort;
    // An empty port text, as in "box:", keeps the scheme's default.
    if (!portText.empty() && !ParsePort(portText, number))
        return false;
    parts.scheme = scheme;
    parts.host = host;
    parts.port = number;
    parts.tail = rest.substr(authorityEnd);
    return true;
}

}  // namespace

// The four results are set after the split has succeeded; on FALSE they keep the caller's values.
BOOL AfxParseURL(const wchar_t* url, DWORD& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port) {
    if (!url)
        return FALSE;
    URLParts parts;
    if (!SplitURL(url, parts))
        return FALSE;
    std::wstring_view tail = parts.tail;
    // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
    tail = tail.substr(0, std::min(tail.find(L'#'), tail.size()));
    size_t queryStart = std::min(tail.find(L'?'), tail.size());
    std::wstring path(tail.substr(0, queryStart));
    // Only the path is changed: "\a?b\c" becomes "/a?b\c".
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    // A server address still names an object: a tail of "?q=1" becomes "/?q=1".
    if (path.empty())
        path = L"/";

    serviceType = parts.scheme->serviceType;
    server = CString(parts.host);
    object = CString(path + std::wstring(tail.substr(queryStart)));
    port = parts.port;
    return TRUE;
}

// Stops at the first null character, as AfxParseURL does with its pointer. The host is a view into
// url and is valid no longer than its text.
bool ParseURLHost(std::wstring_view url, std::wstring_view& host) {
    URLParts parts;
    if (!SplitURL(url.substr(0, url.find(L'\0')), parts))
        return false;
    host = parts.host;
    return true;
}
