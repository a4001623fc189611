// COvAppSQLServer: the texts of a MySQL application database whose tables were made before they
// took every character (utf8mb3, latin1, gbk, or utf8mb4 in a collation that weighs every
// character beyond U+FFFF alike). At each open such tables are converted once to utf8mb4 in the
// collation of the tables made now; a table that cannot be converted stays as it was, unchanged
// (MySQL rebuilds a table in one step), and the log says which and why.
#include <map>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/OXSQLDialect.h"
#include "OvComServer/OvAppSQLServer.h"

namespace {

const wchar_t kReadTables[] =
    L"SELECT TABLE_NAME AS TABLENAME, TABLE_COLLATION AS COLLATIONNAME, ROW_FORMAT AS ROWFORMAT FROM "
    L"information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_TYPE='BASE TABLE'";
const wchar_t kReadColumns[] =
    L"SELECT DISTINCT TABLE_NAME AS TABLENAME, COLLATION_NAME AS COLLATIONNAME FROM "
    L"information_schema.COLUMNS "
    L"WHERE TABLE_SCHEMA=DATABASE() AND COLLATION_NAME IS NOT NULL";
const wchar_t kReadDatabase[] =
    L"SELECT DEFAULT_COLLATION_NAME AS COLLATIONNAME FROM information_schema.SCHEMATA WHERE "
    L"SCHEMA_NAME=DATABASE()";

// A collation that keeps every character apart: utf8mb4's, but for the two that weigh the
// characters beyond U+FFFF alike.
bool KeepsEveryCharacter(const CString& collation) {
    CString name = collation;
    name.MakeLower();
    return name.Left(8) == L"utf8mb4_" && name != L"utf8mb4_general_ci" && name != L"utf8mb4_unicode_ci";
}

// Index keys of these row formats take 767 bytes, too few for a VARCHAR(255) in utf8mb4.
bool HasShortIndexKeys(const CString& rowFormat) {
    return rowFormat.CompareNoCase(L"Compact") == 0 || rowFormat.CompareNoCase(L"Redundant") == 0;
}

}  // namespace

void COvAppSQLServer::ConvertTextTables(const DBCONNINFO& info) {
    if (info.DatabaseType != 3 || info.UseConnectionStr)
        return;
    CString text;
    COXRecordSet tables, columns;
    if (!ReadQueryRecords(kReadTables, CStringArray(), &tables, -1, &text) ||
        !ReadQueryRecords(kReadColumns, CStringArray(), &columns, -1, &text)) {
        g_AppLogger.LogError(L"Cannot read the character sets of the application database's tables: %s",
                             text);
        return;
    }
    // Each table to convert with the first collation that makes it one.
    std::map<CString, CString> toConvert;
    for (COXRecordSet* rows : {&tables, &columns})
        for (int i = 0; i < rows->GetCount(); ++i) {
            COXObject* row = rows->GetAt(i);
            CString collation = row->GetValue(L"COLLATIONNAME");
            if (!collation.IsEmpty() && !KeepsEveryCharacter(collation))
                toConvert.emplace(row->GetValue(L"TABLENAME"), collation);
        }
    for (const auto& [table, collation] : toConvert) {
        if (!COXStringHelper::IsSQLName(table)) {
            g_AppLogger.LogWarn(
                L"Table [%s] of the application database stays in %s: its name is not converted here", table,
                collation);
            continue;
        }
        bool shortKeys = false;
        for (int i = 0; i < tables.GetCount(); ++i)
            if (tables.GetAt(i)->GetValue(L"TABLENAME") == table)
                shortKeys = HasShortIndexKeys(tables.GetAt(i)->GetValue(L"ROWFORMAT"));
        g_AppLogger.LogInfo(
            L"Converting table %s of the application database from %s to %s, so that it keeps "
            L"every character",
            table, collation, COXSQLDialect::kMySqlCollation);
        CString sql = FormatText(L"ALTER TABLE `%s` %sCONVERT TO CHARACTER SET %s COLLATE %s", table,
                                 shortKeys ? L"ROW_FORMAT=DYNAMIC, " : L"", COXSQLDialect::kMySqlCharset,
                                 COXSQLDialect::kMySqlCollation);
        if (ExecuteSQL(sql, -1, &text, nullptr))
            g_AppLogger.LogInfo(L"Table %s converted to %s", table, COXSQLDialect::kMySqlCollation);
        else
            g_AppLogger.LogError(
                L"Table %s of the application database stays in %s, unchanged: %s. Records "
                L"holding characters beyond U+FFFF (emoji, rare CJK characters) cannot be "
                L"stored in it",
                table, collation, text);
    }
    // Tables made later by statements that name no character set take the database's.
    COXObject database;
    if (ReadQueryRecord(kReadDatabase, CStringArray(), &database, -1, &text) &&
        !KeepsEveryCharacter(database.GetValue(L"COLLATIONNAME"))) {
        CString sql = FormatText(L"ALTER DATABASE CHARACTER SET %s COLLATE %s", COXSQLDialect::kMySqlCharset,
                                 COXSQLDialect::kMySqlCollation);
        if (ExecuteSQL(sql, -1, &text, nullptr))
            g_AppLogger.LogInfo(L"The application database's default character set is now %s",
                                COXSQLDialect::kMySqlCollation);
        else
            g_AppLogger.LogWarn(L"The application database's default character set stays %s: %s",
                                database.GetValue(L"COLLATIONNAME"), text);
    }
}
