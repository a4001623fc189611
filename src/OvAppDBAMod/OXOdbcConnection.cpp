// COXOdbcConnection: the unixODBC calls of the ODBC engine kinds.
#include "OvAppDBAMod/OXOdbcConnection.h"

#include <locale.h>
#include <algorithm>

#include <cstring>

#include "OrvoPlatform/core/CodePage.h"
#include "OvAppDBAMod/OXOdbcConnString.h"

namespace {

// Size in bytes of one piece sent by PutLong or read by GetLong. It is even, so a piece of UTF-16
// text does not cut a unit in half.
constexpr SQLLEN kPiece = 64 * 1024;

// SQLWCHAR holds 16-bit units while wchar_t is wider on Linux, so texts are converted and not
// cast. A character beyond U+FFFF takes two units, which is why the lengths given to ODBC come
// from the converted string and not from the CString.
std::u16string ToSql(const CString& text) {
    return WideToUtf16(text.view());
}

// The pointer goes into the string itself: the string must outlive the ODBC call, or the binding,
// that uses it, and must not change meanwhile.
SQLWCHAR* SqlText(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

CString FromSql(const SQLWCHAR* text, size_t units) {
    return CString(Utf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(text), units)));
}

bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Both the ODBC 3 codes and the older ODBC 2 codes are accepted, as a driver may report either.
bool IsDateType(SQLSMALLINT type) {
    return type == SQL_TYPE_DATE || type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP || type == SQL_DATE ||
           type == SQL_TIME || type == SQL_TIMESTAMP;
}

bool IsBinaryType(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// The thread's character type locale is UTF-8 while it lives.
class Utf8Locale {
public:
    // The locale object is made once for the process and kept. uselocale changes the calling
    // thread only. If the locale cannot be made, m_previous stays 0 and the destructor restores
    // nothing.
    Utf8Locale() {
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~Utf8Locale() {
        if (m_previous)
            uselocale(m_previous);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
};

}  // namespace

// One environment serves all connections of the process. It is made on the first call, which C++
// guards against threads arriving together. A failed first attempt is kept too: later calls get
// null again without another try.
SQLHENV COXOdbcConnection::Environment() {
    static SQLHENV environment = [] {
        SQLHENV env = nullptr;
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return static_cast<SQLHENV>(nullptr);
        // The version must be set before a connection handle is allocated, because the driver
        // manager refuses the allocation otherwise.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return env;
    }();
    return environment;
}

COXOdbcConnection::~COXOdbcConnection() {
    Close();
}

// Collects all diagnostic records of the handle, one per line as "[state] message", and keeps the
// state and native code of the first in m_lastState and m_lastNative. It must run before the next
// ODBC call on the same handle, which would discard the records. The text it leaves is never
// empty.
void COXOdbcConnection::Diagnose(SQLSMALLINT handleType, SQLHANDLE handle, CString& text) {
    text.Empty();
    m_lastState.Empty();
    m_lastNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message,
                                      static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!Succeeded(rc))
            break;
        CString stateText = FromSql(state, 5);
        // The driver reports the full length even when the message was cut to fit, so the length
        // is held to the 1023 units the buffer can carry: a report of 1500 reads 1023, a negative
        // one reads 0.
        size_t units =
            std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), std::size(message) - 1);
        CString messageText = FromSql(message, units);
        if (record == 1) {
            m_lastState = stateText;
            m_lastNative = native;
        }
        // Class 08 means a connection error. The mark stays, whatever succeeds later, until the
        // next Open, and IsDead answers from it.
        if (stateText.Left(2) == L"08")
            m_dead = true;
        if (!text.IsEmpty())
            text += L"\n";
        text.AppendFormat(L"[%s] %s", stateText, messageText);
    }
    if (text.IsEmpty())
        text = L"The ODBC driver reported a failure without a diagnostic";
}

// Any earlier connection is closed first, so a failed Open leaves the object closed and not on its
// old connection. On 0 the reason is in text.
int COXOdbcConnection::Open(const CString& connText, CString& text) {
    Close();
    m_dead = false;
    SQLHENV env = Environment();
    if (!env) {
        text = L"The ODBC environment cannot be made";
        return 0;
    }
    // The driver manager takes the narrow encoding of drivers without wide calls (the SQLite
    // driver's UTF-8) from the thread's locale when the connection is made.
    Utf8Locale locale;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc))) {
        m_dbc = nullptr;
        text = L"The ODBC connection handle cannot be made";
        return 0;
    }
    // The login timeout, in seconds, only has effect when set before connecting. A driver that
    // does not know the attribute is no reason to fail, so the result is not looked at.
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(60), 0);
    std::u16string wide = ToSql(connText);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnectW(m_dbc, nullptr, SqlText(wide), static_cast<SQLSMALLINT>(wide.size()), out,
                          static_cast<SQLSMALLINT>(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);

    if (Succeeded(rc))
        return 1;
    // The records belong to the connection handle, so they are read before it is freed below.
    Diagnose(SQL_HANDLE_DBC, m_dbc, text);
    CString driver = COXOdbcConnString::KeyValue(connText, L"DRIVER");
    // IM002 and IM003 are the driver manager's states for a driver or data source it cannot find
    // or load. The list of installed drivers is asked only when neither state is in the text and
    // the connection text names a driver.
    if (text.Find(L"[IM002]") >= 0 || text.Find(L"[IM003]") >= 0 ||
        (!driver.IsEmpty() && !IsDriverInstalled(driver))) {
        // Format writes into text, which is also one of its arguments, so the old content is
        // copied first.
        CString diagnostic = text;
        text.Format(L"ODBC driver \"%s\" is not installed: %s", driver, diagnostic);
    }
    // The connection was not made, so the handle is freed without a disconnect. The null m_dbc
    // then makes the other methods report a closed connection.
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
    return 0;
}

// Goes through the driver manager's list and compares without regard to case. The end of the list
// and a failing call both answer false.
bool COXOdbcConnection::IsDriverInstalled(const CString& name) {
    SQLHENV env = Environment();
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR description[256] = {};
        SQLSMALLINT length = 0;
        SQLWCHAR attributes[8];
        SQLSMALLINT attributesLength = 0;
        SQLRETURN rc = SQLDriversW(env, direction, description,
                                   static_cast<SQLSMALLINT>(std::size(description)), &length, attributes,
                                   static_cast<SQLSMALLINT>(std::size(attributes)), &attributesLength);
        if (!Succeeded(rc))
            return false;
        // Set after the first entry; asking for the first one again would never reach the end of
        // the list.
        direction = SQL_FETCH_NEXT;
        size_t units = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                        std::size(description) - 1);
        if (FromSql(description, units).CompareNoCase(name) == 0)
            return true;
    }
}

// The cached statements go first because their handles belong to the connection: disconnecting
// frees them, and releasing them afterwards would use dead handles. A second call does nothing, so
// Open and the destructor may call it at any time.
void COXOdbcConnection::Close() {
    m_statements.Clear();
    if (!m_dbc)
        return;
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
}

// A closed object is not dead but simply has no connection, so it answers false. The mark set by
// Diagnose is tried before the driver is asked.
bool COXOdbcConnection::IsDead() {
    if (!m_dbc)
        return false;
    if (m_dead)
        return true;
    // The driver's answer counts only when the call succeeds; a driver without this attribute
    // leaves the connection taken as alive.
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (Succeeded(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
        return true;
    return false;
}

// Gives an empty Statement when no handle can be had, with the reason in text, so callers test the
// result and return.
COXOdbcConnection::Statement COXOdbcConnection::NewStatement(CString& text) {
    SQLHSTMT statement = nullptr;
    if (!m_dbc) {
        text = L"The ODBC connection is closed";
        return Statement();
    }
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &statement))) {
        // There is no statement handle to ask yet, so the records are read from the connection.
        Diagnose(SQL_HANDLE_DBC, m_dbc, text);
        return Statement();
    }
    return Statement(statement);
}

// Answers 1 when the statement ran, 2 when it ran but the driver reported no data (an UPDATE or
// DELETE that matched no row), and 0 on failure with text filled. Callers must keep 2 apart from
// 1, as there is nothing to read after it.
int COXOdbcConnection::ExecuteDirect(SQLHSTMT statement, const CString& sql, CString& text) {
    std::u16string wide = ToSql(sql);
    SQLRETURN rc = SQLExecDirectW(statement, SqlText(wide), static_cast<SQLINTEGER>(wide.size()));
    if (Succeeded(rc) || rc == SQL_NO_DATA)
        return rc == SQL_NO_DATA ? 2 : 1;
    Diagnose(SQL_HANDLE_STMT, statement, text);
    return 0;
}

int COXOdbcConnection::Execute(const CString& sql, int* affected, CString& text) {
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    int ran = ExecuteDirect(statement.get(), sql, text);
    if (!ran)
        return 0;
    // The count is taken before the loop below moves to further results, so it is that of the
    // first result. After a no-data answer it stays 0.
    SQLLEN rows = 0;
    if (ran == 1 && !Succeeded(SQLRowCount(statement.get(), &rows)))
        rows = 0;
    // Further results are drained so that the connection takes the next statement.
    while (ran == 1) {
        SQLRETURN more = SQLMoreResults(statement.get());
        if (!Succeeded(more))
            break;
    }
    // ODBC gives -1 when the count is not known, as a driver may for a SELECT; callers then get 0.
    if (affected)
        *affected = rows < 0 ? 0 : static_cast<int>(rows);
    return 1;
}

// Gives a statement ready for SQLExecute, prepared once per SQL text and kept in m_statements. The
// handle stays the cache's, so callers must not free it. Binding stores addresses, not values:
// buffers and lengths must live, unchanged, until the statement has run and its parameters are
// reset.
SQLHSTMT COXOdbcConnection::Prepared(const wchar_t* sql, const CStringArray& values,
                                     std::vector<std::u16string>& buffers, std::vector<SQLLEN>& lengths,
                                     CString& text) {
    Statement* cached = m_statements.Find(sql);
    if (!cached) {
        Statement statement = NewStatement(text);
        if (!statement)
            return nullptr;
        std::u16string wide = ToSql(CString(sql));
        if (!Succeeded(SQLPrepareW(statement.get(), SqlText(wide), static_cast<SQLINTEGER>(wide.size())))) {
            Diagnose(SQL_HANDLE_STMT, statement.get(), text);
            return nullptr;
        }
        // Only a statement that prepared well enters the cache, so a later call with the same SQL
        // does not find a broken one.
        cached = &m_statements.Add(sql, std::move(statement));
    }
    SQLHSTMT statement = cached->get();
    // A reused statement may still have an open cursor, and a bind that failed part-way leaves its
    // earlier parameters pointing at buffers that are gone. Both are cleared before anything is
    // bound.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    SQLSMALLINT placeholders = 0;
    // The check is skipped when the driver cannot count the markers; a mismatch then shows only
    // when binding or executing.
    if (Succeeded(SQLNumParams(statement, &placeholders)) &&
        static_cast<INT_PTR>(placeholders) != values.GetSize()) {
        text = PlaceholderMismatchText(placeholders, static_cast<std::size_t>(values.GetSize()));
        return nullptr;
    }
    // Both vectors get their final size before the first bind. Growing them in the loop would move
    // the strings and lengths whose addresses the driver already holds.
    buffers.resize(static_cast<size_t>(values.GetSize()));
    lengths.resize(buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        buffers[i] = ToSql(values.GetAt(static_cast<INT_PTR>(i)));
        lengths[i] = static_cast<SQLLEN>(buffers[i].size() * sizeof(char16_t));
        // The length is in bytes but the column size in units: "abc" gives 6 and 3. An empty value
        // declares size 1, since drivers may refuse 0, while its length of 0 keeps it an empty
        // string and not a null.
        SQLULEN columnSize = std::max<SQLULEN>(buffers[i].size(), 1);
        // A value of 4000 units still goes as SQL_WVARCHAR; one of 4001 goes as the long type.
        SQLSMALLINT sqlType = buffers[i].size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        SQLRETURN rc =
            SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                             sqlType, columnSize, 0, SqlText(buffers[i]), lengths[i], &lengths[i]);
        if (!Succeeded(rc)) {
            Diagnose(SQL_HANDLE_STMT, statement, text);
            return nullptr;
        }
    }
    return statement;
}

// Runs the cached statement with values bound by position. A no-data answer is a success with 0
// rows.
int COXOdbcConnection::ExecuteBound(const wchar_t* sql, const CStringArray& values, int* affected,
                                    CString& text) {
    std::vector<std::u16string> buffers;
    std::vector<SQLLEN> lengths;
    SQLHSTMT statement = Prepared(sql, values, buffers, lengths, text);
    if (!statement)
        return 0;
    SQLRETURN rc = SQLExecute(statement);
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        Diagnose(SQL_HANDLE_STMT, statement, text);
        SQLFreeStmt(statement, SQL_RESET_PARAMS);
        return 0;
    }
    SQLLEN rows = 0;
    if (rc == SQL_NO_DATA || !Succeeded(SQLRowCount(statement, &rows)))
        rows = 0;
    // The parameters are reset while buffers and lengths still exist, since the cached statement
    // outlives both. Closing the cursor frees the connection for the next statement.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    if (affected)
        *affected = rows < 0 ? 0 : static_cast<int>(rows);
    return 1;
}

namespace {

// One value of the current row as text; 1, or 0 when the driver fails (state in diagnostics).
SQLRETURN ReadText(SQLHSTMT statement, SQLUSMALLINT column, CString& out) {
    // The value is read in pieces. While more is left, the driver answers SQL_SUCCESS_WITH_INFO
    // and the loop goes on; SQL_SUCCESS marks the last piece.
    SQLWCHAR buffer[2048];
    std::u16string units;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return rc;
        // A null and an empty string both come out as empty text; callers cannot tell them apart.
        if (indicator == SQL_NULL_DATA) {
            out.Empty();
            return SQL_SUCCESS;
        }
        // The driver ends each piece with a zero unit, so 2047 of the 2048 units carry text. The
        // indicator tells the bytes left before this call, not the bytes delivered: a value of
        // 5000 units reports 10000, 5906 and 1812 bytes and yields pieces of 2047, 2047 and 906
        // units.
        size_t room = std::size(buffer) - 1;
        size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(SQLWCHAR) > room
                         ? room
                         : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
        if (rc == SQL_SUCCESS && units.empty()) {
            out = FromSql(buffer, got);
            return SQL_SUCCESS;
        }
        // The pieces are joined as UTF-16 and converted at the end, because a character of two
        // units may be split between two pieces.
        units.append(reinterpret_cast<const char16_t*>(buffer), got);
        if (rc == SQL_SUCCESS)
            break;
    }
    out = CString(Utf16ToWide(units));
    return SQL_SUCCESS;
}

}  // namespace

// Adds the column names to out, then the values row by row. The first skip rows are fetched but
// not read; a negative keep reads to the end. The columns are there even when no row follows, and
// a failure part-way leaves the rows already added in out.
int COXOdbcConnection::ReadRows(SQLHSTMT statement, int skip, int keep, COXOdbcResult& out, CString& text) {
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(statement, &count))) {
        Diagnose(SQL_HANDLE_STMT, statement, text);
        return 0;
    }
    std::vector<SQLSMALLINT> types(static_cast<size_t>(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(SQLDescribeColW(statement, static_cast<SQLUSMALLINT>(i + 1), name,
                                       static_cast<SQLSMALLINT>(std::size(name)), &length, &types[i], &size,
                                       &digits, &nullable))) {
            Diagnose(SQL_HANDLE_STMT, statement, text);
            return 0;
        }
        out.AddColumn(FromSql(name, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                     std::size(name) - 1)));
    }
    if (count == 0)
        return 1;
    // Computed in 64 bits, as skip may already be INT32_MAX. For skip 40 and keep 20 the loop
    // stops before row 60, so rows 40 to 59 are kept. The -1 means no end.
    const long long last = keep < 0 ? -1 : static_cast<long long>(skip) + keep;
    for (long long row = 0; last < 0 || row < last; ++row) {
        SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc)) {
            Diagnose(SQL_HANDLE_STMT, statement, text);
            return 0;
        }
        if (row < skip)
            continue;  // before the page: no values read
        // Columns are read from left to right, each one once unless a date conversion is refused;
        // many drivers do not let SQLGetData go back to an earlier column.
        for (SQLSMALLINT i = 0; i < count; ++i) {
            SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
            CString value;
            SQLSMALLINT type = types[static_cast<size_t>(i)];
            bool done = false;
            if (IsDateType(type)) {
                SQLLEN indicator = 0;
                if (type == SQL_TYPE_TIME || type == SQL_TIME) {
                    SQL_TIME_STRUCT time{};
                    rc = SQLGetData(statement, column, SQL_C_TYPE_TIME, &time, sizeof(time), &indicator);
                    if (Succeeded(rc)) {
                        // A time gets the fixed date 1899-12-30, so it has the same form as the
                        // date-time values below: half past eight reads "1899-12-30 08:30:00". A
                        // null leaves the value empty.
                        if (indicator != SQL_NULL_DATA)
                            value.Format(L"1899-12-30 %02d:%02d:%02d", time.hour, time.minute, time.second);
                        done = true;
                    }
                } else {
                    // Plain dates are read as timestamps too and get midnight as their time.
                    // Fractions of a second are not written.
                    SQL_TIMESTAMP_STRUCT stamp{};
                    rc = SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof(stamp),
                                    &indicator);
                    if (Succeeded(rc)) {
                        if (indicator != SQL_NULL_DATA)
                            value.Format(L"%04d-%02d-%02d %02d:%02d:%02d", stamp.year, stamp.month, stamp.day,
                                         stamp.hour, stamp.minute, stamp.second);
                        done = true;
                    }
                }
                if (!done) {
                    // The driver refused the conversion (class 22): the text as it is.
                    CString ignored;
                    // Called for the state it leaves in m_lastState. The message goes to a
                    // separate string, so that a refused conversion, which is recovered from by
                    // reading text below, leaves no error in text.
                    Diagnose(SQL_HANDLE_STMT, statement, ignored);
                    if (m_lastState.Left(2) != L"22") {
                        text = ignored;
                        return 0;
                    }
                }
            }
            if (!done) {
                rc = ReadText(statement, column, value);
                if (!Succeeded(rc)) {
                    Diagnose(SQL_HANDLE_STMT, statement, text);
                    return 0;
                }
            }
            out.AddValue(std::move(value));
        }
    }
    return 1;
}

// Pages count from 1. A page or page size of 0 or less reads all rows.
int COXOdbcConnection::Query(const CString& sql, int page, int pageSize, COXOdbcResult& out, CString& text) {
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    int ran = ExecuteDirect(statement.get(), sql, text);
    if (!ran)
        return 0;
    if (ran == 2)
        return 1;  // no result set
    int skip = 0;
    int keep = -1;
    if (page > 0 && pageSize > 0) {
        // Page 3 of 20 rows skips 40. The product is taken in 64 bits and held to INT32_MAX, so a
        // huge page number gives an empty page and not a negative skip.
        skip =
            static_cast<int>(std::min<long long>(static_cast<long long>(pageSize) * (page - 1), INT32_MAX));
        keep = pageSize;
    }
    return ReadRows(statement.get(), skip, keep, out, text);
}

// Success and failure both pass through the two frees at the end, which must run while buffers and
// lengths still exist. The diagnostics are read before them, since they would be lost.
int COXOdbcConnection::QueryBound(const wchar_t* sql, const CStringArray& values, COXOdbcResult& out,
                                  CString& text) {
    std::vector<std::u16string> buffers;
    std::vector<SQLLEN> lengths;
    SQLHSTMT statement = Prepared(sql, values, buffers, lengths, text);
    if (!statement)
        return 0;
    SQLRETURN rc = SQLExecute(statement);
    int ok = 1;
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        Diagnose(SQL_HANDLE_STMT, statement, text);
        ok = 0;
    } else if (rc != SQL_NO_DATA) {
        ok = ReadRows(statement, 0, -1, out, text);
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    return ok;
}

// Adds the names to out without clearing it. Null catalog, schema and table name set no limit; the
// type "TABLE" leaves out views and system tables.
int COXOdbcConnection::Tables(CStringArray& out, CString& text) {
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    std::u16string type = u"TABLE";
    if (!Succeeded(SQLTablesW(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, SqlText(type),
                              static_cast<SQLSMALLINT>(type.size())))) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    for (;;) {
        SQLRETURN rc = SQLFetch(statement.get());
        if (rc == SQL_NO_DATA)
            break;
        CString name;
        // The third column of the SQLTables result is the table name.
        if (!Succeeded(rc) || !Succeeded(ReadText(statement.get(), 3, name))) {
            Diagnose(SQL_HANDLE_STMT, statement.get(), text);
            return 0;
        }
        if (!name.IsEmpty())
            out.Add(name);
    }
    return 1;
}

// Runs the statement and describes its result columns without fetching a row. Columns are added
// behind what out already holds.
int COXOdbcConnection::Describe(const CString& sql, std::vector<Column>& out, CString& text) {
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    // Both a failure and a no-data answer land here. Diagnose never leaves text empty, so an empty
    // text means no data, which is a success without columns. This holds only if text comes in
    // empty.
    if (ExecuteDirect(statement.get(), sql, text) != 1)
        return text.IsEmpty() ? 1 : 0;
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(statement.get(), &count))) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    for (SQLSMALLINT i = 0; i < count; ++i) {
        Column column;
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(SQLDescribeColW(statement.get(), static_cast<SQLUSMALLINT>(i + 1), name,
                                       static_cast<SQLSMALLINT>(std::size(name)), &length, &column.type,
                                       &column.size, &column.digits, &column.nullable))) {
            Diagnose(SQL_HANDLE_STMT, statement.get(), text);
            return 0;
        }
        column.name = FromSql(name, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                     std::size(name) - 1));
        out.push_back(std::move(column));
    }
    return 1;
}

// Runs a statement whose single marker takes the data, sent in pieces while it executes. Binary
// data goes as it is; otherwise data holds UTF-16 units, low byte first. rows tells how many rows
// changed, 0 when none matched.
int COXOdbcConnection::PutLong(const CString& sql, const void* data, size_t size, bool binary, SQLLEN& rows,
                               CString& text) {
    rows = 0;
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    std::u16string wide = ToSql(sql);
    if (!Succeeded(SQLPrepareW(statement.get(), SqlText(wide), static_cast<SQLINTEGER>(wide.size())))) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    // Text goes as UTF-16 units: the data up to its first zero unit.
    std::u16string units;
    const char* bytes = static_cast<const char*>(data);
    if (!binary) {
        // Units are put together from single bytes, so data needs no alignment. The bytes 41 00 42
        // 00 00 00 give "AB" and a size of 4. A last odd byte is ignored.
        for (size_t i = 0; i + 1 < size; i += 2) {
            char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        // From here bytes points into units, which must not change until all of it is sent.
        bytes = reinterpret_cast<const char*>(units.data());
        size = units.size() * sizeof(char16_t);
    }
    // The macro turns the size into a negative code meaning that the data follows during
    // execution. The driver reads the variable at SQLExecute, so it must still be alive then.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(size));
    SQLULEN columnSize = std::max<SQLULEN>(binary ? size : units.size(), 1);
    // The pointer value 1 is not an address but a token that SQLParamData hands back to name the
    // parameter. With one parameter there is nothing to tell apart, so the token is not looked at.
    SQLRETURN rc = SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, binary ? SQL_C_BINARY : SQL_C_WCHAR,
                                    binary ? SQL_LONGVARBINARY : SQL_WLONGVARCHAR, columnSize, 0,
                                    reinterpret_cast<SQLPOINTER>(1), 0, &indicator);
    if (!Succeeded(rc)) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    rc = SQLExecute(statement.get());
    if (rc == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        while ((rc = SQLParamData(statement.get(), &token)) == SQL_NEED_DATA) {
            size_t sent = 0;
            // The body runs at least once, so empty data still sends one piece of length 0 and the
            // parameter gets its value. 150000 bytes go as 65536, 65536 and 18928.
            do {
                SQLLEN piece = static_cast<SQLLEN>(std::min<size_t>(kPiece, size - sent));
                SQLRETURN put = SQLPutData(statement.get(), const_cast<char*>(bytes + sent), piece);
                if (!Succeeded(put)) {
                    // The diagnostics are read before SQLCancel, which ends the waiting for data
                    // and may replace them.
                    Diagnose(SQL_HANDLE_STMT, statement.get(), text);
                    SQLCancel(statement.get());
                    return 0;
                }
                sent += static_cast<size_t>(piece);
            } while (sent < size);
        }
    }
    if (rc == SQL_NO_DATA)
        return 1;
    if (!Succeeded(rc)) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    if (!Succeeded(SQLRowCount(statement.get(), &rows)) || rows < 0)
        rows = 0;
    return 1;
}

// Reads the first column of the first row as bytes. found tells a missing row from a null or empty
// value: both leave bytes empty, but only a row that was fetched sets found.
int COXOdbcConnection::GetLong(const CString& sql, std::string& bytes, bool& found, CString& text) {
    found = false;
    bytes.clear();
    Statement statement = NewStatement(text);
    if (!statement)
        return 0;
    int ran = ExecuteDirect(statement.get(), sql, text);
    if (ran != 1)
        return ran;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLWCHAR name[8];
    SQLSMALLINT length = 0;
    // Only the type is needed. A longer column name is cut to the small buffer, which ODBC reports
    // as success with information and so passes the test.
    if (!Succeeded(SQLDescribeColW(statement.get(), 1, name, static_cast<SQLSMALLINT>(std::size(name)),
                                   &length, &type, &size, &digits, &nullable))) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    SQLRETURN rc = SQLFetch(statement.get());
    if (rc == SQL_NO_DATA)
        return 1;
    if (!Succeeded(rc)) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    found = true;
    if (IsBinaryType(type)) {
        std::vector<char> buffer(static_cast<size_t>(kPiece));
        for (;;) {
            SQLLEN indicator = 0;
            rc = SQLGetData(statement.get(), 1, SQL_C_BINARY, buffer.data(), kPiece, &indicator);
            if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA)
                break;
            if (!Succeeded(rc)) {
                Diagnose(SQL_HANDLE_STMT, statement.get(), text);
                return 0;
            }
            // Binary pieces have no terminator, so the whole buffer counts. The indicator again
            // holds the bytes left before the call, or SQL_NO_TOTAL when the driver does not know;
            // either way a full buffer was delivered if more remains.
            size_t got = indicator == SQL_NO_TOTAL || indicator > kPiece ? static_cast<size_t>(kPiece)
                                                                         : static_cast<size_t>(indicator);
            bytes.append(buffer.data(), got);
            if (rc == SQL_SUCCESS)
                break;
        }
        return 1;
    }
    CString value;
    if (!Succeeded(ReadText(statement.get(), 1, value))) {
        Diagnose(SQL_HANDLE_STMT, statement.get(), text);
        return 0;
    }
    // A null or empty text returns no bytes at all, not even the closing zero.
    if (value.IsEmpty())
        return 1;
    std::u16string units = WideToUtf16(value.view());
    // Units go out low byte first, the order PutLong reads. "AB" gives 41 00 42 00 and the single
    // zero added below, five bytes; with the terminator std::string keeps itself, a reader of the
    // buffer finds a full zero unit.
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.push_back('\0');
    return 1;
}

// Switching it off begins a transaction: the statements that follow stay pending until
// EndTransaction, which switches it on again.
int COXOdbcConnection::SetAutoCommit(bool on, CString& text) {
    if (!m_dbc) {
        text = L"The ODBC connection is closed";
        return 0;
    }
    SQLRETURN rc = SQLSetConnectAttrW(
        m_dbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
    if (Succeeded(rc))
        return 1;
    Diagnose(SQL_HANDLE_DBC, m_dbc, text);
    return 0;
}

int COXOdbcConnection::EndTransaction(bool commit, CString& text) {
    if (!m_dbc) {
        text = L"The ODBC connection is closed";
        // Without a handle Diagnose cannot run, so the state for a connection that is not open is
        // set by hand for whoever reads m_lastState.
        m_lastState = L"08003";
        return 0;
    }
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!Succeeded(rc)) {
        Diagnose(SQL_HANDLE_DBC, m_dbc, text);
        return 0;
    }
    // Reached only after the commit or rollback succeeded. When it fails, autocommit stays off, so
    // the caller can still try a rollback.
    return SetAutoCommit(true, text);
}

// Falls back to "ODBC" when there is no connection or the driver does not tell its name.
CString COXOdbcConnection::DriverName() {
    if (!m_dbc)
        return L"ODBC";
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    // Unlike SQLDescribeColW, this call takes and returns lengths in bytes, hence sizeof here and
    // the division below: a name of 13 characters reports 26.
    if (!Succeeded(SQLGetInfoW(m_dbc, SQL_DRIVER_NAME, name, sizeof(name), &length)))
        return L"ODBC";
    return FromSql(name,
                   std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR),
                                    std::size(name) - 1));
}
