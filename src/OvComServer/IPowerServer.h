// IPowerServer: the users, logon and permission service, registered under "GUID_SYSPOWERSERVER" and found
// by GetPowerServer. Its service comes later: the operations used so far have neutral bodies (0).
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IPowerServer {
public:
    virtual ~IPowerServer();

    // Switches the permission checks on (nonzero) or off; 1.
    virtual int EnablePower(int on) {
        (void)on;
        return 0;
    }
    // Switches the data log and the logon sessions on (nonzero) or off; 1.
    virtual int EnableDataLog(int on) {
        (void)on;
        return 0;
    }
};
