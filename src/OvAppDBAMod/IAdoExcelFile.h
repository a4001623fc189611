// IAdoExcelFile: an Excel workbook read and written as a file (class id 1040), and the writer of
// the Excel-readable HTML table. The workbook is read whole at Open (.xlsx, old .xls, or an HTML
// table such as the export writes, told apart by content) and written whole as .xlsx at Close or
// SaveAs. Its sheets belong to it. Used by one thread at a time.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class COXRecordSet;
class IAdoExcelSheet;

namespace AdoExcel {

// One exported column: the key of its value in each record, the header text, and the width in
// pixels (below 101 counts as 100).
struct _tagExcelColumn {
    CString strName;
    CString strTitle;
    int nWidth = 0;
};

}  // namespace AdoExcel

class IAdoExcelFile {
public:
    // Deletes the workbook object after Close and after ending an unfinished HTML export.
    virtual void Release() = 0;
    // A new empty sheet put at index 0; null when the name is taken (without regard to case)
    // or Excel would refuse it (see IAdoExcelSheet::SetName), or when no workbook is open.
    virtual IAdoExcelSheet* AddSheet(const wchar_t* name) = 0;
    // The sheet at the index from 0; null outside 0 .. count - 1.
    virtual IAdoExcelSheet* GetSheet(int index) = 0;
    // The sheet whose name equals the name exactly (case counts); null when none.
    virtual IAdoExcelSheet* GetSheetByName(const wchar_t* name) = 0;
    virtual int GetSheetCount() = 0;
    // Appends every sheet's name in order; 1.
    virtual int GetSheetNames(CStringArray& names) = 0;
    // Opens a workbook, closing any open one first. Flags: 2 writable (written at Close), 4
    // visible (only the save rule at Close), 8 a missing file becomes a new workbook with one
    // sheet "Sheet1" (nothing is written before Close). 1, or 0: silently for a missing file
    // without flag 8, else with "reader - description" in error ("unsupported workbook format"
    // for a file of no known kind). Writable is accepted for an .xlsx workbook or a new file
    // whose name ends in ".xlsx". Password-protected workbooks cannot be opened; a password
    // given for a workbook without one is ignored.
    virtual int Open(const wchar_t* fileName, int flags, const wchar_t* password,
                     CString* error = nullptr) = 0;
    // Writes a writable workbook (not visible; visible only when Open made it) through a work
    // file "base_gdr.ext" beside it, renamed over it in one step, then deletes the sheets. 1, or
    // 0 when nothing is open or the file could not be written (the old file kept, no work file
    // left).
    virtual int Close(int unused = 0) = 0;
    // Writes the workbook as .xlsx to the file through a work file beside it (formats 51 and 16,
    // the default). 1, or 0 for another format, when nothing is open or the file was not
    // written.
    virtual int SaveAs(const wchar_t* fileName, int fileFormat, int unused = 0) = 0;

    // The HTML table export: a file that Excel opens as one worksheet named EXPORTCONTENT,
    // written as UTF-8 without a byte-order mark, lines ending in CR LF.
    // Creates the file and writes the header; 1, or 0 while a workbook is open (no file made)
    // or when the file cannot be created. An export still open is ended first.
    virtual int BeginHtmlExport(const wchar_t* path, const CArray<AdoExcel::_tagExcelColumn>& columns) = 0;
    // One row per record, each value written unchanged, as markup: callers pass their own
    // markup here. Text from outside goes through WriteHtmlRecord. 1; 0 when no export is
    // open or after a write error.
    virtual int WriteHtmlRecords(COXRecordSet* records) = 0;
    // One row whose values are escaped ("&", then "<" and ">") so that they show as text. 1; 0
    // when no export is open or after a write error.
    virtual int WriteHtmlRecord(COXObject* record) = 0;
    // Writes the closing text and closes the file; 1, or 0 when no export is open or a write
    // failed (the file is closed all the same).
    virtual int EndHtmlExport() = 0;
    // Writes the text; an empty text writes nothing. 1; 0 when no export is open or after a
    // write error (logged once per export).
    virtual int WriteText(const wchar_t* text) = 0;

    virtual ~IAdoExcelFile();
};
