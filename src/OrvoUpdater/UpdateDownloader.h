// The download of the update's files over HTTPS with verified certificates (libcurl, one easy
// handle per attempt) on the calling thread, which is the dialog's worker. A file is taken only
// when its size agrees with the update list's and, where the list gives one (a fifth field),
// its SHA-256 digest is the list's. Its events go to one
// callback on that thread: kUpdateFinished (value 1 all downloaded, 0 failed or stopped),
// kUpdateFileDone (row) and kUpdateFileProgress (row, percentage).
// Thread safety: Stop may be called from any thread; everything else runs on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CUpdaterApp;

constexpr int kUpdateFinished = 0x597;
constexpr int kUpdateFileDone = 0x598;
constexpr int kUpdateFileProgress = 0x599;

class CUpdateDownloader {
public:
    // The trust file of the update server comes from ORVO_UPDATE_CAFILE when it is set.
    explicit CUpdateDownloader(CUpdaterApp& app);

    // An address made ready for the download: "https://" put in front of one without a scheme,
    // a "/" after a bare host. False for an empty address and for any scheme but https.
    static bool NormalizeUpdateURL(const std::string& address, std::string& normalized);
    // Bytes of a size text: a leading number, times 1024 with "kb" and 1048576 with "mb" after
    // the first character; 0 without a number.
    static uint32_t ParseSizeText(const std::string& sizeText);
    // True when the size text gives no size (it does not start with a digit) or the bytes agree
    // with it: exactly for a count of bytes, to the text's last digit for "kb" and "mb" ("1.5mb"
    // takes from 1.45 up to, not including, 1.6 MiB).
    static bool SizeMatches(const std::string& sizeText, uint64_t bytes);
    // True for 64 hexadecimal digits, either case.
    static bool IsSha256Text(const std::string& text);

    // One attempt at one file, written as "<localPath>.part" and renamed when complete. False on
    // a refused address, an answer other than 2xx, a transfer cut short, a size other than the
    // size text's, a digest other than sha256 (when not empty), a file error or a stop; the
    // reason is logged and kept as LastFailure.
    bool DownloadFile(int row, const std::string& address, const std::filesystem::path& localPath,
                      const std::string& sizeText, const std::string& sha256 = std::string());
    // Every row in order, three attempts each, each downloaded file recorded. True when all are.
    bool DownloadUpdateFiles(const std::vector<std::string>& rows);

    void SetEventCallback(std::function<void(int kind, int row, int value)> callback) {
        m_callback = std::move(callback);
    }
    void Stop() { m_stop.store(true); }
    bool Stopped() const { return m_stop.load(); }
    // Why the last failed attempt failed ("<file>: <reason>"); read after the download ended.
    const std::string& LastFailure() const { return m_lastFailure; }

    // Tests only: the low-speed window in seconds (default 30).
    void SetLowSpeedTime(long seconds) { m_lowSpeedTime = seconds; }

private:
    void Post(int kind, int row, int value);

    CUpdaterApp& m_app;
    std::string m_caFile;
    std::atomic<bool> m_stop{false};
    long m_lowSpeedTime = 30;
    std::function<void(int, int, int)> m_callback;
    std::string m_lastFailure;
};
