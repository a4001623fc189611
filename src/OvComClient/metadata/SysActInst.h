// CSysActInst: an act instance (ISysActInst, class id 1017), a SYSACTINST row with the parameters
// of its ParamStr document. The act and the dealers belong to the metadata object, which sets them
// after loading (SetSysAct, AddDealer, BuildDealerList). Thread safety as CComObjBag; the lists
// are filled before the instance is shared.
#pragma once

#include <atomic>

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysActInst.h"

class CSysActInst : public CComObjBag<ISysActInst> {
    DECLARE_DYNCREATE(CSysActInst)

public:
    // Empties the bag, copies the row and reads ParamStr: a child's text, or a child with child
    // elements as its markup without the child's own opening and closing tags (anywhere inside);
    // the parameters are not emptied first. 1.
    int InitProps(COXObject* row) override;

    int GetActInsID() override { return Int(L"ActInsID"); }
    int GetSysActID() override { return Int(L"SysActID"); }
    CString GetInstname() override { return Text(L"Instname"); }
    int GetPowerID() override { return Int(L"PowerID"); }
    ISysAct* GetSysAct() override { return m_act; }
    void GetParams(COXObject* params) override;
    ISysActInstContext* NewContext(int unused) override;
    CArray<ISysActDealer*>& GetDealers() override { return m_dealers; }
    int GetDealersOfMsg(int msgId, CArray<ISysActDealer*>& list) override;
    int HasDealerOfMsg(int msgId) override;
    int SetRefActInstID(int actInstId) override {
        m_refId = actInstId;
        return 1;
    }
    // Asks the metadata object while nothing is held; a found instance is kept.
    ISysActInst* GetRefActInst() override;

    // Set by the metadata object after loading.
    void SetSysAct(ISysAct* act) { m_act = act; }
    void AddDealer(ISysActDealer* dealer) { m_dealers.Add(dealer); }
    // The combined list: the own dealers, then the act's.
    void BuildDealerList();

private:
    COXObject m_params;
    ISysAct* m_act = nullptr;
    CArray<ISysActDealer*> m_dealers;
    CArray<ISysActDealer*> m_allDealers;
    std::atomic<int> m_refId{-1};
    std::atomic<ISysActInst*> m_ref{nullptr};
};
