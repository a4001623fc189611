/*
 * Stores text values under keys that ignore ASCII case, by upper-casing each key before it reaches
 * the underlying string map. The typed setters turn numbers and dates into text, and the typed
 * getters parse that text again. A typed getter that finds no entry stores its default and returns
 * it, so reading can add keys; Find, Lookup and GetValue leave the map as it is.
 */
#include "OrvoCmnDll/foundation/OXObject.h"

#include <charconv>
#include <iterator>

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

// Calls use with the key as MakeKey makes it: the key itself when it is made already, a copy on
// the stack when it is short, else an upper-cased string. Keys are named in mixed case all over
// the code, and a heap copy per lookup was most of a lookup's cost.
template <class Use>
decltype(auto) WithMadeKey(const wchar_t* key, Use&& use) {
    // Null is treated as the empty key, so both name the same entry.
    key = KeyText(key);
    if (IsMadeKey(key))
        return use(key);
    // Holds keys of up to 63 characters plus the terminator. A key of 64 leaves the loop with text
    // remaining and takes the heap copy below.
    wchar_t buffer[64];
    size_t length = 0;
    for (; key[length] && length + 1 < std::size(buffer); ++length)
        buffer[length] = AsciiUpper(key[length]);
    if (!key[length]) {
        buffer[length] = 0;
        // The upper-cased text lives only until this function returns, so use must not keep the
        // pointer. What it returns may refer to the map, but not to the key passed in.
        return use(static_cast<const wchar_t*>(buffer));
    }
    const CString made = COXObject::MakeKey(key);
    return use(made.GetString());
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

// Null gives an empty object. Going through the pointer form of Append also drops an entry with an
// empty key, which the copy constructor keeps.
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
    return WithMadeKey(
        key, [this](const wchar_t* made) -> CString& { return CMapStringToString::operator[](made); });
}

// Returns a pointer into the map, or null when the key is absent. It is not to be used after the
// entry is removed.
const CString* COXObject::Find(const wchar_t* key) const {
    return WithMadeKey(key, [this](const wchar_t* made) { return PLookup(made); });
}

// When the key is absent, value keeps what it held before the call.
int COXObject::Lookup(const wchar_t* key, CString& value) const {
    const CString* found = Find(key);
    if (!found)
        return 0;
    value = *found;
    return 1;
}

CString COXObject::GetValue(const wchar_t* key) const {
    const CString* value = Find(key);
    return value ? *value : CString();
}

void COXObject::SetAt(const wchar_t* key, const wchar_t* value) {
    (*this)[key] = value;
}

void COXObject::SetValue(const wchar_t* key, const wchar_t* value) {
    SetAt(key, value);
}

int COXObject::RemoveKey(const wchar_t* key) {
    return WithMadeKey(key, [this](const wchar_t* made) { return CMapStringToString::RemoveKey(made); }) ? 1
                                                                                                         : 0;
}

void COXObject::Append(const COXObject& other) {
    if (&other == this)
        return;
    other.ForEach([this](const CString& key, const CString& value) { SetAt(key, value); });
}

// Unlike the reference form, this one accepts null and skips an entry with an empty key. Existing
// keys are overwritten in both.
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
        // The other object's keys were upper-cased when stored, so they can be looked up directly.
        // Only keys already present here change: {A=1, B=2} replaced from {B=5, C=6} gives {A=1,
        // B=5}.
        if (CString* own = PLookup(key))
            *own = value;
    });
}

int COXObject::SetParamValue(const wchar_t* key, int value) {
    // The digits straight into the value, not through the formatter: the gathering sets a level
    // and a flag so for every address it logs.
    char digits[12];
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, so end
    // marks where the text stops.
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    (*this)[key].str().assign(static_cast<const char*>(digits), end);
    return 1;
}

int COXObject::SetParamValue(const wchar_t* key, float value) {
    return SetParamValue(key, static_cast<double>(value));
}

int COXObject::SetParamValue(const wchar_t* key, double value) {
    // %f keeps six decimals: 0.1234567 is stored as 0.123457, and 0.0000001 as 0.000000.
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

// The default stands in only for an absent key; an entry that exists but is empty is still
// converted.
int COXObject::GetIntValue(const wchar_t* key, int defaultValue) {
    if (const CString* value = Find(key))
        return TextToInt(*value);
    SetParamValue(key, defaultValue);
    return defaultValue;
}

float COXObject::GetFloatValue(const wchar_t* key, float defaultValue) {
    if (const CString* value = Find(key))
        return static_cast<float>(TextToDouble(*value));
    SetParamValue(key, defaultValue);
    return defaultValue;
}

double COXObject::GetDoubleValue(const wchar_t* key, double defaultValue) {
    if (const CString* value = Find(key))
        return TextToDouble(*value);
    // The stored text is rounded but the return value is not, so a default of 0.1234567 comes back
    // in full now and as 0.123457 on the next call.
    SetParamValue(key, defaultValue);
    return defaultValue;
}

// The returned pointer belongs to the stored value, so copy the text before changing or removing
// that entry.
const wchar_t* COXObject::GetStringValue(const wchar_t* key, const CString& defaultValue) {
    if (const CString* value = Find(key))
        return value->GetString();
    CString& stored = (*this)[key];
    stored = defaultValue;
    return stored.GetString();
}

COleDateTime COXObject::GetOleDateTimeValue(const wchar_t* key, const COleDateTime& defaultValue) {
    if (const CString* value = Find(key)) {
        COleDateTime parsed;
        // Once the key exists, the parsed result is returned whatever the text holds; the default
        // plays no part.
        parsed.ParseDateTime(*value, 0, LANG_USER_DEFAULT);
        return parsed;
    }
    SetParamValue(key, defaultValue);
    return defaultValue;
}

// Returns 1 even for an absent key, which is then added as 0. Lookup is the way to find out
// whether a key exists.
int COXObject::GetParamValue(const wchar_t* key, int& value) {
    value = GetIntValue(key, 0);
    return 1;
}

int COXObject::GetParamValue(const wchar_t* key, CString& value) {
    value = GetStringValue(key, CString());
    return 1;
}
