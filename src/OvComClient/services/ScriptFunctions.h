// The script functions over resource templates, the SQL builder and table definitions
// (ScriptTemplateFunctions.cpp), registered by ScriptFunctions.cpp in the list's order
// (internal to the script host).
#pragma once

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/ScriptBinding.h"

namespace lua_tinker {

// Answers a table-definition call on the SQL client: its flag (0 without a client) and its error
// text. tableCall(client, error) makes the call.
template <class TableCall>
void ReturnTableCall(ScriptCall& call, TableCall tableCall) {
    ISQLClient* client = GetSQLClient();
    CString error;
    call.Return(client ? tableCall(*client, &error) : 0);
    call.Return(error);
}

void ScriptAddNewTableRecord(ScriptCall& call);
void ScriptUpdateTableRecord(ScriptCall& call);
void ScriptBuildTableCreateDML(ScriptCall& call);
void ScriptBuildSQLWhere(ScriptCall& call);
void ScriptBuildSQLFilter(ScriptCall& call);
void ScriptIsTableHasField(ScriptCall& call);
void ScriptCreateTableField(ScriptCall& call);
void ScriptRenameTableName(ScriptCall& call);
void ScriptAlterTableField(ScriptCall& call);
void ScriptDropTableField(ScriptCall& call);

}  // namespace lua_tinker
