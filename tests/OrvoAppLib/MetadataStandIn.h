// The metadata stand-in of the application tests: acts, act instances, timer dealers and the
// context of class 1020. The context writes its document as a bag: "CTX" (name), "TOP",
// "PARENT", "CUR" (windows), "ARG_<name>" (arguments), "IN_<name>" (input parameters) and
// "CALLERS"; it reads the same bag back with InitFromXML.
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

class TestContext : public CObject, public Descriptor<ISysActInstContext> {
    DECLARE_DYNCREATE(TestContext)

public:
    void Release() override { delete this; }
    void SetContextName(const wchar_t* name) override { values.SetAt(L"CTX", name); }
    void SetTopWnd(HWND window) override { SetWindow(L"TOP", window); }
    HWND GetTopWnd() override { return top; }
    void SetParentWnd(HWND window) override { SetWindow(L"PARENT", window); }
    void SetCurWnd(HWND window) override { SetWindow(L"CUR", window); }
    HWND GetCurWnd() override { return cur; }
    void SetArg(const wchar_t* name, const wchar_t* value) override {
        values.SetAt(CString(L"ARG_") + name, value);
    }
    CString GetArg(const wchar_t* name) override { return values[CString(L"ARG_") + name]; }
    CString GetParam(const wchar_t* name, int inputFirst) override {
        CString value;
        const wchar_t* order[] = {inputFirst ? L"IN_" : L"ARG_", inputFirst ? L"ARG_" : L"IN_"};
        for (const wchar_t* prefix : order) {
            if (values.Lookup((CString(prefix) + name).GetString(), value))
                return value;
        }
        return CString();
    }
    int GetIntParam(const wchar_t* name, int inputFirst) override {
        return COXStringHelper::ParseINT(GetParam(name, inputFirst).GetString());
    }
    ISysActInst* GetActInst() override { return actInst; }
    void SetActInst(ISysActInst* inst) override { actInst = inst; }
    void AddMacroCallback(MACROCALLBACK function, uintptr_t data) override {
        callback = function;
        cookie = data;
    }
    int InitFromXML(const wchar_t* xml) override { return values.FromXML(xml); }
    void AddCallerContexts(ISysActInstContext*, int owned) override {
        values.SetParamValue(L"CALLERS", owned + 1);
    }
    CString BuildCallerContextsXML(CString& xml) override {
        xml = values.ToXML();
        return xml;
    }
    int GetMPageCachedVar(COXObject* vars, int kind) override {
        vars->Append(cached);
        return kind;
    }

    void SetWindow(const wchar_t* name, HWND window) {
        values.SetParamValue(name, static_cast<int>(reinterpret_cast<std::uintptr_t>(window)));
    }
    COXObject values;
    COXObject cached;
    HWND top = nullptr, cur = nullptr;
    ISysActInst* actInst = nullptr;
    MACROCALLBACK callback = nullptr;
    uintptr_t cookie = 0;
};

class TestActInst : public Descriptor<ISysActInst> {
public:
    int GetActInsID() override { return id; }
    CString GetInstname() override { return name; }
    int GetPowerID() override { return power; }
    ISysAct* GetSysAct() override { return act; }
    void GetParams(COXObject* out) override { out->Append(params); }
    ISysActInstContext* NewContext(int) override { return new TestContext; }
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

// A document of the stand-in context with input parameters and arguments.
inline CString ContextDoc(const COXObject& inputs, const COXObject& args = COXObject()) {
    COXObject doc;
    POSITION pos = inputs.GetStartPosition();
    while (pos) {
        CString name, value;
        inputs.GetNextAssoc(pos, name, value);
        doc.SetAt(CString(L"IN_" + name).GetString(), value.GetString());
    }
    pos = args.GetStartPosition();
    while (pos) {
        CString name, value;
        args.GetNextAssoc(pos, name, value);
        doc.SetAt(CString(L"ARG_" + name).GetString(), value.GetString());
    }
    doc.SetAt(L"CTX", L"CTX_Test");
    return doc.ToXML();
}
