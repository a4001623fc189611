// Requests the gate refuses, each leaving the server serving the next good call.
#include <gtest/gtest.h>

#include <Ice/Ice.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

#include "IceWorld.h"
#include "OrvoRemote.h"

namespace {

const CString kBadRequest = L"请求格式无效";

class Refusals : public IceWorld {
protected:
    void SetUp() override {
        IceWorld::SetUp();
        app.RegisterInterface(L"GUID_OVCOMSERVERMOD", &management);
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &inProcess);
        serverSettings.msgSizeMaxKb = 64;
        clientSettings.msgSizeMaxKb = 64;
        port = StartServer();
    }
    void TearDown() override {
        if (raw)
            raw->destroy();
        IceWorld::TearDown();
    }

    // A bare Ice client that sends whatever it is given; its own message limit in KB.
    std::shared_ptr<OrvoRemote::RemoteGatePrx> RawClient(int limitKb) {
        Ice::InitializationData data;
        data.properties = Ice::createProperties();
        data.properties->setProperty("Ice.MessageSizeMax", std::to_string(limitKb));
        data.properties->setProperty("Ice.RetryIntervals", "-1");
        raw = Ice::initialize(data);
        return Ice::uncheckedCast<OrvoRemote::RemoteGatePrx>(
            raw->stringToProxy("OrvoRemoteGate:tcp -h 127.0.0.1 -p " + std::to_string(port)));
    }

    void ExpectServing() {
        CString sent = Document({{L"PAM_CHECK", L"still serving"}});
        int ok = 0;
        EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent, &ok), sent);
        EXPECT_EQ(ok, 1) << client.GetLastErrorText().ToUtf8().GetString();
    }

    RecordingDispatcher management;
    RecordingDispatcher inProcess;
    std::shared_ptr<Ice::Communicator> raw;
    int port = 0;
};

TEST_F(Refusals, GateRefusesBadRequestsBeforeAnyDispatcher) {
    const std::string good = Utf8Bytes(Document({{L"PAM_A", L"1"}}));
    struct Case {
        const char* name;
        std::string service;
        std::string action;
        std::string params;
    };
    const std::vector<Case> cases = {
        {"a registered object outside the list", "GUID_OVCOMSERVERMOD", "CallCreateAppDBTable", good},
        {"the in-process SQL service", "GUID_OVAPPSQLSERVER", "ExecuteSQL", good},
        {"an action with a statement separator", "GUID_OVSQLICESERVER", "Exec;Drop", good},
        {"an empty action", "GUID_OVSQLICESERVER", "", good},
        {"a document that is not XML", "GUID_OVSQLICESERVER", "ExecuteSQL", "not <xml"},
        {"a document of another root", "GUID_OVSQLICESERVER", "ExecuteSQL", "<OTHER><A>1</A></OTHER>"},
        {"invalid UTF-8 bytes", "GUID_OVSQLICESERVER", "ExecuteSQL", "<ROOT><A>\xC3\x28\xFF</A></ROOT>"},
        {"an overlong encoding", "GUID_OVSQLICESERVER", "ExecuteSQL", "<ROOT><A>\xC0\xAF</A></ROOT>"},
    };
    auto gate = RawClient(64);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string answer = gate->call(row.service, row.action, row.params);
        EXPECT_EQ(ErrorText(CString::FromUtf8(answer)), kBadRequest);
        EXPECT_EQ(recorder.CallCount(), 0u);
        EXPECT_EQ(management.CallCount(), 0u);
        EXPECT_EQ(inProcess.CallCount(), 0u);
    }
    ExpectServing();
}

// Our own client refuses the same before sending anything.
TEST_F(Refusals, ClientRefusesBeforeSending) {
    struct Case {
        const char* name;
        const wchar_t* service;
        const wchar_t* action;
        CString params;
        const wchar_t* reason;
    };
    const std::vector<Case> cases = {
        {"outside the list", L"GUID_OVCOMSERVERMOD", L"CallCreateAppDBTable", Document({}), L"not served"},
        {"in-process service", L"GUID_OVAPPSQLSERVER", L"ExecuteSQL", Document({}), L"not served"},
        {"bad action", L"GUID_OVSQLICESERVER", L"Exec;Drop", Document({}), L"invalid action"},
        {"over the limit", L"GUID_OVSQLICESERVER", L"ExecuteSQL",
         Document({{L"PAM_BIG", CString(L'x', 70000)}}), L"message limit"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int ok = 1;
        EXPECT_EQ(Call(row.service, row.action, row.params, &ok), L"");
        EXPECT_EQ(ok, 0);
        EXPECT_NE(client.GetLastErrorText().Find(row.reason), -1)
            << client.GetLastErrorText().ToUtf8().GetString();
    }
    EXPECT_EQ(recorder.CallCount() + management.CallCount() + inProcess.CallCount(), 0u);
    EXPECT_TRUE(app.Popups().empty());
    ExpectServing();
}

// A client whose own limit is larger sends a message over the server's: the server closes that
// connection and goes on.
TEST_F(Refusals, OversizedMessageClosesOnlyItsConnection) {
    auto gate = RawClient(1024);
    std::string big = "<ROOT><A>" + std::string(200 * 1024, 'x') + "</A></ROOT>";
    EXPECT_THROW(gate->call("GUID_OVSQLICESERVER", "Echo", big), Ice::LocalException);
    EXPECT_EQ(recorder.CallCount(), 0u);
    ExpectServing();
}

// Random bytes written to the port by a plain socket.
TEST_F(Refusals, RandomBytesOnThePort) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::mt19937 random(63);
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the server closed the connection
        sent += static_cast<size_t>(n);
    }
    close(fd);
    EXPECT_EQ(recorder.CallCount(), 0u);
    ExpectServing();
}

// Failed logons from one address: after the limit the next is refused without reaching the
// permission service.
TEST_F(Refusals, LogonsAreThrottledPerAddress) {
    server.StopServer();
    RecordingDispatcher power;
    power.answer = [](const CString&, const CString&) { return COXXMLReturnError(0, L"密码错误").GetDoc(); };
    app.RegisterInterface(L"GUID_POWERICESERVER", &power);
    serverSettings.logonFailLimit = 5;
    StartServer();
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        CString answer = Call(L"GUID_POWERICESERVER", L"LogonAppServer", Document({{L"PAM_LOGONINFO", L""}}));
        EXPECT_EQ(ErrorText(answer),
                  i <= 5 ? CString(L"密码错误") : CString(L"登录失败次数过多，请稍后再试"));
    }
    EXPECT_EQ(power.CallCount(), 5u);
    // Other actions of the service are not throttled.
    Call(L"GUID_POWERICESERVER", L"GetPower", Document({}));
    EXPECT_EQ(power.CallCount(), 6u);
}

// A servant of another protocol version: its hello is not ours.
class OtherGate : public OrvoRemote::RemoteGate {
public:
    std::string call(std::string, std::string, std::string, const Ice::Current&) override {
        ++calls;
        return "<ROOT/>";
    }
    std::string hello(const Ice::Current&) override { return "OTHER-REMOTE 2"; }
    std::atomic<int> calls{0};
};

TEST_F(Refusals, ServerOfAnotherProtocolIsRefused) {
    Ice::InitializationData data;
    data.properties = Ice::createProperties();
    data.properties->setProperty("Other.Endpoints", "tcp -h 127.0.0.1 -p 0");
    raw = Ice::initialize(data);
    auto adapter = raw->createObjectAdapter("Other");
    auto gate = std::make_shared<OtherGate>();
    adapter->add(gate, Ice::stringToIdentity("OrvoRemoteGate"));
    adapter->activate();
    COXIceSettings settings = clientSettings;
    settings.port = EndpointPort(CString::FromUtf8(adapter->getEndpoints().front()->toString()));
    client.UseSettings(settings);
    int ok = 1;
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", Document({}), &ok), L"");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(client.GetLastErrorText(), L"server speaks another protocol: OTHER-REMOTE 2");
    EXPECT_EQ(gate->calls.load(), 0);
}

// Each of the client's connections asks hello before its first call: threads spread over all
// of them are refused by a server of another protocol, and no call reaches it.
TEST_F(Refusals, EveryConnectionIsGreeted) {
    Ice::InitializationData data;
    data.properties = Ice::createProperties();
    data.properties->setProperty("Other.Endpoints", "tcp -h 127.0.0.1 -p 0");
    raw = Ice::initialize(data);
    auto adapter = raw->createObjectAdapter("Other");
    auto gate = std::make_shared<OtherGate>();
    adapter->add(gate, Ice::stringToIdentity("OrvoRemoteGate"));
    adapter->activate();
    COXIceSettings settings = clientSettings;
    settings.connections = 4;
    settings.port = EndpointPort(CString::FromUtf8(adapter->getEndpoints().front()->toString()));
    client.UseSettings(settings);
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (Call(L"GUID_OVSQLICESERVER", L"Echo", Document({})) != L"")
                    ++passed;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(passed.load(), 0);
    EXPECT_EQ(gate->calls.load(), 0);
    EXPECT_EQ(client.GetLastErrorText(), L"server speaks another protocol: OTHER-REMOTE 2");
}

}  // namespace
