#include "OvSpiderMod/engine/recognise/OXStringCompare.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace SpiderKParser {

COXStringCompare::COXStringCompare() {
    m_WordCounts.InitHashTable(17);
}

COXStringCompare::~COXStringCompare() = default;

namespace {

// Adds each distinct upper-cased word of text to words, in order, and counts every word in counts;
// the total length of the distinct words.
int CollectWords(const CString& text, CMap<CString, const CString&, int, int>& counts, CStringArray& words) {
    COXStringSegment segment;
    segment.SegmentIntoWords(text);
    int length = 0;
    for (INT_PTR i = 0; i < segment.GetSize(); ++i) {
        // The segment is ours: its word is upper-cased in place, not copied, and counted by one
        // look-up.
        CString& word = segment[i];
        if (word.IsEmpty())
            continue;
        word.MakeUpper();
        if (counts[word]++ > 0)
            continue;
        words.Add(word);
        length += word.GetLength();
    }
    return length;
}

}  // namespace

int COXStringCompare::DistinctWords(const CString& text, CStringArray& words) {
    words.RemoveAll();
    CMap<CString, const CString&, int, int> seen;
    seen.InitHashTable(17);
    return CollectWords(text, seen, words);
}

void COXStringCompare::SetBaseString(const CString& text) {
    m_strBase = text;
    m_strBase.MakeUpper();
    m_WordCounts.RemoveAll();
    RemoveAll();
    m_nBaseLength = CollectWords(text, m_WordCounts, *this);
}

namespace {

// The distinct upper-cased words of text as views of segment's words, and their total length:
// the sums below ask for no order, so the words are sorted, not counted in a map of copies.
int DistinctWordViews(const CString& text, COXStringSegment& segment, std::vector<std::wstring_view>& words) {
    segment.SegmentIntoWords(text);
    words.clear();
    words.reserve(static_cast<size_t>(segment.GetSize()));
    for (INT_PTR i = 0; i < segment.GetSize(); ++i) {
        CString& word = segment[i];
        if (word.IsEmpty())
            continue;
        word.MakeUpper();
        words.push_back(word.view());
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    int length = 0;
    for (const std::wstring_view word : words)
        length += static_cast<int>(word.size());
    return length;
}

int CommonLength(const std::vector<std::wstring_view>& words, const CString& upperBase) {
    const std::wstring_view base = upperBase.view();
    int length = 0;
    for (const std::wstring_view word : words) {
        if (base.find(word) != std::wstring_view::npos)
            length += static_cast<int>(word.size());
    }
    return length;
}

float Similarity(int common, int first, int second) {
    if (first <= 0 || second <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(common) / first * common / second * 100.0);
}

}  // namespace

int COXStringCompare::GetSimulitudeStrLen(const CString& text) const {
    COXStringSegment segment;
    std::vector<std::wstring_view> words;
    DistinctWordViews(text, segment, words);
    return CommonLength(words, m_strBase);
}

float COXStringCompare::GetStringSimilarity(const CString& text) const {
    // Without base words the similarity is 0 whatever the text holds: its words are not read.
    if (text.IsEmpty() || m_nBaseLength <= 0)
        return 0.0f;
    COXStringSegment segment;
    std::vector<std::wstring_view> words;
    const int length = DistinctWordViews(text, segment, words);
    return Similarity(CommonLength(words, m_strBase), m_nBaseLength, length);
}

float COXStringCompare::CompareToStringSIM(const CString& first, const CString& second) {
    if (first.IsEmpty() || second.IsEmpty())
        return 0.0f;
    COXStringSegment firstSegment, secondSegment;
    std::vector<std::wstring_view> firstWords, secondWords;
    const int firstLength = DistinctWordViews(first, firstSegment, firstWords);
    const int secondLength = DistinctWordViews(second, secondSegment, secondWords);
    CString upperFirst = first;
    upperFirst.MakeUpper();
    return Similarity(CommonLength(secondWords, upperFirst), firstLength, secondLength);
}

}  // namespace SpiderKParser
