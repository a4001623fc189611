// The module's entry on a headless application: the service object and the control classes.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

namespace {

using GuiModuleEntryTest = GuiModTest;

TEST_F(GuiModuleEntryTest, RegistersTheServiceObjectAndTheControlClasses) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    // Names the module does not serve, and the in-place actions without a host window.
    for (const wchar_t* name : {L"NoSuchAction", L"CallPropEditList", L"CallCreateWndContainer"}) {
        SCOPED_TRACE(CString(name).ToUtf8().GetString());
        EXPECT_EQ(gui->ActInvoke(name, L""), L"");
    }
    EXPECT_EQ(gui->ActInvoke(nullptr, nullptr), L"");

    for (int id : {110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                   124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134}) {
        SCOPED_TRACE(id);
        CObject* object = app.CreateRuntimeObj(id);
        auto* control = dynamic_cast<IOXWndControl*>(object);
        ASSERT_NE(control, nullptr);
        control->Release();
    }
    // Card element types 121-123 are made as 134 by their owners.
    for (int id : {121, 122, 123})
        EXPECT_EQ(app.CreateRuntimeObj(id), nullptr);
}

TEST(GuiModuleEntryWithoutAppTest, RefusesANullApplication) {
    void* module = OpenModule("OvAppGuiMod.so");
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr, 0), 0);
}

}  // namespace
