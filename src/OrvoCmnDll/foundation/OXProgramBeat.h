// The beat of a program on a shared application database: a row a program keeps there while it
// works (a site it gathers, a desk with its user logged on) carries the time the program last told
// it, in UTC, at least once a minute; a row not told for ten minutes was left by a program gone
// (killed, its machine down). The gathering runs and the desks tell their rows so.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace OXProgramBeat {

// A program tells its rows at least this often, and a row untold this long is of a program gone.
constexpr long long kBeatSeconds = 60;
constexpr long long kLostSeconds = 10 * 60;

// Seconds since the epoch by the process clock (Clock::CurrentTime, which tests may set).
long long NowSeconds();
// The time of a row: UTC as "2026-12-18T03:04:05Z", so that programs in other time zones, and a
// clock put back an hour, agree on it; such texts sort as their times.
CString TimeText(long long seconds);
// TimeText of the oldest time a row told now counts as fresh: a row whose time is below it (or
// empty) was left by a program gone.
CString FreshSinceText();
// This program's code among the programs of one application database: 32 hex digits made from the
// machine's name and the application folder, the same at each start (one program a folder).
CString ProgramCode();

}  // namespace OXProgramBeat
