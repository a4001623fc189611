// Zip archives over libzip.
#include "OrvoCmnDll/foundation/ZipFile.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "OrvoPlatform/core/Path.h"

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// TRUE when the entry name stays inside the folder it is unpacked into.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;  // a drive letter
    size_t start = 0;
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

}  // namespace

int CZipFile::ZipFile(const wchar_t* source, const wchar_t* archive, const wchar_t* password) {
    if (!source || !*source || !archive || !*archive)
        return 0;
    CString sourcePath(source);
    CString archivePath(archive);
    std::error_code code;
    if (!std::filesystem::is_regular_file(ToFsPath(sourcePath), code))
        return 0;
    std::filesystem::remove(ToFsPath(archivePath), code);
    int error = 0;
    Archive zip(zip_open(ToFsPath(archivePath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        return 0;
    zip_source_t* data = zip_source_file(zip.get(), ToFsPath(sourcePath).c_str(), 0, -1);
    if (!data)
        return 0;
    CStringA entryName = PathFileName(sourcePath).ToUtf8();
    zip_int64_t index =
        zip_file_add(zip.get(), entryName.GetString(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(data);
        return 0;
    }
    if (password && *password) {
        CStringA secret = CString(password).ToUtf8();
        if (zip_file_set_encryption(zip.get(), static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                    secret.GetString()) != 0)
            return 0;
    }
    zip_t* raw = zip.release();
    if (zip_close(raw) != 0) {
        zip_discard(raw);
        std::filesystem::remove(ToFsPath(archivePath), code);
        return 0;
    }
    return 1;
}

int CZipFile::UnZipFile(const wchar_t* archive, const wchar_t* folder, const wchar_t* password,
                        std::uint64_t limit) {
    if (!archive || !*archive || !folder || !*folder)
        return 0;
    int error = 0;
    Archive zip(zip_open(ToFsPath(CString(archive)).c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return 0;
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
        names.emplace_back(name);
    }
    std::filesystem::path root = ToFsPath(CString(folder));
    std::error_code code;
    std::filesystem::create_directories(root, code);
    std::vector<std::filesystem::path> written;
    auto undo = [&] {
        for (const auto& path : written)
            std::filesystem::remove(path, code);
        return 0;
    };
    std::uint64_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        std::filesystem::path target = root / std::filesystem::path(name).relative_path();
        if (name.back() == '/' || name.back() == '\\') {
            std::filesystem::create_directories(target, code);
            continue;
        }
        std::filesystem::create_directories(target.parent_path(), code);
        Entry entry(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry)
            return undo();
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            return undo();
        written.push_back(target);
        for (;;) {
            zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0)
                return undo();
            if (got == 0)
                break;
            total += static_cast<std::uint64_t>(got);
            if (total > limit)
                return undo();
            out.write(buffer.data(), got);
            if (!out)
                return undo();
        }
    }
    return 1;
}
