// Reading a worksheet for the import: the workbook class (1040) opened for reading, the header
// names of a sheet and its data geometry. The header row is the first used row; data rows run
// from the next row through first used row + used-row count - 1, columns from the first used
// column through first used column + used-column count - 1 (a used range away from A1 loses no
// row or column).
#pragma once

#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

class IAdoExcelFile;
class IAdoExcelSheet;

namespace DATAEXCHANGE {

// Owns an opened workbook object; released on destruction.
class CExcelWorkbook {
public:
    CExcelWorkbook() = default;
    ~CExcelWorkbook();
    CExcelWorkbook(const CExcelWorkbook&) = delete;
    CExcelWorkbook& operator=(const CExcelWorkbook&) = delete;
    // 1 when the class exists and the workbook opened; 0 with noClass set when the class is
    // missing, or 0 with the reader's text in error.
    int Open(const CString& path, CString& error, bool& noClass);
    IAdoExcelFile* File() const { return m_file; }
    IAdoExcelSheet* Sheet(const CString& name) const;

private:
    IAdoExcelFile* m_file = nullptr;
};

// The header text trimmed, without blanks (ideographic and no-break ones too), "\" or "/".
CString CleanHeaderName(const CString& text);

struct SheetGeometry {
    int headerRow = 1;
    int firstDataRow = 2;
    int lastRow = 1;
    int firstColumn = 1;
    int lastColumn = 1;
};
SheetGeometry GetSheetGeometry(IAdoExcelSheet* sheet);

// The cell as the workbook shows it: a date cell as its date in the stored form ("2026-03-05",
// "2026-03-05 08:30:00") or, before 1900-01-01, its clock time alone ("08:30:00"); any other
// cell as GetCellValue gives it.
CString CellText(IAdoExcelSheet* sheet, int row, int column);

// Header name -> column number (the later of two equal names wins), keys without case.
COXObject ReadHeaderMap(IAdoExcelSheet* sheet, const SheetGeometry& geometry,
                        std::vector<CString>* namesInOrder = nullptr);

}  // namespace DATAEXCHANGE
