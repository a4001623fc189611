// CSysTableFields: the fields of one table (ISysTableFields), owned in load order and indexed by
// FieldID and by upper-cased FieldName (a later field of the same id or name takes the index
// entry; both stay in the list). It keeps the template's table dictionary (not owned). Releasing
// the collection releases every field. Not thread-safe (see CSysPropBag).
#pragma once

#include <unordered_map>

#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/SysPropBag.h"

class COXRecordSet;
class CSysTableField;
class ISysTableDict;

class CSysTableFields : public CSysPropBag<ISysTableFields> {
public:
    CSysTableFields() = default;
    CSysTableFields(const CSysTableFields&) = delete;
    CSysTableFields& operator=(const CSysTableFields&) = delete;
    ~CSysTableFields() override;

    // Releases the fields held so far, then makes one per row in order, indexed by its FieldID
    // and its FieldName trimmed of blanks; 1, or 0 with nothing changed for null rows.
    int LoadFields(COXRecordSet* rows);
    CArray<ISysTableField*>* GetFields() override { return &m_fields; }
    ISysTableField* GetFieldByID(int fieldId) override;
    ISysTableField* GetFieldByName(const wchar_t* name) override;

    ISysTableDict* GetTableDict() { return m_dict; }
    void SetTableDict(ISysTableDict* dict) { m_dict = dict; }

private:
    void ReleaseFields();

    CArray<ISysTableField*> m_fields;
    std::unordered_map<int, CSysTableField*> m_byId;
    std::unordered_map<CString, CSysTableField*> m_byName;
    ISysTableDict* m_dict = nullptr;
};
