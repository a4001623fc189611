// Attachments outlive the process that found them: a process killed (SIGKILL) with files whole but
// unmarked, files half written and files not begun leaves them all to the next start, which
// fetches what is missing and marks every row once.
//
// The downloader's facade here is an attachment table in a SQLite file of its own, shared by the
// killed child and the parent that takes over.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "SpiderModTestSupport.h"
#include "common/ChildTest.h"
#include "common/ScratchFolder.h"

// Kills a downloading child process at a known point and lets a second downloader in the parent
// finish from the same SQLite file. AttachmentTable is the ISpiderObject each process gives its
// downloader, so rows and marks outlast the kill. FileServer lives in the parent alone and counts
// requests over both phases. The order matters: rows are written, the child starts and dies, the
// half answers are released, and then the parent's downloader begins. Comparing request counts
// from before and after shows which files were fetched again.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Environment variable that carries the table file's path from the parent to the child.
const char kChildTable[] = "ORVO_RESUME_CHILD_TABLE";

// An attachment table (ATT: id, address, save path, done flag, failures) and the marks the facade
// made (MARKS: one row per mark), in one SQLite file that several processes open.
class AttachmentTable : public ISpiderObject {
public:
    explicit AttachmentTable(const std::string& file) {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
            return;
        // A lock held by the other process is waited for up to 30 s instead of failing at once.
        // Set before the statements below, which may need that lock themselves.
        sqlite3_busy_timeout(m_db, 30000);
        Exec("PRAGMA journal_mode=WAL");
        Exec(
            "CREATE TABLE IF NOT EXISTS ATT (ATTID INTEGER PRIMARY KEY, FURL TEXT, SPATH TEXT, "
            "DONE INTEGER DEFAULT 0, FAILS INTEGER DEFAULT 0)");
        Exec("CREATE TABLE IF NOT EXISTS MARKS (ATTID INTEGER)");
    }
    ~AttachmentTable() override { sqlite3_close(m_db); }

    // Runs one or more statements separated by semicolons and stops at the first error. It takes
    // m_mutex, which is not recursive, so a caller must not hold it.
    bool Exec(const std::string& sql) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // First column of the first row, or -1 when the query fails or gives no row. A NULL, such as
    // SUM over no rows, reads as 0.
    int Number(const std::string& sql) {
        std::lock_guard<std::mutex> lock(m_mutex);
        sqlite3_stmt* query = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            value = sqlite3_column_int(query, 0);
        // Also reached after a failed prepare, where query is still null and finalizing does
        // nothing.
        sqlite3_finalize(query);
        return value;
    }
    void Add(int id, const std::string& url, const CString& savePath, int done = 0) {
        Exec("INSERT INTO ATT (ATTID, FURL, SPATH, DONE) VALUES (" + std::to_string(id) + ", '" + url +
             "', '" + savePath.ToUtf8().GetString() + "', " + std::to_string(done) + ")");
    }
    // Marks are counted as rows because a second mark would leave DONE at 1 but make this 2.
    int Marks(int id) { return Number("SELECT COUNT(*) FROM MARKS WHERE ATTID=" + std::to_string(id)); }

    // The first three numbers are ignored, so the whole table is searched. A row drops out once
    // FAILS reaches maxFailures: with a limit of 3, FAILS 2 is still listed and 3 is not. No
    // matching row still answers 1; 0 means the query could not be prepared.
    int ReadSpiderPendingAttachments(int, int, int, int maxFailures, COXRecordSet* rows, CString*) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(m_db,
                               "SELECT ATTID, FURL, SPATH FROM ATT WHERE DONE=0 AND FAILS<? ORDER BY ATTID",
                               -1, &query, nullptr) != SQLITE_OK)
            return 0;
        sqlite3_bind_int(query, 1, maxFailures);
        while (sqlite3_step(query) == SQLITE_ROW) {
            auto* row = new COXObject;
            row->SetAt(L"AttID",
                       CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))));
            row->SetAt(L"FileURL",
                       CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 1))));
            row->SetAt(L"SavePath",
                       CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 2))));
            row->SetAt(L"SaveMethod", L"0");
            rows->Add(row);
        }
        sqlite3_finalize(query);
        return 1;
    }
    // The row is done and the mark counted, in one transaction; with holdMarks the call never
    // returns (the process is killed first).
    int PutSpiderAttachment(int attId, const wchar_t*, int, int, CString*) override {
        // Held before any SQL and on a mutex of its own, so other threads can go on using the
        // table. The predicate is always false, so a spurious wakeup does not end the wait.
        if (holdMarks) {
            std::unique_lock<std::mutex> lock(m_holdMutex);
            m_hold.wait_for(lock, 120s, [] { return false; });
            return 0;
        }
        const std::string id = std::to_string(attId);
        // All three statements go through one Exec call, so no other thread's statement on this
        // connection gets inside the transaction.
        return Exec("BEGIN; UPDATE ATT SET DONE=1 WHERE ATTID=" + id + "; INSERT INTO MARKS VALUES (" + id +
                    "); COMMIT")
                   ? 1
                   : 0;
    }
    int SetSpiderAttachmentFailed(int attId, CString*) override {
        return Exec("UPDATE ATT SET FAILS=FAILS+1 WHERE ATTID=" + std::to_string(attId)) ? 1 : 0;
    }
    int UpdateSpiderAttachment(int, COXObject*, CString*) override { return 1; }

    // Set before the downloader receives the table, as it is read without a lock.
    bool holdMarks = false;

private:
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::mutex m_holdMutex;
    std::condition_variable m_hold;
};

// The loopback server of the files: "/file/<n>" whole at once; "/partial/<n>" half, then the
// rest once released.
class FileServer {
public:
    FileServer() {
        // Runs before routing, so each request is counted on arrival, even one whose answer never
        // completes. Unhandled passes it on to the handlers below.
        m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_requests[request.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_server.Get(R"(/file/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(Content(request.matches[1].str()), "application/octet-stream");
        });
        m_server.Get(R"(/partial/(\d+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         std::string content = Content(request.matches[1].str());
                         // The full size is announced up front, so a client holding half can tell
                         // the file is incomplete. The provider is called again until all is sent:
                         // for "4", 20001 bytes, offset 0 sends 10000 and offset 10000 sends the
                         // other 10001.
                         response.set_content_provider(
                             content.size(), "application/octet-stream",
                             [this, content](size_t offset, size_t, httplib::DataSink& sink) {
                                 const size_t half = content.size() / 2;
                                 if (offset == 0) {
                                     sink.write(content.data(), half);
                                     std::unique_lock<std::mutex> lock(m_mutex);
                                     // Counted after the write, so WaitHalves cannot return before
                                     // the half was handed to the connection.
                                     ++m_halves;
                                     m_changed.notify_all();
                                     m_changed.wait_for(lock, 60s, [this] { return m_released; });
                                     return true;
                                 }
                                 sink.write(content.data() + offset, content.size() - offset);
                                 return true;
                             });
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Stopping works only on a running server, so the constructor waits until it is.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // Release comes first, since a provider still waiting would hold up the join for as long as 60
    // s.
    ~FileServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }

    // The letter comes from the first digit and the number ends the text, so files differ: "1" is
    // code 49, 49 % 26 = 23, giving 20000 times 'x' and then "1".
    static std::string Content(const std::string& n) {
        return std::string(20000, static_cast<char>('a' + n[0] % 26)) + n;
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests[path];
    }
    // Waits (60 s at most) until count partial answers hold their first half.
    bool WaitHalves(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_halves >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_requests;
    int m_halves = 0;
    // Stays true once set, so later "/partial/<n>" answers no longer pause.
    bool m_released = false;
};

// Polls for about 60 s (3000 times 20 ms) and gives the test's final answer. The test runs once
// more after it has held, so it must be repeatable.
bool WaitUntil(const std::function<bool()>& test) {
    for (int i = 0; i < 3000 && !test(); ++i)
        std::this_thread::sleep_for(20ms);
    return test();
}

pid_t StartChild(const std::string& table) {
    return orvo_test::StartChildTest("DownloaderResumeChild.DISABLED_DownloadsUntilKilled",
                                     {std::string(kChildTable) + "=" + table});
}

class DownloaderResumeTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        // With a proxy set, requests to the loopback server might be sent elsewhere.
        UnsetProxyEnvironment();
        for (const wchar_t* name : {L"SPIDERATTPAUSE", L"SPIDERUPLOADPAUSE", L"SPIDERUPLOADRETRYPAUSE"})
            app.SetAppRunTimeParam(name, L"0");
    }

    CString File(int n) const { return folder / CString(FormatText(L"files/%d.bin", n)).GetString(); }
    // Where a half-fetched file is expected: file 4 is "files/4.bin" when whole and
    // "files/.4.bin.part" until then.
    CString Part(int n) const { return folder / CString(FormatText(L"files/.%d.bin.part", n)).GetString(); }

    ScratchFolder folder;
    FileServer server;
};

TEST_F(DownloaderResumeTest, AKilledProcessLeavesNothingUndoneOrDoubled) {
    const std::string tableFile = (folder.path() / "att.db").string();
    std::filesystem::create_directories(folder.path() / "files");
    {
        AttachmentTable table(tableFile);
        PutBytes(File(1), FileServer::Content("1"));
        // Its file is already in place, so this row must be neither fetched nor marked later.
        table.Add(1, server.Url("/file/1"), File(1), 1);  // done before
        table.Add(2, server.Url("/file/2"), File(2));
        table.Add(3, server.Url("/file/3"), File(3));
        table.Add(4, server.Url("/partial/4"), File(4));
        table.Add(5, server.Url("/partial/5"), File(5));
        table.Add(6, server.Url("/file/6"), File(6));  // waits behind the two halves
    }
    pid_t child = StartChild(tableFile);
    ASSERT_GT(child, 0);
    // Killed with two files whole but unmarked and two half written; the last one not begun.
    bool reached =
        server.WaitHalves(2) && WaitUntil([&] {
            return PathExists(File(2)) && PathExists(File(3)) && PathExists(Part(4)) && PathExists(Part(5));
        });
    // Comes before the assertion on reached, so a failed wait leaves no child running.
    kill(child, SIGKILL);
    int status = 0;
    // Once this returns the child is gone, and with it its locks on the table file.
    waitpid(child, &status, 0);
    ASSERT_TRUE(reached) << "the child did not reach the state to kill it in";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(PathExists(File(4)));
    EXPECT_EQ(server.Requests("/file/6"), 0);
    std::map<std::string, int> before;
    // One server serves both phases, so these counts are the baseline that is subtracted later.
    for (const char* path : {"/file/1", "/file/2", "/file/3", "/partial/4", "/partial/5", "/file/6"})
        before[path] = server.Requests(path);

    // Needed before the parent downloads, or its own partial requests would pause at half as well.
    server.Release();
    AttachmentTable table(tableFile);
    EXPECT_EQ(table.Number("SELECT COUNT(*) FROM MARKS"), 0);
    // Declared after the table, so it is destroyed first and never outlives the object it uses.
    COvWebDownloader downloader;
    downloader.SetSpiderObject(&table);
    // Rows 2 to 6 are pending; row 1 is done.
    EXPECT_EQ(downloader.QueuePendingAttachments(0, 0, 0, folder.Folder()), 5);
    // A failed query gives -1, which is not mistaken for completion.
    ASSERT_TRUE(WaitUntil([&] { return table.Number("SELECT COUNT(*) FROM ATT WHERE DONE=0") == 0; }));
    // Stopped before the checks so that the counts no longer move.
    downloader.StopDownloader();

    struct Expected {
        int id;
        const char* path;
        int requests;  // after the kill
        int marks;
    } rows[] = {
        {1, "/file/1", 0, 0},    {2, "/file/2", 0, 1},    {3, "/file/3", 0, 1},
        {4, "/partial/4", 1, 1}, {5, "/partial/5", 1, 1}, {6, "/file/6", 1, 1},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(server.Requests(row.path) - before[row.path], row.requests);
        EXPECT_EQ(table.Marks(row.id), row.marks);
        EXPECT_EQ(TakeBytes(File(row.id)), FileServer::Content(std::to_string(row.id)));
        EXPECT_FALSE(PathExists(Part(row.id)));
    }
    EXPECT_EQ(table.Number("SELECT SUM(FAILS) FROM ATT"), 0);
}

// The child of AKilledProcessLeavesNothingUndoneOrDoubled: takes up the table's rows and holds
// every mark until it is killed.
class DownloaderResumeChild : public SpiderModTest {};

// The DISABLED_ prefix keeps this out of ordinary runs; StartChild asks for it by name.
TEST_F(DownloaderResumeChild, DISABLED_DownloadsUntilKilled) {
    const char* file = std::getenv(kChildTable);
    ASSERT_NE(file, nullptr) << "started only by AKilledProcessLeavesNothingUndoneOrDoubled";
    UnsetProxyEnvironment();
    for (const wchar_t* name : {L"SPIDERATTPAUSE", L"SPIDERUPLOADPAUSE", L"SPIDERUPLOADRETRYPAUSE"})
        app.SetAppRunTimeParam(name, L"0");
    auto table = std::make_unique<AttachmentTable>(file);
    table->holdMarks = true;
    auto* downloader = new COvWebDownloader;  // the kill ends the process with it
    // Ownership leaves the unique_ptr here, so the table stays alive while downloader threads use
    // it.
    downloader->SetSpiderObject(table.release());
    // The table file lies in the scratch folder, so its parent path is the same folder the parent
    // process passes.
    downloader->QueuePendingAttachments(0, 0, 0, FromFsPath(std::filesystem::path(file).parent_path()));
    // Keeps the process alive while the downloader works, since returning would end the test.
    std::this_thread::sleep_for(120s);
    FAIL() << "not killed";
}

}  // namespace
