// COXTaskPanelContainer: the tasks pane's widgets over its model.
#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/lists/WxListSupport.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"

namespace TaskBarPanel {

namespace {

// Shows the tasks pane as a scrolled column of collapsible groups and carries out what the model
// asks for. Create builds the column, gives the model its window handle and context, and lets it
// call back through AddGroup, AddLabel, AddTask and the like to fill m_groups. Group and item
// numbers are indexes into m_groups and its item lists, so both only ever grow at the end. Clicks
// and outside requests come back through WindowProc, which passes them to the model or on to the
// controls.
constexpr UINT kGetValuesMessage = 5145;
constexpr UINT kSetValuesMessage = 5146;

}  // namespace

// The inside of one group: a CWnd, so that the card controls made in it find their owner.
class COXTaskPanelContainer::GroupPanel : public wxPanel, public CWnd {
public:
    GroupPanel(wxWindow* parent, COXTaskPanelContainer& owner) : wxPanel(parent, wxID_ANY), m_owner(owner) {}
    wxWindow* GetWxWindow() override { return this; }
    // Lets BuildElementContext get from a control's parent panel back to the pane and its model.
    COXTaskPanelContainer& Owner() { return m_owner; }

private:
    COXTaskPanelContainer& m_owner;
};

COXTaskPanelContainer::COXTaskPanelContainer()
    : m_images(std::make_unique<GridListCtrl::CWxImageSink>(16, 16)),
      m_model(new COXTaskPaneModel(static_cast<ITaskPaneView&>(*this))) {}

// Relies on the model still having its controls attached to live windows; the wx base class
// destroys the children only after this body.
COXTaskPanelContainer::~COXTaskPanelContainer() {
    // The elements go before the widgets they are attached to.
    m_model->ReleaseCardElements();
}

BOOL COXTaskPanelContainer::Create(wxWindow* parent, const CString& contextXml) {
    if (!parent || !wxScrolledWindow::Create(parent, 1000, wxPoint(0, 0), parent->GetClientSize(), wxVSCROLL))
        return FALSE;
    // The column must exist before the model builds, because AddGroup adds to it.
    m_column = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_column);
    SetScrollRate(0, 8);
    // Handle and context go in before InitTaskPane, which reads the card id from that context.
    m_model->SetHandlerWnd(GetSafeHwnd());
    m_model->SetContextText(contextXml);
    // Without a card the pane stays empty, yet Create still succeeds.
    if (m_model->InitTaskPane())
        m_model->BuildPane();
    // Groups open once their items are in, so that each takes its full height.
    for (Group& group : m_groups) {
        group.panel->Layout();
        group.pane->GetPane()->Layout();
        group.pane->Expand();
        group.pane->InvalidateBestSize();
    }
    // Opening or closing a group changes the column's height, so the scroll range has to be worked
    // out again each time.
    Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) { Relayout(); });
    Relayout();
    return TRUE;
}

void COXTaskPanelContainer::Relayout() {
    m_column->Layout();
    FitInside();
    Refresh();
}

wxCollapsiblePane* COXTaskPanelContainer::GetGroup(int group) const {
    return group >= 0 && group < GetGroupCount() ? m_groups[group].pane : nullptr;
}

// The window found may be a row panel that holds an icon and its text, not the text itself.
wxWindow* COXTaskPanelContainer::GetItem(int group, int item) const {
    if (group < 0 || group >= GetGroupCount())
        return nullptr;
    const std::vector<wxWindow*>& items = m_groups[group].items;
    return item >= 0 && item < static_cast<int>(items.size()) ? items[item] : nullptr;
}

int COXTaskPanelContainer::GetImageCount() const {
    return m_images->GetCount();
}

IImageSink* COXTaskPanelContainer::Images() {
    return m_images.get();
}

int COXTaskPanelContainer::AddGroup(const CString& caption) {
    Group group;
    group.pane = new wxCollapsiblePane(this, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
                                       wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    // Items go into this inner panel and not straight into the wx pane, because card controls need
    // a CWnd as parent.
    group.panel = new GroupPanel(group.pane->GetPane(), *this);
    group.sizer = new wxBoxSizer(wxVERTICAL);
    group.panel->SetSizer(group.sizer);
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    paneSizer->Add(group.panel, 1, wxEXPAND);
    group.pane->GetPane()->SetSizer(paneSizer);
    m_column->Add(group.pane, 0, wxEXPAND | wxALL, 2);
    m_groups.push_back(group);
    return GetGroupCount() - 1;
}

// Answers the item's index in its group. For an unknown group the window is hidden, not destroyed,
// since its control still refers to it.
int COXTaskPanelContainer::AddItem(int group, wxWindow* window, int height) {
    if (group < 0 || group >= GetGroupCount()) {
        window->Hide();
        return -1;
    }
    Group& target = m_groups[group];
    // A height of 0 or less keeps the window's own best height. The width stays open and follows
    // the group.
    if (height > 0)
        window->SetMinSize(wxSize(-1, height));
    target.sizer->Add(window, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    target.items.push_back(window);
    return static_cast<int>(target.items.size()) - 1;
}

int COXTaskPanelContainer::AddLabel(int group, const CString& caption, int icon, bool bold) {
    // Checked before the widget is made, so a label at the top level leaves no stray window
    // behind.
    if (group < 0 || group >= GetGroupCount())
        return -1;
    wxWindow* parent = m_groups[group].panel;
    auto* text = new wxStaticText(parent, wxID_ANY, ToWx(caption));
    if (bold) {
        wxFont font = text->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        text->SetFont(font);
    }
    if (icon < 0)
        return AddItem(group, text);
    // An icon beside the text.
    auto* row = new wxPanel(parent, wxID_ANY);
    // The text was made as a child of the group panel; it must move into the row before the row's
    // sizer can place it.
    text->Reparent(row);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticBitmap(row, wxID_ANY, m_images->GetWxList().GetBitmap(icon)), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    sizer->Add(text, 1, wxALIGN_CENTER_VERTICAL);
    row->SetSizer(sizer);
    // The row counts as one item, so indexes do not depend on whether a label has an icon.
    return AddItem(group, row);
}

int COXTaskPanelContainer::AddSeparator(int group) {
    if (group < 0 || group >= GetGroupCount())
        return -1;
    return AddItem(group, new wxStaticLine(m_groups[group].panel, wxID_ANY));
}

int COXTaskPanelContainer::AddTask(int group, const CString& caption, int icon, int commandId) {
    if (group < 0 || group >= GetGroupCount())
        return -1;
    auto* task = new wxButton(m_groups[group].panel, commandId, ToWx(caption), wxDefaultPosition,
                              wxDefaultSize, wxBU_LEFT | wxBORDER_NONE);
    if (icon >= 0)
        task->SetBitmap(m_images->GetWxList().GetBitmap(icon));
    // The command is posted, not run here, so the button's event handler has returned before the
    // act list starts.
    task->Bind(wxEVT_BUTTON, [this, commandId](wxCommandEvent&) {
        ::PostMessage(GetSafeHwnd(), kTaskCommandMessage, static_cast<WPARAM>(commandId), 0);
    });
    return AddItem(group, task);
}

BOOL COXTaskPanelContainer::CreateControlWindow(int group, IOXWndControl* control, COXObject* properties) {
    CWnd* parent = this;
    // For group -1 the pane itself is the parent; AddWindow later hides such a control because it
    // has no group to go into.
    if (group >= 0 && group < GetGroupCount())
        parent = m_groups[group].panel;
    return control->CreateFromProperties(parent, properties, &COXTaskPanelContainer::BuildElementContext,
                                         nullptr);
}

int COXTaskPanelContainer::AddWindow(int group, IOXWndControl* control, int height) {
    // A control without a wx window gets no item and answers -1.
    wxWindow* window = CommonControl::WxWindowOf(control->GetAttachWnd());
    return window ? AddItem(group, window, height) : -1;
}

void COXTaskPanelContainer::SetTaskName(int group, int item, const CString& caption) {
    wxWindow* window = GetItem(group, item);
    if (!window)
        return;
    if (auto* text = dynamic_cast<wxStaticText*>(window))
        return text->SetLabel(ToWx(caption));
    if (auto* task = dynamic_cast<wxButton*>(window))
        return task->SetLabel(ToWx(caption));
    // Neither a text nor a button, so it may be an icon row; its caption is a child of the row.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            text->SetLabel(ToWx(caption));
    }
}

LRESULT COXTaskPanelContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kTaskCommandMessage:
            m_model->RunTaskCommand(static_cast<int>(wParam));
            return 0;
        case WM_ACTCONTEXTMSG:
            return m_model->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), GetSafeHwnd());
        case WM_DEALERQUERY:
            return m_model->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), GetSafeHwnd());
        // The caller passes the address of its own CString, which receives the values document; a
        // null address is tolerated.
        case kGetValuesMessage:
            if (lParam)
                *reinterpret_cast<CString*>(lParam) = m_model->GetCardValuesXml();
            return 1;
        case kSetValuesMessage:
            return m_model->SetCardValuesXml(reinterpret_cast<const wchar_t*>(lParam));
        default:
            break;
    }
    if (message == kCommandMessage || (message >= kFirstPrivateMessage && message <= kLastPrivateMessage)) {
        // Commands and private messages go to every control's window, since the pane does not work
        // out which one is meant. What they answer is dropped and the result is 0.
        for (IOXWndControl* control : m_model->GetControls()) {
            CWnd* window = control->GetAttachWnd();
            // Sending to the pane itself would enter this method again without end.
            if (window && window != this)
                window->WindowProc(message, wParam, lParam);
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CString COXTaskPanelContainer::BuildElementContext(COXObject* values, int actInstId, uintptr_t cookie) {
    // The cookie is a window handle: the pane itself for a top-level control, or the group panel
    // the control was made in. Each leads to the same model.
    wxWindow* parent = GetHandleWindow(reinterpret_cast<HWND>(cookie));
    COXTaskPanelContainer* container = dynamic_cast<COXTaskPanelContainer*>(parent);
    if (auto* panel = dynamic_cast<GroupPanel*>(parent))
        container = &panel->Owner();
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* actInst = container && metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    // An unknown window, missing metadata or an unknown act instance gives empty text.
    return actInst ? container->m_model->BuildCurrentContext(values, actInst) : CString();
}

}  // namespace TaskBarPanel
