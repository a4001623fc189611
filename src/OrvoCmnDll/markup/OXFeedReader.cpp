// COXFeedReader of OXFeedReader.h: the items of RSS, RDF and Atom feeds, their texts and dates.
#include "OrvoCmnDll/markup/OXFeedReader.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/OleDateTime.h"

namespace {

// The form in which LocalDate gives its result on each of its return paths, for example
// "2003-06-10 04:00:00".
constexpr wchar_t kDateFormat[] = L"%Y-%m-%d %H:%M:%S";

// Decides whether a "<" opens a tag, in LooksLikeMarkup and HtmlToText, and where a tag's name
// ends in BreaksLine. A "<" before a digit, a blank or an accented letter therefore starts no
// element name.
bool IsAsciiAlpha(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Names and markup are compared by ASCII rules.
bool SameNoCase(std::wstring_view a, std::wstring_view b) {
    return EqualsAsciiNoCase(a, b);
}

// The name after its namespace prefix.
std::wstring_view LocalName(const CString& name) {
    const std::wstring_view view = name.view();
    // The last colon counts, so "dc:date" gives "date". The result is a view into name's own
    // characters, so name has to outlive it.
    const size_t colon = view.rfind(L':');
    return colon == std::wstring_view::npos ? view : view.substr(colon + 1);
}

// Null goes in and null comes out, and texts give null too, so loops can hand over Object(i)
// directly and test just the result.
const COXParserElement* AsElement(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT ? static_cast<const COXParserElement*>(node)
                                                                  : nullptr;
}

// An element named name: with a prefix in name the whole name counts, else the local name.
bool IsNamed(const COXParserElement* element, std::wstring_view name) {
    if (!element)
        return false;
    // "link" matches both "link" and "atom:link", while "dc:date" matches an element written with
    // exactly that prefix. The prefix is compared as text; the namespace address it is bound to
    // plays no part.
    return name.find(L':') != std::wstring_view::npos ? SameNoCase(element->GetName().view(), name)
                                                      : SameNoCase(LocalName(element->GetName()), name);
}

// RSS's own elements are written without a prefix (an atom:link in an item is not its link).
bool IsPlainNamed(const COXParserElement* element, std::wstring_view name) {
    // The whole name is compared, prefix included, and a null element gives false, so the result
    // of AsElement can be passed in unchecked.
    return element && SameNoCase(element->GetName().view(), name);
}

// Looks at direct children in document order, not at deeper levels. A null parent gives null,
// which lets lookups be chained without a test between them, as ReadAtomEntry does for the title
// inside source.
template <typename Match>
const COXParserElement* FirstChild(const COXParserElement* parent, Match match) {
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->NumObjects(); ++i)
        if (const COXParserElement* child = AsElement(parent->Object(i)); child && match(child))
            return child;
    return nullptr;
}

// The lookup for Atom names and for names given with a prefix, such as "dc:creator". For RSS's own
// names use PlainChild, or a prefixed element of the same local name may be found first.
const COXParserElement* Child(const COXParserElement* parent, std::wstring_view name) {
    return FirstChild(parent, [name](const COXParserElement* e) { return IsNamed(e, name); });
}

const COXParserElement* PlainChild(const COXParserElement* parent, std::wstring_view name) {
    return FirstChild(parent, [name](const COXParserElement* e) { return IsPlainNamed(e, name); });
}

// The element's own texts and CDATA sections, joined as written.
CString OwnText(const COXParserElement* element) {
    CString text;
    if (!element)
        return text;
    // Text inside child elements is left out: for "a<b>x</b>c" the result is "ac". A null element
    // gives empty text, so callers pass optional children without checking them.
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT || node->GetType() == COXParserObject::OX_CDATA)
            text += node->GetText();
    }
    return text;
}

// Every text below the element, in document order.
void AppendDeepText(const COXParserElement* element, CString& text) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT || node->GetType() == COXParserObject::OX_CDATA) {
            // A blank before a text is held as a flag on the node and has to be put back here.
            // Without it the words in "<b>Big</b> news" would run together as "Bignews".
            if (node->HasBlankBefore())
                text += L' ';
            text += node->GetText();
        } else if (const COXParserElement* child = AsElement(node)) {
            AppendDeepText(child, text);
        }
    }
}

bool IsBlank(wchar_t c) {
    // The no-break space (0xA0) counts as a blank, so one decoded from a character reference is
    // collapsed and trimmed like the others.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == 0xA0;
}

CString CollapseBlanks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    bool blank = false;
    for (wchar_t c : text) {
        if (IsBlank(c)) {
            // A blank is noted here and written just before the next visible character. Blanks at
            // the start are ignored because out is still empty, and those at the end are dropped
            // because nothing follows: " a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += L' ';
        blank = false;
        out += c;
    }
    return CString(out);
}

// The element's attributes written back, namespace declarations left out.
void AppendAttributes(const COXParserElement* element, std::wstring& out) {
    for (int a = 0; a < element->NumAttributes(); ++a) {
        const COXAttribute* attribute = element->Attribute(a);
        // The test is on the start of the name, so it covers "xmlns" as well as "xmlns:dc".
        // Element names lose their prefix in AppendInnerMarkup, which leaves these declarations
        // without a use there. Other attributes keep their names as written, prefix included.
        if (!attribute || attribute->GetName().view().starts_with(L"xmlns"))
            continue;
        out += L' ';
        out += attribute->GetName().view();
        out += L"=\"";
        COXHtmlEntity::AppendEscaped(out, attribute->GetStringValue().view());
        out += L'"';
    }
}

// The element's children written back as markup, element names without their prefix; texts
// escaped (Atom xhtml, whose texts are text) or as written (an RSS text is markup already).
void AppendInnerMarkup(const COXParserElement* element, std::wstring& out, bool escapeTexts = true) {
    // The element's own tag is not written, only what is inside it. Children are written by
    // recursion, and escapeTexts is handed down so that texts at all depths are treated alike.
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT || node->GetType() == COXParserObject::OX_CDATA) {
            if (node->HasBlankBefore())
                out += L' ';
            if (escapeTexts)
                COXHtmlEntity::AppendEscaped(out, node->GetText().view());
            else
                out += node->GetText().view();
        } else if (const COXParserElement* child = AsElement(node)) {
            const std::wstring_view name = LocalName(child->GetName());
            out += L'<';
            out += name;
            AppendAttributes(child, out);
            out += L'>';
            AppendInnerMarkup(child, out, escapeTexts);
            out += L"</";
            out += name;
            out += L'>';
        }
    }
}

// Text that holds an end tag, an empty-element tag or a character reference is markup that
// was escaped once for the feed ("<b>Big</b> news", "AT&amp;T").
bool LooksLikeMarkup(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // A letter has to follow "</", so a stray "</" or "</ " does not make the text markup.
        if (c == L'<' && i + 2 < text.size() && text[i + 1] == L'/' && IsAsciiAlpha(text[i + 2]))
            return true;
        if (c == L'<' && i + 1 < text.size() && IsAsciiAlpha(text[i + 1])) {
            // The search stops at either bracket. In "<a <br/>" the first "<" meets another "<"
            // and is passed over, and the match comes from "<br/>". A lone "<br>" does not count,
            // since the character before ">" must be "/".
            const size_t end = text.find_first_of(L"<>", i + 1);
            if (end != std::wstring_view::npos && text[end] == L'>' && text[end - 1] == L'/')
                return true;
        }
        if (c == L'&') {
            const size_t semicolon = text.find(L';', i);
            std::wstring read;
            // The reference has to end exactly at the semicolon found. In "&amp;" the semicolon
            // lies 4 after the "&", and reading from the character after "&" must give 4 as well,
            // the length of "amp;". Semicolons 40 or more characters away are not tried.
            if (semicolon != std::wstring_view::npos && semicolon - i < 40 &&
                COXHtmlEntity::ReadReference(text, i + 1, read) == semicolon - i)
                return true;
        }
    }
    return false;
}

// An Atom text construct (title, summary, content) by its type.
enum class TextKind { kText, kHtml, kXhtml };

// A type that is none of the names tested, such as "text", is plain text. The element must not be
// null; AtomText and AtomMarkup test that before calling.
TextKind KindOf(const COXParserElement* element) {
    CString type = element->AttributeValue(L"type");
    type.Trim();
    if (SameNoCase(type.view(), L"html") || SameNoCase(type.view(), L"text/html"))
        return TextKind::kHtml;
    if (SameNoCase(type.view(), L"xhtml") || SameNoCase(type.view(), L"application/xhtml+xml"))
        return TextKind::kXhtml;
    return TextKind::kText;
}

// Gives readable text with blanks collapsed, whatever the type. In the html case the element's
// text is itself markup and goes through HtmlToText; in the xhtml case the markup is real child
// elements, so their texts are gathered; in a plain text a "<" stays as it is.
CString AtomText(const COXParserElement* element) {
    if (!element)
        return CString();
    switch (KindOf(element)) {
        case TextKind::kHtml:
            return COXFeedReader::HtmlToText(OwnText(element));
        case TextKind::kXhtml: {
            CString text;
            AppendDeepText(element, text);
            return CollapseBlanks(text.view());
        }
        default:
            return CollapseBlanks(OwnText(element).view());
    }
}

// The counterpart of AtomText: the result is markup for all three types, so readers of the item
// need not know the type.
CString AtomMarkup(const COXParserElement* element) {
    if (!element)
        return CString();
    std::wstring out;
    switch (KindOf(element)) {
        case TextKind::kHtml:
            return OwnText(element);
        case TextKind::kXhtml: {
            // The content is the one div the construct holds.
            const COXParserElement* div = Child(element, L"div");
            // The inside of the div is written without the div's own tags. Without a div the
            // construct's own children are taken.
            AppendInnerMarkup(div ? div : element, out);
            return CString(out);
        }
        default:
            // Plain text is escaped to become markup; otherwise "a<b" in it would be read as the
            // start of a tag.
            COXHtmlEntity::AppendEscaped(out, OwnText(element).view());
            return CString(out);
    }
}

bool HasChildElement(const COXParserElement* element) {
    return FirstChild(element, [](const COXParserElement*) { return true; }) != nullptr;
}

// An RSS description or full content: the markup as written.
CString RssMarkup(const COXParserElement* element) {
    // Without child elements the text is already the markup, and a null element gives empty text
    // through OwnText. With child elements, as in "Big <b>news</b>", the parser has split the
    // markup into nodes and it has to be put together again.
    if (!element || !HasChildElement(element))
        return OwnText(element);
    std::wstring out;
    AppendInnerMarkup(element, out, false);
    return CString(out);
}

// An RSS text: as written, unless it is markup escaped once or holds elements.
CString RssText(const COXParserElement* element) {
    if (element && HasChildElement(element))
        return COXFeedReader::HtmlToText(RssMarkup(element));
    const CString text = OwnText(element);
    // "AT&amp;T" holds a reference and is decoded to "AT&T", while "1 < 2" matches none of the
    // tests and is kept, with just its blanks collapsed.
    return LooksLikeMarkup(text.view()) ? COXFeedReader::HtmlToText(text) : CollapseBlanks(text.view());
}

// The element's base address: the page's, changed by each xml:base from the root down to it.
CString BaseOf(const COXParserElement* element, const CString& pageUrl) {
    std::vector<CString> bases;
    // The walk goes from the element up to the root, so the innermost base comes first in the
    // list. It is applied in reverse below, because an inner base may be relative to the outer
    // one.
    for (const COXParserElement* at = element; at; at = at->GetParent()) {
        CString base = at->AttributeValue(L"xml:base");
        base.Trim();
        if (!base.IsEmpty())
            bases.push_back(base);
    }
    CString current = pageUrl;
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
        CString next = *it;
        // With no page address the outermost base stands as written and the inner ones are
        // resolved against it.
        if (!current.IsEmpty())
            COXURL(current, CString()).GetAbsoluteURL(next);
        current = next;
    }
    return current;
}

CString Resolve(const COXParserElement* at, CString address, const CString& pageUrl) {
    // An address in a feed may be broken over lines or padded, so its blanks are collapsed before
    // it is compared and resolved.
    address = CollapseBlanks(address.view());
    if (address.IsEmpty() || address == L"#")
        return address;  // no link
    // The base is worked out from the element that carries the address, so an xml:base on a link
    // or enclosure itself counts too.
    const CString base = BaseOf(at, pageUrl);
    if (!base.IsEmpty())
        COXURL(base, CString()).GetAbsoluteURL(address);
    return address;
}

CString AtomPersonName(const COXParserElement* person) {
    if (!person)
        return CString();
    const COXParserElement* name = Child(person, L"name");
    // A person without a name child is read from its own text, as in an author element that holds
    // the name directly.
    return CollapseBlanks((name ? OwnText(name) : OwnText(person)).view());
}

// Fills out from one RSS or RDF item and expects it freshly made, since enclosures are appended.
// Missing elements leave empty texts and false flags, so no element is required.
void ReadRssItem(const COXParserElement* item, const CString& pageUrl, COXFeedItem& out) {
    if (const COXParserElement* link = PlainChild(item, L"link"))
        out.strLink = Resolve(link, OwnText(link), pageUrl);
    if (out.strLink.IsEmpty()) {
        // RSS 1.0 names the item by its address; RSS 2.0 may give only a permanent guid.
        const CString about = item->AttributeValue(L"rdf:about");
        const COXParserElement* guid = PlainChild(item, L"guid");
        if (!about.IsEmpty())
            out.strLink = Resolve(item, about, pageUrl);
        else if (guid && guid->AttributeValue(L"isPermaLink").CompareNoCase(L"false") != 0)
            out.strLink = Resolve(guid, OwnText(guid), pageUrl);
    }
    const COXParserElement* title = PlainChild(item, L"title");
    out.strTitle = RssText(title);
    const COXParserElement* date = PlainChild(item, L"pubDate");
    // pubDate is preferred to dc:date. The date is stored as the feed writes it, with blanks
    // collapsed; turning it into local time is left to LocalDate.
    if (!date)
        date = Child(item, L"dc:date");
    out.strDate = CollapseBlanks(OwnText(date).view());
    const COXParserElement* author = PlainChild(item, L"author");
    if (!author)
        author = Child(item, L"dc:creator");
    out.strAuthor = RssText(author);
    const COXParserElement* source = PlainChild(item, L"source");
    out.strSource = RssText(source);
    const COXParserElement* content = Child(item, L"content:encoded");
    const COXParserElement* description = PlainChild(item, L"description");
    // Description and full content stand in for each other. An item with content:encoded alone
    // gets it as both texts, and one with a description alone gets that as both.
    if (!description)
        description = content;
    out.strDescription = RssMarkup(description);
    out.strDescription.Trim();
    out.strContent = RssMarkup(content ? content : description);
    out.strContent.Trim();
    out.bHasTitle = title != nullptr;
    out.bHasDate = date != nullptr;
    out.bHasAuthor = author != nullptr;
    out.bHasSource = source != nullptr;
    out.bHasDescription = description != nullptr;
    out.bHasContent = content != nullptr;
    for (int i = 0; i < item->NumObjects(); ++i) {
        const COXParserElement* child = AsElement(item->Object(i));
        // An item may carry several enclosures; they are kept in document order, and those without
        // an address are passed over.
        if (IsPlainNamed(child, L"enclosure")) {
            const CString address = Resolve(child, child->AttributeValue(L"url"), pageUrl);
            if (!address.IsEmpty())
                out.enclosures.push_back(address);
        }
    }
}

// Fills out from one Atom entry and expects it freshly made. The feed element is needed as well,
// because the author may be given there instead of in the entry.
void ReadAtomEntry(const COXParserElement* feed, const COXParserElement* entry, const CString& pageUrl,
                   COXFeedItem& out) {
    for (int i = 0; i < entry->NumObjects(); ++i) {
        const COXParserElement* link = AsElement(entry->Object(i));
        if (!IsNamed(link, L"link"))
            continue;
        CString rel = link->AttributeValue(L"rel");
        rel.Trim();
        const CString address = Resolve(link, link->AttributeValue(L"href"), pageUrl);
        if (address.IsEmpty())
            continue;
        if (rel.CompareNoCase(L"enclosure") == 0)
            out.enclosures.push_back(address);
        else if ((rel.IsEmpty() || rel.CompareNoCase(L"alternate") == 0) && out.strLink.IsEmpty())
            out.strLink = address;
    }
    const COXParserElement* title = Child(entry, L"title");
    out.strTitle = AtomText(title);
    // The date of publication is preferred; "updated" stands in when it is missing, and bHasDate
    // is true for either.
    const COXParserElement* date = Child(entry, L"published");
    if (!date)
        date = Child(entry, L"updated");
    out.strDate = CollapseBlanks(OwnText(date).view());
    // An entry without an author has the feed's.
    const COXParserElement* author = Child(entry, L"author");
    if (!author)
        author = Child(feed, L"author");
    out.strAuthor = AtomPersonName(author);
    const COXParserElement* source = Child(entry, L"source");
    // The source's name is its title. A source without one sets bHasSource but leaves strSource
    // empty.
    if (source)
        out.strSource = AtomText(Child(source, L"title"));
    const COXParserElement* content = Child(entry, L"content");
    const COXParserElement* description = Child(entry, L"summary");
    if (!description)
        description = content;
    out.strDescription = AtomMarkup(description);
    out.strDescription.Trim();
    out.strContent = AtomMarkup(content ? content : description);
    out.strContent.Trim();
    out.bHasTitle = title != nullptr;
    out.bHasDate = date != nullptr;
    out.bHasAuthor = author != nullptr;
    out.bHasSource = source != nullptr;
    out.bHasDescription = description != nullptr;
    out.bHasContent = content != nullptr;
}

// The root is the node above the feed element: its direct children are searched, not its own name.
// Names are matched without their prefix, so "rdf:RDF" is found as "RDF".
const COXParserElement* FeedElement(const COXParserElement* root) {
    return FirstChild(root, [](const COXParserElement* e) {
        return IsNamed(e, L"rss") || IsNamed(e, L"RDF") || IsNamed(e, L"feed");
    });
}

// ---- Dates

struct Stamp {
    // A date being read, before any shift between zones. Fields the text does not give stay 0, so
    // a date without a time means midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Tells a text with offset 0, such as one ending in "Z", from a text without a zone. LocalDate
    // converts the first and takes the second as it stands.
    bool zoned = false;
    // For example 120 for "+02:00" and -300 for "-0500". UTC is the written time minus this value.
    int offsetMinutes = 0;  // local time of the text minus UTC
};

bool Valid(const Stamp& s) {
    // Month and day start at 1, so fields left at 0 by a reader are refused here. Second 60 is let
    // through for leap seconds, and LocalDate lowers it to 59.
    return s.year >= 100 && s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31 && s.hour >= 0 &&
           s.hour <= 23 && s.minute >= 0 && s.minute <= 59 && s.second >= 0 && s.second <= 60;
}

// Reads exactly count digits at text[at]; false when they are not there.
bool Digits(std::wstring_view text, size_t& at, size_t count, int& value) {
    // The position moves on just when all the digits are there. On failure value may already hold
    // part of the number, so callers must not use it.
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const wchar_t c = text[at + i];
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    at += count;
    return true;
}

// "+08:00", "-0500", "+08", "Z"; true with the offset when the rest of the text is a zone.
bool NumericZone(std::wstring_view zone, int& minutes) {
    if (zone == L"Z" || zone == L"z") {
        minutes = 0;
        return true;
    }
    if (zone.empty() || (zone[0] != L'+' && zone[0] != L'-'))
        return false;
    size_t at = 1;
    int hours = 0, mins = 0;
    if (!Digits(zone, at, 2, hours))
        return false;
    // The colon and the minutes are optional: "+08", "+0800" and "+08:00" all give 480.
    if (at < zone.size() && zone[at] == L':')
        ++at;
    if (at < zone.size() && !Digits(zone, at, 2, mins))
        return false;
    if (at != zone.size() || hours > 23 || mins > 59)
        return false;
    // The sign applies to hours and minutes together, so "-03:30" is -(3 * 60 + 30) = -210.
    // minutes is set just before a true result and is left unchanged on failure.
    minutes = (zone[0] == L'-' ? -1 : 1) * (hours * 60 + mins);
    return true;
}

// 2003-06-10, 2003-06-10T04:00, 2003-06-10T04:00:00.25+02:00, with "T" or a blank.
bool ReadIsoDate(std::wstring_view text, Stamp& s) {
    size_t at = 0;
    // The conditions run from left to right, and the length is checked before text[at++] reads a
    // separator and steps over it. Reordering them could read past the end of the view.
    if (!Digits(text, at, 4, s.year) || at >= text.size() || text[at++] != L'-' ||
        !Digits(text, at, 2, s.month) || at >= text.size() || text[at++] != L'-' ||
        !Digits(text, at, 2, s.day))
        return false;
    if (at == text.size())
        return Valid(s);
    if (text[at] != L'T' && text[at] != L't' && text[at] != L' ')
        return false;
    ++at;
    if (!Digits(text, at, 2, s.hour) || at >= text.size() || text[at++] != L':' ||
        !Digits(text, at, 2, s.minute))
        return false;
    if (at < text.size() && text[at] == L':') {
        ++at;
        if (!Digits(text, at, 2, s.second))
            return false;
        // A fraction of a second is skipped and not rounded: "04:00:00.25" gives second 0.
        if (at < text.size() && (text[at] == L'.' || text[at] == L','))
            for (++at; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
            }
    }
    std::wstring_view zone = text.substr(at);
    // Blanks may stand before the zone, as in "2003-06-10 04:00:00 +0200". Whatever remains after
    // them must be a complete numeric zone, or the whole text is refused.
    while (!zone.empty() && zone.front() == L' ')
        zone.remove_prefix(1);
    if (!zone.empty()) {
        if (!NumericZone(zone, s.offsetMinutes))
            return false;
        s.zoned = true;
    }
    return Valid(s);
}

// [Tue,] 10 Jun 2003 04:00[:00] [zone] [(comment)]; the year may have two digits.
bool ReadRfc822Date(std::wstring_view text, Stamp& s) {
    // The weekday before the comma is dropped without being checked against the date.
    if (const size_t comma = text.find(L','); comma != std::wstring_view::npos)
        text.remove_prefix(comma + 1);
    // A trailing comment names the zone again: "+0100 (CET)".
    if (!text.empty() && text.back() == L')')
        if (const size_t open = text.rfind(L'('); open != std::wstring_view::npos)
            text = text.substr(0, open);
    std::vector<std::wstring_view> parts;
    for (size_t at = 0; at < text.size();) {
        while (at < text.size() && text[at] == L' ')
            ++at;
        // When no further blank is found, find gives npos, and the smaller value is the text's
        // length, so the last part ends there.
        const size_t end = std::min(text.find(L' ', at), text.size());
        if (end > at)
            parts.push_back(text.substr(at, end - at));
        at = end;
    }
    // Four parts are day, month, year and time; a fifth is the zone.
    if (parts.size() < 4 || parts.size() > 5)
        return false;
    static constexpr const wchar_t* kMonths[] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                                 L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
    s.month = 0;
    // The first three letters decide, so "June" is read like "Jun". An unknown name leaves the
    // month 0, which Valid refuses at the end.
    for (int m = 0; m < 12; ++m)
        if (parts[1].size() >= 3 && SameNoCase(parts[1].substr(0, 3), kMonths[m]))
            s.month = m + 1;
    size_t at = 0;
    // One digit is read for "5" and two for "05". The position must then be at the part's end, so
    // "10th" is refused.
    if (!Digits(parts[0], at, parts[0].size() == 1 ? 1 : 2, s.day) || at != parts[0].size())
        return false;
    at = 0;
    const size_t yearDigits = parts[2].size();
    if ((yearDigits != 2 && yearDigits != 4) || !Digits(parts[2], at, yearDigits, s.year))
        return false;
    // Two digits below 50 belong to the 2000s and the rest to the 1900s: "03" is 2003, "49" is
    // 2049 and "50" is 1950.
    if (yearDigits == 2)
        s.year += s.year < 50 ? 2000 : 1900;
    at = 0;
    const std::wstring_view time = parts[3];
    if (!Digits(time, at, 2, s.hour) || at >= time.size() || time[at++] != L':' ||
        !Digits(time, at, 2, s.minute))
        return false;
    if (at < time.size()) {
        if (time[at] != L':')
            return false;
        ++at;
        if (!Digits(time, at, 2, s.second) || at != time.size())
            return false;
    }
    if (parts.size() == 5) {
        static constexpr struct {
            const wchar_t* name;
            // Local time minus UTC in whole hours, turned into minutes when used: "EST" gives -5 *
            // 60 = -300.
            int hours;
        } kZones[] = {{L"GMT", 0},
                      {L"UT", 0},
                      {L"UTC", 0},
                      {L"Z", 0},
                      {L"EST", -5},
                      {L"EDT", -4},
                      {L"CST", -6},
                      {L"CDT", -5},
                      {L"MST", -7},
                      {L"MDT", -6},
                      {L"PST", -8},
                      {L"PDT", -7},
                      // Names sites write beyond RFC 822's, those that name one zone only.
                      {L"WET", 0},
                      {L"WEST", 1},
                      {L"CET", 1},
                      {L"CEST", 2},
                      {L"MET", 1},
                      {L"MEST", 2},
                      {L"EET", 2},
                      {L"EEST", 3},
                      {L"MSK", 3},
                      {L"HKT", 8},
                      {L"SGT", 8},
                      {L"JST", 9},
                      {L"KST", 9},
                      {L"AEST", 10},
                      {L"AEDT", 11},
                      {L"NZST", 12},
                      {L"NZDT", 13}};
        // Numeric zones are tried first and the table just when that fails. A zone neither knows
        // makes the read fail; dropping it would make LocalDate take a foreign time for a local
        // one.
        bool known = NumericZone(parts[4], s.offsetMinutes);
        for (const auto& zone : kZones)
            if (!known && SameNoCase(parts[4], zone.name)) {
                s.offsetMinutes = zone.hours * 60;
                known = true;
            }
        if (!known)
            return false;
        s.zoned = true;
    }
    return Valid(s);
}

// A tag that breaks a line stands between words as white space would.
bool BreaksLine(std::wstring_view tag) {
    // The tag is given from its "<" on, and the name starts after "<" or "</", so end tags count
    // like start tags. "<br/>" and "</p>" give "br" and "p"; a comment gives an empty name, which
    // matches nothing.
    size_t at = tag.size() > 1 && tag[1] == L'/' ? 2 : 1;
    size_t end = at;
    while (end < tag.size() && (IsAsciiAlpha(tag[end]) || (tag[end] >= L'0' && tag[end] <= L'9')))
        ++end;
    const std::wstring_view name = tag.substr(at, end - at);
    for (const wchar_t* block :
         {L"br", L"p", L"div", L"li", L"tr", L"td", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6"})
        if (SameNoCase(name, block))
            return true;
    return false;
}

}  // namespace

// The root element's name decides; a feed without items is still a feed.
bool COXFeedReader::IsFeed(const COXParserElement* root) {
    return FeedElement(root) != nullptr;
}

// Items are added after those already in the vector, which is not emptied. True means a feed was
// recognised, even when it holds no items; on false the vector is unchanged.
bool COXFeedReader::ReadItems(const COXParserElement* root, const CString& pageUrl,
                              std::vector<COXFeedItem>& items) {
    const COXParserElement* feed = FeedElement(root);
    if (!feed)
        return false;
    if (IsNamed(feed, L"feed")) {
        for (int i = 0; i < feed->NumObjects(); ++i)
            if (const COXParserElement* entry = AsElement(feed->Object(i)); IsNamed(entry, L"entry")) {
                COXFeedItem item;
                ReadAtomEntry(feed, entry, pageUrl, item);
                items.push_back(std::move(item));
            }
        return true;
    }
    // RSS 0.9x and 2.0 keep their items in the channel, RSS 1.0 beside it.
    const COXParserElement* holder = IsNamed(feed, L"rss") ? PlainChild(feed, L"channel") : feed;
    if (!holder)
        return false;
    for (int i = 0; i < holder->NumObjects(); ++i)
        if (const COXParserElement* entry = AsElement(holder->Object(i)); IsNamed(entry, L"item")) {
            COXFeedItem item;
            ReadRssItem(entry, pageUrl, item);
            items.push_back(std::move(item));
        }
    return true;
}

CString COXFeedReader::LocalDate(const CString& text) {
    CString trimmed = CollapseBlanks(text.view());
    Stamp s;
    // The ISO form is tried first. A failed read may leave some fields set, so the stamp is made
    // new before the RFC 822 form is tried. A text neither can read goes to COXGMTDateTime.
    if (!ReadIsoDate(trimmed.view(), s) && !(s = Stamp{}, ReadRfc822Date(trimmed.view(), s)))
        return COXGMTDateTime(trimmed).GetLocalDateTime(COleDateTime(), kDateFormat);
    // Without a zone the time is formatted as written, with no shift.
    if (!s.zoned)
        return COleDateTime(s.year, s.month, s.day, s.hour, s.minute, std::min(s.second, 59))
            .Format(kDateFormat);
    namespace chr = std::chrono;
    // The offset is taken off to reach UTC: 04:00 at "+02:00" gives minutes 0 - 120, which is
    // 02:00, and 04:00 at "-0500" gives 0 + 300, which is 09:00. Minutes outside 0 to 59 are fine,
    // as these are durations and carry over into hours and days.
    const auto utc = chr::sys_days(chr::year(s.year) / chr::month(s.month) / chr::day(s.day)) +
                     chr::hours(s.hour) + chr::minutes(s.minute - s.offsetMinutes) +
                     chr::seconds(std::min(s.second, 59));
    COleDateTime local(static_cast<std::time_t>(chr::system_clock::to_time_t(utc)));
    // A moment that cannot be held as a local date is replaced by the current time, so the result
    // is still a date.
    if (local.GetStatus() != COleDateTime::valid)
        return COleDateTime::GetCurrentTime().Format(kDateFormat);
    return local.Format(kDateFormat);
}

CString COXFeedReader::HtmlToText(const CString& html) {
    const std::wstring_view text = html.view();
    std::wstring shown;
    shown.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(L'<', at);
        const size_t end = open == std::wstring_view::npos ? text.size() : open;
        // References are decoded just in the runs between tags, and the result is not scanned
        // again. "&lt;b&gt;" therefore comes out as the visible text "<b>" and is not removed as a
        // tag.
        COXHtmlEntity::AppendDecoded(shown, text.substr(at, end - at));
        if (open == std::wstring_view::npos)
            break;
        // A "<" that opens no tag is text.
        const wchar_t next = open + 1 < text.size() ? text[open + 1] : 0;
        // In "1 < 2" a blank follows the "<", so it is copied and the scan goes on one character
        // later.
        if (!IsAsciiAlpha(next) && next != L'/' && next != L'!' && next != L'?') {
            shown += L'<';
            at = open + 1;
            continue;
        }
        size_t close;
        if (text.substr(open).starts_with(L"<!--")) {
            // A comment may contain ">", so it has to be skipped up to "-->" and not up to the
            // first ">". If it is not closed, the rest of the text is dropped.
            close = text.find(L"-->", open + 4);
            close = close == std::wstring_view::npos ? text.size() : close + 3;
        } else {
            close = text.find(L'>', open);
            // The same holds for a tag that is not closed: everything from its "<" on is left out.
            close = close == std::wstring_view::npos ? text.size() : close + 1;
        }
        // Inline tags add nothing, so "<b>B</b>ig" stays "Big", while "<p>One</p><p>Two</p>" must
        // not become "OneTwo". Doubled blanks from neighbouring tags are reduced to one at the
        // end.
        if (BreaksLine(text.substr(open, close - open)))
            shown += L' ';
        at = close;
    }
    return CollapseBlanks(shown);
}
