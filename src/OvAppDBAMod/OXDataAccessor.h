// COXDataAccessor: the data-accessor facade (class id 1038) over one connection of its own, held
// by value and destroyed with the accessor. Every operation forwards to the connection operation
// of the same name; Close always answers 1.
//
// Thread safety: the framework's two accessors serve every thread that runs SQL at positions 0
// and 2, so each accessor holds one re-entrant lock for the whole of every operation it forwards:
// a statement of one thread never lands inside another thread's batch transaction.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/OXDBConnection.h"

class COXDataAccessor : public IDataAccessor, public CObject {
    DECLARE_DYNCREATE(COXDataAccessor)

public:
    COXDataAccessor() = default;
    COXDataAccessor(const COXDataAccessor&) = delete;
    COXDataAccessor& operator=(const COXDataAccessor&) = delete;
    ~COXDataAccessor() override;

    void Release() override;
    void SetLogSQL(int logSQL) override;
    int GetDBType() override;
    void GetConnInfo(DBCONNINFO& info) override;
    void SetConnInfo(const DBCONNINFO& info) override;
    int Connect(CString* error) override;
    int Close() override;
    void SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) override;

    int GetTableRecordCount(const wchar_t* table, CString* error) override;
    int DropTable(const wchar_t* table, CString* error) override;
    int CreateTable(const wchar_t* sql, CString* error) override;
    int GetDataBaseTables(CStringArray* names, CString* error) override;
    int DropColumn(const wchar_t* table, const wchar_t* field, CString* error) override;
    int IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) override;
    int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) override;
    int GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) override;
    int CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                          CString* error) override;
    int RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) override;
    int AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                  CString* error) override;
    int ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField, int fieldType,
                     int size, CString* error) override;
    int GetQueryRecordCount(const wchar_t* sql, CString* error) override;
    int ExecuteSQLs(CStringArray* statements, CString* error, int transaction) override;
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) override;
    int ExecuteSQL(const wchar_t* sql, CString* error, int* affected) override;
    int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data, int* size,
                  CString* error) override;
    int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const void* data,
                  int size, int rawBytes, CString* error) override;
    int ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) override;
    int ReadRecord(const wchar_t* sql, COXObject* out, CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) override;
    int ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) override;
    int GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) override;
    int ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize, int* pageCount,
                    int* recordCount, CString* error) override;
    int AddResRecord(int resId, int* recordId, COXObject* values, CString* error) override;
    int UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) override;
    int DeleteResRecord(int resId, int recordId, CString* error) override;
    int ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error, int* affected) override;
    int ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, CString* error) override;
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                         CString* error) override;
    int ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                    int pageSize, int* pageCount, int* recordCount, CString* error) override;
    IDbStatement* PrepareStatement(const wchar_t* sql) override;

private:
    class KeptStatement;

    CCriticalSection m_lock;
    COXDBConnection m_connection GUARDED_BY(m_lock);
    // The statements handed out and not yet released, cut off from the accessor when it goes.
    std::vector<KeptStatement*> m_kept GUARDED_BY(m_lock);
};
