// COXField: a column descriptor, kept as pairs of a property bag under the keys FIELDNAME,
// FIELDTYPE, FIELDSIZE, NOTNULLFLAG, PRIMARYFLAG and DEFAULT. Copied by value.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"

class COXField : public COXObject {
public:
    COXField();
    COXField(const COXField& other);
    COXField& operator=(const COXField& other);
    ~COXField() override;

    virtual void SetFieldName(CString name);
    virtual const wchar_t* GetFieldName();
    // Integer field-kind code of the database layer.
    virtual void SetFieldType(int type);
    virtual int GetFieldType();
    virtual void SetFieldSize(int size);
    virtual int GetFieldSize();
    // 1 when the column may not be empty.
    virtual void SetNotNullFlag(int flag);
    virtual int GetNotNullFlag();
    // 1 when the column belongs to the primary key.
    virtual void SetPrimaryFlag(int flag);
    virtual int GetPrimaryFlag();
    virtual void SetDefault(CString value);
    virtual const wchar_t* GetDefault();
};
