#include "OvSpiderMod/engine/recognise/OXContentScorer.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/Number.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTreeText.h"

namespace SpiderKParser {

namespace {

bool IsElement(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT;
}
bool IsText(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_TEXT;
}

// True when element is inline and a sibling of it is a text with more than blanks: a part of a
// sentence (a tooltip's or a popup's link), whatever its class says.
bool IsInlineInText(const COXParserElement* element) {
    if (IsBlockName(element->GetName()))
        return false;
    const COXParserElement* parent = element->GetParent();
    if (!parent)
        return false;
    for (int i = 0; i < parent->NumObjects(); ++i) {
        const COXParserObject* node = parent->Object(i);
        if (node == element || !IsText(node))
            continue;
        for (const wchar_t c : node->GetTextView())
            if (!TextChars::IsUSpace(c))
                return true;
    }
    return false;
}

// The element's name is one of names (lower case), case ignored; the first letter and the length
// sort most names out before a comparison.
bool NameIs(const COXParserElement* element, std::initializer_list<const wchar_t*> names) {
    const CString& own = element->GetName();
    const int length = own.GetLength();
    if (length == 0)
        return false;
    const wchar_t first = own[0] >= L'A' && own[0] <= L'Z' ? static_cast<wchar_t>(own[0] + 32) : own[0];
    for (const wchar_t* name : names)
        if (name[0] == first && TextChars::IsNamed(own.GetString(), name))
            return true;
    return false;
}

// Whether element holds a block below it (a picture counts): a div without one is a paragraph
// written as a div (a story's lead).
bool HoldsBlock(const COXParserElement* element, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return true;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (NameIs(child, {L"p", L"div", L"img", L"ul", L"ol", L"dl", L"table", L"pre", L"blockquote"}) ||
            HoldsBlock(child, depth + 1))
            return true;
    }
    return false;
}

// Whether the classes of two blocks are one: the same, or the one's words all among the other's
// and the first word shared (a lead's chunk "content lead" beside its article's "content"); words
// that differ only by the number they end with are one (numbered chunks, "story-body-1" beside
// "story-body-2") when the two share another word as written ("story-body"): a layout's numbered
// boxes ("text-block-2", "grid-8") are not one.
bool SameClass(const CString& one, const CString& other) {
    if (one == other)
        return true;
    const std::wstring_view a = one.view(), b = other.view();
    auto words = [](std::wstring_view text, bool stems) {
        std::vector<std::wstring_view> out;
        size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && TextChars::IsUSpace(text[at]))
                ++at;
            size_t end = at;
            while (end < text.size() && !TextChars::IsUSpace(text[end]))
                ++end;
            size_t stem = end;
            while (stem > at && text[stem - 1] >= L'0' && text[stem - 1] <= L'9')
                --stem;
            if (end > at)
                out.push_back(text.substr(at, (stems && stem > at ? stem : end) - at));
            at = end;
        }
        return out;
    };
    const std::vector<std::wstring_view> first = words(a, true), second = words(b, true);
    if (first.empty() || second.empty() || first[0] != second[0])
        return false;
    const auto& shorter = first.size() < second.size() ? first : second;
    const auto& longer = first.size() < second.size() ? second : first;
    if (!std::all_of(shorter.begin(), shorter.end(), [&](std::wstring_view word) {
            return std::find(longer.begin(), longer.end(), word) != longer.end();
        }))
        return false;
    const std::vector<std::wstring_view> written = words(a, false), others = words(b, false);
    return std::any_of(written.begin(), written.end(), [&](std::wstring_view word) {
        return std::find(others.begin(), others.end(), word) != others.end();
    });
}

// A sibling block with more link text than this share is a list of teasers, not the article.
constexpr double kSiblingLinks = 0.3;

// A chunk of an article cut into wrappers of their own scores at least this share of the best.
constexpr double kChunkShare = 0.3;

// A gallery in the chosen blocks holding under this share of their text is captions only.
constexpr int kGalleryShare = 4;
// A long gallery (many slides) beside at least this many characters of other text is captions
// only, however long.
constexpr int kGalleryArticle = 500;

// Figures, at least, that may be a photo essay's run of pictures and captions.
constexpr int kFigureRun = 3;
// A shop's box holds no more characters than this (IsShoppingBox).
constexpr int kShopBox = 300;
// Galleries are looked for this many levels into a chosen block.
constexpr int kGalleryDepth = 3;

// The innermost article element at or above element; null when there is none.
const COXParserElement* ArticleAt(const COXParserElement* element) {
    for (int depth = 0; element && depth <= COXParser::kMaxElementLevel;
         ++depth, element = element->GetParent())
        if (NameIs(element, {L"article"}))
            return element;
    return nullptr;
}

// The article element of the page's heading holds a block scoring at least this share of the
// best one, to leave the other article elements out.
constexpr double kPostShare = 0.5;

// Pictures with a stated width or height under this stay out of the body.
constexpr int kSmallPicture = 200;

// Characters of content-hinted text that keep a furniture-hinted wrapper in play.
constexpr int kWrappedContent = 500;
// The letters outside its links that make a list's one item a line of prose.
constexpr int kLoneItemLetters = 16;

// Tags whose content is never article text.
bool IsSkippedTag(const COXParserElement* element) {
    return NameIs(element, {L"nav", L"footer", L"aside", L"form", L"button", L"select", L"noscript",
                            L"iframe", L"svg", L"figure", L"figcaption", L"header", L"menu", L"label",
                            L"input", L"textarea", L"title", L"head", L"dialog"});
}

// A figure's caption, or a figure that does not link to another page (a story's tile).
bool IsCaptionOrFigure(const COXParserElement* element) {
    return NameIs(element, {L"figcaption"}) || (NameIs(element, {L"figure"}) && !LinksAway(element));
}

bool IsParagraphTag(const COXParserElement* element) {
    return NameIs(element, {L"p", L"pre", L"td", L"blockquote"});
}

int TagWeight(const COXParserElement* element) {
    if (NameIs(element, {L"div", L"article", L"section", L"main"}))
        return 5;
    if (NameIs(element, {L"pre", L"td", L"blockquote"}))
        return 3;
    if (NameIs(element, {L"address", L"ol", L"ul", L"dl", L"dd", L"dt", L"li", L"form"}))
        return -3;
    if (NameIs(element, {L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"th"}))
        return -5;
    return 0;
}

// Texts are read where the tree keeps them, without a string of their own.
int CountChars(std::wstring_view text, int& commas) {
    int count = 0;
    for (const wchar_t c : text) {
        if (TextChars::IsUSpace(c))
            continue;
        ++count;
        if (c == L',' || c == 0xFF0C || c == 0x3001)
            ++commas;
    }
    return count;
}

// Lines that are page furniture, whatever block holds them.
bool IsFurnitureLine(const CString& line) {
    if (line.GetLength() > 120)
        return false;
    CString lower = line;
    lower.MakeLower();
    lower.Trim(L" .:|>»\u2192");
    static const wchar_t* const kWhole[] = {L"advertisement",
                                            L"advertising",
                                            L"ad",
                                            L"ads",
                                            L"sponsored",
                                            L"read more",
                                            L"continue reading",
                                            L"skip advertisement",
                                            L"story continues below advertisement",
                                            L"article continues below advertisement",
                                            L"share",
                                            L"share this",
                                            L"share this article",
                                            L"share this story",
                                            L"related",
                                            L"related articles",
                                            L"related stories",
                                            L"recommended",
                                            L"sign up",
                                            L"subscribe",
                                            L"comments",
                                            L"click here",
                                            L"more",
                                            L"tweet",
                                            L"email",
                                            L"print",
                                            L"facebook",
                                            L"twitter",
                                            L"linkedin",
                                            L"whatsapp",
                                            L"pinterest",
                                            L"see more",
                                            L"show more",
                                            L"back to top",
                                            L"anzeige",
                                            L"werbung",
                                            L"publicité",
                                            L"publicidad",
                                            L"pubblicità",
                                            L"advertentie",
                                            L"lesen sie auch",
                                            L"mehr zum thema",
                                            L"lire aussi",
                                            L"leer más",
                                            nullptr};
    for (const wchar_t* const* w = kWhole; *w; ++w)
        if (lower == *w)
            return true;
    static const wchar_t* const kStarts[] = {L"read more:",
                                             L"related:",
                                             L"see also:",
                                             L"also read:",
                                             L"read also:",
                                             L"we use cookies",
                                             L"this site uses cookies",
                                             L"this website uses cookies",
                                             L"by continuing to use",
                                             nullptr};
    for (const wchar_t* const* w = kStarts; *w; ++w)
        if (lower.Left(static_cast<int>(std::wcslen(*w))) == *w)
            return true;
    return false;
}

// Appends text to out with "<", ">" and "&" escaped; the runs between them in one step each.
void AppendEscaped(CString& out, std::wstring_view text) {
    std::wstring& to = out.str();
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c != L'<' && c != L'>' && c != L'&')
            continue;
        to.append(text.substr(from, i - from));
        to.append(c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : L"&amp;");
        from = i + 1;
    }
    to.append(text.substr(from));
}

// AppendEscaped that counts the characters other than white space as well, in the same pass.
void AppendEscapedCounting(CString& out, std::wstring_view text, int& count) {
    std::wstring& to = out.str();
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (TextChars::IsUSpace(c))
            continue;
        ++count;
        if (c != L'<' && c != L'>' && c != L'&')
            continue;
        to.append(text.substr(from, i - from));
        to.append(c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : L"&amp;");
        from = i + 1;
    }
    to.append(text.substr(from));
}

// The first h1 below element, or null.
COXParserElement* FirstHeading(COXParserElement* element, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        if (NameIs(child, {L"h1"}))
            return child;
        if (COXParserElement* found = FirstHeading(child, depth + 1))
            return found;
    }
    return nullptr;
}

// A header of an article element (its heading and byline), not of the page.
bool IsArticleHeader(const COXParserElement* element) {
    if (!NameIs(element, {L"header"}))
        return false;
    for (const COXParserElement* at = element->GetParent(); at; at = at->GetParent())
        if (NameIs(at, {L"article"}))
            return true;
    return false;
}

// A wrapper whose one block is a quote (a post embedded in the article: its blockquote, and the
// script that would draw it), whatever its class names.
bool IsQuoteWrapper(const COXParserElement* element) {
    bool quote = false;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            for (const wchar_t c : node->GetTextView())
                if (!TextChars::IsUSpace(c))
                    return false;
            continue;
        }
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (NameIs(child, {L"blockquote"}) && !quote && !IsHiddenElement(child))
            quote = true;
        else if (!NameIs(child, {L"script", L"noscript"}))
            return false;
    }
    return quote;
}

// A quote wrapper that shows a post of another site: its blockquote's class names one
// ("twitter-tweet", "instagram-media"), or its script is loaded from another host. A related-links
// or newsletter box written as a blockquote shows neither.
bool IsEmbeddedPost(const COXParserElement* element) {
    static const wchar_t* const kPostClasses[] = {
        L"twitter-tweet", L"twitter-video", L"instagram-media", L"tiktok-embed",   L"reddit-card",
        L"reddit-embed",  L"imgur-embed",   L"bluesky-embed",   L"mastodon-embed", L"text-post-media"};
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (NameIs(child, {L"blockquote"})) {
            CString classes = child->AttributeValue(L"class");
            classes.MakeLower();
            for (const wchar_t* name : kPostClasses)
                if (classes.Find(name) >= 0)
                    return true;
        } else if (NameIs(child, {L"script"})) {
            const CString source = child->AttributeValue(L"src");
            if (source.Left(2) == L"//" || source.Left(7).CompareNoCase(L"http://") == 0 ||
                source.Left(8).CompareNoCase(L"https://") == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

COXContentScorer::Stats& COXContentScorer::Measure(COXParserElement* element, bool inLink, int depth) {
    Stats& own = m_Stats[element];
    own = Stats();
    own.hint = ClassHint(element);
    const bool caption = m_bFigureCaptions && IsCaptionOrFigure(element);
    if (depth > 0 && ((IsSkippedTag(element) && !caption) || IsHiddenElement(element))) {
        own.skipped = true;
        if (!caption && NameIs(element, {L"figure"}))
            ++m_nFigures;
        // An article's header is no body text, but its heading is the article's.
        if (!m_pHeading && IsArticleHeader(element) && !IsHiddenElement(element)) {
            m_pHeading = FirstHeading(element, depth + 1);
            if (m_pHeading)
                m_strHeading = ElementText(m_pHeading, 1000);
        }
        return own;
    }
    if (!m_pHeading && NameIs(element, {L"h1"})) {
        m_pHeading = element;
        m_strHeading = ElementText(element, 1000);
    }
    const bool link = inLink || NameIs(element, {L"a"});
    if (depth > COXParser::kMaxElementLevel)
        return own;
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            const int chars = CountChars(node->GetTextView(), own.commas);
            own.text += chars;
            own.allText += chars;
            if (link)
                own.links += chars;
        } else if (IsElement(node)) {
            const Stats& sub = Measure(static_cast<COXParserElement*>(node), link, depth + 1);
            own.allText += sub.allText;
            if (sub.skipped)
                continue;
            own.text += sub.text;
            own.links += sub.links;
            own.commas += sub.commas;
            own.goodText = std::max(own.goodText, sub.goodText);
        }
    }
    if (own.hint > 0)
        own.goodText = std::max(own.goodText, own.text - own.links);
    // Furniture by its class or id, unless it wraps a content block of some size (a page
    // wrapper named after its advertisement slots, say).
    if (depth > 0 && own.hint < 0 && own.goodText < kWrappedContent && !NameIs(element, {L"body", L"html"}) &&
        !IsInlineInText(element) && !IsQuoteWrapper(element))
        own.skipped = true;
    // A post embedded between the article's paragraphs is no furniture by its links either, in
    // whatever wrapper.
    if (depth > 0 && !own.skipped && IsQuoteWrapper(element) && IsEmbeddedPost(element))
        own.quote = true;
    return own;
}

void COXContentScorer::AddScore(COXParserElement* element, double score) {
    Stats& stats = m_Stats[element];
    if (!stats.candidate) {
        stats.candidate = true;
        stats.score = TagWeight(element) + 25.0 * stats.hint;
    }
    stats.score += score;
}

void COXContentScorer::ScoreParagraphs(COXParserElement* element, int depth,
                                       const COXParserElement* enclosing) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        const Stats& stats = m_Stats[child];
        if (stats.skipped)
            continue;
        // A long photo gallery's captions score for no block: they took an article's place. A
        // photo essay, where nothing else holds an article's text, is read by its captions.
        // A gallery linking away (other stories) is never read.
        if (stats.text >= kGalleryArticle && IsLongGallery(child)) {
            const bool away = LinksAway(child);
            if (!away)
                m_bGallerySkipped = true;
            if (away || !m_bGalleryCaptions)
                continue;
        }
        bool paragraph = IsParagraphTag(child) || (m_bFigureCaptions && NameIs(child, {L"figcaption"}));
        if (!paragraph && NameIs(child, {L"div", L"section", L"article", L"span", L"font", L"li"})) {
            int direct = 0, commas = 0;
            for (int k = 0; k < child->NumObjects(); ++k)
                if (IsText(child->Object(k)))
                    direct += CountChars(child->Object(k)->GetTextView(), commas);
            paragraph = direct >= 25 && !NameIs(child, {L"li"});
        }
        // A paragraph mostly of links is a list (names, tags) whose commas separate its links,
        // not a sentence's: it scores nothing.
        if (paragraph && stats.text >= 25 && stats.links * 2 <= stats.text) {
            m_nScoredText += stats.text - stats.links;
            const double score = 1 + stats.commas + std::min(stats.text / 100, 3);
            // A caption in spans of a paragraph's picture scores for the paragraph's blocks, not
            // for the spans: with a class such as "storyimage" they took the article's place.
            bool inParagraph = enclosing && enclosing != element;
            COXParserElement* ancestor = element;
            for (int level = 0; ancestor && level < 5; ++level, ancestor = ancestor->GetParent()) {
                inParagraph = inParagraph && ancestor != enclosing;
                const double divider = level == 0 ? 1 : level == 1 ? 2 : level * 3;
                if (!inParagraph)
                    AddScore(ancestor, score / divider);
            }
        }
        ScoreParagraphs(child, depth + 1, NameIs(child, {L"p"}) ? child : enclosing);
    }
}

void COXContentScorer::CollectInOrder(COXParserElement* element, const std::vector<COXParserElement*>& blocks,
                                      int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        if (std::find(blocks.begin(), blocks.end(), child) != blocks.end())
            m_Chosen.push_back(child);
        else
            CollectInOrder(child, blocks, depth + 1);
    }
}

bool COXContentScorer::HasSiblingOfItsClass(const COXParserElement* element) const {
    const CString own = element->AttributeValue(L"class");
    const COXParserElement* parent = element->GetParent();
    if (own.IsEmpty() || !parent)
        return false;
    for (int i = 0; i < parent->NumObjects(); ++i) {
        const COXParserObject* node = parent->Object(i);
        if (node == element || !IsElement(node))
            continue;
        const auto* sibling = static_cast<const COXParserElement*>(node);
        auto found = m_Stats.find(sibling);
        if (found != m_Stats.end() && found->second.candidate && sibling->AttributeValue(L"class") == own)
            return true;
    }
    return false;
}

int COXContentScorer::ElementChildren(const COXParserElement* element) {
    int count = 0;
    for (int i = 0; i < element->NumObjects() && count < 2; ++i)
        count += IsElement(element->Object(i));
    return count;
}

bool COXContentScorer::Inside(const COXParserElement* element, const COXParserElement* ancestor) {
    for (int depth = 0; element && depth <= COXParser::kMaxElementLevel;
         ++depth, element = element->GetParent())
        if (element == ancestor)
            return true;
    return false;
}

double COXContentScorer::FurnitureShare(const COXParserElement* element) const {
    auto found = m_Stats.find(element);
    if (found == m_Stats.end() || found->second.allText == 0)
        return 0;
    return 1.0 - static_cast<double>(found->second.text) / found->second.allText;
}

double COXContentScorer::LinkDensity(const COXParserElement* element) const {
    auto found = m_Stats.find(element);
    if (found == m_Stats.end() || found->second.text == 0)
        return 0;
    return static_cast<double>(found->second.links) / found->second.text;
}

bool COXContentScorer::InBody(const COXParserObject* node) const {
    for (const COXParserElement* e = node ? node->GetParent() : nullptr; e; e = e->GetParent())
        if (std::find(m_Chosen.begin(), m_Chosen.end(), e) != m_Chosen.end())
            return true;
    return false;
}

namespace {

// Letters outside links below element, up to enough.
int LettersOutsideLinks(const COXParserElement* element, int enough, int depth = 0) {
    int letters = 0;
    for (int i = 0; i < element->NumObjects() && letters < enough && depth <= COXParser::kMaxElementLevel;
         ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT) {
            for (const wchar_t c : node->GetTextView())
                letters += TextChars::IsUAlpha(c) || TextChars::IsCjk(c);
        } else if (node->GetType() == COXParserObject::OX_ELEMENT &&
                   !NameIs(static_cast<const COXParserElement*>(node), {L"a"})) {
            letters +=
                LettersOutsideLinks(static_cast<const COXParserElement*>(node), enough - letters, depth + 1);
        }
    }
    return letters;
}

// A list whose every item holds words of its own beside its links ("Jane Doe <a>fixed the menu</a>")
// is prose, not navigation; a list of one item when they make a phrase ("Neil has patches up to
// <a>improve the tab unloader</a>").
bool IsListOfLines(const COXParserElement* element) {
    if (!NameIs(element, {L"ul", L"ol"}))
        return false;
    int items = 0;
    const COXParserElement* item = nullptr;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT ||
            !NameIs(static_cast<const COXParserElement*>(node), {L"li"}))
            continue;
        item = static_cast<const COXParserElement*>(node);
        if (LettersOutsideLinks(item, 4) < 4)
            return false;
        ++items;
    }
    return items >= 2 || (items == 1 && LettersOutsideLinks(item, kLoneItemLetters) >= kLoneItemLetters);
}

}  // namespace

bool COXContentScorer::IsFurniture(const COXParserElement* element) const {
    auto found = m_Stats.find(element);
    if (found == m_Stats.end() || found->second.skipped)
        return true;
    const Stats& stats = found->second;
    if (stats.quote || IsInlineInText(element))
        return false;
    if (stats.relatedHint < 0)
        stats.relatedHint = element->NumAttributes() && HasRelatedListHint(element) ? 1 : 0;
    // A list of other posts links to them; the article's own wrapper may name such a list too.
    if (stats.relatedHint == 1 && stats.links > 0 &&
        !(m_pFirstParagraph && Inside(m_pFirstParagraph, element)) &&
        !(m_pLastParagraph && Inside(m_pLastParagraph, element)))
        return true;
    const double density = stats.text == 0 ? 0 : static_cast<double>(stats.links) / stats.text;
    if (NameIs(element, {L"ul", L"ol", L"div", L"section", L"table", L"dl"}) && density > 0.5 &&
        stats.text < 600 && !IsListOfLines(element))
        return true;
    if (density <= 0.3)
        return false;
    if (stats.furnitureHint < 0)
        stats.furnitureHint = HasFurnitureHint(element) ? 1 : 0;
    return stats.furnitureHint == 1;
}

void COXContentScorer::FindEndParagraphs(const COXParserElement* element, int depth) {
    auto found = m_Stats.find(element);
    if (depth > COXParser::kMaxElementLevel || found == m_Stats.end() || found->second.skipped)
        return;
    // A list of other posts with excerpts holds no paragraph of the article, unless it holds most
    // of the text (the article's own wrapper, named after the list it shows too).
    if (depth > 0 && found->second.links > 0 && 2 * found->second.text < m_nWritten &&
        element->NumAttributes() && HasRelatedListHint(element))
        return;
    if (IsParagraphTag(element)) {
        if (found->second.text > 0) {
            if (!m_pFirstParagraph)
                m_pFirstParagraph = element;
            m_pLastParagraph = element;
        }
        return;
    }
    for (int i = 0; i < element->NumObjects(); ++i)
        if (IsElement(element->Object(i)))
            FindEndParagraphs(static_cast<const COXParserElement*>(element->Object(i)), depth + 1);
}

void COXContentScorer::CollectLines(const COXParserElement* element,
                                    std::vector<const COXParserElement*>& out, int depth) const {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        if (!IsElement(element->Object(i)))
            continue;
        const auto* child = static_cast<const COXParserElement*>(element->Object(i));
        auto found = m_Stats.find(child);
        if (found == m_Stats.end() || found->second.skipped || found->second.text == 0 || IsFurniture(child))
            continue;
        if (IsParagraphTag(child) || IsHeading(child) || NameIs(child, {L"li"}) || !HoldsBlock(child, 0))
            out.push_back(child);
        else
            CollectLines(child, out, depth + 1);
    }
}

void COXContentScorer::FindTrailingLinks() {
    std::vector<const COXParserElement*> lines;
    for (const COXParserElement* element : m_Chosen) {
        auto found = m_Stats.find(element);
        if (found == m_Stats.end() || found->second.text == 0)
            continue;
        if (IsParagraphTag(element) || IsHeading(element) || NameIs(element, {L"li"}) ||
            !HoldsBlock(element, 0))
            lines.push_back(element);
        else
            CollectLines(element, lines, 1);
    }
    size_t start = lines.size();
    for (; start > 0; --start) {
        int links = 0;
        bool words = false;
        CountLinks(lines[start - 1], links, words);
        if (links != 1 || words)
            break;
    }
    // The heading and an article line before it.
    if (start == lines.size() || start < 2 || !NamesMoreLinks(ElementText(lines[start - 1], 100)))
        return;
    m_Trailing.assign(lines.begin() + static_cast<std::ptrdiff_t>(start - 1), lines.end());
}

bool COXContentScorer::IsFurnitureBlock(const COXParserElement* element) const {
    if (m_Stats.find(element) == m_Stats.end() || NameIs(element, {L"header", L"figure", L"figcaption"}))
        return false;
    return IsFurniture(element);
}

bool COXContentScorer::IsGallery(const COXParserElement* element) const {
    if (!element->NumAttributes() || !NameIs(element, {L"div", L"ul", L"section", L"figure"}) ||
        !HasGalleryHint(element))
        return false;
    // Captions only: the article's own text is far longer, or the gallery is a long one of its
    // own (many slides) beside an article of some length.
    auto found = m_Stats.find(element);
    if (found == m_Stats.end())
        return false;
    return found->second.text * kGalleryShare < m_nWritten ||
           (m_nWritten - found->second.text >= kGalleryArticle && IsLongGallery(element) &&
            !LinksAway(element));
}

void COXContentScorer::WriteImages(const COXParserElement* element, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsElement(node))
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (NameIs(child, {L"img"}))
            WriteImage(child);
        else if (!NameIs(child, {L"noscript"}) && !IsHiddenElement(child))
            WriteImages(child, depth + 1);
    }
}

void COXContentScorer::WriteLine() {
    FlushLine();
    if (m_bParagraphOpen)
        m_strHtml += L"</p>\r\n";
    m_bParagraphOpen = false;
    m_nBreaks = 0;
}

void COXContentScorer::BreakLine() {
    // A furniture line left out between brs takes its br with it.
    if (!FlushLine() && m_bParagraphOpen)
        ++m_nBreaks;
}

bool COXContentScorer::FlushLine() {
    if (m_bLinePre) {
        // A listing keeps its first line's indent; the line breaks around it go.
        m_strLine.TrimRight();
        m_strLine.TrimLeft(L"\r\n");
    } else {
        m_strLine.Trim();
    }
    const bool dropped = !m_strLine.IsEmpty() && IsFurnitureLine(m_strLine);
    if (!m_strLine.IsEmpty() && !dropped) {
        if (!m_strText.IsEmpty())
            m_strText += L"\r\n";
        if (m_bLinePre) {
            if (m_bParagraphOpen)
                m_strHtml += L"</p>\r\n";
            m_bParagraphOpen = false;
            m_strHtml += L"<pre>";
        } else if (m_bParagraphOpen) {
            // The lines a br parts stay in their paragraph; a run of them keeps its empty lines.
            for (int i = 0; i < std::max(1, m_nBreaks); ++i)
                m_strHtml += L"<br>";
            for (int i = 1; i < m_nBreaks; ++i)
                m_strText += L"\r\n";
            m_strHtml += L"\r\n";
        } else {
            m_strHtml += L"<p>";
            m_bParagraphOpen = true;
        }
        m_strText += m_strLine;
        AppendEscapedCounting(m_strHtml, m_strLine.view(), m_nLength);
        if (m_bLinePre)
            m_strHtml += L"</pre>\r\n";
        m_nBreaks = 0;
    }
    m_strLine.Empty();
    m_bLinePre = false;
    return dropped;
}

void COXContentScorer::WriteImage(const COXParserElement* image) {
    const CString source = image->AttributeValue(L"src");
    if (source.IsEmpty() || source.Left(5).CompareNoCase(L"data:") == 0)
        return;
    // Pictures that say they are small (icons, tracking pixels) stay out.
    for (const wchar_t* size : {L"width", L"height"}) {
        const CString value = image->AttributeValue(size);
        const int pixels = TextToInt(value);
        if (pixels > 0 && pixels < kSmallPicture)
            return;
    }
    WriteLine();
    m_strHtml += L"<p style=\"text-align:center;\"><img src=\"";
    AppendEscaped(m_strHtml, source.view());
    m_strHtml += L"\"></p>\r\n";
}

void COXContentScorer::Write(COXParserElement* element, int depth) {
    if (depth > COXParser::kMaxElementLevel)
        return;
    // A name's hover card in a sentence (its links and picture beside the link that opens it) is
    // no text of the sentence; a pair with words of its own outside the links is the sentence's.
    const COXParserElement* card = nullptr;
    if (IsInlineInText(element)) {
        int links = 0;
        bool words = false;
        CountLinks(element, links, words);
        if (links > 1 && !words)
            card = HoverCardOf(element);
    }
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            const std::wstring_view text = node->GetTextView();
            if (text.empty())
                continue;
            // PRE text stands on lines of its own, as written.
            const bool pre = (node->GetFlags() & COXHtmlParser::kPreformattedStyle) != 0;
            if (pre != m_bLinePre)
                WriteLine();
            m_bLinePre = pre;
            // The blanks the page has between the texts, none added.
            AppendJoinedText(m_strLine, text, node->HasBlankBefore(), !pre);
            continue;
        }
        if (!IsElement(node))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        if (NameIs(child, {L"br"})) {
            // A br holds the text that follows it up to the next tag; its line goes on after it,
            // in the same paragraph.
            BreakLine();
            Write(child, depth + 1);
            continue;
        }
        if (NameIs(child, {L"img"})) {
            WriteImage(child);
            continue;
        }
        // A figure's picture is the article's, its caption no text of it; a figure that links to
        // another page is a story's tile.
        if (NameIs(child, {L"figure"}) && !IsHiddenElement(child) && !LinksAway(child)) {
            if (!m_bFigureCaptions) {
                WriteImages(child, depth + 1);
                continue;
            }
            // A photo essay's figure: its picture and its caption, the story's text.
            WriteLine();
            Write(child, depth + 1);
            WriteLine();
            continue;
        }
        if (child == m_pHeading || child == card || IsFurniture(child) ||
            (m_Stats[child].allText <= kShopBox && IsShoppingBox(child)) ||
            std::find(m_Trailing.begin(), m_Trailing.end(), child) != m_Trailing.end())
            continue;
        // A photo gallery inside the article (near the top of a chosen block) gives its pictures,
        // not its captions and controls.
        if (depth < kGalleryDepth && IsGallery(child)) {
            WriteLine();
            WriteImages(child, depth + 1);
            continue;
        }
        const bool block = IsBlockName(child->GetName());
        if (block)
            WriteLine();
        Write(child, depth + 1);
        if (block)
            WriteLine();
    }
}

void COXContentScorer::ClearStats() {
    // The map lets its nodes go (nothing is freed one by one), then the memory goes at once.
    m_Stats = decltype(m_Stats)(&m_StatsMemory);
    m_StatsMemory.release();
}

void COXContentScorer::MeasureBlock(COXParserElement* block) {
    ClearStats();
    m_Chosen.clear();
    m_Trailing.clear();
    m_strText.Empty();
    m_strHtml.Empty();
    m_bParagraphOpen = false;
    m_nBreaks = 0;
    m_nLength = 0;
    m_strHeading.Empty();
    m_pHeading = nullptr;
    m_pFirstParagraph = m_pLastParagraph = nullptr;
    // Nothing of the page scored before on this scorer counts.
    m_nFigures = 0;
    m_bGalleryCaptions = m_bGallerySkipped = m_bFigureCaptions = false;
    if (block)
        Measure(block, false, 0);
}

bool COXContentScorer::Score(COXParserElement* root) {
    ClearStats();
    m_Chosen.clear();
    m_Trailing.clear();
    m_strText.Empty();
    m_strHtml.Empty();
    m_strLine.Empty();
    m_bParagraphOpen = false;
    m_nBreaks = 0;
    m_nLength = 0;
    m_strHeading.Empty();
    m_pHeading = nullptr;
    m_pFirstParagraph = m_pLastParagraph = nullptr;
    if (!root)
        return false;
    m_Stats.reserve(8192);
    m_nFigures = 0;
    m_bGalleryCaptions = m_bGallerySkipped = m_bFigureCaptions = false;
    Measure(root, false, 0);
    m_nScoredText = 0;
    ScoreParagraphs(root, 0, NameIs(root, {L"p"}) ? root : nullptr);
    if (m_bGallerySkipped && m_nScoredText < kGalleryArticle) {
        // Beside the galleries too little text scored for an article: their captions count.
        for (auto& [element, stats] : m_Stats) {
            stats.candidate = false;
            stats.score = 0;
        }
        m_bGalleryCaptions = true;
        ScoreParagraphs(root, 0, NameIs(root, {L"p"}) ? root : nullptr);
    }
    if (m_nScoredText < kGalleryArticle && m_nFigures >= kFigureRun && !m_pHeading) {
        // Still too little text for an article: a run of figures may hold the story in its
        // captions, measured and scored now.
        m_bFigureCaptions = true;
        ClearStats();
        m_Stats.reserve(8192);
        Measure(root, false, 0);
        m_nScoredText = 0;
        ScoreParagraphs(root, 0, NameIs(root, {L"p"}) ? root : nullptr);
    }
    std::vector<std::pair<double, COXParserElement*>> ranked;
    for (auto& [element, stats] : m_Stats) {
        if (!stats.candidate || element == root)
            continue;
        stats.score *= 1 - LinkDensity(element);
        ranked.emplace_back(stats.score, const_cast<COXParserElement*>(element));
    }
    // The page's heading in an article element that holds text scored nearly as well as the best
    // block: the blocks of other article elements (related posts, teasers after it) are none of
    // its body.
    const COXParserElement* post = m_pHeading ? ArticleAt(m_pHeading) : nullptr;
    const auto otherPost = [&](const COXParserElement* element) {
        const COXParserElement* at = ArticleAt(element);
        return at && at != post && !Inside(post, at) && !Inside(at, post);
    };
    double bestOverall = 0, bestInPost = 0;
    for (const auto& [score, element] : ranked) {
        bestOverall = std::max(bestOverall, score);
        if (post && Inside(element, post))
            bestInPost = std::max(bestInPost, score);
    }
    if (post && bestInPost > 0 && bestInPost >= kPostShare * bestOverall)
        ranked.erase(std::remove_if(ranked.begin(), ranked.end(),
                                    [&](const auto& entry) { return otherPost(entry.second); }),
                     ranked.end());
    else
        post = nullptr;
    if (ranked.empty())
        return false;
    const size_t keep = std::min<size_t>(ranked.size(), 6);
    std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second->GetLevel() > b.second->GetLevel());
    });
    COXParserElement* top = ranked[0].second;
    double best = ranked[0].first;
    // An article cut into one block per paragraph: when three of the next best blocks, of the
    // same tag and class as the best one, score nearly as well, their common ancestor with the
    // best one holds the article.
    std::vector<COXParserElement*> close;
    // An article body cut into a few chunks of its own wrappers (a class naming article content),
    // a shorter chunk among them, is held by their common ancestor near them.
    std::vector<COXParserElement*> sameClass;
    const CString topClass = top->AttributeValue(L"class");
    for (size_t i = 1; i < keep; ++i) {
        COXParserElement* other = ranked[i].second;
        if (other->GetName().CompareNoCase(top->GetName()) != 0 ||
            !SameClass(other->AttributeValue(L"class"), topClass))
            continue;
        if (ranked[i].first >= 0.75 * best)
            close.push_back(other);
        if (ranked[i].first >= kChunkShare * best)
            sameClass.push_back(other);
    }
    const bool chunks = close.size() < 3 && !sameClass.empty() && m_Stats[top].hint > 0;
    if (chunks)
        close = sameClass;
    bool merged = false;
    if (close.size() >= 3 || chunks) {
        const int need = static_cast<int>(std::min<size_t>(close.size(), 3));
        COXParserElement* ancestor = top->GetParent();
        for (int level = 0; ancestor && ancestor != root && level < (chunks ? 3 : 12);
             ++level, ancestor = ancestor->GetParent()) {
            int inside = 0;
            for (COXParserElement* other : close)
                inside += Inside(other, ancestor);
            if (inside >= need) {
                top = ancestor;
                if (m_Stats[top].score > best)
                    best = m_Stats[top].score;
                merged = true;
                break;
            }
        }
    }
    // Chunks whose common ancestor lies further up (each in a page section of its own, the
    // sections holding headers and side boxes too) are taken one by one, in the page's order.
    if (chunks && !merged && !topClass.IsEmpty()) {
        close.push_back(top);
        COXParserElement* ancestor = top->GetParent();
        for (int level = 0; ancestor && level < 12; ++level, ancestor = ancestor->GetParent()) {
            const bool all = std::all_of(close.begin(), close.end(), [&](const COXParserElement* other) {
                return Inside(other, ancestor);
            });
            if (all) {
                CollectInOrder(ancestor, close, 0);
                break;
            }
        }
    }
    // A block that is its parent's only element stands for the parent where the parent's
    // siblings of its class hold the article's further chunks.
    for (COXParserElement* up = top->GetParent();
         m_Chosen.empty() && up && up != root && !NameIs(up, {L"body"}) && ElementChildren(up) == 1;
         up = up->GetParent()) {
        if (HasSiblingOfItsClass(up)) {
            top = up;
            break;
        }
    }
    COXParserElement* parent = top->GetParent();
    if (!m_Chosen.empty()) {
        // The chunks alone, without their sections' other blocks.
    } else if (!parent) {
        m_Chosen.push_back(top);
    } else {
        const double threshold = std::max(10.0, best * 0.2);
        const CString siblingClass = top->AttributeValue(L"class");
        for (int i = 0; i < parent->NumObjects(); ++i) {
            COXParserObject* node = parent->Object(i);
            if (!IsElement(node))
                continue;
            auto* sibling = static_cast<COXParserElement*>(node);
            if (sibling == top) {
                m_Chosen.push_back(sibling);
                continue;
            }
            const Stats& stats = m_Stats[sibling];
            if (stats.skipped || sibling == m_pHeading || (post && otherPost(sibling)))
                continue;
            double bonus = 0;
            if (!siblingClass.IsEmpty() && sibling->AttributeValue(L"class") == siblingClass)
                bonus = best * 0.2;
            bool take =
                stats.candidate && stats.score + bonus >= threshold && LinkDensity(sibling) <= kSiblingLinks;
            if (!take && (sibling->IsName(L"p", 0) ||
                          (m_Chosen.empty() && sibling->IsName(L"div", 0) && !HoldsBlock(sibling, 0)))) {
                const double density = LinkDensity(sibling);
                if (stats.text > 80 && density < 0.25) {
                    take = true;
                } else if (stats.text > 0 && stats.text <= 80 && density == 0) {
                    const CString text = ElementText(sibling, 200);
                    take = text.Find(L". ") >= 0 || text.Right(1) == L".";
                }
            }
            if (take)
                m_Chosen.push_back(sibling);
        }
    }
    m_nWritten = 0;
    for (const COXParserElement* element : m_Chosen)
        m_nWritten += m_Stats[element].text;
    for (const COXParserElement* element : m_Chosen)
        FindEndParagraphs(element, 0);
    FindTrailingLinks();
    for (COXParserElement* element : m_Chosen) {
        if (std::find(m_Trailing.begin(), m_Trailing.end(), element) != m_Trailing.end())
            continue;
        WriteLine();
        if (IsParagraphTag(element) || element->IsName(L"li", 0)) {
            Write(element, 0);
            WriteLine();
        } else {
            Write(element, 0);
        }
    }
    WriteLine();
    return m_nLength > 0;
}

}  // namespace SpiderKParser
