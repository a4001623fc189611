// The SQL client: routing, the remote call, statements, batches, ids, long values and scripts.
#include "OvComClient/services/OXSQLClient.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/OXSQLClientGuard.h"
#include "OvComServer/ISQLServer.h"

namespace {

const wchar_t kInvalidAnswer[] = L"无效的返回数据";

// A digest of the settings the service connects with, never 0 (the transport's mark): another
// value is another database. The password takes no part; no setting is kept in the clear.
size_t SettingsDigest(ISQLServer& service) {
    DBCONNINFO info;
    service.GetAppDBConnInfo(&info, 0);
    // Asked before every record statement: the parts hashed one by one, with no text made.
    size_t digest = 14695981039346656037ull;
    auto mix = [&digest](size_t part) { digest = (digest ^ part) * 1099511628211ull; };
    // A setting missing from this list and the next can change without the digest changing, and
    // GetConnDatabaseType would then keep answering with the kind it cached earlier. A new setting
    // that helps to choose the database belongs in one of the two.
    for (int number : {info.DatabaseType, info.UseConnectionStr, info.DatabasePort})
        mix(std::hash<int>()(number));
    for (const CString* text : {&info.DBConnectionStr, &info.DBFilePath, &info.DBHost, &info.DatabaseName,
                                &info.DBUserName, &info.DBConnectURL})
        mix(std::hash<std::wstring_view>()(text->view()));
    // Setting the lowest bit makes the result odd as well as non-zero: 8 becomes 9, and 9 stays 9.
    // GetConnDatabaseType relies on this to tell a digest from a doubled count, which is even.
    return digest | 1;
}

}  // namespace

using sqlclient::Guarded;
using sqlclient::Text;

COXSQLClient::COXSQLClient() = default;
COXSQLClient::~COXSQLClient() = default;

// ---- IComObjBase ----

int COXSQLClient::InitProps(COXObject* row) {
    m_props.Append(row);
    return 1;
}

void COXSQLClient::Release() {}

CString COXSQLClient::GetProp(const wchar_t* name) {
    return m_props[name];
}

void COXSQLClient::SetProp(const wchar_t* name, const wchar_t* value) {
    m_props.SetAt(name, Text(value));
}

// The pointer leads to the member bag itself, not to a copy: a write through it changes what
// GetProp returns, and it is valid only as long as this client.
COXObject* COXSQLClient::GetProps() {
    return &m_props;
}

// ---- Routing and the remote call ----

int COXSQLClient::ConnectionMethod() {
    int method = m_connMethod.load(std::memory_order_acquire);
    if (method == -1) {
        method = GetAppUserParam(CString(L"AppDBConnMthd"), 0);
        m_connMethod.store(method, std::memory_order_release);
    }
    return method;
}

// The position is tested before the connection method, so positions 0 and 2 reach their accessors
// whatever the method is. Position 3 is not always remote: with method 0 it goes to the service
// like any other remaining position. With method 2, position 3 is Remote and position 1 is
// Nowhere.
COXSQLClient::Route COXSQLClient::RouteOf(int position) {
    if (position == 0)
        return Route::ConfigAccessor;
    if (position == 2)
        return Route::UserDataAccessor;
    int method = ConnectionMethod();
    if (method == 0)
        return Route::Service;
    if (method == 1 || position == 3)
        return Route::Remote;
    return Route::Nowhere;
}

// Every route but ConfigAccessor gives the user-data accessor, so callers must first make sure
// that they hold one of the two accessor routes.
IDataAccessor* COXSQLClient::AccessorOf(Route route) {
    return route == Route::ConfigAccessor ? GetConfigAccessor() : GetUserDataAccessor();
}

IDataAccessor* COXSQLClient::AccessorOrLog(Route route, const wchar_t* operation) {
    IDataAccessor* accessor = AccessorOf(route);
    if (!accessor)
        g_AppLogger.LogError(L"When %s but not find Config Accessor", operation);
    return accessor;
}

// The log line speaks of the Config Accessor on the user-data route too. With configOnly a missing
// user-data accessor is passed back as null without a line; the null itself reaches the caller in
// each case, who has to test it.
IDataAccessor* COXSQLClient::AccessorOrLog(Route route, const wchar_t* operation, const wchar_t* subject,
                                           bool configOnly) {
    IDataAccessor* accessor = AccessorOf(route);
    if (!accessor && (!configOnly || route == Route::ConfigAccessor))
        g_AppLogger.LogError(L"When %s :%s but not find Config Accessor", operation, Text(subject));
    return accessor;
}

// An empty string is the sign of an unanswered call, and CallRemote tests for it before it looks
// at the text as a document.
CString COXSQLClient::RemoteInvoke(const wchar_t* action, const wchar_t* params) {
    return Guarded(L"RemoteInvoke", CString(),
                   [&] { return OXRemoteInvoke(L"GUID_OVSQLICESERVER", action, params); });
}

// The checks run from the outside in: an empty answer, then an error document, then an answer that
// cannot be loaded. Only when all three are passed does the method return 1, so callers read reply
// only after that. The raw text stays in answer even after a failure. An errorFormat must take two
// strings, the subject first and the reason second.
int COXSQLClient::CallRemote(const wchar_t* action, const CString& params, COXXMLParam& reply,
                             CString& answer, CString* error, const RemoteLog& log) {
    answer = RemoteInvoke(action, params.GetString());
    CString reason;
    if (answer.IsEmpty()) {
        // The transport reports the outage itself; one line here until a call is answered again.
        const bool first = !m_unanswered.exchange(true);
        if (error)
            *error = OXRemoteNoAnswerText();
        if (!log.noResponse.IsEmpty()) {
            // The text goes in as an argument, not as the format, because it may hold a whole
            // statement: the percent sign in LIKE 'A%' must not be taken for a placeholder.
            if (first)
                g_AppLogger.LogError(L"%s", log.noResponse);
            else
                g_AppLogger.LogDebug(L"%s", log.noResponse);
        }
        return 0;
    }
    // Any non-empty answer clears the flag, an error document included, since it shows that the
    // server is reachable. The next outage is then logged as an error again.
    m_unanswered = false;
    COXXMLReturnError status(answer.GetString());
    if (!status.IsSuccessed())
        reason = status.GetErrorString();
    else if (!reply.InitFromXML(answer.GetString()))
        reason = kInvalidAnswer;
    else
        return 1;
    // The reason is copied through "%s" because it can be text from the server, in which a percent
    // sign has to stay plain text.
    if (error)
        error->Format(L"%s", reason);
    if (log.errorFormat)
        g_AppLogger.LogError(log.errorFormat, log.subject, reason);
    return 0;
}

// Without a power client the id is -1, and the operations below pass that on to the service or the
// remote request as it is; none of them stops because of it.
int COXSQLClient::GetCurrentUserID() {
    return Guarded(L"GetCurrentUserID", -1, [&] {
        IPowerClient* power = GetPowerClient();
        return power ? power->GetLogonUserID() : -1;
    });
}

// Accessor routes are asked afresh each time. The answers of the service and the transport share
// one cached kind, and m_dbTypeSettings tells which of them, and which settings, it belongs to. A
// result of -1 means that the kind could not be found out and is not cached, so the next call
// tries again.
int COXSQLClient::GetConnDatabaseType(int position) {
    return Guarded(L"GetConnDatabaseType", -1, [&] {
        Route route = RouteOf(position);
        if (route == Route::ConfigAccessor || route == Route::UserDataAccessor) {
            IDataAccessor* accessor = AccessorOf(route);
            return accessor ? accessor->GetDBType() : -1;
        }
        int kind = -1;
        if (route == Route::Service) {
            ISQLServer* service = GetSQLServer();
            if (!service)
                return -1;
            // The service's count of its settings, else a digest of them (odd, so never a count).
            const unsigned long long count = service->GetSettingsCount();
            // Doubling keeps the two sources of the mark apart: a count of 5 gives 10, while a
            // digest is always odd. The mark is taken before the service is asked for its kind, so
            // if the settings change in between, the kind is stored under the old mark and the
            // next call asks again.
            const size_t settings = count ? static_cast<size_t>(count) << 1 : SettingsDigest(*service);
            {
                // The block ends the lock before the service is called, so other threads do not
                // wait for that call. Two threads may therefore both ask, and the later one's kind
                // and mark replace the other's as a pair.
                ScopedLock<CCriticalSection> lock(m_dbTypeLock);
                if (m_dbType != -1 && m_dbTypeSettings == settings)
                    return m_dbType;
            }
            kind = service->GetConnDatabaseType(0);
            if (kind != -1) {
                ScopedLock<CCriticalSection> lock(m_dbTypeLock);
                m_dbType = kind;
                m_dbTypeSettings = settings;
            }
            return kind;
        }
        {
            // Only a kind stored with mark 0 came from the transport; one stored by the service
            // route has another mark and is not used here. Nothing compares settings on this path,
            // so once the transport has answered, the kind is kept until the service route stores
            // another.
            ScopedLock<CCriticalSection> lock(m_dbTypeLock);
            if (m_dbType != -1 && m_dbTypeSettings == 0)
                return m_dbType;
        }
        if (route == Route::Remote) {
            COXXMLParam reply;
            CString answer;
            if (!CallRemote(L"GetConnDatabaseType", CString(), reply, answer, nullptr,
                            {L"GetConnDatabaseType no response", nullptr, CString()}))
                return -1;
            kind = reply.GetIntParam(L"PAM_RESULT");
        }
        // On the Nowhere route no one was asked and kind is still -1, so nothing is stored.
        if (kind != -1) {
            ScopedLock<CCriticalSection> lock(m_dbTypeLock);
            m_dbType = kind;
            m_dbTypeSettings = 0;
        }
        return kind;
    });
}

// ---- Statements ----

int COXSQLClient::ExecuteSQL(const wchar_t* sql, int position, CString* error, int* affected) {
    return Guarded(L"ExecuteSQL", 0, [&] {
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOrLog(route, L"ExecuteSQL");
                return accessor ? accessor->ExecuteSQL(sql, error, affected) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->ExecuteSQL(sql, GetCurrentUserID(), error, affected) : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetStringParam(L"SQL", sql);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // Both log texts are prepared before the call, so that CallRemote can choose
                // between them without knowing the operation. The members are filled by position:
                // the no-answer line, the error format, its subject.
                RemoteLog log{CString(FormatText(L"ExecuteSQL:%s but no response", Text(sql))),
                              L"ExecuteSQL:%s Error:%s", Text(sql)};
                if (!CallRemote(L"ExecuteSQL", request.GetXML(), reply, answer, error, log))
                    return 0;
                int result = reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
                // The count is written only after a successful statement, so on the remote route a
                // caller's variable keeps its old value when the result is 0.
                if (result && affected)
                    *affected = reply.GetIntParam(L"RECORDS_AFFECTED");
                return result;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// A null or empty list is a success with nothing to do and never reaches a database. Otherwise
// each text becomes the SQL of one item, the other members keep their initial values, and
// ExecuteBatchSQL runs them all with transaction 1.
int COXSQLClient::ExecuteSQLs(CStringArray* statements, int position, CString* error) {
    return Guarded(L"ExecuteSQLs", 0, [&] {
        if (!statements || statements->IsEmpty())
            return 1;
        // The vector gets its full size here because batch stores pointers to its elements.
        // Growing it later could move the elements and leave those pointers dangling.
        std::vector<EXESQLITEM> items(static_cast<size_t>(statements->GetSize()));
        CArray<EXESQLITEM*> batch;
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].SQL = statements->GetAt(static_cast<INT_PTR>(i));
            batch.Add(&items[i]);
        }
        return ExecuteBatchSQL(&batch, position, error, 1);
    });
}

// Each item becomes one row, in the order of the array, with its members under the names written
// here. The loop dereferences every pointer, so the array must hold no null item.
CString COXSQLClient::BatchDocument(const CArray<EXESQLITEM*>& items) {
    COXRecordSet rows;
    for (EXESQLITEM* item : items) {
        auto* row = new COXObject;
        rows.Add(row);
        row->SetParamValue(L"SQLTYPE", item->SQLTYPE);
        row->SetAt(L"SQL", item->SQL);
        row->SetAt(L"TABLENAME", item->TABLENAME);
        row->SetAt(L"FIELDNAME", item->FIELDNAME);
        row->SetAt(L"WHERE", item->WHERE);
        row->SetAt(L"LONGTEXT", item->LONGTEXT);
    }
    COXXMLResult document;
    document.FillWithProps(rows, L"SQL", 1);
    return document.GetDoc();
}

// A null list gives 0 here, unlike ExecuteSQLs, which answers 1 for it. An empty list is not
// caught and goes on to the chosen route.
int COXSQLClient::ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int position, CString* error, int transaction) {
    return Guarded(L"ExecuteBatchSQL", 0, [&] {
        if (!items)
            return 0;
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOrLog(route, L"ExecuteSQL");
                return accessor ? accessor->ExecuteBatchSQL(items, error, transaction) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->ExecuteBatchSQL(items, GetCurrentUserID(), error, transaction) : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetStringParam(L"EXESQLS", BatchDocument(*items));
                request.SetIntParam(L"PAM_NEEDTRANS", transaction);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                CString count;
                // The log lines name the batch by its number of statements, not by their text. The
                // number is made a string because CallRemote fills the error format with a string
                // subject.
                count.Format(L"%d", static_cast<int>(items->GetSize()));
                RemoteLog log{CString(FormatText(L"ExecuteBatchSQL of %s statements but no response", count)),
                              L"ExecuteBatchSQL of %s statements Error:%s", count};
                if (!CallRemote(L"ExecuteBatchSQL", request.GetXML(), reply, answer, error, log))
                    return 0;
                return reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// Failure has two values: a missing accessor or service gives 0, while a failed remote call and
// the Nowhere route give -1. A caller that tests only for -1 would take the 0 for an id.
int COXSQLClient::GetNextRecordID(const wchar_t* table, const wchar_t* field, int position, CString* error,
                                  int multiThread) {
    return Guarded(L"GetNextRecordID", -1, [&] {
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOrLog(route, L"GetNextRecordID", table);
                return accessor ? accessor->GetNextID(table, field, error, multiThread) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->GetNextRecordID(table, field, error, multiThread) : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                request.SetStringParam(L"TABLENAME", table);
                request.SetStringParam(L"FIELDNAME", field);
                request.SetIntParam(L"MULTITHREAD", multiThread);
                COXXMLParam reply;
                CString answer;
                RemoteLog log{CString(FormatText(L"When GetNextRecordID :%s But no Response", Text(table))),
                              L"When GetNextRecordID : %s Error:%s", Text(table)};
                if (!CallRemote(L"GetNextRecordID", request.GetXML(), reply, answer, error, log))
                    return -1;
                return reply.GetIntParam(L"PAM_RESULT");
            }
            case Route::Nowhere:
                break;
        }
        return -1;
    });
}

// ---- Long values ----

int COXSQLClient::GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position,
                            BYTE** data, int* length, CString* error) {
    return Guarded(L"GetDBBlob", 0, [&] {
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOf(route);
                return accessor ? accessor->GetDBBlob(table, field, where, reinterpret_cast<char**>(data),
                                                      length, error)
                                : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service
                           ? service->GetDBBlob(table, field, where, data, length, GetCurrentUserID(), error)
                           : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                request.SetStringParam(L"TABLENAME", table);
                request.SetStringParam(L"FIELDNAME", field);
                request.SetStringParam(L"WHERE", where);
                COXXMLParam reply;
                CString answer;
                // This is a description for the log line only and is not sent; the server gets the
                // table, field and condition as separate parameters.
                CString subject(
                    FormatText(L"SELECT %s<BLOB> FROM %s WHERE %s", Text(field), Text(table), Text(where)));
                // With an empty first text an unanswered call writes no line of its own, but error
                // still receives the no-answer text.
                if (!CallRemote(L"GetDBBlob", request.GetXML(), reply, answer, error,
                                {CString(), L"%s Error:%s", subject}))
                    return 0;
                // Both results are reset before the parse, so a successful answer from which
                // ParseBYTES writes nothing leaves null and 0 together with the return value 1.
                // After a failed call this line is not reached and the caller's variables are
                // unchanged.
                if (data)
                    *data = nullptr;
                if (length)
                    *length = 0;
                COXStringHelper::ParseBYTES(reply.GetStringParam(L"DATA"), data, length);
                return 1;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

int COXSQLClient::SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position,
                            const BYTE* data, int length, int rawBytes, CString* error) {
    return Guarded(L"SetDBBlob", 0, [&] {
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOf(route);
                return accessor ? accessor->SetDBBlob(table, field, where, data, length, rawBytes, error) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                // The service takes the user id before rawBytes, while the accessor takes no user
                // id at all. Both are int, so the compiler would accept them in the wrong order.
                return service ? service->SetDBBlob(table, field, where, data, length, GetCurrentUserID(),
                                                    rawBytes, error)
                               : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                request.SetStringParam(L"TABLENAME", table);
                request.SetStringParam(L"FIELDNAME", field);
                request.SetStringParam(L"WHERE", where);
                // The bytes travel as text. A null pointer or a length of 0 or less is sent as an
                // empty DATA, so the request has the same parameters in every case.
                request.SetStringParam(
                    L"DATA", data && length > 0 ? COXStringHelper::toString(data, length) : CString());
                request.SetStringParam(L"BLOBDATA", COXStringHelper::toString(rawBytes));
                COXXMLParam reply;
                CString answer;
                CString subject(
                    FormatText(L"UPDATE %s SET %s=<BLOB>WHERE %s", Text(table), Text(field), Text(where)));
                // The result of CallRemote is the result of the operation: an answer that is no
                // error document and can be loaded counts as written, and no PAM_RESULT is read as
                // in ExecuteSQL.
                return CallRemote(L"SetDBBlob", request.GetXML(), reply, answer, error,
                                  {CString(), L"%s Error:%s", subject});
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// ---- Scripts ----

int COXSQLClient::RunScriptSQL(const wchar_t* script, int position, CString* error) {
    return Guarded(L"RunScriptSQL", 0, [&] {
        COXObject params;
        params.SetParamValue(L"PAM_SQLEXEPOS", position);
        IComClientObject* metadata = GetClientObject();
        CString answer;
        if (metadata) {
            answer = metadata->RunScript(script, L"main", params.ToXML().GetString());
        } else {
            // The missing metadata object is put into an error document of the same form as a
            // script's answer, so the code below fills error and writes the log line for both
            // cases.
            COXXMLReturnError missing(0, L"No metadata object to run the script");
            answer = missing.GetDoc();
        }
        COXXMLReturnError status(answer.GetString());
        if (status.IsSuccessed())
            return 1;
        if (error)
            error->Format(L"%s", status.GetErrorString());
        g_AppLogger.LogError(L"Run script error:%s", status.GetErrorString());
        return 0;
    });
}
