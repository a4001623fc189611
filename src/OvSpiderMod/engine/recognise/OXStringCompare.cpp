#include "OvSpiderMod/engine/recognise/OXStringCompare.h"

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

int CommonLength(const CStringArray& words, const CString& upperBase) {
    int length = 0;
    for (INT_PTR i = 0; i < words.GetSize(); ++i) {
        if (upperBase.Find(words[i]) >= 0)
            length += words[i].GetLength();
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
    CStringArray words;
    DistinctWords(text, words);
    return CommonLength(words, m_strBase);
}

float COXStringCompare::GetStringSimilarity(const CString& text) const {
    // Without base words the similarity is 0 whatever the text holds: its words are not read.
    if (text.IsEmpty() || m_nBaseLength <= 0)
        return 0.0f;
    CStringArray words;
    int length = DistinctWords(text, words);
    return Similarity(CommonLength(words, m_strBase), m_nBaseLength, length);
}

float COXStringCompare::CompareToStringSIM(const CString& first, const CString& second) {
    if (first.IsEmpty() || second.IsEmpty())
        return 0.0f;
    CStringArray firstWords, secondWords;
    int firstLength = DistinctWords(first, firstWords);
    int secondLength = DistinctWords(second, secondWords);
    CString upperFirst = first;
    upperFirst.MakeUpper();
    return Similarity(CommonLength(secondWords, upperFirst), firstLength, secondLength);
}

}  // namespace SpiderKParser
