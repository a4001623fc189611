// CSysTableField: one field of a table (ISysTableField, class id 1005), a SysFieldDict row merged
// with its FieldProp document (FieldProp then reads empty). It knows the collection it belongs
// to (not owned). Not thread-safe (see CSysPropBag).
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/SysPropBag.h"

class CSysTableFields;

class CSysTableField : public CSysPropBag<ISysTableField> {
    DECLARE_DYNCREATE(CSysTableField)

public:
    // Empties the bag, copies the row, merges its FieldProp document and empties FieldProp; 1.
    int InitProps(COXObject* row) override;

    CSysTableFields* GetTableFields() { return m_owner; }
    void SetTableFields(CSysTableFields* owner) { m_owner = owner; }
    // The id the collection indexes the field by.
    int FieldID() { return Int(L"FieldID"); }

    CString GetFieldName() override { return Text(L"FieldName"); }
    CString GetFieldChnName() override { return Text(L"FieldChnName"); }
    int GetFieldType() override { return Int(L"FieldType"); }
    int GetFieldLen() override { return Int(L"FieldLen"); }
    int GetIsNotNull() override { return Int(L"IsNotNull"); }
    CString GetDefaultValue() override { return Text(L"DefaultValue"); }
    int GetPrimaryFlag() override { return Int(L"PrimaryFlag"); }
    int GetIndexFlag() override { return Int(L"IndexFlag"); }
    int GetLogicFlag() override { return Int(L"LogicFlag"); }
    int GetReadonly() override { return Int(L"Readonly"); }
    int GetChkExistFlag() override { return Int(L"ChkExistFlag"); }
    int GetRefType() override { return Int(L"RefType"); }
    int GetRefID() override { return Int(L"RefID"); }
    int GetRefSQLExePos() override { return Int(L"RefSQLExePos"); }
    CString GetRefFieldName() override { return Text(L"RefFieldName"); }
    int GetSaveToTable() override { return Int(L"SaveToTable"); }
    int GetSaveToResID() override { return Int(L"SaveToResID"); }
    int GetSaveToResAtPos() override { return Int(L"SaveToResAtPos"); }
    int GetSaveToFieldID() override { return Int(L"SaveToFieldID"); }
    int GetValueToXML() override { return Int(L"ValueToXML"); }
    int GetAutoValueMethod() override { return Int(L"AutoValueMethod"); }
    CString GetAutoCodeTempl() override { return Text(L"AutoCodeTempl"); }
    CString GetFieldAutoSQL() override { return Text(L"FieldAutoSQL"); }
    CString GetDateTimeFormat() override { return Text(L"DateTimeFormat"); }
    int GetDateTimeRefType() override { return Int(L"DateTimeRefType"); }
    CString GetDTChangeRefField() override { return Text(L"DTChangeRefField"); }
    int GetDTChangeMethod() override { return Int(L"DTChangeMethod"); }
    int GetDTChangeCount() override { return Int(L"DTChangeCount"); }
    int GetDTChangeUnit() override { return Int(L"DTChangeUnit"); }

    IResObject* GetRefResObject() override;

private:
    CSysTableFields* m_owner = nullptr;
};
