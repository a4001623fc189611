// One page of many links gathered as a site: the seconds and the peak memory of a whole run.
//
// The loopback server (cpp-httplib in a child process) answers the start page with `count`
// anchors to distinct addresses of the site; each linked page is a small page without links.
// Ours: a headless application with SQLite files (SpiderBenchApp.h), "MAXSPIDERCOUNT" 5,
// "SPIDERPAGEPAUSE" 0, the site's URL log on; the linked pages are list pages (no records). The
// run is timed from StartSpiderWebSites to the run-done hook, in a child process whose peak
// resident size above its start is the memory figure (PeakMemory.h). The pages fetched are those
// the server answered, counted in memory it shares with the benchmark.
//
//   bench_link_page [count] [mode]   (default 100,000 links; mode "follow" fetches every link,
//                                     "refuse" has the site's filter refuse them all)
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "BenchSupport.h"
#include "ChildServer.h"
#include "PeakMemory.h"
#include "SpiderBenchApp.h"

namespace {

namespace fs = std::filesystem;

std::string LinkPage(int count) {
    std::string html = "<html><head><title>Links</title></head><body><ul>\n";
    for (int i = 0; i < count; ++i)
        html += "<li><a href=\"/item/" + std::to_string(i) + ".html\">Item number " + std::to_string(i) +
                "</a></li>\n";
    return html + "</ul></body></html>\n";
}

// One run of the site in this process; false when it could not run.
bool RunOurs(const fs::path& folder, const std::string& startUrl, bool refuse) {
    bench::SpiderBenchApp app(folder);
    if (!app.Open())
        return false;
    app.app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    app.app.SetAppRunTimeParam(L"SPIDERPAGEPAUSE", L"0");
    IOXSpiderSite* site = app.MakeSite(L"links", CString::FromUtf8(startUrl.c_str()));
    if (!site)
        return false;
    // Every link is a list page; "refuse" skips those of "/item/".
    site->SetProp(L"UnmatchURLFilterAction", L"1");
    const bool made = !refuse || app.AddURLFilter(site, L"/item/", L"0");
    const int siteId = made ? app.SaveSite(site) : 0;
    site->Release();
    if (siteId <= 0)
        return false;
    COvWebSiteSpider* crawler = app.Crawler();
    crawler->SetSpiderDoneCallback(&bench::RunDone::OnRunDone);
    CUIntArray ids;
    ids.Add(static_cast<UINT>(siteId));
    if (crawler->StartSpiderWebSites(ids) != 1)
        return false;
    bench::RunDone& state = bench::RunDone::Get();
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.changed.wait_for(lock, std::chrono::minutes(30), [&] { return state.done; })) {
            std::fprintf(stderr, "the run did not end within 30 minutes\n");
            return false;
        }
    }
    crawler->WaitForSpiderThreads();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string mode = argc > 2 ? argv[2] : "follow";
    if (count <= 0 || (mode != "follow" && mode != "refuse")) {
        std::fprintf(stderr, "usage: bench_link_page [count] [follow|refuse]\n");
        return 2;
    }
    const std::string page = LinkPage(count);
    // The pages the server answered, in memory the server process shares.
    void* shared =
        mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    auto* served = new (shared) std::atomic<long>(0);
    static_assert(std::atomic<long>::is_always_lock_free);
    bench::ChildServer server([&page, served](httplib::Server& http) {
        http.Get("/start", [&page, served](const httplib::Request&, httplib::Response& response) {
            served->fetch_add(1);
            response.set_content(page, "text/html; charset=utf-8");
        });
        http.Get(R"(/item/(\d+)\.html)",
                 [served](const httplib::Request& request, httplib::Response& response) {
                     served->fetch_add(1);
                     response.set_content("<html><body>item " + request.matches[1].str() + "</body></html>",
                                          "text/html; charset=utf-8");
                 });
    });
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    const fs::path folder = fs::temp_directory_path() / ("bench_link_page_" + std::to_string(getpid()));
    std::printf("page: %d links, %.1f MB; mode %s\n", count, page.size() / 1e6, mode.c_str());
    std::fflush(stdout);
    const bench::PeakMemory ours = bench::PeakMemoryOf([&] {
        if (!RunOurs(folder, server.Url("/start"), mode == "refuse"))
            std::_Exit(1);
    });
    std::error_code error;
    fs::remove_all(folder, error);
    if (!ours.ok) {
        std::fprintf(stderr, "the run failed\n");
        return 1;
    }
    std::printf("ours: pages fetched %ld\n", served->load());
    std::printf("ours: %.2f s, peak %.1f MB (%.0f bytes a link)\n", ours.seconds, ours.peakBytes / 1e6,
                ours.peakBytes / count);
    return 0;
}
