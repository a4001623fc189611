// The SQL client: reading records, fields and batches of values.
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComClient/services/OXSQLClientGuard.h"
#include "OvComServer/ISQLServer.h"

using sqlclient::Guarded;
using sqlclient::Text;

// Fills record from the RECORD entry the reader stands on. An answer without one leaves record as
// it was, so the callers clear it beforehand, and they still report success.
void COXSQLClient::ReadRecordEntry(const CString& answer, COXObject* record) {
    COXMarkup document;
    document.SetDoc(answer);
    COXXMLReader reader(&document, L"RECORD", 0);
    if (!reader.End())
        reader.FillToPropertys(record);
}

// Appends one new row per RECORD entry and then rebuilds the column list. Rows already in the set
// stay, since nothing here clears them.
void COXSQLClient::ReadRecordList(const CString& answer, COXRecordSet* records) {
    COXMarkup document;
    document.SetDoc(answer);
    {
        // The block ends this reader before a second one is opened on the same document.
        COXXMLReader reader(&document, L"RECORD", 1);
        for (; !reader.End(); reader.MoveNext()) {
            // The row joins the set before it is filled, so an exception during filling does not
            // leave it known to this local pointer alone.
            auto* row = new COXObject;
            records->Add(row);
            reader.FillToPropertys(row);
        }
    }
    // The columns in order, when the server sends them (an older one does not).
    COXXMLReader columns(&document, L"FIELD", 1);
    // Without FIELD entries the set keeps the field list it already has.
    if (columns.End())
        return;
    // The list is replaced, not merged: the order of the FIELD entries becomes the order of the
    // columns.
    records->RemoveAllFields();
    for (; !columns.End(); columns.MoveNext()) {
        COXField field;
        columns.FillToPropertys(&field);
        records->GetFields()->Add(field);
    }
}

// Reads one record over whichever route the position selects. The result tells whether the read
// went through, not whether a row matched: on the remote route an answer without a RECORD entry
// still gives 1 and leaves the record empty.
int COXSQLClient::ReadQueryRecord(const wchar_t* sql, COXObject* record, int position, CString* error) {
    return Guarded(L"ReadQueryRecord", 0, [&] {
        if (!record)
            return 0;
        // Cleared before a route is chosen, so a read that fails later cannot leave values of an
        // earlier query behind.
        record->ClearAll();
        Route route = RouteOf(position);
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOrLog(route, L"ReadQueryRecord", sql, true);
                return accessor ? accessor->ReadRecord(sql, record, error) : 0;
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                return service ? service->ReadQueryRecord(sql, record, GetCurrentUserID(), error) : 0;
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetStringParam(L"SQL", sql);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                COXXMLParam reply;
                CString answer;
                // The first text is complete, with the SQL already in it; the second is still a
                // format whose %s places are open when it is passed on.
                RemoteLog log{CString(FormatText(L"When ReadQueryRecord :%s But no Response", Text(sql))),
                              L"When ReadQueryRecord :%s Error:%s", Text(sql)};
                if (!CallRemote(L"ReadQueryRecord", request.GetXML(), reply, answer, error, log))
                    return 0;
                ReadRecordEntry(answer, record);
                return 1;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// The plain read has no page arguments; ReadRows copes with the null pointers passed for them.
int COXSQLClient::ReadQueryRecords(const wchar_t* sql, COXRecordSet* records, int position, CString* error,
                                   int serverSide) {
    return ReadRows(sql, records, position, nullptr, 0, nullptr, nullptr, error, serverSide, false);
}

// Same path as the plain read, with paged set. The page number goes in and out through pageNo,
// while pageCount and recordCount are outputs and may be null on the remote route.
int COXSQLClient::ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* records, int position, int* pageNo,
                                       int pageSize, int* pageCount, int* recordCount, CString* error,
                                       int serverSide) {
    return ReadRows(sql, records, position, pageNo, pageSize, pageCount, recordCount, error, serverSide,
                    true);
}

// Shared body of the plain and the paged read; paged selects the operation name, the method called
// on the accessor or service, and the extra request fields. The set is not cleared here, so on the
// remote route new rows are added behind those it already holds.
int COXSQLClient::ReadRows(const wchar_t* sql, COXRecordSet* records, int position, int* pageNo, int pageSize,
                           int* pageCount, int* recordCount, CString* error, int serverSide, bool paged) {
    const wchar_t* operation = paged ? L"ReadQueryPageRecords" : L"ReadQueryRecords";
    return Guarded(operation, 0, [&] {
        if (!records)
            return 0;
        // Stands in for a missing pageNo, so that the code below can read and write *pageNo
        // freely. The caller then gets page 1 and is not told the page number that came back.
        int localPage = 1;
        if (!pageNo)
            pageNo = &localPage;
        // A server-side read takes the application-database route whatever its position.
        Route route = RouteOf(serverSide && (position == 0 || position == 2) ? 1 : position);
        // Only the route is remapped. With serverSide set, position 2 is routed as 1 and position
        // 3 stays 3, but the Service and Remote cases below still pass on the position the caller
        // gave.
        switch (route) {
            case Route::ConfigAccessor:
            case Route::UserDataAccessor: {
                IDataAccessor* accessor = AccessorOrLog(route, operation, sql, true);
                if (!accessor)
                    return 0;
                // The accessor calls take neither serverSide nor position; both matter only to the
                // service and the communication server.
                return paged ? accessor->ReadRecords(sql, records, pageNo, pageSize, pageCount, recordCount,
                                                     error)
                             : accessor->ReadQueryRecords(sql, records, error);
            }
            case Route::Service: {
                ISQLServer* service = GetSQLServer();
                if (!service)
                    return 0;
                int userId = GetCurrentUserID();
                return paged ? service->ReadQueryPageRecords(sql, records, pageNo, pageSize, pageCount,
                                                             recordCount, userId, error, serverSide, position)
                             : service->ReadQueryRecords(sql, records, userId, error, serverSide, position);
            }
            case Route::Remote: {
                COXXMLParam request;
                request.SetStringParam(L"SQL", sql);
                // The server is told the wanted page by these two fields; a plain read leaves them
                // out.
                if (paged) {
                    request.SetIntParam(L"PAGENO", *pageNo);
                    request.SetIntParam(L"PAGESIZE", pageSize);
                }
                request.SetIntParam(L"PAM_RMTSQLFLAG", serverSide);
                request.SetIntParam(L"PAM_SQLEXEPOS", position);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                // Filled before the call, while *pageNo still holds the requested page; the reply
                // may overwrite it. The paged subject carries page number and size, so log entries
                // for different pages of one statement can be told apart.
                RemoteLog log;
                if (paged) {
                    log.noResponse = CString(
                        FormatText(L"When ReadQueryPageRecords :%s PageNo:%d PageSize=%d but no Response",
                                   Text(sql), *pageNo, pageSize));
                    log.subject =
                        CString(FormatText(L"%s PageNo:%d PageSize=%d", Text(sql), *pageNo, pageSize));
                    log.errorFormat = L"When ReadQueryPageRecords :%s Error:%s";
                } else {
                    log.noResponse =
                        CString(FormatText(L"When ReadQueryRecords :%s But no Response", Text(sql)));
                    log.subject = Text(sql);
                    log.errorFormat = L"When ReadQueryRecords :%s Error:%s";
                }
                COXXMLParam reply;
                CString answer;
                if (!CallRemote(operation, request.GetXML(), reply, answer, error, log))
                    return 0;
                // The paging figures are direct children of the answer's first element, beside the
                // rows, so they are collected in a walk of their own.
                if (paged) {
                    COXMarkup document;
                    document.SetDoc(answer);
                    document.FindElem();
                    while (document.FindChildElem()) {
                        CString tag = document.GetChildTagName();
                        // Each child is parsed as a number before its tag is known; the value is
                        // used for the three paging tags and dropped for the others.
                        int value = COXStringHelper::ParseINT(document.GetChildData());
                        // A null pageCount or recordCount makes its tag match no branch, so that
                        // figure is skipped. A figure missing from the answer leaves the caller's
                        // variable unchanged.
                        if (tag == L"PAGECOUNT" && pageCount)
                            *pageCount = value;
                        else if (tag == L"RECORDCOUNT" && recordCount)
                            *recordCount = value;
                        else if (tag == L"PAGENO")
                            *pageNo = value;
                    }
                }
                // This parses the answer again into its own document, so where the walk above
                // stopped does not matter.
                ReadRecordList(answer, records);
                return 1;
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// Answers -1 when the read fails, the field is absent or an exception escapes. A stored -1 looks
// the same to the caller.
int COXSQLClient::ReadIntegerField(const wchar_t* sql, const wchar_t* field, int position, CString* error) {
    return Guarded(L"ReadIntegerField", -1, [&] {
        COXObject record;
        CString value;
        // Lookup, unlike GetValue, reports whether the field was there, which is what separates a
        // missing field from a value to parse.
        if (!ReadQueryRecord(sql, &record, position, error) || !record.Lookup(field, value))
            return -1;
        return COXStringHelper::ParseINT(value);
    });
}

// A failed read gives an empty string, which the caller cannot tell from an empty value by the
// result alone.
CString COXSQLClient::ReadStringField(const wchar_t* sql, const wchar_t* field, int position,
                                      CString* error) {
    return Guarded(L"ReadStringField", CString(), [&] {
        COXObject record;
        if (!ReadQueryRecord(sql, &record, position, error))
            return CString();
        return record.GetValue(field);
    });
}

// Appends one number per row, in row order, and does not empty the array first. The values are
// unsigned: a field holding -1 arrives as 4294967295.
int COXSQLClient::ReadIntegerFields(const wchar_t* sql, const wchar_t* field, int position,
                                    CUIntArray* values, CString* error) {
    return Guarded(L"ReadIntegerFields", 0, [&] {
        COXRecordSet records;
        // The array is tested first, so no query is run when there is nowhere to put its values.
        if (!values || !ReadQueryRecords(sql, &records, position, error, 0))
            return 0;
        for (int i = 0; i < records.GetCount(); ++i)
            values->Add(static_cast<UINT>(COXStringHelper::ParseINT(records.GetAt(i)->GetValue(field))));
        return 1;
    });
}

// Appends the field of each row in row order. If the array held 3 strings before, row 0 lands at
// index 3.
int COXSQLClient::ReadStringFields(const wchar_t* sql, const wchar_t* field, int position,
                                   CStringArray* values, CString* error) {
    return Guarded(L"ReadStringFields", 0, [&] {
        COXRecordSet records;
        if (!values || !ReadQueryRecords(sql, &records, position, error, 0))
            return 0;
        for (int i = 0; i < records.GetCount(); ++i)
            values->Add(records.GetAt(i)->GetValue(field));
        return 1;
    });
}

// Sends a whole batch over one route in a single call and collects the values in one object. The
// items must all belong to this position and the pointers must not be null; ReadBatchQuery sees to
// both, and its guard also catches what is thrown here.
int COXSQLClient::ReadBatchAtPosition(CArray<EXESQLITEM*>* items, COXObject* result, int position,
                                      CString* error) {
    Route route = RouteOf(position);
    switch (route) {
        case Route::ConfigAccessor:
        case Route::UserDataAccessor: {
            IDataAccessor* accessor = AccessorOf(route);
            return accessor ? accessor->ReadBatchSQLRecord(items, result, error) : 0;
        }
        case Route::Service: {
            ISQLServer* service = GetSQLServer();
            return service ? service->ReadBatchQuery(items, result, GetCurrentUserID(), error) : 0;
        }
        case Route::Remote: {
            COXXMLParam request;
            // All statements travel as one document, so the remote batch costs one call however
            // many items it has.
            request.SetStringParam(L"EXESQLS", BatchDocument(*items));
            request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
            COXXMLParam reply;
            CString answer;
            CString count;
            // The log names the number of statements instead of their text. It is formatted to a
            // string because it also serves as the log subject.
            count.Format(L"%d", static_cast<int>(items->GetSize()));
            RemoteLog log{CString(FormatText(L"ReadBatchQuery of %s statements but no response", count)),
                          nullptr, count};
            if (!CallRemote(L"ReadBatchQuery", request.GetXML(), reply, answer, error, log))
                return 0;
            ReadRecordEntry(answer, result);
            return 1;
        }
        case Route::Nowhere:
            return 1;  // nothing is read at this position; the other positions still are
    }
    return 0;
}

// Works in two passes. The items whose ItemFlag equals position are read together first; the
// others follow one at a time in list order, each able to use the values found before it. The
// first failure ends the batch with 0, and values read until then stay in result.
int COXSQLClient::ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* result, int position,
                                 CString* error) {
    return Guarded(L"ReadBatchQuery", 0, [&] {
        if (!items || !result)
            return 0;
        result->ClearAll();
        // Holds borrowed pointers; the items still belong to the caller's array.
        CArray<EXESQLITEM*> own;
        for (EXESQLITEM* item : *items) {
            if (item->ItemFlag == position)
                own.Add(item);
        }
        // With no item at this position the first pass is skipped, and the second starts from an
        // empty result.
        if (!own.IsEmpty() && !ReadBatchAtPosition(&own, result, position, error))
            return 0;
        for (EXESQLITEM* item : *items) {
            if (item->ItemFlag == position)
                continue;
            // Values read so far fill the item's macros as bound values, never as SQL text.
            EXESQLITEM filled = *item;
            // The macros are filled in the copy, so the caller's item keeps its template text and
            // can be used again.
            CStringArray bound;
            COXObject values;
            // SQLTYPE 0 gathers its values in bound. The other types go through ReplaceParam,
            // which leaves bound empty, and so take the batch path below.
            if (filled.SQLTYPE == 0)
                COXStringHelper::ReplaceSQLParam(filled.SQL, bound, result, CString());
            else
                COXStringHelper::ReplaceParam(filled.SQL, result, CString());
            if (!bound.IsEmpty()) {
                if (!ReadQueryRecord(filled.SQL, bound, &values, filled.ItemFlag, error))
                    return 0;
            } else {
                // The recursion ends after one level: the copy is passed with its own ItemFlag as
                // the position, so the inner call reads it in the first pass and skips it in the
                // second. With position 0 and flags 0, 1, 0, 2, the two 0 items share one call,
                // then 1 and 2 get one each.
                CArray<EXESQLITEM*> single;
                single.Add(&filled);
                if (!ReadBatchQuery(&single, &values, filled.ItemFlag, error))
                    return 0;
            }
            // Appended before the next item is handled, because that item's macros may refer to
            // these values. The order of the items therefore matters.
            result->Append(values);
        }
        return 1;
    });
}

// ---- Bound forms ----

template <class OnAccessor, class OnService, class OnReply, class FillRequest>
int COXSQLClient::BoundOperation(const wchar_t* operation, const wchar_t* sql, const CStringArray& values,
                                 int position, CString* error, OnAccessor onAccessor, OnService onService,
                                 OnReply onReply, FillRequest fillRequest) {
    // Common path of the operations with bound values. The caller supplies one callback per local
    // route and one that turns the remote reply into a result; request building, logging and the
    // exception guard are kept here.
    return Guarded(operation, 0, [&] {
        const Route route = RouteOf(position);
        // A local result of 0 is final too: the test is on the optional being engaged, so a failed
        // local call is not tried again remotely.
        if (std::optional<int> local = LocalRoute(route, operation, onAccessor, onService))
            return *local;
        switch (route) {
            // LocalRoute has already returned for these three; they are listed so that the switch
            // names each route.
            case Route::ConfigAccessor:
            case Route::UserDataAccessor:
            case Route::Service:
                break;
            case Route::Remote: {
                COXXMLParam request;
                request.SetStringParam(L"SQL", sql);
                // The values travel beside the statement instead of inside it, and their number is
                // sent separately.
                request.SetStringArrayParam(L"PAM_SQLVALUES", &values);
                request.SetIntParam(L"PAM_SQLVALUECOUNT", static_cast<int>(values.GetSize()));
                request.SetIntParam(L"PAM_SQLEXEPOS", position);
                request.SetIntParam(L"PAM_USERID", GetCurrentUserID());
                // Lets an operation add its own fields; it has to run before GetXML turns the
                // request into text.
                fillRequest(request);
                COXXMLParam reply;
                CString answer;
                RemoteLog log{CString(FormatText(L"%s:%s but no response", operation, Text(sql))),
                              L"%s Error:%s", Text(sql)};
                if (!CallRemote(operation, request.GetXML(), reply, answer, error, log))
                    return 0;
                return onReply(reply, answer);
            }
            case Route::Nowhere:
                break;
        }
        return 0;
    });
}

// On the remote route affected is written only when the statement succeeded, so after a failure it
// still holds the caller's value.
int COXSQLClient::ExecuteSQL(const wchar_t* sql, const CStringArray& values, int position, CString* error,
                             int* affected) {
    return BoundOperation(
        L"ExecuteSQL", sql, values, position, error,
        [&](IDataAccessor& accessor) { return accessor.ExecuteSQL(sql, values, error, affected); },
        [&](ISQLServer& service, int userId) {
            return service.ExecuteSQL(sql, values, userId, error, affected);
        },
        [&](COXXMLParam& reply, const CString&) {
            int result = reply.GetBoolParam(L"PAM_RESULT") ? 1 : 0;
            if (result && affected)
                *affected = reply.GetIntParam(L"RECORDS_AFFECTED");
            return result;
        });
}

// Bound counterpart of the read above, with the same contract: null record gives 0, and the record
// is emptied before any route is tried. The callbacks capture by reference, which holds because
// BoundOperation runs them before it returns.
int COXSQLClient::ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* record,
                                  int position, CString* error) {
    if (!record)
        return 0;
    record->ClearAll();
    return BoundOperation(
        L"ReadQueryRecord", sql, values, position, error,
        [&](IDataAccessor& accessor) { return accessor.ReadRecord(sql, values, record, error); },
        [&](ISQLServer& service, int userId) {
            return service.ReadQueryRecord(sql, values, record, userId, error);
        },
        [&](COXXMLParam&, const CString& answer) {
            ReadRecordEntry(answer, record);
            return 1;
        });
}

// As in the unbound form, -1 covers a failed read, a missing field and an exception.
int COXSQLClient::ReadIntegerField(const wchar_t* sql, const CStringArray& values, const wchar_t* field,
                                   int position, CString* error) {
    return Guarded(L"ReadIntegerField", -1, [&] {
        COXObject record;
        CString value;
        if (!ReadQueryRecord(sql, values, &record, position, error) || !record.Lookup(field, value))
            return -1;
        return COXStringHelper::ParseINT(value);
    });
}

// The set is not cleared, so remote rows are added to those it already holds.
int COXSQLClient::ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records,
                                   int position, CString* error) {
    if (!records)
        return 0;
    return BoundOperation(
        L"ReadQueryRecords", sql, values, position, error,
        [&](IDataAccessor& accessor) { return accessor.ReadQueryRecords(sql, values, records, error); },
        [&](ISQLServer& service, int userId) {
            return service.ReadQueryRecords(sql, values, records, userId, error);
        },
        [&](COXXMLParam&, const CString& answer) {
            ReadRecordList(answer, records);
            return 1;
        });
}

// Hands rows to the sink instead of building a record set, which only the service route offers. -1
// means that no service could take the query and nothing was read, so the caller can choose
// another read; an exception gives 0, possibly after the sink has received some rows.
int COXSQLClient::ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink,
                                int position, CString* error) {
    return Guarded(L"ReadQueryRows", 0, [&] {
        if (RouteOf(position) != Route::Service)
            return -1;
        ISQLServer* service = GetSQLServer();
        return service ? service->ReadQueryRows(sql, values, sink, GetCurrentUserID(), error) : -1;
    });
}

int COXSQLClient::ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records,
                                       int position, int* pageNo, int pageSize, int* pageCount,
                                       int* recordCount, CString* error) {
    if (!records)
        return 0;
    // Copied up front so the request can be built even when pageNo is null, which asks for page 1.
    // The local routes get the pointer itself, null or not.
    int wantedPage = pageNo ? *pageNo : 1;
    return BoundOperation(
        L"ReadQueryPageRecords", sql, values, position, error,
        [&](IDataAccessor& accessor) {
            return accessor.ReadRecords(sql, values, records, pageNo, pageSize, pageCount, recordCount,
                                        error);
        },
        [&](ISQLServer& service, int userId) {
            return service.ReadQueryPageRecords(sql, values, records, pageNo, pageSize, pageCount,
                                                recordCount, userId, error);
        },
        [&](COXXMLParam& reply, const CString& answer) {
            // Here the paging figures are parameters of the reply, whereas the unbound form picks
            // them out of the answer document. Each is written only if the caller wants it.
            if (pageNo)
                *pageNo = reply.GetIntParam(L"PAGENO");
            if (pageCount)
                *pageCount = reply.GetIntParam(L"PAGECOUNT");
            if (recordCount)
                *recordCount = reply.GetIntParam(L"RECORDCOUNT");
            ReadRecordList(answer, records);
            return 1;
        },
        [&](COXXMLParam& request) {
            request.SetIntParam(L"PAGENO", wantedPage);
            request.SetIntParam(L"PAGESIZE", pageSize);
        });
}

// Like the unbound form, answers an empty string when the read fails.
CString COXSQLClient::ReadStringField(const wchar_t* sql, const CStringArray& values, const wchar_t* field,
                                      int position, CString* error) {
    return Guarded(L"ReadStringField", CString(), [&] {
        COXObject record;
        if (!ReadQueryRecord(sql, values, &record, position, error))
            return CString();
        return record.GetValue(field);
    });
}
