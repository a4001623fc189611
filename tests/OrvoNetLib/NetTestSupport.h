// Shared pieces of the network tests: packers for fixture bodies, and a client that records its
// notifications (with the thread and its nice value), runs with short transfer limits and
// exposes the error code of a request.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoNetLib/HttpClient.h"

// Fixture bodies: gzip, zlib stream and raw deflate forms of bytes.
std::string GzipBytes(const std::string& bytes);
std::string ZlibBytes(const std::string& bytes);
std::string RawDeflateBytes(const std::string& bytes);
// UTF-8 text as wide text, and wide text as bytes in a charset (ICU name).
CString Wide(const std::string& utf8);
std::string Encoded(const CString& text, const char* charset);

class RecordingClient : public CHttpClient {
public:
    // The result of one request through a retry loop.
    struct Outcome {
        int ok = 0;
        unsigned long bytes = 0;
        CString text;  // page or response text
        CString headers;
        CString error;
        int code = 0;
    };

    // One notification as it ran.
    struct Note {
        std::string what;  // the notification's name without "On", e.g. "DownloadHtmlComplete"
        CString text;      // its text argument(s), "|"-joined
        std::thread::id thread;
        int nice = 0;  // the nice value of its thread
    };

    // Connect limit 2 s, one attempt unless the test says otherwise. The no-progress limits
    // stay generous (60 s): a TLS handshake under the sanitizers on a busy machine can take
    // longer than a stall test's limit, which such a test sets itself.
    RecordingClient();
    // Shuts the client down before the recorded members go.
    ~RecordingClient() override;

    Outcome Page(CURLItem& item);
    Outcome File(CURLItem& item, CString& path);
    Outcome Upload(CURLItem& item, const CString& path);
    Outcome Headers(CURLItem& item);

    // The three no-progress limits of a transfer.
    void SetStallTimeOut(DWORD ms);
    // The progress texts that start with prefix.
    int CountStatus(const CString& prefix) const;

    // The notes so far, and the same as "what" or "what:text" lines.
    std::vector<Note> Notes() const;
    std::vector<std::string> NoteLines() const;
    void ClearNotes();
    // Waits up to ms until a note named what has been taken count times.
    bool WaitForNote(const std::string& what, int count = 1, int ms = 60000) const;

    void OnHttpClientIdle() override;
    void OnHttpClientCountChange() override;
    void DoUndefineOperater(CURLItem item) override;
    int GetHttpProxyItem(CURLItem& item) override;
    void OnHttpClientOperateStatus(CURLItem& item, CString text) override;
    void OnReceiveHttpResponse(CURLItem& item, CString headers) override;
    void OnStartDownloadFile(CURLItem& item) override;
    void OnDownloadFileFail(CURLItem& item, CString error) override;
    int OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error) override;
    void OnDownloadFileComplete(CURLItem& item, CString path, unsigned long bytes) override;
    void OnReceiveFileProgress(CURLItem& item, int total) override;
    void OnUploadFileFail(CURLItem& item, CString error) override;
    void OnUploadFileComplete(CURLItem& item, CString path, unsigned long value) override;
    void OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) override;
    void OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) override;

    std::vector<CString> statuses;
    std::vector<CString> responses;
    std::vector<int> fileProgress;
    // When set, answers OnDownloadFileStart.
    std::function<int(CString& path, CString& error)> onDownloadStart;
    // When set, runs after every progress text.
    std::function<void(const CString& text)> onStatus;

private:
    void Take(const std::string& what, const CString& text);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_noted;
    std::vector<Note> m_notes;  // guarded by m_lock
};

// The nice value of the calling thread.
int ThreadNice();
