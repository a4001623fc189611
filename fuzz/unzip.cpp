// The zip reader on any archive: the input is written as an archive file and unpacked into a
// scratch folder with a small bound. Nothing may land outside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::path root = Scratch();
    std::filesystem::path archive = root / "input.zip";
    std::filesystem::path folder = root / "out";
    std::error_code code;
    std::filesystem::remove_all(folder, code);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CZipFile::UnZipFile(FromFsPath(archive).GetString(), FromFsPath(folder).GetString(), L"", 16u << 20);
    // Only the archive and the output folder may exist in the scratch folder.
    for (const auto& entry : std::filesystem::directory_iterator(root, code))
        Check(entry.path() == archive || entry.path() == folder);
    std::filesystem::remove_all(folder, code);
    return 0;
}
