// One worksheet from the first table of an HTML page.
#include "OvAppDBAMod/OXHtmlTableReader.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXParserObject.h"
#include "OrvoPlatform/core/Number.h"

namespace {

// Markup openings a page may hold: a table of about half a million cells.
constexpr int kMaxElements = 8 << 20;

// The page parser with the texts left raw: the page parser would wrap a text in the markup of
// the decorating tags around it (font, strong), which a cell does not show.
class TableParser : public COXHtmlParser {
protected:
    int AddObjectToElement(COXParserElement* element, COXParserObject* node) override {
        if (node && node->GetType() == COXParserObject::OX_TEXT) {
            // White space skipped before the text (between inline elements, "<b>x</b> <i>y</i>")
            // is a blank before it; the text's own white space stays in it.
            node->SetBlankBefore(m_bBlankSkipped);
            m_bBlankSkipped = false;
            return COXParser::AddObjectToElement(element, node);
        }
        return COXHtmlParser::AddObjectToElement(element, node);
    }
    // The parser skips what u_isspace takes for white space; a run holding an ideographic or a
    // no-break space is text, which the cell shows (a leading "\u3000\u3000" indent), the blanks
    // before it too.
    const wchar_t* KeptSpaceBefore(const wchar_t* space) override {
        if (const wchar_t* kept = COXHtmlParser::KeptSpaceBefore(space))
            return kept;
        for (const wchar_t* at = space; at && *at && IsWhiteSpace(*at); ++at)
            if (*at >= 0x80)
                return space;
        return nullptr;
    }
};

COXParserElement* AsElement(COXParserObject* node) {
    return node && node->GetType() == COXParserObject::OX_ELEMENT ? static_cast<COXParserElement*>(node)
                                                                  : nullptr;
}

// The first element of the name below element, depth first.
COXParserElement* FindFirst(COXParserElement* element, const wchar_t* name) {
    for (int i = 0; i < element->NumObjects(); ++i)
        if (COXParserElement* child = AsElement(element->Object(i))) {
            if (child->IsName(name, 0))
                return child;
            if (COXParserElement* found = FindFirst(child, name))
                return found;
        }
    return nullptr;
}

// The raw texts below element, a line break ("<br>", a line of its cell) starting the next line.
void CollectText(COXParserElement* element, std::vector<std::wstring>& lines) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        COXParserObject* node = element->Object(i);
        if (node->GetType() == COXParserObject::OX_TEXT || node->GetType() == COXParserObject::OX_RAWTEXT) {
            // As written: the white space folds before the references are read.
            if (node->HasBlankBefore())
                lines.back() += L' ';
            lines.back() += node->GetAttributeStr().view();
        } else if (COXParserElement* child = AsElement(node)) {
            if (child->IsName(L"br", 0))
                lines.emplace_back();
            CollectText(child, lines);
        }
    }
}

// Whether the reference after an "&" that reads a blank is a no-break space ("&nbsp;",
// "&#160;", "&#xa0;"), not "&#32;".
bool NoBreakReference(std::wstring_view reference) {
    if (reference.empty() || reference[0] != L'#')
        return true;  // no named reference but "&nbsp;" reads a blank
    size_t i = 1;
    const bool hex = i < reference.size() && (reference[i] == L'x' || reference[i] == L'X');
    i += hex ? 1 : 0;
    while (i < reference.size() && reference[i] == L'0')
        ++i;
    std::wstring digits;
    for (; i < reference.size() && reference[i] != L';'; ++i)
        digits += static_cast<wchar_t>(std::towlower(reference[i]));
    return digits == (hex ? L"a0" : L"160");
}

// A line's text with the references read once ("&amp;lt;" gives "&lt;") and each run of what
// reads as the markup's white space as one blank, none at the line's ends. A no-break space,
// written or as a reference, is a blank that does not fold, as a spreadsheet shows it.
CString Squeeze(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::wstring read;
    bool blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        read.clear();
        bool noBreak = text[i] == L'\u00A0';
        size_t used = 0;
        if (text[i] == L'&')
            used = COXHtmlEntity::ReadReference(text, i + 1, read);
        if (used > 0)
            noBreak = read == L" " && NoBreakReference(text.substr(i + 1, used));
        else
            read.assign(1, text[i]);
        i += used;
        for (wchar_t c : read) {
            if (!noBreak && (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f')) {
                blank = !out.empty();
                continue;
            }
            if (blank)
                out += L' ';
            blank = false;
            out += noBreak ? L' ' : c;
        }
    }
    return CString(std::move(out));
}

// The cell's text without blanks at its ends; empty when it holds only blanks, line breaks and
// ideographic spaces (a spacer row shows nothing).
CString TrimCell(const CString& text) {
    const std::wstring_view view = text.view();
    if (view.find_first_not_of(L" \n\u3000") == std::wstring_view::npos)
        return CString();
    const size_t first = view.find_first_not_of(L' ');
    const size_t last = view.find_last_not_of(L' ');
    return CString(std::wstring(view.substr(first, last - first + 1)));
}

class TableWalker {
public:
    explicit TableWalker(COXSheetCells& cells) : m_cells(cells) {}

    // Rows below element, not entering nested tables.
    bool Walk(COXParserElement* element, CString& error) {
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserElement* child = AsElement(element->Object(i));
            if (!child || child->IsName(L"table", 0))
                continue;
            if (child->IsName(L"tr", 0)) {
                if (!Row(child, error))
                    return false;
            } else if (!Walk(child, error)) {
                return false;
            }
        }
        return true;
    }

private:
    bool Row(COXParserElement* tr, CString& error) {
        if (++m_row > COXSheetCells::kMaxRows) {
            error =
                COXSheetText::ReaderText(L"ID_WORKBOOK_HTMLROWS", L"the table has more than 1048576 rows");
            return false;
        }
        int column = 1;
        for (int i = 0; i < tr->NumObjects(); ++i) {
            COXParserElement* cell = AsElement(tr->Object(i));
            if (!cell || !(cell->IsName(L"td", 0) || cell->IsName(L"th", 0)))
                continue;
            if (column > COXSheetCells::kMaxColumns) {
                error = COXSheetText::ReaderText(L"ID_WORKBOOK_HTMLCOLUMNS",
                                                 L"row %s has more than 16384 columns",
                                                 {CString(std::to_wstring(m_row))});
                return false;
            }
            std::vector<std::wstring> lines(1);
            CollectText(cell, lines);
            // Each line's white space squeezed; lines joined by "\n".
            CString text;
            for (size_t line = 0; line < lines.size(); ++line) {
                CString squeezed = Squeeze(lines[line]);
                text += line ? L"\n" + squeezed : squeezed;
            }
            text = TrimCell(text);
            // The export's text mark before a value a spreadsheet would take as a formula.
            if (text.GetLength() > 1 && text[0] == L'\'' && wcschr(L"=+-@'", text[1]))
                text = text.Mid(1);
            if (!text.IsEmpty())
                m_cells.SetText(m_row, column, text.view());
            int span = TextToInt(cell->AttributeValue(L"colspan"));
            column += std::clamp(span, 1, COXSheetCells::kMaxColumns);
        }
        return true;
    }

    COXSheetCells& m_cells;
    int m_row = 0;
};

// The text of the first <x:Name> element, or empty.
CString SheetName(const CString& text) {
    std::wstring_view view = text.view();
    const std::wstring_view open = L"<x:name>";
    for (size_t at = view.find(L'<'); at != std::wstring_view::npos; at = view.find(L'<', at + 1)) {
        if (view.size() - at < open.size())
            break;
        bool same = true;
        for (size_t k = 0; k < open.size() && same; ++k)
            same = (view[at + k] | (view[at + k] < 0x80 ? 0x20 : 0)) == open[k];
        if (!same)
            continue;
        size_t start = at + open.size();
        size_t end = view.find(L'<', start);
        if (end == std::wstring_view::npos)
            return CString();
        return TrimCell(Squeeze(view.substr(start, end - start)));
    }
    return CString();
}

}  // namespace

bool COXHtmlTableReader::Read(const CString& text, const CString& title, std::vector<COXSheetData>& sheets,
                              CString& error) {
    sheets.clear();
    TableParser parser;
    parser.SetMaxElements(kMaxElements);
    parser.Parse(text.GetString(), L"", L"");
    if (parser.IsOverElementLimit()) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_HTMLELEMENTS", L"the page has more than %s elements",
                                         {CString(std::to_wstring(kMaxElements))});
        return false;
    }
    COXParserElement* table = FindFirst(parser.Root(), L"table");
    if (!table) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_HTMLNOTABLE", L"the page holds no table");
        return false;
    }
    COXSheetData sheet;
    sheet.name = SheetName(text);
    if (sheet.name.IsEmpty())
        sheet.name = title;
    if (!TableWalker(sheet.cells).Walk(table, error))
        return false;
    sheets.push_back(std::move(sheet));
    return true;
}
