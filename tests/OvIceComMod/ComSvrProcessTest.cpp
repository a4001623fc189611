// OrvoComSvr as a process: it serves the remote dispatchers on 127.0.0.1, keeps sessions across a
// kill, stops cleanly on SIGTERM and names the cause of a failed start.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "IceWorld.h"
#include "OvComServer/RemoteSessionStore.h"
#include "OvComServer/RemoteSessionTable.h"
#include "common/ComSvrProcess.h"

namespace {

const CString kNoSession = L"会话无效，请重新登录";

class ComSvrProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        gOXWinApp = &app;
        appFolder = folder.path() / "server";
        server = std::make_unique<ComSvrProcess>(appFolder);
    }
    void TearDown() override {
        client.Shutdown();
        server->Kill();
        gOXWinApp = nullptr;
    }

    void StartServer(std::vector<std::pair<std::string, std::string>> params) {
        std::string error;
        ASSERT_TRUE(server->Prepare(params, error)) << error;
        ASSERT_TRUE(server->Start()) << server->Output();
        COXIceSettings settings;
        settings.port = server->Port();
        settings.connectTimeoutMs = 2000;
        settings.retryIntervals = L"0";
        client.UseSettings(settings);
    }

    // The answer of an action of the SQL dispatcher with the token; ok gets Invoke's result.
    CString CallWithToken(const CString& token, int* ok = nullptr) {
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        CString answer;
        int result =
            client.Invoke(answer, L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", document.GetXML(), 0);
        if (ok)
            *ok = result;
        return answer;
    }
    static CString ErrorOf(const CString& answer) {
        COXXMLReturnError error(answer.GetString());
        return error.IsSuccessed() ? CString() : CString(error.GetErrorString());
    }

    ScratchFolder folder;
    std::filesystem::path appFolder;
    PopupApp app;
    std::unique_ptr<ComSvrProcess> server;
    COXIceComClient client;
};

TEST_F(ComSvrProcessTest, ServesTheGateAndStopsOnSigterm) {
    StartServer({{"RMTSERVERPORT", "0"}});
    EXPECT_GT(server->Port(), 0);

    // A forged token is refused as the dispatcher's gate refuses it.
    int ok = 0;
    EXPECT_EQ(ErrorOf(CallWithToken(CString(L'F', 64), &ok)), kNoSession);
    EXPECT_EQ(ok, 1);

    // SIGTERM while a client keeps calling: exit code 0, the calls fail cleanly.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::thread caller([&] {
        while (!stop) {
            CString answer;
            COXXMLParam document;
            if (client.Invoke(answer, L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", document.GetXML(), 0))
                ++answered;
            else
                ++failed;
            if (failed > 0)
                break;
        }
    });
    while (answered < 20 && failed == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    stop = true;
    caller.join();
    CString answer;
    EXPECT_EQ(client.Invoke(answer, L"GUID_OVSQLICESERVER", L"GetConnDatabaseType", L"<ROOT/>", 0), 0);
    EXPECT_EQ(answer, L"");
    EXPECT_FALSE(client.GetLastErrorText().IsEmpty());
}

// The client's connections are not handed to the programs it starts: a browser helper process that
// inherited one held it open after the client closed it, and the server waited for its close.
TEST_F(ComSvrProcessTest, TheClientsConnectionsStayOutOfItsChildren) {
    StartServer({{"RMTSERVERPORT", "0"}});
    int ok = 0;
    CallWithToken(CString(L'F', 64), &ok);
    ASSERT_EQ(ok, 1);
    int sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        std::error_code failed;
        const auto target = std::filesystem::read_symlink(entry.path(), failed);
        if (fd <= 2 || failed || target.string().rfind("socket:", 0) != 0)
            continue;
        ++sockets;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;
    }
    EXPECT_GT(sockets, 0);
}

// A session stored by the server survives a SIGKILL: after the restart the same token is served,
// without a new logon. The client reports the outage once and its end once.
TEST_F(ComSvrProcessTest, SessionsSurviveAKilledServer) {
    const CString token = CString(L'C', 64);
    {
        CRemoteSessionStore store;
        CString error;
        ASSERT_TRUE(store.Open(FromFsPath(appFolder / "appdat" / "remotesessions.db"), error))
            << error.ToUtf8().GetString();
        ASSERT_TRUE(store.Put(
            {HashSessionToken(token).GetString(), 1, 1, false, static_cast<int64_t>(time(nullptr))}));
    }
    StartServer({{"RMTSERVERPORT", "0"}});
    int port = server->Port();
    EXPECT_EQ(ErrorOf(CallWithToken(token)), L"");
    EXPECT_EQ(ErrorOf(CallWithToken(CString(L'D', 64))), kNoSession);

    EXPECT_EQ(server->Stop(SIGKILL), -1);
    for (int i = 0; i < 3; ++i) {
        int ok = 1;
        EXPECT_EQ(CallWithToken(token, &ok), L"");
        EXPECT_EQ(ok, 0);
    }
    EXPECT_EQ(app.Popups().size(), 1u);

    StartServer({{"RMTSERVERPORT", std::to_string(port)}});
    int ok = 0;
    EXPECT_EQ(ErrorOf(CallWithToken(token, &ok)), L"");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(app.Popups().size(), 1u);
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
}

// A failed start prints one line naming its cause and answers 1.
TEST_F(ComSvrProcessTest, FailedStartsNameTheirCause) {
    int busy = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(busy, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    socklen_t length = sizeof address;
    getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string busyPort = std::to_string(ntohs(address.sin_port));

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> params;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"port in use", {{"RMTSERVERPORT", busyPort}}, "cannot start the remote server"},
        {"plain TCP on every address",
         {{"RMTSERVERPORT", "0"}, {"RMTSERVERHOST", "0.0.0.0"}},
         "plain TCP is allowed only on 127.0.0.1; set RMTUSETLS=1 or RMTALLOWPLAINTCP=1"},
        {"missing TLS files",
         {{"RMTSERVERPORT", "0"},
          {"RMTUSETLS", "1"},
          {"RMTTLSCERTFILE", "missing.pem"},
          {"RMTTLSKEYFILE", "missing.key"}},
         "cannot start the remote server"},
    };
    int index = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ComSvrProcess process(folder.path() / ("start" + std::to_string(index++)));
        std::string error;
        ASSERT_TRUE(process.Prepare(row.params, error)) << error;
        EXPECT_FALSE(process.Start());
        EXPECT_EQ(process.WaitExit(), 1);
        EXPECT_NE(process.Output().find(row.cause), std::string::npos) << process.Output();
        EXPECT_EQ(process.Output().find("listening on"), std::string::npos);
    }
    close(busy);
}

// The server's log keeps the lines of earlier runs, a killed run's too; a log grown over 8 MiB
// moves to "OrvoComSvr.log.1" at the next start (the one there to ".2").
TEST_F(ComSvrProcessTest, TheLogKeepsEarlierRunsAndRotates) {
    const std::filesystem::path log = appFolder / "applog" / "OrvoComSvr.log";
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto count = [](const std::string& text, const std::string& part) {
        int found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    const std::string stopping = "OrvoComSvr: signal 15, stopping";
    StartServer({{"RMTSERVERPORT", "0"}});
    EXPECT_EQ(server->Stop(SIGKILL), -1);
    StartServer({{"RMTSERVERPORT", "0"}});
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    StartServer({{"RMTSERVERPORT", "0"}});
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
    EXPECT_EQ(count(read(log), " Ver "), 3) << "one start line a run";
    EXPECT_EQ(count(read(log), stopping), 2);

    const std::string filler(8u << 20, 'x');
    for (int rotation = 1; rotation <= 2; ++rotation) {
        SCOPED_TRACE(rotation);
        {
            std::ofstream grow(log, std::ios::binary | std::ios::app);
            grow << filler << "\r\n";
        }
        const std::string before = read(log);
        StartServer({{"RMTSERVERPORT", "0"}});
        EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Output();
        EXPECT_EQ(read(appFolder / "applog" / "OrvoComSvr.log.1"), before);
        const std::string now = read(log);
        EXPECT_EQ(count(now, " Ver "), 1);
        EXPECT_EQ(count(now, stopping), 1);
        EXPECT_LT(now.size(), filler.size());
    }
    EXPECT_EQ(count(read(appFolder / "applog" / "OrvoComSvr.log.2"), stopping), 2);
}

}  // namespace
