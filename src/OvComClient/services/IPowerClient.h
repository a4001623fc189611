// IPowerClient: the permission and logon client, registered under "GUID_SYSPOWERCLIENT" and found
// by GetPowerClient. Its subsystem comes later: every operation has a neutral body here, so a test
// double overrides only what it needs.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class COXObject;

class IPowerClient {
public:
    virtual ~IPowerClient();

    // 1 when the logged-on user holds the power, 0 when refused. Neutral: 0.
    virtual int CheckPower(int powerId, COXObject* values) {
        (void)powerId;
        (void)values;
        return 0;
    }
    // The logged-on user's id; -1 without a logon. Neutral: -1.
    virtual int GetLogonUserID() { return -1; }
};
