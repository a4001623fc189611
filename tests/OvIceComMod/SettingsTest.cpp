// The settings as Ice properties, made without a network.
#include <gtest/gtest.h>

#include <Ice/Ice.h>

#include <stdlib.h>

#include <fstream>

#include "IceWorld.h"
#include "OvIceComMod/OXIceSettings.h"

namespace {

const CString kPlainRefused =
    L"plain TCP is allowed only on 127.0.0.1; set RMTUSETLS=1 or RMTALLOWPLAINTCP=1";

struct PropertyCase {
    const char* name;
    std::function<void(COXIceSettings&)> change;
    bool server;
    CString refusal;                                          // empty: accepted
    std::vector<std::pair<std::string, std::string>> expect;  // property, value
};

TEST(IceSettings, SettingsBecomeProperties) {
    const std::vector<PropertyCase> cases = {
        {"client defaults",
         [](COXIceSettings&) {},
         false,
         L"",
         {{"Ice.MessageSizeMax", "32768"},
          {"Ice.Override.ConnectTimeout", "5000"},
          {"Ice.RetryIntervals", "0 500 2000"},
          {"Ice.ACM.Client.Timeout", "300"},
          {"Ice.Trace.Protocol", "0"},
          {"IceSSL.VerifyPeer", ""},
          {"Ice.Plugin.IceSSL", ""}}},
        {"server defaults",
         [](COXIceSettings&) {},
         true,
         L"",
         {{"OrvoComSvr.Endpoints", "tcp -h 127.0.0.1 -p 10860"},
          {"Ice.MessageSizeMax", "32768"},
          {"Ice.ThreadPool.Server.Size", "4"},
          {"Ice.ThreadPool.Server.SizeMax", "16"},
          {"Ice.ACM.Server.Timeout", "300"}}},
        {"client TLS",
         [](COXIceSettings& s) {
             s.useTls = true;
             s.caFile = L"/etc/orvo/ca.pem";
         },
         false,
         L"",
         {{"IceSSL.VerifyPeer", "2"}, {"IceSSL.CheckCertName", "1"}, {"IceSSL.CAs", "/etc/orvo/ca.pem"}}},
        {"client TLS without a CA file uses the system's",
         [](COXIceSettings& s) { s.useTls = true; },
         false,
         L"",
         {{"IceSSL.UsePlatformCAs", "1"}, {"IceSSL.CAs", ""}}},
        {"server TLS asking for client certificates",
         [](COXIceSettings& s) {
             s.useTls = true;
             s.host = L"0.0.0.0";
             s.verifyClient = true;
         },
         true,
         L"",
         {{"OrvoComSvr.Endpoints", "ssl -h 0.0.0.0 -p 10860"}, {"IceSSL.VerifyPeer", "2"}}},
        {"server TLS without client certificates",
         [](COXIceSettings& s) { s.useTls = true; },
         true,
         L"",
         {{"IceSSL.VerifyPeer", "0"}}},
        {"client to another host without TLS",
         [](COXIceSettings& s) { s.host = L"192.0.2.7"; },
         false,
         kPlainRefused,
         {}},
        {"server on every address without TLS",
         [](COXIceSettings& s) { s.host = L"0.0.0.0"; },
         true,
         kPlainRefused,
         {}},
        {"client to another host, plain TCP allowed",
         [](COXIceSettings& s) {
             s.host = L"192.0.2.7";
             s.allowPlainTcp = true;
         },
         false,
         L"",
         {{"Ice.MessageSizeMax", "32768"}}},
        {"client to localhost", [](COXIceSettings& s) { s.host = L"localhost"; }, false, L"", {}},
        {"a name that only starts like loopback",
         [](COXIceSettings& s) { s.host = L"127.0.0.1.example.org"; },
         false,
         kPlainRefused,
         {}},
        {"limits and threads",
         [](COXIceSettings& s) {
             s.msgSizeMaxKb = 64;
             s.serverThreads = 2;
             s.idleCloseSec = 9;
         },
         true,
         L"",
         {{"Ice.MessageSizeMax", "64"},
          {"Ice.ThreadPool.Server.Size", "2"},
          {"Ice.ThreadPool.Server.SizeMax", "2"},
          {"Ice.ACM.Server.Timeout", "9"}}},
    };
    for (const PropertyCase& row : cases) {
        SCOPED_TRACE(row.name);
        COXIceSettings settings;
        row.change(settings);
        CString error;
        auto properties =
            row.server ? BuildServerProperties(settings, &error) : BuildClientProperties(settings, &error);
        if (!row.refusal.IsEmpty()) {
            EXPECT_EQ(properties, nullptr);
            EXPECT_EQ(error, row.refusal);
            continue;
        }
        ASSERT_NE(properties, nullptr) << error.ToUtf8().GetString();
        for (const auto& [name, value] : row.expect)
            EXPECT_EQ(properties->getProperty(name), value) << name;
    }
}

TEST(IceSettings, ProxyAndActionNames) {
    COXIceSettings settings;
    EXPECT_EQ(settings.ProxyText(), "OrvoRemoteGate:tcp -h 127.0.0.1 -p 10860");
    settings.useTls = true;
    settings.host = L"db.example.org";
    settings.port = 4443;
    EXPECT_EQ(settings.ProxyText(), "OrvoRemoteGate:ssl -h db.example.org -p 4443");

    const std::vector<std::pair<CString, bool>> actions = {
        {L"ExecuteSQL", true},     {L"Get_Record_2", true},    {L"", false},
        {L"Exec;Drop", false},     {L"Exec Drop", false},      {L"动作", false},
        {CString(L'a', 64), true}, {CString(L'a', 65), false},
    };
    for (const auto& [action, valid] : actions)
        EXPECT_EQ(IsValidActionName(action), valid) << action.ToUtf8().GetString();
}

// The stored parameters are read with their defaults; the service list comes from the system's.
TEST(IceSettings, ReadFromParameters) {
    PopupApp app;
    gOXWinApp = &app;
    app.SetAppUserParam(L"RMTSERVERHOST", L" 10.1.2.3 ");
    app.SetAppUserParam(L"RMTCALLTIMEOUTMS", L"500");
    app.SetAppUserParam(L"RMTUSETLS", L"1");
    app.SetAppUserParam(L"RMTTLSCAFILE", L"certs/ca.pem");
    app.SetAppUserParam(L"RMTMSGSIZEMAXKB", L"not a number");
    app.SetAppUserParam(L"RMTCONNECTIONS", L"500");
    app.GetAppSysParams()->SetAt(L"RMTSERVICES", L" GUID_A ,GUID_B,,");
    COXIceSettings client = COXIceSettings::ReadClient();
    COXIceSettings server = COXIceSettings::ReadServer();
    gOXWinApp = nullptr;

    EXPECT_EQ(client.host, L"10.1.2.3");
    EXPECT_EQ(client.callTimeoutMs, 500);
    EXPECT_TRUE(client.useTls);
    EXPECT_EQ(client.caFile, GetAppFolder() + L"/certs/ca.pem");
    EXPECT_EQ(client.msgSizeMaxKb, 32768);
    EXPECT_EQ(client.connections, 64);
    EXPECT_EQ(client.services, (std::vector<CString>{L"GUID_A", L"GUID_B"}));
    EXPECT_EQ(server.host, L"127.0.0.1");
    EXPECT_FALSE(server.useTls);
    EXPECT_EQ(server.port, 10860);
    EXPECT_EQ(server.connections, 8);
}

}  // namespace
