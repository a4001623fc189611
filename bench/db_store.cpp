// Record store benchmark: 100,000 records of 8 text columns (ASCII and Chinese values) inserted
// into a SQLite file in a temporary folder. Ours: COXDBConnection's bound ExecuteSQL of one
// "INSERT INTO NEWS VALUES(?,?,?,?,?,?,?,?)" per record (wide values, converted by the
// connection), inside BeginTransaction / Commit every 1,000 records, SQL logging off. The peer:
// the SQLite C API on another file of the same layout, settings and open flags (synchronous off on
// both, so that commits do not wait for the disk; no connection mutex on either), handed the same
// wide records and converting each record's values to UTF-8 with the same converter, one prepared
// INSERT, sqlite3_bind_text of the UTF-8 values, step and reset per record, "BEGIN" / "COMMIT"
// every 1,000 records. Shown beside, not in the ratio: the same peer handed records already in
// UTF-8. Each round starts from an empty table (not timed); the sides take turns, the one that
// opens a round moving on by one each round, and each side's best round counts. Every file must
// end with the same rows, value for value. Prints records/s of each and "ratio: X" last: the
// peer's time over ours (higher is better).
// Usage: bench_db_store [records] [rounds]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvAppDBAMod/OXDBConnection.h"

#include "BenchSupport.h"
#include "NewsRows.h"
#include "SqliteDigest.h"

namespace {

using bench::NewsValues;
using bench::SQLiteCheck;

constexpr int kColumns = 8;
constexpr int kBlock = 1000;
const char kCreate[] =
    "CREATE TABLE NEWS(TITLE VARCHAR(200), URL VARCHAR(200), AUTHOR VARCHAR(50), SOURCE VARCHAR(50),"
    "PUBDATE VARCHAR(20), SIZE VARCHAR(20), STATE VARCHAR(10), BODY TEXT)";
const char kInsert[] = "INSERT INTO NEWS VALUES(?,?,?,?,?,?,?,?)";

// An empty NEWS table in the file.
bool ResetTable(sqlite3* db) {
    return SQLiteCheck(sqlite3_exec(db, "DROP TABLE IF EXISTS NEWS", nullptr, nullptr, nullptr), db,
                       "drop") &&
           SQLiteCheck(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), db, "create");
}

// The peer: one prepared INSERT, bound UTF-8 values, a transaction per block. values(r, out)
// puts record r's values as UTF-8 into out, valid until the next call.
template <class Values>
bool StorePeer(sqlite3* db, size_t count, Values values) {
    sqlite3_stmt* insert = nullptr;
    bool ok = SQLiteCheck(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), db, "prepare");
    std::string_view record[kColumns];
    for (size_t r = 0; ok && r < count; ++r) {
        if (r % kBlock == 0)
            ok = SQLiteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        values(r, record);
        for (int c = 0; ok && c < kColumns; ++c)
            ok = SQLiteCheck(sqlite3_bind_text(insert, c + 1, record[c].data(),
                                               static_cast<int>(record[c].size()), SQLITE_STATIC),
                             db, "bind");
        ok = ok && SQLiteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        if (ok && (r % kBlock == kBlock - 1 || r + 1 == count))
            ok = SQLiteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_finalize(insert);
    return ok;
}

// The peer on the application's wide records: each record's values converted into one buffer
// with room for four bytes a character, as the connection converts them. Each side's store is a
// function of its own (not inlined), so that a profiler can tell the sides apart.
[[gnu::noinline]] bool StorePeerWide(sqlite3* db, const std::vector<CStringArray>& records) {
    std::string bytes;
    return StorePeer(db, records.size(), [&](size_t r, std::string_view* out) {
        const CString* const first = records[r].GetData();
        size_t room = 0;
        for (int c = 0; c < kColumns; ++c)
            room += first[c].view().size() * 4;
        if (bytes.size() < room)
            bytes.resize(room);
        char* p = bytes.data();
        for (int c = 0; c < kColumns; ++c) {
            char* const start = p;
            p = WriteWideAsUtf8(p, first[c].view());
            out[c] = std::string_view(start, static_cast<size_t>(p - start));
        }
    });
}

// The peer on records already in UTF-8 (shown beside: no conversion).
[[gnu::noinline]] bool StorePeerUtf8(sqlite3* db, const std::vector<std::vector<std::string>>& records) {
    return StorePeer(db, records.size(), [&](size_t r, std::string_view* out) {
        for (int c = 0; c < kColumns; ++c)
            out[c] = records[r][static_cast<size_t>(c)];
    });
}

// Ours: the connection's bound ExecuteSQL, a transaction per block.
[[gnu::noinline]] bool StoreOurs(COXDBConnection& db, const std::vector<CStringArray>& records) {
    const CString insert = CString::FromUtf8(kInsert);
    IDbTransaction* transaction = nullptr;
    for (size_t r = 0; r < records.size(); ++r) {
        if (r % kBlock == 0 && !(transaction = db.BeginTransaction()))
            return false;
        if (!db.ExecuteSQL(insert, records[r], nullptr, nullptr))
            return false;
        if ((r % kBlock == kBlock - 1 || r + 1 == records.size()) && !transaction->Commit())
            return false;
    }
    return true;
}

// Every value of the news table with its type, row by row in insertion order.
std::string Digest(sqlite3* db) {
    return bench::QueryDigest(db, "SELECT * FROM NEWS ORDER BY rowid");
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string folder = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string oursPath = folder + "/ours.db";

    // The application's records in wide text, and the same in UTF-8 for the peer shown beside.
    std::vector<std::vector<std::string>> utf8Records;
    std::vector<CStringArray> records(static_cast<size_t>(count));
    utf8Records.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        utf8Records.push_back(NewsValues(r));
        for (const std::string& value : utf8Records.back())
            records[static_cast<size_t>(r)].Add(CString::FromUtf8(value));
    }

    // Both peers open their files as the connection opens its own: no SQLite connection mutex.
    const int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    sqlite3* oursAdmin = nullptr;
    sqlite3* peers[2] = {nullptr, nullptr};
    bool ok = SQLiteCheck(sqlite3_open(oursPath.c_str(), &oursAdmin), oursAdmin, "open");
    for (int i = 0; ok && i < 2; ++i) {
        const std::string path = folder + (i == 0 ? "/peer.db" : "/peer-utf8.db");
        ok = SQLiteCheck(sqlite3_open_v2(path.c_str(), &peers[i], openFlags, nullptr), peers[i], "open");
    }
    COXDBConnection ours;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = CString::FromUtf8(oursPath);
    ours.SetConnInfo(info);
    ours.SetLogSQL(0);
    ok = ok && ours.Connect(nullptr) != 0;
    // The same settings on every file: no flush to disk at each commit, so that the figures
    // measure the code rather than the disk.
    ok = ok && ours.ExecuteSQL(L"PRAGMA synchronous=OFF", nullptr, nullptr) != 0;
    for (sqlite3* peer : peers)
        ok = ok && SQLiteCheck(sqlite3_exec(peer, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), peer,
                               "pragma");

    // Sides: ours, the peer on wide records, the peer on UTF-8 records.
    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; ok && round < rounds; ++round) {
        for (int turn = 0; ok && turn < 3; ++turn) {
            const int side = (round + turn) % 3;
            sqlite3* db = side == 0 ? oursAdmin : peers[side - 1];
            ok = ResetTable(db);
            double seconds = bench::Time([&] {
                if (side == 0)
                    ok = ok && StoreOurs(ours, records);
                else if (side == 1)
                    ok = ok && StorePeerWide(db, records);
                else
                    ok = ok && StorePeerUtf8(db, utf8Records);
            });
            best[side] = std::min(best[side], seconds);
        }
    }
    int status = 1;
    const std::string digests[3] = {ok ? Digest(oursAdmin) : "", ok ? Digest(peers[0]) : "",
                                    ok ? Digest(peers[1]) : ""};
    if (!ok || digests[0].empty() || digests[0] != digests[1] || digests[0] != digests[2]) {
        std::fprintf(stderr, "stores differ or failed: ours %s, peer %s, peer on UTF-8 %s\n",
                     digests[0].c_str(), digests[1].c_str(), digests[2].c_str());
    } else {
        std::printf("SQLite files: %d records of %d text columns (%s), a transaction per %d\n", count,
                    kColumns, digests[0].c_str(), kBlock);
        std::printf("bound ExecuteSQL:                         %8.1f ms  %10.0f records/s\n", best[0] * 1e3,
                    count / best[0]);
        std::printf("SQLite C API, prepared INSERT:            %8.1f ms  %10.0f records/s\n", best[1] * 1e3,
                    count / best[1]);
        std::printf("the same handed UTF-8 (no conversion):    %8.1f ms  %10.0f records/s\n", best[2] * 1e3,
                    count / best[2]);
        std::printf("ratio against the peer handed UTF-8: %.2f\n", best[2] / best[0]);
        std::printf("ratio: %.2f\n", best[1] / best[0]);
        status = 0;
    }
    ours.Close();
    sqlite3_close(oursAdmin);
    for (sqlite3* peer : peers)
        sqlite3_close(peer);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
