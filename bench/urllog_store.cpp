// URL outcomes saved into a site's URL log and the known hashes read back, through the gathering
// server against the SQLite C API running the same statements with the same journal settings, open
// flags and opens (settings and table at each open, the column check of an existing log), its
// outcome's time by localtime_r as ours (glibc's localtime checks the zone file at every call).
// Both logs must end with the same rows (value for value, the times by their form) and give the
// same known hashes. Then the known hashes of the last run's logs are read page by page, as a
// remote client asks for them, against the peer reading key-set pages (a figure without a ratio).
// A run's steps (the open, each stretch of 1,000 outcomes, the close and read-back) take turns
// between the sides, and each is timed by the processor time of its thread (its instructions and
// system calls, not the time it waits for a processor on a busy machine or for the disk to sync,
// which both sides ask for alike); the wall time is shown beside.
// Usage: bench_urllog_store [outcomes] [rounds]. Prints both times and "ratio: X" last
// (peer time / our time).
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OvSpiderSvr/ISpiderServer.h"

#include "BenchSupport.h"
#include "SqliteDigest.h"

namespace {

// An outcome as the gathering has it: its texts in the application's wide text.
struct Outcome {
    CString hash;
    CString url;
    CString title;
    int level;
    int flag;
};

// 20% failures and 10% repeats of earlier hashes.
std::vector<Outcome> MakeOutcomes(int count) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(static_cast<size_t>(count));
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int i = 0; i < count; ++i) {
        Outcome row;
        int id = (i > 10 && next() < 100) ? static_cast<int>(next() * static_cast<unsigned>(i) / 1000) : i;
        char hash[41];
        std::snprintf(hash, sizeof hash, "%08x%08x%08x%08x%08x", id * 2654435761u, id, id * 7, id ^ 0x5a5a,
                      id + 99);
        row.hash = CString::FromUtf8(hash);
        row.url = CString::FromUtf8("http://news.example.com/2012/03/article_" + std::to_string(id) +
                                    ".html?from=list&page=" + std::to_string(id % 50));
        row.title = CString::FromUtf8("Article number " + std::to_string(id) + " about the day's events");
        row.level = 1 + id % 4;
        row.flag = next() < 200 ? 1 : 2;
        outcomes.push_back(std::move(row));
    }
    return outcomes;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The outcomes of one stretch of a run: [first, last).
struct Stretch {
    size_t first;
    size_t last;
};

// Our run: the log opened, the outcomes saved stretch by stretch, then the log closed, opened
// again for its known hashes and closed. Each step returns false when it fails.
class OursRun {
public:
    OursRun(ISpiderServer& server, const std::string& code)
        : m_server(server), m_code(CString::FromUtf8(code)) {}

    [[gnu::noinline]] bool Open() {
        CStringArray hashes;
        return m_server.OpenSpiderSiteLog(m_code, hashes, nullptr, 0, nullptr, nullptr) != 0;
    }

    // Each outcome handed over as the gathering hands it (COXSpiderURLLog::SetURLItemSpiderFlag: its
    // texts viewed, its numbers as numbers; the facade passes it to the server as it is).
    [[gnu::noinline]] bool Save(const std::vector<Outcome>& outcomes, Stretch stretch) {
        for (size_t i = stretch.first; i < stretch.last; ++i) {
            const Outcome& outcome = outcomes[i];
            SPIDERURLOUTCOME saved;
            saved.hash = outcome.hash.view();
            saved.url = outcome.url.view();
            saved.title = outcome.title.view();
            saved.level = outcome.level;
            saved.flag = outcome.flag;
            if (!m_server.SaveSpiderSiteURLOutcome(m_code, saved, nullptr))
                return false;
        }
        return true;
    }

    [[gnu::noinline]] bool Finish() {
        m_server.CloseSpiderSiteLog(m_code, nullptr);
        if (!m_server.OpenSpiderSiteLog(m_code, m_hashes, nullptr, 0, nullptr, nullptr))
            return false;
        m_server.CloseSpiderSiteLog(m_code, nullptr);
        return true;
    }

    // The known hashes that Finish read, outside the clock.
    std::vector<std::string> Known() const {
        std::vector<std::string> known;
        for (INT_PTR i = 0; i < m_hashes.GetSize(); ++i)
            known.push_back(m_hashes.GetAt(i).ToUtf8().GetString());
        return known;
    }

private:
    ISpiderServer& m_server;
    CString m_code;
    CStringArray m_hashes;
};

// The peer's log opened as the gathering server opens one: the same open flags (no connection
// mutex), the same settings and the table made when missing; an existing file's FAILEDCOUNT column
// is checked by preparing a statement that names it. Null when the file cannot be opened.
sqlite3* OpenPeerLog(const std::string& path, bool exists) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=5000;", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS SPIDERURLLOG(URLHASH VARCHAR(50) PRIMARY KEY,URLADDR "
                 "VARCHAR(250),URLTITLE VARCHAR(200),URLLEVEL INT,SPIDERFLAG INT,FAILEDCOUNT INT DEFAULT 0,"
                 "SPIDERTIME DATETIME)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* probe = nullptr;
    if (exists && sqlite3_prepare_v2(db, "SELECT COUNT(FAILEDCOUNT) FROM SPIDERURLLOG", -1, &probe,
                                     nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_finalize(probe);
    return db;
}

// The peer's run in the same steps as ours.
class PeerRun {
public:
    explicit PeerRun(std::string path) : m_path(std::move(path)) {}
    ~PeerRun() { Close(); }

    [[gnu::noinline]] bool Open() {
        if (!(m_db = OpenPeerLog(m_path, false)))
            return false;
        sqlite3_prepare_v2(m_db, "SELECT COUNT(1) AS RECORDCOUNT  FROM SPIDERURLLOG WHERE URLHASH=?", -1,
                           &m_count, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,"
                           "FAILEDCOUNT) VALUES(?,?,?,?,?,2,0)",
                           -1, &m_insertDone, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,"
                           "FAILEDCOUNT) VALUES(?,?,?,?,?,1,1)",
                           -1, &m_insertFailed, nullptr);
        sqlite3_prepare_v2(m_db, "UPDATE SPIDERURLLOG SET SPIDERFLAG=2 WHERE URLHASH=?", -1, &m_updateDone,
                           nullptr);
        sqlite3_prepare_v2(m_db,
                           "UPDATE SPIDERURLLOG SET SPIDERFLAG=1,FAILEDCOUNT=FAILEDCOUNT+1 WHERE URLHASH=?",
                           -1, &m_updateFailed, nullptr);
        return true;
    }

    // Each outcome's texts converted to UTF-8 with the converter our connection uses, into one
    // buffer that stays valid while the statements run (bound without a copy, as ours are).
    [[gnu::noinline]] bool Save(const std::vector<Outcome>& outcomes, Stretch stretch) {
        for (size_t i = stretch.first; i < stretch.last; ++i) {
            const Outcome& outcome = outcomes[i];
            const std::wstring_view texts[3] = {outcome.hash.view(), outcome.url.view(),
                                                outcome.title.view()};
            size_t room = 0;
            for (std::wstring_view text : texts)
                room += text.size() * 4;
            if (m_bytes.size() < room)
                m_bytes.resize(room);
            std::string_view utf8[3];
            char* p = m_bytes.data();
            for (int t = 0; t < 3; ++t) {
                char* const start = p;
                p = WriteWideAsUtf8(p, texts[t]);
                utf8[t] = std::string_view(start, static_cast<size_t>(p - start));
            }
            auto bind = [](sqlite3_stmt* statement, int index, std::string_view text) {
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
            };
            bind(m_count, 1, utf8[0]);
            int rows = sqlite3_step(m_count) == SQLITE_ROW ? sqlite3_column_int(m_count, 0) : 0;
            sqlite3_reset(m_count);
            sqlite3_stmt* statement = rows > 0 ? (outcome.flag == 2 ? m_updateDone : m_updateFailed)
                                               : (outcome.flag == 2 ? m_insertDone : m_insertFailed);
            bind(statement, 1, utf8[0]);
            char now[32];
            const std::string level = std::to_string(outcome.level);
            if (rows == 0) {
                std::time_t t = std::time(nullptr);
                std::tm local;
                std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", localtime_r(&t, &local));
                bind(statement, 2, utf8[1]);
                bind(statement, 3, utf8[2]);
                bind(statement, 4, level);
                bind(statement, 5, now);
            }
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        return true;
    }

    [[gnu::noinline]] bool Finish() {
        Close();
        if (!(m_db = OpenPeerLog(m_path, true)))
            return false;
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT URLHASH FROM SPIDERURLLOG WHERE (SPIDERFLAG=2 OR (SPIDERFLAG=1 AND "
                           "FAILEDCOUNT>=2))",
                           -1, &read, nullptr);
        m_known.clear();
        while (sqlite3_step(read) == SQLITE_ROW)
            m_known.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
        sqlite3_finalize(read);
        sqlite3_close(m_db);
        m_db = nullptr;
        return true;
    }

    std::vector<std::string> Known() const { return m_known; }

private:
    void Close() {
        for (sqlite3_stmt** statement :
             {&m_count, &m_insertDone, &m_insertFailed, &m_updateDone, &m_updateFailed}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    std::string m_path;
    std::string m_bytes;
    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_count = nullptr, *m_insertDone = nullptr, *m_insertFailed = nullptr,
                 *m_updateDone = nullptr, *m_updateFailed = nullptr;
    std::vector<std::string> m_known;
};

// The known hashes of a stored log read page by page, as a remote client asks for them (pages of
// 1,000, the page count told by the first); -1 when a page fails.
double PagedOurs(ISpiderServer& server, const std::string& code, std::vector<std::string>& known) {
    CString siteCode = CString::FromUtf8(code);
    known.clear();
    auto start = std::chrono::steady_clock::now();
    int pageCount = 1;
    for (int page = 1; page <= pageCount; ++page) {
        CStringArray hashes;
        int pageSize = 1000;
        int count = 0;
        if (!server.OpenSpiderSiteLog(siteCode, hashes, nullptr, page, &pageSize, &count))
            return -1;
        if (page == 1)
            pageCount = count;
        for (INT_PTR i = 0; i < hashes.GetSize(); ++i)
            known.push_back(hashes.GetAt(i).ToUtf8().GetString());
    }
    server.CloseSpiderSiteLog(siteCode, nullptr);
    return Seconds(start);
}

// The peer's pages: the same known hashes 1,000 at a time, each page after the last hash of the one
// before (the hash is the key).
double PagedPeer(const std::string& path, std::vector<std::string>& known) {
    known.clear();
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = OpenPeerLog(path, true);
    if (!db)
        return -1;
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT URLHASH FROM SPIDERURLLOG WHERE (SPIDERFLAG=2 OR (SPIDERFLAG=1 AND "
                       "FAILEDCOUNT>=2)) AND URLHASH>? ORDER BY URLHASH LIMIT 1000",
                       -1, &read, nullptr);
    std::string last;
    for (size_t before = 0;; before = known.size()) {
        sqlite3_bind_text(read, 1, last.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(read) == SQLITE_ROW)
            known.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
        sqlite3_reset(read);
        if (known.size() == before)
            break;
        last = known.back();
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return Seconds(start);
}

// Every row of the URL log in hash order, each value with its type, the outcome's time by its
// length only (the two sides store different times); empty when the file cannot be read.
std::string LogDigest(const std::string& path) {
    sqlite3* db = nullptr;
    std::string digest;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        digest = bench::QueryDigest(
            db,
            "SELECT URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERFLAG,FAILEDCOUNT,LENGTH(SPIDERTIME) "
            "FROM SPIDERURLLOG ORDER BY URLHASH");
    sqlite3_close(db);
    return digest;
}

bool LoadModule(COXAppBase& app, const std::string& folder, const char* file) {
    void* module = dlopen((folder + "/" + file).c_str(), RTLD_NOW);
    auto init =
        module ? reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule")) : nullptr;
    if (!init || init(&app, 0) != 1) {
        std::fprintf(stderr, "cannot load %s from %s: %s\n", file, folder.c_str(), dlerror());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    KeepMemoryForPages();  // as the programs running the gathering server do; the peer runs here too
    bench::PrintLoadAverage();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_urllog_store_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "applog");
    setenv("ORVO_APP_DIR", folder.c_str(), 1);
    const std::string programFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();

    COXAppBase app;
    if (!LoadModule(app, programFolder, "OvAppDBAMod.so") ||
        !LoadModule(app, programFolder, "OvSpiderSvr.so"))
        return 1;
    auto* server = dynamic_cast<ISpiderServer*>(app.QueryInterface(L"GUID_OVSPIDERSERVER"));
    if (!server)
        return 1;
    std::vector<Outcome> outcomes = MakeOutcomes(count);
    std::printf("%d URL outcomes a run, best of %d rounds, SQLite files in %s\n", count, rounds,
                folder.c_str());
    // A run's steps (the open, each stretch of 1,000 outcomes, the close and read-back) take turns
    // between the sides, the one opening a step moving on by one each step, so that a busier spell
    // of the machine falls on both alike; each side's run is the sum of its steps.
    constexpr size_t kStretch = 1000;
    const size_t stretches = (outcomes.size() + kStretch - 1) / kStretch;
    bench::ThreadTimes best[2] = {{1e30, 1e30}, {1e30, 1e30}};
    std::vector<std::string> known[2];
    std::string files[2];
    for (int round = 0; round < rounds; ++round) {
        const std::string code = "run" + std::to_string(round);
        files[0] = (folder / "applog" / ("site_" + code + "_0.log")).string();
        files[1] = (folder / "applog" / ("peer_" + code + "_1.log")).string();
        OursRun ours(*server, code + "_0");
        PeerRun peer(files[1]);
        bench::ThreadTimes spent[2];
        bool ok = true;
        auto step = [&](size_t number, auto&& work) {
            for (size_t turn = 0; ok && turn < 2; ++turn) {
                const size_t side = (static_cast<size_t>(round) + number + turn) % 2;
                const bench::ThreadTimes times = bench::TimeThread([&] { ok = work(side); });
                spent[side].wall += times.wall;
                spent[side].processor += times.processor;
            }
        };
        step(0, [&](size_t side) { return side == 0 ? ours.Open() : peer.Open(); });
        for (size_t i = 0; i < stretches; ++i) {
            const Stretch stretch{i * kStretch, std::min(outcomes.size(), (i + 1) * kStretch)};
            step(i + 1, [&](size_t side) {
                return side == 0 ? ours.Save(outcomes, stretch) : peer.Save(outcomes, stretch);
            });
        }
        step(stretches + 1, [&](size_t side) { return side == 0 ? ours.Finish() : peer.Finish(); });
        if (!ok) {
            std::fprintf(stderr, "run failed\n");
            return 1;
        }
        known[0] = ours.Known();
        known[1] = peer.Known();
        for (int side = 0; side < 2; ++side) {
            best[side].wall = std::min(best[side].wall, spent[side].wall);
            best[side].processor = std::min(best[side].processor, spent[side].processor);
        }
    }
    // The last run's logs read again in pages, the sides taking turns; each side's median.
    std::vector<double> paged[2];
    std::vector<std::string> pagedKnown[2];
    const std::string lastCode = "run" + std::to_string(rounds - 1) + "_0";
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2; ++i) {
            int side = (round + i) % 2;
            double seconds =
                side == 0 ? PagedOurs(*server, lastCode, pagedKnown[0]) : PagedPeer(files[1], pagedKnown[1]);
            if (seconds < 0) {
                std::fprintf(stderr, "paged read failed\n");
                return 1;
            }
            paged[side].push_back(seconds);
        }
    }
    // The last run of each side: the same rows stored and the same hashes read back.
    const std::string digests[2] = {LogDigest(files[0]), LogDigest(files[1])};
    for (std::vector<std::string>& hashes : known)
        std::sort(hashes.begin(), hashes.end());
    for (int side = 0; side < 2; ++side)
        std::printf(
            "%s: %.3f s processor time, %.1f us an outcome, %.3f s wall time (%zu known hashes, log %s)\n",
            side == 0 ? "ours" : "peer", best[side].processor, best[side].processor * 1e6 / count,
            best[side].wall, known[side].size(), digests[side].c_str());
    for (int side = 0; side < 2; ++side) {
        std::sort(paged[side].begin(), paged[side].end());
        std::sort(pagedKnown[side].begin(), pagedKnown[side].end());
    }
    std::printf("read in pages of 1,000: ours %.3f s, peer (key-set pages) %.3f s (medians of 3)\n",
                paged[0][1], paged[1][1]);
    if (pagedKnown[0] != known[0] || pagedKnown[1] != known[1]) {
        std::fprintf(stderr, "the pages do not give the known hashes\n");
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (digests[0].empty() || digests[0] != digests[1] || known[0] != known[1]) {
        std::fprintf(stderr, "the two URL logs differ\n");
        return 1;
    }
    std::printf("ratio by wall time: %.2f\n", best[1].wall / best[0].wall);
    std::printf("ratio: %.2f\n", best[1].processor / best[0].processor);
    return 0;
}
