// The script functions over resource templates, the SQL builder and table definitions
// (ScriptTemplateFunctions.cpp), registered by ScriptFunctions.cpp in the list's order
// (internal to the script host).
#pragma once

namespace lua_tinker {

class ScriptCall;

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
