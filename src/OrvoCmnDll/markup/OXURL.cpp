/*
 * Splits web addresses, resolves links against a page's address, compares sites and keeps a page's
 * links without duplicates. ParseURL fills host, object, port and service type, and GetAbsoluteURL
 * and IsOtherServerURL read those parts, so the page's URL must be parsed before links are put to
 * it. Site comparison rests on libpsl's public-suffix data and on the redirect target found in a
 * link's "url" parameter. The list owns its URLs on the heap and finds them through an index of
 * raw pointers, which has to change together with the list.
 */
#include "OrvoCmnDll/markup/OXURL.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

CString Lower(const CString& text) {
    CString lower(text);
    return lower.MakeLower();
}

// The newest public-suffix data (the system's list or libpsl's own); null when there is none.
const psl_ctx_t* PublicSuffixes() {
    struct Closer {
        void operator()(psl_ctx_t* ctx) const { psl_free(ctx); }
    };
    // Loaded once, on the first call; initialisation of a local static is thread-safe. The
    // built-in list belongs to libpsl and so is returned without an owner.
    static const std::unique_ptr<psl_ctx_t, Closer> list(psl_latest(nullptr));
    return list ? list.get() : psl_builtin();
}

bool IsPublicSuffix(const CString& domain) {
    if (domain.IsEmpty())
        return false;
    const psl_ctx_t* list = PublicSuffixes();
    if (!list)
        return domain.Find(L'.') < 0;  // without data: a top-level domain alone
    // libpsl expects lower-case UTF-8. PSL_TYPE_ANY makes both the ICANN and the private entries
    // count.
    return psl_is_public_suffix2(list, WideToUtf8(Lower(domain).view()).c_str(), PSL_TYPE_ANY) != 0;
}

bool IsIpAddress(const CString& host) {
    // An IPv6 host carries its brackets here, and inet_pton does not accept them: "[::1]" is
    // tested as "::1".
    std::string text = WideToUtf8(host.view());
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    unsigned char address[16];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// The host from its first "." on; the whole host when it has none.
CString SiteOf(const CString& host) {
    int dot = host.Find(L'.');
    return dot < 0 ? host : host.Mid(dot);
}

// Hosts compared whole: IP addresses, and hosts whose text after the first "." is a public suffix
// (a.com and b.com are two sites; news.sina.com.cn and www.sina.com.cn are one).
bool IsComparedWhole(const CString& host) {
    // A host without a dot, such as "localhost", is not reported here, but SiteOf returns it
    // whole, so it is still compared in full.
    int dot = host.Find(L'.');
    return IsIpAddress(host) || (dot >= 0 && IsPublicSuffix(host.Mid(dot + 1)));
}

// The "." and ".." segments of path removed as a browser does, the result appended to out. One
// walk through the path: each character is copied at most once and removed at most once.
void RemoveDotSegments(std::wstring_view path, std::wstring& out) {
    const size_t floor = out.size();
    auto popSegment = [&] {
        // Drops the last segment with its leading "/". For "/a/b/../c" out is "/a/b" when "/../"
        // is met, shrinks to "/a" and ends as "/a/c".
        size_t slash = std::wstring_view(out).substr(floor).rfind(L'/');
        out.resize(slash == std::wstring_view::npos ? floor : floor + slash);
    };
    for (size_t at = 0; at < path.size();) {
        const std::wstring_view rest = path.substr(at);
        if (rest.starts_with(L"../")) {
            at += 3;
        } else if (rest.starts_with(L"./") || rest.starts_with(L"/./")) {
            at += 2;
        } else if (rest == L"/.") {
            out += L'/';
            break;
        } else if (rest.starts_with(L"/../")) {
            popSegment();
            // Only three of the four characters are skipped; the closing "/" starts the next
            // segment.
            at += 3;
        } else if (rest == L"/..") {
            popSegment();
            out += L'/';
            break;
        } else if (rest == L"." || rest == L"..") {
            break;
        } else {
            // The search starts behind the current character, so the "/" that opens this segment
            // is not found again and each pass moves forward.
            const size_t next = std::min(path.find(L'/', at + 1), path.size());
            out.append(path.substr(at, next - at));
            at = next;
        }
    }
}

bool IsSchemeChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
           c == L'-' || c == L'.';
}

// True when the reference begins with a scheme: a letter, scheme characters, then ":".
bool HasScheme(std::wstring_view reference) {
    if (reference.empty() ||
        !((reference[0] >= L'a' && reference[0] <= L'z') || (reference[0] >= L'A' && reference[0] <= L'Z')))
        return false;
    // A character that cannot be in a scheme ends the search before a later colon counts: "a/b:c"
    // has no scheme.
    for (wchar_t c : reference) {
        if (c == L':')
            return true;
        if (!IsSchemeChar(c))
            return false;
    }
    return false;
}

// Only text is folded, so prefix must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

COXURL::COXURL()
    : m_nExtra(0), m_nPort(80), m_nServiceType(AFX_INET_SERVICE_HTTP), m_nLinkKind(0), m_nLastNum(0) {}

COXURL::COXURL(const CString& url, const CString& title) : COXURL() {
    m_strURL = url;
    m_strTitle = title;
    ParseURL();
}

int COXURL::SetURL(const CString& url, const CString& title) {
    m_strURL = url;
    m_strTitle = title;
    // Host, object and directory are not emptied here; if ParseURL cannot split the new address
    // they still describe the earlier one.
    m_strHtml.Empty();
    m_strPostData.Empty();
    m_strRecordInfo.Empty();
    m_nLastNum = 0;
    m_nPort = 80;
    m_nServiceType = AFX_INET_SERVICE_HTTP;
    return ParseURL();
}

void COXURL::SetURLHtml(const CString& html) {
    m_strHtml = html;
}

int COXURL::ParseURL() {
    if (m_strURL.IsEmpty())
        return 0;
    if (!AddHttpScheme(m_strURL))
        return 0;
    m_nPort = 80;
    m_nServiceType = AFX_INET_SERVICE_HTTP;
    DWORD serviceType = 0;
    CString host, object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(m_strURL, serviceType, host, object, port))
        return 0;
    m_nServiceType = static_cast<int>(serviceType);
    m_strHost = host;
    m_strObject = object;
    m_nPort = port;

    m_strDirectory.Empty();
    // The bare "/" has an empty directory. Otherwise the cut excludes the last "/": "/a/b.html"
    // gives "/a", and "/b.html" gives an empty text.
    if (m_strObject.GetLength() > 1) {
        int slash = m_strObject.ReverseFind(L'/');
        if (slash >= 0)
            m_strDirectory = m_strObject.Left(slash);
        else if (m_strObject.Find(L'.', 1) < 0)
            m_strDirectory = m_strObject;
    }
    return serviceType == AFX_INET_SERVICE_HTTP ? 1 : 0;
}

int COXURL::AddHttpScheme(CString& url) {
    const std::wstring_view text = url.view();
    if (StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://"))
        return 1;
    const size_t separator = text.find(L"://");
    if (separator != std::wstring_view::npos && separator < 7)
        return 0;
    url.Insert(0, L"http://");
    return 1;
}

int COXURL::GetAbsoluteURL(CString& link) const {
    const std::wstring_view original = link.view();
    if (StartsWithNoCase(original, L"http://") || StartsWithNoCase(original, L"https://"))
        return 1;
    const bool https = m_nServiceType == static_cast<int>(AFX_INET_SERVICE_HTTPS);
    std::wstring_view text = original;
    // "http:page.html" without slashes is treated as relative, on an https page too.
    // "https:page.html" is relative only on an https page; elsewhere HasScheme finds its scheme
    // and the link stays as it is.
    if (StartsWithNoCase(text, L"http:"))
        text.remove_prefix(5);
    else if (https && StartsWithNoCase(text, L"https:"))
        text.remove_prefix(6);

    // Backslashes before the query or fragment read as "/"; the fragment is dropped.
    text = text.substr(0, std::min(text.find(L'#'), text.size()));
    // Searched after the fragment is cut, so a "?" inside the fragment starts no query: "a#b?c"
    // leaves just "a".
    const size_t queryAt = std::min(text.find(L'?'), text.size());
    std::wstring reference(text.substr(0, queryAt));
    std::replace(reference.begin(), reference.end(), L'\\', L'/');
    if (HasScheme(reference))
        return 1;
    const bool hasQuery = queryAt < text.size();
    // A view into link, as are original and text; link may be assigned only after everything
    // needed has been copied into absolute.
    const std::wstring_view query = text.substr(queryAt);  // with its "?"
    std::wstring_view path(reference);

    std::wstring absolute = https ? L"https://" : L"http://";
    if (path.starts_with(L"//")) {
        // The authority is copied as written, with its port if it has one; this URL's host and
        // port play no part.
        const size_t authorityEnd = std::min(path.find(L'/', 2), path.size());
        absolute.append(path.substr(2, authorityEnd - 2));
        RemoveDotSegments(path.substr(authorityEnd), absolute);
        absolute.append(query);
        link = CString(std::move(absolute));
        return 1;
    }

    absolute.append(m_strHost.view());
    if (m_nPort > 0 && m_nPort != (https ? 443 : 80))
        absolute.append(L":" + std::to_wstring(m_nPort));
    const std::wstring_view object = m_strObject.view();
    const size_t baseQueryAt = std::min(object.find(L'?'), object.size());
    const std::wstring_view basePath = object.substr(0, baseQueryAt);
    // With base "/a?x=1", an empty link gives "/a?x=1" and "?y=2" gives "/a?y=2".
    if (path.empty()) {
        RemoveDotSegments(basePath.empty() ? std::wstring_view(L"/") : basePath, absolute);
        absolute.append(hasQuery ? query : object.substr(baseQueryAt));
    } else if (path.front() == L'/') {
        RemoveDotSegments(path, absolute);
        absolute.append(query);
    } else {
        // Merged with the base path up to its last "/" (a base without path counts as "/").
        const size_t slash = basePath.rfind(L'/');
        // The "/" is looked for in the path alone, so slashes in the base query do not count. Base
        // "/a/b/c.html" with "../d.gif" merges to "/a/b/../d.gif" and ends as "/a/d.gif".
        std::wstring merged =
            slash == std::wstring_view::npos ? L"/" : std::wstring(basePath.substr(0, slash + 1));
        merged.append(path);
        RemoveDotSegments(merged, absolute);
        absolute.append(query);
    }
    link = CString(std::move(absolute));
    return 1;
}

namespace {

// The value of the first non-empty "url" parameter (the name in any letter case; the first may
// follow the '?'), still encoded; false when there is none.
bool FindRedirectValue(std::wstring_view all, std::wstring_view& found) {
    bool first = true;
    for (size_t from = 0;; first = false) {
        size_t amp = all.find(L'&', from);
        std::wstring_view piece = all.substr(from, amp == std::wstring_view::npos ? amp : amp - from);
        size_t equals = piece.find(L'=');
        if (equals != std::wstring_view::npos) {
            std::wstring_view name = piece.substr(0, equals);
            if (size_t question = name.find(L'?'); first && question != std::wstring_view::npos)
                name.remove_prefix(question + 1);
            std::wstring_view value = piece.substr(equals + 1);
            // The length test comes first so that a string is made only for names of three
            // characters. An empty value is passed over and the search goes on.
            if (!value.empty() && name.size() == 3 && CString(name).CompareNoCase(L"url") == 0) {
                found = value;
                return true;
            }
        }
        if (amp == std::wstring_view::npos)
            return false;
        from = amp + 1;
    }
}

}  // namespace

int COXURL::GetRederectURL(CString& url) const {
    std::wstring_view value;
    // value is a view into url, so it is copied and decoded before url is replaced. Without such a
    // parameter url stays unchanged.
    if (FindRedirectValue(url.view(), value))
        url = COXStringEncoder::URLDecode(CString(value));
    return 1;
}

int COXURL::IsOtherServerURL(const CString& link) const {
    // Asked for every link of a page: the host is read in place and compared to ours before any
    // text is made.
    CString redirected;
    std::wstring_view target = link.view();
    if (std::wstring_view value; FindRedirectValue(target, value)) {
        redirected = COXStringEncoder::URLDecode(CString(value));
        // target now views redirected, which therefore has to outlive it.
        target = redirected.view();
    }
    std::wstring_view found;
    // A relative link has no host and so counts as another site when this URL has one; make links
    // absolute before asking.
    if (!ParseURLHost(target, found))
        found = {};
    if (EqualsAsciiNoCase(found, m_strHost.view()))
        return 0;
    const CString host(found);
    if (host.CompareNoCase(m_strHost) == 0)
        return 0;
    if (!IsComparedWhole(host) && !IsComparedWhole(m_strHost) &&
        SiteOf(host).CompareNoCase(SiteOf(m_strHost)) == 0)
        return 0;
    g_AppLogger.LogTrace(L"===IsOtherServerURL====不同的网站地址:%s", link);
    return 1;
}

COXURLArray::COXURLArray() = default;

COXURLArray::~COXURLArray() = default;

CString COXURLArray::ListKey(const COXURL& url) {
    return Lower(url.m_strURL + url.m_strPostData);
}

void COXURLArray::RemoveAll() {
    // The index points into m_urls without owning anything, so it is emptied before the URLs are
    // deleted.
    m_index.RemoveAll();
    m_urls.clear();
}

COXURL* COXURLArray::IsHasURL(const CString& key) const {
    COXURL* found = nullptr;
    return m_index.Lookup(Lower(key), found) ? found : nullptr;
}

int COXURLArray::AddURL(const COXURL& url) {
    if (url.m_strURL.IsEmpty())
        return 0;
    CString key = ListKey(url);
    COXURL* listed = nullptr;
    if (m_index.Lookup(key, listed)) {
        if (listed->m_strTitle.IsEmpty())
            listed->m_strTitle = url.m_strTitle;
        return 0;
    }
    // Each URL is its own heap object, so the pointers in the index and those handed out survive
    // growth of the vector. The key is taken now; changing the address or post data of a listed
    // URL later does not update the index.
    m_urls.push_back(std::make_unique<COXURL>(url));
    m_index.SetAt(key, m_urls.back().get());
    return 1;
}

int COXURLArray::Add(const COXURL* url) {
    return url ? AddURL(*url) : 0;
}

int COXURLArray::InsertURLAt(const COXURL& url, int index) {
    if (url.m_strURL.IsEmpty())
        return 0;
    CString key = ListKey(url);
    COXURL* listed = nullptr;
    if (m_index.Lookup(key, listed))
        return 0;
    // Clamped to 0 through the size: in a list of two, -3 inserts at the front and 99 appends.
    size_t at = static_cast<size_t>(std::clamp<INT_PTR>(index, 0, GetSize()));
    auto inserted =
        m_urls.insert(m_urls.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<COXURL>(url));
    m_index.SetAt(key, inserted->get());
    return 1;
}

int COXURLArray::AddURL(const CString& url, const CString& title, const CString& html) {
    COXURL item(url, title);
    item.m_strHtml = html;
    return AddURL(item);
}

COXURL* COXURLArray::GetAt(INT_PTR index) const {
    // Checked while the index is still signed; a negative one would turn into a huge size_t in the
    // cast below.
    if (index < 0 || index >= GetSize())
        ThrowBadIndex(index, GetSize());
    return m_urls[static_cast<size_t>(index)].get();
}
