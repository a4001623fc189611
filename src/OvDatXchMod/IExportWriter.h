// IExportWriter: the file an Excel export writes, one record per row. Two forms: the HTML table
// of the workbook class (any name but ".xlsx") and a real .xlsx workbook (CXlsxExportWriter).
// MakeExportWriter chooses by the extension. Used by one thread at a time.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXObject;
class IDbRow;

namespace DATAEXCHANGE {

struct ExportColumn {
    // The key of the column's value in each record.
    CString name;
    CString caption;
    int width = 150;
    // The field type (2 integer, 3 double: values that read wholly as numbers become numbers).
    int fieldType = 0;
};

// One cell of a row handed over as the database read it (WriteCells), in the columns' order: what
// the record bag would hold there, without the bag.
struct ExportCell {
    // 0 empty, 1 an integer (the bag holds its digits), 2 UTF-8 text of row's value at index (the
    // bag holds row's Text of it; a null byte follows it, as DbRawValue's), 3 the wide text at wide,
    // 4 a real number (the bag holds row's Text of row's value at index)
    int kind = 0;
    // Kind 3: the text at wide stays as it is there for the whole run (a translated name), so that
    // its cell is made once for each column.
    bool kept = false;
    long long integer = 0;
    double real = 0;
    std::string_view utf8;
    IDbRow* row = nullptr;
    int index = 0;
    const CString* wide = nullptr;
};

class IExportWriter {
public:
    virtual ~IExportWriter() = default;
    // Creates the file and writes the header row; 1, or 0 when the file cannot be made.
    virtual int Begin(const CString& path, const std::vector<ExportColumn>& columns) = 0;
    // One row; 1, or 0 when it or one of its cells was not written. A record that got a row keeps
    // it: the next record goes to the next row either way.
    virtual int WriteRecord(COXObject* record) = 0;
    // True when the writer takes rows as cells (WriteCells).
    virtual bool TakesCells() const { return false; }
    // One row of cells, one a column, written as WriteRecord writes the record that holds them.
    virtual int WriteCells(const ExportCell* cells) {
        (void)cells;
        return 0;
    }
    // Completes and closes the file; 1, or 0 when that failed. Further calls do nothing.
    virtual int End() = 0;
    // How many values were cut to fit a cell (the workbook's limit of a cell's text).
    virtual int CutValues() const { return 0; }
};

// The .xlsx writer for a name ending in ".xlsx" (any case), else the HTML table.
std::unique_ptr<IExportWriter> MakeExportWriter(const CString& path);

}  // namespace DATAEXCHANGE
