// The basic rule helpers: site defaults, encodings, addresses and hashes, references and tests.
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordKeyText.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXParserObject.h"
#include "OrvoCmnDll/markup/OXReader.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

// Sets up sites, fetches their pages and applies the text and address rules that a crawl leans on.
// A page read goes first to the crawler's running client, and only when that declines does a fresh
// client get the site's charsets, server log-on, proxies and header lines. Addresses are made
// absolute, reduced to a plain key and hashed, so that spellings of one address compare equal,
// while extension tests decide which attachments and pictures a record takes. Little state
// outlives a call: two atomic settings, one key buffer for each thread, and the turn counter that
// a proxy chooser owns.
std::atomic<int> COvSpiderHelper::m_bRegFailUseHtml{0};
std::atomic<int> COvSpiderHelper::m_nRegFailUseWhat{0};

namespace {

bool IsAsciiAlnum(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Takes in kana and Hangul as well as Chinese characters, so IsNoiseString holds Japanese and
// Korean text to the same short run of two characters.
bool IsCjk(wchar_t c) {
    return (c >= 0x3040 && c <= 0x318F) || (c >= 0x3300 && c <= 0x337F) || (c >= 0x3400 && c <= 0x3D2D) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7AF);
}

}  // namespace

// Fills a site with its starting values, each read from the user parameters with the second
// argument as the fallback. Returns 0 and does nothing for a null site, else 1.
int COvSpiderHelper::InitSpiderSiteDefault(IOXSpiderSite* site) {
    if (!site)
        return 0;
    site->SetEnableFlag(1);
    site->SetUseProxy(0);
    site->SetSpiderPeriod(1);
    site->SetManualLogon(1);
    site->SetAttFileSaveMode(GetAppUserParam(L"ATTSAVEMETHOD", 2));
    site->SetAttFileSaveFolder(GetAppUserParam(L"ATTSAVEFOLDER", L"spider"));
    site->SetCompactAttFile(GetAppUserParam(L"COMPACTATTFILE", 1));
    // The integer reader would store empty text for a missing parameter, which the text read
    // below would then take instead of the default list: both rows come from one text read.
    CString attExtensions = GetAppUserParam(L"SPIDERATTFILEEXT", L"jpg;gif;bmp;jpeg;png;");
    site->SetExtractAttFileMethod(COXStringHelper::ParseINT(attExtensions));
    site->SetSpiderCycVal(GetAppUserParam(L"CHECKSITECYCLE", 20));
    site->SetSpiderCycUnit(GetAppUserParam(L"CHECKSITECYCUNIT", 1));
    site->SetExtractAttFileParam(attExtensions);
    site->SetSpiderOtherSite(GetAppUserParam(L"SPIDEROTHERSITE", 0));
    CString fileExtensions = GetAppUserParam(L"SPIDERURLFILEEXT", L"htm;html;shtml;asp;jsp;php;txt;aspx;");
    site->SetSpiderFileExt(fileExtensions);
    // The "only these extensions" switch follows the list: an empty list turns it off, since a
    // switch left on with no extension to allow would have nothing to match.
    site->SetSpiderOnlyFileExt(fileExtensions.IsEmpty() ? 0 : 1);
    site->SetMaxSpiderDepth(GetAppUserParam(L"SPIDERDEPTH", 1));
    site->SetTextAuthorTag(GetAppUserParam(L"TEXTAUTHORTAG", L"作者;记者;编辑;录入;通讯员;"));
    site->SetTextSourceTag(GetAppUserParam(L"TEXTSOURCETAG", L"来源;摘自;源于;出处;稿源;"));
    site->SetTextPubDateTag(GetAppUserParam(L"PUBDATETAG", L"发布日期;发布时间;发表时间;发表日期;发表于;"));
    return 1;
}

// The two settings are stored one after the other, each atomic by itself but not as a pair, so a
// reader on another thread can see the new first value beside the old second one.
void COvSpiderHelper::EnableAutoRegFaileUseHtml(int useHtml, int useWhat) {
    m_bRegFailUseHtml = useHtml;
    m_nRegFailUseWhat = useWhat;
}

// The position in kNames is the encoding code that UndeclaredCharset, PostCharset and
// HtmlToCString switch on, so the order of the names must not change. Case and outer blanks are
// ignored: " utf-8 " gives 1. An unknown or null name gives 0, the same as GB2312.
int COvSpiderHelper::GetWebSiteEncode(const wchar_t* charset) {
    CString name(charset ? charset : L"");
    name.Trim();
    static const wchar_t* const kNames[] = {L"GB2312", L"UTF-8", L"GBK", L"BIG5", L"ISO-8859-1"};
    for (int code = 0; code < 5; ++code)
        if (name.CompareNoCase(kNames[code]) == 0)
            return code;
    return 0;
}

// Converts text in place for codes 2 and 3 and leaves it alone for the others. A non-empty third
// argument skips the conversion altogether. The result is 1 on every path, so it tells a caller
// nothing about whether text changed.
int COvSpiderHelper::HtmlToCString(int code, CString& text, const wchar_t* third) {
    if (third && *third)
        return 1;
    if (code == 2)
        text = COXStringEncoder::GBKToGB(text);
    else if (code == 3)
        text = COXStringEncoder::Big5ToGB(text);
    return 1;
}

// Codes 2 and 3 share the ANSI code page here, and they are the two codes whose text HtmlToCString
// converts. Code 0 and unknown codes give an empty name.
CString COvSpiderHelper::UndeclaredCharset(int code) {
    switch (code) {
        case 1:
            return L"UTF-8";
        case 2:
        case 3:
            return CString::FromUtf8(GetAnsiCodePage());
        case 4:
            return L"ISO-8859-1";
        default:
            return CString();
    }
}

CString COvSpiderHelper::PostCharset(int code) {
    switch (code) {
        case 1:
            return L"UTF-8";
        case 3:
            return L"Big5";
        case 4:
            return L"ISO-8859-1";
        default:
            return CString();
    }
}

// Differs from PostCharset only where that has no name to give: codes 0 and 2 and unknown codes
// become the ANSI code page, so the result names a charset even for a site with no special
// encoding.
CString COvSpiderHelper::QueryCharset(int code) {
    const CString charset = PostCharset(code);
    return charset.IsEmpty() ? CString::FromUtf8(GetAnsiCodePage()) : charset;
}

// A chooser over the proxies of a site's pool as they are when it is made; the site may go
// before the client does.
CHttpClient::ProxyChooser SiteProxyChooser(IOXSpiderSite* site) {
    ISpiderProxies* pool = site->GetUseProxy() ? site->GetSiteProxies() : nullptr;
    if (!pool)
        return {};
    // Held by a shared pointer, so that copies of the chooser draw from one list and one counter.
    // The proxies are copied in as values, which is what lets the chooser outlive the site. The
    // counter is atomic because requests on several threads may take turns at once.
    struct Turns {
        std::vector<CURLItem> proxies;
        std::atomic<size_t> next{0};
    };
    auto turns = std::make_shared<Turns>();
    CArray<ISpiderProxy*>& list = pool->GetProxies();
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        ISpiderProxy* proxy = list[i];
        // Entries without a host or with a port below 1 are left out here, so the chooser can
        // count on each entry being usable and on the list not being empty when it divides by its
        // size.
        if (!proxy || proxy->GetProxyServer().IsEmpty() || proxy->GetProxyPort() < 1)
            continue;
        CURLItem entry;
        entry.m_strProxyHost = proxy->GetProxyServer();
        entry.m_nProxyPort = proxy->GetProxyPort();
        entry.m_strProxyUser = proxy->GetProxyUserName();
        entry.m_strProxyPassword = proxy->GetProxyUserPswd();
        turns->proxies.push_back(entry);
    }
    if (turns->proxies.empty())
        return {};
    // Called with a null error it hands item the next proxy in turn. With an error, item still
    // holds the proxy that failed, and the chooser either replaces it or returns false to end the
    // attempts. tried bounds them: with two proxies, tried 0 passes the test 0 + 1 < 2 and may
    // switch, while tried 1 gives 2 < 2 and stops.
    return [turns](CURLItem& item, const CString* error, int tried) {
        const size_t count = turns->proxies.size();
        auto same = [&item](const CURLItem& entry) {
            return entry.m_strProxyHost == item.m_strProxyHost && entry.m_nProxyPort == item.m_nProxyPort &&
                   entry.m_strProxyUser == item.m_strProxyUser &&
                   entry.m_strProxyPassword == item.m_strProxyPassword;
        };
        const CURLItem* chosen = &turns->proxies[turns->next++ % count];
        if (error) {
            // Other requests move the shared counter too, so the next turn can land on the very
            // proxy that just failed. One more draw steps past it: with proxies A and B, a failed
            // A and a turn that gives A again, the second draw gives B unless another thread has
            // moved the counter meanwhile.
            if (static_cast<size_t>(tried) + 1 < count && same(*chosen))
                chosen = &turns->proxies[turns->next++ % count];
            const bool other = static_cast<size_t>(tried) + 1 < count && !same(*chosen);
            // Must come before item is overwritten below, since the message takes the failed
            // proxy's host and port from item.
            COvSpiderHelper::LogProxyPassedOver(item, *error, other);
            if (!other)
                return false;
        }
        item.m_strProxyHost = chosen->m_strProxyHost;
        item.m_nProxyPort = chosen->m_nProxyPort;
        item.m_strProxyUser = chosen->m_strProxyUser;
        item.m_strProxyPassword = chosen->m_strProxyPassword;
        return true;
    };
}

// Gives a client everything it needs to read pages the way the site's settings ask. A null site
// leaves the client as it was. The proxies are a copy made at this moment, so later changes to the
// site's pool need another call.
void COvSpiderHelper::ReadPagesAsSite(CHttpClient& client, IOXSpiderSite* site) {
    if (!site)
        return;
    client.SetUndeclaredCharset(UndeclaredCharset(site->GetSiteEncode()));
    client.SetPostCharset(PostCharset(site->GetSiteEncode()));
    client.SetQueryCharset(QueryCharset(site->GetSiteEncode()));
    AnswerSiteServerLogon(client, site);
    client.SetProxyChooser(SiteProxyChooser(site));
}

void COvSpiderHelper::LogProxyPassedOver(const CURLItem& item, const CString& error, bool other) {
    const CString format = other ? LookupLanguageText(L"ID_SPIDEHTTPCLIENT_PROXYUNREACHABLE",
                                                      L"代理服务器%s:%d无法连接(%s),改用下一个代理",
                                                      L"SPIDERCLIENT_SPIDEHTTPCLIENT")
                                 : LookupLanguageText(L"ID_SPIDEHTTPCLIENT_NOPROXYLEFT",
                                                      L"代理服务器%s:%d无法连接(%s),没有其它代理可用",
                                                      L"SPIDERCLIENT_SPIDEHTTPCLIENT");
    g_AppLogger.LogWarn(
        L"%s", CString(FormatText(format.GetString(), item.m_strProxyHost, item.m_nProxyPort, error)));
}

// Clears the client's earlier server log-ons first, so one site's user and password don't stay
// behind when the client is turned to another site. A site that needs no log-on is still
// registered, with an empty user and password.
void COvSpiderHelper::AnswerSiteServerLogon(CHttpClient& client, IOXSpiderSite* site) {
    if (!site)
        return;
    const bool logon = site->GetNeedLogin() != 0;
    client.ClearServerLogons();
    client.SetServerLogon(site->GetSiteURL(), logon ? site->GetLogonUser() : CString(),
                          logon ? site->GetLogonPswd() : CString());
}

// Collects the site's header lines by letting MakeRealSiteURL fill a scratch item. Passing them
// through AddSiteHeaderLines with an empty start tidies them: each line ends in CR LF, lines
// without a name go, and of a repeated name the first stays. Empty when the site is null or
// doesn't use its request headers.
CString COvSpiderHelper::SiteHeaderLines(IOXSpiderSite* site) {
    if (!site || !site->GetUseReqHeader())
        return CString();
    CURLItem real;
    MakeRealSiteURL(site, real);
    CString headers;
    AddSiteHeaderLines(headers, real.m_strReqHeaders);
    return headers;
}

// Returns nonzero when the page was read. On success through the client made here, item takes the
// address the client left in url. On failure the address stays as it was, though headers and
// charset are still handed back and item keeps the header lines added to it.
int COvSpiderHelper::FetchSitePage(IOXSpiderSite* site, CURLItem& item, CString& page, CString* headers,
                                   CString* charset) {
    if (charset)
        charset->Empty();
    ISpiderClient* spider = GetSpiderClient();
    // A negative result, also used when there is no site or no running client, means that the page
    // was not handled there and must be fetched below. Zero or more is final, failure included.
    // charset stays empty on that path, because the call has no place for it.
    const int inRun = site && spider ? spider->FetchRunSitePage(site, item, page, headers) : -1;
    if (inRun >= 0)
        return inRun;
    CHttpClient client;
    ReadPagesAsSite(client, site);
    // The item's own header lines win over the site's, because AddSiteHeaderLines adds only names
    // that are not there yet.
    AddSiteHeaderLines(item.m_strReqHeaders, SiteHeaderLines(site));
    CString url = item.m_strURL, responseHeaders, extra;
    const int fetched =
        client.GetHtmlFromUrl(url, page, responseHeaders, extra, item.m_strReqHeaders, item.m_strPostData);
    if (headers)
        *headers = responseHeaders;
    if (charset)
        *charset = extra;
    if (!fetched)
        return 0;
    item.m_strURL = url;
    return 1;
}

namespace {

// The lower-case name of a header line, trimmed; empty when it has no colon.
CString HeaderName(const CString& line) {
    const int colon = line.Find(L':');
    // A line that begins with a colon counts as nameless too, and AddSiteHeaderLines then drops
    // it.
    if (colon <= 0)
        return CString();
    CString name = line.Left(colon);
    name.Trim();
    return COXStringHelper::MakeLower(name);
}

// The header lines of text, trimmed, empty ones dropped.
std::vector<CString> HeaderLinesOf(const CString& text) {
    CString lines = text;
    lines.Replace(L"\r\n", L"\n");
    lines.Replace(L'\r', L'\n');
    CStringArray parts;
    COXStringHelper::Split(lines, L"\n", parts);
    std::vector<CString> found;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        CString line = parts[i];
        line.Trim();
        if (!line.IsEmpty())
            found.push_back(line);
    }
    return found;
}

}  // namespace

// Adds to headers those of lines whose names it doesn't hold yet, compared without case. With
// "Accept: a" in headers, "accept: b" is dropped and "Referer: c" is added. Existing text is kept
// as written, but for a CR LF put after it when it lacks one, so the first added line doesn't run
// on from the last.
void COvSpiderHelper::AddSiteHeaderLines(CString& headers, const CString& lines) {
    if (lines.IsEmpty())
        return;
    std::vector<CString> names;
    for (const CString& line : HeaderLinesOf(headers))
        names.push_back(HeaderName(line));
    if (!headers.IsEmpty() && headers.Right(2) != L"\r\n")
        headers += L"\r\n";
    for (const CString& line : HeaderLinesOf(lines)) {
        const CString name = HeaderName(line);
        if (name.IsEmpty() || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        // Remembering the added name makes a second line of the same name within lines drop out as
        // well.
        names.push_back(name);
        headers += line + L"\r\n";
    }
}

// Modes without a case of their own, 2 among them, return the text unchanged, and null counts as
// empty text.
CString COvSpiderHelper::EncodeString(const wchar_t* text, int mode) {
    CString value(text ? text : L"");
    switch (mode) {
        case 1:
            return COXStringEncoder::UnicodeURLEncode(value);
        case 3:
            return COXStringEncoder::UTF8URLEncode(value);
        case 4:
            return COXStringEncoder::URLEncode(value, 0);
        case 5:
            return COXStringEncoder::HTMLEncode(value);
        case 6:
            return COXStringEncoder::UTF8NumEncode(value);
        default:
            return value;
    }
}

CString COvSpiderHelper::GetAbsoluteURL(const wchar_t* link, const wchar_t* base) {
    CString result(link ? link : L"");
    COXURL url;
    url.SetURL(base ? base : L"", CString());
    url.GetAbsoluteURL(result);
    return result;
}

CString COvSpiderHelper::GetFileExtFromURL(const wchar_t* address) {
    COXURL url;
    url.SetURL(address ? address : L"", CString());
    const CString& object = url.m_strObject;
    int dot = object.ReverseFind(L'.');
    int slash = object.ReverseFind(L'/');
    // The dot must come after the last slash, so a dotted folder name gives no extension, and it
    // must not be the first character. The result has no dot and keeps its case.
    if (dot > 0 && dot > slash)
        return object.Mid(dot + 1);
    return CString();
}

namespace {

// Every occurrence of what taken out, left to right and without a second look, as
// CString::Replace with an empty text does.
void RemoveEvery(std::wstring& text, std::wstring_view what) {
    size_t at = text.find(what);
    if (at == std::wstring::npos)
        return;
    // end is where the next kept text goes and from is where reading goes on. Taking "X" out of
    // "abXcdXe" starts with end 2 and from 3, moves "cd" to 2 and then "e" to 4, and cuts the
    // length to 5: "abcde". Copying forward is sound although the ranges overlap, because the
    // target starts before the source.
    size_t end = at;
    size_t from = at + what.size();
    while ((at = text.find(what, from)) != std::wstring::npos) {
        end = static_cast<size_t>(std::copy(text.begin() + static_cast<std::ptrdiff_t>(from),
                                            text.begin() + static_cast<std::ptrdiff_t>(at),
                                            text.begin() + static_cast<std::ptrdiff_t>(end)) -
                                  text.begin());
        from = at + what.size();
    }
    end = static_cast<size_t>(std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                        text.begin() + static_cast<std::ptrdiff_t>(end)) -
                              text.begin());
    text.resize(end);
}

void AppendAsciiLower(std::wstring& out, std::wstring_view text) {
    const size_t start = out.size();
    out.append(text);
    wchar_t* const c = out.data() + start;
    for (size_t i = 0; i < text.size(); ++i)
        c[i] = AsciiLower(c[i]);
}

// RemoveEvery of "http://" and then of "https://". An address mostly holds one "://", that of its
// scheme: then the two come to one cut before it.
void RemoveSchemes(std::wstring& key) {
    // key must be in lower case already, since the schemes are compared as they stand. Schemes
    // other than these two stay in the key.
    const size_t separator = key.find(L"://");
    if (separator == std::wstring::npos)
        return;
    if (key.find(L"://", separator + 3) != std::wstring::npos) {
        RemoveEvery(key, L"http://");
        // For "https" the four characters before the separator are "ttps", so the shorter test
        // fails and this one decides. Its cut is eight characters, the five letters and "://",
        // against seven for "http".
        RemoveEvery(key, L"https://");
    } else if (separator >= 4 && key.compare(separator - 4, 4, L"http") == 0) {
        key.erase(separator - 4, 7);
    } else if (separator >= 5 && key.compare(separator - 5, 5, L"https") == 0) {
        key.erase(separator - 5, 8);
    }
}

}  // namespace

CString COvSpiderHelper::RecordKeyText(const CString& text) {
    return ::RecordKeyText(text);
}

// The 20 bytes of MakeURLHashBytes as 40 upper-case hex digits, the high half of a byte first, so
// 0xAF becomes "AF". Empty when no hash could be made.
CString COvSpiderHelper::MakeURLHash(const CURLItem& item) {
    std::array<std::uint8_t, 20> hash;
    if (!MakeURLHashBytes(item.m_strURL, item.m_strPostData, hash))
        return CString();
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring hex(40, L'0');
    for (size_t i = 0; i < hash.size(); ++i) {
        hex[2 * i] = kDigits[hash[i] >> 4];
        hex[2 * i + 1] = kDigits[hash[i] & 15];
    }
    return CString(std::move(hex));
}

namespace {

// The host of an absolute address, lower-cased, without "www."; empty when it has none.
std::wstring HostOfAddress(const CString& address) {
    const std::wstring_view s = address.view();
    const size_t scheme = s.find(L"://");
    if (scheme == std::wstring_view::npos)
        return std::wstring();
    const size_t start = scheme + 3;
    // The host ends at the first slash, question mark or hash sign. A port stays in it, so the
    // same name with and without a port counts as two hosts.
    const size_t end = s.find_first_of(L"/?#", start);
    std::wstring host(
        s.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
    for (wchar_t& c : host)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    if (host.rfind(L"www.", 0) == 0)
        host.erase(0, 4);
    return host;
}

// The value of the attribute of a start tag (its text lower-cased beside it), as written; empty
// when it has none.
std::wstring TagAttribute(std::wstring_view tag, std::wstring_view lower, std::wstring_view name) {
    // Positions are found in lower and the value is cut from tag, which works only while both have
    // the same length, character for character. A hit must follow a blank, so "data-rel" is not
    // taken for "rel", and must be followed by an equals sign with or without blanks, else the
    // search goes on one character later.
    for (size_t at = lower.find(name); at != std::wstring_view::npos; at = lower.find(name, at + 1)) {
        if (at == 0 || !std::iswspace(lower[at - 1]))
            continue;
        size_t p = at + name.size();
        while (p < lower.size() && std::iswspace(lower[p]))
            ++p;
        if (p >= lower.size() || lower[p] != L'=')
            continue;
        ++p;
        while (p < lower.size() && std::iswspace(lower[p]))
            ++p;
        if (p < tag.size() && (tag[p] == L'"' || tag[p] == L'\'')) {
            // Without a closing quote the value runs to the end of the tag.
            const size_t close = tag.find(tag[p], p + 1);
            return std::wstring(tag.substr(
                p + 1, close == std::wstring_view::npos ? std::wstring_view::npos : close - p - 1));
        }
        size_t end = p;
        while (end < tag.size() && !std::iswspace(tag[end]) && tag[end] != L'/')
            ++end;
        return std::wstring(tag.substr(p, end - p));
    }
    return std::wstring();
}

}  // namespace

CString COvSpiderHelper::PageCanonicalURL(const CString& page, const CString& pageURL) {
    const std::wstring_view s = page.view();
    // The head is read: a canonical link stands there, before the body.
    const size_t limit = std::min<size_t>(s.size(), 400000);
    std::wstring lower(s.substr(0, limit));
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    // With no body tag in the part that was read this is npos, and the whole part is searched.
    const size_t body = lower.find(L"<body");
    for (size_t at = lower.find(L"<link"); at != std::wstring::npos && at < body;
         at = lower.find(L"<link", at + 5)) {
        const size_t end = lower.find(L'>', at);
        if (end == std::wstring::npos)
            break;
        const std::wstring_view tagLower = std::wstring_view(lower).substr(at, end - at);
        std::wstring rel = TagAttribute(s.substr(at, end - at), tagLower, L"rel");
        // rel can hold several words, so blanks are put around it and the word is looked for
        // whole: "canonical nofollow" matches and "noncanonical" doesn't.
        if ((L" " + rel + L" ").find(L" canonical ") == std::wstring::npos)
            continue;
        CString href(TagAttribute(s.substr(at, end - at), tagLower, L"href").c_str());
        href = ReplaceHtmlEntity(href);
        href.Trim();
        if (href.IsEmpty())
            return CString();
        const CString address = GetAbsoluteURL(href, pageURL);
        const std::wstring host = HostOfAddress(address);
        if (host.empty() || host != HostOfAddress(pageURL))
            return CString();
        // A front page stated by every page of a template names no article.
        const size_t path = address.view().find(L'/', address.view().find(L"://") + 3);
        // The host test above has already made sure that the address holds "://". A path of
        // slashes alone is refused, as is an address with no slash after its host, while "/?id=3"
        // passes because something other than a slash follows.
        if (path == std::wstring_view::npos ||
            address.view().substr(path).find_first_not_of(L"/") == std::wstring_view::npos)
            return CString();
        return address;
    }
    return CString();
}

bool COvSpiderHelper::MakeURLHashBytes(const CString& url, const CString& postData,
                                       std::array<std::uint8_t, 20>& hash) {
    // Built in one buffer of the thread: the crawler hashes every link of every page.
    thread_local std::wstring key;
    key.clear();
    AppendAsciiLower(key, url.view());
    RemoveSchemes(key);
    // For a key of slashes alone the search gives npos, and adding 1 wraps it to 0, so the whole
    // key is erased. The cut of end blanks below works the same way.
    key.erase(key.find_last_not_of(L'/') + 1);
    static constexpr std::wstring_view kBlanks = L" \t\r\n\v\f";
    key.erase(key.find_last_not_of(kBlanks) + 1);
    // An empty or blank key gives npos here, which the minimum turns into the key's length.
    key.erase(0, std::min(key.find_first_not_of(kBlanks), key.size()));
    AppendAsciiLower(key, postData.view());
    unsigned char digest[20];
    if (!DataEncrypt::COXDataEncrypt::MakeStringHashBytes(key, digest))
        return false;
    std::copy(std::begin(digest), std::end(digest), hash.begin());
    return true;
}

void COvSpiderHelper::SplitURLToPath(const wchar_t* url, CStringArray& pieces) {
    if (!url || !*url)
        return;
    COXReader reader;
    reader.SetReaderBuf(url);
    CString piece;
    for (wchar_t c = reader.GetNextChar(); c != 0; c = reader.GetNextChar()) {
        if (c != L'/' && c != L'\\') {
            piece += c;
            continue;
        }
        if (piece.IsEmpty())
            continue;
        piece += c;
        pieces.Add(piece);
        piece.Empty();
    }
    if (!piece.IsEmpty())
        pieces.Add(piece);
}

// Decodes character references in one pass over the text. A name is a run of ASCII letters, digits
// and "#", and its semicolon is optional. A name the parser doesn't know comes back as written,
// with the semicolon if it had one.
CString COvSpiderHelper::ReplaceHtmlEntity(const wchar_t* text) {
    CString out;
    if (!text || !*text)
        return out;
    COXParser parser;
    COXReader reader;
    reader.SetReaderBuf(text);
    for (wchar_t c = reader.GetNextChar(); c != 0; c = reader.GetNextChar()) {
        if (c != L'&') {
            out += c;
            continue;
        }
        // An '&' was read: decode the reference after it; a decoded '&' followed by another
        // name decodes that one in turn ("&amp;lt;" gives "<").
        for (;;) {
            CString name;
            // GetNextChar(0) looks at the next character without taking it, so the one that ends
            // the name is left for the steps after this loop.
            for (wchar_t next = reader.GetNextChar(0); next == L'#' || IsAsciiAlnum(next);
                 next = reader.GetNextChar(0)) {
                name += next;
                reader.GetNextChar();
            }
            if (name.IsEmpty()) {
                out += L'&';
                break;
            }
            bool closed = reader.GetNextChar(0) == L';';
            if (closed)
                reader.GetNextChar();
            CString value;
            if (!parser.GetLiteralString(name, value)) {
                out += L'&';
                out += name;
                if (closed)
                    out += L';';
                break;
            }
            // A decoded "&" isn't written yet but goes round as if just read. In "A&amp;T" the
            // next round reads the name "T"; if the parser doesn't know it, "&T" is written, and
            // the result is "A&T". Each round takes at least one character, so the loop ends.
            if (value != L"&") {
                out += value;
                break;
            }
        }
    }
    return out;
}

// Returns 1 for text without a real word: no run of letters that reaches five, or two when the
// run's current character is CJK. One run counts both kinds, so a Latin letter followed by a CJK
// character is enough, while "12 ab 3" is noise. Null and empty text are noise too.
int COvSpiderHelper::IsNoiseString(const wchar_t* text) {
    if (!text || !*text)
        return 1;
    int run = 0;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p;
        bool cjk = IsCjk(c);
        if (!cjk && !u_isalpha(static_cast<UChar32>(c))) {
            run = 0;
            continue;
        }
        ++run;
        if ((cjk && run >= 2) || (!cjk && run >= 5))
            return 0;
    }
    return 1;
}

// Returns 1 when the text holds one word of the keyword list, or all the words of at least one
// group. Only the text is put in lower case, so the filter's words have to be in lower case to
// match.
int COvSpiderHelper::CheckIsHasFilterKeyword(const wchar_t* text, ISpiderURLFilter* filter) {
    if (!filter || !text || !*text)
        return 0;
    CString lower = COXStringHelper::MakeLower(text);
    for (const CString& word : filter->GetKeywordList())
        if (lower.Find(word) >= 0)
            return 1;
    for (const CStringArray* group : filter->GetKeywordGroups()) {
        // An empty group is passed over, because with no word to miss it would count as fully
        // matched and filter out every text.
        if (!group || group->IsEmpty())
            continue;
        bool all = true;
        for (const CString& word : *group)
            if (lower.Find(word) < 0) {
                all = false;
                break;
            }
        if (all)
            return 1;
    }
    return 0;
}

// The method picks the direction of the search. Method 1 looks for each listed extension anywhere
// in the address, and method 0 takes the address's extension and looks for it in the parameter
// text. Other methods gather nothing.
int COvSpiderHelper::IsRecordAttNeedGather(IOXSpiderSite* site, const wchar_t* url) {
    if (!site)
        return 0;
    CString address = COXStringHelper::MakeLower(url ? url : L"");
    switch (site->GetExtractAttFileMethod()) {
        case 1:
            for (const CString& extension : site->GetAttFileExtList())
                if (!extension.IsEmpty() && address.Find(extension) >= 0)
                    return 1;
            return 0;
        case 0: {
            // The address's last extension ("get?f=c.png"), else its path's ("photo.jpg?w=800").
            const CString param = site->GetExtractAttFileParam();
            for (const CString& extension : {GetFileExtFromURL(address), GetPathFileExt(address)})
                if (!extension.IsEmpty() && param.Find(extension) >= 0)
                    return 1;
            return 0;
        }
        default:
            return 0;
    }
}

// Cuts the query and fragment off first, so "photo.jpg?w=800" gives "jpg" and a dot in the query
// can't be taken for the extension's.
CString COvSpiderHelper::GetPathFileExt(const wchar_t* url) {
    CString address(url ? url : L"");
    const int end = address.FindOneOf(L"?#");
    if (end >= 0)
        address.Truncate(end);
    return GetFileExtFromURL(address);
}

int COvSpiderHelper::IsScriptPageExt(const wchar_t* extension) {
    CString name(extension ? extension : L"");
    for (const wchar_t* page :
         {L"php", L"asp", L"aspx", L"ashx", L"axd", L"jsp", L"cgi", L"do", L"action", L"cfm"})
        if (name.CompareNoCase(page) == 0)
            return 1;
    return 0;
}

// Returns 1 when the extension doesn't tell what the address delivers: none at all, a script's, or
// one outside the known list. "jpg" and "pdf" give 0, "php" and "img" give 1.
int COvSpiderHelper::IsUntypedExt(const wchar_t* extension) {
    const CString name = COXStringHelper::MakeLower(extension ? extension : L"");
    if (name.IsEmpty() || IsScriptPageExt(name))
        return 1;
    static const wchar_t* const kKnown[] = {
        L"jpg",  L"jpeg", L"png", L"gif",  L"bmp",   L"webp",  L"svg",  L"ico",  L"tif",
        L"tiff", L"avif", L"htm", L"html", L"shtml", L"xhtml", L"xml",  L"json", L"txt",
        L"css",  L"js",   L"pdf", L"doc",  L"docx",  L"xls",   L"xlsx", L"ppt",  L"pptx",
        L"rtf",  L"odt",  L"ods", L"csv",  L"zip",   L"rar",   L"7z",   L"gz",   L"tar",
        L"mp3",  L"mp4",  L"avi", L"wmv",  L"flv",   L"swf",   L"wav",  L"mov",  L"exe"};
    for (const wchar_t* known : kKnown)
        if (name == known)
            return 0;
    return 1;
}

// Widens IsRecordAttNeedGather for pictures whose address doesn't show their type. With method 0
// and the parameter "jpg;gif;", "image.php?id=3" fails the first test, "php" is untyped, and "jpg"
// in the parameter gives 1. A known type such as "pdf" stops at the second test.
int COvSpiderHelper::IsRecordPictureNeedGather(IOXSpiderSite* site, const wchar_t* url) {
    if (IsRecordAttNeedGather(site, url))
        return 1;
    if (!site || !IsUntypedExt(GetPathFileExt(url)))
        return 0;
    // A picture a script serves ("image.php?id=3"), an address without a file name or with an
    // extension of no file type ("pic.img?h=200"): gathered where the site gathers pictures.
    static const wchar_t* const kPictures[] = {L"jpg", L"jpeg", L"png", L"gif", L"bmp"};
    switch (site->GetExtractAttFileMethod()) {
        case 1:
            // Taken as a copy because it is trimmed. Dropping the leading dot lets ".jpg" in the
            // list count as "jpg", which IsPictureFile compares whole.
            for (CString entry : site->GetAttFileExtList()) {
                entry.Trim();
                entry.TrimLeft(L'.');
                if (IsPictureFile(entry))
                    return 1;
            }
            return 0;
        case 0: {
            const CString param = COXStringHelper::MakeLower(site->GetExtractAttFileParam());
            for (const wchar_t* picture : kPictures)
                if (param.Find(picture) >= 0)
                    return 1;
            return 0;
        }
        default:
            return 0;
    }
}

int COvSpiderHelper::IsPictureFile(const wchar_t* extension) {
    CString name(extension ? extension : L"");
    for (const wchar_t* picture : {L"jpg", L"jpeg", L"bmp", L"png", L"gif", L"webp"})
        if (name.CompareNoCase(picture) == 0)
            return 1;
    return 0;
}

// Reads "name=value;name=value" into bag. A piece is cut at its first equals sign, so "a=b=c" sets
// a to "b=c", and pieces without one or without a name are skipped. The result is 1 once there is
// a piece, even if none of them set anything.
int COvSpiderHelper::InitParamsToProps(const wchar_t* text, COXObject* bag) {
    if (!bag)
        return 0;
    CStringArray pieces;
    COXStringHelper::Split(text ? text : L"", L";", pieces);
    for (const CString& piece : pieces) {
        int equals = piece.Find(L'=');
        if (equals < 0)
            continue;
        CString name = piece.Left(equals);
        CString value = piece.Mid(equals + 1);
        name.Trim();
        value.Trim();
        if (!name.IsEmpty())
            bag->SetAt(name, value);
    }
    return pieces.IsEmpty() ? 0 : 1;
}

// The parameters written in siteParam go in first and the site's own values after them. site is
// read without a test, so it must not be null; siteParam may be.
void COvSpiderHelper::FillSiteScriptParams(IOXSpiderSite* site, const wchar_t* siteParam, COXObject& params) {
    InitParamsToProps(siteParam, &params);
    params.SetParamValue(L"SITEID", site->GetSiteID());
    params.SetAt(L"SITECODE", site->GetSiteCode());
    params.SetParamValue(L"SHEETID", site->GetSYSRESID());
    params.SetParamValue(L"RESATPOS", site->GetResAtPos());
    params.SetParamValue(L"ITEMID", site->GetUSERITEMID());
    params.SetAt(L"POSTDATA", site->GetPostData());
    params.SetAt(L"REQUESTX", site->GetRequestHeader());
}

// Unlike InitParamsToProps this keeps a name without an equals sign, giving it an empty value,
// skips equals signs in front of the name, and trims nothing: "==a=b;c" sets a to "b" and c to
// empty text.
int COvSpiderHelper::ParseURLParamToProp(const wchar_t* text, COXObject* bag) {
    if (!text || !*text || !bag)
        return 0;
    CStringArray tokens;
    COXStringHelper::Split(text, L";", tokens);
    for (const CString& token : tokens) {
        int start = 0;
        while (start < token.GetLength() && token[start] == L'=')
            ++start;
        int end = token.Find(L'=', start);
        CString name = end < 0 ? token.Mid(start) : token.Mid(start, end - start);
        if (name.IsEmpty())
            continue;
        CString value = end < 0 ? CString() : token.Mid(end + 1);
        // Stand for the two separators inside a value. They are put back only after the splitting,
        // so "q=a&comma$b" stays one parameter with the value "a;b".
        value.Replace(L"&comma$", L";");
        value.Replace(L"&equa$", L"=");
        bag->SetParamValue(name, value);
    }
    return 1;
}

// A null resource, or one without a field table, gives null just as a plain lookup can, so callers
// have one result to test.
ISysTableField* COvSpiderHelper::GetTableField(IResObject* resource, const wchar_t* name) {
    ISysTableFields* fields = resource ? resource->GetTableFields() : nullptr;
    return fields ? fields->GetFieldByName(name) : nullptr;
}

ISysTableField* COvSpiderHelper::GetTableField(IResObject* resource, int id) {
    ISysTableFields* fields = resource ? resource->GetTableFields() : nullptr;
    return fields ? fields->GetFieldByID(id) : nullptr;
}
