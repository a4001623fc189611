// CSysResObject: a resource template (IResObject, class id 1001), a SYSRESTEMPL row merged with
// its ResProp document. It owns one table dictionary and one field collection, made with it, and
// its links; releasing the template releases all of them. Not thread-safe (see CSysPropBag).
#pragma once

#include <memory>

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/SysPropBag.h"
#include "OvComClient/metadata/SysTableDict.h"
#include "OvComClient/metadata/SysTableFields.h"

class CSysResObject : public CSysPropBag<IResObject> {
    DECLARE_DYNCREATE(CSysResObject)

public:
    CSysResObject();
    CSysResObject(const CSysResObject&) = delete;
    CSysResObject& operator=(const CSysResObject&) = delete;
    ~CSysResObject() override;

    // Empties the bag, copies the row and merges its ResProp document (ResProp itself stays); 1.
    int InitProps(COXObject* row) override;
    int LoadResLinks(COXRecordSet* rows) override;
    int InitTableDict(COXObject* row) override;
    int LoadTableFields(COXRecordSet* rows) override;
    CArray<ISysResLink*>* GetResLinks() override { return &m_links; }
    ISysTableDict* GetTableDict() override { return m_dict.get(); }
    ISysTableFields* GetTableFields() override { return m_fields.get(); }

    int GetSYSRESID() override { return Int(L"SYSRESID"); }
    CString GetSysResName() override { return Text(L"SysResName"); }
    CString GetTableName() override { return Text(L"TableName"); }
    int GetBrowsePowerID() override { return Int(L"BrowsePowerID"); }
    int GetAddNewPowerID() override { return Int(L"AddNewPowerID"); }
    int GetDeletePowerID() override { return Int(L"DeletePowerID"); }
    int GetModifyPowerID() override { return Int(L"ModifyPowerID"); }
    int GetNeedCheckResInsPower() override { return Int(L"NeedCheckResInsPower"); }
    int GetDisableCheckExist() override { return Int(L"DisableCheckExist"); }

private:
    void ReleaseLinks();

    std::unique_ptr<CSysTableDict> m_dict;
    std::unique_ptr<CSysTableFields> m_fields;
    CArray<ISysResLink*> m_links;
};
