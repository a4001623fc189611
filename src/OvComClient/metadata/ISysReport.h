// ISysReport: a report, one row of SYSREPORT (class id 1010) merged with its REPORTPROP document,
// with its pages (owned; found by FieldID and by upper-cased non-empty FieldTitle). Operations in
// the interface's fixed order: the pages, then the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysReportPage;

// clang-format off
#define ORVO_SYSREPORT_PROPS(X) \
    X(Int, ReportID) \
    X(Text, ReportName) \
    X(Int, ResID)
// clang-format on

class ISysReport : public IComObjBase {
public:
    ~ISysReport() override;

    // Releases the pages held, then makes one per row in row order, each with this report set; 1.
    virtual int LoadPages(COXRecordSet* rows) = 0;
    virtual CArray<ISysReportPage*>& GetPages() = 0;
    virtual ISysReportPage* GetPageByID(int fieldId) = 0;
    virtual ISysReportPage* GetPageByName(const wchar_t* title) = 0;
    ORVO_SYSREPORT_PROPS(ORVO_DECLARE_GETTER)
};
