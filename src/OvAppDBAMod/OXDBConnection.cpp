// COXDBConnection: life cycle, connecting, status, settings, the SQL log hook and transactions.
#include "OvAppDBAMod/OXDBConnection.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/DBMySqlLink.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/OXDBStatement.h"
#include "OvAppDBAMod/OXDBTranscation.h"
#include "OvAppDBAMod/OXOdbcConnection.h"
#include "OvAppDBAMod/OXSQLDialect.h"

namespace {

// "COXDBTranscation Error" with the engine's code, the code's name, the engine and its message.
void LogTransactionError(unsigned long code, const CString& meaning, const wchar_t* source,
                         const CString& description) {
    g_SQLLogger.LogError(
        L"COXDBTranscation Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s",
        code, meaning, source, description);
}

}  // namespace

// Kind -1 matches no engine in Open or IsConnected, so Connect answers 0 until SetConnInfo has
// named one.
COXDBConnection::COXDBConnection()
    : m_sqliteStatements(std::make_unique<DBStatementCache<SQLite3::CppSQLite3Statement>>()),
      m_boundValues(std::make_unique<DBBoundValues>()),
      m_mysql(std::make_unique<MySqlLink>()),
      m_odbc(std::make_unique<COXOdbcConnection>()) {
    m_info.DatabaseType = -1;
}

// The transactions go first, while the engine is still open. Close acts only on the engine of the
// current kind, so the statements and the MySQL link are then cleared whatever the kind is. For
// kinds 4 and 3 this repeats work Close has done, so both calls must bear running twice.
COXDBConnection::~COXDBConnection() {
    EndTransaction();
    delete m_spareTransaction;
    Close();
    ClearStatements();
    CloseMySql();
    // Callers may still hold these statements, so each is cut loose from the connection, after
    // ClearStatements has finalised it.
    for (COXDBStatement* statement : m_prepared)
        statement->Detach();
}

// Must run before the SQLite database closes, because SQLite does not fully close a database that
// still has prepared statements. The callers' statements are finalised but stay in m_prepared.
void COXDBConnection::ClearStatements() {
    m_sqliteStatements->Clear();
    for (COXDBStatement* statement : m_prepared)
        statement->Finalise();
    // An emptied slot makes RunTransactionStep prepare its statement again on the database opened
    // next.
    for (SQLite3::CppSQLite3Statement& step : m_sqliteSteps)
        step = SQLite3::CppSQLite3Statement();
    m_mysql->statements.Clear();
    m_counts.clear();
}

// The object must have been created with new, and the caller's pointer is dead after this call.
void COXDBConnection::Release() {
    delete this;
}

// ---- Opening and closing

int COXDBConnection::Open(CString& text) {
    switch (m_info.DatabaseType) {
        case 4:
            return OpenSQLite(text);
        case 3:
            return OpenMySql(text);
        case 6:
            return OpenWeb(text);
        default:
            return IsOdbcKind(m_info.DatabaseType) ? OpenOdbc(text) : 0;
    }
}

int COXDBConnection::CheckEngine(CString*) {
    int kind = m_info.DatabaseType;
    return kind >= 0 && kind <= 6 ? 1 : 0;  // no engine: fails without text
}

int COXDBConnection::CheckNames(CString* error, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        if (!COXStringHelper::IsSQLName(CString(name ? name : L""))) {
            if (error)
                *error = COXSQLDialect::BadNameText(name);
            return 0;
        }
    }
    return 1;
}

// Answers 1 at once, with no log line, when already connected. No exception leaves it: one thrown
// on the way becomes a fixed text and the answer 0. On success error is not touched, so callers
// must go by the answer and not by the text.
int COXDBConnection::Connect(CString* error) {
    try {
        if (IsConnected())
            return 1;
        // The reason is collected locally so that it reaches the log even when the caller passes
        // no error, as BeginTransaction does.
        CString text;
        int ok = Open(text);
        CString description = COXStringHelper::DBConnToString(m_info);
        if (ok) {
            if (m_logSQL)
                g_AppLogger.LogInfo(L"Connect database:%s successed.", description);
        } else {
            if (error)
                *error = text;
            g_AppLogger.LogError(L"Connect database:%s failed,error:%s", description, text);
        }
        return ok;
    } catch (...) {
        CString text = L"Connect database take place unknown error.";
        if (error)
            *error = text;
        g_AppLogger.LogError(L"Connect database:%s failed,error:%s", COXStringHelper::DBConnToString(m_info),
                             text);
        return 0;
    }
}

int COXDBConnection::ConnectOnDemand(CString& text) {
    return IsConnected() ? 1 : Connect(&text);
}

// An exception while asking counts as not connected, so ConnectOnDemand then tries to connect.
int COXDBConnection::IsConnected() {
    try {
        switch (m_info.DatabaseType) {
            case 4:
                return m_sqlite.IsOpen() ? 1 : 0;
            case 3:
                return IsMySqlConnected() ? 1 : 0;
            case 6:
                return m_web.IsConnected();
            default:
                return IsOdbcKind(m_info.DatabaseType) && m_odbc->IsOpen() ? 1 : 0;
        }
    } catch (...) {
        return 0;
    }
}

void COXDBConnection::Close() {
    try {
        if (m_info.DatabaseType == 4) {
            // Statements first: they belong to the database closed on the next line.
            ClearStatements();
            m_sqlite.CloseDatabase();
        } else if (m_info.DatabaseType == 3) {
            CloseMySql();
        } else if (m_info.DatabaseType == 6) {
            m_web.Close();
        } else if (IsOdbcKind(m_info.DatabaseType)) {
            m_odbc->Close();
        }
    } catch (...) {
        g_AppLogger.LogError(L"Close database connection take place unknown error.");
    }
}

// The transaction is rolled back and deleted before the consumer hears of the connection. Nothing
// here uses a member after RemoveNewConnection, and that call should stay last in case the
// consumer lets go of the object.
void COXDBConnection::Invalidate() {
    try {
        if (m_transaction) {
            m_transaction->Abort();
            EndTransaction();  // also when the engine refused the rollback
        }
        if (m_consumer)
            m_consumer->RemoveNewConnection(this);
    } catch (...) {
        g_AppLogger.LogError(L"Invalidate database connection take place unknown error.");
    }
}

// ---- Settings

int COXDBConnection::GetDBType() {
    // For the web database this is the engine behind it, not 6. Code that chooses how to send a
    // statement must therefore test m_info.DatabaseType, as the methods here do.
    return m_info.DatabaseType == 6 ? m_web.GetDBType() : m_info.DatabaseType;
}

void COXDBConnection::SetConnectionKey(int) {}

int COXDBConnection::GetConnectionKey() {
    return 0;
}

// Close, IsConnected and the transaction steps pick the engine by this kind, so close the
// connection before giving it another one.
void COXDBConnection::SetConnInfo(const DBCONNINFO& info) {
    m_info = info;
}

void COXDBConnection::GetConnInfo(DBCONNINFO& info) {
    info = m_info;
}

void COXDBConnection::SetLogSQL(int logSQL) {
    m_logSQL = logSQL;
}

void COXDBConnection::SetDbConsumer(IDbConsumer* consumer) {
    m_consumer = consumer;
}

void COXDBConnection::SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) {
    m_web.SetProxy(host, port, user, password);
}

namespace {

// Set while this thread runs a probe's statement.
thread_local bool t_probing = false;

}  // namespace

int COXDBConnection::ExecuteProbe(const CString& sql, CString* error) {
    // The flag reaches OnExecuteSQL without a parameter through the calls between. Being per
    // thread, it does not touch failures logged by other threads. Both ways out clear it; left
    // set, later real failures on this thread would be logged as mere answers.
    t_probing = true;
    try {
        // Running "SELECT COUNT(...)" would read every row of the table to answer a question its
        // preparation answers.
        const int answer = m_info.DatabaseType == 4
                               ? RunStatement(sql.GetString(), error,
                                              [&](CString& text) { return PrepareSQLite(sql, text); })
                               : ExecuteSQL(sql.GetString(), error, nullptr);
        t_probing = false;
        return answer;
    } catch (...) {
        t_probing = false;
        throw;
    }
}

void COXDBConnection::OnExecuteSQL(const wchar_t* sql, int success, const wchar_t* error) {
    // Unwanted successes leave before any text is copied or masked, which keeps the usual case
    // cheap. Failures pass whatever m_logSQL says.
    if (success && (!m_logSQL || !g_SQLLogger.WritesLevel(2)))
        return;
    if (!success && t_probing) {
        g_SQLLogger.LogInfo(L"执行SQL探测:[%s] SQL: %s", error ? error : L"", sql ? sql : L"");
        return;
    }
    // A statement that writes a password column shows no literal, nor does its error text,
    // which can quote a value.
    const CString text = sql ? sql : L"";
    const CString shown = COXStringHelper::HideSQLSecrets(text);
    if (success) {
        g_SQLLogger.LogInfo(L"执行SQL成功: SQL : %s", shown);
    } else {
        const CString reason = error ? error : L"";
        // The reason is masked only when masking changed the statement. If shown equals text, no
        // secret was found and the engine's reason is logged whole.
        g_SQLLogger.LogError(L"执行SQL错误:[%s] SQL: %s",
                             shown == text ? reason : COXStringHelper::HideSQLSecrets(reason, true), shown);
    }
}

// ---- Transactions

IDbTransaction* COXDBConnection::BeginTransaction() {
    // One transaction at a time: a second call gets null and the running one is not disturbed. The
    // pointer returned stays owned by the connection, which deletes it in EndTransaction.
    if (m_transaction)
        return nullptr;
    try {
        m_transaction = m_spareTransaction ? m_spareTransaction : new COXDBTranscation(this);
        // Ownership has moved to m_transaction; keeping the pointer here too would delete the
        // object twice.
        m_spareTransaction = nullptr;
        // There is no error parameter to fill, so a failed connect leaves its reason only in
        // g_AppLogger.
        if (!IsConnected())
            Connect(nullptr);
        if (m_transaction->Begin())
            return m_transaction;
    } catch (...) {
        // Ended below.
    }
    // Reached when Begin refused or something threw. Dropping the object lets the next call start
    // afresh instead of finding a transaction that never began.
    EndTransaction();
    return nullptr;
}

// Clearing the pointer makes a repeated call harmless, as when the destructor follows Invalidate,
// and lets BeginTransaction accept a new transaction.
void COXDBConnection::EndTransaction() {
    delete m_transaction;
    m_transaction = nullptr;
}

int COXDBConnection::RunTransactionStep(TransactionStep step, CString& text) {
    if (m_info.DatabaseType == 4) {
        // A transaction here always writes: take the write lock at its start, so that a read
        // inside it cannot be overtaken by another writer before the first write.
        const char* sql = step == TransactionStep::Begin    ? "begin immediate transaction;"
                          : step == TransactionStep::Commit ? "commit transaction;"
                                                            : "rollback transaction;";
        try {
            // The step's enum value is the slot: Begin 0, Commit 1, Rollback 2. A further step
            // would need a larger m_sqliteSteps.
            SQLite3::CppSQLite3Statement& statement = m_sqliteSteps[static_cast<int>(step)];
            if (!statement.IsPrepared())
                statement = m_sqlite.PrepareStatement(sql, &text);
            statement.Run(&text);
            // The wrapper hears of the step only after Run has returned; a throw skips these calls
            // and goes to the handler below.
            if (step == TransactionStep::Begin)
                m_sqlite.NoteWriteBegun();
            else if (step == TransactionStep::Commit)
                m_sqlite.NoteCommitted();
            else
                m_sqlite.NoteTransactionLost();
            return 1;
        } catch (const SQLite3::CppSQLite3Exception& e) {
            m_sqlite.NoteTransactionLost();
            // A text the wrapper has already filled in is kept; the exception's message serves
            // only when there is none.
            if (text.IsEmpty())
                text = DBText::FromEngine(e.Message());
            LogTransactionError(static_cast<unsigned long>(e.ErrorCode()),
                                DBText::FromEngine(SQLite3::ErrorCodeName(e.ErrorCode())), L"SQLite", text);
            return 0;
        }
    }
    if (m_info.DatabaseType == 3) {
        const char* sql = step == TransactionStep::Begin    ? "start  transaction"
                          : step == TransactionStep::Commit ? "commit"
                                                            : "rollback";
        unsigned code = 0;
        CString state;
        if (MySqlCommand(sql, code, state, text))
            return 1;
        LogTransactionError(code, state, L"MariaDB", text);
        return 0;
    }
    // Each step answers 1 without sending anything, so a rollback here undoes no statement already
    // run.
    if (m_info.DatabaseType == 6)
        return 1;  // the remote database keeps no transaction
    if (IsOdbcKind(m_info.DatabaseType)) {
        // ODBC has no begin call: with auto-commit off, the next statement opens the transaction
        // by itself. EndTransaction then gets true to commit and false to roll back.
        bool ok = step == TransactionStep::Begin
                      ? m_odbc->SetAutoCommit(false, text)
                      : m_odbc->EndTransaction(step == TransactionStep::Commit, text);
        if (ok)
            return 1;
        // The driver's code and state are read before CloseWhenDead, which may close the
        // connection they come from.
        LogTransactionError(static_cast<unsigned long>(m_odbc->LastNative()), m_odbc->LastState(),
                            m_odbc->DriverName(), text);
        CloseWhenDead();
        return 0;
    }
    // No engine, such as kind -1: the step fails with neither text nor log line.
    return 0;
}
