// The updater's own log "update/renew.log": one line per event with the local time and a level,
// appended; past 1 MB the older half moves to "renew.log.1". Start-up and the pending road show
// no window, so this is where their failures are told. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

class CUpdaterLog {
public:
    explicit CUpdaterLog(const std::filesystem::path& file, uintmax_t limit = 1024 * 1024);

    void Info(const std::string& text) { Write("INFO", text); }
    void Error(const std::string& text) { Write("ERROR", text); }
    // Appends "YYYY-mm-dd HH:MM:SS<TAB>level<TAB>text" with CR LF; line breaks in the text
    // become blanks. A log that cannot be written is silently skipped.
    void Write(const char* level, const std::string& text);

    const std::filesystem::path& File() const { return m_file; }

private:
    void RotateIfFull(size_t adding);

    std::filesystem::path m_file;
    uintmax_t m_limit;
    std::mutex m_lock;
};
