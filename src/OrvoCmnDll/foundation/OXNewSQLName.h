// Whether a name can name a new table or column. Stateless; safe from any thread.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace OXNewSQLName {

// The longest name the sheet and field registers keep (VARCHAR(50)).
constexpr int kMaxLength = 50;

// None, or why not: a word SQLite or MySQL/MariaDB reserves (COXStringHelper::IsReservedSQLWord),
// or longer than kMaxLength. A name registered before is not asked.
enum class Fault { None, Reserved, TooLong };
Fault Check(const CString& name);

}  // namespace OXNewSQLName
