/*
 * Reads a block of header lines into attributes and answers questions about them, turning header
 * dates into local date-time text. Parse cuts each line into a name and a value and hands the pair
 * to AddAttribute, which settles the stored name and type; the getters then look the fields up by
 * those names. Dates go through COXGMTDateTime, which splits off the zone, parses the rest and
 * keeps the parts as text until GetLocalDateTime puts them together again. Filling the name lists
 * must come before setting a date, because setting one looks up a day name.
 */
#include "OrvoCmnDll/markup/OXHttpResponse.h"

#include <chrono>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"

namespace {

constexpr wchar_t kStatusName[] = L"HTTP-Status";
constexpr wchar_t kDateFormat[] = L"%Y-%m-%d %H:%M:%S";

// Two-digit years of "06-Nov-94 ..." and "06 Nov 94 ..." written with four digits: 00-49 are
// 2000-2049, 50-99 are 1950-1999.
CString ExpandTwoDigitYear(const CString& text) {
    // The scan accepts day, separators, month word, separators and exactly two year digits, and
    // returns anything else unchanged. For "06-Nov-94 08:49:37" it stops at index 7, reads 94 and
    // puts "19" there, giving "06-Nov-1994 08:49:37".
    std::wstring_view s = text.view();
    auto digits = [&s](size_t i) {
        size_t j = i;
        while (j < s.size() && s[j] >= L'0' && s[j] <= L'9')
            ++j;
        return j - i;
    };
    auto separators = [&s](size_t i) {
        size_t j = i;
        while (j < s.size() && (s[j] == L'-' || s[j] == L' ' || s[j] == L'\t'))
            ++j;
        return j - i;
    };
    size_t i = digits(0);
    // A text starting with a letter has no digits here, and "1994-11-06" has four, so both forms
    // pass through untouched.
    if (i < 1 || i > 2)
        return text;
    size_t n = separators(i);
    if (n == 0)
        return text;
    i += n;
    size_t word = i;
    while (i < s.size() && ((s[i] >= L'a' && s[i] <= L'z') || (s[i] >= L'A' && s[i] <= L'Z')))
        ++i;
    if (i - word < 3 || (n = separators(i)) == 0)
        return text;
    i += n;
    // Exactly two digits are needed: a year already written as 1994 counts four and must not get a
    // century put before it. The check also guarantees that the two characters read next exist.
    if (digits(i) != 2)
        return text;
    int year = (s[i] - L'0') * 10 + (s[i + 1] - L'0');
    CString out(s.substr(0, i));
    out += year < 50 ? L"20" : L"19";
    out += CString(s.substr(i));
    return out;
}

}  // namespace

// ---- COXHttpResponse

COXHttpResponse::COXHttpResponse() = default;

COXHttpResponse::~COXHttpResponse() = default;

// Both bases have a Clear of their own, so each is called by its qualified name; leaving one out
// would keep either the fields or the reader's state.
void COXHttpResponse::Clear() {
    COXParserElement::Clear();
    COXReader::Clear();
}

// One pass with a small state: the first character of a line opens the name, a separator or white
// space closes it, and the rest of the line is the value. "HTTP/1.1 200 OK" gives the name
// "HTTP/1.1" and the value "200 OK". In "Date: Sun, 06 Nov 1994 08:49:37 GMT" only the first colon
// splits, since later ones arrive when the name is already closed.
int COXHttpResponse::Parse(const wchar_t* text) {
    SetReaderBuf(text);
    CString name, value;
    bool inName = false;
    auto endLine = [&] {
        // A line without a value, such as the empty line that ends a header block, adds no
        // attribute. Trimming removes the blank after the colon and a carriage return left at the
        // end.
        if (!name.IsEmpty() && !value.IsEmpty()) {
            name.Trim();
            value.Trim();
            AddAttribute(name, value);
        }
        name.Empty();
        value.Empty();
        inName = false;
    };
    for (wchar_t c; (c = GetNextChar(1)) != m_chEnd;) {
        if (c == m_chLF) {
            endLine();
        } else if (inName) {
            if (c == m_chSeparator || IsWhiteSpace(c))
                inName = false;
            else
                name += c;
        } else if (name.IsEmpty()) {
            name += c;
            inName = true;
        } else {
            value += c;
        }
    }
    // The last line may end without a line feed, so it is stored here; after a final line feed
    // both texts are empty and nothing is added.
    endLine();
    return 1;
}

COXAttribute* COXHttpResponse::AddAttribute(const wchar_t* name, const wchar_t* value) {
    // Matching the first four characters covers each protocol version, so "HTTP/1.1" and "HTTP/2"
    // both land under the one name that GetHttpStaus asks for.
    CString field(name);
    if (field.Left(4).CompareNoCase(L"HTTP") == 0)
        return COXParserElement::AddAttribute(kStatusName, value);
    if (field.CompareNoCase(L"Content-Length") == 0)
        return COXParserElement::AddAttribute(name, COXStringHelper::ParseINT(value));
    return COXParserElement::AddAttribute(name, value);
}

CString COXHttpResponse::GetContentType() const {
    return AttributeValue(L"Content-Type");
}

CString COXHttpResponse::GetHttpStaus() const {
    return AttributeValue(kStatusName);
}

int COXHttpResponse::GetContentLength() const {
    COXAttribute* attribute = FindAttribute(L"Content-Length", false);
    return attribute ? attribute->GetIntValue() : 0;
}

// The lazy group stops at the first quote, blank or ";", so "text/html; charset=utf-8; x=1" gives
// "utf-8" and not the rest of the line.
CString COXHttpResponse::GetContentCharset() const {
    // The added blank ends a value at the end of the text, and so does ";"; a value in quotes is
    // taken without them; a longer parameter name ending in charset (x-charset) is not it.
    return COXRegExpression::GetFirstMatchValue(GetContentType() + L' ',
                                                L"(?<![\\w-])charset[\\s]*=[\\s]*[\"\']?(.*?)[\"\\s\';]+");
}

CString COXHttpResponse::GetContentMimeType() const {
    return COXRegExpression::GetFirstMatchValue(GetContentType(), L"(.*?)\\/");
}

CString COXHttpResponse::GetContentSubMimeType() const {
    // The end of the text also ends the sub-type ("text/html" gives "html").
    return COXRegExpression::GetFirstMatchValue(GetContentType(), L"\\/(.*?)(?:[$\\;\\s]+|\\z)");
}

CString COXHttpResponse::GetLastModified() const {
    CString modified = AttributeValue(L"Last-Modified");
    // This must come before the date is built: SetLocalCurrentTime turns empty text into the
    // current time, so a missing field would otherwise read as modified just now.
    if (modified.IsEmpty())
        return CString();
    COXGMTDateTime date(modified);
    COleDateTime server = COleDateTime::GetCurrentTime();
    CString dateField = AttributeValue(L"Date");
    if (!dateField.IsEmpty())
        server.ParseDateTime(COXGMTDateTime(dateField).GetLocalDateTime(server, kDateFormat));
    return date.GetLocalDateTime(server, kDateFormat);
}

// ---- COXGMTDateTime

COXGMTDateTime::COXGMTDateTime() {
    SetupGMTDateTimeParser();
}

// The delegated constructor fills the name lists first; SetGMTDateTime ends in GetDayOfWeek, which
// indexes m_dayNames.
COXGMTDateTime::COXGMTDateTime(const CString& text) : COXGMTDateTime() {
    SetGMTDateTime(text);
}

// The positions carry the meaning, Sunday and January being at index 0. Emptying the lists first
// keeps a repeated call from adding the names twice.
void COXGMTDateTime::SetupGMTDateTimeParser() {
    m_dayNames.RemoveAll();
    for (const wchar_t* day : {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"})
        m_dayNames.Add(day);
    m_monthNames.RemoveAll();
    for (const wchar_t* month :
         {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun", L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"})
        m_monthNames.Add(month);
}

void COXGMTDateTime::SetGMTDateTime(const CString& text) {
    m_strZone.Empty();
    CString date(text);
    int zone = date.Find(L"GMT");
    if (zone >= 0) {
        m_strZone = date.Mid(zone);
        m_strZone.Trim();
        date = date.Left(zone);
    }
    // The zone is stored before this call because the call may clear it: when the date can't be
    // read, the current time put in its place is already local.
    SetLocalCurrentTime(date);
}

void COXGMTDateTime::SetLocalCurrentTime(const CString& text) {
    CString date(text);
    int comma = date.Find(L',');
    if (comma > 0)
        date = date.Mid(comma + 1);
    date.Trim();
    COleDateTime value;
    if (date.IsEmpty() || !value.ParseDateTime(ExpandTwoDigitYear(date)) ||
        value.GetStatus() != COleDateTime::valid) {
        value = COleDateTime::GetCurrentTime();
        // With "GMT" left in place, GetLocalDateTime would shift this local time a second time.
        m_strZone.Empty();
    }
    m_strDayOfWeek = GetDayOfWeek(value.GetDayOfWeek());
    m_strDay = value.Format(L"%d");
    // The month is kept as a number from 01 to 12, which GetLocalDateTime reads back, and not as
    // the 0-based index that GetMonthName takes.
    m_strMonth = value.Format(L"%m");
    m_strYear = value.Format(L"%Y");
    m_strHour = value.Format(L"%H");
    m_strMinute = value.Format(L"%M");
    m_strSecond = value.Format(L"%S");
}

CString COXGMTDateTime::GetLocalDateTime(const COleDateTime&, const CString& format) const {
    using H = COXStringHelper;
    int year = H::ParseINT(m_strYear), month = H::ParseINT(m_strMonth), day = H::ParseINT(m_strDay);
    int hour = H::ParseINT(m_strHour), minute = H::ParseINT(m_strMinute), second = H::ParseINT(m_strSecond);
    COleDateTime value(year, month, day, hour, minute, second);
    if (value.GetStatus() == COleDateTime::valid && m_strZone.CompareNoCase(L"GMT") == 0) {
        namespace chr = std::chrono;
        // The fields are counted as UTC seconds, and the time_t constructor gives the local time:
        // 08:49:37 GMT becomes 09:49:37 in a process running at UTC+1. The status is tested
        // beforehand so that only a real calendar date enters the sum.
        auto utc = chr::sys_days(chr::year(year) / chr::month(month) / chr::day(day)) + chr::hours(hour) +
                   chr::minutes(minute) + chr::seconds(second);
        value = COleDateTime(static_cast<std::time_t>(chr::system_clock::to_time_t(utc)));
    }
    // Tested again because the conversion above may have replaced the value.
    if (value.GetStatus() != COleDateTime::valid)
        return COleDateTime::GetCurrentTime().Format(kDateFormat);
    return value.Format(format);
}

CString COXGMTDateTime::GetDayOfWeek(int day) const {
    return day >= 1 && day <= 7 ? m_dayNames[day - 1] : CString();
}

int COXGMTDateTime::GetDayOfWeek(const CString& name) const {
    for (int i = 0; i < m_dayNames.GetSize(); ++i)
        if (m_dayNames[i].CompareNoCase(name) == 0)
            return i + 1;
    return 0;
}

CString COXGMTDateTime::GetMonthName(int month) const {
    return month >= 0 && month <= 11 ? m_monthNames[month] : CString();
}

int COXGMTDateTime::GetMonth(const CString& name) const {
    for (int i = 0; i < m_monthNames.GetSize(); ++i)
        if (m_monthNames[i].CompareNoCase(name) == 0)
            return i;
    return 0;
}
