// The floor of bench_startup: the least a wx program does to open a main window like ours, an
// empty wxAuiMDIParentFrame with a menu bar. Once its loop runs it paints the frame at once,
// prints "first-paint" and ends.
#include <cstdio>

#include <wx/wx.h>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/menu.h>

// Outside an unnamed namespace: wxIMPLEMENT_APP defines wxGetApp() for it.
class FloorApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame =
            new wxAuiMDIParentFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(1024, 720));
        auto* bar = new wxMenuBar;
        auto* file = new wxMenu;
        file->Append(wxID_EXIT, "Exit");
        bar->Append(file, "File");
        frame->SetMenuBar(bar);
        frame->Show();
        frame->Maximize();
        // As ours: once the loop runs, the frame is painted at once, reported and closed.
        CallAfter([frame] {
            frame->Refresh();
            frame->Update();
            std::printf("first-paint\n");
            std::fflush(stdout);
            frame->Destroy();
        });
        return true;
    }
};

wxIMPLEMENT_APP(FloorApp);
