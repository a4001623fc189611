// COXExtractValue: the simple ways site rules pull values out of page text besides full
// parsing: between a prefix and a suffix, by a regular expression, the table row after a
// field's label, a list entry holding a text, and every block between a prefix and a suffix.
// Prefixes and suffixes are found without regard to letter case: text, prefixes and suffixes
// are all lowered by the same ASCII rule (COXStringHelper::MakeLower, only A-Z) for searching,
// and values are cut out of the text as written. White space for trimming is blank, tab, CR,
// LF, VT and FF.
//
// Thread-safe: every operation is static and shares no state.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXExtractValue {
public:
    COXExtractValue() = default;
    COXExtractValue(const COXExtractValue&) = default;
    COXExtractValue& operator=(const COXExtractValue&) = default;
    ~COXExtractValue() = default;

    // The text from the first prefix up to the first suffix at or after the prefix's end, each
    // mark included when its flag is nonzero, trimmed. With an empty suffix everything after the
    // prefix. Empty text when the text or prefix is empty or a mark is missing.
    static CString ExtractValueByPreSubFix(const CString& text, const CString& prefix, const CString& suffix,
                                           int includePrefix, int includeSuffix);

    // The pattern is matched with the text's CR LF pairs and then its LFs removed; the value of
    // every capture group of every match (COXRegExpression::ExtractMatchValue) is the text it
    // covers as written, line breaks inside kept (removed, they ran the words on either side
    // together), each trimmed; empty values and values
    // equal to an earlier one without regard to ASCII letter case are dropped; the rest joined
    // with "," in the order found. Empty text when the text or pattern is empty.
    static CString ExtractValueByRegulator(const CString& text, const CString& pattern);

    // The tags are labels separated by ";". For each label in order, a pattern is built from it
    // (blanks dropped; between a character above U+00A1 and its neighbours any white space may
    // stand; other characters kept as pattern text) and "<label>(.*?)</tr>" is applied as
    // ExtractValueByRegulator; the first label giving a value decides. Empty text when none does.
    static CString ExtractValueByFieldTag(const CString& text, const CString& tags);

    // The first entry, in order, that is not empty and contains part (compared with case); with
    // empty part the first entry that is not empty. Empty text when none.
    static CString ExtractValueByCharacter(const CStringArray& list, const CString& part);

    // Empties blocks and collects, from left to right, each text from a prefix to the next suffix
    // (sought from one character after the prefix's end), the marks included as the flags say;
    // empty blocks are not kept and the next prefix is sought from the suffix just used. 1 when
    // blocks holds anything. An empty text, prefix or suffix gives 0 and leaves blocks unchanged.
    static int ExtractStringBlock(const CString& text, const CString& prefix, const CString& suffix,
                                  int includePrefix, int includeSuffix, CStringArray& blocks);

    // As above with both marks always included, keeping only blocks that contain every keyword
    // (compared with case). The keywords are the keyword text split at blanks when splitKeywords
    // is nonzero, else the whole keyword text; an empty keyword text keeps every block.
    static int ExtractStringBlock(const CString& text, const CString& prefix, const CString& suffix,
                                  CStringArray& blocks, const CString& keywords, int splitKeywords);
};
