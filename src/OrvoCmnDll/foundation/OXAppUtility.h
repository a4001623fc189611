// COXAppUtility: static helpers for the program's surroundings and the file system: where the
// program lives, how a path or URL is taken apart or put together against a base, how a text
// file is read (its encoding found) or written, and how folders are made, copied and deleted.
// Paths use '/'; a path is absolute when it starts with '/'. Every operation answers failure
// with 0 or empty text and never throws.
//
// Thread-safe: no operation keeps state except the application folder, computed once.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IAppUtilityUi;

class COXAppUtility {
public:
    COXAppUtility() = default;
    virtual ~COXAppUtility();
    COXAppUtility(const COXAppUtility&) = default;
    COXAppUtility& operator=(const COXAppUtility&) = default;

    // ---- The program's places.
    // The full path of the running program ("/proc/self/exe"); empty when it cannot be read.
    static CString GetAppFileName();
    // The application folder without a trailing '/': $ORVO_APP_DIR when set, else the
    // program's folder. Read again at each call, so a change of ORVO_APP_DIR is seen.
    static CString GetAppFilePath();
    // The program's file name without folder and extension.
    static CString GetDllModuleName();
    // Empty: there are no such folders here.
    static CString GetWindowsDirectoryW();
    static CString GetSystemDirectoryW();

    // ---- Names, paths and URLs (text only; the file system is not asked).
    // The text after the last separator ('/' or '\'); the whole text with neither. With both,
    // the text after the last '/' (after the first character when that '/' is the first).
    static CString GetFileNameFromFilePath(const CString& path);
    static CString GetFileNameFromFileUrl(const CString& url);
    // The file name without the extension that follows its last '.'.
    static CString GetFileTitleFromFilePath(const CString& path);
    // The text up to and including the last '/'; the whole text when there is none.
    static CString GetFileDirectoryFromPath(const CString& path);
    // The text after the last '.' of the file name; empty when the name has no '.'.
    static CString GetFileExtFromFilePath(const CString& path);
    // Removes every \ : ? / * " < > | from name and returns the result.
    static CString ValidateFilePath(CString& name);
    // path made absolute against the base folder: a path starting with '/' as it is; "./x" and
    // "x" below the base; each leading "../" climbs one folder of the base. For configuration
    // paths only: outside names must be joined with PathJoinInside.
    static CString GetAbsoluteFilePath(const CString& base, const CString& path);
    // The same against GetAppFilePath().
    static CString GetAbsoluteFilePath(const CString& path);
    // path without "base/" when it starts with it (case counts); otherwise, and for an empty
    // base, path unchanged.
    static CString GetRelativeFilePath(const CString& base, const CString& path);
    // The same against GetAppFilePath().
    static CString GetRelativeFilePath(const CString& path);
    // A relative reference from base to target ("../z/img.png", "./img.png"), or target itself
    // when either is empty, their schemes differ or they share no leading part. Parts compare
    // without case; '\' paths give a '\' result.
    // The link made absolute against the base URL by COXURL.
    static CString GetAbsoluteURLPath(const CString& baseUrl, const CString& link);
    static CString GetRelativeURL(const CString& base, const CString& target);

    // ---- Files and folders.
    // 1 when something (file or folder) exists at path, else 0.
    static int IsExistFile(const CString& path);
    static int IsExistDerectory(const CString& path);
    // 1 when the file system holding path (or its nearest existing parent) has more bytes free
    // for this user than size; 0 otherwise, for a relative path and when it cannot be read.
    static int IsHasEnoughSpace(const CString& path, ULONGLONG size);
    // The size of the file; 0 when it is no readable file.
    static ULONGLONG GetFileLength(const CString& path);
    // 1 and the whole file as text: FF FE starts little-endian and FE FF big-endian UTF-16
    // (the mark stays as the text's first character), other bytes are UTF-8 when valid and
    // ANSI otherwise, up to the first zero byte. 0 with text unchanged when the file cannot be
    // opened or read.
    static int ReadFromFile(const CString& path, CString& text);
    // 1 and the file's non-empty lines (ended by CR or LF, decoded as above) appended to lines,
    // which is not emptied first; 0 when the file cannot be opened or read (lines unchanged).
    static int ReadLineFromFile(const CString& path, CStringArray& lines);
    // 1 after creating or emptying the file and writing the text's ANSI bytes up to the first
    // zero byte, no byte-order mark; 0 on failure.
    static int WriteToFile(const CString& path, const CString& text);
    // The same with the bytes as given, all of them.
    static int WriteToUTF8File(const CString& path, const CStringA& bytes);
    // WriteToFile of the lines joined by CR LF (COXStringHelper::Union: later empty lines go).
    static int WriteLineToFile(const CString& path, const CStringArray& lines);
    // 1 when the folder exists or was made with all missing parents; 0 for empty text or when
    // a folder cannot be made.
    static int CreateDerectory(const CString& path);
    // Deletes everything below the folder and, when removeSelf is set, the folder itself.
    // Refuses (0) an empty or relative path, "/" and any folder directly below "/", judged after
    // "." and ".." are resolved, by the path as written and by the folder it leads to. Symbolic
    // links inside are removed, never followed. Failures of single entries are not reported;
    // returns 1, or with removeSelf whether the folder itself was removed.
    static int DeleteDirectory(const CString& path, int removeSelf);
    // Copies the tree below source into target (made when missing), overwriting files; symbolic
    // links are copied as links. 0 when source does not exist or target lies inside it, else 1;
    // failures of single entries are not reported.
    static int CopyDerectory(const CString& source, const CString& target);
    // The English text of a file-exception cause (0-14); "I don know." for any other.
    static CString GetFileOptError(int cause);

    // ---- Resources, pictures and the desktop (OXAppUtilityResources.cpp).
    // A resource module is a folder beside the program: "X.dll" (any case; "X" without an
    // extension) names the folder "X"; the application's own resources are the folder "res".
    // It holds "icon%d.png", "bitmap%d.png" and "strings.ini" (section "STRINGS", keys the
    // decimal ids). Handles of resource modules come from a table of the process (never
    // addresses); a released handle names nothing.
    // Installs the screen side (not owned; null: none). Without it icons, bitmaps, the clipboard
    // and the dialogs answer null, 0 or nothing.
    static void SetUi(IAppUtilityUi* ui);
    static IAppUtilityUi* GetUi();
    // Opens a resource module by its file name (the counterpart of loading a library); null for
    // an empty name, a name with a folder part or "..", or a missing folder. The caller releases
    // it with FreeResourceModule.
    static HINSTANCE OpenResourceModule(const wchar_t* file);
    static void FreeResourceModule(HINSTANCE module);
    // The folder of a resource module; empty for null or a released handle.
    static CString GetResourceModuleFolder(HINSTANCE module);
    // Makes module the resource module, not owned. While a module handed in before is held,
    // nothing changes; a module the class loaded is released first.
    static void SetResourceDll(HINSTANCE module);
    // Opens the module and makes it the resource module, owned by the class (a held one the class
    // loaded is released first). While a module handed in by SetResourceDll is held, that one is
    // kept and marked owned, and the new one is released. The module opened; null when none.
    static HINSTANCE LoadResourceDll(const wchar_t* file, DWORD flags);
    // The resource module now held; null when none.
    static HINSTANCE GetResourceDll();
    static HICON GetIconFromResources(UINT id, int cx, int cy);
    static HICON GetIconFromFile(const wchar_t* path, int cx, int cy);
    // From the named module (opened for the call), or the resource module when file is null.
    static HICON GetIconFromDll(UINT id, int cx, int cy, const wchar_t* file);
    static HBITMAP GetBitmapFromResources(UINT id);
    static HBITMAP GetBitmapFromFile(const wchar_t* path);
    static HBITMAP GetBitmapFromDll(UINT id, const wchar_t* file);
    // Empty for id 0, without a module and when the id is missing.
    static CString GetStringFromResource(UINT id);
    static CString GetStringFromDll(UINT id, const wchar_t* file);
    // A new icon of the shared small pictures: 0-34 the cells of "bitmap14001.png", 35-39 the
    // icons 14002-14006 (OK, Cancel, Save, Open, Close) of "res". Null outside 0-39.
    static HICON GetCommonSmallImage(int index);
    static HICON GetOKSmallImage();
    static HICON GetCancelSmallImage();
    static HICON GetSaveSmallImage();
    static HICON GetOpenSmallImage();
    static HICON GetCloseSmallImage();
    // Release icons and bitmaps answered above.
    static void DestroyIcon(HICON icon);
    static void DeleteBitmap(HBITMAP bitmap);
    static void CopyStringToClipboard(HWND window, const wchar_t* text);
    // 1 and the chosen folder; 0 when cancelled.
    static int BrowseFileFolder(const wchar_t* title, CString& folder);
    // 1 and a tested ODBC connection string; 0 when cancelled or failed.
    static int BrowseAndGetODBCConnectionStr(HWND parent, CString& connection, CString& error);
};
