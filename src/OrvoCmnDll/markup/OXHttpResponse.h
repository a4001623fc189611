// COXHttpResponse: an HTTP response header block read into named attributes (names kept as
// written, found without case, in the order of the block), with the content type, its charset
// and MIME parts, the length, the status and the modification time. COXGMTDateTime: the dates of
// HTTP headers and feeds, written as local date-time text. Objects of both are used by one thread
// at a time.
#pragma once

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXReader.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"

class COXHttpResponse : public COXParserElement, public COXReader {
public:
    COXHttpResponse();
    ~COXHttpResponse() override;

    // Replaces the fields with those of the header text (null reads as empty); returns 1.
    virtual int Parse(const wchar_t* text);
    // Deletes every field and clears the reader.
    void Clear() override;

    // Adds one field: a name starting with "HTTP" (any case) is stored as "HTTP-Status",
    // "Content-Length" (any case) as an integer, any other as text. Returns the attribute.
    COXAttribute* AddAttribute(const wchar_t* name, const wchar_t* value);

    // The value of "Content-Type", or empty.
    CString GetContentType() const;
    // The status line after its first word ("200 OK"), or empty.
    CString GetHttpStaus() const;
    // The integer of "Content-Length", or 0.
    int GetContentLength() const;
    // The value of the content type's charset parameter, up to a quote, white space or ";" and
    // without quotes; empty when there is none.
    CString GetContentCharset() const;
    // The content type before its first "/", or empty.
    CString GetContentMimeType() const;
    // The content type after its first "/" up to ";", white space, "$" or the end, or empty.
    CString GetContentSubMimeType() const;
    // "Last-Modified" as local "%Y-%m-%d %H:%M:%S", or empty when there is none. An unreadable
    // date gives the current local time.
    CString GetLastModified() const;

private:
    wchar_t m_chSeparator = L':';
};

class COXGMTDateTime {
public:
    // Name lists filled, all texts empty.
    COXGMTDateTime();
    // The same, then SetGMTDateTime(text).
    explicit COXGMTDateTime(const CString& text);

    // From an HTTP or feed date ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37
    // GMT", "Sun Nov  6 08:49:37 1994" or the forms of COleDateTime::ParseDateTime); "GMT" and
    // what follows it become the zone. Empty or unreadable text gives the current local time.
    void SetGMTDateTime(const CString& text);
    // From a date text without zone (a leading day name up to "," is dropped); empty or
    // unreadable text gives the current local time and an empty zone. Two-digit years are
    // 2000-2049 for 00-49 and 1950-1999 for 50-99.
    void SetLocalCurrentTime(const CString& text);
    // The stored date formatted with format (COleDateTime::Format codes); a date whose zone is
    // "GMT" (any case) is first taken from UTC to the local time of the process's time zone. An
    // invalid stored date gives the current local time as "%Y-%m-%d %H:%M:%S". The date-time
    // argument does not change the result.
    CString GetLocalDateTime(const COleDateTime& unused, const CString& format) const;

protected:
    // Day name for 1 (Sunday) to 7, else empty / 1-based index of a day name (any case), 0 when
    // not a day name.
    CString GetDayOfWeek(int day) const;
    int GetDayOfWeek(const CString& name) const;
    // Month name for 0 (January) to 11, else empty / 0-based index of a month name (any case),
    // 0 when not a month name.
    CString GetMonthName(int month) const;
    int GetMonth(const CString& name) const;
    void SetupGMTDateTimeParser();

private:
    CStringArray m_dayNames;
    CStringArray m_monthNames;
    CString m_strDayOfWeek;
    CString m_strDay;
    CString m_strMonth;
    CString m_strYear;
    CString m_strHour;
    CString m_strMinute;
    CString m_strSecond;
    CString m_strZone;
};
