// Files and folders: reading text files with their encoding found, writing ANSI files, and
// making, copying and deleting folder trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace fs = std::filesystem;

namespace {

// The file system ends a name at a zero character, so a path holding one names another path.
bool HasZero(const CString& path) {
    return path.Find(L'\0') >= 0;
}

// ReadFailed stands for any failure after a successful open, in writing too. The callers that
// trace errors do so for this value only; OpenFailed gives their 0 without a trace line.
enum class ReadResult { Ok, OpenFailed, ReadFailed };

// The whole file into bytes; error gets errno on failure. Only regular files are read, so a
// device or pipe never blocks or runs on without end.
ReadResult ReadAllBytes(const CString& path, std::string& bytes, int& error) {
    // The kind of file is known only after the open, so O_NONBLOCK is needed here already: opening
    // a pipe that has no writer would otherwise wait. Checking the open descriptor, not the path,
    // makes sure that the file checked is the file read.
    int fd = open(ToFsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return ReadResult::OpenFailed;
    }
    ScopeGuard closer([fd] { close(fd); });
    // The zeroed structure matters when fstat fails: st_mode is then 0, S_ISDIR is false and the
    // error becomes EINVAL instead of depending on unset memory.
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return ReadResult::ReadFailed;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            return ReadResult::Ok;
        // A read broken off by a signal is simply repeated. On any other error bytes may already
        // hold the first part of the file, so callers must use it only after Ok.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return ReadResult::ReadFailed;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// Creates or empties the file and writes all bytes; error gets errno on failure.
ReadResult WriteAllBytes(const CString& path, std::string_view bytes, int& error) {
    // The mode 0666 applies only to a newly created file and is narrowed by the process's umask;
    // an existing file keeps its permissions.
    int fd = open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return ReadResult::OpenFailed;
    }
    size_t done = 0;
    // write may take fewer bytes than offered, so done moves on by what was taken: of 10 bytes
    // with 6 taken, the next call offers 4 from position 6.
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // errno is saved before close, which may overwrite it. A result of 0 sets no errno, so
            // EIO stands in, and leaving here keeps the loop from repeating without progress.
            error = put < 0 ? errno : EIO;
            close(fd);
            return ReadResult::ReadFailed;
        }
        done += static_cast<size_t>(put);
    }
    // Some file systems report a delayed write error only at close, so success is answered only
    // after it.
    if (close(fd) != 0) {
        error = errno;
        return ReadResult::ReadFailed;
    }
    return ReadResult::Ok;
}

// Bytes of a text file up to their first zero byte: UTF-8 when valid, else ANSI.
CString DecodeBytes(std::string_view bytes) {
    // Without a zero byte find gives npos, which min turns into the full size; "ab\0cd" is cut to
    // "ab".
    bytes = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    return COXStringEncoder::UTF8ToCString(CStringA(bytes), 1);
}

// 0: a byte file; 1: UTF-16 little-endian (FF FE); 2: big-endian (FE FF).
int Utf16Kind(std::string_view bytes) {
    if (bytes.size() < 2)
        return 0;
    unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    if (a == 0xFF && b == 0xFE)
        return 1;
    if (a == 0xFE && b == 0xFF)
        return 2;
    return 0;
}

// The UTF-16 units of the bytes (an odd last byte is dropped), the mark included.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // The unsigned casts keep bytes from 0x80 up from becoming negative before the shift. The
        // bytes FF FE 41 00 read little-endian and FE FF 00 41 read big-endian both give the units
        // FEFF 0041, so the mark looks the same afterwards in either order.
        unsigned char first = static_cast<unsigned char>(bytes[2 * i]);
        unsigned char second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return units;
}

// Calls add for every non-empty piece between CR and LF characters.
template <class Text, class Add>
void ForEachLine(const Text& text, Add add) {
    size_t start = 0;
    // i runs up to the size itself, so the end of the text closes a last line that has no line
    // end. CR LF leaves an empty piece between its two characters, which is skipped: "a\r\n\nb"
    // gives "a" and "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start)
                add(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

void TraceFileError(const wchar_t* operation, const CString& path, int error) {
    g_AppLogger.LogTrace(L"===COXAppUtility::%s: %s Error%s", operation, path,
                         COXAppUtility::GetFileOptError(CFileException::CauseFromErrno(error)));
}

bool IsInside(const fs::path& folder, const fs::path& path) {
    // Whole path parts are compared, not characters, so "/a/bc" is not inside "/a/b". A path equal
    // to the folder counts as inside.
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    (void)unused;
    return end == folder.end();
}

// Deletes what is below folder; symbolic links are removed, not followed. A subfolder that its
// owner may not write is made writable first, as it goes anyway.
void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        std::error_code statusError;
        // symlink_status looks at the link itself, so a link to a folder is no directory here and
        // goes to unlink. An entry whose status cannot be read is left in place.
        if (fs::is_directory(fs::symlink_status(entry, statusError))) {
            std::error_code ignored;
            fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
            EmptyFolder(entry);
            // rmdir removes only an empty folder, so a subfolder in which something could not be
            // deleted stays, and the loop goes on with the next entry.
            rmdir(entry.c_str());
        } else if (!statusError) {
            unlink(entry.c_str());
        }
    }
}

void CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        fs::path copy = target / entry.filename();
        std::error_code entryError;
        fs::file_status status = fs::symlink_status(entry, entryError);
        if (entryError)
            continue;
        if (fs::is_symlink(status)) {
            // copy_symlink does not replace an existing entry, so an old file or link of that name
            // has to go first.
            fs::remove(copy, entryError);
            fs::copy_symlink(entry, copy, entryError);
        } else if (fs::is_directory(status)) {
            CopyTree(entry, copy);
        } else if (fs::is_regular_file(status)) {
            // Pipes, sockets and devices match none of the three cases and are not copied.
            fs::copy_file(entry, copy, fs::copy_options::overwrite_existing, entryError);
        }
    }
}

}  // namespace

int COXAppUtility::IsExistFile(const CString& path) {
    return PathExists(path) ? 1 : 0;
}

int COXAppUtility::IsExistDerectory(const CString& path) {
    return IsExistFile(path);
}

int COXAppUtility::IsHasEnoughSpace(const CString& path, ULONGLONG size) {
    if (!PathIsAbsolute(path))
        return 0;
    fs::path place = ToFsPath(path);
    struct statvfs info;
    // A path that does not exist yet is judged by its nearest existing parent: for "/data/new/x"
    // with only "/data" present, the third try succeeds. The root is its own parent, which ends
    // the climb, and any other error gives 0 at once.
    while (statvfs(place.c_str(), &info) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || place == place.parent_path())
            return 0;
        place = place.parent_path();
    }
    // Block count times block size is computed in 128 bits so that it cannot overflow. f_bavail
    // counts the blocks open to ordinary users, and exactly size free bytes are not enough.
    unsigned __int128 freeBytes = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
    return freeBytes > size ? 1 : 0;
}

ULONGLONG COXAppUtility::GetFileLength(const CString& path) {
    int fd = open(ToFsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    // info is looked at only when fstat has filled it. An empty file also gives 0, so the result
    // alone does not tell it from a missing one.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return ok ? static_cast<ULONGLONG>(info.st_size) : 0;
}

int COXAppUtility::ReadFromFile(const CString& path, CString& text) {
    std::string bytes;
    int error = 0;
    ReadResult result = ReadAllBytes(path, bytes, error);
    if (result == ReadResult::ReadFailed)
        TraceFileError(L"ReadFromFile", path, error);
    if (result != ReadResult::Ok)
        return 0;
    int kind = Utf16Kind(bytes);
    // text is assigned only here, after the whole file was read, which keeps it unchanged on
    // failure.
    text = kind ? CString(Utf16ToWide(Utf16Units(bytes, kind == 2))) : DecodeBytes(bytes);
    return 1;
}

int COXAppUtility::ReadLineFromFile(const CString& path, CStringArray& lines) {
    std::string bytes;
    int error = 0;
    if (ReadAllBytes(path, bytes, error) != ReadResult::Ok)
        return 0;
    // Remembers where the new lines begin, so that the mark is looked for in the first line of
    // this file and not in lines the caller already had.
    const INT_PTR first = lines.GetSize();
    if (int kind = Utf16Kind(bytes)) {
        std::u16string units = Utf16Units(bytes, kind == 2);
        ForEachLine(units, [&](const std::u16string& line) { lines.Add(CString(Utf16ToWide(line))); });
    } else {
        // Each line is decoded by itself, so one file may mix UTF-8 and ANSI lines, and a zero
        // byte cuts only its own line, whereas in ReadFromFile it ends the whole text.
        ForEachLine(bytes, [&](const std::string& line) { lines.Add(DecodeBytes(line)); });
    }
    // The byte-order mark an editor writes is no part of the first line: a list's first word or
    // address never matched with it.
    if (lines.GetSize() > first && !lines[first].IsEmpty() && lines[first][0] == L'\uFEFF') {
        // A line of nothing but the mark would become empty, so it is removed whole.
        if (lines[first].GetLength() == 1)
            lines.RemoveAt(first);
        else
            lines[first] = lines[first].Mid(1);
    }
    return 1;
}

int COXAppUtility::WriteToFile(const CString& path, const CString& text) {
    CStringA bytes = COXStringEncoder::CStringToMbcs(text, CString());
    // WriteToUTF8File writes every byte it is given, zeros included, so the cut at the first zero
    // has to happen here.
    bytes.Truncate(static_cast<int>(std::strlen(bytes.GetString())));
    return WriteToUTF8File(path, bytes);
}

int COXAppUtility::WriteToUTF8File(const CString& path, const CStringA& bytes) {
    int error = 0;
    ReadResult result = WriteAllBytes(path, bytes.view(), error);
    if (result == ReadResult::ReadFailed)
        TraceFileError(L"WriteToFile", path, error);
    return result == ReadResult::Ok ? 1 : 0;
}

int COXAppUtility::WriteLineToFile(const CString& path, const CStringArray& lines) {
    return WriteToFile(path, COXStringHelper::Union(L"\r\n", lines));
}

int COXAppUtility::CreateDerectory(const CString& path) {
    if (path.IsEmpty() || HasZero(path))
        return 0;
    if (PathExists(path))
        return 1;
    CStringArray pieces;
    COXStringHelper::Split(path, L"/", pieces);
    CString step = PathIsAbsolute(path) ? L"/" : L"";
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        // The path grows by one piece a round: the pieces "a" and "b" of an absolute path give
        // "/a" and then "/a/b", so a parent is there before its child is made.
        step += (i > 0 ? L"/" : L"") + pieces.GetAt(i);
        std::string fsStep = ToFsPath(step).native();
        struct stat info;
        // mkdir is tried only for a missing step, and EEXIST is accepted because another process
        // may make the folder between the two calls. Other stat errors pass; the check after the
        // loop decides, for example when a file stands where a parent should be.
        if (stat(fsStep.c_str(), &info) != 0 && errno == ENOENT && mkdir(fsStep.c_str(), 0777) != 0 &&
            errno != EEXIST)
            return 0;
    }
    return PathIsFolder(path) ? 1 : 0;
}

int COXAppUtility::DeleteDirectory(const CString& path, int removeSelf) {
    if (!PathIsAbsolute(path) || HasZero(path) || PathIsRootLike(path))
        return 0;
    std::error_code ec;
    // The resolved path is checked as well because ".." or a link can lead to a protected place:
    // "/x/link" pointing to "/usr" is refused although it looks deep enough as written.
    fs::path resolved = fs::weakly_canonical(ToFsPath(path), ec);
    if (ec || PathIsRootLike(FromFsPath(resolved)))
        return 0;
    CString folder = path;
    folder.TrimRight(L'/');
    fs::path fsFolder = ToFsPath(folder);
    EmptyFolder(fsFolder);
    if (!removeSelf)
        return 1;
    g_AppLogger.LogTrace(L"====COXAppUtility::DeleteDirectory===deleted===%s==\n", folder);
    // This fails while the folder still holds anything, so with removeSelf the result also shows
    // that an entry could not be deleted.
    return rmdir(fsFolder.c_str()) == 0 ? 1 : 0;
}

int COXAppUtility::CopyDerectory(const CString& source, const CString& target) {
    if (HasZero(source) || HasZero(target) || !PathExists(source))
        return 0;
    std::error_code ec;
    fs::path from = fs::weakly_canonical(ToFsPath(source), ec);
    // The second call runs only after the first succeeded, since its success would clear ec and
    // hide the earlier error.
    fs::path to = ec ? fs::path() : fs::weakly_canonical(ToFsPath(target), ec);
    // Both paths are resolved before this test, so ".." and links do not hide a target inside the
    // source. Copying "/a" to "/a/b" would make "b" first, then meet it as an entry and copy it
    // into itself again and again.
    if (ec || target.IsEmpty() || IsInside(from, to))
        return 0;
    CreateDerectory(target);
    CopyTree(ToFsPath(source), ToFsPath(target));
    return 1;
}
