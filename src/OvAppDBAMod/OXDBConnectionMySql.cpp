// COXDBConnection over MariaDB (engine kind 3, MySQL): connecting, statements and readers.
// Every text goes out as UTF-8 (the client character set is utf8mb4) and comes back through
// DBText::FromEngine.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/DBMySqlLink.h"
#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXSQLDialect.h"

namespace {

// The client library's global state: made once, before the first handle, and ended when the
// module unloads.
class MySqlLibrary {
public:
    static void Ensure() { static MySqlLibrary library; }
    ~MySqlLibrary() { mysql_library_end(); }

private:
    MySqlLibrary() { mysql_library_init(0, nullptr, nullptr); }
};

const char* OrNull(const CStringA& text) {
    return text.IsEmpty() ? nullptr : text.GetString();
}

CString ErrorText(MYSQL* handle) {
    return DBText::FromEngine(mysql_error(handle));
}

// A table made without a character set takes the database's default, which on an older server
// is utf8mb3 or latin1: a character beyond U+FFFF (an emoji, a rare CJK character) would make
// every insert of its record fail. So a plain CREATE TABLE, one ending with its column list (not
// one made from a query or like another table), makes a utf8mb4 table in the collation that
// tells those characters apart, unless it names a character set itself.
CString WithFullUtf8Table(const CString& sql) {
    CString trimmed = sql;
    trimmed.TrimRight();
    trimmed.TrimRight(L';');
    trimmed.TrimRight();
    CString upper = trimmed;
    upper.MakeUpper();
    upper.TrimLeft();
    if (upper.Find(L"CREATE TABLE") != 0 || upper.Right(1) != L")" || upper.Find(L"CHARSET") >= 0 ||
        upper.Find(L"CHARACTER SET") >= 0 || upper.Find(L"SELECT") >= 0 || upper.Find(L" LIKE ") >= 0)
        return sql;
    return trimmed + L" DEFAULT CHARSET=" + COXSQLDialect::kMySqlCharset + L" COLLATE=" +
           COXSQLDialect::kMySqlCollation;
}

// True for a configured client character set that names UTF-8 (utf8, utf-8, utf8mb3, utf8mb4):
// every text goes out as UTF-8 in utf8mb4, which holds every character, whatever is configured.
bool IsUtf8Name(const CString& configured) {
    CString name = configured;
    name.Trim();
    for (const wchar_t* utf8 : {L"utf8", L"utf-8", L"utf8mb3", L"utf8mb4"})
        if (name.CompareNoCase(utf8) == 0)
            return true;
    return false;
}

CString StatementErrorText(MYSQL_STMT* statement) {
    return DBText::FromEngine(mysql_stmt_error(statement));
}

// The cached prepared statement for sql with count placeholders, prepared when missing; null
// with text when it cannot be prepared or the counts differ.
MYSQL_STMT* PreparedStatement(MySqlLink& link, const wchar_t* sql, std::size_t count, CString& text) {
    MySqlStatement* cached = link.statements.Find(sql);
    if (!cached) {
        MySqlStatement statement(mysql_stmt_init(&link.handle));
        if (!statement) {
            text = ErrorText(&link.handle);
            return nullptr;
        }
        CStringA utf8 = CString(sql).ToUtf8();
        if (mysql_stmt_prepare(statement.get(), utf8.GetString(),
                               static_cast<unsigned long>(utf8.GetLength()))) {
            text = StatementErrorText(statement.get());
            return nullptr;
        }
        // Rows are stored with the longest value of each column known, to size the buffers.
        my_bool on = 1;
        mysql_stmt_attr_set(statement.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &on);
        cached = &link.statements.Add(sql, std::move(statement));
    }
    MYSQL_STMT* statement = cached->get();
    unsigned long placeholders = mysql_stmt_param_count(statement);
    if (placeholders != count) {
        text = PlaceholderMismatchText(static_cast<int>(placeholders), count);
        return nullptr;
    }
    return statement;
}

// Binds every value as a string and executes; 1, or 0 with the engine's text.
int ExecuteStatement(MYSQL_STMT* statement, const DBBoundValues& values, CString& text) {
    std::vector<MYSQL_BIND> binds(values.Size());
    std::vector<unsigned long> lengths(values.Size());
    for (std::size_t i = 0; i < values.Size(); ++i) {
        lengths[i] = static_cast<unsigned long>(values[i].size());
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(values[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    if ((!binds.empty() && mysql_stmt_bind_param(statement, binds.data())) || mysql_stmt_execute(statement)) {
        text = StatementErrorText(statement);
        return 0;
    }
    return 1;
}

}  // namespace

int COXDBConnection::OpenMySql(CString& text) {
    CloseMySql();
    MySqlLibrary::Ensure();
    MYSQL* handle = &m_mysql->handle;
    CStringA host, user, password, database;
    try {
        if (!mysql_init(handle)) {
            text = L"MySQL client: out of memory";
            return 0;
        }
        m_mysql->initialised = true;
        // Statements go out as UTF-8.
        mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        unsigned timeout = 60;
        mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        host = m_info.DBHost.ToUtf8();
        user = m_info.DBUserName.ToUtf8();
        password = m_info.DBUserPswd.ToUtf8();
        database = m_info.DatabaseName.ToUtf8();
        if (!mysql_real_connect(handle, OrNull(host), OrNull(user), password.GetString(), OrNull(database),
                                static_cast<unsigned>(m_info.DatabasePort), nullptr, 0)) {
            text = ErrorText(handle);
            g_SQLLogger.LogError(L"%s", text);
            CloseMySql();
            return 0;
        }
        m_mysql->connected = true;
        // Text literals double their backslashes (COXStringHelper::QuoteSQLString), which needs
        // backslash escapes on, whatever the server's default mode.
        unsigned code = 0;
        CString state;
        if (!MySqlCommand(
                "SET SESSION sql_mode=TRIM(BOTH ',' FROM REPLACE(CONCAT(',',@@SESSION.sql_mode,','),"
                "',NO_BACKSLASH_ESCAPES,',','))",
                code, state, text)) {
            g_SQLLogger.LogError(L"%s", text);
            CloseMySql();
            return 0;
        }
        // Texts compare in the collation of the tables made here, which tells characters beyond
        // U+FFFF apart.
        CStringA names = CString(FormatText(L"SET NAMES %s COLLATE %s", COXSQLDialect::kMySqlCharset,
                                            COXSQLDialect::kMySqlCollation))
                             .ToUtf8();
        if (!MySqlCommand(names.GetString(), code, state, text)) {
            g_SQLLogger.LogError(L"%s", text);
            CloseMySql();
            return 0;
        }
    } catch (...) {
        text = m_mysql->initialised ? ErrorText(handle) : CString();
        g_SQLLogger.LogError(L"连接数据库时发生错误:[%s] 连接串:%s[%d] %s:%s", text, m_info.DBHost,
                             m_info.DatabasePort, m_info.DBUserName, L"******");
        CloseMySql();
        return 0;
    }
    if (!m_info.DBCharset.IsEmpty() && !IsUtf8Name(m_info.DBCharset))
        g_SQLLogger.LogWarn(L"MySQL: the character set %s is not set: texts go out as UTF-8 (utf8mb4)",
                            m_info.DBCharset);
    return 1;
}

void COXDBConnection::CloseMySql() {
    m_mysql->statements.Clear();
    if (m_mysql->initialised)
        mysql_close(&m_mysql->handle);
    m_mysql->initialised = false;
    m_mysql->connected = false;
}

bool COXDBConnection::IsMySqlConnected() {
    return m_mysql->connected && mysql_ping(&m_mysql->handle) == 0;
}

int COXDBConnection::MySqlCommand(const char* sql, unsigned& code, CString& state, CString& text) {
    MYSQL* handle = &m_mysql->handle;
    if (!m_mysql->connected) {
        code = 2006;  // CR_SERVER_GONE_ERROR
        state = L"HY000";
        text = L"MySQL server has gone away";
        return 0;
    }
    if (mysql_query(handle, sql) == 0) {
        if (MYSQL_RES* result = mysql_store_result(handle))
            mysql_free_result(result);
        return 1;
    }
    code = mysql_errno(handle);
    state = DBText::FromEngine(mysql_sqlstate(handle));
    text = ErrorText(handle);
    return 0;
}

int COXDBConnection::ExecuteMySql(const CString& sql, CString& text, int* affected) {
    MYSQL* handle = &m_mysql->handle;
    CStringA utf8 = WithFullUtf8Table(sql).ToUtf8();
    if (mysql_real_query(handle, utf8.GetString(), static_cast<unsigned long>(utf8.GetLength())) != 0) {
        text = ErrorText(handle);
        return 0;
    }
    // A result set (a COUNT probe) is read and freed so that the next statement can go.
    MYSQL_RES* result = mysql_store_result(handle);
    if (result) {
        mysql_free_result(result);
    } else if (mysql_field_count(handle) != 0) {
        text = ErrorText(handle);
        return 0;
    }
    if (affected)
        *affected = static_cast<int>(mysql_affected_rows(handle));
    return 1;
}

IDataReader* COXDBConnection::ReaderMySql(const CString& sql, CString& text) {
    MYSQL* handle = &m_mysql->handle;
    CStringA utf8 = sql.ToUtf8();
    if (mysql_real_query(handle, utf8.GetString(), static_cast<unsigned long>(utf8.GetLength())) != 0) {
        text = ErrorText(handle);
        return nullptr;
    }
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result && mysql_field_count(handle) != 0) {
        text = ErrorText(handle);
        return nullptr;
    }
    auto backend = MakeMySqlReaderBackend(result);
    return new COXDBRecordReader(std::move(backend));
}

int COXDBConnection::ExecuteMySqlBound(const wchar_t* sql, const DBBoundValues& values, CString& text,
                                       int* affected) {
    MYSQL_STMT* statement = PreparedStatement(*m_mysql, sql, values.Size(), text);
    if (!statement || !ExecuteStatement(statement, values, text))
        return 0;
    // Rows a statement gives are read and dropped, so that the next statement can go.
    if (mysql_stmt_field_count(statement) > 0) {
        int stored = mysql_stmt_store_result(statement);
        if (stored)
            text = StatementErrorText(statement);
        mysql_stmt_free_result(statement);
        if (stored) {
            // As a read ended by the server: the kept statement is reset for its next run.
            mysql_stmt_reset(statement);
            return 0;
        }
    }
    if (affected)
        *affected = static_cast<int>(mysql_stmt_affected_rows(statement));
    return 1;
}

IDataReader* COXDBConnection::ReaderMySqlBound(const wchar_t* sql, const DBBoundValues& values,
                                               CString& text) {
    MYSQL_STMT* statement = PreparedStatement(*m_mysql, sql, values.Size(), text);
    if (!statement || !ExecuteStatement(statement, values, text))
        return nullptr;
    auto backend = MakeMySqlStatementReaderBackend(statement, text);
    return backend ? new COXDBRecordReader(std::move(backend)) : nullptr;
}

int COXDBConnection::TablesMySql(CStringArray& out, CString& text) {
    MYSQL_RES* result = mysql_list_tables(&m_mysql->handle, nullptr);
    if (!result) {
        text = ErrorText(&m_mysql->handle);
        return 0;
    }
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        unsigned long* lengths = mysql_fetch_lengths(result);
        if (row[0])
            out.Add(DBText::FromEngine(std::string_view(row[0], lengths[0])));
    }
    mysql_free_result(result);
    return 1;
}

namespace {

// The neutral type of a column: blobs are bytes only in the binary character set (63).
int MySqlFieldType(const MYSQL_FIELD& field) {
    switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_BIT:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
            return 2;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            return 3;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_YEAR:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_TIMESTAMP2:
        case MYSQL_TYPE_DATETIME2:
        case MYSQL_TYPE_TIME2:
            return 1;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            return field.charsetnr == 63 ? 5 : 4;
        default:
            return 0;
    }
}

// A string column's size in characters: its length in bytes over the character set's widest
// character.
int MySqlFieldSize(const MYSQL_FIELD& field, int type) {
    if (type == 4 || type == 5)
        return 0;
    unsigned long length = field.length;
    if (type == 0) {
        const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
        if (charset && charset->char_maxlen > 1)
            length /= charset->char_maxlen;
    }
    return static_cast<int>(length);
}

}  // namespace

int COXDBConnection::FieldsMySql(const CString& table, CArray<COXField*>& out, CString& text) {
    CStringA name = table.ToUtf8();
    MYSQL_RES* result = mysql_list_fields(&m_mysql->handle, name.GetString(), nullptr);
    if (!result) {
        text = ErrorText(&m_mysql->handle);
        return 0;
    }
    unsigned count = mysql_num_fields(result);
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD& column = fields[i];
        auto field = std::make_unique<COXField>();
        field->SetFieldName(DBText::FromEngine(std::string_view(column.name, column.name_length)));
        int type = MySqlFieldType(column);
        field->SetFieldType(type);
        field->SetFieldSize(MySqlFieldSize(column, type));
        field->SetNotNullFlag((column.flags & NOT_NULL_FLAG) ? 1 : 0);
        field->SetPrimaryFlag((column.flags & PRI_KEY_FLAG) ? 1 : 0);
        if (column.def)
            field->SetDefault(DBText::FromEngine(std::string_view(column.def, column.def_length)));
        out.Add(field.release());
    }
    mysql_free_result(result);
    return 1;
}

int COXDBConnection::SetBlobMySql(const CString& sql, const void* data, int size, CString& text) {
    MySqlStatement statement(mysql_stmt_init(&m_mysql->handle));
    if (!statement) {
        text = ErrorText(&m_mysql->handle);
        return -1;
    }
    CStringA utf8 = sql.ToUtf8();
    if (mysql_stmt_prepare(statement.get(), utf8.GetString(), static_cast<unsigned long>(utf8.GetLength()))) {
        text = StatementErrorText(statement.get());
        return -1;
    }
    unsigned long placeholders = mysql_stmt_param_count(statement.get());
    if (placeholders != 1) {
        text = PlaceholderMismatchText(static_cast<int>(placeholders), 1);
        return -1;
    }
    // The bytes go as they are; the condition stays plain SQL.
    unsigned long length = static_cast<unsigned long>(size);
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONG_BLOB;
    bind.buffer = const_cast<void*>(data);
    bind.buffer_length = length;
    bind.length = &length;
    if (mysql_stmt_bind_param(statement.get(), &bind) || mysql_stmt_execute(statement.get())) {
        text = StatementErrorText(statement.get());
        return -1;
    }
    return 1;
}

int COXDBConnection::GetBlobMySql(const CString& sql, char** data, int* size, bool& found, CString& text) {
    MYSQL* handle = &m_mysql->handle;
    CStringA utf8 = sql.ToUtf8();
    if (mysql_real_query(handle, utf8.GetString(), static_cast<unsigned long>(utf8.GetLength())) != 0) {
        text = ErrorText(handle);
        return 0;
    }
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result) {
        if (mysql_field_count(handle) != 0) {
            text = ErrorText(handle);
            return 0;
        }
        return 1;
    }
    MYSQL_ROW row = mysql_fetch_row(result);
    found = row != nullptr;
    if (row) {
        unsigned long length = mysql_fetch_lengths(result)[0];
        if (size)
            *size = static_cast<int>(length);
        if (length > 0 && row[0]) {
            char* copy = new char[length]();
            std::memcpy(copy, row[0], length);
            if (data)
                *data = copy;
            else
                delete[] copy;
        }
    }
    mysql_free_result(result);
    return 1;
}
