// COXMPageWizardSheet: the wizard's window.
#include "OvAppGuiMod/pages/OXMPageWizardSheet.h"

#include <wx/button.h>
#include <wx/statline.h>
#include <wx/wupdlock.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysTabPage.h"

namespace MultTabPage {

namespace {
constexpr UINT kActMessage = 5132;
constexpr UINT kCachedVarsMessage = 5140;
constexpr UINT kCacheControl = 5144;
}  // namespace

// A cell whose parsed rectangle is empty gets the whole inner area; any other is pulled in by one
// pixel on each side to keep the border free. On a 300 x 200 page the inner area runs from (1, 1)
// to (298, 198), and a parsed (0, 0, 100, 50) becomes (1, 1, 99, 49).
CRect COXMPageWizardPage::CellRect(ISysMPageCell* cell, int width, int height) const {
    CRect inner(1, 1, width - 2, height - 2);
    CRect rect = COXStringHelper::ParseRect(cell->GetCellRect(), inner);
    if (rect.IsRectEmpty())
        return inner;
    return CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
}

COXMPageWizardSheet::COXMPageWizardSheet(wxWindow* parent, bool modal)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_modal(modal),
      m_handler(L"CTX_MutiPage", L"MPG-%d") {
    SetClientSize(ConvertDialogToPixels(wxSize(372, 243)));
    new wxStaticLine(this, 10003, wxDefaultPosition, wxSize(ConvertDialogToPixels(wxSize(371, 1)).x, 2));
    new wxButton(this, kBackId, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDBACK", L"<<上一步")));
    new wxButton(this, kNextId, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDNEXTFIRST", L"下一步>>")));
    new wxButton(this, kCancelId, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_CANCEL", L"取消")));
    // Esc acts as a click on button 2, so it also passes through the question in Cancel.
    SetEscapeId(kCancelId);
    SetAffirmativeId(wxID_NONE);
    m_handler.SetHandlerWnd(GetSafeHwnd());
    Bind(wxEVT_BUTTON, &COXMPageWizardSheet::OnButton, this);
    Bind(wxEVT_SIZE, &COXMPageWizardSheet::OnSize, this);
    // Cancel ends or destroys the dialog itself, so a Yes needs nothing more here; a No vetoes the
    // close and the wizard stays open.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto() && !Cancel())
            event.Veto();
    });
    // The client size was set before OnSize was bound, so the layout is run once by hand. It
    // places the line and buttons and fills m_pageArea, which ShowStep needs for the first page.
    wxSizeEvent size(GetSize());
    OnSize(size);
    GetButton(kBackId)->Disable();
}

wxButton* COXMPageWizardSheet::GetButton(int id) const {
    return dynamic_cast<wxButton*>(FindWindow(id));
}

// Gives null for an index outside the pages made so far, which lets ShowStep pass -1 as "no
// previous page".
COXMPageWizardPage* COXMPageWizardSheet::GetPage(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)]
                                                                  : nullptr;
}

void COXMPageWizardSheet::OnSize(wxSizeEvent& event) {
    event.Skip();
    wxSize client = GetClientSize();
    if (wxWindow* line = FindWindow(10003))
        line->SetSize(0, client.y - 35, client.x, 2);
    // Distances of the buttons' left edges from the right side. A client area of 600 x 400 puts
    // them at x 350, 430 and 510, with 5 pixels between them and 15 to the right, at y 372; the
    // pages get 600 x 360.
    const int offsets[] = {250, 170, 90};
    const int ids[] = {kBackId, kNextId, kCancelId};
    for (int i = 0; i < 3; ++i)
        if (wxWindow* button = FindWindow(ids[i]))
            button->SetSize(client.x - offsets[i], client.y - 28, 75, 24);
    m_pageArea = wxRect(0, 0, client.x, client.y - 40);
    for (COXMPageWizardPage* page : m_pages)
        page->SetSize(page->GetPosition().x, page->GetPosition().y, client.x, client.y - 40);
}

// The handler must take the context first, because MPAGEID is read from the context it then owns.
// A multi-page without tab pages still returns true, but shows no page.
bool COXMPageWizardSheet::Build(const CString& contextXml) {
    if (contextXml.IsEmpty() || !m_handler.Init(contextXml))
        return false;
    IComClientObject* metadata = ::GetClientObject();
    int id = m_handler.GetOwnContext()->GetIntParam(L"MPAGEID", 1);
    m_mpage = id && metadata ? metadata->GetSysMPage(id) : nullptr;
    if (!m_mpage)
        return false;
    CArray<ISysTabPage*> list;
    m_mpage->GetTabPages(&list);
    std::vector<CString> labels;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        // m_tabPages and the labels are filled in step, so one index names the same page in
        // m_steps, m_tabPages and m_pages.
        m_tabPages.push_back(list[i]);
        labels.push_back(TabPageLabelText(list[i]));
    }
    m_steps.Start(m_mpage->GetMPageName(), labels);
    SetTitle(ToWx(m_mpage->GetMPageName()));
    if (!m_tabPages.empty()) {
        // The first tab page's "WINRECT" sizes the client area of the whole dialog, buttons
        // included: 600 x 400 leaves 360 pixels of height for the page. It is applied before
        // ShowStep, which creates the page from m_pageArea.
        wxSize client = GetClientSize();
        CRect rect =
            COXStringHelper::ParseRect(m_tabPages[0]->GetProp(L"WINRECT"), CRect(0, 0, client.x, client.y));
        if (!rect.IsRectEmpty())
            SetClientSize(rect.Width(), rect.Height());
        ShowStep(0, -1);
    }
    UpdateButtons();
    Refresh();
    return true;
}

// Makes the page if m_steps reports it as new, then swaps it with the previous one. Old pages are
// hidden and not destroyed, so their cells keep their state when the user goes back.
void COXMPageWizardSheet::ShowStep(int index, int previous) {
    if (m_steps.TakeNewPage(index)) {
        // Holds back repainting while the cells are created; the lock ends with this block, before
        // the pages are swapped.
        wxWindowUpdateLocker noRedraw(this);
        auto* page = new COXMPageWizardPage(this, m_pageArea);
        // The list grows to reach the index and never shrinks: index 2 with two pages gives three
        // slots, while a lower index leaves the size alone.
        m_pages.resize(static_cast<size_t>(std::max<int>(index + 1, static_cast<int>(m_pages.size()))));
        m_pages[static_cast<size_t>(index)] = page;
        page->LoadPageCells(m_tabPages[static_cast<size_t>(index)], &m_handler, GetSafeHwnd(), nullptr, true);
    }
    if (COXMPageWizardPage* old = GetPage(previous))
        old->Hide();
    if (COXMPageWizardPage* page = GetPage(index)) {
        page->SetSize(m_pageArea);
        page->Show();
    }
}

void COXMPageWizardSheet::UpdateButtons() {
    SetTitle(ToWx(m_steps.GetCaption()));
    wxButton* next = GetButton(kNextId);
    next->SetLabel(ToWx(m_steps.GetNextText()));
    next->Enable(m_steps.IsNextEnabled());
    GetButton(kBackId)->Enable(m_steps.IsBackEnabled());
}

// Tells the act instance's context that the step changed, with the new index as text in
// MPAGE_TABINDEX. Next and Back call it after the page is in place; Build does not, so the first
// page is shown without this message.
void COXMPageWizardSheet::Announce() {
    ISysActInstContext* context = m_handler.GetOwnContext();
    if (!context || !m_handler.GetActInst())
        return;
    COXObject variables;
    variables.SetAt(L"MPAGE_TABINDEX", COXStringHelper::toString(m_steps.GetIndex()));
    context->SetCurWnd(GetSafeHwnd());
    ACTMSGCONTEXT message;
    message.nCode = 5149;
    message.nMsgID = 5700;
    // The message only points to the local values, so they are valid no longer than this call.
    message.pValues = &variables;
    message.hSender = GetSafeHwnd();
    message.nSrcActInstID = m_handler.GetActInstID();
    context->DispatchActMessage(&message);
}

// On the last page this closes the wizard and returns -1, the same value as for a step that did
// not move, so -1 alone does not tell a caller that the sheet is still open.
int COXMPageWizardSheet::Next() {
    if (m_steps.IsLast()) {
        Finish();
        return -1;
    }
    // Read before m_steps moves, since ShowStep needs the old index to hide the old page.
    int previous = m_steps.GetIndex();
    int index = m_steps.Next();
    if (index < 0)
        return -1;
    ShowStep(index, previous);
    UpdateButtons();
    Announce();
    return index;
}

int COXMPageWizardSheet::Back() {
    int previous = m_steps.GetIndex();
    int index = m_steps.Back();
    if (index < 0)
        return -1;
    ShowStep(index, previous);
    UpdateButtons();
    Announce();
    return index;
}

// A modal sheet ends its ShowModal loop and is left to its owner, while a modeless one destroys
// itself. A modal sheet that is not running modally is left as it is, unlike in Cancel, which
// destroys it.
void COXMPageWizardSheet::Finish() {
    if (m_modal && IsModal())
        EndModal(wxID_OK);
    else if (!m_modal)
        Destroy();
}

bool COXMPageWizardSheet::Cancel() {
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    // Without a GUI host the question cannot be asked, which counts as No: the wizard stays open
    // and the result is false.
    if (!host ||
        host->MessageBox(GetSafeHwnd(), GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDQUIT", L"是否退出该向导？"),
                         GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDQUITCAPTION", L"提示"), MB_YESNO) != IDYES)
        return false;
    if (m_modal && IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
    return true;
}

void COXMPageWizardSheet::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
        case kNextId:
            // A negative index means that no step is current; such a click must not reach Next,
            // which could finish the wizard.
            if (m_steps.GetIndex() >= 0)
                Next();
            break;
        case kBackId:
            Back();
            break;
        case kCancelId:
            Cancel();
            break;
        default:
            event.Skip();
    }
}

LRESULT COXMPageWizardSheet::OnActMessage(ACTMSGCONTEXT* message) {
    HWND self = GetSafeHwnd();
    if (!message || !m_mpage)
        return 0;
    // A message without a context names no act instance. The sheet only leaves its mark under the
    // message id, such as "MPG-ct-5700", and returns 0.
    if (message->strContext.IsEmpty()) {
        CString name;
        name.Format(L"MPG-ct-%d", message->nMsgID);
        SetContextMsgReceiverFlag(message, self, name, TRUE);
        return 0;
    }
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(message->strContext))
        return 0;
    ISysActInst* actInst = context->GetActInst();
    ISysAct* act = actInst ? actInst->GetSysAct() : nullptr;
    if (!act)
        return 0;
    CString name;
    name.Format(L"MPG-%d", actInst->GetActInsID());
    // The same message can reach this window more than once. Act instance 1204 leaves the mark
    // "MPG-1204", and a later visit returns 1 without running it again.
    if (IsContextMsgReceiverFlag(message, self, name))
        return 1;
    // Set before the function runs, so a message that comes back during the work is already
    // marked. Functions this sheet does not know are marked too.
    SetContextMsgReceiverFlag(message, self, name, TRUE);
    CString function = act->GetFunName();
    if (function.CompareNoCase(L"CreateMpageCell") == 0) {
        int cellId = context->GetIntParam(L"PAM_MPAGECELLID", 1);
        // Only pages already visited exist here, and the search stops at the first one that
        // creates the cell.
        for (COXMPageWizardPage* page : m_pages)
            if (cellId > 0 && page && page->CreateDeferredCell(cellId))
                break;
        message->mapFlags.SetAt(L"__REFRUSH_MPAGE_FLAG__", L"1");
        return 1;
    }
    if (function.CompareNoCase(L"FrushMpageCacheData") == 0) {
        COXObject params, args, inputs, creation;
        actInst->GetParams(&params);
        context->CopyArgs(&args);
        context->CopyInputParams(&inputs);
        m_handler.GetOwnContext()->CopyInputParams(&creation);
        CString index = COXStringHelper::toString(m_steps.GetIndex());
        COXObject& cache = m_handler.GetRouter().GetCachedVars();
        POSITION pos = params.GetStartPosition();
        // Refreshes cached variables from the act instance's parameters. Keys that are not in the
        // cache yet are passed over, so this never adds a variable.
        while (pos) {
            CString key, value, present;
            params.GetNextAssoc(pos, key, value);
            if (!cache.Lookup(key, present))
                continue;
            value.Replace(L"@MPAGE_TABINDEX@", index);
            COXStringHelper::ReplaceParam(value, &args, CString(), &inputs, &creation);
            // An "@" left after the replacements counts as an unresolved placeholder, and the
            // cached value stays. At index 2, "@A@,@MPAGE_TABINDEX@" becomes "@A@,2"; if A is
            // found nowhere, the old value is kept.
            cache.SetAt(key, value.Find(L'@') >= 0 ? present : value);
        }
        return 1;
    }
    return function.CompareNoCase(L"FrushMpageCacheDataWithSQL") == 0 ? 1 : 0;
}

LRESULT COXMPageWizardSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case 5131:
            // The reply is 1 even when Build fails; code that needs the outcome has to call Build
            // itself.
            if (lParam)
                Build(reinterpret_cast<const wchar_t*>(lParam));
            return 1;
        case kActMessage:
            return OnActMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam));
        case kCachedVarsMessage:
            if (lParam)
                reinterpret_cast<COXObject*>(lParam)->Append(m_handler.GetRouter().GetCachedVars());
            return 1;
        case kCacheControl:
            return 1;
        case 5142: {
            // The cells of each page in page order, then the notified windows.
            std::vector<CMPageHandler::DealerCandidate> candidates;
            for (COXMPageWizardPage* page : m_pages)
                if (page)
                    for (const auto& [cell, window] : page->GetCellWindowMap())
                        candidates.push_back({cell->GetActInsID(), window});
            // Entries of m_notified are not removed when a window goes away, so handles without a
            // window are left out here.
            for (const auto& [window, actInsId] : m_notified)
                if (GetHandleWindow(window))
                    candidates.push_back({actInsId, window});
            auto* query = reinterpret_cast<DEALERMSGCONTEXT*>(lParam);
            ViewContainer::AnswerDealerOrPassDown(this, GetSafeHwnd(), query, [&] {
                m_handler.AnswerDealer(query, GetSafeHwnd(), candidates, m_steps.GetIndex());
            });
            return 0;
        }
        case 5143: {
            auto* notify = reinterpret_cast<CTXNOTIFYCONTEXT*>(lParam);
            CString mark = HandleToText(GetSafeHwnd()), visited;
            // The mark under this window's handle stops a notification that comes round again from
            // being handled twice.
            if (!notify || notify->bHandled || notify->mapMarks.Lookup(mark, visited))
                return 0;
            notify->mapMarks.SetAt(mark, L"1");
            HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(notify->nValue1));
            for (COXMPageWizardPage* page : m_pages) {
                // Only a window inside one of the wizard's own cells is accepted. Its act instance
                // is remembered for the dealer query (5142), and a later notification for the same
                // window replaces it.
                if (page && page->FindCellOfWindow(window)) {
                    notify->bHandled = 1;
                    if (notify->nValue2 > 0)
                        m_notified[window] = notify->nValue2;
                    return 1;
                }
            }
            return 0;
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

}  // namespace MultTabPage
