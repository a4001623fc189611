// COXOdbcConnection: one unixODBC connection handle (wide-character API) with its statements,
// transactions, catalog calls and long values. Every text crosses as UTF-16. The environment
// handle is made once per process (ODBC 3). A failure's text is the diagnostic records,
// "[SQLSTATE] message", joined by line breaks; a connection the driver reports dead (SQLSTATE
// class 08, or SQL_ATTR_CONNECTION_DEAD) says so through IsDead, and its owner closes it. Used
// by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBOdbcApi.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/OXOdbcResult.h"

class COXOdbcConnection {
public:
    // One column of a result as the driver describes it.
    struct Column {
        CString name;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    };

    COXOdbcConnection() = default;
    COXOdbcConnection(const COXOdbcConnection&) = delete;
    COXOdbcConnection& operator=(const COXOdbcConnection&) = delete;
    ~COXOdbcConnection();

    // Connects with the connection text (login time-out 60 s): 1, or 0 with the text. A driver
    // that is not installed gives "ODBC driver \"name\" is not installed: diagnostic".
    int Open(const CString& connText, CString& text);
    void Close();
    bool IsOpen() const { return m_dbc != nullptr; }
    // After a failure: the driver reported the connection lost.
    bool IsDead();

    // One statement: 1 (SQL_NO_DATA counts as 0 rows), or 0 with the text.
    int Execute(const CString& sql, int* affected, CString& text);
    // One prepared statement (cached by text) with every value bound as wide text.
    int ExecuteBound(const wchar_t* sql, const CStringArray& values, int* affected, CString& text);
    // The rows of a query into out; with page and pageSize above 0 the rows before the page are
    // skipped and at most pageSize rows kept.
    int Query(const CString& sql, int page, int pageSize, COXOdbcResult& out, CString& text);
    int QueryBound(const wchar_t* sql, const CStringArray& values, COXOdbcResult& out, CString& text);
    // The names of the tables of type "TABLE".
    int Tables(CStringArray& out, CString& text);
    // The columns of the statement's result, read without fetching a row.
    int Describe(const CString& sql, std::vector<Column>& out, CString& text);
    // Sends the value of the statement's one placeholder at execution time in 64 KB pieces: bytes
    // (binary) or UTF-16LE text. rows receives the number of rows changed.
    int PutLong(const CString& sql, const void* data, size_t size, bool binary, SQLLEN& rows, CString& text);
    // The first column of the first row: found tells whether a row came; a character column
    // gives its UTF-16LE bytes and one zero byte, a binary column its bytes.
    int GetLong(const CString& sql, std::string& bytes, bool& found, CString& text);

    int SetAutoCommit(bool on, CString& text);
    int EndTransaction(bool commit, CString& text);
    // The first diagnostic record of the last failure.
    const CString& LastState() const { return m_lastState; }
    long LastNative() const { return m_lastNative; }
    CString DriverName();

    // unixODBC knows a driver of that name.
    static bool IsDriverInstalled(const CString& name);
    // The environment handle of the process; null when unixODBC cannot make one.
    static SQLHENV Environment();

private:
    struct StatementFree {
        void operator()(void* handle) const { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    };
    using Statement = std::unique_ptr<void, StatementFree>;

    // The diagnostic records of handle into text (and the last state).
    void Diagnose(SQLSMALLINT handleType, SQLHANDLE handle, CString& text);
    Statement NewStatement(CString& text);
    // Executes sql on statement; SQL_NO_DATA is a success.
    int ExecuteDirect(SQLHSTMT statement, const CString& sql, CString& text);
    // The cached statement prepared from sql with values bound; null with text.
    SQLHSTMT Prepared(const wchar_t* sql, const CStringArray& values, std::vector<std::u16string>& buffers,
                      std::vector<SQLLEN>& lengths, CString& text);
    int ReadRows(SQLHSTMT statement, int skip, int keep, COXOdbcResult& out, CString& text);

    SQLHDBC m_dbc = nullptr;
    bool m_dead = false;
    CString m_lastState;
    long m_lastNative = 0;
    DBStatementCache<Statement> m_statements;
};
