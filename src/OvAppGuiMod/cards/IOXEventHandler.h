// IOXEventHandler: the one operation through which a card control reports a named event to its
// owner. Events are delivered synchronously on the GUI thread.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IOXWndEvent;
class COXObject;

class IOXEventHandler {
public:
    virtual ~IOXEventHandler();

    // The event and a parameter bag (may be null); neither is owned by the handler.
    virtual void HandleWndEvent(IOXWndEvent* event, COXObject* params) = 0;
};
