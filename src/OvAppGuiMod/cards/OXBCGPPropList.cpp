// COXBCGPPropList: the property list's window.
#include "OvAppGuiMod/cards/OXBCGPPropList.h"

#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/cards/OXPropItems.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCardField.h"

namespace AutoCardDialog {

namespace {

// lParam points to a CString that receives the list's values; with a null lParam nothing is
// written.
constexpr UINT kGetValuesMessage = 5145;
// lParam is wide text, handed to the model as it comes, null included.
constexpr UINT kSetValuesMessage = 5146;

}  // namespace

// The model gets this object as its view and calls it back through IPropListView. No window exists
// yet: until Create has run m_grid is null, which is why the view methods test it.
COXBCGPPropList::COXBCGPPropList() : m_model(this) {}

// The model is a member and outlives this body, so it is told first that its owner window is gone.
COXBCGPPropList::~COXBCGPPropList() {
    m_model.SetOwnerHandle(nullptr);
}

// Second construction step after the default constructor. The order matters: sizer, owner handle
// and grid must exist before the model loads, because loading calls AddItem, which drops items
// while there is no grid.
BOOL COXBCGPPropList::Create(DWORD, const CRect& rect, wxWindow* parent, UINT id, int autoDelete,
                             const wchar_t* contextText) {
    if (!wxPanel::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                         wxSize(rect.Width(), rect.Height()))) {
        if (autoDelete)
            delete this;
        return FALSE;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_model.SetOwnerHandle(GetSafeHwnd());
    m_grid = new wxPropertyGrid(this, GetGlobalResourceID(), wxDefaultPosition, wxDefaultSize,
                                wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // The items come with the model's first card, which InitFromContext loads.
    if (!m_model.InitFromContext(contextText)) {
        // A child window is deleted at once.
        Destroy();
        return FALSE;
    }
    // The tool bar enters the sizer before the grid and so stands above it. Its proportion 0 keeps
    // its own height, while the grid's 1 takes the rest.
    if (m_model.GetContextInt(L"PAM_MINITOOLBARID") > 0) {
        m_miniTool = new COXBCGPMiniTool(this);
        sizer->Add(m_miniTool, 0, wxEXPAND);
        m_miniTool->CreateMiniToolBar(contextText);
    }
    sizer->Add(m_grid, 1, wxEXPAND);
    if (m_model.GetContextInt(L"EnableDescArea") == 0)
        m_grid->SetExtraStyle(m_grid->GetExtraStyle());
    // Bound after the load, so no event raised while the first items are filled in can run the
    // change act.
    m_grid->Bind(wxEVT_PG_CHANGED, &COXBCGPPropList::OnPropertyChanged, this);
    Layout();
    return TRUE;
}

// The name is compared without regard to case; a null name counts as unknown.
CString COXBCGPPropList::InvokeListFunction(const wchar_t* name, const wchar_t* params) {
    if (name && CString(name).CompareNoCase(L"CallSetupPropListFromActInst") == 0)
        return m_model.CallSetupPropListFromActInst(params);
    return CString();
}

LRESULT COXBCGPPropList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTCONTEXTMSG:
            return m_model.OnActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam));
        case kGetValuesMessage:
            if (lParam)
                *reinterpret_cast<CString*>(lParam) = m_model.GetPropValues();
            return 0;
        case kSetValuesMessage:
            m_model.SetPropValuesText(reinterpret_cast<const wchar_t*>(lParam));
            return 0;
        // The first window that recognises the dealer's target act instance answers, and bHandled
        // keeps later ones out. The cookie handed out is the window handle, not the address of
        // this object.
        case WM_DEALERQUERY: {
            auto* query = reinterpret_cast<DEALERMSGCONTEXT*>(lParam);
            if (!query || query->bHandled)
                return 0;
            ISysActInst* actInst = m_model.GetActInst();
            if (actInst && query->pDealer && query->pDealer->GetDstActInsID() == actInst->GetActInsID()) {
                query->bHandled = 1;
                query->hWnd = GetSafeHwnd();
                query->nCookie = reinterpret_cast<uintptr_t>(GetSafeHwnd());
                query->pfnBuilder = &COXPropListModel::BuildCurrentContextCallBack;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// The maps go before the grid is cleared, since Clear deletes the properties they point to.
void COXBCGPPropList::ClearItems() {
    m_itemOfField.clear();
    m_fieldOfItem.clear();
    m_nodeItems.clear();
    if (m_grid)
        m_grid->Clear();
}

// index is the node's place in the model's list, and node.parent refers to the same numbering, so
// a parent must be added before its children.
void COXBCGPPropList::AddItem(const COXPropNode& node, int index) {
    if (!m_grid)
        return;
    wxPGProperty* item = nullptr;
    // The name is built from the field id, so field 12 gives "#group12" and groups with equal
    // captions stay distinct.
    if (node.group)
        item = new wxPropertyCategory(ToWx(node.field->GetCaption()),
                                      ToWx(L"#group" + COXStringHelper::toString(node.field->GetFieldID())));
    else
        item = CreatePropItem(node.field, &m_model);
    // The slot is made even if no item was created. Index 3 on an empty vector gives four slots,
    // and a null slot sends that node's children to the top level.
    if (static_cast<int>(m_nodeItems.size()) <= index)
        m_nodeItems.resize(static_cast<size_t>(index) + 1, nullptr);
    if (!item)
        return;
    wxPGProperty* parent = node.parent >= 0 && node.parent < static_cast<int>(m_nodeItems.size())
                               ? m_nodeItems[node.parent]
                               : nullptr;
    if (parent)
        m_grid->AppendIn(parent, item);
    else
        m_grid->Append(item);
    m_nodeItems[static_cast<size_t>(index)] = item;
    // Groups stay out of both field maps, so value and enable calls for a group field do nothing.
    if (node.group) {
        if (node.collapsed)
            m_grid->Collapse(item);
        return;
    }
    m_itemOfField[node.field] = item;
    m_fieldOfItem[item] = node.field;
}

void COXBCGPPropList::SetItemValue(ISysCardField* field, const CString& text) {
    auto it = m_itemOfField.find(field);
    if (it != m_itemOfField.end())
        SetPropItemValue(it->second, field, text);
}

// Empty text stands both for an unknown field and for an empty item.
CString COXBCGPPropList::GetItemValue(ISysCardField* field) {
    auto it = m_itemOfField.find(field);
    return it == m_itemOfField.end() ? CString() : GetPropItemValue(it->second, field);
}

void COXBCGPPropList::EnableItem(ISysCardField* field, bool enable) {
    auto it = m_itemOfField.find(field);
    if (it != m_itemOfField.end() && m_grid)
        m_grid->EnableProperty(it->second, enable);
}

void COXBCGPPropList::Relayout() {
    if (m_grid)
        m_grid->Refresh();
    Layout();
}

// Items without a field, such as groups, are ignored here.
void COXBCGPPropList::OnPropertyChanged(wxPropertyGridEvent& event) {
    auto it = m_fieldOfItem.find(event.GetProperty());
    if (it != m_fieldOfItem.end())
        m_model.OnPropertyChanged(it->second);
}

}  // namespace AutoCardDialog
