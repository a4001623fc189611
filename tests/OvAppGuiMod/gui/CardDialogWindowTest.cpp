// The card dialog's window: elements made as widgets, keys that never close the card, values
// through the messages, and a button whose list ends the card.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXDialogHandler.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/services/OXSQLBuilder.h"

namespace {

using namespace AutoCardDialog;

// Builds small cards from property rows, opens them as real wx windows, and drives them with
// simulated keys or button events sent straight to the widget. Actions are registered under
// numeric ids, and a card row names those ids as text, so a click or Enter runs the listed actions
// in order. Results are then read back from the widgets, the card model's values, the answer text
// or the database. Window work is asynchronous, so the tests pump events until a condition holds
// before they check it. The fixture's card 3 is shared by several tests, while others add their
// own card.
class CardDialogWindowTest : public GuiWindowTest {
protected:
    // A card of a title edit and an OK button whose click runs act 8 ("CallDialogOnOK").
    void SetUp() override {
        GuiWindowTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be tested here
        // before the card is built.
        if (IsSkipped())
            return;
        AddActInst(8, L"CallDialogOnOK", L"<ROOT></ROOT>");
        // Act 9 leaves a visible trace: it sets the card value ENTERED to 1, which lets a test
        // tell whether the Enter list ran.
        AddActInst(9, L"CallSetContextPresetValue",
                   L"<ROOT><PAM_SETCTXVALMETHOD>2</PAM_SETCTXVALMETHOD><PAM_FIELDNAME>ENTERED</PAM_FIELDNAME>"
                   L"<PAM_FIELDVALUE>1</PAM_FIELDVALUE></ROOT>");
        // InputType 112 becomes a text box and 110 a button. The button's BN_CLICKED text "8"
        // refers to the act added above, so the two ids must stay in step.
        CSysCard* card = AddCard(3, {Row({{L"FieldID", L"1"},
                                          {L"FieldName", L"TITLE"},
                                          {L"InputType", L"112"},
                                          {L"Left", L"20"},
                                          {L"Top", L"20"},
                                          {L"Width", L"200"},
                                          {L"Height", L"28"}}),
                                     Row({{L"FieldID", L"2"},
                                          {L"FieldName", L"OK"},
                                          {L"InputType", L"110"},
                                          {L"Caption", L"OK"},
                                          {L"Left", L"20"},
                                          {L"Top", L"70"},
                                          {L"Width", L"90"},
                                          {L"Height", L"30"},
                                          {L"BN_CLICKED", L"8"}}),
                                     Row({{L"FieldID", L"3"},
                                          {L"FieldName", L"NOTES"},
                                          {L"InputType", L"112"},
                                          {L"Multiline", L"1"},
                                          {L"Left", L"20"},
                                          {L"Top", L"110"},
                                          {L"Width", L"200"},
                                          {L"Height", L"80"}})});
        card->SetProp(L"Border", L"1");
        card->SetProp(L"Width", L"320");
        card->SetProp(L"Height", L"220");
        card->SetProp(L"Caption", L"Card");
        // Enter is tied to act 9 and not to act 8, so pressing it records a value instead of
        // ending the card.
        card->SetProp(L"WM_ENTERKEYDOWN", L"9");
    }

    // Opens card 3 modeless with the given preset values, an XML fragment such as
    // <TITLE>first</TITLE>. The card id and presets travel as context arguments that are turned
    // into XML for CreateCardDialog. Returns null if creation fails, after deleting the dialog
    // object; otherwise the dialog is left open and the test has to end it.
    COXDialogHandler* OpenCard(const wchar_t* presets) {
        ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
        context->SetArg(L"PAM_SYSCARDID", L"3");
        context->SetArg(L"PAM_PRESETVALUES", presets);
        CString xml;
        context->BuildCallerContextsXML(xml);
        // The 1 repeats the Border property given to card 3 in SetUp.
        COXDialogHandler* dialog = MakeCardDialogForBorder(1);
        if (!dialog->CreateCardDialog(frame, xml)) {
            delete dialog;
            return nullptr;
        }
        dialog->Show();
        PumpUntil([&] { return dialog->IsShownOnScreen(); });
        return dialog;
    }

    // Finds an element's widget by its field name. An unknown name gives null; when several
    // controls share the name, the first one is taken.
    static wxWindow* Widget(COXDialogHandler* dialog, const wchar_t* name) {
        const auto* controls = dialog->Model().FindControls(name);
        return controls ? CommonControl::WxWindowOf((*controls)[0]->GetAttachWnd()) : nullptr;
    }
};

TEST_F(CardDialogWindowTest, KeysKeepTheCardOpenAndTheButtonListEndsIt) {
    COXDialogHandler* dialog = OpenCard(L"<TITLE>first</TITLE>");
    ASSERT_NE(dialog, nullptr);
    wxWindow* title = Widget(dialog, L"TITLE");
    auto* text = dynamic_cast<wxTextCtrl*>(title);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "first");
    // The widget sits directly on the dialog, with no panel in between.
    EXPECT_EQ(title->GetParent(), dialog);

    dialog->Raise();
    text->SetFocus();
    // The simulator types into whatever holds the keyboard focus, so the keys must wait until the
    // focus has really arrived.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    keys.Char(WXK_RETURN);
    // Escape was sent before Enter, so once Enter's effect shows, Escape has had its turn too. The
    // checks that the card is still shown with end code 0 therefore cover both keys.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Model().GetValues().GetValue(L"ENTERED") == L"1"; }))
        << "Enter runs the card's Enter list";
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->Model().GetEndCode(), 0);

    // Enter in a multi-line box is a new line there, and runs no Enter list.
    dialog->Model().GetValues().SetAt(L"ENTERED", L"0");
    auto* notes = dynamic_cast<wxTextCtrl*>(Widget(dialog, L"NOTES"));
    ASSERT_NE(notes, nullptr);
    notes->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == notes; }));
    keys.Text("ab");
    keys.Char(WXK_RETURN);
    keys.Text("cd");
    EXPECT_TRUE(PumpUntil([&] { return notes->GetValue() == "ab\ncd"; })) << notes->GetValue();
    // The text "cd" typed after Enter has already arrived, so Enter has been handled by now.
    // ENTERED was reset to 0 beforehand, and a run of act 9 would have turned it back to 1.
    EXPECT_EQ(dialog->Model().GetValues().GetValue(L"ENTERED"), L"0");
    EXPECT_TRUE(dialog->IsShown());

    // Values go both ways as a property document.
    CString values;
    // Message 5145 fills the CString whose address is passed in the last parameter. Message 5146
    // goes the other way: it takes the document as wide text and answers 1 when it was applied.
    dialog->WindowProc(5145, 0, reinterpret_cast<LPARAM>(&values));
    EXPECT_NE(values.Find(L"<TITLE>first</TITLE>"), -1) << values.ToUtf8().GetString();
    EXPECT_EQ(dialog->WindowProc(5146, 0, reinterpret_cast<LPARAM>(L"<ROOT><TITLE>O'Brien</TITLE></ROOT>")),
              1);
    EXPECT_EQ(text->GetValue(), "O'Brien");
    // The TITLE tag is not closed, so the document is malformed. The answer is 0 and the text box
    // keeps the value from the previous call.
    EXPECT_EQ(dialog->WindowProc(5146, 0, reinterpret_cast<LPARAM>(L"<ROOT><TITLE>x</ROOT>")), 0);
    EXPECT_EQ(text->GetValue(), "O'Brien");

    wxWindow* ok = nullptr;
    // The button is found by its element type, which works because the card has a single element
    // of type 110.
    for (IOXWndControl* control : dialog->Model().GetControls())
        if (control->GetElementType() == 110)
            ok = CommonControl::WxWindowOf(control->GetAttachWnd());
    ASSERT_NE(ok, nullptr);
    bool gone = false;
    dialog->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        // Destroy events of child widgets travel up to the dialog as well, so only the one sent by
        // the dialog itself counts.
        if (event.GetEventObject() == dialog)
            gone = true;
        event.Skip();
    });
    // The event is handed straight to the button's handler, so the click needs neither mouse nor
    // focus.
    wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
    // The window goes away later, from the event loop, hence the pumping. After this point the
    // dialog pointer must not be used.
    ASSERT_TRUE(PumpUntil([&] { return gone; })) << "OK ends a modeless card";
}

// Tab and Shift+Tab in a card went nowhere a user could see: the focus left the first edit box
// and typing reached no element. They move through the elements in their order, labels skipped.
TEST_F(CardDialogWindowTest, TabAndShiftTabMoveThroughTheCardsElements) {
    // Makes one element row with a fixed size, using its field name as the caption too.
    auto element = [](const wchar_t* id, const wchar_t* name, const wchar_t* kind, const wchar_t* top,
                      const wchar_t* left) {
        return Row({{L"FieldID", id},
                    {L"FieldName", name},
                    {L"InputType", kind},
                    {L"Caption", name},
                    {L"Left", left},
                    {L"Top", top},
                    {L"Width", L"160"},
                    {L"Height", L"28"}});
    };
    // Two labels (117) stand before the edits they belong to, so the expected stops are NAME,
    // TITLE and SAVE, with L_TITLE passed over between the first two.
    CSysCard* card = AddCard(
        5, {element(L"1", L"L_NAME", L"117", L"20", L"10"), element(L"2", L"NAME", L"112", L"20", L"120"),
            element(L"3", L"L_TITLE", L"117", L"60", L"10"), element(L"4", L"TITLE", L"112", L"60", L"120"),
            element(L"5", L"SAVE", L"110", L"100", L"120")});
    card->SetProp(L"Border", L"1");
    card->SetProp(L"Width", L"320");
    card->SetProp(L"Height", L"180");
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    context->SetArg(L"PAM_SYSCARDID", L"5");
    CString xml;
    context->BuildCallerContextsXML(xml);
    COXDialogHandler* dialog = MakeCardDialogForBorder(1);
    ASSERT_TRUE(dialog->CreateCardDialog(frame, xml));
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    wxWindow* name = Widget(dialog, L"NAME");
    wxWindow* title = Widget(dialog, L"TITLE");
    wxWindow* ok = nullptr;
    for (IOXWndControl* control : dialog->Model().GetControls())
        if (control->GetElementType() == 110)
            ok = CommonControl::WxWindowOf(control->GetAttachWnd());
    ASSERT_NE(name, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(ok, nullptr);
    dialog->Raise();
    name->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == name; }));
    wxUIActionSimulator keys;
    // Each step starts from the focus the previous one left: NAME to TITLE to SAVE, then back to
    // TITLE and NAME. Reordering the rows would break the expectations.
    const struct {
        const char* step;
        int modifiers;
        wxWindow* focus;
    } steps[] = {{"Tab", wxMOD_NONE, title},
                 {"Tab", wxMOD_NONE, ok},
                 {"Shift+Tab", wxMOD_SHIFT, title},
                 {"Shift+Tab", wxMOD_SHIFT, name}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        keys.Char(WXK_TAB, step.modifiers);
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == step.focus; }))
            << "the focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing");
    }
    // The walk ends on NAME, so the typed text has to land there. This shows that the keyboard
    // input follows the reported focus.
    keys.Text("abc");
    EXPECT_TRUE(PumpUntil([&] { return dynamic_cast<wxTextCtrl*>(name)->GetValue() == "abc"; }));
    // The button on this card has no click list, so the test destroys the window itself.
    dialog->Destroy();
}

TEST_F(CardDialogWindowTest, TheSaveButtonStoresTheTypedTitleOnceTheRequiredFieldIsFilled) {
    COXSQLBuilder builder;
    // The address of a local is registered, so the builder must stay in scope for as long as the
    // card's actions may use it.
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    ConfigSQL(L"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, TITLE VARCHAR(80))");
    ConfigSQL(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT)");
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    // Template 40 describes the ITEMS table with ID as its primary field. The card is tied to it
    // through its SysResID of "40".
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID", {key, FieldRow(2, L"TITLE", 0, 80)});
    // The button's list is "70,71,8": collect the field values, save the record, end the card.
    // When the required title is empty, neither the save nor the closing takes effect.
    AddActInst(70, L"CallCollectCardFieldsValue", L"<ROOT></ROOT>");
    AddActInst(71, L"CallSaveResRecord", L"<ROOT></ROOT>");
    CSysCard* card = AddCard(4, {Row({{L"FieldID", L"1"},
                                      {L"FieldName", L"TITLE"},
                                      {L"InputType", L"112"},
                                      {L"IsNotNull", L"1"},
                                      {L"Caption", L"Title"},
                                      {L"NeedAnchor", L"1"},
                                      {L"TopLeft", L"7"},
                                      {L"BottomRight", L"9"},
                                      {L"Left", L"20"},
                                      {L"Top", L"20"},
                                      {L"Width", L"200"},
                                      {L"Height", L"28"}}),
                                 Row({{L"FieldID", L"2"},
                                      {L"FieldName", L"SAVE"},
                                      {L"InputType", L"110"},
                                      {L"Caption", L"Save"},
                                      {L"Left", L"20"},
                                      {L"Top", L"70"},
                                      {L"Width", L"90"},
                                      {L"Height", L"30"},
                                      {L"BN_CLICKED", L"70,71,8"}})});
    card->SetProp(L"SysResID", L"40");
    card->SetProp(L"Border", L"2");
    card->SetProp(L"Width", L"320");
    card->SetProp(L"Height", L"160");
    // Reads the row count and the title in one query. Aggregates give one row even for an empty
    // table, so the same call works before and after the save.
    auto count = [&] {
        COXObject record;
        CString error;
        EXPECT_TRUE(sqlClient.ReadQueryRecord(L"SELECT COUNT(*) AS N, MAX(TITLE) AS T FROM ITEMS", &record, 0,
                                              &error));
        return record;
    };

    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    context->SetArg(L"PAM_SYSCARDID", L"4");
    CString xml;
    context->BuildCallerContextsXML(xml);
    COXDialogHandler* dialog = MakeCardDialogForBorder(2);
    ASSERT_TRUE(dialog->CreateCardDialog(frame, xml));
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER)) << "\"Border\" 2 is a sizing frame";
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    bool gone = false;
    dialog->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == dialog)
            gone = true;
        event.Skip();
    });
    wxWindow* save = nullptr;
    for (IOXWndControl* control : dialog->Model().GetControls())
        if (control->GetElementType() == 110)
            save = CommonControl::WxWindowOf(control->GetAttachWnd());
    ASSERT_NE(save, nullptr);
    auto click = [&] {
        wxCommandEvent event(wxEVT_BUTTON, save->GetId());
        event.SetEventObject(save);
        save->GetEventHandler()->ProcessEvent(event);
    };

    click();
    // Nothing can be waited for when the expected outcome is that nothing happens, so the pending
    // events are drained before the checks.
    PumpPending();
    EXPECT_FALSE(gone) << "the empty required title keeps the card open";
    EXPECT_EQ(count().GetValue(L"N"), L"0");

    auto* text = dynamic_cast<wxTextCtrl*>(Widget(dialog, L"TITLE"));
    ASSERT_NE(text, nullptr);
    dialog->Raise();
    text->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    wxUIActionSimulator typing;
    // The apostrophe is deliberate test data: it delimits strings in SQL, yet the stored title
    // must come back unchanged.
    typing.Text("Tom's");
    ASSERT_TRUE(PumpUntil([&] { return text->GetValue() == "Tom's"; }));
    Screenshot(dialog, L"card-dialog-controls.png");
    // Anchors 7 and 9: the title follows the bottom edge and takes the whole growth in width.
    wxPoint before = text->GetPosition();
    int width = text->GetSize().GetWidth();
    // Growing the client area by 100 by 40 should move the title down 40 and widen it by 100. From
    // a start at x 20, y 20 and width 200, that gives x 20, y 60 and width 300. The checks use
    // measured starting values instead of these.
    dialog->SetClientSize(dialog->GetClientSize() + wxSize(100, 40));
    ASSERT_TRUE(PumpUntil([&] { return text->GetPosition().y == before.y + 40; }));
    EXPECT_EQ(text->GetPosition().x, before.x);
    EXPECT_EQ(text->GetSize().GetWidth(), width + 100);
    click();
    ASSERT_TRUE(PumpUntil([&] { return gone; })) << "saved, then OK ends the card";
    COXObject stored = count();
    EXPECT_EQ(stored.GetValue(L"N"), L"1");
    EXPECT_EQ(stored.GetValue(L"T"), L"Tom's");
}

TEST_F(CardDialogWindowTest, CallAutoCardOpensAModelessCardAndAnswersItsHandle) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    AddActInst(20, L"CallAutoCard");
    // Builds the call context for act 20 from a card id and a create flag, always with a preset
    // title.
    auto context = [&](const wchar_t* cardId, const wchar_t* flag) {
        COXObject bag = Row({{L"PAM_SYSCARDID", cardId},
                             {L"PAM_CREATEFLAG", flag},
                             {L"PAM_PRESETVALUES", L"<TITLE>from the caller</TITLE>"}});
        return app.BuildCurrentContext(&bag, metadata.GetSysActInst(20), nullptr, nullptr);
    };
    // Card 77 was never added, and flag 64 asks for an in-place card. Both calls must answer an
    // empty text instead of a handle.
    struct Case {
        const char* name;
        const wchar_t* cardId;
        const wchar_t* flag;
    } refused[] = {{"no such card", L"77", L"0"}, {"in place", L"3", L"64"}};
    for (const Case& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gui->ActInvoke(L"CallAutoCard", context(row.cardId, row.flag)), L"");
    }

    CString answer = gui->ActInvoke(L"CallAutoCard", context(L"3", L"0"));
    // With flag 0 the call returns while the card is still open, and its answer is the window
    // handle as text. Turning it back into a window proves that the handle is live; a bad answer
    // ends as null here.
    auto* dialog = dynamic_cast<COXDialogHandler*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(dialog, nullptr) << answer.ToUtf8().GetString();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
    auto* text = dynamic_cast<wxTextCtrl*>(Widget(dialog, L"TITLE"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "from the caller");
    // The handle is copied before closing because the dialog object may be gone afterwards.
    // Looking the handle up stays possible and gives null once the window has been removed.
    HWND handle = dialog->GetSafeHwnd();
    dialog->Close();
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; })) << "a closed card goes";
}

// Clicks the OK button of the running modal card once its loop runs; tries a bounded number of times.
void ClickOkOfModalCard(int triesLeft) {
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<COXDialogHandler*>(top);
        // Modeless cards and other top-level windows are passed over, so nothing is clicked until
        // the modal loop is running.
        if (!dialog || !dialog->IsModal())
            continue;
        for (IOXWndControl* control : dialog->Model().GetControls()) {
            wxWindow* button = control->GetElementType() == 110
                                   ? CommonControl::WxWindowOf(control->GetAttachWnd())
                                   : nullptr;
            if (!button)
                continue;
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            // Leaves at once, because the click can end the card and change the lists being
            // walked.
            return;
        }
    }
    // Queues another try, so the event loop can run in between and bring the card up. With no
    // tries left it simply stops.
    if (triesLeft > 0)
        wxTheApp->CallAfter([triesLeft] { ClickOkOfModalCard(triesLeft - 1); });
}

TEST_F(CardDialogWindowTest, AModalCardAnswersItsDialogResult) {
    IGuiClientObject* gui = GetGuiClient();
    ASSERT_NE(gui, nullptr);
    AddActInst(20, L"CallAutoCard");
    COXObject bag = Row({{L"PAM_SYSCARDID", L"3"}, {L"PAM_CREATEFLAG", L"16"}});
    CString context = app.BuildCurrentContext(&bag, metadata.GetSysActInst(20), nullptr, nullptr);
    // ActInvoke does not return until the modal card ends, so the click has to be queued before
    // the call. The modal loop then runs it.
    wxTheApp->CallAfter([] { ClickOkOfModalCard(10000); });
    CString answer = gui->ActInvoke(L"CallAutoCard", context);
    // Flag 16 makes the card modal, and the answer carries the dialog result in place of a handle;
    // OK gives 1.
    EXPECT_NE(answer.Find(L"<PAM_RESULT>1</PAM_RESULT>"), -1) << answer.ToUtf8().GetString();
    // Lets events still queued by the closed card run before the fixture is torn down.
    PumpPending();
}

TEST_F(CardDialogWindowTest, ACardWithoutTheIdMakesNoWindow) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    context->SetArg(L"PAM_SYSCARDID", L"77");
    CString xml;
    context->BuildCallerContextsXML(xml);
    auto* dialog = new COXCardDialog;
    EXPECT_FALSE(dialog->CreateCardDialog(frame, xml));
    // Creation stopped before a native window existed, so the object is released with a plain
    // delete and not through Destroy.
    EXPECT_FALSE(dialog->GetHandle());
    delete dialog;
}

}  // namespace
