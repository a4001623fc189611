// The record edit handler over real SQLite databases: a card from an act, record loads, saves
// (insert, then update), defaults that never overwrite a loaded record, closed fields.
#include <gtest/gtest.h>

#include "GridListWorld.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/lists/OXRecordEditHandler.h"
#include "OvComClient/metadata/ISysCard.h"

using RecordEditList::COXRecordEditHandler;

namespace {

class RecordingEditView : public RecordEditList::IRecordEditView {
public:
    void LoadCardFieldRows(ISysCard* card) override {
        rows = card ? static_cast<int>(card->GetFields().GetSize()) : 0;
    }
    void ShowRecordValues(COXObject& record) override {
        shown = record;
        ++shows;
    }
    void SetFieldEditClosed(const CString& name, bool closed) override {
        closedFields.SetAt(name, closed ? L"1" : L"0");
    }
    void CommitEditor() override { ++commits; }
    int rows = -1;
    int shows = 0;
    int commits = 0;
    COXObject shown;
    COXObject closedFields;
};

}  // namespace

class RecordEditHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(3);
        Sql(appDb,
            "CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(8,'card',0,'','GUID_TESTACTS','Card')");
        AddActInst(
            501, 1,
            "<PAM_LOADCARDMETHOD>1</PAM_LOADCARDMETHOD><PAM_LOADCARDACTINSID>502</PAM_LOADCARDACTINSID>"
            "<PAM_RECORD_RESID>12</PAM_RECORD_RESID><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS>");
        AddActInst(502, 8);
        AddActInst(503, 1, "<PAM_LOADCARDMETHOD>2</PAM_LOADCARDMETHOD><PAM_SQLEXEPOS>1</PAM_SQLEXEPOS>");
        ASSERT_EQ(Start(), 1);
        Acts().answers[L"Card"] =
            L"<ROOT><CARDPROP><SysCardID>9</SysCardID></CARDPROP><CARDFIELDCOL>"
            L"<CARDFIELDCOL_ITEM><FieldName>TITLE</FieldName><InputType>112</InputType>"
            L"<DefaultValue>untitled</DefaultValue></CARDFIELDCOL_ITEM>"
            L"<CARDFIELDCOL_ITEM><FieldName>STATE</FieldName><InputType>111</InputType>"
            L"<DefaultValue>1</DefaultValue></CARDFIELDCOL_ITEM>"
            L"<CARDFIELDCOL_ITEM><FieldName>NOTE</FieldName><InputType>117</InputType></CARDFIELDCOL_ITEM>"
            L"</CARDFIELDCOL></ROOT>";
    }
    std::unique_ptr<COXRecordEditHandler> Make(int actInst) {
        auto handler = std::make_unique<COXRecordEditHandler>();
        EXPECT_EQ(handler->CreateRecordEditHandler(&view, ContextOf(actInst)), 1);
        return handler;
    }
    CString Act(COXRecordEditHandler& handler, const wchar_t* name,
                std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args = {}) {
        return handler.ActInvoke(name, ContextOf(501, args));
    }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    RecordingEditView view;
};

TEST_F(RecordEditHandlerTest, NewRecordInsertsThenUpdates) {
    auto handler = Make(501);
    ASSERT_NE(handler->GetCard(), nullptr);
    EXPECT_EQ(view.rows, 3);
    // A new record takes the card's defaults.
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"untitled");
    handler->SetRecordFieldValue(L"TITLE", L"first");
    handler->SetRecordFieldValue(L"ID", L"");
    EXPECT_EQ(Act(*handler, L"CallSaveEditListRecord"), L"");
    EXPECT_EQ(view.commits, 1);
    int id = handler->GetInstID();
    ASSERT_GT(id, 3);
    EXPECT_EQ(handler->GetRecord().GetValue(L"PAM_RESINSTID"), CString(std::to_wstring(id).c_str()));
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=" + std::to_string(id)), "first");
    handler->SetRecordFieldValue(L"TITLE", L"second");
    EXPECT_EQ(Act(*handler, L"CallSaveEditListRecord"), L"");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM ARTICLE"), "4");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=" + std::to_string(id)), "second");

    // An empty "PAM_RESINSTID" with a key value: an update of that record.
    auto keyed = Make(501);
    COXObject record;
    record.SetAt(L"ID", L"2");
    record.SetAt(L"TITLE", L"by key");
    record.SetAt(L"PAM_RESINSTID", L"");
    keyed->SetEditListValue(&record);
    EXPECT_EQ(Act(*keyed, L"CallSaveEditListRecord"), L"");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "by key");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM ARTICLE"), "4");

    // No resource id: the error document names it.
    auto loose = Make(503);
    COXXMLReturnError error(Act(*loose, L"CallSaveEditListRecord"));
    EXPECT_FALSE(error.IsSuccessed());
    EXPECT_EQ(CString(error.GetErrorString()), L"未指定记录所属资源编号");
}

// A saved record shows what was stored, not the text typed: a number typed "07" shows 7.
TEST_F(RecordEditHandlerTest, ASavedRecordShowsItsStoredValues) {
    auto handler = Make(501);
    handler->SetRecordFieldValue(L"ID", L"");
    handler->SetRecordFieldValue(L"TITLE", L"typed");
    handler->SetRecordFieldValue(L"STATE", L"07");
    EXPECT_EQ(Act(*handler, L"CallSaveEditListRecord"), L"");
    const int id = handler->GetInstID();
    EXPECT_EQ(Text("SELECT STATE FROM ARTICLE WHERE ID=" + std::to_string(id)), "7");
    EXPECT_EQ(view.shown.GetValue(L"STATE"), L"7");
    EXPECT_EQ(view.shown.GetValue(L"TITLE"), L"typed");
    handler->SetRecordFieldValue(L"STATE", L"0012");
    EXPECT_EQ(Act(*handler, L"CallSaveEditListRecord"), L"");
    EXPECT_EQ(view.shown.GetValue(L"STATE"), L"12");
    EXPECT_EQ(handler->GetRecord().GetValue(L"STATE"), L"12");
}

TEST_F(RecordEditHandlerTest, LoadsKeepValuesAndCloseFields) {
    auto handler = Make(501);
    Act(*handler, L"CallLoadEditListRecord",
        {{L"PAM_LOADRECORDMETHOD", L"0"},
         {L"PAM_RECORD_RESID", L"12"},
         {L"PAM_RECORD_INSID", L"3"},
         {L"PAM_SQLEXEPOS", L"1"}});
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"t3");
    EXPECT_EQ(view.shown.GetValue(L"TITLE"), L"t3");
    // Loading the card again over the loaded record keeps its values.
    Act(*handler, L"CallLoadEditListFields",
        {{L"PAM_LOADCARDMETHOD", L"1"},
         {L"PAM_LOADCARDACTINSID", L"502"},
         {L"PAM_RECORD_RESID", L"12"},
         {L"PAM_SQLEXEPOS", L"1"}});
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"t3");
    // A load by SQL, then method 3 empties the record.
    Act(*handler, L"CallLoadEditListRecord",
        {{L"PAM_LOADRECORDMETHOD", L"2"},
         {L"PAM_LOADSQLQUERY", L"SELECT TITLE FROM ARTICLE WHERE ID=1"},
         {L"PAM_LOADSQLEXEPOS", L"1"}});
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"t1");
    Act(*handler, L"CallLoadEditListRecord", {{L"PAM_LOADRECORDMETHOD", L"3"}});
    EXPECT_EQ(handler->GetRecord().GetCount(), 0);
    EXPECT_EQ(view.shown.GetCount(), 0);

    Act(*handler, L"CallEnableListFieldEdit",
        {{L"PAM_FIELDNAMES", L"TITLE, STATE,"}, {L"PAM_ENABLEFLAG", L"1"}});
    EXPECT_EQ(view.closedFields.GetValue(L"TITLE"), L"1");
    EXPECT_EQ(view.closedFields.GetValue(L"STATE"), L"1");
    EXPECT_EQ(view.closedFields.GetCount(), 2);

    // The record bag is reachable by its registry id while the handler lives.
    int id = handler->GetRecordRegistryId();
    EXPECT_EQ(COXObjectRegistry::Find(id), &handler->GetRecord());
    handler.reset();
    EXPECT_EQ(COXObjectRegistry::Find(id), nullptr);
}

// The record edit list saved its fields over another user's change of the same record, so that
// change was lost without a word. The save now sends the record as read: a record changed since is
// refused and writes nothing, and the user is asked whether to read it again (no keeps what was
// typed, yes shows the stored record); each save is then compared with what it stored.
TEST_F(RecordEditHandlerTest, ASaveOverAnotherUsersChangeOffersTheStoredRecord) {
    auto handler = Make(501);
    Act(*handler, L"CallLoadEditListRecord",
        {{L"PAM_LOADRECORDMETHOD", L"0"},
         {L"PAM_RECORD_RESID", L"12"},
         {L"PAM_RECORD_INSID", L"3"},
         {L"PAM_SQLEXEPOS", L"1"}});
    ASSERT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"t3");
    handler->SetRecordFieldValue(L"TITLE", L"mine");
    Sql(appDb, "UPDATE ARTICLE SET STATE=7 WHERE ID=3");  // another user's save

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        host.questionAnswer = answer;
        const size_t asked = host.Boxes().size();
        const CString verdict = Act(*handler, L"CallSaveEditListRecord");
        ASSERT_EQ(host.Boxes().size(), asked + 1) << "one question, no second error box";
        const CString question = host.Boxes().back().text;
        EXPECT_EQ(question.Find(L"记录在读取后已被其他用户修改，本次修改未保存"), 0) << Utf8(question);
        EXPECT_NE(question.Find(L"是否重新读取该记录"), -1);
        EXPECT_NE(verdict.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1) << "the acts after the save stop";
        EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=3"), "t3") << "nothing written";
        EXPECT_EQ(Text("SELECT STATE FROM ARTICLE WHERE ID=3"), "7");
        EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), answer == IDNO ? L"mine" : L"t3");
        EXPECT_EQ(handler->GetRecord().GetValue(L"STATE"), answer == IDNO ? L"1" : L"7");
        if (answer == IDYES) {
            EXPECT_EQ(view.shown.GetValue(L"STATE"), L"7");
        }
    }
    for (const wchar_t* typed : {L"mine again", L"mine once more"}) {
        handler->SetRecordFieldValue(L"TITLE", typed);
        EXPECT_EQ(Act(*handler, L"CallSaveEditListRecord"), L"");
        EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=3"), Utf8(typed));
        EXPECT_EQ(Text("SELECT STATE FROM ARTICLE WHERE ID=3"), "7");
    }

    // Deleted by another user: said alone (reading it again would only empty the fields, and the
    // next save wrote nothing without a word), what was typed kept, nothing written.
    Sql(appDb, "DELETE FROM ARTICLE WHERE ID=3");
    handler->SetRecordFieldValue(L"TITLE", L"typed over a deleted record");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const size_t shown = host.Boxes().size();
        Act(*handler, L"CallSaveEditListRecord");
        ASSERT_EQ(host.Boxes().size(), shown + 1);
        EXPECT_NE(host.Boxes().back().style & MB_TYPEMASK, static_cast<unsigned int>(MB_YESNO));
        EXPECT_NE(host.Boxes().back().text.Find(L"记录已不存在"), -1) << Utf8(host.Boxes().back().text);
        EXPECT_EQ(host.Boxes().back().text.Find(L"是否重新读取"), -1);
        EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"typed over a deleted record");
        EXPECT_EQ(Text("SELECT COUNT(*) FROM ARTICLE"), "2");
    }
    // Chosen in a list after another user deleted it: the fields show empty, and what is typed
    // there is refused as gone, not taken as saved.
    Act(*handler, L"CallLoadEditListRecord",
        {{L"PAM_LOADRECORDMETHOD", L"0"},
         {L"PAM_RECORD_RESID", L"12"},
         {L"PAM_RECORD_INSID", L"3"},
         {L"PAM_SQLEXEPOS", L"1"}});
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"");
    handler->SetRecordFieldValue(L"TITLE", L"typed into a gone record");
    const size_t shown = host.Boxes().size();
    EXPECT_NE(Act(*handler, L"CallSaveEditListRecord"), L"");
    ASSERT_EQ(host.Boxes().size(), shown + 1) << "the save said nothing and wrote nothing";
    EXPECT_NE(host.Boxes().back().text.Find(L"记录已不存在"), -1) << Utf8(host.Boxes().back().text);
    EXPECT_EQ(handler->GetRecord().GetValue(L"TITLE"), L"typed into a gone record");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM ARTICLE"), "2");
}
