// The article recogniser's completion from what a page states about itself, content scoring
// and the article's date.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXContentScorer.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/recognise/OXTreeText.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace SpiderKParser {

namespace {

// A body shorter than this share of the scored block, or a container with more link text than
// this share, counts as a poor result of the recogniser's own steps.
constexpr double kShortBodyShare = 0.5;
constexpr double kLinkShare = 0.5;
// A body the site's memory shortened to less than this share of the page's paragraph text lost
// the article, not its known edges.
constexpr double kMemoryShapedShare = 0.2;
// A container with more text in page furniture (reader comments, related lists) than this share
// gives way to a scored block of at least kFurnitureBody characters.
constexpr double kFurnitureShare = 0.4;
constexpr int kFurnitureBody = 200;
// A scored body this much longer than the own one that holds this share of it holds more of the
// article.
constexpr double kLongerRun = 1.2;
// A title sharing fewer of its words with the page's title than this share is another text.
constexpr double kTitleWords = 0.5;
// Two titles sharing this F1 of their words agree.
constexpr double kAgreeingWords = 0.8;
// A "_Site" part of a page title has at most this many characters.
constexpr int kSitePartChars = 12;
// H1 headings read for the title.
constexpr size_t kMaxHeadings = 8;
constexpr double kHeldShare = 0.8;
// Letters of the scored body before a section heading that make a lead of the article.
constexpr int kLeadLetters = 40;
// A stated articleBody shorter than this share of the body found is a teaser.
constexpr double kTeaserShare = 0.8;
// The share of a one-line stated body that the page's paragraphs must spell to stand for it.
constexpr double kSpelledShare = 0.97;

int CountLetters(std::wstring_view text) {
    int count = 0;
    for (const wchar_t c : text)
        count += !TextChars::IsUSpace(c);
    return count;
}
int CountLetters(const CString& text) {
    return CountLetters(text.view());
}

bool IsElement(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT;
}

// The language of a text by its characters and its commonest short words; empty when unsure.
CString GuessLanguage(const CString& text) {
    int cjk = 0, letters = 0;
    const int n = std::min(text.GetLength(), 4000);
    for (int i = 0; i < n; ++i) {
        if (TextChars::IsCjk(text[i]))
            ++cjk;
        else if (TextChars::IsUAlpha(text[i]))
            ++letters;
    }
    if (cjk > 20 && cjk * 2 > letters)
        return L"zh";
    struct Words {
        const wchar_t* language;
        const wchar_t* words[6];
    };
    static const Words kWords[] = {
        {L"en", {L" the ", L" and ", L" of ", L" to ", L" is ", L" that "}},
        {L"de", {L" der ", L" die ", L" und ", L" das ", L" ist ", L" nicht "}},
        {L"fr", {L" le ", L" les ", L" et ", L" des ", L" est ", L" une "}},
        {L"es", {L" el ", L" los ", L" y ", L" las ", L" que ", L" por "}},
        {L"it", {L" il ", L" di ", L" che ", L" della ", L" per ", L" gli "}},
        {L"pt", {L" o ", L" os ", L" que ", L" não ", L" uma ", L" do "}},
        {L"nl", {L" de ", L" het ", L" een ", L" en ", L" van ", L" niet "}},
    };
    CString sample = L" " + text.Left(n) + L" ";
    sample.MakeLower();
    // Every word begins with a blank: the words are tried at the blanks of the sample only.
    std::vector<int> blanks;
    for (int at = sample.Find(L' '); at >= 0; at = sample.Find(L' ', at + 1))
        blanks.push_back(at);
    const wchar_t* chars = sample.GetString();
    const int length = sample.GetLength();
    auto occurrences = [&](const wchar_t* word) {
        int count = 0;
        for (int at : blanks) {
            int k = 1;
            while (word[k] && at + k < length && chars[at + k] == word[k])
                ++k;
            count += !word[k];
        }
        return count;
    };
    const wchar_t* best = nullptr;
    int bestCount = 0, second = 0;
    for (const Words& row : kWords) {
        int count = 0;
        for (const wchar_t* word : row.words)
            count += occurrences(word);
        if (count > bestCount) {
            second = bestCount;
            bestCount = count;
            best = row.language;
        } else if (count > second) {
            second = count;
        }
    }
    return best && bestCount >= 5 && bestCount > second * 3 / 2 ? CString(best) : CString();
}

// The page title's site name in brackets at its end ("... [Site]"), or empty.
CString BracketedSite(const CString& whole) {
    CString title = whole;
    title.Trim();
    const int n = title.GetLength();
    const int open = title.ReverseFind(L'[');
    if (n < 2 || title[n - 1] != L']' || open <= 0 || title[open - 1] != L' ')
        return CString();
    return title.Mid(open + 1, n - open - 2);
}

// The page title without the site's name: the longest stretch between " | ", " - ", " – ", " — ",
// " · ", after a bracketed name at its end is dropped.
CString TitleWithoutSite(const CString& whole, const CString& site) {
    CString title = whole;
    title.Trim();
    const CString bracketed = BracketedSite(title);
    if (!bracketed.IsEmpty()) {
        title = title.Left(title.GetLength() - bracketed.GetLength() - 2);
        title.TrimRight();
    }
    CString best;
    int start = 0;
    const int n = title.GetLength();
    for (int i = 0; i <= n; ++i) {
        bool cut = i == n;
        if (!cut && i + 2 < n && title[i] == L' ' && title[i + 2] == L' ' &&
            (title[i + 1] == L'|' || title[i + 1] == L'-' || title[i + 1] == 0x2013 ||
             title[i + 1] == 0x2014 || title[i + 1] == 0xB7))
            cut = true;
        if (!cut)
            continue;
        CString segment = title.Mid(start, i - start);
        segment.Trim();
        if (segment.CompareNoCase(site) != 0 && segment.GetLength() > best.GetLength())
            best = segment;
        start = i + 3;
        i += 2;
    }
    return best.IsEmpty() ? title : best;
}

// The page title without its last part (" - Site"), or empty where it has one part.
CString TitleWithoutLastPart(const CString& title) {
    for (int i = title.GetLength() - 3; i > 0; --i) {
        if (title[i] == L' ' && title[i + 2] == L' ' &&
            (title[i + 1] == L'|' || title[i + 1] == L'-' || title[i + 1] == 0x2013 ||
             title[i + 1] == 0x2014 || title[i + 1] == 0xB7)) {
            CString lead = title.Left(i);
            lead.Trim();
            return lead;
        }
    }
    return CString();
}

// The page title without trailing "_Section_Site" parts: short parts without blanks.
CString TitleWithoutUnderscoreParts(const CString& title) {
    CString rest = title;
    rest.Trim();
    for (int cut = rest.ReverseFind(L'_'); cut > 0; cut = rest.ReverseFind(L'_')) {
        const CString part = rest.Mid(cut + 1);
        if (part.IsEmpty() || part.GetLength() > kSitePartChars || part.Find(L' ') >= 0)
            break;
        rest = rest.Left(cut);
        rest.Trim();
    }
    return rest;
}

// Letters and digits of a text in lower case, for comparing names.
CString Squeezed(const CString& text);

// The share of the words of part that whole holds too (letters and digits, case ignored).
double WordShare(const CString& part, const CString& whole) {
    // The words are viewed in a lowered copy: lowering keeps each character where it stands.
    auto words = [](const CString& text, CString& lowered) {
        lowered = text;
        TextChars::MakeLower(lowered);
        std::vector<std::wstring_view> out;
        const std::wstring_view all = lowered.view();
        int start = -1;
        for (int i = 0; i <= text.GetLength(); ++i) {
            const wchar_t c = i < text.GetLength() ? text[i] : L' ';
            if (TextChars::IsUAlpha(c) || (c >= L'0' && c <= L'9') || TextChars::IsCjk(c)) {
                if (start < 0)
                    start = i;
                if (!TextChars::IsCjk(c))
                    continue;
                out.push_back(all.substr(start, i + 1 - start));
                start = -1;
                continue;
            }
            if (start >= 0)
                out.push_back(all.substr(start, i - start));
            start = -1;
        }
        return out;
    };
    CString partLowered, wholeLowered;
    const std::vector<std::wstring_view> own = words(part, partLowered), all = words(whole, wholeLowered);
    if (own.empty())
        return 0;
    int held = 0;
    for (const std::wstring_view word : own)
        held += std::find(all.begin(), all.end(), word) != all.end();
    return static_cast<double>(held) / own.size();
}

// The share of the letters of part's lines that stand in whole, letters and digits compared.
double ShareWithin(const CString& part, const CString& whole) {
    const CString all = Squeezed(whole);
    // The lines mostly stand in whole in their order: each is looked for after the one before
    // first, then from the start.
    int held = 0, total = 0, start = 0, from = 0;
    const int n = part.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i < n && part[i] != L'\n')
            continue;
        const CString line = Squeezed(part.Mid(start, i - start));
        start = i + 1;
        total += line.GetLength();
        if (line.IsEmpty())
            continue;
        int at = all.Find(line, from);
        if (at < 0 && from > 0)
            at = all.Find(line);
        if (at >= 0) {
            held += line.GetLength();
            from = at + line.GetLength();
        }
    }
    return total ? static_cast<double>(held) / total : 0;
}

// Letters of whole's paragraph lines (sentences, not a breadcrumb, date or tag line) that part
// lacks: what a longer scored body adds to the own one. The lines are looked for in their order, so
// a paragraph the page repeats counts again.
int ParagraphLettersBeyond(const CString& part, const CString& whole) {
    const CString held = Squeezed(part);
    int beyond = 0, start = 0, from = 0;
    const int n = whole.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i < n && whole[i] != L'\n')
            continue;
        CString line = whole.Mid(start, i - start);
        start = i + 1;
        line.Trim();
        if (line.IsEmpty())
            continue;
        const CString squeezed = Squeezed(line);
        const int at = squeezed.IsEmpty() ? -1 : held.Find(squeezed, from);
        if (at >= 0)
            from = at + squeezed.GetLength();
        else if (line.FindOneOf(L".!?\u3002\uFF01\uFF1F") >= 0 &&
                 (COXTextParser::ClassifyText(line.view()) & 2))
            beyond += squeezed.GetLength();
    }
    return beyond;
}

// True when whole holds part's last line with letters (letters and digits compared).
bool LastLineWithin(const CString& part, const CString& whole) {
    int end = part.GetLength();
    while (end > 0) {
        int start = end;
        while (start > 0 && part[start - 1] != L'\n')
            --start;
        const CString line = Squeezed(part.Mid(start, end - start));
        if (!line.IsEmpty())
            return Squeezed(whole).Find(line) >= 0;
        end = start - 1;
    }
    return false;
}

CString Squeezed(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
        if (TextChars::IsUAlpha(text[i]) || (text[i] >= L'0' && text[i] <= L'9'))
            out += text[i];
    TextChars::MakeLower(out);
    return out;
}

// A title that is the site's name (its stated name, the name its address spells, the whole page
// title of a page whose stated headline differs) or a copyright line.
bool IsSiteTitle(const CString& title, const PageFacts& facts, const CString& pageTitle, const CString& url) {
    CString lower = title;
    TextChars::MakeLower(lower);
    if (lower.Find(L"\u00A9") >= 0 || lower.Find(L"copyright") >= 0 ||
        lower.Find(L"all rights reserved") >= 0)
        return true;
    const CString name = Squeezed(title);
    if (name.IsEmpty())
        return false;
    if (!facts.strPublisher.IsEmpty() && name == Squeezed(facts.strPublisher))
        return true;
    // The host without "www." and its ending: "www.example-times.com" spells "exampletimes".
    int start = url.Find(L"://");
    start = start < 0 ? 0 : start + 3;
    int end = start;
    while (end < url.GetLength() && url[end] != L'/' && url[end] != L':')
        ++end;
    CString host = url.Mid(start, end - start);
    TextChars::MakeLower(host);
    if (host.Left(4) == L"www.")
        host = host.Mid(4);
    const int dot = host.ReverseFind(L'.');
    if (dot > 0 && name == Squeezed(host.Left(dot)))
        return true;
    // The page title's bracketed site name, shorter than what stands before it.
    const CString bracketed = BracketedSite(pageTitle);
    if (!bracketed.IsEmpty() && pageTitle.GetLength() > 3 * bracketed.GetLength() &&
        WordShare(bracketed, title) >= 1 && WordShare(title, bracketed) >= kAgreeingWords)
        return true;
    // The page's title when a stated headline says otherwise and holds none of its words.
    const CString headline = Squeezed(facts.strHeadline);
    return !headline.IsEmpty() && title == pageTitle && title.Find(L' ') < 0 && headline.Find(name) < 0;
}

// The body of a stated articleBody text: paragraphs on lines of their own, CR LF between them. A
// stated body in markup (some sites put the article's HTML there) gives its text, not its tags.
void WriteStatedBody(const CString& given, bool markup, _tagTextBlock& block) {
    CString stated = given;
    if (markup) {
        // Each line of the stated text is read apart: its line breaks part paragraphs as the
        // markup's blocks do, where the text of the markup shows them as blanks.
        stated.Empty();
        int from = 0;
        const int length = given.GetLength();
        for (int i = 0; i <= length; ++i) {
            if (i < length && given[i] != L'\n')
                continue;
            const CString line = given.Mid(from, i - from);
            from = i + 1;
            COXHtmlParser markup;
            stated += markup.Parse(line, L"", L"") ? markup.GetTextBody(CString()) : line;
            stated += L'\n';
        }
    }
    block.strBodyText.Empty();
    block.strBodyHtml.Empty();
    int start = 0;
    const int n = stated.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i < n && stated[i] != L'\n')
            continue;
        CString line = stated.Mid(start, i - start);
        line.Trim();
        start = i + 1;
        if (line.IsEmpty())
            continue;
        if (!block.strBodyText.IsEmpty())
            block.strBodyText += L"\r\n";
        block.strBodyText += line;
        CString html = line;
        html.Replace(L"&", L"&amp;");
        html.Replace(L"<", L"&lt;");
        html.Replace(L">", L"&gt;");
        block.strBodyHtml += L"<p>" + html + L"</p>\r\n";
    }
}

// A stated body on one line (many sites state it so) that the page's own paragraphs spell out in
// order: those paragraphs, so the body keeps the breaks the page shows. A line found earlier than
// the last one kept (a pull quote) or not at all (a caption) is left out. False, with the block
// unchanged, when the paragraphs do not spell nearly all of the stated text.
bool ParagraphsOfStatedBody(const CString& stated, bool markup, _tagTextBlock& block) {
    if (stated.Find(L'\n') >= 0 || markup || block.strBodyText.IsEmpty())
        return false;
    const CString all = Squeezed(stated);
    CString text, html;
    int at = 0, covered = 0, lines = 0, start = 0;
    const CString& page = block.strBodyText;
    const int n = page.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i < n && page[i] != L'\n')
            continue;
        CString line = page.Mid(start, i - start);
        start = i + 1;
        line.Trim();
        const CString squeezed = Squeezed(line);
        const int found = squeezed.IsEmpty() ? -1 : all.Find(squeezed, at);
        if (found < 0)
            continue;
        at = found + squeezed.GetLength();
        covered += squeezed.GetLength();
        ++lines;
        if (!text.IsEmpty())
            text += L"\r\n";
        text += line;
        CString escaped = line;
        escaped.Replace(L"&", L"&amp;");
        escaped.Replace(L"<", L"&lt;");
        escaped.Replace(L">", L"&gt;");
        html += L"<p>" + escaped + L"</p>\r\n";
    }
    if (lines < 2 || covered < kSpelledShare * all.GetLength())
        return false;
    block.strBodyText = text;
    block.strBodyHtml = html;
    return true;
}

// The class, id, rel and itemprop of an element, lower case, blank-separated.
CString HintsOf(const COXParserElement* element) {
    // The values are found first, in one pass over the attributes (the first of each name), so
    // that the text is made in one block.
    static const wchar_t* const kNames[] = {L"class", L"id", L"rel", L"itemprop"};
    static constexpr int kLengths[] = {5, 2, 3, 8};
    const COXAttribute* found[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < element->NumAttributes(); ++i) {
        const COXAttribute* attribute = element->Attribute(i);
        const int nameLength = static_cast<int>(attribute->GetTextView().size());
        for (int k = 0; k < 4; ++k) {
            if (!found[k] && nameLength == kLengths[k] && attribute->IsName(kNames[k], 0)) {
                found[k] = attribute;
                break;
            }
        }
    }
    size_t length = 0;
    for (const COXAttribute* attribute : found)
        if (attribute)
            length += attribute->GetValueView().size() + 12;
    CString hints;
    hints.str().reserve(length);
    for (const COXAttribute* attribute : found) {
        if (!attribute)
            continue;
        attribute->AppendStringValue(hints);
        hints += L' ';
    }
    TextChars::MakeLower(hints);
    return hints;
}

// Words before a date that make it an update date rather than the publication date.
bool IsUpdateLead(const CString& before) {
    CString lower = before.Right(24);
    lower.MakeLower();
    for (const wchar_t* word : {L"updated", L"modified", L"aktualisiert", L"mis à jour", L"actualizado",
                                L"aggiornato", L"atualizado", L"bijgewerkt", L"edited"})
        if (lower.Find(word) >= 0)
            return true;
    return false;
}

// The publication date of a text: the first date not led by an update word, else the first.
CString DateOfText(const COXDateReader& reader, const CString& text) {
    CString first;
    int offset = 0;
    for (int guard = 0; guard < 8 && offset < text.GetLength(); ++guard) {
        int at = -1;
        const CString date = reader.FindInText(text.Mid(offset), &at);
        if (date.IsEmpty())
            break;
        if (!IsUpdateLead(text.Mid(std::max(0, offset + at - 24), std::min(24, offset + at))))
            return date;
        if (first.IsEmpty())
            first = date;
        offset += at + 1;
    }
    return first;
}

// Byline and date texts of the page: elements whose class, id, rel or itemprop names an author,
// a byline or a date, outside reader comments, in document order.
struct BylineTexts {
    CString author;
    CString byLine;      // the name of the first short "By ..." text of an element without hints
    CStringArray dates;  // texts of byline and date elements
};

// Whether text, with a blank after it when blankAfter, starts with "by ", "von ", ... in any
// case; read in place.
// Whether hints name an author or a byline ("article-author", "byline__name", rel author), not
// an authorisation, an authority or a section of bylines (a menu entry "bylines").
bool NamesAuthor(const CString& hints) {
    for (int at = hints.Find(L"byline"); at >= 0; at = hints.Find(L"byline", at + 1))
        if (hints.Mid(at + 6, 1) != L"s")
            return true;
    for (int at = hints.Find(L"author"); at >= 0; at = hints.Find(L"author", at + 1)) {
        const CString rest = hints.Mid(at + 6, 2);
        if (rest != L"iz" && rest != L"is" && rest != L"it")
            return true;
    }
    return false;
}

// The name a byline element states: the text of its first inner element that names the author
// (rel author, itemprop name, a class naming an author or a name) when that is a name, else the
// name its whole text states.
CString BylineElementName(const COXParserElement* element, const CString& text, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        const CString hints = child->NumAttributes() ? HintsOf(child) : CString();
        if (NamesAuthor(hints) || hints.Find(L"name") >= 0) {
            const CString name = BylineName(ElementText(child, 200));
            if (!name.IsEmpty())
                return name;
        }
        const CString name = BylineElementName(child, CString(), depth + 1);
        if (!name.IsEmpty())
            return name;
    }
    return depth == 0 && text.GetLength() <= 120 ? BylineName(text) : CString();
}

// The first non-empty text below element, read where its node keeps it; empty for none.
std::wstring_view FirstText(const COXParserElement* element, int depth = 0) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsElement(node)) {
            const std::wstring_view text = FirstText(static_cast<const COXParserElement*>(node), depth + 1);
            if (!text.empty())
                return text;
        } else if (node && node->GetType() == COXParserObject::OX_TEXT && !node->GetTextView().empty()) {
            return node->GetTextView();
        }
    }
    return {};
}

// datesToo off: only the author is still looked for (inside a byline element that named none).
void CollectBylines(const COXParserElement* element, BylineTexts& out, int depth, bool datesToo = true) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        // Past 40 date texts only the author is still looked for.
        datesToo = datesToo && out.dates.GetSize() <= 40;
        if (!datesToo && !out.author.IsEmpty())
            return;
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        const CString hints = child->NumAttributes() ? HintsOf(child) : CString();
        // An element without class or id names nothing: its hints are not searched.
        bool author = false, date = false;
        if (!hints.IsEmpty()) {
            if (hints.Find(L"comment") >= 0)
                continue;
            author = NamesAuthor(hints);
            date = author || hints.Find(L"date") >= 0 || hints.Find(L"time") >= 0 ||
                   hints.Find(L"posted") >= 0 || hints.Find(L"publish") >= 0 || hints.Find(L"meta") >= 0;
        }
        if (author || date) {
            // Read past the bound: a longer block (a post's wrapper whose class says
            // "status-publish") is no byline or date line, and its bylines are looked for inside it.
            const CString text = ElementText(child, 320);
            if ((author || StartsWithByWord(text)) && out.author.IsEmpty() && text.GetLength() <= 300)
                out.author = BylineElementName(child, text, 0);
            if (datesToo && date && text.GetLength() <= 300)
                out.dates.Add(text);
            if (text.GetLength() <= 300) {
                // A byline block that named no author may hold a finer one.
                if (author && out.author.IsEmpty())
                    CollectBylines(child, out, depth + 1, false);
                continue;
            }
        } else if (const std::wstring_view first =
                       out.author.IsEmpty() && out.byLine.IsEmpty() ? FirstText(child) : std::wstring_view();
                   !first.empty() && StartsWithByWord(first, true)) {
            const CString text = ElementText(child, 130);
            if (text.GetLength() <= 120 && StartsWithByWord(text))
                out.byLine = BylineName(text);
        }
        CollectBylines(child, out, depth + 1, datesToo);
    }
}

// A line the walk before the first paragraph dropped past a picture (a side column's story
// tiles): no field is read from it.
constexpr DWORD kPastPictureMark = 0x80;

bool PastPicture(const COXParserObject* node) {
    return node->GetType() == COXParserObject::OX_TEXT && (node->GetData() & kPastPictureMark);
}

bool HoldsPastPicture(const COXParserElement* element, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (PastPicture(node) ||
            (IsElement(node) && HoldsPastPicture(static_cast<const COXParserElement*>(node), depth + 1)))
            return true;
    }
    return false;
}

// The texts below element but those PastPicture, up to maxChars.
void TextsLeft(const COXParserElement* element, CString& out, int maxChars, int depth) {
    for (int i = 0;
         i < element->NumObjects() && out.GetLength() < maxChars && depth <= COXParser::kMaxElementLevel;
         ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsElement(node))
            TextsLeft(static_cast<const COXParserElement*>(node), out, maxChars, depth + 1);
        else if (node->GetType() == COXParserObject::OX_TEXT && !PastPicture(node))
            out += node->GetText() + L" ";
    }
}

// The text that follows element in document order, up to maxChars, but the lines dropped past a
// picture.
void TextAfter(const COXParserElement* element, CString& out, int maxChars) {
    for (const COXParserElement* at = element; at && out.GetLength() < maxChars; at = at->GetParent()) {
        const COXParserElement* parent = at->GetParent();
        if (!parent)
            break;
        int index = -1;
        parent->GetObjectIndex(const_cast<COXParserElement*>(at), index);
        for (int i = index + 1; i >= 1 && i < parent->NumObjects() && out.GetLength() < maxChars; ++i) {
            const COXParserObject* node = parent->Object(i);
            if (IsElement(node)) {
                const auto* child = static_cast<const COXParserElement*>(node);
                if (IsCommentBlock(child))
                    continue;
                if (HoldsPastPicture(child, 0))
                    TextsLeft(child, out, maxChars, 0);
                else
                    out += ElementText(child, maxChars - out.GetLength()) + L" ";
            } else if (node && node->GetType() == COXParserObject::OX_TEXT && !PastPicture(node)) {
                out += node->GetText() + L" ";
            }
        }
    }
}

// A short line that is mostly a date ("Nov 19, 2019 at 9:08 GMT").
bool IsDateLine(const COXDateReader& reader, const CString& line) {
    if (line.GetLength() > 80)
        return false;
    int at = -1;
    if (reader.FindInText(line, &at).IsEmpty())
        return false;
    int words = 0;
    bool word = false;
    for (int i = 0; i < line.GetLength(); ++i) {
        const bool letter = TextChars::IsUAlpha(line[i]);
        words += letter && !word;
        word = letter;
    }
    return words <= 6;
}

bool IsBlank(wchar_t c) {
    return TextChars::IsUSpace(c) || c == 0xA0;
}

// Leaves out the empty elements of markup ("<div><span></span> </div>"), innermost first.
void DropEmptyElements(std::wstring& markup) {
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t open = markup.find(L'<'); open != std::wstring::npos;
             open = markup.find(L'<', open + 1)) {
            if (open + 1 >= markup.size() || !TextChars::IsUAlpha(markup[open + 1]))
                continue;
            const size_t openEnd = markup.find(L'>', open);
            if (openEnd == std::wstring::npos)
                break;
            size_t nameEnd = open + 1;
            while (nameEnd < openEnd && !IsBlank(markup[nameEnd]) && markup[nameEnd] != L'/')
                ++nameEnd;
            size_t at = openEnd + 1;
            while (at < markup.size() && IsBlank(markup[at]))
                ++at;
            const std::wstring close = L"</" + markup.substr(open + 1, nameEnd - open - 1) + L">";
            if (markup.compare(at, close.size(), close) != 0)
                continue;
            size_t end = at + close.size();
            while (end < markup.size() && (markup[end] == L'\r' || markup[end] == L'\n'))
                ++end;
            markup.erase(open, end - open);
            changed = true;
            break;
        }
    }
}

// Leaves the text of the dropped lines out of the start of the body's markup too, with the
// elements it leaves empty; false, and the markup as it was, where its text does not begin with
// them.
bool DropLeadingMarkupText(CString& html, const CString& dropped) {
    std::wstring want;
    for (int i = 0; i < dropped.GetLength(); ++i)
        if (!IsBlank(dropped[i]))
            want += dropped[i];
    const std::wstring& markup = html.str();
    std::wstring kept;
    size_t matched = 0, at = 0;
    while (at < markup.size() && matched < want.size()) {
        const wchar_t c = markup[at];
        if (c == L'<') {
            const size_t end = markup.find(L'>', at);
            if (end == std::wstring::npos)
                return false;
            kept.append(markup, at, end + 1 - at);
            at = end + 1;
            continue;
        }
        std::wstring shown(1, c);
        size_t next = at + 1;
        if (c == L'&') {
            const size_t semicolon = markup.find(L';', at);
            if (semicolon != std::wstring::npos && semicolon - at <= 12) {
                shown.clear();
                COXHtmlEntity::AppendDecoded(shown, std::wstring_view(markup).substr(at, semicolon + 1 - at));
                next = semicolon + 1;
            }
        }
        for (const wchar_t shownChar : shown) {
            if (IsBlank(shownChar))
                continue;
            if (matched >= want.size() || shownChar != want[matched])
                return false;
            ++matched;
        }
        if (shown.empty() || std::all_of(shown.begin(), shown.end(), IsBlank))
            kept.append(markup, at, next - at);
        at = next;
    }
    if (matched < want.size())
        return false;
    // The blanks and closing tags that end the dropped lines close what they opened.
    while (at < markup.size()) {
        if (IsBlank(markup[at])) {
            kept += markup[at++];
        } else if (markup.compare(at, 2, L"</") == 0 && markup.find(L'>', at) != std::wstring::npos) {
            const size_t end = markup.find(L'>', at);
            kept.append(markup, at, end + 1 - at);
            at = end + 1;
        } else {
            break;
        }
    }
    DropEmptyElements(kept);
    size_t start = 0;
    while (start < kept.size() && IsBlank(kept[start]))
        ++start;
    std::wstring result = kept.substr(start);
    result.append(markup, at, std::wstring::npos);
    html.str().swap(result);
    return true;
}

// A byline or date line among the first lines of a body is no body text.
void DropBylineLines(const CStringArray& bylines, const COXDateReader& reader, _tagTextBlock& block) {
    for (int line = 0; line < 3 && !block.strBodyText.IsEmpty(); ++line) {
        const int end = block.strBodyText.Find(L"\r\n");
        CString first = end < 0 ? block.strBodyText : block.strBodyText.Left(end);
        first.Trim();
        bool byline = IsDateLine(reader, first);
        for (int i = 0; i < bylines.GetSize() && !byline; ++i)
            byline = !first.IsEmpty() && bylines[i] == first;
        // A byline of an element without hints that names the author taken ("Written by <a>Jane
        // Doe</a> on November 14, 2019").
        byline = byline || (!block.strAuthor.IsEmpty() && first.GetLength() <= 160 &&
                            StartsWithByWord(first) && BylineName(first) == block.strAuthor);
        if (!byline)
            return;
        block.strBodyText = end < 0 ? CString() : block.strBodyText.Mid(end + 2);
        CString html = first;
        html.Replace(L"&", L"&amp;");
        html.Replace(L"<", L"&lt;");
        html.Replace(L">", L"&gt;");
        const int at = block.strBodyHtml.Find(L"<p>" + html + L"</p>\r\n");
        if (at >= 0)
            block.strBodyHtml.Delete(at, html.GetLength() + 9);
        else
            DropLeadingMarkupText(block.strBodyHtml, first);
    }
}

// The characters of the texts the own steps classed as paragraphs, outside links.
int ParagraphLetters(const COXParserElement* element, int depth = 0) {
    constexpr DWORD kParagraphMark = 2;
    constexpr DWORD kLinkMark = 0x20;
    int letters = 0;
    if (depth > COXParser::kMaxElementLevel)
        return 0;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsElement(node))
            letters += ParagraphLetters(static_cast<const COXParserElement*>(node), depth + 1);
        else if (node && node->GetType() == COXParserObject::OX_TEXT && (node->GetData() & kParagraphMark) &&
                 !(node->GetData() & kLinkMark))
            letters += CountLetters(node->GetTextView());
    }
    return letters;
}

int YearOf(const CString& date) {
    int digits = 0, year = 0;
    for (int i = 0; i < date.GetLength() && digits < 4; ++i) {
        if (date[i] < L'0' || date[i] > L'9')
            break;
        year = year * 10 + (date[i] - L'0');
        ++digits;
    }
    return digits == 4 ? year : 0;
}

// A title on one line: runs of white space as one blank, a heading's permalink mark dropped. An
// ideographic space inside the title is two blanks, not folded with the blanks around it: a run of
// them keeps its width.
CString OneLineTitle(const CString& title) {
    CString out;
    bool blank = false;
    int wide = 0;
    for (int i = 0; i < title.GetLength(); ++i) {
        const wchar_t c = title[i];
        if (c == 0x3000) {
            wide += out.IsEmpty() ? 0 : 1;
            continue;
        }
        if (TextChars::IsUSpace(c) || c == 0xA0) {
            blank = !out.IsEmpty();
            continue;
        }
        if (wide)
            out.str().append(2 * static_cast<size_t>(wide), L' ');
        else if (blank)
            out += L' ';
        blank = false;
        wide = 0;
        out += c;
    }
    if (!out.IsEmpty() && out[out.GetLength() - 1] == 0xB6)
        out = out.Left(out.GetLength() - 1).TrimRight();
    return out;
}

// A title of a page that names none (no heading, stated or page title): the body's first line,
// up to its first sentence's end, else cut at a blank with "…" after it.
constexpr int kFirstWordsChars = 80;
CString FirstWordsTitle(const CString& body) {
    int end = body.Find(L'\n');
    const CString line = OneLineTitle(end < 0 ? body : body.Left(end));
    const int n = line.GetLength();
    for (int i = 0; i < n && i < kFirstWordsChars; ++i) {
        const wchar_t c = line[i];
        const bool stop = c == L'.' || c == L'!' || c == L'?';
        const bool wide = c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
        if (!(wide || (stop && (i + 1 == n || line[i + 1] == L' '))))
            continue;
        // A full stop ends no title; a question or an exclamation keeps its mark.
        return c == L'.' || c == 0x3002 ? line.Left(i) : line.Left(i + 1);
    }
    if (n <= kFirstWordsChars)
        return line;
    end = kFirstWordsChars;
    while (end > kFirstWordsChars / 4 && line[end] != L' ')
        --end;
    // Words without blanks (CJK text) are cut at half the length: their characters are wider.
    if (line[end] != L' ')
        end = kFirstWordsChars / 2;
    CString title = line.Left(end);
    title.TrimRight(L" ,;:");
    return title + L"\u2026";
}

// Two titles agree when most words of each stand in the other.
bool TitlesAgree(const CString& a, const CString& b) {
    const double p = WordShare(a, b), r = WordShare(b, a);
    return p + r > 0 && 2 * p * r / (p + r) >= kAgreeingWords;
}

// The texts of the page's first H1 headings, on one line.
void CollectHeadings(const COXParserElement* element, int depth, std::vector<CString>& out) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects() && out.size() < kMaxHeadings; ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (child->IsName(L"h1", 0))
            out.push_back(OneLineTitle(ElementText(child, 1000)));
        else
            CollectHeadings(child, depth + 1, out);
    }
}

// True when the title text stands in a section heading (H2 to H6).
bool IsSectionHeading(const COXParserObject* title) {
    const COXParserElement* heading = title ? title->GetParent() : nullptr;
    if (!heading)
        return false;
    const CString& name = heading->GetName();
    return name.GetLength() == 2 && (name[0] == L'h' || name[0] == L'H') && name[1] >= L'2' &&
           name[1] <= L'6';
}

// True when the scored blocks hold the title after a lead of their own: a heading is the article's
// first section, another text a line of the article, not its title.
bool LeadBeforeHeading(const COXContentScorer& scorer, const COXParserObject* title) {
    if (!scorer.InBody(title))
        return false;
    const CString& body = scorer.GetBodyText();
    const int at = body.Find(title->GetText());
    return at > 0 && CountLetters(body.Left(at)) >= kLeadLetters;
}

// The first H1 of the page, or null.
const COXParserElement* FindHeading(const COXParserElement* element, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return nullptr;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (child->IsName(L"h1", 0))
            return child;
        if (const COXParserElement* found = FindHeading(child, depth + 1))
            return found;
    }
    return nullptr;
}

// A stated time in UTC: "...Z", "+00:00", "+0000", "GMT" or "UTC".
bool IsUtcValue(const CString& value) {
    CString text = value;
    text.Trim();
    return text.Right(1).CompareNoCase(L"z") == 0 || text.Find(L"+00:00") >= 0 || text.Find(L"+0000") >= 0 ||
           text.Find(L"GMT") >= 0 || text.Find(L"UTC") >= 0;
}

// The text objects below element in document order.
void CollectTexts(const COXParserElement* element, std::vector<const COXParserObject*>& out, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsElement(node))
            CollectTexts(static_cast<const COXParserElement*>(node), out, depth + 1);
        else if (node && node->GetType() == COXParserObject::OX_TEXT && !node->GetTextView().empty())
            out.push_back(node);
    }
}

// Text objects after the heading, and before it, searched for a date line.
constexpr int kLinesAfterHeading = 12;
constexpr int kLinesBeforeHeading = 6;

// The date of a date line beside the heading (a short line that is mostly a date, outside reader
// comments): the lines after it first, then those before it; empty when there is none.
CString DateLineNear(const COXDateReader& reader, const COXParserElement* heading,
                     const COXParserElement* root) {
    std::vector<const COXParserObject*> texts;
    CollectTexts(root, texts, 0);
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        bool inside = false;
        for (const COXParserElement* at = texts[i]->GetParent(); at && !inside; at = at->GetParent())
            inside = at == heading;
        if (inside) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0)
        return CString();
    auto dateOf = [&](int i) {
        CString line = texts[i]->GetText();
        line.Trim();
        return IsDateLine(reader, line) && !IsCommentBlock(texts[i]->GetParent()) && !PastPicture(texts[i])
                   ? DateOfText(reader, line)
                   : CString();
    };
    for (int i = last + 1; i < static_cast<int>(texts.size()) && i <= last + kLinesAfterHeading; ++i) {
        const CString date = dateOf(i);
        if (!date.IsEmpty())
            return date;
    }
    for (int i = first - 1; i >= 0 && i >= first - kLinesBeforeHeading; --i) {
        const CString date = dateOf(i);
        if (!date.IsEmpty())
            return date;
    }
    return CString();
}

// The article's date: stated, a <time> beside the heading or in the article, a date line under the
// heading, the URL, the own steps' header lines, the bylines, another <time> of the page, another
// item's stated date, then the body text.
CString FindDate(const PageFacts& facts, const COXDateReader& reader, const BylineTexts& bylines,
                 const CString& url, const COXParserElement* heading, const COXParserElement* root,
                 _tagTextBlock& block) {
    if (!block.strPubDate.IsEmpty() && YearOf(block.strPubDate) && YearOf(block.strPubDate) < 1995)
        block.strPubDate.Empty();
    if (!heading)
        heading = FindHeading(root, 0);
    const CString visible = heading ? DateLineNear(reader, heading, root) : CString();
    const CString urlDate = reader.FromUrl(url);
    CString date = reader.ReadValue(facts.strPublished);
    if (!date.IsEmpty()) {
        // A stated time in another zone than the site's (mostly UTC) can fall on the day after or
        // before the one the page shows or its address gives.
        // A <time> beside the heading or in the article on the stated day confirms it.
        const long long stated = COXDateReader::DayNumber(date);
        CString shown = reader.ReadValue(facts.strHeadingTime);
        if (shown.IsEmpty() && facts.bTimeInArticle)
            shown = reader.ReadValue(facts.strTimeValue);
        const bool confirmed = !shown.IsEmpty() && COXDateReader::DayNumber(shown) == stated;
        if (!visible.IsEmpty() && IsUtcValue(facts.strPublished) &&
            std::abs(stated - COXDateReader::DayNumber(visible)) == 1)
            date = visible;
        else if (!urlDate.IsEmpty() && !confirmed &&
                 std::abs(stated - COXDateReader::DayNumber(urlDate)) == 1)
            date = urlDate;
        return date;
    }
    date = reader.ReadValue(facts.strHeadingTime);
    if (date.IsEmpty() && facts.bTimeInArticle)
        date = reader.ReadValue(facts.strTimeValue);
    if (!date.IsEmpty())
        return date;
    if (!visible.IsEmpty())
        return visible;
    if (!urlDate.IsEmpty()) {
        // The own steps' date of the same day keeps its time.
        return block.strPubDate.Left(10) == urlDate ? block.strPubDate : urlDate;
    }
    if (!block.strPubDate.IsEmpty())
        return block.strPubDate;
    if (heading) {
        CString after;
        TextAfter(heading, after, 600);
        date = DateOfText(reader, after);
        if (!date.IsEmpty())
            return date;
    }
    for (int i = 0; i < bylines.dates.GetSize(); ++i) {
        date = DateOfText(reader, bylines.dates[i]);
        if (!date.IsEmpty())
            return date;
    }
    date = reader.ReadValue(facts.strTimeValue);
    if (date.IsEmpty())
        date = reader.ReadValue(facts.strOtherDate);
    if (date.IsEmpty() && !block.strBodyText.IsEmpty()) {
        CString text = block.strBodyText.Left(3000);
        COvSpiderHelper::PrepareDateTimeParse(text);
        CStringArray dates;
        if (COvSpiderHelper::ExtractDateTimeValues(text, dates, 0) && dates.GetSize() > 0 &&
            YearOf(dates[0]) >= 1995)
            date = dates[0];
    }
    return date;
}

}  // namespace

int COXTextParser::CompleteArticle(const CString& page, const CString& url, const CString& headers, int found,
                                   bool hintUnmatched) {
    COXParserElement* root = Root();
    if (!root || root->NumObjects() == 0)
        return found;
    PageFacts facts;
    ReadPageFacts(page, root, headers, facts);
    _tagTextBlock& block = m_TextBlock;
    // A page without the title the caller's hint names gets no body of another kind, only its
    // date (a further page of another article).
    if (!found && hintUnmatched)
        block.strBodyText.Empty();

    // The body: the recogniser's own, else the best scored block, else the stated body. The
    // page is scored only when the own body may be poor: short against the page's paragraph
    // text, or its block mostly links or furniture.
    COXContentScorer& scorer = m_Measure;
    bool scored = m_bScored && scorer.GetBodyLength() > 0;
    bool useScored = false;
    // A body the site's memory shortened (known texts, repeated trailing paragraphs) stays, unless
    // it kept under a fifth of the page's paragraph text: a footer learned on the site's earlier
    // pages was passed over where the own steps' block holds no more than the heading's time line.
    const int own = found ? CountLetters(block.strBodyText) : 0;
    const int paragraphs = found && m_bMemoryShaped ? ParagraphLetters(root) : -1;
    const bool memoryShaped = found && m_bMemoryShaped && own >= kMemoryShapedShare * paragraphs;
    if (!hintUnmatched && !memoryShaped) {
        bool poor =
            own == 0 || own < kShortBodyShare * (paragraphs < 0 ? ParagraphLetters(root) : paragraphs);
        if (!poor && m_pContainer) {
            if (!m_bScored)
                scorer.MeasureBlock(m_pContainer);
            poor = scorer.LinkDensity(m_pContainer) > kLinkShare ||
                   scorer.FurnitureShare(m_pContainer) > kFurnitureShare;
        }
        if (poor) {
            if (!m_bScored) {
                scored = scorer.Score(root);
                m_bScored = true;
            }
            useScored = scored && (own == 0 || own < kShortBodyShare * scorer.GetBodyLength() ||
                                   (m_pContainer && scorer.LinkDensity(m_pContainer) > kLinkShare) ||
                                   (m_pContainer && scorer.GetBodyLength() >= kFurnitureBody &&
                                    scorer.FurnitureShare(m_pContainer) > kFurnitureShare));
        }
    }
    // A section heading the own steps took for their first title (the page's H1 read as a
    // paragraph, a long CJK title): the body began after it, the lead before it lost. The scored
    // blocks that hold the heading after the lead and the own body serve. A later title that took
    // over from an earlier one keeps its body.
    if (!useScored && found && !hintUnmatched && !memoryShaped && !m_pEarlierTitle &&
        IsSectionHeading(m_pTitle)) {
        if (!m_bScored) {
            scored = scorer.Score(root);
            m_bScored = true;
        }
        useScored = scored && LeadBeforeHeading(scorer, m_pTitle) &&
                    ShareWithin(block.strBodyText, scorer.GetBodyText()) >= kHeldShare;
    }
    // The scored blocks hold the own body and more of the article's run of paragraphs (a lead
    // the own steps passed over, a later title candidate): the scored body serves. So it does where
    // it is no longer but holds the own title, a text of no heading, after a lead of its own and
    // ends where the own body ends (a list item of the article like the page's title). A page read
    // with a caller's title hint is scored too where its title is no heading: a related line or a
    // caption like the title, or a newsletter line naming the site the hint names, took the
    // title's place and the paragraphs before it were lost.
    bool hintScored = false;
    if (!useScored && !m_bScored && found && !hintUnmatched && !memoryShaped && m_pTitle &&
        !IsHeading(m_pTitle->GetParent())) {
        hintScored = scorer.Score(root);
        m_bScored = true;
    }
    if (!useScored && (scored || hintScored) && found && !hintUnmatched && !memoryShaped &&
        ((scorer.GetBodyLength() > kLongerRun * own &&
          ParagraphLettersBeyond(block.strBodyText, scorer.GetBodyText()) > (kLongerRun - 1) * own) ||
         (m_pTitle && !IsHeading(m_pTitle->GetParent()) && LeadBeforeHeading(scorer, m_pTitle) &&
          LastLineWithin(block.strBodyText, scorer.GetBodyText()))) &&
        ShareWithin(block.strBodyText, scorer.GetBodyText()) >= kHeldShare) {
        useScored = true;
        scored = true;
    }
    if (useScored) {
        block.strBodyText = scorer.GetBodyText();
        block.strBodyHtml = scorer.GetBodyHtml();
    }
    if (!hintUnmatched && !facts.strBody.IsEmpty() && (useScored || block.strBodyText.IsEmpty()) &&
        CountLetters(facts.strBody) >= kTeaserShare * CountLetters(block.strBodyText) &&
        !ParagraphsOfStatedBody(facts.strBody, facts.bBodyMarkup, block))
        WriteStatedBody(facts.strBody, facts.bBodyMarkup, block);
    if (block.strBodyText.IsEmpty()) {
        // No article, but the page's date still serves the record.
        BylineTexts bylines;
        CollectBylines(root, bylines, 0);
        const COXDateReader reader(facts.strLanguage);
        const COXParserElement* heading = m_pTitle ? m_pTitle->GetParent() : nullptr;
        const CString date = FindDate(facts, reader, bylines, url, heading, root, block);
        block.Reset();
        block.strPubDate = date;
        return 0;
    }

    // Title, author and source where the own steps gave nothing or something plainly worse: the
    // site's name or a copyright line is no title.
    if (block.strTitle.IsEmpty() || IsSiteTitle(block.strTitle, facts, m_strTitleHint, url)) {
        CString heading;
        if (const COXParserElement* h1 = scored ? scorer.GetHeadingElement() : FindHeading(root, 0))
            heading = ElementText(h1, 1000);
        const CString hint = TitleWithoutSite(m_strTitleHint, facts.strPublisher);
        CString title;
        const CString* const candidates[] = {&facts.strHeadline, &heading, &hint};
        for (const CString* candidate : candidates) {
            title = TitleWithoutSite(*candidate, facts.strPublisher);
            if (!title.IsEmpty() && !IsSiteTitle(title, facts, m_strTitleHint, url))
                break;
            title.Empty();
        }
        if (!title.IsEmpty() || block.strTitle.IsEmpty())
            block.strTitle = title.IsEmpty() ? hint : title;
    }
    // The hint (the caller's link text, else the page's title): a title the own steps took that
    // shares few of its words and few of the stated headline's (a caption, a promotion line)
    // gives way to it, or, when it is the site's name, to the stated headline or the heading.
    if (!block.strTitle.IsEmpty() && !m_strTitleHint.IsEmpty() &&
        WordShare(block.strTitle, m_strTitleHint) < kTitleWords &&
        (facts.strHeadline.IsEmpty() || WordShare(block.strTitle, facts.strHeadline) < kTitleWords)) {
        CString heading;
        if (const COXParserElement* h1 = FindHeading(root, 0))
            heading = ElementText(h1, 1000);
        const CString pageTitle = TitleWithoutSite(m_strTitleHint, facts.strPublisher);
        const CString* const candidates[] = {&pageTitle, &facts.strHeadline, &heading};
        for (const CString* candidate : candidates) {
            if (candidate->Find(L' ') > 0 && !IsSiteTitle(*candidate, facts, m_strTitleHint, url) &&
                (candidate != &pageTitle || !IsSiteTitle(m_strTitleHint, facts, m_strTitleHint, url))) {
                block.strTitle = *candidate;
                break;
            }
        }
    }
    // The article's heading, the stated headline and the page's title without the site's name:
    // a title two of them agree on (the heading's text where it is one of the two) is the
    // title, unless the own one agrees with it too (not a caption, a fragment, a byline).
    {
        const CString pageTitle =
            OneLineTitle(TitleWithoutSite(TitleWithoutUnderscoreParts(m_strTitleHint), facts.strPublisher));
        const CString leadTitle = OneLineTitle(TitleWithoutLastPart(m_strTitleHint));
        auto agrees = [](const CString& title, const CString& other) {
            return !title.IsEmpty() && !other.IsEmpty() && TitlesAgree(title, other);
        };
        std::vector<CString> stated;
        for (const CString& title : facts.titles)
            stated.push_back(OneLineTitle(title));
        auto statedAgrees = [&](const CString& title) {
            return std::any_of(stated.begin(), stated.end(),
                               [&](const CString& other) { return agrees(title, other); });
        };
        std::vector<CString> headings;
        CollectHeadings(root, 0, headings);
        CString agreed;
        // The heading as a stated title gives it letter for letter: a title that is a fragment of
        // it (its part after a dash, taken for the site's part of the page title) gives way to it.
        bool spelled = false;
        for (const CString& heading : headings) {
            if (statedAgrees(heading) || agrees(heading, pageTitle) || agrees(heading, leadTitle)) {
                agreed = heading;
                const CString letters = Squeezed(heading);
                spelled = !letters.IsEmpty() &&
                          std::any_of(stated.begin(), stated.end(),
                                      [&](const CString& other) { return Squeezed(other) == letters; });
                break;
            }
        }
        for (size_t i = 0; i < stated.size() && agreed.IsEmpty(); ++i)
            if (agrees(stated[i], pageTitle) || agrees(stated[i], leadTitle))
                agreed = stated[i];
        // Else a title that is a piece of the page's title (a subheading), and neither a heading
        // nor stated, gives way to it.
        const CString own = Squeezed(block.strTitle), whole = Squeezed(pageTitle);
        if (agreed.IsEmpty() && !own.IsEmpty() && own.GetLength() * 3 < whole.GetLength() * 2 &&
            whole.Find(own) >= 0 && !statedAgrees(block.strTitle) &&
            std::none_of(headings.begin(), headings.end(),
                         [&](const CString& heading) { return agrees(block.strTitle, heading); }))
            agreed = pageTitle;
        const CString letters = Squeezed(agreed);
        const bool fragment =
            spelled && !own.IsEmpty() && own.GetLength() < letters.GetLength() && letters.Find(own) >= 0;
        if (!agreed.IsEmpty() && !IsSiteTitle(agreed, facts, m_strTitleHint, url) &&
            (block.strTitle.IsEmpty() || !TitlesAgree(block.strTitle, agreed) || fragment))
            block.strTitle = agreed;
    }
    block.strTitle = OneLineTitle(block.strTitle);
    if (block.strTitle.IsEmpty())
        block.strTitle = FirstWordsTitle(block.strBodyText);
    // Bylines are read where a value is still missing or the body may begin with one.
    BylineTexts bylines;
    const int firstLine = block.strBodyText.Find(L"\r\n");
    const bool shortFirstLine = firstLine >= 0 && firstLine < 160;
    const bool needDate =
        facts.strPublished.IsEmpty() && facts.strTimeValue.IsEmpty() && block.strPubDate.IsEmpty();
    const bool needAuthor = block.strAuthor.IsEmpty() && facts.strAuthor.IsEmpty();
    if (needAuthor || needDate || (shortFirstLine && StartsWithByWord(block.strBodyText)))
        CollectBylines(root, bylines, 0);
    // The byline and date lines the own steps left out before the body.
    for (int i = 0; i < m_InfoLines.GetSize(); ++i) {
        bylines.dates.Add(m_InfoLines[i]);
        if (bylines.author.IsEmpty() && StartsWithByWord(m_InfoLines[i]))
            bylines.author = BylineName(m_InfoLines[i]);
    }
    const bool listAuthor = block.strAuthor.GetLength() > 80 || block.strAuthor.Find(L'\n') >= 0;
    if (block.strAuthor.IsEmpty() || listAuthor) {
        CString author = facts.strAuthor.GetLength() <= 200 ? facts.strAuthor : CString();
        if (author.IsEmpty())
            author = bylines.author;
        if (author.IsEmpty())
            author = bylines.byLine;
        if (!author.IsEmpty() || listAuthor)
            block.strAuthor = author;
    }
    if (block.strSource.IsEmpty())
        block.strSource = facts.strPublisher;
    if (block.strKeywords.IsEmpty())
        block.strKeywords = facts.strKeywords;
    if (block.strDescription.IsEmpty())
        block.strDescription = facts.strDescription;

    CString language = facts.strLanguage;
    if (language.IsEmpty())
        language = GuessLanguage(block.strBodyText);
    const COXDateReader reader(language);
    DropBylineLines(bylines.dates, reader, block);
    const COXParserElement* heading = scored ? scorer.GetHeadingElement() : nullptr;
    if (!heading && m_pTitle)
        heading = m_pTitle->GetParent();
    block.strPubDate = FindDate(facts, reader, bylines, url, heading, root, block);
    return 1;
}

}  // namespace SpiderKParser
