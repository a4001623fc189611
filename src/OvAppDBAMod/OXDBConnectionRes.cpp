// COXDBConnection: records by resource template. The template comes from the metadata object
// (position 0), the statements from the SQL builder in the dialect of the run-time parameter
// "CfgDatabaseType"; they run on this connection.
#include <memory>
#include <optional>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OvAppDBAMod.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLBuilder.h"

namespace {

// The items of a batch the builder filled, deleted with it.
class OwnedBatch {
public:
    OwnedBatch() = default;
    // Two copies would hold the same pointers and delete each item twice.
    OwnedBatch(const OwnedBatch&) = delete;
    OwnedBatch& operator=(const OwnedBatch&) = delete;
    // Runs on every way out, exceptions included, so the items live through ExecuteBatchSQL and
    // are freed even when the builder filled only part of the batch.
    ~OwnedBatch() {
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            delete items[i];
    }

    CArray<EXESQLITEM*> items;
};

// A refused operation: the text goes to the SQL log and, when given, to error; 0.
int Refuse(const CString& text, CString* error) {
    // A null error is allowed: the text then reaches the log alone.
    if (error)
        *error = text;
    // The text is passed as an argument, not as the format, so a percent sign inside it is printed
    // as it stands.
    g_SQLLogger.LogError(L"%s", text);
    return 0;
}

// The text found under the ID is itself the format, so whatever is stored there must keep one %d
// for resId. NoKeyText needs one %s in the same way.
CString MissingTemplateText(int resId) {
    return FormatText(GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_NORESTEMPL",
                                         L"未找到资源模板,资源ID=%d，它可能已被其他用户删除")
                          .GetString(),
                      resId);
}

CString NoKeyText(IResObject* resObject) {
    return FormatText(
        GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_NOKEYFIELD", L"资源模板: [%s] 未设置主键字段")
            .GetString(),
        resObject->GetSysResName());
}

// Null stands both for no metadata object and for an unknown resId; callers report the two alike.
IResObject* FindTemplate(int resId) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObject(resId, 0, nullptr) : nullptr;
}

// The checks shared by add and update, in their order: the template and its key column, or 0
// with the text reported. checkRecordId: the update's check of the record id.
// lookedUp: the template the caller looked up already (null: none), else it is looked up here.
int CheckResRecord(int resId, bool checkRecordId, int recordId, COXObject* values, CString* error,
                   std::optional<IResObject*> lookedUp, IResObject*& resObject, CString& keyField) {
    // The cheap argument checks come first, so a bad call is refused before the metadata is asked
    // for a template. Add passes checkRecordId as false because its record may have no id yet.
    if (resId < 1)
        return Refuse(GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_NOSYSRESID", L"未设定资源类型"), error);
    if (checkRecordId && recordId < 1)
        return Refuse(GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_RESINSIDISNULL", L"资源记录ID小等于0"),
                      error);
    if (!values || values->GetCount() == 0)
        return Refuse(GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_PROPISEMPTY", L"未设定资源记录属性"),
                      error);
    // The optional has two levels: empty means nobody has looked yet, while one holding null means
    // the lookup was made and found nothing. The second case is refused below without another
    // lookup.
    resObject = lookedUp ? *lookedUp : FindTemplate(resId);
    if (!resObject)
        return Refuse(MissingTemplateText(resId), error);
    keyField = resObject->GetTableDict()->GetKeyFieldName();
    if (keyField.IsEmpty())
        return Refuse(NoKeyText(resObject), error);
    return 1;
}

int Dialect() {
    return GetRunTimeParam(L"CfgDatabaseType", 0);
}

}  // namespace

// Lets a caller look a template up once and hand it to the overloads that take one. A null result
// may be passed on too; those overloads report it as a missing template.
IResObject* COXDBConnection::FindResTemplate(int resId) {
    return FindTemplate(resId);
}

int COXDBConnection::AddResRecord(int resId, int* recordId, COXObject* values, CString* error) {
    return AddResRecordOf(std::nullopt, resId, recordId, values, error);
}

int COXDBConnection::AddResRecord(IResObject* resObject, int resId, int* recordId, COXObject* values,
                                  CString* error) {
    // The pointer becomes a filled optional even when it is null, so no second lookup follows.
    return AddResRecordOf(resObject, resId, recordId, values, error);
}

// The recordId argument works both ways: a value of 1 or more is used as the new record's id,
// anything lower is replaced by a generated one. A refusal by CheckResRecord leaves it unchanged;
// every later failure sets it to 0.
int COXDBConnection::AddResRecordOf(std::optional<IResObject*> lookedUp, int resId, int* recordId,
                                    COXObject* values, CString* error) {
    try {
        IResObject* resObject = nullptr;
        CString keyField;
        if (!CheckResRecord(resId, false, 0, values, error, lookedUp, resObject, keyField))
            return 0;
        int id = recordId ? *recordId : 0;
        auto fail = [&](const CString& text) {
            if (recordId)
                *recordId = 0;
            // Empty text marks a failure of GetNextID or ExecuteBatchSQL, which were given error
            // themselves; refusing again would overwrite their message.
            return text.IsEmpty() ? 0 : Refuse(text, error);
        };
        if (id < 1) {
            CString table = resObject->GetTableDict()->GetTableName();
            // The dictionary's table name goes first, and the template's own name serves when that
            // is empty.
            id = GetNextID(table.IsEmpty() ? resObject->GetTableName() : table, keyField, error, 0);
            if (id < 1)
                return fail(CString());
            if (recordId)
                *recordId = id;
        }
        // The key is written into the caller's own object and stays there after the call, even if
        // the insert fails.
        values->SetParamValue(keyField, id);
        ISQLBuilder* builder = GetSQLBuilder();
        OwnedBatch batch;
        // A builder that reports success but yields no statement counts as a failure; otherwise an
        // id could be returned for a record nobody inserted.
        if (!builder || !builder->BuildInsertSQL(resObject, Dialect(), values, id, &batch.items) ||
            batch.items.IsEmpty()) {
            CString text =
                GetAppDBModuleText(L"ID_APPDBACCESSOR_ADDRECD_NOSTATEMENT", L"资源模板: [%s] 未生成插入语句");
            return fail(CString(FormatText(text.GetString(), resObject->GetSysResName())));
        }
        if (!ExecuteBatchSQL(&batch.items, error, 1))
            return fail(CString());
        return 1;
    } catch (...) {
        // An id already handed out above must not outlive the failed insert.
        if (recordId)
            *recordId = 0;
        return Refuse(L"Add resource record: unexpected error", error);
    }
}

int COXDBConnection::UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) {
    return UpdateResRecordOf(std::nullopt, resId, recordId, values, error);
}

int COXDBConnection::UpdateResRecord(IResObject* resObject, int resId, int recordId, COXObject* values,
                                     CString* error) {
    return UpdateResRecordOf(resObject, resId, recordId, values, error);
}

int COXDBConnection::UpdateResRecordOf(std::optional<IResObject*> lookedUp, int resId, int recordId,
                                       COXObject* values, CString* error) {
    try {
        IResObject* resObject = nullptr;
        CString keyField;
        if (!CheckResRecord(resId, true, recordId, values, error, lookedUp, resObject, keyField))
            return 0;
        // The record is chosen by this clause alone, so key ID and record 42 give ID=42. Unlike
        // the insert, the key is not added to values.
        CString where = FormatText(L"%s=%d", keyField, recordId);
        ISQLBuilder* builder = GetSQLBuilder();
        OwnedBatch batch;
        if (!builder || !builder->BuildUpdateSQL(resObject, Dialect(), values, &batch.items, where))
            return 0;
        return ExecuteBatchSQL(&batch.items, error, 1);
    } catch (...) {
        return Refuse(L"Update resource record: unexpected error", error);
    }
}

int COXDBConnection::DeleteResRecord(int resId, int recordId, CString* error) {
    // The lookup may give null; the overload reports that, and resId is passed along for its
    // message.
    return DeleteResRecord(FindTemplate(resId), resId, recordId, error);
}

// Refusals go to the log alone; error is handed only to ExecuteSQL.
int COXDBConnection::DeleteResRecord(IResObject* resObject, int resId, int recordId, CString* error) {
    try {
        if (!resObject)
            return Refuse(MissingTemplateText(resId), nullptr);
        CString keyField = resObject->GetTableDict()->GetKeyFieldName();
        if (keyField.IsEmpty())
            return Refuse(NoKeyText(resObject), nullptr);
        ISQLBuilder* builder = GetSQLBuilder();
        if (!builder)
            return 0;
        CString sql =
            builder->BuildDeleteSQL(resObject, Dialect(), FormatText(L"%s=%d", keyField, recordId).c_str());
        // A delete is one statement, so it needs no batch, unlike add and update.
        return ExecuteSQL(sql, error, nullptr);
    } catch (...) {
        return Refuse(L"Delete resource record: unexpected error", nullptr);
    }
}
