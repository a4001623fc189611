// Statements of an SQL text: split at ";" outside quoted literals and identifiers, not at line ends.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace GridListCtrl {

// The position of the first ";" at or after start outside '...', "..." and `...`; -1 when none.
int FindStatementBreak(const CString& sql, int start = 0);
// The statements of the text, trimmed, empty ones left out.
void SplitSqlStatements(const CString& sql, CStringArray& statements);
// The last non-empty statement, whole (over as many lines as it spans); empty when none.
CString LastSqlStatement(const CString& sql);
// Whether the text holds "--", "/*" or "#" outside quotes (a comment, which hides what follows it).
bool HoldsSqlComment(const CString& sql);

}  // namespace GridListCtrl
