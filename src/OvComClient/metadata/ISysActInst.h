// ISysActInst: an act instance, a row of SYSACTINST: its id, act, name, permission id (0 or less:
// no check), parameters (from ParamStr), dealers and a referenced instance, and a factory of its
// own contexts. Operations in their fixed order; all but the dealer list have neutral bodies (0,
// empty text, null), so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class ISysAct;
class ISysActDealer;
class ISysActInstContext;

class ISysActInst : public IComObjBase {
public:
    ~ISysActInst() override;

    virtual int GetActInsID() { return 0; }
    virtual int GetSysActID() { return 0; }
    virtual CString GetInstname() { return CString(); }
    virtual int GetPowerID() { return 0; }
    // The act, owned by the metadata; null when it is missing.
    virtual ISysAct* GetSysAct() { return nullptr; }
    // Copies the instance's parameters (name -> value) into params, over equal names; null: nothing.
    virtual void GetParams(COXObject* params) { (void)params; }
    // A new empty context owned by the caller (freed with Release); the integer has no effect.
    virtual ISysActInstContext* NewContext(int unused) {
        (void)unused;
        return nullptr;
    }
    // The own dealers in exeorder.
    virtual CArray<ISysActDealer*>& GetDealers() = 0;
    // Appends the dealers of the message (own dealers, then the act's) to list; answers the number
    // of all those dealers, matched or not.
    virtual int GetDealersOfMsg(int msgId, CArray<ISysActDealer*>& list) {
        (void)msgId, (void)list;
        return 0;
    }
    // 1 when a dealer (own or the act's) handles the message, else 0.
    virtual int HasDealerOfMsg(int msgId) {
        (void)msgId;
        return 0;
    }
    // Stores the id of the referenced instance; 1. A pointer already resolved stays.
    virtual int SetRefActInstID(int actInstId) {
        (void)actInstId;
        return 1;
    }
    // The referenced instance, or this one when there is none.
    virtual ISysActInst* GetRefActInst() { return this; }
};

// The act instance's name as the window it opens shows it: "ID_ACTINST_<id>" in section
// "ACTINSTCAPTION" of the language package, the name itself without one; empty for null.
CString ActInstCaption(ISysActInst* actInst);
