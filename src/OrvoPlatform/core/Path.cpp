/*
 * Splits, joins and tests '/' paths as text, and turns them into UTF-8 where the file system is
 * asked. The text helpers build on one another: PathExtension works on PathFileName's result, and
 * PathJoinInside checks a name segment by segment before PathCombine adds each one. The program
 * and application folders are derived from /proc/self/exe unless the environment names a folder.
 */
#include "OrvoPlatform/core/Path.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"

std::filesystem::path ToFsPath(const CString& path) {
    return std::filesystem::path(WideToUtf8(path.view()));
}

CString FromFsPath(const std::filesystem::path& path) {
    return CString::FromUtf8(path.native());
}

bool PathIsAbsolute(const CString& path) {
    return path.GetAt(0) == L'/';
}

CString PathCombine(const CString& folder, const CString& name) {
    if (folder.IsEmpty())
        return name;
    if (name.IsEmpty())
        return folder;
    CString left = folder;
    CString right = name;
    // Trimming both sides leaves one slash: "a/" and "/b" give "a/b". A folder of "/" becomes
    // empty and still gives "/b".
    left.TrimRight(L'/');
    right.TrimLeft(L'/');
    return left + L'/' + right;
}

CString PathFolder(const CString& path) {
    int slash = path.ReverseFind(L'/');
    if (slash < 0)
        return CString();
    return slash == 0 ? CString(L"/") : path.Left(slash);
}

CString PathFileName(const CString& path) {
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and returns the whole path.
    return path.Mid(path.ReverseFind(L'/') + 1);
}

CString PathExtension(const CString& path) {
    CString name = PathFileName(path);
    int dot = name.ReverseFind(L'.');
    // A dot at position 0 starts a hidden name, not an extension: ".profile" has none.
    return dot <= 0 ? CString() : name.Mid(dot);
}

CString PathRemoveExtension(const CString& path) {
    return path.Left(path.GetLength() - PathExtension(path).GetLength());
}

bool PathExists(const CString& path) {
    std::error_code ec;
    // The error_code form makes a failed lookup answer false instead of throwing.
    return !path.IsEmpty() && std::filesystem::exists(ToFsPath(path), ec);
}

bool PathIsFolder(const CString& path) {
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_directory(ToFsPath(path), ec);
}

bool PathIsRootLike(const CString& path) {
    // Normalising first makes "/usr/../home" count as "/home", depth 1.
    std::filesystem::path p = ToFsPath(path).lexically_normal();
    if (!p.is_absolute())
        return false;
    int depth = 0;
    for (const auto& part : p.relative_path()) {
        // A trailing slash shows up as an empty last part, which must not add to the depth.
        if (!part.empty())
            ++depth;
    }
    return depth <= 1;
}

CString PathJoinInside(const CString& folder, const CString& name) {
    if (name.IsEmpty() || PathIsAbsolute(name))
        return CString();
    std::vector<CString> parts;
    int start = 0;
    for (CString part = name.Tokenize(L"/", start); start >= 0; part = name.Tokenize(L"/", start)) {
        if (part == L".")
            continue;
        // Whole segments are compared, so "a..b" passes, while "a/../b" is refused even though it
        // would end inside the folder. A null character would cut the path short in C file calls.
        if (part == L".." || part.Find(L'\0') >= 0)
            return CString();
        parts.push_back(part);
    }
    if (parts.empty())
        return CString();
    CString joined = folder;
    for (const CString& part : parts)
        joined = PathCombine(joined, part);
    return joined;
}

CString GetProgramPath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? CString() : FromFsPath(self);
}

CString GetProgramFolder() {
    return PathFolder(GetProgramPath());
}

CString GetAppFolder() {
    const char* dir = std::getenv("ORVO_APP_DIR");
    // A variable that is set but empty counts as not set.
    CString folder = dir && *dir ? CString::FromUtf8(dir) : GetProgramFolder();
    // The length test keeps a folder of "/" from being trimmed to nothing.
    if (folder.GetLength() > 1)
        folder.TrimRight(L'/');
    return folder;
}

bool WriteAllToFd(int fd, const void* data, size_t length) {
    const char* next = static_cast<const char*>(data);
    while (length) {
        ssize_t done = ::write(fd, next, length);
        if (done < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure; otherwise the loop could repeat without progress.
        if (done <= 0)
            return false;
        // write may take only part of the data, so the next round continues after what was
        // accepted.
        next += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}
