// CSysTableField: one field of a table (ISysTableField, class id 1005), a SysFieldDict row merged
// with its FieldProp document (FieldProp then reads empty). It knows the collection it belongs
// to (not owned). Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTableField.h"

class CSysTableField : public CComObjBag<ISysTableField> {
    DECLARE_DYNCREATE(CSysTableField)

public:
    // Empties the bag, copies the row, merges its FieldProp document and empties FieldProp; 1.
    int InitProps(COXObject* row) override;

    ISysTableFields* GetTableFields() override { return m_owner; }
    void SetTableFields(ISysTableFields* owner) override { m_owner = owner; }
    ISysTableField* GetRefField() override;
    IResObject* GetRefResObject() override;
    ISysStatusDict* GetRefStatusDict() override;

    void SetFieldID(int value) override { SetInt(L"FieldID", value); }
    int GetFieldID() override { return Int(L"FieldID"); }
    void SetTableName(const wchar_t* value) override { SetText(L"TableName", value); }
    CString GetTableName() override { return Text(L"TableName"); }
    void SetFieldName(const wchar_t* value) override { SetText(L"FieldName", value); }
    CString GetFieldName() override { return Text(L"FieldName"); }
    void SetFieldChnName(const wchar_t* value) override { SetText(L"FieldChnName", value); }
    CString GetFieldChnName() override { return Text(L"FieldChnName"); }
    void SetFieldType(int value) override { SetInt(L"FieldType", value); }
    int GetFieldType() override { return Int(L"FieldType"); }
    void SetInputType(int value) override { SetInt(L"InputType", value); }
    int GetInputType() override { return Int(L"InputType"); }
    void SetReadonly(int value) override { SetInt(L"Readonly", value); }
    int GetReadonly() override { return Int(L"Readonly"); }
    void SetIsNotNull(int value) override { SetInt(L"IsNotNull", value); }
    int GetIsNotNull() override { return Int(L"IsNotNull"); }
    void SetDefaultValue(const wchar_t* value) override { SetText(L"DefaultValue", value); }
    CString GetDefaultValue() override { return Text(L"DefaultValue"); }
    void SetRefType(int value) override { SetInt(L"RefType", value); }
    int GetRefType() override { return Int(L"RefType"); }
    void SetRefID(int value) override { SetInt(L"RefID", value); }
    int GetRefID() override { return Int(L"RefID"); }
    void SetRefResAtPos(int value) override { SetInt(L"RefResAtPos", value); }
    int GetRefResAtPos() override { return Int(L"RefResAtPos"); }
    void SetRefSQLExePos(int value) override { SetInt(L"RefSQLExePos", value); }
    int GetRefSQLExePos() override { return Int(L"RefSQLExePos"); }
    void SetFieldLen(int value) override { SetInt(L"FieldLen", value); }
    int GetFieldLen() override { return Int(L"FieldLen"); }
    void SetLogicFlag(int value) override { SetInt(L"LogicFlag", value); }
    int GetLogicFlag() override { return Int(L"LogicFlag"); }
    void SetPrimaryFlag(int value) override { SetInt(L"PrimaryFlag", value); }
    int GetPrimaryFlag() override { return Int(L"PrimaryFlag"); }
    void SetChkExistFlag(int value) override { SetInt(L"ChkExistFlag", value); }
    int GetChkExistFlag() override { return Int(L"ChkExistFlag"); }
    void SetTitleFlag(int value) override { SetInt(L"TitleFlag", value); }
    int GetTitleFlag() override { return Int(L"TitleFlag"); }
    void SetIndexFlag(int value) override { SetInt(L"IndexFlag", value); }
    int GetIndexFlag() override { return Int(L"IndexFlag"); }
    void SetFieldProp(const wchar_t* value) override { SetText(L"FieldProp", value); }
    CString GetFieldProp() override { return Text(L"FieldProp"); }
    void SetAutoValueMethod(int value) override { SetInt(L"AutoValueMethod", value); }
    int GetAutoValueMethod() override { return Int(L"AutoValueMethod"); }
    void SetAutoCodeTempl(const wchar_t* value) override { SetText(L"AutoCodeTempl", value); }
    CString GetAutoCodeTempl() override { return Text(L"AutoCodeTempl"); }
    void SetFieldAutoSQL(const wchar_t* value) override { SetText(L"FieldAutoSQL", value); }
    CString GetFieldAutoSQL() override { return Text(L"FieldAutoSQL"); }
    void SetRefFieldName(const wchar_t* value) override { SetText(L"RefFieldName", value); }
    CString GetRefFieldName() override { return Text(L"RefFieldName"); }
    void SetDateTimeFormat(const wchar_t* value) override { SetText(L"DateTimeFormat", value); }
    CString GetDateTimeFormat() override { return Text(L"DateTimeFormat"); }
    void SetDateTimeRefType(int value) override { SetInt(L"DateTimeRefType", value); }
    int GetDateTimeRefType() override { return Int(L"DateTimeRefType"); }
    void SetDTChangeRefField(const wchar_t* value) override { SetText(L"DTChangeRefField", value); }
    CString GetDTChangeRefField() override { return Text(L"DTChangeRefField"); }
    void SetDTChangeMethod(int value) override { SetInt(L"DTChangeMethod", value); }
    int GetDTChangeMethod() override { return Int(L"DTChangeMethod"); }
    void SetDTChangeCount(int value) override { SetInt(L"DTChangeCount", value); }
    int GetDTChangeCount() override { return Int(L"DTChangeCount"); }
    void SetDTChangeUnit(int value) override { SetInt(L"DTChangeUnit", value); }
    int GetDTChangeUnit() override { return Int(L"DTChangeUnit"); }
    void SetSaveToTable(int value) override { SetInt(L"SaveToTable", value); }
    int GetSaveToTable() override { return Int(L"SaveToTable"); }
    void SetSaveToResID(int value) override { SetInt(L"SaveToResID", value); }
    int GetSaveToResID() override { return Int(L"SaveToResID"); }
    void SetSaveToResAtPos(int value) override { SetInt(L"SaveToResAtPos", value); }
    int GetSaveToResAtPos() override { return Int(L"SaveToResAtPos"); }
    void SetSaveToFieldID(int value) override { SetInt(L"SaveToFieldID", value); }
    int GetSaveToFieldID() override { return Int(L"SaveToFieldID"); }
    void SetValueToXML(int value) override { SetInt(L"ValueToXML", value); }
    int GetValueToXML() override { return Int(L"ValueToXML"); }

private:
    ISysTableFields* m_owner = nullptr;
};
