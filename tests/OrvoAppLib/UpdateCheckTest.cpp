/*
 * Runs the application's update check against a loopback server and a shell script standing in for
 * the updater. A test serves an XML document and points APPUPDATEURL at it; the check fetches it,
 * turns its entries into command text and passes that to DoAutoUpdateFile, which CountingApp
 * counts. The script writes its argument to received.txt, where Received() picks it up, so both
 * the decision and the exact text can be compared. Further tests cover waiting files, starting the
 * updater, the popups of a manual check and leaving the application during a check.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "FrameTestSupport.h"
#include "OrvoNetLib/TestCertificate.h"
#include "common/AppLogCapture.h"

namespace {

namespace fs = std::filesystem;

// A loopback server (HTTPS with the test certificate, or plain) answering GET /doc/<name> with
// the document of that name, counting the requests.
class UpdateServer {
public:
    // A null certificate gives a plain HTTP server. The constructor returns once the server is
    // listening, so the address from Url() can be used at once and the destructor stops a running
    // server.
    explicit UpdateServer(const TestCertificate* certificate) {
        if (certificate)
            m_server = std::make_unique<httplib::SSLServer>(certificate->certPath.c_str(),
                                                            certificate->keyPath.c_str());
        else
            m_server = std::make_unique<httplib::Server>();
        m_secure = certificate != nullptr;
        // Runs on the server's threads, so the documents are read under the lock that Serve()
        // takes. A name that was not served gets an empty body, because operator[] adds an empty
        // entry for it.
        m_server->Get(R"(/doc/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            ++m_hits;
            std::lock_guard<std::mutex> lock(m_lock);
            response.set_content(m_documents[request.matches[1]], "text/xml; charset=utf-8");
        });
        // Binding comes before the thread starts, so the port is known before the constructor
        // returns.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UpdateServer() {
        // Stopping makes listen_after_bind return; without it the join would wait forever, and
        // destroying an unjoined thread would end the process.
        m_server->stop();
        m_thread.join();
    }
    // Replaces an earlier document of the same name, so one address can serve a different document
    // for each table row.
    void Serve(const std::string& name, const CString& document) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_documents[name] = document.ToUtf8().GetString();
    }
    CString Url(const std::string& name) const {
        return CString::FromUtf8((m_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                                 std::to_string(m_port) + "/doc/" + name);
    }
    int Hits() const { return m_hits; }

private:
    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    int m_port = 0;
    std::thread m_thread;
    // Atomic because the server's threads raise it while the test reads it.
    std::atomic<int> m_hits{0};
    std::mutex m_lock;
    std::map<std::string, std::string> m_documents;
};

// Counts the launches it is asked for, then launches.
class CountingApp : public COXAppBase {
public:
    int DoAutoUpdateFile(const wchar_t* commandText) override {
        // Counted before the base call, so an attempt that fails to start counts too.
        ++launches;
        return COXAppBase::DoAutoUpdateFile(commandText);
    }
    std::atomic<int> launches{0};
};

// A file that cannot be opened gives an empty string, which ZombieChildren() relies on for entries
// without a stat file.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One update-file element.
CString Entry(int n, const wchar_t* path, const wchar_t* version, const wchar_t* size, const wchar_t* dest) {
    // The number is part of the element name: n = 2 gives <UPDATEFILE2>...</UPDATEFILE2>. A null
    // size leaves the FILESIZE element out altogether, which differs from an empty one.
    CString entry(
        FormatText(L"<UPDATEFILE%d><FILEPATH>%s</FILEPATH><FILEVERSION>%s</FILEVERSION>", n, path, version));
    if (size)
        entry += FormatText(L"<FILESIZE>%s</FILESIZE>", size);
    entry += FormatText(L"<DESTPATH>%s</DESTPATH></UPDATEFILE%d>", dest, n);
    return entry;
}

// The count is written as given and not derived from the entries, so a test can announce more or
// fewer files than the document holds.
CString Document(const wchar_t* version, int count, const CString& entries) {
    return CString(FormatText(L"<UPDATE><CURVERSION>%s</CURVERSION><FILECOUNT>%d</FILECOUNT>%s</UPDATE>",
                              version, count, entries));
}

class UpdateCheckTest : public AppFixture {
protected:
    std::unique_ptr<COXAppBase> MakeApp() override { return std::make_unique<CountingApp>(); }
    void SetUp() override {
        AppFixture::SetUp();
        certificate = MakeSelfSignedCertificate(certFolder.path().string());
        // A fatal failure here makes gtest skip the test body, so no test runs without a
        // certificate.
        ASSERT_FALSE(certificate.certPath.empty());
        server = std::make_unique<UpdateServer>(&certificate);
        SetSys(L"APPVERSION", L"1.0");
        // The certificate is self-signed, so it has to be named as its own trust file before the
        // check accepts the server.
        SetSys(L"UPDATECAFILE", CString::FromUtf8(certificate.certPath).GetString());
        // The fake updater writes its one argument, from its working folder.
        WriteUpdater("#!/bin/sh\nprintf '%s' \"$1\" > received.tmp && mv received.tmp received.txt\n", 0755);
    }
    void TearDown() override {
        server.reset();
        AppFixture::TearDown();
    }
    void WriteUpdater(const std::string& script, mode_t mode) {
        fs::path path = folder.path() / "OrvoRenew";
        std::ofstream(path, std::ios::binary) << script;
        chmod(path.c_str(), mode);
    }
    // The cast holds because MakeApp() creates a CountingApp.
    int Launches() { return static_cast<CountingApp&>(*app).launches; }
    // The argument the updater received; empty when none arrived within the wait.
    std::string Received() {
        fs::path path = folder.path() / "received.txt";
        if (!WaitFor([&] { return fs::exists(path); }))
            return std::string();
        std::string bytes = ReadBytes(path);
        // Removing the file makes the next call wait for the next launch instead of reading this
        // argument again.
        fs::remove(path);
        return bytes;
    }
    // Checks the document served under name; notify as the task argument gives it.
    int Check(const std::string& name, const CString& document, int notify = 0) {
        // The document is in place before the address is set and the check runs. The answer is the
        // check's own: the tests expect 1 when the updater was started and 0 otherwise.
        server->Serve(name, document);
        SetSys(L"APPUPDATEURL", server->Url(name).GetString());
        COXObject params;
        params.SetParamValue(L"PAM_NOTIFYMSG", notify);
        return app->DoCheckAppVersionUpdated(params.ToXML().GetString());
    }
    // The command text with the default texts around the file lines.
    CString Command(const wchar_t* newVersion, const CString& fileLines) {
        // The current version is fixed at 1.0, so this text fits tests that leave APPVERSION at
        // that value. The file lines bring their own line ends, and the format adds one more, so a
        // blank line follows them.
        CString name = app->GetAppFileName();
        return CString(FormatText(
            L"APPTITLE=《%s》升级向导\r\nAPPNAME=%s.exe\r\nVERSIONINFO=当前版本:1.0 最新版本:%s\r\n"
            L"%s\r\nFILENAME=文件名\r\nFILESIZE=大小\r\nFILEVERSION=版本号\r\nCANCELUPDATE=取消\r\n"
            L"STOPUPDATE=终止\r\nSTARTUPDATE=开始\r\nUPDATEFAIL=软件升级失败，请稍候再重试\r\n"
            L"UPDATESUCCESS=软件升级文件更新成功，现在升级吗？\r\n",
            name, name, newVersion, fileLines));
    }

    ScratchFolder certFolder;
    TestCertificate certificate;
    std::unique_ptr<UpdateServer> server;
};

// A file line is address;size;version;destination; and a digest, when there is one, follows as a
// further field. An absent size leaves its field empty, as in "c.so;;1.1;bin;", so the later
// fields keep their places. The destination is passed on as written: "plugins\\sub/./x" is not
// normalised.
TEST_F(UpdateCheckTest, DocumentsGiveTheExactCommandText) {
    const wchar_t* kDigest = L"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    CString a = Entry(1, L"https://h.example/a.so", L"2.0", L"1kb", L"");
    CString b = Entry(2, L"https://h.example/dl/b.dat", L"2.1", L"3", L"plugins\\sub/./x");
    CString lineA = L"UPDATEFILE=https://h.example/a.so;1kb;2.0;;\r\n";
    CString lineB = L"UPDATEFILE=https://h.example/dl/b.dat;3;2.1;plugins\\sub/./x;\r\n";
    // The rows fix several rules. Versions are compared for difference and not for order, so 0.9
    // also starts the updater against 1.0, and case is ignored. A gap in the numbering is skipped:
    // count 3 with entries 1 and 3 gives two lines. A malformed digest drops its entry, and a
    // document left without entries starts nothing.
    struct Row {
        const char* name;
        CString document;
        CString command;  // empty: nothing launched
    } rows[] = {
        {"two entries", Document(L"2.0", 2, a + b), Command(L"2.0", lineA + lineB)},
        {"entry without size",
         Document(L"2.0", 1, Entry(1, L"https://h.example/c.so", L"1.1", nullptr, L"bin")),
         Command(L"2.0", L"UPDATEFILE=https://h.example/c.so;;1.1;bin;\r\n")},
        {"count 3 with the second missing",
         Document(L"2.0", 3, a + Entry(3, L"https://h.example/d", L"4", L"5", L"")),
         Command(L"2.0", lineA + L"UPDATEFILE=https://h.example/d;5;4;;\r\n")},
        {"entry with a digest",
         Document(L"2.0", 1,
                  L"<UPDATEFILE1><FILEPATH>https://h.example/e.so</FILEPATH><FILEVERSION>3</FILEVERSION>"
                  L"<FILESIZE>7</FILESIZE><DESTPATH></DESTPATH><FILESHA256>" +
                      CString(kDigest) + L"</FILESHA256></UPDATEFILE1>"),
         Command(L"2.0", L"UPDATEFILE=https://h.example/e.so;7;3;;" + CString(kDigest) + L";\r\n")},
        {"entry with a malformed digest",
         Document(L"2.0", 1,
                  L"<UPDATEFILE1><FILEPATH>https://h.example/e.so</FILEPATH><DESTPATH></DESTPATH>"
                  L"<FILESHA256>abc</FILESHA256></UPDATEFILE1>"),
         CString()},
        {"older server version", Document(L"0.9", 1, a), Command(L"0.9", lineA)},
        {"huge count ends after the last entry", Document(L"2.0", 2000000000, a), Command(L"2.0", lineA)},
        {"same version in another case", Document(L"V1.0", 1, a), CString()},
        {"empty version", Document(L"", 1, a), CString()},
        {"line break in the version", Document(L"2.0\nAPPNAME=other.exe", 1, a), CString()},
        {"count 0", Document(L"2.0", 0, a), CString()},
        {"malformed document", L"<UPDATE><CURVERSION>2.0</CURVERSION><FILECOUNT>1", CString()},
    };
    SetSys(L"APPVERSION", L"1.0");
    int expectedLaunches = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // "V1.0" differs from "v1.0" only in case.
        SetSys(L"APPVERSION", row.document.Find(L"V1.0") >= 0 ? L"v1.0" : L"1.0");
        int answer = Check("doc", row.document);
        if (row.command.IsEmpty()) {
            EXPECT_EQ(answer, 0);
        } else {
            EXPECT_EQ(answer, 1);
            ++expectedLaunches;
            EXPECT_EQ(Received(), row.command.ToUtf8().GetString());
        }
        // The count is cumulative, so a launch in a row that expects none shows up here even
        // though that row does not look for received.txt.
        EXPECT_EQ(Launches(), expectedLaunches);
    }
}

TEST_F(UpdateCheckTest, OnlyCheckedHttpsIsFetched) {
    AppLogCapture log(1);
    UpdateServer plain(nullptr);
    CString document = Document(L"2.0", 1, Entry(1, L"https://h.example/a.so", L"2", L"1", L""));
    plain.Serve("doc", document);
    SetSys(L"APPUPDATEURL", plain.Url("doc").GetString());
    EXPECT_EQ(app->DoCheckAppVersionUpdated(L""), 0);
    // No request reached the plain server, so the address was refused before anything was sent.
    EXPECT_EQ(plain.Hits(), 0);
    auto lines = log.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"ERROR\tCheck app version update error:update address must use https");

    // A server whose certificate nobody trusts gives nothing to launch.
    SetSys(L"UPDATECAFILE", L"");
    EXPECT_EQ(Check("doc", document), 0);
    EXPECT_EQ(Launches(), 0);
}

// Each document holds a single entry, so dropping it leaves nothing to update and the check
// answers 0. Destinations are judged by where they lead: "a/../../x" goes into a, back out and
// then one level above the folder. A backslash separates folders just as a slash does.
TEST_F(UpdateCheckTest, RefusedEntriesAreDroppedWithAWarning) {
    struct Row {
        const char* name;
        const wchar_t* path;
        const wchar_t* version;
        const wchar_t* dest;
    } rows[] = {
        {"parent folder", L"https://h.example/a.so", L"2", L"../x"},
        {"absolute destination", L"https://h.example/a.so", L"2", L"/etc"},
        {"resolved above the folder", L"https://h.example/a.so", L"2", L"a/../../x"},
        {"backslash parent", L"https://h.example/a.so", L"2", L"..\\x"},
        {"plain http", L"http://h.example/a.so", L"2", L""},
        {"no file name", L"https://h.example/dir/", L"2", L""},
        // A field must not add a field or a line to the updater's command text.
        {"separator in the address", L"https://h.example/a.so;1;2;../../etc", L"2", L""},
        {"line break in the version", L"https://h.example/a.so", L"2\nAPPNAME=other.exe", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so the single line expected below belongs to that row.
        AppLogCapture log(2);
        EXPECT_EQ(Check("doc", Document(L"2.0", 1, Entry(1, row.path, row.version, L"1", row.dest))), 0);
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 tests for a prefix; the rest of the message is left open.
        EXPECT_EQ(lines[0].rfind("WARN\tUpdate file ", 0), 0u);
    }
    EXPECT_EQ(Launches(), 0);
}

// A non-empty list counts when ENABLEUPDATE is "1", even without a final line end. A journal
// counts even when updates are switched off, so that a replacement stopped halfway can still be
// finished.
TEST_F(UpdateCheckTest, PendingFilesAreFoundInTheUpdateFolder) {
    fs::create_directories(folder.path() / "update");
    fs::path list = folder.path() / "update" / "toupdatefiles.txt";
    fs::path journal = folder.path() / "update" / "apply.journal";
    struct Row {
        const char* name;
        const wchar_t* enable;
        const char* content;  // null: no file
        bool journal;         // a replacement stopped halfway
        int expected;
    } rows[] = {
        {"switched off", L"0", "a.so;;\r\n", false, 0},
        {"empty list", L"1", "", false, 0},
        {"one line", L"1", "a.so;;", false, 1},
        {"no file", L"1", nullptr, false, 0},
        {"a journal, switched off", L"0", nullptr, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetSys(L"ENABLEUPDATE", row.enable);
        // Both files are cleared so that no row inherits them from the one before; removing a
        // missing file is not an error.
        fs::remove(list);
        fs::remove(journal);
        if (row.content)
            std::ofstream(list, std::ios::binary) << row.content;
        if (row.journal)
            std::ofstream(journal, std::ios::binary) << "ORVORENEW-JOURNAL 1\n";
        EXPECT_EQ(app->CheckAppIsUpdated(), row.expected);
    }
}

// The children of this process that are zombies.
int ZombieChildren() {
    int count = 0;
    std::string parent = " " + std::to_string(getpid()) + " ";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string stat = ReadBytes(entry.path() / "stat");
        // The last parenthesis is searched for because the command name may itself contain
        // parentheses or spaces.
        size_t close = stat.rfind(')');
        // Also skips entries that are not processes and processes that ended during the walk,
        // since their text is empty.
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        // ") S ppid ..."
        char state = stat[close + 2];
        if (state == 'Z' && stat.compare(close + 3, parent.size(), parent) == 0)
            ++count;
    }
    return count;
}

TEST_F(UpdateCheckTest, UpdaterStartsOnlyWhenItReallyRuns) {
    CString startup(FormatText(L"APPNAME=%s.exe\r\n", app->GetAppFileName()));
    {
        AppLogCapture log(1);
        // The file exists but has no execute permission, so finding the updater is not enough: the
        // answer must be 0 when it cannot be run.
        WriteUpdater("#!/bin/sh\nexit 0\n", 0644);
        EXPECT_EQ(app->DoAutoUpdateFile(startup.GetString()), 0);
        fs::remove(folder.path() / "OrvoRenew");
        EXPECT_EQ(app->DoAutoUpdateFile(startup.GetString()), 0);
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("ERROR\tThe updater ", 0), 0u);
        EXPECT_EQ(lines[1].rfind("ERROR\tCannot find the updater ", 0), 0u);
    }
    WriteUpdater("#!/bin/sh\nprintf '%s' \"$1\" > received.tmp && mv received.tmp received.txt\n", 0755);
    EXPECT_EQ(app->DoAutoUpdateFile(startup.GetString()), 1);
    EXPECT_EQ(Received(), startup.ToUtf8().GetString());
    // The script may still be running when its file appears, so the check is repeated until the
    // ended child has been collected and no zombie is left.
    EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

// The script joins the ORVO_UPDATE_CAFILE variable and its argument with a bar, so one comparison
// covers both. A relative trust file is resolved against the application folder, because the
// updater could not otherwise tell what it is relative to. An unset and an empty variable print
// alike, so the last row accepts either.
TEST_F(UpdateCheckTest, TheUpdaterFindsTheTrustFileInItsEnvironment) {
    CString startup(FormatText(L"APPNAME=%s.exe\r\n", app->GetAppFileName()));
    WriteUpdater(
        "#!/bin/sh\nprintf '%s|%s' \"$ORVO_UPDATE_CAFILE\" \"$1\" > received.tmp && mv received.tmp "
        "received.txt\n",
        0755);
    struct Row {
        const char* name;
        const wchar_t* caFile;
        std::string expected;
    } rows[] = {
        {"absolute", L"/etc/orvo/ca.pem", "/etc/orvo/ca.pem"},
        {"relative to the application folder", L"certs/ca.pem", (folder.path() / "certs/ca.pem").string()},
        {"none", L"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetSys(L"UPDATECAFILE", row.caFile);
        EXPECT_EQ(app->DoAutoUpdateFile(startup.GetString()), 1);
        EXPECT_EQ(Received(), row.expected + "|" + startup.ToUtf8().GetString());
    }
}

TEST_F(UpdateCheckTest, ManualCheckTellsWhatHappened) {
    RecordingView view;
    COXMainFrameHandler frame(app.get(), &view);
    app->AttachMainFrame(&frame);
    // An empty document stands for a missing update address. An empty caFile makes the download
    // fail, because the server's self-signed certificate is then not trusted. With notify 0 the
    // same failures must produce no popup.
    struct Row {
        const char* name;
        CString document;
        const wchar_t* caFile;  // null: the test's certificate
        int notify;
        const wchar_t* popup;  // null: none
    } rows[] = {
        {"nothing newer", Document(L"1.0", 0, L""), nullptr, 1, L"未检测到新的版本可更新"},
        {"download fails", Document(L"2.0", 0, L""), L"", 1, L"检查更新失败，请稍后再试"},
        {"not well formed", L"<UPDATE><CURVERSION>", nullptr, 1, L"检查更新失败，请稍后再试"},
        {"automatic check is silent", L"<UPDATE><CURVERSION>", L"", 0, nullptr},
        // As shipped: the user asked, and hears why nothing was checked.
        {"no update address", CString(), nullptr, 1,
         L"没有设置升级地址(系统参数 APPUPDATEURL)，无法检查更新"},
        {"no update address, automatic check", CString(), nullptr, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.popups.clear();
        // The temporary string lives until the call ends, so the pointer taken from it is valid
        // throughout.
        SetSys(L"UPDATECAFILE",
               row.caFile ? row.caFile : CString::FromUtf8(certificate.certPath).GetString());
        // Check() would set an address, so this case calls the update check directly.
        if (row.document.IsEmpty()) {
            SetSys(L"APPUPDATEURL", L"");
            COXObject params;
            params.SetParamValue(L"PAM_NOTIFYMSG", row.notify);
            EXPECT_EQ(app->DoCheckAppVersionUpdated(params.ToXML().GetString()), 0);
        } else {
            EXPECT_EQ(Check("doc", row.document, row.notify), 0);
        }
        // Popups reach the view when the frame's messages are dispatched, so this has to come
        // before they are counted.
        frame.DispatchFrameMessages();
        if (row.popup) {
            ASSERT_EQ(view.popups.size(), 1u);
            EXPECT_EQ(view.popups[0].strMessageText, row.popup);
        } else {
            EXPECT_TRUE(view.popups.empty());
        }
    }
    // The frame and the view are locals, while the application belongs to the fixture and outlives
    // them, so it must let go of the frame here.
    app->AttachMainFrame(nullptr);
}

}  // namespace

namespace {

// Exit stops a running update check instead of waiting for a server that does not answer: the
// server holds the request until the test lets it go, and exit must end long before the client's
// own limits (30 s and more) would.
class UpdateExitTest : public AppFixture {};

TEST_F(UpdateExitTest, ExitStopsAnUpdateCheckWaitingForItsServer) {
    ScratchFolder certFolder;
    TestCertificate certificate = MakeSelfSignedCertificate(certFolder.path().string());
    ASSERT_FALSE(certificate.certPath.empty());
    httplib::SSLServer server(certificate.certPath.c_str(), certificate.keyPath.c_str());
    // Guards the two flags, which the server's handler and the test thread share.
    std::mutex lock;
    std::condition_variable changed;
    bool requested = false, released = false;
    server.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> guard(lock);
        requested = true;
        changed.notify_all();
        // Waiting gives up the lock, which lets release() take it to set the flag.
        changed.wait(guard, [&] { return released; });
        response.set_content("<UPDATE/>", "text/xml");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    auto release = [&] {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    };
    SetSys(L"UPDATECAFILE", CString::FromUtf8(certificate.certPath).GetString());
    SetSys(L"APPUPDATEURL", CString(FormatText(L"https://127.0.0.1:%d/slow", port)).GetString());

    // The task runs the update check in the background; the test goes on and waits for its
    // request.
    ASSERT_EQ(app->AssignNewXLongTask(1, L"", L""), 1);
    {
        std::unique_lock<std::mutex> guard(lock);
        // The flag is tested as well as the signal, so a request that arrives before this wait is
        // not missed.
        EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return requested; }));
    }
    // Exit runs on its own thread so that a blocked exit shows as a timeout here instead of
    // holding up the test.
    auto exit = std::async(std::launch::async, [&] { app->ExitInstance(); });
    // Judged before release(), so a ready result means that exit ended while the server was still
    // holding the request.
    EXPECT_EQ(exit.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The handler has to be let go before the server stops, or its thread would stay in the wait
    // and the join below would not return. The join also keeps the lock and flags alive for as
    // long as the handler uses them.
    release();
    exit.wait();
    server.stop();
    listener.join();
}

}  // namespace
