// COvSpiderHelper: the rule helpers of the spider module, static operations that turn a site rule
// into requests, addresses and values. This file holds the basics: site defaults, site encodings
// and text conversions, URL resolution and the request hash, parameter encodings, character
// references, noise and keyword tests, attachment tests, parameter lists and table-field lookups.
// Later groups of operations live in their own source files.
//
// Thread safety: every operation works on its arguments only and may run on any thread; the two
// recognition options are atomics that recognition threads read without a lock.
#pragma once

#include <atomic>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class CURLItem;
class IOXSpiderSite;
class IResObject;
class ISpiderURLFilter;
class ISysTableField;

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

    // Site encoding code of a character set name: 0 GB2312 (and empty or unknown names),
    // 1 UTF-8, 2 GBK, 3 BIG5, 4 ISO-8859-1; blanks around and letter case do not count.
    static int GetWebSiteEncode(const wchar_t* charset);
    // Unless third is non-empty: code 2 maps traditional to simplified characters, code 3 reads
    // Big5 text misread as ANSI; other codes leave the text. 1.
    static int HtmlToCString(int code, CString& text, const wchar_t* third);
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
    // Appends the pieces of an address split after each run of '/' or '\' (the first separator
    // kept): "http://a.com/b" gives "http:/", "a.com/", "b".
    static void SplitURLToPath(const wchar_t* url, CStringArray& pieces);
    // Character references decoded in one pass ("&amp;lt;" gives "<"); unknown ones copied.
    static CString ReplaceHtmlEntity(const wchar_t* text);
    // 1 (noise) unless two CJK characters or five letters stand in a row; empty text is noise.
    static int IsNoiseString(const wchar_t* text);
    // 1 when the ASCII-lower-cased text holds any single keyword of the filter or every word of
    // one of its groups; 0 for a null filter or empty text.
    static int CheckIsHasFilterKeyword(const wchar_t* text, ISpiderURLFilter* filter);
    // Whether an attachment address is gathered, by the site's ExtractAttFileMethod (1: an entry
    // of the extension list occurs in the address; 0: the address's extension occurs in
    // ExtractAttFileParam; else 0).
    static int IsRecordAttNeedGather(IOXSpiderSite* site, const wchar_t* url);
    // 1 for jpg, jpeg, bmp, png and gif in any case.
    static int IsPictureFile(const wchar_t* extension);
    // Sets name = value (both trimmed) for each ';' piece holding '='; 1 when the text held a
    // piece, 0 otherwise or for a null bag.
    static int InitParamsToProps(const wchar_t* text, COXObject* bag);
    // Sets each ';' token's name = value untrimmed, "&comma$" and "&equa$" in values read as ';'
    // and '='; 1, 0 for empty text or a null bag.
    static int ParseURLParamToProp(const wchar_t* text, COXObject* bag);
    // The table field of the resource template by name (without case) or id; null when there is
    // none. Owned by the template.
    static ISysTableField* GetTableField(IResObject* resource, const wchar_t* name);
    static ISysTableField* GetTableField(IResObject* resource, int id);
};
