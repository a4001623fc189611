// IComObjBase: the base of every metadata descriptor and of the module service objects that share
// it: one property bag of text values under case-insensitive names.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;

class IComObjBase {
public:
    virtual ~IComObjBase();

    // Loads the object from a row; 1 on success.
    virtual int InitProps(COXObject* row) = 0;
    // Destroys a descriptor; module singletons ignore it.
    virtual void Release() = 0;
    // The property's text; an absent name is added with empty text.
    virtual CString GetProp(const wchar_t* name) = 0;
    virtual void SetProp(const wchar_t* name, const wchar_t* value) = 0;
    // The bag itself, owned by the object.
    virtual COXObject* GetProps() = 0;
};
