// The worksheets of an .xlsx package.
#include "OvAppDBAMod/OXXlsxReader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/OleDateTime.h"

namespace {

const wchar_t kChartSheetType[] = L"/chartsheet";
const wchar_t kSharedStringsType[] = L"/sharedStrings";
const wchar_t kStylesType[] = L"/styles";

// The name after its prefix, as a text of its own: tag names come back as temporaries.
CString LocalName(const CString& name) {
    std::wstring_view view = name.view();
    size_t colon = view.rfind(L':');
    return CString(colon == std::wstring_view::npos ? view : view.substr(colon + 1));
}

// The next element under the current parent whose local name is local.
bool FindLocal(COXMarkup& doc, std::wstring_view local) {
    while (doc.FindElem())
        if (LocalName(doc.GetTagName()).view() == local)
            return true;
    return false;
}

// The attribute of the main element whose local name is local; empty when none.
CString AttribLocal(const COXMarkup& doc, std::wstring_view local) {
    for (int n = 0;; ++n) {
        CString name = doc.GetAttribName(n);
        if (name.IsEmpty())
            return CString();
        if (LocalName(name).view() == local)
            return doc.GetAttrib(name);
    }
}

bool EndsWith(const CString& text, std::wstring_view tail) {
    return text.view().size() >= tail.size() && text.view().substr(text.view().size() - tail.size()) == tail;
}

// Loads a part as an XML document; false with a text naming the part.
bool LoadPart(const CZipReader& package, const std::string& part, COXMarkup& doc, CString& error) {
    std::string bytes;
    if (!package.ReadEntry(part, bytes, &error))
        return false;
    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3);
    doc.SetDoc(CString::FromUtf8(view));
    std::string().swap(bytes);
    if (!doc.IsWellFormed()) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_NOTXML", L"the part %s is not well-formed XML: %s",
                                         {CString::FromUtf8(part), doc.GetError()});
        return false;
    }
    return true;
}

// The part a relationship target names: absolute from the package root, else relative to the
// folder; false when it climbs out of the package.
bool ResolveTarget(const CString& target, const std::string& folder, std::string& part) {
    std::string path = target.ToUtf8().str();
    if (path.empty())
        return false;
    std::string joined = path[0] == '/' ? path.substr(1) : folder + path;
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = end + 1;
    }
    part.clear();
    for (const std::string& segment : segments)
        part += (part.empty() ? "" : "/") + segment;
    return !part.empty();
}

struct Relationship {
    CString type;
    CString target;
    bool external = false;
};

bool ReadRelationships(const CZipReader& package, std::map<std::wstring, Relationship>& rels,
                       CString& error) {
    const std::string part = "xl/_rels/workbook.xml.rels";
    if (!package.HasEntry(part))
        return true;  // then every sheet's relationship is missing
    COXMarkup doc;
    if (!LoadPart(package, part, doc, error))
        return false;
    if (!FindLocal(doc, L"Relationships"))
        return true;
    doc.IntoElem();
    while (FindLocal(doc, L"Relationship")) {
        Relationship rel;
        rel.type = AttribLocal(doc, L"Type");
        rel.target = AttribLocal(doc, L"Target");
        rel.external = AttribLocal(doc, L"TargetMode").CompareNoCase(L"External") == 0;
        rels.emplace(AttribLocal(doc, L"Id").str(), std::move(rel));
    }
    return true;
}

// The text of an si or is element: its t, or the joined t of its runs (phonetic runs left out).
CString RichText(COXMarkup& doc) {
    CString text;
    doc.IntoElem();
    while (doc.FindElem()) {
        const CString name = LocalName(doc.GetTagName());
        if (name == L"t") {
            text += COXSheetText::FromCell(doc.GetData());
        } else if (name == L"r") {
            doc.IntoElem();
            while (FindLocal(doc, L"t"))
                text += COXSheetText::FromCell(doc.GetData());
            doc.OutOfElem();
        }
    }
    doc.OutOfElem();
    return text;
}

bool ReadSharedStrings(const CZipReader& package, const std::string& part, std::vector<CString>& strings,
                       CString& error) {
    COXMarkup doc;
    if (!LoadPart(package, part, doc, error))
        return false;
    if (!FindLocal(doc, L"sst"))
        return true;
    doc.IntoElem();
    while (FindLocal(doc, L"si"))
        strings.push_back(RichText(doc));
    return true;
}

// Which cell styles (xf of cellXfs, by index) show numbers as dates. A styles part that is
// missing or unreadable shows none: the cells are still read, as numbers.
std::vector<bool> ReadDateStyles(const CZipReader& package, const std::string& part) {
    std::vector<bool> styles;
    COXMarkup doc;
    CString ignored;
    if (!package.HasEntry(part) || !LoadPart(package, part, doc, ignored) || !FindLocal(doc, L"styleSheet"))
        return styles;
    doc.IntoElem();
    std::map<int, bool> custom;
    while (doc.FindElem()) {
        const CString name = LocalName(doc.GetTagName());
        if (name == L"numFmts") {
            doc.IntoElem();
            while (FindLocal(doc, L"numFmt"))
                custom[COXStringHelper::ParseINT(AttribLocal(doc, L"numFmtId"))] =
                    IsDateFormatCode(AttribLocal(doc, L"formatCode").view());
            doc.OutOfElem();
        } else if (name == L"cellXfs") {
            doc.IntoElem();
            while (FindLocal(doc, L"xf")) {
                const int id = COXStringHelper::ParseINT(AttribLocal(doc, L"numFmtId"));
                const auto found = custom.find(id);
                styles.push_back(found != custom.end() ? found->second : IsBuiltInDateFormat(id));
            }
            doc.OutOfElem();
        }
    }
    return styles;
}

// "B12" to row 12, column 2; false for another form or a cell outside Excel's bounds.
bool ParseReference(const CString& ref, int& row, int& column) {
    std::wstring_view text = ref.view();
    size_t i = 0;
    long long col = 0, r = 0;
    while (i < text.size() &&
           ((text[i] >= L'A' && text[i] <= L'Z') || (text[i] >= L'a' && text[i] <= L'z'))) {
        col = col * 26 + ((text[i] | 0x20) - L'a' + 1);
        if (col > COXSheetCells::kMaxColumns)
            return false;
        ++i;
    }
    const size_t letters = i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        r = r * 10 + (text[i] - L'0');
        if (r > COXSheetCells::kMaxRows)
            return false;
        ++i;
    }
    if (letters == 0 || i == letters || i != text.size() || r < 1)
        return false;
    row = static_cast<int>(r);
    column = static_cast<int>(col);
    return true;
}

// A number in the C locale's form; false for anything else.
bool ParseNumber(const CString& text, double& value) {
    CString trimmed(text);
    trimmed.Trim();
    std::string ascii;
    for (wchar_t c : trimmed.view()) {
        if (c > 0x7F)
            return false;
        ascii += static_cast<char>(c);
    }
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    const char* end = ascii.data() + ascii.size();
    auto [at, code] = std::from_chars(ascii.data(), end, value);
    return !ascii.empty() && code == std::errc() && at == end && std::isfinite(value);
}

// An ISO date, date-time or time as its serial number.
bool ParseIsoDate(const CString& text, double& value) {
    CString trimmed(text);
    trimmed.Trim();
    if (trimmed.Right(1) == L"Z")
        trimmed.Truncate(trimmed.GetLength() - 1);
    int dot = trimmed.ReverseFind(L'.');
    if (dot > 0 && trimmed.Find(L':') >= 0 && dot > trimmed.Find(L':'))
        trimmed.Truncate(dot);  // fractions of a second
    COleDateTime date;
    if (trimmed.IsEmpty() || !date.ParseDateTime(trimmed))
        return false;
    value = static_cast<double>(date);
    return true;
}

class SheetReader {
public:
    SheetReader(const std::vector<CString>& strings, const std::vector<bool>& dateStyles,
                const CString& sheet)
        : m_strings(strings), m_dateStyles(dateStyles), m_sheet(sheet) {}

    bool Read(COXMarkup& doc, COXSheetCells& cells, CString& error) {
        if (!FindLocal(doc, L"worksheet"))
            return true;
        doc.IntoElem();
        if (!FindLocal(doc, L"sheetData"))
            return true;
        doc.IntoElem();
        int row = 0;
        while (FindLocal(doc, L"row")) {
            CString r = AttribLocal(doc, L"r");
            if (r.IsEmpty()) {
                ++row;
            } else {
                double number = 0;
                if (!ParseNumber(r, number) || number < 1 || number > COXSheetCells::kMaxRows ||
                    number != std::floor(number))
                    return Fail(error, COXSheetText::ReaderText(L"ID_WORKBOOK_ROWRANGE",
                                                                L"row %s is out of range", {r}));
                row = static_cast<int>(number);
            }
            if (row > COXSheetCells::kMaxRows)
                return Fail(error,
                            COXSheetText::ReaderText(L"ID_WORKBOOK_ROWPAST", L"a row lies past row 1048576"));
            doc.IntoElem();
            int column = 0;
            while (FindLocal(doc, L"c")) {
                if (!ReadCell(doc, cells, row, column, error))
                    return false;
            }
            doc.OutOfElem();
        }
        return true;
    }

private:
    bool Fail(CString& error, const CString& text) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_SHEET", L"sheet \"%s\": %s", {m_sheet, text});
        return false;
    }
    bool FailCell(CString& error, int row, int column, const CString& text) {
        return Fail(error, COXSheetText::ReaderText(L"ID_WORKBOOK_CELL", L"cell %s: %s",
                                                    {CellName(row, column), text}));
    }
    static CString CellName(int row, int column) {
        CString letters;
        for (int c = column; c > 0; c = (c - 1) / 26)
            letters.Insert(0, static_cast<wchar_t>(L'A' + (c - 1) % 26));
        CString name;
        name.Format(L"%s%d", letters.GetString(), row);
        return name;
    }

    bool ReadCell(COXMarkup& doc, COXSheetCells& cells, int& row, int& column, CString& error) {
        CString ref, type, style;
        for (int n = 0;; ++n) {
            CString name = doc.GetAttribName(n);
            if (name.IsEmpty())
                break;
            const CString local = LocalName(name);
            if (local == L"r")
                ref = doc.GetAttrib(name);
            else if (local == L"t")
                type = doc.GetAttrib(name);
            else if (local == L"s")
                style = doc.GetAttrib(name);
        }
        if (ref.IsEmpty()) {
            if (++column > COXSheetCells::kMaxColumns)
                return Fail(error, COXSheetText::ReaderText(L"ID_WORKBOOK_COLUMNPAST",
                                                            L"a cell of row %s lies past column XFD",
                                                            {CellName(row, 1).Mid(1)}));
        } else if (!ParseReference(ref, row, column)) {
            return Fail(error, COXSheetText::ReaderText(L"ID_WORKBOOK_CELLREF",
                                                        L"cell reference \"%s\" is out of range", {ref}));
        }
        CString value;
        bool hasValue = false;
        doc.IntoElem();
        while (doc.FindElem()) {
            const CString name = LocalName(doc.GetTagName());
            if (name == L"v") {
                value = doc.GetData();
                hasValue = true;
            } else if (name == L"is") {
                value = RichText(doc);
                hasValue = true;
            }
        }
        doc.OutOfElem();
        if (!hasValue && type != L"inlineStr")
            return true;  // a cell with a style and no value
        if (type == L"s") {
            double index = 0;
            if (!ParseNumber(value, index) || index < 0 || index != std::floor(index))
                return FailCell(
                    error, row, column,
                    COXSheetText::ReaderText(L"ID_WORKBOOK_STRINGINDEX",
                                             L"shared string index \"%s\" is not a number", {value}));
            if (index >= static_cast<double>(m_strings.size())) {
                CString count;
                count.Format(L"%d", static_cast<int>(m_strings.size()));
                return FailCell(
                    error, row, column,
                    COXSheetText::ReaderText(L"ID_WORKBOOK_STRINGPAST",
                                             L"shared string %s is past the end of the list (%s strings)",
                                             {value, count}));
            }
            cells.SetText(row, column, m_strings[static_cast<size_t>(index)].view());
        } else if (type == L"str" || type == L"inlineStr") {
            cells.SetText(row, column, value.view());
        } else if (type.IsEmpty() || type == L"n") {
            double number = 0;
            if (value.IsEmpty())
                return true;
            if (!ParseNumber(value, number))
                return FailCell(error, row, column,
                                COXSheetText::ReaderText(L"ID_WORKBOOK_NOTNUMBER",
                                                         L"value \"%s\" is not a number", {value}));
            if (IsDateStyle(style))
                cells.SetDate(row, column, number);
            else
                cells.SetNumber(row, column, number);
        } else if (type == L"d") {
            double serial = 0;
            if (!ParseIsoDate(value, serial))
                return FailCell(
                    error, row, column,
                    COXSheetText::ReaderText(L"ID_WORKBOOK_NOTDATE", L"value \"%s\" is not a date", {value}));
            cells.SetDate(row, column, serial);
        } else if (type == L"b") {
            cells.SetKind(row, column, COXCell::boolean, value.Trim() == L"1" ? 1 : 0);
        } else if (type == L"e") {
            cells.SetKind(row, column, COXCell::error);
        } else {
            return FailCell(
                error, row, column,
                COXSheetText::ReaderText(L"ID_WORKBOOK_CELLTYPE", L"unknown cell type \"%s\"", {type}));
        }
        return true;
    }

    bool IsDateStyle(const CString& style) const {
        if (style.IsEmpty())
            return false;
        const int index = COXStringHelper::ParseINT(style);
        return index >= 0 && static_cast<size_t>(index) < m_dateStyles.size() &&
               m_dateStyles[static_cast<size_t>(index)];
    }

    const std::vector<CString>& m_strings;
    const std::vector<bool>& m_dateStyles;
    CString m_sheet;
};

}  // namespace

bool COXXlsxReader::Read(const CZipReader& package, std::vector<COXSheetData>& sheets, CString& error) {
    sheets.clear();
    COXMarkup workbook;
    if (!LoadPart(package, "xl/workbook.xml", workbook, error))
        return false;
    std::map<std::wstring, Relationship> rels;
    if (!ReadRelationships(package, rels, error))
        return false;

    std::vector<CString> strings;
    std::string stringsPart = "xl/sharedStrings.xml";
    for (const auto& [id, rel] : rels)
        if (EndsWith(rel.type, kSharedStringsType) && !rel.external)
            ResolveTarget(rel.target, "xl/", stringsPart);
    if (package.HasEntry(stringsPart) && !ReadSharedStrings(package, stringsPart, strings, error))
        return false;

    std::string stylesPart = "xl/styles.xml";
    for (const auto& [id, rel] : rels)
        if (EndsWith(rel.type, kStylesType) && !rel.external)
            ResolveTarget(rel.target, "xl/", stylesPart);
    const std::vector<bool> dateStyles = ReadDateStyles(package, stylesPart);

    if (!FindLocal(workbook, L"workbook")) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_NOWORKBOOK",
                                         L"the part xl/workbook.xml holds no workbook");
        return false;
    }
    workbook.IntoElem();
    if (FindLocal(workbook, L"sheets")) {
        workbook.IntoElem();
        while (FindLocal(workbook, L"sheet")) {
            const CString name = AttribLocal(workbook, L"name");
            const CString id = AttribLocal(workbook, L"id");
            auto found = rels.find(id.str());
            if (found == rels.end()) {
                error = COXSheetText::ReaderText(L"ID_WORKBOOK_NORELATION",
                                                 L"sheet \"%s\": relationship \"%s\" is missing", {name, id});
                sheets.clear();
                return false;
            }
            if (EndsWith(found->second.type, kChartSheetType))
                continue;
            std::string part;
            if (found->second.external || !ResolveTarget(found->second.target, "xl/", part)) {
                error = COXSheetText::ReaderText(
                    L"ID_WORKBOOK_TARGETOUT",
                    L"sheet \"%s\": the relationship target \"%s\" leaves the package",
                    {name, found->second.target});
                sheets.clear();
                return false;
            }
            COXMarkup doc;
            if (!LoadPart(package, part, doc, error)) {
                error = COXSheetText::ReaderText(L"ID_WORKBOOK_SHEET", L"sheet \"%s\": %s", {name, error});
                sheets.clear();
                return false;
            }
            COXSheetData sheet;
            sheet.name = name;
            if (!SheetReader(strings, dateStyles, name).Read(doc, sheet.cells, error)) {
                sheets.clear();
                return false;
            }
            sheets.push_back(std::move(sheet));
        }
    }
    return true;
}

bool COXXlsxReader::ReadRows(std::string_view rows, const CString& sheet, COXSheetCells& cells,
                             CString& error) {
    COXMarkup doc;
    doc.SetDoc(L"<worksheet><sheetData>" + CString::FromUtf8(rows) + L"</sheetData></worksheet>");
    if (!doc.IsWellFormed()) {
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_SHEET", L"sheet \"%s\": %s", {sheet, doc.GetError()});
        return false;
    }
    const std::vector<CString> strings;
    const std::vector<bool> dateStyles;
    return SheetReader(strings, dateStyles, sheet).Read(doc, cells, error);
}

// Whether a number format code shows a date or a clock time: y, m, d, h or s in its first
// section, outside quotes, brackets ("[Red]", "[$-804]", "[h]") and escaped characters.
bool IsDateFormatCode(std::wstring_view code) {
    for (size_t i = 0; i < code.size(); ++i) {
        const wchar_t c = code[i];
        if (c == L';')
            return false;
        if (c == L'"') {
            const size_t end = code.find(L'"', i + 1);
            if (end == std::wstring_view::npos)
                return false;
            i = end;
        } else if (c == L'[') {
            const size_t end = code.find(L']', i + 1);
            if (end == std::wstring_view::npos)
                return false;
            i = end;
        } else if (c == L'\\' || c == L'_' || c == L'*') {
            ++i;  // the next character is shown, or fills, as it is
        } else {
            switch (c | 0x20) {
                case L'y':
                case L'm':
                case L'd':
                case L'h':
                case L's':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

// Whether a built-in number format (one the styles part need not define) shows a date or a
// time: 14-22 and 45-47, and 27-36 and 50-58, the dates of the Chinese, Japanese and Korean
// editions.
bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
           (id >= 50 && id <= 58);
}
