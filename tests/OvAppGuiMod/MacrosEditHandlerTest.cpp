// The script editor's handler over a recording surface: stored scripts read and written with the
// stored-script cipher, reloads, sources that are never saved, cancelled file loads.
#include <gtest/gtest.h>

#include <functional>

#include "GridListWorld.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppGuiMod/pages/OXMacrosEditHandler.h"
#include "OvAppGuiMod/pages/ScriptSyntaxSettings.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/ISQLClient.h"

using MacroEditCtrl::COXMacrosEditHandler;

namespace {

// Stands for the editor control. Tests assign text directly to play the user's typing, and read it
// to see what the handler put on the surface.
class TextSurface : public MacroEditCtrl::IScriptEditSurface {
public:
    CString GetText() override { return text; }
    void SetText(const CString& value) override { text = value; }
    CString text;
};

// Must be the key the handler itself uses for stored scripts, because the tests encrypt script 1
// with it and expect the handler to show the clear text.
const wchar_t kKey[] = L"plorvensahtuwib";

// Fixture with two stored scripts: 1 is encrypted and has ENCRYPTFLAG 1, 2 is plain and has 0.
// Each test starts from these rows and a fresh handler bound to the recording surface.
class MacrosEditHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        std::string cipher = Utf8(DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"print('secret')", kKey));
        // SYSAPPSCRIPT is a table of the configuration database (the world's has fewer columns).
        Sql(config,
            "DROP TABLE SYSAPPSCRIPT;"
            "CREATE TABLE SYSAPPSCRIPT(SCRIPTID INT PRIMARY KEY, SCRIPT TEXT, SCRIPTNAME VARCHAR(50), "
            "SCRIPTTYPE "
            "INT, ENCRYPTFLAG INT);"
            "INSERT INTO SYSAPPSCRIPT VALUES(1,'" +
                cipher + "','hidden',1,1),(2,'print(2)','plain',1,0);");
        // Describes the new table to the metadata: template 30 names it, and the dictionary rows
        // give its key, name field and columns. Saving depends on the template, as the test that
        // deletes it shows.
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(30,'RES_SYSAPPSCRIPT','scripts','SYSAPPSCRIPT','','');"
            "INSERT INTO SYSTABLEDICT VALUES('SYSAPPSCRIPT','scripts','SCRIPTID','SCRIPTNAME');"
            "INSERT INTO SYSFIELDDICT VALUES(30,'SYSAPPSCRIPT','SCRIPTID',2,1,0,0,0,0,''),"
            "(31,'SYSAPPSCRIPT','SCRIPT',4,2,0,0,0,0,''),(32,'SYSAPPSCRIPT','SCRIPTNAME',0,3,0,0,0,0,''),"
            "(33,'SYSAPPSCRIPT','SCRIPTTYPE',2,4,0,0,0,0,''),(34,'SYSAPPSCRIPT','ENCRYPTFLAG',2,5,0,0,0,0,'')"
            ";");
        // Started only after the table and its descriptions are in place, and the handler is
        // created on the running world.
        ASSERT_EQ(Start(), 1);
        ASSERT_EQ(handler.CreateMacrosEditHandler(&surface, nullptr, ContextOf(0)), 1);
    }
    // Reads the column straight from the table, past the handler, so an encrypted script comes
    // back as cipher text. A missing row gives an empty string.
    CString Stored(int id) {
        COXRecordSet rows;
        CString sql;
        sql.Format(L"SELECT SCRIPT FROM SYSAPPSCRIPT WHERE SCRIPTID=%d", id);
        GetSQLClient()->ReadQueryRecords(sql, &rows, 0, nullptr);
        return rows.GetCount() ? rows.GetAt(0)->GetValue(L"SCRIPT") : CString();
    }
    // Runs the load action with the given arguments. PAM_SCRIPTSOURCE picks the source: 0 is the
    // stored script PAM_SCRIPTID, 1 the text in PAM_SCRIPTTEXT, 2 a file chosen through the first
    // dialog.
    void Load(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        handler.ActInvoke(L"CallLoadScript", ContextOf(0, args));
    }
    TextSurface surface;
    COXMacrosEditHandler handler;
};

TEST_F(MacrosEditHandlerTest, StoredScriptsKeepTheirCipher) {
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"1"}});
    EXPECT_EQ(surface.text, CString(L"print('secret')"));
    // An edit that is not saved yet. Loading id 1 again must leave it alone, or the user would
    // lose it by choosing the script already shown.
    surface.text = L"print('changed')";
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"1"}});
    EXPECT_EQ(surface.text, CString(L"print('changed')")) << "the same id is not read again";
    handler.ActInvoke(L"CallSaveScript", ContextOf(0));
    // Encrypting the same text with the same key gives the same string, so the stored cipher can
    // be compared directly instead of being decrypted.
    EXPECT_EQ(Stored(1), DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"print('changed')", kKey));

    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
    surface.text = L"print(3)";
    handler.SaveScript();
    // Script 2 has ENCRYPTFLAG 0, so its text is stored as typed. The flag of the loaded row
    // decides this, not the script that was saved before it.
    EXPECT_EQ(Stored(2), CString(L"print(3)"));
}

// The stored script a run reads (through the metadata object's cache) is the one just saved, not
// the text read before the edit.
TEST_F(MacrosEditHandlerTest, ARunAfterASaveReadsTheSavedScript) {
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    struct Case {
        const wchar_t* id;
        int scriptId;
        const wchar_t* before;
        const wchar_t* after;
    } cases[] = {{L"1", 1, L"print('secret')", L"print('新的 😀')"}, {L"2", 2, L"print(2)", L"print('二')"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scriptId);
        // This read puts the old script into the metadata cache. Without it the last check could
        // pass even if saving left a stale entry behind.
        EXPECT_EQ(metadata->GetAppScript(c.scriptId), CString(c.before));
        Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", c.id}});
        surface.text = c.after;
        handler.SaveScript();
        // Both rows hold text beyond ASCII, so the encrypted and the plain path must each bring
        // Chinese characters back whole, and the first an emoji as well.
        EXPECT_EQ(metadata->GetAppScript(c.scriptId), CString(c.after));
    }
}

// Another script chosen while a stored script or a file holds edits: the save question first, Yes
// saves them, No drops them; an unedited or unsaveable script asks nothing.
TEST_F(MacrosEditHandlerTest, EditsAreOfferedForSavingBeforeAnotherScriptReplacesThem) {
    struct Case {
        const char* what;
        const wchar_t* edit;  // null: left as loaded
        bool yes;
        int asked;
        const wchar_t* stored;
    } cases[] = {
        {"edited, yes", L"print('保存 😀')", true, 1, L"print('保存 😀')"},
        {"edited, no", L"print('丢弃')", false, 1, L"print(2)"},
        {"not edited", nullptr, true, 0, L"print(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first round overwrites script 2, so its text is put back before each round. Each
        // round also ends on script 1, so loading 2 here is a change of script and reads the
        // table.
        Sql(config, "UPDATE SYSAPPSCRIPT SET SCRIPT = 'print(2)' WHERE SCRIPTID = 2;");
        int asked = 0;
        // The third entry is the save question. The handler keeps these callbacks, and they refer
        // to locals of this round, so new ones have to be set before the first load of the next
        // round.
        handler.SetDialogs({nullptr, nullptr,
                            [&](const CString&) {
                                ++asked;
                                return c.yes;
                            },
                            nullptr});
        Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
        ASSERT_EQ(surface.text, CString(L"print(2)"));
        if (c.edit)
            surface.text = c.edit;
        Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"1"}});
        // An edited script asks once whatever the answer is. Yes stores the edit and No leaves
        // print(2), but script 1 is shown in both cases, so the answer does not stop the change.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(surface.text, CString(L"print('secret')")) << "the chosen script is shown";
        EXPECT_EQ(Stored(2), CString(c.stored));
    }
    // Edits saved already are not asked about again; a text of the act never is.
    int asked = 0;
    // Counts the question and answers yes in one expression, since the count is above 0 after the
    // first call.
    handler.SetDialogs({nullptr, nullptr, [&](const CString&) { return ++asked > 0; }, nullptr});
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
    surface.text = L"print(8)";
    handler.SaveScript();
    Load({{L"PAM_SCRIPTSOURCE", L"1"}, {L"PAM_SCRIPTTEXT", L"print(9)"}});
    // An edit over a text of the act. It has no stored place to go to, so replacing it with script
    // 1 must not raise the question.
    surface.text = L"print(10)";
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"1"}});
    EXPECT_EQ(asked, 0);
}

TEST_F(MacrosEditHandlerTest, SourcesThatAreNotSaved) {
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
    // A cancelled file load keeps the database source: saving writes the database script.
    Load({{L"PAM_SCRIPTSOURCE", L"2"}, {L"PAM_SCRIPTFILTER", L"*.lua"}});
    // This test has set no dialogs so far, so the file load gets no file and ends like a cancelled
    // one. The source is still 0, and the save below goes to script 2.
    EXPECT_EQ(handler.GetScriptSource(), 0);
    surface.text = L"print(4)";
    handler.SaveScript();
    EXPECT_EQ(Stored(2), CString(L"print(4)"));
    // A text of the act is never saved.
    Load({{L"PAM_SCRIPTSOURCE", L"1"}, {L"PAM_SCRIPTTEXT", L"print(5)"}});
    EXPECT_EQ(surface.text, CString(L"print(5)"));
    handler.SaveScript();
    // Still the text of the earlier save: print(5) came from the act and did not reach the table.
    EXPECT_EQ(Stored(2), CString(L"print(4)"));
    // Clearing an empty editor asks nothing.
    int asked = 0;
    // Any question would be counted here, so a count of 0 shows that clearing an empty editor went
    // through without asking.
    handler.SetDialogs({nullptr, nullptr, [&](const CString&) { return ++asked > 0; }, nullptr});
    surface.text.Empty();
    handler.ActInvoke(L"CallClearScript", ContextOf(0));
    EXPECT_EQ(asked, 0);
}

// Loading stored script 2 after a text (or a file) loaded over it matched the loaded id, so
// nothing was read again while the source went back to the database: a save stored the other
// text as script 2. Loading a stored script shows its stored text; a failed read keeps the source.
TEST_F(MacrosEditHandlerTest, LoadingAStoredScriptAlwaysShowsItsStoredText) {
    CString path = CString::FromUtf8((m_folder.path() / "b.lua").string());
    ASSERT_TRUE(COXAppUtility::WriteToFile(path, L"print('file')"));
    // The first entry is the file choice. It fills in the path and returns true, as if the user
    // had picked b.lua.
    handler.SetDialogs({[&](const CString&, CString& chosen) {
                            chosen = path;
                            return true;
                        },
                        nullptr, nullptr, nullptr});
    auto act = [this] { Load({{L"PAM_SCRIPTSOURCE", L"1"}, {L"PAM_SCRIPTTEXT", L"print('act')"}}); };
    // Each row loads something over script 2 and names the text and source expected afterwards. In
    // the last row id 99 does not exist, so the failed read leaves the act's text and source 1 as
    // they were.
    const struct {
        const char* name;
        std::function<void()> loads;  // after stored script 2
        const wchar_t* shown;
        int source;
    } cases[] = {
        {"a text of the act", act, L"print('act')", 1},
        {"a file",
         [this] {
             Load({{L"PAM_SCRIPTSOURCE", L"2"}});
         },
         L"print('file')", 2},
        {"a text, then a stored script that cannot be read",
         [&] {
             act();
             Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"99"}});
         },
         L"print('act')", 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
        ASSERT_EQ(surface.text, CString(L"print(2)"));
        row.loads();
        EXPECT_EQ(surface.text, CString(row.shown));
        EXPECT_EQ(handler.GetScriptSource(), row.source);
        // Saves to wherever the current source points: nothing for a text of the act, b.lua for
        // the file. Script 2 must keep print(2) in each case.
        handler.SaveScript();
        EXPECT_EQ(Stored(2), CString(L"print(2)"));
        // The id equals the one loaded at the start of the round, but another text has been shown
        // since, so it has to be read again rather than skipped.
        Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
        EXPECT_EQ(surface.text, CString(L"print(2)"));
        EXPECT_EQ(handler.GetScriptSource(), 0);
    }
}

TEST_F(MacrosEditHandlerTest, WithoutTheScriptTemplateNothingIsSaved) {
    Sql(config, "DELETE FROM SYSRESTEMPL WHERE SYSRESID=30;");
    // The template may already be cached from an earlier read. Clearing the cache makes the
    // handler meet the deleted row.
    GetClientObject()->ClearCache();
    Load({{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"2"}});
    surface.text = L"print(6)";
    handler.SaveScript();
    EXPECT_EQ(Stored(2), CString(L"print(2)"));
    // The save is dropped quietly: no message box tells the user that nothing was written.
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(MacrosEditHandlerTest, FileScriptsSavedToTheirFile) {
    CString path = CString::FromUtf8((m_folder.path() / "a.lua").string());
    ASSERT_TRUE(COXAppUtility::WriteToFile(path, L"-- 中文\nprint(1)"));
    // Always picks a.lua, the file written above, so the load reads known content.
    handler.SetDialogs({[&](const CString&, CString& chosen) {
                            chosen = path;
                            return true;
                        },
                        nullptr, nullptr, nullptr});
    Load({{L"PAM_SCRIPTSOURCE", L"2"}});
    EXPECT_EQ(surface.text, CString(L"-- 中文\nprint(1)"));
    surface.text = L"-- 中文\nprint(2)";
    handler.SaveScript();
    CString back;
    // Reads the file itself and not the surface, which proves that the save reached the disk with
    // the Chinese text and the line break intact.
    ASSERT_TRUE(COXAppUtility::ReadFromFile(path, back));
    EXPECT_EQ(back, CString(L"-- 中文\nprint(2)"));
}

}  // namespace

namespace {

TEST(ScriptSyntaxSettingsTest, RecognisedPartsLoadAndTheRestKeepsTheDefaults) {
    MacroEditCtrl::CScriptSyntaxSettings settings;
    // Before anything is loaded, keyword set 0 already holds the built-in list.
    EXPECT_NE(settings.GetKeywords(0).Find(L"function"), -1);
    EXPECT_EQ(settings.Load(L"<SyntaxSettings><Keywords>alpha,beta\n gamma</Keywords>"
                            L"<Color name=\"Keyword\">#FF0000</Color></SyntaxSettings>"),
              1);
    // The loaded words replace the built-in list. Commas, line breaks and runs of blanks all end
    // up as one blank, so "alpha,beta\n gamma" becomes "alpha beta gamma".
    EXPECT_EQ(settings.GetKeywords(0), CString(L"alpha beta gamma"));
    // The name is matched without regard to case, "Keyword" against "keyword". The value keeps the
    // order of the text, red in the high byte: #FF0000 is 0xFF0000, whereas a Win32 COLORREF would
    // hold red as 0x0000FF.
    EXPECT_EQ(settings.GetColour(L"keyword"), 0xFF0000u);
    struct Case {
        const char* what;
        const wchar_t* text;
    };
    const Case unreadable[] = {
        {"not a document", L"<<not xml"},
        {"another format", L"<ArrayOfSettings><Lexer/></ArrayOfSettings>"},
        {"a bad colour", L"<SyntaxSettings><Color name=\"comment\">green</Color></SyntaxSettings>"},
    };
    for (const Case& c : unreadable) {
        // A new object for each text, so the defaults checked below cannot come from or be changed
        // by an earlier row.
        MacroEditCtrl::CScriptSyntaxSettings fresh;
        // A text that cannot be used gives 0 and leaves the defaults in force. The colour "green"
        // counts as such a text: only its entry is bad, yet the whole load reports failure.
        EXPECT_EQ(fresh.Load(c.text), 0) << c.what;
        EXPECT_NE(fresh.GetKeywords(0).Find(L"while"), -1) << c.what;
        EXPECT_EQ(fresh.GetColour(L"comment"), 0x008000u) << c.what;
    }
}

}  // namespace
