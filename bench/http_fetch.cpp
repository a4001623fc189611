// Page fetching against libcurl's multi interface. A loopback server in this process serves the
// corpus's gzip pages as they are (Content-Encoding: gzip); the pages are fetched once with
// CHttpClient::GetHtmlFromUrlEx at a fixed number of requests in flight and once with libcurl's
// multi interface at the same concurrency, HTTP/1.0 and gzip unpacking on. The two take turns in
// a few rounds, so that a change of the machine's load falls on both. Prints pages/s of each
// and, last, "ratio: X" (libcurl time / our time).
//   http_fetch <corpus folder> [pages, default 2000] [in flight, default 16]
#include <curl/curl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

// Turns taken by the two clients.
constexpr int kRounds = 5;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The gzip pages of the folder (any depth), as their files hold them.
std::vector<std::string> ReadPackedPages(const std::filesystem::path& folder) {
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.size() < 3 || name.compare(name.size() - 3, 3, ".gz") != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return pages;
}

// Serves /p/<n> as page n modulo the count, packed, on 127.0.0.1.
class PageServer {
public:
    explicit PageServer(const std::vector<std::string>& pages) : m_pages(pages) {
        m_server.Get(R"(/p/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string& page = m_pages[std::stoul(request.matches[1]) % m_pages.size()];
            response.set_header("Content-Encoding", "gzip");
            // A type the server does not pack a second time.
            response.set_content(page, "application/octet-stream");
        });
        int listener = -1;
        m_server.set_socket_options([&listener](int fd) {
            httplib::default_socket_options(fd);
            listener = fd;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The library listens with a backlog of 5, which drops connections when 16 open at once
        // (each drop costs a second); listening again raises it.
        if (listener >= 0)
            ::listen(listener, 256);
        m_server.set_socket_options(httplib::default_socket_options);
        // The socket listens once bound; the thread accepts from then on.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PageServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url(int n) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/p/" + std::to_string(n);
    }

private:
    const std::vector<std::string>& m_pages;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Fetches with the asynchronous page operation, keeping `inFlight` jobs running.
class FetchingClient : public CHttpClient {
public:
    ~FetchingClient() override {
        StopHttpClient();
        WaitForHttpClientThreads();
    }

    // Pages first .. first + count - 1.
    void Run(const PageServer& server, int first, int count, int inFlight) {
        for (int n = first; n < first + count; ++n) {
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_changed.wait(guard, [&] { return m_running < inFlight; });
                ++m_running;
            }
            CURLItem item;
            item.m_strURL = CString(Utf8ToWide(server.Url(n)));
            if (!GetHtmlFromUrlEx(item))
                Finished(0, false);
        }
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_running == 0; });
    }

    void OnDownloadHtmlComplete(CURLItem&, CString html, CString, CString) override {
        Finished(static_cast<size_t>(html.GetLength()), true);
    }
    void OnDownloadHtmlFail(CURLItem&, CString, CString) override { Finished(0, false); }

    size_t characters = 0;
    int failures = 0;

private:
    void Finished(size_t length, bool ok) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            characters += length;
            failures += ok ? 0 : 1;
            --m_running;
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_running = 0;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// libcurl's multi interface with `inFlight` transfers at a time; returns the bytes received
// after unpacking and counts failures.
size_t FetchWithCurlMulti(const PageServer& server, int first, int count, int inFlight, int& failures) {
    CURLM* multi = curl_multi_init();
    std::vector<std::string> bodies(static_cast<size_t>(count));
    size_t bytes = 0;
    const int pages = first + count;
    int next = first, running = 0;
    auto add = [&] {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, server.Url(next).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectBody);
        std::string* body = &bodies[static_cast<size_t>(next - first)];
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, body);
        curl_multi_add_handle(multi, easy);
        ++next;
        ++running;
    };
    while (next < pages && running < inFlight)
        add();
    while (running > 0) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            std::string* body = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &body);
            if (message->data.result != CURLE_OK || status != 200)
                ++failures;
            bytes += body->size();
            std::string().swap(*body);
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            --running;
            if (next < pages)
                add();
        }
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_cleanup(multi);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [pages] [in flight]\n", argv[0]);
        return 2;
    }
    const int pages = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int inFlight = argc > 3 ? std::atoi(argv[3]) : 16;
    std::vector<std::string> packed = ReadPackedPages(argv[1]);
    if (packed.empty() || pages < 1 || inFlight < 1) {
        std::fprintf(stderr, "no gzip pages in %s\n", argv[1]);
        return 1;
    }
    size_t packedBytes = 0;
    for (const std::string& page : packed)
        packedBytes += page.size();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    PageServer server(packed);

    FetchingClient client;
    double ours = 0, peer = 0;
    size_t peerBytes = 0;
    int peerFailures = 0;
    const int rounds = std::min(kRounds, pages);
    for (int round = 0, first = 0; round < rounds; ++round) {
        const int count = pages / rounds + (round < pages % rounds ? 1 : 0);
        auto start = std::chrono::steady_clock::now();
        client.Run(server, first, count, inFlight);
        ours += Seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        peerBytes += FetchWithCurlMulti(server, first, count, inFlight, peerFailures);
        peer += Seconds(std::chrono::steady_clock::now() - start);
        first += count;
    }

    std::printf(
        "corpus: %zu gzip pages, %.1f MB packed; %d fetches each, %d in flight, HTTP/1.0, %d rounds\n",
        packed.size(), static_cast<double>(packedBytes) / 1e6, pages, inFlight, rounds);
    std::printf("CHttpClient::GetHtmlFromUrlEx: %.3f s, %.0f pages/s, %.1f M characters, %d failed\n", ours,
                pages / ours, static_cast<double>(client.characters) / 1e6, client.failures);
    std::printf("libcurl multi: %.3f s, %.0f pages/s, %.1f MB unpacked, %d failed\n", peer, pages / peer,
                static_cast<double>(peerBytes) / 1e6, peerFailures);
    std::printf("ratio: %.2f\n", peer / ours);
    return client.failures == 0 && peerFailures == 0 ? 0 : 1;
}
