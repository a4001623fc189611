// ISysReportPage: a page of a report, a SYSREPORTFIELD row of FIELDTYPE 200 (class id 1011)
// merged with its FIELDPROP document, with its fields (owned; found by FieldID and by upper-cased
// non-empty FieldName). The interface holds the owning report (set by the report's LoadPages).
// Operations in the interface's fixed order: GetReport, the fields, then the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysReport;
class ISysReportField;

// clang-format off
#define ORVO_SYSREPORTPAGE_PROPS(X) \
    X(Int, FieldID) \
    X(Text, FieldTitle) \
    X(Text, SQL) \
    X(Int, MeasureUnit) \
    X(Int, Orientation) \
    X(Int, Width) \
    X(Int, Height)
// clang-format on

class ISysReportPage : public IComObjBase {
public:
    ~ISysReportPage() override;

    ISysReport* GetReport() { return m_report; }
    void SetReport(ISysReport* report) { m_report = report; }
    // Releases the fields held, then makes one per row in row order, each with this page set; 1.
    virtual int LoadFields(COXRecordSet* rows) = 0;
    virtual CArray<ISysReportField*>& GetFields() = 0;
    virtual ISysReportField* GetFieldByID(int fieldId) = 0;
    virtual ISysReportField* GetFieldByName(const wchar_t* name) = 0;
    // As the card's RemoveField and AddField, with the card's texts.
    virtual int RemoveField(ISysReportField* field) = 0;
    virtual int AddField(ISysReportField* field, CString* error) = 0;
    ORVO_SYSREPORTPAGE_PROPS(ORVO_DECLARE_GETTER)

private:
    ISysReport* m_report = nullptr;
};
