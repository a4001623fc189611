// CZipFile: zip archives of single files, over libzip. Paths and entry names are UTF-8 at the
// library and the file system.
#pragma once

#include <cstdint>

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
};
