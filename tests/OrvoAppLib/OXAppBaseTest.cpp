#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"
#include "common/NullServices.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

// Counts its releases; deleting is left to the test.
class CountingAccessor : public NullDataAccessor {
public:
    void Release() override { ++releases; }
    int releases = 0;
};

// An application that holds accessors given by the test, as start-up will.
class AppWithAccessors : public COXAppBase {
public:
    AppWithAccessors(IDataAccessor* config, IDataAccessor* userData) {
        m_pConfigAccessor = config;
        m_pUserDataAccessor = userData;
    }
};

TEST(OXAppBaseTest, IsTheApplicationInterfaceFromConstructionUntilDestruction) {
    {
        COXAppBase app;
        EXPECT_EQ(GetAppInterface(), &app);
    }
    EXPECT_EQ(gOXWinApp.load(), nullptr);
}

TEST(OXAppBaseTest, DestructionLeavesAnotherApplicationInPlace) {
    auto first = std::make_unique<COXAppBase>();
    COXAppBase second;
    first.reset();
    EXPECT_EQ(gOXWinApp.load(), &second);
}

// After the application was gone, gOXWinApp and the accessor caches of the common library still
// pointed at freed objects.
TEST(OXAppBaseTest, DestructionReleasesItsAccessorsAndClearsTheCachesHoldingThem) {
    CountingAccessor config, userData, foreign;
    {
        AppWithAccessors app(&config, &userData);
        gConfigAccessor = &config;
        gUserDataAccessor = &foreign;
    }
    EXPECT_EQ(config.releases, 1);
    EXPECT_EQ(userData.releases, 1);
    EXPECT_EQ(gConfigAccessor.load(), nullptr);
    EXPECT_EQ(gUserDataAccessor.load(), &foreign);  // not one of the application's
    EXPECT_EQ(GetAppInterface(), nullptr);
    gUserDataAccessor = nullptr;
}

struct ParamCase {
    const char* name;
    std::function<void(COXAppBase&)> check;
};

const ParamCase kParamCases[] = {
    {"a missing system parameter keeps its first default",
     [](COXAppBase& app) {
         EXPECT_EQ(app.GetAppSysParam(L"PageSize", L"5"), L"5");
         EXPECT_EQ(app.GetAppSysParam(L"PageSize", L"7"), L"5");
     }},
    {"names in any letter case are one parameter",
     [](COXAppBase& app) {
         app.SetAppUserParam(L"AppDBConnMthd", L"1");
         EXPECT_EQ(app.GetAppUserParam(L"APPDBCONNMTHD", L""), L"1");
         app.SetAppRunTimeParam(L"userid", L"42");
         EXPECT_EQ(app.GetAppRunTimeParam(L"UserID"), L"42");
         EXPECT_EQ(app.GetAppSysParam(L"Skin", L"blue"), L"blue");
         EXPECT_EQ(app.GetAppSysParam(L"SKIN", L"red"), L"blue");
     }},
    {"a user parameter is mirrored into the run-time parameters",
     [](COXAppBase& app) {
         app.SetAppUserParam(L"ProxyHost", L"127.0.0.1");
         EXPECT_EQ(app.GetAppRunTimeParam(L"PROXYHOST"), L"127.0.0.1");
         EXPECT_EQ(app.GetAppRunTimeParams()->GetValue(L"ProxyHost"), L"127.0.0.1");
     }},
    {"a missing run-time parameter is present and empty afterwards",
     [](COXAppBase& app) {
         EXPECT_EQ(app.GetAppRunTimeParam(L"Nothing"), L"");
         CString value = L"x";
         EXPECT_TRUE(app.GetAppRunTimeParams()->Lookup(L"NOTHING", value));
         EXPECT_EQ(value, L"");
     }},
    {"the integer user parameter",
     [](COXAppBase& app) {
         EXPECT_EQ(app.GetAppUserParam(L"Retries", 3), 3);
         EXPECT_EQ(app.GetAppUserParams()->GetValue(L"RETRIES"), L"3");
         app.SetAppUserParam(L"Retries", L"8");
         EXPECT_EQ(app.GetAppUserParam(L"Retries", 3), 8);
         app.SetAppUserParam(L"Retries", L"many");
         EXPECT_EQ(app.GetAppUserParam(L"Retries", 3), 0);
     }},
    {"the version is read once it is not empty",
     [](COXAppBase& app) {
         EXPECT_EQ(app.GetAppVersion(), L"");  // empty: read again next time
         app.GetAppSysParams()->SetAt(L"APPVERSION", L"2.1");
         EXPECT_EQ(app.GetAppVersion(), L"2.1");
         app.GetAppSysParams()->SetAt(L"APPVERSION", L"3.0");
         EXPECT_EQ(app.GetAppVersion(), L"2.1");
     }},
    {"the update address is the system parameter, empty by default",
     [](COXAppBase& app) {
         EXPECT_EQ(app.GetAppUpdateURL(), L"");
         app.GetAppSysParams()->SetAt(L"APPUPDATEURL", L"http://127.0.0.1/update.xml");
         EXPECT_EQ(app.GetAppUpdateURL(), L"http://127.0.0.1/update.xml");
     }},
    {"the configuration operations answer 0 until they are built",
     [](COXAppBase& app) {
         EXPECT_EQ(app.LoadAppConfigParam(), 0);
         EXPECT_EQ(app.WriteAppConfigParam(), 0);
     }},
};

TEST(OXAppBaseTest, Parameters) {
    for (const ParamCase& row : kParamCases) {
        SCOPED_TRACE(row.name);
        COXAppBase app;
        row.check(app);
    }
}

TEST(OXAppBaseTest, TheCommonLibraryWrappersReachTheStores) {
    COXAppBase app;
    SetAppUserParam(CString(L"Port"), 8080);
    EXPECT_EQ(GetAppUserParam(CString(L"port"), 1), 8080);
    EXPECT_EQ(GetRunTimeParam(CString(L"PORT"), 0), 8080);
}

TEST(OXAppBaseTest, BuildDateIsYearMonthDay) {
    COXAppBase app;
    std::wstring date = app.GetAppBuildDate().GetString();
    std::wsmatch match;
    ASSERT_TRUE(std::regex_match(date, match, std::wregex(L"(\\d{4})-(\\d{2})-(\\d{2})"))) << date.size();
    EXPECT_GE(std::stoi(match[1].str()), 2024);
    EXPECT_GE(std::stoi(match[2].str()), 1);
    EXPECT_LE(std::stoi(match[2].str()), 12);
    EXPECT_GE(std::stoi(match[3].str()), 1);
    EXPECT_LE(std::stoi(match[3].str()), 31);
}

TEST(OXAppBaseTest, FolderAndNameComeFromTheProgramAndTheApplicationFolder) {
    ScratchFolder first, second;
    CString firstFolder, secondFolder;
    {
        ScopedAppDir dir(first.path().string() + "/");
        COXAppBase app;
        firstFolder = app.GetAppFilePath();
        EXPECT_EQ(app.GetAppFileName(), L"OrvoAppLibTests");
        EXPECT_EQ(COXAppUtility::GetAppFilePath(), first.Folder());
    }
    {
        ScopedAppDir dir(second.path().string());
        COXAppBase app;
        secondFolder = app.GetAppFilePath();
        EXPECT_EQ(COXAppUtility::GetAppFilePath(), second.Folder());
    }
    EXPECT_EQ(firstFolder, first.Folder());
    EXPECT_EQ(secondFolder, second.Folder());
}

TEST(OXAppBaseTest, DocumentsAndFramesAnswerNeutrallyWithoutAFrame) {
    COXAppBase app;
    EXPECT_EQ(app.RegisterDocument(L"Sheet", nullptr, nullptr, 0), 0);
    EXPECT_EQ(app.NewDocument(L"Sheet", L""), nullptr);
    EXPECT_EQ(app.GetGlobalWinApp(), nullptr);
    EXPECT_EQ(app.CreateFrameDirect(nullptr, 1, nullptr, L""), nullptr);
    EXPECT_EQ(app.ActInvoke(3, L"<ROOT/>"), L"");
}

TEST(OXAppBaseTest, UsesTheHeadlessHostUntilOneIsSet) {
    COXAppBase app;
    IGuiHost* headless = app.GetGuiHost();
    ASSERT_NE(headless, nullptr);
    EXPECT_NE(dynamic_cast<COXHeadlessGuiHost*>(headless), nullptr);
    EXPECT_EQ(app.GetMainWindow(), nullptr);

    FakeGuiHost host;
    host.SetMainWindow(FakeGuiHost::Window(5));
    app.SetGuiHost(&host);
    EXPECT_EQ(app.GetGuiHost(), &host);
    EXPECT_EQ(app.GetMainWindow(), FakeGuiHost::Window(5));
    app.SetGuiHost(nullptr);
    EXPECT_EQ(app.GetGuiHost(), headless);
}

TEST(OXAppBaseTest, HeadlessMessageBoxesAreLoggedAndAnsweredFromTheSetting) {
    AppLogCapture log(2);
    COXHeadlessGuiHost host;
    EXPECT_EQ(host.GetMainWindow(), nullptr);
    EXPECT_EQ(host.IsWindow(FakeGuiHost::Window(1)), 0);
    EXPECT_EQ(host.MessageBox(nullptr, L"Saved", L"Sheet", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(host.MessageBox(nullptr, L"Delete?", L"Sheet", MB_YESNO | MB_ICONQUESTION), IDNO);
    host.SetQuestionAnswer(IDYES);
    EXPECT_EQ(host.MessageBox(nullptr, L"Delete?", L"Sheet", MB_YESNO), IDYES);
    EXPECT_EQ(host.MessageBox(nullptr, L"Failed", L"Sheet", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(host.MessageBox(nullptr, L"Stop?", L"Sheet", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
    host.SetQuestionAnswer(IDCANCEL);
    EXPECT_EQ(host.MessageBox(nullptr, L"Stop?", L"Sheet", MB_YESNOCANCEL), IDCANCEL);
    // A Yes/No box has no Cancel: closing it answers No.
    EXPECT_EQ(host.MessageBox(nullptr, L"Delete?", L"Sheet", MB_YESNO), IDNO);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "INFO\tMessage box [Sheet]: Saved");
}

}  // namespace
