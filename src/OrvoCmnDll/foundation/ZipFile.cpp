// Zip archives over libzip.
#include "OrvoCmnDll/foundation/ZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"

namespace {

struct ArchiveCloser {
    // zip_discard frees the archive without writing it, so an early return drops whatever was
    // added. The writers release the pointer before zip_close, because a successful close frees
    // the archive itself.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

bool IsSafeName(const std::string& name) {
    return CZipFile::IsSafeEntryName(name);
}

}  // namespace

// Judges a name by its text alone, without looking at the disk: it must be relative, have no drive
// letter and hold no ".." step. Both slashes count as separators here. CheckExistingSteps covers
// what the text cannot show, such as links.
bool CZipFile::IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;  // a drive letter
    size_t start = 0;
    // Whole steps are compared, so "a/../b" is refused at its second step while "a..b" passes. The
    // last step has no separator after it and ends at the size of the name; start then lies beyond
    // the size and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

// A descriptor closed when it goes; -1 holds none.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then finds -1 and
    // closes nothing.
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // The walks below call this with an openat on the descriptor held. The argument is evaluated
    // first, so the parent folder is still open while its child is opened, and is closed only
    // afterwards.
    void Reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The steps of an entry name between '/', without empty and "." steps.
std::vector<std::string> StepsOf(const std::string& name) {
    // "a//./b/" gives "a" and "b"; "." and "./" give no steps at all, which callers have to allow
    // for.
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string step = name.substr(start, end - start);
        if (!step.empty() && step != ".")
            steps.push_back(std::move(step));
        start = end + 1;
    }
    return steps;
}

// The name must not be empty, since back() is undefined then; callers run IsSafeName first, which
// refuses an empty name.
bool IsFolderEntry(const std::string& name) {
    return name.back() == '/' || name.back() == '\\';
}

// Only Ok lets the extraction go on. Link is kept apart from the other refusals because UnZipFile
// logs it.
enum class Walk { Ok, Link, NotFolder, Failed };

// Checks the steps that already exist under the folder, without making anything: none may be a
// link, and each but the last must be a folder (the last too for a folder entry). The walk ends
// at the first step that does not exist.
Walk CheckExistingSteps(int root, const std::vector<std::string>& steps, bool folderEntry,
                        std::string& where) {
    // A duplicate is walked, so that closing each folder on the way down leaves the caller's root
    // open.
    Descriptor dir(::dup(root));
    if (dir.Get() < 0)
        return Walk::Failed;
    for (size_t i = 0; i < steps.size(); ++i) {
        where += (i ? "/" : "") + steps[i];
        struct stat info;
        // AT_SYMLINK_NOFOLLOW makes the call describe a link itself; without it the link would
        // look like its target and the test below would never find one. Nothing can exist below a
        // missing step, so ENOENT ends the walk with Ok.
        if (::fstatat(dir.Get(), steps[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? Walk::Ok : Walk::Failed;
        if (S_ISLNK(info.st_mode))
            return Walk::Link;
        bool last = i + 1 == steps.size();
        // An existing regular file is accepted as the last step, since the extraction overwrites
        // it; a folder, device or pipe in its place is not.
        if (last && !folderEntry)
            return S_ISREG(info.st_mode) ? Walk::Ok : Walk::NotFolder;
        if (!S_ISDIR(info.st_mode))
            return Walk::NotFolder;
        // O_NOFOLLOW covers the time between the check and the open: a folder replaced by a link
        // meanwhile makes the open fail.
        if (!last)
            dir.Reset(::openat(dir.Get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.Get() < 0)
            return Walk::Failed;
    }
    return Walk::Ok;
}

// Opens the folder of the first count steps under the root, making the missing ones; a step that
// is a link, or turned into one meanwhile, fails the open (O_NOFOLLOW). -1 on failure.
int OpenFolderSteps(int root, const std::vector<std::string>& steps, size_t count) {
    // With a count of 0, as for a file at the top of the archive, the result is simply a duplicate
    // of the root. The caller owns the descriptor returned.
    Descriptor dir(::dup(root));
    for (size_t i = 0; i < count && dir.Get() >= 0; ++i) {
        // EEXIST does not yet mean that a folder is there; the open that follows settles it with
        // O_DIRECTORY. When that open fails, -1 is stored, the loop ends and Release returns it.
        if (::mkdirat(dir.Get(), steps[i].c_str(), 0777) != 0 && errno != EEXIST)
            return -1;
        dir.Reset(::openat(dir.Get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir.Release();
}

}  // namespace

// Packs one regular file under its bare file name, without its folders, and returns 1 on success
// and 0 on any failure.
int CZipFile::ZipFile(const wchar_t* source, const wchar_t* archive, const wchar_t* password) {
    if (!source || !*source || !archive || !*archive)
        return 0;
    CString sourcePath(source);
    CString archivePath(archive);
    std::error_code code;
    if (!std::filesystem::is_regular_file(ToFsPath(sourcePath), code))
        return 0;
    // The old archive goes before the new one is built, so a later failure does not leave it
    // behind to be taken for the new one.
    std::filesystem::remove(ToFsPath(archivePath), code);
    int error = 0;
    Archive zip(zip_open(ToFsPath(archivePath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        return 0;
    // This only describes the source, from offset 0 to the end of the file (-1). libzip reads the
    // data in zip_close, so the file must stay in place until then.
    zip_source_t* data = zip_source_file(zip.get(), ToFsPath(sourcePath).c_str(), 0, -1);
    if (!data)
        return 0;
    CStringA entryName = PathFileName(sourcePath).ToUtf8();
    zip_int64_t index =
        zip_file_add(zip.get(), entryName.GetString(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
    // to free.
    if (index < 0) {
        zip_source_free(data);
        return 0;
    }
    if (password && *password) {
        CStringA secret = CString(password).ToUtf8();
        // A failure here ends the call before anything is written, so no unencrypted archive is
        // made when a password was given.
        if (zip_file_set_encryption(zip.get(), static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                    secret.GetString()) != 0)
            return 0;
    }
    // The pointer is released first because zip_close frees the archive on success, and a second
    // free by the closer would be an error. After a failed close the archive still exists and has
    // to be discarded by hand.
    zip_t* raw = zip.release();
    if (zip_close(raw) != 0) {
        zip_discard(raw);
        std::filesystem::remove(ToFsPath(archivePath), code);
        return 0;
    }
    return 1;
}

// Extracts in three passes: all names are checked, then the steps already on disk, and only then
// are files written. limit bounds the unpacked bytes of all entries together. Returns 1, or 0 with
// the files written so far removed.
int CZipFile::UnZipFile(const wchar_t* archive, const wchar_t* folder, const wchar_t* password,
                        std::uint64_t limit) {
    if (!archive || !*archive || !folder || !*folder)
        return 0;
    int error = 0;
    Archive zip(zip_open(ToFsPath(CString(archive)).c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return 0;
    // The default password is used for encrypted entries only; entries without encryption are read
    // as they are.
    if (password && *password)
        zip_set_default_password(zip.get(), CString(password).ToUtf8().GetString());
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0)
        return 0;
    // Every name is judged before anything is written.
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name || !IsSafeName(name))
            return 0;
        // names, and steps below, keep the archive's order, so position i in either belongs to
        // entry i when the files are written.
        names.emplace_back(name);
    }
    std::filesystem::path root = ToFsPath(CString(folder));
    std::error_code code;
    // The error code is not looked at, because the open below fails if the folder could not be
    // made.
    std::filesystem::create_directories(root, code);
    // The root is opened without O_NOFOLLOW, so the target folder may itself be a link; the ban on
    // links applies to what lies below it. Later steps start from this descriptor, not from the
    // path.
    Descriptor rootDir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootDir.Get() < 0)
        return 0;
    // Nor may an entry pass through a link, or need a folder where a file is, in the folder.
    std::vector<std::vector<std::string>> steps;
    for (const std::string& name : names) {
        steps.push_back(StepsOf(name));
        std::string where;
        // A name such as "." has no steps and is no folder entry. It must be refused here, since
        // the write pass takes the last step as the file name and size() - 1 as the folder count.
        // "./" passes and stands for the root.
        Walk walk = steps.back().empty() && !IsFolderEntry(name)
                        ? Walk::NotFolder
                        : CheckExistingSteps(rootDir.Get(), steps.back(), IsFolderEntry(name), where);
        if (walk == Walk::Link)
            g_AppLogger.LogWarn(L"UnZipFile: the entry %s passes through the link %s in %s",
                                CString::FromUtf8(name.c_str()), CString::FromUtf8(where.c_str()),
                                CString(folder));
        if (walk != Walk::Ok)
            return 0;
    }
    std::vector<std::filesystem::path> written;
    // Removes the files this call opened for writing, the unfinished one included, and returns 0
    // so that callers can return its result. Folders made on the way stay, and the former content
    // of an overwritten file is not restored.
    auto undo = [&] {
        for (const auto& path : written)
            std::filesystem::remove(path, code);
        return 0;
    };
    std::uint64_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        const std::vector<std::string>& entrySteps = steps[static_cast<size_t>(i)];
        if (IsFolderEntry(name)) {
            Descriptor made(OpenFolderSteps(rootDir.Get(), entrySteps, entrySteps.size()));
            if (made.Get() < 0)
                return undo();
            continue;
        }
        // Makes the folders above the file even when the archive has no entries for them:
        // "a/b/c.txt" needs "a" and "b".
        Descriptor dir(OpenFolderSteps(rootDir.Get(), entrySteps, entrySteps.size() - 1));
        if (dir.Get() < 0)
            return undo();
        Entry entry(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry)
            return undo();
        // The file is opened relative to the folder's descriptor, so renaming a parent meanwhile
        // cannot redirect it, and O_NOFOLLOW refuses a link in the file's own place.
        Descriptor out(::openat(dir.Get(), entrySteps.back().c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.Get() < 0)
            return undo();
        std::filesystem::path target = root;
        for (const std::string& step : entrySteps)
            target /= step;
        // Recorded before the first byte is written, so that undo also removes a file that breaks
        // off halfway.
        written.push_back(target);
        for (;;) {
            zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0)
                return undo();
            if (got == 0)
                break;
            // Counts the bytes really unpacked, not the size the archive states, and does so
            // before they are written. With a limit of 100000 a first block of 65536 passes, and a
            // second one of the same size makes 131072 and undoes the extraction. A total equal to
            // the limit is allowed.
            total += static_cast<std::uint64_t>(got);
            if (total > limit)
                return undo();
            if (!WriteAllToFd(out.Get(), buffer.data(), static_cast<size_t>(got)))
                return undo();
        }
    }
    return 1;
}

int CZipFile::ZipString(const CStringA& bytes, const wchar_t* archive, const wchar_t* entryName) {
    if (!entryName || !*entryName)
        return 0;
    // The length is passed explicitly, so zero bytes within the data are kept.
    return ZipEntries(
        {{CString(entryName).ToUtf8().GetString(), std::string(bytes.GetString(), bytes.GetLength())}},
        archive);
}

// Packs pairs of entry name and content held in memory. An empty list is refused before the old
// archive is removed, so that file stays untouched.
int CZipFile::ZipEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                         const wchar_t* archive) {
    if (!archive || !*archive || entries.empty())
        return 0;
    CString archivePath(archive);
    std::error_code code;
    std::filesystem::remove(ToFsPath(archivePath), code);
    int error = 0;
    Archive zip(zip_open(ToFsPath(archivePath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        return 0;
    for (const auto& [name, bytes] : entries) {
        // The source reads the caller's bytes until zip_close, which runs before this returns.
        zip_source_t* data =
            zip_source_buffer(zip.get(), bytes.data(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!data)
            return 0;
        // The name is tested in the same condition as the add, so either failure frees the source.
        // With ZIP_FL_OVERWRITE a repeated name replaces the entry added earlier.
        if (name.empty() ||
            zip_file_add(zip.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(data);
            return 0;
        }
    }
    zip_t* raw = zip.release();
    if (zip_close(raw) != 0) {
        zip_discard(raw);
        std::filesystem::remove(ToFsPath(archivePath), code);
        return 0;
    }
    return 1;
}

// Reads one named entry, whatever else the archive holds. Returns 1 when read, -1 when the archive
// has no such entry, -2 when it exceeds maxBytes, and 0 for any other failure; bytes is filled
// only with 1.
int CZipFile::UnZipString(const wchar_t* archive, CStringA& bytes, size_t maxBytes,
                          const wchar_t* entryName) {
    bytes.Empty();
    if (!archive || !*archive || !entryName || !*entryName)
        return 0;
    CZipReader reader;
    if (!reader.Open(CString(archive)))
        return 0;
    const CStringA name = CString(entryName).ToUtf8();
    const std::string_view entry(name.GetString(), static_cast<size_t>(name.GetLength()));
    if (!reader.HasEntry(entry))
        return -1;
    // The limit has to be set before the read; a read that fails for its size is then told apart
    // from a damaged one.
    reader.SetEntryLimit(static_cast<std::uint64_t>(maxBytes));
    std::string out;
    if (!reader.ReadEntry(entry, out))
        return reader.LastReadOverLimit() ? -2 : 0;
    bytes = CStringA(std::move(out));
    return 1;
}

// Stricter than UnZipString: the archive must hold exactly one entry, with the expected name and
// some content. Each refusal puts its reason in error.
int CZipFile::UnZipOnlyString(const wchar_t* archive, const wchar_t* entryName, CStringA& bytes,
                              size_t maxBytes, CString& error) {
    bytes.Empty();
    error.Empty();
    // Null arguments become empty strings, so that the check below refuses them and the message
    // can still be formatted.
    const CString path(archive ? archive : L"");
    const CString wanted(entryName ? entryName : L"");
    auto refuse = [&](const wchar_t* why) {
        bytes.Empty();
        error = CString(FormatText(L"%s: %s", path, why));
        return 0;
    };
    if (path.IsEmpty() || wanted.IsEmpty())
        return refuse(L"no file named");
    std::error_code code;
    if (!std::filesystem::is_regular_file(ToFsPath(path), code))
        return refuse(L"the file is missing");
    // If the size cannot be read, file_size returns the largest value and not 0, so the call goes
    // on and the open decides.
    if (std::filesystem::file_size(ToFsPath(path), code) == 0)
        return refuse(L"the file is empty");
    int openError = 0;
    // ZIP_CHECKCONS makes libzip run stricter consistency checks on the archive and fail the open
    // when they find a mismatch.
    Archive zip(zip_open(ToFsPath(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!zip)
        return refuse(L"the file is no readable zip archive");
    if (zip_get_num_entries(zip.get(), 0) != 1)
        return refuse(L"the archive does not hold exactly one entry");
    const char* name = zip_get_name(zip.get(), 0, ZIP_FL_ENC_GUESS);
    if (!name || !IsSafeName(name))
        return refuse(L"the archive's entry name is unsafe");
    if (CString::FromUtf8(name) != wanted)
        return refuse(L"the archive's entry has another name");
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(zip.get(), 0, 0, &info) != 0 || IsFolderEntry(name))
        return refuse(L"the archive's entry is no regular file");
    // An early refusal that spares the unpacking when the archive states a size. The stated size
    // may be absent or untrue, so the loop below counts again.
    if ((info.valid & ZIP_STAT_SIZE) && info.size > maxBytes)
        return refuse(L"the entry is larger than the bound");
    Entry entry(zip_fopen_index(zip.get(), 0, 0));
    if (!entry)
        return refuse(L"the entry cannot be read");
    std::string out;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0)
            return refuse(L"the entry is damaged");
        if (got == 0)
            break;
        // Checked before appending, so out never grows beyond maxBytes. With a bound of 70000, a
        // block of 65536 fits and a further 10000 would make 75536 and is refused.
        if (out.size() + static_cast<size_t>(got) > maxBytes)
            return refuse(L"the entry is larger than the bound");
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    if (out.empty())
        return refuse(L"the entry is empty");
    bytes = CStringA(std::move(out));
    return 1;
}

// Collects the regular files below a folder for ZipMultiFile; no archive is touched yet. name, if
// given, becomes the folder they lie under in the archive. A folder without files also returns 1.
int CZipFile::AddFolder(const wchar_t* folder, const wchar_t* name) {
    if (!folder || !*folder)
        return 0;
    const std::filesystem::path root = ToFsPath(CString(folder));
    std::error_code code;
    if (!std::filesystem::is_directory(root, code))
        return 0;
    std::string prefix = CString(name ? name : L"").ToUtf8().GetString();
    // The slash is added again when names are joined, so "data//" and "data" give the same
    // entries.
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (!prefix.empty() && !IsSafeName(prefix))
        return 0;
    std::vector<std::pair<CString, std::string>> found;
    std::filesystem::recursive_directory_iterator it(root, code), end;
    for (; !code && it != end; it.increment(code)) {
        // is_regular_file follows links, so linked files need the second test to be left out.
        // Linked folders are not entered, as the iterator does not follow them by default.
        if (!it->is_regular_file(code) || it->is_symlink(code))
            continue;
        std::string relative = std::filesystem::relative(it->path(), root, code).generic_string();
        if (code || relative.empty() || !IsSafeName(relative))
            return 0;
        // With the prefix "data", the file a/b.txt below the root becomes "data/a/b.txt".
        found.emplace_back(CString::FromUtf8(it->path().c_str()),
                           prefix.empty() ? relative : prefix + "/" + relative);
    }
    if (code)
        return 0;
    // The list is extended only after the whole walk succeeded, so a failed call leaves m_files as
    // it was.
    for (auto& file : found)
        m_files.push_back(std::move(file));
    return 1;
}

// Writes the files gathered in m_files into a new archive, each encrypted when a password is
// given. The list is not cleared, so a second call packs the same files again.
int CZipFile::ZipMultiFile(const wchar_t* archive, const wchar_t* password) {
    if (!archive || !*archive)
        return 0;
    CString archivePath(archive);
    std::error_code code;
    std::filesystem::remove(ToFsPath(archivePath), code);
    int error = 0;
    Archive zip(zip_open(ToFsPath(archivePath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        return 0;
    CStringA secret = CString(password ? password : L"").ToUtf8();
    for (const auto& [file, entryName] : m_files) {
        zip_source_t* data = zip_source_file(zip.get(), ToFsPath(file).c_str(), 0, -1);
        if (!data)
            return 0;
        // Two files with the same entry name, perhaps from two AddFolder calls, end as one entry:
        // the later one replaces the earlier.
        zip_int64_t index =
            zip_file_add(zip.get(), entryName.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            return 0;
        }
        if (!secret.IsEmpty() && zip_file_set_encryption(zip.get(), static_cast<zip_uint64_t>(index),
                                                         ZIP_EM_AES_256, secret.GetString()) != 0)
            return 0;
    }
    zip_t* raw = zip.release();
    // The collected files are read here, so one that has vanished since AddFolder can fail the
    // close; the partial result is then removed.
    if (zip_close(raw) != 0) {
        zip_discard(raw);
        std::filesystem::remove(ToFsPath(archivePath), code);
        return 0;
    }
    return 1;
}
