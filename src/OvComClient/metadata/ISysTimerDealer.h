// ISysTimerDealer: a timer dealer, a row of SYSTIMERDEALER: act instances that the main window
// runs once after start-up or at an interval. Column getters; its subsystem comes later, so every
// own operation has a neutral body (0, empty text) and a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysTimerDealer : public IComObjBase {
public:
    ~ISysTimerDealer() override;

    // The window timer id.
    virtual int GetDealerID() { return 0; }
    // 0 interval dealer, 1 start-up (one-shot) dealer.
    virtual int GetTimingType() { return 0; }
    // Act-instance ids separated by ",".
    virtual CString GetActInsIDs() { return CString(); }
    // The interval of an interval dealer, an expression.
    virtual CString GetInterVal() { return CString(); }
    // The delay of a start-up dealer, an expression.
    virtual CString GetStartupTime() { return CString(); }
    // 0 seconds, 1 minutes, 2 hours, 3 days.
    virtual int GetTimerUnit() { return 0; }
    // Nonzero: the dealer runs only while GetEnableExpress is true.
    virtual int GetEnableControl() { return 0; }
    virtual CString GetEnableExpress() { return CString(); }
};
