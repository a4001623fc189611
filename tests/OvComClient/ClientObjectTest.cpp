// The metadata object over real SQLite files: templates at both positions with their parts, codes,
// the release of position-1 templates, the script route, template documents, stored scripts, the
// GUI configuration and concurrent readers.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>

#include "MetadataTestSupport.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "common/AppLogCapture.h"

namespace {

// Runs the metadata object against small sets of rows and watches when it reads, when it reuses
// and when it gives up. The fixture stores the same templates for both positions, so a test can
// compare position 0 with position 1 or switch position 1 to a script through system parameters.
// Many checks follow one pattern: read, change the row, read again. The old value means the cache
// answered, and the new one means that a release or clear reached the source.
const wchar_t kMissing[] = L"未找到资源编号为:%d的资源模板";

class ClientObjectTest : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        // A fatal failure in the base only ends the base's SetUp, so it has to be checked before
        // the inserts.
        if (HasFatalFailure())
            return;
        // Template 10 over SITES with its dictionary, two fields, a link and function values;
        // template 20 over a table without a dictionary row; the two templates that name the
        // function-value owners.
        ExecBoth(L"INSERT INTO SYSRESTEMPL VALUES(1,'RES_SYSRESTEMPL','templates','SYSRESTEMPL','','')");
        ExecBoth(L"INSERT INTO SYSRESTEMPL VALUES(2,'RES_SYSFIELDDICT','fields','SYSFIELDDICT','','')");
        // Carries two filters on purpose: A=1 in its own column and B=2 inside the property
        // document. The load test expects B=2.
        ExecBoth(
            L"INSERT INTO SYSRESTEMPL VALUES(10,'Res_Sites','Sites','SITES','A=1',"
            L"'<ROOT><FILTERSQL>B=2</FILTERSQL></ROOT>')");
        ExecBoth(L"INSERT INTO SYSRESTEMPL VALUES(20,'RES_NODICT','No dictionary','NODICT','','')");
        ExecBoth(L"INSERT INTO SYSTABLEDICT VALUES('SITES','Sites table','SITEID')");
        // Field 102 goes in before 101 but has the higher table order, 2 against 1, so a list in
        // insertion order would be noticed.
        ExecBoth(
            L"INSERT INTO SYSFIELDDICT "
            L"VALUES(102,'SITES','SITENAME',0,2,'<ROOT><READONLY>1</READONLY></ROOT>')");
        ExecBoth(L"INSERT INTO SYSFIELDDICT VALUES(101,'SITES','SITEID',2,1,'')");
        // A field for the table that has no dictionary row. It lets the load test show that the
        // fields are left out along with the missing dictionary.
        ExecBoth(L"INSERT INTO SYSFIELDDICT VALUES(201,'NODICT','X',0,1,'')");
        ExecBoth(L"INSERT INTO SYSRESLINK VALUES(1,10,11,'SITEID','OWNERID')");
        ExecBoth(L"INSERT INTO SYSAPPFUNC VALUES(1,'EXPORTABLE')");
        // The first value names the owning template, the second the row within it: 1 and 10 mean
        // template 10 itself, while 2 and 102 below mean field 102.
        ExecBoth(L"INSERT INTO SYSAPPFUNCDICT VALUES(1,10,1,'1',0)");
        // Template 20 has a function value too, so its absence after loading is due to the missing
        // dictionary and not to missing data.
        ExecBoth(L"INSERT INTO SYSAPPFUNCDICT VALUES(1,20,1,'1',0)");
        ExecBoth(L"INSERT INTO SYSAPPFUNCDICT VALUES(2,102,1,'yes',10)");
    }

    // A stored script; encrypted under key when key is not null.
    void StoreScript(int id, const CString& text, const wchar_t* key = nullptr) {
        CString stored = key ? DataEncrypt::COXDataEncrypt::EncryptStringByDes(text, key) : text;
        // The last column tells the reader whether to decrypt. The key itself is not stored with
        // the script.
        Exec(config, L"INSERT INTO SYSAPPSCRIPT VALUES(?,?,?)",
             {COXStringHelper::toString(id), stored, CString(key ? L"1" : L"0")});
    }
    // Builds the expected error text for an id; a lookup by an unknown code reports the id -1.
    CString Missing(int id) {
        CString text;
        text.Format(kMissing, id);
        return text;
    }
};

// Follows one template from its row to all its parts, then a second one whose table has no
// dictionary row.
TEST_F(ClientObjectTest, LoadsATemplateWithItsParts) {
    CString error;
    IResObject* sites = metadata->GetResObject(10, 0, &error);
    ASSERT_NE(sites, nullptr) << Utf8(error);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(sites->GetSysResName(), L"Sites");
    EXPECT_EQ(sites->GetFilterSQL(), L"B=2") << "ResProp wins over the column";
    EXPECT_EQ(sites->GetProp(L"EXPORTABLE"), L"1") << "the template's function value";
    EXPECT_EQ(sites->GetTableDict()->GetKeyFieldName(), L"SITEID");
    CArray<ISysTableField*>* fields = sites->GetTableFields()->GetFields();
    ASSERT_EQ(fields->GetSize(), 2);
    EXPECT_EQ(fields->GetAt(0)->GetFieldName(), L"SITEID") << "by TABLEORDER";
    ISysTableField* name = sites->GetTableFields()->GetFieldByID(102);
    // READONLY is not a column value here; it comes from the field's own property document.
    EXPECT_EQ(name->GetReadonly(), 1);
    EXPECT_EQ(name->GetProp(L"EXPORTABLE"), L"yes") << "the field's function value";
    ASSERT_EQ(sites->GetResLinks()->GetSize(), 1);
    EXPECT_EQ(sites->GetResLinks()->GetAt(0)->GetLinkResField(), L"OWNERID");
    EXPECT_EQ(metadata->GetResObject(10, 0, nullptr), sites) << "cached";

    // A missing dictionary does not make the load fail. The parts are present but empty, so
    // callers can use them without a null check.
    IResObject* bare = metadata->GetResObject(20, 0, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetTableDict()->GetTableName(), L"");
    EXPECT_EQ(bare->GetTableFields()->GetFields()->GetSize(), 0);
    EXPECT_EQ(bare->GetResLinks()->GetSize(), 0);
    CString value;
    // Looks in the bag directly instead of calling GetProp, because GetProp adds a name it does
    // not find and so could not show that the name was absent.
    EXPECT_FALSE(bare->GetProps()->Lookup(L"EXPORTABLE", value)) << "no function values without a dictionary";
}

TEST_F(ClientObjectTest, MissingTemplatesAndCodes) {
    CString error = L"untouched";
    // Id 0 is turned down without a message, so the caller's text survives. An id that is merely
    // unknown, such as 99, does write one.
    EXPECT_EQ(metadata->GetResObject(0, 0, &error), nullptr);
    EXPECT_EQ(error, L"untouched");
    EXPECT_EQ(metadata->GetResObject(99, 0, &error), nullptr);
    EXPECT_EQ(error, Missing(99));
    EXPECT_EQ(metadata->GetResObject(99, 0, nullptr), nullptr);

    IResObject* sites = metadata->GetResObject(10, 0, nullptr);
    // Codes are matched without regard to case: the stored code is Res_Sites, and the same object
    // as by id comes back.
    EXPECT_EQ(metadata->GetResObjectByCode(L"res_sites", 0, nullptr), sites);
    EXPECT_EQ(metadata->GetResObjectID(L"RES_SITES", 0), 10);
    EXPECT_EQ(metadata->GetResObjectID(L"nope", 0), -1);
    error.Empty();
    EXPECT_EQ(metadata->GetResObjectByCode(L"NOPE", 0, &error), nullptr);
    // The lookup by code first turns the code into an id. An unknown code becomes -1, and that is
    // the number the message carries.
    EXPECT_EQ(error, Missing(-1));
    // The answer -1 is cached: a row added later is not seen
    ExecBoth(L"INSERT INTO SYSRESTEMPL VALUES(30,'NOPE','late','SITES','','')");
    // Asked with another spelling than before, so this also shows that the cached answer is found
    // without regard to case.
    EXPECT_EQ(metadata->GetResObjectID(L"Nope", 0), -1);
    // until the cache is cleared.
    metadata->ClearCache();
    EXPECT_EQ(metadata->GetResObjectID(L"Nope", 0), 30);
}

// Answers a single text id in a single section and hands back the default otherwise, so other
// texts stay as they are.
class TextPackage : public CObject, public ILanguagePackage {
public:
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                              const wchar_t* section) override {
        if (CString(section) == L"APPCOMCLIENT" && CString(id) == L"ID_OVCOMCLIENT_NORESOBJECT")
            return L"no template %d";
        return defaultText;
    }
};

// The package supplies only the pattern; the metadata object fills in the id, so 98 gives "no
// template 98".
TEST_F(ClientObjectTest, MissingTemplateTextComesFromTheLanguagePackage) {
    TextPackage package;
    app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &package);
    CString error;
    EXPECT_EQ(metadata->GetResObject(98, 0, &error), nullptr);
    EXPECT_EQ(error, L"no template 98");
}

// The doubled quotes are SQL escapes; the stored code is O'NEIL and the table name T'Q. Pasted
// into a statement as they are, either would end the string literal early, so finding the
// template, its dictionary and its field shows they are passed as values.
TEST_F(ClientObjectTest, QuotesInTableNamesAndCodesAreValues) {
    ExecBoth(L"INSERT INTO SYSRESTEMPL VALUES(40,'O''NEIL','quoted','T''Q','','')");
    ExecBoth(L"INSERT INTO SYSTABLEDICT VALUES('T''Q','quoted','ID')");
    ExecBoth(L"INSERT INTO SYSFIELDDICT VALUES(401,'T''Q','ID',2,1,'')");
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        IResObject* quoted = metadata->GetResObjectByCode(L"o'neil", position, nullptr);
        ASSERT_NE(quoted, nullptr);
        EXPECT_EQ(quoted->GetSYSRESID(), 40);
        EXPECT_EQ(quoted->GetTableDict()->GetKeyFieldName(), L"ID");
        EXPECT_NE(quoted->GetTableFields()->GetFieldByID(401), nullptr);
    }
}

// The two positions keep separate objects for the same id. Both ways of releasing must drop the
// position-1 object and leave the position-0 object and its address alone.
TEST_F(ClientObjectTest, PositionsReadOnceAndReleaseOnlyPositionOne) {
    IResObject* fromConfig = metadata->GetResObject(10, 0, nullptr);
    IResObject* fromApp = metadata->GetResObject(10, 1, nullptr);
    ASSERT_TRUE(fromConfig && fromApp);
    EXPECT_NE(fromConfig, fromApp);
    ExecBoth(L"UPDATE SYSRESTEMPL SET SYSRESNAME='Renamed' WHERE SYSRESID=10");
    EXPECT_EQ(metadata->GetResObject(10, 0, nullptr)->GetSysResName(), L"Sites");
    EXPECT_EQ(metadata->GetResObject(10, 1, nullptr)->GetSysResName(), L"Sites") << "read once";

    const struct {
        const char* name;
        std::function<void(COXClientObject&)> release;
    } kReleases[] = {
        {"ReleaseResObjects", [](COXClientObject& m) { EXPECT_EQ(m.ReleaseResObjects(), 1); }},
        {"RemoveResObject", [](COXClientObject& m) { EXPECT_EQ(m.RemoveResObject(10), 1); }},
    };
    const wchar_t* names[] = {L"Again", L"Third"};
    for (size_t i = 0; i < std::size(kReleases); ++i) {
        SCOPED_TRACE(kReleases[i].name);
        // The row is renamed before each release, so a fresh read can be told from a cached one:
        // "Again" in the first round, "Third" in the second.
        ExecBoth(CString(L"UPDATE SYSRESTEMPL SET SYSRESNAME='") + names[i] + L"' WHERE SYSRESID=10");
        kReleases[i].release(*metadata);
        EXPECT_EQ(metadata->GetResObject(10, 0, nullptr), fromConfig);
        EXPECT_EQ(fromConfig->GetSysResName(), L"Sites") << "the position-0 object stays valid";
        IResObject* reread = metadata->GetResObject(10, 1, nullptr);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->GetSysResName(), names[i]);
        // The lookup by code must lead to the new object as well, not to the one just released.
        EXPECT_EQ(metadata->GetResObjectByCode(L"RES_SITES", 1, nullptr), reread);
    }
    // After RemoveResObject the release list no longer holds the old object; releasing again
    // touches only the current one.
    EXPECT_EQ(metadata->ReleaseResObjects(), 1);
    EXPECT_EQ(metadata->RemoveResObject(10), 1) << "nothing cached: still 1";
}

// A template document as the script route and CreateResObjectFromXML read it.
CString TemplateDocument(bool withTemplate, bool withParts) {
    // Each part is a complete document stored as text inside the outer one, so a reader has to
    // parse twice: first the envelope, then the part.
    COXXMLParam document;
    if (withTemplate)
        document.SetStringParam(L"SYSRESTEMPL",
                                L"<ROOT><SYSRESID>50</SYSRESID><SYSRESCODE>Res_Script</"
                                L"SYSRESCODE><TABLENAME>S</TABLENAME></ROOT>");
    // Independent of the first flag, so a document can also have parts without a template, which
    // the reader must refuse.
    if (withParts) {
        document.SetStringParam(L"TABLEDICT",
                                L"<ROOT><TABLENAME>S</TABLENAME><KEYFIELDNAME>K</KEYFIELDNAME></ROOT>");
        COXRecordSet fields;
        COXObject field;
        field.SetAt(L"FIELDID", L"7");
        field.SetAt(L"FIELDNAME", L"K");
        fields.Add(new COXObject(field));
        document.SetStringParam(L"TABLEFIELDS", fields.RecordsToXML());
        COXRecordSet links;
        COXObject link;
        link.SetAt(L"LINKRESID", L"10");
        links.Add(new COXObject(link));
        document.SetStringParam(L"SYSRESLINKS", links.RecordsToXML());
    }
    return document.GetXML();
}

TEST_F(ClientObjectTest, TemplateDocuments) {
    struct Release {
        // Objects made from a document belong to the caller. Releasing them through the smart
        // pointer also covers an ASSERT that leaves the test early.
        void operator()(IResObject* r) const { r->Release(); }
    };
    std::unique_ptr<IResObject, Release> whole(
        metadata->CreateResObjectFromXML(TemplateDocument(true, true)));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetSYSRESID(), 50);
    EXPECT_EQ(whole->GetTableDict()->GetKeyFieldName(), L"K");
    // The field is stored as K and asked for as k, so field names ignore case.
    ASSERT_NE(whole->GetTableFields()->GetFieldByName(L"k"), nullptr);
    ASSERT_EQ(whole->GetResLinks()->GetSize(), 1);
    EXPECT_EQ(whole->GetResLinks()->GetAt(0)->GetLinkResID(), 10);

    // The template part alone is enough; the fields and links are then empty lists.
    std::unique_ptr<IResObject, Release> alone(
        metadata->CreateResObjectFromXML(TemplateDocument(true, false)));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetTableFields()->GetFields()->GetSize(), 0);
    EXPECT_EQ(alone->GetResLinks()->GetSize(), 0);

    // The other way round fails: without the template part there is no object, even though the
    // dictionary, fields and links are there.
    EXPECT_EQ(metadata->CreateResObjectFromXML(TemplateDocument(false, true)), nullptr);
    EXPECT_EQ(metadata->CreateResObjectFromXML(L""), nullptr);
    AppLogCapture log(3);
    // The outer document is well formed. Only after unescaping does the part turn out to be an
    // opening tag that is never closed, so the failure comes from the second parse.
    EXPECT_EQ(metadata->CreateResObjectFromXML(L"<ROOT><SYSRESTEMPL>&lt;ROOT&gt;</SYSRESTEMPL></ROOT>"),
              nullptr)
        << "an unreadable template part";
}

// A script whose "GetAppResObject" answers body (a Lua expression of its parameter id).
CString ResScript(const CString& body) {
    // The body is pasted in as a Lua expression. Callers wrap their XML in Lua long brackets,
    // which need no escaping of the quotes in it. The second function knows one code and answers
    // an empty text for others.
    return L"function GetAppResObject(id) return " + body +
           L" end\nfunction GetAppResObjectID(code) if code == 'RES_SCRIPT' then return '50' end return '' "
           L"end\n";
}

// Switches position 1 from the tables to a Lua script and goes through no script, a script that
// answers an error document, and one that answers a template.
TEST_F(ClientObjectTest, ScriptRouteServesPositionOne) {
    SetSysParam(L"GetAppResMethod", L"1");
    SetSysParam(L"GetAppResScript", L"0");
    {
        AppLogCapture log(1);
        CString error = L"untouched";
        EXPECT_EQ(metadata->GetResObject(10, 1, &error), nullptr) << "no script";
        EXPECT_EQ(error, L"untouched");
        EXPECT_NE(metadata->GetResObject(10, 0, nullptr), nullptr) << "position 0 reads the tables";
        // The tables do hold this code, as template 10, but position 1 no longer looks there. On
        // the script route "not found" is 0, not the -1 of the table route.
        EXPECT_EQ(metadata->GetResObjectID(L"RES_SITES", 1), 0);
        // Stops on a wrong number of lines, because the next check indexes the first one. That
        // line stems from the failed template read, as its id shows.
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_NE(log.Lines()[0].find("ID=:10"), std::string::npos);
    }

    // An answer that is an error document gives no object, and its text ends up in the caller's
    // error string.
    COXXMLReturnError failure(0, L"no such resource");
    StoreScript(1, ResScript(L"[[" + failure.GetDoc() + L"]]"));
    StoreScript(2, ResScript(L"[[" + TemplateDocument(true, true) + L"]]"));
    SetSysParam(L"GetAppResScript", L"1");
    CString error;
    EXPECT_EQ(metadata->GetResObject(10, 1, &error), nullptr);
    EXPECT_EQ(error, L"no such resource");

    // A changed script id reaches the new script (scripts are cached by id).
    SetSysParam(L"GetAppResScript", L"2");
    // The script ignores its parameter and answers the same document, so the test asks for 50, the
    // id that document carries.
    IResObject* scripted = metadata->GetResObject(50, 1, nullptr);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->GetTableDict()->GetKeyFieldName(), L"K");
    EXPECT_EQ(metadata->GetResObject(50, 1, nullptr), scripted) << "cached at position 1";
    EXPECT_EQ(metadata->GetResObjectByCode(L"res_script", 1, nullptr), scripted);
    // The script compares with RES_SCRIPT in capitals, yet the lower-case code gets 50, so the
    // code is upper-cased before the script sees it.
    EXPECT_EQ(metadata->GetResObjectID(L"res_script", 1), 50);
    // The script answers an empty text for this code, which reads as 0.
    EXPECT_EQ(metadata->GetResObjectID(L"OTHER", 1), 0);
    metadata->ReleaseResObjects();
    IResObject* again = metadata->GetResObject(50, 1, nullptr);
    ASSERT_NE(again, nullptr) << "read again from the script after release";
}

TEST_F(ClientObjectTest, StoredScriptsDecryptWithTheConfiguredKey) {
    StoreScript(1, L"plain text", nullptr);
    // No key parameter is set yet, so this must be the same key the metadata object falls back to.
    // If that default changes, this line has to change with it.
    StoreScript(2, L"secret with default key", L"plorvensahtuwib");
    EXPECT_EQ(metadata->GetAppScript(1), L"plain text");
    EXPECT_EQ(metadata->GetAppScript(2), L"secret with default key");

    // Set after the first two scripts were read; from here on the configured key replaces the
    // default one.
    SetSysParam(L"APPSCRIPTENCRYPTKEY", L"another key");
    StoreScript(3, L"secret with another key", L"another key");
    EXPECT_EQ(metadata->GetAppScript(3), L"secret with another key");

    EXPECT_EQ(metadata->GetAppScript(0), L"");
    EXPECT_EQ(metadata->GetAppScript(4), L"");
    StoreScript(4, L"appeared");
    EXPECT_EQ(metadata->GetAppScript(4), L"appeared") << "an unknown id is read again";
}

TEST_F(ClientObjectTest, GuiConfigurationInsertsThenUpdates) {
    COXObject bag;
    bag.SetAt(L"COLUMNS", L"a,b");
    // Mixes characters special to SQL and to XML, so the value comes back intact only if both
    // storing and reading treat it as data.
    bag.SetAt(L"TITLE", L"O'Neil's \"grid\" <x>");
    EXPECT_EQ(metadata->SaveUserGUIConfig(3, 7, &bag), 1);
    bag.SetAt(L"COLUMNS", L"c");
    EXPECT_EQ(metadata->SaveUserGUIConfig(3, 7, &bag), 1);
    CString error;
    // Two saves for the pair 3 and 7 must leave one row: the second save replaced the first.
    EXPECT_EQ(client.ReadIntegerField(L"SELECT COUNT(*) AS N FROM USRGUICONFIG", L"N", 2, &error), 1);

    COXObject read;
    EXPECT_TRUE(metadata->GetUserGUIConfig(3, 7, &read));
    EXPECT_EQ(read.GetValue(L"COLUMNS"), L"c");
    EXPECT_EQ(read.GetValue(L"TITLE"), L"O'Neil's \"grid\" <x>");

    COXObject untouched;
    untouched.SetAt(L"KEEP", L"1");
    // Nothing is stored for the pair 3 and 8. The call answers FALSE and leaves the bag as it was,
    // so a caller can fill in defaults beforehand.
    EXPECT_FALSE(metadata->GetUserGUIConfig(3, 8, &untouched));
    EXPECT_EQ(untouched.GetCount(), 1);
    EXPECT_EQ(untouched.GetValue(L"KEEP"), L"1");
}

TEST_F(ClientObjectTest, StatusDictionaryFromTheTables) {
    Exec(config, L"INSERT INTO SYSSTATUSGROUP VALUES(5,'states',0)");
    // The later entry goes in first, with display order 2, so "Open" at index 0 proves the
    // sorting.
    Exec(config, L"INSERT INTO SYSSTATUSDICT VALUES(5,2,'Closed',2,'')");
    Exec(config, L"INSERT INTO SYSSTATUSDICT VALUES(5,1,'Open',1,'')");
    ISysStatusDict* dict = metadata->GetSysStatusDict(5);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetItems()->GetSize(), 2);
    EXPECT_EQ(dict->FindItemByName(L"Open"), 0) << "by DISPORDER";
    EXPECT_EQ(metadata->GetSysStatusDict(5), dict);
    EXPECT_EQ(metadata->GetSysStatusDict(6), nullptr);
}

// Shows what callers get when a family cannot be read: the list getters give an empty list, while
// the grid and act instance getters give null.
TEST_F(ClientObjectTest, FamiliesWithoutTablesAnswerEmpty) {
    ASSERT_NE(metadata->GetSysAppCells(), nullptr);
    EXPECT_EQ(metadata->GetSysAppCells()->GetSize(), 0);
    ASSERT_NE(metadata->GetSysTimerDealers(), nullptr);
    EXPECT_EQ(metadata->GetSysTimerDealers()->GetSize(), 0);
    ASSERT_NE(metadata->GetSysMenu(1), nullptr) << "cached before its failed read";
    EXPECT_EQ(metadata->GetSysMenu(1)->GetSize(), 0);
    EXPECT_EQ(metadata->GetSysDBGrid(1), nullptr);
    EXPECT_EQ(metadata->GetSysActInst(1), nullptr);
    EXPECT_TRUE(metadata->CheckExpression(L"", 1));
    EXPECT_EQ(metadata->ReservedEntry(1, 2), 0);
    EXPECT_EQ(metadata->ClearCache(), 1);
}

// First lets eight threads ask for a template that is not cached yet, then has them read from the
// one object they share.
TEST_F(ClientObjectTest, ConcurrentReadersShareOneTemplate) {
    constexpr int kThreads = 8;
    // Holds the threads back until all eight have arrived, so that their first reads overlap as
    // much as possible.
    std::latch start(kThreads);
    std::vector<IResObject*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Each thread writes to its own slot of a vector that is already full size, so the
            // slots need no lock; the joins come before they are read.
            seen[t] = metadata->GetResObject(10, 1, nullptr);
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    // A set of the eight pointers has size 1 only if all threads got the same object.
    EXPECT_EQ(std::set<IResObject*>(seen.begin(), seen.end()).size(), 1u);

    // Readers of missing properties insert their names at once without losing any.
    IResObject* shared = seen[0];
    constexpr int kNames = 300;
    std::latch go(kThreads);
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            for (int i = 0; i < kNames; ++i) {
                CString name;
                // Thread and counter make the names distinct: 8 times 300 gives 2400 entries, and
                // a lost insert would leave one of them out. COMMON is the opposite case, one name
                // wanted by all threads.
                name.Format(L"MISSING_%d_%d", t, i);
                shared->GetProp(name);
                shared->GetProp(L"COMMON");
                shared->GetSYSRESTYPE();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread is inserting any more.
    COXObject* bag = shared->GetProps();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNames; ++i) {
            CString name;
            name.Format(L"MISSING_%d_%d", t, i);
            // Starts as something other than the expected empty text, so the check below shows
            // that Lookup really wrote the value.
            CString value = L"x";
            ASSERT_TRUE(bag->Lookup(name, value)) << Utf8(name);
            ASSERT_EQ(value, L"");
        }
    EXPECT_EQ(shared->GetSysResName(), L"Sites");
}

}  // namespace
