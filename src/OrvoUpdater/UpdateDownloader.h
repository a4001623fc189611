// The download of the update's files over HTTPS with verified certificates (libcurl, one easy
// handle per attempt) on the calling thread, which is the dialog's worker. Its events go to one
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

    // One attempt at one file, written as "<localPath>.part" and renamed when complete. False on
    // a refused address, an answer other than 2xx, a transfer cut short, a file error or a stop.
    bool DownloadFile(int row, const std::string& address, const std::filesystem::path& localPath,
                      const std::string& sizeText);
    // Every row in order, three attempts each, each downloaded file recorded. True when all are.
    bool DownloadUpdateFiles(const std::vector<std::string>& rows);

    void SetEventCallback(std::function<void(int kind, int row, int value)> callback) {
        m_callback = std::move(callback);
    }
    void Stop() { m_stop.store(true); }
    bool Stopped() const { return m_stop.load(); }

    // Tests only: the low-speed window in seconds (default 30).
    void SetLowSpeedTime(long seconds) { m_lowSpeedTime = seconds; }

private:
    void Post(int kind, int row, int value);

    CUpdaterApp& m_app;
    std::string m_caFile;
    std::atomic<bool> m_stop{false};
    long m_lowSpeedTime = 30;
    std::function<void(int, int, int)> m_callback;
};
