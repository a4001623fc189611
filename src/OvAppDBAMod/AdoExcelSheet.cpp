// One worksheet of a workbook, its cells in memory.
#include "OvAppDBAMod/AdoExcelSheet.h"

#include <charconv>

#include "OvAppDBAMod/AdoExcelFile.h"

CAdoExcelSheet::CAdoExcelSheet(CAdoExcelFile* owner, CString name, COXSheetCells cells)
    : m_owner(owner), m_name(std::move(name)), m_cells(std::move(cells)) {}

CAdoExcelSheet::~CAdoExcelSheet() = default;

void CAdoExcelSheet::Release() {
    if (!m_owner)
        delete this;
}

CString CAdoExcelSheet::GetName() {
    return m_name;
}

int CAdoExcelSheet::SetName(const wchar_t* name) {
    if (!m_owner || !m_owner->IsNameFree(name, this))
        return 0;
    m_name = name;
    return 1;
}

int CAdoExcelSheet::GetUsedColumnCount() {
    return m_cells.UsedRange().columns;
}

int CAdoExcelSheet::GetUsedRowCount() {
    return m_cells.UsedRange().rows;
}

int CAdoExcelSheet::GetFirstUsedRow() {
    return m_cells.UsedRange().firstRow;
}

int CAdoExcelSheet::GetFirstUsedColumn() {
    return m_cells.UsedRange().firstColumn;
}

int CAdoExcelSheet::AttachCells() {
    m_cellsAttached = 1;
    return 1;
}

CString CAdoExcelSheet::FormatNumber(double value) {
    // A point whatever the number locale: a date cell's serial is read back from this text.
    char digits[400];
    const char* const end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
    CString text(std::wstring(static_cast<const char*>(digits), end));
    text.TrimRight(L'0');
    text.TrimRight(L'.');
    return text;
}

CString CAdoExcelSheet::GetCellValue(int row, int column) {
    if (!m_cellsAttached)
        AttachCells();
    const COXCell* cell = m_cells.Find(row, column);
    if (!cell)
        return CString();
    switch (cell->kind) {
        case COXCell::text:
            return m_cells.Text(*cell);
        case COXCell::number:
        case COXCell::date:
            return FormatNumber(cell->value);
        case COXCell::integer: {
            CString text;
            text.Format(L"%d", static_cast<int>(cell->value));
            return text;
        }
        default:
            return CString();
    }
}

int CAdoExcelSheet::IsDateCell(int row, int column) {
    const COXCell* cell = m_cells.Find(row, column);
    return cell && cell->kind == COXCell::date ? 1 : 0;
}

int CAdoExcelSheet::SetCellValue(int row, int column, const wchar_t* text) {
    if (!text || !*text)
        return m_cells.Clear(row, column) ? 1 : 0;
    return m_cells.SetText(row, column, text) ? 1 : 0;
}

int CAdoExcelSheet::SetCellNumber(int row, int column, double value) {
    return m_cells.SetNumber(row, column, value) ? 1 : 0;
}
