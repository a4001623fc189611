// Remote sessions kept in their SQLite file across a restart of the server.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComServer/RemoteSessionTable.h"
#include "common/FakeWinApp.h"
#include "common/ScratchFolder.h"

namespace {

class SessionStore : public ::testing::Test {
protected:
    void SetUp() override {
        gOXWinApp = &app;
        path = FromFsPath(folder.path() / "appdat" / "remotesessions.db");
    }
    void TearDown() override { gOXWinApp = nullptr; }

    // A table as a server start makes it: the stored sessions loaded, the clock at now.
    std::unique_ptr<CRemoteSessionTable> Start(CRemoteSessionTable::IdleHook hook = nullptr) {
        auto table = std::make_unique<CRemoteSessionTable>();
        table->SetClock([this] { return now; });
        table->SetIdleHook(std::move(hook));
        latest = table.get();
        CString error;
        EXPECT_EQ(table->OpenStore(path, &error), 1) << error.ToUtf8().GetString();
        return table;
    }

    // The stored rows' text, every column, for a look at what the file holds.
    std::string FileText() {
        sqlite3* db = nullptr;
        std::string text;
        if (sqlite3_open_v2(path.ToUtf8().GetString(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_exec(
                db, "SELECT * FROM REMOTESESSION",
                [](void* out, int columns, char** values, char**) {
                    for (int i = 0; i < columns; ++i)
                        *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "") + "|";
                    return 0;
                },
                &text, nullptr);
        }
        sqlite3_close(db);
        return text;
    }

    ScratchFolder folder;
    FakeWinApp app;
    CString path;
    int64_t now = 1'700'000'000;
    CRemoteSessionTable* latest = nullptr;  // the last one Start made
};

TEST_F(SessionStore, SessionsSurviveARestartAndLogoutDeletesThem) {
    CString alice, bob;
    {
        auto table = Start();
        alice = table->OpenSession(7, 70, TRUE);
        bob = table->OpenSession(8, 80, FALSE);
        table->CloseAllSessions();  // a clean exit empties the memory table only
        EXPECT_FALSE(table->FindSession(alice, nullptr, nullptr));
    }
    struct stat info {};
    ASSERT_EQ(stat(path.ToUtf8().GetString(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the digest of a token is kept.
    std::string stored = FileText();
    EXPECT_EQ(stored.find(alice.ToUtf8().GetString()), std::string::npos);
    EXPECT_NE(stored.find(HashSessionToken(alice).ToUtf8().GetString()), std::string::npos);

    auto table = Start();
    int user = 0;
    BOOL admin = FALSE;
    ASSERT_TRUE(table->FindSession(alice, &user, &admin));
    EXPECT_EQ(user, 7);
    EXPECT_TRUE(admin);
    ASSERT_TRUE(table->FindSession(bob, &user, &admin));
    EXPECT_EQ(user, 8);
    EXPECT_FALSE(admin);
    EXPECT_FALSE(table->FindSession(L"0123", nullptr, nullptr));

    table->CloseSession(alice);
    auto restarted = Start();
    EXPECT_FALSE(restarted->FindSession(alice, nullptr, nullptr));
    EXPECT_TRUE(restarted->FindSession(bob, nullptr, nullptr));
}

// A file of an earlier build (no BEATS) is taken up: its sessions stay and count as beating; a
// session opened now is stored as one whose client has not beaten until its first beat.
TEST_F(SessionStore, AFileOfAnEarlierBuildKeepsItsSessionsAndLearnsWhoBeats) {
    std::filesystem::create_directories(folder.path() / "appdat");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.ToUtf8().GetString(), &db), SQLITE_OK);
    const std::string kept = HashSessionToken(CString(L'A', 64)).ToUtf8().GetString();
    ASSERT_EQ(
        sqlite3_exec(db,
                     ("CREATE TABLE REMOTESESSION (TOKENHASH TEXT PRIMARY KEY, USERID INTEGER NOT NULL, "
                      "SESSIONID INTEGER NOT NULL, ADMIN INTEGER NOT NULL, LASTUSED INTEGER NOT NULL);"
                      "INSERT INTO REMOTESESSION VALUES('" +
                      kept + "', 5, 50, 0, " + std::to_string(now) + ")")
                         .c_str(),
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    auto table = Start();
    int user = 0;
    EXPECT_TRUE(table->FindSession(CString(L'A', 64), &user, nullptr));
    EXPECT_EQ(user, 5);
    const CString opened = table->OpenSession(6, 60, FALSE);
    const std::string hash = HashSessionToken(opened).ToUtf8().GetString();
    // The stored BEATS of the session of the digest; "none" without its row.
    auto beats = [&](const std::string& digest) {
        sqlite3* file = nullptr;
        sqlite3_stmt* query = nullptr;
        std::string value = "none";
        if (sqlite3_open_v2(path.ToUtf8().GetString(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(file, "SELECT BEATS FROM REMOTESESSION WHERE TOKENHASH = ?", -1, &query,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(query, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(query) == SQLITE_ROW)
                value = std::to_string(sqlite3_column_int(query, 0));
        }
        sqlite3_finalize(query);
        sqlite3_close(file);
        return value;
    };
    EXPECT_EQ(beats(kept), "1");
    EXPECT_EQ(beats(hash), "0");
    EXPECT_TRUE(table->BeatSession(opened, nullptr, nullptr));
    EXPECT_EQ(beats(hash), "1");
}

TEST_F(SessionStore, IdleSessionsAreClosed) {
    app.sys.SetAt(L"RMTSESSIONIDLEHOURS", L"2");
    auto table = Start();
    CString used = table->OpenSession(1, 10, FALSE);
    CString idle = table->OpenSession(2, 20, FALSE);
    now += 3600;
    EXPECT_TRUE(table->FindSession(used, nullptr, nullptr));  // keeps it in use
    now += 3600 + 60;
    // Unused for more than two hours: closed at its next lookup.
    EXPECT_FALSE(table->FindSession(idle, nullptr, nullptr));
    EXPECT_TRUE(table->FindSession(used, nullptr, nullptr));
    table->CloseAllSessions();

    // And at start: a session unused for the whole pause is gone.
    now += 3 * 3600;
    auto restarted = Start();
    EXPECT_FALSE(restarted->FindSession(used, nullptr, nullptr));
    EXPECT_EQ(FileText(), "");
}

// A user logged on at two desks is logged on until the last desk logs off or goes idle.
TEST_F(SessionStore, AUserHasASessionUntilItsLastOneIsClosedOrIdle) {
    app.sys.SetAt(L"RMTSESSIONIDLEHOURS", L"1");
    auto table = Start();
    CString first = table->OpenSession(5, 50, FALSE);
    CString second = table->OpenSession(5, 51, FALSE);
    table->OpenSession(6, 60, FALSE);
    table->CloseSession(first);
    EXPECT_TRUE(table->HasUserSession(5));
    EXPECT_FALSE(table->HasUserSession(7));
    now += 3600 + 60;  // the second desk killed: never used again
    EXPECT_FALSE(table->HasUserSession(5));
    now -= 3600 + 60;
    table->CloseSession(second);
    EXPECT_FALSE(table->HasUserSession(5));
    EXPECT_TRUE(table->HasUserSession(6));
}

// A session dropped as idle logged nobody out: a desk killed while its user was logged on at
// another one kept the user online for good. Every drop is told, wherever it happens.
TEST_F(SessionStore, SessionsDroppedAsIdleAreTold) {
    app.sys.SetAt(L"RMTSESSIONIDLEHOURS", L"1");
    std::vector<std::string> told;  // "user:session", "+" when the user has another session then
    auto hook = [&](int userId, int sessionId, const CString&) {
        told.push_back(std::to_string(userId) + ":" + std::to_string(sessionId) +
                       (latest->HasUserSession(userId) ? "+" : ""));
        return true;
    };
    auto table = Start(hook);

    // Its own lookup.
    CString idle = table->OpenSession(1, 10, FALSE);
    now += 3600 + 60;
    EXPECT_FALSE(table->FindSession(idle, nullptr, nullptr));
    EXPECT_EQ(told, std::vector<std::string>{"1:10"});

    // A desk that never calls again, dropped by another session's lookup.
    told.clear();
    CString dead = table->OpenSession(2, 20, FALSE);
    CString live = table->OpenSession(3, 30, FALSE);
    now += 3000;
    EXPECT_TRUE(table->FindSession(live, nullptr, nullptr));
    EXPECT_TRUE(told.empty());
    now += 700;
    EXPECT_TRUE(table->FindSession(live, nullptr, nullptr));
    EXPECT_EQ(told, std::vector<std::string>{"2:20"});
    EXPECT_FALSE(table->FindSession(dead, nullptr, nullptr));

    // Closed sessions are no idle ones: a close names the session once.
    told.clear();
    int sessionId = 0;
    EXPECT_TRUE(table->CloseSession(live, &sessionId));
    EXPECT_EQ(sessionId, 30);
    EXPECT_FALSE(table->CloseSession(live, &sessionId));

    // At start, after every stored session is in: the user's live one at another desk is seen.
    table->OpenSession(4, 40, FALSE);
    now += 3000;
    CString kept = table->OpenSession(4, 41, FALSE);
    table->CloseAllSessions();
    now += 700;
    auto restarted = Start(hook);
    EXPECT_EQ(told, std::vector<std::string>{"4:40+"});
    EXPECT_TRUE(restarted->FindSession(kept, nullptr, nullptr));
}

// A drop whose logout failed (the database away) was lost: the user stayed online for good. It is
// told again at the next sweeps until it ends.
TEST_F(SessionStore, ADropNotEndedIsToldAgainAtTheNextSweep) {
    app.sys.SetAt(L"RMTSESSIONIDLEHOURS", L"1");
    bool databaseAway = true;
    std::vector<std::string> told;
    auto table = Start([&](int userId, int sessionId, const CString&) {
        told.push_back(std::to_string(userId) + ":" + std::to_string(sessionId));
        return !databaseAway;
    });
    table->OpenSession(1, 10, FALSE);
    CString live = table->OpenSession(2, 20, FALSE);
    now += 3600 + 60;
    table->OpenSession(3, 30, FALSE);
    CString other = table->OpenSession(4, 40, FALSE);
    EXPECT_FALSE(table->FindSession(live, nullptr, nullptr));
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"1:10", "2:20"}));

    told.clear();
    now += 30;
    EXPECT_TRUE(table->FindSession(other, nullptr, nullptr));
    EXPECT_TRUE(told.empty()) << "no sweep within the minute";
    databaseAway = false;
    now += 60;
    EXPECT_TRUE(table->FindSession(other, nullptr, nullptr));
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"1:10", "2:20"}));

    told.clear();
    now += 60;
    EXPECT_TRUE(table->FindSession(other, nullptr, nullptr));
    EXPECT_TRUE(told.empty()) << "ended ones are not told again";
}

TEST_F(SessionStore, UnusableFileIsRefused) {
    std::filesystem::create_directories(folder.path() / "appdat");
    PutBytes(path, std::string(4096, 'x'));
    CRemoteSessionTable table;
    CString error;
    EXPECT_EQ(table.OpenStore(path, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    // The table works in memory all the same.
    CString token = table.OpenSession(3, 30, FALSE);
    EXPECT_TRUE(table.FindSession(token, nullptr, nullptr));
}

}  // namespace
