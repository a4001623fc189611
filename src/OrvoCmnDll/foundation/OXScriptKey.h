// The key of DES-encrypted stored scripts: the system parameter "APPSCRIPTENCRYPTKEY", the
// built-in key when it is missing or empty. Read by every reader and writer of stored scripts so
// they agree; never logged.
#pragma once

#include "OrvoPlatform/core/String.h"

CString GetAppScriptEncryptKey();
