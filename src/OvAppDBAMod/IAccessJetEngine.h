// IAccessJetEngine: creating and compacting Microsoft Access (.mdb) files, made by class id 1041.
// The caller ends the object with Release. Each operation answers 1, or 0 with the failure text
// in error (when given).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IAccessJetEngine {
public:
    virtual void Release() = 0;
    virtual int CompactDatabase(const wchar_t* source, const wchar_t* destination, CString* error) = 0;
    virtual int CreateDatabase(const wchar_t* file, CString* error) = 0;

protected:
    virtual ~IAccessJetEngine();
};
