// A field added to a sheet while the communication server runs, as a client's 表单管理 adds it (the
// column made through the server, the field registered in SYSFIELDINFO): the server's next save of
// a record of the sheet stores the new field's value, by a client's record save and by a gathered
// record alike (before, the server kept the sheet's template as it first read it, and the value
// was dropped without a word until the server was started again).
#include <gtest/gtest.h>

#include <string>

#include "OvSpiderSvr/ISpiderServer.h"
#include "SharedServerWorld.h"

namespace {

constexpr int kNews = 3001;       // the shipped news sheet, table NEWS
constexpr int kFieldInfo = 3005;  // the sheet-field register, table SYSFIELDINFO

class SharedSheetTest : public SharedServerWorld {
protected:
    std::string Stored(const std::string& column, int recordId) {
        return db.Scalar("SELECT " + column + " FROM NEWS WHERE RECID=" + std::to_string(recordId));
    }
    // The field NEWSPAGES, added as 表单管理 adds it: the column, then the register's row.
    void AddPagesField(int& fieldId) {
        CString error;
        ASSERT_EQ(sql.CreateTableField(L"NEWS", L"NEWSPAGES", 0, 50, 1, &error), 1)
            << error.ToUtf8().GetString();
        COXObject field;
        for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"SHEETID", L"3001"},
                                          {L"FIELDNAME", L"NEWSPAGES"},
                                          {L"FIELDTITLE", L"Pages"},
                                          {L"FIELDTYPE", L"0"},
                                          {L"FIELDLENGTH", L"50"},
                                          {L"TABLEORDER", L"40"}})
            field.SetAt(name, value);
        ASSERT_EQ(sql.AddNewResTableRecord(kFieldInfo, &fieldId, &field, 1, 0, &error, nullptr), 1)
            << error.ToUtf8().GetString();
    }
};

TEST_F(SharedSheetTest, AFieldAddedWhileTheServerRunsIsStoredByItsNextSaves) {
    SetRemoteSessionToken(first);
    CString error;
    // The server reads the sheet's template with the save of a record.
    ASSERT_TRUE(db.Run("INSERT INTO NEWS(RECID, NEWSTITLE) VALUES(41, 'Before the field')"));
    COXObject before;
    before.SetAt(L"NEWSTITLE", L"Saved before the field");
    ASSERT_EQ(sql.UpdateResTableRecord(kNews, 41, &before, 1, 1, &error, nullptr), 1)
        << error.ToUtf8().GetString();

    // The field, added as 表单管理 adds it.
    int fieldId = 0;
    AddPagesField(fieldId);
    ASSERT_FALSE(HasFatalFailure());

    // A client's save of the record.
    COXObject edited;
    edited.SetAt(L"NEWSPAGES", L"7 pages");
    ASSERT_EQ(sql.UpdateResTableRecord(kNews, 41, &edited, 1, 1, &error, nullptr), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(Stored("NEWSPAGES", 41), "7 pages");
    EXPECT_EQ(Stored("NEWSTITLE", 41), "Saved before the field");

    // A gathered record.
    COXObject gathered;
    gathered.SetAt(L"NEWSTITLE", L"Gathered after the field");
    gathered.SetAt(L"NEWSPAGES", L"3 pages");
    gathered.SetAt(L"URLADDR", L"http://127.0.0.1:18302/a.html");
    COXXMLParam document;
    document.SetStringParam(L"PAM_SESSIONTOKEN", first);
    document.SetIntParam(L"PAM_RESID", kNews);
    document.SetIntParam(L"PAM_RESPOSITION", 1);
    document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&gathered));
    const CString answer = Call(L"GUID_SPIDERICESERVER", L"AddNewSpiderRecord", document);
    ASSERT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed()) << answer.ToUtf8().GetString();
    EXPECT_EQ(db.Scalar("SELECT NEWSPAGES FROM NEWS WHERE NEWSTITLE='Gathered after the field'"), "3 pages");
}

// A field deleted while the server runs, as 表单管理 deletes it (the register's row, then the
// column), while another client's site still fills it: the server's next saves store the records
// without it (before, the server kept the deleted field in the sheet's template, and every gathered
// record carrying its value was refused by the database and lost until the server was started
// again).
TEST_F(SharedSheetTest, AFieldDeletedWhileTheServerRunsLeavesItsNextSavesWhole) {
    SetRemoteSessionToken(first);
    CString error;
    int fieldId = 0;
    AddPagesField(fieldId);
    ASSERT_FALSE(HasFatalFailure());
    // A record gathered by the other user's site, which fills the field.
    auto gather = [&](const wchar_t* title, const wchar_t* address) {
        COXObject gathered;
        gathered.SetAt(L"NEWSTITLE", title);
        gathered.SetAt(L"NEWSPAGES", L"3 pages");
        gathered.SetAt(L"URLADDR", address);
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", second);
        document.SetIntParam(L"PAM_RESID", kNews);
        document.SetIntParam(L"PAM_RESPOSITION", 1);
        document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&gathered));
        return Call(L"GUID_SPIDERICESERVER", L"AddNewSpiderRecord", document);
    };
    CString answer = gather(L"Gathered with the field", L"http://127.0.0.1:18302/a.html");
    ASSERT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed()) << answer.ToUtf8().GetString();
    ASSERT_EQ(db.Scalar("SELECT NEWSPAGES FROM NEWS WHERE NEWSTITLE='Gathered with the field'"), "3 pages");

    // The first user deletes the field.
    ASSERT_EQ(sql.DeleteResTableRecord(kFieldInfo, fieldId, 1, 0, &error), 1) << error.ToUtf8().GetString();
    ASSERT_EQ(sql.DropTableField(L"NEWS", L"NEWSPAGES", 1, &error), 1) << error.ToUtf8().GetString();

    answer = gather(L"Gathered after the delete", L"http://127.0.0.1:18302/b.html");
    EXPECT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed()) << answer.ToUtf8().GetString();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE NEWSTITLE='Gathered after the delete'"), "1");
    // A user's save of a record.
    const std::string id = db.Scalar("SELECT RECID FROM NEWS WHERE NEWSTITLE='Gathered with the field'");
    ASSERT_FALSE(id.empty());
    COXObject edited;
    edited.SetAt(L"NEWSTITLE", L"Edited after the delete");
    EXPECT_EQ(sql.UpdateResTableRecord(kNews, std::stoi(id), &edited, 1, 1, &error, nullptr), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(Stored("NEWSTITLE", std::stoi(id)), "Edited after the delete");
}

// A sheet deleted while another user's site gathers into it (表单管理 drops its table): the server
// refuses the next gathered record of it with a text that names the sheet and the code that stops
// the site, and makes no table (before, the record was refused with the database's own text only,
// and the run went on page after page).
TEST_F(SharedSheetTest, ARecordOfASheetDeletedMeanwhileIsRefusedInWords) {
    SetRemoteSessionToken(first);
    CString error;
    ASSERT_EQ(sql.DropDBTable(L"NEWS", 1, &error), 1) << error.ToUtf8().GetString();

    COXObject gathered;
    gathered.SetAt(L"NEWSTITLE", L"Gathered into a deleted sheet");
    gathered.SetAt(L"URLADDR", L"http://127.0.0.1:18302/gone.html");
    COXXMLParam document;
    document.SetStringParam(L"PAM_SESSIONTOKEN", second);
    document.SetIntParam(L"PAM_RESID", kNews);
    document.SetIntParam(L"PAM_RESPOSITION", 1);
    document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&gathered));
    const CString answer = Call(L"GUID_SPIDERICESERVER", L"AddNewSpiderRecord", document);
    const COXXMLReturnError refused(answer.GetString());
    ASSERT_FALSE(refused.IsSuccessed()) << answer.ToUtf8().GetString();
    EXPECT_EQ(refused.GetErrorCode(), kRecordSheetGone) << answer.ToUtf8().GetString();
    const std::string text = CString(refused.GetErrorString()).ToUtf8().GetString();
    EXPECT_NE(text.find("NEWS 已不存在"), std::string::npos) << text;
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                        "TABLE_NAME='NEWS'"),
              "0");
}

}  // namespace
