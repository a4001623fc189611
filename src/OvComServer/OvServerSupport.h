// Small pieces shared by the module's services: a statement batch that owns its items, the engine
// kind the SQL builder writes for, and the answer documents. Internal to the module.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/IDbConnection.h"

class COXObject;
class CResWritePlan;
class IResObject;
class ISQLServer;

namespace OvServer {

// A statement batch that deletes its items.
class ItemBatch {
public:
    ItemBatch() = default;
    ItemBatch(const ItemBatch&) = delete;
    ItemBatch& operator=(const ItemBatch&) = delete;
    ~ItemBatch() {
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            delete items[i];
    }

    CArray<EXESQLITEM*>* get() { return &items; }
    // A plain statement item at the front or at the end.
    void Prepend(const CString& sql) { items.InsertAt(0, MakeItem(sql)); }
    void Append(const CString& sql) { items.Add(MakeItem(sql)); }
    bool IsEmpty() const { return items.IsEmpty(); }

    CArray<EXESQLITEM*> items;

private:
    static EXESQLITEM* MakeItem(const CString& sql) {
        auto* item = new EXESQLITEM;
        item->SQL = sql;
        return item;
    }
};

// The engine kind of the application database as the SQL client reports it (the SQL builder's
// kind); the service's own answer without a SQL client. Inside an EngineKindScope of the same
// service on this thread, the kind read when the scope began.
int EngineKind(ISQLServer* service);

// Reads the service's engine kind once for the steps of one write on this thread.
class EngineKindScope {
public:
    explicit EngineKindScope(ISQLServer* service);
    ~EngineKindScope();
    EngineKindScope(const EngineKindScope&) = delete;
    EngineKindScope& operator=(const EngineKindScope&) = delete;

private:
    ISQLServer* m_outerService;
    int m_outerKind;
};

// The error document of the text (code 0).
CString ErrorDoc(const CString& text);
// A result document holding "PAM_RESULT" = result.
CString ResultDoc(int result);

// The template's write plan (IResObject::GetWritePlan), kept in holder. Inside a WritePlanScope of
// the same template on this thread, the scope's plan (holder untouched), so that the steps of one
// write read one plan. res is not null.
const CResWritePlan& WritePlanOf(IResObject* res, std::shared_ptr<const CResWritePlan>& holder);
// The same plan as a shared handle, for a caller that keeps what it made from the plan while the
// plan stays the template's.
std::shared_ptr<const CResWritePlan> SharedWritePlanOf(IResObject* res);

// Makes the template's plan the one WritePlanOf answers on this thread for its scope.
class WritePlanScope {
public:
    WritePlanScope(IResObject* res, std::shared_ptr<const CResWritePlan> plan);
    ~WritePlanScope();
    WritePlanScope(const WritePlanScope&) = delete;
    WritePlanScope& operator=(const WritePlanScope&) = delete;

private:
    IResObject* m_outerRes;
    std::shared_ptr<const CResWritePlan> m_outerPlan;
};

// The same text written into error when it is not null; answers FALSE.
inline int Fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return 0;
}

}  // namespace OvServer
