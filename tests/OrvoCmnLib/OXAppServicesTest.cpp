/*
 * Checks the global service getters and the parameter accessors against a fake application object.
 * A getter looks its service up in the application's registry under a fixed name, converts it to
 * its interface and keeps the pointer in a global cache; the accessors read and write the
 * application's user, system and run-time bags. Both getters and accessors are tested from tables,
 * whose rows hold the call as a function together with the expected results. The application
 * pointer and the caches are shared by the whole program, so they are reset around each test and
 * again wherever a loop starts with a new application.
 */
#include "OrvoCmnDll/foundation/OXAppServices.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/IIceComServer.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IFileTransServer.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/ISQLServer.h"
#include "OvDatXchMod/IDataExchange.h"

#include <gtest/gtest.h>

#include "common/FakeWinApp.h"
#include "common/NullServices.h"
#include "common/ServiceCaches.h"

#include <algorithm>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// What this program's "GetWinAppInterface" answers; null except in the fallback test. The program
// is linked with -rdynamic, so the library finds the function.
IOXWinApp* gExportedApp = nullptr;

// C linkage keeps the name unmangled, so a lookup by the plain text "GetWinAppInterface" can find
// it.
extern "C" IOXWinApp* GetWinAppInterface() {
    return gExportedApp;
}

namespace {

// A service object that implements every interface a getter returns.
class AllServices : public CObject,
                    public IComClientObject,
                    public NullSQLBuilder,
                    public NullSQLClient,
                    public NullIceComClient,
                    public IIceComServer,
                    public NullSQLServer,
                    public IPowerClient,
                    public IPowerServer,
                    public IGuiClientObject,
                    public NullDataExchange,
                    public NullDataAccessor,
                    public IFileTransClient,
                    public IFileTransServer,
                    public NullLanguagePackage {
public:
    CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
};

// A registered object that implements none of them.
class PlainObject : public CObject {};

// The getters return different interface types, so a row reduces their results to const void* and
// one loop can compare them all. The face is needed because a class with many bases holds them at
// different addresses: the address of the whole object would not match most of the getters'
// results.
struct GetterRow {
    const char* getter;
    const wchar_t* registryName;
    std::function<const void*()> get;               // calls the getter
    std::function<const void*()> cached;            // reads its cache
    std::function<const void*(AllServices&)> face;  // the interface face the getter should return
};

template <class I>
GetterRow Row(const char* getter, const wchar_t* name, I* (*get)(), std::atomic<I*>& cache) {
    // The cache is captured by reference, so cached() sees its value at the time of the call. The
    // face converts to I* first and to void* second; going straight to void* would lose the shift
    // to that base.
    return {getter, name, [get] { return static_cast<const void*>(get()); },
            [&cache] { return static_cast<const void*>(cache.load()); },
            [](AllServices& s) { return static_cast<const void*>(static_cast<I*>(&s)); }};
}

const std::vector<GetterRow>& AllGetters() {
    // Built once and not changed afterwards, so references and addresses of rows stay valid. The
    // tests rely on this when they keep a row or compare two by address.
    static const std::vector<GetterRow> rows = {
        Row("GetClientObject", L"GUID_OVAPPCOMMODULE", &GetClientObject, gComObjManager),
        Row("GetSQLBuilder", L"GUID_WHATSQLBUILDER", &GetSQLBuilder, gSQLBuilder),
        Row("GetSQLClient", L"GUID_OVAPPSQLCLIENT", &GetSQLClient, gSQLClient),
        Row("GetICEClient", L"GUID_OVICECOMCLIENT", &GetICEClient, gIceComClient),
        Row("GetICEServer", L"GUID_OVICECOMSERVER", &GetICEServer, gIceComServer),
        Row("GetSQLServer", L"GUID_OVAPPSQLSERVER", &GetSQLServer, gSQLServer),
        Row("GetPowerClient", L"GUID_SYSPOWERCLIENT", &GetPowerClient, gPowerClient),
        Row("GetPowerServer", L"GUID_SYSPOWERSERVER", &GetPowerServer, gPowerServer),
        Row("GetGuiClient", L"GUID_OVAPPGUIMODULE", &GetGuiClient, gGuiClientObject),
        Row("GetDataExchange", L"GUID_OVDATAEXCHANGE", &GetDataExchange, gDataExchange),
        Row("GetConfigAccessor", L"GUID_APPCFGACCESSOR", &GetConfigAccessor, gConfigAccessor),
        Row("GetUserDataAccessor", L"GUID_USERDATAACCESSOR", &GetUserDataAccessor, gUserDataAccessor),
        Row("GetFileTransClient", L"GUID_FILETRANSCLIENT", &GetFileTransClient, gFileTransClient),
        Row("GetFileTransServer", L"GUID_FILETRANSSERVER", &GetFileTransServer, gFileTransServer),
        Row("GetLanguagePackage", L"GUID_LANGUAGEPACKAGE", &GetLanguagePackage, gLanguagePackage),
    };
    return rows;
}

// The name must be in the table, as the result of find_if is dereferenced without a check for the
// end.
const GetterRow& Getter(const char* name) {
    const auto& rows = AllGetters();
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const GetterRow& row) { return row.getter == std::string(name); });
}

// Clears the three places that can hold a pointer from an earlier test: the exported answer, the
// library's application pointer and the service caches. The fakes live on the stack of a test, so
// a pointer left behind would dangle.
void ResetGlobals() {
    gExportedApp = nullptr;
    gOXWinApp = nullptr;
    ResetServiceCaches();
}

class AppServicesTest : public ::testing::Test {
protected:
    // Reset before as well as after, so a test does not depend on what ran earlier in the program.
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
};

TEST_F(AppServicesTest, WithoutApplicationObjectGettersAnswerNullAndCacheNothing) {
    // The program's own "GetWinAppInterface" exists here and answers null: nothing is stored.
    EXPECT_EQ(GetAppInterface(), nullptr);
    for (const GetterRow& row : AllGetters()) {
        SCOPED_TRACE(row.getter);
        EXPECT_EQ(row.get(), nullptr);
        // A failed lookup must not be remembered, or a service registered later would not be
        // found.
        EXPECT_EQ(row.cached(), nullptr);
    }
    EXPECT_EQ(gOXWinApp.load(), nullptr);
}

TEST_F(AppServicesTest, EachGetterFindsTheObjectUnderItsOwnNameOnly) {
    // One object implements all the interfaces, so the conversion succeeds for any getter. A
    // getter can then answer null only because it looked under another name.
    AllServices services;
    for (const GetterRow& row : AllGetters()) {
        SCOPED_TRACE(row.getter);
        // The previous round filled a cache and its application is gone; without the reset that
        // getter would answer from its cache and fail the null check below.
        ResetGlobals();
        FakeWinApp app;
        gOXWinApp = &app;
        app.RegisterInterface(row.registryName, &services);
        // The others are asked first, while the registry holds just this row's name. With 15 rows
        // that makes 14 null answers for each name.
        for (const GetterRow& other : AllGetters()) {
            if (&other != &row) {
                EXPECT_EQ(other.get(), nullptr) << other.getter;
            }
        }
        EXPECT_EQ(row.get(), row.face(services));
        EXPECT_EQ(row.cached(), row.face(services));
    }
}

// Every getter converts with dynamic_cast, also those that once took the pointer as registered.
TEST_F(AppServicesTest, GetterSkipsAbsentAndWrongObjectsThenKeepsTheRightOne) {
    // Two getters stand for the table; the steps below run in order, each building on the state
    // the last one left.
    for (const char* name : {"GetSQLBuilder", "GetLanguagePackage"}) {
        SCOPED_TRACE(name);
        ResetGlobals();
        const GetterRow& row = Getter(name);
        FakeWinApp app;
        gOXWinApp = &app;

        // Step one: nothing is registered, so the answer is null and the cache stays empty.
        EXPECT_EQ(row.get(), nullptr);
        EXPECT_EQ(row.cached(), nullptr);

        // Step two: an object is found under the name but lacks the interface. The cast gives
        // null, and that must not block the right object later.
        PlainObject wrong;
        app.RegisterInterface(row.registryName, &wrong);
        EXPECT_EQ(row.get(), nullptr);
        EXPECT_EQ(row.cached(), nullptr);

        // Step three: the right object replaces the wrong one, is found and goes into the cache.
        AllServices right;
        app.RegisterInterface(row.registryName, &right);
        EXPECT_EQ(row.get(), row.face(right));

        // From here on the cache decides: neither a new registration under the same name nor an
        // emptied registry changes the answer. Replacing a service therefore needs its cache reset
        // too.
        AllServices later;
        app.RegisterInterface(row.registryName, &later);
        EXPECT_EQ(row.get(), row.face(right));
        app.registry.clear();
        EXPECT_EQ(row.get(), row.face(right));
        EXPECT_EQ(row.cached(), row.face(right));
    }
}

TEST_F(AppServicesTest, FallsBackToTheProgramsExportedFunction) {
    FakeWinApp app;
    gExportedApp = &app;
    EXPECT_EQ(GetAppInterface(), &app);
    // The answer of the exported function is stored in gOXWinApp. That is why the next call still
    // returns the application after the export has gone back to null.
    EXPECT_EQ(gOXWinApp.load(), &app);
    gExportedApp = nullptr;
    EXPECT_EQ(GetAppInterface(), &app);
}

// Turns integer results into text, so integer and text accessors fit the same CString() call in
// the table.
CString Text(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// "U:KEY=value", "S:..." and "R:..." name an entry of the user, system and run-time bags.
std::vector<std::wstring> Contents(const FakeWinApp& app) {
    // The keys come back in upper case: a value set as "Name" is listed as "NAME", and the
    // expected lists are written that way.
    std::vector<std::wstring> entries;
    auto add = [&](const wchar_t* prefix, const COXObject& bag) {
        bag.ForEach([&](const CString& key, const CString& value) {
            entries.push_back(std::wstring(prefix) + key.GetString() + L"=" + value.GetString());
        });
    };
    add(L"U:", app.user);
    add(L"S:", app.sys);
    add(L"R:", app.runTime);
    // Sorting makes the result independent of the bags' own order. It also puts R: before S:
    // before U:, the order the expected lists must follow.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Writes straight into the bags, without the accessors under test. For "U:COUNT=12x" the sign is
// at index 7, so the key is substr(2, 5), "COUNT", and the value is "12x". The first '=' splits,
// so a value may hold more of them. Any first letter but U or S means the run-time bag.
void Preset(FakeWinApp& app, const std::vector<std::wstring>& entries) {
    for (const std::wstring& entry : entries) {
        COXObject& bag = entry[0] == L'U' ? app.user : entry[0] == L'S' ? app.sys : app.runTime;
        size_t equals = entry.find(L'=');
        bag.SetAt(entry.substr(2, equals - 2).c_str(), entry.substr(equals + 1).c_str());
    }
}

// A row is called twice, without and with an application, so its call must not keep state of its
// own.
struct AccessorCase {
    const char* name;
    std::vector<std::wstring> before;  // the application's bags before the call
    std::function<CString()> call;     // the accessor, its result as text ("" for setters)
    const wchar_t* withApp;
    const wchar_t* withoutApp;
    std::vector<std::wstring> after;  // the application's bags after the call, sorted
};

TEST_F(AppServicesTest, ParameterAccessors) {
    // Reading a missing parameter creates it. A text default is stored for user and system
    // parameters, but an integer default is only returned and leaves empty text: Count with
    // default 3 answers 3 and stores "COUNT=". The default covers missing values, not bad ones, so
    // "abc" gives 0. Run-time text differs: with an application it answers empty text, and its
    // default counts only without one.
    const AccessorCase cases[] = {
        {"text user default is returned and stored",
         {},
         [] { return GetAppUserParam(L"Name", L"d"); },
         L"d",
         L"d",
         {L"U:NAME=d"}},
        {"stored user text wins over the default",
         {L"U:NAME=v"},
         [] { return GetAppUserParam(L"Name", L"d"); },
         L"v",
         L"d",
         {L"U:NAME=v"}},
        {"integer user default 3 leaves empty text stored",
         {},
         [] { return Text(GetAppUserParam(L"Count", 3)); },
         L"3",
         L"3",
         {L"U:COUNT="}},
        {"integer user reads leading digits",
         {L"U:COUNT=12x"},
         [] { return Text(GetAppUserParam(L"Count", 3)); },
         L"12",
         L"3",
         {L"U:COUNT=12x"}},
        {"integer user of text without digits is 0",
         {L"U:COUNT=abc"},
         [] { return Text(GetAppUserParam(L"Count", 3)); },
         L"0",
         L"3",
         {L"U:COUNT=abc"}},
        {"integer user saturates at the int range",
         {L"U:COUNT=99999999999"},
         [] { return Text(GetAppUserParam(L"Count", 3)); },
         L"2147483647",
         L"3",
         {L"U:COUNT=99999999999"}},
        {"text user setter stores (the application mirrors it)",
         {},
         [] {
             // The setter returns nothing, so the empty text only fills the column; the proof is
             // in the bags, where the value must show up under both U: and R:.
             SetAppUserParam(L"Name", L"v");
             return CString();
         },
         L"",
         L"",
         {L"R:NAME=v", L"U:NAME=v"}},
        {"integer user setter writes decimal text",
         {},
         [] {
             // The sign must survive the way to text: -42 is stored as "-42" in both bags.
             SetAppUserParam(L"Count", -42);
             return CString();
         },
         L"",
         L"",
         {L"R:COUNT=-42", L"U:COUNT=-42"}},
        {"text system default is returned and stored",
         {},
         [] { return GetAppSysParam(L"Path", L"/x"); },
         L"/x",
         L"/x",
         {L"S:PATH=/x"}},
        {"integer system default leaves empty text stored",
         {},
         [] { return Text(GetAppSysParam(L"Port", 8080)); },
         L"8080",
         L"8080",
         {L"S:PORT="}},
        {"integer system reads padded text",
         {L"S:PORT= 21"},
         [] { return Text(GetAppSysParam(L"Port", 8080)); },
         L"21",
         L"8080",
         {L"S:PORT= 21"}},
        {"text run-time ignores its default with an application object",
         {},
         [] { return GetRunTimeParam(L"State", L"d"); },
         L"",
         L"d",
         {L"R:STATE="}},
        {"text run-time reads the stored value",
         {L"R:STATE=busy"},
         [] { return GetRunTimeParam(L"State", L"d"); },
         L"busy",
         L"d",
         {L"R:STATE=busy"}},
        {"integer run-time default for a missing parameter",
         {},
         [] { return Text(GetRunTimeParam(L"Step", 7)); },
         L"7",
         L"7",
         {L"R:STEP="}},
        {"integer run-time reads a negative value",
         {L"R:STEP=-5"},
         [] { return Text(GetRunTimeParam(L"Step", 7)); },
         L"-5",
         L"7",
         {L"R:STEP=-5"}},
        {"run-time setter overwrites",
         {L"R:STATE=busy"},
         [] {
             // The bag held "busy" before; a single entry "idle" afterwards shows that the value
             // was replaced, not added.
             SetRunTimeParam(L"State", L"idle");
             return CString();
         },
         L"",
         L"",
         {L"R:STATE=idle"}},
    };
    for (const AccessorCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The application of the previous row has been destroyed, so gOXWinApp must be cleared
        // before the call without one.
        ResetGlobals();
        EXPECT_EQ(std::wstring(row.call().GetString()), row.withoutApp);

        FakeWinApp app;
        // The bags are filled before the application is made known, so the call sees the full
        // starting state.
        Preset(app, row.before);
        gOXWinApp = &app;
        EXPECT_EQ(std::wstring(row.call().GetString()), row.withApp);
        // Compares all three bags, so a write to the wrong bag or an extra entry fails as well.
        EXPECT_EQ(Contents(app), row.after);
    }
}

TEST_F(AppServicesTest, ResourceIdsFromTwoThreadsAreDistinct) {
    constexpr int kPerThread = 2000;
    // Both threads wait here until the other has arrived, so their loops overlap instead of
    // running one after the other.
    std::latch start(2);
    std::vector<int> ids[2];
    auto take = [&](std::vector<int>& out) {
        start.arrive_and_wait();
        for (int i = 0; i < kPerThread; ++i)
            out.push_back(GetGlobalResourceID());
    };
    // std::ref is needed because std::thread copies its arguments. Each thread fills its own
    // vector, so the ID counter is the only thing they compete for.
    std::thread first(take, std::ref(ids[0]));
    std::thread second(take, std::ref(ids[1]));
    // The vectors may be read only after both joins.
    first.join();
    second.join();

    std::set<int> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    // A set drops duplicates, so 4000 entries mean that no ID was handed out twice, within a
    // thread or across the two.
    EXPECT_EQ(all.size(), 2u * kPerThread);
    // The smallest ID must lie above 0x1000, that is 4097 or more.
    EXPECT_GT(*all.begin(), 0x1000);
    // Each thread must see its own IDs rise, whatever the other takes in between. is_sorted would
    // accept equal neighbours, but the size check above has already ruled them out.
    for (const auto& mine : ids)
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
}

}  // namespace
