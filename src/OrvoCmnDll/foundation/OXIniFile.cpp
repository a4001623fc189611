#include "OrvoCmnDll/foundation/OXIniFile.h"

#include <climits>

#include "OrvoPlatform/core/IniFile.h"

namespace {

constexpr DWORD kReadBufferSize = 1000;

// Leading white space, optional sign, decimal digits; held to the int range as _wtoi does.
int DecimalToInt(const wchar_t* text) {
    while (*text == L' ' || (*text >= L'\t' && *text <= L'\r'))
        ++text;
    bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+')
        ++text;
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

}  // namespace

void COXIniFile::OpenInitFile(const CString& path) {
    m_strFilePath = path;
}

void COXIniFile::SetSessionName(const CString& section) {
    m_strSessionName = section;
}

CString COXIniFile::ReadString(const CString& key, const CString& defaultValue) const {
    wchar_t buffer[kReadBufferSize];
    GetPrivateProfileString(m_strSessionName, key, L"", buffer, kReadBufferSize, m_strFilePath);
    CString value(buffer);
    value.Trim();
    return value.IsEmpty() ? defaultValue : value;
}

int COXIniFile::ReadInt(const CString& key, int defaultValue) const {
    CString value = ReadString(key, CString());
    return value.IsEmpty() ? defaultValue : DecimalToInt(value);
}

int COXIniFile::WriteString(const CString& key, const CString& value) {
    return WritePrivateProfileString(m_strSessionName, key, value, m_strFilePath) ? 1 : 0;
}

int COXIniFile::WriteInt(const CString& key, int value) {
    CString text;
    text.Format(L"%d", value);
    return WriteString(key, text);
}
