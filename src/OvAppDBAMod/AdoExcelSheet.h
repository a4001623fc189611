// CAdoExcelSheet: one worksheet of a CAdoExcelFile, its cells held in memory. It belongs to its
// workbook, which deletes it at Close; Release does nothing for it. Used by one thread at a
// time, with its workbook.
#pragma once

#include "OrvoPlatform/core/Object.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvAppDBAMod/OXSheetCells.h"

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

    const COXSheetCells& Cells() const { return m_cells; }
    // The workbook lets go of the sheet before deleting it.
    void Detach() { m_owner = nullptr; }

    // A number as GetCellValue shows it: "%f" with trailing "0", then ".", trimmed.
    static CString FormatNumber(double value);

private:
    CAdoExcelFile* m_owner;
    CString m_name;
    COXSheetCells m_cells;
    int m_cellsAttached = 0;
};
