// Body writing of the article recogniser.
#include <algorithm>
#include <utility>

#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/recognise/OXTreeText.h"

namespace SpiderKParser {

namespace {

// A long gallery beside at least this many characters of the article's paragraphs is no
// article text (as the scorer reads it).
constexpr int kGalleryArticle = 500;

bool IsElement(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT;
}
bool IsText(const COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_TEXT;
}
bool EndsLine(const CString& text) {
    if (text.IsEmpty())
        return true;
    wchar_t last = text[text.GetLength() - 1];
    return last == L'\r' || last == L'\n';
}
void LineBreak(CString& text) {
    if (!EndsLine(text))
        text += L"\r\n";
}
// Appends a piece written apart (an element's content): its leading blank, the page's blank
// before its first text, goes only where out does not already end with white space; an empty out
// keeps it, as out is a piece itself that is joined to the text before it later. The piece is
// taken: an empty out takes it whole, so an element's text climbs its ancestors without a copy.
void AppendPiece(CString& out, CString&& piece) {
    if (piece.IsEmpty())
        return;
    if (out.IsEmpty()) {
        out = std::move(piece);
        return;
    }
    // A piece that begins with a line break (a br first in a span) adds none to a line ended.
    if (piece.GetLength() >= 2 && piece[0] == L'\r' && piece[1] == L'\n' && !out.IsEmpty() && EndsLine(out)) {
        out.str().append(piece.view().substr(2));
        return;
    }
    if (piece[0] == L' ' && !out.IsEmpty() && TextChars::IsUSpace(out[out.GetLength() - 1])) {
        out.str().append(piece.view().substr(1));
        return;
    }
    out += piece;
}
// Opening brackets less closing ones in text.
int BracketBalance(std::wstring_view text) {
    int balance = 0;
    for (const wchar_t c : text) {
        if (c == L'(' || c == L'[' || c == L'\uFF08' || c == L'\u3010')
            ++balance;
        else if (c == L')' || c == L']' || c == L'\uFF09' || c == L'\u3011')
            --balance;
    }
    return balance;
}
bool IsTableTag(const COXParserElement* element) {
    return element->IsName(L"table", 0) || element->IsName(L"tr", 0) || element->IsName(L"td", 0) ||
           element->IsName(L"hr", 0);
}

// The paragraph an element stands in, through inline elements only; null outside one.
COXParserElement* ParagraphAround(COXParserElement* element) {
    for (COXParserElement* at = element->GetParent(); at; at = at->GetParent()) {
        if (at->IsName(L"p", 0))
            return at;
        const CString& name = at->GetName();
        if (glbHtmlTagTable.IsTextLineTag(name) || IsTableTag(at) || at->IsName(L"figure", 0) ||
            at->IsName(L"li", 0))
            return nullptr;
    }
    return nullptr;
}
// Whether the element's content holds any text that is not white space.
bool HoldsText(const COXParserElement* element) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            for (const wchar_t c : node->GetTextView())
                if (!TextChars::IsUSpace(c))
                    return true;
        } else if (IsElement(node) && HoldsText(static_cast<const COXParserElement*>(node))) {
            return true;
        }
    }
    return false;
}

// A br right after a br that shows nothing (its text only white space): "a<br><br>b" shows an
// empty line.
bool FollowsEmptyBreak(const COXParserElement* element) {
    const COXParserElement* parent = element->GetParent();
    if (!parent || !element->IsName(L"br", 0))
        return false;
    for (int i = 1; i < parent->NumObjects(); ++i) {
        if (parent->Object(i) != element)
            continue;
        const COXParserObject* before = parent->Object(i - 1);
        return IsElement(before) && static_cast<const COXParserElement*>(before)->IsName(L"br", 0) &&
               !HoldsText(static_cast<const COXParserElement*>(before));
    }
    return false;
}

}  // namespace

int COXTextParser::WriteBodyObject(COXParserObject* node, _tagTextBlock& block) {
    if (IsText(node))
        return WriteTextObject(node, block);
    if (IsElement(node))
        return WriteBodyElement(static_cast<COXParserElement*>(node), block);
    return 0;
}

void COXTextParser::AppendTextObject(COXParserObject* text, _tagTextBlock& block) {
    const bool blank = text->HasBlankBefore();
    // Outside PRE the source's line breaks and indents are one blank in both bodies: the stored
    // body keeps the HTML body's white space as its own.
    const bool collapse = (text->GetFlags() & kPreformattedStyle) == 0;
    // The HTML text is trimmed: a no-break space it began with ("</code>&#160;is") is its blank.
    const std::wstring_view shown = text->GetTextView();
    const bool htmlBlank = blank || (!shown.empty() && TextChars::IsUSpace(shown[0]));
    AppendJoinedText(block.strBodyHtml, text->GetAttributeView(), htmlBlank, collapse, true);
    AppendJoinedText(block.strBodyText, shown, blank, collapse);
}

int COXTextParser::CheckMemoryText(COXParserObject* text, int kind, int& checks, int& checked) {
    checked = 0;
    if (!m_pParserMemory || checks >= 21 || text->GetFlags() != 0)
        return 0;
    const DWORD mark = text->GetData();
    if (!(mark & 4) && !(mark & 0x20))
        return 0;
    if (m_pParserMemory->IsMemoryText(text->GetText(), kind, 1)) {
        m_bMemoryShaped = true;
        return 1;
    }
    ++checks;
    checked = 1;
    return 0;
}

void COXTextParser::Learn(const CString& text, int kind) {
    if (m_bLearning && m_pParserMemory)
        m_Learned.emplace_back(text, kind);
}

void COXTextParser::KeepLearnedTexts() {
    if (m_pParserMemory)
        for (const auto& [text, kind] : m_Learned)
            m_pParserMemory->AddMemoryText(text, kind);
    m_Learned.clear();
}

int COXTextParser::WriteTextObject(COXParserObject* text, _tagTextBlock& block) {
    const DWORD mark = text->GetData();
    if (!block.bTitleSeen) {
        if (text != m_pTitle)
            return 0;
        block.bTitleSeen = 1;
        CString title = text->GetText();
        title.Replace(L"\t", L" ");
        // An ideographic space is widened when the title is put on one line, after its blanks
        // are folded.
        title.Replace(L"\uE4C6", L"  ");
        title.Replace(L"\uE5E5", L"  ");
        title.Trim();
        block.strTitle = title;
        return 1;
    }
    if (!block.bBodyStarted) {
        if (mark & 0x10)
            return 0;
        if (!m_LeadTexts.empty() &&
            std::find(m_LeadTexts.begin(), m_LeadTexts.end(), text) != m_LeadTexts.end()) {
            // The line of the first paragraph text starts the body whole: a linked or short
            // first word ("<a>WeWork</a> is ...") stays with its sentence.
            block.bTextSeen = 1;
            AppendTextObject(text, block);
            return 1;
        }
        if (text == m_pFirstParagraph) {
            block.bBodyStarted = 1;
            AppendTextObject(text, block);
            CheckFirstParagraph(text->GetText(), block);
            if (text == m_pLastParagraph) {
                block.bBodyEnded = 1;
                block.nOpenBrackets = std::max(0, BracketBalance(text->GetTextView()));
                CheckLastParagraph(text->GetText(), block);
            }
            return 1;
        }
        if (!block.bTextSeen) {
            // A short line before the first text is none of the article's, but a standfirst.
            if (((mark & 1) && !InStandfirst(text)) || (mark & 0x20) || text->GetTextView().empty())
                return 0;
            block.bTextSeen = 1;
        }
        int checked = 0;
        if (CheckMemoryText(text, 1, block.nHeaderChecks, checked))
            return 0;
        AppendTextObject(text, block);
        if (checked && m_bLearning)
            Learn(text->GetText(), 1);
        return 1;
    }
    if (mark & 0x10)
        return 0;
    if (block.bBodyEnded) {
        // The lines after the last paragraph text in its paragraph element.
        if (m_pLastBlock && Inside(text, m_pLastBlock)) {
            AppendTextObject(text, block);
            return 1;
        }
        // The last paragraph's line up to its closing bracket ("(<a>www.example.com</a>), ...").
        if (block.nOpenBrackets == 0)
            return 0;
        AppendTextObject(text, block);
        block.nOpenBrackets = std::max(0, block.nOpenBrackets + BracketBalance(text->GetTextView()));
        return 1;
    }
    if (text == m_pLastParagraph) {
        block.bBodyEnded = 1;
        block.nOpenBrackets = std::max(0, BracketBalance(text->GetTextView()));
        AppendTextObject(text, block);
        CheckLastParagraph(text->GetText(), block);
        return 1;
    }
    int checked = 0;
    if (CheckMemoryText(text, 2, block.nBodyChecks, checked))
        return 0;
    AppendTextObject(text, block);
    if (checked && m_bLearning)
        Learn(text->GetText(), 2);
    return 1;
}

int COXTextParser::HasNestedTable(COXParserElement* element) {
    if (!element)
        return 0;
    if (element->IsName(L"table", 0))
        return 1;
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsElement(node) && HasNestedTable(static_cast<COXParserElement*>(node)))
            return 1;
    }
    return 0;
}

void COXTextParser::CollectCellItems(COXParserElement* element, std::vector<COXParserObject*>& items) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            items.push_back(node);
        } else if (IsElement(node)) {
            auto* child = static_cast<COXParserElement*>(node);
            if (child->IsName(L"a", 0) || child->IsName(L"img", 0))
                items.push_back(child);
            else
                CollectCellItems(child, items);
        }
    }
}

void COXTextParser::WriteCellContent(COXParserElement* element, CString& out, int withTags) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (IsText(node)) {
            AppendJoinedText(out, node->GetText().view(), node->HasBlankBefore(), false);
        } else if (IsElement(node)) {
            auto* child = static_cast<COXParserElement*>(node);
            if (withTags) {
                out += L"<" + child->GetName();
                WriteAttributes(out, child);
                out += L">";
            }
            WriteCellContent(child, out, withTags);
            if (withTags)
                out += L"</" + child->GetName() + L">";
        }
    }
}

int COXTextParser::WriteDataTable(COXParserElement* table, _tagTextBlock& block) {
    for (int i = 0; i < table->NumObjects(); ++i) {
        COXParserObject* node = table->Object(i);
        if (IsElement(node) && HasNestedTable(static_cast<COXParserElement*>(node)))
            return 0;
    }
    int cells = 0, qualifying = 0;
    for (int r = 0; r < table->NumObjects(); ++r) {
        COXParserObject* row = table->Object(r);
        if (!IsElement(row) || !static_cast<COXParserElement*>(row)->IsName(L"tr", 0))
            continue;
        auto* tr = static_cast<COXParserElement*>(row);
        for (int c = 0; c < tr->NumObjects(); ++c) {
            ++cells;
            COXParserObject* cell = tr->Object(c);
            if (!IsElement(cell) || !static_cast<COXParserElement*>(cell)->IsName(L"td", 0))
                continue;
            std::vector<COXParserObject*> items;
            CollectCellItems(static_cast<COXParserElement*>(cell), items);
            bool all = true;
            for (COXParserObject* item : items) {
                if (!IsText(item) || item->GetData() != 4) {
                    all = false;
                    break;
                }
            }
            if (all)
                ++qualifying;
        }
    }
    if (table->NumObjects() < 3 || cells <= 7 || qualifying < static_cast<int>(2 * cells * 0.33333334f))
        return 0;
    CString html = L"\r\n<" + table->GetName();
    WriteAttributes(html, table);
    html += L">\r\n";
    CString text;
    for (int r = 0; r < table->NumObjects(); ++r) {
        COXParserObject* row = table->Object(r);
        if (!IsElement(row) || !static_cast<COXParserElement*>(row)->IsName(L"tr", 0))
            continue;
        auto* tr = static_cast<COXParserElement*>(row);
        html += L"<" + tr->GetName();
        WriteAttributes(html, tr);
        html += L">\r\n";
        text += L"\r\n";
        for (int c = 0; c < tr->NumObjects(); ++c) {
            COXParserObject* cell = tr->Object(c);
            if (!IsElement(cell) || !static_cast<COXParserElement*>(cell)->IsName(L"td", 0))
                continue;
            auto* td = static_cast<COXParserElement*>(cell);
            html += L"<" + td->GetName();
            WriteAttributes(html, td);
            html += L">";
            WriteCellContent(td, html, 1);
            html += L"</" + td->GetName() + L">\r\n";
            WriteCellContent(td, text, 0);
            if (c != tr->NumObjects() - 1)
                text += L"    ";
        }
        html += L"</" + tr->GetName() + L">\r\n";
    }
    html += L"</" + table->GetName() + L">\r\n";
    block.strBodyHtml += html;
    block.strBodyText += text;
    return 1;
}

bool COXTextParser::IsGalleryInBody(COXParserElement* element, const _tagTextBlock& block) const {
    if (!block.bBodyStarted || block.bBodyEnded || !IsLongGallery(element) || Inside(m_pTitle, element) ||
        Inside(m_pFirstParagraph, element) || Inside(m_pLastParagraph, element) || LinksAway(element))
        return false;
    // A photo essay's captions are its text: the gallery is furniture only beside an article of
    // some length of its own.
    int outside = 0;
    bool started = false;
    for (COXParserObject* paragraph : m_Paragraphs) {
        started = started || paragraph == m_pFirstParagraph;
        if (started && !Inside(paragraph, element))
            outside += static_cast<int>(paragraph->GetTextView().size());
        if (paragraph == m_pLastParagraph || outside >= kGalleryArticle)
            break;
    }
    return outside >= kGalleryArticle;
}

void COXTextParser::WriteGalleryPictures(COXParserElement* element, _tagTextBlock& block, int depth) {
    for (int i = 0; i < element->NumObjects() && depth <= COXParser::kMaxElementLevel; ++i) {
        COXParserObject* node = element->Object(i);
        if (!IsElement(node) || (node->GetData() & 0x40))
            continue;
        auto* child = static_cast<COXParserElement*>(node);
        if (child->IsName(L"img", 0)) {
            if (child->AttributeValue(L"src").Left(5).CompareNoCase(L"data:") != 0)
                WriteBodyElement(child, block);
        } else if (!child->IsName(L"noscript", 0)) {
            WriteGalleryPictures(child, block, depth + 1);
        }
    }
}

int COXTextParser::WriteBodyElement(COXParserElement* element, _tagTextBlock& block) {
    if (block.bBodyEnded && !(m_pLastBlock && Inside(element, m_pLastBlock))) {
        // A line break or a block ends the last paragraph's line.
        if (block.nOpenBrackets == 0)
            return 0;
        if (element->IsName(L"br", 0) || IsTableTag(element) ||
            glbHtmlTagTable.IsTextLineTag(element->GetName()) || PartsText(element->GetName())) {
            block.nOpenBrackets = 0;
            return 0;
        }
    }
    // Page furniture up to the end of the body is no article text, nor is what the page hides;
    // before the title that keeps a menu's story pictures out.
    // Only an element that is furniture itself can be the outermost furniture around it: the
    // walk up to the container is made for those alone.
    if ((element->GetData() & 0x40) ||
        (m_bMeasured && m_Measure.IsFurnitureBlock(element) && FurnitureAround(element, true) == element))
        return 0;
    // A shop's box between the paragraphs (a product, its price and a buy button) is no article text.
    if (block.bBodyStarted && IsShoppingBox(element) && !Inside(m_pFirstParagraph, element) &&
        !Inside(m_pLastParagraph, element))
        return 0;
    if (IsGalleryInBody(element, block)) {
        WriteGalleryPictures(element, block, 0);
        return 1;
    }
    // The element's piece is written apart; the state goes over to it and comes back.
    _tagTextBlock copy;
    copy.TakeStateFrom(block);
    const bool isTable = element->IsName(L"table", 0);
    bool tableWritten = isTable && WriteDataTable(element, copy);
    if (!tableWritten) {
        for (int i = 0; i < element->NumObjects(); ++i)
            WriteBodyObject(element->Object(i), copy);
    }
    const CString& name = element->GetName();
    bool writeTag = IsKeepHtmlTag(name) != 0;
    bool line = false;
    if (IsTableTag(element)) {
        writeTag = false;
        line = true;
    } else if (element->GetData() & 0x10) {
        writeTag = false;
    } else if (writeTag && glbHtmlTagTable.IsHtmlLineTag(name)) {
        line = true;
    }
    const bool textLine = glbHtmlTagTable.IsTextLineTag(name) || IsTableTag(element);
    // A line break that comes first in an inline element's text (a br first in a span) is kept
    // at the start of that piece, so the text it joins breaks there.
    if (textLine && block.strBodyText.IsEmpty() && (block.bBodyStarted || block.bTextSeen))
        block.strBodyText = L"\r\n";
    else if (textLine)
        LineBreak(block.strBodyText);
    // A br after an empty one keeps the empty line the page shows. Brs between paragraphs, in
    // none, part them no more than their ends do (as the scored body writes them).
    const bool isBreak = element->IsName(L"br", 0);
    const bool written = block.bBodyStarted || block.bTextSeen;
    const bool betweenParagraphs =
        isBreak && block.strBodyHtml.Right(6) == L"</p>\r\n" && !ParagraphAround(element);
    if (isBreak && written && !betweenParagraphs && FollowsEmptyBreak(element))
        block.strBodyText += L"\r\n";
    // A block written without a line break (li, dd ...) still stands apart from its neighbours.
    const bool apart = !textLine && PartsText(name) && !copy.strBodyText.IsEmpty();
    if (apart && !block.strBodyText.IsEmpty() &&
        !TextChars::IsUSpace(block.strBodyText[block.strBodyText.GetLength() - 1]))
        block.strBodyText += L' ';
    const bool wroteText = !copy.strBodyText.IsEmpty();
    AppendPiece(block.strBodyText, std::move(copy.strBodyText));
    if (apart && !TextChars::IsUSpace(block.strBodyText[block.strBodyText.GetLength() - 1]))
        block.strBodyText += L' ';
    // The text after a line of its own (a heading, a paragraph) starts a line too. A br holds the
    // text that follows it up to the next tag: that line goes on after it ("will <a>...").
    if (textLine && wroteText && !element->IsName(L"br", 0))
        LineBreak(block.strBodyText);
    if (line)
        LineBreak(block.strBodyHtml);
    if (copy.strBodyHtml.IsEmpty()) {
        if (element->IsName(L"img", 0)) {
            if (IsValidImageElement(element, 150, 150)) {
                // A picture inside a paragraph, also through a link around it, stays in it: the
                // paragraph is centred only when the picture is all it shows.
                COXParserElement* paragraph = ParagraphAround(element);
                const bool inP = paragraph != nullptr;
                if (inP && !HoldsText(paragraph))
                    CenterElement(paragraph);
                else if (!inP)
                    block.strBodyHtml += L"<p style=\"text-align:center;\">\r\n";
                // Inside its paragraph the picture keeps the page's blank before it.
                if (inP && element->HasBlankBefore() && !block.strBodyHtml.IsEmpty() &&
                    !TextChars::IsUSpace(block.strBodyHtml[block.strBodyHtml.GetLength() - 1]))
                    block.strBodyHtml += L' ';
                block.strBodyHtml += L"<" + name;
                WriteAttributes(block.strBodyHtml, element);
                block.strBodyHtml += L">\r\n";
                if (!inP)
                    block.strBodyHtml += L"</p>\r\n";
            }
        } else if (isBreak) {
            // A line break of the paragraph, also first in an inline element's piece (a br first
            // in a span); none before the body's first text.
            if ((!block.strBodyHtml.IsEmpty() || written) && !betweenParagraphs)
                block.strBodyHtml += L"<br>\r\n";
        } else if (element->IsName(L"p", 0)) {
            // An empty paragraph first in an inline element's piece breaks there too.
            if (block.strBodyHtml.IsEmpty() ? (block.bBodyStarted || block.bTextSeen) != 0
                                            : block.strBodyHtml.Right(5) != L"<p>\r\n")
                block.strBodyHtml += L"<p>\r\n";
        } else if (line) {
            LineBreak(block.strBodyHtml);
        }
    } else if (isBreak) {
        // The br stays a line break of its paragraph, the text it holds after it; none before the
        // body's first text.
        if ((!block.strBodyHtml.IsEmpty() || written) && !betweenParagraphs)
            block.strBodyHtml += L"<br>\r\n";
        AppendPiece(block.strBodyHtml, std::move(copy.strBodyHtml));
    } else if (writeTag) {
        block.strBodyHtml += L"<" + name;
        WriteAttributes(block.strBodyHtml, element);
        block.strBodyHtml += L">";
        if (line)
            block.strBodyHtml += L"\r\n";
        AppendPiece(block.strBodyHtml, std::move(copy.strBodyHtml));
        if (!glbHtmlTagTable.IsEmptyTag(name)) {
            if (line)
                LineBreak(block.strBodyHtml);
            block.strBodyHtml += L"</" + name + L">";
            if (line)
                block.strBodyHtml += L"\r\n";
        }
    } else {
        AppendPiece(block.strBodyHtml, std::move(copy.strBodyHtml));
        if (line)
            LineBreak(block.strBodyHtml);
    }
    block.TakeStateFrom(copy);  // the bodies stay: only the state comes back
    return 1;
}

}  // namespace SpiderKParser
