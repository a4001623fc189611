// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the test; and helpers to put and take a file's exact bytes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/String.h"

class ScratchFolder {
public:
    // A folder under base (the system's temporary folder by default).
    explicit ScratchFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "orvo-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    CString Folder() const { return FromFsPath(m_path); }
    // The full path of name inside the folder.
    CString operator/(const wchar_t* name) const { return PathCombine(Folder(), name); }

private:
    std::filesystem::path m_path;
};

inline void PutBytes(const CString& path, const std::string& bytes) {
    std::ofstream(ToFsPath(path), std::ios::binary) << bytes;
}

// PutBytes after creating the file's folders.
inline void PutBytesMakingFolders(const CString& path, const std::string& bytes) {
    std::filesystem::create_directories(ToFsPath(PathFolder(path)));
    PutBytes(path, bytes);
}

// The file's bytes; empty when it cannot be read.
inline std::string TakeBytes(const CString& path) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
