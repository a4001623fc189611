// The state of one libcurl transfer behind a request context: the request's header list and
// body, the response header block being read, the body reader's counters and the outcome that
// the callbacks decided. Internal to the HTTP client; used by the thread that runs the attempt.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "OrvoNetLib/HttpBodyDecoder.h"

struct HttpTransfer {
    // What the callbacks decided when they stopped the transfer.
    enum class Stop { None, Failed, Done };

    HttpTransfer() = default;
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void CloseFile();
    void CloseUpload();
    // Fills buffer with up to room bytes of the body from the read position on and moves it;
    // 0 at the end. failed is set when the upload file gives fewer bytes than announced.
    size_t ReadBody(char* buffer, size_t room, bool& failed);
    // Moves the read position to offset (0 sends the body again from its start): false when
    // offset lies outside the body or the upload file cannot be positioned.
    bool SeekBody(long long offset);

    // Request.
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string origin;  // "scheme://server[:port]"
    std::string url;
    std::string referer;
    // Body: head, middle (post bytes), the upload file, tail, sent in that order. The read
    // position is a part and an offset in it (the file's offset is its own position).
    std::string bodyHead, bodyMiddle, bodyTail;
    std::FILE* uploadFile = nullptr;
    long long uploadFileLength = 0;
    long long uploadFileLeft = 0;
    int bodyPart = 0;
    size_t bodyOffset = 0;
    long long bodyLength = 0;
    bool post = false;

    // Response.
    std::string headerBlock;  // the latest response's header lines as received
    bool headersIn = false;   // the final response's headers were handed on
    bool reading = false;     // its body is being read
    HttpBodyFormat format;
    long long received = 0;
    int passes = 0;
    int dots = 0;
    std::FILE* file = nullptr;  // the download target while it is written
    bool limitReached = false;

    // Progress.
    bool connected = false;  // the connection step was signalled
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastDown = 0, lastUp = 0;

    Stop stop = Stop::None;
};
