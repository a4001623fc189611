// IOXWinApp: the application interface, implemented by the application object. Modules reach it
// through GetAppInterface() of the common library and never see the application class itself.
// The application keeps three parameter bags (system, user and run-time) whose keys it upper-cases,
// and a name registry of service objects. The user and run-time stores are locked by the
// application; the system store and the registry are not.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class CObject;
class COXObject;

class IOXWinApp {
public:
    virtual ~IOXWinApp();

    // Stores the user parameter, then sets the run-time parameter of the same name to the value.
    virtual void SetAppUserParam(const wchar_t* name, const wchar_t* value) = 0;
    // The stored user parameter; a missing one is stored with defaultValue, which is returned.
    virtual CString GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) = 0;
    // The stored system parameter; a missing one is stored with defaultValue, which is returned.
    virtual CString GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) = 0;
    // The run-time parameter; a missing one is inserted with empty text, which is returned.
    virtual CString GetAppRunTimeParam(const wchar_t* name) = 0;
    // Inserts or overwrites the run-time parameter.
    virtual void SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) = 0;
    // The run-time bag itself, owned by the application; read it with Lookup, without its lock.
    virtual COXObject* GetAppRunTimeParams() = 0;
    // The object registered under the upper-cased name, or null. Not owned by the caller.
    virtual CObject* QueryInterface(const wchar_t* name) = 0;
    // Stores or replaces the object under the upper-cased name; returns 1. The application does
    // not take ownership.
    virtual int RegisterInterface(const wchar_t* name, CObject* object) = 0;
};
