// The engine back ends of COXDBRecordReader (one file each). Internal to the module.
#pragma once

#include <memory>

#include "OvAppDBAMod/CppSQLite3.h"
#include "OvAppDBAMod/OXDBRecordReader.h"

struct st_mysql_res;

// Takes the cursor's statement over (the cursor is left empty).
std::unique_ptr<COXDBRecordReader::Backend> MakeSQLiteReaderBackend(SQLite3::CppSQLite3Query& query);
// Takes the stored result over (null: a statement without a result set); frees it at the end.
std::unique_ptr<COXDBRecordReader::Backend> MakeMySqlReaderBackend(st_mysql_res* result);
