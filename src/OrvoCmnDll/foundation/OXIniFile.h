// COXIniFile: reads and writes keys of one section of a private-profile (INI) file, with the
// file layout and encodings of OrvoPlatform/core/IniFile.h. A value; no lock of its own (the
// platform reader and writer act on a file one call at a time).
#pragma once

#include "OrvoPlatform/core/String.h"

class COXIniFile {
public:
    // Empty path and section.
    COXIniFile() = default;
    COXIniFile(const COXIniFile&) = default;
    COXIniFile& operator=(const COXIniFile&) = default;

    // Sets the file's path; the file is not touched.
    void OpenInitFile(const CString& path);
    // Sets the section the other members work in.
    void SetSessionName(const CString& section);

    // The value of key, whatever its length, trimmed of white space at both ends; defaultValue
    // when the file, section or key is missing or the trimmed value is empty.
    CString ReadString(const CString& key, const CString& defaultValue) const;
    // The value as a decimal integer (leading white space, optional sign, digits; 0 when none),
    // held to the int range; defaultValue when the key is missing or its value is empty.
    int ReadInt(const CString& key, int defaultValue) const;

    // Writes key=value into the section, creating the file, section or key as needed. Returns 1;
    // 0, with the file left as it was, when it cannot be written (no path set, a folder that does
    // not exist, a line break in the value, ...).
    int WriteString(const CString& key, const CString& value);
    // Writes the value in decimal ("%d"); returns as WriteString.
    int WriteInt(const CString& key, int value);

private:
    CString m_strFilePath;
    CString m_strSessionName;
};
