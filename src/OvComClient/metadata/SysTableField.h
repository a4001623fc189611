// CSysTableField: one field of a table (ISysTableField, class id 1005), a SysFieldDict row merged
// with its FieldProp document (FieldProp then reads empty). It knows the collection it belongs
// to (not owned). Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTableField.h"

// Gives typed access to a field's attributes, held by name in the inherited bag, and finds the
// object the field refers to. RefType and RefID together describe that reference; the getters
// resolve it on demand through the owning collection or the client metadata object and store no
// result. InitProps fills the bag, while the collection is set separately and must be in place
// before a reference to another field can be followed.
class CSysTableField : public CComObjBag<ISysTableField> {
    DECLARE_DYNCREATE(CSysTableField)

public:
    // Empties the bag, copies the row, merges its FieldProp document and empties FieldProp; 1.
    int InitProps(COXObject* row) override;

    // Null until SetTableFields has been called.
    ISysTableFields* GetTableFields() override { return m_owner; }
    // Stores the bare pointer, so the collection must outlive the field or be replaced here before
    // it goes.
    void SetTableFields(ISysTableFields* owner) override { m_owner = owner; }
    // Answers a field only for RefType 3 and with a collection set. The search stays inside that
    // collection, so fields of other tables' collections are not found.
    ISysTableField* GetRefField() override;
    // Needs RefType 2 and a client metadata object, and passes RefResAtPos along with RefID to the
    // lookup; null otherwise.
    IResObject* GetRefResObject() override;
    // Needs RefType 1 and a client metadata object; null otherwise.
    ISysStatusDict* GetRefStatusDict() override;

    // Each pair below covers one bag entry. A value set here replaces what the row or document
    // supplied and lasts until the next InitProps, which empties the bag first.
    void SetFieldID(int value) override { SetInt(L"FIELDID", value); }
    int GetFieldID() override { return Int(L"FIELDID"); }
    void SetTableName(const wchar_t* value) override { SetText(L"TABLENAME", value); }
    CString GetTableName() override { return Text(L"TABLENAME"); }
    void SetFieldName(const wchar_t* value) override { SetText(L"FIELDNAME", value); }
    CString GetFieldName() override { return Text(L"FIELDNAME"); }
    void SetFieldChnName(const wchar_t* value) override { SetText(L"FIELDCHNNAME", value); }
    CString GetFieldChnName() override { return Text(L"FIELDCHNNAME"); }
    void SetFieldType(int value) override { SetInt(L"FIELDTYPE", value); }
    int GetFieldType() override { return Int(L"FIELDTYPE"); }
    void SetInputType(int value) override { SetInt(L"INPUTTYPE", value); }
    int GetInputType() override { return Int(L"INPUTTYPE"); }
    void SetReadonly(int value) override { SetInt(L"READONLY", value); }
    int GetReadonly() override { return Int(L"READONLY"); }
    void SetIsNotNull(int value) override { SetInt(L"ISNOTNULL", value); }
    int GetIsNotNull() override { return Int(L"ISNOTNULL"); }
    void SetDefaultValue(const wchar_t* value) override { SetText(L"DEFAULTVALUE", value); }
    CString GetDefaultValue() override { return Text(L"DEFAULTVALUE"); }
    // Selects which reference getter can answer: 1 for GetRefStatusDict, 2 for GetRefResObject, 3
    // for GetRefField. With any other value all of them return null.
    void SetRefType(int value) override { SetInt(L"REFTYPE", value); }
    int GetRefType() override { return Int(L"REFTYPE"); }
    // The id's meaning depends on RefType: 12 is a status dictionary under type 1, a resource
    // template under type 2 and a field under type 3. When the kind of reference changes, set
    // both.
    void SetRefID(int value) override { SetInt(L"REFID", value); }
    int GetRefID() override { return Int(L"REFID"); }
    // Matters to GetRefResObject only; the other two reference getters do not read it.
    void SetRefResAtPos(int value) override { SetInt(L"REFRESATPOS", value); }
    int GetRefResAtPos() override { return Int(L"REFRESATPOS"); }
    void SetRefSQLExePos(int value) override { SetInt(L"REFSQLEXEPOS", value); }
    int GetRefSQLExePos() override { return Int(L"REFSQLEXEPOS"); }
    void SetFieldLen(int value) override { SetInt(L"FIELDLEN", value); }
    int GetFieldLen() override { return Int(L"FIELDLEN"); }
    void SetLogicFlag(int value) override { SetInt(L"LOGICFLAG", value); }
    int GetLogicFlag() override { return Int(L"LOGICFLAG"); }
    void SetPrimaryFlag(int value) override { SetInt(L"PRIMARYFLAG", value); }
    int GetPrimaryFlag() override { return Int(L"PRIMARYFLAG"); }
    void SetChkExistFlag(int value) override { SetInt(L"CHKEXISTFLAG", value); }
    int GetChkExistFlag() override { return Int(L"CHKEXISTFLAG"); }
    void SetTitleFlag(int value) override { SetInt(L"TITLEFLAG", value); }
    int GetTitleFlag() override { return Int(L"TITLEFLAG"); }
    void SetIndexFlag(int value) override { SetInt(L"INDEXFLAG", value); }
    int GetIndexFlag() override { return Int(L"INDEXFLAG"); }
    // Stores the text without parsing it. Only InitProps merges a document into the bag, so pairs
    // written here do not show through the other getters.
    void SetFieldProp(const wchar_t* value) override { SetText(L"FIELDPROP", value); }
    CString GetFieldProp() override { return Text(L"FIELDPROP"); }
    void SetAutoValueMethod(int value) override { SetInt(L"AUTOVALUEMETHOD", value); }
    int GetAutoValueMethod() override { return Int(L"AUTOVALUEMETHOD"); }
    void SetAutoCodeTempl(const wchar_t* value) override { SetText(L"AUTOCODETEMPL", value); }
    CString GetAutoCodeTempl() override { return Text(L"AUTOCODETEMPL"); }
    void SetFieldAutoSQL(const wchar_t* value) override { SetText(L"FIELDAUTOSQL", value); }
    CString GetFieldAutoSQL() override { return Text(L"FIELDAUTOSQL"); }
    // Plain text that GetRefField does not consult; that getter goes by RefID.
    void SetRefFieldName(const wchar_t* value) override { SetText(L"REFFIELDNAME", value); }
    CString GetRefFieldName() override { return Text(L"REFFIELDNAME"); }
    void SetDateTimeFormat(const wchar_t* value) override { SetText(L"DATETIMEFORMAT", value); }
    CString GetDateTimeFormat() override { return Text(L"DATETIMEFORMAT"); }
    void SetDateTimeRefType(int value) override { SetInt(L"DATETIMEREFTYPE", value); }
    int GetDateTimeRefType() override { return Int(L"DATETIMEREFTYPE"); }
    void SetDTChangeRefField(const wchar_t* value) override { SetText(L"DTCHANGEREFFIELD", value); }
    CString GetDTChangeRefField() override { return Text(L"DTCHANGEREFFIELD"); }
    void SetDTChangeMethod(int value) override { SetInt(L"DTCHANGEMETHOD", value); }
    int GetDTChangeMethod() override { return Int(L"DTCHANGEMETHOD"); }
    void SetDTChangeCount(int value) override { SetInt(L"DTCHANGECOUNT", value); }
    int GetDTChangeCount() override { return Int(L"DTCHANGECOUNT"); }
    void SetDTChangeUnit(int value) override { SetInt(L"DTCHANGEUNIT", value); }
    int GetDTChangeUnit() override { return Int(L"DTCHANGEUNIT"); }
    void SetSaveToTable(int value) override { SetInt(L"SAVETOTABLE", value); }
    int GetSaveToTable() override { return Int(L"SAVETOTABLE"); }
    // This id and the position and field id after it are only stored. Unlike RefID, no getter of
    // this class turns them into an object.
    void SetSaveToResID(int value) override { SetInt(L"SAVETORESID", value); }
    int GetSaveToResID() override { return Int(L"SAVETORESID"); }
    void SetSaveToResAtPos(int value) override { SetInt(L"SAVETORESATPOS", value); }
    int GetSaveToResAtPos() override { return Int(L"SAVETORESATPOS"); }
    void SetSaveToFieldID(int value) override { SetInt(L"SAVETOFIELDID", value); }
    int GetSaveToFieldID() override { return Int(L"SAVETOFIELDID"); }
    void SetValueToXML(int value) override { SetInt(L"VALUETOXML", value); }
    int GetValueToXML() override { return Int(L"VALUETOXML"); }
    // Counts for this field's bag alone. SetTableFields changes a member outside the bag, so
    // moving the field to another collection does not show here.
    unsigned long long GetChangeCount() override { return BagChangeCount(); }

private:
    // Not owned, and untouched by InitProps, so a reloaded field keeps its collection.
    ISysTableFields* m_owner = nullptr;
};
