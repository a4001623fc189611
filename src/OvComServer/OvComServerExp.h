// COvComServerExp: the communication server's action object, registered under
// "GUID_OVCOMSERVERMOD": the database-management actions (connect or create the application
// database, create, drop and rename tables, add, drop and change columns, compact or back up an
// Access file, make the indexes of columns with the key). ActInvoke maps a name (any letter case) to an entry
// of a 30-entry table; a name outside the map answers empty text.
//
// Every action runs in the action frame of the act context (class 1020), released on every path;
// a document it cannot read answers empty text and an exception answers the error document. The
// SQL service is the one GetSQLServer finds (the module's own COvAppSQLServer). Dialogs go
// through the GUI host (file choices) and the GUI module (the connection dialog); boxes through
// the language package and the host. Table and column names from parameters must pass
// COXStringHelper::IsSQLName: any other is refused with the action's missing-name box and runs no
// SQL.
//
// Thread safety: the table never changes after construction; actions keep no state and run on
// the GUI thread.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"

class COvComServerExp : public CObject, public IActInvokeBase, public IActNameList {
public:
    static constexpr int kTableSize = 30;

    COvComServerExp();
    ~COvComServerExp() override;
    COvComServerExp(const COvComServerExp&) = delete;
    COvComServerExp& operator=(const COvComServerExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // The worker of compaction and backup over a property-bag document ("PAM_DSTDBFILEPATH",
    // "PAM_COMPACTDBMODE", "PAM_NOTIFYWHENDONE", "PAM_RECONNDBFILE"): 1 or 0. Its checks run
    // before anything is disconnected; a failure after the disconnect gives the settings back
    // and reconnects; the source is replaced only through a copy beside it and a rename.
    virtual int DoCompactAccessDBFile(const wchar_t* paramsXml);

    // The actions, by table index.
    virtual CString CallConnectAppDatabase(const wchar_t* paramsXml);   // 0
    virtual CString CallCreateAppDatabase(const wchar_t* paramsXml);    // 1
    virtual CString CallCreateAppDBTable(const wchar_t* paramsXml);     // 2
    virtual CString CallDropAppDBTable(const wchar_t* paramsXml);       // 3
    virtual CString CallRenameAppDBTable(const wchar_t* paramsXml);     // 4
    virtual CString CallCreateTableField(const wchar_t* paramsXml);     // 5
    virtual CString CallDeleteTableField(const wchar_t* paramsXml);     // 6
    virtual CString CallAlterTableField(const wchar_t* paramsXml);      // 7
    virtual CString CallCompactAccessDBFile(const wchar_t* paramsXml);  // 8
    virtual CString CallBackupAccessDBFile(const wchar_t* paramsXml);   // 9
    // The index of each column "PAM_FIELDNAMES" names with the key "PAM_KEYFIELDNAME" in each table
    // of "PAM_TABLENAMES" that has both (ISQLClient::CreateFieldIndex at "PAM_SQLEXEPOS"), the
    // host's progress window saying which; "PAM_RESULT" 1 when every one is there.
    virtual CString CallCreateKeyedIndexes(const wchar_t* paramsXml);  // 10

private:
    using Action = CString (COvComServerExp::*)(const wchar_t*);
    COXObject m_names;
    Action m_table[kTableSize] = {};
};
