// The path rules of the updater: what a file name, a destination and the application's name
// may be, and where the files of one update lie. Every path stays inside the application folder.
#pragma once

#include <filesystem>
#include <string>

namespace UpdaterPaths {

// Not empty, not "." or "..", no "/", "\", NUL or other control character.
bool IsPlainFileName(const std::string& name);

// The names of the update folder's own files, which no file of the application folder itself
// may take (its downloaded copy would lie on them).
bool IsReservedName(const std::string& name);

// The destination with "\" read as "/", "." and ".." resolved and no empty parts: empty for the
// application folder itself. False when it is absolute, leaves the folder, holds a control
// character or starts with "update", "backup" or a reserved name.
bool NormalizeDestination(const std::string& dest, std::string& normalized);

// Name and destination together: a plain name, a sound destination and, with an empty
// destination, not a reserved name. why says what is wrong.
bool CheckEntry(const std::string& name, const std::string& dest, std::string& normalizedDest,
                std::string& why);

// The part of the address after its last "/", after the last "\" when it has no "/", the whole
// address when it has neither.
std::string FileNameOfAddress(const std::string& address);

// The program of APPNAME: the name without a final ".exe" (any case); false when that is not a
// plain file name.
bool ProgramOfAppName(const std::string& appName, std::string& program);

// "<folder>/<dest>/<name>", or "<folder>/<name>" for an empty destination.
std::filesystem::path PathIn(const std::filesystem::path& folder, const std::string& dest,
                             const std::string& name);

// True when the real path of folder (or of its deepest existing ancestor, the rest being plain
// names) lies inside the real path of root.
bool RealPathInside(const std::filesystem::path& root, const std::filesystem::path& folder);

}  // namespace UpdaterPaths
