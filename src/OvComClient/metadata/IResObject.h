// IResObject: a resource template (class id 1001), a row of SYSRESTEMPL: the table behind a
// resource with its table dictionary, its fields and its links to other templates. Templates
// handed out by the metadata object belong to it; a template made by its user is ended with
// Release, which also releases its dictionary, fields and links.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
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
    // Replaces the fields by one per SysFieldDict row, in row order; 1, or 0 for null rows.
    virtual int LoadTableFields(COXRecordSet* rows) = 0;
    // The owned links, dictionary and field collection; never null (the collection may hold no
    // field). Valid until the template is released.
    virtual CArray<ISysResLink*>* GetResLinks() = 0;
    virtual ISysTableDict* GetTableDict() = 0;
    virtual ISysTableFields* GetTableFields() = 0;

    // Column getters: texts, or integers and flags (0 when empty).
    virtual int GetSYSRESID() = 0;
    virtual CString GetSysResName() = 0;
    virtual CString GetTableName() = 0;
    virtual int GetBrowsePowerID() = 0;
    virtual int GetAddNewPowerID() = 0;
    virtual int GetDeletePowerID() = 0;
    virtual int GetModifyPowerID() = 0;
    virtual int GetNeedCheckResInsPower() = 0;
    virtual int GetDisableCheckExist() = 0;
};
