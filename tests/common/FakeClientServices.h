// Test doubles of the client-side services, each registered with an application under its name:
//   FakeTransport       the remote-call transport: records every call, answers a set text per
//                       action (empty text, "no response", for the others);
//   FakeSQLService      the SQL service: records its calls and the user id it receives, answers
//                       from its settings;
//   FakePowerClient     the permission client of a logged-on user with a set id, refusing one
//                       power;
//   FakeMetadataObject  the metadata object: RunScript records its arguments, answers a set text;
//                       GetAppScript and GetSysActInst answer from tables.
// Thread-safe where a test may call them from several threads (the transport and the service).
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComServer/ISQLServer.h"

class FakeTransport : public CObject, public IIceComClient {
public:
    struct Call {
        CString service;
        CString action;
        CString document;
    };

    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back({CString(service), CString(action), CString(params)});
        auto it = answers.find(CString(action));
        answer = it == answers.end() ? CString() : it->second;
        return answer.IsEmpty() ? 0 : 1;
    }
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    int CallsOf(const wchar_t* action) const {
        int count = 0;
        for (const Call& call : Calls())
            count += call.action == action ? 1 : 0;
        return count;
    }

    CString GetLastErrorText() override { return lastError; }
    int IsServerAway() override { return away; }

    // Action -> answer document.
    std::map<CString, CString> answers;
    // Whether the transport counts the server away.
    int away = 0;
    // The reason of the last failed call.
    CString lastError;

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

class FakeSQLService : public CObject, public ISQLServer {
public:
    struct Call {
        CString operation;
        CString sql;
        int userId;
        // The bound values of a bound form.
        std::vector<CString> values;
    };

    using ISQLServer::ExecuteSQL;
    using ISQLServer::ReadQueryRecord;
    using ISQLServer::ReadQueryRecords;

    int RemoveNewConnection(IDbConnection*) override { return 0; }
    int GetNextRecordID(const wchar_t* table, const wchar_t*, CString*, int) override {
        Record(L"GetNextRecordID", table, -1);
        return nextId;
    }
    int GetConnDatabaseType(int key) override {
        Record(L"GetConnDatabaseType", L"", key);
        return databaseType;
    }
    int CreateDBTable(const wchar_t* ddl, int userId, CString*) override {
        Record(L"CreateDBTable", ddl, userId);
        return 1;
    }
    int IsHasTable(const wchar_t* table, int userId, CString*) override {
        Record(L"IsHasTable", table, userId);
        return 1;
    }
    // Table definitions record the table name; answer 1.
    int IsTableHasField(const wchar_t* table, const wchar_t*, int userId, CString*) override {
        return Record(L"IsTableHasField", table, userId), 1;
    }
    int CreateTableField(const wchar_t* table, const wchar_t*, int, int, int userId, CString*) override {
        return Record(L"CreateTableField", table, userId), 1;
    }
    int RenameTableName(const wchar_t* table, const wchar_t*, int userId, CString*) override {
        return Record(L"RenameTableName", table, userId), 1;
    }
    int AlterTableField(const wchar_t* table, const wchar_t*, const wchar_t*, int, int, int userId,
                        CString*) override {
        return Record(L"AlterTableField", table, userId), 1;
    }
    int DropTableField(const wchar_t* table, const wchar_t*, int userId, CString*) override {
        return Record(L"DropTableField", table, userId), 1;
    }
    int GetTableFields(const wchar_t* table, CArray<COXField*>*, int userId, CString*) override {
        return Record(L"GetTableFields", table, userId), 1;
    }
    int DropDBTable(const wchar_t* table, int userId, CString*) override {
        return Record(L"DropDBTable", table, userId), 1;
    }
    // Record operations record no user id (-1 where the operation has none); answer 1.
    int CheckIsHasRecord(int, int, COXObject*, BOOL, int* foundId, CString*) override {
        Record(L"CheckIsHasRecord", L"", -1);
        *foundId = nextId;
        return 1;
    }
    int CheckRecordIsValid(int, int, COXObject*, CString*) override {
        return Record(L"CheckRecordIsValid", L"", -1), 1;
    }
    int AddNewResTableRecord(int, int* instId, COXObject*, int, int userId, CString*, int*) override {
        Record(L"AddNewResTableRecord", L"", userId);
        *instId = nextId;
        return 1;
    }
    int UpdateResTableRecord(int, int, COXObject*, int, int userId, CString*, int*) override {
        return Record(L"UpdateResTableRecord", L"", userId), 1;
    }
    int DeleteResTableRecord(int, int, int, int userId, CString*) override {
        return Record(L"DeleteResTableRecord", L"", userId), 1;
    }
    int ExecuteSQL(const wchar_t* sql, int userId, CString*, int* affected) override {
        Record(L"ExecuteSQL", sql, userId);
        if (affected)
            *affected = 1;
        return 1;
    }
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, int userId, CString*, int) override {
        Record(L"ExecuteBatchSQL", L"", userId);
        batchSizes.push_back(static_cast<int>(items->GetSize()));
        return 1;
    }
    // Records the SQL of the first item; answers record.
    int ReadBatchQuery(CArray<EXESQLITEM*>* items, COXObject* out, int userId, CString*) override {
        Record(L"ReadBatchQuery", items->IsEmpty() ? L"" : items->GetAt(0)->SQL.GetString(), userId);
        out->Append(record);
        return 1;
    }
    int ReadQueryRecord(const wchar_t* sql, COXObject* out, int userId, CString*) override {
        Record(L"ReadQueryRecord", sql, userId);
        out->Append(record);
        return 1;
    }
    int ReadQueryRecord(const wchar_t* sql, const CStringArray& values, COXObject* out, int userId,
                        CString*) override {
        Record(L"ReadQueryRecord", sql, userId, &values);
        out->Append(record);
        return 1;
    }
    int ExecuteSQL(const wchar_t* sql, const CStringArray& values, int userId, CString*,
                   int* affected) override {
        Record(L"ExecuteSQL", sql, userId, &values);
        if (affected)
            *affected = 1;
        return 1;
    }
    int ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, int userId, CString*, int, int) override {
        Record(L"ReadQueryRecords", sql, userId);
        out->Add(new COXObject(record));
        return 1;
    }

    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

    int databaseType = 3;
    int nextId = 100;
    COXObject record;
    std::vector<int> batchSizes;

private:
    void Record(const wchar_t* operation, const wchar_t* sql, int userId,
                const CStringArray* values = nullptr) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back({CString(operation), CString(sql ? sql : L""), userId, {}});
        if (values)
            for (const CString& value : *values)
                m_calls.back().values.push_back(value);
    }

    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

class FakePowerClient : public CObject, public IPowerClient {
public:
    explicit FakePowerClient(int userId) : m_userId(userId) {}
    int GetLogonUserID() override { return m_userId; }
    // Grants every power but the refused one.
    int CheckPower(int powerId, COXObject*) override { return powerId == refusedPower ? 0 : 1; }
    CString GetCheckError() override { return checkFailure; }

    int refusedPower = -1;
    // What GetCheckError answers: the refused power's right was not read.
    CString checkFailure;

private:
    int m_userId;
};

class FakeMetadataObject : public CObject, public IComClientObject {
public:
    CString RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) override {
        lastScript = script;
        lastEntry = entry;
        lastParams = params;
        ++runs;
        return answer;
    }
    ISysActInst* GetSysActInst(int actInstId) override {
        auto it = actInsts.find(actInstId);
        return it == actInsts.end() ? nullptr : it->second;
    }
    CArray<ISysTimerDealer*>* GetSysTimerDealers() override { return &timerDealers; }
    CArray<ISysMenuNode*>* GetSysMenu(int menuId) override {
        auto it = menus.find(menuId);
        return it == menus.end() ? nullptr : &it->second;
    }
    ISysToolBar* GetSysToolBar(int toolBarId) override {
        auto it = toolBars.find(toolBarId);
        return it == toolBars.end() ? nullptr : it->second;
    }
    ISysStatusBar* GetSysStatusBar(int statusBarId) override {
        auto it = statusBars.find(statusBarId);
        return it == statusBars.end() ? nullptr : it->second;
    }
    CArray<ISysAppCell*>* GetSysAppCells() override { return &appCells; }
    ISysLegend* GetSysLegend(int legendId) override {
        auto it = legends.find(legendId);
        return it == legends.end() ? nullptr : it->second;
    }
    CString GetAppScript(int scriptId) override {
        auto it = scripts.find(scriptId);
        return it == scripts.end() ? CString() : it->second;
    }

    CString answer;
    CString lastScript, lastEntry, lastParams;
    int runs = 0;
    // Script id -> script text.
    std::map<int, CString> scripts;
    // Act-instance id -> act instance (not owned).
    std::map<int, ISysActInst*> actInsts;
    // The timer dealers in dealer order (not owned).
    CArray<ISysTimerDealer*> timerDealers;
    // Menus, tool bars, status bars, app cells and legends by id (not owned).
    std::map<int, CArray<ISysMenuNode*>> menus;
    std::map<int, ISysToolBar*> toolBars;
    std::map<int, ISysStatusBar*> statusBars;
    CArray<ISysAppCell*> appCells;
    std::map<int, ISysLegend*> legends;
};
