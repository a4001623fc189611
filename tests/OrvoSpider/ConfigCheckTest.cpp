// The dead-entry check of the configuration: one broken row per fault kind, and the shipped
// configuration through the program's --check-config.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoAppLib/OXConfigCheck.h"
#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoSpiderWorld.h"

namespace {

// A registered action object that cannot list its actions.
class UnlistedActions : public CObject, public IActInvokeBase {
public:
    // The class lacks the IActNameList base on purpose. Registered as GUID_TESTUNLISTED, it makes
    // an act that names it give the line "cannot list actions"; with that base added, the case
    // would lose its fault.
    CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
};

// A registered action object with two actions.
class ListedActions : public CObject, public IActInvokeBase, public IActNameList {
public:
    CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
    // The names are appended to the caller's array. ActionsThatNoActRuns gives CallRun an act,
    // spelled 'callrun', and leaves CallIdle without one, so both outcomes come from one object.
    void GetActionNames(CStringArray& names) override {
        names.Add(L"CallRun");
        names.Add(L"CallIdle");
    }
};

// The tests work on two kinds of database: small tables written by hand into m_config, where one
// row can be broken at a time, and a database seeded from the shipped scripts. Most tests call the
// check in this process through app; those that use MakeShippedFolder run the built program as a
// child process instead.
class ConfigCheckTest : public OrvoSpiderWorld {
protected:
    // Sound rows of every table the check reads, a macro where a run-time value goes, and the
    // language files with the menu's one code.
    void AddSoundConfiguration() {
        // The rows must stay sound as a set, because EachBrokenRow starts from a check without
        // faults. Each act instance is named by some other row: 1, 2 and 4 by the app cell's
        // '1;2;4', 3 by the dealer's '1,3'. Both separators occur on purpose. Ids of 0 and empty
        // lists stand for no reference. SYSAPPPARAM is only inserted into, so it has to exist
        // already. A new instance here needs a row that names it.
        Sql(m_config,
            "CREATE TABLE SYSACT(SYSACTID INT, SYSACTNAME VARCHAR(50), ACTTYPE INT, DLLNAME VARCHAR(50), "
            "INTERFACENAME VARCHAR(50), FUNNAME VARCHAR(50));"
            "CREATE TABLE SYSACTINST(ACTINSID INT, SYSACTID INT, INSTNAME VARCHAR(50), POWERID INT, PARAMSTR "
            "TEXT);"
            "CREATE TABLE SYSMSGDEALER(MSGDEALERID INT, SRCACTINSID INT, DSTACTINSID INT, DEALACTINSIDSTR "
            "TEXT);"
            "CREATE TABLE SYSMENUNODE(NODEID INT, MENUID INT, PARENTID INT, NODECODE VARCHAR(50), "
            "ACTINSIDS VARCHAR(100), LEGENDID INT);"
            "CREATE TABLE SYSTOOLBAR(TOOLBARID INT, LOADACTINSID INT, LEGENDID INT);"
            "CREATE TABLE SYSTOOLBARBTN(BUTTONID INT, TOOLBARID INT, BTNACTINSIDS VARCHAR(100), BUTTONPROP "
            "TEXT);"
            "CREATE TABLE SysStatusBar(StatusBarID INT);"
            "CREATE TABLE SysStatusPane(IndicatorID INT, StatusBarID INT, DBKActInsIDs VARCHAR(100), "
            "LegendID INT);"
            "CREATE TABLE SysAppCell(AppCellID INT, ActInsID INT, ToolBarActInsIDs VARCHAR(100));"
            "CREATE TABLE SysLegend(LegendID INT, LegendName VARCHAR(50));"
            "CREATE TABLE SYSDBGRID(DBGRIDID INT, SYSRESID INT, GRIDPROP TEXT);"
            "CREATE TABLE SysCard(SysCardID INT, CardProp TEXT);"
            "CREATE TABLE SysMPage(MPageID INT);"
            "CREATE TABLE SYSRESTEMPL(SYSRESID INT, TABLENAME VARCHAR(50));"
            // A status item's SYSRESID is its value, no template.
            "CREATE TABLE SYSSTATUSDICT(SGROUPID INT, SYSRESID INT, STATUSNAME VARCHAR(50));"
            "INSERT INTO SYSSTATUSDICT VALUES(1,4,'failed');"
            "INSERT INTO SYSACT VALUES(1,'quit',1,'','GUID_MAINFRAMEWND','QuitMainApp'),"
            "(2,'sheet',1,'','GUID_ORVOSPIDERAPP','calladdnewspidersheet'),"
            "(3,'grid',1,'','GUID_OVAPPGUIMODULE','CallCreateGridList'),"
            "(4,'export',1,'','GUID_OVDATAEXCHANGE','CallExportRecordsToExcel'),"
            "(5,'start',1,'','GUID_OVSPIDERMODULE','CallInitializeSpiderMod'),"
            "(6,'entry',1,'OvSpiderSvr.dll','','InitApplicationModule'),"
            // Functions that windows run themselves, named by their window kinds.
            "(7,'read',1,'','GUID_HTMLREADVIEWWND','CallLoadModelAndDispRecord'),"
            "(8,'ok',1,'','GUID_CARDDIALOGWND','calldialogonok');"
            "INSERT INTO SYSACTINST VALUES(1,1,'quit',0,''),"
            "(2,2,'sheet',0,'<PARAMS><PAM_SYSCARDID>@CARD@</PAM_SYSCARDID><DBGRIDID>1</DBGRIDID></PARAMS>'),"
            "(3,3,'grid',0,'<PARAMS><DBGRIDID>1</DBGRIDID><MPAGEID>1</MPAGEID><PAM_SYSRESID>1</"
            "PAM_SYSRESID></PARAMS>'),"
            "(4,5,'events',0,'<PARAMS><PAM_ONSPIDER_START>1,2</PAM_ONSPIDER_START></PARAMS>');"
            "INSERT INTO SYSMSGDEALER VALUES(1,2,0,'1,3');"
            "INSERT INTO SYSMENUNODE VALUES(1,1,0,'ID_BOTH','',1),(2,1,1,'','1,2',0),(3,1,2,'','3',0);"
            "INSERT INTO SYSTOOLBAR VALUES(1,0,1);"
            "INSERT INTO SYSTOOLBARBTN VALUES(1,1,'1','<PROPS><CBN_SELCHANGE>2</CBN_SELCHANGE></PROPS>');"
            "INSERT INTO SysStatusBar VALUES(1);"
            "INSERT INTO SysStatusPane VALUES(1,1,'2',1);"
            "INSERT INTO SysAppCell VALUES(1,3,'1;2;4');"
            "INSERT INTO SysLegend VALUES(1,'quit');"
            "INSERT INTO SYSDBGRID VALUES(1,1,'<PROPS><DBKActInsIDs>2</DBKActInsIDs></PROPS>');"
            "INSERT INTO SysCard VALUES(1,'<PROPS><OnLoadActInsIDs>@ACTS@</OnLoadActInsIDs></PROPS>');"
            "INSERT INTO SysMPage VALUES(1);"
            "INSERT INTO SYSRESTEMPL VALUES(1,'NEWS');"
            "INSERT INTO SYSAPPPARAM(PARAMID,PARAMNAME,PARAMVALUE,PARAMTYPE,GROUPFLAG) VALUES"
            "(50,'MainMenuID','1',0,0),(51,'MAINTOOLBARID','1',0,0),(52,'MainStatusBarID','1',0,0),"
            "(53,'LOGONDIALOG','0',0,0);");
        // A navigation tree and a grid that names it and its popup menu.
        Sql(m_config,
            "CREATE TABLE SysNavTree(NavTreeID INT);"
            "CREATE TABLE SYSAPPSCRIPT(SCRIPTID INT, SCRIPT TEXT);"
            "INSERT INTO SysNavTree VALUES(1);"
            "INSERT INTO SYSDBGRID "
            "VALUES(2,1,'<PROPS><RMENUID>1</RMENUID><NAVETREEID>1</NAVETREEID></PROPS>');");
        // The section name is upper-cased as a whole, application name included, and is the same
        // in both language files. ID_ONLYCHS stands only in the Chinese file; that gives no fault
        // until a menu node uses the code, which the last broken-row case does.
        CString section(FormatText(L"%s_MENUBAR001", m_appName));
        section.MakeUpper();
        std::string head = "[" + Utf8(section) + "]\n";
        PutBytesMakingFolders(File(L"%s/applan/%s_chs.ini"), head + "ID_BOTH=文件\nID_ONLYCHS=只有中文\n");
        PutBytesMakingFolders(File(L"%s/applan/%s_enu.ini"), head + "ID_BOTH=File\n");
    }

    // An application folder of the shipped scripts and language files, without a configuration
    // database yet.
    void MakeShippedFolder() {
        // The connection is closed before its file is removed, so no open handle is left on a
        // deleted database. The null keeps a later sqlite3_close harmless, since closing a null
        // handle does nothing. After this call the Sql helper can no longer be used with m_config.
        sqlite3_close(m_config);
        m_config = nullptr;
        std::filesystem::remove(Utf8(File(L"%s/%s.dll")));
        // The test environment has to set ORVO_MODULE_DIR to the folder of the built program and
        // modules, which also holds config/cfgdb.
        std::filesystem::path modules(std::getenv("ORVO_MODULE_DIR"));
        // The shipped module rows name the remote transport.
        std::filesystem::create_symlink(modules / "OvIceComMod.so", m_folder.path() / "OvIceComMod.so");
        // The config folder must exist first: the copy below makes only the last folder of its
        // target path, cfgdb, and fails when the parent is missing.
        std::filesystem::create_directories(m_folder.path() / "config");
        // Without the recursive option the copy takes the files directly inside cfgdb and no
        // subfolders. Scripts moved into a subfolder would not reach the test folder.
        std::filesystem::copy(modules / "config" / "cfgdb", m_folder.path() / "config" / "cfgdb");
        // The shipped language files, which the menu captions' NodeCodes need.
        std::filesystem::copy(std::filesystem::path(ORVO_SOURCE_DIR) / "config" / "applan",
                              m_folder.path() / "applan");
    }

    // Runs a shell command; its exit code, the output appended.
    static int RunCommand(const std::string& command, std::string& output) {
        // The shell's pipe carries standard output only. Callers that want error messages too put
        // 2>&1 into the command. A result of -1 means that no exit code could be had.
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[512];
        // Reading goes on until fread returns 0, so the child can finish writing before pclose
        // waits for it. The text is appended, so a caller that reuses its string has to clear it
        // first.
        while (size_t count = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        int status = pclose(pipe);
        // The status of pclose is a wait status, not the exit code: an exit with 1 usually arrives
        // as 256, and WEXITSTATUS turns it back into 1. A child ended by a signal has no exit code
        // and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the check on the app's configuration and returns the faults as text in the order
    // reported. Run answers 1 when the check could be carried out, whether or not it found faults,
    // so broken rows still pass the expectation here; the faults are judged by the caller.
    std::vector<CString> CheckLines() {
        std::vector<COXConfigFault> faults;
        CString error;
        EXPECT_EQ(COXConfigCheck(app.get()).Run(faults, &error), 1) << Utf8(error);
        std::vector<CString> lines;
        for (const COXConfigFault& fault : faults)
            lines.push_back(fault.Line());
        return lines;
    }

    // The lines of FindActionsWithoutActs on the database whose id starts with one of the objects.
    std::vector<CString> ActionsWithoutActs(const CString& db, const std::vector<CString>& objects) {
        // The check reports on every registered object, while a test cares about a few, so the
        // result is filtered by object. The database is given by path, which lets the app's
        // objects be compared with a database other than its own.
        std::vector<COXConfigFault> faults;
        CString error;
        EXPECT_EQ(COXConfigCheck(app.get()).FindActionsWithoutActs(db.GetString(), faults, &error), 1)
            << Utf8(error);
        std::vector<CString> lines;
        for (const COXConfigFault& fault : faults) {
            // A fault id has the form object/action, such as GUID_TESTALIAS/CallIdle. The added
            // slash makes the whole object name match, so an object whose name merely begins with
            // the wanted one is left out. For the same reason a fault is added at most once when
            // the wanted names differ.
            for (const CString& object : objects) {
                if (fault.id.Find(object + L"/") == 0)
                    lines.push_back(fault.Line());
            }
        }
        return lines;
    }

    // The configuration database the shipped scripts make, beside the test's own.
    CString SeedShipped() {
        // The result is a separate file, shipped.dll, so the rows in m_config stay as they are. A
        // failed seeding is recorded but the path is still returned; the caller then works on
        // whatever the file holds.
        std::filesystem::path modules(std::getenv("ORVO_MODULE_DIR"));
        CString shipped = File(L"%s/shipped.dll");
        CString error;
        EXPECT_EQ(COXConfigSeeder::EnsureConfigDatabase(
                      shipped.GetString(), FromFsPath(modules / "config" / "cfgdb").GetString(), &error),
                  1)
            << Utf8(error);
        return shipped;
    }

    // These objects are registered by address, so they are members rather than locals of a test
    // body and live until the fixture is destroyed.
    UnlistedActions m_unlisted;
    ListedActions m_listed;
    // A second object of the same class, because the alias test needs to tell one object under two
    // names (m_listed) from a different object with equal action names.
    ListedActions m_service;
};

TEST_F(ConfigCheckTest, EachBrokenRowGivesOneLineNamingTableIdAndFault) {
    // The app must be started before objects can be registered with it or a check built on it. The
    // sound rows are written afterwards, so the start itself does not see them.
    ASSERT_EQ(Start(), 1);
    AddSoundConfiguration();
    app->RegisterInterface(L"GUID_TESTUNLISTED", &m_unlisted);
    // The baseline has to be empty, otherwise a line seen later could not be put down to the row
    // that the case broke. The assertion therefore ends the test here.
    ASSERT_EQ(CheckLines(), std::vector<CString>{});

    CString enu(FormatText(L"%s_enu.ini", m_appName));
    // Cases that overwrite the parameters of act instance 4 share this undo. Instance 4 suits them
    // because its own list, 1 and 2, names instances that other rows name as well, so replacing it
    // leaves no instance unnamed and causes no second fault.
    const char* kRestoreEvents =
        "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><PAM_ONSPIDER_START>1,2</PAM_ONSPIDER_START></PARAMS>' "
        "WHERE ACTINSID=4";
    // A case must break exactly one thing. Inserted rows use the free id 900 and keep their other
    // references valid or empty; the missing targets are ids such as 77, 99 and 950. The popup
    // menu case, for example, pairs RMENUID 77 with the existing tool bar 1, and the mini tool bar
    // case does the reverse, so each gives one line.
    struct Case {
        const char* name;
        // May hold several statements. The script case inserts instances 900 and 901 and a script
        // calling ActInvoke(900), so that only 901 is left unnamed. Blanks inside a reference, as
        // in '1, 77' or 'ActInvoke( 77', are part of what is tested.
        const char* sql;
        // Must bring the tables back to the sound state, because the following cases run on the
        // same database. A row left behind would add its line to each later case.
        const char* undo;
        // The full text expected, with table, id and fault. A menu node's id is written as menu
        // and node, 1/900. A fault inside a property document names column and element in
        // capitals, so CLKActInsIDs in the row becomes GRIDPROP/CLKACTINSIDS in the line.
        CString line;
    } cases[] = {
        {"act instance of a missing act", "UPDATE SYSACTINST SET SYSACTID=99 WHERE ACTINSID=4",
         "UPDATE SYSACTINST SET SYSACTID=5 WHERE ACTINSID=4", L"SYSACTINST 4: act 99 does not exist"},
        {"act instance nothing names", "INSERT INTO SYSACTINST VALUES(900,1,'x',0,'')",
         "DELETE FROM SYSACTINST WHERE ACTINSID=900", L"SYSACTINST 900: no row or parameter names it"},
        {"parameters that do not parse",
         "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><A>1</PARAMS>' WHERE ACTINSID=4", kRestoreEvents,
         L"SYSACTINST 4: ParamStr is not a parameter document"},
        {"interface not registered", "INSERT INTO SYSACT VALUES(900,'x',1,'','GUID_NOSUCHOBJECT','Call')",
         "DELETE FROM SYSACT WHERE SYSACTID=900",
         L"SYSACT 900: interface GUID_NOSUCHOBJECT is not registered"},
        {"object without a name list", "INSERT INTO SYSACT VALUES(900,'x',1,'','GUID_TESTUNLISTED','Call')",
         "DELETE FROM SYSACT WHERE SYSACTID=900", L"SYSACT 900: GUID_TESTUNLISTED cannot list actions"},
        {"function the object lacks",
         "INSERT INTO SYSACT VALUES(900,'x',1,'','GUID_OVSPIDERSVRMOD','CallNoSuch')",
         "DELETE FROM SYSACT WHERE SYSACTID=900",
         L"SYSACT 900: GUID_OVSPIDERSVRMOD has no action CallNoSuch"},
        {"function the window kind lacks",
         "INSERT INTO SYSACT VALUES(900,'x',1,'','GUID_HTMLREADVIEWWND','CallSaveResRecord')",
         "DELETE FROM SYSACT WHERE SYSACTID=900",
         L"SYSACT 900: GUID_HTMLREADVIEWWND has no action CallSaveResRecord"},
        {"module without the export",
         "INSERT INTO SYSACT VALUES(900,'x',1,'OvSpiderSvr.dll','','NoSuchExport')",
         "DELETE FROM SYSACT WHERE SYSACTID=900",
         L"SYSACT 900: module OvSpiderSvr.dll does not export NoSuchExport"},
        {"module that does not load", "INSERT INTO SYSACT VALUES(900,'x',1,'NoSuchModule.dll','','Call')",
         "DELETE FROM SYSACT WHERE SYSACTID=900", L"SYSACT 900: module NoSuchModule.dll does not load"},
        {"menu node act instances", "INSERT INTO SYSMENUNODE VALUES(900,1,1,'','1, 77',0)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900",
         L"SYSMENUNODE 1/900: ACTINSIDS names act instance 77, which does not exist"},
        {"tool-bar button act instances", "INSERT INTO SYSTOOLBARBTN VALUES(900,1,'77','')",
         "DELETE FROM SYSTOOLBARBTN WHERE BUTTONID=900",
         L"SYSTOOLBARBTN 900: BTNACTINSIDS names act instance 77, which does not exist"},
        {"status pane double-click", "INSERT INTO SysStatusPane VALUES(900,1,'77',0)",
         "DELETE FROM SysStatusPane WHERE IndicatorID=900",
         L"SysStatusPane 900: DBKACTINSIDS names act instance 77, which does not exist"},
        {"app cell", "INSERT INTO SysAppCell VALUES(900,77,'')", "DELETE FROM SysAppCell WHERE AppCellID=900",
         L"SysAppCell 900: ACTINSID names act instance 77, which does not exist"},
        {"dealer's act list", "INSERT INTO SYSMSGDEALER VALUES(900,1,0,'1,77')",
         "DELETE FROM SYSMSGDEALER WHERE MSGDEALERID=900",
         L"SYSMSGDEALER 900: DEALACTINSIDSTR names act instance 77, which does not exist"},
        {"grid property document",
         "INSERT INTO SYSDBGRID VALUES(900,1,'<PROPS><CLKActInsIDs>77</CLKActInsIDs></PROPS>')",
         "DELETE FROM SYSDBGRID WHERE DBGRIDID=900",
         L"SYSDBGRID 900: GRIDPROP/CLKACTINSIDS names act instance 77, which does not exist"},
        {"spider event parameter",
         "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><PAM_ONSPIDER_STOP>77</PAM_ONSPIDER_STOP></PARAMS>' "
         "WHERE ACTINSID=4",
         kRestoreEvents,
         L"SYSACTINST 4: PARAMSTR/PAM_ONSPIDER_STOP names act instance 77, which does not exist"},
        {"card control event",
         "INSERT INTO SYSTOOLBARBTN VALUES(900,1,'','<PROPS><CBN_SELCHANGE>77</CBN_SELCHANGE></PROPS>')",
         "DELETE FROM SYSTOOLBARBTN WHERE BUTTONID=900",
         L"SYSTOOLBARBTN 900: BUTTONPROP/CBN_SELCHANGE names act instance 77, which does not exist"},
        {"start-up act instances",
         "INSERT INTO SYSAPPPARAM(PARAMID,PARAMNAME,PARAMVALUE) VALUES(900,'InitActInstIDs','1,77')",
         "DELETE FROM SYSAPPPARAM WHERE PARAMID=900",
         L"SYSAPPPARAM 900 (InitActInstIDs): PARAMVALUE names act instance 77, which does not exist"},
        {"logon act instance", "UPDATE SYSAPPPARAM SET PARAMVALUE='77' WHERE PARAMID=53",
         "UPDATE SYSAPPPARAM SET PARAMVALUE='0' WHERE PARAMID=53",
         L"SYSAPPPARAM 53 (LOGONDIALOG): PARAMVALUE names act instance 77, which does not exist"},
        {"main menu", "UPDATE SYSAPPPARAM SET PARAMVALUE='7' WHERE PARAMID=50",
         "UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMID=50",
         L"SYSAPPPARAM 50 (MainMenuID): PARAMVALUE names menu 7, which does not exist"},
        {"an id list that is no list", "INSERT INTO SYSMENUNODE VALUES(900,1,1,'','1,x',0)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900",
         L"SYSMENUNODE 1/900: ACTINSIDS \"1,x\" is not an id list"},
        {"parent outside the menu", "INSERT INTO SYSMENUNODE VALUES(900,1,950,'','',0)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900", L"SYSMENUNODE 1/900: parent 950 is not in menu 1"},
        {"a node that is its own ancestor", "INSERT INTO SYSMENUNODE VALUES(900,1,900,'','',0)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900", L"SYSMENUNODE 1/900: the node is its own ancestor"},
        {"legend", "INSERT INTO SYSMENUNODE VALUES(900,1,1,'','',77)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900",
         L"SYSMENUNODE 1/900: LEGENDID names legend 77, which does not exist"},
        {"grid", "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><DBGRIDID>77</DBGRIDID></PARAMS>' WHERE ACTINSID=4",
         kRestoreEvents, L"SYSACTINST 4: PARAMSTR/DBGRIDID names grid 77, which does not exist"},
        {"card",
         "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><PAM_SYSCARDID>77</PAM_SYSCARDID></PARAMS>' WHERE "
         "ACTINSID=4",
         kRestoreEvents, L"SYSACTINST 4: PARAMSTR/PAM_SYSCARDID names card 77, which does not exist"},
        {"multi-page",
         "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><MPAGEID>77</MPAGEID></PARAMS>' WHERE ACTINSID=4",
         kRestoreEvents, L"SYSACTINST 4: PARAMSTR/MPAGEID names multi-page 77, which does not exist"},
        {"template", "INSERT INTO SYSDBGRID VALUES(900,77,'')", "DELETE FROM SYSDBGRID WHERE DBGRIDID=900",
         L"SYSDBGRID 900: SYSRESID names template 77, which does not exist"},
        {"grid's popup menu",
         "INSERT INTO SYSDBGRID "
         "VALUES(900,1,'<PROPS><RMENUID>77</RMENUID><MINITOOLBARID>1</MINITOOLBARID></PROPS>')",
         "DELETE FROM SYSDBGRID WHERE DBGRIDID=900",
         L"SYSDBGRID 900: GRIDPROP/RMENUID names menu 77, which does not exist"},
        {"grid's mini tool bar",
         "INSERT INTO SYSDBGRID "
         "VALUES(900,1,'<PROPS><RMENUID>1</RMENUID><MINITOOLBARID>77</MINITOOLBARID></PROPS>')",
         "DELETE FROM SYSDBGRID WHERE DBGRIDID=900",
         L"SYSDBGRID 900: GRIDPROP/MINITOOLBARID names tool bar 77, which does not exist"},
        {"navigation tree",
         "UPDATE SYSACTINST SET PARAMSTR='<PARAMS><PAM_NAVTREEID>77</PAM_NAVTREEID></PARAMS>' WHERE "
         "ACTINSID=4",
         kRestoreEvents,
         L"SYSACTINST 4: PARAMSTR/PAM_NAVTREEID names navigation tree 77, which does not exist"},
        {"stored script", "INSERT INTO SYSAPPSCRIPT VALUES(900,'ActInvoke(1, \"\") ActInvoke( 77, \"\"')",
         "DELETE FROM SYSAPPSCRIPT WHERE SCRIPTID=900",
         L"SYSAPPSCRIPT 900: ActInvoke names act instance 77, which does not exist"},
        {"act instance only a script names",
         "INSERT INTO SYSACTINST VALUES(900,1,'x',0,''); INSERT INTO SYSAPPSCRIPT "
         "VALUES(900,'ActInvoke(900)'); "
         "INSERT INTO SYSACTINST VALUES(901,1,'x',0,'')",
         "DELETE FROM SYSACTINST WHERE ACTINSID IN (900, 901); DELETE FROM SYSAPPSCRIPT WHERE SCRIPTID=900",
         L"SYSACTINST 901: no row or parameter names it"},
        {"caption code without its English text", "INSERT INTO SYSMENUNODE VALUES(900,1,1,'ID_ONLYCHS','',0)",
         "DELETE FROM SYSMENUNODE WHERE NODEID=900",
         CString(FormatText(L"SYSMENUNODE 1/900: NodeCode ID_ONLYCHS has no text in %s", enu))},
    };
    // Break, check and undo follow one another for each row. The trace gives the case name with a
    // failure, since all cases fail at the same source line.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Sql(m_config, row.sql);
        // The whole list is compared, so an additional line fails the case just as a missing one
        // does. It is an expectation, not an assertion, so that the undo below still runs after a
        // failure and the next case starts clean.
        EXPECT_EQ(CheckLines(), std::vector<CString>{row.line});
        Sql(m_config, row.undo);
    }
    // After the last undo the configuration must be sound again; this catches an undo that left
    // something behind, including that of the last case.
    EXPECT_EQ(CheckLines(), std::vector<CString>{});
}

// Every action object the program and its modules register lists its actions, each name once.
TEST_F(ConfigCheckTest, EveryActionObjectListsItsActions) {
    // The objects come from the program and its modules, so they are there to query only after the
    // start.
    ASSERT_EQ(Start(), 1);
    for (const wchar_t* name :
         {L"GUID_ORVOSPIDERAPP", L"GUID_OVSPIDERMODULE", L"GUID_OVSPIDERSVRMOD", L"GUID_OVCOMCLIENTMOD",
          L"GUID_OVCOMSERVERMOD", L"GUID_OVSQLICESERVER", L"GUID_POWERICESERVER", L"GUID_FILETRANSICESVR",
          L"GUID_SPIDERICESERVER", L"GUID_MAINFRAMEWND", L"GUID_OVAPPGUIMODULE", L"GUID_OVDATAEXCHANGE",
          // The window kinds of the GUI module.
          L"GUID_CARDDIALOGWND", L"GUID_DBGRIDLISTWND", L"GUID_HTMLREADVIEWWND", L"GUID_HTMLEDITVIEWWND",
          L"GUID_RECORDEDITLISTWND", L"GUID_NAVETREEWND", L"GUID_MACROEDITVIEWWND", L"GUID_LOGLISTWND"}) {
        SCOPED_TRACE(CString(name).ToUtf8().GetString());
        // The cast gives null for an object that does not implement the name list. The assertion
        // after it ends the whole test, so the objects later in the list are then not looked at.
        auto* list = dynamic_cast<IActNameList*>(app->QueryInterface(name));
        ASSERT_NE(list, nullptr);
        CStringArray names;
        list->GetActionNames(names);
        EXPECT_GT(names.GetSize(), 0);
        // The set is made anew for each object. Two objects may share an action name; one object
        // may not list it twice.
        std::set<CString> seen;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            // Names are compared in capitals because acts may spell a function in any case, as
            // 'calldialogonok' does in the sound rows. CallRun and callrun would therefore count
            // as the same action listed twice.
            CString upper = names[i];
            upper.MakeUpper();
            // insert returns false in second when the name is already in the set; the message
            // shows the name as the object spelled it.
            EXPECT_TRUE(seen.insert(upper).second) << names[i].ToUtf8().GetString();
        }
    }
}

// Each action of a registered object that no act runs is one line; an object registered twice is
// one object; the transport's services, the frame's test entry and the window kinds need no act.
TEST_F(ConfigCheckTest, ActionsThatNoActRuns) {
    ASSERT_EQ(Start(), 1);
    AddSoundConfiguration();
    // Both names lead to the same address, and that is how one object under two names arises.
    // m_service is a different object that has no act at all.
    app->RegisterInterface(L"GUID_TESTLISTED", &m_listed);
    app->RegisterInterface(L"GUID_TESTALIAS", &m_listed);
    app->RegisterInterface(L"GUID_TESTSERVICE", &m_service);
    // The act names the object as GUID_TESTLISTED and its function in lower case. The service is
    // second in the RMTSERVICES list and follows a blank, so the list has to be split and trimmed
    // for it to be recognised.
    Sql(m_config,
        "INSERT INTO SYSACT VALUES(20,'run',1,'','GUID_TESTLISTED','callrun');"
        "INSERT INTO SYSAPPPARAM(PARAMID,PARAMNAME,PARAMVALUE,PARAMTYPE,GROUPFLAG) VALUES"
        "(60,'RMTSERVICES','GUID_OTHER, GUID_TESTSERVICE',0,0);");
    CString db = File(L"%s/%s.dll");
    // Act 20 covers CallRun for both names, though it uses only one of them. CallIdle is left and
    // appears once, under GUID_TESTALIAS, not once per name. GUID_TESTSERVICE gives nothing
    // because RMTSERVICES lists it.
    EXPECT_EQ(ActionsWithoutActs(db, {L"GUID_TESTLISTED", L"GUID_TESTALIAS", L"GUID_TESTSERVICE"}),
              std::vector<CString>{L"SYSACT GUID_TESTALIAS/CallIdle: no act runs this action"});
    std::vector<CString> frame = ActionsWithoutActs(db, {L"GUID_MAINFRAMEWND"});
    // The sound rows hold only the quit act for the main frame, so other actions of it must be
    // reported. Without this line an empty result would let the loop below pass without testing
    // anything.
    EXPECT_FALSE(frame.empty());
    for (const CString& line : frame)
        EXPECT_LT(line.Find(L"TestActInvoke"), 0) << Utf8(line);
    // A window kind's names are no action object's: windows run them where their rows ask.
    EXPECT_EQ(ActionsWithoutActs(db, {L"GUID_CARDDIALOGWND", L"GUID_DBGRIDLISTWND"}), std::vector<CString>{});

    std::vector<COXConfigFault> faults;
    CString error;
    // A database that cannot be opened gives 0 and an error naming the file, which sets it apart
    // from 1 with an empty fault list.
    EXPECT_EQ(
        COXConfigCheck(app.get()).FindActionsWithoutActs(File(L"%s/missing.dll").GetString(), faults, &error),
        0);
    EXPECT_GE(error.Find(L"missing.dll"), 0);
}

// Every action of the objects below has an act in the shipped scripts.
TEST_F(ConfigCheckTest, ShippedActsRunEveryActionOfTheObjects) {
    ASSERT_EQ(Start(), 1);
    // The registered objects of the running app are held against the shipped database, not against
    // the app's own. An action added to one of the objects below needs an act in the shipped
    // scripts, or its line appears here.
    CString shipped = SeedShipped();
    // The one exception: the fixed-account logon checks the account of the setting
    // "SPIDERLOGONUSER"/"SPIDERLOGONPSWDHASH", which no shipped window asks for.
    EXPECT_EQ(
        ActionsWithoutActs(shipped, {L"GUID_MAINFRAMEWND", L"GUID_OVCOMCLIENTMOD", L"GUID_OVCOMSERVERMOD",
                                     L"GUID_OVDATAEXCHANGE", L"GUID_OVSPIDERSVRMOD", L"GUID_ORVOSPIDERAPP",
                                     L"GUID_OVSPIDERMODULE", L"GUID_OVAPPGUIMODULE"}),
        std::vector<CString>{L"SYSACT GUID_ORVOSPIDERAPP/CallLogonSpiderSystem: no act runs this action"});
}

// The stored scripts that shipped act instances run (the spider module's hooks) parse and run
// their main without an error, with the input their act instance hands them.
TEST_F(ConfigCheckTest, ShippedHookScriptsRunWithoutError) {
    ASSERT_EQ(Start(), 1);
    CString shipped = SeedShipped();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Utf8(shipped).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The fields are filled in two passes: id and params from the act instance, then script from
    // the script table. In the second pass params changes from the whole parameter document to its
    // PAM_INPUTPARAM value alone.
    struct Hook {
        int id;
        CString params;
        CString script;
    };
    std::vector<Hook> hooks;
    // One statement variable serves both queries, so it is finalized before each new prepare.
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT i.ACTINSID, i.PARAMSTR FROM SYSACTINST i JOIN SYSACT a ON a.SYSACTID = "
                           "i.SYSACTID WHERE a.FUNNAME = 'CallExecuteSpiderScript'",
                           -1, &statement, nullptr),
        SQLITE_OK);
    // The text is copied into a CString at once, because SQLite's column pointer is valid only
    // until the next step or finalize.
    while (sqlite3_step(statement) == SQLITE_ROW)
        hooks.push_back({sqlite3_column_int(statement, 0),
                         CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))),
                         {}});
    sqlite3_finalize(statement);
    // If no act instance used CallExecuteSpiderScript any more, the loops below would pass without
    // running a script.
    ASSERT_FALSE(hooks.empty());
    for (Hook& hook : hooks) {
        COXObject params;
        // A parameter document that does not parse ends the test, as the script id is read from it
        // in the next steps.
        ASSERT_EQ(COXStringHelper::ParseProperty(hook.params, &params, 1), 1) << hook.id;
        // Method 0 goes with a script id to look up in the stored scripts; the run further down
        // uses method 1, where the text itself is handed over. An instance with another method
        // would not fit the lookup here.
        ASSERT_EQ(params.GetValue(L"PAM_LOADSCRIPTMETHOD"), L"0") << hook.id;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT SCRIPT FROM SYSAPPSCRIPT WHERE SCRIPTID = ?", -1, &statement,
                                     nullptr),
                  SQLITE_OK);
        // SQLite counts bound parameters from 1, whereas result columns count from 0.
        sqlite3_bind_int(statement, 1, COXStringHelper::ParseINT(params.GetValue(L"PAM_SCRIPTID")));
        if (sqlite3_step(statement) == SQLITE_ROW)
            hook.script = CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        // The script stays empty both when the id has no row and when the row has no text, so one
        // expectation covers the two.
        EXPECT_FALSE(hook.script.IsEmpty()) << "act instance " << hook.id << " names no stored script";
        hook.params = params.GetValue(L"PAM_INPUTPARAM");
    }
    // The statements are finalized by now, which sqlite3_close needs in order to release the
    // connection. The hooks hold their own copies of the texts.
    sqlite3_close(db);

    auto* module = dynamic_cast<IActInvokeBase*>(app->QueryInterface(L"GUID_OVSPIDERMODULE"));
    ASSERT_NE(module, nullptr);
    for (const Hook& hook : hooks) {
        SCOPED_TRACE(hook.id);
        // The event's values in place of the macros, as the task panel's event hands them.
        CString input = hook.params;
        // The values are arbitrary samples of the kind the event supplies: site 7, result 1, 3
        // changes. What matters is that the script receives plain values in place of the macros.
        input.Replace(L"@PAM_SPIDERSITE_SITEID@", L"7");
        input.Replace(L"@PAM_SPIDERSITE_RESULT@", L"1");
        input.Replace(L"@PAM_SPIDERSITE_CHANGECOUNT@", L"3");
        // An @ that remains means the input uses a macro not replaced above. A shipped hook with a
        // new macro needs its own Replace here.
        EXPECT_EQ(input.Find(L'@'), -1) << Utf8(input);
        // The log keeps growing over the loop, so the errors are counted before and after each
        // script and the two counts compared.
        int errors = LogCount(L"ERROR");
        // The script goes in as text because it was read from shipped.dll, while the app runs on
        // the test's own configuration. Success takes both an empty answer and no new error in the
        // log, as a script's failure may show in either.
        EXPECT_EQ(module->ActInvoke(L"CallExecuteSpiderScript", Context({{L"PAM_LOADSCRIPTMETHOD", L"1"},
                                                                         {L"PAM_SCRIPT", hook.script},
                                                                         {L"PAM_INPUTPARAM", input}})),
                  L"");
        EXPECT_EQ(LogCount(L"ERROR"), errors) << Utf8(Log());
    }
}

TEST_F(ConfigCheckTest, ADatabaseThatCannotBeOpenedIsAnError) {
    ASSERT_EQ(Start(), 1);
    std::vector<COXConfigFault> faults;
    CString error;
    // This form of Run takes the database path instead of using the app's configuration. A missing
    // file must give 0, an error naming it and no faults, so that callers do not mistake it for a
    // checked configuration.
    EXPECT_EQ(COXConfigCheck(app.get()).Run(File(L"%s/missing.dll").GetString(), L"", faults, &error), 0);
    EXPECT_GE(error.Find(L"missing.dll"), 0);
    EXPECT_TRUE(faults.empty());
}

// The program's command on an application folder made from the shipped scripts: nothing printed,
// exit 0; one act instance pointed at a missing act, its line and exit 1.
TEST_F(ConfigCheckTest, ShippedConfigurationPassesTheProgramsCheck) {
    // There is no Start here: the program runs as its own process and has to make its database in
    // the prepared folder by itself.
    MakeShippedFolder();
    std::filesystem::path modules(std::getenv("ORVO_MODULE_DIR"));
    // A first start without a display takes the administrator's password from the environment.
    std::string command = "ORVO_ADMIN_PASSWORD=check-config-1 ORVO_APP_DIR='" + m_folder.path().string() +
                          "' '" + (modules / "OrvoSpider").string() + "' --check-config 2>&1";
    // Both runs use the same command on the same folder. The first creates the database and checks
    // it, the second finds it changed.
    auto run = [&](std::string& output) { return RunCommand(command, output); };
    std::string output;
    // An exit code of 0 stands for no faults. The command joins error output to standard output,
    // so the empty string expected next also rules out warnings.
    EXPECT_EQ(run(output), 0) << output;
    EXPECT_EQ(output, "");
    // The language chosen in 视图 → 语言 (user parameter LANGUAGE) had no place in the ini file the
    // first start writes, so it was lost at exit and the next start was Chinese again.
    const std::string ini =
        TakeBytes(CString::FromUtf8((m_folder.path() / "OrvoSpider.ini").string().c_str()));
    EXPECT_NE(ini.find("[APP]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LANGUAGE="), std::string::npos) << ini;

    sqlite3* config = nullptr;
    // The program's configuration database, made by its first run.
    ASSERT_EQ(sqlite3_open_v2((m_folder.path() / "config" / "OrvoSpider.dll").string().c_str(), &config,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Tool bar 2 sits in the record page, whose context holds the page's sheet and the grid's
    // chosen rows, never the main window's RECORDSHEETID, RECORDID or RECORDIDS.
    sqlite3_stmt* buttons = nullptr;
    // The join compares the button's whole list with one id as text, so it finds buttons that have
    // a single act instance: '12' matches instance 12, while '1,2' matches none and is not
    // examined.
    ASSERT_EQ(sqlite3_prepare_v2(config,
                                 "SELECT b.BUTTONID, i.PARAMSTR FROM SYSTOOLBARBTN b JOIN SYSACTINST i ON "
                                 "CAST(i.ACTINSID AS TEXT) = b.BTNACTINSIDS WHERE b.TOOLBARID = 2",
                                 -1, &buttons, nullptr),
              SQLITE_OK);
    int checked = 0;
    while (sqlite3_step(buttons) == SQLITE_ROW) {
        ++checked;
        const std::string params = reinterpret_cast<const char*>(sqlite3_column_text(buttons, 1));
        // The common beginning @RECORD catches the macros of all three main window values with one
        // search.
        EXPECT_EQ(params.find("@RECORD"), std::string::npos)
            << "button " << sqlite3_column_int(buttons, 0) << ": " << params;
    }
    sqlite3_finalize(buttons);
    // Guards the loop above: if tool bar 2 or its single-instance buttons were gone, nothing would
    // have been tested.
    EXPECT_GT(checked, 0);
    // Only the reference of instance 1 is changed, to an act id that does not exist, so the second
    // run has exactly one fault to print.
    Sql(config, "UPDATE SYSACTINST SET SYSACTID = 99999 WHERE ACTINSID = 1");
    // Closed before the program starts again, so the test holds no connection to the database
    // while the second process uses it.
    sqlite3_close(config);
    // RunCommand appends, so text left from the first run would spoil the exact comparison below.
    output.clear();
    // Faults change the exit code to 1, which lets a script tell the result without reading the
    // output.
    EXPECT_EQ(run(output), 1);
    EXPECT_EQ(output, "SYSACTINST 1: act 99999 does not exist\n");
}

// The program started through the link of an application folder, by its full path or from the
// folder itself, works in that folder, not in the folder of the built program the link leads to.
TEST_F(ConfigCheckTest, AProgramStartedByTheLinkOfAFolderWorksInThatFolder) {
    MakeShippedFolder();
    std::filesystem::path modules(std::getenv("ORVO_MODULE_DIR"));
    // The link has the program's own name and sits in the application folder, while its target
    // lies in the modules folder. The two folders differ, so the place where the database appears
    // shows which one the program chose.
    std::filesystem::create_symlink(modules / "OrvoSpider", m_folder.path() / "OrvoSpider");
    const std::string folder = m_folder.path().string();
    const struct {
        const char* name;
        // The beginning of a shell command; the option and the redirection are added after it. In
        // the second form they belong to ./OrvoSpider, and a failed cd stops the command with a
        // non-zero exit.
        std::string start;
    } cases[] = {
        {"full path", "'" + folder + "/OrvoSpider'"},
        {"from the folder", "cd '" + folder + "' && ./OrvoSpider"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the database of the previous case, so its existence at the end proves that this
        // start made it. In the first case there is nothing to remove, which remove accepts
        // without an error.
        std::filesystem::remove(m_folder.path() / "config" / "OrvoSpider.dll");
        std::string output;
        // ORVO_APP_DIR is unset so that a value inherited from the test's environment cannot
        // decide the folder; only the way the program is started is left to do so.
        EXPECT_EQ(RunCommand("unset ORVO_APP_DIR; export ORVO_ADMIN_PASSWORD=check-config-1; " + c.start +
                                 " --check-config 2>&1",
                             output),
                  0)
            << output;
        EXPECT_EQ(output, "");
        // The decisive check: a program that followed the link to its target would have put its
        // database in another folder and could still have exited with 0.
        EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "config" / "OrvoSpider.dll"));
    }
}

// Every shipped status name that names a language text reads it: its document is a bag with a
// STATUSCODE, and the English file has that text in its section.
TEST_F(ConfigCheckTest, ShippedStatusNamesNameTheirLanguageTexts) {
    ASSERT_EQ(Start(), 1);
    CString shipped = SeedShipped();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Utf8(shipped).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // SQLite's LIKE ignores the case of ASCII letters, so the element is found in any spelling.
    // Rows without a StatusCode hold their name directly and are not read here.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT SGROUPID, SYSRESID, STATUSPROP FROM SYSSTATUSDICT WHERE STATUSPROP "
                                 "LIKE '%StatusCode%'",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    const std::string english = TakeBytes(
        FromFsPath(std::filesystem::path(ORVO_SOURCE_DIR) / "config" / "applan" / "OrvoSpider_enu.ini"));
    // The text of an id in a section of the English file; empty when it has none.
    auto englishText = [&](const std::string& section, const std::string& id) {
        // The line break before the bracket ties the match to the start of a line, so the same
        // text inside a value is not taken for a section.
        size_t at = english.find("\n[" + section + "]");
        if (at == std::string::npos)
            return std::string();
        // For the last section there is no further header and end is npos, the largest size_t, so
        // the comparison below never rejects a match there.
        const size_t end = english.find("\n[", at + 1);
        // The search runs to the end of the file and may hit the same id in a later section; a
        // position past end is therefore treated as not found.
        at = english.find("\n" + id + "=", at);
        if (at == std::string::npos || at > end)
            return std::string();
        // Skips the line break, the id and the equals sign. For an id of 4 characters that is 6,
        // which puts the position on the first character of the text.
        at += id.size() + 2;
        // A last line without a line break works as well: find gives npos, the length becomes very
        // large, and substr cuts it at the end of the file.
        return english.substr(at, english.find('\n', at) - at);
    };
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        const std::string row = std::to_string(sqlite3_column_int(statement, 0)) + "/" +
                                std::to_string(sqlite3_column_int(statement, 1));
        COXObject bag;
        EXPECT_EQ(
            COXStringHelper::ParseProperty(
                CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))), &bag, 1),
            1)
            << row;
        const std::string code = Utf8(bag.GetValue(L"STATUSCODE"));
        // A document may name its own section; without one the text is looked up in APPSTATUSDICT.
        std::string section = Utf8(bag.GetValue(L"STATUSSECTION"));
        if (section.empty())
            section = "APPSTATUSDICT";
        // Tested apart from the text, so that a document whose code is empty is told from one
        // whose code has no English entry.
        EXPECT_FALSE(code.empty()) << row;
        EXPECT_NE(englishText(section, code), "") << row << " " << section << "/" << code;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Fails when no shipped row has a StatusCode, since the loop would then have compared nothing.
    EXPECT_GT(rows, 0);
}

}  // namespace
