// COXAppVersion: the version information of a program or shared library file: its fixed numbers
// (file and product version, flags, operating system, type, date) and its texts in the
// translation that suits the user best. On Linux the information is the stamp that the build
// puts into each program and library (section ".orvo_version", see
// OrvoPlatform/core/VersionRecord.h); the file is read, never loaded or run. Objects are values;
// one object is not to be changed from two threads at once.
#pragma once

#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

// The fixed part of a version record, in the platform's order.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

class COXAppVersion {
public:
    COXAppVersion();
    COXAppVersion(const COXAppVersion& other);
    COXAppVersion& operator=(const COXAppVersion& other);
    virtual ~COXAppVersion();

    // Reads the version stamp of the file at path. 1 when the file has one and it was read;
    // 0 for a missing or unreadable file, a file without a stamp or a damaged stamp. The fields
    // are reset first in any case.
    int Create(LPCTSTR path);
    // Create of the file of a module: a handle from dlopen, or null (or dlopen(nullptr)) for the
    // main program (/proc/self/exe). The handle must be open.
    int Create(HMODULE module);

    // A 16-bit part of the file version: 3 the major number, 2 the minor, 1 the third, 0 the
    // fourth; 0 for any other part.
    WORD GetFileVersion(int part) const;
    WORD GetProductVersion(int part) const;
    DWORD GetFileFlagsMask() const { return m_fixed.dwFileFlagsMask; }
    DWORD GetFileFlags() const { return m_fixed.dwFileFlags; }
    DWORD GetFileOs() const { return m_fixed.dwFileOS; }
    DWORD GetFileType() const { return m_fixed.dwFileType; }
    DWORD GetFileSubtype() const { return m_fixed.dwFileSubtype; }
    // The file date (a Windows file time: 100 ns since 1601) as local time; a date before 1900,
    // such as the usual 0, gives the zero date-time.
    COleDateTime GetFileDate() const;

    // The texts of the chosen translation; empty when the stamp had none.
    CString GetCompanyName() const { return m_strCompanyName; }
    CString GetFileDescription() const { return m_strFileDescription; }
    CString GetFileVersion() const { return m_strFileVersion; }
    CString GetInternalName() const { return m_strInternalName; }
    CString GetLegalCopyright() const { return m_strLegalCopyright; }
    CString GetOriginalFileName() const { return m_strOriginalFileName; }
    CString GetProductName() const { return m_strProductName; }
    CString GetProductVersion() const { return m_strProductVersion; }
    CString GetComments() const { return m_strComments; }
    CString GetLegalTrademarks() const { return m_strLegalTrademarks; }
    CString GetPrivateBuild() const { return m_strPrivateBuild; }
    CString GetSpecialBuild() const { return m_strSpecialBuild; }

    // The user's language id for a locale name such as "zh_CN.UTF-8": 0x0804 for zh_CN, 0x0404
    // for zh_TW, 0x0409 for English, 0 (neutral) for any other or a null name.
    static WORD LanguageFromLocale(const char* locale);
    // The user's language id from LC_ALL, LC_MESSAGES or LANG, the first one set.
    static WORD GetUserDefaultLangID();

protected:
    // Sets every number to 0 and empties every text.
    virtual void Reset();

    // Looks in a translation table (32-bit entries: language word, code-page word) of bytes bytes
    // for the first entry whose language is langId; failing that, when primaryEnough is set, the
    // first whose language has the same low 8 bits. 1 and the entry in found, else 0.
    int GetTranslationId(const void* table, UINT bytes, WORD langId, DWORD& found, BOOL primaryEnough) const;
    // Create(path) for a user of language userLangId.
    int CreateForLanguage(LPCTSTR path, WORD userLangId);

private:
    VS_FIXEDFILEINFO m_fixed;
    CString m_strCompanyName;
    CString m_strFileDescription;
    CString m_strFileVersion;
    CString m_strInternalName;
    CString m_strLegalCopyright;
    CString m_strOriginalFileName;
    CString m_strProductName;
    CString m_strProductVersion;
    CString m_strComments;
    CString m_strLegalTrademarks;
    CString m_strPrivateBuild;
    CString m_strSpecialBuild;
};
