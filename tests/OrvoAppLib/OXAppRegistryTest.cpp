#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "common/FakeGuiHost.h"

namespace {

class Plain : public CObject {
    DECLARE_DYNCREATE(Plain)
};
IMPLEMENT_DYNCREATE(Plain, CObject)

class Throwing : public CObject {
    DECLARE_DYNCREATE(Throwing)

public:
    Throwing() { throw std::runtime_error("constructor fails"); }
};
IMPLEMENT_DYNCREATE(Throwing, CObject)

HWND W(std::uintptr_t n) {
    return FakeGuiHost::Window(n);
}

std::vector<HWND> Items(const CArray<HWND>& list) {
    return std::vector<HWND>(list.begin(), list.end());
}

struct RegistryCase {
    const char* name;
    std::function<void(COXAppBase&, FakeGuiHost&)> check;
};

const RegistryCase kCases[] = {
    {"a name is found in another letter case",
     [](COXAppBase& app, FakeGuiHost&) {
         Plain client;
         EXPECT_EQ(app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client), 1);
         EXPECT_EQ(app.QueryInterface(L"guid_ovappsqlclient"), &client);
         EXPECT_EQ(app.QueryInterface(L"GUID_NEVERREGISTERED"), nullptr);
     }},
    {"a second registration replaces the first",
     [](COXAppBase& app, FakeGuiHost&) {
         Plain first, second;
         app.RegisterInterface(L"GUID_X", &first);
         app.RegisterInterface(L"guid_x", &second);
         EXPECT_EQ(app.QueryInterface(L"GUID_X"), &second);
     }},
    {"module records by module name in any case",
     [](COXAppBase& app, FakeGuiHost&) {
         AFX_EXTENSION_MODULE record;
         EXPECT_EQ(app.RegisterDLLResource(L"OvComClient.dll", &record), 1);
         EXPECT_EQ(app.QueryDLLResource(L"OVCOMCLIENT.DLL"), &record);
         EXPECT_EQ(app.QueryDLLResource(L"OvSpiderMod.dll"), nullptr);
     }},
    {"an unregistered id creates nothing, a registered one a new object each time",
     [](COXAppBase& app, FakeGuiHost&) {
         EXPECT_EQ(app.CreateRuntimeObj(1037), nullptr);
         EXPECT_EQ(app.RegisterRuntimeObj(1037, RUNTIME_CLASS(Plain)), 1);
         std::unique_ptr<CObject> a(app.CreateRuntimeObj(1037));
         std::unique_ptr<CObject> b(app.CreateRuntimeObj(1037));
         EXPECT_NE(dynamic_cast<Plain*>(a.get()), nullptr);
         EXPECT_NE(a.get(), b.get());
     }},
    {"a class whose constructor throws creates null",
     [](COXAppBase& app, FakeGuiHost&) {
         app.RegisterRuntimeObj(1020, RUNTIME_CLASS(Throwing));
         EXPECT_EQ(app.CreateRuntimeObj(1020), nullptr);
         CRuntimeClass empty;  // a record without a creation function
         app.RegisterRuntimeObj(1021, &empty);
         EXPECT_EQ(app.CreateRuntimeObj(1021), nullptr);
     }},
    {"an empty name lists the live windows, counting those already in the list",
     [](COXAppBase& app, FakeGuiHost& host) {
         host.SetLive(W(11), true);
         host.SetLive(W(12), true);
         app.RegisterGlobalWnd(W(11), L"Main");
         app.RegisterGlobalWnd(W(12), L"Log");
         app.RegisterGlobalWnd(W(13), L"Gone");
         CArray<HWND> list;
         list.Add(W(99));
         EXPECT_EQ(app.GetGlobalWnd(list, L""), 3);
         EXPECT_EQ(Items(list), (std::vector<HWND>{W(99), W(12), W(11)}));
     }},
    {"a destroyed window leaves the registry at the next call",
     [](COXAppBase& app, FakeGuiHost& host) {
         host.SetLive(W(21), true);
         app.RegisterGlobalWnd(W(21), L"Panel");
         host.SetLive(W(21), false);
         CArray<HWND> list;
         EXPECT_EQ(app.GetGlobalWnd(list, L"Panel"), 0);
         host.SetLive(W(21), true);  // the same handle alive again is no longer registered
         EXPECT_EQ(app.GetGlobalWnd(list, L"Panel"), 0);
     }},
    {"a window name must match exactly",
     [](COXAppBase& app, FakeGuiHost& host) {
         host.SetLive(W(31), true);
         host.SetLive(W(32), true);
         app.RegisterGlobalWnd(W(31), L"Panel");
         app.RegisterGlobalWnd(W(32), L"Panel");  // replaces the window of the name
         CArray<HWND> list;
         EXPECT_EQ(app.GetGlobalWnd(list, L"panel"), 0);
         EXPECT_EQ(app.GetGlobalWnd(list, L"Panel"), 1);
         EXPECT_EQ(Items(list), std::vector<HWND>{W(32)});
     }},
    {"a window registered twice for one act instance is listed once",
     [](COXAppBase& app, FakeGuiHost&) {
         app.RegisterActInstWnd(5, W(41));
         app.RegisterActInstWnd(5, W(42));
         app.RegisterActInstWnd(5, W(41));
         app.RegisterActInstWnd(6, W(43));
         CArray<HWND> list;
         EXPECT_EQ(app.GetActInstWnd(5, list), 2);
         EXPECT_EQ(Items(list), (std::vector<HWND>{W(41), W(42)}));
     }},
    {"unregistering removes only that pair",
     [](COXAppBase& app, FakeGuiHost&) {
         app.RegisterActInstWnd(5, W(41));
         app.RegisterActInstWnd(5, W(42));
         app.UnRegisterActInstWnd(5, W(41));
         app.UnRegisterActInstWnd(9, W(42));  // unknown id: nothing changes
         app.UnRegisterActInstWnd(5, W(77));  // unknown window: nothing changes
         CArray<HWND> list;
         EXPECT_EQ(app.GetActInstWnd(5, list), 1);
         EXPECT_EQ(Items(list), std::vector<HWND>{W(42)});
         CArray<HWND> none;
         EXPECT_EQ(app.GetActInstWnd(9, none), 0);
     }},
};

TEST(OXAppRegistryTest, EdgeCases) {
    for (const RegistryCase& row : kCases) {
        SCOPED_TRACE(row.name);
        FakeGuiHost host;
        COXAppBase app;
        app.SetGuiHost(&host);
        row.check(app, host);
    }
}

TEST(OXAppRegistryTest, ActInstanceWindowsFromManyThreads) {
    COXAppBase app;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&app, t] {
            for (int i = 1; i <= 200; ++i) {
                app.RegisterActInstWnd(7, W(static_cast<std::uintptr_t>(t * 1000 + i)));
                if (i % 2 == 0)
                    app.UnRegisterActInstWnd(7, W(static_cast<std::uintptr_t>(t * 1000 + i)));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    CArray<HWND> list;
    EXPECT_EQ(app.GetActInstWnd(7, list), 400);
}

}  // namespace
