// CFtpClient against a real FTP server (pyftpdlib, started by scripts/test-servers.sh): uploads in
// both modes, listing, download and resume, folders, the connection test and the deletion of a
// tree that holds a link to a folder outside it. The test works in a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FtpTestClient.h"
#include "common/MariaDBTestServer.h"
#include "common/NetTestServers.h"
#include "common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so a lost upload shows up as a content mismatch.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file and closes it on return. The parent folder must exist already: a
// stream that fails to open writes nothing and raises no error here.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Tests see one folder from two sides: base is its path over FTP, root the same folder on disk.
// This lets them check the client's work without relying on the client.
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        // When no server is available this fatal failure skips the test body. TearDown still runs,
        // with root empty, and then removes nothing.
        ASSERT_TRUE(NetTestServer::Ftp(server, reason)) << reason;
        // The process id in the name keeps test runs side by side out of each other's folder.
        base = L"/orvo-" + Pid();
        root = fs::path(server.folder.ToUtf8().GetString()) /
               ("orvo-" + std::string(Pid().ToUtf8().GetString()));
        // A former process with the same id may have left files behind, and these would upset the
        // entry counts of the listings.
        fs::remove_all(root);
        fs::create_directories(root);
        // The values 0 to 250 repeat every 251 bytes, so the data holds zeros, line ends and bytes
        // above 127, which a text mode transfer could change. As 251 is odd and prime, a lost or
        // repeated block of a power of two in size shifts the pattern and shows.
        for (int i = 0; i < 300000; ++i)
            payload.push_back(static_cast<char>((i * 31) % 251));
    }
    void TearDown() override {
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    CString Local(const char* name) const { return CString::FromUtf8((scratch.path() / name).string()); }

    NetTestServer server;
    CString base;
    fs::path root;
    std::string payload;
    ScratchFolder scratch;
    FtpTestClient client;
};

TEST_F(FtpServerTest, UploadListDownloadAndResume) {
    WriteFile(scratch.path() / "data.bin", payload);
    // Nobody creates "up" beforehand; the upload has to make the folder itself.
    const CString folder = base + L"/up";
    EXPECT_EQ(client.PutFileToFtpSvr(server.host, server.port, server.user, server.password, folder,
                                     Local("data.bin"), 0, 1),
              payload.size());
    EXPECT_EQ(ReadFile(root / "up" / "data.bin"), payload);

    CString listing =
        client.GetFtpFolderFiles(server.host, server.port, server.user, server.password, folder);
    CArray<CFTPFileStatus> entries;
    // The parser returns the number of entries. The assertion is fatal because entries[0] is read
    // next.
    ASSERT_EQ(CFtpClient::ParseFtpDirectoryInfo(listing, entries), 1) << listing.ToUtf8().GetString();
    EXPECT_EQ(entries[0].Name(), CString(L"data.bin"));
    EXPECT_EQ(entries[0].Size(), static_cast<LONGLONG>(payload.size()));

    EXPECT_EQ(client.GetFileFromFtpSvr(server.host, server.port, server.user, server.password,
                                       folder + L"/data.bin", Local("copy.bin")),
              payload.size());
    EXPECT_EQ(ReadFile(scratch.path() / "copy.bin"), payload);

    // Resume: the local file holds the first 100 bytes.
    WriteFile(scratch.path() / "part.bin", payload.substr(0, 100));
    // With resume on, the download adds the missing 299900 bytes to the 100 already there, yet
    // still returns the full 300000.
    client.SetFtpClientResume(1);
    // Drops the reports of the earlier transfers, so the REST count covers this download alone.
    client.ClearStatuses();
    EXPECT_EQ(client.GetFileFromFtpSvr(server.host, server.port, server.user, server.password,
                                       folder + L"/data.bin", Local("part.bin")),
              payload.size());
    EXPECT_EQ(ReadFile(scratch.path() / "part.bin"), payload);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_COMMAND, L"REST 100\r\n"), 2);  // the probe and the resume
}

// Names that are not ASCII used to go out in the ANSI code page also to this server, which lists
// UTF8 and reads UTF-8: "中文.bin" was stored as four U+FFFD and "中中.bin" under the same name,
// so the second upload overwrote the first. Now both names, the folder's too, travel as UTF-8
// both ways.
TEST_F(FtpServerTest, NamesThatAreNotAsciiTravelAsUtf8) {
    const CString folder = base + L"/名字";
    const std::vector<std::string> names = {"中文.bin", "中中.bin"};
    for (const std::string& name : names) {
        fs::create_directories(scratch.path() / "up");
        // The content names its file, so one upload landing on the other can't go unnoticed.
        WriteFile(scratch.path() / "up" / name, "bytes of " + name);
        EXPECT_EQ(client.PutFileToFtpSvr(server.host, server.port, server.user, server.password, folder,
                                         CString::FromUtf8((scratch.path() / "up" / name).string()), 0, 1),
                  ("bytes of " + name).size());
    }
    // A loop of its own, after both uploads: checked right after its own upload, the first file
    // would look right even if the second then overwrote it.
    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(root / "名字" / name), "bytes of " + name) << name;
    // One OPTS for each upload session. The count has to be taken here, before the listing and the
    // download log on again.
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_COMMAND, L"OPTS UTF8 ON\r\n"), 2);

    CString listing =
        client.GetFtpFolderFiles(server.host, server.port, server.user, server.password, folder);
    CArray<CFTPFileStatus> entries;
    ASSERT_EQ(CFtpClient::ParseFtpDirectoryInfo(listing, entries), 2) << listing.ToUtf8().GetString();
    // A set, because the order of the entries is up to the server.
    std::set<std::wstring> listed = {entries[0].Name().str(), entries[1].Name().str()};
    EXPECT_EQ(listed, (std::set<std::wstring>{L"中文.bin", L"中中.bin"}));

    // Sizes count UTF-8 bytes: 9 for "bytes of ", 3 for each of the two Chinese characters and 4
    // for ".bin" make 19.
    EXPECT_EQ(client.GetFileFromFtpSvr(server.host, server.port, server.user, server.password,
                                       folder + L"/中文.bin", Local("copy.bin")),
              std::string("bytes of 中文.bin").size());
    EXPECT_EQ(ReadFile(scratch.path() / "copy.bin"), "bytes of 中文.bin");
}

// In active mode the client listens and the server connects back. The port at the end of the PORT
// command varies, so only its address part is matched, and no PASV may be sent.
TEST_F(FtpServerTest, ActiveModeUpload) {
    WriteFile(scratch.path() / "active.bin", payload);
    client.SetFtpClientPortMode(1);
    EXPECT_EQ(client.PutFileToFtpSvr(server.host, server.port, server.user, server.password, base,
                                     Local("active.bin"), 0, 1),
              payload.size());
    EXPECT_EQ(ReadFile(root / "active.bin"), payload);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_COMMAND, L"PORT 127,0,0,1,"), 1);
    EXPECT_EQ(client.CountTexts(CFtpClient::STATUS_COMMAND, L"PASV"), 0);
}

TEST_F(FtpServerTest, FoldersAndConnectionTest) {
    // One call takes several paths split by a semicolon and creates the missing parents as well:
    // neither t nor t/a exists before.
    EXPECT_EQ(client.CreateFtpFolder(server.host, server.port, server.user, server.password,
                                     base + L"/t/a/b;" + base + L"/t/c"),
              1);
    EXPECT_TRUE(fs::is_directory(root / "t" / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(root / "t" / "c"));
    // The result has three levels, all seen here: 2 when the folder can be entered, 1 when only
    // the log on works, 0 when the log on fails.
    EXPECT_EQ(client.TestFtpConnect(server.host, server.port, server.user, server.password, base + L"/t"),
              2u);
    EXPECT_EQ(client.TestFtpConnect(server.host, server.port, server.user, server.password, base + L"/none"),
              1u);
    EXPECT_EQ(client.TestFtpConnect(server.host, server.port, server.user, L"wrong", base + L"/t"), 0u);
    // The anonymous reader logs on too.
    EXPECT_EQ(client.TestFtpConnect(server.host, server.port, L"", L"", base + L"/t"), 2u);
}

TEST_F(FtpServerTest, DeleteTreeLeavesLinkedFolder) {
    fs::create_directories(root / "tree" / "sub" / "deeper");
    fs::create_directories(root / "keep");
    WriteFile(root / "tree" / "a.txt", "a");
    WriteFile(root / "tree" / "sub" / "b.txt", "b");
    WriteFile(root / "tree" / "sub" / "deeper" / "c.txt", "c");
    WriteFile(root / "keep" / "kept.txt", "kept");
    // The target is relative to the folder that holds the link, so it leads to root/keep. The
    // deletion must remove the link itself and not walk through it, or kept.txt would be lost.
    fs::create_directory_symlink("../keep", root / "tree" / "link");
    EXPECT_EQ(
        client.DelFtpFolderFiles(server.host, server.port, server.user, server.password, base + L"/tree"), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_EQ(ReadFile(root / "keep" / "kept.txt"), "kept");
}

}  // namespace
