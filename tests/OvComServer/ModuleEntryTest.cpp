// The module's exports and its text lookup.
#include <gtest/gtest.h>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OvAppDBAMod/IAdoCvsFile.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvPowerServer.h"
#include "OvComServer/RemoteSessionTable.h"
#include "ServerTestSupport.h"

namespace {

// Loads the server module from its shared library and drives it through three exports: init
// registers the services, afterAll connects the database from the stored settings, and exiting
// empties the connection pool. The state they share is the application object app, where services
// are registered and found by id. Lookups are cached, so a test that changes the registry by hand
// calls ResetServiceCaches before it goes on. Other tests cover the module's text lookup and casts
// to interfaces of objects made in another module.
class ModuleEntryTest : public ServerWorld {
protected:
    void SetUp() override {
        ServerWorld::SetUp();
        m_module = OpenModule("OvComServer.so");
        ASSERT_NE(m_module, nullptr);
        init = ModuleExport<InitModuleFunc>(m_module, "InitApplicationModule");
        afterAll = ModuleExport<InitModuleFunc>(m_module, "OnAfterAppLoadAllModule");
        exiting = ModuleExport<ExitModuleFunc>(m_module, "ApplicationExiting");
        ASSERT_TRUE(init && afterAll && exiting);
        // With the id cleared and the caches reset, a service found under it later was put there
        // by init and not by the fixture.
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", nullptr);
        ResetServiceCaches();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, so both pointers are tested
        // first. The export has to be called before dlclose, which may unmap its code.
        if (exiting)
            exiting();
        if (m_module)
            dlclose(m_module);
        ServerWorld::TearDown();
    }

    // The module's own service, as the registry gives it.
    COvAppSQLServer* Registered() { return dynamic_cast<COvAppSQLServer*>(GetSQLServer()); }

    InitModuleFunc init = nullptr;
    InitModuleFunc afterAll = nullptr;
    ExitModuleFunc exiting = nullptr;

private:
    void* m_module = nullptr;
};

class RecordingPowerServer : public CObject, public IPowerServer {
public:
    int EnablePower(int on) override {
        power = on;
        return 1;
    }
    int EnableDataLog(int on) override {
        dataLog = on;
        return 1;
    }
    // The value -1 means not called yet, which sets it apart from a switch that was turned off
    // with 0.
    int power = -1;
    int dataLog = -1;
};

TEST_F(ModuleEntryTest, RegistersItsServicesOnlyWithAnApplication) {
    // Without an application there is nowhere to register, so init answers 0 and both ids stay
    // empty.
    EXPECT_EQ(init(nullptr, 0), 0);
    EXPECT_EQ(app.QueryInterface(L"GUID_OVAPPSQLSERVER"), nullptr);
    EXPECT_EQ(app.QueryInterface(L"GUID_SYSPOWERSERVER"), nullptr);
    EXPECT_EQ(init(&app, 0), 1);
    COvAppSQLServer* registered = Registered();
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, &service);
    // The permission service is registered after it.
    EXPECT_NE(dynamic_cast<COvPowerServer*>(GetPowerServer()), nullptr);
    // The database-management actions answer by name.
    auto* actions = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_OVCOMSERVERMOD"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->ActInvoke(L"CallNoSuchAction", L""), L"");
    // Other modules' dispatchers check tokens against the module's own session table.
    auto* sessions = dynamic_cast<IRemoteSessionTable*>(app.QueryInterface(L"GUID_REMOTESESSIONTABLE"));
    ASSERT_NE(sessions, nullptr);
    // The session is opened on the table directly and looked up through the registered interface,
    // so the two have to be the same table. Closing it on one side makes the token unknown on the
    // other.
    CString token = GetRemoteSessionTable().OpenSession(5, 9, FALSE);
    int user = 0;
    EXPECT_TRUE(sessions->FindSession(token, &user, nullptr));
    EXPECT_EQ(user, 5);
    GetRemoteSessionTable().CloseSession(token);
    EXPECT_FALSE(sessions->FindSession(token, &user, nullptr));
}

TEST_F(ModuleEntryTest, WrongSettingsLeaveTheApplicationDatabaseUnconnected) {
    ASSERT_EQ(init(&app, 0), 1);
    app.SetAppUserParam(L"DatabaseType", L"4");
    // With no database path the step answers 0, and the status parameter stays empty instead of
    // becoming 1.
    app.SetAppUserParam(L"DBFilePath", L"");
    EXPECT_EQ(afterAll(&app, 0), 0);
    EXPECT_EQ(app.GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"");

    // Without a permission service the step is skipped; with one, both switches follow the
    // system parameters (missing: off).
    RecordingPowerServer power;
    app.RegisterInterface(L"GUID_SYSPOWERSERVER", &power);
    ResetServiceCaches();
    StoreUserParams(SQLiteInfo());
    SetSysParam(L"ENABLEDATALOG", L"1");
    EXPECT_EQ(afterAll(&app, 0), 1);
    // The value is 0 and not -1: the switch was really called, with off, because its parameter is
    // missing.
    EXPECT_EQ(power.power, 0);
    EXPECT_EQ(power.dataLog, 1);
    EXPECT_EQ(app.GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"1");
}

TEST_F(ModuleEntryTest, ExitingReleasesThePool) {
    ASSERT_EQ(init(&app, 0), 1);
    StoreUserParams(SQLiteInfo());
    ASSERT_EQ(afterAll(&app, 0), 1);
    COvAppSQLServer* registered = Registered();
    ASSERT_NE(registered, nullptr);
    // Running a statement makes the pool open a connection. Once the statement is done the
    // connection is idle, so the free count is 1 before the exit.
    ASSERT_EQ(registered->ExecuteSQL(L"CREATE TABLE exit_t (ID INT)", -1, nullptr, nullptr), 1);
    EXPECT_EQ(registered->GetFreeCount(0), 1);
    // TearDown calls the same export again after this test, so it has to bear a second call on an
    // empty pool.
    EXPECT_EQ(exiting(), 1);
    EXPECT_EQ(registered->GetFreeCount(0), 0);
}

class CountingLanguagePackage : public CObject, public ILanguagePackage {
public:
    // The answer repeats the id, so a test can read from it which spelling of the id reached the
    // package.
    CString GetLanguageString(const wchar_t* id, const wchar_t*, const wchar_t* section) override {
        ++asked;
        lastSection = section;
        return CString(L"text of ") + id;
    }
    int asked = 0;
    CString lastSection;
};

TEST_F(ModuleEntryTest, ModuleTextsComeFromTheLanguagePackageOncePerId) {
    app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", nullptr);
    ResetServiceCaches();
    // With no package the caller's default comes back. It must not be kept as the text of the id,
    // because the same id is expected to give the package's text below.
    EXPECT_EQ(LoadModuleString(L"ID_TEST_MODULE_TEXT", L"默认"), L"默认");

    CountingLanguagePackage package;
    app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &package);
    ResetServiceCaches();
    EXPECT_EQ(LoadModuleString(L"ID_TEST_MODULE_TEXT", L"默认"), L"text of ID_TEST_MODULE_TEXT");
    EXPECT_EQ(package.lastSection, L"APPDBAMODULE");
    // The id in lower case finds the text kept for the upper-case one, so case does not matter.
    // The new default is ignored, and the package's count stays at 1.
    EXPECT_EQ(LoadModuleString(L"id_test_module_text", L"other"), L"text of ID_TEST_MODULE_TEXT");
    EXPECT_EQ(package.asked, 1);
}

// The data exchange lives in another module and reaches the workbook and CSV classes by id and
// interface only, as this program does: it does not link the database module.
TEST_F(ModuleEntryTest, WorkbookAndCsvClassesCastAcrossModules) {
    // The unique_ptr owns the object through its CObject base. The interface pointer beside it is
    // only another view of the same object and must not be deleted.
    std::unique_ptr<CObject> excelObject(app.CreateRuntimeObj(1040));
    auto* excel = dynamic_cast<IAdoExcelFile*>(excelObject.get());
    ASSERT_NE(excel, nullptr);
    // A workbook that does not exist is no error with these arguments: Open answers 1 and there is
    // one sheet, Sheet1, although the folder is missing as well.
    ASSERT_EQ(excel->Open(L"/nonexistent-folder/new.xlsx", 8, L""), 1);
    ASSERT_NE(excel->GetSheet(0), nullptr);
    EXPECT_EQ(excel->GetSheet(0)->GetName(), L"Sheet1");
    EXPECT_EQ(excel->Close(), 1);

    std::unique_ptr<CObject> csvObject(app.CreateRuntimeObj(1039));
    auto* csv = dynamic_cast<IAdoCvsFile*>(csvObject.get());
    ASSERT_NE(csv, nullptr);
    CString error;
    // Here the missing file is an error, reported by 0 and a text.
    EXPECT_EQ(csv->Open(L"/nonexistent-folder/data.csv", 0, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
}

}  // namespace
