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
#include "OvComClient/metadata/ResWritePlan.h"
#include "OvComClient/metadata/SysTableDict.h"
#include "OvComClient/metadata/SysTableFields.h"

// Gives typed access to a template's columns, held by name in the inherited bag, and ties them to
// the dictionary, fields and links that complete it. Each part is loaded by its own call:
// InitProps fills the bag, and InitTableDict, LoadTableFields and LoadResLinks pass their rows to
// the other parts. GetWritePlan derives a plan from the template and keeps it for as long as the
// plan reports itself current.
class CSysResObject : public CComObjBag<IResObject> {
    DECLARE_DYNCREATE(CSysResObject)

public:
    // Makes the dictionary and field collection at once, so GetTableDict and GetTableFields answer
    // non-null objects even before anything is loaded.
    CSysResObject();
    // Drops links, then fields, then the dictionary. The fields were handed a raw pointer to the
    // dictionary, so they must go first.
    ~CSysResObject() override;

    // Empties the bag, copies the row and merges its ResProp document (ResProp itself stays); 1.
    int InitProps(COXObject* row) override;
    // Replaces the links held so far; null rows leave the template without links. Returns 1 in
    // either case.
    int LoadResLinks(COXRecordSet* rows) override;
    // The row is copied over the dictionary's bag without emptying it, so on a reload a column
    // missing from the new row keeps its earlier value.
    int InitTableDict(COXObject* row) override;
    // Hands the dictionary to the field collection before loading, so it is in place while the
    // rows are read. The result is that of LoadFields.
    int LoadTableFields(COXRecordSet* rows) override;
    // The list and the objects behind the next two getters stay owned by the template; callers
    // must not release them.
    CArray<ISysResLink*>* GetResLinks() override { return m_links.Items(); }
    ISysTableDict* GetTableDict() override { return m_dict.get(); }
    ISysTableFields* GetTableFields() override { return m_fields.get(); }

    // Each pair below reads and writes one bag entry, so a value set here is lost when InitProps
    // empties the bag for a new load.
    void SetSYSRESID(int value) override { SetInt(L"SYSRESID", value); }
    int GetSYSRESID() override { return Int(L"SYSRESID"); }
    void SetSysResCode(const wchar_t* value) override { SetText(L"SYSRESCODE", value); }
    CString GetSysResCode() override { return Text(L"SYSRESCODE"); }
    void SetSysResName(const wchar_t* value) override { SetText(L"SYSRESNAME", value); }
    CString GetSysResName() override { return Text(L"SYSRESNAME"); }
    void SetSYSRESTYPE(int value) override { SetInt(L"SYSRESTYPE", value); }
    int GetSYSRESTYPE() override { return Int(L"SYSRESTYPE"); }
    void SetTableName(const wchar_t* value) override { SetText(L"TABLENAME", value); }
    CString GetTableName() override { return Text(L"TABLENAME"); }
    void SetFilterSQL(const wchar_t* value) override { SetText(L"FILTERSQL", value); }
    CString GetFilterSQL() override { return Text(L"FILTERSQL"); }
    void SetSelectInsID(int value) override { SetInt(L"SELECTINSID", value); }
    int GetSelectInsID() override { return Int(L"SELECTINSID"); }
    void SetInsertInsID(int value) override { SetInt(L"INSERTINSID", value); }
    int GetInsertInsID() override { return Int(L"INSERTINSID"); }
    void SetDeleteInsID(int value) override { SetInt(L"DELETEINSID", value); }
    int GetDeleteInsID() override { return Int(L"DELETEINSID"); }
    void SetUpdateInsID(int value) override { SetInt(L"UPDATEINSID", value); }
    int GetUpdateInsID() override { return Int(L"UPDATEINSID"); }
    void SetRecordInsID(int value) override { SetInt(L"RECORDINSID", value); }
    int GetRecordInsID() override { return Int(L"RECORDINSID"); }
    void SetDBGridInsID(int value) override { SetInt(L"DBGRIDINSID", value); }
    int GetDBGridInsID() override { return Int(L"DBGRIDINSID"); }
    void SetBrowsePowerID(int value) override { SetInt(L"BROWSEPOWERID", value); }
    int GetBrowsePowerID() override { return Int(L"BROWSEPOWERID"); }
    void SetAddNewPowerID(int value) override { SetInt(L"ADDNEWPOWERID", value); }
    int GetAddNewPowerID() override { return Int(L"ADDNEWPOWERID"); }
    void SetDeletePowerID(int value) override { SetInt(L"DELETEPOWERID", value); }
    int GetDeletePowerID() override { return Int(L"DELETEPOWERID"); }
    void SetModifyPowerID(int value) override { SetInt(L"MODIFYPOWERID", value); }
    int GetModifyPowerID() override { return Int(L"MODIFYPOWERID"); }
    // Replaces only the document's text. The pairs InitProps merged from the former document stay
    // in the bag, since nothing parses the new text here.
    void SetResProp(const wchar_t* value) override { SetText(L"RESPROP", value); }
    CString GetResProp() override { return Text(L"RESPROP"); }
    // The three OnXxxRecordActInsIDs entries are kept as text, unlike the single ids above, which
    // are read as integers.
    void SetOnAddNewRecordActInsIDs(const wchar_t* value) override {
        SetText(L"ONADDNEWRECORDACTINSIDS", value);
    }
    CString GetOnAddNewRecordActInsIDs() override { return Text(L"ONADDNEWRECORDACTINSIDS"); }
    void SetOnUpdateRecordActInsIDs(const wchar_t* value) override {
        SetText(L"ONUPDATERECORDACTINSIDS", value);
    }
    CString GetOnUpdateRecordActInsIDs() override { return Text(L"ONUPDATERECORDACTINSIDS"); }
    void SetOnDeleteRecordActInsIDs(const wchar_t* value) override {
        SetText(L"ONDELETERECORDACTINSIDS", value);
    }
    CString GetOnDeleteRecordActInsIDs() override { return Text(L"ONDELETERECORDACTINSIDS"); }
    void SetNeedCheckResInsPower(int value) override { SetInt(L"NEEDCHECKRESINSPOWER", value); }
    int GetNeedCheckResInsPower() override { return Int(L"NEEDCHECKRESINSPOWER"); }
    void SetDisableCheckExist(int value) override { SetInt(L"DISABLECHECKEXIST", value); }
    int GetDisableCheckExist() override { return Int(L"DISABLECHECKEXIST"); }

    // Shared ownership lets a caller go on using its plan while another thread stores a newer one.
    // Two threads that both find the plan stale may each make one; each returns its own and the
    // last stored is kept.
    std::shared_ptr<const CResWritePlan> GetWritePlan() override;
    // Covers this template's own bag only. The dictionary and each field keep separate counts, so
    // data derived from all of them must be checked against all of them.
    unsigned long long GetChangeCount() override { return BagChangeCount(); }

private:
    // Guards only the m_plan pointer, held just long enough to copy or replace it, never while a
    // plan is made.
    BasicLock<std::mutex> m_planLock;
    // Null until the first GetWritePlan.
    std::shared_ptr<const CResWritePlan> m_plan GUARDED_BY(m_planLock);
    // Declared before m_fields, so default destruction order would also destroy the fields first,
    // in line with the destructor.
    std::unique_ptr<CSysTableDict> m_dict;
    std::unique_ptr<CSysTableFields> m_fields;
    CChildList<ISysResLink> m_links;
};
