// CSysTableFields: loading and lookups.
#include "OvComClient/metadata/SysTableFields.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysTableField.h"

CSysTableFields::~CSysTableFields() {
    ReleaseFields();
}

void CSysTableFields::ReleaseFields() {
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) {
        try {
            m_fields[i]->Release();
        } catch (...) {
        }
    }
    m_fields.RemoveAll();
    m_byId.clear();
    m_byName.clear();
}

int CSysTableFields::LoadFields(COXRecordSet* rows) {
    if (!rows)
        return 0;
    ReleaseFields();
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* field = new CSysTableField;
        field->SetTableFields(this);
        field->InitProps(rows->GetAt(i));
        m_fields.Add(field);
        m_byId[field->FieldID()] = field;
        CString name = field->GetFieldName();
        name.Trim(L' ');
        m_byName[COXObject::MakeKey(name)] = field;
    }
    return 1;
}

ISysTableField* CSysTableFields::GetFieldByID(int fieldId) {
    auto it = m_byId.find(fieldId);
    return it == m_byId.end() ? nullptr : it->second;
}

ISysTableField* CSysTableFields::GetFieldByName(const wchar_t* name) {
    auto it = m_byName.find(COXObject::MakeKey(name));
    return it == m_byName.end() ? nullptr : it->second;
}
