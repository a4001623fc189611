// CFTPFileStatus: one entry of an FTP directory listing (name, flags, size, time, UNIX fields),
// as the listing parser fills it. A plain value.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CFTPFileStatus {
public:
    CFTPFileStatus() = default;
    CFTPFileStatus(const CFTPFileStatus&) = default;
    CFTPFileStatus& operator=(const CFTPFileStatus&) = default;
    ~CFTPFileStatus() = default;

    void Reset() { *this = CFTPFileStatus(); }
    bool operator==(const CFTPFileStatus& other) const = default;

    const CString& Name() const { return m_strName; }
    const CString& Path() const { return m_strPath; }
    int IsCwdPossible() const { return m_bCwd; }
    int IsRetrPossible() const { return m_bRetr; }
    int SizeType() const { return m_nSizeType; }
    LONGLONG Size() const { return m_nSize; }
    int MTimeType() const { return m_nMTimeType; }
    LONGLONG MTime() const { return m_nMTime; }
    const CString& Attributes() const { return m_strAttributes; }
    const CString& UID() const { return m_strUID; }
    const CString& GID() const { return m_strGID; }
    const CString& Link() const { return m_strLink; }
    int IDType() const { return m_nIDType; }
    const CString& ID() const { return m_strID; }
    // The name is "." or "..".
    bool IsDot() const { return m_strName == L"." || m_strName == L".."; }

    CString m_strName;
    CString m_strPath;
    int m_bCwd = 0;       // can be entered with CWD (a folder or a link)
    int m_bRetr = 0;      // can be fetched with RETR (a file or a link)
    int m_nSizeType = 0;  // 1: the size counts bytes
    LONGLONG m_nSize = -1;
    int m_nMTimeType = 0;   // 0 none, 1 exact, 2 date with hours and minutes, 3 date with year
    LONGLONG m_nMTime = 0;  // seconds since 1970-01-01 UTC, plus the parser's base offset
    CString m_strAttributes;
    CString m_strUID;
    CString m_strGID;
    CString m_strLink;
    int m_nIDType = 0;
    CString m_strID;
};
