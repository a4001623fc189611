// COvAppSQLServer: the application SQL service (ISQLServer). The module keeps one instance,
// registered under "GUID_OVAPPSQLSERVER"; tests may make their own.
//
// It keeps the application database's settings and a pool of connections (class 1037) made from
// them. Every operation takes a connection, runs one connection operation and gives the
// connection back (its Invalidate, which calls RemoveNewConnection). A connection is opened on
// its first statement and then reused; it is pooled again only under the settings it was made
// from, and never after ReleaseAllConnections or after an operation on it threw: such a
// connection is released when it is given back.
//
// Record ids (GetNextRecordID) come from SYSDBFLOWID in blocks held in memory; the mark is
// written with a conditional UPDATE, so services of several processes on one database never hand
// out the same id. On SQLite, inside a write unit, a usable mark is read and moved by two
// statements kept per pooled connection (released before their connection).
//
// Thread safety: any thread may call it. Three re-entrant locks: the write lock (held from the
// begin of a write unit to its end), the id lock (id blocks) and the pool lock (settings and
// pool), always taken in that order; the pool lock is never held across a statement.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComServer/IRecordWriteUnit.h"
#include "OvComServer/ISQLServer.h"

class CResWritePlan;

namespace OvServer {
// The open record group of a service (OvAppSQLServer.cpp).
struct RecordGroup;
}  // namespace OvServer

class COvAppSQLServer : public ISQLServer, public CObject, public IRecordWriteUnit {
public:
    // Stored settings of engine kind -1 (none); an empty pool.
    COvAppSQLServer();
    // Releases every connection it made.
    ~COvAppSQLServer() override;
    COvAppSQLServer(const COvAppSQLServer&) = delete;
    COvAppSQLServer& operator=(const COvAppSQLServer&) = delete;

    // Gives a connection back: pooled when it is still good for the stored settings, else
    // released (deleted). 0 for null, else 1.
    int RemoveNewConnection(IDbConnection* connection) override;
    // The next id of the table's field (block of 20 with block set, else 1); -1 with the reason
    // in error when none can be had.
    int GetNextRecordID(const wchar_t* table, const wchar_t* field, CString* error, int block) override;

    int GetConnDatabaseType(int key) override;
    DBCONNINFO* GetAppDBConnInfo(DBCONNINFO* out, int key) override;
    // Stores the settings; connections made from earlier settings are not pooled again.
    DBCONNINFO* SetAppDBConnInfo(int key, DBCONNINFO* in) override;
    unsigned long long GetSettingsCount() override;
    int IsAppDatabaseAway() override;
    BOOL ConnectAppDatabase(CString* error) override;
    int ReservedOp(int value) override;
    IDbConnection* GetNewConnection(int ignored, int key) override;
    int CreateDBTable(const wchar_t* ddl, int position, CString* error) override;
    int IsHasTable(const wchar_t* table, int position, CString* error) override;
    int IsTableHasField(const wchar_t* table, const wchar_t* field, int position, CString* error) override;
    int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int position, CString* error) override;
    int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key, int position,
                          CString* error) override;
    int CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                         int position, CString* error) override;
    int RenameTableName(const wchar_t* oldName, const wchar_t* newName, int position,
                        CString* error) override;
    int AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField, int fieldType,
                        int fieldLen, int position, CString* error) override;
    int DropTableField(const wchar_t* table, const wchar_t* field, int position, CString* error) override;
    int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int position,
                       CString* error) override;
    int DropDBTable(const wchar_t* table, int position, CString* error) override;
    int ExecuteSQL(const wchar_t* sql, int position, CString* error, int* affected) override;
    // An empty batch answers 1 without a connection.
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int position, CString* error, int transaction) override;
    int ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* out, int position, CString* error) override;
    int ReadQueryRecord(const wchar_t* sql, COXObject* out, int position, CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, int position, CString* error, int serverSide,
                         int execPosition) override;
    int ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* out, int* pageNo, int pageSize, int* pageCount,
                             int* recordCount, int position, CString* error, int serverSide,
                             int execPosition) override;
    int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, BYTE** data, int* length,
                  int userId, CString* error) override;
    int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const BYTE* data,
                  int length, int userId, int rawBytes, CString* error) override;
    BOOL LoadAppDBConnInfo(DBCONNINFO* out) override;
    BOOL UpgradeAppDatabase(DBCONNINFO* info, CString* error) override;
    BOOL UpgradeResTable(DBCONNINFO* info, const wchar_t* table, CString* error) override;
    BOOL CreateResTable(DBCONNINFO* info, const wchar_t* table, int resType, CString* error) override;

    // Records by resource template (OvAppSQLServerRecords.cpp). Each write runs as one batch in
    // one transaction; a failed batch writes nothing.
    int ReadTableRecord(int resId, int instId, int resPosition, COXObject* out, int position,
                        CString* error) override;
    int AddNewResTableRecord(int resId, int* instId, COXObject* record, int resPosition, int userId,
                             CString* error, int* failCode) override;
    int UpdateResTableRecord(int resId, int instId, COXObject* record, int resPosition, int userId,
                             CString* error, int* failCode) override;
    int DeleteResTableRecord(int resId, int instId, int resPosition, int userId, CString* error) override;
    // A change of linked rows a statement of the batch makes: the rows of table whose field holds
    // match deleted (kind 0), given NULL (1) or given value (2).
    struct LinkedEdit {
        CString table;
        CString field;
        CString match;
        CString value;
        int kind = 0;
    };
    // Appends to the batch the updates of linked tables whose linking value the record changes;
    // each also told in edits when given.
    BOOL UpdateLinkedRecords(IResObject* res, int instId, int resPosition, COXObject* record,
                             CArray<EXESQLITEM*>* batch, std::vector<LinkedEdit>* edits = nullptr);
    // Puts in front of the batch the deletes (or set-NULL updates) of the record's dependants,
    // deepest first; visited holds the (template id, key) pairs seen, so a cycle stops. Each is
    // also told in edits when given.
    BOOL DeleteLinkedRecords(IResObject* res, int instId, int resPosition, CArray<EXESQLITEM*>* batch,
                             std::set<std::pair<int, int>>& visited, CString* error,
                             std::vector<LinkedEdit>* edits = nullptr);

    // Field values and record checks (OvAppSQLServerChecks.cpp).
    int CheckIsHasRecord(int resId, int resPosition, COXObject* record, BOOL addNew, int* foundId,
                         CString* error) override;
    int CheckRecordIsValid(int resId, int resPosition, COXObject* record, CString* error) override;
    BOOL MakeDateTimeValue(IResObject* res, ISysTableField* field, COXObject* record, CString* value,
                           CString* error) override;
    BOOL MakeCodeValue(IResObject* res, ISysTableField* field, COXObject* record, CString* value,
                       CString* error) override;
    BOOL MakeAutoValues(IResObject* res, COXObject* record, CString* error) override;
    BOOL FillNewRecordRefTexts(IResObject* res, COXObject* record, CString* error) override;
    BOOL FillUpdatedRecordRefTexts(IResObject* res, COXObject* record, CString* error) override;
    BOOL CheckDuplicateFields(IResObject* res, COXObject* record, BOOL addNew, int* foundId,
                              CString* error) override;
    BOOL CheckNotNullFields(IResObject* res, COXObject* record, CString* error) override;
    CString GetResInstName(IResObject* res, int instId) override;

    int ExecuteSQL(const wchar_t* sql, const CStringArray& values, int position, CString* error,
                   int* affected) override;
    int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, int position,
                        CString* error) override;
    int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                      CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int position,
                         CString* error) override;
    int ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* pageNo,
                             int pageSize, int* pageCount, int* recordCount, int position,
                             CString* error) override;

    // MySQL (nothing for other kinds): converts the tables whose texts cannot keep every character,
    // and the database's default, to utf8mb4 (OvAppSQLServerCharset.cpp); UpgradeAppDatabase runs
    // it first. Each conversion and each failure is logged; a table that fails stays unchanged.
    void ConvertTextTables(const DBCONNINFO& info);

    // Releases every idle connection and empties the id blocks; connections handed out at the
    // time are released when they are given back.
    void ReleaseAllConnections();

    // Whether a database server's settings connect, on a connection of their own outside the pool
    // (closed at once); the engine's text in error when not. Settings naming a file answer TRUE:
    // the file is opened, or made, where the switch puts it.
    BOOL TryServerSettings(const DBCONNINFO& info, CString* error);

    // The write unit: one pooled connection in one transaction, used by every operation of the
    // thread until the outermost end. Only one thread of the process is inside a unit at a time;
    // a unit of its own first commits the open record group.
    int BeginWriteUnit(CString* error) override;
    int BeginGroupedUnit(CString* error) override;
    int EndWriteUnit(int commit, CString* error) override;
    int InWriteUnit() override;

    // A record group is committed by the end of its last unit when no thread waits to join it,
    // or once it holds maxUnits units or has been open windowMs (by default 50 and 100 ms).
    void SetGroupBounds(int maxUnits, int windowMs);
    // The threads waiting to join the record group (a unit of theirs has not begun yet).
    int GroupJoiningCount();

    // The number of idle and of handed-out connections of a key.
    int GetFreeCount(int key);
    int GetBusyCount(int key);

private:
    // Inside a write unit: the stored row of instId (locked on MariaDB) against the values it was
    // read with (a property document); false with the message when one the template stores
    // differs or the row is gone.
    bool StillAsRead(IResObject* res, int instId, int resPosition, const CString& readValues, CString& text);
    // Inside a write unit: true when the row of instId is stored (locked on MariaDB); else false
    // with the message that it is gone.
    bool StillStored(IResObject* res, int instId, COXObject& stored, CString& text);

    // A duplicate check made ready: its statement (empty: nothing to check) with its bound values
    // and the key column it reads, or refused (a checked value is empty; the message was given).
    struct DuplicateCheck {
        CString sql;
        CStringArray bound;
        CString key;
        bool refused = false;
        // The statement is the same from record to record (a new record's texts on SQLite).
        bool steady = false;
        // A steady check of values the record holds: the statement kept for the thread and views of
        // the record's values (valid while the record is unchanged), in place of sql and bound.
        std::shared_ptr<const CString> keptSql;
        std::span<const std::wstring_view> views;
        // The same values in UTF-8 when the caller converted them already for its INSERT (views of
        // its own buffer, valid while it runs the check); empty otherwise.
        std::span<const std::string_view> utf8;
        std::shared_ptr<const CResWritePlan> plan;  // a steady check's, whose key column it reads
        const CString& Sql() const { return keptSql ? *keptSql : sql; }
        const CString& Key() const;
    };
    // The first half of CheckDuplicateFields, which reads nothing from the database, so that an add
    // makes it before its write unit: the check's statement (with FOR UPDATE on MariaDB when
    // lockRead) into check. False when there is no statement to run (check.refused tells a refusal).
    bool PrepareDuplicateCheck(IResObject* res, COXObject* record, BOOL addNew, bool lockRead,
                               DuplicateCheck& check, int* foundId, CString* error);
    // The second half: runs the check's statement; as CheckDuplicateFields answers.
    BOOL RunDuplicateCheck(const DuplicateCheck& check, int* foundId, CString* error);

    // A reserved block: the next id to hand out and the first id after the block.
    struct TableFlowID {
        int nNextID = 0;
        int nTempMaxID = 0;
    };
    // What the pool knows of a connection it made.
    struct Made {
        int key = 0;
        // The settings generation it was made from.
        unsigned generation = 0;
        // Handed out when ReleaseAllConnections ran, or failed: released at give-back.
        bool retired = false;
    };

    // Runs body on a pooled connection and gives it back; failure without a connection, or
    // after an exception, which releases the connection instead of pooling it.
    template <class Result, class Body>
    Result OnConnection(const wchar_t* operation, Result failure, Body body);
    // Whether the database answered: an operation that failed on a connection that is not
    // connected (none could be opened, or the server went away) begins an outage; the first
    // operation that succeeds after it ends it. Each is told once: an ERROR (INFO) line and the
    // act instances of the system parameter "APPDBOUTAGEACTINSTIDS" ("APPDBREACHEDACTINSTIDS")
    // posted to the main window.
    void NoteDatabaseReached(bool reached, IDbConnection& connection);
    // Settings of a SQLite connection that last for the connection: synchronous=NORMAL.
    void TuneConnection(IDbConnection& connection);
    // Takes a connection out of the pool's books and releases it.
    void Discard(IDbConnection* connection);

    // Ends the outermost grouped unit of this thread: keeps its work in the group or undoes it,
    // ends the group when it is due, and waits for the group's end.
    int EndGroupedUnit(int commit, CString* error);
    // Commits the open group (rolls it back when a unit broke it) and wakes its units.
    void FinishGroup() REQUIRES(m_writeLock);
    // Takes the write lock for a unit of its own: polls it with growing sleeps, as SQLite's busy
    // handler does, so that a thread ending its unit takes the lock again for its next one
    // without waking another; a thread that has polled for a while blocks and goes first.
    void TakeWriteLock() ACQUIRE(m_writeLock);

    // One allocation attempt under the id lock: 1 an id in *id, 0 the mark moved under us (try
    // again), -1 a failure with its text in error. known: the key's entry (or the end) as the
    // caller found it under the same hold of the lock.
    int AllocateOnce(const CString& table, const CString& field, const CString& upperTable,
                     const CString& upperField, const CString& key, int blockSize, int* id, CString* error,
                     const std::map<CString, TableFlowID>::iterator* known = nullptr) REQUIRES(m_idLock);
    // The id mark's statements kept for a connection: the read of a usable mark (a whole number
    // of at least 1; values table and field, upper-cased) and the conditional move (values new
    // mark, table, field, mark read).
    struct MarkStatements {
        IDbStatement* read = nullptr;
        IDbStatement* write = nullptr;
    };
    // SQLite inside this thread's write unit: the statements kept for the unit's connection, made
    // at its first call; none outside a unit or when they cannot be made.
    MarkStatements UnitMarkStatements();
    // SQLite inside this thread's write unit: the statement of that text kept for the unit's
    // connection (the few texts used last), made at its first use; null outside a unit, on other
    // engines or when it cannot be made.
    IDbStatement* UnitStatement(const CString& sql);
    // Releases the connection, and first the statement kept for it.
    void ReleaseConnection(IDbConnection* connection);
    // The new id of a column without a usable mark: its largest value plus 1, or 1.
    int FirstIDOf(const CString& table, const CString& field);
    // Moves the column's id mark past its largest stored value (rows stored by other means),
    // inside the caller's write unit or one of its own; 1, or 0 with the text in error.
    int MoveIdMarkPastStored(const CString& table, const CString& field, CString* error);

    // The upgrade's steps (OvAppSQLServerUpgrade.cpp).
    // Creates SYSDBFLOWID when it is missing; 0 with the engine's text.
    int EnsureFlowTable(CString& text);
    // Every row of the table dictionary (only the upper-cased names in *only when given): 1
    // walked, 0 the dictionary cannot be read, -1 a failure that stops the upgrade. A table that
    // fails is marked and the walk goes on.
    int UpgradeTables(DBCONNINFO* info, const std::set<CString>* only, CString* error);
    // One row of the table dictionary: 1 done, 0 failed (the upgrade goes on), -1 failed so that
    // the upgrade stops.
    int UpgradeOneTable(DBCONNINFO* info, const CString& table, const CString& tableVersion, int resType,
                        int publish, CString* error);
    // Writes the failure mark into the table's version row, so that the next start tries it again.
    void MarkTableFailed(const CString& table);
    // Runs the scripts named by "CHECKAPPDBVERSCRIPT" on the application database.
    void RunVersionScripts(CString* error);
    // The resource template of a table (its id in *resId), with its dictionary and fields; null
    // with the reason logged and in error.
    IResObject* FindTemplate(const CString& table, int* resId, CString* error);
    // Resource type 3: the rows shipped in the configuration database's copy of the table.
    void CopyShippedRows(IResObject* resObject, int resId);
    // Sets a column just added to its default in every row; the outcome is not examined.
    void FillNewColumn(IResObject* resObject, int kind, const CString& field, const CString& value);

    // Held by the thread inside a write unit, from its begin to its commit; taken before m_idLock.
    CMutex m_writeLock ACQUIRED_BEFORE(m_idLock);
    // Threads blocked on the write lock (after polling, or to join a record group): units of
    // their own leave the lock to them.
    std::atomic<int> m_writeWanted{0};
    // The open record group; used only by the thread holding m_writeLock.
    std::shared_ptr<OvServer::RecordGroup> m_group GUARDED_BY(m_writeLock);
    // Threads waiting for m_writeLock to join a group, and the ends of groups.
    BasicLock<std::mutex> m_groupLock;
    int m_groupJoining GUARDED_BY(m_groupLock) = 0;
    int m_groupMaxUnits GUARDED_BY(m_groupLock) = 50;
    int m_groupWindowMs GUARDED_BY(m_groupLock) = 100;
    std::condition_variable_any m_groupEnded;
    // Serialises id allocation; taken before m_poolLock.
    CMutex m_idLock ACQUIRED_BEFORE(m_poolLock);
    // Guards the settings and the pool.
    CMutex m_poolLock;
    DBCONNINFO m_info GUARDED_BY(m_poolLock);
    // Changes whenever the settings are stored.
    unsigned m_generation GUARDED_BY(m_poolLock) = 0;
    // The stamp of the settings stored, read without the lock (GetSettingsCount): new at each store,
    // unique in the process.
    std::atomic<unsigned long long> m_settingsCount{0};
    // An outage of the database goes on, and the operations it failed.
    std::atomic<bool> m_away{false};
    std::atomic<int> m_awayCalls{0};
    CCriticalSection m_awayLock;
    // Vectors, so that taking and giving back a connection allocates nothing: the idle list's
    // last entry is the connection given back last, handed out first.
    std::map<int, std::vector<IDbConnection*>> m_free GUARDED_BY(m_poolLock);
    std::map<int, std::vector<IDbConnection*>> m_busy GUARDED_BY(m_poolLock);
    std::unordered_map<IDbConnection*, Made> m_made GUARDED_BY(m_poolLock);
    // Key: upper-cased table name, U+0001, upper-cased field name.
    std::map<CString, TableFlowID> m_idBlocks GUARDED_BY(m_idLock);
    // The id mark's statements kept for each pooled connection that ran them.
    std::unordered_map<IDbConnection*, MarkStatements> m_markStatements GUARDED_BY(m_poolLock);
    // The statements kept by their text for each pooled connection (UnitStatement), the one used
    // last at the end.
    std::unordered_map<IDbConnection*, std::vector<std::pair<CString, IDbStatement*>>> m_textStatements
        GUARDED_BY(m_poolLock);
};
