// The world of the gathering runs over the network: the crawler's test world with the Ice
// server of the transport on 127.0.0.1 in front of its database, a network client (counting the
// calls it carried) registered as the transport, a session of "alice" opened through it, and the
// facade in remote mode ("AppDBConnMthd" 1).
#pragma once

#include <atomic>
#include <string>

#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OvIceComMod/OXIceComClient.h"
#include "OvIceComMod/OXIceComServer.h"
#include "OvIceComMod/OXIceSettings.h"
#include "OvSpiderMod/SpiderRecordWorld.h"

constexpr int kArticles = 30;  // of each site

// The network client, counting the calls it carried.
class CountingIceClient : public COXIceComClient {
public:
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override {
        int ok = COXIceComClient::Invoke(answer, service, action, params, reserved);
        (ok ? carried : failed)++;
        return ok;
    }
    std::atomic<int> carried{0};
    std::atomic<int> failed{0};
};

class GatherNetworkWorld : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        settings.port = 0;
        settings.retryIntervals = L"0";
        server.UseSettings(settings);
        CString error;
        ASSERT_EQ(server.StartServer(&error), 1) << Utf8(error);
        CString endpoints = server.GetEndpoints();
        settings.port = COXStringHelper::ParseINT(endpoints.Mid(endpoints.Find(L" -p ") + 4));
        server.UseSettings(settings);  // a restart takes the same port
        network.UseSettings(settings);
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
        ResetServiceCaches();
        SetRemoteSessionToken(Token(L"alice", L"pw1"));
        app.SetAppUserParam(L"AppDBConnMthd", L"1");
    }
    void TearDown() override {
        SpiderRecordWorld::TearDown();
        SetRemoteSessionToken(L"");
        network.Shutdown();
        server.StopServer();
    }

    // List pages "/list/<n>" of ten article links each, kArticles in all.
    void ServeListPages() {
        pages.Pages("list", [](const std::string& path) {
            const int list = std::atoi(path.c_str() + 6);
            std::string html = "<html><body>";
            for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
                html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
            if (list < kArticles / 10)
                html += "<a href='/list/" + std::to_string(list + 1) + "'>Next page</a>";
            return html + "</body></html>";
        });
    }

    COXIceSettings settings;
    COXIceComServer server;
    CountingIceClient network;
};
