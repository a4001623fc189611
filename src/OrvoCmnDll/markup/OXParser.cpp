// COXParser of OXParser.h: tokens, tags, attributes, text, comments, declarations and the tree.
#include "OrvoCmnDll/markup/OXParser.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXKnownNames.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXParserEntity.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace {

// Turns a markup text into a tree of nodes under m_root. Parse resets the parser and runs
// ParseElements, which checks the element limit and then loops: GetToken passes the mark at the
// position and names its kind, and the method for that kind reads on from there. What is read
// becomes a node that AddObjectToElement attaches to the tree. The readers share the position
// m_pPos and the open element m_pCurrent, which a new element moves down and an end tag moves up.
// Small hook methods give neutral answers here, and ReplaceAttributeValues uses a separate parser
// to find values in a text.
enum TokenKind {
    kStartTag = 0,
    kEndTag = 1,
    kProcInstr = 2,
    kTagClose = 4,
    kEmptyTagClose = 5,
    kCommentOpen = 6,
    kDeclOpen = 7,
    kCommentClose = 8,
    kEquals = 9,
    kDoubleQuote = 10,
    kSingleQuote = 11,
    kOther = 12,
};

// Letters and digits (as COXReader tells them), "-", ":" and "_"; ASCII from a table, since
// this runs for every character of every tag and attribute name.
constexpr std::array<bool, 128> kAsciiNameChars = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == ':' || c == '_';
    return table;
}();

// The cast to unsigned also takes a negative wchar_t past the table instead of to an index before
// it. U+0000 is no name character, so a scan such as the one in GetNameToken stops at the end of
// the text without a test of its own.
inline bool IsNameChar(wchar_t c) {
    if (static_cast<std::uint32_t>(c) < 128)
        return kAsciiNameChars[static_cast<std::uint32_t>(c)];
    return COXReader::IsLetterOrDigit(c);
}

// Up to 1 + the limit: enough to tell that a value left the range.
long long AddDigit(long long value, int base, int digit) {
    // Once over the range the number stays at INT_MAX + 1: 2147483648 with a further digit 5 gives
    // 21474836485, which is cut back to 2147483648. So a digit run of whatever length cannot
    // overflow the long long.
    long long next = value * base + digit;
    return next > INT_MAX ? static_cast<long long>(INT_MAX) + 1 : next;
}

// Whether the text at the position starts with the lead; reads no further than the lead (a view
// of the rest would measure the whole text).
bool LeadsWith(const wchar_t* at, std::wstring_view lead) {
    if (!at)
        return false;
    // A text shorter than the lead differs at its closing U+0000, and the loop ends there before
    // it reads past it.
    for (size_t i = 0; i < lead.size(); ++i)
        if (at[i] != lead[i])
            return false;
    return true;
}

}  // namespace

COXParser::COXParser() = default;

COXParser::~COXParser() = default;

// ---- State and lifecycle

void COXParser::Clear() {
    // Nodes may view characters that stand in m_texts or in the kept page, so the tree is emptied
    // before either of them; the other way round nodes would for a moment view freed text.
    m_token.Clear();
    m_root.Clear();
    m_texts.Clear();
    // Parse itself begins with Clear, so a page handed over for the coming parse has to outlast
    // this call; m_bKeepingPage says so.
    if (!m_bKeepingPage)
        m_keptPage.Empty();
    m_pCurrent = nullptr;
    COXReader::Clear();
}

// Makes the root the open element, at level 0 and without a parent. It has to follow Clear, which
// leaves m_pCurrent null: without an open element the methods that add text, comments and
// declarations return 0 and the content is lost.
int COXParser::Initialize() {
    m_nLine = 1;
    m_nColumn = 1;
    m_pCurrent = &m_root;
    m_root.SetName(L"[Root]");
    m_root.m_pParent = nullptr;
    m_root.SetLevel(0);
    return 1;
}

int COXParser::Cleanup() {
    return 1;
}

// The text is read where it stands, so it must stay unchanged during the call. A null text returns
// 0 and leaves the former tree as it was. Otherwise 0 means that the limit on elements or
// attributes was passed; faulty markup still returns 1 with the nodes that could be made of it.
int COXParser::Parse(const wchar_t* text) {
    m_bOverElementLimit = false;
    if (!text)
        return 0;
    Clear();
    m_pBuffer = m_pPos = text;
    Initialize();
    const int parsed = ParseElements();
    Cleanup();
    if (!parsed) {
        // What was made before the limit was passed goes at once.
        Clear();
        // Clear has set m_pCurrent to null; this leaves an empty tree with its root open, as after
        // a parse of an empty text.
        Initialize();
        return 0;
    }
    return 1;
}

// ---- The element limit

namespace {

// Atomic, so that one thread may set the default while others read it.
std::atomic<int> g_defaultMaxElements{COXParser::kDefaultMaxElements};

}  // namespace

void COXParser::SetDefaultMaxElements(int count) {
    g_defaultMaxElements.store(count);
}

int COXParser::GetDefaultMaxElements() {
    return g_defaultMaxElements.load();
}

// Counts by looking at one character after each "<", without parsing. In "<a>1 < 2</a><!--x-->" it
// finds two openings, "<a" and "<!"; the "<" before a space and the "</" do not count. An opening
// written inside a comment or a quoted value does count, so the result can be higher than the
// number of nodes made.
size_t COXParser::CountMarkupOpenings(const wchar_t* text) {
    size_t count = 0;
    for (const wchar_t* p = text ? std::wcschr(text, L'<') : nullptr; p; p = std::wcschr(p + 1, L'<')) {
        const wchar_t next = p[1];
        if (IsNameChar(next) || next == L'!' || next == L'?' || next == L'%')
            ++count;
    }
    return count;
}

// A limit of 0 or less means no limit, and a null text is not over it.
int COXParser::IsTextOverElementLimit(const wchar_t* text, int limit) {
    if (limit <= 0 || !text)
        return 0;
    // An opening takes two characters at least: a shorter text cannot pass the limit.
    const size_t most = 2 * static_cast<size_t>(limit);
    // The length is measured no further than needed: with a limit of 3, a text of up to 6
    // characters returns here without a count, and a longer one is known to be longer after 7.
    if (::wcsnlen(text, most + 1) <= most)
        return 0;
    return CountMarkupOpenings(text) > static_cast<size_t>(limit) ? 1 : 0;
}

// The same answer for a text whose length is known, which lets the count end early in both
// directions. The length must not go beyond the closing U+0000, since the search for "<" ends
// there.
int COXParser::IsTextOverElementLimit(const wchar_t* text, int limit, size_t length) {
    if (limit <= 0 || !text || length <= 2 * static_cast<size_t>(limit))
        return 0;
    // Openings do not share characters: the count stops once the rest cannot pass the limit.
    const size_t most = static_cast<size_t>(limit);
    const wchar_t* end = text + length;
    size_t count = 0;
    for (const wchar_t* p = std::wcschr(text, L'<'); p; p = std::wcschr(p + 1, L'<')) {
        // With a limit of 2, "<a><b>" has 6 characters: at the first "<" 0 + 6/2 = 3 may still
        // pass the limit, at the second 1 + 3/2 = 2 cannot, and 0 is returned. "<a><b><c>" goes on
        // to the third opening and returns 1.
        if (p >= end || count + static_cast<size_t>(end - p) / 2 <= most)
            return 0;
        const wchar_t next = p[1];
        if ((IsNameChar(next) || next == L'!' || next == L'?' || next == L'%') && ++count > most)
            return 1;
    }
    return 0;
}

// The check before the parse counts openings and does not see attributes, so these are counted
// while they are read, against the same number. With a limit of 3 the fourth attribute returns
// false. The flag set here ends the loop of ParseElements, and Parse then throws the tree away;
// the error is reported once.
bool COXParser::CountAttribute() {
    if (m_nMaxElements <= 0 || ++m_nAttributes <= m_nMaxElements)
        return true;
    if (!m_bOverElementLimit)
        ReportError(111, L"The text has more than %d attributes; it is not parsed.", m_nMaxElements);
    m_bOverElementLimit = true;
    return false;
}

int COXParser::ParseElements() {
    m_nAttributes = 0;
    m_bOverElementLimit = false;
    m_bBlankSkipped = false;
    // The known length belongs to the text that starts at m_pKnownText, so it is used only when
    // the position stands exactly there; from elsewhere the length is found anew.
    const int over = m_pPos && m_pPos == m_pKnownText
                         ? IsTextOverElementLimit(m_pPos, m_nMaxElements, m_nKnownLength)
                         : IsTextOverElementLimit(m_pPos, m_nMaxElements);
    if (over) {
        m_bOverElementLimit = true;
        ReportError(111, L"The text has more than %d elements; it is not parsed.", m_nMaxElements);
        return 0;
    }
    for (;;) {
        // White space between tokens of the text (not inside a tag) is noted for the writers.
        const wchar_t* space = m_pPos && IsWhiteSpace(*m_pPos) ? m_pPos : nullptr;
        _tagSavePos before{};
        // GetToken passes white space before it reads a token, so the position has to be saved
        // beforehand for ReadKeptSpace to go back to.
        if (space)
            SaveBufferPos(before);
        // GetToken also returns 0 at the end of the text, so white space that no token follows is
        // not noted as a blank.
        if (m_bOverElementLimit || !GetToken(m_token))
            break;
        if (space) {
            m_bBlankSkipped = true;
            if (const wchar_t* kept = KeptSpaceBefore(space))
                ReadKeptSpace(before, kept);
        }
        switch (m_token.GetType()) {
            case kStartTag:
                ParseStartTag();
                break;
            case kEndTag:
                ParseEndTag();
                break;
            case kProcInstr:
                ParseProcessingInstruction();
                break;
            case kCommentOpen:
                ParseComment();
                break;
            case kDeclOpen:
                ParseMarkup();
                break;
            case kEquals:
            case kDoubleQuote:
            case kSingleQuote:
                // GetToken has passed this one character, but outside a tag it is part of the
                // text: one step back lets "=5" be read whole and not as "5". For kOther nothing
                // was passed, so no step back is needed there.
                UngetChar(1);
                ParsePlainText();
                break;
            case kOther:
                ParsePlainText();
                break;
            default:  // a stray ">", "/>" or "-->"
                break;
        }
    }
    return m_bOverElementLimit ? 0 : 1;
}

// Asked with the start of a run of white space. Null, the answer here, lets the run be dropped;
// another answer is the place in the run from which it is kept as text, and ReadKeptSpace then
// takes over.
const wchar_t* COXParser::KeptSpaceBefore(const wchar_t*) {
    return nullptr;
}

// Called after the token behind the white space was read, so the position already stands past that
// token's mark. What happens depends on whether text or markup follows.
void COXParser::ReadKeptSpace(const _tagSavePos& before, const wchar_t* kept) {
    // The space is text now, no blank between texts.
    m_bBlankSkipped = false;
    const int type = m_token.GetType();
    if (type == kOther || type == kEquals || type == kDoubleQuote || type == kSingleQuote) {
        // The text read next starts with the space.
        RestoreBufferPos(before);
        while (m_pPos && m_pPos < kept && *m_pPos)
            GetNextChar(1);
        // The position now stands at the kept space, before the "=" or quote that had been passed.
        // As kOther the token goes to ParsePlainText without the step back that ParseElements
        // makes for those marks.
        m_token.SetType(kOther);
        return;
    }
    // Before a tag or other markup the space is a text of its own.
    const wchar_t* end = kept;
    // The space is added by its pointers alone; the position stays behind the token, whose reader
    // goes on from there.
    while (*end && IsWhiteSpace(*end))
        ++end;
    if (end > kept)
        AddPlainTextAt(kept, end);
}

// ---- Tokens

int COXParser::GetToken(COXToken& token, int) {
    // A token covers just the mark and not what comes after it. After kStartTag the position is at
    // the first character of the name, after kCommentOpen at the first of the comment, and kOther
    // passes nothing, so its reader sees the whole run. The return value 0 ends the loop of
    // ParseElements.
    if (!RemoveWhiteSpace())
        return 0;
    token.SetType(-1);
    // After RemoveWhiteSpace the next character is neither CR nor LF.
    wchar_t c = PeekRaw(0);
    int kind = kOther;
    if (c == m_chTagStart) {
        // A "<" that is the last character of the text opens nothing and ends the reading.
        wchar_t d = PeekRaw(1);
        if (d == 0)
            return 0;
        SkipRaw(1);
        if (d == m_chProcInstr1 || d == m_chProcInstr2) {
            SkipRaw(1);
            kind = kProcInstr;
        } else if (d == m_chEndTagMark) {
            SkipRaw(1);
            kind = kEndTag;
        } else if (d == m_chDeclMark) {
            SkipRaw(1);
            kind = kDeclOpen;
            // Both dashes are needed for a comment: "<!-x>" stays a declaration, with the position
            // at its dash.
            if (PeekRaw(0) == m_chDash && PeekRaw(1) == m_chDash) {
                SkipRaw(2);
                kind = kCommentOpen;
            }
        } else {
            kind = kStartTag;
        }
    } else if (c == m_chTagEnd) {
        SkipRaw(1);
        kind = kTagClose;
    } else if (c == m_chEndTagMark) {
        // A "/" is a mark only directly before ">". Before another character the kind stays kOther
        // and nothing is passed; as the last character of the text it is passed and ends the
        // reading.
        wchar_t d = PeekRaw(1);
        if (d == 0) {
            SkipRaw(1);
            return 0;
        }
        if (d == m_chTagEnd) {
            SkipRaw(2);
            kind = kEmptyTagClose;
        }
    } else if (c == L'=' || c == L'"' || c == L'\'') {
        SkipRaw(1);
        kind = c == L'=' ? kEquals : (c == L'"' ? kDoubleQuote : kSingleQuote);
    } else if (c == m_chDash && PeekRaw(1) == m_chDash && PeekRaw(2) == m_chTagEnd) {
        SkipRaw(3);
        kind = kCommentClose;
    }
    token.SetType(kind);
    return 1;
}

int COXParser::GetNameToken(CString& name) {
    std::wstring_view read;
    const int named = GetNameToken(read);
    name.str().assign(read);
    return named;
}

// The name is a view into the text being read and lasts no longer than that text. On success the
// position is at the character that ended the name, or past whatever illegal characters came after
// it. On failure the name is empty.
int COXParser::GetNameToken(std::wstring_view& name) {
    name = {};
    if (!m_pPos)
        return 0;
    const wchar_t* p = m_pPos;
    while (IsNameChar(*p))
        ++p;
    const std::wstring_view read(m_pPos, static_cast<size_t>(p - m_pPos));
    SkipRaw(static_cast<int>(p - m_pPos));
    wchar_t c = PeekRaw(0);
    if (read.empty()) {
        // One character is passed although no name was found, so a caller that tries again does
        // not stand at the same place.
        GetNextChar(1);
        return 0;
    }
    // A name that runs to the end of the text counts as unfinished.
    if (c == m_chEnd)
        return 0;
    name = read;
    if (c == m_chTagEnd || c == m_chEndTagMark || c == L'=' || IsWhiteSpace(c))
        return 1;
    // Characters that cannot follow a name are passed up to the next name character, ">" or "/";
    // white space does not stop this. For "a$ b>" the name is "a" and the position ends at the
    // "b".
    wchar_t illegal = GetNextChar(1);
    for (;;) {
        c = PeekRaw(0);
        if (c == m_chEnd) {
            ReportError(105, L"OXParser::GetNameToken Illegal character (%c) encountered while parsing name.",
                        illegal);
            name = {};
            return 0;
        }
        if (c == m_chTagEnd || c == m_chEndTagMark || IsNameChar(c))
            return 1;
        GetNextChar(1);
    }
}

// Chooses the cheapest keeping for a name: a known one uses the shared string, one of up to
// kLongest characters is a view into the kept text, and a longer one is copied into the node. A
// viewed name must not be used after m_texts is cleared.
void COXParser::SetNodeName(COXParserObject& node, std::wstring_view name) {
    if (const CString* known = OXKnownNames::Find(name))
        node.SetSharedText(*known);
    else if (name.size() <= COXTextStore::kLongest)
        node.SetTextView(KeepTagText(name));
    else
        node.SetText(CString(name));
}

// Starts just after the opening quote and, on success, ends just after the closing one;
// ParseAttributes counts on that to find where the value ended. A quote inside the value does not
// end it: for say "hi" now" followed by ">" the first quote has hi" behind it, which starts no
// attribute, so the loop goes on and the value is say "hi" now.
int COXParser::GetStringToken(CString& out, wchar_t quote) {
    out.Empty();
    for (;;) {
        // The end of the tag whose attributes are read counts as the end of the text, so a
        // value never runs on into the tags after it.
        wchar_t stop = m_chEnd;
        // Only the quote and ">" stop the read; the other characters are passed by one bit test.
        const std::uint64_t marks = std::uint64_t{1} << static_cast<unsigned>(quote) |
                                    std::uint64_t{1} << static_cast<unsigned>(m_chTagEnd);
        const bool marked = static_cast<unsigned>(quote) < 64 && static_cast<unsigned>(m_chTagEnd) < 64;
        auto isStop = [quote, this](wchar_t c) { return c == quote || c == m_chTagEnd; };
        if (TakeQuotedRun(out, quote))
            stop = quote;
        while (stop != quote && (!m_pAttributesEnd || m_pPos < m_pAttributesEnd)) {
            stop = marked ? ReadUntilMarked(out, marks, isStop) : ReadUntil(out, isStop);
            if (stop != m_chTagEnd || m_pPos == m_pAttributesEnd)
                break;
            // A ">" before the end of the tag is part of the value, as in "1>2". Only the one at
            // m_pAttributesEnd ends the reading, and then the value is unfinished.
            out += stop;
            SkipRaw(1);
        }
        if (stop != quote) {
            ReportError(102, L"COXParser::GetStringToken Unexpected end of buffer while parsing string.");
            out.Empty();
            return 0;
        }
        SkipRaw(1);
        // The quote ends the value when the end, white space, ">" or "/" follows it, or a run
        // of the form name= (the next attribute); otherwise it belongs to the value.
        wchar_t next = PeekRaw(0);
        if (next == m_chEnd || next == m_chTagEnd || next == m_chEndTagMark || IsWhiteSpace(next))
            return 1;
        _tagSavePos afterQuote;
        SaveBufferPos(afterQuote);
        CString run;
        ReadUntil(run,
                  [this](wchar_t c) { return c == m_chTagEnd || c == m_chEndTagMark || IsWhiteSpace(c); });
        if (StartsAttribute(run.view())) {
            // In x="1"y="2" the run after the second quote is y="2", the next attribute. It was
            // read just to look at it, so the position goes back to where it starts.
            RestoreBufferPos(afterQuote);
            return 1;
        }
        out += quote;
        out += run;
    }
}

// Quick way for the common value: finds the quote in one search and appends all before it. It
// appends and does not replace, since GetStringToken comes here again after a quote that belonged
// to the value. The position is left on the quote. False changes nothing, and the character by
// character read follows.
bool COXParser::TakeQuotedRun(CString& out, wchar_t quote) {
    if (!m_pAttributesEnd || !m_pPos || m_pPos >= m_pAttributesEnd)
        return false;
    // The tag was scanned up to its end already, so no U+0000 lies before it.
    const wchar_t* end = std::wmemchr(m_pPos, quote, static_cast<size_t>(m_pAttributesEnd - m_pPos));
    if (!end)
        return false;
    const size_t length = static_cast<size_t>(end - m_pPos);
    // A run with a line break is left to the slower read.
    if (std::wmemchr(m_pPos, m_chLF, length) || std::wmemchr(m_pPos, m_chCR, length))
        return false;
    out.str().append(m_pPos, length);
    SkipRaw(static_cast<int>(length));
    return true;
}

// Takes a whole value as a view, without a copy, and passes its closing quote as well. False
// leaves the position where it was, so the same value can still be read by GetStringToken. Values
// longer than kLongest or with a line break are refused; the search for breaks is spared when
// m_bAttributesBreak says that the tag stands on one line.
bool COXParser::TakeQuotedValue(wchar_t quote, std::wstring_view& value) {
    if (!m_pAttributesEnd || !m_pPos || m_pPos >= m_pAttributesEnd)
        return false;
    const wchar_t* end = std::wmemchr(m_pPos, quote, static_cast<size_t>(m_pAttributesEnd - m_pPos));
    if (!end)
        return false;
    const size_t length = static_cast<size_t>(end - m_pPos);
    if (length > COXTextStore::kLongest || (m_bAttributesBreak && (std::wmemchr(m_pPos, m_chLF, length) ||
                                                                   std::wmemchr(m_pPos, m_chCR, length))))
        return false;
    // The quote lies before the tag's ">", so the character after it is in the text.
    const wchar_t next = end[1];
    // A quote followed by something else, as in "a"b", may belong to the value. Telling that takes
    // the look ahead of GetStringToken, so the value is refused here.
    if (next != m_chEnd && next != m_chTagEnd && next != m_chEndTagMark && !IsWhiteSpace(next))
        return false;
    value = std::wstring_view(m_pPos, length);
    SkipRaw(static_cast<int>(length) + 1);
    return true;
}

// True for a run of letters before "=", as y="2". Both "=x" and "data-x=1" give false, the second
// since "-" is no letter, and a quote before such a run is then taken as part of the value.
bool COXParser::StartsAttribute(std::wstring_view run) {
    size_t equals = run.find(L'=');
    if (equals == std::wstring_view::npos || equals == 0)
        return false;
    for (size_t i = 0; i < equals; ++i) {
        if (!IsLetter(run[i]))
            return false;
    }
    return true;
}

namespace {

// Whether name, in any case, is lower (lower-case).
bool EqualsLower(std::wstring_view name, std::wstring_view lower) {
    if (name.size() != lower.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] != lower[i] && static_cast<wchar_t>(std::towlower(name[i])) != lower[i])
            return false;
    return true;
}

}  // namespace

void COXParser::TellAttributeSpan(const COXParserElement& element, const COXParserObject& attribute,
                                  const wchar_t* from, const wchar_t* to, wchar_t quote,
                                  std::wstring_view read) {
    // Places are told as offsets from m_pBuffer, so a value that does not lie behind it cannot be
    // told.
    if (!m_pBuffer || from < m_pBuffer || to < from)
        return;
    const std::wstring_view tag = element.GetName().view();
    const std::wstring_view name = attribute.GetText().view();
    for (size_t i = 0; i < m_attributesAsked.size(); ++i) {
        const AttributeAsked& asked = m_attributesAsked[i];
        // The first request that fits takes the value, so a value is recorded once even if several
        // requests name it. A request with an empty name takes each attribute of its tag.
        if (EqualsLower(tag, asked.tag) && (asked.name.empty() || EqualsLower(name, asked.name))) {
            m_pAttributeSpans->push_back({i, static_cast<size_t>(from - m_pBuffer),
                                          static_cast<size_t>(to - m_pBuffer), quote, std::wstring(read)});
            return;
        }
    }
}

// Returns false, with the text untouched, when nothing was asked, the parse failed or no value was
// replaced. The replacer gets the value as the parser read it and may refuse it by returning
// false.
bool COXParser::ReplaceAttributeValues(CString& text, std::span<const AttributeAsked> asked,
                                       const AttributeReplacer& replace) {
    if (asked.empty())
        return false;
    // The HTML parser reads the text and tells where each value asked stands; its tree is not kept.
    std::vector<AttributeSpan> spans;
    COXHtmlParser parser;
    parser.m_pAttributeSpans = &spans;
    parser.m_attributesAsked = asked;
    const int parsed = parser.Parse(text, nullptr, nullptr);
    parser.m_pAttributeSpans = nullptr;
    parser.m_attributesAsked = {};
    if (!parsed)
        return false;
    const std::wstring_view s = text.view();
    std::wstring out;
    size_t copied = 0;
    for (const AttributeSpan& span : spans) {
        // Spans are used from front to back. One that begins inside a part already written, or
        // ends past the text, is left out, since the copying below could not be done with it.
        if (span.start < copied || span.end > s.size())
            continue;
        CString to;
        // A refused value leaves copied where it was, so its original characters go out with the
        // next piece or with the rest.
        if (!replace(asked[span.asked].tag, asked[span.asked].name, span.read, to))
            continue;
        const CString written = COXMarkup::EscapeText(to.GetString(), COXMarkup::AF_ESCAPE_QUOTES);
        // Unquoted, white space or a "/" before ">" would end the value early.
        out.append(s.substr(copied, span.start - copied));
        // A span without a quote gets quotes of its own. In "<a href=x>" the value spans 8 to 9:
        // the first 8 characters are copied, then the new value in quotes, and the ">" follows
        // with the rest from 9.
        if (!span.quote)
            out += L'"';
        out += written;
        if (!span.quote)
            out += L'"';
        copied = span.end;
    }
    // A value stands behind its tag's name, so a replaced one ends past 0; copied is still 0 only
    // when nothing was replaced.
    if (copied == 0)
        return false;
    // s is a view into text, so the rest must be copied out before text is given its new content.
    out.append(s.substr(copied));
    text = CString(std::move(out));
    return true;
}

// Reads a sign and decimal digits and stops at the first other character, which stays unread:
// "50%" gives 50 with the position at "%". Without a digit the value is 0 and the call still
// succeeds. A number that runs to the end of the text is unfinished and fails.
int COXParser::GetNumberToken(int& value) {
    bool negative = false;
    wchar_t c = PeekRaw(0);
    if (c == L'-' || c == L'+') {
        negative = c == L'-';
        SkipRaw(1);
    }
    long long number = 0;
    for (; (c = PeekRaw(0)) >= L'0' && c <= L'9'; SkipRaw(1))
        number = AddDigit(number, 10, c - L'0');
    if (c == m_chEnd) {
        ReportError(102, L"Unexpected end of buffer while parsing integer.");
        return 0;
    }
    if (negative)
        number = -number;
    // Numbers out of range are held at the nearest end. AddDigit stops at 2147483648, which is cut
    // to INT_MAX here, while with a minus sign it is exactly INT_MIN and stays.
    value = static_cast<int>(number > INT_MAX ? INT_MAX : (number < INT_MIN ? INT_MIN : number));
    return 1;
}

// ---- Tags

CString COXParser::TagText(const wchar_t* from, const wchar_t* to, bool opening) const {
    CString text;
    text.str().reserve(static_cast<size_t>(to - from) + 1);
    // from stands behind the "<". A tag that turns into text needs it back; the tag text kept with
    // an element goes without it.
    if (opening)
        text += m_chTagStart;
    AppendFolded(text, from, to, std::wmemchr(from, m_chCR, static_cast<size_t>(to - from)) != nullptr);
    return text;
}

// Finds the end of a start tag without making anything of it. Returns the ">" that ends it, or a
// "<" or U+0000 that comes first, and leaves the position on that character. Marks inside quotes
// do not count: in <a title="1>2"> the second ">" is the end.
wchar_t COXParser::SkipStartTag() {
    const wchar_t lf = m_chLF, cr = m_chCR;
    if (!m_pPos || static_cast<std::uint32_t>(lf) >= 64 || static_cast<std::uint32_t>(cr) >= 64 ||
        static_cast<std::uint32_t>(m_chTagStart) >= 64 || static_cast<std::uint32_t>(m_chTagEnd) >= 64) {
        // The bit test below shifts by the character codes, which works for codes under 64. With
        // other marks the tag is read by this slower test, which remembers the quote it is in.
        wchar_t quote = 0;
        auto stopAt = [&quote, this](wchar_t c) {
            if (quote) {
                if (c == quote)
                    quote = 0;
                return false;
            }
            if (c == L'"' || c == L'\'') {
                quote = c;
                return false;
            }
            return c == m_chTagEnd || c == m_chTagStart;
        };
        CString passed;
        return ReadUntil(passed, stopAt);
    }
    // Only quotes, the tag marks and line breaks matter to the scan; the other characters are
    // passed by one bit test, and a quoted run is passed in one step.
    const std::uint64_t marks = std::uint64_t{1} << L'"' | std::uint64_t{1} << L'\'' |
                                std::uint64_t{1} << m_chTagStart | std::uint64_t{1} << m_chTagEnd |
                                std::uint64_t{1} << lf | std::uint64_t{1} << cr;
    const wchar_t* start = m_pPos;
    const wchar_t* p = start;
    const wchar_t* lineStart = nullptr;
    bool hasCR = false;
    int line = m_nLine;
    wchar_t c;
    // The bits stand for the six characters that matter; a code of 64 or more is sorted out first,
    // since a shift by it would be undefined.
    for (; (c = *p) != 0; ++p) {
        if (static_cast<std::uint32_t>(c) >= 64 || !((marks >> c) & 1))
            continue;
        if (c == L'"' || c == L'\'') {
            // To the closing quote, or the end of the text without one.
            const wchar_t* close = std::wcschr(p + 1, c);
            const wchar_t* to = close ? close : p + 1 + std::wcslen(p + 1);
            const size_t length = static_cast<size_t>(to - (p + 1));
            // Most quoted values have no line break, so the walk that counts them is made just for
            // those that do.
            if (std::wmemchr(p + 1, lf, length) || std::wmemchr(p + 1, cr, length)) {
                for (const wchar_t* b = p + 1; b < to; ++b)
                    CountBreak(*b, b, lf, cr, line, lineStart, hasCR);
            }
            p = to;
            // An open quote runs to the end of the text. The result is then U+0000, and
            // ParseStartTag turns all that was read into text.
            if (!close) {
                c = 0;
                break;
            }
            continue;
        }
        if (c == m_chTagStart || c == m_chTagEnd)
            break;
        CountBreak(c, p, lf, cr, line, lineStart, hasCR);
    }
    // Line and line start were counted in locals during the scan; here they are stored together
    // with the new position.
    EndRead(start, p, line, lineStart);
    return c;
}

// Each character may start a tag name here. For one that is refused, ParseStartTag makes the "<"
// and what follows it text.
bool COXParser::StartsTagName(wchar_t) const {
    return true;
}

int COXParser::ParseStartTag() {
    // A "<" that starts no tag is text up to the next "<" ("1 < 2 > 0": the ">" was lost with
    // the "tag" it seemed to close).
    if (!StartsTagName(PeekRaw(0))) {
        CString text(m_chTagStart);
        ReadUntil(text, [this](wchar_t c) { return c == m_chTagStart; });
        AddPlainTextObject(std::move(text));
        return 0;
    }
    _tagSavePos afterOpen;
    // The tag is read twice: a scan finds its end, then the reading goes back to this position for
    // the name and attributes, which are so bounded by a known end.
    SaveBufferPos(afterOpen);
    // The tag is read in place: the name and attributes come from the text itself.
    const wchar_t stop = SkipStartTag();
    const wchar_t* tagEnd = m_pPos;
    const int tagLine = m_nLine;
    // A "<" or the end of the text came before the ">". What was read becomes text, and the
    // position is on the new "<": in "<b <i>" the text is "<b " and the i tag is read next.
    if (stop != m_chTagEnd) {
        AddPlainTextObject(TagText(afterOpen.pPos, tagEnd));
        return 0;
    }
    SkipRaw(1);
    // "<>" is dropped.
    if (tagEnd == afterOpen.pPos)
        return 0;
    // The scan found at least one character before the ">", so tagEnd[-1] lies inside the tag.
    int empty = tagEnd[-1] == m_chEndTagMark ? 1 : 0;
    _tagSavePos afterClose;
    // Parsing goes on from here whatever the name and attributes turn out to be, so each return
    // below restores this position first.
    SaveBufferPos(afterClose);
    RestoreBufferPos(afterOpen);
    std::wstring_view read;
    if (!GetNameToken(read)) {
        RestoreBufferPos(afterClose);
        AddPlainTextObject(TagText(afterOpen.pPos, tagEnd));
        return 0;
    }
    const CString* known = OXKnownNames::Find(read);
    CString owned;
    if (!known)
        owned = CString(read);
    COXParserElement* parent = m_pCurrent;
    // When the new tag may end the open element without an end tag, the new element goes beside it
    // and not into it. One level is closed this way. The hook of this class says no, so here the
    // open element stays the parent.
    if (m_pCurrent && IsCanMissingEndTag(m_pCurrent->GetName(), known ? *known : owned, 0))
        parent = m_pCurrent->GetParent();
    // A short start tag without a CR is viewed in the text store. A tag on one line holds none: a
    // CR is a line break of its own or the first half of one.
    const std::wstring_view raw(afterOpen.pPos, static_cast<size_t>(tagEnd - afterOpen.pPos));
    const bool viewed = raw.size() <= COXTextStore::kLongest &&
                        (tagLine == afterOpen.nLine || raw.find(m_chCR) == std::wstring_view::npos);
    COXParserElement* element = NewParserElement(parent, std::move(owned),
                                                 viewed ? CString() : TagText(afterOpen.pPos, tagEnd, false));
    if (!element) {
        RestoreBufferPos(afterClose);
        return 0;
    }
    if (viewed) {
        element->SetAttributeView(KeepText(raw));
        // The pair tells where the tag stands in the text and where its kept characters are; the
        // same offset from either one gives the same character, so a name in the tag can be viewed
        // in the kept copy.
        m_pTagRead = afterOpen.pPos;
        m_pTagKept = element->GetAttributeView().data();
    }
    // A known name was not handed to NewParserElement, which got an empty one. It is set before
    // the attributes are read, since their error messages and TellAttributeSpan ask for the
    // element's name.
    if (known)
        element->SetSharedText(*known);
    {
        // Attribute values end at this tag's ">".
        m_pAttributesEnd = tagEnd;
        // The scan of the tag counted its line breaks: a tag on one line has none to look for.
        m_bAttributesBreak = tagLine != afterOpen.nLine;
        // These members hold for this one tag. m_bAttributesBreak goes back to true, the value
        // with which TakeQuotedValue looks for line breaks itself.
        ScopeGuard unbound([this] {
            m_pAttributesEnd = nullptr;
            m_bAttributesBreak = true;
            m_pTagRead = m_pTagKept = nullptr;
        });
        // The result is not needed: after an error the attributes read so far stay with the
        // element and the rest of the tag is passed over.
        ParseAttributes(element);
    }
    RestoreBufferPos(afterClose);
    OnParsedNewStartTag(element);
    // An element that was ignored or could not be attached still belongs to this method.
    if (!AddStartTagObject(element, empty))
        delete element;
    return 1;
}

// Reads up to ">" for the whole text of the tag, then goes back for its name, so "</b x>" gives
// the name "b" and the text "b x". If a "<" or the end of the text comes first, or no name can be
// read, what was read is added as text with its "</" put back. "</>" is dropped.
int COXParser::ParseEndTag() {
    _tagSavePos afterOpen;
    SaveBufferPos(afterOpen);
    CString& text = m_strEndTagText;
    text.Empty();
    wchar_t stop = ReadUntil(text, [this](wchar_t c) { return c == m_chTagEnd || c == m_chTagStart; });
    if (stop != m_chTagEnd) {
        text.Insert(0, L"</");
        AddPlainTextObject(std::move(text));
        return 0;
    }
    SkipRaw(1);
    if (text.IsEmpty())
        return 0;
    _tagSavePos afterClose;
    SaveBufferPos(afterClose);
    RestoreBufferPos(afterOpen);
    std::wstring_view read;
    const int named = GetNameToken(read);
    RestoreBufferPos(afterClose);
    if (!named) {
        text.Insert(0, L"</");
        AddPlainTextObject(std::move(text));
        return 0;
    }
    // A known name goes on as the shared string, which the HTML parser's tag memo knows by its
    // address; another is copied out of the text.
    const CString* known = OXKnownNames::Find(read);
    if (!known)
        m_strEndTagName.str().assign(read);
    AddEndTagObject(known ? known->GetString() : m_strEndTagName.GetString(), text);
    return 1;
}

// Reads name, "=" and value until a token that can start no name, such as ">" or "/>", and returns
// 1 there. The first thing that does not fit, such as a name without "=", returns 0 and ends the
// reading. GetToken passes white space, so a = "1" reads like a="1".
int COXParser::ParseAttributes(COXParserElement* element) {
    for (;;) {
        if (!GetToken(m_token))
            return 0;
        if (m_token.GetType() != kOther)
            return 1;
        // Held here until the element takes it, so that each early return frees it.
        std::unique_ptr<COXAttribute> attribute(new (std::nothrow) COXAttribute());
        if (!attribute) {
            ReportError(103, L"Unable to create new attribute (element %s)", element->GetName());
            return 0;
        }
        std::wstring_view read;
        if (!GetNameToken(read))
            return 0;
        SetNodeName(*attribute, read);
        if (!GetToken(m_token)) {
            ReportError(104, L"Error while parsing attribute (element %s, name %s).", element->GetName(),
                        attribute->GetName());
            return 0;
        }
        if (m_token.GetType() != kEquals) {
            ReportError(106, L"Unexpected token while parsing attribute (element %s, name %s).",
                        element->GetName(), attribute->GetName());
            return 0;
        }
        if (!GetToken(m_token)) {
            ReportError(104, L"Error while parsing attribute (element %s, name %s).", element->GetName(),
                        attribute->GetName());
            return 0;
        }
        int kind = m_token.GetType();
        if (kind == kOther) {
            int number = 0;
            if (!GetNumberToken(number))
                return 0;
            attribute->SetValue(number);
        } else if (kind == kDoubleQuote || kind == kSingleQuote) {
            CString value;
            // The span of the value is taken from the raw text, while value has its line breaks
            // removed, so the two can differ in length. The end is one before the position, which
            // GetStringToken left behind the closing quote.
            const wchar_t* valueStart = m_pPos;
            if (!GetStringToken(value, kind == kDoubleQuote ? L'"' : L'\''))
                return 0;
            const wchar_t* valueEnd = m_pPos - 1;
            COXStringHelper::RemoveCRLF(value.GetBuffer());
            value.ReleaseBuffer();
            if (m_pAttributeSpans)
                TellAttributeSpan(*element, *attribute, valueStart, valueEnd,
                                  kind == kDoubleQuote ? L'"' : L'\'', value.view());
            attribute->SetValue(std::move(value));
        } else {
            ReportError(106, L"Unexpected token while parsing attribute (element %s, name %s).",
                        element->GetName(), attribute->GetName());
            return 0;
        }
        // Counted before it is added, so the attribute that passes the limit does not get into the
        // tree.
        if (!CountAttribute())
            return 0;
        element->AddAttribute(attribute.release());
    }
}

// ---- Text, comments, declarations, processing instructions

int COXParser::ParsePlainText() {
    const wchar_t* from = m_pPos;
    // The text is read in place and copied once, where its node keeps it.
    const wchar_t stop = SkipUntilMarked(std::uint64_t{1} << static_cast<unsigned>(m_chTagStart),
                                         [this](wchar_t c) { return c == m_chTagStart; });
    // Text that no tag follows is reported but still added below.
    if (stop == m_chEnd)
        ReportError(102, L"Unexpected end of buffer while parsing text.");
    if (!from || m_pPos == from)
        return 0;
    AddPlainTextAt(from, m_pPos);
    return 1;
}

int COXParser::AddPlainTextAt(const wchar_t* from, const wchar_t* to) {
    const std::wstring_view raw(from, static_cast<size_t>(to - from));
    // A text of a page handed over is viewed where it stands whatever its length.
    if ((raw.size() <= COXTextStore::kLongest || InKeptPage(raw)) &&
        raw.find(m_chCR) == std::wstring_view::npos)
        return AddPlainTextView(KeepText(raw));
    CString text;
    AppendFolded(text, from, to, raw.find(m_chCR) != std::wstring_view::npos);
    return AddPlainTextObject(std::move(text));
}

// Reads up to the closing mark and passes it; the mark is not part of the body. At the first
// character of the mark the others are compared ahead, and on a mismatch just one character is
// taken: with "-->" the text "a--->" puts the first dash into the body, finds the mark at the
// second and returns "a-".
CString COXParser::ReadBody(const wchar_t* closing, const wchar_t* message, int cutAtEnd) {
    CString body;
    const std::wstring_view mark(closing);
    for (;;) {
        if (ReadUntil(body, [&mark](wchar_t c) { return c == mark[0]; }) == m_chEnd) {
            ReportError(102, message);
            body.Truncate(body.GetLength() - cutAtEnd);
            return body;
        }
        size_t matched = 1;
        while (matched < mark.size() && PeekRaw(static_cast<int>(matched)) == mark[matched])
            ++matched;
        if (matched == mark.size()) {
            SkipRaw(static_cast<int>(mark.size()));
            return body;
        }
        body += mark[0];
        SkipRaw(1);
    }
}

int COXParser::ParseComment() {
    return AddCommentObject(
        ReadBody(L"-->", L"COXParser::ParseComment Unexpected end of buffer while parsing comment.", 2));
}

int COXParser::OnParseCDATAElement() {
    // Passes the lead if it is there, so the method also works with a position already behind it.
    // The body is kept as written: AddMarkupObject replaces no references.
    if (LeadsWith(m_pPos, L"[CDATA["))
        SkipRaw(7);
    return AddMarkupObject(
        COXParserObject::OX_CDATA,
        ReadBody(L"]]>", L"COXParser::ParseMarkup Unexpected end of buffer while CDATA.", 2));
}

int COXParser::ParseMarkup() {
    if (LeadsWith(m_pPos, L"[CDATA["))
        return OnParseCDATAElement();
    auto isClose = [this](wchar_t c) { return c == m_chTagEnd; };
    CString text;
    wchar_t stop;
    const wchar_t* message = L"COXParser::ParseMarkup Unexpected end of buffer while parsing markup.";
    if (LeadsWith(m_pPos, L"DOCTYPE")) {
        message = L"COXParser::ParseMarkup Unexpected end of buffer while parsing DOCTYPE entry.";
        // The internal subset can hold declarations with a ">" of their own, so the read also
        // stops at "[" and passes the subset up to "]" before it looks for the ">" that ends the
        // DOCTYPE.
        stop = ReadUntil(text, [this](wchar_t c) { return c == L'[' || c == m_chTagEnd; });
        if (stop == L'[') {
            CString subset;  // the internal subset is not kept
            if (ReadUntil(subset, [](wchar_t c) { return c == L']'; }) == L']')
                stop = ReadUntil(text, isClose);
            else
                stop = m_chEnd;
        }
    } else {
        stop = ReadUntil(text, isClose);
    }
    if (stop == m_chTagEnd)
        SkipRaw(1);
    else
        ReportError(102, message);
    // An unfinished declaration is reported above and still added with what was read.
    return AddMarkupObject(COXParserObject::OX_MARKUP, std::move(text));
}

// Ends at one of three marks directly before ">"; the closing mark need not be the one that opened
// the instruction. A mark before another character belongs to the body, so "a?b?>" gives "a?b". At
// the end of the text the body read so far is kept.
int COXParser::ParseProcessingInstruction() {
    CString body;
    for (;;) {
        wchar_t c = ReadUntil(body, [this](wchar_t ch) {
            return ch == m_chProcInstr1 || ch == m_chProcInstr2 || ch == m_chEndTagMark;
        });
        if (c == m_chEnd) {
            ReportError(
                102,
                L"COXParser::ParseProcessingInstruction Unexpected end of buffer while parsing processing "
                L"instruction.");
            break;
        }
        SkipRaw(1);
        if (PeekRaw(0) == m_chTagEnd) {
            SkipRaw(1);
            break;
        }
        body += c;
    }
    return AddProcInsrObject(std::move(body));
}

// ---- Hooks and node making

int COXParser::IsCanIgnoreStartTag(COXParserElement*) {
    // 0 keeps the tag. With another answer AddStartTagObject refuses the element and ParseStartTag
    // deletes it, with its attributes.
    return 0;
}

int COXParser::IsCanIgnoreEndTag(const wchar_t*) {
    return 0;
}

// Asked in two places: by ParseStartTag with 0 as the last argument, whether a new tag ends the
// open element, and by AddEndTagObject with 1, whether an end tag of another name may close it. 0
// means that an element is closed by an end tag of its own name.
int COXParser::IsCanMissingEndTag(const wchar_t*, const wchar_t*, int) {
    return 0;
}

int COXParser::OnParsedNewStartTag(COXParserElement*) {
    return 1;
}

// Appends the value up to its first space or ">"; a null value adds nothing.
int COXParser::InsertEntityValue(CString& out, const wchar_t* value) {
    for (const wchar_t* p = value; p && *p && *p != L' ' && *p != m_chTagEnd; ++p)
        out += *p;
    return 1;
}

// Gives null when there is no memory. The parent named here does not own the node yet: it is the
// caller's to delete until AddObjectToElement has taken it.
COXParserObject* COXParser::NewParserObject(COXParserElement* parent, int type, CString text) {
    return new (std::nothrow) COXParserObject(parent, type, std::move(text));
}

COXParserElement* COXParser::NewParserElement(COXParserElement* parent, CString name, CString attributes) {
    return new (std::nothrow) COXParserElement(parent, std::move(name), std::move(attributes));
}

int COXParser::AddProcInsrObject(CString text) {
    return AddMarkupObject(COXParserObject::OX_PROCINSTR, std::move(text));
}

int COXParser::AddCommentObject(CString text) {
    return AddMarkupObject(COXParserObject::OX_COMMENT, std::move(text));
}

// Makes a node whose text stays as it was read, without the decoding that AddPlainTextObject does.
// Returns 0 without an open element, without memory or when the node cannot be attached.
int COXParser::AddMarkupObject(int type, CString text) {
    if (!m_pCurrent)
        return 0;
    COXParserObject* node = NewParserObject(m_pCurrent, type, std::move(text));
    if (!node)
        return 0;
    if (!AddObjectToElement(m_pCurrent, node)) {
        delete node;
        return 0;
    }
    return 1;
}

// The node holds the text as shown and, where this differs, the raw text as its attribute string:
// "a &amp; b" is shown as "a & b" and its raw form is kept beside it.
int COXParser::AddPlainTextObject(CString raw) {
    if (!m_pCurrent)
        return 0;
    // The raw text is kept apart only when replacing references (or no-break spaces) changed it.
    CString decoded;
    bool changing = false;
    for (const wchar_t c : raw.view()) {
        if (c == m_chEntity || c == L'\u00A0') {
            changing = true;
            break;
        }
    }
    // A text without such a character is not decoded at all. The result is still compared, since
    // decoding may change nothing: "a & b" holds no reference and comes out as it was, so it needs
    // no second string.
    const bool changed = changing && (decoded = DecodeText(raw)).view() != raw.view();
    COXParserObject* node =
        NewParserObject(m_pCurrent, COXParserObject::OX_TEXT, changed ? std::move(decoded) : std::move(raw));
    if (!node)
        return 0;
    // Only one of the two strings was moved into the node above; raw still has its characters when
    // changed is true.
    if (changed)
        node->SetAttributeStr(std::move(raw));
    else
        node->SetAttributeStrToText();
    if (!AddObjectToElement(m_pCurrent, node)) {
        delete node;
        return 0;
    }
    return 1;
}

// The same as AddPlainTextObject for characters that are already kept. The node holds a view of
// raw, so raw must come from KeepText and not from a string that ends with the call.
int COXParser::AddPlainTextView(std::wstring_view raw) {
    if (!m_pCurrent)
        return 0;
    CString decoded;
    bool changing = false;
    for (const wchar_t c : raw) {
        if (c == m_chEntity || c == L'\u00A0') {
            changing = true;
            break;
        }
    }
    const bool changed = changing && (decoded = DecodeText(raw)).view() != raw;
    COXParserObject* node =
        NewParserObject(m_pCurrent, COXParserObject::OX_TEXT, changed ? std::move(decoded) : CString());
    if (!node)
        return 0;
    if (changed) {
        node->SetAttributeView(raw);
    } else {
        node->SetTextView(raw);
        node->SetAttributeStrToText();
    }
    if (!AddObjectToElement(m_pCurrent, node)) {
        delete node;
        return 0;
    }
    return 1;
}

CString COXParser::DecodeText(const CString& raw) {
    return DecodeText(raw.view());
}

// Copies the runs between "&" signs and replaces the references. "&amp;lt;" is traced so: "amp;"
// gives an "&", which is taken out again and left pending, then "lt;" gives "<", and the result is
// "<". For "&amp; x" nothing can be read after the pending "&", so it is put back.
CString COXParser::DecodeText(std::wstring_view in) {
    std::wstring out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const size_t amp = in.find(L'&', i);
        COXHtmlEntity::AppendShown(
            out, in.substr(i, amp == std::wstring_view::npos ? std::wstring_view::npos : amp - i));
        if (amp == std::wstring_view::npos)
            break;
        i = amp + 1;
        // i is just after an "&", or after "&amp;", which leaves an "&" pending: a following
        // reference replaces it ("&amp;lt;" gives "<"), anything else keeps it, and a second
        // "amp;" reads as written ("&amp;amp;" gives "&amp;").
        bool pending = false;
        for (;;) {
            const size_t length = out.size();
            const size_t used = COXHtmlEntity::ReadReference(in, i, out);
            if (used == 0) {
                out += L'&';
                break;
            }
            // Tells a named reference to "&" from a numeric one. After "&#38;" the "&" stays and
            // the inner loop ends, so "&#38;lt;" gives "&lt;". in[i] must be looked at before i
            // moves on.
            const bool amp = out.size() == length + 1 && out.back() == L'&' && in[i] != L'#';
            i += used;
            if (!amp)
                break;
            if (pending) {
                // "&amp;amp;" is an escaped "&amp;": the text shows it so, as a browser does.
                out.append(in.substr(i - used, used));
                // The loop ends here, so the rest is read as plain text: "&amp;amp;lt;" gives
                // "&amp;lt;".
                break;
            }
            out.pop_back();
            pending = true;
        }
    }
    return CString(std::move(out));
}

// ---- Attaching nodes

int COXParser::AddStartTagObject(COXParserElement* element, int empty) {
    if (IsCanIgnoreStartTag(element))
        return 0;
    if (!AddObjectToElement(element->GetParent(), element))
        return 0;
    // Attaching the element has made it the open one. An empty tag holds no content, so its parent
    // becomes the open element and what follows stands beside it.
    if (empty)
        m_pCurrent = element->GetParent();
    return 1;
}

// Closes the open element if the names match in any case, so "</B>" ends a "b", or if the hook
// allows another name. Just the open element is compared and not those above it; an end tag that
// does not fit is dropped and returns 0.
int COXParser::AddEndTagObject(const wchar_t* name, const wchar_t* text) {
    if (IsCanIgnoreEndTag(name) || !m_pCurrent)
        return 0;
    if (m_pCurrent->GetName().CompareNoCase(name) != 0 && !IsCanMissingEndTag(m_pCurrent->GetName(), text, 1))
        return 0;
    CloseCurrentElement();
    return 1;
}

// The root is never closed, so surplus end tags leave it open for what follows.
void COXParser::CloseCurrentElement() {
    if (m_pCurrent && m_pCurrent != &m_root)
        m_pCurrent = m_pCurrent->GetParent();
}

// Attaches a node and, for an element, makes it the open one. After 1 the node belongs to the
// tree; after 0 it is still the caller's, who must delete it.
int COXParser::AddObjectToElement(COXParserElement* element, COXParserObject* node) {
    if (!element) {
        ReportError(103, L"Can not add new object to NULL Element");
        return 0;
    }
    if (!node) {
        ReportError(103, L"Want to add NULL Object to Element:%s", element->GetName());
        return 0;
    }
    COXParserElement* child = node->GetType() == COXParserObject::OX_ELEMENT ? node->AsElement() : nullptr;
    // With a deepest level of 5, a new element meant for a parent at level 5 goes to that parent's
    // own parent at level 4, and so stands at level 5 too. Other nodes are attached where they
    // were meant to go, as they take no children and cannot deepen the tree.
    if (child && element->GetLevel() >= kMaxElementLevel) {
        // Beside the ancestor at the deepest level, so that no path grows past it.
        COXParserElement* at = element;
        while (at->GetLevel() > kMaxElementLevel && at->GetParent())
            at = at->GetParent();
        if (COXParserElement* up = at->GetParent())
            element = up;
    }
    element->AddObject(node);
    // Text, comments and declarations leave the open element as it is.
    if (child)
        m_pCurrent = child;
    return 1;
}
