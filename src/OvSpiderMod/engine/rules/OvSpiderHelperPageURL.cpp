// The start request of a site and its page URLs: time and search-parameter placeholders, range
// patterns, page models, the page count and page parameters of the start page, and the site
// script's "ReadSitePages".
#include <algorithm>
#include <ctime>
#include <exception>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Time.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"

namespace {

constexpr int kDefaultMaxPageURLs = 10000;

// A null pointer becomes an empty text here, so the public functions that take plain pointers can
// pass null for a missing post, header or page.
CString Text(const wchar_t* text) {
    return CString(text ? text : L"");
}

// Replaces every occurrence of find (ASCII and other letters without case) by replacement, as
// plain text, in one left-to-right pass.
void ReplaceNoCase(CString& text, const CString& find, const CString& replacement) {
    // An empty find text has to be turned away: it would match without moving forward and the loop
    // below would not end.
    if (find.IsEmpty() || text.GetLength() < find.GetLength())
        return;
    // The search runs on lower-case copies, but the pieces are cut from the original text at the
    // same offsets, so the rest of the text keeps its case. This holds because lowering does not
    // change the length.
    CString lowerText(text), lowerFind(find);
    lowerText.MakeLower();
    lowerFind.MakeLower();
    int at = lowerText.Find(lowerFind);
    if (at < 0)
        return;
    CString result;
    int from = 0;
    for (; at >= 0; at = lowerText.Find(lowerFind, from)) {
        result += text.Mid(from, at - from);
        result += replacement;
        // The search goes on behind the match in the old text, so a replacement that contains the
        // find text is not replaced again.
        from = at + find.GetLength();
    }
    result += text.Mid(from);
    text = result;
}

// The six local time numbers as "%d" texts; -1 each when the time has no local form.
void ReplaceTimeTokens(CString& text, const std::tm* now) {
    static const wchar_t* const kTokens[] = {L"@YEAR@", L"@MONTH@",  L"@DAY@",
                                             L"@HOUR@", L"@MINUTE@", L"@SECOND@"};
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The numbers are not
    // padded: for 5 March the month becomes "3" and the day "5", not "03" and "05".
    const int values[] = {now ? now->tm_year + 1900 : -1, now ? now->tm_mon + 1 : -1, now ? now->tm_mday : -1,
                          now ? now->tm_hour : -1,        now ? now->tm_min : -1,     now ? now->tm_sec : -1};
    for (int i = 0; i < 6; ++i) {
        // The time tokens match in upper case only, unlike the search-parameter names, which go
        // through ReplaceNoCase.
        if (text.Find(kTokens[i]) < 0)
            continue;
        CString number;
        number.Format(L"%d", values[i]);
        text.Replace(kTokens[i], number);
    }
}

bool IsAsciiLetters(const CString& text) {
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')))
            return false;
    }
    return true;
}

// One range pattern of a text: the literal text before it and its values, count of them from
// first by step, letters or numbers.
struct RangePattern {
    CString before;
    // When set, first and the values are character codes, and Value turns each into a one-letter
    // text: with first 97 ('a') and step 1, index 2 gives "c".
    bool letters = false;
    long long first = 0;
    long long step = 1;
    // At least 1 in a pattern that was read successfully, since its last value lies above its
    // first; the odometer in AppendVariants relies on that.
    long long count = 0;

    CString Value(long long index) const {
        const long long value = first + index * step;
        if (letters)
            return CString(static_cast<wchar_t>(value), 1);
        CString number;
        number.Format(L"%I64d", value);
        return number;
    }
};

// Reads the range pattern at the first '{' of text from start; false (nothing read) when it is
// not a valid pattern. end receives the index after its '}'.
bool ReadRangePattern(const CString& text, int start, RangePattern& pattern, int& end) {
    const int open = text.Find(L'{', start);
    // A '{' at the very start of the whole text is refused too, so a post text that begins with a
    // brace, as JSON does, stays literal.
    if (open <= 0)
        return false;
    const int close = text.Find(L'}', open + 1);
    if (close < 0)
        return false;
    CString inner = text.Mid(open + 1, close - open - 1);
    inner.Trim(L' ');
    if (inner.IsEmpty())
        return false;
    CStringArray pieces;
    COXStringHelper::Split(inner, L",", pieces);
    // Missing pieces default to 0, 0 and step 1. A lone number such as "{5}" therefore runs from 5
    // to 0 and is refused below as not ascending.
    const CString from = pieces.GetSize() > 0 ? pieces[0] : CString(L"0");
    const CString to = pieces.GetSize() > 1 ? pieces[1] : CString(L"0");
    const CString step = pieces.GetSize() > 2 ? pieces[2] : CString(L"1");
    long long first = 0, last = 0;
    // Both ends must be letters for a letter range, and then each must be a single one: "{a,e}" is
    // valid, "{ab,c}" is not.
    pattern.letters = IsAsciiLetters(from) && IsAsciiLetters(to);
    if (pattern.letters) {
        if (from.GetLength() != 1 || to.GetLength() != 1)
            return false;
        first = from[0];
        last = to[0];
    } else {
        first = TextToInt(from);
        last = TextToInt(to);
        if (first < 0)
            return false;
    }
    // Equal and descending ranges are refused. Letters compare by character code, so "{a,C}" fails
    // because 97 is above 67.
    if (first >= last)
        return false;
    // Taken from start, not from the beginning of the text, so that the before parts of successive
    // patterns join up without overlap.
    pattern.before = text.Mid(start, open - start);
    pattern.first = first;
    // A step of zero or less becomes 1, which keeps the division below valid and the values
    // ascending.
    pattern.step = std::max(1LL, static_cast<long long>(TextToInt(step)));
    // The last value counts only if the step lands on it: "{1,10,4}" gives (10 - 1) / 4 + 1 = 3
    // values, 1, 5 and 9, while "{a,e,2}" gives a, c and e.
    pattern.count = (last - first) / pattern.step + 1;
    end = close + 1;
    return true;
}

// The request headers with the start address as referer, unless they name one.
CString WithReferer(const CString& headers, const CString& referer) {
    CString line;
    line.Format(L"Referer:%s\r\n", referer);
    if (headers.IsEmpty())
        return line;
    CString lower(headers);
    lower.MakeLower();
    // The name is looked up without letter case, and a referer already given wins over the start
    // address.
    if (lower.Find(L"referer:") >= 0)
        return headers;
    return headers + line;
}

// Appends up to most variants of the text's range patterns (see GetVarListFromString); false
// when more were left out.
bool AppendVariants(const CString& source, CStringArray& variants, int most) {
    // With a bound of at least 1, each text yields at least one variant, which the nested loops
    // over addresses and posts depend on.
    most = std::max(most, 1);
    // Only the first '{' of a text is read; a valid pattern's value leaves the next '{' first.
    std::vector<RangePattern> patterns;
    int at = 0;
    for (;;) {
        RangePattern pattern;
        int end = 0;
        // The first invalid pattern ends the reading, and valid ones after it stay literal: in
        // "a{}b{1,3}" nothing is expanded.
        if (!ReadRangePattern(source, at, pattern, end))
            break;
        patterns.push_back(std::move(pattern));
        at = end;
    }
    // A text without patterns is its own single variant, even when it is empty. An empty post text
    // thus still gives one page URL for each address.
    if (patterns.empty()) {
        variants.Add(source);
        return true;
    }
    const CString rest = source.Mid(at);
    // Every combination, the first pattern outermost, as an odometer over the value indexes.
    std::vector<long long> index(patterns.size(), 0);
    // For "p{1,2}x{a,b}" the order is p1xa, p1xb, p2xa, p2xb: the last pattern turns fastest.
    for (int made = 0;; ++made) {
        // This is reached only while a further combination exists, so a text with exactly most
        // variants still returns true.
        if (made == most)
            return false;
        CString variant;
        for (size_t p = 0; p < patterns.size(); ++p) {
            variant += patterns[p].before;
            variant += patterns[p].Value(index[p]);
        }
        variant += rest;
        variants.Add(variant);
        size_t p = patterns.size();
        // Raises the last index; one that reaches its count goes back to 0 and carries to the
        // pattern on its left. When the carry runs past the first pattern, p is 0 and all
        // combinations have been made.
        while (p > 0 && ++index[p - 1] == patterns[p - 1].count)
            index[--p] = 0;
        if (p == 0)
            return true;
    }
}

int MaxPageURLs() {
    int bound = GetAppUserParam(L"MAXSITEPAGEURLS", kDefaultMaxPageURLs);
    // A setting of zero or less does not mean unlimited; it falls back to the default.
    return bound > 0 ? bound : kDefaultMaxPageURLs;
}

// The page URLs that "ReadSitePages" of the site's script returns, queued; their number.
int QueueScriptPages(IOXSpiderSite* site, CURLItem& start, const CString& page,
                     SpiderObjects::COXSpiderURLLog& queue) {
    COXObject params;
    COvSpiderHelper::FillSiteScriptParams(site, start.m_strSiteParam, params);

    SpiderKParser::COvScriptParser parser;
    const CString result = parser.RunScript(site->GetReadSitePagesScript(), L"ReadSitePages", start.m_strURL,
                                            page, params.ToXML());
    COXRecordSet records;
    // An empty or unreadable script result counts as no pages, and the caller then goes on to the
    // page models.
    if (result.IsEmpty() || !records.RecordsFormXML(result))
        return 0;
    int added = 0;
    for (int i = 0; i < records.GetRecordCount(); ++i) {
        COXObject* record = records.GetAt(i);
        // A null record gives an empty address and is skipped by the next check, so record can be
        // used without a test further down.
        CString address = record ? record->GetValue(L"PAGEURL") : CString();
        if (address.IsEmpty())
            continue;
        CURLItem item;
        item.m_strURL = COvSpiderHelper::GetAbsoluteURL(address, start.m_strURL);
        // The number comes from the record's position, so the first record is "Page No:2" and
        // skipped records leave gaps.
        item.m_strTitle.Format(L"Page No:%d", i + 2);
        item.m_strPostData = record->GetValue(L"POSTDATA");
        item.m_strReqHeaders = WithReferer(record->GetValue(L"REQUEST"), start.m_strURL);
        item.m_nLevel = start.m_nLevel;
        item.m_nItemType = 3;
        item.m_nMode = TextToInt(record->GetValue(L"ACTION"));
        item.m_nFlag = 0;
        // Only items the queue takes are counted. If it takes none, the result is 0 and the page
        // models are tried as well.
        if (queue.AddSiteSpiderURLItem(item, 1, 0))
            ++added;
    }
    return added;
}

// The values of the page parameters and the page count, cut from the start request and page.
void ReadPageValues(IOXSpiderSite* site, const CURLItem& start, const CString& page, COXObject& values) {
    if (site->GetExtractPageCount()) {
        CString count = COXExtractValue::ExtractValueByPreSubFix(
            page, site->GetPageCountPreFix(), site->GetPageCountSubFix(), site->GetIncPageCountPreFix(),
            site->GetIncPageCountSubFix());
        // PAGECOUNT is left unset when nothing was cut out, whereas the parameters below are
        // stored even when empty.
        if (!count.IsEmpty())
            values.SetParamValue(L"PAGECOUNT", TextToInt(count));
    }
    CArray<IExtractURLParam*>& params = site->GetExtrPageParams();
    for (INT_PTR i = 0; i < params.GetSize(); ++i) {
        IExtractURLParam* param = params[i];
        if (!param || param->GetParamName().IsEmpty())
            continue;
        CString value;
        const int source = param->GetValueSource();
        // Source 1 cuts the value from the page, 2 from the title of the start item and 3 from its
        // URL. With another source the value stays empty.
        if (source >= 1 && source <= 3) {
            const CString& text = source == 1 ? page : source == 2 ? start.m_strTitle : start.m_strURL;
            value = COXExtractValue::ExtractValueByPreSubFix(
                text, param->GetExtractPreFix(), param->GetExtractSubFix(), param->GetIncludePreFix(),
                param->GetIncludeSubFix());
        }
        // An empty value is stored on purpose of the later check: EmptyPageValueName finds it and
        // the models that name this parameter are skipped.
        values.SetAt(param->GetParamName(), value);
    }
}

// The name of a placeholder of the model that the page values hold empty; empty when none.
CString EmptyPageValueName(COXObject& values, const CString* texts, int count) {
    for (int i = 0; i < count; ++i) {
        CStringArray names;
        COXStringHelper::ExtractStringBlock(texts[i], L"@", L"@", names, L"");
        for (INT_PTR n = 0; n < names.GetSize(); ++n) {
            CString value;
            // A name that the page values do not hold is passed over, since it may be a search
            // parameter, which is replaced later. Only a name that is held with an empty value
            // counts as missing.
            if (values.Lookup(names[n], value) && value.IsEmpty())
                return names[n];
        }
    }
    return CString();
}

}  // namespace

int COvSpiderHelper::MakeRealSiteURL(IOXSpiderSite* site, CURLItem& item) {
    if (!site)
        return 0;
    CString address = site->GetSiteURL();
    CString post = site->GetPostData();
    CString headers = site->GetRequestHeader();
    // Search parameters go in before the time tokens, so a parameter value that itself contains
    // "@YEAR@" is filled in as well.
    if (site->GetEngineFlag()) {
        ReplaceStringBySearchParam(site, address);
        ReplaceStringBySearchParam(site, headers);
        ReplaceStringBySearchParam(site, post);
    }
    std::tm local{};
    // The clock is read once for all three texts, so address, headers and post cannot disagree
    // when a second or a day turns over in between.
    const std::tm* now = CTime::GetCurrentTime().GetLocalTm(&local);
    ReplaceTimeTokens(address, now);
    ReplaceTimeTokens(headers, now);
    ReplaceTimeTokens(post, now);
    item.m_strURL = address;
    item.m_strReqHeaders = headers;
    item.m_strPostData = post;
    return 1;
}

int COvSpiderHelper::MakeSiteSpiderURLItem(IOXSpiderSite* site, CURLItem& item) {
    if (!site)
        return 0;
    try {
        // The resolved texts go into a separate item first, because headers and post data are
        // taken over only when the site's flags ask for them. Otherwise those fields of item keep
        // what they held.
        CURLItem real;
        MakeRealSiteURL(site, real);
        item.m_nItemType = 1;
        item.m_strURL = real.m_strURL;
        item.m_strTitle = site->GetSiteName();
        item.m_strSiteParam = site->GetSiteParam();
        if (site->GetUseReqHeader())
            item.m_strReqHeaders = real.m_strReqHeaders;
        if (site->GetNeedPostData())
            item.m_strPostData = real.m_strPostData;
        if (!item.m_strSiteParam.IsEmpty()) {
            CStringArray captures;
            // The closing ';' is required and the match is the shortest one, so a value ends at
            // its first ';': from "POSTDATA=a=1;b=2;" only "a=1" is captured. The same goes for
            // REQUEST below.
            if (COXRegExpression::ExtractMatchValue(item.m_strSiteParam, L"POSTDATA=(.*?);", captures))
                item.m_strPostData += captures[0];
            if (COXRegExpression::ExtractMatchValue(item.m_strSiteParam, L"REQUEST=(.*?);", captures))
                item.m_strReqHeaders += captures[0];
        }
        if (!item.m_strPostData.IsEmpty()) {
            CString page;
            // The start page is fetched beforehand only when the post text needs values from it.
            // The request is a copy without post data, because that text is not resolved yet.
            if (IsNeedPreGetPostDataAtHtml(item.m_strPostData)) {
                CURLItem request(item);
                request.m_strPostData.Empty();
                request.m_strPostBytes.Empty();
                CHttpClient client;
                ReadPagesAsSite(client, site);
                // A failed fetch does not stop the work: the post text is then resolved against an
                // empty page.
                if (!client.GetHtmlFromUrl(request, page))
                    page.Empty();
            }
            item.m_strPostData = GetRealPostData(item.m_strPostData, page, site->GetSiteEncode());
        }
        // MakeRealSiteURL has already replaced the parameters in the site's own texts. This second
        // pass reaches the parts added since then from the site parameter.
        if (site->GetEngineFlag()) {
            ReplaceStringBySearchParam(site, item.m_strReqHeaders);
            ReplaceStringBySearchParam(site, item.m_strPostData);
        }
        return 1;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Make the start request of site %s failed: %S", site->GetSiteName(),
                             error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Make the start request of site %s failed.", site->GetSiteName());
    }
    // After an exception item may be partly filled, so its contents count only when the result is
    // 1.
    return 0;
}

int COvSpiderHelper::ReplaceStringBySearchParam(IOXSpiderSite* site, CString& text) {
    if (!site)
        return 0;
    CArray<ISiteSearchParam*>& params = site->GetSiteSearchParams();
    for (INT_PTR i = 0; i < params.GetSize(); ++i) {
        ISiteSearchParam* param = params[i];
        if (!param)
            continue;
        const CString name = param->GetParamName();
        if (name.IsEmpty())
            continue;
        CString value = param->GetParamValue();
        const CString options = param->GetParamOptions();
        if (!options.IsEmpty()) {
            CStringArray entries;
            COXStringHelper::Split(options, L";", entries);
            // With options the stored value is an index into the ';' list. For options
            // "Red,r;Blue,b" and value 1 the entry is "Blue,b", which gives "Blue" when
            // GetSelectOption is set and "b" otherwise. An index outside the list leaves the
            // stored value as it is.
            const int index = TextToInt(value);
            if (index >= 0 && index < entries.GetSize() && !entries[index].IsEmpty()) {
                CStringArray parts;
                COXStringHelper::Split(entries[index], L",", parts);
                // An entry that does not split into exactly two parts is used whole.
                if (parts.GetSize() == 2)
                    value = param->GetSelectOption() ? parts[0] : parts[1];
                else
                    value = entries[index];
            }
        }
        // Encoding comes after the option is chosen, so only the text that is really inserted is
        // encoded, not the index or the list.
        value = EncodeString(value, param->GetEncodeMethod());
        g_AppLogger.LogTrace(L"==COvSpiderHelper::ReplaceStringBySearchParam==%s===\n", value);
        // Parameters are applied in list order to the same text, so a placeholder brought in by
        // one value can still be replaced by a later parameter.
        ReplaceNoCase(text, L"@" + name + L"@", value);
    }
    return 1;
}

int COvSpiderHelper::GetVarListFromString(const wchar_t* text, CStringArray& variants, int most) {
    const CString source = Text(text);
    // Variants are added behind those already in the list. Reaching the bound is only logged; the
    // result is 1 either way.
    if (!AppendVariants(source, variants, most))
        g_AppLogger.LogError(L"The page address %s makes more than %d variants; the rest are left out.",
                             source, most);
    return 1;
}

int COvSpiderHelper::AddSpiderSitePageURL(const wchar_t* url, int pageNo, const wchar_t* headers,
                                          const wchar_t* post, int action, COXURLArray& urls) {
    CString address = Text(url);
    // Each "base64(t)" (the mark without letter case, t up to the next ')') becomes the Base64
    // form of t.
    CString lower(address);
    // The lower-case copy serves only to find the marks. The text to encode is cut from address,
    // because Base64 depends on letter case. Range patterns are expanded before this call, so in
    // "x?p=base64({1,3})" each page encodes its own number.
    lower.MakeLower();
    if (lower.Find(L"base64(") >= 0) {
        CString result;
        int from = 0;
        for (int at = lower.Find(L"base64("); at >= 0; at = lower.Find(L"base64(", from)) {
            // 7 is the length of "base64(".
            const int open = at + 7;
            const int close = lower.Find(L')', open);
            // A mark without a closing ')' ends the loop, and the text from there on is kept as it
            // stands.
            if (close < 0)
                break;
            result += address.Mid(from, at - from);
            result += DataEncrypt::COXDataEncrypt::EncryptStringByBase64(address.Mid(open, close - open));
            from = close + 1;
        }
        result += address.Mid(from);
        address = result;
    }
    CString title;
    title.Format(L"Page No:%d", pageNo);
    COXURL page(address, title);
    page.m_strPostData = Text(post);
    // The URL entry carries the headers in m_strExtra and the action in m_nPort.
    // QueueGeneratedPageURLs reads the headers back from there, so both places must change
    // together.
    page.m_strExtra = Text(headers);
    page.m_nPort = action;
    urls.AddURL(page);
    return 1;
}

int COvSpiderHelper::DoGeneraterSpiderPageURL(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                              int action, COXURLArray& urls) {
    // No more variants of either text are made than page URLs may be.
    const int bound = MaxPageURLs();
    CStringArray addresses, posts;
    bool leftOut = !AppendVariants(Text(url), addresses, bound);
    // The call stands before the || so that the post variants are made even when addresses were
    // already left out.
    leftOut = !AppendVariants(Text(post), posts, bound) || leftOut;
    int pageNo = 0;
    for (INT_PTR a = 0; a < addresses.GetSize(); ++a) {
        // Each address is combined with each post text: 3 addresses and 2 posts give pages 1 to 6,
        // the posts changing fastest.
        for (INT_PTR p = 0; p < posts.GetSize(); ++p) {
            // The bound applies to the combinations too, as two lists within it can multiply
            // beyond it. The break leaves the inner loop only; each remaining address stops here
            // at once.
            if (pageNo == bound) {
                leftOut = true;
                break;
            }
            AddSpiderSitePageURL(addresses[a], ++pageNo, headers, posts[p], action, urls);
        }
    }
    if (leftOut)
        g_AppLogger.LogError(L"The page address %s makes more than %d page URLs; the rest are left out.",
                             Text(url), bound);
    return 1;
}

int COvSpiderHelper::DoGeneraterSpiderPageURL(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                              int action, SpiderObjects::COXSpiderURLLog& queue, int level) {
    bool startNamed = false;
    // The empty hash switches off the comparison with the start page, so every generated URL is
    // offered to the queue and startNamed stays false.
    QueueGeneratedPageURLs(url, headers, post, action, queue, level, CString(), startNamed);
    return 1;
}

void COvSpiderHelper::QueueGeneratedPageURLs(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                             int action, SpiderObjects::COXSpiderURLLog& queue, int level,
                                             const CString& startHash, bool& startNamed) {
    COXURLArray urls;
    DoGeneraterSpiderPageURL(url, headers, post, action, urls);
    for (INT_PTR i = 0; i < urls.GetSize(); ++i) {
        const COXURL* page = urls.GetAt(i);
        CURLItem item;
        item.m_strURL = page->m_strURL;
        item.m_strTitle = page->m_strTitle;
        item.m_strPostData = page->m_strPostData;
        item.m_strReqHeaders = page->m_strExtra;
        item.m_nItemType = 3;
        item.m_nLevel = level;
        item.m_nMode = action;
        item.m_nFlag = 0;
        // The start page, fetched already: the caller extracts it, no second request.
        if (!startHash.IsEmpty() && MakeURLHash(item) == startHash) {
            // The flag is only ever raised, not cleared, so one model with action 2 that yields
            // the start page is enough, whatever later models do.
            startNamed = startNamed || action == 2;
            continue;
        }
        queue.AddSiteSpiderURLItem(item, 1, 0);
    }
}

int COvSpiderHelper::DoGeneraterSpiderSitePageURL(IOXSpiderSite* site, CURLItem& start, const wchar_t* page,
                                                  SpiderObjects::COXSpiderURLLog& queue) {
    if (!site)
        return 0;
    const CString pageText = Text(page);
    try {
        // The script comes first. Its pages replace those of the models, which are used only when
        // the script is off, empty or has queued nothing.
        if (site->GetNeedScript() && !site->GetReadSitePagesScript().IsEmpty() &&
            QueueScriptPages(site, start, pageText, queue) > 0)
            return 1;

        COXObject values;
        ReadPageValues(site, start, pageText, values);
        int generated = 0;
        bool startNamed = false;
        CArray<ISpiderSitePage*>& models = site->GetSitePages();
        for (INT_PTR i = 0; i < models.GetSize(); ++i) {
            ISpiderSitePage* model = models[i];
            if (!model)
                continue;
            CString address = model->GetPageURL();
            CString post = model->GetPostData();
            CString headers = model->GetRequestHeader();
            const CString texts[] = {address, post, headers};
            // The check runs on the texts as the model gives them, before any replacement, while
            // the placeholders can still be recognised. A missing value skips this model alone.
            const CString missing = EmptyPageValueName(values, texts, 3);
            if (!missing.IsEmpty()) {
                g_AppLogger.LogDebug(L"无法从链接:%s中找到参数:%s的值", start.m_strURL, missing);
                continue;
            }
            headers = WithReferer(headers, start.m_strURL);
            COXStringHelper::ReplaceParam(post, &values, L"");
            // The page already at hand supplies the values that the post text asks for, so no
            // further request is made here, unlike in MakeSiteSpiderURLItem.
            post = GetRealPostData(post, IsNeedPreGetPostDataAtHtml(post) ? pageText.GetString() : L"",
                                   site->GetSiteEncode());
            // Page values must be in place before the range patterns are expanded: with PAGECOUNT
            // 5, "list_{1,@PAGECOUNT@}.html" becomes "list_{1,5}.html" and then five addresses.
            COXStringHelper::ReplaceParam(address, &values, L"");
            if (site->GetEngineFlag()) {
                ReplaceStringBySearchParam(site, address);
                ReplaceStringBySearchParam(site, headers);
                ReplaceStringBySearchParam(site, post);
            }
            QueueGeneratedPageURLs(address, headers, post, model->GetSpiderAction(), queue, start.m_nLevel,
                                   start.m_strURLHash, startNamed);
            // Counts the models used, not the URLs queued, so the result can be 1 although the
            // queue took no new item.
            ++generated;
        }
        // The start page was kept out of the queue, so its action is passed back through start
        // instead. This happens after the loop, and an exception before it leaves the mode
        // unchanged.
        if (startNamed)
            start.m_nMode = 2;
        return generated > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Generate the page URLs of site %s failed: %S", site->GetSiteName(),
                             error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Generate the page URLs of site %s failed.", site->GetSiteName());
    }
    // Pages queued before an exception stay in the queue although the result is 0.
    return 0;
}
