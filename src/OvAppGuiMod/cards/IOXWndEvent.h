// IOXWndEvent: one event of a card control: its source control, its name ("BN_CLICKED",
// "EN_CHANGE", "CBN_SELCHANGE" ...) and a parameter bag. Lives for the duration of one delivery.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"

class IOXWndControl;

class IOXWndEvent : public CObject {
public:
    ~IOXWndEvent() override;

    // The control that raised the event; not owned.
    virtual IOXWndControl* GetWndControl() = 0;
    virtual CString GetEventName() = 0;
    virtual void SetEventParam(const wchar_t* name, const wchar_t* value) = 0;
    // Empty text when absent.
    virtual CString GetEventParam(const wchar_t* name) = 0;
};
