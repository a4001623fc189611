// Database read benchmark over ODBC: the SQLite file of bench_db_read (100,000 rows of 8 text
// columns, ASCII and Chinese values) read through unixODBC and the SQLite3 driver. Ours:
// COXDBConnection::ReadQueryRecords of every row on a kind-1 connection with a stored ODBC
// connection string. The peer: the ODBC API directly on the same file and driver
// (SQLExecDirectW, SQLFetch, SQLGetData as SQL_C_WCHAR for each value) building, for each row, a
// std::map from the upper-cased column name to the value converted to wchar_t. The sides
// alternate rounds; each side's best round counts, and each frees its rows inside its own timing.
// Prints rows/s of each and "ratio: X" last: the peer's time over ours (higher is better).
// Usage: bench_db_read_odbc [rows]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/DBOdbcApi.h"
#include "OvAppDBAMod/OXDBConnection.h"

#include "BenchSupport.h"
#include "NewsRows.h"

namespace {

constexpr int kRounds = 5;
// Both sides run this same text, so their row and character totals can be compared.
const char kQuery[] = "SELECT TITLE, URL, AUTHOR, SOURCE, PUBDATE, SIZE, STATE, BODY FROM NEWS ORDER BY ID";

using PeerRow = std::map<std::wstring, std::wstring>;

// ODBC hands over 16-bit units, while wchar_t here must hold a whole code point, so a surrogate
// pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
// surrogate in the last unit is kept as it is.
std::wstring FromUtf16(const SQLWCHAR* units, size_t count) {
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        unsigned c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

// Widens each char to one unit, which is right for ASCII only.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The peer on its own connection: every row into a map; the rows read and the characters.
size_t ReadPeer(SQLHDBC dbc, size_t& chars) {
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::u16string query = Utf16(kQuery);
    std::vector<PeerRow> rows;
    // SQL_NTS makes the driver look for the closing zero, which std::u16string keeps after its
    // text. If the query fails, rows stays empty and the 0 returned makes the comparison in main
    // fail.
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(query.data()), SQL_NTS))) {
        SQLSMALLINT count = 0;
        SQLNumResultCols(stmt, &count);
        std::vector<std::wstring> names;
        // ODBC numbers columns from 1 and names is indexed from 0, hence the i - 1 where a value
        // is stored.
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            SQLWCHAR name[128];
            SQLSMALLINT length = 0;
            // The length comes back in characters, not bytes. The longest name in the query has 7
            // letters, so 128 units leave ample room.
            SQLDescribeColW(stmt, static_cast<SQLUSMALLINT>(i), name, 128, &length, nullptr, nullptr, nullptr,
                            nullptr);
            std::wstring upper = FromUtf16(name, static_cast<size_t>(length));
            for (wchar_t& c : upper)
                c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
            names.push_back(upper);
        }
        std::vector<SQLWCHAR> buffer(4096);
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            PeerRow& row = rows.emplace_back();
            for (SQLSMALLINT i = 1; i <= count; ++i) {
                std::wstring value;
                // SQLGetData gives a long value in parts, each call going on where the last one
                // stopped. With 5,000 units to read, the first call reports 10,000 bytes and
                // yields 4,095 units; the second reports the remaining 1,810 bytes and yields 905.
                for (;;) {
                    SQLLEN indicator = 0;
                    SQLRETURN rc =
                        SQLGetData(stmt, static_cast<SQLUSMALLINT>(i), SQL_C_WCHAR, buffer.data(),
                                   static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
                    // A NULL column leaves the value empty: it still gets its map entry but adds
                    // no characters.
                    if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA)
                        break;
                    // One unit of the buffer goes to the closing zero the driver writes after each
                    // part.
                    size_t room = buffer.size() - 1;
                    // The indicator is the byte count left before this call, not what was copied,
                    // so it is halved to units and capped at room. SQL_NO_TOTAL means the driver
                    // doesn't know the length and the part filled the buffer.
                    size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / 2 > room
                                     ? room
                                     : static_cast<size_t>(indicator) / 2;
                    value += FromUtf16(buffer.data(), got);
                    // A cut-off part returns SQL_SUCCESS_WITH_INFO, which goes round again; plain
                    // SQL_SUCCESS marks the last part.
                    if (rc == SQL_SUCCESS)
                        break;
                }
                row[names[static_cast<size_t>(i - 1)]] = std::move(value);
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    chars = 0;
    for (const PeerRow& row : rows)
        for (const auto& [name, value] : row)
            chars += value.size();
    return rows.size();
}

// Adds up the values only, not the column names, to match the sum in ReadPeer.
size_t CountChars(COXRecordSet& set) {
    size_t chars = 0;
    for (int r = 0; r < set.GetCount(); ++r)
        set.GetAt(r)->ForEach([&chars](const CString&, const CString& value) { chars += value.GetLength(); });
    return chars;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    // Text that is not a number reads as 0 and is raised to 1 row.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    std::string folder = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X characters in place, so folder names the new
    // directory from here on.
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    std::string path = folder + "/news.db";
    std::string connText = "DRIVER=SQLite3;Database=" + path + ";";
    int status = 1;
    if (bench::MakeNewsDatabase(path, rows)) {
        COXDBConnection ours;
        DBCONNINFO info;
        info.DatabaseType = 1;
        info.UseConnectionStr = 1;
        info.DBConnectionStr = CString::FromUtf8(connText);
        ours.SetConnInfo(info);
        ours.SetLogSQL(0);
        CString error;
        // From here ok is shared by every step: once it is false, later rounds return at once and
        // the run ends in the error message.
        bool ok = ours.Connect(&error) != 0;

        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The version must be set before a connection handle is allocated from the environment.
        // The number itself travels in the pointer argument.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string wide = Utf16(connText);
        ok = ok && SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()),
                                                   SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        const CString query = CString::FromUtf8(kQuery);
        size_t oursRows = 0, oursChars = 0, peerRows = 0, peerChars = 0;
        auto ourRound = [&] {
            if (!ok)
                return;
            COXRecordSet set;
            ok = ours.ReadQueryRecords(query, &set, &error) != 0;
            oursRows = static_cast<size_t>(set.GetCount());
            // The characters are counted only until a total is known, so later rounds do not walk
            // the records again.
            if (oursChars == 0)
                oursChars = CountChars(set);
        };
        auto peerRound = [&] {
            if (ok)
                peerRows = ReadPeer(dbc, peerChars);
        };
        const std::vector<double> best = bench::BestOfAlternateRounds(kRounds, {ourRound, peerRound});
        // ODBC wants this order: disconnect, free the connection, then free the environment it
        // came from.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        // No ratio is printed unless both sides read the requested rows and the same number of
        // characters; the values themselves are not compared one by one.
        if (!ok || oursRows != static_cast<size_t>(rows) || peerRows != oursRows || peerChars != oursChars) {
            std::fprintf(stderr,
                         "reads differ or failed (%s): ours %zu rows %zu chars, peer %zu rows %zu chars\n",
                         error.ToUtf8().GetString(), oursRows, oursChars, peerRows, peerChars);
        } else {
            std::printf("SQLite file through the SQLite3 ODBC driver: %d rows, %zu characters\n", rows,
                        oursChars);
            std::printf("ReadQueryRecords (all rows):      %8.1f ms  %10.0f rows/s\n", best[0] * 1e3,
                        rows / best[0]);
            std::printf("ODBC API + std::map:              %8.1f ms  %10.0f rows/s\n", best[1] * 1e3,
                        rows / best[1]);
            // best follows the order of the list of rounds, ours first: 200 ms for ours and 300 ms
            // for the peer print 1.50.
            std::printf("ratio: %.2f\n", best[1] / best[0]);
            status = 0;
        }
    }
    // With an error code passed in, a failed removal does not throw and leaves the exit status
    // unchanged.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
