// Fixture packers, the recording client, and the proxy-free environment of the test program.
#include "NetTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "OrvoPlatform/core/CodePage.h"

namespace {

// Loopback requests never go through a proxy of the machine.
class ProxyFreeEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test of the program, so clients created inside tests never see
    // these variables. Both spellings are cleared because environment names are case-sensitive and
    // removing one would leave the other in force.
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                                 "all_proxy", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS. The variable exists
// only to run that initialiser; GoogleTest takes ownership of the environment, so nothing here may
// delete it.
[[maybe_unused]] ::testing::Environment* const kProxyFree =
    ::testing::AddGlobalTestEnvironment(new ProxyFreeEnvironment);

// windowBits picks the container that zlib writes around the same compressed data, which lets the
// three packers below share this code.
std::string Deflate(const std::string& bytes, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so this comes after deflateInit2. The buffer has
    // room for the whole result, which is why a single deflate call with Z_FINISH is enough and no
    // output loop follows.
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer from its upper bound down to the bytes written; without this the fixture
    // would end in stray zeros.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace

std::string GzipBytes(const std::string& bytes) {
    // Adding 16 asks zlib for a gzip header and trailer: 16 + 15 = 31.
    return Deflate(bytes, 16 + MAX_WBITS);
}
std::string ZlibBytes(const std::string& bytes) {
    return Deflate(bytes, MAX_WBITS);
}
std::string RawDeflateBytes(const std::string& bytes) {
    // A negative value gives bare deflate data, without header or checksum.
    return Deflate(bytes, -MAX_WBITS);
}

CString Wide(const std::string& utf8) {
    return CString(Utf8ToWide(utf8));
}

std::string Encoded(const CString& text, const char* charset) {
    return WideToCharset(text.view(), charset);
}

int ThreadNice() {
    // On Linux the nice value belongs to a thread, and a thread id passed with PRIO_PROCESS reads
    // just that thread.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// SetStallTimeOut reads the settings back and changes only the stall limits, so the connect limit
// and retry count stored just before it stay in force.
RecordingClient::RecordingClient() {
    HttpClientSettings settings = GetSettings();
    settings.connectTimeOut = 2000;
    settings.retryTimes = 1;
    SetSettings(settings);
    SetStallTimeOut(60000);
}

// The shutdown has to happen here and not in the base destructor: by then the overrides would no
// longer be reached, and the lock and lists they write to would be gone.
RecordingClient::~RecordingClient() {
    ShutdownHttpClient();
}

void RecordingClient::SetStallTimeOut(DWORD ms) {
    HttpClientSettings settings = GetSettings();
    settings.requestStallTimeOut = settings.pageStallTimeOut = settings.fileStallTimeOut = ms;
    SetSettings(settings);
}

// Runs on the thread that delivers the notification, so the id and nice value describe that
// thread. The lock is released before waking waiters, so a woken WaitForNote does not block on it
// again.
void RecordingClient::Take(const std::string& what, const CString& text) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notes.push_back(Note{what, text, std::this_thread::get_id(), ThreadNice()});
    }
    m_noted.notify_all();
}

// Hands out a copy made under the lock, so a test can walk it while notifications keep arriving.
std::vector<RecordingClient::Note> RecordingClient::Notes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notes;
}

// A completed download of 5 bytes to /tmp/a reads "DownloadFileComplete:/tmp/a|5"; a note without
// text is just its name. The conversion works on the copy from Notes(), outside the lock.
std::vector<std::string> RecordingClient::NoteLines() const {
    std::vector<std::string> lines;
    for (const Note& note : Notes())
        lines.push_back(note.text.IsEmpty() ? note.what : note.what + ":" + WideToUtf8(note.text.view()));
    return lines;
}

void RecordingClient::ClearNotes() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_notes.clear();
}

// The condition is checked before the first wait, so notes taken earlier count too, but those
// removed by ClearNotes do not. Returns false when the time runs out first.
bool RecordingClient::WaitForNote(const std::string& what, int count, int ms) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_noted.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        int seen = 0;
        for (const Note& note : m_notes)
            seen += note.what == what;
        return seen >= count;
    });
}

void RecordingClient::OnHttpClientIdle() {
    Take("HttpClientIdle", CString());
}

void RecordingClient::OnHttpClientCountChange() {
    Take("HttpClientCountChange", CString());
}

void RecordingClient::DoUndefineOperater(CURLItem item) {
    Take("UndefineOperater", item.m_strURL);
}

// Records the call and then leaves the answer to the base class, so recording does not change
// which proxy is chosen.
int RecordingClient::GetHttpProxyItem(CURLItem& item) {
    Take("GetHttpProxyItem", CString());
    return CHttpClient::GetHttpProxyItem(item);
}

void RecordingClient::OnStartDownloadFile(CURLItem&) {
    Take("StartDownloadFile", CString());
}

void RecordingClient::OnDownloadFileFail(CURLItem&, CString error) {
    Take("DownloadFileFail", error);
}

void RecordingClient::OnDownloadFileComplete(CURLItem&, CString path, unsigned long bytes) {
    Take("DownloadFileComplete", path + L"|" + CString(std::to_wstring(bytes)));
}

void RecordingClient::OnUploadFileFail(CURLItem&, CString error) {
    Take("UploadFileFail", error);
}

void RecordingClient::OnUploadFileComplete(CURLItem&, CString path, unsigned long value) {
    Take("UploadFileComplete", path + L"|" + CString(std::to_wstring(value)));
}

void RecordingClient::OnDownloadHtmlFail(CURLItem&, CString, CString error) {
    Take("DownloadHtmlFail", error);
}

void RecordingClient::OnDownloadHtmlComplete(CURLItem& item, CString html, CString, CString extra) {
    Take("DownloadHtmlComplete", item.m_strURL + L"|" + html + L"|" + extra);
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
    // Success is derived from the byte count, so a result of 0 gives ok = 0 whatever its cause;
    // error and code carry the detail.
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
    // Find returns the position of the first match, so only 0 means the text starts with prefix; a
    // match further in is not counted.
    for (const CString& text : statuses)
        count += text.Find(prefix) == 0;
    return count;
}

void RecordingClient::OnHttpClientOperateStatus(CURLItem&, CString text) {
    // Take locks m_lock itself and the mutex is not recursive, so it must finish before the lock
    // is taken again below.
    Take("HttpClientOperateStatus", text);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        statuses.push_back(text);
    }
    // Called with the lock released, so the callback may itself use Notes() or ClearNotes(). The
    // text is already recorded by then.
    if (onStatus)
        onStatus(text);
}

void RecordingClient::OnReceiveHttpResponse(CURLItem&, CString headers) {
    Take("ReceiveHttpResponse", CString());
    std::lock_guard<std::mutex> guard(m_lock);
    responses.push_back(headers);
}

int RecordingClient::OnDownloadFileStart(CURLItem&, CString& path, CString, CString& error) {
    Take("DownloadFileStart", CString());
    // Without a handler the answer is 1. A handler gets path and error by reference, so it can
    // redirect the file or supply an error text along with its own result.
    return onDownloadStart ? onDownloadStart(path, error) : 1;
}

void RecordingClient::OnReceiveFileProgress(CURLItem&, int total) {
    Take("ReceiveFileProgress", CString(std::to_wstring(total)));
    std::lock_guard<std::mutex> guard(m_lock);
    fileProgress.push_back(total);
}
