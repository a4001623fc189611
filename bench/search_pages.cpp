// Search paging benchmark: a sheet of 100,000 records with bodies of 1-4 KB (Chinese and English)
// in a SQLite file in a temporary folder, searched by a word of the body ("BODY LIKE ?", bound, one
// record in fifty holds it) and paged forward by 50, pages 1 to 10, as a user pages a search of
// the record page. Ours: COXDBConnection::ReadRecords with the bound value for each page, which
// gives the page, the page count and the record count. The peer does with the SQLite C API what
// the same pages need at least: the count once, then each page by LIMIT/OFFSET, every value
// decoded into wide text. Both must give the same count and the same records on every page. Each
// round opens its own connection; the sides alternate round by round and each side's best round
// counts. Prints each side's time and
// "ratio: X" last (the peer's time over ours; higher is better).
// Usage: bench_search_pages [records] [rounds]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/OXDBConnection.h"

#include "BenchSupport.h"

namespace {

constexpr int kPageSize = 50;
constexpr int kPages = 10;
const char kWord[] = "选举";
const char kQuery[] = "SELECT ID, TITLE, AUTHOR FROM NEWS WHERE BODY LIKE ? ORDER BY ID DESC";

bool Check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// The records: a title, an author and a body of 1-4 KB; record n holds the word when n % 50 == 7.
bool MakeSheet(const std::string& path, int records) {
    sqlite3* db = nullptr;
    bool ok = Check(db, sqlite3_open(path.c_str(), &db), "open") &&
              Check(db,
                    sqlite3_exec(db,
                                 "PRAGMA journal_mode=WAL; CREATE TABLE NEWS (ID INT PRIMARY KEY, TITLE "
                                 "VARCHAR(250), AUTHOR VARCHAR(100), BODY TEXT); BEGIN",
                                 nullptr, nullptr, nullptr),
                    "create");
    sqlite3_stmt* insert = nullptr;
    ok = ok && Check(db, sqlite3_prepare_v2(db, "INSERT INTO NEWS VALUES (?,?,?,?)", -1, &insert, nullptr),
                     "prepare");
    const char* const words[] = {"市场", "经济", "发展",   "technology", "报告", "新闻",
                                 "数据", "the",  "report", "growth",     "世界", "科技"};
    unsigned seed = 12345;
    for (int n = 1; ok && n <= records; ++n) {
        std::string title = "第" + std::to_string(n) + "条新闻 Markets close higher";
        std::string body;
        const int length = 1024 + static_cast<int>(n % 7) * 512;
        while (static_cast<int>(body.size()) < length) {
            seed = seed * 1103515245u + 12345u;
            body += words[(seed >> 16) % std::size(words)];
            body += ' ';
            if (n % 50 == 7 && body.size() > static_cast<size_t>(length / 2) &&
                body.find(kWord) == std::string::npos)
                body += std::string(kWord) + ' ';
        }
        sqlite3_bind_int(insert, 1, n);
        sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, n % 3 ? "张伟" : "Li Na", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, body.c_str(), -1, SQLITE_TRANSIENT);
        ok = Check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    return ok;
}

std::wstring Wide(const unsigned char* text, int bytes) {
    return CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(text), bytes)).GetString();
}

// What both sides read: the count and the records' ids page by page.
struct Pages {
    int count = -1;
    std::vector<std::wstring> ids;
    bool operator==(const Pages&) const = default;
};

Pages ReadOurs(COXDBConnection& db, const CString& query) {
    Pages pages;
    CStringArray values;
    values.Add(CString(L"%") + CString::FromUtf8(kWord) + L"%");
    for (int pageNo = 1; pageNo <= kPages; ++pageNo) {
        COXRecordSet set;
        int page = pageNo, pageCount = 0, recordCount = 0;
        if (!db.ReadRecords(query, values, &set, &page, kPageSize, &pageCount, &recordCount, nullptr))
            return Pages{};
        pages.count = recordCount;
        for (int i = 0; i < set.GetCount(); ++i)
            pages.ids.push_back(set.GetAt(i)->GetValue(L"ID").GetString());
    }
    return pages;
}

Pages ReadPeer(sqlite3* db) {
    Pages pages;
    const std::string pattern = std::string("%") + kWord + "%";
    sqlite3_stmt* count = nullptr;
    const std::string countSql = std::string("SELECT COUNT(*) FROM (") + kQuery + ")";
    if (sqlite3_prepare_v2(db, countSql.c_str(), -1, &count, nullptr) != SQLITE_OK)
        return Pages{};
    sqlite3_bind_text(count, 1, pattern.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(count) == SQLITE_ROW)
        pages.count = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* page = nullptr;
    const std::string pageSql = std::string(kQuery) + " LIMIT ? OFFSET ?";
    if (sqlite3_prepare_v2(db, pageSql.c_str(), -1, &page, nullptr) != SQLITE_OK)
        return Pages{};
    std::vector<std::vector<std::wstring>> rows;
    for (int pageNo = 1; pageNo <= kPages; ++pageNo) {
        sqlite3_bind_text(page, 1, pattern.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(page, 2, kPageSize);
        sqlite3_bind_int(page, 3, (pageNo - 1) * kPageSize);
        rows.clear();
        while (sqlite3_step(page) == SQLITE_ROW) {
            std::vector<std::wstring>& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(page); ++c)
                row.push_back(Wide(sqlite3_column_text(page, c), sqlite3_column_bytes(page, c)));
        }
        sqlite3_reset(page);
        for (const auto& row : rows)
            pages.ids.push_back(row[0]);
    }
    sqlite3_finalize(page);
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int records = argc > 1 ? std::max(kPageSize * kPages * 50, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string folder = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string path = folder + "/sheet.db";
    int status = 1;
    if (MakeSheet(path, records)) {
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = CString::FromUtf8(path);
        const CString query = CString::FromUtf8(kQuery);
        bool ok = true;
        Pages oursPages, peerPages;
        // Each round opens its connection, so that no side starts from what an earlier round read.
        auto ourRound = [&] {
            COXDBConnection ours;
            ours.SetConnInfo(info);
            ours.SetLogSQL(0);
            ok = ok && ours.Connect(nullptr) != 0;
            oursPages = ok ? ReadOurs(ours, query) : Pages{};
        };
        auto peerRound = [&] {
            sqlite3* peer = nullptr;
            sqlite3_open(path.c_str(), &peer);
            peerPages = ReadPeer(peer);
            sqlite3_close(peer);
        };
        const std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ourRound, peerRound});
        if (!ok || oursPages.count < 0 || !(oursPages == peerPages) ||
            oursPages.ids.size() != static_cast<size_t>(kPageSize * kPages)) {
            std::fprintf(stderr, "the pages differ: ours count %d, %zu records; peer count %d, %zu records\n",
                         oursPages.count, oursPages.ids.size(), peerPages.count, peerPages.ids.size());
        } else {
            std::printf("%d records, %d found; pages 1 to %d of %d, best of %d rounds\n", records,
                        oursPages.count, kPages, kPageSize, rounds);
            std::printf("ReadRecords, each page:            %9.1f ms\n", best[0] * 1e3);
            std::printf("SQLite C API, count once + pages:  %9.1f ms\n", best[1] * 1e3);
            std::printf("ratio: %.2f\n", best[1] / best[0]);
            status = 0;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
