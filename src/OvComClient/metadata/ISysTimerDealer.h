// ISysTimerDealer: a timer dealer, a row of SYSTIMERDEALER (class id 1035) merged with its
// TimerProp document: act instances (ActInsIDs, separated by ",") that the main window runs once
// after start-up or at an interval. DealerID is also the window timer's id; TimingType 0 is an
// interval dealer, 1 a start-up (one-shot) one; InterVal and StartupTime are expressions over the
// run-time parameters; TimerUnit 0 seconds, 1 minutes, 2 hours, 3 days; with EnableControl
// non-zero the dealer runs only while EnableExpress holds. Column getters in the interface's fixed
// order, with neutral bodies (0, empty text), so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// clang-format off
#define ORVO_SYSTIMERDEALER_PROPS(X) \
    X(Int, DealerID) \
    X(Int, TimingType) \
    X(Text, DealerCode) \
    X(Text, DealerName) \
    X(Int, DealerOrder) \
    X(Text, ActInsIDs) \
    X(Text, InterVal) \
    X(Text, StartupTime) \
    X(Int, TimerUnit) \
    X(Int, EnableControl) \
    X(Text, EnableExpress)
// clang-format on

class ISysTimerDealer : public IComObjBase {
public:
    ~ISysTimerDealer() override;

    ORVO_SYSTIMERDEALER_PROPS(ORVO_DECLARE_GETTER)
};
