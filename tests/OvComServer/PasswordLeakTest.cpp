// A password or its MD5 text must not leave the permission service: after registration, logon,
// password change and a permission copy, no application-log line, SQL-log line, answer or data-log
// row carries either.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "common/AppLogCapture.h"

namespace {

// Takes a few users through the steps of the permission service that handle passwords while the
// application log, the SQL log and the data log are recording, then searches all that came out for
// each secret. Answers are collected as the steps run, and log lines and data-log rows join them
// in one list at the end. A run that did or logged nothing would pass such a search too, so the
// test first makes sure that the password was changed, that a masked statement was logged and that
// data-log rows exist.
class PasswordLeakTest : public RecordWorld {};

TEST_P(PasswordLeakTest, NoLogNorAnswerCarriesThePasswordOrItsDigest) {
    AddUserTables();
    // Every change of a user row goes to the data log.
    metadata.AddTemplate(
        TemplateRow(1, L"RES_SYSUSER", L"用户", L"SYSUSER"),
        DictRow(L"SYSUSER", L"USERID", L"USERNAME", {{L"LOGINSERTFLAG", L"1"}, {L"LOGUPDATEFLAG", L"1"}}),
        {Field(1, L"USERID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"LOGONNAME", 0, 50),
         Field(3, L"LOGONPSWD", 0, 50), Field(4, L"USERNAME", 0, 50), Field(5, L"ENABLEFLAG", 2, 0),
         Field(6, L"ONLINEFLAG", 2, 0), Field(7, L"ACTIVETIME", 0, 30), Field(8, L"PEERID", 2, 0),
         Field(9, L"APPID", 2, 0)});
    // The switch has to be on before the first step, or the registration would leave no row in the
    // data log to search.
    power.EnableDataLog(1);
    // The two captures listen to different loggers, and both have to exist before the first step
    // so that its lines are caught.
    AppLogCapture appLog(3);
    AppLogCapture sqlLog(3, g_SQLLogger);

    const wchar_t* first = L"Tr0ub4dor&3";
    const wchar_t* second = L"correct horse";
    const wchar_t* copied = L"copied pw";
    std::vector<CString> answers;
    COXObject user =
        Row({{L"LOGONNAME", L"zed"}, {L"LOGONPSWD", first}, {L"USERNAME", L"Zed"}, {L"ENABLEFLAG", L"1"}});
    answers.push_back(power.RegisterAppUser(&user));
    COXObject userAnswer;
    ASSERT_TRUE(userAnswer.FromXML(answers.back())) << Utf8(answers.back());
    const int userId = COXStringHelper::ParseINT(userAnswer.GetValue(L"USERID"));

    COXObject logon =
        Row({{L"PAM_LOGONNAME", L"zed"}, {L"PAM_LOGONPSWD", first}, {L"PAM_MACHINEIP", L"10.0.0.2"}});
    answers.push_back(power.LogonAppServer(&logon));
    answers.push_back(power.ChangeUserPassword(userId, first, second));
    // This change is refused, yet it carries first as the new password, so the path that reports
    // an error is searched as well.
    answers.push_back(power.ChangeUserPassword(userId, L"a wrong one", first));
    logon.SetAt(L"PAM_LOGONPSWD", L"a wrong one");
    answers.push_back(power.LogonAppServer(&logon));

    COXRecordSet rows;
    rows.Add(new COXObject(Row({{L"USERID", L"7"},
                                {L"LOGONNAME", L"copy"},
                                {L"LOGONPSWD", Md5(copied)},
                                {L"USERNAME", L"Copy"},
                                {L"ENABLEFLAG", L"1"}})));
    CString error;
    ASSERT_EQ(power.UpgradeAppDBPowerConfig(1, L"RES_SYSUSER", &rows, &error), 1) << Utf8(error);
    // The copy updates its row the next time.
    rows.GetAt(0)->SetAt(L"LOGONPSWD", Md5(copied));
    ASSERT_EQ(power.UpgradeAppDBPowerConfig(1, L"RES_SYSUSER", &rows, &error), 1) << Utf8(error);
    answers.push_back(error);

    // The stored digest is that of second, so the change from first took effect and the refused
    // one after it did not.
    ASSERT_EQ(Scalar(L"SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME='zed'"), Md5(second)) << "the steps ran";
    std::vector<CString> secrets;
    // Each password is searched for in three forms, nine secrets in all. The upper-case digest is
    // added before MakeLower changes the string in place, and both cases are needed because Find
    // tells them apart.
    for (const wchar_t* password : {first, second, copied}) {
        CString digest = Md5(password);
        secrets.push_back(password);
        secrets.push_back(digest);
        secrets.push_back(digest.MakeLower());
    }
    std::vector<CString> texts = answers;
    for (const CString& line : appLog.WideLines())
        texts.push_back(line);
    for (const CString& line : sqlLog.WideLines())
        texts.push_back(line);
    bool masked = false;
    // At least one line has to name SYSUSER and hold the mask. Without this check an SQL log that
    // recorded nothing would pass the search below.
    for (const CString& line : sqlLog.WideLines())
        masked = masked || (line.Find(L"SYSUSER") != -1 && line.Find(L"'******'") != -1);
    EXPECT_TRUE(masked) << "the SQL log shows the user rows' statements, masked";
    COXRecordSet logRows;
    ASSERT_EQ(service.ReadQueryRecords(L"SELECT DISCRIPT FROM SYSDATALOG", &logRows, -1, nullptr, 0, 1), 1);
    // Fewer than three rows would mean that changes of user rows went unrecorded, and the search
    // would then prove little.
    ASSERT_GE(logRows.GetCount(), 3);
    for (int i = 0; i < logRows.GetCount(); ++i)
        texts.push_back(logRows.GetAt(i)->GetValue(L"DISCRIPT"));
    for (const CString& text : texts)
        for (const CString& secret : secrets)
            EXPECT_EQ(text.Find(secret), -1) << Utf8(text);
}

INSTANTIATE_TEST_SUITE_P(Engines, PasswordLeakTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
