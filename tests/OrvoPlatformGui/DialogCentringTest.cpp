// Dialogs open centred over their parent window (over the screen without one): a dialog at the
// default position opened at the screen's corner, and one shown before the toolkit had sized it
// (a window manager tells its frame's borders first) opened with its corner at the middle.
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>

#include "OrvoPlatform/gui/DialogCentring.h"
#include "WxTestSupport.h"

namespace {

class DialogCentringTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        InstallDialogCentring();
    }
    void TearDown() override { RemoveDialogCentring(); }
};

wxPoint Middle(const wxRect& rect) {
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The dialog's middle on its parent's, or on the screen's without one; a window manager's frame
// may shift it by its borders.
void ExpectCentred(wxDialog* dialog, wxFrame* parent) {
    const wxRect around = parent ? parent->GetScreenRect() : wxDisplay(0u).GetGeometry();
    const wxPoint want = Middle(around);
    const wxPoint got = Middle(dialog->GetScreenRect());
    EXPECT_NEAR(got.x, want.x, 40);
    EXPECT_NEAR(got.y, want.y, 40);
}

TEST_F(DialogCentringTest, DialogOpensOverTheMiddleOfItsParentOrOfTheScreen) {
    struct Case {
        const char* name;
        bool withParent;
    };
    const Case cases[] = {{"over its parent", true}, {"without a parent", false}};
    auto* frame = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(420, 260), wxSize(640, 480));
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = new wxDialog(c.withParent ? frame : nullptr, wxID_ANY, c.name, wxDefaultPosition,
                                    wxSize(300, 200));
        dialog->Show();
        PumpUntil([&] { return dialog->IsShownOnScreen(); });
        PumpSettled();
        ExpectCentred(dialog, c.withParent ? frame : nullptr);
        dialog->Destroy();
        PumpPending();
    }
    frame->Destroy();
    PumpPending();
}

TEST_F(DialogCentringTest, DialogShownBeforeItHasItsSizeIsCentredWithTheSizeItGets) {
    struct Case {
        const char* name;
        bool withParent;
    };
    const Case cases[] = {{"over its parent", true}, {"without a parent", false}};
    auto* frame = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(420, 260), wxSize(640, 480));
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No children: its best size is a pixel, as the toolkit's size is before a window manager
        // answered.
        auto* dialog = new wxDialog(c.withParent ? frame : nullptr, wxID_ANY, c.name);
        dialog->SetClientSize(1, 1);
        dialog->Show();
        PumpUntil([&] { return dialog->IsShownOnScreen(); });
        PumpSettled();
        dialog->SetSize(360, 240);
        PumpUntil([&] { return dialog->GetSize() == wxSize(360, 240); });
        PumpSettled();
        ExpectCentred(dialog, c.withParent ? frame : nullptr);
        dialog->Destroy();
        PumpPending();
    }
    frame->Destroy();
    PumpPending();
}

}  // namespace
