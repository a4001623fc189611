// The module as start-up meets it: loaded with dlopen from the module folder, its exports found
// with dlsym, its classes created through the application's class registry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IAccessJetEngine.h"
#include "OvAppDBAMod/IAdoCvsFile.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvAppDBAMod/OvAppDBAMod.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

using InitFunc = int (*)(IOXWinApp*, int);
using ExitFunc = int (*)();

// Loads the built module for each test, looks up its three entry points and lets the tests create
// its objects by number from a COXAppBase. A test has to pass its application to m_init before
// CreateRuntimeObj finds a class. The objects run code that lives in the module, so they must be
// gone before TearDown unloads it; those held in a test's local variables are. The accessors of a
// test share one SQLite file in the scratch folder, but each opens its own connection to it.
class DbModuleEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("ORVO_MODULE_DIR");
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // the handle.
        ASSERT_NE(folder, nullptr) << "ORVO_MODULE_DIR names the folder of the built modules";
        // RTLD_NOW resolves the module's undefined functions at load, so a missing one fails here
        // with the text of dlerror and not at some later call.
        m_module = dlopen((std::string(folder) + "/OvAppDBAMod.so").c_str(), RTLD_NOW);
        ASSERT_NE(m_module, nullptr) << dlerror();
        // dlsym gives an untyped address and nothing checks the cast: InitFunc and ExitFunc must
        // match the signatures of the exports.
        m_init = reinterpret_cast<InitFunc>(dlsym(m_module, "InitApplicationModule"));
        m_after = reinterpret_cast<InitFunc>(dlsym(m_module, "OnAfterAppLoadAllModule"));
        m_exit = reinterpret_cast<ExitFunc>(dlsym(m_module, "ApplicationExiting"));
        ASSERT_TRUE(m_init && m_after && m_exit);
    }
    void TearDown() override {
        if (m_module)
            dlclose(m_module);
    }

    // A new accessor by id over the SQLite file of the application folder.
    IDataAccessor* NewAccessor(COXAppBase& app) {
        // Null when 1038 is not registered, since dynamic_cast passes null through. The caller has
        // to end the accessor with Release.
        auto* accessor = dynamic_cast<IDataAccessor*>(app.CreateRuntimeObj(1038));
        if (accessor) {
            DBCONNINFO info;
            info.DatabaseType = 4;
            info.DBFilePath = m_folder / L"data.db";
            accessor->SetConnInfo(info);
        }
        return accessor;
    }

    // Must be declared before m_appDir, which is built from its path and, in reverse order,
    // destroyed before it.
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    void* m_module = nullptr;
    InitFunc m_init = nullptr;
    InitFunc m_after = nullptr;
    ExitFunc m_exit = nullptr;
};

// Ends an accessor through Release and not through delete, so that a failed ASSERT, which leaves
// the test early, still lets it go.
struct AccessorDeleter {
    void operator()(IDataAccessor* accessor) const { accessor->Release(); }
};
using AccessorPtr = std::unique_ptr<IDataAccessor, AccessorDeleter>;

TEST_F(DbModuleEntryTest, RegistersItsClassesOnlyWithAnApplication) {
    COXAppBase app;
    // Without an application the call answers 0 and the registry stays empty, as the two lookups
    // show.
    EXPECT_EQ(m_init(nullptr, 0), 0);
    EXPECT_EQ(app.CreateRuntimeObj(1037), nullptr);
    EXPECT_EQ(app.CreateRuntimeObj(1038), nullptr);

    EXPECT_EQ(m_init(&app, 0), 1);
    // The connection is deleted as a plain CObject, while the accessor and the two file objects
    // below are ended by their own Release.
    std::unique_ptr<CObject> connection(app.CreateRuntimeObj(1037));
    EXPECT_NE(dynamic_cast<IDbConnection*>(connection.get()), nullptr);
    CObject* accessor = app.CreateRuntimeObj(1038);
    // ASSERT, because the next line calls through the result of the same cast and would crash on
    // null.
    ASSERT_NE(dynamic_cast<IDataAccessor*>(accessor), nullptr);
    dynamic_cast<IDataAccessor*>(accessor)->Release();
    CObject* csv = app.CreateRuntimeObj(1039);
    ASSERT_NE(dynamic_cast<IAdoCvsFile*>(csv), nullptr);
    dynamic_cast<IAdoCvsFile*>(csv)->Release();
    CObject* excel = app.CreateRuntimeObj(1040);
    ASSERT_NE(dynamic_cast<IAdoExcelFile*>(excel), nullptr);
    dynamic_cast<IAdoExcelFile*>(excel)->Release();

    EXPECT_EQ(m_after(&app, 0), 1);
    EXPECT_EQ(m_exit(), 1);
}

// No Jet engine here: both operations fail with their texts and an existing file stays as it was.
TEST_F(DbModuleEntryTest, AccessEngineCreatesAndCompactsNothing) {
    COXAppBase app;
    EXPECT_EQ(app.CreateRuntimeObj(1041), nullptr);
    ASSERT_EQ(m_init(&app, 0), 1);
    CObject* object = app.CreateRuntimeObj(1041);
    IAccessJetEngine* engine = dynamic_cast<IAccessJetEngine*>(object);
    ASSERT_NE(engine, nullptr);
    CString file = m_folder / L"app.mdb";
    // The length keeps the zero byte inside and the one that ends the literal: 15 + 1 + 4 + 1 =
    // 21. Reading the file as a C string would miss a change after the first zero.
    const std::string content("Standard Jet DB\0kept", 21);
    {
        // The inner block closes the stream, so the content is on disk before the engine is given
        // the file.
        std::ofstream out(file.ToUtf8().GetString(), std::ios::binary);
        out << content;
    }
    CString error;
    EXPECT_EQ(engine->CreateDatabase(file, &error), 0);
    EXPECT_EQ(error, L"Creating Access database files is not available on this platform");
    EXPECT_EQ(engine->CompactDatabase(file, m_folder / L"copy.mdb", &error), 0);
    EXPECT_EQ(error, L"Compacting Access database files is not available on this platform");
    engine->Release();
    std::ifstream in(file.ToUtf8().GetString(), std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, content);
    EXPECT_FALSE(std::filesystem::exists((m_folder / L"copy.mdb").ToUtf8().GetString()));
}

TEST_F(DbModuleEntryTest, AccessorsHaveConnectionsOfTheirOwn) {
    COXAppBase app;
    ASSERT_EQ(m_init(&app, 0), 1);
    AccessorPtr first(NewAccessor(app)), second(NewAccessor(app)), idle(NewAccessor(app));
    ASSERT_TRUE(first && second && idle);
    EXPECT_EQ(idle->Close(), 1);  // never connected

    CString error;
    ASSERT_EQ(first->Connect(&error), 1) << error.ToUtf8().GetString();
    ASSERT_EQ(second->Connect(&error), 1) << error.ToUtf8().GetString();
    // A TEMP table lives in one SQLite connection and disappears with it. If both accessors used
    // the same connection, closing the second would drop scratch and the insert below would fail.
    ASSERT_EQ(first->ExecuteSQL(L"CREATE TEMP TABLE scratch (v TEXT)", &error, nullptr), 1);
    EXPECT_EQ(second->Close(), 1);
    EXPECT_EQ(first->ExecuteSQL(L"INSERT INTO scratch (v) VALUES ('kept')", &error, nullptr), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(first->GetDBType(), 4);
}

// Counts the requests per id and ignores the default text. An id without an entry gets an empty
// text, because the map creates one on lookup.
class CountingPackage : public CObject, public ILanguagePackage {
public:
    CString GetLanguageString(const wchar_t* id, const wchar_t*, const wchar_t* section) override {
        ++asked[CString(id)];
        lastSection = section;
        return texts[CString(id)];
    }
    std::map<CString, CString> texts;
    std::map<CString, int> asked;
    CString lastSection;
};

TEST_F(DbModuleEntryTest, ModuleTextsAreKeptOnceTheyAreNotEmpty) {
    COXAppBase app;
    CountingPackage package;
    package.texts[L"ID_DBTEST_FULL"] = L"连接失败";
    package.texts[L"ID_DBTEST_EMPTY"] = L"";
    // Cleared first, so that a pointer left in this global by earlier code cannot answer in place
    // of the package registered next.
    gLanguagePackage = nullptr;
    app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &package);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetAppDBModuleText(L"ID_DBTEST_FULL", L"default"), L"连接失败");
        EXPECT_EQ(GetAppDBModuleText(L"ID_DBTEST_EMPTY", L"default"), L"");
    }
    // Three rounds ask for the full text once and for the empty one three times: an empty answer
    // is not kept, and it is returned as it is, not replaced by the default.
    EXPECT_EQ(package.asked[L"ID_DBTEST_FULL"], 1);
    EXPECT_EQ(package.asked[L"ID_DBTEST_EMPTY"], 3);
    EXPECT_EQ(package.lastSection, L"APPDBAMODULE");
    // The package is a local, so the global must not point to it after the test.
    gLanguagePackage = nullptr;
}

// Two threads shared one accessor: the inserts of one landed inside the other's batch
// transaction and were rolled back with it, though they had answered 1.
TEST_F(DbModuleEntryTest, SharedAccessorKeepsEveryInsertThatSucceeded) {
    COXAppBase app;
    ASSERT_EQ(m_init(&app, 0), 1);
    AccessorPtr accessor(NewAccessor(app));
    CString error;
    ASSERT_EQ(accessor->Connect(&error), 1);
    ASSERT_EQ(accessor->ExecuteSQL(L"CREATE TABLE items (v TEXT)", &error, nullptr), 1);

    // Atomic, because the threads write them while the other is running.
    std::atomic<int> failedBatches{0}, inserted{0};
    std::thread batches([&] {
        for (int i = 0; i < 60; ++i) {
            EXESQLITEM good, bad;
            good.SQL = L"INSERT INTO items (v) VALUES ('batch')";
            // The first insert of the batch works and this one fails, so the batch must answer 0
            // and take its first row back.
            bad.SQL = L"INSERT INTO no_such_table (v) VALUES ('x')";
            CArray<EXESQLITEM*> items;
            items.Add(&good);
            items.Add(&bad);
            CString text;
            if (accessor->ExecuteBatchSQL(&items, &text, 1) == 0)
                ++failedBatches;
        }
    });
    std::thread inserts([&] {
        for (int i = 0; i < 120; ++i) {
            CString text;
            // Only inserts that answered 1 are counted; the test does not demand that all 120
            // succeed.
            if (accessor->ExecuteSQL(L"INSERT INTO items (v) VALUES ('single')", &text, nullptr) == 1)
                ++inserted;
        }
    });
    // Both threads use the accessor and the counters by reference, so they must end before the
    // totals are read and the accessor is released.
    batches.join();
    inserts.join();

    COXObject counts;
    // In SQLite a comparison gives 1 or 0, so each SUM counts the rows with that text.
    ASSERT_EQ(
        accessor->ReadRecord(L"SELECT SUM(v = 'single') AS SINGLES, SUM(v = 'batch') AS BATCHES FROM items",
                             &counts, &error),
        1);
    EXPECT_EQ(failedBatches.load(), 60);
    // Without one successful insert the comparison of the singles would prove nothing.
    EXPECT_GT(inserted.load(), 0);
    EXPECT_EQ(COXStringHelper::ParseINT(counts.GetValue(L"SINGLES")), inserted.load());
    // A row left here would be the first insert of a failed batch that was not rolled back.
    EXPECT_EQ(COXStringHelper::ParseINT(counts.GetValue(L"BATCHES")), 0);
}

}  // namespace
