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

class COXField;
class COXObject;
class COXRecordSet;
class IDbRowSink;
struct EXESQLITEM;

// A record save's read values and the refusal when the stored row changed since they were read.
inline constexpr const wchar_t* kReadValuesKey = L"PAM_READVALUES";
inline constexpr int kChangedSinceRead = 4;

class ISQLClient : public IComObjBase {
public:
    ~ISQLClient() override;

    // The name-field value of the resource's record (template read at position 0, record at the
    // position); empty text on any failure.
    virtual CString GetResInstName(int resId, int recordId, int position, CString* error) = 0;
    // The database kind of the position (DBCONNINFO's numbers); -1 when it cannot be told.
    virtual int GetConnDatabaseType(int position) = 0;
    // Runs the table's DDL text.
    virtual int CreateDBTable(const wchar_t* ddl, int position, CString* error) = 0;
    // 1 when a count statement on the table runs, that is when the table exists.
    virtual int IsHasTable(const wchar_t* table, int position, CString* error) = 0;
    virtual int IsTableHasField(const wchar_t* table, const wchar_t* field, int position, CString* error) = 0;
    // fieldType: 0 string, 1 date and time, 2 integer, 3 floating point, 4 long text, 5 bytes.
    virtual int CreateTableField(const wchar_t* table, const wchar_t* field, int fieldType, int fieldLen,
                                 int position, CString* error) = 0;
    virtual int RenameTableName(const wchar_t* oldName, const wchar_t* newName, int position,
                                CString* error) = 0;
    virtual int AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                int fieldType, int fieldLen, int position, CString* error) = 0;
    virtual int DropTableField(const wchar_t* table, const wchar_t* field, int position, CString* error) = 0;
    // Appends one new field per column; the caller deletes them.
    virtual int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, int position,
                               CString* error) = 0;
    // Appends one row per column of each index of the table: INDEXNAME, SEQNO (1 for the first
    // column), COLUMNNAME, NONUNIQUE. SQLite and MySQL, on this process's connections only (the
    // remote route answers 0 with a text).
    virtual int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, int position,
                                CString* error) = 0;
    // Makes the index ColumnIndexName (OXColumnIndexName.h) on the field unless an index of the table begins
    // with it (IDbConnection::CreateColumnIndex): a checked (duplicate-check) field is looked up by its value
    // for every record added. With a key (not empty) the index is of the field then the key, in which a page
    // sorted by the field then the key is read in order. 1 when such an index exists or was made.
    virtual int CreateFieldIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key, int position,
                                 CString* error) = 0;
    virtual int DropDBTable(const wchar_t* table, int position, CString* error) = 0;
    // Checks on the application database whatever the position (0 and 2 as 1). 1 when a record
    // with the template's check fields exists; foundId (not null) receives its key.
    virtual int CheckIsHasRecord(int resId, int resPosition, int position, COXObject* record, int addNew,
                                 int* foundId, CString* error) = 0;
    // 1 when the record passes the not-null and format checks.
    virtual int CheckRecordIsValid(int resId, int resPosition, int position, COXObject* record,
                                   CString* error) = 0;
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
    // The record of the template (read from resPosition) with its reference values.
    virtual int ReadResTableRecord(int resId, int recordId, int position, int resPosition, COXObject* record,
                                   CString* error) = 0;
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
    // Adds the record; *recordId 0 takes a new key, which comes back in *recordId and the record.
    // errorCode (may be null): 1 a duplicate exists, 2 no add permission, 3 a required field is
    // empty, 0 another failure.
    virtual int AddNewResTableRecord(int resId, int* recordId, COXObject* record, int position,
                                     int resPosition, CString* error, int* errorCode) = 0;
    // 0 with the message naming the field and its size when a string value of the record is longer
    // than its column on the engine of position (a save there would cut it); 1 otherwise.
    virtual int CheckResRecordFits(int resId, const COXObject* record, int position, int resPosition,
                                   CString* error) = 0;
    // A record that carries the values it was read with under kReadValuesKey (a property document)
    // is saved only while the stored row still holds them; else errorCode is kChangedSinceRead and
    // nothing is written.
    virtual int UpdateResTableRecord(int resId, int recordId, COXObject* record, int position,
                                     int resPosition, CString* error, int* errorCode) = 0;
    virtual int DeleteResTableRecord(int resId, int recordId, int position, int resPosition,
                                     CString* error) = 0;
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

    // Bound forms: values are bound as text, in order, to the statement's "?" placeholders.
    // Positions 0 and 2 go to the accessor, 1 and 3 to the SQL service in process; the remote
    // route does not carry values yet and fails with a text that says so.
    virtual int ExecuteSQL(const wchar_t* sql, const CStringArray& values, int position, CString* error,
                           int* affected) = 0;
    virtual int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* record,
                                int position, CString* error) = 0;
    virtual int ReadIntegerField(const wchar_t* sql, const CStringArray& values, const wchar_t* field,
                                 int position, CString* error) = 0;
    virtual CString ReadStringField(const wchar_t* sql, const CStringArray& values, const wchar_t* field,
                                    int position, CString* error) = 0;
    // Appends the rows to records.
    virtual int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records,
                                 int position, CString* error) = 0;
    // The rows handed to sink one by one as the service's connection reads them, with no record bag
    // a row (IDbConnection::ReadRows): 1, 0 with the text in error, or -1 on a route that does not
    // stream (the accessors, the remote service), where the caller reads records instead.
    virtual int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                              CString* error) {
        (void)sql, (void)values, (void)sink, (void)position, (void)error;
        return -1;
    }
    // One page; *pageNo is written back as clamped; pageCount and recordCount may be null.
    virtual int ReadQueryPageRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* records,
                                     int position, int* pageNo, int pageSize, int* pageCount,
                                     int* recordCount, CString* error) = 0;
};
