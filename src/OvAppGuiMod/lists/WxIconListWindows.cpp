// The icon view's window: a list control for styles 6 and 7, a canvas of placed icons for style 5.
#include <algorithm>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/WxImageList.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/lists/OXIconListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/WxListSupport.h"
#include "OvComClient/metadata/ISysDBGrid.h"

namespace IconListCtrl {

using GridListCtrl::COXListHandler;

namespace {

// The pitch of the icon grid. ItemRect takes 8 off both sizes, so an item fills 88 by 56 and
// neighbouring items stay 8 pixels apart.
constexpr int kCellWidth = 96;
constexpr int kCellHeight = 64;

}  // namespace

// Icons at their places, labels below; a drag of the selected icons goes to the handler.
class CIconCanvas : public wxScrolledCanvas {
public:
    CIconCanvas(COXIconListCtrl* owner, CIconListView& view)
        : wxScrolledCanvas(owner, wxID_ANY), m_owner(owner), m_view(view) {
        SetBackgroundColour(*wxWHITE);
        SetScrollRate(8, 8);
        Bind(wxEVT_PAINT, &CIconCanvas::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &CIconCanvas::OnLeftDown, this);
        Bind(wxEVT_MOTION, &CIconCanvas::OnMotion, this);
        Bind(wxEVT_LEFT_UP, &CIconCanvas::OnLeftUp, this);
        // A double click hands over client coordinates of the canvas, while the right button below
        // hands over screen coordinates.
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
            if (COXListHandler* handler = m_view.GetHandler())
                handler->HandlerOnLButtonDblClk(0, CPoint(event.GetX(), event.GetY()));
        });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
            event.Skip();
            wxPoint screen = ClientToScreen(event.GetPosition());
            COXListHandler* handler = m_view.GetHandler();
            // An icon that is not chosen is chosen alone first, so the menu acts on it.
            int hit = HitTest(CalcUnscrolledPosition(event.GetPosition()));
            if (hit >= 0 && !m_view.Items()[hit].selected) {
                m_view.SetSelection({hit});
                Refresh();
                if (handler)
                    handler->HandlerOnItemSelectChange();
            }
            if (handler)
                handler->HandlerOnRButtonDown(0, CPoint(screen.x, screen.y));
        });
        // wxWidgets requires a window that captures the mouse to handle the loss of that capture.
        // OnLeftUp may not come in that case, so the drag state is reset here.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    }
    // The canvas only borrows the images; the list window holds them in m_images. While the
    // pointer is null, DrawItem paints a plain box for the icon.
    void SetImages(GridListCtrl::CWxImageSink* images) { m_images = images; }

    // Items without a place are laid out in rows, in item order.
    void Arrange() {
        // At least one column, because the values below are divided by perRow and a client area
        // narrower than 96 would give 0. A width of 400 gives 4 columns, so the fifth unplaced
        // item (next = 4) goes to (8, 72).
        int perRow = std::max(1, GetClientSize().x / kCellWidth);
        int next = 0, bottom = 0;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            const CIconListView::Item& item = m_view.Items()[i];
            if (!item.placed) {
                m_view.SetItemPosition(
                    i, CPoint(8 + (next % perRow) * kCellWidth, 8 + (next / perRow) * kCellHeight));
                // Only unplaced items use up a slot; items that have a place leave no gap in the
                // rows.
                ++next;
            }
            // The position is read after SetItemPosition, so the places just given count towards
            // the scroll height too.
            bottom = std::max(bottom, static_cast<int>(m_view.Items()[i].at.y) + kCellHeight);
        }
        SetVirtualSize(-1, bottom);
        Refresh();
    }
    // Rectangles are in unscrolled canvas coordinates. Callers convert mouse points with
    // CalcUnscrolledPosition first. A bad index gives an empty rectangle, which contains no point.
    wxRect ItemRect(int index) const {
        if (index < 0 || index >= m_view.ItemCount())
            return wxRect();
        const CPoint& at = m_view.Items()[index].at;
        return wxRect(at.x, at.y, kCellWidth - 8, kCellHeight - 8);
    }
    // Goes from the last item to the first because OnPaint draws in ascending order: where icons
    // overlap, the one drawn on top is hit. Returns -1 on empty ground.
    int HitTest(const wxPoint& at) const {
        for (int i = m_view.ItemCount() - 1; i >= 0; --i)
            if (ItemRect(i).Contains(at))
                return i;
        return -1;
    }
    // The drag image of the selected items and its hot spot.
    CImageList* MakeDragImage(POINT* hotSpot) {
        wxRect all;
        for (int i = 0; i < m_view.ItemCount(); ++i)
            if (m_view.Items()[i].selected)
                all = all.IsEmpty() ? ItemRect(i) : all.Union(ItemRect(i));
        // Nothing selected means no image; a bitmap of zero size could not be made either.
        if (all.IsEmpty())
            return nullptr;
        wxBitmap bitmap(all.width, all.height);
        {
            // The inner block ends the memory DC before SetMask below, as a bitmap must not be
            // changed while it is selected into a DC.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(0, 255, 0)));
            dc.Clear();
            // Moves the top left corner of the joined rectangle to the bitmap's origin, so
            // DrawItem can go on using canvas coordinates.
            dc.SetDeviceOrigin(-all.x, -all.y);
            for (int i = 0; i < m_view.ItemCount(); ++i)
                if (m_view.Items()[i].selected)
                    DrawItem(dc, i, false);
        }
        // The drag image: the selected items drawn on green, green masked out.
        bitmap.SetMask(new wxMask(bitmap, wxColour(0, 255, 0)));
        // Turns the caller's point into an offset from the image's corner: (120, 80) with a joined
        // rectangle starting at (104, 72) becomes (16, 8).
        if (hotSpot) {
            hotSpot->x -= all.x;
            hotSpot->y -= all.y;
        }
        // The canvas keeps no pointer to this list; it passes to the caller with the return value.
        auto* images = new CWxImageList(all.width, all.height);
        images->Add(bitmap);
        return images;
    }

private:
    // With selection false the highlight and its text colour are left out, which is how the drag
    // image gets plain icons.
    void DrawItem(wxDC& dc, int index, bool selection) {
        const CIconListView::Item& item = m_view.Items()[index];
        wxRect cell = ItemRect(index);
        int size = m_view.IconSize();
        // Centred in the cell: a size of 32 in a width of 88 starts 28 pixels in. The label below
        // then starts at 36 and has 20 of the 56 pixels left.
        wxPoint icon(cell.x + (cell.width - size) / 2, cell.y + 2);
        if (selection && item.selected) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(cell);
        }
        if (m_images && item.image >= 0 && item.image < m_images->GetCount())
            m_images->GetWxList().Draw(item.image, dc, icon.x, icon.y, wxIMAGELIST_DRAW_TRANSPARENT);
        else {
            dc.SetBrush(wxBrush(wxColour(120, 160, 210)));
            dc.SetPen(wxPen(wxColour(60, 90, 140)));
            dc.DrawRoundedRectangle(icon.x, icon.y, size, size, 4);
        }
        dc.SetTextForeground(
            selection && item.selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : *wxBLACK);
        wxRect label(cell.x, cell.y + size + 4, cell.width, cell.height - size - 4);
        // The text is shortened to the cell's width so that a long label doesn't run into the next
        // icon.
        dc.DrawLabel(wxControl::Ellipsize(ToWx(item.label), dc, wxELLIPSIZE_END, label.width), label,
                     wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        // Shifts the DC by the scroll offset, which lets the items be drawn at their unscrolled
        // rectangles.
        DoPrepareDC(dc);
        for (int i = 0; i < m_view.ItemCount(); ++i)
            DrawItem(dc, i, true);
    }
    void OnLeftDown(wxMouseEvent& event) {
        // The event isn't skipped, so the default handling that would take the focus doesn't run.
        SetFocus();
        wxPoint at = CalcUnscrolledPosition(event.GetPosition());
        int hit = HitTest(at);
        // A press on an icon that is already selected keeps the whole selection, so several icons
        // can be dragged together. A press on another icon selects it alone, and one on empty
        // ground clears the selection.
        if (hit < 0 || !m_view.Items()[hit].selected)
            m_view.SetSelection(hit < 0 ? std::vector<int>() : std::vector<int>{hit});
        Refresh();
        m_pressed = hit >= 0;
        // Kept in client coordinates, the same as the positions OnMotion compares it with.
        m_start = event.GetPosition();
        if (COXListHandler* handler = m_view.GetHandler()) {
            if (hit >= 0)
                handler->HandlerOnItemSelectChange();
        }
    }
    void OnMotion(wxMouseEvent& event) {
        COXListHandler* handler = m_view.GetHandler();
        wxPoint screen = ClientToScreen(event.GetPosition());
        if (!handler)
            return;
        // A drag begins once the pointer is more than 3 pixels from the press on either axis: 3 is
        // still a click, 4 starts it. m_dragging keeps the start from being reported again on the
        // next motion.
        if (m_pressed && !m_dragging && event.LeftIsDown() &&
            (std::abs(event.GetX() - m_start.x) > 3 || std::abs(event.GetY() - m_start.y) > 3)) {
            m_dragging = true;
            wxPoint startScreen = ClientToScreen(m_start);
            // With the capture, motion and the button's release still reach the canvas when the
            // pointer is outside it.
            if (!HasCapture())
                CaptureMouse();
            handler->OnDBGridListBegindrag(CPoint(startScreen.x, startScreen.y),
                                           CPoint(m_start.x, m_start.y));
        }
        // Null when the pointer is over no window of this application; the handler then gets a
        // null handle. Motion is reported with or without a drag.
        wxWindow* under = wxFindWindowAtPoint(screen);
        // The canvas stands for its list window.
        HWND window = under == this ? m_owner->GetListHandle() : under ? GetWindowHandle(under) : nullptr;
        handler->OnDBGridListMouseMove(0, CPoint(screen.x, screen.y), window);
    }
    void OnLeftUp(wxMouseEvent& event) {
        // Releasing a capture the window doesn't hold is an error in wxWidgets, and a plain click
        // takes none. The mouse is freed before the handler runs its button-up work.
        if (HasCapture())
            ReleaseMouse();
        m_pressed = m_dragging = false;
        wxPoint screen = ClientToScreen(event.GetPosition());
        if (COXListHandler* handler = m_view.GetHandler())
            handler->OnDBGridListLButtonUp(0, CPoint(screen.x, screen.y));
        Refresh();
    }

    COXIconListCtrl* m_owner;
    CIconListView& m_view;
    GridListCtrl::CWxImageSink* m_images = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    wxPoint m_start;
};

COXIconListCtrl::COXIconListCtrl() = default;

COXIconListCtrl::~COXIconListCtrl() {
    // Settings are saved first, while the handler and the view are still whole; then the view is
    // told to stop reporting to this window.
    if (GetHandler())
        GetHandler()->SaveDBGridUserSettings();
    m_view.SetRecordListSink(nullptr);
}

HWND COXIconListCtrl::GetListHandle() {
    return GetWindowHandle(this);
}

// Null for the styles shown by the list control.
wxWindow* COXIconListCtrl::GetCanvas() {
    return m_canvas;
}

// Style 5 gets the canvas with images of 32 pixels, other styles the list control with 16. The
// view gets its context, window, container, images, sink and handler before CreateBaseListCtrl
// runs. False is returned only when the panel itself can't be created.
bool COXIconListCtrl::Create(wxWindow* parent, wxWindowID id, const CString& contextXml, int gridStyle,
                             GridListCtrl::IGridContainerHost* container) {
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE))
        return false;
    int size = gridStyle == 5 ? 32 : 16;
    m_images = std::make_unique<GridListCtrl::CWxImageSink>(size, size);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (gridStyle == 5) {
        m_canvas = new CIconCanvas(this, m_view);
        m_canvas->SetImages(m_images.get());
        sizer->Add(m_canvas, 1, wxEXPAND);
        m_view.SetDragImageMaker([this](POINT* hotSpot) { return m_canvas->MakeDragImage(hotSpot); });
    } else {
        long style = (gridStyle == 6 ? wxLC_SMALL_ICON : wxLC_LIST) | wxLC_SINGLE_SEL | wxBORDER_NONE;
        m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        // SetImageList leaves ownership with the caller, so m_images has to outlive the list's use
        // of it.
        m_list->SetImageList(&m_images->GetWxList(), wxIMAGE_LIST_SMALL);
        m_list->SetImageList(&m_images->GetWxList(), wxIMAGE_LIST_NORMAL);
        m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &COXIconListCtrl::OnListSelect, this);
        m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &COXIconListCtrl::OnListSelect, this);
        m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            if (COXListHandler* handler = GetHandler())
                handler->HandlerOnLButtonDblClk(0, CPoint(event.GetPoint().x, event.GetPoint().y));
        });
        m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) {
            wxPoint screen = wxGetMousePosition();
            if (COXListHandler* handler = GetHandler())
                handler->HandlerOnRButtonDown(0, CPoint(screen.x, screen.y));
        });
        sizer->Add(m_list, 1, wxEXPAND);
    }
    SetSizer(sizer);
    Bind(wxEVT_OX_WINDOW_MESSAGE, &COXIconListCtrl::OnWindowMessage, this);
    m_view.SetContextText(contextXml);
    m_view.SetListWnd(GetListHandle());
    m_view.SetContainer(container);
    m_view.SetImageSinks(m_images.get(), nullptr);
    m_view.SetRecordListSink(this);
    auto handler = std::make_unique<COXListHandler>();
    handler->SetDispatcher(std::make_shared<GridListCtrl::CWxListDispatcher>(this));
    // The view gets a plain pointer and m_handler takes ownership on the next line; the move
    // doesn't change the object's address.
    m_view.SetHandler(handler.get());
    m_handler = std::move(handler);
    m_view.CreateBaseListCtrl();
    // Sizes the child before OnRowsAdded, as Arrange counts its columns from the canvas's width.
    Layout();
    OnRowsAdded();
    return true;
}

// Canvas rectangles are unscrolled, while those of the list control are as it reports them. An
// index out of range gives an empty rectangle in both cases.
wxRect COXIconListCtrl::ItemRect(int index) {
    if (m_canvas)
        return m_canvas->ItemRect(index);
    wxRect rect;
    if (m_list && index >= 0 && index < m_list->GetItemCount())
        m_list->GetItemRect(index, rect);
    return rect;
}

// Refills the control in item order, so a list index equals an item index; OnListSelect relies on
// this. The flag matters because SetItemState raises selection events, which would otherwise write
// a half-restored selection back to the view during the loop.
void COXIconListCtrl::RebuildList() {
    m_rebuilding = true;
    m_list->DeleteAllItems();
    const auto& items = m_view.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        long at = m_list->InsertItem(static_cast<long>(i), ToWx(items[i].label), items[i].image);
        if (items[i].selected)
            m_list->SetItemState(at, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    m_rebuilding = false;
}

void COXIconListCtrl::OnRowsAdded() {
    if (m_list)
        RebuildList();
    if (m_canvas)
        m_canvas->Arrange();
}

void COXIconListCtrl::OnRowsCleared() {
    OnRowsAdded();
}

// The row number isn't used: a single changed row also refills the list or arranges the canvas
// again.
void COXIconListCtrl::OnRowChanged(int) {
    OnRowsAdded();
}

void COXIconListCtrl::OnListSelect(wxListEvent& event) {
    if (m_rebuilding)
        return;
    // The selection is read afresh from the control, so selecting and deselecting can share this
    // method.
    std::vector<int> selected;
    for (long at = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); at >= 0;
         at = m_list->GetNextItem(at, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(static_cast<int>(at));
    m_view.SetSelection(selected);
    // Moving from one item to another can raise a deselect and a select; only the select is
    // reported to the handler.
    if (event.GetEventType() == wxEVT_LIST_ITEM_SELECTED)
        if (COXListHandler* handler = GetHandler())
            handler->HandlerOnItemSelectChange();
}

// List messages are tried first and answer 0, then the WParam is tried as a command and answers 1.
// What neither takes is skipped on to other handlers.
void COXIconListCtrl::OnWindowMessage(COXWindowMessageEvent& event) {
    COXListHandler* handler = GetHandler();
    try {
        if (GridListCtrl::HandleListWindowMessage(handler, event.GetMessage(), event.GetLParam(),
                                                  GetListHandle())) {
            event.SetResult(0);
            return;
        }
        if (handler && handler->HandleCommandEvent(static_cast<UINT>(event.GetWParam()))) {
            event.SetResult(1);
            return;
        }
    } catch (...) {
        // An exception from the handler ends here with result 0 and doesn't travel into the event
        // loop; the message counts as handled.
        event.SetResult(0);
        return;
    }
    event.Skip();
}

}  // namespace IconListCtrl
