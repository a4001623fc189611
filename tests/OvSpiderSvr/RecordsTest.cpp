// Gathered records with their snapshots, and attachments.
#include <map>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "SpiderServerWorld.h"

namespace {

// Calls the server object directly to test how gathered records, their snapshots and their
// attachments are stored. RunAction first names the columns, then a property bag goes in and the
// row is read back by SQL; ids and written paths come back through the bag, the snapshot item or
// the id argument. Each RunAction replaces the earlier configuration, so a test that needs another
// column names it again before adding. The page-title tests create a sheet of their own and run
// their cases in order against it, each case depending on the rows stored before it.
class RecordsTest : public SpiderServerWorld {
protected:
    void SetUp() override {
        SpiderServerWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RunAction(L"CallInitializeSpiderSvr",
                  {{L"PAM_RECORD_USERID", L"USERID"}, {L"PAM_RECORD_RECORDCODE", L"RECCODE"}});
    }
    CString NewsColumn(int id, const wchar_t* column) {
        // The column name is pasted into the statement as text, so callers pass fixed names from
        // the test's own tables.
        return Scalar(FormatText(L"SELECT %s FROM NEWS WHERE NEWSID=%d", CString(column), id).c_str());
    }
    // Takes the record by value, so whatever the server writes into the bag stays in the copy. A
    // refused record gives 0 even if the server had set an id. The user passed is 3. The server
    // takes the error text before the code, the reverse of the order here.
    int Add(COXObject record, SNASHHTMLITEM* snap = nullptr, int* code = nullptr, CString* err = nullptr) {
        int id = 0;
        int result = server->AddNewSpiderRecord(50, &id, &record, 0, 3, snap, err, code);
        return result ? id : 0;
    }
};

TEST_P(RecordsTest, StandardValuesAreMappedIntoTheirColumns) {
    // A user id of 0 counts as not given and is replaced by the caller's 3, while the 7 in the
    // next record is kept.
    int zero = Add(Row({{L"TITLE", L"a"}, {L"PAM_RECORD_USERID", L"0"}, {L"PAM_RECORD_URLHASH", L"H"}}));
    int seven = Add(Row({{L"TITLE", L"b"}, {L"PAM_RECORD_USERID", L"7"}}));
    ASSERT_GT(zero, 0);
    ASSERT_GT(seven, zero);
    EXPECT_EQ(NewsColumn(zero, L"USERID"), L"3");
    EXPECT_EQ(NewsColumn(seven, L"USERID"), L"7");
    EXPECT_EQ(NewsColumn(zero, L"URLHASH"), L"") << "no setting, no column";
    // The record brought no code: the server makes one itself once a column for it is named.
    EXPECT_FALSE(NewsColumn(zero, L"RECCODE").IsEmpty());

    // This configuration names only the hash column, so the same key that was dropped above is now
    // stored.
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    int mapped = Add(Row({{L"TITLE", L"c"}, {L"PAM_RECORD_URLHASH", L"H"}}));
    EXPECT_EQ(NewsColumn(mapped, L"URLHASH"), L"H");

    int code = 0;
    CString err;
    // The title c is already stored, and the bag carries no hash, so the refusal does not depend
    // on the page check.
    EXPECT_EQ(Add(Row({{L"TITLE", L"c"}}), nullptr, &code, &err), 0);
    EXPECT_EQ(code, 1) << "a duplicate";
}

// Two clients gathering one site at once through the communication server stored every article
// twice: the shipped news sheet has no duplicate field, and each client's URL queue knew only its
// own pages. A record of a page already stored under the same title is now a duplicate, while the
// several records of one page keep their own titles.
TEST_P(RecordsTest, ARecordOfAStoredPageUnderTheSameTitleIsADuplicate) {
    Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(100), URLHASH VARCHAR(50))");
    // HEADLINE carries the TitleFlag and no field is marked against duplicates, so a refusal can
    // come only from comparing page hash and title together.
    metadata.AddTemplate(
        TemplateRow(70, L"RES_PAGES", L"pages", L"PAGES"), DictRow(L"PAGES", L"PAGEID"),
        {Field(1, L"PAGEID", 2, 0, {{L"PrimaryFlag", L"1"}}),
         Field(2, L"HEADLINE", 0, 100, {{L"TitleFlag", L"1"}}), Field(3, L"URLHASH", 0, 50)});
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    struct Case {
        const char* name;
        const wchar_t* hash;
        const wchar_t* headline;
        bool stored;
    };
    // The order matters: the third case is a duplicate only because the first was stored. An empty
    // hash names no page, so the last case is stored although its title is already there twice.
    const Case cases[] = {
        {"a new page", L"P1", L"first", true},
        {"another record of the page", L"P1", L"second", true},
        {"the page and title again", L"P1", L"first", false},
        {"the title on another page", L"P2", L"first", true},
        {"no URL hash", L"", L"first", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject record = Row({{L"HEADLINE", row.headline}, {L"PAM_RECORD_URLHASH", row.hash}});
        int id = 0;
        int code = 0;
        CString err;
        const int stored = server->AddNewSpiderRecord(70, &id, &record, 0, 3, nullptr, &err, &code);
        EXPECT_EQ(stored != 0, row.stored) << Utf8(err);
        // The code tells a duplicate (1) from other outcomes; it stays 0 when the record was
        // stored.
        EXPECT_EQ(code, row.stored ? 0 : 1);
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES"), L"4");
}

// Two clients gathering one site through the communication server on MariaDB stored a page twice
// when its title was longer than the title column: the insert cut the title, the page check
// compared the whole one.
class PageTitleTest : public RecordsTest {};

// SQLite does not enforce a VARCHAR length and keeps the whole title, while MariaDB stores the cut
// one. The same cases have to hold on both.
TEST_P(PageTitleTest, ATitleLongerThanItsColumnFindsItsStoredRecord) {
    Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(20), URLHASH VARCHAR(50))");
    metadata.AddTemplate(TemplateRow(70, L"RES_PAGES", L"pages", L"PAGES"), DictRow(L"PAGES", L"PAGEID"),
                         {Field(1, L"PAGEID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"HEADLINE", 0, 20, {{L"TitleFlag", L"1"}}), Field(3, L"URLHASH", 0, 50)});
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    // Cut to 20 characters this is "A headline of forty ", ending in a blank, so the comparison
    // has to cope with a trailing blank as well as with the lost text.
    const wchar_t* const longTitle = L"A headline of forty characters, or more";
    const struct {
        const char* name;
        const wchar_t* headline;
        bool stored;
    } cases[] = {
        {"a long title", longTitle, true},
        {"the page and long title again", longTitle, false},
        {"a short title of the page", L"short", true},
        {"the short title again", L"short", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject record = Row({{L"HEADLINE", row.headline}, {L"PAM_RECORD_URLHASH", L"P1"}});
        int id = 0;
        int code = 0;
        CString err;
        const int stored = server->AddNewSpiderRecord(70, &id, &record, 0, 3, nullptr, &err, &code);
        EXPECT_EQ(stored != 0, row.stored) << Utf8(err);
        EXPECT_EQ(code, row.stored ? 0 : 1);
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES"), L"2");
}

// Titles keep the page's blank before closing punctuation ("Acme , the maker") where older builds
// stored "Acme, the maker": the page check compared titles in SQL, so a page gathered again beside
// an older record was stored twice. Both titles are now read as a record's key reads a text, also a
// title an older build cut to its column; a title that truly differs is still a new record.
TEST_P(PageTitleTest, ATitleStoredByAnOlderBuildFindsItsPageGatheredAgain) {
    Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(20), URLHASH VARCHAR(50))");
    // The plan check at the end of the test looks for this index by name.
    Exec(L"CREATE INDEX PAGES_URLHASHIDX ON PAGES(URLHASH)");
    metadata.AddTemplate(TemplateRow(70, L"RES_PAGES", L"pages", L"PAGES"), DictRow(L"PAGES", L"PAGEID"),
                         {Field(1, L"PAGEID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"HEADLINE", 0, 20, {{L"TitleFlag", L"1"}}), Field(3, L"URLHASH", 0, 50)});
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    // The rows an older build stored (a long title cut to the column where the engine cuts), and
    // the records of other pages that the check must not read.
    const bool cuts = GetParam() == Engine::MariaDB;
    // The P2 title is exactly 20 characters long once cut, ending with the closing bracket. P3 is
    // the opposite case, a stored row that already has its blank before the comma.
    const struct {
        const wchar_t* hash;
        CString headline;
    } older[] = {
        {L"P1", L"Acme, the maker"},
        {L"P2", cuts ? CString(L"Beta, made (in 2020)") : CString(L"Beta, made (in 2020), sold")},
        {L"P3", L"Gamma , a page"},
    };
    int id = 100;
    // Inserted by SQL and not through the server, so the titles stay exactly as an older build
    // left them and no check runs on them.
    for (const auto& row : older) {
        CStringArray values;
        values.Add(COXStringHelper::toString(++id));
        values.Add(row.headline);
        values.Add(row.hash);
        CString error;
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO PAGES (PAGEID, HEADLINE, URLHASH) VALUES (?,?,?)", values,
                                     -1, &error, nullptr),
                  1)
            << Utf8(error);
    }
    // Filler rows under other hashes make the table large enough for the index to be worth using;
    // on a handful of rows an optimizer may well prefer a full scan.
    for (int other = 0; other < 200; ++other)
        Exec(FormatText(L"INSERT INTO PAGES (PAGEID, HEADLINE, URLHASH) VALUES (%d, 'other', 'Q%d')",
                        1000 + other, other)
                 .c_str());
    std::vector<CString> reads;
    // The failure hook serves as a recorder here: it notes each statement that names PAGES and
    // returns false, so no read is made to fail.
    service.failBoundRead = [&reads](const wchar_t* sql) {
        if (CString(sql).Find(L"PAGES") >= 0)
            reads.emplace_back(sql);
        return false;
    };
    // Blanks before closing punctuation are ignored, other blanks count: "Acme , the maker" equals
    // "Acme, the maker", but "Acme,the maker" does not. For P2 the blanks have to go before the
    // cut: "Beta , made (in 2020 ) , sold" then gives "Beta, made (in 2020)", as stored, while
    // cutting first would stop at "2020" and lose the bracket.
    const struct {
        const char* name;
        const wchar_t* hash;
        const wchar_t* headline;
        bool stored;
    } cases[] = {
        {"the page again, its blank before the comma kept", L"P1", L"Acme , the maker", false},
        {"the page again as the older build read it", L"P1", L"Acme, the maker", false},
        {"a title that differs by a word", L"P1", L"Acme, the makers", true},
        {"a title that differs by a blank elsewhere", L"P1", L"Acme,the maker", true},
        {"a long title cut by the older build", L"P2", L"Beta , made (in 2020 ) , sold", false},
        {"a newer row, the title read as the older build did", L"P3", L"Gamma, a page", false},
        {"the same title on another page", L"P4", L"Acme , the maker", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject record = Row({{L"HEADLINE", row.headline}, {L"PAM_RECORD_URLHASH", row.hash}});
        int newId = 0;
        int code = 0;
        CString err;
        const int stored = server->AddNewSpiderRecord(70, &newId, &record, 0, 3, nullptr, &err, &code);
        EXPECT_EQ(stored != 0, row.stored) << Utf8(err);
        EXPECT_EQ(code, row.stored ? 0 : 1);
    }
    // Cleared before the plans are read: the EXPLAIN statements name PAGES too, and a hook still
    // in place could append to reads while the loop walks it. It also holds a reference to that
    // local vector.
    service.failBoundRead = nullptr;
    // Three older rows and the three cases marked as stored make 6; the pattern leaves out the 200
    // fillers.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES WHERE URLHASH NOT LIKE 'Q%'"), L"6");
    // What the database was asked: each read of the sheet finds the page's rows through the index.
    ASSERT_FALSE(reads.empty());
    for (const CString& sql : reads) {
        SCOPED_TRACE(Utf8(sql));
        CStringArray values;
        values.Add(L"P1");
        // Remove works on a copy and returns how many question marks it took out, which is the
        // number of values to bind. The first is the hash, the rest get a title pattern: three
        // marks give P1, Acme%, Acme%.
        for (int marks = CString(sql).Remove(L'?'); marks > 1; --marks)
            values.Add(L"Acme%");
        COXRecordSet plan;
        CString error;
        // The engines explain differently: MariaDB names the chosen index in the key column,
        // SQLite mentions it inside the detail text.
        ASSERT_TRUE(service.ReadQueryRecords((cuts ? L"EXPLAIN " : L"EXPLAIN QUERY PLAN ") + sql, values,
                                             &plan, -1, &error))
            << Utf8(error);
        // Without this an empty plan would pass, because the loop below would check nothing.
        ASSERT_GT(plan.GetCount(), 0);
        for (int i = 0; i < plan.GetCount(); ++i) {
            if (cuts) {
                EXPECT_EQ(plan.GetAt(i)->GetValue(L"key"), L"PAGES_URLHASHIDX");
            } else {
                EXPECT_NE(plan.GetAt(i)->GetValue(L"detail").Find(L"PAGES_URLHASHIDX"), -1)
                    << Utf8(plan.GetAt(i)->GetValue(L"detail"));
            }
        }
    }
}

// The page check reads only the titles that start as the new one does up to its first closing
// punctuation or line break (a list page's records share its hash): each title an older build
// stored that reads as the new one must still be among them, whatever its first characters are to
// a LIKE pattern, and wherever the column cut it.
TEST_P(PageTitleTest, ANarrowedReadStillFindsEveryTitleThatReadsAlike) {
    // The same sheet as in the test before but without the index, since this test is about which
    // rows are found and not how.
    Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(20), URLHASH VARCHAR(50))");
    metadata.AddTemplate(TemplateRow(70, L"RES_PAGES", L"pages", L"PAGES"), DictRow(L"PAGES", L"PAGEID"),
                         {Field(1, L"PAGEID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"HEADLINE", 0, 20, {{L"TitleFlag", L"1"}}), Field(3, L"URLHASH", 0, 50)});
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    const bool cuts = GetParam() == Engine::MariaDB;
    // The first run, up to the comma, is longer than the column: a cut row holds just
    // "Supercalifragilistic". A search for the whole first word would miss it, so the text
    // searched for must not be longer than the column.
    const wchar_t* const longWord = L"Supercalifragilisticexpialidocious, a word";
    // Without blanks or punctuation the whole title is one run of 26 characters, so the column's
    // length alone limits what can be searched for. The variant among the cases differs at the
    // 16th character, well inside the 20 that are kept.
    const wchar_t* const longCjk = L"中华人民共和国国务院新闻办公室今天举行发布会介绍情况";
    // The rows of one list page as an older build stored them (cut where the engine cuts).
    const CString older[] = {
        L"%50 off, today",
        L"_id, a key",
        L"Wow! great, news",
        L"C:\\dir\\x, a path",
        L"[1] note, first",
        cuts ? CString(longWord).Left(20) : CString(longWord),
        L"...more, see",
        L", a comma first",
        L" Acme, the maker",
        L"北京今日天气晴朗，气温回升",
        cuts ? CString(longCjk).Left(20) : CString(longCjk),
        L"Head\r\n\r\nline",
    };
    int id = 100;
    for (const CString& headline : older) {
        CStringArray values;
        values.Add(COXStringHelper::toString(++id));
        values.Add(headline);
        values.Add(L"L1");
        CString error;
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO PAGES (PAGEID, HEADLINE, URLHASH) VALUES (?,?,?)", values,
                                     -1, &error, nullptr),
                  1)
            << Utf8(error);
    }
    // The percent sign and underscore are LIKE wildcards and must be matched as themselves. "%50
    // off , tomorrow" starts like a stored title, so it passes the narrowed read and is told apart
    // only by the full comparison. A title that begins with closing punctuation leaves little or
    // nothing to narrow by, and its row must be found even so.
    const struct {
        const char* name;
        const wchar_t* headline;
        bool stored;
    } cases[] = {
        {"a title starting with a percent sign", L"%50 off , today", false},
        {"one that differs after its first run", L"%50 off , tomorrow", true},
        {"a title starting with an underscore", L"_id , a key", false},
        {"the escape character in the first run", L"Wow! great , news", false},
        {"backslashes in the first run", L"C:\\dir\\x , a path", false},
        {"a bracket first", L"[1] note , first", false},
        {"a first run longer than the column", L"Supercalifragilisticexpialidocious , a word", false},
        {"closing punctuation first", L"...more , see", false},
        {"a blank before closing punctuation first", L" , a comma first", false},
        {"a blank first", L" Acme , the maker", false},
        {"CJK without blanks", L"北京今日天气晴朗 ，气温回升", false},
        {"CJK without blanks or punctuation, longer than the column", longCjk, false},
        {"CJK that differs within the column", L"中华人民共和国国务院新闻办公室明天举行", true},
        {"line breaks read as one", L"Head\r\nline", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject record = Row({{L"HEADLINE", row.headline}, {L"PAM_RECORD_URLHASH", L"L1"}});
        int newId = 0;
        int code = 0;
        CString err;
        const int stored = server->AddNewSpiderRecord(70, &newId, &record, 0, 3, nullptr, &err, &code);
        EXPECT_EQ(stored != 0, row.stored) << Utf8(err);
        EXPECT_EQ(code, row.stored ? 0 : 1);
    }
    // Twelve older rows plus the two cases marked as stored.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES"), L"14");

    // A check whose read fails stores nothing and says why.
    service.failBoundRead = [](const wchar_t* sql) { return CString(sql).Find(L"PAGES") >= 0; };
    // No stored title resembles this one, so it would be stored if the read worked; a 0 can come
    // only from the failed read.
    COXObject record = Row({{L"HEADLINE", L"new , title"}, {L"PAM_RECORD_URLHASH", L"L1"}});
    int newId = 0;
    CString err;
    EXPECT_EQ(server->AddNewSpiderRecord(70, &newId, &record, 0, 3, nullptr, &err, nullptr), 0);
    // Cleared before the count, whose statement names PAGES as well.
    service.failBoundRead = nullptr;
    // The database's own message reaches the caller unchanged.
    EXPECT_EQ(Utf8(err), "injected read failure");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES"), L"14");
}

TEST_P(RecordsTest, SnapshotsAreWrittenWithTheirCharsetDeclaredAsGb2312) {
    // The charset is rewritten only inside a meta tag, in either of its two forms; the same text
    // in a paragraph stays. The character 中 is the byte pair D6 D0 in GB2312, which shows that the
    // content is converted along with its declaration.
    const struct {
        const char* name;
        const wchar_t* html;
        const char* written;
    } rows[] = {
        {"content", L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">中",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\xd6\xd0"},
        {"meta charset", L"<meta charset=\"utf-8\"><p>x</p>", "<meta charset=\"gb2312\"><p>x</p>"},
        {"outside a meta", L"<p>charset=\"utf-8\"</p>\n<a title=\"q\">",
         "<p>charset=\"utf-8\"</p>\n<a title=\"q\">"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SNASHHTMLITEM snap;
        snap.nSaveFlag = 1;
        // The folder ends with a backslash, yet the path that comes back has a single forward
        // slash there, so the server tidies the end before adding the file name.
        snap.strSnashPath = CString::FromUtf8((m_folder.path() / "snaps").string().c_str()) + L"\\";
        snap.strSnashHtml = row.html;
        // The running number keeps the titles apart, so that no row is refused as a duplicate.
        // strSnashPath works both ways: it goes in as the folder and comes back as the file's full
        // path.
        int id =
            Add(Row({{L"TITLE", FormatText(L"s%d", ++n).c_str()}, {L"BODY", L"see #SNASHFILEPATH#"}}), &snap);
        ASSERT_GT(id, 0);
        EXPECT_EQ(snap.strSnashPath, CString::FromUtf8((m_folder.path() / "snaps").string().c_str()) + L"/" +
                                         NewsColumn(id, L"RECCODE") + L".htm");
        // Compared as raw bytes, because the file is in GB2312 and not in UTF-8.
        EXPECT_EQ(ReadBytes(snap.strSnashPath.ToUtf8().GetString()), row.written);
        EXPECT_EQ(NewsColumn(id, L"BODY"), L"see " + snap.strSnashPath);
    }
    SNASHHTMLITEM empty;
    // Saving is asked for but no folder is named: no path comes back, and the placeholder in BODY
    // stays unreplaced.
    empty.nSaveFlag = 1;
    empty.strSnashHtml = L"<p>";
    int id = Add(Row({{L"TITLE", L"nofolder"}, {L"BODY", L"#SNASHFILEPATH#"}}), &empty);
    EXPECT_EQ(empty.strSnashPath, L"");
    EXPECT_EQ(NewsColumn(id, L"BODY"), L"#SNASHFILEPATH#");

    // A relative folder lies in the application folder, not in the working folder.
    SNASHHTMLITEM relative;
    relative.nSaveFlag = 1;
    relative.strSnashPath = L"snaps-rel";
    relative.strSnashHtml = L"<p>relative</p>";
    ASSERT_GT(Add(Row({{L"TITLE", L"relative"}}), &relative), 0);
    const std::filesystem::path written = relative.strSnashPath.ToUtf8().GetString();
    EXPECT_EQ(written.parent_path(), m_folder.path() / "snaps-rel");
    EXPECT_TRUE(std::filesystem::exists(written));
    // Only meaningful because the test's working folder is not the application folder; a path
    // taken as it stands would have ended up here.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "snaps-rel"));
}

// The server takes plain function pointers, which cannot capture anything, so the test talks to
// its hooks through globals.
int g_hookAnswer = 1;
int g_notified = 0;
// Answers 0, which cancels the record, unless the parameter is 42. The second record can therefore
// be stored only if the value given to SetServerParam reaches the hook.
int Hook(int, SNASHHTMLITEM*, COXObject*, int, uintptr_t param) {
    return param == 42 ? g_hookAnswer : 0;
}
void Notify(int, int newId, COXObject*, int, uintptr_t) {
    g_notified = newId;
}

TEST_P(RecordsTest, AHookCancelsSilentlyAndTheNotificationSeesTheNewId) {
    server->SetServerParam(42);
    server->SetRecordCallback(&Hook);
    server->SetRecordNotify(&Notify);
    g_hookAnswer = 0;
    // Filled beforehand to show that a cancel by the hook leaves the error text alone and does not
    // merely clear it.
    CString err = L"untouched";
    EXPECT_EQ(Add(Row({{L"TITLE", L"no"}}), nullptr, nullptr, &err), 0);
    EXPECT_EQ(err, L"untouched");
    g_hookAnswer = 1;
    int id = Add(Row({{L"TITLE", L"yes"}}));
    EXPECT_EQ(g_notified, id);
    // The hook is detached before the parameter goes back to 0, since with any value but 42 it
    // would cancel each further record.
    server->SetRecordCallback(nullptr);
    server->SetRecordNotify(nullptr);
    server->SetServerParam(0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS"), L"1");
}

TEST_P(RecordsTest, AttachmentsAreMappedStoredAndCounted) {
    CString err;
    COXObject none = Row({{L"FileName", L"a.txt"}});
    // No attachment configuration has run yet, so the template id is still 0 and the call is
    // refused with that number in its message.
    EXPECT_EQ(server->AddSpiderAttachment(&none, 0, &err), 0);
    EXPECT_EQ(err, L"Spider Attachment Resource template ID=0");

    RunAction(L"CallInitializeSpiderAtt", AttachmentParams());
    // These are standard names, not columns; the configuration turns them into RECID, FNAME and
    // FURL, as the read below shows.
    COXObject att = Row({{L"RecordID", L"9"}, {L"FileName", L"a.txt"}, {L"FileURL", L"http://a/a.txt"}});
    ASSERT_EQ(server->AddSpiderAttachment(&att, 0, &err), 1) << Utf8(err);
    int attId = COXStringHelper::ParseINT(att.GetValue(L"ATTID"));
    ASSERT_GT(attId, 0) << "the new id comes back in the bag";
    EXPECT_EQ(
        Rows(L"SELECT RECID, FNAME, FURL, DLFLAG FROM NEWSATT", {L"RECID", L"FNAME", L"FURL", L"DLFLAG"}),
        L"9|a.txt|http://a/a.txt|");

    // With the save flag at 0 no file is touched: the call just records the download as done, so
    // an empty path is accepted.
    EXPECT_EQ(server->PutSpiderAttachment(attId, L"", 0, 0, 0, &err), 1);
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"1");
    // Emptied so that the next check can tell a call that left the flag alone from one that set
    // it.
    Exec(L"UPDATE NEWSATT SET DLFLAG=''");
    // An empty path is refused before the flag is written. A path that names no file, tried
    // further down, fails later and leaves the flag at 0.
    EXPECT_EQ(server->PutSpiderAttachment(attId, L"", 1, 0, 0, &err), 0);
    EXPECT_EQ(err, L"附件所在路径为空");
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"") << "the flag is not set for a file never stored";

    std::filesystem::path file = m_folder.path() / "apptmp" / "a.txt";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "content";
    // Once its content is in the database the source file is removed, which the next line checks.
    EXPECT_EQ(server->PutSpiderAttachment(attId, CString::FromUtf8(file.string().c_str()), 1, 0, 0, &err), 1)
        << Utf8(err);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"1");
    EXPECT_EQ(server->PutSpiderAttachment(attId, L"/nonexistent/b.txt", 1, 0, 0, &err), 0);
    EXPECT_EQ(Scalar(L"SELECT DLFLAG FROM NEWSATT"), L"0") << "a failed store sets the flag back";

    // Counting failures is optional: with no column named for it the call succeeds and changes
    // nothing.
    EXPECT_EQ(server->SetSpiderAttachmentFailed(attId, &err), 1) << "without a counter setting";
    EXPECT_EQ(Scalar(L"SELECT FAILS FROM NEWSATT"), L"0");
    RunAction(L"CallInitializeSpiderAtt",
              {{L"PAM_RECORDATT_RESID", L"60"}, {L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS"}});
    EXPECT_EQ(server->SetSpiderAttachmentFailed(attId, &err), 1) << Utf8(err);
    EXPECT_EQ(Scalar(L"SELECT FAILS FROM NEWSATT"), L"1");
    // The setting holds more than a column name. Pasted into an update it would also change FNAME,
    // so it is treated as no setting at all and the count stays at 1.
    RunAction(L"CallInitializeSpiderAtt",
              {{L"PAM_RECORDATT_RESID", L"60"}, {L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS=0,FNAME"}});
    EXPECT_EQ(server->SetSpiderAttachmentFailed(attId, &err), 1) << "a bad column switches the step off";
    EXPECT_EQ(Scalar(L"SELECT FAILS FROM NEWSATT"), L"1");

    COXObject emptyBag;
    // An empty bag names nothing to update and is answered with 0.
    EXPECT_EQ(server->UpdateSpiderAttachment(attId, &emptyBag, &err), 0);
    // An update takes the column's own name, FNAME, where adding used the standard FileName.
    COXObject change = Row({{L"FNAME", L"b.txt"}});
    EXPECT_EQ(server->UpdateSpiderAttachment(attId, &change, &err), 1) << Utf8(err);
    EXPECT_EQ(Scalar(L"SELECT FNAME FROM NEWSATT"), L"b.txt");
}

// A downloaded attachment kept 0 as its size, which the attachment page shows: recording the
// download writes the file's bytes into the size column the store names, for a file kept in the
// database (removed afterwards) and for one kept in a folder.
TEST_P(RecordsTest, ARecordedDownloadWritesTheFilesSize) {
    RunAction(L"CallInitializeSpiderAtt", AttachmentParams({{L"PAM_RECORDATT_FILESIZEFIELD", L"FSIZE"}}));
    CString err;
    std::filesystem::path folder = m_folder.path() / "apptmp";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        int saveToDb;
        const char* content;
    };
    // The two rows cover both ways of keeping a file. The expected sizes are 7 bytes for "content"
    // and 6 for the start of a PNG, whose first byte is outside ASCII, so a count of decoded
    // characters could differ.
    for (const Case& row :
         {Case{"kept-in-db.txt", 1, "content"}, Case{"kept-in-folder.png", 0, "\x89PNG\r\n"}}) {
        SCOPED_TRACE(row.name);
        COXObject att = Row({{L"FileName", CString::FromUtf8(row.name)}, {L"FileURL", L"http://a/x"}});
        ASSERT_EQ(server->AddSpiderAttachment(&att, 0, &err), 1) << Utf8(err);
        const int attId = COXStringHelper::ParseINT(att.GetValue(L"ATTID"));
        const std::filesystem::path file = folder / row.name;
        // Binary mode keeps the line break bytes as they are on every platform. The temporary
        // stream closes at the end of the statement, so the file is complete before the server
        // reads it.
        std::ofstream(file, std::ios::binary) << row.content;
        EXPECT_EQ(server->PutSpiderAttachment(attId, CString::FromUtf8(file.string().c_str()), row.saveToDb,
                                              0, 0, &err),
                  1)
            << Utf8(err);
        EXPECT_EQ(Scalar(L"SELECT FSIZE FROM NEWSATT WHERE ATTID=" + COXStringHelper::toString(attId)),
                  COXStringHelper::toString(static_cast<int>(std::string(row.content).size())));
    }
}

// The rows a stop or a crash left to fetch: not done, not link-only, not failed for good; of the
// site's records when a sheet is named.
TEST_P(RecordsTest, PendingAttachmentRowsOfASite) {
    Exec(L"ALTER TABLE NEWS ADD COLUMN SITEID INT");
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE, SITEID) VALUES (1, 'a', 7), (2, 'b', 8)");
    // Each row stands for one state: 2 is done, 3 failed once and is marked 0, 4 has three
    // failures, 5 has two, 6 is a link with save mode 2, 7 belongs to the other site, and 8 points
    // to a record that does not exist.
    Exec(
        L"INSERT INTO NEWSATT (ATTID, RECID, FURL, DLFLAG, FAILS, SPATH, SMODE) VALUES "
        L"(1, 1, 'http://h/1.png', NULL, 0, 'spider/1.png', 0), "
        L"(2, 1, 'http://h/2.png', '1', 0, 'spider/2.png', 0), "
        L"(3, 1, 'http://h/3.png', '0', 0, 'apptmp/3.png', 1), "
        L"(4, 1, 'http://h/4.png', '', 3, 'spider/4.png', 0), "
        L"(5, 1, 'http://h/5.png', NULL, 2, 'spider/5.png', 0), "
        L"(6, 1, 'http://h/6.png', NULL, 0, 'http://h/6.png', 2), "
        L"(7, 2, 'http://h/7.png', NULL, 0, 'spider/7.png', 0), "
        L"(8, 99, 'http://h/8.png', NULL, 0, 'spider/8.png', 0)");
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_SITEID", L"SITEID"}});
    RunAction(L"CallInitializeSpiderAtt",
              AttachmentParams({{L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT", L"FAILS"}}));
    // With a bound of 3, row 4 is left out and row 5, with two failures, is still in; a bound of 0
    // lifts the limit and brings row 4 back. With site and sheet both 0 no record is looked up, so
    // row 8 appears although its record 99 is missing.
    struct Case {
        const char* name;
        int siteId, sheetId, maxFailures;
        const wchar_t* expected;  // AttID:FileURL:SavePath:SaveMethod of each row
    } cases[] = {
        {"the site's rows", 7, 50, 3,
         L"1:http://h/1.png:spider/1.png:0 3:http://h/3.png:apptmp/3.png:1 5:http://h/5.png:spider/5.png:0"},
        {"no failure bound", 7, 50, 0, L"1 3 4 5"},
        {"another site", 8, 50, 3, L"7"},
        {"every site", 0, 0, 3, L"1 3 5 7 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COXRecordSet rows;
        CString err;
        ASSERT_EQ(server->ReadSpiderPendingAttachments(c.siteId, c.sheetId, 0, c.maxFailures, &rows, &err), 1)
            << Utf8(err);
        // A colon in the expected text asks for the full form of each row; without one just the
        // ids are compared.
        const bool full = CString(c.expected).Find(L':') >= 0;
        CString seen;
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            seen += (i ? L" " : L"") + row->GetValue(L"AttID");
            if (full)
                seen += L":" + row->GetValue(L"FileURL") + L":" + row->GetValue(L"SavePath") + L":" +
                        row->GetValue(L"SaveMethod");
        }
        EXPECT_EQ(seen, CString(c.expected));
    }

    // Without a download-flag column nothing is known to be pending.
    RunAction(L"CallInitializeSpiderAtt",
              {{L"PAM_RECORDATT_RESID", L"60"}, {L"PAM_RECORDATT_FILEURLFIELD", L"FURL"}});
    COXRecordSet rows;
    // The call succeeds with no rows, which is different from the failure below, and it accepts a
    // null error pointer.
    EXPECT_EQ(server->ReadSpiderPendingAttachments(0, 0, 0, 3, &rows, nullptr), 1);
    EXPECT_EQ(rows.GetCount(), 0);
    // The extra parameter overrides the usual template id with 61, which is not registered. That
    // is an error, not an empty result.
    RunAction(L"CallInitializeSpiderAtt", AttachmentParams({{L"PAM_RECORDATT_RESID", L"61"}}));
    CString err;
    EXPECT_EQ(server->ReadSpiderPendingAttachments(0, 0, 0, 3, &rows, &err), 0) << "no template 61";
}

// A pending row took its record's site through the sheet's template at the configuration
// database only: a site filing into a sheet of the application database left its files with no
// site (sent without its log-on), and a configuration sheet of the same id lent them the site of
// another table's record. A record of a site that is gone names no site: its files go with none
// (a site the user deletes has its rows given up at the delete).
TEST_P(RecordsTest, APendingRowTakesTheSiteOfItsRecordAtItsSheetsPosition) {
    Exec(L"ALTER TABLE NEWS ADD COLUMN SITEID INT");
    Exec(L"ALTER TABLE NEWSATT ADD COLUMN SHEETID INT");
    Exec(L"CREATE TABLE CLIPS (CLIPID INT PRIMARY KEY, SITEID INT)");
    Exec(L"CREATE TABLE BLOG (BLOGID INT PRIMARY KEY, SITEID INT)");
    // The id 51 is registered twice, for CLIPS at position 0 and for BLOG at position 1, so the id
    // alone does not say which table a record is in.
    metadata.AddTemplate(51, L"RES_CLIPS", L"CLIPS", L"CLIPID", {}, 0);
    metadata.AddTemplate(51, L"RES_BLOG", L"BLOG", L"BLOGID", {}, 1);
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE, SITEID) VALUES (1, 'a', 7)");
    Exec(L"INSERT INTO CLIPS (CLIPID, SITEID) VALUES (1, 8), (3, 9)");
    Exec(L"INSERT INTO BLOG (BLOGID, SITEID) VALUES (2, 9), (4, 12)");
    // A site's rule names its sheet by id and position together; this is what settles which of the
    // two tables a record number belongs to.
    AddSite(7, L"news", Rule(Row({{L"SYSRESID", L"50"}, {L"ResAtPos", L"0"}})));
    AddSite(8, L"clips", Rule(Row({{L"SYSRESID", L"51"}, {L"ResAtPos", L"0"}})));
    AddSite(9, L"blog", Rule(Row({{L"SYSRESID", L"51"}, {L"ResAtPos", L"1"}})));
    // Record 2 is found in BLOG with site 9, which files into sheet 51 at position 1, so 9 is
    // right. Record 3 is found in CLIPS with site 9 too, but that site does not file at position
    // 0, so the answer is 0. Record 4 names site 12, which was not added, and record 5 is in
    // neither table.
    struct Case {
        const char* name;
        int attId, sheetId, recordId;
        const wchar_t* site;
    } cases[] = {
        {"a sheet of the configuration database", 1, 50, 1, L"7"},
        {"a sheet of the application database", 2, 51, 2, L"9"},
        {"the configuration sheet of the same id", 3, 51, 1, L"8"},
        {"a record whose site files elsewhere", 4, 51, 3, L"0"},
        {"a record of a site that is gone", 5, 51, 4, L"0"},
        {"a record that is gone", 6, 51, 5, L"0"},
    };
    // The attachment row stores the sheet's id but no position, so the position has to be worked
    // out from the record and its site.
    for (const Case& c : cases)
        Exec(FormatText(L"INSERT INTO NEWSATT (ATTID, SHEETID, RECID, FURL, SPATH, SMODE) VALUES "
                        L"(%d, %d, %d, 'http://h/%d.png', 'spider/%d.png', 0)",
                        c.attId, c.sheetId, c.recordId, c.attId, c.attId)
                 .c_str());
    RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_SITEID", L"SITEID"}});
    RunAction(L"CallInitializeSpiderAtt", AttachmentParams({{L"PAM_RECORDATT_SHEETIDFIELD", L"SHEETID"}}));
    COXRecordSet rows;
    CString err;
    // Site and sheet are both 0, so all rows come back and each one has to find its own site.
    ASSERT_EQ(server->ReadSpiderPendingAttachments(0, 0, 0, 3, &rows, &err), 1) << Utf8(err);
    std::map<CString, CString> siteOf;
    for (int i = 0; i < rows.GetCount(); ++i)
        siteOf[rows.GetAt(i)->GetValue(L"AttID")] = rows.GetAt(i)->GetValue(L"SiteID");
    for (const Case& c : cases) {
        // A row missing from the answer would give an empty text here and not 0, so a lost row
        // fails the check as well.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(siteOf[COXStringHelper::toString(c.attId)], CString(c.site));
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, RecordsTest, ::testing::Values(Engine::SQLite), EngineName);
// PageTitleTest runs on both engines because they differ in cutting long titles. Although it
// derives from RecordsTest, the tests of that fixture are not repeated: GoogleTest registers a
// test under the fixture it names.
INSTANTIATE_TEST_SUITE_P(Engines, PageTitleTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
