#include "OrvoCmnDll/foundation/OXObject.h"

#include <charconv>

#include "OrvoPlatform/core/AsciiCase.h"

namespace {

const wchar_t kDateTimeFormat[] = L"%Y-%m-%d %H:%M:%S";

// True when key is already as MakeKey makes it (no ASCII lower-case letter), so that the map
// can be asked with key itself, without an upper-cased copy.
bool IsMadeKey(const wchar_t* key) {
    for (; *key; ++key) {
        if (AsciiUpper(*key) != *key)
            return false;
    }
    return true;
}

const wchar_t* KeyText(const wchar_t* key) {
    return key ? key : L"";
}

}  // namespace

CString COXObject::MakeKey(const wchar_t* key) {
    CString upper(key);
    for (wchar_t& c : upper.str())
        c = AsciiUpper(c);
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
    key = KeyText(key);
    return IsMadeKey(key) ? CMapStringToString::operator[](key)
                          : CMapStringToString::operator[](MakeKey(key));
}

int COXObject::Lookup(const wchar_t* key, CString& value) const {
    key = KeyText(key);
    const BOOL found = IsMadeKey(key) ? CMapStringToString::Lookup(key, value)
                                      : CMapStringToString::Lookup(MakeKey(key), value);
    return found ? 1 : 0;
}

CString COXObject::GetValue(const wchar_t* key) const {
    key = KeyText(key);
    const CString* value = IsMadeKey(key) ? PLookup(key) : PLookup(MakeKey(key));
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
    // The digits straight into the value, not through the formatter: the gathering sets a level
    // and a flag so for every address it logs.
    char digits[12];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    (*this)[key].str().assign(static_cast<const char*>(digits), end);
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
