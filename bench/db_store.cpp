// Record store benchmark: 100,000 records of 8 text columns (ASCII and Chinese values) inserted
// into a SQLite file in a temporary folder. Ours: COXDBConnection's bound ExecuteSQL of one
// "INSERT INTO NEWS VALUES(?,?,?,?,?,?,?,?)" per record (wide values, converted by the
// connection), inside BeginTransaction / Commit every 1,000 records, SQL logging off. The peer:
// the SQLite C API on another file of the same layout and settings (synchronous off on both, so
// that commits do not wait for the disk), one prepared INSERT, sqlite3_bind_text of the UTF-8
// values, step and reset per record, "BEGIN" / "COMMIT" every 1,000 records. Each round starts
// from an empty table (not timed); the sides alternate rounds and each side's best round counts.
// Both files must end with the same rows, value for value. Prints records/s of each and
// "ratio: X" last: the peer's time over ours (higher is better).
// Usage: bench_db_store [records] [rounds]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// The peer: one prepared INSERT, bound UTF-8 values, a transaction per block.
bool StorePeer(sqlite3* db, const std::vector<std::vector<std::string>>& records) {
    sqlite3_stmt* insert = nullptr;
    bool ok = SQLiteCheck(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), db, "prepare");
    for (size_t r = 0; ok && r < records.size(); ++r) {
        if (r % kBlock == 0)
            ok = SQLiteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        for (int c = 0; ok && c < kColumns; ++c) {
            const std::string& value = records[r][c];
            ok = SQLiteCheck(
                sqlite3_bind_text(insert, c + 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC),
                db, "bind");
        }
        ok = ok && SQLiteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        if (ok && (r % kBlock == kBlock - 1 || r + 1 == records.size()))
            ok = SQLiteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    sqlite3_finalize(insert);
    return ok;
}

// Ours: the connection's bound ExecuteSQL, a transaction per block.
bool StoreOurs(COXDBConnection& db, const std::vector<CStringArray>& records) {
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
    const std::string peerPath = folder + "/peer.db";

    // Each side's input in its own form: wide text for ours, UTF-8 for the peer.
    std::vector<std::vector<std::string>> peerRecords;
    std::vector<CStringArray> ourRecords(static_cast<size_t>(count));
    peerRecords.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        peerRecords.push_back(NewsValues(r));
        for (const std::string& value : peerRecords.back())
            ourRecords[static_cast<size_t>(r)].Add(CString::FromUtf8(value));
    }

    sqlite3* oursAdmin = nullptr;
    sqlite3* peer = nullptr;
    bool ok = SQLiteCheck(sqlite3_open(oursPath.c_str(), &oursAdmin), oursAdmin, "open") &&
              SQLiteCheck(sqlite3_open(peerPath.c_str(), &peer), peer, "open");
    COXDBConnection ours;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = CString::FromUtf8(oursPath);
    ours.SetConnInfo(info);
    ours.SetLogSQL(0);
    ok = ok && ours.Connect(nullptr) != 0;
    // The same settings on both files: no flush to disk at each commit, so that the figures
    // measure the code rather than the disk.
    ok = ok && ours.ExecuteSQL(L"PRAGMA synchronous=OFF", nullptr, nullptr) != 0 &&
         SQLiteCheck(sqlite3_exec(peer, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), peer, "pragma");

    double oursBest = 1e9, peerBest = 1e9;
    for (int round = 0; ok && round < rounds; ++round) {
        // The side that opens a round alternates.
        for (int turn = 0; ok && turn < 2; ++turn) {
            bool oursTurn = (round + turn) % 2 == 0;
            if (oursTurn) {
                ok = ResetTable(oursAdmin);
                double seconds = bench::Time([&] { ok = ok && StoreOurs(ours, ourRecords); });
                oursBest = std::min(oursBest, seconds);
            } else {
                ok = ResetTable(peer);
                double seconds = bench::Time([&] { ok = ok && StorePeer(peer, peerRecords); });
                peerBest = std::min(peerBest, seconds);
            }
        }
    }
    int status = 1;
    std::string oursDigest = ok ? Digest(oursAdmin) : "";
    std::string peerDigest = ok ? Digest(peer) : "";
    if (!ok || oursDigest.empty() || oursDigest != peerDigest) {
        std::fprintf(stderr, "stores differ or failed: ours %s, peer %s\n", oursDigest.c_str(),
                     peerDigest.c_str());
    } else {
        std::printf("SQLite files: %d records of %d text columns (%s), a transaction per %d\n", count,
                    kColumns, oursDigest.c_str(), kBlock);
        std::printf("bound ExecuteSQL:              %8.1f ms  %10.0f records/s\n", oursBest * 1e3,
                    count / oursBest);
        std::printf("SQLite C API, prepared INSERT: %8.1f ms  %10.0f records/s\n", peerBest * 1e3,
                    count / peerBest);
        std::printf("ratio: %.2f\n", peerBest / oursBest);
        status = 0;
    }
    ours.Close();
    sqlite3_close(oursAdmin);
    sqlite3_close(peer);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
