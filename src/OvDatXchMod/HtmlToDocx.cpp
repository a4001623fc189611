// The .docx package of our own.
#include "OvDatXchMod/HtmlToDocx.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvDatXchMod/ReportPictures.h"

namespace MSWORDREPORT {

namespace {

namespace fs = std::filesystem;

// A4 in twips, one-inch margins; the text width is what a picture may take.
constexpr int kPageWidth = 11906;
// Both page sizes are written into the section properties at the end of the document.
constexpr int kPageHeight = 16838;
// The page margins in DocumentWriter::Write are written out as 1440 in the XML text, so a change
// here must be made there too, or the text width no longer fits the page.
constexpr int kMargin = 1440;
// 11906 - 2 * 1440 = 9026 twips; tables share out this width among their columns.
constexpr int kTextWidth = kPageWidth - 2 * kMargin;
// An inch has 914400 EMU, the unit of drawing sizes, and 96 pixels here: 914400 / 96 = 9525.
constexpr long long kEmuPerPixel = 9525;
// A pixel is 1440 / 96 = 15 twips, so 9026 / 15 allows 601 pixels.
constexpr int kMaxPictureWidth = kTextWidth / 15;  // pixels at 96 per inch

// Changes A to Z only, so the result does not depend on the locale; tag names, style properties
// and colour names need no more.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// A text of nothing but blanks gives an empty one. The kept-blank marks are not trimmed, but
// Attribute has already turned them into blanks in the values passed here.
std::wstring Trim(const std::wstring& text) {
    size_t start = text.find_first_not_of(L" \t\r\n\f");
    if (start == std::wstring::npos)
        return std::wstring();
    size_t end = text.find_last_not_of(L" \t\r\n\f");
    return text.substr(start, end - start + 1);
}

// The markup parser drops the blanks between a tag and the text after it; they are kept as this
// mark, or the next where they hold a line end, which count as white space.
constexpr wchar_t kKeptBlank = 0xE000;
// Kept apart from the plain blank because a line end between two PRE pieces parts them, while a
// blank does not; Text looks for this mark.
constexpr wchar_t kKeptLineEnd = 0xE006;

// The two kept marks count as blanks and so fold like any other. The no-break, tab and PRE marks
// are left out on purpose: they must come through the folding in Text.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == kKeptBlank ||
           c == kKeptLineEnd;
}

// Puts one mark in place of all the blanks that follow a ">". For "<b>", blank, line end, blank,
// "x" the result is "<b>", one line-end mark, "x".
std::wstring KeepBlanksAfterTags(const std::wstring& html) {
    std::wstring kept;
    kept.reserve(html.size());
    bool afterTag = false;
    for (wchar_t c : html) {
        if (afterTag && IsSpace(c)) {
            const bool lineEnd = c == L'\n' || c == L'\r';
            // The last character kept is either the ">" or the mark already written for this
            // stretch of blanks. A mark is written only in the first case; in the second a line
            // end turns the blank mark into the line-end mark, and nothing turns it back.
            if (kept.back() != kKeptBlank && kept.back() != kKeptLineEnd)
                kept += lineEnd ? kKeptLineEnd : kKeptBlank;
            else if (lineEnd)
                kept.back() = kKeptLineEnd;
            // The flag stays set, so the whole stretch of blanks is taken up before other text
            // ends it.
            continue;
        }
        afterTag = c == L'>';
        kept += c == kKeptBlank ? L' ' : c;
    }
    return kept;
}

// A no-break space ("&nbsp;", "&#160;", "&#xA0;" or the character) outside tags, which the
// markup parser reads as a blank and Text would fold: kept as this mark, written U+00A0.
constexpr wchar_t kNoBreak = 0xE001;
// A tab reference ("&#9;", as the report writes a plain text's tab) outside tags: a tab.
constexpr wchar_t kTab = 0xE002;
// The blanks and line ends inside PRE, which the markup parser would drop or Text would fold.
constexpr wchar_t kPreBlank = 0xE003;
// One mark stands for one line end, so empty lines inside a PRE survive as several marks in a row.
constexpr wchar_t kPreBreak = 0xE004;
// The line end right after a PRE's start tag: dropped where the PRE starts a block, a line end
// where it goes on from a PRE piece before it.
constexpr wchar_t kPreOpening = 0xE005;

// The marks fill the range 0xE000 to 0xE006 without a gap. A new mark must lie inside the tested
// range, or it would neither be cleared from the page's own text nor from attribute values.
bool IsMark(wchar_t c) {
    return c >= kKeptBlank && c <= kKeptLineEnd;
}

// Copies the page and replaces no-break spaces and tab references outside tags with marks. Text
// turns these back into U+00A0 and a tab once the blanks have been folded.
std::wstring KeepNoBreakSpaces(const std::wstring& html) {
    std::wstring kept;
    kept.reserve(html.size());
    bool inTag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        const wchar_t c = html[i];
        // Only a "<" followed by a letter or a slash opens a tag, so the text "1 < 2" does not
        // switch the replacement off.
        if (c == L'<' && i + 1 < html.size() && (std::iswalpha(html[i + 1]) || html[i + 1] == L'/'))
            inTag = true;
        else if (c == L'>')
            inTag = false;
        if (!inTag && c == 0xA0) {
            kept += kNoBreak;
            continue;
        }
        if (!inTag && c == L'&') {
            bool found = false;
            static const std::pair<const wchar_t*, wchar_t> kReferences[] = {
                {L"&nbsp;", kNoBreak}, {L"&#160;", kNoBreak}, {L"&#xa0;", kNoBreak}, {L"&#xA0;", kNoBreak},
                {L"&#XA0;", kNoBreak}, {L"&#9;", kTab},       {L"&#x9;", kTab},      {L"&#X9;", kTab}};
            for (const auto& [name, mark] : kReferences) {
                const std::wstring_view reference(name);
                if (std::wstring_view(html).substr(i, reference.size()) == reference) {
                    kept += mark;
                    // The loop adds the last step itself: for "&nbsp;" the index moves on by 5
                    // here and by 1 there.
                    i += reference.size() - 1;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        // A character of the page that happens to equal a mark becomes a blank. Later passes and
        // Text can then rely on each mark having been put there by this code.
        kept += IsMark(c) ? L' ' : c;
    }
    return kept;
}

// Where the tag starting at html[at] ends: after its ">", at a "<" that starts the next one, or at
// the text's end. A quote opens a value only after "=", as DropStrayQuotes leaves it.
size_t TagEnd(const std::wstring& html, size_t at) {
    // Only a quote that follows "=", with nothing but blanks between, opens a value. Inside a
    // value ">" and "<" do not end the tag, so title="a>b" is passed over whole.
    bool afterEquals = false;
    wchar_t quote = 0;
    for (size_t i = at + 1; i < html.size(); ++i) {
        const wchar_t c = html[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'>') {
            return i + 1;
        } else if (c == L'<') {
            return i;
        } else if ((c == L'"' || c == L'\'') && afterEquals) {
            quote = c;
            afterEquals = false;
        } else if (c == L'=') {
            afterEquals = true;
        } else if (!IsSpace(c)) {
            afterEquals = false;
        }
    }
    return html.size();
}

// Whether a start or end tag begins at html[at].
bool StartsTag(const std::wstring& html, size_t at) {
    if (html[at] != L'<' || at + 1 >= html.size())
        return false;
    // For an end tag the letter after the slash counts. "<3", "< b" and a "</" at the very end of
    // the text start no tag.
    const wchar_t next = html[at + 1] == L'/' && at + 2 < html.size() ? html[at + 2] : html[at + 1];
    return std::iswalpha(next) != 0;
}

// The tag's name in lower case (without "/").
std::wstring TagName(const std::wstring& html, size_t at) {
    // The caller must have made sure that a character follows the "<"; StartsTag, or a match on
    // "</", does that.
    size_t i = at + (html[at + 1] == L'/' ? 2 : 1);
    std::wstring name;
    // The name ends at the first character that is no ASCII letter, digit or hyphen: "</H1>" gives
    // "h1", and "<o:p>" gives "o".
    for (; i < html.size() && html[i] < 0x80 && (std::iswalnum(html[i]) || html[i] == L'-'); ++i)
        name += static_cast<wchar_t>(std::towlower(html[i]));
    return name;
}

// Comments go whole, and the text of script, style and title (raw text up to the matching end
// tag), which the markup parser would read as markup: a "<b>" in a script's string swallowed the
// rest. None of them is written.
std::wstring DropRawText(const std::wstring& html) {
    std::wstring kept;
    kept.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        // A comment without its end swallows the rest of the text.
        if (html.compare(i, 4, L"<!--") == 0) {
            const size_t end = html.find(L"-->", i + 4);
            i = end == std::wstring::npos ? html.size() : end + 3;
            continue;
        }
        if (!StartsTag(html, i)) {
            kept += html[i++];
            continue;
        }
        const size_t end = TagEnd(html, i);
        const bool closing = html[i + 1] == L'/';
        const std::wstring name = TagName(html, i);
        // The start tag itself is copied, and the end tag is copied by a later turn of the loop.
        // The parser therefore gets an empty element instead of an unclosed one.
        kept.append(html, i, end - i);
        i = end;
        // A tag that closes itself with "/>" has no raw text, so nothing after it is dropped.
        if (closing || (name != L"script" && name != L"style" && name != L"title") ||
            (end >= 2 && html[end - 1] == L'>' && html[end - 2] == L'/'))
            continue;
        // The raw text runs to the end tag of the same name (any case).
        while (i < html.size() && !(html.compare(i, 2, L"</") == 0 && TagName(html, i) == name))
            ++i;
    }
    return kept;
}

// Inside PRE every blank and line end (CR, LF or CRLF, also written as a reference) is kept as a
// mark, the line end that opens it as its own. A PRE ends at its end tag or at the end tag of an
// element open before it but a phrase's (a span's or a b's end tag there is passed over, as a
// browser does).
std::wstring KeepPreformatted(const std::wstring& html) {
    std::wstring kept;
    kept.reserve(html.size());
    std::vector<std::wstring> open;  // the elements open, outermost first
    // How many elements of each name are open. It answers at once whether an end tag has a
    // partner, without a search through the whole stack for every stray one.
    std::unordered_map<std::wstring, int> openCount;
    // The last entry is the innermost PRE. The list is empty outside PRE, where characters are
    // copied unchanged.
    std::vector<size_t> pres;  // where each open PRE stands in open
    // Set only between a PRE's start tag and the next character or tag, so that just a line end
    // standing right there gets the opening mark.
    bool opened = false;
    auto pop = [&] {
        --openCount[open.back()];
        open.pop_back();
    };
    static const wchar_t* const kVoid[] = {L"br",  L"img",  L"hr",   L"meta", L"link",  L"input",
                                           L"col", L"area", L"base", L"wbr",  L"param", L"source"};
    for (size_t i = 0; i < html.size();) {
        if (StartsTag(html, i)) {
            const size_t end = TagEnd(html, i);
            const bool closing = html[i + 1] == L'/';
            const std::wstring name = TagName(html, i);
            kept.append(html, i, end - i);
            i = end;
            // A tag inside the PRE ends the opening as well: a line end after "<pre><b>" is an
            // ordinary one.
            opened = !closing && name == L"pre";
            if (closing) {
                // An end tag of no open element is left alone; one of an element open closes the
                // elements inside it (each popped once, so a page of unclosed tags costs no more).
                static const wchar_t* const kPhrasing[] = {
                    L"a",    L"abbr", L"b",    L"bdi",   L"bdo",  L"big",    L"cite",   L"code",
                    L"data", L"dfn",  L"em",   L"font",  L"i",    L"kbd",    L"mark",   L"nobr",
                    L"q",    L"s",    L"samp", L"small", L"span", L"strike", L"strong", L"sub",
                    L"sup",  L"time", L"tt",   L"u",     L"var"};
                // True when the end tag's partner was opened before the innermost PRE, that is,
                // when no element of that name stands at or after the PRE in the stack.
                const bool inPre = openCount[name] > 0 && !pres.empty() &&
                                   std::find(open.begin() + static_cast<std::ptrdiff_t>(pres.back()),
                                             open.end(), name) == open.end();
                // In "<span><pre>a</span> b</pre>" the span's end tag changes nothing, so the
                // blank before "b" is still kept as a PRE blank. With a div in place of the span
                // the PRE ends there.
                if (inPre && std::any_of(std::begin(kPhrasing), std::end(kPhrasing),
                                         [&](const wchar_t* tag) { return name == tag; }))
                    continue;
                if (openCount[name] > 0) {
                    // The count above 0 guarantees that the name is found before the stack runs
                    // empty.
                    while (open.back() != name)
                        pop();
                    pop();
                    // A PRE whose place lies beyond the shortened stack was closed along with it.
                    // With div and pre open, pres holds 1; "</div>" leaves a stack of size 0, and
                    // the entry goes.
                    while (!pres.empty() && pres.back() >= open.size())
                        pres.pop_back();
                }
            } else if (std::none_of(std::begin(kVoid), std::end(kVoid),
                                    [&](const wchar_t* tag) { return name == tag; }) &&
                       !(end >= 2 && html[end - 1] == L'>' && html[end - 2] == L'/')) {
                if (opened) {
                    if (!open.empty() && open.back() == L"p")  // a PRE closes an open paragraph
                        pop();
                    // Taken before the PRE is pushed, so the number is the place the PRE itself
                    // will have.
                    pres.push_back(open.size());
                }
                // Void tags and tags closed with "/>" never get here. They have no end tag and
                // would otherwise stay on the stack.
                open.push_back(name);
                ++openCount[name];
            }
            continue;
        }
        wchar_t c = html[i];
        size_t used = 1;
        if (!pres.empty() && c == L'&') {
            std::wstring read;
            // A blank or line end written as a reference, such as "&#32;" or "&#10;", is treated
            // like the character. The length does not count the "&", hence the 1 added. Other
            // references are left for the markup parser.
            if (size_t length = COXHtmlEntity::ReadReference(html, i + 1, read);
                length > 0 && read.size() == 1 && IsSpace(read[0])) {
                c = read[0];
                used = length + 1;
            }
        }
        if (pres.empty()) {
            kept += c;
            ++i;
            continue;
        }
        // CRLF counts as one line end, but only when both are written as characters; a CR from a
        // reference has used above 1 and stands alone.
        if (c == L'\r' && used == 1 && i + 1 < html.size() && html[i + 1] == L'\n')
            ++used;  // CRLF
        i += used;
        const bool lineEnd = c == L'\n' || c == L'\r';
        // The opening line end gets its own mark because this pass cannot tell whether the PRE
        // starts a block or goes on from a piece before it. Text decides that with m_preOpening.
        if (opened && lineEnd) {
            opened = false;
            kept += kPreOpening;
            continue;
        }
        opened = false;
        if (c == L' ')
            kept += kPreBlank;
        else if (lineEnd)
            kept += kPreBreak;
        else if (c == L'\t')
            kept += kTab;
        else
            kept += c;
    }
    return kept;
}

// Pages carry tags with a quote outside any value (<div "="">, a title split as we'll=""); the
// markup parser takes such a quote as the start of a value that runs on to the end of the text, and
// the tag and all after it became text. Inside a start tag, a quote that does not open a value
// (after "=") is dropped.
std::wstring DropStrayQuotes(const std::wstring& html) {
    std::wstring kept;
    kept.reserve(html.size());
    bool inTag = false;
    bool afterEquals = false;
    wchar_t quote = 0;
    for (size_t i = 0; i < html.size(); ++i) {
        const wchar_t c = html[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (!inTag) {
            // End tags are not watched, since only a start tag carries attributes.
            inTag = c == L'<' && i + 1 < html.size() && std::iswalpha(html[i + 1]);
        } else if (c == L'>' || c == L'<') {
            // A "<" inside a tag ends that tag and may start the next, so a tag that was never
            // closed does not spread over the following ones.
            inTag = c == L'<' && i + 1 < html.size() && std::iswalpha(html[i + 1]);
            afterEquals = false;
        } else if (c == L'"' || c == L'\'') {
            // In <div "="> the quote is left out. In <div "=""> the first quote goes and the other
            // two stay as an empty value, which gives <div ="">.
            if (!afterEquals)
                continue;
            quote = c;
            afterEquals = false;
        } else if (c == L'=') {
            afterEquals = true;
        } else if (!IsSpace(c)) {
            afterEquals = false;
        }
        kept += c;
    }
    return kept;
}

// An attribute's value without the kept-blank marks.
std::wstring Attribute(const COXParserElement* element, const wchar_t* name) {
    std::wstring value = element->AttributeValue(name).str();
    // The passes that set marks take any ">" for the end of a tag, even one inside a quoted value,
    // so marks can end up in a value such as title="a> b". They become blanks again here.
    std::replace_if(value.begin(), value.end(), IsMark, L' ');
    return value;
}

// Text for an XML document: markup characters escaped, characters XML cannot hold dropped.
void AppendEscaped(std::wstring& out, const std::wstring& text) {
    std::wstring kept;
    kept.reserve(text.size());
    // Control characters other than tab and line end, surrogates, 0xFFFE, 0xFFFF and values above
    // 0x10FFFF go. One of them would make the whole document unreadable as XML.
    for (wchar_t c : text)
        if (!((c < 0x20 && c != L'\t' && c != L'\n') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
              c == 0xFFFF || static_cast<unsigned long>(c) > 0x10FFFF))
            kept += c;
    COXHtmlEntity::AppendEscaped(out, kept);
}

// Reads a number at the start of a text and ignores what follows: "12.5pt" gives 12. The fallback
// is returned when no digit comes after the blanks and an optional sign.
int ToInt(const std::wstring& text, int fallback) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (i >= text.size() || !std::iswdigit(text[i]))
        return fallback;
    long long value = 0;
    // Reading stops once the value has reached 1000000, so it has at most seven digits, 9999999,
    // and fits an int whatever the length of the text.
    for (; i < text.size() && std::iswdigit(text[i]) && value < 1000000; ++i)
        value = value * 10 + (text[i] - L'0');
    return static_cast<int>(negative ? -value : value);
}

// "RRGGBB" of a CSS or font colour; empty when it is not one.
std::wstring ParseColour(const std::wstring& raw) {
    std::wstring text = Lower(Trim(raw));
    static const std::pair<const wchar_t*, const wchar_t*> kNamed[] = {
        {L"black", L"000000"},  {L"white", L"FFFFFF"},  {L"red", L"FF0000"},    {L"green", L"008000"},
        {L"blue", L"0000FF"},   {L"yellow", L"FFFF00"}, {L"gray", L"808080"},   {L"grey", L"808080"},
        {L"navy", L"000080"},   {L"maroon", L"800000"}, {L"purple", L"800080"}, {L"orange", L"FFA500"},
        {L"silver", L"C0C0C0"}, {L"teal", L"008080"},   {L"lime", L"00FF00"},   {L"fuchsia", L"FF00FF"},
        {L"aqua", L"00FFFF"},   {L"olive", L"808000"}};
    for (const auto& [name, value] : kNamed)
        if (text == name)
            return value;
    auto hex = [](const std::wstring& digits) {
        return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
    };
    if (!text.empty() && text[0] == L'#') {
        std::wstring digits = text.substr(1);
        // The short form doubles each digit: "#f80" becomes "ff8800" and is returned as "FF8800".
        if (digits.size() == 3 && hex(digits))
            digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
        if (digits.size() != 6 || !hex(digits))
            return std::wstring();
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](wchar_t c) { return std::towupper(c); });
        return digits;
    }
    if (text.rfind(L"rgb(", 0) == 0 && text.back() == L')') {
        // Takes off "rgb(" at the front and ")" at the end, five characters in all.
        std::wstring inner = text.substr(4, text.size() - 5);
        int parts[3] = {0, 0, 0};
        size_t start = 0;
        for (int& part : parts) {
            size_t comma = inner.find(L',', start);
            // Each part is held to 0..255, and a part that is missing or no number stays 0.
            // "rgb(255, 128, 0)" gives "FF8000".
            part = std::clamp(
                ToInt(inner.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start),
                      0),
                0, 255);
            if (comma == std::wstring::npos)
                break;
            start = comma + 1;
        }
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring colour;
        for (int part : parts) {
            colour += kDigits[part / 16];
            colour += kDigits[part % 16];
        }
        return colour;
    }
    // An empty result tells the caller to keep the colour it has inherited.
    return std::wstring();
}

// Half-points of a CSS size ("12pt", "16px"); 0 when it is not one.
int ParseCssSize(const std::wstring& raw) {
    std::wstring text = Lower(Trim(raw));
    int number = ToInt(text, 0);
    if (number <= 0)
        return 0;
    // A pixel is three quarters of a point, so one and a half half-points: "16px" gives 24, which
    // is 12 points. The limits allow 1 to 1638 points.
    if (text.find(L"px") != std::wstring::npos)
        return std::clamp(number * 3 / 2, 2, 3276);
    if (text.find(L"pt") != std::wstring::npos)
        return std::clamp(number * 2, 2, 3276);
    // Other units, such as "em" or "%", give 0, and the inherited size stays.
    return 0;
}

// Half-points of a font tag's size (1..7, or +n/-n from 3).
int ParseFontTagSize(const std::wstring& raw) {
    static const int kPoints[] = {8, 10, 12, 14, 18, 24, 36};
    std::wstring text = Trim(raw);
    if (text.empty())
        return 0;
    // A signed size counts from 3: "+1" reads as 1, becomes 4 and gives 14 points, returned as 28.
    // "-1" becomes 2 and gives 20.
    int size = ToInt(text, 0);
    if (text[0] == L'+' || text[0] == L'-')
        size += 3;
    // An unsigned 0 means that no number was read. A signed size may come to 0, as "-3" does, and
    // is then raised to 1 below.
    if (size == 0 && text[0] != L'+' && text[0] != L'-')
        return 0;
    return kPoints[std::clamp(size, 1, 7) - 1] * 2;
}

// The declarations of a style attribute, names in lower case.
std::vector<std::pair<std::wstring, std::wstring>> ParseStyle(const std::wstring& style) {
    std::vector<std::pair<std::wstring, std::wstring>> declarations;
    size_t start = 0;
    while (start < style.size()) {
        size_t end = style.find(L';', start);
        std::wstring part = style.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        size_t colon = part.find(L':');
        // A part without a colon is skipped. The order of the declarations is kept, so a later one
        // wins when the caller applies them in turn.
        if (colon != std::wstring::npos)
            declarations.emplace_back(Lower(Trim(part.substr(0, colon))),
                                      Lower(Trim(part.substr(colon + 1))));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return declarations;
}

// The character formatting in force at a point of the tree. It is handed down and changed as a
// copy, so it ends with its element and needs no undoing. An empty colour and a size of 0 mean
// that nothing is written for them.
struct RunFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;  // 1 superscript, 2 subscript
    std::wstring colour;
    int halfPoints = 0;
};

// The pixel size from the picture's own header; false when it cannot be read.
bool PictureSize(const std::string& bytes, const std::string& kind, int& width, int& height) {
    // Goes through unsigned char, because a byte of 0x80 or more could otherwise be extended with
    // its sign and spoil the shifts below.
    auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    if (kind == "png") {
        // A PNG holds width and height as four bytes each, highest byte first, at offsets 16 and
        // 20. A value too large for an int turns negative and is refused at the end.
        width = static_cast<int>(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19));
        height = static_cast<int>(byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23));
    } else if (kind == "gif") {
        // A GIF holds them as two bytes each, lowest byte first.
        width = static_cast<int>(byte(6) | byte(7) << 8);
        height = static_cast<int>(byte(8) | byte(9) << 8);
    } else {
        // JPEG: walk the segments to a start-of-frame marker.
        size_t i = 2;
        width = height = 0;
        // The limit covers the furthest byte read for a segment, i + 8. A file that ends early, or
        // a place without the 0xFF of a marker, ends the walk with both sizes still 0.
        while (i + 9 < bytes.size() && byte(i) == 0xFF) {
            unsigned marker = byte(i + 1);
            size_t length = byte(i + 2) << 8 | byte(i + 3);
            // Markers C0 to CF start a frame except C4, C8 and CC, which do not carry the
            // picture's size. Height stands before width in the frame header.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = static_cast<int>(byte(i + 5) << 8 | byte(i + 6));
                width = static_cast<int>(byte(i + 7) << 8 | byte(i + 8));
                break;
            }
            // The length counts its own two bytes, so a smaller one is broken.
            if (length < 2)
                break;
            // Steps over the two marker bytes and then the length, which already includes its own
            // bytes.
            i += 2 + length;
        }
    }
    // The upper limit also keeps the products small when Picture scales one side by the other.
    return width > 0 && height > 0 && width < 100000 && height < 100000;
}

// Walks the HTML tree and writes the body of the document.
class DocumentWriter {
public:
    // m_out points into this very object, so a writer must not be copied. The media list belongs
    // to the caller, must outlive the writer and is filled as pictures are met.
    DocumentWriter(const fs::path& folder, std::vector<CHtmlToDocx::Media>& media)
        : m_folder(folder), m_media(media), m_out(&m_body) {}

    // Walks the tree from its body element, or from the root when there is none, and wraps the
    // result in the document element. m_body is not cleared, so a writer serves for one document.
    std::wstring Write(COXParserElement* root) {
        COXParserElement* body = FindBody(root);
        Children(body ? body : root, RunFormat());
        // A paragraph is written only when it is flushed; without this call, text at the end of
        // the page outside a block would be lost.
        FlushParagraph();
        std::wstring xml =
            L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            L"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            L"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            L"xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            L"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            L"xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
        xml += m_body;
        // The section properties must be the last element of the body.
        xml += L"<w:sectPr><w:pgSz w:w=\"" + std::to_wstring(kPageWidth) + L"\" w:h=\"" +
               std::to_wstring(kPageHeight) +
               L"\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
               L"w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
               L"w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
        return xml;
    }

private:
    // One open ul or ol. The innermost is last in m_lists, and each keeps its own counter, so an
    // inner list does not disturb the numbers of the outer one.
    struct ListLevel {
        bool numbered = false;
        int counter = 0;
    };

    static std::wstring Name(const COXParserElement* element) { return Lower(element->GetName().str()); }

    // Searches depth first, so the first body in document order is taken, however deep it stands.
    static COXParserElement* FindBody(COXParserElement* element) {
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserObject* child = element->Object(i);
            if (child->GetType() != COXParserObject::OX_ELEMENT)
                continue;
            auto* childElement = static_cast<COXParserElement*>(child);
            if (Name(childElement) == L"body")
                return childElement;
            if (COXParserElement* found = FindBody(childElement))
                return found;
        }
        return nullptr;
    }

    // Sends each child on in document order. Each gets the same format, so what one child changes
    // does not reach the next. Nodes that are neither element nor text, such as comments, leave no
    // trace.
    void Children(COXParserElement* element, const RunFormat& format) {
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserObject* child = element->Object(i);
            switch (child->GetType()) {
                case COXParserObject::OX_ELEMENT:
                    Element(static_cast<COXParserElement*>(child), format);
                    break;
                case COXParserObject::OX_TEXT:
                case COXParserObject::OX_CDATA:
                    Text(child->GetText().str(), format);
                    break;
                default:
                    break;
            }
        }
    }

    // The element's own formatting over the inherited one (tags, font attributes, inline style).
    static RunFormat Styled(COXParserElement* element, const std::wstring& name, RunFormat format) {
        // The steps run from the weakest source to the strongest: the tag, the font attributes,
        // then the inline style, which can also take back what the tag set.
        if (name == L"b" || name == L"strong" || name == L"th")
            format.bold = true;
        else if (name == L"i" || name == L"em" || name == L"cite")
            format.italic = true;
        else if (name == L"u" || name == L"ins")
            format.underline = true;
        else if (name == L"s" || name == L"strike" || name == L"del")
            format.strike = true;
        else if (name == L"sup")
            format.vertical = 1;
        else if (name == L"sub")
            format.vertical = 2;
        if (name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6') {
            // Half-points for h1 to h6: an h1 has 48, which is 24 points.
            static const int kHalfPoints[] = {48, 36, 28, 24, 20, 16};
            format.bold = true;
            format.halfPoints = kHalfPoints[name[1] - L'1'];
        }
        if (name == L"font") {
            std::wstring colour = ParseColour(Attribute(element, L"color"));
            if (!colour.empty())
                format.colour = colour;
            if (int size = ParseFontTagSize(Attribute(element, L"size")))
                format.halfPoints = size;
        }
        for (const auto& [property, value] : ParseStyle(Attribute(element, L"style"))) {
            // "normal" or "400" switches bold off, even inside a b element, because the value is
            // assigned and not added.
            if (property == L"font-weight")
                format.bold = value == L"bold" || value == L"bolder" || ToInt(value, 0) >= 600;
            else if (property == L"font-style")
                format.italic = value == L"italic" || value == L"oblique";
            else if (property == L"text-decoration" || property == L"text-decoration-line") {
                // Both lines are set from the one value, so "none" clears both and "underline"
                // removes a strike-through.
                format.underline = value.find(L"underline") != std::wstring::npos;
                format.strike = value.find(L"line-through") != std::wstring::npos;
            } else if (property == L"color") {
                std::wstring colour = ParseColour(value);
                if (!colour.empty())
                    format.colour = colour;
            } else if (property == L"font-size") {
                if (int size = ParseCssSize(value))
                    format.halfPoints = size;
            }
        }
        return format;
    }

    // The paragraph properties of a block: alignment and heading level.
    static std::wstring BlockProperties(COXParserElement* element, const std::wstring& name) {
        std::wstring align = Lower(Trim(Attribute(element, L"align")));
        // text-align in the style wins over the align attribute. Left and unknown values write
        // nothing, which leaves the default alignment.
        for (const auto& [property, value] : ParseStyle(Attribute(element, L"style")))
            if (property == L"text-align")
                align = value;
        std::wstring properties;
        if (align == L"center")
            properties += L"<w:jc w:val=\"center\"/>";
        else if (align == L"right")
            properties += L"<w:jc w:val=\"right\"/>";
        else if (align == L"justify")
            properties += L"<w:jc w:val=\"both\"/>";
        // Outline levels count from 0, so the digit is lowered by one: h1 gets level 0. It comes
        // after the alignment because the schema fixes the order of paragraph properties.
        if (name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6')
            properties +=
                L"<w:outlineLvl w:val=\"" + std::wstring(1, static_cast<wchar_t>(name[1] - 1)) + L"\"/>";
        return properties;
    }

    // Names whose start and end break the paragraph. Lists, PRE and hr are caught earlier in
    // Element, but they are needed here for the test that ends a run of PRE pieces. Table and li
    // are not listed and are tested by name.
    static bool IsBlock(const std::wstring& name) {
        static const wchar_t* const kBlocks[] = {
            L"p",       L"div",     L"h1",      L"h2",     L"h3",     L"h4",   L"h5",         L"h6",
            L"ul",      L"ol",      L"dl",      L"dt",     L"dd",     L"pre",  L"blockquote", L"center",
            L"address", L"section", L"article", L"header", L"footer", L"form", L"fieldset",   L"hr",
            L"caption", L"nav",     L"main",    L"aside",  L"figure"};
        return std::any_of(std::begin(kBlocks), std::end(kBlocks),
                           [&](const wchar_t* block) { return name == block; });
    }

    // The same names as in KeepPreformatted; the two lists must agree, or the passes would differ
    // on which elements stay open.
    static bool IsVoid(const std::wstring& name) {
        static const wchar_t* const kVoid[] = {L"br",  L"img",  L"hr",   L"meta", L"link",  L"input",
                                               L"col", L"area", L"base", L"wbr",  L"param", L"source"};
        return std::any_of(std::begin(kVoid), std::end(kVoid),
                           [&](const wchar_t* tag) { return name == tag; });
    }

    // Chooses how an element is written. The order of the tests matters: dropped elements first,
    // then PRE, then the end of a PRE run, then void tags, tables, lists and blocks. Whatever is
    // left is inline and only passes its formatting on to its children.
    void Element(COXParserElement* element, const RunFormat& inherited) {
        std::wstring name = Name(element);
        // These leave nothing in the document, not even the text inside them.
        if (name == L"head" || name == L"script" || name == L"style" || name == L"title" ||
            name == L"select" || name == L"textarea" || name == L"noscript" || name == L"object" ||
            name == L"iframe")
            return;
        if (name == L"pre") {
            Preformatted(element, Styled(element, name, inherited));
            return;
        }
        // What stands on a line of its own, or breaks one, ends a run of PRE pieces.
        if (m_preRun && m_preDepth == 0 &&
            (IsVoid(name) || IsBlock(name) || name == L"table" || name == L"li"))
            FlushParagraph();
        if (IsVoid(name)) {
            if (name == L"br") {
                // A break counts as content, so a block holding only a br still gives a paragraph.
                // AppendRun clears m_lineStart, which is why the flag is set after it.
                AppendRun(L"<w:r><w:br/></w:r>");
                // White space before or after it starts its line: a browser shows none.
                m_lineStart = true;
                m_pendingSpace = false;
            } else if (name == L"img")
                Picture(element);
            else if (name == L"hr")
                FlushParagraph();
            // A parser that does not know the tag is void keeps what follows inside it.
            Children(element, inherited);
            return;
        }
        RunFormat format = Styled(element, name, inherited);
        if (name == L"table") {
            Table(element, format);
            return;
        }
        if (name == L"ul" || name == L"ol") {
            // Closes the text before the list while the surrounding properties are still in force.
            // For a list inside an item, that is the item's own text with its indent.
            FlushParagraph();
            m_lists.push_back({name == L"ol", 0});
            Children(element, format);
            FlushParagraph();
            m_lists.pop_back();
            return;
        }
        if (name == L"li") {
            FlushParagraph();
            // Read only after the flush, since flushing a run of PRE pieces puts the properties
            // around it back. Saved before that, the PRE's properties would stay in force after
            // the item.
            std::wstring saved = m_properties;
            // An item outside any list is treated as one of the first level. Level 1 is indented
            // by 720 twips and level 2 by 1080, with the marker hanging 360 to the left.
            int depth = std::max<int>(1, static_cast<int>(m_lists.size()));
            m_properties =
                L"<w:ind w:left=\"" + std::to_wstring(360 * depth + 360) + L"\" w:hanging=\"360\"/>";
            std::wstring marker = L"\x2022";
            if (!m_lists.empty() && m_lists.back().numbered)
                marker = std::to_wstring(++m_lists.back().counter) + L".";
            // The tab becomes a tab element in RunXml and carries the text to the indent. The
            // marker counts as content, so an empty item is still shown.
            AppendRun(RunXml(marker + L"\t", format));
            Children(element, format);
            FlushParagraph();
            m_properties = saved;
            return;
        }
        if (IsBlock(name)) {
            FlushParagraph();
            std::wstring saved = m_properties;
            // The block's own properties replace those around it until it ends. A nested block
            // saves and restores in the same way, so text after it gets this block's properties
            // again.
            m_properties = BlockProperties(element, name);
            Children(element, format);
            // Must come before the properties are put back, because the flush writes the paragraph
            // with the ones in force at that moment.
            FlushParagraph();
            m_properties = saved;
            return;
        }
        Children(element, format);
    }

    // The markup parser's body writer parts a PRE into one PRE per text between inline tags
    // ("<span><pre>a</pre></span><pre>\n</pre> ..."): PRE pieces that follow one another, with only
    // inline tags and blanks between them, are one paragraph, as one block; a line end between
    // them (which that writer does not put there) parts them. A PRE inside one is inline.
    void Preformatted(COXParserElement* element, const RunFormat& format) {
        // Only the first piece of a run sets up the paragraph; later pieces and nested PREs add to
        // it. The properties around it go into a member and not a local, because the run ends in
        // FlushParagraph, after this call has returned.
        if (m_preDepth == 0 && !m_preRun) {
            FlushParagraph();
            m_preOuter = m_properties;
            m_properties = BlockProperties(element, L"pre");
            m_preOpening = true;
        }
        // A blank waiting from outside must not slip in before the PRE's text, nor one from inside
        // slip out after it.
        m_pendingSpace = false;
        ++m_preDepth;
        Children(element, format);
        --m_preDepth;
        m_pendingSpace = false;
        // The paragraph stays open, so that a following piece can join it. Whatever comes next
        // decides whether the run goes on.
        if (m_preDepth == 0)
            m_preRun = true;
    }

    void Text(const std::wstring& text, const RunFormat& format) {
        if (m_preRun && m_preDepth == 0) {
            // The blank the body writer put between PRE pieces is none of the PRE's.
            if (std::all_of(text.begin(), text.end(), IsSpace)) {
                // A line end between two pieces parts them into two paragraphs; mere blanks are
                // dropped and leave the run open.
                if (text.find(kKeptLineEnd) != std::wstring::npos)
                    FlushParagraph();
                return;
            }
            // Real text outside PRE ends the run and starts a paragraph of its own.
            FlushParagraph();
        }
        std::wstring collapsed;
        for (wchar_t c : text) {
            if (IsSpace(c)) {
                // Blanks are only noted here and written when something follows, so several become
                // one and those at the end of a paragraph vanish. At the start of a paragraph or
                // after a br nothing is noted.
                m_pendingSpace = (m_hasContent && !m_lineStart) || !collapsed.empty();
                continue;
            }
            // The note outlives the call, so in "a <b>b</b>" the blank after "a" is written at the
            // front of the bold run.
            if (m_pendingSpace && (m_hasContent || !collapsed.empty()))
                collapsed += L' ';
            m_pendingSpace = false;
            // From here on the marks become real characters. They came through the test above
            // because IsSpace does not count them. A PRE line end becomes a line feed, which
            // RunXml writes as a break.
            if (c == kNoBreak)
                c = L'\u00A0';
            else if (c == kTab)
                c = L'\t';
            else if (c == kPreBlank)
                c = L' ';
            else if (c == kPreBreak)
                c = L'\n';
            else if (c == kPreOpening && m_preOpening)
                continue;
            else if (c == kPreOpening)
                c = L'\n';
            // Any character written ends the opening, so in a later piece of the same run the
            // opening line end becomes a break.
            m_preOpening = false;
            collapsed += c;
        }
        if (!collapsed.empty())
            AppendRun(RunXml(collapsed, format));
    }

    // Writes one run of text with its formatting. The properties are appended in the order the
    // schema lays down, from bold to vertical alignment; a new one must be put in its proper
    // place.
    static std::wstring RunXml(const std::wstring& text, const RunFormat& format) {
        std::wstring properties;
        if (format.bold)
            properties += L"<w:b/><w:bCs/>";
        if (format.italic)
            properties += L"<w:i/><w:iCs/>";
        if (format.strike)
            properties += L"<w:strike/>";
        if (!format.colour.empty())
            properties += L"<w:color w:val=\"" + format.colour + L"\"/>";
        if (format.halfPoints > 0)
            properties += L"<w:sz w:val=\"" + std::to_wstring(format.halfPoints) + L"\"/><w:szCs w:val=\"" +
                          std::to_wstring(format.halfPoints) + L"\"/>";
        if (format.underline)
            properties += L"<w:u w:val=\"single\"/>";
        if (format.vertical)
            properties += format.vertical == 1 ? L"<w:vertAlign w:val=\"superscript\"/>"
                                               : L"<w:vertAlign w:val=\"subscript\"/>";
        std::wstring run = L"<w:r>";
        if (!properties.empty())
            run += L"<w:rPr>" + properties + L"</w:rPr>";
        // A tab stays a tab (the list marker's, a text's), a line end inside PRE a break; the
        // rest is text.
        size_t start = 0;
        // The start may equal the length after a tab or break at the very end; the piece is then
        // empty and the loop leaves. "a", tab, "b" gives a text, a tab element and a second text
        // in the same run.
        while (start <= text.size()) {
            size_t stop = text.find_first_of(L"\t\n", start);
            std::wstring piece =
                text.substr(start, stop == std::wstring::npos ? std::wstring::npos : stop - start);
            if (!piece.empty()) {
                // Without preserve, a blank at either end of the piece would be lost, such as the
                // one Text puts before a word.
                run += L"<w:t xml:space=\"preserve\">";
                AppendEscaped(run, piece);
                run += L"</w:t>";
            }
            if (stop == std::wstring::npos)
                break;
            run += text[stop] == L'\t' ? L"<w:tab/>" : L"<w:br/>";
            start = stop + 1;
        }
        return run + L"</w:r>";
    }

    // All runs go through here: text, breaks, list markers and pictures. That keeps the two flags
    // true to the paragraph, on which the folding of blanks and the flush rely.
    void AppendRun(const std::wstring& run) {
        m_paragraph += run;
        m_hasContent = true;
        m_lineStart = false;
    }

    // Ends the current paragraph and sends it to wherever m_out points. It may be called at any
    // time: without content it writes nothing, so blocks nested in blocks leave no empty
    // paragraphs.
    void FlushParagraph() {
        // A PRE's last line end shows no empty line.
        static const std::wstring kBreak = L"<w:br/>", kRunEnd = L"</w:r>";
        // Only a break at the very end of the last run goes, and only one: "a" with two line ends
        // after it still shows one empty line.
        if (m_preRun && m_paragraph.ends_with(kBreak + kRunEnd))
            m_paragraph.erase(m_paragraph.size() - kRunEnd.size() - kBreak.size(), kBreak.size());
        if (m_hasContent) {
            *m_out += L"<w:p>";
            if (!m_properties.empty())
                *m_out += L"<w:pPr>" + m_properties + L"</w:pPr>";
            *m_out += m_paragraph + L"</w:p>";
        }
        m_paragraph.clear();
        m_hasContent = false;
        m_pendingSpace = false;
        // Ending a run of PRE pieces also brings back the properties that Preformatted stored.
        // This comes after the paragraph is written, which still needs the PRE's own.
        if (m_preRun) {
            m_preRun = false;
            m_properties = m_preOuter;
        }
    }

    // The rows of a table, through thead, tbody and tfoot; nested tables are their cells' own.
    static void CollectRows(COXParserElement* element, std::vector<COXParserElement*>& rows) {
        // Goes down through whatever wraps the rows, such as tbody or a form, but not into cells
        // or inner tables, whose rows would otherwise be counted as this table's.
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserObject* child = element->Object(i);
            if (child->GetType() != COXParserObject::OX_ELEMENT)
                continue;
            auto* childElement = static_cast<COXParserElement*>(child);
            std::wstring name = Name(childElement);
            if (name == L"tr")
                rows.push_back(childElement);
            else if (name != L"table" && name != L"td" && name != L"th")
                CollectRows(childElement, rows);
        }
    }

    // Takes direct children only; anything else standing between the cells of a row is skipped.
    static std::vector<COXParserElement*> Cells(COXParserElement* row) {
        std::vector<COXParserElement*> cells;
        for (int i = 0; i < row->NumObjects(); ++i) {
            COXParserObject* child = row->Object(i);
            if (child->GetType() != COXParserObject::OX_ELEMENT)
                continue;
            auto* cell = static_cast<COXParserElement*>(child);
            std::wstring name = Name(cell);
            if (name == L"td" || name == L"th")
                cells.push_back(cell);
        }
        return cells;
    }

    static int Span(COXParserElement* cell) {
        // A missing or unreadable colspan counts as 1, and so does 0.
        return std::clamp(ToInt(Attribute(cell, L"colspan"), 1), 1, 63);
    }

    void Table(COXParserElement* table, const RunFormat& format) {
        // The text before the table must be written first to keep its place; it also ends an open
        // run of PRE pieces, so the properties saved below are the surrounding ones.
        FlushParagraph();
        std::vector<COXParserElement*> rows;
        CollectRows(table, rows);
        // The grid is as wide as the widest row, each cell counted with its span: a row of one
        // cell over 2 and one single cell needs 3 columns.
        int columns = 0;
        for (COXParserElement* row : rows) {
            int count = 0;
            for (COXParserElement* cell : Cells(row))
                count += Span(cell);
            columns = std::max(columns, count);
        }
        // A table without rows or cells writes nothing.
        if (rows.empty() || columns == 0)
            return;
        std::wstring border = Trim(Attribute(table, L"border"));
        // The attribute draws lines unless it is empty or 0; a value that is no number counts as
        // 1.
        bool borders = (!border.empty() && ToInt(border, 1) != 0) ||
                       Lower(Attribute(table, L"style")).find(L"border") != std::wstring::npos;
        // All columns are equally wide, and the remainder of the division is left out: 3 columns
        // get 3008 twips each, 9024 of the 9026.
        int columnWidth = kTextWidth / columns;
        std::wstring xml = L"<w:tbl><w:tblPr><w:tblW w:w=\"" + std::to_wstring(columnWidth * columns) +
                           L"\" w:type=\"dxa\"/>";
        if (borders) {
            xml += L"<w:tblBorders>";
            for (const wchar_t* side : {L"top", L"left", L"bottom", L"right", L"insideH", L"insideV"})
                xml += std::wstring(L"<w:") + side +
                       L" w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
            xml += L"</w:tblBorders>";
        }
        xml += L"<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
        for (int i = 0; i < columns; ++i)
            xml += L"<w:gridCol w:w=\"" + std::to_wstring(columnWidth) + L"\"/>";
        xml += L"</w:tblGrid>";
        // Saved on the stack, so a table inside a cell returns to that cell's content and not to
        // the body.
        std::wstring* outer = m_out;
        std::wstring savedProperties = m_properties;
        for (COXParserElement* row : rows) {
            xml += L"<w:tr>";
            int used = 0;
            for (COXParserElement* cell : Cells(row)) {
                int span = std::min(Span(cell), columns - used);
                if (span <= 0)
                    break;
                used += span;
                std::wstring content;
                // Paragraphs flushed from here on go into this cell. The flush after the children
                // must run before the content is used, or the cell's last paragraph would land in
                // the next one.
                m_out = &content;
                m_properties = BlockProperties(cell, Name(cell));
                // The table's format is handed down and the cell's own is added; a th becomes bold
                // this way.
                Children(cell, Styled(cell, Name(cell), format));
                FlushParagraph();
                // A cell ends with a paragraph.
                if (content.size() < 6 || content.compare(content.size() - 6, 6, L"</w:p>") != 0)
                    content += L"<w:p/>";
                xml += L"<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_wstring(columnWidth * span) +
                       L"\" w:type=\"dxa\"/>";
                // The span is written only where it is more than 1, since 1 is the default.
                if (span > 1)
                    xml += L"<w:gridSpan w:val=\"" + std::to_wstring(span) + L"\"/>";
                xml += L"</w:tcPr>" + content + L"</w:tc>";
            }
            // Word wants every row to fill the grid.
            for (; used < columns; ++used)
                xml += L"<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_wstring(columnWidth) +
                       L"\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>";
            xml += L"</w:tr>";
        }
        xml += L"</w:tbl>";
        // The cells' strings are gone by now, so m_out must be set back before anything more is
        // written.
        m_out = outer;
        m_properties = savedProperties;
        *m_out += xml;
    }

    // Adds a picture to the current paragraph and its bytes to the media list. A picture that
    // cannot be used is logged and left out, and the document goes on without it.
    void Picture(COXParserElement* image) {
        std::wstring source = Attribute(image, L"src");
        fs::path file = ReportPictureFile(m_folder, source);
        std::error_code error;
        // The size is asked for only when a file was found and there is room in the list. A failed
        // call is caught by the error code, so an unreadable file is left out too.
        if (file.empty() || static_cast<int>(m_media.size()) >= CHtmlToDocx::kMaxPictures ||
            fs::file_size(file, error) > static_cast<uintmax_t>(CHtmlToDocx::kMaxPictureBytes) || error) {
            g_AppLogger.LogDebug(L"OvDatXchMod: the picture %s is left out of the document.", source.c_str());
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The kind comes from the bytes, not from the file's name. It becomes the extension in the
        // package, so it must be one for which Convert declares a content type.
        std::string kind = PictureKind(bytes);
        int width = 0, height = 0;
        if (kind.empty() || !PictureSize(bytes, kind, width, height)) {
            g_AppLogger.LogDebug(L"OvDatXchMod: the picture %s is no PNG, JPEG or GIF.", source.c_str());
            return;
        }
        int givenWidth = ToInt(Attribute(image, L"width"), 0);
        int givenHeight = ToInt(Attribute(image, L"height"), 0);
        long long cx = width, cy = height;
        // Two given sizes are taken as they are, even out of proportion. With one, the other
        // follows the picture's own ratio: 800 by 600 with width 400 gives 400 by 300.
        if (givenWidth > 0 && givenHeight > 0) {
            cx = givenWidth;
            cy = givenHeight;
        } else if (givenWidth > 0) {
            cx = givenWidth;
            cy = static_cast<long long>(height) * givenWidth / width;
        } else if (givenHeight > 0) {
            cy = givenHeight;
            cx = static_cast<long long>(width) * givenHeight / height;
        }
        // The height must be worked out first, while cx still holds the old width. 1200 by 900
        // becomes 601 by 450.
        if (cx > kMaxPictureWidth) {
            cy = cy * kMaxPictureWidth / cx;
            cx = kMaxPictureWidth;
        }
        // Scaling may round a very flat picture down to 0; at least one pixel is kept. The full
        // 601 pixels come to 5724525 EMU.
        cx = std::max<long long>(cx, 1) * kEmuPerPixel;
        cy = std::max<long long>(cy, 1) * kEmuPerPixel;
        // The name is built from the size before the entry is added, so the first picture is
        // image1.
        m_media.push_back({"image" + std::to_string(m_media.size() + 1) + "." + kind, std::move(bytes)});
        // After the push the size is this picture's number. Convert gives its relationship the
        // same one, "rIdImg" and place plus 1, and the blip finds its file only while the two
        // agree.
        std::wstring number = std::to_wstring(m_media.size());
        // Used twice below, for the frame in the text and for the shape itself, which must have
        // the same size.
        std::wstring extent = L"cx=\"" + std::to_wstring(cx) + L"\" cy=\"" + std::to_wstring(cy) + L"\"";
        AppendRun(
            L"<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " +
            extent + L"/><wp:docPr id=\"" + number + L"\" name=\"Picture " + number +
            L"\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            L"<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
            number + L"\" name=\"Picture " + number +
            L"\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + number +
            L"\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
            L"y=\"0\"/>"
            L"<a:ext " +
            extent +
            L"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
            L"</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    }

    fs::path m_folder;
    // The caller's list. An entry's place gives its number, so entries must be neither moved nor
    // removed once a picture refers to them.
    std::vector<CHtmlToDocx::Media>& m_media;
    std::wstring m_body;
    // Where finished paragraphs and tables go: m_body, or the content of the cell being written.
    std::wstring* m_out;
    // The runs of the paragraph still open, without its frame and properties.
    std::wstring m_paragraph;
    // The inside of the properties element for the next flush, so it must hold the right value
    // when the paragraph ends, not when it begins.
    std::wstring m_properties;
    bool m_hasContent = false;
    // A blank has been read but not written yet. It is written only if more text follows in the
    // same paragraph.
    bool m_pendingSpace = false;
    // Nothing written yet after a br in the paragraph.
    bool m_lineStart = false;
    // Empty outside lists. Its size gives an item's indent, and its last entry tells whether and
    // how items are numbered.
    std::vector<ListLevel> m_lists;
    // PRE elements open, and whether the paragraph is a run of PRE pieces still open; the
    // properties around it.
    int m_preDepth = 0;
    // While it is set, the next flush ends the run and puts m_preOuter back in force.
    bool m_preRun = false;
    bool m_preOpening = false;  // nothing written yet in the PRE that starts a block
    std::wstring m_preOuter;
};

std::string Utf8(const std::wstring& text) {
    return std::string(CString(text.c_str()).ToUtf8().GetString());
}

}  // namespace

CString CHtmlToDocx::BuildDocumentXml(const CString& html, const CString& folder, std::vector<Media>& media) {
    COXParser parser;
    // The order of the passes matters, innermost first. Scripts and comments go before anything
    // looks for tags. Stray quotes go before the marks are set. No-break spaces come before PRE,
    // because that pass also clears the page's own mark characters and would wipe out marks
    // already set. PRE comes before the blanks after tags, which would otherwise fold the blanks
    // at the start of a PRE.
    parser.Parse(
        KeepBlanksAfterTags(KeepPreformatted(KeepNoBreakSpaces(DropStrayQuotes(DropRawText(html.str())))))
            .c_str());
    DocumentWriter writer(fs::path(folder.ToUtf8().GetString()), media);
    return CString(writer.Write(parser.Root()).c_str());
}

// Reads the report, builds the document and writes the package. Returns 1, or 0 with the reason in
// error.
int CHtmlToDocx::Convert(const CString& htmlPath, const CString& outputPath, CString& error) {
    CString html;
    if (!COXAppUtility::ReadFromFile(htmlPath, html)) {
        error.Format(L"cannot read the report %s", htmlPath.GetString());
        return 0;
    }
    fs::path source(htmlPath.ToUtf8().GetString());
    std::vector<Media> media;
    // Pictures are looked up from the report's own folder. The call also fills media, which the
    // relationships and entries below depend on.
    CString document = BuildDocumentXml(html, CString::FromUtf8(source.parent_path().string()), media);

    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    std::string packageRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    std::string documentRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The ids must match those that Picture wrote into the document, counted from 1 in the order
    // of the list.
    for (size_t i = 0; i < media.size(); ++i)
        documentRels +=
            "<Relationship Id=\"rIdImg" + std::to_string(i + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/" +
            media[i].name + "\"/>";
    documentRels += "</Relationships>";

    std::vector<std::pair<std::string, std::string>> entries{{"[Content_Types].xml", types},
                                                             {"_rels/.rels", packageRels},
                                                             {"word/document.xml", Utf8(document.str())},
                                                             {"word/_rels/document.xml.rels", documentRels}};
    // Only the bytes are moved, which saves copying each picture; media must not be used for them
    // afterwards.
    for (Media& picture : media)
        entries.emplace_back("word/media/" + picture.name, std::move(picture.bytes));

    fs::path output(outputPath.ToUtf8().GetString());
    fs::path beside = output;
    // The package is written beside its final place, as "report.docx.part" for "report.docx", and
    // renamed when it is complete. A failure halfway thus leaves an older document as it was, and
    // being in the same folder keeps the rename on one file system.
    beside += ".part";
    std::error_code ignored;
    if (!CZipFile::ZipEntries(entries, CString::FromUtf8(beside.string()).GetString())) {
        // Clears away what may have been written so far. Its own error is ignored, because the
        // failure to report is the one before it.
        fs::remove(beside, ignored);
        error.Format(L"cannot write the document %s", outputPath.GetString());
        return 0;
    }
    // A separate code, so that the removal below cannot overwrite the reason reported to the
    // caller.
    std::error_code renameError;
    fs::rename(beside, output, renameError);
    if (renameError) {
        fs::remove(beside, ignored);
        error = CString::FromUtf8(renameError.message());
        return 0;
    }
    return 1;
}

}  // namespace MSWORDREPORT
