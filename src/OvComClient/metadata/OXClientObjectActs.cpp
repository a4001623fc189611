// COXClientObject: acts and act instances.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActMsg.h"
#include "OvComClient/services/ISQLClient.h"

// Loads acts and act instances from SQL position 0 on the first request and answers later requests
// for the same id from a map. An act brings its messages; an instance brings its own dealers and
// the act it refers to, so asking for an instance may also fill the act cache. The maps only find
// objects by id, while the m_owned lists hold what was created here, including the messages and
// dealers that have no map entry. When the SQL client or the main row is missing, nothing is
// cached and the next call asks again.
ISysAct* COXClientObject::GetSysAct(int actId) {
    return Guarded(L"GetSysAct", static_cast<ISysAct*>(nullptr), [&]() -> ISysAct* {
        _OX_MUTX_GUARD hold(m_actLock);
        if (auto it = m_acts.find(actId); it != m_acts.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SYSACT WHERE SysActID=%d", actId);
        COXRecordSet rows;
        if (!client->ReadQueryRecords(sql, &rows, 0, nullptr) || rows.GetCount() < 1)
            return nullptr;
        auto* act = new CSysAct;
        // Cached before its messages are read: when that read fails, the act still answers this
        // and later calls, without messages.
        m_acts[actId] = act;
        m_ownedActs.push_back(act);
        act->InitProps(rows.GetAt(0));
        sql.Format(L"select * from SysActMsg where SysActID=%d", actId);
        COXRecordSet msgs;
        if (client->ReadQueryRecords(sql, &msgs, 0, nullptr)) {
            for (int i = 0; i < msgs.GetCount(); ++i) {
                auto* msg = new CSysActMsg;
                m_ownedActs.push_back(msg);
                act->GetActMsgs().Add(msg);
                msg->InitProps(msgs.GetAt(i));
            }
        }
        return act;
    });
}

ISysActInst* COXClientObject::GetSysActInst(int actInstId) {
    return Guarded(L"GetSysActInst", static_cast<ISysActInst*>(nullptr), [&]() -> ISysActInst* {
        _OX_MUTX_GUARD hold(m_actInstLock);
        if (auto it = m_actInsts.find(actInstId); it != m_actInsts.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SYSACTINST WHERE ActInsID=%d", actInstId);
        COXRecordSet rows;
        if (!client->ReadQueryRecords(sql, &rows, 0, nullptr) || rows.GetCount() < 1)
            return nullptr;
        auto* actInst = new CSysActInst;
        m_ownedActInsts.push_back(actInst);
        actInst->InitProps(rows.GetAt(0));
        m_actInsts[actInstId] = actInst;
        sql.Format(L"SELECT * FROM SysMsgDealer WHERE SRCACTINSID =%d order by exeorder", actInstId);
        COXRecordSet dealers;
        IOXWinApp* app = GetAppInterface();
        // Without the application object no dealer can be made, so the query is skipped and the
        // instance carries on with its act alone.
        if (app && client->ReadQueryRecords(sql, &dealers, 0, nullptr)) {
            for (int i = 0; i < dealers.GetCount(); ++i) {
                CObject* object = app->CreateRuntimeObj(1018);
                auto* dealer = dynamic_cast<ISysActDealer*>(object);
                if (!dealer) {
                    // Without its class the row is skipped.
                    delete object;
                    g_AppLogger.LogError(L"Cannot create the dealer class 1018 for act instance ID=%d",
                                         actInstId);
                    continue;
                }
                m_ownedActInsts.push_back(dealer);
                actInst->AddDealer(dealer);
                dealer->InitProps(dealers.GetAt(i));
            }
        }
        // Needs the properties filled above for the act id. GetSysAct answers null for an act that
        // is missing or fails to load, and that null is set as well.
        actInst->SetSysAct(GetSysAct(actInst->GetSysActID()));
        // Last, because the combined list needs both the dealers added in the loop and the act set
        // just before.
        actInst->BuildDealerList();
        return actInst;
    });
}
