// The floor of bench_startup: the least a wx program does to open a main window like ours, an
// empty wxAuiMDIParentFrame with a menu bar. It prints "first-paint" on its first paint and ends.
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
        frame->GetClientWindow()->Bind(wxEVT_PAINT, [this, frame](wxPaintEvent& event) {
            event.Skip();
            if (m_reported)
                return;
            m_reported = true;
            std::printf("first-paint\n");
            std::fflush(stdout);
            CallAfter([frame] { frame->Destroy(); });
        });
        frame->Show();
        frame->Maximize();
        return true;
    }

private:
    bool m_reported = false;
};

wxIMPLEMENT_APP(FloorApp);
