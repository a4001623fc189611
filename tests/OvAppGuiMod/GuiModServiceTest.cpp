// The GUI module's service object in a started application: its table of names, the create
// modes through a recording window factory, the colour presets, and the utility actions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "GridListWorld.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/lists/GridColorTheme.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvAppGuiMod/pages/IGuiWindowFactory.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"
#include "common/TestModules.h"

namespace {

// Stands in for the windows the service would create. The four create calls all pass through Make,
// which notes the kind, mode and parent and hands back a made-up handle, so a test can tell which
// call the service chose and with what mode. The search dialog is scripted instead: the test sets
// searchAnswer and searchFilter before the call.
class RecordingFactory : public IGuiWindowFactory {
public:
    struct Made {
        std::string kind;
        GuiCreateMode mode;
        HWND parent;
    };
    HWND CreateGridList(const CGuiCreateRequest& request) override { return Make("grid", request); }
    HWND CreateMacroEdit(const CGuiCreateRequest& request) override { return Make("macro", request); }
    HWND CreateNaveTree(const CGuiCreateRequest& request) override { return Make("tree", request); }
    HWND CreateRecordEditList(const CGuiCreateRequest& request) override {
        return Make("record edit", request);
    }
    // The context is recorded whatever the answer, so searches counts every run of the dialog. The
    // filter is written only for answer 1; with any other answer the caller's filter stays as it
    // was passed in.
    int RunSearchRecordDialog(const CString& contextXml, GridListCtrl::CBoundSql& filter) override {
        searches.push_back(contextXml);
        if (searchAnswer == 1)
            filter = searchFilter;
        return searchAnswer;
    }
    int searchAnswer = 0;
    GridListCtrl::CBoundSql searchFilter;
    std::vector<CString> searches;
    // The entry is pushed before the handle is computed, so the first window gets 701, the second
    // 702. Clearing made starts the numbering at 701 again. The value is no real window and may
    // only be compared.
    HWND Make(const char* kind, const CGuiCreateRequest& request) {
        made.push_back({kind, request.mode, request.parent});
        return reinterpret_cast<HWND>(static_cast<intptr_t>(700 + made.size()));
    }
    std::vector<Made> made;
};

// Opens nothing and reports success, so a failed answer from the service means it refused the
// target before it got here.
class RecordingLauncher : public IDocumentLauncher {
public:
    bool Open(const CString& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<CString> opened;
};

// Parses an action's XML answer and reads one parameter from it as text.
CString Param(const CString& answer, const wchar_t* name) {
    COXXMLParam params;
    params.InitFromXML(answer);
    return params.GetStringParam(name);
}

}  // namespace

// Starts the application, fetches the GUI service by its interface name and gives it the two
// recording doubles. The tests then call actions by name through Call and compare the answer with
// what the doubles recorded. The doubles are members of the fixture, so the service must let go of
// them before the fixture is destroyed.
class GuiModServiceTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // start would go on in a half-built world.
        if (HasFatalFailure())
            return;
        // Call builds its contexts for act instance 100, so this id and the one in Call must stay
        // the same.
        AddActInst(100, 1);
        ASSERT_EQ(Start(), 1);
        exp = dynamic_cast<COvAppGuiModExp*>(app->QueryInterface(L"GUID_OVAPPGUIMODULE"));
        ASSERT_NE(exp, nullptr);
        exp->SetWindowFactory(&factory);
        exp->SetDocumentLauncher(&launcher);
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that failed, when exp may still be null. The pointers
        // are taken back before the base class tears its world down, so the service is not left
        // with the addresses of doubles that are about to go.
        if (exp) {
            exp->SetWindowFactory(nullptr);
            exp->SetDocumentLauncher(nullptr);
        }
        GridListWorld::TearDown();
    }
    // Goes through ActInvoke, the entry that takes the action's name, so each test covers the name
    // lookup as well as the action itself.
    CString Call(const wchar_t* name, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        return exp->ActInvoke(name, ContextOf(100, args));
    }

    COvAppGuiModExp* exp = nullptr;
    RecordingFactory factory;
    RecordingLauncher launcher;
};

// A name's place in this list is its expected slot, so the order is part of the check: a name
// inserted in the middle shifts all those after it.
TEST_F(GuiModServiceTest, TheTwentyOneNamesInAnyCase) {
    const wchar_t* names[] = {L"CallAutoCard",
                              L"CallCreateMDITabPage",
                              L"CallCreateNaveTree",
                              L"CallCreateGridList",
                              L"CallCreateMacroEdit",
                              L"CallOpenDBConnectDlg",
                              L"SendContextMessage",
                              L"CallPropEditList",
                              L"CallCreateHtmlEditView",
                              L"CallCreateHtmlReadView",
                              L"CallShellExecute",
                              L"CallCreateRecordEditList",
                              L"CallCreateOXLogListCtrl",
                              L"CallCheckPasswordIsSame",
                              L"CallEncryptString",
                              L"CallDecryptString",
                              L"CallAdvanceSearchRecordDlg",
                              L"CallCreateListPageOptions",
                              L"CallHandleActInstIDs",
                              L"CallTasksPanelContainer",
                              L"CallCreateWndContainer"};
    for (int slot = 0; slot < 21; ++slot) {
        CString upper = names[slot], lower = names[slot];
        upper.MakeUpper();
        lower.MakeLower();
        EXPECT_EQ(COvAppGuiModExp::FindActionSlot(upper), slot) << Utf8(upper);
        EXPECT_EQ(COvAppGuiModExp::FindActionSlot(lower), slot) << Utf8(lower);
    }
    EXPECT_EQ(COvAppGuiModExp::FindActionSlot(L"CallNothing"), -1);
    EXPECT_EQ(Call(L"CallNothing", {}), L"");
    // Method 7 gives the text back unchanged, so the answer "x" shows that the mixed-case name
    // reached the encrypt action; an unknown name would have answered an empty string.
    EXPECT_EQ(Param(Call(L"callencryptSTRING", {{L"PAM_ENCRYPTSTRING", L"x"}, {L"PAM_ENCRYPTMETHOD", L"7"}}),
                    L"PAM_RETURNVALUE"),
              L"x");
}

// The flags are passed as decimal text: 80 is 0x40 + 0x10 and 144 is 0x80 + 0x10. In place (0x40)
// wins over modal (0x10), and 0x80 wins over modal for the macro editor. The grid list does not
// know 0x80 and falls back to modeless.
TEST_F(GuiModServiceTest, CreateFlagsPickTheMode) {
    struct Case {
        const char* name;
        const wchar_t* action;
        const wchar_t* flag;
        const wchar_t* parent;
        // An empty kind means that no window may be made; the mode of such a row is not compared.
        const char* kind;
        GuiCreateMode mode;
        // Only the window made in place has its handle in the answer. The other modes answer an
        // empty string although the factory did make a window.
        const wchar_t* answer;
    } cases[] = {
        {"0x50: in place wins over modal", L"CallCreateGridList", L"80", L"31", "grid",
         GuiCreateMode::InPlace, L"701"},
        {"0x90: the macro editor's MDI frame wins", L"CallCreateMacroEdit", L"144", L"31", "macro",
         GuiCreateMode::MdiChild, L""},
        {"0x80: the tree docks on the main frame", L"CallCreateNaveTree", L"128", L"", "tree",
         GuiCreateMode::MdiChild, L""},
        {"0x80 is no MDI frame for a grid", L"CallCreateGridList", L"128", L"", "grid",
         GuiCreateMode::Modeless, L""},
        {"0x10: modal", L"CallCreateGridList", L"16", L"", "grid", GuiCreateMode::Modal, L""},
        {"no flag: modeless", L"CallCreateGridList", L"0", L"", "grid", GuiCreateMode::Modeless, L""},
        {"in place without a window makes nothing", L"CallCreateGridList", L"64", L"0", "",
         GuiCreateMode::InPlace, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides dropping the previous row's entry, this sets the handle numbering back, which is
        // why the in-place row can expect 701.
        factory.made.clear();
        CString answer = Call(c.action, {{L"PAM_CREATEFLAG", c.flag}, {L"PAM_INPLACEWND", c.parent}});
        if (!*c.kind) {
            EXPECT_TRUE(factory.made.empty());
        } else {
            ASSERT_EQ(factory.made.size(), 1u);
            EXPECT_EQ(factory.made[0].kind, c.kind);
            EXPECT_EQ(factory.made[0].mode, c.mode);
        }
        if (CString(c.answer) == L"701")
            EXPECT_EQ(answer, L"701");
        else
            EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(GuiModServiceTest, PresetsAreAddedOnceAndMatchTheTable) {
    using GridListCtrl::GridColorTheme;
    // The application start has already brought the module in, so this call of its entry function
    // is a repeated one. It must still answer 1 and leave the preset table at four entries.
    auto init = LoadedModuleExport<int (*)(IOXWinApp*, int)>("OvAppGuiMod.so", "InitApplicationModule");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(app.get(), 0), 1);
    const auto& presets = GridListCtrl::GridColorPresets();
    // Fatal on purpose: the loop below indexes presets 0 to 3.
    ASSERT_EQ(presets.size(), 4u) << "a second entry adds no presets";
    // Packs red into the lowest byte, as COLORREF does: rgb(241, 242, 229) gives 0xE5F2F1.
    auto rgb = [](int r, int g, int b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); };
    const COLORREF D = GridListCtrl::kThemeDefault;
    struct Row {
        const char* name;
        // A getter rather than a member pointer, so that one table can also hold nested fields,
        // angles cast to COLORREF and the "lines" row, which combines three colours with a bitwise
        // AND. The expected values stand in preset order.
        std::function<COLORREF(const GridColorTheme&)> value;
        COLORREF expected[4];
    } rows[] = {
        {"grid background",
         [](const GridColorTheme& t) { return t.gridBackground; },
         {D, D, D, rgb(241, 242, 229)}},
        {"grid text",
         [](const GridColorTheme& t) { return t.gridText; },
         {D, D, rgb(50, 50, 50), rgb(10, 72, 0)}},
        {"even rows",
         [](const GridColorTheme& t) { return t.evenRows.background; },
         {D, rgb(246, 250, 253), rgb(238, 238, 238), rgb(218, 222, 185)}},
        {"odd rows",
         [](const GridColorTheme& t) { return t.oddRows.background; },
         {D, D, D, rgb(241, 242, 229)}},
        {"group rows text",
         [](const GridColorTheme& t) { return t.groupRows.text; },
         {D, rgb(16, 37, 127), rgb(72, 105, 148), rgb(76, 80, 38)}},
        {"group rows angle",
         [](const GridColorTheme& t) { return static_cast<COLORREF>(t.groupRows.gradientAngle); },
         {0, 90, 90, 90}},
        {"selected group rows border",
         [](const GridColorTheme& t) { return t.selectedGroupRows.border; },
         {D, rgb(192, 192, 192), D, rgb(112, 163, 106)}},
        {"selected rows gradient",
         [](const GridColorTheme& t) { return t.selectedRows.gradient; },
         {D, D, rgb(222, 230, 240), D}},
        {"header items border",
         [](const GridColorTheme& t) { return t.headerItems.border; },
         {D, rgb(136, 176, 228), rgb(173, 183, 205), rgb(199, 171, 153)}},
        {"selected header items",
         [](const GridColorTheme& t) { return t.selectedHeaderItems.background; },
         {D, D, rgb(251, 157, 105), rgb(233, 207, 181)}},
        {"left offset angle",
         [](const GridColorTheme& t) { return static_cast<COLORREF>(t.leftOffset.gradientAngle); },
         {0, 90, 0, 45}},
        {"lines",
         [](const GridColorTheme& t) { return t.horizontalLines & t.verticalLines & t.headerBackground; },
         {D, D, D, D}},
        {"preview text", [](const GridColorTheme& t) { return t.previewText; }, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int preset = 0; preset < 4; ++preset)
            EXPECT_EQ(row.value(presets[preset]), row.expected[preset]) << "preset " << preset;
    }
}

// The password rows fix the order of the checks: with both fields empty the missing password is
// reported, not the missing confirmation. The comparison is case-sensitive, so "a" and "A" differ.
TEST_F(GuiModServiceTest, PasswordsAndTexts) {
    struct Case {
        const char* name;
        const wchar_t* password;
        const wchar_t* again;
        // Null means the pair is accepted, and then PAM_RESULT must be 1.
        const wchar_t* error;
    } cases[] = {
        {"both empty", L"", L"", L"请输入用户密码"},
        {"no second", L"a", L"", L"请输入确认密码"},
        {"differ", L"a", L"A", L"两次输入的密码不相符"},
        {"same", L"密码", L"密码", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString answer =
            Call(L"CallCheckPasswordIsSame", {{L"PAM_PASSWORD", c.password}, {L"PAM_VRFYPSWD", c.again}});
        COXXMLReturnError verdict(answer);
        if (c.error) {
            EXPECT_FALSE(verdict.IsSuccessed());
            EXPECT_EQ(CString(verdict.GetErrorString()), c.error);
        } else {
            EXPECT_EQ(Param(answer, L"PAM_RESULT"), L"1");
        }
    }
    // Methods 1 and 2 give digests of 32 and 40 upper-case hex digits. Their input is not ASCII,
    // so these rows also pin the byte encoding used for the text. Method 3 is Base64, and 7 is no
    // known method and leaves the text alone.
    struct Code {
        const wchar_t* method;
        const wchar_t* text;
        const wchar_t* expected;
    } codes[] = {
        {L"1", L"中文", L"BCCE109775E8E1972E9F5FCDA3E12895"},
        {L"2", L"中文", L"8F0302346E46AC79B63BCC762A6872FCD242DB4E"},
        {L"3", L"abc", L"YWJj"},
        {L"7", L"abc", L"abc"},
    };
    for (const Code& code : codes) {
        SCOPED_TRACE(Utf8(code.method));
        EXPECT_EQ(Param(Call(L"CallEncryptString",
                             {{L"PAM_ENCRYPTSTRING", code.text}, {L"PAM_ENCRYPTMETHOD", code.method}}),
                        L"PAM_RETURNVALUE"),
                  code.expected);
    }
    // The method numbers of the two directions do not match: Base64 is 3 when encrypting but 1
    // when decrypting. Decrypting with 3 returns the text unchanged, as the next check shows.
    EXPECT_EQ(
        Param(Call(L"CallDecryptString", {{L"PAM_DECRYPTSTRING", L"YWJj"}, {L"PAM_DECRYPTMETHOD", L"1"}}),
              L"PAM_RETURNVALUE"),
        L"abc");
    EXPECT_EQ(
        Param(Call(L"CallDecryptString", {{L"PAM_DECRYPTSTRING", L"YWJj"}, {L"PAM_DECRYPTMETHOD", L"3"}}),
              L"PAM_RETURNVALUE"),
        L"YWJj");
    // Empty text answers a wholly empty string, not an XML answer with an empty return value.
    EXPECT_EQ(Call(L"CallEncryptString", {{L"PAM_ENCRYPTSTRING", L""}}), L"");
    // DES with the default key round-trips; a changed key gives the known vector.
    CString cipher =
        Param(Call(L"CallEncryptString", {{L"PAM_ENCRYPTSTRING", L"abc"}, {L"PAM_ENCRYPTMETHOD", L"0"}}),
              L"PAM_RETURNVALUE");
    // This vector belongs to the key set further down. The default key must not produce it, or the
    // later check could not show that the new key took effect.
    EXPECT_NE(cipher, L"AE22ADCCD853785B");
    EXPECT_EQ(
        Param(Call(L"CallDecryptString", {{L"PAM_DECRYPTSTRING", cipher}, {L"PAM_DECRYPTMETHOD", L"0"}}),
              L"PAM_RETURNVALUE"),
        L"abc");
    // The round trip above has to come first, since its cipher was made with the default key. The
    // new key counts from the next call on, without a restart.
    app->GetAppSysParams()->SetAt(L"APPSTRINGENCRYPTKEY", L"12345678");
    EXPECT_EQ(
        Param(Call(L"CallEncryptString", {{L"PAM_ENCRYPTSTRING", L"abc"}, {L"PAM_ENCRYPTMETHOD", L"0"}}),
              L"PAM_RETURNVALUE"),
        L"AE22ADCCD853785B");
    EXPECT_EQ(LogCount(L"12345678"), 0) << "the key is never logged";
}

TEST_F(GuiModServiceTest, ShellExecuteOpensOnlyDocumentsInItsFolders) {
    // Writes a small file under the application folder, creating its parent folders, and returns
    // the full path. The stream is a temporary that closes at the end of its statement; the mode
    // is then set explicitly, so the process's umask has no say in it.
    auto write = [&](const std::string& relative, mode_t mode) {
        std::filesystem::path path = m_folder.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        ::chmod(path.string().c_str(), mode);
        return CString::FromUtf8(path.string().c_str());
    };
    CString doc = write("appdat/report.txt", 0644);
    CString tool = write("appdat/tool.sh", 0755);
    // Has no execute bit, unlike the script, so a check of the permissions alone would let it
    // through.
    CString desktop = write("appdat/run.desktop", 0644);
    // Lives until the end of the test, so outside.txt exists during the call and its refusal comes
    // from where it lies, not from a missing file.
    ScratchFolder elsewhere;
    std::ofstream(elsewhere.path() / "outside.txt") << "x";
    CString outside = CString::FromUtf8((elsewhere.path() / "outside.txt").string().c_str());
    struct Case {
        const char* name;
        CString target;
        // Relative targets are resolved against the application folder. The https and mailto rows
        // are opened although no file stands behind them, while a file address is refused.
        bool opened;
    } cases[] = {
        {"a document of appdat", doc, true},
        {"relative to the application folder", L"appdat/report.txt", true},
        {"an https address", L"https://example.org/a", true},
        {"a mail address", L"mailto:a@example.org", true},
        {"an executable", tool, false},
        {"a desktop file", desktop, false},
        {"outside the folders", outside, false},
        {"climbing out", L"appdat/../../etc/passwd", false},
        {"a file address", L"file:///etc/passwd", false},
        {"a missing file", L"appdat/none.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.opened.clear();
        CString answer =
            Call(L"CallShellExecute", {{L"PAM_EXECFILEPATH", c.target}, {L"PAM_EXECOPENMODE", L"1"}});
        // Both sides are checked: a refused target must never reach the launcher, and the answer
        // must report the failure as well.
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1u : 0u);
        EXPECT_EQ(COXXMLReturnError(answer).IsSuccessed(), c.opened ? 1 : 0);
    }
    // Six of the rows are refused and each must leave a warning; more are allowed, because other
    // code may log warnings too.
    EXPECT_GE(LogCount(L"WARN"), 6);
}

// Each key is the run's first and last position, zero-based and inclusive: in "ab12c345" the
// digits 12 lie at 2-3 and 345 at 5-7. Positions count characters, not bytes, so the 3 in "第12章3"
// is at 4-4. Full-width digits are not taken as digits.
TEST(GuiModHelpers, ExtractDigitRuns) {
    struct Case {
        const wchar_t* text;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> runs;
    } cases[] = {
        {L"ab12c345", {{L"2-3", L"12"}, {L"5-7", L"345"}}},
        {L"7", {{L"0-0", L"7"}}},
        {L"none", {}},
        {L"第12章3", {{L"1-2", L"12"}, {L"4-4", L"3"}}},
        {L"１２", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        CMapStringToString runs;
        ExtractDigitRuns(c.text, runs);
        // The lookups below only find missing runs; the count catches surplus ones.
        EXPECT_EQ(runs.GetCount(), static_cast<INT_PTR>(c.runs.size()));
        for (auto [key, digits] : c.runs) {
            CString found;
            EXPECT_TRUE(runs.Lookup(key, found)) << Utf8(key);
            EXPECT_EQ(found, digits);
        }
    }
}

// The search dialog answers "PAM_RESULT" 0 unless Find closed it, and then the filter: its literal
// form (values quoted for the SQLite application database) and its bound form with the values;
// the record edit list is made only in place.
TEST_F(GuiModServiceTest, SearchDialogAndRecordEditList) {
    EXPECT_EQ(Param(Call(L"CallAdvanceSearchRecordDlg", {}), L"PAM_RESULT"), L"0");
    factory.searchAnswer = 1;
    // The values belong to the question marks in order, so their number must match.
    factory.searchFilter.text = L"TITLE=? AND WRITERID<>?";
    factory.searchFilter.values.Add(L"O'Brien <b>");
    factory.searchFilter.values.Add(L"5");
    CString found = Call(L"CallAdvanceSearchRecordDlg", {});
    EXPECT_EQ(Param(found, L"PAM_RESULT"), L"1");
    // The literal form doubles the quote in O'Brien and quotes 5 as text too. The angle brackets
    // show that the value survives the trip through the XML answer.
    EXPECT_EQ(Param(found, L"PAM_SQLFILTER"), L"TITLE='O''Brien <b>' AND WRITERID<>'5'");
    COXObject bag;
    for (const wchar_t* key : {L"PAM_SQLFILTERBOUND", L"PAM_SQLFILTERVALUES"})
        bag.SetAt(key, Param(found, key));
    // Reads the bound form back with the model's own reader, so the test checks that the two
    // parameters can be used together without fixing how the values are packed.
    GridListCtrl::CBoundSql back = SearchRecord::CSearchConditionModel::ReadFilter(bag);
    EXPECT_EQ(back.text, L"TITLE=? AND WRITERID<>?");
    ASSERT_EQ(back.values.GetSize(), 2);
    EXPECT_EQ(back.values[0], L"O'Brien <b>");
    EXPECT_EQ(back.values[1], L"5");
    // The first run, which answered 0, counts as well.
    ASSERT_EQ(factory.searches.size(), 2u);
    // Flag 16 asks for a modal window, which the grid list would make; here nothing is created and
    // the answer is empty.
    EXPECT_EQ(Call(L"CallCreateRecordEditList", {{L"PAM_CREATEFLAG", L"16"}}), L"");
    EXPECT_TRUE(factory.made.empty());
    CString answer =
        Call(L"CallCreateRecordEditList", {{L"PAM_CREATEFLAG", L"64"}, {L"PAM_INPLACEWND", L"31"}});
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].kind, "record edit");
    EXPECT_EQ(answer, L"701");
}
