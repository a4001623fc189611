/*
 * Formats each event as one line and appends it, opening the file anew every time. Write builds
 * the line first, then holds m_lock over both the size check and the append, so threads sharing
 * the object cannot rotate at the same time or mix their lines.
 */
#include "OrvoUpdater/UpdaterLog.h"

#include <ctime>
#include <fstream>
#include <iterator>

CUpdaterLog::CUpdaterLog(const std::filesystem::path& file, uintmax_t limit) : m_file(file), m_limit(limit) {}

void CUpdaterLog::RotateIfFull(size_t adding) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(m_file, ec);
    // A missing file sets ec, so the first line skips the rotation.
    if (ec || size + adding <= m_limit)
        return;
    std::string bytes;
    {
        std::ifstream in(m_file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The split falls after the line that holds the middle byte.
    size_t cut = bytes.find('\n', bytes.size() / 2);
    // With 100 bytes the search starts at byte 50; a line end at 57 gives cut 58, so bytes 0 to 57
    // move out. Without a line end everything moves.
    cut = cut == std::string::npos ? bytes.size() : cut + 1;
    std::filesystem::path older = m_file;
    older += ".1";
    std::filesystem::path beside = m_file;
    beside += ".tmp";
    std::ofstream(older, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(cut));
    std::ofstream(beside, std::ios::binary | std::ios::trunc)
        .write(bytes.data() + cut, static_cast<std::streamsize>(bytes.size() - cut));
    // The streams above are temporaries, closed at the end of their statements and so before this
    // rename.
    std::filesystem::rename(beside, m_file, ec);
}

void CUpdaterLog::Write(const char* level, const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + "\t" + level + "\t";
    for (char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\r\n";
    std::lock_guard<std::mutex> guard(m_lock);
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    RotateIfFull(line.size());
    std::ofstream(m_file, std::ios::binary | std::ios::app) << line;
}
