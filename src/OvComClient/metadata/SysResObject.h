// CSysResObject: a resource template (IResObject, class id 1001), a SYSRESTEMPL row merged with
// its ResProp document. It owns one table dictionary and one field collection, made with it, and
// its links; releasing the template releases all of them. Thread safety as CComObjBag.
#pragma once

#include <memory>

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/SysTableDict.h"
#include "OvComClient/metadata/SysTableFields.h"

class CSysResObject : public CComObjBag<IResObject> {
    DECLARE_DYNCREATE(CSysResObject)

public:
    CSysResObject();
    ~CSysResObject() override;

    // Empties the bag, copies the row and merges its ResProp document (ResProp itself stays); 1.
    int InitProps(COXObject* row) override;
    int LoadResLinks(COXRecordSet* rows) override;
    int InitTableDict(COXObject* row) override;
    int LoadTableFields(COXRecordSet* rows) override;
    CArray<ISysResLink*>* GetResLinks() override { return m_links.Items(); }
    ISysTableDict* GetTableDict() override { return m_dict.get(); }
    ISysTableFields* GetTableFields() override { return m_fields.get(); }

    void SetSYSRESID(int value) override { SetInt(L"SYSRESID", value); }
    int GetSYSRESID() override { return Int(L"SYSRESID"); }
    void SetSysResCode(const wchar_t* value) override { SetText(L"SysResCode", value); }
    CString GetSysResCode() override { return Text(L"SysResCode"); }
    void SetSysResName(const wchar_t* value) override { SetText(L"SysResName", value); }
    CString GetSysResName() override { return Text(L"SysResName"); }
    void SetSYSRESTYPE(int value) override { SetInt(L"SYSRESTYPE", value); }
    int GetSYSRESTYPE() override { return Int(L"SYSRESTYPE"); }
    void SetTableName(const wchar_t* value) override { SetText(L"TableName", value); }
    CString GetTableName() override { return Text(L"TableName"); }
    void SetFilterSQL(const wchar_t* value) override { SetText(L"FilterSQL", value); }
    CString GetFilterSQL() override { return Text(L"FilterSQL"); }
    void SetSelectInsID(int value) override { SetInt(L"SelectInsID", value); }
    int GetSelectInsID() override { return Int(L"SelectInsID"); }
    void SetInsertInsID(int value) override { SetInt(L"InsertInsID", value); }
    int GetInsertInsID() override { return Int(L"InsertInsID"); }
    void SetDeleteInsID(int value) override { SetInt(L"DeleteInsID", value); }
    int GetDeleteInsID() override { return Int(L"DeleteInsID"); }
    void SetUpdateInsID(int value) override { SetInt(L"UpdateInsID", value); }
    int GetUpdateInsID() override { return Int(L"UpdateInsID"); }
    void SetRecordInsID(int value) override { SetInt(L"RecordInsID", value); }
    int GetRecordInsID() override { return Int(L"RecordInsID"); }
    void SetDBGridInsID(int value) override { SetInt(L"DBGridInsID", value); }
    int GetDBGridInsID() override { return Int(L"DBGridInsID"); }
    void SetBrowsePowerID(int value) override { SetInt(L"BrowsePowerID", value); }
    int GetBrowsePowerID() override { return Int(L"BrowsePowerID"); }
    void SetAddNewPowerID(int value) override { SetInt(L"AddNewPowerID", value); }
    int GetAddNewPowerID() override { return Int(L"AddNewPowerID"); }
    void SetDeletePowerID(int value) override { SetInt(L"DeletePowerID", value); }
    int GetDeletePowerID() override { return Int(L"DeletePowerID"); }
    void SetModifyPowerID(int value) override { SetInt(L"ModifyPowerID", value); }
    int GetModifyPowerID() override { return Int(L"ModifyPowerID"); }
    void SetResProp(const wchar_t* value) override { SetText(L"ResProp", value); }
    CString GetResProp() override { return Text(L"ResProp"); }
    void SetOnAddNewRecordActInsIDs(const wchar_t* value) override {
        SetText(L"OnAddNewRecordActInsIDs", value);
    }
    CString GetOnAddNewRecordActInsIDs() override { return Text(L"OnAddNewRecordActInsIDs"); }
    void SetOnUpdateRecordActInsIDs(const wchar_t* value) override {
        SetText(L"OnUpdateRecordActInsIDs", value);
    }
    CString GetOnUpdateRecordActInsIDs() override { return Text(L"OnUpdateRecordActInsIDs"); }
    void SetOnDeleteRecordActInsIDs(const wchar_t* value) override {
        SetText(L"OnDeleteRecordActInsIDs", value);
    }
    CString GetOnDeleteRecordActInsIDs() override { return Text(L"OnDeleteRecordActInsIDs"); }
    void SetNeedCheckResInsPower(int value) override { SetInt(L"NeedCheckResInsPower", value); }
    int GetNeedCheckResInsPower() override { return Int(L"NeedCheckResInsPower"); }
    void SetDisableCheckExist(int value) override { SetInt(L"DisableCheckExist", value); }
    int GetDisableCheckExist() override { return Int(L"DisableCheckExist"); }

private:
    std::unique_ptr<CSysTableDict> m_dict;
    std::unique_ptr<CSysTableFields> m_fields;
    CChildList<ISysResLink> m_links;
};
