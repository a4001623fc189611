// Helpers shared by the benchmarks: reading corpus pages and timing.
#pragma once

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace bench {

// The bytes of a page file, unpacked when it is gzip (zlib reads plain files as they are);
// empty when it cannot be read.
inline std::string ReadPage(const std::filesystem::path& path) {
    std::string bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    gzclose(file);
    return bytes;
}

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace bench
