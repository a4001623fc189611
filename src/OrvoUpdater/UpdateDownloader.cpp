/*
 * Takes the rows of an update list one after another, downloads each file over HTTPS into a .part
 * file and renames it once its size, and its digest if given, agree. DownloadUpdateFiles checks a
 * row and calls DownloadFile up to three times; that hands libcurl a Transfer, through which
 * WriteBody fills the file, the digest and the progress while curl_easy_perform runs. Stop only
 * sets an atomic flag, which the row loop, the attempt loop and both libcurl callbacks look at.
 * Every way out of DownloadUpdateFiles posts kUpdateFinished.
 */
#include "OrvoUpdater/UpdateDownloader.h"

#include <curl/curl.h>
#include <nettle/sha2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterListFile.h"
#include "OrvoUpdater/UpdaterPaths.h"

namespace fs = std::filesystem;
using namespace UpdaterPaths;

namespace {

// A body larger than this is refused.
constexpr curl_off_t kMaxFileSize = curl_off_t(1) << 30;

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// What one transfer shares with libcurl's callbacks.
struct Transfer {
    CUpdateDownloader* downloader;
    const std::atomic<bool>* stop;
    std::function<void(int, int, int)>* post;
    FILE* file = nullptr;
    int row = 0;
    // Serves the percentage alone; 0 means unknown and keeps the percentage at 0.
    uint32_t expected = 0;
    curl_off_t received = 0;
    int lastPercent = 0;
    // The two flags tell DownloadFile why WriteBody broke off, since libcurl reports the same
    // write error for both.
    bool fileError = false;
    bool tooLarge = false;
    sha256_ctx digest{};
};

std::string HexText(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// libcurl hands over the body in pieces; a return other than the full count makes it abandon the
// transfer. The limit, the file, the digest and the count come in this order, so the digest and
// received cover only bytes that were written.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (transfer->stop->load())
        return 0;
    // Counted here as well, because a server may send no length, and then
    // CURLOPT_MAXFILESIZE_LARGE has nothing to judge beforehand.
    if (transfer->received + static_cast<curl_off_t>(bytes) > kMaxFileSize) {
        transfer->tooLarge = true;
        return 0;
    }
    if (fwrite(data, 1, bytes, transfer->file) != bytes) {
        transfer->fileError = true;
        return 0;
    }
    sha256_update(&transfer->digest, bytes, reinterpret_cast<const uint8_t*>(data));
    transfer->received += static_cast<curl_off_t>(bytes);
    // ParseSizeText drops a fraction, so "1.5mb" expects 1048576 bytes; the full 1572864 would
    // give 150, which is reported as 100.
    int percent = transfer->expected
                      ? static_cast<int>(static_cast<double>(transfer->received) / transfer->expected * 100.0)
                      : 0;
    if (percent > 100) {
        (*transfer->post)(kUpdateFileProgress, transfer->row, 100);
    } else if (percent != transfer->lastPercent) {
        transfer->lastPercent = percent;
        (*transfer->post)(kUpdateFileProgress, transfer->row, percent);
    }
    return bytes;
}

// libcurl calls this also while no data comes in, so a stop takes effect on a stalled connection,
// where WriteBody is not called.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

// True when the digest of the bytes is expected (hexadecimal, either case); else why not.
bool DigestMatches(sha256_ctx& digest, const std::string& expected, std::string& why) {
    uint8_t bytes[SHA256_DIGEST_SIZE];
    sha256_digest(&digest, SHA256_DIGEST_SIZE, bytes);
    std::string actual = HexText(bytes, sizeof bytes);
    if (actual == Lower(expected))
        return true;
    why = "the file's SHA-256 is " + actual + ", the update list gives " + Lower(expected);
    return false;
}

void SetLowestPriority() {
    // On Linux the nice value belongs to a thread: given a thread id, this slows the calling
    // thread only, and 19 is the lowest priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace

CUpdateDownloader::CUpdateDownloader(CUpdaterApp& app) : m_app(app) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (const char* file = std::getenv("ORVO_UPDATE_CAFILE"))
        m_caFile = file;
    m_callback = [](int, int, int) {};
}

void CUpdateDownloader::Post(int kind, int row, int value) {
    if (m_callback)
        m_callback(kind, row, value);
}

bool CUpdateDownloader::NormalizeUpdateURL(const std::string& address, std::string& normalized) {
    normalized.clear();
    if (address.empty())
        return false;
    std::string url = address;
    std::string lower = Lower(url);
    if (lower.rfind("https://", 0) != 0) {
        // A "://" within the first seven places marks another scheme, as with http at place 4, and
        // is refused; one further on is taken as part of a path or query, and the text gets https
        // in front.
        size_t scheme = lower.find("://");
        if (scheme != std::string::npos && scheme <= 6)
            return false;
        url = "https://" + url;
    }
    // The scheme itself brings two slashes, so fewer than three means that no path follows the
    // host yet.
    size_t slashes = 0;
    for (char c : url)
        slashes += c == '/';
    if (slashes < 3)
        url += "/";
    // A host is needed after the scheme.
    size_t host = std::strlen("https://");
    if (url.size() <= host || url[host] == '/' || url[host] == '?' || url[host] == '#')
        return false;
    for (char c : url) {
        // Blanks, control characters and DEL are refused; the cast keeps bytes above 0x7F,
        // negative in a signed char, from being caught too.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    normalized = url;
    return true;
}

// DownloadFile uses this for the progress only; SizeMatches does the check. Digits are read up to
// the first other character, so "300kb" gives 300 * 1024 = 307200 and "1.5mb" gives 1 * 1048576.
uint32_t CUpdateDownloader::ParseSizeText(const std::string& sizeText) {
    std::string lower = Lower(sizeText);
    uint64_t number = 0;
    for (char c : lower) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > 0xFFFFFFFFull)
            number = 0xFFFFFFFFull;
    }
    uint64_t factor = 1;
    size_t kb = lower.find("kb");
    size_t mb = lower.find("mb");
    if (kb != std::string::npos && kb > 0)
        factor = 1024;
    else if (mb != std::string::npos && mb > 0)
        factor = 1048576;
    return static_cast<uint32_t>(number * factor);
}

bool CUpdateDownloader::SizeMatches(const std::string& sizeText, uint64_t bytes) {
    std::string lower = Lower(sizeText);
    if (lower.empty() || lower[0] < '0' || lower[0] > '9')
        return true;
    uint64_t whole = 0;
    size_t at = 0;
    for (; at < lower.size() && lower[at] >= '0' && lower[at] <= '9'; ++at) {
        whole = whole * 10 + static_cast<uint64_t>(lower[at] - '0');
        // The bound keeps whole from overflowing and, with at most six decimals and a unit of at
        // most 1048576, keeps the products below well within 128 bits.
        if (whole > (uint64_t(1) << 40))
            return false;
    }
    uint64_t fraction = 0, scale = 1;
    if (at < lower.size() && lower[at] == '.') {
        // Reads at most six decimals and leaves the rest; scale is ten to the power of their
        // number, so ".25" gives fraction 25 and scale 100.
        for (++at; at < lower.size() && lower[at] >= '0' && lower[at] <= '9' && scale < 1000000; ++at) {
            fraction = fraction * 10 + static_cast<uint64_t>(lower[at] - '0');
            scale *= 10;
        }
    }
    size_t kb = lower.find("kb"), mb = lower.find("mb");
    uint64_t unit = kb != std::string::npos && kb > 0   ? 1024
                    : mb != std::string::npos && mb > 0 ? 1048576
                                                        : 1;
    if (unit == 1)
        return bytes == whole;
    // With n the text's number in units of its last digit (unit / scale bytes), the file agrees
    // when n - 1/2 <= bytes * scale / unit < n + 1: the size rounded or cut to that digit. Doubled
    // to stay in whole numbers.
    using Wide = unsigned __int128;
    // For "1.5mb" n is 1 * 10 + 5 = 15 and unit 1048576: bytes * 20 must be at least 29 * 1048576
    // and below 32 * 1048576, which takes 1520436 to 1677721 bytes.
    const Wide n = static_cast<Wide>(whole) * scale + fraction;
    const Wide twice = static_cast<Wide>(bytes) * scale * 2;
    return twice + unit >= 2 * n * unit && twice < (2 * n + 2) * unit;
}

bool CUpdateDownloader::IsSha256Text(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Works in a fixed order: address, folder, transfer, flush, checks, rename. localPath is therefore
// replaced only by a file that passed the checks, and a failed transfer removes its part file, so
// the next attempt begins from nothing.
bool CUpdateDownloader::DownloadFile(int row, const std::string& address, const fs::path& localPath,
                                     const std::string& sizeText, const std::string& sha256) {
    uint32_t expected = ParseSizeText(sizeText);
    std::string url;
    if (!NormalizeUpdateURL(address, url)) {
        m_lastFailure = address + ": only https addresses are taken";
        m_app.Log().Error("Download of " + address + " refused: only https addresses are taken");
        return false;
    }
    fs::path part = localPath;
    part += ".part";
    // Checked before the folders are made (a link must not lead their making out) and after.
    std::error_code ec;
    bool inside = RealPathInside(m_app.AppFolder(), localPath.parent_path());
    if (inside)
        fs::create_directories(localPath.parent_path(), ec);
    if (!inside || !RealPathInside(m_app.AppFolder(), localPath.parent_path())) {
        m_lastFailure = localPath.filename().string() + ": its folder leads out of the application folder";
        m_app.Log().Error("Download of " + address + " refused: " + localPath.string() +
                          " leads out of the application folder");
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    Transfer transfer{this, &m_stop, &m_callback};
    transfer.row = row;
    transfer.expected = expected;
    sha256_init(&transfer.digest);
    transfer.file = std::fopen(part.c_str(), "wbe");
    bool ok = false;
    std::string failure;
    if (!transfer.file) {
        failure = "cannot create " + part.string();
    } else {
        // libcurl does not copy the list, so it has to live until curl_easy_perform has returned.
        curl_slist* headers = nullptr;
        headers =
            curl_slist_append(headers, "User-Agent: Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)");
        headers = curl_slist_append(headers, "Accept-Language: zh-cn");
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        // Redirects are held to https as well; without this a server's answer could lead the
        // download to another protocol.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caFile.empty()) {
            // The file replaces libcurl's default bundle; the system store stays through its
            // folder of hashed certificates.
            char* systemFolder = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &systemFolder) == CURLE_OK && systemFolder)
                curl_easy_setopt(curl, CURLOPT_CAPATH, systemFolder);
            curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Less than 1 byte a second over m_lowSpeedTime seconds ends the transfer; its total time
        // has no limit, so a large file on a slow line can still finish.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_lowSpeedTime);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxFileSize);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        // The data has to reach the disk before the rename below, otherwise a power cut could
        // leave the final name on an incomplete file.
        bool flushed = std::fflush(transfer.file) == 0 && fsync(fileno(transfer.file)) == 0;
        flushed = std::fclose(transfer.file) == 0 && flushed;
        // The causes are asked in this order because a stop, the size limit and a failed write
        // each make libcurl report an error of its own, which would hide the real reason.
        if (m_stop.load())
            failure = "stopped";
        else if (transfer.tooLarge)
            failure = "the file is larger than 1 GiB";
        else if (transfer.fileError || !flushed)
            failure = "cannot write " + part.string();
        else if (code != CURLE_OK)
            failure =
                std::string(curl_easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
        else if (status < 200 || status > 299)
            failure = "the server answered " + std::to_string(status);
        else if (!SizeMatches(sizeText, static_cast<uint64_t>(transfer.received)))
            failure = "the file has " + std::to_string(transfer.received) + " bytes, the update list gives " +
                      sizeText;
        else if (!sha256.empty() && !DigestMatches(transfer.digest, sha256, failure))
            ok = false;  // failure says why
        else if (std::rename(part.c_str(), localPath.c_str()) != 0)
            failure = "cannot rename " + part.string();
        else
            ok = true;
    }
    curl_easy_cleanup(curl);
    if (!ok) {
        fs::remove(part, ec);
        m_lastFailure = localPath.filename().string() + ": " + failure;
        m_app.Log().Error("Download of " + url + " failed: " + failure);
    }
    // Posted for a failed transfer too, so the row's progress ends at 100 either way.
    Post(kUpdateFileProgress, row, 100);
    return ok;
}

// A row that is malformed or that CheckEntry refuses is passed over and the rest go on; a bad
// digest text, a third failed attempt or a stop ends the run.
bool CUpdateDownloader::DownloadUpdateFiles(const std::vector<std::string>& rows) {
    SetLowestPriority();
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = static_cast<int>(i);
        if (m_stop.load()) {
            Post(kUpdateFinished, 0, 0);
            return false;
        }
        // Fields by use: 0 address, 1 size text, 3 destination, 4 SHA-256; field 2 is only handed
        // on to RecordDownloadedFile.
        std::vector<std::string> fields = SplitListLine(rows[i]);
        std::string name = fields.size() >= 4 ? FileNameOfAddress(fields[0]) : std::string();
        std::string dest, why;
        if (fields.size() < 4 || fields[0].empty() || name.empty()) {
            m_app.Log().Error("Update entry skipped: '" + rows[i] + "' is malformed");
            continue;
        }
        if (!CheckEntry(name, fields[3], dest, why)) {
            m_app.Log().Error("Update entry skipped: " + why);
            continue;
        }
        // The digest, when the list gives one; one that cannot be a digest stops the update.
        const std::string sha256 = fields.size() >= 5 ? fields[4] : std::string();
        if (!sha256.empty() && !IsSha256Text(sha256)) {
            m_lastFailure = name + ": the update list's SHA-256 is not 64 hexadecimal digits";
            m_app.Log().Error("Update stopped: " + m_lastFailure);
            Post(kUpdateFinished, 0, 0);
            return false;
        }
        fs::path local = m_app.DownloadedCopyPath(name, dest);
        bool done = false;
        // The attempts follow each other without a pause, and each sets the row's progress back to
        // 0.
        for (int attempt = 0; attempt < 3 && !done && !m_stop.load(); ++attempt) {
            Post(kUpdateFileProgress, row, 0);
            done = DownloadFile(row, fields[0], local, fields[1], sha256);
        }
        if (!done) {
            Post(kUpdateFinished, 0, 0);
            return false;
        }
        m_app.RecordDownloadedFile(name, fields[2], dest);
        Post(kUpdateFileDone, row, 0);
    }
    Post(kUpdateFinished, 0, 1);
    return true;
}
