// The protocol steps of CFtpClient against the scripted FTP server: commands as sent, replies as
// read, the size query, directories and the passive address.
#include <gtest/gtest.h>

#include "FtpTestClient.h"
#include "OrvoNetLib/OXNetLibHelper.h"
#include "ScriptedFtpServer.h"

namespace {

// Runs single steps of the client on an open control connection, without a log on. The greeting is
// read in SetUp, as otherwise the first reply read by a test would be the 220.
class FtpStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(control.Create(), 1);
        ASSERT_EQ(control.Connect(L"127.0.0.1", server.port(), 60000, 1), 1);
        control.SetReadTimeout(60000);
        CString greeting;
        ASSERT_EQ(client.ReadFtpResponse(control, item, 220, greeting), 1);
    }
    std::string LastCommand() const {
        auto commands = server.Commands();
        return commands.empty() ? std::string() : commands.back();
    }

    // Declared first and therefore destroyed last, after the client and the control socket that
    // use it.
    ScriptedFtpServer server;
    FtpTestClient client;
    COXSocket control;
    CFtpItem item;
};

TEST_F(FtpStepsTest, FeatReplies) {
    struct Row {
        const char* name;
        const wchar_t* reply;
        // result is the return value, the others the flags expected in feat. MDTM has no flag of
        // its own, names match in either case, and an empty reply returns 0 with all flags left at
        // 0.
        int result, feat, xcrc, size, rest;
    } rows[] = {
        {"SIZE and MDTM", L"211-Features:\r\n SIZE\r\n MDTM\r\n211 End\r\n", 1, 1, 0, 1, 0},
        {"all three, lower case", L"211-x\r\n size\r\n rest stream\r\n xcrc\r\n211 End\r\n", 1, 1, 1, 1, 1},
        {"empty", L"", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFtpClient::_tagFtpSvrFeat feat;
        EXPECT_EQ(client.ParseFtpFeatResponse(row.reply, feat), row.result);
        EXPECT_EQ(feat.bFeat, row.feat);
        EXPECT_EQ(feat.bXcrc, row.xcrc);
        EXPECT_EQ(feat.bSize, row.size);
        EXPECT_EQ(feat.bRest, row.rest);
    }
}

TEST_F(FtpStepsTest, SizeReplies) {
    // The handler gets the argument of the command, so it can answer by file name.
    server.On("SIZE", [](ScriptedFtpSession& s, const std::string& name) {
        if (name == "a.bin")
            s.Reply("213 1234\r\n");
        else if (name == "bare")
            s.Reply("213\r\n");
        else if (name == "huge.iso")
            s.Reply("213 5000000000\r\n");
        else
            s.Reply("550 No such file\r\n");
    });
    struct Row {
        const wchar_t* path;
        // 5000000000 doesn't fit into 32 bits; cut down to them it would read 705032704. A size of
        // 0 is also the answer for a missing file or a reply without a number.
        ULONGLONG size;
        const char* sent;
    } rows[] = {
        {L"/pub/a.bin", 1234, "SIZE a.bin\r\n"},
        {L"bare", 0, "SIZE bare\r\n"},
        {L"/missing", 0, "SIZE missing\r\n"},
        {L"/pub/huge.iso", 5000000000ULL, "SIZE huge.iso\r\n"},
    };
    // A bare "213" is no last line: the reply ends with the read wait.
    control.SetReadTimeout(500);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        EXPECT_EQ(client.GetFtpFileSize(control, item, row.path), row.size);
        EXPECT_EQ(LastCommand(), row.sent);
    }
}

TEST_F(FtpStepsTest, CurrentDirectory) {
    server.On("PWD",
              [](ScriptedFtpSession& s, const std::string&) { s.Reply("257 \"/home/u\" is current\r\n"); });
    // The old value shows which replies write to dir. A quoted path replaces it; a 257 without
    // quotes still returns 1 but leaves dir as it was; a 530 returns 0.
    CString dir = L"/old";
    EXPECT_EQ(client.GetCurrentDir(control, item, dir), 1);
    EXPECT_EQ(dir, CString(L"/home/u"));
    server.On("PWD", [](ScriptedFtpSession& s, const std::string&) { s.Reply("257 current is /x\r\n"); });
    EXPECT_EQ(client.GetCurrentDir(control, item, dir), 1);
    EXPECT_EQ(dir, CString(L"/home/u"));
    server.On("PWD", [](ScriptedFtpSession& s, const std::string&) { s.Reply("530 Not logged in\r\n"); });
    EXPECT_EQ(client.GetCurrentDir(control, item, dir), 0);
}

TEST_F(FtpStepsTest, DirectoryJoining) {
    // A relative path is joined to the root with a single slash, so root "/" and "a/b" give /a/b,
    // not //a/b. The path that already begins with the root is sent as it stands.
    struct Row {
        const wchar_t* root;
        const wchar_t* path;
        const char* sent;
    } rows[] = {
        {L"/home/u", L"docs/a", "CWD /home/u/docs/a\r\n"},
        {L"/home/u", L"/home/u/x", "CWD /home/u/x\r\n"},
        {L"/", L"a/b", "CWD /a/b\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        item.m_strRootDir = row.root;
        EXPECT_EQ(client.ChangeDirectory(control, item, row.path), 1);
        EXPECT_EQ(LastCommand(), row.sent);
    }
    item.m_strRootDir = L"/";
    CString name;
    // The last part counts as a file name if it has a dot: "/a/b/c.txt" enters /a/b and yields
    // "c.txt". "/a/README" has none, so the whole path is entered as a folder and also returned as
    // the name.
    EXPECT_EQ(client.SetCurrentDir(control, item, L"/a/b/c.txt", name), 1);
    EXPECT_EQ(LastCommand(), "CWD /a/b\r\n");
    EXPECT_EQ(name, CString(L"c.txt"));
    EXPECT_EQ(client.SetCurrentDir(control, item, L"/a/README", name), 1);
    EXPECT_EQ(LastCommand(), "CWD /a/README\r\n");
    EXPECT_EQ(name, CString(L"/a/README"));
    server.On("CWD", [](ScriptedFtpSession& s, const std::string&) { s.Reply("550 No such folder\r\n"); });
    EXPECT_EQ(client.ChangeDirectory(control, item, L"/gone"), 0);
}

TEST_F(FtpStepsTest, CommandWithLineBreakSendsNothing) {
    const size_t before = server.Commands().size();
    // Sent as it is, the argument would end the CWD line early and the server would read "DELE
    // secret" as a command of its own.
    EXPECT_EQ(client.SendFtpCommand(control, item, 0, L"CWD %s\r\n", CString(L"/a\r\nDELE secret")), 0);
    EXPECT_EQ(item.m_strError, CString(L"invalid character in FTP command argument"));
    CString nul = L"/a";
    // Appended as a character, because a literal with a zero inside would end there when converted
    // to a string.
    nul.AppendChar(L'\0');
    nul += L"b";
    EXPECT_EQ(client.SendFtpCommand(control, item, 0, L"CWD %s\r\n", nul), 0);
    // The next command arrives as the next line: nothing was sent in between.
    EXPECT_NE(client.SendFtpCommand(control, item, 0, L"NOOP\r\n"), 0);
    CString reply;
    // Waiting for the reply makes sure that the NOOP has reached the server before its command
    // list is read.
    client.ReadFtpResponse(control, item, 200, reply);
    auto commands = server.Commands();
    ASSERT_EQ(commands.size(), before + 1);
    EXPECT_EQ(commands.back(), "NOOP\r\n");
}

TEST_F(FtpStepsTest, ReplyNotMatchingIsStillReported) {
    server.On("NOOP", [](ScriptedFtpSession& s, const std::string&) { s.Reply("530 Login first %s\r\n"); });
    // Removes the greeting from the reports, so that exactly one reply is left to find.
    client.ClearStatuses();
    ASSERT_NE(client.SendFtpCommand(control, item, 0, L"NOOP\r\n"), 0);
    CString reply;
    // The code 530 isn't the 230 asked for, so the result is 0, but the text must still reach the
    // status report, with its %s untouched.
    EXPECT_EQ(client.ReadFtpResponse(control, item, 230, reply), 0);
    auto replies = client.Texts(CFtpClient::STATUS_REPLY);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], CString(L"530 Login first %s\r\n"));
}

TEST(FtpSteps, DataConnectionInfo) {
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001. With port
    // 0 the address is already written although the result is 0, so callers must go by the result.
    // Replies that can't be parsed leave both outputs alone.
    struct Row {
        const char* name;
        const wchar_t* reply;
        int result;
        const wchar_t* ip;
        int port;
    } rows[] = {
        {"address and port", L"227 Entering Passive Mode (192,168,1,2,19,137)", 1, L"192.168.1.2", 5001},
        {"port 0", L"227 Entering Passive Mode (192,168,1,2,0,0)", 0, L"192.168.1.2", 0},
        {"five numbers", L"227 Entering Passive Mode (192,168,1,2,19)", 0, L"unchanged", -7},
        {"no parentheses", L"227 Entering Passive Mode", 0, L"unchanged", -7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString ip = L"unchanged";
        int port = -7;
        EXPECT_EQ(FtpTestClient::GetDataConnectionInfo(row.reply, ip, port), row.result);
        EXPECT_EQ(ip, CString(row.ip));
        EXPECT_EQ(port, row.port);
    }
}

TEST(FtpSteps, LocalPortCounterWraps) {
    FtpTestClient client;
    {
        // m_csLocalPort guards the counter. The block releases it before the calls below.
        ScopedLock<CCriticalSection> guard(client.m_csLocalPort);
        client.m_nNextLocalPort = 32000;
    }
    // 32000 is the last port handed out; the next call starts again at 10000.
    EXPECT_EQ(client.GetLocalTcpPort(), 32000);
    EXPECT_EQ(client.GetLocalTcpPort(), 10000);
    EXPECT_EQ(client.GetLocalTcpPort(), 10001);
}

}  // namespace
