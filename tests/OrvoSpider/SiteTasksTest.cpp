// The site-list restore as a background task, the task runner, the logon check and the browser
// plug-in action, on the real modules and SQLite files.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <string>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoSpider/SiteListReader.h"
#include "OvDatXchMod/IDataExchange.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "SiteListFile.h"
#include "SiteTaskWorld.h"

namespace {

// Collects the path of everything under the folder, subfolders included. The error_code overloads
// keep a missing or unreadable folder from throwing: the walk ends and the paths found so far come
// back, so a folder that does not exist gives an empty set.
std::set<std::string> FilesUnder(const std::filesystem::path& root) {
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        files.insert(it->path().string());
    return files;
}

}  // namespace

// Read answers the count from the head of the file and fills the array with the entries it could
// read whole, so the two numbers differ as soon as the file holds fewer entries than it claims.
// Each damaged case pins both.
TEST(SiteListReader, LengthsFromTheFileNeverReadPastIt) {
    using SpiderClient::CSiteListReader;
    using SpiderClient::SITELISTENTRY;
    // A negative count reads as 0 and its entry is left alone. In "length 2^31-1" the second entry
    // claims 0x7fffffff bytes while only five follow (the four of a length and "x"), so the count
    // stays 2 and one entry is kept. The literals "\x05\x00" and "\x01\x00" are taken as C strings
    // and end at their zero, so each gives a single byte, too short for an int32.
    const struct {
        const char* name;
        std::string bytes;
        int count;
        int entries;
    } cases[] = {
        {"two whole entries",
         SiteListFile(2).Entry(L"http://a/", L"甲", L"").Entry(L"http://b/", L"乙", L"x").bytes, 2, 2},
        {"count above the entries", SiteListFile(3).Entry(L"http://a/", L"甲", L"c").bytes, 3, 1},
        {"negative count", SiteListFile(-5).Entry(L"http://a/", L"甲", L"c").bytes, 0, 0},
        {"length -1", SiteListFile(2).Entry(L"http://a/", L"甲", L"c").Int(-1).bytes, 2, 1},
        {"length 2^31-1", SiteListFile(2).Entry(L"http://a/", L"甲", L"c").Int(0x7fffffff).Text(L"x").bytes,
         2, 1},
        {"count 2^31-1", SiteListFile(0x7fffffff).Entry(L"http://a/", L"甲", L"c").bytes, 0x7fffffff, 1},
        {"cut inside a length", SiteListFile(1).bytes + "\x05\x00", 1, 0},
        {"no count", "\x01\x00", 0, 0},
    };
    for (const auto& test : cases) {
        // A new array for each case, so that the number of entries is that of this case alone.
        CArray<SITELISTENTRY> entries;
        EXPECT_EQ(CSiteListReader::Read(CStringA(test.bytes), entries), test.count) << test.name;
        EXPECT_EQ(entries.GetSize(), test.entries) << test.name;
    }
    CArray<SITELISTENTRY> entries;
    // SiteListFile writes the texts as GB18030 bytes, so finding the Chinese names again shows
    // that the reader decodes them and does not only split them by length.
    CSiteListReader::Read(CStringA(SiteListFile(1).Entry(L"http://a/", L"省级新闻", L"频道").bytes), entries);
    ASSERT_EQ(entries.GetSize(), 1);
    COXObject site;
    ASSERT_TRUE(site.FromXML(entries[0].strSite));
    EXPECT_EQ(site.GetValue(L"fldSiteName"), L"省级新闻") << "GB18030 text decoded";
    EXPECT_NE(entries[0].strItem.Find(L"频道"), -1);
}

class SiteTasksTest : public SiteTaskWorld {
protected:
    void SetUp() override {
        SiteTaskWorld::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the sheets would be started on a world that is half built.
        if (HasFatalFailure())
            return;
        StartSheets();
    }
    // Runs the ".dat" restore of the file's bytes to its end; the answer of the action.
    CString RestoreDat(const std::string& bytes) {
        // The path has to be set before the call, since the action takes it as the file chosen in
        // the open dialog. The wait comes before the return so that callers can read the stored
        // rows and the follow-ups at once.
        const CString path = m_folder / L"sites.dat";
        PutBytes(path, bytes);
        host.openPath = path;
        CString answer = Call(L"CallRestoreSpiderConfigFromDat", {{L"PAM_AFTERACTINSTIDS", L"77"}});
        WaitForTasks();
        return answer;
    }
    // The channel ids of the stored sites' rules, in site order, joined by ";".
    std::string SiteItems() {
        // The rule's inner XML is stored escaped, hence "&gt;" and "&lt;" in the pattern:
        // "USERITEMID&gt;500&lt;" yields "500". Ordering by SITEID makes the joined ids follow the
        // order in which the sites were made.
        std::string rules = Rows("SELECT SITERULE FROM SYSSPIDERSITE ORDER BY SITEID");
        static const std::regex item("USERITEMID&gt;(\\d+)&lt;");
        std::string ids;
        for (auto it = std::sregex_iterator(rules.begin(), rules.end(), item); it != std::sregex_iterator();
             ++it)
            ids += (ids.empty() ? "" : ";") + (*it)[1].str();
        return ids;
    }
};

TEST_F(SiteTasksTest, SiteListRestoreFilesSitesUnderChannelsByName) {
    // The head claims three entries and two follow. The restore takes the two and still ends
    // normally.
    const std::string two = SiteListFile(3)
                                .Entry(L"http://127.0.0.1/a/", L"省政府网", L"")
                                .Entry(L"http://127.0.0.1/b/", L"市政府网", L"政务")
                                .bytes;
    ASSERT_EQ(RestoreDat(two), L"");
    EXPECT_EQ(Rows("SELECT SITENAME, SITEURL FROM SYSSPIDERSITE ORDER BY SITEID"),
              "省政府网|http://127.0.0.1/a/;市政府网|http://127.0.0.1/b/");
    // New channel ids start at 500, the value SiteTaskWorld puts into SYSDBFLOWID for ITEMID; the
    // first site's channel takes 500 and the second's 501.
    EXPECT_EQ(SiteItems(), "500;501");
    EXPECT_EQ(Rows("SELECT ITEMID, ITEMNAME, SHEETID, PARENTID FROM SYSITEMINFO ORDER BY ITEMID"),
              "500|省政府网|1|0;501|政务|1|0")
        << "an empty channel name files the site under a channel named like the site";
    ASSERT_EQ(FollowUps().size(), 1u);
    EXPECT_EQ(FollowUps()[0].ids, L"77");
    EXPECT_EQ(FollowUps()[0].contextName, L"CTX_SPIDERCLIENT");
    EXPECT_EQ(FollowUpValue(0, L"PAM_RESTORESITECOUNT"), L"2");
    // The progress total is the count claimed by the file, 3, while PAM_RESTORESITECOUNT above
    // tells the two sites really stored.
    EXPECT_EQ(host.progressTotals.back(), 3);

    // The same file again: the channels are found, the sites made again.
    ASSERT_EQ(RestoreDat(two), L"");
    // Sites are not matched against those already stored, so two runs of two entries leave four.
    // Channels are matched by name, parent and sheet and stay at two. The second follow-up counts
    // its own run only, 2 and not 4.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "4");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSITEMINFO"), "2");
    EXPECT_EQ(SiteItems(), "500;501;500;501");
    EXPECT_EQ(FollowUpValue(1, L"PAM_RESTORESITECOUNT"), L"2");
}

TEST_F(SiteTasksTest, DamagedSiteListsRunTheFollowUpsWithTheCountSoFar) {
    // One good entry under a count of three, so that whatever a case appends is read as the start
    // of the second entry.
    const std::string one = SiteListFile(3).Entry(L"http://127.0.0.1/a/", L"甲", L"c").bytes;
    const struct {
        const char* name;
        std::string bytes;
        // The sites stored before the damage, as the follow-up reports them. SiteListFile(-1)
        // serves here for its four bytes alone: the constructor writes an int32, which stands
        // where the next text's length is expected.
        const wchar_t* count;
    } cases[] = {
        {"length -1", one + SiteListFile(-1).bytes, L"1"},
        {"length 2^31-1", one + SiteListFile(0x7fffffff).bytes + "abc", L"1"},
        {"count 2^31-1", SiteListFile(0x7fffffff).Entry(L"http://127.0.0.1/b/", L"乙", L"").bytes, L"1"},
        {"entry without address", SiteListFile(1).Entry(L"", L"丙", L"c").bytes, L"0"},
    };
    // The recorded follow-ups pile up over the whole test, so the one of case n is found at index
    // n. After the four cases the index is 4, which is where the unreadable file's follow-up must
    // appear.
    size_t index = 0;
    for (const auto& test : cases) {
        ASSERT_EQ(RestoreDat(test.bytes), L"") << test.name;
        ASSERT_EQ(FollowUps().size(), index + 1) << test.name;
        EXPECT_EQ(FollowUpValue(index, L"PAM_RESTORESITECOUNT"), test.count) << test.name;
        ++index;
    }
    // A file that cannot be read still reports, with 0.
    host.openPath = m_folder / L"missing.dat";
    // Called directly, because RestoreDat would first write the file that has to be missing here.
    ASSERT_EQ(Call(L"CallRestoreSpiderConfigFromDat", {{L"PAM_AFTERACTINSTIDS", L"77"}}), L"");
    WaitForTasks();
    ASSERT_EQ(FollowUps().size(), index + 1);
    EXPECT_EQ(FollowUpValue(index, L"PAM_RESTORESITECOUNT"), L"0");
}

TEST_F(SiteTasksTest, RestoreActionsRefuseBeforeStartingATask) {
    // An empty path stands for a dialog the user cancelled. It is no error: the answer is empty
    // and nothing runs.
    host.openPath = L"";
    EXPECT_EQ(Call(L"CallRestoreSpiderConfigFromDat", {{L"PAM_AFTERACTINSTIDS", L"77"}}), L"");
    WaitForTasks();
    EXPECT_TRUE(FollowUps().empty()) << "a cancelled dialog starts no task";

    host.openPath = m_folder / L"sites.dat";
    // The two faults are set up one on top of the other. Once the template is deleted the key
    // field is still blank, so the second message also shows that a missing template is reported
    // ahead of a missing key field. ClearMetadata follows each change made directly in the
    // database so that the next call works from the changed rows.
    Sql(m_config, "UPDATE SYSTABLEDICT SET KEYFIELDNAME='' WHERE TABLENAME='SYSSPIDERSITE'");
    ClearMetadata();
    EXPECT_EQ(ErrorText(Call(L"CallRestoreSpiderConfigFromDat", {})), L"未定义模板主键字段");
    Sql(m_config, "DELETE FROM SYSRESTEMPL WHERE SYSRESCODE='RES_SYSSPIDERSITE'");
    ClearMetadata();
    EXPECT_EQ(ErrorText(Call(L"CallRestoreSpiderConfigFromDat", {})), L"未定义站点模板");
    WaitForTasks();
    EXPECT_TRUE(FollowUps().empty());

    // An unknown task type does nothing (and its record is freed: the sanitizer run sees it).
    EXPECT_EQ(exp->StartClientTask(99, L"<ROOT/>", Context({})), 1);
    WaitForTasks();
    EXPECT_TRUE(FollowUps().empty());
}

TEST_F(SiteTasksTest, ExitWaitsForARunningTaskAndCancelsItsProgress) {
    // "entered" tells the test that the task has reached its first step, "release" lets the task
    // go on. Between the two the task is known to be running, without relying on sleeps.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    host.onStep = [&](int) {
        // Only the first step signals and blocks: a second set_value on the same promise would
        // throw. The wait is bounded so that a failing test cannot hang the task for good.
        if (first) {
            first = false;
            entered.set_value();
            released.wait_for(std::chrono::seconds(30));
        }
    };
    std::string three = SiteListFile(3)
                            .Entry(L"http://127.0.0.1/a/", L"甲", L"c")
                            .Entry(L"http://127.0.0.1/b/", L"乙", L"c")
                            .Entry(L"http://127.0.0.1/c/", L"丙", L"c")
                            .bytes;
    const CString path = m_folder / L"sites.dat";
    PutBytes(path, three);
    host.openPath = path;
    // RestoreDat cannot be used here: it waits for the task, which is held until the test releases
    // it.
    ASSERT_EQ(Call(L"CallRestoreSpiderConfigFromDat", {{L"PAM_AFTERACTINSTIDS", L"77"}}), L"");
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(exp->GetRunningClientTaskCount(), 1);
    // The release needs a thread of its own, since ExitInstance blocks this one until the task
    // ends. It waits for the stop flag first; released earlier, the task could pass its next check
    // before the cancel and store sites.
    std::thread unblock([&] {
        // The exit has set the stop flag before it waits; the task then sees a cancel.
        while (!exp->ClientTasksStopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        release.set_value();
    });
    std::vector<TestSpiderApp::FollowUp> before = FollowUps();
    EXPECT_TRUE(before.empty());
    app->ExitInstance();
    unblock.join();
    EXPECT_EQ(exp->GetRunningClientTaskCount(), 0) << "the exit waited for the task";
    // A cancelled restore still runs its follow-up, with the number of sites stored before the
    // cancel, here 0 of 3.
    ASSERT_EQ(FollowUps().size(), 1u);
    EXPECT_EQ(FollowUpValue(0, L"PAM_RESTORESITECOUNT"), L"0") << "stopped at its first step";
    EXPECT_EQ(exp->StartClientTask(4, L"<ROOT/>", Context({})), 0) << "no task starts after the exit";
    app.reset();
}

TEST_F(SiteTasksTest, LogonCheckAgainstTheStoredAccount) {
    // The cases go from the empty name over the empty password to the wrong pairs. The name is
    // compared with regard to case, and a wrong name and a wrong password get the same message, so
    // the answer does not tell which was wrong.
    const struct {
        const wchar_t* user;
        const wchar_t* password;
        const wchar_t* answer;
    } cases[] = {
        {L"", L"vexlor7#", L"请输入登录账号"},
        {L"pruqe", L"", L"请输入登录密码"},
        {L"Pruqe", L"vexlor7#", L"登录用户名或密码错误"},
        {L"pruqe", L"vexlor7", L"登录用户名或密码错误"},
        {L"pruqe", L"vexlor7#", L"(success)"},
    };
    for (const auto& test : cases) {
        CString answer =
            Call(L"CallLogonSpiderSystem", {{L"PAM_USERNAME", test.user}, {L"PAM_USERPSWD", test.password}});
        EXPECT_EQ(ErrorText(answer), test.answer) << test.user << "/" << test.password;
        // ErrorText turns an answer without error into "(success)", so the raw answer is checked
        // as well: a log-on that passes answers with an empty string.
        if (CString(test.answer) == L"(success)") {
            EXPECT_EQ(answer, L"");
        }
    }
    EXPECT_NE(app->GetAppSysParam(L"SPIDERLOGONPSWDHASH", L"").Find(L"pbkdf2-sha256$100000$"), -1)
        << "the default is stored in its hashed form";
    EXPECT_EQ(app->GetAppSysParam(L"SPIDERLOGONPSWDHASH", L"").Find(L"vexlor7#"), -1);

    // Replacing the stored hash changes the password at once: the former one is refused and the
    // new one accepted, with the account name unchanged. The non-ASCII password also has to hash
    // the same way when it is set and when it is checked.
    app->SetAppSysParam(L"SPIDERLOGONPSWDHASH", DataEncrypt::COXDataEncrypt::MakePasswordHash(L"新密码"));
    EXPECT_EQ(ErrorText(Call(L"CallLogonSpiderSystem",
                             {{L"PAM_USERNAME", L"pruqe"}, {L"PAM_USERPSWD", L"vexlor7#"}})),
              L"登录用户名或密码错误");
    EXPECT_EQ(Call(L"CallLogonSpiderSystem", {{L"PAM_USERNAME", L"pruqe"}, {L"PAM_USERPSWD", L"新密码"}}),
              L"");
}

TEST_F(SiteTasksTest, BrowserPluginIsNotSupportedAndWritesNothing) {
    // HOME points to an empty folder for the length of the test, so that anything the action wrote
    // for the user would show up there.
    ScratchFolder home;
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards oldHome
    // only tells whether HOME was set at all.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.path().c_str(), 1);
    // The sets hold paths, so the comparison below finds files added or removed in the program's
    // folder, not changed contents.
    std::set<std::string> appFiles = FilesUnder(m_folder.path());
    for (const wchar_t* install : {L"1", L"0"}) {
        EXPECT_EQ(ErrorText(Call(L"CallInstallSpiderURLAPI",
                                 {{L"PAM_INSTALLAPI", install}, {L"PAM_INSTALLAPINAME", L"采集器"}})),
                  L"当前系统不支持浏览器采集插件");
    }
    EXPECT_EQ(LogCount(L"the browser plug-in is not supported here"), 2);
    EXPECT_EQ(FilesUnder(m_folder.path()), appFiles);
    EXPECT_TRUE(FilesUnder(home.path()).empty());
    // The environment belongs to the whole process; a variable that was not set must be removed
    // again, not left empty, for the tests that follow.
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(SiteTasksTest, ChosenLinksAreGatheredIntoTheNewsChannel) {
    // Three channels for the three outcomes: 7 lies on sheet 60, which is built on TBLTEXTSHEET, 8
    // on sheet 61, which has no such base, and 9 has no sheet at all.
    Sql(m_appDb,
        "INSERT INTO SYSSHEETINFO VALUES(60,'NEWSLINKS','新闻',NULL,'TBLTEXTSHEET',0,'');"
        "INSERT INTO SYSSHEETINFO VALUES(61,'OTHERLINKS','其他',NULL,NULL,0,'');"
        "INSERT INTO SYSITEMINFO (ITEMID, SHEETID, PARENTID, ITEMNAME, LEGENDID) VALUES "
        "(7,60,0,'要闻',62),(8,61,0,'杂项',62),(9,0,0,'无表单',62)");
    // The temporary rule once had no field types, so the date code of PUBDATETIME went to the
    // store as text and a date-time column refused the record.
    Sql(m_appDb,
        "INSERT INTO SYSFIELDINFO "
        "VALUES(6001,60,1,0,'PUBDATETIME','发布时间',1,0,1,0,100,0,0,0,0,'',0,0,'')");
    ClearMetadata();
    // Builds the argument in two layers: the records form an XML text of their own, which is then
    // stored as one value in an outer bag, so that the inner markup travels as text.
    auto links = [](std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rows) {
        CString records;
        for (const auto& [url, title] : rows)
            records += CString(FormatText(
                L"<RECORD_ITEM><PAM_URLADDR>%s</PAM_URLADDR><PAM_URLTITLE>%s</PAM_URLTITLE></RECORD_ITEM>",
                url, title));
        COXObject selected;
        selected.SetAt(L"PAM_SELECTEDURL", L"<ROOT><RECORD>" + records + L"</RECORD></ROOT>");
        return selected.ToXML();
    };
    auto gather = [&](const CString& selected, const wchar_t* item) {
        CString answer =
            Call(L"CallSpiderURLRecordByAPI", {{L"PAM_SELECTEDURL", selected}, {L"PAM_SPIDERITEMID", item}});
        WaitForTasks();
        return answer;
    };
    const CString three = links({{L"http://127.0.0.1:1/a", L"甲"},
                                 {L"", L"空"},
                                 {L"http://127.0.0.1:1/missing", L"乙"},
                                 {L"http://127.0.0.1:1/b", L"丙"}});
    EXPECT_EQ(ErrorText(gather(L"", L"7")), L"请选择一个或多个链接地址");
    EXPECT_EQ(ErrorText(gather(three, L"0")), L"请选择将保存内容的新闻频道");
    // Unlike the other refusals this one gives no message. That nothing was gathered shows only in
    // the check on crawler.gathered below.
    EXPECT_EQ(gather(three, L"9"), L"") << "a channel without a sheet";
    EXPECT_EQ(ErrorText(gather(three, L"8")), L"您选择的频道不属于新闻表单");
    EXPECT_TRUE(crawler.gathered.empty());

    EXPECT_EQ(gather(three, L"7"), L"");
    // Four links less the empty one make three. The link that fails with 404 is still handed to
    // the crawler, at index 1, so the last link is found at index 2.
    ASSERT_EQ(crawler.gathered.size(), 3u) << "the link without address is skipped";
    EXPECT_EQ(crawler.gathered[0].url, L"http://127.0.0.1:1/a");
    EXPECT_EQ(crawler.gathered[0].title, L"甲");
    EXPECT_EQ(crawler.gathered[2].url, L"http://127.0.0.1:1/b") << "a failing link does not stop the others";
    for (const auto& page : crawler.gathered) {
        EXPECT_EQ(page.channel, L"要闻");
        EXPECT_EQ(page.pubDateType, 1) << "the rule takes the sheet's date-time type";
        // A new rule starts from an empty row's initial values, as a site of the wizard does.
        EXPECT_EQ(page.scanOnce, L"1");
        EXPECT_EQ(page.authorTags, L"作者;记者;编辑;录入;通讯员;");
    }
    EXPECT_EQ(LogCount(L"采集链接:http://127.0.0.1:1/missing 标题:乙 发生错误:HTTP 404"), 1);
}

namespace {

// A data-exchange service that answers a workbook with the test's rows (copies the caller frees).
class RowsExchange : public CObject, public IDataExchange {
public:
    CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
    // Notes the asked fields first, also when the call then fails. With a failure text set it
    // reports that, returns 0 and adds nothing. Otherwise it hands out new copies and returns 1,
    // so the rows stay here and serve a second import.
    int ImportExcelRecords(const wchar_t*, const CStringArray& asked, CArray<COXObject*>& out,
                           CString* error) override {
        for (INT_PTR i = 0; i < asked.GetSize(); ++i)
            fields.push_back(asked[i]);
        if (!failure.IsEmpty()) {
            *error = failure;
            return 0;
        }
        for (const COXObject& row : rows)
            out.Add(new COXObject(row));
        return 1;
    }
    std::vector<COXObject> rows;
    // Never cleared, so the list grows with each import; a check of the exact fields has to come
    // after the first one.
    std::vector<CString> fields;
    CString failure;
};

// The keys are the parts before the comma in the fields the import asks for, as SHENG in
// "SHENG,省". Words and page template default to empty, as in a row that leaves those cells blank.
COXObject ExcelRow(const wchar_t* province, const wchar_t* city, const wchar_t* category, const wchar_t* url,
                   const wchar_t* words = L"", const wchar_t* page = L"") {
    COXObject row;
    row.SetAt(L"SHENG", province);
    row.SetAt(L"SHI", city);
    row.SetAt(L"FENLEI", category);
    row.SetAt(L"SITEURL", url);
    row.SetAt(L"INWORDS", words);
    row.SetAt(L"PAGEURL", page);
    return row;
}

}  // namespace

TEST_F(SiteTasksTest, ExcelRowsBecomeSitesUnderCategoryChannels) {
    MarkGatheredFields();
    AddSheetRow(60, "NEWSXLS", "新闻", "TBLTEXTSHEET");
    // One number gives both the field id and its place on the sheet: NEWSTITLE gets 6000 and 0,
    // NEWSTEXT 6011 and 11. The order of the names is the one expected of the stored rule further
    // down.
    int order = 0;
    for (const char* name :
         {"NEWSTITLE", "NEWSAUTHOR", "NEWSSOURCE", "NEWSCONTENT", "NEWSKEYWORDS", "NEWSABSTRACT",
          "PUBDATETIME", "TARGETAREA", "TARGESUBAREA", "LASTMODIFYDATE", "ITEMNAME", "NEWSTEXT"}) {
        AddFieldRow({6000 + order, 60, order, name, name});
        ++order;
    }
    ClearMetadata();
    host.openPath = m_folder / L"sites.xlsx";
    // Registering nullptr makes the lookup of the module fail. The service caches have to be reset
    // after every change of the registration, or a pointer looked up earlier could still be used.
    app->RegisterInterface(L"GUID_OVDATAEXCHANGE", nullptr);
    ResetServiceCaches();
    EXPECT_EQ(Call(L"CallAddSpiderSiteByExcel", {}), L"");
    ASSERT_EQ(host.Boxes().size(), 1u) << "without the data-exchange module";
    EXPECT_NE(host.Boxes()[0].text.Find(L"未加载数据交换模块"), -1);

    RowsExchange exchange;
    app->RegisterInterface(L"GUID_OVDATAEXCHANGE", &exchange);
    ResetServiceCaches();
    // The second row has no province. It is logged as row 1, because counting starts at 0, and
    // skipped, which leaves two sites named province plus city. All rows share one category and so
    // need only one channel.
    exchange.rows = {
        ExcelRow(L"江苏", L"南京", L"政务", L"http://127.0.0.1/a/", L"news,info", L"http://127.0.0.1/a/{p}"),
        ExcelRow(L"", L"苏州", L"政务", L"http://127.0.0.1/b/"),
        ExcelRow(L"浙江", L"杭州", L"政务", L"http://127.0.0.1/c/")};
    EXPECT_EQ(Call(L"CallAddSpiderSiteByExcel", {}), L"");
    EXPECT_EQ(exchange.fields,
              (std::vector<CString>{L"SHENG,省", L"SHI,市", L"FENLEI,分类", L"SITEURL,站点地址",
                                    L"INWORDS,地址包含才采集", L"PAGEURL,分页模板"}));
    EXPECT_EQ(LogCount(L"导入生成站点时第1行的所属省份是空的"), 1) << "rows are counted from 0";
    EXPECT_EQ(Rows("SELECT ITEMNAME, SHEETID, LEGENDID FROM SYSITEMINFO"), "政务|60|62")
        << "one channel per category";
    ASSERT_EQ(Rows("SELECT SITENAME FROM SYSSPIDERSITE ORDER BY SITEID"), "江苏南京;浙江杭州");

    // The stored rule: one must-contain filter that either word passes, and the page template as a
    // site page.
    const std::string rule = Scalar("SELECT SITERULE FROM SYSSPIDERSITE ORDER BY SITEID");
    static const std::regex filter("<URLFILTER>");
    EXPECT_EQ(std::distance(std::sregex_iterator(rule.begin(), rule.end(), filter), std::sregex_iterator()),
              1);
    EXPECT_NE(rule.find("&lt;FILTERKEYWORDS&gt;news info&lt;"), std::string::npos) << rule;
    EXPECT_NE(rule.find("http://127.0.0.1/a/{p}"), std::string::npos) << "the page template as a site page";
    // A new rule starts from an empty row's initial values: its page list is scanned once.
    EXPECT_NE(rule.find("&lt;SCANSITEPAGEONCE&gt;1&lt;"), std::string::npos) << rule;
    // The twelve fields, in order, kept by the save: NEWSSOURCE is the site name by method 5 code "6".
    static const std::regex field("<SPIDERSITEFIELD>([\\s\\S]*?)</SPIDERSITEFIELD>");
    static const std::regex name("&lt;FIELDNAME&gt;(\\w+)&lt;");
    std::vector<std::string> names;
    std::string source;
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), field); it != std::sregex_iterator();
         ++it) {
        const std::string body = (*it)[1];
        // The match refers to positions inside body, so body must stay alive and unchanged while
        // it is used; the name is copied out into the list.
        std::smatch found;
        if (!std::regex_search(body, found, name))
            continue;
        names.push_back(found[1]);
        if (names.back() == "NEWSSOURCE")
            source = body;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NEWSTITLE", "NEWSAUTHOR", "NEWSSOURCE", "NEWSCONTENT",
                                               "NEWSKEYWORDS", "NEWSABSTRACT", "PUBDATETIME", "TARGETAREA",
                                               "TARGESUBAREA", "LASTMODIFYDATE", "ITEMNAME", "NEWSTEXT"}));
    for (const char* setting : {"&lt;EXTRACTFIELDMETHOD&gt;5&lt;", "&lt;EXTRACTPARAM1&gt;6&lt;",
                                "&lt;EXTRACTPARAM2&gt;江苏南京&lt;", "&lt;DEFAULTVALUE&gt;江苏南京&lt;"})
        EXPECT_NE(source.find(setting), std::string::npos) << setting;

    // A cancel after the first row keeps the site made so far.
    host.cancelAtStep = host.progressSteps + 2;
    EXPECT_EQ(Call(L"CallAddSpiderSiteByExcel", {}), L"");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "3");
    // The exchange object lives on this test's stack. Its registration and any cached pointer to
    // it must be gone before it is destroyed.
    app->RegisterInterface(L"GUID_OVDATAEXCHANGE", nullptr);
    ResetServiceCaches();
}
