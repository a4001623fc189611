// Peak memory of fetching one large page (10 MB of UTF-8 HTML by default, the costliest case:
// four bytes a character once decoded): CHttpClient::GetHtmlFromUrl against libcurl's easy
// interface collecting the body (room made for an announced length) and decoding it with the
// same CHttpBodyDecoder. The page is served by a loopback server in a process of its own, once
// with a Content-Length and once chunked. Each fetch runs in a fresh child process that first
// fetches a small page (libraries, threads and caches are set up), then resets its peak
// resident size and fetches the large page; its peak counts above the resident size just
// before. Prints each peak in MB and as a multiple of the page's size, and last "ratio: X"
// (peer peak / our peak over both pages). Exits 1 when one of ours reaches 6 times the page's
// size.
//   http_page_memory [megabytes, default 10]
#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ChildServer.h"
#include "OrvoNetLib/HttpBodyDecoder.h"
#include "OrvoNetLib/HttpClient.h"

#include "BenchSupport.h"

namespace {

constexpr double kBound = 6.0;

// ASCII HTML of exactly bytes bytes.
std::string MakePage(size_t bytes) {
    const std::string head = "<html><head><title>A large page</title></head><body>\n";
    const std::string tail = "</body></html>\n";
    std::string page = head;
    for (int n = 0; page.size() + tail.size() < bytes; ++n)
        page += "<p>Paragraph " + std::to_string(n) + " of a large page, with plain words in it.</p>\n";
    page.resize(bytes - tail.size(), ' ');
    return page + tail;
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in bytes; -1 when missing.
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::atoll(line.c_str() + field.size() + 1) * 1024;
    return -1;
}

// Sets the peak resident size back to the current one.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

size_t FetchOurs(const std::string& address) {
    CHttpClient client;
    CString url = CString::FromUtf8(address), html;
    return client.GetHtmlFromUrl(url, html) ? static_cast<size_t>(html.GetLength()) : 0;
}

size_t AppendTo(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A body that makes room for the announced length before its first bytes.
struct Body {
    CURL* easy = nullptr;
    std::string bytes;
    bool sized = false;

    static size_t Append(char* data, size_t size, size_t count, void* user) {
        auto* body = static_cast<Body*>(user);
        if (!body->sized) {
            body->sized = true;
            curl_off_t length = -1;
            curl_easy_getinfo(body->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                body->bytes.reserve(static_cast<size_t>(length));
        }
        body->bytes.append(data, size * count);
        return size * count;
    }
};

size_t FetchPeer(const std::string& address) {
    std::string headers;
    Body body;
    body.easy = curl_easy_init();
    curl_easy_setopt(body.easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(body.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(body.easy, CURLOPT_HEADERFUNCTION, &AppendTo);
    curl_easy_setopt(body.easy, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(body.easy, CURLOPT_WRITEFUNCTION, &Body::Append);
    curl_easy_setopt(body.easy, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(body.easy);
    curl_easy_cleanup(body.easy);
    CString text;
    if (rc != CURLE_OK || !CHttpBodyDecoder::DecodeResponse(CString::FromAnsi(headers), std::move(body.bytes),
                                                            HttpClientSettings::kDefaultMaxUnpackSize, text))
        return 0;
    return static_cast<size_t>(text.GetLength());
}

// In a fresh child process: the peak resident bytes above the start of one fetch of path, or -1
// when the page did not arrive whole.
long long MeasureInChild(bool ours, const bench::ChildServer& server, const std::string& path,
                         size_t pageBytes) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto fetch = [ours](const std::string& url) { return ours ? FetchOurs(url) : FetchPeer(url); };
        fetch(server.Url("/small"));
        const long long before = StatusBytes("VmRSS");
        ResetPeak();
        const size_t characters = fetch(server.Url(path));
        long long peak = StatusBytes("VmHWM") - before;
        if (characters != pageBytes)
            peak = -1;
        _exit(write(channel[1], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak) ? 0 : 1);
    }
    close(channel[1]);
    long long peak = -1;
    if (child < 0 || read(channel[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
        peak = -1;
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
    if (megabytes <= 0 || megabytes > 15) {
        std::fprintf(stderr, "usage: %s [megabytes, above 0 and at most 15]\n", argv[0]);
        return 2;
    }
    const size_t pageBytes = static_cast<size_t>(megabytes * 1e6);
    const std::string page = MakePage(pageBytes);
    bench::ChildServer server([&page](httplib::Server& s) {
        const char* type = "text/html; charset=utf-8";
        s.Get("/small", [type](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head><title>small</title></head><body>small</body></html>", type);
        });
        s.Get("/length", [&page, type](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, type);
        });
        s.Get("/chunked", [&page, type](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(type, [&page](size_t offset, httplib::DataSink& sink) {
                if (offset >= page.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(page.data() + offset, std::min<size_t>(64 * 1024, page.size() - offset));
            });
        });
    });
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);

    std::printf(
        "page: %.1f MB of UTF-8 HTML; each fetch in a fresh process, peak resident size above the "
        "size before the fetch\n",
        static_cast<double>(pageBytes) / 1e6);
    double ourTotal = 0, peerTotal = 0;
    bool withinBound = true, measured = true;
    for (bool ours : {true, false}) {
        for (const char* path : {"/length", "/chunked"}) {
            const long long peak = MeasureInChild(ours, server, path, pageBytes);
            const char* name = ours ? "CHttpClient::GetHtmlFromUrl" : "libcurl easy + CHttpBodyDecoder";
            const char* shape = path[1] == 'l' ? "Content-Length" : "chunked";
            if (peak < 0) {
                std::printf("%s, %s: the page did not arrive whole\n", name, shape);
                measured = false;
                continue;
            }
            const double times = static_cast<double>(peak) / static_cast<double>(pageBytes);
            std::printf("%s, %s: peak %.1f MB = %.2f x page\n", name, shape, static_cast<double>(peak) / 1e6,
                        times);
            (ours ? ourTotal : peerTotal) += static_cast<double>(peak);
            if (ours && times >= kBound)
                withinBound = false;
        }
    }
    if (!withinBound)
        std::printf("our peak reaches %.0f x the page's size\n", kBound);
    std::printf("ratio: %.2f\n", ourTotal > 0 ? peerTotal / ourTotal : 0.0);
    return measured && withinBound ? 0 : 1;
}
