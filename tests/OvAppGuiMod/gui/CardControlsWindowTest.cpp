// The card controls on a test owner, driving the real widgets.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

using CardControlsWindowTest = GuiWindowTest;

TEST_F(CardControlsWindowTest, TypingInAnEditBoxRaisesChangeThenKillFocusOnLeaving) {
    IOXWndControl* edit = PutControl(112, {{L"RESOURCEID", L"8201"},
                                           {L"FieldName", L"TITLE"},
                                           {L"Left", L"10"},
                                           {L"Top", L"10"},
                                           {L"Width", L"200"},
                                           {L"Height", L"30"}});
    // The second box is there to take the focus away from the first, since a box raises
    // EN_KILLFOCUS only on losing it.
    IOXWndControl* other = PutControl(112, {{L"RESOURCEID", L"8202"},
                                            {L"Left", L"10"},
                                            {L"Top", L"60"},
                                            {L"Width", L"200"},
                                            {L"Height", L"30"}});
    ASSERT_TRUE(edit && other);
    auto* text = dynamic_cast<wxTextCtrl*>(edit->GetAttachWnd()->GetWxWindow());
    ASSERT_NE(text, nullptr);
    frame->Raise();
    text->SetFocus();
    // Simulated keys go to whichever window has the focus, and the focus arrives with a later
    // event, so typing has to wait for it.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    wxUIActionSimulator typing;
    typing.Text("abc");
    // Waits for the whole text before the focus moves; otherwise late letters could land in the
    // other box.
    ASSERT_TRUE(PumpUntil([&] { return edit->GetControlValue() == L"abc"; }));
    other->GetAttachWnd()->GetWxWindow()->SetFocus();
    // The log is shared by both boxes. EN_SETFOCUS as its last entry after the typing means the
    // second box has the focus, and so the first one has already lost it.
    ASSERT_TRUE(PumpUntil([&] { return !events.names.empty() && events.names.back() == L"EN_SETFOCUS"; }));
    // Keeps just the two names whose order matters. As the second entry must be EN_KILLFOCUS, the
    // three typed letters may raise only one EN_CHANGE before the box is left.
    std::vector<CString> seen;
    for (const CString& name : events.names)
        if (name == L"EN_CHANGE" || name == L"EN_KILLFOCUS")
            seen.push_back(name);
    // Stops here if an event is missing, because the next lines read the first two entries.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"EN_CHANGE");
    EXPECT_EQ(seen[1], L"EN_KILLFOCUS");
}

// A column's size limits typing only: a value stored longer (SQLite keeps a string whole) is shown
// and read back whole, where GTK cut it to the limit and the card's save wrote the cut text.
TEST_F(CardControlsWindowTest, AValueLongerThanTheLimitIsKeptWholeWhileTypingStopsAtTheLimit) {
    // Runs over a single-line and a multi-line box, as the limit has to leave stored values alone
    // in both.
    for (const wchar_t* multiline : {L"0", L"1"}) {
        SCOPED_TRACE(CString(multiline).ToUtf8().GetString());
        IOXWndControl* edit = PutControl(112, {{L"RESOURCEID", L"8205"},
                                               {L"LimitLength", L"5"},
                                               {L"Multiline", multiline},
                                               {L"Width", L"200"},
                                               {L"Height", L"30"}});
        ASSERT_NE(edit, nullptr);
        // The values are shorter than the limit, far longer, mixed script and empty. The third has
        // six characters, one over the limit, three of them outside the basic plane, so a count in
        // UTF-16 units would give nine.
        for (const wchar_t* value :
             {L"abc", L"Worldwide news", L"\u4e2d\u6587\U00020BB7\U00020BB7\U0001F600\u05e9", L""}) {
            edit->SetControlValue(value);
            EXPECT_EQ(edit->GetControlValue(), value) << CString(value).ToUtf8().GetString();
        }
    }
    IOXWndControl* edit = PutControl(
        112, {{L"RESOURCEID", L"8206"}, {L"LimitLength", L"5"}, {L"Width", L"200"}, {L"Height", L"30"}});
    ASSERT_NE(edit, nullptr);
    // The long value comes first on purpose: it must not leave a raised limit behind. The next
    // value has four characters, so there is room for exactly one more.
    edit->SetControlValue(L"Worldwide news");
    edit->SetControlValue(L"abcd");
    auto* text = dynamic_cast<wxTextCtrl*>(edit->GetAttachWnd()->GetWxWindow());
    ASSERT_NE(text, nullptr);
    frame->Raise();
    text->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    // Setting the value doesn't promise a caret position, and the typed letters have to be
    // appended.
    text->SetInsertionPointEnd();
    wxUIActionSimulator typing;
    typing.Text("xyz");
    // Of "xyz" only the x fits: 4 + 1 = 5.
    ASSERT_TRUE(PumpUntil([&] { return edit->GetControlValue() == L"abcdx"; }))
        << edit->GetControlValue().ToUtf8().GetString();
    // Lets the keys for y and z arrive too. Without this the check below could pass before they
    // had a chance to get in.
    PumpSettled();
    EXPECT_EQ(edit->GetControlValue(), L"abcdx") << "the limit of the shorter value holds again";
}

// Typing or pasting over a value stored longer than the limit may not fill the box up to that
// value's length: GTK's maximum stood at the stored length, and a paste longer than the room left
// emptied the selection.
TEST_F(CardControlsWindowTest, TypingOrPastingPutsNoTextPastTheLimit) {
    IOXWndControl* edit = PutControl(
        112, {{L"RESOURCEID", L"8207"}, {L"LimitLength", L"5"}, {L"Width", L"200"}, {L"Height", L"30"}});
    ASSERT_NE(edit, nullptr);
    auto* text = dynamic_cast<wxTextCtrl*>(edit->GetAttachWnd()->GetWxWindow());
    ASSERT_NE(text, nullptr);
    frame->Raise();
    text->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    // from/to -1: the caret at the end.
    const struct {
        // Put into the box before each case through SetControlValue, which the limit doesn't cut.
        const wchar_t* stored;
        // The range selected before the input; typing or pasting replaces it. In "Worldwide news"
        // 0 to 14 is the whole text and 10 to 14 is "news".
        long from, to;
        // Each case either types or pastes, and the other member is null.
        const char* typed;
        const wchar_t* pasted;
        // The room is the limit less what stays outside the selection. "abc" with "b" selected
        // keeps 2 and takes 3 characters of the paste, which gives five in all. With "news"
        // selected ten characters stay, already over the limit, so nothing goes in and the
        // selection is not deleted.
        const wchar_t* shown;
    } cases[] = {
        {L"Worldwide news", 0, 14, "hello world 123456", nullptr, L"hello"},
        {L"Worldwide news", 0, 14, nullptr, L"hello world 12", L"hello"},
        {L"Worldwide news", 0, 14, nullptr, L"hello world 123456", L"hello"},
        {L"Worldwide news", 10, 14, nullptr, L"ab", L"Worldwide news"},
        {L"Worldwide news", -1, -1, nullptr, L"ab", L"Worldwide news"},
        {L"Worldwide news", -1, -1, "ab", nullptr, L"Worldwide news"},
        {L"abc", -1, -1, nullptr, L"defgh", L"abcde"},
        {L"abc", 1, 2, nullptr, L"\u4e2d\U00020BB7xyz", L"a\u4e2d\U00020BB7xc"},
        {L"abc", 0, 3, nullptr, L"de", L"de"},
    };
    wxUIActionSimulator keys;
    for (const auto& item : cases) {
        SCOPED_TRACE(CString(item.pasted ? item.pasted : L"typed").ToUtf8().GetString());
        // The same box serves all cases, so each one also shows that the limit state of the case
        // before it doesn't linger.
        edit->SetControlValue(item.stored);
        if (item.from < 0)
            text->SetInsertionPointEnd();
        else
            text->SetSelection(item.from, item.to);
        if (item.typed) {
            // The keys go through the window system to the focused box, so the limit is met on the
            // same path as a user's typing.
            keys.Text(item.typed);
        } else {
            {
                // The locker closes the clipboard at the end of this block. That has to happen
                // before Ctrl+V, when the box opens the clipboard itself.
                wxClipboardLocker clipboard;
                // The locker offers only operator!, hence the double negation.
                ASSERT_TRUE(!!clipboard);
                // The clipboard takes ownership of the data object, so nothing deletes it here.
                wxTheClipboard->SetData(new wxTextDataObject(ToWx(item.pasted)));
            }
            keys.Char('v', wxMOD_CONTROL);
        }
        // The result isn't checked, because a case where the text must stay as it is passes at
        // once, before the key has been handled. Settling afterwards gives a wrong insertion time
        // to show, and the comparison then reports the actual text.
        PumpUntil([&] { return edit->GetControlValue() == item.shown; });
        PumpSettled();
        EXPECT_EQ(edit->GetControlValue(), CString(item.shown))
            << edit->GetControlValue().ToUtf8().GetString();
    }
}

// A shorter value set after a longer one raises no update: GTK cut the longer text to the limit
// first, and EN_UPDATE carried the cut text to the card and its acts.
TEST_F(CardControlsWindowTest, SettingAShorterValueAfterALongerOneRaisesNoUpdate) {
    IOXWndControl* edit = PutControl(
        112, {{L"RESOURCEID", L"8208"}, {L"LimitLength", L"5"}, {L"Width", L"200"}, {L"Height", L"30"}});
    ASSERT_NE(edit, nullptr);
    // "World" fills the limit exactly, while "Worldwide" is still over it and only shorter than
    // the value before, so both sides of the limit are covered.
    for (const wchar_t* value : {L"abc", L"", L"World", L"Worldwide"}) {
        SCOPED_TRACE(CString(value).ToUtf8().GetString());
        edit->SetControlValue(L"Worldwide news");
        PumpSettled();
        // The long value may raise events of its own. They are let through and dropped first, so
        // that what is left in the log belongs to the shorter value.
        events.names.clear();
        edit->SetControlValue(value);
        PumpSettled();
        EXPECT_EQ(edit->GetControlValue(), value);
        EXPECT_EQ(std::find(events.names.begin(), events.names.end(), CString(L"EN_UPDATE")),
                  events.names.end());
    }
}

TEST_F(CardControlsWindowTest, AComboSelectionRaisesSelChangeWithTheOptionsValue) {
    // "ListValue" holds label,value pairs split by semicolons. "DefaultValue" names a value and
    // not a position: 1 picks "Yes", the first entry.
    IOXWndControl* combo = PutControl(113, {{L"RESOURCEID", L"8210"},
                                            {L"Type", L"2"},
                                            {L"DataSource", L"0"},
                                            {L"ListValue", L"Yes,1;No,0"},
                                            {L"DefaultValue", L"1"},
                                            {L"Width", L"160"},
                                            {L"Height", L"30"}});
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetControlValue(), L"1");
    CString valueAtEvent;
    // Reads the control's value while the event is being handled. A handler must already see the
    // new value at that moment, not only after the event.
    struct ValueProbe : IOXEventHandler {
        CString* out;
        void HandleWndEvent(IOXWndEvent* event, COXObject*) override {
            *out = event->GetWndControl()->GetControlValue();
        }
    } probe;
    probe.out = &valueAtEvent;
    combo->AddEventHandler(&probe);
    auto* choice = dynamic_cast<wxChoice*>(combo->GetAttachWnd()->GetWxWindow());
    ASSERT_NE(choice, nullptr);
    // What the widget does when the user picks the second option.
    choice->SetSelection(1);
    // SetSelection changes the widget without sending an event, so the event a user's pick would
    // send is built and delivered by hand.
    wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
    picked.SetEventObject(choice);
    picked.SetInt(1);
    choice->ProcessWindowEvent(picked);
    // Exactly one event for one pick; a second would run a card's acts twice.
    ASSERT_EQ(events.names.size(), 1u);
    EXPECT_EQ(events.names[0], L"CBN_SELCHANGE");
    EXPECT_EQ(valueAtEvent, L"0");
    // Setting the current value again raises nothing.
    combo->SetControlValue(L"0");
    // The count is still the one from the pick, so setting "0" over "0" was silent.
    EXPECT_EQ(events.names.size(), 1u);
}

// A preset that names no entry (an empty value, a macro nobody replaced) left a drop-down list with
// no entry shown, a state the user cannot make and a card's act then read as no value.
TEST_F(CardControlsWindowTest, ADropDownListKeepsItsEntryForAValueNoEntryHas) {
    // No "DefaultValue" here, which leaves the choice of the first entry to the control.
    IOXWndControl* combo = PutControl(113, {{L"RESOURCEID", L"8212"},
                                            {L"Type", L"2"},
                                            {L"DataSource", L"0"},
                                            {L"ListValue", L"Yes,1;No,2"},
                                            {L"Width", L"160"},
                                            {L"Height", L"30"}});
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetControlValue(), L"1") << "the first entry without a default";
    const struct {
        const wchar_t* value;
        const wchar_t* shown;
    } cases[] = {{L"2", L"2"}, {L"", L"2"}, {L"7", L"2"}, {L"@SPIDERITEMID@", L"2"}, {L"1", L"1"}};
    // The cases build on each other. The first picks "2", the next three match no entry and must
    // leave "2" in place, and the last shows that a known value still moves the selection.
    for (const auto& item : cases) {
        combo->SetControlValue(item.value);
        EXPECT_EQ(combo->GetControlValue(), item.shown) << CString(item.value).ToUtf8().GetString();
    }
}

TEST_F(CardControlsWindowTest, SetPropertiesMovesTheWindow) {
    // Four different kinds have to treat a new property row alike, so the same checks run for
    // each.
    for (int classId : {110, 112, 117, 127}) {
        SCOPED_TRACE(classId);
        IOXWndControl* control = PutControl(classId, {{L"RESOURCEID", L"8220"},
                                                      {L"Caption", L"x"},
                                                      {L"Width", L"60"},
                                                      {L"Height", L"40"},
                                                      {L"Visible", L"1"},
                                                      {L"Enable", L"1"}});
        ASSERT_NE(control, nullptr);
        // The new row changes position, size and the enabled state together, while the id and
        // caption stay as they were.
        COXObject moved = Row({{L"RESOURCEID", L"8220"},
                               {L"Caption", L"x"},
                               {L"Left", L"10"},
                               {L"Top", L"20"},
                               {L"Width", L"100"},
                               {L"Height", L"22"},
                               {L"Visible", L"1"},
                               {L"Enable", L"0"}});
        control->SetProperties(&moved);
        wxWindow* window = control->GetAttachWnd()->GetWxWindow();
        wxRect rect = window->GetRect();
        // wxRect's right and bottom are the last pixels inside, CRect's are one past them, so 1 is
        // added: left 10 and width 100 give right 110, top 20 and height 22 give bottom 42.
        EXPECT_EQ(CRect(rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1), CRect(10, 20, 110, 42));
        // Asks for the window's own flag. IsEnabled would also be false because of a disabled
        // parent.
        EXPECT_FALSE(window->IsThisEnabled());
    }
}

TEST_F(CardControlsWindowTest, CheckBoxValueTwoShowsTheThirdState) {
    IOXWndControl* box = PutControl(
        111, {{L"RESOURCEID", L"8230"}, {L"Caption", L"Done"}, {L"Width", L"120"}, {L"Height", L"24"}});
    ASSERT_NE(box, nullptr);
    // The value "2" stands for the undetermined state, and it must read back as "2" and not as
    // checked.
    box->SetControlValue(L"2");
    auto* check = dynamic_cast<wxCheckBox*>(box->GetAttachWnd()->GetWxWindow());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_EQ(box->GetControlValue(), L"2");
    // Set twice, raised twice.
    box->SetControlValue(L"2");
    // Unlike the drop-down list above, the check box raises its event even when the value doesn't
    // change.
    EXPECT_EQ(events.names.size(), 2u);
}

TEST_F(CardControlsWindowTest, AHostedActInstanceShowsItsWindowAndAnswersItsValue) {
    ViewActs acts;
    // Act 501 names this interface, so running it ends up in the local object, where the test can
    // look at what was created and with which flag.
    app.RegisterInterface(L"GUID_TESTVIEWACTS", &acts);
    AddActInst(501, L"MakeView", L"", L"", L"GUID_TESTVIEWACTS");
    // The builder passed last supplies the context for running the act; the second control below
    // leaves it out and gets no view.
    IOXWndControl* hosted = PutControl(134,
                                       {{L"RESOURCEID", L"8240"},
                                        {L"ACTINSTID", L"501"},
                                        {L"Left", L"10"},
                                        {L"Top", L"10"},
                                        {L"Width", L"200"},
                                        {L"Height", L"100"}},
                                       &TestContextBuilder);
    ASSERT_NE(hosted, nullptr);
    // The act must have run while the control was being created, as the next lines use its view.
    ASSERT_NE(acts.view, nullptr);
    EXPECT_EQ(acts.createFlag, L"64");
    PumpPending();
    EXPECT_TRUE(acts.view->IsShownOnScreen());
    // Being visible isn't enough: the view must be a child of the control's own window, so that it
    // moves and goes away with it.
    EXPECT_EQ(acts.view->GetParent(), hosted->GetAttachWnd()->GetWxWindow());
    EXPECT_EQ(hosted->GetControlValue(), L"42");
    // Without a builder the act is not run: an empty container, empty values.
    IOXWndControl* empty = PutControl(134, {{L"RESOURCEID", L"8241"}, {L"ACTINSTID", L"501"}});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetControlValue(), L"");
    // With nothing hosted, a call to the act answers with an empty string and doesn't fail.
    EXPECT_EQ(empty->ActInvoke(L"Anything", L""), L"");
}

TEST_F(CardControlsWindowTest, AFontDescriptionThatDoesNotParseKeepsTheOwnersFont) {
    LOGFONT ownerFont{};
    // A negative height is the character height in pixels, so the owner's font measures 23.
    ownerFont.lfHeight = -23;
    ownerFont.lfWeight = FW_NORMAL;
    struct Case {
        const wchar_t* desc;
        int pixelHeight;
    };
    // The first two descriptions give no font, so the owner's 23 pixels stay. The third is valid,
    // and its -15 must win with 15 pixels.
    for (const Case& row : {Case{L"not a font", 23}, Case{L"", 23}, Case{L"Sans,-15,0,0,0,0,0", 15}}) {
        SCOPED_TRACE(CString(row.desc).ToUtf8().GetString());
        IOXWndControl* edit = MakeControl(112);
        // The owner's font has to be set before the window is created from its properties, which
        // is why the control is made bare here and not through PutControl.
        edit->SetControlFont(&ownerFont);
        COXObject props =
            Row({{L"RESOURCEID", L"8250"}, {L"FontDesc", row.desc}, {L"Width", L"100"}, {L"Height", L"30"}});
        ASSERT_TRUE(edit->CreateFromProperties(owner, &props, nullptr, nullptr));
        EXPECT_EQ(edit->GetAttachWnd()->GetWxWindow()->GetFont().GetPixelSize().GetHeight(), row.pixelHeight);
    }
}

// The month calendar and the date-time pickers need more than a small card's box: they grow to
// their whole size instead of being clipped.
TEST_F(CardControlsWindowTest, TheCalendarAndTheDateTimePickersShowWhole) {
    // The box asked for is only 120 x 24, which is less than either kind needs. The two stand at
    // different heights in the same owner.
    for (int classId : {125, 126}) {
        SCOPED_TRACE(classId);
        IOXWndControl* control =
            PutControl(classId, {{L"RESOURCEID", COXStringHelper::toString(8400 + classId)},
                                 {L"Left", L"10"},
                                 {L"Top", classId == 125 ? L"10" : L"80"},
                                 {L"Width", L"120"},
                                 {L"Height", L"24"},
                                 {L"Format", L"2"}});
        ASSERT_NE(control, nullptr);
        wxWindow* window = control->GetAttachWnd()->GetWxWindow();
        ASSERT_NE(window, nullptr);
        PumpSettled();
        // Taken after settling, when layout has finished, and compared with the best size, which
        // depends on the theme and font and so can't be a fixed number.
        const wxSize shown = window->GetSize();
        EXPECT_GE(shown.x, window->GetBestSize().x);
        EXPECT_GE(shown.y, window->GetBestSize().y);
        // A child's rectangle is relative to its parent, so its right edge can be compared
        // directly with the parent's width. Both checks are needed: parts could keep their width
        // and stick out, or fit by being squeezed.
        for (wxWindow* part : window->GetChildren()) {
            EXPECT_GE(part->GetSize().x, part->GetBestSize().x) << "a picker keeps its width";
            EXPECT_LE(part->GetRect().GetRight(), shown.x) << "inside its box";
        }
    }
}

// The folder and file pickers' browse dialogs were titled with wx's English "Select a directory"
// and "Select a file" whatever the user's language.
TEST_F(CardControlsWindowTest, ThePickersBrowseDialogsSpeakTheUsersLanguage) {
    // Each row pairs a picker kind with the text its dialog must show.
    const struct {
        int classId;
        const wchar_t* id;
        const wchar_t* text;
    } rows[] = {{130, L"IDD_TEXT_BROWSEFLOLDER", L"选择目录:"}, {131, L"IDD_TEXT_BROWSEFILE", L"选择文件:"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.classId);
        IOXWndControl* control =
            PutControl(row.classId, {{L"RESOURCEID", COXStringHelper::toString(8500 + row.classId)},
                                     {L"Width", L"200"},
                                     {L"Height", L"30"}});
        ASSERT_NE(control, nullptr);
        // A wx picker is a composite window; the button that opens the dialog is the inner control
        // that GetPickerCtrl returns.
        auto* picker = dynamic_cast<wxPickerBase*>(control->GetAttachWnd()->GetWxWindow());
        ASSERT_NE(picker, nullptr);
        auto* button = dynamic_cast<wxGenericFileDirButton*>(picker->GetPickerCtrl());
        ASSERT_NE(button, nullptr);
        // Builds the dialog without showing it, so its text can be read without a modal loop
        // waiting for a user.
        wxDialog* dialog = button->CreateDialog();
        ASSERT_NE(dialog, nullptr);
        CString title;
        // The two dialog classes have no common base that offers GetMessage, so each is tried in
        // turn. The title stays empty, and the test fails, if it is neither.
        if (auto* folders = dynamic_cast<wxDirDialog*>(dialog))
            title = FromWx(folders->GetMessage());
        else if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
            title = FromWx(files->GetMessage());
        // CreateDialog hands the dialog to the caller. A top-level window is given up with
        // Destroy, and the title was copied before that.
        dialog->Destroy();
        // The expected text is looked up at run time with the same id, so the test holds whichever
        // language is in use.
        EXPECT_EQ(title, GetLanguageText(row.id, row.text, L"APPGUIDBLIST"));
    }
}

// Every kind in a card, each where the one before it ends (a grown control pushes the next one on),
// for the screenshot.
TEST_F(CardControlsWindowTest, OneOfEachKind) {
    const int kinds[] = {110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                         124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134};
    frame->SetSize(wxSize(720, 640));
    PumpSettled();
    // x and y are the next free place, and rowHeight is the tallest control so far in the current
    // row.
    int x = 10, y = 10, rowHeight = 0;
    for (int classId : kinds) {
        SCOPED_TRACE(classId);
        CString left = COXStringHelper::toString(x);
        CString top = COXStringHelper::toString(y);
        // Three kinds are given a taller box than the rest, so the rows have uneven heights.
        CString height = classId == 114 || classId == 115 || classId == 126 ? L"70" : L"34";
        // One property row serves all kinds, so it carries list entries, a query, colours and
        // check-box settings side by side.
        IOXWndControl* control = PutControl(
            classId,
            {{L"RESOURCEID", COXStringHelper::toString(8300 + classId)},
             {L"Caption", CString(L"Kind ") + COXStringHelper::toString(classId)},
             {L"Left", left},
             {L"Top", top},
             {L"Width", L"165"},
             {L"Height", height},
             {L"DataSource", L"0"},
             {L"ListValue", L"One,1;Two,2"},
             {L"Type", L"2"},
             {L"HasCheckBox", L"1"},
             {L"EnableValue", L"1"},
             {L"Format", L"2"},
             {L"TextColor", L"255"},
             {L"UseTextColor", L"1"},
             {L"LISTSQL", L"SELECT 'One' AS PAM_NAMEFIELD, 1 AS PAM_DATAFIELD UNION ALL SELECT 'Two', 2"}});
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->GetAttachWnd(), nullptr);
        wxWindow* window = control->GetAttachWnd()->GetWxWindow();
        // The real size is known only after creation, because some kinds grow beyond the box they
        // were given. The layout therefore works from this and not from the 165 asked for.
        const wxSize size = window->GetSize();
        // With plain 165 wide controls x runs 10, 185, 360, 535; the fourth ends at 700 and fits,
        // the next would start at 710 and wraps. A control already at 10 never wraps, as a new row
        // would give it no more room.
        if (x > 10 && x + size.x > 710) {  // no room left in the row
            x = 10;
            y += rowHeight + 20;
            rowHeight = 0;
            // The control was created at the old place, so it has to be moved to the start of the
            // new row.
            window->Move(x, y);
        }
        // Done after the wrap, so that a moved control counts for its new row and not for the one
        // it left.
        rowHeight = std::max(rowHeight, size.y);
        // A control narrower than 165 still takes a full column, which keeps the rows aligned.
        x += std::max(size.x, 165) + 10;
    }
    Screenshot(frame, L"card-controls.png");
}

}  // namespace
