// CSysTableFields: the fields of one table (ISysTableFields), owned in load order and indexed by
// FieldID and by upper-cased FieldName (CChildList's rules). It keeps the template's table
// dictionary (not owned). Releasing the collection releases every field. Thread safety as
// CComObjBag; the list and the indexes are changed only before the template is shared.
#pragma once

#include <atomic>

#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"

class CSysTableFields : public CComObjBag<ISysTableFields> {
public:
    int LoadFields(COXRecordSet* rows) override;
    ISysTableField* GetFieldByID(int fieldId) override { return m_fields.FindById(fieldId); }
    ISysTableField* GetFieldByName(const wchar_t* name) override { return m_fields.FindByName(name); }
    BOOL AddField(ISysTableField* field) override;
    int RemoveField(ISysTableField* field) override {
        ++m_listChanges;
        return m_fields.Remove(field);
    }
    CArray<ISysTableField*>* GetFields() override { return m_fields.Items(); }
    ISysTableField* NewField(COXObject* unused) override;
    void GetFieldsByList(wchar_t separator, const wchar_t* list, CArray<ISysTableField*>& out) override;
    int GetFieldsByIDs(CUIntArray& ids, CArray<ISysTableField*>& out) override;
    int GetFieldsByNames(CStringArray& names, CArray<ISysTableField*>& out) override;
    ISysTableDict* GetTableDict() override { return m_dict; }
    // The bag's count and the list's: loading, adding and removing fields count too.
    unsigned long long GetChangeCount() override {
        return BagChangeCount() + m_listChanges.load(std::memory_order_relaxed);
    }

    void SetTableDict(ISysTableDict* dict) { m_dict = dict; }

private:
    CChildList<ISysTableField> m_fields;
    ISysTableDict* m_dict = nullptr;
    std::atomic<unsigned long long> m_listChanges{0};
};
