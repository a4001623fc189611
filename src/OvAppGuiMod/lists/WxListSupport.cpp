/*
 * Connects the record lists to wxWidgets: pictures and icons go into an image list, calls from
 * worker threads move to the GUI thread, window messages become handler calls, and a grid is kept
 * in step with its table. The image methods share one wxImageList, whose picture size also sets
 * the size legend pictures are scaled to. They report failure as -1 or false, except that a
 * missing resource icon takes a blank slot. The grid functions keep no state of their own; the
 * shown row and column counts belong to the caller.
 */
#include "OvAppGuiMod/lists/WxListSupport.h"

#include <wx/app.h>
#include <wx/icon.h>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/OXLegendImage.h"

namespace GridListCtrl {

namespace {

wxBitmap BitmapOf(const COXLegendImage* image, int width, int height) {
    if (!image)
        return wxNullBitmap;
    COXLegendImages::Pixels pixels{image->GetWidth(), image->GetHeight(), image->GetRGBA().data()};
    wxBitmap bitmap = COXLegendImages::ToBitmap(pixels);
    // Images in one list share one size, so a 32 by 32 legend for a 16 by 16 list is scaled down
    // first. A null or unreadable legend yields an invalid bitmap, which the callers turn into -1
    // or false.
    if (bitmap.IsOk() && (bitmap.GetWidth() != width || bitmap.GetHeight() != height))
        bitmap = wxBitmap(bitmap.ConvertToImage().Scale(width, height));
    return bitmap;
}

}  // namespace

int CWxImageSink::Add(const COXLegendImage* image) {
    int width = 0, height = 0;
    m_list.GetSize(0, width, height);
    wxBitmap bitmap = BitmapOf(image, width, height);
    return bitmap.IsOk() ? m_list.Add(bitmap) : -1;
}

bool CWxImageSink::Replace(int index, const COXLegendImage* image) {
    int width = 0, height = 0;
    m_list.GetSize(0, width, height);
    wxBitmap bitmap = BitmapOf(image, width, height);
    // An index outside the list gives false and changes nothing; Replace does not append.
    return bitmap.IsOk() && index >= 0 && index < m_list.GetImageCount() && m_list.Replace(index, bitmap);
}

int CWxImageSink::AddIcon(HICON icon) {
    wxIcon picture = GetHandleIcon(icon);
    return picture.IsOk() ? m_list.Add(picture) : -1;
}

bool CWxImageSink::ReplaceIcon(int index, HICON icon) {
    wxIcon picture = GetHandleIcon(icon);
    return picture.IsOk() && index >= 0 && index < m_list.GetImageCount() && m_list.Replace(index, picture);
}

int CWxImageSink::AddResourceIcon(int resourceId) {
    HICON handle = COXAppUtility::GetIconFromResources(static_cast<UINT>(resourceId), 16, 16);
    wxIcon picture = GetHandleIcon(handle);
    if (!picture.IsOk()) {
        // An empty picture keeps the indexes of the images that follow.
        wxBitmap blank(16, 16, 32);
        return m_list.Add(blank);
    }
    return m_list.Add(picture);
}

void CWxListDispatcher::Post(std::function<void()> call) {
    if (!wxTheApp)
        return;
    // The event is queued from any thread; the window is looked at on the GUI thread.
    std::shared_ptr<wxWeakRef<wxWindow>> target = m_window;
    wxTheApp->CallAfter([target, call = std::move(call)] {
        if (target->get())
            call();
    });
}

bool HandleListWindowMessage(COXListHandler* handler, UINT message, LPARAM lParam, HWND window) {
    if (message != WM_ACTCONTEXTMSG && message != WM_DEALERQUERY && message != 5145 && message != 5146)
        return false;
    // A known message counts as handled even without a handler, so the caller does not pass it on.
    if (!handler)
        return true;
    switch (message) {
        case WM_ACTCONTEXTMSG:
            handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam), window);
            break;
        case WM_DEALERQUERY:
            handler->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), window);
            break;
        case 5145:
            if (auto* out = reinterpret_cast<CString*>(lParam)) {
                COXObject values;
                handler->GetListCtrlValue(&values, -1);
                *out = values.ToXML();
            }
            break;
        default: {
            COXObject values;
            // With a null pointer the handler still gets a call, with an empty bag.
            if (const auto* text = reinterpret_cast<const wchar_t*>(lParam))
                values.FromXML(text);
            handler->SetListCtrlValue(&values);
            break;
        }
    }
    return true;
}

void SyncGridShape(wxGrid& grid, wxGridTableBase* table, int& shownRows, int& shownCols) {
    int rows = table->GetNumberRows(), cols = table->GetNumberCols();
    grid.BeginBatch();
    // wxGrid learns of a new shape only through these messages, and the table must already hold
    // the new counts. Changes are reported at the end: with 10 rows shown and 7 in the table, 3
    // rows are deleted from position 7; with 12, 2 are appended.
    if (cols < shownCols) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, shownCols - cols);
        grid.ProcessTableMessage(message);
    } else if (cols > shownCols) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - shownCols);
        grid.ProcessTableMessage(message);
    }
    if (rows < shownRows) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, shownRows - rows);
        grid.ProcessTableMessage(message);
    } else if (rows > shownRows) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - shownRows);
        grid.ProcessTableMessage(message);
    }
    shownRows = rows;
    shownCols = cols;
    grid.EndBatch();
}

void BindMenuBelowRows(wxGrid& grid, std::function<COXListHandler*()> handler) {
    // The handler is asked for at each click and not stored, so a list that changes its handler
    // gets the current one.
    grid.GetGridWindow()->Bind(wxEVT_RIGHT_DOWN, [&grid, handler](wxMouseEvent& event) {
        wxPoint at = grid.CalcUnscrolledPosition(event.GetPosition());
        COXListHandler* list = handler();
        // A click on a real cell is skipped and takes the grid's normal path, so the menu is not
        // requested twice.
        if (!list || (grid.YToRow(at.y) != wxNOT_FOUND && grid.XToCol(at.x) != wxNOT_FOUND))
            return event.Skip();
        wxPoint screen = grid.GetGridWindow()->ClientToScreen(event.GetPosition());
        list->HandlerOnRButtonDown(0, CPoint(screen.x, screen.y));
    });
}

bool WheelScrollsRows(wxGrid& grid, int rotation) {
    const int range = grid.GetScrollRange(wxVERTICAL);
    const int thumb = grid.GetScrollThumb(wxVERTICAL);
    const int pos = grid.GetScrollPos(wxVERTICAL);
    // If the thumb covers the whole range, nothing can scroll and the wheel is left for paging.
    if (rotation == 0 || range <= thumb)
        return false;
    // A positive rotation scrolls up. With range 100 and thumb 20, a downward turn still scrolls
    // at position 79, but at 80 the end is reached and the result is false.
    return rotation > 0 ? pos > 0 : pos + thumb < range;
}

}  // namespace GridListCtrl
