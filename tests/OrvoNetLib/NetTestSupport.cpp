// Fixture packers, the recording client, and the proxy-free environment of the test program.
#include "NetTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "OrvoPlatform/core/CodePage.h"

namespace {

// Loopback requests never go through a proxy of the machine.
class ProxyFreeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                                 "all_proxy", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }
};
[[maybe_unused]] ::testing::Environment* const kProxyFree =
    ::testing::AddGlobalTestEnvironment(new ProxyFreeEnvironment);

std::string Deflate(const std::string& bytes, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace

std::string GzipBytes(const std::string& bytes) {
    return Deflate(bytes, 16 + MAX_WBITS);
}
std::string ZlibBytes(const std::string& bytes) {
    return Deflate(bytes, MAX_WBITS);
}
std::string RawDeflateBytes(const std::string& bytes) {
    return Deflate(bytes, -MAX_WBITS);
}

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

std::string Encoded(const CString& text, const char* charset) {
    return WideToCharset(text.view(), charset);
}

RecordingClient::RecordingClient() {
    m_dwConnectTimeOut = 2000;
    SetStallTimeOut(300);
    SetRetryTimes(1);
}

RecordingClient::Outcome RecordingClient::Page(CURLItem& item) {
    Outcome out;
    CString extra;
    out.ok = FetchHtmlFromURL(item, out.text, out.headers, extra, out.error, out.code);
    return out;
}

RecordingClient::Outcome RecordingClient::File(CURLItem& item, CString& path) {
    Outcome out;
    out.bytes = RequestFileFromURL(item, path, out.error, out.code);
    out.ok = out.bytes > 0;
    return out;
}

RecordingClient::Outcome RecordingClient::Upload(CURLItem& item, const CString& path) {
    Outcome out;
    out.ok = RequestUploadFile(item, path, out.text, out.error, out.code);
    return out;
}

RecordingClient::Outcome RecordingClient::Headers(CURLItem& item) {
    Outcome out;
    out.ok = RequestHeaderFromURL(item, out.headers, out.error, out.code);
    return out;
}

int RecordingClient::CountStatus(const CString& prefix) const {
    int count = 0;
    for (const CString& text : statuses)
        count += text.Find(prefix) == 0;
    return count;
}

void RecordingClient::OnHttpClientOperateStatus(CURLItem&, CString text) {
    statuses.push_back(text);
    if (onStatus)
        onStatus(text);
}

void RecordingClient::OnReceiveHttpResponse(CURLItem&, CString headers) {
    responses.push_back(headers);
}

int RecordingClient::OnDownloadFileStart(CURLItem&, CString& path, CString, CString& error) {
    return onDownloadStart ? onDownloadStart(path, error) : 1;
}

void RecordingClient::OnReceiveFileProgress(CURLItem&, int total) {
    fileProgress.push_back(total);
}
