/*
 * Creates acts, act instances and caller contexts for the tests from the classes the OvComClient
 * module registers. The module is loaded once from the folder in ORVO_MODULE_DIR, and a catcher
 * passed to it as the application notes the classes. Properties go into the new objects as rows
 * through InitProps. ContextDoc writes a caller context as XML, and ContextBag reads such a
 * document back into a flat bag that is easy to compare. Without the module the makers give null
 * pointers and ContextBag an empty bag.
 */
#include "MetadataStandIn.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvComClient/metadata/SysActInst.h"
#include "common/FakeWinApp.h"

namespace {

// The act classes the module registers.
struct ActClasses {
    CRuntimeClass* act = nullptr;
    CRuntimeClass* actInst = nullptr;
    CRuntimeClass* context = nullptr;
};

// Keeps the classes the module registers under 1015, 1017 and 1020.
class ClassCatcher : public FakeWinApp {
public:
    // Answers 1 for other ids too, so the module can register classes that are not kept here.
    int RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) override {
        if (classId == 1015)
            classes.act = runtimeClass;
        else if (classId == 1017)
            classes.actInst = runtimeClass;
        else if (classId == 1020)
            classes.context = runtimeClass;
        return 1;
    }
    ActClasses classes;
};

ActClasses LoadClasses() {
    const char* folder = std::getenv("ORVO_MODULE_DIR");
    // The module is never closed: the class pointers kept from it point into its memory.
    void* module = folder ? dlopen((std::string(folder) + "/OvComClient.so").c_str(), RTLD_NOW) : nullptr;
    if (!module)
        return {};
    auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"));
    auto exiting = reinterpret_cast<int (*)()>(dlsym(module, "ApplicationExiting"));
    ClassCatcher catcher;
    if (init)
        init(&catcher, 0);
    // Runs while the catcher still exists, because the module was given its address.
    if (exiting)
        exiting();
    return catcher.classes;
}

const ActClasses& Classes() {
    // Loaded on first use and then kept, a failed load included.
    static const ActClasses classes = LoadClasses();
    return classes;
}

template <class Interface>
Interface* Create(CRuntimeClass* runtimeClass) {
    return runtimeClass ? dynamic_cast<Interface*>(runtimeClass->CreateObject()) : nullptr;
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
    return Classes().context;
}

ActPtr MakeAct(const wchar_t* dll, const wchar_t* interfaceName, const wchar_t* function) {
    ActPtr act(Create<ISysAct>(Classes().act));
    if (act) {
        COXObject row;
        row.SetAt(L"DLLName", dll);
        row.SetAt(L"InterfaceName", interfaceName);
        row.SetAt(L"FunName", function);
        act->InitProps(&row);
    }
    return act;
}

ActInstPtr MakeActInst(int id, const wchar_t* name, ISysAct* act, int power) {
    ActInstPtr inst(Create<ISysActInst>(Classes().actInst));
    if (inst) {
        COXObject row;
        row.SetParamValue(L"ActInsID", id);
        row.SetAt(L"Instname", name);
        row.SetParamValue(L"PowerID", power);
        inst->InitProps(&row);
        // The cast is unchecked and relies on the class registered under 1017 being CSysActInst.
        static_cast<CSysActInst*>(inst.get())->SetSysAct(act);
    }
    return inst;
}

void AddParams(ISysActInst& inst, const COXObject& params) {
    COXMarkup xml;
    AddBag(xml, L"PARAMS", params);
    COXObject row;
    // Starts from the present properties, so that the id, name and power are in the row again when
    // InitProps reads it.
    row.Append(inst.GetProps());
    row.SetAt(L"ParamStr", xml.GetDoc().GetString());
    inst.InitProps(&row);
}

CString ContextDoc(const COXObject& inputs, const COXObject& args) {
    COXMarkup xml;
    // An argument PAGE with the value 3 becomes an element PAGE inside ARGS, which ContextBag
    // returns as ARG_PAGE.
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
            // A null window leaves no key. Handles are narrowed to int, so only small values come
            // back whole.
            if (window)
                bag.SetParamValue(name, static_cast<int>(reinterpret_cast<uintptr_t>(window)));
        }
        // The prefixes keep an argument and an input parameter of the same name apart.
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
        // Starts at -1 so that the first context is not counted as a caller: three contexts give
        // CALLERS 2, and a single one gives no key. The closing bracket in the search text keeps
        // the outer CALLERCONTEXTS element from matching.
        int callers = -1;
        for (int at = xml.Find(L"<CALLERCONTEXT>"); at >= 0; at = xml.Find(L"<CALLERCONTEXT>", at + 1))
            ++callers;
        if (callers > 0)
            bag.SetParamValue(L"CALLERS", callers);
    }
    // Reached also when InitFromXML fails, so the context is released either way.
    context->Release();
    return bag;
}
