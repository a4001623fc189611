// The folders of the script file functions.
#include "OvComClient/services/ScriptFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Path.h"

namespace lua_tinker {

namespace {

namespace fs = std::filesystem;

// The path with "." and ".." resolved and the links of its existing part followed; empty when
// that cannot be done.
fs::path Resolve(const CString& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(ToFsPath(path), ec);
    return ec ? fs::path() : resolved;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
    if (path.empty() || folder.empty())
        return false;
    auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    if (mismatch.first == folder.end())
        return true;
    // A folder written with a trailing '/' ends in an empty part.
    return mismatch.first->empty() && std::next(mismatch.first) == folder.end();
}

bool IsInScriptFolder(const fs::path& path) {
    CStringArray folders;
    COXStringHelper::Split(GetAppSysParam(L"SCRIPTFILEFOLDERS", L"appdat;apptmp"), L";", folders);
    for (const CString& folder : folders) {
        CString name(folder);
        name.Trim();
        if (!name.IsEmpty() && IsInside(path, Resolve(COXAppUtility::GetAbsoluteFilePath(name))))
            return true;
    }
    return false;
}

}  // namespace

CString ScriptFilePath(const wchar_t* function, const CString& path, ScriptFileAccess access) {
    if (path.IsEmpty())
        return CString();
    fs::path resolved = Resolve(COXAppUtility::GetAbsoluteFilePath(path));
    bool allowed =
        IsInScriptFolder(resolved) ||
        (access == ScriptFileAccess::Read && IsInside(resolved, Resolve(COXAppUtility::GetAppFilePath())));
    if (!allowed) {
        g_AppLogger.LogWarn(L"%s: the path %s is outside the script folders", function, path);
        return CString();
    }
    return FromFsPath(resolved);
}

CString ResolveScriptPath(const CString& path) {
    if (path.IsEmpty())
        return CString();
    fs::path resolved = Resolve(COXAppUtility::GetAbsoluteFilePath(path));
    return resolved.empty() ? CString() : FromFsPath(resolved);
}

bool IsInScriptFolders(const CString& resolved) {
    return !resolved.IsEmpty() && IsInScriptFolder(ToFsPath(resolved));
}

bool IsInsideFolder(const CString& resolved, const CString& folder) {
    if (resolved.IsEmpty() || folder.IsEmpty())
        return false;
    return IsInside(ToFsPath(resolved), Resolve(COXAppUtility::GetAbsoluteFilePath(folder)));
}

}  // namespace lua_tinker
