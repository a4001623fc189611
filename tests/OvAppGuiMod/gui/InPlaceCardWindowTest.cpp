// A card made in place by "CallAutoCard" with bit 0x40: a panel inside the host window whose
// elements sit at their card places (no border shift), answering the card's value messages, and
// going with its host.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "OvAppGuiMod/cards/OXCardWindow.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXDialogHandler.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

namespace {

using namespace AutoCardDialog;

class InPlaceCardWindowTest : public GuiWindowTest {};

TEST_F(InPlaceCardWindowTest, CallAutoCardMakesTheCardInsideItsHost) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    AddActInst(20, L"CallAutoCard");
    CSysCard* card = AddCard(3, {Row({{L"FieldID", L"1"},
                                      {L"FieldName", L"TITLE"},
                                      {L"InputType", L"112"},
                                      {L"Left", L"20"},
                                      {L"Top", L"30"},
                                      {L"Width", L"200"},
                                      {L"Height", L"28"}})});
    // The card asks for a border, which gives the position check below its meaning: the title must
    // still sit at exactly (20, 30).
    card->SetProp(L"Border", L"1");
    // Builds the parameters for act instance 20, varying only the host handle text. The create
    // flag 64 is 0x40, the in-place bit.
    auto context = [&](const CString& host) {
        COXObject bag = Row({{L"PAM_SYSCARDID", L"3"},
                             {L"PAM_CREATEFLAG", L"64"},
                             {L"PAM_INPLACEWND", host},
                             {L"PAM_PRESETVALUES", L"<TITLE>in place</TITLE>"}});
        return app.BuildCurrentContext(&bag, metadata.GetSysActInst(20), nullptr, nullptr);
    };
    // An empty host text and a number that names no window both give an empty answer.
    EXPECT_EQ(gui->ActInvoke(L"CallAutoCard", context(L"")), L"");
    EXPECT_EQ(gui->ActInvoke(L"CallAutoCard", context(L"999999")), L"");

    CString answer = gui->ActInvoke(L"CallAutoCard", context(HandleToText(owner->GetSafeHwnd())));
    // The answer is a window handle as text, so it is turned back into a window; the cast gives
    // null if that window is of another type.
    auto* inPlace = dynamic_cast<COXInPlaceCard*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(inPlace, nullptr) << answer.ToUtf8().GetString();
    EXPECT_EQ(inPlace->GetParent(), owner);
    EXPECT_EQ(inPlace->GetSize(), owner->GetClientSize());
    ASSERT_EQ(inPlace->Model().GetControls().size(), 1u);
    wxWindow* title = CommonControl::WxWindowOf(inPlace->Model().GetControls()[0]->GetAttachWnd());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetParent(), inPlace);
    EXPECT_EQ(title->GetPosition(), wxPoint(20, 30));
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(title)->GetValue(), "in place");

    // Values through the card's messages.
    CString values;
    // Message 5145 takes the address of a CString in lParam and fills it before WindowProc
    // returns.
    inPlace->WindowProc(5145, 0, reinterpret_cast<LPARAM>(&values));
    EXPECT_NE(values.Find(L"<TITLE>in place</TITLE>"), -1) << values.ToUtf8().GetString();
    CString changed = values;
    changed.Replace(L"in place", L"changed");
    // Unlike 5145, message 5146 takes the text itself in lParam, not a CString's address. Editing
    // the answered text keeps the form the card gave it.
    EXPECT_EQ(inPlace->WindowProc(5146, 0, reinterpret_cast<LPARAM>(changed.GetString())), 1);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(title)->GetValue(), "changed");

    // The host's children go with it; the handle then names no window.
    owner->DestroyChildren();
    // The panel and title pointers now dangle, so only the handle text is used from here.
    PumpPending();
    EXPECT_EQ(GetHandleWindow(HandleFromText(answer)), nullptr);
}

}  // namespace

namespace {

class CanvasDialogWindowTest : public GuiWindowTest {};

TEST_F(CanvasDialogWindowTest, TestModeShowsTheCanvasAndItsButtonClosesWithOK) {
    AddActInst(20, L"CallAutoCard");
    // Returns a created dialog, or null after deleting one whose creation failed. The cast on null
    // is needed because both returns must deduce the same type.
    auto open = [&](const wchar_t* canvas) {
        COXObject bag = Row({{L"TestDialogFlag", L"1"}, {L"DialogCanvas", canvas}});
        CString xml = app.BuildCurrentContext(&bag, metadata.GetSysActInst(20), nullptr, nullptr);
        auto* dialog = AutoCardDialog::MakeCardDialogForBorder(0);
        if (!dialog->CreateCardDialog(frame, xml)) {
            delete dialog;
            return static_cast<AutoCardDialog::COXDialogHandler*>(nullptr);
        }
        return dialog;
    };
    // The Dialog element is not closed before the ROOT end tag, so this canvas is not well-formed
    // XML.
    EXPECT_EQ(open(L"<ROOT><Dialog Width='200'></ROOT>"), nullptr);
    AutoCardDialog::COXDialogHandler* dialog = open(
        L"<ROOT><Dialog Width='200' Height='100'><ELEMENT ELEMENTTYPE='110' FieldName='OK' Caption='OK' "
        L"Left='10' Top='10' Width='60' Height='20'/></Dialog></ROOT>");
    ASSERT_NE(dialog, nullptr);
    wxWindow* button = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (dynamic_cast<wxButton*>(child))
            button = child;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetPosition(), wxPoint(10, 10));
    int code = 0;
    // The click must be queued before RunModal, which blocks until the dialog ends; the modal loop
    // then runs it.
    wxTheApp->CallAfter([button] {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    });
    code = dialog->RunModal();
    // The expected code is 1, not wxID_OK, and the model must hold the same value.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(dialog->Model().GetEndCode(), 1);
    // wx defers deletion of a top-level window, so pending events are pumped to finish it before
    // teardown.
    dialog->Destroy();
    PumpPending();
}

}  // namespace
