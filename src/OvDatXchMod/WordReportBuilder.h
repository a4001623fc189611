// CWordReportBuilder: a Word document from an HTML report template and records. The template is
// a header, a detail block between "<REPORTDETAIL>" and "</REPORTDETAIL>" and a footer; "@@name@@"
// placeholders take a record's value (keys without case) or else a report-wide value. Values are
// formatted with the template's field dictionary (dates, status names, referenced names, with
// bound look-ups) and escaped by field kind (1 HTML, 2 unchanged, others plain text).
//
// Each report gets a fresh folder of its own under "apptmp" holding "<output title>.htm" (UTF-8,
// its meta charset rewritten) and, when the template has a companion "<title>.files" folder, a
// copy of it as "<output title>.files" with the references rewritten. Finish converts the HTML
// into the output document (IDocConverter) and removes the folder; Abandon removes it without
// converting, leaving the output path untouched. The destructor finishes an open report.
// Used by one thread at a time.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoPlatform/core/String.h"

class COXRecordSet;
class IResObject;
class ISysTableField;

namespace MSWORDREPORT {

class IDocConverter;

class CWordReportBuilder {
public:
    CWordReportBuilder() = default;
    virtual ~CWordReportBuilder();
    CWordReportBuilder(const CWordReportBuilder&) = delete;
    CWordReportBuilder& operator=(const CWordReportBuilder&) = delete;

    // Keeps the template of the id at the position (null when missing) and a copy of the values.
    virtual void Init(int resId, int resPosition, COXObject* context);
    // Field kinds from two comma lists: "1" HTML fields, then "2" file fields (the later wins).
    virtual void SetFieldKinds(const wchar_t* htmlFields, const wchar_t* fileFields);
    // Starts a report; 1, or 0 when one is open or the template cannot be used (the reason in
    // error for a template that cannot be read or lacks its marks).
    virtual int OpenTemplate(const wchar_t* templatePath, const wchar_t* outputPath, CString* error);
    // OpenTemplate with a template made from the resource template's fields: its name as the
    // title, then a table of each field's caption and value per record, every line of a plain
    // value on a line of its own. For an export whose act names no template; 0 without a
    // resource template or a field.
    int OpenDefaultTemplate(const wchar_t* outputPath, CString* error);
    // AddRecord for each row; 0 at the first that fails, else 1.
    virtual int AddRecords(COXRecordSet* records);
    // Appends the detail block for the record; 0 when no report is open.
    virtual int AddRecord(COXObject* record);
    // Ends the report and writes the output document; 1, or 0 when no report is open or the
    // conversion failed or left no file (the reason in GetErrorText).
    virtual int Finish();
    // Ends the report without a document: the temporary files go, the output path is untouched.
    void Abandon();
    CString GetErrorText() const { return m_error; }
    // The converter to use (not owned); null restores the choice by the output's extension.
    void SetConverter(IDocConverter* converter) { m_converter = converter; }
    // The open report's own folder; empty when none is open.
    std::filesystem::path GetReportFolder() const { return m_folder; }

private:
    // The report from the template's text; templateFile names the file whose companion folder
    // ("<name>.files") goes with the report (empty: none); given names it in messages.
    int OpenTemplateText(const CString& text, const CString& given, const CString& templateFile,
                         const wchar_t* outputPath, CString* error);
    CString ReplacePlaceholders(CString text, COXObject* record);
    CString ValueOf(const CString& name, COXObject* record);
    CString FormatValue(const CString& name, const CString& value, COXObject& record);
    CString ReferenceNames(ISysTableField* field, const CString& value, IResObject* target, int position);
    // markup: how the record's field was gathered (COXRecordMarkup's kinds); a plain text is
    // escaped whatever its kind, kept markup of an HTML field is written as HTML.
    CString Escape(const CString& name, const CString& value, int markup = COXRecordMarkup::kUnknown);
    void Write(const CString& text);
    void RemoveFolder();

    COXObject m_context;
    CString m_header, m_footer, m_detail;
    IResObject* m_res = nullptr;
    COXObject m_kinds;
    COXRecordMarkup m_markup;
    std::map<CString, CString> m_replacements;
    std::filesystem::path m_folder;
    std::filesystem::path m_htmlPath;
    CString m_outputPath;
    std::ofstream m_out;
    bool m_open = false;
    // The default template's: a lone LF or CR of a plain value breaks the line too.
    bool m_breakLines = false;
    CString m_error;
    IDocConverter* m_converter = nullptr;
};

// The header's meta charset made "utf-8", or such a meta added after the <head> tag (at the start
// without one).
CString RewriteMetaCharset(const CString& header);

}  // namespace MSWORDREPORT
