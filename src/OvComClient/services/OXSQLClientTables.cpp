// The SQL client: table definitions, resource records and record checks.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/OXSQLBuilderText.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComClient/services/OXSQLClientGuard.h"
#include "OvComServer/ISQLServer.h"

using sqlclient::Guarded;
using sqlclient::Text;

namespace {

// The "PAM_RESULT" of a successful answer as an integer.
int ResultOf(const CString&, COXXMLParam& reply) {
    // The number is passed on unchanged, so an operation can return more than 0 or 1. The unused
    // first parameter gives the function the shape TableOperation expects of onReply.
    return reply.GetIntParam(L"PAM_RESULT");
}

}  // namespace

// ---- Table definitions ----

template <class OnAccessor, class OnService, class FillRequest, class OnReply>
int COXSQLClient::TableOperation(const wchar_t* operation, const wchar_t* subject, int position,
                                 CString* error, OnAccessor onAccessor, OnService onService,
                                 FillRequest fillRequest, OnReply onReply) {
    // Common path of the table operations. The accessor and service callbacks serve the local
    // routes; for the remote route fillRequest writes the operation's own fields and onReply turns
    // the answer into the result. The operation name is both the remote call's name and the log's,
    // so changing it changes what the server is asked for.
    return Guarded(operation, 0, [&] {
        const Route route = RouteOf(position);
        // Any engaged value ends the operation, including 0 for a missing accessor or service; the
        // request below is built for the remote route alone.
        if (std::optional<int> local = LocalRoute(route, operation, onAccessor, onService))
            return *local;
        switch (route) {
            // Already answered by LocalRoute; named here so that the switch covers each route.
            case Route::ConfigAccessor:
            case Route::UserDataAccessor:
            case Route::Service:
                break;
            case Route::Remote: {
                COXXMLParam request;
                // The user ID is added afterwards, so the callbacks need not supply it.
                fillRequest(request);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // The subject already includes the operation name: a failed drop of table T is
                // logged under "DropDBTable:T".
                RemoteLog log{CString(FormatText(L"%s:%s but no response", operation, Text(subject))),
                              L"%s Error:%s", CString(FormatText(L"%s:%s", operation, Text(subject)))};
                if (!CallRemote(operation, request.GetXML(), reply, answer, error, log))
                    return 0;
                return onReply(answer, reply);
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// The statement itself serves as the log subject, so a failed creation shows the full DDL text.
int COXSQLClient::CreateDBTable(const wchar_t* ddl, int position, CString* error) {
    return TableOperation(
        L"CreateDBTable", ddl, position, error,
        [&](IDataAccessor& accessor) { return accessor.CreateTable(ddl, error); },
        [&](ISQLServer& service, int userId) { return service.CreateDBTable(ddl, userId, error); },
        [&](COXXMLParam& request) { request.SetStringParam(L"TABLEDML", ddl); }, ResultOf);
}

// On the accessor routes the answer is whatever GetTableRecordCount returns, not a plain yes or
// no. Callers should not compare the result with 1.
int COXSQLClient::IsHasTable(const wchar_t* table, int position, CString* error) {
    return TableOperation(
        L"IsHasTable", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.GetTableRecordCount(table, error); },
        [&](ISQLServer& service, int userId) { return service.IsHasTable(table, userId, error); },
        [&](COXXMLParam& request) { request.SetStringParam(L"TABLENAME", table); }, ResultOf);
}

// Only the table is used as the log subject; the field name appears in the request but not in the
// log text.
int COXSQLClient::IsTableHasField(const wchar_t* table, const wchar_t* field, int position, CString* error) {
    return TableOperation(
        L"IsTableHasField", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.IsTableHasField(table, field, error); },
        [&](ISQLServer& service, int userId) { return service.IsTableHasField(table, field, userId, error); },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"TABLENAME", table);
            request.SetStringParam(L"FIELDNAME", field);
        },
        ResultOf);
}

// The index list is read on this process's connections; the communication server offers none.
template <class OnAccessor, class OnService>
int COXSQLClient::LocalTableOperation(const wchar_t* operation, int position, CString* error,
                                      OnAccessor onAccessor, OnService onService) {
    // Variant of TableOperation without a request or reply: when LocalRoute does not handle the
    // position, the operation ends with 0.
    return Guarded(operation, 0, [&] {
        const Route route = RouteOf(position);
        if (std::optional<int> local = LocalRoute(route, operation, onAccessor, onService))
            return *local;
        // The remote route explains itself in error. A position with no route at all gives 0 and
        // leaves error as it was.
        if (route == Route::Remote && error)
            *error = FormatText(L"%s is not served through the communication server", operation).c_str();
        return 0;
    });
}

// Has no remote form, so behind a communication server it fails with a message rather than with an
// empty list.
int COXSQLClient::GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int position, CString* error) {
    return LocalTableOperation(
        L"GetTableIndexes", position, error,
        [&](IDataAccessor& accessor) { return accessor.GetTableIndexes(table, indexes, error); },
        [&](ISQLServer& service, int userId) {
            return service.GetTableIndexes(table, indexes, userId, error);
        });
}

// The operation is called CreateColumnIndex on the accessor, on the service and in the remote
// call; only this client method has another name. Renaming the method must not touch that string.
int COXSQLClient::CreateFieldIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                   int position, CString* error) {
    return TableOperation(
        L"CreateColumnIndex", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.CreateColumnIndex(table, field, key, error); },
        [&](ISQLServer& service, int userId) {
            return service.CreateColumnIndex(table, field, key, userId, error);
        },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"TABLENAME", table);
            request.SetStringParam(L"FIELDNAME", field);
            // A null or empty key leaves KEYFIELDNAME out of the request, while the local routes
            // receive key exactly as given.
            if (key && *key)
                request.SetStringParam(L"KEYFIELDNAME", key);
        },
        ResultOf);
}

// Type and length are passed through unchecked on all routes; what they mean is left to the side
// that alters the table.
int COXSQLClient::CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                                   int position, CString* error) {
    return TableOperation(
        L"CreateTableField", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.AddColumn(table, field, fieldType, fieldLen, error); },
        [&](ISQLServer& service, int userId) {
            return service.CreateTableField(table, field, fieldType, fieldLen, userId, error);
        },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"TABLENAME", table);
            request.SetStringParam(L"FIELDNAME", field);
            request.SetIntParam(L"FIELDTYPE", fieldType);
            request.SetIntParam(L"FIELDLEN", fieldLen);
        },
        ResultOf);
}

// The log subject is the old name, the one by which the table is still known if the call fails.
int COXSQLClient::RenameTableName(const wchar_t* oldName, const wchar_t* newName, int position,
                                  CString* error) {
    return TableOperation(
        L"RenameTableName", oldName, position, error,
        [&](IDataAccessor& accessor) { return accessor.RenameTable(oldName, newName, error); },
        [&](ISQLServer& service, int userId) {
            return service.RenameTableName(oldName, newName, userId, error);
        },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"OLDTABLENAME", oldName);
            request.SetStringParam(L"NEWTABLENAME", newName);
        },
        ResultOf);
}

// Old and new name travel separately together with type and length, so a single call can rename a
// column and change its definition.
int COXSQLClient::AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                  int fieldType, int fieldLen, int position, CString* error) {
    return TableOperation(
        L"AlterTableField", table, position, error,
        [&](IDataAccessor& accessor) {
            return accessor.ChangeColumn(table, oldField, newField, fieldType, fieldLen, error);
        },
        [&](ISQLServer& service, int userId) {
            return service.AlterTableField(table, oldField, newField, fieldType, fieldLen, userId, error);
        },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"TABLENAME", table);
            request.SetStringParam(L"OLDFIELDNAME", oldField);
            request.SetStringParam(L"NEWFIELDNAME", newField);
            request.SetIntParam(L"NEWFIELDTYPE", fieldType);
            request.SetIntParam(L"NEWFIELDLEN", fieldLen);
        },
        ResultOf);
}

// As with the other column operations, the result is the receiver's own number, passed on
// unchanged.
int COXSQLClient::DropTableField(const wchar_t* table, const wchar_t* field, int position, CString* error) {
    return TableOperation(
        L"DropTableField", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.DropColumn(table, field, error); },
        [&](ISQLServer& service, int userId) { return service.DropTableField(table, field, userId, error); },
        [&](COXXMLParam& request) {
            request.SetStringParam(L"TABLENAME", table);
            request.SetStringParam(L"FIELDNAME", field);
        },
        ResultOf);
}

// Appends one field definition per column. The array must exist, since the remote route adds to it
// directly; entries already in it are kept.
int COXSQLClient::GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int position,
                                 CString* error) {
    if (!fields)
        return 0;
    return TableOperation(
        L"GetTableFields", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.GetTableFields(table, fields, error); },
        [&](ISQLServer& service, int userId) { return service.GetTableFields(table, fields, userId, error); },
        [&](COXXMLParam& request) { request.SetStringParam(L"TABLENAME", table); },
        [&](const CString& answer, COXXMLParam&) {
            COXMarkup document;
            document.SetDoc(answer);
            COXXMLReader reader(&document, L"RECORD", 1);
            // An answer without RECORD entries adds nothing and still returns 1, so success does
            // not prove that the table has columns.
            for (; !reader.End(); reader.MoveNext()) {
                COXObject values;
                reader.FillToPropertys(&values);
                // Each definition is allocated here and handed over through the array. Nothing in
                // this method deletes it, so the caller has to release it.
                auto* field = new COXField;
                field->Append(values);
                fields->Add(field);
            }
            return 1;
        });
}

// The table name is the whole request; there is no confirmation step or check for existing rows on
// this side.
int COXSQLClient::DropDBTable(const wchar_t* table, int position, CString* error) {
    return TableOperation(
        L"DropDBTable", table, position, error,
        [&](IDataAccessor& accessor) { return accessor.DropTable(table, error); },
        [&](ISQLServer& service, int userId) { return service.DropDBTable(table, userId, error); },
        [&](COXXMLParam& request) { request.SetStringParam(L"TABLENAME", table); }, ResultOf);
}

// ---- Resource records ----

CString COXSQLClient::GetResInstName(int resId, int recordId, int position, CString* error) {
    // Looks up the display name of one record: the metadata gives the name field, the key field
    // and the table, and a one-column query reads the value. Each failure gives an empty string,
    // so the result alone does not show what went wrong.
    return Guarded(L"GetResInstName", CString(), [&] {
        // Key values start at 1 here; 0 or a negative number means no record, and is answered
        // without a log entry.
        if (recordId <= 0)
            return CString();
        IComClientObject* metadata = GetClientObject();
        // The metadata lookup gets no error string, so a missing resource shows up in the log but
        // not in the caller's error.
        IResObject* resObject = metadata ? metadata->GetResObject(resId, 0, nullptr) : nullptr;
        if (!resObject) {
            g_AppLogger.LogError(L"Has not Res object =%d", resId);
            return CString();
        }
        ISysTableDict* dict = resObject->GetTableDict();
        // A missing dictionary yields an empty name and is caught by the test below. After that
        // test dict is known not to be null, which the key lookup relies on.
        CString nameField = dict ? dict->GetNameFieldName() : CString();
        if (nameField.IsEmpty()) {
            g_AppLogger.LogError(L"Res object %d Has no name field cannot get name of Record ID=:%d", resId,
                                 recordId);
            return CString();
        }
        CString keyField = dict->GetKeyFieldName();
        if (keyField.IsEmpty()) {
            g_AppLogger.LogError(L"Res object %d Has no key field cannot get name of Record ID=:%d", resId,
                                 recordId);
            return CString();
        }
        CString sql;
        // The identifiers come from the metadata and the ID is an integer. With name field NAME,
        // table T, key ID and record 7 the text is "SELECT NAME FROM T WHERE ID=7".
        sql.Format(L"SELECT %s FROM %s WHERE %s=%d", nameField, resObject->GetTableName(), keyField,
                   recordId);
        COXObject record;
        if (!ReadQueryRecord(sql, &record, position, error))
            return CString();
        return record.GetValue(nameField);
    });
}

// Two positions play different parts: resPosition is where the resource's metadata is looked up,
// position is the database the record is read from. The SQL builder turns the metadata into a
// batch of SELECT items, and ReadBatchQuery runs them and fills the record.
int COXSQLClient::ReadResTableRecord(int resId, int recordId, int position, int resPosition,
                                     COXObject* record, CString* error) {
    return Guarded(L"ReadResTableRecord", 0, [&] {
        IComClientObject* metadata = GetClientObject();
        IResObject* resObject = metadata ? metadata->GetResObject(resId, resPosition, error) : nullptr;
        if (!resObject || !record)
            return 0;
        ISysTableDict* dict = resObject->GetTableDict();
        // A missing dictionary and a dictionary without a key end in the same message, because
        // both leave keyField empty. Without a key no WHERE clause can single out the record.
        CString keyField = dict ? dict->GetKeyFieldName() : CString();
        if (keyField.IsEmpty()) {
            if (error)
                *error = GetLanguageText(L"IDS_COMCLIENT_TABLENOKEYWORD", L"未定义主键字段", L"APPCOMCLIENT");
            return 0;
        }
        CString where;
        where.Format(L"%s = %d", keyField, recordId);
        // The builder has to know the kind of database it writes for. Positions 0 and 2 each have
        // a run-time parameter of their own; the others, 1 and 3 among them, use
        // GetConnDatabaseType(1).
        int kind = position == 0   ? GetRunTimeParam(CString(L"CfgDatabaseType"), 4)
                   : position == 2 ? GetRunTimeParam(CString(L"UserDatabaseType"), 4)
                                   : GetConnDatabaseType(1);
        ISQLBuilder* builder = GetSQLBuilder();
        if (!builder) {
            if (error)
                *error = L"No SQL builder is registered";
            return 0;
        }
        // The builder adds its items to this array, and this method is responsible for deleting
        // them.
        CArray<EXESQLITEM*> batch;
        // Deletes the items on each way out, exceptions included. It holds a reference to the
        // array, so items added after its creation are covered, and being declared after batch it
        // is destroyed first, while the array still exists.
        struct Owner {
            CArray<EXESQLITEM*>& items;
            ~Owner() {
                for (EXESQLITEM* item : items)
                    delete item;
            }
        } owner{batch};
        if (!builder->BuildSelectSQL(resObject, kind, position, &batch, where, nullptr)) {
            if (error)
                *error = L"The template selects no field";
            return 0;
        }
        // Clears the record and then reads the items for this position before those for others.
        // The batch must stay alive until this returns, which the owner above ensures.
        return ReadBatchQuery(&batch, record, position, error);
    });
}

// Adds a record and reports its ID through recordId, which is read as well as written: on the
// remote route the incoming value is sent along. On the accessor routes neither resPosition nor
// errorCode is used, so errorCode keeps the caller's value there.
int COXSQLClient::AddNewResTableRecord(int resId, int* recordId, COXObject* record, int position,
                                       int resPosition, CString* error, int* errorCode) {
    return Guarded(L"AddNewResTableRecord", 0, [&] {
        if (!recordId || !record)
            return 0;
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOf(route);
                return accessor ? accessor->AddResRecord(resId, recordId, record, error) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->AddNewResTableRecord(resId, recordId, record, resPosition,
                                                               GetCurrentUserID(), error, errorCode)
                               : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_RESID", resId);
                request.SetIntParam(L"PAM_RESINSTID", *recordId);
                request.SetIntParam(L"PAM_RESPOSITION", resPosition);
                request.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // The log gets its own rendering of the record, not the text sent to the server,
                // and it is made before the call so that both failure messages can show it.
                CString shown = COXStringHelper::toLogString(record);
                RemoteLog log{CString(FormatText(L"When AddNewResTableRecord :%d But No Response,Record:%s",
                                                 resId, shown)),
                              nullptr, CString()};
                if (!CallRemote(L"AddNewResTableRecord", request.GetXML(), reply, answer, error, log)) {
                    // An empty answer means there is no status to read, so the method stops here.
                    // A non-empty one holds the server's error, which is examined next.
                    if (answer.IsEmpty())
                        return 0;
                    COXXMLReturnError status(answer.GetString());
                    // The code is written only for a real error status, so callers should set
                    // errorCode to a known value beforehand.
                    if (errorCode && !status.IsSuccessed())
                        *errorCode = status.GetErrorCode();
                    // Error code 1 is the one that is not logged here; the caller still receives
                    // it through errorCode. Code 5, for example, is logged, and so is a failed
                    // call whose status nevertheless reads as success.
                    if (status.IsSuccessed() || status.GetErrorCode() != 1)
                        g_AppLogger.LogError(L"When AddNewResTableRecord :%d Error:%s ,Record:%s", resId,
                                             Text(status.GetErrorString()), shown);
                    return 0;
                }
                *recordId = reply.GetIntParam(L"PAM_RESULT");
                // The ID has already been overwritten at this point: a reply of 0 returns failure
                // and leaves the caller's recordId at 0.
                if (*recordId <= 0)
                    return 0;
                // The properties the server returns are parsed into the caller's record, so it can
                // differ from what was passed in.
                COXStringHelper::ParseProperty(reply.GetStringParam(L"PAM_RESINSTPROPS"), record, 1);
                return 1;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// Tells before saving whether the values would fit their columns. Stops at the first one that does
// not, so error names a single field even if several are too long. 0 is also the answer when the
// record or the resource's metadata is missing.
int COXSQLClient::CheckResRecordFits(int resId, const COXObject* record, int position, int resPosition,
                                     CString* error) {
    return Guarded(L"CheckResRecordFits", 0, [&] {
        IComClientObject* metadata = GetClientObject();
        IResObject* resObject = metadata ? metadata->GetResObject(resId, resPosition, error) : nullptr;
        if (!resObject || !record)
            return 0;
        // The same choice of database kind as in ReadResTableRecord; the two must agree for a
        // position, since FitString measures by this kind.
        const int kind = position == 0   ? GetRunTimeParam(CString(L"CfgDatabaseType"), 4)
                         : position == 2 ? GetRunTimeParam(CString(L"UserDatabaseType"), 4)
                                         : GetConnDatabaseType(1);
        CArray<ISysTableField*>* fields = resObject->GetTableFields()->GetFields();
        for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
            ISysTableField* field = fields->GetAt(i);
            // Empty slots and fields with the logic flag set are not measured.
            if (!field || field->GetLogicFlag())
                continue;
            // A record may carry only some of the fields; those it lacks are passed over rather
            // than reported.
            const CString* value = record->Find(field->GetFieldName().GetString());
            // FitString returns the value as it would fit the column, and a changed length means
            // that something would be lost. A 12-character value that comes back with 10 is
            // refused; one that comes back with 12 passes. The comparison is of lengths, not of
            // contents.
            if (!value ||
                SQLBuilderText::FitString(field, kind, *value, false).GetLength() == value->GetLength())
                continue;
            if (error) {
                // The message prefers the field's GetFieldChnName and falls back to the column
                // name when that is empty. The language text is used as a format, so a translation
                // must keep %s for the name followed by %d for the length.
                CString name = field->GetFieldChnName();
                if (name.IsEmpty())
                    name = field->GetFieldName();
                *error =
                    CString(FormatText(GetLanguageText(L"ID_COMCLIENT_VALUETOOLONG",
                                                       L"%s 的内容超过字段长度 %d，未保存", L"APPCOMCLIENT"),
                                       name, field->GetFieldLen()));
            }
            return 0;
        }
        return 1;
    });
}

// Writes changed properties of one record. Record is in and out: after a successful remote update
// the properties the server returns are parsed back into it. The caller's object is also altered
// on the accessor routes, where one key is removed before the write.
int COXSQLClient::UpdateResTableRecord(int resId, int recordId, COXObject* record, int position,
                                       int resPosition, CString* error, int* errorCode) {
    return Guarded(L"UpdateResTableRecord", 0, [&] {
        if (!record)
            return 0;
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                // The process's own databases: nothing else writes them.
                record->RemoveKey(kReadValuesKey);
                IDataAccessor* accessor = AccessorOf(route);
                return accessor ? accessor->UpdateResRecord(resId, recordId, record, error) : 0;
            }
            // Unlike the accessor routes, this one and the remote one leave kReadValuesKey in the
            // record, so it is passed on with the other values.
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->UpdateResTableRecord(resId, recordId, record, resPosition,
                                                               GetCurrentUserID(), error, errorCode)
                               : 0;
            }
            case Route::Remote: {
                if (ConnectionMethod() != 1)
                    return 0;  // position 3 of an unsupported method: updates stay local
                COXXMLParam request;
                request.SetIntParam(L"PAM_RESID", resId);
                request.SetIntParam(L"PAM_RESINSTID", recordId);
                request.SetIntParam(L"PAM_RESPOSITION", resPosition);
                request.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // Rendered before the call, while the record still holds the values that were
                // sent; a successful reply may change them.
                CString shown = COXStringHelper::toLogString(record);
                RemoteLog log{CString(FormatText(L"When UpdateResTableRecord :%d But No Response,Record:%s",
                                                 resId, shown)),
                              nullptr, CString()};
                // Follows the pattern of AddNewResTableRecord, except that any error status is
                // logged, code 1 included.
                if (!CallRemote(L"UpdateResTableRecord", request.GetXML(), reply, answer, error, log)) {
                    if (answer.IsEmpty())
                        return 0;
                    COXXMLReturnError status(answer.GetString());
                    if (errorCode && !status.IsSuccessed())
                        *errorCode = status.GetErrorCode();
                    g_AppLogger.LogError(L"When UpdateResTableRecord :%d Error:%s,Record:%s", resId,
                                         Text(status.GetErrorString()), shown);
                    return 0;
                }
                int result = reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
                // The record is refreshed only after a confirmed update; if the server says no,
                // the caller keeps the values it tried to save.
                if (result)
                    COXStringHelper::ParseProperty(reply.GetStringParam(L"PAM_RESINSTPROPS"), record, 1);
                return result;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// Deletes one record by resource and ID. The accessor routes do without resPosition, while the
// service and the communication server receive it. An error status is not examined here, so there
// is no error code for the caller.
int COXSQLClient::DeleteResTableRecord(int resId, int recordId, int position, int resPosition,
                                       CString* error) {
    return Guarded(L"DeleteResTableRecord", 0, [&] {
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOf(route);
                return accessor ? accessor->DeleteResRecord(resId, recordId, error) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->DeleteResTableRecord(resId, recordId, resPosition,
                                                               GetCurrentUserID(), error)
                               : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_RESID", resId);
                request.SetIntParam(L"PAM_RESINSTID", recordId);
                request.SetIntParam(L"PAM_RESPOSITION", resPosition);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // An empty RemoteLog supplies no text of this method's own for either kind of
                // failure; the result and error are what the caller has to go by.
                if (!CallRemote(L"DeleteResTableRecord", request.GetXML(), reply, answer, error, RemoteLog{}))
                    return 0;
                return reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// ---- Record checks (always on the application database) ----

COXSQLClient::Route COXSQLClient::CheckRouteOf(int position) {
    // Chooses by connection method first and by position second, and never gives an accessor
    // route. Method 0 goes to the service and method 1 to the communication server whatever the
    // position. With any other method, say 2, position 3 is still remote while position 1 leads
    // nowhere.
    int method = ConnectionMethod();
    if (method == 0)
        return Route::Service;
    if (method == 1 || position == 3)
        return Route::Remote;
    return Route::Nowhere;
}

// The return value and the finding are separate: 1 means that the check was carried out, and what
// it found is in *foundId. When 0 is returned from the remote route, *foundId has not been
// written.
int COXSQLClient::CheckIsHasRecord(int resId, int resPosition, int position, COXObject* record, int addNew,
                                   int* foundId, CString* error) {
    return Guarded(L"CheckIsHasRecord", 0, [&] {
        if (!foundId)
            return 0;
        switch (CheckRouteOf(position)) {
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->CheckIsHasRecord(resId, resPosition, record, addNew, foundId, error)
                               : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                // The numbers are sent as strings in this request, whereas CheckRecordIsValid
                // sends its own as integers, and no user ID is included.
                request.SetStringParam(L"PAM_RESID", COXStringHelper::toString(resId));
                request.SetStringParam(L"PAM_RESPOSITION", COXStringHelper::toString(resPosition));
                request.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
                request.SetStringParam(L"PAM_ADDNEWFLAG", COXStringHelper::toString(addNew));
                COXXMLParam reply;
                CString answer;
                if (!CallRemote(L"CheckIsHasRecord", request.GetXML(), reply, answer, error, RemoteLog{}))
                    return 0;
                *foundId = reply.GetIntParam(L"PAM_RESULT");
                // Returned whatever number came back, so callers must look at *foundId to learn
                // the outcome.
                return 1;
            }
            // Stands for Nowhere; the accessor routes would land here too, but CheckRouteOf does
            // not return them.
            default:
                return 0;
        }
    });
}

// Gives 1 only for a record that was checked and accepted. 0 covers a rejected record as well as a
// missing service, a failed call, a position without a route and an exception, so a caller should
// not read it as a verdict on the record alone.
int COXSQLClient::CheckRecordIsValid(int resId, int resPosition, int position, COXObject* record,
                                     CString* error) {
    return Guarded(L"CheckRecordIsValid", 0, [&] {
        switch (CheckRouteOf(position)) {
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->CheckRecordIsValid(resId, resPosition, record, error) : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_RESID", resId);
                request.SetIntParam(L"PAM_RESPOSITION", resPosition);
                request.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
                // The remote request carries the user ID, which the direct service call above does
                // not pass.
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                if (!CallRemote(L"CheckRecordIsValid", request.GetXML(), reply, answer, error, RemoteLog{}))
                    return 0;
                return reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
            }
            default:
                return 0;
        }
    });
}
