// CSysReportPage: a report page (ISysReportPage, class id 1011) owning its fields. Loading
// empties the bag, copies the row and merges FIELDPROP. Thread safety as CComObjBag; fields are
// loaded before the page is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysReportField.h"
#include "OvComClient/metadata/ISysReportPage.h"

class CSysReportPage : public CComObjBag<ISysReportPage> {
    DECLARE_DYNCREATE(CSysReportPage)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"FIELDPROP");
        return 1;
    }
    int LoadFields(COXRecordSet* rows) override;
    CArray<ISysReportField*>& GetFields() override { return *m_fields.Items(); }
    ISysReportField* GetFieldByID(int fieldId) override { return m_fields.FindById(fieldId); }
    ISysReportField* GetFieldByName(const wchar_t* name) override { return m_fields.FindByName(name); }
    int RemoveField(ISysReportField* field) override;
    int AddField(ISysReportField* field, CString* error) override;
    ORVO_SYSREPORTPAGE_PROPS(ORVO_DEFINE_GETTER)

private:
    CChildList<ISysReportField> m_fields;
};
