// Links of list pages, next pages of list and content pages, content ranges and records, and the
// link action decision.
#include <algorithm>
#include <utility>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/rules/URLActionRules.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace {

// The link title of a cut title text: tags removed, references decoded, tabs as blanks, line
// breaks removed, trimmed.
CString CleanTitle(CString title) {
    // Tags go before references are decoded, so that an encoded "&lt;" in the title stays as text
    // and is not cut as the start of a tag.
    COXRegExpression::ReplaceString(title, L"<[^>]*>", L"");
    title = COvSpiderHelper::ReplaceHtmlEntity(title);
    title.Replace(L'\t', L' ');
    title.Remove(L'\r');
    title.Remove(L'\n');
    title.Trim();
    return title;
}

// The value of a parameter cut out of source by its marks.
CString CutParamValue(IExtractURLParam* param, const CString& source) {
    return COXExtractValue::ExtractValueByPreSubFix(source, param->GetExtractPreFix(),
                                                    param->GetExtractSubFix(), param->GetIncludePreFix(),
                                                    param->GetIncludeSubFix());
}

// The number of a page-number title (its digits).
int TitleNumber(const CString& title) {
    // Characters other than digits are skipped, not treated as an end: "[12]" gives 12 and "1-2"
    // also gives 12. A title without digits gives 0.
    int value = 0;
    for (int i = 0; i < title.GetLength(); ++i) {
        wchar_t c = title[i];
        // Full-width digits are brought to ASCII first, so both forms of a number compare as
        // equal.
        if (c >= 0xFF10 && c <= 0xFF19)
            c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
        if (c >= L'0' && c <= L'9')
            value = value * 10 + (c - L'0');
    }
    return value;
}

// Guards the ParseINT calls of the range checks. Only ASCII digits count, and empty text is no
// number.
bool IsAllDigits(const CString& text) {
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

// The text between the site's content marks (included), or text when the marks are not both set.
CString CutToContent(IOXSpiderSite* site, const CString& text, int includeMarks) {
    const CString prefix = site->GetExtractInfoPreFix();
    const CString suffix = site->GetExtractInfoSubFix();
    if (prefix.IsEmpty() || suffix.IsEmpty())
        return text;
    // One flag serves both marks. GetHtmlPageNextPage keeps them (1) in the text it stores, so
    // that GetHtmlPageExtractRange can find them again when it cuts that text with 0.
    return COXExtractValue::ExtractValueByPreSubFix(text, prefix, suffix, includeMarks, includeMarks);
}

// A nonzero m_nLastNum marks an entry whose page GetHtmlPageNextPage has stored. The count is
// taken from the list itself because nested calls share that list and its limit.
int FetchedCount(const COXURLArray& urls) {
    int count = 0;
    for (INT_PTR i = 0; i < urls.GetSize(); ++i)
        if (urls.GetAt(i)->m_nLastNum)
            ++count;
    return count;
}

// Without a spider client nothing can ask for a stop, so the answer is false and the fetching goes
// on.
bool IsRunStopping() {
    ISpiderClient* client = GetSpiderClient();
    return client && client->GetSpiderRunStatus() == 1;
}

}  // namespace

// Gives 1 only when at least one block was found. Missing marks return before blocks is touched;
// after that point its old content is gone, also when an exception ends the work.
int COvSpiderHelper::ExtractSpecialUrlBlock(IOXSpiderSite* site, CString page, CStringArray& blocks) {
    if (!site)
        return 0;
    try {
        const CString prefix = site->GetExtractHrefBlockPreFix();
        const CString suffix = site->GetExtractHrefBlockSubFix();
        if (prefix.IsEmpty() || suffix.IsEmpty())
            return 0;
        blocks.RemoveAll();
        CString keyword = site->GetExtractHrefBlockKeyword();
        // Stays 0 when the keyword is empty or the site has no named search parameter; otherwise
        // it takes the result of ReplaceParam and goes to the block search with the keyword.
        int replaced = 0;
        if (!keyword.IsEmpty()) {
            COXObject params;
            CArray<ISiteSearchParam*>& searchParams = site->GetSiteSearchParams();
            for (INT_PTR i = 0; i < searchParams.GetSize(); ++i) {
                ISiteSearchParam* param = searchParams[i];
                if (!param)
                    continue;
                const CString name = param->GetParamName();
                if (!name.IsEmpty())
                    params.SetAt(name, param->GetParamValue());
            }
            if (params.GetCount() > 0)
                replaced = COXStringHelper::ReplaceParam(keyword, &params, L"");
        }
        COXExtractValue::ExtractStringBlock(page, prefix, suffix, blocks, keyword, replaced);
        return blocks.GetSize() > 0 ? 1 : 0;
    } catch (...) {
        blocks.RemoveAll();
        return 0;
    }
}

// Turns each block of the page into one entry of urls: cut the address, cut the title, complete
// the address, then look for a missing title. The result is 1 once blocks were found, even if none
// of them held an address; entries added before an exception stay in urls.
int COvSpiderHelper::ExtractSpecialUrlAddr(IOXSpiderSite* site, CString pageUrl, CString page,
                                           COXURLArray& urls) {
    if (!site || !site->GetExtractSpecialURL())
        return 0;
    try {
        const CString urlPrefix = site->GetExtractHrefURLPreFix();
        const CString urlSuffix = site->GetExtractHrefURLSubFix();
        const CString titlePrefix = site->GetExtractHrefTitlePreFix();
        const CString titleSuffix = site->GetExtractHrefTitleSubFix();
        // All six marks must be set. The title marks are required too, although an empty title can
        // still be filled from the page's links further down.
        if (site->GetExtractHrefBlockPreFix().IsEmpty() || site->GetExtractHrefBlockSubFix().IsEmpty() ||
            urlPrefix.IsEmpty() || urlSuffix.IsEmpty() || titlePrefix.IsEmpty() || titleSuffix.IsEmpty())
            return 0;
        CStringArray blocks;
        if (!ExtractSpecialUrlBlock(site, page, blocks))
            return 0;
        const int includeUrlPrefix = site->GetIncludeHrefURLPreFix();
        const int includeUrlSuffix = site->GetIncludeHrefURLSubFix();
        const int includeTitlePrefix = site->GetIncludeHrefTitlePreFix();
        const int includeTitleSuffix = site->GetIncludeHrefTitleSubFix();
        const int method = site->GetURLToAbsoluteMethod();
        const int keepBlock = site->GetKeepHrefBlockToExtract();
        COXURL base(pageUrl, L"");
        // The whole page is parsed only when a block first lacks a title, and its links then serve
        // the remaining blocks as well.
        bool pageParsed = false;
        COXURLArray pageLinks;

        for (INT_PTR b = 0; b < blocks.GetSize(); ++b) {
            const CString& block = blocks[b];
            CString address = COXExtractValue::ExtractValueByPreSubFix(block, urlPrefix, urlSuffix,
                                                                       includeUrlPrefix, includeUrlSuffix);
            if (address.IsEmpty())
                continue;
            // The address as the page's markup writes it: its references read ("&amp;", "&#38;").
            address = CString(COXHtmlEntity::DecodeAttribute(address.view()));
            CString title;
            CStringArray titles;
            COXExtractValue::ExtractStringBlock(block, titlePrefix, titleSuffix, includeTitlePrefix,
                                                includeTitleSuffix, titles);
            // Takes the first cut that still has text after cleaning. If a block yields "<img
            // src=a.png>" and then "News", the first cleans to nothing and the title is "News".
            for (INT_PTR t = 0; t < titles.GetSize() && title.IsEmpty(); ++t)
                title = CleanTitle(titles[t]);

            CString postData;
            CString requestHeaders;
            // Method 0 completes the address against the page's own; any other method builds the
            // address, post data and header lines from the site's models.
            if (method == 0) {
                base.GetAbsoluteURL(address);
            } else {
                COXObject params;
                params.SetAt(L"URLADDR", address);
                params.SetAt(L"URLTITLE", title);
                CArray<IExtractURLParam*>& urlParams = site->GetExtrURLParams();
                for (INT_PTR i = 0; i < urlParams.GetSize(); ++i) {
                    IExtractURLParam* param = urlParams[i];
                    if (!param || param->GetParamName().IsEmpty())
                        continue;
                    // Where a parameter is cut from: 1 the whole page, 2 the cleaned title, 3 the
                    // address as decoded but not yet made absolute, anything else this block.
                    const CString* source = &block;
                    switch (param->GetValueSource()) {
                        case 1:
                            source = &page;
                            break;
                        case 2:
                            source = &title;
                            break;
                        case 3:
                            source = &address;
                            break;
                        default:
                            break;
                    }
                    params.SetAt(param->GetParamName(), CutParamValue(param, *source));
                }
                postData = site->GetURLPostDataModel();
                requestHeaders = site->GetURLReqestHeaderModel();
                CString model = site->GetURLToAbsoluteModle();
                // ReplaceParam changes its first argument in place, so local copies of the models
                // are filled anew for each block.
                COXStringHelper::ReplaceParam(postData, &params, L"");
                COXStringHelper::ReplaceParam(requestHeaders, &params, L"");
                COXStringHelper::ReplaceParam(model, &params, L"");
                COXStringHelper::ReplaceParam(title, &params, L"");
                address = model;
                // A model may be written as markup: "list?a=1&amp;b=2" becomes "list?a=1&b=2".
                // With method 0 the address was already decoded above.
                address.Replace(L"&amp;", L"&");
            }
            // This has to follow the completion of the address, since the page's links are
            // compared with its final form.
            if (title.IsEmpty()) {
                if (!pageParsed) {
                    COXURLParser parser;
                    parser.Parse(page, pageUrl, L"");
                    parser.GetHtmlUrlLink(pageLinks);
                    pageParsed = true;
                }
                for (INT_PTR i = 0; i < pageLinks.GetSize(); ++i) {
                    COXURL* link = pageLinks.GetAt(i);
                    // Several links may share one address, for instance a picture and a text;
                    // those without a title are passed over until one has text.
                    if (link->m_strURL.CompareNoCase(address) == 0 && !link->m_strTitle.IsEmpty()) {
                        title = link->m_strTitle;
                        break;
                    }
                }
            }
            COXURL url(address, title);
            url.m_strPostData = postData;
            url.m_strExtra = requestHeaders;
            url.m_nExtra = 1;
            if (keepBlock)
                url.m_strRecordInfo = block;
            urls.AddURL(url);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// A missing site and a setting of zero or less both give the default, so 0 does not mean "no
// limit".
int COvSpiderHelper::NextPageLimit(IOXSpiderSite* site) {
    const int maximum = site ? site->GetMaxURLNextPageCount() : 0;
    return maximum > 0 ? maximum : kDefaultNextPages;
}

// Reduces the title to its words before comparing: ASCII letters in lower case and everything
// above 0x7F stay, while digits, blanks and ASCII signs drop out. "Next Page >" becomes "nextpage"
// and matches.
bool COvSpiderHelper::IsNextListPageTitle(const CString& title) {
    CString words;
    for (int i = 0; i < title.GetLength(); ++i) {
        const wchar_t c = title[i];
        if ((c >= L'a' && c <= L'z') || c > 0x7F)
            words += c;
        else if (c >= L'A' && c <= L'Z')
            words += static_cast<wchar_t>(c - L'A' + L'a');
    }
    // Signs such as » and › are no words.
    words.Remove(L'\u00BB');
    words.Remove(L'\u203A');
    words.Remove(L'\u00A0');
    // A title of signs alone, such as "»", ends here as no next-page title.
    if (words.IsEmpty())
        return false;
    // Whole words are compared, so "Next article", reduced to "nextarticle", does not match here.
    if (words == L"next" || words == L"nextpage" || words == L"下一頁")
        return true;
    // A single remaining character is too little to go by and is not passed to the parser's own
    // check.
    return words.GetLength() >= 2 && COXHtmlParser::IsContinueNextPageURLTitle(words);
}

// Unlike TitleNumber, this asks the parser first whether the title is a page number at all; 0
// therefore also stands for any other title that merely contains digits.
int COvSpiderHelper::ListPageNumber(const CString& title) {
    if (!COXHtmlParser::IsDigitalNextPageURLTitle(title))
        return 0;
    int value = 0;
    for (wchar_t c : title.view()) {
        if (c >= 0xFF10 && c <= 0xFF19)
            c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
        if (c >= L'0' && c <= L'9')
            value = value * 10 + (c - L'0');
    }
    return value;
}

// Adds the next-page links of one page to urls, which may already hold entries from earlier pages.
// Method 0 leaves the recognition to the parser; otherwise the site's rule is tested on each link.
// On the rule's path 1 means that something new was added, so a page whose matches are all listed
// already gives 0.
int COvSpiderHelper::GetHtmlNextPageURL(IOXSpiderSite* site, CString pageUrl, CString page, CString headers,
                                        int kind, COXURLArray& urls) {
    if (!site || pageUrl.IsEmpty() || page.IsEmpty() || !site->GetSpiderHtmlNextPage())
        return 0;
    try {
        const int method = site->GetExtractPageURLMethod();
        // A custom rule without text could not tell one link from another, so nothing is
        // extracted.
        if (site->GetCustomNextPageRule() && method == 1 && site->GetCheckPageURLRule().IsEmpty())
            return 0;
        if (method == 0) {
            COXURLParser parser;
            // The page's text is moved away here, so this branch has to return: the code below
            // still reads page.
            parser.ParseTaken(std::move(page), pageUrl, headers);  // the tree views it
            return parser.GetHtmlNextPageURL(kind, urls);
        }

        CString text = page;
        const CString rangePrefix = site->GetPageURLRangePreFix();
        const CString rangeSuffix = site->GetPageURLRangeSubFix();
        // When the range applies, both the parameters with source 1 and the links tested below
        // come from the cut text only.
        if (site->GetExtractPageURLByRange() && !rangePrefix.IsEmpty() && !rangeSuffix.IsEmpty())
            text = COXExtractValue::ExtractValueByPreSubFix(page, rangePrefix, rangeSuffix, 1, 1);

        COXObject params;
        CArray<IExtractURLParam*>& listParams = site->GetExtrListParams();
        for (INT_PTR i = 0; i < listParams.GetSize(); ++i) {
            IExtractURLParam* param = listParams[i];
            if (!param || param->GetParamName().IsEmpty())
                continue;
            const int source = param->GetValueSource();
            // Source 1 cuts from the text, 3 from the page's address; other sources put in an
            // empty value, so the name is still known when the rule is filled.
            params.SetAt(param->GetParamName(), source == 1   ? CutParamValue(param, text)
                                                : source == 3 ? CutParamValue(param, pageUrl)
                                                              : CString());
        }

        COXURLParser parser;
        parser.Parse(text, pageUrl, headers);
        COXURLArray links;
        parser.GetHtmlUrlLink(links);
        CString rule = site->GetCheckPageURLRule();
        COXStringHelper::ReplaceParam(rule, &params, L"");

        CStringArray bounds;
        // Read after the placeholders are filled, so a bound may come from a parameter. The rule
        // "page={2,10}" gives low 2 and high 10, and its pattern becomes "page=(\d+)".
        COXRegExpression::ExtractMatchValue(rule, L"\\{(\\d+)[\\s]*,[\\s]*(\\d+)[\\s]*\\}", bounds);
        const bool hasRange = bounds.GetSize() >= 2;
        const int low = hasRange ? COXStringHelper::ParseINT(bounds[0]) : 0;
        const int high = hasRange ? COXStringHelper::ParseINT(bounds[1]) : 0;
        // With a range the rest of the rule works as a regular expression, where "." and "?" have
        // their pattern meaning; without one the rule is compared as plain text.
        CString rangePattern = rule;
        if (hasRange)
            COXRegExpression::ReplaceString(rangePattern, L"\\{\\d+[\\s]*,[\\s]*\\d+[\\s]*\\}", L"(\\d+)");
        const int checkMethod = site->GetCheckPageURLMethod();
        const int byAddress = site->GetCheckPageURLPosition() == 1;

        int added = 0;
        for (INT_PTR i = 0; i < links.GetSize(); ++i) {
            COXURL* link = links.GetAt(i);
            // Addresses already listed are passed over, which keeps nested calls from adding the
            // same page again and lets the recursion come to an end.
            if (urls.IsHasURL(link->m_strURL))
                continue;
            const CString& tested = byAddress ? link->m_strURL : link->m_strTitle;
            bool match = false;
            if (checkMethod != 0) {
                // A nonzero check method compares the whole text. With the rule "{2,10}" the title
                // "7" matches and "11" does not; a text that is not all digits is compared with
                // the rule itself, without case.
                if (hasRange && IsAllDigits(tested)) {
                    const int value = COXStringHelper::ParseINT(tested);
                    match = value >= low && value <= high;
                } else {
                    match = tested.CompareNoCase(rule) == 0;
                }
            } else if (!hasRange) {
                match = tested.Find(rule) >= 0;
            } else {
                CStringArray values;
                COXRegExpression::ExtractMatchValue(tested, rangePattern, values);
                // For "page={2,10}" the address "list?page=7" yields 7 and matches, while
                // "list?page=12" yields 12 and does not. One value in range is enough.
                for (INT_PTR v = 0; v < values.GetSize() && !match; ++v) {
                    if (!IsAllDigits(values[v]))
                        continue;
                    const int value = COXStringHelper::ParseINT(values[v]);
                    match = value >= low && value <= high;
                }
            }
            // The page's link to itself is no next page, even when it fits the rule.
            if (!match || link->m_strURL.CompareNoCase(pageUrl) == 0)
                continue;

            COXURL next(*link);
            if (COXHtmlParser::IsDigitalNextPageURLTitle(next.m_strTitle)) {
                next.m_nLinkKind = 1;
                const int number = TitleNumber(next.m_strTitle);
                // Numbered pages are kept in ascending order ahead of the first entry of kind 0 or
                // 2. With 2, 4, Next in the list, 3 stops at the 4 and goes in before it, 5 stops
                // at Next and goes in before that, and another 4 is dropped as a duplicate. If
                // nothing stops the search, the link goes to the end.
                INT_PTR at = urls.GetSize();
                bool duplicate = false;
                for (INT_PTR j = 0; j < urls.GetSize(); ++j) {
                    COXURL* entry = urls.GetAt(j);
                    if (entry->m_nLinkKind == 0 || entry->m_nLinkKind == 2) {
                        at = j;
                        break;
                    }
                    const int entryNumber = TitleNumber(entry->m_strTitle);
                    if (entryNumber == number) {
                        duplicate = true;
                        break;
                    }
                    if (entryNumber > number) {
                        at = j;
                        break;
                    }
                }
                if (!duplicate && urls.InsertURLAt(next, static_cast<int>(at)))
                    added = 1;
            } else {
                // Kind 2 marks a "next" title. GetHtmlPageNextPage searches such a page for
                // further links in any case, one of kind 1 only when the site says to continue.
                next.m_nLinkKind = COXHtmlParser::IsContinueNextPageURLTitle(next.m_strTitle) ? 2 : 1;
                if (urls.AddURL(next))
                    added = 1;
            }
        }
        return added;
    } catch (...) {
        return 0;
    }
}

// Fetches the pages behind a page's links and follows their links in turn. All nested calls work
// on the same urls, so the order, the fetched marks and the page limit hold for the whole chain.
// It ends when a page brings nothing new, the limit is reached or the run stops.
int COvSpiderHelper::GetHtmlPageNextPage(IOXSpiderSite* site, CString pageUrl, CString page, CString headers,
                                         int kind, COXURLArray& urls) {
    try {
        if (!GetHtmlNextPageURL(site, pageUrl, page, headers, kind, urls) || urls.IsEmpty())
            return 0;
        const int limit = NextPageLimit(site);
        const int goOn = site->GetCheckPageURLContinue();
        // The size is read on every pass because nested calls add entries, and an insertion may
        // shift those already seen; the m_nLastNum check skips them.
        for (INT_PTR position = 0; position < urls.GetSize(); ++position) {
            // A stop still returns 1, so the pages fetched so far are kept.
            if (IsRunStopping())
                break;
            if (FetchedCount(urls) >= limit)
                return 1;
            COXURL* entry = urls.GetAt(position);
            if (entry->m_nLinkKind == 0 || entry->m_nLastNum)
                continue;
            CURLItem item;
            item.m_strURL = entry->m_strURL;
            item.m_strReqHeaders.Format(L"Referer:%s\r\n", pageUrl);
            CString html;
            // In a run, as the run's pages are fetched (its session, a log-on when it ended).
            if (!FetchSitePage(site, item, html))
                continue;
            // The fetch may leave another address in the item. If that is the page this call
            // started from, the call gives up with 0; at the outermost level
            // GetHtmlPageExtractRange then empties the list.
            if (item.m_strURL.CompareNoCase(pageUrl) == 0)
                return 0;
            entry->m_strHtml = CutToContent(site, html, 1);
            // Set before the nested call, so that it counts this page towards the limit and does
            // not fetch it again.
            entry->m_nLastNum = 1;
            if (entry->m_nLinkKind == 1 && !goOn)
                continue;
            if (FetchedCount(urls) >= limit)
                return 1;
            // The full page is passed on, not the cut content, since its page links may lie
            // outside the marks. entry must not be used after this call, which can change the
            // list. A 0 from it is ignored: a page without new links does not end the loop here.
            GetHtmlPageNextPage(site, item.m_strURL, html, headers, entry->m_nLinkKind, urls);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Appends to records without clearing them. Each separator stays at the end of the record it
// closes: "a<HR>b<hr>c" split at "<hr>" gives "a<HR>", "b<hr>" and "c". Without text or separator
// the text is added whole, even when empty.
int COvSpiderHelper::SplitHtmlRecord(CString text, CString separator, CStringArray& records) {
    if (text.IsEmpty() || separator.IsEmpty()) {
        records.Add(text);
        return 1;
    }
    // The search runs on lower-case copies and the cuts are made in the original, so both must
    // keep the same character positions.
    const CString lower = COXStringHelper::MakeLower(text);
    const CString mark = COXStringHelper::MakeLower(separator);
    int position = 0;
    int found = 0;
    while ((found = lower.Find(mark, position)) >= 0) {
        const int end = found + mark.GetLength();
        records.Add(text.Mid(position, end - position));
        position = end;
    }
    // Text that ends with a separator adds no empty last record.
    if (position < text.GetLength())
        records.Add(text.Mid(position));
    return 1;
}

// Collects the records of a page and of its next pages. With a separator the next pages are split
// into records too and the list is emptied; without one the caller gets them in nextPages with
// their text. Only a missing site gives 0: after an exception the records gathered so far stand
// and the result is 1.
int COvSpiderHelper::GetHtmlPageExtractRange(IOXSpiderSite* site, CString page, CURLItem& item,
                                             CString headers, CStringArray& records, COXURLArray* nextPages) {
    if (!site)
        return 0;
    try {
        CString content = CutToContent(site, page, 0);
        // When the cut yields nothing, the whole page is taken as the content.
        if (content.IsEmpty())
            content = page;
        const CString separator = site->GetRecordSeprater();
        if (separator.IsEmpty()) {
            if (!item.m_strExtra.IsEmpty() && site->GetKeepHrefBlockToExtract())
                records.Add(item.m_strExtra + L"\r\n" + content);
            else
                records.Add(content);
        } else {
            SplitHtmlRecord(content, separator, records);
        }
        if (nextPages && site->GetSpiderHtmlNextPage()) {
            // A result of 0 can leave entries in the list that were not fetched, so it is emptied.
            if (!GetHtmlPageNextPage(site, item.m_strURL, page, headers, 0, *nextPages))
                nextPages->RemoveAll();
            if (!separator.IsEmpty()) {
                for (INT_PTR i = 0; i < nextPages->GetSize(); ++i) {
                    const CString& text = nextPages->GetAt(i)->m_strHtml;
                    if (text.IsEmpty())
                        continue;
                    // The stored text still has its marks, so it is cut once more without them; if
                    // that leaves nothing, the stored text is used.
                    CString more = CutToContent(site, text, 0);
                    SplitHtmlRecord(more.IsEmpty() ? text : more, separator, records);
                }
                // Their text is in records by now; leaving the pages listed would hand the same
                // content over twice.
                nextPages->RemoveAll();
            }
        }
        return 1;
    } catch (...) {
        return 1;
    }
}

// Reads the site's settings anew for a single decision. For many links, one COvURLActionRules
// object can answer repeated calls.
int COvSpiderHelper::GetURLSpiderAction(IOXSpiderSite* site, CString url, CString title, int specialMark,
                                        CString pageText) {
    return COvURLActionRules(site).Action(url, title, specialMark, pageText);
}

// Reads the settings once so that the checks need not ask the site each time. An exception sets
// m_failed, after which Action gives 0 and FollowsPage false.
COvURLActionRules::COvURLActionRules(IOXSpiderSite* site) : m_site(site) {
    if (!site)
        return;
    try {
        const CString extensions = site->GetSpiderFileExt();
        // An empty extension list switches the restriction off instead of refusing every address.
        m_onlyFileExt = site->GetSpiderOnlyFileExt() && !extensions.IsEmpty();
        if (m_onlyFileExt) {
            CStringArray entries;
            COXStringHelper::Split(extensions, L";", entries);
            for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
                CString entry = entries[i];
                entry.Trim();
                if (!entry.IsEmpty())
                    m_extensions.push_back(std::move(entry));
            }
        }
        m_onlyExtrURL = site->GetSpiderOnlyExtrURL() != 0;
        m_unmatchAction = site->GetUnmatchURLFilterAction();
        // Points at the site's own array, so the site has to outlive this object.
        m_filters = &site->GetURLFilters();
        m_typeOneWithoutFilters = site->GetSiteType() == 1 && m_filters->GetSize() == 0;
        m_needCheckHtmlPage = site->GetNeedCheckHtmlPage() != 0;
        m_otherSites = site->GetSpiderOtherSite() != 0;
        if (!m_otherSites)
            m_siteUrl = COXURL(site->GetSiteURL(), L"");
    } catch (...) {
        m_failed = true;
    }
}

// An address with no extension, or with one longer than five characters, is let through, as it
// cannot be judged by the list; the others must equal an entry, without case.
bool COvURLActionRules::TakesExtension(const CString& url) const {
    if (!m_onlyFileExt)
        return true;
    const CString extension = COvSpiderHelper::GetFileExtFromURL(url);
    return extension.IsEmpty() || extension.GetLength() > 5 ||
           std::any_of(m_extensions.begin(), m_extensions.end(),
                       [&](const CString& entry) { return entry.CompareNoCase(extension) == 0; });
}

// Applies only the extension and server checks; the site's URL filters play no part here.
bool COvURLActionRules::FollowsPage(const CString& url) const {
    if (!m_site || m_failed || url.IsEmpty())
        return false;
    try {
        return TakesExtension(url) && (m_otherSites || !m_siteUrl.IsOtherServerURL(url));
    } catch (...) {
        return false;
    }
}

// The checks run from the broadest to the filters, and the first that decides ends the call. A
// refused extension, a foreign server and a failure give 0; 2 is the answer when nothing objects.
int COvURLActionRules::Action(const CString& url, const CString& title, int specialMark,
                              const CString& pageText) const {
    if (!m_site || m_failed)
        return 0;
    try {
        if (!TakesExtension(url))
            return 0;
        // Here the mark alone decides for a link with an address, and neither the server check nor
        // the filters are reached.
        if (m_onlyExtrURL && !url.IsEmpty())
            return specialMark ? 2 : m_unmatchAction;
        if (m_typeOneWithoutFilters)
            return 2;
        if (url.IsEmpty() && title.IsEmpty() && !m_needCheckHtmlPage)
            return 2;
        if (!m_otherSites && m_siteUrl.IsOtherServerURL(url))
            return 0;
        // Filters work as a chain: each must pass, and the last one sets the action. If two pass
        // with actions 1 and 3 the result is 3; if the second fails, the unmatched action is
        // returned and the 1 is lost.
        int action = 2;
        const CArray<ISpiderURLFilter*>& filters = *m_filters;
        for (INT_PTR i = 0; i < filters.GetSize(); ++i) {
            ISpiderURLFilter* filter = filters[i];
            if (!filter)
                continue;
            const int position = filter->GetFilterPosition();
            CString tested;
            // With page text given, only filters of position 2 have something to test, and without
            // it only positions 0 and 1. The others keep an empty text, which counts as not
            // matched.
            if (!pageText.IsEmpty()) {
                if (position == 2)
                    tested = pageText;
            } else if (position == 0) {
                tested = url;
            } else if (position == 1) {
                tested = title;
            }
            const bool matched =
                !tested.IsEmpty() && COvSpiderHelper::CheckIsHasFilterKeyword(tested, filter);
            // Operator 0 asks for the keyword and any other value for its absence, so an empty
            // text fails the first and passes the second.
            const bool passes = filter->GetFilterOperater() == 0 ? matched : !matched;
            if (!passes)
                return m_site->GetUnmatchURLFilterAction();
            action = filter->GetFilterAction();
        }
        return action;
    } catch (...) {
        return 0;
    }
}
