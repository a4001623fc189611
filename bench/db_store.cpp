// Record store benchmark: 100,000 records of 8 text columns (ASCII and Chinese values) inserted
// into a SQLite file in a temporary folder. Ours: COXDBConnection's "INSERT INTO NEWS
// VALUES(?,?,?,?,?,?,?,?)" kept by the caller (PrepareStatement) and run with each record's values
// (wide values, converted by the connection), inside BeginTransaction / Commit every 1,000
// records, SQL logging off; beside it, the bound ExecuteSQL of the same text, which finds its
// statement in the connection's cache each record. The peer:
// the SQLite C API on another file of the same layout, settings and open flags (synchronous off on
// both, so that commits do not wait for the disk; no connection mutex on either), handed the same
// wide records and converting each record's values to UTF-8 with the same converter, one prepared
// INSERT, sqlite3_bind_text of the UTF-8 values, step and reset per record, "BEGIN" / "COMMIT"
// every 1,000 records. Shown beside, not in the ratio: the same peer handed records already in
// UTF-8, and ours by the statement's text. Each round starts from a table emptied through the side's own
// connection (not timed) and stores every record on each side, the sides taking turns block by block (a
// transaction each), the one that opens a block moving on by one each block; each side's best round by the
// processor time of its thread counts (the wall time shown beside). Every file must end with the same rows,
// value for value. Prints records/s of each and "ratio: X" last: the peer's time over ours (higher is
// better). Usage: bench_db_store [records] [rounds]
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

// The same through our connection: emptied by another connection, its file would change under it,
// so that its first statement of each round read the schema and its pages again and prepared the
// INSERT anew, where the peer's connection keeps its own.
bool ResetTable(COXDBConnection& db) {
    return db.ExecuteSQL(L"DROP TABLE IF EXISTS NEWS", nullptr, nullptr) &&
           db.ExecuteSQL(CString::FromUtf8(kCreate), nullptr, nullptr);
}

// The records of one transaction: [first, last).
struct Block {
    size_t first;
    size_t last;
};

// A peer's file and its INSERT, prepared at its first block of a round (as ours is prepared again
// at its first statement after its table was made anew) and finalised at the round's end.
struct PeerFile {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    void EndRound() {
        sqlite3_finalize(insert);
        insert = nullptr;
    }
};

// The peer: one prepared INSERT, bound UTF-8 values, one transaction for the block. values(r, out)
// puts record r's values as UTF-8 into out, valid until the next call.
template <class Values>
bool StorePeer(PeerFile& file, Block block, Values values) {
    sqlite3* const db = file.db;
    bool ok =
        file.insert || SQLiteCheck(sqlite3_prepare_v2(db, kInsert, -1, &file.insert, nullptr), db, "prepare");
    ok = ok && SQLiteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    std::string_view record[kColumns];
    for (size_t r = block.first; ok && r < block.last; ++r) {
        values(r, record);
        for (int c = 0; ok && c < kColumns; ++c)
            ok = SQLiteCheck(sqlite3_bind_text(file.insert, c + 1, record[c].data(),
                                               static_cast<int>(record[c].size()), SQLITE_STATIC),
                             db, "bind");
        ok = ok && SQLiteCheck(sqlite3_step(file.insert), db, "insert");
        sqlite3_reset(file.insert);
    }
    return ok && SQLiteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// The peer on the application's wide records: each record's values converted into one buffer
// with room for four bytes a character, as the connection converts them. Each side's store is a
// function of its own (not inlined), so that a profiler can tell the sides apart.
[[gnu::noinline]] bool StorePeerWide(PeerFile& file, Block block, const std::vector<CStringArray>& records) {
    static std::string bytes;
    return StorePeer(file, block, [&](size_t r, std::string_view* out) {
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
[[gnu::noinline]] bool StorePeerUtf8(PeerFile& file, Block block,
                                     const std::vector<std::vector<std::string>>& records) {
    return StorePeer(file, block, [&](size_t r, std::string_view* out) {
        for (int c = 0; c < kColumns; ++c)
            out[c] = records[r][static_cast<size_t>(c)];
    });
}

// Ours: the INSERT kept by the caller (PrepareStatement), run with each record's values, one
// transaction for the block.
[[gnu::noinline]] bool StoreOurs(COXDBConnection& db, IDbStatement& insert, Block block,
                                 const std::vector<CStringArray>& records) {
    IDbTransaction* const transaction = db.BeginTransaction();
    if (!transaction)
        return false;
    for (size_t r = block.first; r < block.last; ++r) {
        if (!insert.Execute(records[r], nullptr, nullptr))
            return false;
    }
    return transaction->Commit() != 0;
}

// Ours by the statement's text: the bound ExecuteSQL, which finds the statement in the
// connection's cache each record (shown beside).
[[gnu::noinline]] bool StoreOursByText(COXDBConnection& db, Block block,
                                       const std::vector<CStringArray>& records) {
    static const CString insert = CString::FromUtf8(kInsert);
    IDbTransaction* const transaction = db.BeginTransaction();
    if (!transaction)
        return false;
    for (size_t r = block.first; r < block.last; ++r) {
        if (!db.ExecuteSQL(insert, records[r], nullptr, nullptr))
            return false;
    }
    return transaction->Commit() != 0;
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
    const std::string oursPaths[2] = {folder + "/ours.db", folder + "/ours-text.db"};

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
    PeerFile peers[2];
    bool ok = true;
    for (int i = 0; ok && i < 2; ++i) {
        const std::string path = folder + (i == 0 ? "/peer.db" : "/peer-utf8.db");
        ok =
            SQLiteCheck(sqlite3_open_v2(path.c_str(), &peers[i].db, openFlags, nullptr), peers[i].db, "open");
    }
    // Ours twice: with the INSERT kept by the caller, and by its text (shown beside).
    COXDBConnection ours[2];
    for (int i = 0; i < 2; ++i) {
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = CString::FromUtf8(oursPaths[i]);
        ours[i].SetConnInfo(info);
        ours[i].SetLogSQL(0);
        ok = ok && ours[i].Connect(nullptr) != 0;
        // The same settings on every file: no flush to disk at each commit, so that the figures
        // measure the code rather than the disk.
        ok = ok && ours[i].ExecuteSQL(L"PRAGMA synchronous=OFF", nullptr, nullptr) != 0;
    }
    IDbStatement* const insert = ours[0].PrepareStatement(CString::FromUtf8(kInsert));
    for (PeerFile& peer : peers)
        ok = ok && SQLiteCheck(sqlite3_exec(peer.db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr),
                               peer.db, "pragma");

    // Sides: ours, the peer on wide records, the peer on UTF-8 records, ours by the statement's
    // text. A round stores every record on each side, the sides taking turns block by block (a
    // transaction each), the one opening a block moving on by one each block, so that a busier
    // spell of the machine falls on every side alike. Each side's best round by processor time, and
    // its best wall time.
    constexpr size_t kSides = 4;
    bench::ThreadTimes best[kSides];
    for (bench::ThreadTimes& side : best)
        side = {1e9, 1e9};
    const size_t blocks = (static_cast<size_t>(count) + kBlock - 1) / kBlock;
    for (int round = 0; ok && round < rounds; ++round) {
        ok = ResetTable(ours[0]) && ResetTable(ours[1]) && ResetTable(peers[0].db) && ResetTable(peers[1].db);
        bench::ThreadTimes spent[kSides];
        for (size_t b = 0; ok && b < blocks; ++b) {
            const Block block{b * kBlock, std::min(static_cast<size_t>(count), (b + 1) * kBlock)};
            for (size_t turn = 0; ok && turn < kSides; ++turn) {
                const size_t side = (static_cast<size_t>(round) + b + turn) % kSides;
                const bench::ThreadTimes times = bench::TimeThread([&] {
                    if (side == 0)
                        ok = StoreOurs(ours[0], *insert, block, records);
                    else if (side == 1)
                        ok = StorePeerWide(peers[0], block, records);
                    else if (side == 2)
                        ok = StorePeerUtf8(peers[1], block, utf8Records);
                    else
                        ok = StoreOursByText(ours[1], block, records);
                });
                spent[side].wall += times.wall;
                spent[side].processor += times.processor;
            }
        }
        for (PeerFile& peer : peers)
            peer.EndRound();
        for (size_t side = 0; side < kSides; ++side) {
            best[side].wall = std::min(best[side].wall, spent[side].wall);
            best[side].processor = std::min(best[side].processor, spent[side].processor);
        }
    }
    // Our files read by connections of their own, as the peers' files are.
    sqlite3* oursAdmin[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        ok = ok && SQLiteCheck(sqlite3_open_v2(oursPaths[i].c_str(), &oursAdmin[i], openFlags, nullptr),
                               oursAdmin[i], "open");
    int status = 1;
    const std::string digests[kSides] = {ok ? Digest(oursAdmin[0]) : "", ok ? Digest(peers[0].db) : "",
                                         ok ? Digest(peers[1].db) : "", ok ? Digest(oursAdmin[1]) : ""};
    if (!ok || digests[0].empty() || digests[0] != digests[1] || digests[0] != digests[2] ||
        digests[0] != digests[3]) {
        std::fprintf(stderr, "stores differ or failed: ours %s, peer %s, peer on UTF-8 %s, ours by text %s\n",
                     digests[0].c_str(), digests[1].c_str(), digests[2].c_str(), digests[3].c_str());
    } else {
        std::printf("SQLite files: %d records of %d text columns (%s), a transaction per %d\n", count,
                    kColumns, digests[0].c_str(), kBlock);
        const char* const names[kSides] = {
            "kept statement (PrepareStatement):    ", "SQLite C API, prepared INSERT:        ",
            "the same handed UTF-8 (no conversion):", "bound ExecuteSQL (found by its text): "};
        std::printf("best of %d rounds            processor time                 wall time\n", rounds);
        for (size_t side = 0; side < kSides; ++side)
            std::printf("%s %8.1f ms %10.0f records/s %8.1f ms\n", names[side], best[side].processor * 1e3,
                        count / best[side].processor, best[side].wall * 1e3);
        std::printf("ratio by wall time: %.2f\n", best[1].wall / best[0].wall);
        std::printf("ratio against the peer handed UTF-8: %.2f\n", best[2].processor / best[0].processor);
        std::printf("ratio of the bound ExecuteSQL: %.2f\n", best[1].processor / best[3].processor);
        std::printf("ratio: %.2f\n", best[1].processor / best[0].processor);
        status = 0;
    }
    if (insert)
        insert->Release();
    for (int i = 0; i < 2; ++i) {
        ours[i].Close();
        sqlite3_close(oursAdmin[i]);
    }
    for (PeerFile& peer : peers)
        sqlite3_close(peer.db);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
