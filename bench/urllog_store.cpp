// URL outcomes saved into a site's URL log and the known hashes read back, through the gathering
// server against the SQLite C API running the same statements with the same journal settings, open
// flags and opens (settings and table at each open, the column check of an existing log), its
// outcome's time by localtime_r as ours (glibc's localtime checks the zone file at every call).
// Both logs must end with the same rows (value for value, the times by their form) and give the
// same known hashes. Then the known hashes of the last run's logs are read page by page, as a
// remote client asks for them, against the peer reading key-set pages (a figure without a ratio).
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
#include "OrvoPlatform/core/PageMemory.h"
#include "OvSpiderSvr/ISpiderServer.h"

#include "BenchSupport.h"
#include "SqliteDigest.h"

namespace {

struct Outcome {
    std::string hash;
    std::string url;
    std::string title;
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
        row.hash = hash;
        row.url = "http://news.example.com/2012/03/article_" + std::to_string(id) +
                  ".html?from=list&page=" + std::to_string(id % 50);
        row.title = "Article number " + std::to_string(id) + " about the day's events";
        row.level = 1 + id % 4;
        row.flag = next() < 200 ? 1 : 2;
        outcomes.push_back(std::move(row));
    }
    return outcomes;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[gnu::noinline]] double RunOurs(ISpiderServer& server, const std::vector<Outcome>& outcomes,
                                 const std::string& code, std::vector<std::string>& known) {
    CString siteCode = CString::FromUtf8(code);
    CStringArray hashes;
    auto start = std::chrono::steady_clock::now();
    if (!server.OpenSpiderSiteLog(siteCode, hashes, nullptr, 0, nullptr, nullptr))
        return -1;
    COXObject row;
    for (const Outcome& outcome : outcomes) {
        row.SetAt(L"URLHASH", CString::FromUtf8(outcome.hash));
        row.SetAt(L"URLADDR", CString::FromUtf8(outcome.url));
        row.SetAt(L"URLTITLE", CString::FromUtf8(outcome.title));
        row.SetAt(L"URLLEVEL", CString::FromUtf8(std::to_string(outcome.level)));
        row.SetAt(L"SPIDERFLAG", outcome.flag == 2 ? L"2" : L"1");
        if (!server.SaveSpiderSiteURLLog(siteCode, &row, nullptr))
            return -1;
    }
    server.CloseSpiderSiteLog(siteCode, nullptr);
    hashes.RemoveAll();
    if (!server.OpenSpiderSiteLog(siteCode, hashes, nullptr, 0, nullptr, nullptr))
        return -1;
    server.CloseSpiderSiteLog(siteCode, nullptr);
    const double seconds = Seconds(start);
    known.clear();
    for (INT_PTR i = 0; i < hashes.GetSize(); ++i)
        known.push_back(hashes.GetAt(i).ToUtf8().GetString());
    return seconds;
}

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

[[gnu::noinline]] double RunPeer(const std::vector<Outcome>& outcomes, const std::string& path,
                                 std::vector<std::string>& known) {
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = OpenPeerLog(path, false);
    if (!db)
        return -1;
    sqlite3_stmt *count, *insertDone, *insertFailed, *updateDone, *updateFailed;
    sqlite3_prepare_v2(db, "SELECT COUNT(1) AS RECORDCOUNT  FROM SPIDERURLLOG WHERE URLHASH=?", -1, &count,
                       nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,"
                       "FAILEDCOUNT) VALUES(?,?,?,?,?,2,0)",
                       -1, &insertDone, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO SPIDERURLLOG(URLHASH,URLADDR,URLTITLE,URLLEVEL,SPIDERTIME,SPIDERFLAG,"
                       "FAILEDCOUNT) VALUES(?,?,?,?,?,1,1)",
                       -1, &insertFailed, nullptr);
    sqlite3_prepare_v2(db, "UPDATE SPIDERURLLOG SET SPIDERFLAG=2 WHERE URLHASH=?", -1, &updateDone, nullptr);
    sqlite3_prepare_v2(db, "UPDATE SPIDERURLLOG SET SPIDERFLAG=1,FAILEDCOUNT=FAILEDCOUNT+1 WHERE URLHASH=?",
                       -1, &updateFailed, nullptr);
    for (const Outcome& outcome : outcomes) {
        sqlite3_bind_text(count, 1, outcome.hash.c_str(), -1, SQLITE_TRANSIENT);
        int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
        sqlite3_reset(count);
        sqlite3_stmt* statement = rows > 0 ? (outcome.flag == 2 ? updateDone : updateFailed)
                                           : (outcome.flag == 2 ? insertDone : insertFailed);
        sqlite3_bind_text(statement, 1, outcome.hash.c_str(), -1, SQLITE_TRANSIENT);
        if (rows == 0) {
            char now[32];
            std::time_t t = std::time(nullptr);
            std::tm local;
            std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", localtime_r(&t, &local));
            sqlite3_bind_text(statement, 2, outcome.url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, outcome.title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 4, std::to_string(outcome.level).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 5, now, -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    for (sqlite3_stmt* statement : {count, insertDone, insertFailed, updateDone, updateFailed})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!(db = OpenPeerLog(path, true)))
        return -1;
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT URLHASH FROM SPIDERURLLOG WHERE (SPIDERFLAG=2 OR (SPIDERFLAG=1 AND FAILEDCOUNT>=2))", -1,
        &read, nullptr);
    std::vector<std::string> hashes;
    while (sqlite3_step(read) == SQLITE_ROW)
        hashes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    sqlite3_close(db);
    const double seconds = Seconds(start);
    known = std::move(hashes);
    return seconds;
}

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
    double best[2] = {1e30, 1e30};
    std::vector<std::string> known[2];
    std::string files[2];
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            int side = (round + i) % 2;
            std::string code = "run" + std::to_string(round) + "_" + std::to_string(side);
            files[side] = (folder / "applog" / ((side == 0 ? "site_" : "peer_") + code + ".log")).string();
            double seconds = side == 0 ? RunOurs(*server, outcomes, code, known[0])
                                       : RunPeer(outcomes, files[1], known[1]);
            if (seconds < 0) {
                std::fprintf(stderr, "run failed\n");
                return 1;
            }
            best[side] = std::min(best[side], seconds);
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
    std::printf("ours: %.3f s (%zu known hashes, log %s)\n", best[0], known[0].size(), digests[0].c_str());
    std::printf("peer: %.3f s (%zu known hashes, log %s)\n", best[1], known[1].size(), digests[1].c_str());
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
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
