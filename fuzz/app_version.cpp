// The version-stamp reader on any file: the bytes are written to a temporary file, which
// COXAppVersion reads as an ELF file that may hold a ".orvo_version" section.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "OrvoCmnDll/foundation/OXAppVersion.h"
#include "OrvoPlatform/core/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    std::string path = (std::filesystem::temp_directory_path() / "orvo-fuzz-version-XXXXXX").string();
    int fd = mkstemp(path.data());
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    close(fd);

    COXAppVersion version;
    if (version.Create(CString(Utf8ToWide(path)))) {
        version.GetFileDate();
        version.GetFileVersion(3);
    }
    unlink(path.c_str());
    return 0;
}
