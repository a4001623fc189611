// The script functions over resource templates, the SQL builder and table definitions.
#include "OvComClient/services/ScriptBinding.h"
#include "OvComClient/services/ScriptFunctions.h"

namespace lua_tinker {

void ScriptAddNewTableRecord(ScriptCall& call) {
    call.Text(1);
    call.Int(2);
    call.Int(3);
    int recordId = call.Int(4);
    call.Text(5);
    call.Return(0);
    call.Return(recordId);
    call.Return(CString());
}

void ScriptUpdateTableRecord(ScriptCall& call) {
    call.Text(1);
    call.Int(2);
    call.Int(3);
    call.Int(4);
    call.Text(5);
    call.Return(0);
    call.Return(CString());
}

void ScriptBuildTableCreateDML(ScriptCall& call) {
    call.Int(1);
    call.Int(2);
    call.Return(0);
    call.Return(CString());
}

void ScriptBuildSQLWhere(ScriptCall& call) {
    call.Text(1);
    call.Int(2);
    call.Int(3);
    call.Text(4);
    call.Return(CString());
}

void ScriptBuildSQLFilter(ScriptCall& call) {
    call.Text(1);
    call.Int(2);
    call.Int(3);
    call.Text(4);
    call.Text(5);
    call.Text(6);
    call.Return(0);
    call.Return(CString());
}

void ScriptIsTableHasField(ScriptCall& call) {
    call.Text(1);
    call.Text(2);
    call.Int(3);
    call.Return(0);
    call.Return(CString());
}

void ScriptCreateTableField(ScriptCall& call) {
    call.Text(1);
    call.Text(2);
    call.Int(3);
    call.Int(4);
    call.Int(5);
    call.Return(0);
    call.Return(CString());
}

void ScriptRenameTableName(ScriptCall& call) {
    call.Text(1);
    call.Text(2);
    call.Int(3);
    call.Return(0);
    call.Return(CString());
}

void ScriptAlterTableField(ScriptCall& call) {
    call.Text(1);
    call.Text(2);
    call.Text(3);
    call.Int(4);
    call.Int(5);
    call.Int(6);
    call.Return(0);
    call.Return(CString());
}

void ScriptDropTableField(ScriptCall& call) {
    call.Text(1);
    call.Text(2);
    call.Int(3);
    call.Return(0);
    call.Return(CString());
}

}  // namespace lua_tinker
