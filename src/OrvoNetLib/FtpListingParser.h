// CFtpListingParser: one line of an FTP LIST text into a CFTPFileStatus: EPLF, UNIX style (with
// the NetWare and NetPresenz variants), VMS and MS-DOS style. Dates compute in 64 bits. "Now"
// comes from Clock::CurrentTime(). One listing at a time; not thread-safe.
#pragma once

#include "OrvoNetLib/FTPFileStatus.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CFtpListingParser {
public:
    CFtpListingParser();

    // Resets entry and fills it; false when the line is in none of the formats.
    bool ParseLine(CFTPFileStatus& entry, CString line);

    // "jan".."dec" (any case, exactly 3 characters) as 0..11, else -1.
    int GetMonth(const wchar_t* text, int length);
    // Seconds since 1970-01-01 of a date (month 0..11, day from 1).
    LONGLONG DateToSeconds(int year, int month, int day);
    int YearOfTime(LONGLONG seconds);
    // The date in the year that puts it at most 350 days before now.
    LONGLONG GuessDate(int month, int day);

    bool ParseEplf(CFTPFileStatus& entry, const wchar_t* line, int length);
    bool ParseUnix(CFTPFileStatus& entry, const wchar_t* line, int length);
    bool ParseVms(CFTPFileStatus& entry, const wchar_t* line, int length);
    bool ParseDos(CFTPFileStatus& entry, const wchar_t* line, int length);

private:
    LONGLONG m_base = 0;
    int m_currentYear = -1;
};
