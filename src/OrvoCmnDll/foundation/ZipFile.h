// CZipFile: zip archives of single files, over libzip. Paths and entry names are UTF-8 at the
// library and the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/String.h"

class CZipFile {
public:
    // The bound of the bytes one UnZipFile writes, unless the caller names another.
    static constexpr std::uint64_t kDefaultUnpackLimit = 1ull << 30;

    // Writes a new archive (replacing one at the path) holding the source file as one entry named
    // by the file's name; a non-empty password encrypts it (AES-256). 1 on success, else 0 and no
    // archive.
    static int ZipFile(const wchar_t* source, const wchar_t* archive, const wchar_t* password);
    // Unpacks every entry into the folder (created when missing). Refuses (0, nothing written) an
    // archive that does not open or has an entry whose name is absolute or climbs out with "..",
    // or whose path passes through a link already in the folder (a WARN line names it) or needs
    // a folder where a file is. Files and folders are opened without following links, so a link
    // put in the folder meanwhile fails the unpacking too. Stops with 0 when the unpacked bytes
    // would pass the limit or an entry is damaged, removing the files it wrote. 1 on success.
    static int UnZipFile(const wchar_t* archive, const wchar_t* folder, const wchar_t* password,
                         std::uint64_t limit = kDefaultUnpackLimit);
    // Writes a new archive (replacing one at the path) holding the bytes as one entry of that
    // name. 1 on success, else 0 and no archive.
    static int ZipString(const CStringA& bytes, const wchar_t* archive, const wchar_t* entryName);
    // Reads the entry of that name (CZipReader; any ASCII case) into bytes, bounded while it is
    // read. 1 on success; 0 when the archive does not open or the entry is damaged, -1 when it has
    // no such entry, -2 when the entry holds more than maxBytes; bytes is then empty.
    static int UnZipString(const wchar_t* archive, CStringA& bytes, size_t maxBytes,
                           const wchar_t* entryName);
    // Writes a new archive (replacing one at the path) holding each (UTF-8 name, bytes) pair as
    // one entry, in order (a package such as a .docx). 1 on success, else 0 and no archive.
    static int ZipEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                          const wchar_t* archive);
};
