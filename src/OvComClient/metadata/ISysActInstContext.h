// ISysActInstContext: the context of one act call: its name, windows, act instance, arguments and
// its chain of callers, written as a "CALLERCONTEXTS" document. Made by class id 1020. Its
// subsystem comes later: every own operation has a neutral body, so a test double overrides what
// it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class ISysActInst;

// A macro callback of a context: the parameter's name, the text being expanded (may be rewritten)
// and the cookie given with it; the result is ignored.
typedef int (*MACROCALLBACK)(CString& name, CString& text, uintptr_t cookie);

class ISysActInstContext : public IComObjBase {
public:
    ~ISysActInstContext() override;

    virtual void SetContextName(const wchar_t* name) { (void)name; }
    virtual void SetTopWnd(HWND window) { (void)window; }
    virtual HWND GetTopWnd() { return nullptr; }
    virtual void SetParentWnd(HWND window) { (void)window; }
    virtual void SetCurWnd(HWND window) { (void)window; }
    virtual HWND GetCurWnd() { return nullptr; }
    // Stores or replaces an argument ("ARGS").
    virtual void SetArg(const wchar_t* name, const wchar_t* value) { (void)name, (void)value; }
    // The ARGS value; empty for an empty name (a missing name is added with empty text).
    virtual CString GetArg(const wchar_t* name) {
        (void)name;
        return CString();
    }
    // The parameter from the input parameters, then the arguments (inputFirst nonzero), or in the
    // other order; empty text when neither has it.
    virtual CString GetParam(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return CString();
    }
    // GetParam read as an integer; 0 when missing.
    virtual int GetIntParam(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return 0;
    }
    virtual ISysActInst* GetActInst() { return nullptr; }
    virtual void SetActInst(ISysActInst* actInst) { (void)actInst; }
    // Appends the callback unless the same pair is there; run before macros are replaced.
    virtual void AddMacroCallback(MACROCALLBACK callback, uintptr_t cookie) { (void)callback, (void)cookie; }
    // The caller-contexts document: this context, then its callers.
    virtual void BuildCallerContextsXML(CString& xml) { xml.Empty(); }
    // Loads a caller-contexts document; 1 when it was read, 0 when it does not load.
    virtual int InitFromXML(const wchar_t* xml) {
        (void)xml;
        return 0;
    }
    // Puts caller and its own callers in front of this context's callers; owned: nonzero when this
    // context releases them.
    virtual void AddCallerContexts(ISysActInstContext* caller, int owned) { (void)caller, (void)owned; }
    // Appends the cached multi-page variables of the kind to vars; the number received, or 1.
    virtual int GetMPageCachedVar(COXObject* vars, int kind) {
        (void)vars, (void)kind;
        return 0;
    }
};
