// Screenshots of a window and the image list the core hands around.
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

TEST_F(WindowShotTest, ImageListTakesOnlyValidBitmaps) {
    CImageList* list = new CWxImageList(16, 16);
    auto* images = static_cast<CWxImageList*>(list);
    EXPECT_EQ(images->Add(wxBitmap(16, 16)), 0);
    EXPECT_EQ(images->Add(wxNullBitmap), -1);
    EXPECT_EQ(images->GetImageCount(), 1);
    delete list;  // the core deletes through the base
}

}  // namespace
