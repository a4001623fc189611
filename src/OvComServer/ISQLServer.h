// ISQLServer: the application SQL service, registered under "GUID_OVAPPSQLSERVER" and found by
// GetSQLServer; the observer (IDbConsumer) of its pooled connections. The operations are in the
// interface's fixed order, which callers in other modules rely on.
//
// Every operation has a neutral body here (0, null, FALSE, empty text; -1 for the kind), so that a
// test double overrides only what it needs; COvAppSQLServer implements them.
// The position argument of an operation carries the caller's user id, which the service does not
// use; execPosition is the caller's execute position. An error output (may be null) receives the
// failure text.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppDBAMod/IDbConnection.h"

class COXField;
class COXObject;
class COXRecordSet;
class IResObject;
class ISysTableField;

class ISQLServer : public IDbConsumer {
public:
    ~ISQLServer() override;

    // The engine kind of a connection of the key; -1 when none can be had or the settings name
    // no engine.
    virtual int GetConnDatabaseType(int key) {
        (void)key;
        return -1;
    }
    // Copies the stored settings into out and answers out.
    virtual DBCONNINFO* GetAppDBConnInfo(DBCONNINFO* out, int key) {
        (void)key;
        return out;
    }
    // Stores a copy of in and answers in.
    virtual DBCONNINFO* SetAppDBConnInfo(int key, DBCONNINFO* in) {
        (void)key;
        return in;
    }
    // Loads the settings from the user parameters, stores them and upgrades the database.
    virtual BOOL ConnectAppDatabase(CString* error) {
        (void)error;
        return FALSE;
    }
    virtual int ReservedOp(int value) {
        (void)value;
        return 0;
    }
    // A connection of the pool, handed out until its Invalidate; null when none can be made.
    virtual IDbConnection* GetNewConnection(int ignored, int key) {
        (void)ignored, (void)key;
        return nullptr;
    }
    virtual int CreateDBTable(const wchar_t* ddl, int position, CString* error) {
        (void)ddl, (void)position, (void)error;
        return 0;
    }
    virtual int IsHasTable(const wchar_t* table, int position, CString* error) {
        (void)table, (void)position, (void)error;
        return 0;
    }
    virtual int IsTableHasField(const wchar_t* table, const wchar_t* field, int position, CString* error) {
        (void)table, (void)field, (void)position, (void)error;
        return 0;
    }
    // The table's indexes as IDbConnection::GetTableIndexes lists them.
    virtual int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int position, CString* error) {
        (void)table, (void)indexes, (void)position, (void)error;
        return 0;
    }
    // IDbConnection::CreateColumnIndex on the application database.
    virtual int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                  int position, CString* error) {
        (void)table, (void)field, (void)key, (void)position, (void)error;
        return 0;
    }
    virtual int CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                                 int position, CString* error) {
        (void)table, (void)field, (void)fieldType, (void)fieldLen, (void)position, (void)error;
        return 0;
    }
    virtual int RenameTableName(const wchar_t* oldName, const wchar_t* newName, int position,
                                CString* error) {
        (void)oldName, (void)newName, (void)position, (void)error;
        return 0;
    }
    virtual int AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                int fieldType, int fieldLen, int position, CString* error) {
        (void)table, (void)oldField, (void)newField, (void)fieldType, (void)fieldLen, (void)position,
            (void)error;
        return 0;
    }
    virtual int DropTableField(const wchar_t* table, const wchar_t* field, int position, CString* error) {
        (void)table, (void)field, (void)position, (void)error;
        return 0;
    }
    // Appends one new field per column; the caller deletes them.
    virtual int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int position,
                               CString* error) {
        (void)table, (void)fields, (void)position, (void)error;
        return 0;
    }
    virtual int DropDBTable(const wchar_t* table, int position, CString* error) {
        (void)table, (void)position, (void)error;
        return 0;
    }
    virtual int ExecuteSQL(const wchar_t* sql, int position, CString* error, int* affected) {
        (void)sql, (void)position, (void)error, (void)affected;
        return 0;
    }
    virtual int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int position, CString* error, int transaction) {
        (void)items, (void)position, (void)error, (void)transaction;
        return 0;
    }
    virtual int ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* out, int position, CString* error) {
        (void)items, (void)out, (void)position, (void)error;
        return 0;
    }
    virtual int ReadQueryRecord(const wchar_t* sql, COXObject* out, int position, CString* error) {
        (void)sql, (void)out, (void)position, (void)error;
        return 0;
    }
    // serverSide with execPosition 0 or 2: the query runs at that position of the service's own
    // process (its SQL client), not on the application database.
    virtual int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, int position, CString* error,
                                 int serverSide, int execPosition) {
        (void)sql, (void)out, (void)position, (void)error, (void)serverSide, (void)execPosition;
        return 0;
    }
    virtual int ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* out, int* pageNo, int pageSize,
                                     int* pageCount, int* recordCount, int position, CString* error,
                                     int serverSide, int execPosition) {
        (void)sql, (void)out, (void)pageNo, (void)pageSize, (void)pageCount, (void)recordCount,
            (void)position;
        (void)error, (void)serverSide, (void)execPosition;
        return 0;
    }
    // Whether a record with the template's check fields exists; foundId receives its key.
    virtual int CheckIsHasRecord(int resId, int resPosition, COXObject* record, BOOL addNew, int* foundId,
                                 CString* error) {
        (void)resId, (void)resPosition, (void)record, (void)addNew, (void)foundId, (void)error;
        return 0;
    }
    virtual int CheckRecordIsValid(int resId, int resPosition, COXObject* record, CString* error) {
        (void)resId, (void)resPosition, (void)record, (void)error;
        return 0;
    }
    virtual int ReadTableRecord(int resId, int instId, int resPosition, COXObject* out, int position,
                                CString* error) {
        (void)resId, (void)instId, (void)resPosition, (void)out, (void)position, (void)error;
        return 0;
    }
    // failCode: 1 a duplicate exists, 2 no add permission, 3 a required field is empty, else 0.
    virtual int AddNewResTableRecord(int resId, int* instId, COXObject* record, int resPosition, int userId,
                                     CString* error, int* failCode) {
        (void)resId, (void)instId, (void)record, (void)resPosition, (void)userId, (void)error, (void)failCode;
        return 0;
    }
    // failCode 4 (kChangedSinceRead): the record's read values no longer match the stored row.
    virtual int UpdateResTableRecord(int resId, int instId, COXObject* record, int resPosition, int userId,
                                     CString* error, int* failCode) {
        (void)resId, (void)instId, (void)record, (void)resPosition, (void)userId, (void)error, (void)failCode;
        return 0;
    }
    virtual int DeleteResTableRecord(int resId, int instId, int resPosition, int userId, CString* error) {
        (void)resId, (void)instId, (void)resPosition, (void)userId, (void)error;
        return 0;
    }
    // data: a new array the caller frees with delete[]. The user id is not used.
    virtual int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, BYTE** data,
                          int* length, int userId, CString* error) {
        (void)table, (void)field, (void)where, (void)data, (void)length, (void)userId, (void)error;
        return 0;
    }
    virtual int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const BYTE* data,
                          int length, int userId, int rawBytes, CString* error) {
        (void)table, (void)field, (void)where, (void)data, (void)length, (void)userId, (void)rawBytes,
            (void)error;
        return 0;
    }
    // The application database's settings from the user parameters; FALSE when they cannot name a
    // database.
    virtual BOOL LoadAppDBConnInfo(DBCONNINFO* out) {
        (void)out;
        return FALSE;
    }
    // Brings the application database's tables up to the application's version.
    virtual BOOL UpgradeAppDatabase(DBCONNINFO* info, CString* error) {
        (void)info, (void)error;
        return FALSE;
    }
    // Aligns an existing table with its resource template.
    virtual BOOL UpgradeResTable(DBCONNINFO* info, const wchar_t* table, CString* error) {
        (void)info, (void)table, (void)error;
        return FALSE;
    }
    // Creates a table from its resource template.
    virtual BOOL CreateResTable(DBCONNINFO* info, const wchar_t* table, int resType, CString* error) {
        (void)info, (void)table, (void)resType, (void)error;
        return FALSE;
    }
    virtual BOOL MakeDateTimeValue(IResObject* res, ISysTableField* field, COXObject* record, CString* value,
                                   CString* error) {
        (void)res, (void)field, (void)record, (void)value, (void)error;
        return FALSE;
    }
    virtual BOOL MakeCodeValue(IResObject* res, ISysTableField* field, COXObject* record, CString* value,
                               CString* error) {
        (void)res, (void)field, (void)record, (void)value, (void)error;
        return FALSE;
    }
    virtual BOOL MakeAutoValues(IResObject* res, COXObject* record, CString* error) {
        (void)res, (void)record, (void)error;
        return FALSE;
    }
    virtual BOOL FillNewRecordRefTexts(IResObject* res, COXObject* record, CString* error) {
        (void)res, (void)record, (void)error;
        return FALSE;
    }
    virtual BOOL FillUpdatedRecordRefTexts(IResObject* res, COXObject* record, CString* error) {
        (void)res, (void)record, (void)error;
        return FALSE;
    }
    virtual BOOL CheckDuplicateFields(IResObject* res, COXObject* record, BOOL addNew, int* foundId,
                                      CString* error) {
        (void)res, (void)record, (void)addNew, (void)foundId, (void)error;
        return FALSE;
    }
    virtual BOOL CheckNotNullFields(IResObject* res, COXObject* record, CString* error) {
        (void)res, (void)record, (void)error;
        return FALSE;
    }
    virtual CString GetResInstName(IResObject* res, int instId) {
        (void)res, (void)instId;
        return CString();
    }

    // Bound forms: values are bound as text, in order, to the statement's "?" placeholders.
    virtual int ExecuteSQL(const wchar_t* sql, const CStringArray& values, int position, CString* error,
                           int* affected) {
        (void)sql, (void)values, (void)position, (void)error, (void)affected;
        return 0;
    }
    virtual int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, int position,
                                CString* error) {
        (void)sql, (void)values, (void)out, (void)position, (void)error;
        return 0;
    }
    virtual int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                 int position, CString* error) {
        (void)sql, (void)values, (void)out, (void)position, (void)error;
        return 0;
    }
    // The rows handed to sink one by one as the connection reads them (IDbConnection::ReadRows): 1,
    // 0 with the text in error, or -1 when this service does not offer streamed reads.
    virtual int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                              CString* error) {
        (void)sql, (void)values, (void)sink, (void)position, (void)error;
        return -1;
    }
    // One page; *pageNo is written back as clamped.
    virtual int ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                     int* pageNo, int pageSize, int* pageCount, int* recordCount,
                                     int position, CString* error) {
        (void)sql, (void)values, (void)out, (void)pageNo, (void)pageSize, (void)pageCount, (void)recordCount;
        (void)position, (void)error;
        return 0;
    }
    // A count that moves whenever the connection settings are set, read without a lock, so that a
    // caller keeping what it learnt of the settings (the engine kind) knows when to ask again; 0
    // when the service does not count.
    virtual unsigned long long GetSettingsCount() { return 0; }
    // 1 from an operation that found the database away to the next one that reached it.
    virtual int IsAppDatabaseAway() { return 0; }
};
