// IDataAccessor: a data accessor over one database connection of its own. The application
// registers one for the configuration database under "GUID_APPCFGACCESSOR" and one for the
// user-data database under "GUID_USERDATAACCESSOR"; GetConfigAccessor and GetUserDataAccessor find
// them. Other modules create private ones by class id 1038.
//
// From SetLogSQL on, every operation forwards to the connection operation of the same name
// (IDbConnection) with the same arguments and result; only Close always answers 1. An accessor
// serialises its operations, so threads may share one; it offers no transaction and no forward
// reader of its own. No exception leaves an operation.
// The providing class derives from this interface and CObject, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"

class COXField;
class COXObject;
class COXRecordSet;
struct EXESQLITEM;
class IDbStatement;

class IDataAccessor {
public:
    virtual ~IDataAccessor();

    // Deletes the accessor and its connection.
    virtual void Release() = 0;
    virtual void SetLogSQL(int logSQL) = 0;
    virtual int GetDBType() = 0;
    virtual void GetConnInfo(DBCONNINFO& info) = 0;
    virtual void SetConnInfo(const DBCONNINFO& info) = 0;
    virtual int Connect(CString* error) = 0;
    // Closes the connection; 1.
    virtual int Close() = 0;
    virtual void SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) = 0;

    virtual int GetTableRecordCount(const wchar_t* table, CString* error) = 0;
    virtual int DropTable(const wchar_t* table, CString* error) = 0;
    virtual int CreateTable(const wchar_t* sql, CString* error) = 0;
    virtual int GetDataBaseTables(CStringArray* names, CString* error) = 0;
    virtual int DropColumn(const wchar_t* table, const wchar_t* field, CString* error) = 0;
    virtual int IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) = 0;
    virtual int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) = 0;
    // The table's indexes as IDbConnection lists them.
    virtual int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) = 0;
    virtual int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                  CString* error) = 0;
    virtual int RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) = 0;
    virtual int AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                          CString* error) = 0;
    virtual int ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                             int fieldType, int size, CString* error) = 0;
    virtual int GetQueryRecordCount(const wchar_t* sql, CString* error) = 0;
    virtual int ExecuteSQLs(CStringArray* statements, CString* error, int transaction) = 0;
    virtual int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) = 0;
    virtual int ExecuteSQL(const wchar_t* sql, CString* error, int* affected) = 0;
    virtual int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data,
                          int* size, CString* error) = 0;
    virtual int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const void* data,
                          int size, int rawBytes, CString* error) = 0;
    virtual int ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) = 0;
    virtual int ReadRecord(const wchar_t* sql, COXObject* out, CString* error) = 0;
    virtual int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) = 0;
    // The first column of every row appended to out, as IDbConnection reads it.
    virtual int ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) = 0;
    virtual int GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) = 0;
    virtual int ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize, int* pageCount,
                            int* recordCount, CString* error) = 0;
    virtual int AddResRecord(int resId, int* recordId, COXObject* values, CString* error) = 0;
    virtual int UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) = 0;
    virtual int DeleteResRecord(int resId, int recordId, CString* error) = 0;
    // Bound values ("?" placeholders, each value bound as text), as IDbConnection gives them.
    virtual int ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error, int* affected) = 0;
    virtual int ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out,
                           CString* error) = 0;
    virtual int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                 CString* error) = 0;
    virtual int ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                            int pageSize, int* pageCount, int* recordCount, CString* error) = 0;
    // A statement kept for its caller, as IDbConnection gives it; each of its runs takes the
    // accessor's lock. Released before the accessor is.
    virtual IDbStatement* PrepareStatement(const wchar_t* sql) = 0;
};
