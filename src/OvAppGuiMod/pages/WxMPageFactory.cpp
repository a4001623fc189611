// The window factory's multi-page, navigation tree and list page options windows.
#include <functional>
#include <map>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/IGuiWindowFactory.h"
#include "OvAppGuiMod/pages/OXListPageOptions.h"
#include "OvAppGuiMod/pages/OXMPageFrameWnd.h"
#include "OvAppGuiMod/pages/OXMPageWizardSheet.h"
#include "OvAppGuiMod/pages/OXNavTreeContainer.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysMPage.h"

// The page of a child frame (WxWindowFactory.cpp).
HWND OpenFramePage(const CGuiCreateRequest& request, const std::function<CWnd*(wxWindow* parent)>& make);

namespace {

wxRect PlaceIn(wxWindow* parent, const CRect& rect) {
    return rect.IsRectEmpty() ? wxRect(parent->GetClientSize())
                              : wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

int MPageTypeOf(const CString& contextXml) {
    int type = 0;
    RunActContextFrame(contextXml, [&](ISysActInstContext& context) {
        IComClientObject* metadata = ::GetClientObject();
        ISysMPage* mpage = metadata ? metadata->GetSysMPage(context.GetIntParam(L"MPAGEID", 1)) : nullptr;
        type = mpage ? mpage->GetMPageType() : 0;
        return CString();
    });
    return type;
}

// A navigation tree docked on the main frame's left: the bar is its own wx window (the frame
// keeps no owner for its bars), the tree is made on 0x140B.
class COXNavTreeBar : public wxPanel, public CFrameWnd {
    DECLARE_DYNCREATE(COXNavTreeBar)
public:
    int CreateInPlace(wxWindow* parent, UINT, const wchar_t*) override {
        if (!wxPanel::Create(parent, wxID_ANY))
            return 0;
        SetSizer(new wxBoxSizer(wxVERTICAL));
        return 1;
    }
    wxWindow* GetWxWindow() override { return this; }
    void OnInitFromContext(const wchar_t* contextXml) override {
        if (m_container)
            return;
        m_container = new NaveTreeCtrl::COXNavTreeContainer(this, wxRect(GetClientSize()));
        if (!m_container->Create(contextXml ? contextXml : L"")) {
            m_container->Destroy();
            m_container = nullptr;
            return;
        }
        GetSizer()->Add(m_container, 1, wxEXPAND);
        Layout();
        // The container's own target: act messages and dealer queries (a channel made on a card
        // reloads 采集站点) reach its tree through it, as they do an in-place tree's.
        m_container->GetSafeHwnd();
    }

private:
    NaveTreeCtrl::COXNavTreeContainer* m_container = nullptr;
};

IMPLEMENT_DYNCREATE(COXNavTreeBar, CFrameWnd)

// The docked trees by act instance, so reloading the app cells docks no second one.
std::map<int, wxWeakRef<wxWindow>>& DockedTrees() {
    static std::map<int, wxWeakRef<wxWindow>> trees;
    return trees;
}

// The act instance of a context document and its name; 0 when it names none.
int ActInstOf(const CString& contextXml, CString& name) {
    int id = 0;
    RunActContextFrame(contextXml, [&](ISysActInstContext& context) {
        if (ISysActInst* actInst = context.GetActInst()) {
            id = actInst->GetActInsID();
            name = ActInstCaption(actInst);
        }
        return CString();
    });
    return id;
}

// Docks the tree of the context on the main frame's left; nothing without a main frame.
void DockNaveTree(const CGuiCreateRequest& request) {
    IOXWinApp* app = ::GetAppInterface();
    CString caption;
    int actInsId = ActInstOf(request.contextXml, caption);
    if (!app || actInsId < 1)
        return;
    wxWeakRef<wxWindow>& docked = DockedTrees()[actInsId];
    if (docked)
        return;
    constexpr DWORD kDockLeft = 0x1000;
    CRect rect(0, 0, 240, 400);
    auto* bar = dynamic_cast<CFrameWnd*>(app->CreateFrameDockBar(nullptr, RUNTIME_CLASS(COXNavTreeBar),
                                                                 caption.GetString(), kDockLeft, &rect,
                                                                 request.contextXml.GetString()));
    if (!bar)
        return;
    docked = bar->GetWxWindow();
    bar->WindowProc(CFrameWnd::kInitFromContextMessage, 0,
                    reinterpret_cast<LPARAM>(request.contextXml.GetString()));
}

}  // namespace

HWND MakeMPageWindow(const CGuiCreateRequest& request) {
    using namespace MultTabPage;
    if (request.mode == GuiCreateMode::MdiChild) {
        // A tab of the main frame (or a frame of its own), in the layout its context names.
        return OpenFramePage(request, [&](wxWindow* parent) -> CWnd* {
            if (!parent)
                return nullptr;
            auto* frame = new COXMPageFrameWnd(parent, wxRect(parent->GetClientSize()),
                                               MPageTypeOf(request.contextXml));
            if (!frame->InitFromContext(request.contextXml)) {
                frame->Destroy();
                return nullptr;
            }
            frame->Show();
            return frame;
        });
    }
    if (request.mode == GuiCreateMode::InPlace) {
        wxWindow* parent = GetHandleWindow(request.parent);
        if (!parent)
            return nullptr;
        auto* frame =
            new COXMPageFrameWnd(parent, PlaceIn(parent, request.rect), MPageTypeOf(request.contextXml));
        if (!frame->InitFromContext(request.contextXml)) {
            frame->Destroy();
            return nullptr;
        }
        frame->Show();
        return GetWindowHandle(frame);
    }
    bool modal = request.mode == GuiCreateMode::Modal;
    auto* sheet = new COXMPageWizardSheet(nullptr, modal);
    sheet->Build(request.contextXml);
    if (modal) {
        sheet->ShowModal();
        sheet->Destroy();
        return nullptr;
    }
    sheet->Show();
    return nullptr;
}

HWND MakeNaveTreeWindow(const CGuiCreateRequest& request) {
    using namespace NaveTreeCtrl;
    if (request.mode == GuiCreateMode::MdiChild) {
        DockNaveTree(request);
        return nullptr;
    }
    if (request.mode == GuiCreateMode::InPlace) {
        wxWindow* parent = GetHandleWindow(request.parent);
        if (!parent)
            return nullptr;
        auto* container = new COXNavTreeContainer(parent, PlaceIn(parent, request.rect));
        if (!container->Create(request.contextXml)) {
            container->Destroy();
            return nullptr;
        }
        container->Show();
        return container->GetSafeHwnd();
    }
    auto* dialog = new COXNavTreeDialog(nullptr);
    dialog->Create(request.contextXml);
    if (request.mode == GuiCreateMode::Modal) {
        dialog->ShowModal();
        dialog->Destroy();
        return nullptr;
    }
    dialog->Show();
    return nullptr;
}

HWND MakeListPageOptions(const CGuiCreateRequest& request) {
    wxWindow* parent = GetHandleWindow(request.parent);
    if (!parent)
        return nullptr;
    auto* options = new MultTabPage::COXListPageOptions(parent, wxRect(parent->GetClientSize()));
    options->Init(request.contextXml);
    options->Show();
    return options->GetSafeHwnd();
}
