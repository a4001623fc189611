/*
 * Judges names and destinations and joins them to paths. Most of it works on the text alone;
 * CheckEntry combines those tests and hands back the normalized destination, the form in which
 * PathIn can join it. Text cannot show where a symbolic link leads, so RealPathInside asks the
 * file system instead.
 */
#include "OrvoUpdater/UpdaterPaths.h"

#include <strings.h>

#include <algorithm>

#include <vector>

namespace UpdaterPaths {

namespace {

bool HasControlCharacter(const std::string& text) {
    for (char c : text) {
        // Where char is signed, the bytes of UTF-8 characters are negative and would count as
        // below 0x20 without the cast.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || HasControlCharacter(name))
        return false;
    // A backslash is an ordinary character in a POSIX name, but destinations read it as a
    // separator, so names may not hold it.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool IsReservedName(const std::string& name) {
    static const char* const reserved[] = {"downloadfiles.txt", "toupdatefiles.txt", "apply.journal",
                                           "renew.log", "renew.log.1"};
    for (const char* each : reserved) {
        if (EqualNoCase(name, each))
            return true;
    }
    return false;
}

bool NormalizeDestination(const std::string& dest, std::string& normalized) {
    normalized.clear();
    if (HasControlCharacter(dest))
        return false;
    std::string text = dest;
    // Done before the test for an absolute path, so that "\data" is refused just like "/data".
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    if (!text.empty() && text[0] == '/')
        return false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        std::string part = text.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // "a/../b" becomes "b", but "a/../../b" is refused at the second "..", where no part
            // is left to take back.
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Tested after "..", so "x/../update" is caught too. Only the first part counts: "data/update"
    // is accepted.
    if (!parts.empty() &&
        (EqualNoCase(parts[0], "update") || EqualNoCase(parts[0], "backup") || IsReservedName(parts[0])))
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            normalized += '/';
        normalized += parts[i];
    }
    return true;
}

bool CheckEntry(const std::string& name, const std::string& dest, std::string& normalizedDest,
                std::string& why) {
    if (!IsPlainFileName(name)) {
        why = "the file name '" + name + "' is not a plain file name";
        return false;
    }
    if (!NormalizeDestination(dest, normalizedDest)) {
        why = "the destination '" + dest + "' leaves the application folder or is reserved";
        return false;
    }
    // With the destination "bin" the same name is accepted, as it then lies in a subfolder.
    if (normalizedDest.empty() && IsReservedName(name)) {
        why = "the file name '" + name + "' is reserved";
        return false;
    }
    return true;
}

std::string FileNameOfAddress(const std::string& address) {
    // A backslash after the last "/" stays in the result, where IsPlainFileName would refuse it;
    // an address ending in "/" gives an empty name.
    size_t cut = address.rfind('/');
    if (cut == std::string::npos)
        cut = address.rfind('\\');
    return cut == std::string::npos ? address : address.substr(cut + 1);
}

bool ProgramOfAppName(const std::string& appName, std::string& program) {
    program = appName;
    if (program.size() >= 4 && EqualNoCase(program.substr(program.size() - 4), ".exe"))
        program.resize(program.size() - 4);
    // ".exe" alone leaves an empty name, which is refused here.
    return IsPlainFileName(program);
}

std::filesystem::path PathIn(const std::filesystem::path& folder, const std::string& dest,
                             const std::string& name) {
    return dest.empty() ? folder / name : folder / dest / name;
}

bool RealPathInside(const std::filesystem::path& root, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path realRoot = std::filesystem::canonical(root, ec);
    if (ec)
        return false;
    std::filesystem::path existing = folder;
    // Climbs to the nearest folder that exists, since canonical needs a real path. A relative path
    // that runs out of parents answers false.
    while (!std::filesystem::exists(existing, ec)) {
        if (!existing.has_parent_path() || existing.parent_path() == existing)
            return false;
        existing = existing.parent_path();
    }
    std::filesystem::path realFolder = std::filesystem::canonical(existing, ec);
    if (ec)
        return false;
    auto rootEnd = realRoot.end();
    // Compared part by part: "/opt/app2" does not count as inside "/opt/app", as it would by
    // string prefix. The root itself counts as inside.
    auto [mismatchRoot, mismatchFolder] =
        std::mismatch(realRoot.begin(), rootEnd, realFolder.begin(), realFolder.end());
    (void)mismatchFolder;
    return mismatchRoot == rootEnd;
}

}  // namespace UpdaterPaths
