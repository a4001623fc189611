// COXStringCompare: how much of one text's wording occurs in another. The object is the list of
// its base string's distinct words (upper-cased); a word occurs in a text when it is a substring
// of the upper-cased text. Similarities are percentages from 0 to 100. One thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderKParser {

class COXStringCompare : public COXStringSegment {
public:
    COXStringCompare();
    ~COXStringCompare() override;

    // Makes text the base: its distinct upper-cased words, their counts and total length.
    void SetBaseString(const CString& text);
    // The total length of the base's distinct words.
    int GetBaseStringLength() const { return m_nBaseLength; }
    // The total length of text's distinct words that occur in the base string.
    int GetSimulitudeStrLen(const CString& text) const;
    // C / Lb x C / Ls x 100 with C the common length, Lb and Ls the distinct-word lengths of the
    // base and of text; 0 when either has no word.
    float GetStringSimilarity(const CString& text) const;
    // The similarity of second to first as base, the object's base left as it is.
    static float CompareToStringSIM(const CString& first, const CString& second);

    // The distinct upper-cased words of text and their total length.
    static int DistinctWords(const CString& text, CStringArray& words);

private:
    CMap<CString, const CString&, int, int> m_WordCounts;
    CString m_strBase;
    int m_nBaseLength = 0;
};

}  // namespace SpiderKParser
