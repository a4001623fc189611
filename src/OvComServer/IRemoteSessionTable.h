// IRemoteSessionTable: the sessions of remote callers, registered under "GUID_REMOTESESSIONTABLE"
// so that the dispatchers of other modules check tokens without linking this one.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/WinTypes.h"

class IRemoteSessionTable {
public:
    virtual ~IRemoteSessionTable();
    // TRUE for an open session's token, its user and admin flag in the outputs (may be null).
    virtual BOOL FindSession(const wchar_t* token, int* userId, BOOL* admin) = 0;
};
