// IAdoExcelSheet: one worksheet of a workbook opened by IAdoExcelFile. The sheet belongs to its
// workbook, which deletes it at Close; a pointer to it is not used after Close. Rows and
// columns count from 1, as Excel counts them. Used by one thread at a time, with its workbook.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IAdoExcelSheet {
public:
    // Does nothing for a sheet of a workbook (the workbook deletes it); deletes a sheet that
    // belongs to none.
    virtual void Release() = 0;
    virtual CString GetName() = 0;
    // 1 after renaming. 0, the name kept, when the sheet has no workbook, when another sheet of
    // the workbook has the name without regard to case, or when Excel would refuse the name
    // (empty, over 31 characters, holding one of [ ] : * ? / \, or starting or ending with ').
    virtual int SetName(const wchar_t* name) = 0;
    // The used range: the smallest rectangle holding every cell that is not empty. An empty
    // sheet reports A1 with one row and one column.
    virtual int GetUsedColumnCount() = 0;
    virtual int GetUsedRowCount() = 0;
    virtual int GetFirstUsedRow() = 0;
    virtual int GetFirstUsedColumn() = 0;
    // Marks the cells attached; 1. Reading cells attaches them by itself.
    virtual int AttachCells() = 0;
    // The cell as text: an integer "%d"; a number "%f" with trailing "0" and then "." trimmed
    // (2.5, 3, dates as their serial numbers); a text as it is; "" for an empty, boolean or
    // error cell and for a cell outside the sheet.
    virtual CString GetCellValue(int row, int column) = 0;
    // 1 when the cell is a number the workbook shows as a date or a clock time (an .xlsx cell
    // of type d or with a date or time number format, an .xls date cell); its GetCellValue is the
    // serial number. 0 for any other cell and outside the sheet.
    virtual int IsDateCell(int row, int column) = 0;
    // Sets a text cell; an empty text empties the cell. 0 outside rows 1-1,048,576 and columns
    // 1-16,384. The workbook's Close or SaveAs writes what was set.
    virtual int SetCellValue(int row, int column, const wchar_t* text) = 0;
    // Sets a number cell; 0 outside the bounds above or for a value that is not finite.
    virtual int SetCellNumber(int row, int column, double value) = 0;

    virtual ~IAdoExcelSheet();
};
