// IComClientObject: the metadata object, registered under "GUID_OVAPPCOMMODULE" and found by
// GetClientObject. Its subsystem comes later: every operation has a neutral body here, so a test
// double overrides only what it needs.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IResObject;
class ISysActInst;
class ISysStatusDict;

class IComClientObject {
public:
    virtual ~IComClientObject();

    // Runs the entry function of the script with the parameter text; the function's answer, or
    // the error document of a failed script. Neutral: empty text.
    virtual CString RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) {
        (void)script;
        (void)entry;
        (void)params;
        return CString();
    }
    // The act instance of the id, owned by the metadata; null when there is none. Neutral: null.
    virtual ISysActInst* GetSysActInst(int actInstId) {
        (void)actInstId;
        return nullptr;
    }
    // The text of the application script with the id. Neutral: empty text.
    virtual CString GetAppScript(int scriptId) {
        (void)scriptId;
        return CString();
    }
    // The resource template of the id at the position (0 the configuration database, any other
    // the application database), cached and owned by the metadata object; null when there is
    // none, with the reason in *error when error is not null. Neutral: null.
    virtual IResObject* GetResObject(int resId, int position, CString* error) {
        (void)resId, (void)position, (void)error;
        return nullptr;
    }
    // The same by the template's code ("SYSRESCODE", without regard to case). Neutral: null.
    virtual IResObject* GetResObjectByCode(const wchar_t* code, int position, CString* error) {
        (void)code, (void)position, (void)error;
        return nullptr;
    }
    // Releases every cached template of position 1, so that the next lookup reads it again.
    // Neutral: nothing.
    virtual void ReleaseResObjects() {}
    // The status dictionary of the group, owned by the metadata object; null when there is none.
    // Neutral: null.
    virtual ISysStatusDict* GetSysStatusDict(int groupId) {
        (void)groupId;
        return nullptr;
    }
};
