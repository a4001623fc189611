// The one rule that names a configuration power in the application database: the power's copy
// there (its row's PEERID, set when the permission tables were uploaded), else the power that has
// its code (POWERCODE) there. The permission client, the permission server's remote road and the
// gathering server's site rights all name a power by it.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;
class ISQLClient;

namespace OXPowerKey {

// The application database's power with the code (blanks around it cut); 0 for an empty code or
// when there is none, and when SYSPOWER cannot be read (its reason in *error when given).
int AppPowerOfCode(ISQLClient& sql, CString code, CString* error = nullptr);
// The application database's power of a configuration power row: its PEERID when above 0, else
// AppPowerOfCode of its POWERCODE.
int AppPowerOfRow(ISQLClient& sql, const COXObject& configRow);
// The same for the configuration power's id; 0 when its row cannot be read.
int AppPowerOf(ISQLClient& sql, int configPower);

}  // namespace OXPowerKey
