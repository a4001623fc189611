// The news rows the database benchmarks store and read, and the SQLite result check they share.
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

}  // namespace bench
