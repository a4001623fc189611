// One worksheet of a workbook, its cells in memory.
#include "OvAppDBAMod/AdoExcelSheet.h"

#include <charconv>
#include <cmath>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/OXXlsxStreamCells.h"

CAdoExcelSheet::CAdoExcelSheet(CAdoExcelFile* owner, CString name, COXSheetCells cells)
    : m_owner(owner), m_name(std::move(name)), m_cells(std::move(cells)) {}

CAdoExcelSheet::~CAdoExcelSheet() = default;

// With an owner set the call does nothing; after Detach, or for a sheet built with a null owner,
// it destroys the object, so the pointer must not be used afterwards.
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
    Settle();  // the file's sheet has the old name
    m_name = name;
    return 1;
}

int CAdoExcelSheet::GetUsedColumnCount() {
    Settle();
    return m_cells.UsedRange().columns;
}

int CAdoExcelSheet::GetUsedRowCount() {
    Settle();
    return m_cells.UsedRange().rows;
}

int CAdoExcelSheet::GetFirstUsedRow() {
    Settle();
    return m_cells.UsedRange().firstRow;
}

int CAdoExcelSheet::GetFirstUsedColumn() {
    Settle();
    return m_cells.UsedRange().firstColumn;
}

int CAdoExcelSheet::AttachCells() {
    m_cellsAttached = 1;
    return 1;
}

// Six decimals are written, then the zeros and the point go: 12.5 becomes "12.500000" and then
// "12.5". The zeros are trimmed before the point because the point shields the whole part: 100
// gives "100.", then "100". The largest double needs 309 digits before the point, so the buffer
// holds every finite value.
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

// A cell that was never set reads as an empty string, the same as a cell of a kind not listed
// here. A date comes back as its serial number, so IsDateCell is needed to tell it from a plain
// number.
CString CAdoExcelSheet::GetCellValue(int row, int column) {
    if (!m_cellsAttached)
        AttachCells();
    Settle();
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
    Settle();
    const COXCell* cell = m_cells.Find(row, column);
    return cell && cell->kind == COXCell::date ? 1 : 0;
}

int CAdoExcelSheet::SetCellValue(int row, int column, const wchar_t* text) {
    // Cells lost to the work file: the sheet can no longer be written, say so at once.
    if (!COXSheetCells::InBounds(row, column) || !m_lost.IsEmpty())
        return 0;
    // Clearing a cell that lies after the last one handed over needs no work and keeps the stream
    // going. When the stream does not take the change, Settle brings the cells back and the same
    // change is then made in memory.
    if (m_stream) {
        if (!text || !*text) {
            if (m_stream->After(row, column))
                return 1;  // never set
        } else if (m_stream->SetText(row, column, text)) {
            return 1;
        }
        Settle();
    }
    if (!text || !*text)
        return m_cells.Clear(row, column) ? 1 : 0;
    return m_cells.SetText(row, column, text) ? 1 : 0;
}

int CAdoExcelSheet::SetCellNumber(int row, int column, double value) {
    if (!COXSheetCells::InBounds(row, column) || !std::isfinite(value) || !m_lost.IsEmpty())
        return 0;
    if (m_stream) {
        if (m_stream->SetNumber(row, column, value))
            return 1;
        Settle();
    }
    return m_cells.SetNumber(row, column, value) ? 1 : 0;
}

// A failed Begin is not reported: the sheet simply goes on in memory, and Streaming tells the
// caller which way it went.
void CAdoExcelSheet::StreamTo(const CString& path) {
    m_stream = std::make_unique<COXXlsxStream>();
    if (!m_stream->Begin(path, m_name))
        m_stream.reset();
}

// The stream is gone afterwards whatever the result, and its cells are not put back into m_cells
// here. Without a stream the answer is false and error stays untouched.
bool CAdoExcelSheet::FinishStream(CString& error) {
    if (!m_stream)
        return false;
    const bool ok = m_stream->Finish(error);
    m_stream.reset();
    return ok;
}

// Anything that reads m_cells or changes it must come through here first, or it would miss the
// cells handed over. Repeated calls cost nothing, as the stream is dropped even on failure; m_lost
// then keeps the first reason.
void CAdoExcelSheet::Settle() {
    if (!m_stream)
        return;
    CString error;
    if (!m_stream->TakeBack(m_cells, error) && m_lost.IsEmpty()) {
        m_lost = error;
        g_AppLogger.LogError(L"The cells of sheet %s could not be taken back from its work file: %s",
                             m_name.GetString(), error.GetString());
    }
    m_stream.reset();
}
