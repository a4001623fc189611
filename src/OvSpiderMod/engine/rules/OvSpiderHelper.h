// COvSpiderHelper: the rule helpers of the spider module, static operations that turn a site rule
// into requests, addresses and values. This file holds the basics: site defaults, site encodings
// and text conversions, URL resolution and the request hash, parameter encodings, character
// references, noise and keyword tests, attachment tests, parameter lists and table-field lookups.
// Later groups of operations live in their own source files.
//
// Thread safety: every operation works on its arguments only and may run on any thread; the two
// recognition options are atomics that recognition threads read without a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class COXRecordSet;
class COXURLArray;
class CHttpClient;
class CURLItem;
class IOXSpiderSite;
class IResObject;
class ISpiderSiteField;
class ISpiderURLFilter;
class ISysTableField;

namespace SpiderKParser {
class COXParserMemory;
}  // namespace SpiderKParser

namespace SpiderObjects {
class COXBBSTempl;
class COXExtractContext;
class COXSpiderURLLog;
class CSysAttachmentArray;
}  // namespace SpiderObjects

class COvSpiderHelper {
public:
    COvSpiderHelper() = default;
    ~COvSpiderHelper() = default;

    // Options of automatic recognition when it fails (set by EnableAutoRegFaileUseHtml).
    static std::atomic<int> m_bRegFailUseHtml;
    static std::atomic<int> m_nRegFailUseWhat;

    // Sets the eighteen defaults of a new site rule from the user parameters; 1, 0 for null.
    static int InitSpiderSiteDefault(IOXSpiderSite* site);
    static void EnableAutoRegFaileUseHtml(int useHtml, int useWhat);
    // A new 16 x 16 icon of the module's small pictures (embedded PNGs, decoded by the installed
    // IAppUtilityUi): 0-34 the cells of bitmap 14001, 35-44 the icons 3000, 5001, 3001, 3002,
    // 5003, 5002, 5004, 5005, 5006, 5007. Null outside 0-44 and without a screen. The caller
    // releases it with COXAppUtility::DestroyIcon.
    static HICON GetCommonSmallImage(int index);

    // Site encoding code of a character set name: 0 GB2312 (and empty or unknown names),
    // 1 UTF-8, 2 GBK, 3 BIG5, 4 ISO-8859-1; blanks around and letter case do not count.
    static int GetWebSiteEncode(const wchar_t* charset);
    // Unless third is non-empty: code 2 maps traditional to simplified characters, code 3 reads
    // Big5 text misread as ANSI; other codes leave the text. 1.
    static int HtmlToCString(int code, CString& text, const wchar_t* third);
    // The charset a page of a site with encoding code is read in when it names none and is not
    // UTF-8 (CHttpClient::SetUndeclaredCharset): empty for 0, the default (guessed from the
    // bytes), "UTF-8" for 1, the ANSI code page for 2 and 3 (HtmlToCString converts that text),
    // "ISO-8859-1" for 4.
    static CString UndeclaredCharset(int code);
    // The charset a site with encoding code is sent post data in (CHttpClient::SetPostCharset):
    // "UTF-8" for 1, "Big5" for 3, "ISO-8859-1" for 4, empty (the ANSI code page, which holds
    // GB2312 and GBK) for the others.
    static CString PostCharset(int code);
    // The charset an address's query of a site with encoding code goes out in before a page of
    // its origin says otherwise (CHttpClient::SetQueryCharset): the post charset, else the ANSI
    // code page (GB2312, the encoding a site left as it was names).
    static CString QueryCharset(int code);
    // Sets that charset of the site's encoding, its post and query charsets on client, AnswerSiteServerLogon,
    // and, when the site uses its proxies, a proxy chooser that takes them in turn (passing over one that
    // cannot be reached, LogProxyPassedOver) as they are now; nothing without a site.
    static void ReadPagesAsSite(CHttpClient& client, IOXSpiderSite* site);
    // The warning that the item's proxy could not be reached (error), saying whether another
    // proxy is taken.
    static void LogProxyPassedOver(const CURLItem& item, const CString& error, bool other);
    // The site's log-on user and password (NeedLogin) answer a 401 of its start address's
    // origin on client (CHttpClient::SetServerLogon), and no other: the log-ons client kept for
    // earlier sites are removed.
    static void AnswerSiteServerLogon(CHttpClient& client, IOXSpiderSite* site);
    // Adds to headers (lines ended by CR LF) each line of lines whose header name (without case)
    // headers does not hold yet, so the request's own lines (its Referer, a page's own header)
    // win; lines without a name are left out.
    static void AddSiteHeaderLines(CString& headers, const CString& lines);
    // The site's header lines that go with every request of it (RequestHeader when UseReqHeader,
    // its time placeholders filled as the start request's are), each ended by CR LF; empty for
    // none.
    static CString SiteHeaderLines(IOXSpiderSite* site);
    // A further page a page of the site needs (a next page, a field's second request), with the
    // site's header lines: in a run of the site as the crawler fetches its pages
    // (ISpiderClient::FetchRunSitePage), else by a client of its own that reads as the site.
    // 1 fetched (item's address the final one), 0 failed; headers, when not null, receives the
    // response headers, charset the charset the page was read in (empty in a run). The pages of
    // the wizard and the rule dialogs are fetched through it too.
    static int FetchSitePage(IOXSpiderSite* site, CURLItem& item, CString& page, CString* headers = nullptr,
                             CString* charset = nullptr);
    // A parameter value in encoding mode 1 (%u escapes), 3 (UTF-8 URL), 4 (ANSI URL), 5 (HTML
    // references) or 6 (double-escaped UTF-8); other modes give the text unchanged.
    static CString EncodeString(const wchar_t* text, int mode);
    // The link made absolute against the base address.
    static CString GetAbsoluteURL(const wchar_t* link, const wchar_t* base);
    // The text after the last '.' of the address's path and query when no '/' follows it and it
    // is not the first character; else empty. Letter case kept.
    static CString GetFileExtFromURL(const wchar_t* url);
    // The de-duplication key of a request: 40 upper-case hex digits of SHA-1 over the ANSI
    // (GB18030) bytes of the address, lower-cased by ASCII, without "http://" and "https://",
    // trailing '/' and surrounding blanks, followed by the lower-cased post data.
    static CString MakeURLHash(const CURLItem& item);
    // The text a record's key is the hash of: a run of line breaks read as its first one, and no
    // blank before closing punctuation, as the page's text was written before it kept both
    // ("a\r\n\r\nb" and "a , b" give "a\r\nb" and "a, b"), so that entries gathered before are
    // known again.
    static CString RecordKeyText(const CString& text);
    // The address the page states as its own (its <link rel="canonical">), made absolute; empty
    // when it states none, or one of another host or the site's front page, which every page of
    // a template may state.
    static CString PageCanonicalURL(const CString& page, const CString& pageURL);
    // The same key of an address and post data as its 20 bytes; false when the key is the empty
    // text (nothing left to hash).
    static bool MakeURLHashBytes(const CString& url, const CString& postData,
                                 std::array<std::uint8_t, 20>& hash);
    // Appends the pieces of an address split after each run of '/' or '\' (the first separator
    // kept): "http://a.com/b" gives "http:/", "a.com/", "b".
    static void SplitURLToPath(const wchar_t* url, CStringArray& pieces);
    // Character references decoded in one pass ("&amp;lt;" gives "<"), each name and number as
    // the parsers read it (COXParser::GetLiteralString); unknown ones copied.
    static CString ReplaceHtmlEntity(const wchar_t* text);
    // 1 (noise) unless two CJK characters or five letters stand in a row; empty text is noise.
    static int IsNoiseString(const wchar_t* text);
    // 1 when the ASCII-lower-cased text holds any single keyword of the filter or every word of
    // one of its groups; 0 for a null filter or empty text.
    static int CheckIsHasFilterKeyword(const wchar_t* text, ISpiderURLFilter* filter);
    // Whether an attachment address is gathered, by the site's ExtractAttFileMethod (1: an entry
    // of the extension list occurs in the address; 0: the address's extension, or its path's
    // without the query, occurs in ExtractAttFileParam; else 0).
    static int IsRecordAttNeedGather(IOXSpiderSite* site, const wchar_t* url);
    // Whether a picture's address (an img's src) is gathered: as IsRecordAttNeedGather, and a
    // picture whose address names no file type (a script page's, none, or one no file type is
    // known by: "/image?id=3", "/pic.img?h=200") where the site's list names a picture type; the
    // download's content type then names it.
    static int IsRecordPictureNeedGather(IOXSpiderSite* site, const wchar_t* url);
    // 1 when the extension names no file type: empty, a script page's, or none of the known
    // picture, page, document, archive and media types ("img" of "/pic.img").
    static int IsUntypedExt(const wchar_t* extension);
    // The extension of the address's path, its query and fragment left out: "jpg" of
    // "http://a/photo.jpg?w=800".
    static CString GetPathFileExt(const wchar_t* url);
    // 1 for the extensions of pages a server script makes (php, asp, aspx, jsp ...), any case.
    static int IsScriptPageExt(const wchar_t* extension);
    // 1 for jpg, jpeg, bmp, png, gif and webp in any case.
    static int IsPictureFile(const wchar_t* extension);
    // Sets name = value (both trimmed) for each ';' piece holding '='; 1 when the text held a
    // piece, 0 otherwise or for a null bag.
    static int InitParamsToProps(const wchar_t* text, COXObject* bag);
    // The parameters of a site script call: the item's site parameters (as InitParamsToProps),
    // then SITEID, SITECODE, SHEETID, RESATPOS, ITEMID, POSTDATA and REQUESTX of the site.
    static void FillSiteScriptParams(IOXSpiderSite* site, const wchar_t* siteParam, COXObject& params);
    // Sets each ';' token's name = value untrimmed, "&comma$" and "&equa$" in values read as ';'
    // and '='; 1, 0 for empty text or a null bag.
    static int ParseURLParamToProp(const wchar_t* text, COXObject* bag);
    // The table field of the resource template by name (without case) or id; null when there is
    // none. Owned by the template.
    static ISysTableField* GetTableField(IResObject* resource, const wchar_t* name);
    static ISysTableField* GetTableField(IResObject* resource, int id);

    // ---- Links, next pages and link actions (OvSpiderHelperLinks.cpp). Fetches run on the
    // calling thread.

    // Clears blocks and fills it with the special-link blocks of the page (both marks kept), only
    // those holding the block keyword (filled from the search parameters, then every word of
    // it); 1 when a block was found. 0 without the rule's marks (blocks left as they were).
    static int ExtractSpecialUrlBlock(IOXSpiderSite* site, CString page, CStringArray& blocks);
    // Appends the special links of the page (mark 1); 1 when the rule applied and found blocks.
    static int ExtractSpecialUrlAddr(IOXSpiderSite* site, CString pageUrl, CString page, COXURLArray& urls);
    // Next pages followed when the site sets no MaxURLNextPageCount.
    static constexpr int kDefaultNextPages = 10;
    // The site's MaxURLNextPageCount, else kDefaultNextPages: the next pages of an article joined
    // and the next pages of a list followed.
    static int NextPageLimit(IOXSpiderSite* site);
    // True for the text of a link to a list's next page: a next-page word (下一页, 下页, 下一頁) or
    // the English "next" / "next page" (case, blanks and signs such as » aside).
    static bool IsNextListPageTitle(const CString& title);
    // The page number of a link text that is one (COXHtmlParser::IsDigitalNextPageURLTitle: 2 to
    // 19, blanks and brackets aside, full-width digits read); 0 for any other text.
    static int ListPageNumber(const CString& title);
    // Appends the page's next pages by the site's next-page rule; 1 when any was added.
    static int GetHtmlNextPageURL(IOXSpiderSite* site, CString pageUrl, CString page, CString headers,
                                  int kind, COXURLArray& urls);
    // GetHtmlNextPageURL, then fetches the listed next pages (up to NextPageLimit, fetched
    // entries counted) and theirs; 1, or 0 when none was found or a next page leads
    // back to the page.
    static int GetHtmlPageNextPage(IOXSpiderSite* site, CString pageUrl, CString page, CString headers,
                                   int kind, COXURLArray& urls);
    // Appends the pieces of text, each ending with its separator (found without ASCII case);
    // the whole text for an empty text or separator. 1.
    static int SplitHtmlRecord(CString text, CString separator, CStringArray& records);
    // Appends the records of a content page (and, with a separator, of its next pages); 1, 0 for
    // a null site.
    static int GetHtmlPageExtractRange(IOXSpiderSite* site, CString page, CURLItem& item, CString headers,
                                       CStringArray& records, COXURLArray* nextPages);
    // The spider action of a link: 0 skip, 1 follow, 2 follow and extract.
    static int GetURLSpiderAction(IOXSpiderSite* site, CString url, CString title, int specialMark,
                                  CString pageText);

    // ---- Dates (OvSpiderHelperDates.cpp). Dates are read in the process's local time; "now" is
    // Clock::CurrentTime(), read once per call.

    // Normalises numerals, full-width digits, date and time forms in place and removes banner
    // dates; 1, 0 when an error ended the rewrite.
    static int PrepareDateTimeParse(CString& text);
    // The label with "[\s]*" before every CJK, kana or hangul character but the first one.
    static CString FormatFieldTag(CString label);
    // True when label starts with a character that has no other case (a CJK ideograph, kana or a
    // hangul syllable) and text holds none of it: a pattern that starts with the label, case
    // ignored or not, matches nothing in text, so it need not be searched.
    static bool LacksLabelStart(const CString& text, const CString& label);
    // Appends the dates of the first pattern that yields any (mode 0: the first date only); 1
    // when a date was accepted.
    static int ExtractDateTimeValues(const CString& text, CStringArray& dates, int mode);
    // The same after the labels (";" list); 1 when a date was accepted.
    static int ExtractPubdateTimeByTag(const CString& text, CStringArray& dates, const CString& labels,
                                       int mode);
    // Every date of the text, those after the labels preferred; 1 when a date was accepted. The
    // text is normalised in a buffer of the calling thread.
    static int GetStringAllDateTime(const CString& text, CStringArray& dates, const CString& labels);
    // Every date of the page's text without link texts.
    static int GetHtmlPageAllDate(const CString& page, const CString& url, const CString& headers,
                                  CStringArray& dates, CString* cache, int* cacheMode);
    // The first, the oldest and the newest date of the page; found (when given) caches the page's
    // dates.
    static CString GetHtmlPageFirstDate(const CString& page, const CString& url, const CString& headers,
                                        CString* cache, int* cacheMode, CStringArray* found);
    static CString GetHtmlPageFurthestDate(const CString& page, const CString& url, const CString& headers,
                                           CString* cache, int* cacheMode, CStringArray* found);
    static CString GetHtmlPageMostRecentDate(const CString& page, const CString& url, const CString& headers,
                                             CString* cache, int* cacheMode, CStringArray* found);
    // True when the field's DefaultValue is a date code: a date-time field, or one taking the
    // recognised publish date (a news sheet keeps its dates as text).
    static bool TakesDateDefault(ISpiderSiteField* field);
    // The default of such a field by its DefaultValue code; empty for other fields.
    static CString GetDateTimeFieldDefault(ISpiderSiteField* field,
                                           SpiderObjects::COXExtractContext* context);
    // 1 when the site's update period has passed since LastSpiderTime (or that is empty or
    // unreadable).
    static int IsSiteNeedCheckUpdate(IOXSpiderSite* site);
    // The same as of the time now (seconds since the epoch).
    static int IsSiteNeedCheckUpdate(IOXSpiderSite* site, long long now);
    // When the site's update period has passed (seconds since the epoch, as of now for a date
    // without a year): LastSpiderTime and the period; 0 when it is due whenever asked (no or an
    // unreadable time), -1 when never (an unknown unit).
    static long long GetSiteNextCheckTime(IOXSpiderSite* site, long long now);
    // Seconds since the epoch as the local "%Y-%m-%d %H:%M:%S".
    static CString FormatLocalDateTime(long long seconds);
    // Reads "Y-M-D[ H:M[:S]]" or "M-D[ H:M[:S]]" (current year); two-digit years as 20yy up to the
    // current year, 19yy for 90-99. Seconds since the epoch through *time; 0 for no date.
    static int ParseDateTimeText(const CString& text, long long* time, long long now);
    // A date in the one form dates are stored in, as the recogniser writes them: "%Y-%m-%d
    // %H:%M:%S", or "%Y-%m-%d" when no time of day is written ("2026-3-1" -> "2026-03-01", "2026/3/1
    // 8:05" -> "2026-03-01 08:05:00", "2026年3月1日" -> "2026-03-01"); any other text unchanged.
    static CString StoredDateText(const CString& value);

    // ---- Faults of rules in the user's language (OvSpiderHelperFaults.cpp).

    // Empty when the regular expression compiles; else what is wrong with it and where.
    static CString PatternFaultText(const CString& pattern);
    // A Lua error message ("[string ...]:3: attempt to call global 'f' (a nil value)") as the line
    // and the reason in the user's words; a message it does not know keeps Lua's words.
    static CString ScriptFaultText(const CString& message);
    // A failed run of one of the site's scripts (function its entry) for the URL log: the site,
    // the script and ScriptFaultText of Lua's message; an error the script answered itself stays.
    static CString SiteScriptFaultText(const CString& siteName, const wchar_t* function,
                                       const CString& message);
    // The fault of the last field script that failed on this thread (in the user's words), taken:
    // empty when none failed since the last call.
    static CString TakeFieldScriptFault();
    // The fields whose value no column of theirs could hold (said then as such) on this thread
    // since the last call, taken.
    static std::vector<CString> TakeLeftOutFields();
    // True when the user gave the field a rule: marks, a pattern, a recognised value, a value
    // code or a script. The wizard's untouched fields have none.
    static bool HasFieldRule(ISpiderSiteField* field);
    // True when the site's fields take a feed item's own values and nothing of its page (value
    // codes only, no script, no second request): its items are records without their pages.
    static bool TakesFeedItemsOnly(IOXSpiderSite* site);
    // The site parameter of a feed item's page from the item's record information (its date,
    // description, author, source and content): under PAM_FEED_ keys, which name no column, so
    // that the record's own fields keep their values; the date as local time.
    static CString FeedItemParam(const CString& recordInfo);

    // ---- Page text, recognition and record filters (OvSpiderHelperPageText.cpp).

    // The page's text in mode 1, or without link texts in mode 0: tags cut, the blanks and line
    // breaks of the markup kept, character references read once; the markup unchanged for
    // text/plain headers or a .txt address. A non-empty cache of the same mode (or without a mode)
    // answers; a computed text fills cache and mode.
    static CString GetHtmlPageText(const CString& page, int mode, CString* cache, int* cacheMode,
                                   const CString& url, const CString& headers);
    // The same text without a copy: the cache when one is given, the page itself when it is plain
    // text, else a buffer of the calling thread that its next call overwrites (its storage serves
    // the pages of that thread in turn).
    static const CString& ReadHtmlPageText(const CString& page, int mode, CString* cache, int* cacheMode,
                                           const CString& url, const CString& headers);
    // Gives the site's author, source and date labels to the memory (kinds 2, 4, 8); 1.
    static int InitSpiderParserMemory(IOXSpiderSite* site, SpiderKParser::COXParserMemory* memory);
    // Recognises the article of the context's page and its next pages into the recognised values
    // and attachments; 1 when written.
    static int DoParseHtmlTextFromHtml(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                       int flag);
    // DoParseHtmlTextFromHtml, else the module's fallback; 1 when values were written.
    static int DoAutoRegWebPageHtml(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context, int flag);
    // 1 when the site's record filters drop the record, with the message; else 0.
    static int IsRecordFilterByField(IOXSpiderSite* site, COXObject* record, CString& message);

    // ---- Block helpers (OvSpiderHelperBlocks.cpp). Marks are found without ASCII case.

    // Deletes every block from start to the end of the next end, marks included.
    static void ReplaceStringBlock(CString& text, CString start, CString end, CString unused);
    // Replaces each block that holds find (with case) by replacement.
    static void FindReplaceString(CString& text, CString start, CString end, CString find,
                                  CString replacement);

    // ---- Attachments of a parsed page (OvSpiderHelperFieldAtt.cpp).

    // Walks the tree below the context's root element: links, pictures and scripts that the site
    // gathers become attachments and get absolute addresses; pictures and scripts not taken
    // become comment nodes. With pictureLayout, small and gif pictures are dropped and picture
    // containers centred.
    static void DoExtractFieldHtmlAtt(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                      SpiderObjects::CSysAttachmentArray* list, int innerField,
                                      int pictureLayout);
    // ---- Field extraction (OvSpiderHelperFields.cpp). Fetches run on the calling thread.

    // DoExtractFieldValue, or the field's default when that is empty.
    static CString DoExtractRecordField(IOXSpiderSite* site, ISpiderSiteField* field,
                                        SpiderObjects::COXExtractContext* context);
    // The field's value for the context's record, remembered in the record values (a remembered
    // value answers at once); empty when nothing was found. A field whose extraction is already
    // running for the context answers empty. Never throws.
    static CString DoExtractFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                       SpiderObjects::COXExtractContext* context);
    // Reads the value from the field's second page (fetched once per address and context); value
    // receives the result, url the second page's address.
    static CString DoRequerySiteFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                           SpiderObjects::COXExtractContext* context, CString& value,
                                           CString& url);

    // ---- Field value processing (OvSpiderHelperFieldValue.cpp).

    // The text with "@NAME@" of every field of the site's sheet replaced by that field's value.
    static CString DoGetFieldExtrFixTag(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                        CString text);
    // The first value of the statement's first row on the application database; field values go
    // in as bound values. Empty with the switch off.
    static CString DoGetFieldValueBySQL(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                        CString sql);
    // The translation of a field ("name;from;to;") by the configured host; empty with the switch
    // off or without a host.
    static CString DoGetFieldValueByTranslate(IOXSpiderSite* site, SpiderObjects::COXExtractContext* context,
                                              CString request);
    // The first value of the first label pattern (ExtractParam2, ";" list) in the page text.
    static CString DoGetFieldValueByRegExprTag(ISpiderSiteField* field, const CString& url,
                                               const CString& page, const CString& headers, CString* cache,
                                               int* cacheMode);
    static CString DoGetFieldValueByRegExprTag(IOXSpiderSite* site, ISpiderSiteField* field,
                                               SpiderObjects::COXExtractContext* context);
    // The value converted by EncodeMethod when FieldEncode is set.
    static CString DoDecodeOrEncodeFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                              const CString& value);
    // Cleans the value: blanks, find/replace items, markup (when markup), cuts, trims, fixed texts.
    // markup 2 is markup the recogniser wrote, whose line breaks are its own (a table's cells and
    // rows): its white space is kept as written; page markup (1) reads as a browser shows it.
    static void DoDealWithFieldValue(IOXSpiderSite* site, ISpiderSiteField* field, CString& value,
                                     int markup);
    // True for the recognised values that hold markup (TEXTCONTENT, TEXTABSTRACT, case ignored);
    // the others (title, author, source, date, keywords) hold text.
    static bool IsRecognisedMarkup(const CString& key);
    // What the rule stores when it finds a value: 1 kept page markup, 0 plain text, -1 either (a
    // text value or recognition fallback under a rule that keeps tags, the raw page).
    static int StoredMarkup(ISpiderSiteField* field);
    // Removes the characters of each TrimLeftStr piece from the start, then TrimRightStr's at the end.
    static void DoTrimSpiderFieldValue(ISpiderSiteField* field, CString& value);
    // Marks the field's label words in the value when the site's LabelKeyWords is set.
    static void DoLabelValueKeywords(IOXSpiderSite* site, ISpiderSiteField* field, CString& value);

    // ---- Log-on, post data and check codes (OvSpiderHelperLogon.cpp). Post templates are
    // name=value pairs joined by '&'; a value may hold "@name@" tokens: another field's value, the
    // field's own form value on the page, "@date:yyyy-mm-dd@" or "@time:hh:mm:ss@" (local time,
    // Clock::CurrentTime()). Fetches run on the calling thread; nothing throws to the caller.

    // The name=value pairs of a post text in the order written; a name may come more than once
    // (a form's repeated fields), and a "@name@" token means the first field of that name.
    using PostFields = std::vector<std::pair<CString, CString>>;

    // Appends (name, value), both trimmed, for each non-empty '&' piece in order; the name ends at
    // the first '=' after any leading ones, a piece without '=' gets an empty value. 1.
    static int GetPostDataFieldValue(const wchar_t* tmpl, PostFields& fields);
    // The value of the first field of that name, or null.
    static CString* FindPostField(PostFields& fields, const wchar_t* name);
    // Gives the first field of that name the value; a new field at the end when there is none.
    static void SetPostField(PostFields& fields, const wchar_t* name, const CString& value);
    // The first field's value with its "@name@" tokens of other fields resolved in turn, stored
    // back into the list; empty for a missing or empty field. A token naming no field, or a field
    // that is being resolved (a chain that leads back), stays as written.
    static CString GetPostFieldRealValue(PostFields& fields, const wchar_t* name);
    // out = the pairs "name=value" joined by '&', in the list's order. 1.
    static int CompactPostFieldValue(const PostFields& fields, CString& out);
    // 1 when a field's value holds its own name as a token (without case): its value is read
    // from the form on the page.
    static int IsNeedPreGetPostDataAtHtml(const wchar_t* tmpl);
    // The template with its tokens resolved: dates, times and form values of the page's input
    // elements (without a page those tokens stay); a value that took any of these is URL-encoded
    // in the site's post charset (PostCharset: the ANSI code page, GB18030, for codes 0 and 2). The
    // fields keep their order and their repeats. Written back into tmpl as well. Empty for an empty
    // template.
    static CString GetRealPostData(CString& tmpl, const wchar_t* page, int siteEncode = 0);
    // The check-code picture address (CheckCodeType 0, absolute against pageURL) or the code
    // itself (other kinds) found in the page by ExtractCheckCodeMthd; empty when the site needs
    // none or nothing is found.
    static CString DoGetCheckCodeURL(IOXSpiderSite* site, const wchar_t* pageURL, const wchar_t* page);
    // Logs on to the site (manual log-on and typed check codes through the application's GUI
    // host); response receives the answer to the post. 1 logged on, or the site needs no log-on;
    // 0 for a null site, a failed fetch, a missing check code or an answer without LogonOKFlag.
    // A log-on parameter that finds nothing is posted empty and said: a WARN line and a line of
    // notes (lines apart by '\n'; emptied first) for the user.
    static int DoLogonWebSite(IOXSpiderSite* site, CString& response, CString* notes = nullptr);
    // True when landed is the log-on address: the same address before its query and fragment
    // (without case), with every name=value pair of the log-on address's query among its own, so
    // a form that carries the page's address back ("/login?next=/list") is the log-on page too.
    static bool IsLogonPageAddress(const wchar_t* logonURL, const wchar_t* landed);
    // True when page, read from pageURL, is the log-on form answered in place of the page: a form
    // posting to the log-on address and a password field. The log-on page itself is not, nor a page
    // that shows loggedOnText (the log-on's success text, when not empty): a site may show its
    // log-on form on every page, also to a user logged on.
    static bool IsLogonFormPage(const wchar_t* logonURL, const wchar_t* pageURL, const CString& page,
                                const wchar_t* loggedOnText = nullptr);
    // The site's LogonOKFlag with the user and password placeholders filled, as the log-on looks
    // for it in its answer; empty when the site sets none.
    static CString LogonSuccessText(IOXSpiderSite* site);

    // ---- Start requests and page URLs (OvSpiderHelperPageURL.cpp). "Now" is
    // Clock::CurrentTime() in local time; the start page's form values are fetched on the calling
    // thread.

    // The site's address, request header and post data into the item, with the search
    // parameters (EngineFlag) and the time placeholders @YEAR@ ... @SECOND@ (with case, "%d",
    // -1 when the time has no local form) filled. 1, 0 for a null site.
    static int MakeRealSiteURL(IOXSpiderSite* site, CURLItem& item);
    // The site's start request: type 1, address, SiteName as title, SiteParam; the header with
    // UseReqHeader, the post data with NeedPostData, then "POSTDATA=...;" and "REQUEST=...;" of
    // SiteParam appended; post data resolved by GetRealPostData (against the fetched start page
    // when it names form values). Other fields stay. 1, 0 for a null site or a failure.
    static int MakeSiteSpiderURLItem(IOXSpiderSite* site, CURLItem& item);
    // Replaces "@name@" (plain text, without case) of each named search parameter by its
    // encoded value, the option its value indexes (ParamOptions, ";" entries of "first,second"
    // chosen by SelectOption) when it has options. 1, 0 for a null site.
    static int ReplaceStringBySearchParam(IOXSpiderSite* site, CString& text);
    // Appends the variants of the text's range patterns "{from,to[,step]}" (numbers from 0, or
    // single letters), every combination with the first pattern outermost; the text itself when
    // its first '{' (not the first character) starts no valid pattern, later patterns then kept.
    // At most `most` variants (one ERROR line past that). 1.
    static int GetVarListFromString(const wchar_t* text, CStringArray& variants, int most = 10000);
    // Adds a page URL titled "Page No:<pageNo>" with the headers (m_strExtra), the post data and
    // the spider action (m_nPort); each "base64(t)" of the address becomes the Base64 of t. A
    // duplicate is not added. 1.
    static int AddSpiderSitePageURL(const wchar_t* url, int pageNo, const wchar_t* headers,
                                    const wchar_t* post, int action, COXURLArray& urls);
    // Every address variant with every post-data variant, numbered from 1; at most
    // "MAXSITEPAGEURLS" (user parameter, default 10000) per call, one ERROR line past that; no
    // more variants of either text are made than that. 1.
    static int DoGeneraterSpiderPageURL(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                        int action, COXURLArray& urls);
    // The same, queued at the tail of the page queue as type 3 at the given level (that of the
    // site page they stand beside, so the site's depth counts them as it counts that page), the
    // action as mode. 1.
    static int DoGeneraterSpiderPageURL(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                        int action, SpiderObjects::COXSpiderURLLog& queue, int level = 1);
    // The same, but a page with startHash (when not empty) is left out; startNamed is set when
    // one was left out with the action 2.
    static void QueueGeneratedPageURLs(const wchar_t* url, const wchar_t* headers, const wchar_t* post,
                                       int action, SpiderObjects::COXSpiderURLLog& queue, int level,
                                       const CString& startHash, bool& startNamed);
    // Queues the site's page URLs after its start page was fetched: those the site script's
    // "ReadSitePages" returns, else those of the page models with the page count and page
    // parameters of the start request filled in (a model naming a parameter found empty is
    // skipped), each at the start page's level. A model's page with the start's own hash
    // (m_strURLHash, when set) is not queued: with the action "采集并提取" the start gets mode 2,
    // and the caller extracts the page it holds. 1 when the script queued a page or a model was
    // generated, else 0.
    static int DoGeneraterSpiderSitePageURL(IOXSpiderSite* site, CURLItem& start, const wchar_t* page,
                                            SpiderObjects::COXSpiderURLLog& queue);

    // ---- Forum items (OvSpiderHelperForum.cpp). Templates come from SYSBBSTEMPL at position 0.

    // Tries the stored templates in TEMPLORDER order; the first that matches the page fills
    // matched (a new template, through Init) and cuts the boards into items (FORUMURL, FORUMNAME,
    // URLPOSTDATA, URLREQUEST). 1 when a template matched and an item was added. No template:
    // 0 and the "ID_SPIDEHTTPCLIENT_NOBBSTEMPL" text in errorText; a failing query: 0 with
    // errorText untouched.
    static int ReadBBSForumItems(const wchar_t* url, const wchar_t* html, SpiderObjects::COXBBSTempl& matched,
                                 COXRecordSet& items, CString* errorText);
    // 1 when a rule of list A finds its value between its marks and the item rules cut a board,
    // and list B is empty or one of its rules does the same.
    static int IsMatchBBsTempl(const wchar_t* url, const wchar_t* html, SpiderObjects::COXBBSTempl* templ);
    // Appends the board items the template's item rules cut from the page; 1 when any was added.
    // One link once per rule; blocks without a title or a link are skipped.
    static int ExtractBBSForumItems(const wchar_t* url, const wchar_t* html,
                                    SpiderObjects::COXBBSTempl* templ, COXRecordSet& items, CString* unused);
    // The values of the site's fields of the sheet, extracted from the post's text into record;
    // fields of method 5 and code 19 (the opening post's number) are not extracted but marked "1"
    // in marks. 1 when a value was stored.
    static int DoExtractBBSRecord(IOXSpiderSite* site, CURLItem& post, const wchar_t* html, int sheetId,
                                  COXObject& marks, COXObject& record);
};
