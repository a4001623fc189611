// The window maker and the desktop launcher of a running wx application.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListDialog.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/OXLogListWnd.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvAppGuiMod/pages/IGuiWindowFactory.h"
#include "OvAppGuiMod/pages/OXHtmlEditView.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/ISysActInst.h"

// The multi-page, navigation tree and list page options windows (WxMPageFactory.cpp).
namespace {

// The act instance's parameters as this context expands them, sorted by name: one act instance
// opens a page per value of its macros (the record page per sheet) and activates the page of the
// same values.
CString PageKeyOf(ISysActInstContext& context, ISysActInst* actInst) {
    COXObject params;
    actInst->GetParams(&params);
    std::vector<std::pair<CString, CString>> pairs;
    POSITION pos = params.GetStartPosition();
    while (pos) {
        CString name, value;
        params.GetNextAssoc(pos, name, value);
        pairs.emplace_back(name, context.GetParam(name, 1));
    }
    std::sort(pairs.begin(), pairs.end());
    CString key;
    for (const auto& [name, value] : pairs)
        key += name + L"=" + value + L"\n";
    return key;
}

}  // namespace

// Declared ahead of the factory class, which calls these functions, and outside the unnamed
// namespace, so that they have external linkage.
HWND OpenFramePage(const CGuiCreateRequest& request, const std::function<CWnd*(wxWindow* parent)>& make);
HWND MakeMPageWindow(const CGuiCreateRequest& request);
HWND MakeNaveTreeWindow(const CGuiCreateRequest& request);
HWND MakeListPageOptions(const CGuiCreateRequest& request);

namespace {

// The parent and rectangle of an in-place request; null parent for an unknown handle.
wxWindow* InPlaceParent(const CGuiCreateRequest& request, wxRect& rect) {
    wxWindow* parent = GetHandleWindow(request.parent);
    if (parent)
        rect = request.rect.IsRectEmpty()
                   ? wxRect(parent->GetClientSize())
                   : wxRect(request.rect.left, request.rect.top, request.rect.Width(), request.rect.Height());
    return parent;
}

// Places a made window on its rectangle and shows it; its handle, or null.
HWND Placed(wxWindow* window, CWnd* wnd, const wxRect& rect) {
    if (!window)
        return nullptr;
    window->SetSize(rect);
    window->Show();
    return wnd->GetSafeHwnd();
}

// The dialogs a record list opens from its actions.
void InstallListDialogs() {
    using GridListCtrl::COXListHandler;
    COXListHandler::SetSearchDialogRunner(&SearchRecord::RunSearchRecordDialog);
    COXListHandler::SetCellTextViewer([](HWND owner, const CString& text) {
        GridListCtrl::COXGridCellTextDlg dialog(GetHandleWindow(owner), text);
        dialog.ShowModal();
    });
}

// Holds no state of its own, so the single instance in DefaultGuiWindowFactory serves all
// requests.
class CWxWindowFactory : public IGuiWindowFactory {
public:
    // Only an in-place list returns a handle. The modal and modeless dialogs return null even when
    // they opened, so null does not mean failure for those modes.
    HWND CreateGridList(const CGuiCreateRequest& request) override {
        using namespace GridListCtrl;
        // Installed on each call, before any list exists, so that a list's actions find their
        // dialogs; repeating it only sets the same functions again.
        InstallListDialogs();
        if (request.mode == GuiCreateMode::InPlace) {
            wxWindow* parent = GetHandleWindow(request.parent);
            if (!parent)
                return nullptr;
            wxRect rect = request.rect.IsRectEmpty() ? wxRect(parent->GetClientSize())
                                                     : wxRect(request.rect.left, request.rect.top,
                                                              request.rect.Width(), request.rect.Height());
            auto* container = new COXGridContainer;
            // Construction and creation are two steps here, so when Create fails the object is
            // still this method's to delete.
            if (!container->Create(parent, rect, request.contextXml)) {
                delete container;
                return nullptr;
            }
            container->Show();
            return GetWindowHandle(container);
        }
        // A modeless list opened again comes to the front instead of opening twice.
        if (request.mode == GuiCreateMode::Modeless) {
            // An open dialog matches by the exact context text. Hidden and modal dialogs are
            // passed over, so the same text can still open a new dialog beside them.
            for (wxWindow* top : wxTopLevelWindows) {
                auto* open = dynamic_cast<COXGridListDialog*>(top);
                if (open && open->IsShown() && !open->IsModal() &&
                    open->GetContextXml() == request.contextXml) {
                    open->Raise();
                    return nullptr;
                }
            }
        }
        // Owned by the main window, so it stays above it and closes with it.
        auto* dialog = new COXGridListDialog;
        if (!dialog->Create(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, request.contextXml)) {
            dialog->Destroy();
            return nullptr;
        }
        if (request.mode == GuiCreateMode::Modal) {
            // Blocks until the dialog is closed. ShowModal does not free a heap-allocated dialog,
            // so Destroy has to follow.
            dialog->ShowModal();
            dialog->Destroy();
            return nullptr;
        }
        dialog->Show();
        return nullptr;
    }
    // In place, or the page of a child frame (0x80).
    HWND CreateMacroEdit(const CGuiCreateRequest& request) override {
        // The page is made by a callback, because OpenFramePage decides whether the parent is a
        // tab of the main frame or a frame of its own.
        if (request.mode == GuiCreateMode::MdiChild)
            return OpenFramePage(request, [&](wxWindow* parent) -> CWnd* {
                return MacroEditCtrl::COXMacroEditFrame::Create(parent, GetGlobalResourceID(),
                                                                request.contextXml);
            });
        // Modes other than a child frame and in place are refused with null.
        if (request.mode != GuiCreateMode::InPlace)
            return nullptr;
        wxRect rect;
        wxWindow* parent = InPlaceParent(request, rect);
        auto* editor = parent ? MacroEditCtrl::COXMacroEditContainer::Create(parent, GetGlobalResourceID(),
                                                                             request.contextXml)
                              : nullptr;
        // Covers both failures: an unknown parent and a failed Create each leave editor null, and
        // Placed turns that into a null handle.
        return Placed(editor, editor, rect);
    }
    HWND CreateHtmlReadView(const CGuiCreateRequest& request) override {
        wxRect rect;
        wxWindow* parent = InPlaceParent(request, rect);
        auto* view = parent ? HtmlReadView::COXHtmlReadViewContainer::Create(parent, GetGlobalResourceID(),
                                                                             request.contextXml)
                            : nullptr;
        return Placed(view, view, rect);
    }
    HWND CreateHtmlEditView(const CGuiCreateRequest& request) override {
        wxRect rect;
        wxWindow* parent = InPlaceParent(request, rect);
        auto* editor = parent ? HtmlEditView::COXHtmlEditViewContainer::Create(parent, GetGlobalResourceID(),
                                                                               request.contextXml)
                              : nullptr;
        return Placed(editor, editor, rect);
    }
    HWND CreateLogList(const CGuiCreateRequest& request) override {
        wxRect rect;
        wxWindow* parent = InPlaceParent(request, rect);
        auto* list = parent ? XLogListCtrl::COXLogListContainer::Create(parent, GetGlobalResourceID(),
                                                                        request.contextXml)
                            : nullptr;
        // The context text is sent to the container as a message as well, after Create and before
        // the window is sized and shown. The pointer refers to the request's string, which
        // outlives the call.
        if (list)
            SendMessage(list->GetSafeHwnd(), 0x140B, 0,
                        reinterpret_cast<LPARAM>(request.contextXml.GetString()));
        return Placed(list, list, rect);
    }
    HWND CreateMPage(const CGuiCreateRequest& request) override { return MakeMPageWindow(request); }
    HWND CreateNaveTree(const CGuiCreateRequest& request) override { return MakeNaveTreeWindow(request); }
    HWND CreateListPageOptions(const CGuiCreateRequest& request) override {
        return MakeListPageOptions(request);
    }
    int RunSearchRecordDialog(const CString& contextXml, GridListCtrl::CBoundSql& filter) override {
        return SearchRecord::RunSearchRecordDialog(contextXml, filter);
    }
    HWND CreateRecordEditList(const CGuiCreateRequest& request) override {
        // Modes other than in place leave the parent null and end in the same null result as an
        // unknown handle.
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
        // The container's own target: act messages and dealer queries reach its list through it.
        return container->GetSafeHwnd();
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

// Opens a page in the main frame when there is one, else in a top-level frame. First the caption,
// act instance id and page key are read from the context; without an act instance they stay empty,
// 0 and empty. Then the host is asked, and make runs only if the host calls back for new content.
// The result is a page handle, or null when make failed.
HWND OpenFramePage(const CGuiCreateRequest& request, const std::function<CWnd*(wxWindow* parent)>& make) {
    CString caption, pageKey;
    int actInsId = 0;
    RunActContextFrame(request.contextXml, [&](ISysActInstContext& context) {
        if (ISysActInst* actInst = context.GetActInst()) {
            caption = ActInstCaption(actInst);
            actInsId = actInst->GetActInsID();
            pageKey = PageKeyOf(context, actInst);
            // A page an act instance opens per sheet is named after its sheet ("PAM_PAGECAPTION").
            CString named = context.GetParam(L"PAM_PAGECAPTION", 1);
            named.Trim();
            // An empty name, or one holding an '@', leaves the act instance's caption in place: "
            // Sheet 4 " becomes "Sheet 4", while "@NAME" is ignored.
            if (!named.IsEmpty() && named.Find(L'@') < 0)
                caption = named;
        }
        return CString();
    });
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    bool asked = false;
    HWND page = host ? host->OpenChildFrame(caption, actInsId, pageKey,
                                            [&](HWND tab) -> HWND {
                                                // Records that the host did offer a tab. It is set
                                                // before make runs, so it holds even when make
                                                // returns null.
                                                asked = true;
                                                CWnd* made = make(GetHandleWindow(tab));
                                                return made ? made->GetSafeHwnd() : nullptr;
                                            })
                     : nullptr;
    // A page without asked means that the host returned one without needing new content. Asked
    // without a page means that make was already tried and failed, and trying again in a separate
    // frame would only repeat the attempt. The code below is reached when neither holds.
    if (page || asked)
        return page;
    // No main frame: a top-level frame of its own.
    auto* top = new wxFrame(nullptr, wxID_ANY, ToWx(caption), wxDefaultPosition, wxSize(800, 600));
    CWnd* made = make(top);
    if (!made) {
        // The frame was made only to hold this page, so it goes when the page could not be made.
        top->Destroy();
        return nullptr;
    }
    top->Show();
    return made->GetSafeHwnd();
}

// The application is tested at every call, so a caller that asks before wxTheApp exists gets the
// headless factory and gets the window factory when it asks again later. Both objects are static;
// callers must not delete them.
IGuiWindowFactory* DefaultGuiWindowFactory() {
    static CHeadlessWindowFactory headless;
    static CWxWindowFactory windows;
    if (wxTheApp)
        return &windows;
    return &headless;
}

// Null when no wx application exists, so callers have to test the result. The launcher is static
// and is not theirs to delete.
IDocumentLauncher* DefaultDocumentLauncher() {
    static CWxDocumentLauncher launcher;
    return wxTheApp ? &launcher : nullptr;
}
