// The module's entry on a headless application: the service object and nothing shown.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

namespace {

TEST(GuiModuleEntryTest, RegistersTheServiceObjectOnlyWithAnApplication) {
    GuiModTestWorld world;
    ASSERT_TRUE(world.Ready()) << "OvAppGuiMod.so beside the tests (ORVO_MODULE_DIR)";
    EXPECT_EQ(world.Init()(nullptr, 0), 0);

    IGuiClientObject* gui =
        dynamic_cast<IGuiClientObject*>(world.App().QueryInterface(L"GUID_OVAPPGUIMODULE"));
    ASSERT_NE(gui, nullptr);
    // Names the module does not serve, and the in-place actions without a host window.
    for (const wchar_t* name : {L"NoSuchAction", L"CallPropEditList", L"CallCreateWndContainer"}) {
        SCOPED_TRACE(CString(name).GetString());
        EXPECT_EQ(gui->ActInvoke(name, L""), L"");
    }
    EXPECT_EQ(gui->ActInvoke(nullptr, nullptr), L"");
}

}  // namespace
