// Internal to the library and its windows: the parameters of one frame function (FrameParams),
// shared by the main frame's and the dialog's functions and the wx frame.
#pragma once

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"

// The parameters of one frame function: a context of class 1020 loaded from the function's
// document, released at the end of the scope. Parameters are read from the input parameters
// first, then the arguments.
class FrameParams {
public:
    FrameParams(IOXWinApp* app, const wchar_t* xml) {
        CObject* object = app ? app->CreateRuntimeObj(1020) : nullptr;
        m_context = dynamic_cast<ISysActInstContext*>(object);
        if (!m_context) {
            delete object;
            return;
        }
        m_loaded = m_context->InitFromXML(xml) != 0;
    }
    ~FrameParams() {
        if (m_context)
            m_context->Release();
    }
    FrameParams(const FrameParams&) = delete;
    FrameParams& operator=(const FrameParams&) = delete;

    // True when the document loaded.
    bool Loaded() const { return m_loaded; }
    CString Text(const wchar_t* name, int inputFirst = 1) { return m_context->GetParam(name, inputFirst); }
    int Int(const wchar_t* name) { return m_context->GetIntParam(name, 1); }
    ISysActInstContext* Context() { return m_context; }
    // The act instance of the loaded document, or null.
    ISysActInst* ActInst() { return m_loaded ? m_context->GetActInst() : nullptr; }

private:
    ISysActInstContext* m_context = nullptr;
    bool m_loaded = false;
};
