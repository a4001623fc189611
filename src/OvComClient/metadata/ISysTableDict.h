// ISysTableDict: the dictionary row of one table (SysTableDict), owned by its resource template.
// Getters answer empty text or 0 for an unset column, in the interface's fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysTableDict : public IComObjBase {
public:
    ~ISysTableDict() override;

    virtual CString GetTableName() = 0;
    // The display name of the table.
    virtual CString GetTableChnName() = 0;
    // The integer id column of the table.
    virtual CString GetKeyFieldName() = 0;
    virtual CString GetCodeFieldName() = 0;
    // The column that names a record.
    virtual CString GetNameFieldName() = 0;
    virtual CString GetAreaFieldName() = 0;
    virtual CString GetGroupFieldName() = 0;
    virtual CString GetUnionidNameSep() = 0;
    // Whether inserts, updates and deletes of the table go to the data log.
    virtual int GetLoginsertFlag() = 0;
    virtual int GetLogupdateFlag() = 0;
    virtual int GetLogdeleteFlag() = 0;
    // After the listed operations: grows whenever the object's properties may have changed
    // (setters, loading, or the bag handed out by GetProps changed in place), so that two equal
    // readings mean the same properties (the write plan, ResWritePlan.h).
    virtual unsigned long long GetChangeCount() = 0;
};
