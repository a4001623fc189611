/*
 * Carries out single file operations with direct POSIX calls and answers each with true or false.
 * The class holds no state, so calls depend on one another only through the disk. CopyFile leaves
 * its data unflushed, so a copy that must outlast a power cut needs SyncFile, and a rename needs
 * SyncFolder on its folder. Making and removing accept a result that is already there, so such a
 * step can be repeated.
 */
#include "OrvoUpdater/UpdaterFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

IUpdaterFileOps::~IUpdaterFileOps() = default;

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take only part of the bytes, so the loop moves on by what was taken and
        // repeats a call that a signal interrupted.
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncPath(const std::filesystem::path& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool CPosixFileOps::CopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                             mode_t mode) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Only the owner can open a newly created copy while it fills; fchmod sets the final bits,
    // which the umask would have cut in open.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The calls stand left of && so that they run even after a failure; close can still report a
    // late write error.
    ok = fchmod(out, mode & 07777) == 0 && ok;
    ok = close(out) == 0 && ok;
    close(in);
    return ok;
}

bool CPosixFileOps::WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

bool CPosixFileOps::SyncFile(const std::filesystem::path& path) {
    return SyncPath(path, O_RDONLY);
}

bool CPosixFileOps::SyncFolder(const std::filesystem::path& path) {
    return SyncPath(path, O_RDONLY | O_DIRECTORY);
}

bool CPosixFileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool CPosixFileOps::Unlink(const std::filesystem::path& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool CPosixFileOps::MakeFolder(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info {};
    // EEXIST only says that the name is taken, perhaps by a file; stat decides, and follows a link
    // to a folder.
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CPosixFileOps::RemoveFolder(const std::filesystem::path& path) {
    return rmdir(path.c_str()) == 0 || errno == ENOENT;
}
