// CHttpRequestContext: the state of one attempt of a request: its kind, a copy of the caller's
// item and of the client's settings, the results (response headers, page text, file path and size, error code
// and text), the libcurl easy handle and the events through which the caller and the attempt's worker hand
// over. One context exists per attempt; it is not copyable. The caller, the worker and the request
// registry share it (std::shared_ptr), so it lives as long as any of them can reach it. Only the
// worker writes the results; the caller reads them only after m_bThreadExited is set, and never
// once it has given the attempt up. An attempt its caller runs itself (m_bOnCaller) has no
// worker. The events may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "OrvoNetLib/HttpBodyDecoder.h"
#include "OrvoNetLib/HttpClientSettings.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"

class CHttpClient;
struct HttpTransfer;

class CHttpRequestContext {
public:
    // Request kinds (m_nRequestType).
    enum { kFile = 1, kPage = 2, kUpload = 3, kHeaders = 4 };

    // Kind page, error code 1, everything else empty or 0, events not signalled.
    CHttpRequestContext();
    // ReleaseRequestContext.
    ~CHttpRequestContext();
    CHttpRequestContext(const CHttpRequestContext&) = delete;
    CHttpRequestContext& operator=(const CHttpRequestContext&) = delete;

    // Ends the transfer: the easy handle, its header list and request body, an open download
    // file and the body buffer are released. Harmless when nothing is open.
    void ResetRequestContext();
    // ResetRequestContext; the events live as long as the context. Harmless twice.
    void ReleaseRequestContext();

    int m_nRequestType;
    CURLItem m_urlItem;             // the caller's item; the attempt updates address and redirect flag
    HttpClientSettings m_settings;  // the client's settings when the attempt started
    CString m_strResponseHeaders;   // the final response's header block, lines ended by CR LF
    CString m_strHtml;              // decoded page text (pages and uploads)
    CString m_strResultExtra;       // pages: the charset read in (empty: the ANSI code page)
    CString m_strFilePath;          // file written (downloads) or sent (uploads)
    CString m_strError;
    CHttpClient* m_pHttpClient;
    int m_bSecure;
    std::atomic<int> m_bThreadExited;
    // The attempt runs on its caller's thread (no worker): nobody waits on its events, and the
    // transfer itself signals hRequestAbort once the progress wait passed without progress.
    bool m_bOnCaller;
    Event hRequestActive;  // the attempt made progress (a step, a chunk)
    Event hRequestAbort;   // set by others to abandon the attempt
    Event hRequestDone;    // the attempt's worker ended
    Event hThreadExit;     // the attempt's worker ended (for a thread that waits on it)
    // Counts the signals of hRequestActive and hRequestDone, each made after its Set: the caller
    // of the attempt sleeps on it (HttpWakeWord) and then takes the event that was signalled.
    std::atomic<uint32_t> m_nSignals;
    unsigned int m_nContextID;
    int m_nPhase;                // 0 idle, 1 connecting, 2 requesting, 3 reading the body
    unsigned long m_nBytesRead;  // bytes written to the file (downloads)
    int m_bSucceeded;
    int m_nErrorCode;           // 1 retry, 2 failed, 3 stopped or refused, 5 bad address, 6 no handle,
                                // 7 the proxy could not be reached
    long long m_nLastProgress;  // steady-clock ms of the start or the last hRequestActive signal
    void* m_hSession;           // the libcurl easy handle (CURL*), owned
    std::string m_pData;        // the received body of a page
    // A page read whole and unpacked, and what its headers say about it: the caller of the
    // attempt decodes it into m_strHtml once the worker has ended, so that the text is made and
    // freed on one thread.
    std::string m_pageBytes;
    HttpBodyFormat m_pageFormat;

    // The transfer's own state behind the easy handle; internal to the client.
    std::unique_ptr<HttpTransfer> m_pTransfer;
};
