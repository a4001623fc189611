// The metadata of the application tests. Acts, act instances and contexts are the real classes of
// the communication-client module beside the tests (1015, 1017, 1020), filled from fixture rows
// and served by a fake metadata object; timer dealers are doubles.
#pragma once

#include <cstdint>
#include <memory>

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

// Releases a descriptor.
struct ReleaseDescriptor {
    void operator()(IComObjBase* descriptor) const {
        if (descriptor)
            descriptor->Release();
    }
};
using ActPtr = std::unique_ptr<ISysAct, ReleaseDescriptor>;
using ActInstPtr = std::unique_ptr<ISysActInst, ReleaseDescriptor>;

// A real act (class 1015) loaded from a SYSACT row with these DLLName, InterfaceName and FunName.
ActPtr MakeAct(const wchar_t* dll, const wchar_t* interfaceName, const wchar_t* function);

// A real act instance (class 1017) loaded from a SYSACTINST row with this ActInsID, Instname and
// PowerID, set on act as the metadata object does after loading.
ActInstPtr MakeActInst(int id, const wchar_t* name, ISysAct* act, int power = 0);

// Loads the instance's row again with a ParamStr document of these parameters; they are added to
// the instance's parameters.
void AddParams(ISysActInst& inst, const COXObject& params);

// The class of the real act context (id 1020), taken from the communication-client module beside
// the tests.
CRuntimeClass* ContextClass();

// A caller-contexts document with these input parameters and arguments, named "CTX_Test".
CString ContextDoc(const COXObject& inputs, const COXObject& args = COXObject());

// A caller-contexts document read by a real context, as a bag: "CTX" (name), "TOP", "PARENT",
// "CUR" (windows, when not 0), "ARG_<name>" (arguments), "IN_<name>" (input parameters) and
// "CALLERS" (their number, when there are any). Empty for a document that does not load.
COXObject ContextBag(const CString& xml);
