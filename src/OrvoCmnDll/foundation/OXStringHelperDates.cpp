// COXStringHelper: date-times, sequence codes and random text.
#include <charconv>
#include <ctime>
#include <mutex>
#include <random>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/OleDateTime.h"

namespace {

// The six local fields of time, or false when it has none.
bool LocalFields(const CTime& time, std::tm& tm) {
    return time.GetLocalTm(&tm) != nullptr;
}

CString TimeText(const CTime& time, const wchar_t* format) {
    std::tm tm{};
    if (!LocalFields(time, tm))
        return CString();
    return COXStringHelper::FormatString(format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                         tm.tm_min, tm.tm_sec);
}

constexpr const wchar_t* kOrcFormat = L"To_Date('%d-%d-%d %d:%d:%d', 'yyyy-MM-dd HH24:MI:SS')";

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

CString TwoDigits(int value) {
    return COXStringHelper::FormatString(L"%02d", value);
}

bool SameDay(const COleDateTime& a, const COleDateTime& b) {
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

}  // namespace

CCriticalSection COXStringHelper::m_csflowid;
CString COXStringHelper::m_szLastTime;
int COXStringHelper::m_nSameCount = 2;

CString COXStringHelper::GetCurrentDateTime(const wchar_t* pattern) {
    return COleDateTime::GetCurrentTime().Format(pattern);
}

CString COXStringHelper::toString(const CTime& time) {
    return TimeText(time, L"%d-%d-%d %d:%d:%d");
}

CString COXStringHelper::toOrcString(const CTime& time) {
    return TimeText(time, kOrcFormat);
}

CString COXStringHelper::toOrcString(LONG seconds) {
    return toOrcString(CTime(static_cast<std::time_t>(seconds)));
}

CTime COXStringHelper::ParseIntTime(const wchar_t* text) {
    return CTime(static_cast<std::time_t>(TextToInt(text)));
}

CTime COXStringHelper::ParseOrcTime(const wchar_t* text) {
    COleDateTime parsed;
    if (!text || !parsed.ParseDateTime(text, 0, LOCALE_USER_DEFAULT))
        return CTime();
    int year = parsed.GetYear(), month = parsed.GetMonth(), day = parsed.GetDay();
    if (year <= 1970) {
        year = 1971;
        if (day > DaysInMonth(year, month))
            day = DaysInMonth(year, month);
    }
    try {
        return CTime(year, month, day, parsed.GetHour(), parsed.GetMinute(), parsed.GetSecond());
    } catch (const CInvalidArgException&) {
        return CTime();
    }
}

CString COXStringHelper::FormatDateTime(const CString& text) {
    COleDateTime now = COleDateTime::GetCurrentTime();
    CString source = text.IsEmpty() ? now.Format(L"%Y-%m-%d %H:%M:%S") : text;
    COleDateTime when;
    when.ParseDateTime(source, 0, LOCALE_USER_DEFAULT);
    CString hour = TwoDigits(when.GetHour()), minute = TwoDigits(when.GetMinute());
    if (when.GetStatus() == COleDateTime::valid) {
        if (SameDay(when, now))
            return FormatString(L"%s %s:%s", L"今天", hour, minute);
        if (SameDay(when, now - COleDateTimeSpan(1, 0, 0, 0)))
            return FormatString(L"%s %s:%s", L"昨天", hour, minute);
        if (when.GetYear() == now.GetYear())
            return FormatString(L"%s/%s %s:%s", TwoDigits(when.GetMonth()), TwoDigits(when.GetDay()), hour,
                                minute);
    }
    return FormatString(L"%d %s/%s %s:%s", when.GetYear(), TwoDigits(when.GetMonth()),
                        TwoDigits(when.GetDay()), hour, minute);
}

namespace {
// The clock's second of m_szLastTime (under m_csflowid), so that a sequence value within the same
// second takes the text kept instead of formatting it again.
std::time_t g_lastSecond = -1;
}  // namespace

int COXStringHelper::NextSequence(CString& second) {
    ScopedLock lock(m_csflowid);
    const CTime now = CTime::GetCurrentTime();
    if (now.GetTime() == g_lastSecond && !m_szLastTime.IsEmpty()) {
        second = m_szLastTime;
        return m_nSameCount++;
    }
    second = now.Format(L"%Y%m%d%H%M%S");
    g_lastSecond = now.GetTime();
    if (second != m_szLastTime) {
        m_szLastTime = second;
        m_nSameCount = 2;
        return 1;
    }
    return m_nSameCount++;
}

int COXStringHelper::MakeDateTimeSequenceID() {
    CString second;
    return NextSequence(second);
}

CString COXStringHelper::MakeDateTimeSequenceCode() {
    CString code;
    MakeDateTimeSequenceCode(code);
    return code;
}

void COXStringHelper::MakeDateTimeSequenceCode(CString& code) {
    // The second's text, then the number within that second in at least two digits, written in
    // place (a code is made for every record a code template fills): room for both at once.
    code.Preallocate(32);
    const int number = NextSequence(code);
    char digits[12];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    if (number <= 9)
        code += L'0';
    for (const char* digit = digits; digit != end; ++digit)
        code += static_cast<wchar_t>(*digit);
}

CString COXStringHelper::GetRandomString(int length, int digitsOnly) {
    static const wchar_t kDigits[] = L"012345678";
    static const wchar_t kMixed[] = L"0123456789abcdefghijklmnopqrstuvwxyzBCDEFGHIJKLMNOPQRSTUVWXYZ";
    static std::mutex lock;
    static std::mt19937_64 generator = [] {
        std::random_device source;
        std::seed_seq seed{source(), source(), source(), source(), source(), source(), source(), source()};
        return std::mt19937_64(seed);
    }();

    CString text;
    if (length <= 0)
        return text;
    const wchar_t* set = digitsOnly ? kDigits : kMixed;
    std::uniform_int_distribution<int> pick(0, digitsOnly ? 8 : 60);
    text.Preallocate(length);
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < length; ++i)
        text.AppendChar(set[pick(generator)]);
    return text;
}
