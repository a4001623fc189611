// The mini tool bar, the property list, the multi-line edit dialog and the window container on a
// test owner.
#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/cards/OXBCGPPropList.h"
#include "OvAppGuiMod/cards/OvMultiLineEditDlg.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/SysCardField.h"

namespace {

// Sets up the configuration that the panels read: a recording interface object, four act
// instances, tool bar 9 and card 21. The tests refer to these rows by number, so a changed number
// or an added field also changes the expected counts and values below. Panels are made either
// directly on the owner window or through the GUI client with a context from Context. What the
// panels call back is then read from the shared recorder.
class PanelsWindowTest : public GuiWindowTest {
protected:
    void SetUp() override {
        GuiWindowTest::SetUp();
        // A skip inside the base SetUp leaves only that function, so it has to be checked here
        // too; otherwise the rest would run without the windows it needs.
        if (IsSkipped())
            return;
        app.RegisterRuntimeObj(1008, RUNTIME_CLASS(CSysCard));
        app.RegisterRuntimeObj(1009, RUNTIME_CLASS(CSysCardField));
        // Act instances 801 to 803 name this same interface id, so their calls land in the
        // fixture's own object, where the tests read view, createFlag and changed.
        app.RegisterInterface(L"GUID_TESTVIEWACTS", &acts);
        AddActInst(800, L"CallPropEditList");
        AddActInst(801, L"MakeView", L"", L"", L"GUID_TESTVIEWACTS");
        AddActInst(802, L"NoWindow", L"", L"", L"GUID_TESTVIEWACTS");
        AddActInst(803, L"Changed", L"", L"", L"GUID_TESTVIEWACTS");
        // Three visible elements, the count two tests expect. The list of Kind pairs a shown text
        // with a stored value: News stands for 1, Blogs for 2.
        AddToolBar(
            9, Row({{L"Caption", L"Fixture bar"}, {L"ShowCaption", L"1"}}),
            {Row({{L"ButtonID", L"1"},
                  {L"ButtonType", L"110"},
                  {L"ButtonName", L"Refresh"},
                  {L"ButtonText", L"Refresh"},
                  {L"BtnShowText", L"1"},
                  {L"Visible", L"1"}}),
             Row({{L"ButtonID", L"2"},
                  {L"ButtonType", L"112"},
                  {L"ButtonName", L"Find"},
                  {L"ButtonWidth", L"120"},
                  {L"Visible", L"1"}}),
             Row({{L"ButtonID", L"3"},
                  {L"ButtonType", L"113"},
                  {L"ButtonName", L"Kind"},
                  {L"Visible", L"1"},
                  {L"ButtonProp", L"<ROOT><Type>2</Type><ListValue>News,1;Blogs,2</ListValue></ROOT>"}})});
        // The name also serves as the caption, which is why a test can find the grid property by
        // the label TITLE. The parent is the FieldID of the group a field sits under, 0 for the
        // groups themselves.
        auto field = [](int id, const wchar_t* name, int parent, int group, int input, const wchar_t* value,
                        const wchar_t* prop = L"") {
            return Row({{L"FieldID", COXStringHelper::toString(id)},
                        {L"FieldName", name},
                        {L"Caption", name},
                        {L"ParentID", COXStringHelper::toString(parent)},
                        {L"Visible", L"1"},
                        {L"Enable", L"1"},
                        {L"GroupFlag", COXStringHelper::toString(group)},
                        {L"InputType", COXStringHelper::toString(input)},
                        {L"DefaultValue", value},
                        {L"FieldProp", prop}});
        };
        // Two groups, 1 and 5, with three value fields under each. The groups are nodes of the
        // property list too, so the model holds 8 nodes, not 6.
        AddCard(21, {field(1, L"Site", 0, 1, 0, L""), field(2, L"TITLE", 1, 0, 112, L"Front page"),
                     field(3, L"ENABLED", 1, 0, 111, L"1"),
                     field(4, L"KIND", 1, 0, 113, L"2",
                           L"<ROOT><DATASOURCE>0</DATASOURCE><LISTVALUE>News,1;Blogs,2</LISTVALUE></ROOT>"),
                     field(5, L"Look", 0, 1, 0, L""), field(6, L"COLOR", 5, 0, 129, L"255"),
                     field(7, L"NOTES", 5, 0, 112, L"a", L"<ROOT><MultiLine>1</MultiLine></ROOT>"),
                     field(8, L"FOLDER", 5, 0, 130, L"/tmp")});
    }

    CString Context(int actInstId, std::initializer_list<std::pair<const wchar_t*, CString>> args) {
        COXObject bag = Row(args);
        return app.BuildCurrentContext(&bag, metadata.GetSysActInst(actInstId), nullptr, nullptr);
    }

    // GoogleTest makes a new fixture object for each test, so nothing recorded by one test is seen
    // by the next.
    ViewActs acts;
};

TEST_F(PanelsWindowTest, TheMiniToolBarShowsAFixtureBar) {
    auto* bar = new AutoCardDialog::COXBCGPMiniTool(owner);
    // The owner takes over the sizer, and as the bar's parent it also deletes the bar; the test
    // frees neither.
    owner->SetSizer(new wxBoxSizer(wxVERTICAL));
    owner->GetSizer()->Add(bar, 0, wxEXPAND);
    ASSERT_TRUE(bar->LoadMiniToolBar(9));
    // The bar joined the sizer before it had any elements, so the owner is laid out again once
    // they are loaded.
    owner->Layout();
    PumpPending();
    ASSERT_EQ(bar->Model().GetElements().size(), 3u);
    for (IOXWndControl* element : bar->Model().GetElements()) {
        wxWindow* window = element->GetAttachWnd()->GetWxWindow();
        EXPECT_EQ(window->GetParent(), bar);
        EXPECT_TRUE(window->IsShownOnScreen());
    }
    // No value was set, so the first entry of the list counts, and it is read as its stored value
    // 1, not as the text News.
    EXPECT_EQ(bar->Model().FindElement(L"Kind")->GetControlValue(), L"1");
}

TEST_F(PanelsWindowTest, ThePropertyListShowsAFixtureCard) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    owner->SetSize(frame->GetClientSize());
    CString answer = gui->ActInvoke(L"CallPropEditList",
                                    Context(800, {{L"PAM_INPLACEWND", HandleToText(GetWindowHandle(owner))},
                                                  {L"INITPROPLISTID", L"21"},
                                                  {L"PAM_MINITOOLBARID", L"9"},
                                                  {L"PROPCHANGEDACTINSID", L"803"}}));
    HWND handle = HandleFromText(answer);
    // The act answers a handle as text. The cast gives null for a window of another type, so the
    // assertion below also checks what kind of window was made.
    auto* list = dynamic_cast<AutoCardDialog::COXBCGPPropList*>(GetHandleWindow(handle));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetParent(), owner);
    ASSERT_NE(list->MiniTool(), nullptr);
    EXPECT_EQ(list->MiniTool()->Model().GetElements().size(), 3u);
    EXPECT_EQ(list->Model().GetNodes().size(), 8u);

    // FOLDER is left out on purpose: it must still read /tmp afterwards, which shows that a
    // partial set of values keeps the other fields as they were.
    CString values =
        L"<ROOT><TITLE>Home</TITLE><KIND>1</KIND><ENABLED>0</ENABLED><COLOR>65280</COLOR></ROOT>";
    // SendMessage returns only after the message is handled, so a pointer to the local string is
    // valid for the whole call.
    SendMessage(handle, 5146, 0, reinterpret_cast<LPARAM>(values.GetString()));
    CString read;
    SendMessage(handle, 5145, 0, reinterpret_cast<LPARAM>(&read));
    COXObject bag;
    ASSERT_TRUE(COXStringHelper::ParseProperty(read, &bag, 0));
    EXPECT_EQ(bag.GetValue(L"TITLE"), L"Home");
    EXPECT_EQ(bag.GetValue(L"KIND"), L"1");
    EXPECT_EQ(bag.GetValue(L"ENABLED"), L"0");
    EXPECT_EQ(bag.GetValue(L"COLOR"), L"65280");
    EXPECT_EQ(bag.GetValue(L"FOLDER"), L"/tmp");
    list->SetSize(owner->GetClientSize());
    Screenshot(frame, L"property-list.png");

    // A change made in the grid runs the change act with all values.
    wxPGProperty* title = list->Grid()->GetPropertyByLabel("TITLE");
    ASSERT_NE(title, nullptr);
    // ChangePropertyValue acts like an edit by the user and sends the change event;
    // SetPropertyValue would store the value without one, and the act would not run.
    list->Grid()->ChangePropertyValue(title, wxString("Changed title"));
    EXPECT_NE(acts.changed.Find(L"Changed title"), -1);
    EXPECT_EQ(list->Model().GetValues().GetValue(L"TITLE"), L"Changed title");

    // Without a host window nothing is made.
    EXPECT_EQ(gui->ActInvoke(L"CallPropEditList", Context(800, {{L"PAM_INPLACEWND", L"999999"}})), L"");
}

TEST_F(PanelsWindowTest, TheMultiLineDialogAnswersTheEditedTextOnOkOnly) {
    struct Case {
        int button;
        const wchar_t* expected;
    };
    for (const Case& row : {Case{wxID_OK, L"edited"}, Case{wxID_CANCEL, L"a\nb"}}) {
        SCOPED_TRACE(row.button);
        CommonControl::COvMultiLineEditDlg dialog(frame);
        dialog.m_strText = L"a\nb";
        CString shown;
        // DoModal blocks until the dialog closes, so the steps are queued first and run inside its
        // event loop. The captured locals outlive that loop.
        dialog.CallAfter([&] {
            shown = FromWx(dialog.GetPlainEdit()->GetValue());
            dialog.GetPlainEdit()->ChangeValue("edited");
            wxWindow* button = dialog.FindWindow(row.button);
            // The click is sent to the button itself and, being a command event, travels up to the
            // dialog if the button does not handle it.
            wxCommandEvent click(wxEVT_BUTTON, row.button);
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        });
        int result = dialog.DoModal();
        EXPECT_EQ(result, row.button);
        EXPECT_EQ(shown, L"a\nb");
        // On cancel the member must still hold the text from before, although the edit control
        // already shows the new one.
        EXPECT_EQ(dialog.m_strText, row.expected);
        EXPECT_EQ(FromWx(dialog.GetTitle()), L"多行编辑框");
    }
}

TEST_F(PanelsWindowTest, TheWindowContainerHostsTheChildAndFailsWithoutOne) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    CString host = HandleToText(GetWindowHandle(owner));
    // Taken before the failing call, so that a container left behind in the owner would show up as
    // one child more.
    size_t childrenBefore = owner->GetChildren().GetCount();
    EXPECT_EQ(gui->ActInvoke(L"CallCreateWndContainer", Context(800, {{L"PAM_INPLACEWND", host},
                                                                      {L"PAM_CREATEFLAG", L"64"},
                                                                      {L"PAM_CHILDACTINSTID", L"802"}})),
              L"");
    EXPECT_EQ(owner->GetChildren().GetCount(), childrenBefore);

    CString answer = gui->ActInvoke(L"CallCreateWndContainer", Context(800, {{L"PAM_INPLACEWND", host},
                                                                             {L"PAM_CREATEFLAG", L"64"},
                                                                             {L"PAM_CHILDACTINSTID", L"801"},
                                                                             {L"PAM_SHOWMINITOOLBAR", L"1"},
                                                                             {L"PAM_MINITOOLBRID", L"9"}}));
    HWND container = HandleFromText(answer);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(acts.view, nullptr);
    EXPECT_EQ(acts.createFlag, L"64");
    CString value;
    // The message goes to the container's handle, not to the child's, and the value comes back
    // through the string pointer.
    EXPECT_EQ(SendMessage(container, 5145, 0, reinterpret_cast<LPARAM>(&value)), 1);
    EXPECT_EQ(value, L"42");
    // A private message nobody takes is still answered 1.
    EXPECT_EQ(SendMessage(container, 5120, 0, 0), 1);

    // The child's parameters override the in-place flag.
    acts.view = nullptr;
    gui->ActInvoke(L"CallCreateWndContainer",
                   Context(800, {{L"PAM_INPLACEWND", host},
                                 {L"PAM_CREATEFLAG", L"64"},
                                 {L"PAM_CHILDACTINSTID", L"801"},
                                 {L"PAM_ACTINSTPARAMS", L"<PAM_CREATEFLAG>0</PAM_CREATEFLAG>"}}));
    // The recorder still held 64 from the call before, so a 0 here can only come from this second
    // call.
    EXPECT_EQ(acts.createFlag, L"0");
}

}  // namespace
