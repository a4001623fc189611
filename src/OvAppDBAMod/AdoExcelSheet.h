// CAdoExcelSheet: one worksheet of a CAdoExcelFile, its cells held in memory. It belongs to its
// workbook, which deletes it at Close; Release does nothing for it. Used by one thread at a
// time, with its workbook. The one sheet of a new workbook may hand its cells to the file as they
// are set (COXXlsxStream) until anything needs them back: a read, a change before the last cell,
// another sheet, a new name or SaveAs.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Object.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvAppDBAMod/OXSheetCells.h"
#include "OvAppDBAMod/OXXlsxWriter.h"

class CAdoExcelFile;

class CAdoExcelSheet : public IAdoExcelSheet, public CObject {
public:
    CAdoExcelSheet(CAdoExcelFile* owner, CString name, COXSheetCells cells = COXSheetCells());
    ~CAdoExcelSheet() override;
    CAdoExcelSheet(const CAdoExcelSheet&) = delete;
    CAdoExcelSheet& operator=(const CAdoExcelSheet&) = delete;

    void Release() override;
    CString GetName() override;
    int SetName(const wchar_t* name) override;
    int GetUsedColumnCount() override;
    int GetUsedRowCount() override;
    int GetFirstUsedRow() override;
    int GetFirstUsedColumn() override;
    int AttachCells() override;
    CString GetCellValue(int row, int column) override;
    int IsDateCell(int row, int column) override;
    int SetCellValue(int row, int column, const wchar_t* text) override;
    int SetCellNumber(int row, int column, double value) override;

    // Every cell, the ones handed to the file taken back first.
    const COXSheetCells& Cells() {
        Settle();
        return m_cells;
    }
    // Cells are handed to the workbook of the path (the work file) as they are set, while they can be.
    void StreamTo(const CString& path);
    bool Streaming() const { return m_stream != nullptr; }
    // Writes the cells handed (and no more: Streaming) as the workbook of StreamTo's path; false
    // with the reason in error.
    bool FinishStream(CString& error);
    // The cells handed to the file taken back into memory.
    void Settle();
    // Why cells handed to the file could not be taken back (empty when they could): the workbook
    // is then not written, and no cell can be set any more (the sets answer 0).
    const CString& Lost() const { return m_lost; }
    // The workbook lets go of the sheet before deleting it.
    void Detach() { m_owner = nullptr; }

    // A number as GetCellValue shows it: "%f" with trailing "0", then ".", trimmed.
    static CString FormatNumber(double value);

private:
    CAdoExcelFile* m_owner;
    CString m_name;
    COXSheetCells m_cells;
    int m_cellsAttached = 0;
    std::unique_ptr<COXXlsxStream> m_stream;
    CString m_lost;
};
