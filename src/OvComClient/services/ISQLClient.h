// ISQLClient: the SQL client, registered under "GUID_OVAPPSQLCLIENT" and found by GetSQLClient. The
// one door through which components run SQL. Every operation names an execute position:
//   0  the configuration database (the accessor "GUID_APPCFGACCESSOR");
//   2  the user-data database (the accessor "GUID_USERDATAACCESSOR");
//   1  the application database: in process through the SQL service when the user parameter
//      "AppDBConnMthd" is 0, through the remote-call transport when it is 1, else nothing is done;
//   3  the application database: in process when "AppDBConnMthd" is 0, else remote.
// An error output (CString *, may be null) receives the failure text; results are 1 for success
// and 0 for failure unless said otherwise. No exception leaves an operation.
// The providing class derives from this interface and CObject, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class COXRecordSet;
struct EXESQLITEM;

class ISQLClient : public IComObjBase {
public:
    ~ISQLClient() override;

    // The database kind of the position (DBCONNINFO's numbers); -1 when it cannot be told.
    virtual int GetConnDatabaseType(int position) = 0;
    // Runs the table's DDL text.
    virtual int CreateDBTable(const wchar_t* ddl, int position, CString* error) = 0;
    // 1 when a count statement on the table runs, that is when the table exists.
    virtual int IsHasTable(const wchar_t* table, int position, CString* error) = 0;
    // Runs the statements as one transaction; an empty array answers 1 and sends nothing.
    virtual int ExecuteSQLs(CStringArray* statements, int position, CString* error) = 0;
    // affected (may be null) receives the number of rows changed.
    virtual int ExecuteSQL(const wchar_t* sql, int position, CString* error, int* affected) = 0;
    // The next record id of the table's field; 0 or -1 on failure.
    virtual int GetNextRecordID(const wchar_t* table, const wchar_t* field, int position, CString* error,
                                int multiThread) = 0;
    // Reads the values of a batch whose items carry their own positions in ItemFlag; later items
    // may refer to values read before as @NAME@.
    virtual int ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* result, int position,
                               CString* error) = 0;
    // The first row into record (emptied first).
    virtual int ReadQueryRecord(const wchar_t* sql, COXObject* record, int position, CString* error) = 0;
    // Appends the rows to records. serverSide: the query goes to the application-database route
    // whatever the position, and the position travels with it.
    virtual int ReadQueryRecords(const wchar_t* sql, COXRecordSet* records, int position, CString* error,
                                 int serverSide = 0) = 0;
    // One page; *pageNo is written back as clamped; pageCount and recordCount may be null.
    virtual int ReadQueryPageRecords(const wchar_t* sql, COXRecordSet* records, int position, int* pageNo,
                                     int pageSize, int* pageCount, int* recordCount, CString* error,
                                     int serverSide = 0) = 0;
    // The field of the first row as an integer; -1 without a row or such a field.
    virtual int ReadIntegerField(const wchar_t* sql, const wchar_t* field, int position, CString* error) = 0;
    // The field of the first row; empty text without one.
    virtual CString ReadStringField(const wchar_t* sql, const wchar_t* field, int position,
                                    CString* error) = 0;
    // Append the field of every row; the array is not emptied.
    virtual int ReadIntegerFields(const wchar_t* sql, const wchar_t* field, int position, CUIntArray* values,
                                  CString* error) = 0;
    virtual int ReadStringFields(const wchar_t* sql, const wchar_t* field, int position, CStringArray* values,
                                 CString* error) = 0;
    virtual int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int position, CString* error,
                                int transaction) = 0;
    // Runs the script's "main" through the metadata object with "PAM_SQLEXEPOS" as parameter.
    virtual int RunScriptSQL(const wchar_t* script, int position, CString* error) = 0;
    // data: a new array the caller frees with delete[].
    virtual int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position,
                          BYTE** data, int* length, CString* error) = 0;
    // rawBytes: 1 raw bytes, 0 text.
    virtual int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, int position,
                          const BYTE* data, int length, int rawBytes, CString* error) = 0;
    // The transport's answer to the action under "GUID_OVSQLICESERVER"; empty without one.
    virtual CString RemoteInvoke(const wchar_t* action, const wchar_t* params) = 0;
    // The logged-on user's id; -1 without a permission client or a logon.
    virtual int GetCurrentUserID() = 0;
};
