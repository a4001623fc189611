// The window factory's multi-page, navigation tree and list page options windows.
#include <wx/app.h>
#include <wx/frame.h>

#include <functional>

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

}  // namespace

HWND MakeMPageWindow(const CGuiCreateRequest& request) {
    using namespace MultTabPage;
    if (request.mode == GuiCreateMode::MdiChild) {
        // A tab of the main frame (or a frame of its own), always the tabbed layout.
        return OpenFramePage(request, [&](wxWindow* parent) -> CWnd* {
            if (!parent)
                return nullptr;
            auto* frame = new COXMPageFrameWnd(parent, wxRect(parent->GetClientSize()), 0);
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
