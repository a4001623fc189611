// Shared pieces of the network tests: packers for fixture bodies, and a client that records its
// notifications, runs with short transfer limits and exposes the error code of a request.
#pragma once

#include <functional>
#include <string>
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

    // Connect limit 2 s, no-progress limit 300 ms, one attempt unless the test says otherwise.
    RecordingClient();

    Outcome Page(CURLItem& item);
    Outcome File(CURLItem& item, CString& path);
    Outcome Upload(CURLItem& item, const CString& path);
    Outcome Headers(CURLItem& item);

    void SetStallTimeOut(DWORD ms) {
        m_dwRequestStallTimeOut = m_dwPageStallTimeOut = m_dwFileStallTimeOut = ms;
    }
    // The progress texts that start with prefix.
    int CountStatus(const CString& prefix) const;

    void OnHttpClientOperateStatus(CURLItem& item, CString text) override;
    void OnReceiveHttpResponse(CURLItem& item, CString headers) override;
    int OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error) override;
    void OnReceiveFileProgress(CURLItem& item, int total) override;

    std::vector<CString> statuses;
    std::vector<CString> responses;
    std::vector<int> fileProgress;
    // When set, answers OnDownloadFileStart.
    std::function<int(CString& path, CString& error)> onDownloadStart;
    // When set, runs after every progress text.
    std::function<void(const CString& text)> onStatus;
};
