// The downloads against a loopback HTTPS server with the test's own certificate.
#include <gtest/gtest.h>

#include <cctype>

#include "OrvoUpdater/UpdateDownloader.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// Runs real downloads into an application folder made for each test and checks what they leave
// there, what they report and what the server was asked. The fixture builds a server, an updater
// and a downloader; the downloader's callback appends to one event list under a mutex, because a
// download may run on a worker thread, and tests read the list back by kind. The server's hit
// counts tell a refusal made before any request from a transfer that failed. The rule tests at the
// end call static functions and need no server.
struct Event {
    int kind, row, value;
    bool operator==(const Event& other) const {
        return kind == other.kind && row == other.row && value == other.value;
    }
};

class UpdateDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<UpdateFileServer>(trusted.get());
        app = std::make_unique<CUpdaterApp>(folder.path());
        downloader = MakeDownloader();
    }
    // Downloaders made here all report into the same event list, so a second one within a test
    // adds to the events of the first.
    std::unique_ptr<CUpdateDownloader> MakeDownloader() {
        auto made = std::make_unique<CUpdateDownloader>(*app);
        made->SetEventCallback([this](int kind, int row, int value) {
            std::lock_guard<std::mutex> guard(lock);
            events.push_back(Event{kind, row, value});
        });
        return made;
    }
    // Returns a copy in order of arrival, taken under the lock. Picking one kind keeps progress
    // events, whose number varies, out of the exact comparisons.
    std::vector<Event> Events(int kind) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Event> picked;
        for (const Event& event : events) {
            if (event.kind == kind)
                picked.push_back(event);
        }
        return picked;
    }
    // Builds a list line of four fields, address;size;version;folder;, with no digest. The digest
    // test needs a fifth field and builds its lines itself.
    std::string Entry(const std::string& path, const std::string& size, const std::string& version,
                      const std::string& dest) {
        return server->Url(path) + ";" + size + ";" + version + ";" + dest + ";";
    }

    // Members are destroyed in reverse order, so the downloader goes before the updater it was
    // built on, and the server before the certificate and the folder.
    AppFolder folder;
    TrustedCertificate trusted;
    std::unique_ptr<UpdateFileServer> server;
    std::unique_ptr<CUpdaterApp> app;
    std::unique_ptr<CUpdateDownloader> downloader;
    std::mutex lock;
    std::vector<Event> events;
};

TEST_F(UpdateDownloaderTest, FilesAreDownloadedRecordedAndBothOfOneNameKept) {
    server->Put("v2/tool", "tool bytes");
    server->Put("v2/plugins/tool", "plugin tool bytes");
    // The malformed line is skipped without failing the download, yet it keeps its row number: the
    // done events below name rows 0 and 2, not 0 and 1.
    EXPECT_TRUE(downloader->DownloadUpdateFiles({Entry("/files/v2/tool", "10", "2.0", ""), "malformed;entry",
                                                 Entry("/files/v2/plugins/tool", "17", "2.1", "plugins")}));
    EXPECT_EQ(Read(folder.Update() / "tool"), "tool bytes");
    EXPECT_EQ(Read(folder.Update() / "plugins" / "tool"), "plugin tool bytes");
    EXPECT_FALSE(fs::exists(folder.Update() / "tool.part"));
    // A record line is name;version;folder; and lines are joined by CRLF with none after the last.
    // The folder field is what tells the two files named "tool" apart.
    EXPECT_EQ(Read(folder.Update() / "downloadfiles.txt"), "tool;2.0;;\r\ntool;2.1;plugins;");
    EXPECT_TRUE(app->IsFileDownloaded("tool", "2.0", ""));
    EXPECT_TRUE(app->IsFileDownloaded("tool", "2.1", "plugins"));
    EXPECT_EQ(Events(kUpdateFileDone),
              (std::vector<Event>{{kUpdateFileDone, 0, 0}, {kUpdateFileDone, 2, 0}}));
    EXPECT_EQ(Events(kUpdateFinished), (std::vector<Event>{{kUpdateFinished, 0, 1}}));
    httplib::Headers headers = server->LastHeaders("/files/v2/tool");
    EXPECT_EQ(headers.find("User-Agent")->second, "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)");
    EXPECT_EQ(headers.find("Accept-Language")->second, "zh-cn");

    // Both are installed, each in its own place.
    app->ParseCommandLine("APPNAME=OrvoSpider.exe");
    folder.WriteScriptApp();
    EXPECT_EQ(app->ApplyUpdateFiles(), 1);
    EXPECT_EQ(Read(folder / "tool"), "tool bytes");
    EXPECT_EQ(Read(folder / "plugins" / "tool"), "plugin tool bytes");
}

TEST_F(UpdateDownloaderTest, FailuresAreRetriedThriceAndEndTheDownload) {
    server->Put("a.so", "aaa");
    // The first and third entries share one address on purpose: a hit count of 1 for it then
    // proves that the third was never requested.
    EXPECT_FALSE(downloader->DownloadUpdateFiles({Entry("/files/a.so", "3", "1", ""),
                                                  Entry("/status/404", "1", "1", ""),
                                                  Entry("/files/a.so", "3", "1", "after")}));
    EXPECT_EQ(server->Hits("/status/404"), 3);
    EXPECT_EQ(Events(kUpdateFinished), (std::vector<Event>{{kUpdateFinished, 0, 0}}));
    // The file before the failure stays recorded; nothing after it was fetched.
    EXPECT_EQ(Read(folder.Update() / "downloadfiles.txt"), "a.so;1;;");
    EXPECT_EQ(server->Hits("/files/a.so"), 1);
    EXPECT_FALSE(fs::exists(folder.Update() / "404"));
}

TEST_F(UpdateDownloaderTest, OnlyAWholeFileFromAVerifiedHttpsServerIsTaken) {
    server->Put("a.so", std::string(100000, 'a'));
    httplib::Server plain;
    // Atomic because the handler counts on the server's threads while the test reads the value on
    // its own.
    std::atomic<int> plainHits{0};
    plain.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
        ++plainHits;
        response.set_content("plain", "text/plain");
    });
    int plainPort = plain.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { plain.listen_after_bind(); });
    // The rows must not start before this server answers; otherwise a count of zero could mean
    // that nobody was listening yet.
    while (!plain.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Row {
        const char* name;
        std::string address;
        bool trust;
    } rows[] = {
        {"plain http", "http://127.0.0.1:" + std::to_string(plainPort) + "/a.so", true},
        {"a redirect to http", server->Url("/to-http/a.so"), true},
        {"a body cut short of its length", server->Url("/short/a.so"), true},
        {"a certificate nobody trusts", server->Url("/files/a.so"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Trust comes from this environment variable. It is removed before the downloader is made,
        // so the row holds whether it is read at construction or at download, and it is set again
        // after each row.
        if (!row.trust)
            unsetenv("ORVO_UPDATE_CAFILE");
        auto attempt = MakeDownloader();
        EXPECT_FALSE(attempt->DownloadFile(0, row.address, folder.Update() / "a.so", "100000"));
        EXPECT_FALSE(fs::exists(folder.Update() / "a.so"));
        EXPECT_FALSE(fs::exists(folder.Update() / "a.so.part"));
        setenv("ORVO_UPDATE_CAFILE", trusted.get().certPath.c_str(), 1);
    }
    // The false results alone could also come from a plain body that was fetched and then
    // rejected. Zero hits show that the plain server was never asked, neither directly nor through
    // the redirect.
    EXPECT_EQ(plainHits, 0);
    // One hit shows that the redirect was really received and then refused. It also shows that
    // DownloadFile tries once; the three tries come from DownloadUpdateFiles.
    EXPECT_EQ(server->Hits("/to-http/a.so"), 1);
    EXPECT_FALSE(fs::exists(folder.Update() / "downloadfiles.txt"));
    // The listener thread returns only once the server is stopped, so joining it first would wait
    // forever.
    plain.stop();
    listener.join();
}

// The size and digest of the update list used to go unchecked: any bytes the server sent were
// installed. A file unlike its list line now fails the update before anything is recorded or
// replaced, and the log says why; a list line without a digest (an older list) still passes.
TEST_F(UpdateDownloaderTest, AFileUnlikeItsListLineIsNeverInstalled) {
    // The SHA-256 of the ten bytes "tool bytes" served below, in lower case.
    const std::string digest = "b0335dc5c19f374fb20d56c5e3764727a1dc64df38c0a2f4239d35a6ef4a3e82";
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Row {
        const char* name;
        std::string size, sha256;
        bool taken;
        std::string logged;  // what the log says when the file is refused
    } rows[] = {
        {"the list's size, no digest", "10", "", true, ""},
        {"no size, no digest", "", "", true, ""},
        {"the list's size and digest", "10", digest, true, ""},
        {"the digest in upper case", "10", upper, true, ""},
        {"two bytes fewer than listed", "12", "", false, "the file has 10 bytes, the update list gives 12"},
        {"a size in kb it does not round to", "1kb", "", false, "the update list gives 1kb"},
        {"another file's digest", "10", std::string(64, 'a'), false, "the file's SHA-256 is " + digest},
        {"a digest that is none", "10", "abc", false, "SHA-256 is not 64 hexadecimal digits"},
    };
    server->Put("tool", "tool bytes");
    folder.WriteScriptApp();
    Write(folder / "tool", "old bytes");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the copies, the record and the log of the previous row, so that no check can
        // pass on what an earlier row left behind.
        fs::remove_all(folder.Update());
        auto fresh = std::make_unique<CUpdaterApp>(folder.path());
        CUpdateDownloader attempt(*fresh);
        std::string entry = server->Url("/files/tool") + ";" + row.size + ";2.0;;";
        // The field is left off entirely when there is no digest, giving the four-field line of an
        // older list instead of an empty fifth field.
        if (!row.sha256.empty())
            entry += row.sha256 + ";";
        EXPECT_EQ(attempt.DownloadUpdateFiles({entry}), row.taken);
        EXPECT_EQ(fs::exists(folder.Update() / "tool"), row.taken);
        EXPECT_FALSE(fs::exists(folder.Update() / "tool.part"));
        EXPECT_EQ(fs::exists(folder.Update() / "downloadfiles.txt"), row.taken);
        fresh->ParseCommandLine("APPNAME=OrvoSpider.exe");
        // After a refusal nothing is recorded, so there is nothing to apply: the result is 0 and
        // the installed file keeps its old bytes.
        EXPECT_EQ(fresh->ApplyUpdateFiles(), row.taken ? 1 : 0);
        EXPECT_EQ(Read(folder / "tool"), row.taken ? "tool bytes" : "old bytes");
        if (!row.taken) {
            // Checked for refused rows only, as their text is never empty; searching for an empty
            // text would succeed in any log.
            EXPECT_NE(attempt.LastFailure().find(row.logged), std::string::npos) << attempt.LastFailure();
            EXPECT_NE(Read(folder.Update() / "renew.log").find(row.logged), std::string::npos);
        }
        // A row that was taken has replaced the installed file, so the old bytes are put back for
        // the next row.
        Write(folder / "tool", "old bytes");
    }
}

TEST_F(UpdateDownloaderTest, AServerThatStopsSendingFailsTheAttempt) {
    server->Put("a.so", std::string(100000, 'a'));
    // Must be set before the download starts; the short limit ends the stalled transfer soon.
    downloader->SetLowSpeedTime(1);
    EXPECT_FALSE(downloader->DownloadFile(0, server->Url("/stall/a.so"), folder.Update() / "a.so", "100000"));
    EXPECT_FALSE(fs::exists(folder.Update() / "a.so"));
    EXPECT_FALSE(fs::exists(folder.Update() / "a.so.part"));
    EXPECT_NE(Read(folder.Update() / "renew.log").find("failed"), std::string::npos);
}

TEST_F(UpdateDownloaderTest, ACopyFolderLeadingOutsideIsRefused) {
    ScratchFolder outside;
    server->Put("a.so", "aaa");
    fs::create_directories(folder.Update());
    // The folder "out/sub" has no ".." and looks like a place inside "update". Only following the
    // link shows that it leads elsewhere.
    fs::create_directory_symlink(outside.path(), folder.Update() / "out");
    EXPECT_FALSE(downloader->DownloadUpdateFiles({Entry("/files/a.so", "3", "1", "out/sub")}));
    EXPECT_TRUE(fs::is_empty(outside.path()));
    // The folder is checked before the first request, so a refused entry costs no transfer.
    EXPECT_EQ(server->Hits("/files/a.so"), 0);
}

TEST_F(UpdateDownloaderTest, StopEndsASlowDownloadAndRecordsNothing) {
    server->Put("big.so", std::string(1024 * 1024, 'b'));
    // DownloadUpdateFiles returns only when the download is over, so it needs its own thread for
    // Stop to be called meanwhile.
    std::thread worker([&] { downloader->DownloadUpdateFiles({Entry("/slow/big.so", "1mb", "1", "")}); });
    // Waiting for three blocks makes sure the stop falls in the middle of the transfer, not before
    // it began.
    ASSERT_TRUE(WaitFor([&] { return server->SlowBlocks() >= 3; }));
    // Read before Stop, so that blocks sent while the stop takes effect count against the limit
    // below.
    int atStop = server->SlowBlocks();
    downloader->Stop();
    worker.join();
    // libcurl asks the stop flag at least once a second: the server, pausing 50 ms after each
    // block, sent fewer than two seconds of blocks after the stop.
    EXPECT_LT(server->SlowBlocks() - atStop, 40);
    EXPECT_EQ(Events(kUpdateFinished), (std::vector<Event>{{kUpdateFinished, 0, 0}}));
    EXPECT_FALSE(fs::exists(folder.Update() / "big.so"));
    EXPECT_FALSE(fs::exists(folder.Update() / "big.so.part"));
    EXPECT_FALSE(fs::exists(folder.Update() / "downloadfiles.txt"));
    // A stopped download is not tried again, unlike a failed one, which makes three requests.
    EXPECT_EQ(server->Hits("/slow/big.so"), 1);
}

TEST_F(UpdateDownloaderTest, ProgressComesOnlyWhenThePercentageChanges) {
    server->Put("p.so", std::string(300000, 'p'));
    ASSERT_TRUE(downloader->DownloadUpdateFiles({Entry("/files/p.so", "300000", "1", "")}));
    std::vector<Event> progress = Events(kUpdateFileProgress);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().value, 0);
    // The loop below leaves out this last event, because the closing 100 may follow a 100 already
    // reported for the final block.
    EXPECT_EQ(progress.back().value, 100);
    // Between the first 0 and the closing 100 every value is new and larger.
    for (size_t i = 1; i + 1 < progress.size(); ++i)
        EXPECT_GT(progress[i].value, progress[i - 1].value) << i;

    // A size text smaller than the file: 100 on every block above it (and the file, not of the
    // list's size, is refused at its end).
    events.clear();
    EXPECT_FALSE(downloader->DownloadUpdateFiles({Entry("/files/p.so", "1kb", "2", "")}));
    progress = Events(kUpdateFileProgress);
    ASSERT_GE(progress.size(), 3u);
    // The value is held at 100: uncapped, 300000 bytes of a listed 1024 would give 29296 percent.
    EXPECT_EQ(progress[progress.size() - 2].value, 100);
    EXPECT_EQ(progress.back().value, 100);
}

TEST(UpdateDownloaderRulesTest, SizeChecks) {
    struct Row {
        const char* text;
        uint64_t bytes;
        bool matches;
    } rows[] = {
        {"12345", 12345, true},    {"12345", 12346, false},  {"", 7, true},
        {"kb", 7, true},           {"2mb", 2097152, true},   {"2mb", 1572864, true},
        {"2mb", 1572863, false},   {"2mb", 3145727, true},   {"2mb", 3145728, false},
        {"1.5mb", 1520436, true},  {"1.5mb", 1677721, true}, {"1.5mb", 1677722, false},
        {"1.5mb", 1520435, false}, {"3KB", 3072, true},      {"0", 0, true},
        {"0", 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + std::to_string(row.bytes));
        EXPECT_EQ(CUpdateDownloader::SizeMatches(row.text, row.bytes), row.matches);
    }
}

TEST(UpdateDownloaderRulesTest, AddressesAreMadeHttps) {
    struct Row {
        const char* address;
        bool ok;
        const char* normalized;
    } rows[] = {
        {"h.example/dl/a.so", true, "https://h.example/dl/a.so"},
        {"https://h", true, "https://h/"},
        {"HTTPS://h.example/OrvoSpider", true, "HTTPS://h.example/OrvoSpider"},
        {"https://h.example/dir/OrvoSpider", true, "https://h.example/dir/OrvoSpider"},
        {"http://h.example/a.so", false, ""},
        {"ftp://h.example/a.so", false, ""},
        {"file:///etc/passwd", false, ""},
        {"", false, ""},
        {"https://", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        std::string normalized;
        EXPECT_EQ(CUpdateDownloader::NormalizeUpdateURL(row.address, normalized), row.ok);
        EXPECT_EQ(normalized, row.normalized);
    }
}

// Only the whole digits at the start count, so "1.5mb" gives 1 MB, where SizeMatches does heed the
// fraction. The first unit wins: "10kbmb" is 10 times 1024. A text that does not start with a
// digit gives 0.
TEST(UpdateDownloaderRulesTest, SizeTexts) {
    struct Row {
        const char* text;
        uint32_t bytes;
    } rows[] = {
        {"2mb", 2097152}, {"1.5mb", 1048576}, {"kb", 0},         {"3KB", 3072}, {"12345", 12345},
        {"", 0},          {"x1", 0},          {"10kbmb", 10240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CUpdateDownloader::ParseSizeText(row.text), row.bytes);
    }
}

}  // namespace
