// Reading the response body: a page collected in memory, unpacked and decoded; a file written
// chunk by chunk and unpacked afterwards; the META refresh check and the Location helpers.
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string_view>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/HttpTransfer.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// The target of a META refresh in its content value followed by one blank.
constexpr wchar_t kRefreshUrlPattern[] = L"url[\\s]*=[\\s]*(.*?)[\\s]+";

// Room made for an announced body at most when no limit is set; a larger body grows as it
// arrives.
constexpr curl_off_t kMaxReserve = 16 << 20;

// Text at the start of a page in which a META refresh is looked for: the head of any real page.
constexpr size_t kRefreshScanChars = 64 * 1024;

// Finds lower (ASCII, lower case) in a text, letters compared without case, as FindAsciiLower
// finds it letter by letter. It jumps between the places of lower[anchor] in either case (the
// needle's sign that is rarest in a page's head) and keeps the next place of each case between
// calls, so that a search going on from its last find reads the text once.
class NoCaseFinder {
public:
    NoCaseFinder(std::wstring_view text, std::wstring_view lower, size_t anchor)
        : m_text(text), m_lower(lower), m_anchor(anchor), m_low(lower[anchor]) {
        m_high = m_low >= L'a' && m_low <= L'z' ? static_cast<wchar_t>(m_low - L'a' + L'A') : m_low;
    }

    // The first place at or after `from`; npos when there is none.
    size_t Find(size_t from) {
        if (m_text.size() < m_lower.size() || from > m_text.size() - m_lower.size())
            return std::wstring_view::npos;
        while (true) {
            const size_t at =
                std::min(Next(m_low, m_lowCursor, from),
                         m_high == m_low ? std::wstring_view::npos : Next(m_high, m_highCursor, from));
            if (at == std::wstring_view::npos)
                return at;
            size_t k = 0;
            while (k < m_lower.size() && AsciiLower(m_text[at + k]) == m_lower[k])
                ++k;
            if (k == m_lower.size())
                return at;
            from = at + 1;
        }
    }

private:
    // The next start of one case: found looking from `from` on (npos: none there).
    struct Cursor {
        size_t from = std::wstring_view::npos;  // npos: not looked for yet
        size_t next = std::wstring_view::npos;
    };

    // The next start at or after `from` whose anchor is sign; npos when there is none. The cursor's
    // find still holds when `from` lies between the place it looked from and that find.
    size_t Next(wchar_t sign, Cursor& cursor, size_t from) const {
        if (cursor.from != std::wstring_view::npos && from >= cursor.from &&
            (cursor.next == std::wstring_view::npos || cursor.next >= from))
            return cursor.next;
        const size_t last = m_text.size() - m_lower.size();  // the last place the needle may start
        cursor.from = from;
        cursor.next = std::wstring_view::npos;
        if (from > last)
            return cursor.next;
        const wchar_t* found = std::wmemchr(m_text.data() + from + m_anchor, sign, last - from + 1);
        if (found)
            cursor.next = static_cast<size_t>(found - m_text.data()) - m_anchor;
        return cursor.next;
    }

    std::wstring_view m_text, m_lower;
    size_t m_anchor;
    wchar_t m_low, m_high;
    Cursor m_lowCursor, m_highCursor;
};

// The first place of lower in text from `from` on (NoCaseFinder); npos when there is none.
size_t FindNoCase(std::wstring_view text, std::wstring_view lower, size_t from, size_t anchor) {
    return NoCaseFinder(text, lower, anchor).Find(from);
}

// True when an attribute http-equiv with the value "refresh" may stand in head: the name,
// blanks, "=", blanks, a quote or none, then "refresh", letters compared without case. A head
// without one cannot ask for a refresh and is not parsed.
bool MayAskForRefresh(std::wstring_view head) {
    auto skipBlanks = [&](size_t i) {
        while (i < head.size() && (head[i] == L' ' || head[i] == L'\t' || head[i] == L'\r' ||
                                   head[i] == L'\n' || head[i] == L'\f'))
            ++i;
        return i;
    };
    NoCaseFinder finder(head, L"http-equiv", 6);
    for (size_t at = finder.Find(0); at != std::wstring_view::npos; at = finder.Find(at + 1)) {
        size_t i = skipBlanks(at + 10);
        if (i >= head.size() || head[i] != L'=')
            continue;
        i = skipBlanks(i + 1);
        if (i < head.size() && (head[i] == L'"' || head[i] == L'\''))
            ++i;
        if (FindAsciiLower<wchar_t>(head.substr(i, 7), L"refresh", 0) == 0)
            return true;
    }
    return false;
}

// The head of a page: from "<head" to "</head>", both included and found without case (as
// COXExtractValue::ExtractValueByPreSubFix cuts it); empty when either is missing.
std::wstring_view HeadOfPage(std::wstring_view page) {
    size_t at = FindNoCase(page, L"<head", 0, 0);
    if (at == std::wstring_view::npos)
        return std::wstring_view();
    size_t end = FindNoCase(page, L"</head>", at + 5, 0);
    if (end == std::wstring_view::npos)
        return std::wstring_view();
    return page.substr(at, end + 7 - at);
}

// The smaller of two limits, where a limit <= 0 is none; 0 when neither is set.
long long SmallerLimit(long long a, long long b) {
    if (a <= 0)
        return b > 0 ? b : 0;
    if (b <= 0)
        return a;
    return std::min(a, b);
}

// "<folder>/<name>_tmp.<ext>" beside the file; the extension is taken from the file name only.
CString TemporaryUnpackPath(const CString& path) {
    int slash = path.ReverseFind(L'/');
    CString folder = slash >= 0 ? path.Left(slash) : CString();
    CString name = path.Mid(slash + 1);
    int dot = name.ReverseFind(L'.');
    CString extension = dot >= 0 ? name.Mid(dot + 1) : CString();
    if (dot >= 0)
        name.Truncate(dot);
    CString temporary;
    temporary.Format(L"%s_tmp.%s", name.GetString(), extension.GetString());
    return slash >= 0 ? folder + L"/" + temporary : temporary;
}

}  // namespace

// ---- Pages.

int CHttpClient::BeginReadHtml(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    SignalProgress(context);
    t.format = HttpBodyFormat::FromHeaders(context->m_strResponseHeaders);
    t.reading = true;
    context->m_nPhase = 3;
    // A body announced beyond the limit is refused before it is read.
    const HttpClientSettings& settings = context->m_settings;
    const long long limit = SmallerLimit(settings.maxReadFileSize, settings.maxUnpackSize);
    curl_off_t announced = -1;
    curl_easy_getinfo(static_cast<CURL*>(context->m_hSession), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                      &announced);
    if (limit > 0 && announced > limit) {
        CString text;
        text.Format(GetStatusMessage(1329).GetString(), limit);
        SetContextError(context, 2, text);
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    // Room for the whole announced body (within the limit), so that it is never moved.
    if (announced > 0)
        context->m_pData.reserve(
            static_cast<size_t>(std::min<curl_off_t>(announced, limit > 0 ? limit : kMaxReserve)));
    ReportStatus(context->m_urlItem, 1315, context->m_urlItem.m_strURL);
    return 1;
}

int CHttpClient::StartChunk(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    CURLItem& item = context->m_urlItem;
    SignalProgress(context);
    if (m_bStopped) {
        ReportStatus(item, 1318, item.m_strURL);
        SetContextError(context, 3, GetStatusMessage(1326));
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    if (context->hRequestAbort.IsSet()) {
        // Never a success with part of the body.
        SetContextError(context, 1, GetStatusMessage(1327));
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    if (t.passes++ % 2 == 0) {
        ReportStatus(item, 1316, item.m_strURL + CString(L'.', t.dots));
        t.dots = t.dots >= 5 ? 0 : t.dots + 1;
    }
    return 1;
}

int CHttpClient::ReadHtmlChunk(CHttpRequestContext* context, const char* data, size_t length) {
    HttpTransfer& t = *context->m_pTransfer;
    if (!StartChunk(context))
        return 0;
    context->m_pData.append(data, length);
    t.received += static_cast<long long>(length);
    const long long limit =
        SmallerLimit(context->m_settings.maxReadFileSize, context->m_settings.maxUnpackSize);
    if (limit > 0 && t.received > limit) {
        CString text;
        text.Format(GetStatusMessage(1329).GetString(), limit);
        SetContextError(context, 2, text);
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    return 1;
}

int CHttpClient::ReadHtmlFromRequestFile(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    // The unpacked page is bounded as the received one: a page over the read limit fails,
    // compressed or not.
    const long long limit =
        SmallerLimit(context->m_settings.maxReadFileSize, context->m_settings.maxUnpackSize);
    try {
        SignalProgress(context);
        std::string& body = context->m_pData;
        if (!body.empty() && CHttpBodyDecoder::UnpackPage(t.format, body, limit) == UnpackResult::TooLarge) {
            CString text;
            text.Format(GetStatusMessage(1330).GetString(), limit);
            SetContextError(context, 2, text);
            return 0;
        }
        SignalProgress(context);
        // A body that grew as it came (no length announced) gives its spare room back before
        // the text, up to four bytes a character, is made beside it.
        if (body.capacity() > body.size() + body.size() / 8)
            body.shrink_to_fit();
        context->m_pageFormat = t.format;
        context->m_pageBytes = std::move(body);
        std::string().swap(context->m_pData);
        context->m_bSucceeded = 1;
        ReportStatus(context->m_urlItem, 1321, context->m_urlItem.m_strURL);
        return 1;
    } catch (const std::exception& e) {
        CString message = CString::FromUtf8(e.what()).Left(1024);
        SetContextError(context, 6, message);
        DumpHttpClientError(L"ReadHtmlFromRequestFile", context->m_urlItem.m_strURL, message);
    } catch (...) {
        DumpHttpClientError(L"ReadHtmlFromRequestFile", context->m_urlItem.m_strURL, CString());
    }
    return 0;
}

int CHttpClient::DecodeReceivedPage(CHttpRequestContext* context) {
    try {
        std::string& bytes = context->m_pageBytes;
        if (!bytes.empty() && bytes.size() <= 2 && GetSettings().shortPagesKept)
            context->m_strHtml = CString::FromUtf8(bytes);
        else
            context->m_strHtml = CHttpBodyDecoder::DecodePage(context->m_pageFormat, std::move(bytes),
                                                              &context->m_strResultExtra,
                                                              context->m_settings.undeclaredCharset);
        std::string().swap(context->m_pageBytes);
        NotePageCharset(context->m_urlItem.m_strURL, context->m_strResultExtra);
        return 1;
    } catch (const std::exception& e) {
        const CString message = CString::FromUtf8(e.what()).Left(1024), url = context->m_urlItem.m_strURL;
        SetContextError(context, 6, message);
        RunNotification(
            [this, url, message] { DumpHttpClientError(L"ReadHtmlFromRequestFile", url, message); });
    }
    return 0;
}

// ---- Files.

int CHttpClient::BeginReadFile(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    CURLItem& item = context->m_urlItem;
    SignalProgress(context);
    t.format = HttpBodyFormat::FromHeaders(context->m_strResponseHeaders);

    CString path = context->m_strFilePath, error;
    if (!OnDownloadFileStart(item, path, context->m_strResponseHeaders, error)) {
        SetContextError(context, 3, error);
        return 0;
    }
    context->m_strFilePath = path;
    if (COXAppUtility::GetFileNameFromFilePath(path).IsEmpty()) {
        SetContextError(context, 2, L"文件保存路径O为空");
        return 0;
    }
    t.file = std::fopen(ToFsPath(path).c_str(), "wb");
    if (!t.file) {
        CString text;
        text.Format(GetStatusMessage(1328).GetString(), path.GetString());
        SetContextError(context, 2, text);
        return 0;
    }
    t.reading = true;
    context->m_nPhase = 3;
    ReportStatus(item, 1315, item.m_strURL);
    OnStartDownloadFile(item);
    SignalProgress(context);
    return 1;
}

int CHttpClient::ReadFileChunk(CHttpRequestContext* context, const char* data, size_t length) {
    HttpTransfer& t = *context->m_pTransfer;
    CURLItem& item = context->m_urlItem;
    if (!StartChunk(context)) {
        t.CloseFile();
        return 0;
    }
    if (!t.file || std::fwrite(data, 1, length, t.file) != length) {
        SetContextError(context, 2, CString::FromUtf8(std::strerror(errno)).Left(1024));
        t.CloseFile();
        t.stop = HttpTransfer::Stop::Failed;
        return 0;
    }
    t.received += static_cast<long long>(length);
    OnReceiveFileProgress(item, static_cast<int>(std::min<long long>(t.received, INT_MAX)));
    const int maxReadFileSize = context->m_settings.maxReadFileSize;
    if (maxReadFileSize > 0 && t.received > maxReadFileSize) {
        // Over the read limit: the attempt ends as a success with nothing counted.
        t.CloseFile();
        t.limitReached = true;
        context->m_nBytesRead = 0;
        context->m_bSucceeded = 1;
        t.stop = HttpTransfer::Stop::Done;
        return 0;
    }
    return 1;
}

int CHttpClient::ReadFileFromRequestFile(CHttpRequestContext* context) {
    HttpTransfer& t = *context->m_pTransfer;
    CURLItem& item = context->m_urlItem;
    const CString path = context->m_strFilePath;
    try {
        bool closed = t.file && std::fclose(t.file) == 0;
        t.file = nullptr;
        if (!closed) {
            SetContextError(context, 2, CString::FromUtf8(std::strerror(errno)).Left(1024));
            return 0;
        }
        context->m_nBytesRead = static_cast<unsigned long>(t.received);
        SignalProgress(context);
        if (t.received > 0 && t.format.encoding == HttpBodyFormat::Gzip) {
            CString temporary = TemporaryUnpackPath(path), reason;
            if (HttpUnpack::GUnzipFile(path, temporary, context->m_settings.maxUnpackSize, reason) ==
                UnpackResult::Ok) {
                std::error_code ec;
                std::filesystem::rename(ToFsPath(temporary), ToFsPath(path), ec);
                if (ec) {
                    std::filesystem::remove(ToFsPath(temporary), ec);
                    g_AppLogger.LogError(L"GUnzip from file %s to %s error:%s", path, temporary,
                                         CString::FromUtf8(ec.message()));
                }
            } else {
                g_AppLogger.LogError(L"GUnzip from file %s to %s error:%s", path, temporary, reason);
            }
        }
        ReportStatus(item, 1321, item.m_strURL);
        context->m_strFilePath = path;
        context->m_bSucceeded = 1;
        return 1;
    } catch (const std::exception& e) {
        CString message = CString::FromUtf8(e.what()).Left(1024);
        SetContextError(context, 2, message);
        DumpHttpClientError(L"ReadFileFromRequestFile", item.m_strURL, message);
    } catch (...) {
        DumpHttpClientError(L"ReadFileFromRequestFile", item.m_strURL, CString());
    }
    return 0;
}

// ---- Refresh and Location.

int CHttpClient::CheckHtmlIsRefresh(CString url, CString& html, CString responseHeaders, CString,
                                    CString& newUrl, VisitedMap& visited) {
    try {
        if (visited.GetCount() > 5)
            return 0;
        // Only the head asks for a refresh: it is looked for in the start of the page, and the
        // head is copied and parsed only when it may ask for one.
        const std::wstring_view start = html.view().substr(0, kRefreshScanChars);
        const std::wstring_view headView = HeadOfPage(start);
        if (headView.empty()) {
            COXHttpResponse response;
            response.Parse(responseHeaders);
            CString type = response.AttributeValue(L"Content-Type");
            if (type.MakeLower().Find(L"htm") <= 0)
                return 0;
        }
        if (!MayAskForRefresh(headView.empty() ? start : headView))
            return 0;
        const CString head = headView.empty() ? L"<head>" + CString(start) + L"</header>" : CString(headView);
        COXHtmlParser parser;
        parser.Parse(head, L"", L"");
        COXParserElement* headElement = parser.Root()->FindElement(L"head", 0);
        if (!headElement)
            return 0;
        for (int i = 0; i < headElement->NumObjects(); ++i) {
            COXParserObject* node = headElement->Object(i);
            if (node->GetType() != COXParserObject::OX_ELEMENT)
                continue;
            const auto* meta = static_cast<const COXParserElement*>(node);
            const COXAttribute* equiv = meta->FindAttribute(L"http-equiv");
            if (!meta->IsName(L"META", 0) || !equiv ||
                equiv->GetStringValue().CompareNoCase(L"Refresh") != 0 || !meta->FindAttribute(L"content"))
                continue;
            CStringArray values;
            COXRegExpression::ExtractMatchValue(meta->AttributeValue(L"content") + L" ", kRefreshUrlPattern,
                                                values);
            if (values.IsEmpty())
                continue;
            CString target = values[0];
            target.Trim(L"'\"");
            if (target.IsEmpty())
                continue;
            COXURL base;
            base.SetURL(url, CString());
            base.GetAbsoluteURL(target);
            CString key(target);
            key.MakeLower();
            int seen = 0;
            if (visited.Lookup(key.GetString(), seen)) {
                g_AppLogger.LogTrace(L"META refresh loop at %s", target);
                return 0;
            }
            newUrl = target;
            return 1;
        }
    } catch (...) {
        DumpHttpClientError(L"CheckHtmlIsRefresh", url, CString());
    }
    return 0;
}
