// A gathering run beside a CPU-bound job the size of the machine: how much of its speed the run
// keeps with its page threads at the lowest priority (SetThreadLowestPriority, a mild nice), and
// how much it kept at the idle nice 19.
//
// The benchmark pins itself to `cpus` processors of its allowed set (default 2), so that "the
// machine" is those processors on a shared host; the loopback server, the runs and the job inherit
// the pinning. The loopback server (cpp-httplib in a child process) answers a start page of
// `links` anchors (default 3,000), each to a small page without links. A run: a headless
// application with SQLite files (SpiderBenchApp.h) in a child process of its own each time (fresh
// modules, the priority setting read afresh), "MAXSPIDERCOUNT" 5, "SPIDERPAGEPAUSE" 0, every page
// a list page; timed from StartSpiderWebSites to the run-done hook. The job: one process per
// pinned processor spinning at nice 0, started before the run and stopped after it.
//
// Three sides take turns round by round (the side that opens a round moves on each round): the
// run alone, the run beside the job at the priority setting (ORVO_LOWEST_PRIORITY_NICE, default
// 4), and the run beside the job with ORVO_LOWEST_PRIORITY_NICE=19; each side's median counts.
// Prints each side's median, pages/s and the share of the lone run's speed it kept, and "ratio: X"
// last: the lone run's median time over the median beside the job at the setting (the speed kept,
// 1 at best).
//
//   bench_busy_machine [cpus] [links] [rounds]   (defaults 2, 3,000, 3)
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ChildServer.h"
#include "OrvoPlatform/core/ThreadPriority.h"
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

// Pins this process to the first `count` processors it may run on; false when it has fewer.
bool PinToProcessors(int count, std::string& list) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            list += (taken ? "," : "") + std::to_string(cpu);
            ++taken;
        }
    return taken == count && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// One run in this process; its seconds, or -1 when it could not run.
double RunOnce(const fs::path& folder, const std::string& startUrl) {
    bench::SpiderBenchApp app(folder);
    if (!app.Open())
        return -1;
    app.app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    app.app.SetAppRunTimeParam(L"SPIDERPAGEPAUSE", L"0");
    IOXSpiderSite* site = app.MakeSite(L"links", CString::FromUtf8(startUrl.c_str()));
    if (!site)
        return -1;
    site->SetProp(L"UnmatchURLFilterAction", L"1");
    const int siteId = app.SaveSite(site);
    site->Release();
    if (siteId <= 0)
        return -1;
    COvWebSiteSpider* crawler = app.Crawler();
    crawler->SetSpiderDoneCallback(&bench::RunDone::OnRunDone);
    CUIntArray ids;
    ids.Add(static_cast<UINT>(siteId));
    const auto start = std::chrono::steady_clock::now();
    if (crawler->StartSpiderWebSites(ids) != 1)
        return -1;
    bench::RunDone& state = bench::RunDone::Get();
    double seconds = -1;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.changed.wait_for(lock, std::chrono::minutes(10), [&] { return state.done; })) {
            std::fprintf(stderr, "the run did not end within 10 minutes\n");
            return -1;
        }
        seconds = bench::Seconds(state.when - start);
    }
    crawler->WaitForSpiderThreads();
    return seconds;
}

// A run in a child process with the priority setting `nice` ("" leaves the environment's); its
// seconds, or -1.
double RunApart(const fs::path& folder, const std::string& startUrl, const std::string& nice) {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        close(ends[0]);
        if (!nice.empty())
            setenv("ORVO_LOWEST_PRIORITY_NICE", nice.c_str(), 1);
        const double seconds = RunOnce(folder, startUrl);
        ssize_t written = write(ends[1], &seconds, sizeof seconds);
        (void)written;
        close(ends[1]);
        _exit(seconds < 0 ? 1 : 0);
    }
    close(ends[1]);
    double seconds = -1;
    if (read(ends[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds))
        seconds = -1;
    close(ends[0]);
    waitpid(child, nullptr, 0);
    std::error_code error;
    fs::remove_all(folder, error);
    return seconds;
}

// The CPU-bound job: one spinning process per pinned processor, at nice 0, until it goes.
class BusyJob {
public:
    explicit BusyJob(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyJob() {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyJob(const BusyJob&) = delete;
    BusyJob& operator=(const BusyJob&) = delete;

private:
    std::vector<pid_t> m_pids;
};

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int cpus = argc > 1 ? std::atoi(argv[1]) : 2;
    const int links = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (cpus < 1 || links < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_busy_machine [cpus] [links] [rounds]\n");
        return 2;
    }
    std::string pinned;
    if (!PinToProcessors(cpus, pinned)) {
        std::fprintf(stderr, "bench_busy_machine: cannot pin to %d processors\n", cpus);
        return 1;
    }
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    const std::string page = LinkPage(links);
    bench::ChildServer server([&page](httplib::Server& http) {
        http.Get("/start", [&page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html; charset=utf-8");
        });
        http.Get(R"(/item/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><body>item " + request.matches[1].str() + "</body></html>",
                                 "text/html; charset=utf-8");
        });
    });
    const char* setting = std::getenv("ORVO_LOWEST_PRIORITY_NICE");
    const std::string settingText = setting && *setting ? std::string("ORVO_LOWEST_PRIORITY_NICE=") + setting
                                                        : "nice " + std::to_string(kLowestPriorityNice);
    std::printf("pinned to processors %s; %d pages a run (the start page and %d linked pages); %d rounds\n",
                pinned.c_str(), links + 1, links, rounds);
    std::fflush(stdout);

    const fs::path root = fs::temp_directory_path() / ("bench_busy_machine_" + std::to_string(getpid()));
    const std::string startUrl = server.Url("/start");
    bool failed = false;
    int run = 0;
    // Each side's seconds come from its own clock inside the run, not from the side's whole time.
    std::vector<std::vector<double>> seconds(3);
    const std::vector<std::pair<bool, std::string>> sides = {{false, ""}, {true, ""}, {true, "19"}};
    for (int r = 0; r < rounds && !failed; ++r)
        for (size_t i = 0; i < sides.size() && !failed; ++i) {
            const size_t s = (static_cast<size_t>(r) + i) % sides.size();
            const fs::path folder = root / ("run" + std::to_string(++run));
            double value;
            if (sides[s].first) {
                BusyJob job(cpus);
                value = RunApart(folder, startUrl, sides[s].second);
            } else {
                value = RunApart(folder, startUrl, sides[s].second);
            }
            failed = value < 0;
            seconds[s].push_back(value);
            std::printf("round %d: %s %.2f s\n", r + 1,
                        s == 0 ? "alone" : (s == 1 ? "beside the job (setting)" : "beside the job (nice 19)"),
                        value);
            std::fflush(stdout);
        }
    std::error_code error;
    fs::remove_all(root, error);
    if (failed) {
        std::fprintf(stderr, "bench_busy_machine: a run failed\n");
        return 1;
    }
    const double alone = bench::Median(seconds[0]), setting19 = bench::Median(seconds[2]);
    const double atSetting = bench::Median(seconds[1]);
    const int pages = links + 1;
    std::printf("alone (%s): median %.2f s, %.0f pages/s\n", settingText.c_str(), alone, pages / alone);
    std::printf("beside %d spinning processes, %s: median %.2f s, %.0f pages/s, %.0f%% of the speed kept\n",
                cpus, settingText.c_str(), atSetting, pages / atSetting, 100 * alone / atSetting);
    std::printf(
        "beside %d spinning processes, nice 19: median %.2f s, %.0f pages/s, %.0f%% of the speed kept\n",
        cpus, setting19, pages / setting19, 100 * alone / setting19);
    std::printf("ratio: %.3f\n", alone / atSetting);
    return 0;
}
