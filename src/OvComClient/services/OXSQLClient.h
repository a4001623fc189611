// COXSQLClient: the SQL client (ISQLClient). The module keeps one instance, registered under
// "GUID_OVAPPSQLCLIENT"; tests may make their own. It holds no connection: every operation is
// routed by its execute position to the configuration or user-data accessor, the in-process SQL
// service (with the logged-on user's id) or the remote-call transport (service
// "GUID_OVSQLICESERVER", one named action per operation, documents of COXXMLParam).
//
// A remote answer that is empty ("no response"), an error document or not well formed fails the
// operation; an error document's text reaches the caller's error text before the log line is
// written, a malformed answer gives "无效的返回数据".
//
// Thread safety: any thread may call it. The two caches (the connection method, read once from
// the user parameter "AppDBConnMthd", and the application database's kind) are atomic; the
// property bag of the IComObjBase operations is not guarded.
#pragma once

#include <atomic>
#include <optional>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/services/ISQLClient.h"

class IDataAccessor;
class COXXMLParam;

class COXSQLClient : public ISQLClient, public CObject {
public:
    COXSQLClient();
    ~COXSQLClient() override;
    COXSQLClient(const COXSQLClient&) = delete;
    COXSQLClient& operator=(const COXSQLClient&) = delete;

    // Appends the row to the own bag; 1.
    int InitProps(COXObject* row) override;
    // Does nothing: the object is a singleton.
    void Release() override;
    CString GetProp(const wchar_t* name) override;
    void SetProp(const wchar_t* name, const wchar_t* value) override;
    COXObject* GetProps() override;

    CString GetResInstName(int resId, int recordId, int position, CString* error) override;
    int GetConnDatabaseType(int position) override;
    int CreateDBTable(const wchar_t* ddl, int position, CString* error) override;
    int IsHasTable(const wchar_t* table, int position, CString* error) override;
    int IsTableHasField(const wchar_t* table, const wchar_t* field, int position, CString* error) override;
    int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int position, CString* error) override;
    int CreateFieldIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key, int position,
                         CString* error) override;
    int CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                         int position, CString* error) override;
    int RenameTableName(const wchar_t* oldName, const wchar_t* newName, int position,
                        CString* error) override;
    int AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField, int fieldType,
                        int fieldLen, int position, CString* error) override;
    int DropTableField(const wchar_t* table, const wchar_t* field, int position, CString* error) override;
    // Remote: every entry of the answer's "RECORD" list becomes a field; 1 whatever their number.
    int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int position,
                       CString* error) override;
    int DropDBTable(const wchar_t* table, int position, CString* error) override;
    int CheckIsHasRecord(int resId, int resPosition, int position, COXObject* record, int addNew,
                         int* foundId, CString* error) override;
    int CheckRecordIsValid(int resId, int resPosition, int position, COXObject* record,
                           CString* error) override;
    int ExecuteSQLs(CStringArray* statements, int position, CString* error) override;
    int ExecuteSQL(const wchar_t* sql, int position, CString* error, int* affected) override;
    int GetNextRecordID(const wchar_t* table, const wchar_t* field, int position, CString* error,
                        int multiThread) override;
    int ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* result, int position, CString* error) override;
    int ReadQueryRecord(const wchar_t* sql, COXObject* record, int position, CString* error) override;
    // A template without a key field: the language text "IDS_COMCLIENT_TABLENOKEYWORD" (section
    // "APPCOMCLIENT") in error, 0.
    int ReadResTableRecord(int resId, int recordId, int position, int resPosition, COXObject* record,
                           CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* records, int position, CString* error,
                         int serverSide = 0) override;
    int ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* records, int position, int* pageNo,
                             int pageSize, int* pageCount, int* recordCount, CString* error,
                             int serverSide = 0) override;
    int ReadIntegerField(const wchar_t* sql, const wchar_t* field, int position, CString* error) override;
    CString ReadStringField(const wchar_t* sql, const wchar_t* field, int position, CString* error) override;
    int ReadIntegerFields(const wchar_t* sql, const wchar_t* field, int position, CUIntArray* values,
                          CString* error) override;
    int ReadStringFields(const wchar_t* sql, const wchar_t* field, int position, CStringArray* values,
                         CString* error) override;
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int position, CString* error, int transaction) override;
    int RunScriptSQL(const wchar_t* script, int position, CString* error) override;
    // Remote: the record travels as its XML; log lines show it with its passwords masked.
    int AddNewResTableRecord(int resId, int* recordId, COXObject* record, int position, int resPosition,
                             CString* error, int* errorCode) override;
    int CheckResRecordFits(int resId, const COXObject* record, int position, int resPosition,
                           CString* error) override;
    // Remote only with the connection method 1 (position 3 of another method does nothing).
    int UpdateResTableRecord(int resId, int recordId, COXObject* record, int position, int resPosition,
                             CString* error, int* errorCode) override;
    int DeleteResTableRecord(int resId, int recordId, int position, int resPosition, CString* error) override;
    int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position, BYTE** data,
                  int* length, CString* error) override;
    int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position,
                  const BYTE* data, int length, int rawBytes, CString* error) override;
    CString RemoteInvoke(const wchar_t* action, const wchar_t* params) override;
    int GetCurrentUserID() override;

    int ExecuteSQL(const wchar_t* sql, const CStringArray& values, int position, CString* error,
                   int* affected) override;
    int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* record, int position,
                        CString* error) override;
    int ReadIntegerField(const wchar_t* sql, const CStringArray& values, const wchar_t* field, int position,
                         CString* error) override;
    CString ReadStringField(const wchar_t* sql, const CStringArray& values, const wchar_t* field,
                            int position, CString* error) override;
    int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                      CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records, int position,
                         CString* error) override;
    int ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records,
                             int position, int* pageNo, int pageSize, int* pageCount, int* recordCount,
                             CString* error) override;

private:
    // Where a position's work goes.
    enum class Route { ConfigAccessor, UserDataAccessor, Service, Remote, Nowhere };
    // The log lines of one remote operation: an empty noResponse writes nothing for an empty
    // answer; errorFormat (may be null) is filled with its subject text and the error text.
    struct RemoteLog {
        CString noResponse;
        const wchar_t* errorFormat = nullptr;
        CString subject;
    };

    Route RouteOf(int position);
    // The route of the record checks: the application database whatever the position.
    Route CheckRouteOf(int position);
    // The cached connection method, read on first need.
    int ConnectionMethod();
    // The accessor of an accessor route; null when it is not registered.
    static IDataAccessor* AccessorOf(Route route);
    // AccessorOf; a null one is logged as "When <operation>[ :<subject>] but not find Config
    // Accessor" (with configOnly, only on the configuration route).
    static IDataAccessor* AccessorOrLog(Route route, const wchar_t* operation);
    static IDataAccessor* AccessorOrLog(Route route, const wchar_t* operation, const wchar_t* subject,
                                        bool configOnly = false);
    // Sends the action and loads a usable answer into reply (1); 0 after a failure, logged as
    // log says and with its reason in error.
    int CallRemote(const wchar_t* action, const CString& params, COXXMLParam& reply, CString& answer,
                   CString* error, const RemoteLog& log);
    // The remote reads of rows: the "RECORD" entry (single) or list of an answer; a list's columns
    // from its "FIELD" list when the server sends one.
    static void ReadRecordEntry(const CString& answer, COXObject* record);
    static void ReadRecordList(const CString& answer, COXRecordSet* records);
    // The batch document of the transport.
    static CString BatchDocument(const CArray<EXESQLITEM*>& items);

    // The work of an accessor or service route: onAccessor(accessor) or onService(service, user
    // id), 0 when the accessor or service is missing; nothing for the remote and no route.
    template <class OnAccessor, class OnService>
    std::optional<int> LocalRoute(Route route, const wchar_t* operation, OnAccessor& onAccessor,
                                  OnService& onService);
    // The rows of a query, one page of them when paged.
    int ReadRows(const wchar_t* sql, COXRecordSet* records, int position, int* pageNo, int pageSize,
                 int* pageCount, int* recordCount, CString* error, int serverSide, bool paged);
    // A table operation on every route: onAccessor(accessor), onService(service, user id), or
    // the remote action with the elements of fillRequest(request) and "PAM_USERID", whose
    // successful answer onReply(answer, reply) reads. subject names it in the log lines.
    template <class OnAccessor, class OnService, class FillRequest, class OnReply>
    int TableOperation(const wchar_t* operation, const wchar_t* subject, int position, CString* error,
                       OnAccessor onAccessor, OnService onService, FillRequest fillRequest, OnReply onReply);
    // An operation of this process's connections only: the accessor or the service; the remote
    // route answers 0 with a text.
    template <class OnAccessor, class OnService>
    int LocalTableOperation(const wchar_t* operation, int position, CString* error, OnAccessor onAccessor,
                            OnService onService);
    // The bound route: the accessor, the service, or the remote service with the values in the
    // request ("PAM_SQLVALUES", one "ELE" each, and their count "PAM_SQLVALUECOUNT"); fillRequest adds
    // the operation's own parameters to the remote request.
    template <class OnAccessor, class OnService, class OnReply, class FillRequest = void (*)(COXXMLParam&)>
    int BoundOperation(
        const wchar_t* operation, const wchar_t* sql, const CStringArray& values, int position,
        CString* error, OnAccessor onAccessor, OnService onService, OnReply onReply,
        FillRequest fillRequest = [](COXXMLParam&) {});
    int ReadBatchAtPosition(CArray<EXESQLITEM*>* items, COXObject* result, int position, CString* error);

    COXObject m_props;
    std::atomic<int> m_connMethod{-1};
    // The application database's kind as last answered, and a digest of the service's connection
    // settings it was answered for (0 for the transport): other settings are another database.
    // A call went unanswered (the server away): later ones log no line until one is answered.
    std::atomic<bool> m_unanswered{false};
    CCriticalSection m_dbTypeLock;
    int m_dbType GUARDED_BY(m_dbTypeLock) = -1;
    size_t m_dbTypeSettings GUARDED_BY(m_dbTypeLock) = 0;
};
