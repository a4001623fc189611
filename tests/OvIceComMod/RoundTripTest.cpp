// Client and server in one process over tcp on 127.0.0.1.
#include <gtest/gtest.h>

#include <Ice/Ice.h>
#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <fstream>
#include <thread>

#include "IceWorld.h"
#include "OrvoRemote.h"

namespace {

using RoundTrip = IceWorld;

TEST_F(RoundTrip, TextsArriveAndReturnUnchanged) {
    StartServer();
    const CString text = L"中文标题 — emoji \U0001F600 and <markup> & \"quotes\"";
    recorder.answer = [&](const CString&, const CString& params) {
        COXXMLParam document;
        document.InitFromXML(params);
        return Document({{L"PAM_RESULT", document.GetStringParam(L"PAM_TEXT")}});
    };
    int ok = 0;
    CString answer = Call(L"GUID_OVSQLICESERVER", L"ExecuteSQL", Document({{L"PAM_TEXT", text}}), &ok);
    EXPECT_EQ(ok, 1);
    COXXMLParam back;
    ASSERT_TRUE(back.InitFromXML(answer));
    EXPECT_EQ(back.GetStringParam(L"PAM_RESULT"), text);
    auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, L"ExecuteSQL");
    COXXMLParam arrived;
    ASSERT_TRUE(arrived.InitFromXML(calls[0].params));
    EXPECT_EQ(arrived.GetStringParam(L"PAM_TEXT"), text);

    // The answer text is the dispatcher's, byte for byte, and an empty answer stays empty.
    recorder.answer = [](const CString&, const CString&) { return CString(L"plain 答复 \U00010348"); };
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Any", Document({})), L"plain 答复 \U00010348");
    recorder.answer = [](const CString&, const CString&) { return CString(); };
    ok = 0;
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Any", Document({}), &ok), L"");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(client.GetLastErrorText(), L"");
}

// The server writes the address it sees, whatever the client claimed, also in the logon bag.
TEST_F(RoundTrip, PeerAddressReplacesTheReportedOne) {
    StartServer();
    COXObject logon;
    logon.SetAt(L"PAM_LOGONNAME", L"alice");
    logon.SetAt(L"PAM_MACHINEIP", L"10.9.9.9");
    Call(L"GUID_OVSQLICESERVER", L"LogonAppServer",
         Document({{L"PAM_MACHINEIP", L"10.0.0.1"}, {L"PAM_LOGONINFO", COXStringHelper::toString(&logon)}}));
    auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    COXXMLParam arrived;
    ASSERT_TRUE(arrived.InitFromXML(calls[0].params));
    EXPECT_EQ(arrived.GetStringParam(L"PAM_MACHINEIP"), L"127.0.0.1");
    COXObject bag;
    ASSERT_TRUE(COXStringHelper::ParseProperty(arrived.GetStringParam(L"PAM_LOGONINFO"), &bag, 1));
    EXPECT_EQ(bag.GetValue(L"PAM_MACHINEIP"), L"127.0.0.1");
    EXPECT_EQ(bag.GetValue(L"PAM_LOGONNAME"), L"alice");
}

// A server thread that keeps the address of the connection it served last must not hand it to
// the call of another connection: calls from 127.0.0.1 and from 127.0.0.2, taking turns on the
// server's one thread, each carry their own address.
TEST_F(RoundTrip, PeerAddressFollowsEachConnection) {
    serverSettings.serverThreads = 1;
    int port = StartServer();
    Ice::InitializationData data;
    data.properties = Ice::createProperties();
    auto other = Ice::initialize(data);
    auto fromOther = Ice::uncheckedCast<OrvoRemote::RemoteGatePrx>(other->stringToProxy(
        "OrvoRemoteGate:tcp -h 127.0.0.1 -p " + std::to_string(port) + " --sourceAddress 127.0.0.2"));
    const CString sent = Document({{L"PAM_MACHINEIP", L"10.0.0.1"}});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        COXXMLParam ours;
        ASSERT_TRUE(ours.InitFromXML(Call(L"GUID_OVSQLICESERVER", L"Echo", sent)));
        EXPECT_EQ(ours.GetStringParam(L"PAM_MACHINEIP"), L"127.0.0.1");
        COXXMLParam theirs;
        ASSERT_TRUE(theirs.InitFromXML(
            CString::FromUtf8(fromOther->call("GUID_OVSQLICESERVER", "Echo", Utf8Bytes(sent)))));
        EXPECT_EQ(theirs.GetStringParam(L"PAM_MACHINEIP"), L"127.0.0.2");
    }
    other->destroy();
}

TEST_F(RoundTrip, ManyThreadsEachGetTheirOwnAnswers) {
    StartServer();
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                CString mark;
                mark.Format(L"thread %d call %d 线程", t, i);
                CString sent = Document({{L"PAM_MARK", mark}});
                CString answer;
                if (client.Invoke(answer, L"GUID_OVSQLICESERVER", L"Echo", sent, 0) != 1)
                    ++failed;
                else if (answer != sent)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0) << client.GetLastErrorText().ToUtf8().GetString();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(recorder.CallCount(), static_cast<size_t>(kThreads * kCalls));
}

// A configuration file named by ICE_CONFIG, even one that loads a plugin, is never read.
TEST_F(RoundTrip, IceConfigVariableChangesNothing) {
    std::string config = (folder.path() / "ice.cfg").string();
    std::ofstream(config) << "Ice.Plugin.Evil=libEvilPlugin.so:create\nIce.MessageSizeMax=1\n"
                             "Ice.Default.Protocol=udp\n";
    setenv("ICE_CONFIG", config.c_str(), 1);
    StartServer();
    CString big = Document({{L"PAM_TEXT", CString(L'x', 4000)}});
    int ok = 0;
    CString answer = Call(L"GUID_OVSQLICESERVER", L"Echo", big, &ok);
    unsetenv("ICE_CONFIG");
    EXPECT_EQ(ok, 1) << client.GetLastErrorText().ToUtf8().GetString();
    EXPECT_EQ(answer, big);
}

// A dispatcher slower than the call time-out: the call fails empty, the next one works.
TEST_F(RoundTrip, SlowDispatcherTimesOut) {
    clientSettings.callTimeoutMs = 500;
    StartServer();
    std::atomic<bool> slow{true};
    recorder.answer = [&](const CString&, const CString& params) {
        if (slow.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return params;
    };
    int ok = 1;
    CString answer = Call(L"GUID_OVSQLICESERVER", L"Slow", Document({}), &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(answer, L"");
    EXPECT_NE(client.GetLastErrorText().Find(L"Timeout"), -1)
        << client.GetLastErrorText().ToUtf8().GetString();
    CString sent = Document({{L"PAM_N", L"2"}});
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Fast", sent, &ok), sent);
    EXPECT_EQ(ok, 1);
}

// An outage is logged once and shown once; the first success after it says how many calls failed.
TEST_F(RoundTrip, OutageIsReportedOnceAndItsEnd) {
    AppLogCapture log;
    int port = StartServer();
    clientSettings.connectTimeoutMs = 2000;
    clientSettings.retryIntervals = L"0";
    client.UseSettings(clientSettings);
    CString sent = Document({{L"PAM_N", L"1"}});
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), sent);

    server.StopServer();
    for (int i = 0; i < 3; ++i) {
        int ok = 1;
        EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent, &ok), L"");
        EXPECT_EQ(ok, 0);
    }
    auto popups = app.Popups();
    ASSERT_EQ(popups.size(), 1u);
    CString endpoint;
    endpoint.Format(L"无法连接通信服务器 127.0.0.1:%d：", port);
    EXPECT_EQ(popups[0].Find(endpoint), 0) << popups[0].ToUtf8().GetString();

    serverSettings.port = port;
    server.UseSettings(serverSettings);
    CString error;
    ASSERT_EQ(server.StartServer(&error), 1) << error.ToUtf8().GetString();
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), sent);

    int errors = 0;
    int recovered = 0;
    CString again;
    again.Format(L"remote server 127.0.0.1:%d reachable again after 3 failed calls", port);
    for (const CString& line : log.WideLines()) {
        if (line.Find(L"无法连接通信服务器") >= 0)
            ++errors;
        if (line.Find(again) >= 0)
            ++recovered;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(app.Popups().size(), 1u);
}

// The outage's start and its end run the act instances the system parameters name, once each: the
// status bar says the server cannot be reached, then 就绪, and the site grid reads again.
TEST_F(RoundTrip, OutageAndItsEndRunTheirActInstancesOnce) {
    app.sys.SetAt(L"RMTOUTAGEACTINSTIDS", L"8700");
    app.sys.SetAt(L"RMTREACHEDACTINSTIDS", L"40,1061");
    int port = StartServer();
    clientSettings.connectTimeoutMs = 2000;
    clientSettings.retryIntervals = L"0";
    client.UseSettings(clientSettings);
    CString sent = Document({{L"PAM_N", L"1"}});
    EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), sent);
    EXPECT_TRUE(app.Posted().empty());

    server.StopServer();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), L"");
    EXPECT_EQ(app.Posted(), std::vector<CString>{L"8700"});

    serverSettings.port = port;
    server.UseSettings(serverSettings);
    CString error;
    ASSERT_EQ(server.StartServer(&error), 1) << error.ToUtf8().GetString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), sent);
    EXPECT_EQ(app.Posted(), (std::vector<CString>{L"8700", L"40,1061"}));
}

// Calls of many threads that fail at once, over several connections, make one report; the
// first success after the outage counts every one of them.
TEST_F(RoundTrip, OutageOfManyThreadsIsReportedOnce) {
    AppLogCapture log;
    int port = StartServer();
    clientSettings.connectTimeoutMs = 2000;
    clientSettings.retryIntervals = L"0";
    client.UseSettings(clientSettings);
    const CString sent = Document({{L"PAM_N", L"1"}});
    auto callFromThreads = [&](int threads, int calls) {
        std::atomic<int> succeeded{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = 0; i < calls; ++i)
                    if (Call(L"GUID_OVSQLICESERVER", L"Echo", sent) == sent)
                        ++succeeded;
            });
        for (auto& worker : workers)
            worker.join();
        return succeeded.load();
    };
    EXPECT_EQ(callFromThreads(8, 2), 16);

    server.StopServer();
    EXPECT_EQ(callFromThreads(8, 3), 0);
    EXPECT_EQ(app.Popups().size(), 1u);

    serverSettings.port = port;
    server.UseSettings(serverSettings);
    CString error;
    ASSERT_EQ(server.StartServer(&error), 1) << error.ToUtf8().GetString();
    EXPECT_EQ(callFromThreads(8, 2), 16);

    int errors = 0;
    std::vector<CString> recovered;
    for (const CString& line : log.WideLines()) {
        if (line.Find(L"无法连接通信服务器") >= 0)
            ++errors;
        if (line.Find(L"reachable again") >= 0)
            recovered.push_back(line);
    }
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(recovered.size(), 1u);
    CString again;
    again.Format(L"remote server 127.0.0.1:%d reachable again after 24 failed calls", port);
    EXPECT_GE(recovered[0].Find(again), 0) << recovered[0].ToUtf8().GetString();
    EXPECT_EQ(app.Popups().size(), 1u);
}

// A call already on its way when the server went away is still answered: that answer does not
// end the outage, and the calls failing after it make no second report (before, the log said the
// server was back and then lost it again).
TEST_F(RoundTrip, AnAnswerToACallSentBeforeTheOutageDoesNotEndIt) {
    AppLogCapture log;
    StartServer();
    clientSettings.connectTimeoutMs = 2000;
    clientSettings.callTimeoutMs = 30000;
    clientSettings.retryIntervals = L"0";
    client.UseSettings(clientSettings);
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    recorder.answer = [&](const CString& action, const CString& params) {
        if (action == L"Hold") {
            entered = true;
            for (int i = 0; i < 2000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return params;
    };
    const CString sent = Document({{L"PAM_N", L"1"}});
    std::atomic<int> held{-1};
    std::thread holder([&] {
        int ok = 0;
        Call(L"GUID_OVSQLICESERVER", L"Hold", sent, &ok);
        held = ok;
    });
    for (int i = 0; i < 2000 && !entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(entered);
    std::thread stopper([&] { server.StopServer(); });
    // Another thread (another connection) finds the server gone.
    std::thread other([&] {
        for (int i = 0; i < 500; ++i) {
            int ok = 1;
            Call(L"GUID_OVSQLICESERVER", L"Echo", sent, &ok);
            if (ok == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    other.join();
    EXPECT_EQ(client.IsServerAway(), 1);
    release = true;
    holder.join();
    stopper.join();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call(L"GUID_OVSQLICESERVER", L"Echo", sent), L"");

    int errors = 0;
    int recovered = 0;
    for (const CString& line : log.WideLines()) {
        errors += line.Find(L"无法连接通信服务器") >= 0 ? 1 : 0;
        recovered += line.Find(L"reachable again") >= 0 ? 1 : 0;
    }
    EXPECT_EQ(errors, 1) << "held call answered: " << held.load();
    EXPECT_EQ(recovered, 0);
    EXPECT_EQ(app.Popups().size(), 1u);
    EXPECT_EQ(client.IsServerAway(), 1);
}

// A refused connection under the window program's locale (texts in Chinese, the character type
// "C") was logged and shown as "connection refused: ????": Ice put the C library's message in
// the error text in the character type of the moment. It is readable text now, the log's as well.
TEST_F(RoundTrip, RefusedConnectionSaysWhyInReadableText) {
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string characters = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_MESSAGES, "zh_CN.UTF-8"))
        GTEST_SKIP() << "no zh_CN.UTF-8 locale";
    std::setlocale(LC_CTYPE, "C");

    AppLogCapture log;
    int port = StartServer();
    server.StopServer();
    clientSettings.port = port;
    clientSettings.connectTimeoutMs = 2000;
    clientSettings.retryIntervals = L"0";
    client.UseSettings(clientSettings);
    int ok = 1;
    Call(L"GUID_OVSQLICESERVER", L"Echo", Document({{L"PAM_N", L"1"}}), &ok);
    const CString error = client.GetLastErrorText();
    const std::vector<CString> lines = log.WideLines();
    std::setlocale(LC_CTYPE, characters.c_str());
    std::setlocale(LC_MESSAGES, messages.c_str());
    // Asked only now: the C library keeps a message once it was converted for one character set.
    locale_t chinese = newlocale(LC_ALL_MASK, "zh_CN.UTF-8", static_cast<locale_t>(0));
    ASSERT_TRUE(chinese);
    const CString reason = CString::FromUtf8(strerror_l(ECONNREFUSED, chinese));
    freelocale(chinese);

    EXPECT_EQ(ok, 0);
    EXPECT_GE(error.Find(reason), 0) << error.ToUtf8().GetString();
    EXPECT_LT(error.Find(L"??"), 0) << error.ToUtf8().GetString();
    int reported = 0;
    for (const CString& line : lines)
        if (line.Find(L"无法连接通信服务器") >= 0 && line.Find(reason) >= 0)
            ++reported;
    EXPECT_EQ(reported, 1);
}

}  // namespace
