// CSysReport: a report (ISysReport, class id 1010) owning its pages. Loading empties the bag,
// copies the row and merges REPORTPROP. Thread safety as CComObjBag; pages are loaded before the
// report is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysReport.h"
#include "OvComClient/metadata/ISysReportPage.h"

class CSysReport : public CComObjBag<ISysReport> {
    DECLARE_DYNCREATE(CSysReport)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"REPORTPROP");
        return 1;
    }
    int LoadPages(COXRecordSet* rows) override;
    CArray<ISysReportPage*>& GetPages() override { return *m_pages.Items(); }
    ISysReportPage* GetPageByID(int fieldId) override { return m_pages.FindById(fieldId); }
    ISysReportPage* GetPageByName(const wchar_t* title) override { return m_pages.FindByName(title); }
    ORVO_SYSREPORT_PROPS(ORVO_DEFINE_GETTER)

private:
    CChildList<ISysReportPage> m_pages;
};
