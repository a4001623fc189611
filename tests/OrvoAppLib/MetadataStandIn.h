// The metadata doubles of the application tests: acts, act instances and timer dealers, served by
// a fake metadata object; contexts are the real ones (class 1020 of the communication-client
// module).
#pragma once

#include <cstdint>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTimerDealer.h"

// The IComObjBase part of the doubles.
template <class Base>
class Descriptor : public Base {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t* name) override { return props[name]; }
    void SetProp(const wchar_t* name, const wchar_t* value) override { props.SetAt(name, value); }
    COXObject* GetProps() override { return &props; }
    COXObject props;
};

class TestAct : public Descriptor<ISysAct> {
public:
    CString GetDLLName() override { return dll; }
    CString GetInterfaceName() override { return interfaceName; }
    CString GetFunName() override { return function; }
    CStringArray& GetParaInNames() override { return names; }
    CStringArray& GetPubVarNames() override { return names; }
    CStringArray& GetPubActNames() override { return names; }
    CArray<ISysActMsg*>& GetActMsgs() override { return msgs; }
    CArray<ISysActDealer*>& GetActDealers() override { return dealers; }
    CString dll, interfaceName, function;
    CStringArray names;
    CArray<ISysActMsg*> msgs;
    CArray<ISysActDealer*> dealers;
};

class TestActInst : public Descriptor<ISysActInst> {
public:
    int GetActInsID() override { return id; }
    CString GetInstname() override { return name; }
    int GetPowerID() override { return power; }
    ISysAct* GetSysAct() override { return act; }
    void GetParams(COXObject* out) override { out->Append(params); }
    ISysActInstContext* NewContext(int) override;
    CArray<ISysActDealer*>& GetDealers() override { return dealers; }

    int id = 0;
    CString name;
    int power = 0;
    ISysAct* act = nullptr;
    COXObject params;
    CArray<ISysActDealer*> dealers;
};

class TestTimerDealer : public Descriptor<ISysTimerDealer> {
public:
    int GetDealerID() override { return id; }
    int GetTimingType() override { return timingType; }
    CString GetActInsIDs() override { return actInsIds; }
    CString GetInterVal() override { return interval; }
    CString GetStartupTime() override { return startupTime; }
    int GetTimerUnit() override { return unit; }
    int GetEnableControl() override { return enableControl; }
    CString GetEnableExpress() override { return enableExpress; }

    int id = 0;
    int timingType = 0;
    CString actInsIds;
    CString interval;
    CString startupTime;
    int unit = 0;
    int enableControl = 0;
    CString enableExpress;
};

// The class of the real act context (id 1020), taken from the communication-client module beside
// the tests.
CRuntimeClass* ContextClass();

// A caller-contexts document with these input parameters and arguments, named "CTX_Test".
CString ContextDoc(const COXObject& inputs, const COXObject& args = COXObject());

// A caller-contexts document read by a real context, as a bag: "CTX" (name), "TOP", "PARENT",
// "CUR" (windows, when not 0), "ARG_<name>" (arguments), "IN_<name>" (input parameters) and
// "CALLERS" (their number, when there are any). Empty for a document that does not load.
COXObject ContextBag(const CString& xml);
