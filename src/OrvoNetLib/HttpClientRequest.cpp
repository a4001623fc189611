// The stages of an attempt over libcurl: the easy handle with its proxy, the address, the
// request's method, header lines and body, and the transfer with its callbacks.
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/HttpCookieStore.h"
#include "OrvoNetLib/HttpTransfer.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// The boundary a caller's Content-Type line names: the rest of that line ("$" ends at CR or LF);
// only blanks and tabs around "=", so an empty value never takes the next line.
constexpr wchar_t kBoundaryPattern[] = L"boundary[ \\t]*=[ \\t]*(.*?)$";

std::string ToAnsi(const CString& text) {
    return WideToAnsi(text.view());
}

// Post data given as text in the charset, else in the ANSI code page.
std::string PostBytesOf(const CString& text, const CString& charset) {
    const std::string name = charset.IsEmpty() ? std::string() : WideToUtf8(charset.view());
    return !name.empty() && IsKnownCharset(name.c_str()) ? WideToCharset(text.view(), name.c_str())
                                                         : ToAnsi(text);
}

// The text up to its first line break, so that it cannot add header lines.
std::string OneLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// Header lines with the replacing rule of the request: a later line of a name replaces the
// earlier one, and a line with an empty value removes the name.
class HeaderLines {
public:
    HeaderLines() { m_lines.reserve(8); }

    void Add(std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = Trim(line.substr(0, colon));
        // A name that is no HTTP token would make the server refuse the request.
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
            return;
        const std::string_view value = Trim(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), IsControl))
            return;
        std::string key(name);
        std::transform(key.begin(), key.end(), key.begin(), AsciiLower<char>);
        auto it = std::find_if(m_lines.begin(), m_lines.end(),
                               [&](const auto& entry) { return entry.first == key; });
        // An empty value removes the name, libcurl's own header included ("Name:"). A line
        // starting with a blank would go out as the previous line's continuation.
        std::string text =
            value.empty() ? std::string(name) + ":" : std::string(line.substr(line.find_first_not_of(" \t")));
        if (it != m_lines.end())
            it->second = std::move(text);
        else
            m_lines.emplace_back(std::move(key), std::move(text));
    }
    // Every line of a CR LF text.
    void AddText(std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos)
                end = text.size();
            if (end > start)
                Add(text.substr(start, end - start));
            start = end + 1;
        }
    }
    curl_slist* ToList() const {
        curl_slist* list = nullptr;
        for (const auto& entry : m_lines) {
            curl_slist* next = curl_slist_append(list, entry.second.c_str());
            if (!next) {
                curl_slist_free_all(list);
                return nullptr;
            }
            list = next;
        }
        return list;
    }

private:
    static bool IsTokenChar(char c) {
        static constexpr std::array<bool, 128> kToken = [] {
            std::array<bool, 128> token{};
            for (int u = 0x21; u < 0x7F; ++u)
                token[static_cast<size_t>(u)] = true;
            for (char separator : std::string_view("\"(),/:;<=>?@[\\]{}"))
                token[static_cast<size_t>(separator)] = false;
            return token;
        }();
        const auto u = static_cast<unsigned char>(c);
        return u < kToken.size() && kToken[u];
    }
    // Controls other than the tab; bytes above 0x7F are the value's own.
    static bool IsControl(char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    }
    static std::string_view Trim(std::string_view s) {
        const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
        return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
    }
    std::vector<std::pair<std::string, std::string>> m_lines;  // lower-case name, line
};

// An origin as the client writes it: scheme, host and a port other than the scheme's own.
std::string OriginText(bool secure, const wchar_t* server, INTERNET_PORT port) {
    std::string origin = secure ? "https://" : "http://";
    origin += WideToUtf8(server);
    if (port != (secure ? 443 : 80))
        origin += ":" + std::to_string(port);
    return origin;
}

// The address libcurl went to, without the user and password it shows there after a redirect
// when a server log-on was set: no address the client hands on carries them.
CString EffectiveAddress(const char* url) {
    std::string text(url);
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = text.find_first_of("/?#", start);
        const size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
        if (at != std::string::npos && at >= start)
            text.erase(start, at + 1 - start);
    }
    return CString(Utf8ToWide(text));
}

// libcurl counts the request it sends again to answer a 401 as a redirect: only another address
// is one.
bool IsRedirected(const char* effective, const std::string& asked) {
    return EffectiveAddress(effective) != CString(Utf8ToWide(asked));
}

// True when the bytes hold no byte above 0x7F (ASCII reads the same in UTF-8).
bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes as "%XX" where they are controls, blanks or above 0x7E.
void AppendEscaped(std::string& out, std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// The object's bytes for the request line, as a browser sends a link of a page: the path in
// UTF-8, the query in the page's charset (queryCharset, when set and it holds every character of
// the query; else UTF-8); escaped by AppendEscaped.
std::string EscapeObject(const CString& object, const CString& queryCharset) {
    std::wstring_view text = object.view();
    const size_t mark = text.find(L'?');
    std::string out;
    AppendEscaped(out, WideToUtf8(text.substr(0, mark)));
    if (mark == std::wstring_view::npos)
        return out;
    std::wstring_view query = text.substr(mark);
    const std::string name = queryCharset.IsEmpty() ? std::string() : WideToUtf8(queryCharset.view());
    std::string bytes;
    if (!name.empty() && IsKnownCharset(name.c_str()) &&
        std::any_of(query.begin(), query.end(), [](wchar_t c) { return c > 0x7E; })) {
        bytes = WideToCharset(query, name.c_str());
        if (CharsetToWide(bytes, name.c_str()) != query)
            bytes.clear();
    }
    AppendEscaped(out, bytes.empty() ? WideToUtf8(query) : bytes);
    return out;
}

}  // namespace

// The libcurl callbacks, with access to the client's protected steps.
struct HttpTransferAccess {
    static HttpTransfer& Transfer(CHttpRequestContext* context) { return *context->m_pTransfer; }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* context = static_cast<CHttpRequestContext*>(user);
        HttpTransfer& t = Transfer(context);
        CHttpClient* client = context->m_pHttpClient;
        const size_t length = size * count;
        if (t.headersIn)
            return length;  // trailers
        std::string_view line(data, length);
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/")
            t.headerBlock.clear();  // a new response: only the last block counts
        if (t.headerBlock.size() + length > static_cast<size_t>(CHttpClient::kMaxHeaderBytes)) {
            CString text;
            text.Format(client->GetStatusMessage(1325).GetString(),
                        static_cast<int>(CHttpClient::kMaxHeaderBytes));
            CHttpClient::SetContextError(context, 2, text);
            t.stop = HttpTransfer::Stop::Failed;
            return 0;
        }
        t.headerBlock.append(data, length);
        client->SignalProgress(context);
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* context = static_cast<CHttpRequestContext*>(user);
        HttpTransfer& t = Transfer(context);
        const size_t length = size * count;
        CHttpClient* client = context->m_pHttpClient;
        try {
            if (!t.headersIn && !client->OnResponseHeaders(context))
                return 0;
            if (t.stop != HttpTransfer::Stop::None)
                return 0;
            int ok = context->m_nRequestType == CHttpRequestContext::kFile
                         ? client->ReadFileChunk(context, data, length)
                         : client->ReadHtmlChunk(context, data, length);
            return ok && t.stop == HttpTransfer::Stop::None ? length : 0;
        } catch (...) {
            client->DumpHttpClientError(L"DoRequestSmthThread", context->m_urlItem.m_strURL, CString());
            t.stop = HttpTransfer::Stop::Failed;
            return 0;
        }
    }

    static size_t OnSend(char* buffer, size_t size, size_t count, void* user) {
        auto* context = static_cast<CHttpRequestContext*>(user);
        bool failed = false;
        size_t filled = Transfer(context).ReadBody(buffer, size * count, failed);
        if (failed)
            return CURL_READFUNC_ABORT;
        context->m_pHttpClient->SignalProgress(context);
        return filled;
    }

    // libcurl rewinds the body to send it again: after a 307 or 308 redirect, or on a
    // connection that closed before the request was out.
    static int OnSeek(void* user, curl_off_t offset, int origin) {
        auto* context = static_cast<CHttpRequestContext*>(user);
        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        return Transfer(context).SeekBody(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }

    // Called by libcurl often while bytes move and about once a second when they do not: it
    // keeps the stall clock and ends the transfer on stop, abort or stall. Progress is signalled
    // only for a completed step (the connection), never for the call itself, so that a stalled
    // transfer lets the caller's wait run out.
    static int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
        auto* context = static_cast<CHttpRequestContext*>(user);
        HttpTransfer& t = Transfer(context);
        CHttpClient* client = context->m_pHttpClient;
        auto now = std::chrono::steady_clock::now();
        if (downNow != t.lastDown || upNow != t.lastUp) {
            t.lastDown = downNow;
            t.lastUp = upNow;
            t.lastActivity = now;
        }
        if (!t.connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(static_cast<CURL*>(context->m_hSession), CURLINFO_CONNECT_TIME_T, &connectTime);
            if (connectTime > 0) {
                t.connected = true;
                t.lastActivity = now;
                client->SignalProgress(context);
            }
        }
        if (t.stop != HttpTransfer::Stop::None)
            return 1;
        if (client->m_bStopped) {
            if (t.reading) {
                CHttpClient::SetContextError(context, 3, client->GetStatusMessage(1326));
                try {
                    client->ReportStatus(context->m_urlItem, 1318, context->m_urlItem.m_strURL);
                } catch (...) {
                    client->DumpHttpClientError(L"DoRequestSmthThread", context->m_urlItem.m_strURL,
                                                CString());
                }
            }
            t.stop = HttpTransfer::Stop::Failed;
            return 1;
        }
        client->CheckProgressWait(context);
        const HttpClientSettings& settings = context->m_settings;
        DWORD stallLimit = !t.headersIn ? settings.requestStallTimeOut
                           : context->m_nRequestType == CHttpRequestContext::kFile
                               ? settings.fileStallTimeOut
                               : settings.pageStallTimeOut;
        bool stalled = now - t.lastActivity > std::chrono::milliseconds(stallLimit);
        bool aborted = !stalled && context->hRequestAbort.IsSet();
        if (stalled || aborted) {
            CString text;
            if (t.reading)
                text = client->GetStatusMessage(1327);
            else if (aborted)
                text.Format(L"No progress within %u ms", static_cast<unsigned>(settings.reqHtmlTimeOut));
            else
                text.Format(L"No response within %u ms", static_cast<unsigned>(stallLimit));
            CHttpClient::SetContextError(context, 1, text);
            t.stop = HttpTransfer::Stop::Failed;
            return 1;
        }
        return 0;
    }
};

int CHttpClient::OpenInternetRequestSession(CHttpRequestContext* context) {
    try {
        CURLSH* share = HttpCookieStore::Share();
        CURL* handle = share ? curl_easy_init() : nullptr;
        if (!handle) {
            SetContextError(context, 6, L"libcurl cannot make a handle");
            return 0;
        }
        context->m_hSession = handle;
        context->m_pTransfer = std::make_unique<HttpTransfer>();
        HttpTransfer& t = *context->m_pTransfer;
        const CURLItem& item = context->m_urlItem;
        const HttpClientSettings& settings = context->m_settings;

        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(handle, CURLOPT_SHARE, share);
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // the cookie engine, no file
        // HTTP/1.1, so that a chunked body cut before its last chunk is seen as cut.
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // The handle serves one attempt: its connection closes as soon as the response is in,
        // so the server is not held while the page is decoded.
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeOut));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferTimeOut));
        if (settings.lowSpeedLimit > 0 && settings.lowSpeedTime > 0) {
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedLimit);
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTime);
        }
        curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpTransferAccess::OnHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, context);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpTransferAccess::OnBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, context);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpTransferAccess::OnProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, context);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        const long verify = item.m_bIgnoreCertErrors ? 0L : 1L;
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, verify);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
        if (!settings.trustedCAFile.IsEmpty()) {
            // The file replaces libcurl's default bundle; the system store stays through its
            // folder of hashed certificates.
            char* systemFolder = nullptr;
            if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &systemFolder) == CURLE_OK && systemFolder)
                curl_easy_setopt(handle, CURLOPT_CAPATH, systemFolder);
            curl_easy_setopt(handle, CURLOPT_CAINFO, settings.trustedCAFile.ToUtf8().GetString());
        }

        // Without a proxy of its own, libcurl's proxy environment variables apply.
        if (!item.m_strProxyHost.IsEmpty() && item.m_nProxyPort > 0) {
            curl_easy_setopt(handle, CURLOPT_PROXY, ToAnsi(item.m_strProxyHost).c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(item.m_nProxyPort));
            curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        }
        // Proxy credentials go to a proxy only, never to the server.
        if (!item.m_strProxyUser.IsEmpty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, ToAnsi(item.m_strProxyUser).c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, ToAnsi(item.m_strProxyPassword).c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        }
        return 1;
    } catch (const std::exception& e) {
        CString message = CString::FromUtf8(e.what());
        DumpHttpClientError(L"OpenInternetRequestSession", context->m_urlItem.m_strURL, message);
        SetContextError(context, 6, message);
    } catch (...) {
        DumpHttpClientError(L"OpenInternetRequestSession", CString(), CString());
        SetContextError(context, 6, CString());
    }
    return 0;
}

int CHttpClient::OpenInternetRequestConnection(CHttpRequestContext* context, const wchar_t* server,
                                               INTERNET_PORT port) {
    if (!context || !context->m_pTransfer || !server || !*server || port == 0)
        return 0;
    context->m_nPhase = 1;
    context->m_pTransfer->origin = OriginText(context->m_bSecure != 0, server, port);
    return 1;
}

void CHttpClient::NotePageCharset(const CString& url, const CString& readIn) {
    if (readIn.IsEmpty())
        return;
    CString address = url, server, object;
    INTERNET_PORT port = 0;
    DWORD serviceType = 0;
    if (!ParseURL(address, server, object, port, serviceType))
        return;
    // A browser sends the query of a UTF-16 page's link in UTF-8.
    CString charset = COXStringEncoder::PageCharset(readIn);
    if (charset.Left(6).CompareNoCase(L"UTF-16") == 0)
        charset = L"UTF-8";
    const std::string origin = OriginText(serviceType == AFX_INET_SERVICE_HTTPS, server, port);
    ScopedLock<CCriticalSection> guard(m_csPageCharsets);
    if (charset.IsEmpty())
        m_pageCharsets.erase(origin);
    else
        m_pageCharsets[origin] = charset;
}

CString CHttpClient::QueryCharset(const std::string& origin, const CString& siteCharset) const {
    ScopedLock<CCriticalSection> guard(m_csPageCharsets);
    auto found = m_pageCharsets.find(origin);
    return found != m_pageCharsets.end() ? found->second : siteCharset;
}

bool CHttpClient::MakeServerLogon(const CString& siteURL, const CString& user, const CString& password,
                                  HttpClientSettings::ServerLogon& logon) {
    CString url = siteURL, server, object;
    INTERNET_PORT port = 0;
    DWORD serviceType = 0;
    if (!ParseURL(url, server, object, port, serviceType))
        return false;
    logon.origin = CString(Utf8ToWide(OriginText(serviceType == AFX_INET_SERVICE_HTTPS, server, port)));
    logon.user = user;
    logon.password = password;
    return true;
}

void CHttpClient::SetServerLogon(const CString& siteURL, const CString& user, const CString& password) {
    HttpClientSettings::ServerLogon made;
    if (!MakeServerLogon(siteURL, user, password, made))
        return;
    ScopedLock<CCriticalSection> guard(m_csSettings);
    auto& logons = m_settings.serverLogons;
    std::erase_if(logons,
                  [&made](const auto& logon) { return logon.origin.CompareNoCase(made.origin) == 0; });
    if (!user.IsEmpty())
        logons.push_back(std::move(made));
}

void CHttpClient::ClearServerLogons() {
    ScopedLock<CCriticalSection> guard(m_csSettings);
    m_settings.serverLogons.clear();
}

int CHttpClient::RequestInternetFile(CHttpRequestContext* context, const wchar_t* object) {
    if (!context || !object || !context->m_hSession || !context->m_pTransfer)
        return 0;
    try {
        CURL* handle = static_cast<CURL*>(context->m_hSession);
        HttpTransfer& t = *context->m_pTransfer;
        CURLItem& item = context->m_urlItem;
        const bool upload = context->m_nRequestType == CHttpRequestContext::kUpload;

        CString copy = item.m_strReqHeaders;
        CString referer = GetRequestHeaderLine(copy, L"Referer");
        CString lower(copy);
        lower.MakeLower();
        std::string postBytes = !item.m_strPostData.IsEmpty()
                                    ? PostBytesOf(item.m_strPostData, context->m_settings.postCharset)
                                    : item.m_strPostBytes.str();
        t.post = !postBytes.empty() || upload;

        HeaderLines lines;
        lines.Add("Accept: */*");
        // No "Expect: 100-continue" before a large body: the header set stays as it was.
        lines.Add("Expect:");
        if (lower.Find(L"user-agent") < 0)
            lines.Add(
                "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322; .NET "
                "CLR "
                "2.0.50727)");
        if (t.post) {
            if (copy.Find(L"content-type") < 0) {
                if (item.m_strBoundary.IsEmpty())
                    lines.Add("Content-Type: application/x-www-form-urlencoded");
                else
                    lines.Add("Content-Type: multipart/form-data; boundary=" +
                              OneLine(ToAnsi(item.m_strBoundary)));
            } else if (copy.Find(L"boundary") > 0) {
                CString boundary = COXRegExpression::GetFirstMatchValue(copy, kBoundaryPattern);
                if (!boundary.IsEmpty())
                    item.m_strBoundary = boundary;
            }
        }
        if (lower.Find(L"accept-language") < 0)
            lines.Add("Accept-Language: zh-cn");
        if (lower.Find(L"connection") < 0)
            lines.Add("Connection:Keep-Alive");
        if (lower.Find(L"accept-encoding") < 0)
            lines.Add("Accept-Encoding:gzip, deflate");
        if (!copy.IsEmpty())
            lines.AddText(ToAnsi(copy));
        t.headerList = lines.ToList();
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, t.headerList);
        referer.Trim();
        if (!referer.IsEmpty()) {
            t.referer = OneLine(ToAnsi(referer));
            curl_easy_setopt(handle, CURLOPT_REFERER, t.referer.c_str());
        }

        // Body: head, post bytes and the upload file's bytes, tail.
        if (!item.m_strBoundary.IsEmpty()) {
            std::string boundary = ToAnsi(item.m_strBoundary);
            t.bodyHead = "--" + boundary + "\r\n";
            t.bodyTail = "\r\n--" + boundary + "--\r\n";
        }
        t.bodyMiddle = std::move(postBytes);
        long long fileLength = 0;
        if (upload && !context->m_strFilePath.IsEmpty()) {
            std::error_code ec;
            auto size = std::filesystem::file_size(ToFsPath(context->m_strFilePath), ec);
            t.uploadFile = ec ? nullptr : std::fopen(ToFsPath(context->m_strFilePath).c_str(), "rb");
            if (!t.uploadFile) {
                CString text;
                text.Format(GetStatusMessage(1328).GetString(), context->m_strFilePath.GetString());
                SetContextError(context, 2, text);
                return 0;
            }
            fileLength = static_cast<long long>(size);
            t.uploadFileLength = t.uploadFileLeft = fileLength;
        }
        t.bodyLength =
            static_cast<long long>(t.bodyHead.size() + t.bodyMiddle.size() + t.bodyTail.size()) + fileLength;

        context->m_nPhase = 2;
        const HttpClientSettings& settings = context->m_settings;
        t.url = t.origin + EscapeObject(object, QueryCharset(t.origin, settings.queryCharset.IsEmpty()
                                                                           ? settings.undeclaredCharset
                                                                           : settings.queryCharset));
        curl_easy_setopt(handle, CURLOPT_URL, t.url.c_str());
        // The server's log-on answers a 401 of its own origin: more than one method lets libcurl
        // ask first without it, and it goes to no other host a redirect leads to.
        const CString origin(Utf8ToWide(t.origin));
        for (const auto& logon : context->m_settings.serverLogons) {
            if (logon.origin.CompareNoCase(origin) != 0)
                continue;
            // libcurl keeps copies of its own.
            curl_easy_setopt(handle, CURLOPT_USERNAME, WideToUtf8(logon.user.view()).c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, WideToUtf8(logon.password.view()).c_str());
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
            break;
        }
        if (t.post) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, &HttpTransferAccess::OnSend);
            curl_easy_setopt(handle, CURLOPT_READDATA, context);
            curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &HttpTransferAccess::OnSeek);
            curl_easy_setopt(handle, CURLOPT_SEEKDATA, context);
        } else {
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        }
        return 1;
    } catch (const std::exception& e) {
        DumpHttpClientError(L"RequestInternetFile", context->m_urlItem.m_strURL, CString::FromUtf8(e.what()));
    } catch (...) {
        DumpHttpClientError(L"RequestInternetFile", context->m_urlItem.m_strURL, CString());
    }
    return 0;
}

int CHttpClient::PerformInternetRequest(CHttpRequestContext* context) {
    if (!context || !context->m_hSession || !context->m_pTransfer)
        return 0;
    CURL* handle = static_cast<CURL*>(context->m_hSession);
    HttpTransfer& t = *context->m_pTransfer;
    t.lastActivity = std::chrono::steady_clock::now();
    CURLcode rc = curl_easy_perform(handle);

    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    char* effective = nullptr;
    if (redirects > 0 && curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective && IsRedirected(effective, t.url)) {
        context->m_urlItem.m_strURL = EffectiveAddress(effective);
        context->m_urlItem.m_bRedirected = 1;
    }

    if (t.stop == HttpTransfer::Stop::Done)
        return 1;
    if (t.stop == HttpTransfer::Stop::Failed)
        return 0;
    if (rc != CURLE_OK) {
        int code = 1;
        switch (rc) {
            case CURLE_TOO_MANY_REDIRECTS:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_INVALIDCERTSTATUS:
            case CURLE_UNSUPPORTED_PROTOCOL:
                code = 2;
                break;
            case CURLE_URL_MALFORMAT:
                code = 5;
                break;
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_PROXY:
                code = 7;
                break;
            case CURLE_COULDNT_CONNECT:
                // Through a proxy the only connection made is to the proxy.
                if (!context->m_urlItem.m_strProxyHost.IsEmpty() && context->m_urlItem.m_nProxyPort > 0)
                    code = 7;
                break;
            default:
                break;
        }
        CString text = t.reading && code == 1 ? GetStatusMessage(1327)
                       : t.errorBuffer[0]     ? CString::FromUtf8(t.errorBuffer)
                                              : CString::FromUtf8(curl_easy_strerror(rc));
        // A redirect loop was answered: its last redirect's headers go back with the failure,
        // so the caller does not take it for a server that is away.
        if (rc == CURLE_TOO_MANY_REDIRECTS && !t.headerBlock.empty())
            context->m_strResponseHeaders =
                CString(IsAscii(t.headerBlock) ? Utf8ToWide(t.headerBlock) : AnsiToWide(t.headerBlock));
        SetContextError(context, code, text);
        return 0;
    }
    if (!t.headersIn)
        OnResponseHeaders(context);
    if (t.stop == HttpTransfer::Stop::Done)
        return 1;
    if (t.stop == HttpTransfer::Stop::Failed)
        return 0;
    return context->m_nRequestType == CHttpRequestContext::kFile ? ReadFileFromRequestFile(context)
                                                                 : ReadHtmlFromRequestFile(context);
}

int CHttpClient::OnResponseHeaders(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    t.headersIn = true;
    SignalProgress(context);
    // The final address is known before the body, so a file's start sees where it came from.
    long redirects = 0;
    char* effective = nullptr;
    CURL* session = static_cast<CURL*>(context->m_hSession);
    if (curl_easy_getinfo(session, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK && redirects > 0 &&
        curl_easy_getinfo(session, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective &&
        IsRedirected(effective, t.url)) {
        context->m_urlItem.m_strURL = EffectiveAddress(effective);
        context->m_urlItem.m_bRedirected = 1;
    }
    // Bytes beyond ASCII in a header (a file name in Content-Disposition) are UTF-8 where they
    // are valid UTF-8, as browsers read them, else the ANSI code page's.
    context->m_strResponseHeaders = CString(IsAscii(t.headerBlock) || IsValidInCharset(t.headerBlock, "UTF-8")
                                                ? Utf8ToWide(t.headerBlock)
                                                : AnsiToWide(t.headerBlock));
    OnReceiveHttpResponse(context->m_urlItem, context->m_strResponseHeaders);

    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(context->m_hSession), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        SetContextError(context, 2, context->m_strResponseHeaders);
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    int ok;
    switch (context->m_nRequestType) {
        case CHttpRequestContext::kHeaders:
            t.stop = HttpTransfer::Stop::Done;
            return 0;  // nothing more to read
        case CHttpRequestContext::kFile:
            ok = BeginReadFile(context);
            break;
        default:
            ok = BeginReadHtml(context);
            break;
    }
    if (!ok && t.stop == HttpTransfer::Stop::None)
        t.stop = HttpTransfer::Stop::Failed;
    return ok;
}
