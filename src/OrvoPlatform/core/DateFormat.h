// Internal to OrvoPlatform/core: the date-time text formatter and parser that COleDateTime and
// CTime share. Both work on a broken-down date-time and never on the C locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo_detail {

// A broken-down date-time; fields hold the calendar values (month 1..12, day 1..31).
struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    int dayOfYear = 1;  // 1 = January 1st
};

// strftime-like text of parts, with the codes and the '#' flag described at COleDateTime::Format.
// A null format gives empty text.
std::wstring FormatDateParts(const DateParts& parts, const wchar_t* format);

// The year, month, day, hour, minute and second of a text in one of the forms listed at
// COleDateTime::ParseDateTime (date 1899-12-30 and time 00:00:00 when the text has none);
// nothing when the text has none of those forms. Fields are not checked against the calendar.
std::optional<DateParts> ParseDateText(std::wstring_view text);

}  // namespace orvo_detail
