// The window factory's multi-page, navigation tree and list page options windows.
#include <wx/app.h>
#include <wx/frame.h>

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
#include "OvComClient/metadata/ISysMPage.h"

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

}  // namespace

HWND MakeMPageWindow(const CGuiCreateRequest& request) {
    using namespace MultTabPage;
    if (request.mode == GuiCreateMode::InPlace || request.mode == GuiCreateMode::MdiChild) {
        // An MDI page stands in its own top-level window, always tabbed.
        wxWindow* parent = GetHandleWindow(request.parent);
        wxFrame* mdi = nullptr;
        if (request.mode == GuiCreateMode::MdiChild) {
            mdi = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(800, 600));
            parent = mdi;
        }
        if (!parent)
            return nullptr;
        int type = request.mode == GuiCreateMode::InPlace ? MPageTypeOf(request.contextXml) : 0;
        auto* frame = new COXMPageFrameWnd(parent, PlaceIn(parent, request.rect), type);
        if (!frame->InitFromContext(request.contextXml)) {
            frame->Destroy();
            if (mdi)
                mdi->Destroy();
            return nullptr;
        }
        frame->Show();
        if (mdi) {
            mdi->Show();
            return nullptr;
        }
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
