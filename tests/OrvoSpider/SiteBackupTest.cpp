// The site backup file: sites with their sheets, gathered fields and channels written as one
// zip entry and restored into the same installation; bad files, failing items and failing writes
// change nothing that existed.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "SiteTaskWorld.h"

namespace {

// Deleter that lets a std::unique_ptr hold a site object, which is given back through Release()
// and not with delete. Every early return in SaveSite then still releases it.
struct ReleaseRule {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};

}  // namespace

// Each test starts with the same three saved sites. Site A has sheet 50, sub sheet 51 and channel
// 3, site B has sheet 52 and no sub sheet, and site C names sheet 99, for which no row is added.
// Many expected counts below are worked out from these rows, so a row added here changes them.
class SiteBackupTest : public SiteTaskWorld {
protected:
    void SetUp() override {
        SiteTaskWorld::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here before the database is used. The same holds after StartSheets.
        if (HasFatalFailure())
            return;
        MarkGatheredFields();
        // Items 1, 2 and 3 form one chain from root to leaf, so a site on item 3 has two parents
        // to carry along. Item 4 is a root of its own. The root's name holds a comma and a
        // semicolon on purpose, since these are the separators of the written parent names.
        Sql(m_appDb,
            "INSERT INTO SYSITEMINFO (ITEMID, SHEETID, PARENTID, ITEMNAME, LEGENDID) VALUES "
            "(1,50,0,'根,目;录',61),(2,50,1,'省级',62),(3,50,2,'要闻',63),(4,52,0,'其他',64)");
        AddSheetRow(50, "NEWSA", "新闻");
        AddSheetRow(51, "NEWSAREPLY", "回复");
        AddSheetRow(52, "PLAINSHEET", "普通");
        AddFieldRow({101, 50, 0, "RECID", "编号", 2, 0, 1, 1});
        AddFieldRow({102, 50, 1, "TITLE", "标题"});
        AddFieldRow({103, 50, 2, "BODY", "正文"});
        AddFieldRow({111, 51, 0, "RECID", "编号", 2, 0, 1, 1});
        AddFieldRow({112, 51, 1, "REPLY", "回复内容"});
        AddFieldRow({121, 52, 0, "RECID", "编号", 2, 0, 1, 1});
        AddFieldRow({122, 52, 1, "NAME", "名称"});
        StartSheets();
        if (HasFatalFailure())
            return;
        facade = exp->GetSpiderObject();
        ASSERT_NE(facade, nullptr);
        siteA = SaveSite(L"http://127.0.0.1/a/", L"甲站", 50, 51, 3);
        siteB = SaveSite(L"http://127.0.0.1/b/", L"乙站", 52, 0, 4);
        siteC = SaveSite(L"http://127.0.0.1/c/", L"丙站", 99, 0, 4);
    }

    // Saves one enabled site and returns the id read from the object after the save, or 0 if no
    // object could be made. It uses EXPECT because a gtest ASSERT cannot stand in a function that
    // returns a value, hence the separate null check.
    int SaveSite(const wchar_t* url, const wchar_t* name, int sheet, int subSheet, int item) {
        std::unique_ptr<IOXSpiderSite, ReleaseRule> site(
            dynamic_cast<IOXSpiderSite*>(app->CreateRuntimeObj(6001)));
        EXPECT_NE(site, nullptr);
        if (!site)
            return 0;
        site->SetSiteURL(url);
        site->SetSiteName(name);
        site->SetSYSRESID(sheet);
        site->SetSubSheetID(subSheet);
        site->SetResAtPos(1);
        site->SetUSERITEMID(item);
        site->SetEnableFlag(1);
        // The spider count and SITEORDER get values that can be told from the defaults, so the
        // restore test can see that neither comes back with a restored site.
        site->SetSpiderCount(7);
        site->SetProp(L"SITEORDER", L"5");
        CString error;
        EXPECT_TRUE(facade->SaveSpiderSiteInfo(site.get(), 1, &error)) << error.ToUtf8().GetString();
        return site->GetSiteID();
    }

    // Joins the ids with commas, the separator being added from the second id on: {4, 7} gives
    // "4,7" and an empty list gives an empty string.
    static CString Ids(std::initializer_list<int> ids) {
        CString text;
        for (int id : ids)
            text += (text.IsEmpty() ? L"" : L",") + Num(id);
        return text;
    }
    // Runs a backup of the ids into the file to its end; the action's answer.
    CString Backup(const CString& path, const CString& ids, const CString& query = L"") {
        host.savePath = path;
        // An empty query selects method "0", which takes the id list; a query that is given
        // selects method "1". The answer is also empty when the write fails or the query is
        // refused, so tests must look at the file, the log and the follow-ups to know the outcome.
        CString answer =
            Call(L"CallBackupSpiderConfigToXML", {{L"PAM_BACKUPMETHOD", query.IsEmpty() ? L"0" : L"1"},
                                                  {L"PAM_SPIDERSITEIDS", ids},
                                                  {L"PAM_LOADSITESQL", query},
                                                  {L"PAM_SITEATPOSTION", L"1"},
                                                  {L"PAM_NEEDBACKUPITEM", L"1"},
                                                  {L"PAM_ITEMIDRESID", L"90"},
                                                  {L"PAM_ITEMIDRESPOS", L"0"},
                                                  {L"PAM_AFTERACTINSTIDS", L"77"}});
        // The work goes on in a task after the call has returned, so nothing it produces may be
        // checked before this wait.
        WaitForTasks();
        return answer;
    }
    // Restores from the file and waits for the task to end. The follow-up id is 78 where Backup
    // passes 77, which lets a test tell whose follow-up ran. As with Backup, an empty answer does
    // not mean that anything was restored.
    CString Restore(const CString& path) {
        host.openPath = path;
        CString answer = Call(L"CallRestoreSpiderConfigFromXML", {{L"PAM_SITEATPOSTION", L"1"},
                                                                  {L"PAM_NEEDRESTOREITEM", L"1"},
                                                                  {L"PAM_ITEMIDRESID", L"90"},
                                                                  {L"PAM_ITEMIDRESPOS", L"0"},
                                                                  {L"PAM_SHEETIDRESID", L"80"},
                                                                  {L"PAM_SHEETIDRESPOS", L"0"},
                                                                  {L"PAM_FIELDIDRESID", L"82"},
                                                                  {L"PAM_FIELDIDRESPOS", L"0"},
                                                                  {L"PAM_AFTERACTINSTIDS", L"78"}});
        WaitForTasks();
        ClearMetadata();
        return answer;
    }
    // The backup's document.
    std::string Document(const CString& path) {
        CStringA bytes;
        CString error;
        EXPECT_EQ(CZipFile::UnZipOnlyString(path, L"sites.xml", bytes, 1 << 24, error), 1)
            << error.ToUtf8().GetString();
        // The length is passed along so that the string takes the whole entry and does not end at
        // a zero byte.
        return std::string(bytes.GetString(), bytes.GetLength());
    }
    // Row counts as sites/sheets/channels/fields. After SetUp this is "3/3/4/7", the 7 being three
    // fields of sheet 50 and two each of sheets 51 and 52.
    std::string Counts() {
        return Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE") + "/" +
               Scalar("SELECT COUNT(*) FROM SYSSHEETINFO") + "/" +
               Scalar("SELECT COUNT(*) FROM SYSITEMINFO") + "/" + Scalar("SELECT COUNT(*) FROM SYSFIELDINFO");
    }

    ISpiderObject* facade = nullptr;
    // Site C is saved last and has the highest id of the three, so tests pick out restored sites
    // with SITEID > siteC and the old ones with SITEID <= siteC.
    int siteA = 0, siteB = 0, siteC = 0;
};

TEST_F(SiteBackupTest, BackupWritesSitesSheetsFieldsAndChannelsReadableByItsOwnerOnly) {
    const CString path = m_folder / L"backup.dat";
    ASSERT_EQ(Backup(path, Ids({siteA, siteB, siteC})), L"");
    ASSERT_EQ(FollowUps().size(), 1u);
    EXPECT_EQ(FollowUps()[0].ids, L"77");
    EXPECT_EQ(FollowUpValue(0, L"PAM_BACKUPSITECOUNT"), L"2")
        << "the site whose sheet is gone is not counted";
    struct stat info;
    ASSERT_EQ(::stat(path.ToUtf8().GetString(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
    // owner and nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The archive is tested with the system's unzip as well, so the check does not rest on the
    // program's own zip code. The tool must be on the PATH; the quotes keep a path with spaces in
    // one piece.
    const std::string test = "unzip -tq '" + std::string(path.ToUtf8().GetString()) + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(test.c_str()), 0);

    COXMarkup document;
    ASSERT_TRUE(document.SetDoc(CString::FromUtf8(Document(path))));
    ASSERT_TRUE(document.FindElem(L"ROOT") && document.IntoElem());
    // Searching without a name takes the next element whatever it is, so this also checks that
    // SITECOUNT comes before the sites. It says 3 because site C is written too, while the
    // follow-up value above counts 2.
    ASSERT_TRUE(document.FindElem());
    EXPECT_EQ(document.GetTagName(), L"SITECOUNT");
    EXPECT_EQ(document.GetData(), L"3");
    std::vector<std::string> layouts;
    CString parentNames;
    while (document.FindElem()) {
        EXPECT_EQ(document.GetTagName(), L"SPIDERSITE_ITEM");
        document.IntoElem();
        // Becomes the child tags in document order, with the number of fields in brackets after
        // SPIDERSHEET. One string per site thus checks order, presence and field count together.
        std::string layout;
        while (document.FindElem()) {
            layout += std::string(layout.empty() ? "" : ",") + document.GetTagName().ToUtf8().GetString();
            if (document.GetTagName() == L"ITEMINFO") {
                COXObject item;
                COXStringHelper::ParseProperty(document.GetData(), &item, 1);
                // Keeps the first value that is not empty, which is the one from site A's channel.
                if (parentNames.IsEmpty())
                    parentNames = item.GetValue(L"PARENTNAMES");
            }
            if (document.GetTagName() == L"SPIDERSHEET") {
                document.IntoElem();
                document.FindElem(L"SHEETFIELDS");
                document.IntoElem();
                int fields = 0;
                while (document.FindElem(L"FIELD_ITEM"))
                    ++fields;
                layout += "(" + std::to_string(fields) + ")";
                // Two steps out match the two steps in, from SHEETFIELDS to SPIDERSHEET and on to
                // the site item. With one missing, the outer loop would go on searching at the
                // wrong depth and miss the tags that follow.
                document.OutOfElem();
                document.OutOfElem();
            }
        }
        document.OutOfElem();
        layouts.push_back(layout);
    }
    // Sheet 50 has three field rows but shows 2, and sheet 52 has two but shows 1: RECID is not
    // written. Site C has its SPIDERSITE element alone, as sheet 99 has no row.
    EXPECT_EQ(layouts, (std::vector<std::string>{"SPIDERSITE,SPIDERSHEET(2),SPIDERSUBSHEET,ITEMINFO",
                                                 "SPIDERSITE,SPIDERSHEET(1),ITEMINFO", "SPIDERSITE"}));
    // Each parent is written as name, sheet id and legend id, the root first, with ";" between
    // parents. The root's name has lost its "," and ";", so that splitting at these signs gives
    // the right parts.
    EXPECT_EQ(parentNames, L"根目录,50,61;省级,50,62");
}

TEST_F(SiteBackupTest, RestoreMakesNewSitesReusingSheetsAndChannels) {
    const CString path = m_folder / L"backup.dat";
    ASSERT_EQ(Backup(path, Ids({siteA, siteB})), L"");
    const std::string before = Rows("SELECT * FROM SYSSPIDERSITE ORDER BY SITEID");
    // The parent names are written without "," and ";": a root named so is found by its plain name.
    Sql(m_appDb, "UPDATE SYSITEMINFO SET ITEMNAME='根目录' WHERE ITEMID=1");

    ASSERT_EQ(Restore(path), L"");
    // The backup's follow-up is entry 0 and the restore's is entry 1, hence the index 1 in the
    // checks after a restore.
    ASSERT_EQ(FollowUps().size(), 2u);
    EXPECT_EQ(FollowUps()[1].ids, L"78");
    EXPECT_EQ(FollowUpValue(1, L"PAM_RESTORESITECOUNT"), L"2");
    EXPECT_EQ(Counts(), "5/3/4/7") << "new sites; sheets, channels and fields reused";
    EXPECT_EQ(Rows("SELECT * FROM SYSSPIDERSITE WHERE SITEID IN (" + std::to_string(siteA) + "," +
                   std::to_string(siteB) + "," + std::to_string(siteC) + ") ORDER BY SITEID"),
              before)
        << "the sites that existed are unchanged";
    std::string restored = Rows("SELECT SITENAME, SPIDERCOUNT, SITERULE FROM SYSSPIDERSITE WHERE SITEID > " +
                                std::to_string(siteC) + " ORDER BY SITEID");
    // The spider count starts again at 0, though the site was saved with 7.
    EXPECT_NE(restored.find("甲站|0|"), std::string::npos) << restored.substr(0, 300);
    EXPECT_EQ(restored.find("SITEORDER"), std::string::npos);
    // The rule is stored with its inner markup escaped, so the search text has to use &gt; and
    // &lt; as well.
    EXPECT_NE(restored.find("USERITEMID&gt;3&lt;"), std::string::npos) << "the channel is found again";

    // The same file again adds two more sites, 5 to 7, while the other three counts stay.
    ASSERT_EQ(Restore(path), L"");
    EXPECT_EQ(Counts(), "7/3/4/7") << "a second restore doubles the sites and reuses the channels";
}

TEST_F(SiteBackupTest, RestoreMakesAMissingSheetWithItsSubSheetAndFields) {
    const CString path = m_folder / L"backup.dat";
    ASSERT_EQ(Backup(path, Ids({siteA})), L"");
    CString error;
    ASSERT_TRUE(facade->DeleteSpiderSheet(50, &error)) << error.ToUtf8().GetString();
    ASSERT_TRUE(facade->DeleteSpiderSheet(51, &error)) << error.ToUtf8().GetString();
    ClearMetadata();
    // Makes sure the table is really gone, so that finding it after the restore proves that the
    // restore made it.
    ASSERT_FALSE(HasTable("NEWSA"));

    ASSERT_EQ(Restore(path), L"");
    EXPECT_EQ(FollowUpValue(1, L"PAM_RESTORESITECOUNT"), L"1");
    ASSERT_TRUE(HasTable("NEWSA"));
    ASSERT_TRUE(HasTable("NEWSAREPLY"));
    // The ids are looked up by name, as the new sheets need not get the old numbers 50 and 51. The
    // site rule is then checked against these ids.
    const std::string sheet = Scalar("SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME='NEWSA'");
    const std::string sub = Scalar("SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME='NEWSAREPLY'");
    // TITLE and BODY come from the backup. RECID is not in the file and URLADDR is in no row of
    // SetUp, so both are added when the sheet is made.
    EXPECT_EQ(Rows("SELECT FIELDNAME FROM SYSFIELDINFO WHERE SHEETID=" + sheet + " ORDER BY FIELDNAME"),
              "BODY;RECID;TITLE;URLADDR");
    EXPECT_EQ(Rows("SELECT FIELDNAME FROM SYSFIELDINFO WHERE SHEETID=" + sub + " AND FIELDNAME='REPLY'"),
              "REPLY");
    // With the ids in falling order the first row is the newest site, the restored one.
    std::string rule = Scalar("SELECT SITERULE FROM SYSSPIDERSITE ORDER BY SITEID DESC");
    EXPECT_NE(rule.find("SYSRESID&gt;" + sheet + "&lt;"), std::string::npos);
    EXPECT_NE(rule.find("SUBSHEETID&gt;" + sub + "&lt;"), std::string::npos);
}

// A restored site whose save was refused kept the sheets the restore had made for it.
TEST_F(SiteBackupTest, ARefusedSiteRemovesTheSheetsMadeForIt) {
    const CString path = m_folder / L"backup.dat";
    ASSERT_EQ(Backup(path, Ids({siteA})), L"");
    CString error;
    ASSERT_TRUE(facade->DeleteSpiderSheet(50, &error)) << error.ToUtf8().GetString();
    ASSERT_TRUE(facade->DeleteSpiderSheet(51, &error)) << error.ToUtf8().GetString();
    ClearMetadata();
    // The trigger aborts every insert into the site table and leaves other tables alone. The
    // sheets can therefore be made first, and the failure comes at the last step, the saving of
    // the site.
    Sql(m_appDb,
        "CREATE TRIGGER REFUSESITE BEFORE INSERT ON SYSSPIDERSITE BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    auto counts = [this] {
        return Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE") + "/" +
               Scalar("SELECT COUNT(*) FROM SYSSHEETINFO");
    };
    const std::string before = counts();

    ASSERT_EQ(Restore(path), L"");
    EXPECT_EQ(LogCount(L"Resotre spider site to save spider site record error:"), 1);
    // A refused save does not end the restore as a failure: the follow-up still runs and reports 0
    // sites. An item whose sheet cannot be made is different, see
    // FailedItemRemovesItsNewSheetAndKeepsWhatCameBefore.
    EXPECT_EQ(FollowUpValue(1, L"PAM_RESTORESITECOUNT"), L"0");
    EXPECT_FALSE(HasTable("NEWSA"));
    EXPECT_FALSE(HasTable("NEWSAREPLY"));
    EXPECT_EQ(counts(), before) << "no site and no sheet is left behind";
}

TEST_F(SiteBackupTest, BadBackupFilesRestoreNothing) {
    const CString good = m_folder / L"good.dat";
    ASSERT_EQ(Backup(good, Ids({siteA, siteB})), L"");
    const std::string packed = TakeBytes(good);
    const std::string document = Document(good);
    std::string flipped = packed;
    // XOR with a value other than zero changes the byte whatever it was, so the file surely
    // differs from the good one at the same length.
    flipped[packed.size() / 3] = static_cast<char>(flipped[packed.size() / 3] ^ 0x5a);
    // Only the count is changed; both site items are still in the document.
    std::string noSites =
        std::regex_replace(document, std::regex("<SITECOUNT>2</SITECOUNT>"), "<SITECOUNT>0</SITECOUNT>");
    PutBytes(m_folder / L"empty.dat", "");
    PutBytes(m_folder / L"half.dat", packed.substr(0, packed.size() / 2));
    PutBytes(m_folder / L"flipped.dat", flipped);
    PutBytes(m_folder / L"plain.dat", document);
    ASSERT_EQ(CZipFile::ZipString(CStringA(noSites), m_folder / L"nosites.dat", L"sites.xml"), 1);
    // The document itself is good, but the entry's name climbs out of its folder.
    ASSERT_EQ(CZipFile::ZipString(CStringA(document), m_folder / L"climb.dat", L"../x.xml"), 1);
    // A proper archive with two entries, where a backup has exactly one.
    CZipFile two;
    PutBytesMakingFolders(m_folder / L"two/sites.xml", document);
    PutBytesMakingFolders(m_folder / L"two/more.xml", document);
    ASSERT_EQ(two.AddFolder(m_folder / L"two", L""), 1);
    ASSERT_EQ(two.ZipMultiFile(m_folder / L"two.dat", L""), 1);
    ClearMetadata();
    const std::string counts = Counts();
    // The files to refuse, each with an optional size bound to set first. missing.dat is never
    // written, and good.dat is the file that Document could read above, refused here under a bound
    // of 100 bytes.
    const struct {
        const wchar_t* file;
        const wchar_t* bound;
    } cases[] = {{L"missing.dat", L""}, {L"empty.dat", L""},   {L"half.dat", L""},
                 {L"flipped.dat", L""}, {L"plain.dat", L""},   {L"two.dat", L""},
                 {L"climb.dat", L""},   {L"good.dat", L"100"}, {L"nosites.dat", L""}};
    // Taken once before the loop, since none of these files may add a follow-up. The log and box
    // counts are read anew for each file, as each must add exactly one.
    size_t acts = FollowUps().size();
    for (const auto& test : cases) {
        if (*test.bound)
            app->SetAppSysParam(L"SITEBACKUPMAXBYTES", test.bound);
        const int errors = LogCount(L"Restore spider site from XML error:");
        const size_t boxes = host.Boxes().size();
        EXPECT_EQ(Restore(m_folder / test.file), L"") << test.file;
        EXPECT_EQ(LogCount(L"Restore spider site from XML error:"), errors + 1) << test.file;
        EXPECT_EQ(Counts(), counts) << test.file;
        EXPECT_EQ(FollowUps().size(), acts) << test.file;
        // The user was told nothing: no follow-up act runs for such a file, and they say what came
        // back. An error box names the file now.
        const std::vector<FakeGuiHost::Box> shown = host.Boxes();
        // This has to be an ASSERT: the next lines call back(), which must not be done on an empty
        // list.
        ASSERT_EQ(shown.size(), boxes + 1) << test.file;
        EXPECT_NE(shown.back().text.Find(m_folder / test.file), -1) << shown.back().text.ToUtf8().GetString();
        EXPECT_NE(shown.back().text.Find(L"没有恢复任何站点"), -1) << shown.back().text.ToUtf8().GetString();
        EXPECT_NE(shown.back().style & MB_ICONERROR, 0u);
    }
}

TEST_F(SiteBackupTest, FailedItemRemovesItsNewSheetAndKeepsWhatCameBefore) {
    const CString path = m_folder / L"backup.dat";
    // The order B, A, B puts the item that will fail in the middle, so the test sees both what
    // came before it and what would come after it.
    ASSERT_EQ(Backup(path, Ids({siteB, siteA, siteB})), L"");
    std::string document = Document(path);
    // The second item's sheet is one this installation does not have, with a field without name.
    size_t second = document.find("<SPIDERSITE_ITEM>", document.find("<SPIDERSITE_ITEM>") + 1);
    ASSERT_NE(second, std::string::npos);
    std::string tail = document.substr(second);
    // The lookahead passes over NEWSAREPLY, so the sub sheet keeps its name. Replacing the first
    // match alone gives just this item's main sheet the unknown name.
    tail = std::regex_replace(tail, std::regex("NEWSA(?!REPLY)"), "FRESHSHEET",
                              std::regex_constants::format_first_only);
    // Takes the name away from the BODY field and leaves the rest of that field's entry in place.
    // The tags are escaped in the document, so the pattern is too.
    tail = std::regex_replace(tail, std::regex("&lt;FIELDNAME&gt;BODY&lt;/FIELDNAME&gt;"), "",
                              std::regex_constants::format_first_only);
    ASSERT_EQ(CZipFile::ZipString(CStringA(document.substr(0, second) + tail), path, L"sites.xml"), 1);
    const std::string before = Rows("SELECT * FROM SYSSPIDERSITE ORDER BY SITEID");

    ASSERT_EQ(Restore(path), L"");
    EXPECT_EQ(LogCount(L"Resotre spider site to no spider table field name"), 1);
    // Three sites from SetUp and one from the first item make 4. The third item is good, but the
    // restore stops at the failure and does not reach it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "4") << "the first item's site stays, no third";
    EXPECT_FALSE(HasTable("FRESHSHEET")) << "the failing item's new sheet is deleted";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSHEETINFO WHERE SHEETNAME='FRESHSHEET'"), "0");
    EXPECT_EQ(
        Rows("SELECT * FROM SYSSPIDERSITE WHERE SITEID <= " + std::to_string(siteC) + " ORDER BY SITEID"),
        before);
    // The one follow-up is the backup's own.
    EXPECT_EQ(FollowUps().size(), 1u) << "a failed restore runs no follow-up";
}

TEST_F(SiteBackupTest, FailedWritesKeepTheOlderBackupAndBadQueriesWriteNothing) {
    const CString path = m_folder / L"backup.dat";
    PutBytes(path, std::string(100, 'o'));
    // A file-size limit below the document fails the write (the signal is ignored: the write fails).
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit returns an
    // error instead, which is the case to be tested.
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    struct rlimit low = old;
    // The limit of 200 bytes lies above the 100 bytes of the old file and below the size of the
    // new one. The soft limit alone is lowered, so the process may raise it again without special
    // rights.
    low.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    // The limit holds for the whole process, so it is put back right after the backup, before any
    // check. No ASSERT may stand in between, as its return would leave the limit in force for
    // later tests.
    CString answer = Backup(path, Ids({siteA, siteB}));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(answer, L"");
    EXPECT_EQ(TakeBytes(path), std::string(100, 'o'));
    EXPECT_TRUE(FollowUps().empty());
    int files = 0;
    // rfind with position 0 tests for a prefix. A leftover whose name starts with backup.dat would
    // be counted too and make 2.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        files += entry.path().filename().string().rfind("backup.dat", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file is left";

    const CString fresh = m_folder / L"fresh.dat";
    // Three queries to refuse: a second statement after a semicolon, a comment, and a statement
    // that is not a SELECT. The site count of 3 afterwards shows that neither DELETE was run.
    for (const wchar_t* query : {L"SELECT SITEID FROM SYSSPIDERSITE; DELETE FROM SYSSPIDERSITE",
                                 L"SELECT SITEID FROM SYSSPIDERSITE -- x", L"DELETE FROM SYSSPIDERSITE"}) {
        EXPECT_EQ(Backup(fresh, L"", query), L"");
        EXPECT_FALSE(std::filesystem::exists(ToFsPath(fresh))) << query;
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "3");
    // A semicolon inside a quoted string does not end a statement, so this query is accepted. It
    // selects all three sites, and 2 are counted because site C has no sheet. Its follow-up is
    // entry 0, as none of the calls before it ran one.
    EXPECT_EQ(Backup(fresh, L"", L"SELECT SITEID FROM SYSSPIDERSITE WHERE SITENAME <> ';'"), L"");
    EXPECT_EQ(FollowUpValue(0, L"PAM_BACKUPSITECOUNT"), L"2");
}

TEST_F(SiteBackupTest, CancelAfterTheFirstSiteStillWritesTheFile) {
    // The cancel comes at the second step, when one site is done. The backup then ends early but
    // normally: it writes the file with that site and runs its follow-up with a count of 1.
    host.cancelAtStep = 2;
    const CString path = m_folder / L"backup.dat";
    ASSERT_EQ(Backup(path, Ids({siteA, siteB})), L"");
    EXPECT_EQ(FollowUpValue(0, L"PAM_BACKUPSITECOUNT"), L"1");
    EXPECT_NE(Document(path).find("SPIDERSITE_ITEM"), std::string::npos);
    host.cancelAtStep = 0;
    // Empty paths play the part of a user who closes the file dialog without choosing.
    host.openPath = L"";
    host.savePath = L"";
    EXPECT_EQ(Call(L"CallBackupSpiderConfigToXML", {}), L"");
    EXPECT_EQ(Call(L"CallRestoreSpiderConfigFromXML", {}), L"");
    WaitForTasks();
    // The one follow-up is from the cancelled backup above; the two calls without a path add none.
    EXPECT_EQ(FollowUps().size(), 1u) << "a cancelled dialog starts no task";
}
