#include "OvSpiderMod/engine/recognise/OXTextParser.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTreeText.h"

namespace SpiderKParser {

namespace {

// An attribute's text as the page shows it: each reference read once ("&amp;lt;" shows "&lt;").
CString ShownAttribute(const CString& raw) {
    std::wstring shown;
    shown.reserve(raw.str().size());
    COXHtmlEntity::AppendDecoded(shown, raw.view());
    CString text;
    text.str().swap(shown);
    return text;
}

using TextChars::IsCjk;
using TextChars::IsUAlpha;
using TextChars::IsUSpace;
using TextChars::OneOf;

bool IsText(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_TEXT;
}
bool IsElement(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT;
}
bool Named(const COXParserObject* node, const wchar_t* name) {
    return IsElement(node) && static_cast<const COXParserElement*>(node)->IsName(name, 0);
}
// An "a" element, its one-letter name compared in line.
bool IsLink(const COXParserObject* node) {
    if (!IsElement(node))
        return false;
    const CString& name = static_cast<const COXParserElement*>(node)->GetName();
    return name.GetLength() == 1 && (name[0] == L'a' || name[0] == L'A');
}
// True when text holds a sentence's end mark.
bool HoldsSentenceEnd(std::wstring_view text) {
    for (const wchar_t c : text)
        if (c == L'.' || c == L'!' || c == L'?' || c == L'\u3002' || c == L'\uFF01' || c == L'\uFF1F')
            return true;
    return false;
}

constexpr DWORD kShort = 1;
constexpr DWORD kParagraph = 2;
constexpr DWORD kTitleLike = 4;
constexpr DWORD kExcluded = 0x10;
constexpr DWORD kLinkText = 0x20;
// The element mark of an element the page hides (or one inside it); its texts are excluded.
constexpr DWORD kHidden = 0x40;
// A line past a picture that the walk before the first paragraph dropped with it (a side column's
// story tiles): read for no field.
constexpr DWORD kPastPicture = 0x80;

// Counts over a sentence: CJK characters, words and commas.
struct SentenceCounts {
    int cjk = 0;
    int words = 0;
    int commas = 0;
};

SentenceCounts CountSentence(const wchar_t* text, int length) {
    SentenceCounts counts;
    bool word = false;
    for (int i = 0; i < length; ++i) {
        wchar_t c = text[i];
        if (IsCjk(c)) {
            ++counts.cjk;
            ++counts.words;
            word = false;
        } else if (IsUAlpha(c)) {
            word = true;
        } else if (IsUSpace(c) && word) {
            ++counts.words;
        }
        if (OneOf(c, L",、，"))
            ++counts.commas;
    }
    if (word)
        ++counts.words;
    return counts;
}

// One sentence of a text, [begin, end). The sentences of a text follow one another without gaps.
struct SentenceSpan {
    int begin;
    int end;
};

// The sentences of SplitSentences as spans, without copying them; stops once stopAfter (> 0)
// sentences are complete, before the rest of the text is read.
void SplitSentenceSpans(std::wstring_view text, std::vector<SentenceSpan>& spans, size_t stopAfter) {
    spans.clear();
    const wchar_t* chars = text.data();
    const int length = static_cast<int>(text.size());
    int start = 0;  // the sentence being read: [start, i)
    int words = 0;
    int commas = 0;
    bool word = false;
    bool quoted = false;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = chars[i];
        if (start == i && !spans.empty() && (OneOf(c, L")]}”》」』】〕〗）｝") || (c == L'"' && quoted))) {
            spans.back().end = start = i + 1;
            if (c == L'"')
                quoted = !quoted;
            continue;
        }
        if (c == L'"')
            quoted = !quoted;
        if (IsCjk(c)) {
            ++words;
            word = false;
        } else if (IsUAlpha(c)) {
            word = true;
        } else if (IsUSpace(c) && word) {
            ++words;
        }
        if (c == L',')
            ++commas;
        const bool ends = c < 0x80 ? c == L'!' || c == L';' || c == L'?' : OneOf(c, L"…。！；？");
        if (ends || (c == L'.' && (commas > 0 || words + (word ? 1 : 0) > 1))) {
            spans.push_back({start, i + 1});
            start = i + 1;
            words = commas = 0;
            word = false;
            if (stopAfter > 0 && spans.size() >= stopAfter)
                return;
        }
    }
    if (start < length) {
        if (words + (word ? 1 : 0) >= 1 || spans.empty())
            spans.push_back({start, length});
        else
            spans.back().end = length;
    }
}

}  // namespace

void _tagTextBlock::TakeStateFrom(_tagTextBlock& other) {
    bTitleSeen = other.bTitleSeen;
    bBodyStarted = other.bBodyStarted;
    bBodyEnded = other.bBodyEnded;
    nOpenBrackets = other.nOpenBrackets;
    bTextSeen = other.bTextSeen;
    nHeaderChecks = other.nHeaderChecks;
    nBodyChecks = other.nBodyChecks;
    nAuthorPos = other.nAuthorPos;
    nSourcePos = other.nSourcePos;
    nDatePos = other.nDatePos;
    strAuthor = std::move(other.strAuthor);
    strSource = std::move(other.strSource);
    strPubDate = std::move(other.strPubDate);
    strTitle = std::move(other.strTitle);
    HeaderObjects = std::move(other.HeaderObjects);
}

int CenterElement(COXParserElement* element) {
    if (!element)
        return 0;
    if (COXAttribute* align = element->FindAttribute(L"align")) {
        align->SetValue(L"center");
        return 1;
    }
    if (COXAttribute* style = element->FindAttribute(L"style")) {
        CString value = style->GetStringValue();
        CString lower = value;
        lower.MakeLower();
        if (lower.Find(L"text-align") < 0) {
            value.TrimRight(L';');
            if (!value.IsEmpty())
                value += L';';
            value += L"text-align:center;";
        } else {
            COXRegExpression::ReplaceString(value, L"text-align\\:.*?[\\s|;]*$", L"text-align:center;");
        }
        style->SetValue(value);
        return 1;
    }
    element->AddAttribute(L"style", L"text-align:center;");
    return 1;
}

COXTextParser::COXTextParser() {
    IsMediumSuffix(L'\u793e');  // fills the surname and medium tables once per process
}
COXTextParser::~COXTextParser() = default;

void COXTextParser::SetParserMemory(COXParserMemory* memory, int learning) {
    m_pParserMemory = memory;
    m_bLearning = learning;
}

// ---- Text classes

void COXTextParser::SplitSentences(const CString& text, CStringArray& sentences) {
    sentences.RemoveAll();
    std::vector<SentenceSpan> spans;
    SplitSentenceSpans(text.view(), spans, 0);
    for (const SentenceSpan& span : spans)
        sentences.Add(text.Mid(span.begin, span.end - span.begin));
}

int COXTextParser::ClassifyText(std::wstring_view text) {
    const int length = static_cast<int>(text.size());
    bool isShort = true;
    int cjk = 0, letters = 0;
    for (int i = 0; i < length; ++i) {
        if (cjk > 3 || letters > 6) {
            isShort = false;
            break;
        }
        if (IsCjk(text[i]))
            ++cjk;
        else if (IsUAlpha(text[i]))
            ++letters;
    }
    if (isShort)
        return kShort;
    // A third sentence makes a paragraph, whatever follows it.
    std::vector<SentenceSpan> spans;
    spans.reserve(3);
    SplitSentenceSpans(text, spans, 3);
    if (spans.empty())
        return kShort;
    if (spans.size() > 2)
        return kParagraph;
    const wchar_t* chars = text.data();
    auto lastChar = [chars](const SentenceSpan& s, int back) -> wchar_t {
        return s.end - s.begin >= back ? chars[s.end - back] : 0;
    };
    if (spans.size() == 1) {
        const SentenceSpan& s = spans[0];
        if (OneOf(lastChar(s, 1), L",.;。，；") ||
            (lastChar(s, 2) && OneOf(lastChar(s, 2), L"!,.;?…。！，；？")))
            return kParagraph;
        SentenceCounts n = CountSentence(chars + s.begin, s.end - s.begin);
        if (n.commas > 1 || (n.words > 23 && n.cjk < 3) || (n.cjk > 30 && n.words < 3))
            return kParagraph;
        return n.cjk + n.words <= 30 ? kTitleLike : kParagraph;
    }
    const SentenceSpan& second = spans[1];
    const wchar_t* ends = L",.;。，；!?…、！？";
    if ((lastChar(second, 1) && OneOf(lastChar(second, 1), ends)) ||
        (lastChar(second, 2) && OneOf(lastChar(second, 2), ends)))
        return kParagraph;
    // The two sentences are one run of the text.
    SentenceCounts n = CountSentence(chars + spans[0].begin, second.end - spans[0].begin);
    if (n.commas <= 1 && !(n.words >= 24 && n.cjk <= 2) && !(n.cjk > 30 && n.words <= 2) &&
        n.cjk + n.words <= 30)
        return kTitleLike;
    return kParagraph;
}

// ---- Parse-time hooks

namespace {

// tbody, th, thead or tfoot in any case: the table parts the recogniser reads through. Most names
// are passed by their first letter.
bool IsTablePartName(const wchar_t* name) {
    return name && (name[0] == L't' || name[0] == L'T') &&
           (TextChars::IsNamed(name, L"tbody") || TextChars::IsNamed(name, L"th") ||
            TextChars::IsNamed(name, L"thead") || TextChars::IsNamed(name, L"tfoot"));
}

// The blocks of newer pages that the tag table does not know (article, section, nav, figure ...):
// the recogniser keeps them in its tree, where the HTML parser leaves them out, so that its
// checks on these names see them.
bool IsNewBlockName(const wchar_t* name) {
    using TextChars::IsNamed;
    if (!name)
        return false;
    switch (name[0] | 0x20) {
        case L'a':
            return IsNamed(name, L"article") || IsNamed(name, L"aside");
        case L'd':
            return IsNamed(name, L"details");
        case L'f':
            return IsNamed(name, L"footer") || IsNamed(name, L"figure") || IsNamed(name, L"figcaption");
        case L'h':
            return IsNamed(name, L"header") || IsNamed(name, L"hgroup");
        case L'm':
            return IsNamed(name, L"main");
        case L'n':
            return IsNamed(name, L"nav");
        case L's':
            return IsNamed(name, L"section") || IsNamed(name, L"summary");
        default:
            return false;
    }
}

// The inline marks the parser keeps as a text style, not as elements (b, em, sup ...; not pre,
// whose style the recogniser counts): a hidden one is skipped whole.
bool IsStyleMarkName(const CString& name) {
    using TextChars::IsNamed;
    if (name.IsEmpty())
        return false;
    // Most names are passed by their first letter and length.
    switch (name[0] | 0x20) {
        case L'b':
            return name.GetLength() == 1 || IsNamed(name, L"big");
        case L'c':
            return name.GetLength() == 4 && (IsNamed(name, L"cite") || IsNamed(name, L"code"));
        case L'd':
            return IsNamed(name, L"del");
        case L'e':
            return IsNamed(name, L"em");
        case L'f':
            return IsNamed(name, L"font");
        case L'i':
        case L'u':
            return name.GetLength() == 1;
        case L'k':
            return IsNamed(name, L"kbd");
        case L's':
            if (name.GetLength() == 1)
                return true;
            if (name.GetLength() == 4)
                return IsNamed(name, L"samp");  // span passes here
            return IsNamed(name, L"small") || IsNamed(name, L"strike") || IsNamed(name, L"strong") ||
                   IsNamed(name, L"sub") || IsNamed(name, L"sup");
        case L't':
            return IsNamed(name, L"tt");
        case L'v':
            return IsNamed(name, L"var");
        default:
            return false;
    }
}

// Whether the tag name at at (after "<" or "</") is a block's: a phrase mark left open ends there.
bool IsBlockTagAt(const wchar_t* at) {
    static constexpr std::wstring_view kBlocks[] = {
        L"p",      L"div", L"li",    L"ul",    L"ol",     L"dl",      L"dt",         L"dd",
        L"td",     L"th",  L"tr",    L"table", L"h1",     L"h2",      L"h3",         L"h4",
        L"h5",     L"h6",  L"pre",   L"body",  L"html",   L"section", L"article",    L"header",
        L"footer", L"nav", L"aside", L"form",  L"figure", L"hr",      L"blockquote", L"main"};
    wchar_t name[12];
    size_t length = 0;
    for (; length < std::size(name); ++length) {
        const wchar_t c = at[length];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            break;
        name[length] = AsciiLower(c);
    }
    if (length == 0 || length == std::size(name))
        return false;
    const std::wstring_view found(name, length);
    for (const std::wstring_view block : kBlocks)
        if (found == block)
            return true;
    return false;
}

// Where the content of an element named name that starts at from ends: its own end tag, past
// the same name's elements nested inside, or the first block's tag before it (a browser ends a
// mark left open there, and the search stays short on pages that never close it); null without
// either.
const wchar_t* FindOwnEndTag(const wchar_t* from, const CString& name) {
    const int length = name.GetLength();
    auto namedAt = [&](const wchar_t* at) {
        for (int i = 0; i < length; ++i)
            if (!at[i] || AsciiLower(at[i]) != AsciiLower(name[i]))
                return false;
        const wchar_t after = at[length];
        return after == L'>' || after == L'/' || after == L' ' || after == L'\t' || after == L'\n' ||
               after == L'\r' || after == L'\f';
    };
    int depth = 1;
    for (const wchar_t* p = from; (p = std::wcschr(p, L'<')) != nullptr; ++p) {
        const bool end = p[1] == L'/';
        if (namedAt(p + (end ? 2 : 1))) {
            if (!end)
                ++depth;
            else if (--depth == 0)
                return p;
        } else if (IsBlockTagAt(p + (end ? 2 : 1))) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

int COXTextParser::IsCanIgnoreStartTag(COXParserElement* element) {
    if (element) {
        const CString& name = element->GetName();
        if (IsTablePartName(name))
            return 1;
        if (!IsParseXml() && IsNewBlockName(name))
            return 0;
        if (!IsParseXml() && !m_bEmptyStart && TextChars::IsNamed(name, L"time") && m_nTimeDepth++ == 0)
            m_pTimeHolder = element->GetParent();
        if (!IsParseXml() && element->IsName(L"pre", 0)) {
            // Pre blocks nest: the text after an inner one's end is still preformatted.
            if ((GetTextStyle() & kPreformattedStyle) == 0)
                m_nPreDepth = 0;
            ++m_nPreDepth;
        }
    }
    const int ignored = COXHtmlParser::IsCanIgnoreStartTag(element);
    // A hidden mark's text stays out of the tree (the elements kept are checked as they are
    // added); its end tag is read as usual.
    if (ignored && element && !IsParseXml() && !m_bEmptyStart && element->NumAttributes() > 0 &&
        IsStyleMarkName(element->GetName()) && IsHiddenElement(element)) {
        if (const wchar_t* end = m_pPos ? FindOwnEndTag(m_pPos, element->GetName()) : nullptr)
            SkipTo(end);
    }
    return ignored;
}

int COXTextParser::AddStartTagObject(COXParserElement* element, int empty) {
    m_bEmptyStart = empty != 0;
    const int added = COXHtmlParser::AddStartTagObject(element, empty);
    m_bEmptyStart = false;
    return added;
}

int COXTextParser::IsCanIgnoreEndTag(const wchar_t* name) {
    if (IsTablePartName(name))
        return 1;
    if (!IsParseXml() && IsNewBlockName(name))
        return 0;
    if (!IsParseXml() && name && m_nTimeDepth > 0) {
        if (TextChars::IsNamed(name, L"time"))
            --m_nTimeDepth;
        else if (m_pCurrent == m_pTimeHolder)
            m_nTimeDepth = 0;  // the element that held a time left open ends
    }
    if (!IsParseXml() && name && TextChars::IsNamed(name, L"pre")) {
        if (m_nPreDepth > 1 && (GetTextStyle() & kPreformattedStyle) != 0) {
            --m_nPreDepth;
            return 1;
        }
        m_nPreDepth = 0;
    }
    return COXHtmlParser::IsCanIgnoreEndTag(name);
}

int COXTextParser::IsCanMissingEndTag(const wchar_t* open, const wchar_t* next, int endTag) {
    // Such a block starts after an open paragraph, not inside it.
    if (!endTag && open && (open[0] == L'p' || open[0] == L'P') && !open[1] && !IsParseXml() &&
        IsNewBlockName(next))
        return 1;
    return COXHtmlParser::IsCanMissingEndTag(open, next, endTag);
}

int COXTextParser::OnParseCDATAElement() {
    // The section's content is read on as page text.
    for (int i = 0; i < 7 && m_pPos && *m_pPos; ++i)
        ++m_pPos;
    return 1;
}

int COXTextParser::OnParsedNewStartTag(COXParserElement* element) {
    return COXHtmlParser::OnParsedNewStartTag(element);  // SELECT content is skipped there
}

int COXTextParser::DealWithRawHtmlString(std::wstring_view text, CString& changed, std::wstring_view& part) {
    // Without an entity or a wide blank only the trimming below changes the text: the trimmed
    // part is kept in place, and a text without blanks at its ends stays as it is.
    bool replaced = false;
    for (const wchar_t c : text) {
        if (c == L'&' || c == L'\u3000' || c == L'\uE4C6' || c == L'\uE5E5') {
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        auto blank = [](wchar_t c) {
            return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
        };
        size_t first = 0, end = text.size();
        while (end > 0 && blank(text[end - 1]))
            --end;
        while (first < end && blank(text[first]))
            ++first;
        if (first == 0 && end == text.size())
            return 0;
        part = text.substr(first, end - first);
        return 2;
    }
    changed = CString(text);
    changed.Replace(L"&nbsp;", L" ");
    changed.Replace(L"&#160;", L" ");
    // An ideographic space stays as written (inside the text; at its ends it is trimmed): widened
    // to blanks, a run of them was folded into one blank by the writers.
    changed.Replace(L"\uE4C6", L"  ");
    changed.Replace(L"\uE5E5", L"  ");
    changed.Trim();
    return 1;
}

int COXTextParser::AddObjectToElement(COXParserElement* element, COXParserObject* node) {
    const bool text = IsText(node);
    const int result = COXHtmlParser::AddObjectToElement(element, node);
    if (!result)
        return result;
    // Text the page hides is no article text, nor a title or paragraph candidate.
    const bool hidden = element && (element->GetData() & kHidden);
    if (!text) {
        if (IsElement(node) && (hidden || IsHiddenElement(static_cast<COXParserElement*>(node))))
            node->SetData(kHidden);
        if (IsElement(node) && PartsTextOf(static_cast<COXParserElement*>(node)->GetName())) {
            m_pRunLine = m_pTitleLine = nullptr;
            m_nTimeDepth = 0;  // a time holds no block: one left open ends here
        }
        return result;
    }
    if (m_nTimeDepth > 0)
        m_TimeTexts.push_back(node);
    if (hidden) {
        node->SetData(kExcluded);
        return result;
    }
    try {
        OnTextAttached(node);
    } catch (...) {
        return 0;
    }
    return result;
}

int COXTextParser::CheckTitle(const CString& text, double& similarity) {
    g_AppLogger.LogTrace(L"CHECK TITLE : %s\n", text);
    similarity = m_TitleCompare.GetStringSimilarity(text);
    return similarity >= 20 && similarity >= m_dBestSimilarity ? 1 : 0;
}

COXParserElement* COXTextParser::ParagraphLine(COXParserElement* parent) {
    for (COXParserElement* at = parent; at; at = at->GetParent()) {
        const CString& name = at->GetName();
        if (name.GetLength() == 1 && (name[0] == L'p' || name[0] == L'P'))
            return at;
        if (PartsTextOf(name))
            return nullptr;
    }
    return nullptr;
}

void COXTextParser::OnTextAttached(COXParserObject* node) {
    // Read in place: most texts are classed without a string of their own.
    const std::wstring_view view = node->GetTextView();
    COXParserElement* parent = node->GetParent();
    if (view.empty())
        return;
    if (Named(parent, L"title")) {
        if (m_strTitleHint.IsEmpty()) {
            m_strTitleHint = node->GetText();
            m_TitleCompare.SetBaseString(m_strTitleHint);
        }
        return;
    }
    // A text that runs on in a paragraph's line from the text before it is a piece of a sentence:
    // no title. A title taken just before in that line was one too (a lead that names the site)
    // once the line reaches a sentence's end; a label's line ("Lanes: the council ...") is not.
    COXParserElement* line = ParagraphLine(parent);
    const bool runsOn = line && line == m_pRunLine;
    if (!runsOn)
        m_pTitleLine = nullptr;
    m_pRunLine = line;
    if (runsOn && m_pTitleLine && !m_pFirstParagraph && HoldsSentenceEnd(view)) {
        if (m_PriorTitles.empty()) {
            m_pTitle = nullptr;
            m_dBestSimilarity = 0;
        } else {
            m_pTitle = m_PriorTitles.back().first;
            m_dBestSimilarity = m_PriorTitles.back().second;
            m_PriorTitles.pop_back();
        }
        m_pTitleLine = nullptr;
    }
    if (Named(parent, L"a")) {
        node->SetData(kLinkText);
        if (m_pTitle)
            ++m_nLinkCount;
        return;
    }
    const DWORD kind = static_cast<DWORD>(ClassifyText(view));
    node->SetData(kind);
    if (kind == kShort)
        return;
    // Only a title candidate is read as a string.
    static const CString kNoText;
    const CString& text = kind == kTitleLike ? node->GetText() : kNoText;
    double similarity = 0;
    if (!m_pFirstParagraph) {
        if (kind == kTitleLike && !runsOn && CheckTitle(text, similarity)) {
            if (m_pTitle)
                m_PriorTitles.emplace_back(m_pTitle, m_dBestSimilarity);
            m_dBestSimilarity = similarity;
            m_pTitle = node;
            m_pTitleLine = line;
            g_AppLogger.LogTrace(L"FINDTITLE : %s\n", text);
        } else if (kind == kParagraph && m_pTitle) {
            if (m_nLinkCount > 10)
                m_bLateTitle = 1;
            m_pFirstParagraph = node;
            m_nParagraphCount = 1;
            m_pLastParagraph = node;
            AddParagraph(node);
        }
    } else if (kind == kParagraph) {
        AddParagraph(node);
        m_pLastParagraph = node;
        ++m_nParagraphCount;
    } else if (kind == kTitleLike && m_bLateTitle && !runsOn && CheckTitle(text, similarity)) {
        m_dBestSimilarity = similarity;
        m_pEarlierTitle = m_pTitle;
        m_pEarlierFirst = m_pFirstParagraph;
        m_nEarlierCount = m_nParagraphCount;
        m_pTitle = node;
        m_PriorTitles.clear();
        m_pTitleLine = nullptr;
        m_bLateTitle = 0;
        m_pFirstParagraph = nullptr;
        m_nParagraphCount = 0;
    }
    m_nLinkCount = 0;
}

void COXTextParser::AddParagraph(COXParserObject* text) {
    CountParagraphInParents(text);
    m_Paragraphs.push_back(text);
}

void COXTextParser::CountParagraphInParents(COXParserObject* text) {
    const bool jump = !m_Paragraphs.empty() && m_Paragraphs.back()->GetLevel() != text->GetLevel();
    for (COXParserElement* at = text->GetParent(); at; at = at->GetParent()) {
        Counters& counters = m_Counters[at];
        ++counters.nParagraphs;
        if (jump)
            ++counters.nJumps;
    }
}

int COXTextParser::ParagraphCount(COXParserElement* element) const {
    auto found = m_Counters.find(element);
    return found == m_Counters.end() ? 0 : found->second.nParagraphs;
}

int COXTextParser::JumpCount(COXParserElement* element) const {
    auto found = m_Counters.find(element);
    return found == m_Counters.end() ? 0 : found->second.nJumps;
}

bool COXTextParser::Inside(COXParserObject* node, COXParserElement* ancestor) const {
    for (COXParserElement* at = node ? node->GetParent() : nullptr; at; at = at->GetParent()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// ---- After the parse

int COXTextParser::FindContentContainer() {
    m_pContainer = nullptr;
    m_pParagraphChild = nullptr;
    if (!m_pTitle || !m_pFirstParagraph)
        return 0;
    COXParserElement* below = nullptr;
    for (COXParserElement* at = m_pFirstParagraph->GetParent(); at; below = at, at = at->GetParent()) {
        for (COXParserElement* up = m_pTitle->GetParent(); up; up = up->GetParent()) {
            if (up == at) {
                m_pContainer = at;
                m_pParagraphChild = below;
                return 1;
            }
        }
    }
    return 0;
}

void COXTextParser::FindLeadTexts() {
    // Back from the first paragraph text in page order, as far as its line goes.
    constexpr size_t kMaxLeads = 20;
    m_LeadTexts.clear();
    COXParserObject* node = m_pFirstParagraph;
    while (node && node != m_pTitle && m_LeadTexts.size() < kMaxLeads) {
        COXParserElement* parent = node->GetParent();
        int index = -1;
        if (!parent || !parent->GetObjectIndex(node, index))
            return;
        if (index == 0) {
            if (parent == m_pContainer || PartsText(parent->GetName()))
                return;
            node = parent;
            continue;
        }
        node = parent->Object(index - 1);
        while (IsElement(node)) {
            auto* element = static_cast<COXParserElement*>(node);
            if (PartsText(element->GetName()) || Inside(m_pTitle, element) || element == m_pTitle)
                return;
            if (element->NumObjects() == 0)
                break;
            node = element->Object(element->NumObjects() - 1);
        }
        if (node == m_pTitle)
            return;
        if (IsText(node) && !node->GetTextView().empty())
            m_LeadTexts.push_back(node);
    }
}

int COXTextParser::FindMainBlock() {
    m_pMainBlock = m_pParagraphChild;
    if (!m_pContainer)
        return 0;
    const int base = m_pParagraphChild ? ParagraphCount(m_pParagraphChild) : 0;
    int index = -1;
    if (m_pParagraphChild)
        m_pContainer->GetObjectIndex(m_pParagraphChild, index);
    for (int i = index + 1; i < m_pContainer->NumObjects(); ++i) {
        COXParserObject* child = m_pContainer->Object(i);
        if (!IsElement(child))
            continue;
        auto* element = static_cast<COXParserElement*>(child);
        // A long photo gallery after the article's first paragraphs holds its captions, not the
        // article; so does a list of figures whose captions are all its paragraphs after the
        // article's paragraphs.
        if (JumpCount(element) <= 2 && ParagraphCount(element) > base && !IsLongGallery(element) &&
            !OnlyCaptions(element))
            m_pMainBlock = element;
    }
    return m_pMainBlock ? 1 : 0;
}

bool COXTextParser::OnlyCaptions(COXParserElement* element) const {
    int before = 0;
    bool inside = false;
    for (COXParserObject* paragraph : m_Paragraphs) {
        if (!Inside(paragraph, element)) {
            if (!inside && Inside(paragraph, m_pContainer))
                ++before;
            continue;
        }
        inside = true;
        COXParserElement* at = paragraph->GetParent();
        while (at && at != element && !at->IsName(L"figcaption", 0))
            at = at->GetParent();
        if (!at || at == element)
            return false;
    }
    // After a one-line intro the figures are a photo essay's body.
    return before > 1;
}

COXParserObject* COXTextParser::FindFirstParagraphText(COXParserObject* node) {
    if (!node)
        return nullptr;
    if (IsText(node))
        return node->GetData() == kParagraph ? node : nullptr;
    if (!IsElement(node))
        return nullptr;
    auto* element = static_cast<COXParserElement*>(node);
    for (int i = 0; i < element->NumObjects(); ++i) {
        if (COXParserObject* found = FindFirstParagraphText(element->Object(i)))
            return found;
    }
    return nullptr;
}

namespace {

// Whether text, like a remembered trailing text but not the same, differs from it by a word of the
// page's title: a paragraph of the story ("新闻 2 的影响深远" on the page titled "新闻标题 2"), not
// a line the site repeats under its stories.
bool TellsOfTheTitle(const CString& text, const CString& remembered, const CString& title) {
    COXStringSegment words, titleWords;
    words.SegmentIntoWords(text);
    titleWords.SegmentIntoWords(title);
    for (INT_PTR i = 0; i < words.GetSize(); ++i) {
        CString word = words[i];
        word.MakeUpper();
        if (word.IsEmpty() || remembered.Find(word) >= 0)
            continue;
        for (INT_PTR t = 0; t < titleWords.GetSize(); ++t)
            if (titleWords[t].CompareNoCase(word) == 0)
                return true;
    }
    return false;
}

}  // namespace

int COXTextParser::FindLastParagraph() {
    if (m_Paragraphs.empty())
        return 0;
    COXParserObject* first = FindFirstParagraphText(m_pMainBlock);
    const int reference = first ? first->GetLevel() : 0;
    bool needInside = m_pMainBlock && ParagraphCount(m_pMainBlock) > 2;
    static const CString kCopyright = L"Copyright;版权所有;All Rights Reserved;版权声明;&copy;保留所有权利;";
    for (auto it = m_Paragraphs.rbegin(); it != m_Paragraphs.rend(); ++it) {
        COXParserObject* paragraph = *it;
        m_pLastParagraph = paragraph;
        if (needInside) {
            if (!Inside(paragraph, m_pMainBlock))
                continue;
            needInside = false;
        }
        // Reader comments, related lists and footers after the article end no article, nor
        // does a heading (a side box's title read as a sentence) or the line that heads the links
        // to more stories after it ("You may also like...").
        if (FurnitureAround(paragraph, false) || IsHeading(paragraph->GetParent()) ||
            NamesMoreLinks(paragraph->GetText()))
            continue;
        if (!m_pParserMemory)
            return 1;
        const CString& text = paragraph->GetText();
        CString remembered;
        const int known = m_pParserMemory->IsMemoryText(text, 3, 1, &remembered);
        if (m_bLearning)
            m_pParserMemory->AddMemoryText(text, 3);
        if (known && !TellsOfTheTitle(text, remembered, m_pTitle ? m_pTitle->GetText() : m_strTitleHint)) {
            m_bMemoryShaped = true;
            continue;
        }
        if (reference && std::abs(paragraph->GetLevel() - reference) > 6)
            continue;
        if (COXStringCompare::CompareToStringSIM(kCopyright, text) >= 10)
            continue;
        return 1;
    }
    return 1;
}

namespace {

// Whether text holds count words of letters (a CJK character is a word).
bool HasWords(std::wstring_view text, int count) {
    int words = 0;
    bool inWord = false;
    for (const wchar_t c : text) {
        if (IsCjk(c)) {
            ++words;
            inWord = false;
        } else if (IsUAlpha(c)) {
            words += !inWord;
            inWord = true;
        } else {
            inWord = false;
        }
        if (words >= count)
            return true;
    }
    return false;
}

// A text of six words or more that goes on in the link after it: "... available to rent on <a>".
bool RunsIntoLink(std::wstring_view text) {
    size_t end = text.size();
    while (end > 0 && IsUSpace(text[end - 1]))
        --end;
    if (end == 0 || !(IsUAlpha(text[end - 1]) || text[end - 1] == L','))
        return false;
    return CountSentence(text.data(), static_cast<int>(end)).words >= 6;
}

// Whether a block holds a sentence of its own: not a link's text, nor one of a block inside it.
bool HoldsSentence(const COXParserElement* element) {
    // Its own texts first: the inline elements are read only where those hold none.
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (!IsText(node) || (node->GetData() & kExcluded))
            continue;
        // A date line ("Fri 6:45 PM, Feb 16, 2018") reads as a sentence by its commas: it is none.
        if ((node->GetData() & kParagraph) &&
            (HasWords(node->GetTextView(), 4) || COXDateReader().FindInText(node->GetText()).IsEmpty()))
            return true;
        if ((node->GetData() & kTitleLike) && i + 1 < element->NumObjects() &&
            IsLink(element->Object(i + 1)) && RunsIntoLink(node->GetTextView()))
            return true;
    }
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsElement(node) && !IsLink(node) &&
            !IsBlockName(static_cast<const COXParserElement*>(node)->GetName()) &&
            HoldsSentence(static_cast<const COXParserElement*>(node)))
            return true;
    }
    return false;
}

// The link that opens a hover card: element's one link of its own, its other links all in one
// child element (the card); null when element is no such pair.
const COXParserObject* CardOpener(const COXParserElement* element) {
    const COXParserObject* link = nullptr;
    return HoverCardOf(element, &link) ? link : nullptr;
}

// Whether the texts of element (a link's, those of its parent) are pieces of a sentence: the
// block around them (p, li, a caption's div) holds a sentence of its own, and no inline element
// on the way is a cluster of links without words (a hover card's list in the sentence; the link
// that opens the card, from, is the sentence's). 1 when they are, 0 when not, -1 when element
// itself is such a cluster with a card and the link that opens it.
[[gnu::always_inline]] inline int InSentence(const COXParserElement* element, const COXParserObject* from,
                                             const COXParserElement* container,
                                             std::unordered_map<const COXParserElement*, bool>& blocks) {
    const COXParserElement* at = element;
    for (; at && at != container && !IsBlockName(at->GetName()); from = at, at = at->GetParent()) {
        if (IsLink(at))
            continue;
        int links = 0;
        bool words = false;
        CountLinks(at, links, words);
        if (links > 1 && !words && !(from && IsLink(from) && CardOpener(at) == from))
            return at == element && CardOpener(at) ? -1 : 0;
    }
    if (!at || at == container)
        return 0;
    // Each block is read once in a pass: a paragraph of many runs is not read again for each.
    const auto [known, added] = blocks.try_emplace(at, false);
    if (added)
        known->second = HoldsSentence(at);
    return known->second ? 1 : 0;
}

}  // namespace

void COXTextParser::JudgeRun(std::vector<COXParserObject*>& run, int& links) {
    if (links > 2) {
        // The linked words of a block that holds a sentence are its words, not a link list. The
        // run's pieces come in the page's order: a parent's verdict serves its pieces in a row.
        const COXParserElement* parent = nullptr;
        int verdict = 0;
        for (COXParserObject* node : run) {
            if (node->GetParent() != parent) {
                parent = node->GetParent();
                verdict = InSentence(parent, nullptr, m_pContainer, m_SentenceBlocks);
            }
            // A link whose parent holds the hover card it opens is the sentence's.
            const bool keep =
                verdict > 0 || (verdict < 0 && CardOpener(parent) == node &&
                                InSentence(parent->GetParent(), parent, m_pContainer, m_SentenceBlocks) > 0);
            if (!keep)
                node->SetData(node->GetData() | kExcluded);
        }
    }
    run.clear();
    links = 0;
}

void COXTextParser::MarkLinkRun(COXParserElement* element, std::vector<COXParserObject*>& run, int& links) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            DWORD mark = node->GetData();
            if ((mark & kShort) || (mark & kLinkText) || node->GetTextView().empty())
                run.push_back(node);
            else
                JudgeRun(run, links);
            continue;
        }
        if (!IsElement(node))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        if (IsLink(child)) {
            ++links;
            run.push_back(child);
            std::vector<COXParserObject*> inside;
            int unused = 0;
            // The link's content joins the run.
            std::vector<COXParserElement*> stack{child};
            while (!stack.empty()) {
                COXParserElement* at = stack.back();
                stack.pop_back();
                for (int j = 0; j < at->NumObjects(); ++j) {
                    COXParserObject* item = at->Object(j);
                    run.push_back(item);
                    if (Named(item, L"img")) {
                        child->SetData(child->GetData() | kExcluded);
                        if (!IsValidImageElement(static_cast<COXParserElement*>(item), 200, 200))
                            item->SetData(item->GetData() | kExcluded);
                    } else if (IsElement(item)) {
                        stack.push_back(static_cast<COXParserElement*>(item));
                    }
                }
            }
            (void)inside;
            (void)unused;
            continue;
        }
        if (child->IsName(L"img", 0)) {
            if (!IsValidImageElement(child, 200, 200))
                run.push_back(child);
            continue;
        }
        MarkLinkRun(child, run, links);
    }
}

void COXTextParser::MarkLinkLists(COXParserElement* container) {
    if (!container)
        return;
    std::vector<COXParserObject*> run;
    int links = 0;
    m_SentenceBlocks.clear();
    MarkLinkRun(container, run, links);
    JudgeRun(run, links);
    m_SentenceBlocks.clear();
}

void COXTextParser::CollectHeaderZone(COXParserElement* element, _tagTextBlock& block, int& done) {
    for (int i = 0; i < element->NumObjects() && !done; ++i) {
        COXParserObject* node = element->Object(i);
        if (node == m_pTitle) {
            block.bTitleSeen = 1;
            continue;
        }
        if (node == m_pFirstParagraph) {
            done = 1;
            return;
        }
        // A picture ends the zone. Where the scored blocks that hold the first paragraph leave it
        // out (an author's portrait, a side box's story tiles), the texts up to the first
        // paragraph are read on for lines the scored blocks leave out too in such a picture's
        // branch, not for the fields.
        if (Named(node, L"img") && IsValidImageElement(static_cast<COXParserElement*>(node), 150, 150)) {
            const COXContentScorer* scorer = block.bTitleSeen ? LeadScorer() : nullptr;
            if (!scorer || scorer->InBody(node)) {
                done = 1;
                return;
            }
            m_PictureBranches.push_back(BranchApart(static_cast<COXParserElement*>(node)));
            m_bPastPicture = true;
        }
        if (block.bTitleSeen)
            (m_bPastPicture ? m_PastPicture : block.HeaderObjects).push_back(node);
        if (IsElement(node))
            CollectHeaderZone(static_cast<COXParserElement*>(node), block, done);
    }
}

COXParserElement* COXTextParser::FurnitureAround(COXParserObject* node, bool keepLast) const {
    if (!m_bMeasured || !node)
        return nullptr;
    COXParserElement* found = nullptr;
    COXParserElement* at = IsElement(node) ? static_cast<COXParserElement*>(node) : node->GetParent();
    for (int depth = 0; at && at != m_pContainer && depth <= COXParser::kMaxElementLevel;
         at = at->GetParent(), ++depth) {
        if (m_Measure.IsFurnitureBlock(at))
            found = at;
    }
    if (!found || (at != m_pContainer) || Inside(m_pTitle, found) || Inside(m_pFirstParagraph, found) ||
        (keepLast && Inside(m_pLastParagraph, found)))
        return nullptr;
    return found;
}

namespace {

// The class or id of an element names a byline or a date line.
bool HasInfoHint(const COXParserElement* element) {
    CString hints = element->AttributeValue(L"class") + L" " + element->AttributeValue(L"id");
    if (hints.GetLength() < 3)
        return false;
    TextChars::MakeLower(hints);
    for (const wchar_t* word : {L"author", L"byline", L"dateline", L"date", L"time", L"meta", L"posted",
                                L"publish", L"credit", L"contributor"})
        if (hints.Find(word) >= 0)
            return true;
    return false;
}

int CountWords(const CString& text) {
    int words = 0;
    bool word = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const bool letter = TextChars::IsUAlpha(text[i]);
        words += letter && !word;
        word = letter;
    }
    return words;
}

}  // namespace

COXParserElement* COXTextParser::BranchApart(COXParserElement* picture) const {
    std::unordered_set<const COXParserElement*> lead;
    for (COXParserElement* at = m_pFirstParagraph ? m_pFirstParagraph->GetParent() : nullptr; at;
         at = at->GetParent())
        lead.insert(at);
    COXParserElement* branch = picture;
    for (COXParserElement* at = picture->GetParent(); at && !lead.count(at); at = at->GetParent())
        branch = at;
    return branch;
}

const COXContentScorer* COXTextParser::LeadScorer() {
    if (m_bLeadAsked)
        return m_pLeadScorer;
    m_bLeadAsked = true;
    if (m_bScored) {
        if (m_Measure.GetBodyLength() > 0 && m_Measure.InBody(m_pFirstParagraph))
            m_pLeadScorer = &m_Measure;
    } else if (m_pFirstParagraph) {
        if (!m_pZoneScorer)
            m_pZoneScorer = std::make_unique<COXContentScorer>();
        if (m_pZoneScorer->Score(Root()) && m_pZoneScorer->InBody(m_pFirstParagraph))
            m_pLeadScorer = m_pZoneScorer.get();
    }
    return m_pLeadScorer;
}

namespace {

// A word of a standfirst's class or id, read in parts parted by '-' or '_' ("article-dek",
// "post_summary"); a part naming a picture, a player, an author or a product besides makes it that
// one's ("video-description", "author-intro"), and "sidekick" holds no "dek".
bool IsStandfirstWord(std::wstring_view word) {
    static constexpr std::wstring_view kStandfirst[] = {L"standfirst", L"dek",   L"subtitle", L"subhead",
                                                        L"summary",    L"intro", L"lede",     L"description",
                                                        L"excerpt",    L"perex"};
    static constexpr std::wstring_view kOther[] = {L"video",  L"audio", L"media",   L"podcast",
                                                   L"player", L"image", L"photo",   L"author",
                                                   L"byline", L"bio",   L"profile", L"product"};
    bool standfirst = false;
    size_t start = 0;
    while (start <= word.size()) {
        size_t end = word.find_first_of(L"-_", start);
        if (end == std::wstring_view::npos)
            end = word.size();
        const std::wstring_view part = word.substr(start, end - start);
        for (const std::wstring_view other : kOther)
            if (part == other)
                return false;
        for (const std::wstring_view name : kStandfirst)
            standfirst = standfirst || part == name;
        start = end + 1;
    }
    return standfirst;
}

bool HasStandfirstWord(CString value) {
    TextChars::MakeLower(value);
    const std::wstring_view text = value.view();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !TextChars::IsUSpace(text[end]))
            ++end;
        if (end > start && IsStandfirstWord(text.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool IsArticleItem(const COXParserElement* element) {
    CString type = element->AttributeValue(L"itemtype");
    TextChars::MakeLower(type);
    return type.Find(L"article") >= 0 || type.Find(L"posting") >= 0 || type.Find(L"report") >= 0;
}

// The class or id of an element names an article's standfirst ("standfirst", "dek", "subtitle",
// "summary", "intro"), or its itemprop is the description of the article's item, not of an item
// inside it (a picture's caption in an ImageObject).
bool HasStandfirstHint(const COXParserElement* element) {
    if (HasStandfirstWord(element->AttributeValue(L"class")) ||
        HasStandfirstWord(element->AttributeValue(L"id")))
        return true;
    CString itemprop = element->AttributeValue(L"itemprop");
    TextChars::MakeLower(itemprop);
    if (itemprop.Find(L"description") < 0)
        return false;
    for (const COXParserElement* at = element->GetParent(); at; at = at->GetParent())
        if (at->NumAttributes() && at->FindAttribute(L"itemscope"))
            return IsArticleItem(at);
    return true;
}

bool Holds(const COXParserElement* element, const COXParserObject* node) {
    for (const COXParserElement* at = node ? node->GetParent() : nullptr; at; at = at->GetParent())
        if (at == element)
            return true;
    return false;
}

}  // namespace

bool COXTextParser::InStandfirst(const COXParserObject* node) const {
    // The text's own element, and the nearest block above it, unless that holds the article's
    // first paragraph too (the story's wrapper).
    const COXParserElement* own = node ? node->GetParent() : nullptr;
    if (!own || own == m_pContainer)
        return false;
    if (own->NumAttributes() && HasStandfirstHint(own))
        return true;
    const COXParserElement* block = own->GetParent();
    while (block && block != m_pContainer && !IsBlockName(block->GetName()))
        block = block->GetParent();
    return block && block != m_pContainer && block->NumAttributes() && !Holds(block, m_pFirstParagraph) &&
           HasStandfirstHint(block);
}

void COXTextParser::MarkInfoLines(const _tagTextBlock& zone) {
    const COXDateReader reader;
    // Where the scored blocks hold the first paragraph, a short line before it that they leave
    // out is the page's furniture ("From Wikipedia, the free encyclopedia", "Jump to navigation").
    // Past a picture they leave out, every such line in the picture's branch is (a dek or key
    // points beside a lead picture in its own wrapper stay).
    for (COXParserObject* node : m_PastPicture) {
        if (!IsText(node) || (node->GetData() & kExcluded) || node->GetTextView().size() > 160 ||
            LeadScorer()->InBody(node))
            continue;
        const COXParserElement* at = node->GetParent();
        while (at &&
               std::find(m_PictureBranches.begin(), m_PictureBranches.end(), at) == m_PictureBranches.end())
            at = at->GetParent();
        if (at)
            node->SetData(node->GetData() | kExcluded | kPastPicture);
    }
    for (COXParserObject* node : zone.HeaderObjects) {
        if (!IsText(node) || (node->GetData() & kExcluded))
            continue;
        CString text = node->GetText();
        text.Trim();
        if (text.IsEmpty() || text.GetLength() > 160)
            continue;
        // A time element's text is a date line whatever it says ("yesterday", "2 hours ago").
        bool info = StartsWithByWord(text) || (CountWords(text) <= 8 && !reader.FindInText(text).IsEmpty()) ||
                    std::find(m_TimeTexts.begin(), m_TimeTexts.end(), node) != m_TimeTexts.end();
        for (COXParserElement* at = node->GetParent(); !info && at && at != m_pContainer;
             at = at->GetParent())
            info = at->NumAttributes() && HasInfoHint(at);
        if (!info) {
            // The article's standfirst stays, also where the scored blocks leave it out.
            if (InStandfirst(node))
                continue;
            if (const COXContentScorer* scorer = LeadScorer(); scorer && !scorer->InBody(node))
                node->SetData(node->GetData() | kExcluded);
            continue;
        }
        node->SetData(node->GetData() | kExcluded);
        m_InfoLines.Add(text);
    }
}

void COXTextParser::EndWithScoredBlocks() {
    if (!m_pLastParagraph || m_Measure.GetBodyLength() == 0 || m_Measure.InBody(m_pLastParagraph))
        return;
    COXParserObject* last = nullptr;
    bool afterLast = true;
    for (auto it = m_Paragraphs.rbegin(); it != m_Paragraphs.rend(); ++it) {
        if (*it == m_pLastParagraph)
            afterLast = false;
        if (afterLast)
            continue;
        if (m_Measure.InBody(*it)) {
            last = *it;
            break;
        }
        if (*it == m_pFirstParagraph)
            break;
    }
    if (last)
        m_pLastParagraph = last;
}

void COXTextParser::ResetState() {
    m_TextBlock.Reset();
    m_TitleCompare.SetBaseString(CString());
    m_dBestSimilarity = 0;
    m_pTitle = m_pFirstParagraph = m_pLastParagraph = nullptr;
    m_PriorTitles.clear();
    m_pTitleLine = m_pRunLine = nullptr;
    m_pLastBlock = nullptr;
    m_bPastPicture = false;
    m_PastPicture.clear();
    m_PictureBranches.clear();
    m_bLeadAsked = false;
    m_pLeadScorer = nullptr;
    m_strTitleHint.Empty();
    m_nLinkCount = 0;
    m_pEarlierTitle = m_pEarlierFirst = nullptr;
    m_nEarlierCount = 0;
    m_bLateTitle = 0;
    m_nParagraphCount = 0;
    m_Paragraphs.clear();
    m_pContainer = m_pParagraphChild = m_pMainBlock = nullptr;
    m_LeadTexts.clear();
    m_Counters.clear();
    m_bMeasured = false;
    m_bScored = false;
    m_bMemoryShaped = false;
    m_nPreDepth = 0;
    m_nTimeDepth = 0;
    m_pTimeHolder = nullptr;
    m_TimeTexts.clear();
    m_InfoLines.RemoveAll();
    m_Learned.clear();
    m_root.SetData(0);
}

int COXTextParser::ParseArticle(CString&& page, const CString& titleHint, const CString& url,
                                const CString& headers) {
    m_handedPage = std::move(page);
    const int result = ParseArticle(m_handedPage, titleHint, url, headers);
    std::wstring().swap(m_handedPage.str());
    return result;
}

int COXTextParser::ParseArticle(const CString& page, const CString& titleHint, const CString& url,
                                const CString& headers) {
    try {
        const CString* read = &page;
        int result = ParseArticleBody(page, titleHint, url, headers, read);
        if (!m_Learned.empty())
            KeepLearnedTexts();
        if (!result)
            m_TextBlock.Reset();
        if (!IsPlainTextPage(url, headers))
            result = CompleteArticle(*read, url, headers, result, titleHint.GetLength() > 3 && !result);
        if (!result) {
            // The page's date outlives a missing body.
            const CString date = m_TextBlock.strPubDate;
            m_TextBlock.Reset();
            m_TextBlock.strPubDate = date;
        }
        return result;
    } catch (...) {
        m_TextBlock.Reset();
        return 0;
    }
}

int COXTextParser::ParseArticleBody(const CString& page, const CString& titleHint, const CString& url,
                                    const CString& headers, const CString*& read) {
    ResetState();
    if (titleHint.GetLength() > 3) {
        m_strTitleHint = titleHint;
        m_TitleCompare.SetBaseString(titleHint);
    }
    if (IsPlainTextPage(url, headers)) {
        m_TextBlock.strTitle = titleHint;
        m_TextBlock.strBodyHtml = page;
        m_TextBlock.strBodyText = page;
        return 1;
    }
    if (&page == &m_handedPage) {
        // Kept by the parse; a page it refuses comes back.
        const int parsed = ParseTaken(std::move(m_handedPage), url, headers);
        if (!parsed)
            return 0;
        read = &m_keptPage;
    } else if (!Parse(page, url, headers)) {
        return 0;
    }
    if (m_pEarlierTitle && m_nEarlierCount > m_nParagraphCount) {
        m_pTitle = m_pEarlierTitle;
        m_pFirstParagraph = m_pEarlierFirst;
    }
    if (!FindContentContainer())
        return 0;
    FindLeadTexts();
    if (titleHint.GetLength() <= 3) {
        m_Measure.Score(Root());
        m_bScored = true;
    } else {
        m_Measure.MeasureBlock(m_pContainer);
    }
    m_bMeasured = true;
    FindMainBlock();
    if (!FindLastParagraph())
        return 0;
    if (m_bScored)
        EndWithScoredBlocks();
    for (COXParserElement* at = m_pLastParagraph ? m_pLastParagraph->GetParent() : nullptr;
         at && at != m_pContainer; at = at->GetParent())
        if (at->IsName(L"p", 0)) {
            m_pLastBlock = at;
            break;
        }
    MarkLinkLists(m_pContainer);
    _tagTextBlock work;
    int done = 0;
    CollectHeaderZone(m_pContainer, work, done);
    MarkInfoLines(work);
    AnalyseHeaderZone(work);
    m_TextBlock.Reset();
    m_TextBlock.strAuthor = work.strAuthor;
    m_TextBlock.nAuthorPos = work.nAuthorPos;
    m_TextBlock.strSource = work.strSource;
    m_TextBlock.nSourcePos = work.nSourcePos;
    m_TextBlock.strPubDate = work.strPubDate;
    m_TextBlock.nDatePos = work.nDatePos;
    for (int i = 0; i < m_pContainer->NumObjects(); ++i)
        WriteBodyObject(m_pContainer->Object(i), m_TextBlock);
    // The blank before the first text and the line break after the last one.
    m_TextBlock.strBodyText.TrimLeft(L" \r\n");
    m_TextBlock.strBodyText.TrimRight(L"\r\n");
    m_TextBlock.strBodyHtml.TrimLeft(L' ');
    if (m_pHead) {
        for (int i = 0; i < m_pHead->NumObjects(); ++i) {
            COXParserObject* node = m_pHead->Object(i);
            if (!Named(node, L"meta"))
                continue;
            auto* meta = static_cast<COXParserElement*>(node);
            CString name = meta->AttributeValue(L"name");
            if (name.CompareNoCase(L"keywords") == 0)
                m_TextBlock.strKeywords = ShownAttribute(meta->AttributeValue(L"content"));
            else if (name.CompareNoCase(L"description") == 0)
                m_TextBlock.strDescription = ShownAttribute(meta->AttributeValue(L"content"));
        }
    }
    return 1;
}

namespace {

COXTextParser* MakeDefaultTextParser() {
    return new COXTextParser;
}

std::atomic<TextParserFactory> g_factory{&MakeDefaultTextParser};

}  // namespace

COXTextParser* CreateTextParser() {
    return g_factory.load()();
}

TextParserFactory SetTextParserFactory(TextParserFactory factory) {
    return g_factory.exchange(factory ? factory : &MakeDefaultTextParser);
}

}  // namespace SpiderKParser
