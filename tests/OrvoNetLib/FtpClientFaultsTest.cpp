// FTP jobs against the scripted server: each case plays one fault (no greeting, an endless or
// dripping reply, 125 for RETR, 150 and 226 in one packet, data cut short, PASV naming another
// host, a stop during a slow download, an upload whose data connection closes early) and checks
// what the client did about it.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "FtpTestClient.h"
#include "ScriptedFtpServer.h"
#include "common/ScratchFolder.h"

namespace {

// Binary mode keeps each byte as stored, so a comparison with the content sent is exact. A file
// that can't be opened reads as an empty string, so a download that wrote nothing fails against
// non-empty content instead of throwing.
std::string ReadLocal(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Since 7 and 26 share no factor, each run of 26 bytes holds every letter once: a, h, o, v, c and
// so on. Data put at a wrong offset therefore shows, unless it is off by a multiple of 26. Offset
// 50000 falls 2 into the cycle and holds 'o', where offset 0 holds 'a'.
std::string Pattern(size_t size) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + (i * 7) % 26);
    return out;
}

// GoogleTest builds a new fixture for each test, so a scripted handler, the stop flag and the
// recorded commands of one case don't reach the next.
class FtpFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One attempt by default, so that a planned fault gives one session and one set of error
        // lines to count. Cases about retrying raise the limit to 3.
        client.SetMaxRetry(1);
        content = Pattern(100000);
        server.SetFile("a.bin", content);
    }
    // Returns the byte count the client reports, which is 0 for a failed job. The server knows the
    // file as plain "a.bin": the client enters /pub and then asks for the bare name.
    unsigned long Download() {
        return client.GetFileFromFtpSvr(L"127.0.0.1", server.port(), L"user", L"secret", L"/pub/a.bin",
                                        Local().c_str());
    }
    std::wstring Local() const { return (folder.path() / "a.bin").wstring(); }

    ScratchFolder folder;
    ScriptedFtpServer server;
    FtpTestClient client;
    std::string content;
};

// Each of the three attempts gets a connection that closes before any 220. The client must log one
// error per attempt and one more when it gives up, send no QUIT on a session that never began, and
// report no completion.
TEST_F(FtpFaultsTest, NoGreetingTriesThreeTimesWithoutQuit) {
    client.SetMaxRetry(3);
    server.Greeting([](ScriptedFtpSession& s) { s.control.Close(); });
    EXPECT_EQ(Download(), 0u);
    EXPECT_EQ(server.Sessions(), 3);
    EXPECT_EQ(server.Count("QUIT"), 0);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"次下载:/pub/a.bin发生错误"), 3);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"向/pub/a.bin请求数据已超过3次"), 1);
    EXPECT_TRUE(client.Completed().empty());
}

TEST_F(FtpFaultsTest, LogOnReportsHidePasswordAndKeepPercent) {
    // The greeting holds %s and %d to prove that reply text is never used as a format string: it
    // has to reach the status report unchanged.
    server.Greeting([](ScriptedFtpSession& s) { s.Reply("220 Hello %s %d\r\n"); });
    EXPECT_EQ(client.TestFtpConnect(L"127.0.0.1", server.port(), L"user", L"secret", L"/pub"), 2u);
    // An empty user name logs on as "anonymous", which is why that USER line is expected once and
    // the masked PASS line twice.
    EXPECT_EQ(client.TestFtpConnect(L"127.0.0.1", server.port(), L"", L"", L"/pub"), 2u);
    auto commands = client.Texts(CFtpClient::STATUS_COMMAND);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CString(L"PASS *****\r\n")), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CString(L"USER anonymous\r\n")), 1);
    for (const CString& command : commands)
        EXPECT_EQ(command.Find(L"secret"), -1);
    // The mask belongs to the report alone; the server must still get the real password, and only
    // from the first of the two calls.
    EXPECT_EQ(server.Count("PASS secret\r\n"), 1);
    auto replies = client.Texts(CFtpClient::STATUS_REPLY);
    EXPECT_EQ(std::count(replies.begin(), replies.end(), CString(L"220 Hello %s %d\r\n")), 2);
}

// The log on needs the server to ask for a password. A 230 straight after USER isn't taken as
// success: the client reports that it is not logged on, returns 0 and never sends PASS.
TEST_F(FtpFaultsTest, UserAnswered230FailsLogOn) {
    server.On("USER",
              [](ScriptedFtpSession& s, const std::string&) { s.Reply("230 Welcome without password\r\n"); });
    EXPECT_EQ(client.TestFtpConnect(L"127.0.0.1", server.port(), L"user", L"secret", L"/pub"), 0u);
    EXPECT_EQ(server.Count("PASS"), 0);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"未登录。"), 1);
}

// A refused FEAT tells the client nothing about SIZE, so it still sends SIZE once and the download
// runs as usual.
TEST_F(FtpFaultsTest, FeatRefusedDownloadStillRuns) {
    server.On("FEAT", [](ScriptedFtpSession& s, const std::string&) { s.Reply("500 Unknown command\r\n"); });
    EXPECT_EQ(Download(), content.size());
    EXPECT_EQ(server.Count("SIZE a.bin"), 1);
    EXPECT_EQ(ReadLocal(Local()), content);
}

// A name that is not ASCII goes out in UTF-8 (after "OPTS UTF8 ON") only to a server whose FEAT
// lists UTF8 as a feature of its own; to any other it stays in the ANSI code page.
TEST_F(FtpFaultsTest, NamesGoOutInUtf8OnlyWhenTheServerListsIt) {
    const std::filesystem::path local = folder.path() / "中文.bin";
    // The temporary stream is closed at the end of this statement, so the three bytes are on disk
    // before the first upload.
    std::ofstream(local, std::ios::binary) << "abc";
    const std::string gb18030 = "\xD6\xD0\xCE\xC4.bin";
    // opts is how many times OPTS UTF8 ON must arrive, and stored is the exact byte string
    // expected after STOR. The UTF8X row catches a plain substring search of the FEAT reply.
    struct Row {
        const char* name;
        std::string feat;
        int opts;
        std::string stored;
    } rows[] = {
        {"UTF8 listed", "211-Features:\r\n SIZE\r\n UTF8\r\n211 End\r\n", 1, "中文.bin"},
        {"UTF8 listed in lower case", "211-Features:\r\n utf8\r\n211 End\r\n", 1, "中文.bin"},
        {"no UTF8", "211-Features:\r\n SIZE\r\n211 End\r\n", 0, gb18030},
        {"UTF8 only inside another feature", "211-Features:\r\n LANG EN;UTF8X\r\n211 End\r\n", 0, gb18030},
        {"FEAT refused", "500 Unknown command\r\n", 0, gb18030},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A server per row starts the command counts and stored files from nothing. The client is
        // shared on purpose: the rows without UTF8 come after two that list it, so a choice
        // remembered from an earlier session would fail here.
        ScriptedFtpServer scripted;
        scripted.On("FEAT", [&](ScriptedFtpSession& s, const std::string&) { s.Reply(row.feat); });
        EXPECT_EQ(client.PutFileToFtpSvr(L"127.0.0.1", scripted.port(), L"user", L"secret", L"/pub",
                                         CString::FromUtf8(local.string()), 0, 1),
                  3u);
        EXPECT_EQ(scripted.Count("OPTS UTF8 ON\r\n"), row.opts);
        EXPECT_EQ(scripted.Count("STOR " + row.stored + "\r\n"), 1);
        EXPECT_EQ(scripted.File(row.stored), "abc");
    }
}

TEST_F(FtpFaultsTest, MissingRemoteFileIsNotRetried) {
    // With three attempts allowed, a single session proves that a missing file ends the job at
    // once. The client learns of it before any RETR.
    client.SetMaxRetry(3);
    EXPECT_EQ(client.GetFileFromFtpSvr(L"127.0.0.1", server.port(), L"user", L"secret", L"/pub/none.bin",
                                       Local().c_str()),
              0u);
    EXPECT_EQ(server.Sessions(), 1);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"服务器上不存在指定文件"), 1);
    EXPECT_EQ(server.Count("RETR"), 0);
}

TEST_F(FtpFaultsTest, OperationZeroMakesNoConnection) {
    CFtpItem item;
    // Host and port point at the live server, so a connection made by mistake would be counted.
    // The operation is the one field that matters here, and it keeps its default.
    item.m_strHost = L"127.0.0.1";
    item.m_nPort = server.port();
    client.StartFtpClientOperater(item);
    EXPECT_EQ(client.Undefined(), 1);
    EXPECT_EQ(server.Sessions(), 0);
}

TEST_F(FtpFaultsTest, StopFlagRefusesEveryCallButTheTest) {
    // The flag is set before any call. Each refused call has to return its failure value, 0 or an
    // empty listing, without opening a connection.
    client.StopFtpClient(1);
    const CString host = L"127.0.0.1";
    const int port = server.port();
    EXPECT_EQ(Download(), 0u);
    EXPECT_EQ(client.PutFileToFtpSvr(host, port, L"u", L"p", L"/in", Local().c_str(), 0, 1), 0u);
    EXPECT_EQ(client.CreateFtpFolder(host, port, L"u", L"p", L"/a"), 0);
    EXPECT_EQ(client.DelFtpFolderFiles(host, port, L"u", L"p", L"/a"), 0);
    EXPECT_TRUE(client.GetFtpFolderFiles(host, port, L"u", L"p", L"/a").IsEmpty());
    // Checked before TestFtpConnect runs, because that call ignores the flag and adds the one
    // session expected at the end.
    EXPECT_EQ(server.Sessions(), 0);
    // Each refused call reports one error with its own opening words, so a call that failed
    // silently or reported twice is caught.
    const wchar_t* breaks[] = {L"下载文件:", L"上传文件:", L"创建文件夹:", L"删除文件:", L"获取文件列表:"};
    for (const wchar_t* text : breaks)
        EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, text), 1) << CString(text).ToUtf8().GetString();
    EXPECT_EQ(client.TestFtpConnect(host, port, L"u", L"p", L"/pub"), 2u);
    EXPECT_EQ(server.Sessions(), 1);
}

TEST_F(FtpFaultsTest, RetrAnswered125AndList150Work) {
    // 125 is the other legal first answer to RETR, besides 150. Closing the data connection is
    // what marks the end of the file, so it comes before the 226.
    server.On("RETR", [this](ScriptedFtpSession& s, const std::string&) {
        s.Reply("125 Data connection already open\r\n");
        s.SendData(content);
        s.CloseData();
        s.Reply("226 Done\r\n");
    });
    EXPECT_EQ(Download(), content.size());
    server.SetListing("-rw-r--r--   1 u g 5 Jan 29 03:26 a.bin\r\n");
    CString listing = client.GetFtpFolderFiles(L"127.0.0.1", server.port(), L"u", L"p", L"/pub");
    EXPECT_EQ(listing, CString(L"-rw-r--r--   1 u g 5 Jan 29 03:26 a.bin\r\n"));
    // The commands with their blanks.
    EXPECT_GE(server.Count("PASV \r\n"), 2);
    EXPECT_EQ(server.Count("LIST \r\n"), 1);
}

// Both replies arrive in one piece after the data. The client has to keep what follows the first
// line for its next read; if it dropped the 226 it would wait for a reply that had already come.
TEST_F(FtpFaultsTest, TwoRepliesInOnePacket) {
    server.On("RETR", [this](ScriptedFtpSession& s, const std::string&) {
        s.SendData(content);
        s.CloseData();
        s.Reply("150 Opening\r\n226 Transfer complete\r\n");
    });
    EXPECT_EQ(Download(), content.size());
    EXPECT_EQ(server.Sessions(), 1);
}

// The first attempt gets 50000 of 100000 bytes, the second asks for REST 50000 and gets the rest.
// Resume has to be on, or the retry would start again at 0.
TEST_F(FtpFaultsTest, DataCutAtHalfResumesOnRetry) {
    client.SetMaxRetry(3);
    client.SetFtpClientResume(1);
    int attempts = 0;
    server.On("RETR", [this, &attempts](ScriptedFtpSession& s, const std::string&) {
        s.Reply("150 Opening\r\n");
        if (attempts++ == 0)
            s.SendData(content.substr(0, content.size() / 2));
        else
            s.SendData(content.substr(static_cast<size_t>(s.restOffset)));
        s.CloseData();
        // Success is claimed for the cut transfer too, so only the comparison with the expected
        // size can reveal the missing half.
        s.Reply("226 Transfer complete\r\n");
    });
    // The result is the size of the whole file, not the 50000 bytes the second attempt brought.
    EXPECT_EQ(Download(), content.size());
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"transfer incomplete: 50000 of 100000 bytes"), 1);
    EXPECT_EQ(server.Count("REST 50000\r\n"), 1);
    EXPECT_EQ(ReadLocal(Local()), content);
}

TEST_F(FtpFaultsTest, PasvToAnotherAddressUsesControlPeer) {
    server.On("PASV", [](ScriptedFtpSession& s, const std::string&) {
        int port = 0;
        s.data.Close();
        s.passive = loopback::Listen(port);
        s.Reply(ScriptedFtpServer::PasvReply(port, "127.0.0.2"));
    });
    EXPECT_EQ(Download(), content.size());
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_INFO, L"正在连接 FTP 数据 socket 127.0.0.2:"), 1);
}

TEST_F(FtpFaultsTest, EndlessAndDrippingRepliesFailWithinBounds) {
    // The two servers below run into different limits: the first sends too much, the second takes
    // too long.
    client.SetReplyLimits(8192, 1500);
    server.Greeting([](ScriptedFtpSession& s) {
        // Lines starting with "220-" only continue a reply, and the closing "220 " never comes.
        // Each line is 106 bytes, so 8192 is passed in the 78th of 10000. The loop also ends once
        // sending fails because the client has hung up.
        for (int i = 0; i < 10000 && s.Reply("220-" + std::string(100, 'x') + "\r\n"); ++i) {
        }
    });
    EXPECT_EQ(client.TestFtpConnect(L"127.0.0.1", server.port(), L"u", L"p", L""), 0u);
    ScriptedFtpServer drip;
    drip.Greeting([](ScriptedFtpSession& s) {
        // One character every 100 ms would keep renewing a wait that restarts with each byte, and
        // 600 characters stay far below 8192. Only a limit on the time of the whole reply ends
        // this. Stopping() lets the server go without waiting out the full minute.
        for (int i = 0; i < 600 && !s.control.Stopping() && s.Reply("2"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(client.TestFtpConnect(L"127.0.0.1", drip.port(), L"u", L"p", L""), 0u);
}

TEST_F(FtpFaultsTest, StopDuringSlowDownloadAborts) {
    server.On("RETR", [this](ScriptedFtpSession& s, const std::string&) {
        s.Reply("150 Opening\r\n");
        // Slow data until the client says something on the control connection (ABOR).
        for (size_t sent = 0; sent < content.size() && !s.control.Stopping(); sent += 1000) {
            // A poll with a zero timeout only looks. The ABOR stays unread on the control
            // connection, so the server can still read and count it as a command.
            pollfd p{s.control.fd(), POLLIN, 0};
            if (poll(&p, 1, 0) > 0 || !s.SendData(content.substr(sent, 1000)))
                break;
            // 100 pieces at 50 ms each make the whole file take about 5 seconds, which leaves
            // ample time for the stop to land in the middle.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        s.CloseData();
        s.Reply("226 Transfer complete\r\n");
    });
    // The stop comes from inside the download, at its first progress report, so the transfer is
    // certain to be under way.
    client.onProgress = [this](int) { client.StopFtpClient(1); };
    CFtpItem item;
    item.m_strHost = L"127.0.0.1";
    item.m_nPort = server.port();
    item.m_strUser = L"u";
    item.m_strPassword = L"p";
    item.m_strRemotePath = L"/pub/a.bin";
    item.m_strLocalPath = Local().c_str();
    item.m_nOperation = CFtpItem::kDownload;
    client.StartFtpClientOperater(item);
    auto completed = client.Completed();
    // Fatal, because the lines below read element 0. Status 2 stands for a job that was stopped,
    // and its count must fall short of the full size.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].m_nStatus, 2);
    EXPECT_LT(completed[0].m_nTransferred, content.size());
    // The client may read the transfer's end reply before the server has read its ABOR off the
    // control connection: wait for it, bounded only against a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Count("ABOR \r\n") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.Count("ABOR \r\n"), 1);
}

TEST_F(FtpFaultsTest, UploadWhoseDataConnectionClosesEarlyFails) {
    const std::filesystem::path local = folder.path() / "big.bin";
    {
        // The inner block closes the stream, so all 8 MiB are written before the upload opens the
        // file.
        std::ofstream out(local, std::ios::binary);
        // The size matters: a small file could fit whole into the socket buffers, and the client
        // would have sent everything before it noticed the close.
        out << Pattern(8 * 1024 * 1024);
    }
    server.On("STOR", [](ScriptedFtpSession& s, const std::string&) {
        s.Reply("150 Send it\r\n");
        // The data connection is accepted and closed at once without reading, then 426 follows.
        // The client must return 0 and report the transfer as incomplete.
        s.OpenData();
        s.CloseData();
        s.Reply("426 Connection closed; transfer aborted\r\n");
    });
    EXPECT_EQ(client.PutFileToFtpSvr(L"127.0.0.1", server.port(), L"u", L"p", L"/in", local.wstring().c_str(),
                                     0, 1),
              0u);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_ERROR, L"transfer incomplete"), 1);
}

}  // namespace
