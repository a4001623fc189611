// The action object: name map, dispatch, the action frame and the shared lookups.
#include <stdexcept>

#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoSpiderWorld.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace {

// An action object whose first action records its calls; the frame is open to the test.
class RecordingExp : public SpiderClient::CSpiderClientExp {
public:
    // ActInvoke reaches this override through the name map. The "search:" prefix shows in the
    // answer that this action ran and that the parameter text arrived unchanged.
    CString CallSpiderBySearchEngine(const wchar_t* paramsXml) override {
        ++searchCalls;
        return CString(L"search:") + paramsXml;
    }
    using CSpiderClientExp::RunActionFrame;
    int searchCalls = 0;
};

// It needs both bases: registration takes a CObject, and the lookup accepts an object only if it
// is an ISpiderObject as well.
class SpiderFacade : public CObject, public ISpiderObject {};

// A context document whose act instance carries the input parameter.
CString ContextDocument(const wchar_t* name, const wchar_t* value) {
    // The name is used twice, for the opening and the closing tag: PAM_SHEETID with 42 gives
    // <PAM_SHEETID>42</PAM_SHEETID>. The value goes in unescaped, so a caller must not pass markup
    // characters.
    return CString(
        FormatText(L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS><%s>%s</"
                   L"%s></INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>",
                   name, value, name));
}

class ActionDispatchTest : public OrvoSpiderWorld {
protected:
    void SetUp() override {
        OrvoSpiderWorld::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the application would be started on a half-built world.
        if (!HasFatalFailure()) {
            ASSERT_EQ(Start(), 1);
        }
    }
};

TEST_F(ActionDispatchTest, NamesMatchInAnyCaseAndAnUnknownNameIsLogged) {
    RecordingExp exp;
    EXPECT_EQ(exp.ActInvoke(L"callspiderbysearchengine", L"<x/>"), L"search:<x/>");
    EXPECT_EQ(exp.ActInvoke(L"CALLSPIDERBYSEARCHENGINE", L""), L"search:");
    EXPECT_EQ(exp.searchCalls, 2);
    EXPECT_EQ(LogCount(L"COvPubClientExp::ActInvoke Not Found Function"), 0);

    EXPECT_EQ(exp.ActInvoke(L"CallCreateTrackerLogList", L"<x/>"), L"");
    EXPECT_EQ(exp.ActInvoke(L"", L"<x/>"), L"");
    EXPECT_EQ(LogCount(L"COvPubClientExp::ActInvoke Not Found Function, FunName is:CallCreateTrackerLogList"),
              1);
    // The shorter text matches both misses, the unknown name and the empty one, hence 2, while the
    // full line with the name above counts just 1.
    EXPECT_EQ(LogCount(L"COvPubClientExp::ActInvoke Not Found Function"), 2);
    EXPECT_EQ(exp.searchCalls, 2);
}

TEST_F(ActionDispatchTest, ActionsReachTheApplicationThroughTheirInterfaceName) {
    // Every one of the 28 names is in the map: none writes the not-found line.
    const wchar_t* names[] = {
        L"CallSpiderBySearchEngine",    L"CallAddNewSpiderSheet",          L"CallDeleteSpiderSheet",
        L"CallAddNewSheetField",        L"CallDeleteSheetField",           L"CallCreateSheetReadModel",
        L"CallLoadGridFromSpiderSheet", L"CallClearSpiderSheetDBGrids",    L"CallLoadSpiderSheetReadModel",
        L"CallSaveSpiderSheetProps",    L"CallMoveSpiderSheetFieldOrder",  L"CallLoadSpiderSheetEditList",
        L"CallBackupSpiderConfigToXML", L"CallRestoreSpiderConfigFromXML", L"CallSubscribeNewsSiteWizSheet",
        L"CallBatchAddSiteURLs",        L"CallZipNewsRecordToFile",        L"CallAddWebNewsSpiderSite",
        L"CallAddSpiderSiteByExcel",    L"CallInstallSpiderURLAPI",        L"CallSpiderURLRecordByAPI",
        L"CallLogonSpiderSystem",       L"CallCheckNeedSpiderSites",       L"CallSpiderSelectedSites",
        L"CallReadSpiderRecord",        L"CallPostPublishRecord",          L"CallRestoreSpiderConfigFromDat",
        L"CallAddSpiderQQBlogSite"};
    // The actions are called on the object the application itself registered, not on a
    // RecordingExp, so the real map and the real action bodies are tested.
    auto* exp = dynamic_cast<IActInvokeBase*>(app->QueryInterface(L"GUID_ORVOSPIDERAPP"));
    ASSERT_NE(exp, nullptr);
    for (const wchar_t* name : names) {
        SCOPED_TRACE(CString(name).ToUtf8().GetString());
        // Parameter documents that do not parse answer empty text.
        EXPECT_EQ(exp->ActInvoke(name, L"<CALLERCONTEXTS><unclosed>"), L"");
        EXPECT_EQ(exp->ActInvoke(name, L"not xml"), L"");
    }
    // Empty answers alone prove nothing here, since an unknown name is answered with empty text
    // too. Only the missing log line shows that each name was found.
    EXPECT_EQ(LogCount(L"Not Found Function"), 0);
}

TEST_F(ActionDispatchTest, TheFrameReadsTheContextAndTurnsExceptionsIntoErrorDocuments) {
    RecordingExp exp;
    int runs = 0;
    // The counter shows whether the frame called the body at all. Of the four documents below only
    // the one with a caller context does, so runs ends at 1; the others answer empty text without
    // reaching the body.
    auto readParam = [&](ISysActInstContext& context) {
        ++runs;
        return context.GetParam(L"PAM_SHEETID", 1);
    };
    EXPECT_EQ(exp.RunActionFrame(ContextDocument(L"PAM_SHEETID", L"42"), readParam), L"42");
    EXPECT_EQ(exp.RunActionFrame(L"<ROOT/>", readParam), L"");
    EXPECT_EQ(exp.RunActionFrame(L"", readParam), L"");
    EXPECT_EQ(exp.RunActionFrame(nullptr, readParam), L"");
    EXPECT_EQ(runs, 1);

    struct Row {
        const char* name;
        // Each row throws a different kind of object: the first two carry their own text into the
        // error document, while a thrown int has none and gets the fixed "unknown error".
        std::function<void()> raise;
        const wchar_t* text;
    } rows[] = {
        {"our exception", [] { throw CException(L"sheet table is locked"); }, L"sheet table is locked"},
        {"standard exception", [] { throw std::runtime_error("out of range"); }, L"out of range"},
        {"anything else", [] { throw 7; }, L"unknown error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The return type is spelled out because the only return is a wide literal, from which the
        // lambda would otherwise deduce a pointer instead of CString.
        CString answer = exp.RunActionFrame(ContextDocument(L"A", L"1"), [&](ISysActInstContext&) -> CString {
            row.raise();
            return L"not reached";
        });
        // The answer is read back with the class that callers use, so its exact markup is not tied
        // down. The error code is 0 even though the action failed, so failure must be judged by
        // IsSuccessed and not by the code.
        COXXMLReturnError judged(answer.GetString());
        EXPECT_EQ(judged.IsSuccessed(), 0) << answer.ToUtf8().GetString();
        EXPECT_EQ(judged.GetErrorCode(), 0);
        EXPECT_STREQ(judged.GetErrorString(), row.text);
    }
}

TEST_F(ActionDispatchTest, TheSpiderFacadeIsAskedForUntilItIsRegistered) {
    // The lookups that find nothing have to come before the facade is registered, because a found
    // one is kept. Asking twice shows that a miss is not remembered.
    app->RegisterInterface(L"GUID_OVSPIDEROBJECT", nullptr);
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderObject(), nullptr);
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderObject(), nullptr);
    // Not a facade: still nothing.
    app->RegisterInterface(L"GUID_OVSPIDEROBJECT", &crawler);
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderObject(), nullptr);

    // Static because the lookup goes on answering this address after the registration is cleared.
    // A local object would leave a dangling pointer behind for whatever asks later in the same
    // process.
    static SpiderFacade facade;
    app->RegisterInterface(L"GUID_OVSPIDEROBJECT", &facade);
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderObject(), &facade);
    // Kept once found.
    app->RegisterInterface(L"GUID_OVSPIDEROBJECT", nullptr);
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderObject(), &facade);
}

TEST_F(ActionDispatchTest, LanguageTextsComeFromTheProgramsSection) {
    // No such text is defined, so the answer is the caller's own default.
    EXPECT_EQ(SpiderClient::CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_NOSUCHTEXT", L"未设置"),
              L"未设置");
}

}  // namespace
