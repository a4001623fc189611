// The file pieces both ends of a file transfer use: an owned descriptor, whole reads and writes
// that retry on EINTR, and the check of a hexadecimal packet. Internal to the two modules.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/String.h"

namespace OvFileTrans {

// A descriptor closed when it goes; -1 holds none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until length bytes or the end; the count read, -1 on an error.
inline ssize_t ReadSome(int fd, unsigned char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t got = ::read(fd, data + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Writes all bytes; false on an error.
inline bool WriteAll(int fd, const unsigned char* data, size_t length) {
    return WriteAllToFd(fd, data, length);
}

// TRUE when text is an even run of hexadecimal digits (empty included).
inline bool IsHexText(const CString& text) {
    if (text.GetLength() % 2)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

}  // namespace OvFileTrans
