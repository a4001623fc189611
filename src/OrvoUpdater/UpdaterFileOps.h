// The seam through which the replacement of files does every file operation, so that a test
// can count them and stop the process after any one. Each call is one operation.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class IUpdaterFileOps {
public:
    virtual ~IUpdaterFileOps();
    // Copies from into to (created or truncated) with the mode bits; not flushed.
    virtual bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                          mode_t mode) = 0;
    // Writes the bytes into the file (created or truncated, mode 0644) and flushes it.
    virtual bool WriteFile(const std::filesystem::path& path, const std::string& bytes) = 0;
    // Flushes a file's data to the disk.
    virtual bool SyncFile(const std::filesystem::path& path) = 0;
    // Flushes a folder's entries to the disk.
    virtual bool SyncFolder(const std::filesystem::path& path) = 0;
    // Renames over an existing file.
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes a file; a missing one counts as removed.
    virtual bool Unlink(const std::filesystem::path& path) = 0;
    // Makes one folder (mode 0755); an existing folder counts as made.
    virtual bool MakeFolder(const std::filesystem::path& path) = 0;
    // Removes an empty folder; a missing one counts as removed.
    virtual bool RemoveFolder(const std::filesystem::path& path) = 0;
};

// The operations on the real file system (POSIX calls).
class CPosixFileOps : public IUpdaterFileOps {
public:
    bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) override;
    bool WriteFile(const std::filesystem::path& path, const std::string& bytes) override;
    bool SyncFile(const std::filesystem::path& path) override;
    bool SyncFolder(const std::filesystem::path& path) override;
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool Unlink(const std::filesystem::path& path) override;
    bool MakeFolder(const std::filesystem::path& path) override;
    bool RemoveFolder(const std::filesystem::path& path) override;
};
