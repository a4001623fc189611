// The SQL service's remote actions.
#include "OvComServer/OvSQLICEServer.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/ISQLServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvServerSupport.h"

using OvServer::Gate;
using OvServer::RemoteCaller;

namespace {

// The code defaults to 0; the add and update of a table record pass the service's failure code
// instead.
CString Error(const CString& text, int code = 0) {
    return COXXMLReturnError(code, text).GetDoc();
}

CString NoService() {
    return Error(L"SQL server is not registered");
}

// "PAM_RESULT" = "1", or the error document of the text.
CString Answer(int ok, const CString& error) {
    // A zero result turns into an error document, so a yes-or-no action answers "no" the same way
    // as a failure. On success the error text is ignored.
    return ok ? OvServer::ResultDoc(1) : Error(error);
}

// The registered service's call (service, error text) → success, answered as Answer does.
template <class Call>
CString AnswerCall(Call call) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    CString error;
    // Answer takes the text by reference, so it sees what the call wrote into it, whichever
    // argument is evaluated first.
    return Answer(call(*service, error), error);
}

// The statement list "EXESQLS": one item per "SQL_ITEM" row, in document order; empty for a
// text that does not load or has no "SQL" element.
void ReadStatementList(const CString& text, OvServer::ItemBatch& batch) {
    COXMarkup document;
    // The first FindElem stops at the root element, whatever its name; IntoElem then moves the
    // search to its children, where "SQL" is expected.
    if (text.IsEmpty() || !document.SetDoc(text) || !document.IsWellFormed() || !document.FindElem())
        return;
    document.IntoElem();
    if (!document.FindElem(L"SQL"))
        return;
    document.IntoElem();
    while (document.FindElem(L"SQL_ITEM")) {
        auto* item = new EXESQLITEM;
        batch.items.Add(item);
        document.IntoElem();
        // Tags not named below are skipped, an absent tag leaves the field as the item was
        // created, and a repeated tag overwrites the earlier value.
        while (document.FindElem()) {
            CString tag = document.GetTagName();
            CString value = document.GetData();
            if (tag == L"SQLTYPE")
                item->SQLTYPE = COXStringHelper::ParseINT(value);
            else if (tag == L"SQL")
                item->SQL = value;
            else if (tag == L"TABLENAME")
                item->TABLENAME = value;
            else if (tag == L"FIELDNAME")
                item->FIELDNAME = value;
            else if (tag == L"WHERE")
                item->WHERE = value;
            else if (tag == L"LONGTEXT")
                item->LONGTEXT = value;
        }
        // Returns to the level of the SQL_ITEM elements. Without it the outer search would go on
        // among this item's children and miss the next item.
        document.OutOfElem();
    }
}

// The record of "PAM_RESINSTPROPS".
void ReadRecord(COXXMLParam& params, COXObject& record) {
    // Without the parameter the record stays empty and goes to the service that way; it is not
    // refused here.
    CString text = params.GetStringParam(L"PAM_RESINSTPROPS");
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(text, &record, 1);
}

// Reads "PAM_RESID" and "PAM_RESPOSITION"; FALSE when the template's table needs an admin
// session the caller does not have.
BOOL PassResourceGuard(COXXMLParam& params, const RemoteCaller& caller, int& resId, int& resPosition) {
    // Both values are stored before the check, so a caller that passes has them ready. An admin
    // session passes without its resource being looked at.
    resId = params.GetIntParam(L"PAM_RESID");
    resPosition = params.GetIntParam(L"PAM_RESPOSITION");
    return caller.admin || !OvServer::IsGuardedResource(resId, resPosition);
}

// A non-admin session's statement checked as OvServer::CheckStatement does; a read of the server's
// own configuration or user-data database ("PAM_RMTSQLFLAG" with "PAM_SQLEXEPOS" 0 or 2) needs an
// admin session. Empty text when it may run, else the refusal.
CString CheckRequest(COXXMLParam& params, const CString& sql, const RemoteCaller& caller) {
    // Flag 1 with position 0 is refused to a plain session, while flag 1 with position 1 goes on
    // to the statement check. An admin session skips just this first test; CheckStatement receives
    // the caller and decides for itself.
    const int position = params.GetIntParam(L"PAM_SQLEXEPOS");
    if (!caller.admin && params.GetIntParam(L"PAM_RMTSQLFLAG") && (position == 0 || position == 2))
        return Error(OvServer::NeedAdminText());
    return OvServer::CheckStatement(sql, caller);
}

// The statements of a batch checked one by one; a long-text item counts as an update of its table.
CString CheckBatch(const OvServer::ItemBatch& batch, const RemoteCaller& caller) {
    for (INT_PTR i = 0; i < batch.items.GetSize(); ++i) {
        const EXESQLITEM* item = batch.items[i];
        CString text = item->SQL;
        // The text is built for the check and isn't run: table T1, field MEMO and condition ID=5
        // give "UPDATE T1 SET MEMO WHERE ID=5".
        if (!item->TABLENAME.IsEmpty())
            text = L"UPDATE " + item->TABLENAME + L" SET " + item->FIELDNAME + L" WHERE " + item->WHERE;
        CString refusal = OvServer::CheckStatement(text, caller);
        // The first refusal refuses the whole batch. The callers check before they hand the batch
        // to the service, so no earlier statement has run by then.
        if (!refusal.IsEmpty())
            return refusal;
    }
    return CString();
}

// A blob's read or write checked as the statement it stands for.
CString CheckBlob(COXXMLParam& params, const RemoteCaller& caller, bool write) {
    // A read of field PHOTO in table T1 with condition ID=5 is checked as "SELECT PHOTO FROM T1
    // WHERE ID=5", a write as "UPDATE T1 SET PHOTO WHERE ID=5". The callers later pass the same
    // three parameters on to the service.
    const CString field = params.GetStringParam(L"FIELDNAME");
    const CString table = params.GetStringParam(L"TABLENAME");
    const CString where = params.GetStringParam(L"WHERE");
    return OvServer::CheckStatement(write ? L"UPDATE " + table + L" SET " + field + L" WHERE " + where
                                          : L"SELECT " + field + L" FROM " + table + L" WHERE " + where,
                                    caller);
}

// The result document holding the record as "RECORD".
CString RecordDoc(COXObject& record) {
    COXXMLResult document;
    document.FillWithProp(&record, L"RECORD");
    return document.GetDoc();
}

// The rows as "RECORD" and, after them, their columns in order as "FIELD" (a client finds there a
// column read twice, which a row's bag keeps once; a client that reads "RECORD" alone skips it).
void AddRowsAndColumns(COXXMLResult& document, COXRecordSet& rows) {
    document.FillWithProps(rows, L"RECORD", 1);
    // The array borrows pointers into the row set's own field list, so the row set has to stay
    // alive and unchanged until FillWithProps returns.
    CArray<COXObject*, COXObject*> columns;
    for (COXField& field : *rows.GetFields())
        columns.Add(&field);
    document.FillWithProps(columns, L"FIELD", 1);
}

}  // namespace

// Ties the names and numbers clients call by to the methods, and sets who may call them. Actions
// that change a table's structure need an admin session. The others need a session, and those that
// take statements, blobs or resource records add a check of their own in the method. A new action
// needs a number not used yet; 0 to 25 are taken.
COvSQLICEServer::COvSQLICEServer() {
    m_actions.Add(L"GetConnDatabaseType", 0, &COvSQLICEServer::GetConnDatabaseType, Gate::Session);
    m_actions.Add(L"CreateDBTable", 1, &COvSQLICEServer::CreateDBTable, Gate::Admin);
    m_actions.Add(L"IsHasTable", 2, &COvSQLICEServer::IsHasTable, Gate::Session);
    m_actions.Add(L"IsTableHasField", 3, &COvSQLICEServer::IsTableHasField, Gate::Session);
    m_actions.Add(L"CreateTableField", 4, &COvSQLICEServer::CreateTableField, Gate::Admin);
    m_actions.Add(L"RenameTableName", 5, &COvSQLICEServer::RenameTableName, Gate::Admin);
    m_actions.Add(L"AlterTableField", 6, &COvSQLICEServer::AlterTableField, Gate::Admin);
    m_actions.Add(L"DropDBTable", 7, &COvSQLICEServer::DropDBTable, Gate::Admin);
    m_actions.Add(L"DropTableField", 8, &COvSQLICEServer::DropTableField, Gate::Admin);
    m_actions.Add(L"GetTableFields", 9, &COvSQLICEServer::GetTableFields, Gate::Session);
    m_actions.Add(L"ExecuteSQL", 10, &COvSQLICEServer::ExecuteSQL, Gate::Session);
    m_actions.Add(L"ExecuteBatchSQL", 11, &COvSQLICEServer::ExecuteBatchSQL, Gate::Session);
    m_actions.Add(L"GetNextRecordID", 12, &COvSQLICEServer::GetNextRecordID, Gate::Session);
    m_actions.Add(L"GetDBBlob", 13, &COvSQLICEServer::GetDBBlob, Gate::Session);
    m_actions.Add(L"SetDBBlob", 14, &COvSQLICEServer::SetDBBlob, Gate::Session);
    m_actions.Add(L"ReadQueryRecord", 15, &COvSQLICEServer::ReadQueryRecord, Gate::Session);
    m_actions.Add(L"ReadBatchQuery", 16, &COvSQLICEServer::ReadBatchQuery, Gate::Session);
    m_actions.Add(L"ReadTableRecord", 17, &COvSQLICEServer::ReadTableRecord, Gate::Session);
    m_actions.Add(L"ReadQueryRecords", 18, &COvSQLICEServer::ReadQueryRecords, Gate::Session);
    m_actions.Add(L"ReadQueryPageRecords", 19, &COvSQLICEServer::ReadQueryPageRecords, Gate::Session);
    m_actions.Add(L"AddNewResTableRecord", 20, &COvSQLICEServer::AddNewResTableRecord, Gate::Session);
    m_actions.Add(L"UpdateResTableRecord", 21, &COvSQLICEServer::UpdateResTableRecord, Gate::Session);
    m_actions.Add(L"DeleteResTableRecord", 22, &COvSQLICEServer::DeleteResTableRecord, Gate::Session);
    m_actions.Add(L"CheckIsHasRecord", 23, &COvSQLICEServer::CheckIsHasRecord, Gate::Session);
    m_actions.Add(L"CheckRecordIsValid", 24, &COvSQLICEServer::CheckRecordIsValid, Gate::Session);
    m_actions.Add(L"CreateColumnIndex", 25, &COvSQLICEServer::CreateColumnIndex, Gate::Admin);
}

// Appends to the caller's list, so names already in it stay.
void COvSQLICEServer::GetActionNames(CStringArray& names) {
    names.Append(m_actions.Names());
}

CString COvSQLICEServer::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    // The action runs before the grant cache is emptied. Emptied first, the cache could be filled
    // again by another session with the rows the action is about to change. The emptying depends
    // on the request alone and happens even when the answer is an error document.
    CString answer = m_actions.Invoke(*this, L"COvSQLICEServer", function, paramsXml);
    // Grants another session holds are read again once the permission tables may have changed.
    if (OvServer::MayWriteGrants(function, paramsXml))
        if (IPowerServer* power = GetPowerServer())
            power->ForgetGrants();
    return answer;
}

CString COvSQLICEServer::GetConnDatabaseType(COXXMLParam&, const RemoteCaller&) {
    ISQLServer* service = GetSQLServer();
    COXXMLResult document;
    // A missing service is answered as type -1 here, not as an error document, so the client needs
    // to test the value.
    document.AddRootParam(L"PAM_RESULT",
                          COXStringHelper::toString(service ? service->GetConnDatabaseType(0) : -1));
    return document.GetDoc();
}

// The admin gate set in the constructor is the access check for this action. The definition is
// read from the parameters inside the call, so it isn't touched when the service is missing.
CString COvSQLICEServer::CreateDBTable(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.CreateDBTable(params.GetStringParam(L"TABLEDML"), caller.userId, &error);
    });
}

CString COvSQLICEServer::IsHasTable(COXXMLParam& params, const RemoteCaller& caller) {
    // The name is tested before the service is looked up, so a bad name gets the same answer
    // whether or not the service is registered.
    CString table = params.GetStringParam(L"TABLENAME");
    if (!OvServer::AreSQLNames({table}))
        return OvServer::BadNameDoc(table);
    // A 0 from the service becomes an error document with whatever text the service gave, so the
    // client sees either PAM_RESULT 1 or an error, not a PAM_RESULT of 0.
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.IsHasTable(table, caller.userId, &error);
    });
}

CString COvSQLICEServer::IsTableHasField(COXXMLParam& params, const RemoteCaller& caller) {
    CString table = params.GetStringParam(L"TABLENAME");
    CString field = params.GetStringParam(L"FIELDNAME");
    if (!OvServer::AreSQLNames({table, field}))
        return OvServer::BadNameDoc(table + L"].[" + field);
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.IsTableHasField(table, field, caller.userId, &error);
    });
}

// Type and length travel as integers and go to the service unchanged; a range check, if wanted,
// belongs to the service or has to be added here.
CString COvSQLICEServer::CreateTableField(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.CreateTableField(params.GetStringParam(L"TABLENAME"),
                                        params.GetStringParam(L"FIELDNAME"), params.GetIntParam(L"FIELDTYPE"),
                                        params.GetIntParam(L"FIELDLEN"), caller.userId, &error);
    });
}

CString COvSQLICEServer::CreateColumnIndex(COXXMLParam& params, const RemoteCaller& caller) {
    CString table = params.GetStringParam(L"TABLENAME");
    CString field = params.GetStringParam(L"FIELDNAME");
    // The key is optional: an index of the column alone without it.
    CString key = params.GetStringParam(L"KEYFIELDNAME");
    // An empty key skips the name test instead of being tested as a name, and is passed on as
    // empty text. A key that was sent must pass the same test as the table and the field.
    if (!OvServer::AreSQLNames({table, field}) || (!key.IsEmpty() && !OvServer::AreSQLNames({key})))
        return OvServer::BadNameDoc(table + L"].[" + field);
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.CreateColumnIndex(table, field, key, caller.userId, &error);
    });
}

CString COvSQLICEServer::RenameTableName(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.RenameTableName(params.GetStringParam(L"OLDTABLENAME"),
                                       params.GetStringParam(L"NEWTABLENAME"), caller.userId, &error);
    });
}

CString COvSQLICEServer::AlterTableField(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.AlterTableField(
            params.GetStringParam(L"TABLENAME"), params.GetStringParam(L"OLDFIELDNAME"),
            params.GetStringParam(L"NEWFIELDNAME"), params.GetIntParam(L"NEWFIELDTYPE"),
            params.GetIntParam(L"NEWFIELDLEN"), caller.userId, &error);
    });
}

// Like the other structure changes, this one reaches the service with the caller's user id, and
// AnswerCall turns its result into the document.
CString COvSQLICEServer::DropDBTable(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.DropDBTable(params.GetStringParam(L"TABLENAME"), caller.userId, &error);
    });
}

CString COvSQLICEServer::DropTableField(COXXMLParam& params, const RemoteCaller& caller) {
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.DropTableField(params.GetStringParam(L"TABLENAME"),
                                      params.GetStringParam(L"FIELDNAME"), caller.userId, &error);
    });
}

CString COvSQLICEServer::GetTableFields(COXXMLParam& params, const RemoteCaller& caller) {
    CString table = params.GetStringParam(L"TABLENAME");
    if (!OvServer::AreSQLNames({table}))
        return OvServer::BadNameDoc(table);
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    CArray<COXField*> fields;
    CString error;
    // The result is kept and judged after the loop, because the service may have put fields into
    // the array before it failed, and those still have to be freed.
    int ok = service->GetTableFields(table, &fields, caller.userId, &error);
    COXRecordSet rows;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        // The service hands over the field objects, and this takes ownership of one per turn,
        // freeing it when the turn ends. The row must therefore take its values from the field
        // within the same turn.
        std::unique_ptr<COXField> field(fields[i]);
        auto* row = new COXObject;
        rows.Add(row);
        // These mixed-case names are what the client finds in the answer's rows, so changing one
        // changes the remote format.
        row->SetAt(L"FieldName", field->GetFieldName());
        row->SetParamValue(L"FieldType", field->GetFieldType());
        row->SetParamValue(L"FieldSize", field->GetFieldSize());
        row->SetParamValue(L"NotNullFlag", field->GetNotNullFlag());
        row->SetParamValue(L"PrimaryFlag", field->GetPrimaryFlag());
        row->SetAt(L"Default", field->GetDefault());
    }
    if (!ok)
        return Error(error);
    COXXMLResult document;
    document.FillWithProps(rows, L"RECORD", 1);
    return document.GetDoc();
}

namespace {

// The most bound values one statement takes over the network, and the longest value.
constexpr int kMaxBoundValues = 1000;
// 1 << 20 is 1,048,576 characters. The limit is for a single value, not for the sum of a
// statement's values.
constexpr int kMaxBoundValueLength = 1 << 20;

// None leads to the service calls without a value list, Values to those with one, and Refused ends
// the request.
enum class Bound { None, Values, Refused };

// The bound values of the request ("PAM_SQLVALUES" with their count "PAM_SQLVALUECOUNT"); the
// refusal's text in error when the count does not match or a bound is passed.
Bound ReadBoundValues(COXXMLParam& params, CStringArray& values, CString& error) {
    // The presence of the count decides, not its size: a count of "0" without values is a bound
    // statement with an empty list, while a missing count means a plain statement.
    CString countText = params.GetStringParam(L"PAM_SQLVALUECOUNT");
    if (countText.IsEmpty())
        return Bound::None;
    int count = params.GetIntParam(L"PAM_SQLVALUECOUNT");
    params.GetStringArrayParam(L"PAM_SQLVALUES", &values);
    // The announced count guards against a list that lost or gained entries on the way, which
    // would shift values to the wrong question marks. Three announced and two received gives
    // "bound values: 2 sent, 3 announced (at most 1000)". A matching count of 1001 is refused too.
    if (count < 0 || count > kMaxBoundValues || values.GetSize() != count) {
        error.Format(L"bound values: %d sent, %d announced (at most %d)", static_cast<int>(values.GetSize()),
                     count, kMaxBoundValues);
        return Bound::Refused;
    }
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        if (values[i].GetLength() > kMaxBoundValueLength) {
            // The number reported counts from 1, so the first value is "bound value 1". The value
            // itself is not repeated in the text.
            error.Format(L"bound value %d is longer than %d characters", static_cast<int>(i + 1),
                         kMaxBoundValueLength);
            return Bound::Refused;
        }
    }
    return Bound::Values;
}

// The statement of "SQL" with its bound values.
struct Statement {
    CString sql;
    CStringArray values;
    // Kept apart from the size of the list, since a bound statement may have no values; it selects
    // the overload in the calling actions.
    bool bound = false;
};

// Reads the statement; empty text when it may run, else the refusal's document.
CString ReadStatement(COXXMLParam& params, const RemoteCaller& caller, Statement& statement) {
    CString error;
    // The values are judged before the statement, so a wrong count is reported even when the
    // statement would be refused as well.
    Bound bound = ReadBoundValues(params, statement.values, error);
    if (bound == Bound::Refused)
        return Error(error);
    statement.bound = bound == Bound::Values;
    // Filled in before the check, so the statement holds its text even when refused; a caller must
    // not use it unless the returned text is empty.
    statement.sql = params.GetStringParam(L"SQL");
    return CheckRequest(params, statement.sql, caller);
}

}  // namespace

CString COvSQLICEServer::ExecuteSQL(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    CString error;
    int affected = 0;
    Statement statement;
    // The refusal is already a complete error document and goes back as it is; wrapping it in
    // Error again would nest one document in another.
    if (CString refusal = ReadStatement(params, caller, statement); !refusal.IsEmpty())
        return refusal;
    // Bound values go to the service beside the statement and are not merged into its text, which
    // is why the two forms call different overloads.
    if (!(statement.bound
              ? service->ExecuteSQL(statement.sql, statement.values, caller.userId, &error, &affected)
              : service->ExecuteSQL(statement.sql, caller.userId, &error, &affected)))
        return Error(error);
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", L"1");
    // The count starts at 0, so that is what the client reads if the service leaves it unset.
    document.AddRootParam(L"RECORDS_AFFECTED", COXStringHelper::toString(affected));
    return document.GetDoc();
}

CString COvSQLICEServer::ExecuteBatchSQL(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    OvServer::ItemBatch batch;
    // A list that can't be read gives an empty batch, which CheckBatch has no reason to refuse;
    // the service then decides what an empty batch means.
    ReadStatementList(params.GetStringParam(L"EXESQLS"), batch);
    if (CString refusal = CheckBatch(batch, caller); !refusal.IsEmpty())
        return refusal;
    CString error;
    // PAM_NEEDTRANS goes through unchanged as the service's last argument. The error text is read
    // by Answer after the call has filled it.
    return Answer(
        service->ExecuteBatchSQL(batch.get(), caller.userId, &error, params.GetIntParam(L"PAM_NEEDTRANS")),
        error);
}

CString COvSQLICEServer::GetNextRecordID(COXXMLParam& params, const RemoteCaller&) {
    CString table = params.GetStringParam(L"TABLENAME");
    CString field = params.GetStringParam(L"FIELDNAME");
    if (!OvServer::AreSQLNames({table}) || !OvServer::AreSQLNames({field}, true))
        return OvServer::BadNameDoc(table + L"].[" + field);
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    CString error;
    int id = service->GetNextRecordID(table, field, &error, params.GetIntParam(L"MULTITHREAD"));
    // Usable ids start at 1, the same rule StoreVersion applies, so 0 and negative results are
    // failures and the id itself can serve as PAM_RESULT.
    if (id <= 0)
        return Error(error);
    return OvServer::ResultDoc(id);
}

CString COvSQLICEServer::GetDBBlob(COXXMLParam& params, const RemoteCaller& caller) {
    // The check comes before the service lookup, so a request that isn't allowed is refused even
    // while no service is registered.
    if (CString refusal = CheckBlob(params, caller, false); !refusal.IsEmpty())
        return refusal;
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    BYTE* data = nullptr;
    int length = 0;
    CString error;
    int ok = service->GetDBBlob(params.GetStringParam(L"TABLENAME"), params.GetStringParam(L"FIELDNAME"),
                                params.GetStringParam(L"WHERE"), &data, &length, caller.userId, &error);
    // Takes over the service's buffer before the result is tested, so it is freed on the failure
    // path too; a null pointer is fine here. The buffer is released with delete[], so the service
    // has to allocate it with new[].
    std::unique_ptr<BYTE[]> owned(data);
    if (!ok)
        return Error(error);
    COXXMLResult document;
    // The bytes travel as text. SetDBBlob reads its own DATA parameter back into bytes with
    // ParseBYTES.
    document.AddRootParam(L"DATA", COXStringHelper::toString(data, length));
    return document.GetDoc();
}

CString COvSQLICEServer::SetDBBlob(COXXMLParam& params, const RemoteCaller& caller) {
    if (CString refusal = CheckBlob(params, caller, true); !refusal.IsEmpty())
        return refusal;
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    unsigned char* data = nullptr;
    int length = 0;
    COXStringHelper::ParseBYTES(params.GetStringParam(L"DATA"), &data, &length);
    // Owns the parsed bytes until the action returns, while the raw pointer is still passed to the
    // service. The service must not free that buffer.
    std::unique_ptr<unsigned char[]> owned(data);
    CString error;
    int written = service->SetDBBlob(params.GetStringParam(L"TABLENAME"), params.GetStringParam(L"FIELDNAME"),
                                     params.GetStringParam(L"WHERE"), data, length, caller.userId,
                                     params.GetIntParam(L"BLOBDATA"), &error);
    if (!written)
        return Error(error);
    // The answer is the size stored: 2048 bytes give PAM_RESULT 2048. For an empty blob the
    // service's own non-zero result is sent, so that a successful write isn't answered as 0.
    return OvServer::ResultDoc(length > 0 ? length : written);
}

CString COvSQLICEServer::ReadQueryRecord(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    CString error;
    Statement statement;
    // The statement and its values are read and checked here before the service sees them; the
    // record and error text above stay untouched if this refuses.
    if (CString refusal = ReadStatement(params, caller, statement); !refusal.IsEmpty())
        return refusal;
    if (!(statement.bound
              ? service->ReadQueryRecord(statement.sql, statement.values, &record, caller.userId, &error)
              : service->ReadQueryRecord(statement.sql, &record, caller.userId, &error)))
        return Error(error);
    return RecordDoc(record);
}

CString COvSQLICEServer::ReadBatchQuery(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    OvServer::ItemBatch batch;
    // The same list format as ExecuteBatchSQL, and the same check of the entire list before the
    // service is called.
    ReadStatementList(params.GetStringParam(L"EXESQLS"), batch);
    if (CString refusal = CheckBatch(batch, caller); !refusal.IsEmpty())
        return refusal;
    COXObject record;
    CString error;
    // The whole batch is read into one bag and answered as one RECORD. Statements that return the
    // same column name would meet under one key, so they need distinct names.
    if (!service->ReadBatchQuery(batch.get(), &record, caller.userId, &error))
        return Error(error);
    return RecordDoc(record);
}

CString COvSQLICEServer::ReadTableRecord(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    // Sets both ids as well as checking them; the zeros above are just starting values. It must
    // come before the ids are used.
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    CString error;
    if (!service->ReadTableRecord(resId, params.GetIntParam(L"PAM_RESINSTID"), resPosition, &record,
                                  caller.userId, &error))
        return Error(error);
    return RecordDoc(record);
}

CString COvSQLICEServer::ReadQueryRecords(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXRecordSet rows;
    CString error;
    Statement statement;
    if (CString refusal = ReadStatement(params, caller, statement); !refusal.IsEmpty())
        return refusal;
    // The remote flag and the position go to the service with the plain overload alone. A bound
    // statement doesn't carry them further, although CheckRequest has tested them for both forms.
    if (!(statement.bound
              ? service->ReadQueryRecords(statement.sql, statement.values, &rows, caller.userId, &error)
              : service->ReadQueryRecords(statement.sql, &rows, caller.userId, &error,
                                          params.GetIntParam(L"PAM_RMTSQLFLAG"),
                                          params.GetIntParam(L"PAM_SQLEXEPOS"))))
        return Error(error);
    COXXMLResult document;
    AddRowsAndColumns(document, rows);
    return document.GetDoc();
}

CString COvSQLICEServer::ReadQueryPageRecords(COXXMLParam& params, const RemoteCaller& caller) {
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXRecordSet rows;
    CString error;
    // Goes in as the page asked for and is answered as the service leaves it. If the service
    // changed 9 to 4, PAGENO would say 4, so the client should take the page from the answer.
    int pageNo = params.GetIntParam(L"PAGENO");
    int pageCount = 0;
    int recordCount = 0;
    Statement statement;
    if (CString refusal = ReadStatement(params, caller, statement); !refusal.IsEmpty())
        return refusal;
    const int pageSize = params.GetIntParam(L"PAGESIZE");
    // Both overloads fill the same row set, page number and counts, so the answer below is built
    // the same way for either form.
    if (!(statement.bound
              ? service->ReadQueryPageRecords(statement.sql, statement.values, &rows, &pageNo, pageSize,
                                              &pageCount, &recordCount, caller.userId, &error)
              : service->ReadQueryPageRecords(
                    statement.sql, &rows, &pageNo, pageSize, &pageCount, &recordCount, caller.userId, &error,
                    params.GetIntParam(L"PAM_RMTSQLFLAG"), params.GetIntParam(L"PAM_SQLEXEPOS"))))
        return Error(error);
    COXXMLResult document;
    // The paging values are root parameters beside the rows, so they reach the client even when
    // the page has no rows.
    document.AddRootParam(L"PAGENO", COXStringHelper::toString(pageNo));
    document.AddRootParam(L"PAGECOUNT", COXStringHelper::toString(pageCount));
    document.AddRootParam(L"RECORDCOUNT", COXStringHelper::toString(recordCount));
    AddRowsAndColumns(document, rows);
    return document.GetDoc();
}

CString COvSQLICEServer::AddNewResTableRecord(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    ReadRecord(params, record);
    // Used both ways: the id from the request goes in, and the id the service leaves is answered
    // as PAM_RESULT.
    int instId = params.GetIntParam(L"PAM_RESINSTID");
    CString error;
    // Reaches the client as the error document's code, so it can tell kinds of failure apart
    // without reading the text; 0 if the service sets none.
    int failCode = 0;
    if (!service->AddNewResTableRecord(resId, &instId, &record, resPosition, caller.userId, &error,
                                       &failCode))
        return Error(error, failCode);
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", COXStringHelper::toString(instId));
    // The record is sent back as the service left it, so the client sees values the service filled
    // in or altered on the way.
    document.AddRootParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&record));
    return document.GetDoc();
}

CString COvSQLICEServer::UpdateResTableRecord(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    ReadRecord(params, record);
    CString error;
    int failCode = 0;
    // The id is passed by value here, unlike in the add, because the record exists already;
    // PAM_RESULT is therefore a plain "1" and not an id.
    if (!service->UpdateResTableRecord(resId, params.GetIntParam(L"PAM_RESINSTID"), &record, resPosition,
                                       caller.userId, &error, &failCode))
        return Error(error, failCode);
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", L"1");
    document.AddRootParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&record));
    return document.GetDoc();
}

CString COvSQLICEServer::DeleteResTableRecord(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    // The guard has to pass before this call, since the lambda uses the ids it read. A failed
    // delete is answered with code 0, as AnswerCall has no failure code to pass on.
    return AnswerCall([&](ISQLServer& service, CString& error) {
        return service.DeleteResTableRecord(resId, params.GetIntParam(L"PAM_RESINSTID"), resPosition,
                                            caller.userId, &error);
    });
}

CString COvSQLICEServer::CheckIsHasRecord(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    ReadRecord(params, record);
    CString error;
    // Kept apart from the call's success: a search that works but finds nothing answers PAM_RESULT
    // 0, while a failed search gives an error document. The client must not take 0 for an error
    // here.
    int foundId = 0;
    if (!service->CheckIsHasRecord(resId, resPosition, &record, params.GetIntParam(L"PAM_ADDNEWFLAG"),
                                   &foundId, &error))
        return Error(error);
    return OvServer::ResultDoc(foundId);
}

CString COvSQLICEServer::CheckRecordIsValid(COXXMLParam& params, const RemoteCaller& caller) {
    int resId = 0;
    int resPosition = 0;
    if (!PassResourceGuard(params, caller, resId, resPosition))
        return Error(OvServer::NeedAdminText());
    ISQLServer* service = GetSQLServer();
    if (!service)
        return NoService();
    COXObject record;
    ReadRecord(params, record);
    CString error;
    // A record that doesn't pass is answered as an error document with the service's text, the
    // same form as a failed check. The caller's id isn't passed on; the caller matters just for
    // the resource guard above.
    return Answer(service->CheckRecordIsValid(resId, resPosition, &record, &error), error);
}
