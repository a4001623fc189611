// COXHtmlParser of OXHtmlParser.h: the HTML and plain-text writers, keep sets, title, images.
#include <algorithm>
#include <functional>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXParserEntity.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace {

bool EndsWithNoCase(const CString& text, const wchar_t* suffix) {
    CString tail = text.Right(static_cast<int>(std::wstring_view(suffix).size()));
    return tail.CompareNoCase(suffix) == 0;
}

// The value of an integer attribute, or fallback when it is missing or empty.
int SizeAttribute(const COXParserElement* element, const wchar_t* name, int fallback, bool& given) {
    CString value = element->AttributeValue(name);
    given = !value.IsEmpty();
    return given ? COXStringHelper::ParseINT(value) : fallback;
}

}  // namespace

// ---- Keep sets

void COXHtmlParser::InitWordSet(CMapStringToString& set, const CString& list) {
    set.RemoveAll();
    CStringArray words;
    COXRegExpression::ExtractMatchValue(list, L"(\\w+)", words);
    for (CString& word : words)
        set.SetAt(word.MakeLower(), L"1");
}

void COXHtmlParser::InitKeepHtmlTag(CString tags) {
    InitWordSet(m_keepTags, tags);
}

void COXHtmlParser::InitKeepAttribute(CString attributes) {
    if (!attributes.IsEmpty())
        InitWordSet(m_keepAttributes, attributes);
}

int COXHtmlParser::IsKeepHtmlTag(CString name) {
    if (m_keepTags.IsEmpty())
        return 1;
    name.MakeLower();
    return m_keepTags.PLookup(name.GetString()) ? 1 : 0;
}

int COXHtmlParser::IsKeepAtrribute(CString name) {
    if (m_keepAttributes.IsEmpty())
        return 1;
    name.MakeLower();
    return m_keepAttributes.PLookup(name.GetString()) ? 1 : 0;
}

// ---- Text blocks

namespace {

bool IsHtmlSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f';
}

// Whether the text holds a run of HTML white space that a browser shows otherwise: one at its
// start, or any but a lone blank.
bool HasCollapsibleSpace(std::wstring_view text) {
    bool blank = true;
    for (const wchar_t c : text) {
        const bool space = IsHtmlSpace(c);
        if (space && (blank || c != L' '))
            return true;
        blank = space;
    }
    return false;
}

// Writes text into to with each run of HTML white space as one blank, a run at its start dropped
// when out ends a line or a blank already; returns the end of what it wrote. Other spaces
// (no-break, ideographic) stay as they are. to may be text's own start: nothing written is longer.
wchar_t* CollapseSpace(std::wstring_view text, const CString& out, wchar_t* to) {
    bool blank = out.IsEmpty() || IsHtmlSpace(out[out.GetLength() - 1]);
    for (const wchar_t c : text) {
        if (!IsHtmlSpace(c)) {
            *to++ = c;
            blank = false;
        } else if (!blank) {
            *to++ = L' ';
            blank = true;
        }
    }
    return to;
}

// CollapseSpace into a new string.
std::wstring CollapsedSpace(std::wstring_view text, const CString& out) {
    std::wstring collapsed(text.size(), L'\0');
    collapsed.resize(static_cast<size_t>(CollapseSpace(text, out, collapsed.data()) - collapsed.data()));
    return collapsed;
}

bool IsNameIn(const CString& name, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* known : names)
        if (name.CompareNoCase(known) == 0)
            return true;
    return false;
}

}  // namespace

namespace {

// Whether the markup written so far ends a shown line: nothing shown yet, or a BR, a block's or a
// line tag last (white space after it aside).
bool EndsShownLine(const CString& out) {
    const std::wstring_view text = out.view();
    size_t end = text.size();
    while (end > 0 && IsHtmlSpace(text[end - 1]))
        --end;
    if (end == 0)
        return true;
    if (text[end - 1] != L'>')
        return false;
    const size_t open = text.rfind(L'<', end - 1);
    if (open == std::wstring_view::npos)
        return false;
    size_t at = open + 1;
    if (at < end && text[at] == L'/')
        ++at;
    size_t stop = at;
    while (stop < end &&
           ((text[stop] >= L'a' && text[stop] <= L'z') || (text[stop] >= L'A' && text[stop] <= L'Z') ||
            (text[stop] >= L'0' && text[stop] <= L'9')))
        ++stop;
    const CString name(text.substr(at, stop - at));
    if (name.IsEmpty())
        return false;
    const COXHtmlTag::_tagTagDescriptor* tag = glbHtmlTagTable.GetTagDescriptor(name);
    return name.CompareNoCase(L"br") == 0 || COXHtmlParser::IsTextBlock(name) ||
           (tag && COXHtmlTag::IsHtmlLineTag(tag));
}

// Ends the shown line with a BR, before the white space (a line break) that ends out.
void BreakShownLine(CString& out) {
    std::wstring& text = out.str();
    size_t end = text.size();
    while (end > 0 && IsHtmlSpace(text[end - 1]))
        --end;
    text.insert(end, L"<br>");
}

}  // namespace

bool COXHtmlParser::IsTextBlock(const CString& name) {
    return IsNameIn(
        name, {L"li",      L"dt",      L"dd",      L"pre",        L"blockquote", L"ul",       L"ol",
               L"dl",      L"h1",      L"h2",      L"h3",         L"h4",         L"h5",       L"h6",
               L"address", L"article", L"aside",   L"figcaption", L"figure",     L"footer",   L"header",
               L"main",    L"nav",     L"section", L"caption",    L"center",     L"fieldset", L"legend",
               L"details", L"summary", L"dialog",  L"menu",       L"dir",        L"form",     L"hgroup"});
}

bool COXHtmlParser::IsTextControl(const CString& name) {
    return IsNameIn(name, {L"button", L"input", L"select", L"option", L"textarea", L"iframe", L"embed",
                           L"object", L"video", L"audio", L"canvas", L"td", L"th"});
}

// ---- Bodies and title

CString COXHtmlParser::GetHtmlBody(CString tags, int writeEmpty, CString attributes) {
    InitKeepHtmlTag(tags);
    InitKeepAttribute(attributes);
    m_nWriteEmpty = writeEmpty;
    CString out;
    m_nWriteBase = 0;
    m_bLinePending = false;
    COXParserElement* body = m_pBody ? m_pBody : &m_root;
    for (int i = 0; i < body->NumObjects(); ++i)
        WriteObject(out, body->Object(i), 1);
    return out;
}

CString COXHtmlParser::GetTextBody(CString) {
    CString out;
    m_bPlainText = !m_bKeepWhiteSpace;
    ScopeGuard written([this] { m_bPlainText = false; });
    m_nWriteBase = 0;
    m_textSeparator = TextSeparator::None;
    m_nEmptyLines = 0;
    m_bPreParagraph = false;
    m_bLineStart = true;
    m_bLastTextPre = false;
    COXParserElement* body = m_pBody ? m_pBody : &m_root;
    const bool inPage = m_bTakeTexts && StartBodyInPage(out, body);
    // The page's texts are written over: the tree goes however the writing ends, and with it
    // the page unless the text holds it.
    ScopeGuard pageWritten([this, inPage] {
        if (inPage) {
            m_bBodyInPage = false;
            m_pageTexts = std::vector<unsigned int>();
            Clear();
        }
    });
    if (m_bTakeTexts && !inPage)
        ReserveTextBody(out, body);
    for (int i = 0; i < body->NumObjects(); ++i)
        WriteObject(out, body->Object(i), 0);
    // A text much shorter than the page leaves the page's room.
    if (inPage && out.str().capacity() / 2 > out.str().size())
        out.str().shrink_to_fit();
    return out;
}

CString COXHtmlParser::TakeTextBody() {
    m_bTakeTexts = true;
    ScopeGuard restore([this] { m_bTakeTexts = false; });
    return GetTextBody(CString());
}

long long COXHtmlParser::PageOffsetOf(const COXParserObject* node) const {
    if (node->GetType() != COXParserObject::OX_TEXT || !node->IsTextViewed())
        return -1;
    const std::wstring_view text = node->GetTextView();
    const std::less_equal<const wchar_t*> notAfter;
    if (text.empty() || !notAfter(m_pPageStart, text.data()) ||
        !notAfter(text.data() + text.size(), m_pPageStart + m_nPageLength))
        return -1;
    return text.data() - m_pPageStart;
}

bool COXHtmlParser::StartBodyInPage(CString& out, COXParserElement* body) {
    // A parser whose writers are overridden may append what the room here does not count; a
    // page of a few characters lies inside its string.
    m_bBodyInPage = false;
    if (typeid(*this) != typeid(COXHtmlParser) || m_keptPage.GetLength() < 16 || !out.IsEmpty())
        return false;
    m_pPageStart = m_keptPage.GetString();
    m_nPageLength = static_cast<size_t>(m_keptPage.GetLength());
    // The texts in the order the writer reads them; each must stand after the one before.
    m_pageTexts.clear();
    size_t end = 0;
    std::vector<std::pair<const COXParserElement*, int>> pending{{body, 0}};
    while (!pending.empty()) {
        auto& [element, next] = pending.back();
        if (next == element->NumObjects()) {
            pending.pop_back();
            continue;
        }
        const COXParserObject* node = element->Object(next++);
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            pending.emplace_back(static_cast<const COXParserElement*>(node), 0);
            continue;
        }
        const long long offset = PageOffsetOf(node);
        if (offset < 0)
            continue;
        if (static_cast<size_t>(offset) < end) {
            m_pageTexts = std::vector<unsigned int>();
            return false;
        }
        m_pageTexts.push_back(static_cast<unsigned int>(offset));
        end = static_cast<size_t>(offset) + node->GetTextView().size();
    }
    if (m_pageTexts.empty())
        return false;
    m_nNextPageText = 0;
    m_bBodyInPage = true;
    // The end mark of the empty text goes where a text at the page's start begins.
    m_firstPageChar = m_keptPage[0];
    out.str().swap(m_keptPage.str());
    out.str().clear();
    return true;
}

bool COXHtmlParser::MoveTextInPage(CString& out, std::wstring_view& text, bool& collapse, bool blank) {
    std::wstring& to = out.str();
    wchar_t* from = const_cast<wchar_t*>(text.data());
    if (from == to.data())
        *from = m_firstPageChar;
    // Collapsed where it stands, as an own text is; nothing written is longer.
    if (collapse && HasCollapsibleSpace(text))
        text = std::wstring_view(from, static_cast<size_t>(CollapseSpace(text, out, from) - from));
    collapse = false;
    if (text.empty())
        return true;
    const size_t joining = JoinsWithBlank(out, text, blank) ? 1 : 0;
    // Written forward from at or before its start, its end mark before the next text not yet
    // read; otherwise (a blank before a text at the page's start) the page goes back.
    const size_t start = to.size() + joining;
    const size_t offset = static_cast<size_t>(from - to.data());
    if (start > offset ||
        (m_nNextPageText < m_pageTexts.size() && start + text.size() + 1 > m_pageTexts[m_nNextPageText])) {
        LeavePage(out);
        return false;
    }
    wchar_t* at = to.data() + to.size();
    std::wmemmove(at + joining, from, text.size());
    if (joining)
        *at = L' ';
    // The characters stand already: the string takes them as its own.
    to.append(at, joining + text.size());
    return true;
}

void COXHtmlParser::RoomInPage(CString& out, size_t more) {
    if (!m_bBodyInPage || m_nNextPageText == m_pageTexts.size())
        return;
    // The end mark too.
    if (out.str().size() + more + 1 > m_pageTexts[m_nNextPageText])
        LeavePage(out);
}

void COXHtmlParser::LeavePage(CString& out) {
    // The page goes back to be held for the texts not yet read; the text goes on in its own room.
    m_bBodyInPage = false;
    CString written(out.view());
    m_keptPage.str().swap(out.str());
    out = std::move(written);
    if (m_nNextPageText == 0 && m_pageTexts.front() == 0)
        m_keptPage.str().data()[0] = m_firstPageChar;
}

void COXHtmlParser::ReserveTextBody(CString& out, COXParserElement* body) {
    // At most what WriteText and WriteElement add: a text and its blank, an element's line
    // break and a cell's blank, a BR's empty line.
    const bool skipLinks = !IsKeepHtmlTag(L"a");
    size_t texts = 0, room = 0;
    std::vector<const COXParserElement*> pending{body};
    while (!pending.empty()) {
        const COXParserElement* element = pending.back();
        pending.pop_back();
        const bool link = skipLinks && element->IsName(L"a", 0);
        for (int i = 0; i < element->NumObjects(); ++i) {
            const COXParserObject* node = element->Object(i);
            if (node->GetType() == COXParserObject::OX_ELEMENT) {
                pending.push_back(static_cast<const COXParserElement*>(node));
                // A BR's empty line too.
                room += static_cast<const COXParserElement*>(node)->IsName(L"br", 0) ? 5 : 3;
            } else if (node->GetType() == COXParserObject::OX_TEXT && !link && !node->GetTextView().empty()) {
                ++texts;
                room += node->GetTextView().size() + 1;
            }
        }
    }
    // One text moves in whole (WriteText); more are appended into room made once, so that the
    // text is not copied and left with spare room as it grows.
    if (texts > 1)
        out.str().reserve(room);
}

CString COXHtmlParser::GetHtmlTitle() {
    CString title;
    if (!m_pTitle)
        return title;
    for (int i = 0; i < m_pTitle->NumObjects(); ++i) {
        COXParserObject* node = m_pTitle->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT)
            title.str().append(node->GetTextView());
    }
    return title;
}

// ---- Writers

void COXHtmlParser::WriteLineBreak(CString& out, bool wholeText) {
    // The last character alone, as COXStringHelper::IsWithCRLF would look at it.
    const int length = out.GetLength();
    if (length > (wholeText ? 0 : m_nWriteBase) && out[length - 1] != L'\r' && out[length - 1] != L'\n') {
        // A line of plain text ends without the blank its last text left (a browser shows none).
        if (m_bPlainText && out[length - 1] == L' ' && length - 1 > (wholeText ? 0 : m_nWriteBase)) {
            out.Truncate(length - 1);
            // A cell's blank after a line break ended the line already.
            if (out[length - 2] == L'\r' || out[length - 2] == L'\n')
                return;
        }
        RoomInPage(out, 2);
        out += L"\r\n";
    }
}

bool COXHtmlParser::FollowsPreEnd(const COXParserElement* element) const {
    // The text after a BR (its children) is not a PRE's while the last text was.
    if (!m_bLastTextPre || element->NumObjects() == 0)
        return false;
    const COXParserObject* next = element->Object(0);
    return next->GetType() == COXParserObject::OX_TEXT && (next->GetFlags() & kPreformattedStyle) == 0;
}

void COXHtmlParser::EndTextLine(CString& out) {
    // A PRE's text that ends with its own line break ended the line (written as markup, its end
    // tag stands after it).
    if (!m_bLineStart)
        WriteLineBreak(out, true);
    m_bLineStart = true;
}

void COXHtmlParser::WriteEmptyLines(CString& out, bool pre) {
    int lines = OwedEmptyLines(pre);
    m_nEmptyLines = 0;
    m_bPreParagraph = false;
    if (out.IsEmpty() || lines == 0)
        return;
    EndTextLine(out);
    for (; lines > 0; --lines) {
        RoomInPage(out, 2);
        out += L"\r\n";
    }
}

void COXHtmlParser::EndPendingLine(CString& out) {
    if (!m_bLinePending)
        return;
    m_bLinePending = false;
    if (!EndsShownLine(out))
        BreakShownLine(out);
}

int COXHtmlParser::WriteObject(CString& out, COXParserObject* node, int html) {
    if (!node)
        return 0;
    switch (node->GetType()) {
        case COXParserObject::OX_ELEMENT:
            return WriteElement(out, static_cast<COXParserElement*>(node), html);
        case COXParserObject::OX_TEXT:
        case COXParserObject::OX_RAWTEXT:
            return WriteText(out, node, html);
        default:
            return 0;
    }
}

int COXHtmlParser::WriteText(CString& out, COXParserObject* node, int html) {
    if (!node || node->GetType() != COXParserObject::OX_TEXT)
        return 0;
    // A page's text that what is written before it may reach is read out of the page first;
    // after it, the next page's text bounds what is written.
    std::wstring fromPage;
    std::wstring_view text = html ? node->GetAttributeView() : node->GetTextView();
    // A page's text that what is written before it does not reach is moved forward in the page.
    bool moveInPage = false;
    const bool pre = (node->GetFlags() & kPreformattedStyle) != 0;
    if (m_bBodyInPage) {
        // The empty lines owed go before it as well.
        const size_t owed = 2 * static_cast<size_t>(OwedEmptyLines(pre));
        const long long offset = PageOffsetOf(node);
        if (offset >= 0) {
            if (m_nNextPageText == m_pageTexts.size() || m_pageTexts[m_nNextPageText] != offset)
                LeavePage(out);  // not read in the order counted
            else {
                ++m_nNextPageText;
                // The line break, the blank and the end mark before it.
                if (static_cast<size_t>(offset) < out.str().size() + 4 + owed + text.size()) {
                    if (!html && (static_cast<size_t>(offset) >= out.str().size() + 3 + owed || offset == 0))
                        moveInPage = true;
                    else {
                        fromPage.assign(text);
                        if (offset == 0)
                            fromPage.front() = m_firstPageChar;
                        text = fromPage;
                    }
                }
            }
        }
    }
    COXParserElement* parent = node->GetParent();
    if (parent && parent->IsName(L"a", 0) && !IsKeepHtmlTag(L"a"))
        return 0;
    if (text.empty())
        return 0;
    if (html)
        EndPendingLine(out);
    // The blank the page has between this text and the one before it, or the line a block
    // before it ended.
    bool blank = node->HasBlankBefore();
    // A PRE's start and end end the line, as a block's do.
    if (!html && m_bLastTextPre != pre)
        m_textSeparator = TextSeparator::Line;
    if (m_textSeparator == TextSeparator::Line)
        EndTextLine(out);
    else if (m_textSeparator == TextSeparator::Blank)
        blank = true;
    m_textSeparator = TextSeparator::None;
    WriteEmptyLines(out, pre);
    // In plain text the page's runs of white space read as one blank, none at a line's start;
    // PRE keeps them as written.
    bool collapse = m_bPlainText && !pre;
    // The text shown ends the line when it ends with a line break it keeps.
    const std::wstring_view shown = html ? node->GetTextView() : text;
    m_bLineStart = !collapse && !shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r');
    m_bLastTextPre = pre;
    if (!html && m_bTakeTexts && node->IsTextViewed()) {
        // A viewed text is appended where it stands (its store goes with the tree).
        RoomInPage(out, text.size() + 1);
        if (moveInPage && m_bBodyInPage && MoveTextInPage(out, text, collapse, blank)) {
            node->DropText();
            return 1;
        }
        if (collapse && HasCollapsibleSpace(text))
            AppendJoinedText(out, CollapsedSpace(text, out), blank, false);
        else
            AppendJoinedText(out, text, blank, false);
        node->DropText();
        return 1;
    }
    if (!html && m_bTakeTexts) {
        // The first text moves in whole; a later one is appended and freed.
        CString taken = node->TakeText();
        // Collapsed where it stands: a page-long text is not copied for it.
        if (collapse && HasCollapsibleSpace(taken.view())) {
            std::wstring& own = taken.str();
            own.resize(static_cast<size_t>(CollapseSpace(own, out, own.data()) - own.data()));
        }
        RoomInPage(out, static_cast<size_t>(taken.GetLength()) + 1);
        if (!m_bBodyInPage && out.IsEmpty() && !blank &&
            out.str().capacity() < static_cast<size_t>(taken.GetLength()))
            out = std::move(taken);
        else
            AppendJoinedText(out, taken.view(), blank, false);
        return 1;
    }
    if (collapse && HasCollapsibleSpace(text))
        AppendJoinedText(out, CollapsedSpace(text, out), blank, false, html != 0, html != 0);
    else
        AppendJoinedText(out, text, blank, false, html != 0, html != 0);
    return 1;
}

int COXHtmlParser::WriteAttributes(CString& out, COXParserElement* element) {
    int written = 0;
    for (int i = 0; i < element->NumAttributes(); ++i) {
        COXAttribute* attribute = element->Attribute(i);
        if (!IsKeepAtrribute(attribute->GetName()))
            continue;
        CString value = attribute->GetStringValue();
        if (value.IsEmpty())
            continue;
        out += L' ';
        out += attribute->GetName();
        out += L'=';
        AppendQuoted(out, value);
        written = 1;
    }
    return written;
}

int COXHtmlParser::WriteElement(CString& out, COXParserElement* element, int html) {
    if (!element || element->GetType() != COXParserObject::OX_ELEMENT)
        return 0;
    const CString& name = element->GetName();
    if (html && !m_nWriteEmpty && element->NumObjects() == 0 && !element->IsName(L"img", 0) &&
        !element->IsName(L"p", 0) && !element->IsName(L"br", 0))
        return 1;
    const COXHtmlTag::_tagTagDescriptor* tag = glbHtmlTagTable.GetTagDescriptor(name);
    const bool kept = html && IsKeepHtmlTag(name);
    const bool block = IsTextBlock(name);
    // Markup keeps its lines at blocks only: a line break after an inline element ("</a>, b",
    // "<time>") is a blank the page does not show.
    const bool breaks = html ? block || (tag && COXHtmlTag::IsHtmlLineTag(tag))
                             : !tag || block || COXHtmlTag::IsTextLineTag(tag);
    const bool centered = element->IsName(L"img", 0) && (element->GetFlags() & 0x4);
    const wchar_t* opening = centered ? L"<center>" : L"";
    const wchar_t* closing = centered ? L"</center>" : L"";

    // The children are written straight into out; line breaks look only at what this element
    // wrote, as if its content had been written into a text of its own.
    bool tagWritten = false;
    if (kept) {
        CString start(L"<");
        start += name;
        int withAttributes = WriteAttributes(start, element);
        start += L'>';
        tagWritten = withAttributes || !(element->IsName(L"a", 0) || element->IsName(L"img", 0));
        if (tagWritten && breaks)
            WriteLineBreak(out);
        // The page's blank before an inline element's first text goes before its tag, not
        // inside it ("one <a>two</a>", not "one<a> two</a>").
        if (tagWritten && !breaks && element->NumObjects() > 0 && !out.IsEmpty()) {
            const COXParserObject* first = element->Object(0);
            const wchar_t last = out[out.GetLength() - 1];
            if (first->GetType() == COXParserObject::OX_TEXT && first->HasBlankBefore() &&
                !first->GetAttributeView().empty() && !IsHtmlSpace(last) && last != 0xA0)
                out += L' ';
        }
        if (tagWritten && !breaks)
            EndPendingLine(out);
        out += opening;
        if (tagWritten)
            out += start;
    }
    // A block whose tag is not kept stands on lines of its own: where the kept tags can say so,
    // a BR ends the line before and after it (its line breaks alone show as blanks).
    const bool droppedBlock = html && breaks && !tagWritten && !(tag && COXHtmlTag::IsEmptyTag(tag));
    const bool breakTags = droppedBlock && IsKeepHtmlTag(L"br");
    if (html && breaks)
        m_bLinePending = false;
    if (breakTags && !EndsShownLine(out))
        BreakShownLine(out);
    if (breaks && (!kept || tagWritten)) {
        if (html) {
            WriteLineBreak(out);
        } else {
            // A BR on a line that shows nothing yet (after a BR, a block, a PRE's line end or
            // end, a text that wrote nothing: a no-break space) shows an empty line; owed to the
            // next text, so that none ends the text.
            const wchar_t last = out.IsEmpty() ? 0 : out[out.GetLength() - 1];
            if (element->IsName(L"br", 0) && last != 0 &&
                (m_textSeparator == TextSeparator::Line || m_bLineStart || last == L'\n' || last == L'\r' ||
                 FollowsPreEnd(element)))
                ++m_nEmptyLines;
            EndTextLine(out);
        }
        m_textSeparator = TextSeparator::None;
    }
    // A paragraph between two lines of a PRE stands apart by an empty line before and after it,
    // as its margins show.
    if (!html && m_bLastTextPre && element->IsName(L"p", 0))
        m_bPreParagraph = true;
    const int contentStart = out.GetLength();
    const int outerBase = m_nWriteBase;
    m_nWriteBase = out.GetLength();
    for (int i = 0; i < element->NumObjects(); ++i)
        WriteObject(out, element->Object(i), html);
    m_nWriteBase = outerBase;
    if (!html && m_bLastTextPre && element->IsName(L"p", 0))
        m_bPreParagraph = true;
    // Text after a block goes on in a new line, text after a control after a blank. The children
    // of an element without content (a BR not written "<br/>") are the text after it in the page:
    // what follows them goes on in their line ("a<br>b<a>c</a>" is "b" and "c" on one line).
    const bool holdsFollowing = element->NumObjects() > 0 && tag && COXHtmlTag::IsEmptyTag(tag);
    if (!html && !holdsFollowing && (block || (breaks && !element->IsName(L"u", 0))))
        m_textSeparator = TextSeparator::Line;
    else if (!html && IsTextControl(name) && m_textSeparator == TextSeparator::None)
        m_textSeparator = TextSeparator::Blank;
    if (!html && element->IsName(L"td", 0) && out.GetLength() > m_nWriteBase) {
        RoomInPage(out, 1);
        out += L' ';
        m_bLineStart = false;
    }
    if (kept) {
        if (tagWritten && !COXHtmlTag::IsEmptyTag(tag)) {
            if (breaks)
                WriteLineBreak(out);
            out += L"</";
            out += name;
            out += L'>';
            if (breaks)
                WriteLineBreak(out);
        }
        out += closing;
    }
    // A block whose tag is not kept still ends its line: its text does not run into the next.
    if (droppedBlock) {
        // What follows inline starts a line of its own (a block that follows breaks it itself).
        if (breakTags && out.GetLength() > contentStart)
            m_bLinePending = true;
        WriteLineBreak(out);
    }
    return 1;
}

// ---- Images and entities

int COXHtmlParser::IsValidImageElement(COXParserElement* element, int minWidth, int minHeight) {
    if (!element || !element->IsName(L"img", 0))
        return 0;
    CString src = element->AttributeValue(L"src");
    if (src.IsEmpty())
        return 0;
    bool widthGiven = false, heightGiven = false;
    int width = SizeAttribute(element, L"width", 400, widthGiven);
    int height = SizeAttribute(element, L"height", 400, heightGiven);
    if ((!widthGiven || !heightGiven) && src.GetLength() > 4 && EndsWithNoCase(src, L".gif"))
        return 0;
    return width >= minWidth && height >= minHeight ? 1 : 0;
}

int COXHtmlParser::IsEntityString(const wchar_t* text) {
    if (!text)
        return 0;
    if (*text == L'#') {
        const wchar_t* p = text + 1;
        bool hex = *p == L'x' || *p == L'X';
        if (hex)
            ++p;
        for (; *p; ++p) {
            bool digit = (*p >= L'0' && *p <= L'9') ||
                         (hex && ((*p >= L'a' && *p <= L'f') || (*p >= L'A' && *p <= L'F')));
            if (!digit)
                return 0;
        }
        return 1;
    }
    return glbParserEntity.FindEntity(text) ? 1 : 0;
}

int COXShownTextParser::WriteText(CString& out, COXParserObject* node, int) {
    return COXHtmlParser::WriteText(out, node, 1);
}

CString COXShownTextParser::GetShownText() {
    CString text = GetTextBody(L"");
    COXRegExpression::ReplaceString(text, L"<[^>]*>", L"");
    // A no-break space at a line's end shows as nothing.
    std::wstring shown;
    shown.reserve(text.str().size());
    const std::wstring_view raw = text.view();
    for (size_t start = 0; start <= raw.size();) {
        const size_t end = std::min(raw.find_first_of(L"\r\n", start), raw.size());
        std::wstring_view line = raw.substr(start, end - start);
        while (const size_t length = NoBreakReferenceBefore(line))
            line.remove_suffix(length);
        shown.append(line);
        if (end < raw.size())
            shown += raw[end];
        start = end + 1;
    }
    text = CString(std::move(shown));
    std::wstring decoded;
    decoded.reserve(text.str().size());
    COXHtmlEntity::AppendDecoded(decoded, text.view());
    return CString(std::move(decoded));
}
