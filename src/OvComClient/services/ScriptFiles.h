// Where the script file functions may read and write (internal to the script host). A script's
// path is made absolute against the application folder, then judged after "." and ".." are
// resolved and the symbolic links of its existing part are followed. Reads are allowed inside
// the application folder or a script folder, writes only inside a script folder. The script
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
// Whether a resolved path lies inside (or is) a script folder, or the folder given (resolved here).
bool IsInScriptFolders(const CString& resolved);
bool IsInsideFolder(const CString& resolved, const CString& folder);

}  // namespace lua_tinker
