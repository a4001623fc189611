// Screenshots of a window and the image list the core hands around.
#include <chrono>
#include <filesystem>

#include <wx/frame.h>
#include <wx/image.h>

#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxImageList.h"
#include "ScratchFolder.h"
#include "WxTestSupport.h"

namespace {

class WindowShotTest : public WxTest {};

TEST_F(WindowShotTest, SavesTheWindowAreaAsAPng) {
    ScratchFolder folder;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shot", wxPoint(10, 10), wxSize(200, 120));
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
    CString path = folder / L"shot.png";
    ASSERT_TRUE(SaveWindowPng(frame, path.GetString()));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString(path.GetString()), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), frame->GetScreenRect().GetSize());
    EXPECT_FALSE(SaveWindowPng(nullptr, path.GetString()));
    frame->Destroy();
    PumpPending();
}

// wxScreenDC under GTK 3 kept the pixels of its first use: every later shot of the process showed
// the screen of the first one. Two shots of a window painted red, then blue, differ.
TEST_F(WindowShotTest, LaterShotsShowTheScreenAsItIsThen) {
    ScratchFolder folder;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shots", wxPoint(20, 20), wxSize(160, 100));
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); });
    const struct {
        const wchar_t* name;
        wxColour colour;
    } shots[] = {{L"red.png", *wxRED}, {L"blue.png", *wxBLUE}};
    for (const auto& shot : shots) {
        frame->SetBackgroundColour(shot.colour);
        frame->Refresh();
        frame->Update();
        PumpSettled();
        wxImage image;
        // The server draws on its own time: wait until the colour is on screen (bounded).
        EXPECT_TRUE(PumpUntil(
            [&] {
                PumpSettled();
                CString path = folder / shot.name;
                if (!SaveWindowPng(frame, path.GetString()) ||
                    !image.LoadFile(wxString(path.GetString()), wxBITMAP_TYPE_PNG))
                    return false;
                const wxPoint middle(image.GetWidth() / 2, image.GetHeight() / 2);
                return wxColour(image.GetRed(middle.x, middle.y), image.GetGreen(middle.x, middle.y),
                                image.GetBlue(middle.x, middle.y)) == shot.colour;
            },
            std::chrono::seconds(20)))
            << shot.colour.GetAsString().utf8_str();
    }
    frame->Destroy();
    PumpPending();
}

TEST_F(WindowShotTest, ImageListTakesOnlyValidBitmaps) {
    CImageList* list = new CWxImageList(16, 16);
    auto* images = static_cast<CWxImageList*>(list);
    EXPECT_EQ(images->Add(wxBitmap(16, 16)), 0);
    EXPECT_EQ(images->Add(wxNullBitmap), -1);
    EXPECT_EQ(images->GetImageCount(), 1);
    delete list;  // the core deletes through the base
}

}  // namespace
