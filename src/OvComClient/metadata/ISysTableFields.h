// ISysTableFields: the fields of one table in dictionary order, owned by its resource template.
// The fields belong to the collection and stay valid until it reloads or is released.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysTableField;

class ISysTableFields : public IComObjBase {
public:
    ~ISysTableFields() override;

    // The list in dictionary order; never null.
    virtual CArray<ISysTableField*>* GetFields() = 0;
    // The field of the id, or null; for a repeated id the later field.
    virtual ISysTableField* GetFieldByID(int fieldId) = 0;
    // The field of the name without regard to case (the name is not trimmed), or null.
    virtual ISysTableField* GetFieldByName(const wchar_t* name) = 0;
};
