// COXRegExpression: the regular-expression operations through which every module runs
// site-rule patterns over page text. Patterns are Perl-style (PCRE2 over wide text) and are
// always compiled the same way: letter case ignored, "." also matching line breaks, "^" and "$"
// also matching at every line break (CR, LF or CR LF); \d, \w and \s are ASCII classes.
// Positions are character indexes from the start of the text; an end is exclusive.
//
// Walking "the successive matches": each search starts where the previous match ended; after an
// empty match it starts one character further on (two over a CR LF pair).
//
// Failures: a pattern that does not compile, or a search that runs into the match, depth or
// heap limit, gives the operation's "no match" result (0, empty text, emptied lists, text left
// as it was) and writes one ERROR line with the pattern and PCRE2's message to g_AppLogger.
//
// Thread-safe: every operation is static and may run on any thread at once. Compiled patterns
// are shared through a small bounded cache under its own lock; the limits may be changed at any
// time and apply to searches started afterwards.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXRegExpression {
public:
    COXRegExpression() = default;
    COXRegExpression(const COXRegExpression&) = default;
    COXRegExpression& operator=(const COXRegExpression&) = default;
    ~COXRegExpression() = default;

    // 1 when the whole text matches the pattern; then *start gets 0 and *end the text's length
    // (each when given). 0 otherwise, with the positions untouched.
    static int IsMatched(const CString& text, const CString& pattern, int* start = nullptr,
                         int* end = nullptr);

    // The first match found from start on (a negative start counts as 0), or empty text;
    // *position (when given) gets the match's start, and is untouched without a match. A start
    // beyond the end of the text gives empty text.
    static CString FindString(const CString& text, const CString& pattern, int* position = nullptr,
                              int start = 0);

    // Empties both lists, then appends the text of every capture group 1..n of every match
    // (empty text for a group that took no part) and, when positions is given, each group's start
    // (0 for a group that took no part). 1 when a match had at least one group; a pattern without
    // groups adds nothing and gives 0.
    static int ExtractMatchValue(const CString& text, const CString& pattern, CStringArray& values,
                                 CUIntArray* positions = nullptr);

    // Empties both lists, then appends every whole match and, when positions is given, its start.
    // 1 when there was at least one match.
    static int ExtractMatchExpress(const CString& text, const CString& pattern, CStringArray& values,
                                   CUIntArray* positions = nullptr);

    // The first capture group that is not empty, matches taken left to right and groups in order;
    // empty text when there is none or the pattern has no group.
    static CString GetFirstMatchValue(const CString& text, const CString& pattern);

    // Replaces every match in text by replacement, in which $n and ${n} stand for group n ($0 the
    // whole match; empty text for a group that took no part or that the pattern lacks) and $$ for
    // a dollar sign; any other $ is literal. After "$" the digits are read as far as they still
    // name a group of the pattern ("$12" with one group is group 1, then "2"). On any failure the
    // text is left as it was.
    static void ReplaceString(CString& text, const CString& pattern, const CString& replacement);

    // The value written as "name = value;" in text: GetFirstMatchValue of
    // "<name>[\s]*=[\s]*(.*?);", the name taken as pattern text.
    static CString ReadInitString(const CString& text, const CString& name);

    // Empty text when the pattern compiles; otherwise PCRE2's message and the character where it
    // stopped, for telling a user why a rule finds nothing. Writes nothing to the log.
    static CString PatternError(const CString& pattern);
    // PCRE2's error code (0 when the pattern compiles) and, through offset, the character where
    // it stopped; for saying the fault in the user's words.
    static int PatternErrorCode(const CString& pattern, int* offset = nullptr);
    // PCRE2's words for an error code.
    static CString PatternErrorMessage(int code);

    // Limits of one search (one PCRE2 match call); a search that exceeds one fails as described
    // above. PCRE2 restarts the match count at each start position of an unanchored search. The
    // heap limit (KiB) bounds the interpreter's backtracking memory and the JIT stack of each
    // thread. 0 is taken as 1. Defaults: DEFAULT_MATCH_LIMIT, DEFAULT_DEPTH_LIMIT,
    // DEFAULT_HEAP_LIMIT_KIB.
    static constexpr uint32_t DEFAULT_MATCH_LIMIT = 1000000;
    static constexpr uint32_t DEFAULT_DEPTH_LIMIT = 100000;
    static constexpr uint32_t DEFAULT_HEAP_LIMIT_KIB = 64 * 1024;
    static void SetMatchLimit(uint32_t limit);
    static void SetDepthLimit(uint32_t limit);
    static void SetHeapLimit(uint32_t kibibytes);
    static uint32_t GetMatchLimit();
    static uint32_t GetDepthLimit();
    static uint32_t GetHeapLimit();

    // Whether patterns are JIT-compiled (on by default; the interpreter serves when JIT is off or
    // not available). Changing it empties the pattern cache.
    static void SetJitEnabled(bool enabled);

    // How many compiled patterns the cache keeps, the least recently used going first.
    static constexpr int PATTERN_CACHE_SIZE = 128;
    // Drops every cached pattern (patterns in use stay alive until their searches end).
    static void ClearPatternCache();
};
