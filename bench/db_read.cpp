// Database read benchmark: a SQLite file of 100,000 rows of 8 text columns (ASCII and Chinese
// values) in a temporary folder, read by COXDBConnection::ReadQueryRecords (every row into a
// COXRecordSet), and pages 1 and 5,000 by ReadRecords (page size 20). The peer steps the same
// query with the SQLite C API and builds, for each row, a std::map from the upper-cased column name
// to the value decoded from UTF-8 to wchar_t. The sides alternate rounds; each side's best round
// counts, and each frees its rows inside its own timing. Prints "ratio: X" last: the peer's time
// over ours for the full read (higher is better).
// Usage: bench_db_read [rows]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/OXDBConnection.h"

#include "BenchSupport.h"
#include "NewsRows.h"

namespace {

using bench::NewsValues;
using bench::SQLiteCheck;

constexpr int kRounds = 5;
constexpr int kPageSize = 20;
const char* const kColumns[] = {"TITLE", "URL", "AUTHOR", "SOURCE", "PUBDATE", "SIZE", "STATE", "BODY"};
const char kQuery[] = "SELECT TITLE, URL, AUTHOR, SOURCE, PUBDATE, SIZE, STATE, BODY FROM NEWS ORDER BY ID";

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// UTF-8 to UTF-32, as a plain decoder would do it.
std::wstring DecodeUtf8(const unsigned char* s, int n) {
    std::wstring out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        unsigned c = s[i];
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= extra && i + k < n; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
        i += extra + 1;
    }
    return out;
}

using PeerRow = std::map<std::wstring, std::wstring>;

// The peer: every row into a map; returns the rows read and the characters decoded.
size_t ReadPeer(sqlite3* db, size_t& chars) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
    int count = sqlite3_column_count(stmt);
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        std::wstring upper =
            DecodeUtf8(reinterpret_cast<const unsigned char*>(name), static_cast<int>(strlen(name)));
        for (wchar_t& c : upper)
            c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        names.push_back(upper);
    }
    std::vector<PeerRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PeerRow& row = rows.emplace_back();
        for (int i = 0; i < count; ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row[names[i]] = DecodeUtf8(text, sqlite3_column_bytes(stmt, i));
        }
    }
    sqlite3_finalize(stmt);
    chars = 0;
    for (const PeerRow& row : rows)
        for (const auto& [name, value] : row)
            chars += value.size();
    return rows.size();
}

size_t CountChars(COXRecordSet& set) {
    size_t chars = 0;
    for (int r = 0; r < set.GetCount(); ++r)
        set.GetAt(r)->ForEach([&chars](const CString&, const CString& value) { chars += value.GetLength(); });
    return chars;
}

// One page of the query by ReadRecords; ok turns false when it does not give a full page.
double ReadPage(COXDBConnection& db, const CString& query, int pageNo, bool& ok) {
    return Seconds([&] {
        COXRecordSet set;
        int page = pageNo;
        ok = ok && db.ReadRecords(query, &set, &page, kPageSize, nullptr, nullptr, nullptr) != 0 &&
             set.GetCount() == kPageSize;
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int rows = argc > 1 ? std::max(kPageSize, std::atoi(argv[1])) : 100000;
    std::string folder = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    std::string path = folder + "/news.db";
    int status = 1;
    if (bench::MakeNewsDatabase(path, rows)) {
        COXDBConnection ours;
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = CString::FromUtf8(path);
        ours.SetConnInfo(info);
        ours.SetLogSQL(0);
        sqlite3* peer = nullptr;
        sqlite3_open(path.c_str(), &peer);
        const CString query = CString::FromUtf8(kQuery);

        double oursBest = 1e9, peerBest = 1e9, firstPage = 1e9, lastPage = 1e9;
        size_t oursRows = 0, oursChars = 0, peerRows = 0, peerChars = 0;
        int lastPageNo = (rows + kPageSize - 1) / kPageSize;
        if (lastPageNo > 5000)
            lastPageNo = 5000;
        bool ok = ours.Connect(nullptr) != 0;
        auto ourRound = [&] {
            if (!ok)
                return;
            COXRecordSet set;
            ok = ours.ReadQueryRecords(query, &set, nullptr) != 0;
            oursRows = set.GetCount();
            if (oursChars == 0)
                oursChars = CountChars(set);
        };
        auto peerRound = [&] { peerRows = ReadPeer(peer, peerChars); };
        const std::vector<double> best = bench::BestOfAlternateRounds(kRounds, {ourRound, peerRound});
        oursBest = best[0];
        peerBest = best[1];
        for (int round = 0; ok && round < kRounds; ++round) {
            firstPage = std::min(firstPage, ReadPage(ours, query, 1, ok));
            lastPage = std::min(lastPage, ReadPage(ours, query, lastPageNo, ok));
        }
        sqlite3_close(peer);
        if (!ok || oursRows != static_cast<size_t>(rows) || peerRows != oursRows || peerChars != oursChars) {
            std::fprintf(stderr, "reads differ: ours %zu rows %zu chars, peer %zu rows %zu chars\n", oursRows,
                         oursChars, peerRows, peerChars);
        } else {
            std::printf("SQLite file: %d rows of %zu text columns, %zu characters\n", rows,
                        std::size(kColumns), oursChars);
            std::printf("ReadQueryRecords (all rows):  %8.1f ms  %10.0f rows/s\n", oursBest * 1e3,
                        rows / oursBest);
            std::printf("SQLite C API + std::map:      %8.1f ms  %10.0f rows/s\n", peerBest * 1e3,
                        rows / peerBest);
            std::printf("ReadRecords page 1 of 20:     %8.2f ms\n", firstPage * 1e3);
            std::printf("ReadRecords page %d of 20:  %8.2f ms\n", lastPageNo, lastPage * 1e3);
            std::printf("ratio: %.2f\n", peerBest / oursBest);
            status = 0;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
