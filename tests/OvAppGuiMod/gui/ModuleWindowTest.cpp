// The module's entry inside a running wx application: it makes no window.
#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "common/WxTestSupport.h"

namespace {

class GuiModuleWindowTest : public WxTest {};

TEST_F(GuiModuleWindowTest, EntryMakesNoWindow) {
    size_t before = wxTopLevelWindows.GetCount();
    GuiModTestWorld world;
    ASSERT_TRUE(world.Ready());
    PumpPending();
    EXPECT_EQ(wxTopLevelWindows.GetCount(), before);
}

}  // namespace
