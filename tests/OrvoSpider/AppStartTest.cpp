// Start-up of the program's application object and its proxy hook.
#include <filesystem>

#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoSpiderWorld.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace {

class AppStartTest : public OrvoSpiderWorld {};

TEST_F(AppStartTest, LoadsTheSevenModulesInOrderAndHandsTheCrawlerItsHooks) {
    ASSERT_EQ(Start(), 1);

    CString log = Log();
    // Starting at -1 lets one comparison check both presence and order: Find gives -1 for a
    // missing line, which is never greater than last, and a module logged too early gives a
    // smaller position than the one before it.
    int last = -1;
    for (const char* module : kModules) {
        SCOPED_TRACE(module);
        int at = log.Find(CString(FormatText(L"Initialize application %S module success.", module)));
        EXPECT_GT(at, last);
        last = at;
    }
    // The cast picks the CObject base of the action object, so that the same kind of pointer is
    // compared as the registry hands out.
    EXPECT_EQ(app->QueryInterface(L"GUID_ORVOSPIDERAPP"), static_cast<CObject*>(&app->GetSpiderClientExp()));
    EXPECT_EQ(app->GetAppRunTimeParam(L"PAM_SPIDER_HASSEARCHDATA"), L"1");
    EXPECT_NE(app->GetMainFrame(), nullptr);

    // The list is compared whole, so an extra, missing or reordered call fails. The application
    // pointer comes first, then the record, proxy and site hooks.
    EXPECT_EQ(crawler.calls, (std::vector<std::string>{"app", "record", "proxy", "site"}));
    EXPECT_EQ(crawler.app, app.get());
    EXPECT_EQ(crawler.recordCheck, &COrvoSpiderApp::OnSpiderRecordCheck);
    EXPECT_EQ(crawler.proxy, &COrvoSpiderApp::OnSpiderProxyRequest);
    EXPECT_EQ(crawler.siteStart, &COrvoSpiderApp::OnSpiderSiteStart);
    // The hook is a plain function that gets the application as its last argument, and it answers
    // 1 even without a site.
    EXPECT_EQ(crawler.siteStart(nullptr, app.get()), 1);
}

TEST_F(AppStartTest, WithoutACrawlerStartsAndCreatesTheMainFrame) {
    ASSERT_EQ(Start(nullptr), 1);
    EXPECT_NE(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->GetSpiderClientExp().QuerySpiderClient(), nullptr);
    // A crawler registered later is found by the next lookup.
    app->RegisterInterface(L"GUID_OVSPIDERCLIENT", &crawler);
    // The failed lookup just before was not remembered, so a crawler may be registered after
    // start-up.
    EXPECT_EQ(app->GetSpiderClientExp().QuerySpiderClient(), &crawler);
}

TEST_F(AppStartTest, AFailedFrameworkStartMakesNoFrameAndInstallsNoHooks) {
    // The library has to be gone before Start, which loads the modules. Its failure ends the start
    // with 0 before the main frame is made or the crawler gets any call, as the empty call list
    // shows.
    std::filesystem::remove(m_folder.path() / "OvDatXchMod.so");
    EXPECT_EQ(Start(), 0);
    EXPECT_GE(Log().Find(L"Load application module dll file : OvDatXchMod failed."), 0);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(crawler.calls.empty());
}

TEST_F(AppStartTest, ProxyFromTheUserParameters) {
    ASSERT_EQ(Start(), 1);
    // The site is given back through Release and not with delete, hence the custom deleter, which
    // also covers an early return from a failed ASSERT.
    std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> site(
        dynamic_cast<IOXSpiderSite*>(app->CreateRuntimeObj(6001)), [](IOXSpiderSite* s) {
            if (s)
                s->Release();
        });
    ASSERT_NE(site, nullptr);

    // The row with missing parameters must stay first: values set by one row remain in the
    // application for the next, so after any other row nothing would be missing. Each later row
    // but the last breaks one condition of a usable proxy: the switch, the host or the port.
    struct Row {
        const char* name;
        // USEPROXY, PROXYHOST, PROXYPORT, PROXYUSER, PROXYPSWD; null: leave the parameters alone.
        const wchar_t* values[5];
        int answer;
    } rows[] = {
        {"parameters missing", {nullptr}, 0},
        {"off", {L"0", L"proxy.example", L"3128", L"u", L"p"}, 0},
        {"on without a host", {L"1", L"", L"3128", L"u", L"p"}, 0},
        {"on with port 0", {L"1", L"proxy.example", L"0", L"u", L"p"}, 0},
        {"on with a negative port", {L"1", L"proxy.example", L"-1", L"u", L"p"}, 0},
        {"on with port text", {L"1", L"proxy.example", L"x", L"u", L"p"}, 0},
        {"on, complete", {L"1", L"proxy.example", L"3128", L"u", L"p"}, 1},
    };
    const wchar_t* names[] = {L"USEPROXY", L"PROXYHOST", L"PROXYPORT", L"PROXYUSER", L"PROXYPSWD"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.values[0])
            for (int i = 0; i < 5; ++i)
                app->SetAppUserParam(names[i], row.values[i]);
        // Both ways in, the hook the crawler calls and the application's own method, must give the
        // same answer and the same request.
        for (int viaApp = 0; viaApp < 2; ++viaApp) {
            CURLItem request;
            // The request starts with a proxy of its own so that a refusal can be seen to leave it
            // alone: it stays at crawler.example and 8080, while the complete row replaces it with
            // proxy.example and 3128.
            request.m_strProxyHost = L"crawler.example";
            request.m_nProxyPort = 8080;
            int answer = viaApp ? app->GetSpiderProxy(site.get(), request)
                                : COrvoSpiderApp::OnSpiderProxyRequest(site.get(), request, app.get());
            EXPECT_EQ(answer, row.answer);
            if (row.answer) {
                EXPECT_EQ(request.m_strProxyHost, L"proxy.example");
                EXPECT_EQ(request.m_nProxyPort, 3128);
                EXPECT_EQ(request.m_strProxyUser, L"u");
                EXPECT_EQ(request.m_strProxyPassword, L"p");
            } else {
                EXPECT_EQ(request.m_strProxyHost, L"crawler.example");
                EXPECT_EQ(request.m_nProxyPort, 8080);
            }
        }
        // The fallback "?" would come back if the parameter were still missing. The answer "0"
        // shows that asking for the proxy stored a default, with the proxy switched off.
        if (!row.values[0]) {
            EXPECT_EQ(app->GetAppUserParam(L"USEPROXY", L"?"), L"0");
        }
    }

    // The last row left a complete proxy in the parameters, so these 0 answers come from the null
    // site or application alone, and the fresh request must keep its empty host.
    CURLItem request;
    EXPECT_EQ(COrvoSpiderApp::OnSpiderProxyRequest(nullptr, request, app.get()), 0);
    EXPECT_EQ(COrvoSpiderApp::OnSpiderProxyRequest(site.get(), request, nullptr), 0);
    EXPECT_EQ(app->GetSpiderProxy(nullptr, request), 0);
    EXPECT_TRUE(request.m_strProxyHost.IsEmpty());
}

}  // namespace
