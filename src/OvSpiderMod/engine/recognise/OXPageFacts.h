// What a page states about its article: JSON-LD (Article, NewsArticle, BlogPosting and their
// kin, also inside "@graph"), OpenGraph, article and Dublin Core meta, RDF blocks (dc:date),
// itemprop microdata, <time datetime>, <abbr title> and the page's language. ReadPageFacts reads the raw page
// for JSON-LD (the parser drops script content) and the parsed tree for the rest. Texts are as stated
// (trimmed); dates are the stated texts, read later by COXDateReader. <time> and <article>, which the parser
// drops, are read from the page text. One thread at a time per tree.
#pragma once

#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXParserElement;

namespace SpiderKParser {

struct PageFacts {
    CString strLanguage;  // <html lang>, Content-Language, og:locale or JSON-LD inLanguage
    CString strHeadline;  // JSON-LD headline, itemprop headline, Dublin Core title, og:title, parsely-title
    std::vector<CString> titles;  // every one of these stated, in that order
    CString strBody;              // JSON-LD articleBody or the text of itemprop articleBody
    bool bBodyMarkup = false;     // strBody is markup as stated (a JSON-LD articleBody in HTML)
    CString strAuthor;            // JSON-LD author names, meta author, itemprop author
    CString strPublisher;         // og:site_name, JSON-LD publisher
    CString strPublished;         // JSON-LD datePublished, then article meta and itemprop
    CString strModified;          // JSON-LD dateModified, article:modified_time
    CString strTimeValue;         // the first <time datetime> inside an <article> (else of the page)
    bool bTimeInArticle = false;  // strTimeValue came from inside the <article>
    CString strHeadingTime;       // the first <time datetime> or <abbr title> date beside the first <h1>
    CString strOtherDate;  // JSON-LD dates of other items (a video's uploadDate, a page's datePublished)
    CString strDescription;
    CString strKeywords;
    bool bStatedArticle = false;  // a JSON-LD or microdata article was found
};

// JSON-LD blocks read: at most this many, each at most kMaxJsonLdBytes long.
constexpr int kMaxJsonLdBlocks = 16;
constexpr int kMaxJsonLdChars = 1 << 20;

// The names a byline states, as it states them: "By Jane Doe Nov 18, 2019 at 9:24 pm @jdoe" gives
// "Jane Doe". The lead word ("By", "Par", "作者："), a date, time, handle, reading time or separator
// and what follows them are left out; empty when what stays is no name (a lone word, a
// navigation text such as "Sign In", a sentence).
CString BylineName(const CString& text);

// True when the text starts with a byline's lead word ("by ", "von ", "par ", "por ", "door ", "di ",
// "written by " and the like, in any case); blankAfter: a text that ends right after the word
// counts too.
bool StartsWithByWord(std::wstring_view text, bool blankAfter = false);
inline bool StartsWithByWord(const CString& text) {
    return StartsWithByWord(text.view());
}

// True when the text holds a tag: "<" with a letter or "/" after it and a ">" later.
bool HoldsTags(const CString& text);

// Fills facts from the page text, its parsed tree (root; may be null) and response headers.
void ReadPageFacts(const CString& page, COXParserElement* root, const CString& headers, PageFacts& facts);
// The page's language as ReadPageFacts reads it, from the whole page text and its response
// headers: the html element's lang, else Content-Language, else og:locale (no JSON-LD); the
// first tag of a list, empty when none is stated.
CString PageLanguage(const CString& page, const CString& headers);
// Reads the JSON-LD blocks of a page text into facts (values already set are kept).
void ReadJsonLd(const CString& page, PageFacts& facts);
// The datetime of the page's first <time> inside its <article>, else of its first <time> outside
// reader comments and related lists, into facts.strTimeValue; the datetime of a <time>, or the
// title of an <abbr> of a date class, beside the page's first <h1> into facts.strHeadingTime.
// Attribute names in any letter case.
void ReadTimeElements(const CString& page, PageFacts& facts);

}  // namespace SpiderKParser
