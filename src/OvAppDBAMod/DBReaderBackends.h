// The engine back ends of COXDBRecordReader (one file each). Internal to the module.
#pragma once

#include <memory>

#include "OvAppDBAMod/CppSQLite3.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/OXDBRecordReader.h"

class COXOdbcResult;
class COXRecordSet;
struct st_mysql_res;
struct st_mysql_stmt;

// Takes the cursor's statement over (the cursor is left empty).
std::unique_ptr<COXDBRecordReader::Backend> MakeSQLiteReaderBackend(SQLite3::CppSQLite3Query& query);
// A cursor over a bound statement it does not own: keeps the bound values alive and resets the
// statement when the reader ends.
std::unique_ptr<COXDBRecordReader::Backend> MakeSQLiteStatementReaderBackend(
    SQLite3::CppSQLite3Statement& statement, SQLite3::CppSQLite3Query& query,
    std::unique_ptr<DBBoundValues> values);
// Takes the stored result over (null: a statement without a result set); frees it at the end.
std::unique_ptr<COXDBRecordReader::Backend> MakeMySqlReaderBackend(st_mysql_res* result);
// Over an executed prepared statement: stores its rows on the client and reads them as text.
// Null with text when the rows cannot be had. The reader frees the statement's result at the
// end; the statement stays its owner's.
std::unique_ptr<COXDBRecordReader::Backend> MakeMySqlStatementReaderBackend(st_mysql_stmt* statement,
                                                                            CString& text);
// Over the rows of an ODBC query, held in memory.
std::unique_ptr<COXDBRecordReader::Backend> MakeOdbcReaderBackend(std::unique_ptr<COXOdbcResult> result);
// Over the record set the remote web database answered.
std::unique_ptr<COXDBRecordReader::Backend> MakeWebReaderBackend(std::unique_ptr<COXRecordSet> records);
