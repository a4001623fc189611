// Path helpers for '/' paths. File names are UTF-8 at the file system; CString here.
#pragma once

#include <filesystem>

#include "OrvoPlatform/core/String.h"

// A CString path as a file-system path (UTF-8) and back.
std::filesystem::path ToFsPath(const CString& path);
CString FromFsPath(const std::filesystem::path& path);

// True when the path starts with '/'.
bool PathIsAbsolute(const CString& path);
// folder + '/' + name, with exactly one '/' between them; either may be empty.
CString PathCombine(const CString& folder, const CString& name);
// The part before the last '/' ("" when there is none; "/" for "/name").
CString PathFolder(const CString& path);
// The part after the last '/'.
CString PathFileName(const CString& path);
// The extension of the file name with its dot (".log"), or "" when it has none.
CString PathExtension(const CString& path);
// The path without the extension of its file name.
CString PathRemoveExtension(const CString& path);
// True when something exists at the path / when it is a folder.
bool PathExists(const CString& path);
bool PathIsFolder(const CString& path);
// True for "/" and the folders directly under it ("/usr", "/home/"): places no operation of
// the system may empty or remove.
bool PathIsRootLike(const CString& path);
// Joins a name that comes from outside input (a URL, a page, a rule) to folder and keeps the
// result inside folder: "..", absolute names and empty segments are refused. Returns "" when
// the name would leave the folder or names nothing.
CString PathJoinInside(const CString& folder, const CString& name);

// The full path of the running program and its folder.
// Writes every byte to the descriptor, again after EINTR; false on an error.
bool WriteAllToFd(int fd, const void* data, size_t length);

CString GetProgramPath();
CString GetProgramFolder();
// The application folder: ORVO_APP_DIR when set, otherwise the program's folder; no trailing '/'.
CString GetAppFolder();
