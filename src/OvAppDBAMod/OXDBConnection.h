// COXDBConnection: the one connection class, over the engine kind its DBCONNINFO names: 4 SQLite
// (through the SQLite3 wrapper), 3 MySQL (the MariaDB client), 0 Access, 1 SQL Server, 2 Oracle
// and 5 Sybase (through unixODBC, COXOdbcConnection) and 6 the remote web database
// (COXWebDBClient). A failed ODBC statement leaves the connection open; only a connection the
// driver reports dead is closed, and the next statement reconnects.
//
// Table definitions take the statement texts of COXSQLDialect. Every table and column name they
// are given must pass COXStringHelper::IsSQLName; any other name answers 0 with a text naming it
// and runs nothing.
//
// Bound values: the overloads of ExecuteSQL, ReadRecord and ReadQueryRecords that take values run
// one statement with "?" placeholders, each value bound as text. The connection keeps its last
// few prepared statements by text (finalised when it closes), so a statement run many times is
// prepared once. The SQL log shows the placeholders, never the values.
//
// Statements are reported to OnExecuteSQL, which writes g_SQLLogger lines: successes while SQL
// logging is on, failures always. Connect writes its outcome to g_AppLogger.
//
// Thread safety: used by one thread at a time; GetNextID alone is serialised by the
// connection's id lock, so that id blocks are never handed out twice.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvAppDBAMod/CppSQLite3.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvAppDBAMod/OXWebDBClient.h"

class COXDBStatement;
class COXDBTranscation;
class IResObject;
class COXOdbcConnection;
struct MySqlLink;
template <class Statement>
class DBStatementCache;
class DBBoundValues;

// The body of one statement call, borrowed for that call only (no copy, no allocation, as a
// std::function of a lambda capturing by reference would make).
class DBStatementBody {
public:
    template <class Body>
    // Not explicit, so that a lambda passes as it is.
    DBStatementBody(Body&& body)
        : m_body(&body), m_call([](void* b, CString& text) {
              return (*static_cast<std::remove_reference_t<Body>*>(b))(text);
          }) {}
    int operator()(CString& text) const { return m_call(m_body, text); }

private:
    void* m_body;
    int (*m_call)(void*, CString&);
};

class COXDBConnection : public IDbConnection, public CObject {
public:
    // Engine kind -1 (none), closed, SQL logging on, no transaction, no observer.
    COXDBConnection();
    COXDBConnection(const COXDBConnection&) = delete;
    COXDBConnection& operator=(const COXDBConnection&) = delete;
    // Closes the connection and ends a transaction left open.
    ~COXDBConnection() override;

    void Close() override;
    void Release() override;
    void Invalidate() override;
    int IsConnected() override;
    int Connect(CString* error) override;
    int GetDBType() override;
    void SetConnectionKey(int key) override;
    int GetConnectionKey() override;
    void SetConnInfo(const DBCONNINFO& info) override;
    void GetConnInfo(DBCONNINFO& info) override;
    void SetLogSQL(int logSQL) override;
    void SetDbConsumer(IDbConsumer* consumer) override;
    void SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) override;
    IDbTransaction* BeginTransaction() override;

    int GetTableRecordCount(const wchar_t* table, CString* error) override;
    int DropTable(const wchar_t* table, CString* error) override;
    int CreateTable(const wchar_t* sql, CString* error) override;
    int GetDataBaseTables(CStringArray* names, CString* error) override;
    int DropColumn(const wchar_t* table, const wchar_t* field, CString* error) override;
    int IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) override;
    int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) override;
    int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) override;
    int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                          CString* error) override;
    int RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) override;
    int AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                  CString* error) override;
    int ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField, int fieldType,
                     int size, CString* error) override;

    int GetQueryRecordCount(const wchar_t* sql, CString* error) override;
    int ExecuteSQLs(CStringArray* statements, CString* error, int transaction) override;
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) override;
    int ExecuteSQL(const wchar_t* sql, CString* error, int* affected) override;
    IDataReader* ExecuteReader(const wchar_t* sql, CString* error, int page, int pageSize) override;

    int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data, int* size,
                  CString* error) override;
    int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const void* data,
                  int size, int rawBytes, CString* error) override;
    int ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) override;
    int ReadRecord(const wchar_t* sql, COXObject* out, CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) override;
    int ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) override;
    int GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) override;
    int ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize, int* pageCount,
                    int* recordCount, CString* error) override;

    // Records by resource template (OXDBConnectionRes.cpp): the template of resId from the
    // metadata object, statements from the SQL builder in the dialect of "CfgDatabaseType". Add:
    // record id 0 takes a new id, which goes into values under the key column; any failure after
    // the checks sets *recordId to 0.
    int AddResRecord(int resId, int* recordId, COXObject* values, CString* error) override;
    int UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) override;
    int DeleteResRecord(int resId, int recordId, CString* error) override;
    // The same with the template of resId looked up by the caller (null: there is none). The data
    // accessor looks it up before it takes its lock: the metadata object reads a template it has
    // not cached through that accessor while it holds its own lock, so a lookup under the
    // accessor's lock waits on a thread that waits on this one.
    static IResObject* FindResTemplate(int resId);
    int AddResRecord(IResObject* resObject, int resId, int* recordId, COXObject* values, CString* error);
    int UpdateResRecord(IResObject* resObject, int resId, int recordId, COXObject* values, CString* error);
    int DeleteResRecord(IResObject* resObject, int resId, int recordId, CString* error);

    int ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error, int* affected) override;
    int ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                         CString* error) override;
    int ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                    int pageSize, int* pageCount, int* recordCount, CString* error) override;
    IDbStatement* PrepareStatement(const wchar_t* sql) override;
    int ReadRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, CString* error) override;
    void DeferCheckpoints(int defer) override;
    int CheckpointIfDue() override;

    // The SQL log hook every statement reports to once: "执行SQL成功: SQL : %s" (success, SQL
    // logging on) or "执行SQL错误:[%s] SQL: %s" (failure) to g_SQLLogger.
    // A failed probe (GetTableRecordCount, IsTableHasField) answers "no such table or column": it
    // is an INFO line, so a first start that probes the tables it then makes logs no ERROR.
    void OnExecuteSQL(const wchar_t* sql, int success, const wchar_t* error);

private:
    friend class COXDBStatement;
    friend class COXDBTranscation;

    // The probe's statement runs with its failure logged as an answer; see OnExecuteSQL. On
    // SQLite it is prepared only: a missing table or column fails the preparation already.
    int ExecuteProbe(const CString& sql, CString* error);
    // The record writes; lookedUp as CheckResRecord takes it (OXDBConnectionRes.cpp).
    int AddResRecordOf(std::optional<IResObject*> lookedUp, int resId, int* recordId, COXObject* values,
                       CString* error);
    int UpdateResRecordOf(std::optional<IResObject*> lookedUp, int resId, int recordId, COXObject* values,
                          CString* error);

    // A block of reserved ids: the next one to hand out and the first one after the block.
    struct TableFlowID {
        int nNextID = 0;
        int nTempMaxID = 0;
    };
    enum class TransactionStep { Begin, Commit, Rollback };

    // Opening per engine (OXDBConnectionSQLite.cpp, OXDBConnectionMySql.cpp); text receives
    // the failure text.
    int Open(CString& text);
    int OpenSQLite(CString& text);
    int OpenMySql(CString& text);
    int OpenOdbc(CString& text);
    int OpenWeb(CString& text);
    static bool IsOdbcKind(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 5; }
    // After a failed ODBC statement: closes the connection when the driver reports it dead.
    void CloseWhenDead();
    void CloseMySql();
    bool IsMySqlConnected();
    // A statement without a result on the MariaDB handle: 1, or 0 with the engine's error
    // number, SQLSTATE and text.
    int MySqlCommand(const char* sql, unsigned& code, CString& state, CString& text);
    // Connects when not connected; 0 with the connect text on failure.
    int ConnectOnDemand(CString& text);
    // The frame of one statement call: connects on demand and runs body, which answers nonzero
    // on success or 0 with its text. An exception fails the call with the engine's message. The
    // outcome goes to OnExecuteSQL under sql; error (when given) is emptied first and receives
    // the text of a failure. Answers body's value, 0 when it did not run or threw.
    int RunStatement(const wchar_t* sql, CString* error, DBStatementBody body);

    // The number of rows the query gives into count: 1, or 0 with the text in error.
    int CountRecords(const wchar_t* sql, int& count, CString* error);
    // One statement per engine: 1, or 0 with the engine's text.
    int ExecuteSQLite(const CString& sql, CString& text, int* affected);
    // Prepares sql without running it: 1 when it prepares, 0 with the engine's text.
    int PrepareSQLite(const CString& sql, CString& text);
    int ExecuteMySql(const CString& sql, CString& text, int* affected);
    int ExecuteOdbc(const CString& sql, CString& text, int* affected);
    int ExecuteWeb(const CString& sql, CString& text, int* affected);
    // The whole batch to the remote database, then one log call per statement or long value.
    int ExecuteWebBatch(CArray<EXESQLITEM*>& items, CString* error);
    // A reader per engine, or null with the engine's text.
    IDataReader* ReaderSQLite(const CString& sql, CString& text);
    IDataReader* ReaderMySql(const CString& sql, CString& text);
    IDataReader* ReaderOdbc(const CString& sql, int page, int pageSize, CString& text);
    IDataReader* ReaderWeb(const CString& sql, int page, int pageSize, CString& text);
    // Bound statements per engine (OXDBConnectionBound.cpp and the engine files): one value per
    // placeholder; the statement comes from the engine's statement cache.
    int ExecuteSQLiteBound(const wchar_t* sql, const DBBoundValues& values, CString& text, int* affected);
    int ExecuteMySqlBound(const wchar_t* sql, const DBBoundValues& values, CString& text, int* affected);
    IDataReader* ReaderSQLiteBound(const wchar_t* sql, std::unique_ptr<DBBoundValues> values, CString& text);
    // The first row of a bound SQLite query into out (nothing without a row), straight from the
    // cached statement, which is reset after; 1, or 0 with the engine's text.
    int ReadRowSQLiteBound(const wchar_t* sql, const DBBoundValues& values, COXObject& out, CString& text);
    IDataReader* ReaderMySqlBound(const wchar_t* sql, const DBBoundValues& values, CString& text);
    int ExecuteOdbcBound(const wchar_t* sql, const CStringArray& values, CString& text, int* affected);
    IDataReader* ReaderOdbcBound(const wchar_t* sql, const CStringArray& values, CString& text);
    // The remote database takes no parameters: each "?" outside a quoted literal is replaced, in
    // order, by its value as a quoted literal of the remote engine. 0 with text when the counts
    // differ.
    int FillPlaceholders(const wchar_t* sql, const CStringArray& values, CString& out, CString& text);
    // A reader over the bound statement's rows, reported to OnExecuteSQL; null with error filled.
    IDataReader* ExecuteBoundReader(const wchar_t* sql, const CStringArray& values, CString* error);
    // The cached SQLite statement for sql, prepared when missing, with values bound; null with
    // text when the placeholders and values differ in number. A statement that cannot be
    // prepared throws; so does a failing bind, after resetting the statement.
    SQLite3::CppSQLite3Statement* BoundSQLiteStatement(const wchar_t* sql, const DBBoundValues& values,
                                                       CString& text);
    // Finalises the cached statements and forgets the kept counts; before the database closes.
    void ClearStatements();
    // The row count of a paged read's counting statement (bound with values when given). On
    // SQLite a count is kept with the database's change mark and given again while the mark is
    // the same, so that a page move over unchanged records does not count them all again.
    int CountPaged(const CString& query, const CStringArray* values, int& total, CString* error);

    // Table definitions per engine (the engine files): appended to out only on success; text
    // receives the failure text.
    int TablesSQLite(CStringArray& out, CString& text);
    int TablesMySql(CStringArray& out, CString& text);
    int FieldsSQLite(const CString& table, CArray<COXField*>& out, CString& text);
    int FieldsMySql(const CString& table, CArray<COXField*>& out, CString& text);
    int TablesOdbc(CStringArray& out, CString& text);
    int FieldsOdbc(const CString& table, CArray<COXField*>& out, CString& text);
    // Access tables and columns cannot be renamed here: 0 with the module's text, reported under
    // logText.
    int RefuseAccessRename(const CString& logText, CString* error);
    // Long values per engine (the engine files). Set: the SQLite result is the number of rows
    // changed, MariaDB's 1; -1 on failure with text. Get: 1 with found telling whether a row came
    // (data and size as GetDBBlob fills them), 0 on failure with text.
    int SetBlobSQLite(const CString& sql, const void* data, int size, CString& text);
    int SetBlobMySql(const CString& sql, const void* data, int size, CString& text);
    int GetBlobSQLite(const CString& sql, char** data, int* size, bool& found, CString& text);
    int GetBlobMySql(const CString& sql, char** data, int* size, bool& found, CString& text);
    // ODBC: the set answers the rows changed, -1 on failure.
    int SetBlobOdbc(const CString& sql, const void* data, int size, int rawBytes, CString& text);
    int GetBlobOdbc(const CString& sql, char** data, int* size, bool& found, CString& text);
    // 1 for the engine kinds 0 to 6; otherwise 0 without text.
    int CheckEngine(CString* error);
    // 1 when every name passes COXStringHelper::IsSQLName; otherwise 0 with a text naming the
    // first that does not.
    static int CheckNames(CString* error, std::initializer_list<const wchar_t*> names);
    // The engine statement of a transaction step; a failure is logged as a transaction error
    // and its text kept in text.
    int RunTransactionStep(TransactionStep step, CString& text);
    // Deletes the current transaction whatever the engine says.
    void EndTransaction();
    // Reads the id mark; -1 on failure.
    int AllocateID(const CString& table, const CString& field, CString* error, int blockSize);

    DBCONNINFO m_info;
    SQLite3::CppSQLite3DB m_sqlite;
    // Bound statements prepared on m_sqlite; cleared before it closes.
    std::unique_ptr<DBStatementCache<SQLite3::CppSQLite3Statement>> m_sqliteStatements;
    // BEGIN, COMMIT and ROLLBACK on SQLite, each prepared on its first use.
    SQLite3::CppSQLite3Statement m_sqliteSteps[3];
    // The statements kept for callers (PrepareStatement), finalised with the cached ones and
    // detached when the connection is destroyed.
    std::vector<COXDBStatement*> m_prepared;
    // The last counts of paged reads on SQLite (the last used at the back), each valid while the
    // database's change mark is the one it was taken at.
    struct KeptCount {
        CString query;
        std::vector<CString> values;
        SQLite3::ChangeMark mark;
        int total = 0;
    };
    std::vector<KeptCount> m_counts;
    // The values of the statement being run, reused from one statement to the next.
    std::unique_ptr<DBBoundValues> m_boundValues;
    // The MariaDB client handle, initialised afresh at every connect.
    std::unique_ptr<MySqlLink> m_mysql;
    // The ODBC connection of kinds 0, 1, 2 and 5.
    std::unique_ptr<COXOdbcConnection> m_odbc;
    // Held for Access statements and readers and for all ODBC long-value work.
    CCriticalSection m_odbcLock;
    // The remote web database (kind 6), which also keeps the proxy.
    COXWebDBClient m_web;
    int m_logSQL = 1;
    COXDBTranscation* m_transaction = nullptr;
    // The last ended transaction, owned and taken by the next BeginTransaction instead of a new one.
    COXDBTranscation* m_spareTransaction = nullptr;
    IDbConsumer* m_consumer = nullptr;

    // Guards m_idBlocks and id allocation.
    std::mutex m_idLock;
    // Key: upper-cased table name followed by the upper-cased id column name.
    std::unordered_map<CString, TableFlowID> m_idBlocks;
};
