// ISysTableFields: the fields of one table in dictionary order, owned by its resource template,
// indexed by FieldID and by upper-cased FieldName. The fields belong to the collection and stay
// valid until it reloads, removes them or is released. Operations in the interface's fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class COXRecordSet;
class ISysTableDict;
class ISysTableField;

class ISysTableFields : public IComObjBase {
public:
    ~ISysTableFields() override;

    // Releases the fields held so far, then makes one per row in order, indexed by its FieldID
    // and its FieldName trimmed of blanks (a later row takes an index entry; both stay listed);
    // 1, or 0 with nothing changed for null rows.
    virtual int LoadFields(COXRecordSet* rows) = 0;
    // The field of the id, or null.
    virtual ISysTableField* GetFieldByID(int fieldId) = 0;
    // The field of the name without regard to case (the name is not trimmed), or null.
    virtual ISysTableField* GetFieldByName(const wchar_t* name) = 0;
    // Takes the field over and indexes it (name not trimmed): TRUE; FALSE for a null field or an
    // id already indexed, and the field stays the caller's.
    virtual BOOL AddField(ISysTableField* field) = 0;
    // Takes the field out and releases it when it is listed here; 1 in every case.
    virtual int RemoveField(ISysTableField* field) = 0;
    // The list in dictionary order; never null.
    virtual CArray<ISysTableField*>* GetFields() = 0;
    // A new empty field that belongs to this collection, not yet listed; the argument is not used.
    virtual ISysTableField* NewField(COXObject* unused) = 0;
    // GetFieldsByNames of the non-empty pieces of list between separators.
    virtual void GetFieldsByList(wchar_t separator, const wchar_t* list, CArray<ISysTableField*>& out) = 0;
    // Append each field found, in the order asked, to out; the number of ids or names asked.
    virtual int GetFieldsByIDs(CUIntArray& ids, CArray<ISysTableField*>& out) = 0;
    virtual int GetFieldsByNames(CStringArray& names, CArray<ISysTableField*>& out) = 0;
    // The template's table dictionary, handed over before loading; null before.
    virtual ISysTableDict* GetTableDict() = 0;
    // After the listed operations: grows whenever the object's properties may have changed
    // (its bag as the others', and loading, adding and removing fields), so that two equal
    // readings mean the same properties (the write plan, ResWritePlan.h).
    virtual unsigned long long GetChangeCount() = 0;
};
