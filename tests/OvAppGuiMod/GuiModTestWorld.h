// The GUI module as start-up meets it: loaded by name from the module folder into a headless
// application object, its entry run, its classes created by id through the registry.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "common/TestModules.h"

class GuiModTestWorld {
public:
    using InitFunc = int (*)(IOXWinApp*, int);

    GuiModTestWorld() {
        m_module = OpenModule("OvAppGuiMod.so");
        if (m_module)
            m_init = reinterpret_cast<InitFunc>(dlsym(m_module, "InitApplicationModule"));
        if (m_init)
            m_entered = m_init(&m_app, 0);
    }
    ~GuiModTestWorld() {
        if (m_module)
            dlclose(m_module);
    }
    GuiModTestWorld(const GuiModTestWorld&) = delete;
    GuiModTestWorld& operator=(const GuiModTestWorld&) = delete;

    // True when the module loaded and its entry answered 1.
    bool Ready() const { return m_module && m_entered == 1; }
    COXAppBase& App() { return m_app; }
    InitFunc Init() const { return m_init; }

private:
    COXAppBase m_app;
    void* m_module = nullptr;
    InitFunc m_init = nullptr;
    int m_entered = 0;
};
