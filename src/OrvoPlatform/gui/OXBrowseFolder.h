// COXBrowseFolder: the folder picker (wxDirDialog) with a title and a start folder.
//
// Thread safety: GUI thread only.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXBrowseFolder {
public:
    // Browse flags: only file-system folders, a status text, an edit box.
    static constexpr DWORD kOnlyFileSystem = 0x1;
    static constexpr DWORD kStatusText = 0x4;
    static constexpr DWORD kEditBox = 0x10;

    COXBrowseFolder() = default;
    virtual ~COXBrowseFolder();
    COXBrowseFolder(const COXBrowseFolder&) = default;
    COXBrowseFolder& operator=(const COXBrowseFolder&) = default;

    void SetBrowseTitle(const wchar_t* title) { m_title = title; }
    void SetStartFolder(const wchar_t* folder) { m_startFolder = folder; }
    void SetOwner(HWND owner) { m_owner = owner; }
    void SetEditBox(bool on) { m_flags = on ? (m_flags | kEditBox) : (m_flags & ~kEditBox); }
    void SetStatusBar(bool on) { m_flags = on ? (m_flags | kStatusText) : (m_flags & ~kStatusText); }
    DWORD GetFlags() const { return m_flags; }

    // Shows the picker; true with the chosen folder's path, false (folder emptied) when cancelled.
    bool GetFolder(CString& folder);

private:
    HWND m_owner = nullptr;
    CString m_startFolder;
    CString m_title;
    DWORD m_flags = kOnlyFileSystem | kStatusText;
};
