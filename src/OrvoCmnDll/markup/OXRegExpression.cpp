/*
 * Runs pattern searches over wide text with PCRE2 and turns the results into lists, single values
 * or rewritten text. Each matching operation builds one Search, which takes a compiled pattern
 * from a process-wide cache, or compiles it, and borrows the calling thread's match context. The
 * operation then calls Find, either once or in a loop where NextStart supplies the next start
 * position. Offsets from a match last until the next Find. Limits and the JIT switch are
 * process-wide atomics: limits are read when a Search is built, the JIT switch when a pattern is
 * compiled.
 */
#include "OrvoCmnDll/markup/OXRegExpression.h"

// Has to stand before the include of pcre2.h, which uses it to map the generic pcre2_ names to the
// 32-bit library.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/Sync.h"

// Units casts wchar_t pointers straight to PCRE2's unit type, and offsets are used as character
// indexes without conversion. Both depend on this equality, so a platform with 16-bit wchar_t
// stops here.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "wide text is UTF-32");

namespace {

constexpr uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE;
// Longer patterns are compiled for each call and not kept.
constexpr size_t kMaxCachedPatternLength = 4096;
// Patterns are cut to this many characters in log lines.
constexpr int kMaxLoggedPatternLength = 1000;
constexpr size_t kJitStackStartBytes = 32 * 1024;

// Each limit is a separate atomic, so a search that starts between two setter calls may run with
// one new and one old value.
std::atomic<uint32_t> g_matchLimit{COXRegExpression::DEFAULT_MATCH_LIMIT};
std::atomic<uint32_t> g_depthLimit{COXRegExpression::DEFAULT_DEPTH_LIMIT};
std::atomic<uint32_t> g_heapLimitKiB{COXRegExpression::DEFAULT_HEAP_LIMIT_KIB};
// Read only in Compile. A pattern already cached keeps the mode it was built with, which is why
// SetJitEnabled also empties the cache.
std::atomic<bool> g_jitEnabled{true};

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;

// One compiled pattern; never changed once built, so searches on any thread share it.
struct CompiledPattern {
    // With PCRE2_MATCH_INVALID_UTF, JIT-compiled when jit is set. Null when the pattern does
    // not compile; error then holds PCRE2's message.
    CodePtr tolerant;
    // Without PCRE2_MATCH_INVALID_UTF, only when there is no JIT code: the interpreter checks
    // the whole rest of the text on every call in invalid-UTF mode, so text already checked once
    // is searched with this one and PCRE2_NO_UTF_CHECK.
    CodePtr strict;
    // Decides two things for a Search: whether the strict code is considered, and whether Prepare
    // supplies a JIT stack.
    bool jit = false;
    uint32_t groups = 0;
    std::wstring error;
    int errorCode = 0;
    size_t errorOffset = 0;
};
using PatternPtr = std::shared_ptr<const CompiledPattern>;

PCRE2_SPTR Units(const wchar_t* text) {
    return reinterpret_cast<PCRE2_SPTR>(text);
}

// A negative length means PCRE2 does not know the code or the text did not fit the buffer; the
// bare number is then given instead.
std::wstring ErrorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return L"PCRE2 error " + std::to_wstring(code);
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer), static_cast<size_t>(length));
}

// Success is told by the returned pointer alone, because PCRE2 writes to error even when
// compilation succeeds. The pattern is passed with its length, so a null character inside it does
// not end it.
CodePtr CompileCode(const std::wstring& pattern, uint32_t options, int* error, PCRE2_SIZE* offset) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) {
        *error = PCRE2_ERROR_NOMEMORY;
        *offset = 0;
        return nullptr;
    }
    // Without this, the default chosen when PCRE2 was built would decide which line breaks "^" and
    // "$" recognise.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    CodePtr code(pcre2_compile(Units(pattern.data()), pattern.size(), options, error, offset, context));
    pcre2_compile_context_free(context);
    return code;
}

// Never returns null: a pattern that does not compile gives an object whose tolerant code is null.
// Acquire caches that like any other result, so a bad pattern used repeatedly is not compiled
// again each time.
PatternPtr Compile(const std::wstring& pattern) {
    auto compiled = std::make_shared<CompiledPattern>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->tolerant = CompileCode(pattern, kCompileOptions, &error, &offset);
    if (!compiled->tolerant) {
        compiled->error = ErrorMessage(error) + L" at character " + std::to_wstring(offset);
        compiled->errorCode = error;
        compiled->errorOffset = offset;
        return compiled;
    }
    pcre2_pattern_info(compiled->tolerant.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
    // A non-zero result here is not an error. The pattern simply stays with the interpreter, and
    // the strict twin is built below.
    if (g_jitEnabled.load(std::memory_order_relaxed))
        compiled->jit = pcre2_jit_compile(compiled->tolerant.get(), PCRE2_JIT_COMPLETE) == 0;
    if (!compiled->jit)
        compiled->strict = CompileCode(pattern, kCompileOptions & ~PCRE2_MATCH_INVALID_UTF, &error, &offset);
    return compiled;
}

// The most recently used compiled patterns, at most PATTERN_CACHE_SIZE of them.
class PatternCache {
public:
    // Looks up under the lock, compiles without it, then locks again to insert. Because other
    // threads may run in between, the second lookup is needed to keep one list node per key.
    PatternPtr Acquire(const std::wstring& pattern) {
        {
            ScopedLock lock(m_lock);
            auto found = m_index.find(pattern);
            if (found != m_index.end()) {
                // splice relinks the node without moving it, so the iterator and the key view in
                // m_index both stay valid.
                m_order.splice(m_order.begin(), m_order, found->second);
                return found->second->second;
            }
        }
        PatternPtr compiled = Compile(pattern);  // outside the lock: compiling may take a while
        if (pattern.size() > kMaxCachedPatternLength)
            return compiled;
        ScopedLock lock(m_lock);
        if (m_index.find(pattern) != m_index.end())
            return compiled;  // another thread got there first; both copies are equal
        m_order.emplace_front(pattern, compiled);
        // The key must view the string inside the new node, not the parameter, which may be gone
        // once the caller returns.
        m_index.emplace(m_order.front().first, m_order.begin());
        while (m_order.size() > static_cast<size_t>(COXRegExpression::PATTERN_CACHE_SIZE)) {
            // The index entry goes first, since its key views the text that pop_back destroys.
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        return compiled;
    }

    void Clear() {
        ScopedLock lock(m_lock);
        m_index.clear();
        m_order.clear();
    }

private:
    using Entry = std::pair<std::wstring, PatternPtr>;
    BasicLock<std::mutex> m_lock;
    std::list<Entry> m_order GUARDED_BY(m_lock);  // most recent first
    // Keys view the texts held by m_order's nodes.
    std::unordered_map<std::wstring_view, std::list<Entry>::iterator> m_index GUARDED_BY(m_lock);
};

// Built on first use; the language guarantees that threads arriving together construct it only
// once.
PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

// The match context and JIT stack of one thread, set to the current limits for each search.
class ThreadMatchResources {
public:
    ThreadMatchResources() = default;
    // The destructor frees raw pointers, so a copy would free them twice.
    ThreadMatchResources(const ThreadMatchResources&) = delete;
    ThreadMatchResources& operator=(const ThreadMatchResources&) = delete;
    ~ThreadMatchResources() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
    }

    // Null when memory ran out.
    pcre2_match_context* Prepare(bool jit) {
        if (!m_context && !(m_context = pcre2_match_context_create(nullptr)))
            return nullptr;
        // Loaded once, so the heap limit and the JIT stack size below come from the same value
        // even if a setter runs meanwhile.
        uint32_t heapKiB = g_heapLimitKiB.load(std::memory_order_relaxed);
        pcre2_set_match_limit(m_context, g_matchLimit.load(std::memory_order_relaxed));
        pcre2_set_depth_limit(m_context, g_depthLimit.load(std::memory_order_relaxed));
        pcre2_set_heap_limit(m_context, heapKiB);
        if (jit) {
            size_t stackBytes = static_cast<size_t>(heapKiB) * 1024;
            // The stack is kept between searches and rebuilt only after the heap limit changes or
            // an earlier creation failed. With 65536 KiB it starts at 32 KiB and may grow to 64
            // MiB; with 1 KiB both start and maximum are 1024 bytes, as the start must not exceed
            // the maximum.
            if (!m_stack || m_stackBytes != stackBytes) {
                pcre2_jit_stack_free(m_stack);
                m_stack =
                    pcre2_jit_stack_create(std::min(kJitStackStartBytes, stackBytes), stackBytes, nullptr);
                m_stackBytes = stackBytes;
            }
            // Without a stack of its own JIT code runs on a small one on the machine stack.
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
        }
        return m_context;
    }

private:
    pcre2_match_context* m_context = nullptr;
    pcre2_jit_stack* m_stack = nullptr;
    size_t m_stackBytes = 0;
};

// Searches on one thread share this object, so a second Prepare would also change the limits of a
// Search still open there. Each operation below opens at most one. A Search must stay on the
// thread that built it.
thread_local ThreadMatchResources t_matchResources;

// Guards the use of PCRE2_NO_UTF_CHECK, whose behaviour is undefined on invalid text. The cast to
// unsigned makes negative wchar_t values fail the upper bound. 0xD7FF passes, while 0xD800 to
// 0xDFFF are surrogates and do not.
bool IsValidUtf32(std::wstring_view text) {
    for (wchar_t c : text) {
        auto unit = static_cast<uint32_t>(c);
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            return false;
    }
    return true;
}

// A pattern of 1000 characters is logged whole; one of 1001 becomes its first 1000 and "...".
std::wstring CutForLog(const CString& pattern) {
    if (pattern.GetLength() <= kMaxLoggedPatternLength)
        return pattern.str();
    return pattern.str().substr(0, kMaxLoggedPatternLength) + L"...";
}

// Successive searches of one pattern over one text, by one operation. Failures are logged
// once, in the operation's name; afterwards Find answers false.
class Search {
public:
    // Keeps references to text and pattern, so both must outlive the Search and the text must not
    // change while it is in use. When setup fails, m_failed keeps Find from touching the missing
    // pieces.
    Search(const CString& text, const CString& pattern, const wchar_t* operation)
        : m_text(text.str()), m_pattern(pattern), m_operation(operation) {
        m_compiled = Cache().Acquire(pattern.str());
        if (!m_compiled->tolerant) {
            g_AppLogger.LogError(L"COXRegExpression::%s: the pattern \"%s\" does not compile: %s",
                                 m_operation, CutForLog(m_pattern), m_compiled->error);
            m_failed = true;
            return;
        }
        m_code = m_compiled->tolerant.get();
        // The validity check is paid once here instead of on every Find. Text that fails it stays
        // with the tolerant code, which accepts invalid units.
        if (!m_compiled->jit && m_compiled->strict && IsValidUtf32(m_text)) {
            m_code = m_compiled->strict.get();
            m_extraOptions = PCRE2_NO_UTF_CHECK;
        }
        // One offset pair per group plus one for the whole match, so PCRE2 never runs out of pairs
        // and a successful match returns a positive count.
        m_data = pcre2_match_data_create(m_compiled->groups + 1, nullptr);
        m_context = t_matchResources.Prepare(m_compiled->jit);
        if (!m_data || !m_context)
            Fail(PCRE2_ERROR_NOMEMORY);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    // Only the match data belongs to the Search; the context stays with the thread for later
    // searches.
    ~Search() { pcre2_match_data_free(m_data); }

    bool Ready() const { return !m_failed; }
    bool Failed() const { return m_failed; }
    uint32_t Groups() const { return m_compiled->groups; }

    // Searches from character from on; true when a match was found. A from beyond the end of
    // the text finds nothing.
    bool Find(size_t from, uint32_t options = 0) {
        // A start equal to the length is allowed, because an empty match can still lie at the very
        // end.
        if (m_failed || from > m_text.size())
            return false;
        // The whole text is passed with an offset, not a cut-off tail, so lookbehinds and "^"
        // still see the characters before the start position.
        int rc = pcre2_match(m_code, Units(m_text.data()), m_text.size(), from, options | m_extraOptions,
                             m_data, m_context);
        // No match is an ordinary outcome and leaves m_failed unset; other negative codes, such as
        // an exceeded limit, go to Fail. Callers that loop use Failed() to tell the two endings
        // apart.
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc < 0)
            return Fail(rc);
        // Points into m_data, so the next Find overwrites these offsets.
        m_ovector = pcre2_get_ovector_pointer(m_data);
        return true;
    }

    // Of the last match found: whether group g took part, its start and its text.
    bool Took(uint32_t g) const { return g <= Groups() && m_ovector[2 * g] != PCRE2_UNSET; }
    size_t Start(uint32_t g) const { return Took(g) ? m_ovector[2 * g] : 0; }
    // Where the library permits \K in a lookahead, a match can start after its end. With start 5
    // and end 3 this gives 5, so Text yields empty text instead of a wrapped-around length.
    size_t End(uint32_t g) const { return Took(g) ? std::max(m_ovector[2 * g + 1], m_ovector[2 * g]) : 0; }
    std::wstring_view Text(uint32_t g) const {
        return Took(g) ? std::wstring_view(m_text).substr(Start(g), End(g) - Start(g)) : std::wstring_view();
    }
    // Where the walk goes on after the last match: its end, or after an empty match one
    // character further (a CR LF pair is one line break and is stepped over whole).
    size_t NextStart() const {
        // Stepping past an empty match keeps the walk from finding it forever. With "a*" over
        // "baa" the matches are empty at 0, "aa" at 1 to 3 and empty at 3; the next start, 4, is
        // beyond the text and ends the walk.
        size_t end = End(0);
        if (end > Start(0))
            return end;
        if (end + 1 < m_text.size() && m_text[end] == L'\r' && m_text[end + 1] == L'\n')
            return end + 2;
        return end + 1;
    }

private:
    // Always returns false so that Find can return its result directly. Setting m_failed stops
    // later Finds before they match, which keeps the log to one line.
    bool Fail(int rc) {
        g_AppLogger.LogError(L"COXRegExpression::%s: the pattern \"%s\" stopped without a result: %s",
                             m_operation, CutForLog(m_pattern), ErrorMessage(rc));
        m_failed = true;
        return false;
    }

    const std::wstring& m_text;
    const CString& m_pattern;
    const wchar_t* m_operation;
    PatternPtr m_compiled;
    const pcre2_code* m_code = nullptr;
    uint32_t m_extraOptions = 0;
    pcre2_match_data* m_data = nullptr;
    pcre2_match_context* m_context = nullptr;  // this thread's, set to the limits when the search began
    const PCRE2_SIZE* m_ovector = nullptr;
    bool m_failed = false;
};

// A replacement text cut into literal pieces and group references.
struct ReplacementPiece {
    std::wstring literal;
    uint32_t group = 0;
    bool isGroup = false;
};

// Neighbouring literal characters gather in one piece, which is flushed when a group reference
// follows: "a$1b" becomes "a", group 1, "b". Group numbers the pattern lacks are kept, and
// Search::Text later gives empty text for them.
std::vector<ReplacementPiece> ParseReplacement(std::wstring_view text, uint32_t groups) {
    std::vector<ReplacementPiece> pieces;
    std::wstring literal;
    auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    auto addGroup = [&](uint32_t group) {
        if (!literal.empty())
            pieces.push_back({std::move(literal), 0, false});
        // A moved-from string has an unspecified value, so it is cleared before reuse.
        literal.clear();
        pieces.push_back({std::wstring(), group, true});
    };
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // A "$" at the very end has nothing after it to read and stays literal.
        if (c != L'$' || i + 1 == text.size()) {
            literal.push_back(c);
            continue;
        }
        wchar_t next = text[i + 1];
        if (next == L'$') {
            literal.push_back(L'$');
            ++i;
        } else if (isDigit(next)) {
            // As many digits as still name a group; at least one.
            uint32_t group = static_cast<uint32_t>(next - L'0');
            size_t at = i + 2;
            // With three groups "$05" is group 0 followed by "5", since 5 names no group, while
            // "$02" is group 2. The bound also keeps the number from overflowing.
            while (at < text.size() && isDigit(text[at]) &&
                   group * 10 + static_cast<uint32_t>(text[at] - L'0') <= groups) {
                group = group * 10 + static_cast<uint32_t>(text[at] - L'0');
                ++at;
            }
            addGroup(group);
            // The loop's own increment then lands on the first character not consumed.
            i = at - 1;
        } else if (next == L'{') {
            size_t at = i + 2;
            uint64_t group = 0;
            while (at < text.size() && isDigit(text[at])) {
                // Capping the number keeps a long run of digits from wrapping round to a real
                // group.
                group = std::min<uint64_t>(group * 10 + static_cast<uint64_t>(text[at] - L'0'), UINT32_MAX);
                ++at;
            }
            // At least one digit and the closing brace are required. Otherwise only the "$" is
            // taken as literal and the rest is read as ordinary text, so "${x}" comes out
            // unchanged.
            if (at > i + 2 && at < text.size() && text[at] == L'}') {
                addGroup(static_cast<uint32_t>(group));
                i = at;
            } else {
                literal.push_back(L'$');
            }
        } else {
            literal.push_back(L'$');
        }
    }
    if (!literal.empty())
        pieces.push_back({std::move(literal), 0, false});
    return pieces;
}

// Appends text to values with one copy of the characters.
void AppendText(CStringArray& values, std::wstring_view text) {
    INT_PTR at = values.GetSize();
    values.SetSize(at + 1);
    values[at].str().assign(text);
}

// Empties the results of an extraction.
void ClearMatches(CStringArray& values, CUIntArray* positions) {
    values.RemoveAll();
    if (positions)
        positions->RemoveAll();
}

// Appends group g of the current match and, when positions are wanted, where it starts.
void AddMatch(const Search& search, uint32_t g, CStringArray& values, CUIntArray* positions) {
    AppendText(values, search.Text(g));
    if (positions)
        positions->Add(static_cast<UINT>(search.Start(g)));
}

}  // namespace

int COXRegExpression::IsMatched(const CString& text, const CString& pattern, int* start, int* end) {
    if (text.IsEmpty() || pattern.IsEmpty())
        return 0;
    Search search(text, pattern, L"IsMatched");
    // Anchoring both ends inside the match lets PCRE2 try other alternatives until one spans the
    // text: "a|ab" matches all of "ab", although a plain search would stop at "a".
    if (!search.Find(0, PCRE2_ANCHORED | PCRE2_ENDANCHORED))
        return 0;
    if (start)
        *start = 0;
    if (end)
        *end = text.GetLength();
    return 1;
}

CString COXRegExpression::FindString(const CString& text, const CString& pattern, int* position, int start) {
    if (text.IsEmpty() || pattern.IsEmpty())
        return CString();
    if (start < 0)
        start = 0;
    if (start > text.GetLength())
        return CString();
    Search search(text, pattern, L"FindString");
    if (!search.Find(static_cast<size_t>(start)))
        return CString();
    if (position)
        *position = static_cast<int>(search.Start(0));
    return CString(search.Text(0));
}

int COXRegExpression::ExtractMatchValue(const CString& text, const CString& pattern, CStringArray& values,
                                        CUIntArray* positions) {
    // Done before the checks so that every early return leaves the lists empty, not holding
    // results of an earlier call.
    ClearMatches(values, positions);
    if (text.IsEmpty() || pattern.IsEmpty())
        return 0;
    Search search(text, pattern, L"ExtractMatchValue");
    if (!search.Ready() || search.Groups() == 0)
        return 0;
    int found = 0;
    // Every match adds one entry per group, so the lists stay aligned. "(\w)=(\d)?" over "a=1;b="
    // gives "a", "1", "b", "" with positions 0, 2, 4, 0.
    for (size_t from = 0; search.Find(from); from = search.NextStart()) {
        for (uint32_t g = 1; g <= search.Groups(); ++g) {
            AddMatch(search, g, values, positions);
        }
        found = 1;
    }
    // The loop also ends when a later search fails; the matches gathered so far are then dropped,
    // so a partial list is never returned.
    if (search.Failed()) {
        ClearMatches(values, positions);
        return 0;
    }
    return found;
}

int COXRegExpression::ExtractMatchExpress(const CString& text, const CString& pattern, CStringArray& values,
                                          CUIntArray* positions) {
    ClearMatches(values, positions);
    if (text.IsEmpty() || pattern.IsEmpty())
        return 0;
    Search search(text, pattern, L"ExtractMatchExpress");
    int found = 0;
    // No Ready() check is needed: after a failed setup Find answers false at once and the Failed()
    // branch returns 0.
    for (size_t from = 0; search.Find(from); from = search.NextStart()) {
        AddMatch(search, 0, values, positions);
        found = 1;
    }
    if (search.Failed()) {
        ClearMatches(values, positions);
        return 0;
    }
    return found;
}

CString COXRegExpression::GetFirstMatchValue(const CString& text, const CString& pattern) {
    if (text.IsEmpty() || pattern.IsEmpty())
        return CString();
    Search search(text, pattern, L"GetFirstMatchValue");
    if (!search.Ready() || search.Groups() == 0)
        return CString();
    // Stops at the first non-empty group, so later matches are not searched for. Matches whose
    // groups are all empty are passed over.
    for (size_t from = 0; search.Find(from); from = search.NextStart()) {
        for (uint32_t g = 1; g <= search.Groups(); ++g) {
            std::wstring_view value = search.Text(g);
            if (!value.empty())
                return CString(value);
        }
    }
    return CString();
}

void COXRegExpression::ReplaceString(CString& text, const CString& pattern, const CString& replacement) {
    if (text.IsEmpty() || pattern.IsEmpty())
        return;
    Search search(text, pattern, L"ReplaceString");
    if (!search.Ready())
        return;
    // Parsed once for all matches, after the Search exists, because reading "$12" depends on the
    // pattern's group count.
    const std::vector<ReplacementPiece> pieces = ParseReplacement(replacement.view(), search.Groups());
    // Both this view and the Search refer to text itself, so the new text is built in result and
    // assigned only after the last search.
    std::wstring_view source = text.view();
    std::wstring result;
    result.reserve(source.size());
    size_t copied = 0;
    bool matched = false;
    for (size_t from = 0; search.Find(from); from = search.NextStart()) {
        // Copies the gap since the previous match, then the replacement. For "\d" replaced by
        // "<$0>" in "a1b2", the first round adds "a" and "<1>" and sets copied to 2; the second
        // adds "b" and "<2>", giving "a<1>b<2>".
        result.append(source.substr(copied, search.Start(0) - copied));
        for (const ReplacementPiece& piece : pieces) {
            if (piece.isGroup)
                result.append(search.Text(piece.group));
            else
                result.append(piece.literal);
        }
        copied = search.End(0);
        matched = true;
    }
    if (!matched || search.Failed())
        return;
    result.append(source.substr(copied));
    text = CString(std::move(result));
}

// The lazy group ends at the first ";" and may span lines. Spaces after "=" are skipped, but those
// before ";" stay in the value. An empty value does not count: for "a = ; a = 3;" the result is
// "3".
CString COXRegExpression::ReadInitString(const CString& text, const CString& name) {
    CString pattern;
    pattern.Format(L"%s[\\s]*=[\\s]*(.*?);", name);
    return GetFirstMatchValue(text, pattern);
}

// Goes through the same cache as the searches, so checking a rule of cacheable length first spares
// its next search the compilation.
CString COXRegExpression::PatternError(const CString& pattern) {
    const PatternPtr compiled = Cache().Acquire(pattern.str());
    return compiled->tolerant ? CString() : CString(compiled->error);
}

int COXRegExpression::PatternErrorCode(const CString& pattern, int* offset) {
    const PatternPtr compiled = Cache().Acquire(pattern.str());
    if (compiled->tolerant)
        return 0;
    if (offset)
        *offset = static_cast<int>(compiled->errorOffset);
    // The fallback of -1 ensures that a pattern that did not compile never reports 0, which means
    // success.
    return compiled->errorCode ? compiled->errorCode : -1;
}

CString COXRegExpression::PatternErrorMessage(int code) {
    return CString(ErrorMessage(code));
}

// Takes effect when the next Search prepares its context. Limits are not part of compiled
// patterns, so the cache can stay.
void COXRegExpression::SetMatchLimit(uint32_t limit) {
    g_matchLimit = limit ? limit : 1;
}
void COXRegExpression::SetDepthLimit(uint32_t limit) {
    g_depthLimit = limit ? limit : 1;
}
// Each thread also replaces its JIT stack to fit the new size, at its next JIT search.
void COXRegExpression::SetHeapLimit(uint32_t kibibytes) {
    g_heapLimitKiB = kibibytes ? kibibytes : 1;
}
uint32_t COXRegExpression::GetMatchLimit() {
    return g_matchLimit;
}
uint32_t COXRegExpression::GetDepthLimit() {
    return g_depthLimit;
}
uint32_t COXRegExpression::GetHeapLimit() {
    return g_heapLimitKiB;
}

void COXRegExpression::SetJitEnabled(bool enabled) {
    // The switch is set before the cache is emptied; in the other order, a pattern compiled in
    // between would be cached in the old mode.
    g_jitEnabled = enabled;
    Cache().Clear();
}

void COXRegExpression::ClearPatternCache() {
    Cache().Clear();
}
