// The script functions over resource templates, the SQL builder and table definitions.
#include <memory>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/ScriptBinding.h"
#include "OvComClient/services/ScriptFunctions.h"

namespace lua_tinker {

namespace {

// The template of the code at the resource position; null without a metadata object or template.
IResObject* TemplateByCode(const CString& code, int resPosition) {
    // The lookup passes no error pointer, so a missing template shows up only as null; the callers
    // turn that into flag 0 or empty text for the script.
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(code, resPosition, nullptr) : nullptr;
}

// The database kind the builder writes for: the application database's for selector 1, else
// the run-time parameter "CfgDatabaseType" (0 when not set).
int DatabaseKind(int selector) {
    // Only selector 1 asks the connection, at execute position 1, and it gives -1 when no SQL
    // client is registered. Selectors 0 and 2, for example, both take the configured kind.
    if (selector == 1) {
        ISQLClient* client = GetSQLClient();
        return client ? client->GetConnDatabaseType(1) : -1;
    }
    return GetRunTimeParam(L"CfgDatabaseType", 0);
}

// The builder's operator code of an operator text.
int OperatorCode(CString text) {
    text.Trim();
    // The index in this array is the operator code handed to ISQLBuilder::BuildWhere, so the order
    // must stay as it is. The text is trimmed and compared without case: " like " gives 5 and "in"
    // gives 6.
    const wchar_t* const operators[] = {L"=", L"<", L">", L"<=", L">=", L"LIKE", L"IN"};
    for (int code = 0; code < 7; ++code)
        if (text.CompareNoCase(operators[code]) == 0)
            return code;
    // An empty or unknown text is taken as "=" and not reported.
    return 0;
}

// The arguments of AddNewTableRecord and UpdateTableRecord, read in order: the template code, its
// resource position, the database position, the record id and the record's property document;
// with the template and the SQL client they go to.
struct RecordCall {
    // The scalar members are read from arguments 1 to 4 in the initializers; the document in
    // argument 5 is parsed and the two lookups are made in the body. Missing services leave null
    // pointers, so test CanRun before using either one.
    explicit RecordCall(ScriptCall& call)
        : code(call.Text(1)), resPosition(call.Int(2)), position(call.Int(3)), recordId(call.Int(4)) {
        COXStringHelper::ParseProperty(call.Text(5), &record, 0);
        resObject = TemplateByCode(code, resPosition);
        client = GetSQLClient();
    }
    bool CanRun() const { return resObject && client; }

    CString code;
    int resPosition;
    int position;
    // Both input and output for a new record: AddNewResTableRecord gets its address, while
    // UpdateResTableRecord gets only the value.
    int recordId;
    COXObject record;
    IResObject* resObject = nullptr;
    ISQLClient* client = nullptr;
    CString error;
};

// Owns the statement items that BuildTableDDL appends. The array holds raw pointers, so the
// destructor has to delete each item; this also covers a build that fails after adding some.
struct BatchItems {
    ~BatchItems() {
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            delete items[i];
    }
    CArray<EXESQLITEM*> items;
};

}  // namespace

// Gives the script three values in this order: flag, record id, error text. Without a template or
// client the flag is 0, the id is the one passed in and the error is empty.
void ScriptAddNewTableRecord(ScriptCall& call) {
    RecordCall args(call);
    int flag = args.CanRun() ? args.client->AddNewResTableRecord(args.resObject->GetSYSRESID(),
                                                                 &args.recordId, &args.record, args.position,
                                                                 args.resPosition, &args.error, nullptr)
                             : 0;
    // The results are returned only after the client call, since the id and the error are filled
    // in through pointers.
    call.Return(flag);
    call.Return(args.recordId);
    call.Return(args.error);
}

// Gives two values, flag and error text. The id is not returned, because the caller already knows
// the record it names.
void ScriptUpdateTableRecord(ScriptCall& call) {
    RecordCall args(call);
    int flag = args.CanRun() ? args.client->UpdateResTableRecord(args.resObject->GetSYSRESID(), args.recordId,
                                                                 &args.record, args.position,
                                                                 args.resPosition, &args.error, nullptr)
                             : 0;
    call.Return(flag);
    call.Return(args.error);
}

void ScriptBuildTableCreateDML(ScriptCall& call) {
    int resId = call.Int(1);
    int kind = call.Int(2);
    IComClientObject* metadata = GetClientObject();
    ISQLBuilder* builder = GetSQLBuilder();
    // Here the template is found by its numeric id at position 0, not by code and position as in
    // TemplateByCode.
    IResObject* resObject = metadata ? metadata->GetResObject(resId, 0, nullptr) : nullptr;
    BatchItems batch;
    int flag = resObject && builder ? builder->BuildTableDDL(resObject, kind, &batch.items, nullptr) : 0;
    CString sql;
    // Takes the first item of SQLTYPE 0 that has text. Items of another type and empty ones are
    // passed over: types 1, 0 (empty), 0 ("CREATE ...") give the third.
    for (INT_PTR i = 0; i < batch.items.GetSize() && sql.IsEmpty(); ++i)
        if (batch.items[i]->SQLTYPE == 0)
            sql = batch.items[i]->SQL;
    // The flag is forced to 0 when no statement was found, so a nonzero flag comes with a nonempty
    // text.
    call.Return(sql.IsEmpty() ? 0 : flag);
    call.Return(sql);
}

void ScriptBuildSQLWhere(ScriptCall& call) {
    CString code = call.Text(1);
    int resPosition = call.Int(2);
    int selector = call.Int(3);
    CString document = call.Text(4);
    IResObject* resObject = TemplateByCode(code, resPosition);
    ISQLBuilder* builder = GetSQLBuilder();
    // This function has no flag: a missing template or builder gives the script one empty text.
    if (!resObject || !builder) {
        call.Return(CString());
        return;
    }
    int kind = DatabaseKind(selector);
    COXObject values;
    COXStringHelper::ParseProperty(document, &values, 0);
    call.Return(builder->JoinWhere(resObject, kind, &values));
}

void ScriptBuildSQLFilter(ScriptCall& call) {
    CString code = call.Text(1);
    int resPosition = call.Int(2);
    int selector = call.Int(3);
    CString column = call.Text(4);
    int op = OperatorCode(call.Text(5));
    CString value = call.Text(6);
    IResObject* resObject = TemplateByCode(code, resPosition);
    ISQLBuilder* builder = GetSQLBuilder();
    // The column is looked up among the template's own fields, so a name that the template does
    // not have ends in flag 0 and no condition is built from it.
    ISysTableFields* fields = resObject ? resObject->GetTableFields() : nullptr;
    ISysTableField* field = fields ? fields->GetFieldByName(column) : nullptr;
    CString condition;
    int flag = 0;
    if (field && builder)
        flag = builder->BuildWhere(field, DatabaseKind(selector), value, op, &condition, nullptr) ? 1 : 0;
    call.Return(flag);
    // The text is dropped when the build fails, so the script does not get a half-built condition.
    call.Return(flag ? condition : CString());
}

void ScriptIsTableHasField(ScriptCall& call) {
    CString table = call.Text(1);
    CString field = call.Text(2);
    int position = call.Int(3);
    // ReturnTableCall runs the lambda before it returns, so capturing the local arguments by
    // reference is valid. Without a SQL client the lambda is not run, and the script gets 0 and an
    // empty error.
    ReturnTableCall(call, [&](ISQLClient& client, CString* error) {
        return client.IsTableHasField(table, field, position, error);
    });
}

void ScriptCreateTableField(ScriptCall& call) {
    CString table = call.Text(1);
    CString field = call.Text(2);
    // The type comes before the length, in the script's arguments as in the client call.
    int type = call.Int(3);
    int length = call.Int(4);
    int position = call.Int(5);
    ReturnTableCall(call, [&](ISQLClient& client, CString* error) {
        return client.CreateTableField(table, field, type, length, position, error);
    });
}

void ScriptRenameTableName(ScriptCall& call) {
    CString oldName = call.Text(1);
    CString newName = call.Text(2);
    int position = call.Int(3);
    ReturnTableCall(call, [&](ISQLClient& client, CString* error) {
        return client.RenameTableName(oldName, newName, position, error);
    });
}

void ScriptAlterTableField(ScriptCall& call) {
    CString table = call.Text(1);
    // The old and the new column name are separate arguments, which moves type, length and
    // position to 4, 5 and 6, one place later than in ScriptCreateTableField.
    CString oldField = call.Text(2);
    CString newField = call.Text(3);
    int type = call.Int(4);
    int length = call.Int(5);
    int position = call.Int(6);
    ReturnTableCall(call, [&](ISQLClient& client, CString* error) {
        return client.AlterTableField(table, oldField, newField, type, length, position, error);
    });
}

void ScriptDropTableField(ScriptCall& call) {
    CString table = call.Text(1);
    CString field = call.Text(2);
    int position = call.Int(3);
    // The flag and error text go back through ReturnTableCall, as for the other table calls.
    ReturnTableCall(call, [&](ISQLClient& client, CString* error) {
        return client.DropTableField(table, field, position, error);
    });
}

}  // namespace lua_tinker
