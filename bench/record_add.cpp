// Record store benchmark, the crawler's main road: records of a resource template added one by one
// with COvAppSQLServer::AddNewResTableRecord (the permission switch and the data log off) into a
// SQLite application database in a temporary folder, from 1 thread and from 4 threads. The
// template has 8 text fields: one is filled by a code template with a sequence code (automatic
// value method 4) and one is the duplicate-check field.
//
// The peer does with the SQLite C API, for each record, what the operation must do at least to
// stay right with concurrent writers: in one transaction (BEGIN IMMEDIATE) a bound duplicate-check
// SELECT, the record key's id mark read from and written back to SYSDBFLOWID, the bound INSERT and
// COMMIT, on one connection per thread; its connections run with the settings and open flags the
// SQL service gives its own (journal_mode=WAL, synchronous=NORMAL, no connection mutex), so both
// sides wait for the disk alike. Both sides are handed the records in the application's wide text,
// made before the clock (ours as the bag the add takes); the peer converts each record's values
// into UTF-8 with the converter the connection binds them with, inside its clock.
//
// The sides alternate (each configuration's first side changes round by round) and each side's
// best round counts. After every round the two databases must hold the same records: the same
// texts with the same storage types, ids 1 to N on both, and on our side a distinct code per
// record (the codes and the id each record got differ by design). Prints records/s and the 50th and 95th
// percentile latency of one record for each side and thread count, and "ratio: X" last: the peer's time over
// ours with 4 threads (higher is better), or with the one thread count asked by --threads (for a
// profile of one configuration). Usage: bench_record_add [records] [rounds] [folder] [--threads N]
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvPowerServer.h"

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kResId = 100;
const char kCreate[] =
    "CREATE TABLE REC (RECID INTEGER PRIMARY KEY, TITLE VARCHAR(200), URL VARCHAR(200), AUTHOR VARCHAR(50),"
    " SOURCE VARCHAR(50), PUBDATE VARCHAR(20), SIZE VARCHAR(20), BODY TEXT, CODE VARCHAR(40));"
    "CREATE INDEX REC_URL ON REC (URL);"
    "CREATE TABLE SYSDBFLOWID (TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT);";

// The text values of record n of thread t, in the order TITLE, URL, AUTHOR, SOURCE, PUBDATE, SIZE, BODY.
std::vector<std::string> Values(int t, int n) {
    std::string id = std::to_string(t) + "-" + std::to_string(n);
    return {
        "第" + id + "条新闻: Markets close higher 市场收高",
        "http://news.example.com/2024/05/" + id + ".html?from=rss",
        n % 3 ? "张伟" : "Li Na",
        n % 2 ? "新华社" : "Reuters",
        "2024-05-" + std::to_string(10 + n % 20) + " 08:30:00",
        std::to_string(n * 7 % 100000),
        "正文 " + id + ": 今天上午，有关部门发布了最新的统计数据。The figures were released this morning."};
}

const wchar_t* const kFields[] = {L"TITLE", L"URL", L"AUTHOR", L"SOURCE", L"PUBDATE", L"SIZE", L"BODY"};
constexpr int kValues = 7;

// Record n's values in the application's wide text, the record of thread n % threads.
using WideRecords = std::vector<std::vector<CString>>;
WideRecords WideValues(int records, int threads) {
    WideRecords wide(static_cast<size_t>(records));
    for (int n = 0; n < records; ++n)
        for (const std::string& value : Values(n % threads, n))
            wide[static_cast<size_t>(n)].push_back(CString::FromUtf8(value.c_str()));
    return wide;
}

bool MakeDatabase(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

// The metadata object: serves the one template, read-only, so any thread may ask.
class BenchMetadata : public CObject, public IComClientObject {
public:
    BenchMetadata() {
        auto row = [](std::initializer_list<std::pair<const wchar_t*, CString>> pairs) {
            auto* bag = new COXObject;
            for (const auto& [key, value] : pairs)
                bag->SetAt(key, value);
            return bag;
        };
        COXObject* templ = row({{L"SYSRESID", L"100"},
                                {L"SYSRESCODE", L"REC"},
                                {L"SYSRESNAME", L"记录"},
                                {L"TABLENAME", L"REC"}});
        COXObject* dict =
            row({{L"TABLENAME", L"REC"}, {L"KEYFIELDNAME", L"RECID"}, {L"NAMEFIELDNAME", L"TITLE"}});
        COXRecordSet fields;
        fields.Add(row(
            {{L"FIELDID", L"1"}, {L"FIELDNAME", L"RECID"}, {L"FIELDTYPE", L"2"}, {L"PRIMARYFLAG", L"1"}}));
        int id = 2;
        for (const wchar_t* name : kFields) {
            COXObject* field = row({{L"FIELDID", COXStringHelper::toString(id++)},
                                    {L"FIELDNAME", name},
                                    {L"FIELDTYPE", CString(name) == L"BODY" ? L"4" : L"0"},
                                    {L"FIELDLEN", L"200"}});
            if (CString(name) == L"URL")
                field->SetAt(L"CHKEXISTFLAG", L"1");
            fields.Add(field);
        }
        fields.Add(row({{L"FIELDID", L"9"},
                        {L"FIELDNAME", L"CODE"},
                        {L"FIELDTYPE", L"0"},
                        {L"FIELDLEN", L"40"},
                        {L"AUTOVALUEMETHOD", L"4"},
                        {L"AUTOCODETEMPL", L"NEWS%Y%m@SEQCODE@"}}));
        m_res.InitProps(templ);
        m_res.InitTableDict(dict);
        m_res.LoadTableFields(&fields);
        delete templ;
        delete dict;
    }
    IResObject* GetResObject(int resId, int, CString* error) override {
        if (resId == kResId)
            return &m_res;
        if (error)
            *error = L"no template";
        return nullptr;
    }

private:
    CSysResObject m_res;
};

struct Run {
    double seconds = 0;
    double processor = 0;           // processor seconds of the threads, all together
    std::vector<double> latencies;  // seconds per record
    int failures = 0;
};

// Runs work(t, part) on threads threads at once, each filling its own part; the time from the
// start to the last thread's end and every part's latencies and failures.
Run RunThreads(int threads, const std::function<void(int t, Run& part)>& work) {
    std::vector<Run> parts(threads);
    auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const double processor = bench::ThreadProcessorSeconds();
            work(t, parts[t]);
            parts[t].processor = bench::ThreadProcessorSeconds() - processor;
        });
    for (auto& worker : workers)
        worker.join();
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const Run& part : parts) {
        run.latencies.insert(run.latencies.end(), part.latencies.begin(), part.latencies.end());
        run.failures += part.failures;
        run.processor += part.processor;
    }
    return run;
}

// Ours: AddNewResTableRecord from each thread over its share of the records, each record's bag
// made before the clock.
Run RunOurs(COvAppSQLServer& service, const std::string& path, const WideRecords& wide, int threads) {
    service.ReleaseAllConnections();
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = CString::FromUtf8(path.c_str());
    service.SetAppDBConnInfo(0, &info);
    const int records = static_cast<int>(wide.size());
    std::vector<std::unique_ptr<COXObject>> bags;
    for (const std::vector<CString>& values : wide) {
        bags.push_back(std::make_unique<COXObject>());
        for (int f = 0; f < kValues; ++f)
            bags.back()->SetAt(kFields[f], values[static_cast<size_t>(f)]);
    }
    return RunThreads(threads, [&](int t, Run& part) {
        for (int n = t; n < records; n += threads) {
            COXObject& record = *bags[static_cast<size_t>(n)];
            auto begin = Clock::now();
            int key = 0;
            CString error;
            if (!service.AddNewResTableRecord(kResId, &key, &record, 0, -1, &error, nullptr)) {
                if (part.failures++ == 0)
                    std::fprintf(stderr, "add failed: %s\n", error.ToUtf8().GetString());
            }
            part.latencies.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
        }
    });
}

// The peer: one connection per thread in WAL with synchronous=NORMAL, as the SQL service's; per
// record what the add must keep true under concurrent writers, in one transaction: BEGIN IMMEDIATE,
// the bound duplicate check, the id mark read from and written back to SYSDBFLOWID (ids survive the
// process and no two writers take one), the bound INSERT and COMMIT.
Run RunPeer(const std::string& path, const WideRecords& wide, int threads) {
    const int records = static_cast<int>(wide.size());
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "INSERT INTO SYSDBFLOWID (TABLENAME, FIELDNAME, MAXRECDID) VALUES ('REC', 'RECID', 0)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return RunThreads(threads, [&](int t, Run& part) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_busy_timeout(db, 60000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_stmt *select = nullptr, *insert = nullptr, *begin = nullptr, *commit = nullptr,
                     *rollback = nullptr, *readMark = nullptr, *writeMark = nullptr;
        sqlite3_prepare_v2(db, "SELECT RECID FROM REC WHERE URL=?", -1, &select, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO REC (RECID, TITLE, URL, AUTHOR, SOURCE, PUBDATE, SIZE, BODY, CODE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME=? AND FIELDNAME=?", -1,
                           &readMark, nullptr);
        sqlite3_prepare_v2(db, "UPDATE SYSDBFLOWID SET MAXRECDID=? WHERE TABLENAME=? AND FIELDNAME=?", -1,
                           &writeMark, nullptr);
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
        sqlite3_prepare_v2(db, "ROLLBACK", -1, &rollback, nullptr);
        auto bindNames = [](sqlite3_stmt* stmt, int first) {
            sqlite3_bind_text(stmt, first, "REC", 3, SQLITE_STATIC);
            sqlite3_bind_text(stmt, first + 1, "RECID", 5, SQLITE_STATIC);
        };
        std::string bytes;
        for (int n = t; n < records; n += threads) {
            auto started = Clock::now();
            // The values in UTF-8, in one buffer with room for four bytes a character.
            const std::vector<CString>& record = wide[static_cast<size_t>(n)];
            size_t room = 0;
            for (const CString& value : record)
                room += value.view().size() * 4;
            if (bytes.size() < room)
                bytes.resize(room);
            std::string_view values[kValues];
            char* p = bytes.data();
            for (int c = 0; c < kValues; ++c) {
                char* const start = p;
                p = WriteWideAsUtf8(p, record[static_cast<size_t>(c)].view());
                values[c] = std::string_view(start, static_cast<size_t>(p - start));
            }
            bool ok = sqlite3_step(begin) == SQLITE_DONE;
            sqlite3_reset(begin);
            if (ok) {
                sqlite3_bind_text(select, 1, values[1].data(), static_cast<int>(values[1].size()),
                                  SQLITE_STATIC);
                const bool duplicate = sqlite3_step(select) == SQLITE_ROW;
                sqlite3_reset(select);
                bindNames(readMark, 1);
                ok = !duplicate && sqlite3_step(readMark) == SQLITE_ROW;
                const int id = ok ? sqlite3_column_int(readMark, 0) + 1 : 0;
                sqlite3_reset(readMark);
                if (ok) {
                    sqlite3_bind_int(writeMark, 1, id);
                    bindNames(writeMark, 2);
                    ok = sqlite3_step(writeMark) == SQLITE_DONE;
                    sqlite3_reset(writeMark);
                }
                if (ok) {
                    std::string code = "NEWS202405" + std::to_string(id);
                    sqlite3_bind_int(insert, 1, id);
                    for (int c = 0; c < 7; ++c)
                        sqlite3_bind_text(insert, c + 2, values[c].data(), static_cast<int>(values[c].size()),
                                          SQLITE_STATIC);
                    sqlite3_bind_text(insert, 9, code.data(), static_cast<int>(code.size()),
                                      SQLITE_TRANSIENT);
                    ok = sqlite3_step(insert) == SQLITE_DONE;
                    sqlite3_reset(insert);
                }
                sqlite3_stmt* end = ok ? commit : rollback;
                ok = sqlite3_step(end) == SQLITE_DONE && ok;
                sqlite3_reset(end);
            }
            if (!ok && part.failures++ == 0)
                std::fprintf(stderr, "peer insert failed: %s\n", sqlite3_errmsg(db));
            part.latencies.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        }
        for (sqlite3_stmt* stmt : {select, insert, begin, commit, rollback, readMark, writeMark})
            sqlite3_finalize(stmt);
        sqlite3_close(db);
    });
}

// A failure text when the databases of the two sides do not hold the same records, else empty.
std::string Differences(const std::string& ours, const std::string& peer, int records) {
    sqlite3* db = nullptr;
    std::string text;
    auto count = [&](const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        long long n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        else
            text = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return n;
    };
    if (sqlite3_open_v2(ours.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + ours;
    }
    char* quoted = sqlite3_mprintf("ATTACH %Q AS peer", peer.c_str());
    sqlite3_exec(db, quoted, nullptr, nullptr, nullptr);
    sqlite3_free(quoted);
    const std::string texts =
        "SELECT TITLE, typeof(TITLE), URL, typeof(URL), AUTHOR, typeof(AUTHOR), SOURCE, typeof(SOURCE), "
        "PUBDATE, typeof(PUBDATE), SIZE, typeof(SIZE), BODY, typeof(BODY), typeof(RECID) FROM ";
    const long long n = records;
    if (count("SELECT COUNT(*) FROM main.REC") != n || count("SELECT COUNT(*) FROM peer.REC") != n)
        text = "the record counts differ from " + std::to_string(records);
    else if (count("SELECT COUNT(*) FROM (" + texts + "main.REC EXCEPT " + texts + "peer.REC)") != 0)
        text = "our records differ from the peer's";
    else if (count("SELECT COUNT(*) FROM main.REC WHERE RECID BETWEEN 1 AND " + std::to_string(records)) !=
                 n ||
             count("SELECT COUNT(*) FROM peer.REC WHERE RECID BETWEEN 1 AND " + std::to_string(records)) != n)
        text = "the ids are not 1 to " + std::to_string(records);
    else if (count("SELECT COUNT(DISTINCT CODE) FROM main.REC WHERE CODE LIKE 'NEWS%'") != n)
        text = "our codes are not one per record";
    sqlite3_close(db);
    return text;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void Print(const char* side, int threads, int records, const Run& run) {
    std::printf("%-5s %d thread%s: %8.0f records/s  p50 %7.3f ms  p95 %7.3f ms  CPU %6.1f us a record%s\n",
                side, threads, threads == 1 ? " " : "s", records / run.seconds,
                Percentile(run.latencies, 0.50) * 1000, Percentile(run.latencies, 0.95) * 1000,
                run.processor / records * 1e6, run.failures ? "  (failures!)" : "");
}

// A module beside the program.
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
    bench::PrintLoadAverage();
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string onlyThreads = bench::TakeOption(args, "--threads");
    const size_t given = args.size();
    const int records = given > 0 ? std::max(1, std::atoi(args[0].c_str())) : 10000;
    const int rounds = given > 1 ? std::max(1, std::atoi(args[1].c_str())) : 2;
    std::filesystem::path folder =
        given > 2 ? std::filesystem::path(args[2])
                  : std::filesystem::temp_directory_path() / ("bench_record_add_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string programFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();

    COXAppBase app;
    if (!LoadModule(app, programFolder, "OvAppDBAMod.so") ||
        !LoadModule(app, programFolder, "OvComClient.so"))
        return 1;
    BenchMetadata metadata;
    COvAppSQLServer service;
    COvPowerServer power;
    power.EnablePower(0);
    power.EnableDataLog(0);
    app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
    app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);

    std::printf("%d records a run, best of %d rounds, SQLite files in %s\n", records, rounds, folder.c_str());
    std::vector<int> threadCounts = {1, 4};
    if (!onlyThreads.empty())
        threadCounts = {std::max(1, std::atoi(onlyThreads.c_str()))};
    double ratio = 0;
    for (int threads : threadCounts) {
        const WideRecords wide = WideValues(records, threads);
        Run best[2];
        std::vector<double> seconds[2];
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 2; ++i) {
                int side = (round + i) % 2;
                std::string path = (folder / ("run_" + std::to_string(threads) + "_" + std::to_string(round) +
                                              "_" + std::to_string(side) + ".db"))
                                       .string();
                if (!MakeDatabase(path))
                    return 1;
                Run run = side == 0 ? RunOurs(service, path, wide, threads) : RunPeer(path, wide, threads);
                seconds[side].push_back(run.seconds);
                if (round == 0 || run.seconds < best[side].seconds)
                    best[side] = std::move(run);
            }
            const std::string prefix =
                (folder / ("run_" + std::to_string(threads) + "_" + std::to_string(round) + "_")).string();
            std::string differences = Differences(prefix + "0.db", prefix + "1.db", records);
            if (!differences.empty()) {
                std::fprintf(stderr, "%d threads, round %d: %s\n", threads, round + 1, differences.c_str());
                return 1;
            }
        }
        Print("ours", threads, records, best[0]);
        Print("peer", threads, records, best[1]);
        const double oursMedian = bench::Median(seconds[0]);
        std::printf("medians of the rounds, %d thread%s: ours %.3f s, peer %.3f s, peer/ours %.2f\n", threads,
                    threads == 1 ? "" : "s", oursMedian, bench::Median(seconds[1]),
                    oursMedian > 0 ? bench::Median(seconds[1]) / oursMedian : 0.0);
        if (threads == threadCounts.back())
            ratio = best[1].seconds / best[0].seconds;
    }
    service.ReleaseAllConnections();
    std::error_code ignored;
    if (given <= 2)
        std::filesystem::remove_all(folder, ignored);
    std::printf("ratio: %.2f\n", ratio);
    return 0;
}
