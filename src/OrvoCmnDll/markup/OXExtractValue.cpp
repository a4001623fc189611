/*
 * Cuts values out of text, either between a prefix and a suffix or by a regular expression. The
 * prefix and suffix searches ignore ASCII case and take positions from the original text, so
 * results keep their spelling. Both ExtractStringBlock forms share one walk over the blocks and
 * differ in what they keep. ExtractValueByFieldTag turns labels into patterns and leaves the
 * matching to ExtractValueByRegulator, which joins the distinct values with commas.
 */
#include "OrvoCmnDll/markup/OXExtractValue.h"

#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/AsciiCase.h"

namespace {

// The first place at or after from where lowerWord (already lowered, not empty) stands in text,
// letters compared by the ASCII rule; -1 when missing. The text is not copied.
int FindNoCase(const CString& text, const CString& lowerWord, int from) {
    // A negative start would turn into a huge position when cast to size_t.
    if (from < 0)
        return -1;
    size_t at = FindAsciiLower(text.view(), lowerWord.view(), static_cast<size_t>(from));
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

// Walks the blocks of the block extractors: for each prefix found (from the start, then from the
// suffix last used) and its suffix (from one character after the prefix's end), calls
// take(prefixStart, prefixEnd, suffixStart, suffixEnd).
template <class Take>
void ForEachBlock(const CString& text, const CString& prefix, const CString& suffix, Take take) {
    const CString lowerPrefix = COXStringHelper::MakeLower(prefix);
    const CString lowerSuffix = COXStringHelper::MakeLower(suffix);
    // In "<b>x</b><b>y</b>" the first prefix ends at 3 and its suffix is found at 4; the search
    // goes on from 4, finds the prefix at 8 and the suffix at 12. Going on from the suffix's start
    // lets equal marks serve twice: "|a|b|" gives both a and b.
    for (int from = 0;;) {
        int prefixAt = FindNoCase(text, lowerPrefix, from);
        if (prefixAt < 0)
            return;
        int prefixEnd = prefixAt + prefix.GetLength();
        // The extra 1 keeps at least one character between the marks. In "<b></b>x</b>" the suffix
        // at 3 is passed over and the one at 8 ends the block.
        int suffixAt = FindNoCase(text, lowerSuffix, prefixEnd + 1);
        if (suffixAt < 0)
            return;
        take(prefixAt, prefixEnd, suffixAt, suffixAt + suffix.GetLength());
        from = suffixAt;
    }
}

// Empty keywords are skipped, and without keywords every block passes.
bool ContainsAll(const CString& block, const CStringArray& keywords) {
    for (const CString& keyword : keywords)
        if (!keyword.IsEmpty() && block.Find(keyword) < 0)
            return false;
    return true;
}

// The pattern text of one field label: blanks dropped, white space allowed between a wide
// character (above U+00A1) and the characters around it.
CString FieldLabelPattern(const CString& label) {
    CString compact(label);
    compact.Remove(L' ');
    CString pattern;
    bool lastWasOther = false;
    for (int i = 0; i < compact.GetLength(); ++i) {
        wchar_t c = compact[i];
        if (static_cast<unsigned>(c) > 0xA1) {
            if (lastWasOther)
                pattern += L"[\\s]*";
            pattern += c;
            if (i + 1 < compact.GetLength())
                pattern += L"[\\s]*";
            lastWasOther = false;
        } else {
            pattern += c;
            lastWasOther = true;
        }
    }
    return pattern;
}

}  // namespace

// "Price: 12 EUR;" with prefix "price:" and suffix ";" has the prefix ending at 6 and the suffix
// at 13, so " 12 EUR" is cut out and trimmed to "12 EUR". An empty suffix takes the rest of the
// text, but a suffix that is not found gives empty text.
CString COXExtractValue::ExtractValueByPreSubFix(const CString& text, const CString& prefix,
                                                 const CString& suffix, int includePrefix,
                                                 int includeSuffix) {
    if (prefix.IsEmpty() || text.IsEmpty())
        return CString();
    int prefixAt = FindNoCase(text, COXStringHelper::MakeLower(prefix), 0);
    if (prefixAt < 0)
        return CString();
    int prefixEnd = prefixAt + prefix.GetLength();
    int from = includePrefix ? prefixAt : prefixEnd;
    CString value;
    if (suffix.IsEmpty()) {
        value = text.Mid(from);
    } else {
        int suffixAt = FindNoCase(text, COXStringHelper::MakeLower(suffix), prefixEnd);
        if (suffixAt < 0)
            return CString();
        int until = includeSuffix ? suffixAt + suffix.GetLength() : suffixAt;
        value = text.Mid(from, until - from);
    }
    return value.Trim();
}

CString COXExtractValue::ExtractValueByRegulator(const CString& text, const CString& pattern) {
    if (text.IsEmpty() || pattern.IsEmpty())
        return CString();
    // The pattern sees the text without its line breaks; each value is taken from the text.
    CString flat;
    std::vector<int> origin;  // where each character of flat stands in text
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t ch = text[i];
        // A lone "\r" stays; only "\n" and the "\r" right before it are dropped. "a\r\nb" becomes
        // "ab" with origin {0, 3}.
        if (ch == L'\n' || (ch == L'\r' && i + 1 < length && text[i + 1] == L'\n'))
            continue;
        flat += ch;
        origin.push_back(i);
    }
    CStringArray values;
    CUIntArray positions;
    COXRegExpression::ExtractMatchValue(flat, pattern, values, &positions);
    COXObject seen;  // keys are upper-cased, so values equal but for ASCII case meet
    CString joined;
    for (INT_PTR v = 0; v < values.GetSize(); ++v) {
        CString value = values[v];
        const int at = static_cast<int>(positions[v]);
        if (!value.IsEmpty() && at + value.GetLength() <= static_cast<int>(origin.size())) {
            // Maps the match back through origin: "ab" at 0 in the example runs from 0 to 3, so
            // four characters are taken, breaks included. The end is the last character's own
            // place plus 1, which leaves out breaks that follow the value.
            const int from = origin[at];
            value = text.Mid(from, origin[at + value.GetLength() - 1] + 1 - from);
        }
        value.Trim();
        CString ignored;
        // Of values differing only in ASCII case, the first found is kept with its spelling.
        if (value.IsEmpty() || seen.Lookup(value, ignored))
            continue;
        seen.SetAt(value, L"");
        if (!joined.IsEmpty())
            joined += L",";
        joined += value;
    }
    return joined;
}

CString COXExtractValue::ExtractValueByFieldTag(const CString& text, const CString& tags) {
    if (text.IsEmpty() || tags.IsEmpty())
        return CString();
    CStringArray labels;
    COXStringHelper::Split(tags, L";", labels);
    // Labels are tried in their given order and the first with a value wins. The row may span
    // several lines, because ExtractValueByRegulator matches against text without line breaks.
    for (const CString& label : labels) {
        CString pattern;
        pattern.Format(L"%s(.*?)</tr>", FieldLabelPattern(label));
        CString value = ExtractValueByRegulator(text, pattern);
        if (!value.IsEmpty())
            return value;
    }
    return CString();
}

// Returns the first non-empty entry containing part; an empty part accepts the first non-empty
// one.
CString COXExtractValue::ExtractValueByCharacter(const CStringArray& list, const CString& part) {
    for (const CString& entry : list)
        if (!entry.IsEmpty() && (part.IsEmpty() || entry.Find(part) >= 0))
            return entry;
    return CString();
}

int COXExtractValue::ExtractStringBlock(const CString& text, const CString& prefix, const CString& suffix,
                                        int includePrefix, int includeSuffix, CStringArray& blocks) {
    // Returns before RemoveAll, so with an empty argument blocks keeps its old content, while a
    // search without a hit empties it.
    if (text.IsEmpty() || prefix.IsEmpty() || suffix.IsEmpty())
        return 0;
    blocks.RemoveAll();
    ForEachBlock(text, prefix, suffix, [&](int prefixAt, int prefixEnd, int suffixAt, int suffixEnd) {
        int from = includePrefix ? prefixAt : prefixEnd;
        int until = includeSuffix ? suffixEnd : suffixAt;
        CString block = text.Mid(from, until - from);
        if (!block.IsEmpty())
            blocks.Add(block);
    });
    return blocks.IsEmpty() ? 0 : 1;
}

int COXExtractValue::ExtractStringBlock(const CString& text, const CString& prefix, const CString& suffix,
                                        CStringArray& blocks, const CString& keywords, int splitKeywords) {
    if (text.IsEmpty() || prefix.IsEmpty() || suffix.IsEmpty())
        return 0;
    blocks.RemoveAll();
    CStringArray wanted;
    if (!keywords.IsEmpty()) {
        // For "red car", splitting asks for "red" and "car" anywhere in the block; otherwise the
        // whole phrase must occur.
        if (splitKeywords)
            COXStringHelper::Split(keywords, L" ", wanted);
        else
            wanted.Add(keywords);
    }
    // The block includes its prefix and suffix, so a keyword may also be found in those.
    ForEachBlock(text, prefix, suffix, [&](int prefixAt, int, int, int suffixEnd) {
        CString block = text.Mid(prefixAt, suffixEnd - prefixAt);
        if (ContainsAll(block, wanted))
            blocks.Add(block);
    });
    return blocks.IsEmpty() ? 0 : 1;
}
