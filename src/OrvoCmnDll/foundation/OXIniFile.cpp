#include "OrvoCmnDll/foundation/OXIniFile.h"

#include "OrvoPlatform/core/IniFile.h"
#include "OrvoPlatform/core/Number.h"

namespace {

constexpr DWORD kReadBufferSize = 1000;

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
    return value.IsEmpty() ? defaultValue : TextToInt(value);
}

int COXIniFile::WriteString(const CString& key, const CString& value) {
    return WritePrivateProfileString(m_strSessionName, key, value, m_strFilePath) ? 1 : 0;
}

int COXIniFile::WriteInt(const CString& key, int value) {
    CString text;
    text.Format(L"%d", value);
    return WriteString(key, text);
}
