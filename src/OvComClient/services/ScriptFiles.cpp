// The folders of the script file functions.
#include "OvComClient/services/ScriptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/services/FileTransIo.h"

namespace lua_tinker {

namespace {

namespace fs = std::filesystem;

// The path with "." and ".." resolved and the links of its existing part followed; empty when
// that cannot be done.
fs::path Resolve(const CString& path) {
    // The error_code overload is used so that a failure comes back as an empty path instead of an
    // exception. IsInside refuses an empty path, so a path that cannot be resolved ends as a
    // refusal.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(ToFsPath(path), ec);
    return ec ? fs::path() : resolved;
}

// Compares part by part, not as text: for the folder /app/appdat, the path /app/appdat/x.txt is
// inside but /app/appdat2/x.txt is not. Both paths must already be resolved, because a ".." left
// in either would be compared as a plain name.
bool IsInside(const fs::path& path, const fs::path& folder) {
    if (path.empty() || folder.empty())
        return false;
    auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // All parts of the folder were matched, so the path is the folder itself or something below
    // it.
    if (mismatch.first == folder.end())
        return true;
    // A folder written with a trailing '/' ends in an empty part.
    return mismatch.first->empty() && std::next(mismatch.first) == folder.end();
}

bool IsInScriptFolder(const fs::path& path) {
    CStringArray folders;
    // The parameter is asked for again on each check, and each folder is resolved like the path,
    // so a script folder that is itself reached through a link still compares equal.
    COXStringHelper::Split(GetAppSysParam(L"SCRIPTFILEFOLDERS", L"appdat;apptmp"), L";", folders);
    for (const CString& folder : folders) {
        CString name(folder);
        name.Trim();
        // Blank pieces, as in "appdat; ;apptmp", are skipped and never name a folder.
        if (!name.IsEmpty() && IsInside(path, Resolve(COXAppUtility::GetAbsoluteFilePath(name))))
            return true;
    }
    return false;
}

enum class WriteTarget { Ok, Empty, BadName, Link, Unresolved };

// The folder resolved and the name as written; why not when it cannot be written.
WriteTarget ResolveWriteTarget(const CString& path, fs::path& folder, fs::path& name) {
    if (path.IsEmpty())
        return WriteTarget::Empty;
    // Made absolute before it is split, so that a bare name such as "a.txt" also has a parent
    // folder to resolve.
    fs::path absolute = ToFsPath(COXAppUtility::GetAbsoluteFilePath(path));
    name = absolute.filename();
    // A path ending in '/' has an empty name. The name is joined to the folder unresolved, so ".."
    // here would step out of the folder that was judged.
    if (name.empty() || name == "." || name == "..")
        return WriteTarget::BadName;
    // Only the parent is resolved. Resolving the whole path would follow a link in the last name
    // and hide it from the check below.
    folder = Resolve(FromFsPath(absolute.parent_path()));
    if (folder.empty())
        return WriteTarget::Unresolved;
    std::error_code ec;
    // symlink_status looks at the name itself without following it. A file that does not exist yet
    // is not a link, so new files pass.
    if (fs::is_symlink(fs::symlink_status(folder / name, ec)))
        return WriteTarget::Link;
    return WriteTarget::Ok;
}

}  // namespace

CString ScriptFilePath(const wchar_t* function, const CString& path, ScriptFileAccess access) {
    if (path.IsEmpty())
        return CString();
    fs::path resolved = Resolve(COXAppUtility::GetAbsoluteFilePath(path));
    // An unresolved path is empty and fails both tests. The application folder counts for Read
    // only; Write has to pass the first test.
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

CString ResolveScriptWritePath(const CString& path) {
    fs::path folder, name;
    if (ResolveWriteTarget(path, folder, name) != WriteTarget::Ok)
        return CString();
    return FromFsPath(folder / name);
}

CString ScriptWritePath(const wchar_t* function, const CString& path) {
    fs::path folder, name;
    WriteTarget target = ResolveWriteTarget(path, folder, name);
    if (target == WriteTarget::Empty)
        return CString();
    if (target == WriteTarget::Link) {
        g_AppLogger.LogWarn(L"%s: the path %s is a link, which a script does not write through", function,
                            path);
        return CString();
    }
    // The target is tested first because folder and name are only complete when it is Ok. BadName
    // and Unresolved share the warning for paths outside the folders.
    if (target != WriteTarget::Ok || !IsInScriptFolder(folder / name)) {
        g_AppLogger.LogWarn(L"%s: the path %s is outside the script folders", function, path);
        return CString();
    }
    return FromFsPath(folder / name);
}

int OpenScriptWriteFile(const wchar_t* function, const CString& path) {
    CString judged = ScriptWritePath(function, path);
    if (judged.IsEmpty())
        return -1;
    fs::path target = ToFsPath(judged);
    fs::path folder = target.parent_path(), name = target.filename();
    // The folder has no link left in it; a link put in its place, or in place of the name,
    // since it was judged fails to open.
    constexpr wchar_t kLinkWarning[] = L"%s: the path %s is a link, which a script does not write through";
    // The open descriptor pins the folder: the name is opened relative to it below, so renaming or
    // replacing the folder afterwards does not redirect the write.
    OvFileTrans::FileDescriptor directory(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (directory.get() < 0) {
        // Only chooses whether to log; a folder that is simply missing returns -1 without a
        // warning.
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            g_AppLogger.LogWarn(
                L"%s: the folder of the path %s is a link, which a script does not write through", function,
                path);
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting on a pipe that has no reader. O_TRUNC is left out, so
    // nothing is emptied before the file is known to be a regular one.
    int fd = ::openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0666);
    if (fd < 0) {
        if (::fstatat(directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            g_AppLogger.LogWarn(
                S_ISLNK(info.st_mode) ? kLinkWarning : L"%s: the path %s is not a regular file", function,
                path);
        return -1;
    }
    // Checks the file actually opened, not whatever the name means by now, then clears O_NONBLOCK
    // so that the caller gets an ordinary blocking descriptor.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        g_AppLogger.LogWarn(L"%s: the path %s is not a regular file", function, path);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsInScriptFolders(const CString& resolved) {
    return !resolved.IsEmpty() && IsInScriptFolder(ToFsPath(resolved));
}

bool IsInsideFolder(const CString& resolved, const CString& folder) {
    if (resolved.IsEmpty() || folder.IsEmpty())
        return false;
    // Only the folder is resolved here; the path must come in resolved, for example from
    // ResolveScriptPath.
    return IsInside(ToFsPath(resolved), Resolve(COXAppUtility::GetAbsoluteFilePath(folder)));
}

}  // namespace lua_tinker
