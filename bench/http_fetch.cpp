// Page fetching: CHttpClient against libcurl used directly, doing the same work in the same
// shape. A loopback server in a process of its own serves the corpus's gzip pages as they are
// (Content-Encoding: gzip). Our side keeps N asynchronous page jobs (GetHtmlFromUrlEx) in
// flight, each job's notification freeing its text and starting the next page (no thread of the
// benchmark's own hands pages out; the notifications return at once, so the job thread goes on
// with that page, JobFollowsOnJobThread); the peer runs N threads at the same priority as our job and
// worker threads (SetThreadLowestPriority, nice 4 by default), each taking the next page, fetching it with
// curl_easy_perform on a handle of its own (our client also opens one handle and connection per attempt) and
// decoding it with the same CHttpBodyDecoder. Both ask for HTTP/1.1 and free each page's text inside their
// timing. The two sides take turns round by round, the first side alternating, and each side's median round
// counts. Prints pages/s and CPU-seconds per page (this process only; the server's CPU is not
// counted) of each, and last "ratio: X" (peer time / our time). A fifth argument "ours" or "peer"
// runs that side alone (for a profile of one side), with no ratio.
//   http_fetch <corpus folder> [pages a round, default 1000] [threads, default 16] [rounds, default 7]
//              [ours|peer]
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ChildServer.h"
#include "OrvoNetLib/HttpBodyDecoder.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OrvoPlatform/core/ThreadPriority.h"

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User and system CPU time of the whole process so far.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

std::string PageUrl(const bench::ChildServer& server, int n) {
    return server.Url("/p/" + std::to_string(n));
}

// What one side did in one round.
struct Round {
    double seconds = 0;
    double cpuSeconds = 0;
    size_t characters = 0;
    int failures = 0;
};

// A page text's digest, to check that both sides made the same texts.
size_t Digest(const CString& text) {
    return std::hash<std::wstring_view>{}(text.view());
}

// Our side: the asynchronous page operation. `inFlight` jobs start; each one's notification frees
// its text and starts the next page, as a peer thread goes on with the next page.
class FetchingClient : public CHttpClient {
public:
    ~FetchingClient() override { ShutdownHttpClient(); }

    // Pages 0 .. count - 1; with digests, each page's text digest at its number.
    Round Run(const bench::ChildServer& server, int count, int inFlight,
              std::vector<size_t>* digests = nullptr) {
        m_server = &server;
        m_digests = digests;
        m_count = count;
        m_next = 0;
        m_characters = 0;
        m_failures = 0;
        m_done = 0;
        for (int i = 0; i < std::min(count, inFlight); ++i)
            StartNext();
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_done == m_count; });
        Round round;
        round.characters = m_characters;
        round.failures = m_failures;
        return round;
    }

    void OnDownloadHtmlComplete(CURLItem& item, CString html, CString, CString) override {
        size_t length;
        {
            const CString text(std::move(html));
            length = static_cast<size_t>(text.GetLength());
            if (m_digests)
                (*m_digests)[static_cast<size_t>(item.m_nParam)] = Digest(text);
        }
        Finished(length, true);
    }
    void OnDownloadHtmlFail(CURLItem&, CString, CString) override { Finished(0, false); }
    // The notifications an attempt makes are the base ones, which return at once: a job runs its
    // attempts itself, as a peer thread runs its transfer.
    bool AttemptNeedsWorker(const CURLItem&) override { return false; }
    // A notification starts the next page last and returns: the job thread goes on with it.
    bool JobFollowsOnJobThread() override { return true; }

private:
    void StartNext() {
        const int n = m_next++;
        if (n >= m_count)
            return;
        CURLItem item;
        item.m_strURL = CString::FromUtf8(PageUrl(*m_server, n));
        item.m_nParam = n;
        if (!GetHtmlFromUrlEx(item))
            Finished(0, false);
    }

    void Finished(size_t length, bool ok) {
        m_characters += length;
        m_failures += ok ? 0 : 1;
        StartNext();
        if (++m_done == m_count) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_changed.notify_all();
        }
    }

    const bench::ChildServer* m_server = nullptr;
    std::vector<size_t>* m_digests = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::atomic<size_t> m_characters{0};
    std::atomic<int> m_failures{0};
    std::atomic<int> m_done{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
};

size_t AppendTo(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The peer: `threads` threads at our client threads' priority, each fetching and decoding the next
// page until none is left.
Round FetchWithCurlThreads(const bench::ChildServer& server, int count, int threads,
                           std::vector<size_t>* digests = nullptr) {
    std::atomic<int> next{0};
    std::atomic<size_t> characters{0};
    std::atomic<int> failures{0};
    auto work = [&] {
        SetThreadLowestPriority();
        for (int n; (n = next++) < count;) {
            std::string headers, body;
            CURL* easy = curl_easy_init();
            const std::string url = PageUrl(server, n);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &AppendTo);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendTo);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
            CURLcode rc = curl_easy_perform(easy);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_cleanup(easy);
            CString text;
            if (rc != CURLE_OK || status != 200 ||
                !CHttpBodyDecoder::DecodeResponse(CString::FromAnsi(headers), std::move(body),
                                                  HttpClientSettings::kDefaultMaxUnpackSize, text)) {
                ++failures;
                continue;
            }
            characters += static_cast<size_t>(text.GetLength());
            if (digests)
                (*digests)[static_cast<size_t>(n)] = Digest(text);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();
    Round round;
    round.characters = characters;
    round.failures = failures;
    return round;
}

// Runs one side's round and times it.
template <class Fetch>
Round Timed(Fetch fetch) {
    const double cpu = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    Round round = fetch();
    round.seconds = Seconds(Clock::now() - start);
    round.cpuSeconds = ProcessCpuSeconds() - cpu;
    return round;
}

void PrintSide(const char* name, const std::vector<Round>& rounds, int pages) {
    std::vector<double> seconds, cpu;
    int failures = 0;
    for (const Round& round : rounds) {
        seconds.push_back(round.seconds);
        cpu.push_back(round.cpuSeconds);
        failures += round.failures;
    }
    const double median = bench::Median(seconds);
    std::printf(
        "%s: median round %.3f s, %.0f pages/s, %.6f CPU-s/page, %.1f M characters a round, %d failed\n",
        name, median, pages / median, bench::Median(cpu) / pages,
        static_cast<double>(rounds.front().characters) / 1e6, failures);
}

}  // namespace

int main(int argc, char** argv) {
    KeepMemoryForPages();  // as the programs that gather pages do; the peer runs in the same process
    bench::PrintLoadAverage();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [pages a round] [threads] [rounds] [ours|peer]\n",
                     argv[0]);
        return 2;
    }
    const int pages = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 16;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
    const std::string only = argc > 5 ? argv[5] : "";
    if (!only.empty() && only != "ours" && only != "peer") {
        std::fprintf(stderr, "the fifth argument is \"ours\" or \"peer\"\n");
        return 2;
    }
    const std::vector<std::string> packed = ReadPackedPages(argv[1]);
    if (packed.empty() || pages < 1 || threads < 1 || rounds < 1) {
        std::fprintf(stderr, "no gzip pages in %s, or a count below 1\n", argv[1]);
        return 1;
    }
    size_t packedBytes = 0;
    for (const std::string& page : packed)
        packedBytes += page.size();

    // Serves /p/<n> as page n modulo the count, packed.
    bench::ChildServer server([&packed](httplib::Server& s) {
        s.Get(R"(/p/(\d+))", [&packed](const httplib::Request& request, httplib::Response& response) {
            const std::string& page = packed[std::stoul(request.matches[1]) % packed.size()];
            response.set_header("Content-Encoding", "gzip");
            // A type the server does not pack a second time.
            response.set_content(page, "application/octet-stream");
        });
    });
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    FetchingClient client;
    // An untimed round of each side first: every page's text must be the same on both.
    if (only.empty()) {
        std::vector<size_t> ourDigests(static_cast<size_t>(pages)), peerDigests(static_cast<size_t>(pages));
        client.Run(server, pages, threads, &ourDigests);
        FetchWithCurlThreads(server, pages, threads, &peerDigests);
        const auto differing = static_cast<size_t>(
            std::distance(ourDigests.begin(),
                          std::mismatch(ourDigests.begin(), ourDigests.end(), peerDigests.begin()).first));
        if (differing < ourDigests.size()) {
            std::fprintf(stderr, "page %zu: the two sides made different texts\n", differing);
            return 1;
        }
        std::printf("texts: the same on both sides, page by page (%d pages)\n", pages);
    }
    std::vector<Round> ours, peer;
    for (int round = 0; round < rounds; ++round) {
        auto runOurs = [&] { ours.push_back(Timed([&] { return client.Run(server, pages, threads); })); };
        auto runPeer = [&] {
            peer.push_back(Timed([&] { return FetchWithCurlThreads(server, pages, threads); }));
        };
        if (only == "ours") {
            runOurs();
        } else if (only == "peer") {
            runPeer();
        } else if (round % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }

    std::printf(
        "corpus: %zu gzip pages, %.1f MB packed; %d pages a round, %d threads at nice %d, HTTP/1.1, "
        "%d rounds taking turns\n",
        packed.size(), static_cast<double>(packedBytes) / 1e6, pages, threads, LowestPriorityThreadNice(),
        rounds);
    if (!ours.empty())
        PrintSide("CHttpClient::GetHtmlFromUrlEx", ours, pages);
    if (!peer.empty())
        PrintSide("libcurl easy threads + CHttpBodyDecoder", peer, pages);
    std::vector<double> ourSeconds, peerSeconds;
    int failures = 0;
    for (const Round& round : ours) {
        ourSeconds.push_back(round.seconds);
        failures += round.failures;
    }
    for (const Round& round : peer) {
        peerSeconds.push_back(round.seconds);
        failures += round.failures;
    }
    if (!ours.empty() && !peer.empty())
        std::printf("ratio: %.2f\n", bench::Median(peerSeconds) / bench::Median(ourSeconds));
    return failures == 0 ? 0 : 1;
}
