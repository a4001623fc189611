// COvSpiderSvrExp: the module's action object under "GUID_OVSPIDERSVRMOD". Its two actions,
// invoked by acts of the configuration, copy the act instance's parameters into the module
// parameter store: "CallInitializeSpiderSvr" the record and site columns,
// "CallInitializeSpiderAtt" the attachment settings. A parameter the act does not carry is
// stored empty.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"

class COvSpiderSvrExp : public CObject, public IActInvokeBase, public IActNameList {
public:
    COvSpiderSvrExp();

    virtual CString CallInitializeSpiderSvr(const wchar_t* paramsXml);
    virtual CString CallInitializeSpiderAtt(const wchar_t* paramsXml);

    // Names match in any letter case; an unknown name answers empty text.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

private:
    using Action = CString (COvSpiderSvrExp::*)(const wchar_t* paramsXml);
    Action m_actions[30] = {};
    COXObject m_names;
};
