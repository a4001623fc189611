#include "OrvoCmnDll/foundation/OXObject.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

const wchar_t kDateTimeFormat[] = L"%Y-%m-%d %H:%M:%S";

}  // namespace

int TextToInt(const wchar_t* text) {
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+')
        ++text;
    long long value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + (*text - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double TextToDouble(const wchar_t* text) {
    if (!text)
        return 0.0;
    while (IsBlank(*text))
        ++text;
    // Copy the longest prefix shaped like a decimal number, then let from_chars read it.
    std::string number;
    const wchar_t* p = text;
    if (*p == L'-' || *p == L'+')
        number.push_back(static_cast<char>(*p++));
    size_t digits = 0;
    for (; IsDigit(*p); ++p, ++digits)
        number.push_back(static_cast<char>(*p));
    if (*p == L'.') {
        number.push_back('.');
        for (++p; IsDigit(*p); ++p, ++digits)
            number.push_back(static_cast<char>(*p));
    }
    if (digits == 0)
        return 0.0;
    if ((*p == L'e' || *p == L'E') && (IsDigit(p[1]) || ((p[1] == L'+' || p[1] == L'-') && IsDigit(p[2])))) {
        number.push_back('e');
        ++p;
        if (*p == L'+' || *p == L'-')
            number.push_back(static_cast<char>(*p++));
        for (; IsDigit(*p); ++p)
            number.push_back(static_cast<char>(*p));
    }
    const char* first = number.c_str();
    if (*first == '+')
        ++first;
    double value = 0.0;
    auto [end, error] = std::from_chars(first, number.c_str() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: as the C run time, infinity or zero.
        bool negative = number[0] == '-';
        bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}

CString COXObject::MakeKey(const wchar_t* key) {
    CString upper(key);
    for (wchar_t& c : upper.str())
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper;
}

COXObject::COXObject() = default;

COXObject::COXObject(const COXObject& other) = default;

COXObject::COXObject(const COXObject* other) {
    Append(other);
}

COXObject::~COXObject() = default;

COXObject& COXObject::operator=(const COXObject& other) {
    CMapStringToString::operator=(other);
    return *this;
}

int COXObject::ClearAll() {
    RemoveAll();
    return 1;
}

CString& COXObject::operator[](const wchar_t* key) {
    return CMapStringToString::operator[](MakeKey(key));
}

int COXObject::Lookup(const wchar_t* key, CString& value) const {
    return CMapStringToString::Lookup(MakeKey(key), value) ? 1 : 0;
}

CString COXObject::GetValue(const wchar_t* key) const {
    const CString* value = PLookup(MakeKey(key));
    return value ? *value : CString();
}

void COXObject::SetAt(const wchar_t* key, const wchar_t* value) {
    (*this)[key] = value;
}

void COXObject::SetValue(const wchar_t* key, const wchar_t* value) {
    SetAt(key, value);
}

int COXObject::RemoveKey(const wchar_t* key) {
    return CMapStringToString::RemoveKey(MakeKey(key)) ? 1 : 0;
}

void COXObject::Append(const COXObject& other) {
    if (&other == this)
        return;
    other.ForEach([this](const CString& key, const CString& value) { SetAt(key, value); });
}

void COXObject::Append(const COXObject* other) {
    if (!other || other == this)
        return;
    other->ForEach([this](const CString& key, const CString& value) {
        if (!key.IsEmpty())
            SetAt(key, value);
    });
}

void COXObject::Replace(const COXObject& other) {
    if (&other == this)
        return;
    other.ForEach([this](const CString& key, const CString& value) {
        if (CString* own = PLookup(key))
            *own = value;
    });
}

int COXObject::SetParamValue(const wchar_t* key, int value) {
    SetAt(key, CString(FormatText(L"%d", value)));
    return 1;
}

int COXObject::SetParamValue(const wchar_t* key, float value) {
    return SetParamValue(key, static_cast<double>(value));
}

int COXObject::SetParamValue(const wchar_t* key, double value) {
    SetAt(key, CString(FormatText(L"%f", value)));
    return 1;
}

int COXObject::SetParamValue(const wchar_t* key, const CString& value) {
    SetAt(key, value);
    return 1;
}

int COXObject::SetParamValue(const wchar_t* key, const COleDateTime& value) {
    SetAt(key, value.Format(kDateTimeFormat));
    return 1;
}

int COXObject::GetIntValue(const wchar_t* key, int defaultValue) {
    if (const CString* value = PLookup(MakeKey(key)))
        return TextToInt(*value);
    SetParamValue(key, defaultValue);
    return defaultValue;
}

float COXObject::GetFloatValue(const wchar_t* key, float defaultValue) {
    if (const CString* value = PLookup(MakeKey(key)))
        return static_cast<float>(TextToDouble(*value));
    SetParamValue(key, defaultValue);
    return defaultValue;
}

double COXObject::GetDoubleValue(const wchar_t* key, double defaultValue) {
    if (const CString* value = PLookup(MakeKey(key)))
        return TextToDouble(*value);
    SetParamValue(key, defaultValue);
    return defaultValue;
}

const wchar_t* COXObject::GetStringValue(const wchar_t* key, const CString& defaultValue) {
    CString upper = MakeKey(key);
    if (const CString* value = PLookup(upper))
        return value->GetString();
    CString& stored = CMapStringToString::operator[](upper);
    stored = defaultValue;
    return stored.GetString();
}

COleDateTime COXObject::GetOleDateTimeValue(const wchar_t* key, const COleDateTime& defaultValue) {
    if (const CString* value = PLookup(MakeKey(key))) {
        COleDateTime parsed;
        parsed.ParseDateTime(*value, 0, LANG_USER_DEFAULT);
        return parsed;
    }
    SetParamValue(key, defaultValue);
    return defaultValue;
}

int COXObject::GetParamValue(const wchar_t* key, int& value) {
    value = GetIntValue(key, 0);
    return 1;
}

int COXObject::GetParamValue(const wchar_t* key, CString& value) {
    value = GetStringValue(key, CString());
    return 1;
}
