// The file actions of the module's action object: facts about a path, the picture test, and
// attachments stored in, fetched from and deleted from records of a fixture template through the
// in-process file-transfer service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ModuleWorld.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComServer/FileTransInfo.h"
#include "common/FakeGuiHost.h"
#include "common/ServiceCaches.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// real content. Binary mode keeps the bytes as they are.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Creates missing parent folders first, since an output stream does not. The temporary stream is
// closed when the statement ends, so the module can read the file at once.
void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file-transfer client that records the record ids it is asked to delete.
class RecordingFiles : public CObject, public IFileTransClient {
public:
    // Answers success for whatever id it gets, so the recorded list shows exactly what the action
    // passed on, in order.
    int DeleteFileFromDatabase(FILETRANSINFO* item, CString*) override {
        deleted.push_back(item->ResInstID);
        return 1;
    }
    std::vector<int> deleted;
};

}  // namespace

// Splits the fixture as the module expects it: the records of DOCS live in appData, while template
// 20 and the dictionaries that describe the table live in config. Attachments are saved into
// existing records, so SetUp inserts rows 1 to 3 with empty attachment columns.
class FileActionsTest : public ModuleWorld {
protected:
    void SetUp() override {
        ModuleWorld::SetUp();
        if (HasFatalFailure())
            return;
        Exec(appData,
             L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        Exec(appData,
             L"CREATE TABLE DOCS(DOCID INT PRIMARY KEY, DATA BLOB, FPATH VARCHAR(200), FNAME VARCHAR(100), "
             L"FMODE INT, FZIP INT)");
        Exec(appData, L"INSERT INTO DOCS(DOCID) VALUES(1),(2),(3)");
        Exec(config,
             L"INSERT INTO SYSRESTEMPL(SYSRESID,SYSRESCODE,SYSRESNAME,TABLENAME) "
             L"VALUES(20,'DOCS','docs','DOCS')");
        Exec(config,
             L"INSERT INTO SYSTABLEDICT(TABLENAME,TABLECHNNAME,KEYFIELDNAME) VALUES('DOCS','docs','DOCID')");
        Exec(config,
             L"INSERT INTO SYSFIELDDICT(FIELDID,TABLENAME,FIELDNAME,FIELDTYPE,TABLEORDER,FIELDPROP) VALUES"
             L"(1,'DOCS','DOCID',2,1,'<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>'),(2,'DOCS','DATA',5,2,''),"
             L"(3,'DOCS','FPATH',0,3,''),(4,'DOCS','FNAME',0,4,''),(5,'DOCS','FMODE',2,5,''),"
             L"(6,'DOCS','FZIP',2,6,'')");
    }
    using Args = std::vector<std::pair<const wchar_t*, CString>>;
    // The record keys and fields of the fixture template, then the action's own arguments.
    CString Files(const wchar_t* action, Args args, int actInstId = 0) {
        // PAM_SQLEXEPOS 1 points at appData, where DOCS was created. The field arguments must
        // match the column names in SetUp.
        Args all = {{L"PAM_RESID", L"20"},
                    {L"PAM_RESPOSITION", L"0"},
                    {L"PAM_SQLEXEPOS", L"1"},
                    {L"PAM_BLOBFIELDNAME", L"DATA"},
                    {L"PAM_PATHSAVEFIELD", L"FPATH"},
                    {L"PAM_SAVEPATHFIELD", L"FPATH"},
                    {L"PAM_FILENAMEFIELD", L"FNAME"},
                    {L"PAM_SAVEMODEFIELD", L"FMODE"},
                    {L"PAM_COMPACTFLAGFIELD", L"FZIP"}};
        // The action's own arguments come last so that they win over the defaults: PAM_RESID 99 in
        // the failed save replaces the 20 above.
        all.insert(all.end(), args.begin(), args.end());
        CSysActInstContext context;
        context.SetContextName(L"CTX_Test");
        if (actInstId)
            context.SetActInst(GetClientObject()->GetSysActInst(actInstId));
        for (const auto& [name, value] : all)
            context.SetArg(name, value.GetString());
        CString xml;
        return actions->ActInvoke(action, context.BuildCallerContextsXML(xml).GetString());
    }
    // An answer that does not parse gives a marker, which keeps it apart from a proper document
    // whose return value is empty.
    static CString Returned(const CString& answer) {
        COXXMLParam result;
        if (!result.InitFromXML(answer))
            return L"<no document>";
        return result.GetStringParam(L"PAM_RETURNVALUE");
    }
    // An empty answer means the save succeeded. The original file is kept unless deleteOriginal is
    // "1".
    CString Save(int id, const fs::path& file, const wchar_t* deleteOriginal = L"0") {
        return Files(L"CallSaveAttFileToDatabase", {{L"PAM_RESINSTID", COXStringHelper::toString(id)},
                                                    {L"PAM_ATTFILEPATH", CString::FromUtf8(file.string())},
                                                    {L"PAM_FILESAVEMODE", L"1"},
                                                    {L"PAM_DELETEORGFILE", deleteOriginal}});
    }
    // method picks the target folder: "0" is the application's apptmp, "1" the folder argument and
    // "2" a folder chosen through the GUI host. ids is a comma-separated list of record keys.
    CString Load(const wchar_t* method, const CString& ids, const CString& folder = CString()) {
        return Files(L"CallLoadAttFileFromDatabase", {{L"PAM_LOADPATHMETHOD", method},
                                                      {L"PAM_LOADFOLDERPATH", folder},
                                                      {L"PAM_EXPORTATTINSIDS", ids}});
    }
    fs::path App(const char* name) const { return m_folder.path() / name; }
};

TEST_F(FileActionsTest, FactsAboutAPath) {
    WriteAll(App("appdat/Report.TXT"), "12345");
    const CString absolute = CString::FromUtf8(App("appdat/Report.TXT").string());
    const CString folder = CString::FromUtf8(App("appdat").string()) + L"/";
    struct Case {
        const wchar_t* type;
        CString path;
        CString value;
    };
    // Type 4 is the size, 5 for the content "12345". Types 5 and 6 are each other's reverse:
    // relative to absolute path and back. The folder of type 0 ends in a slash. The unknown type 9
    // and the empty path must still answer a document, only with an empty value.
    const Case cases[] = {
        {L"0", absolute, folder},
        {L"1", absolute, L"Report"},
        {L"2", absolute, L"Report.TXT"},
        {L"3", absolute, L"TXT"},
        {L"4", absolute, L"5"},
        {L"5", L"appdat/Report.TXT", absolute},
        {L"6", absolute, L"appdat/Report.TXT"},
        {L"9", absolute, L""},
        {L"2", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.type) + L" " + c.path));
        EXPECT_EQ(Returned(Files(L"CallGetFileInfoFormFilePath",
                                 {{L"PAM_FILEPATH", c.path}, {L"PAM_GETINFOTYPE", c.type}})),
                  c.value);
    }
}

TEST_F(FileActionsTest, PicturesByTheirWholeExtension) {
    // The short extensions catch a plain substring search: "pn", "p" and "g" all occur inside
    // "png", and an empty extension occurs in any text. "png;" would match a list joined with
    // semicolons. Letter case does not count.
    struct Case {
        const wchar_t* path;
        const wchar_t* picture;
    } cases[] = {
        {L"a/b.PNG", L"1"}, {L"b.jpeg", L"1"}, {L"c.gif", L"1"}, {L"d.Jpg", L"1"},
        {L"e.bmp", L"1"},   {L"f.pn", L"0"},   {L"g.p", L"0"},   {L"h.g", L"0"},
        {L"i.txt", L"0"},   {L"noext", L"0"},  {L"", L"0"},      {L"j.png;", L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        EXPECT_EQ(Returned(Files(L"CallGetRecordAttFileType", {{L"PAM_ATTFILEPATH", c.path}})),
                  CString(c.picture));
    }
}

TEST_F(FileActionsTest, SaveFetchAndDeleteAnAttachment) {
    WriteAll(App("appdat/in.txt"), "hello");
    // The empty path is refused by its own message, even though no record id is given either.
    EXPECT_EQ(ErrorText(Files(L"CallSaveAttFileToDatabase", {{L"PAM_ATTFILEPATH", L""}})),
              CString(L"导入附件文件路径为空"));
    // A failed save keeps the user's file even when asked to delete it.
    CString failed = Files(L"CallSaveAttFileToDatabase",
                           {{L"PAM_RESID", L"99"},
                            {L"PAM_RESINSTID", L"1"},
                            {L"PAM_ATTFILEPATH", CString::FromUtf8(App("appdat/in.txt").string())},
                            {L"PAM_FILESAVEMODE", L"1"},
                            {L"PAM_DELETEORGFILE", L"1"}});
    // Template 99 does not exist in the fixture, so the save fails before the file may be removed.
    EXPECT_NE(ErrorText(failed), CString(L"<success>"));
    EXPECT_TRUE(fs::exists(App("appdat/in.txt")));
    ASSERT_EQ(Save(1, App("appdat/in.txt")), CString());
    EXPECT_TRUE(fs::exists(App("appdat/in.txt")));

    // Method 0: the application's apptmp.
    CString fetched = Returned(Load(L"0", L"1"));
    // The file name comes back from the record's FNAME column, not from the request, which names
    // just the id.
    EXPECT_EQ(fetched, CString::FromUtf8(App("apptmp/in.txt").string()));
    EXPECT_EQ(ReadAll(App("apptmp/in.txt")), "hello");
    // Method 1: a given folder.
    fs::create_directories(App("out"));
    fetched = Returned(Load(L"1", L"1", CString::FromUtf8(App("out").string())));
    EXPECT_EQ(fetched, CString::FromUtf8(App("out/in.txt").string()));
    EXPECT_EQ(ReadAll(App("out/in.txt")), "hello");
    // Method 2: the headless host answers no folder; the test host one.
    EXPECT_EQ(Load(L"2", L"1"), CString());
    FakeGuiHost host;
    host.chosenFolder = CString::FromUtf8(App("chosen").string());
    fs::create_directories(App("chosen"));
    // The application keeps a pointer to a local object, so it must be reset below before the test
    // body ends and host is destroyed.
    app.SetGuiHost(&host);
    EXPECT_EQ(Returned(Load(L"2", L"1")), CString::FromUtf8(App("chosen/in.txt").string()));
    app.SetGuiHost(nullptr);
    // Only pictures wanted, and this one is none: nothing is touched.
    fs::create_directories(App("pics"));
    // PAM_ATTFILETYPE "0" is the same value CallGetRecordAttFileType gives for a file that is no
    // picture.
    EXPECT_EQ(Files(L"CallLoadAttFileFromDatabase",
                    {{L"PAM_LOADONLYPICFILE", L"1"},
                     {L"PAM_ATTFILETYPE", L"0"},
                     {L"PAM_LOADPATHMETHOD", L"1"},
                     {L"PAM_LOADFOLDERPATH", CString::FromUtf8(App("pics").string())},
                     {L"PAM_EXPORTATTINSIDS", L"1"}}),
              CString());
    EXPECT_TRUE(fs::is_empty(App("pics")));
    // Ids 0 and below fetch nothing and name no file.
    CString none = Load(L"1", L"0,-1", CString::FromUtf8(App("pics").string()));
    // Ids that are all skipped give a success document with an empty value, whereas an empty id
    // list gives no document at all.
    EXPECT_EQ(ErrorText(none), CString(L"<success>"));
    EXPECT_EQ(Returned(none), CString());
    EXPECT_TRUE(fs::is_empty(App("pics")));
    EXPECT_EQ(Load(L"1", L"", CString::FromUtf8(App("pics").string())), CString()) << "no ids";

    // Saving with PAM_DELETEORGFILE removes the user's file afterwards.
    WriteAll(App("appdat/gone.txt"), "bye");
    ASSERT_EQ(Save(2, App("appdat/gone.txt"), L"1"), CString());
    EXPECT_FALSE(fs::exists(App("appdat/gone.txt")));

    // Deleting takes the record.
    EXPECT_EQ(Files(L"CallDeleteFileFromDatabase", {{L"PAM_BLOBINSIDS", L"1"}}), CString());
    CString error;
    COXRecordSet left;
    // The query looks for the row itself: deleting an attachment removes the whole record, not
    // just its blob.
    appData->ReadQueryRecords(L"SELECT DOCID FROM DOCS WHERE DOCID=1", &left, &error);
    EXPECT_EQ(left.GetCount(), 0);
    EXPECT_EQ(Files(L"CallDeleteFileFromDatabase", {{L"PAM_BLOBINSIDS", L""}}), CString());
}

TEST_F(FileActionsTest, StoredNamesStayInsideTheFolder) {
    WriteAll(App("appdat/plain.txt"), "content");
    ASSERT_EQ(Save(2, App("appdat/plain.txt")), CString());
    fs::create_directories(App("inbox"));
    const CString inbox = CString::FromUtf8(App("inbox").string());
    // From the first name only the last part is kept, so it lands as inbox/evil.txt. On this
    // platform a backslash is an ordinary character, so the second name has no folder part and
    // becomes one oddly named file inside inbox.
    struct Case {
        const wchar_t* stored;
        const char* landed;
    } cases[] = {{L"../../evil.txt", "evil.txt"}, {L"..\\..\\win.txt", "..\\..\\win.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.stored));
        // The name is written straight into the row, since a save would take it from a real file.
        Exec(appData, L"UPDATE DOCS SET FNAME=? WHERE DOCID=2", {c.stored});
        CString fetched = Returned(Load(L"1", L"2", inbox));
        EXPECT_EQ(fetched, CString::FromUtf8((App("inbox") / c.landed).string()));
        EXPECT_EQ(ReadAll(App("inbox") / c.landed), "content");
    }
    // Followed literally, "../../evil.txt" from inbox would land one level above the application
    // folder, which the second check covers. This one looks a level higher still.
    EXPECT_FALSE(fs::exists(m_folder.path().parent_path().parent_path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(m_folder.path().parent_path() / "evil.txt"));
}

TEST_F(FileActionsTest, IdsFromAStatementAndEveryIdDeleted) {
    WriteAll(App("appdat/one.txt"), "one");
    ASSERT_EQ(Save(3, App("appdat/one.txt")), CString());
    fs::create_directories(App("sql"));
    const CString folder = CString::FromUtf8(App("sql").string());
    // A statement that arrives whole runs as given.
    CString fetched =
        Returned(Files(L"CallLoadAttFileFromDatabase",
                       {{L"PAM_LOADPATHMETHOD", L"1"},
                        {L"PAM_LOADFOLDERPATH", folder},
                        {L"PAM_READATTINSMETHOD", L"1"},
                        {L"PAM_READSQLEXEPOS", L"1"},
                        {L"PAM_READATTINSSQL", L"SELECT DOCID AS PAM_RESINSTID FROM DOCS WHERE DOCID=3"}}));
    EXPECT_EQ(fetched, CString::FromUtf8(App("sql/one.txt").string()));
    // A statement that fails must give an error document, unlike one that finds no rows, which
    // ends in an empty answer.
    EXPECT_NE(ErrorText(Files(L"CallLoadAttFileFromDatabase", {{L"PAM_LOADPATHMETHOD", L"1"},
                                                               {L"PAM_LOADFOLDERPATH", folder},
                                                               {L"PAM_READATTINSMETHOD", L"1"},
                                                               {L"PAM_READSQLEXEPOS", L"1"},
                                                               {L"PAM_READATTINSSQL", L"SELECT FROM"}})),
              CString(L"<success>"));
    // The act instance's own statement: the macro's value is bound, so a quote matches nothing.
    AddAct(5, L"GUID_OVCOMCLIENTMOD", L"CallLoadAttFileFromDatabase");
    AddInst(50, 5,
            L"<ROOT><PAM_READATTINSSQL>SELECT DOCID AS PAM_RESINSTID FROM DOCS WHERE FNAME='@WANTED@'"
            L"</PAM_READATTINSSQL></ROOT>");
    // The statement is left out because instance 50 supplies it, with @WANTED@ filled from the
    // argument WANTED. That argument must stay last, as the test changes it through bound.back().
    Args bound = {{L"PAM_LOADPATHMETHOD", L"1"},
                  {L"PAM_LOADFOLDERPATH", folder},
                  {L"PAM_READATTINSMETHOD", L"1"},
                  {L"PAM_READSQLEXEPOS", L"1"},
                  {L"WANTED", L"one.txt"}};
    EXPECT_EQ(Returned(Files(L"CallLoadAttFileFromDatabase", bound, 50)),
              CString::FromUtf8(App("sql/one.txt").string()));
    // Pasted in, this would read FNAME='x' OR '1'='1' and match each row of DOCS. Bound, it is
    // just a name that no record has.
    bound.back().second = L"x' OR '1'='1";
    EXPECT_EQ(Files(L"CallLoadAttFileFromDatabase", bound, 50), CString()) << "no ids";

    RecordingFiles files;
    // The recorder takes the place of the real file service. Resetting the caches afterwards makes
    // the action look the service up again instead of using the one from earlier calls.
    app.RegisterInterface(L"GUID_FILETRANSCLIENT", &files);
    ResetServiceCaches();
    EXPECT_EQ(Files(L"CallDeleteFileFromDatabase", {{L"PAM_BLOBINSIDS", L"4,0,-2,7"}}), CString());
    // Deleting passes on 0 and -2 as well and keeps the order, whereas loading skips ids of 0 and
    // below.
    EXPECT_EQ(files.deleted, (std::vector<int>{4, 0, -2, 7}));
}
