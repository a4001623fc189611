// Page text, automatic recognition of record pages and the record filters.
#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextFormaler.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/rules/RecordPageRecognition.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;

namespace {

// Counts just these six ASCII characters. A no-break space or an ideographic space is not among
// them, so both pass for ordinary text wherever a tag name ends or a separator is weighed.
bool IsRegexSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Moves the pieces of text between the cut ranges down in place; cut(from, begin, end) gives the
// next range [begin, end) at or after from, or false when there is none.
template <class NextCut>
void CutRanges(CString& text, NextCut nextCut) {
    // The callback searches a view of this same storage while the pieces move. That works because
    // writing stays behind copied and searching starts at copied, so characters not yet searched
    // are still the original ones.
    wchar_t* chars = text.GetBuffer();
    const int length = text.GetLength();
    int written = 0;
    int copied = 0;
    int begin = 0;
    int end = 0;
    // The callback must return an end beyond from, or the loop would not advance. For "ab<a
    // x>c</a>d" the cut is [2, 12): written becomes 2 and copied 12, the final move puts "d" at
    // index 2, and the length becomes 2 + 13 - 12 = 3, giving "abd".
    while (copied < length && nextCut(copied, begin, end)) {
        if (copied > written)
            wmemmove(chars + written, chars + copied, static_cast<size_t>(begin - copied));
        written += begin - copied;
        copied = end;
    }
    // No cut was made, so the text already stands as it should.
    if (copied == 0)
        return;
    wmemmove(chars + written, chars + copied, static_cast<size_t>(length - copied));
    text.Truncate(written + length - copied);
}

// Removes every link element with its text, as the pattern "<a[\s]+.*?</a>" would (any case,
// across line breaks): from "<a" and a white-space character up to the first "</a>" after them.
void RemoveLinks(CString& text) {
    const std::wstring_view view = text.view();
    CutRanges(text, [&](int from, int& begin, int& end) {
        for (size_t at = view.find(L'<', static_cast<size_t>(from)); at != std::wstring_view::npos;
             at = view.find(L'<', at + 1)) {
            // The white-space test keeps "<abbr>" and "<article>" from passing for links. A bare
            // "<a>" is passed over as well, and its text stays.
            if (at + 2 >= view.size() || AsciiLower(view[at + 1]) != L'a' || !IsRegexSpace(view[at + 2]))
                continue;
            // The search begins behind the white space and takes the nearest close. A link opened
            // inside another therefore ends the range at the inner "</a>", and the outer one is
            // left for RemoveTags.
            const size_t close = FindAsciiLower(view, std::wstring_view(L"</a>"), at + 3);
            if (close == std::wstring_view::npos)
                return false;  // no later link can close either
            begin = static_cast<int>(at);
            end = static_cast<int>(close + 4);
            return true;
        }
        return false;
    });
}

// What a tag leaves between the texts on its two sides: a line break for a block, a blank for a
// table cell, nothing for an inline tag. tag is the text between "<" and ">".
wchar_t TagSeparator(std::wstring_view tag) {
    // Skipping the slash makes "/p" and "p" read alike, so an end tag parts texts just as its
    // start tag does.
    size_t begin = !tag.empty() && tag[0] == L'/' ? 1 : 0;
    size_t end = begin;
    // Names are letters and the digits 1 to 6, which is enough for h1 to h6. Stopping at 11
    // characters keeps the name inside the 12-element buffer below, and the longest listed names,
    // "blockquote" and "figcaption", have 10.
    while (end < tag.size() && end - begin < 11 &&
           ((AsciiLower(tag[end]) >= L'a' && AsciiLower(tag[end]) <= L'z') ||
            (tag[end] >= L'1' && tag[end] <= L'6')))
        ++end;
    // The name must end at white space, a slash or the end of the tag. So "br/" is read as "br",
    // while "my-tag", "h7", "!doctype" and a name longer than 11 letters leave no separator.
    if (end == begin || (end < tag.size() && !IsRegexSpace(tag[end]) && tag[end] != L'/'))
        return 0;
    wchar_t name[12] = {};
    for (size_t i = begin; i < end; ++i)
        name[i - begin] = AsciiLower(tag[i]);
    const std::wstring_view lower(name, end - begin);
    // Blocks by their first letter; td and th are cells.
    static constexpr std::wstring_view kBlocks[26] = {L" address article aside ",
                                                      L" blockquote body br ",
                                                      L" caption center ",
                                                      L" dd div dl dt ",
                                                      L"",
                                                      L" fieldset figcaption figure footer form ",
                                                      L"",
                                                      L" h1 h2 h3 h4 h5 h6 head header hr html ",
                                                      L"",
                                                      L"",
                                                      L"",
                                                      L" legend li ",
                                                      L" main ",
                                                      L" nav ",
                                                      L" ol ",
                                                      L" p pre ",
                                                      L"",
                                                      L"",
                                                      L" section ",
                                                      L" table tbody tfoot thead title tr ",
                                                      L" ul ",
                                                      L"",
                                                      L"",
                                                      L"",
                                                      L"",
                                                      L""};
    if (lower.size() == 2 && lower[0] == L't' && (lower[1] == L'd' || lower[1] == L'h'))
        return L' ';
    // A name may begin with a digit, as in "<1>". It must leave here, because subtracting L'a'
    // from it would index before the table.
    if (lower[0] < L'a')
        return 0;
    const std::wstring_view names = kBlocks[lower[0] - L'a'];
    // A hit counts only as a whole word between blanks: "he" is found inside " head " but refused.
    // Each non-empty list starts and ends with a blank and the name holds none, so the characters
    // on both sides of a hit always exist.
    for (size_t at = names.find(lower); at != std::wstring_view::npos; at = names.find(lower, at + 1))
        if (names[at - 1] == L' ' && names[at + lower.size()] == L' ')
            return L'\n';
    return 0;
}

// Removes every "<...>" (a "<" without a later ">" stays, with the rest of the text). Where block
// or cell tags alone part two texts, one separator stands in their place, so that paragraphs and
// cells do not run together; blanks the page has there are kept as they are and none is added.
void RemoveTags(CString& text) {
    // The view and chars share one storage. Writing never passes the read position, so the tags
    // ahead can still be read through the view.
    const std::wstring_view view = text.view();
    size_t open = view.find(L'<');
    if (open == std::wstring_view::npos)
        return;
    wchar_t* chars = text.GetBuffer();
    size_t written = 0;
    size_t copied = 0;
    while (open != std::wstring_view::npos) {
        size_t close = view.find(L'>', open + 1);
        if (close == std::wstring_view::npos)
            break;
        // Until the first tag is removed, written equals copied and the leading text already lies
        // in its place.
        if (open > copied && written != copied)
            wmemmove(chars + written, chars + copied, open - copied);
        written += open - copied;
        copied = close + 1;
        // The tags that follow at once.
        while (copied < view.size() && view[copied] == L'<') {
            // Adjacent tags are gathered into one run, so "</p><p>" yields a single separator. If
            // a "<" here has no ">", the run ends before it, and the outer loop then finds the
            // same "<" and stops.
            close = view.find(L'>', copied + 1);
            if (close == std::wstring_view::npos)
                break;
            copied = close + 1;
        }
        // Only tags between two texts are read; they took at least three characters, so the
        // separator fits in their place.
        if (written > 0 && copied < view.size() && !IsRegexSpace(chars[written - 1]) &&
            !IsRegexSpace(view[copied])) {
            wchar_t separator = 0;
            // The line break outranks the blank: "</td></tr><tr><td>" first sets a blank, then
            // "/tr" turns it into a line break and the scan stops. With "a</td><td>b" the blank
            // remains, giving "a b". The tags are still intact here, since written is not beyond
            // open.
            for (size_t tag = open; tag < copied && separator != L'\n';) {
                const size_t end = view.find(L'>', tag + 1);
                const wchar_t next = TagSeparator(view.substr(tag + 1, end - tag - 1));
                if (next)
                    separator = next;
                tag = end + 1;
            }
            if (separator)
                chars[written++] = separator;
        }
        open = view.find(L'<', copied);
    }
    if (copied == 0)
        return;
    if (written != copied)
        wmemmove(chars + written, chars + copied, view.size() - copied);
    text.Truncate(static_cast<int>(written + view.size() - copied));
}

// Either sign is enough. An address ending in "txt" makes the page plain text even when the
// headers name another content type.
bool IsPlainTextPage(const CString& url, const CString& headers) {
    if (!headers.IsEmpty()) {
        COXHttpResponse response;
        response.Parse(headers);
        if (response.GetContentType().CompareNoCase(L"text/plain") == 0)
            return true;
    }
    return !url.IsEmpty() && COXAppUtility::GetFileExtFromFilePath(url).CompareNoCase(L"txt") == 0;
}

// The text of this thread's last page, kept so that its storage serves the next page; storage
// far beyond the current page is given back.
thread_local CString t_pageText;
// With a page of 100,000 characters, storage is kept up to a capacity of 2 * 100,000 + 1,048,576 =
// 1,248,576 characters and released above that.
constexpr size_t kKeptCharacters = 1 << 20;

}  // namespace

// The result may refer to the cache, to page itself, to this thread's kept text or to a static
// empty string. Without a cache the next call on the same thread overwrites it, so a caller who
// needs it longer must copy it, as GetHtmlPageText does. Any exception yields the empty string.
const CString& COvSpiderHelper::ReadHtmlPageText(const CString& page, int mode, CString* cache,
                                                 int* cacheMode, const CString& url, const CString& headers) {
    static const CString empty;
    try {
        // A filled cache is used when its mode matches. When no cacheMode is given it serves every
        // mode, so the caller must then keep one cache per mode. An empty text is not taken as
        // cached and is worked out again.
        if (cache && !cache->IsEmpty() && (!cacheMode || *cacheMode == mode))
            return *cache;
        if (IsPlainTextPage(url, headers))
            return page;
        CString& text = t_pageText;
        // The caller may hand back the result of an earlier call as the new page. Releasing or
        // reassigning the storage would then destroy the source, so it is copied first.
        if (&page == &text) {
            CString own(page);
            text.str().swap(own.str());
        } else {
            if (text.str().capacity() > 2 * page.str().size() + kKeptCharacters)
                std::wstring().swap(text.str());  // a past page far larger than this one
            text.str().assign(page.str());
        }
        // These blocks have to go before RemoveTags, which drops only what stands between "<" and
        // ">" and would leave script and style code standing as page text.
        ReplaceStringBlock(text, L"<select", L"</select>", L"");
        ReplaceStringBlock(text, L"<script", L"</script>", L"");
        ReplaceStringBlock(text, L"<!--", L"-->", L"");
        ReplaceStringBlock(text, L"<style", L"</style>", L"");
        // Mode 0 drops the links along with their text. Any other mode leaves them to RemoveTags,
        // which keeps the words. This too must come before the tags are gone, since the links are
        // found by them.
        if (mode == 0)
            RemoveLinks(text);
        // Tags go before character references are decoded. The other way round, a displayed
        // "&lt;b&gt;" would become "<b>" and be removed as a tag.
        RemoveTags(text);
        // Character references read once, as the page shows them ("&amp;lt;" shows "&lt;").
        if (text.view().find(L'&') != std::wstring_view::npos) {
            std::wstring decoded;
            decoded.reserve(text.str().size());
            COXHtmlEntity::AppendDecoded(decoded, text.view());
            text.str().swap(decoded);
        }
        // The mode is recorded only once the text is complete, so an exception in the steps above
        // does not mark an older cache as holding this mode.
        if (cacheMode)
            *cacheMode = mode;
        if (!cache)
            return text;
        cache->str().swap(text.str());  // the cache's old storage serves the next page
        return *cache;
    } catch (...) {
        return empty;
    }
}

CString COvSpiderHelper::GetHtmlPageText(const CString& page, int mode, CString* cache, int* cacheMode,
                                         const CString& url, const CString& headers) {
    return ReadHtmlPageText(page, mode, cache, cacheMode, url, headers);
}

// The numbers 2, 4 and 8 tell the parser memory which field the site's tags belong to: author,
// source and publication date. The result is 1 on every path, including null arguments and an
// exception.
int COvSpiderHelper::InitSpiderParserMemory(IOXSpiderSite* site, SpiderKParser::COXParserMemory* memory) {
    if (!site || !memory)
        return 1;
    try {
        memory->AddFieldTags(2, site->GetTextAuthorTag());
        memory->AddFieldTags(4, site->GetTextSourceTag());
        memory->AddFieldTags(8, site->GetTextPubDateTag());
    } catch (...) {
    }
    return 1;
}

namespace {

// The body formatted for storage; its pictures and links go into the recognised attachments.
CString FormatRecognisedBody(IOXSpiderSite* site, COXExtractContext* context, const CString& body,
                             const CString& base) {
    // The local context merely borrows the formatter, its root element and the caller's attachment
    // list, so it must not outlive this call. The context and its m_pRegAttachments have to be
    // non-null, which DoParseHtmlTextFromHtml checks beforehand.
    SpiderKParser::COXTextFormaler formatter;
    formatter.Parse(body, base, L"");
    COXExtractContext local;
    local.m_pAttachments = context->m_pRegAttachments;
    local.m_pHtmlParser = &formatter;
    local.m_pRootElement = formatter.Root();
    COvSpiderHelper::DoExtractFieldHtmlAtt(site, &local, context->m_pRegAttachments, 1, 1);
    return formatter.GetFormatedText(L"");
}

// An empty value leaves whatever the key held before, so a failed field does not wipe an earlier
// one.
void WriteIfNotEmpty(COXObject* values, const wchar_t* key, const CString& value) {
    if (!value.IsEmpty())
        values->SetAt(key, value);
}

}  // namespace

// Returns 1 only when an article with both a title and a body was found. The page, the headers and
// the next pages are optional pointers, the others are required, and a missing or empty page ends
// in 0.
int COvSpiderHelper::DoParseHtmlTextFromHtml(IOXSpiderSite* site, COXExtractContext* context, int flag) {
    if (!site || !context || !context->m_pURLItem || !context->m_pRegAttachments || !context->m_pRegValues ||
        !context->m_pParserMemory)
        return 0;
    try {
        static const CString none;
        const CString& html = context->m_pHtml ? *context->m_pHtml : none;
        const CString headers = context->m_pResponseHeaders ? *context->m_pResponseHeaders : CString();
        if (html.IsEmpty())
            return 0;
        CURLItem* item = context->m_pURLItem;
        std::unique_ptr<SpiderKParser::COXTextParser> parser(SpiderKParser::CreateTextParser());
        if (!parser)
            return 0;
        parser->SetParserMemory(context->m_pParserMemory, flag);
        // The page stays the caller's: the parser keeps a copy of its own (made here as it always
        // was), which its tree views instead of copying its texts.
        int found = parser->ParseArticle(CString(html), item->m_strTitle, item->m_strURL, headers);
        // A link text unlike every title of the page ("Read the full story", a list's own
        // wording): the page's TITLE serves as the hint instead.
        if (!found && item->m_strTitle.GetLength() > 3)
            found = parser->ParseArticle(CString(html), CString(), item->m_strURL, headers);
        // Taken as a copy because the same parser reads the next pages below, while the title,
        // keywords and description of the first page are still needed afterwards.
        const SpiderKParser::_tagTextBlock first = parser->GetTextBlock();
        CString author = first.strAuthor;
        CString source = first.strSource;
        CString pubDate = first.strPubDate;
        if (!found || first.strTitle.IsEmpty() || first.strBodyHtml.IsEmpty()) {
            // No article, but the page's date still serves the record's date field.
            WriteIfNotEmpty(context->m_pRegValues, L"TEXTPUBDATE", pubDate);
            return 0;
        }
        // The base named by the page comes first, then the address of the item. It is also used
        // for the next pages, whose own address counts only when both of these are empty.
        CString base = parser->GetBaseURL();
        if (base.IsEmpty())
            base = item->m_strURL;
        CString body = FormatRecognisedBody(site, context, first.strBodyHtml, base);

        if (COXURLArray* pages = context->m_pNextPages) {
            const CString separator = site->GetNextPageCharacter();
            // A site that ignores the page number serves a page again: a body joined once.
            std::vector<CString> joined{body};
            for (INT_PTR i = 0; i < pages->GetSize(); ++i) {
                COXURL* page = pages->GetAt(i);
                if (!page || page->m_strHtml.IsEmpty())
                    continue;
                // The first page's title is the hint for every following page. The return value is
                // not looked at; what the text block holds decides what is taken over.
                parser->ParseArticle(page->m_strHtml, first.strTitle, page->m_strURL, headers);
                const SpiderKParser::_tagTextBlock& more = parser->GetTextBlock();
                // Author, source and date come from the earliest page that has them; later pages
                // fill gaps but replace nothing.
                if (author.IsEmpty())
                    author = more.strAuthor;
                if (source.IsEmpty())
                    source = more.strSource;
                if (pubDate.IsEmpty())
                    pubDate = more.strPubDate;
                const CString pageBody = FormatRecognisedBody(site, context, more.strBodyHtml,
                                                              base.IsEmpty() ? page->m_strURL : base);
                if (!pageBody.IsEmpty()) {
                    // Formatted bodies are compared whole, so pages that differ in a single
                    // character are both joined.
                    if (std::find(joined.begin(), joined.end(), pageBody) != joined.end())
                        continue;
                    joined.push_back(pageBody);
                }
                body += separator;
                body += pageBody;
            }
        }

        // Values are written only after all pages are joined, so an exception while parsing or
        // joining leaves the record's values untouched.
        COXObject* values = context->m_pRegValues;
        WriteIfNotEmpty(values, L"TEXTTITLE", first.strTitle);
        WriteIfNotEmpty(values, L"TEXTAUTHOR", author);
        WriteIfNotEmpty(values, L"TEXTSOURCE", source);
        WriteIfNotEmpty(values, L"TEXTPUBDATE", pubDate);
        WriteIfNotEmpty(values, L"TEXTCONTENT", body);
        WriteIfNotEmpty(values, L"TEXTKEYWORDS", first.strKeywords);
        // The page's description is text; the abstract holds markup (a feed's is).
        WriteIfNotEmpty(values, L"TEXTABSTRACT", COXMarkup::EscapeText(first.strDescription.GetString()));
        return 1;
    } catch (...) {
        return 0;
    }
}

// These two keys hold markup, as the writers above ensure by escaping plain text before storing it
// there. The other recognised values are plain text. Upper and lower case in the key do not
// matter.
bool COvSpiderHelper::IsRecognisedMarkup(const CString& key) {
    return key.CompareNoCase(L"TEXTCONTENT") == 0 || key.CompareNoCase(L"TEXTABSTRACT") == 0;
}

namespace SpiderRecognition {

// The link's title is preferred, but a bare number, such as a page link "2", or a noise string
// says nothing about the article, so the page's own title element is used instead.
CString RecognitionTitle(const CString& linkTitle, const CString& page) {
    if (!linkTitle.IsEmpty() && !COXStringHelper::IsNumberString(linkTitle) &&
        !COvSpiderHelper::IsNoiseString(linkTitle))
        return linkTitle;
    // The prefix stops short of ">" so that a title tag with attributes is found too. Tags left in
    // the extracted value are stripped next.
    CString title = COXExtractValue::ExtractValueByPreSubFix(page, L"<title", L"</title>", 1, 1);
    COXRegExpression::ReplaceString(title, L"<[^>]*>", L"");
    title.Trim();
    return title;
}

CString PageBaseURL(const CString& page) {
    // The pattern wants a quoted href with nothing but white space after "base". From "base
    // href='/news/'" the group takes "/news/"; a base tag with another attribute in between does
    // not match.
    return COXRegExpression::GetFirstMatchValue(page, L"base[\\s]*href=[\\\"\\']+(.*?)[\\\"\\']+");
}

bool HoldsArticle(const COXObject& recognised) {
    const CString body = recognised.GetValue(L"TEXTCONTENT");
    if (body.IsEmpty())
        return false;
    // The search works on a lowered copy so that "<IMG" counts too. One picture is enough, however
    // short the text.
    CString lower = body;
    lower.MakeLower();
    if (lower.Find(L"<img") >= 0)
        return true;
    int characters = 0;
    bool inTag = false;
    // Counts visible characters outside tags and stops as soon as the minimum is reached, so a
    // long body is not read to its end. Character references count by their letters: "&amp;" adds
    // five.
    for (int i = 0; i < body.GetLength() && characters < kMinArticleChars; ++i) {
        const wchar_t c = body[i];
        if (c == L'<')
            inTag = true;
        else if (c == L'>')
            inTag = false;
        else if (!inTag && c > L' ' && c != 0x3000 && c != 0xA0)
            ++characters;
    }
    return characters >= kMinArticleChars;
}

bool OnlyRecognisedFields(IOXSpiderSite* site) {
    if (!site)
        return false;
    CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
    // Remembers whether a usable field was seen. Without it, a site with no fields or only null
    // entries would pass as having recognised fields only.
    bool any = false;
    for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
        if (!fields[f])
            continue;
        if (fields[f]->GetExtractFieldMethod() != 1)
            return false;
        any = true;
    }
    return any;
}

}  // namespace SpiderRecognition

// Recognition comes first. Only when it fails, and the setting allows it, does the page itself
// serve as the body, in the form chosen by m_nRegFailUseWhat. The result is 1 when either way
// filled the values.
int COvSpiderHelper::DoAutoRegWebPageHtml(IOXSpiderSite* site, COXExtractContext* context, int flag) {
    if (DoParseHtmlTextFromHtml(site, context, flag))
        return 1;
    if (m_bRegFailUseHtml.load() == 0)
        return 0;
    // These checks are repeated because the recognition also returns 0 for null arguments, so
    // nothing is known about the context at this point.
    if (!context || !context->m_pURLItem || !context->m_pHtml || !context->m_pRegValues)
        return 0;
    try {
        const CString headers = context->m_pResponseHeaders ? *context->m_pResponseHeaders : CString();
        CString body;
        switch (m_nRegFailUseWhat.load()) {
            // Setting 9 stores the page's markup unescaped, which suits TEXTCONTENT as a markup
            // field.
            case 9:
                body = *context->m_pHtml;
                break;
            // Setting 10 asks for the text with mode 1, which keeps the words of links; 11 uses
            // mode 0, which drops them. Both go through the context's page text cache.
            case 10:
            case 11:
                // The page's text, written as markup as the body is.
                body = COXMarkup::EscapeText(GetHtmlPageText(*context->m_pHtml,
                                                             m_nRegFailUseWhat.load() == 10 ? 1 : 0,
                                                             context->m_pPageText, context->m_pPageTextMode,
                                                             context->m_pURLItem->m_strURL, headers)
                                                 .GetString());
                break;
            default:
                return 0;
        }
        if (body.IsEmpty())
            return 0;
        COXObject* values = context->m_pRegValues;
        // Unlike the recognised case, every key is set here, empty ones included, so leftovers
        // from an earlier attempt cannot mix with the fallback body.
        values->SetAt(L"TEXTTITLE", context->m_pURLItem->m_strTitle);
        values->SetAt(L"TEXTAUTHOR", L"");
        values->SetAt(L"TEXTSOURCE", L"");
        // The recogniser's date of the page stays.
        values->SetAt(L"TEXTPUBDATE", values->GetValue(L"TEXTPUBDATE"));
        values->SetAt(L"TEXTCONTENT", body);
        values->SetAt(L"TEXTKEYWORDS", L"");
        values->SetAt(L"TEXTABSTRACT", L"");
        return 1;
    } catch (...) {
        return 0;
    }
}

namespace {

// The keyword is passed as the pattern of a regular expression, so characters such as "." and "*"
// have their special meaning in it.
bool IsKeywordFound(const CString& value, const CString& keyword) {
    CStringArray matches;
    return COXRegExpression::ExtractMatchExpress(value, keyword, matches) != 0;
}

// 1 include case, 2 exclude case, 0 when the filter does not apply.
int FilterApplies(ISpiderFieldFilter* filter, const CString& value, int operation) {
    CStringArrayArray& groups = filter->GetKeywordGroups();
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        const CStringArray* group = groups[g];
        if (!group || group->GetSize() == 0)
            continue;
        bool all = true;
        for (INT_PTR k = 0; k < group->GetSize(); ++k) {
            const CString& keyword = group->GetAt(k);
            if (keyword.IsEmpty())
                continue;
            if (!IsKeywordFound(value, keyword)) {
                if (operation == 1)
                    return 2;
                all = false;
                break;
            }
        }
        if (all && operation == 0)
            return 1;
    }
    CStringArray& keywords = filter->GetKeywordList();
    for (INT_PTR k = 0; k < keywords.GetSize(); ++k) {
        const CString& keyword = keywords[k];
        if (keyword.IsEmpty())
            continue;
        const bool found = IsKeywordFound(value, keyword);
        if (found && operation == 0)
            return 1;
        if (!found && operation == 1)
            return 2;
    }
    return 0;
}

}  // namespace

// Returns 1 when the record is to be dropped, with the reason in message, and 0 when it is kept.
// Filters are read in order and the first that applies decides, so their order matters. An
// exception keeps the record.
int COvSpiderHelper::IsRecordFilterByField(IOXSpiderSite* site, COXObject* record, CString& message) {
    if (!site || !record)
        return 0;
    try {
        CArray<ISpiderFieldFilter*>& filters = site->GetRecdFieldFilters();
        // With no filters the record is kept before the site's action for unmatched records is
        // even asked for.
        if (filters.GetSize() == 0)
            return 0;
        static const wchar_t* const kSection = L"SPIDERCLIENT_SPIDEHTTPCLIENT";
        for (INT_PTR i = 0; i < filters.GetSize(); ++i) {
            ISpiderFieldFilter* filter = filters[i];
            if (!filter)
                continue;
            const CString name = filter->GetFieldName();
            const CString expression = filter->GetFilterKeywords();
            CString value;
            // A filter says nothing about a record whose field is missing or empty. Even an
            // exclude filter is skipped then, and does not count the keyword as absent.
            if (name.IsEmpty() || expression.IsEmpty() || !record->Lookup(name, value) || value.IsEmpty())
                continue;
            const int applied = FilterApplies(filter, value, filter->GetFilterOperater());
            if (applied == 0)
                continue;
            // Save action 0 means that a matching record is kept, and later filters can no longer
            // drop it.
            if (filter->GetSaveAction() == 0)
                return 0;
            const CString format = applied == 1 ? LookupLanguageText(L"ID_SPIDEHTTPCLIENT_FILTERINCLUDE",
                                                                     L"%s包含%s,已被过滤", kSection)
                                                : LookupLanguageText(L"ID_SPIDEHTTPCLIENT_FILTEREXCLUDE",
                                                                     L"%s不包含%s,已被过滤", kSection);
            // A translated text must hold exactly two "%s", the field name first and the filter's
            // expression second, because the arguments are passed in that order.
            message.Format(format, name, expression);
            return 1;
        }
        // Reached only when no filter applied. A non-zero action then drops the record, which
        // turns the filters into a list of what may be saved.
        if (site->GetUnmatchRecdFilterAction() != 0) {
            message = LookupLanguageText(L"ID_SPIDEHTTPCLIENT_UNMATCHSAVE", L"记录不符合保存条件", kSection);
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}
