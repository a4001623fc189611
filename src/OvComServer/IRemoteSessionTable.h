// IRemoteSessionTable: the sessions of remote callers, registered under "GUID_REMOTESESSIONTABLE"
// so that the dispatchers of other modules check tokens without linking this one.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IRemoteSessionTable {
public:
    virtual ~IRemoteSessionTable();
    // TRUE for an open session's token, its user and admin flag in the outputs (may be null).
    virtual BOOL FindSession(const wchar_t* token, int* userId, BOOL* admin) = 0;
    // Loads the sessions kept in the SQLite file and keeps every later change there; 1, or 0 with
    // the cause in error (may be null). Neutral body: nothing is kept.
    virtual int OpenStore(const wchar_t* path, CString* error) {
        (void)path;
        (void)error;
        return 1;
    }
};
