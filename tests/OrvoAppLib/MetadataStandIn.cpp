#include "MetadataStandIn.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "common/FakeWinApp.h"

namespace {

// Keeps the class the module registers under 1020.
class ClassCatcher : public FakeWinApp {
public:
    int RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) override {
        if (classId == 1020)
            contextClass = runtimeClass;
        return 1;
    }
    CRuntimeClass* contextClass = nullptr;
};

CRuntimeClass* LoadContextClass() {
    const char* folder = std::getenv("ORVO_MODULE_DIR");
    void* module = folder ? dlopen((std::string(folder) + "/OvComClient.so").c_str(), RTLD_NOW) : nullptr;
    if (!module)
        return nullptr;
    auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"));
    auto exiting = reinterpret_cast<int (*)()>(dlsym(module, "ApplicationExiting"));
    ClassCatcher catcher;
    if (init)
        init(&catcher, 0);
    if (exiting)
        exiting();
    return catcher.contextClass;
}

void AddBag(COXMarkup& xml, const wchar_t* element, const COXObject& bag) {
    xml.AddElem(element);
    xml.IntoElem();
    POSITION pos = bag.GetStartPosition();
    while (pos) {
        CString name, value;
        bag.GetNextAssoc(pos, name, value);
        xml.AddElem(name, value);
    }
    xml.OutOfElem();
}

}  // namespace

CRuntimeClass* ContextClass() {
    static CRuntimeClass* contextClass = LoadContextClass();
    return contextClass;
}

ISysActInstContext* TestActInst::NewContext(int) {
    CRuntimeClass* runtimeClass = ContextClass();
    return runtimeClass ? dynamic_cast<ISysActInstContext*>(runtimeClass->CreateObject()) : nullptr;
}

CString ContextDoc(const COXObject& inputs, const COXObject& args) {
    COXMarkup xml;
    xml.AddElem(L"CALLERCONTEXTS");
    xml.IntoElem();
    xml.AddElem(L"CALLERCONTEXT");
    xml.IntoElem();
    xml.AddElem(L"CONTEXTNAME", L"CTX_Test");
    AddBag(xml, L"ARGS", args);
    AddBag(xml, L"INPUTPARAMS", inputs);
    return xml.GetDoc();
}

COXObject ContextBag(const CString& xml) {
    COXObject bag;
    CRuntimeClass* runtimeClass = ContextClass();
    auto* context = runtimeClass ? dynamic_cast<ISysActInstContext*>(runtimeClass->CreateObject()) : nullptr;
    if (!context)
        return bag;
    if (context->InitFromXML(xml.GetString())) {
        bag.SetAt(L"CTX", context->GetContextName().GetString());
        const std::pair<const wchar_t*, HWND> windows[] = {{L"TOP", context->GetTopWnd()},
                                                           {L"PARENT", context->GetParentWnd()},
                                                           {L"CUR", context->GetCurWnd()}};
        for (const auto& [name, window] : windows) {
            if (window)
                bag.SetParamValue(name, static_cast<int>(reinterpret_cast<uintptr_t>(window)));
        }
        const std::pair<const wchar_t*, COXObject*> bags[] = {{L"ARG_", context->GetArgs()},
                                                              {L"IN_", context->GetInputParams()}};
        for (const auto& [prefix, values] : bags) {
            POSITION pos = values->GetStartPosition();
            while (pos) {
                CString name, value;
                values->GetNextAssoc(pos, name, value);
                bag.SetAt(CString(prefix + name).GetString(), value.GetString());
            }
        }
        int callers = -1;
        for (int at = xml.Find(L"<CALLERCONTEXT>"); at >= 0; at = xml.Find(L"<CALLERCONTEXT>", at + 1))
            ++callers;
        if (callers > 0)
            bag.SetParamValue(L"CALLERS", callers);
    }
    context->Release();
    return bag;
}
