#include "OvSpiderMod/engine/recognise/OXPageFacts.h"

#include <json/json.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTreeText.h"

namespace SpiderKParser {

namespace {

CString Utf8(const Json::Value& value) {
    if (!value.isString())
        return CString();
    // Stated texts often carry the page's character references ("Caf&eacute;").
    CString text = COXParser::DecodeText(CString::FromUtf8(value.asString().c_str()));
    text.Trim();
    return text;
}

bool IsArticleType(const Json::Value& type) {
    auto one = [](const Json::Value& v) {
        if (!v.isString())
            return false;
        const std::string name = v.asString();
        return name.find("Article") != std::string::npos || name.find("BlogPosting") != std::string::npos ||
               name == "Report";
    };
    if (type.isArray()) {
        for (const auto& v : type)
            if (one(v))
                return true;
        return false;
    }
    return one(type);
}

// A person or organisation: a name text, an object with "name", or a list of them.
// graph (may be null): the "@graph" around the item, whose nodes an {"@id": ...} refers to.
CString NameOf(const Json::Value& value, const Json::Value* graph = nullptr) {
    if (value.isString())
        return Utf8(value);
    if (value.isObject()) {
        CString name = Utf8(value["name"]);
        if (name.IsEmpty() && graph && graph->isArray() && value["@id"].isString()) {
            for (Json::ArrayIndex i = 0; i < graph->size() && i < 64 && name.IsEmpty(); ++i) {
                const Json::Value& node = (*graph)[i];
                if (node.isObject() && node["@id"] == value["@id"])
                    name = Utf8(node["name"]);
            }
        }
        return name;
    }
    CString names;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size() && i < 8; ++i) {
            CString name = NameOf(value[i], graph);
            if (name.IsEmpty())
                continue;
            if (!names.IsEmpty())
                names += L", ";
            names += name;
        }
    }
    return names;
}

void SetIfEmpty(CString& field, const CString& value) {
    if (field.IsEmpty() && !value.IsEmpty())
        field = value;
}

// A text whose UTF-8 the site read as single bytes before it wrote it ("\u00e2\u0080\u0094" for
// "\u2014"): each such run is read again as UTF-8. A run is a lead character (0xC2-0xF4) and its
// continuation characters (0x80-0xBF), one of them a control character (0x80-0x9F), which no text
// shows; other text stays as written.
void RepairMisreadUtf8(CString& text) {
    const std::wstring_view in = text.view();
    size_t at = 0;
    while (at < in.size() && !(in[at] >= 0x80 && in[at] <= 0x9F))
        ++at;
    if (at == in.size())
        return;
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const wchar_t lead = in[i];
        const size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                            : lead >= 0xE0 && lead <= 0xEF ? 2
                            : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                           : 0;
        bool control = false, run = more > 0 && i + more < in.size();
        for (size_t k = 1; run && k <= more; ++k) {
            run = in[i + k] >= 0x80 && in[i + k] <= 0xBF;
            control = control || in[i + k] <= 0x9F;
        }
        // No overlong form, surrogate or code point past U+10FFFF.
        if (run && more >= 2) {
            const wchar_t second = in[i + 1];
            run = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                  !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
        }
        if (!run || !control) {
            out.push_back(lead);
            continue;
        }
        unsigned int code = static_cast<unsigned int>(lead) & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
        for (size_t k = 1; k <= more; ++k)
            code = (code << 6) | (static_cast<unsigned int>(in[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(code));
        i += more;
    }
    text = CString(out.c_str(), static_cast<int>(out.size()));
}

void TakeItem(const Json::Value& item, PageFacts& facts, int depth, const Json::Value* graph = nullptr) {
    if (depth > 3)
        return;
    if (item.isArray()) {
        for (Json::ArrayIndex i = 0; i < item.size() && i < 64; ++i)
            TakeItem(item[i], facts, depth + 1, graph);
        return;
    }
    if (!item.isObject())
        return;
    if (item.isMember("@graph"))
        TakeItem(item["@graph"], facts, depth + 1, &item["@graph"]);
    const bool article = IsArticleType(item["@type"]);
    if (article) {
        facts.bStatedArticle = true;
        SetIfEmpty(facts.strHeadline, Utf8(item["headline"]));
        if (facts.strBody.IsEmpty() && item["articleBody"].isString()) {
            // A body in markup is read by the markup parser, which reads its references once;
            // those of a text are read here. Read here first, "&lt;b&gt;" became a tag.
            CString body = CString::FromUtf8(item["articleBody"].asString().c_str());
            facts.bBodyMarkup = HoldsTags(body);
            if (!facts.bBodyMarkup)
                body = COXParser::DecodeText(body);
            body.Trim();
            RepairMisreadUtf8(body);
            facts.strBody = body;
        }
        const CString author = NameOf(item["author"], graph);
        if (author.Left(4).CompareNoCase(L"http") != 0)  // a profile address is no name
            SetIfEmpty(facts.strAuthor, author);
        SetIfEmpty(facts.strPublisher, NameOf(item["publisher"]));
        SetIfEmpty(facts.strPublished, Utf8(item["datePublished"]));
        SetIfEmpty(facts.strPublished, Utf8(item["dateCreated"]));
        SetIfEmpty(facts.strModified, Utf8(item["dateModified"]));
        SetIfEmpty(facts.strLanguage, Utf8(item["inLanguage"]));
        SetIfEmpty(facts.strDescription, Utf8(item["description"]));
    } else {
        // A page, a video or a post of another type: its date serves when no article states one.
        SetIfEmpty(facts.strOtherDate, Utf8(item["datePublished"]));
        SetIfEmpty(facts.strOtherDate, Utf8(item["dateCreated"]));
        SetIfEmpty(facts.strOtherDate, Utf8(item["uploadDate"]));
    }
}

// An attribute of a start tag's raw text, case ignored; empty when missing.
bool AttributeHas(const CString& tag, const wchar_t* needle) {
    CString lower = tag;
    TextChars::MakeLower(lower);
    return lower.Find(needle) >= 0;
}

// Where the tags read from the page text open: every "<script", "<time" and "<abbr", the first
// "<article" and the first "</article" after it, the first "<h1" (all but script in any letter
// case). One pass over the page's "<" for all of them.
struct TagOpenings {
    std::vector<int> scripts;
    std::vector<int> times;
    std::vector<int> abbrs;
    int article = -1;
    int articleEnd = -1;
    int heading = -1;
};

TagOpenings FindTagOpenings(const CString& page) {
    TagOpenings openings;
    const std::wstring_view text = page.view();
    // Tag names in any letter case: word is in lower case.
    auto opens = [&text](size_t at, std::wstring_view word) {
        if (text.size() - at < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            const wchar_t c = text[at + i];
            if ((c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c) != word[i])
                return false;
        }
        return true;
    };
    for (size_t at = text.find(L'<'); at != std::wstring_view::npos; at = text.find(L'<', at + 1)) {
        const int position = static_cast<int>(at);
        const wchar_t next = at + 1 < text.size() ? text[at + 1] : L'\0';
        switch (next >= L'A' && next <= L'Z' ? next + (L'a' - L'A') : next) {
            case L's':
                // As written in lower case: the block's end is looked for so.
                if (text.compare(at, 7, L"<script") == 0)
                    openings.scripts.push_back(position);
                break;
            case L't':
                if (opens(at, L"<time"))
                    openings.times.push_back(position);
                break;
            case L'a':
                if (openings.article < 0 && opens(at, L"<article"))
                    openings.article = position;
                else if (opens(at, L"<abbr"))
                    openings.abbrs.push_back(position);
                break;
            case L'h':
                if (openings.heading < 0 && opens(at, L"<h1"))
                    openings.heading = position;
                break;
            case L'/':
                if (openings.article >= 0 && openings.articleEnd < 0 && opens(at, L"</article"))
                    openings.articleEnd = position;
                break;
            default:
                break;
        }
    }
    return openings;
}

// The first of the positions at or after from (as Find from there gives it), or -1.
int NextAt(const std::vector<int>& positions, int from) {
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found == positions.end() ? -1 : *found;
}

// The JSON reader of this thread, made once: a reader starts afresh at each parse, and making
// one builds its settings anew.
Json::CharReader& JsonLdReader() {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = 100;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return *reader;
}

void ReadJsonLdAt(const CString& page, const std::vector<int>& scripts, PageFacts& facts) {
    Json::CharReader& reader = JsonLdReader();
    int blocks = 0;
    for (int at = NextAt(scripts, 0); at >= 0 && blocks < kMaxJsonLdBlocks; at = NextAt(scripts, at + 7)) {
        const int close = page.Find(L'>', at);
        if (close < 0)
            break;
        if (!AttributeHas(page.Mid(at, close - at), L"ld+json"))
            continue;
        const int end = page.Find(L"</script", close);
        if (end < 0)
            break;
        ++blocks;
        at = end;
        if (end - close - 1 > kMaxJsonLdChars)
            continue;
        // The JSON alone, without a CDATA or comment wrapper around it.
        CString block = page.Mid(close + 1, end - close - 1);
        block.Trim();
        for (const wchar_t* lead : {L"//<![CDATA[", L"<![CDATA[", L"<!--"}) {
            const int length = static_cast<int>(std::wcslen(lead));
            if (block.Left(length) == lead) {
                block = block.Mid(length);
                break;
            }
        }
        block.TrimRight();
        for (const wchar_t* trail : {L"//]]>", L"]]>", L"-->"}) {
            const int length = static_cast<int>(std::wcslen(trail));
            if (block.Right(length) == trail) {
                block = block.Left(block.GetLength() - length);
                break;
            }
        }
        const CStringA text = block.ToUtf8();
        Json::Value root;
        std::string errors;
        try {
            if (reader.parse(text.GetString(), text.GetString() + text.GetLength(), &root, &errors))
                TakeItem(root, facts, 0);
        } catch (const Json::Exception&) {
            // Nested deeper than the stack limit: the block is skipped.
        }
    }
}

// The value of a start tag's attribute (name in lower case; the tag's in any case), quoted or
// not; empty when the tag has none.
CString TagAttribute(const CString& tag, const wchar_t* name) {
    CString lower = tag;
    TextChars::MakeLower(lower);
    const int length = static_cast<int>(std::wcslen(name));
    for (int at = lower.Find(name); at > 0; at = lower.Find(name, at + 1)) {
        if (!TextChars::IsUSpace(lower[at - 1]))
            continue;
        int k = at + length;
        while (k < lower.GetLength() && TextChars::IsUSpace(lower[k]))
            ++k;
        if (k >= lower.GetLength() || lower[k] != L'=')
            continue;
        ++k;
        while (k < lower.GetLength() && TextChars::IsUSpace(lower[k]))
            ++k;
        if (k >= tag.GetLength())
            return CString();
        const wchar_t quote = tag[k];
        int end = -1;
        if (quote == L'"' || quote == L'\'') {
            ++k;
            end = tag.Find(quote, k);
        } else {
            for (end = k; end < tag.GetLength() && !TextChars::IsUSpace(tag[end]); ++end) {
            }
        }
        CString value = tag.Mid(k, end < 0 ? 0 : end - k);
        value.Trim();
        return value;
    }
    return CString();
}

// The page text before a tag names reader comments, or a list or column beside the article.
bool InCommentsOrLists(const CString& page, int at, bool lists) {
    CString before = page.Mid(std::max(0, at - 300), std::min(at, 300));
    TextChars::MakeLower(before);
    if (before.Find(L"comment") >= 0)
        return true;
    if (!lists)
        return false;
    for (const wchar_t* word : {L"related", L"sidebar", L"<aside", L"recommend", L"trending", L"popular",
                                L"most-read", L"mostread", L"teaser", L"footer"})
        if (before.Find(word) >= 0)
            return true;
    return false;
}

// A stated date beside the page's first heading: within this many characters of markup before
// it, or after it.
constexpr int kBeforeHeading = 1500;
constexpr int kAfterHeading = 4000;

void ReadTimeElementsAt(const CString& page, const TagOpenings& openings, PageFacts& facts) {
    // The tag table drops <time>, <abbr> and <article>: they are read from the page text.
    const int article = openings.article;
    const int articleEnd = openings.articleEnd;
    const int heading = openings.heading;
    auto besideHeading = [heading](int at) {
        return heading >= 0 && at >= heading - kBeforeHeading && at <= heading + kAfterHeading;
    };
    CString anywhere;
    bool headingTimeAfter = false;
    int tags = 0;
    for (int at = NextAt(openings.times, 0); at >= 0 && tags < 64;
         at = NextAt(openings.times, at + 5), ++tags) {
        const int close = page.Find(L'>', at);
        if (close < 0 || close - at > 1000)
            break;
        const CString value = TagAttribute(page.Mid(at, close - at), L"datetime");
        if (value.IsEmpty() || InCommentsOrLists(page, at, false))
            continue;
        // After the heading first; before it, the nearest one.
        if (besideHeading(at) && !InCommentsOrLists(page, at, true) && (at < heading || !headingTimeAfter)) {
            facts.strHeadingTime = value;
            headingTimeAfter = at > heading;
        }
        if (article >= 0 && at > article && (articleEnd < 0 || at < articleEnd)) {
            if (facts.strTimeValue.IsEmpty()) {
                facts.strTimeValue = value;
                facts.bTimeInArticle = true;
            }
        } else if (anywhere.IsEmpty() && !InCommentsOrLists(page, at, true)) {
            anywhere = value;
        }
        if (!facts.strTimeValue.IsEmpty() && (headingTimeAfter || at > heading + kAfterHeading))
            break;
    }
    if (facts.strTimeValue.IsEmpty())
        facts.strTimeValue = anywhere;
    // <abbr class="published" title="2008-05-04T10:00:00Z">: the date of a microformat entry.
    tags = 0;
    for (int at = NextAt(openings.abbrs, 0); at >= 0 && tags < 64 && facts.strHeadingTime.IsEmpty();
         at = NextAt(openings.abbrs, at + 5), ++tags) {
        const int close = page.Find(L'>', at);
        if (close < 0 || close - at > 1000)
            break;
        const CString tag = page.Mid(at, close - at);
        CString kind = TagAttribute(tag, L"class");
        TextChars::MakeLower(kind);
        if (kind.Find(L"published") < 0 && kind.Find(L"dtstart") < 0 && kind.Find(L"date") < 0 &&
            kind.Find(L"time") < 0)
            continue;
        const CString value = TagAttribute(tag, L"title");
        if (value.IsEmpty() || InCommentsOrLists(page, at, true))
            continue;
        if (heading < 0 || besideHeading(at))
            facts.strHeadingTime = value;
        else if (facts.strTimeValue.IsEmpty())
            facts.strTimeValue = value;
    }
}

// A Dublin Core date of an RDF block (often inside a comment the parser drops): dc:date="..." or
// <dc:date>...</dc:date>.
CString RdfDate(const CString& page) {
    const std::wstring_view text = page.view();
    // Found by its colon, which a page holds far fewer of than the letter "d".
    for (size_t colon = text.find(L':', 2); colon != std::wstring_view::npos;
         colon = text.find(L':', colon + 1)) {
        const size_t at = colon - 2;
        if (text[at] != L'd' || text[at + 1] != L'c' || text.compare(colon + 1, 4, L"date") != 0)
            continue;
        if (at + 9 >= text.size())
            break;
        size_t k = at + 7;
        if (text[k] == L'=' && (text[k + 1] == L'"' || text[k + 1] == L'\'')) {
            const size_t end = text.find(text[k + 1], k + 2);
            if (end != std::wstring_view::npos && end - k < 64)
                return CString(std::wstring(text.substr(k + 2, end - k - 2)).c_str());
        } else if (text[k] == L'>' && at > 0 && text[at - 1] == L'<') {
            const size_t end = text.find(L'<', k + 1);
            if (end != std::wstring_view::npos && end - k < 64)
                return CString(std::wstring(text.substr(k + 1, end - k - 1)).c_str());
        }
    }
    return CString();
}

}  // namespace

void ReadJsonLd(const CString& page, PageFacts& facts) {
    ReadJsonLdAt(page, FindTagOpenings(page).scripts, facts);
}

void ReadTimeElements(const CString& page, PageFacts& facts) {
    ReadTimeElementsAt(page, FindTagOpenings(page), facts);
}

namespace {

struct TreeFacts {
    CString dcTitle, ogTitle, parselyTitle, siteName, metaAuthor, published, modified, locale;
    bool bDcTitleProperty = false;
    int nMetaAuthorRank = 3;  // 0 a Dublin Core creator property, 1 its name form, 2 another author key
    CString itemHeadline, itemBody, itemAuthor, itemPublished, description, keywords, lang;
};

CString MetaKey(const COXParserElement* meta) {
    CString key = meta->AttributeValue(L"property");
    if (key.IsEmpty())
        key = meta->AttributeValue(L"name");
    if (key.IsEmpty())
        key = meta->AttributeValue(L"itemprop");
    key.Trim();
    key.MakeLower();
    return key;
}

// A Dublin Core date key (dc.date, dc:date, dcterms.created, dc.date.issued, ...) that is no
// modification date.
bool IsDublinCoreDate(const CString& key) {
    int rest = -1;
    for (const wchar_t* lead : {L"dc.", L"dc:", L"dcterms.", L"dcterms:"})
        if (key.Left(static_cast<int>(std::wcslen(lead))) == lead)
            rest = static_cast<int>(std::wcslen(lead));
    if (rest < 0)
        return false;
    const CString name = key.Mid(rest);
    return name == L"date" || name == L"date.issued" || name == L"date.created" || name == L"issued" ||
           name == L"created" || name == L"date.published" || name == L"available";
}

void TakeMetaKey(const CString& key, const CString& content, bool property, TreeFacts& facts) {
    if (key == L"og:title") {
        SetIfEmpty(facts.ogTitle, content);
    } else if (key == L"dc:title" || key == L"dc.title" || key == L"dcterms:title" ||
               key == L"dcterms.title" || key == L"dcterm:title") {
        // The RDFa property before a name of the same key.
        if (facts.dcTitle.IsEmpty() || (property && !facts.bDcTitleProperty))
            facts.dcTitle = content;
        facts.bDcTitleProperty = facts.bDcTitleProperty || property;
    } else if (key == L"parsely-title")
        SetIfEmpty(facts.parselyTitle, content);
    else if (key == L"og:site_name")
        SetIfEmpty(facts.siteName, content);
    else if (key == L"og:locale")
        SetIfEmpty(facts.locale, content);
    else if (key == L"dc:creator" || key == L"dc.creator" || key == L"dcterms:creator" ||
             key == L"dcterms.creator" || key == L"dcterm:creator" || key == L"author" ||
             key == L"article:author" || key == L"parsely-author" || key == L"sailthru.author") {
        // The Dublin Core creator before the other author keys, its RDFa property before its name;
        // a profile address is no name.
        const int rank = key.Find(L"creator") < 0 ? 2 : property ? 0 : 1;
        if (rank < facts.nMetaAuthorRank && content.Left(4).CompareNoCase(L"http") != 0) {
            facts.metaAuthor = content;
            facts.nMetaAuthorRank = rank;
        }
    } else if (key == L"article:published_time" || key == L"datepublished" || key == L"og:published_time" ||
               key == L"pubdate" || key == L"publishdate" || key == L"publish-date" || key == L"date" ||
               key == L"dc.date" || key == L"dc.date.issued" || key == L"dcterms.date" ||
               key == L"sailthru.date" || key == L"parsely-pub-date" || key == L"article.published" ||
               key == L"publication_date" || key == L"citation_publication_date" ||
               key == L"article:published" || IsDublinCoreDate(key))
        SetIfEmpty(facts.published, content);
    else if (key == L"article:modified_time" || key == L"datemodified" || key == L"og:updated_time")
        SetIfEmpty(facts.modified, content);
    else if (key == L"description" || key == L"og:description")
        SetIfEmpty(facts.description, content);
    else if (key == L"keywords" || key == L"news_keywords")
        SetIfEmpty(facts.keywords, content);
}

// A meta element's value under each of its keys ("og:title twitter:title" names two).
void TakeMeta(const COXParserElement* meta, TreeFacts& facts) {
    const CString keys = MetaKey(meta);
    if (keys.IsEmpty())
        return;
    CString content = COXParser::DecodeText(meta->AttributeValue(L"content"));
    content.Trim();
    if (content.IsEmpty())
        return;
    const bool property = !meta->AttributeValue(L"property").IsEmpty();
    int start = 0;
    for (int i = 0; i <= keys.GetLength(); ++i) {
        if (i < keys.GetLength() && !TextChars::IsUSpace(keys[i]))
            continue;
        if (i > start)
            TakeMetaKey(keys.Mid(start, i - start), content, property, facts);
        start = i + 1;
    }
}

// A stated value of an itemprop element: its content or datetime attribute, else its text.
CString ItemValue(const COXParserElement* element) {
    CString value = COXParser::DecodeText(element->AttributeValue(L"content"));
    if (value.IsEmpty())
        value = element->AttributeValue(L"datetime");
    if (value.IsEmpty())
        value = ElementText(element, 2000);
    value.Trim();
    return value;
}

// The itemprop name below an element, else empty.
const COXParserElement* ItemName(const COXParserElement* element, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return nullptr;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!node || node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (child->NumAttributes() && child->AttributeValue(L"itemprop").CompareNoCase(L"name") == 0)
            return child;
        if (const COXParserElement* name = ItemName(child, depth + 1))
            return name;
    }
    return nullptr;
}

// A microdata author: its itemprop name or content, else the name its text states as a byline.
CString ItemAuthor(const COXParserElement* element) {
    if (const COXParserElement* name = ItemName(element, 0)) {
        // "By Jane Doe" gives Jane Doe; a lone name ("AFP") stays as stated.
        const CString value = ItemValue(name), byline = BylineName(value);
        return byline.IsEmpty() ? value : byline;
    }
    CString value = COXParser::DecodeText(element->AttributeValue(L"content"));
    value.Trim();
    return value.IsEmpty() ? BylineName(ElementText(element, 300)) : value;
}

void Walk(const COXParserElement* element, TreeFacts& facts, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!node || node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        const wchar_t* name = child->GetName().GetString();
        if (TextChars::IsNamed(name, L"meta")) {
            TakeMeta(child, facts);
            continue;
        }
        if (TextChars::IsNamed(name, L"html"))
            SetIfEmpty(facts.lang, child->AttributeValue(L"lang"));
        const COXAttribute* itemprop = child->NumAttributes() ? child->FindAttribute(L"itemprop") : nullptr;
        if (itemprop) {
            CString prop = itemprop->GetStringValue();
            TextChars::MakeLower(prop);
            if (prop == L"headline")
                SetIfEmpty(facts.itemHeadline, ItemValue(child));
            else if (prop == L"articlebody")
                SetIfEmpty(facts.itemBody, ArticleLines(child, 1 << 20));
            else if (prop == L"datepublished")
                SetIfEmpty(facts.itemPublished, ItemValue(child));
            else if ((prop == L"author" || prop.Left(7) == L"author ") && facts.itemAuthor.IsEmpty()) {
                CString author = ItemAuthor(child);
                if (author.GetLength() <= 100 && author.Left(4).CompareNoCase(L"http") != 0)
                    facts.itemAuthor = author;
            }
        }
        Walk(child, facts, depth + 1);
    }
}

CString HeaderValue(const CString& headers, const wchar_t* name) {
    CString lower = headers;
    lower.MakeLower();
    CString key = name;
    key.MakeLower();
    key += L":";
    int at = lower.Find(key);
    while (at > 0 && lower[at - 1] != L'\n')
        at = lower.Find(key, at + 1);
    if (at < 0)
        return CString();
    const int start = at + key.GetLength();
    int end = headers.Find(L'\n', start);
    CString value = headers.Mid(start, end < 0 ? headers.GetLength() - start : end - start);
    value.Trim();
    return value;
}

// The first of the languages stated, in the order the page's own tag, the response's
// Content-Language, og:locale.
CString ChosenLanguage(const CString& lang, const CString& headers, const CString& locale) {
    if (!lang.IsEmpty())
        return lang;
    const CString header = HeaderValue(headers, L"Content-Language");
    return header.IsEmpty() ? locale : header;
}

// The first tag of a language list ("de-DE, en" gives "de-DE"), trimmed.
CString FirstLanguage(CString language) {
    language.Trim();
    const int comma = language.Find(L',');
    if (comma > 0)
        language = language.Left(comma);
    return language;
}

}  // namespace

bool HoldsTags(const CString& text) {
    for (int at = text.Find(L'<'); at >= 0 && at + 1 < text.GetLength(); at = text.Find(L'<', at + 1)) {
        const wchar_t next = text[at + 1];
        if (((next >= L'a' && next <= L'z') || (next >= L'A' && next <= L'Z') || next == L'/') &&
            text.Find(L'>', at + 2) > 0)
            return true;
    }
    return false;
}

void ReadPageFacts(const CString& page, COXParserElement* root, const CString& headers, PageFacts& facts) {
    facts = PageFacts();
    const TagOpenings openings = FindTagOpenings(page);
    ReadJsonLdAt(page, openings.scripts, facts);
    TreeFacts tree;
    if (root)
        Walk(root, tree, 0);
    if (!tree.itemHeadline.IsEmpty() || !tree.itemBody.IsEmpty())
        facts.bStatedArticle = true;
    for (const CString* title :
         {&facts.strHeadline, &tree.itemHeadline, &tree.dcTitle, &tree.ogTitle, &tree.parselyTitle})
        if (!title->IsEmpty())
            facts.titles.push_back(*title);
    if (!facts.titles.empty())
        facts.strHeadline = facts.titles.front();
    SetIfEmpty(facts.strBody, tree.itemBody);
    SetIfEmpty(facts.strAuthor, tree.metaAuthor);
    SetIfEmpty(facts.strAuthor, tree.itemAuthor);
    SetIfEmpty(facts.strPublisher, tree.siteName);
    SetIfEmpty(facts.strPublished, tree.published);
    SetIfEmpty(facts.strPublished, tree.itemPublished);
    if (facts.strPublished.IsEmpty())  // the page is searched only when no other source gave the date
        facts.strPublished = RdfDate(page);
    SetIfEmpty(facts.strModified, tree.modified);
    ReadTimeElementsAt(page, openings, facts);
    const CString language = ChosenLanguage(tree.lang, headers, tree.locale);
    if (!language.IsEmpty())
        facts.strLanguage = language;
    facts.strLanguage = FirstLanguage(facts.strLanguage);
    SetIfEmpty(facts.strDescription, tree.description);
    SetIfEmpty(facts.strKeywords, tree.keywords);
}

CString PageLanguage(const CString& page, const CString& headers) {
    const std::wstring_view text = page.view();
    // The first start tag of the name (lower case) as written in any case, empty when none.
    const auto firstTag = [&](std::wstring_view name, size_t from) -> std::pair<size_t, CString> {
        for (size_t at = FindAsciiLower(text, name, from); at != std::wstring_view::npos;
             at = FindAsciiLower(text, name, at + 1)) {
            const size_t after = at + name.size();
            if (after < text.size() && !TextChars::IsUSpace(text[after]) && text[after] != L'>' &&
                text[after] != L'/')
                continue;
            const size_t close = text.find(L'>', after);
            if (close == std::wstring_view::npos)
                break;
            return {close, CString(text.substr(at, close - at))};
        }
        return {std::wstring_view::npos, CString()};
    };
    CString lang = TagAttribute(firstTag(L"<html", 0).second, L"lang");
    CString locale;
    if (lang.IsEmpty() && HeaderValue(headers, L"Content-Language").IsEmpty()) {
        for (auto meta = firstTag(L"<meta", 0); !meta.second.IsEmpty() && locale.IsEmpty();
             meta = firstTag(L"<meta", meta.first)) {
            CString key = TagAttribute(meta.second, L"property");
            if (key.IsEmpty())
                key = TagAttribute(meta.second, L"name");
            key.MakeLower();
            if (key.Find(L"og:locale") < 0)
                continue;
            for (int start = 0, i = 0; i <= key.GetLength(); ++i) {
                if (i < key.GetLength() && !TextChars::IsUSpace(key[i]))
                    continue;
                if (key.Mid(start, i - start) == L"og:locale")
                    locale = COXParser::DecodeText(TagAttribute(meta.second, L"content"));
                start = i + 1;
            }
            locale.Trim();
        }
    }
    return FirstLanguage(ChosenLanguage(lang, headers, locale));
}

namespace {

// Words a byline puts before its names; a lead is followed by a blank, ":" or "/".
const wchar_t* const kBylineLeads[] = {L"written by", L"posted by", L"story by", L"words by", L"by",
                                       L"von",        L"par",       L"por",      L"door",     L"di",
                                       L"da",         L"de",        L"author",   L"text",     L"текст",
                                       L"автор",      L"作者",      L"记者",     L"撰文",     L"文"};
// Words of navigation and of update lines: a text holding one names no author.
const wchar_t* const kNoNameWords[] = {
    L"sign",     L"login",      L"logout",  L"log",       L"register", L"subscribe", L"follow", L"share",
    L"menu",     L"search",     L"profile", L"view",      L"contact",  L"email",     L"print",  L"comment",
    L"comments", L"newsletter", L"updated", L"published", L"posted",   L"read",      L"min",    L"more"};
// Words left at a name's end once a date or time is cut away.
const wchar_t* const kTrailingWords[] = {L"on", L"at",  L"am",  L"le",   L"el",      L"il",        L"em",
                                         L"op", L"the", L"and", L"last", L"updated", L"published", L"posted"};

bool IsWordIn(const CString& word, const wchar_t* const* words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (word.CompareNoCase(words[i]) == 0)
            return true;
    return false;
}

// The position after a lead word at the text's start, 0 when none.
int AfterBylineLead(const CString& text) {
    for (const wchar_t* lead : kBylineLeads) {
        const int length = static_cast<int>(std::wcslen(lead));
        if (text.GetLength() <= length || text.Left(length).CompareNoCase(lead) != 0 ||
            !TextChars::OneOf(text[length], L" :\uFF1A/"))
            continue;
        int at = length;
        while (at < text.GetLength() && TextChars::OneOf(text[at], L" :\uFF1A/"))
            ++at;
        return at;
    }
    return 0;
}

// Splits a text at blanks.
std::vector<CString> Words(const CString& text) {
    std::vector<CString> words;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i < text.GetLength() && text[i] != L' ')
            continue;
        if (i > start)
            words.push_back(text.Mid(start, i - start));
        start = i + 1;
    }
    return words;
}

}  // namespace

bool StartsWithByWord(std::wstring_view text, bool blankAfter) {
    static constexpr std::wstring_view kLeads[] = {L"by ",       L"von ",     L"par ",        L"por ",
                                                   L"door ",     L"di ",      L"written by ", L"posted by ",
                                                   L"story by ", L"words by "};
    if (text.empty())
        return false;
    auto folded = [](wchar_t c) { return c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::FoldCase(c); };
    // Most texts are no byline: their first letter starts no lead.
    const wchar_t first = folded(text[0]);
    for (const std::wstring_view lead : kLeads) {
        if (lead[0] != first || text.size() + (blankAfter ? 1 : 0) < lead.size())
            continue;
        size_t k = 1;
        for (; k < lead.size(); ++k) {
            const wchar_t c = k < text.size() ? text[k] : L' ';
            if (folded(c) != lead[k])
                break;
        }
        if (k == lead.size())
            return true;
    }
    return false;
}

CString BylineName(const CString& stated) {
    // One line, blanks folded: a byline's later lines hold a role or a date.
    CString text;
    for (int i = 0; i < stated.GetLength(); ++i) {
        const wchar_t c = stated[i];
        if (c == L'\n' || c == L'\r') {
            CString line = text;
            line.Trim();
            if (!line.IsEmpty() && AfterBylineLead(line + L' ') <= line.GetLength())
                break;
        }
        if (TextChars::IsUSpace(c) || c == 0xA0) {
            if (!text.IsEmpty() && text[text.GetLength() - 1] != L' ')
                text += L' ';
        } else {
            text += c;
        }
    }
    text.Trim();
    text = text.Mid(AfterBylineLead(text));
    // The name ends where a date, a time, a handle, a reading time or a separator begins.
    int end = text.GetLength();
    int dateAt = -1;
    if (!COXDateReader().FindInText(text, &dateAt).IsEmpty() && dateAt >= 0)
        end = std::min(end, dateAt);
    for (int i = 0; i < end; ++i)
        if (TextChars::IsUDigit(text[i]) ||
            TextChars::OneOf(text[i], L"@|\u00B7\u2022\u2014\u2013\uFF0F\uFF5C"))
            end = i;
    for (const wchar_t* stop : {L" - ", L" / ", L" Updated", L" Published", L" Last updated",
                                L" Last Updated", L" Edited by", L" Reviewed by"}) {
        const int at = text.Find(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    text = text.Left(end);
    text.Trim(L" ,;:-/");
    std::vector<CString> words = Words(text);
    while (!words.empty() && (IsWordIn(words.back(), kTrailingWords, std::size(kTrailingWords)) ||
                              COXDateReader::IsWeekdayName(words.back()) ||
                              COXDateReader::IsWeekdayName(words.back().Left(words.back().GetLength() - 1))))
        words.pop_back();
    if (words.empty() || words.size() > 12)
        return CString();
    CString name;
    for (const CString& word : words) {
        CString bare = word;
        bare.Trim(L",;:.()");
        // A name's words start with a capital, but for short particles ("van", "de", "and").
        if (IsWordIn(bare, kNoNameWords, std::size(kNoNameWords)) ||
            (bare.GetLength() > 4 && u_islower(static_cast<UChar32>(bare[0]))))
            return CString();
        if (!name.IsEmpty())
            name += L' ';
        name += word;
    }
    name.Trim(L" ,;:-/");
    // The full stop of a byline's sentence ("Posted by Jane Doe."), not of an initial or "Jr.".
    if (name.GetLength() > 1 && name[name.GetLength() - 1] == L'.' && words.back().GetLength() > 4)
        name.Truncate(name.GetLength() - 1);
    // A name starts with a capital or a CJK character; one word of letters alone is no name.
    const bool cjk = TextChars::IsCjk(name[0]);
    if (name.GetLength() < 2 || name.GetLength() > 80 ||
        (!cjk && (words.size() < 2 || !u_isupper(static_cast<UChar32>(name[0])))))
        return CString();
    return name;
}

}  // namespace SpiderKParser
