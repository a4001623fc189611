// ISysTableField: the dictionary row of one column (SysFieldDict), merged with its FieldProp
// document, owned by its field collection. Getters answer text, or an integer (0 when empty) for
// flags, types, ids and counts.
// FieldType: 0 string, 1 date and time, 2 integer, 3 floating point, 4 long text, 5 bytes.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class IResObject;

class ISysTableField : public IComObjBase {
public:
    ~ISysTableField() override;

    virtual CString GetFieldName() = 0;
    virtual CString GetFieldChnName() = 0;
    virtual int GetFieldType() = 0;
    virtual int GetFieldLen() = 0;
    virtual int GetIsNotNull() = 0;
    virtual CString GetDefaultValue() = 0;
    virtual int GetPrimaryFlag() = 0;
    // 1 index, another nonzero value a unique index.
    virtual int GetIndexFlag() = 0;
    // Nonzero: the field has no column of its own.
    virtual int GetLogicFlag() = 0;
    virtual int GetReadonly() = 0;
    virtual int GetChkExistFlag() = 0;
    // 1 status dictionary, 2 resource template, 3 another field of the table.
    virtual int GetRefType() = 0;
    virtual int GetRefID() = 0;
    virtual int GetRefSQLExePos() = 0;
    virtual CString GetRefFieldName() = 0;
    virtual int GetSaveToTable() = 0;
    virtual int GetSaveToResID() = 0;
    virtual int GetSaveToResAtPos() = 0;
    virtual int GetSaveToFieldID() = 0;
    virtual int GetValueToXML() = 0;
    virtual int GetAutoValueMethod() = 0;
    virtual CString GetAutoCodeTempl() = 0;
    virtual CString GetFieldAutoSQL() = 0;
    virtual CString GetDateTimeFormat() = 0;
    virtual int GetDateTimeRefType() = 0;
    virtual CString GetDTChangeRefField() = 0;
    virtual int GetDTChangeMethod() = 0;
    virtual int GetDTChangeCount() = 0;
    virtual int GetDTChangeUnit() = 0;

    // With RefType 2, the metadata object's template of RefID at RefResAtPos (owned by the
    // metadata object); null for another reference kind or without a metadata object.
    virtual IResObject* GetRefResObject() = 0;
};
