// The news rows the database benchmarks store and read, the SQLite file of bench_db_read and the
// SQLite result check they share.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The eight text values of news row r, as UTF-8, in the order TITLE, URL, AUTHOR, SOURCE,
// PUBDATE, SIZE, STATE, BODY.
inline std::vector<std::string> NewsValues(int r) {
    std::string n = std::to_string(r);
    return {
        "第" + n + "条新闻: Markets close higher 市场收高",
        "http://news.example.com/2024/05/" + n + ".html?from=rss&id=" + n,
        r % 3 ? "张伟" : "Li Na",
        r % 2 ? "新华社" : "Reuters",
        "2024-05-" + std::to_string(10 + r % 20) + " 08:30:00",
        std::to_string(r * 7 % 100000),
        "1",
        "正文 " + n + ": 今天上午，有关部门发布了最新的统计数据。The figures were released this morning."};
}

// True for a SQLite result that is no error; otherwise prints what failed with the database's
// message.
inline bool SQLiteCheck(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// The table NEWS(ID, the eight columns) with rows rows.
inline bool MakeNewsDatabase(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    bool ok =
        SQLiteCheck(sqlite3_open(path.c_str(), &db), db, "open") &&
        SQLiteCheck(
            sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                         "CREATE TABLE NEWS(ID INTEGER PRIMARY KEY, TITLE VARCHAR(200), URL VARCHAR(200),"
                         "AUTHOR VARCHAR(50), SOURCE VARCHAR(50), PUBDATE VARCHAR(20), SIZE VARCHAR(20),"
                         "STATE VARCHAR(10), BODY TEXT); BEGIN",
                         nullptr, nullptr, nullptr),
            db, "create");
    sqlite3_stmt* insert = nullptr;
    ok = ok && SQLiteCheck(
                   sqlite3_prepare_v2(db, "INSERT INTO NEWS VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
                   db, "prepare");
    for (int r = 0; ok && r < rows; ++r) {
        std::vector<std::string> values = NewsValues(r);
        sqlite3_bind_int(insert, 1, r + 1);
        for (int c = 0; c < 8; ++c)
            sqlite3_bind_text(insert, c + 2, values[c].data(), static_cast<int>(values[c].size()),
                              SQLITE_TRANSIENT);
        ok = SQLiteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && SQLiteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

}  // namespace bench
