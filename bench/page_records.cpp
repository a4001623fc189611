// The page check of gathered records: k records of one list page (entries without an address of
// their own keep the page's URL hash) added one by one through the gathering server's
// AddNewSpiderRecord into a SQLite application database, then the same k again, each a duplicate
// (the page gathered again). Each add checks, in its write unit, whether a record of the page has a
// title that reads as its own (RecordKeyText).
//
// The peer does with the SQLite C API what the check must do at least, per record in one
// transaction (BEGIN IMMEDIATE): the bound read of the page's rows whose titles start as the new
// title's key does (RecordKeyLead, "LIKE ? ESCAPE '!'"), the titles compared read as keys up to the
// first match, the bound INSERT of a new record and COMMIT, on one connection in WAL with
// synchronous=NORMAL. It runs the same by the page's hash alone beside it, as the check read before
// (though up to the first match), for the rows that read hands out.
//
// Prints the rows the database handed to each side (ours counted at the SQL service), and the time
// of each; sides alternate round by round, medians of the rounds are taken, and "ratio: X" last
// (the peer's time over ours). Usage: bench_page_records [records] [rounds]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXRecordKeyText.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderSvr/ISpiderServer.h"
#include "SpiderBenchApp.h"

namespace {

const char kHash[] = "LISTPAGEHASH";

// Title n of the page, as the gathering writes it (the page's blank before the comma kept).
CString Title(int n) {
    return CString::FromUtf8(("Entry " + std::to_string(n) + " of the list , posted today").c_str());
}

struct Side {
    double seconds = 0;
    long long rows = 0;
    int stored = 0;
};

// Ours: the application's gathering server over a SQLite application database in folder.
bool RunOurs(const std::filesystem::path& folder, int records, Side& side) {
    bench::SpiderBenchApp app(folder);
    if (!app.Open())
        return false;
    if (!app.Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(200), URLHASH VARCHAR(50), "
                  L"RECCODE VARCHAR(40))") ||
        !app.Exec(L"CREATE INDEX PAGES_URLHASH ON PAGES (URLHASH)"))
        return false;
    std::vector<COXObject> fields = {FieldRow(1, L"PAGEID", 2), FieldRow(2, L"HEADLINE", 0, 200),
                                     FieldRow(3, L"URLHASH", 0, 50), FieldRow(4, L"RECCODE", 0, 40)};
    fields[0].SetAt(L"PrimaryFlag", L"1");
    fields[1].SetAt(L"TitleFlag", L"1");
    app.metadata.AddTemplate(70, L"RES_PAGES", L"PAGES", L"PAGEID", fields, 0);
    // The store's columns, as the act that starts the server sets them.
    auto* context = dynamic_cast<ISysActInstContext*>(app.app.CreateRuntimeObj(1020));
    auto* actions = dynamic_cast<IActInvokeBase*>(app.app.QueryInterface(L"GUID_OVSPIDERSVRMOD"));
    auto* server = dynamic_cast<ISpiderServer*>(app.app.QueryInterface(L"GUID_OVSPIDERSERVER"));
    if (!context || !actions || !server) {
        std::fprintf(stderr, "no act context, server actions or server\n");
        return false;
    }
    context->SetArg(L"PAM_RECORD_URLHASH", L"URLHASH");
    context->SetArg(L"PAM_RECORD_RECORDCODE", L"RECCODE");
    CString xml;
    context->BuildCallerContextsXML(xml);
    context->Release();
    actions->ActInvoke(L"CallInitializeSpiderSvr", xml);
    std::vector<COXObject> bags;
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < records; ++n)
            bags.push_back(Row({{L"HEADLINE", Title(n)}, {L"PAM_RECORD_URLHASH", CString::FromUtf8(kHash)}}));
    app.service.rows = 0;
    app.service.countRows = true;
    side.seconds = bench::Time([&] {
        for (COXObject& bag : bags) {
            int id = 0;
            int code = 0;
            CString error;
            if (server->AddNewSpiderRecord(70, &id, &bag, 0, 1, nullptr, &error, &code))
                ++side.stored;
            else if (code != 1)
                std::fprintf(stderr, "add failed: %s\n", error.ToUtf8().GetString());
        }
    });
    app.service.countRows = false;
    side.rows = app.service.rows;
    return true;
}

std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}

// The peer over its own SQLite file; broad: every row of the page read (the check before).
bool RunPeer(const std::string& path, int records, bool broad, Side& side) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(200), URLHASH VARCHAR(50), "
                 "RECCODE VARCHAR(40)); CREATE INDEX PAGES_URLHASH ON PAGES (URLHASH);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *select = nullptr, *insert = nullptr, *begin = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(
        db,
        broad ? "SELECT PAGEID, HEADLINE FROM PAGES WHERE URLHASH=?"
              : "SELECT PAGEID, HEADLINE FROM PAGES WHERE URLHASH=? AND HEADLINE LIKE ? ESCAPE '!'",
        -1, &select, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO PAGES (PAGEID, HEADLINE, URLHASH, RECCODE) VALUES (?, ?, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    std::vector<CString> titles;
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < records; ++n)
            titles.push_back(Title(n));
    int nextId = 0;
    bool ok = true;
    side.seconds = bench::Time([&] {
        for (const CString& title : titles) {
            const CString key = RecordKeyText(title);
            std::string pattern;
            for (char c : Utf8(RecordKeyLead(key))) {
                if (c == '%' || c == '_' || c == '!')
                    pattern += '!';
                pattern += c;
            }
            pattern += '%';
            sqlite3_step(begin);
            sqlite3_reset(begin);
            sqlite3_bind_text(select, 1, kHash, -1, SQLITE_STATIC);
            if (!broad)
                sqlite3_bind_text(select, 2, pattern.c_str(), static_cast<int>(pattern.size()),
                                  SQLITE_STATIC);
            bool found = false;
            while (!found && sqlite3_step(select) == SQLITE_ROW) {
                ++side.rows;
                const char* stored = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                found = RecordKeyText(CString::FromUtf8(stored ? stored : "")) == key &&
                        sqlite3_column_int(select, 0) > 0;
            }
            sqlite3_reset(select);
            if (!found) {
                const std::string text = Utf8(title);
                const std::string code = "NEWS" + std::to_string(++nextId);
                sqlite3_bind_int(insert, 1, nextId);
                sqlite3_bind_text(insert, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, kHash, -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, code.c_str(), static_cast<int>(code.size()), SQLITE_STATIC);
                ok = sqlite3_step(insert) == SQLITE_DONE && ok;
                sqlite3_reset(insert);
                ++side.stored;
            }
            sqlite3_step(commit);
            sqlite3_reset(commit);
        }
    });
    for (sqlite3_stmt* stmt : {select, insert, begin, commit})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_page_records_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%d records of one page, added then added again, %d rounds, files in %s\n", records, rounds,
                folder.c_str());
    std::vector<double> times[2];
    Side last[2];
    Side broad;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const int which = (round + i) % 2;
            Side side;
            const std::filesystem::path place =
                folder / ("r" + std::to_string(round) + "_" + std::to_string(which));
            const bool ok = which == 0 ? RunOurs(place, records, side)
                                       : RunPeer((place.string() + ".db"), records, false, side);
            if (!ok || side.stored != records) {
                std::fprintf(stderr, "%s stored %d of %d records\n", which == 0 ? "ours" : "peer",
                             side.stored, records);
                return 1;
            }
            times[which].push_back(side.seconds);
            last[which] = side;
        }
    }
    RunPeer((folder / "broad.db").string(), records, true, broad);
    std::printf("rows read: ours %lld, peer %lld; by the page's hash alone (the check before): %lld\n",
                last[0].rows, last[1].rows, broad.rows);
    const double ours = bench::Median(times[0]);
    const double peer = bench::Median(times[1]);
    std::printf("medians: ours %.3f s, peer %.3f s (by the hash alone: %.3f s)\n", ours, peer, broad.seconds);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("ratio: %.2f\n", ours > 0 ? peer / ours : 0.0);
    return 0;
}
