// IDbConnection: one connection to a database of any engine kind (DBCONNINFO), with statements,
// batches, transactions, readers and record-id blocks. IDbTransaction: the one open transaction
// of a connection. IDbConsumer: the observer of a connection (the SQL service), which takes over
// record-id allocation when set. EXESQLITEM: one item of a statement batch.
//
// Conventions: text arguments are wide; an error output (CString *, may be null) receives the
// failure text; int results are 1 for success and 0 for failure unless said otherwise. No
// exception leaves an operation. A connection is used by one thread at a time; only GetNextID
// is serialised by the connection itself.
// The destructors are defined in the common library, so each type has one identity in the process.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDbRowSink.h"

class COXField;
class COXObject;
class COXRecordSet;
class IDataReader;
class IDbConnection;

// A statement its caller prepares once and runs many times, so that a run neither finds it by its
// text nor reads its values from a bag: its "?" placeholders take the values of each run, in
// order, each bound as text, and each run reports to the SQL log as the bound ExecuteSQL does. On
// SQLite it stays prepared while its connection is open and is prepared again at its first run
// after a reconnect; the other engines run it by its text. Made by PrepareStatement; used by one
// thread at a time, as its connection, and released (Release) before its connection is.
class IDbStatement {
public:
    virtual ~IDbStatement();
    // Deletes the statement.
    virtual void Release() = 0;
    // As ExecuteSQL with values: 1, or 0 with the text in error; affected (may be null) receives
    // the number of rows changed.
    virtual int Execute(std::span<const std::wstring_view> values, CString* error, int* affected) = 0;
    virtual int Execute(const CStringArray& values, CString* error, int* affected) = 0;
    // The first column of the first row as an integer into *value (0 without a row or for a value
    // that is not a number): 1, or 0 with the text in error and *value unchanged.
    virtual int ReadInteger(std::span<const std::wstring_view> values, long long* value, CString* error) = 0;
    // As Execute and ReadInteger with values in UTF-8 already, bound as they are (no conversion), so
    // that a caller binding one text in several statements converts it once. Bit i of wholes set:
    // value i is a whole number's digits for a column that ColumnTakesWholes answers 1 for, which
    // SQLite binds as the integer (the column's affinity would make it one anyway); digits not in a
    // whole number's plain form of at most 18 digits are bound as text.
    virtual int ExecuteUtf8(std::span<const std::string_view> values, CString* error, int* affected,
                            std::uint64_t wholes = 0) = 0;
    virtual int ReadIntegerUtf8(std::span<const std::string_view> values, long long* value,
                                CString* error) = 0;
    // 1 when SQLite stores a whole number's digits bound as text into table.column as the integer
    // (the column's declared type gives it INTEGER or NUMERIC affinity), so that ExecuteUtf8 may bind
    // them as one; else 0: a column of no type stores what it is given, and its text '7' is not the
    // integer 7. 0 on the other engines and for a column not found. The answer is kept by the
    // statement while the schema cannot have changed (see the module's README).
    virtual int ColumnTakesWholes(std::wstring_view table, std::wstring_view column) = 0;
};

// One item of a batch; a value.
struct EXESQLITEM {
    // 0: run SQL; 1: write LONGTEXT into FIELDNAME of TABLENAME where WHERE; 2: read FIELDNAME
    // of the row where WHERE (batch reads only).
    int SQLTYPE = 0;
    // The execute position of the item for the SQL client's batch reads; the connection
    // neither reads nor changes it.
    int ItemFlag = 1;
    // Nonzero: a failure of this item does not end the batch.
    int ContinueOnError = 0;
    CString SQL;
    // Type 0: the values of the "?" placeholders of SQL, bound as text; empty: SQL runs as it is.
    CStringArray VALUES;
    CString TABLENAME;
    CString FIELDNAME;
    // Row condition without the keyword WHERE.
    CString WHERE;
    CString LONGTEXT;
    // Type 1: nonzero writes the value as raw bytes, 0 as text.
    int IsBinary = 0;
};

// The current transaction of a connection. After a successful Commit, Rollback or Abort the
// object is gone; after a failed one it stays current, so that a later Rollback, Abort or the
// connection's Invalidate can end it.
class IDbTransaction {
public:
    virtual ~IDbTransaction();

    virtual IDbConnection* GetConnection() = 0;
    // A plain member that nothing sets: 0.
    virtual int GetReserved() = 0;
    virtual int Begin() = 0;
    virtual int Commit() = 0;
    virtual int Rollback() = 0;
    // The same as Rollback.
    virtual int Abort() = 0;
    // The engine's text of the last step that failed (while the transaction is still current);
    // empty when none did.
    virtual CString LastErrorText() { return CString(); }
};

class IDbConsumer {
public:
    virtual ~IDbConsumer();

    // Told when a connection is invalidated.
    virtual int RemoveNewConnection(IDbConnection* connection) = 0;
    // Allocates the next record id in place of the connection: the id, or -1.
    virtual int GetNextRecordID(const wchar_t* table, const wchar_t* field, CString* error, int block) = 0;
};

class IDbConnection {
public:
    virtual ~IDbConnection();

    // Closes the engine connection when it is open.
    virtual void Close() = 0;
    // Deletes the connection.
    virtual void Release() = 0;
    // Aborts an open transaction, then tells the observer (RemoveNewConnection). The connection
    // stays open or closed as it was.
    virtual void Invalidate() = 0;
    virtual int IsConnected() = 0;
    // 1 at once when connected (no log line); otherwise opens by the stored record.
    virtual int Connect(CString* error) = 0;
    // The engine kind of the record; -1 for a connection that never received one.
    virtual int GetDBType() = 0;
    // Keeps nothing.
    virtual void SetConnectionKey(int key) = 0;
    // 0.
    virtual int GetConnectionKey() = 0;
    // Copies the record in; does not connect.
    virtual void SetConnInfo(const DBCONNINFO& info) = 0;
    virtual void GetConnInfo(DBCONNINFO& info) = 0;
    // Nonzero: successful statements are logged (failures always are). Initially on.
    virtual void SetLogSQL(int logSQL) = 0;
    // The observer, or null; not owned.
    virtual void SetDbConsumer(IDbConsumer* consumer) = 0;
    // Proxy settings of the remote web database; stored only.
    virtual void SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) = 0;
    // A new current transaction, begun; null when one is current already or it cannot begin.
    // The connection owns it.
    virtual IDbTransaction* BeginTransaction() = 0;

    virtual int GetTableRecordCount(const wchar_t* table, CString* error) = 0;
    virtual int DropTable(const wchar_t* table, CString* error) = 0;
    virtual int CreateTable(const wchar_t* sql, CString* error) = 0;
    virtual int GetDataBaseTables(CStringArray* names, CString* error) = 0;
    virtual int DropColumn(const wchar_t* table, const wchar_t* field, CString* error) = 0;
    virtual int IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) = 0;
    // Appends one new field per column; the caller deletes them.
    virtual int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) = 0;
    // Appends one row per column of each index of the table, by index name and place: INDEXNAME,
    // SEQNO (1 for the index's first column), COLUMNNAME, NONUNIQUE (1 or 0). SQLite and MySQL
    // only; another kind answers 0 with a text.
    virtual int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) = 0;
    // Makes the index ColumnIndexName (OXColumnIndexName.h) on the column unless an index
    // of the table begins with it; with a key (not empty), on the column then the key unless an
    // index begins with both, and an index of that name on the column alone gives way to it. On
    // MySQL a long text, or a string longer than 191 characters, is indexed by its first 191
    // characters. 1 when such an index exists or was made; SQLite and MySQL only.
    virtual int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                  CString* error) = 0;
    virtual int RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) = 0;
    virtual int AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                          CString* error) = 0;
    virtual int ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                             int fieldType, int size, CString* error) = 0;

    // The number of rows the query gives; 0 on any failure.
    virtual int GetQueryRecordCount(const wchar_t* sql, CString* error) = 0;
    // Every statement as a type-0 item of ExecuteBatchSQL; an empty array answers 1.
    virtual int ExecuteSQLs(CStringArray* statements, CString* error, int transaction) = 0;
    // Runs the items in order, inside a transaction of its own when transaction is set (and
    // none is current). A failing item ends the batch with 0 (rolled back) unless it continues on
    // error; a failing commit rolls back and answers 0.
    virtual int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) = 0;
    // One statement; an empty one answers 0 and leaves error alone. affected (may be null)
    // receives the number of rows changed.
    virtual int ExecuteSQL(const wchar_t* sql, CString* error, int* affected) = 0;
    // A forward reader over the query's rows, owned by the caller (Release); null on failure.
    // With page and pageSize both above 0, only that page of rows.
    virtual IDataReader* ExecuteReader(const wchar_t* sql, CString* error, int page, int pageSize) = 0;

    // data: a new array the caller frees with delete[].
    virtual int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data,
                          int* size, CString* error) = 0;
    virtual int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const void* data,
                          int size, int rawBytes, CString* error) = 0;
    virtual int ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) = 0;
    // The first row's values into out under the column names; 1 also without a row (out unchanged).
    virtual int ReadRecord(const wchar_t* sql, COXObject* out, CString* error) = 0;
    // The columns replace out's columns; every row is appended to out.
    virtual int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) = 0;
    // The first column of every row, appended to out in the order read: one text a row, as a
    // reader gives it (a null as empty text), with no bag. 1 also without a row or a column; on
    // failure 0 with the text in error and out as it was.
    virtual int ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) = 0;
    // The next record id of the (table, field) pair, reserved one at a time or, with block set,
    // 20 at a time; -1 when none is obtained.
    virtual int GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) = 0;
    // One page of the query's rows (page size below 1: all rows). *page is clamped to
    // 1 .. page count; pageCount and recordCount (may be null) receive the counts. A count that
    // fails fails the read (0, its text in error).
    virtual int ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize, int* pageCount,
                            int* recordCount, CString* error) = 0;

    virtual int AddResRecord(int resId, int* recordId, COXObject* values, CString* error) = 0;
    virtual int UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) = 0;
    virtual int DeleteResRecord(int resId, int recordId, CString* error) = 0;

    // Bound values: one statement whose "?" placeholders take values, in order, each bound as
    // text (never pasted into the SQL). The number of values must equal the number of
    // placeholders. The SQL log shows the statement with its placeholders only. Results as the
    // operations of the same name without values.
    virtual int ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error, int* affected) = 0;
    virtual int ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out,
                           CString* error) = 0;
    virtual int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                 CString* error) = 0;
    // One page of a bound statement, counted and paged as ReadRecords pages (SQLite and MySQL
    // with a limit clause, the other engines by skipping the rows before the page).
    virtual int ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                            int pageSize, int* pageCount, int* recordCount, CString* error) = 0;
    // The statement kept for its caller (IDbStatement), owned by the caller; null for an empty
    // statement. Nothing runs yet: a statement that cannot be prepared fails its runs.
    virtual IDbStatement* PrepareStatement(const wchar_t* sql) = 0;
    // The rows of a bound read handed to sink one by one as the engine steps (IDbRowSink), with no
    // record bag a row: 1 when the read ran (to its end or until sink ended it), 0 with the text in
    // error; a failure of sink's own ends nothing else.
    virtual int ReadRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, CString* error) {
        (void)sql, (void)values, (void)sink;
        if (error)
            *error = L"streamed reads are not offered";
        return 0;
    }

    // SQLite in WAL mode: a commit that leaves the WAL at 1,000 frames or more checkpoints it
    // (passive), as SQLite does by itself. While deferred (defer nonzero) such a commit only marks
    // the checkpoint due (once for each further 1,000 frames while other writers keep the WAL from
    // starting again), for CheckpointIfDue once its caller holds no lock of its own, so that
    // writers waiting for that lock do not wait for the checkpoint's disk syncs too. Other engines:
    // nothing.
    virtual void DeferCheckpoints(int defer) { (void)defer; }
    // Runs the checkpoint a deferred commit left due, if any; 1, or 0 when it failed (the next
    // due commit tries again).
    virtual int CheckpointIfDue() { return 1; }
};
