// The unixODBC headers beside the platform's Windows types: the types unixODBC would declare
// itself are taken from the platform (or declared here with unixODBC's own definitions for a
// 64-bit long), so that both can be seen in one file. Internal to the module.
#pragma once

#include "OrvoPlatform/core/WinTypes.h"

#ifndef ALREADY_HAVE_WINDOWS_TYPE
#define ALREADY_HAVE_WINDOWS_TYPE
#endif
#ifndef FAR
#define FAR
#endif
#ifndef SQL_API
#define SQL_API
#endif

using CHAR = char;
using WCHAR = unsigned short;  // UTF-16 units, as unixODBC declares them
using UCHAR = unsigned char;
using SCHAR = signed char;
using SQLSCHAR = SCHAR;
using SDWORD = int;
using UDWORD = unsigned int;
using SWORD = signed short;
using UWORD = unsigned short;
using SLONG = signed long;
using SSHORT = signed short;
using USHORT = unsigned short;
using SDOUBLE = double;
using LDOUBLE = double;
using SFLOAT = float;
using PTR = void*;
using RETCODE = signed short;
using SQLHWND = void*;

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
