// Rule patterns through COXRegExpression against PCRE2 called directly on the same UTF-32 text:
// ExtractMatchValue, GetFirstMatchValue and ReplaceString with five typical rule patterns over
// every page. The peer compiles each pattern once (same options, JIT when available), collects
// the same group texts and replaces with pcre2_substitute. Rounds alternate between the two
// sides and each side's best round counts. Prints the figures and, last, "ratio: X" (PCRE2
// time / our time); exits 1 when the two sides' results differ.
//   regex_rules <folder of .html or .html.gz pages> [rounds]
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXRegExpression.h"

#include "BenchSupport.h"

namespace {

// The peer reads these wide strings as 32-bit code units, so the casts hold only where wchar_t is
// 32 bits wide. Each pattern needs at least one capture group, because the values collected are
// group texts, not whole matches.
struct Rule {
    const char* name;
    const wchar_t* pattern;
    const wchar_t* replacement;
};

// For example, the date rule takes three values from 2024-05-10 and rewrites it as 10/05/2024.
const Rule kRules[] = {
    {"title", L"<title[^>]*>(.*?)</title>", L"$1"},
    {"links", L"<a\\s[^>]*?href\\s*=\\s*[\"']?([^\"'\\s>]+)", L"[$1]"},
    {"date", L"(\\d{4})-(\\d{1,2})-(\\d{1,2})", L"$3/$2/$1"},
    {"labelled field", L"name\\s*=\\s*[\"']?author[\"']?\\s+content\\s*=\\s*[\"'](.*?)[\"']", L"$1"},
    {"white space", L"(\\s+)", L" "},
};

// What both sides produce for one rule over one page, to check they agree.
struct Tally {
    // Counts group texts over all matches: two dates give 6.
    size_t values = 0;
    size_t firstLength = 0;
    size_t replacedLength = 0;
    // Compares the two counts of lengths and the number of values, not the texts themselves.
    bool operator==(const Tally&) const = default;
};

// The pattern goes in as text on each of the three calls, whereas the peer reuses one compiled
// pattern.
Tally Ours(const Rule& rule, const CString& page) {
    Tally tally;
    CStringArray values;
    CUIntArray positions;
    COXRegExpression::ExtractMatchValue(page, rule.pattern, values, &positions);
    tally.values = static_cast<size_t>(values.GetSize());
    tally.firstLength =
        static_cast<size_t>(COXRegExpression::GetFirstMatchValue(page, rule.pattern).GetLength());
    // ReplaceString changes its argument, so it works on a copy and the page stays the same for
    // later rounds. The copy counts in the measured time.
    CString replaced(page);
    COXRegExpression::ReplaceString(replaced, rule.pattern, rule.replacement);
    tally.replacedLength = static_cast<size_t>(replaced.GetLength());
    return tally;
}

// One rule compiled once for the peer.
class PeerRule {
public:
    explicit PeerRule(const Rule& rule) : m_replacement(rule.replacement) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        // The newline setting must be in the context before pcre2_compile reads it; the context
        // can be freed once the pattern is compiled.
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        int error;
        PCRE2_SIZE offset;
        std::wstring pattern(rule.pattern);
        m_code = pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
            PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE, &error,
            &offset, context);
        pcre2_compile_context_free(context);
        // The result is not checked because pcre2_match falls back to the interpreter when there
        // is no JIT code.
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
        pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &m_groups);
        // Sizing the match data from the pattern gives every group a pair of offsets: 4 pairs for
        // the date rule, the whole match and 3 groups.
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~PeerRule() {
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    // The destructor frees both PCRE2 handles, so a copy would free them twice.
    PeerRule(const PeerRule&) = delete;
    PeerRule& operator=(const PeerRule&) = delete;

    Tally Run(const std::wstring& page) {
        Tally tally;
        std::vector<std::wstring> values;
        std::vector<size_t> positions;
        for (size_t from = 0; Match(page, from);) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_data);
            // Pair 0 is the whole match and is skipped. A date matched at offset 10 has ov[2] = 10
            // and ov[3] = 14 for its year. A group that took no part still adds an empty text and
            // position 0, so each match adds exactly m_groups values.
            for (uint32_t g = 1; g <= m_groups; ++g) {
                bool took = ov[2 * g] != PCRE2_UNSET;
                values.emplace_back(took ? page.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])
                                         : std::wstring());
                positions.push_back(took ? ov[2 * g] : 0);
            }
            // An empty match would be found again at the same place for ever, so the search moves
            // on by one character.
            from = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        tally.values = values.size();
        // First and Substitute overwrite the offsets in m_data, so they run only after the loop
        // above has finished with them.
        tally.firstLength = First(page).size();
        tally.replacedLength = Substitute(page).size();
        return tally;
    }

private:
    // Starting at the very end is allowed, since an empty match can lie there; one past it ends
    // the search. No match and a match error both return false.
    bool Match(const std::wstring& page, size_t from) {
        return from <= page.size() && pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(page.data()),
                                                  page.size(), from, 0, m_data, nullptr) >= 0;
    }

    // Returns the first group text that isn't empty, going on to later matches when all groups of
    // one are empty: with an empty title element first, the text comes from the next title.
    std::wstring First(const std::wstring& page) {
        for (size_t from = 0; Match(page, from);) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_data);
            for (uint32_t g = 1; g <= m_groups; ++g)
                if (ov[2 * g] != PCRE2_UNSET && ov[2 * g + 1] > ov[2 * g])
                    return page.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            from = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        return std::wstring();
    }

    std::wstring Substitute(const std::wstring& page) {
        auto subject = reinterpret_cast<PCRE2_SPTR>(page.data());
        auto replacement = reinterpret_cast<PCRE2_SPTR>(m_replacement.data());
        std::wstring out(page.size() + 256, L'\0');
        for (;;) {
            // In and out value, so it is set again on each pass: capacity going in, length of the
            // result coming out.
            PCRE2_SIZE length = out.size();
            int rc = pcre2_substitute(
                m_code, subject, page.size(), 0,
                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY,
                m_data, nullptr, replacement, m_replacement.size(),
                reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
            // With the overflow-length option, length now holds the size needed, including the
            // closing zero, so the second pass fits. A 1000-character page starts with room for
            // 1256.
            if (rc == PCRE2_ERROR_NOMEMORY) {
                out.resize(length);
                continue;
            }
            // On success length leaves out the closing zero; any other error gives an empty text.
            out.resize(rc >= 0 ? length : 0);
            return out;
        }
    }

    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
    uint32_t m_groups = 0;
    std::wstring m_replacement;
};

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of pages> [rounds]\n", argv[0]);
        return 2;
    }
    // Text that isn't a number reads as 0 and is raised to 1 round.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<CString> ourPages;
    std::vector<std::wstring> pages;
    size_t characters = 0;
    for (const std::string& bytes : bench::ReadPages(argv[1])) {
        ourPages.push_back(CString::FromUtf8(bytes));
        // Taken from the decoded CString, so both sides search the same characters.
        pages.push_back(ourPages.back().str());
        characters += pages.back().size();
    }
    if (pages.empty()) {
        std::fprintf(stderr, "no pages in %s\n", argv[1]);
        return 1;
    }

    std::printf("pages: %zu, %.1f M characters, best of %d alternating rounds\n", pages.size(),
                characters / 1e6, rounds);
    double oursTotal = 0, peerTotal = 0;
    bool agree = true;
    for (const Rule& rule : kRules) {
        // Built before the rounds, so compiling is outside the peer's time.
        PeerRule peerRule(rule);
        std::vector<Tally> ourTallies, peerTallies;
        auto ourRound = [&] {
            // Each round starts afresh, so the tallies compared below are those of the last round,
            // one per page in page order.
            ourTallies.clear();
            for (const CString& page : ourPages)
                ourTallies.push_back(Ours(rule, page));
        };
        auto peerRound = [&] {
            peerTallies.clear();
            for (const std::wstring& page : pages)
                peerTallies.push_back(peerRule.Run(page));
        };
        const std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ourRound, peerRound});
        const double ours = best[0], peer = best[1];
        size_t values = 0;
        for (const Tally& tally : ourTallies)
            values += tally.values;
        bool same = ourTallies == peerTallies;
        agree = agree && same;
        std::printf("%-15s %8zu values  COXRegExpression %.3f s  PCRE2 %.3f s  ratio %.2f%s\n", rule.name,
                    values, ours, peer, peer / ours, same ? "" : "  (results differ)");
        oursTotal += ours;
        peerTotal += peer;
    }
    std::printf("COXRegExpression: %.3f s, PCRE2 direct: %.3f s%s\n", oursTotal, peerTotal,
                agree ? "" : " (results differ)");
    // A ratio of summed times, so slow rules weigh more than quick ones: 1.0 s against 0.5 s and
    // 0.2 s against 0.4 s give 1.2 / 0.9 = 1.33.
    std::printf("ratio: %.2f\n", peerTotal / oursTotal);
    return agree ? 0 : 1;
}
