// The value and name helpers that the SQL builder's source files share.
#pragma once

#include "OrvoPlatform/core/String.h"

class IResObject;
class ISysTableField;

namespace SQLBuilderText {

enum Kind { kAccess = 0, kSqlServer = 1, kOracle = 2, kMySql = 3, kSQLite = 4, kSybase = 5 };
enum FieldType { kString = 0, kDateTime = 1, kInteger = 2, kFloat = 3, kLongText = 4, kBytes = 5 };

// The text of the id in section "APPCOMCLIENT"; defaultText without a language package.
CString Text(const wchar_t* id, const wchar_t* defaultText);
// Empty stays empty; a readable date-time as "%Y-%m-%d %H:%M:%S"; anything else now.
CString NormaliseDate(const CString& value);
// To_Date('...', 'yyyy-MM-dd HH24:MI:SS') of a normalised date.
CString OracleDate(const CString& normalised);
// A normalised date as a literal of the kind: cdate('...') on Access, To_Date on Oracle, a
// quoted text elsewhere.
CString DateLiteral(const CString& normalised, int kind);
CString Quote(const CString& value, int kind);
// A string value fitted to the field's length for the kind; a cut is logged when warn is set.
CString FitString(ISysTableField* field, int kind, const CString& value, bool warn = true);
// The same with the field's type, size and name read already (the name is for the log line).
CString FitString(int type, int length, const CString& name, int kind, const CString& value,
                  bool warn = true);
// The table of the template (its dictionary's, else its own) and its key column.
CString TableOf(IResObject* resObject);
CString KeyFieldOf(IResObject* resObject);

}  // namespace SQLBuilderText
