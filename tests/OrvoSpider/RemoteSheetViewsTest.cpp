// A field another client adds to a sheet while this one is open: the program with "AppDBConnMthd" 1
// to OrvoComSvr on 127.0.0.1 in front of a MariaDB database shows the sheet's record card (the
// fields beside the record list) and grid, the other client's add lands in the database (the
// column and its row in the sheet-field register), and the page opened again shows the new field
// in both. Before, the card kept the fields it was first built with until the program started again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "RemoteClientWorld.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

namespace {

const char kAdminPassword[] = "sheet-views-admin";
const char kEnvPort[] = "ORVO_SHEETVIEWS_PORT";
const char kEnvDatabase[] = "ORVO_SHEETVIEWS_DATABASE";
constexpr int kNews = 3001;  // the shipped news sheet, table NEWS

TEST(RemoteSheetViewsTest, AFieldAddedByAnotherClientShowsInTheCardAndGridOfThePageOpenedAgain) {
    remote_client::RunClientChild("RemoteSheetViewsClient.DISABLED_*", "views", kAdminPassword, kEnvPort,
                                  kEnvDatabase);
}

class RemoteSheetViewsClient : public remote_client::ClientTest {
protected:
    // The action's answer for the sheet.
    CString Load(const wchar_t* action) {
        const CString context = CString(
                                    L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME>"
                                    L"<INPUTPARAMS><PAM_SPIDERSHEETID>") +
                                COXStringHelper::toString(kNews) +
                                L"</PAM_SPIDERSHEETID></INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
        return m_app.GetSpiderClientExp().ActInvoke(action, context);
    }
    static bool Names(const CString& document, const wchar_t* field) { return document.Find(field) >= 0; }
};

TEST_F(RemoteSheetViewsClient, DISABLED_ShowsTheFieldAnotherClientAdded) {
    const char* port = std::getenv(kEnvPort);
    const char* database = std::getenv(kEnvDatabase);
    ASSERT_TRUE(port && database) << "started only by RemoteSheetViewsTest";
    // The templates compare their fields with the table dictionary at every use.
    StartRemote(port, kAdminPassword,
                "DELETE FROM SYSAPPPARAM WHERE PARAMNAME='TEMPLATERECHECKSEC';"
                "INSERT INTO SYSAPPPARAM VALUES(9600,'TEMPLATERECHECKSEC','0',0,0,0,9600,0,'');");
    ASSERT_FALSE(HasFatalFailure());

    const wchar_t* const kViews[] = {L"CallLoadSpiderSheetEditList", L"CallLoadGridFromSpiderSheet"};
    for (const wchar_t* view : kViews) {
        const CString before = Load(view);
        ASSERT_FALSE(before.IsEmpty()) << CString(view).ToUtf8().GetString();
        EXPECT_FALSE(Names(before, L"NEWSPAGES")) << before.ToUtf8().GetString();
    }

    // The other client's add, as it lands in the database: the column and the register's row.
    TestServer mysql;
    std::string reason;
    ASSERT_EQ(TestServer::Find(mysql, reason), 1) << reason;
    MariaDB db;
    ASSERT_TRUE(db.Connect(mysql, database));
    ASSERT_TRUE(db.Run("ALTER TABLE NEWS ADD NEWSPAGES VARCHAR(50)"));
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, FIELDNAME, FIELDTITLE, FIELDTYPE, "
               "FIELDLENGTH, ISCANLIST, LISTWIDTH, SYSFIELDFLAG) VALUES(9600, 3001, 90, 'NEWSPAGES', "
               "'Pages', 0, 50, 1, 80, 0)"));

    for (const wchar_t* view : kViews) {
        const CString after = Load(view);
        EXPECT_TRUE(Names(after, L"NEWSPAGES")) << CString(view).ToUtf8().GetString() << "\n"
                                                << after.ToUtf8().GetString();
    }
}

}  // namespace
