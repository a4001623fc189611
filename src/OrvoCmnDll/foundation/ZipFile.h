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
    // Reads an archive that must hold exactly one regular entry, of that name (exact case), with a
    // name UnZipFile would accept, into bytes, bounded by maxBytes while it is read (nothing is
    // allocated beyond it) and checked against its CRC. 1 on success; 0 with a text naming the
    // file in error for a missing, empty, damaged or foreign file, another entry count or name,
    // or more than maxBytes; bytes is then empty.
    static int UnZipOnlyString(const wchar_t* archive, const wchar_t* entryName, CStringA& bytes,
                               size_t maxBytes, CString& error);
    // TRUE when an entry name stays inside the folder it is unpacked into: relative, with no ".."
    // step and no drive letter.
    static bool IsSafeEntryName(const std::string& name);

    // Notes the regular files under the folder (recursively, links not followed) for the next
    // ZipMultiFile, as entries under name ("" : at the archive's root), written with "/". 1 when
    // the folder was read, else 0 and nothing noted.
    int AddFolder(const wchar_t* folder, const wchar_t* name);
    // Writes a new archive (replacing one at the path) of the noted files; a non-empty password
    // encrypts them (AES-256). The notes are kept. 1 on success, else 0 and no archive.
    int ZipMultiFile(const wchar_t* archive, const wchar_t* password);

    // Writes a new archive (replacing one at the path) holding each (UTF-8 name, bytes) pair as
    // one entry, in order (a package such as a .docx). 1 on success, else 0 and no archive.
    static int ZipEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                          const wchar_t* archive);

private:
    // (file on disk, entry name) in the order noted.
    std::vector<std::pair<CString, std::string>> m_files;
};
