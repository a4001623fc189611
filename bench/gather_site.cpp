// A whole gathering run of a static site against Scrapy (python3-scrapy).
//
// The site is made once into a temporary folder: 500 list pages of 20 article links each, with
// paging links, and 10,000 article pages of 15-30 KiB, each a corpus article's title and body
// (cycled; the title made from the address's last part and the article's number) in one page
// template with navigation links. nginx (nginx-light) serves it on 127.0.0.1 from a process of
// its own with a configuration of the benchmark's own; when nginx cannot start, the project's
// loopback server (cpp-httplib in a child process) serves it, and the program says which.
//
// Ours: a headless application with SQLite files (SpiderBenchApp.h), in a child process of its
// own each round, the site rule saved through the facade, "MAXSPIDERCOUNT" 5, "SPIDERPAGEPAUSE" 0,
// fields TITLE and BODY by prefix and suffix; timed from StartSpiderWebSites to the run-done hook.
// The peer (bench/peers/gather_site_spider.py) runs 5 requests at once without delays, the same
// fields by CSS selectors, stores with the same SQLite settings (WAL, synchronous NORMAL, commits
// in groups of at most 50 records or 100 ms), and reports its own crawl time; it runs again at
// Scrapy's default of 16 requests at once (shown beside, not in the ratio). The peer runs at the
// nice of our page threads (the lowest priority, LowestPriorityNice). Each round runs the three
// in turn, the side that opens a round moving on by one each round; each side's median counts.
// Every run must store exactly 10,000 records with the same titles and the same bodies after
// white-space folding as the peer's first run, else the program fails. Prints the load average at
// the start, pages/s and records/s of each side and "ratio: X" last (the median time of the peer
// at 5 requests / our median time).
//   bench_gather_site [corpus folder] [rounds]   (default: ORVO_CORPUS_DIR, else
//                                                 shared/corpus/articles-en above the working
//                                                 folder or the program; 3 rounds)
#include <json/json.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "ChildServer.h"
#include "OrvoPlatform/core/ThreadPriority.h"
#include "SpiderBenchApp.h"
#include "common/CorpusArticles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kListPages = 500;
constexpr int kLinksPerList = 20;
constexpr int kArticles = kListPages * kLinksPerList;

fs::path CorpusFolder(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) != "-")
        return argv[1];
    fs::path found = FindCorpusFolder({fs::current_path(), fs::canonical("/proc/self/exe").parent_path()});
    return found.empty() ? fs::path("../shared/corpus/articles-en") : found;
}

struct Article {
    std::string title;  // UTF-8, without the number
    std::string body;
};

// The corpus articles in name order; the title from the address's last part.
std::vector<Article> ReadArticles(const fs::path& folder) {
    std::vector<Article> out;
    for (CorpusArticle& article : ReadCorpusArticles(folder, 200)) {
        std::string title = article.slug.size() < 8 ? "Article " + article.id.substr(0, 12) : article.slug;
        out.push_back(Article{title.substr(0, 120), std::move(article.body)});
    }
    return out;
}

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string ListPath(int n) {
    return "/list/" + std::to_string(n) + ".html";
}
std::string ArticlePath(int n) {
    return "/article/" + std::to_string(n) + ".html";
}

std::string Header(const std::string& title) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body><div class=\"nav\"><a href=\"" + ListPath(1) + "\">Home</a> | <a href=\"" +
           ListPath(2) + "\">Latest</a> | <a href=\"" + ListPath(kListPages) + "\">Archive</a></div>\n";
}

std::string ListPage(int n) {
    std::string html = Header("News page " + std::to_string(n)) + "<ul class=\"list\">\n";
    for (int a = (n - 1) * kLinksPerList + 1; a <= n * kLinksPerList; ++a)
        html += "<li><a href=\"" + ArticlePath(a) + "\">Article number " + std::to_string(a) + "</a></li>\n";
    html += "</ul>\n<div class=\"pages\">";
    if (n > 1)
        html += "<a href=\"" + ListPath(n - 1) + "\">Previous</a> ";
    for (int p = std::max(1, n - 3); p <= std::min(kListPages, n + 3); ++p)
        html += "<a href=\"" + ListPath(p) + "\">" + std::to_string(p) + "</a> ";
    if (n < kListPages)
        html += "<a href=\"" + ListPath(n + 1) + "\">Next</a>";
    return html + "</div>\n</body></html>\n";
}

// Article n (1-based) of the site: 15-30 KiB, filled with a footer when the article is short.
std::string ArticlePage(int n, const Article& article) {
    const size_t size = 15 * 1024 + (static_cast<size_t>(n) * 7919) % (15 * 1024);
    const std::string title = Escape(article.title) + " " + std::to_string(n);
    std::string html = Header(title) + "<h1 class=\"title\">" + title + "</h1>\n<div class=\"body\">";
    std::string body = Escape(article.body);
    if (html.size() + body.size() > size - 1024) {
        size_t cut = body.rfind(' ', size - 1024 - html.size());
        body.resize(cut == std::string::npos ? 0 : cut);
    }
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            html += "<p>" + line + "</p>\n";
    html += "</div>\n<div class=\"footer\">";
    const int list = (n - 1) / kLinksPerList + 1;
    html += "<a href=\"" + ListPath(list) + "\">Back to page " + std::to_string(list) + "</a>\n";
    const std::string filler =
        "<p class=\"about\">This site publishes news and features every day. Readers may share the "
        "articles with credit to the site; the pictures belong to their authors.</p>\n";
    while (html.size() + filler.size() + 40 < size)
        html += filler;
    return html + "</div>\n</body></html>\n";
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

bool MakeSite(const fs::path& root, const std::vector<Article>& articles) {
    std::error_code error;
    fs::create_directories(root / "list", error);
    fs::create_directories(root / "article", error);
    for (int n = 1; n <= kListPages; ++n)
        if (!WriteFile(root / ("list/" + std::to_string(n) + ".html"), ListPage(n)))
            return false;
    for (int n = 1; n <= kArticles; ++n)
        if (!WriteFile(root / ("article/" + std::to_string(n) + ".html"),
                       ArticlePage(n, articles[static_cast<size_t>(n - 1) % articles.size()])))
            return false;
    return true;
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool Answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// nginx in the foreground as a child process, with every path of its own in the folder.
class NginxServer {
public:
    bool Start(const fs::path& folder, const fs::path& root) {
        const char* candidates[] = {"/usr/sbin/nginx", "/usr/local/sbin/nginx"};
        std::string binary;
        for (const char* candidate : candidates)
            if (access(candidate, X_OK) == 0)
                binary = candidate;
        if (binary.empty())
            return false;
        m_port = FreePort();
        m_folder = folder;
        std::error_code error;
        fs::create_directories(folder / "temp", error);
        const std::string f = folder.string();
        const std::string config =
            "daemon off;\nmaster_process on;\nworker_processes 2;\npid " + f + "/nginx.pid;\nerror_log " + f +
            "/error.log warn;\n"
            "events { worker_connections 512; }\n"
            "http {\n  access_log " +
            f +
            "/access.log;\n  default_type text/html;\n"
            "  types { text/html html; }\n  charset utf-8;\n  sendfile on;\n"
            "  keepalive_requests 100000;\n"
            "  client_body_temp_path " +
            f + "/temp/body;\n  proxy_temp_path " + f + "/temp/proxy;\n  fastcgi_temp_path " + f +
            "/temp/fastcgi;\n  uwsgi_temp_path " + f + "/temp/uwsgi;\n  scgi_temp_path " + f +
            "/temp/scgi;\n"
            "  server {\n    listen 127.0.0.1:" +
            std::to_string(m_port) + ";\n    root " + root.string() + ";\n  }\n}\n";
        const fs::path configPath = folder / "nginx.conf";
        if (!WriteFile(configPath, config))
            return false;
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execl(binary.c_str(), "nginx", "-p", f.c_str(), "-e", (f + "/error.log").c_str(), "-c",
                  configPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (Answers(m_port))
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                std::fprintf(stderr, "nginx ended; see %s/error.log\n", f.c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~NginxServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The requests answered so far (lines of the access log).
    long Requests() const {
        std::ifstream log(m_folder / "access.log");
        return std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n');
    }

private:
    fs::path m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

struct Result {
    double seconds = 0;
    long records = 0;
    long pages = 0;
};

bool RunOurs(const fs::path& folder, const std::string& startUrl, Result& result) {
    bench::SpiderBenchApp app(folder);
    if (!app.Open())
        return false;
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    app.app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    app.app.SetAppRunTimeParam(L"SPIDERPAGEPAUSE", L"0");
    IOXSpiderSite* site = app.MakeSite(L"bench", CString::FromUtf8(startUrl.c_str()));
    if (!site) {
        std::fprintf(stderr, "no site-rule class\n");
        return false;
    }
    // Links holding "article" are record pages, all others list pages.
    site->SetProp(L"UnmatchURLFilterAction", L"1");
    bool made = app.AddURLFilter(site, L"article", L"2");
    bench::SpiderBenchApp::AddField(site, L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    bench::SpiderBenchApp::AddField(site, L"BODY", L"<div class=\"body\">", L"</div>");
    const int siteId = made ? app.SaveSite(site) : 0;
    site->Release();
    if (siteId <= 0)
        return false;
    COvWebSiteSpider* crawler = app.Crawler();
    crawler->SetSpiderDoneCallback(&bench::RunDone::OnRunDone);
    CUIntArray ids;
    ids.Add(static_cast<UINT>(siteId));
    const auto start = std::chrono::steady_clock::now();
    if (crawler->StartSpiderWebSites(ids) != 1) {
        std::fprintf(stderr, "the run did not start\n");
        return false;
    }
    bench::RunDone& state = bench::RunDone::Get();
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.changed.wait_for(lock, std::chrono::minutes(30), [&] { return state.done; })) {
            std::fprintf(stderr, "the run did not end within 30 minutes\n");
            return false;
        }
        result.seconds = bench::Seconds(state.when - start);
    }
    crawler->WaitForSpiderThreads();
    result.records = COXStringHelper::ParseINT(app.Scalar(L"SELECT COUNT(*) FROM NEWS"));
    return true;
}

// The peer with `requests` in flight; its records go to `database`.
bool RunPeer(const fs::path& database, const std::string& startUrl, int requests, Result& result) {
    const fs::path script = fs::path(ORVO_BENCH_PEERS) / "gather_site_spider.py";
    // Debian's interpreter, which python3-scrapy serves, at the priority of our page threads.
    const std::string command = "nice -n " + std::to_string(LowestPriorityNice()) + " /usr/bin/python3 '" +
                                script.string() + "' '" + startUrl + "' '" + database.string() + "' " +
                                std::to_string(requests);
    const std::string output = bench::CommandOutput(command);
    const size_t line = output.rfind('{');
    Json::Value answer;
    Json::Reader reader;
    if (line == std::string::npos || !reader.parse(output.substr(line), answer) || !answer.isObject()) {
        std::fprintf(stderr, "the peer gave no result (python3-scrapy installed?)\n");
        return false;
    }
    result.seconds = answer["seconds"].asDouble();
    result.records = answer["records"].asInt();
    result.pages = answer["pages"].asInt();
    return true;
}

// Title to body of the sheet, each with its white space folded to single blanks; empty when the
// file cannot be read.
using Contents = std::map<std::string, std::string>;

std::string Fold(const unsigned char* text) {
    std::string out;
    bool blank = false;
    for (const unsigned char* c = text; c && *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(*c);
    }
    return out;
}

Contents ReadContents(const fs::path& database) {
    Contents rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT TITLE, BODY FROM NEWS", -1, &query, nullptr) == SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                rows[Fold(sqlite3_column_text(query, 0))] = Fold(sqlite3_column_text(query, 1));
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return rows;
}

// Empty when both hold the same titles and bodies; else the first difference.
std::string Difference(const Contents& ours, const Contents& peer) {
    for (const auto& [title, body] : peer) {
        auto found = ours.find(title);
        if (found == ours.end())
            return "title missing in ours: " + title;
        if (found->second != body)
            return "body differs for \"" + title + "\": ours \"" + found->second.substr(0, 200) +
                   "\" scrapy \"" + body.substr(0, 200) + "\"";
    }
    for (const auto& [title, body] : ours)
        if (!peer.count(title))
            return "title missing in scrapy's: " + title;
    return std::string();
}

// Our run in a child process, so that every round starts with fresh modules; its result comes
// back through a pipe.
bool RunOursApart(const fs::path& folder, const std::string& startUrl, Result& result) {
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(ends[0]);
        Result mine;
        const bool ok = RunOurs(folder, startUrl, mine);
        char line[128];
        const int length =
            std::snprintf(line, sizeof line, "%d %.6f %ld\n", ok ? 1 : 0, mine.seconds, mine.records);
        ssize_t written = write(ends[1], line, static_cast<size_t>(length));
        (void)written;
        close(ends[1]);
        _exit(ok ? 0 : 1);
    }
    close(ends[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    waitpid(child, nullptr, 0);
    int ok = 0;
    return std::sscanf(text.c_str(), "%d %lf %ld", &ok, &result.seconds, &result.records) == 3 && ok == 1;
}

void PrintSide(const char* side, const std::vector<Result>& runs) {
    std::vector<double> seconds;
    for (const Result& run : runs)
        seconds.push_back(run.seconds);
    std::printf("%s:", side);
    for (double value : seconds)
        std::printf(" %.2f s", value);
    const double median = bench::Median(seconds);
    std::printf("; median %.2f s, %.1f pages/s, %.1f records/s\n", median, (kListPages + kArticles) / median,
                kArticles / median);
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const fs::path corpus = CorpusFolder(argc, argv);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rounds < 1) {
        std::fprintf(stderr, "bench_gather_site: rounds must be at least 1\n");
        return 1;
    }
    const std::vector<Article> articles = ReadArticles(corpus);
    if (articles.empty()) {
        std::fprintf(stderr, "bench_gather_site: no articles in %s\n", corpus.c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_gather_site_" + std::to_string(getpid()));
    const fs::path root = folder / "site";
    std::error_code error;
    fs::create_directories(folder, error);
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    if (!MakeSite(root, articles)) {
        std::fprintf(stderr, "bench_gather_site: cannot write the site into %s\n", root.c_str());
        return 1;
    }
    std::printf("site: %d list pages, %d article pages from %zu corpus articles, in %s; %d rounds\n",
                kListPages, kArticles, articles.size(), root.c_str(), rounds);

    std::vector<Result> ours, peer, peer16;
    std::string failure;
    {
        // The servers end before the folder goes.
        NginxServer nginx;
        std::unique_ptr<bench::ChildServer> fallback;
        std::string startUrl;
        if (nginx.Start(folder / "nginx", root)) {
            std::printf("server: nginx\n");
            startUrl = nginx.Url(ListPath(1));
        } else {
            std::printf("server: the project's loopback server (nginx could not be started)\n");
            fallback = std::make_unique<bench::ChildServer>([&root](httplib::Server& server) {
                server.set_mount_point("/", root.string());
                server.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
            });
            startUrl = fallback->Url(ListPath(1));
        }
        std::fflush(stdout);
        Contents expected;
        for (int round = 1; round <= rounds && failure.empty(); ++round) {
            const fs::path run = folder / ("round" + std::to_string(round));
            fs::create_directories(run, error);
            // The three sides in turn; the one that opens the round moves on each round.
            Result mine, theirs, theirs16;
            for (int i = 0; i < 3 && failure.empty(); ++i) {
                const int side = (round - 1 + i) % 3;
                if (side == 0) {
                    // Pages fetched as nginx logged them; the loopback server keeps no log.
                    const long before = fallback ? 0 : nginx.Requests();
                    if (!RunOursApart(run / "app", startUrl, mine))
                        failure = "our run did not complete";
                    else if (!fallback)
                        mine.pages = nginx.Requests() - before;
                } else if (!RunPeer(run / (side == 1 ? "peer.db" : "peer16.db"), startUrl, side == 1 ? 5 : 16,
                                    side == 1 ? theirs : theirs16)) {
                    failure = "the peer's run did not complete";
                }
            }
            if (!failure.empty())
                break;
            std::printf(
                "round %d: ours %.2f s, %ld records, %ld pages; scrapy %.2f s, %ld records, %ld pages; "
                "scrapy at 16 requests %.2f s, %ld records\n",
                round, mine.seconds, mine.records, mine.pages, theirs.seconds, theirs.records, theirs.pages,
                theirs16.seconds, theirs16.records);
            std::fflush(stdout);
            if (mine.records != kArticles || theirs.records != kArticles || theirs16.records != kArticles) {
                failure = "records: ours " + std::to_string(mine.records) + ", scrapy " +
                          std::to_string(theirs.records) + ", scrapy at 16 requests " +
                          std::to_string(theirs16.records) + " (all must be " + std::to_string(kArticles) +
                          ")";
                break;
            }
            const Contents peerRows = ReadContents(run / "peer.db");
            if (expected.empty())
                expected = peerRows;
            std::string difference = Difference(peerRows, expected);
            if (difference.empty())
                difference = Difference(ReadContents(run / "peer16.db"), expected);
            if (difference.empty())
                difference = Difference(ReadContents(run / "app" / "app.db"), expected);
            if (!difference.empty()) {
                failure = "round " + std::to_string(round) + ": " + difference;
                break;
            }
            ours.push_back(mine);
            peer.push_back(theirs);
            peer16.push_back(theirs16);
            fs::remove_all(run, error);
        }
    }
    fs::remove_all(folder, error);
    if (!failure.empty()) {
        std::printf("%s\n", failure.c_str());
        return 1;
    }
    std::printf("content: the same %d titles and bodies (white space folded) on both sides\n", kArticles);
    PrintSide("ours", ours);
    PrintSide("scrapy", peer);
    PrintSide("scrapy at 16 requests", peer16);
    std::vector<double> ourSeconds, peerSeconds;
    for (const Result& run : ours)
        ourSeconds.push_back(run.seconds);
    for (const Result& run : peer)
        peerSeconds.push_back(run.seconds);
    std::vector<double> peer16Seconds;
    for (const Result& run : peer16)
        peer16Seconds.push_back(run.seconds);
    std::printf("ratio at scrapy's 16 requests: %.2f\n",
                bench::Median(peer16Seconds) / bench::Median(ourSeconds));
    std::printf("ratio: %.2f\n", bench::Median(peerSeconds) / bench::Median(ourSeconds));
    return 0;
}
