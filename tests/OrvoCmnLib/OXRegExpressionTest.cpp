/*
 * Checks the static regular expression operations: whole-text match, search, extraction of groups
 * or whole matches, and replacement. Small helpers call an operation and flatten its result, lists
 * and positions into one string, which tables of cases compare with the expected text. The
 * parameterized tests run once with JIT code and once with the interpreter, and both must agree
 * except on the depth limit. The JIT switch, the limits, the pattern cache and the application log
 * are shared by the whole process, so the fixtures put back the settings they change. Failure
 * tests count the log's error lines; the last test uses the cache from many threads.
 */
#include "OrvoCmnDll/markup/OXRegExpression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "common/ScratchFolder.h"

namespace {

using RE = COXRegExpression;

// "result [v1|v2|...] @[p1|p2|...]" of a list operation.
std::wstring Lists(int result, const CStringArray& values, const CUIntArray& positions) {
    // Separators depend on the index and not on the content, so empty values stay visible: [|b] is
    // an empty value followed by b. One empty value prints as [] just like an empty list, and only
    // the positions tell the two apart.
    std::wstring text = std::to_wstring(result) + L" [";
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        text += (i ? L"|" : L"") + values[i].str();
    text += L"] @[";
    for (INT_PTR i = 0; i < positions.GetSize(); ++i)
        text += (i ? L"|" : L"") + std::to_wstring(positions[i]);
    return text + L"]";
}

std::wstring Values(const CString& text, const CString& pattern) {
    CStringArray values;
    CUIntArray positions;
    // The lists start with old entries to prove that the operation clears them, even when nothing
    // matches. Otherwise a caller that reuses its lists would see values from an earlier text.
    values.Add(L"stale");
    positions.Add(99);
    int result = RE::ExtractMatchValue(text, pattern, values, &positions);
    return Lists(result, values, positions);
}

std::wstring Express(const CString& text, const CString& pattern) {
    CStringArray values;
    CUIntArray positions;
    values.Add(L"stale");
    positions.Add(99);
    // Lists the whole of each match, where ExtractMatchValue lists its groups. Hence \w=\d gives
    // a=1 and b=2 here and nothing there.
    int result = RE::ExtractMatchExpress(text, pattern, values, &positions);
    return Lists(result, values, positions);
}

std::wstring Matched(const CString& text, const CString& pattern) {
    // No operation reports -7, so seeing it in the result means the output was left alone. "0
    // -7--7" reads as result 0, start -7, end -7. The end is exclusive: a match of all six
    // characters gives 0-6.
    int start = -7, end = -7;
    int result = RE::IsMatched(text, pattern, &start, &end);
    return std::to_wstring(result) + L" " + std::to_wstring(start) + L"-" + std::to_wstring(end);
}

std::wstring Found(const CString& text, const CString& pattern, int start) {
    int position = -7;
    // The start is where the search begins, while the reported position counts from the beginning
    // of the text: searching x1y22 from 2 finds 22 at 3.
    CString found = RE::FindString(text, pattern, &position, start);
    return L"'" + found.str() + L"' @" + std::to_wstring(position);
}

std::wstring Replaced(const CString& text, const CString& pattern, const CString& replacement) {
    CString result(text);
    // The operation works in place, so it gets a copy; when nothing matches, the copy comes back
    // equal to the input.
    RE::ReplaceString(result, pattern, replacement);
    return result.str();
}

struct Case {
    const char* name;
    // The call is deferred so that it runs inside RunTable, under the trace that names its row.
    std::function<std::wstring()> run;
    std::wstring expected;
};

// The operations as the rules use them, run with JIT code and with the interpreter.
class OXRegExpressionTest : public ::testing::TestWithParam<bool> {
protected:
    // The switch is static and outlives the fixture, so TearDown turns JIT back on for the tests
    // that follow.
    void SetUp() override { RE::SetJitEnabled(GetParam()); }
    void TearDown() override { RE::SetJitEnabled(true); }

    static void RunTable(const std::vector<Case>& cases) {
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.run(), row.expected);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Engine, OXRegExpressionTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jit" : "Interpreter"; });

// Matching ignores case, also beyond ASCII, and the dot takes line breaks, but \d and \w accept
// ASCII only. Positions count characters: one above U+FFFF takes a single place, so b after it and
// an a is at 2.
TEST_P(OXRegExpressionTest, RuleExamples) {
    // Groups are listed match by match: (\w)=(\d) on a=1;b=2 gives a at 0, 1 at 2, b at 4 and 2 at
    // 6. A group that took no part keeps its place as an empty value, so callers can rely on a
    // fixed number of entries per match. GetFirstMatchValue instead passes over empty groups, even
    // into later matches: x=;y=5 gives 5.
    RunTable({
        {"IsMatched needs the whole text", [] { return Matched(L"abc123", L"[a-z]+"); }, L"0 -7--7"},
        {"IsMatched whole text", [] { return Matched(L"abc123", L"[a-z]+\\d+"); }, L"1 0-6"},
        {"IsMatched ignores case", [] { return Matched(L"ABC", L"[a-z]+"); }, L"1 0-3"},
        {"IsMatched backtracks to reach the end", [] { return Matched(L"ab", L"a|ab"); }, L"1 0-2"},
        {"FindString from a start", [] { return Found(L"x1y22", L"\\d+", 2); }, L"'22' @3"},
        {"FindString negative start", [] { return Found(L"x1y22", L"\\d+", -5); }, L"'1' @1"},
        {"FindString without a match", [] { return Found(L"x1y22", L"z", 0); }, L"'' @-7"},
        {"FindString beyond the end", [] { return Found(L"x1y22", L"$", 6); }, L"'' @-7"},
        {"ExtractMatchValue groups", [] { return Values(L"a=1;b=2", L"(\\w)=(\\d)"); },
         L"1 [a|1|b|2] @[0|2|4|6]"},
        {"ExtractMatchValue without groups", [] { return Values(L"a=1;b=2", L"\\w=\\d"); }, L"0 [] @[]"},
        {"ExtractMatchValue group without part", [] { return Values(L"b", L"(a)|(b)"); }, L"1 [|b] @[0|0]"},
        {"ExtractMatchExpress", [] { return Express(L"a=1;b=2", L"\\w=\\d"); }, L"1 [a=1|b=2] @[0|4]"},
        {"ExtractMatchExpress without a match", [] { return Express(L"a=1", L"z"); }, L"0 [] @[]"},
        {"GetFirstMatchValue first group",
         [] { return RE::GetFirstMatchValue(L"x=;y=5", L"(\\w)=(\\d*)").str(); }, L"x"},
        {"GetFirstMatchValue passes empty groups",
         [] { return RE::GetFirstMatchValue(L"x=;y=5", L"\\w=(\\d*)").str(); }, L"5"},
        {"GetFirstMatchValue without groups", [] { return RE::GetFirstMatchValue(L"x=5", L"\\w=\\d").str(); },
         L""},
        {"dot matches a line break", [] { return RE::GetFirstMatchValue(L"a\nb", L"a(.)b").str(); }, L"\n"},
        {"ReplaceString groups", [] { return Replaced(L"2011-5-6", L"(\\d+)-(\\d+)-(\\d+)", L"$3/$2/$1"); },
         L"6/5/2011"},
        {"ReplaceString every match", [] { return Replaced(L"a1b22c", L"\\d+", L"<$0>"); }, L"a<1>b<22>c"},
        {"ReplaceString without a match", [] { return Replaced(L"abc", L"\\d", L"x"); }, L"abc"},
        {"ReadInitString", [] { return RE::ReadInitString(L"a = 1; b=2;", L"b").str(); }, L"2"},
        {"ReadInitString missing name", [] { return RE::ReadInitString(L"a = 1;", L"c").str(); }, L""},
        {"\\d and \\w stay ASCII", [] { return Express(L"\u0663x\u00e9y", L"\\d|\\w"); }, L"1 [x|y] @[1|3]"},
        {"case ignored beyond ASCII", [] { return Express(L"\u00c9t\u00e9", L"\u00e9"); },
         L"1 [\u00c9|\u00e9] @[0|2]"},
        {"characters above U+FFFF count once", [] { return Found(L"\U0001F600ab", L"b", 0); }, L"'b' @2"},
    });
}

// An empty text is no match even for .*, which could match nothing at all. The extract operations
// still empty their lists, while the position outputs of IsMatched and FindString stay untouched.
TEST_P(OXRegExpressionTest, EmptyTextOrPatternDoesNothing) {
    RunTable({
        {"IsMatched empty text", [] { return Matched(L"", L".*"); }, L"0 -7--7"},
        {"IsMatched empty pattern", [] { return Matched(L"a", L""); }, L"0 -7--7"},
        {"FindString", [] { return Found(L"", L".*", 0); }, L"'' @-7"},
        {"ExtractMatchValue empties the lists", [] { return Values(L"", L"(a)"); }, L"0 [] @[]"},
        {"ExtractMatchExpress empties the lists", [] { return Express(L"a", L""); }, L"0 [] @[]"},
        {"GetFirstMatchValue", [] { return RE::GetFirstMatchValue(L"", L"(.*)").str(); }, L""},
        {"ReplaceString", [] { return Replaced(L"abc", L"", L"x"); }, L"abc"},
    });
}

// A pattern that can match nothing must still move on and end.
TEST_P(OXRegExpressionTest, EmptyMatchesMoveOnByOneCharacter) {
    // After an empty match the search must advance by itself or it would find the same place
    // forever. On baa, a* matches nothing at 0, then aa at 1, then nothing at the end, 3. The
    // lookahead case shows that an empty match can still carry a group with text.
    RunTable({
        {"empty and non-empty matches", [] { return Express(L"baa", L"a*"); }, L"1 [|aa|] @[0|1|3]"},
        {"replace around every character", [] { return Replaced(L"abc", L"x*", L"-"); }, L"-a-b-c-"},
        {"empty groups only", [] { return RE::GetFirstMatchValue(L"abcdef", L"(x*)").str(); }, L""},
        {"lookahead only", [] { return Values(L"ab", L"(?=(\\w))"); }, L"1 [a|b] @[0|1]"},
    });
}

// CR, LF and CR LF are line breaks; CR LF is one of them, never two.
TEST_P(OXRegExpressionTest, LineAnchorsAroundCrLf) {
    // No anchor may match between the CR and the LF of a pair, or a replacement would split it.
    // The pair still takes two positions: l1 starts at 0, l2 at 4 after CR LF, l3 at 7 after CR,
    // and l4 at 10 after LF. In the text of two breaks, the end at 4 does not count as a third
    // empty line.
    RunTable({
        {"$ before each break", [] { return Replaced(L"a\r\nb\rc\nd", L"$", L"#"); }, L"a#\r\nb#\rc#\nd#"},
        {"^ after each break", [] { return Replaced(L"a\r\nb\rc\nd", L"^", L"#"); }, L"#a\r\n#b\r#c\n#d"},
        {"lines", [] { return Values(L"l1\r\nl2\rl3\nl4", L"^(.*?)$"); }, L"1 [l1|l2|l3|l4] @[0|4|7|10]"},
        {"empty lines", [] { return Express(L"\r\n\r\n", L"^$"); }, L"1 [|] @[0|2]"},
    });
}

TEST_P(OXRegExpressionTest, ReplacementText) {
    // Digits after a dollar sign are taken only while the number is an existing group: with one
    // group, $12 is group 1 followed by a literal 2, but with eleven groups $11 is the last one.
    // Braces end the number explicitly, so ${1}0 gives 50. A single digit without a group gives
    // nothing, and a dollar sign that starts no reference stays as it is.
    RunTable({
        {"dollar signs", [] { return Replaced(L"cost 5", L"(\\d+)", L"$$1 is $1$ or ${1}0 $x $"); },
         L"cost $1 is 5$ or 50 $x $"},
        {"group without part is empty", [] { return Replaced(L"b", L"(a)|(b)", L"[$1|$2]"); }, L"[|b]"},
        {"digits only as far as a group", [] { return Replaced(L"ab", L"(a)", L"$12"); }, L"a2b"},
        {"two-digit group",
         [] { return Replaced(L"abcdefghijk", L"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", L"$11$10"); }, L"kj"},
        {"missing group is empty", [] { return Replaced(L"ab", L"(a)", L"[$5][${7}]"); }, L"[][]b"},
        {"unclosed brace is literal", [] { return Replaced(L"a", L"a", L"${1"); }, L"${1"},
    });
}

TEST_P(OXRegExpressionTest, InvalidUnitsInTheTextMatchNothing) {
    // A lone surrogate is not a character, so neither the dot nor [^x] may take it, and it splits
    // the text into a and bcd. It keeps its place in the count, which puts cd at 3.
    const CString text(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b', L'c', L'd'});
    EXPECT_EQ(Found(text, L"c(d)", 0), L"'cd' @3");
    EXPECT_EQ(Express(text, L"a.b"), L"0 [] @[]");
    EXPECT_EQ(Express(text, L"[^x]+"), L"1 [a|bcd] @[0|2]");
}

// Failures are logged to the application log, written into a scratch folder here.
class OXRegExpressionFailureTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RE::SetJitEnabled(GetParam());
        g_AppLogger.SetLogFilePath(m_folder.Folder());
        g_AppLogger.SetLogFileName(L"regex");
        g_AppLogger.SetLogLevel(1);
    }
    void TearDown() override {
        // The logger is shared by the process. Its path and name are cleared before the fixture
        // and its folder member are destroyed, so later tests do not log there.
        g_AppLogger.SetLogFilePath(L"");
        g_AppLogger.SetLogFileName(L"");
        RE::SetJitEnabled(true);
        RestoreLimits();
    }
    // Also called between the rows of a test, so that a lowered limit does not reach the next row.
    static void RestoreLimits() {
        RE::SetMatchLimit(RE::DEFAULT_MATCH_LIMIT);
        RE::SetDepthLimit(RE::DEFAULT_DEPTH_LIMIT);
        RE::SetHeapLimit(RE::DEFAULT_HEAP_LIMIT_KIB);
    }
    // The ERROR lines written so far.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        std::string bytes = TakeBytes(m_folder / L"regex.log");
        // Only lines closed by CR LF count. The search for the ERROR mark may run on into a later
        // line or find nothing; both give a value not below the line's end, so the line is
        // skipped.
        for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            if (bytes.find("\tERROR\t", start) < end)
                lines.push_back(bytes.substr(start, end - start));
        return lines;
    }

    ScratchFolder m_folder;
};

INSTANTIATE_TEST_SUITE_P(Engine, OXRegExpressionFailureTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Jit" : "Interpreter"; });

TEST_P(OXRegExpressionFailureTest, PatternThatDoesNotCompileIsNoMatch) {
    CString text(L"a(b");
    CStringArray values;
    // The three operations use the same bad pattern and each adds its own log line, so a failure
    // is reported on every use and not just the first.
    EXPECT_EQ(RE::ExtractMatchExpress(text, L"(b", values), 0);
    EXPECT_EQ(RE::GetFirstMatchValue(text, L"(b").str(), L"");
    RE::ReplaceString(text, L"(b", L"x");
    EXPECT_EQ(text.str(), L"a(b");

    std::vector<std::string> lines = ErrorLines();
    // ASSERT is needed here because the next checks index the vector, which could be empty.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("ExtractMatchExpress"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"(b\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("missing closing parenthesis"), std::string::npos) << lines[0];
}

// A run-away pattern from a rule must end quickly as "no match", not hold the thread.
TEST_P(OXRegExpressionFailureTest, CatastrophicPatternEndsAsNoMatch) {
    // Forty a's can be divided into runs in 2^39 ways, and the b after them makes each one fail.
    // The second text does contain a c, so the search cannot be given up merely because that
    // character is missing.
    const CString runaways[][2] = {
        {CString(std::wstring(40, L'a') + L"b"), L"(a+)+$"},
        {CString(std::wstring(40, L'a') + L"bc"), L"(a|aa)+c"},
    };
    for (const auto& [text, pattern] : runaways) {
        SCOPED_TRACE(pattern.str());
        auto started = std::chrono::steady_clock::now();
        CStringArray values;
        CUIntArray positions;
        EXPECT_EQ(RE::ExtractMatchValue(text, pattern, values, &positions), 0);
        EXPECT_EQ(values.GetSize(), 0);
        EXPECT_EQ(positions.GetSize(), 0);
        CString replaced(text);
        RE::ReplaceString(replaced, pattern, L"x");
        // A search that hits the limit must leave the whole text as it was, with no part replaced.
        EXPECT_EQ(replaced, text);
        // Without the match limit either pattern runs for hours; a minute is a bound only a hang
        // reaches, whatever the load.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    }
    std::vector<std::string> lines = ErrorLines();
    // Two patterns with two operations each give four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("\"(a+)+$\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("match limit exceeded"), std::string::npos) << lines[0];
}

// Each limit is a setting; a search beyond it is no match, and a match found before the search
// that failed does not count either.
TEST_P(OXRegExpressionFailureTest, LimitsAreSettings) {
    const bool jit = GetParam();
    // The 1 near the start satisfies (\d) at once, and the long run of a's makes the later search
    // expensive. An abandoned search therefore has an earlier match to discard.
    const CString backtracking = L"x1 " + CString(std::wstring(300, L'a'));
    const CString deep = L"x1 " + CString(std::wstring(2000, L'a'));
    struct Row {
        const char* name;
        std::function<void()> set;
        CString text;
        CString pattern;
        int result;
    } rows[] = {
        {"match limit", [] { RE::SetMatchLimit(100); }, backtracking, L"(\\d)|a*a*!", 0},
        // JIT code has no depth limit; its stack is bounded by the heap limit.
        {"depth limit", [] { RE::SetDepthLimit(50); }, deep, L"(\\d)|(?:(a)|b)+$", jit ? 1 : 0},
        {"heap limit", [] { RE::SetHeapLimit(1); }, deep, L"(\\d)|(?:(a)|b)+$", 0},
    };
    size_t errors = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray values;
        // The same search first succeeds under the default limits, so a failure after set() comes
        // from the limit alone. It also shows that a new limit applies to a pattern already in
        // use, and the last call that restoring the limits is enough to undo it.
        ASSERT_EQ(RE::ExtractMatchValue(row.text, row.pattern, values), 1);
        row.set();
        EXPECT_EQ(RE::ExtractMatchValue(row.text, row.pattern, values), row.result);
        EXPECT_EQ(values.GetSize() > 0, row.result == 1);
        RestoreLimits();
        errors += row.result ? 0 : 1;
        // The log keeps growing over the rows, so the expected count is a running total: 1, 1, 2
        // with JIT and 1, 2, 3 with the interpreter.
        EXPECT_EQ(ErrorLines().size(), errors);
        EXPECT_EQ(RE::ExtractMatchValue(row.text, row.pattern, values), 1);
    }
}

// Many threads, more patterns than the cache keeps: every result is still right.
TEST(OXRegExpressionCacheTest, SharedAcrossThreads) {
    // Twice as many patterns as the cache holds forces entries out while the threads run.
    constexpr int kPatterns = RE::PATTERN_CACHE_SIZE * 2;
    std::vector<std::thread> threads;
    // One counter per thread: no two threads write the same element, so no lock is needed.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kPatterns; ++i) {
                    // The thread number shifts the order in which patterns are asked for. For n =
                    // 9 the text is k9=v9; and the pattern k9=(\w+), so being handed another
                    // thread's pattern could not give v9.
                    int n = (i * 7 + t) % kPatterns;
                    CString text;
                    text.Format(L"k%d=v%d;", n, n);
                    CString pattern;
                    pattern.Format(L"k%d=(\\w+)", n);
                    CString expected;
                    expected.Format(L"v%d", n);
                    if (RE::GetFirstMatchValue(text, pattern) != expected)
                        ++wrong[t];
                }
                // One thread empties the cache while others may be matching, so a compiled pattern
                // in use must survive its removal from the cache.
                if (t == 0)
                    RE::ClearPatternCache();
            }
        });
    }
    // The counters may be read only after every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
