// CAdoExcelFile: an Excel workbook read and written as a file (class id 1040), with the HTML
// table export (IAdoExcelFile). Open reads the whole workbook into memory by its content, not its
// name: "PK\3\4" is .xlsx, the compound-file signature old .xls, text starting with "<" and
// holding "<table" an HTML table. Close and SaveAs write .xlsx through a work file renamed over
// the target in one step, so a failed write keeps the old file. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvAppDBAMod/IAdoExcelFile.h"

class CAdoExcelSheet;

class CAdoExcelFile : public IAdoExcelFile, public CObject {
    DECLARE_DYNCREATE(CAdoExcelFile)

public:
    CAdoExcelFile();
    ~CAdoExcelFile() override;
    CAdoExcelFile(const CAdoExcelFile&) = delete;
    CAdoExcelFile& operator=(const CAdoExcelFile&) = delete;

    void Release() override;
    IAdoExcelSheet* AddSheet(const wchar_t* name) override;
    IAdoExcelSheet* GetSheet(int index) override;
    IAdoExcelSheet* GetSheetByName(const wchar_t* name) override;
    int GetSheetCount() override;
    int GetSheetNames(CStringArray& names) override;
    int Open(const wchar_t* fileName, int flags, const wchar_t* password, CString* error = nullptr) override;
    int Close(int unused = 0) override;
    int SaveAs(const wchar_t* fileName, int fileFormat, int unused = 0) override;

    int BeginHtmlExport(const wchar_t* path, const CArray<AdoExcel::_tagExcelColumn>& columns) override;
    int WriteHtmlRecords(COXRecordSet* records) override;
    int WriteHtmlRecord(COXObject* record) override;
    int EndHtmlExport() override;
    int WriteText(const wchar_t* text) override;

    // True when a sheet may take the name: one Excel accepts, held by no sheet but except
    // (compared without regard to case).
    bool IsNameFree(const wchar_t* name, const CAdoExcelSheet* except) const;
    // The bound of one part of an .xlsx package read by Open (CZipReader's default unless set).
    void SetZipEntryLimit(std::uint64_t bytes) { m_entryLimit = bytes; }

    // The work file of a target: "%s_gdr.%s" of the name's base and extension.
    static CString WorkFileName(const CString& target);

private:
    enum class Kind { none, xlsx, xls, html, csv };
    // Reads the workbook file; false with "reader - description" (or a text alone) in error.
    bool ReadWorkbook(const CString& path, Kind& kind, std::vector<std::unique_ptr<CAdoExcelSheet>>& sheets,
                      CString& error);
    // Writes every sheet as .xlsx through the work file; false with the reason in error, the
    // target untouched and no work file left. At Close, a sheet whose cells went to the work file
    // as they were set finishes it.
    bool WriteWorkbook(const CString& target, bool closing, CString& error);
    void DeleteSheets();
    // The HTML export's closing text and header for the current columns.
    CString ExportHeader(const CString& title) const;
    CString ExportClosing() const;
    bool FlushExport();
    CString ExportRow(COXObject* record, bool escape) const;

    std::vector<std::unique_ptr<CAdoExcelSheet>> m_sheets;
    CString m_fileName;
    CString m_password;
    int m_flags = 0;
    int m_createdNew = 0;
    int m_hasPassword = 0;
    int m_open = 0;
    std::uint64_t m_entryLimit;

    // The HTML export.
    int m_exportFd = -1;
    int m_exportOpen = 0;
    bool m_exportFailed = false;
    std::string m_exportBuffer;
    CString m_exportPath;
    CArray<AdoExcel::_tagExcelColumn> m_columns;
    CString m_closing;
};
