// The communication-client module loaded by name from the application folder into the act world:
// its action object ("GUID_OVCOMCLIENTMOD"), requests made as callers make them, and an act object
// of the test's own ("GUID_TESTACTS", act 2, act instance 30) that keeps the documents it gets.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ActTestSupport.h"
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IComClientObject.h"

// The act object that follow-up acts reach through the framework; keeps their documents.
class RecordingActs : public CObject, public IActInvokeBase {
public:
    CString ActInvoke(const wchar_t*, const wchar_t* xml) override {
        ScopedLock hold(lock);
        documents.push_back(xml);
        return CString();
    }
    BasicLock<std::mutex> lock;
    std::vector<CString> documents;
};

class ModuleWorld : public ActWorld {
protected:
    void SetUp() override {
        ActWorld::SetUp();
        if (HasFatalFailure())
            return;
        const char* built = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(built, nullptr);
        // The module beside the application, as start-up finds it.
        std::filesystem::create_symlink(std::filesystem::path(built) / "OvComClient.so",
                                        m_folder.path() / "OvComClient.so");
        m_module = dlopen((m_folder.path() / "OvComClient.so").c_str(), RTLD_NOW);
        ASSERT_NE(m_module, nullptr) << dlerror();
        init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(m_module, "InitApplicationModule"));
        afterLoad = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(m_module, "OnAfterAppLoadAllModule"));
        exiting = reinterpret_cast<int (*)()>(dlsym(m_module, "ApplicationExiting"));
        ASSERT_TRUE(init && afterLoad && exiting);
        ASSERT_EQ(init(&app, 0), 1);
        ResetServiceCaches();
        actions = dynamic_cast<IActInvokeBase*>(app.QueryInterface(L"GUID_OVCOMCLIENTMOD"));
        ASSERT_NE(actions, nullptr);
        app.RegisterInterface(L"GUID_TESTACTS", &followUps);
        AddAct(2, L"GUID_TESTACTS", L"FollowUp");
        AddInst(30, 2);
        Exec(config, L"CREATE TABLE T(V VARCHAR(50))");
    }
    void TearDown() override {
        if (exiting)
            exiting();
        if (IComClientObject* module = GetClientObject())
            module->ClearCache();
        if (m_module)
            dlclose(m_module);
        ActWorld::TearDown();
    }

    // A request document with these arguments (and the act instance, when given).
    CString Request(std::initializer_list<std::pair<const wchar_t*, CString>> args, int actInstId = 0) {
        CSysActInstContext context;
        context.SetContextName(L"CTX_Test");
        if (actInstId)
            context.SetActInst(GetClientObject()->GetSysActInst(actInstId));
        for (const auto& [name, value] : args)
            context.SetArg(name, value.GetString());
        CString xml;
        return context.BuildCallerContextsXML(xml);
    }
    CString Invoke(const wchar_t* action, std::initializer_list<std::pair<const wchar_t*, CString>> args,
                   int actInstId = 0) {
        return actions->ActInvoke(action, Request(args, actInstId).GetString());
    }
    static CString ErrorText(const CString& answer) {
        COXXMLReturnError judged(answer.GetString());
        return judged.IsSuccessed() ? CString(L"<success>") : CString(judged.GetErrorString());
    }
    std::vector<CString> Values() {
        COXRecordSet rows;
        CString error;
        config->ReadQueryRecords(L"SELECT V FROM T ORDER BY V", &rows, &error);
        std::vector<CString> values;
        for (int i = 0; i < rows.GetCount(); ++i)
            values.push_back(rows.GetAt(i)->GetValue(L"V"));
        return values;
    }
    // The arguments of the follow-up act's n-th call.
    COXObject FollowUpArgs(size_t n) {
        CSysActInstContext context;
        COXObject args;
        if (n < followUps.documents.size() && context.InitFromXML(followUps.documents[n]))
            context.CopyArgs(&args);
        return args;
    }

    void* m_module = nullptr;
    int (*init)(IOXWinApp*, int) = nullptr;
    int (*afterLoad)(IOXWinApp*, int) = nullptr;
    int (*exiting)() = nullptr;
    IActInvokeBase* actions = nullptr;
    RecordingActs followUps;
};
