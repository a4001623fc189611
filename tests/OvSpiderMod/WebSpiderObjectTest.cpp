// The persistence facade in process: site saves (pruning, hash, rule document), reads, records,
// URL logs, deletes, and the failures that must not read as success.
#include <filesystem>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"
#include "common/AppLogCapture.h"
#include "common/SpiderAppWorld.h"

namespace {

using SpiderObjects::CWebSpiderObject;

// Fixture for the cases that call the facade in process. The hash and log helpers sit here so that
// the tables below can show plain source texts and plain counts.
class WebSpiderObjectTest : public SpiderAppWorld {
protected:
    void TearDown() override {
        // The registration is cleared while the base class's world still stands, so the module's
        // pointer does not outlast the server it was compared with in these tests.
        SetSpiderServer(nullptr);
        SpiderAppWorld::TearDown();
    }
    // Expected hashes are computed from a readable source text, so a case states what goes into
    // the hash and not its digits.
    static CString Hash(const wchar_t* source) { return DataEncrypt::COXDataEncrypt::MakeStringHash(source); }
    static int ErrorLines(const AppLogCapture& log) {
        int count = 0;
        // With start position 0, rfind can match only at the front of the line. A line that merely
        // mentions ERROR further on is not counted.
        for (const std::string& line : log.Lines())
            count += line.rfind("ERROR", 0) == 0 ? 1 : 0;
        return count;
    }
};

TEST_P(WebSpiderObjectTest, TheModuleRegistersItsFacade) {
    // Pointers are compared, not contents: the module must hand out the very object the fixture
    // uses, and the same holds for the server.
    EXPECT_EQ(Facade(), GetWebSpiderObject());
    EXPECT_EQ(GetSpiderServer(), server);
}

TEST_P(WebSpiderObjectTest, SaveKeepsOnlyTheGatheringFieldsOfTheSheets) {
    // SUBID carries no SPIDERFLAG and COMMENT does. COMMENT is declared with 4, the type the table
    // below expects after the save.
    metadata.AddTemplate(TemplateRow(70, L"RES_NEWSSUB", L"评论", L"NEWSSUB"), DictRow(L"NEWSSUB", L"SUBID"),
                         {Field(1, L"SUBID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"COMMENT", 4, 0, {{L"SPIDERFLAG", L"1"}})});
    struct Case {
        const char* name;
        const wchar_t* field;
        // The site is made for sheet 50 and names 70 as its sub-sheet. Sheet 99 is neither, so
        // BODY falls away there although the field name itself is an ordinary one.
        int sheet;
        bool kept;
        int type;  // after the save, when kept
    } cases[] = {
        {"a gathering field takes the dictionary's type", L"TITLE", 50, true, 0},
        {"missing from the dictionary", L"NOSUCH", 50, false, 0},
        {"without SPIDERFLAG", L"USERID", 50, false, 0},
        {"a field of the sub-sheet", L"COMMENT", 70, true, 4},
        {"a field of another sheet", L"BODY", 99, false, 0},
    };
    SiteRulePtr site = MakeSite(L"p1", L"http://a.example/p", 50, {{L"SubSheetID", L"70"}});
    // Each field is added with type 3, which no kept row expects back. A 0 for TITLE or a 4 for
    // COMMENT after the save can therefore come only from the dictionary.
    for (const Case& row : cases)
        ASSERT_NE(site->AddSiteField(row.field, 3, row.sheet), nullptr) << row.name;
    CString err;
    int id = SaveSite(site.get(), &err);
    ASSERT_GT(id, 0) << Utf8(err);
    // Reading the site back shows what was stored, which the caller's object alone could not
    // prove.
    SiteRulePtr read(Facade()->ReadSpiderSiteInfo(id, 1, &err));
    ASSERT_NE(read, nullptr) << Utf8(err);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Both objects are checked because the save prunes the fields and sets the types in the
        // caller's own object as well as in the stored rule. A caller must not expect a dropped
        // field to survive its save.
        for (IOXSpiderSite* rule : {site.get(), read.get()}) {
            ISpiderSiteField* field = rule->FindSiteField(row.field, row.sheet);
            EXPECT_EQ(field != nullptr, row.kept);
            // The expectation above does not stop the test, so the null check is needed before the
            // type is read; for a dropped field, null is the right answer.
            if (field) {
                EXPECT_EQ(field->GetFieldType(), row.type);
            }
        }
    }
}

// Which gathered values hold page markup: the stored site's field rules of the record's sheet
// say it, a rule that keeps HTML tags markup, any other plain text; the module registers it.
TEST_P(WebSpiderObjectTest, TheSiteRulesSayWhichFieldsKeepMarkup) {
    // TITLE is declared on the sub-sheet too, with SPIDERFLAG so that the save keeps it. The same
    // name on two sheets is what makes a question without a sheet ambiguous.
    metadata.AddTemplate(TemplateRow(70, L"RES_NEWSSUB", L"评论", L"NEWSSUB"), DictRow(L"NEWSSUB", L"SUBID"),
                         {Field(1, L"SUBID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"COMMENT", 4, 0, {{L"SPIDERFLAG", L"1"}}),
                          Field(3, L"TITLE", 4, 0, {{L"SPIDERFLAG", L"1"}})});
    SiteRulePtr site = MakeSite(L"m1", L"http://m.example/p", 50, {{L"SubSheetID", L"70"}});
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 3, 50);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 2, 50);
    ISpiderSiteField* comment = site->AddSiteField(L"COMMENT", 3, 70);
    ISpiderSiteField* subTitle = site->AddSiteField(L"TITLE", 3, 70);
    ASSERT_TRUE(title && body && comment && subTitle);
    // This rule gets the same extraction method as the three in the loop but not the keep flag, so
    // the flag alone accounts for the difference between plain text and markup.
    title->SetExtractFieldMethod(2);
    for (ISpiderSiteField* kept : {body, comment, subTitle}) {
        kept->SetExtractFieldMethod(2);
        kept->SetKeepHtmlTag(1);
    }
    CString err;
    // The save has to come before the questions: they name the site by its id and are answered
    // from the stored rules, not from this object.
    const int id = SaveSite(site.get(), &err);
    ASSERT_GT(id, 0) << Utf8(err);
    // The lookup is by interface name, and dynamic_cast gives null when the registered object does
    // not offer these rules, hence the assertion before use.
    auto* rules = dynamic_cast<IFieldMarkupRules*>(app.QueryInterface(L"GUID_FIELDMARKUPRULES"));
    ASSERT_NE(rules, nullptr);
    COXRecordMarkup markup(rules);
    struct Case {
        const char* name;
        int site;
        int sheet;
        const wchar_t* field;
        // Three answers are possible, and kUnknown is the one for doubt: no site, no matching
        // rule, or rules that contradict each other.
        int expected;
    } cases[] = {
        {"a rule of plain text", id, 50, L"title", COXRecordMarkup::kPlain},
        {"the sub-sheet's rule of the same field", id, 70, L"TITLE", COXRecordMarkup::kMarkup},
        {"no sheet: the sheets' rules disagree", id, 0, L"TITLE", COXRecordMarkup::kUnknown},
        {"no sheet: one rule", id, 0, L"BODY", COXRecordMarkup::kMarkup},
        {"a rule that keeps tags", id, 50, L"BODY", COXRecordMarkup::kMarkup},
        {"the sub-sheet's rule", id, 70, L"COMMENT", COXRecordMarkup::kMarkup},
        {"a field no rule fills", id, 50, L"NEWSAUTHOR", COXRecordMarkup::kUnknown},
        {"another sheet's field", id, 50, L"COMMENT", COXRecordMarkup::kUnknown},
        {"a site that is gone", 999, 50, L"BODY", COXRecordMarkup::kUnknown},
        {"no site", 0, 50, L"BODY", COXRecordMarkup::kUnknown},
    };
    // TITLE shows the sheet's part. On sheet 50 it is plain, on sheet 70 it is markup, and with
    // sheet 0 the two disagree, so the answer is kUnknown. BODY has one rule, so sheet 0 still
    // gives kMarkup. The lower-case "title" row shows that the field name matches without regard
    // to case.
    for (const Case& row : cases)
        EXPECT_EQ(markup.FieldMarkup(row.site, row.sheet, row.field), row.expected) << row.name;
}

// A rule that keeps tags was taken to store markup whatever it read: a recognised title, a fallback
// page text or a feed's author is stored as text even so, and read as markup lost its line breaks,
// "a<b" and "&amp;". Only a rule that reads its value as markup stores kept markup.
TEST_P(WebSpiderObjectTest, TheRuleKindSaysWhetherAKeptValueIsMarkup) {
    auto* rules = dynamic_cast<IFieldMarkupRules*>(app.QueryInterface(L"GUID_FIELDMARKUPRULES"));
    ASSERT_NE(rules, nullptr);
    struct Case {
        const char* name;
        // The method decides how the two parameters are read. In these rows 2 takes a start and an
        // end text, 3 a pattern, 1 a named part of the page, and 5 a numbered value of the page or
        // feed.
        int method;
        const wchar_t* param1;
        // Its meaning depends on the first parameter too. "10" after TEXTCONTENT adds a second
        // possible source and makes the kept value undecided, while "10" after TEXTABSTRACT leaves
        // it markup.
        const wchar_t* param2;
        int keep;
        // The answer has to hold for whichever source fills the field. TEXTCONTENT with "10" may
        // store markup or text when tags are kept, so it is kUnknown; with tags not kept both are
        // text, so it is kPlain. With "9", the raw page, it stays kUnknown either way.
        int expected;
    } cases[] = {
        {"between texts, kept", 2, L"<div>", L"</div>", 1, COXRecordMarkup::kMarkup},
        {"a pattern, kept", 3, L"<p>(.*)</p>", L"", 1, COXRecordMarkup::kMarkup},
        {"the recognised body, kept", 1, L"TEXTCONTENT", L"", 1, COXRecordMarkup::kMarkup},
        {"the recognised abstract, kept", 1, L"TEXTABSTRACT", L"10", 1, COXRecordMarkup::kMarkup},
        {"the recognised title, kept", 1, L"TEXTTITLE", L"", 1, COXRecordMarkup::kUnknown},
        {"the body or the link title", 1, L"TEXTCONTENT", L"1", 1, COXRecordMarkup::kUnknown},
        {"the body or the page text", 1, L"TEXTCONTENT", L"10", 1, COXRecordMarkup::kUnknown},
        {"the body or the page's lines", 1, L"TEXTCONTENT", L"11", 1, COXRecordMarkup::kUnknown},
        {"the body or the page title", 1, L"textcontent", L"18", 1, COXRecordMarkup::kUnknown},
        {"the body or the raw page", 1, L"TEXTCONTENT", L"9", 1, COXRecordMarkup::kUnknown},
        {"a feed's description, kept", 5, L"23", L"", 1, COXRecordMarkup::kMarkup},
        {"a feed's content, kept", 5, L"24", L"", 1, COXRecordMarkup::kMarkup},
        {"a feed's author, kept", 5, L"16", L"", 1, COXRecordMarkup::kUnknown},
        {"the page text, kept", 5, L"10", L"", 1, COXRecordMarkup::kUnknown},
        {"a script alone, kept", 0, L"", L"", 1, COXRecordMarkup::kUnknown},
        {"between texts", 2, L"<div>", L"</div>", 0, COXRecordMarkup::kPlain},
        {"the recognised body", 1, L"TEXTCONTENT", L"10", 0, COXRecordMarkup::kPlain},
        {"the raw page", 5, L"9", L"", 0, COXRecordMarkup::kUnknown},
        {"the body or the raw page, tags not kept", 1, L"TEXTCONTENT", L"9", 0, COXRecordMarkup::kUnknown},
    };
    int n = 0;
    for (const Case& row : cases) {
        ++n;
        const CString code = L"k" + COXStringHelper::toString(n);
        const CString url = L"http://k" + COXStringHelper::toString(n) + L".example/p";
        SiteRulePtr site = MakeSite(code.GetString(), url.GetString(), 50, {});
        ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
        ASSERT_NE(body, nullptr) << row.name;
        body->SetExtractFieldMethod(row.method);
        body->SetExtractParam1(row.param1);
        body->SetExtractParam2(row.param2);
        body->SetKeepHtmlTag(row.keep);
        CString err;
        const int id = SaveSite(site.get(), &err);
        ASSERT_GT(id, 0) << row.name << ": " << Utf8(err);
        // A new reader for each row, so an answer given for an earlier site cannot stand in for
        // this one.
        COXRecordMarkup markup(rules);
        EXPECT_EQ(markup.FieldMarkup(id, 50, L"BODY"), row.expected) << row.name;
    }
}

// The hash counted the post data the other way round from stored sites and backups: a site that
// sends post data had it counted, one that does not had it left out.
TEST_P(WebSpiderObjectTest, TheSiteHashCountsPostDataAsStoredSitesDo) {
    struct Case {
        const char* name;
        const wchar_t* url;
        int needPost;
        const wchar_t* post;
        const wchar_t* source;
    } cases[] = {
        {"post data sent", L"http://h.example/a/", 1, L"q=1", L"http://h.example/a50"},
        {"post data not sent", L"http://h.example/b//", 0, L"q=1", L"http://h.example/b50q=1"},
        {"empty post data", L"http://h.example/c", 0, L"", L"http://h.example/c50"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site =
            MakeSite(L"h", row.url, 50,
                     {{L"NeedPostData", COXStringHelper::toString(row.needPost)}, {L"PostData", row.post}});
        // row is a reference into the array, so its address minus the start is its index, giving
        // codes h0, h1 and h2. With distinct codes, the hash is what tells these sites apart or
        // joins them.
        site->SetSiteCode(CString(L"h") + COXStringHelper::toString(static_cast<int>(&row - cases)));
        CString err;
        EXPECT_GT(SaveSite(site.get(), &err), 0) << Utf8(err);
        // The save leaves the hash in the caller's object; the next line checks that the static
        // function gives the same value for it.
        EXPECT_EQ(site->GetHashCode(), Hash(row.source));
        EXPECT_EQ(CWebSpiderObject::MakeSiteHash(site.get()), Hash(row.source));
    }
    // Two sites that send post data are one site whatever their post data; two that do not send
    // it are two sites when their post data differ.
    SiteRulePtr same =
        MakeSite(L"s2", L"http://h.example/a", 50, {{L"NeedPostData", L"1"}, {L"PostData", L"q=2"}});
    CString err;
    EXPECT_EQ(SaveSite(same.get(), &err), 0);
    EXPECT_FALSE(err.IsEmpty());
    EXPECT_GT(SaveNewSite(L"s3", L"http://h.example/b", 50, {{L"PostData", L"other"}}), 0);
}

// A site stored by an earlier save holds the hash with its post data counted the other way round;
// the same rule saved as a new site is still refused as that site, and the stored site itself
// saves again.
TEST_P(WebSpiderObjectTest, ASiteStoredWithTheEarlierHashIsStillTheSameSite) {
    struct Case {
        const char* name;
        const wchar_t* url;
        const wchar_t* needPost;
        const wchar_t* earlierSource;
    } cases[] = {
        {"sends post data", L"http://e.example/a", L"1", L"http://e.example/a50q=1"},
        {"sends none", L"http://e.example/b", L"0", L"http://e.example/b50"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const int n = static_cast<int>(&row - cases);
        SiteRulePtr stored = MakeSite((L"e" + COXStringHelper::toString(n)).GetString(), row.url, 50,
                                      {{L"NeedPostData", row.needPost}, {L"PostData", L"q=1"}});
        CString err;
        const int id = SaveSite(stored.get(), &err);
        ASSERT_GT(id, 0) << Utf8(err);
        // The hash is written straight into the table, because a save through the facade would
        // store the current form.
        Exec(
            FormatText(L"UPDATE SYSSPIDERSITE SET HASHCODE='%s' WHERE SITEID=%d", Hash(row.earlierSource), id)
                .c_str());
        // The code differs from the stored site's (f0 against e0), so the refusal below cannot
        // come from an equal code.
        SiteRulePtr again = MakeSite((L"f" + COXStringHelper::toString(n)).GetString(), row.url, 50,
                                     {{L"NeedPostData", row.needPost}, {L"PostData", L"q=1"}});
        EXPECT_EQ(SaveSite(again.get(), &err), 0);
        // The refusal names the address, by which the user can find the site that is already
        // there.
        EXPECT_NE(err.Find(row.url), -1) << Utf8(err);
        err.Empty();
        // The stored site finds its own row under the earlier hash. That is no duplicate, so the
        // save must return the same id and not 0.
        EXPECT_EQ(SaveSite(stored.get(), &err), id) << Utf8(err);
    }
}

TEST_P(WebSpiderObjectTest, TheStoredRuleReadsBackWithItsReference) {
    // The base site is saved first because the child refers to it by id. BASEONLY is set on the
    // base alone, so finding it on the child proves that the reference was followed.
    int base = SaveNewSite(L"base", L"http://r.example/base", 50, {{L"BASEONLY", L"b"}});
    SiteRulePtr site = MakeSite(L"child", L"http://r.example/child", 50,
                                {{L"RefSiteID", COXStringHelper::toString(base)}, {L"RefSiteAtPos", L"1"}});
    int id = SaveSite(site.get());
    ASSERT_GT(id, 0);
    // The rule document must be in its own column, beside the plain columns of the site row.
    EXPECT_FALSE(
        Scalar(FormatText(L"SELECT SITERULE FROM SYSSPIDERSITE WHERE SITEID=%d", id).c_str()).IsEmpty());
    CString err;
    SiteRulePtr read(Facade()->ReadSpiderSiteInfo(id, 1, &err));
    ASSERT_NE(read, nullptr) << Utf8(err);
    EXPECT_EQ(read->GetSiteID(), id);
    EXPECT_EQ(read->GetSiteURL(), L"http://r.example/child");
    EXPECT_EQ(read->GetHashCode(), site->GetHashCode());
    EXPECT_EQ(read->GetProp(L"BASEONLY"), L"b") << "the referenced site's settings lie under its own";

    // An id without a row gives null, not an empty site, so callers must test the pointer before
    // using it.
    EXPECT_EQ(Facade()->ReadSpiderSiteInfo(999, 1, &err), nullptr);
}

TEST_P(WebSpiderObjectTest, RecordsLogsAndDeletesReachTheServer) {
    int id = SaveNewSite(L"d1", L"http://d.example/");
    ISpiderObject* facade = Facade();
    CString err;

    SNASHHTMLITEM snap;
    snap.nSaveFlag = 1;
    // The path works both ways: a folder with its trailing slash goes in, and the full path of the
    // written page comes out. An item used for a second record needs its folder set again.
    snap.strSnashPath = CString::FromUtf8((m_folder.path() / "snaps").string().c_str()) + L"/";
    snap.strSnashHtml = L"<html>page</html>";
    COXObject record = Row({{L"TITLE", L"t1"}, {L"BODY", L"b"}});
    int recordId = 0;
    // The return value only tells success; the new record's id comes back through the pointer.
    ASSERT_EQ(facade->AddNewSpiderRecord(50, &recordId, &record, 1, &snap, &err), 1) << Utf8(err);
    EXPECT_GT(recordId, 0);
    EXPECT_NE(snap.strSnashPath.Right(1), L"/") << "the item ends with the written file";
    EXPECT_TRUE(std::filesystem::exists(snap.strSnashPath.ToUtf8().GetString()));

    CStringArray hashes;
    // A site's log is opened before addresses are saved to it and closed afterwards. Opening it
    // again is what shows that the saved hash was stored and not just held in memory.
    ASSERT_EQ(facade->OpenSpiderSiteLog(L"d1", hashes, &err, 0, nullptr, nullptr), 1) << Utf8(err);
    COXObject row = Row({{L"URLHASH", L"h1"}, {L"URLADDR", L"http://d.example/1"}, {L"SPIDERFLAG", L"2"}});
    EXPECT_EQ(facade->SaveSpiderSiteURLLog(L"d1", &row, &err), 1) << Utf8(err);
    EXPECT_EQ(facade->CloseSpiderSiteLog(L"d1", &err), 1);
    // Emptied so that the single hash counted below can come only from the second open.
    hashes.RemoveAll();
    ASSERT_EQ(facade->OpenSpiderSiteLog(L"d1", hashes, &err, 0, nullptr, nullptr), 1);
    ASSERT_EQ(hashes.GetSize(), 1);
    EXPECT_EQ(hashes[0], L"h1");
    EXPECT_EQ(facade->CloseSpiderSiteLog(L"d1", &err), 1);
    // Checked while the site still exists; without this, the file's absence after the delete would
    // prove nothing.
    EXPECT_TRUE(std::filesystem::exists(AppLog("site_d1.log")));

    EXPECT_EQ(facade->SetSiteSpiderStatus(id, 1, &err), 1) << Utf8(err);
    EXPECT_EQ(facade->EnableSpiderWebSite(COXStringHelper::toString(id), 0, &err), 1) << Utf8(err);
    EXPECT_EQ(Scalar(FormatText(L"SELECT ENABLEFLAG FROM SYSSPIDERSITE WHERE SITEID=%d", id).c_str()), L"0");

    // The delete comes last because the steps above need the site's row. It must take the site's
    // log file with it, not only the row.
    EXPECT_EQ(facade->DeleteSpiderWebSite(COXStringHelper::toString(id), 1, &err), 1) << Utf8(err);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"0");
    EXPECT_FALSE(std::filesystem::exists(AppLog("site_d1.log")));
}

TEST_P(WebSpiderObjectTest, WithoutTheServerEveryOperationFailsWithItsText) {
    // Both ways to the server are cut, the registered interface and the module's own pointer, and
    // a new facade is made afterwards so that it cannot hold a server found earlier.
    app.RegisterInterface(L"GUID_OVSPIDERSERVER", nullptr);
    SetSpiderServer(nullptr);
    CWebSpiderObject facade;
    AppLogCapture log;
    CString err;
    COXObject values = Row({{L"SITECODE", L"x"}});
    int id = 0;
    EXPECT_EQ(facade.AddNewSpiderWebSite(&id, &values, 1, &err), 0);
    EXPECT_EQ(err, L"the gathering server module is not loaded");
    // Emptied so that the same text must be written again by the second operation and is not left
    // over from the first.
    err.Empty();
    EXPECT_EQ(facade.ClearSpiderSiteLog(L"1", &err), 0);
    EXPECT_EQ(err, L"the gathering server module is not loaded");
    EXPECT_EQ(facade.ReadSpiderSiteInfo(1, 1, &err), nullptr);
    // One line for each of the three failed calls, unlike an invalid mode, which is logged once
    // for the facade.
    EXPECT_EQ(ErrorLines(log), 3);
}

TEST_P(WebSpiderObjectTest, TheModeDefaultsToInProcessAndAnotherValueFails) {
    // The key is removed, not set to "0", since the default applies when there is no value at all.
    app.GetAppUserParams()->RemoveKey(L"AppDBConnMthd");
    {
        CWebSpiderObject facade;
        CString err;
        int id = 0;
        // This call takes the row's values as they are given, so the test supplies a HASHCODE
        // itself.
        COXObject values =
            Row({{L"SITECODE", L"m0"}, {L"SITEURL", L"http://m.example/"}, {L"HASHCODE", L"m0"}});
        EXPECT_EQ(facade.AddNewSpiderWebSite(&id, &values, 1, &err), 1) << Utf8(err);
        EXPECT_GT(id, 0);
        // The table is emptied so that the count of 0 below speaks only for the calls made under
        // an invalid mode.
        Exec(L"DELETE FROM SYSSPIDERSITE");
    }
    for (const wchar_t* value : {L"2", L"-1"}) {
        SCOPED_TRACE(Utf8(value));
        app.SetAppUserParam(L"AppDBConnMthd", value);
        // A facade keeps the mode it has read, so each value needs a new one, made after the
        // parameter is set.
        CWebSpiderObject facade;
        AppLogCapture log;
        CString err;
        int id = 0;
        COXObject values = Row({{L"SITECODE", L"x"}});
        EXPECT_EQ(facade.AddNewSpiderWebSite(&id, &values, 1, &err), 0);
        EXPECT_EQ(err, CString(L"invalid AppDBConnMthd value: ") + value);
        EXPECT_EQ(facade.ReadSpiderSiteInfo(1, 1, &err), nullptr);
        EXPECT_EQ(facade.SetSpiderAttachmentFailed(1, &err), 0);
        // Three calls fail but only one line is written. The facade for the second value writes
        // its own line, which is why the capture is created inside the loop.
        EXPECT_EQ(ErrorLines(log), 1) << "one line per run";
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), L"0");
    }
}

ORVO_SPIDER_APP_SUITE(WebSpiderObjectTest);

}  // namespace
