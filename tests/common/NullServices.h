// Neutral implementations of the service interfaces whose operations are pure: every operation
// answers 0, null, empty text or -1 and changes nothing. For tests that need an object of the
// type (a registry lookup, a cast) and none of its behaviour.
#pragma once

#include "OvAppDBAMod/IDataAccessor.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "OvDatXchMod/IDataExchange.h"

class NullDataAccessor : public IDataAccessor {
public:
    // Deletes nothing, so the object may live on the stack or as a fixture member and stays usable
    // after this call. Whoever created it still has to end its life.
    void Release() override {}
    void SetLogSQL(int) override {}
    // The same -1 whatever was given to SetConnInfo, so code that branches on the database type
    // takes its path for an unknown number here.
    int GetDBType() override { return -1; }
    // Leaves the structure unfilled: a caller reads back what it held before the call, not what
    // SetConnInfo was given. Initialise it first.
    void GetConnInfo(DBCONNINFO&) override {}
    void SetConnInfo(const DBCONNINFO&) override {}
    int Connect(CString*) override { return 0; }
    // Returns 1, unlike Connect above, which returns 0; the two do not depend on each other, so
    // Close gives 1 without an earlier Connect.
    int Close() override { return 1; }
    void SetProxy(const wchar_t*, int, const wchar_t*, const wchar_t*) override {}
    int GetTableRecordCount(const wchar_t*, CString*) override { return 0; }
    int DropTable(const wchar_t*, CString*) override { return 0; }
    int CreateTable(const wchar_t*, CString*) override { return 0; }
    // The array is neither filled nor cleared. If it holds two names before the call, it still
    // holds those two after it.
    int GetDataBaseTables(CStringArray*, CString*) override { return 0; }
    int DropColumn(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    // Stays 0 even after AddColumn was called for the same table and field, because no schema is
    // kept.
    int IsTableHasField(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int GetTableIndexes(const wchar_t*, COXRecordSet*, CString*) override { return 0; }
    int CreateColumnIndex(const wchar_t*, const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int GetTableFields(const wchar_t*, CArray<COXField*>*, CString*) override { return 0; }
    int RenameTable(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int AddColumn(const wchar_t*, const wchar_t*, int, int, CString*) override { return 0; }
    int ChangeColumn(const wchar_t*, const wchar_t*, const wchar_t*, int, int, CString*) override {
        return 0;
    }
    int GetQueryRecordCount(const wchar_t*, CString*) override { return 0; }
    int ExecuteSQLs(CStringArray*, CString*, int) override { return 0; }
    int ExecuteBatchSQL(CArray<EXESQLITEM*>*, CString*, int) override { return 0; }
    int ExecuteSQL(const wchar_t*, CString*, int*) override { return 0; }
    // Neither the buffer pointer nor the length is written, so a caller must set both before the
    // call if it looks at them afterwards, and there is no buffer to free.
    int GetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, char**, int*, CString*) override {
        return 0;
    }
    int SetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, const void*, int, int, CString*) override {
        return 0;
    }
    int ReadBatchSQLRecord(CArray<EXESQLITEM*>*, COXObject*, CString*) override { return 0; }
    int ReadRecord(const wchar_t*, COXObject*, CString*) override { return 0; }
    int ReadQueryRecords(const wchar_t*, COXRecordSet*, CString*) override { return 0; }
    int ReadColumn(const wchar_t*, CStringArray*, CString*) override { return 0; }
    // Does not count up: two calls in a row both give -1, so the result cannot serve as a unique
    // key.
    int GetNextID(const wchar_t*, const wchar_t*, CString*, int) override { return -1; }
    // The integer outputs stay unwritten as well as the record set; a caller that prints or loops
    // over them needs starting values of its own.
    int ReadRecords(const wchar_t*, COXRecordSet*, int*, int, int*, int*, CString*) override { return 0; }
    int ReadRecords(const wchar_t*, const CStringArray&, COXRecordSet*, int*, int, int*, int*,
                    CString*) override {
        return 0;
    }
    int AddResRecord(int, int*, COXObject*, CString*) override { return 0; }
    int UpdateResRecord(int, int, COXObject*, CString*) override { return 0; }
    int DeleteResRecord(int, int, CString*) override { return 0; }
    // The overloads that take a CStringArray are separate virtual functions. Overriding just one
    // of a pair would leave the other pure, and would also hide its name from calls made through
    // this class.
    int ExecuteSQL(const wchar_t*, const CStringArray&, CString*, int*) override { return 0; }
    // Null, so a caller has to test the pointer before using the statement.
    IDbStatement* PrepareStatement(const wchar_t*) override { return nullptr; }
    int ReadRecord(const wchar_t*, const CStringArray&, COXObject*, CString*) override { return 0; }
    int ReadQueryRecords(const wchar_t*, const CStringArray&, COXRecordSet*, CString*) override { return 0; }
};

// Same scheme as the data accessor. Because of override, a changed signature in the interface
// stops the build here instead of silently adding an unrelated function.
class NullSQLClient : public ISQLClient {
public:
    int InitProps(COXObject*) override { return 0; }
    void Release() override {}
    // Empty text for every name, including one that was just passed to SetProp.
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    // No property object exists, so the result must be checked before it is dereferenced.
    COXObject* GetProps() override { return nullptr; }
    CString GetResInstName(int, int, int, CString*) override { return CString(); }
    int GetConnDatabaseType(int) override { return -1; }
    int CreateDBTable(const wchar_t*, int, CString*) override { return 0; }
    int IsHasTable(const wchar_t*, int, CString*) override { return 0; }
    int IsTableHasField(const wchar_t*, const wchar_t*, int, CString*) override { return 0; }
    int GetTableIndexes(const wchar_t*, COXRecordSet*, int, CString*) override { return 0; }
    int CreateFieldIndex(const wchar_t*, const wchar_t*, const wchar_t*, int, CString*) override { return 0; }
    int CreateTableField(const wchar_t*, const wchar_t*, int, int, int, CString*) override { return 0; }
    int RenameTableName(const wchar_t*, const wchar_t*, int, CString*) override { return 0; }
    int AlterTableField(const wchar_t*, const wchar_t*, const wchar_t*, int, int, int, CString*) override {
        return 0;
    }
    int DropTableField(const wchar_t*, const wchar_t*, int, CString*) override { return 0; }
    int GetTableFields(const wchar_t*, CArray<COXField*>*, int, CString*) override { return 0; }
    int DropDBTable(const wchar_t*, int, CString*) override { return 0; }
    int CheckIsHasRecord(int, int, int, COXObject*, int, int*, CString*) override { return 0; }
    int CheckRecordIsValid(int, int, int, COXObject*, CString*) override { return 0; }
    int ExecuteSQLs(CStringArray*, int, CString*) override { return 0; }
    int ExecuteSQL(const wchar_t*, int, CString*, int*) override { return 0; }
    int GetNextRecordID(const wchar_t*, const wchar_t*, int, CString*, int) override { return -1; }
    int ReadBatchQuery(CArray<EXESQLITEM*>*, COXObject*, int, CString*) override { return 0; }
    int ReadQueryRecord(const wchar_t*, COXObject*, int, CString*) override { return 0; }
    int ReadResTableRecord(int, int, int, int, COXObject*, CString*) override { return 0; }
    int ReadQueryRecords(const wchar_t*, COXRecordSet*, int, CString*, int) override { return 0; }
    int ReadQueryPageRecords(const wchar_t*, COXRecordSet*, int, int*, int, int*, int*, CString*,
                             int) override {
        return 0;
    }
    // A single integer answers -1, while ReadIntegerFields below answers 0 and leaves its array
    // alone; a test that compares results must keep the two apart.
    int ReadIntegerField(const wchar_t*, const wchar_t*, int, CString*) override { return -1; }
    CString ReadStringField(const wchar_t*, const wchar_t*, int, CString*) override { return CString(); }
    int ReadIntegerFields(const wchar_t*, const wchar_t*, int, CUIntArray*, CString*) override { return 0; }
    int ReadStringFields(const wchar_t*, const wchar_t*, int, CStringArray*, CString*) override { return 0; }
    int ExecuteBatchSQL(CArray<EXESQLITEM*>*, int, CString*, int) override { return 0; }
    int RunScriptSQL(const wchar_t*, int, CString*) override { return 0; }
    int AddNewResTableRecord(int, int*, COXObject*, int, int, CString*, int*) override { return 0; }
    int UpdateResTableRecord(int, int, COXObject*, int, int, CString*, int*) override { return 0; }
    // The exception among the record checks: it answers 1 for every record, a null one included,
    // whereas CheckRecordIsValid and CheckIsHasRecord answer 0.
    int CheckResRecordFits(int, const COXObject*, int, int, CString*) override { return 1; }
    int DeleteResTableRecord(int, int, int, int, CString*) override { return 0; }
    int GetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, int, BYTE**, int*, CString*) override {
        return 0;
    }
    int SetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, int, const BYTE*, int, int,
                  CString*) override {
        return 0;
    }
    CString RemoteInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
    int GetCurrentUserID() override { return -1; }
    int ExecuteSQL(const wchar_t*, const CStringArray&, int, CString*, int*) override { return 0; }
    int ReadQueryRecord(const wchar_t*, const CStringArray&, COXObject*, int, CString*) override { return 0; }
    int ReadIntegerField(const wchar_t*, const CStringArray&, const wchar_t*, int, CString*) override {
        return -1;
    }
    CString ReadStringField(const wchar_t*, const CStringArray&, const wchar_t*, int, CString*) override {
        return CString();
    }
    int ReadQueryRecords(const wchar_t*, const CStringArray&, COXRecordSet*, int, CString*) override {
        return 0;
    }
    int ReadQueryPageRecords(const wchar_t*, const CStringArray&, COXRecordSet*, int, int*, int, int*, int*,
                             CString*) override {
        return 0;
    }
};

class NullSQLBuilder : public ISQLBuilder {
public:
    // Adds no statement to the list, so a list that was empty before stays empty and one with
    // entries keeps them.
    int BuildInsertSQL(IResObject*, int, COXObject*, int, CArray<EXESQLITEM*>*) override { return 0; }
    int BuildBoundInsertSQL(IResObject*, int, COXObject*, int, CArray<EXESQLITEM*>*) override { return 0; }
    int BuildUpdateSQL(IResObject*, int, COXObject*, CArray<EXESQLITEM*>*, const wchar_t*) override {
        return 0;
    }
    int BuildSelectSQL(IResObject*, int, int, CArray<EXESQLITEM*>*, const wchar_t*, CStringArray*) override {
        return 0;
    }
    CString BuildDeleteSQL(IResObject*, int, const wchar_t*) override { return CString(); }
    int BuildWhere(ISysTableField*, int, const wchar_t*, int, CString*, CString*) override { return 0; }
    // Neither the text outputs nor the array of values is touched, so a clause left over from an
    // earlier build is still there after the call.
    int BuildWhere(ISysTableField*, int, const wchar_t*, int, CString*, CStringArray*, CString*) override {
        return 0;
    }
    int BuildStartsWith(ISysTableField*, int, const wchar_t*, CString*, CStringArray*) override { return 0; }
    CString JoinWhere(IResObject*, int, COXObject*) override { return CString(); }
    CString BuildDateCompare(const wchar_t*, const wchar_t*, const wchar_t*) override { return CString(); }
    int BuildTableDDL(IResObject*, int, CArray<EXESQLITEM*>*, CString*) override { return 0; }
    CString BuildColumnDef(ISysTableField*, int) override { return CString(); }
    CString BuildIndexDDL(ISysTableField*, const wchar_t*, const wchar_t*) override { return CString(); }
    CString GetFieldTypeName(int, int) override { return CString(); }
    // 0 for each word, even a reserved one such as SELECT.
    int IsKeepWord(const wchar_t*) override { return 0; }
};

class NullIceComClient : public IIceComClient {
public:
    int Invoke(CString& answer, const wchar_t*, const wchar_t*, const wchar_t*, int) override {
        // The one output written in these classes: text left from an earlier call is removed, so
        // an answer holding "abc" comes back as "" together with the result 0.
        answer.Empty();
        return 0;
    }
};

class NullDataExchange : public IDataExchange {
public:
    CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
    int ImportExcelRecords(const wchar_t*, const CStringArray&, CArray<COXObject*>&, CString*) override {
        return 0;
    }
};

// Shows callers the text they supplied themselves, so messages stay readable without a language
// table.
class NullLanguagePackage : public ILanguagePackage {
public:
    CString GetLanguageString(const wchar_t*, const wchar_t* defaultText, const wchar_t*) override {
        // The check turns a null default into empty text, so the CString is never built from a
        // null pointer: a default of "Save" gives "Save", null gives "".
        return CString(defaultText ? defaultText : L"");
    }
};

class NullSQLServer : public ISQLServer {
public:
    // Does not touch the connection passed in; it is neither closed nor released here and remains
    // the caller's concern.
    int RemoveNewConnection(IDbConnection*) override { return 0; }
    int GetNextRecordID(const wchar_t*, const wchar_t*, CString*, int) override { return -1; }
};
