// The zip reader on any archive, unpacked into a scratch folder with a small bound. Nothing may
// land outside that folder.
//
// An input that starts with 'P' is the archive itself. Any other input describes an archive that
// the target writes with libzip, so that the reader gets past the headers into the stored and
// deflated data:
//   byte 0   options: 1 the reader gives the password, 2 the entries are encrypted (AES-256),
//            4 the reader's password is wrong, 8 plain names (letters only, one level)
//   byte 1   the unpack bound in units of 256 bytes
//   byte 2   how many bytes are damaged afterwards (0-3), then 3 bytes each: offset (low, high)
//            into the written archive and the bits flipped there
//   then entries to the end: a kind byte (1 deflated, 2 a folder, the high bits the deflate
//   level), the name's length and bytes, the content's length (low, high), its bytes and a
//   repeat count (the content is written that many times plus one).
// An archive of plain names with at least one file, not damaged, with the right password and
// within the bound unpacks whole: every file with its content.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoPlatform/core/Path.h"

#include "FuzzSupport.h"

namespace {

std::filesystem::path Scratch() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("orvo_fuzz_unzip_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Reads the input from the front; past its end every read gives 0 and an empty text.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0u; }
    std::string Bytes(size_t count) {
        count = std::min(count, m_size - std::min(m_at, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_at), count);
        m_at += count;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Damage {
    size_t offset;
    unsigned char bits;
};

struct Built {
    bool ok = false;
    bool plain = false;
    bool encrypted = false;
    std::vector<Damage> damage;
    std::map<std::string, std::string> files;  // name -> content of the files written
    uint64_t total = 0;
};

constexpr const char* kPassword = "fuzz secret";

// Writes the archive the input describes.
Built BuildArchive(const std::filesystem::path& archive, const uint8_t* data, size_t size, unsigned& options,
                   uint64_t& limit) {
    Built built;
    Reader in(data, size);
    options = in.Byte();
    limit = static_cast<uint64_t>(in.Byte()) * 256;
    const unsigned damaged = in.Byte() % 4;
    for (unsigned i = 0; i < damaged; ++i) {
        size_t offset = in.Byte();
        offset |= static_cast<size_t>(in.Byte()) << 8;
        built.damage.push_back(Damage{offset, static_cast<unsigned char>(in.Byte() | 1)});
    }
    built.plain = (options & 8) != 0;
    built.encrypted = (options & 2) != 0;

    std::error_code code;
    std::filesystem::remove(archive, code);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return built;
    std::vector<std::string> contents;  // zip_source_buffer reads them at zip_close
    contents.reserve(16);
    while (!in.AtEnd() && contents.size() < 16) {
        const unsigned kind = in.Byte();
        std::string name = in.Bytes(in.Byte());
        size_t length = in.Byte();
        length |= static_cast<size_t>(in.Byte()) << 8;
        const std::string piece = in.Bytes(length);
        const unsigned repeat = in.Byte();
        if (built.plain) {
            for (char& c : name)
                c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
            if (name.empty() || (kind & 2))
                continue;
        }
        if (kind & 2) {
            zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        std::string content;
        for (unsigned r = 0; r <= repeat; ++r)
            content += piece;
        contents.push_back(std::move(content));
        const std::string& bytes = contents.back();
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!source)
            continue;
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, entry, (kind & 1) ? ZIP_CM_DEFLATE : ZIP_CM_STORE, (kind >> 4) % 10);
        if (built.encrypted && zip_file_set_encryption(zip, entry, ZIP_EM_AES_256, kPassword) != 0)
            built.encrypted = false;  // without encryption support: the entries stay plain
        built.files[name] = bytes;
        built.total += bytes.size();
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return built;
    }
    if (!built.damage.empty()) {
        std::string bytes;
        {
            std::ifstream file(archive, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        if (!bytes.empty()) {
            for (const Damage& damage : built.damage)
                bytes[damage.offset % bytes.size()] ^= static_cast<char>(damage.bits);
            std::ofstream file(archive, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    built.ok = true;
    return built;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// Debian's libzip (1.7) loses its entry sources when an entry of a damaged archive fails to open.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libzip.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    std::filesystem::path root = Scratch();
    std::filesystem::path archive = root / "input.zip";
    std::filesystem::path folder = root / "out";
    std::error_code code;
    std::filesystem::remove_all(folder, code);

    if (size > 0 && data[0] == 'P') {
        {
            std::ofstream out(archive, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        CZipFile::UnZipFile(FromFsPath(archive).GetString(), FromFsPath(folder).GetString(), L"", 16u << 20);
    } else {
        unsigned options = 0;
        uint64_t limit = 0;
        const Built built = BuildArchive(archive, data, size, options, limit);
        if (built.ok) {
            const wchar_t* password = (options & 4) ? L"wrong" : (options & 1) ? L"fuzz secret" : L"";
            const int done = CZipFile::UnZipFile(FromFsPath(archive).GetString(),
                                                 FromFsPath(folder).GetString(), password, limit);
            const bool passwordFits = !built.encrypted || (options & 5) == 1;
            // (libzip writes no file for an archive without entries.)
            if (built.plain && !built.files.empty() && built.damage.empty() && passwordFits &&
                built.total <= limit) {
                Check(done == 1);
                for (const auto& [name, content] : built.files)
                    Check(ReadAll(folder / name) == content);
            }
            if (done != 1)  // a failed unpack leaves no file behind
                for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, code))
                    Check(!entry.is_regular_file());
        }
    }
    // Only the archive and the output folder may exist in the scratch folder.
    for (const auto& entry : std::filesystem::directory_iterator(root, code))
        Check(entry.path() == archive || entry.path() == folder);
    std::filesystem::remove_all(folder, code);
    return 0;
}
