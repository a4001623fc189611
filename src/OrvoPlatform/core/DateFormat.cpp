/*
 * Turns date parts into text by a strftime-like format. FormatDateParts writes one common form
 * straight into a template when its fields fit; otherwise AppendFormatted walks the format and
 * hands each conversion to AppendField, which calls AppendFormatted again for the composite codes.
 * The output gathers in one string passed along by reference, and day and month names are English
 * whatever the locale.
 */
#include "OrvoPlatform/core/DateFormat.h"

#include <array>
#include <iterator>
#include <string_view>

namespace orvo_detail {
namespace {

constexpr std::array<std::wstring_view, 7> kDayNames = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                        L"Thursday", L"Friday", L"Saturday"};
constexpr std::array<std::wstring_view, 12> kMonthNames = {
    L"January", L"February", L"March",     L"April",   L"May",      L"June",
    L"July",    L"August",   L"September", L"October", L"November", L"December"};

// The name at index, or its first three letters; nothing when index is out of range.
template <size_t N>
std::wstring_view Name(const std::array<std::wstring_view, N>& names, int index, bool abbreviated) {
    // Callers pass month - 1, so month 0 arrives here as -1 and yields no text instead of a read
    // before the table.
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return abbreviated ? names[index].substr(0, 3) : names[index];
}

void AppendNumber(std::wstring& out, int value, size_t width, bool noLeadingZeros) {
    // The digits from the right, then the sign; zeros to the width go before both.
    wchar_t digits[16];
    wchar_t* const end = digits + 16;
    // Ten digits and a sign are the most a 32-bit int needs, so 16 places are enough.
    wchar_t* p = end;
    // Negating in unsigned arithmetic keeps the lowest int defined: -2147483648 gives 2147483648,
    // which no int could hold.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The test comes last so that 0 still writes one digit.
    do {
        *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = L'-';
    // The sign counts toward the width: -5 at width 4 has size 2 and comes out as "00-5".
    const size_t size = static_cast<size_t>(end - p);
    if (!noLeadingZeros && size < width)
        out.append(width - size, L'0');
    out.append(p, size);
}

void AppendFormatted(std::wstring& out, const DateParts& p, const wchar_t* format);

// The form the system writes most (stored times, logs), written without reading the format.
constexpr std::wstring_view kDateTimeForm = L"%Y-%m-%d %H:%M:%S";

// True when every field of kDateTimeForm fills its width exactly, as the general way pads it.
bool IsPlainDateTime(const DateParts& p) {
    // The short form has a fixed number of places, so a year of 10000 or a negative field must go
    // the general way, where numbers may widen.
    auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    return p.year >= 0 && p.year <= 9999 && twoDigits(p.month) && twoDigits(p.day) && twoDigits(p.hour) &&
           twoDigits(p.minute) && twoDigits(p.second);
}

// One conversion; alternate is the '#' flag.
void AppendField(std::wstring& out, const DateParts& p, wchar_t code, bool alternate) {
    switch (code) {
        case L'Y':
            return AppendNumber(out, p.year, 4, alternate);
        case L'y':
            return AppendNumber(out, p.year % 100, 2, alternate);
        case L'm':
            return AppendNumber(out, p.month, 2, alternate);
        case L'd':
            return AppendNumber(out, p.day, 2, alternate);
        case L'H':
            return AppendNumber(out, p.hour, 2, alternate);
        case L'I':
            // Hours 0 and 12 both show as 12, while 13 shows as 1.
            return AppendNumber(out, p.hour % 12 == 0 ? 12 : p.hour % 12, 2, alternate);
        case L'M':
            return AppendNumber(out, p.minute, 2, alternate);
        case L'S':
            return AppendNumber(out, p.second, 2, alternate);
        case L'j':
            return AppendNumber(out, p.dayOfYear, 3, alternate);
        case L'w':
            return AppendNumber(out, p.dayOfWeek, 1, alternate);
        case L'p':
            out += p.hour < 12 ? L"AM" : L"PM";
            return;
        case L'a':
            out += Name(kDayNames, p.dayOfWeek, true);
            return;
        case L'A':
            out += Name(kDayNames, p.dayOfWeek, false);
            return;
        case L'b':
            out += Name(kMonthNames, p.month - 1, true);
            return;
        case L'B':
            out += Name(kMonthNames, p.month - 1, false);
            return;
        // The composite formats hold only simple codes, so the recursion ends one level down.
        case L'c':
            return AppendFormatted(out, p, alternate ? L"%A, %B %#d, %Y, %H:%M:%S" : L"%m/%d/%y %H:%M:%S");
        case L'x':
            return AppendFormatted(out, p, alternate ? L"%A, %B %#d, %Y" : L"%m/%d/%y");
        case L'X':
            return AppendFormatted(out, p, L"%H:%M:%S");
        default:
            out += code;
            return;  // "%%" and unknown codes give the character itself
    }
}

void AppendFormatted(std::wstring& out, const DateParts& p, const wchar_t* format) {
    for (const wchar_t* f = format; *f; ++f) {
        if (*f != L'%') {
            out += *f;
            continue;
        }
        // A lone percent sign at the end of the format is kept as text; stepping past it would run
        // over the terminator.
        if (!f[1]) {
            out += L'%';
            return;
        }
        // Moves f from the percent sign to the code or the flag; a format that ends right after
        // the flag writes nothing for it.
        bool alternate = *++f == L'#';
        if (alternate && !*++f)
            return;
        AppendField(out, p, *f, alternate);
    }
}

}  // namespace

std::wstring FormatDateParts(const DateParts& parts, const wchar_t* format) {
    std::wstring out;
    if (!format)
        return out;
    // Both conditions matter: the format must match as a whole, and the fields must fit the
    // template.
    if (IsPlainDateTime(parts) && std::wstring_view(format) == kDateTimeForm) {
        wchar_t text[] = L"0000-00-00 00:00:00";
        // Fills the places from right to left, so 7 at width 2 becomes "07".
        auto put = [&text](size_t at, int width, int value) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                text[at + static_cast<size_t>(i)] = static_cast<wchar_t>(L'0' + value % 10);
        };
        put(0, 4, parts.year);
        put(5, 2, parts.month);
        put(8, 2, parts.day);
        put(11, 2, parts.hour);
        put(14, 2, parts.minute);
        put(17, 2, parts.second);
        // The array's size counts the terminator, so 20 less 1 gives the 19 characters of the
        // text.
        return std::wstring(text, std::size(text) - 1);
    }
    // Room for the common forms at once, where growing from the string's own few took three blocks.
    out.reserve(31);
    AppendFormatted(out, parts, format);
    return out;
}

}  // namespace orvo_detail
