// COXConfigSeeder: the shipped configuration scripts.
#include "OrvoAppLib/OXConfigSeeder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// Brings a configuration database up to date by running numbered SQL scripts in ascending order.
// ListScripts finds and sorts them, RunScripts picks those above the database's user_version, and
// RunScript commits each one together with its number, so a later start resumes after the last
// script that succeeded. An existing file is changed in place once a backup is made, while a new
// one is built under a temporary name. A failure travels up as false with a reason text, which
// EnsureConfigDatabase passes to its caller.
struct Script {
    int number;
    std::filesystem::path path;
    CString name;
};

// The scripts "NNNN-name.sql" of the folder in number order; false with the reason for a number
// used twice or a folder that cannot be read.
bool ListScripts(const CString& folder, std::vector<Script>& scripts, CString& error) {
    std::error_code code;
    std::filesystem::directory_iterator it(ToFsPath(folder), code);
    if (code) {
        error =
            CString(FormatText(L"config scripts %s: %s", folder, CString::FromUtf8(code.message().c_str())));
        return false;
    }
    for (const auto& entry : it) {
        std::string file = entry.path().filename().string();
        // Four digits, the dash and ".sql" make at least 9 characters. The length is tested first
        // so that the accesses to file[4] and the first four characters stay in range.
        // "0012-menus.sql" passes and gets number 12.
        if (file.size() < 9 || file.compare(file.size() - 4, 4, ".sql") != 0 || file[4] != '-' ||
            !std::all_of(file.begin(), file.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        scripts.push_back({std::stoi(file.substr(0, 4)), entry.path(), CString::FromUtf8(file.c_str())});
    }
    // A directory is listed in no defined order. Sorting also puts equal numbers side by side for
    // the test below and lets RunScripts take the last script as the newest.
    std::sort(scripts.begin(), scripts.end(),
              [](const Script& a, const Script& b) { return a.number < b.number; });
    for (size_t i = 1; i < scripts.size(); ++i) {
        // Scripts sharing a number would have no defined order, and user_version could not tell
        // which of them has run.
        if (scripts[i].number == scripts[i - 1].number) {
            error = CString(
                FormatText(L"config scripts %s and %s share a number", scripts[i - 1].name, scripts[i].name));
            return false;
        }
    }
    return true;
}

// The line (from 1) of the first token at or after offset: blanks and "--" comments are passed.
int LineOfStatement(const std::string& text, size_t offset) {
    // The offset usually lies right behind the previous semicolon, often on the line before the
    // failing statement. For "A;\n-- x\nB" and offset 2 the loop passes the line break and the
    // comment, stops at B and returns 3.
    size_t at = offset;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text.compare(at, 2, "--") == 0) {
            size_t end = text.find('\n', at);
            // Stops on the line break itself, which the next round passes as a blank.
            at = end == std::string::npos ? text.size() : end;
        } else {
            break;
        }
    }
    return 1 +
           static_cast<int>(std::count(
               text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n'));
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs one script and sets user_version in one transaction; false with the reason (nothing of the
// script stays).
bool RunScript(sqlite3* db, const Script& script, CString& error) {
    std::ifstream in(script.path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error =
            CString(FormatText(L"config script %s line %d: %s", script.name, 0, CString(L"cannot be read")));
        return false;
    }
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // midway. A script must not begin a transaction of its own, since SQLite does not nest them.
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        error = CString(FormatText(L"config script %s line %d: %s", script.name, 0,
                                   CString::FromUtf8(sqlite3_errmsg(db))));
        return false;
    }
    const char* start = text.c_str();
    const char* next = start;
    while (*next) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, next, -1, &statement, &tail);
        // Trailing blanks or comments compile to a null statement with SQLITE_OK, which leaves
        // nothing to step.
        if (rc == SQLITE_OK && statement) {
            // Result rows are discarded; stepping on to the end is what makes the statement take
            // full effect.
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            // The message is fetched before finalize and ROLLBACK, which can replace it.
            error = CString(FormatText(L"config script %s line %d: %s", script.name,
                                       LineOfStatement(text, static_cast<size_t>(next - start)),
                                       CString::FromUtf8(sqlite3_errmsg(db))));
            sqlite3_finalize(statement);
            Exec(db, "ROLLBACK");
            return false;
        }
        sqlite3_finalize(statement);
        // Without progress in the text the loop would not end.
        if (!tail || tail == next)
            break;
        next = tail;
    }
    std::string version = "PRAGMA user_version=" + std::to_string(script.number);
    if (!Exec(db, version.c_str()) || !Exec(db, "COMMIT")) {
        error = CString(FormatText(L"config script %s line %d: %s", script.name, 0,
                                   CString::FromUtf8(sqlite3_errmsg(db))));
        // A failed COMMIT can leave the transaction open.
        Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

// Returns -1 when the version cannot be read. A new database reads as 0, so only scripts numbered
// from 1 up run on it.
int UserVersion(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// Copies the open database whole to "<file>.bak" (written aside, then renamed over the old copy).
bool KeepBackup(sqlite3* db, const CString& dbPath, CString& error) {
    CString backup = dbPath + L".bak";
    CString aside = backup + L".new";
    std::error_code code;
    // A leftover of an interrupted copy is removed so that the backup starts from an empty file.
    std::filesystem::remove(ToFsPath(aside), code);
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(aside.ToUtf8().GetString(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", db, "main");
        if (copy) {
            // -1 copies all pages in one step, and success is then reported as SQLITE_DONE.
            rc = sqlite3_backup_step(copy, -1);
            sqlite3_backup_finish(copy);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        } else {
            rc = sqlite3_errcode(target);
        }
    }
    // The message belongs to the handle, so it is copied before the close.
    CString reason = CString::FromUtf8(target ? sqlite3_errmsg(target) : "out of memory");
    sqlite3_close(target);
    if (rc == SQLITE_OK) {
        std::filesystem::rename(ToFsPath(aside), ToFsPath(backup), code);
        if (!code)
            return true;
        reason = CString::FromUtf8(code.message().c_str());
    }
    std::filesystem::remove(ToFsPath(aside), code);
    error = CString(FormatText(L"config database %s: %s", backup, reason));
    return false;
}

// Runs the scripts numbered above the database's user_version; an existing database (keep set) is
// copied to "<file>.bak" before the first of them. A database newer than every script is left as
// it is, with a warning.
bool RunScripts(const CString& dbPath, const std::vector<Script>& scripts, bool keep, CString& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.ToUtf8().GetString(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error = CString(FormatText(L"config database %s: %s", dbPath,
                                   CString::FromUtf8(db ? sqlite3_errmsg(db) : "out of memory")));
        sqlite3_close(db);
        return false;
    }
    // Waits up to 10 seconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(db, 10000);
    int version = UserVersion(db);
    bool ok = version >= 0;
    if (!ok)
        error = CString(FormatText(L"config database %s: %s", dbPath, CString::FromUtf8(sqlite3_errmsg(db))));
    if (ok && !scripts.empty() && version > scripts.back().number)
        g_AppLogger.LogWarn(
            L"Config database %s is version %d, newer than the newest script %s; started as it is", dbPath,
            version, scripts.back().name);
    // A new database needs no backup and counts as kept from the start.
    bool kept = !keep;
    for (const Script& script : scripts) {
        if (!ok)
            break;
        // At version 3 with scripts 1 to 5, the backup is made before 4, then 4 and 5 run. If 5
        // fails, 4 stays committed and the next start begins with 5.
        if (script.number > version) {
            // A failed backup clears ok too, so no script touches a database that has no copy.
            if (!kept)
                ok = kept = KeepBackup(db, dbPath, error);
            if (ok)
                ok = RunScript(db, script, error);
            if (ok)
                g_AppLogger.LogInfo(L"Config script %s run", script.name);
        }
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

int COXConfigSeeder::EnsureConfigDatabase(const wchar_t* dbPath, const wchar_t* scriptFolder,
                                          CString* error) {
    CString reason;
    CString database(dbPath ? dbPath : L"");
    std::vector<Script> scripts;
    bool ok = !database.IsEmpty() && ListScripts(CString(scriptFolder ? scriptFolder : L""), scripts, reason);
    if (database.IsEmpty())
        reason = L"no config database path";
    if (ok && PathExists(database)) {
        ok = RunScripts(database, scripts, true, reason);
    } else if (ok) {
        // A new database is made aside and renamed when whole.
        CString fresh = database + L".new";
        std::error_code code;
        std::filesystem::remove(ToFsPath(fresh), code);
        // Its error code is not looked at; without the folder the open in RunScripts fails and
        // supplies the reason.
        std::filesystem::create_directories(ToFsPath(PathFolder(database)), code);
        ok = RunScripts(fresh, scripts, false, reason);
        if (ok) {
            // Both names lie in the same folder, so the rename stays within one file system.
            std::filesystem::rename(ToFsPath(fresh), ToFsPath(database), code);
            if (code) {
                ok = false;
                reason = CString(FormatText(L"config database %s: %s", database,
                                            CString::FromUtf8(code.message().c_str())));
            }
        }
        // Nothing half-built is left behind, and the next start finds no database and begins anew.
        if (!ok)
            std::filesystem::remove(ToFsPath(fresh), code);
    }
    if (!ok && error)
        *error = reason;
    return ok ? 1 : 0;
}
