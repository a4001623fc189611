// CSysAct: an act (ISysAct, class id 1015), a SYSACT row. Loading splits the three name lists.
// The act does not own its messages or dealers. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActMsg.h"

class CSysAct : public CComObjBag<ISysAct> {
    DECLARE_DYNCREATE(CSysAct)

public:
    // Empties the bag, copies the row and splits ParaInNameStr, PubVarNameStr and PubActNameStr; 1.
    int InitProps(COXObject* row) override;

    CStringArray& GetParaInNames() override { return m_paraInNames; }
    CStringArray& GetPubVarNames() override { return m_pubVarNames; }
    CStringArray& GetPubActNames() override { return m_pubActNames; }
    CArray<ISysActMsg*>& GetActMsgs() override { return m_msgs; }
    ISysActMsg* GetActMsg(int msgId) override {
        for (INT_PTR i = 0; i < m_msgs.GetSize(); ++i) {
            if (m_msgs[i]->GetActMsgID() == msgId)
                return m_msgs[i];
        }
        return nullptr;
    }
    CArray<ISysActDealer*>& GetActDealers() override { return m_dealers; }
    int GetSysActID() override { return Int(L"SysActID"); }
    int GetResID() override { return Int(L"ResID"); }
    CString GetSysActName() override { return Text(L"SysActName"); }
    int GetActType() override { return Int(L"ActType"); }
    CString GetDLLName() override { return Text(L"DLLName"); }
    CString GetInterfaceName() override { return Text(L"InterfaceName"); }
    CString GetFunName() override { return Text(L"FunName"); }

private:
    CStringArray m_paraInNames;
    CStringArray m_pubVarNames;
    CStringArray m_pubActNames;
    CArray<ISysActMsg*> m_msgs;
    CArray<ISysActDealer*> m_dealers;
};
