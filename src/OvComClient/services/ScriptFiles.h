// Where the script file functions may read and write (internal to the script host). A script's
// path is made absolute against the application folder, then judged after "." and ".." are
// resolved and the symbolic links of its existing part are followed. Reads are allowed inside
// the application folder or a script folder, writes only inside a script folder. A file that is
// written is judged by its resolved folder, and its own name must not be a link: a link there,
// even one to a file not made yet, would send the write elsewhere. The script
// folders are the system parameter "SCRIPTFILEFOLDERS", a ";" list of folders relative to the
// application folder or absolute (default "appdat;apptmp").
#pragma once

#include "OrvoPlatform/core/String.h"

namespace lua_tinker {

enum class ScriptFileAccess { Read, Write };

// The resolved path when the access is allowed; empty text, and a WARN line in the application
// log naming the function and the path, when it is refused. Empty text for an empty path.
CString ScriptFilePath(const wchar_t* function, const CString& path, ScriptFileAccess access);

// The path made absolute against the application folder and resolved as above; empty text when
// that cannot be done or for an empty path.
CString ResolveScriptPath(const CString& path);
// The path of a file to be written: its folder resolved as above, its name as written. Empty
// text for an empty path, a name that is empty, "." or "..", or a name that is a link.
CString ResolveScriptWritePath(const CString& path);
// The path of a file a script writes (ResolveScriptWritePath) when its resolved folder lies
// inside a script folder; empty text, after a WARN line naming the function, the path and why,
// when it is refused. Empty text for an empty path.
CString ScriptWritePath(const wchar_t* function, const CString& path);
// Opens the file a script writes, made when missing and not emptied (the caller does that): its
// resolved folder must lie inside a script folder, and its name is opened without following a
// link (O_NOFOLLOW); only a regular file is accepted. The descriptor, for the caller to close; -1
// when refused (after a WARN line naming the function, the path and why) or when it cannot be
// opened.
int OpenScriptWriteFile(const wchar_t* function, const CString& path);
// Whether a resolved path lies inside (or is) a script folder, or the folder given (resolved here).
bool IsInScriptFolders(const CString& resolved);
bool IsInsideFolder(const CString& resolved, const CString& folder);

}  // namespace lua_tinker
