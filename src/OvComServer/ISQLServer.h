// ISQLServer: the application SQL service, registered under "GUID_OVAPPSQLSERVER" and found by
// GetSQLServer; the observer (IDbConsumer) of its pooled connections. Its subsystem comes later:
// the operations the SQL client routes to have neutral bodies here (0, -1 for the kind), so a test
// double overrides only what it needs. The position argument carries the caller's user id, which
// the service does not use; execPosition is the caller's execute position.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppDBAMod/IDbConnection.h"

class COXObject;
class COXRecordSet;

class ISQLServer : public IDbConsumer {
public:
    ~ISQLServer() override;

    // The engine kind of the application database.
    virtual int GetConnDatabaseType(int key) {
        (void)key;
        return -1;
    }
    virtual int CreateDBTable(const wchar_t* ddl, int position, CString* error) {
        (void)ddl, (void)position, (void)error;
        return 0;
    }
    virtual int IsHasTable(const wchar_t* table, int position, CString* error) {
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
};
