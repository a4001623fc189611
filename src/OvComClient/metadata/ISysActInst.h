// ISysActInst: an act instance, a row of SYSACTINST: its id, name, permission id (0 or less: no
// check), parameters and act, and a factory of its own contexts. Its subsystem comes later: every
// own operation has a neutral body (0, empty text, null), so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class ISysAct;
class ISysActInstContext;

class ISysActInst : public IComObjBase {
public:
    ~ISysActInst() override;

    virtual int GetActInsID() { return 0; }
    virtual CString GetInstname() { return CString(); }
    virtual int GetPowerID() { return 0; }
    // The act, owned by the metadata; null when it is missing.
    virtual ISysAct* GetSysAct() { return nullptr; }
    // Appends the instance's parameters (name -> value) to params.
    virtual void GetParams(COXObject* params) { (void)params; }
    // A new empty context owned by the caller (freed with Release); the integer has no effect.
    virtual ISysActInstContext* NewContext(int unused) {
        (void)unused;
        return nullptr;
    }
};
