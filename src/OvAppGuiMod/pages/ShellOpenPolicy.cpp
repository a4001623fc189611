/*
 * Decides whether a text may be opened and returns what to open. Web and mail addresses are
 * returned once trimmed; anything else is taken as a path, resolved to its absolute form, checked
 * on disk and then compared with the allowed folders. Each refusal returns an empty string and
 * sets the reason, while success leaves the reason untouched.
 */
#include "OvAppGuiMod/pages/ShellOpenPolicy.h"

#include <sys/stat.h>

#include <filesystem>

#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

// A text shorter than the prefix yields a shorter head, which compares unequal.
bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
    CString head = text.Left(static_cast<int>(std::wcslen(prefix)));
    return head.CompareNoCase(prefix) == 0;
}

// The normal absolute form of a path, or empty when it cannot be made.
std::filesystem::path Canonical(const std::filesystem::path& path) {
    // The error code overload reports a failure here instead of throwing; the caller sees it as an
    // empty path.
    std::error_code error;
    std::filesystem::path found = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path() : found;
}

// Compares whole path components, not characters: "/app/appdat2/x" is not inside "/app/appdat",
// because "appdat2" differs from "appdat".
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    if (folder.empty())
        return false;
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty())
            continue;
        if (f == file.end() || *f != *d)
            return false;
    }
    // Something must remain after the folder's components, so the folder itself does not count as
    // inside.
    return f != file.end();
}

}  // namespace

CString CheckShellOpenTarget(const CString& pathOrAddress, const CString& appFolder, const CString& folders,
                             CString& reason) {
    CString target = pathOrAddress;
    target.Trim();
    if (target.IsEmpty()) {
        reason = L"nothing to open";
        return CString();
    }
    for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"}) {
        if (StartsWithNoCase(target, scheme))
            return target;
    }
    // Any other scheme ("file:", "javascript:", ...) is refused.
    int colon = target.Find(L':');
    int slash = target.Find(L'/');
    if (colon > 0 && (slash < 0 || colon < slash)) {
        reason = L"only http, https and mailto addresses are opened";
        return CString();
    }
    std::filesystem::path app(std::wstring(appFolder.GetString()));
    std::filesystem::path file(std::wstring(target.GetString()));
    if (file.is_relative())
        file = app / file;
    // Resolved before the checks below, so ".." parts and symbolic links are judged by the place
    // they lead to.
    file = Canonical(file);
    struct stat info {};
    if (file.empty() || ::stat(file.string().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = L"not an existing file";
        return CString();
    }
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) {
        reason = L"an executable file is not opened";
        return CString();
    }
    if (file.extension() == ".desktop") {
        reason = L"a .desktop file is not opened";
        return CString();
    }
    // The application folder is tried first; the loop over the configured folders ends at the
    // first match.
    bool inside = IsInside(file, Canonical(app));
    CStringArray roots;
    COXStringHelper::Split(folders, L";", roots);
    for (INT_PTR i = 0; i < roots.GetSize() && !inside; ++i) {
        CString root = roots[i];
        root.Trim();
        if (root.IsEmpty())
            continue;
        std::filesystem::path folder(std::wstring(root.GetString()));
        if (folder.is_relative())
            folder = app / folder;
        inside = IsInside(file, Canonical(folder));
    }
    if (!inside) {
        reason = L"outside the folders documents are opened from";
        return CString();
    }
    return CString(file.wstring().c_str());
}
