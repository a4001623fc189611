// CSysTableFields: loading, adding and the batch lookups.
#include "OvComClient/metadata/SysTableFields.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/SysTableField.h"

// Builds a table's field list from rows and answers lookups for several fields at once. Loading
// and adding fill one child list, which the batch lookups read through GetFieldByID and
// GetFieldByName. Both also raise m_listChanges, which GetChangeCount adds to the bag's count.
int CSysTableFields::LoadFields(COXRecordSet* rows) {
    if (!rows)
        return 0;
    ++m_listChanges;
    m_fields.Clear();
    for (int i = 0; i < rows->GetCount(); ++i) {
        ISysTableField* field = NewField(nullptr);
        // Must precede the Append below, which indexes the field by the ID and name read from it.
        field->InitProps(rows->GetAt(i));
        CString name = field->GetFieldName();
        name.Trim(L' ');
        m_fields.Append(field, field->GetFieldID(), name);
    }
    return 1;
}

BOOL CSysTableFields::AddField(ISysTableField* field) {
    if (!field)
        return FALSE;
    // Counted before the add, so a refused field raises the count too.
    ++m_listChanges;
    return m_fields.Add(field, field->GetFieldID(), field->GetFieldName(), false) ? TRUE : FALSE;
}

// The new field points back here but is not yet in the list.
ISysTableField* CSysTableFields::NewField(COXObject*) {
    auto* field = new CSysTableField;
    field->SetTableFields(this);
    return field;
}

void CSysTableFields::GetFieldsByList(wchar_t separator, const wchar_t* list, CArray<ISysTableField*>& out) {
    CStringArray names;
    COXStringHelper::Split(CString(list ? list : L""), CString(separator), names);
    GetFieldsByNames(names, out);
}

int CSysTableFields::GetFieldsByIDs(CUIntArray& ids, CArray<ISysTableField*>& out) {
    for (UINT id : ids)
        if (ISysTableField* field = GetFieldByID(static_cast<int>(id)))
            out.Add(field);
    // Counts the ids asked for, not the fields found: ids 3 and 99 with only 3 present append one
    // field and return 2.
    return static_cast<int>(ids.GetSize());
}

int CSysTableFields::GetFieldsByNames(CStringArray& names, CArray<ISysTableField*>& out) {
    for (const CString& name : names)
        if (ISysTableField* field = GetFieldByName(name))
            out.Add(field);
    return static_cast<int>(names.GetSize());
}
