// The world of the record list tests: a scratch application folder (ORVO_APP_DIR) with links to
// the built modules, a configuration database written with SQLite (parameters, acts, grids,
// templates, legends, navigation trees) and an SQLite application database with the records; a
// headless application object started as the program starts one, with a recording GUI host and a
// recording act object ("GUID_TESTACTS"). The handler's views are record list models with
// recording image lists; worker results wait in a queue the test runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoPlatform/core/Object.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/RecordListModel.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

// The returned string owns its bytes, so it outlives the temporary that ToUtf8 makes. It is copied
// from a zero-terminated pointer, so text behind an embedded zero would be cut off.
inline std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}

// GoogleTest picks this overload by name lookup when it prints a CString from a failed assertion.
// The quotes make empty text and outer blanks visible in the message.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << Utf8(text) << '"';
}

// Acts of the tests: each call is recorded with the arguments and the input parameters (the act
// instance's parameters as the act reads them, macros expanded) of its context; answers come from
// a table by function name (empty by default).
class RecordingActs : public CObject, public IActInvokeBase {
public:
    // One recorded call. If no context could be made or the parameters could not be read, args and
    // inputs stay as constructed, while the function name is still recorded.
    struct Call {
        CString function;
        COXObject args;
        COXObject inputs;
    };
    // The parameters are parsed before the lock is taken. The call is then recorded, and the
    // answer and the callback are copied, in one locked step. The callback runs last, without the
    // lock, and the copied answer is returned. A callback that changes the answers therefore
    // affects later calls, not the one it runs in.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override {
        Call call;
        call.function = function;
        IOXWinApp* app = GetAppInterface();
        // The same object id as in ContextOf, so the document is read by the kind of context that
        // wrote it. Without an application there is no context, and the call is recorded by name
        // alone.
        auto* context = app ? dynamic_cast<ISysActInstContext*>(app->CreateRuntimeObj(1020)) : nullptr;
        if (context) {
            if (context->InitFromXML(paramsXml)) {
                context->CopyArgs(&call.args);
                context->CopyInputParams(&call.inputs);
            }
            // Reached whether or not the document could be read, because this method created the
            // context and has to give it up itself.
            context->Release();
        }
        std::function<void(const Call&)> then;
        CString answer;
        {
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back(call);
            // find is used instead of the index operator so that asking for an unknown function
            // does not add an empty entry to the table.
            auto found = answers.find(std::wstring(function));
            answer = found == answers.end() ? CString() : found->second;
            auto run = onCall.find(std::wstring(function));
            if (run != onCall.end())
                then = run->second;
        }
        // The lock is not recursive: a callback that calls Count or causes another act would block
        // forever if it were still held here.
        if (then)
            then(call);
        return answer;
    }
    // Counts calls whose whole function name matches, for example Count(L"Record") for act 1. It
    // takes the lock itself, so it must not be called by a thread that already holds it.
    int Count(const wchar_t* function) {
        std::lock_guard<std::mutex> guard(lock);
        int count = 0;
        for (const Call& call : calls)
            count += call.function == function ? 1 : 0;
        return count;
    }

    // Guards the list and both tables inside ActInvoke and Count. The members are public, so a
    // test that touches them while acts may be running on another thread has to take this lock
    // itself.
    std::mutex lock;
    std::vector<Call> calls;
    std::map<std::wstring, CString> answers;
    // Run after the call is recorded (outside the lock), as a real act would act.
    std::map<std::wstring, std::function<void(const Call&)>> onCall;
};

// An image list that counts what it was given.
class RecordingImages : public IImageSink {
public:
    int Add(const COXLegendImage*) override { return Push(L"legend"); }
    // The index is noted even when it is out of range, and the stored name is left alone. With two
    // images, Replace(2, ...) records 2 and answers false.
    bool Replace(int index, const COXLegendImage*) override {
        replaced.push_back(index);
        return index >= 0 && index < static_cast<int>(images.size());
    }
    int AddIcon(HICON) override { return Push(L"icon"); }
    bool ReplaceIcon(int index, HICON) override {
        replaced.push_back(index);
        return index >= 0 && index < static_cast<int>(images.size());
    }
    // The number goes into the name, so a test can see which resource was asked for: id 5 is
    // stored as "res5".
    int AddResourceIcon(int id) override {
        CString name;
        name.Format(L"res%d", id);
        return Push(name);
    }
    // Indexes start at 0 again after this, but the replaced list keeps its earlier entries. A test
    // that looks at replacements after a rebuild has to allow for the old ones or clear them.
    void RemoveAll() override { images.clear(); }
    int GetCount() const override { return static_cast<int>(images.size()); }

    // Answers the index of the new entry, as an image list does: the first call gives 0, the
    // second 1. Equal names are stored again, not merged.
    int Push(const CString& name) {
        images.push_back(name);
        return static_cast<int>(images.size()) - 1;
    }
    std::vector<CString> images;
    std::vector<int> replaced;
};

// The hop of the tests: posted calls wait until RunPosted.
class QueueDispatcher : public GridListCtrl::IListDispatcher {
public:
    // Only queues the call, so a worker can post from its own thread while the work itself happens
    // on the thread that calls RunPosted.
    void Post(std::function<void()> call) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
        m_posted.notify_all();
    }
    // Waits (bounded against hangs) until count calls are waiting.
    bool WaitPosted(size_t count) {
        // Counts the calls waiting now, not those posted so far. Once three calls have been posted
        // and run, WaitPosted(1) waits for a fourth. Nothing is taken from the queue, and the
        // answer is false if the count is not reached within 60 seconds.
        std::unique_lock<std::mutex> guard(m_lock);
        return m_posted.wait_for(guard, std::chrono::seconds(60), [&] { return m_calls.size() >= count; });
    }
    // Runs the waiting calls in order; the number run.
    int RunPosted() {
        // The queue is swapped out under the lock and run without it, so a running call may post
        // again without a deadlock. Such a new call waits for the next RunPosted. If two calls
        // wait and the first posts another, the answer is 2 and one call remains.
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
        return static_cast<int>(calls.size());
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

// Counts what the view told its window.
class RecordingSink : public GridListCtrl::IRecordListSink {
public:
    void OnRowsAdded() override { ++added; }
    void OnRowsCleared() override { ++cleared; }
    int added = 0;
    int cleared = 0;
};

// The container of a view: the values the mini tool bar was given last.
class RecordingContainer : public GridListCtrl::IGridContainerHost {
public:
    void ShowDBGridMiniToolBar(int show, int toolBarId) override { shown = show, bar = toolBarId; }
    void SetDBGridListMiniToolCaption(const CString& text) override { caption = text; }
    // A null argument changes nothing: the comma joins both steps under the condition, so updates
    // counts only the calls that brought values.
    void UpdateMiniToolContextData(COXObject* values) override {
        if (values)
            last = *values, ++updates;
    }
    // shown starts at -1 so that a test can tell a call with 0 from no call at all.
    int shown = -1, bar = 0, updates = 0;
    CString caption;
    COXObject last;
};

// A record list model with its recording sinks, as a window would hold it.
struct TestListView {
    // The model is handed the addresses of its neighbours in this struct, so the view has to stay
    // where it was built for as long as the model is used.
    TestListView() {
        model.SetImageSinks(&items, &headers);
        model.SetRecordListSink(&sink);
        model.SetContainer(&container);
    }
    GridListCtrl::CRecordListModel model;
    RecordingImages items;
    RecordingImages headers;
    RecordingSink sink;
    RecordingContainer container;
};

class GridTestApp : public COXAppBase {
public:
    // The GUI host and the module list are set before InitInstance runs. The module names have to
    // match the links SetUp creates, there with ".so" added, so a new module needs an entry in
    // both places.
    explicit GridTestApp(FakeGuiHost& host) {
        SetGuiHost(&host);
        m_bCheckSameInstance = 0;
        for (const wchar_t* module : {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvAppGuiMod"})
            m_moduleList.Add(module);
    }
    // The act object is registered before the base class goes on, so its name is already known
    // during the rest of the start-up. The name must equal the INTERFACENAME of the SYSACT rows in
    // SetUp. The object is a member of the application, so its recorded calls are gone once the
    // application is reset.
    int InitAfterAppLoadAllModule() override {
        RegisterInterface(L"GUID_TESTACTS", &acts);
        return COXAppBase::InitAfterAppLoadAllModule();
    }
    RecordingActs acts;
};

class GridListWorld : public ::testing::Test {
protected:
    // Prepares the folder and both databases but does not start the application, so a test can add
    // its own rows before it calls Start. A failed assertion here skips the test body, yet
    // TearDown still runs and has to cope with a half-built world.
    void SetUp() override {
        ResetServiceCaches();
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        for (const char* module : {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod"}) {
            std::string file = std::string(module) + ".so";
            std::error_code error;
            std::filesystem::create_symlink(std::filesystem::path(modules) / file, m_folder.path() / file,
                                            error);
            ASSERT_FALSE(error) << error.message();
        }
        // The name comes from a temporary application object because the real one does not exist
        // yet. The configuration database is an SQLite file named after the application with the
        // ending ".dll". Log uses the same name to find the log file.
        m_appName = COXAppBase().GetAppFileName();
        ASSERT_EQ(sqlite3_open((m_folder.path() / (Utf8(m_appName) + ".dll")).string().c_str(), &config),
                  SQLITE_OK);
        // The file name has to match the DBFilePath parameter inserted below, as that row is how
        // the application is told of this database.
        ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &appDb), SQLITE_OK);
        // Parameters are nested through PARENTID: DatabaseType and DBFilePath sit under row 2
        // (AppDB), APPLOGLEVEL and GRIDPAGESIZE under row 5 (LOG). The SYSACT ids 1 to 6 at the
        // end are the act numbers for AddActInst. Act 5 names the GUI module's interface, so it
        // does not appear among the recorded calls. The others name the recording object and are
        // counted by their FUNNAME.
        Sql(config,
            "CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), "
            "PARAMTYPE INT, GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT);"
            "CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100));"
            "INSERT INTO SYSAPPPARAM VALUES(1,'APPVERSION','1.0',0,0,0,0,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(2,'AppDB','',1,1,0,1,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(3,'DatabaseType','4',1,0,2,2,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(4,'DBFilePath','appdb.db',1,0,2,3,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(5,'LOG','',1,1,0,4,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(6,'APPLOGLEVEL','3',1,0,5,5,0,'');"
            "INSERT INTO SYSAPPPARAM VALUES(7,'GRIDPAGESIZE','2',1,0,5,6,0,'');"
            "CREATE TABLE SYSACT(SYSACTID INT, SYSACTNAME VARCHAR(50), ACTTYPE INT, DLLNAME VARCHAR(50), "
            "INTERFACENAME VARCHAR(50), FUNNAME VARCHAR(50), PARAINNAMESTR VARCHAR(200), PUBVARNAMESTR "
            "VARCHAR(200), PUBACTNAMESTR VARCHAR(200), RESID INT);"
            "CREATE TABLE SYSACTMSG(ACTMSGID INT, MSGNAME VARCHAR(20), SYSACTID INT, SENDTYPE INT, DESTIP "
            "VARCHAR(50));"
            "CREATE TABLE SYSACTINST(ACTINSID INT, SYSACTID INT, INSTNAME VARCHAR(50), POWERID INT, PARAMSTR "
            "TEXT, EXECMODE INT);"
            "CREATE TABLE SYSMSGDEALER(MSGDEALERID INT, SRCACTINSID INT, ACTMSGID INT, ACTTYPE INT, "
            "DSTACTINSID INT, DEALACTINSIDSTR VARCHAR(200), EXEORDER INT);"
            "CREATE TABLE SYSDBGRID(DBGRIDID INT, GRIDNAME VARCHAR(50), GRIDPROP TEXT);"
            "CREATE TABLE SYSDBGRIDFIELD(FIELDID INT, DBGRIDID INT, FIELDNAME VARCHAR(50), DISPFIELDNAME "
            "VARCHAR(50), DISPORDER INT, FIELDPROP TEXT);"
            "CREATE TABLE SYSRESTEMPL(SYSRESID INT, SYSRESCODE VARCHAR(50), SYSRESNAME VARCHAR(50), "
            "TABLENAME VARCHAR(50), FILTERSQL TEXT, RESPROP TEXT);"
            "CREATE TABLE SYSTABLEDICT(TABLENAME VARCHAR(50), TABLECHNNAME VARCHAR(50), KEYFIELDNAME "
            "VARCHAR(50), NAMEFIELDNAME VARCHAR(50));"
            "CREATE TABLE SYSFIELDDICT(FIELDID INT, TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), FIELDTYPE "
            "INT, TABLEORDER INT, REFTYPE INT, REFID INT, REFRESATPOS INT, REFSQLEXEPOS INT, FIELDPROP TEXT);"
            "CREATE TABLE SYSRESLINK(RESLINKID INT, SYSRESID INT, LINKRESID INT, SYSRESFIELD VARCHAR(50), "
            "LINKRESFIELD VARCHAR(50));"
            "CREATE TABLE SYSAPPFUNC(APPFUNCID INT, APPFUNFIELDNAME VARCHAR(50));"
            "CREATE TABLE SYSAPPFUNCDICT(SYSRESID INT, RESINSID INT, APPFUNCID INT, APPFUNCVAL VARCHAR(50), "
            "APPFUNCRESID INT);"
            "CREATE TABLE SYSSTATUSGROUP(SGROUPID INT, SGROUPNAME VARCHAR(50), RETURNFIELD INT);"
            "CREATE TABLE SYSSTATUSDICT(SGROUPID INT, SYSRESID INT, STATUSNAME VARCHAR(50), DISPORDER INT, "
            "STATUSPROP TEXT);"
            "CREATE TABLE SysLegend(LegendID INT, LegendName VARCHAR(50), LegendShape TEXT, LegendType INT, "
            "LegendPos INT, FileName VARCHAR(100), Legend BLOB);"
            "CREATE TABLE SysNavTree(NavTreeID INT, NavTreeName VARCHAR(50), NavTreeProp TEXT);"
            "CREATE TABLE SysNavTreeNode(NODEID INT, NAVTREEID INT, PARENTID INT, NODETYPE INT, NODECODE "
            "VARCHAR(50), NODETEXT VARCHAR(50), NODESQL TEXT, SQLPARAM TEXT, SQLEXEPOS INT, RESID INT, "
            "NODEORDER INT, NODEPROP TEXT);"
            "CREATE TABLE SYSAPPSCRIPT(SCRIPTID INT, SCRIPT TEXT, ENCRYPTFLAG VARCHAR(10));"
            // The acts: the list action object of the tests and the grid container.
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(1,'record',0,'','GUID_TESTACTS','Record'),(2,'fail',0,'','GUID_TESTACTS','Fail'),"
            "(3,'stop',0,'','GUID_TESTACTS','Stop'),(4,'legend',0,'','GUID_TESTACTS','Legend'),"
            "(5,'grid',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList'),"
            "(6,'next page',0,'','GUID_TESTACTS','CallMoveGridListNextPage');");
        // ARTICLE starts empty and is filled by AddArticles or by the test. Those rows use writers
        // 3 and 5 only, which leaves writer 7 without an article unless a test adds one.
        Sql(appDb,
            "CREATE TABLE SYSDBVERSION(ID INT);"
            "CREATE TABLE WRITER(WID INT PRIMARY KEY, WNAME VARCHAR(50));"
            "INSERT INTO WRITER VALUES(3,'Ann'),(5,'Bo'),(7,'Cy');"
            "CREATE TABLE ARTICLE(ID INT PRIMARY KEY, TITLE VARCHAR(50), WRITERID VARCHAR(20), SECRET "
            "VARCHAR(20), STATE INT, PID INT);");
    }

    void TearDown() override {
        // The metadata caches are emptied while the application still runs, because the client
        // object is reached only when there is an application. After that the application is shut
        // down and destroyed, and only then are the databases closed.
        if (IComClientObject* metadata = app ? GetClientObject() : nullptr)
            metadata->ClearCache();
        if (app)
            app->ExitInstance();
        app.reset();
        // A handle is null if SetUp stopped before opening it. SQLite may also hand out a handle
        // when opening fails, and that one has to be closed too, so the test is on the pointer and
        // not on success.
        for (sqlite3* db : {config, appDb})
            if (db)
                sqlite3_close(db);
        ResetServiceCaches();
        // Both loggers are globals that outlive the test. Without this reset, the next test would
        // begin with this test's log path and level.
        for (COXAmLog* logger : {&g_AppLogger, &g_SQLLogger}) {
            logger->SetLogFilePath(L"");
            logger->SetLogLevel(1);
        }
    }

    // Runs one or more statements separated by semicolons. The assertion leaves only this helper:
    // the test is marked as failed, but the caller carries on with its next line.
    static void Sql(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
        sqlite3_free(message);
    }

    // Starts the application; its start-up's answer.
    // The metadata object is the module's and outlives a test: its caches are emptied.
    int Start() {
        // Rows needed during start-up must be in the databases before this point. The caches are
        // emptied after InitInstance, even if it failed, so that entries left by an earlier test
        // or read during start-up are not reused. The start-up's answer is passed on unchanged.
        app = std::make_unique<GridTestApp>(host);
        int started = app->InitInstance();
        if (IComClientObject* metadata = GetClientObject())
            metadata->ClearCache();
        return started;
    }
    // Valid only after Start, as there is no application object before it. Answers and callbacks
    // set here belong to that application and must be set again after another Start.
    RecordingActs& Acts() { return app->acts; }
    // The acts answer a grid made as the configured grid gridId is (a sheet's record grid is made
    // by an act).
    void AnswerGridMadeLike(int gridId) {
        // Needs a started application and a grid already added with AddGrid.
        ISysDBGrid* configured = GetClientObject()->GetSysDBGrid(gridId);
        ASSERT_NE(configured, nullptr);
        // LoadData is set on a copy, so the configured grid in the metadata cache keeps its own
        // value.
        COXObject props(*configured->GetProps());
        props.SetAt(L"LoadData", L"1");
        COXXMLResult made;
        made.AddRootParam(L"DBGRIDPROP", COXStringHelper::toString(&props));
        CArray<COXObject*, COXObject*> fields;
        // These are pointers to the properties the metadata holds, not copies, so the document has
        // to be built before anything empties the cache.
        for (INT_PTR i = 0; i < configured->GetFields().GetSize(); ++i)
            fields.Add(configured->GetFields()[i]->GetProps());
        made.FillWithProps(fields, L"DBGRIDFIELDCOL", 1);
        // The key is the function name of act 1, so each later call of that act gets this document
        // until the entry is replaced.
        Acts().answers[L"Record"] = made.GetDoc();
    }

    // The article template 12 over ARTICLE (key ID, name TITLE) and the writer template 20.
    void AddArticleTemplates(const std::string& filterSql = "") {
        // The filter is placed inside a quoted SQL literal as it stands: STATE=1 can be passed as
        // is, but a quote in it has to be doubled by the caller. WRITERID carries REFTYPE 2 and
        // REFID 20, which ties an article to the writer template. The tables have no keys, so a
        // second call in one test would store every row twice.
        Sql(config, "INSERT INTO SYSRESTEMPL VALUES(12,'RES_ARTICLE','article','ARTICLE','" + filterSql +
                        "',''),(20,'RES_WRITER','writer','WRITER','','');"
                        "INSERT INTO SYSTABLEDICT VALUES('ARTICLE','article','ID','TITLE'),"
                        "('WRITER','writer','WID','WNAME');"
                        "INSERT INTO SYSFIELDDICT VALUES(1,'ARTICLE','ID',2,1,0,0,0,0,''),"
                        "(2,'ARTICLE','TITLE',0,2,0,0,0,0,''),(3,'ARTICLE','WRITERID',0,3,2,20,0,1,''),"
                        "(4,'ARTICLE','SECRET',0,4,0,0,0,0,''),(5,'ARTICLE','STATE',2,5,0,0,0,0,''),"
                        "(6,'ARTICLE','PID',2,6,0,0,0,0,''),"
                        "(10,'WRITER','WID',2,1,0,0,0,0,''),(11,'WRITER','WNAME',0,2,0,0,0,0,'');");
    }
    // A grid with its properties (a "<ROOT>" document's inner elements) and its fields, each
    // (name, properties); a field is visible unless its properties say otherwise.
    void AddGrid(int id, const std::string& props,
                 const std::vector<std::pair<std::string, std::string>>& fields) {
        // Unlike the field properties below, the grid's own properties are not escaped, so a
        // caller has to double any quote in them.
        Sql(config,
            "INSERT INTO SYSDBGRID VALUES(" + std::to_string(id) + ",'grid','<ROOT>" + props + "</ROOT>')");
        // The position in the list becomes the display order and part of the field id: the second
        // field of grid 7 gets 702. Grids with neighbouring ids stay apart up to 100 fields; the
        // 101st of grid 7 would get 801, the first id of grid 8.
        int order = 1;
        // The pair is taken by value because its properties are edited below, while the caller's
        // list is constant.
        for (auto [name, fieldProps] : fields) {
            if (fieldProps.find("<Visible>") == std::string::npos)
                fieldProps = "<Visible>1</Visible>" + fieldProps;
            // Doubles each single quote for SQL: a'b becomes a''b. The search goes on two places
            // further, behind the pair; one place further it would find the second quote again and
            // never end.
            for (size_t at = fieldProps.find('\''); at != std::string::npos;
                 at = fieldProps.find('\'', at + 2))
                fieldProps.insert(at, 1, '\'');
            Sql(config, "INSERT INTO SYSDBGRIDFIELD VALUES(" + std::to_string(id * 100 + order) + "," +
                            std::to_string(id) + ",'" + name + "',''," + std::to_string(order) + ",'<ROOT>" +
                            fieldProps + "</ROOT>')");
            ++order;
        }
    }
    // An act instance of the act with its parameters (inner elements of "<ROOT>").
    void AddActInst(int id, int act, const std::string& params = "") {
        // The id is what ContextOf and MakeHandler take, and act is a SYSACTID from SetUp. The
        // parameters go into the statement unescaped, so quotes must already be doubled.
        Sql(config, "INSERT INTO SYSACTINST VALUES(" + std::to_string(id) + "," + std::to_string(act) +
                        ",'inst',0,'<ROOT>" + params + "</ROOT>',0)");
    }
    // Odd ids get writer 3, even ids writer 5: a count of 2 gives (1,'t1','3','s',1,0) and
    // (2,'t2','5','s',1,0). The count must be at least 1, as the statement would otherwise have no
    // rows and fail. A second call starts at id 1 again and breaks the primary key.
    void AddArticles(int count) {
        std::string values;
        for (int id = 1; id <= count; ++id)
            values += (id > 1 ? "," : "") + std::string("(") + std::to_string(id) + ",'t" +
                      std::to_string(id) + "','" + std::to_string(id % 2 ? 3 : 5) + "','s',1,0)";
        Sql(appDb, "INSERT INTO ARTICLE VALUES" + values);
    }

    // The caller-contexts document of the act instance with the arguments.
    CString ContextOf(int actInstId,
                      std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args = {}) {
        // Needs a started application. The text is built before the context is released, so the
        // result does not depend on it. If no context can be made, the answer is empty text.
        IComClientObject* metadata = GetClientObject();
        ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
        auto* context = dynamic_cast<ISysActInstContext*>(app->CreateRuntimeObj(1020));
        if (!context)
            return CString();
        context->SetActInst(actInst);
        context->SetContextName(L"CTX_TEST");
        for (auto [name, value] : args)
            context->SetArg(name, value);
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        return xml;
    }

    // A handler over a view, made from the act instance's context; the handler or null.
    std::unique_ptr<GridListCtrl::COXListHandler> MakeHandler(
        TestListView& view, int actInstId,
        std::shared_ptr<GridListCtrl::IListDispatcher> dispatcher = nullptr) {
        // The dispatcher, the handler and the context text are all in place before the list is
        // created, since creation is the step that uses them. The model gets a plain pointer while
        // the caller owns the handler, so the handler has to live as long as the view still uses
        // it.
        auto handler = std::make_unique<GridListCtrl::COXListHandler>();
        handler->SetDispatcher(std::move(dispatcher));
        view.model.SetHandler(handler.get());
        view.model.SetContextText(ContextOf(actInstId));
        view.model.CreateBaseListCtrl();
        return handler;
    }

    // The texts of a column of the model's rows, joined by ",".
    static CString Column(const GridListCtrl::CRecordListModel& model, int column) {
        // A row with too few cells gives "?", so a missing cell differs from an empty one: rows
        // "t1" and a short one read "t1,?". A model without rows gives empty text, as does a
        // single row with an empty cell.
        CString out;
        for (int row = 0; row < model.GetRowCount(); ++row) {
            const auto& cells = model.GetRow(row)->cells;
            out += (row ? L"," : L"") +
                   (column < static_cast<int>(cells.size()) ? cells[column] : CString(L"?"));
        }
        return out;
    }

    // The application log.
    CString Log() const {
        const std::string bytes =
            TakeBytes(CString(FormatText(L"%s/applog/%s.log", m_folder.Folder(), m_appName.GetString())));
        // The length is passed on explicitly, so zero bytes inside the log do not cut it short
        // before it is decoded.
        return ReadLogText(CStringA(bytes.c_str(), static_cast<int>(bytes.size())));
    }
    int LogCount(const CString& part) const {
        // Reads the log once and counts matches that do not overlap, so "aa" is found twice in
        // "aaaa". The part must not be empty, because the search moves on by its length.
        CString log = Log();
        int count = 0;
        for (int at = log.Find(part); at >= 0; at = log.Find(part, at + part.GetLength()))
            ++count;
        return count;
    }

    // The order of these members matters. The folder comes first because the next member is
    // initialised from its path, and since destruction runs backwards, the folder goes after
    // everything that relies on it.
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    CString m_appName;
    sqlite3* config = nullptr;
    sqlite3* appDb = nullptr;
    // Declared before the application, which holds its address, so the host is still there if the
    // application is destroyed along with the fixture.
    FakeGuiHost host;
    std::unique_ptr<GridTestApp> app;
};
