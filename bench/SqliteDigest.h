// A digest of what a query reads from SQLite, to compare the content two sides stored.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace bench {

// The row count, the total length and a checksum (64-bit FNV-1a) of every value with its type,
// row by row in the query's order; empty when the query fails.
inline std::string QueryDigest(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return {};
    long long rows = 0, bytes = 0;
    unsigned long long hash = 14695981039346656037ull;
    auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            mix(static_cast<unsigned char>(sqlite3_column_type(stmt, c)));
            const unsigned char* text = sqlite3_column_text(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            for (int i = 0; i < size; ++i)
                mix(text[i]);
            bytes += size;
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%lld rows, %lld bytes, checksum %016llx", rows, bytes, hash);
    return text;
}

}  // namespace bench
