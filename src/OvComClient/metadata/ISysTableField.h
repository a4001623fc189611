// ISysTableField: the dictionary row of one column (SysFieldDict, class id 1005), merged with its
// FieldProp document, owned by its field collection. Operations in the interface's fixed order,
// which callers in other modules rely on: the collection, the references, then a setter and a
// getter per property. Getters read text, or an integer (0 when empty); integer setters store
// "%d".
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class IResObject;
class ISysStatusDict;
class ISysTableFields;

class ISysTableField : public IComObjBase {
public:
    ~ISysTableField() override;

    // The collection the field belongs to (not owned); set by the collection that makes it.
    virtual ISysTableFields* GetTableFields() = 0;
    virtual void SetTableFields(ISysTableFields* owner) = 0;
    // With RefType 3, the collection's field whose FieldID is RefID; null otherwise, also
    // outside a collection.
    virtual ISysTableField* GetRefField() = 0;
    // With RefType 2, the metadata object's template of RefID at RefResAtPos (owned by the
    // metadata object); null for another reference kind or without a metadata object.
    virtual IResObject* GetRefResObject() = 0;
    // With RefType 1, the metadata object's status dictionary of RefID; null otherwise.
    virtual ISysStatusDict* GetRefStatusDict() = 0;

    // Field id; the collection indexes its fields by it.
    virtual void SetFieldID(int value) = 0;
    virtual int GetFieldID() = 0;
    virtual void SetTableName(const wchar_t* value) = 0;
    virtual CString GetTableName() = 0;
    // Column name.
    virtual void SetFieldName(const wchar_t* value) = 0;
    virtual CString GetFieldName() = 0;
    // Display name.
    virtual void SetFieldChnName(const wchar_t* value) = 0;
    virtual CString GetFieldChnName() = 0;
    // 0 string, 1 date and time, 2 integer, 3 floating point, 4 long text, 5 bytes.
    virtual void SetFieldType(int value) = 0;
    virtual int GetFieldType() = 0;
    virtual void SetInputType(int value) = 0;
    virtual int GetInputType() = 0;
    virtual void SetReadonly(int value) = 0;
    virtual int GetReadonly() = 0;
    virtual void SetIsNotNull(int value) = 0;
    virtual int GetIsNotNull() = 0;
    virtual void SetDefaultValue(const wchar_t* value) = 0;
    virtual CString GetDefaultValue() = 0;
    // 1 status dictionary, 2 resource template, 3 another field of the table.
    virtual void SetRefType(int value) = 0;
    virtual int GetRefType() = 0;
    // The referred status group, template or field.
    virtual void SetRefID(int value) = 0;
    virtual int GetRefID() = 0;
    // The position a referred template is asked for at.
    virtual void SetRefResAtPos(int value) = 0;
    virtual int GetRefResAtPos() = 0;
    virtual void SetRefSQLExePos(int value) = 0;
    virtual int GetRefSQLExePos() = 0;
    virtual void SetFieldLen(int value) = 0;
    virtual int GetFieldLen() = 0;
    // Nonzero: the field has no column of its own.
    virtual void SetLogicFlag(int value) = 0;
    virtual int GetLogicFlag() = 0;
    virtual void SetPrimaryFlag(int value) = 0;
    virtual int GetPrimaryFlag() = 0;
    // The field takes part in the duplicate check.
    virtual void SetChkExistFlag(int value) = 0;
    virtual int GetChkExistFlag() = 0;
    virtual void SetTitleFlag(int value) = 0;
    virtual int GetTitleFlag() = 0;
    // 1 index, another nonzero value a unique index.
    virtual void SetIndexFlag(int value) = 0;
    virtual int GetIndexFlag() = 0;
    // The property document of further properties; empty once merged.
    virtual void SetFieldProp(const wchar_t* value) = 0;
    virtual CString GetFieldProp() = 0;
    virtual void SetAutoValueMethod(int value) = 0;
    virtual int GetAutoValueMethod() = 0;
    virtual void SetAutoCodeTempl(const wchar_t* value) = 0;
    virtual CString GetAutoCodeTempl() = 0;
    virtual void SetFieldAutoSQL(const wchar_t* value) = 0;
    virtual CString GetFieldAutoSQL() = 0;
    virtual void SetRefFieldName(const wchar_t* value) = 0;
    virtual CString GetRefFieldName() = 0;
    virtual void SetDateTimeFormat(const wchar_t* value) = 0;
    virtual CString GetDateTimeFormat() = 0;
    virtual void SetDateTimeRefType(int value) = 0;
    virtual int GetDateTimeRefType() = 0;
    virtual void SetDTChangeRefField(const wchar_t* value) = 0;
    virtual CString GetDTChangeRefField() = 0;
    virtual void SetDTChangeMethod(int value) = 0;
    virtual int GetDTChangeMethod() = 0;
    virtual void SetDTChangeCount(int value) = 0;
    virtual int GetDTChangeCount() = 0;
    virtual void SetDTChangeUnit(int value) = 0;
    virtual int GetDTChangeUnit() = 0;
    // The value is also saved to another template's table.
    virtual void SetSaveToTable(int value) = 0;
    virtual int GetSaveToTable() = 0;
    virtual void SetSaveToResID(int value) = 0;
    virtual int GetSaveToResID() = 0;
    virtual void SetSaveToResAtPos(int value) = 0;
    virtual int GetSaveToResAtPos() = 0;
    virtual void SetSaveToFieldID(int value) = 0;
    virtual int GetSaveToFieldID() = 0;
    virtual void SetValueToXML(int value) = 0;
    virtual int GetValueToXML() = 0;
    // After the listed operations: grows whenever the object's properties may have changed
    // (setters, loading, or the bag handed out by GetProps changed in place), so that two equal
    // readings mean the same properties (the write plan, ResWritePlan.h).
    virtual unsigned long long GetChangeCount() = 0;
};
