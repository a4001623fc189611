// The tasks-pane container under Xvfb, made in place by "CallTasksPanelContainer": two
// collapsible groups with a bold label and a card edit box between the tasks; a task's click
// runs its list through message 2043.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/stattext.h>

#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

namespace {

using namespace TaskBarPanel;

// Builds a tasks pane from card rows, checks the windows it made, then clicks a task and follows
// the click to its effect. Field makes one row; ParentID ties an item to its group, and a group
// has parent 0. Action 20 opens the pane for card 40, and the Start task names action 31 in
// BN_CLICKED. That action writes RAN into the pane's values, which is how the test knows the list
// ran.
COXObject Field(int id, int parent, int type, const wchar_t* caption,
                std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    COXObject row = Row({{L"FieldID", COXStringHelper::toString(id)},
                         {L"ParentID", COXStringHelper::toString(parent)},
                         {L"InputType", COXStringHelper::toString(type)},
                         {L"FieldName", FormatText(L"F%d", id)},
                         {L"Caption", caption},
                         {L"Width", L"150"},
                         {L"Height", L"24"}});
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

class TaskPanelWindowTest : public GuiWindowTest {};

TEST_F(TaskPanelWindowTest, TwoGroupsWithABoldLabelAndATaskThatRunsItsList) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    AddActInst(20, L"CallTasksPanelContainer");
    AddActInst(31, L"CallSetContextPresetValue",
               L"<ROOT><PAM_SETCTXVALMETHOD>2</PAM_SETCTXVALMETHOD><PAM_FIELDNAME>RAN</PAM_FIELDNAME>"
               L"<PAM_FIELDVALUE>yes</PAM_FIELDVALUE></ROOT>");
    // Fields 1 and 5 are the groups. GetItem counts from 0 within a group in row order, so fields
    // 2, 3 and 4 are items (0,0) to (0,2), and 6 and 7 are (1,0) and (1,1).
    AddCard(40, {Field(1, 0, 115, L"Gathering"), Field(2, 1, 110, L"Start", {{L"BN_CLICKED", L"31"}}),
                 Field(3, 1, 117, L"Status", {{L"BOLDSHOW", L"1"}}), Field(4, 1, 112, L""),
                 Field(5, 0, 115, L"Records"), Field(6, 5, 118, L"", {{L"TYPE", L"1"}}),
                 Field(7, 5, 117, L"Plain label")});
    auto context = [&](const CString& host) {
        COXObject bag = Row({{L"PAM_TASKSPANELID", L"40"}, {L"PAM_INPLACEWND", host}});
        return app.BuildCurrentContext(&bag, metadata.GetSysActInst(20), nullptr, nullptr);
    };
    // Without a host window there is nowhere to put the pane, and the answer is empty.
    EXPECT_EQ(gui->ActInvoke(L"CallTasksPanelContainer", context(L"")), L"");

    CString answer = gui->ActInvoke(L"CallTasksPanelContainer", context(HandleToText(owner->GetSafeHwnd())));
    // The cast gives null when the answer names no such pane; the ASSERT then prints the answer
    // itself.
    auto* pane = dynamic_cast<COXTaskPanelContainer*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(pane, nullptr) << answer.ToUtf8().GetString();
    EXPECT_EQ(pane->GetParent(), owner);
    EXPECT_EQ(pane->GetSize(), owner->GetClientSize());
    ASSERT_EQ(pane->GetGroupCount(), 2);
    EXPECT_TRUE(pane->GetGroup(0)->IsExpanded());
    auto* status = dynamic_cast<wxStaticText*>(pane->GetItem(0, 1));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    auto* plain = dynamic_cast<wxStaticText*>(pane->GetItem(1, 1));
    ASSERT_NE(plain, nullptr);
    // Both labels have type 117 and differ in BOLDSHOW, so the weight must come from that key.
    EXPECT_NE(plain->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The edit box sits in the group between the items.
    ASSERT_EQ(pane->Model().GetControls().size(), 1u);
    EXPECT_NE(pane->GetItem(0, 2), nullptr);
    PumpUntil([&] { return pane->IsShownOnScreen(); });
    PumpSettled();
    Screenshot(frame, L"tasks-pane.png");

    auto* task = dynamic_cast<wxButton*>(pane->GetItem(0, 0));
    ASSERT_NE(task, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, task->GetId());
    click.SetEventObject(task);
    task->GetEventHandler()->ProcessEvent(click);
    // The click only posts; the list runs when the container takes the message.
    EXPECT_EQ(pane->Model().GetValues().GetValue(L"RAN"), L"");
    // RAN was still empty right after the click; pumping delivers the posted message, and action
    // 31 then sets it to yes.
    EXPECT_TRUE(PumpUntil([&] { return pane->Model().GetValues().GetValue(L"RAN") == L"yes"; }));
}

}  // namespace
