/*
 * Turns a parsed HTML tree into plain text, and judges elements by their names, attributes, texts
 * and links. ElementText, ElementLines and ArticleLines share one recursive walk, AppendText, and
 * differ in how blocks are parted and in whether link lists are left out. That last choice runs
 * through IsLinkList, which joins the block name test, the hint words and the share of text inside
 * links. ClassHint, HasFurnitureHint and HasGalleryHint search class and id values through
 * FindHintWords, against word tables that are built on first use and then only read. The elements
 * are taken as const and the other functions keep no state, so calls may come in any order.
 */
#include "OvSpiderMod/engine/recognise/OXTreeText.h"

#include <array>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"

namespace SpiderKParser {

namespace {

// An "a" element, its one-letter name compared in line.
bool IsLinkElement(const COXParserElement* element) {
    const CString& name = element->GetName();
    return name.GetLength() == 1 && (name[0] == L'a' || name[0] == L'A');
}

// True when out ends in a blank or a line break, or is empty: no blank is wanted.
bool EndsBlank(const CString& out) {
    // An empty out counts as ending in a blank, so a collected text does not begin with one. That
    // test has to come first, as an empty string has no last character to read.
    return out.IsEmpty() || out[out.GetLength() - 1] == L' ' || out[out.GetLength() - 1] == L'\n';
}

// Declared ahead because AppendText calls it, while its body needs CountTextChars, which stands
// further down.
bool IsLinkList(const COXParserElement* element);

// With lines, each block element's text stands on lines of its own; else blanks part them. With
// skipLists, a block that is a list of links named as furniture is left out.
void AppendText(const COXParserElement* element, CString& out, int maxChars, int depth, bool lines,
                bool skipLists = false) {
    // Bounds the recursion: text nested deeper than the parser's level limit is left out, and what
    // was gathered before it stays.
    if (depth > COXParser::kMaxElementLevel)
        return;
    // The limit is tested on the length of out, which all levels share, so the whole walk stops
    // once it is reached. A break or blank added by part() can still take out one character past
    // maxChars; it stands at the end, where the callers' Trim removes it.
    for (int i = 0; i < element->NumObjects() && out.GetLength() < maxChars; ++i) {
        const COXParserObject* node = element->Object(i);
        if (!node)
            continue;
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            auto* child = static_cast<const COXParserElement*>(node);
            // The list is passed over before part() runs, so it adds neither text nor a line break
            // of its own.
            if (skipLists && IsLinkList(child))
                continue;
            // A block's text stands apart from the text around it.
            const bool breaks = lines && IsBlockName(child->GetName());
            const bool parts = breaks || COXHtmlParser::PartsText(child->GetName());
            // Runs before and after the child, yet nested blocks give one break only. For a
            // paragraph "a" inside a div, the paragraph's closing call adds the line break, and
            // the div's closing call finds it there and adds none. For the same reason two "br"
            // elements in a row make a single break.
            auto part = [&] {
                if (breaks) {
                    // A blank left by the text before would otherwise stand at the end of the
                    // finished line.
                    if (!out.IsEmpty() && out[out.GetLength() - 1] == L' ')
                        out.Truncate(out.GetLength() - 1);
                    // Nothing is added to an empty out, so the result does not open with an empty
                    // line.
                    if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\n')
                        out += L'\n';
                } else if (parts && !EndsBlank(out)) {
                    out += L' ';
                }
            };
            part();
            AppendText(child, out, maxChars, depth + 1, lines, skipLists);
            part();
        } else if (node->GetType() == COXParserObject::OX_TEXT) {
            // Read where the tree keeps it.
            const std::wstring_view text = node->GetTextView();
            // The blank the page has before the text, none added; before closing punctuation too.
            if (!out.IsEmpty() && !EndsBlank(out) && JoinsWithBlank(out, text, node->HasBlankBefore()))
                out += L' ';
            for (size_t k = 0; k < text.size() && out.GetLength() < maxChars; ++k) {
                // Space characters in the page become plain blanks, so the line breaks of the
                // page's source are not taken for breaks between blocks.
                const wchar_t c = TextChars::IsUSpace(text[k]) ? L' ' : text[k];
                // Folds a run of blanks into one, also across text nodes, because out is what is
                // tested: "a " followed by " b" gives "a b". After a line break the blank is
                // dropped too, so lines start with their text.
                if (c == L' ' && EndsBlank(out))
                    continue;
                out += c;
            }
        }
    }
}

// Words (lower-case ASCII, the first two characters letters) by their first letter, with the
// second letters that follow each first letter as bits.
struct WordsByLetter {
    std::array<std::vector<const wchar_t*>, 26> lists;
    // Bit 0 stands for "a" and bit 25 for "z". From kBad, "nav" sets bit 0 of seconds[13], while
    // "menu", "masthead" and "most-read" set bits 4, 0 and 14 of seconds[12].
    std::array<unsigned int, 26> seconds{};
    // Reads up to the closing nullptr. Only the pointers are kept, so the words must outlive this
    // object, as string literals do. Both subtractions rely on the first two characters being "a"
    // to "z": another first character would index outside the 26 lists.
    explicit WordsByLetter(const wchar_t* const* words) {
        for (const wchar_t* const* w = words; *w; ++w) {
            lists[(*w)[0] - L'a'].push_back(*w);
            seconds[(*w)[0] - L'a'] |= 1u << ((*w)[1] - L'a');
        }
    }
    // Whether a word may start with the letter first followed by next.
    bool MayStart(wchar_t first, wchar_t next) const {
        // Only next is range-checked here, which keeps the shift within 0 to 25. The caller must
        // already know that first is "a" to "z", as FindWords does.
        return next >= L'a' && next <= L'z' && (seconds[first - L'a'] >> (next - L'a') & 1u);
    }
};

// TRUE when one of words (all starting with text[i]) stands at place i of text.
bool WordAt(const wchar_t* text, int length, int i, const std::vector<const wchar_t*>& words) {
    for (const wchar_t* word : words) {
        // Starts at 1 because the list was picked by the first character, which therefore matches.
        int k = 1;
        while (word[k] && i + k < length && text[i + k] == word[k])
            ++k;
        // The word's own end decides, and text may go on after it: "nav" is found in "navigation".
        // A word cut off by the end of text leaves word[k] non-zero and does not count. Text is
        // bounded by length alone and needs no closing null.
        if (!word[k])
            return true;
    }
    return false;
}

// Whether text (in lower case) holds one of the first words and one of the second words, as a
// part of a word or whole; words found stay found. One pass over text: each place is tried only
// against the words that start with its character.
void FindWords(const wchar_t* text, int length, const WordsByLetter& first, bool& inFirst,
               const WordsByLetter& second, bool& inSecond) {
    // The last place starts no word: every word has two letters at least.
    for (int i = 0; i + 1 < length && !(inFirst && inSecond); ++i) {
        const wchar_t c = text[i];
        if (c < L'a' || c > L'z')
            continue;
        const wchar_t next = text[i + 1];
        // A word is compared in full only when the pair of letters can begin one. At "ne", kBad's
        // bits let "newsletter" be tried; at "nt" no word of the list is read. A flag that is
        // already set skips the call, so a later miss cannot clear it.
        if (!inFirst && first.MayStart(c, next))
            inFirst = WordAt(text, length, i, first.lists[c - L'a']);
        if (!inSecond && second.MayStart(c, next))
            inSecond = WordAt(text, length, i, second.lists[c - L'a']);
    }
}

// FindWords over the class and id values of element in lower case, each read apart (no word
// holds the blank that Hints puts between them); a value of up to 256 characters is lowered on
// the stack, a longer one as a copy.
void FindHintWords(const COXParserElement* element, const WordsByLetter& first, bool& inFirst,
                   const WordsByLetter& second, bool& inSecond) {
    // Cleared here, so the callers' earlier values do not count. From here on the flags gather
    // over both attributes: a word in the class and another in the id are both reported.
    inFirst = inSecond = false;
    const int count = element->NumAttributes();
    if (!count)
        return;
    // The first class and the first id, found in one pass over the attributes.
    const COXAttribute* found[2] = {nullptr, nullptr};
    for (int i = 0; i < count && !(found[0] && found[1]); ++i) {
        const COXAttribute* attribute = element->Attribute(i);
        const size_t length = attribute->GetTextView().size();
        // The length is compared first, so most other attributes are passed without a name
        // comparison. Once a slot is filled, a repeated class or id is ignored.
        if (length == 5 && !found[0] && attribute->IsName(L"class", 0))
            found[0] = attribute;
        else if (length == 2 && !found[1] && attribute->IsName(L"id", 0))
            found[1] = attribute;
    }
    for (const COXAttribute* attribute : found) {
        if (!attribute || attribute->GetAttributeType() == COXAttribute::OX_VALUE_INT)
            continue;  // digits hold no word
        const std::wstring_view value = attribute->GetValueView();
        const int length = static_cast<int>(value.size());
        wchar_t buffer[256];
        CString copy;
        wchar_t* lower = buffer;
        // A value of exactly 256 characters still fits the buffer, since FindWords takes a length
        // and no closing null is written. The copy lives as long as lower points into it, to the
        // end of this turn of the loop.
        if (length > static_cast<int>(std::size(buffer))) {
            copy = CString(value);
            lower = copy.GetBuffer();
        }
        for (int i = 0; i < length; ++i) {
            const wchar_t c = value[i];
            // The test for c >= 0 matters where wchar_t is signed: a negative value would
            // otherwise pass as ASCII.
            lower[i] = c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::ToLower(c);
        }
        FindWords(lower, length, first, inFirst, second, inSecond);
    }
}

// Joins the class and the id into one lower-case string, for callers that search or split a copy
// of their own. An element without attributes gives an empty string, one with only an id a string
// that starts with a blank.
CString Hints(const COXParserElement* element) {
    CString hints;
    if (!element->NumAttributes())
        return hints;
    if (const COXAttribute* attribute = element->FindAttribute(L"class"))
        attribute->AppendStringValue(hints);
    if (const COXAttribute* attribute = element->FindAttribute(L"id")) {
        // Keeps the last class word and the id from running into one word: class "box" and id
        // "related" give "box related", not "boxrelated".
        hints += L' ';
        attribute->AppendStringValue(hints);
    }
    TextChars::MakeLower(hints);
    return hints;
}

}  // namespace

// A null element gives an empty string. The limit applies while gathering, before Trim, so the
// result may be shorter than maxChars even when there was more text.
CString ElementText(const COXParserElement* element, int maxChars) {
    CString out;
    if (element)
        AppendText(element, out, maxChars, 0, false);
    out.Trim();
    return out;
}

// The same walk as ElementText with line breaks between blocks: two paragraphs "a" and "b" give
// "a", a line break and "b". Trim takes off the break that the last block leaves.
CString ElementLines(const COXParserElement* element, int maxChars) {
    CString out;
    if (element)
        AppendText(element, out, maxChars, 0, true);
    out.Trim();
    return out;
}

// Lines as in ElementLines, without the blocks that IsLinkList accepts. Only blocks below element
// are tested, so element itself is read even when it is such a list.
CString ArticleLines(const COXParserElement* element, int maxChars) {
    CString out;
    if (element)
        AppendText(element, out, maxChars, 0, true, true);
    out.Trim();
    return out;
}

namespace {

// The characters of the texts below element, and those inside links.
void CountTextChars(const COXParserElement* element, bool inLink, int depth, int& all, int& linked) {
    // Adds to all and linked, so the caller must set them to zero first. Once inLink is true it
    // stays true for the whole subtree, and text in a span inside a link counts as linked. Lengths
    // are those of the stored text, with blanks not folded as AppendText does.
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            const auto* child = static_cast<const COXParserElement*>(node);
            CountTextChars(child, inLink || IsLinkElement(child), depth + 1, all, linked);
        } else if (node->GetType() == COXParserObject::OX_TEXT) {
            const int length = static_cast<int>(node->GetTextView().size());
            all += length;
            if (inLink)
                linked += length;
        }
    }
}

// A block whose class or id names furniture (a "related" box, a share bar) and whose text is
// mostly its links' (a "See also" list of other stories).
bool IsLinkList(const COXParserElement* element) {
    // Cheap tests go first: the texts below are walked only for a block that has a furniture word
    // in its class or id.
    if (!element->NumAttributes() || !IsBlockName(element->GetName()) || !HasFurnitureHint(element))
        return false;
    int all = 0, linked = 0;
    CountTextChars(element, false, 0, all, linked);
    // More than half is needed: with 40 characters in all, 20 inside links are not enough and 21
    // are. A block without text is no list.
    return all > 0 && 2 * linked > all;
}

}  // namespace

namespace {

// Matched anywhere inside a class or id value, so a short word added here reaches every longer
// word that holds it. Entries must be in lower case, because the values are lowered before the
// search, and the closing nullptr ends the list.
const wchar_t* const kBad[] = {
    L"comment", L"footer",   L"nav",      L"sidebar",    L"related",   L"share",    L"promo",
    L"social",  L"sponsor",  L"advert",   L"newsletter", L"cookie",    L"consent",  L"subscribe",
    L"popup",   L"menu",     L"outbrain", L"taboola",    L"recommend", L"trending", L"breadcrumb",
    L"signup",  L"masthead", L"disqus",   L"most-read",  L"mostread",  L"paywall",  nullptr};
const wchar_t* const kGood[] = {L"article", L"content", L"post", L"entry", L"story",
                                L"body",    L"text",    L"main", nullptr};

const wchar_t* const kGallery[] = {L"gallery", L"slideshow", L"carousel", nullptr};

// The table is built on the first call and kept for later ones; C++ makes the set-up of a local
// static happen once even when threads call together. BadWords and GoodWords work the same way.
const WordsByLetter& GalleryWords() {
    static const WordsByLetter words(kGallery);
    return words;
}
const WordsByLetter& BadWords() {
    static const WordsByLetter words(kBad);
    return words;
}
const WordsByLetter& GoodWords() {
    static const WordsByLetter words(kGood);
    return words;
}

}  // namespace

// Gives 1 for good words only, -1 for bad words only, and 0 when both or neither are found. So
// "article-content" gives 1, "footer" gives -1, and "post-footer" gives 0, because "post" and
// "footer" cancel out.
int ClassHint(const COXParserElement* element) {
    bool bad = false, good = false;
    FindHintWords(element, BadWords(), bad, GoodWords(), good);
    return bad == good ? 0 : good ? 1 : -1;
}

bool HasFurnitureHint(const COXParserElement* element) {
    bool bad = false, again = false;
    // The same list goes in twice because FindHintWords takes two. Both flags then turn true at
    // the same place, which ends the scan at the first hit; with another second list it would go
    // on looking for that one.
    FindHintWords(element, BadWords(), bad, BadWords(), again);
    return bad;
}

namespace {

// A class or id word that is, or ends with, "related" and a noun for other stories
// ("jp-relatedposts", "related_stories"); "related-posts-title" names no list.
bool IsRelatedListWord(std::wstring_view word) {
    static constexpr std::wstring_view kNouns[] = {L"posts",   L"post",    L"articles",
                                                   L"article", L"stories", L"story"};
    for (const std::wstring_view noun : kNouns) {
        // A word no longer than the noun has nothing in front of it. Leaving it here also makes
        // sure that rest is not empty when its last character is read below.
        if (word.size() <= noun.size() || word.substr(word.size() - noun.size()) != noun)
            continue;
        std::wstring_view rest = word.substr(0, word.size() - noun.size());
        // One separator at most is taken off, so "related-posts" and "relatedposts" both leave
        // "related", while "related--posts" leaves "related-" and does not match.
        if (rest.back() == L'-' || rest.back() == L'_')
            rest.remove_suffix(1);
        // For "jp-relatedposts" the noun "posts" leaves "jp-related", whose last seven characters
        // are "related". The size test keeps substr from starting before the view, which would
        // wrap round to a huge position.
        if (rest.size() >= 7 && rest.substr(rest.size() - 7) == L"related")
            return true;
    }
    return false;
}

}  // namespace

bool HasRelatedListHint(const COXParserElement* element) {
    const CString hints = Hints(element);
    // The view points into hints, which must therefore stay a named local until the loop is done.
    const std::wstring_view text = hints.view();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !TextChars::IsUSpace(text[end]))
            ++end;
        // Two blanks in a row, or the leading blank of an element with only an id, make an empty
        // piece, which is skipped.
        if (end > start && IsRelatedListWord(text.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool HasGalleryHint(const COXParserElement* element) {
    bool gallery = false, again = false;
    FindHintWords(element, GalleryWords(), gallery, GalleryWords(), again);
    return gallery;
}

namespace {

// Counts list items and pictures at any depth, adding to count. It stops as soon as cap is
// reached, so count tells "cap or more" and not the full number.
void CountPieces(const COXParserElement* element, int depth, int cap, int& count) {
    for (int i = 0; i < element->NumObjects() && count < cap && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        const CString& name = child->GetName();
        if (name.CompareNoCase(L"li") == 0 || name.CompareNoCase(L"img") == 0)
            ++count;
        // Goes below a counted element as well, so a list item that holds a picture counts as two
        // pieces.
        CountPieces(child, depth + 1, cap, count);
    }
}

}  // namespace

namespace {

// Searches the whole subtree and stops at the first link with an address that is neither a place
// on the same page nor a picture file. A link without an address does not count.
bool LinksAwayBelow(const COXParserElement* element, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (child->GetName().CompareNoCase(L"a") == 0) {
            CString href = child->AttributeValue(L"href");
            href.Trim();
            // Cuts off the query or fragment so that the file ending can be seen:
            // "photo.JPG?w=600" becomes "photo.jpg", a picture. With the mark at place 0 nothing
            // is cut: "#top" is then refused by its first character, while "?page=2" counts as
            // leading away.
            const int query = href.FindOneOf(L"?#");
            CString path = query > 0 ? href.Left(query) : href;
            TextChars::MakeLower(path);
            const bool picture = path.Right(4) == L".jpg" || path.Right(5) == L".jpeg" ||
                                 path.Right(4) == L".png" || path.Right(4) == L".gif" ||
                                 path.Right(5) == L".webp";
            if (!href.IsEmpty() && href[0] != L'#' && !picture)
                return true;
        }
        // Also entered for a link that did not count, as an element inside it may still hold one
        // that does.
        if (LinksAwayBelow(child, depth + 1))
            return true;
    }
    return false;
}

}  // namespace

bool LinksAway(const COXParserElement* element) {
    return element && LinksAwayBelow(element, 0);
}

namespace {

// A price in one of the texts below element: a currency sign beside a digit ("$129.99",
// "129,99 €", "£5").
bool HoldsPrice(const COXParserElement* element, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            if (HoldsPrice(static_cast<const COXParserElement*>(node), depth + 1))
                return true;
            continue;
        }
        if (node->GetType() != COXParserObject::OX_TEXT)
            continue;
        const std::wstring_view text = node->GetTextView();
        for (size_t k = 0; k < text.size(); ++k) {
            const wchar_t c = text[k];
            if (c != L'$' && c != L'\u20AC' && c != L'\u00A3' && c != L'\u00A5' && c != L'\u20B9')
                continue;
            const bool after = k + 1 < text.size() && text[k + 1] >= L'0' && text[k + 1] <= L'9';
            // Blanks are skipped only in front of the sign, as in "129,99 €"; a digit after it
            // must follow at once, so "$ 5" alone is no price. Sign and digit must stand in the
            // same text node.
            size_t before = k;
            while (before > 0 && text[before - 1] == L' ')
                --before;
            if (after || (before > 0 && text[before - 1] >= L'0' && text[before - 1] <= L'9'))
                return true;
        }
    }
    return false;
}

// A button, or a link or button whose text asks to buy ("Buy Now", "Add to cart", "Shop now").
bool HoldsBuyControl(const COXParserElement* element, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        const CString& name = child->GetName();
        // A link or button whose text asks to buy ("Buy now", not "Buyers"); a share or play
        // button is none.
        if (name.CompareNoCase(L"a") == 0 || name.CompareNoCase(L"button") == 0) {
            // The calls are matched at the start of the text, and the longest has 13 characters,
            // so 40 are plenty. ElementText also folds blanks and trims, so "Add  to cart" with
            // two blanks still matches.
            CString text = ElementText(child, 40);
            TextChars::MakeLower(text);
            for (const wchar_t* call :
                 {L"buy", L"add to cart", L"add to basket", L"shop now", L"view deal", L"see deal",
                  L"get deal", L"check price", L"see price", L"order now"}) {
                const int length = static_cast<int>(wcslen(call));
                // The character after the call must not be a letter: in "buy now" a blank follows
                // "buy", in "buyers" an "e" does. The length is compared first, so that no
                // character past the end is read when the text is just the call.
                if (text.Find(call) == 0 && (text.GetLength() == length || !iswalpha(text[length])))
                    return true;
            }
        }
        if (HoldsBuyControl(child, depth + 1))
            return true;
    }
    return false;
}

}  // namespace

bool IsShoppingBox(const COXParserElement* element) {
    constexpr int kBoxText = 300;
    if (!element)
        return false;
    const CString& name = element->GetName();
    if (name.CompareNoCase(L"div") != 0 && name.CompareNoCase(L"aside") != 0 &&
        name.CompareNoCase(L"section") != 0 && name.CompareNoCase(L"li") != 0 &&
        name.CompareNoCase(L"figure") != 0)
        return false;
    // All three must hold. The price search reads the texts in place, so it goes before the two
    // tests that build strings. Asking for one character more than the limit shows that a text is
    // too long without gathering the rest of it.
    return HoldsPrice(element, 0) && ElementText(element, kBoxText + 1).GetLength() <= kBoxText &&
           HoldsBuyControl(element, 0);
}

bool IsLongGallery(const COXParserElement* element) {
    constexpr int kPieces = 10;
    // The gallery words come from the class or id, so an element without attributes cannot pass.
    if (!element || !element->NumAttributes())
        return false;
    const CString& name = element->GetName();
    if (name.CompareNoCase(L"div") != 0 && name.CompareNoCase(L"ul") != 0 &&
        name.CompareNoCase(L"section") != 0 && name.CompareNoCase(L"figure") != 0)
        return false;
    if (!HasGalleryHint(element))
        return false;
    int count = 0;
    CountPieces(element, 0, kPieces, count);
    // Since CountPieces stops at kPieces, this is true exactly when the cap was reached. Five list
    // items with one picture each are enough: 5 + 5 = 10.
    return count >= kPieces;
}

// Looks at the element itself and then at its ancestors, 64 elements at most, so anything inside a
// comment section is recognised by the section's own class or id. Null gives false.
bool IsCommentBlock(const COXParserElement* element) {
    for (int depth = 0; element && depth < 64; ++depth, element = element->GetParent()) {
        const CString hints = Hints(element);
        // "repl" is the part that "reply" and "replies" share. As the words are looked for
        // anywhere in the string, "comments-list" matches too.
        if (hints.Find(L"comment") >= 0 || hints.Find(L"disqus") >= 0 || hints.Find(L"repl") >= 0)
            return true;
    }
    return false;
}

bool IsBlockName(const CString& name) {
    // A name is compared only with the block names of its length, letter by letter.
    const int length = name.GetLength();
    // Ten is the length of the longest names below, "blockquote" and "figcaption". A longer name
    // added to the switch would not be reached unless this bound grows with it.
    if (length == 0 || length > 10)
        return false;
    const wchar_t* chars = name.GetString();
    auto folded = [chars](int i) {
        const wchar_t c = chars[i];
        return c >= 0 && c < 0x80 ? AsciiLower(c) : orvo_detail::FoldCase(c);
    };
    // Compares exactly length letters and does not look for the end of word, so each word must
    // stand under the case of its own length. A shorter one would be read past its end.
    auto is = [&](const wchar_t* word) {
        for (int i = 0; i < length; ++i)
            if (folded(i) != word[i])
                return false;
        return true;
    };
    switch (length) {
        case 1:
            return folded(0) == L'p';
        case 2: {
            const wchar_t second = folded(1);
            switch (folded(0)) {
                case L'h':
                    return (second >= L'1' && second <= L'6') || second == L'r';
                case L'l':
                    return second == L'i';
                case L'u':
                case L'o':
                    return second == L'l';
                case L't':
                    return second == L'r' || second == L'd' || second == L'h';
                case L'b':
                    // Counted as a block so that AppendText, when asked for lines, starts a new
                    // one here.
                    return second == L'r';
                case L'd':
                    return second == L'l' || second == L'd' || second == L't';
                default:
                    return false;
            }
        }
        case 3:
            return is(L"div") || is(L"pre") || is(L"nav");
        case 4:
            return is(L"main") || is(L"form");
        case 5:
            return is(L"table") || is(L"aside");
        case 6:
            return is(L"header") || is(L"footer") || is(L"figure") || is(L"center");
        case 7:
            return is(L"article") || is(L"section") || is(L"address");
        case 10:
            return is(L"blockquote") || is(L"figcaption");
        default:
            return false;
    }
}

namespace {

// A div's class list that folds it away until the reader opens it: "collapse" without "show"
// or "in" (the style sheets of the common front-end kits hide it).
bool IsFoldedClass(std::wstring_view value) {
    // Most classes hold no such word: one search passes them.
    if (value.find(L"collapse") == std::wstring_view::npos)
        return false;
    bool folded = false;
    size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && TextChars::IsUSpace(value[at]))
            ++at;
        size_t end = at;
        while (end < value.size() && !TextChars::IsUSpace(value[end]))
            ++end;
        const std::wstring_view word = value.substr(at, end - at);
        // Whole words are compared, and either of these wins wherever it stands: "collapse show"
        // and "show collapse" are both open. "navbar-collapse" alone passes the quick search above
        // but is not the word "collapse", so folded stays false.
        if (word == L"show" || word == L"in")
            return false;
        folded = folded || word == L"collapse";
        at = end;
    }
    return folded;
}

}  // namespace

// Judges by the element's own attributes only. An element inside a hidden one is not reported
// here, so a caller walking the tree has to stop at the hidden ancestor itself.
bool IsHiddenElement(const COXParserElement* element) {
    // A fold is a div; other elements' classes are not read.
    const CString& own = element->GetName();
    const bool div = own.GetLength() == 3 && TextChars::IsNamed(own, L"div");
    for (int i = 0; i < element->NumAttributes(); ++i) {
        const COXAttribute* attribute = element->Attribute(i);
        const std::wstring_view name = attribute->GetTextView();
        // The attribute's presence is enough; its value is not read.
        if (TextChars::IsNamed(name, L"hidden"))
            return true;
        if (div && name.size() == 5 && TextChars::IsNamed(name, L"class")) {
            if (attribute->GetAttributeType() != COXAttribute::OX_VALUE_INT &&
                IsFoldedClass(attribute->GetValueView()))
                return true;
            continue;
        }
        if (TextChars::IsNamed(name, L"aria-hidden")) {
            if (attribute->IsValue(L"true", 0))
                return true;
            continue;
        }
        // An integer value (digits) states no declaration.
        if (!TextChars::IsNamed(name, L"style") ||
            attribute->GetAttributeType() == COXAttribute::OX_VALUE_INT)
            continue;
        // The declarations without blanks, in lower case; up to 256 characters on the stack.
        const std::wstring_view value = attribute->GetValueView();
        wchar_t buffer[256];
        std::wstring longer;
        wchar_t* style = buffer;
        // Dropping blanks can only shorten the value, so room for value.size() characters is
        // enough and the loop below needs no check of its own.
        if (value.size() > std::size(buffer)) {
            longer.resize(value.size());
            style = longer.data();
        }
        size_t length = 0;
        for (const wchar_t c : value) {
            if (!TextChars::IsUSpace(c))
                style[length++] = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        }
        const std::wstring_view declarations(style, length);
        for (const std::wstring_view hidden :
             {std::wstring_view(L"display:none"), std::wstring_view(L"visibility:hidden")}) {
            const size_t at = declarations.find(hidden);
            // The match must begin a declaration. "color:red; display: none" becomes
            // "color:red;display:none", with the match at 10 and a ";" at 9. In "x-display:none" a
            // "-" stands before it, so it does not count. What follows is not looked at, so
            // "display:none!important" matches as well.
            if (at != std::wstring_view::npos && (at == 0 || declarations[at - 1] == L';'))
                return true;
        }
    }
    return false;
}

bool IsHeading(const COXParserElement* element) {
    if (!element)
        return false;
    const CString& name = element->GetName();
    // The range of the second character keeps out "hr", which has the same length and first
    // letter.
    return name.GetLength() == 2 && (name[0] == L'h' || name[0] == L'H') && name[1] >= L'1' &&
           name[1] <= L'6';
}

bool NamesMoreLinks(const CString& line) {
    // Measured before trimming, so surrounding blanks and marks count towards the 60.
    if (line.GetLength() > 60)
        return false;
    CString lower = line;
    lower.MakeLower();
    // Blanks and line ends go first, so that the full stop test below sees the last visible
    // character.
    lower.Trim(L" \t\r\n");
    // A line ending in one full stop is a sentence ("Recommended."); "..." heads links.
    const int length = lower.GetLength();
    if (length > 0 && lower[length - 1] == L'.' && (length == 1 || lower[length - 2] != L'.'))
        return false;
    // Takes the marks off both ends: "» Read next:" becomes "read next". It has to follow the full
    // stop test, since it removes the very dots that test looks at.
    lower.Trim(L" .:|>»\u2192\u2026-\u2013\u2014");
    static const wchar_t* const kWhole[] = {L"you may also like",
                                            L"you might also like",
                                            L"you may like",
                                            L"you might like",
                                            L"you may also be interested in",
                                            L"you might also be interested in",
                                            L"read also",
                                            L"also read",
                                            L"read next",
                                            L"related",
                                            L"related articles",
                                            L"related stories",
                                            L"related posts",
                                            L"related links",
                                            L"related content",
                                            L"related news",
                                            L"related coverage",
                                            L"see also",
                                            L"more stories",
                                            L"more news",
                                            L"more articles",
                                            L"more like this",
                                            L"recommended",
                                            L"recommended for you",
                                            L"recommended reading",
                                            L"don't miss",
                                            L"don\u2019t miss",
                                            L"most popular",
                                            L"most read",
                                            L"trending",
                                            L"trending now",
                                            L"lesen sie auch",
                                            L"lesen sie mehr",
                                            L"mehr zum thema",
                                            L"das könnte sie auch interessieren",
                                            L"auch interessant",
                                            L"weitere artikel",
                                            L"lire aussi",
                                            L"à lire aussi",
                                            L"a lire aussi",
                                            L"lire également",
                                            L"à lire également",
                                            L"voir aussi",
                                            L"sur le même sujet",
                                            L"vous aimerez aussi",
                                            L"lee también",
                                            L"lea también",
                                            L"leer más",
                                            L"te puede interesar",
                                            L"también te puede interesar",
                                            L"noticias relacionadas",
                                            L"artículos relacionados",
                                            L"ver también",
                                            L"leia também",
                                            L"leia mais",
                                            L"veja também",
                                            L"notícias relacionadas",
                                            L"leggi anche",
                                            L"potrebbe interessarti",
                                            L"ti potrebbe interessare",
                                            L"articoli correlati",
                                            L"vedi anche",
                                            L"lees ook",
                                            L"lees meer",
                                            L"czytaj także",
                                            L"czytaj też",
                                            L"zobacz też",
                                            L"zobacz także",
                                            L"baca juga",
                                            L"artikel terkait",
                                            L"terkait",
                                            L"ilgili haberler",
                                            L"читайте также",
                                            L"смотрите также",
                                            L"по теме",
                                            L"похожие новости",
                                            L"相关阅读",
                                            L"延伸阅读",
                                            L"相关文章",
                                            L"相关新闻",
                                            L"推荐阅读",
                                            L"猜你喜欢",
                                            L"更多阅读",
                                            L"関連記事",
                                            L"あわせて読みたい",
                                            L"관련기사",
                                            L"관련 기사",
                                            nullptr};
    // The whole line must equal an entry, so "related" matches but "related to this" does not.
    // Entries need to be in lower case and without the marks trimmed above, or no line could equal
    // them.
    for (const wchar_t* const* w = kWhole; *w; ++w)
        if (lower == *w)
            return true;
    // Starts no sentence begins with ("More on that later" does).
    static const wchar_t* const kStarts[] = {L"more from ", L"mehr aus ", L"mehr von ", nullptr};
    // The blank that ends each start asks for a further word: "more from sport" matches, while a
    // bare "more from" has lost its last blank in Trim and does not.
    for (const wchar_t* const* w = kStarts; *w; ++w)
        if (lower.Left(static_cast<int>(std::wcslen(*w))) == *w)
            return true;
    return false;
}

// Adds to links and sets words when text outside the links holds a letter, so the caller must
// start them at 0 and false. The walk ends once two links and a word are seen: a result of 0 or 1
// is exact, a higher one means at least two.
void CountLinks(const COXParserElement* element, int& links, bool& words) {
    for (int i = 0; i < element->NumObjects() && (links < 2 || !words); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT) {
            for (const wchar_t c : node->GetTextView())
                if (TextChars::IsUAlpha(c) || TextChars::IsCjk(c)) {
                    words = true;
                    break;
                }
        } else if (node->GetType() == COXParserObject::OX_ELEMENT) {
            const auto* child = static_cast<const COXParserElement*>(node);
            // A link is counted but not entered, so its own text does not set words. Only
            // descendants are tested; element itself is not counted if it is a link.
            if (IsLinkElement(child))
                ++links;
            else
                CountLinks(child, links, words);
        }
    }
}

// Looks for exactly one direct child that is a link, and exactly one other direct child that holds
// links somewhere below. The first is the opener, the second the card, in either order. Both
// results point into the tree and are not copies.
const COXParserElement* HoverCardOf(const COXParserElement* element, const COXParserObject** opener) {
    const COXParserObject* link = nullptr;
    const COXParserElement* card = nullptr;
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (IsLinkElement(child)) {
            // A second direct link leaves it open which one belongs to the card, so the answer is
            // null. The same goes for a second child with links below.
            if (link)
                return nullptr;
            link = node;
            continue;
        }
        int links = 0;
        bool words = false;
        CountLinks(child, links, words);
        // Children without links, such as an icon or a label, do not stand in the way.
        if (links == 0)
            continue;
        if (card)
            return nullptr;
        card = child;
    }
    if (!card || !link)
        return nullptr;
    // Written only on success: after a null result the caller's opener keeps its old value.
    // Callers that need only the card may pass null.
    if (opener)
        *opener = link;
    return card;
}

}  // namespace SpiderKParser
