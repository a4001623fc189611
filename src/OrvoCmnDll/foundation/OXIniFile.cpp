/*
 * Each read or write calls the private-profile functions afresh with the stored path and section,
 * so both are to be set before a key is used; the integer members go through the string ones.
 */
#include "OrvoCmnDll/foundation/OXIniFile.h"

#include <vector>

#include "OrvoPlatform/core/IniFile.h"
#include "OrvoPlatform/core/Number.h"

namespace {

constexpr DWORD kFirstReadSize = 1024;

}  // namespace

void COXIniFile::OpenInitFile(const CString& path) {
    m_strFilePath = path;
}

void COXIniFile::SetSessionName(const CString& section) {
    m_strSessionName = section;
}

CString COXIniFile::ReadString(const CString& key, const CString& defaultValue) const {
    // A value that fills the buffer may have been cut: read again into a larger one.
    std::vector<wchar_t> buffer(kFirstReadSize);
    DWORD count = 0;
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        count = GetPrivateProfileString(m_strSessionName, key, L"", buffer.data(), size, m_strFilePath);
        // A count of size - 1 means the buffer was filled. With 1024, up to 1022 characters are
        // taken as whole, while 1023 doubles the buffer to 2048 and reads again.
        if (count + 1 < size)
            break;
        buffer.assign(buffer.size() * 2, L'\0');
    }
    CString value(std::wstring(buffer.data(), count).c_str());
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
