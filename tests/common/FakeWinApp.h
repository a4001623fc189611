// A test double of the application object: its parameter stores and name registry, with the
// application's rules (keys upper-cased, missing user and system parameters stored with the
// default, run-time parameters read with operator[]). Set it as gOXWinApp for a test and reset
// gOXWinApp to null afterwards.
#pragma once

#include <unordered_map>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"

class FakeWinApp : public IOXWinApp {
public:
    void SetAppUserParam(const wchar_t* name, const wchar_t* value) override {
        user.SetAt(name, value);
        SetAppRunTimeParam(name, value);
    }
    CString GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) override {
        return StoredOrDefault(user, name, defaultValue);
    }
    CString GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) override {
        return StoredOrDefault(sys, name, defaultValue);
    }
    CString GetAppRunTimeParam(const wchar_t* name) override { return runTime[name]; }
    void SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) override {
        runTime.SetAt(name, value);
    }
    COXObject* GetAppRunTimeParams() override { return &runTime; }
    CObject* QueryInterface(const wchar_t* name) override {
        auto it = registry.find(COXObject::MakeKey(name));
        return it == registry.end() ? nullptr : it->second;
    }
    int RegisterInterface(const wchar_t* name, CObject* object) override {
        registry[COXObject::MakeKey(name)] = object;
        return 1;
    }

    COXObject user;
    COXObject sys;
    COXObject runTime;
    std::unordered_map<CString, CObject*> registry;

private:
    static CString StoredOrDefault(COXObject& bag, const wchar_t* name, const wchar_t* defaultValue) {
        CString value;
        if (bag.Lookup(name, value))
            return value;
        bag.SetAt(name, defaultValue);
        return defaultValue;
    }
};
