// The window maker and the desktop launcher of a running wx application.
#include <wx/app.h>
#include <wx/utils.h>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListDialog.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvAppGuiMod/pages/IGuiWindowFactory.h"

namespace {

// The dialogs a record list opens from its actions.
void InstallListDialogs() {
    using GridListCtrl::COXListHandler;
    COXListHandler::SetSearchDialogRunner(&SearchRecord::RunSearchRecordDialog);
    COXListHandler::SetCellTextViewer([](HWND owner, const CString& text) {
        GridListCtrl::COXGridCellTextDlg dialog(GetHandleWindow(owner), text);
        dialog.ShowModal();
    });
}

class CWxWindowFactory : public IGuiWindowFactory {
public:
    HWND CreateGridList(const CGuiCreateRequest& request) override {
        using namespace GridListCtrl;
        InstallListDialogs();
        if (request.mode == GuiCreateMode::InPlace) {
            wxWindow* parent = GetHandleWindow(request.parent);
            if (!parent)
                return nullptr;
            wxRect rect = request.rect.IsRectEmpty() ? wxRect(parent->GetClientSize())
                                                     : wxRect(request.rect.left, request.rect.top,
                                                              request.rect.Width(), request.rect.Height());
            auto* container = new COXGridContainer;
            if (!container->Create(parent, rect, request.contextXml)) {
                delete container;
                return nullptr;
            }
            container->Show();
            return GetWindowHandle(container);
        }
        auto* dialog = new COXGridListDialog;
        if (!dialog->Create(nullptr, request.contextXml)) {
            dialog->Destroy();
            return nullptr;
        }
        if (request.mode == GuiCreateMode::Modal) {
            dialog->ShowModal();
            dialog->Destroy();
            return nullptr;
        }
        dialog->Show();
        return nullptr;
    }
    HWND CreateMacroEdit(const CGuiCreateRequest&) override { return nullptr; }
    int RunSearchRecordDialog(const CString& contextXml) override {
        GridListCtrl::CBoundSql filter;
        return SearchRecord::RunSearchRecordDialog(contextXml, filter);
    }
    HWND CreateRecordEditList(const CGuiCreateRequest& request) override {
        wxWindow* parent = request.mode == GuiCreateMode::InPlace ? GetHandleWindow(request.parent) : nullptr;
        if (!parent)
            return nullptr;
        auto* container = RecordEditList::COXRecordEditContainer::Create(parent, request.contextXml);
        if (!container)
            return nullptr;
        if (!request.rect.IsRectEmpty())
            container->SetSize(request.rect.left, request.rect.top, request.rect.Width(),
                               request.rect.Height());
        else
            container->SetSize(parent->GetClientSize());
        container->Show();
        return GetWindowHandle(container);
    }
};

class CWxDocumentLauncher : public IDocumentLauncher {
public:
    bool Open(const CString& target) override {
        CString lower = target;
        lower.MakeLower();
        if (lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0 || lower.Find(L"mailto:") == 0)
            return wxLaunchDefaultBrowser(ToWx(target));
        return wxLaunchDefaultApplication(ToWx(target));
    }
};

}  // namespace

IGuiWindowFactory* DefaultGuiWindowFactory() {
    static CHeadlessWindowFactory headless;
    static CWxWindowFactory windows;
    if (wxTheApp)
        return &windows;
    return &headless;
}

IDocumentLauncher* DefaultDocumentLauncher() {
    static CWxDocumentLauncher launcher;
    return wxTheApp ? &launcher : nullptr;
}
