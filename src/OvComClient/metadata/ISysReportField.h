// ISysReportField: a positioned field of a report page, a SYSREPORTFIELD row whose FIELDTYPE is
// not 200 (class id 1012), merged with its FieldProp document. The interface holds the owning
// report (set by nothing here: null for loaded fields) and page (set by the page's LoadFields).
// Operations in the interface's fixed order: GetReport, GetReportPage, then the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysReport;
class ISysReportPage;

// clang-format off
#define ORVO_SYSREPORTFIELD_PROPS(X) \
    X(Int, FieldID) \
    X(Int, ReportID) \
    X(Text, FieldName) \
    X(Int, ParentID) \
    X(Text, FieldTitle) \
    X(Int, FieldType) \
    X(Text, FieldProp) \
    X(Text, BoundaryRect) \
    X(Int, PowerID)
// clang-format on

class ISysReportField : public IComObjBase {
public:
    ~ISysReportField() override;

    ISysReport* GetReport() { return m_report; }
    ISysReportPage* GetReportPage() { return m_page; }
    void SetReport(ISysReport* report) { m_report = report; }
    void SetReportPage(ISysReportPage* page) { m_page = page; }
    ORVO_SYSREPORTFIELD_PROPS(ORVO_DECLARE_GETTER)

private:
    ISysReport* m_report = nullptr;
    ISysReportPage* m_page = nullptr;
};
