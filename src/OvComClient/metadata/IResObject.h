// IResObject: a resource template (class id 1001), a row of SYSRESTEMPL merged with its ResProp
// document: the table behind a resource with its table dictionary, its fields and its links to
// other templates. Templates handed out by the metadata object belong to it; a template made by
// its user is ended with Release, which also releases its dictionary, fields and links.
// Operations in the interface's fixed order, which callers in other modules rely on. Getters read
// text, or an integer (0 when empty); integer setters store "%d".
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class CResWritePlan;
class COXRecordSet;
class ISysResLink;
class ISysTableDict;
class ISysTableFields;

class IResObject : public IComObjBase {
public:
    ~IResObject() override;

    // Releases the links held so far, then makes one link per SYSRESLINK row; 1.
    virtual int LoadResLinks(COXRecordSet* rows) = 0;
    // Loads the table dictionary from a SysTableDict row; its InitProps' answer.
    virtual int InitTableDict(COXObject* row) = 0;
    // Hands the table dictionary to the field collection, then replaces the fields by one per
    // SysFieldDict row, in row order; the collection's LoadFields answer.
    virtual int LoadTableFields(COXRecordSet* rows) = 0;
    // The owned links, dictionary and field collection; never null (the collection may hold no
    // field). Valid until the template is released.
    virtual CArray<ISysResLink*>* GetResLinks() = 0;
    virtual ISysTableDict* GetTableDict() = 0;
    virtual ISysTableFields* GetTableFields() = 0;

    virtual void SetSYSRESID(int value) = 0;
    virtual int GetSYSRESID() = 0;
    // The code; the metadata object finds templates by it without regard to case.
    virtual void SetSysResCode(const wchar_t* value) = 0;
    virtual CString GetSysResCode() = 0;
    virtual void SetSysResName(const wchar_t* value) = 0;
    virtual CString GetSysResName() = 0;
    virtual void SetSYSRESTYPE(int value) = 0;
    virtual int GetSYSRESTYPE() = 0;
    // The database table the template describes.
    virtual void SetTableName(const wchar_t* value) = 0;
    virtual CString GetTableName() = 0;
    // The filter condition of the template's records.
    virtual void SetFilterSQL(const wchar_t* value) = 0;
    virtual CString GetFilterSQL() = 0;
    // Act instance ids attached to record selection, insertion, deletion, update, a single record
    // and the record grid.
    virtual void SetSelectInsID(int value) = 0;
    virtual int GetSelectInsID() = 0;
    virtual void SetInsertInsID(int value) = 0;
    virtual int GetInsertInsID() = 0;
    virtual void SetDeleteInsID(int value) = 0;
    virtual int GetDeleteInsID() = 0;
    virtual void SetUpdateInsID(int value) = 0;
    virtual int GetUpdateInsID() = 0;
    virtual void SetRecordInsID(int value) = 0;
    virtual int GetRecordInsID() = 0;
    virtual void SetDBGridInsID(int value) = 0;
    virtual int GetDBGridInsID() = 0;
    // Permission ids for browsing, adding, deleting and modifying records.
    virtual void SetBrowsePowerID(int value) = 0;
    virtual int GetBrowsePowerID() = 0;
    virtual void SetAddNewPowerID(int value) = 0;
    virtual int GetAddNewPowerID() = 0;
    virtual void SetDeletePowerID(int value) = 0;
    virtual int GetDeletePowerID() = 0;
    virtual void SetModifyPowerID(int value) = 0;
    virtual int GetModifyPowerID() = 0;
    // The property document of further properties, as stored.
    virtual void SetResProp(const wchar_t* value) = 0;
    virtual CString GetResProp() = 0;
    // Act instance ids (comma-separated) run after a record was added, updated, deleted.
    virtual void SetOnAddNewRecordActInsIDs(const wchar_t* value) = 0;
    virtual CString GetOnAddNewRecordActInsIDs() = 0;
    virtual void SetOnUpdateRecordActInsIDs(const wchar_t* value) = 0;
    virtual CString GetOnUpdateRecordActInsIDs() = 0;
    virtual void SetOnDeleteRecordActInsIDs(const wchar_t* value) = 0;
    virtual CString GetOnDeleteRecordActInsIDs() = 0;
    // Flags: permissions are checked per record; the duplicate check of new records is skipped.
    virtual void SetNeedCheckResInsPower(int value) = 0;
    virtual int GetNeedCheckResInsPower() = 0;
    virtual void SetDisableCheckExist(int value) = 0;
    virtual int GetDisableCheckExist() = 0;

    // What the record writes read of the template (ResWritePlan.h), as it stands now: the plan
    // kept, or a new one when the template, its dictionary, its field list or a field changed
    // since. Never null; shared, valid while held. Any thread may ask.
    virtual std::shared_ptr<const CResWritePlan> GetWritePlan() = 0;
    // Grows whenever the template's own properties may have changed (setters, loading, or the bag
    // handed out by GetProps changed in place): two equal readings mean the same properties.
    virtual unsigned long long GetChangeCount() = 0;
};
